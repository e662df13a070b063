// The APS login state machine, first half: the main login object with its
// route table and dispatch, the login command, the platform-information
// exchange and the go-to-login step. The results, retries, re-logins and the
// logout are in mtapsloginresult.cpp.
//
// Every request leaves through SendRequest, and every answer comes back as
// one notification to self. A new login command closes the web-API client's
// transfers; their answers (code 0) still arrive afterwards, and the
// dispatch drops them so that they cannot take the new login's addresses.

#include "mtapsloginbase.h"

#include <json/json.h>

#include <array>
#include <cstring>
#include <string_view>

#include "mtaps.h"
#include "mtapscommon.h"
#include "mtapsdataconvert.h"
#include "mtapshttpadp.h"
#include "mtapskeepalive.h"
#include "mtapslogindigest.h"
#include "mtapsloginnormal.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtutils/mtutils.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"
#include "webapi/loweibo.h"

// ---------------------------------------------------------------- statics

std::deque<mt::TMtAPSSvr> CMtApsLoginBase::m_queApsLogin;
uint32_t CMtApsLoginBase::m_bApsExit = 0;
uint32_t CMtApsLoginBase::m_bChangeAps = 0;
uint32_t CMtApsLoginBase::m_bLoginBackUp = 0;
uint32_t CMtApsLoginBase::m_bPlatInfoReqSent = 0;
uint32_t CMtApsLoginBase::m_bUpdateLastSuccess = 0;
uint32_t CMtApsLoginBase::m_bEnableLDAP = 0;
uint32_t CMtApsLoginBase::m_emPlatform = 0;
bool CMtApsLoginBase::m_bBussMt = false;
mt::TMtAPSSvrAddr CMtApsLoginBase::m_tLastApsSvrAddr;
mt::TMtAPSSvr CMtApsLoginBase::m_tCurApsSvr;
mt::TMtApsLoginErrcode CMtApsLoginBase::g_tApsLoginErrcode;
mt::TMTSrvInfoFromAps CMtApsLoginBase::m_tSrvInfoFromAps;
std::string CMtApsLoginBase::m_strToken;
uint32_t CMtApsLoginBase::m_dwKeepAliveDuration = 0;
std::string CMtApsLoginBase::m_strPlatformVer;
uint32_t CMtApsLoginBase::m_emResourceType = 2;
std::map<uint32_t, mt::TMtAPSAddrCfg> CMtApsLoginBase::m_mapBackUpAps;
std::map<uint32_t, mt::TMTServerAddress> CMtApsLoginBase::m_mapDelayedSrvs;

