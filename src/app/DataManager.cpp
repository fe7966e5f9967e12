/*
 * A dialog for deleting records from the outgoing and received fax logs, with one tab and grid for
 * each. On first show it saves and clears each table's query so the grids list every record. It
 * then builds a model over each table and keeps the table's current record in step with the
 * selected row. The saved queries are put back once, from done() or the destructor. Every delete
 * command acts on the current tab: the single delete walks the table itself, and the bulk ones
 * pass an expression to DeleteWhere; each then refreshes the grid and calls UpdateState.
 */
#include "app/DataManager.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "faxlog/CleanupExpressions.h"
#include "app/DateSelector.h"
#include "app/DeleteConditions.h"
#include "app/FaxLogModel.h"
#include "faxlog/FaxRecords.h"
#include "faxlog/LogCleanup.h"
#include "faxlog/LogColumns.h"
#include "ui/Prompts.h"
#include "faxlog/FaxLogTable.h"
#include "help/HelpContexts.h"
#include "help/HelpWindow.h"
#include "ui/WindowPlacement.h"

namespace qvx {

namespace {

// Grids are read-only and select one whole row at a time, so the current index always names
// exactly one record.
QTableView* makeGrid(QWidget* parent) {
  auto* grid = new QTableView(parent);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setTabKeyNavigation(true);
  grid->setWordWrap(false);
  grid->horizontalHeader()->setStretchLastSection(true);
  QPalette pal = grid->palette();
  pal.setColor(QPalette::Base, QColor(255, 255, 225));  // the light "info" background
  pal.setColor(QPalette::AlternateBase, QColor(250, 250, 215));
  grid->setPalette(pal);
  return grid;
}

}  // namespace

TDMForm::TDMForm(faxlog::FaxLogTable& outgoing, faxlog::FaxLogTable& received,
                 std::filesystem::path receiveDirectory, QWidget* parent)
    : QDialog(parent),
      outgoing_(outgoing),
      received_(received),
      receiveDirectory_(std::move(receiveDirectory)),
      pages_(new QTabWidget(this)),
      sendGrid_(makeGrid(this)),
      recGrid_(makeGrid(this)),
      actions_(new QMenu("Actions", this)),
      popup_(new QMenu(this)) {
  setWindowTitle("Fax Log Cleanup Utility");
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  pages_->addTab(sendGrid_, "Outgoing Faxes");
  pages_->addTab(recGrid_, "Incoming Faxes");
  // A tab switch re-derives menu visibility and enabling; until FormActivate runs, UpdateState
  // returns at once.
  connect(pages_, &QTabWidget::currentChanged, this, &TDMForm::UpdateState);

  QAction* current = actions_->addAction("Delete Current Fax", this, &TDMForm::DeleteCurrentClick);
  current->setShortcut(QKeySequence("Ctrl+X"));
  actions_->addSeparator();
  actions_->addAction("Delete All Before A Particular Date", this, &TDMForm::DeleteBeforeDateClick);
  // These two actions are kept so UpdateState can hide them on the incoming tab.
  deleteSent_ = actions_->addAction("Delete All that Have Been Sent", this, &TDMForm::DeleteSentClick);
  deleteNotSent_ =
      actions_->addAction("Delete All That Have NOT Been Sent", this, &TDMForm::DeleteNotSentClick);
  actions_->addAction("Delete All Faxes Meeting Certain Conditions...", this,
                      &TDMForm::DeleteConditionsClick);
  actions_->addSeparator();
  actions_->addAction("Delete All Faxes", this, &TDMForm::DeleteAllClick);
  popup_->addAction("Delete", this, &TDMForm::DeleteCurrentClick);

  auto* menuBar = new QMenuBar(this);
  menuBar->addMenu(actions_);

  auto* help = new QPushButton("Help", this);
  help->setAutoDefault(false);
  connect(help, &QPushButton::clicked, this, [] { ShowHelpContext(kHelpLogCleanup); });
  auto* close = new QPushButton("Close", this);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(help);
  buttons->addWidget(close);

  auto* layout = new QVBoxLayout(this);
  layout->setMenuBar(menuBar);
  layout->addWidget(pages_, 1);
  layout->addLayout(buttons);

  for (QTableView* grid : {sendGrid_, recGrid_}) {
    connect(grid, &QWidget::customContextMenuRequested, this,
            [this, grid](const QPoint& pos) { popup_->exec(grid->viewport()->mapToGlobal(pos)); });
    connect(grid, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
      // Double-clicking column 0 goes through the same confirmation as the Delete command.
      if (index.column() == 0) DeleteCurrentClick();  // the "Deleted?" column
    });
  }
  resize(820, 440);
}

