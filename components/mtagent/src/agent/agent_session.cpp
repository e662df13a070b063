// The agent handler's NMS session: the login (the device lists, then the
// registration request to the adapter), the registration results, the
// logout, and the agentshow dump.
//
//   Ev_MT_AgentLogIn_Cmd     -> both list requests, AGT_TIMER_LOGIN_WAIT
//   both lists / the timer   -> EV_REG_REQ (TAgtRegReq) to the adapter
//   EV_REG_ACK / _NACK /
//   EV_DISCONNECTED_IND      -> Ev_MT_AgentLogInResult_Ntf to the bus and the guard
//   Ev_MT_AgentLogOut_Cmd    -> EV_LOGOUT_REQ; EV_LOGOUT_RESULT_IND ->
//                               Ev_MT_AgentLogOutResult_Ntf true

#include <cstring>
#include <string>

#include "agent/agent_handler.h"
#include "agent/agt_fillers.h"
#include "agent/agt_names.h"
#include "agent/agt_util.h"
#include "enum.pb.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"

namespace {

constexpr uint16_t kAgtSessBothLists = kAgtRspCamera | kAgtRspMicrophone;

// The parts of the registration record that the fillers leave to the
// handler, from the data store: the serial number of the terminal record,
// the state-secret mode, the name of the first video output mode, the SIP
// link protocol and the network options. A key that cannot be read leaves
// its field zero or empty.
void AgtSessFillDeviceState(TAgtDevRegInfo& reg) {
  AgtPutText(reg.m_achSN, AgtRead<mt::TTerminalInfo>("emMt_Rt_TerlInfo").serial_num());
  reg.m_bStateSecret = AgtRead<mt::TBOOL32>("emMt_Cfg_EnableSecure").value() ? 1 : 0;
  const auto output = AgtRead<mt::TMTVideoOutPortMode>("emHD_Cfg_HDResOutput");
  if (output.has_first_priom_video_res()) {
    (void)CMtAgentMsgHandler::GetResolutionName(static_cast<uint32_t>(output.first_priom_video_res()),
                                                reg.m_achVideoFormat, sizeof reg.m_achVideoFormat);
  }
  std::string sipLink;
  (void)AgtSipLinkProtocolText(sipLink);
  AgtPutText(reg.m_achSipLinkProtocol, sipLink);
  AgtFillNetworkCfg(reg.m_tNetworkCfg);
}

// The reason of a refusal: the NMS's code (the first u32 of the content,
// read as far as it arrived; 1 without content) in the terminal's terms.
mt::EmNmsLoginResult AgtSessRefusalReason(const CMessage& msg) {
  const bool hasCode = msg.content != nullptr && msg.length != 0;
  const uint32_t code = hasCode ? AgtAdpContent<uint32_t>(msg.content, msg.length) : 1;
  uint32_t reason = mt::emNmsLogin_ErrorID;
  (void)ConverNmsLoginErrToMtRes(code, reason);
  // A refusal never reads as a success: an NMS that refuses with code 0
  // gets the generic reason.
  if (reason == mt::emNmsLogin_Success || !mt::EmNmsLoginResult_IsValid(static_cast<int>(reason))) {
    reason = mt::emNmsLogin_ErrorID;
  }
  return static_cast<mt::EmNmsLoginResult>(reason);
}

// A server type by its enumerator name, or "%d(not invalid)" for a value
// that is none.
std::string AgtSessServerTypeText(int type) {
  const std::string name = AgtEnumName(mt::EmServerType_descriptor(), static_cast<uint32_t>(type));
  return !name.empty() ? name : std::to_string(type) + "(not invalid)";
}

}  // namespace

// ---- log in

