/*
 * A scrolling fax page viewer. apwViewSetFile reads the file header and makes one empty slot per
 * page. It then decodes page 1, or every page when loadWhole_ is set. initPage is the common step
 * after any change of page, scale or rotation: it decodes the current page if needed and works out
 * the scaled size. It also resets the scroll position and the mark, rebuilds the scroll bars and
 * emits OnPageChange. Scrolling keeps its own hPos_/vPos_ and mirrors them into Qt's bars.
 * Painting, marking, copying and auto-scrolling all map between viewport and image coordinates
 * through these positions. The Set* property methods wrap apwView* calls and raise their error
 * codes as exceptions.
 */
#include "view/QvxFaxViewer.h"

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QMetaMethod>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <atomic>

#include "common/ProcessSwitches.h"
#include "faximage/ApfFormat.h"
#include "faximage/ApfReader.h"
#include "faximage/FaxErrors.h"
#include "view/ViewerImages.h"

namespace qvx {

// The two viewer-only codes get their own text; every other code is looked up with faxErrorText.
QString viewerErrorText(int code) {
  switch (code) {
    case ecNoImageLoaded: return "No image loaded into viewer";
    case ecNoImageBlock: return "No block of image marked";
  }
  return QString::fromStdString(faxErrorText(code));
}

void raiseViewerError(int code) {
  // Viewer-only codes are thrown here; every other code is passed on to raiseFaxError.
  if (code == ecNoImageLoaded || code == ecNoImageBlock)
    throw EQvxException(code, viewerErrorText(code).toStdString());
  raiseFaxError(code);
}

namespace {

// Set while any viewer decodes a page: page changes asked for meanwhile are
// ignored.
std::atomic<bool> gLoading{false};

// Sets gLoading for its own lifetime, which makes initPage and the page-change calls return at
// once while a decode runs.
class TLoadingGuard {
 public:
  TLoadingGuard() { gLoading = true; }
  ~TLoadingGuard() { gLoading = false; }
};

// The busy cursor for the life of the object.
class TBusy {
 public:
  explicit TBusy(const QCursor& cursor) { QGuiApplication::setOverrideCursor(cursor); }
  ~TBusy() { QGuiApplication::restoreOverrideCursor(); }
};

constexpr int kJump = 10;           // steps in a jump
constexpr int kAutoScrollMs = 50;   // auto-scroll while marking outside

}  // namespace

TQvxFaxViewer::TQvxFaxViewer(QWidget* parent) : QAbstractScrollArea(parent) {
  setObjectName("FaxViewer");
  resize(100, 50);
  setFocusPolicy(Qt::StrongFocus);
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);  // the paint covers every pixel
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  autoScroll_.setInterval(kAutoScrollMs);
  connect(&autoScroll_, &QTimer::timeout, this, &TQvxFaxViewer::autoScrollStep);
  for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()})
    connect(bar, &QScrollBar::sliderReleased, this, [this] {
      // The thumb can be dragged to 0 without triggering the rebuild in scrollVert or scrollHorz
      // (they skip it while the slider is down), so it runs here on release.
      if (vPos_ == 0 || hPos_ == 0) setupScrollBars();
    });
  // The engine starts without ufYield and with ufDoubleHeight; SetAutoScaleMode can replace the
  // latter.
  engine_.clearFlags(ufYield);
  engine_.setFlags(ufDoubleHeight);
}

TQvxFaxViewer::~TQvxFaxViewer() = default;

// ---------------------------------------------------------------- pages

const QImage& TQvxFaxViewer::currentImage() const {
  // The static empty image stands for "no page", so callers can hold a reference either way.
  static const QImage none;
  if (pages_.empty() || curPage_ < 1 || curPage_ > int(pages_.size())) return none;
  return pages_[size_t(curPage_ - 1)].image;
}

std::vector<int> TQvxFaxViewer::decodedPages() const {
  std::vector<int> held;
  for (size_t i = 0; i < pages_.size(); ++i)
    if (!pages_[i].image.isNull()) held.push_back(int(i) + 1);
  return held;
}

void TQvxFaxViewer::freePages() {
  // Keeps the slots, and so the page count, and drops only the decoded images. freeFax drops the
  // slots too.
  for (TPage& p : pages_) p.image = QImage();
  shrunk_ = QImage();
}

void TQvxFaxViewer::freeFax() {
  pages_.clear();
  curPage_ = 0;
  imageW_ = imageH_ = 0;
  vPos_ = hPos_ = vMax_ = hMax_ = 0;
  markShown_ = false;
  shrunk_ = QImage();
  setupScrollBars();
  viewport()->update();
}

