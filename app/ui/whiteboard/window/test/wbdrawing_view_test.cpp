// The drawing input view over a recording delegate: the pencil's batches on
// the models' clock, the previews and their looks, the mouse as a pan, and
// a pan that is lost.
#include <gtest/gtest.h>

#include <QDialog>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QtTest/QTest>

#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "gui_fixture.h"
#include "mtlogtest/debug_log_capture.h"
#include "wb/boardpath.h"
#include "whiteboard/window/drawingview.h"

namespace wbdrawing_view_local {

using orbui::DrawingView;
using orbui::DrawingViewDelegate;
using Method = DrawingViewDelegate::Method;
using State = DrawingView::PanState;

// One report of the view, its arguments copied.
struct Report {
  // Decides which other fields carry meaning: the figure and drag reports use a and b, the
  // single-point reports a alone, and DrawPoints the points, id and finished flag.
  Method method;
  QPointF a, b;                 // the points (or point and vector)
  std::vector<QPointF> points;  // DrawPoints
  std::string id;
  bool finished = false;
};

// Stands in for the page and notes the calls in the order they arrive, so a test can check the
// sequence as well as the arguments.
class RecordingDelegate : public DrawingViewDelegate {
 public:
  std::set<Method> lacking;
  std::vector<Report> reports;

  // Everything is answered unless a test puts the method into lacking, which lets it play a
  // delegate without that method and see what the view does with its data.
  bool respondsTo(Method m) const override { return lacking.count(m) == 0; }
  void drawingViewDrawAtBeginPointEndPoint(DrawingView*, QPointF begin, QPointF end) override {
    reports.push_back({Method::DrawAtBeginPointEndPoint, begin, end, {}, {}, false});
  }
  void drawingViewDrawPoints(DrawingView*, const std::vector<QPointF>& points, const std::string& id,
                             bool finished) override {
    // The points are copied because the view hands over a reference and empties its own array once
    // a batch is delivered.
    reports.push_back({Method::DrawPoints, {}, {}, points, id, finished});
  }
  void drawingViewLongPressAtPoint(DrawingView*, QPointF p) override {
    reports.push_back({Method::LongPressAtPoint, p, {}, {}, {}, false});
  }
  void drawingViewTouchesAtPoint(DrawingView*, QPointF p) override {
    reports.push_back({Method::TouchesAtPoint, p, {}, {}, {}, false});
  }
  void drawingViewTouchesBeganAtPoint(DrawingView*, QPointF p) override {
    reports.push_back({Method::TouchesBeganAtPoint, p, {}, {}, {}, false});
  }
  void drawingViewTouchesMovedAtPoint(DrawingView*, QPointF p, QPointF v) override {
    reports.push_back({Method::TouchesMovedAtPoint, p, v, {}, {}, false});
  }
  void drawingViewTouchesEndedAtPoint(DrawingView*, QPointF p, QPointF v) override {
    reports.push_back({Method::TouchesEndedAtPoint, p, v, {}, {}, false});
  }

  // Returns copies in order of arrival, so the result stays valid when more reports come in or the
  // list is cleared.
  std::vector<Report> of(Method m) const {
    std::vector<Report> out;
    for (const Report& r : reports)
      if (r.method == m) out.push_back(r);
    return out;
  }
};

// The regions the view was painted with.
class PaintRecorder : public QObject {
 public:
  std::vector<QRegion> regions;
  // Returning false passes the event on, so the view still paints; the recorder only looks. The
  // type is checked before the cast because the filter sees the view's other events too.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) regions.push_back(static_cast<QPaintEvent*>(event)->region());
    return false;
  }
};

// Takes its points by value, so the caller's list stays in pointer coordinates. With the offset of
// 16, the point (10, 10) becomes (10, 26).
std::vector<QPointF> Shifted(std::vector<QPointF> points) {
  for (QPointF& p : points) p.ry() += DrawingView::kPencilOffsetY;
  return points;
}

// A MoveTo starts a new piece of the path, so the count tells how many separate strokes the
// preview holds.
int MoveToCount(const wb::BoardPath& path) {
  int n = 0;
  for (const wb::PathElement& e : path.elements())
    if (e.kind == wb::PathElement::MoveTo) ++n;
  return n;
}

// The view painted alone on transparent.
QImage Painted(DrawingView& view) {
  QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  // Leaves out DrawWindowBackground, so the pixels that get ink come from the view's own painting
  // and not from a background fill.
  view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  // In the premultiplied format a half-transparent red is stored with a red of about 128. After
  // the conversion the tests can compare colour values whatever the alpha.
  return image.convertToFormat(QImage::Format_ARGB32);  // colours unpremultiplied
}

// Pixels of the image that are not transparent.
int InkedPixels(const QImage& image) {
  // Any alpha above zero counts, so the soft antialiased edge of a line is included.
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) > 0) ++n;
  return n;
}

// The inked rows of column x.
int InkedRowsAt(const QImage& image, int x) {
  // Measures the thickness of a horizontal stroke at one column, soft edge rows included.
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    if (qAlpha(image.pixel(x, y)) > 0) ++n;
  return n;
}

