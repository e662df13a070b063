// BoardWidget: the frame equals the board's render on white; an appended
// stroke or rectangle erase is painted onto the cached canvas layer, and so
// are a long stroke's new segments; any other change (a short stroke
// extended, an undo, a zoom, a resize) repaints it whole, but a redo of an
// undo shows the layer shown before; an unchanged board reuses it.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "wb/whiteboardview.h"
#include "wbqt/boardsurface.h"
#include "wbqt/boardwidget.h"
#include "wbqt/qtboardimages.h"
#include "wbqt_fixture.h"
#include "wbqt_records.h"

namespace wbqt_widget_cache_test_local {

using wb::BoardSurface;
using wb::BoardWidget;
using wb::WhiteBoardView;
using namespace wbqttest;

struct WidgetBoard {
  explicit WidgetBoard(int w = 320, int h = 200) : view(std::make_shared<wb::QtBoardImages>()) {
    view.setFrameSize({static_cast<double>(w), static_cast<double>(h)});
    widget.resize(w, h);
    widget.setView(&view);
  }
  void draw(const orb::OperationPtr& op) {
    view.drawOperation(op);
    view.updateBoardView();
    widget.boardChanged();
  }
  QImage frame() {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    widget.paintFrame(painter);
    painter.end();
    return image;
  }
  QImage expected() const { return BoardSurface::render(view, widget.width(), widget.height()); }
  WhiteBoardView view;
  BoardWidget widget;
};

TEST(WidgetCache, EmptyBoardIsWhite) {
  WidgetBoard b;
  const QImage frame = b.frame();
  EXPECT_EQ(frame.pixel(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(DifferingPixels(frame, b.expected(), 0), 0);
  BoardWidget none;
  none.resize(10, 10);
  QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&image);
  none.paintFrame(painter);  // no board: white, no crash
  painter.end();
  EXPECT_EQ(image.pixel(5, 5), 0xFFFFFFFFu);
}

TEST(WidgetCache, WhatEachChangeRepaints) {
  struct Step {
    const char* what;
    std::function<void(WidgetBoard&)> change;
    int full, appended, reused;  // counter increments of the next frame
  };
  const Step steps[] = {
      {"first frame", [](WidgetBoard&) {}, 1, 0, 0},
      {"unchanged", [](WidgetBoard&) {}, 0, 0, 1},
      {"a new line",
       [](WidgetBoard& b) {
         b.draw(MakeLine(orb::kWbLine, {10, 10}, {300, 180}, 6, 0xFFFF0000, "w-l1"));
       },
       0, 1, 0},
      {"a new pencil stroke",
       [](WidgetBoard& b) {
         b.draw(MakeCurve(orb::kWbPencil, {{20, 150}, {60, 120}, {100, 160}}, 4, 0xFF0000FF, "w-p1"));
       },
       0, 1, 0},
      {"the stroke extended",
       [](WidgetBoard& b) {
         b.draw(MakeCurve(orb::kWbPencil, {{140, 120}, {180, 170}}, 4, 0xFF0000FF, "w-p1"));
       },
       1, 0, 0},
      {"a rectangle erase",
       [](WidgetBoard& b) {
         b.draw(MakeLine(orb::kWbRectangleErase, {50, 50}, {150, 150}, 0, 0));
       },
       0, 1, 0},
      {"a rectangle",
       [](WidgetBoard& b) {
         b.draw(MakeLine(orb::kWbRectangle, {80, 20}, {250, 100}, 3, 0xFF00AA00, "w-r"));
       },
       0, 1, 0},
      {"an undo", [](WidgetBoard& b) { b.draw(MakeBare(orb::kWbUndo)); }, 1, 0, 0},
      {"a zoom",
       [](WidgetBoard& b) {
         b.view.zoomAllContents(2, true);
         b.widget.boardChanged();
       },
       1, 0, 0},
      {"a resize",
       [](WidgetBoard& b) {
         b.widget.resize(300, 180);
         b.view.setFrameSize({300, 180});
       },
       1, 0, 0},
      {"a clear", [](WidgetBoard& b) { b.draw(MakeBare(orb::kWbClearScreen)); }, 1, 0, 0},
  };
  WidgetBoard b;
  for (const Step& s : steps) {
    s.change(b);
    const BoardWidget::CacheStats before = b.widget.cacheStats();
    const QImage frame = b.frame();
    const BoardWidget::CacheStats after = b.widget.cacheStats();
    EXPECT_EQ(after.fullRepaints - before.fullRepaints, static_cast<uint64_t>(s.full)) << s.what;
    EXPECT_EQ(after.appendedRepaints - before.appendedRepaints, static_cast<uint64_t>(s.appended)) << s.what;
    EXPECT_EQ(after.reused - before.reused, static_cast<uint64_t>(s.reused)) << s.what;
    EXPECT_LE(DifferingPixels(frame, b.expected(), 1), 0) << s.what;
  }
}

TEST(WidgetCache, PicturesUnderTheCachedCanvas) {
  QImage picture(60, 40, QImage::Format_RGB32);
  picture.fill(QColor(0x20, 0x80, 0xC0));
  const QString path = TempDir() + "/w-pic.png";
  ASSERT_TRUE(picture.save(path, "png"));
  WidgetBoard b;
  b.draw(MakePicture(path.toStdString(), {40, 40}, 120, 80, "w-pic", false));
  b.draw(MakeLine(orb::kWbLine, {0, 80}, {320, 80}, 8, 0xFF000000, "w-over"));
  QImage frame = b.frame();
  EXPECT_TRUE(Near(frame.pixel(60, 60), 0xFF2080C0, 4));
  EXPECT_EQ(frame.pixel(60, 80) & 0xFFFFFF, 0u);  // the stroke over the picture
  EXPECT_EQ(DifferingPixels(frame, b.expected(), 1), 0);
  // A rectangle erase clears the canvas only: the picture shows through.
  b.draw(MakeLine(orb::kWbRectangleErase, {50, 70}, {100, 90}, 0, 0));
  frame = b.frame();
  EXPECT_TRUE(Near(frame.pixel(70, 80), 0xFF2080C0, 4));
  EXPECT_EQ(frame.pixel(200, 80) & 0xFFFFFF, 0u);
  EXPECT_EQ(DifferingPixels(frame, b.expected(), 1), 0);
  EXPECT_GE(b.widget.cacheStats().appendedRepaints, 1u);
  // The pictures' layer is painted again only when they change.
  const uint64_t pictures = b.widget.cacheStats().pictureRepaints;
  (void)b.frame();
  EXPECT_EQ(b.widget.cacheStats().pictureRepaints, pictures);
  b.view.zoomAllContents(0.5, true);
  b.widget.boardChanged();
  frame = b.frame();
  EXPECT_EQ(b.widget.cacheStats().pictureRepaints, pictures + 1);
  EXPECT_EQ(DifferingPixels(frame, b.expected(), 1), 0);
}

TEST(WidgetCache, ALongStrokeGrowsOntoTheLayerAndAnUndoneRedoShowsTheLayerBefore) {
  // A scribble of points about a pixel apart, in pieces as a peer sends it.
  const auto piece = [](size_t first, size_t count) {
    std::vector<orb::BoardPoint> points;
    for (size_t i = first; i < first + count; ++i) {
      const double t = static_cast<double>(i) * 0.004;
      points.push_back({160 + std::round(140 * std::sin(3 * t)), 100 + std::round(80 * std::sin(4 * t + 0.5))});
    }
    return points;
  };
  WidgetBoard b;
  b.draw(MakeLine(orb::kWbLine, {10, 190}, {310, 190}, 4, 0xFF000000, "w-under"));
  (void)b.frame();
  const auto counts = [&b] { return b.widget.cacheStats(); };
  // The long stroke is painted in pieces: the antialiasing may differ where
  // they meet or cross, on a small share of the inked pixels.
  const auto near = [&b](const QImage& frame) {
    const QImage expected = b.expected();
    QImage white(expected.size(), expected.format());
    white.fill(Qt::white);
    const int64_t inked = DifferingPixels(expected, white, 0);
    EXPECT_GT(inked, 2000);
    EXPECT_LT(DifferingPixels(frame, expected, 8), inked / 5);
  };
  b.draw(MakeCurve(orb::kWbPencil, piece(0, 1200), 3, 0xFF0000FF, "w-long"));
  BoardWidget::CacheStats was = counts();
  QImage frame = b.frame();
  EXPECT_EQ(counts().appendedRepaints, was.appendedRepaints + 1);
  near(frame);
  // Each further piece: only its segments are painted onto the layer.
  for (size_t at = 1200; at < 3600; at += 1200) {
    b.draw(MakeCurve(orb::kWbPencil, piece(at, 1200), 3, 0xFF0000FF, "w-long"));
    was = counts();
    frame = b.frame();
    EXPECT_EQ(counts().extendedRepaints, was.extendedRepaints + 1) << at;
    EXPECT_EQ(counts().fullRepaints, was.fullRepaints) << at;
    near(frame);
  }
  // An undo repaints; its redo shows the layer shown before, and so on.
  const QImage drawn = b.frame();
  for (int i = 0; i < 3; ++i) {
    b.draw(MakeBare(orb::kWbUndo));
    was = counts();
    frame = b.frame();
    EXPECT_EQ(DifferingPixels(frame, b.expected(), 0), 0) << i;
    b.draw(MakeBare(orb::kWbRedo));
    frame = b.frame();
    EXPECT_EQ(DifferingPixels(frame, drawn, 0), 0) << i;
    EXPECT_EQ(counts().fullRepaints, was.fullRepaints + (i == 0 ? 1 : 0)) << i;
    EXPECT_EQ(counts().appendedRepaints + counts().extendedRepaints,
              was.appendedRepaints + was.extendedRepaints)
        << i;
  }
  // A view change repaints whole.
  b.view.zoomAllContents(0.5, true);
  b.widget.boardChanged();
  was = counts();
  frame = b.frame();
  EXPECT_EQ(counts().fullRepaints, was.fullRepaints + 1);
  near(frame);
}

TEST(WidgetCache, PaintEventShowsTheBoard) {
  WidgetBoard b;
  b.draw(MakeLine(orb::kWbLine, {0, 100}, {320, 100}, 10, 0xFF000000, "w-e1"));
  b.widget.show();
  const QImage grabbed = b.widget.grab().toImage();
  EXPECT_EQ(grabbed.size(), QSize(320, 200));
  EXPECT_EQ(grabbed.pixel(160, 100) & 0xFFFFFF, 0u);
  EXPECT_EQ(grabbed.pixel(160, 20) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(b.widget.objectName(), QStringLiteral("BoardWidget"));
  b.widget.setView(nullptr);
  b.widget.hide();
}

}  // namespace wbqt_widget_cache_test_local