// Decodes one page into image in the current colours and rotation, and counts the decode in
// decodes_. A negative code is returned on failure and leaves image untouched. The page-header
// read only refreshes pageFlags_, and a failure there is ignored.
int TQvxFaxViewer::decodeInto(int page, QImage& image) {
  const std::string name = fileName_.toStdString();
  TMonoBitmap bitmap;
  int rc = engine_.decodePageToImage(name, page, true, bitmap);
  if (rc < 0) return rc;
  TApfPageHeader header;
  if (engine_.readPageHeader(name, page, header) == 0) pageFlags_ = header.flags;
  ++decodes_;
  QImage decoded = PageImage(bitmap, fg_, bg_);
  // A null image is only an error when the bitmap has width; a width of 0 is a page with no lines.
  if (decoded.isNull() && bitmap.width > 0) return ecCantMakeBitmap;
  if (rotation_ != 0 && !decoded.isNull()) {
    decoded = RotatePage(decoded, rotation_);
    if (decoded.isNull()) return ecInsufficientMemory;
  }
  if (decoded.isNull()) {  // a page without lines: one white pixel
    decoded = QImage(1, 1, QImage::Format_Mono);
    decoded.setColorTable({fg_.rgb(), bg_.rgb()});
    // Index 1 of the colour table {fg_, bg_} is the background colour.
    decoded.fill(1);
  }
  image = decoded;
  return 0;
}

int TQvxFaxViewer::loadPage(int page) {
  // page must be 1..PageCount(). A page that is already decoded is not decoded again.
  TPage& entry = pages_[size_t(page - 1)];
  if (!entry.image.isNull()) return 0;
  return decodeInto(page, entry.image);
}

int TQvxFaxViewer::apwViewSetFile(const QString& name) {
  if (name.isEmpty()) {
    fileName_.clear();
    freeFax();
    return 0;
  }
  const QFileInfo info(name);
  if (!info.exists() || !info.isFile()) return ecFileNotFound;
  TApfFileHeader header;
  // The name is cut to 255 characters for reading and for storing alike.
  const std::string path = name.left(255).toStdString();
  int rc = readFaxHeader(path, header);
  // Reading past the end of the file counts as a badly formatted fax.
  if (rc == ecFaxBadFormat || rc == ecReadBeyondEof) return ecFaxBadFormat;
  if (rc < 0) return rc;

  freePages();
  fileName_ = name.left(255);
  pages_.assign(header.pageCount, TPage{});
  curPage_ = 1;
  rotation_ = 0;
  hMult_ = hDiv_ = vMult_ = vDiv_ = 1;
  markShown_ = marking_ = false;
  // Repaints at once so the old page is gone before a possibly slow decode.
  viewport()->repaint();
  // A fax with 0 pages is treated like no file and still returns 0.
  if (pages_.empty()) {
    freeFax();
    return 0;
  }
  {
    TBusy busy(busyCursor_);
    TLoadingGuard loading;
    // Decodes pages 1..PageCount() when loadWhole_ is set, otherwise only page 1. The first error
    // stops the loop and drops the whole fax.
    for (int page = 1; page <= (loadWhole_ ? int(pages_.size()) : 1); ++page) {
      rc = loadPage(page);
      if (rc < 0) break;
    }
  }
  if (rc < 0) {
    freeFax();
    return rc;
  }
  initPage();
  return 0;
}

void TQvxFaxViewer::initPage() {
  // Returns at once when called during another decode, for example from events run during that
  // decode.
  if (gLoading) return;
  TLoadingGuard loading;
  if (pages_.empty()) return;
  // In page-at-a-time mode only the current page is held. Going from page 2 to page 3 frees page 2
  // and then decodes page 3.
  if (!loadWhole_ && currentImage().isNull()) {
    freePages();
    int rc;
    {
      TBusy busy(busyCursor_);
      rc = loadPage(curPage_);
    }
    if (rc < 0) {
      freeFax();
      emit OnViewerError(rc == ecInsufficientMemory ? ecInsufficientMemory : rc);
      return;
    }
  }
  shrunk_ = QImage();
  vPos_ = hPos_ = 0;
  const QImage& image = currentImage();
  // Scaled size in 64 bits: a 1728-pixel width at 1/2 gives 864.
  imageW_ = int(int64_t(image.width()) * hMult_ / hDiv_);
  imageH_ = int(int64_t(image.height()) * vMult_ / vDiv_);
  markShown_ = false;
  // An unfinished drag is ended because its coordinates belonged to the previous page or scale.
  if (marking_) {
    marking_ = false;
    autoScroll_.stop();
    viewport()->releaseMouse();
  }
  setupScrollBars();
  viewport()->update();
  emit OnPageChange();
}

