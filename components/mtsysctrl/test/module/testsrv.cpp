// A component in a shared library, for the start by shared library.
#include <atomic>

namespace {
std::atomic<int> g_starts{0};
std::atomic<int> g_stops{0};
}  // namespace

extern "C" {
int TestSrvStart(void* param) {
  if (param != nullptr && *static_cast<const unsigned long long*>(param) == 0) ++g_starts;
  return 1;
}
int TestSrvStop(void*) {
  ++g_stops;
  return 1;
}
int TestSrvStartCount() { return g_starts.load(); }
int TestSrvStopCount() { return g_stops.load(); }
}
