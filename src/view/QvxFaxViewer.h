#pragma once
// TQvxFaxViewer: the fax viewer control. It shows one page of an APF file at
// a time, scaled, turned and scrolled; pages with the keyboard, a rectangle
// marked with the mouse and copied to the clipboard, files dropped on it.
//
// The window operations keep their names (apwView...) as member functions
// returning 0 or an error code; the component's properties and operations
// raise the error as an exception (faximage/FaxErrors.h). The window's
// notifications are the signals OnPageChange, OnViewerError and OnDropFile.
#include <QAbstractScrollArea>
#include <QColor>
#include <QCursor>
#include <QImage>
#include <QTimer>
#include <cstdint>
#include <vector>

#include "faximage/QvxFaxUnpacker.h"
#include "faximage/UnpackerEngine.h"

namespace qvx {

// Error codes of the viewer beside those of the fax image library.
enum ViewerError : int {
  ecNoImageLoaded = -8050,  // "No image loaded into viewer"
  ecNoImageBlock = -8051,   // "No block of image marked"
};
// The text of a viewer code or any fax image code.
QString viewerErrorText(int code);
// Raises the exception of a code (EQvxException for the viewer's own codes).
void raiseViewerError(int code);

class TQvxFaxViewer : public QAbstractScrollArea {
  Q_OBJECT
 public:
  explicit TQvxFaxViewer(QWidget* parent = nullptr);
  ~TQvxFaxViewer() override;

  // ---- window operations
  int apwViewSetFile(const QString& name);
  void apwViewSetFG(const QColor& colour);
  void apwViewSetBG(const QColor& colour);
  void apwViewSetScale(uint32_t hMult, uint32_t hDiv, uint32_t vMult, uint32_t vDiv);
  void apwViewSetScroll(int hStep, int vStep);  // 0 keeps a step
  int apwViewSelectAll();
  int apwViewSelect(const QRect& rect);
  int apwViewCopy();
  void apwViewSetWhitespace(uint32_t from, uint32_t to);
  // A page's bitmap (colour 0 black, 1 white); a null image above the count
  // or when decoding fails (the error is notified).
  QImage apwViewGetBitmap(int page);
  int apwViewGetNumPages() const { return int(pages_.size()); }
  void apwViewStartUpdate() { updateHeld_ = true; }
  void apwViewEndUpdate();
  int apwViewGotoPage(int page);
  int apwViewGetCurPage() const { return pages_.empty() ? 0 : curPage_; }
  void apwViewSetDesignMode(const QString& caption);
  int apwViewSetRotation(int rotation);
  void apwViewSetAutoScale(uint32_t flag);  // ufDoubleHeight, ufHalfWidth or 0
  QRect apwViewGetPageDim() const;
  void apwViewSetLoadWholeFax(bool on);
  void apwViewSetBusyCursor(const QCursor& cursor) { busyCursor_ = cursor; }
  uint16_t apwViewGetPageFlags() const { return pageFlags_; }
  QString apwViewGetFileName() const { return fileName_; }

  // ---- properties
  static QString QvxVersion() { return "v1.00"; }
  bool BorderStyle() const { return border_; }  // true: a single border
  void SetBorderStyle(bool single);
  QColor FGColor() const { return fg_; }
  void SetFGColor(const QColor& colour);
  QColor BGColor() const { return bg_; }
  void SetBGColor(const QColor& colour);
  bool Scaling() const { return scaling_; }
  void SetScaling(bool on);
  uint32_t HorizMult() const { return cHMult_; }
  uint32_t HorizDiv() const { return cHDiv_; }
  uint32_t VertMult() const { return cVMult_; }
  uint32_t VertDiv() const { return cVDiv_; }
  void SetHorizMult(uint32_t v) { setFactor(cHMult_, v); }  // 0 is ignored
  void SetHorizDiv(uint32_t v) { setFactor(cHDiv_, v); }
  void SetVertMult(uint32_t v) { setFactor(cVMult_, v); }
  void SetVertDiv(uint32_t v) { setFactor(cVDiv_, v); }
  TAutoScaleMode AutoScaleMode() const { return autoScale_; }
  void SetAutoScaleMode(TAutoScaleMode mode);
  bool WhitespaceCompression() const { return wsOn_; }
  void SetWhitespaceCompression(bool on);
  uint32_t WhitespaceFrom() const { return wsFrom_; }
  void SetWhitespaceFrom(uint32_t v);
  uint32_t WhitespaceTo() const { return wsTo_; }
  void SetWhitespaceTo(uint32_t v);
  int HorizScroll() const { return hStep_; }
  void SetHorizScroll(int step);
  int VertScroll() const { return vStep_; }
  void SetVertScroll(int step);
  // Dropped files are accepted while this is true.
  bool AcceptDragged() const { return acceptDragged_; }
  void SetAcceptDragged(bool on) { acceptDragged_ = on; }
  bool LoadWholeFax() const { return loadWhole_; }
  void SetLoadWholeFax(bool on);
  Qt::CursorShape BusyCursor() const { return busyShape_; }
  void SetBusyCursor(Qt::CursorShape shape);
  QString FileName() const { return compFileName_; }
  // Loads the file (raising its error); the same name again does nothing.
  void SetFileName(const QString& name);

