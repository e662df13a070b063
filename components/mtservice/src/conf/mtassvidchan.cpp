// The second-video channel: map, open and close commands, connection,
// receive activity and the status reports.

#include "conf/mtassvidchan.h"

#include "conf/mtcall.h"
#include "conf/mtchanmgr.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtservicelog.h"

CMtAssVidChan::CMtAssVidChan(CAbstractIns* ins) : CMtVidChan(ins) {}
CMtAssVidChan::~CMtAssVidChan() = default;

void CMtAssVidChan::Init(uint32_t chanType, uint32_t chanIndex, CMtCall* call) {
  CMtVidChan::Init(chanType, chanIndex, call);
}
void CMtAssVidChan::Print() { CMtVidChan::Print(); }
void CMtAssVidChan::BuildMsgMap() { CMtVidChan::BuildMsgMap(); }
uint32_t CMtAssVidChan::OnChanConnected(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
uint32_t CMtAssVidChan::OnChanDisConnected(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  m_emChanState = mt::emChanIdle;
  return 1;
}
uint32_t CMtAssVidChan::OnChanRecvState(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
void CMtAssVidChan::ResetChan() { CMtVidChan::ResetChan(); }
void CMtAssVidChan::UpdateChanDsInfo() {}
uint32_t CMtAssVidChan::OnPeerIFrameRequest(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
void CMtAssVidChan::UpdateAssVidStatus() {}
uint32_t CMtAssVidChan::OnRePortPCEncStatisCmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
uint32_t CMtAssVidChan::OnPcAssStream(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
uint32_t CMtAssVidChan::OnVideoAssStream(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
uint32_t CMtAssVidChan::OnChanActiveCmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
void CMtAssVidChan::NotifyToMtmpAssVidState(uint32_t /*state*/) {}
