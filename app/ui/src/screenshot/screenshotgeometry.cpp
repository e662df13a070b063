// The screenshot tool's arithmetic: region clamping and adjusting, the
// arrow's outline, the magnifier's layout and done's JPEG loop.
#include "screenshot/screenshotgeometry.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace orbui::shotgeom {

namespace shotgeom_local {

// The arrow's template (A1..A7, A0) for a length of 134 points.
constexpr double kArrowTemplate[8][2] = {{4, 4}, {110, 6}, {100, 18}, {134, 0}, {100, -18}, {110, -6}, {4, -4}, {0, 0}};
// Equals the x of the tip, the template's fourth point; arrowOutline measures its stretch and its
// scale against it.
constexpr double kArrowTemplateLength = 134;

// Corners: the vertical and horizontal edge each one moves.
struct CornerEdges {
  // 0 for top or 1 for bottom, the numbers dragViewWithDirection takes.
  int vertical;
  // 2 for left or 3 for right.
  int horizontal;
};
CornerEdges cornerEdges(int direction) {
  switch (direction) {
    case 4:
      return {0, 2};  // up-left
    case 5:
      return {1, 2};  // down-left
    case 6:
      return {0, 3};  // up-right
    default:
      return {1, 3};  // down-right
  }
}
// The inverse of cornerEdges: edges 1 and 2 give corner 5.
int cornerOf(int vertical, int horizontal) {
  if (vertical == 0) return horizontal == 2 ? 4 : 6;
  return horizontal == 2 ? 5 : 7;
}
// Opposite edges differ only in the lowest bit, so this swaps 0 with 1 and 2 with 3. Renumbering
// the edges would break it.
int oppositeEdge(int edge) { return edge ^ 1; }

}  // namespace shotgeom_local

namespace shotgeom_l = shotgeom_local;

QRectF clampToScreen(const QRectF& frame, const QSizeF& screen) {
  double x = frame.x(), y = frame.y(), w = frame.width(), h = frame.height();
  // The part beyond the edge is taken off the width, so the right edge stays put: x = -20 with
  // width 100 becomes x = 0 with width 80.
  if (x < 0) {
    w += x;
    x = 0;
  }
  if (y < 0) {
    h += y;
    y = 0;
  }
  if (x + w > screen.width()) w = screen.width() - x;
  if (y + h > screen.height()) h = screen.height() - y;
  // A frame wholly outside the screen would come out with a negative size; it becomes 0 instead.
  return QRectF(x, y, std::max(0.0, w), std::max(0.0, h));
}

// Since y grows upwards, frame->y() is the bottom edge: moving the top changes only the height,
// while moving the bottom changes both origin and height. After a flip the rectangle is rebuilt
// with a positive size on the other side of the fixed edge. With Y = 100, H = 50 and dy = -80 on
// the top edge, the result is Y = 70, H = 30. A size of exactly 0 does not count as a flip.
bool dragViewWithDirection(int direction, const QPointF& delta, QRectF* frame) {
  const double X = frame->x(), Y = frame->y(), W = frame->width(), H = frame->height();
  const double dx = delta.x(), dy = delta.y();
  switch (direction) {
    case 0:
      if (H + dy < 0) {
        *frame = QRectF(X, Y + H + dy, W, -(H + dy));
        return true;
      }
      frame->setHeight(H + dy);
      return false;
    case 1:
      if (H - dy < 0) {
        *frame = QRectF(X, Y + H, W, -(H - dy));
        return true;
      }
      *frame = QRectF(X, Y + dy, W, H - dy);
      return false;
    case 2:
      if (W - dx < 0) {
        *frame = QRectF(X + W, Y, -(W - dx), H);
        return true;
      }
      *frame = QRectF(X + dx, Y, W - dx, H);
      return false;
    case 3:
      if (W + dx < 0) {
        *frame = QRectF(X + W + dx, Y, -(W + dx), H);
        return true;
      }
      frame->setWidth(W + dx);
      return false;
    default:
      return false;
  }
}

