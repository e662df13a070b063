// The board's repaint (not CI; exits 1 when a bound fails).
//
// 10,000 strokes (40-point pencil strokes, widths 2 to 9, 1 % rectangle
// erases), seeded, over one stretched picture, on a 1080 x 680 board:
// - a full repaint through the container and QtBoardPainter at least 0.8 of
//   the rate of a bare QPainter replay of the same prebuilt QPainterPaths
//   into a QImage (aim: "full repaint / bare replay" >= 0.8);
// - in BoardWidget, the frame after one more stroke and an expose repaint,
//   each at p99 under 16 ms (aims "16 ms / p99 ..." >= 1);
// - the full repaint at zoom 2, reported.
// Usage: wb_board_repaint_bench [--strokes N] [--frames N] [--rounds N]
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QTemporaryDir>
#include <QWindow>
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

#include "bench_timing.h"
#include "orb/whiteboard/whiteboardrecords.h"
#include "wb/whiteboardview.h"
#include "wbqt/boardsurface.h"
#include "wbqt/boardwidget.h"
#include "wbqt/qtboardimages.h"
#include "wbqt/qtboardpainter.h"
#include "zurtest/bench_aim.h"

namespace wbbench_repaint {

// Board size in pixels, shared by the stroke generator, the view's frame, the bare replay's image
// and the widget. Both renderers must cover the same area, or neither the timing ratio nor the
// pixel count would compare like with like.
constexpr int kWidth = 1080;
constexpr int kHeight = 680;

using wbbench_timing::ArgOr;
using wbbench_timing::Clock;
using wbbench_timing::Median;
using wbbench_timing::MsSince;
using wbbench_timing::P99;

// One generated operation in neutral form. RecordOf turns it into a board record and MakeBare into
// a painter path, so both sides draw from the same data. For an erase, points holds exactly two
// corners, and width and color go unused.
struct Op {
  bool erase = false;
  std::vector<orb::BoardPoint> points;  // the stroke, or the erase's two corners
  uint32_t width = 2;
  uint32_t color = 0xFF000000;
};

// The order of the draws from rng is part of the workload: an added, removed or moved draw changes
// every later operation for the same seed.
std::vector<Op> MakeOps(int count, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> x(0, kWidth), y(0, kHeight), step(-18, 18), unit(0, 1);
  std::uniform_int_distribution<int> width(2, 9);
  std::vector<Op> ops;
  ops.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    Op op;
    if (unit(rng) < 0.01) {
      op.erase = true;
      const double x0 = x(rng), y0 = y(rng);
      // The second corner lies 40 to 160 pixels right of and below the first, cut at the board's
      // edge: x0 = 1050 gives at least 1090 and so ends at 1080.
      op.points = {
          {x0, y0},
          {std::min<double>(kWidth, x0 + 40 + unit(rng) * 120), std::min<double>(kHeight, y0 + 40 + unit(rng) * 120)}};
    } else {
      double px = x(rng), py = y(rng);
      for (int k = 0; k < 40; ++k) {
        op.points.push_back({px, py});
        // A random walk of at most 18 pixels per axis and step; the clamp holds a stroke at the
        // border instead of letting it leave the board.
        px = std::clamp(px + step(rng), 0.0, double{kWidth});
        py = std::clamp(py + step(rng), 0.0, double{kHeight});
      }
      op.width = static_cast<uint32_t>(width(rng));
      // The low 24 bits are random and the alpha is always 0xFF, so strokes are opaque.
      op.color = 0xFF000000u | (static_cast<uint32_t>(rng()) & 0xFFFFFFu);
    }
    ops.push_back(std::move(op));
  }
  return ops;
}

// Reads points[0] and points[1] of an erase without a check, so an erase must carry both corners.
// The index only serves to give pencil strokes distinct entity ids.
orb::OperationPtr RecordOf(const Op& op, int index) {
  if (op.erase) {
    auto r = std::make_shared<orb::LineOperateData>();
    r->tabId = "bench";
    r->operateType = orb::kWbRectangleErase;
    r->beginPoint = op.points[0];
    r->endPoint = op.points[1];
    return r;
  }
  auto r = std::make_shared<orb::CurveOperateData>();
  r->tabId = "bench";
  r->operateType = orb::kWbPencil;
  r->pointsArray = orb::PointList(op.points);
  r->lineWidth = op.width;
  r->color = op.color;
  r->entityId = "s" + std::to_string(index);
  r->isFinished = true;
  return r;
}

// The bare replay's paths and pens, built once.
struct BarePath {
  QPainterPath path;
  QPen pen;
  bool erase = false;
};

