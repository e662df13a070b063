// Client login and authentication (CClientAppMng): the handshake, the login,
// the dynamic login password, the security random key, the secure
// configuration switch and the login lock.

#include <atomic>
#include <cstdlib>
#include <cstring>

#include <openssl/crypto.h>

#include "access_handler.h"
#include "access_log.h"
#include "access_login.h"
#include "access_sdk.h"
#include "mtutils/login_digest.h"
#include "mtaccess/mtaccess.h"
#include "mtcommon/mthelpers.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "zur/clock.h"
#include "zur/node.h"

// Takes a client from handshake to login and keeps the passwords and lock state that decide
// whether it gets in. The handshake takes or restarts a slot and fills it with a fresh key pair
// and nonce; the login then needs that slot, passes the lock check and the digest check, and is
// handed to the CClientApp of its client type. Messages leave through the functions in ports_. The
// failure book and m_bUserLockState are shared by the login and the lock handlers. Create has to
// run before messages arrive, since it registers these routes and builds the CClientApp objects.
const TMtMsgRoute<CClientAppMng> CClientAppMng::kRoutes[] = {
    {ev::Ev_MT_BLL_HandShake_Req, &CClientAppMng::OnHandShakeReq},
    {ev::Ev_MT_BLL_NewMtcLogin_Req, &CClientAppMng::OnMtcLoginReq},
    {ev::Ev_MT_BLL_MTCLogOut_Cmd, &CClientAppMng::OnIgnored},
    {ev::Ev_MT_BLL_MTCLogin_Req, &CClientAppMng::OnIgnored},
    {ev::Ev_MT_BLL_GetLoginDynamicPwd_Cmd, &CClientAppMng::OnGetDynamicPwd},
    {ev::Ev_MT_BLL_ResetSecKey_Ntf, &CClientAppMng::OnResetSecKeyNtf},
    {ev::Ev_MT_BLL_GetWebMtcLoginState_Req, &CClientAppMng::OnGetWebMtcLoginStateReq},
    {ev::Ev_MT_BLL_SetEnableSecureCfg_Cmd, &CClientAppMng::OnSetEnableSecureCfgCmd},
    {ev::Ev_MT_BLL_SetUserLoginUnLock_Cmd, &CClientAppMng::OnSetMtcLoginUnLockCmd},
    {ev::Ev_MT_BLL_GetUserLoginLockState_Req, &CClientAppMng::OnGetUserLoginLockStateReq},
    {ev::Ev_MT_BLL_GetUserPwdRestTime_Req, &CClientAppMng::OnIgnored},
    {ev::Ev_MT_BLL_ResetAdminUserInfo_Cmd, &CClientAppMng::OnIgnored},
};

