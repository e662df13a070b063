// A decoded frame of remote media at a frame sink's gate: its size and
// strides (as the decoder hands them over), the asked box and the ring's
// capacity. What the gate lets through is written into a real ring, every
// row of the fitted size at the ring's stride; nothing may reach past the
// slot.
//
// Input: width, height, box width, box height (16 bits each, little
// endian), three signed stride changes (Y, U, V: 8 bits each), the planes
// present (bits 0-2), the ring's capacity in 4 KiB pages (16 bits); then,
// when there is one more byte, the frame's rotation (its value modulo 5:
// 0, 90, 180, 270, or 45 that is no turn at all).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "frame_gate.h"
#include "framering/framering.h"
#include "rtcframework/rtcframework.h"
#include "zurtest/task_stack.h"

// The task that runs a sink in the program: the library's decoding thread
// (a thread made without a stack size).
MT_FUZZ_TASK_STACK(zurtest::kStdThreadStack);

namespace {

constexpr size_t kInputBytes = 14;
// The rings the target makes: at most 8 MiB a slot, so that it stays fast.
constexpr uint64_t kMaxFuzzCapacity = 8u * 1024u * 1024u;

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kInputBytes) return 0;
  rtcf::VideoFrameInfo frame;
  frame.width = U16(data);
  frame.height = U16(data + 2);
  const int boxWidth = U16(data + 4);
  const int boxHeight = U16(data + 6);
  const int chroma = (frame.width + 1) / 2;
  frame.strideY = frame.width + static_cast<int8_t>(data[8]);
  frame.strideU = chroma + static_cast<int8_t>(data[9]);
  frame.strideV = chroma + static_cast<int8_t>(data[10]);
  const uint8_t planes = data[11];
  const uint64_t capacity = std::min<uint64_t>(uint64_t{U16(data + 12)} * 4096u, kMaxFuzzCapacity);
  constexpr int kRotations[] = {0, 90, 180, 270, 45};
  frame.rotation = size > kInputBytes ? kRotations[data[kInputBytes] % 5] : 0;

  // Planes as the decoder's buffers hold them: stride times rows, when the
  // frame is small enough to be made here (a larger one is only gated).
  const int chromaRows = (frame.height + 1) / 2;
  const bool small = frame.strideY > 0 && frame.strideU > 0 && frame.strideV > 0 &&
                     static_cast<uint64_t>(frame.strideY) * frame.height <= kMaxFuzzCapacity;
  std::vector<uint8_t> y(small ? static_cast<size_t>(frame.strideY) * frame.height : 1);
  std::vector<uint8_t> u(small ? static_cast<size_t>(frame.strideU) * chromaRows : 1);
  std::vector<uint8_t> v(small ? static_cast<size_t>(frame.strideV) * chromaRows : 1);
  frame.y = (planes & 1) ? y.data() : nullptr;
  frame.u = (planes & 2) ? u.data() : nullptr;
  frame.v = (planes & 4) ? v.data() : nullptr;

  const std::optional<mtrtcmpbridge::FrameTarget> target =
      mtrtcmpbridge::FrameTargetFor(frame, boxWidth, boxHeight, capacity);
  if (!target) return 0;
  // What passed holds: planes, strides, sizes within the box and the ring.
  if (frame.y == nullptr || frame.u == nullptr || frame.v == nullptr || frame.strideY < frame.width ||
      frame.strideU < chroma || frame.strideV < chroma || !framering::SizeAllowed(frame.width, frame.height) ||
      (frame.rotation != 0 && frame.rotation != 90 && frame.rotation != 180 && frame.rotation != 270) ||
      target->width < 1 || target->height < 1 || target->width > boxWidth || target->height > boxHeight ||
      framering::CapacityFor(target->width, target->height) > capacity) {
    std::abort();
  }
  if (!small) return 0;
  std::unique_ptr<framering::FrameRingWriter> ring = framering::FrameRingWriter::Create(capacity, -1);
  if (!ring) return 0;
  const bool written = ring->write(target->width, target->height, frame.width, frame.height, 0, 1,
                                   [&](uint8_t* dst, int stride) {
                                     if (stride < target->width * 4) std::abort();
                                     for (int row = 0; row < target->height; ++row) {
                                       std::memset(dst + static_cast<size_t>(row) * stride, 0xff,
                                                   static_cast<size_t>(target->width) * 4);
                                     }
                                   });
  if (!written) std::abort();  // the gate let through what the ring refuses
  return 0;
}
