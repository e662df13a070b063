// The base function set of an API session: its members, the handshake and
// login with the access gateway, kick, version request, node loss and the
// subscription.

#include "mtbasefset.h"

#include <arpa/inet.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>

#include "mtapi_app.h"
#include "mtapi_factory.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtutils/login_digest.h"
#include "mtutils/mtcrypto.h"
#include "mtutils/mtutils.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "zur/node.h"
#include "zur/post.h"

namespace {

constexpr char kFSetMdl[] = "MDL_MTAPI_BS";
constexpr uint16_t kFSetDefaultPort = 60001;
constexpr uint32_t kFSetAccessAppIID = 0x6A0000;  // the gateway application, instance 0
constexpr uint32_t kFSetDispatchIID = 0x6B0001;
// PostPlain offers the encoder one byte less, 32768, which still fits its 16-bit length.
constexpr uint32_t kFSetPostBufSize = 32769;
constexpr uint32_t kFSetCnonceLen = 16;
constexpr uint32_t kFSetSessionKeyLen = 32;
constexpr uint32_t kFSetWrappedMax = 2049;
constexpr uint32_t kFSetPubRsa = 1;
constexpr uint32_t kFSetAppEnd = 10;  // emClientAppMTCEnd
constexpr uint32_t kFSetAuthEnd = 3;  // emAuthEnd
constexpr uint32_t kFSetMtcPcdv = 2;  // emPcdvT
constexpr uint32_t kFSetMtcMtc = 1;   // emMtcT

// The session's broadcast names, in the order they are sent (generated from
// tables/subscribe.tsv).
constexpr const char* kFSetBaseSubscribeNames[] = {
#include "mtbasefset_subscribe.inc"
};
// Ties the build to the generated list: adding or dropping a name stops compilation until this
// number is changed with it.
static_assert(std::size(kFSetBaseSubscribeNames) == 347);

// Serialises the node-loss clean-up of every set (hooks and tables).
std::mutex g_fset_moduleLock;
// Off at start. Until it is allowed, a remote session whose handshake gets no answer ends in
// FailLogin instead of trying the older login.
std::atomic<bool> g_fset_legacyLogin{false};

// The members in list order: class id and interface id.
struct FSetTMemberRow {
  const TMtApiGuid* clsid;
  const TMtApiGuid* iid;
};
constexpr FSetTMemberRow kFSetMembers[] = {
    {&CLSID_CMtEntity, &IID_IMtEntity},
    {&CLSID_CMtUser, &IID_IMtUser},
    {&CLSID_CMtserviceCtrl, &IID_IMtserviceCtrl},
    {&CLSID_CMtServerLogin, &IID_IMtServerLogin},
    {&CLSID_CMtCommon, &IID_IMtCommon},
    {&CLSID_CMtNetwork, &IID_IMtNetwork},
    {&CLSID_CMtAgent, &IID_IMtAgent},
};

// Cuts the text to N - 1 bytes and fills the rest with zeros, so the field is terminated and keeps
// no earlier bytes. "abcde" copied into a char[4] becomes "abc".
template <size_t N>
void FSetCopyText(char (&dst)[N], const std::string& src) {
  std::memset(dst, 0, N);
  std::memcpy(dst, src.data(), std::min(src.size(), N - 1));
}

// Plain zeros would read as the enumerations' value 0, so an empty record carries the end markers
// 10 and 3 instead. It stands for "nobody", for example when a login kicked no other client.
void FSetEmptyBaseInfo(MtcBaseInfo_Api& info) {
  std::memset(&info, 0, sizeof info);
  info.emAppType = int32_t(kFSetAppEnd);
  info.emAuthType = int32_t(kFSetAuthEnd);
}

void FSetToApi(const mt::TMtcBaseInfo& in, MtcBaseInfo_Api& out) {
  FSetEmptyBaseInfo(out);
  (void)Pb2Api_TMtcBaseInfo(&in, &out);
}

// "%s: %s", the bytes as lower-case hex, at most 1,023 of them.
void FSetDumpHex(const char* label, const std::string& bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  char text[2048];
  size_t n = 0;
  for (unsigned char c : bytes) {
    // Each byte takes two characters and the terminator needs one. At n = 2046 the sum reaches
    // 2048 and the loop stops, leaving room for the zero.
    if (n + 2 >= sizeof text) break;
    text[n++] = kHex[c >> 4];
    text[n++] = kHex[c & 15];
  }
  text[n] = '\0';
  MT_LOG_INFO(kFSetMdl, "%s: %s", label, text);
}

// Network order: the first byte in memory is the first part.
std::string FSetIpText(uint32_t netIp) {
  const auto* b = reinterpret_cast<const uint8_t*>(&netIp);
  char text[20] = {};
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
  return text;
}


}  // namespace