namespace {

constexpr std::string_view kErrorIdKey = "m_dwErrorId";

// ---------------------------------------------------------------- route table

const TMtMsgRoute<CMtApsLoginBase> kLoginRoutes[] = {
    {ev::Ev_MT_LoginApsSvr_Cmd, &CMtApsLoginBase::OnLoginApsServerWithParam},
    {ev::Ev_MT_LogoutApsSvr_Cmd, &CMtApsLoginBase::OnLogoutApsServer},
    {ev::Ev_MT_GotoLoginAps, &CMtApsLoginBase::OnGotoLoginAps},
    {ev::Ev_MT_ChangeAps_Ntf, &CMtApsLoginBase::OnChangeApsNtf},
    {ev::Ev_MT_ApsPlatInfo_Ntf, &CMtApsLoginBase::OnApsPlatInfoNtf},
    {ev::Ev_MT_LoginApsSvr_Rsp, &CMtApsLoginBase::OnLoginApsServerRsp},
    {ev::Ev_MT_LoginApsWhenRegUnreachable_Cmd, &CMtApsLoginBase::LoginApsWhenRegUnreachable},
};
const TMtTimerRoute<CMtApsLoginBase> kLoginTimers[] = {
    {kApsTimerLoginAgain, &CMtApsLoginBase::OnLoginApsTimeOut},
    {kApsTimerLoginNext, &CMtApsLoginBase::OnLoginNextApsTimeOut},
    {kApsTimerSrvChange, &CMtApsLoginBase::OnSrvChangeDelayTimeOut},
};

// ---------------------------------------------------------------- answers in flight

// The answer of each kind of request: the callback it was started with and
// the notification the HTTP binding posts for it.
struct TLoginReplyKind {
  ApsHttpCallback callback;
  const char* notify;
};
const TLoginReplyKind kLoginReplyKinds[] = {
    {&CMtApsHttpAdp::OnCBPlatInfo, ev::Ev_MT_ApsPlatInfo_Ntf},
    {&CMtApsHttpAdp::OnCBLoginApsByNormal, ev::Ev_MT_ApsLogin_Normal_Ntf},
    {&CMtApsHttpAdp::OnCBLoginApsByDigest, ev::Ev_MT_ApsLogin_Digest_Ntf},
    {&CMtApsHttpAdp::OnCBApsKeepAlive, ev::Ev_MT_ApsKeepAlive_Ntf},
};
constexpr size_t kLoginReplyKindCount = std::size(kLoginReplyKinds);

// Per kind: requests started whose answer has not been handled yet, and how
// many of those belong to a login that a newer login command replaced. The
// web-API client calls back exactly once per started request.
struct TLoginRepliesInFlight {
  std::array<uint32_t, kLoginReplyKindCount> inFlight{};
  std::array<uint32_t, kLoginReplyKindCount> stale{};
};
TLoginRepliesInFlight g_tLoginReplies;

// Index of the kind, or kLoginReplyKindCount.
size_t LoginReplyKindOf(ApsHttpCallback callback) {
  for (size_t i = 0; i < kLoginReplyKindCount; ++i) {
    if (kLoginReplyKinds[i].callback == callback) return i;
  }
  return kLoginReplyKindCount;
}

size_t LoginReplyKindOf(const std::string& name) {
  for (size_t i = 0; i < kLoginReplyKindCount; ++i) {
    if (name == kLoginReplyKinds[i].notify) return i;
  }
  return kLoginReplyKindCount;
}

// The answer arrives: false when it answers a request of a replaced login.
bool LoginTakeReply(size_t kind) {
  uint32_t& inFlight = g_tLoginReplies.inFlight[kind];
  uint32_t& stale = g_tLoginReplies.stale[kind];
  if (inFlight > 0) --inFlight;
  if (stale == 0) return true;
  --stale;
  return false;
}

// Every answer still to come belongs to the replaced login.
void LoginMarkRepliesStale() { g_tLoginReplies.stale = g_tLoginReplies.inFlight; }

// The same for the keep-alive's answers alone.
void LoginMarkKeepAliveStale() {
  const size_t kind = LoginReplyKindOf(&CMtApsHttpAdp::OnCBApsKeepAlive);
  if (kind < kLoginReplyKindCount) g_tLoginReplies.stale[kind] = g_tLoginReplies.inFlight[kind];
}

// ---------------------------------------------------------------- helpers

constexpr char kLoginKeyLoginParam[] = "emMt_Cfg_ApsLoginParam";
constexpr char kLoginKeyBussMt[] = "emMt_Rt_IsBusiSecSoftMt";
constexpr char kLoginKeyCallInfo[] = "emMt_Rt_CallInfo";
constexpr char kLoginKeyCurAps[] = "emMt_Rt_CurAPS";
constexpr char kLoginKeySupportProtocol[] = "emMt_Rt_SupportConfProtocol";
constexpr char kLoginKeyPlatformType[] = "emMt_Rt_PlatformType";
constexpr uint32_t kLoginPlatInfoDefaultPort = 60080;
constexpr size_t kLoginPlatInfoQueryMax = 512;

bool LoginReadBussMt() {
  mt::TBOOL32 value;
  if (mtDscGetData(kLoginKeyBussMt, &value) != 0) value.Clear();
  return value.value();
}

void LoginWritePlatformType(uint32_t platform, bool https) {
  mt::TPlatformType type;
  type.set_em_platform(static_cast<mt::EmPlatform>(platform));
  type.set_https(https);
  if (mtDscSetData(kLoginKeyPlatformType, &type) != 0) {
    MT_LOG_ERROR(kMdlMtAps, "[CMtApsLoginBase] write %s failed", kLoginKeyPlatformType);
  }
}

const char* LoginPlatformName(uint32_t platform) {
  if (!mt::EmPlatform_IsValid(static_cast<int>(platform))) return "unknown";
  return mt::EmPlatform_Name(static_cast<mt::EmPlatform>(platform)).c_str();
}

}  // namespace

