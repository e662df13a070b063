#pragma once
// Test support: bytes placed so that they end where an unreadable page
// begins. A reader that looks one byte past what it was given faults at once
// instead of reading whatever happens to follow in memory.
//
//   zurtest::GuardedPage page;
//   const char* text = page.Place(std::string("<a>\xf0", 5));  // with its NUL
//   Parse(text);  // a read past the NUL is a SIGSEGV
//
// GuardedPage page(size) holds up to size bytes (one page by default).

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <string_view>

namespace zurtest {

class GuardedPage {
 public:
  explicit GuardedPage(size_t capacity = 1) {
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    capacity_ = capacity > page ? (capacity + page - 1) / page * page : page;
    length_ = capacity_ + page;
    void* map = ::mmap(nullptr, length_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) return;
    base_ = static_cast<char*>(map);
    if (::mprotect(base_ + capacity_, page, PROT_NONE) != 0) {
      ::munmap(base_, length_);
      base_ = nullptr;
    }
  }
  ~GuardedPage() {
    if (base_ != nullptr) ::munmap(base_, length_);
  }
  GuardedPage(const GuardedPage&) = delete;
  GuardedPage& operator=(const GuardedPage&) = delete;

  // False when the pages could not be set up.
  bool Ready() const { return base_ != nullptr; }
  // Copies bytes so that the last one is the last readable byte and returns
  // where they start; a text that must be terminated brings its NUL along.
  // Null for more than the pages hold.
  const char* Place(std::string_view bytes) {
    if (base_ == nullptr || bytes.size() > capacity_) return nullptr;
    char* start = base_ + capacity_ - bytes.size();
    if (!bytes.empty()) std::memcpy(start, bytes.data(), bytes.size());
    return start;
  }

 private:
  size_t capacity_ = 0;  // the readable bytes, whole pages
  size_t length_ = 0;    // with the guard page
  char* base_ = nullptr;
};

}  // namespace zurtest