int TQvxFaxViewer::apwViewGotoPage(int page) {
  // A request made during a decode is dropped but still reports success.
  if (gLoading) return 0;
  if (page < 1 || page > int(pages_.size())) return ecBadArgument;
  curPage_ = page;
  initPage();
  return 0;
}

void TQvxFaxViewer::ShowPrevPage() {
  if (pages_.empty() || gLoading || curPage_ <= 1) return;
  --curPage_;
  initPage();
}

void TQvxFaxViewer::ShowNextPage() {
  if (pages_.empty() || gLoading || curPage_ >= int(pages_.size())) return;
  ++curPage_;
  initPage();
}

void TQvxFaxViewer::ShowFirstPage() {
  if (pages_.empty() || gLoading) return;
  if (curPage_ == 1) {
    topLeft();
    return;
  }
  curPage_ = 1;
  initPage();
}

void TQvxFaxViewer::ShowLastPage() {
  if (pages_.empty() || gLoading) return;
  if (curPage_ == int(pages_.size())) {
    topLeft();
    return;
  }
  curPage_ = int(pages_.size());
  initPage();
}

void TQvxFaxViewer::SetCurrentPage(int page) {
  // Asking for the page already shown, or any page when none is loaded, does nothing.
  if (page == CurrentPage() || pages_.empty()) return;
  if (page < 1 || page > PageCount()) raiseViewerError(ecBadArgument);
  raiseViewerError(apwViewGotoPage(page));
}

// A page that is not held is decoded into a separate copy and not stored in pages_. On failure the
// code goes out through OnViewerError and a null image is returned.
QImage TQvxFaxViewer::apwViewGetBitmap(int page) {
  if (page < 1 || page > int(pages_.size())) return {};
  if (!pages_[size_t(page - 1)].image.isNull()) return pages_[size_t(page - 1)].image;
  QImage image;
  const int rc = decodeInto(page, image);
  if (rc < 0) {
    emit OnViewerError(rc);
    return {};
  }
  return image;
}

QRect TQvxFaxViewer::apwViewGetPageDim() const {
  const QImage& image = currentImage();
  if (image.isNull()) return QRect(QPoint(0, 0), QPoint(0, 0));
  return QRect(0, 0, image.width(), image.height());
}

void TQvxFaxViewer::apwViewSetDesignMode(const QString& caption) {
  designMode_ = true;
  designCaption_ = caption;
  viewport()->update();
}

void TQvxFaxViewer::apwViewSetScale(uint32_t hMult, uint32_t hDiv, uint32_t vMult, uint32_t vDiv) {
  // A zero factor makes the whole call a no-op.
  if (!hMult || !hDiv || !vMult || !vDiv) return;
  // Equal factors are stored as 1/1, so 2/2 takes the unscaled paths in paintEvent and
  // apwViewCopy.
  if (hMult == hDiv) hMult = hDiv = 1;
  if (vMult == vDiv) vMult = vDiv = 1;
  const bool changed = hMult != hMult_ || hDiv != hDiv_ || vMult != vMult_ || vDiv != vDiv_;
  hMult_ = hMult;
  hDiv_ = hDiv;
  vMult_ = vMult;
  vDiv_ = vDiv;
  // With updates held the factors are only stored; apwViewEndUpdate runs initPage later.
  if (shown() && changed && !updateHeld_) initPage();
}

void TQvxFaxViewer::apwViewEndUpdate() {
  updateHeld_ = false;
  if (!pages_.empty()) initPage();
}

int TQvxFaxViewer::apwViewSetRotation(int rotation) {
  if (rotation < 0 || rotation > 3) return ecBadArgument;
  if (!shown() || rotation == rotation_) return 0;
  // The quarter turns from the present rotation to the new one, kept in 0..3: going from 3 to 1
  // gives ((1-3)%4+4)%4 = 2.
  const int turn = ((rotation - rotation_) % 4 + 4) % 4;
  for (size_t i = 0; i < pages_.size(); ++i) {
    QImage& image = pages_[i].image;
    // Only decoded pages are turned, and in page-at-a-time mode only the current one. Pages
    // decoded later get rotation_ in decodeInto.
    if (image.isNull() || (!loadWhole_ && int(i) + 1 != curPage_)) continue;
    QImage turned = RotatePage(image, turn);
    if (turned.isNull()) return ecInsufficientMemory;
    image = turned;
  }
  rotation_ = rotation;
  initPage();
  return 0;
}