bool ApsContextOf(const std::string& contextBytes, TApsReqContext* context) {
  if (context == nullptr || contextBytes.size() < sizeof(TApsReqContext)) return false;
  std::memcpy(context, contextBytes.data(), sizeof(TApsReqContext));
  return true;
}

// ---------------------------------------------------------------- construction

CMtApsLoginBase::CMtApsLoginBase(CInstance* owner) : CAbstractMsgHandler(owner) {
  m_bApsExit = 0;
  m_bBussMt = false;
}

CMtApsLoginBase::~CMtApsLoginBase() {
  delete m_pcKeepAlive;
  delete m_pcLoginDigest;
  delete m_pcLoginNormal;
}

void CMtApsLoginBase::Init(CInstance* owner) {
  if (m_pcLoginNormal == nullptr) {
    m_pcLoginNormal = new CMtApsLoginNormal(owner);
    m_pcLoginNormal->BuildMsgMap();
  }
  if (m_pcLoginDigest == nullptr) {
    m_pcLoginDigest = new CMtApsLoginDigest(owner);
    m_pcLoginDigest->BuildMsgMap();
  }
  if (m_pcKeepAlive == nullptr) {
    m_pcKeepAlive = new CMtApsKeepAlive(owner, this);
    m_pcKeepAlive->BuildMsgMap();
  }
  CMtApsLoginBase::BuildMsgMap();
  (void)LoadLastSuccessApsAddrCfg();
  mt::TU32 protocols;
  protocols.set_value(kApsSupportAll);
  if (mtDscSetData(kLoginKeySupportProtocol, &protocols) != 0) {
    MT_LOG_ERROR(kMdlMtAps, "[CMtApsLoginBase::Init] write %s failed", kLoginKeySupportProtocol);
  }
  m_bBussMt = LoginReadBussMt();
  MT_LOG_INFO(kMdlMtAps, "[CMtApsLoginBase::Init] bBussMt=%d ", m_bBussMt ? 1 : 0);
}

void CMtApsLoginBase::BuildMsgMap() { (void)RegRoutes(kLoginRoutes, kLoginTimers); }

// ---------------------------------------------------------------- dispatch

uint32_t CMtApsLoginBase::HandleMsg(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  if (msg == nullptr) return 0;
  const bool isMain = m_pcLoginNormal != nullptr;
  if (isMain) {
    const size_t kind = LoginReplyKindOf(msg->GetMsgId());
    if (kind < kLoginReplyKindCount && !LoginTakeReply(kind)) {
      MT_LOG_INFO(kMdlMtAps, "[CMtApsLoginBase::HandleMsg] %s answers a replaced login, dropped",
                   msg->GetMsgId().c_str());
      return 1;
    }
  }
  if (const uint32_t ret = CAbstractMsgHandler::HandleMsg(msg, srcId, srcNode); ret != 0) return ret;
  if (m_pcKeepAlive != nullptr && m_pcKeepAlive->HandleMsg(msg, srcId, srcNode) != 0) return 1;
  if (m_pcLoginNormal != nullptr && m_pcLoginNormal->HandleMsg(msg, srcId, srcNode) != 0) return 1;
  if (m_pcLoginDigest != nullptr && m_pcLoginDigest->HandleMsg(msg, srcId, srcNode) != 0) return 1;
  return 0;
}

