/*
 * The main window opens the outgoing and received fax log tables and shows each through a
 * TFaxLogModel in its own grid, each grid on a page of a stacked widget switched by a bottom tab
 * bar; each table's current record follows the selected grid row. Commands are enabled in two
 * layers: setCommandAvailable records which commands exist at all, and SetButtons combines that
 * set with ComputeButtonStates for the page, the record presence and receive mode. An
 * application-wide event filter routes or suppresses hints. The first show is followed by a
 * one-time queued FirstActivation, and closing freezes the models, closes the tables and saves
 * placement and settings.
 */
#include "app/MainScreen.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QSoundEffect>
#include <QStackedWidget>
#include <QStatusBar>
#include <QProxyStyle>
#include <QStyle>
#include <QTabBar>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <filesystem>

#include "app/AboutBox.h"
#include "app/FaxLogModel.h"
#include "faxlog/LogColumns.h"
#include "ui/Prompts.h"
#include "common/ProgramDirectory.h"
#include "faxlog/FaxLogTable.h"
#include "faxlog/RebuildIndexes.h"
#include "help/HelpContexts.h"
#include "help/HelpWindow.h"
#include "settings/Settings.h"
#include "ui/WindowPlacement.h"
#include "view/QvxFaxPrinter.h"

namespace qvx {

namespace {

// Hints show after 1.2 seconds of hovering.
class THintTimingStyle : public QProxyStyle {
 public:
  // Only the tooltip wake-up delay is changed; every other hint comes from the wrapped style.
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* data) const override {
    if (hint == SH_ToolTip_WakeUpDelay) return 1200;
    return QProxyStyle::styleHint(hint, option, widget, data);
  }
};

}  // namespace

TMainScreen::TMainScreen(QWidget* parent)
    : QMainWindow(parent),
      FaxGrid(new QTableView),
      RecFaxGrid(new QTableView),
      Notebook(new QStackedWidget),
      TabSet1(new QTabBar),
      status(new QLabel) {
  setObjectName("MainScreen");
  setWindowTitle("Quorvex ");

  // Tables first: the grids are built over them.
  const std::filesystem::path dir = programDirectory();
  FaxTable = std::make_unique<faxlog::FaxLogTable>(faxlog::LogTable::Outgoing, dir);
  RecTable = std::make_unique<faxlog::FaxLogTable>(faxlog::LogTable::Received, dir);
  // A failed open is reported, but construction continues so the window is complete; the close is
  // queued and runs once the event loop starts.
  if (!FaxTable->open()) {
    ShowMessage("Unable to open/create the FAX datafile - closing program", this);
    PostCloseRequest();
  }
  if (!RecTable->open()) {
    ShowMessage("Unable to open/create the FAX RECEIVE datafile - closing program", this);
    PostCloseRequest();
  }

  // The models are children of the window and are deleted with it; each walks its table once on
  // construction.
  FaxModel = new TFaxLogModel(*FaxTable, faxlog::FaxGridColumns(), this);
  RecModel = new TFaxLogModel(*RecTable, faxlog::RecFaxGridColumns(), this);
  setUpGrid(FaxGrid, FaxModel);
  setUpGrid(RecFaxGrid, RecModel);
  // Must come after setUpGrid, because a grid's selection model exists only once a model is set.
  followSelection(FaxGrid, *FaxTable);
  followSelection(RecFaxGrid, *RecTable);

  Notebook->addWidget(buildPage("Outgoing Faxes", QColor(0, 0, 160), FaxGrid));
  Notebook->addWidget(buildPage("Incoming Faxes", QColor(0, 128, 0), RecFaxGrid));
  TabSet1->addTab("Outgoing");
  TabSet1->addTab("Incoming");
  TabSet1->setShape(QTabBar::RoundedSouth);
  TabSet1->setDrawBase(false);
  // Tab index and page index are the same: 0 is outgoing, 1 is incoming.
  connect(TabSet1, &QTabBar::currentChanged, this, &TMainScreen::ShowPage);

  auto* central = new QWidget;
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(Notebook, 1);
  auto* tabRow = new QHBoxLayout;
  tabRow->setContentsMargins(4, 0, 4, 0);
  tabRow->addWidget(TabSet1);
  tabRow->addStretch();
  layout->addLayout(tabRow);
  setCentralWidget(central);

  status->setObjectName("status");
  status->setFrameShape(QFrame::NoFrame);
  statusBar()->addWidget(status, 1);
  statusBar()->setSizeGripEnabled(true);

  buildButtonBar();
  buildMenus();
  connectSetupCommands();
  connectViewCommands();

  // Settings, the receive folder and hints.
  LoadSettings();
  // A ComPort of -1 in the loaded settings marks a first run. It is set to 0 at once, so the
  // settings saved on close no longer carry the marker; FirstActivation then runs the quick setup.
  if (QvxSettings().ComPort == -1) {
    FirstRun = true;
    QvxSettings().ComPort = 0;
  }
  std::error_code ec;
  std::filesystem::create_directory(dir / "receive", ec);  // an existing folder is fine
  // Installed only when the application's style is not already the hint style, so a second main
  // window does not wrap it again.
  if (!dynamic_cast<THintTimingStyle*>(qApp->style())) qApp->setStyle(new THintTimingStyle);
  // Sees every event of the application for the hint handling; it is removed again in the
  // destructor.
  qApp->installEventFilter(this);
  applyHints(QvxSettings().HintsOn);

  // Sets the page and the first button states; SetButtons also chooses each table's index order.
  ShowPage(0);
  resize(820, 520);
}