void MtBaseFSetAllowLegacyLogin(bool allow) { g_fset_legacyLogin.store(allow); }
bool MtBaseFSetLegacyLoginAllowed() { return g_fset_legacyLogin.load(); }

IMtApiIF* NewMtBaseFSet(void* context) { return new CMtBaseFSet(context); }

// ---- life cycle ----------------------------------------------------------------

CMtBaseFSet::CMtBaseFSet(void* context) {
  // The context is a pointer to the application type, as CMtBaseApi::NewSessionSet passes it; null
  // counts as type 0. The value is copied, so the set keeps its type if the base object's changes
  // later.
  m_nAppType = context != nullptr ? *static_cast<const int*>(context) : 0;
  WipeLoginParam();
  for (const FSetTMemberRow& row : kFSetMembers) m_vecMembers.push_back(Member{*row.clsid, *row.iid, nullptr});
  if (m_nAppType != 0) {
    m_vecMembers.push_back(Member{CLSID_CMtRmtDataShare, IID_IMtRmtDataShare, nullptr});
  } else {
    m_vecMembers.push_back(Member{CLSID_CMtLocDataShare, IID_IMtDataShare, nullptr});
  }
  for (Member& m : m_vecMembers) {
    IMtApiIF* object = nullptr;
    // A member that cannot be created stays in the list with a null object; the set itself is
    // still built.
    if (CreateBaseObject(m.clsid, &object, context) == 0) m.object = object;
  }
}

CMtBaseFSet::~CMtBaseFSet() {
  WipeLoginParam();
  ReleaseObjects();
}

uint32_t CMtBaseFSet::Init(void*) {
  InitFunctionObject();
  RegMsgHandlers();
  m_dwRemoteIp = 0;
  SetErrModule(0);  // the set's own errors reach callers as 1
  return 0;
}

uint32_t CMtBaseFSet::Exit() {
  ClearMsgHandlers();
  return 0;
}

uint32_t CMtBaseFSet::QueryInterface(const TMtApiGuid& iid, void** out, uint32_t sessionId) {
  return IMtFSet::QueryInterface(iid, out, sessionId);
}

// Node loss and the timer are registered by event number and arrive as raw platform messages; the
// others are registered by message name and arrive decoded.
uint32_t CMtBaseFSet::RegMsgHandlers() {
  (void)RegTimerHandler(ZUR_DISCONNECT, &CMtBaseFSet::OnDisconnect_Ntf);
  (void)RegTimerHandler(kMtApiHandShakeTimer, &CMtBaseFSet::OnHandShakeTimeout);
  (void)RegMsgHandler(ev::Ev_MT_BLL_MTCLogin_Rsp, &CMtBaseFSet::OnMTCLogin_Rsp);
  (void)RegMsgHandler(ev::Ev_MT_BLL_HandShake_Rsp, &CMtBaseFSet::OnHandShake_Rsp);
  (void)RegMsgHandler(ev::Ev_MT_BLL_NewMtcLogin_Rsp, &CMtBaseFSet::OnNewMtcLogin_Rsp);
  (void)RegMsgHandler(ev::Ev_MT_BLL_HaveBeenKicked_Ntf, &CMtBaseFSet::OnHaveBeenKicked_Ntf);
  (void)RegMsgHandler(ev::Ev_MT_BLL_GetMTInfo_Rsp, &CMtBaseFSet::OnGetMTVersionInfo_Rsp);
  return 1;
}

// ---- session information ------------------------------------------------------

void CMtBaseFSet::SyncSessionInfo() {
  // SetSessionInfo changes the set alone. This passes its addresses, node and key on to the
  // members, which work with their earlier values until it runs.
  SetFSetSessionInfo(m_dwSessionTag, m_dwSrcIID, m_dwDstNode, m_dwDstIID, m_abySessionKey, m_wKeyLen, m_dwKeyType);
}

void CMtBaseFSet::ClearSessionInfo() { SetFSetSessionInfo(0, 0, 0, 0, nullptr, 0, 0); }

void CMtBaseFSet::ForgetKey() {
  const uint16_t none = 0;
  // A null key of length 0 removes the key and leaves the addresses and node as they are. The
  // members keep their copy until SyncSessionInfo runs, so callers do that next.
  SetSessionInfo(m_dwSessionTag, m_dwSrcIID, m_dwDstNode, m_dwDstIID, nullptr, &none, 0);
}

// Back to the parameters of a set before SetLoginParam, the password wiped.
void CMtBaseFSet::WipeLoginParam() {
  mtWipeBytes(&m_tLoginParam, sizeof m_tLoginParam);
  // After the wipe these fields are 0, which would pass the range check in OnHandShake_Rsp (0 < 10
  // and 0 < 3). The end markers make it refuse to log in with wiped parameters.
  m_tLoginParam.emAppType = kFSetAppEnd;
  m_tLoginParam.emMode = kFSetAuthEnd;
  m_tLoginParam.wPort = kFSetDefaultPort;
}

