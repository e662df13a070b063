// Module 6: the port usage report (Ev_MT_BLL_DiagnoseGetPortInfo_Req).

#include "modules/mtservicediagnosehandler.h"

uint32_t CMtServiceDiagnoseHandler::OnGetPortInfoReq(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtServiceDiagnoseHandler::AddUsedPortList(mt::TMTTotalUsedPort&, const char*, uint32_t) { return 1; }
