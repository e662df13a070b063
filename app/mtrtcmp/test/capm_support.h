// Test support of the capture manager and the image capturer: solid and
// quartered pictures, a video source that keeps what is pushed into it, a
// private directory for snapshots, and I420 readings.

#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "imagefile.h"
#include "rtcframework/rtcframework.h"
#include "zurtest/temp_dir.h"

namespace capmtest {

// 0xRRGGBB as B, G, R, A pixels.
inline void CapmPut(mtrtcmp::RtcPicture& p, int x, int y, uint32_t rgb) {
  uint8_t* px = p.pixels.data() + static_cast<size_t>(y) * p.stride + static_cast<size_t>(x) * 4;
  px[0] = static_cast<uint8_t>(rgb);
  px[1] = static_cast<uint8_t>(rgb >> 8);
  px[2] = static_cast<uint8_t>(rgb >> 16);
  px[3] = 0xff;
}

inline uint32_t CapmGet(const mtrtcmp::RtcPicture& p, int x, int y) {
  const uint8_t* px = p.pixels.data() + static_cast<size_t>(y) * p.stride + static_cast<size_t>(x) * 4;
  return (static_cast<uint32_t>(px[2]) << 16) | (static_cast<uint32_t>(px[1]) << 8) | px[0];
}

inline std::shared_ptr<mtrtcmp::RtcPicture> CapmSolid(int width, int height, uint32_t rgb) {
  auto p = std::make_shared<mtrtcmp::RtcPicture>();
  p->width = width;
  p->height = height;
  p->stride = width * 4;
  p->pixels.resize(static_cast<size_t>(p->stride) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) CapmPut(*p, x, y, rgb);
  }
  return p;
}

// Four quarters: top left, top right, bottom left, bottom right.
inline std::shared_ptr<mtrtcmp::RtcPicture> CapmQuarters(int width, int height, const uint32_t (&rgb)[4]) {
  auto p = CapmSolid(width, height, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) CapmPut(*p, x, y, rgb[(y >= height / 2 ? 2 : 0) + (x >= width / 2 ? 1 : 0)]);
  }
  return p;
}

// The luma the library's ARGB -> I420 gives a colour (BT.601 studio range).
inline int CapmLuma(uint32_t rgb) {
  const int r = (rgb >> 16) & 0xff, g = (rgb >> 8) & 0xff, b = rgb & 0xff;
  return (66 * r + 129 * g + 25 * b + 128) / 256 + 16;
}

struct CapmPushed {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> y, u, v;
  int64_t timestampUs = 0;
  int Y(int x, int row) const { return y[static_cast<size_t>(row) * width + x]; }
};

struct CapmAdapt {
  int width, height, fps;
};

// A video source that keeps every frame and format change.
class CapmSource : public rtcf::VideoSource {
 public:
  void adaptOutputFormat(int width, int height, int fps) override {
    std::lock_guard<std::mutex> lock(mu_);
    adapts_.push_back({width, height, fps});
  }
  bool isScreencast() const override { return true; }
  void PushI420Frame(int width, int height, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                     int64_t timestampUs) override {
    CapmPushed f;
    f.width = width;
    f.height = height;
    const size_t luma = static_cast<size_t>(width) * height;
    const size_t chroma = static_cast<size_t>((width + 1) / 2) * ((height + 1) / 2);
    f.y.assign(y, y + luma);
    f.u.assign(u, u + chroma);
    f.v.assign(v, v + chroma);
    f.timestampUs = timestampUs;
    std::lock_guard<std::mutex> lock(mu_);
    frames_.push_back(std::move(f));
  }
  std::vector<CapmPushed> Frames() const {
    std::lock_guard<std::mutex> lock(mu_);
    return frames_;
  }
  std::vector<CapmAdapt> Adapts() const {
    std::lock_guard<std::mutex> lock(mu_);
    return adapts_;
  }
  size_t Count() const {
    std::lock_guard<std::mutex> lock(mu_);
    return frames_.size();
  }

 private:
  mutable std::mutex mu_;
  std::vector<CapmPushed> frames_;
  std::vector<CapmAdapt> adapts_;
};

// A file of a test's private directory.
inline std::string CapmFile(const zurtest::TempDir& dir, const std::string& name) {
  return dir.path() + "/" + name;
}

inline bool CapmExists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

inline mode_t CapmMode(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

inline int64_t CapmSize(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return -1;
  return st.st_size;
}

}  // namespace capmtest