uint32_t CMtAgentMsgHandler::OnLogInCmd(CMtMsg* pcMsg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const mt::TNMSLogInCfg* cfg = pcMsg != nullptr ? pcMsg->GetBody<mt::TNMSLogInCfg>(0) : nullptr;
  if (cfg == nullptr) {
    MT_LOG_ERROR(kAgentModule, "[CMtAgentMsgHandler::OnLogInCmd]no TNMSLogInCfg body\n");
    return 0;
  }
  m_tNmsLoginCfg.CopyFrom(*cfg);
  MT_LOG_INFO(kAgentModule, "[CMtAgentMsgHandler::OnLogInCmd]m_tNmsLoginCfg = %s",
              DescribeRecord(m_tNmsLoginCfg, {.single_line = true}).c_str());
  m_tMicList.Clear();
  m_tCameraList.Clear();
  m_wRspFlag = 0;
  m_bLogInActive = true;
  PostNamed(ev::Ev_MT_Agent_GetCameraList_Cmd);
  PostNamed(ev::Ev_MT_Agent_GetMicphoneList_Cmd);
  // A new login restarts the wait from its own start.
  KillTimer(AGT_TIMER_LOGIN_WAIT);
  SetTimer(AGT_TIMER_LOGIN_WAIT, kAgtLoginWaitMs);
  return 1;
}

uint32_t CMtAgentMsgHandler::OnAgentLogin(CMtMsg* pcMsg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  if (pcMsg != nullptr) {
    const std::string& name = pcMsg->GetMsgId();
    if (name == ev::Ev_MT_Agent_GetCameraList_Ntf) {
      const auto* cameras = pcMsg->GetBody<mt::TMTAgentCameraInfolist>(0);
      if (cameras == nullptr) {
        MT_LOG_ERROR(kAgentModule, "[CMtAgentMsgHandler::OnAgentLogin]camera list without body\n");
        return 0;
      }
      m_tCameraList.CopyFrom(*cameras);
      m_wRspFlag |= kAgtRspCamera;
    } else if (name == ev::Ev_MT_Agent_GetMicphoneList_Ntf) {
      const auto* mics = pcMsg->GetBody<mt::TMTAgentMicrophoneList>(0);
      if (mics == nullptr) {
        MT_LOG_ERROR(kAgentModule, "[CMtAgentMsgHandler::OnAgentLogin]microphone list without body\n");
        return 0;
      }
      m_wRspFlag |= kAgtRspMicrophone;
      m_tMicList.CopyFrom(*mics);
    } else {
      return 0;
    }
    if (m_wRspFlag != kAgtSessBothLists) {
      MT_LOG_INFO(kAgentModule, "[CMtAgentMsgHandler::OnAgentLogin]wait msg");
      return 1;
    }
  } else {
    MT_LOG_INFO(kAgentModule, "[CMtAgentMsgHandler::OnAgentLogin]...m_wRspFlag[%d]",
                static_cast<int>(m_wRspFlag));
  }

  KillTimer(AGT_TIMER_LOGIN_WAIT);
  m_wRspFlag = 0;
  if (!m_bLogInActive) {
    // Lists the media side sends outside a login (before the first one or
    // after a logout) register nothing.
    MT_LOG_INFO(kAgentModule, "[CMtAgentMsgHandler::OnAgentLogin]no login in force, no registration\n");
    return 1;
  }

  TAgtRegReq req;
  std::memset(static_cast<void*>(&req), 0, sizeof req);
  TAgtDevRegInfo& reg = req.m_tDevRegInfo;
  SetAgentLoginMtInfo(req.m_tNmsAddr, reg, m_tNmsLoginCfg);
  AgtFillRegAddrs(reg.m_achSipAddr, reg.m_achGkAddr);
  AgtSessFillDeviceState(reg);
  AgtFillCameraList(reg.m_tCameras, m_tCameraList);
  AgtFillMicrophoneList(reg.m_tMicrophones, m_tMicList);
  MT_LOG_INFO(kAgentModule, "[CMtAgentMsgHandler::OnAgentLogin]EV_REG_REQ devid[%s] cameras[%u] microphones[%u]",
              reg.m_achDevId, static_cast<unsigned>(reg.m_tCameras.m_byCount),
              static_cast<unsigned>(reg.m_tMicrophones.m_byCount));
  (void)PostRecordToAgentAdp(EV_REG_REQ, req);
  return 1;
}

