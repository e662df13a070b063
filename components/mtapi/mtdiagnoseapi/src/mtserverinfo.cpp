// IMtServerInfo's hand-written parts: the handler that keeps the server
// list, the getter, and the way a client reaches the session's set. The request is a row of
// tables/dgns/commands_server.tsv.

#include "mtserverinfo.h"

#include <cstring>
#include <memory>
#include <mutex>

#include "mtdgns_factory.h"
#include "mtdiagnoseapi.h"
#include "mtmsg/mtmsg.h"
#include "structcommon.pb.h"

namespace {

constexpr uint32_t kEvSrvInfo = 7035;

}  // namespace

IMtApiIF* NewDgnsServerInfo(void*) { return new CMtServerInfo; }

uint32_t QueryDiagnoseSessionIF(uint32_t sessionId, const TMtApiGuid& iid, void** out) {
  return DgnsModule::QuerySessionIF(sessionId, iid, out);
}

TMTSrvInfoList_Api IMtServerInfo::GetSrvInfo() {
  std::lock_guard<std::mutex> lock(ObjectLock());
  return m_tSrvInfoList;
}

// The list converted under the lock, then the kept list posted (a copy
// taken under the same lock); the post's result.
uint32_t IMtServerInfo::OnGetSrvInfo_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  const mt::TMTSrvInfoList* list = msg ? msg->GetBody<mt::TMTSrvInfoList>(0) : nullptr;
  if (list == nullptr) return 0;
  auto copy = std::make_unique<TMTSrvInfoList_Api>();
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    (void)Pb2Api_TMTSrvInfoList(list, &m_tSrvInfoList);
    *copy = m_tSrvInfoList;
  }
  return PostMsgToObserver(kEvSrvInfo, copy.get(), nullptr, sizeof *copy, 0);
}
