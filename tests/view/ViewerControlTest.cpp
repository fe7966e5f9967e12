// The viewer control under the offscreen platform, driven through its real
// event handlers.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "faximage/FaxErrors.h"
#include "support/TempHome.h"
#include "support/WindowTestSupport.h"
#include "support/faxfiles/TestFaxes.h"
#include "view/QvxFaxViewer.h"
#include "view/ViewerImages.h"

namespace qvx::test {
namespace {

// Writes three test faxes into a temporary home: BANDS with three pages, ONE with one page,
// PATTERN with one page. It then shows a 300 by 200 viewer. The helpers send keys to the viewer
// and mouse events to its viewport, so the real handlers run.
class ViewerControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureApp();
    writeTestFax(bands, {bandsPage(1), bandsPage(2), bandsPage(3)});
    writeTestFax(one, {bandsPage(4)});
    writeTestFax(pattern, {patternPage()});
    viewer.resize(300, 200);
    viewer.show();
  }
  void load(const std::filesystem::path& file) { viewer.SetFileName(QString::fromStdString(file.string())); }
  void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(&viewer, Qt::Key(k), mods);
  }
  void mouse(QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    // The button that causes the event is always the left one; `buttons` gives the held state,
    // which is NoButton for a release.
    QMouseEvent e(type, at, viewer.viewport()->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(viewer.viewport(), &e);
  }
  // Press, move through the points, release.
  void drag(QPoint from, std::vector<QPoint> through) {
    mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (QPoint p : through) mouse(QEvent::MouseMove, p, Qt::LeftButton);
    // With no points to pass through, the release lands on the press point, which makes a click
    // without any movement.
    mouse(QEvent::MouseButtonRelease, through.empty() ? from : through.back(), Qt::NoButton);
  }

  // Members are initialised in declaration order, so this comma expression creates the application
  // before `viewer` is constructed; SetUp runs only after all members exist.
  bool app_ = (ensureApp(), true);  // before the viewer
  TempHome home;
  std::filesystem::path bands = home.path() / "BANDS.APF";
  std::filesystem::path one = home.path() / "ONE.APF";
  std::filesystem::path pattern = home.path() / "PATTERN.APF";
  TQvxFaxViewer viewer;
};

TEST_F(ViewerControlTest, KeyTable) {
  load(bands);
  const QSize image = viewer.imageSize();
  // The largest scroll offsets are the image size minus the viewport size.
  const int vMax = image.height() - viewer.viewport()->height();
  const int hMax = image.width() - viewer.viewport()->width();
  struct Case {
    const char* name;
    int key;
    Qt::KeyboardModifiers mods;
    int page;
    QPoint position;  // after the key, starting from (16, 24) on page 2
  } cases[] = {
      {"Down steps", Qt::Key_Down, Qt::NoModifier, 2, {16, 32}},
      {"Ctrl+Up jumps, cut at the top", Qt::Key_Up, Qt::ControlModifier, 2, {16, 0}},
      {"Ctrl+Right jumps", Qt::Key_Right, Qt::ControlModifier, 2, {96, 24}},
      {"Left steps", Qt::Key_Left, Qt::NoModifier, 2, {8, 24}},
      {"Home: left edge", Qt::Key_Home, Qt::NoModifier, 2, {0, 24}},
      {"End: right edge", Qt::Key_End, Qt::NoModifier, 2, {hMax, 24}},
      {"Ctrl+Page Up: top", Qt::Key_PageUp, Qt::ControlModifier, 2, {16, 0}},
      {"Ctrl+Page Down: bottom", Qt::Key_PageDown, Qt::ControlModifier, 2, {16, vMax}},
      {"Page Down: next page", Qt::Key_PageDown, Qt::NoModifier, 3, {0, 0}},
      {"Page Up: previous page", Qt::Key_PageUp, Qt::NoModifier, 1, {0, 0}},
      {"Ctrl+Home: first page", Qt::Key_Home, Qt::ControlModifier, 1, {0, 0}},
      {"Ctrl+End: last page", Qt::Key_End, Qt::ControlModifier, 3, {0, 0}},
  };
  // Each case starts from (16, 24) on page 2. Ctrl+Page Up and Home go to (0, 0), Ctrl+Right jumps
  // 80 to (80, 0), eight Left steps of 8 bring x to 16, and three Down steps of 8 bring y to 24.
  for (const Case& c : cases) {
    viewer.SetCurrentPage(2);
    key(Qt::Key_PageUp, Qt::ControlModifier);
    key(Qt::Key_Home);
    key(Qt::Key_Right, Qt::ControlModifier);  // to (80, 0)
    for (int i = 0; i < 8; ++i) key(Qt::Key_Left);
    for (int i = 0; i < 3; ++i) key(Qt::Key_Down);
    // An assertion, so a reset that goes wrong stops the loop instead of checking every key from
    // the wrong start.
    ASSERT_EQ(viewer.scrollPosition(), QPoint(16, 24)) << c.name;
    key(c.key, c.mods);
    EXPECT_EQ(viewer.CurrentPage(), c.page) << c.name;
    EXPECT_EQ(viewer.scrollPosition(), c.position) << c.name;
    // The scroll bar has to agree with the position the viewer reports.
    EXPECT_EQ(viewer.verticalScrollBar()->value(), c.position.y()) << c.name;
  }

  // Page Down on the last page does nothing; Page Up on page 1 neither.
  viewer.SetCurrentPage(3);
  key(Qt::Key_Down);
  key(Qt::Key_PageDown);
  EXPECT_EQ(viewer.CurrentPage(), 3);
  // After SetCurrentPage(3), Down steps to (0, 8); Page Down on the last page leaves both the page
  // and that position alone.
  EXPECT_EQ(viewer.scrollPosition(), QPoint(0, 8));
}

