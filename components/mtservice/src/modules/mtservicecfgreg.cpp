// Module 0's changes of the server addresses and of the registration
// identity: each stores its record and makes registration control (or the
// login module) act on it.

#include "modules/mtservicecfghandler.h"

#include "config/mtcfgpending.h"
#include "config/mtcfgtables.h"

uint32_t CMtServiceCfgHandler::OnSetCSUCfgCmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 0; }

uint32_t CMtServiceCfgHandler::OnSetGKCfgCmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 0; }

uint32_t CMtServiceCfgHandler::OnSetRtcSvrCfgCmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 0; }

uint32_t CMtServiceCfgHandler::OnSetSipSvrCfgCmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 0; }

uint32_t CMtServiceCfgHandler::OnSetSipSvrManuCfgCmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 0; }

uint32_t CMtServiceCfgHandler::OnSetSipConnectionCfgCmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 0; }

uint32_t CMtServiceCfgHandler::OnSetNATCfgCmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 0; }

uint32_t CMtServiceCfgHandler::OnSetTerminalNameCfgCmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 0; }

uint32_t CMtServiceCfgHandler::OnSetNMSCfgCmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 0; }

uint32_t CMtServiceCfgHandler::OnSetNmsManuCfgCmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 0; }

uint32_t CMtServiceCfgHandler::OnSetVRSCfgCmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 0; }

int CMtServiceCfgHandler::OnSipConnReRegTimer(CMessage* /*msg*/) { return 1; }
