#pragma once
// What a frame sink lets into a ring: a decoded frame comes from remote
// media, so its size and strides are looked at before a byte is written,
// and the size it is written at must fit the ring's slots. Plain
// arithmetic, shared by the sinks and their fuzz target.

#include <cstdint>
#include <optional>

#include "framering/framering.h"
#include "rtcframework/rtcframework.h"

namespace mtrtcmpbridge {

// The size a frame is written at into the ring.
struct FrameTarget {
  int width = 0;
  int height = 0;
};

// True when the frame's planes and strides hold a picture of its size, and
// the size is one a ring takes.
inline bool FrameIsWritable(const rtcf::VideoFrameInfo& frame) {
  if (frame.y == nullptr || frame.u == nullptr || frame.v == nullptr) return false;
  if (!framering::SizeAllowed(frame.width, frame.height)) return false;
  const int chroma = (frame.width + 1) / 2;
  return frame.strideY >= frame.width && frame.strideU >= chroma && frame.strideV >= chroma;
}

// The frame fitted into boxWidth x boxHeight, when it is writable and the
// result fits a slot of `capacity` bytes (rows of framering::StrideFor);
// nothing otherwise.
inline std::optional<FrameTarget> FrameTargetFor(const rtcf::VideoFrameInfo& frame, int boxWidth, int boxHeight,
                                                 uint64_t capacity) {
  if (!FrameIsWritable(frame) || !framering::SizeAllowed(boxWidth, boxHeight)) return std::nullopt;
  const rtcf::PictureSize fit = rtcf::FitInto(frame.width, frame.height, boxWidth, boxHeight);
  if (!framering::SizeAllowed(fit.width, fit.height) || framering::CapacityFor(fit.width, fit.height) > capacity) {
    return std::nullopt;
  }
  return FrameTarget{fit.width, fit.height};
}

}  // namespace mtrtcmpbridge
