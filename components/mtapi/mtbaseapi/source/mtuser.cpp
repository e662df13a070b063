// The user object: frame, the user table, the three login states and the
// hand-written operations and handlers (the table-driven ones are generated
// from tables/commands.tsv and tables/handlers.tsv).

#include "mtapi/mtuser.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>

#include "mtapi_factory.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtutils/mtutils.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"

namespace {

constexpr char kUserMdl[] = "MDL_MTAPI_BS";
constexpr char kUserSource[] = "mtuser";
constexpr uint32_t kUserListMax = 32;  // records of one list request
constexpr uint32_t kUserNameField = 32;
constexpr uint32_t kUserDynPwdField = 33;

constexpr uint32_t kUserEvAddRsp = 1027;
constexpr uint32_t kUserEvAddNtf = 1028;
constexpr uint32_t kUserEvModRsp = 1029;
constexpr uint32_t kUserEvModNtf = 1030;
constexpr uint32_t kUserEvDelRsp = 1031;
constexpr uint32_t kUserEvDelNtf = 1032;
constexpr uint32_t kUserEvQueryRsp = 1033;
constexpr uint32_t kUserEvLogOut = 1034;
constexpr uint32_t kUserEvOrbShareNtf = 1544;
constexpr uint32_t kUserEvLoginDynPwd = 1579;
constexpr uint32_t kUserEvDcsDynPwd = 1580;
constexpr uint32_t kUserEvOrbShareRsp = 1583;
constexpr uint32_t kUserEvTrueRand = 1588;
constexpr uint32_t kUserEvMtcList = 1592;
constexpr uint32_t kUserEvPcdvLogOut = 1594;
constexpr uint32_t kUserEvWebMtcRsp = 1605;
constexpr uint32_t kUserEvWebMtcNtf = 1606;
constexpr uint32_t kUserEvPwdRestTime = 1618;
constexpr uint32_t kUserEvUnLock = 1623;
constexpr uint32_t kUserEvLockRsp = 1624;
constexpr uint32_t kUserEvLockNtf = 1625;
constexpr uint32_t kUserEvResetAdmin = 1635;

// A user record of an answer or notification as the object keeps and posts
// it: zeroed, converted, the password dropped.
void UserToApi(const mt::TUserFullInfo& in, TUserFullInfo_Api& out) {
  std::memset(&out, 0, sizeof out);
  (void)Pb2Api_MTCLogOut(&in, &out);
  mtWipeBytes(out.achPassword, sizeof out.achPassword);
}

// A text into a zeroed char[size] field: at most size-1 bytes. An empty text
// is reported in the framework's words of a failed copy (and leaves the
// field empty).
void UserCopyText(char* dst, uint32_t size, const std::string& text, int line) {
  std::memset(dst, 0, size);
  if (text.empty()) {
    mtPrintf("SAFE_MEMCPY Invalid Param(pDst:%0lx,dwDstSize:%d,pSrc:%0lx,dwSrcSize:%d)(%s:(%d))!",
             static_cast<unsigned long>(reinterpret_cast<uintptr_t>(dst)), int(size),
             static_cast<unsigned long>(reinterpret_cast<uintptr_t>(text.data())), 0, kUserSource, line);
    return;
  }
  std::memcpy(dst, text.data(), std::min<size_t>(text.size(), size - 1));
}

// Posts a message whose bodies carry a password, then wipes every copy.
uint32_t UserPostSecret(const IMtObject& obj, CMtMsg& msg, google::protobuf::Message& body) {
  msg.AddBody(body);
  const uint32_t ret = obj.PostMsgToDispatch(msg);
  MtWipeRecordTexts(body, /*secret_only=*/false);
  for (uint32_t i = 0; i < msg.GetBodyCount(); ++i) MtWipeRecordTexts(*msg.GetBody(i), /*secret_only=*/false);
  return ret;
}

}  // namespace

// ---- frame -------------------------------------------------------------------

void IMtUser::ResetUserState() {
  std::lock_guard<std::mutex> lock(ObjectLock());
  m_mapUser.clear();
  m_bOrbShareLoginState = 0;
  m_bWebMtcLogin = 0;
  m_bMtcLock = 0;
}

uint32_t CMtUser::Init(void*) {
  InitFunctionObject();
  RegMsgHandlers();
  ResetUserState();
  return 0;
}

