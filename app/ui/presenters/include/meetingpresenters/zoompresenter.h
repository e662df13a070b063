#pragma once
// The zoom of a shared screen in the big video: the seven rows of the scale
// list (fit, then 50 % to 300 %), the row of a zoom value, and the wheel's
// step over the big video. Plain values.

#include <cstdint>

namespace meetingpresenters {

inline constexpr int64_t kZoomRowCount = 7;
inline constexpr int64_t kZoomFitRow = 0;
inline constexpr int64_t kZoomOriginalRow = 3;  // 100 %
inline constexpr int64_t kZoomLargestRow = 6;   // 300 %

// The text of a row (UTF-8): "自适应", "50%", "75%", "100%  (原始大小)",
// "150%", "200%", "300%"; empty outside 0..6.
const char* zoomRowText(int64_t row);

// The zoom of a row (0 is fit); rows outside 0..6: -1.
float zoomOfRow(int64_t row);

// The row of a zoom value: one of the seven values gives its row; any other
// value keeps the current row.
int64_t zoomRowOfValue(float value, int64_t currentRow);

// The row after one wheel step (deltaY > 0 zooms in, < 0 out, 0 keeps the
// row). From fit the row follows the stream's effective zoom at fit
// (fitScale); the wheel never goes back to fit from a fixed zoom, and stops
// at 300 % and at 50 %.
int64_t zoomRowAfterWheel(int64_t row, float fitScale, double deltaY);

// Whether the wheel zooms at all: over the big video, while a shared screen
// is played and is the big video's stream.
bool wheelZoomApplies(bool overBigVideo, bool assistantPlayed, bool firstStreamIsAssistant);

}  // namespace meetingpresenters
