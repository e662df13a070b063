// The normal login ("/v5/aps/login"), and what both login variants share:
// the choice of the address of an attempt (LoginAps), the query of the
// login requests, the failed start, and the handling of a login reply.
// mtapslogindigest.cpp declares the shared functions again and passes its
// object; a null digest object means the normal variant.

#include "mtapsloginnormal.h"

#include <json/json.h>

#include <cstring>
#include <string>

#include "mtaps.h"
#include "mtapscommon.h"
#include "mtapsdataconvert.h"
#include "mtapshttpadp.h"
#include "mtapslogindigest.h"
#include "mtcommon/mthelpers.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtutils/mtcrypto.h"
#include "mtutils/mtutils.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "webapi/loweibo.h"

namespace {

constexpr uint32_t kVariantEmAps = 0;            // EmServerType emAPS
constexpr size_t kVariantQueryCapacity = 6096;   // a query (or form) of a login request, terminator included
constexpr size_t kVariantPasswordMax = 32;       // "PassWord" value

// ---- the log prefixes of the two variants (row 0 normal, row 1 digest)
struct TVariantTexts {
  const char* loginAps;
  const char* onReply;
};
constexpr TVariantTexts kVariantTexts[] = {
    {"[CMtApsLoginNormal::LoginAps]", "[OnApsLoginNormalNtf]"},
    {"[CMtApsLoginDigest::LoginAps]", "[OnApsLoginDigestNtf]"},
};
const TVariantTexts& VariantTexts(const CMtApsLoginDigest* digest) { return kVariantTexts[digest != nullptr ? 1 : 0]; }

// ---- query fields of the two login requests, in the order they are sent
struct TVariantQueryValues {
  std::string version, userName, password, oemMark, deviceType, localIp, preferredIp, mainType, subType,
      terminalType, encType, supportProtocol, isAnonymous;
};
struct TVariantQueryField {
  const char* name;
  bool inNormal;
  bool inDigest;
  bool skipWhenEmpty;  // sent only with a value
  std::string TVariantQueryValues::*value;
};
using QV = TVariantQueryValues;
constexpr TVariantQueryField kVariantQueryFields[] = {
    {"Version", true, true, false, &QV::version},
    {"UserName", true, false, false, &QV::userName},
    {"PassWord", true, false, false, &QV::password},
    {"OemMark", true, true, false, &QV::oemMark},
    {"DeviceType", true, true, false, &QV::deviceType},
    {"ApsLocalIp", true, true, false, &QV::localIp},
    {"PreferredApsIp", true, true, false, &QV::preferredIp},
    {"MainType", true, true, false, &QV::mainType},
    {"SubType", true, true, false, &QV::subType},
    {"TerminalType", true, true, false, &QV::terminalType},
    {"EncType", true, false, false, &QV::encType},
    {"SupportProtocol", true, true, false, &QV::supportProtocol},
    {"IsAnonymous", true, false, true, &QV::isAnonymous},
};

mt::TMtApsLoginErrcode VariantResult(bool success, uint32_t httpCode) {
  mt::TMtApsLoginErrcode result;
  result.set_is_sucess(success);
  result.set_http_errcode(httpCode);
  return result;
}

// The configured entry of an attempt with the login port of its scheme.
void VariantUseLoginPort(mt::TMtAPSSvr* entry, mt::TMtAPSSvrAddr* addr) {
  const uint32_t port = CMtApsLoginBase::LoginPort(CMtApsLoginBase::LoginUsesHttps());
  entry->set_port(port);
  addr->set_aps_login_port(port);
}

void VariantWriteCurAps(const mt::TMtAPSSvrAddr& addr) {
  if (mtDscSetData("emMt_Rt_CurAPS", &addr) != 0) {
    MT_LOG_ERROR(kMdlMtAps, "[ApsVariant] write emMt_Rt_CurAPS failed ");
  }
}

// The APS list of the reply's server object, read into info. Sets
// *oldForm for the old form.
bool VariantReadApsList(const Json::Value& srvInfo, const CMtApsLoginDigest* digest, const TVariantTexts& texts,
                        uint32_t isIpSvr, mt::TMTSrvInfoFromAps* info, bool* oldForm, bool* listMissing) {
  const Json::Value& backup = srvInfo["m_tApsBackupList"];
  if (digest != nullptr) {
    if (backup.isNull()) {
      MT_LOG_ERROR(kMdlMtAps, "%s m_tApsBackupList is null ", texts.onReply);
      *listMissing = true;
      return false;
    }
    return CMtApsLoginBase::ParseAndStoreAPSAddrs(backup, info);
  }
  if (!backup.isNull()) return CMtApsLoginBase::ParseAndStoreAPSAddrs(backup, info);
  const Json::Value& old = srvInfo["m_tApsSrvIpList"];
  if (!old.isObject()) return false;
  *oldForm = true;
  const bool ok = CMtApsLoginBase::ParseOldAPSAddrs(old, info);
  MT_LOG_INFO(kMdlMtAps, "%s dwApsNum=%d, bIpSvr=%d ", texts.onReply, info->aps_list_size(), isIpSvr);
  return ok;
}

// Old-form list on a configured address given by name: stored as the
// supplied list and handed to the terminal service's reachability test.
void VariantStoreOldList(const mt::TMTSrvInfoFromAps& info) {
  CMtApsLoginBase::m_bLoginBackUp = 0;
  CMtApsLoginBase::m_bUpdateLastSuccess = 1;
  (void)ClearServerIP(kVariantEmAps);
  for (const mt::TMTServerAddress& entry : info.aps_list()) (void)CMtApsLoginBase::SaveSrvAddrToDs(kVariantEmAps, entry);
  mt::TMtAPSAddrFromSrv list;
  (void)mtDscGetData("emMt_Rt_APS", &list);
  (void)ApsPostNotify(ev::Ev_MT_CheckPing_Req, {&list});
  if (CMtApsLoginBase* main = ApsMainLogin()) main->NoteAddressTest(list);
}

// Posts the attempt's result to the login (Ev_MT_LoginApsSvr_Rsp).
void VariantPostResult(const TVariantTexts& texts, bool hasReqSqn, uint32_t reqSqn,
                       const mt::TMtApsLoginErrcode& result) {
  MT_LOG_INFO(kMdlMtAps, "%s send Ev_MT_LoginApsSvr_Rsp msg ", texts.onReply);
  MT_LOG_INFO(kMdlMtAps, "%s result: %s", texts.onReply, DescribeRecord(result, {.single_line = true}).c_str());
  CMtApsLoginBase::PostLoginApsSvrRsp(hasReqSqn, reqSqn, result);
}

enum class VariantReplyEnd { kResult, kNoResult };

// The 200 reply with a body: fills *result; kNoResult when the login went on
// elsewhere (old-form list, change of APS, self-built answer posted).
VariantReplyEnd VariantTakeReply(const std::string& body, CMtApsLoginDigest* digest, const TVariantTexts& texts,
                                 bool hasContext, const TApsReqContext& context, mt::TMtApsLoginErrcode* result) {
  Json::Value root;
  if (!CMtApsDataConvert::PreParseHttpCBParam(body.data(), static_cast<uint32_t>(body.size()), &root)) {
    return VariantReplyEnd::kResult;
  }
  if (!root.isObject()) {
    MT_LOG_ERROR(kMdlMtAps, "%s reply is not an object ", texts.onReply);
    return VariantReplyEnd::kResult;
  }
  int64_t errorId = 0;
  if (root.isMember("m_dwErrorId") && !ApsJsonInt(root["m_dwErrorId"], &errorId)) {
    MT_LOG_ERROR(kMdlMtAps, "%s m_dwErrorId is not a number ", texts.onReply);
    return VariantReplyEnd::kResult;
  }
  if (!CMtApsLoginBase::IsOkApsErrId(static_cast<uint32_t>(errorId), result)) return VariantReplyEnd::kResult;
  const Json::Value& srvInfo = root["m_tSrvInfo"];
  if (!srvInfo.isObject()) {
    MT_LOG_ERROR(kMdlMtAps, "%s m_tSrvInfo is error", texts.onReply);
    return VariantReplyEnd::kResult;
  }
  if (digest != nullptr && hasContext && context.request_state == kApsRequestStart) {
    MT_LOG_INFO(kMdlMtAps, "%s received m_tSrvInfo, emRequestStart", texts.onReply);
  }
  mt::TMtAPSAddrFromSrv stored;
  (void)mtDscGetData("emMt_Rt_APS", &stored);
  const int storedBefore = stored.srv_list_size();
  MT_LOG_INFO(kMdlMtAps, "%s before parse Aps_list, aps_list_size=%d ", texts.onReply, storedBefore);

  mt::TMTSrvInfoFromAps info;
  bool oldForm = false;
  bool listMissing = false;
  const uint32_t isIpSvr = hasContext ? context.is_ip_svr : 0;
  const bool listOk = VariantReadApsList(srvInfo, digest, texts, isIpSvr, &info, &oldForm, &listMissing);
  if (listMissing) return VariantReplyEnd::kResult;
  if (storedBefore == 0 && listOk) {
    if (oldForm) {
      if (isIpSvr == 0) {
        VariantStoreOldList(info);
        return VariantReplyEnd::kNoResult;
      }
    } else {
      CMtApsLoginBase::m_bLoginBackUp = 0;
      CMtApsLoginBase::m_bUpdateLastSuccess = 1;
      if (digest != nullptr) digest->m_bHasCheckApsServerAuth = 0;
      if (CMtApsLoginBase::IsChangeIpToLoginAps(info)) return VariantReplyEnd::kNoResult;
    }
  }
  CMtApsDataConvert::ParseSrvInfoFromAps(srvInfo, &info);
  CMtApsLoginBase::SetSrvInfoFromLogin(info);

  const Json::Value& mtInfo = root["m_tMtInfo"];
  if (!mtInfo.isObject()) return VariantReplyEnd::kResult;
  mt::TMTUserInfoFromAps user;
  std::string privileges;
  CMtApsLoginBase::ParseUserInfoFromAps(mtInfo, &user, &privileges);
  const Json::Value& attr = root["m_tPlatformAttr"];
  if (!attr.isObject()) return VariantReplyEnd::kResult;
  CMtApsLoginBase::SavePlatformAttrToDs(attr);
  const Json::Value& selfBuilt = attr["m_bSelfBuilt"];
  if (selfBuilt.isBool()) {
    if (selfBuilt.asBool() && MtCurModelFlagA() == 0) {
      mt::TMtApsLoginErrcode selfBuiltResult = VariantResult(true, 200);
      selfBuiltResult.set_aps_errcode(kApsErrSelfBuilt);
      VariantPostResult(texts, false, 0, selfBuiltResult);
      return VariantReplyEnd::kNoResult;
    }
    CMtApsLoginBase::Handle323Stack(selfBuilt.asBool());
  }
  CMtApsLoginBase::SaveUserPrevilegeToDs(privileges);
  CMtApsLoginBase::SaveServerAndUserInfoFromApsToDs(info, user);
  user.Clear();
  result->set_is_sucess(true);
  return VariantReplyEnd::kResult;
}

}  // namespace

