// The base board view: the point-in-area test and the neutral defaults.
#include <gtest/gtest.h>

#include <limits>

#include "recording_painter_fixture.h"
#include "wb/baseboardview.h"

namespace canvas_baseview_test {

using wb::BaseBoardView;
using wb::BoardPoint;

// The two corners are any opposite pair, in either order; name labels the row in a failure
// message.
struct AreaCase {
  const char* name;
  BoardPoint point, corner1, corner2;
  bool inside;
};

// All four edges count as inside, and a degenerate area still contains the points on its line. The
// 0.1 rows pin down mixed precision: the corners behave as single precision, where 0.1 becomes
// about 0.1000000015, while the point stays double. The point therefore lies just left of a left
// edge at 0.1, but still within a right edge at 0.1.
TEST(BaseViewPointInArea, Table) {
  // NaN fails every ordered comparison, so a point with a NaN coordinate has to come out as
  // outside.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const AreaCase cases[] = {
      {"centre", {5, 5}, {0, 0}, {10, 10}, true},
      {"left edge", {0, 5}, {0, 0}, {10, 10}, true},
      {"right edge", {10, 5}, {0, 0}, {10, 10}, true},
      {"top edge", {5, 0}, {0, 0}, {10, 10}, true},
      {"bottom edge", {5, 10}, {0, 0}, {10, 10}, true},
      {"corner", {10, 10}, {0, 0}, {10, 10}, true},
      {"origin corner", {0, 0}, {0, 0}, {10, 10}, true},
      {"left of it", {-0.001, 5}, {0, 0}, {10, 10}, false},
      {"right of it", {10.001, 5}, {0, 0}, {10, 10}, false},
      {"above", {5, -0.001}, {0, 0}, {10, 10}, false},
      {"below", {5, 10.001}, {0, 0}, {10, 10}, false},
      {"corners swapped", {5, 5}, {10, 10}, {0, 0}, true},
      {"other diagonal", {5, 5}, {0, 10}, {10, 0}, true},
      {"other diagonal, outside", {11, 5}, {10, 0}, {0, 10}, false},
      {"zero width, on its line", {3, 5}, {3, 0}, {3, 10}, true},
      {"zero width, beside", {3.5, 5}, {3, 0}, {3, 10}, false},
      {"zero height, on its line", {5, 7}, {0, 7}, {10, 7}, true},
      {"NaN x", {nan, 5}, {0, 0}, {10, 10}, false},
      {"NaN y", {5, nan}, {0, 0}, {10, 10}, false},
      // 0.1 rounds up in single precision
      {"x = 0.1 against a left edge 0.1", {0.1, 5}, {0.1, 0}, {10, 10}, false},
      {"x = 0.1 against a right edge 0.1", {0.1, 5}, {-10, 0}, {0.1, 10}, true},
  };
  // All rows run even after a failure, as EXPECT does not stop the test.
  for (const AreaCase& c : cases) {
    EXPECT_EQ(BaseBoardView::isPointDataInArea(c.point, c.corner1, c.corner2), c.inside) << c.name;
  }
}

TEST(BaseViewDefaults, NeutralAnswers) {
  BaseBoardView view;
  EXPECT_TRUE(view.isFlipped());
  EXPECT_TRUE(view.chooseOperationAtPoint({1, 1}).isNull());
  EXPECT_TRUE(view.getChosenOperationFrame().isNull());
  EXPECT_TRUE(view.touchesChooseImageWithBeginPoint({0, 0}, {5, 5}).isNull());
  EXPECT_FALSE(view.validateChosenOperationAtPoint({1, 1}));
  EXPECT_EQ(view.deleteChosenOperation(), "");
  EXPECT_EQ(view.getChosenOperation(), nullptr);
  EXPECT_EQ(view.getBoardOperationCount(), 0);
  // Not the same question as a count of zero: the base reports no operations and still answers
  // false here.
  EXPECT_FALSE(view.getBoardOperationIsNull());
  EXPECT_EQ(view.getPictureViewArrayCount(), 0);
  EXPECT_EQ(view.getBackgroundImage(), nullptr);
  EXPECT_TRUE(view.boardViewTransform().isIdentity());
  EXPECT_TRUE(view.getBoardViewEraseGraphsIdArray().empty());
  EXPECT_TRUE(view.getBoardViewEraseCreateGraphsArray().empty());
  EXPECT_EQ(view.offsetVector(), (wb::Vector{0, 0}));
  // Painting the bare base view must not reach the painter at all, not even with a save or
  // restore.
  wbtest::RecordingPainter painter;
  view.paint(painter);
  EXPECT_TRUE(painter.calls.empty());
}

TEST(BaseViewDefaults, OffsetIsKeptUntilAwake) {
  BaseBoardView view(orb::BoardSize{100, 50});
  EXPECT_EQ(view.frameSize(), (orb::BoardSize{100, 50}));
  view.setOffsetVector({3, -4});
  EXPECT_EQ(view.offsetVector(), (wb::Vector{3, -4}));
  // awakeFromNib puts the offset back to zero, so an offset set before it is lost; set it
  // afterwards if it has to last.
  view.awakeFromNib();
  EXPECT_EQ(view.offsetVector(), (wb::Vector{0, 0}));
}

}  // namespace canvas_baseview_test
