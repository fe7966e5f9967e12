/*
 * Builds the fax viewer dialog around a TQvxFaxViewer, with menus for zoom, rotation and export, a
 * button row and a status line for the page. The fax is loaded on the first show through
 * FormActivate and SetFaxFile, which also choose the starting zoom. The zoom level lives in zoom_
 * and is mirrored by the checked menu item. Export runs the current page through the dialog's own
 * TQvxFaxUnpacker. Printing hands the file to the owned TQvxFaxPrinter, asks for the range and
 * options in TPrePrintForm, and keeps the chosen range once printRangeSet_ is set.
 */
#include "view/FaxViewerWindow.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QCheckBox>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "faximage/FaxErrors.h"
#include "help/HelpContexts.h"
#include "help/HelpWindow.h"
#include "print/PrintQueue.h"
#include "settings/PrintOptions.h"
#include "ui/Prompts.h"
#include "ui/WindowPlacement.h"
#include "view/PrePrintForm.h"
#include "view/QvxFaxPrinter.h"
#include "view/QvxFaxViewer.h"
#include "view/ViewerImages.h"

namespace qvx {

namespace {

// Tags the two print buttons pass to PrintButtonClick.
constexpr int kPrintRange = 1;
constexpr int kPrintCurrentPage = 2;

// Default for ChooseSaveFile, a plain Qt save dialog.
QString defaultSaveFile(QWidget* parent, const QString& caption, const QString& name, const QString& filter) {
  return QFileDialog::getSaveFileName(parent, caption, name, filter);
}

}  // namespace

TFaxViewer::TFaxViewer(QWidget* parent)
    : QDialog(parent),
      FaxViewer_(new TQvxFaxViewer),
      StatusPanel(new QLabel),
      FaxPrinter_(std::make_unique<TQvxFaxPrinter>()),
      PrinterStatus(std::make_unique<TQvxFaxPrinterStatus>(this)) {
  setObjectName("FaxViewer");
  setWindowTitle("Fax Viewer ");
  setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
  setSizeGripEnabled(true);
  // Set here so ExportPage can always call it; a replacement installed after construction takes
  // its place.
  ChooseSaveFile = defaultSaveFile;

  FaxViewer_->SetScaling(false);
  FaxViewer_->SetAutoScaleMode(asHalfWidth);
  FaxViewer_->SetBusyCursor(Qt::WaitCursor);
  connect(FaxViewer_, &TQvxFaxViewer::OnPageChange, this, &TFaxViewer::FaxViewerPageChange);
  connect(FaxViewer_, &TQvxFaxViewer::OnViewerError, this, &TFaxViewer::FaxViewerViewerError);
  // The wheel moves one step through 25, 50, 75 and 100, e.g. 50 with direction +1 becomes 75.
  // Nothing happens at either end, or while zoom_ is not in the table, such as the initial 66.
  connect(FaxViewer_, &TQvxFaxViewer::OnWheelZoom, this, [this](int direction) {
    static const int levels[] = {25, 50, 75, 100};
    for (int i = 0; i < 4; ++i)
      if (levels[i] == zoom_) {
        const int next = i + direction;
        if (next >= 0 && next < 4) Zoom(levels[next]);
        return;
      }
  });

  StatusPanel->setObjectName("StatusPanel");
  StatusPanel->setFrameShape(QFrame::StyledPanel);
  StatusPanel->setFixedHeight(27);
  StatusPanel->setAlignment(Qt::AlignCenter);

  auto* bar = new QMenuBar;
  buildMenus(bar);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->setMenuBar(bar);
  layout->addWidget(FaxViewer_, 1);
  layout->addWidget(StatusPanel);
  layout->addWidget(buildButtons());

  // The viewer window's printer and its status display.
  ConfigureProgramFaxPrinter(*FaxPrinter_, "File: $F");
  FaxPrinter_->SetStatusDisplay(PrinterStatus.get());
  PrinterStatus->SetCaption("Print Status");

  // ExportPage overwrites the whitespace settings from the viewer; AutoScaleMode stays asNone
  // apart from the temporary change for PNG.
  QvxFaxUnpacker1_.WhitespaceFrom = 50;
  QvxFaxUnpacker1_.WhitespaceTo = 10;
  QvxFaxUnpacker1_.AutoScaleMode = asNone;

  // Default size, kept if the placement cannot be restored; RestoreWindowPlacement also centres by
  // this size.
  resize(760, 620);
  // FormCreate: no print range yet, zoom level 66, first activation pending.
  try {
    // Any failure to read the placement leaves the default size and position.
    RestoreWindowPlacement(this);
  } catch (const std::exception&) {
  }
}

// Members are destroyed in reverse order, so PrinterStatus goes before FaxPrinter_; detaching it
// first leaves the printer with no pointer to a destroyed display.
TFaxViewer::~TFaxViewer() { FaxPrinter_->SetStatusDisplay(nullptr); }

void TFaxViewer::buildMenus(QMenuBar* bar) {
  // Each action gets an object name so menuItem can find it by that name.
  auto item = [this](QMenu* menu, const char* name, const QString& caption, auto handler) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(name);
    connect(a, &QAction::triggered, this, handler);
    return a;
  };
  QMenu* view = bar->addMenu("&View");
  // Captions show twice the level: level 25 reads "50%" and level 100 reads "200%".
  N25PercentItem = item(view, "N25PercentItem", "50%", [this] { Zoom(25); });
  N50PercentItem = item(view, "N50PercentItem", "100%", [this] { Zoom(50); });
  N75PercentItem = item(view, "N75PercentItem", "150%", [this] { Zoom(75); });
  N100PercentItem = item(view, "N100PercentItem", "200%", [this] { Zoom(100); });
  QMenu* rotation = bar->addMenu("Rotation");
  NoRotateItem = item(rotation, "NoRotateItem", "No rotation", [this] { Rotate(0); });
  Rotate90Item = item(rotation, "Rotate90Item", "Rotate 90 degrees", [this] { Rotate(1); });
  Rotate180Item = item(rotation, "Rotate180Item", "Rotate 180 degrees", [this] { Rotate(2); });
  Rotate270Item = item(rotation, "Rotate270Item", "Rotate 270 degrees", [this] { Rotate(3); });
  // Checkable so Zoom and Rotate can mark the current choice; they clear the others by hand, as
  // there is no action group.
  for (QAction* a : {N25PercentItem, N50PercentItem, N75PercentItem, N100PercentItem, NoRotateItem, Rotate90Item,
                     Rotate180Item, Rotate270Item})
    a->setCheckable(true);
  QMenu* exportMenu = bar->addMenu("Export");
  item(exportMenu, "ExportasBMPFile1", "Export this page as BMP File", [this] { ExportPage("BMP"); });
  item(exportMenu, "ExportasPCXFile1", "Export this page as PCX File", [this] { ExportPage("PCX"); });
  item(exportMenu, "ExportthispageasDCXFile1", "Export this page as DCX File", [this] { ExportPage("DCX"); });
  item(exportMenu, "ExportasPNGFile1", "Export this page as PNG File", [this] { ExportPage("PNG"); });
}