// ---- shared by both variants

uint32_t ApsVariantReqSqn(const CMtApsLoginBase* self) {
  // The login command sets the request number on the main object.
  const CMtApsLoginBase* main = ApsMainLogin();
  return main != nullptr ? main->m_dwReqSqn : self->m_dwReqSqn;
}

void ApsVariantFailedStart(const TApsReqContext& context, bool dropHead) {
  CMtApsLoginBase::m_bPlatInfoReqSent = 0;
  if (dropHead) (void)CMtApsLoginBase::PopApsLoginQueue();
  CMtApsLoginBase::PostLoginApsSvrRsp(true, context.req_sqn, VariantResult(false, 0));
}

std::string ApsVariantQuery(bool digest, const std::string& host, const mt::TMtApsLoginParam& param) {
  QV values;
  values.version = param.software_ver();
  values.userName = param.username();
  if (!digest) values.password = CMtApsLoginNormal::PasswordValue(param);
  values.oemMark = param.oem_info();
  values.deviceType = param.model_name();
  values.localIp = host;
  uint32_t preferredIsIpv4 = 0;
  (void)GetApsIpFromApsListCfg(&values.preferredIp, &preferredIsIpv4);
  mt::TTerminalInfo terminal;
  (void)mtDscGetData("emMt_Rt_TerlInfo", &terminal);
  values.mainType = terminal.main_model_name();
  values.subType = terminal.model_name();
  values.terminalType = "0";
  values.encType = CMtApsLoginBase::m_bEnableLDAP == 0 ? "2" : "0";
  values.supportProtocol = "rtc,sip,h323";
  if (param.isanonymous()) values.isAnonymous = "True";

  std::string query(kVariantQueryCapacity, '\0');
  for (const TVariantQueryField& field : kVariantQueryFields) {
    if (!(digest ? field.inDigest : field.inNormal)) continue;
    const std::string& value = values.*field.value;
    if (field.skipWhenEmpty && value.empty()) continue;
    if (loWeibo_query_append(query.data(), query.size(), field.name, value.c_str()) != 0) {
      MT_LOG_ERROR(kMdlMtAps, "[ApsVariantQuery] %s does not fit the query ", field.name);
      mtWipeString(&values.password);
      mtWipeString(&query);
      return {};
    }
  }
  mtWipeString(&values.password);
  query.resize(std::strlen(query.c_str()));
  return query;
}

