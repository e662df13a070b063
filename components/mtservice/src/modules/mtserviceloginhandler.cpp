// Module 8: the login module (stand-in): the address-server switch asked for
// by registration control and the platform keep-alive test.

#include "modules/mtserviceloginhandler.h"

#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtservicelog.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"

const TMtMsgRoute<CMtServiceLoginHandler> CMtServiceLoginHandler::kRoutes[] = {
    {ev::Ev_MT_ApsLoginResult_Ntf, &CMtServiceLoginHandler::OnApsLoginResultNtf},
};
const TMtTimerRoute<CMtServiceLoginHandler> CMtServiceLoginHandler::kTimers[] = {
    {CMtServiceLoginHandler::kApsKeepAliveTimer, &CMtServiceLoginHandler::OnApsKeepAliveTimer},
};

uint32_t g_bApsExit = 0;
std::string g_strToken;
uint32_t g_dwKeepAliveDuration = 0;

namespace {

// The token the keep-alive test runs with (a placeholder, no credential).
constexpr char kMtLoginTestToken[] = "ptest";
constexpr uint32_t kMtLoginTestKeepAliveMs = 35000;

}  // namespace

void CMtServiceLoginHandler::Init() {
  RegRoutes(kRoutes, kTimers);
  if (SubscribeMsgMap(*this) != 1) {
    MT_LOG_ERROR(kMdlMtService, "[CMtServiceLoginHandler::Init] subscribe failed\n");
  }
}

uint32_t CMtServiceLoginHandler::LoginApsWhenRegUnreachable(uint32_t bRecover) {
  MT_LOG_INFO(kMdlMtService,
              "[CMtServiceLoginHandler::LoginApsWhenRegUnreachable] m_bRecoverAps: %d, m_bChangingApsByUnreachable: %d ",
              0, static_cast<int>(m_bChangingApsByUnreachable));
  mt::TMtCallLinkSate call;
  if (mtDscGetData("emMt_Rt_CallInfo", &call) != 0) call.Clear();  // no record: no call
  if (call.call_state() != mt::emCallIdle) {
    m_bChangeApsPending = 1;  // no change of address server during a call
    return 0;
  }
  if (m_bChangingApsByUnreachable != 0) {
    MT_LOG_INFO(kMdlMtService, "[CMtServiceLoginHandler::LoginApsWhenRegUnreachable] current changing aps, return  ");
    return 0;
  }
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_LoginApsWhenRegUnreachable_Cmd);
  mt::TBOOL32 recover;
  recover.set_value(bRecover != 0);
  msg.AddBody(recover);
  if (PostTo(msg, emRouteNotify) != 1) return 0;  // logged; no change is under way
  m_bChangingApsByUnreachable = 1;
  m_bChangeApsPending = 0;
  return 1;
}

uint32_t CMtServiceLoginHandler::OnApsLoginResultNtf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  MT_LOG_INFO(kMdlMtService, "[CMtServiceLoginHandler::OnApsLoginResultNtf] ...");
  if (const auto* result = msg->GetBody<mt::TMtApsLoginErrcode>(0); result != nullptr && result->is_sucess()) {
    MT_LOG_INFO(kMdlMtService, "[CMtServiceLoginHandler::OnApsLoginResultNtf] login success!");
    m_bChangingApsByUnreachable = 0;
  }
  msg->SetMsgId(ev::Ev_MT_BLL_ApsLoginResult_Ntf);
  msg->SetSessionId({});
  (void)PostTo(*msg, emRouteNotify);  // a failure is logged
  return 1;
}

uint32_t CMtServiceLoginHandler::SetPlatformKeepAliveTest(uint32_t bTest) {
  if (bTest == 1) {
    g_strToken = kMtLoginTestToken;
    g_dwKeepAliveDuration = kMtLoginTestKeepAliveMs;
    SetAPSKeepAliveTimer();
  } else {
    g_strToken.clear();
  }
  return 1;
}

void CMtServiceLoginHandler::SetAPSKeepAliveTimer() {
  KillTimer(kApsKeepAliveTimer);
  if (g_dwKeepAliveDuration != 0 && !g_strToken.empty()) {
    SetTimer(kApsKeepAliveTimer, g_dwKeepAliveDuration);
    return;
  }
  MT_LOG_ERROR(kMdlMtService,
               "[CMtServiceLoginHandler::SetAPSKeepAliveTimer] g_strToken is empty or g_dwKeepAliveDuration <= 0!");
}

void CMtServiceLoginHandler::KillAPSKeepAliveTimer() {
  KillTimer(kApsKeepAliveTimer);
  MT_LOG_INFO(kMdlMtService, "[CMtServiceLoginHandler::KillAPSKeepAliveTimer] ");
}

int CMtServiceLoginHandler::OnApsKeepAliveTimer(CMessage* /*msg*/) { return 1; }  // taken; nothing else
