// Audio channels: main and second audio.

#include "conf/mtaudchan.h"

#include "conf/mtcall.h"
#include "conf/mtchanmgr.h"
#include "mtcommon/mthelpers.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtservicelog.h"

CMtAudChan::CMtAudChan(CAbstractIns* ins) : CMtChan(ins) {}
CMtAudChan::~CMtAudChan() = default;
CMtAssAudChan::~CMtAssAudChan() = default;

void CMtAudChan::Init(uint32_t chanType, uint32_t chanIndex, CMtCall* call) { CMtChan::Init(chanType, chanIndex, call); }
void CMtAudChan::Print() { CMtChan::Print(); }
uint32_t CMtAudChan::GetAudFormat(uint32_t& format) {
  format = m_tCurAudChanParam.audio_format();
  return format;
}
uint32_t CMtAudChan::OnChanConnected(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
uint32_t CMtAudChan::OnChanDisConnected(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  m_emChanState = mt::emChanIdle;
  return 1;
}
uint32_t CMtAudChan::OnSetNatTraversal(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  return CMtChan::OnSetNatTraversal(msg, srcId, srcNode);
}
void CMtAudChan::ResetChan() {
  m_tAudChanParam.Clear();
  m_tCurAudChanParam.Clear();
  m_tDtmfAudParam.Clear();
  m_emAudLabel = 0;
  CMtChan::ResetChan();
}
void CMtAudChan::UpdateChanDsInfo() {}