TEST_F(ViewerControlTest, CtrlEndOnAOnePageFaxScrollsToTheTopLeftCorner) {
  load(one);
  QSignalSpy pageChanges(&viewer, &TQvxFaxViewer::OnPageChange);
  // Ctrl+Down jumps 80 and Right steps 8, giving (8, 80) before Ctrl+End.
  key(Qt::Key_Down, Qt::ControlModifier);
  key(Qt::Key_Right);
  ASSERT_EQ(viewer.scrollPosition(), QPoint(8, 80));
  key(Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(viewer.scrollPosition(), QPoint(0, 0));
  EXPECT_EQ(viewer.CurrentPage(), 1);
  // No page change is signalled, because the only page stays current.
  EXPECT_EQ(pageChanges.count(), 0);
}

TEST_F(ViewerControlTest, QuarterTurnsMapPixelsAndNinetyToTwoSeventyIsAHalfTurn) {
  load(pattern);
  // A deep copy, so it stays independent of the image the viewer holds after the rotation changes.
  const QImage original = viewer.apwViewGetBitmap(1).copy();
  const int w = original.width(), h = original.height();
  // Palette index 0 is taken as black.
  auto black = [](const QImage& image, int x, int y) { return image.pixelIndex(x, y) == 0; };

  viewer.SetPageRotation(1);
  const QImage quarter = viewer.apwViewGetBitmap(1);
  ASSERT_EQ(quarter.size(), QSize(h, w));
  // A quarter turn sends (x, y) to (h - 1 - y, x) in an h by w image, so the top-left pixel (0, 0)
  // lands at (h - 1, 0). Only every fifth column and seventh row is sampled.
  for (int y = 0; y < h; y += 7)
    for (int x = 0; x < w; x += 5) ASSERT_EQ(black(quarter, h - 1 - y, x), black(original, x, y)) << x << "," << y;

  viewer.SetPageRotation(3);  // from 90 to 270 degrees: a half turn of what is shown
  const QImage threeQuarters = viewer.apwViewGetBitmap(1);
  ASSERT_EQ(threeQuarters.size(), QSize(h, w));
  // Against the quarter-turned image, each pixel (x, y) has to reappear at (h - 1 - x, w - 1 - y),
  // which is a half turn within the same h by w size.
  for (int y = 0; y < w; y += 3)
    for (int x = 0; x < h; x += 3)
      ASSERT_EQ(black(threeQuarters, h - 1 - x, w - 1 - y), black(quarter, x, y)) << x << "," << y;
  for (int y = 0; y < h; y += 7)  // and three quarter turns of the page: (x, y) to (y, W - 1 - x)
    for (int x = 0; x < w; x += 5) ASSERT_EQ(black(threeQuarters, y, w - 1 - x), black(original, x, y));
  EXPECT_EQ(viewer.PageRotation(), 3);
}

TEST_F(ViewerControlTest, EqualFactorsAreOneToOneAndDecodeNothingAgain) {
  load(bands);
  // The count after loading is the baseline: none of the scaling changes below may decode again.
  const int decodes = viewer.decodeCount();
  const QSize page = viewer.imageSize();
  viewer.SetScaling(true);
  viewer.SetHorizMult(3);
  viewer.SetHorizDiv(3);
  viewer.SetVertMult(3);
  viewer.SetVertDiv(3);
  EXPECT_EQ(viewer.imageSize(), page);
  EXPECT_EQ(viewer.decodeCount(), decodes);
  // Horizontal 3 / 6 halves the width only, for example a 1728-pixel page to 864.
  viewer.SetHorizDiv(6);  // a real change scales without decoding either
  EXPECT_EQ(viewer.imageSize(), QSize(page.width() / 2, page.height()));
  EXPECT_EQ(viewer.decodeCount(), decodes);

  // Without whole-fax loading only the current page stays decoded.
  viewer.ShowNextPage();
  // Only the page just shown is in the decoded list; switching on whole-fax loading decodes all
  // three pages.
  EXPECT_EQ(viewer.decodedPages(), std::vector<int>{2});
  viewer.SetLoadWholeFax(true);
  EXPECT_EQ(viewer.decodedPages(), (std::vector<int>{1, 2, 3}));
}

TEST_F(ViewerControlTest, MarkingWithoutMovingLeavesNoMark) {
  load(pattern);
  // A press and a release at the same point, with no move in between.
  drag({40, 40}, {});
  EXPECT_FALSE(viewer.markShown());
  // With a file loaded but no mark, copying reports no image block; a viewer without a file
  // reports no image for both copy and select all.
  EXPECT_EQ(viewer.apwViewCopy(), ecNoImageBlock);
  TQvxFaxViewer empty;
  EXPECT_EQ(empty.apwViewCopy(), ecNoImageLoaded);
  EXPECT_EQ(empty.apwViewSelectAll(), ecNoImageLoaded);
}

TEST_F(ViewerControlTest, MarkedAreaCopiedToTheClipboardEqualsThePagePixels) {
  load(pattern);
  key(Qt::Key_Down);  // the mark is in image coordinates: scroll (0, 8) counts
  drag({70, 30}, {{50, 20}, {10, 10}, {90, 60}});  // the corner follows the pointer across the anchor
  ASSERT_TRUE(viewer.markShown());
  // The anchor is (70, 30) and the last pointer position is (90, 60), both shifted by the 8-pixel
  // scroll in y. QRect includes both corners, so the size is 21 by 31.
  const QRect mark(QPoint(70, 38), QPoint(90, 68));
  EXPECT_EQ(viewer.markRect(), mark);
  // Zero means the copy succeeded.
  ASSERT_EQ(viewer.apwViewCopy(), 0);
  const QImage copied = QGuiApplication::clipboard()->image();
  ASSERT_EQ(copied.size(), mark.size());
  const QImage page = viewer.apwViewGetBitmap(1);
  int blackPixels = 0;
  for (int y = 0; y < mark.height(); ++y)
    for (int x = 0; x < mark.width(); ++x) {
      const bool pageBlack = page.pixelIndex(mark.x() + x, mark.y() + y) == 0;
      blackPixels += pageBlack;
      // The clipboard image is compared by grey level: below 128 counts as black, matching palette
      // index 0 on the page.
      ASSERT_EQ(qGray(copied.pixel(x, y)) < 128, pageBlack) << x << "," << y;
    }
  EXPECT_GT(blackPixels, 20);  // the area holds some of the pattern
}

TEST_F(ViewerControlTest, MarkingOutsideScrollsAutomatically) {
  load(bands);
  mouse(QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton);
  mouse(QEvent::MouseMove, {100, 230}, Qt::LeftButton);  // 30 below the client area
  // No mouse events arrive during the wait, so any scrolling in this time comes from the viewer
  // itself while the button stays held.
  QTest::qWait(160);
  mouse(QEvent::MouseButtonRelease, {100, 230}, Qt::NoButton);
  EXPECT_GE(viewer.scrollPosition().y(), 2 * 16);  // two steps a tick, being more than 20 pixels out
  // The mark's bottom edge is the last image row visible in the viewport.
  EXPECT_EQ(viewer.markRect().bottom(), viewer.scrollPosition().y() + viewer.viewport()->height() - 1);
}

TEST_F(ViewerControlTest, DroppedFileIsLoadedAndAnnounced) {
  load(one);
  QSignalSpy drops(&viewer, &TQvxFaxViewer::OnDropFile);
  auto* data = new QMimeData;
  data->setUrls({QUrl::fromLocalFile(QString::fromStdString(bands.string()))});
  QDragEnterEvent enter({50, 50}, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewer.viewport(), &enter);
  // The drag has to be accepted on entry, or the drop that follows would not be delivered as a
  // file load.
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(50, 50), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewer.viewport(), &drop);
  ASSERT_EQ(drops.count(), 1);
  // The signal's first argument is the path of the dropped file.
  EXPECT_EQ(drops.at(0).at(0).toString(), QString::fromStdString(bands.string()));
  EXPECT_EQ(viewer.FileName(), QString::fromStdString(bands.string()));
  EXPECT_EQ(viewer.PageCount(), 3);
  // The mime data stays alive until both events have been handled, and the test deletes it itself.
  delete data;
}

