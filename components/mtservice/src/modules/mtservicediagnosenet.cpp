// Module 6: the network diagnosis (gateway, internet, DNS, address servers),
// one ping at a time through the network component.

#include "modules/mtservicediagnosehandler.h"

uint32_t CMtServiceDiagnoseHandler::OnDiagnoseServerTestCmd(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtServiceDiagnoseHandler::OnNetPingTestRsp(CMtMsg*, uint32_t, uint32_t) { return 0; }
uint32_t CMtServiceDiagnoseHandler::OnDiagnoseLANCmd() { return 1; }
uint32_t CMtServiceDiagnoseHandler::OnDiagnoseInternetCmd() { return 1; }
uint32_t CMtServiceDiagnoseHandler::OnDiagnoseDNSCmd() { return 1; }
uint32_t CMtServiceDiagnoseHandler::OnDiagnoseSelectedServerCmd() { return 1; }
uint32_t CMtServiceDiagnoseHandler::OnNetPingTestReq(uint32_t, uint32_t) { return 0; }
uint32_t CMtServiceDiagnoseHandler::OnNetPingTestReq(const char*, uint32_t) { return 0; }
void CMtServiceDiagnoseHandler::SendPingTestReq(const char*, uint32_t) {}
void CMtServiceDiagnoseHandler::NotifyServerTestResult(uint32_t, bool) {}
int CMtServiceDiagnoseHandler::OnDiagStepTimeout(CMessage*) { return 1; }
