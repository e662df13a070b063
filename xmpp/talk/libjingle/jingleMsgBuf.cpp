// The client message buffer: header fields big-endian, one process-wide
// sequence counter.

#include "talk/libjingle/jingleMsgBuf.h"

#include <atomic>
#include <cstring>

namespace jingle_msg_buf {
namespace {

constexpr uint32_t kSerialModulus = 0x0FFFFFFF;
std::atomic<uint32_t> g_serial{1};

uint32_t NextSerial() {
  uint32_t value = g_serial.load(std::memory_order_relaxed);
  while (!g_serial.compare_exchange_weak(value, (value + 1) % kSerialModulus, std::memory_order_relaxed)) {
  }
  return value;
}

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
uint32_t Get32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | p[3];
}
void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}
void Put32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

constexpr size_t kOffSerial = 0;
constexpr size_t kOffA = 4;
constexpr size_t kOffB = 6;
constexpr size_t kOffLen = 10;
constexpr size_t kOffC = 12;
constexpr size_t kOffD = 16;

}  // namespace

// Tests: the counter's next value.
void SetNextSerialForTest(uint32_t value) { g_serial.store(value % kSerialModulus); }

}  // namespace jingle_msg_buf

using namespace jingle_msg_buf;

CJingleMsgBuf::CJingleMsgBuf() {
  std::memset(image_ + 4, 0, sizeof(image_) - 4);
  Stamp();
}

CJingleMsgBuf::CJingleMsgBuf(const void* source, size_t len) {
  std::memset(image_, 0, sizeof(image_));
  if (source != nullptr && len >= JINGLE_MSG_HEAD_SIZE) {
    size_t copy = len < JINGLE_MSG_BUF_SIZE ? len : JINGLE_MSG_BUF_SIZE;
    std::memcpy(image_, source, copy);
    Put16(image_ + kOffLen, static_cast<uint16_t>(copy - JINGLE_MSG_HEAD_SIZE));
  }
}

void CJingleMsgBuf::Stamp() { Put32(image_ + kOffSerial, NextSerial()); }

void CJingleMsgBuf::ClearBody() {
  std::memset(image_ + JINGLE_MSG_HEAD_SIZE, 0, BodyLen());
  Put16(image_ + kOffLen, 0);
}

void CJingleMsgBuf::ClearAll() { std::memset(image_, 0, sizeof(image_)); }

void CJingleMsgBuf::Wipe() { explicit_bzero(image_, JINGLE_MSG_HEAD_SIZE + BodyLen()); }

int CJingleMsgBuf::SetBody(const void* source, size_t len) {
  if (source == nullptr || len == 0 || len > JINGLE_MSG_BODY_MAX) return 0;
  std::memmove(image_ + JINGLE_MSG_HEAD_SIZE, source, len);
  Put16(image_ + kOffLen, static_cast<uint16_t>(len));
  return 1;
}

int CJingleMsgBuf::Append(const void* source, size_t len) {
  if (source == nullptr || len == 0) return 0;
  size_t current = BodyLen();
  if (JINGLE_MSG_BODY_MAX - current < len) return 0;
  std::memmove(image_ + JINGLE_MSG_HEAD_SIZE + current, source, len);
  Put16(image_ + kOffLen, static_cast<uint16_t>(current + len));
  return 1;
}

uint16_t CJingleMsgBuf::BodyLen() const { return Get16(image_ + kOffLen); }

uint8_t* CJingleMsgBuf::BodyAt(size_t offset) {
  if (BodyLen() == 0 || offset >= JINGLE_MSG_BODY_MAX) return nullptr;
  return image_ + JINGLE_MSG_HEAD_SIZE + offset;
}

const uint8_t* CJingleMsgBuf::BodyAt(size_t offset) const {
  if (BodyLen() == 0 || offset >= JINGLE_MSG_BODY_MAX) return nullptr;
  return image_ + JINGLE_MSG_HEAD_SIZE + offset;
}

size_t CJingleMsgBuf::CopyBody(void* dest, size_t size, size_t offset) const {
  size_t len = BodyLen();
  if (dest == nullptr || offset >= len) return 0;
  size_t count = len - offset < size ? len - offset : size;
  std::memcpy(dest, image_ + JINGLE_MSG_HEAD_SIZE + offset, count);
  return count;
}

uint32_t CJingleMsgBuf::TotalLen() const { return BodyLen() + JINGLE_MSG_HEAD_SIZE; }

void CJingleMsgBuf::CopyOut(void* dest) const {
  if (dest != nullptr) std::memcpy(dest, image_, TotalLen());
}

uint32_t CJingleMsgBuf::SerialNo() const { return Get32(image_ + kOffSerial); }
void CJingleMsgBuf::SetSerialNo(uint32_t value) { Put32(image_ + kOffSerial, value); }
uint16_t CJingleMsgBuf::HeadA() const { return Get16(image_ + kOffA); }
void CJingleMsgBuf::SetHeadA(uint16_t value) { Put16(image_ + kOffA, value); }
uint32_t CJingleMsgBuf::HeadB() const { return Get32(image_ + kOffB); }
void CJingleMsgBuf::SetHeadB(uint32_t value) { Put32(image_ + kOffB, value); }
uint32_t CJingleMsgBuf::HeadC() const { return Get32(image_ + kOffC); }
void CJingleMsgBuf::SetHeadC(uint32_t value) { Put32(image_ + kOffC, value); }
uint32_t CJingleMsgBuf::HeadD() const { return Get32(image_ + kOffD); }
void CJingleMsgBuf::SetHeadD(uint32_t value) { Put32(image_ + kOffD, value); }

uint16_t CJingleMsgBuf::BodyLenOf(const void* message, size_t len) {
  if (message == nullptr || len < JINGLE_MSG_HEAD_SIZE) return 0;
  return Get16(static_cast<const uint8_t*>(message) + kOffLen);
}

const uint8_t* CJingleMsgBuf::BodyOf(const void* message) {
  return message == nullptr ? nullptr : static_cast<const uint8_t*>(message) + JINGLE_MSG_HEAD_SIZE;
}
