#pragma once
// The client message buffer: a 20-byte header (big-endian fields) and a body
// of at most 32748 bytes; what every event of the client carries.

#include <cstddef>
#include <cstdint>

inline constexpr uint32_t JINGLE_MSG_BUF_SIZE = 32768;
inline constexpr uint32_t JINGLE_MSG_HEAD_SIZE = 20;
inline constexpr uint32_t JINGLE_MSG_BODY_MAX = JINGLE_MSG_BUF_SIZE - JINGLE_MSG_HEAD_SIZE;

class CJingleMsgBuf {
 public:
  CJingleMsgBuf();
  CJingleMsgBuf(const void* source, size_t len);
  void Stamp();
  void ClearBody();
  void ClearAll();
  // Header and body zeroed so that no compiler drops it (secrets).
  void Wipe();
  // 1 done, 0 refused (buffer unchanged).
  int SetBody(const void* source, size_t len);
  int Append(const void* source, size_t len);
  uint16_t BodyLen() const;
  uint8_t* BodyAt(size_t offset);
  const uint8_t* BodyAt(size_t offset) const;
  size_t CopyBody(void* dest, size_t size, size_t offset) const;
  uint32_t TotalLen() const;
  const uint8_t* MsgStart() const { return image_; }
  void CopyOut(void* dest) const;

  uint32_t SerialNo() const;
  void SetSerialNo(uint32_t value);
  uint16_t HeadA() const;
  void SetHeadA(uint16_t value);
  uint32_t HeadB() const;
  void SetHeadB(uint32_t value);
  uint32_t HeadC() const;
  void SetHeadC(uint32_t value);
  uint32_t HeadD() const;
  void SetHeadD(uint32_t value);
  uint16_t Trailer() const { return trailer_; }
  void SetTrailer(uint16_t value) { trailer_ = value; }

  // The body length of received bytes (the 16-bit field at 10), 0 when fewer
  // than 20 bytes arrived; the body of received bytes at offset 20.
  static uint16_t BodyLenOf(const void* message, size_t len);
  static const uint8_t* BodyOf(const void* message);

 private:
  uint8_t image_[JINGLE_MSG_BUF_SIZE];
  uint16_t trailer_ = 0;
};

namespace jingle_msg_buf {
// Tests: the sequence number the next buffer takes.
void SetNextSerialForTest(uint32_t value);
}  // namespace jingle_msg_buf
