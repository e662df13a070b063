// The keep-alive of the APS login and the server-change check.
//
// Timer 29525 (one-shot) sends one keep-alive request to the current APS;
// the next request is armed only once its reply has been handled, so
// requests never pile up. The token travels in the form body of a POST,
// never in the URL (the old servers' switch of the settings is the login's
// alone); the scheme is the logins' (HTTPS unless the settings allow plain
// HTTP). A request that cannot start and a reply without its THttpCBParam
// arm the timer again after one period, so the keep-alive never stops
// unseen. An answer that comes while no login runs is dropped.
//
// A reply that brings new servers is compared with the servers of the last
// reply: changes are stored and reported in one Ev_MT_BLL_SrvAddrsChanged_Ntf,
// except the call-related ones while a call or a data conference runs; those
// wait in m_mapDelayedSrvs for timer 29526 (20 s), which applies those the
// busy state then no longer holds back and runs again for the rest. A login
// result's servers drop what was held back against the old ones.

#include "mtapskeepalive.h"

#include <json/json.h>

#include <string>

#include "jsonread/json_read.h"
#include "mtaps.h"
#include "mtapscommon.h"
#include "mtapsdataconvert.h"
#include "mtapshttpadp.h"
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
#include "structdcs.pb.h"
#include "webapi/loweibo.h"

namespace {

constexpr char kKaKeyCurAps[] = "emMt_Rt_CurAPS";
constexpr char kKaKeyApsList[] = "emMt_Rt_APS";
constexpr char kKaKeyDcsState[] = "emMt_Rt_DCSSrvState";
constexpr char kKaPath[] = "/v5/aps/keepalive";
constexpr size_t kKaQueryMax = 512;
constexpr uint16_t kKaBusyDcs = 0x10;
constexpr uint16_t kKaBusyCall = 1;

void KaWrite(const char* key, const google::protobuf::Message& record) {
  if (ApsDscStore(key, record) != 0) MT_LOG_ERROR(kMdlMtAps, "[CMtApsKeepAlive] write %s failed", key);
}

// An error id that no 32-bit id names (too big, too small or fractional):
// mapped as an unknown id, never as 0.
constexpr uint32_t kKaErrorIdUnknown = 0xFFFFFFFFu;

// "m_dwErrorId" as a 32-bit number; absent or not a number (a text): 0.
// Every number other than exactly 0 ends the login.
uint32_t KaErrorId(const Json::Value& root) {
  const Json::Value* v = ApsJsonMember(root, "m_dwErrorId");
  if (v == nullptr || v->isBool() || !v->isNumeric()) return 0;
  if (v->isUInt()) return v->asUInt();
  if (v->isInt()) return static_cast<uint32_t>(v->asInt());
  return v->asDouble() == 0.0 ? 0 : kKaErrorIdUnknown;
}

// The servers of the check, in their order, with the protocol a server
// needs support for (0: none).
struct TKaSrvRow {
  const char* name;
  uint32_t kind;  // EmServerType
  const mt::TMTServerAddress& (mt::TMTSrvInfoFromAps::*get)() const;
  uint32_t protocol;  // EmConfProtocol
};
const TKaSrvRow kKaSrvRows[] = {
    {"nms", mt::emNMS, &mt::TMTSrvInfoFromAps::nms, 0},
    {"nts", mt::emNTS, &mt::TMTSrvInfoFromAps::nts, 0},
    {"sus", mt::emSUS, &mt::TMTSrvInfoFromAps::sus, 0},
    {"plat_api", mt::emNiPlatform, &mt::TMTSrvInfoFromAps::plat_api, 0},
    {"meeting", mt::emNiMeeting, &mt::TMTSrvInfoFromAps::meeting, 0},
    {"xmpp", mt::emXNU, &mt::TMTSrvInfoFromAps::xmpp, 0},
    {"ntp", mt::emNTP, &mt::TMTSrvInfoFromAps::ntp, 0},
    {"vrs", mt::emVRS, &mt::TMTSrvInfoFromAps::vrs, 0},
    {"dcs", mt::emDCS, &mt::TMTSrvInfoFromAps::dcs, 0},
    {"sip", mt::emSIP, &mt::TMTSrvInfoFromAps::sip, mt::emsip},
    {"nonh323", mt::emNonH323, &mt::TMTSrvInfoFromAps::nonh323, mt::em323},
    {"stdh323", mt::emStdH323, &mt::TMTSrvInfoFromAps::stdh323, mt::em323},
    {"ns", mt::emNS, &mt::TMTSrvInfoFromAps::ns, 0},
    {"kis", mt::emKIS, &mt::TMTSrvInfoFromAps::kis, 0},
    {"webrtc", mt::emWebRtc, &mt::TMTSrvInfoFromAps::webrtc, mt::emrtc},
};

// The compared fields: address, port, domain and TLS port (ipv6 and the
// others are not compared).
bool KaSrvChanged(const mt::TMTServerAddress& a, const mt::TMTServerAddress& b) {
  return a.ip() != b.ip() || a.port() != b.port() || a.domain() != b.domain() || a.tls_port() != b.tls_port();
}

// The kinds held back while busy.
bool KaHeldBack(uint16_t busy, uint32_t kind) {
  const bool callKind = kind == mt::emSIP || kind == mt::emNonH323 || kind == mt::emStdH323;
  if (busy == kKaBusyDcs) return callKind || kind == mt::emDCS;
  if (busy == kKaBusyCall) return callKind;
  return false;
}

const char* KaServerTypeName(uint32_t kind) {
  if (!mt::EmServerType_IsValid(static_cast<int>(kind))) return "unknown";
  return mt::EmServerType_Name(static_cast<mt::EmServerType>(kind)).c_str();
}

}  // namespace