namespace {

constexpr const char* kMdl = kMdlAccess;
constexpr char kMasked[] = "******";
// Used when the strategy cannot be read: the configuration's defaults.
constexpr uint32_t kDefaultLoginCount = 10;
constexpr uint32_t kDefaultWaitMinutes = 5;
// Upper limit of the copy into s_abyNewSecKey, so it must not exceed the size of that array.
constexpr uint32_t kSecKeyLen = 16;

// Set by the constructor and cleared by the destructor. The atomic covers the pointer alone, not
// the lifetime of the manager it points to.
std::atomic<CClientAppMng*> g_current{nullptr};

// The inner password set by MtAccessSetInnerPwd (written on the gateway's
// task or before the gateway starts; read on the gateway's task); empty
// until it is set.
std::string& InnerPwdSetting() {
  // A local static is built at the first call, so the password can be set before any manager
  // exists.
  static std::string pwd;
  return pwd;
}

bool ValidInnerPwd(const std::string& pwd) {
  // Empty is refused because an empty setting stands for no password.
  if (pwd.empty() || pwd.size() > kInnerPwdMax) return false;
  for (unsigned char c : pwd) {
    // Printable ASCII without the space: "a b" fails on 0x20. The unsigned type makes bytes from
    // 0x80 up fail the upper bound instead of turning negative.
    if (c < 0x21 || c > 0x7E) return false;
  }
  return true;
}

uint32_t NowSeconds() { return static_cast<uint32_t>(ZurClockWallNowSec()); }

// "%s: %s" with each byte as two lower-case hex digits, at most 1,023 bytes.
void DumpHex(const std::string& bytes, const char* label) {
  char text[2048];
  size_t n = 0;
  for (unsigned char c : bytes) {
    // Keeps room for two digits and the NUL: at n = 2044 a pair still fits, at 2046 the loop
    // stops, which is 1,023 bytes shown.
    if (n + 2 >= sizeof text) break;
    static constexpr char kHex[] = "0123456789abcdef";
    // High half first, so 0xA5 becomes "a5".
    text[n++] = kHex[c >> 4];
    text[n++] = kHex[c & 15];
  }
  text[n] = '\0';
  MT_LOG_INFO(kMdl, "%s: %s", label, text);
}

bool ReadStrategyFromStore(uint32_t& loginCount, uint32_t& waitMinutes) {
  mt::TLoginStrategy strategy;
  // On failure neither output is written; ReadStrategy then fills in the defaults.
  if (mtDscGetData("emMt_Cfg_LoginStrategy", &strategy) != 0) return false;
  loginCount = strategy.login_count();
  waitMinutes = strategy.wait_time();
  return true;
}

void BaseInfoOf(int idx, mt::TMtcBaseInfo& info) {
  CConnectSdkMng* sdk = CConnectSdkMng::GetInstance();
  // For a free or invalid index GetSdkByIdx gives null and info stays empty.
  sdk->GetSdkBaseInfo(sdk->GetSdkByIdx(idx), info);
}

}  // namespace

bool MtAccessSetInnerPwd(const char* pwd) {
  // A refused password leaves the earlier setting in force. Create copies the setting into the
  // manager, so a call made after Create does not change that copy.
  if (pwd == nullptr || !ValidInnerPwd(pwd)) return false;
  InnerPwdSetting() = pwd;
  return true;
}

void MtAccessClearInnerPwd() {
  std::string& pwd = InnerPwdSetting();
  // clear() drops the length but need not erase the characters, so they are overwritten while the
  // size is still known.
  if (!pwd.empty()) OPENSSL_cleanse(pwd.data(), pwd.size());
  pwd.clear();
}

TLoginPorts TLoginPorts::Gateway() {
  // The users of strategy, watchNode, forgetSlot and overListener test them before the call and
  // can do without them. toSdk, down and toBus are called untested, so a replacement set has to
  // provide those three.
  TLoginPorts p;
  p.toSdk = [](CMtMsg& m, uint32_t id, uint32_t node) { MtAccessPostToSdk(m, id, node); };
  p.down = [](CMtMsg& m) { MtAccessPostDown(m); };
  p.toBus = [](CMtMsg& m) { MtAccessPostToDispatch(m); };
  p.strategy = &ReadStrategyFromStore;
  p.watchNode = [](uint32_t node) { ZurNodeDiscCBRegQ(node, MT_ACCESS_APPID, 1); };
  p.forgetSlot = [](int idx) {
    // The handler is looked up at each call and may be absent, in which case there is nothing to
    // forget.
    if (CMtAccessMsgHandler* handler = CMtAccessMsgHandler::GetInstance()) handler->ForgetSlot(idx);
  };
  p.overListener = &MtAccessNodeFromListener;
  return p;
}

CClientAppMng::CClientAppMng(CInstance* owner) : CAbstractMsgHandler(owner), ports_(TLoginPorts::Gateway()) {
  g_current.store(this);
}

CClientAppMng::~CClientAppMng() {
  CClientAppMng* self = this;
  // The pointer is cleared only if it still names this object, so destroying an older manager does
  // not hide a newer one.
  g_current.compare_exchange_strong(self, nullptr);
  OPENSSL_cleanse(s_abyNewSecKey.data(), s_abyNewSecKey.size());
  if (!m_strDynamicPwd.empty()) OPENSSL_cleanse(m_strDynamicPwd.data(), m_strDynamicPwd.size());
}

CClientAppMng* CClientAppMng::Current() { return g_current.load(); }

