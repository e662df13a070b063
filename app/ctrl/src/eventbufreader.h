#pragma once
// The event buffer of the buffer form (the API's TMtApiMsgBuf), as the
// adapters' hand-written handlers read it. Nothing is read past the length
// the API delivered:
// - the API's buffer form delivers the buffer's data with its used count as
//   the length (the count and the read position lie past it, unread): the
//   delivered bytes are the used data, read from position 0, where a poster
//   leaves it;
// - a delivery that covers the whole record carries its own used count
//   (bounded by the data's size) and read position, copied out of it.
// The reader's position is its own: the poster's buffer is never written.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "mtapi/mtapi_imtobject.h"
#include "mtc/ctrl/mtapimsghandler.h"

namespace mtc::ctrl {

class EventBufReader {
 public:
  explicit EventBufReader(const MtApiEvent& ev) {
    if (ev.pData1 == nullptr) return;
    data_ = static_cast<const uint8_t*>(ev.pData1);
    used_ = std::min<size_t>(ev.dwLen1, kMtApiMsgBufSize);
    if (ev.dwLen1 >= sizeof(TMtApiMsgBuf)) {
      uint16_t len = 0, pos = 0;
      std::memcpy(&len, data_ + offsetof(TMtApiMsgBuf, wLen), sizeof len);
      std::memcpy(&pos, data_ + offsetof(TMtApiMsgBuf, wPos), sizeof pos);
      used_ = std::min<size_t>(len, kMtApiMsgBufSize);
      pos_ = pos;
    }
  }
  // The next `size` bytes into out when they lie wholly within the used
  // length (out keeps its zeros otherwise and the position stays).
  bool Take(void* out, size_t size) {
    if (data_ == nullptr || pos_ > used_ || used_ - pos_ < size) return false;
    std::memcpy(out, data_ + pos_, size);
    pos_ += size;
    return true;
  }
  // The 32-bit value at byte offset `at` of the data (0 past the used length).
  uint32_t ValueAt(size_t at) const {
    uint32_t v = 0;
    if (data_ != nullptr && at <= used_ && used_ - at >= sizeof v) std::memcpy(&v, data_ + at, sizeof v);
    return v;
  }
 private:
  const uint8_t* data_ = nullptr;
  size_t used_ = 0;
  size_t pos_ = 0;
};

}  // namespace mtc::ctrl
