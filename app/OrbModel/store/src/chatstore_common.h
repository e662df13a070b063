#pragma once
// What the chat, conversation and agenda controllers share: the guard that
// turns an exception inside an operation into its one log line, and the
// lines of a commit's outcome.

#include <cxxabi.h>

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>

#include "orb/store/query.h"
#include "orb/store/storehub.h"

namespace orb::chatstore {

inline std::string ExceptionName(const std::exception& e) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status),
                                                   std::free);
  return status == 0 && demangled ? std::string(demangled.get()) : std::string(typeid(e).name());
}

// A record's field as the value of a column (absent: NULL).
inline store::Value ValueOf(const OptText& v) { return v ? store::Value(*v) : store::Value(); }
inline store::Value ValueOf(const OptNumber& v) { return v ? store::Value(*v) : store::Value(); }

// Runs body(); an exception it throws is logged as "<label>:<name>:<reason>"
// and swallowed (the operation ends there).
template <class F>
void Guarded(std::string_view label, F&& body) {
  try {
    body();
  } catch (const std::exception& e) {
    std::string line(label);
    line += ':';
    line += ExceptionName(e);
    line += ':';
    line += e.what();
    store::Log(line);
  }
}

// The success line, or the failure line followed by the error line: the
// error text put in place of "%@" in `errorFormat`.
inline void LogOutcome(bool ok, std::string_view success, std::string_view failure, std::string_view errorFormat,
                       store::Context& ctx) {
  if (ok) {
    store::Log(success);
    return;
  }
  store::Log(failure);
  std::string line(errorFormat);
  if (auto at = line.find("%@"); at != std::string::npos) line.replace(at, 2, ctx.lastError());
  store::Log(line);
}

}  // namespace orb::chatstore