void CMtBaseFSet::SetLoginParam(const TMtCreateSessionParam_Api& param) {
  WipeLoginParam();
  m_tLoginParam = param;
  // The caller's arrays may be filled to the last byte. The user name is later read as a C string,
  // so the final byte of each text is given up for a terminator.
  m_tLoginParam.achPassword[sizeof m_tLoginParam.achPassword - 1] = '\0';
  m_tLoginParam.achUserName[sizeof m_tLoginParam.achUserName - 1] = '\0';
  m_tLoginParam.achMtIp[sizeof m_tLoginParam.achMtIp - 1] = '\0';
}

// Sets the state without a handshake. Any nonzero value counts as logged in and aims the set at
// the dispatch address; 0 clears the destination. The members are updated at once.
uint32_t CMtBaseFSet::SetLoginState(uint32_t state) {
  m_dwLoginState = state;
  m_eLoginStep = state != 0 ? LoginStep::kLoggedIn : LoginStep::kIdle;
  SetDstIID(state != 0 ? kFSetDispatchIID : 0);
  SetDstNode(0);
  SyncSessionInfo();
  return 1;
}

std::string CMtBaseFSet::GetIp() const { return FSetIpText(m_dwRemoteIp); }

bool CMtBaseFSet::IsIdle() const { return m_dwDstNode == 0 && m_dwRemoteIp == 0; }

// ---- posting -------------------------------------------------------------------

uint32_t CMtBaseFSet::PostPlain(const CMtMsg& msg, uint32_t dstIID) const {
  auto buf = std::make_unique<uint8_t[]>(kFSetPostBufSize);
  // Goes in as the buffer's capacity and comes back as the encoded length, which the post and the
  // wipe then use.
  uint16_t len = uint16_t(kFSetPostBufSize - 1);
  if (!msg.Encode(buf.get(), len)) {
    MT_LOG_ERROR(kFSetMdl, "[CMtBaseFSet::PostPlain] encode failed, MsgID=%s", msg.GetMsgId().c_str());
    return GetErrCode(7);
  }
  const int rc = ZurPost(dstIID, kEvMtApiPlain, buf.get(), len, m_dwDstNode, m_dwSrcIID, 0, 2000);
  // The login's envelope carries the digest: no copy stays behind.
  mtWipeBytes(buf.get(), len);
  if (rc != 0) {
    MT_LOG_ERROR(kFSetMdl, "[CMtBaseFSet::PostPlain] post failed, MsgID=%s DstIID=%d DstNode=%d SrcIID=%d",
                 msg.GetMsgId().c_str(), int(dstIID), int(m_dwDstNode), int(m_dwSrcIID));
    return GetErrCode(8);
  }
  return 0;
}

// The older login goes to the gateway's instance 0, whereas the handshake and the newer login go
// to the set's own destination address.
uint32_t CMtBaseFSet::PostToAccess(const CMtMsg& msg) const { return PostPlain(msg, kFSetAccessAppIID); }

// ---- handshake and login ---------------------------------------------------------

bool CMtBaseFSet::StepAllows(LoginStep expected, const char* handler) const {
  // Application type 0 passes at every step, so the order is enforced only on remote sessions.
  // There, a handshake answer that arrives at kLoggedIn is logged and dropped.
  if (m_nAppType == 0 || m_eLoginStep == expected) return true;
  MT_LOG_WARN(kFSetMdl, "[CMtBaseFSet::%s] answer dropped: SessionID=%d is at login step %d, not %d", handler,
              int(SessionId()), int(m_eLoginStep), int(expected));
  return false;
}

void CMtBaseFSet::HandShakeReq() {
  SyncSessionInfo();
  // Set before the post, so that the answer meets the step it will be checked against.
  m_eLoginStep = LoginStep::kHandShake;
  CMtMsg req;
  req.SetMsgId(ev::Ev_MT_BLL_HandShake_Req);
  (void)PostPlain(req, m_dwDstIID);
  MT_LOG_INFO(kFSetMdl, "[CMtBaseFSet::HandShakeReq] DstID:%d, DstNode:%d, SrcId:%d ", int(m_dwDstIID),
              int(m_dwDstNode), int(m_dwSrcIID));
  // Started even when the post failed: its result is not looked at above, and the failure then
  // surfaces as a timeout in OnHandShakeTimeout.
  if (MtApiSetSessionTimer(SessionId(), kMtApiHandShakeTimer, kMtApiHandShakeMs) != 0) {
    MT_LOG_ERROR(kFSetMdl, "[CMtBaseFSet::HandShakeReq] timer %u not started, SessionID=%d",
                 unsigned(kMtApiHandShakeTimer), int(SessionId()));
  }
  MT_LOG_INFO(kFSetMdl, "[CMtBaseFSet::HandShakeReq]");
}