void TQvxFaxViewer::apwViewSetAutoScale(uint32_t flag) {
  engine_.clearFlags(ufDoubleHeight | ufHalfWidth);
  // At most one of the two flags is set; any other value leaves both cleared.
  if (flag == ufDoubleHeight || flag == ufHalfWidth) engine_.setFlags(flag);
}

void TQvxFaxViewer::apwViewSetWhitespace(uint32_t from, uint32_t to) {
  engine_.setWhitespace(from, to & 0xFFFF);  // a rejected pair changes nothing
}

void TQvxFaxViewer::apwViewSetLoadWholeFax(bool on) {
  loadWhole_ = on;
  if (pages_.empty()) return;
  if (on) {
    TBusy busy(busyCursor_);
    TLoadingGuard loading;
    // Decodes every page still missing; a failure drops the whole fax without reporting a code.
    for (int page = 1; page <= int(pages_.size()); ++page)
      if (loadPage(page) < 0) {
        freeFax();
        return;
      }
  } else {
    // Switching off keeps only the current page decoded.
    for (size_t i = 0; i < pages_.size(); ++i)
      if (int(i) + 1 != curPage_) pages_[i].image = QImage();
  }
}

void TQvxFaxViewer::apwViewSetFG(const QColor& colour) {
  fg_ = colour;
  for (TPage& p : pages_)
    if (!p.image.isNull()) p.image.setColor(0, colour.rgb());
  shrunk_ = QImage();
}

void TQvxFaxViewer::apwViewSetBG(const QColor& colour) {
  bg_ = colour;
  for (TPage& p : pages_)
    if (!p.image.isNull()) p.image.setColor(1, colour.rgb());
  shrunk_ = QImage();
}

void TQvxFaxViewer::apwViewSetScroll(int hStep, int vStep) {
  if (hStep > 0) hStep_ = hStep;
  if (vStep > 0) vStep_ = vStep;
}

// ---------------------------------------------------------------- properties

void TQvxFaxViewer::SetBorderStyle(bool single) {
  border_ = single;
  setFrameShape(single ? QFrame::StyledPanel : QFrame::NoFrame);
}

void TQvxFaxViewer::SetFGColor(const QColor& colour) {
  apwViewSetFG(colour);
  viewport()->update();
}

void TQvxFaxViewer::SetBGColor(const QColor& colour) {
  apwViewSetBG(colour);
  viewport()->update();
}

void TQvxFaxViewer::sendFactors() {
  // Turning scaling off sends 1:1 but keeps the c*-factors, so turning it back on restores them.
  if (scaling_)
    apwViewSetScale(cHMult_, cHDiv_, cVMult_, cVDiv_);
  else
    apwViewSetScale(1, 1, 1, 1);
}

void TQvxFaxViewer::SetScaling(bool on) {
  scaling_ = on;
  sendFactors();
}

void TQvxFaxViewer::setFactor(uint32_t& factor, uint32_t value) {
  // A zero or unchanged factor is ignored; a new one takes effect at once only while scaling is
  // on.
  if (value == 0 || value == factor) return;
  factor = value;
  if (scaling_) sendFactors();
}

void TQvxFaxViewer::SetAutoScaleMode(TAutoScaleMode mode) {
  autoScale_ = mode;
  apwViewSetAutoScale(mode == asDoubleHeight ? ufDoubleHeight : mode == asHalfWidth ? ufHalfWidth : 0);
}

void TQvxFaxViewer::SetWhitespaceCompression(bool on) {
  wsOn_ = on;
  // Off sends 0,0 but keeps wsFrom_ and wsTo_ for the next time it is switched on.
  apwViewSetWhitespace(on ? wsFrom_ : 0, on ? wsTo_ : 0);
}

void TQvxFaxViewer::SetWhitespaceFrom(uint32_t v) {
  wsFrom_ = v;
  SetWhitespaceCompression(wsOn_);
}

void TQvxFaxViewer::SetWhitespaceTo(uint32_t v) {
  wsTo_ = v;
  SetWhitespaceCompression(wsOn_);
}

void TQvxFaxViewer::SetHorizScroll(int step) {
  hStep_ = step > 0 ? step : hStep_;
}

void TQvxFaxViewer::SetVertScroll(int step) {
  vStep_ = step > 0 ? step : vStep_;
}

void TQvxFaxViewer::SetLoadWholeFax(bool on) { apwViewSetLoadWholeFax(on); }