QWidget* TFaxViewer::buildButtons() {
  auto* panel = new QWidget;
  panel->setObjectName("Panel2");
  panel->setFixedHeight(50);
  auto* row = new QHBoxLayout(panel);
  QStyle* s = style();
  // Makes an icon-only, auto-raised tool button and appends it to the row.
  auto glyph = [&](const char* name, const QIcon& icon, const QString& hint) {
    auto* b = new QToolButton;
    b->setObjectName(name);
    b->setIcon(icon);
    b->setIconSize(QSize(24, 24));
    b->setToolTip(hint);
    b->setAutoRaise(true);
    row->addWidget(b);
    return b;
  };
  FirstButton = glyph("FirstButton", s->standardIcon(QStyle::SP_MediaSkipBackward), "First page");
  PrevButton = glyph("PrevButton", s->standardIcon(QStyle::SP_MediaSeekBackward), "Previous page");
  NextButton = glyph("NextButton", s->standardIcon(QStyle::SP_MediaSeekForward), "Next page");
  LastButton = glyph("LastButton", s->standardIcon(QStyle::SP_MediaSkipForward), "Last page");
  row->addSpacing(16);
  // Theme glyphs where the desktop has them, short captions elsewhere.
  auto themed = [&](const char* name, const char* icon, const QString& caption, const QString& hint) {
    QToolButton* b = glyph(name, QIcon::fromTheme(icon), hint);
    // A caption is shown only when the theme lacks the icon, so the button is never blank.
    if (!QIcon::hasThemeIcon(icon)) b->setText(caption);
    return b;
  };
  PrinterSetupButton = themed("PrinterSetupButton", "document-print-preview", "Setup...", "Printer setup");
  Printbutton = themed("Printbutton", "document-print", "Print...", "Print");
  PrintSinglePageButton = themed("PrintSinglePageButton", "printer", "Print page", "Print current page");
  row->addSpacing(16);
  ZoomInButton = themed("ZoomInButton", "zoom-in", "Zoom +", "Zoom in");
  ZoomOutButton = themed("ZoomOutButton", "zoom-out", QString("Zoom ") + QChar(0x2212), "Zoom out");
  row->addStretch();
  Helpbutton = new QPushButton("&Help");
  Helpbutton->setObjectName("Helpbutton");
  Helpbutton->setToolTip("Get Windows help for Fax Viewer");
  Helpbutton->setAutoDefault(false);
  CloseButton = new QPushButton("C&lose");
  CloseButton->setObjectName("CloseButton");
  CloseButton->setToolTip("Close the Fax Viewer");
  // Close is the default button and Help is not auto-default, so Enter closes the viewer.
  CloseButton->setDefault(true);
  row->addWidget(Helpbutton);
  row->addWidget(CloseButton);
  // The page buttons stay hidden until SetFaxFile finds more than one page.
  for (QToolButton* b : {FirstButton, PrevButton, NextButton, LastButton}) b->setVisible(false);

  connect(FirstButton, &QToolButton::clicked, this, &TFaxViewer::FirstButtonClick);
  connect(PrevButton, &QToolButton::clicked, this, &TFaxViewer::PrevButtonClick);
  connect(NextButton, &QToolButton::clicked, this, &TFaxViewer::NextButtonClick);
  connect(LastButton, &QToolButton::clicked, this, &TFaxViewer::LastButtonClick);
  connect(PrinterSetupButton, &QToolButton::clicked, this, &TFaxViewer::PrinterSetupButtonClick);
  connect(Printbutton, &QToolButton::clicked, this, [this] { PrintButtonClick(kPrintRange); });
  connect(PrintSinglePageButton, &QToolButton::clicked, this, [this] { PrintButtonClick(kPrintCurrentPage); });
  connect(ZoomInButton, &QToolButton::clicked, this, &TFaxViewer::ZoomInButtonClick);
  connect(ZoomOutButton, &QToolButton::clicked, this, &TFaxViewer::ZoomOutButtonClick);
  connect(Helpbutton, &QPushButton::clicked, this, &TFaxViewer::HelpButtonClick);
  // Reject goes through done, which saves the placement.
  connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);  // CloseButtonClick
  return panel;
}