int CMtAgentMsgHandler::OnAgentLoginTime(CMessage* /*pcMsg*/) {
  (void)OnAgentLogin(nullptr, 0, 0);  // stops the timer
  return 1;
}

// ---- results

int CMtAgentMsgHandler::OnLogResultInd(CMessage* pcMsg) {
  if (pcMsg == nullptr) {
    MT_LOG_ERROR(kAgentModule, "[CMtAgentMsgHandler::OnLogResultInd]pcMsg is NULL\n");
    return 0;
  }
  mt::TNMSLogInResult result;
  switch (pcMsg->event) {
    case EV_DISCONNECTED_IND:
      MT_LOG_INFO(kAgentModule, "[CMtAgentMsgHandler::OnLogResultInd]EV_DISCONNECTED_IND\n");
      result.set_login_ok(false);
      result.set_reason(mt::emNmsLogin_DisConnect);
      break;
    case EV_REG_ACK:
      MT_LOG_INFO(kAgentModule, "[CMtAgentMsgHandler::OnLogResultInd]EV_REG_ACK\n");
      result.set_login_ok(true);
      result.set_reason(mt::emNmsLogin_Success);
      break;
    case EV_REG_NACK:
      MT_LOG_INFO(kAgentModule, "[CMtAgentMsgHandler::OnLogResultInd]EV_REG_NACK\n");
      result.set_login_ok(false);
      result.set_reason(AgtSessRefusalReason(*pcMsg));
      break;
    default:
      return 0;
  }
  const CMtMsg msg = MtMakeMsg(ev::Ev_MT_AgentLogInResult_Ntf, {&result});
  PostToBus(msg);
  (void)PostToGuard(&msg);
  // The next connected-servers report starts from an empty table.
  m_cSvrInfos.Clear();
  return 1;
}

// ---- log out

uint32_t CMtAgentMsgHandler::OnLogOutCmd(CMtMsg* /*pcMsg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  MT_LOG_INFO(kAgentModule, "[CMtAgentMsgHandler::OnLogOutCmd]\n");
  m_cSvrInfos.Clear();
  // A collection still waiting for its lists ends here: no registration
  // request may follow the logout.
  KillTimer(AGT_TIMER_LOGIN_WAIT);
  m_wRspFlag = 0;
  m_bLogInActive = false;
  (void)PostToAgentAdp(EV_LOGOUT_REQ);
  return 1;
}

int CMtAgentMsgHandler::OnLogOutResultInd(CMessage* pcMsg) {
  if (pcMsg == nullptr) MT_LOG_ERROR(kAgentModule, "[CMtAgentMsgHandler::OnLogOutResultInd] pcMsg is NULL...\n");
  MT_LOG_INFO(kAgentModule, "[CMtAgentMsgHandler::OnLogOutResultInd]\n");
  mt::TBOOL32 ok;
  ok.set_value(true);
  PostNamed(ev::Ev_MT_AgentLogOutResult_Ntf, ok);
  m_cSvrInfos.Clear();
  return 1;
}

uint32_t CMtAgentMsgHandler::OnIgnoredRsp(CMtMsg* /*pcMsg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

// ---- the agentshow dump (on the agent's task)

void CMtAgentMsgHandler::Dump() {
  m_bStartNetCap = 0;
  std::string types = "show should connect server type:/n";
  for (int type : m_tShouldConSrvTypes.svr_type()) types += AgtSessServerTypeText(type) + ",";
  mtPrintf("%s\n", types.c_str());
  mtPrintf("show server report status:\n");
  for (const mt::TServerInfo& info : m_cSvrInfos.svr_infos()) {
    mtPrintf("%s,%s,%d\n", AgtSessServerTypeText(info.svr_type()).c_str(), info.svr_ip().c_str(),
             info.is_svr_con() ? 1 : 0);
  }
  mtPrintf("now mt pfm info——cpu_userate:%d,dist_userate:%d,mem_userate:%d\n", static_cast<int>(m_tPfmUsage.cpu),
           static_cast<int>(m_tPfmUsage.disk), static_cast<int>(m_tPfmUsage.memory));
}