void CMtBaseFSet::FailLogin(const char* why) {
  MT_LOG_WARN(kFSetMdl, "[CMtBaseFSet::FailLogin] login of SessionID=%d ended: %s", int(SessionId()), why);
  // With the state at 0, OnDisconnect_Ntf posts no disconnect event when the node goes. The client
  // hears of a failed login once, through the result below.
  m_dwLoginState = 0;
  m_eLoginStep = LoginStep::kIdle;
  TMtcLoginRet_Api ret;
  // The zeroed record leaves dwResult at 0, which tells the observer that the login failed. The
  // user name shows which login it was.
  std::memset(&ret, 0, sizeof ret);
  FSetEmptyBaseInfo(ret.tLocal);
  FSetEmptyBaseInfo(ret.tKickee);
  std::memcpy(ret.tLocal.achUserName, m_tLoginParam.achUserName, sizeof ret.tLocal.achUserName - 1);
  (void)PostMsgToObserver(kMtApiEvLoginResult, &ret, nullptr, sizeof ret, 0);
  // The node's loss then ends the session (OnDisconnect_Ntf).
  if (m_dwDstNode != 0) ZurDisconnectTcpNode(m_dwDstNode);
  // ForgetKey leaves the node and addresses alone; the sync after it takes the key away from the
  // members too.
  ForgetKey();
  SyncSessionInfo();
}

uint32_t CMtBaseFSet::OnHandShake_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  // An answer without its body, or one out of step, returns before the timer is killed. The wait
  // goes on and can still end in the timeout.
  const auto* hs = msg != nullptr ? msg->GetBody<mt::THandShakeParam>(0) : nullptr;
  if (hs == nullptr) return 1;
  // A second answer, or one after the login, would give the set a key
  // that its members and the gateway do not share.
  if (!StepAllows(LoginStep::kHandShake, "OnHandShake_Rsp")) return 1;
  MT_LOG_INFO(kFSetMdl, "[CMtBaseFSet::OnHandShake_Rsp], enc_type=%d, digest_type=%d, pubpri_type=%d",
              int(hs->enc_type()), int(hs->digest_type()), int(hs->pubpri_type()));
  FSetDumpHex("nonce", hs->nonce());
  FSetDumpHex("pk", hs->pk());
  (void)MtApiKillSessionTimer(SessionId(), kMtApiHandShakeTimer);

  // The end markers (10, 3) are no client kind: a set without parameters
  // (or whose session ended) has nothing to log in with.
  if (m_tLoginParam.emAppType >= kFSetAppEnd || m_tLoginParam.emMode >= kFSetAuthEnd) {
    FailLogin("app type or mode outside its enumeration");
    return 1;
  }
  mt::TMtcLoginParam login;
  uint8_t cnonce[kFSetCnonceLen] = {};
  // The digest is computed over the gateway's nonce and this one, so the same password gives a
  // different digest at each login. Without random bytes no login is sent.
  if (mtGenRandBytes(cnonce, sizeof cnonce) != 1) {
    FailLogin("no random bytes for the client nonce");
    return 1;
  }
  login.set_cnonce(cnonce, sizeof cnonce);
  login.set_nonce(hs->nonce());
  login.set_app_type(mt::EmClientAppType(m_tLoginParam.emAppType));
  login.set_auth_type(mt::EmAuthType(m_tLoginParam.emMode));
  login.set_user_name(m_tLoginParam.achUserName);
  const size_t pwdLen = strnlen(m_tLoginParam.achPassword, sizeof m_tLoginParam.achPassword);
  // An empty password leaves the digest field unset instead of sending the digest of an empty
  // text.
  if (pwdLen != 0) {
    std::string digest;
    std::string pwd(m_tLoginParam.achPassword, pwdLen);
    const bool made = LoginClientDigest(uint32_t(hs->digest_type()), pwd, login.nonce(), login.cnonce(), digest);
    // Wiped before the result is looked at, so the failure path leaves no copy of the password
    // either.
    mtWipeString(&pwd);
    if (!made) {
      FailLogin("password digest not computed");
      return 1;
    }
    login.set_digest_pwd(digest);
    mtWipeString(&digest);
  }

  if (m_nAppType != 0) {
    // A remote client protects its traffic: a fresh key, wrapped with the
    // gateway's public key. Without a cipher for the offered type, or when
    // the key does not wrap, no login goes out.
    const uint32_t keyType = uint32_t(hs->enc_type());
    if (keyType != kMtKeyAes && keyType != kMtKeySm4) {
      mtWipeString(login.mutable_digest_pwd());
      FailLogin("the offered session cipher is not known");
      return 1;
    }
    uint8_t key[kFSetSessionKeyLen] = {};
    auto wrapped = std::make_unique<uint8_t[]>(kFSetWrappedMax);
    // Holds the buffer size on the way in and the wrapped length on the way out; 0 means that
    // nothing was wrapped.
    uint32_t wrappedLen = kFSetWrappedMax;
    const auto* pk = reinterpret_cast<const uint8_t*>(hs->pk().data());
    // A failed random generator sets the length to 0 and so shares the failure exit below. Public
    // key type 1 takes RSA, any other value SM2.
    if (mtGenRandBytes(key, sizeof key) != 1) {
      wrappedLen = 0;
    } else if (uint32_t(hs->pubpri_type()) == kFSetPubRsa) {
      EncRsaCode(pk, uint32_t(hs->pk().size()), key, sizeof key, wrapped.get(), &wrappedLen);
    } else {
      EncSm2Code(pk, uint32_t(hs->pk().size()), key, sizeof key, wrapped.get(), &wrappedLen);
    }
    if (wrappedLen == 0 || wrappedLen > kFSetWrappedMax) {
      mtWipeBytes(key, sizeof key);
      mtWipeString(login.mutable_digest_pwd());
      FailLogin("the session key could not be wrapped");
      return 1;
    }
    login.set_enc_key(wrapped.get(), wrappedLen);
    const uint16_t keyLen = kFSetSessionKeyLen;
    // The set deciphers the gateway's answer with it at once; the members
    // get it with the login's result.
    SetSessionInfo(m_dwSessionTag, m_dwSrcIID, m_dwDstNode, m_dwDstIID, key, &keyLen, keyType);
    mtWipeBytes(key, sizeof key);
  }

  CMtMsg req;
  req.SetMsgId(ev::Ev_MT_BLL_NewMtcLogin_Req);
  req.AddBody(login);
  // The message has its own copy of the login, so the digest exists twice. This copy goes now; the
  // one inside the message is wiped only after PostPlain has encoded it.
  mtWipeString(login.mutable_digest_pwd());
  const uint32_t rc = PostPlain(req, m_dwDstIID);
  // From here on a second handshake answer on a remote session no longer matches the step and is
  // dropped.
  m_eLoginStep = LoginStep::kLogin;
  if (auto* sent = req.GetMutableBody<mt::TMtcLoginParam>(0)) mtWipeString(sent->mutable_digest_pwd());
  MT_LOG_INFO(kFSetMdl, "[CMtBaseFSet::OnHandShake_Rsp] user_name=%s, app_type=%d, auth_type=%d",
              login.user_name().c_str(), int(login.app_type()), int(login.auth_type()));
  FSetDumpHex("conce", login.cnonce());
  // The wrapped key is key material: only its length is logged.
  MT_LOG_INFO(kFSetMdl, "enc_key: (%u bytes)", unsigned(login.enc_key().size()));
  // Called after the step was set to kLogin, because FailLogin puts it back to kIdle; the other
  // way round a failed session would go on waiting for an answer.
  if (rc != 0) FailLogin("the login could not be posted");
  return 1;
}