// ---------------------------------------------------------------- showing the fax

void TFaxViewer::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Only the first show loads the fax; later shows, e.g. after a restore from minimised, do not
  // reload it.
  if (firstActivation_) FormActivate();
}

void TFaxViewer::FormActivate() {
  if (!firstActivation_) return;
  firstActivation_ = false;
  // FileToShow is read here, at the first show, so the opener may set it any time after
  // construction.
  currentFile_ = FileToShow;
  UncheckRotationChoices();
  try {
    // Without printers, printing the range and printer setup are disabled; the single-page button
    // stays enabled. An error while listing printers leaves all of them enabled.
    if (PrinterNames().isEmpty()) {
      Printbutton->setEnabled(false);
      PrinterSetupButton->setEnabled(false);
    }
  } catch (const std::exception&) {
  }
  SetFaxFile();
  while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
}

void TFaxViewer::SetFaxFile() {
  try {
    // Updates are held during the load and the first zoom so the page is drawn once; both paths
    // release them.
    FaxViewer_->HoldUpdates();
    FaxViewer_->SetFileName(currentFile_);
    const int w = FaxViewer_->CurrentPageWidth();
    const int v = FaxViewer_->viewport()->width();
    int level = 50;
    // The fit ratio is v/w scaled by 150. For a page 1728 wide in a 400 viewport, 400/1728*150 =
    // 34.7, which truncates to 34 <= 36 and gives level 25. A 500 viewport gives 43 and keeps
    // level 50.
    if (w > 0 && v < w && int(double(v) / w * 150) <= 36) level = 25;
    Zoom(level);
    FaxViewer_->ReleaseUpdates();
    StatusPanel->setText(QString("Page %1 of %2").arg(FaxViewer_->CurrentPage()).arg(FaxViewer_->PageCount()));
  } catch (const std::exception&) {
    FaxViewer_->ReleaseUpdates();
    try {
      // Clears the half-loaded file; a failure here is ignored so the message still shows.
      FaxViewer_->SetFileName("");
    } catch (const std::exception&) {
    }
    ShowMessage("Error opening fax file", this);
    StatusPanel->setText("No file loaded");
  }
  // Runs on both paths, so the page buttons follow whatever page count the viewer reports.
  const bool several = FaxViewer_->PageCount() > 1;
  for (QToolButton* b : {FirstButton, PrevButton, NextButton, LastButton}) b->setVisible(several);
}

