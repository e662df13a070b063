// The far-end camera control channel.

#include "conf/mtfeccchan.h"

#include "conf/mtcall.h"
#include "conf/mtchanmgr.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtservicelog.h"

CMtFeccChan::~CMtFeccChan() = default;
uint32_t CMtFeccChan::OnChanConnected(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
uint32_t CMtFeccChan::OnChanDisConnected(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  m_emChanState = mt::emChanIdle;
  return 1;
}
void CMtFeccChan::UpdateChanDsInfo() {}