int CMtBaseFSet::OnHandShakeTimeout(CMessage*) {
  if (m_nAppType == 0) {
    // The in-process gateway did not answer: the session counts as logged in.
    m_dwLoginState = 1;
    return 1;
  }
  // The timer's message may already be queued when the answer arrives, and killing the timer does
  // not take it back; the step decides instead.
  if (m_eLoginStep != LoginStep::kHandShake) return 1;  // answered meanwhile
  if (!MtBaseFSetLegacyLoginAllowed()) {
    FailLogin("no handshake answer within 4000 ms");
    return 1;
  }
  // The older login (compatibility setting): the password as unsalted MD5.
  mt::TUserFullInfo user;
  user.set_user_name(m_tLoginParam.achUserName);
  // Room for 32 hex digits and the terminator; only the digits are sent.
  char hex[33] = {};
  mtMd5HexStr(reinterpret_cast<const uint8_t*>(m_tLoginParam.achPassword),
              uint32_t(strnlen(m_tLoginParam.achPassword, sizeof m_tLoginParam.achPassword)), hex);
  user.set_password(hex, 32);
  mtWipeBytes(hex, sizeof hex);
  // The older login knows two client kinds here: application type 2 is sent as 2, any other as 1.
  user.set_mtc_type(m_tLoginParam.emAppType == kFSetMtcPcdv ? mt::EmMtcType(kFSetMtcPcdv) : mt::EmMtcType(kFSetMtcMtc));
  CMtMsg req;
  req.SetMsgId(ev::Ev_MT_BLL_MTCLogin_Req);
  req.AddBody(user);
  mtWipeString(user.mutable_password());
  // Lets OnMTCLogin_Rsp accept the answer; OnNewMtcLogin_Rsp would drop one that arrives at this
  // step.
  m_eLoginStep = LoginStep::kOlderLogin;
  const uint32_t rc = PostToAccess(req);
  // The message's own copy of the password hash is wiped once it has been posted, like the local
  // one above.
  if (auto* sent = req.GetMutableBody<mt::TUserFullInfo>(0)) mtWipeString(sent->mutable_password());
  return int(rc);
}