TMainScreen::~TMainScreen() { qApp->removeEventFilter(this); }

QWidget* TMainScreen::buildPage(const QString& title, const QColor& colour, QTableView* grid) {
  auto* page = new QWidget;
  auto* strip = new QLabel(title, page);
  strip->setFixedHeight(19);
  strip->setAlignment(Qt::AlignCenter);
  strip->setAutoFillBackground(true);
  QPalette pal = strip->palette();
  pal.setColor(QPalette::Window, colour);
  pal.setColor(QPalette::WindowText, Qt::white);
  strip->setPalette(pal);
  QFont bold = strip->font();
  bold.setBold(true);
  strip->setFont(bold);
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(strip);
  layout->addWidget(grid, 1);
  return page;
}

// Grids are read-only and select one whole row at a time; columns start at their display widths
// but can be resized.
void TMainScreen::setUpGrid(QTableView* grid, TFaxLogModel* model) {
  grid->setModel(model);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setShowGrid(true);
  grid->setAlternatingRowColors(true);
  grid->setWordWrap(false);
  // The selected row stands out in full; no separate row indicator is needed.
  grid->verticalHeader()->setVisible(false);
  grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
  grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  grid->horizontalHeader()->setStretchLastSection(true);
  grid->horizontalHeader()->setHighlightSections(false);
  SizeGridColumns(grid, model);
}

// Selecting a row moves the table's cursor to that row's record, which is how commands acting on
// the current fax find it. Rows without a record, or a closed table, are ignored, and a failed
// move leaves the cursor where it was.
void TMainScreen::followSelection(QTableView* grid, faxlog::FaxLogTable& table) {
  auto* model = static_cast<TFaxLogModel*>(grid->model());
  connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [model, &table](const QModelIndex& current) {
            const uint32_t recno = model->recordAt(current.row());
            if (recno == 0 || !table.isOpen()) return;
            try {
              table.table().go(recno);
            } catch (const std::exception&) {
            }
          });
}

// Shows the table's current record as the grid's current row, or the first row when that record is
// not listed; this in turn fires the followSelection handler. Nothing happens for a closed or
// empty table.
void TMainScreen::selectCurrent(QTableView* grid, TFaxLogModel* model,
                                faxlog::FaxLogTable* table) {
  if (!table->isOpen() || model->rowCount() == 0) return;
  int row = model->rowOf(table->table().recNo());
  if (row < 0) row = 0;
  grid->setCurrentIndex(model->index(row, 0));
}

