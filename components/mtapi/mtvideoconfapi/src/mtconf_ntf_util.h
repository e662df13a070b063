#pragma once
// What the conference object's hand-written handlers share: the log place,
// typed bodies, the posts of one value and the packed observer buffer.
// Private to mtconf_ntf*.cpp.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>

#include "mtconf.h"
#include "mtlog/mtlog.h"
#include "mtmsg/mtmsg.h"
#include "mtutils/mtutils.h"

namespace mtconfntf {

inline constexpr char kSource[] = "mtconf";
inline constexpr char kModule[] = "MDL_MTAPI_VC";

#define MTCONF_LOG(...) mtLogInfo(::mtconfntf::kSource, __LINE__, ::mtconfntf::kModule, __VA_ARGS__)

// Body i as the record T: null when the message lacks it or it is of
// another type (both count as missing).
template <class T>
const T* BodyOf(const CMtMsg* msg, uint32_t i) {
  return msg ? msg->GetBody<T>(i) : nullptr;
}

inline bool NameIs(const CMtMsg* msg, const char* name) { return msg->GetMsgId() == name; }

// One 32-bit value as the first payload.
inline void Post32(const IMtObject& obj, uint32_t event, uint32_t v) { (void)obj.PostMsgToObserver(event, &v, nullptr, 4, 0); }
// Two 32-bit values as the two payloads.
inline void Post32x2(const IMtObject& obj, uint32_t event, uint32_t a, uint32_t b) {
  (void)obj.PostMsgToObserver(event, &a, &b, 4, 4);
}
// No payload.
inline void PostNone(const IMtObject& obj, uint32_t event) { (void)obj.PostMsgToObserver(event, nullptr, nullptr, 0, 0); }
// One record as the first payload.
template <class T>
void PostRec(const IMtObject& obj, uint32_t event, const T& rec) {
  (void)obj.PostMsgToObserver(event, &rec, nullptr, sizeof rec, 0);
}

// The buffer form of an event: values appended without gaps.
class PackedBuf {
 public:
  PackedBuf() { std::memset(&buf_, 0, sizeof buf_); }
  template <class T>
  PackedBuf& Put(const T& v) { return PutBytes(&v, sizeof v); }
  PackedBuf& PutBytes(const void* p, size_t n) {
    if (buf_.wLen + n <= kMtApiMsgBufSize) {
      std::memcpy(buf_.abyData + buf_.wLen, p, n);
      buf_.wLen = uint16_t(buf_.wLen + n);
    }
    return *this;
  }
  void Post(const IMtObject& obj, uint32_t event) const { (void)obj.PostMsgToObserver(event, buf_); }
  const TMtApiMsgBuf& Buf() const { return buf_; }
  // Wiped: an encoder channel's buffer holds its media key.
  ~PackedBuf() { mtWipeBytes(buf_.abyData, buf_.wLen); }

 private:
  TMtApiMsgBuf buf_;
};

// A text into char[width]: at most width - 1 bytes and a zero; the length
// of the text copied.
inline size_t PutText(char* dst, size_t width, const std::string& text) {
  const size_t n = std::min(text.size(), width - 1);
  std::memcpy(dst, text.data(), n);
  dst[n] = 0;
  return n;
}

}  // namespace mtconfntf