uint32_t CMtBaseFSet::OnNewMtcLogin_Rsp(CMtMsg* msg, uint32_t, uint32_t srcNode) {
  MT_LOG_INFO(kFSetMdl, "[CMtUser::OnNewMtcLogin_Rsp] begin...... ");
  const auto* r = msg != nullptr ? msg->GetBody<mt::TMtcLoginRet>(0) : nullptr;
  if (r == nullptr) return 1;
  // On a remote session only the answer to the login that the handshake
  // let go out counts (it came sealed with the key sent in it).
  if (!StepAllows(LoginStep::kLogin, "OnNewMtcLogin_Rsp")) return 1;
  // MessageStep raises this flag while it delivers an unsealed answer to a set that holds a key.
  // Such an answer may refuse the login but not grant it. State and step stay as they are, so a
  // sealed answer can still complete the login.
  if (r->result() && MtApiDeliveringPlainOnKeyed()) {
    MT_LOG_WARN(kFSetMdl, "[CMtBaseFSet::OnNewMtcLogin_Rsp] plain login success dropped: SessionID=%d holds a key",
                int(SessionId()));
    return 1;
  }
  m_dwLoginState = r->result() ? 1 : 0;
  m_eLoginStep = r->result() ? LoginStep::kLoggedIn : LoginStep::kIdle;
  TMtcLoginRet_Api ret;
  std::memset(&ret, 0, sizeof ret);
  ret.dwResult = m_dwLoginState;
  FSetToApi(r->local(), ret.tLocal);
  ret.bKickOther = r->is_kickother() ? 1 : 0;
  if (r->is_kickother()) {
    FSetToApi(r->kickee(), ret.tKickee);
  } else {
    // Nobody was kicked, so the record carries the end markers and not a client of kind 0.
    FSetEmptyBaseInfo(ret.tKickee);
  }
  ret.bUserIsExist = r->user_is_exist() ? 1 : 0;
  ret.dwLoginErrCount = r->user_login_error_count();
  ret.dwLoginTime = r->user_login_time();
  ret.dwMaxLoginCount = r->user_max_login_count();
  ret.dwMaxLockTime = r->user_max_lock_time();
  ret.dwLoginErrReason = uint32_t(r->user_login_error_reason());
  // The members hold the session's information (and a refused login's key
  // is gone) before the client hears of the result: a client that posts
  // at once posts with it, and nothing writes it while the client's thread
  // reads it.
  if (!r->result()) ForgetKey();
  SyncSessionInfo();
  (void)PostMsgToObserver(kMtApiEvLoginResult, &ret, nullptr, sizeof ret, 0);
  // Closed after the result was posted. The login state is already 0, so the node's loss adds no
  // disconnect event; node 0 has no connection to close.
  if (!r->result() && srcNode != 0) ZurDisconnectTcpNode(srcNode);
  MT_LOG_INFO(kFSetMdl, "[CMtUser::OnNewMtcLogin_Rsp] %s", DescribeRecord(*r, {.single_line = true}).c_str());
  return 1;
}

uint32_t CMtBaseFSet::OnMTCLogin_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* r = msg != nullptr ? msg->GetBody<mt::TUserReqResult>(0) : nullptr;
  if (r == nullptr) return 0;
  if (!StepAllows(LoginStep::kOlderLogin, "OnMTCLogin_Rsp")) return 0;
  // Here 0 means success, the reverse of the result flag in the newer login's answer.
  if (r->user_req_result() == 0) {
    m_dwLoginState = 1;
    m_eLoginStep = LoginStep::kLoggedIn;
    // Done before the observer hears of the result, so that a client posting at once finds its
    // members up to date.
    SyncSessionInfo();
  } else {
    m_dwLoginState = 0;
    m_eLoginStep = LoginStep::kIdle;
  }
  MT_LOG_INFO(kFSetMdl, "[CMtUser::OnMTCLogin_Rsp]  %d ................\n", int(r->user_info().mtc_type()));
  MT_LOG_INFO(kFSetMdl, "[CMtUser::OnMTCLogin_Rsp] exist = %d,cnt = %d,time = %d \n", int(r->user_is_exist()),
              int(r->user_login_error_count()), int(r->user_login_time()));
  TMtcLoginRet_Api ret;
  std::memset(&ret, 0, sizeof ret);
  ret.dwResult = m_dwLoginState;
  FSetCopyText(ret.tLocal.achUserName, r->user_info().user_name());
  ret.bUserIsExist = r->user_is_exist() ? 1 : 0;
  ret.dwLoginErrCount = r->user_login_error_count();
  ret.dwLoginTime = r->user_login_time();
  (void)PostMsgToObserver(kMtApiEvLoginResult, &ret, nullptr, sizeof ret, 0);
  return 1;
}

