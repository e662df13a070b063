#pragma once
// Test support: the lines a library printed through its print hook (the
// console output of mtPrintf or ZurPrintf), captured while the object lives.
//
//   zurtest::PrintCapture print(&mtxml_internal::SetPrintHookForTest);
//   Foo();
//   EXPECT_EQ(print.lines, (std::vector<std::string>{"..."}));

#include <mutex>
#include <string>
#include <vector>

namespace zurtest {

class PrintCapture {
 public:
  using Hook = void (*)(const char* text);
  using SetHook = void (*)(Hook hook);

  // Routes the hook here; one capture at a time.
  explicit PrintCapture(SetHook setHook) : set_hook_(setHook) {
    {
      std::lock_guard lock(Mu());
      Current() = this;
    }
    set_hook_(&Capture);
  }
  ~PrintCapture() {
    set_hook_(nullptr);
    std::lock_guard lock(Mu());
    Current() = nullptr;
  }
  PrintCapture(const PrintCapture&) = delete;
  PrintCapture& operator=(const PrintCapture&) = delete;

  // All lines as one text.
  std::string Joined() const {
    std::lock_guard lock(Mu());
    std::string all;
    for (const auto& line : lines) all += line;
    return all;
  }

  // Every line printed so far, in order (read it between the calls printing).
  std::vector<std::string> lines;

 private:
  static std::mutex& Mu() {
    static std::mutex mu;
    return mu;
  }
  static PrintCapture*& Current() {
    static PrintCapture* current = nullptr;
    return current;
  }
  static void Capture(const char* text) {
    std::lock_guard lock(Mu());
    if (Current() != nullptr) Current()->lines.push_back(text);
  }

  SetHook set_hook_;
};

}  // namespace zurtest
