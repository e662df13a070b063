// The picture insertion's file checks (every kind the panel offers, files
// that are no picture: a FIFO must not hang the window, a picture that would
// decode to too many bytes), the tool bar's grip when its release is lost,
// and the mouse's order of buttons under the drawing view (a second button,
// a release outside the view).

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/ndfilepanel.h"
#include "gui_fixture.h"
#include "mtapi/apistruct_structdcs.h"
#include "wbactions_fixture.h"
#include "whiteboard/window/drawingview.h"
#include "whiteboard/window/whiteboardimages.h"

namespace reviewinput_local {

// One picture insertion as it went out: its place and its size. The defaulted comparison lets a
// test check a whole list of insertions with one EXPECT_EQ.
struct PlacedPicture {
  int32_t x, y;
  uint32_t w, h;
  friend bool operator==(const PlacedPicture&, const PlacedPicture&) = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PlacedPicture. Without it a failed comparison would print the struct as raw bytes.
void PrintTo(const PlacedPicture& p, std::ostream* os) {
  *os << "(" << p.x << ", " << p.y << ", " << p.w << " x " << p.h << ")";
}

class ReviewInputInsertTest : public wbactionstest::WbActionsFixture {
 protected:
  // The file panel's seam is static and outlives the test, so it is reset here; a file name left
  // in it could otherwise reach a later test.
  void TearDown() override {
    orbui::NDFilePanel::resetSeam();
    wbactionstest::WbActionsFixture::TearDown();
  }
  // Goes the way of a user's pick: the tool button is on first, so a test can see it go off again,
  // and the file name is set before the panel starts, since the panel takes its answer from there.
  // The drain lets queued work finish before the caller checks anything.
  void ChooseInPanel(const std::string& path) {
    page->insertImageButton->setChecked(true);
    orbui::NDFilePanel::setNextFileName(QString::fromStdString(path));
    page->startInsertImagePanel();
    drain();
  }
  // Reads the insertions back from the recorded requests, in the order sent. A request whose
  // parameter 1 does not come out as the insert struct is skipped, so a missing entry can also
  // mean a parameter of another type.
  std::vector<PlacedPicture> Placed() const {
    std::vector<PlacedPicture> out;
    for (const auto& r : forwarders->RequestsOf("DCSOperInsertPicCmd")) {
      const auto info = r.as<TDCSWbInsertPicOperInfo_Api>(1);
      if (info) out.push_back({info->tPoint.iPosx, info->tPoint.iPosy, info->dwImgwidth, info->dwImgheight});
    }
    return out;
  }
  // Nobody ever opens the FIFO for writing, so a plain blocking open for reading would wait for
  // good. EXPECT is used because an ASSERT cannot stand in a function that returns a value.
  std::string MakeFifo(const std::string& name) {
    const std::string path = Home() + "/" + name;
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
    return path;
  }
};

TEST_F(ReviewInputInsertTest, EveryKindThePanelOffersIsInserted) {
  JoinT1();
  struct Case {
    const char* what;
    const char* format;
    const char* name;
  };
  for (const Case& c :
       {Case{"a BMP", "BMP", "sky.bmp"}, Case{"a JPEG", "JPG", "sky.jpg"}, Case{"a PNG", "PNG", "sky.png"}}) {
    QImage image(30, 20, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 220));
    const std::string path = Home() + "/" + c.name;
    ASSERT_TRUE(image.save(QString::fromStdString(path), c.format)) << c.what;
    // Drops the insertion of the kind before, so that the expected list holds exactly one entry.
    forwarders->Clear();
    ChooseInPanel(path);
    // The 30 x 20 image keeps its own pixel size and lands at (100, 100), whatever the file
    // format.
    EXPECT_EQ(Placed(), (std::vector<PlacedPicture>{{100, 100, 30, 20}})) << c.what;
    EXPECT_FALSE(page->insertImageButton->isChecked()) << c.what;
    // After an insertion the view is in the image dragging mode, not back at the tool used before.
    EXPECT_EQ(page->drawingView->drawingType, orbui::DrawingDragImage) << c.what;
  }
}

TEST_F(ReviewInputInsertTest, FilesThatAreNoPictureAreRefusedWithoutBlocking) {
  JoinT1();
  const std::string fifo = MakeFifo("pipe.png");
  const std::string link = Home() + "/link.png";
  // The link is itself no FIFO and has a picture's name, so only a check that follows it to its
  // target can refuse it.
  ASSERT_EQ(::symlink(fifo.c_str(), link.c_str()), 0);
  // A small file that would decode to 256 MiB.
  QImage bomb(8192, 8192, QImage::Format_Mono);
  // Equal bits compress to a small file, so the file's size alone gives nothing away. At 4 bytes a
  // pixel, 8192 x 8192 makes 268435456 bytes, which is the 256 MiB.
  bomb.fill(0);
  const std::string bombPath = Home() + "/bomb.png";
  ASSERT_TRUE(bomb.save(QString::fromStdString(bombPath), "PNG"));
  struct Case {
    const char* what;
    std::string path;
  };
  // The endings are ones a picker would accept, except for the device and the folder; /dev/zero
  // opens at once but never reaches an end when read.
  const std::vector<Case> refused = {
      {"a FIFO", fifo},           {"a FIFO named .pdf", MakeFifo("pipe.pdf")},
      {"a link to a FIFO", link}, {"a device", "/dev/zero"},
      {"a folder", Home()},       {"a PNG bomb", bombPath},
  };
  for (const Case& c : refused) {
    forwarders->Clear();
    ChooseInPanel(c.path);
    EXPECT_TRUE(Placed().empty()) << c.what;
    // Given up: the button off, the last tool back.
    EXPECT_FALSE(page->insertImageButton->isChecked()) << c.what;
    // The last tag may have no button on the bar; the check is then left out.
    if (orbui::WbImageButton* last = page->toolButton(static_cast<int>(page->lastOperationButtonTag))) {
      EXPECT_TRUE(last->isChecked()) << c.what;
    }
  }
}

// ---- the tool bar's grip

class ReviewInputGripTest : public wbactionstest::WbActionsFixture {};

TEST_F(ReviewInputGripTest, AGripReleaseNeverSeenEndsTheDragAtTheNextMove) {
  JoinT1();
  QLabel* grip = EnsureGrip();
  page->toolBarView->move(200, 60);
  SendMouse(grip, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
  SendMouse(grip, QEvent::MouseMove, QPoint(35, 45), Qt::NoButton, Qt::LeftButton);
  // The bar follows the pointer's way since the press: 200 + (35 - 5) = 230 across and 60 + (45 -
  // 5) = 100 down.
  ASSERT_EQ(page->toolBarViewLeadingConstraint, 230);
  ASSERT_EQ(page->toolBarViewTopConstraint, 100);
  // A second button pressed and let go on the way changes nothing.
  SendMouse(grip, QEvent::MouseButtonPress, QPoint(35, 45), Qt::RightButton, Qt::LeftButton | Qt::RightButton);
  SendMouse(grip, QEvent::MouseButtonRelease, QPoint(35, 45), Qt::RightButton, Qt::LeftButton);
  EXPECT_TRUE(page->isDraggingToolBar());
  // The left button went up where the grip did not see it: the next move
  // over the grip, without a button, must not drag the bar along.
  SendMouse(grip, QEvent::MouseMove, QPoint(45, 15), Qt::NoButton, Qt::NoButton);
  EXPECT_FALSE(page->isDraggingToolBar());
  // Both values are still those of the last move made with the left button held; the move without
  // a button added nothing.
  EXPECT_EQ(page->toolBarViewLeadingConstraint, 230);
  EXPECT_EQ(page->toolBarViewTopConstraint, 100);
}

// ---- the mouse under the drawing view

using orbui::DrawingView;
using orbui::DrawingViewDelegate;

// What a and b hold depends on the kind: begin and end for a figure, the point and the moved
// vector for moved and ended, the point alone in a for touch and began. A pencil report uses only
// points and finished.
struct MouseReport {
  std::string what;
  QPointF a, b;
  std::vector<QPointF> points;
  bool finished = false;
};

class MouseRecorder : public DrawingViewDelegate {
 public:
  std::vector<MouseReport> reports;
  void drawingViewDrawAtBeginPointEndPoint(DrawingView*, QPointF begin, QPointF end) override {
    reports.push_back({"figure", begin, end, {}, false});
  }
  void drawingViewDrawPoints(DrawingView*, const std::vector<QPointF>& points, const std::string&,
                             bool finished) override {
    // The points are copied into the report, because the view empties its array after the call.
    reports.push_back({"pencil", {}, {}, points, finished});
  }
  void drawingViewTouchesAtPoint(DrawingView*, QPointF p) override { reports.push_back({"touch", p, {}, {}, false}); }
  void drawingViewTouchesBeganAtPoint(DrawingView*, QPointF p) override {
    reports.push_back({"began", p, {}, {}, false});
  }
  void drawingViewTouchesMovedAtPoint(DrawingView*, QPointF p, QPointF v) override {
    reports.push_back({"moved", p, v, {}, false});
  }
  void drawingViewTouchesEndedAtPoint(DrawingView*, QPointF p, QPointF v) override {
    reports.push_back({"ended", p, v, {}, false});
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const MouseReport& r : reports) out.push_back(r.what);
    return out;
  }
};

class ReviewInputMouseTest : public orbuitest::PlainGuiTest {
 protected:
  void SetUp() override {
    orbuitest::PlainGuiTest::SetUp();
    host_ = std::make_unique<QWidget>();
    host_->resize(400, 300);
    // The host owns the view as its parent, so view_ is a plain pointer that dangles once host_ is
    // reset.
    view_ = new DrawingView(host_.get());
    view_->setGeometry(0, 0, 400, 300);
    view_->delegate = &recorder_;
    host_->show();
    drain();
  }
  void TearDown() override {
    host_.reset();
    orbuitest::PlainGuiTest::TearDown();
  }
  // A mouse event as the window system gives it: the button that changed
  // and the buttons held after it.
  void Send(QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent event(type, QPointF(p), view_->mapToGlobal(QPointF(p)), button, held, Qt::NoModifier);
    // sendEvent delivers straight to the view before it returns, with no hit test, so positions
    // outside the view arrive as well.
    QApplication::sendEvent(view_, &event);
  }
  MouseRecorder recorder_;
  std::unique_ptr<QWidget> host_;
  DrawingView* view_ = nullptr;
};

TEST_F(ReviewInputMouseTest, ASecondButtonDuringAStrokeNeitherEndsNorTouches) {
  view_->drawingType = orbui::DrawingPencil;
  const Qt::MouseButtons both = Qt::LeftButton | Qt::RightButton;
  Send(QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
  Send(QEvent::MouseMove, {20, 20}, Qt::NoButton, Qt::LeftButton);
  Send(QEvent::MouseButtonPress, {30, 30}, Qt::RightButton, both);
  Send(QEvent::MouseMove, {40, 40}, Qt::NoButton, both);
  Send(QEvent::MouseButtonRelease, {40, 40}, Qt::RightButton, Qt::LeftButton);
  Send(QEvent::MouseMove, {50, 50}, Qt::NoButton, Qt::LeftButton);
  EXPECT_TRUE(view_->isDrawingPencil());
  Send(QEvent::MouseButtonRelease, {60, 60}, Qt::LeftButton, Qt::NoButton);

  // Nothing drains between the events, so no timed batch goes out midway and the whole stroke
  // comes as one finished report.
  EXPECT_EQ(recorder_.names(), (std::vector<std::string>{"touch", "pencil"}));
  ASSERT_EQ(recorder_.reports.size(), 2u);
  EXPECT_TRUE(recorder_.reports[1].finished);
  // Each point lies 16 below the pointer: the press at (10, 10) gives (10, 26). The right button's
  // press at (30, 30) and the final release at (60, 60) add no point.
  EXPECT_EQ(recorder_.reports[1].points, (std::vector<QPointF>{{10, 26}, {20, 36}, {40, 56}, {50, 66}}));
  EXPECT_FALSE(view_->isDrawingPencil());
}

TEST_F(ReviewInputMouseTest, AReleaseOutsideTheViewEndsTheGestureWhereItHappened) {
  struct Case {
    const char* what;
    int32_t type;
    std::vector<std::string> reports;
  };
  for (const Case& c : {Case{"a rectangle", orbui::DrawingRectangle, {"touch", "figure"}},
                        Case{"a board drag", orbui::DrawingDragScreen, {"touch", "began", "moved", "ended"}}}) {
    // Both cases share one recorder and one view, so the reports of the case before have to go
    // first.
    recorder_.reports.clear();
    view_->drawingType = c.type;
    Send(QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
    Send(QEvent::MouseMove, {500, 400}, Qt::NoButton, Qt::LeftButton);
    // The view is 400 x 300: the move went past its lower right corner and the release lies past
    // the upper left one, so clamping at either side would show in the end point.
    Send(QEvent::MouseButtonRelease, {-20, -30}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(recorder_.names(), c.reports) << c.what;
    ASSERT_FALSE(recorder_.reports.empty()) << c.what;
    const MouseReport& last = recorder_.reports.back();
    if (c.type == orbui::DrawingRectangle) {
      EXPECT_EQ(last.a, QPointF(10, 10)) << c.what;
    }
    // A figure carries its end in b, while the ended report has the release point in a and the
    // vector in b.
    const QPointF end = c.type == orbui::DrawingRectangle ? last.b : last.a;
    EXPECT_EQ(end, QPointF(-20, -30)) << c.what;
    // A right button's release afterwards starts and ends nothing.
    Send(QEvent::MouseButtonRelease, {5, 5}, Qt::RightButton, Qt::NoButton);
    EXPECT_EQ(recorder_.names(), c.reports) << c.what;
  }
}

}  // namespace reviewinput_local
