#pragma once
// The event buffer of the buffer form (the API's TMtApiMsgBuf), as the
// adapters' hand-written handlers read it: the used length bounds every
// read, the read position advances past each field read.

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "mtapi/mtapi_imtobject.h"
#include "mtc/ctrl/mtapimsghandler.h"

namespace mtc::ctrl {

class EventBufReader {
 public:
  explicit EventBufReader(const MtApiEvent& ev) {
    if (ev.pData1 == nullptr) return;
    // The buffer's fields are the poster's; the position is written back
    // as the readers of the buffer form do.
    buf_ = static_cast<TMtApiMsgBuf*>(const_cast<void*>(ev.pData1));
    used_ = std::min<size_t>({buf_->wLen, kMtApiMsgBufSize, ev.dwLen1});
    pos_ = buf_->wPos;
  }
  // The next `size` bytes into out when they lie wholly within the used
  // length (out keeps its zeros otherwise and the position stays).
  bool Take(void* out, size_t size) {
    if (buf_ == nullptr || pos_ > used_ || used_ - pos_ < size) return false;
    std::memcpy(out, buf_->abyData + pos_, size);
    pos_ += size;
    buf_->wPos = static_cast<uint16_t>(pos_);
    return true;
  }
  // The 32-bit value at byte offset `at` of the data (0 past the used length).
  uint32_t ValueAt(size_t at) const {
    uint32_t v = 0;
    if (buf_ != nullptr && at + sizeof v <= used_) std::memcpy(&v, buf_->abyData + at, sizeof v);
    return v;
  }

 private:
  TMtApiMsgBuf* buf_ = nullptr;
  size_t used_ = 0;
  size_t pos_ = 0;
};

}  // namespace mtc::ctrl