// Puts one drawing view into a plain host window with the recorder as its delegate. Tests drive it
// either through the gesture methods directly or through mouse events, and move the clock to make
// the pencil's ticks happen.
class WbDrawingViewTest : public orbuitest::PlainGuiTest {
 protected:
  void SetUp() override {
    orbuitest::PlainGuiTest::SetUp();
    host_ = std::make_unique<QWidget>();
    host_->resize(400, 300);
    // The host owns the view as its Qt child, so the raw pointer is good only while host_ lives
    // and must not be deleted here.
    view_ = new DrawingView(host_.get());
    view_->setGeometry(0, 0, 400, 300);
    view_->delegate = &delegate_;
    view_->lineColor = QColor(255, 0, 0);
    view_->lineWidth = 2;
    view_->totalScale = 1;
    host_->show();
    drain();
  }
  void TearDown() override {
    // The dialog goes first because it is a child of the host. Were the host destroyed first, it
    // would delete the dialog, and the unique_ptr would then delete it a second time.
    dialog_.reset();
    host_.reset();
    orbuitest::PlainGuiTest::TearDown();
  }

  // A pan of the recognizer: began at the first point, changed at the rest.
  void Pan(const std::vector<QPointF>& points) {
    view_->panGesture(State::Began, points.front());
    for (size_t i = 1; i < points.size(); ++i) view_->panGesture(State::Changed, points[i]);
  }
  void Press(QPoint p) { QTest::mousePress(view_, Qt::LeftButton, Qt::NoModifier, p); }
  // The event is built by hand so that a test chooses which buttons are held during the move: the
  // view must tell a drag from a move with no button or with another one. sendEvent() delivers it
  // before returning.
  void Move(QPoint p, Qt::MouseButtons buttons = Qt::LeftButton) {
    QMouseEvent move(QEvent::MouseMove, QPointF(p), view_->mapToGlobal(QPointF(p)), Qt::NoButton, buttons,
                     Qt::NoModifier);
    QApplication::sendEvent(view_, &move);
  }
  void Release(QPoint p) { QTest::mouseRelease(view_, Qt::LeftButton, Qt::NoModifier, p); }
  // The delegate heard exactly these reports (their methods and points).
  void ExpectReports(const std::vector<Report>& want) {
    // The count is checked before the loop indexes the reports. Being an ASSERT in a helper, it
    // ends the helper and not the calling test.
    ASSERT_EQ(delegate_.reports.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(delegate_.reports[i].method, want[i].method);
      EXPECT_EQ(delegate_.reports[i].a, want[i].a);
      EXPECT_EQ(delegate_.reports[i].b, want[i].b);
    }
  }

  RecordingDelegate delegate_;
  std::unique_ptr<QWidget> host_;
  std::unique_ptr<QDialog> dialog_;
  DrawingView* view_ = nullptr;
};

// ---- the pencil

TEST_F(WbDrawingViewTest, AStrokeShorterThanOneTickIsOneFinishedBatchFromTheBeginPoint) {
  Pan({{10, 10}, {20, 15}, {30, 25}});
  EXPECT_TRUE(view_->isDrawingPencil());
  EXPECT_FALSE(view_->pencilEntityId.empty());
  // The clock has not moved, so the points are still waiting in the view; nothing is sent at the
  // moment a point arrives.
  EXPECT_TRUE(delegate_.of(Method::DrawPoints).empty());
  view_->panGesture(State::Ended, {31, 26});
  const auto batches = delegate_.of(Method::DrawPoints);
  ASSERT_EQ(batches.size(), 1u);
  EXPECT_TRUE(batches[0].finished);
  // The points lie 16 below the pointer; the end point itself adds none.
  EXPECT_EQ(batches[0].points, Shifted({{10, 10}, {20, 15}, {30, 25}}));
  EXPECT_EQ(batches[0].id.size(), 36u);
  EXPECT_FALSE(view_->isDrawingPencil());
  EXPECT_TRUE(view_->pencilEntityId.empty());
  EXPECT_TRUE(view_->pointsArray.empty());
  // Both points are kept with the pencil's offset: (10, 10) is stored as (10, 26). The last moved
  // point comes from the last change at (30, 25), not from the end at (31, 26).
  EXPECT_EQ(view_->beginPoint, QPointF(10, 26));
  EXPECT_EQ(view_->lastMovedPoint, QPointF(30, 41));
}

TEST_F(WbDrawingViewTest, BatchesComeEveryTickThatSawPointsAndTheEndAlwaysSends) {
  // The ticks start here and keep repeating. The first sends the begin point, the second finds
  // nothing, the third sends the two moves together, the fourth finds nothing again, and the end
  // then sends an empty batch with the finished flag so that the receiver can close the stroke.
  view_->panGesture(State::Began, {5, 5});
  advance(DrawingView::kPencilPeriodMs);  // the begin point alone
  advance(DrawingView::kPencilPeriodMs);  // nothing new: nothing sent
  view_->panGesture(State::Changed, {6, 7});
  view_->panGesture(State::Changed, {8, 9});
  // Stops one millisecond short of the tick, then takes the last one separately, which pins the
  // moment of sending to the period itself.
  advance(DrawingView::kPencilPeriodMs - 1);
  EXPECT_EQ(delegate_.of(Method::DrawPoints).size(), 1u);
  advance(1);
  advance(DrawingView::kPencilPeriodMs);  // nothing new again
  view_->panGesture(State::Ended, {8, 9});
  const auto batches = delegate_.of(Method::DrawPoints);
  struct Want {
    std::vector<QPointF> points;
    bool finished;
  };
  const std::vector<Want> want = {
      {Shifted({{5, 5}}), false},
      {Shifted({{6, 7}, {8, 9}}), false},
      {{}, true},  // the end sends even with no points left
  };
  ASSERT_EQ(batches.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(batches[i].points, want[i].points);
    EXPECT_EQ(batches[i].finished, want[i].finished);
    // All batches of a stroke share one id, the receiver's means of joining them into one line,
    // and this includes the empty last batch.
    EXPECT_EQ(batches[i].id, batches[0].id);
  }
  // No timer is left: later ticks send nothing.
  advance(5 * DrawingView::kPencilPeriodMs);
  EXPECT_EQ(delegate_.of(Method::DrawPoints).size(), want.size());
}