void CClientAppMng::Create() {
  // Tells a displaced session who took its place and notes it in the new client's login reply. The
  // old slot must still be in use when this runs: from a freed one the record would be empty and
  // no notice would go out. It captures this, so the objects holding it must not outlive the
  // manager.
  const KickFn kick = [this](int oldIdx, int newIdx, mt::TMtcLoginRet& ret) {
    mt::TMtcBaseInfo oldInfo, newInfo;
    BaseInfoOf(oldIdx, oldInfo);
    BaseInfoOf(newIdx, newInfo);
    CMtMsg ntf;
    ntf.SetMsgId(ev::Ev_MT_BLL_HaveBeenKicked_Ntf);
    ntf.AddBody(oldInfo);
    ntf.AddBody(newInfo);
    if (const TSdkInfo* old = CConnectSdkMng::GetInstance()->GetSdkByIdx(oldIdx)) {
      ports_.toSdk(ntf, old->srcId, old->srcNod);
    }
    ret.set_is_kickother(true);
    *ret.mutable_kickee() = oldInfo;
  };
  // The array index is the client type, which lets OnMtcLoginReq pick the object with the app_type
  // of the request.
  for (uint32_t t = 0; t < kClientAppNum; ++t) m_apcApps[t] = std::make_unique<CClientApp>(t, kick);
  RegRoutes(kRoutes);

  // The inner password: the one set explicitly, else the stored one, else
  // none (inner-password logins are then refused).
  m_strInnerPwd = InnerPwdSetting();
  if (m_strInnerPwd.empty()) {
    mt::TString stored;
    // A stored password has to pass the same check as one set by call; otherwise it is ignored and
    // the password stays empty.
    if (mtDscGetData(kMtAccessInnerPwdKey, &stored) == 0 && ValidInnerPwd(stored.value())) {
      m_strInnerPwd = stored.value();
    }
    // Wiped whether or not it was accepted.
    OPENSSL_cleanse(stored.mutable_value()->data(), stored.value().size());
  }
  if (m_strInnerPwd.empty()) {
    MT_LOG_WARN(kMdl, "[CClientAppMng::Create] no inner password set: inner-password logins are refused");
  }
  const char* remoteInner = std::getenv(kMtAccessRemoteInnerEnv);
  // Exactly "1" switches it on; "true", "01" or an unset variable leave remote inner-password
  // logins refused.
  m_bRemoteInner = remoteInner != nullptr && std::strcmp(remoteInner, "1") == 0;

  char achPath[256] = {};
  MtGetSysDirPath(2, achPath, sizeof achPath, 0);
  MT_LOG_INFO(kMdl, "[CClientAppMng::Create]achPath->%s\n", achPath);
}

void CClientAppMng::RemoveSdkFromAuth(int idx) {
  // Needed before the cast below, which would turn -1 into 65535.
  if (idx < 0) return;
  for (auto& app : m_apcApps) {
    // The first object that held the index ends the search. A slot that is logged in cannot log in
    // again, so it belongs to one client type at a time.
    if (app && app->RemoveSdk(static_cast<uint16_t>(idx))) return;
  }
}

bool CClientAppMng::AddAccount(const std::string& userName, const std::string& md5Hex) {
  // The text is used as H1 exactly as it stands, so its form matters: 32 characters, lower case.
  // Upper-case digits would hash to a different expected digest and are refused.
  if (userName.empty() || md5Hex.size() != 32) return false;
  for (char c : md5Hex) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  // A name that exists already gets the new digest.
  m_mapAccounts[userName] = md5Hex;
  return true;
}

bool CClientAppMng::RemoveAccount(const std::string& userName) { return m_mapAccounts.erase(userName) > 0; }

bool CClientAppMng::HasSecRandKey() const {
  for (uint8_t b : s_abyNewSecKey) {
    if (b != 0) return true;
  }
  return false;
}

void CClientAppMng::ReadStrategy(uint32_t& loginCount, uint32_t& waitMinutes) const {
  if (!ports_.strategy || !ports_.strategy(loginCount, waitMinutes)) {
    // An unreadable strategy would read as "no failure allowed" and lock
    // every user at the first wrong password: keep the configured defaults.
    MT_LOG_WARN(kMdl, "[CClientAppMng::ReadStrategy] login strategy unreadable, using %u / %u min",
                kDefaultLoginCount, kDefaultWaitMinutes);
    // Both values are replaced, even if the reader managed to set one of them before it failed.
    loginCount = kDefaultLoginCount;
    waitMinutes = kDefaultWaitMinutes;
  }
}

