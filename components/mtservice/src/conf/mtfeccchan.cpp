// The far-end camera control channel: on connection it tells the protocol
// side that this terminal takes camera control (the client-list and
// extra-capability announcements) and, logged in to the platform, the
// channel's stream id.

#include "conf/mtfeccchan.h"

#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtservicelog.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"

namespace mtfeccchan {

// Stream ids of the platform: a base by channel type, or-ed with the index
// and with 64 for a sending channel.
constexpr uint32_t kStreamIdSendFlag = 64;

uint32_t StreamIdBase(uint32_t chanType) {
  switch (chanType) {
    case mt::emChanSendVideo:
    case mt::emChanRecvVideo:
      return 256;
    case mt::emChanSendAssAudio:
    case mt::emChanRecvAssAudio:
      return 384;
    case mt::emChanSendAssVideo:
    case mt::emChanRecvAssVideo:
      return 512;
    case mt::emChanSendFecc:
    case mt::emChanRecvFecc:
      return 640;
    default:
      return 128;
  }
}

void PostCmeInfo(uint32_t cmeType) {
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_Mtpa_FeccMsg_Cmd);
  mt::TMtFeccMsg fecc;
  fecc.set_is_cme_msg(1);
  fecc.set_cme_msg_type(static_cast<mt::EmFeccCMEMsgType>(cmeType));
  msg.AddBody(fecc);
  PostMsgToPa(msg);
}

}  // namespace mtfeccchan

CMtFeccChan::~CMtFeccChan() = default;

uint32_t CMtFeccChan::OnChanConnected(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* handle = msg != nullptr ? msg->GetBody<mt::TMtConfHandle>(0) : nullptr;
  const auto* addr = msg != nullptr ? msg->GetBody<mt::TMtChanAddr>(1) : nullptr;
  if (handle == nullptr || addr == nullptr) return 1;
  m_emChanState = mt::emChanConnected;
  m_tChanAddr = *addr;
  m_tConfHandle.set_chan(handle->chan());
  UpdateChanDsInfo();
  MT_LOG_INFO(kMdlMtConf, "[CMtFeccChan::OnChanConnected] chantype=%s, chanIndex=%u, chan=%d",
              MtChanTypeName(m_emChanType), m_dwChanIndex, m_tConfHandle.chan());

  if (IsSend()) {
    mtfeccchan::PostCmeInfo(mt::emFeccCMEClientListInfo);
    mtfeccchan::PostCmeInfo(mt::emFeccCMEExtraCapInfo);
  }

  mt::TBOOL32 platform;
  if (mtDscGetData("emMt_Cfg_LoginPlatformSrv", &platform) != 0 || !platform.value()) return 1;
  const uint32_t streamId =
      mtfeccchan::StreamIdBase(m_emChanType) | m_dwChanIndex | (IsSend() ? mtfeccchan::kStreamIdSendFlag : 0);
  mt::TMtTerminalName name;
  (void)mtDscGetData("emMt_Cfg_TerminalName", &name);  // unread: an empty e164
  mt::TString e164;
  e164.set_value(name.e164());
  mt::TU32 id;
  id.set_value(streamId);
  mt::TBOOL32 send;
  send.set_value(IsSend());
  CMtMsg cmd;
  cmd.SetMsgId(ev::Ev_Mtpa_FeccStreamId_Cmd);
  cmd.AddBody(m_tConfHandle);
  cmd.AddBody(e164);
  cmd.AddBody(id);
  cmd.AddBody(send);
  PostMsgToPa(cmd);
  return 1;
}

uint32_t CMtFeccChan::OnChanDisConnected(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  m_emChanState = mt::emChanIdle;
  UpdateChanDsInfo();
  MT_LOG_INFO(kMdlMtConf, "[CMtFeccChan::OnChanDisConnected] chantype=%s, chanIndex=%u",
              MtChanTypeName(m_emChanType), m_dwChanIndex);
  return 1;
}

void CMtFeccChan::UpdateChanDsInfo() {
  // The base's fields only: this class adds none of its own.
  FillChanDsInfo();
  StoreChanDsInfo();
}
