/*
 * Checks the zoom list's row table and the wheel's stepping over it. Row 0 is the fit row with
 * value 0, and rows 1 to 6 hold fixed scales from 0.5 to 3.0. The table test goes from row to
 * value and back, the parameterised test takes one wheel step per case, and the last test switches
 * off one of the wheel's three conditions at a time.
 */
#include <gtest/gtest.h>

#include <string>

#include "meetingpresenters/zoompresenter.h"

namespace zoompresenter_test_local {

TEST(ZoomPresenterRows, TextsAndValues) {
  // Both arrays are indexed by row up to kZoomRowCount, so a new row needs an entry at the same
  // place in each of them.
  const char* texts[] = {"自适应", "50%", "75%", "100%  (原始大小)", "150%", "200%", "300%"};
  const float values[] = {0.0f, 0.5f, 0.75f, 1.0f, 1.5f, 2.0f, 3.0f};
  for (int64_t row = 0; row < meetingpresenters::kZoomRowCount; ++row) {
    EXPECT_STREQ(meetingpresenters::zoomRowText(row), texts[row]);
    EXPECT_EQ(meetingpresenters::zoomOfRow(row), values[row]);
    // Row 5 is handed in as the current row, so a match on another row shows that the value
    // decides.
    EXPECT_EQ(meetingpresenters::zoomRowOfValue(values[row], 5), row);
  }
  EXPECT_STREQ(meetingpresenters::zoomRowText(7), "");
  EXPECT_STREQ(meetingpresenters::zoomRowText(-1), "");
  // Outside the table the value is negative, because 0 is already the fit row's.
  EXPECT_LT(meetingpresenters::zoomOfRow(7), 0.0f);
  EXPECT_EQ(meetingpresenters::zoomRowOfValue(0.6f, 4), 4) << "another value keeps the row";
}

// One wheel step. fitScale is the scale the fit row stands at; the step from a fixed row is
// expected to ignore it.
struct ZoomPresenterWheelCase {
  const char* name;
  int64_t row;
  float fitScale;
  double deltaY;
  int64_t after;
};

class ZoomPresenterWheel : public ::testing::TestWithParam<ZoomPresenterWheelCase> {};

TEST_P(ZoomPresenterWheel, RowAfterOneStep) {
  const ZoomPresenterWheelCase& c = GetParam();
  EXPECT_EQ(meetingpresenters::zoomRowAfterWheel(c.row, c.fitScale, c.deltaY), c.after);
}

// From row 0 the fit scale picks the neighbours: 0.6 goes up to 0.75 (row 2) and down to 0.5 (row
// 1). At exactly 0.5 nothing smaller is left, so a step down keeps row 0. Rows 1 and 6 are the
// ends for fixed scales.
INSTANTIATE_TEST_SUITE_P(Cases, ZoomPresenterWheel,
                         ::testing::Values(ZoomPresenterWheelCase{"fitPointSixUp", 0, 0.6f, 1.0, 2},
                                           ZoomPresenterWheelCase{"fitPointSixDown", 0, 0.6f, -1.0, 1},
                                           ZoomPresenterWheelCase{"fitHalfUp", 0, 0.5f, 1.0, 3},
                                           ZoomPresenterWheelCase{"fitHalfDownStaysFit", 0, 0.5f, -1.0, 0},
                                           ZoomPresenterWheelCase{"fitTwoPointFourUp", 0, 2.4f, 1.0, 3},
                                           ZoomPresenterWheelCase{"fitTwoPointFourDown", 0, 2.4f, -1.0, 3},
                                           ZoomPresenterWheelCase{"fitSmallUp", 0, 0.3f, 1.0, 1},
                                           ZoomPresenterWheelCase{"fitSmallDown", 0, 0.3f, -1.0, 0},
                                           ZoomPresenterWheelCase{"fitPointNineUp", 0, 0.9f, 1.0, 3},
                                           ZoomPresenterWheelCase{"fitPointNineDown", 0, 0.9f, -1.0, 2},
                                           ZoomPresenterWheelCase{"fitOneUp", 0, 1.0f, 1.0, 3},
                                           ZoomPresenterWheelCase{"fitOnePointTwoUp", 0, 1.2f, 1.0, 4},
                                           ZoomPresenterWheelCase{"fitOnePointTwoDown", 0, 1.2f, -1.0, 3},
                                           ZoomPresenterWheelCase{"fitTwoUp", 0, 2.0f, 1.0, 5},
                                           ZoomPresenterWheelCase{"fitTwoDown", 0, 2.0f, -1.0, 4},
                                           ZoomPresenterWheelCase{"fiftyDownStays", 1, 0.6f, -1.0, 1},
                                           ZoomPresenterWheelCase{"threeHundredUpStays", 6, 0.6f, 1.0, 6},
                                           ZoomPresenterWheelCase{"oneFiftyUpIgnoresFitScale", 4, 0.3f, 1.0, 5},
                                           ZoomPresenterWheelCase{"seventyFiveDown", 2, 0.3f, -1.0, 1},
                                           ZoomPresenterWheelCase{"zeroDeltaKeeps", 2, 0.3f, 0.0, 2}),
                         [](const ::testing::TestParamInfo<ZoomPresenterWheelCase>& info) {
                           // gtest makes the test's name from this, so case names must be unique
                           // and free of spaces and punctuation.
                           return std::string(info.param.name);
                         });

TEST(ZoomPresenterApplies, OnlyOverTheBigVideoWithTheShareFirst) {
  EXPECT_TRUE(meetingpresenters::wheelZoomApplies(true, true, true));
  EXPECT_FALSE(meetingpresenters::wheelZoomApplies(false, true, true));
  EXPECT_FALSE(meetingpresenters::wheelZoomApplies(true, false, true));
  EXPECT_FALSE(meetingpresenters::wheelZoomApplies(true, true, false));
}

}  // namespace zoompresenter_test_local
