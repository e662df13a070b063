#pragma once
// The meeting watermark's rows: the name repeated along each row with blank
// gaps, odd rows shifted by half a unit, as many rows and units as cover a
// layer of four screens by six (less 100). Plain values: the widths are
// measured by the caller in the watermark's font; texts are UTF-8.

#include <string>
#include <vector>

namespace meetingpresenters {

inline constexpr int kWaterMarkRowHeight = 180;
// The rows are counted at this pitch (not the row height).
inline constexpr int kWaterMarkRowPitch = 178;
inline constexpr int kWaterMarkFontSize = 22;
inline constexpr double kWaterMarkTurnDegrees = 30.0;
// The least width of the gap after the name.
inline constexpr double kWaterMarkGapWidth = 150.0;

struct WaterMarkLayout {
  int rowCount = 0;      // ceil((6H - 100) / 178 + 1)
  int unitsPerRow = 0;   // ceil(4W / u + 1), u = 2t + 300
  int gapABlanks = 0;    // ceil(150 / s)
  int gapBBlanks = 0;    // ceil(t / s); 0 without text
  double unitWidth = 0;  // u
  bool operator==(const WaterMarkLayout&) const = default;
};

// blankWidth s and textWidth t in points, the main screen's width W and
// height H. A blank of no width counts as one point.
WaterMarkLayout waterMarkLayout(double blankWidth, double textWidth, int screenWidth, int screenHeight);

// The rows' texts: each the unit (text, gap A, gap B, gap A) repeated, each
// odd row (from row 0) prefixed with gap B and gap A.
std::vector<std::string> waterMarkRows(const std::string& text, const WaterMarkLayout& layout);

}  // namespace meetingpresenters
