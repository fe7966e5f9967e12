#pragma once
// TFaxViewer: the modal window for looking at one fax: pages, zoom, turns,
// export of the current page, printing all or part of the fax.
#include <QDialog>
#include <functional>
#include <memory>

#include "faximage/QvxFaxUnpacker.h"

class QAction;
class QMenuBar;
class QLabel;
class QToolButton;
class QPushButton;

namespace qvx {

class TQvxFaxViewer;
class TQvxFaxPrinter;
class TQvxFaxPrinterStatus;

class TFaxViewer : public QDialog {
  Q_OBJECT
 public:
  explicit TFaxViewer(QWidget* parent = nullptr);
  ~TFaxViewer() override;

  // Set by the opener before showing the window.
  QString FileToShow;
  QString PrintHeaderCaption;

  // Asks for the file an export writes (caption, proposed name, filter);
  // empty when cancelled. Tests replace it.
  std::function<QString(QWidget*, const QString&, const QString&, const QString&)> ChooseSaveFile;

  // ---- handlers
  void FormActivate();
  void SetFaxFile();
  void FaxViewerPageChange();
  void FaxViewerViewerError(int errorCode);
  void FirstButtonClick();
  void PrevButtonClick();
  void NextButtonClick();
  void LastButtonClick();
  void PrinterSetupButtonClick();
  void PrintButtonClick(int tag);  // 1: pages in a range, 2: the current page
  void ZoomInButtonClick();
  void ZoomOutButtonClick();
  void HelpButtonClick();
  void Zoom(int level);  // 25, 50, 75 or 100
  void Rotate(int rotation);
  // Exports the current page as "BMP", "PCX", "DCX" or "PNG".
  void ExportPage(const QString& format);

  // ---- parts, for the opener and tests
  TQvxFaxViewer* FaxViewer() const { return FaxViewer_; }
  TQvxFaxPrinter& FaxPrinter() { return *FaxPrinter_; }
  TQvxFaxUnpacker& QvxFaxUnpacker1() { return QvxFaxUnpacker1_; }
  int zoomLevel() const { return zoom_; }
  QString statusText() const;
  QAction* zoomItem(int level) const;
  QAction* rotationItem(int rotation) const;
  QAction* menuItem(const QString& objectName) const;
  QToolButton* button(const QString& objectName) const;
  bool printRangeSet() const { return printRangeSet_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  void buildMenus(QMenuBar* bar);
  QWidget* buildButtons();
  void UncheckZoomChoices();
  void UncheckRotationChoices();
  void givePrinterTheFile();

  TQvxFaxViewer* FaxViewer_;
  QLabel* StatusPanel;
  QToolButton *FirstButton, *PrevButton, *NextButton, *LastButton, *PrinterSetupButton, *Printbutton,
      *PrintSinglePageButton, *ZoomInButton, *ZoomOutButton;
  QPushButton *Helpbutton, *CloseButton;
  QAction *N25PercentItem, *N50PercentItem, *N75PercentItem, *N100PercentItem;
  QAction *NoRotateItem, *Rotate90Item, *Rotate180Item, *Rotate270Item;
  std::unique_ptr<TQvxFaxPrinter> FaxPrinter_;
  std::unique_ptr<TQvxFaxPrinterStatus> PrinterStatus;
  TQvxFaxUnpacker QvxFaxUnpacker1_;
  QString currentFile_;
  int zoom_ = 66;
  bool firstActivation_ = true;
  bool printRangeSet_ = false;
  bool placementSaved_ = false;
};

}  // namespace qvx