// The caption, including its & marker, becomes the object name that action() searches by; the hint
// serves as both tooltip and status tip.
QAction* TMainScreen::addAction(QMenu* menu, const QString& caption, const QString& hint,
                                const QKeySequence& shortcut) {
  QAction* a = menu->addAction(caption);
  a->setObjectName(caption);
  if (!hint.isEmpty()) {
    a->setToolTip(hint);
    a->setStatusTip(hint);
  }
  if (!shortcut.isEmpty()) a->setShortcut(shortcut);
  return a;
}

void TMainScreen::buildButtonBar() {
  QToolBar* bar = addToolBar("Buttons");
  bar->setObjectName("ButtonBar");
  bar->setMovable(false);
  bar->setFloatable(false);
  bar->setContextMenuPolicy(Qt::PreventContextMenu);
  bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  bar->setIconSize(QSize(20, 20));
  bar->setMinimumHeight(47);
  QStyle* s = style();
  auto button = [&](const QString& caption, QStyle::StandardPixmap icon, const QString& hint) {
    QAction* a = bar->addAction(s->standardIcon(icon), caption);
    a->setObjectName(caption);
    a->setToolTip(hint);
    a->setStatusTip(hint);
    return a;
  };
  Newbutton = button("&New", QStyle::SP_FileIcon, "Create a new fax");
  EditButton = button("&Edit", QStyle::SP_FileDialogDetailedView, "Edit the currently selected fax");
  DeleteButton = button("&Delete", QStyle::SP_TrashIcon, "Delete  the currently selected fax");
  SendButton = button("&Send", QStyle::SP_ArrowForward, "Send the currently selected fax");
  ReceiveButton = button("&Receive", QStyle::SP_ArrowDown, "Start receiving faxes");
  ViewFaxButton = button("&View", QStyle::SP_FileDialogContentsView, "View the current fax");
  Printbutton = button("&Print", QStyle::SP_DialogSaveButton, "Print the current fax");
  // The expanding spacer pushes Exit to the far right of the bar.
  auto* spacer = new QWidget;
  spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  bar->addWidget(spacer);
  Exitbutton = button("E&xit", QStyle::SP_DialogCloseButton, "Exit the program");

  connect(EditButton, &QAction::triggered, this, &TMainScreen::EditButtonClick);
  connect(DeleteButton, &QAction::triggered, this, &TMainScreen::DeleteButtonClick);
  connect(Exitbutton, &QAction::triggered, this, &QWidget::close);
}

