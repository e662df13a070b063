// The resolver of the delay-loaded libraries' stubs (lazylib/lazylib.h).
#include "lazylib/lazylib.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace {

struct Loaded {
  std::once_flag once;
  void* handle = nullptr;
};

// The load state of each library, made on its first call. Never freed: a
// stub may be called first from a destructor at the program's exit.
Loaded& StateOf(const LazyLibrary* library) {
  static auto* mutex = new std::mutex;
  static auto* states = new std::unordered_map<const LazyLibrary*, std::unique_ptr<Loaded>>;
  std::lock_guard lock(*mutex);
  auto& state = (*states)[library];
  if (!state) {
    state = std::make_unique<Loaded>();
  }
  return *state;
}

[[noreturn]] void Fail(const char* what, const char* soname, const char* name, const char* error) {
  std::fprintf(stderr, "lazylib: %s %s%s%s: %s\n", what, soname, name ? ", function " : "", name ? name : "",
               error ? error : "unknown error");
  std::fflush(stderr);
  std::abort();
}

}  // namespace

extern "C" void* lazylib_resolve(const LazyLibrary* library, std::size_t index) {
  Loaded& state = StateOf(library);
  std::call_once(state.once, [&] {
    state.handle = dlopen(library->soname, RTLD_NOW);
    if (state.handle == nullptr) {
      Fail("cannot load", library->soname, nullptr, dlerror());
    }
  });
  const char* name = library->names[index];
  dlerror();
  void* function = dlsym(state.handle, name);
  if (function == nullptr) {
    const char* error = dlerror();
    Fail("cannot resolve", library->soname, name, error ? error : "no address");
  }
  // The stubs read the slot with a plain aligned load; a racing resolver
  // stores the same address.
  std::atomic_ref<void*>(library->slots[index]).store(function, std::memory_order_release);
  return function;
}