// ---- kick, version ----------------------------------------------------------------

uint32_t CMtBaseFSet::OnHaveBeenKicked_Ntf(CMtMsg* msg, uint32_t, uint32_t srcNode) {
  // Closed before the bodies are checked, so a kick without them still ends the connection. The
  // login state is left set, and OnDisconnect_Ntf therefore reports the disconnect after the kick.
  if (srcNode != 0) ZurDisconnectTcpNode(srcNode);
  const auto* local = msg != nullptr ? msg->GetBody<mt::TMtcBaseInfo>(0) : nullptr;
  // Body 0 describes the client that was kicked, body 1 the one that took its place.
  const auto* kicker = msg != nullptr ? msg->GetBody<mt::TMtcBaseInfo>(1) : nullptr;
  if (local == nullptr || kicker == nullptr) return 1;
  TMtcKickedInfo_Api info;
  std::memset(&info, 0, sizeof info);
  FSetToApi(*local, info.tLocalInfo);
  info.bKicked = 1;
  FSetToApi(*kicker, info.tKickerInfo);
  auto buf = std::make_unique<TMtApiMsgBuf>();
  std::memset(buf.get(), 0, sizeof *buf);
  std::memcpy(buf->abyData, &info, sizeof info);
  buf->wLen = sizeof info;
  (void)PostMsgToObserver(kMtApiEvKicked, *buf);
  MT_LOG_INFO(kFSetMdl, "[CMtUser::OnHaveBeenKicked_Ntf] localName=%s, local_emAppType=%d, kicker_name=%s",
              info.tLocalInfo.achUserName, int(info.tLocalInfo.emAppType), info.tKickerInfo.achUserName);
  return 1;
}

uint32_t CMtBaseFSet::OnGetMTVersionInfo_Rsp(CMtMsg* msg, uint32_t, uint32_t srcNode) {
  // Read before the disconnect, while the node can still be asked for its address. Without a
  // source node the address stays 0.
  const uint32_t ip = srcNode != 0 ? ZurNodeIpGet(srcNode) : 0;
  if (srcNode != 0) ZurDisconnectTcpNode(srcNode);
  const auto* ver = msg != nullptr ? msg->GetBody<mt::TMtVersionInfo>(0) : nullptr;
  const auto* list = msg != nullptr ? msg->GetBody<mt::TMtcBaseInfoList>(1) : nullptr;
  // The connection served only this question and is closed by now, even when the answer cannot be
  // used.
  if (ver == nullptr || list == nullptr) return 0;
  auto rsp = std::make_unique<TMtGetMTInfoRsp_Api>();
  std::memset(rsp.get(), 0, sizeof *rsp);
  FSetCopyText(rsp->achMtIP, FSetIpText(ip));
  FSetCopyText(rsp->achVersion, ver->version());
  rsp->dwModel = uint32_t(ver->model());
  rsp->bSupportSm = ver->is_support_sm() ? 1 : 0;
  // Entries that the answer does not fill keep the end markers, so they cannot be taken for
  // clients of kind 0.
  for (MtcBaseInfo_Api& e : rsp->tMtcList.atMtcList) FSetEmptyBaseInfo(e);
  (void)Pb2Api_GetMTVersionInfo(list, &rsp->tMtcList);  // at most 16, the count clipped
  (void)PostMsgToObserver(kMtApiEvMtInfo, rsp.get(), nullptr, sizeof *rsp, 0);
  MT_LOG_INFO(kFSetMdl, "[CMtUser::OnGetMTVersionInfo_Rsp] achMtIP:%s, ptVerInfo: %s ", rsp->achMtIP,
              DescribeRecord(*ver, {.single_line = true}).c_str());
  return 1;
}

uint32_t CMtBaseFSet::GetMTInfoReq() {
  // No handshake comes before this request, so the addresses set by GetMtVersionInfoReq are passed
  // to the members here.
  SyncSessionInfo();
  CMtMsg req;
  req.SetMsgId(ev::Ev_MT_BLL_GetMTInfo_Req);
  return PostPlain(req, m_dwDstIID);
}

// ---- connection ---------------------------------------------------------------------

