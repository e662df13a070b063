#pragma once
// IMtDcsCtrl: the data-conference control object, the one member of a
// session's data-conference function set (CMtDcsFSet): its requests turn
// the desktop side's whiteboard calls into Ev_MT_BLL_DCS_ bus messages for
// the data-conference service, its message map turns the answers and the
// service's notifications into events 8032-8130, and it moves the boards'
// files over the second HTTP stack (the element replay, uploads and
// downloads).
//
// Its requests and handlers are declared by gen_CMtDcsCtrl.inc (the tables
// of tables/dcs/); the hand-written ones are in mtdcsctrl_req.cpp (requests
// and operation commands) and mtdcsctrl_rslt*.cpp (results and
// notifications), the files in mtdcsctrl_replay.cpp and
// mtdcsctrl_transfer.cpp. The frame (Init, Exit, QueryInterface) is the
// package's member frame.
//
// State: the login's account token and server host and the current
// conference, under m_stateLock (written on the API task, read on callers'
// threads and on the HTTP stack's task); the replay's and the transfers'
// bookkeeping in DcsFileState (its own lock: the API task's timer and the
// HTTP task share it).

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "mtapi/apistruct_structdcs.h"
#include "mtapi/mtapi_imtobject.h"
#include "mtdcs_ids.h"
#include "mtdcs_traits.h"
#include "mtpackage_member.h"

class CMtMsg;
class CMessage;
namespace Json {
class Value;
}
namespace google::protobuf {
class Message;
}
struct DcsFileState;  // mtdcsctrl_files.h

// The timer of a failed element download's next attempt.
inline constexpr uint32_t kDcsRetryDownloadTimer = 29506;

class IMtDcsCtrl : public IMtApiIF {
 public:
#include "mtapi/gen_CMtDcsCtrl.inc"

  IMtDcsCtrl();
  ~IMtDcsCtrl() override;

  // The login's account token ("" when none) and the host text of the last
  // login request sent (TDCSRegInfo_Api achIp, "" before): copies taken
  // under the state lock.
  std::string AccountToken() const;
  std::string LoginHost() const;
  // A copy of the current conference (all zero when there is none).
  TDCSCreateConfResult_Api CurrentConf() const;

  // The element replay and the transfers (mtdcsctrl_replay.cpp,
  // mtdcsctrl_transfer.cpp).
  void GetCacheElementUrlList(std::string_view index, std::string_view prefix);
  void DownloadCacheElementData();
  void SendElementOperationList(std::string_view text);
  void OnWbReginEraseOperInfo(const Json::Value& oper, struct TDCSOperContent_Api* content);
  // The retry timer's handler (kDcsRetryDownloadTimer, bound by Init).
  int OnRetryDownloadCache(CMessage* msg);
  DcsFileState& Files() { return *m_files; }

 protected:
  // Binds the retry timer in the timer map (the generated RegMsgHandlers
  // binds the bus names).
  void RegTimerHandlers();

 private:
  // The operation commands' shared routines: the request's header with the
  // command's own oper, then the second body (null: none).
  uint32_t PostOper(int32_t oper, const TDCSOperReq_Api* req, const google::protobuf::Message* body);
  uint32_t PostTabPageOper(int32_t oper, const TDCSOperReq_Api* req, const TDCSWbTabPageIdInfo_Api* info);
  uint32_t PostRotateOper(int32_t oper, const TDCSOperReq_Api* req);
  uint32_t PostPitchPicOper(int32_t oper, const TDCSOperReq_Api* req, const TDCSWbPitchPicOperInfo_Api* info);
  // The second half of the operation handler: operations 15 to 22.
  void OnDcsOperExt(CMtMsg* msg, uint32_t event, const TDCSOperContent_Api& content);
  // The token set (a login answer with its text) or cleared (the logout
  // answer, a failed login answer); the conference replaced or emptied.
  void SetAccountToken(std::string_view token);
  void ClearAccountToken();
  void SetCurrentConf(const TDCSCreateConfResult_Api* conf);
  void SetCurrentConfMode(int32_t mode);

  mutable std::mutex m_stateLock;  // token, host, current conference
  char m_achAccountToken[257] = {};
  std::string m_loginHost;
  TDCSCreateConfResult_Api m_tCurConf{};
  std::unique_ptr<DcsFileState> m_files;
};

class CMtDcsCtrl final : public mtpkg::CMtPackageMember<IMtDcsCtrl, DcsObjectTraits, IID_IMtDcsCtrl> {
 public:
  uint32_t Init(void* context) override {
    const uint32_t ret = CMtPackageMember::Init(context);
    RegTimerHandlers();
    return ret;
  }
};