TEST_F(ViewerControlTest, MissingOrForeignFileKeepsTheFaxShown) {
  load(bands);
  viewer.ShowNextPage();
  const auto missing = home.path() / "NOPE.APF";
  // The failed loads only return codes. The file name, the current page 2 and that page's bitmap
  // all stay as they were.
  EXPECT_EQ(viewer.apwViewSetFile(QString::fromStdString(missing.string())), ecFileNotFound);
  // Long enough that the rejection comes from the content, not from a short read.
  writeFile(home.path() / "TEXT.APF", "not a fax file at all, but long enough for a header.........");
  EXPECT_EQ(viewer.apwViewSetFile(QString::fromStdString((home.path() / "TEXT.APF").string())), ecFaxBadFormat);
  EXPECT_EQ(viewer.apwViewGetFileName(), QString::fromStdString(bands.string()));
  EXPECT_EQ(viewer.CurrentPage(), 2);
  EXPECT_FALSE(viewer.apwViewGetBitmap(2).isNull());
  try {
    // SetFileName reports the same failure as an exception carrying the code.
    viewer.SetFileName(QString::fromStdString(missing.string()));
    FAIL() << "no exception";
  } catch (const EQvxException& e) {
    EXPECT_EQ(e.errorCode(), ecFileNotFound);
  }
  // The fax has three pages, so page 4 is out of range.
  EXPECT_THROW(viewer.SetCurrentPage(4), EQvxException);
}