TEST_F(WbDrawingViewTest, TwoStrokesWithoutAClearStayInThePreviewWithTwoIds) {
  Pan({{10, 10}, {50, 10}});
  view_->panGesture(State::Ended, {50, 10});
  Pan({{10, 100}, {50, 100}});
  view_->panGesture(State::Ended, {50, 100});
  const auto batches = delegate_.of(Method::DrawPoints);
  ASSERT_EQ(batches.size(), 2u);
  // A new begin takes a new id although the preview was not cleared, so the receiver does not join
  // the two strokes.
  EXPECT_NE(batches[0].id, batches[1].id);
  EXPECT_EQ(batches[1].points, Shifted({{10, 100}, {50, 100}}));
  ASSERT_NE(view_->previewPath(), nullptr);
  // The second stroke opens its own piece of the path; with a single MoveTo a line would run from
  // the end of the first stroke to the start of the second.
  EXPECT_EQ(MoveToCount(*view_->previewPath()), 2);
  EXPECT_EQ(view_->previewPath()->lineJoin, wb::LineJoin::Round);
  EXPECT_EQ(view_->previewPath()->lineCap, wb::LineCap::Round);
  // Both strokes are painted.
  const QImage image = Painted(*view_);
  // The strokes were made at y 10 and 100 and are painted 16 lower, so the pixels to look at lie
  // in rows 26 and 116.
  EXPECT_GT(qAlpha(image.pixel(30, 26)), 0);
  EXPECT_GT(qAlpha(image.pixel(30, 116)), 0);

  view_->clearDrawingView();
  EXPECT_EQ(view_->previewPath(), nullptr);
  EXPECT_EQ(InkedPixels(Painted(*view_)), 0);
}

TEST_F(WbDrawingViewTest, AClearInTheMiddleOfAStrokeDropsTheRestOfIt) {
  Pan({{10, 10}, {20, 20}});
  // A clear ends the stroke without reporting it. The changes and the end that follow belong to no
  // stroke and are ignored until the next begin; even the end, which otherwise sends a batch,
  // stays silent.
  view_->clearDrawingView();
  EXPECT_FALSE(view_->isDrawingPencil());
  EXPECT_TRUE(view_->pencilEntityId.empty());
  view_->panGesture(State::Changed, {30, 30});
  advance(DrawingView::kPencilPeriodMs);
  view_->panGesture(State::Ended, {30, 30});
  EXPECT_TRUE(delegate_.of(Method::DrawPoints).empty());
  EXPECT_EQ(view_->previewPath(), nullptr);
  EXPECT_TRUE(view_->pointsArray.empty());
  // The next stroke is whole again.
  Pan({{100, 100}, {110, 100}});
  view_->panGesture(State::Ended, {110, 100});
  ASSERT_EQ(delegate_.of(Method::DrawPoints).size(), 1u);
  EXPECT_EQ(delegate_.of(Method::DrawPoints)[0].points, Shifted({{100, 100}, {110, 100}}));
}

TEST_F(WbDrawingViewTest, ADelegateWithoutDrawPointsKeepsThePoints) {
  // With no one to take the batch, neither the tick nor the end may empty the array, so both
  // points are still there afterwards. The stroke itself ends all the same.
  delegate_.lacking = {Method::DrawPoints};
  Pan({{10, 10}, {20, 20}});
  advance(DrawingView::kPencilPeriodMs);
  view_->panGesture(State::Ended, {20, 20});
  EXPECT_TRUE(delegate_.reports.empty());
  EXPECT_EQ(view_->pointsArray, Shifted({{10, 10}, {20, 20}}));
  EXPECT_FALSE(view_->isDrawingPencil());
  // The next stroke's begin empties them.
  view_->panGesture(State::Began, {40, 40});
  EXPECT_EQ(view_->pointsArray, Shifted({{40, 40}}));
}

TEST_F(WbDrawingViewTest, WithoutADelegateNothingBreaks) {
  view_->delegate = nullptr;
  // The types cover the different ways of reporting: a figure at its end, the pencil's timed
  // batches, and the two drags. The clock is moved between them so that the pencil's tick also
  // meets the null delegate.
  for (int32_t type : {orbui::DrawingLine, orbui::DrawingPencil, orbui::DrawingDragImage, orbui::DrawingDragScreen}) {
    view_->drawingType = type;
    Press({10, 10});
    Move({20, 20});
    advance(DrawingView::kPencilPeriodMs);
    Release({20, 20});
  }
  EXPECT_FALSE(view_->isDrawingPencil());
}

// ---- the figures