void TQvxFaxViewer::SetBusyCursor(Qt::CursorShape shape) {
  busyShape_ = shape;
  apwViewSetBusyCursor(QCursor(shape));
}

void TQvxFaxViewer::SetFileName(const QString& name) {
  if (name == compFileName_) return;
  compFileName_ = name;
  raiseViewerError(apwViewSetFile(name));
  // The window has reset its own turn and factors; Scaling keeps its value.
  sentRotation_ = 0;
  cHMult_ = cHDiv_ = cVMult_ = cVDiv_ = 1;
}

void TQvxFaxViewer::SetPageRotation(int rotation) {
  // Repeats are skipped. sentRotation_ only changes when raiseViewerError returns.
  if (rotation == sentRotation_) return;
  raiseViewerError(apwViewSetRotation(rotation));
  sentRotation_ = rotation;
}

// ---------------------------------------------------------------- scrolling

void TQvxFaxViewer::setupScrollBars() {
  const int clientW = viewport()->width(), clientH = viewport()->height();
  // When the image fits the window, the maximum is held at the current position so a scrolled view
  // does not jump. Once scrolled back to 0, the next rebuild sets the maximum to 0.
  vMax_ = imageH_ > clientH ? imageH_ - clientH : vPos_;
  hMax_ = imageW_ > clientW ? imageW_ - clientW : hPos_;
  if (vPos_ > vMax_ || hPos_ > hMax_) {  // a larger window shows more of the image
    vPos_ = std::min(vPos_, vMax_);
    hPos_ = std::min(hPos_, hMax_);
    viewport()->update();
  }
  syncBars();
}

void TQvxFaxViewer::syncBars() {
  // While set, scrollContentsBy ignores the bar changes made below, so positions are not applied
  // twice.
  settingBars_ = true;
  verticalScrollBar()->setRange(0, vMax_);
  verticalScrollBar()->setPageStep(std::max(1, viewport()->height()));
  verticalScrollBar()->setSingleStep(vStep_);
  verticalScrollBar()->setValue(vPos_);
  horizontalScrollBar()->setRange(0, hMax_);
  horizontalScrollBar()->setPageStep(std::max(1, viewport()->width()));
  horizontalScrollBar()->setSingleStep(hStep_);
  horizontalScrollBar()->setValue(hPos_);
  settingBars_ = false;
}

void TQvxFaxViewer::scrollVert(int delta) {
  // The delta is clamped to what is left: at vPos_ 30 a delta of -50 moves -30, and at vPos_ 100
  // with vMax_ 120 a delta of 50 moves 20.
  const int n = delta < 0 ? -std::min(-delta, vPos_) : std::min(delta, std::max(0, vMax_ - vPos_));
  if (n == 0) return;
  vPos_ += n;
  viewport()->scroll(0, -n);  // only the uncovered strip is repainted
  syncBars();
  // Back at the top, the bars are rebuilt so a held maximum can fall to 0.
  if (vPos_ == 0 && !verticalScrollBar()->isSliderDown()) setupScrollBars();
}

void TQvxFaxViewer::scrollHorz(int delta) {
  const int n = delta < 0 ? -std::min(-delta, hPos_) : std::min(delta, std::max(0, hMax_ - hPos_));
  if (n == 0) return;
  hPos_ += n;
  // A jump wider than the window repaints everything instead of scrolling pixels.
  if (std::abs(n) > viewport()->width())
    viewport()->update();
  else
    viewport()->scroll(-n, 0);
  syncBars();
  if (hPos_ == 0 && !horizontalScrollBar()->isSliderDown()) setupScrollBars();
}

void TQvxFaxViewer::vertEnd() {
  // An image that fits the window only goes home.
  if (imageH_ <= viewport()->height())
    vertHome();
  else
    scrollVert(vMax_ - vPos_);
}

void TQvxFaxViewer::horzEnd() {
  if (imageW_ <= viewport()->width())
    horzHome();
  else
    scrollHorz(hMax_ - hPos_);
}

void TQvxFaxViewer::scrollContentsBy(int, int) {
  // A scroll bar moved (line, page, thumb): follow its value.
  if (settingBars_) return;
  // The change is taken from the bars' values against the viewer's own positions; Qt's dx and dy
  // are not used.
  const int dv = verticalScrollBar()->value() - vPos_;
  const int dh = horizontalScrollBar()->value() - hPos_;
  vPos_ += dv;
  hPos_ += dh;
  if (std::abs(dv) > viewport()->height() + 1 || std::abs(dh) > viewport()->width() + 1)
    viewport()->update();
  else
    viewport()->scroll(-dh, -dv);
}

