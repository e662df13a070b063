// The watermark's rows: their number, the units along them and the odd
// rows' shift.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "meetingpresenters/watermarkpresenter.h"

namespace meetingpresenters {
namespace watermark_test_local {

struct WaterMarkRowCountCase {
  int height;
  int rows;
};

TEST(WaterMarkPresenterTest, RowsCoverSixScreensLessAHundredAtAPitchOf178) {
  const WaterMarkRowCountCase cases[] = {
      {900, 31},   // (5400 - 100) / 178 + 1 = 30.8
      {800, 28},   // 4700 / 178 + 1 = 27.4
      {1080, 37},  // 6380 / 178 + 1 = 36.8
      {0, 1},      // -100 / 178 + 1 = 0.44
  };
  for (const WaterMarkRowCountCase& c : cases) {
    EXPECT_EQ(waterMarkLayout(6, 66, 1440, c.height).rowCount, c.rows) << c.height;
  }
}

TEST(WaterMarkPresenterTest, UnitsAndGapsFollowTheMeasuredWidths) {
  // s 6, t 66: gap A 25 blanks, gap B 11, u = 432; 4 * 1280 / 432 + 1 = 12.85.
  WaterMarkLayout layout = waterMarkLayout(6, 66, 1280, 800);
  EXPECT_EQ(layout.gapABlanks, 25);
  EXPECT_EQ(layout.gapBBlanks, 11);
  EXPECT_DOUBLE_EQ(layout.unitWidth, 432);
  EXPECT_EQ(layout.unitsPerRow, 13);
  // No text: no gap B, u = 300.
  layout = waterMarkLayout(6, 0, 1280, 800);
  EXPECT_EQ(layout.gapBBlanks, 0);
  EXPECT_EQ(layout.unitsPerRow, 19);  // 5120 / 300 + 1 = 18.07
  // A blank of no width counts as one point.
  EXPECT_EQ(waterMarkLayout(0, 10, 100, 100).gapABlanks, 150);
}

TEST(WaterMarkPresenterTest, OddRowsStartHalfAUnitToTheRight) {
  WaterMarkLayout layout;
  layout.rowCount = 3;
  layout.unitsPerRow = 2;
  layout.gapABlanks = 2;
  layout.gapBBlanks = 1;
  const std::vector<std::string> rows = waterMarkRows("AB", layout);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], "AB     AB     ");
  EXPECT_EQ(rows[1], "   AB     AB     ");
  EXPECT_EQ(rows[2], rows[0]);
}

TEST(WaterMarkPresenterTest, AnEmptyTextGivesRowsOfBlanksOnly) {
  const WaterMarkLayout layout = waterMarkLayout(6, 0, 1280, 900);
  const std::vector<std::string> rows = waterMarkRows("", layout);
  ASSERT_EQ(rows.size(), 31u);
  for (const std::string& row : rows) {
    EXPECT_FALSE(row.empty());
    EXPECT_EQ(row.find_first_not_of(' '), std::string::npos);
  }
}

}  // namespace watermark_test_local
}  // namespace meetingpresenters
