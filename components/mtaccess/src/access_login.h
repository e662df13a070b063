#pragma once
// Client login and authentication of the access gateway (CClientAppMng): the
// handshake, the login with its password digest and session key, the rules of
// each client application type (single login, kicking the older session),
// the dynamic login password, the security random key, the failed-login
// records and the login lock state.
//
// The access handler owns one CClientAppMng (created in InsInit after the slot
// table), calls Create() once, tries its message map after its own and the
// subscription manager's (base HandleMsg), and calls RemoveSdkFromAuth (in its
// ForgetSlot) when a session's node goes down or a new hand-shake starts the
// session's slot over. Everything runs on the gateway's task.
//
// A hand-shake is a session's first message: one from a key that already
// holds a slot starts a new session there (a session of this process that
// ended and was created again; the platform reports no end for it). The
// earlier session's login, session key and subscriptions are dropped before
// the answer goes out.
//
// Passwords, digests and key bytes never reach a log line or a dump.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "login_auth.h"
#include "login_failbook.h"
#include "mtabstractinstance/mtabstractinstance.h"
#include "mtaccess/mtaccess.h"

class CMtMsg;

namespace mt {
class TMtcLoginParam;
class TMtcLoginRet;
}  // namespace mt

// The inner password, the secret shared by the gateway and the in-process
// client, has no built-in value: MtAccessSetInnerPwd sets it, and without
// that the data-store key below (a TString) gives it. With neither, an
// inner-password login is refused.
inline constexpr char kMtAccessInnerPwdKey[] = "emMt_Cfg_AccessInnerPwd";
// An inner-password login over the gateway's listener (a session of another
// process) is refused unless this environment setting is "1".
inline constexpr char kMtAccessRemoteInnerEnv[] = "MTSTACK_ACCESS_REMOTE_INNER_PWD";
inline constexpr uint32_t kInnerPwdMax = 31;  // printable ASCII characters

// MtAccessSetInnerPwd (include/mtaccess/mtaccess.h) replaces it.

// The outgoing paths of the login. By default the gateway's three posts;
// tests replace them to watch what the login sends.
struct TLoginPorts {
  std::function<void(CMtMsg&, uint32_t srcId, uint32_t srcNode)> toSdk;  // one session
  std::function<void(CMtMsg&)> down;                                    // hop or subscribers
  std::function<void(CMtMsg&)> toBus;                                   // up to the bus
  // Reads the login strategy (failures allowed, lock minutes); false when the
  // value cannot be read.
  std::function<bool(uint32_t& loginCount, uint32_t& waitMinutes)> strategy;
  // Registers the gateway for the node's disconnection (remote sessions).
  std::function<void(uint32_t node)> watchNode;
  // The slot's session is over: the gateway forgets its login and its
  // subscriptions (the handler's ForgetSlot).
  std::function<void(int idx)> forgetSlot;
  // The node came in through the gateway's listener (MtAccessNodeFromListener).
  std::function<bool(uint32_t node)> overListener;
  static TLoginPorts Gateway();
};

// True when the node was accepted by the gateway's listener
// (MtAccessOpenListener): a session of another process.
bool MtAccessNodeFromListener(uint32_t node);

class CClientAppMng : public CAbstractMsgHandler {
 public:
  explicit CClientAppMng(CInstance* owner);
  ~CClientAppMng() override;

  // Builds the ten client applications with their settings, binds the
  // messages below (no bus subscription: the gateway routes them itself) and
  // loads the inner password setting.
  void Create();
  // A session's slot goes away: drop it from the logged-in sets.
  void RemoveSdkFromAuth(int idx);

  void SetPorts(TLoginPorts ports) { ports_ = std::move(ports); }

  // Accounts of the user-name-and-password authentication: user name -> the
  // 32 lower-case hex digits of MD5(password). Kept in memory only; a
  // type-0 login of a user without an account fails.
  bool AddAccount(const std::string& userName, const std::string& md5Hex);
  bool RemoveAccount(const std::string& userName);

  // ---- state read by tests and the shell
  bool IsUserLocked() const { return m_bUserLockState != 0; }
  const std::string& DynamicPwd() const { return m_strDynamicPwd; }
  const CLoginFailBook& FailBook() const { return m_failBook; }
  const CClientApp* App(uint32_t appType) const {
    return appType < kClientAppNum ? m_apcApps[appType].get() : nullptr;
  }
  bool HasSecRandKey() const;
  void Print() const;     // mtshowloginfo
  void PrintKey() const;  // mtshowsm4key (the key bytes are not shown)

  // The live manager (set by the constructor, cleared by the destructor).
  static CClientAppMng* Current();

 private:
  uint32_t OnHandShakeReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnMtcLoginReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnIgnored(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnGetDynamicPwd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnResetSecKeyNtf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnGetWebMtcLoginStateReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSetEnableSecureCfgCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSetMtcLoginUnLockCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnGetUserLoginLockStateReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);

  // Verifies the login's digest against the password of its authentication
  // type; a mismatch is recorded as a failure of the user (found tells
  // whether the user already has a record).
  bool VarifyPwd(const mt::TMtcLoginParam& param, uint32_t digestType, bool found);
  // The password's H1 for the digest type; false when there is none.
  bool PasswordH1(const mt::TMtcLoginParam& param, uint32_t digestType, std::string& h1) const;
  void ReadStrategy(uint32_t& loginCount, uint32_t& waitMinutes) const;

  static const TMtMsgRoute<CClientAppMng> kRoutes[];

  std::array<std::unique_ptr<CClientApp>, kClientAppNum> m_apcApps;
  std::string m_strInnerPwd;       // empty: none set, inner-password logins refused
  bool m_bRemoteInner = false;     // kMtAccessRemoteInnerEnv, read by Create
  std::string m_strDynamicPwd;  // empty: none
  std::array<uint8_t, 16> s_abyNewSecKey{};
  CLoginFailBook m_failBook;
  std::map<std::string, std::string> m_mapAccounts;
  uint32_t m_bWebMtcState = 0;
  uint32_t m_bUserLockState = 0;
  TLoginPorts ports_;
};