// Runs outside the timed span, so the bare replay pays for drawing and not for building paths.
// Erases keep a default pen, since they are filled and never stroked.
std::vector<BarePath> MakeBare(const std::vector<Op>& ops) {
  std::vector<BarePath> out;
  out.reserve(ops.size());
  for (const Op& op : ops) {
    BarePath b;
    b.erase = op.erase;
    if (op.erase) {
      b.path.addRect(QRectF(QPointF(op.points[0].x, op.points[0].y), QPointF(op.points[1].x, op.points[1].y)));
    } else {
      b.path.moveTo(op.points[0].x, op.points[0].y);
      for (size_t i = 1; i < op.points.size(); ++i) b.path.lineTo(op.points[i].x, op.points[i].y);
      b.pen = QPen(QColor::fromRgba(op.color), op.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    }
    out.push_back(std::move(b));
  }
  return out;
}

// The bare replay: onto white, the strokes into one transparent layer.
double BareReplayMs(const std::vector<BarePath>& paths, const QImage& picture, QImage& target) {
  const auto t0 = Clock::now();
  // Wipes the previous round's result, as the same target is reused for every replay.
  target.fill(Qt::white);
  {
    QPainter under(&target);
    under.setRenderHint(QPainter::SmoothPixmapTransform, true);
    under.drawImage(QRectF(100, 60, 800, 500), picture);
  }
  // The strokes need a layer of their own because Clear makes pixels transparent: drawn straight
  // onto the target, an erase would also cut through the picture and the white ground. Allocating
  // the layer counts towards the measured time.
  QImage layer(target.size(), QImage::Format_ARGB32_Premultiplied);
  layer.fill(Qt::transparent);
  {
    QPainter p(&layer);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setBrush(Qt::NoBrush);
    for (const BarePath& b : paths) {
      if (b.erase) {
        // Clear ignores the source colour, so the black below is arbitrary. The mode must return
        // to SourceOver afterwards, or the next strokes would erase too.
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.fillPath(b.path, Qt::black);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
      } else {
        p.setPen(b.pen);
        p.drawPath(b.path);
      }
    }
  }
  // The painters above are closed by their scopes first: an image takes one active painter at a
  // time, and the layer must be finished before it is copied.
  QPainter p(&target);
  p.drawImage(0, 0, layer);
  p.end();
  return MsSince(t0);
}

}  // namespace wbbench_repaint

