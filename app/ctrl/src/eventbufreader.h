#pragma once
// The event buffer (the API's TMtApiMsgBuf), as the adapters' hand-written
// handlers read it. The API raises these events with its whole event buffer
// as the first data pointer (its data, used length and read position; the
// first length is the used length). Fields are taken one after another from
// the buffer's read position, each only when it lies wholly within the
// buffer's data capacity (the used length is not consulted), and after each
// field the advanced position is written back into the buffer.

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
    // The API's own buffer, handed over for the call: its position is ours to advance.
    buf_ = static_cast<TMtApiMsgBuf*>(const_cast<void*>(ev.pData1));
    pos_ = buf_->wPos;
  }
  // The next `size` bytes into out when they lie wholly within the data
  // capacity (out keeps its zeros otherwise and the position stays).
  bool Take(void* out, size_t size) {
    if (buf_ == nullptr || pos_ > kMtApiMsgBufSize || kMtApiMsgBufSize - pos_ < size) return false;
    std::memcpy(out, buf_->abyData + pos_, size);
    pos_ += size;
    buf_->wPos = static_cast<uint16_t>(pos_);
    return true;
  }
  // The 32-bit value at byte offset `at` of the data (0 past the capacity).
  uint32_t ValueAt(size_t at) const {
    uint32_t v = 0;
    if (buf_ != nullptr && at <= kMtApiMsgBufSize && kMtApiMsgBufSize - at >= sizeof v)
      std::memcpy(&v, buf_->abyData + at, sizeof v);
    return v;
  }

 private:
  TMtApiMsgBuf* buf_ = nullptr;
  size_t pos_ = 0;
};

}  // namespace mtc::ctrl