uint32_t CMtUser::Exit() {
  ClearMsgHandlers();
  return 0;
}

uint32_t CMtUser::QueryInterface(const TMtApiGuid& iid, void** out, uint32_t) {
  return QueryOwnInterface(IID_IMtUser, iid, out);
}

IMtApiIF* NewMtUser(void*) { return new CMtUser; }

// ---- requests ----------------------------------------------------------------------

uint32_t IMtUser::LoginReq(const char* userName, const char* password) {
  mt::TUserFullInfo user;
  user.set_user_name(userName != nullptr ? userName : "");
  user.set_password(password != nullptr ? password : "");
  user.set_mtc_type(mt::emMtcT);
  MT_LOG_INFO(kUserMdl, "[CMtUser::LoginReq] ... ");
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_BLL_MTCLogin_Req);
  return UserPostSecret(*this, msg, user);
}

uint32_t IMtUser::PostUserList(const char* command, const TMultiUserFullInfo_Api* list, bool logRecords) {
  if (list == nullptr) {
    MT_LOG_WARN(kUserMdl, "[CMtUser::PostUserList] %s without a list, nothing sent", command);
    return 1;
  }
  const uint32_t n = std::min<uint32_t>(list->wMultiUserInfoNum, kUserListMax);
  mt::TMultiUserFullInfo users;
  for (uint32_t i = 0; i < n; ++i) {
    const TUserFullInfo_Api& in = list->atMultiUserInfo[i];
    (void)Api2Pb_TUserFullInfo(&in, users.add_multi_user_info());
    if (logRecords) {
      MT_LOG_INFO(kUserMdl, "[CMtUser::AddUserReq] dwIdx=%d, achUserName=%s", int(in.dwGuid),
                  std::string(in.achUserName, strnlen(in.achUserName, sizeof in.achUserName)).c_str());
    }
  }
  if (logRecords) MT_LOG_INFO(kUserMdl, "[CMtUser::AddUserReq] after modify !!!!!!!!!!");
  CMtMsg msg;
  msg.SetMsgId(command);
  return UserPostSecret(*this, msg, users);
}

uint32_t IMtUser::AddUserReq(const TMultiUserFullInfo_Api* list) {
  return PostUserList(ev::Ev_MT_BLL_MTCAddUser_Req, list, true);
}

uint32_t IMtUser::ModifyUserReq(const TMultiUserFullInfo_Api* list) {
  return PostUserList(ev::Ev_MT_BLL_MTCMUser_Req, list, false);
}

uint32_t IMtUser::DeleteUserReq(const uint32_t* ids, uint32_t count) {
  if (ids == nullptr && count != 0) {
    MT_LOG_WARN(kUserMdl, "[CMtUser::DeleteUserReq] %u ids without an array, nothing sent", unsigned(count));
    return 1;
  }
  mt::TMultiU32 values;
  for (uint32_t i = 0; i < count; ++i) {
    values.add_values(ids[i]);
    MT_LOG_INFO(kUserMdl, "[CMtUser::DeleteUserReq] Id=%d", int(ids[i]));
  }
  return PostBodies(ev::Ev_MT_BLL_MTCDUser_Req, &values);
}

// ---- getters -------------------------------------------------------------------------

uint32_t IMtUser::GetUserNum() {
  std::lock_guard<std::mutex> lock(ObjectLock());
  return uint32_t(m_mapUser.size());
}

uint32_t IMtUser::GetUserByIndex(uint32_t index, TUserFullInfo_Api* out) {
  std::lock_guard<std::mutex> lock(ObjectLock());
  if (out == nullptr || index >= m_mapUser.size()) return 1;
  auto it = m_mapUser.begin();
  std::advance(it, index);
  *out = it->second;
  return 0;
}

uint32_t IMtUser::GetUserById(uint32_t userId, TUserFullInfo_Api* out) {
  std::lock_guard<std::mutex> lock(ObjectLock());
  auto it = m_mapUser.find(userId);
  if (out == nullptr || it == m_mapUser.end()) return 1;
  *out = it->second;
  return 0;
}

uint32_t IMtUser::GetOrbShareLoginState() {
  uint32_t state;
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    state = m_bOrbShareLoginState;
  }
  MT_LOG_INFO(kUserMdl, "[CMtUser::GetOrbShareLoginState] :tLoginState =  %d ", int(state));
  return state;
}

