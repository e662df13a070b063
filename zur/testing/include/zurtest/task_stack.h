#pragma once
// Test support: running code on a thread whose stack is as large as the one
// of the program's task that runs it, so that a parser that recurses too
// deep for that task overflows in the test too (a SIGSEGV on the guard page
// below the stack) instead of passing on the main thread's 8 MB.
//
//   zurtest::RunOnTaskStack(200 * 1024, [&] { ParseModuleList(text, list); });
//
// A fuzz target states the stack of the task that parses its input in the
// program, once, at namespace scope, and its replay runs every input on a
// thread of that size:
//
//   MT_FUZZ_TASK_STACK(MtAppRow(kMtUpgradeApp).stackSize);  // "upgrade"
//
// The sanitizers' instrumented frames are several times larger than the
// program's, so a sanitizer build gives the thread kSanitizerStackFactor
// times the size.

#include <pthread.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>

// The stack, in bytes, of the task that parses the target's input.
#define MT_FUZZ_TASK_STACK(bytes) extern "C" const size_t g_mtFuzzTaskStackBytes = static_cast<size_t>(bytes)

namespace zurtest {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr size_t kSanitizerStackFactor = 4;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr size_t kSanitizerStackFactor = 4;
#else
inline constexpr size_t kSanitizerStackFactor = 1;
#endif
#else
inline constexpr size_t kSanitizerStackFactor = 1;
#endif
// A sanitizer build runs several times slower: bounds that catch a hang
// (not ones that measure) give it as much more time.
inline constexpr int kSanitizerTimeFactor = kSanitizerStackFactor == 1 ? 1 : 4;

// The stack of a std::thread (and of a pthread made without a size): glibc
// takes it from the stack limit, 8 MiB where the system is left as it comes.
inline constexpr size_t kStdThreadStack = 8u * 1024u * 1024u;

// Runs fn on a new thread with a stack of stackBytes (times the sanitizer
// factor) and waits for it to end. A stack the system refuses, or a thread
// that cannot be started, ends the process: the test would not show what it
// claims.
inline void RunOnTaskStack(size_t stackBytes, const std::function<void()>& fn) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) std::abort();
  const size_t bytes = stackBytes * kSanitizerStackFactor;
  if (pthread_attr_setstacksize(&attr, bytes) != 0) {
    std::fprintf(stderr, "RunOnTaskStack: stack of %zu bytes refused\n", bytes);
    std::abort();
  }
  pthread_t thread;
  auto entry = [](void* arg) -> void* {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
  };
  const int rc = pthread_create(&thread, &attr, entry, const_cast<std::function<void()>*>(&fn));
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    std::fprintf(stderr, "RunOnTaskStack: no thread (%d)\n", rc);
    std::abort();
  }
  pthread_join(thread, nullptr);
}

}  // namespace zurtest
