#pragma once
// Bounded text buffer: 6000 characters inline, or one heap block after
// Reserve. Append formats at the end and never cuts a text: a text that does
// not fit whole is dropped and the buffer is marked full.

#include <cstdarg>
#include <cstdint>

#include "zur/log.h"

class CZurStrBuf {
 public:
  static constexpr uint32_t kInline = 6000;

  CZurStrBuf();
  ~CZurStrBuf();
  CZurStrBuf(const CZurStrBuf&) = delete;
  CZurStrBuf& operator=(const CZurStrBuf&) = delete;

  // size up to 6000: 1, nothing changes; capacity already >= size: 0;
  // otherwise a heap block of that size replaces the storage (text dropped).
  int Reserve(uint32_t size);
  // 0 appended; 1 refused (null format, full, no storage, no room or cut).
  int Append(const char* format, ...) ZUR_PRINTF_FMT(2, 3);
  int AppendV(const char* format, va_list args) ZUR_PRINTF_FMT(2, 0);
  void Reset();
  void Release();

  const char* Text() const { return active_ ? active_ : ""; }
  uint32_t Length() const { return length_; }
  uint32_t Capacity() const { return capacity_; }
  uint32_t Remaining() const { return remaining_; }
  bool Full() const { return full_ != 0; }

 private:
  char inline_[kInline];
  char* active_;
  char* heap_;
  uint32_t capacity_;
  uint32_t length_;
  uint32_t remaining_;
  uint32_t full_;
};
