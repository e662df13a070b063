// The drawing input's cost over a full board (not CI; exits 1 when a bound
// fails).
//
// The data-meeting page in its window (the whiteboard window tests'
// sandbox: the real model over recording forwarders, the manual clock),
// offscreen at 1080 x 720, its board holding 10,000 seeded pencil strokes
// (40 points, widths 2 to 9) drawn straight into the visible container. A
// 200-point pencil drag through QTest's mouse events on the drawing view;
// per move, timed:
// - "move + its repaint": the move's event and the repaint it asked for
//   (the preview's area only: the board under it shows its cached frame);
// - "move + window grab": the move's event and a grab of the whole window.
// Beside them, without a move:
// - the board's expose-only repaint (BoardWidget::repaint, nothing changed:
//   the board repaint benchmark's expose figure);
// - the window's grab.
// Aims: each per-move p99 under 16 ms ("16 ms / p99 ..." >= 1); the move's
// repaint and the move's grab within 1.5x the board's expose repaint, the
// move's grab within 1.5x the plain grab ("1.5 x ... / p99 ..." >= 1); the
// board's canvas never repainted whole by the drag. The pencil's batches (the 0.12 s ticks,
// on the models' clock, every 7 moves) are timed apart and reported.
//
// Usage: orbui_drawing_input_bench [--strokes N] [--moves N]
// Run on a quiet core: taskset -c 13 build/bin/orbui_drawing_input_bench
#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QWindow>
#include <QtTest/QTest>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_app.h"
#include "bench_timing.h"
#include "mtapi/apistruct_structcfg.h"
#include "orb/whiteboard/whiteboardrecords.h"
#include "wb/whiteboardview.h"
#include "wbqt/boardwidget.h"
#include "wbqt/qtboardimages.h"
#include "wbwindow_fixture.h"
#include "whiteboard/window/drawingview.h"
#include "zurtest/bench_aim.h"

namespace wbbench_input {

using wbbench_timing::ArgOr;
using wbbench_timing::Clock;
using wbbench_timing::Median;
using wbbench_timing::MsSince;
using wbbench_timing::P99;

// Seeded pencil strokes over the board's size, finished, of the tab.
std::vector<orb::OperationPtr> MakeStrokes(int count, QSize board, const std::string& tabId, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> x(0, board.width()), y(0, board.height()), step(-18, 18);
  std::uniform_int_distribution<int> width(2, 9);
  std::vector<orb::OperationPtr> out;
  out.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    std::vector<orb::BoardPoint> points;
    double px = x(rng), py = y(rng);
    for (int k = 0; k < 40; ++k) {
      points.push_back({px, py});
      px = std::clamp(px + step(rng), 0.0, double(board.width()));
      py = std::clamp(py + step(rng), 0.0, double(board.height()));
    }
    auto r = std::make_shared<orb::CurveOperateData>();
    r->tabId = tabId;
    r->operateType = orb::kWbPencil;
    r->pointsArray = orb::PointList(points);
    r->lineWidth = static_cast<uint32_t>(width(rng));
    r->color = 0xFF000000u | (static_cast<uint32_t>(rng()) & 0xFFFFFFu);
    r->entityId = "bench-" + std::to_string(i);
    r->isFinished = true;
    out.push_back(std::move(r));
  }
  return out;
}

// The window tests' sandbox outside a test.
class Sandbox : public wbwintest::WbWindowFixture {
 public:
  void TestBody() override {}
  void Up() { SetUp(); }
  void Down() { TearDown(); }
  void Join() {
    JoinWithBoards({dmtest::Board("T1", 1)});
    GrantRights(true);
  }
  void Advance(int ms) { advance(ms); }
  void Drain() { drain(); }
  orbui::DataMeetingViewController* Page() const { return page; }
  QWidget* Window() const { return page != nullptr ? page->window() : nullptr; }
};

struct Figures {
  double p50 = 0;
  double p99 = 0;
};

Figures Of(const std::vector<double>& ms) { return {Median(ms), P99(ms)}; }

void Print(const char* what, const Figures& f) {
  std::printf("%-34s p50 %6.2f ms  p99 %6.2f ms\n", what, f.p50, f.p99);
}

}  // namespace wbbench_input