int CMtApsLoginBase::HandleMsg(CMessage* msg) {
  if (msg == nullptr) return 0;
  if (const int ret = CAbstractMsgHandler::HandleMsg(msg); ret != 0) return ret;
  if (m_pcKeepAlive != nullptr && m_pcKeepAlive->HandleMsg(msg) != 0) return 1;
  if (m_pcLoginNormal != nullptr && m_pcLoginNormal->HandleMsg(msg) != 0) return 1;
  if (m_pcLoginDigest != nullptr && m_pcLoginDigest->HandleMsg(msg) != 0) return 1;
  return 0;
}

// ---------------------------------------------------------------- requests

int CMtApsLoginBase::SendRequest(const std::string& url, const std::string& query, int method,
                                 ApsHttpCallback callback, const TApsReqContext* context,
                                 const t_wbDigestAuth* digest) {
  CMtApsHttpAdp* adp = CMtApsHttpAdp::GetInstance();
  const int ret = adp != nullptr ? adp->SendHttpRequest(url, query, method, callback, context, digest) : -1;
  if (ret != 0) {
    // The URL carries no query here (a GET's query is appended by the client).
    MT_LOG_ERROR(kMdlMtAps, "[CMtApsLoginBase::SendRequest] url:%s, dwRet:%d ", url.c_str(), ret);
    return ret;
  }
  if (const size_t kind = LoginReplyKindOf(callback); kind < kLoginReplyKindCount) {
    ++g_tLoginReplies.inFlight[kind];
  }
  return 0;
}

void CMtApsLoginBase::LoginAps(const mt::TMtApsLoginParam& /*param*/) {}

// ---------------------------------------------------------------- login command

uint32_t CMtApsLoginBase::OnLoginApsServerWithParam(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  MT_LOG_INFO(kMdlMtAps, "[CMtApsLoginBase::OnLoginApsServerWithParam] begin ");
  m_bApsExit = 0;
  const mt::TMtApsLoginParam* param = msg->GetBody<mt::TMtApsLoginParam>(0);
  if (param == nullptr) {
    MT_LOG_WARN(kMdlMtAps, "[CMtApsLoginBase::OnLoginApsServerWithParam] no TMtApsLoginParam body, dropped");
    return 1;
  }
  m_bBussMt = LoginReadBussMt();
  if (mtDscSetData(kLoginKeyLoginParam, param) != 0) {
    MT_LOG_ERROR(kMdlMtAps, "[CMtApsLoginBase::OnLoginApsServerWithParam] write %s failed", kLoginKeyLoginParam);
  }
  MT_LOG_DEBUG(kMdlMtAps, "[CMtApsLoginBase::OnLoginApsServerWithParam] %s, bussMt=%d ",
               DescribeRecord(*param, {.single_line = true}).c_str(), m_bBussMt ? 1 : 0);
  if (!IsCallIdle()) {
    MT_LOG_WARN(kMdlMtAps, "[CMtApsLoginBase::OnLoginApsServerWithParam] call_state not idle, return ");
    return 1;
  }
  mt::TMtSvrType type;
  type.set_req_sqn(0);
  type.set_server_type(mt::emAPS);
  InitApsLoginQueue(type);
  // The walk of an earlier command ends here, its timed steps with it.
  EndRetryWalk();
  KillTimer(kApsTimerLoginNext);
  // Closing is synchronous: the answers of the closed requests are already
  // posted (code 0) and belong to the login this command replaces. No wait
  // is needed after it.
  CMtApsHttpAdp::CloseAllTransfers();
  LoginMarkRepliesStale();
  m_bPlatInfoReqSent = 0;
  GetApsPlatInfoCmd(param->username());
  return 1;
}