uint32_t IMtUser::GetWebMtcLoginState() {
  std::lock_guard<std::mutex> lock(ObjectLock());
  return m_bWebMtcLogin;
}

uint32_t IMtUser::GetUserLoginLockState() {
  std::lock_guard<std::mutex> lock(ObjectLock());
  return m_bMtcLock;
}

// ---- the user table -------------------------------------------------------------------

void IMtUser::UpdateUserList(const mt::TMultiUserFullInfo& list, UserOp op) {
  std::lock_guard<std::mutex> lock(ObjectLock());
  if (op == UserOp::kQuery || op == UserOp::kReset) m_mapUser.clear();
  for (const mt::TUserFullInfo& in : list.multi_user_info()) {
    TUserFullInfo_Api rec;
    UserToApi(in, rec);
    const uint32_t id = rec.dwGuid;
    switch (op) {
      case UserOp::kDelete: m_mapUser.erase(id); break;
      case UserOp::kModify: {
        auto it = m_mapUser.find(id);
        if (it != m_mapUser.end()) it->second = rec;  // modify never adds
        break;
      }
      default: m_mapUser.emplace(id, rec); break;  // the first record of an id wins
    }
  }
}

uint32_t IMtUser::OnUserListNtf(CMtMsg* msg, UserOp op, uint32_t event, const char* handler) {
  const auto* list = msg != nullptr ? msg->GetBody<mt::TMultiUserFullInfo>(0) : nullptr;
  if (list == nullptr) return 0;
  UpdateUserList(*list, op);
  uint32_t num = uint32_t(list->multi_user_info_size());
  if (op == UserOp::kReset) {
    MT_LOG_INFO(kUserMdl, "[CMtUser::OnResetAdminUserInfo_Ntf] Post Ev_MtApi_Base_ResetAdminUserInfo_Ntf to UI ");
    (void)PostMsgToObserver(event, nullptr, nullptr, 0, 0);
    return 1;
  }
  if (handler != nullptr) MT_LOG_INFO(kUserMdl, "[CMtUser::%s] dwUserNum=%d", handler, int(num));
  (void)PostMsgToObserver(event, &num, nullptr, sizeof num, 0);
  return 1;
}

uint32_t IMtUser::OnUserReqRsp(CMtMsg* msg, uint32_t event, const char* handler) {
  const auto* results = msg != nullptr ? msg->GetBody<mt::TMultiUserReqResult>(0) : nullptr;
  if (results == nullptr) return 0;
  uint32_t num = 0;
  for (const auto& r : results->multi_user_req_result())
    if (r.user_req_result() != 0) ++num;
  MT_LOG_INFO(kUserMdl, "[CMtUser::%s] dwResultNum=%d", handler, int(num));
  (void)PostMsgToObserver(event, &num, nullptr, sizeof num, 0);
  return 1;
}

uint32_t IMtUser::OnAddUserMsg_Rsp(CMtMsg* msg, uint32_t, uint32_t) { return OnUserReqRsp(msg, kUserEvAddRsp, "OnAddUserMsg_Rsp"); }
uint32_t IMtUser::OnModUserMsg_Rsp(CMtMsg* msg, uint32_t, uint32_t) { return OnUserReqRsp(msg, kUserEvModRsp, "OnModUserMsg_Rsp"); }
uint32_t IMtUser::OnDelUserMsg_Rsp(CMtMsg* msg, uint32_t, uint32_t) { return OnUserReqRsp(msg, kUserEvDelRsp, "OnDelUserMsg_Rsp"); }
uint32_t IMtUser::OnAddUserMsg_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  return OnUserListNtf(msg, UserOp::kAdd, kUserEvAddNtf, "OnAddUserMsg_Ntf");
}
uint32_t IMtUser::OnModUserMsg_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  return OnUserListNtf(msg, UserOp::kModify, kUserEvModNtf, "OnModUserMsg_Ntf");
}
uint32_t IMtUser::OnDelUserMsg_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  return OnUserListNtf(msg, UserOp::kDelete, kUserEvDelNtf, "OnDelUserMsg_Ntf");
}
uint32_t IMtUser::OnQueryUserMsg_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  return OnUserListNtf(msg, UserOp::kQuery, kUserEvQueryRsp, nullptr);
}
uint32_t IMtUser::OnResetAdminUserInfo_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  return OnUserListNtf(msg, UserOp::kReset, kUserEvResetAdmin, nullptr);
}