// ---- handshake

uint32_t CClientAppMng::OnHandShakeReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  (void)msg;
  MT_LOG_INFO(kMdl, "[CClientAppMng::OnHandShakeReq] begin...... ");
  CConnectSdkMng* sdk = CConnectSdkMng::GetInstance();
  // Asked before AllocSdk, because afterwards the key is in the table either way.
  const bool known = sdk->GetSdk(srcId, srcNode) != nullptr;
  const int idx = sdk->AllocSdk(srcId, srcNode);
  // With the table full the client gets no reply, and nothing has been changed.
  if (idx < 0) return 1;
  if (known) {
    // The session before this one on the slot is over: nothing of its login,
    // key or subscriptions carries over to the new one.
    if (ports_.forgetSlot) ports_.forgetSlot(idx);
    // Has to come before BuildHandShakeParam, or it would wipe the new key pair and nonce.
    sdk->RestartSdk(idx);
    MT_LOG_INFO(kMdl, "[CClientAppMng::OnHandShakeReq] srcid=%u, srcnode=%u hand-shakes again, slot %d starts over",
                srcId, srcNode, idx);
  }
  TSdkInfo* slot = sdk->GetSdkByIdx(idx);
  mt::THandShakeParam param;
  // A failure is logged but does not end the handler: the reply goes out with whatever param holds
  // by then.
  if (!sdk->BuildHandShakeParam(slot, param)) {
    MT_LOG_ERROR(kMdl, "[CClientAppMng::OnHandShakeReq] key pair not made, srcid=%u, srcnode=%u", srcId, srcNode);
  }
  CMtMsg rsp;
  rsp.SetMsgId(ev::Ev_MT_BLL_HandShake_Rsp);
  rsp.AddBody(param);
  ports_.toSdk(rsp, srcId, srcNode);
  MT_LOG_INFO(kMdl, "[CClientAppMng::OnHandShakeReq], enc_type=%d, digest_type=%d, pubpri_type=%d",
              static_cast<int>(param.enc_type()), static_cast<int>(param.digest_type()),
              static_cast<int>(param.pubpri_type()));
  DumpHex(param.nonce(), "nonce");
  DumpHex(param.pk(), "pk");
  // Node 0 is this process itself, so there is no remote node to watch.
  if (srcNode != 0 && ports_.watchNode) ports_.watchNode(srcNode);
  return 1;
}

// ---- login

bool CClientAppMng::PasswordH1(const mt::TMtcLoginParam& param, uint32_t digestType, std::string& h1) const {
  // Finds H1, the password part of the digest, for the kind of login asked for. False means that
  // there is nothing to compare with, which VarifyPwd treats as a mismatch.
  switch (static_cast<uint32_t>(param.auth_type())) {
    case kAuthInnerPwd:
      if (m_strInnerPwd.empty()) return false;  // none set: nothing matches
      return LoginPasswordH1(digestType, m_strInnerPwd, h1);
    case kAuthDynamic:
      if (m_strDynamicPwd.empty()) {
        MT_LOG_INFO(kMdl, "[CClientAppMng::VarifyPwd] dynmaic pwd len is 0, so return");
        return false;
      }
      return LoginPasswordH1(digestType, m_strDynamicPwd, h1);
    case kAuthUserNamePwd: {
      // An account keeps only the MD5 hex of its password, which is H1 of
      // the MD5 digest type; no other digest type can be checked against it.
      auto it = m_mapAccounts.find(param.user_name());
      if (it == m_mapAccounts.end() || digestType != kDigestMd5) return false;
      h1 = it->second;
      return true;
    }
    default:
      return false;
  }
}