void TQvxFaxViewer::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  setupScrollBars();
}

// ---------------------------------------------------------------- keyboard

void TQvxFaxViewer::keyPressEvent(QKeyEvent* event) {
  // Keys are ignored while a mark is being dragged.
  if (marking_) return;
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  switch (event->key()) {
    case Qt::Key_PageUp: ctrl ? vertHome() : ShowPrevPage(); break;
    case Qt::Key_PageDown: ctrl ? vertEnd() : ShowNextPage(); break;
    case Qt::Key_Home: ctrl ? ShowFirstPage() : horzHome(); break;
    case Qt::Key_End: ctrl ? ShowLastPage() : horzEnd(); break;
    case Qt::Key_Left: scrollHorz(-hStep_ * (ctrl ? kJump : 1)); break;
    case Qt::Key_Right: scrollHorz(hStep_ * (ctrl ? kJump : 1)); break;
    case Qt::Key_Up: scrollVert(-vStep_ * (ctrl ? kJump : 1)); break;
    case Qt::Key_Down: scrollVert(vStep_ * (ctrl ? kJump : 1)); break;
    default: QAbstractScrollArea::keyPressEvent(event); return;
  }
  event->accept();
}

void TQvxFaxViewer::wheelEvent(QWheelEvent* event) {
  const int delta = event->angleDelta().y();
  if (!(event->modifiers() & Qt::ControlModifier) || delta == 0) {
    QAbstractScrollArea::wheelEvent(event);
    return;
  }
  event->accept();
  const int direction = delta > 0 ? 1 : -1;
  // A connected OnWheelZoom receives +1 or -1 and does the zooming; the built-in levels are used
  // only when nothing is connected.
  if (isSignalConnected(QMetaMethod::fromSignal(&TQvxFaxViewer::OnWheelZoom))) {
    emit OnWheelZoom(direction);
    return;
  }
  // Zoom by itself through the levels below.
  static const int levels[] = {10, 25, 33, 50, 67, 75, 100, 150, 200, 300, 400};
  // The current percentage comes from the horizontal factors, so 3/4 gives 75. Up from 75 goes to
  // 100, and down goes to 67. From 80, which is not a level, up goes to 100 and down goes to 75.
  // At 400 going up, or at 10 going down, nothing changes.
  const int now = scaling_ ? int(int64_t(cHMult_) * 100 / cHDiv_) : 100;
  int next = now;
  if (direction > 0) {
    for (int l : levels)
      if (l > now) {
        next = l;
        break;
      }
  } else {
    for (int i = int(std::size(levels)) - 1; i >= 0; --i)
      if (levels[i] < now) {
        next = levels[i];
        break;
      }
  }
  if (next == now) return;
  HoldUpdates();
  scaling_ = true;
  cHMult_ = cVMult_ = uint32_t(next);
  cHDiv_ = cVDiv_ = 100;
  sendFactors();
  ReleaseUpdates();
}

// ---------------------------------------------------------------- marking

void TQvxFaxViewer::repaintImageRect(const QRect& imageRect) {
  if (!imageRect.isValid()) return;
  // Image coordinates are moved into viewport coordinates and grown by one pixel on each side so
  // the mark's edges are repainted.
  viewport()->update(imageRect.translated(-hPos_, -vPos_).adjusted(-1, -1, 1, 1));
}

void TQvxFaxViewer::mousePressEvent(QMouseEvent* event) {
  // A mark starts only with the left button, a page shown and no mark already being dragged.
  if (event->button() != Qt::LeftButton || !shown() || marking_) {
    QAbstractScrollArea::mousePressEvent(event);
    return;
  }
  if (markShown_) repaintImageRect(mark_);
  const QPoint p = event->position().toPoint() + QPoint(hPos_, vPos_);
  // The anchor is clamped into the scaled image: a click past an 864-pixel width gives x 863.
  anchor_ = QPoint(std::clamp(p.x(), 0, std::max(0, imageW_ - 1)), std::clamp(p.y(), 0, std::max(0, imageH_ - 1)));
  mark_ = QRect(anchor_, anchor_);
  pointer_ = event->position().toPoint();
  // The grab keeps mouse moves arriving when the pointer leaves the viewport, which auto-scrolling
  // needs.
  viewport()->grabMouse();
  markShown_ = marking_ = true;
  repaintImageRect(mark_);
}