void TFaxViewer::FaxViewerPageChange() {
  // The same text SetFaxFile sets; with no file or no pages the status reads "No file loaded".
  if (!FaxViewer_->FileName().isEmpty() && FaxViewer_->PageCount() > 0)
    StatusPanel->setText(QString("Page %1 of %2").arg(FaxViewer_->CurrentPage()).arg(FaxViewer_->PageCount()));
  else
    StatusPanel->setText("No file loaded");
}

void TFaxViewer::FaxViewerViewerError(int errorCode) {
  ShowMessage(QString("Viewer error %1").arg(errorCode), this);
}

QString TFaxViewer::statusText() const { return StatusPanel->text(); }

void TFaxViewer::FirstButtonClick() { FaxViewer_->ShowFirstPage(); }
void TFaxViewer::PrevButtonClick() { FaxViewer_->ShowPrevPage(); }
void TFaxViewer::NextButtonClick() { FaxViewer_->ShowNextPage(); }
void TFaxViewer::LastButtonClick() { FaxViewer_->ShowLastPage(); }

// ---------------------------------------------------------------- zoom and rotation

void TFaxViewer::Zoom(int level) {
  // Repeating the current level returns at once, leaving scaling and menu checks untouched.
  if (level == zoom_) return;
  zoom_ = level;
  if (level == 100) {
    // Level 100 turns scaling off, leaving the multipliers as they were.
    FaxViewer_->SetScaling(false);  // pixel for pixel
  } else {
    FaxViewer_->HoldUpdates();
    FaxViewer_->SetScaling(true);
    // Both axes scale by level/100, e.g. level 75 draws at 75/100 of the pixel size.
    FaxViewer_->SetHorizMult(uint32_t(level));
    FaxViewer_->SetHorizDiv(100);
    FaxViewer_->SetVertMult(uint32_t(level));
    FaxViewer_->SetVertDiv(100);
    FaxViewer_->ReleaseUpdates();
  }
  UncheckZoomChoices();
  // zoomItem returns null for a level outside the table, leaving no item checked.
  if (QAction* a = zoomItem(level)) a->setChecked(true);
}

QAction* TFaxViewer::zoomItem(int level) const {
  switch (level) {
    case 25: return N25PercentItem;
    case 50: return N50PercentItem;
    case 75: return N75PercentItem;
    case 100: return N100PercentItem;
  }
  return nullptr;
}

QAction* TFaxViewer::rotationItem(int rotation) const {
  const QAction* items[] = {NoRotateItem, Rotate90Item, Rotate180Item, Rotate270Item};
  // The array holds const pointers because the method is const; only 0 to 3 map to an item.
  return rotation >= 0 && rotation < 4 ? const_cast<QAction*>(items[rotation]) : nullptr;
}

