#pragma once
// BoardSurface: one board container rendered into a QImage, and the PNG
// bytes of such an image, identical for identical pixels on every run (a
// fixed compression level; no text, time, gamma or colour-profile chunk).
// Saving a board, the second client's renders and the golden tests use it.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "wb/boardpainter.h"

class QImage;

namespace wb {

class WhiteBoardView;

// BoardRecording: a painter that keeps the calls made on it, sharing the
// paths' geometry and the pictures' pixels (neither is written while
// shared), so that replay() makes the same calls on another painter later,
// on any thread; recording costs a few pointers a call. A board recorded on its own thread and replayed onto a render
// elsewhere gives the same pixels as the board rendered directly.
class BoardRecording final : public BoardPainter {
 public:
  BoardRecording();
  ~BoardRecording() override;
  BoardRecording(const BoardRecording&) = delete;
  BoardRecording& operator=(const BoardRecording&) = delete;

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

  void replay(BoardPainter& painter) const;
  [[nodiscard]] size_t calls() const;
  void reserve(size_t calls);

 private:
  struct Call;
  std::vector<Call> calls_;
};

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
  // The view's paint recorded now (on the view's thread), for renderPng of
  // the recording on another thread: the same bytes as renderPng of the view.
  static std::shared_ptr<const BoardRecording> record(const WhiteBoardView& view);
  static std::vector<uint8_t> renderPng(const BoardRecording& recording, int width, int height, double ratio = 1,
                                        bool white = true);

  // The chunk types of a PNG in order ("IHDR", ...); empty when it is not one.
  static std::vector<std::string> PngChunks(std::span<const uint8_t> png);
};

}  // namespace wb