TEST_F(WbDrawingViewTest, FiguresArePreviewedInTheSpannedRectangleAndReportedAtTheEnd) {
  struct Case {
    int32_t type;
    QPointF begin, end;
    wb::Rect bounds;  // of the preview
  };
  // The preview's origin takes the smaller coordinate on each axis. From (200, 150) to (120, 100)
  // this gives the origin (120, 100) and the size 80 by 50, so a size never comes out negative
  // whichever way the pointer went.
  const std::vector<Case> cases = {
      // Dragged up and to the left: the origin is the pointer, the size the absolute differences.
      {orbui::DrawingRectangle, {200, 150}, {120, 100}, {120, 100, 80, 50}},
      {orbui::DrawingRectangle, {10, 20}, {60, 90}, {10, 20, 50, 70}},
      {orbui::DrawingCircle, {200, 150}, {100, 50}, {100, 50, 100, 100}},
      {orbui::DrawingRectangleErase, {50, 50}, {10, 90}, {10, 50, 40, 40}},
      {orbui::DrawingChooseImage, {30, 30}, {130, 10}, {30, 10, 100, 20}},
      {orbui::DrawingLine, {200, 150}, {100, 50}, {100, 50, 100, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // Reports and preview are emptied for each case, since the view and the delegate are shared by
    // the whole loop.
    delegate_.reports.clear();
    view_->clearDrawingView();
    view_->drawingType = c.type;
    Pan({c.begin, (c.begin + c.end) / 2, c.end});
    ASSERT_NE(view_->previewPath(), nullptr);
    const wb::Rect bounds = view_->previewPath()->bounds();
    EXPECT_NEAR(bounds.x, c.bounds.x, 1e-9);
    EXPECT_NEAR(bounds.y, c.bounds.y, 1e-9);
    EXPECT_NEAR(bounds.width, c.bounds.width, 1e-9);
    EXPECT_NEAR(bounds.height, c.bounds.height, 1e-9);
    EXPECT_FALSE(view_->isDrawingPencil());
    // Ends one point beyond the last move, so the reported end can be told from the previewed one:
    // the report has to carry the point of the end event itself.
    view_->panGesture(State::Ended, c.end + QPointF(1, 1));
    const auto figures = delegate_.of(Method::DrawAtBeginPointEndPoint);
    ASSERT_EQ(figures.size(), 1u);
    EXPECT_EQ(figures[0].a, c.begin);
    EXPECT_EQ(figures[0].b, c.end + QPointF(1, 1));
    // The figure is the sole report; its begin and moves are shown in the preview and must not
    // reach the delegate as drags or batches.
    EXPECT_EQ(delegate_.reports.size(), 1u);
  }
}

TEST_F(WbDrawingViewTest, ALineKeepsOnlyItsLastSegment) {
  view_->drawingType = orbui::DrawingLine;
  // The path is rebuilt at each move from the begin point to the pointer. After four points it
  // holds (10, 10) to (70, 80), and the stops at (50, 50) and (90, 30) have left no trace, unlike
  // in a pencil stroke.
  Pan({{10, 10}, {50, 50}, {90, 30}, {70, 80}});
  ASSERT_NE(view_->previewPath(), nullptr);
  const auto& elements = view_->previewPath()->elements();
  ASSERT_EQ(elements.size(), 2u);
  EXPECT_EQ(elements[0].kind, wb::PathElement::MoveTo);
  EXPECT_EQ(elements[0].p.x, 10);
  EXPECT_EQ(elements[1].kind, wb::PathElement::LineTo);
  EXPECT_EQ(elements[1].p.x, 70);
  EXPECT_EQ(elements[1].p.y, 80);
}

TEST_F(WbDrawingViewTest, TheDashedPreviewIgnoresWidthColourAndScale) {
  for (int32_t type : {orbui::DrawingRectangleErase, orbui::DrawingChooseImage}) {
    SCOPED_TRACE(type);
    view_->clearDrawingView();
    view_->drawingType = type;
    Pan({{40, 40}, {140, 120}});
    view_->lineWidth = 2;
    view_->lineColor = QColor(255, 0, 0);
    view_->totalScale = 1;
    const QImage first = Painted(*view_);
    view_->lineWidth = 30;
    view_->lineColor = QColor(0, 255, 0);
    view_->totalScale = 4;
    const QImage second = Painted(*view_);
    EXPECT_EQ(first, second);
    // A thin dashed line in the selection colour: the top edge (y 40, split
    // over rows 39 and 40) has gaps, and nothing lies 3 pixels off it.
    int inked = 0, gaps = 0;
    // Covers the columns 44 to 135 of an edge running from 40 to 140, keeping clear of the
    // corners, where the vertical sides would put ink into the gaps and the rows above and below.
    for (int x = 44; x < 136; ++x) {
      // Takes the stronger of the two rows the edge falls on, so the test does not depend on which
      // of them gets more of the line.
      const QRgb px =
          qAlpha(second.pixel(x, 39)) >= qAlpha(second.pixel(x, 40)) ? second.pixel(x, 39) : second.pixel(x, 40);
      // Columns with an alpha of 1 to 100 count as neither dash nor gap; they are the soft ends of
      // a dash, where the colour is too faint to compare.
      if (qAlpha(px) > 100) {
        ++inked;
        EXPECT_EQ(qRed(px), 0);
        EXPECT_NEAR(qGreen(px), 175, 3);
        EXPECT_NEAR(qBlue(px), 242, 3);
      } else if (qAlpha(px) == 0) {
        ++gaps;
      }
      EXPECT_EQ(qAlpha(second.pixel(x, 36)), 0);
      EXPECT_EQ(qAlpha(second.pixel(x, 43)), 0);
    }
    EXPECT_GT(inked, 20);
    EXPECT_GT(gaps, 20);
  }
}

TEST_F(WbDrawingViewTest, ThePreviewWidthIsLineWidthTimesTotalScaleAndZeroIsTheThinnestLine) {
  struct Case {
    int32_t type;
    uint32_t lineWidth;
    double totalScale;
    int minRows, maxRows;  // inked rows across the horizontal stroke
  };
  // Width times scale gives the line: 4 x 2 = 8 is expected to cover 8 to 10 rows and 3 x 2 = 6
  // covers 6 to 8, the extra rows being soft edges. 10 x 0 = 0 must still leave a visible line of
  // 1 or 2 rows.
  const std::vector<Case> cases = {
      {orbui::DrawingLine, 4, 2, 8, 10},  {orbui::DrawingLine, 10, 0, 1, 2},      {orbui::DrawingPencil, 10, 0, 1, 2},
      {orbui::DrawingPencil, 3, 2, 6, 8}, {orbui::DrawingRectangle, 10, 0, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.type << " " << c.lineWidth << " x " << c.totalScale);
    view_->clearDrawingView();
    view_->drawingType = c.type;
    view_->lineWidth = c.lineWidth;
    view_->totalScale = c.totalScale;
    view_->lineColor = QColor(0, 0, 255);
    // A horizontal stroke at y 100.5 (the pencil's 16 below accounted for).
    const double y = c.type == orbui::DrawingPencil ? 84.5 : 100.5;
    Pan({{50.5, y}, {150.5, y}});
    // Ending the stroke stops its ticks but keeps the preview, which stays until a clear, so it
    // can still be painted and measured.
    if (c.type == orbui::DrawingPencil) view_->panGesture(State::Ended, {150.5, y});
    const QImage image = Painted(*view_);
    const int rows = InkedRowsAt(image, 100);
    EXPECT_GE(rows, c.minRows);
    EXPECT_LE(rows, c.maxRows);
    EXPECT_EQ(qBlue(image.pixel(100, 100)), 255);
    EXPECT_EQ(qRed(image.pixel(100, 100)), 0);
  }
}

TEST_F(WbDrawingViewTest, AStrokePaintedFrameByFrameLooksLikeItPaintedAtOnce) {
  view_->lineWidth = 3;
  view_->totalScale = 2;
  std::vector<QPointF> points;
  // Forty points seven pixels apart on a sine wave give the stroke many bends and joins, the
  // places where painting it piece by piece could look different.
  for (int i = 0; i < 40; ++i) points.push_back({40.0 + 7 * i, 60 + 40 * std::sin(i / 4.0)});
  // Frame by frame: a paint after every move (each paints only the new batch).
  view_->panGesture(State::Began, points[0]);
  for (size_t i = 1; i < points.size(); ++i) {
    view_->panGesture(State::Changed, points[i]);
    (void)Painted(*view_);
  }
  const QImage frames = Painted(*view_);
  // At once: the same stroke in a fresh preview, painted once.
  view_->clearDrawingView();
  Pan(points);
  // The same points painted in one go are the reference; each frame before had to add its new
  // piece to what was already painted.
  const QImage once = Painted(*view_);
  int differing = 0;
  for (int y = 0; y < once.height(); ++y)
    for (int x = 0; x < once.width(); ++x)
      if (std::abs(qAlpha(once.pixel(x, y)) - qAlpha(frames.pixel(x, y))) > 64) ++differing;
  const int inked = InkedPixels(once);
  // Guards the comparison that follows: with next to no ink, few differing pixels would say
  // nothing.
  EXPECT_GT(inked, 1000);
  EXPECT_LT(differing, inked / 100);
  // A translucent colour is painted whole every frame.
  view_->lineColor = QColor(0, 0, 255, 128);
  const QImage translucent = Painted(*view_);
  // Samples a joint between two segments. Drawn piece by piece, two half-transparent layers would
  // add up there to an alpha of about 192; painted as one path it stays at 128.
  EXPECT_NEAR(qAlpha(translucent.pixel(static_cast<int>(points[5].x()), static_cast<int>(points[5].y() + 16))), 128, 2);
}

// ---- the drags

TEST_F(WbDrawingViewTest, APictureDragReportsEachMoveSinceTheLastOne) {
  view_->drawingType = orbui::DrawingDragImage;
  Pan({{10, 10}, {15, 20}, {25, 22}});
  view_->panGesture(State::Ended, {30, 30});
  // Every vector is counted from the previous point, not from the begin: (15, 20) to (25, 22)
  // gives (10, 2), and the end at (30, 30) gives (5, 8). Added up they make (20, 20), the whole
  // way from the start.
  const std::vector<Report> want = {
      {Method::TouchesBeganAtPoint, {10, 10}, {}, {}, {}, false},
      {Method::TouchesMovedAtPoint, {15, 20}, {5, 10}, {}, {}, false},
      {Method::TouchesMovedAtPoint, {25, 22}, {10, 2}, {}, {}, false},
      {Method::TouchesEndedAtPoint, {30, 30}, {5, 8}, {}, {}, false},
  };
  ExpectReports(want);
  // A drag keeps the pointer's own position; the pencil's offset of 16 is not applied.
  EXPECT_EQ(view_->beginPoint, QPointF(10, 10));
  EXPECT_EQ(view_->previewPath(), nullptr);
}

TEST_F(WbDrawingViewTest, ABoardDragLeavesTheViewsPointsAlone) {
  // The two points get values that the pan does not pass through, so any write to them during the
  // board drag would show at the end.
  view_->beginPoint = {1, 2};
  view_->lastMovedPoint = {3, 4};
  view_->drawingType = orbui::DrawingDragScreen;
  Pan({{10, 10}, {15, 20}});
  view_->panGesture(State::Ended, {30, 30});
  ASSERT_EQ(delegate_.reports.size(), 3u);
  EXPECT_EQ(delegate_.reports[0].method, Method::TouchesBeganAtPoint);
  EXPECT_EQ(delegate_.reports[0].a, QPointF(10, 10));
  EXPECT_EQ(delegate_.reports[1].method, Method::TouchesMovedAtPoint);
  EXPECT_EQ(delegate_.reports[1].a, QPointF(15, 20));
  EXPECT_EQ(delegate_.reports[2].method, Method::TouchesEndedAtPoint);
  EXPECT_EQ(delegate_.reports[2].a, QPointF(30, 30));
  EXPECT_EQ(view_->beginPoint, QPointF(1, 2));
  EXPECT_EQ(view_->lastMovedPoint, QPointF(3, 4));
}

TEST_F(WbDrawingViewTest, ALongPressIsReportedWhenItBegins) {
  view_->longPressGesture(State::Began, {7, 8});
  // The change and the end use another point than the begin, so a report sent from either would be
  // seen in the count or in its position.
  view_->longPressGesture(State::Changed, {9, 9});
  view_->longPressGesture(State::Ended, {9, 9});
  ASSERT_EQ(delegate_.reports.size(), 1u);
  EXPECT_EQ(delegate_.reports[0].method, Method::LongPressAtPoint);
  EXPECT_EQ(delegate_.reports[0].a, QPointF(7, 8));
}

// ---- the mouse

TEST_F(WbDrawingViewTest, AClickReportsATouchWhateverTheType) {
  for (int32_t type :
       {orbui::DrawingLine, orbui::DrawingCircle, orbui::DrawingRectangle, orbui::DrawingRectangleErase,
        orbui::DrawingPencil, orbui::DrawingDragImage, orbui::DrawingChooseImage, orbui::DrawingDragScreen}) {
    SCOPED_TRACE(type);
    delegate_.reports.clear();
    view_->drawingType = type;
    // A click has no move between press and release, so no pan begins, and even the pencil sends
    // no batch for it.
    QTest::mouseClick(view_, Qt::LeftButton, Qt::NoModifier, QPoint(33, 44));
    drain();
    ASSERT_EQ(delegate_.reports.size(), 1u);
    EXPECT_EQ(delegate_.reports[0].method, Method::TouchesAtPoint);
    EXPECT_EQ(delegate_.reports[0].a, QPointF(33, 44));
    EXPECT_FALSE(view_->isDrawingPencil());
  }
}

TEST_F(WbDrawingViewTest, TheFirstMoveBeginsThePanAtThePressPoint) {
  view_->drawingType = orbui::DrawingDragImage;
  Press({50, 50});
  // The view learns that a press is a drag only with this first move, so one move makes two
  // reports: the begin at the stored press point (50, 50), then the move to (60, 70) with the
  // vector (10, 20). Beginning at (60, 70) would lose that first stretch.
  Move({60, 70});
  Move({80, 90});
  Release({85, 95});
  const std::vector<Report> want = {
      {Method::TouchesAtPoint, {50, 50}, {}, {}, {}, false},
      {Method::TouchesBeganAtPoint, {50, 50}, {}, {}, {}, false},
      {Method::TouchesMovedAtPoint, {60, 70}, {10, 20}, {}, {}, false},
      {Method::TouchesMovedAtPoint, {80, 90}, {20, 20}, {}, {}, false},
      {Method::TouchesEndedAtPoint, {85, 95}, {5, 5}, {}, {}, false},
  };
  ExpectReports(want);
}

TEST_F(WbDrawingViewTest, AMouseStrokeIsDeliveredFromThePressPoint) {
  Press({50, 50});
  Move({52, 51});
  Move({55, 53});
  // The pencil's ticks run from the first move, which also supplied the press point. The tick
  // sends those three points, and the later move to (60, 58) is left for the finished batch; the
  // release at the same place adds no further point.
  advance(DrawingView::kPencilPeriodMs);
  Move({60, 58});
  Release({60, 58});
  const auto batches = delegate_.of(Method::DrawPoints);
  ASSERT_EQ(batches.size(), 2u);
  EXPECT_EQ(batches[0].points, Shifted({{50, 50}, {52, 51}, {55, 53}}));
  EXPECT_FALSE(batches[0].finished);
  EXPECT_EQ(batches[1].points, Shifted({{60, 58}}));
  EXPECT_TRUE(batches[1].finished);
  EXPECT_EQ(batches[0].id, batches[1].id);
  EXPECT_FALSE(view_->isDrawingPencil());
}

TEST_F(WbDrawingViewTest, APressAndReleaseWithoutAMoveIsOnlyATouch) {
  view_->drawingType = orbui::DrawingRectangle;
  Press({50, 50});
  Release({50, 50});
  // A move with no button held after the release must not start a pan from the old press point.
  Move({70, 70}, Qt::NoButton);
  ASSERT_EQ(delegate_.reports.size(), 1u);
  EXPECT_EQ(delegate_.reports[0].method, Method::TouchesAtPoint);
  EXPECT_EQ(view_->previewPath(), nullptr);
}

TEST_F(WbDrawingViewTest, OtherButtonsNeitherTouchNorDraw) {
  QTest::mousePress(view_, Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
  // The move carries the right button as held, so a pan begun by any button at all would be
  // noticed here.
  Move({20, 20}, Qt::RightButton);
  QTest::mouseRelease(view_, Qt::RightButton, Qt::NoModifier, QPoint(20, 20));
  EXPECT_TRUE(delegate_.reports.empty());
  EXPECT_FALSE(view_->isDrawingPencil());
}

TEST_F(WbDrawingViewTest, ThePressAndThePansStatesAreLogged) {
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "wbdrawing_log.txt", {{"MDL_MTAPI_BS", "mtapi"}},
                                 [this] { drain(); });
  view_->drawingType = orbui::DrawingLine;
  Press({50, 50});
  Move({60, 70});
  Release({61, 71});
  view_->longPressGesture(State::Began, {3, 4});
  // The capture is stopped before its text is read. The expected lines show a begin logged as
  // state 1, at the press point, and an end as state 3.
  log.Stop();
  for (const char* line :
       {"DrawingView mouseDown mousePoint={50, 50}", "DrawingView panGesture state=1, point={50, 50}",
        "DrawingView panGesture state=3, point={61, 71}", "DrawingView longPressGesture state=1, point={3, 4}"}) {
    EXPECT_NE(log.Text().find(line), std::string::npos) << line;
  }
  EXPECT_EQ(log.Errors(), "");
}

// ---- a lost pan

TEST_F(WbDrawingViewTest, ALostPanEndsTheStrokeWithAFinishedBatch) {
  struct Case {
    const char* name;
    std::function<void()> lose;
  };
  // Seven ways to lose the pointer, with one result expected from all of them. Those that the
  // window system would cause are sent to the view as events, and the last one opens a real
  // dialog.
  const std::vector<Case> cases = {
      {"grab lost",
       [this] {
         QEvent ungrab(QEvent::UngrabMouse);
         QApplication::sendEvent(view_, &ungrab);
       }},
      {"Escape", [this] { QTest::keyClick(view_, Qt::Key_Escape); }},
      {"hidden", [this] { view_->hide(); }},
      {"page hidden", [this] { host_->hide(); }},
      {"window deactivated",
       [this] {
         QEvent deactivate(QEvent::WindowDeactivate);
         QApplication::sendEvent(view_, &deactivate);
       }},
      {"dialog over it",
       [this] {
         QEvent blocked(QEvent::WindowBlocked);
         QApplication::sendEvent(view_, &blocked);
       }},
      {"window-modal dialog opened",
       [this] {
         // The dialog has the host as its parent, as window modality blocks the windows a dialog
         // belongs to; the modality is set before the dialog is shown so that it takes effect.
         dialog_ = std::make_unique<QDialog>(host_.get());
         dialog_->setWindowModality(Qt::WindowModal);
         dialog_->show();
       }},
  };
  std::set<std::string> ids;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    delegate_.reports.clear();
    // Two of the cases hide the view or its host, so both are shown again before the next press.
    host_->show();
    view_->show();
    view_->drawingType = orbui::DrawingPencil;
    Press({50, 50});
    Move({60, 60});
    // The tick sends the press point and the first move as an unfinished batch. The move to (70,
    // 65) is still waiting when the pan is lost, so it has to come out with the finished batch
    // instead of being dropped.
    advance(DrawingView::kPencilPeriodMs);
    Move({70, 65});
    ASSERT_TRUE(view_->isDrawingPencil());
    c.lose();
    drain();
    EXPECT_FALSE(view_->isDrawingPencil());
    EXPECT_TRUE(view_->pencilEntityId.empty());
    const auto batches = delegate_.of(Method::DrawPoints);
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_FALSE(batches[0].finished);
    EXPECT_TRUE(batches[1].finished);
    EXPECT_EQ(batches[1].points, Shifted({{70, 65}}));
    EXPECT_EQ(batches[0].id, batches[1].id);
    ids.insert(batches[0].id);
    // The rest of the gesture is not seen any more.
    Move({80, 80});
    // The button still counts as held in the move just before, but without a new press neither
    // that move nor this release may open a stroke or send a third batch.
    Release({80, 80});
    advance(DrawingView::kPencilPeriodMs);
    EXPECT_EQ(delegate_.of(Method::DrawPoints).size(), 2u);
    // Closes the dialog again, so that it does not block the view in a following case.
    dialog_.reset();
    drain();
  }
  // Every lost stroke had an id of its own; a pan that carried on into the next case would repeat
  // one and make the set smaller.
  EXPECT_EQ(ids.size(), cases.size());
}

TEST_F(WbDrawingViewTest, APressAfterAReleaseNotSeenEndsTheOpenStrokeFirst) {
  Press({50, 50});
  Move({60, 60});
  // The release went to another window: the next press ends the stroke, then touches.
  Press({90, 90});
  // The open stroke is finished before the new touch is reported, so the receiver does not get the
  // touch in the middle of a stroke. The clock stood still, so both of its points come in that one
  // batch.
  const std::vector<Method> want = {Method::TouchesAtPoint, Method::DrawPoints, Method::TouchesAtPoint};
  ASSERT_EQ(delegate_.reports.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(delegate_.reports[i].method, want[i]);
  EXPECT_TRUE(delegate_.reports[1].finished);
  EXPECT_EQ(delegate_.reports[1].points, Shifted({{50, 50}, {60, 60}}));
  EXPECT_EQ(delegate_.reports[2].a, QPointF(90, 90));
  // The second press alone has not begun another stroke; that takes a move.
  EXPECT_FALSE(view_->isDrawingPencil());
  // A move with the button held begins the next stroke at the new press.
  Move({95, 95});
  Release({95, 95});
  ASSERT_EQ(delegate_.of(Method::DrawPoints).size(), 2u);
  EXPECT_EQ(delegate_.of(Method::DrawPoints)[1].points, Shifted({{90, 90}, {95, 95}}));
  EXPECT_NE(delegate_.of(Method::DrawPoints)[1].id, delegate_.of(Method::DrawPoints)[0].id);
}

TEST_F(WbDrawingViewTest, ALostPanDropsAFigure) {
  view_->drawingType = orbui::DrawingRectangle;
  Press({50, 50});
  Move({90, 80});
  ASSERT_NE(view_->previewPath(), nullptr);
  QTest::keyClick(view_, Qt::Key_Escape);
  Release({90, 80});
  // Unlike a pencil stroke, whose points may partly have been sent already, a figure is reported
  // only at its end, so losing it leaves nothing for the delegate to finish, and the preview just
  // goes.
  EXPECT_TRUE(delegate_.of(Method::DrawAtBeginPointEndPoint).empty());
  EXPECT_EQ(view_->previewPath(), nullptr);
  EXPECT_EQ(InkedPixels(Painted(*view_)), 0);
  // A picture drag that is lost still ends where the pointer was last.
  delegate_.reports.clear();
  view_->drawingType = orbui::DrawingDragImage;
  Press({10, 10});
  Move({20, 25});
  view_->hide();
  // The delegate has already heard the begin of this drag, so it must hear an end too. That end
  // comes at the last known pointer, (20, 25), and as nothing moved since, its vector is (0, 0).
  const auto ended = delegate_.of(Method::TouchesEndedAtPoint);
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended[0].a, QPointF(20, 25));
  EXPECT_EQ(ended[0].b, QPointF(0, 0));
}

// ---- the repaint

TEST_F(WbDrawingViewTest, AMoveRepaintsOnlyAroundThePreview) {
  PaintRecorder paints;
  view_->installEventFilter(&paints);
  view_->lineWidth = 4;
  view_->totalScale = 1;
  Pan({{100, 100}, {104, 102}});
  drain();
  // Forgets the paints caused by showing and starting the stroke, so the region looked at next
  // belongs to the one move that follows.
  paints.regions.clear();
  view_->panGesture(State::Changed, {108, 104});
  drain();
  ASSERT_FALSE(paints.regions.empty());
  const QRect pencilArea = paints.regions.back().boundingRect();
  EXPECT_LE(pencilArea.width(), 30);
  EXPECT_LE(pencilArea.height(), 30);
  // The new piece runs from (104, 118) to (108, 120) once the offset is added, so its middle has
  // to lie in the repainted area while the area stays within 30 by 30.
  EXPECT_TRUE(pencilArea.contains(QPoint(106, 119)));
  view_->panGesture(State::Ended, {108, 104});
  view_->clearDrawingView();

  // A rectangle: the old and the new outline.
  view_->drawingType = orbui::DrawingRectangle;
  Pan({{10, 10}, {50, 40}});
  drain();
  paints.regions.clear();
  view_->panGesture(State::Changed, {60, 30});
  drain();
  ASSERT_FALSE(paints.regions.empty());
  const QRect figureArea = paints.regions.back().boundingRect();
  // The outline shrinks from a bottom of 40 to 30 and widens from 50 to 60. The repaint has to
  // cover the old one to remove it and the new one to draw it, yet stay close around them.
  EXPECT_TRUE(figureArea.contains(QRect(10, 10, 50, 30)));
  EXPECT_LE(figureArea.right(), 70);
  EXPECT_LE(figureArea.bottom(), 50);
  EXPECT_LT(figureArea.width(), view_->width());

  // A changed look repaints the whole view.
  paints.regions.clear();
  // The width is a plain field, so the view finds out about the change at the next move. A repaint
  // of just the outline's surroundings would not be enough for a stroke whose look has changed,
  // hence the whole view.
  view_->lineWidth = 9;
  view_->panGesture(State::Changed, {61, 31});
  drain();
  ASSERT_FALSE(paints.regions.empty());
  EXPECT_EQ(paints.regions.back().boundingRect(), view_->rect());
  // The recorder is a local object, so it is taken off the view before it goes out of scope.
  view_->removeEventFilter(&paints);
}

// ---- the flipped view

TEST_F(WbDrawingViewTest, TheFlippedViewIsAPlainWidget) {
  orbui::DataMeetingFlippedView flipped;
  EXPECT_TRUE(flipped.isFlipped());
  // The view lies over the board as an input layer, so it must not fill its own background;
  // otherwise it would cover the board beneath it.
  EXPECT_TRUE(view_->testAttribute(Qt::WA_NoSystemBackground));
  EXPECT_FALSE(view_->autoFillBackground());
}

}  // namespace wbdrawing_view_local
