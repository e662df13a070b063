#pragma once
// IMtUser: the member of a session's base function set for the terminal's users, the MTC logout, dynamic passwords and login lock states.
//
// The object keeps the session's copy of the terminal's user table (ordered
// by user id) and three login states for its getters, all under
// ObjectLock(). Passwords that arrive in user records are neither kept nor
// logged nor handed to the observer: every record it keeps or posts carries
// an empty password. The requests that set a password (LoginReq,
// AddUserReq, ModifyUserReq) send it, and wipe their copies afterwards.

#include <cstdint>
#include <map>

#include "mtapi/mtapi_imtobject.h"
#include "mtapi/mtapi_structs.h"

namespace mt {
class TMultiUserFullInfo;
class TMultiUserReqResult;
class TUserFullInfo;
}  // namespace mt

class IMtUser : public IMtApiIF {
 public:
#include "mtapi/gen_CMtUser.inc"

  // How a user notification changes the table.
  enum class UserOp : uint32_t { kAdd = 1, kDelete = 2, kModify = 3, kQuery = 4, kReset = 5 };

 protected:
  void UpdateUserList(const mt::TMultiUserFullInfo& list, UserOp op);
  uint32_t OnUserListNtf(CMtMsg* msg, UserOp op, uint32_t event, const char* handler);
  uint32_t OnUserReqRsp(CMtMsg* msg, uint32_t event, const char* handler);
  uint32_t PostUserList(const char* command, const TMultiUserFullInfo_Api* list, bool logRecords);
  uint32_t OnDynamicPwd(CMtMsg* msg, uint32_t event, const char* handler);
  // One name of a state-word handler: its event and its log line (the text
  // before the stored word).
  struct StateWordForm {
    const char* name;
    uint32_t event;
    const char* logPrefix;
  };
  // Stores a TBOOL32 body as 0/1 in word (under ObjectLock()), logs and posts
  // it with the form of the message's name (first or second); any other name
  // stores and posts nothing.
  uint32_t OnStateWordMsg(CMtMsg* msg, uint32_t& word, const StateWordForm& first,
                          const StateWordForm* second = nullptr);
  void ResetUserState();

  // Kept state, under ObjectLock().
  std::map<uint32_t, TUserFullInfo_Api> m_mapUser;
  uint32_t m_bOrbShareLoginState = 0;
  uint32_t m_bWebMtcLogin = 0;
  uint32_t m_bMtcLock = 0;
};

class CMtUser final : public IMtUser {
 public:
  uint32_t Init(void* context) override;
  uint32_t Exit() override;
  uint32_t QueryInterface(const TMtApiGuid& iid, void** out, uint32_t sessionId) override;
};