// ---------------------------------------------------------------- keep-alive

CMtApsKeepAlive::CMtApsKeepAlive(CInstance* owner, CMtApsLoginBase* main)
    : CAbstractMsgHandler(owner), m_pcMain(main) {}

void CMtApsKeepAlive::BuildMsgMap() {
  (void)RegMsgHandler(ev::Ev_MT_ApsKeepAlive_Ntf, &CMtApsKeepAlive::OnApsKeepAliveNtf);
  (void)RegTimerHandler(kApsTimerKeepAlive, &CMtApsKeepAlive::OnApsKeepAliveCmd);
}

uint32_t CMtApsKeepAlive::KeepAlivePeriodMs() {
  const uint32_t period = CMtApsLoginBase::m_dwKeepAliveDuration;
  if (CMtApsLoginBase::m_strToken.empty()) return 0;
  return period;  // 0: off
}

void CMtApsKeepAlive::SetApsKeepAliveTimer() {
  KillTimer(kApsTimerKeepAlive);
  const uint32_t period = KeepAlivePeriodMs();
  if (period == 0) {
    MT_LOG_WARN(kMdlMtAps,
                "[CMtApsKeepAlive::SetApsKeepAliveTimer] strToken is empty or dwKeepAliveDuration <= 0 ");
    return;
  }
  SetTimer(kApsTimerKeepAlive, period);
}

void CMtApsKeepAlive::KeepAliveAgain() {
  SetApsKeepAliveTimer();
  MT_LOG_INFO(kMdlMtAps, "[OnApsKeepAliveNtf] Nothing has changed, set aps keep_alive timer again ");
}

int CMtApsKeepAlive::OnApsKeepAliveCmd(CMessage* /*msg*/) {
  KillTimer(kApsTimerKeepAlive);
  MT_LOG_INFO(kMdlMtAps, "[CMtApsKeepAlive::OnApsKeepAliveCmd]  ");
  if (CMtApsLoginBase::m_strToken.empty()) {
    MT_LOG_ERROR(kMdlMtAps, "[CMtApsKeepAlive::OnApsKeepAliveCmd] strToken empty, return ");
    return 1;
  }
  const mt::TMtAPSSvrAddr cur = CMtApsLoginBase::ReadCurAps();
  MT_LOG_INFO(kMdlMtAps, "[CMtApsKeepAlive::OnApsKeepAliveCmd] tCurApsAddr: %s",
              DescribeRecord(cur, {.single_line = true}).c_str());
  std::string host;
  uint32_t isIpv4 = 0;
  (void)GetApsIpFromApsAddr(&host, &isIpv4, cur);
  const std::string url =
      ApsFormatUrl(CMtApsLoginBase::LoginUsesHttps(), host, isIpv4, cur.aps_login_port(), kKaPath);
  // The token goes in the form body of a POST, as the login's secrets do;
  // the old servers' switch (MTSTACK_APS_SECRETS_IN_URL) puts it in the
  // query of a GET. The URL logged here never holds it.
  char query[kKaQueryMax] = {};
  const bool fits = loWeibo_query_append(query, sizeof(query), "token", CMtApsLoginBase::m_strToken.c_str()) == 0;
  MT_LOG_INFO(kMdlMtAps, "[CMtApsKeepAlive::OnApsKeepAliveCmd] request: %s", url.c_str());
  int ret = -1;
  if (!fits) {
    MT_LOG_ERROR(kMdlMtAps, "[CMtApsKeepAlive::OnApsKeepAliveCmd] token does not fit the request");
  } else if (m_pcMain != nullptr) {
    const int method = ApsSettings().bSecretsInUrl ? kWbMethodGet : kWbMethodPost;
    std::string form(query);
    ret = m_pcMain->SendRequest(url, form, method, &CMtApsHttpAdp::OnCBApsKeepAlive, nullptr, nullptr);
    mtWipeString(&form);
  }
  mtWipeBytes(query, sizeof(query));
  if (ret != 0) {
    // No reply will come: the next request after one period.
    MT_LOG_WARN(kMdlMtAps, "[CMtApsKeepAlive::OnApsKeepAliveCmd] request not started, set keep_alive timer again");
    SetApsKeepAliveTimer();
  }
  return 1;
}

