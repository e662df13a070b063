#pragma once
// The logging client's filters and layout (log4cplus types; private).

#include <log4cplus/layout.h>
#include <log4cplus/spi/filter.h>

#include <unordered_map>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>

namespace mtlog_internal {

// "%D{%Y/%m/%d %H:%M:%S,%q} [%-15.15c] %-5p - %m%n"
std::unique_ptr<log4cplus::Layout> MakeLogLayout();

// Decides per module what reaches the consoles: WARN and above always; DEBUG
// when the debug map holds 0 for the logger; other levels when the level map
// holds a threshold for the logger that the level reaches.
//
// The shell changes the maps from its task while every logging thread reads
// them, so the maps sit behind a reader-writer lock held only for the
// lookup or the change.
class CSpecialFilter : public log4cplus::spi::Filter {
 public:
  log4cplus::spi::FilterResult decide(const log4cplus::spi::InternalLoggingEvent& event) const override;

  CSpecialFilter();

  void SetLevel(const std::string& name, int threshold);
  void SetDebug(const std::string& name, int value);
  // The entry, or `absent` when the module has none.
  int GetLevel(const std::string& name, int absent) const;
  // A thread asks about the same module line after line (every DEBUG line
  // asks), so its last answer is kept and given again while no debug entry
  // of any filter has changed: one atomic load instead of the lock and a
  // lookup.
  int GetDebug(std::string_view name, int absent) const;
  // Empties both maps (a new start of the client).
  void Clear();

 private:
  mutable std::shared_mutex mu_;
  std::unordered_map<std::string, int> debug_map_;  // 0 = DEBUG on, 1 = off
  std::unordered_map<std::string, int> level_map_;  // INFO threshold
};

// Keeps DEBUG out of the file.
class CDenyDebugLevelFilter : public log4cplus::spi::Filter {
 public:
  log4cplus::spi::FilterResult decide(const log4cplus::spi::InternalLoggingEvent& event) const override;
};

}  // namespace mtlog_internal