void TMainScreen::buildMenus() {
  QMenu* file = menuBar()->addMenu("&File");
  file->setToolTipsVisible(true);
  mnuNew = addAction(file, "&New Fax", "Create a new fax");
  mnuEdit = addAction(file, "&Edit Fax", "Edit the currently selected fax");
  mnuClone = addAction(file, "Clone Fax", "Clone the currently selected fax");
  mnuDelete = addAction(file, "Delete Fax", "Delete the currently selected fax");
  mnuCleanup = addAction(file, "Fax Log Cleanup", {});
  file->addSeparator();
  mnuSend = addAction(file, "Send Fax", "Send the currently selected fax", QKeySequence("Ctrl+S"));
  mnuReceive = addAction(file, "Receive Faxes", {}, QKeySequence("Ctrl+R"));
  mnuViewPrint = addAction(file, "View/Print Fax", "See a preview of and optionally  print the fax",
                           QKeySequence("Ctrl+V"));
  file->addSeparator();
  mnuCover = addAction(file, "C&over Sheets", "Create or modify cover page templates");
  mnuPhone = addAction(file, "&Phone Book", "Create or modify phone book entries");
  mnuRebuild = addAction(file, "Rebuild &Indexes", "Do this every 2 weeks ");
  mnuPrefs = addAction(file, "P&references", "Set Quorvex preferences");
  file->addSeparator();
  mnuExit = addAction(file, "E&xit", "Exit to Windows", QKeySequence("Ctrl+X"));

  QMenu* help = menuBar()->addMenu("&Help");
  help->setToolTipsVisible(true);
  mnuContents = addAction(help, "Contents", "Open the Quorvex help file");
  mnuFaq = addAction(help, "Frequently Asked Questions (FAQ)", {});
  mnuTechHelp = addAction(help, "Technical Help", {});
  mnuSupport = addAction(help, "Technical Support", {});
  mnuAbout = addAction(help, "About", "Information about Quorvex");
  help->addSeparator();
  mnuConfigInfo = addAction(help, "Configuration Information", {});
  mnuWebsite = addAction(help, "Visit Our Internet Website", {});
  help->addSeparator();
  mnuShowHints = addAction(help, "Show Hints", {});
  mnuShowHints->setCheckable(true);

  connect(mnuEdit, &QAction::triggered, this, &TMainScreen::EditButtonClick);
  connect(mnuDelete, &QAction::triggered, this, &TMainScreen::DeleteButtonClick);
  connect(mnuCleanup, &QAction::triggered, this, &TMainScreen::mnuFaxLogCleanupClick);
  connect(mnuRebuild, &QAction::triggered, this, &TMainScreen::mnuRebuildIndexesClick);
  connect(mnuExit, &QAction::triggered, this, &QWidget::close);
  connect(mnuContents, &QAction::triggered, this, [] { ShowHelpContext(kHelpContents); });
  connect(mnuFaq, &QAction::triggered, this, [] { ShowHelpContext(kHelpFaq); });
  connect(mnuTechHelp, &QAction::triggered, this, [] { ShowHelpContext(kHelpTroubleshooting); });
  connect(mnuSupport, &QAction::triggered, this, [] { ShowHelpContext(kHelpSupport); });
  connect(mnuAbout, &QAction::triggered, this, &TMainScreen::mnuAboutClick);
  connect(mnuShowHints, &QAction::triggered, this, &TMainScreen::mnuShowHintsClick);
  for (QAction* a : {mnuCover, mnuPhone, mnuPrefs, mnuConfigInfo, mnuWebsite, ReceiveButton})
    a->setEnabled(false);  // until their windows are available
}

// Records the availability and directly sets the enabled state of commands that have no button
// rule, then reruns SetButtons so the ruled commands pick up the change too.
void TMainScreen::setCommandAvailable(TMainCommand command, bool available) {
  if (available)
    available_.insert(command);
  else
    available_.erase(command);
  // Commands without an enabling rule follow their availability alone.
  switch (command) {
    case TMainCommand::CoverSheets: mnuCover->setEnabled(available); break;
    case TMainCommand::PhoneBook: mnuPhone->setEnabled(available); break;
    case TMainCommand::Preferences: mnuPrefs->setEnabled(available); break;
    case TMainCommand::ConfigurationInfo: mnuConfigInfo->setEnabled(available); break;
    case TMainCommand::VisitWebsite: mnuWebsite->setEnabled(available); break;
    case TMainCommand::ReceiveFaxes: ReceiveButton->setEnabled(available); break;
    default: break;
  }
  SetButtons();
}

bool TMainScreen::commandAvailable(TMainCommand command) const {
  return available_.count(command) > 0;
}

// A linear search over every child action by object name; when two actions share a caption, the
// first match found is returned.
QAction* TMainScreen::action(const QString& caption) const {
  for (QAction* a : findChildren<QAction*>())
    if (a->objectName() == caption) return a;
  return nullptr;
}

int TMainScreen::page() const { return Notebook->currentIndex(); }

void TMainScreen::ShowPage(int index) {
  Notebook->setCurrentIndex(index);
  // Guarded so that a call coming from the tab bar's own currentChanged does not set the index
  // again.
  if (TabSet1->currentIndex() != index) TabSet1->setCurrentIndex(index);
  SetButtons();
}

