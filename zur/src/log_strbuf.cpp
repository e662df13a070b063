/*
 * Formats text piece by piece into one bounded buffer, using the inline array until Reserve moves
 * it to the heap. While there is storage, length_ + remaining_ + 1 equals capacity_, the extra one
 * being the terminating zero. The first text that does not fit sets full_, which refuses later
 * appends, even short ones, until Reset or a Reserve that allocates.
 */
#include "log_strbuf.h"

#include <cstdio>
#include <cstdlib>

CZurStrBuf::CZurStrBuf()
    : active_(inline_), heap_(nullptr), capacity_(kInline), length_(0), remaining_(kInline - 1), full_(0) {
  inline_[0] = '\0';
}

CZurStrBuf::~CZurStrBuf() { std::free(heap_); }

int CZurStrBuf::Reserve(uint32_t size) {
  if (size <= kInline) return 1;
  if (capacity_ >= size) return 0;
  char* block = static_cast<char*>(std::malloc(size));
  // The old block is freed only after the new one exists, so a failed allocation leaves text and
  // storage untouched.
  if (block == nullptr) return 1;
  std::free(heap_);
  heap_ = block;
  active_ = block;
  active_[0] = '\0';
  capacity_ = size;
  length_ = 0;
  remaining_ = size - 1;
  full_ = 0;
  return 0;
}

int CZurStrBuf::Append(const char* format, ...) {
  va_list args;
  va_start(args, format);
  int rc = AppendV(format, args);
  va_end(args);
  return rc;
}

int CZurStrBuf::AppendV(const char* format, va_list args) {
  if (format == nullptr || full_ != 0 || active_ == nullptr || remaining_ == 0) return 1;
  // remaining_ counts the characters that still fit; the zero needs one more.
  int n = std::vsnprintf(active_ + length_, remaining_ + 1, format, args);
  // vsnprintf returns the full length wanted: with 5 remaining, "hello" fits, while "hello!" gives
  // 6 and is taken back by putting the zero at the old end.
  if (n < 0 || static_cast<uint32_t>(n) > remaining_) {
    active_[length_] = '\0';
    full_ = 1;
    return 1;
  }
  length_ += static_cast<uint32_t>(n);
  remaining_ -= static_cast<uint32_t>(n);
  full_ = 0;
  return 0;
}

void CZurStrBuf::Reset() {
  if (active_ != nullptr) active_[0] = '\0';
  length_ = 0;
  remaining_ = capacity_ > 0 ? capacity_ - 1 : 0;
  full_ = 0;
}

void CZurStrBuf::Release() {
  std::free(heap_);
  heap_ = nullptr;
  active_ = nullptr;
  capacity_ = 0;
  length_ = 0;
  remaining_ = 0;
  // Marked full because no storage is left; only a Reserve above kInline makes appending possible
  // again.
  full_ = 1;
}
