// The screenshot tool offscreen: the region's choice and adjustment, the
// marks (arrows of 67 and 300 points), undo, done's JPEG loop, file, clipboard
// and completion, save, the magnifier's corners, a region without area, and
// the overlay's golden picture. The screen and its windows come from a
// source of known pictures.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRandomGenerator>
#include <QUrl>
#include <QRegularExpression>
#include <QtTest/QTest>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "golden.h"
#include "gui_fixture.h"
#include "keyboard_controls.h"
#include "orb/configfile.h"
#include "screenshot/ndscreencaptureviewcontroller.h"
#include "screenshot/screencapturesource.h"
#include "screenshot/screencapturewindowcontroller.h"
#include "screenshot/screenshotgeometry.h"
#include "screenshot/shotwidgets.h"

namespace screenshottest {

using orbui::NDScreenCaptureViewController;
using orbui::OrbViewController;
namespace shotgeom = orbui::shotgeom;

constexpr int kShotW = 400;
constexpr int kShotH = 300;

// A screen of 400 x 300 points: a grey desktop with two windows, A (id 11,
// red, in front) over B (id 12, blue), and the excluded window C (id 13,
// green). Top-left bounds: A (40, 30, 160, 120), B (120, 80, 200, 160),
// C (300, 200, 80, 80).
class ShotFakeSource : public orbui::ScreenCaptureSource {
 public:
  explicit ShotFakeSource(int scale = 1) : scale_(scale) {}
  QSize screenSize() override { return QSize(kShotW, kShotH); }
  std::vector<uint32_t> onScreenWindowNumbers() override { return {11, 12, 13}; }
  std::vector<orbui::ScreenWindowDescription> onScreenWindowDescriptions() override {
    return {{11, 0, QRect(40, 30, 160, 120)},
            {12, 0, QRect(120, 80, 200, 160)},
            {13, 0, QRect(300, 200, 80, 80)},
            {14, 25, QRect(0, 0, kShotW, 20)}};
  }
  QImage screenImage(const std::vector<uint32_t>& windows, const QRect& rect) override {
    ++screenPictures;
    lastWindows = windows;
    QImage image(kShotW * scale_, kShotH * scale_, QImage::Format_RGB32);
    image.fill(QColor(128, 128, 128));
    QPainter p(&image);
    p.scale(scale_, scale_);
    if (std::find(windows.begin(), windows.end(), 13u) != windows.end()) p.fillRect(300, 200, 80, 80, Qt::green);
    p.fillRect(120, 80, 200, 160, Qt::blue);
    p.fillRect(40, 30, 160, 120, Qt::red);
    p.end();
    image = image.copy(QRect(rect.topLeft() * scale_, rect.size() * scale_));
    image.setDevicePixelRatio(scale_);
    return image;
  }
  QImage windowImage(uint32_t window, const QRect&) override {
    windowPictures.push_back(window);
    return {};
  }
  int screenPictures = 0;
  std::vector<uint32_t> lastWindows;
  std::vector<uint32_t> windowPictures;

