#pragma once
// BoardSurface: one board container rendered into a QImage, and the PNG
// bytes of such an image, identical for identical pixels on every run (a
// fixed compression level; no text, time, gamma or colour-profile chunk).
// Saving a board, the second client's renders and the golden tests use it.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "wb/boardpainter.h"

class QImage;

namespace wb {

class WhiteBoardView;

class BoardSurface {
 public:
  // The container painted into a premultiplied ARGB32 image of
  // width x height points at the pixel ratio (width * ratio pixels wide), on
  // white or on transparent. Sizes <= 0 or over 16384 pixels a side, or a
  // ratio not in (0, 8], give a null image.
  static QImage render(const WhiteBoardView& view, int width, int height, double ratio = 1, bool white = true);
  // The same for any painting step (the container's paint in render()).
  static QImage renderWith(const std::function<void(BoardPainter&)>& paint, int width, int height, double ratio = 1,
                           bool white = true);

  // The image's PNG: IHDR, IDAT, IEND only; empty for a null image.
  static std::vector<uint8_t> encodePng(const QImage& image);
  static std::vector<uint8_t> renderPng(const WhiteBoardView& view, int width, int height, double ratio = 1,
                                        bool white = true);

  // The chunk types of a PNG in order ("IHDR", ...); empty when it is not one.
  static std::vector<std::string> PngChunks(std::span<const uint8_t> png);
};

}  // namespace wb
