// Bounded records of recent deliveries (mtshowdisp).

#include <sys/time.h>

#include <atomic>
#include <ctime>

#include "msg_bus.h"
#include "mtlog/mtlog.h"
#include "zur/os.h"

namespace {

std::atomic<uint32_t> g_dwDefaultLimit{kDefaultRecordLimit};

// Local time of a record (mtGetSysTime's fields); the calendar part is
// worked out once per second, as records come in bursts.
TMtSysTime RecordTime() {
  thread_local time_t lastSecond = -1;
  thread_local TMtSysTime cached{};
  timeval now{};
  gettimeofday(&now, nullptr);
  if (now.tv_sec != lastSecond) {
    tm local{};
    localtime_r(&now.tv_sec, &local);
    cached.nYear = local.tm_year + 1900;
    cached.nMonth = local.tm_mon + 1;
    cached.nDay = local.tm_mday;
    cached.nHour = local.tm_hour;
    cached.nMinute = local.tm_min;
    cached.nSecond = local.tm_sec;
    lastSecond = now.tv_sec;
  }
  cached.nMilliSecond = static_cast<int32_t>(now.tv_usec / 1000);
  return cached;
}

}  // namespace

uint32_t DispatchRecordDefaultLimit() { return g_dwDefaultLimit.load(); }
void SetDispatchRecordDefaultLimit(uint32_t count) { g_dwDefaultLimit.store(count); }

CMsgDispatchRecord::CMsgDispatchRecord() : m_dwLimit(DispatchRecordDefaultLimit()) {}

void CMsgDispatchRecord::TrimLocked(size_t keep) {
  while (m_dqName.size() > keep) {
    m_dqName.pop_front();
    m_dqSrc.pop_front();
    m_dqDst.pop_front();
    m_dqTime.pop_front();
    m_dqType.pop_front();
  }
}

void CMsgDispatchRecord::AddRecord(std::string_view name, const TAppInsNodeSession& src,
                                   const TAppInsNodeSession& dst, int type) {
  const TMtSysTime now = RecordTime();
  std::lock_guard<std::mutex> lock(m_tLock);
  std::string text;
  if (m_dwLimit != 0 && m_dqName.size() >= m_dwLimit) {
    TrimLocked(m_dwLimit);
    // Full: the oldest record makes room, and its name's storage is reused
    // for the new one (no allocation per delivery once the list is full).
    text = std::move(m_dqName.front());
    TrimLocked(m_dwLimit - 1);
  }
  text.assign(name);
  m_dqName.push_back(std::move(text));
  m_dqSrc.push_back(src);
  m_dqDst.push_back(dst);
  m_dqTime.push_back(now);
  m_dqType.push_back(type);
}

void CMsgDispatchRecord::SetMaxCount(uint32_t count) {
  std::lock_guard<std::mutex> lock(m_tLock);
  TrimLocked(count);
  m_dwLimit = count;
}

uint32_t CMsgDispatchRecord::GetMaxCount() {
  std::lock_guard<std::mutex> lock(m_tLock);
  return m_dwLimit;
}

std::vector<CMsgDispatchRecord::Entry> CMsgDispatchRecord::Snapshot() {
  std::lock_guard<std::mutex> lock(m_tLock);
  std::vector<Entry> out;
  out.reserve(m_dqName.size());
  for (size_t i = 0; i < m_dqName.size(); ++i)
    out.push_back({m_dqName[i], m_dqSrc[i], m_dqDst[i], m_dqTime[i], m_dqType[i]});
  return out;
}

void CMsgDispatchRecord::ShowRecords() {
  const std::vector<Entry> copy = Snapshot();
  mtPrintf("Msg dispatch record num is %d\n", static_cast<int>(copy.size()));
  for (const Entry& e : copy) {
    mtPrintf("[%d-%d-%d:%d-%d-%d:%d]Msg dispatch record——msg:%s,srcid:%d,srcnode:%d,dstid:%d,dstnode:%d,"
             "dispatchtype:%d\n",
             e.time.nYear, e.time.nMonth, e.time.nDay, e.time.nHour, e.time.nMinute, e.time.nSecond,
             e.time.nMilliSecond, e.name.c_str(), static_cast<int>(e.src.dwInsId),
             static_cast<int>(e.src.dwNodeId), static_cast<int>(e.dst.dwInsId),
             static_cast<int>(e.dst.dwNodeId), e.type);
    ZurDelay(5);
  }
}
