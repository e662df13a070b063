// Call control: conference creation and joining through the registration
// server, the platform's created conference, and the conference list,
// detail and room forwarders.

#include "conf/mtcall.h"

#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"

void CMtCall::RegConfRoutes() {}

void CMtCall::RegReplyRoutes() {}

void CMtCall::SetCreateJoinParam(const mt::TString& confId) {
  MT_LOG_INFO(kMdlMtConf, "[CMtCall::SetCreateJoinParam] tMtConfId:%s, m_emCallstate=%d", confId.value().c_str(),
              static_cast<int>(GetCallState()));
  // The wait for the conference server's call starts again.
  if (IsCallState(mt::emCallRasConfCreating)) SetTimer(kTimerCreateConf, 20000);
  m_tConfE164 = confId;
  m_tCallRecord.set_e164(confId.value());
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_RecordModify_Req);
  msg.AddBody(m_tCallRecord);
  (void)PostMsgToDispatch(msg, emRouteNotify, 0);  // a failure is logged by the post
}
