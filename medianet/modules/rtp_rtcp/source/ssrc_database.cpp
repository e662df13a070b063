/*
 * Keeps one reference-counted database for the process, where a new SSRC is drawn, checked against
 * the set and recorded under one lock. The instance lock covers the count and the pointer, while
 * each database's own lock covers its set. A caller pairs Acquire with Release and uses the
 * pointer only in between.
 */
#include "modules/rtp_rtcp/source/ssrc_database.h"

#include <sys/time.h>

#include <cstdlib>

#include "kit/trace.h"
#include "modules/rtp_rtcp/source/scoped_lock.h"

namespace webrtc {

namespace ssrc_database_cc {

struct Instance {
  SSRCDatabase* db = nullptr;
  int64_t count = 0;
  CriticalSectionWrapper lock;
};

// Made on first use (thread-safe), never destroyed.
Instance& TheInstance() {
  static Instance* instance = new Instance();
  return *instance;
}

}  // namespace ssrc_database_cc

class SSRCDatabaseAccess : public SSRCDatabase {
 public:
  static SSRCDatabase* Create() { return new SSRCDatabaseAccess(); }
  static void Destroy(SSRCDatabase* db) { delete static_cast<SSRCDatabaseAccess*>(db); }
};

SSRCDatabase* SSRCDatabase::Acquire() {
  ssrc_database_cc::Instance& instance = ssrc_database_cc::TheInstance();
  ScopedLock lock(&instance.lock);
  ++instance.count;
  if (instance.count == 1) instance.db = SSRCDatabaseAccess::Create();
  return instance.db;
}

void SSRCDatabase::Release() {
  ssrc_database_cc::Instance& instance = ssrc_database_cc::TheInstance();
  instance.lock.Enter();
  --instance.count;
  if (instance.count == 0) {
    // Detached before the lock is left: an Acquire that comes in during the deletion finds a count
    // of 0 and makes a new database instead of getting the one being deleted.
    SSRCDatabase* db = instance.db;
    instance.db = nullptr;
    instance.lock.Leave();
    SSRCDatabaseAccess::Destroy(db);
    instance.lock.Enter();
  }
  instance.lock.Leave();
}

SSRCDatabase::SSRCDatabase() {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  srand(static_cast<unsigned>(tv.tv_usec));
  critsect_.reset(CriticalSectionWrapper::CreateCriticalSection());
  Trace::Add(kTraceMemory, kTraceRtpRtcp, -1, "%s created", "SSRCDatabase");
}

SSRCDatabase::~SSRCDatabase() {
  ssrcs_.clear();
  critsect_.reset();
  Trace::Add(kTraceMemory, kTraceRtpRtcp, -1, "%s deleted", "~SSRCDatabase");
}

uint32_t SSRCDatabase::NewSsrc() {
  ScopedLock lock(critsect_.get());
  uint32_t ssrc = 0;
  do {
    do {
      // The shift drops the upper half of the first draw and the sum wraps at 32 bits: 0x00012345
      // and 0x7FFF0001 give 0x23450000 + 0x7FFF0001 = 0xA3440001.
      ssrc = (static_cast<uint32_t>(rand()) << 16) + static_cast<uint32_t>(rand());
    } while (ssrc == 0 || ssrc == 0xFFFFFFFFu);
  } while (ssrcs_.count(ssrc) != 0);
  ssrcs_.insert(ssrc);
  return ssrc;
}

int32_t SSRCDatabase::ReserveSsrc(uint32_t ssrc) {
  ScopedLock lock(critsect_.get());
  // The set holds a value once, so one FreeSsrc undoes repeated reservations.
  ssrcs_.insert(ssrc);
  return 0;
}

int32_t SSRCDatabase::FreeSsrc(uint32_t ssrc) {
  ScopedLock lock(critsect_.get());
  ssrcs_.erase(ssrc);
  return 0;
}

size_t SSRCDatabase::Size() const {
  ScopedLock lock(critsect_.get());
  return ssrcs_.size();
}

}  // namespace webrtc
