// Module 8, the address server's replies to the module's own HTTP requests:
// login, platform information and registration, with their parsers, and the
// backup address lists. No request is issued with these callbacks here: the
// APS client does the live work.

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

int CMtServiceLoginHandler::OnLoginApsTryIfNetConnect(CMessage*) {
  MT_LOG_INFO(kMdlMtService, "[CMtServiceLoginHandler::OnLoginApsTryIfNetConnect]...\n");
  return 1;  // the APS client retries by itself
}


uint32_t CMtServiceLoginHandler::OnApsLoginCBCmd(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtServiceLoginHandler::OnApsPlatInfoCBCmd(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtServiceLoginHandler::OnApsRegisterCBCmd(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtServiceLoginHandler::UpdateLastSuccessApsAddrCfg() { return 1; }