// ---- MTC logout -------------------------------------------------------------------------

uint32_t IMtUser::OnMTCLogOut_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* user = msg != nullptr ? msg->GetBody<mt::TUserFullInfo>(0) : nullptr;
  if (user == nullptr) return 0;
  if (user->mtc_type() == mt::emPcdvT) {
    TUserFullInfo_Api rec;
    UserToApi(*user, rec);
    char name[kUserNameField] = {};
    if (const auto* text = msg->GetBody<mt::TString>(1)) UserCopyText(name, sizeof name, text->value(), __LINE__);
    (void)PostMsgToObserver(kUserEvPcdvLogOut, &rec, name, sizeof rec, sizeof name);
    MT_LOG_INFO(kUserMdl, "[CMtUser::OnMTCLogOut_Ntf] localName=%s, achUserName=%s ", rec.achUserName, name);
    return 1;
  }
  mt::TMtcBaseInfo base;
  base.set_user_name(user->user_name());
  base.set_app_type(mt::emClientAppWebService);
  TMtcKickedInfo_Api info;
  std::memset(&info, 0, sizeof info);
  info.tLocalInfo = kEmptyMtcBaseInfo;
  (void)Pb2Api_TMtcBaseInfo(&base, &info.tLocalInfo);
  info.bKicked = 0;
  info.tKickerInfo = kEmptyMtcBaseInfo;
  (void)PostMsgToObserver(kUserEvLogOut, &info, nullptr, sizeof info, 0);
  MT_LOG_INFO(kUserMdl, "[CMtUser::OnMTCLogOut_Ntf] localName=%s, local_emAppType=%d ", info.tLocalInfo.achUserName,
              int(info.tLocalInfo.emAppType));
  return 1;
}

// ---- MTC information list ----------------------------------------------------------------

uint32_t IMtUser::OnGetMtcInfoList_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* in = msg != nullptr ? msg->GetBody<mt::TMtcBaseInfoList>(0) : nullptr;
  if (in == nullptr) return 0;
  MT_LOG_INFO(kUserMdl, "[CMtUser::OnGetMtcInfoList_Rsp] ptMtcList: %s ", DescribeRecord(*in, {.single_line = true}).c_str());
  // Every entry starts as the empty record (application and authentication
  // types at their end values); the converter fills those the message has.
  TMtcBaseInfoList_Api list;
  std::memset(&list, 0, sizeof list);
  for (MtcBaseInfo_Api& info : list.atMtcList) info = kEmptyMtcBaseInfo;
  (void)Pb2Api_GetMTVersionInfo(in, &list);
  (void)PostMsgToObserver(kUserEvMtcList, &list, nullptr, sizeof list, 0);
  return 1;
}

// ---- login states -------------------------------------------------------------------------

uint32_t IMtUser::OnStateWordMsg(CMtMsg* msg, uint32_t& word, const StateWordForm& first,
                                 const StateWordForm* second) {
  const auto* b = msg != nullptr ? msg->GetBody<mt::TBOOL32>(0) : nullptr;
  if (b == nullptr) return 0;
  const StateWordForm* form = nullptr;
  if (msg->GetMsgId() == first.name) {
    form = &first;
  } else if (second != nullptr && msg->GetMsgId() == second->name) {
    form = second;
  } else {
    return 0;  // none of the handler's names: nothing stored, nothing posted
  }
  uint32_t state = b->value() ? 1 : 0;
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    word = state;
  }
  MT_LOG_INFO(kUserMdl, "%s%d ", form->logPrefix, int(state));
  (void)PostMsgToObserver(form->event, &state, nullptr, sizeof state, 0);
  return 1;
}

uint32_t IMtUser::OnMTCOrbShareLoginState_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  return OnStateWordMsg(msg, m_bOrbShareLoginState,
                        {ev::Ev_MT_BLL_MTCOrbShareLoginState_Ntf, kUserEvOrbShareNtf,
                         "[CMtUser::OnMTCOrbShareLoginState_Ntf] :tLoginState =  "});
}