void ApsVariantLoginAps(CMtApsLoginBase* self, CMtApsLoginDigest* digest, const mt::TMtApsLoginParam& param) {
  const TVariantTexts& texts = VariantTexts(digest);
  if (digest != nullptr) digest->m_dwStaleRetries = 0;  // a new attempt
  const std::deque<mt::TMtAPSSvr> queue = CMtApsLoginBase::m_queApsLogin;
  mt::TMtAPSSvrAddr addr;
  if (!queue.empty()) {
    MT_LOG_INFO(kMdlMtAps, "%s m_queApsLogin is not empty", texts.loginAps);
    mt::TMtAPSSvr entry = queue.front();
    uint32_t isIpv4 = 0;
    std::string host;
    CMtApsLoginBase::SetCurApsFromCfgSvr(entry, &isIpv4, &host, &addr);
    VariantUseLoginPort(&entry, &addr);
    if (digest != nullptr && digest->m_bHasCheckApsServerAuth == 0) {
      // The bare request that draws the challenge; the head stays queued.
      VariantWriteCurAps(addr);
      (void)digest->SendApsLoginReq(addr, param);
      return;
    }
    self->m_tReqContext.is_ip_svr = entry.is_ip_svr() ? 1 : 0;
    CMtApsLoginBase::m_bPlatInfoReqSent = 0;
    CMtApsLoginBase::SetCurApsSvr(entry);
    (void)CMtApsLoginBase::PopApsLoginQueue();
  } else {
    self->m_tReqContext.is_ip_svr = 1;
    mt::TMtAPSAddrFromSrv list;
    mt::TMtAPSSvrAddr cur;
    (void)mtDscGetData("emMt_Rt_APS", &list);
    (void)mtDscGetData("emMt_Rt_CurAPS", &cur);
    if (list.srv_list_size() == 0) {
      MT_LOG_INFO(kMdlMtAps, "%s tList.size == 0", texts.loginAps);
      (void)self->SwitchBackUpAps(1);
      return;
    }
    const std::string curText = DescribeRecord(cur, {.single_line = true});
    if (digest != nullptr) {
      MT_LOG_INFO(kMdlMtAps, "%s tCurApsAddr:%s, m_bHasCheckApsServerAuth=%d", texts.loginAps, curText.c_str(),
                  digest->m_bHasCheckApsServerAuth);
    } else {
      MT_LOG_INFO(kMdlMtAps, "%s tCurApsAddr:%s", texts.loginAps, curText.c_str());
    }
    if (digest == nullptr || digest->m_bHasCheckApsServerAuth == 0) {
      int index = 0;
      if (!cur.is_recover() && cur.is_sort_fininsh()) {
        const uint64_t next = static_cast<uint64_t>(cur.priority()) + 1;
        if (next < static_cast<uint64_t>(list.srv_list_size())) index = static_cast<int>(next);
      } else {
        CMtApsLoginBase::SetLastApsSvrAddr(cur);
      }
      addr = list.srv_list(index);
    } else {
      addr = cur;  // the challenge was taken on this address: answer it there
    }
  }
  if (CMtApsLoginBase::m_bChangeAps == 0 && CMtApsLoginBase::IsSvrLoginSucc(kVariantEmAps)) {
    MT_LOG_INFO(kMdlMtAps, "%s already login aps success", texts.loginAps);
    return;
  }
  VariantWriteCurAps(addr);
  if (digest != nullptr) {
    (void)digest->SendApsLoginReq(addr, param);
  } else {
    (void)static_cast<CMtApsLoginNormal*>(self)->SendApsLoginReq(addr, param);
  }
}

