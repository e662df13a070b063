// The small shared controls: the slider's bar and knob, the scroll views'
// reports and wheel rules, the mask, the grey image, the button title.
#include <gtest/gtest.h>

#include <ostream>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>

#include <vector>

#include "base/ndcontrols.h"
#include "base/ndcustombuttonviewcontroller.h"
#include "gui_fixture.h"

namespace {

using orbui::CustomScroller;
using orbui::CustomTableScrollView;
using orbui::MySliderCell;
using orbui::NDBanTableScrollView;
using orbui::NDBaseScrollView;
using orbui::NDBaseScrollViewDelegate;
using orbui::NDCustomButtonViewController;
using orbui::NDImageUtil;
using orbui::NDMaskView;
using orbui::NDMaskViewDelegate;
using orbui::NDNoDragTextView;
using orbui::NDNSSplitView;
using orbui::NDTileScrollView;
using orbui::OrbViewController;
using orbui::ndAccentColor;

// Adds nothing to the plain GUI fixture: the tests build their widgets as locals, and
// BaseSliderTest derives from this class to add its parameters.
class BaseControlsTest : public orbuitest::PlainGuiTest {};

// The expected pixels belong to a slider 216 wide with range 0 to 255. In the meeting cases the 16
// wide knob leaves 200 pixels of travel: value 128 gives 128 * 200 / 255 = 100.4, so 100, and
// value 255 gives 200.
struct BaseSliderCase {
  const char* name;
  bool meeting;
  int value;  // of 0..255
  int filled;
  // Compared only in the meeting cases; otherwise it is a filler.
  int knobX;
};
// Cases print as their names.
std::ostream& operator<<(std::ostream& os, const BaseSliderCase& c) { return os << c.name; }


class BaseSliderTest : public BaseControlsTest, public ::testing::WithParamInterface<BaseSliderCase> {};

// Checks the reported rectangles and then the painted pixels. The pixels are looked up by widget
// coordinates, which match the grabbed image at a device pixel ratio of 1.
TEST_P(BaseSliderTest, BarAndKnob) {
  const auto& c = GetParam();
  MySliderCell slider;
  slider.setRange(0, 255);
  slider.resize(216, 20);
  slider.setValue(c.value);
  slider.sliderCellIsInMeeting(c.meeting);
  // Painted (grab paints it as the screen would).
  const QImage shot = slider.grab().toImage();
  EXPECT_EQ(slider.leftBarRect().width(), c.filled);
  EXPECT_EQ(slider.leftBarRect().height(), 2);
  if (c.meeting) {
    EXPECT_EQ(slider.meetingKnobRect().x(), c.knobX);
    EXPECT_EQ(slider.meetingKnobRect().size(), QSize(16, 16));
  }
  // The bar's filled pixels are the accent colour, the rest grey.
  const int y = slider.barRect().y();
  // The sample is taken halfway along the filled part, away from the knob: x = 50 when the knob
  // starts at 100, and x = 100 when it starts at 200.
  if (c.filled > 2) {
    EXPECT_EQ(QColor(shot.pixel(c.filled / 2, y)), ndAccentColor());
  }
  // Only MinimumHasNoBlue gets here; it samples near the right end, at x = 213, where an empty bar
  // must not show the accent colour.
  if (c.filled == 0 && !c.meeting) {
    EXPECT_NE(QColor(shot.pixel(slider.width() - 3, y)), ndAccentColor());
  }
}

INSTANTIATE_TEST_SUITE_P(Slider, BaseSliderTest,
                         ::testing::Values(BaseSliderCase{"MinimumHasNoBlue", false, 0, 0, 0},
                                           BaseSliderCase{"MeetingKnobAtZero", true, 0, 0, 0},
                                           BaseSliderCase{"MeetingKnobAtMaximum16Short", true, 255, 200, 200},
                                           BaseSliderCase{"Half", true, 128, 100, 100}),
                         [](const auto& info) { return std::string(info.param.name); });

// Counts a wheel event before answering it, so a vetoed one is still seen. Returning false is the
// veto; the visible rectangles are kept in the order they are reported.
class BaseScrollProbe : public NDBaseScrollViewDelegate {
 public:
  bool allowWheel = true;
  int wheels = 0;
  std::vector<QRect> offsets;
  bool baseScrollViewWheel(NDBaseScrollView*, QWheelEvent*) override {
    ++wheels;
    return allowWheel;
  }
  void baseScrollViewDidContentOffsetChange(NDBaseScrollView*, const QRect& visible) override {
    offsets.push_back(visible);
  }
};

// Sends one wheel notch down (-120 in Qt's angle units) to the middle of the target. sendEvent
// delivers it before returning, so callers can check the scroll position at once.
void baseControlsWheelDown(QWidget* target) {
  const QPointF at(target->width() / 2.0, target->height() / 2.0);
  QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(target, &wheel);
}

// The window owns the view, and setWidget hands the content to the view. Content 2000 high in a
// 300 high view leaves about 1700 pixels to scroll, enough for every position the tests set.
template <class View>
View* baseControlsMakeScroll(QWidget* window) {
  auto* view = new View(window);
  auto* content = new QWidget();
  content->setFixedSize(200, 2000);
  view->setWidget(content);
  view->setGeometry(0, 0, 200, 300);
  return view;
}

TEST_F(BaseControlsTest, ScrollViewsReportAndObeyTheWheelRules) {
  QWidget window;
  window.resize(400, 400);
  auto* base = baseControlsMakeScroll<NDBanTableScrollView>(&window);
  auto* still = baseControlsMakeScroll<CustomTableScrollView>(&window);
  window.show();
  BaseScrollProbe probe;
  base->setDelegate(&probe);

  probe.allowWheel = false;
  baseControlsWheelDown(base->viewport());
  EXPECT_EQ(probe.wheels, 1);
  EXPECT_EQ(base->verticalScrollBar()->value(), 0) << "vetoed";
  // Still scrolls by its scroller, and reports the visible rectangle.
  base->verticalScrollBar()->setValue(150);
  // Must stop the test when nothing was reported, since back() on an empty vector is undefined.
  ASSERT_FALSE(probe.offsets.empty());
  EXPECT_EQ(probe.offsets.back().y(), 150);
  EXPECT_EQ(probe.offsets.back().height(), base->viewport()->height());
  base->verticalScrollBar()->setValue(0);
  EXPECT_EQ(probe.offsets.back().y(), 0) << "the top reached";

  probe.allowWheel = true;
  // The bar was put back to 0 above, so any positive value now comes from this wheel event.
  baseControlsWheelDown(base->viewport());
  EXPECT_GT(base->verticalScrollBar()->value(), 0);

  // This view has no delegate to veto the wheel; it has to ignore the event by itself.
  baseControlsWheelDown(still->viewport());
  EXPECT_EQ(still->verticalScrollBar()->value(), 0);
  // The probe is declared after the window and so is destroyed before it; the view must let go of
  // it first.
  base->setDelegate(nullptr);
}

// An ordinary scroll area shrinks its viewport to make room for the bars; here the viewport fills
// the contents rectangle and the bar lies inside it. The overlay bar and the view's own bar must
// follow each other, so one is set to 500 and then the other to 100.
TEST_F(BaseControlsTest, TileScrollViewRunsContentUnderTheScrollBars) {
  QWidget window;
  auto* view = baseControlsMakeScroll<NDTileScrollView>(&window);
  window.show();
  drain();
  EXPECT_EQ(view->viewport()->geometry(), view->contentsRect());
  QScrollBar* over = view->overlayScrollBar(Qt::Vertical);
  ASSERT_TRUE(over->isVisible()) << "2000 high content in a 300 high view";
  EXPECT_TRUE(view->viewport()->geometry().contains(over->geometry()));
  EXPECT_FALSE(view->overlayScrollBar(Qt::Horizontal)->isVisible());
  over->setValue(500);
  EXPECT_EQ(view->verticalScrollBar()->value(), 500);
  view->verticalScrollBar()->setValue(100);
  EXPECT_EQ(over->value(), 100);
}

class BaseMaskProbe : public NDMaskViewDelegate {
 public:
  int downs = 0;
  void ndMaskViewMouseDown(QMouseEvent*) override { ++downs; }
};

TEST_F(BaseControlsTest, MaskSwallowsPressesOfTheViewsUnderIt) {
  QWidget window;
  window.resize(300, 300);
  auto* under = new QPushButton(QStringLiteral("下面"), &window);
  under->setGeometry(10, 10, 100, 30);
  int clicked = 0;
  QObject::connect(under, &QPushButton::clicked, [&] { ++clicked; });
  // Created after the button, so it is stacked above its sibling; the clicks at (50, 25) would
  // otherwise land on the button, which spans 10 to 110 by 10 to 40.
  auto* mask = new NDMaskView(&window);
  mask->setGeometry(window.rect());
  BaseMaskProbe probe;
  mask->setDelegate(&probe);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // Through the window, as the window system delivers a click: to the
  // widget on top at that point.
  QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 25));
  // A right click is swallowed too but not reported: after both clicks the delegate has counted
  // one press.
  QTest::mouseClick(window.windowHandle(), Qt::RightButton, Qt::NoModifier, QPoint(50, 25));
  drain();
  EXPECT_EQ(clicked, 0);
  EXPECT_EQ(probe.downs, 1);
}

