/*
 * Lays out a repeated text watermark and builds its rows as strings. Gaps are made of blanks, so
 * waterMarkLayout turns pixel widths into blank counts from the measured width of one blank.
 * waterMarkRows then repeats one unit, text plus gaps, along each row.
 */
#include "meetingpresenters/watermarkpresenter.h"

#include <algorithm>
#include <cmath>

namespace meetingpresenters {

namespace watermarkpresenter_local {

// Anything not positive gives zero, so a very low screen gets no rows.
int waterMarkCeil(double value) { return value <= 0 ? 0 : static_cast<int>(std::ceil(value)); }

}  // namespace watermarkpresenter_local

WaterMarkLayout waterMarkLayout(double blankWidth, double textWidth, int screenWidth, int screenHeight) {
  using watermarkpresenter_local::waterMarkCeil;
  // A blank width that is not positive would break the divisions below.
  const double s = blankWidth > 0 ? blankWidth : 1.0;
  const double t = std::max(0.0, textWidth);
  WaterMarkLayout layout;
  layout.gapABlanks = waterMarkCeil(kWaterMarkGapWidth / s);
  layout.gapBBlanks = t > 0 ? waterMarkCeil(t / s) : 0;
  // One text, a gap as wide as the text and a fixed gap on either side of it.
  layout.unitWidth = 2 * t + 2 * kWaterMarkGapWidth;
  layout.rowCount = waterMarkCeil((6.0 * screenHeight - 100.0) / kWaterMarkRowPitch + 1.0);
  layout.unitsPerRow = waterMarkCeil(4.0 * screenWidth / layout.unitWidth + 1.0);
  return layout;
}

std::vector<std::string> waterMarkRows(const std::string& text, const WaterMarkLayout& layout) {
  const std::string gapA(static_cast<size_t>(std::max(0, layout.gapABlanks)), ' ');
  const std::string gapB(static_cast<size_t>(std::max(0, layout.gapBBlanks)), ' ');
  const std::string unit = text + gapA + gapB + gapA;
  std::string row;
  row.reserve(unit.size() * static_cast<size_t>(std::max(0, layout.unitsPerRow)));
  for (int i = 0; i < layout.unitsPerRow; ++i) row += unit;
  std::vector<std::string> rows;
  rows.reserve(static_cast<size_t>(std::max(0, layout.rowCount)));
  // Odd rows start half a unit further in, so their texts fall under the blanks of the even rows.
  for (int r = 0; r < layout.rowCount; ++r) rows.push_back(r % 2 == 1 ? gapB + gapA + row : row);
  return rows;
}

}  // namespace meetingpresenters
