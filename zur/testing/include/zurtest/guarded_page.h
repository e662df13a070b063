#pragma once
// Test support: bytes placed so that they end where an unreadable page
// begins. A reader that looks one byte past what it was given faults at once
// instead of reading whatever happens to follow in memory.
//
//   zurtest::GuardedPage page;
//   const char* text = page.Place(std::string("<a>\xf0", 5));  // with its NUL
//   Parse(text);  // a read past the NUL is a SIGSEGV

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <string_view>

namespace zurtest {

class GuardedPage {
 public:
  GuardedPage() {
    page_ = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    void* map = ::mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) return;
    base_ = static_cast<char*>(map);
    if (::mprotect(base_ + page_, page_, PROT_NONE) != 0) {
      ::munmap(base_, 2 * page_);
      base_ = nullptr;
    }
  }
  ~GuardedPage() {
    if (base_ != nullptr) ::munmap(base_, 2 * page_);
  }
  GuardedPage(const GuardedPage&) = delete;
  GuardedPage& operator=(const GuardedPage&) = delete;

  // False when the pages could not be set up.
  bool Ready() const { return base_ != nullptr; }
  // Copies bytes so that the last one is the last readable byte and returns
  // where they start; a text that must be terminated brings its NUL along.
  // Null for more than a page.
  const char* Place(std::string_view bytes) {
    if (base_ == nullptr || bytes.size() > page_) return nullptr;
    char* start = base_ + page_ - bytes.size();
    if (!bytes.empty()) std::memcpy(start, bytes.data(), bytes.size());
    return start;
  }

 private:
  size_t page_ = 0;
  char* base_ = nullptr;
};

}  // namespace zurtest