// ---------------------------------------------------------------- platform information

void CMtApsLoginBase::GetApsPlatInfoCmd(const std::string& userName) {
  if (m_queApsLogin.empty()) {
    MT_LOG_INFO(kMdlMtAps, "[GetApsPlatInfoCmd] m_queApsLogin is empty");
    return;
  }
  const mt::TMtAPSSvr head = m_queApsLogin.front();
  uint32_t isIpv4 = 0;
  std::string host;
  mt::TMtAPSSvrAddr addr;
  SetCurApsFromCfgSvr(head, &isIpv4, &host, &addr);
  if (m_bPlatInfoReqSent != 0) return;
  m_bPlatInfoReqSent = 1;

  const uint32_t port = addr.aps_login_port() != 0 ? addr.aps_login_port() : kLoginPlatInfoDefaultPort;
  const std::string url = ApsFormatUrl(false, host, isIpv4, port, "/v5/aps/platinfo");
  char query[kLoginPlatInfoQueryMax] = {};
  const bool queryFits = loWeibo_query_append(query, sizeof(query), "UserName", userName.c_str()) == 0;
  MT_LOG_INFO(kMdlMtAps, "[GetApsPlatInfoCmd] request: %s", url.c_str());
  if (queryFits && SendRequest(url, query, kWbMethodGet, &CMtApsHttpAdp::OnCBPlatInfo, &m_tReqContext, nullptr) == 0) {
    return;
  }
  if (!queryFits) MT_LOG_ERROR(kMdlMtAps, "[GetApsPlatInfoCmd] user name does not fit the query");
  // Not started: no answer will come. The attempt on this head fails as a
  // transfer without answer would (code 0).
  mt::TMtApsLoginErrcode result;
  result.set_is_sucess(false);
  result.set_http_errcode(0);
  SetApsLoginErrcode(result);
  m_bPlatInfoReqSent = 0;
  (void)PopApsLoginQueue();
  PostLoginApsSvrRsp(true, m_tReqContext.req_sqn, result);
}

