#pragma once
// BoardPainter: the twelve drawing operations the board views paint with.
// Coordinates are the views' (points, y down); the backend maps them to its
// device (wbqt's QtBoardPainter onto a QPainter; tests record the calls).
//
// - setBlend: SourceOver or Clear (Clear erases what lies under the shape
//   within the current layer).
// - setStroke: colour 0xAARRGGBB, width in points (0: one device pixel),
//   join and cap; used by strokePath.
// - setDash: dash lengths in points (empty: solid) and phase.
// - fillPath, fillRect: fill with the colour given.
// - drawImage: the picture scaled into the rectangle (each axis by itself).
// - beginLayer/endLayer: a transparent layer that endLayer composites
//   source-over, so Clear inside reaches only the layer.
// - clipRect: intersects the clip with the rectangle (save/restore scope).

#include <cstdint>
#include <span>

#include "wb/boardgeometry.h"
#include "wb/boardimages.h"
#include "wb/boardpath.h"

namespace wb {

enum class Blend : uint8_t { SourceOver, Clear };

class BoardPainter {
 public:
  virtual ~BoardPainter() = default;
  virtual void save() = 0;
  virtual void restore() = 0;
  virtual void setBlend(Blend blend) = 0;
  virtual void setStroke(uint32_t argb, double width, LineJoin join, LineCap cap) = 0;
  virtual void setDash(std::span<const double> lengths, double phase) = 0;
  virtual void strokePath(const BoardPath& path) = 0;
  virtual void fillPath(const BoardPath& path, uint32_t argb) = 0;
  virtual void fillRect(const Rect& rect, uint32_t argb) = 0;
  virtual void drawImage(const BoardImage& image, const Rect& target) = 0;
  virtual void beginLayer() = 0;
  virtual void endLayer() = 0;
  virtual void clipRect(const Rect& rect) = 0;
};

}  // namespace wb