// The destructor restores the queries too, in case done() never ran; queriesRemoved_ makes the
// second call a no-op.
TDMForm::~TDMForm() { restoreQueries(); }

void TDMForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Guarded so that showing the dialog again does not save the already-cleared queries over the
  // real ones.
  if (!activated_) FormActivate();
}

void TDMForm::FormActivate() {
  if (activated_) return;
  activated_ = true;
  // Both queries are saved before either is cleared; in the other order the saved values would be
  // empty.
  savedOutgoingQuery_ = outgoing_.table().query();
  savedReceivedQuery_ = received_.table().query();
  outgoing_.table().setQuery("");
  received_.table().setQuery("");
  queriesRemoved_ = true;

  sendModel_ = new TFaxLogModel(outgoing_, faxlog::CleanupSendGridColumns(), this);
  recModel_ = new TFaxLogModel(received_, faxlog::CleanupRecGridColumns(), this);
  for (auto [grid, model, log] : {std::tuple{sendGrid_, sendModel_, &outgoing_},
                                  std::tuple{recGrid_, recModel_, &received_}}) {
    grid->setModel(model);
    SizeGridColumns(grid, model);
    faxlog::FaxLogTable* table = log;
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [model = model, table](const QModelIndex& index) {
              const uint32_t recno = model->recordAt(index.row());
              try {
                if (recno > 0) table->table().go(recno);
              } catch (const std::exception&) {
              }
            });
    // The first refresh selects the row of each table's current record.
    refreshGrid(grid, model, *log);
  }
  pages_->setCurrentIndex(0);
  UpdateState();
}

void TDMForm::restoreQueries() {
  if (!queriesRemoved_) return;
  queriesRemoved_ = false;
  try {
    // Only open tables get their query back, and errors are swallowed because the destructor also
    // calls this.
    if (outgoing_.isOpen()) outgoing_.table().setQuery(savedOutgoingQuery_);
    if (received_.isOpen()) received_.table().setQuery(savedReceivedQuery_);
  } catch (const std::exception&) {
  }
}

void TDMForm::done(int result) {
  // Queries are restored before the base class closes the dialog.
  restoreQueries();
  QDialog::done(result);
}

bool TDMForm::onOutgoingPage() const { return pages_->currentIndex() == 0; }
void TDMForm::showPage(int page) { pages_->setCurrentIndex(page); }

faxlog::FaxLogTable& TDMForm::currentLog() const { return onOutgoingPage() ? outgoing_ : received_; }
QTableView* TDMForm::currentGrid() const { return onOutgoingPage() ? sendGrid_ : recGrid_; }
TFaxLogModel* TDMForm::currentModel() const { return onOutgoingPage() ? sendModel_ : recModel_; }

void TDMForm::refreshGrid(QTableView* grid, TFaxLogModel* model, faxlog::FaxLogTable& log) {
  model->refresh();
  if (model->rowCount() == 0) return;
  // rowOf returns a negative value when the current record is not listed, for example after it was
  // deleted, so selection falls back to row 0.
  int row = model->rowOf(log.table().recNo());
  if (row < 0) row = 0;
  grid->setCurrentIndex(model->index(row, 0));
}

void TDMForm::UpdateState() {
  if (!activated_) return;
  deleteSent_->setVisible(onOutgoingPage());
  deleteNotSent_->setVisible(onOutgoingPage());
  const bool outEmpty = outgoing_.table().isEmpty();
  const bool recEmpty = received_.table().isEmpty();
  sendGrid_->setEnabled(!outEmpty);
  recGrid_->setEnabled(!recEmpty);
  sendGrid_->setContextMenuPolicy(outEmpty ? Qt::NoContextMenu : Qt::CustomContextMenu);
  recGrid_->setContextMenuPolicy(recEmpty ? Qt::NoContextMenu : Qt::CustomContextMenu);
  // The Actions menu and its menu-bar entry follow the current tab's grid, which is disabled when
  // that table is empty.
  actions_->setEnabled(currentGrid()->isEnabled());
  actions_->menuAction()->setEnabled(currentGrid()->isEnabled());
  pages_->setTabText(0, outEmpty ? "OutGoing Faxes (none)" : "Outgoing Faxes");
  pages_->setTabText(1, recEmpty ? "Incoming Faxes (none)" : "Incoming Faxes");
}