uint32_t ApsVariantOnLoginReply(CMtApsLoginBase* self, CMtApsLoginDigest* digest, CMtMsg* msg) {
  (void)self;
  const TVariantTexts& texts = VariantTexts(digest);
  const mt::THttpCBParam* param = msg != nullptr ? msg->GetBody<mt::THttpCBParam>(0) : nullptr;
  if (param == nullptr) {
    MT_LOG_WARN(kMdlMtAps, "%s no THttpCBParam, dropped ", texts.onReply);
    return 1;
  }
  MT_LOG_INFO(kMdlMtAps, "%s nError=%d, dwCode=%d ", texts.onReply, param->error(), param->code());
  if (CMtApsLoginBase::m_bApsExit != 0) {
    MT_LOG_WARN(kMdlMtAps, "%s m_bApsExit is true, return ", texts.onReply);
    return 1;
  }
  mt::TMtApsLoginErrcode result = VariantResult(false, param->code());
  TApsReqContext context;
  const bool hasContext = ApsContextOf(param->context(), &context);

  if (!param->body_data().empty() && param->body_len() != 0 && param->code() == 200) {
    if (VariantTakeReply(param->body_data(), digest, texts, hasContext, context, &result) ==
        VariantReplyEnd::kNoResult) {
      return 1;
    }
  } else {
    CMtApsLoginBase::SetApsLoginErrcode(result);
    if (digest != nullptr && param->code() == 401) {
      MT_LOG_INFO(kMdlMtAps, "%s 401, dwHeaderLen[%d] ", texts.onReply, param->head_len());
      if (!param->head_data().empty()) {
        std::string header = param->head_data();
        ApsMaskSecrets(&header);
        MT_LOG_INFO(kMdlMtAps, "%s 401 header:%s ", texts.onReply, header.c_str());
        if (digest->HandleHttpCodeFor401(param->head_data(), hasContext ? &context : nullptr)) {
          if (hasContext && context.request_state == kApsRequestStart) {
            // A stale challenge to the request with credentials: once more
            // with the new nonce, to the same address.
            mt::TMtAPSSvrAddr cur;
            mt::TMtApsLoginParam login;
            (void)mtDscGetData("emMt_Rt_CurAPS", &cur);
            (void)mtDscGetData("emMt_Cfg_ApsLoginParam", &login);
            (void)digest->SendApsLoginReq(cur, login);
            mtWipeString(login.mutable_password());
          } else {
            CMtApsLoginBase::GotoLoginAps();
          }
          return 1;
        }
        result.set_aps_errcode(kApsErrRefused);
      }
    } else if (digest == nullptr && param->code() == 405) {
      CMtApsLoginBase::FallBackToOldPlatform();
      return 1;
    } else {
      MT_LOG_INFO(kMdlMtAps, "%s pop m_queApsLogin ", texts.onReply);
      CMtApsLoginBase::m_bPlatInfoReqSent = 0;
      // Only the bare digest request leaves its address queued; every other
      // attempt took the head when it was sent, and the next head has not
      // been tried yet.
      if (digest != nullptr && (!hasContext || context.request_state != kApsRequestStart)) {
        (void)CMtApsLoginBase::PopApsLoginQueue();
      }
    }
  }
  VariantPostResult(texts, hasContext, context.req_sqn, result);
  return 1;
}