RegionAdjustment adjustRegion(int direction, const QRectF& startFrame, const QPointF& delta, const QSizeF& screen) {
  RegionAdjustment out;
  out.direction = direction;
  // The deltas in single precision, as the pointer's.
  const QPointF d(static_cast<float>(delta.x()), static_cast<float>(delta.y()));
  // Always starts from startFrame, so `delta` is the whole movement since that frame and not the
  // last step. A direction outside 0-8 moves nothing, but the clamping below still applies.
  QRectF r = startFrame;
  if (direction >= 0 && direction <= 3) {
    if (dragViewWithDirection(direction, d, &r)) {
      out.flipped = true;
      out.direction = shotgeom_l::oppositeEdge(direction);
    }
  } else if (direction >= 4 && direction <= 7) {
    const shotgeom_l::CornerEdges edges = shotgeom_l::cornerEdges(direction);
    // The two edges change different axes of the same rectangle, so they can be applied one after
    // the other and flip independently. Corner 4 dragged below the bottom edge only becomes corner
    // 5; dragged past the right edge as well, it becomes 7.
    const bool vflip = dragViewWithDirection(edges.vertical, d, &r);
    const bool hflip = dragViewWithDirection(edges.horizontal, d, &r);
    out.flipped = vflip || hflip;
    out.direction = shotgeom_l::cornerOf(vflip ? shotgeom_l::oppositeEdge(edges.vertical) : edges.vertical,
                                         hflip ? shotgeom_l::oppositeEdge(edges.horizontal) : edges.horizontal);
  } else if (direction == 8) {
    double x = startFrame.x() + d.x();
    // A move keeps its size, so at the far edge the origin is held back instead of the width being
    // cut. On a screen 1000 wide, a region 300 wide at x = 650 moved by 100 stops at 700, not 750.
    // The near edges are held by the max with 0 below.
    if (startFrame.x() + d.x() + startFrame.width() > screen.width()) x = screen.width() - startFrame.width();
    double y = startFrame.y() + d.y();
    if (startFrame.y() + d.y() + startFrame.height() > screen.height()) y = screen.height() - startFrame.height();
    r = QRectF(x, y, startFrame.width(), startFrame.height());
  }
  double x = std::max(0.0, r.x()), y = std::max(0.0, r.y()), w = r.width(), h = r.height();
  if (x + w > screen.width()) w = screen.width() - x;
  if (y + h > screen.height()) h = screen.height() - y;
  out.frame = QRectF(x, y, w, h);
  return out;
}

ArrowOutline arrowOutline(const QPointF& p0, const QPointF& pn) {
  ArrowOutline out;
  const double ex = pn.x() - p0.x(), ey = pn.y() - p0.y();
  const double length = std::hypot(ex, ey);
  // A zero-length arrow has no direction: nothing is drawn.
  if (!(length > 0)) return out;
  // Cosine and sine of the arrow's angle, used to turn the template from the x axis towards the
  // tip.
  const double c = ex / length, s = ey / length;
  for (int i = 0; i < 8; ++i) {
    double u = shotgeom_l::kArrowTemplate[i][0], v = shotgeom_l::kArrowTemplate[i][1];
    // A long arrow keeps its head's size and only the shaft grows: at length 234 the points of the
    // head move 100 further along, putting the tip at 234. A short one shrinks as a whole: at 67
    // the factor is 0.5 and the head's half width goes from 18 to 9.
    if (length > shotgeom_l::kArrowTemplateLength) {
      if (i >= 1 && i <= 5) u += length - shotgeom_l::kArrowTemplateLength;
    } else if (i <= 6) {
      const double k = length / shotgeom_l::kArrowTemplateLength;
      u *= k;
      v *= k;
    }
    out.points[i] = QPointF(p0.x() + u * c - v * s, p0.y() + u * s + v * c);
  }
  // The radius matches the template's half width of 4 at the tail and shrinks with it. With the
  // centre one radius along the arrow, the circle touches p0 and meets the first and seventh
  // points of the outline.
  out.radius = length > shotgeom_l::kArrowTemplateLength ? 4.0 : 4.0 * length / shotgeom_l::kArrowTemplateLength;
  out.circleCentre = QPointF(p0.x() + out.radius * c, p0.y() + out.radius * s);
  out.empty = false;
  return out;
}

