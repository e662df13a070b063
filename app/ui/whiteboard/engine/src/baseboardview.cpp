#include "wb/baseboardview.h"

#include <algorithm>

namespace wb {

bool BaseBoardView::isPointDataInArea(BoardPoint point, BoardPoint corner1, BoardPoint corner2) {
  // The bounds go through single precision and back; the point stays double.
  const double minX = static_cast<float>(std::min(corner1.x, corner2.x));
  const double maxX = static_cast<float>(std::max(corner1.x, corner2.x));
  const double minY = static_cast<float>(std::min(corner1.y, corner2.y));
  const double maxY = static_cast<float>(std::max(corner1.y, corner2.y));
  if (!(point.x <= maxX)) return false;  // also a NaN
  return minX <= point.x && point.y <= maxY && point.y >= minY;
}

}  // namespace wb
