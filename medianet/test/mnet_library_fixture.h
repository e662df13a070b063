#pragma once
// What the library starts on its first use and keeps for the process (the
// library log, the engine glue with its engine trace) put back as it was
// when this was made: a test or suite that starts the library holds one, so
// that the process's later tests find the log and the engine as they were
// (both start again when used).
//
//   mnettest::LibraryRestore restore;   // first, so that it goes last
//   ... mnet_init() ...

#include "common/mnet_log.h"
#include "source/core/mnet_webrtc_wrapper.h"

namespace mnettest {

class LibraryRestore {
 public:
  LibraryRestore()
      : log_was_up_(mnet_log_inited() != FALSE),
        engine_was_up_(webrtc_wrapper_start_count() != webrtc_wrapper_stop_count()) {}
  ~LibraryRestore() {
    if (!engine_was_up_) webrtc_wrapper_fini();
    if (!log_was_up_) mnet_log_uninit();
  }
  LibraryRestore(const LibraryRestore&) = delete;
  LibraryRestore& operator=(const LibraryRestore&) = delete;

 private:
  bool log_was_up_;
  bool engine_was_up_;
};

}  // namespace mnettest
