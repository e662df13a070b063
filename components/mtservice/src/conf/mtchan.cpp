// The media channel base: identity, state, addresses, bitrates, the store
// row, and the handlers that do not depend on the media.

#include "conf/mtchan.h"

#include "conf/mtcall.h"
#include "conf/mtchanmgr.h"
#include "mtcommon/mthelpers.h"
#include "mtenumname.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtservicelog.h"

CMtChan::CMtChan(CAbstractIns* ins) : CMtServiceAbstractHandler(ins) {}

CMtChan::~CMtChan() = default;

CMtChanMgr* CMtChan::ChanMgr() const { return m_pcMtCall != nullptr ? m_pcMtCall->m_pcChanMgr : nullptr; }

void CMtChan::Init(uint32_t chanType, uint32_t chanIndex, CMtCall* call) {
  BuildMsgMap();
  m_pcMtCall = call;
  m_emChanType = chanType;
  m_dwChanIndex = chanIndex;
  m_tCompIndx = chanIndex;
  m_tConfHandle.set_app_chan(chanIndex << 16 | (chanType & 0xFFFF));
  m_tcompType = MtMapCodecIndex8(chanType);
  m_tCompTypeBody.set_value(static_cast<int32_t>(m_tcompType));
  m_tCompIndxBody.set_value(static_cast<int32_t>(chanIndex));
  if (!GetMsgNames().empty() && SubscribeMsgMap(*this) != 1) {
    MT_LOG_ERROR(kMdlMtConf, "[CMtChan::Init] subscribe failed, chanType=%s, chanIndex=%u\n",
                 MtEnumName(mt::EmMtChanType_descriptor(), chanType), chanIndex);
  }
}

void CMtChan::BuildMsgMap() {}

void CMtChan::Print() {}

void CMtChan::Release() {
  if (m_emChanState == mt::emChanIdle) return;
  (void)OnChanDisConnected(nullptr, 0, 0);
}

void CMtChan::SetBitrate(uint16_t bitrate) { m_wCurBitrate = bitrate; }

void CMtChan::PostChanAddrToMtmp() {}

void CMtChan::SendSrtpParam(const mt::TSrtpParamSetting& /*srtp*/) {}

void CMtChan::SetChanState(uint32_t state) {
  m_emChanState = state;
  UpdateChanDsInfo();
}

uint32_t CMtChan::OnChanConnected(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
uint32_t CMtChan::OnChanDisConnected(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  m_emChanState = mt::emChanIdle;
  return 1;
}
uint32_t CMtChan::OnPeerFlowControl(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
uint32_t CMtChan::OnPeerFlowControlInd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
uint32_t CMtChan::OnChanRecvState(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
uint32_t CMtChan::OnSetNatTraversal(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
uint32_t CMtChan::OnRemoteLoop_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
uint32_t CMtChan::OnRemoteLoop_Ntf(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
uint32_t CMtChan::ConfSetChanAddr_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
uint32_t CMtChan::OnGetRemoteLoopStateReq(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
uint32_t CMtChan::OnGetAudRmtLoopStateReq(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

void CMtChan::ResetChan() {
  m_bActive = 0;
  m_emChanState = mt::emChanIdle;
  m_tChanAddr.Clear();
  m_tConfHandle.clear_chan();
  m_wCurBitrate = 8192;
  m_wPeerBitrate = 8192;
  m_wMedianetBitRate = 8192;
  m_bNatTraversal = 0;
  m_bRemoteLoop = 0;
}

void CMtChan::FillChanDsInfo() {}

CMtMsg CMtChan::CodecMsg(const char* name) const {
  CMtMsg msg;
  msg.SetMsgId(name);
  msg.AddBody(m_tCompTypeBody);
  msg.AddBody(m_tCompIndxBody);
  return msg;
}

void CMtChan::PostCodecChanStop() {}
void CMtChan::PostEncryptKey(const mt::TEncryptKey& /*key*/) {}
void CMtChan::PostRtcpStatus(uint32_t /*status*/) {}
void CMtChan::PostStartMultiStream(bool /*start*/) {}
void CMtChan::PostUiStartEnc() {}
void CMtChan::PostUiStopEnc() {}
void CMtChan::PostUiNatTraversal() {}
void CMtChan::LocalAddrs(mt::TNetAddr& rtp, mt::TNetAddr& rtcp) const {
  rtp = m_tChanAddr.local_rtp();
  rtcp = m_tChanAddr.local_rtcp();
  rtp.set_ip(0);
  rtcp.set_ip(0);
}