uint32_t CMtApsKeepAlive::HandleKeepAliveErrId(mt::TMtApsLoginErrcode* result, uint32_t errorId) {
  if (errorId == 0) return 1;
  if (result != nullptr) {
    result->set_is_sucess(false);
    CMtApsLoginBase::SetApsLoginErrcode(*result);
  }
  CMtApsLoginBase::GotoLoginAps();
  return 0;
}

bool CMtApsKeepAlive::IsCurApsInNewApsList(const mt::TMtAPSSvrAddr& cur) {
  mt::TMtAPSAddrFromSrv list;
  if (mtDscGetData(kKaKeyApsList, &list) != 0) list.Clear();
  for (const mt::TMtAPSSvrAddr& entry : list.srv_list()) {
    if (entry.aps_login_ip() == cur.aps_login_ip() && entry.aps_login_port() == cur.aps_login_port() &&
        entry.priority() == cur.priority()) {
      MT_LOG_INFO(kMdlMtAps, "[IsCurApsInNewApsList] find the same aps_addr CurAPS.recover[%d]",
                  cur.is_recover() ? 1 : 0);
      return true;
    }
  }
  MT_LOG_INFO(kMdlMtAps, "[IsCurApsInNewApsList] something has changed CurAPS[%s]",
              DescribeRecord(cur, {.single_line = true}).c_str());
  return false;
}

