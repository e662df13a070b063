// Module 0 and remote access: the telnet switches with the platform's shell
// and the protocol side's telnet, the HTTP and FTP services, and the
// telnet/FTP account.

#include "modules/mtservicecfghandler.h"

#include "config/mtcfgtables.h"
#include "mtlog/mtlog.h"
#include "mtserviceins.h"
#include "mtservicelog.h"
#include "zur/shell.h"

uint32_t CMtServiceCfgHandler::OnSetUseTelnetCfgCmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 0; }

uint32_t CMtServiceCfgHandler::OnSetUseZurTelnetCfgCmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 0; }

uint32_t CMtServiceCfgHandler::OnSetUseHTTPCfgCmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 0; }

uint32_t CMtServiceCfgHandler::OnSetUseFtpCfgCmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 0; }

uint32_t CMtServiceCfgHandler::OnSetTelnetFtpUserInfoCfgCmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 0; }

uint32_t CMtServiceCfgHandler::SetZurTelnetState(uint32_t /*state*/) { return 0; }

void CMtServiceCfgHandler::TelSvrEvtCallback(void* /*context*/, TZurTelCbEvent* event) {
  if (event == nullptr) return;
  (void)MtShellDump("TelSvrEvtCallback", MtAppInsId(kMtServiceApp, 1), CMtServiceIns::kDumpTelSvrEvt, event->type);
}

void CMtServiceCfgHandler::OnTelSvrEvt(uint32_t eventType) {
  MT_LOG_INFO(kMdlMtService, "[CMtServiceCfgHandler::OnTelSvrEvt] telnet event %u taken, no telnet switch changed\n",
              eventType);
}