QAction* TFaxViewer::menuItem(const QString& objectName) const { return findChild<QAction*>(objectName); }
QToolButton* TFaxViewer::button(const QString& objectName) const { return findChild<QToolButton*>(objectName); }

void TFaxViewer::UncheckZoomChoices() {
  for (QAction* a : {N25PercentItem, N50PercentItem, N75PercentItem, N100PercentItem}) a->setChecked(false);
}

void TFaxViewer::UncheckRotationChoices() {
  for (QAction* a : {NoRotateItem, Rotate90Item, Rotate180Item, Rotate270Item}) a->setChecked(false);
}

void TFaxViewer::ZoomInButtonClick() {
  if (zoom_ >= 100) {
    Beep();
    return;
  }
  // One level up: 25 to 50, up to 50 to 75, anything above 50 to 100, so the initial 66 goes
  // straight to 100.
  Zoom(zoom_ <= 25 ? 50 : zoom_ <= 50 ? 75 : 100);
}

void TFaxViewer::ZoomOutButtonClick() {
  if (zoom_ <= 25) {
    Beep();
    return;
  }
  // One level down: 100 to 75, 75 to 50, anything below 75 to 25, so 66 goes to 25.
  Zoom(zoom_ >= 100 ? 75 : zoom_ >= 75 ? 50 : 25);
}

void TFaxViewer::Rotate(int rotation) {
  try {
    // A failed rotation is reported, but the menu check still moves to the requested choice.
    FaxViewer_->SetPageRotation(rotation);
  } catch (const std::exception& e) {
    ShowMessage(QString::fromStdString(e.what()), this);
  }
  UncheckRotationChoices();
  rotationItem(rotation)->setChecked(true);
}

// ---------------------------------------------------------------- export

void TFaxViewer::ExportPage(const QString& format) {
  // With no file or no pages, export does nothing.
  if (FaxViewer_->FileName().isEmpty() || FaxViewer_->PageCount() == 0) return;
  const QString ext = format.toUpper();
  const QFileInfo fax(FaxViewer_->FileName());
  const QString proposed =
      fax.dir().filePath(fax.completeBaseName() + "-page" + QString::number(FaxViewer_->CurrentPage()) + "." + ext.toLower());
  const QString out = ChooseSaveFile(this, "Export this page as " + ext + " File", proposed,
                                     ext + " File (*." + ext + " *." + ext.toLower() + ")");
  if (out.isEmpty()) return;
  try {
    // The whitespace settings are copied from the viewer so the export matches what is shown.
    QvxFaxUnpacker1_.WhitespaceCompression = FaxViewer_->WhitespaceCompression();
    QvxFaxUnpacker1_.WhitespaceFrom = FaxViewer_->WhitespaceFrom();
    QvxFaxUnpacker1_.WhitespaceTo = FaxViewer_->WhitespaceTo();
    QvxFaxUnpacker1_.SetInFileName(FaxViewer_->FileName().toStdString());
    QvxFaxUnpacker1_.OutFileName = out.toStdString();
    const int page = FaxViewer_->CurrentPage();
    if (ext == "BMP") {
      QvxFaxUnpacker1_.PageToBmpFile(page);
    } else if (ext == "PCX") {
      QvxFaxUnpacker1_.PageToPcxFile(page);
    } else if (ext == "DCX") {
      QvxFaxUnpacker1_.PageToDcxFile(page);
    } else if (ext == "PNG") {
      // As on paper: standard-resolution lines at double height.
      const TAutoScaleMode mode = QvxFaxUnpacker1_.AutoScaleMode;
      // The old mode is put back on both the success and the failure path.
      QvxFaxUnpacker1_.AutoScaleMode = asDoubleHeight;
      std::unique_ptr<TMonoBitmap> bitmap;
      try {
        bitmap = QvxFaxUnpacker1_.PageToBitmap(page);
      } catch (...) {
        QvxFaxUnpacker1_.AutoScaleMode = mode;
        throw;
      }
      QvxFaxUnpacker1_.AutoScaleMode = mode;
      const QImage image = PageImage(*bitmap);
      // A null image or a failed save becomes an EInOutError, so the catch below reports it like
      // any other failure.
      if (image.isNull() || !image.save(out, "PNG"))
        throw EInOutError(ecDiskWriteError, "Cannot write " + out.toStdString());
    }
  } catch (const std::exception& e) {
    ShowMessage(QString::fromStdString(e.what()), this);
  }
}

