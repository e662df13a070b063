// The configuration queries of module 0: one handler over the query table.

#include "modules/mtservicecfghandler.h"

#include "config/mtcfgtables.h"

uint32_t CMtServiceCfgHandler::OnGetCfgReq(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 0; }