void TQvxFaxViewer::mouseMoveEvent(QMouseEvent* event) {
  if (!marking_) {
    QAbstractScrollArea::mouseMoveEvent(event);
    return;
  }
  pointer_ = event->position().toPoint();
  const QRect client = viewport()->rect();
  const bool outside = !client.contains(pointer_);
  // The first move outside takes one step at once and starts the timer. Later moves outside only
  // update pointer_ for the timer's steps, and coming back inside stops it.
  if (outside && !autoScroll_.isActive()) {
    autoScrollStep();
    autoScroll_.start();
    return;
  }
  if (!outside) autoScroll_.stop();
  moveCorner(pointer_ + QPoint(hPos_, vPos_));
}

void TQvxFaxViewer::autoScrollStep() {
  const QRect client = viewport()->rect();
  QPoint p = pointer_;
  // More than 20 pixels outside doubles the step.
  auto steps = [](int outside) { return outside > 20 ? 2 : 1; };
  if (p.x() < 0) {
    scrollHorz(-hStep_ * steps(-p.x()));
    // After scrolling, the corner is put on the window edge, so the mark follows the scrolled
    // view.
    p.setX(0);
  } else if (p.x() > client.right()) {
    scrollHorz(hStep_ * steps(p.x() - client.right()));
    p.setX(client.right());
  }
  if (p.y() < 0) {
    scrollVert(-vStep_ * steps(-p.y()));
    p.setY(0);
  } else if (p.y() > client.bottom()) {
    scrollVert(vStep_ * steps(p.y() - client.bottom()));
    p.setY(client.bottom());
  }
  moveCorner(p + QPoint(hPos_, vPos_));
}

void TQvxFaxViewer::moveCorner(QPoint pointer) {
  pointer.setX(std::clamp(pointer.x(), 0, std::max(0, imageW_ - 1)));
  pointer.setY(std::clamp(pointer.y(), 0, std::max(0, imageH_ - 1)));
  const QRect old = mark_;
  // Normalised, so dragging up or left from the anchor also works. The union of the old and new
  // rectangles is repainted so the shrunk parts are restored.
  mark_ = QRect(anchor_, pointer).normalized();
  if (mark_ != old) repaintImageRect(old.united(mark_));
}

void TQvxFaxViewer::endMarking() {
  if (!marking_) return;
  marking_ = false;
  autoScroll_.stop();
  viewport()->releaseMouse();
}

void TQvxFaxViewer::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !marking_) {
    QAbstractScrollArea::mouseReleaseEvent(event);
    return;
  }
  endMarking();
  // A click without a drag leaves a 1x1 rectangle, which is cleared instead of kept.
  if (mark_.width() <= 1 && mark_.height() <= 1) {  // a single point is no mark
    markShown_ = false;
    repaintImageRect(mark_);
  }
}

int TQvxFaxViewer::apwViewSelectAll() {
  if (!shown()) return ecNoImageLoaded;
  endMarking();
  // Covers the whole scaled image.
  mark_ = QRect(0, 0, imageW_, imageH_);
  markShown_ = true;
  viewport()->update();
  return 0;
}

int TQvxFaxViewer::apwViewSelect(const QRect& rect) {
  if (!shown()) return ecNoImageLoaded;
  if (rect.isEmpty()) return 0;
  endMarking();
  if (markShown_) repaintImageRect(mark_);
  // Clipped to the scaled image; a rectangle wholly outside it leaves no mark.
  mark_ = rect.normalized().intersected(QRect(0, 0, imageW_, imageH_));
  markShown_ = !mark_.isEmpty();
  repaintImageRect(mark_);
  return 0;
}

