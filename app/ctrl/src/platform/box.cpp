#include "mtc/platform/box.h"

#include <atomic>
#include <new>

namespace mtc::platform {

// One allocation: this header, then the bytes.
struct Box::Rep {
  std::atomic<size_t> refs{1};
  size_t size = 0;
  std::string encoding;

  uint8_t* bytes() { return reinterpret_cast<uint8_t*>(this + 1); }
};

namespace {
const std::string kNoEncoding;
}

Box Box::copy(const void* data, size_t size, std::string encoding) {
  if (data == nullptr) size = 0;
  void* mem = ::operator new(sizeof(Rep) + size);
  Rep* rep = new (mem) Rep;
  rep->size = size;
  rep->encoding = std::move(encoding);
  if (size > 0) std::memcpy(rep->bytes(), data, size);
  return Box(rep);
}

Box::Box(const Box& other) noexcept : rep_(other.rep_) {
  if (rep_ != nullptr) rep_->refs.fetch_add(1, std::memory_order_relaxed);
}

Box& Box::operator=(const Box& other) noexcept {
  if (this != &other) {
    Box copy(other);
    std::swap(rep_, copy.rep_);
  }
  return *this;
}

Box& Box::operator=(Box&& other) noexcept {
  if (this != &other) {
    Box taken(std::move(other));
    std::swap(rep_, taken.rep_);
  }
  return *this;
}

Box::~Box() {
  if (rep_ != nullptr && rep_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    rep_->~Rep();
    ::operator delete(static_cast<void*>(rep_));
  }
}

const uint8_t* Box::data() const { return rep_ != nullptr && rep_->size > 0 ? rep_->bytes() : nullptr; }

size_t Box::size() const { return rep_ != nullptr ? rep_->size : 0; }

const std::string& Box::encoding() const { return rep_ != nullptr ? rep_->encoding : kNoEncoding; }

}  // namespace mtc::platform