uint32_t CMtApsKeepAlive::OnApsKeepAliveNtf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const mt::THttpCBParam* param = msg != nullptr ? msg->GetBody<mt::THttpCBParam>(0) : nullptr;
  if (param == nullptr) {
    // Nothing to judge the login by: asked again after one period.
    MT_LOG_WARN(kMdlMtAps, "[OnApsKeepAliveNtf] no THttpCBParam, set keep_alive timer again");
    SetApsKeepAliveTimer();
    return 1;
  }
  if (CMtApsLoginBase::m_bApsExit != 0) {
    // Answers a request of the login that ended: nothing of it is taken in.
    MT_LOG_WARN(kMdlMtAps, "[OnApsKeepAliveNtf] m_bApsExit is true, return ");
    return 1;
  }
  // No keep-alive runs without a login: a failure, an error id or new
  // servers are not taken in (an answer that changes nothing only says so).
  const bool noLogin = CMtApsLoginBase::m_strToken.empty() || m_pcMain == nullptr || m_pcMain->m_bStartLogin == 0;
  if (noLogin && (param->body_data().empty() || param->body_len() == 0 || param->code() != 200)) {
    MT_LOG_INFO(kMdlMtAps, "[OnApsKeepAliveNtf] no login running, return ");
    return 1;
  }
  mt::TMtApsLoginErrcode result;
  result.set_is_sucess(false);
  result.set_http_errcode(param->code());

  // 1. The exchange failed.
  if (param->body_data().empty() || param->body_len() == 0 || param->code() != 200) {
    MT_LOG_ERROR(kMdlMtAps, "[OnApsKeepAliveNtf] nError=%d, dwCode=%d, try another ip ", param->error(),
                 static_cast<int>(param->code()));
    CMtApsLoginBase::SetApsLoginErrcode(result);
    mt::TMtAPSSvrAddr cur = CMtApsLoginBase::ReadCurAps();
    cur.set_is_recover(false);
    KaWrite(kKaKeyCurAps, cur);
    if (m_pcMain != nullptr) m_pcMain->m_bRecoverAps = 0;
    if (CMtApsLoginBase::IsCallIdle()) {
      CMtApsLoginBase::GotoLoginAps();
      return 1;
    }
    KeepAliveAgain();
    return 1;
  }

  // 2. The document.
  const std::string& body = param->body_data();
  std::string masked = body;
  ApsMaskSecrets(&masked);
  MT_LOG_DEBUG(kMdlMtAps, "[OnApsKeepAliveNtf] info from APSKeepAliveCallBack:\n%s", masked.c_str());
  Json::Value root;
  TJsonReadRules rules;
  rules.failIfExtra = true;
  // A document that is not one object has no members to read.
  if (!JsonReadText(body, root, rules) || !root.isObject()) {
    MT_LOG_ERROR(kMdlMtAps, "[OnApsKeepAliveNtf] json parse error[%s] set keep_alive timer again", masked.c_str());
    KeepAliveAgain();
    return 1;
  }

  const Json::Value* change = ApsJsonMember(root, "m_bServerChange");
  const bool serverChange = change != nullptr && change->isBool() && change->asBool();
  const uint32_t errorId = KaErrorId(root);
  if (noLogin && (errorId != 0 || serverChange)) {
    MT_LOG_INFO(kMdlMtAps, "[OnApsKeepAliveNtf] no login running, return ");
    return 1;
  }

  // 3. The login is no longer valid.
  result.set_aps_errcode(MapApsErrId(errorId));
  if (HandleKeepAliveErrId(&result, errorId) == 0) {
    MT_LOG_INFO(kMdlMtAps, "[OnApsKeepAliveNtf] dwError = %u, return", errorId);
    return 1;
  }

  // 4. Nothing changed.
  if (!serverChange) {
    MT_LOG_INFO(kMdlMtAps, "[OnApsKeepAliveNtf] nothing change, set keep_alive timer again");
    KeepAliveAgain();
    return 1;
  }

  // 5. New servers.
  const Json::Value* srv = ApsJsonMember(root, "m_tSrvInfo");
  if (srv == nullptr || !srv->isObject()) {
    MT_LOG_ERROR(kMdlMtAps, "[OnApsKeepAliveNtf] m_tSrvInfo is error, set keep_alive timer again ");
    KeepAliveAgain();
    return 1;
  }
  KaWrite(kKaKeyApsList, mt::TMtAPSAddrFromSrv());
  mt::TMTSrvInfoFromAps info;
  const Json::Value* backup = ApsJsonMember(*srv, "m_tApsBackupList");
  if (backup == nullptr || backup->isNull()) {
    MT_LOG_ERROR(kMdlMtAps, "[OnApsKeepAliveNtf] m_tApsBackupList is null");
  } else if (CMtApsLoginBase::ParseAndStoreAPSAddrs(*backup, &info) && info.aps_list_size() > 0) {
    const mt::TMtAPSSvrAddr cur = CMtApsLoginBase::ReadCurAps();
    if (!IsCurApsInNewApsList(cur) && CMtApsLoginBase::IsCallIdle()) {
      // The login moves to the first address of the new list; its result
      // arms the keep-alive again.
      CMtApsLoginBase::PostChangeApsNtf(info.aps_list(0));
      return 1;
    }
  }
  CMtApsDataConvert::ParseSrvInfoFromAps(*srv, &info);
  bool changed = false;
  if (m_pcMain != nullptr) changed = m_pcMain->CheckTMTSrvInfoFromApsChanges(info);
  CMtApsLoginBase::SetSrvInfoFromAps(info);
  if (changed) {
    MT_LOG_INFO(kMdlMtAps, "[OnApsKeepAliveNtf] post _SrvAddrsChanged_Ntf:[%s] ",
                DescribeRecord(m_pcMain->m_tChangedSrvs, {.single_line = true}).c_str());
    (void)ApsPostNotify(ev::Ev_MT_BLL_SrvAddrsChanged_Ntf, {&m_pcMain->m_tChangedSrvs});
  }
  KeepAliveAgain();
  return 1;
}

// ---------------------------------------------------------------- server-change check

bool CMtApsLoginBase::IsDataConfRunning() {
  mt::TDCSSrvState dcs;
  if (mtDscGetData(kKaKeyDcsState, &dcs) != 0) dcs.Clear();  // no record: no data conference
  return dcs.in_conf();
}

