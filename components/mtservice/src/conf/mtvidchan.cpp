// The main-video channel: map, connection, encoder parameters, start and
// stop of the media, key frames, main video off.

#include "conf/mtvidchan.h"

#include "conf/mtcall.h"
#include "conf/mtchanmgr.h"
#include "mtcommon/mthelpers.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtservicelog.h"

CMtVidChan::CMtVidChan(CAbstractIns* ins) : CMtChan(ins) {}
CMtVidChan::~CMtVidChan() = default;

void CMtVidChan::Init(uint32_t chanType, uint32_t chanIndex, CMtCall* call) { CMtChan::Init(chanType, chanIndex, call); }
void CMtVidChan::Print() { CMtChan::Print(); }
uint32_t CMtVidChan::GetVidFormat(uint32_t& format) {
  format = m_tVidChanParam.video_format();
  return format;
}
void CMtVidChan::BuildMsgMap() {
  CMtChan::BuildMsgMap();
  RegFeccTimers();
}
uint32_t CMtVidChan::OnChanConnected(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
uint32_t CMtVidChan::OnChanDisConnected(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  m_emChanState = mt::emChanIdle;
  return 1;
}
uint32_t CMtVidChan::OnSetNatTraversal(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  return CMtChan::OnSetNatTraversal(msg, srcId, srcNode);
}
void CMtVidChan::ResetChan() { CMtChan::ResetChan(); }
void CMtVidChan::UpdateChanDsInfo() {}
uint32_t CMtVidChan::OnPeerIFrameRequest(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
void CMtVidChan::GetVideoEncoderParamCfg(mt::TMTVideoEncoderParamCfg& /*cfg*/) {}
void CMtVidChan::SetVidEncParam(mt::TVidEncParam& /*out*/, const mt::TVidChanParam& /*chan*/,
                                const mt::TMTVideoEncoderParamCfg& /*cfg*/) {}
void CMtVidChan::StartSendRecvVideo() {}
void CMtVidChan::NotifyToUIStartVidEnc() {}
void CMtVidChan::StopSendRecvVideo() {}
void CMtVidChan::TakeVidChanParam(const mt::TRpVidChanParam& param) { m_tRpVidChanParam = param; }
uint32_t CMtVidChan::OnCodecFastUpdate(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
uint32_t CMtVidChan::MainVideoOff_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