  // ---- operations
  void ShowFirstPage();
  void ShowLastPage();
  void ShowNextPage();
  void ShowPrevPage();
  int CurrentPage() const { return apwViewGetCurPage(); }
  void SetCurrentPage(int page);  // raises -1002 for 0 or a page above the count
  int PageCount() const { return apwViewGetNumPages(); }
  int CurrentPageWidth() const { return apwViewGetPageDim().right() + 1; }
  void HoldUpdates() { apwViewStartUpdate(); }
  void ReleaseUpdates() { apwViewEndUpdate(); }
  int PageRotation() const { return sentRotation_; }
  void SetPageRotation(int rotation);

  // ---- what is shown, for the window and tests
  QPoint scrollPosition() const { return {hPos_, vPos_}; }
  QSize imageSize() const { return {imageW_, imageH_}; }
  bool markShown() const { return markShown_; }
  QRect markRect() const { return mark_; }
  // Decoded pages (1-based) still held.
  std::vector<int> decodedPages() const;
  // The number of pages decoded since the viewer was made.
  int decodeCount() const { return decodes_; }

 signals:
  void OnPageChange();
  void OnViewerError(int errorCode);
  void OnDropFile(const QString& fileName);
  // Ctrl+wheel: +1 to zoom in, -1 to zoom out. With nothing connected the
  // control zooms itself.
  void OnWheelZoom(int direction);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  struct TPage {
    QImage image;  // decoded and turned; null until decoded
  };

  // pages and decoding
  void freePages();
  void freeFax();
  int decodeInto(int page, QImage& image);
  int loadPage(int page);
  void initPage();
  void sendFactors();
  void setFactor(uint32_t& factor, uint32_t value);
  bool shown() const { return !pages_.empty() && !currentImage().isNull(); }
  const QImage& currentImage() const;

  // scrolling
  void setupScrollBars();
  void scrollVert(int delta);
  void scrollHorz(int delta);
  void vertHome() { scrollVert(-vPos_); }
  void vertEnd();
  void horzHome() { scrollHorz(-hPos_); }
  void horzEnd();
  void topLeft() {
    vertHome();
    horzHome();
  }
  void syncBars();

  // marking
  void moveCorner(QPoint pointer);
  void autoScrollStep();
  void repaintImageRect(const QRect& imageRect);
  void endMarking();

  // painting
  const QImage& shrunkImage();
  bool shrinking() const { return hMult_ < hDiv_ || vMult_ < vDiv_; }

  // window state
  TUnpackerEngine engine_;
  std::vector<TPage> pages_;
  int curPage_ = 0;
  QString fileName_;
  QString designCaption_;
  bool designMode_ = false;
  bool updateHeld_ = false;
  QColor fg_ = Qt::black, bg_ = Qt::white;
  int imageW_ = 0, imageH_ = 0;
  int vStep_ = 8, hStep_ = 8;
  int vPos_ = 0, hPos_ = 0, vMax_ = 0, hMax_ = 0;
  uint32_t hMult_ = 1, hDiv_ = 1, vMult_ = 1, vDiv_ = 1;
  int rotation_ = 0;
  bool loadWhole_ = false;
  QCursor busyCursor_{Qt::ArrowCursor};
  uint16_t pageFlags_ = 0;
  QRect mark_;
  QPoint anchor_;
  bool markShown_ = false, marking_ = false;
  QPoint pointer_;
  QTimer autoScroll_;
  bool settingBars_ = false;
  int decodes_ = 0;
  QImage shrunk_;  // the current page shrunk for painting; null when stale

  // component state
  bool border_ = true;
  bool scaling_ = false;
  uint32_t cHMult_ = 1, cHDiv_ = 1, cVMult_ = 1, cVDiv_ = 1;
  TAutoScaleMode autoScale_ = asDoubleHeight;
  bool wsOn_ = false;
  uint32_t wsFrom_ = 0, wsTo_ = 0;
  bool acceptDragged_ = true;
  Qt::CursorShape busyShape_ = Qt::ArrowCursor;
  QString compFileName_;
  int sentRotation_ = 0;
};

}  // namespace qvx