 private:
  int scale_;
};

class ScreenshotToolTest : public orbuitest::PlainGuiTest {
 protected:
  void SetUp() override {
    orbuitest::PlainGuiTest::SetUp();
    cursorBefore = QCursor::pos();
    tool = OrbViewController::newInstance<NDScreenCaptureViewController>();
    auto source = std::make_unique<ShotFakeSource>();
    fake = source.get();
    tool->setScreenCaptureSource(std::move(source));
  }
  void TearDown() override {
    if (tool->isScreenCapturing()) tool->stopScreenCapture();
    // The pointer goes back where it was (the next tests' hover looks).
    QCursor::setPos(cursorBefore);
    drain();
    orbuitest::PlainGuiTest::TearDown();
  }
  // Starts a capture whose completion records its calls.
  void start(const uint32_t* exclude = nullptr) {
    tool->startScreenCaptureWithExcludeWindow(exclude, [this](const QImage& image, const QString& path) {
      completions.push_back(path);
      completedImage = image;
    });
    drain();
    ASSERT_TRUE(tool->isScreenCapturing());
  }
  // Drags out a region from a to b (bottom-left points).
  void dragRegion(QPointF a, QPointF b) {
    tool->mouseDown(a);
    tool->mouseDragged((a + b) / 2);
    tool->mouseDragged(b);
    tool->mouseUp(b);
  }
  NDScreenCaptureViewController* tool = nullptr;
  ShotFakeSource* fake = nullptr;
  QPoint cursorBefore;
  std::vector<QString> completions;
  QImage completedImage;
};

// ---- the region

TEST_F(ScreenshotToolTest, HighlightsTheFrontmostWindowUnderThePointerAndTheScreenElsewhere) {
  const uint32_t exclude = 13;
  start(&exclude);
  // Window C is left out of the list, the pictures and the highlighting;
  // the layer-25 bar is not highlighted.
  EXPECT_EQ(tool->allWindowIdArray(), (std::vector<uint32_t>{11, 12}));
  ASSERT_EQ(tool->windowCount(), 2);
  EXPECT_EQ(tool->allWindowInfoArray()[0].frame, QRectF(40, 150, 160, 120));  // flipped: 300 - 30 - 120
  EXPECT_EQ(fake->lastWindows, (std::vector<uint32_t>{11, 12}));
  EXPECT_EQ(tool->totalScreenImage().pixelColor(340, 240), QColor(128, 128, 128));  // C's place
  EXPECT_EQ(tool->curMouseWindowIndex(), NDScreenCaptureViewController::kNoWindowIndex);

  struct Case {
    QPointF at;
    int64_t index;
    QRectF region;
  } cases[] = {
      {{150, 200}, 0, QRectF(40, 150, 160, 120)},  // A and B overlap here: A is in front
      {{250, 100}, 1, QRectF(120, 60, 200, 160)},
      {{10, 10}, -1, QRectF(0, 0, kShotW, kShotH)},
      {{340, 60}, -1, QRectF(0, 0, kShotW, kShotH)},  // the excluded window
  };
  for (const Case& c : cases) {
    tool->mouseMoved(c.at);
    EXPECT_EQ(tool->curMouseWindowIndex(), c.index) << c.at.x() << "," << c.at.y();
    EXPECT_EQ(tool->shotContentViewFrame(), c.region);
  }
}

TEST_F(ScreenshotToolTest, AClickTakesTheHighlightedWindowWithoutHandles) {
  start();
  tool->mouseMoved({150, 200});
  tool->mouseDown({150, 200});
  tool->mouseUp({150, 200});
  ASSERT_EQ(tool->shotImageArray().size(), 1u);
  EXPECT_EQ(fake->windowPictures, (std::vector<uint32_t>{11}));
  const QImage& plain = tool->shotImageArray()[0];
  EXPECT_EQ(plain.size(), QSize(160, 120));
  EXPECT_EQ(plain.pixelColor(80, 60), QColor(Qt::red));
  EXPECT_TRUE(tool->toolView()->isVisibleTo(tool));
  EXPECT_FALSE(tool->shotDragView()->isVisibleTo(tool));
  // Not adjustable: a press and drag inside changes nothing.
  tool->mouseDown({100, 200});
  tool->mouseDragged({120, 180});
  tool->mouseUp({120, 180});
  EXPECT_EQ(tool->shotContentViewFrame(), QRectF(40, 150, 160, 120));
}

TEST_F(ScreenshotToolTest, ARegionWithoutWidthOrHeightIsNotTaken) {
  start();
  // A click before the pointer has moved: nothing highlighted, nothing
  // taken; the window under the pointer is highlighted for the next click.
  tool->mouseDown({150, 200});
  tool->mouseUp({150, 200});
  EXPECT_TRUE(tool->shotImageArray().empty());
  EXPECT_EQ(tool->curMouseWindowIndex(), 0);
  struct Case {
    QPointF from, to;
  } cases[] = {
      {{100, 100}, {100, 100}},
      {{100, 100}, {180, 100}},  // released on the start point's row
      {{100, 100}, {100, 40}},   // ... or column
  };
  for (const Case& c : cases) {
    tool->mouseDown(c.from);
    tool->mouseDragged(c.to);
    tool->mouseUp(c.to);
    EXPECT_TRUE(tool->isScreenCapturing());
    EXPECT_TRUE(tool->shotImageArray().empty()) << c.to.x() << "," << c.to.y();
    EXPECT_FALSE(tool->toolView()->isVisibleTo(tool));
  }
  // A real drag afterwards still works.
  dragRegion({100, 100}, {160, 140});
  ASSERT_EQ(tool->shotImageArray().size(), 1u);
  EXPECT_EQ(tool->shotContentViewFrame(), QRectF(100, 100, 60, 40));
}

TEST_F(ScreenshotToolTest, ADragShowsNoRegionBeforeOnePointOnBothAxes) {
  start();
  tool->mouseDown({100, 100});
  tool->mouseDragged({150, 100.5});
  EXPECT_EQ(tool->shotContentViewFrame().size(), QSizeF(0, 0));
  tool->mouseDragged({150, 101});
  EXPECT_EQ(tool->shotContentViewFrame(), QRectF(100, 100, 50, 1));
  tool->mouseUp({90, 130});
  EXPECT_EQ(tool->shotContentViewFrame(), QRectF(90, 100, 10, 30));
  ASSERT_EQ(tool->shotImageArray().size(), 1u);
  EXPECT_EQ(tool->shotImageArray()[0].size(), QSize(10, 30));
  EXPECT_TRUE(tool->shotDragView()->isVisibleTo(tool));
}

TEST_F(ScreenshotToolTest, EdgesAndCornersFlipAndTheMoveStopsAtTheScreenEdges) {
  const QSizeF screen(kShotW, kShotH);
  const QRectF start(100, 100, 50, 40);
  struct Case {
    int direction;
    QPointF delta;
    QRectF frame;
    int newDirection;
    bool flipped;
  } cases[] = {
      {0, {0, 10}, QRectF(100, 100, 50, 50), 0, false},
      {0, {0, -60}, QRectF(100, 80, 50, 20), 1, true},  // the top below the bottom
      {1, {0, 10}, QRectF(100, 110, 50, 30), 1, false},
      {1, {0, 50}, QRectF(100, 140, 50, 10), 0, true},
      {2, {-20, 0}, QRectF(80, 100, 70, 40), 2, false},
      {2, {70, 0}, QRectF(150, 100, 20, 40), 3, true},
      {3, {-70, 0}, QRectF(80, 100, 20, 40), 2, true},
      {4, {70, -60}, QRectF(150, 80, 20, 20), 7, true},  // up-left across both: down-right
      {5, {-10, 50}, QRectF(90, 140, 60, 10), 4, true},  // down-left across the top: up-left
      {6, {-70, 5}, QRectF(80, 100, 20, 45), 4, true},   // up-right across the left: up-left
      {7, {10, -10}, QRectF(100, 90, 60, 50), 7, false},
      {8, {300, 0}, QRectF(350, 100, 50, 40), 8, false},  // stops at the right edge, keeps its size
      {8, {-200, -200}, QRectF(0, 0, 50, 40), 8, false},
      {9, {10, 10}, QRectF(100, 100, 50, 40), 9, false},
  };
  for (const Case& c : cases) {
    const shotgeom::RegionAdjustment r = shotgeom::adjustRegion(c.direction, start, c.delta, screen);
    EXPECT_EQ(r.frame, c.frame) << "direction " << c.direction << " by " << c.delta.x() << "," << c.delta.y();
    EXPECT_EQ(r.direction, c.newDirection) << c.direction;
    EXPECT_EQ(r.flipped, c.flipped) << c.direction;
  }
  // A region dragged partly off the screen is cut there.
  EXPECT_EQ(shotgeom::clampToScreen(QRectF(-10, 280, 50, 40), screen), QRectF(0, 280, 40, 20));
}

TEST_F(ScreenshotToolTest, TheTopHandleDraggedBelowTheBottomGoesOnAsABottomDrag) {
  start();
  dragRegion({100, 100}, {200, 180});
  ASSERT_EQ(tool->shotContentViewFrame(), QRectF(100, 100, 100, 80));
  // The top handle sits at (150, 180).
  tool->mouseDown({150, 180});
  EXPECT_EQ(tool->curDragDirection(), NDScreenCaptureViewController::kDragUp);
  EXPECT_FALSE(tool->toolView()->isVisibleTo(tool));
  tool->mouseDragged({150, 60});
  EXPECT_EQ(tool->curDragDirection(), NDScreenCaptureViewController::kDragDown);
  EXPECT_EQ(tool->shotContentViewFrame(), QRectF(100, 60, 100, 40));
  tool->mouseDragged({150, 50});
  EXPECT_EQ(tool->shotContentViewFrame(), QRectF(100, 50, 100, 50));
  tool->mouseUp({150, 50});
  EXPECT_EQ(tool->curDragDirection(), NDScreenCaptureViewController::kDragNone);
  EXPECT_EQ(tool->shotImageArray()[0].size(), QSize(100, 50));
  // A press inside moves it; outside does nothing.
  tool->mouseDown({120, 70});
  EXPECT_EQ(tool->curDragDirection(), NDScreenCaptureViewController::kDragMove);
  tool->mouseDragged({130, 80});
  tool->mouseUp({130, 80});
  EXPECT_EQ(tool->shotContentViewFrame(), QRectF(110, 60, 100, 50));
  tool->mouseDown({10, 10});
  EXPECT_EQ(tool->curDragDirection(), NDScreenCaptureViewController::kDragNone);
  tool->mouseUp({10, 10});
}

TEST_F(ScreenshotToolTest, SizeLabelAndToolBarMoveInsideNearTheScreenEdges) {
  start();
  struct Case {
    QRectF region;
    const char* label;
    double sizeBottom;
    double toolTop;
  } cases[] = {
      {QRectF(100, 100, 80.7, 40.2), "80 x 40", -2, 8},
      {QRectF(100, 250, 50, 29), "50 x 29", 26, 8},  // 250 + 29 + 22 > 300
      {QRectF(100, 250, 50, 28), "50 x 28", -2, 8},
      {QRectF(100, 37, 50, 50), "50 x 50", -2, -38},  // 37 - 38 < 0
      {QRectF(100, 38, 50, 50), "50 x 50", -2, 8},
  };
  for (const Case& c : cases) {
    tool->stopScreenCapture();
    start();
    dragRegion(c.region.topLeft(), c.region.topLeft() + QPointF(c.region.width(), c.region.height()));
    EXPECT_EQ(tool->shotSizeLabel()->text(), QString::fromUtf8(c.label));
    EXPECT_EQ(tool->shotSizeViewBottomConstraint(), c.sizeBottom) << c.label;
    EXPECT_EQ(tool->toolViewTopConstraint(), c.toolTop) << c.region.y();
  }
}

// A screen that cannot be pictured (nor its windows listed).
class ShotBlindSource : public orbui::ScreenCaptureSource {
 public:
  QSize screenSize() override { return QSize(kShotW, kShotH); }
  std::vector<uint32_t> onScreenWindowNumbers() override { return {}; }
  std::vector<orbui::ScreenWindowDescription> onScreenWindowDescriptions() override { return {}; }
  QImage screenImage(const std::vector<uint32_t>&, const QRect&) override { return {}; }
  QImage windowImage(uint32_t, const QRect&) override { return {}; }
};

TEST_F(ScreenshotToolTest, WithoutAScreenPictureTheOverlayComesUpAndTakesNothing) {
  tool->setScreenCaptureSource(std::make_unique<ShotBlindSource>());
  start();
  EXPECT_TRUE(tool->totalScreenImage().isNull());
  EXPECT_EQ(tool->windowCount(), 0);
  tool->mouseMoved({100, 100});
  EXPECT_EQ(tool->curMouseWindowIndex(), NDScreenCaptureViewController::kWholeScreenIndex);
  EXPECT_EQ(tool->previewColorLabel()->text(), QString());
  dragRegion({100, 100}, {200, 200});
  tool->mouseDown({20, 20});
  tool->mouseUp({20, 20});
  EXPECT_TRUE(tool->shotImageArray().empty());
  EXPECT_TRUE(tool->isScreenCapturing());
  tool->confirmButtonClicked();  // nothing to hand over: it only ends
  EXPECT_FALSE(tool->isScreenCapturing());
  EXPECT_TRUE(completions.empty());
}

// ---- the keyboard and the mouse's other ends

TEST_F(ScreenshotToolTest, EscapeAndARightClickCancelWithoutTheCompletion) {
  start();
  dragRegion({100, 100}, {200, 180});
  auto* window = orbui::OrbMacWindowController::shareInstance<orbui::ScreenCaptureWindowController>();
  EXPECT_TRUE(window->isVisible());
  QTest::keyClick(tool, Qt::Key_A);
  EXPECT_TRUE(tool->isScreenCapturing());  // only Escape ends a capture
  QTest::keyClick(tool, Qt::Key_Escape);
  EXPECT_FALSE(tool->isScreenCapturing());
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(tool->shotImageArray().empty());

  start();
  QTest::mouseClick(tool, Qt::RightButton, {}, QPoint(50, 50));
  EXPECT_FALSE(tool->isScreenCapturing());
  EXPECT_TRUE(completions.empty());
}

// With a region taken, Tab goes along the tool bar (with the mark) and
// Return presses the tool the keyboard is on: 完成 takes the picture.
TEST_F(ScreenshotToolTest, TheKeyboardWalksTheToolBarAndReturnPressesATool) {
  namespace kc = orbuitest::keyboardcontrols;
  start();
  dragRegion({100, 100}, {200, 180});
  QWidget* window = tool->window();
  ASSERT_TRUE(kc::ActivateForKeys(window));
  kc::KeyTo(window, Qt::Key_F20);
  QPushButton* rectangle = tool->toolButton(NDScreenCaptureViewController::kToolRectangle);
  ASSERT_TRUE(kc::TabOnto(window, rectangle, 12)) << "Tab never reaches the tool bar";
  kc::ExpectAKeyboardControl(rectangle, QStringLiteral("截图-方形"));
  kc::KeyTo(window, Qt::Key_Tab);
  kc::ExpectAKeyboardControl(tool->toolButton(NDScreenCaptureViewController::kToolCircle), QStringLiteral("截图-圆形"));
  ASSERT_TRUE(kc::TabOnto(window, tool->toolButton(NDScreenCaptureViewController::kToolConfirm), 12));
  kc::KeyTo(window, Qt::Key_Return);
  drain();
  EXPECT_FALSE(tool->isScreenCapturing()) << "Return on 完成 left the capture up";
  EXPECT_EQ(completions.size(), 1u);
  EXPECT_EQ(completedImage.size(), QSize(100, 80));
}

TEST_F(ScreenshotToolTest, AStartWhileCapturingIsIgnored) {
  start();
  int second = 0;
  tool->startScreenCaptureWithExcludeWindow(nullptr, [&second](const QImage&, const QString&) { ++second; });
  EXPECT_EQ(fake->screenPictures, 1);
  dragRegion({10, 10}, {60, 60});
  tool->confirmButtonClicked();
  EXPECT_EQ(second, 0);
  EXPECT_EQ(completions.size(), 1u);
}

TEST_F(ScreenshotToolTest, TheWidgetEventsDragARegionAndADoubleClickConfirms) {
  start();
  // Widget coordinates: top-left origin.
  QTest::mouseMove(tool, QPoint(60, 60));
  QTest::mousePress(tool, Qt::LeftButton, {}, QPoint(60, 60));
  QMouseEvent move(QEvent::MouseMove, QPointF(160, 140), tool->mapToGlobal(QPointF(160, 140)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(tool, &move);
  QTest::mouseRelease(tool, Qt::LeftButton, {}, QPoint(160, 140));
  EXPECT_EQ(tool->shotContentViewFrame(), QRectF(60, 160, 100, 80));
  QTest::mouseDClick(tool, Qt::LeftButton, {}, QPoint(100, 100));
  EXPECT_FALSE(tool->isScreenCapturing());
  ASSERT_EQ(completions.size(), 1u);
  EXPECT_EQ(completedImage.size(), QSize(100, 80));
}

// ---- the marks

TEST_F(ScreenshotToolTest, ArrowsOf67And300Points) {
  // 67 points: the template scaled by 0.5, a head 17 points long.
  const shotgeom::ArrowOutline short67 = shotgeom::arrowOutline({10, 10}, {77, 10});
  ASSERT_FALSE(short67.empty);
  EXPECT_NEAR(short67.points[3].x(), 77, 1e-9);                          // the tip on pn
  EXPECT_NEAR(short67.points[3].x() - short67.points[2].x(), 17, 1e-9);  // A3 to the tip
  EXPECT_NEAR(std::abs(short67.points[2].y() - 10), 9, 1e-9);            // the head's half width 18 x 0.5
  EXPECT_NEAR(short67.points[0].x(), 12, 1e-9);                          // A1 (4, 4) x 0.5
  EXPECT_NEAR(short67.radius, 2, 1e-9);
  // 300 points: the full head, the shaft stretched by 166.
  const shotgeom::ArrowOutline long300 = shotgeom::arrowOutline({0, 0}, {0, 300});
  ASSERT_FALSE(long300.empty);
  EXPECT_NEAR(long300.points[3].y(), 300, 1e-9);
  EXPECT_NEAR(long300.points[3].y() - long300.points[2].y(), 34, 1e-9);
  EXPECT_NEAR(long300.points[1].y(), 110 + 166, 1e-9);
  EXPECT_NEAR(long300.points[0].y(), 4, 1e-9);  // A1 keeps its place
  EXPECT_NEAR(std::abs(long300.points[2].x()), 18, 1e-9);
  EXPECT_NEAR(long300.radius, 4, 1e-9);
  EXPECT_EQ(long300.circleCentre, QPointF(0, 4));
  // A diagonal arrow's tip lands on its end.
  const shotgeom::ArrowOutline diagonal = shotgeom::arrowOutline({5, 5}, {105, 205});
  EXPECT_NEAR(diagonal.points[3].x(), 105, 1e-9);
  EXPECT_NEAR(diagonal.points[3].y(), 205, 1e-9);
  // No length, no direction: nothing.
  EXPECT_TRUE(shotgeom::arrowOutline({30, 30}, {30, 30}).empty);
  EXPECT_TRUE(shotgeom::arrowPath({30, 30}, {30, 30}).isEmpty());
  EXPECT_TRUE(shotgeom::arrowPath({0, 0}, {300, 0}).contains(QPointF(290, 0)));
  EXPECT_TRUE(shotgeom::arrowPath({0, 0}, {300, 0}).contains(QPointF(1, 0)));
}

TEST_F(ScreenshotToolTest, MarksAddPicturesAndUndoWalksBackToThePlainPicture) {
  start();
  dragRegion({100, 100}, {300, 250});
  ASSERT_EQ(tool->shotImageArray().size(), 1u);
  const QImage plain = tool->shotImageArray()[0];
  // Undo with only the plain picture does nothing.
  tool->repealButtonClicked();
  EXPECT_EQ(tool->shotImageArray().size(), 1u);

  tool->toolButton(NDScreenCaptureViewController::kToolArrow)->click();
  EXPECT_TRUE(tool->isDrawing());
  EXPECT_EQ(tool->drawShape(), NDScreenCaptureViewController::kToolArrow);
  // A zero-length arrow (a click) adds an identical picture.
  tool->mouseDown({150, 150});
  tool->mouseUp({150, 150});
  ASSERT_EQ(tool->shotImageArray().size(), 2u);
  EXPECT_EQ(tool->shotImageArray()[1], plain);
  tool->mouseDown({150, 150});
  tool->mouseDragged({150, 150});
  tool->mouseUp({150, 150});
  EXPECT_EQ(tool->shotImageArray()[2], plain);
  // An arrow of 100 points draws red over its shaft.
  tool->mouseDown({120, 120});
  tool->mouseDragged({170, 120});
  tool->mouseDragged({220, 120});
  tool->mouseUp({220, 120});
  ASSERT_EQ(tool->shotImageArray().size(), 4u);
  const QImage arrow = tool->shotImageArray()[3];
  // shotImageView's (60, 130) top-left: the shaft at 120 points from the bottom.
  EXPECT_EQ(arrow.pixelColor(60, 130), QColor(Qt::red));
  EXPECT_EQ(plain.pixelColor(60, 130), tool->totalScreenImage().pixelColor(160, 180));
  // The region stays fixed: presses and drags do not move it.
  EXPECT_EQ(tool->shotContentViewFrame(), QRectF(100, 100, 200, 150));
  // A rectangle drawn partly outside follows the pointer only inside.
  tool->toolButton(NDScreenCaptureViewController::kToolRectangle)->click();
  tool->mouseDown({110, 110});
  tool->mouseDragged({140, 140});
  tool->mouseDragged({380, 290});  // outside: ignored
  tool->mouseUp({380, 290});
  const QImage rect = tool->shotImageArray().back();
  EXPECT_EQ(rect.pixelColor(40, 125), QColor(Qt::red));  // the right edge, 40 points from the region's left
  EXPECT_NE(rect.pixelColor(25, 125), QColor(Qt::red));  // inside the rectangle: not filled
  // Undo removes one mark at a time, never the plain picture.
  for (int i = 0; i < 10; ++i) tool->repealButtonClicked();
  ASSERT_EQ(tool->shotImageArray().size(), 1u);
  EXPECT_EQ(tool->shotImageArray()[0], plain);
  EXPECT_EQ(tool->shotContentViewFrame(), QRectF(100, 100, 200, 150));
}

TEST_F(ScreenshotToolTest, TheToolBarShowsTheHoverImageOfTheButtonUnderThePointer) {
  start();
  dragRegion({100, 100}, {300, 250});
  QPushButton* save = tool->toolButton(NDScreenCaptureViewController::kToolSave);
  const QPoint over = save->rect().center();
  QMouseEvent move(QEvent::MouseMove, QPointF(over), QPointF(save->mapToGlobal(over)), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(save, &move);
  EXPECT_EQ(tool->hoverToolTag(), NDScreenCaptureViewController::kToolSave);
  tool->mouseMoved({10, 10});
  EXPECT_EQ(tool->hoverToolTag(), 0);
  // The active tool keeps its pressed image and is left out.
  QPushButton* pen = tool->toolButton(NDScreenCaptureViewController::kToolPen);
  pen->click();
  const QPoint penAt = tool->mapFromGlobal(pen->mapToGlobal(pen->rect().center()));
  tool->mouseMoved({double(penAt.x()), double(kShotH - penAt.y())});
  EXPECT_EQ(tool->hoverToolTag(), 0);
}

TEST_F(ScreenshotToolTest, AClickWithAShapeToolOrAPressOutsideAddsAnIdenticalPicture) {
  start();
  dragRegion({100, 100}, {300, 250});
  const QImage plain = tool->shotImageArray()[0];
  size_t expected = 1;
  for (int tag : {101, 102, 103, 104}) {
    tool->toolButton(tag)->click();
    struct Press {
      QPointF at;
    } presses[] = {{{150, 150}}, {{20, 20}}};  // inside the region, then outside
    for (const Press& p : presses) {
      tool->mouseDown(p.at);
      tool->mouseUp(p.at);
      ++expected;
      ASSERT_EQ(tool->shotImageArray().size(), expected) << tag;
      EXPECT_EQ(tool->shotImageArray().back(), plain) << tag << " at " << p.at.x();
    }
    // One undo removes one of them.
    tool->repealButtonClicked();
    --expected;
    EXPECT_EQ(tool->shotImageArray().size(), expected);
  }
  // The text tool: drags and mouse-ups draw nothing and leave the region alone.
  tool->toolButton(NDScreenCaptureViewController::kToolText)->click();
  tool->mouseDown({20, 20});
  tool->mouseDragged({60, 60});
  tool->mouseUp({60, 60});
  EXPECT_FALSE(tool->isShotTextFieldOpen());
  EXPECT_EQ(tool->shotImageArray().size(), expected);
  EXPECT_EQ(tool->shotContentViewFrame(), QRectF(100, 100, 200, 150));
}

TEST_F(ScreenshotToolTest, ThePanelOfSaveOffersOnlyPngUnderTheSuggestedName) {
  start();
  dragRegion({100, 100}, {300, 250});
  tool->saveButtonClicked();
  EXPECT_FALSE(tool->isScreenCapturing());  // the overlay closes before the panel opens
  auto* panel = find<QFileDialog>("screenCaptureSavePanel");
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->isVisible());
  EXPECT_EQ(panel->nameFilters(), QStringList{QStringLiteral("PNG (*.png)")});
  EXPECT_EQ(panel->defaultSuffix(), QStringLiteral("png"));
  EXPECT_EQ(panel->acceptMode(), QFileDialog::AcceptSave);
  const QString suggested = tool->lastSuggestedSaveName();
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^OrbPic_\\d{14}$")).match(suggested).hasMatch())
      << suggested.toStdString();
  ASSERT_FALSE(panel->selectedFiles().isEmpty());
  EXPECT_EQ(QFileInfo(panel->selectedFiles()[0]).fileName(), suggested + QStringLiteral(".png"));
  panel->reject();
  drain();
  EXPECT_TRUE(completions.empty());
}

TEST_F(ScreenshotToolTest, APenMarkOfOnePointLeavesNoLine) {
  start();
  dragRegion({100, 100}, {300, 250});
  const QImage plain = tool->shotImageArray()[0];
  tool->toolButton(NDScreenCaptureViewController::kToolPen)->click();
  tool->mouseDown({150, 150});
  tool->mouseUp({150, 150});
  EXPECT_EQ(tool->shotImageArray().back(), plain);
  // Seven points: five segments drawn at the sixth point, the last one at the mouse-up.
  tool->mouseDown({110, 200});
  for (int i = 1; i <= 7; ++i) tool->mouseDragged({110.0 + 20 * i, 200});
  tool->mouseUp({250, 200});
  const QImage pen = tool->shotImageArray().back();
  EXPECT_EQ(pen.pixelColor(30, 50), QColor(Qt::red));
  EXPECT_EQ(pen.pixelColor(145, 50), QColor(Qt::red));
}

TEST_F(ScreenshotToolTest, TheTextFieldGrowsRightAndDownAndIsCommittedByAnotherTool) {
  start();
  dragRegion({100, 100}, {300, 250});
  tool->toolButton(NDScreenCaptureViewController::kToolText)->click();
  tool->mouseDown({120, 200});
  ASSERT_TRUE(tool->isShotTextFieldOpen());
  orbui::ShotTextField* field = tool->shotTextField();
  // 12 points above the click: the region's top is at 250, the click 50 below it.
  EXPECT_EQ(field->geometry(), QRect(20, 38, 48, 24));
  QTest::keyClicks(field, QStringLiteral("Orb"));
  QTest::keyClick(field, Qt::Key_Return);
  QTest::keyClicks(field, QStringLiteral("second line"));
  EXPECT_EQ(field->stringValue(), QStringLiteral("Orb\nsecond line"));
  const QRect grown = field->geometry();
  EXPECT_EQ(grown.topLeft(), QPoint(20, 38));
  EXPECT_GT(grown.height(), 24);
  EXPECT_GT(grown.width(), 48);
  EXPECT_EQ(tool->shotImageArray().size(), 1u);
  // Undo with an open field removes the field and keeps the history.
  tool->repealButtonClicked();
  EXPECT_FALSE(tool->isShotTextFieldOpen());
  EXPECT_EQ(tool->shotImageArray().size(), 1u);
  // Another tool commits an open field's text into the picture (red on the blue window).
  tool->mouseDown({250, 200});
  QTest::keyClicks(tool->shotTextField(), QStringLiteral("WWW"));
  tool->toolButton(NDScreenCaptureViewController::kToolRectangle)->click();
  EXPECT_FALSE(tool->isShotTextFieldOpen());
  ASSERT_EQ(tool->shotImageArray().size(), 2u);
  EXPECT_NE(tool->shotImageArray()[1], tool->shotImageArray()[0]);
  // Escape drops an open field with the capture.
  tool->toolButton(NDScreenCaptureViewController::kToolText)->click();
  tool->mouseDown({120, 200});
  ASSERT_TRUE(tool->isShotTextFieldOpen());
  QTest::keyClick(tool->shotTextField(), Qt::Key_Escape);
  EXPECT_FALSE(tool->isScreenCapturing());
  EXPECT_FALSE(tool->isShotTextFieldOpen());
  EXPECT_TRUE(completions.empty());
}

// ---- done and save

TEST_F(ScreenshotToolTest, DoneStoresAJpegNamedPngPutsItOnTheClipboardAndHandsItOver) {
  start();
  dragRegion({100, 100}, {300, 250});
  tool->toolButton(NDScreenCaptureViewController::kToolConfirm)->click();
  EXPECT_FALSE(tool->isScreenCapturing());
  ASSERT_EQ(completions.size(), 1u);
  const QString path = completions[0];
  const QFileInfo info(path);
  // The application's screenshot folder, as the model stores it.
  EXPECT_EQ(info.absolutePath(), QDir::cleanPath(qEnvironmentVariable("XDG_DATA_HOME") + "/orb/OrbMac/Temp/ScreenCapture"));
  EXPECT_EQ(info.absolutePath().toStdString(), orb::ConfigFileController::getMacScreenCaptureFilePath());
  EXPECT_EQ(orb::ConfigFileController::getMacScreenCaptureImageWithName(info.fileName().toStdString())->size(),
            static_cast<size_t>(info.size()));
  EXPECT_TRUE(info.fileName().startsWith(QStringLiteral("Orb截图_"))) << path.toStdString();
  EXPECT_TRUE(info.fileName().endsWith(QStringLiteral(".png")));
  EXPECT_EQ(info.fileName().size(), QStringLiteral("Orb截图_.png").size() + 36);
  QImageReader reader(path);
  reader.setDecideFormatFromContent(true);
  EXPECT_EQ(reader.format(), QByteArray("jpeg"));
  EXPECT_EQ(reader.size(), QSize(200, 150));
  struct stat st {};
  ASSERT_EQ(::stat(path.toLocal8Bit().constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(info.absolutePath().toLocal8Bit().constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(completedImage.size(), QSize(200, 150));
  // The clipboard: the JPEG bytes and the path (no "file://" in its text).
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(mime, nullptr);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(mime->data(QStringLiteral("image/jpeg")), file.readAll());
  EXPECT_EQ(mime->text(), path);
  ASSERT_EQ(mime->urls().size(), 1);
  EXPECT_EQ(mime->urls()[0].toLocalFile(), path);
}

// The screenshot folder cannot be made: the clipboard gets the picture
// without a path, and the completion is not called.
TEST_F(ScreenshotToolTest, DoneWithoutTheScreenshotFolderPutsThePictureOnlyOnTheClipboard) {
  const std::string blocker = qEnvironmentVariable("XDG_DATA_HOME").toStdString() + "/orb/OrbMac";
  std::filesystem::create_directories(qEnvironmentVariable("XDG_DATA_HOME").toStdString() + "/orb");
  std::filesystem::remove_all(blocker);
  { std::ofstream(blocker) << "a file where the folder goes"; }
  start();
  dragRegion({100, 100}, {300, 250});
  tool->toolButton(NDScreenCaptureViewController::kToolConfirm)->click();
  EXPECT_FALSE(tool->isScreenCapturing());
  EXPECT_TRUE(completions.empty());
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(mime, nullptr);
  EXPECT_FALSE(mime->data(QStringLiteral("image/jpeg")).isEmpty());
  EXPECT_TRUE(mime->urls().isEmpty());
  EXPECT_TRUE(mime->text().isEmpty());
  std::filesystem::remove(blocker);
}

TEST_F(ScreenshotToolTest, CloseAndSaveEndWithoutTheCompletion) {
  const QString before = QGuiApplication::clipboard()->text();
  start();
  dragRegion({100, 100}, {300, 250});
  tool->toolButton(NDScreenCaptureViewController::kToolCancel)->click();
  EXPECT_FALSE(tool->isScreenCapturing());
  // The clipboard is written only on done.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), before);

  start();
  dragRegion({100, 100}, {300, 250});
  const QString target = QString::fromStdString(Home()) + "/saved.png";
  NDScreenCaptureViewController::setNextSavePath(target);
  tool->toolButton(NDScreenCaptureViewController::kToolSave)->click();
  EXPECT_FALSE(tool->isScreenCapturing());
  EXPECT_TRUE(tool->lastSuggestedSaveName().startsWith(QStringLiteral("OrbPic_")));
  EXPECT_EQ(tool->lastSuggestedSaveName().size(), 7 + 14);
  QImageReader reader(target);
  EXPECT_EQ(reader.format(), QByteArray("png"));
  EXPECT_EQ(reader.size(), QSize(200, 150));
  // A cancelled panel writes nothing.
  start();
  dragRegion({100, 100}, {300, 250});
  NDScreenCaptureViewController::setNextSavePath(QString());
  tool->saveButtonClicked();
  EXPECT_EQ(QDir(QString::fromStdString(Home())).entryList({"*.png"}, QDir::Files).size(), 1);
  EXPECT_TRUE(completions.empty());
}

QImage screenshotNoise(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  QRandomGenerator random(42);
  for (int y = 0; y < h; ++y) {
    auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
    for (int x = 0; x < w; ++x) line[x] = 0xff000000u | (random.generate() & 0xffffffu);
  }
  return image;
}

TEST_F(ScreenshotToolTest, TheJpegLoopEndsUnder4MiBOrAfterSixEncodings) {
  int encodings = 0;
  // Small: one encoding.
  EXPECT_LT(shotgeom::encodeScreenshotJpeg(screenshotNoise(200, 100), &encodings).size(),
            shotgeom::kMaxScreenshotBytes);
  EXPECT_EQ(encodings, 1);
  // Over 4 MiB at 0.85, under it at a lower factor.
  const QByteArray middle = shotgeom::encodeScreenshotJpeg(screenshotNoise(2500, 2400), &encodings);
  EXPECT_EQ(encodings, 2);
  EXPECT_LT(middle.size(), shotgeom::kMaxScreenshotBytes);
  // Still 4 MiB or more at 0.85^6: six encodings, the last one handed over.
  const QByteArray huge = shotgeom::encodeScreenshotJpeg(screenshotNoise(4200, 3400), &encodings);
  EXPECT_EQ(encodings, 6);
  EXPECT_GE(huge.size(), shotgeom::kMaxScreenshotBytes);
  QImage decoded;
  EXPECT_TRUE(decoded.loadFromData(huge, "JPEG"));
}

// A screen of noise too large for 4 MiB even at the last factor.
class ShotNoiseSource : public orbui::ScreenCaptureSource {
 public:
  static constexpr int kW = 4200, kH = 3400;
  QSize screenSize() override { return QSize(kW, kH); }
  std::vector<uint32_t> onScreenWindowNumbers() override { return {}; }
  std::vector<orbui::ScreenWindowDescription> onScreenWindowDescriptions() override { return {}; }
  QImage screenImage(const std::vector<uint32_t>&, const QRect& rect) override {
    return screenshotNoise(kW, kH).copy(rect);
  }
  QImage windowImage(uint32_t, const QRect&) override { return {}; }
};

TEST_F(ScreenshotToolTest, APictureStill4MiBAfterTheLastFactorIsStoredAndHandedOver) {
  tool->setScreenCaptureSource(std::make_unique<ShotNoiseSource>());
  start();
  tool->mouseMoved({10, 10});  // nothing under the pointer: the whole screen
  tool->mouseDown({10, 10});
  tool->mouseUp({10, 10});
  ASSERT_EQ(tool->shotImageArray().size(), 1u);
  tool->confirmButtonClicked();
  ASSERT_EQ(completions.size(), 1u);
  EXPECT_GE(QFileInfo(completions[0]).size(), shotgeom::kMaxScreenshotBytes);
  EXPECT_EQ(completedImage.size(), QSize(ShotNoiseSource::kW, ShotNoiseSource::kH));
}

// ---- the magnifier

TEST_F(ScreenshotToolTest, MagnifierCornersAndEdges) {
  const QSizeF screen(kShotW, kShotH);
  const QSizeF box(120, 140);
  struct Case {
    QPointF at;
    float scale;
    QRectF sample;
    QRectF view;  // left, bottom, width, height
    int colorX, colorY;
  } cases[] = {
      {{0, 0}, 1, QRectF(0, 290, 12, 10), QRectF(60, 50, 60, 50), 0, 300},          // top-right quarter
      {{kShotW, kShotH}, 1, QRectF(388, 0, 12, 10), QRectF(0, 0, 60, 50), 400, 0},  // bottom-left quarter
      {{200, 150}, 1, QRectF(188, 140, 24, 20), QRectF(0, 0, 120, 100), 200, 150},
      {{200, 150}, 2, QRectF(376, 280, 48, 40), QRectF(0, 0, 120, 100), 400, 300},
      {{100.4, 200.6}, 1, QRectF(88.4, 89.4, 24, 20), QRectF(0, 0, 120, 100), 100, 99},
  };
  for (const Case& c : cases) {
    const shotgeom::MagnifierLayout m = shotgeom::magnifierLayout(c.at, screen, c.scale, c.scale, box);
    EXPECT_NEAR(m.sample.x(), c.sample.x(), 1e-4) << c.at.x();
    EXPECT_NEAR(m.sample.y(), c.sample.y(), 1e-4) << c.at.x();
    EXPECT_NEAR(m.sample.width(), c.sample.width(), 1e-4) << c.at.x();
    EXPECT_NEAR(m.sample.height(), c.sample.height(), 1e-4) << c.at.x();
    EXPECT_EQ(QRectF(m.imageLeft, m.imageBottom, m.imageWidth, m.imageHeight), c.view) << c.at.x();
    EXPECT_EQ(m.colorX, c.colorX) << c.at.x();
    EXPECT_EQ(m.colorY, c.colorY) << c.at.x();
  }
  EXPECT_EQ(shotgeom::magnifierLayout({100.4, 200.6}, screen, 1, 1, box).positionText,
            QStringLiteral("坐标：(100, 201)"));
  // The box right of and below the pointer; left of it near the right edge,
  // above it near the bottom.
  const auto place = [&](QPointF at) {
    const auto m = shotgeom::magnifierLayout(at, screen, 1, 1, box);
    return QPointF(m.boxLeft, m.boxTop);
  };
  EXPECT_EQ(place({100, 250}), QPointF(120, 70));
  EXPECT_EQ(place({300, 250}), QPointF(160, 70));
  EXPECT_EQ(place({100, 100}), QPointF(120, 40));
}

TEST_F(ScreenshotToolTest, TheMagnifierReadsTheFrozenPicture) {
  start();
  tool->mouseMoved({60, 200});  // in window A (red)
  EXPECT_TRUE(tool->previewView()->isVisibleTo(tool));
  EXPECT_EQ(tool->previewColorLabel()->text(), QStringLiteral("RGB:#ff0000"));
  EXPECT_EQ(tool->previewPositionLabel()->text(), QStringLiteral("坐标：(60, 200)"));
  EXPECT_EQ(tool->previewImage().size(), QSize(24, 20));
  tool->mouseMoved({0, 0});
  EXPECT_EQ(tool->previewImage().size(), QSize(12, 10));
  EXPECT_EQ(tool->previewImageViewFrame(), QRectF(60, 50, 60, 50));
  tool->mouseMoved({5, 5});
  EXPECT_EQ(tool->previewColorLabel()->text(), QStringLiteral("RGB:#808080"));
  // Off the picture (the top-right corner's pixel column is outside): the colour stays.
  tool->mouseMoved({kShotW - 60, kShotH - 60});
  tool->mouseMoved({kShotW, kShotH});
  EXPECT_EQ(tool->previewColorLabel()->text(), QStringLiteral("RGB:#808080"));
  tool->mouseMoved({kShotW + 50, kShotH + 50});
  EXPECT_EQ(tool->previewColorLabel()->text(), QStringLiteral("RGB:#808080"));
  EXPECT_TRUE(tool->previewImage().isNull());
  // Hidden once a region is chosen.
  dragRegion({100, 100}, {200, 200});
  EXPECT_FALSE(tool->previewView()->isVisibleTo(tool));
}

TEST_F(ScreenshotToolTest, OnADoubleDensityScreenTheSampleHasTwiceThePixels) {
  auto source = std::make_unique<ShotFakeSource>(2);
  tool->setScreenCaptureSource(std::move(source));
  start();
  EXPECT_EQ(tool->totalScreenImage().size(), QSize(800, 600));
  tool->mouseMoved({60, 200});
  EXPECT_EQ(tool->previewImage().size(), QSize(48, 40));
  EXPECT_EQ(tool->previewColorLabel()->text(), QStringLiteral("RGB:#ff0000"));
  dragRegion({100, 100}, {150, 130});
  EXPECT_EQ(tool->shotImageArray()[0].size(), QSize(100, 60));
  EXPECT_EQ(tool->shotImageArray()[0].devicePixelRatio(), 2);
}

// ---- the overlay's picture

TEST_F(ScreenshotToolTest, OverlayGolden) {
  start();
  tool->mouseMoved({50, 50});
  tool->mouseDown({50, 50});
  tool->mouseDragged({150, 120});
  tool->mouseDragged({250, 220});
  drain();
  // While dragging: the dimmed screen, the region, its size and the magnifier.
  orbuitest::expectMatchesGolden(tool, "screenshot_overlay");
  tool->mouseUp({250, 220});
}

}  // namespace screenshottest
