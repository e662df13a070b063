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

// True when the frame's planes and strides hold a picture of its size, the
// size is one a ring takes and its turn is a quarter's.
inline bool FrameIsWritable(const rtcf::VideoFrameInfo& frame) {
  if (frame.y == nullptr || frame.u == nullptr || frame.v == nullptr) return false;
  if (frame.rotation != 0 && frame.rotation != 90 && frame.rotation != 180 && frame.rotation != 270) return false;
  if (!framering::SizeAllowed(frame.width, frame.height)) return false;
  const int chroma = (frame.width + 1) / 2;
  return frame.strideY >= frame.width && frame.strideU >= chroma && frame.strideV >= chroma;
}

// The frame, turned upright, fitted into boxWidth x boxHeight, when it is
// writable and the result fits a slot of `capacity` bytes (rows of
// framering::StrideFor); nothing otherwise.
inline std::optional<FrameTarget> FrameTargetFor(const rtcf::VideoFrameInfo& frame, int boxWidth, int boxHeight,
                                                 uint64_t capacity) {
  if (!FrameIsWritable(frame) || !framering::SizeAllowed(boxWidth, boxHeight)) return std::nullopt;
  const rtcf::PictureSize upright = rtcf::TurnedSize(frame.width, frame.height, frame.rotation);
  const rtcf::PictureSize fit = rtcf::FitInto(upright.width, upright.height, boxWidth, boxHeight);
  if (!framering::SizeAllowed(fit.width, fit.height) || framering::CapacityFor(fit.width, fit.height) > capacity) {
    return std::nullopt;
  }
  return FrameTarget{fit.width, fit.height};
}

}  // namespace mtrtcmpbridge
