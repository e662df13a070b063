// The keep-alive of the APS login. The object, its event list and its timer
// exist; the exchange with the address server is not armed yet: the timer
// is never started and a keep-alive reply is logged and dropped.

#include "mtapskeepalive.h"

#include "mtaps.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structcommon.pb.h"

CMtApsKeepAlive::CMtApsKeepAlive(CInstance* owner, CMtApsLoginBase* main)
    : CAbstractMsgHandler(owner), m_pcMain(main) {}

void CMtApsKeepAlive::BuildMsgMap() {
  (void)RegMsgHandler(ev::Ev_MT_ApsKeepAlive_Ntf, &CMtApsKeepAlive::OnApsKeepAliveNtf);
  (void)RegTimerHandler(kApsTimerKeepAlive, &CMtApsKeepAlive::OnKeepAliveTimer);
}

void CMtApsKeepAlive::SetApsKeepAliveTimer() {
  // Nothing is armed: a timer left from before stops here all the same.
  KillTimer(kApsTimerKeepAlive);
  MT_LOG_DEBUG(kMdlMtAps, "[CMtApsKeepAlive::SetApsKeepAliveTimer] keep-alive not armed");
}

uint32_t CMtApsKeepAlive::OnApsKeepAliveNtf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const mt::THttpCBParam* param = msg != nullptr ? msg->GetBody<mt::THttpCBParam>(0) : nullptr;
  if (param == nullptr) {
    MT_LOG_ERROR(kMdlMtAps, "[CMtApsKeepAlive::OnApsKeepAliveNtf] no THttpCBParam body, dropped");
    return 1;
  }
  MT_LOG_INFO(kMdlMtAps, "[CMtApsKeepAlive::OnApsKeepAliveNtf] code:%u, keep-alive not armed, dropped",
              param->code());
  return 1;
}

int CMtApsKeepAlive::OnKeepAliveTimer(CMessage* /*msg*/) {
  KillTimer(kApsTimerKeepAlive);
  return 1;
}