TEST_F(ViewerControlTest, ShrunkPagesAreAveragedIntoGrey) {
  // One-pixel black lines on every other row: at 50 % they must read as
  // grey, not vanish and not turn solid.
  TestPage stripes;
  // 400 rows become 200 at half scale, which matches the viewport height.
  stripes.height = 400;
  stripes.black = [](int x, int y) { return x < 600 && y % 2 == 0; };
  writeTestFax(pattern, {stripes});
  load(pattern);
  viewer.SetScaling(true);
  // Holding updates groups the four factor changes into one redraw.
  viewer.HoldUpdates();
  viewer.SetHorizMult(1);
  viewer.SetHorizDiv(2);
  viewer.SetVertMult(1);
  viewer.SetVertDiv(2);
  viewer.ReleaseUpdates();
  const QImage shown = viewer.viewport()->grab().toImage();
  // At 1 / 2 each shown pixel covers one black and one white row, so its grey level should be near
  // 128. These points lie within the first 300 shown columns, which are the striped 600.
  for (QPoint p : {QPoint(20, 20), QPoint(150, 77), QPoint(250, 150)})
    EXPECT_NEAR(qGray(shown.pixel(p)), 128, 8) << p.x() << "," << p.y();

  // Ctrl+wheel zooms in: back towards 1:1.
  QWheelEvent wheel({50, 50}, viewer.mapToGlobal(QPointF(50, 50)), {}, {0, 120}, Qt::NoButton,
                    Qt::ControlModifier, Qt::NoScrollPhase, false);
  // One notch of 120 with Ctrl held zooms in, so the shown width grows past the 300 it had at half
  // scale.
  QApplication::sendEvent(viewer.viewport(), &wheel);
  EXPECT_GT(viewer.imageSize().width(), 300);
}

}  // namespace
}  // namespace qvx::test