// ---------------------------------------------------------------- printing

void TFaxViewer::givePrinterTheFile() {
  FaxPrinter_->SetFileName(FaxViewer_->FileName());
  // The file is given every time, but the range is reset to all pages only once, so a range the
  // user chose survives later prints.
  if (!printRangeSet_) {
    FaxPrinter_->FirstPage = 1;
    FaxPrinter_->LastPage = FaxPrinter_->PageCount();
  }
  printRangeSet_ = true;
}

void TFaxViewer::PrinterSetupButtonClick() {
  if (FaxViewer_->FileName().isEmpty()) return;
  try {
    // As in givePrinterTheFile, but printRangeSet_ is set only when PrintSetup returns without
    // throwing; errors are ignored.
    FaxPrinter_->SetFileName(FaxViewer_->FileName());
    if (!printRangeSet_) {
      FaxPrinter_->FirstPage = 1;
      FaxPrinter_->LastPage = FaxPrinter_->PageCount();
    }
    FaxPrinter_->PrintSetup(this);
    printRangeSet_ = true;
  } catch (const std::exception&) {
  }
}

void TFaxViewer::PrintButtonClick(int tag) {
  // A name of only blanks counts as no file.
  if (FaxViewer_->FileName().trimmed().isEmpty()) return;
  // Options are loaded before the form and saved after it, even when the form is cancelled.
  TPrintOptions options = LoadPrintOptions();
  try {
    givePrinterTheFile();
  } catch (const std::exception&) {
    return;
  }
  const bool currentPage = tag == kPrintCurrentPage;
  const int count = FaxPrinter_->PageCount();
  int first = FaxPrinter_->FirstPage, last = FaxPrinter_->LastPage;
  bool accepted = false;
  {
    // The form lives in this block, so it is destroyed before printing starts.
    TPrePrintForm form(this);
    if (currentPage) {
      // For a single page, the range is fixed to the current page, and the range and multi-page
      // controls are disabled.
      first = last = FaxViewer_->CurrentPage();
      form.FromPage->setValue(first);
      form.ToPage->setValue(last);
      form.FromPage->setEnabled(false);
      form.ToPage->setEnabled(false);
      form.PrintMultiPage->setEnabled(false);
    } else {
      form.SetPageRange(first, last, count);
    }
    form.PrintHeader->setEnabled(true);
    form.PrintFooter->setEnabled(true);
    form.SetCheckBoxes(options);
    CentreWindow(&form, this);
    accepted = form.exec() == QDialog::Accepted;
    // The range is read back only in range mode; in single-page mode it stays the current page.
    if (!currentPage) {
      first = form.FromPage->value();
      last = form.ToPage->value();
    }
    form.ReadCheckBoxes(options);
  }
  SavePrintOptions(options);
  if (!accepted) return;
  FaxPrinter_->FirstPage = first;
  FaxPrinter_->LastPage = last;
  ApplyPrintOptions(*FaxPrinter_, options, PrintHeaderCaption);
  // A single page is never printed in multi-page layout.
  if (currentPage) FaxPrinter_->MultiPage = false;
  try {
    FaxPrinter_->Print();
  } catch (const std::exception&) {
  }
  // After a single-page print, the whole fax becomes the range again, e.g. 1 to 5 for five pages,
  // so the next range print starts from all pages.
  if (currentPage) {
    FaxPrinter_->FirstPage = 1;
    FaxPrinter_->LastPage = count;
  }
}

// ---------------------------------------------------------------- help and closing

void TFaxViewer::HelpButtonClick() { ShowHelpContext(kHelpFaxViewer); }

void TFaxViewer::done(int result) {
  // done can run more than once; the placement is saved only the first time.
  if (!placementSaved_) {  // FormClose
    placementSaved_ = true;
    try {
      // Errors while saving are ignored so the window still closes.
      SaveWindowPlacement(this);
    } catch (const std::exception&) {
    }
  }
  QDialog::done(result);
}

}  // namespace qvx