void TDMForm::DeleteCurrentClick() {
  faxlog::FaxLogTable& log = currentLog();
  xbase::Table& t = log.table();
  // recNo 0 means there is no current record, so a beep replaces the question.
  if (t.isEmpty() || t.recNo() == 0) {
    Beep();
    return;
  }
  if (!AskYesNo("DELETE", "Delete this fax? (action is permanent)", this)) return;
  // The following record is found before deleting, then the table goes back to recno. For example,
  // deleting record 4 of 7 leaves the selection on record 5. Deleting the last record leaves next
  // at 0, so refreshGrid falls back.
  const uint32_t recno = t.recNo();
  uint32_t next = 0;
  if (t.next() && !t.eof()) next = t.recNo();
  t.go(recno);
  // The flag is true on the incoming tab, where the receive directory is also passed.
  faxlog::DeleteFaxRecord(t, !onOutgoingPage(), receiveDirectory_);
  changesMade_ = true;
  try {
    // If the remembered record cannot be reached, the error is ignored and refreshGrid picks a
    // row.
    if (next > 0) t.go(next);
  } catch (const std::exception&) {
  }
  refreshGrid(currentGrid(), currentModel(), log);
  UpdateState();
}

void TDMForm::DeleteWhere(const std::string& expression) {
  faxlog::FaxLogTable& log = currentLog();
  // The model stays frozen for the whole bulk delete and is thawed before the refresh.
  currentModel()->setFrozen(true);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const faxlog::TDeleteWhereResult result =
      faxlog::DeleteWhere(log.table(), expression, !onOutgoingPage(), receiveDirectory_);
  if (result.deleted > 0) changesMade_ = true;
  currentModel()->setFrozen(false);
  refreshGrid(currentGrid(), currentModel(), log);
  QApplication::restoreOverrideCursor();
  // Any error is shown first, then the count is always reported, even "0 deleted.".
  if (!result.error.empty()) Information(QString::fromStdString(result.error), this);
  Information(QString("%1 deleted.").arg(result.deleted), this);
  UpdateState();
}

void TDMForm::askAndDeleteWhere(const std::string& expression, const QString& question) {
  if (AskYesNo("DELETE", question, this)) DeleteWhere(expression);
}

void TDMForm::DeleteBeforeDateClick() {
  TDateSelector selector(this);
  selector.setWindowTitle("Delete all before...");
  selector.setDate(QDate::currentDate());
  // Centred on the parent window if there is one, otherwise on this dialog.
  CentreWindow(&selector, parentWidget() ? parentWidget() : this);
  // Cancelling the selector deletes nothing.
  if (selector.exec() == QDialog::Accepted) DeleteBeforeDate(selector.date());
}

void TDMForm::DeleteBeforeDate(const QDate& date) {
  const bool outgoing = onOutgoingPage();
  // Both the expression and the question depend on the current tab; the date is shown in the
  // locale's long format.
  askAndDeleteWhere(faxlog::BeforeDateExpression(date, outgoing).toStdString(),
                    QString("Delete all %1 faxes prior to %2 (action is permanent)?")
                        .arg(faxlog::FaxKind(outgoing), QLocale().toString(date, QLocale::LongFormat)));
}

void TDMForm::DeleteSentClick() {
  askAndDeleteWhere(faxlog::kSentExpression,
                    "Delete all outgoing faxes which have been sent? (action is permanent)");
}

void TDMForm::DeleteNotSentClick() {
  askAndDeleteWhere(faxlog::kNotSentExpression,
                    "Delete all outgoing faxes which have NOT been sent? (action is permanent)");
}

void TDMForm::DeleteAllClick() {
  // kAllExpression removes every record of the current tab's table, and only after this
  // confirmation.
  if (AskYesNo("DELETE ALL",
               QString("Delete all %1 faxes ? (action is permanent)").arg(faxlog::FaxKind(onOutgoingPage())),
               this))
    DeleteWhere(faxlog::kAllExpression);
}

void TDMForm::DeleteConditionsClick() {
  TDeleteForConditions dialog(this);
  CentreWindow(&dialog, parentWidget() ? parentWidget() : this);
  xbase::Table& t = currentLog().table();
  // With a current record, the dialog is prefilled from it: recipient and phone on the outgoing
  // tab, sender on the incoming tab; otherwise the fields are empty.
  const bool hasCurrent = !t.isEmpty() && t.recNo() > 0;
  if (onOutgoingPage())
    dialog.prepareOutgoing(hasCurrent ? QString::fromStdString(t.text("RECIPIENT")) : QString(),
                           hasCurrent ? QString::fromStdString(t.text("PHONE")) : QString());
  else
    dialog.prepareReceived(hasCurrent ? QString::fromStdString(t.text("FROM")) : QString());
  // Only the expression from an accepted dialog is run.
  if (dialog.exec() == QDialog::Accepted) DeleteWhere(dialog.expression().toStdString());
}

}  // namespace qvx
