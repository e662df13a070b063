// Module 3: the REST bridge. Most rows are the shared forwarding; the
// handlers here read a body first (the platform-token and password-change
// requests), keep the password-change request for its answer, store the new
// password on success, or hand the user information to the IM bridge.

#include "modules/mtserviceresthandler.h"

#include <string>

#include "modules/mtserviceimhandler.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtservicehandlermgr.h"
#include "mtservicelog.h"
#include "mtutils/mtutils.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structim.pb.h"

namespace {

constexpr char kRestApsLoginParamKey[] = "emMt_Cfg_ApsLoginParam";

// Overwrites the secret texts of a login parameter, then clears them.
void RestWipeLoginSecrets(mt::TMtApsLoginParam* param) {
  mtWipeString(param->mutable_password());
  mtWipeString(param->mutable_md5password());
  param->clear_password();
  param->clear_md5password();
}

}  // namespace

CMtServiceRestHandler::~CMtServiceRestHandler() { WipeModifyPwd(); }

void CMtServiceRestHandler::WipeModifyPwd() {
  mtWipeString(m_tModifyPwd.mutable_username());
  mtWipeString(m_tModifyPwd.mutable_oldpwd());
  mtWipeString(m_tModifyPwd.mutable_newpwd());
  m_tModifyPwd.Clear();
}

uint32_t CMtServiceRestHandler::OnRestGetPlatformAccountTokenReq(CMtMsg* msg, uint32_t, uint32_t) {
  if (msg == nullptr) return 0;
  const TBridgeRow* row = RowOf(msg->GetMsgId());
  if (row == nullptr) return 0;
  LogRow(*row);
  const auto* addr = msg->GetBody<mt::TString>(0);
  if (addr == nullptr) return 0;  // not taken: no later module maps it, so it is dropped
  MT_LOG_INFO(kMdlMtService, "[CMtServiceRestHandler::OnRestGetPlatformAccountTokenReq] svrAddr: %s ",
              addr->value().c_str());
  BridgePostRow(*row, *msg);
  return 1;
}

uint32_t CMtServiceRestHandler::OnRestUpdatePasswordReq(CMtMsg* msg, uint32_t, uint32_t) {
  if (msg == nullptr) return 0;
  const TBridgeRow* row = RowOf(msg->GetMsgId());
  if (row == nullptr) return 0;
  LogRow(*row);
  const auto* pwd = msg->GetBody<mt::TModifyPwd>(0);
  if (pwd == nullptr) {
    // Taken and dropped: the REST service could not change anything
    // without it; the request kept so far stays.
    MT_LOG_ERROR(kMdlMtService, "[CMtServiceRestHandler::OnRestUpdatePasswordReq] no TModifyPwd body (%s), dropped\n",
                 msg->GetBodyCount() == 0 ? "none" : std::string(msg->GetBodyTypeName(0)).c_str());
    return 1;
  }
  WipeModifyPwd();
  m_tModifyPwd.CopyFrom(*pwd);
  BridgePostRow(*row, *msg);
  return 1;
}

void CMtServiceRestHandler::StoreNewPassword() {
  if (m_tModifyPwd.newpwd().empty()) {
    // A repeated answer, or one to a request this module never saw: the
    // stored password stays as it is.
    MT_LOG_WARN(kMdlMtService,
                "[CMtServiceRestHandler::OnRestUpdatePasswordRsp] no password change pending, %s not changed\n",
                kRestApsLoginParamKey);
    return;
  }
  mt::TMtApsLoginParam param;
  bool readEmpty = false;
  const int rc = mtDscUpdate(kRestApsLoginParamKey, &param, [&](mt::TMtApsLoginParam& stored) {
    // Nothing stored reads as an empty record: writing it would leave a
    // login parameter that holds the password alone.
    if (stored.ByteSizeLong() == 0) {
      readEmpty = true;
      return false;
    }
    stored.set_password(m_tModifyPwd.newpwd());
    return true;
  });
  if (rc != 0 || readEmpty) {
    MT_LOG_ERROR(kMdlMtService,
                 "[CMtServiceRestHandler::OnRestUpdatePasswordRsp] %s %s, new password not stored\n",
                 kRestApsLoginParamKey, readEmpty ? "holds nothing" : "read or write failed");
    RestWipeLoginSecrets(&param);
    return;
  }

  // The configuration service takes the key's new value from the data store.
  CMtMsg cmd;
  cmd.SetMsgId(ev::Ev_MT_SetApsLoginParamCfg_Cmd);
  cmd.AddBody(param);
  (void)PostMsgToDispatch(cmd, emRouteNotify, 0);  // a failed post is logged by the routine
  if (auto* posted = cmd.GetMutableBody<mt::TMtApsLoginParam>(0)) RestWipeLoginSecrets(posted);

  RestWipeLoginSecrets(&param);
  MT_LOG_DEBUG(kMdlMtService, "[CMtServiceRestHandler::OnRestUpdatePasswordRsp] apsLoginParam: %s ",
               DescribeRecord(param, {.single_line = true}).c_str());
}

uint32_t CMtServiceRestHandler::OnRestUpdatePasswordRsp(CMtMsg* msg, uint32_t, uint32_t) {
  if (msg == nullptr) return 0;
  const TBridgeRow* row = RowOf(msg->GetMsgId());
  if (row == nullptr) return 0;
  const auto* result = msg->GetBody<mt::TRestErrorInfo>(0);
  if (result == nullptr) {
    // The asker still gets its answer; without a result nothing is stored
    // and the kept request waits for the next answer.
    (void)Forward(*msg);
    MT_LOG_WARN(kMdlMtService,
                "[CMtServiceRestHandler::OnRestUpdatePasswordRsp] no TRestErrorInfo body, passed on, nothing stored\n");
    return 1;
  }
  LogRow(*row);
  if (result->errorid() == kRestErrorIdSuccess) StoreNewPassword();  // before the asker learns of it
  WipeModifyPwd();
  BridgePostRow(*row, *msg);
  return 1;
}

uint32_t CMtServiceRestHandler::OnRestQueryUserInfoRsp(CMtMsg* msg, uint32_t, uint32_t) {
  if (msg == nullptr || Forward(*msg) == nullptr) return 0;
  // The IM bridge fills in its contacts' numbers from the message as posted.
  auto* im = dynamic_cast<CMtServiceImHandler*>(CMtServiceModulesMgr::GetModule(emMtModuleIm));
  if (im != nullptr) im->SetUserInfo(*msg);
  return 1;
}
