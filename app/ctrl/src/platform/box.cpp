#include "mtc/platform/box.h"

#include <string.h>

#include <atomic>
#include <new>

#include "smallblocks.h"

namespace mtc::platform {

// One allocation: this header, the bytes, then the encoding's characters.
struct Box::Rep {
  std::atomic<size_t> refs{1};
  size_t size = 0;
  size_t encodingSize = 0;
  size_t capacity = 0;  // bytes the allocation has room for after the header

  uint8_t* bytes() { return reinterpret_cast<uint8_t*>(this + 1); }
  std::string_view encoding() { return {reinterpret_cast<const char*>(bytes() + size), encodingSize}; }
};

namespace {

// Large buffers (a conference's details, a meeting's record: megabytes) come
// one after another, and the next is boxed while the last is still held. The
// allocator gives each a fresh heap top and trims it after, so every record
// paid for its pages again (a page fault per 4 KiB). The last large buffer
// released is kept for the next one of about its size instead.
constexpr size_t kLarge = size_t{1} << 20;

// A kept buffer: its capacity at its start, then nothing in use.
struct Spare {
  size_t capacity;
};
std::atomic<Spare*> g_spare{nullptr};
std::atomic<uint64_t> g_largeCopies{0};

void FreeSpare(Spare* s) {
  if (s == nullptr) return;
  s->~Spare();
  ::operator delete(static_cast<void*>(s));
}

// Memory for a Rep of `size` bytes: the kept buffer when it fits without
// wasting more than half of it, a medium block (kept for reuse when
// released), a small shared block, or a new allocation.
void* TakeMemory(size_t header, size_t size, size_t* capacity) {
  if (size >= kLarge) {
    if (Spare* s = g_spare.exchange(nullptr, std::memory_order_acquire)) {
      if (s->capacity >= size && s->capacity / 2 <= size) {
        *capacity = s->capacity;
        s->~Spare();
        return s;
      }
      FreeSpare(s);
    }
  }
  size_t block = 0;
  if (void* medium = detail::MediumBlockTake(header + size, &block)) {
    *capacity = block - header;
    return medium;
  }
  *capacity = size;
  return detail::SmallBlockTake(header + size);  // a small box: one of the shared blocks
}

// Whether a Rep of this capacity lies in a medium block.
bool InMediumBlock(size_t header, size_t capacity) {
  const size_t block = header + capacity;
  return block > detail::kSmallBlockSize && block <= detail::kMediumBlockMax && (block & (block - 1)) == 0 &&
         block >= detail::kMediumBlockMin;
}

}  // namespace

Box::Rep* Box::newRep(const void* data, size_t size, std::string_view encoding) {
  if (data == nullptr) size = 0;
  size_t capacity = 0;
  void* mem = TakeMemory(sizeof(Box::Rep), size + encoding.size(), &capacity);
  auto* rep = new (mem) Box::Rep;
  rep->size = size;
  rep->encodingSize = encoding.size();
  rep->capacity = capacity;
  if (size > 0) std::memcpy(rep->bytes(), data, size);
  if (!encoding.empty()) std::memcpy(rep->bytes() + size, encoding.data(), encoding.size());
  if (size >= kLarge) g_largeCopies.fetch_add(1, std::memory_order_relaxed);
  return rep;
}

Box Box::copy(const void* data, size_t size, std::string_view encoding) { return Box(newRep(data, size, encoding)); }

Box Box::copy(const void* data, size_t size, const char* encoding) {
  return Box(newRep(data, size, encoding != nullptr ? std::string_view(encoding) : std::string_view()));
}

uint64_t Box::largeCopies() { return g_largeCopies.load(std::memory_order_relaxed); }

void Box::releaseSpare() { FreeSpare(g_spare.exchange(nullptr, std::memory_order_acquire)); }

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
  if (rep_ == nullptr || rep_->refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  const size_t capacity = rep_->capacity;
  // Records carry passwords and tokens (login, registration, account
  // records): every record's bytes are wiped before its memory is freed or
  // kept, so neither the allocator's free blocks nor the kept buffer hold
  // the last record. The rest of a kept buffer was wiped when its earlier
  // record went.
  uint8_t* bytes = rep_->bytes();
  const size_t used = rep_->size + rep_->encodingSize;
  rep_->~Rep();
  explicit_bzero(bytes, used);
  if (capacity >= kLarge) {
    // Kept for the next large record; the one kept before goes.
    Spare* s = new (static_cast<void*>(rep_)) Spare{capacity};
    FreeSpare(g_spare.exchange(s, std::memory_order_acq_rel));
    return;
  }
  if (InMediumBlock(sizeof(Rep), capacity)) {
    detail::MediumBlockGive(rep_, sizeof(Rep) + capacity);
    return;
  }
  detail::SmallBlockGive(rep_);
}

const uint8_t* Box::data() const { return rep_ != nullptr && rep_->size > 0 ? rep_->bytes() : nullptr; }

size_t Box::size() const { return rep_ != nullptr ? rep_->size : 0; }

std::string_view Box::encoding() const { return rep_ != nullptr ? rep_->encoding() : std::string_view(); }

}  // namespace mtc::platform
