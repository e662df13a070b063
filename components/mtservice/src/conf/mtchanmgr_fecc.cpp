// The channel manager: the desktop side's camera commands for a remote
// terminal and the peer's camera messages.

#include "conf/mtchanmgr.h"

#include "conf/mtcall.h"
#include "conf/mtchan.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtservicelog.h"

namespace mtchanmgr_fecc {

const TMtMsgRoute<CMtChanMgr> kFeccRoutes[] = {
    {ev::Ev_MT_BLL_Conf_FeccCameraAutoFocus_Cmd, &CMtChanMgr::SendFeccCmd},
    {ev::Ev_MT_BLL_Conf_FeccCameraSelect_Cmd, &CMtChanMgr::SendFeccCmd},
    {ev::Ev_MT_BLL_Conf_FeccCameraFocus_Cmd, &CMtChanMgr::SendFeccCmd},
    {ev::Ev_MT_BLL_Conf_FeccCameraZoom_Cmd, &CMtChanMgr::SendFeccCmd},
    {ev::Ev_MT_BLL_Conf_FeccCameraBright_Cmd, &CMtChanMgr::SendFeccCmd},
    {ev::Ev_MT_BLL_Conf_FeccCameraPreset_Cmd, &CMtChanMgr::SendFeccCmd},
    {ev::Ev_MT_BLL_Conf_FeccCameraPantilt_Cmd, &CMtChanMgr::SendFeccCmd},
    {ev::Ev_MT_BLL_Conf_FeccVideoSourceSel_Cmd, &CMtChanMgr::SendFeccCmd},
    {ev::Ev_Mtpa_FeccMsg_Ntf, &CMtChanMgr::RecvFeccMsgNtf},
};

}  // namespace mtchanmgr_fecc

void CMtChanMgr::RegFeccRoutes() { (void)RegRoutes(mtchanmgr_fecc::kFeccRoutes); }

uint32_t CMtChanMgr::SendFeccCmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
uint32_t CMtChanMgr::RecvFeccMsgNtf(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
