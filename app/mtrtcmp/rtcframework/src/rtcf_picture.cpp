// Picture helpers on the library's libyuv: desktop pictures (ARGB: B, G, R,
// A in memory) to I420 and back, scaling, and camera pictures copied out of
// the capture's buffers.

#include <algorithm>
#include <cstring>

#include "libyuv/convert.h"
#include "libyuv/convert_argb.h"
#include "libyuv/rotate.h"
#include "libyuv/scale.h"
#include "libyuv/scale_argb.h"
#include "rtcframework/rtcframework.h"

namespace rtcf {
namespace {

// Converts, scales, rotates and pads pictures between ARGB and I420, checking sizes, strides and
// plane lengths before libyuv gets raw pointers. Planes of an I420Buffer are tightly packed, so
// width is the luma stride and half the width, rounded up, is the chroma stride; a width of 5
// gives 3. Helpers that produce a whole I420Buffer size it themselves and empty it on bad input,
// while those that draw at a position need a buffer already sized and return false. Scratch
// vectors belong to the caller and only grow, so they can be reused from picture to picture.
int ChromaSize(int size) { return (size + 1) / 2; }

// Sizes `out` for width x height (tightly packed planes); an empty buffer
// for a size that is not positive.
bool Allocate(int width, int height, I420Buffer* out) {
  if (width <= 0 || height <= 0) {
    *out = I420Buffer{};
    return false;
  }
  out->width = width;
  out->height = height;
  // Widening to size_t before the product keeps a large picture from overflowing int.
  out->y.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  const size_t chroma = static_cast<size_t>(ChromaSize(width)) * static_cast<size_t>(ChromaSize(height));
  out->u.resize(chroma);
  out->v.resize(chroma);
  return true;
}

// Whether the buffer's planes hold its size.
bool Holds(const I420Buffer& buffer) {
  if (buffer.width <= 0 || buffer.height <= 0) return false;
  const size_t luma = static_cast<size_t>(buffer.width) * static_cast<size_t>(buffer.height);
  const size_t chroma = static_cast<size_t>(ChromaSize(buffer.width)) * static_cast<size_t>(ChromaSize(buffer.height));
  // Longer planes pass too; rows are still laid out by width, so the surplus is simply not used.
  return buffer.y.size() >= luma && buffer.u.size() >= chroma && buffer.v.size() >= chroma;
}

}  // namespace

void ArgbToI420(const uint8_t* argb, int stride, int width, int height, I420Buffer* out) {
  if (out == nullptr) return;
  // Allocate comes last so that a bad pointer or stride is refused before any memory is sized.
  if (argb == nullptr || stride < width * 4 || !Allocate(width, height, out)) {
    *out = I420Buffer{};
    return;
  }
  libyuv::ARGBToI420(argb, stride, out->y.data(), width, out->u.data(), ChromaSize(width), out->v.data(),
                     ChromaSize(width), width, height);
}

bool ArgbToI420At(const uint8_t* argb, int stride, int width, int height, I420Buffer* out, int x, int y) {
  // One chroma sample covers a 2x2 block of luma, so the corner must be even or the colours would
  // land half a block away. The buffer is not resized here, hence the check that the rectangle
  // fits and the planes are long enough.
  if (argb == nullptr || out == nullptr || width <= 0 || height <= 0 || stride < width * 4 || x < 0 || y < 0 ||
      (x & 1) != 0 || (y & 1) != 0 || x + width > out->width || y + height > out->height || !Holds(*out)) {
    return false;
  }
  const int chromaStride = ChromaSize(out->width);
  uint8_t* yPlane = out->y.data() + static_cast<size_t>(y) * static_cast<size_t>(out->width) + static_cast<size_t>(x);
  // The strides are those of the whole picture, so each row lands under the previous one inside
  // the rectangle. With out 7 wide, x 2 and y 4, the luma offset is 4 * 7 + 2 = 30 and the chroma
  // offset is 2 * 4 + 1 = 9.
  const size_t chromaAt = static_cast<size_t>(y / 2) * static_cast<size_t>(chromaStride) + static_cast<size_t>(x / 2);
  libyuv::ARGBToI420(argb, stride, yPlane, out->width, out->u.data() + chromaAt, chromaStride, out->v.data() + chromaAt,
                     chromaStride, width, height);
  return true;
}

bool ScaleArgbToI420At(const uint8_t* argb, int stride, int srcWidth, int srcHeight, int width, int height,
                       I420Buffer* out, int x, int y, std::vector<uint8_t>* scratch) {
  if (argb == nullptr || out == nullptr || scratch == nullptr || srcWidth <= 0 || srcHeight <= 0 ||
      stride < srcWidth * 4 || width <= 0 || height <= 0 || x < 0 || y < 0 || (x & 1) != 0 || (y & 1) != 0 ||
      x + width > out->width || y + height > out->height || !Holds(*out)) {
    return false;
  }
  // Bands of an even number of rows: each band's chroma rows are its own.
  constexpr int kBandRows = 16;
  const int dstStride = width * 4;
  const size_t needed = static_cast<size_t>(dstStride) * static_cast<size_t>(height);
  if (scratch->size() < needed) scratch->resize(needed);
  // Height 40 gives bands at rows 0, 16 and 32 with 16, 16 and 8 rows. As y and the band size are
  // even, y + row stays even, which ArgbToI420At demands; only the last band can have an odd
  // number of rows.
  for (int row = 0; row < height; row += kBandRows) {
    const int rows = std::min(kBandRows, height - row);
    // The clip rectangle is placed within the full scaled picture, so the destination pointer
    // stays at its origin and scratch must hold the whole picture, not one band.
    libyuv::ARGBScaleClip(argb, stride, srcWidth, srcHeight, scratch->data(), dstStride, width, height, 0, row, width,
                          rows, libyuv::kFilterBilinear);
    const uint8_t* band = scratch->data() + static_cast<size_t>(row) * static_cast<size_t>(dstStride);
    if (!ArgbToI420At(band, dstStride, width, rows, out, x, y + row)) return false;
  }
  return true;
}

namespace {

// Rows [top, bottom) of a plane `stride` wide: all of them outside
// [innerTop, innerBottom), and outside [left, right) inside it, set to value.
void FillPlaneAround(uint8_t* plane, int stride, int rows, int innerTop, int innerBottom, int left, int right,
                     uint8_t value) {
  for (int row = 0; row < rows; ++row) {
    uint8_t* line = plane + static_cast<size_t>(row) * static_cast<size_t>(stride);
    // An empty span, right <= left, makes the row count as outside, so it is filled completely.
    if (row < innerTop || row >= innerBottom || right <= left) {
      std::memset(line, value, static_cast<size_t>(stride));
      continue;
    }
    if (left > 0) std::memset(line, value, static_cast<size_t>(left));
    if (right < stride) std::memset(line + right, value, static_cast<size_t>(stride - right));
  }
}

}  // namespace

void FillI420Around(int width, int height, int x, int y, int w, int h, uint8_t fillY, uint8_t fillU, uint8_t fillV,
                    I420Buffer* out) {
  if (out == nullptr) return;
  if (width <= 0 || height <= 0) {
    *out = I420Buffer{};
    return;
  }
  // A buffer that already fits keeps its pixels; the inner rectangle is left as it was for the
  // caller to draw.
  if (out->width != width || out->height != height || !Holds(*out)) {
    if (!Allocate(width, height, out)) return;
  }
  // Clearing the low bit moves an odd corner left or up, so 5 becomes 4, in step with the chroma
  // grid. The size is clamped afterwards because its limit depends on the corner.
  x = std::clamp(x & ~1, 0, width);
  y = std::clamp(y & ~1, 0, height);
  w = std::clamp(w, 0, width - x);
  h = std::clamp(h, 0, height - y);
  // If either side is empty both become so, and all three planes are then filled from edge to
  // edge.
  if (w == 0 || h == 0) w = h = 0;
  FillPlaneAround(out->y.data(), width, height, y, y + h, x, x + w, fillY);
  const int cw = ChromaSize(width);
  const int ch = ChromaSize(height);
  const int cTop = y / 2;
  // The end rounds up so that a chroma sample shared by picture and border stays with the picture.
  // With y 2 and h 5, luma rows 2 to 6 are kept, and chroma rows 1 to 3.
  const int cBottom = h == 0 ? cTop : (y + h + 1) / 2;
  const int cLeft = x / 2;
  const int cRight = w == 0 ? cLeft : (x + w + 1) / 2;
  FillPlaneAround(out->u.data(), cw, ch, cTop, cBottom, cLeft, cRight, fillU);
  FillPlaneAround(out->v.data(), cw, ch, cTop, cBottom, cLeft, cRight, fillV);
}

void ScaleArgb(const uint8_t* src, int srcStride, int srcWidth, int srcHeight, uint8_t* dst, int dstStride,
               int dstWidth, int dstHeight) {
  if (src == nullptr || dst == nullptr || srcWidth <= 0 || srcHeight <= 0 || dstWidth <= 0 || dstHeight <= 0 ||
      srcStride < srcWidth * 4 || dstStride < dstWidth * 4) {
    return;
  }
  libyuv::ARGBScale(src, srcStride, srcWidth, srcHeight, dst, dstStride, dstWidth, dstHeight,
                    libyuv::kFilterBilinear);
}

void ScaleI420(const I420Buffer& src, int width, int height, I420Buffer* out) {
  if (out == nullptr) return;
  // Allocate would resize the planes while they are still the source. The copy has another
  // address, so the call goes only one level deep.
  if (&src == out) {  // scaled in place: from a copy
    const I420Buffer copy = src;
    ScaleI420(copy, width, height, out);
    return;
  }
  if (!Holds(src) || !Allocate(width, height, out)) {
    *out = I420Buffer{};
    return;
  }
  libyuv::I420Scale(src.y.data(), src.width, src.u.data(), ChromaSize(src.width), src.v.data(), ChromaSize(src.width),
                    src.width, src.height, out->y.data(), width, out->u.data(), ChromaSize(width), out->v.data(),
                    ChromaSize(width), width, height, libyuv::kFilterBilinear);
}

void CopyI420(const CameraFrame& frame, I420Buffer* out) {
  if (out == nullptr) return;
  // A row may be longer than the picture, as capture strides often are, but not shorter; the copy
  // drops that padding.
  if (frame.y == nullptr || frame.u == nullptr || frame.v == nullptr || frame.strideY < frame.width ||
      frame.strideU < ChromaSize(frame.width) || frame.strideV < ChromaSize(frame.width) ||
      !Allocate(frame.width, frame.height, out)) {
    *out = I420Buffer{};
    return;
  }
  libyuv::I420Copy(frame.y, frame.strideY, frame.u, frame.strideU, frame.v, frame.strideV, out->y.data(),
                   frame.width, out->u.data(), ChromaSize(frame.width), out->v.data(), ChromaSize(frame.width),
                   frame.width, frame.height);
}

void I420ToArgb(const I420Buffer& src, uint8_t* argb, int stride) {
  if (argb == nullptr || !Holds(src) || stride < src.width * 4) return;
  libyuv::I420ToARGB(src.y.data(), src.width, src.u.data(), ChromaSize(src.width), src.v.data(),
                     ChromaSize(src.width), argb, stride, src.width, src.height);
}

bool I420ToArgbScaled(const I420Planes& src, int srcWidth, int srcHeight, uint8_t* dst, int dstStride, int width,
                      int height, std::vector<uint8_t>* scratch, int rotation) {
  // Bounding the sizes first also keeps width * 4 and the plane products below within range.
  const auto sized = [](int w, int h) { return w > 0 && h > 0 && w <= kMaxPictureWidth && h <= kMaxPictureHeight; };
  if (src.y == nullptr || src.u == nullptr || src.v == nullptr || dst == nullptr || !sized(srcWidth, srcHeight) ||
      !sized(width, height) || src.strideY < srcWidth || src.strideU < ChromaSize(srcWidth) ||
      src.strideV < ChromaSize(srcWidth) || dstStride < width * 4) {
    return false;
  }
  libyuv::RotationMode mode = libyuv::kRotate0;
  switch (rotation) {
    case 0: break;
    case 90: mode = libyuv::kRotate90; break;
    case 180: mode = libyuv::kRotate180; break;
    case 270: mode = libyuv::kRotate270; break;
    // Only these four angles are accepted; 360 or -90 is refused, not wrapped.
    default: return false;
  }
  const PictureSize turned = TurnedSize(srcWidth, srcHeight, rotation);
  // With neither turn nor scaling there is no intermediate picture, so scratch may be null on this
  // path alone.
  if (mode == libyuv::kRotate0 && width == srcWidth && height == srcHeight) {
    return libyuv::I420ToARGB(src.y, src.strideY, src.u, src.strideU, src.v, src.strideV, dst, dstStride, width,
                              height) == 0;
  }
  if (scratch == nullptr) return false;
  // The scratch: the turned picture (when turned), then the scaled one
  // (when scaled), each tightly packed.
  const auto bytes = [](int w, int h) {
    return static_cast<size_t>(w) * static_cast<size_t>(h) +
           2 * static_cast<size_t>(ChromaSize(w)) * static_cast<size_t>(ChromaSize(h));
  };
  const bool turn = mode != libyuv::kRotate0;
  // Compared with the size after the turn: a 640x480 source turned by 90 needs no scaling for a
  // 480x640 target.
  const bool scale = width != turned.width || height != turned.height;
  // Also the offset of the scaled picture, 0 without a turn. Turning to 480x640 and scaling to
  // 240x320 takes 460800 + 115200 = 576000 bytes.
  const size_t turnedBytes = turn ? bytes(turned.width, turned.height) : 0;
  const size_t need = turnedBytes + (scale ? bytes(width, height) : 0);
  // Grown once, before any pointer into it is taken, since a later resize could move the planes.
  if (scratch->size() < need) scratch->resize(need);
  // Names the planes the next step reads: the source, then the turned picture, then the scaled
  // one. It owns nothing.
  I420Planes from = src;
  if (turn) {
    uint8_t* y = scratch->data();
    uint8_t* u = y + static_cast<size_t>(turned.width) * turned.height;
    uint8_t* v = u + static_cast<size_t>(ChromaSize(turned.width)) * ChromaSize(turned.height);
    if (libyuv::I420Rotate(src.y, src.strideY, src.u, src.strideU, src.v, src.strideV, y, turned.width, u,
                           ChromaSize(turned.width), v, ChromaSize(turned.width), srcWidth, srcHeight, mode) != 0) {
      return false;
    }
    from = I420Planes{y, u, v, turned.width, ChromaSize(turned.width), ChromaSize(turned.width)};
  }
  if (scale) {
    uint8_t* y = scratch->data() + turnedBytes;
    uint8_t* u = y + static_cast<size_t>(width) * height;
    uint8_t* v = u + static_cast<size_t>(ChromaSize(width)) * ChromaSize(height);
    if (libyuv::I420Scale(from.y, from.strideY, from.u, from.strideU, from.v, from.strideV, turned.width,
                          turned.height, y, width, u, ChromaSize(width), v, ChromaSize(width), width, height,
                          libyuv::kFilterBilinear) != 0) {
      return false;
    }
    from = I420Planes{y, u, v, width, ChromaSize(width), ChromaSize(width)};
  }
  // The destination is first written here, so a failed turn or scale leaves it untouched.
  return libyuv::I420ToARGB(from.y, from.strideY, from.u, from.strideU, from.v, from.strideV, dst, dstStride, width,
                            height) == 0;
}

}  // namespace rtcf