uint32_t CMtApsLoginBase::OnApsPlatInfoNtf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const mt::THttpCBParam* param = msg->GetBody<mt::THttpCBParam>(0);
  if (param == nullptr) {
    MT_LOG_WARN(kMdlMtAps, "[OnApsPlatInfoNtf] no THttpCBParam body, dropped");
    return 1;
  }
  MT_LOG_INFO(kMdlMtAps, "[OnApsPlatInfoNtf] nError=%d, dwCode=%d ", param->error(), static_cast<int>(param->code()));
  if (m_bApsExit != 0) {
    MT_LOG_WARN(kMdlMtAps, "[OnApsPlatInfoNtf] m_bApsExit is true, return ");
    return 1;
  }
  mt::TMtApsLoginErrcode result;
  result.set_is_sucess(false);
  result.set_http_errcode(param->code());

  if (!param->body_data().empty() && param->body_len() != 0 && param->code() == 200) {
    Json::Value parsed;
    const Json::Value& root = parsed;
    const Json::Value* errorId = nullptr;
    int64_t id = 0;
    bool usable = CMtApsDataConvert::PreParseHttpCBParam(param->body_data().data(),
                                                         static_cast<uint32_t>(param->body_data().size()), &parsed);
    if (usable) {
      errorId = root.find(kErrorIdKey.data(), kErrorIdKey.data() + kErrorIdKey.size());
      if (errorId != nullptr && !ApsJsonInt(*errorId, &id)) {
        MT_LOG_ERROR(kMdlMtAps, "[OnApsPlatInfoNtf] m_dwErrorId is not an integer ");
        usable = false;
      }
    }
    if (usable) usable = IsOkApsErrId(static_cast<uint32_t>(id), &result);
    if (usable) {
      m_bEnableLDAP = 0;
      const Json::Value& auth = root["authentication"];
      if (!auth.isArray()) {
        MT_LOG_WARN(kMdlMtAps, "[OnApsPlatInfoNtf] authentication is not array ");
      } else {
        for (Json::ArrayIndex i = 0; i < auth.size(); ++i) {
          const Json::Value& item = auth[i];
          if (!item.isObject()) {
            MT_LOG_WARN(kMdlMtAps, "[OnApsPlatInfoNtf] authentication[%d] is not object ", static_cast<int>(i));
            continue;
          }
          int64_t authType = -1;
          if (!ApsJsonInt(item["auth_type"], &authType)) authType = -1;
          const Json::Value& encType = item["enc_type"];
          int64_t enc0 = -1;
          const bool encCounts = encType.isArray() && !encType.empty() && ApsJsonInt(encType[0], &enc0);
          if (authType == 0 && encCounts && enc0 == 0) {
            m_bEnableLDAP = 1;
            MT_LOG_INFO(kMdlMtAps, "[OnApsPlatInfoNtf] platform enable the LDAP ");
            break;
          }
        }
      }
      int64_t sino = 0;
      if (ApsJsonInt(root["sino_encrypt"], &sino)) {
        uint32_t platform = sino != 0 ? mt::emBUSS_PLATFORM : mt::emCOMM_PLATFORM;
        bool https = sino == 0;
        if (m_bEnableLDAP != 0) {
          platform = mt::emCOMM_PLATFORM;
          https = true;
        }
        if (m_bUseHttp != 0) {
          platform = mt::emOLD_PLATFORM;
          https = false;
        }
        m_emPlatform = platform;
        LoginWritePlatformType(platform, https);
        MT_LOG_INFO(kMdlMtAps, "[OnApsPlatInfoNtf] emPlatform[%s] post gotoLoginAps msg ",
                    LoginPlatformName(platform));
        GotoLoginAps();
        return 1;
      }
      MT_LOG_ERROR(kMdlMtAps, "[OnApsPlatInfoNtf] sino_encrypt is not an integer ");
    }
  } else {
    SetApsLoginErrcode(result);
    if (param->code() == 405) {
      FallBackToOldPlatform();
      return 1;
    }
    m_bPlatInfoReqSent = 0;
    (void)PopApsLoginQueue();
    MT_LOG_INFO(kMdlMtAps, "[OnApsPlatInfoNtf] other dwCode, pop m_queApsLogin, bBussMt[%d]", m_bBussMt ? 1 : 0);
  }

  TApsReqContext context;
  const bool hasContext = ApsContextOf(param->context(), &context);
  MT_LOG_INFO(kMdlMtAps, "[OnApsPlatInfoNtf] send Ev_MT_LoginApsSvr_Rsp msg ");
  PostLoginApsSvrRsp(hasContext, hasContext ? context.req_sqn : 0, result);
  return 1;
}

void CMtApsLoginBase::FallBackToOldPlatform() {
  m_emPlatform = mt::emOLD_PLATFORM;
  LoginWritePlatformType(mt::emOLD_PLATFORM, false);
  GotoLoginAps();
}

bool CMtApsLoginBase::IsOkApsErrId(uint32_t id, mt::TMtApsLoginErrcode* errcode) {
  MT_LOG_INFO(kMdlMtAps, "[IsOkApsErrId] APS dwErrId = %d", static_cast<int>(id));
  if (errcode == nullptr) return id == 0;
  errcode->set_aps_errcode(MapApsErrId(id));
  if (id == 0) return true;
  errcode->set_is_sucess(false);
  SetApsLoginErrcode(*errcode);
  return false;
}

void CMtApsLoginBase::PostLoginApsSvrRsp(bool hasReqSqn, uint32_t reqSqn, const mt::TMtApsLoginErrcode& result) {
  mt::TU32 sqn;
  if (hasReqSqn) sqn.set_value(reqSqn);
  (void)ApsPostSelf(ev::Ev_MT_LoginApsSvr_Rsp, {&sqn, &result});
}