// A fully transparent pixel has black as its colour, so losing the alpha gives 0. White must stay
// 255, while red only has to fall strictly between, which leaves the grey weights open. A null
// image gives a null image back.
TEST_F(BaseControlsTest, GreyImageKeepsTheSizeAndTurnsTransparentBlack) {
  QImage clear(30, 20, QImage::Format_ARGB32);
  clear.fill(Qt::transparent);
  const QImage grey = NDImageUtil::getGrayImage(clear);
  ASSERT_EQ(grey.size(), QSize(30, 20));
  EXPECT_EQ(grey.format(), QImage::Format_Grayscale8);
  for (int y = 0; y < grey.height(); ++y) {
    for (int x = 0; x < grey.width(); ++x) ASSERT_EQ(qGray(grey.pixel(x, y)), 0);
  }
  QImage white(4, 4, QImage::Format_ARGB32);
  white.fill(Qt::white);
  EXPECT_EQ(qGray(NDImageUtil::getGrayImage(white).pixel(1, 1)), 255);
  QImage red(4, 4, QImage::Format_ARGB32);
  red.fill(QColor(255, 0, 0));
  const int redGrey = qGray(NDImageUtil::getGrayImage(red).pixel(1, 1));
  EXPECT_GT(redGrey, 0);
  EXPECT_LT(redGrey, 255);
  EXPECT_TRUE(NDImageUtil::getGrayImage(QImage()).isNull());
}

