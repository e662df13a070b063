/*
 * Paints a board, or any painting step, into a QImage and turns such an image into PNG bytes
 * stripped to the chunks a picture needs. The render functions all end in renderWith(), which
 * checks the size, sets up the painter and runs the step; the PNG variants pass its image on to
 * encodePng(). A BoardRecording can stand in for the view: record() has the view paint into it,
 * storing each call by value or shared pointer, and replay() later makes those calls on a real
 * painter. The PNG writer's filter and PngChunks() share one chunk walker.
 */
#include "wbqt/boardsurface.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <span>

#include "wb/whiteboardview.h"
#include "wbqt/qtboardimages.h"
#include "wbqt/qtboardpainter.h"

namespace wb {

namespace boardsurface_local {

// The limit for each side, not for the total number of pixels.
constexpr int kMaxPixels = 16384;
constexpr int kPngQuality = 50;  // a fixed zlib level in Qt's PNG writer
constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// PNG stores its integers most significant byte first: the bytes 00 00 01 02 read as 258 on any
// machine.
uint32_t ReadBe32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// The chunks a picture needs; every other (text, time, gamma, colour
// profile, physical size) is left out.
bool KeptChunk(const uint8_t* type) {
  // Types are compared as exactly four bytes, since a chunk's type has no terminating zero in the
  // file.
  static constexpr const char* kKept[] = {"IHDR", "PLTE", "tRNS", "IDAT", "IEND"};
  for (const char* k : kKept)
    if (std::memcmp(type, k, 4) == 0) return true;
  return false;
}

// Walks the chunks of a PNG (signature checked), calling chunk(start, whole
// length) for each; false when the signature is missing or a length runs past
// the end. *end: where the last whole chunk ends.
template <class Chunk>
bool WalkChunks(std::span<const uint8_t> png, size_t* end, Chunk chunk) {
  if (png.size() < 8 || std::memcmp(png.data(), kPngSignature, 8) != 0) return false;
  size_t at = 8;
  // Twelve bytes is the smallest chunk: four of length, four of type and four of checksum, with no
  // data.
  while (at + 12 <= png.size()) {
    const uint32_t length = ReadBe32(png.data() + at);
    // The loop condition keeps this subtraction from wrapping, and comparing by subtraction avoids
    // adding a length near 2^32 to the position. With 40 bytes in all and at = 8, a length of 20
    // is the largest accepted.
    if (length > png.size() - at - 12) return false;
    const size_t whole = 12 + static_cast<size_t>(length);
    chunk(png.data() + at, whole);
    at += whole;
  }
  *end = at;
  return true;
}

}  // namespace boardsurface_local

namespace bsl = boardsurface_local;

QImage BoardSurface::renderWith(const std::function<void(BoardPainter&)>& paint, int width, int height, double ratio,
                                bool white) {
  // The finite test is needed for NaN, which would pass both ratio comparisons because each is
  // false for it.
  if (width <= 0 || height <= 0 || !std::isfinite(ratio) || ratio <= 0 || ratio > 8) return {};
  // Rounded in double and checked before the casts to int, so a huge width cannot overflow. A
  // width of 333 at 1.5 is 499.5 and becomes 500 pixels; 100 at 0.004 rounds to 0 and gives a null
  // image.
  const double pw = std::round(width * ratio), ph = std::round(height * ratio);
  if (pw < 1 || ph < 1 || pw > bsl::kMaxPixels || ph > bsl::kMaxPixels) return {};
  QImage image(static_cast<int>(pw), static_cast<int>(ph), QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return {};
  // Set before the painter is made, so that the painter's coordinates, the clip below included,
  // are in points rather than pixels.
  image.setDevicePixelRatio(ratio);
  image.fill(white ? Qt::white : Qt::transparent);
  if (paint) {
    QPainter painter(&image);
    painter.setClipRect(QRectF(0, 0, width, height));
    {
      // The inner scope ends the board painter first: its destructor restores the state of the
      // QPainter, which must still be active then.
      QtBoardPainter board(painter);
      paint(board);
    }
    painter.end();
  }
  return image;
}

QImage BoardSurface::render(const WhiteBoardView& view, int width, int height, double ratio, bool white) {
  return renderWith([&view](BoardPainter& p) { view.paint(p); }, width, height, ratio, white);
}

std::vector<uint8_t> BoardSurface::encodePng(const QImage& image) {
  if (image.isNull()) return {};
  QByteArray raw;
  {
    QBuffer buffer(&raw);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setQuality(bsl::kPngQuality);
    // The copy shares its pixels until the ratio is changed, which detaches it, so the caller's
    // image keeps its own ratio.
    QImage plain = image;
    plain.setDevicePixelRatio(1);
    if (!writer.write(plain)) return {};
  }
  const std::span<const uint8_t> png(reinterpret_cast<const uint8_t*>(raw.constData()),
                                     static_cast<size_t>(raw.size()));
  std::vector<uint8_t> out(std::begin(bsl::kPngSignature), std::end(bsl::kPngSignature));
  // Leaving chunks out can only shrink the data, so the writer's size is enough room for the whole
  // result.
  out.reserve(png.size());
  size_t end = 0;
  const bool whole = bsl::WalkChunks(png, &end, [&out](const uint8_t* chunk, size_t length) {
    // The type follows the four length bytes. A kept chunk is copied with its length and checksum,
    // so nothing has to be computed again.
    if (bsl::KeptChunk(chunk + 4)) out.insert(out.end(), chunk, chunk + length);
  });
  if (!whole) return {};
  return out;
}

std::vector<uint8_t> BoardSurface::renderPng(const WhiteBoardView& view, int width, int height, double ratio,
                                             bool white) {
  return encodePng(render(view, width, height, ratio, white));
}

// Must run where the view may be painted; the result no longer refers to the view itself. The
// reserve is only an estimate: 100 operations and 3 pictures make room for 235 calls. Negative
// counts are raised to 0 first, as the cast to size_t would make them enormous.
std::shared_ptr<const BoardRecording> BoardSurface::record(const WhiteBoardView& view) {
  auto recording = std::make_shared<BoardRecording>();
  // About two calls a path (its pen, its stroke) and one a picture.
  recording->reserve(static_cast<size_t>(std::max<int64_t>(0, view.getBoardOperationCount())) * 2 +
                     static_cast<size_t>(std::max<int64_t>(0, view.getPictureViewArrayCount())) + 32);
  view.paint(*recording);
  return recording;
}

std::vector<uint8_t> BoardSurface::renderPng(const BoardRecording& recording, int width, int height, double ratio,
                                             bool white) {
  return encodePng(renderWith([&recording](BoardPainter& p) { recording.replay(p); }, width, height, ratio, white));
}

// ---- the recording

struct BoardRecording::Call {
  // Each kind uses only some of the fields below; the others keep their defaults and are not read
  // by replay().
  enum Kind : uint8_t {
    Save,
    Restore,
    SetBlend,
    SetStroke,
    SetDash,
    StrokePath,
    FillPath,
    FillRect,
    DrawImage,
    BeginLayer,
    EndLayer,
    ClipRect
  };
  // The recording methods fill these fields with designated initializers, which must follow the
  // order of declaration, so moving a field can break them.
  Kind kind = Save;
  Blend blend = Blend::SourceOver;
  LineJoin join = LineJoin::Miter;
  LineCap cap = LineCap::Butt;
  uint32_t argb = 0;
  double width = 0;  // the stroke's; the dash's phase
  Rect rect{0, 0, 0, 0};
  BoardPath path;
  std::vector<double> dash;
  BoardImagePtr image;
};

BoardRecording::BoardRecording() = default;
BoardRecording::~BoardRecording() = default;

void BoardRecording::save() { calls_.push_back({.kind = Call::Save}); }
void BoardRecording::restore() { calls_.push_back({.kind = Call::Restore}); }
void BoardRecording::setBlend(Blend blend) { calls_.push_back({.kind = Call::SetBlend, .blend = blend}); }
void BoardRecording::setStroke(uint32_t argb, double width, LineJoin join, LineCap cap) {
  calls_.push_back({.kind = Call::SetStroke, .join = join, .cap = cap, .argb = argb, .width = width});
}
void BoardRecording::setDash(std::span<const double> lengths, double phase) {
  Call call{.kind = Call::SetDash, .width = phase};
  // A span only views the caller's array, which may be gone by the time of the replay, so the
  // lengths are copied.
  call.dash.assign(lengths.begin(), lengths.end());
  calls_.push_back(std::move(call));
}
void BoardRecording::strokePath(const BoardPath& path) {
  Call call{.kind = Call::StrokePath};
  call.path = path;
  calls_.push_back(std::move(call));
}
void BoardRecording::fillPath(const BoardPath& path, uint32_t argb) {
  Call call{.kind = Call::FillPath, .argb = argb};
  call.path = path;
  calls_.push_back(std::move(call));
}
void BoardRecording::fillRect(const Rect& rect, uint32_t argb) {
  calls_.push_back({.kind = Call::FillRect, .argb = argb, .rect = rect});
}
void BoardRecording::drawImage(const BoardImage& image, const Rect& target) {
  // The Qt painter draws its own pictures only; the pixels are shared, never
  // written.
  const auto* qt = dynamic_cast<const QtBoardImage*>(&image);
  // A picture of another class leaves no call behind, so the replay simply lacks it.
  if (qt == nullptr) return;
  Call call{.kind = Call::DrawImage, .rect = target};
  // A new QtBoardImage is made because the argument is a plain reference with no ownership to
  // share; it keeps the pixels alive for as long as the recording.
  call.image = std::make_shared<const QtBoardImage>(qt->image());
  calls_.push_back(std::move(call));
}
void BoardRecording::beginLayer() { calls_.push_back({.kind = Call::BeginLayer}); }
void BoardRecording::endLayer() { calls_.push_back({.kind = Call::EndLayer}); }
void BoardRecording::clipRect(const Rect& rect) { calls_.push_back({.kind = Call::ClipRect, .rect = rect}); }

size_t BoardRecording::calls() const { return calls_.size(); }
void BoardRecording::reserve(size_t calls) { calls_.reserve(calls); }

// A path is kept with the board's geometry (never changed while shared: a
// change makes a new one) and painted from a copy of its own, so the
// painter's form of it is made for that copy alone, never on the geometry
// the board's thread paints too.
void BoardRecording::replay(BoardPainter& p) const {
  // The order is kept exactly, since pen, dash, blend, clip and layer calls affect the painting
  // calls that come after them.
  for (const Call& c : calls_) {
    switch (c.kind) {
      case Call::Save:
        p.save();
        break;
      case Call::Restore:
        p.restore();
        break;
      case Call::SetBlend:
        p.setBlend(c.blend);
        break;
      case Call::SetStroke:
        p.setStroke(c.argb, c.width, c.join, c.cap);
        break;
      case Call::SetDash:
        // The width field carries the dash phase for this kind.
        p.setDash(c.dash, c.width);
        break;
      case Call::StrokePath:
        // The detached copy is a temporary, so what the painter caches on it is not kept for the
        // next replay.
        p.strokePath(c.path.detached());
        break;
      case Call::FillPath:
        p.fillPath(c.path.detached(), c.argb);
        break;
      case Call::FillRect:
        p.fillRect(c.rect, c.argb);
        break;
      case Call::DrawImage:
        if (c.image) p.drawImage(*c.image, c.rect);
        break;
      case Call::BeginLayer:
        p.beginLayer();
        break;
      case Call::EndLayer:
        p.endLayer();
        break;
      case Call::ClipRect:
        p.clipRect(c.rect);
        break;
    }
  }
}

std::vector<std::string> BoardSurface::PngChunks(std::span<const uint8_t> png) {
  std::vector<std::string> out;
  size_t end = 0;
  const bool whole = bsl::WalkChunks(png, &end, [&out](const uint8_t* chunk, size_t) {
    out.emplace_back(reinterpret_cast<const char*>(chunk + 4), 4);
  });
  // Stricter than the walk alone: five stray bytes after the last chunk leave end five short of
  // the size, and the answer is empty.
  if (!whole || end != png.size()) return {};
  return out;
}

}  // namespace wb