// ---------------------------------------------------------------- go to login

int CMtApsLoginBase::ReadCallState() {
  mt::TMtCallLinkSate call;
  if (mtDscGetData(kLoginKeyCallInfo, &call) != 0) call.Clear();
  return static_cast<int>(call.call_state());
}

bool CMtApsLoginBase::IsCallIdle() { return ReadCallState() == mt::emCallIdle; }

mt::TMtAPSSvrAddr CMtApsLoginBase::ReadCurAps() {
  mt::TMtAPSSvrAddr cur;
  if (mtDscGetData(kLoginKeyCurAps, &cur) != 0) cur.Clear();
  return cur;
}

void CMtApsLoginBase::DropKeepAliveRepliesInFlight() { LoginMarkKeepAliveStale(); }

void CMtApsLoginBase::SetSrvInfoFromLogin(const mt::TMTSrvInfoFromAps& info) {
  m_tSrvInfoFromAps = info;
  if (!m_mapDelayedSrvs.empty()) {
    MT_LOG_INFO(kMdlMtAps, "[CMtApsLoginBase::SetSrvInfoFromLogin] a new login result, %u held-back servers dropped",
                static_cast<unsigned>(m_mapDelayedSrvs.size()));
  }
  m_mapDelayedSrvs.clear();
  if (CMtApsLoginBase* main = ApsMainLogin(); main != nullptr) main->KillTimer(kApsTimerSrvChange);
}

void CMtApsLoginBase::GotoLoginAps() {
  MT_LOG_INFO(kMdlMtAps, "[CMtApsLoginBase::GotoLoginAps]... ");
  (void)ApsPostSelf(ev::Ev_MT_GotoLoginAps);
}

uint32_t CMtApsLoginBase::OnGotoLoginAps(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  if (m_bStartLogin == 0) {
    // Logged out (or never asked to log in): a step that was still queued
    // must not start a login nobody wants.
    MT_LOG_WARN(kMdlMtAps, "[CMtApsLoginBase::OnGotoLoginAps] no login running, return ");
    return 1;
  }
  m_bApsExit = 0;
  mt::TMtApsLoginParam param;
  if (mtDscGetData(kLoginKeyLoginParam, &param) != 0) param.Clear();
  MT_LOG_DEBUG(kMdlMtAps, "[CMtApsLoginBase::OnGotoLoginAps] loginParam: %s ",
               DescribeRecord(param, {.single_line = true}).c_str());
  CMtApsLoginBase* variant = nullptr;
  if (m_emPlatform == mt::emBUSS_PLATFORM && m_bBussMt) {
    variant = m_pcLoginDigest;
  } else {
    variant = m_pcLoginNormal;
  }
  if (variant != nullptr) variant->LoginAps(param);
  return 1;
}

// ---------------------------------------------------------------- reset (tests)

void CMtApsLoginBase::ResetStatics() {
  // The client's requests were closed at its exit (CMtApsIns::InsExit); the
  // counts of answers still due start afresh below.
  m_queApsLogin.clear();
  m_bApsExit = 0;
  m_bChangeAps = 0;
  m_bLoginBackUp = 0;
  m_bPlatInfoReqSent = 0;
  m_bUpdateLastSuccess = 0;
  m_bEnableLDAP = 0;
  m_emPlatform = 0;
  m_bBussMt = false;
  m_tLastApsSvrAddr.Clear();
  m_tCurApsSvr.Clear();
  g_tApsLoginErrcode.Clear();
  m_tSrvInfoFromAps.Clear();
  mtWipeString(&m_strToken);
  m_dwKeepAliveDuration = 0;
  m_strPlatformVer.clear();
  m_emResourceType = 2;
  m_mapBackUpAps.clear();
  m_mapDelayedSrvs.clear();
  g_tLoginReplies = TLoginRepliesInFlight{};
}