int main(int argc, char** argv) {
  namespace ib = wbbench_input;
  using zurtest::bench::CaseFailed;
  using zurtest::bench::CheckRatio;
  orbuibench::BenchApp("orbui_drawing_input_bench");
  ::testing::InitGoogleTest(&argc, argv);
  const int strokes = ib::ArgOr(argc, argv, "--strokes", 10000);
  const int moves = ib::ArgOr(argc, argv, "--moves", 200);

  ib::Sandbox sandbox;
  sandbox.Up();
  sandbox.Join();
  orbui::DataMeetingViewController* page = sandbox.Page();
  QWidget* window = sandbox.Window();
  if (page == nullptr || window == nullptr) {
    CaseFailed("no data-meeting page in its window");
    sandbox.Down();
    return zurtest::bench::ExitCode();
  }
  wb::WhiteBoardView* container = page->whiteBoardView();
  wb::BoardWidget* board = page->whiteBoardWidget;
  orbui::DrawingView* drawing = page->drawingView;
  // A page without its board area yet (a build of the window's areas apart)
  // gets the same stack laid here: the board below a 40-point top bar, the
  // drawing view exactly over it.
  std::unique_ptr<wb::WhiteBoardView> ownContainer;
  if (container == nullptr || board == nullptr || drawing == nullptr) {
    std::printf("the page has no board area: laying one on it for the measure\n");
    ownContainer = std::make_unique<wb::WhiteBoardView>(std::make_shared<wb::QtBoardImages>());
    container = ownContainer.get();
    board = new wb::BoardWidget(page);
    drawing = new orbui::DrawingView(page);
    const QRect area(0, 40, page->width(), page->height() - 40);
    board->setGeometry(area);
    drawing->setGeometry(area);
    container->setFrameSize({double(area.width()), double(area.height())});
    board->setView(container);
    board->show();
    drawing->show();
    drawing->raise();
    drawing->delegate = page;
  }
  if (!drawing->isVisible()) CaseFailed("the drawing view is hidden with the drawing right granted");
  drawing->drawingType = orbui::DrawingPencil;
  if (drawing->totalScale <= 0) drawing->totalScale = 1;

  // ---- the board: 10,000 strokes straight into the visible container
  for (const orb::OperationPtr& op : ib::MakeStrokes(strokes, board->size(), "T1", 20270101))
    container->drawOperation(op);
  container->updateBoardView();
  board->boardChanged();
  for (int i = 0; i < 1000 && !(window->windowHandle() != nullptr && window->windowHandle()->isExposed()); ++i) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  sandbox.Drain();
  board->repaint();  // the canvas cache made once
  (void)window->grab();
  const wb::BoardWidget::CacheStats before = board->cacheStats();
  std::printf("board %dx%d with %lld drawn operations; window %dx%d\n", board->width(), board->height(),
              static_cast<long long>(container->getBoardOperationCount()), window->width(), window->height());

  // ---- without a move
  std::vector<double> exposeMs, grabMs;
  for (int i = 0; i < moves; ++i) {
    auto t0 = ib::Clock::now();
    board->repaint();
    exposeMs.push_back(ib::MsSince(t0));
    t0 = ib::Clock::now();
    const QPixmap shot = window->grab();
    grabMs.push_back(ib::MsSince(t0));
    if (shot.isNull()) CaseFailed("the window's grab gave nothing");
  }

  // ---- the drag: two strokes of `moves` points, timed two ways
  const QPoint start = drawing->rect().center() - QPoint(200, 100);
  auto pointAt = [&](int i) { return start + QPoint(2 * i, static_cast<int>(std::lround(60 * std::sin(i / 15.0)))); };
  std::vector<double> repaintMs, movedGrabMs, batchMs;
  for (int round = 0; round < 2; ++round) {
    QTest::mousePress(drawing, Qt::LeftButton, Qt::NoModifier, pointAt(0));
    sandbox.Drain();
    for (int i = 1; i <= moves; ++i) {
      const uint64_t paints = drawing->previewPaints();
      const auto t0 = ib::Clock::now();
      QTest::mouseMove(drawing, pointAt(i));
      if (round == 0) {
        // The repaint the move asked for (posted, or on the window's next frame).
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        for (int k = 0; k < 100 && drawing->previewPaints() == paints; ++k) {
          QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        repaintMs.push_back(ib::MsSince(t0));
      } else {
        const QPixmap shot = window->grab();
        movedGrabMs.push_back(ib::MsSince(t0));
        if (shot.isNull()) CaseFailed("the window's grab gave nothing");
      }
      if (drawing->previewPaints() == paints) CaseFailed("a move was not painted");
      if (i % 7 == 0) {
        const auto t1 = ib::Clock::now();
        sandbox.Advance(orbui::DrawingView::kPencilPeriodMs);
        batchMs.push_back(ib::MsSince(t1));
      }
    }
    if (!drawing->isDrawingPencil()) CaseFailed("the drag opened no pencil stroke");
    QTest::mouseRelease(drawing, Qt::LeftButton, Qt::NoModifier, pointAt(moves));
    sandbox.Drain();
    if (drawing->isDrawingPencil()) CaseFailed("the release left the stroke open");
  }
  const wb::BoardWidget::CacheStats after = board->cacheStats();

  const ib::Figures expose = ib::Of(exposeMs), grab = ib::Of(grabMs), repaint = ib::Of(repaintMs),
                    movedGrab = ib::Of(movedGrabMs), batch = ib::Of(batchMs);
  ib::Print("board expose repaint (no change)", expose);
  ib::Print("window grab (no change)", grab);
  ib::Print("move + its repaint", repaint);
  ib::Print("move + window grab", movedGrab);
  ib::Print("pencil batch (0.12 s tick)", batch);
  std::printf("board canvas during the drag: %llu full, %llu appended, %llu reused\n",
              static_cast<unsigned long long>(after.fullRepaints - before.fullRepaints),
              static_cast<unsigned long long>(after.appendedRepaints - before.appendedRepaints),
              static_cast<unsigned long long>(after.reused - before.reused));
  if (after.fullRepaints != before.fullRepaints) CaseFailed("the drag repainted the board's canvas whole");
  CheckRatio("16 ms / p99 move + its repaint", repaint.p99 > 0 ? 16.0 / repaint.p99 : 1e9, 1.0);
  CheckRatio("16 ms / p99 move + window grab", movedGrab.p99 > 0 ? 16.0 / movedGrab.p99 : 1e9, 1.0);
  CheckRatio("1.5 x board expose / p99 move + its repaint", repaint.p99 > 0 ? 1.5 * expose.p99 / repaint.p99 : 1e9,
             1.0);
  CheckRatio("1.5 x board expose / p99 move + window grab", movedGrab.p99 > 0 ? 1.5 * expose.p99 / movedGrab.p99 : 1e9,
             1.0);
  CheckRatio("1.5 x window grab / p99 move + window grab", movedGrab.p99 > 0 ? 1.5 * grab.p99 / movedGrab.p99 : 1e9,
             1.0);

  if (ownContainer) board->setView(nullptr);
  sandbox.Down();
  return zurtest::bench::ExitCode();
}