uint32_t IMtUser::OnMTCOrbShareLoginState_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  return OnStateWordMsg(msg, m_bOrbShareLoginState,
                        {ev::Ev_MT_BLL_MTCOrbShareLoginState_Rsp, kUserEvOrbShareRsp,
                         "[CMtUser::OnMTCOrbShareLoginState_Rsp] tLoginState =  "});
}

uint32_t IMtUser::OnGetWebMtcLoginState_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  const StateWordForm ntf{ev::Ev_MT_BLL_GetWebMtcLoginState_Ntf, kUserEvWebMtcNtf,
                          "[CMtUser::OnGetWebMtcLoginState_Rsp] State_Ntf, bLogin: "};
  return OnStateWordMsg(msg, m_bWebMtcLogin,
                        {ev::Ev_MT_BLL_GetWebMtcLoginState_Rsp, kUserEvWebMtcRsp,
                         "[CMtUser::OnGetWebMtcLoginState_Rsp] bLogin: "},
                        &ntf);
}

uint32_t IMtUser::OnGetUserLoginLockState_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  const StateWordForm ntf{ev::Ev_MT_BLL_GetUserLoginLockState_Ntf, kUserEvLockNtf,
                          "[CMtUser::OnGetUserLoginLockState_Rsp] State_Ntf, m_bMtcLock: "};
  return OnStateWordMsg(msg, m_bMtcLock,
                        {ev::Ev_MT_BLL_GetUserLoginLockState_Rsp, kUserEvLockRsp,
                         "[CMtUser::OnGetUserLoginLockState_Rsp] m_bMtcLock: "},
                        &ntf);
}

uint32_t IMtUser::OnSetUserLoginUnLock_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  if (msg == nullptr) return 0;
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    m_bMtcLock = 0;
  }
  (void)PostMsgToObserver(kUserEvUnLock, nullptr, nullptr, 0, 0);
  return 1;
}

// ---- dynamic passwords, random bytes, rest time --------------------------------------------

uint32_t IMtUser::OnDynamicPwd(CMtMsg* msg, uint32_t event, const char* handler) {
  const auto* text = msg != nullptr ? msg->GetBody<mt::TString>(0) : nullptr;
  if (text == nullptr) return 0;
  // The password goes to the observer only: the log line names the handler.
  MT_LOG_INFO(kUserMdl, "[CMtUser::%s]", handler);
  char pwd[kUserDynPwdField];
  UserCopyText(pwd, sizeof pwd, text->value(), __LINE__);
  (void)PostMsgToObserver(event, pwd, nullptr, sizeof pwd, 0);
  mtWipeBytes(pwd, sizeof pwd);
  return 1;
}

uint32_t IMtUser::OnGetDynamicPwd_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  return OnDynamicPwd(msg, kUserEvDcsDynPwd, "OnGetDynamicPwd_Ntf");
}

uint32_t IMtUser::OnGetLoginDynamicPwd_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  return OnDynamicPwd(msg, kUserEvLoginDynPwd, "OnGetLoginDynamicPwd_Ntf");
}

uint32_t IMtUser::OnGetTrueRandBytes_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* bytes = msg != nullptr ? msg->GetBody<mt::TBytes>(0) : nullptr;
  if (bytes == nullptr) return 0;
  const std::string& data = bytes->value();
  uint16_t count = uint16_t(std::min<size_t>(data.size(), 0xFFFF));
  (void)PostMsgToObserver(kUserEvTrueRand, count != 0 ? data.data() : nullptr, &count, count, sizeof count);
  return 1;
}

uint32_t IMtUser::OnGetUserPwdRestTime_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  if (msg == nullptr) return 0;
  const auto* rest = msg->GetBody<mt::TU32>(0);
  const auto* user = msg->GetBody<mt::TUserFullInfo>(1);
  if (rest == nullptr || user == nullptr) return 0;
  uint32_t restTime = rest->value();
  TUserFullInfo_Api rec;
  UserToApi(*user, rec);
  MT_LOG_INFO(kUserMdl, "[CMtUser::OnGetUserPwdRestTime_Rsp] dwRestTime: %d, dwUserId = %d", int(restTime),
              int(rec.dwGuid));
  (void)PostMsgToObserver(kUserEvPwdRestTime, &restTime, &rec, sizeof restTime, sizeof rec);
  return 1;
}