void TMainScreen::SetButtons() {
  // Per table: an empty table is put back in natural order (0), and a filled table still in
  // natural order switches to the date tag and moves to its first record. Errors from the table
  // are ignored, and only whether records exist is returned.
  auto prepare = [](faxlog::FaxLogTable* log) {
    if (!log || !log->isOpen()) return false;
    xbase::Table& t = log->table();
    const bool hasRecords = !t.isEmpty();
    try {
      if (!hasRecords && t.indexOrd() != 0) t.setOrder(0);
      if (hasRecords && t.indexOrd() == 0) {
        t.setOrder(log->layout().dateTag);
        t.first();
      }
    } catch (const std::exception&) {
    }
    return hasRecords;
  };
  const bool outHas = prepare(FaxTable.get());
  const bool recHas = prepare(RecTable.get());
  FaxGrid->setEnabled(outHas);
  RecFaxGrid->setEnabled(recHas);

  const TButtonStates s = ComputeButtonStates(page(), outHas, recHas, ReceiveModeOn);
  // An action is enabled only when its rule for this page allows it and the command is marked
  // available, so a command never passed to setCommandAvailable stays disabled.
  auto apply = [this](TMainCommand command, bool rule, std::initializer_list<QAction*> actions) {
    for (QAction* a : actions) a->setEnabled(rule && commandAvailable(command));
  };
  apply(TMainCommand::NewFax, s.newFax, {Newbutton, mnuNew});
  apply(TMainCommand::CloneFax, s.cloneFax, {mnuClone});
  apply(TMainCommand::SendFax, s.sendFax, {SendButton, mnuSend});
  apply(TMainCommand::ReceiveFaxes, s.receive, {mnuReceive});
  // The edit and view/print buttons map to different commands on the received page, so each page's
  // commands can be made available separately.
  apply(page() == kReceivedPage ? TMainCommand::EditFax : TMainCommand::EditOutgoingFax,
        s.editFax, {EditButton, mnuEdit});
  apply(TMainCommand::DeleteFax, s.deleteFax, {DeleteButton, mnuDelete});
  apply(page() == kReceivedPage ? TMainCommand::ViewPrint : TMainCommand::ViewPrintOutgoing, s.viewPrint,
        {ViewFaxButton, Printbutton, mnuViewPrint});
}

void TMainScreen::setReceiveModeOn(bool on) {
  ReceiveModeOn = on;
  SetButtons();
}

// Returns true, after telling the user why, when the guard refuses the command on this page in
// receive mode; the RefusedSend outcome shows its own message.
bool TMainScreen::RefusedInReceiveMode(TMainCommand command) {
  switch (ReceiveModeGuard(command, page(), ReceiveModeOn)) {
    case TGuard::None:
      return false;
    case TGuard::Refused:
      Information(kReceiveModeGuardText, this);
      return true;
    case TGuard::RefusedSend:
      Information(kReceiveModeSendText, this);
      return true;
  }
  return false;
}

// Rebuilds both row lists, then reselects each table's current record, since a model reset clears
// a grid's current row.
void TMainScreen::RefreshGrids() {
  FaxModel->refresh();
  RecModel->refresh();
  selectCurrent(FaxGrid, FaxModel, FaxTable.get());
  selectCurrent(RecFaxGrid, RecModel, RecTable.get());
}

void TMainScreen::FaxTableCloseAndOpen() {
  // The model is frozen while the table closes and reopens, so no refresh walks it in between.
  // Pending events run before unfreezing, and RefreshGrids then rebuilds both grids once.
  FaxModel->setFrozen(true);
  FaxTable->closeAndOpen();
  QCoreApplication::processEvents();
  FaxModel->setFrozen(false);
  RefreshGrids();
}

void TMainScreen::RecTableCloseAndOpen() {
  RecModel->setFrozen(true);
  RecTable->closeAndOpen();
  QCoreApplication::processEvents();
  RecModel->setFrozen(false);
  RefreshGrids();
}

