// A peer's flood of records on the current board: one pencil stroke of a
// million points in 334 pieces, 2,000 undos and redos of it, and a line,
// all come before the window gets its next turn. The main queue runs as the
// program has it (each block a queued event of the application object) and
// a 0-ms probe timer measures how long the window went without answering;
// the board ends as the same records drawn one by one leave it.
#include <time.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "base/mainqueueexecutor.h"
#include "mtc/platform/dispatch.h"
#include "wb/boardcanvasview.h"
#include "wb/whiteboardview.h"
#include "wbqt/boardsurface.h"
#include "wbqt/boardwidget.h"
#include "wbqt/qtboardimages.h"
#include "wbwindow_fixture.h"

namespace wbevents_flood_test {

constexpr size_t kPieces = 334;
constexpr size_t kStrokePoints = 1'000'000;
constexpr size_t kUndoRedos = 2'000;
constexpr uint32_t kStrokeRgb = 0xFF2040C0;
// The longest the window may go without answering, in the main thread's
// own time (so that other processes on busy cores do not count).
constexpr double kAnswerWithinMs = 100;

// The main thread's processor time in milliseconds.
double ThreadCpuMs() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The records the model hands the page, in order (seen beside the page's own handler).
struct Recorded {
  std::mutex lock;
  std::vector<orb::OperationPtr> ops;
};

class WbEventsFloodTest : public wbwintest::WbWindowFixture {
 protected:
  std::vector<uint8_t> Png(const wb::WhiteBoardView& view) const {
    const QSize size = page->boardSize();
    return wb::BoardSurface::renderPng(view, size.width(), size.height(), 1, true);
  }
  // A scribble over the board, a point about a pixel from the last.
  static std::vector<TDCSWbPoint_Api> Piece(size_t first, size_t count) {
    std::vector<TDCSWbPoint_Api> out;
    out.reserve(count);
    for (size_t i = first; i < first + count; ++i) {
      const double t = static_cast<double>(i) * 0.0007;
      out.push_back(dmtest::Px(540 + static_cast<int32_t>(480 * std::sin(3 * t)),
                               330 + static_cast<int32_t>(300 * std::sin(4 * t + 0.5))));
    }
    return out;
  }
  void FeedRedo(const dmtest::Header& h) {
    TDCSWbTabPageIdInfo_Api t;
    std::memset(&t, 0, sizeof t);
    dmtest::Put(t.achTabid, h.tabId);
    t.dwSubpageid = h.page;
    FeedEvent(8075, dmtest::Content(h, 9), t);
  }
};

TEST_F(WbEventsFloodTest, APeersMillionPointStrokeAndTwoThousandUndosLeaveTheWindowAnswering) {
  JoinWithBoards({dmtest::Board("T1", 1)});
  GrantRights();
  auto recorded = std::make_shared<Recorded>();
  {
    auto inner = model->dataOperateBlock;
    ASSERT_TRUE(static_cast<bool>(inner));
    model->dataOperateBlock = [inner, recorded](orb::OperationPtr op) {
      {
        std::lock_guard<std::mutex> g(recorded->lock);
        recorded->ops.push_back(op);
      }
      inner(std::move(op));
    };
  }
  wb::BoardWidget* widget = page->whiteBoardWidget;
  ASSERT_NE(widget, nullptr);
  const wb::BoardWidget::CacheStats before = widget->cacheStats();

  // The flood, filed by the model (its queues run here) before the window's next turn.
  uint32_t seq = 10;
  size_t sent = 0;
  for (size_t i = 0; i < kPieces; ++i) {
    const size_t count = (kStrokePoints - sent) / (kPieces - i);
    auto info = dmtest::PencilInfo("T1", "P-flood", Piece(sent, count), i + 1 == kPieces, 2, kStrokeRgb);
    FeedEvent(8068, dmtest::Content({"T1", 0, seq++, false}, 3), *info);
    sent += count;
  }
  ASSERT_EQ(sent, kStrokePoints);
  for (size_t i = 0; i < kUndoRedos; ++i) {
    const dmtest::Header h{"T1", 0, seq++, false};
    if (i % 2 == 0) {
      FeedUndo(h);
    } else {
      FeedRedo(h);
    }
  }
  FeedLine({"T1", 0, seq++, false}, "L-end", dmtest::Px(100, 650), dmtest::Px(900, 650));
  while (mtc::platform::DispatchQueue::drainAll() != 0) {
  }

  // The window's turns: the main queue's blocks, its paints, and the probe between them.
  orbui::installMainQueueExecutor();
  const wb::BoardCanvasView& canvas = page->whiteBoardView()->canvas();
  const auto drawn = [&canvas] {
    return !canvas.pathsArray().empty() && canvas.pathsArray().back()->entityId == "L-end";
  };
  QElapsedTimer wall;
  wall.start();
  qint64 lastWall = wall.elapsed();
  double lastCpu = ThreadCpuMs();
  qint64 worstWall = 0;
  double worstCpu = 0;
  int turnsAfter = 0;
  QEventLoop loop;
  QTimer probe;
  probe.setInterval(0);
  QObject::connect(&probe, &QTimer::timeout, [&] {
    const qint64 nowWall = wall.elapsed();
    const double nowCpu = ThreadCpuMs();
    worstWall = std::max(worstWall, nowWall - lastWall);
    worstCpu = std::max(worstCpu, nowCpu - lastCpu);
    lastWall = nowWall;
    lastCpu = nowCpu;
    // Some turns more once it is drawn: the frame that shows it is painted.
    if (drawn()) ++turnsAfter;
    if (turnsAfter > 20 || nowWall > 120'000) loop.quit();
  });
  probe.start();
  loop.exec();
  probe.stop();
  const qint64 total = wall.elapsed();
  orbui::removeMainQueueExecutor();
  drain();
  ASSERT_TRUE(drawn()) << "the flood was not drawn in " << total << " ms";
  const wb::BoardWidget::CacheStats after = widget->cacheStats();
  std::printf("[ flood    ] drawn in %lld ms; the window answered within %lld ms (%.1f ms of its own time); "
              "%llu full, %llu appended, %llu extended repaints\n",
              static_cast<long long>(total), static_cast<long long>(worstWall), worstCpu,
              static_cast<unsigned long long>(after.fullRepaints - before.fullRepaints),
              static_cast<unsigned long long>(after.appendedRepaints - before.appendedRepaints),
              static_cast<unsigned long long>(after.extendedRepaints - before.extendedRepaints));
  EXPECT_LT(worstCpu, kAnswerWithinMs) << "the window went " << worstCpu << " ms without answering";

  // The board: as the same records drawn one by one into a fresh board leave it.
  wb::WhiteBoardView reference(std::make_shared<wb::QtBoardImages>());
  const QSize size = page->boardSize();
  reference.setFrameSize({static_cast<double>(size.width()), static_cast<double>(size.height())});
  {
    std::lock_guard<std::mutex> g(recorded->lock);
    ASSERT_GT(recorded->ops.size(), kPieces);
    for (const orb::OperationPtr& op : recorded->ops) reference.drawOperation(op);
  }
  ASSERT_EQ(canvas.pathsArray().size(), 2u);
  EXPECT_EQ(canvas.pathsArray()[0]->pointsArray.size(), wb::BoardCanvasView::kMaxStrokePoints);
  const std::vector<uint8_t> expected = Png(reference);
  EXPECT_EQ(Png(*page->whiteBoardView()), expected);
  ASSERT_NE(page->perTabView("T1"), nullptr);
  EXPECT_EQ(Png(*page->perTabView("T1")), expected);

  // The window shows it: the widget's frame is the render but for the
  // antialiasing where the long stroke's pieces meet or cross.
  QImage frame(widget->size(), QImage::Format_ARGB32_Premultiplied);
  frame.fill(Qt::black);
  {
    QPainter painter(&frame);
    widget->paintFrame(painter);
  }
  const QImage render = wb::BoardSurface::render(*page->whiteBoardView(), widget->width(), widget->height());
  ASSERT_EQ(frame.size(), render.size());
  int inked = 0;
  int differing = 0;
  int worst = 0;
  for (int y = 0; y < frame.height(); ++y) {
    for (int x = 0; x < frame.width(); ++x) {
      const QRgb a = frame.pixel(x, y);
      const QRgb b = render.pixel(x, y);
      inked += b != 0xFFFFFFFFu ? 1 : 0;
      const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
      differing += d > 8 ? 1 : 0;
      worst = std::max(worst, d);
    }
  }
  EXPECT_GT(inked, 10'000);
  EXPECT_LE(worst, 64);
  EXPECT_LT(differing, inked / 50) << differing << " of " << inked << " inked pixels differ by more than 8";
}

}  // namespace wbevents_flood_test
