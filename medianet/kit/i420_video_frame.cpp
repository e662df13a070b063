/*
 * Holds a planar picture as three byte vectors and keeps their sizes in step with the strides and
 * picture size. Both creating calls pass the same layout check before they write anything, so a
 * refused call leaves the previous picture whole. Neither touches the timestamp or render time,
 * which a whole-object copy or swap carries along.
 */
#include "kit/i420_video_frame.h"

#include <cstddef>
#include <utility>

namespace kit_i420_video_frame {

// Largest picture side accepted: keeps every plane size well inside int.
constexpr int kMaxSide = 16384;

bool ValidLayout(int width, int height, int stride_y, int stride_u, int stride_v) {
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return false;
  // Chroma sides round up so that an odd picture keeps its last column: width 5 needs U and V
  // strides of at least 3.
  const int half_width = (width + 1) / 2;
  // The upper bound on strides keeps stride times height within 32768 * 16384 = 536870912, so the
  // int sums in CreateFrame cannot overflow.
  return stride_y >= width && stride_u >= half_width && stride_v >= half_width && stride_y <= 2 * kMaxSide &&
         stride_u <= 2 * kMaxSide && stride_v <= 2 * kMaxSide;
}

}  // namespace kit_i420_video_frame

namespace webrtc {

int I420VideoFrame::CreateEmptyFrame(int width, int height, int stride_y, int stride_u, int stride_v) {
  if (!kit_i420_video_frame::ValidLayout(width, height, stride_y, stride_u, stride_v)) return -1;
  const int half_height = (height + 1) / 2;
  planes_[kYPlane].assign(static_cast<size_t>(stride_y) * height, 0);
  planes_[kUPlane].assign(static_cast<size_t>(stride_u) * half_height, 0);
  planes_[kVPlane].assign(static_cast<size_t>(stride_v) * half_height, 0);
  strides_[kYPlane] = stride_y;
  strides_[kUPlane] = stride_u;
  strides_[kVPlane] = stride_v;
  width_ = width;
  height_ = height;
  return 0;
}

int I420VideoFrame::CreateFrame(int size_y, const uint8_t* buffer_y, int size_u, const uint8_t* buffer_u, int size_v,
                                const uint8_t* buffer_v, int width, int height, int stride_y, int stride_u,
                                int stride_v) {
  if (!buffer_y || !buffer_u || !buffer_v) return -1;
  if (!kit_i420_video_frame::ValidLayout(width, height, stride_y, stride_u, stride_v)) return -1;
  const int half_height = (height + 1) / 2;
  // Each plane must reach the last byte of its last row.
  const int need_y = stride_y * (height - 1) + width;
  // For a 5x5 picture with a chroma stride of 4 this is 4 * 2 + 3 = 11: the padding after the last
  // row may be absent.
  const int need_u = stride_u * (half_height - 1) + (width + 1) / 2;
  const int need_v = stride_v * (half_height - 1) + (width + 1) / 2;
  if (size_y < need_y || size_u < need_u || size_v < need_v) return -1;
  // The whole buffer is kept, so allocated_size reports the size passed in, which need not equal
  // stride times rows.
  planes_[kYPlane].assign(buffer_y, buffer_y + size_y);
  planes_[kUPlane].assign(buffer_u, buffer_u + size_u);
  planes_[kVPlane].assign(buffer_v, buffer_v + size_v);
  strides_[kYPlane] = stride_y;
  strides_[kUPlane] = stride_u;
  strides_[kVPlane] = stride_v;
  width_ = width;
  height_ = height;
  return 0;
}

int I420VideoFrame::CopyFrame(const I420VideoFrame& source) {
  if (this != &source) *this = source;
  return 0;
}

void I420VideoFrame::SwapFrame(I420VideoFrame* other) {
  if (other == nullptr || other == this) return;
  // The class declares its copy operations and so has no implicit moves: the swap goes through
  // full copies of the planes.
  std::swap(*this, *other);
}

uint8_t* I420VideoFrame::buffer(PlaneType type) {
  if (!ValidType(type) || planes_[type].empty()) return nullptr;
  return planes_[type].data();
}

const uint8_t* I420VideoFrame::buffer(PlaneType type) const {
  if (!ValidType(type) || planes_[type].empty()) return nullptr;
  return planes_[type].data();
}

int I420VideoFrame::allocated_size(PlaneType type) const {
  return ValidType(type) ? static_cast<int>(planes_[type].size()) : -1;
}

int I420VideoFrame::stride(PlaneType type) const { return ValidType(type) ? strides_[type] : -1; }

}  // namespace webrtc