// ---- the normal variant

namespace {
const TMtMsgRoute<CMtApsLoginNormal> kVariantNormalRoutes[] = {
    {ev::Ev_MT_ApsLogin_Normal_Ntf, &CMtApsLoginNormal::OnApsLoginNormalNtf},
};
}  // namespace

void CMtApsLoginNormal::BuildMsgMap() { (void)RegRoutes(kVariantNormalRoutes); }

void CMtApsLoginNormal::LoginAps(const mt::TMtApsLoginParam& param) { ApsVariantLoginAps(this, nullptr, param); }

uint32_t CMtApsLoginNormal::OnApsLoginNormalNtf(CMtMsg* msg, uint32_t, uint32_t) {
  return ApsVariantOnLoginReply(this, nullptr, msg);
}

std::string CMtApsLoginNormal::PasswordValue(const mt::TMtApsLoginParam& param) {
  if (param.isanonymous()) return {};
  std::string value;
  if (m_bEnableLDAP == 0) {
    if (!param.md5password().empty()) {
      value = param.md5password();
    } else {
      char hex[33] = {};
      (void)mtMd5HexStr(reinterpret_cast<const uint8_t*>(param.password().data()),
                        static_cast<uint32_t>(param.password().size()), hex);
      value = hex;
    }
  } else if (param.password().empty()) {
    char unused[kVariantPasswordMax + 1] = {};
    (void)SAFE_MEMCPY(unused, kVariantPasswordMax, param.password().data(), 0);  // logs the empty password
  } else {
    value = param.password();
  }
  if (value.size() > kVariantPasswordMax) value.resize(kVariantPasswordMax);
  return value;
}

