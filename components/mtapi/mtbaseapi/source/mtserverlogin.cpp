#include "mtserverlogin.h"

#include <cstring>
#include <string>

#include "apiconv_util.h"
#include "mtapi/apistruct_structcfg.h"
#include "mtapi/apistruct_structim.h"
#include "mtapi/mtapi_features.h"
#include "mtapi_factory.h"
#include "mtapi_objref.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtutils/mtutils.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structim.pb.h"

namespace {

constexpr const char* kSvrLoginMdl = "MDL_MTAPI_BS";
constexpr uint32_t kSvrLoginEvApsLogin = 1379;
constexpr uint32_t kSvrLoginEvPlatformApiLogin = 1406;
constexpr uint32_t kSvrLoginRestOk = 1000;
constexpr uint32_t kSvrLoginServerSlots = 17;

// A server type of the record's enumeration; its end marker is none.
bool SvrLoginIsServerType(int32_t type) { return mt::EmServerType_IsValid(type) && type != mt::emServerTypeEnd; }

}  // namespace

uint32_t CMtServerLogin::Init(void*) {
  InitFunctionObject();
  RegMsgHandlers();
  return 0;
}

uint32_t CMtServerLogin::Exit() {
  ClearMsgHandlers();
  return 0;
}

uint32_t CMtServerLogin::QueryInterface(const TMtApiGuid& iid, void** out, uint32_t) {
  return QueryOwnInterface(IID_IMtServerLogin, iid, out);
}

IMtApiIF* NewMtServerLogin(void*) { return new CMtServerLogin; }

// ---- commands -------------------------------------------------------------------

// The servers to log in to, in order. The record takes server types only:
// an entry that is none is left out, and a count above the 17 places is
// clipped to them.
uint32_t IMtServerLogin::LoginCmd(TMtSvrListFromSDK_Api a0) {
  uint32_t count = a0.byServerListCount;
  if (count > kSvrLoginServerSlots) {
    MT_LOG_WARN(kSvrLoginMdl, "[CMtServerLogin::LoginCmd] count %u over %u, the first %u are sent", count,
                kSvrLoginServerSlots, kSvrLoginServerSlots);
    count = kSvrLoginServerSlots;
  }
  mt::TMtSvrListFromSDK rec;
  for (uint32_t i = 0; i < count; ++i) {
    const int32_t type = a0.ServerList[i];
    if (!SvrLoginIsServerType(type)) {
      MT_LOG_WARN(kSvrLoginMdl, "[CMtServerLogin::LoginCmd] entry %u: %d is no server type, left out", i, int(type));
      continue;
    }
    rec.add_server_list(mt::EmServerType(type));
  }
  return PostBodies(ev::Ev_MT_BLL_Login_Cmd, &rec);
}

// ---- handlers -------------------------------------------------------------------

uint32_t IMtServerLogin::OnApsLoginResultNtf(CMtMsg* msg, uint32_t, uint32_t) {
  MT_LOG_INFO(kSvrLoginMdl, "[CMtServerLogin::OnApsLoginResultNtf] ");
  const auto* code = msg != nullptr ? msg->GetBody<mt::TMtApsLoginErrcode>(0) : nullptr;
  if (code == nullptr) return 0;
  TMtApsLoginErrcode_Api err;
  TPlatformInfo_Api info;
  std::memset(&err, 0, sizeof err);
  std::memset(&info, 0, sizeof info);
  (void)Pb2Api_TMtApsLoginErrcode(code, &err);
  // The service sends the error codes, then (when it has one) a TU32, then
  // the platform information: two or three bodies.
  if (const auto* third = msg->GetBody<mt::TMtPlatformInfo>(2)) {
    (void)Pb2Api_ApsLoginResultNtf(third, &info);
  } else if (msg->GetBody(1) != nullptr) {
    const std::string type(msg->GetBodyTypeName(1));
    if (const auto* ip = msg->GetBody<mt::TU32>(1)) {
      info.dwIp = ip->value();
    } else if (const auto* second = msg->GetBody<mt::TMtPlatformInfo>(1)) {
      (void)Pb2Api_ApsLoginResultNtf(second, &info);
    } else {
      MT_LOG_INFO(kSvrLoginMdl, "[CMtServerLogin::OnApsLoginResultNtf] typename[%s]", type.c_str());
    }
  } else {
    MT_LOG_INFO(kSvrLoginMdl, "[CMtServerLogin::OnApsLoginResultNtf] ptData is null");
  }
  MT_LOG_INFO(kSvrLoginMdl, "[CMtServerLogin::OnApsLoginResultNtf] recv...dwIP[%d]ver[%s]\n", int(info.dwIp),
              info.achVersion);
  (void)PostMsgToObserver(kSvrLoginEvApsLogin, &err, &info, sizeof err, sizeof info);
  return 1;
}

uint32_t IMtServerLogin::OnLoginPlatformAPIRsp(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* rest = msg != nullptr ? msg->GetBody<mt::TRestErrorInfo>(0) : nullptr;
  if (rest == nullptr) return 0;
  TRestErrorInfo_Api info;
  std::memset(&info, 0, sizeof info);
  (void)Pb2Api_LoginPlatformAPIRsp(rest, &info);
  // The account's name as the platform returned it, only with success.
  char user[49] = {};
  if (info.dwErrorid == kSvrLoginRestOk) {
    if (const auto* name = msg->GetBody<mt::TString>(1)) apiconv::CopyText(user, sizeof user, name->value());
  }
  MT_LOG_INFO(kSvrLoginMdl, "[CMtServerLogin::OnLoginPlatformAPIRsp] errorId=%d ", int(info.dwErrorid));
  (void)PostMsgToObserver(kSvrLoginEvPlatformApiLogin, &info, user, sizeof info, sizeof user);
  return 1;
}

// ---- entry functions written by hand ----------------------------------------------

// The three texts of the struct (each at most its width less the place of
// its terminating zero, also when the caller left none) for the operation;
// the copies of the passwords are wiped when it is done.
uint32_t ZrtMt_UpdatePasswordReq(uint32_t dwSessionId, TModifyPwd_Api a0) {
  MtObjRef<IMtServerLogin> o(dwSessionId, IID_IMtServerLogin);
  uint32_t ret = 1;
  if (o) {
    std::string user(a0.achUsername, strnlen(a0.achUsername, sizeof a0.achUsername - 1));
    std::string oldPwd(a0.achOldpwd, strnlen(a0.achOldpwd, sizeof a0.achOldpwd - 1));
    std::string newPwd(a0.achNewpwd, strnlen(a0.achNewpwd, sizeof a0.achNewpwd - 1));
    ret = o->UpdatePasswordReq(user.c_str(), oldPwd.c_str(), newPwd.c_str());
    mtWipeString(&oldPwd);
    mtWipeString(&newPwd);
  }
  mtWipeBytes(&a0, sizeof a0);
  return ret;
}