QPainterPath arrowPath(const QPointF& p0, const QPointF& pn) {
  const ArrowOutline outline = arrowOutline(p0, pn);
  if (outline.empty) return {};
  QPainterPath circle;
  circle.addEllipse(outline.circleCentre, outline.radius, outline.radius);
  QPolygonF polygon;
  for (const QPointF& p : outline.points) polygon << p;
  // Repeats the first point so that the polygon is closed.
  polygon << outline.points[0];
  QPainterPath body;
  body.addPolygon(polygon);
  body.closeSubpath();
  // The round tail and the outline filled as one (their overlap filled too).
  return circle.united(body);
}

MagnifierLayout magnifierLayout(const QPointF& pointer, const QSizeF& screen, float sx, float sy,
                                const QSizeF& boxSize) {
  MagnifierLayout out;
  const double px = pointer.x(), py = pointer.y();
  const double W = screen.width(), H = screen.height();
  // The sample is 24 x 20 points around the pointer, shown five times enlarged in the 120 x 100
  // area. H - py turns the upward y into the picture's downward one; sx and sy turn points into
  // pixels.
  double x = (px - 12) * sx, y = (H - py - 10) * sy, w = 24 * sx, h = 20 * sy;
  // Near an edge only the part on the screen is sampled, and the view shrinks and shifts so that
  // the pointer stays at the area's centre. At px = 5, 17 points are left: the view is 85 wide and
  // starts at 35.
  if (px - 12 < 0) {
    x = 0;
    w = (12 + px) * sx;
    out.imageWidth = (12 + px) * 5;
    out.imageLeft = kPreviewAreaWidth - out.imageWidth;
  } else if (px + 12 > W) {
    w = (W - px + 12) * sx;
    out.imageWidth = (W - px + 12) * 5;
    out.imageLeft = 0;
  }
  // Here the pointer is near the top of the screen, so the missing strip is at the top and the
  // view rests on the area's bottom. Near the bottom it is the reverse: at py = 4 the view is 70
  // high and starts at 30.
  if (H - py - 10 < 0) {
    y = 0;
    h = (H - py + 10) * sy;
    out.imageHeight = (H - py + 10) * 5;
    out.imageBottom = 0;
  } else if (H - py + 10 > H) {
    h = (py + 10) * sy;
    out.imageHeight = (py + 10) * 5;
    out.imageBottom = kPreviewAreaHeight - out.imageHeight;
  }
  out.sample = QRectF(x, y, w, h);
  out.colorX = static_cast<int>(std::round(px) * sx);
  out.colorY = static_cast<int>((H - std::round(py)) * sy);
  out.positionText = QStringLiteral("坐标：(%1, %2)").arg(static_cast<long>(px + 0.5)).arg(static_cast<long>(py + 0.5));
  // The box goes 20 points right of the pointer if it fits, else 20 to its left. With W = 1000 and
  // a box 150 wide, px = 800 gives 820 and px = 850 gives 680.
  out.boxLeft = W > px + 20 + boxSize.width() ? px + 20 : px - 20 - boxSize.width();
  // boxTop counts downwards from the top of the screen, where the pointer is at H - py. The box
  // goes below the pointer while there is room under it, else above.
  out.boxTop = py - 20 - boxSize.height() > 0 ? H - py + 20 : H - py - 20 - boxSize.height();
  return out;
}

QByteArray encodeScreenshotJpeg(const QImage& image, int* encodings) {
  const auto encode = [&image](float factor) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    // The writer takes a quality from 0 to 100; rounding makes the successive factors 85, 72, 61,
    // 52, 44 and 38.
    writer.setQuality(static_cast<int>(std::lround(factor * 100.0f)));
    writer.write(image);
    return bytes;
  };
  float factor = 0.85f;
  QByteArray bytes = encode(factor);
  int count = 1;
  // Each pass encodes the original image again, so losses do not add up. The last result is
  // returned even if it is still too large, so callers cannot rely on the limit being met.
  while (bytes.size() >= kMaxScreenshotBytes && factor > 0.4f) {
    factor *= 0.85f;
    bytes = encode(factor);
    ++count;
  }
  if (encodings != nullptr) *encodings = count;
  return bytes;
}

}  // namespace orbui::shotgeom
