#pragma once
// The frames of a transport channel's byte stream: a type byte, a 16-bit
// big-endian length and that many payload bytes. Type 0 carries data (1 to
// 65535 bytes), type 1 (no payload) tells that the sender closed the channel,
// type 2 (4 bytes, big endian) gives the sender of data back room: that many
// of its bytes were read on this side. A sender keeps at most kFrameWindow
// bytes unacknowledged, so a receiver never holds more than that unread.

#include <cstddef>
#include <cstdint>
#include <string>

namespace cricket {

inline constexpr size_t kFrameHeader = 3;
inline constexpr size_t kFrameMaxPayload = 65535;
inline constexpr uint8_t kFrameData = 0;
inline constexpr uint8_t kFrameClose = 1;
inline constexpr uint8_t kFrameAck = 2;
inline constexpr size_t kFrameWindow = 1024 * 1024;

// Appends data frames for `len` bytes to `out`.
void AppendDataFrames(const char* data, size_t len, std::string* out);
void AppendCloseFrame(std::string* out);
void AppendAckFrame(uint32_t count, std::string* out);

// Reads frames out of the bytes of a channel as they arrive.
class FrameReader {
 public:
  enum Result { kMore = 0, kClosed = 1, kBroken = 2 };
  // Adds the payload of the data frames in `data` to `payload` and the
  // counts of the acknowledgements to `*acked`; kClosed once a close frame
  // came (the bytes after it are ignored), kBroken for a frame that does not
  // read (no more bytes are taken after that).
  Result Feed(const char* data, size_t len, std::string* payload, uint64_t* acked);

 private:
  uint8_t header_[kFrameHeader] = {};
  size_t header_have_ = 0;
  size_t payload_left_ = 0;
  uint8_t ack_[4] = {};
  size_t ack_have_ = 0;
  bool in_ack_ = false;
  Result done_ = kMore;
};

}  // namespace cricket
