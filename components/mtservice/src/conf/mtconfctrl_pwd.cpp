// Conference control: the conference password.

#include "conf/mtconfctrl.h"

#include "conf/mtcall.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtservicelog.h"
#include "structconf.pb.h"

namespace mtconfctrl_pwd {

const TMtMsgRoute<CMtConfCtrl> kPwdRoutes[] = {
    {ev::Ev_MT_BLL_Conf_MtRspPassword_Cmd, &CMtConfCtrl::OnUIRspPwdCmd},
    {ev::Ev_Mtpa_McGetTerPwd_Req, &CMtConfCtrl::OnMcGetTerPwdReq},
};

}  // namespace mtconfctrl_pwd

void CMtConfCtrl::RegPwdRoutes() { (void)RegRoutes(mtconfctrl_pwd::kPwdRoutes); }

uint32_t CMtConfCtrl::OnUIRspPwdCmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }

uint32_t CMtConfCtrl::OnMcGetTerPwdReq(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