bool CClientAppMng::VarifyPwd(const mt::TMtcLoginParam& param, uint32_t digestType, bool found) {
  std::string h1, expected;
  const bool haveH1 = PasswordH1(param, digestType, h1);
  // Returns before the failure book is touched: a try while no dynamic password exists does not
  // count against the user. An unknown account or an unset inner password goes on and is recorded
  // as a failure.
  if (static_cast<uint32_t>(param.auth_type()) == kAuthDynamic && m_strDynamicPwd.empty()) return false;
  // The client sends a digest, not the password: the same digest is built here from H1 and both
  // nonces and then compared.
  if (haveH1 && LoginExpectedDigest(digestType, h1, param.nonce(), param.cnonce(), expected) &&
      LoginDigestEquals(param.digest_pwd(), expected)) {
    MT_LOG_INFO(kMdl, "CClientAppMng::varify suc");
    // The third argument tells failure from success; it is true in the failing branch below.
    m_failBook.Record(param.user_name(), found, false, NowSeconds());
    OPENSSL_cleanse(h1.data(), h1.size());
    return true;
  }
  MT_LOG_INFO(kMdl,
              "CClientAppMng::varify failed, access res, dwDigPwdLen=%d, dwCalcPwdLen=%d, digpwd=%s, calc_Pwd=%s",
              static_cast<int>(h1.size()), static_cast<int>(expected.size()), kMasked, kMasked);
  if (!h1.empty()) OPENSSL_cleanse(h1.data(), h1.size());
  m_failBook.Record(param.user_name(), found, true, NowSeconds());
  return false;
}