std::string CMtApsLoginNormal::BuildQuery(const mt::TMtAPSSvrAddr&, const std::string& host,
                                          const mt::TMtApsLoginParam& param) {
  return ApsVariantQuery(false, host, param);
}

int CMtApsLoginNormal::SendApsLoginReq(const mt::TMtAPSSvrAddr& addr, const mt::TMtApsLoginParam& param) {
  std::string host;
  uint32_t isIpv4 = 0;
  (void)GetApsIpFromApsAddr(&host, &isIpv4, addr);
  MT_LOG_INFO(kMdlMtAps, "[CMtApsLoginNormal::SendApsLoginReq] bEnableLDAP:%d", m_bEnableLDAP);
  m_tReqContext.req_sqn = ApsVariantReqSqn(this);
  m_tReqContext.change_aps = m_bChangeAps;

  std::string query = BuildQuery(addr, host, param);
  const bool https = LoginUsesHttps();
  const std::string url = ApsFormatUrl(https, host, isIpv4, addr.aps_login_port(), "/v5/aps/login");
  MT_LOG_INFO(kMdlMtAps, "[CMtApsLoginNormal::SendApsLoginReq] %s:%d", host.c_str(), addr.aps_login_port());
  std::string masked = query;
  ApsMaskSecrets(&masked);
  MT_LOG_DEBUG(kMdlMtAps, "[CMtApsLoginNormal::SendApsLoginReq] request: %s?%s", url.c_str(), masked.c_str());
  if (query.empty() || url.empty()) {
    MT_LOG_ERROR(kMdlMtAps, "[CMtApsLoginNormal::SendApsLoginReq] request cannot be built ");
    ApsVariantFailedStart(m_tReqContext, false);
    return -1;
  }
  // Credentials travel in a form body unless old servers need the query.
  const int method = ApsSettings().bSecretsInUrl ? kWbMethodGet : kWbMethodPost;
  const int ret = SendRequest(url, query, method, &CMtApsHttpAdp::OnCBLoginApsByNormal, &m_tReqContext, nullptr);
  mtWipeString(&query);
  if (ret != 0) ApsVariantFailedStart(m_tReqContext, false);
  return ret;
}