TEST_F(BaseControlsTest, ButtonTitleAndAMissingButton) {
  auto* util = OrbViewController::shareInstance<NDCustomButtonViewController>();
  QPushButton button;
  button.setObjectName(QStringLiteral("loginButton"));
  util->setCustomButtonWith(&button, QStringLiteral("登录"));
  EXPECT_EQ(button.text(), QStringLiteral("登录"));
  // Read from the palette, so a title colour set by a style sheet alone would not satisfy this
  // check.
  EXPECT_EQ(button.palette().color(QPalette::ButtonText), QColor(Qt::white));
  util->setCustomButtonWith(nullptr, QStringLiteral("登录"));  // logged, nothing else
}

TEST_F(BaseControlsTest, SplitViewAndNoDragTextView) {
  NDNSSplitView split(Qt::Horizontal);
  EXPECT_EQ(split.handleWidth(), 1);
  NDNoDragTextView text;
  EXPECT_FALSE(text.acceptDrops());
  // The viewport is a widget of its own and receives the drops in a scroll area, so refusing them
  // on the outer view alone is not enough.
  EXPECT_FALSE(text.viewport()->acceptDrops());
}

// The knob is inset by 4 on either side of the 16 wide scroller, so it starts at 4 and is 16 - 8 =
// 8 wide. Its length and position along the track are not checked.
TEST_F(BaseControlsTest, ThinScrollerInsetsItsKnob) {
  CustomScroller scroller(Qt::Vertical);
  scroller.setRange(0, 100);
  scroller.resize(16, 200);
  scroller.show();
  const QRect knob = scroller.knobOverlayRect();
  EXPECT_EQ(knob.left(), 4);
  EXPECT_EQ(knob.width(), 16 - 8);
}

}  // namespace
