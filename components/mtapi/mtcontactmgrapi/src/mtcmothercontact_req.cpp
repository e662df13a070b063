// IMtOtherContact: the requests written by hand: the account and password
// requests (the others are rows of tables/cm/commands_other.tsv), and the
// entry function whose group number comes through a pointer.
//
// The account record and the password record carry secrets: they travel in
// the message's bodies only; no log line names their fields, and the
// converted record and the message's copy are overwritten with zeros after
// the post, so that no password stays behind in freed memory. A null struct
// answers 1 and posts nothing.

#include <cstdint>
#include <initializer_list>

#include "mtapi/apistruct_structim.h"
#include "mtapi/mtapi_cm.h"
#include "mtcm_objref.h"
#include "mtcm_post.h"
#include "mtcmothercontact.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structim.pb.h"
#include "structrest.pb.h"

namespace {

constexpr char kOtherMdl[] = "MDL_MTAPI_CM";

template <class Api, class Rec>
uint32_t SendSecret(const IMtObject& obj, const char* method, const char* name, const Api* arg,
                    int (*conv)(const Api*, Rec*)) {
  if (arg == nullptr) {
    MT_LOG_WARN(kOtherMdl, "[CMtOtherContact::%s] no argument, not sent", method);
    return 1;
  }
  Rec rec;
  if (conv(arg, &rec) != 1) {
    MtWipeRecordTexts(rec, /*secret_only=*/false);
    MT_LOG_WARN(kOtherMdl, "[CMtOtherContact::%s] the record cannot be converted, not sent", method);
    return 1;
  }
  CMtMsg msg;
  msg.SetMsgId(name);
  return CmPostWiped(obj, msg, rec);
}

}  // namespace

uint32_t CmPostWiped(const IMtObject& obj, CMtMsg& msg, google::protobuf::Message& rec) {
  msg.AddBody(rec);
  const uint32_t ret = obj.PostMsgToDispatch(msg);
  MtWipeRecordTexts(rec, /*secret_only=*/false);
  for (uint32_t i = 0; i < msg.GetBodyCount(); ++i) MtWipeRecordTexts(*msg.GetBody(i), /*secret_only=*/false);
  return ret;
}

uint32_t IMtOtherContact::GetAccountInfoReq(const TMTAccountManagerSystem_Api* a0) {
  return SendSecret(*this, "GetAccountInfoReq", ev::Ev_MT_BLL_RestGetAccountInfo_Req, a0,
                    &Api2Pb_TMTAccountManagerSystem);
}

uint32_t IMtOtherContact::UpdateAccountInfoReq(const TMTAccountManagerSystem_Api* a0) {
  return SendSecret(*this, "UpdateAccountInfoReq", ev::Ev_MT_BLL_RestUpdateAccountInfo_Req, a0,
                    &Api2Pb_TMTAccountManagerSystem);
}

uint32_t IMtOtherContact::UpdatePasswordReq(const TModifyPwd_Api* a0) {
  return SendSecret(*this, "UpdatePasswordReq", ev::Ev_MT_BLL_RestUpdatePassword_Req, a0, &Api2Pb_TModifyPwd);
}

// The group number is read through the pointer; a null pointer answers 1.
extern "C" uint32_t ZrtMt_GetThirdPartyTerminalsInGroupReq(const uint32_t* a0, uint32_t dwSessionId) {
  if (a0 == nullptr) return 1;
  MtCmObjRef<IMtOtherContact> o(dwSessionId, IID_IMtOtherContact);
  return o ? o->GetThirdPartyTerminalsInGroupReq(*a0) : 1;
}