uint32_t CClientAppMng::OnMtcLoginReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  MT_LOG_INFO(kMdl, "[CClientAppMng::OnMtcLoginReq] begin dwSrcId = %d,dwSrcNode = %d", srcId, srcNode);
  const auto* param = msg ? msg->GetBody<mt::TMtcLoginParam>(0) : nullptr;
  if (param == nullptr) return 1;
  CConnectSdkMng* sdk = CConnectSdkMng::GetInstance();
  TSdkInfo* slot = sdk->GetSdk(srcId, srcNode);
  // Login needs an earlier handshake from the same id and node; without its slot the request is
  // dropped with no reply.
  if (slot == nullptr) return 1;
  const int idx = sdk->FindSdkIdx(srcId, srcNode);

  MT_LOG_INFO(kMdl,
              "[CClientAppMng::OnMtcLoginReq] recieve new mtcloginreq: user_name=%s, app_type=%d, auth_type=%d, "
              "digest_pwd=%s",
              param->user_name().c_str(), static_cast<int>(param->app_type()), static_cast<int>(param->auth_type()),
              kMasked);
  DumpHex(param->cnonce(), "conce");
  // The wrapped session key is key material: only its length is logged.
  MT_LOG_INFO(kMdl, "%s: (%u bytes)", "enc_key", static_cast<uint32_t>(param->enc_key().size()));

  mt::TMtcLoginRet ret;
  // Set in advance, so a refusal that never reaches the password, such as a second login on a live
  // session, also reports a password error unless a later step changes it.
  ret.set_user_login_error_reason(mt::emPwdErr);

  uint32_t loginCount = 0, waitMinutes = 0;
  ReadStrategy(loginCount, waitMinutes);
  const auto appType = static_cast<uint32_t>(param->app_type());
  const auto authType = static_cast<uint32_t>(param->auth_type());

  // verified says that the password matched, ok that the login was accepted as well. In the long
  // condition below, SetLoginParam comes last because it writes to the slot: a session already
  // logged in, or a type outside the arrays, is turned away before its user or session key could
  // be overwritten.
  bool verified = false;
  bool ok = false;
  // The inner password is the in-process client's: a session of another
  // process uses it only where the setting allows.
  const bool remoteInner = authType == kAuthInnerPwd && ports_.overListener && ports_.overListener(srcNode);
  // This refusal comes before SetLoginParam and the failure book, so it neither changes the slot
  // nor counts as a failed try.
  if (remoteInner && !m_bRemoteInner) {
    MT_LOG_WARN(kMdl,
                "[CClientAppMng::OnMtcLoginReq] inner-password login of app_type=%d over the network refused "
                "(%s=1 allows it)",
                static_cast<int>(appType), kMtAccessRemoteInnerEnv);
  } else if (slot->bLogin == 0 && appType < kClientAppNum && authType < kAuthTypeNum &&
             sdk->SetLoginParam(slot, *param)) {
    // A user locked out by earlier failures is refused before its password
    // is looked at, so the lock cannot be used to go on guessing.
    const TLoginFailCheck check = m_failBook.Detect(param->user_name(), NowSeconds(), loginCount, waitMinutes);
    if (!check.locked) verified = VarifyPwd(*param, slot->digest, check.found);
    // A matching password is not enough: the client type's object must return 1 and also leave the
    // result in ret true.
    if (verified) ok = m_apcApps[appType]->HandleMtcLogin(idx, authType, ret) == 1 && ret.result();
  }
  // Read after SetLoginParam, so an accepted login reports its new user and types.
  sdk->GetSdkBaseInfo(slot, *ret.mutable_local());

  if (ok) {
    // One successful login clears the lock state for the whole manager, not just for this user.
    m_bUserLockState = 0;
    ret.set_result(true);
    CMtMsg rsp;
    rsp.SetMsgId(ev::Ev_MT_BLL_NewMtcLogin_Rsp);
    rsp.AddBody(ret);
    ports_.toSdk(rsp, srcId, srcNode);
    // From here on the slot refuses another login until a new handshake restarts it, and
    // OnGetMTinfoReq gives this session the client list.
    slot->bLogin = 1;
    // Client type 2 announces its arrival with the same notice that OnHandleZurDisconnect sends
    // when such a client leaves.
    if (appType == 2) {
      mt::TBOOL32 share;
      share.set_value(true);
      CMtMsg ntf;
      ntf.SetMsgId(ev::Ev_MT_BLL_MTCOrbShareLoginState_Ntf);
      ntf.AddBody(share);
      ports_.down(ntf);
    }
    if (appType == 2 || appType == 3 || appType == 4) {
      CMtMsg wake;
      wake.SetMsgId(ev::Ev_MT_BLL_CodecDspWakeup_Cmd);
      ports_.toBus(wake);
    }
  } else {
    ret.set_result(false);
    // For user-name logins a wrong password and an unknown name both give false, so the reply does
    // not tell them apart. The other login kinds have no account to look up and report true.
    ret.set_user_is_exist(authType != kAuthUserNamePwd || verified);
    ret.set_user_max_login_count(loginCount);
    // Minutes become seconds: the default of 5 is sent as 300.
    ret.set_user_max_lock_time(waitMinutes * 60);
    // Looked up after VarifyPwd, so the count includes the try that has just failed.
    const TLoginFailRecord* rec = m_failBook.Find(param->user_name());
    ret.set_user_login_error_count(rec ? rec->count : 0);
    ret.set_user_login_time(rec ? rec->time : 0);
    CMtMsg rsp;
    rsp.SetMsgId(ev::Ev_MT_BLL_NewMtcLogin_Rsp);
    rsp.AddBody(ret);
    ports_.toSdk(rsp, srcId, srcNode);
    // With a limit of 10, a count of 9 sends nothing and 10 sets the state. Once set, each further
    // failed login by any user repeats the notice, until a login succeeds or the unlock command
    // arrives.
    if (m_bUserLockState != 0 || (rec != nullptr && rec->count >= loginCount)) {
      m_bUserLockState = 1;
      mt::TBOOL32 locked;
      locked.set_value(true);
      CMtMsg ntf;
      ntf.SetMsgId(ev::Ev_MT_BLL_GetUserLoginLockState_Ntf);
      ntf.AddBody(locked);
      ports_.down(ntf);
      MT_LOG_INFO(kMdl, "[CClientAppMng::OnMtcLoginReq] post Ev_MT_BLL_GetUserLoginLockState_Ntf to sdk ");
    }
  }

  // The components learn that a login attempt has ended.
  CMtMsg end;
  // The message has the id of the login reply but no body, and it is sent after acceptance and
  // refusal alike.
  end.SetMsgId(ev::Ev_MT_BLL_NewMtcLogin_Rsp);
  ports_.toBus(end);
  MT_LOG_INFO(kMdl, "[CClientAppMng::OnMtcLoginReq] end, tRet=%s", AccessRecordText(ret).c_str());
  return 1;
}

