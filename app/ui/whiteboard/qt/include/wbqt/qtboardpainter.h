#pragma once
// QtBoardPainter: the board views' painter on a QPainter.
//
// - Antialiased; colours 0xAARRGGBB.
// - Stroke widths in points, 0 is a cosmetic one-pixel pen. Dash lengths and
//   the phase are in points (QPen counts them in pen widths: they are divided
//   by the width here); an odd list repeats once, as if written twice.
// - A peer's extreme values are kept in QPainter's range: widths are capped
//   at 32000 and paths cut to the square of +-262144 (see qtboardpainter.cpp).
// - Blend Clear is CompositionMode_Clear: it erases within the current layer.
// - beginLayer() paints into a transparent premultiplied ARGB32 image of the
//   device's size at its pixel ratio; endLayer() composites it source-over.
// - Each path's QPainterPath is made on its first paint and kept in the
//   path's shared geometry (BoardPath::Geometry::backendCache), so it lives
//   as long as the geometry does.
// The painter given must be active for the whole life of this object; its
// state is saved on construction and restored on destruction.

#include <memory>
#include <vector>

#include "wb/boardpainter.h"

class QPainter;
class QPainterPath;
class QImage;

namespace wb {

class QtBoardPainter final : public BoardPainter {
 public:
  explicit QtBoardPainter(QPainter& painter);
  ~QtBoardPainter() override;
  QtBoardPainter(const QtBoardPainter&) = delete;
  QtBoardPainter& operator=(const QtBoardPainter&) = delete;

  void save() override;
  void restore() override;
  void setBlend(Blend blend) override;
  void setStroke(uint32_t argb, double width, LineJoin join, LineCap cap) override;
  void setDash(std::span<const double> lengths, double phase) override;
  void strokePath(const BoardPath& path) override;
  void fillPath(const BoardPath& path, uint32_t argb) override;
  void fillRect(const Rect& rect, uint32_t argb) override;
  void drawImage(const BoardImage& image, const Rect& target) override;
  void beginLayer() override;
  void endLayer() override;
  void clipRect(const Rect& rect) override;

  // The path's QPainterPath (winding fill), made once per geometry and kept
  // in it; points that are not finite are left out.
  static const QPainterPath& PathOf(const BoardPath& path);
  // The number of QPainterPaths made so far (all threads; for tests).
  static uint64_t PathsMade();

  // The painter drawn on now (the innermost layer's, or the one given).
  [[nodiscard]] QPainter& current() const;
  [[nodiscard]] int layerDepth() const;

 private:
  struct State;
  struct Layer;
  void applyPen();

  QPainter& base_;
  std::vector<State> states_;  // back() is the current one
  std::vector<std::unique_ptr<Layer>> layers_;
};

}  // namespace wb
