#include "mtagent.h"

#include "mtapi_factory.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structagent.pb.h"

namespace {
constexpr const char* kAgentMdl = "MDL_MTAPI_BS";
}  // namespace

uint32_t CMtAgent::Init(void*) {
  InitFunctionObject();
  RegMsgHandlers();
  return 0;
}

uint32_t CMtAgent::Exit() {
  ClearMsgHandlers();
  return 0;
}

uint32_t CMtAgent::QueryInterface(const TMtApiGuid& iid, void** out, uint32_t) {
  return QueryOwnInterface(IID_IMtAgent, iid, out);
}

IMtApiIF* NewMtAgent(void*) { return new CMtAgent; }

// The servers the terminal should be connected to, in order. The record
// takes server types only: an entry that is none (the enumeration's end
// marker neither) is left out.
uint32_t IMtAgent::AgentReportShouldConSrvsCmd(const uint32_t* a0, uint16_t a1) {
  if (a0 == nullptr && a1 != 0) {
    MT_LOG_WARN(kAgentMdl, "[CMtAgent::AgentReportShouldConSrvsCmd] no list for %u entries, nothing sent", unsigned(a1));
    return 1;
  }
  mt::TServerTypes rec;
  for (uint32_t i = 0; i < a1; ++i) {
    const int32_t type = int32_t(a0[i]);
    if (!mt::EmServerType_IsValid(type) || type == mt::emServerTypeEnd) {
      MT_LOG_WARN(kAgentMdl, "[CMtAgent::AgentReportShouldConSrvsCmd] entry %u: %d is no server type, left out", i,
                  int(type));
      continue;
    }
    rec.add_svr_type(mt::EmServerType(type));
  }
  return PostBodies(ev::Ev_MT_BLL_Agent_Report_ShouldConSrvs_Cmd, &rec);
}
