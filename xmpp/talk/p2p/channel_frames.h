#pragma once
// The frames of a transport channel's byte stream: a type byte, a 16-bit
// big-endian length and that many payload bytes. Type 0 carries data (1 to
// 65535 bytes), type 1 (no payload) tells that the sender closed the channel.

#include <cstddef>
#include <cstdint>
#include <string>

namespace cricket {

inline constexpr size_t kFrameHeader = 3;
inline constexpr size_t kFrameMaxPayload = 65535;
inline constexpr uint8_t kFrameData = 0;
inline constexpr uint8_t kFrameClose = 1;

// Appends data frames for `len` bytes to `out`.
void AppendDataFrames(const char* data, size_t len, std::string* out);
void AppendCloseFrame(std::string* out);

// Reads frames out of the bytes of a channel as they arrive.
class FrameReader {
 public:
  enum Result { kMore = 0, kClosed = 1, kBroken = 2 };
  // Adds the payload of every whole data frame in `data` to `payload`; kClosed
  // once a close frame came (the bytes after it are ignored), kBroken for a
  // frame that does not read (no more bytes are taken after that).
  Result Feed(const char* data, size_t len, std::string* payload);

 private:
  uint8_t header_[kFrameHeader] = {};
  size_t header_have_ = 0;
  size_t payload_left_ = 0;
  Result done_ = kMore;
};

}  // namespace cricket
