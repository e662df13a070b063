// The meeting watermark: its rows for the main screen, the 30-degree turn
// applied once, the faint rows' picture on 1280 x 800, and the wheel over the
// layer going on to the meeting window (whose gallery pages with it), the
// rows never scrolled.
#include <gtest/gtest.h>

#include <QPainter>
#include <QWheelEvent>
#include <memory>
#include <string>

#include "golden.h"
#include "meeting/meetingviewcontroller.h"
#include "meeting_window_fixture.h"
#include "meetingpanels/meetingpanel.h"
#include "meetingpanels/ndwatermarkviewcontroller.h"
#include "mtmsg/msgnames.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/modeldata.h"
#include "orb/orbmodel.h"

namespace orbuitest {
namespace panel_watermark_local {

using orbui::NDWaterMarkViewController;

// Drives the process-wide watermark layer inside a meeting page 1280 x 800 in size and checks its
// row strings, rotation, painted pixels and wheel handling, then the popup button that posts the
// switch command. The layer is a shared instance, so name, rotation and screen size set by one
// test would carry into the next, and TearDown puts them back. Tests set the screen size before
// createWaterMarkView, because the row count comes out of that build. Painting goes through
// PaintOnBackdrop, whose black ground lets BrightPixels count what the layer drew.
class PanelWaterMarkTest : public MeetingWindowFixture {
 protected:
  void SetUp() override {
    MeetingWindowFixture::SetUp();
    // A fatal assertion in a helper returns from that helper alone, so each step is checked before
    // the next one uses its result.
    if (HasFatalFailure()) return;
    NewMeetingPage(QRect(0, 0, 1280, 800));
    if (HasFatalFailure()) return;
    MeetingWindowFixture::OpenMeeting();
    if (HasFatalFailure()) return;
    advance(500);
  }
  // Also runs when SetUp stopped early, hence the null check on view. An empty QSize withdraws the
  // testing size, and the layer is reset before the page goes away.
  void TearDown() override {
    NDWaterMarkViewController::setMainScreenSizeForTesting(QSize());
    if (view != nullptr) view->hideWaterMarkView();
    Layer()->waterMarkScrollView->setFrameCenterRotation(0);
    Layer()->createWaterMarkView(QString());
    TearDownMeetingPage();
  }
  static NDWaterMarkViewController* Layer() { return NDWaterMarkViewController::shareInstance(); }
  // The layer placed over a black 1280 x 800 backdrop as the meeting window
  // places it (x -W, y -3H from the bottom, 4W by 6H - 100), painted.
  static QImage PaintOnBackdrop(QWidget& backdrop) {
    backdrop.resize(1280, 800);
    backdrop.setAutoFillBackground(true);
    QPalette black = backdrop.palette();
    black.setColor(QPalette::Window, Qt::black);
    backdrop.setPalette(black);
    Layer()->addToView(&backdrop);
    // Qt counts y from the top, so the bottom-based y is turned over: top = H - (y + height) = 800
    // - (-2400 + 4700) = -1500. The layer then spans x -1280 to 3840 and y -1500 to 3200, far past
    // the backdrop on each side, which leaves the corners covered once the rows are turned.
    Layer()->setGeometry(-1280, 800 - (-3 * 800 + 6 * 800 - 100), 4 * 1280, 6 * 800 - 100);
    return grabWidget(&backdrop);
  }
  static int BrightPixels(const QImage& image) {
    int n = 0;
    // The cast of a scan line to QRgb needs 32-bit pixels, whatever format the grab has.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
      const QRgb* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
      // Grey runs from 0 to 255. The threshold of 10 ignores near-black pixels but still counts
      // faint text.
      for (int x = 0; x < rgb.width(); ++x) n += qGray(line[x]) > 10 ? 1 : 0;
    }
    return n;
  }
};

struct PanelWaterMarkRowsCase {
  int width;
  int height;
  int rows;
};

TEST_F(PanelWaterMarkTest, TheRowsCoverTheMainScreensLayer) {
  // The rows must fill the layer's height of 6H - 100 at 180 each: for H = 800 that is 4700, and
  // 28 rows give 5040; for H = 900 it is 5300, and 31 rows give 5580.
  const PanelWaterMarkRowsCase cases[] = {{1440, 900, 31}, {1280, 800, 28}, {1920, 1080, 37}};
  for (const PanelWaterMarkRowsCase& c : cases) {
    NDWaterMarkViewController::setMainScreenSizeForTesting(QSize(c.width, c.height));
    Layer()->createWaterMarkView(QStringLiteral("张三"));
    EXPECT_EQ(Layer()->numberOfRowsInTableView(), c.rows) << c.height;
    EXPECT_EQ(Layer()->tableViewHeightOfRow(0), 180);
    // Valid rows run from 0 to rows - 1; the row just past the end gives null.
    ASSERT_NE(Layer()->cellAtRow(c.rows - 1), nullptr);
    EXPECT_EQ(Layer()->cellAtRow(c.rows), nullptr);
    // Odd rows start half a unit on: behind gap B and gap A.
    EXPECT_TRUE(Layer()->dataSource[0].startsWith(QStringLiteral("张三")));
    EXPECT_TRUE(Layer()->dataSource[1].startsWith(QLatin1Char(' ')));
    EXPECT_EQ(Layer()->cellAtRow(1)->nameLabel(), Layer()->dataSource[1]);
  }
  // Without a testing size the window's main screen counts (800 high).
  NDWaterMarkViewController::setMainScreenSizeForTesting(QSize());
  Layer()->setDelegate(view);
  view->showWaterMarkViewWithName(false);
  EXPECT_EQ(Layer()->numberOfRowsInTableView(), 28);
}

TEST_F(PanelWaterMarkTest, ASecondBuildLeavesOnlyItsOwnRows) {
  NDWaterMarkViewController::setMainScreenSizeForTesting(QSize(1440, 900));
  Layer()->createWaterMarkView(QStringLiteral("张三"));
  Layer()->createWaterMarkView(QStringLiteral("Li Si"));
  EXPECT_EQ(Layer()->waterMarkText(), QStringLiteral("Li Si"));
  // Rows appended to those of the first build would make 62 here.
  EXPECT_EQ(Layer()->numberOfRowsInTableView(), 31);
  for (const QString& row : Layer()->dataSource) EXPECT_FALSE(row.contains(QStringLiteral("张三")));
  EXPECT_TRUE(Layer()->dataSource[0].startsWith(QStringLiteral("Li Si")));
}

TEST_F(PanelWaterMarkTest, TheTurnOf30DegreesIsAppliedOnce) {
  NDWaterMarkViewController::setMainScreenSizeForTesting(QSize(1280, 800));
  Layer()->waterMarkScrollView->setFrameCenterRotation(0);
  Layer()->createWaterMarkView(QStringLiteral("张三"));
  // Building the rows leaves the rotation at 0; the 30 degrees appear once the layer has been
  // placed and painted.
  EXPECT_EQ(Layer()->waterMarkScrollView->frameCenterRotation(), 0);
  QWidget backdrop;
  PaintOnBackdrop(backdrop);
  EXPECT_EQ(Layer()->waterMarkScrollView->frameCenterRotation(), 30);
  // A turn set otherwise is not overwritten.
  Layer()->waterMarkScrollView->setFrameCenterRotation(45);
  Layer()->createWaterMarkView(QStringLiteral("张三"));
  // Painting again gives the layer a second chance to turn: adding 30 would read 75, and setting
  // it afresh would read 30.
  grabWidget(&backdrop);
  EXPECT_EQ(Layer()->waterMarkScrollView->frameCenterRotation(), 45);
  Layer()->waterMarkScrollView->setFrameCenterRotation(30);
  // The backdrop is a local widget, and a QWidget deletes its children when destroyed, so the
  // shared layer is taken off while the backdrop still exists.
  Layer()->removeFromSuperview();
}

TEST_F(PanelWaterMarkTest, GoldenWatermarkOn1280x800) {
  NDWaterMarkViewController::setMainScreenSizeForTesting(QSize(1280, 800));
  Layer()->waterMarkScrollView->setFrameCenterRotation(0);
  Layer()->createWaterMarkView(QStringLiteral("张三 <b>7000</b>"));
  QWidget backdrop;
  const QImage shot = PaintOnBackdrop(backdrop);
  // A blank picture could match an equally blank golden, so some of the 1,024,000 pixels must be
  // lit first.
  EXPECT_GT(BrightPixels(shot), 1000);
  expectMatchesGolden(shot, "watermark_1280x800");
  // The name is plain text: no markup is made of it.
  EXPECT_TRUE(Layer()->dataSource[0].startsWith(QStringLiteral("张三 <b>7000</b>")));
  Layer()->removeFromSuperview();
}

TEST_F(PanelWaterMarkTest, AnEmptyTextDrawsNothingAndTheWheelStillGoesOn) {
  NDWaterMarkViewController::setMainScreenSizeForTesting(QSize(1280, 800));
  Layer()->createWaterMarkView(QString());
  // An empty name still may leave rows, but they hold nothing except white space.
  for (const QString& row : Layer()->dataSource) EXPECT_TRUE(row.trimmed().isEmpty());
  QWidget backdrop;
  EXPECT_EQ(BrightPixels(PaintOnBackdrop(backdrop)), 0);
  Layer()->removeFromSuperview();

  // The layer over the meeting's video, the gallery of three pages.
  Layer()->setDelegate(view);
  view->showWaterMarkViewWithName(false);
  model->meetingDetailData()->setIsSpeakerViewStyle(false);
  // Starting on page 0 of 3 leaves room to page forward, so a changed index shows that the wheel
  // reached the meeting window.
  view->galleryViewTotalPage = 3;
  view->galleryViewCurrentPage = 0;
  view->isMouseInGalleryView = true;
  orbui::WaterMarkScrollView* scroll = Layer()->waterMarkScrollView;
  const QRect tableBefore = scroll->tableView()->geometry();
  const QStringList rowsBefore = Layer()->dataSource;
  const QPointF at(scroll->width() / 2.0, scroll->height() / 2.0);
  // An angle delta of 120 is one notch of an ordinary wheel; the pixel delta stays empty.
  QWheelEvent wheel(at, scroll->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  // sendEvent delivers before it returns, so the event may live on the stack and its accepted flag
  // can be read afterwards.
  QCoreApplication::sendEvent(scroll, &wheel);
  drain();
  EXPECT_TRUE(wheel.isAccepted());
  EXPECT_EQ(view->galleryViewCurrentPage, 1);
  // The rows never scroll.
  EXPECT_EQ(scroll->tableView()->geometry(), tableBefore);
  EXPECT_EQ(Layer()->dataSource, rowsBefore);
  view->isMouseInGalleryView = false;
}

TEST_F(PanelWaterMarkTest, ThePopupsButtonSwitchesTheWatermarkToTheOppositeState) {
  auto* popup = orbui::WaterMarkExtendWindowController::shareInstance();
  orbui::WaterMarkExtendViewController* extend = popup->extendViewController();
  ASSERT_NE(extend, nullptr);
  EXPECT_EQ(extend->window(), popup);
  // The button names the action on offer, not the current state: with the watermark showing, it
  // offers to turn it off.
  extend->isShowingWaterMark(true);
  EXPECT_EQ(extend->displayWaterMarkButton->text(), QStringLiteral("关闭视频水印"));
  extend->isShowingWaterMark(false);
  EXPECT_EQ(extend->displayWaterMarkButton->text(), QStringLiteral("开启视频水印"));
  struct Case {
    bool on;
    const char* sent;
  };
  // The posted value is the inverse of the model's flag. The loop changes that flag without
  // calling isShowingWaterMark again.
  for (const Case& c : {Case{false, "value: true"}, Case{true, "value: false"}}) {
    model->meetingDetailData()->setIsWaterMarkOn(c.on);
    popup->show();
    // Cleared after show and just before the click, so that a command from the previous round
    // can't satisfy the check.
    ClearPosted();
    extend->displayWaterMarkButton->click();
    drain();
    EXPECT_FALSE(popup->isVisible());
    EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_SetWaterMark_Cmd, {{"mt.TBOOL32", c.sent}})) << c.on;
  }
  model->meetingDetailData()->setIsWaterMarkOn(false);
}

}  // namespace panel_watermark_local
}  // namespace orbuitest