bool CMtApsLoginBase::CheckTMTSrvInfoFromApsChanges(const mt::TMTSrvInfoFromAps& info) {
  m_tChangedSrvs.Clear();
  if (IsDataConfRunning()) {
    m_wBusyState = kKaBusyDcs;
    MT_LOG_WARN(kMdlMtAps, "[CheckTMTSrvInfoFromApsChanges] there is a dcs_conf now!");
  } else if (const int callState = ReadCallState(); callState != mt::emCallIdle) {
    m_wBusyState = kKaBusyCall;
    MT_LOG_WARN(kMdlMtAps, "[CheckTMTSrvInfoFromApsChanges] Can't changeGK, callstate[%d]", callState);
  }
  const mt::TMTSrvInfoFromAps& old = m_tSrvInfoFromAps;
  for (const TKaSrvRow& row : kKaSrvRows) {
    if (row.protocol != 0 && IsSupportConfProtocol(row.protocol) == 0) continue;
    // An absent server is the empty default address on either side.
    const mt::TMTServerAddress& now = (info.*row.get)();
    if (!KaSrvChanged(now, (old.*row.get)())) continue;
    (void)AddChangedSrvToList(now, row.kind);
    MT_LOG_INFO(kMdlMtAps, "[CheckTMTSrvInfoFromApsChanges] %s is changed", row.name);
  }
  m_wBusyState = 0;
  if (!m_mapDelayedSrvs.empty()) SetTimer(kApsTimerSrvChange, m_dwSrvChangeDelay);
  return m_tChangedSrvs.server_addr_size() > 0;
}

int CMtApsLoginBase::AddChangedSrvToList(const mt::TMTServerAddress& addr, uint32_t serverType) {
  if (KaHeldBack(m_wBusyState, serverType)) {
    if (m_wBusyState == kKaBusyDcs) {
      MT_LOG_INFO(kMdlMtAps, "[AddChangedSrvToList] delay EmServerType_Name[%s]", KaServerTypeName(serverType));
    } else {
      MT_LOG_INFO(kMdlMtAps, "[AddChangedSrvToList] delay EmServerType_Name[%s] 2 ", KaServerTypeName(serverType));
    }
    m_mapDelayedSrvs[serverType] = addr;
    return 1;
  }
  // A change held back earlier is older than this one: it must never be
  // applied over it.
  m_mapDelayedSrvs.erase(serverType);
  mt::TMTServerAddr* changed = m_tChangedSrvs.add_server_addr();
  changed->set_emtype(static_cast<mt::EmServerType>(serverType));
  changed->set_domain(addr.domain());
  changed->set_ipv4(addr.ip());
  changed->set_port(addr.port());
  changed->set_ipv6(addr.ipv6());
  (void)SaveSrvAddrToDs(serverType, addr);
  return 1;
}

int CMtApsLoginBase::OnSrvChangeDelayTimeOut(CMessage* /*msg*/) {
  KillTimer(kApsTimerSrvChange);
  if (m_mapDelayedSrvs.empty()) return 1;
  // Each held-back server judged by the busy state of now, by the rule of
  // the check: those no longer held back are applied, the rest wait again.
  uint16_t busy = 0;
  if (IsDataConfRunning()) {
    busy = kKaBusyDcs;
  } else if (!IsCallIdle()) {
    busy = kKaBusyCall;
  }
  m_tChangedSrvs.Clear();
  m_wBusyState = busy;
  const std::map<uint32_t, mt::TMTServerAddress> held = m_mapDelayedSrvs;
  for (const auto& [kind, addr] : held) {
    if (!KaHeldBack(busy, kind)) (void)AddChangedSrvToList(addr, kind);
  }
  m_wBusyState = 0;
  if (m_tChangedSrvs.server_addr_size() > 0) {
    MT_LOG_INFO(kMdlMtAps, "[CMtApsLoginBase::OnSrvChangeDelayTimeOut] post _SrvAddrsChanged_Ntf:[%s] ",
                DescribeRecord(m_tChangedSrvs, {.single_line = true}).c_str());
    (void)ApsPostNotify(ev::Ev_MT_BLL_SrvAddrsChanged_Ntf, {&m_tChangedSrvs});
  }
  if (!m_mapDelayedSrvs.empty()) {
    MT_LOG_INFO(kMdlMtAps, "[CMtApsLoginBase::OnSrvChangeDelayTimeOut] call or dcs_conf running, delay %u ms again",
                m_dwSrvChangeDelay);
    SetTimer(kApsTimerSrvChange, m_dwSrvChangeDelay);
  }
  return 1;
}
