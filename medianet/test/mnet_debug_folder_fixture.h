#pragma once
// XDG_CONFIG_HOME at a fresh folder while this lives (put back after), so
// that the library's configuration folder and its debug folder lie inside
// it; Unlock() turns the library's debug mode on (armed and unlocked on a
// driven clock), and the end turns it off again:
//
//   mnettest::DebugFolder home("lsnd_dump");
//   home.Unlock();
//   ... files appear under home.debug() ...

#include <stdlib.h>

#include <string>

#include "common/mnet_types.h"
#include "core/mnet_entry.h"
#include "source/packetizer/mnet_pktz_debug.h"
#include "zurtest/temp_dir.h"

namespace mnettest {

class DebugFolder {
 public:
  explicit DebugFolder(const char* prefix) : dir_(prefix) {
    const char* old = getenv("XDG_CONFIG_HOME");
    had_ = old != nullptr;
    if (had_) saved_ = old;
    setenv("XDG_CONFIG_HOME", dir_.path().c_str(), 1);
  }
  ~DebugFolder() {
    mnet_debug_lock();
    mnet_set_time_source(nullptr);
    if (had_)
      setenv("XDG_CONFIG_HOME", saved_.c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
  }
  DebugFolder(const DebugFolder&) = delete;
  DebugFolder& operator=(const DebugFolder&) = delete;

  void Unlock() {
    mnet_set_time_source(&Clock);
    Now() += 1000000;
    mnet_debug_arm();
    Now() += 1000;
    mnet_debug_unlock();
  }
  // The fresh folder, the library's configuration folder in it, and the
  // debug folder below that.
  const std::string& base() const { return dir_.path(); }
  std::string config() const { return dir_.path() + "/orb/medianet"; }
  std::string debug() const { return config() + "/debug"; }

 private:
  static u64& Now() {
    static u64 now_us = 1000000;
    return now_us;
  }
  static u64 Clock() { return Now(); }

  zurtest::TempDir dir_;
  bool had_ = false;
  std::string saved_;
};

}  // namespace mnettest