int TQvxFaxViewer::apwViewCopy() {
  if (!shown()) return ecNoImageLoaded;
  if (!markShown_ || mark_.isEmpty()) return ecNoImageBlock;
  const QImage& page = currentImage();
  QImage block;
  if (hMult_ == 1 && hDiv_ == 1 && vMult_ == 1 && vDiv_ == 1) {
    block = page.copy(mark_);
  } else {
    // The mark is mapped back to page pixels and then scaled to the mark's size. At 1/2 a 100x50
    // mark at (10,20) reads 200x100 page pixels at (20,40).
    const QRect source(int(int64_t(mark_.x()) * hDiv_ / hMult_), int(int64_t(mark_.y()) * vDiv_ / vMult_),
                       std::max(1, int(int64_t(mark_.width()) * hDiv_ / hMult_)),
                       std::max(1, int(int64_t(mark_.height()) * vDiv_ / vMult_)));
    // Pending events run before and after the scaling only when PrintWaitSwitch is set.
    if (PrintWaitSwitch) QCoreApplication::processEvents();
    block = page.copy(source).scaled(mark_.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (PrintWaitSwitch) QCoreApplication::processEvents();
  }
  if (block.isNull()) return ecCantMakeBitmap;
  // A monochrome bitmap: black ink on white, whatever the screen colours.
  block = block.convertToFormat(QImage::Format_Mono);
  block.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
  QGuiApplication::clipboard()->setImage(block);
  return 0;
}

// ---------------------------------------------------------------- dropped files

void TQvxFaxViewer::dragEnterEvent(QDragEnterEvent* event) {
  // Only the first URL is checked, and it has to be a local file.
  if (acceptDragged_ && event->mimeData()->hasUrls() && !event->mimeData()->urls().isEmpty() &&
      event->mimeData()->urls().first().isLocalFile())
    event->acceptProposedAction();
}

void TQvxFaxViewer::dragMoveEvent(QDragMoveEvent* event) {
  if (acceptDragged_ && event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TQvxFaxViewer::dropEvent(QDropEvent* event) {
  if (!acceptDragged_ || !event->mimeData()->hasUrls() || event->mimeData()->urls().isEmpty()) return;
  const QUrl url = event->mimeData()->urls().first();
  if (!url.isLocalFile()) return;
  event->acceptProposedAction();
  // The same 255-character limit as apwViewSetFile.
  const QString name = url.toLocalFile().left(255);
  apwViewSetFile(name);  // the result is not reported
  compFileName_ = apwViewGetFileName();
  // Resets the same component state as SetFileName.
  sentRotation_ = 0;
  cHMult_ = cHDiv_ = cVMult_ = cVDiv_ = 1;
  emit OnDropFile(compFileName_);
}

// ---------------------------------------------------------------- painting

const QImage& TQvxFaxViewer::shrunkImage() {
  // Built on first use and kept until initPage or a colour change clears it.
  if (shrunk_.isNull()) shrunk_ = ShrinkPage(currentImage(), hMult_, hDiv_, vMult_, vDiv_, fg_, bg_);
  return shrunk_;
}

void TQvxFaxViewer::paintEvent(QPaintEvent* event) {
  QPainter p(viewport());
  const QRect area = event->rect();
  // The viewport is flagged as opaque, so the whole area is filled with the background first.
  p.fillRect(area, bg_);
  if (designMode_) {
    p.setPen(fg_);
    p.drawText(QPoint(3, 3 + p.fontMetrics().ascent()), designCaption_);
    return;
  }
  if (!shown()) return;
  const QImage& page = currentImage();
  // Image coordinates of the area, cut to the image.
  const QRect visible = area.translated(hPos_, vPos_).intersected(QRect(0, 0, imageW_, imageH_));
  if (visible.isEmpty()) return;
  if (hMult_ == 1 && hDiv_ == 1 && vMult_ == 1 && vDiv_ == 1) {
    p.drawImage(visible.topLeft() - QPoint(hPos_, vPos_), page, visible);
  } else if (shrinking()) {
    const QImage& small = shrunkImage();
    p.drawImage(visible.topLeft() - QPoint(hPos_, vPos_), small, visible);
  } else {
    // Enlarged: each page pixel drawn as a block (no smoothing).
    p.save();
    p.setClipRect(visible.translated(-hPos_, -vPos_));
    p.translate(-hPos_, -vPos_);
    p.scale(double(hMult_) / hDiv_, double(vMult_) / vDiv_);
    // The source rectangle in page pixels is rounded up, plus one more pixel, so edge pixels that
    // are only partly visible are still drawn. At 2/1, visible x 101 and width 50 give a source at
    // x 50 that is 26 wide.
    const QRect source(int(int64_t(visible.x()) * hDiv_ / hMult_), int(int64_t(visible.y()) * vDiv_ / vMult_),
                       int((int64_t(visible.width()) * hDiv_ + hMult_ - 1) / hMult_) + 1,
                       int((int64_t(visible.height()) * vDiv_ + vMult_ - 1) / vMult_) + 1);
    p.drawImage(source.topLeft(), page, source.intersected(page.rect()));
    p.restore();
  }
  if (markShown_) {
    const QRect shownMark = mark_.translated(-hPos_, -vPos_).intersected(area);
    if (!shownMark.isEmpty()) {
      // XOR with white inverts the pixels under the mark. Repainting the area redraws the page
      // over it, which removes the inversion.
      p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
      p.fillRect(shownMark, Qt::white);  // inverted
    }
  }
}

}  // namespace qvx