uint32_t CClientAppMng::OnIgnored(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  (void)msg;
  (void)srcId;
  (void)srcNode;
  // The routes that lead here are accepted and dropped without a reply.
  return 1;
}

// ---- dynamic login password

uint32_t CClientAppMng::OnGetDynamicPwd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  (void)msg;
  // Wiped before clear(), which may leave the old digits in memory.
  if (!m_strDynamicPwd.empty()) OPENSSL_cleanse(m_strDynamicPwd.data(), m_strDynamicPwd.size());
  m_strDynamicPwd.clear();
  // Six digits from the cryptographic random source; no two neighbours are
  // equal, as the clients expect.
  m_strDynamicPwd = LoginRandomDigits(6, true);
  // An empty result is still sent to the client, and PasswordH1 then refuses dynamic logins until
  // a later request succeeds.
  if (m_strDynamicPwd.empty()) MT_LOG_ERROR(kMdl, "[CClientAppMng::OnGetDynamicPwd] random source failed");
  mt::TString pwd;
  pwd.set_value(m_strDynamicPwd);
  CMtMsg ntf;
  ntf.SetMsgId(ev::Ev_MT_BLL_GetLoginDynamicPwd_Ntf);
  ntf.AddBody(pwd);
  // Goes to the requester alone, while the data-conference password is posted down to the clients.
  // No timer is started here.
  ports_.toSdk(ntf, srcId, srcNode);
  MT_LOG_INFO(kMdl, "[CClientAppMng::OnGetDynamicPwd] m_achDynmicPwd: %s ", kMasked);
  return 1;
}

// ---- security random key

uint32_t CClientAppMng::OnResetSecKeyNtf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  (void)srcId;
  (void)srcNode;
  MT_LOG_INFO(kMdl, "[CClientAppMng::OnResetSecKeyNtf] ...");
  if (msg == nullptr) return 0;
  const auto* res = msg->GetBody<mt::TU32>(0);
  const auto* keep = msg->GetBody<mt::TBOOL32>(1);
  // Both bodies are required, though keep is merely logged here; the whole message is passed on
  // below.
  if (res == nullptr || keep == nullptr) return 0;
  MT_LOG_INFO(kMdl, "[CClientAppMng::OnResetSecKeyNtf]res = %d,bkeep = %d", res->value(), keep->value() ? 1 : 0);
  // A result other than 0 reports a failed reset, so the key in memory stays as it is.
  if (res->value() != 0) {
    MT_LOG_INFO(kMdl, "[CMtAccessMsgHandler::OnResetSecKeyNtf] error");
  } else {
    mt::TString key;
    if (mtDscGetData("emMt_Rt_SecRandKey", &key) == 0) {
      // Zeroing first keeps the tail of the old key from surviving a shorter new one: after a
      // 10-byte key, the bytes from index 10 on are 0. A longer key is cut at 16.
      OPENSSL_cleanse(s_abyNewSecKey.data(), s_abyNewSecKey.size());
      std::memcpy(s_abyNewSecKey.data(), key.value().data(), std::min<size_t>(key.value().size(), kSecKeyLen));
      OPENSSL_cleanse(key.mutable_value()->data(), key.value().size());
    } else {
      MT_LOG_WARN(kMdl, "[CClientAppMng::OnResetSecKeyNtf] security key unreadable, kept");
    }
  }
  // Clients get the notice in every case that has both bodies, failed resets included.
  ports_.down(*msg);
  return 1;
}

// ---- secure configuration

