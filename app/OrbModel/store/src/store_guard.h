#pragma once
// The failure guard every controller operation runs its body under: a
// failure raised inside is logged as one line, a prefix (normally the
// operation's label and ":") followed by the failure's type name as written
// in code ("std::bad_alloc"), ":" and its reason, and the operation ends
// with what it had.

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <typeinfo>

#include "orb/store/storehub.h"

namespace orb::store {

inline std::string FailureName(const std::exception& e) {
  int status = 0;
  char* name = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
  std::string out = status == 0 && name != nullptr ? name : typeid(e).name();
  std::free(name);
  return out;
}

inline void LogCaught(std::string_view prefix, const std::exception& e) {
  std::string line(prefix);
  line += FailureName(e);
  line += ':';
  line += e.what();
  Log(line);
}

// Runs body(); a failure is logged as "<label>:<name>:<reason>" and
// swallowed.
template <class F>
void Guarded(std::string_view label, F&& body) {
  try {
    body();
  } catch (const std::exception& e) {
    LogCaught(std::string(label) + ":", e);
  }
}

}  // namespace orb::store
