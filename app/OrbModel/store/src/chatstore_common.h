#pragma once
// What the chat, conversation and agenda controllers share: the failure
// guard, a field as a column's value and the lines of a commit's outcome.

#include <string>
#include <string_view>

#include "orb/store/query.h"
#include "orb/store/storehub.h"
#include "store_guard.h"

namespace orb::chatstore {

// A record's field as the value of a column (absent: NULL).
inline store::Value ValueOf(const OptText& v) { return v ? store::Value(*v) : store::Value(); }
inline store::Value ValueOf(const OptNumber& v) { return v ? store::Value(*v) : store::Value(); }

// The operation's failure guard ("<label>:<name>:<reason>").
using store::Guarded;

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
