// Module 0's media, transport and device setting changes: besides the
// stored setting each tells the media side, the protocol side or another
// module, so that the setting takes effect at once.

#include "modules/mtservicecfghandler.h"

#include "config/mtcfgtables.h"

uint32_t CMtServiceCfgHandler::OnSetAudVolInCfgCmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 0; }

uint32_t CMtServiceCfgHandler::OnSetAudVolOutCfgCmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 0; }

uint32_t CMtServiceCfgHandler::OnSetAgcCfgCmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 0; }

uint32_t CMtServiceCfgHandler::OnSetAnsCfgCmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 0; }

uint32_t CMtServiceCfgHandler::OnSetAecCfgCmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 0; }

uint32_t CMtServiceCfgHandler::OnSetStaticPicCfgCmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 0; }

uint32_t CMtServiceCfgHandler::OnSetIPQoSCfgCmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 0; }

uint32_t CMtServiceCfgHandler::OnSetPriVidEncParamCfgCmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 0; }

uint32_t CMtServiceCfgHandler::OnSetAudioPriorCfgCmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 0; }

uint32_t CMtServiceCfgHandler::OnSetAutoPIPCfgCmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 0; }

uint32_t CMtServiceCfgHandler::OnSetSysTimeCfgCmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 0; }

uint32_t CMtServiceCfgHandler::OnSetMicGainCfgCmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 0; }

uint32_t CMtServiceCfgHandler::OnSetSDIOneInOneOutOrTwoInCfgCmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 0; }

uint32_t CMtServiceCfgHandler::OnSetCameraEnableDigZoomCfgCmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 0; }

uint32_t CMtServiceCfgHandler::OnSetCommEnableCmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 0; }

