/*
 * Maps the zoom menu's rows to texts and values and picks the next row for a wheel turn. Both
 * tables share the row index, so they must be kept in the same order.
 */
#include "meetingpresenters/zoompresenter.h"

namespace meetingpresenters {

namespace zoompresenter_local {
// Row 0 fits the picture to its view and has no scale of its own, hence 0.
constexpr float kZoomValues[kZoomRowCount] = {0.0f, 0.5f, 0.75f, 1.0f, 1.5f, 2.0f, 3.0f};
constexpr const char* kZoomTexts[kZoomRowCount] = {"自适应", "50%", "75%", "100%  (原始大小)", "150%", "200%", "300%"};
}  // namespace zoompresenter_local

const char* zoomRowText(int64_t row) {
  if (row < 0 || row >= kZoomRowCount) return "";
  return zoompresenter_local::kZoomTexts[row];
}

float zoomOfRow(int64_t row) {
  // Negative, because 0 is already the value of the fit row.
  if (row < 0 || row >= kZoomRowCount) return -1.0f;
  return zoompresenter_local::kZoomValues[row];
}

int64_t zoomRowOfValue(float value, int64_t currentRow) {
  for (int64_t row = 0; row < kZoomRowCount; ++row) {
    // Exact comparison finds values taken from this table; any other value keeps the current row.
    if (value == zoompresenter_local::kZoomValues[row]) return row;
  }
  return currentRow;
}

// From the fit row a turn goes to a fixed step next to the fitted scale: at 0.6, up gives row 2
// (75%) and down gives row 1 (50%).
int64_t zoomRowAfterWheel(int64_t row, float fitScale, double deltaY) {
  const float s = fitScale;
  if (deltaY > 0) {
    if (row >= 1 && row <= 5) return row + 1;
    if (row == 6) return 6;
    if (row != 0) return row;
    if (s < 0.5f) return 1;
    if (s > 0.5f && s <= 0.75f) return 2;
    if (s > 0.75f && s <= 1.0f) return 3;
    if (s > 1.0f && s <= 1.5f) return 4;
    if (s > 1.5f && s <= 2.0f) return 5;
    return 3;  // exactly 0.5, or above 2
  }
  if (deltaY < 0) {
    if (row >= 2 && row <= 6) return row - 1;
    if (row == 1) return 1;
    if (row != 0) return row;
    // No fixed step lies below, so the fit row stays.
    if (s <= 0.5f) return 0;
    if (s <= 0.75f) return 1;
    if (s <= 1.0f) return 2;
    if (s <= 1.5f) return 3;
    if (s <= 2.0f) return 4;
    return 3;
  }
  return row;
}

bool wheelZoomApplies(bool overBigVideo, bool assistantPlayed, bool firstStreamIsAssistant) {
  return overBigVideo && assistantPlayed && firstStreamIsAssistant;
}

}  // namespace meetingpresenters
