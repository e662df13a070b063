// Goldens of whole boards through BoardSurface: widths and caps of each
// shape, alpha, a rectangle erase then a line, clear then undo, blackboard
// parts, zoom 2, and a stretched picture under strokes with its outline.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "wb/whiteboardview.h"
#include "wbqt/boardsurface.h"
#include "wbqt/qtboardimages.h"
#include "wbqt/qtboardpainter.h"
#include "wbqt_fixture.h"
#include "wbqt_records.h"

namespace wbqt_golden_board_test_local {

using orb::BoardPoint;
using wb::BoardSurface;
using wb::WhiteBoardView;
using namespace wbqttest;

constexpr int kGoldenW = 400;
constexpr int kGoldenH = 300;

struct GoldenBoard {
  GoldenBoard() : images(std::make_shared<wb::QtBoardImages>()), view(images) {
    view.setFrameSize({kGoldenW, kGoldenH});
  }
  // Updates the view after each operation, so a test can render straight after any draw.
  void draw(const orb::OperationPtr& op) {
    view.drawOperation(op);
    view.updateBoardView();
  }
  // The ratio scales the pixels, not the board: shapes keep their 400 x 300 coordinates.
  QImage render(double ratio = 1) const { return BoardSurface::render(view, kGoldenW, kGoldenH, ratio); }
  // Must stay declared before view: members are initialised in this order, and view is built from
  // images.
  std::shared_ptr<wb::QtBoardImages> images;
  WhiteBoardView view;
};

// Even points lie at y - amp and odd ones at y + amp. GoldenZigzag(30, 60, 12, 25, 30) runs from
// (30, 30) through (55, 90) to (305, 90).
std::vector<BoardPoint> GoldenZigzag(double x, double y, int n, double step, double amp) {
  std::vector<BoardPoint> pts;
  for (int i = 0; i < n; ++i) pts.push_back({x + i * step, y + ((i % 2) ? amp : -amp)});
  return pts;
}

// Several tests share these four shapes, and the pixel checks of the erase test depend on where
// the red line g-l1 runs; moving it means working those pixels out again.
void GoldenStrokes(GoldenBoard& b) {
  b.draw(MakeCurve(orb::kWbPencil, GoldenZigzag(30, 60, 12, 25, 30), 8, 0xFF1E90FF, "g-s1"));
  b.draw(MakeLine(orb::kWbLine, {20, 150}, {380, 160}, 12, 0xFFE53935, "g-l1"));
  b.draw(MakeLine(orb::kWbRectangle, {60, 190}, {200, 280}, 5, 0xFF43A047, "g-r1"));
  b.draw(MakeLine(orb::kWbCircle, {230, 190}, {370, 280}, 4, 0xFF8E24AA, "g-c1"));
}

TEST(GoldenBoard, ARepaintMakesNoNewQtPaths) {
  GoldenBoard b;
  GoldenStrokes(b);
  const QImage first = b.render();
  // The counter is shared by the whole process, so only its change since this point tells
  // anything, not its value.
  const uint64_t made = wb::QtBoardPainter::PathsMade();
  // Each geometry keeps the QPainterPath made at its first painting, so this render finds them all
  // made.
  const QImage second = b.render();
  EXPECT_EQ(wb::QtBoardPainter::PathsMade(), made);
  EXPECT_EQ(DifferingPixels(first, second, 0), 0);
  // A pencil part continuing a stroke gives that stroke a new geometry: one new path.
  b.draw(MakeCurve(orb::kWbPencil, {{330, 60}, {360, 90}}, 8, 0xFF1E90FF, "g-s1"));
  (void)b.render();
  // Paths are made while painting, hence the render before this count. The three other shapes keep
  // their geometry and add nothing.
  EXPECT_EQ(wb::QtBoardPainter::PathsMade(), made + 1);
}

TEST(GoldenBoard, WidthsAndCapsOfEachShape) {
  GoldenBoard b;
  const uint32_t widths[] = {1, 2, 5, 9};
  for (int i = 0; i < 4; ++i) {
    // Rows begin at y 20, 45, 70 and 95, one for each width, with line, pencil and colour pen side
    // by side.
    const double y = 20 + i * 25;
    // The suffix gives each shape an id of its own; pencil parts sharing one id would join into a
    // single stroke.
    const std::string n = std::to_string(i);
    b.draw(MakeLine(orb::kWbLine, {20, y}, {120, y + 10}, widths[i], 0xFF000000, "line" + n));
    b.draw(MakeCurve(orb::kWbPencil, GoldenZigzag(140, y + 5, 6, 20, 6), widths[i], 0xFF0D47A1, "pen" + n));
    b.draw(MakeCurve(orb::kWbColorPen, GoldenZigzag(270, y + 5, 6, 20, 6), widths[i], 0x80FF6F00, "cpen" + n));
  }
  for (int i = 0; i < 4; ++i) {
    // Columns begin at x 20, 115, 210 and 305; the last shape ends at 375, inside the 400 wide
    // frame.
    const double x = 20 + i * 95;
    const std::string n = std::to_string(i);
    b.draw(MakeLine(orb::kWbRectangle, {x, 130}, {x + 70, 190}, widths[i], 0xFF2E7D32, "rect" + n));
    // The circle spanned from its lower right corner: the same oval.
    b.draw(MakeLine(orb::kWbCircle, {x + 70, 280}, {x, 210}, widths[i], 0xFFC62828, "oval" + n));
  }
  ExpectGolden(b.render(), "shapes_widths_caps");
}

TEST(GoldenBoard, Alpha) {
  GoldenBoard b;
  b.draw(MakeLine(orb::kWbLine, {40, 60}, {360, 60}, 30, 0x80FF0000, "a1"));
  b.draw(MakeLine(orb::kWbLine, {200, 20}, {200, 280}, 30, 0x800000FF, "a2"));
  b.draw(MakeCurve(orb::kWbColorPen, GoldenZigzag(40, 200, 14, 25, 40), 20, 0x4000C853, "a3"));
  b.draw(MakeLine(orb::kWbLine, {40, 140}, {360, 140}, 10, 0x00000000, "a4"));  // alpha 0: nothing
  const QImage image = b.render();
  // This pixel lies on the middle of a4, clear of a1 (y 45 to 75) and a2 (x 185 to 215), so any
  // paint from a4 would show here.
  EXPECT_EQ(image.pixel(100, 140), 0xFFFFFFFFu);
  ExpectGolden(image, "alpha");
}

TEST(GoldenBoard, RectangleEraseThenALine) {
  GoldenBoard b;
  GoldenStrokes(b);
  b.draw(MakeLine(orb::kWbRectangleErase, {100, 40}, {300, 240}, 0, 0));
  b.draw(MakeLine(orb::kWbLine, {80, 120}, {320, 220}, 6, 0xFF000000, "after"));
  const QImage image = b.render();
  // At x 200 the red line's middle is at y 155 and its 12 width reaches about 161, so y 157 was
  // red before the erase. The later line passes at y 170, too far off to touch it.
  EXPECT_EQ(image.pixel(200, 157), 0xFFFFFFFFu);  // the red line erased inside
  // At x 50 the red line's middle is near y 151, and the rectangle starts only at x 100.
  EXPECT_NE(image.pixel(50, 155), 0xFFFFFFFFu);   // and kept outside
  // Halfway along, the later line is at (200, 170). Black has red 0, while the erased ground has
  // 255.
  EXPECT_EQ(qRed(image.pixel(200, 170)), 0);      // the later line shows across the rectangle
  ExpectGolden(image, "rect_erase_then_line");
}

TEST(GoldenBoard, ClearThenUndo) {
  GoldenBoard b;
  GoldenStrokes(b);
  const QImage before = b.render();
  b.draw(MakeBare(orb::kWbClearScreen));
  const QImage cleared = b.render();
  // An empty list of operations renders the bare board, which the cleared one must match exactly.
  EXPECT_EQ(DifferingPixels(cleared, BoardSurface::renderWith({}, kGoldenW, kGoldenH), 0), 0);
  b.draw(MakeBare(orb::kWbUndo));
  const QImage undone = b.render();
  EXPECT_EQ(BoardSurface::encodePng(undone), BoardSurface::encodePng(before));
  ExpectGolden(undone, "clear_then_undo");
}

TEST(GoldenBoard, BlackboardParts) {
  GoldenBoard b;
  // Fifteen points from x 30 to 380, alternating between y 110 and 190.
  const auto whole = GoldenZigzag(30, 150, 15, 25, 40);
  b.draw(MakeCurve(orb::kWbPencil, whole, 10, 0xFF3949AB, "bb-s1"));
  b.draw(MakeLine(orb::kWbLine, {30, 260}, {370, 260}, 6, 0xFF00897B, "bb-keep"));
  // The region erase cuts the middle out of the stroke: two parts remain.
  std::vector<BoardPoint> left(whole.begin(), whole.begin() + 5), right(whole.begin() + 9, whole.end());
  // The parts hold points 0 to 4 (x 30 to 130) and 9 to 14 (x 255 to 380); points 5 to 8 (x 155 to
  // 230) fall inside the region and are in neither. bb-keep is not named and runs below the
  // region, at y 260.
  b.draw(MakeBlackboard({{140, 60}, {240, 60}, {240, 240}, {140, 240}}, {"bb-s1"},
                        {MakeCurveRecord(orb::kWbPencil, left, 10, 0xFF3949AB, "bb-p1"),
                         MakeCurveRecord(orb::kWbPencil, right, 10, 0xFF3949AB, "bb-p2")}));
  const QImage image = b.render();
  ExpectGolden(image, "blackboard_remains");
  b.draw(MakeBare(orb::kWbUndo));  // the cut stroke back in place
  // This board never saw the cut, so equal bytes show that the undo restored the stroke and took
  // both parts away.
  GoldenBoard whole_board;
  whole_board.draw(MakeCurve(orb::kWbPencil, whole, 10, 0xFF3949AB, "bb-s1"));
  whole_board.draw(MakeLine(orb::kWbLine, {30, 260}, {370, 260}, 6, 0xFF00897B, "bb-keep"));
  EXPECT_EQ(BoardSurface::encodePng(b.render()), BoardSurface::encodePng(whole_board.render()));
}

TEST(GoldenBoard, ZoomTwo) {
  GoldenBoard b;
  GoldenStrokes(b);
  b.view.zoomAllContents(2, true);
  // The zoom goes to the view directly, past draw(), so the update has to be called here.
  b.view.updateBoardView();
  ExpectGolden(b.render(), "zoom_2");
  // At pixel ratio 2 the unzoomed board has the same size in pixels.
  GoldenBoard r;
  GoldenStrokes(r);
  EXPECT_EQ(r.render(2).size(), QSize(2 * kGoldenW, 2 * kGoldenH));
}

TEST(GoldenBoard, StretchedPictureUnderStrokesWithItsOutline) {
  // A 300 x 200 picture of four quarters, stretched into 240 x 100.
  QImage picture(300, 200, QImage::Format_RGB32);
  {
    // The painter ends with this block, before the picture is saved.
    QPainter p(&picture);
    p.fillRect(0, 0, 150, 100, QColor(0xFF, 0xC1, 0x07));
    p.fillRect(150, 0, 150, 100, QColor(0x00, 0x96, 0x88));
    p.fillRect(0, 100, 150, 100, QColor(0x79, 0x55, 0x48));
    p.fillRect(150, 100, 150, 100, QColor(0x60, 0x7D, 0x8B));
  }
  const QString path = TempDir() + "/pic-1.png";
  ASSERT_TRUE(picture.save(path, "png"));
  GoldenBoard b;
  // The picture covers x 60 to 300 and y 80 to 180, scaled by 0.8 across and 0.5 down.
  b.draw(MakePicture(path.toStdString(), {60, 80}, 240, 100, "pic-1", true));
  b.draw(MakeLine(orb::kWbLine, {20, 100}, {380, 200}, 8, 0xFFD81B60, "over-1"));
  b.draw(MakeCurve(orb::kWbPencil, GoldenZigzag(40, 240, 14, 25, 20), 4, 0xFF212121, "over-2"));
  const QImage image = b.render();
  // (100, 100) maps back to (50, 40) in the picture, and (290, 140) to about (287, 120) in the
  // bottom right quarter. The line over the picture passes at y 122 and y 175 there, clear of
  // both.
  EXPECT_TRUE(Near(image.pixel(100, 100), 0xFFFFC107, 6));  // the top left quarter, stretched
  EXPECT_TRUE(Near(image.pixel(290, 140), 0xFF607D8B, 6));
  ExpectGolden(image, "picture_under_strokes");
}

}  // namespace wbqt_golden_board_test_local
