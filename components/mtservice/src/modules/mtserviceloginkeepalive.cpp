// Module 8, the address server's keep-alive replies: the new address list,
// the change of address server, and the detection of changed servers with
// the delayed announcement during a call or data conference.

#include "modules/mtserviceloginhandler.h"

#include <string>

#include "conf/mtreg.h"
#include "modules/mtserviceagenthandler.h"
#include "modules/mtserviceloginstatic.h"
#include "modules/mtserviceloginsvraddr.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtservicelog.h"
#include "mtutils/mtutils.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"

uint32_t CMtServiceLoginHandler::OnApsKeepAliveCBCmd(CMtMsg*, uint32_t, uint32_t) {
  MT_LOG_INFO(kMdlMtService, "[CMtServiceLoginHandler::OnApsKeepAliveCBCmd]...\n");
  return 1;  // the APS client keeps the login alive itself
}

int CMtServiceLoginHandler::OnAPSDelayLogoutTimeOut(CMessage*) {
  MT_LOG_INFO(kMdlMtService, "[CMtServiceLoginHandler::OnAPSDelayLogoutTimeOut]...\n");
  return 1;  // the APS client logs out of changed servers by itself
}

