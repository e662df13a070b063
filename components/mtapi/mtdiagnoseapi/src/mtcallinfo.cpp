// IMtCallInfo's hand-written parts: the two handlers that keep the port
// lists and the codec statistics, the on-demand statistics event, the
// getters and their entry functions. The request and the routes are rows of
// tables/dgns/*_callinfo.tsv.

#include "mtcallinfo.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "mtdgns_factory.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/mtmsg.h"
#include "structcfg.pb.h"
#include "structmp.pb.h"

namespace {

constexpr char kCallInfoModule[] = "MDL_MTAPI_DGNS";
constexpr char kCodecStatisticKey[] = "emMt_Rt_CodecStatistic";

constexpr uint32_t kEvPortInfo = 7033;
constexpr uint32_t kEvCodecStatistic = 7034;

}  // namespace

IMtApiIF* NewDgnsCallInfo(void*) { return new CMtCallInfo; }

// ---- getters ---------------------------------------------------------------------

TMTTotalUsedPort_Api IMtCallInfo::GetPortInfo() {
  std::lock_guard<std::mutex> lock(ObjectLock());
  return m_tTotalUsedPort;
}

TMtCodecStatistic_Api IMtCallInfo::GetCallStatisticsInfo() {
  bool read = false;
  TMtCodecStatistic_Api copy;
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    mt::TCodecStatistic record;
    read = mtDscGetData(kCodecStatisticKey, &record) == 0;
    if (read) {
      std::memset(&m_tCodecStatistic, 0, sizeof m_tCodecStatistic);
      (void)Pb2Api_TCodecStatistic(&record, &m_tCodecStatistic);
    }
    copy = m_tCodecStatistic;
  }
  if (!read) MT_LOG_ERROR(kCallInfoModule, "[CMtCallInfo::GetCallStatisticsInfo] GetData failed... ");
  return copy;
}

// ---- the on-demand event ---------------------------------------------------------------

// The kept statistics as event 7034; 1 whatever the observer answers (the
// adapters read the event, not this answer).
uint32_t IMtCallInfo::NotifyCallStatisticsInfo() {
  auto copy = std::make_unique<TMtCodecStatistic_Api>();
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    *copy = m_tCodecStatistic;
  }
  (void)PostMsgToObserver(kEvCodecStatistic, copy.get(), nullptr, sizeof *copy, 0);
  return 1;
}

// ---- handlers --------------------------------------------------------------------

// The port lists: at most 13 lists of 30 ports are taken, names cut to 64
// characters; only the counted entries change. Answers the post's result.
uint32_t IMtCallInfo::OnPortInfoRsp(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* body = msg != nullptr ? msg->GetBody<mt::TMTTotalUsedPort>(0) : nullptr;
  if (body == nullptr) return 0;
  // The copy posted is the API task's heap, not its stack (28188 bytes).
  auto copy = std::make_unique<TMTTotalUsedPort_Api>();
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    (void)Pb2Api_TMTTotalUsedPort(body, &m_tTotalUsedPort);
    *copy = m_tTotalUsedPort;
  }
  MT_LOG_INFO(kCallInfoModule, "[OnPortInfoRsp] TotalUsedPort= %s\n", DescribeRecord(*body).c_str());
  return PostMsgToObserver(kEvPortInfo, copy.get(), nullptr, sizeof *copy, 0);
}

// The statistics of an answer replace the kept ones whole. Answers the
// post's result.
uint32_t IMtCallInfo::OnCodecGetStatistic_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* body = msg != nullptr ? msg->GetBody<mt::TCodecStatistic>(0) : nullptr;
  if (body == nullptr) return 0;
  auto copy = std::make_unique<TMtCodecStatistic_Api>();
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    std::memset(&m_tCodecStatistic, 0, sizeof m_tCodecStatistic);
    (void)Pb2Api_TCodecStatistic(body, &m_tCodecStatistic);
    *copy = m_tCodecStatistic;
  }
  return PostMsgToObserver(kEvCodecStatistic, copy.get(), nullptr, sizeof *copy, 0);
}