uint32_t CClientAppMng::OnSetEnableSecureCfgCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  MT_LOG_INFO(kMdl, "[CClientAppMng::OnSetEnableSecureCfgCmd] dwSrcId=%d, dwSrcNode=%d", srcId, srcNode);
  const auto* enable = msg ? msg->GetBody<mt::TBOOL32>(0) : nullptr;
  if (enable == nullptr) return 1;
  MT_LOG_INFO(kMdl, "[CClientAppMng::OnSetEnableSecureCfgCmd] bEnableSec: %d ", enable->value() ? 1 : 0);
  const bool old = MtAccessIsBusiSec();
  mt::TBOOL32 flag;
  // A flag that cannot be read counts as false.
  const bool stored = mtDscGetData("emMt_Rt_IsBusiSecMt", &flag) == 0 && flag.value();
  // The request takes effect only where the stored flag allows it. With the old state 0 and the
  // stored flag 0, a request to enable gives 0: no change, so the clients are answered at once.
  // With the old state 1, a request to disable gives 0, and the change goes to the bus as a
  // command.
  const bool cur = stored && enable->value();
  MT_LOG_INFO(kMdl, "[CClientAppMng::OnSetEnableSecureCfgCmd] bOldSecMt: %d, bCurSecMt: %d  ", old ? 1 : 0,
              cur ? 1 : 0);
  CMtMsg out;
  // Carries the value that was asked for, not the computed state, in both messages.
  out.AddBody(*enable);
  if (old == cur) {
    out.SetMsgId(ev::Ev_MT_BLL_SetEnableSecureCfg_Ntf);
    ports_.down(out);
  } else {
    out.SetMsgId(ev::Ev_MT_BLL_SetEnableSecureCfg_Cmd);
    ports_.toBus(out);
  }
  return 1;
}

// ---- lock

uint32_t CClientAppMng::OnSetMtcLoginUnLockCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  (void)msg;
  m_bUserLockState = 0;
  // Cleared together with the state, for all users. A count left at the limit would raise the lock
  // again at the next failed login.
  m_failBook.Clear();
  CMtMsg ntf;
  ntf.SetMsgId(ev::Ev_MT_BLL_SetUserLoginUnLock_Ntf);
  ports_.toSdk(ntf, srcId, srcNode);
  MT_LOG_INFO(kMdl, "[CClientAppMng::OnSetMtcLoginUnLockCmd] m_bUserLockState: %d ", m_bUserLockState);
  return 1;
}

uint32_t CClientAppMng::OnGetUserLoginLockStateReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  (void)msg;
  mt::TBOOL32 state;
  // Reports the manager-wide state set by the login handler, not the lock of a particular user.
  state.set_value(m_bUserLockState != 0);
  CMtMsg rsp;
  rsp.SetMsgId(ev::Ev_MT_BLL_GetUserLoginLockState_Rsp);
  rsp.AddBody(state);
  ports_.toSdk(rsp, srcId, srcNode);
  MT_LOG_INFO(kMdl, "[CClientAppMng::OnGetUserLoginLockStateReq] m_bUserLockState: %d ", m_bUserLockState);
  return 1;
}

uint32_t CClientAppMng::OnGetWebMtcLoginStateReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  (void)msg;
  mt::TBOOL32 state;
  state.set_value(m_bWebMtcState != 0);
  CMtMsg rsp;
  rsp.SetMsgId(ev::Ev_MT_BLL_GetWebMtcLoginState_Rsp);
  rsp.AddBody(state);
  ports_.toSdk(rsp, srcId, srcNode);
  MT_LOG_INFO(kMdl, "[CClientAppMng::OnGetWebMtcLoginStateReq] m_bWebMtcState: %d ", m_bWebMtcState);
  return 1;
}

// ---- shell

void CClientAppMng::Print() const {
  for (uint32_t app = 0; app < kClientAppNum; ++app) {
    // The objects exist only after Create, so a dump made earlier finds null entries.
    if (!m_apcApps[app]) continue;
    for (uint32_t auth = 0; auth < kAuthTypeNum; ++auth) {
      const CAbstructAuth& a = m_apcApps[app]->Auth(auth);
      // Combinations with nobody logged in are left out of the dump.
      if (a.m_setLogined.empty()) continue;
      mtPrintf("AppType:%s, AuthType:%s\n", ClientAppTypeName(app), AuthTypeName(auth));
      a.Print();
    }
  }
}

void CClientAppMng::PrintKey() const {
  // Prints the heading alone and no key bytes, as ShowAllSdk does for the session keys.
  mtPrintf("Sm4 Key...\n  ");
  mtPrintf("\n  ");
}