uint32_t CMtBaseFSet::ConnectMt(const TMtCreateSessionParam_Api& param) {
  // A connected set is refused, not reconnected; DisConnectMt has to come first.
  if (!IsIdle()) {
    MT_LOG_ERROR(kFSetMdl, "[CMtBaseFSet::ConnectMt]ERR_MTAPI_BS_ALREADY_CONNECTED\n");
    return GetErrCode(4);
  }
  // One byte longer than the field, so an address that fills it completely is still terminated for
  // inet_pton.
  char address[sizeof param.achMtIp + 1] = {};
  std::memcpy(address, param.achMtIp, sizeof param.achMtIp);
  in_addr ip{};
  const uint16_t port = param.wPort != 0 ? param.wPort : kFSetDefaultPort;
  uint32_t node = 0;
  // Text that is no dotted IPv4 leaves the node at 0 and takes the same error path as a failed
  // connection.
  if (inet_pton(AF_INET, address, &ip) == 1) node = ZurConnectTcpNode(ip.s_addr, port, 5, 10, 20000, nullptr, 0);
  // Address and node are set together: after a failure both are 0, IsIdle holds, and ConnectMt can
  // be called again.
  m_dwRemoteIp = node != 0 ? ip.s_addr : 0;
  SetDstNode(node);
  if (node == 0) {
    MT_LOG_ERROR(kFSetMdl, "[CMtBaseFSet::ConnectMt]ERR_MTAPI_BS_CONNECT_FAILED\n");
    return GetErrCode(5);
  }
  (void)ZurNodeDiscCBRegQ(node, kMtAccessApp, SessionId());
  (void)ZurNodeDiscCBRegQ(node, kMtApiApp, SessionId());
  MT_LOG_INFO(kFSetMdl, "[CMtBaseFSet::ConnectMt]MtLoginReq success(%d)...\n", 0);
  return 0;
}

uint32_t CMtBaseFSet::DisConnectMt(int check) {
  MT_LOG_INFO(kFSetMdl, "[CMtBaseFSet::DisConnectMt]  disconnect.........\n");
  // Only a check of 1 makes an idle set an error; with 0 the clean-up below runs and the observer
  // is told in any case.
  if (check == 1 && IsIdle()) return GetErrCode(6);
  const uint16_t sessionId = SessionId();
  if (m_dwDstNode != 0) ZurDisconnectTcpNode(m_dwDstNode);
  (void)MtApiKillSessionTimer(sessionId, kMtApiHandShakeTimer);
  m_dwRemoteIp = 0;
  m_dwLoginState = 0;
  m_eLoginStep = LoginStep::kIdle;
  MT_LOG_INFO(kFSetMdl, "[CMtBaseFSet::DisConnectMt] wSrcInsId = %d\n", int(sessionId));
  (void)PostMsgToObserver(kMtApiEvDisconnected, nullptr, nullptr, 0, 0);
  // Comes after the observer was told, and takes addresses, node and key from the set and its
  // members.
  ClearSessionInfo();
  WipeLoginParam();
  return 0;
}

int CMtBaseFSet::OnDisconnect_Ntf(CMessage*) {
  // Taken before ClearSessionInfo resets the addresses, because MtApiAppSessionLost is called with
  // it afterwards.
  const uint16_t sessionId = SessionId();
  m_dwRemoteIp = 0;
  MT_LOG_INFO(kFSetMdl, "[CMtBaseFSet::OnDisconnect_Ntf] wSrcInsId = %d\n", int(sessionId));
  // Only a logged-in session reports the loss. A failed login has already had its result, and a
  // version request never logs in.
  if (m_dwLoginState != 0) (void)PostMsgToObserver(kMtApiEvDisconnected, nullptr, nullptr, 0, 0);
  m_dwLoginState = 0;
  m_eLoginStep = LoginStep::kIdle;
  (void)MtApiKillSessionTimer(sessionId, kMtApiHandShakeTimer);
  WipeLoginParam();
  ClearSessionInfo();
  {
    // The delivery holds its own reference: the set outlives the release.
    std::lock_guard<std::mutex> g(g_fset_moduleLock);
    MtApiAppSessionLost(sessionId);
  }
  MT_LOG_INFO(kFSetMdl, "[CMtBaseFSet::OnDisconnect_Ntf] ZUR disconnect...\n");
  return 1;
}

// ---- subscription ----------------------------------------------------------------------

uint32_t CMtBaseFSet::SubscribeMsg() {
  // The list object is kept between calls; without the clear, a second call would send 694 names
  // instead of 347.
  m_ptSubs->Clear();
  for (const char* name : kFSetBaseSubscribeNames) m_ptSubs->add_msgid(name);
  CMtMsg cmd;
  cmd.SetMsgId(ev::Ev_MT_Subscribe_Cmd);
  cmd.AddBody(*m_ptSubs);
  (void)PostMsgToDispatch(cmd);  // a failure is logged there
  return 0;
}
