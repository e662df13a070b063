#pragma once
// The screenshot tool's arithmetic, apart from its widgets: the region's
// clamping and adjusting, the arrow's outline, the magnifier's sample and
// placement, the JPEG loop of done.
//
// Region and pointer positions are points with the origin at the
// bottom-left corner of the primary screen, y growing upwards; picture
// rectangles are pixels with a top-left origin.

#include <QByteArray>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <array>

class QImage;
class QPainterPath;

namespace orbui::shotgeom {

// ---- the region
// Cuts a region at the screen's edges (negative origins shrink it).
QRectF clampToScreen(const QRectF& frame, const QSizeF& screen);

// Moves one edge of `frame` (0 top, 1 bottom, 2 left, 3 right) by `delta`;
// true when the rectangle turned inside out. Directions above 3 change
// nothing and answer false.
bool dragViewWithDirection(int direction, const QPointF& delta, QRectF* frame);

// One adjustment step: the frame from `startFrame` moved by `delta` under
// `direction` (0-8), clamped to the screen. `direction` is updated when an
// edge flipped; `flipped` tells whether one did.
struct RegionAdjustment {
  QRectF frame;
  int direction = 9;
  bool flipped = false;
};
RegionAdjustment adjustRegion(int direction, const QRectF& startFrame, const QPointF& delta, const QSizeF& screen);

// ---- the arrow
// The outline from the tail p0 to the tip pn (A1..A7, A0), in the picture's
// coordinates, and the tail circle's radius. Empty (radius 0) for a zero length.
struct ArrowOutline {
  std::array<QPointF, 8> points{};
  double radius = 0;
  QPointF circleCentre;
  bool empty = true;
};
ArrowOutline arrowOutline(const QPointF& p0, const QPointF& pn);
QPainterPath arrowPath(const QPointF& p0, const QPointF& pn);

// ---- the magnifier
inline constexpr double kPreviewAreaWidth = 120;
inline constexpr double kPreviewAreaHeight = 100;
struct MagnifierLayout {
  // The sample in pixels of the frozen picture (top-left origin).
  QRectF sample;
  // The image view inside the 120 x 100 area: left, bottom, width, height.
  double imageLeft = 0, imageBottom = 0, imageWidth = kPreviewAreaWidth, imageHeight = kPreviewAreaHeight;
  // The pixel whose colour is shown.
  int colorX = 0, colorY = 0;
  // "坐标：(x, y)".
  QString positionText;
  // The box: its left edge from the screen's left, its top edge from the screen's top.
  double boxLeft = 0, boxTop = 0;
};
MagnifierLayout magnifierLayout(const QPointF& pointer, const QSizeF& screen, float sx, float sy,
                                const QSizeF& boxSize);

// ---- done's encoding
inline constexpr qsizetype kMaxScreenshotBytes = 4 * 1024 * 1024;
// JPEG at 0.85, then at each factor times 0.85 while the result has 4 MiB or
// more, stopping after the first factor of 0.4 or less (at most six
// encodings). `encodings` receives how many were made.
QByteArray encodeScreenshotJpeg(const QImage& image, int* encodings = nullptr);

}  // namespace orbui::shotgeom
