#pragma once
// The process-wide set of SSRCs in use: random SSRCs drawn here are unique
// within the process; SSRCs forced by the application are recorded. One
// database exists from the first Acquire to the Release that brings the
// reference count back to 0.

#include <cstdint>
#include <memory>
#include <set>

#include "kit/critical_section.h"

namespace webrtc {

class SSRCDatabase {
 public:
  // The database; the first reference creates it.
  static SSRCDatabase* Acquire();
  // The last reference deletes it. Every Acquire needs one Release.
  static void Release();

  // A random SSRC, not 0, not 0xFFFFFFFF and not in use; now in use.
  uint32_t NewSsrc();
  // 0; the SSRC is in use (also when it already was).
  int32_t ReserveSsrc(uint32_t ssrc);
  // 0; the SSRC is no longer in use.
  int32_t FreeSsrc(uint32_t ssrc);

  // The number of SSRCs in use.
  size_t Size() const;

  SSRCDatabase(const SSRCDatabase&) = delete;
  SSRCDatabase& operator=(const SSRCDatabase&) = delete;

 protected:
  SSRCDatabase();
  virtual ~SSRCDatabase();

 private:
  std::set<uint32_t> ssrcs_;
  std::unique_ptr<CriticalSectionWrapper> critsect_;
};

}  // namespace webrtc