int main(int argc, char** argv) {
  namespace rb = wbbench_repaint;
  using zurtest::bench::CaseFailed;
  using zurtest::bench::CheckRatio;
  // The last argument 0 keeps a platform the caller has already chosen. This and the runtime
  // directory must be set before QApplication is constructed, which reads them.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  char runtime[] = "/tmp/wb-bench-runtime-XXXXXX";
  // mkdtemp writes the generated name into the buffer itself; the end of main compares the buffer
  // with the template to tell whether there is a directory to remove.
  if (std::getenv("XDG_RUNTIME_DIR") == nullptr && ::mkdtemp(runtime) != nullptr) setenv("XDG_RUNTIME_DIR", runtime, 1);
  QApplication app(argc, argv);
  const int strokes = rb::ArgOr(argc, argv, "--strokes", 10000);
  const int frames = rb::ArgOr(argc, argv, "--frames", 200);
  const int rounds = rb::ArgOr(argc, argv, "--rounds", 7);

  const std::vector<rb::Op> ops = rb::MakeOps(strokes, 20270101);
  wb::WhiteBoardView view(std::make_shared<wb::QtBoardImages>());
  view.setFrameSize({rb::kWidth, rb::kHeight});
  // One picture under the strokes, stretched over most of the board.
  QTemporaryDir folder;
  {
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(QColor(0xE0, 0xF0, 0xFF));
    const QString path = folder.path() + "/picture.png";
    if (!folder.isValid() || !picture.save(path, "png")) CaseFailed("no picture file");
    auto record = std::make_shared<orb::ImageOperateData>();
    record->tabId = "bench";
    record->operateType = orb::kWbPicture;
    // The same rectangle as in BareReplayMs, (100, 60) with 800 x 500; change both together.
    record->beginPoint = {100, 60};
    record->width = 800;
    record->height = 500;
    record->imageName = path.toStdString();
    record->entityId = "picture";
    view.drawOperation(record);
    if (view.getPictureViewArrayCount() != 1) CaseFailed("the picture was not placed");
  }
  for (size_t i = 0; i < ops.size(); ++i) view.drawOperation(rb::RecordOf(ops[i], static_cast<int>(i)));
  view.updateBoardView();
  if (view.getBoardOperationCount() <= 0) CaseFailed("the board drew nothing");

  // ---- full repaint against the bare replay
  const std::vector<rb::BarePath> bare = rb::MakeBare(ops);
  QImage bareImage(rb::kWidth, rb::kHeight, QImage::Format_ARGB32_Premultiplied);
  // Read back from the saved file and converted ahead of time, so no decoding or format conversion
  // falls into the replay's time.
  const QImage barePicture =
      QImage(folder.path() + "/picture.png").convertToFormat(QImage::Format_ARGB32_Premultiplied);
  (void)wb::BoardSurface::render(view, rb::kWidth, rb::kHeight);  // warm: the paths are made once
  (void)rb::BareReplayMs(bare, barePicture, bareImage);
  std::vector<double> fullMs, bareMs;
  // The two renderers alternate within each round, so a slow spell of the machine tends to touch
  // both medians.
  for (int r = 0; r < rounds; ++r) {
    auto t0 = rb::Clock::now();
    const QImage image = wb::BoardSurface::render(view, rb::kWidth, rb::kHeight);
    fullMs.push_back(rb::MsSince(t0));
    if (image.isNull()) CaseFailed("full repaint gave no image");
    bareMs.push_back(rb::BareReplayMs(bare, barePicture, bareImage));
  }
  const double full = rb::Median(fullMs), bareMedian = rb::Median(bareMs);
  std::printf("strokes %d at %dx%d: full repaint %.1f ms, bare replay %.1f ms (medians of %d)\n", strokes, rb::kWidth,
              rb::kHeight, full, bareMedian, rounds);
  // Rate is the inverse of time, hence bare over full: 80 ms bare against 100 ms full gives 0.8. A
  // zero full time yields 0 rather than a division by zero.
  CheckRatio("full repaint / bare replay", full > 0 ? bareMedian / full : 0, 0.8);
  // The two pictures agree (the same paths, pens and erases).
  {
    const QImage ours = wb::BoardSurface::render(view, rb::kWidth, rb::kHeight);
    int64_t differing = 0;
    for (int y = 0; y < rb::kHeight; ++y)
      for (int x = 0; x < rb::kWidth; ++x)
        if (ours.pixel(x, y) != bareImage.pixel(x, y)) ++differing;
    std::printf("pixels differing from the bare replay: %lld\n", static_cast<long long>(differing));
  }

  // ---- the widget: one more stroke, and an expose
  {
    wb::BoardWidget widget;
    widget.resize(rb::kWidth, rb::kHeight);
    widget.setView(&view);
    widget.show();
    // Frames are painted once the window is exposed.
    for (int i = 0; i < 1000 && !(widget.windowHandle() != nullptr && widget.windowHandle()->isExposed()); ++i) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    widget.repaint();
    // Holds whether the expose or the explicit repaint painted first: the other one must have been
    // served without a second full repaint.
    if (widget.cacheStats().fullRepaints != 1) CaseFailed("the widget painted no first frame");
    const std::vector<rb::Op> more = rb::MakeOps(frames, 7);
    std::vector<double> strokeMs, exposeMs;
    // Ids continue after the board's own, so with 10000 strokes the first new one is "s10000" and
    // no entity id repeats.
    int index = strokes;
    for (const rb::Op& op : more) {
      rb::Op stroke = op;
      // An erase from the generator becomes a two-point stroke with the default width and colour,
      // so every frame adds a stroke.
      stroke.erase = false;
      if (stroke.points.size() < 2) continue;
      const auto t0 = rb::Clock::now();
      view.drawOperation(rb::RecordOf(stroke, index++));
      view.updateBoardView();
      widget.boardChanged();
      // repaint paints at once, where update would only queue the work and leave it outside the
      // measured time.
      widget.repaint();
      strokeMs.push_back(rb::MsSince(t0));
    }
    for (int i = 0; i < frames; ++i) {
      const auto t0 = rb::Clock::now();
      widget.repaint();
      exposeMs.push_back(rb::MsSince(t0));
    }
    const auto stats = widget.cacheStats();
    // Every timed stroke frame must have been counted as appended; otherwise the p99 below would
    // describe a different path.
    if (stats.appendedRepaints < strokeMs.size()) CaseFailed("a stroke frame repainted the whole canvas");
    // With 200 frames P99 takes index 197 of the sorted times, so the two slowest frames may
    // exceed the bound.
    const double p99Stroke = rb::P99(strokeMs), p99Expose = rb::P99(exposeMs);
    std::printf(
        "widget: one more stroke p99 %.2f ms (median %.2f), expose p99 %.2f ms (median %.2f); cache: %llu "
        "full, %llu appended, %llu reused\n",
        p99Stroke, rb::Median(strokeMs), p99Expose, rb::Median(exposeMs),
        static_cast<unsigned long long>(stats.fullRepaints), static_cast<unsigned long long>(stats.appendedRepaints),
        static_cast<unsigned long long>(stats.reused));
    CheckRatio("16 ms / p99 frame after one more stroke", p99Stroke > 0 ? 16.0 / p99Stroke : 1e9, 1.0);
    CheckRatio("16 ms / p99 expose repaint", p99Expose > 0 ? 16.0 / p99Expose : 1e9, 1.0);
    widget.setView(nullptr);
  }

  // ---- zoom 2 (reported)
  {
    // Zooming changes the view that all earlier measurements share, so this part comes last.
    view.zoomAllContents(2, true);
    view.updateBoardView();
    (void)wb::BoardSurface::render(view, rb::kWidth, rb::kHeight);
    std::vector<double> zoomMs;
    for (int r = 0; r < rounds; ++r) {
      const auto t0 = rb::Clock::now();
      (void)wb::BoardSurface::render(view, rb::kWidth, rb::kHeight);
      zoomMs.push_back(rb::MsSince(t0));
    }
    std::printf("zoom 2: full repaint %.1f ms (median of %d)\n", rb::Median(zoomMs), rounds);
  }
  const int code = zurtest::bench::ExitCode();
  if (std::strcmp(runtime, "/tmp/wb-bench-runtime-XXXXXX") != 0) ::rmdir(runtime);
  return code;
}
