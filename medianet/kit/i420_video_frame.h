#pragma once
// A planar 4:2:0 picture: Y, U and V planes with their strides, the
// picture's width and height, its RTP timestamp and render time. The planes
// are owned; copying a frame copies the bytes. Nothing in the library looks
// at the pixels.

#include <cstdint>
#include <vector>

namespace webrtc {

enum PlaneType {
  kYPlane = 0,
  kUPlane = 1,
  kVPlane = 2,
  kNumOfPlanes = 3,
};

class I420VideoFrame {
 public:
  I420VideoFrame() = default;
  I420VideoFrame(const I420VideoFrame& other) = default;
  I420VideoFrame& operator=(const I420VideoFrame& other) = default;

  // Sizes the planes for the picture (contents zero). Each stride must hold
  // its plane's width (width for Y, (width + 1) / 2 for U and V). 0, or -1
  // for a bad size or stride.
  int CreateEmptyFrame(int width, int height, int stride_y, int stride_u, int stride_v);
  // Copies the three planes in (size_y bytes of buffer_y and so on) and sets
  // the picture's size and strides. 0, or -1 when a buffer is missing, a
  // size or stride is bad, or a plane holds fewer bytes than the picture
  // needs.
  int CreateFrame(int size_y, const uint8_t* buffer_y, int size_u, const uint8_t* buffer_u, int size_v,
                  const uint8_t* buffer_v, int width, int height, int stride_y, int stride_u, int stride_v);
  // Copies planes, sizes, strides, timestamp and render time. 0.
  int CopyFrame(const I420VideoFrame& source);
  void SwapFrame(I420VideoFrame* other);

  uint8_t* buffer(PlaneType type);
  const uint8_t* buffer(PlaneType type) const;
  int allocated_size(PlaneType type) const;
  int stride(PlaneType type) const;
  int width() const { return width_; }
  int height() const { return height_; }
  bool IsZeroSize() const { return width_ == 0 || height_ == 0; }

  void set_timestamp(uint32_t timestamp) { timestamp_ = timestamp; }
  uint32_t timestamp() const { return timestamp_; }
  void set_render_time_ms(int64_t render_time_ms) { render_time_ms_ = render_time_ms; }
  int64_t render_time_ms() const { return render_time_ms_; }

 private:
  bool ValidType(PlaneType type) const { return type >= kYPlane && type < kNumOfPlanes; }

  std::vector<uint8_t> planes_[kNumOfPlanes];
  int strides_[kNumOfPlanes] = {0, 0, 0};
  int width_ = 0;
  int height_ = 0;
  uint32_t timestamp_ = 0;
  int64_t render_time_ms_ = 0;
};

}  // namespace webrtc
