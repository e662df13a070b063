// IMtTerminalInfo's hand-written parts: the two handlers that keep the run
// time and the terminal record, the getters and their entry functions. The
// requests and the routes are rows of tables/dgns/*_terminal.tsv.

#include "mtterminalinfo.h"

#include <mutex>

#include "mtdgns_factory.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"

namespace {

constexpr uint32_t kEvRunTime = 7031;
constexpr uint32_t kEvTerInfo = 7032;

}  // namespace

IMtApiIF* NewDgnsTerminalInfo(void*) { return new CMtTerminalInfo; }

// ---- getters ---------------------------------------------------------------------

uint32_t IMtTerminalInfo::GetMTRunTime() {
  std::lock_guard<std::mutex> lock(ObjectLock());
  return m_dwRunTime;
}

TTerminalInfo_Api IMtTerminalInfo::GetTerInfo() {
  std::lock_guard<std::mutex> lock(ObjectLock());
  return m_tTerInfo;
}

// ---- handlers --------------------------------------------------------------------

uint32_t IMtTerminalInfo::OnGetMTRunTime_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* body = msg != nullptr ? msg->GetBody<mt::TU32>(0) : nullptr;
  if (body == nullptr) return 0;
  uint32_t copy = 0;
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    m_dwRunTime = body->value();
    copy = m_dwRunTime;
  }
  (void)PostMsgToObserver(kEvRunTime, &copy, nullptr, sizeof copy, 0);
  return 1;
}

// Texts are cut to their fields (32 or 64 characters and a zero).
uint32_t IMtTerminalInfo::OnGetTerInfo_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* body = msg != nullptr ? msg->GetBody<mt::TTerminalInfo>(0) : nullptr;
  if (body == nullptr) return 0;
  TTerminalInfo_Api copy{};
  (void)Pb2Api_TTerminalInfo(body, &copy);
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    m_tTerInfo = copy;
  }
  (void)PostMsgToObserver(kEvTerInfo, &copy, nullptr, sizeof copy, 0);
  return 1;
}