void TMainScreen::showEvent(QShowEvent* event) {
  // Only a show before FirstActivation has finished, and not during closing, restores the
  // placement (before the window appears) and queues FirstActivation.
  const bool first = FirstActivationPending && !firstActivationRunning_ && !closing_;
  if (first) RestoreWindowPlacement(this);
  QMainWindow::showEvent(event);
  if (first)
    QTimer::singleShot(0, this, &TMainScreen::FirstActivation);
}

void TMainScreen::FirstActivation() {
  // Guarded against re-entry, since processEvents below can deliver another show event before the
  // pending flag is cleared.
  if (!FirstActivationPending || firstActivationRunning_ || closing_) return;
  firstActivationRunning_ = true;
  SetButtons();
  RefreshGrids();
  raise();
  activateWindow();
  QCoreApplication::processEvents();
  // The first-run quick setup runs only after the window has been raised and drawn.
  if (FirstRun) RunFirstRunQuickSetup();
  // Receive mode at start-up comes with the window that provides it.
  if (FaxTable->isOpen() && RecTable->isOpen() && faxlog::needsReindex(*FaxTable, *RecTable) &&
      AskYesNo(faxlog::kReindexCaption, faxlog::kReindexQuestion, this))
    mnuRebuildIndexesClick();
  // Cleared only at the end, so a show event during the steps above does not queue a second run.
  FirstActivationPending = false;
  firstActivationRunning_ = false;
}

void TMainScreen::closeEvent(QCloseEvent* event) {
  // While a fax is being received, closing needs a Yes; otherwise the close is cancelled.
  if (ReceivingNow &&
      !AskYesNo("Exit", "You are receiving a fax. Exit the program?", this)) {
    event->ignore();
    return;
  }
  // Set first, so a pending FirstActivation does nothing once closing has begun.
  closing_ = true;
  QCoreApplication::processEvents();
  // Frozen before the tables close so no refresh walks a closed table; cells of a closed table
  // read as empty.
  FaxModel->setFrozen(true);
  RecModel->setFrozen(true);
  FaxTable->close();
  RecTable->close();
  QCoreApplication::processEvents();
  ReceiveModeOn = false;
  ReceivingNow = false;
  SaveWindowPlacement(this);
  SaveSettings();
  event->accept();
}

void TMainScreen::PostCloseRequest() {
  // Queued so the close is handled from the event loop, which lets the constructor request it
  // before the window is shown.
  QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void TMainScreen::applyHints(bool on) {
  HintsShown = on;
  mnuShowHints->setChecked(on);
}

bool TMainScreen::eventFilter(QObject* watched, QEvent* event) {
  // With hints off no tooltip shows and the status line stays quiet.
  if (!HintsShown && (event->type() == QEvent::ToolTip || event->type() == QEvent::StatusTip))
    return true;
  // A status tip for any other object goes to the status label and is consumed, so it does not
  // travel on to the window's own status bar message.
  if (event->type() == QEvent::StatusTip && watched != this) {
    status->setText(static_cast<QStatusTipEvent*>(event)->tip());
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

void TMainScreen::mnuShowHintsClick() {
  const bool on = mnuShowHints->isChecked();
  // The choice is saved at once, not only on exit.
  QvxSettings().HintsOn = on;
  SaveSettings();
  applyHints(on);
  // Clears any tip still shown from before the switch.
  status->clear();
}

void TMainScreen::mnuAboutClick() {
  TSplashform about(this);
  CentreWindow(&about, this);
  about.exec();
}

void TMainScreen::PlayNotificationSound() {
  const QString wav = QString::fromStdString(QvxSettings().Wav);
  // No sound plays without a configured file that exists; the effect object is created on first
  // use and reused.
  if (wav.isEmpty() || !QFile::exists(wav)) return;
  if (!sound_) sound_ = new QSoundEffect(this);
  sound_->setSource(QUrl::fromLocalFile(wav));
  sound_->play();
}

}  // namespace qvx
