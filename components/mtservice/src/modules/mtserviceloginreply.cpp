// Module 8, the address server's replies to the module's own HTTP requests:
// login, platform information and registration, with their parsers, and the
// backup address lists. No request is issued with these callbacks here: the
// APS client does the live work.
//
// The callbacks run on the web-API client's network thread: they only copy
// what they got into a THttpCBParam and post it to the module; every step
// below them runs on the service's task.

#include "modules/mtserviceloginhandler.h"
#include "modules/mtserviceloginjson.h"

#include <json/json.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "conf/mtreg.h"
#include "modules/mtserviceagenthandler.h"
#include "modules/mtservicecfghandler.h"
#include "modules/mtserviceloginstatic.h"
#include "modules/mtserviceloginsvraddr.h"
#include "mtcommon/mthelpers.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtservicelog.h"
#include "mtutils/mtutils.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"

namespace {

// The platform's answer to a self-built platform on a model that cannot use
// one.
constexpr uint32_t kLoginReplySelfBuiltRefused = 60000;
constexpr uint32_t kLoginReplyAllOnes = 0xFFFFFFFFu;
// Of "m_szSupportConfType" only this many characters are read.
constexpr size_t kLoginReplyConfTypeChars = 16;
constexpr size_t kLoginReplyMaxUrl = 255;
constexpr int kLoginReplyModelWindows = 1;    // emOrbWindows
constexpr int kLoginReplyModelWindowsS = 51;  // emOrbWindows_s

// The privilege names a login reply may grant, each the name of a flag of
// TMTUserPrevilege.
constexpr const char* kLoginReplyPrivileges[] = {
    "defaultServiceDomainAdmin",
    "defaultUserDomainAdmin",
    "enableBMC",
    "enableCall",
    "enableDCS",
    "enableHD",
    "enableIncoming",
    "enableMeeting",
    "enableMeetingSMS",
    "enableNM",
    "enableOut",
    "enableRoam",
    "enableSatellite",
    "enableSatelliteP2P",
    "enableUMC",
    "enableVRS",
    "enableWeibo",
    "enableAdmin",
    "serviceDomainAdmin",
    "userDomainAdmin",
    "weiboAdmin",
    "enableAutoCreateMeeting",
};

// The servers SaveServerAndUserInfoFromApsToDs stores before it reads the
// stack in use, in its order; then these, then the H.323 server of that stack.
constexpr ELoginJsonSrv kLoginReplySaveFirst[] = {
    kLoginJsonSrvNms, kLoginJsonSrvNts, kLoginJsonSrvSus, kLoginJsonSrvPlatApi, kLoginJsonSrvMeeting,
    kLoginJsonSrvXmpp, kLoginJsonSrvNtp, kLoginJsonSrvVrs, kLoginJsonSrvDcs, kLoginJsonSrvSip,
};
constexpr ELoginJsonSrv kLoginReplySaveThen[] = {
    kLoginJsonSrvNs, kLoginJsonSrvKis, kLoginJsonSrvWebrtc, kLoginJsonSrvCsv,
};

void LoginReplySaveRow(const mt::TMTSrvInfoFromAps& svrs, ELoginJsonSrv index) {
  const TLoginJsonSrvRow& row = kLoginJsonSrvRows[index];
  (void)SaveServerAddr(row.type, (svrs.*row.get)());
}

bool LoginReplyIsInt(const Json::Value& v) { return v.isInt() || v.isUInt(); }

uint32_t LoginReplyU32(const Json::Value& v) {
  if (v.isUInt()) return v.asUInt();
  if (v.isInt()) return static_cast<uint32_t>(v.asInt());
  return 0;
}

// The member as an integer, when it is one.
bool LoginReplyGetInt(const Json::Value& obj, const char* key, uint32_t& out) {
  const Json::Value& v = LoginJsonMember(obj, key);
  if (!LoginReplyIsInt(v)) return false;
  out = LoginReplyU32(v);
  return true;
}

bool LoginReplyGetText(const Json::Value& obj, const char* key, std::string& out) {
  const Json::Value& v = LoginJsonMember(obj, key);
  if (!v.isString()) return false;
  out = v.asString();
  return true;
}

// The address text of a reply: a dotted IPv4 address in network byte order,
// or else (also for the all-ones address) an IPv6 text.
void LoginReplySetAddrText(const std::string& text, mt::TMTServerAddress& addr) {
  uint32_t ip = kLoginReplyAllOnes;
  if (mtStrToNetIp(text.c_str(), &ip) != 0) ip = kLoginReplyAllOnes;
  if (ip == kLoginReplyAllOnes) {
    addr.set_ipv6(text);
    addr.set_ip(0);
  } else {
    addr.set_ip(ip);
    addr.set_ipv6("");
  }
}

void LoginReplyPostRsp(const mt::TU32& value, const mt::TMtApsLoginErrcode& err) {
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_LoginApsSvr_Rsp);
  msg.AddBody(value);
  msg.AddBody(err);
  (void)PostMsgToDispatch(msg, emRouteNotify, 0);
}

// The registration address's scheme: as the APS client's, HTTPS unless
// plain HTTP is allowed for the tests.
const char* LoginReplyRegisterScheme() {
  const char* value = std::getenv("MTSTACK_APS_ALLOW_HTTP");
  return value != nullptr && std::strcmp(value, "1") == 0 ? "http" : "https";
}

}  // namespace

// ---------------------------------------------------------------- the callbacks (network thread)

void CMtServiceLoginHandler::HttpsCallBack(int32_t error, uint32_t code, const char* body, int32_t bodyLen,
                                           const char* head, int32_t headLen, void* context) {
  LoginJsonPostFromCallback("HttpsCallBack", ev::Ev_MT_ApsLoginCB_Cmd, error, code, body, bodyLen, head, headLen,
                             context, context != nullptr ? sizeof(TApsRequestContext) : 0);
}

void CMtServiceLoginHandler::PlatinfoCallBack(int32_t error, uint32_t code, const char* body, int32_t bodyLen,
                                              const char* head, int32_t headLen, void* context) {
  LoginJsonPostFromCallback("PlatinfoCallBack", ev::Ev_MT_ApsPlatInfoCB_Cmd, error, code, body, bodyLen, head,
                             headLen, context, context != nullptr ? sizeof(uint32_t) : 0);
}

void CMtServiceLoginHandler::AliApsRegisterCallBack(int32_t error, uint32_t code, const char* body, int32_t bodyLen,
                                                    const char* head, int32_t headLen, void*) {
  LoginJsonPostFromCallback("AliApsRegisterCallBack", ev::Ev_MT_ApsRegisterCB_Cmd, error, code, body, bodyLen,
                             head, headLen, nullptr, 0);
}

namespace {

// The start of the login and platform-information handlers: the reply the
// callback posted (null when the message is not one, logged), its receipt
// logged, and null again while the user has logged out of the address
// server. err starts unsuccessful with the reply's HTTP status.
const mt::THttpCBParam* LoginReplyOpen(const char* tag, CMtMsg* msg, uint32_t srcId, mt::TMtApsLoginErrcode& err) {
  if (!LoginJsonFromService(tag, msg, srcId)) return nullptr;  // only the callback posts it
  const auto* param = msg != nullptr ? msg->GetBody<mt::THttpCBParam>(0) : nullptr;
  if (param == nullptr) {
    MT_LOG_WARN(kMdlMtService, "[%s] no THttpCBParam, dropped ", tag);
    return nullptr;
  }
  MT_LOG_INFO(kMdlMtService, "[%s] recieve http call back nError[%d] dwCode[%d]\n", tag,
              static_cast<int>(param->error()), static_cast<int>(param->code()));
  if (g_bApsExit == 1) {
    MT_LOG_WARN(kMdlMtService, "[%s] g_bApsExit is true, return ", tag);
    return nullptr;
  }
  err.set_is_sucess(false);
  err.set_http_errcode(param->code());
  return param;
}

}  // namespace

// ---------------------------------------------------------------- the login reply

uint32_t CMtServiceLoginHandler::OnApsLoginCBCmd(CMtMsg* msg, uint32_t srcId, uint32_t) {
  mt::TMtApsLoginErrcode err;
  const mt::THttpCBParam* param = LoginReplyOpen("HttpsCallBack", msg, srcId, err);
  if (param == nullptr) return 1;
  TApsRequestContext ctx;
  const bool hasCtx = param->context().size() >= sizeof(ctx);
  if (hasCtx) std::memcpy(&ctx, param->context().data(), sizeof(ctx));
  const uint32_t code = param->code();

  if (code == 200 && param->body_len() != 0) {
    Json::Value doc;
    if (PreParseHttpCBParam(param->body_data(), param->body_len(), doc) &&
        IsOkApsErrId(LoginJsonErrorId(doc), err)) {
      const Json::Value& info = LoginJsonMember(doc, "m_tSrvInfo");
      if (!info.isObject()) {
        MT_LOG_ERROR(kMdlMtService, "[HttpsCallBack] m_tSrvInfo is error");
      } else {
        if (hasCtx && ctx.request_state == 1) {
          MT_LOG_INFO(kMdlMtService, "[HttpsCallBack] received m_tSrvInfo, emRequestStart");
        }
        mt::TMtAPSAddrFromSrv before;
        (void)mtDscGetData("emMt_Rt_APS", &before);  // nothing stored: an empty list
        const int listSize = before.srv_list_size();
        MT_LOG_INFO(kMdlMtService, "[HttpsCallBack] before parse Aps_list, aps_list_size() = %d ", listSize);

        mt::TMTSrvInfoFromAps svrs;
        bool parsed = false;
        bool old = false;
        const Json::Value& backup = LoginJsonMember(info, "m_tApsBackupList");
        const Json::Value& oldList = LoginJsonMember(info, "m_tApsSrvIpList");
        if (!backup.isNull()) {
          parsed = ParseAndStoreAPSAddrs(backup, svrs);
        } else if (oldList.isObject()) {
          parsed = ParseOldAPSAddrs(oldList, svrs);
          old = true;
          MT_LOG_INFO(kMdlMtService, "[HttpsCallBack] dwApsNum = %d, bIpSvr:%d ", svrs.aps_list_size(),
                      hasCtx ? static_cast<int>(ctx.is_ip_svr) : 0);
        }

        if (listSize == 0) {
          if (old && hasCtx && parsed && ctx.is_ip_svr == 0) {
            // The first list of a server configured by name: the ping module
            // probes it and announces the address to use.
            g_bLoginBackUp = false;
            g_bUpdateLastSuccessAps = true;
            (void)ClearServerAddr(mt::emAPS);
            for (const mt::TMTServerAddress& entry : svrs.aps_list()) (void)SaveServerAddr(mt::emAPS, entry);
            mt::TMtAPSAddrFromSrv stored;
            (void)mtDscGetData("emMt_Rt_APS", &stored);
            CMtMsg ping;
            ping.SetMsgId(ev::Ev_MT_CheckPing_Req);
            ping.AddBody(stored);
            m_tApsRefusal.Clear();  // a new test: none of its addresses refused yet
            if (PostMsgToDispatch(ping, emRouteNotify, 0) != 0) m_bOwnApsTest = 1;
            return 1;
          }
          if (!old && parsed) {
            g_bLoginBackUp = false;
            g_bUpdateLastSuccessAps = true;
            if (IsChangeIpToLoginAps(svrs)) return 1;  // a change of server is announced
          }
        }

        FillSrvInfoFromAps(info, svrs);
        m_tSrvInfoFromAps = svrs;

        const Json::Value& mtInfo = LoginJsonMember(doc, "m_tMtInfo");
        if (mtInfo.isObject()) {
          mt::TMTUserInfoFromAps user;
          std::string privileges;
          ParseUserInfoFromAps(mtInfo, user, privileges);
          const Json::Value& attr = LoginJsonMember(doc, "m_tPlatformAttr");
          if (attr.isObject()) {
            ParsePlatformAttr(attr);
            const Json::Value& selfBuilt = LoginJsonMember(attr, "m_bSelfBuilt");
            if (selfBuilt.isBool()) {
              const bool sb = selfBuilt.asBool();
              if (sb && MtCurModelFlagA() == 0) {
                mt::TMtApsLoginErrcode refused = err;
                refused.set_is_sucess(true);
                refused.set_aps_errcode(kLoginReplySelfBuiltRefused);
                LoginReplyPostRsp(mt::TU32(), refused);
                return 1;
              }
              Handle323Stack(sb);
            }
            SaveUserPrevilegeToDs(privileges);
            SaveServerAndUserInfoFromApsToDs(svrs, user);
            err.set_is_sucess(true);
          }
        }
      }
    }
  } else {
    KeepApsLoginFailure(err);
    if (code == 405) {
      ResetPlatformAndGotoLoginAps();
      return 1;
    }
    if (code == 401) {
      MT_LOG_INFO(kMdlMtService, "[HttpsCallBack] 401, dwHeaderLen[%d] ", static_cast<int>(param->head_len()));
      if (param->head_len() != 0) {
        // The header block carries the challenge: only its length is logged.
        const std::string headText = std::to_string(param->head_data().size()) + " bytes";
        MT_LOG_DEBUG(kMdlMtService, "[HttpsCallBack] 401 header:%s ", headText.c_str());
        NotifySubscribers(ev::Ev_MT_GotoLoginAps, {});
        return 1;
      }
    } else {
      MT_LOG_INFO(kMdlMtService, "[HttpsCallBack] pop m_queApsLogin g_bBussMt[%d]", static_cast<int>(g_bBussMt));
      m_bQueueHeadStored = 0;
      if (!m_queApsLogin.empty()) m_queApsLogin.pop_front();
    }
  }

  mt::TU32 value;
  if (hasCtx) value.set_value(ctx.value);
  MT_LOG_INFO(kMdlMtService, "[HttpsCallBack]send Ev_MT_LoginApsSvr_Rsp msg\n");
  LoginReplyPostRsp(value, err);
  return 1;
}

// ---------------------------------------------------------------- the platform information

uint32_t CMtServiceLoginHandler::OnApsPlatInfoCBCmd(CMtMsg* msg, uint32_t srcId, uint32_t) {
  mt::TMtApsLoginErrcode err;
  const mt::THttpCBParam* param = LoginReplyOpen("PlatinfoCallBack", msg, srcId, err);
  if (param == nullptr) return 1;
  uint32_t ctxValue = 0;
  const bool hasCtx = param->context().size() >= sizeof(ctxValue);
  if (hasCtx) std::memcpy(&ctxValue, param->context().data(), sizeof(ctxValue));
  const uint32_t code = param->code();

  if (code == 200 && param->body_len() != 0) {
    Json::Value doc;
    if (PreParseHttpCBParam(param->body_data(), param->body_len(), doc) &&
        IsOkApsErrId(LoginJsonErrorId(doc), err)) {
      g_bEnableLDAP = false;
      const Json::Value& auth = LoginJsonMember(doc, "authentication");
      if (auth.isArray()) {
        for (Json::ArrayIndex i = 0; i < auth.size(); ++i) {
          const Json::Value& item = auth[i];
          if (!item.isObject()) {
            MT_LOG_WARN(kMdlMtService, "[PlatinfoCallBack] authentication[%d] is not object ", static_cast<int>(i));
            continue;
          }
          const Json::Value& authType = LoginJsonMember(item, "auth_type");
          const int64_t a = LoginReplyIsInt(authType) ? static_cast<int64_t>(LoginReplyU32(authType)) : -1;
          const Json::Value& enc = LoginJsonMember(item, "enc_type");
          if (enc.isArray() && !enc.empty() && LoginReplyIsInt(enc[0u]) && a == 0 && LoginReplyU32(enc[0u]) == 0) {
            g_bEnableLDAP = true;
            MT_LOG_INFO(kMdlMtService, "[PlatinfoCallBack] platform enable the LDAP ");
            break;
          }
        }
      } else {
        MT_LOG_WARN(kMdlMtService, "[PlatinfoCallBack] authentication is not array ");
      }

      uint32_t sino = 0;
      if (LoginReplyGetInt(doc, "sino_encrypt", sino)) {
        uint32_t platform = sino != 0 ? mt::emBUSS_PLATFORM : mt::emCOMM_PLATFORM;
        bool https = sino == 0;
        if (g_bEnableLDAP) {
          platform = mt::emCOMM_PLATFORM;
          https = true;
        }
        if (g_bTestUseHttp) {
          platform = mt::emOLD_PLATFORM;
          https = false;
        }
        g_emPlatform = platform;
        mt::TPlatformType type;
        type.set_em_platform(static_cast<mt::EmPlatform>(platform));
        type.set_https(https);
        if (mtDscSetData("emMt_Rt_PlatformType", &type) != 0) {
          MT_LOG_ERROR(kMdlMtService, "[PlatinfoCallBack] emMt_Rt_PlatformType not stored\n");
        }
        MT_LOG_INFO(kMdlMtService, "[PlatinfoCallBack] g_emPlatform[%s] post gotoLoginAps msg ",
                    mt::EmPlatform_Name(static_cast<mt::EmPlatform>(platform)).c_str());
        NotifySubscribers(ev::Ev_MT_GotoLoginAps, {});
        return 1;
      }
    }
  } else {
    KeepApsLoginFailure(err);
    if (code == 405) {
      ResetPlatformAndGotoLoginAps();
      return 1;
    }
    m_bQueueHeadStored = 0;
    if (!m_queApsLogin.empty()) m_queApsLogin.pop_front();
    MT_LOG_INFO(kMdlMtService, "[PlatinfoCallBack] other dwCode, pop m_queApsLogin g_bBussMt[%d]",
                static_cast<int>(g_bBussMt));
  }

  mt::TU32 value;
  if (hasCtx) value.set_value(ctxValue);
  MT_LOG_INFO(kMdlMtService, "[PlatinfoCallBack] send Ev_MT_LoginApsSvr_Rsp msg ");
  LoginReplyPostRsp(value, err);
  return 1;
}

// ---------------------------------------------------------------- the registration

void CMtServiceLoginHandler::AliApsRegister() {
  MT_LOG_INFO(kMdlMtService, "[CMtServiceLoginHandler::AliApsRegister] begin ... ");
  std::string host;
  uint32_t port = 0;
  if (!m_queApsLogin.empty()) {
    MT_LOG_INFO(kMdlMtService, "[CMtServiceLoginHandler::AliApsRegister] m_queApsLogin is not empty");
    host = mtIpToText(m_queApsLogin.front().aps_login_ip());
    mt::TServerLoginPort loginPort;
    (void)mtDscGetData("emMt_Cfg_ServerLoginPort", &loginPort);  // the defaults
    port = loginPort.http_port();
  } else {
    MT_LOG_INFO(kMdlMtService, "[CMtServiceLoginHandler::AliApsRegister] m_queApsLogin is empty");
    mt::TMtAPSSvrAddr cur;
    (void)mtDscGetData("emMt_Rt_CurAPS", &cur);  // unreadable: no address
    host = mtIpToText(cur.aps_login_ip());
    port = cur.aps_login_port();
  }
  char url[kLoginReplyMaxUrl + 1] = {};
  (void)std::snprintf(url, sizeof(url), "%s://%s:%d/v5/aps/register/", LoginReplyRegisterScheme(), host.c_str(),
                      static_cast<int>(port));
  m_strLastRegisterUrl = url;
  MT_LOG_INFO(kMdlMtService, "[CMtServiceLoginHandler::AliApsRegister] request: %s?%s \n", url, "");
  MT_LOG_INFO(kMdlMtService, "[CMtServiceLoginHandler::AliApsRegister] end");
}

uint32_t CMtServiceLoginHandler::OnApsRegisterCBCmd(CMtMsg* msg, uint32_t srcId, uint32_t) {
  if (!LoginJsonFromService("AliApsRegisterCallBack", msg, srcId)) return 1;  // only the callback posts it
  const auto* param = msg != nullptr ? msg->GetBody<mt::THttpCBParam>(0) : nullptr;
  if (param == nullptr) {
    MT_LOG_WARN(kMdlMtService, "[AliApsRegisterCallBack] no THttpCBParam, dropped ");
    return 1;
  }
  const uint32_t code = param->code();
  mt::TMtApsLoginErrcode err;
  err.set_is_sucess(false);
  err.set_http_errcode(code);
  if (code == 200 && param->body_len() != 0) {
    const std::string& text = param->body_data();
    if (text.empty()) return 1;
    Json::Value doc;
    if (!LoginJsonParse(text, doc)) {
      MT_LOG_ERROR(kMdlMtService, "[AliApsRegisterCallBack] reply of %zu bytes is no valid json", text.size());
      return 1;
    }
    const uint32_t id = LoginJsonErrorId(doc);
    err.set_aps_errcode(MapApsErrId(id));
    if (CheckApsErrIdAndRelogin(err, id)) {
      // The next login uses the account the platform assigned.
      mt::TMtApsLoginParam login;
      (void)mtDscGetData("emMt_Cfg_ApsLoginParam", &login);  // nothing stored: an empty record
      std::string text164;
      if (LoginReplyGetText(doc, "m_szE164NO", text164)) login.set_username(text164);
      std::string pwd;
      if (LoginReplyGetText(doc, "m_szPwdMd5", pwd)) login.set_password(pwd);
      if (mtDscSetData("emMt_Cfg_ApsLoginParam", &login) != 0) {
        MT_LOG_ERROR(kMdlMtService, "[AliApsRegisterCallBack] emMt_Cfg_ApsLoginParam not stored\n");
      }
      NotifySubscribers(ev::Ev_MT_GotoLoginAps, {});
    } else {
      MT_LOG_INFO(kMdlMtService, "[AliApsRegisterCallBack] dwError = %u", id);
    }
    return 1;
  }
  KeepApsLoginFailure(err);
  MT_LOG_ERROR(kMdlMtService, "[AliApsRegisterCallBack]recieve nError[%d] http dwCode[%d] , try another ip\n",
               static_cast<int>(param->error()), static_cast<int>(code));
  return 1;
}

// ---------------------------------------------------------------- parsers

bool CMtServiceLoginHandler::PreParseHttpCBParam(const std::string& body, uint32_t bodyLen, Json::Value& doc) {
  if (bodyLen == 0 || body.empty()) return false;
  if (!LoginJsonParse(body, doc)) {
    MT_LOG_ERROR(kMdlMtService, "[PreParseHttpCBParam] json parse error");
    return false;
  }
  return true;
}

bool CMtServiceLoginHandler::IsOkApsErrId(uint32_t id, mt::TMtApsLoginErrcode& err) {
  MT_LOG_INFO(kMdlMtService, "[IsOkApsErrId] APS dwErrId = %d", static_cast<int>(id));
  err.set_aps_errcode(MapApsErrId(id));
  if (id == 0) return true;
  err.set_is_sucess(false);
  KeepApsLoginFailure(err);
  return false;
}

uint32_t CMtServiceLoginHandler::MapApsErrId(uint32_t id) {
  if (id == 0 || id == 21000 || (id >= 22000 && id <= 22007) || id == 23001 || id == 23002) return id;
  if (id == 23003) return 10000;
  if (id == 23004) return 23005;
  return 1;
}

bool CMtServiceLoginHandler::CheckApsErrIdAndRelogin(mt::TMtApsLoginErrcode& err, uint32_t id) {
  if (id == 0) return true;
  err.set_is_sucess(false);
  KeepApsLoginFailure(err);
  NotifySubscribers(ev::Ev_MT_GotoLoginAps, {});
  return false;
}

bool CMtServiceLoginHandler::ParseAndStoreAPSAddrs(const Json::Value& list, mt::TMTSrvInfoFromAps& svrs) {
  uint32_t count = 0;
  (void)LoginReplyGetInt(list, "m_dwCurSize", count);
  const Json::Value& array = LoginJsonMember(list, "m_atArray");
  if (!array.isArray()) {
    MT_LOG_ERROR(kMdlMtService, "[ParseAPSAddrs] m_atArray is not array");
    return false;
  }
  const uint32_t take = std::min<uint32_t>(count, array.size());
  std::vector<mt::TMTServerAddress> entries;
  for (uint32_t i = 0; i < take; ++i) {
    const Json::Value& item = array[i];
    if (!item.isObject()) continue;
    mt::TMTServerAddress entry;
    std::string text;
    uint32_t n = 0;
    if (LoginReplyGetText(item, "m_szIpAddr", text)) LoginReplySetAddrText(text, entry);
    if (LoginReplyGetText(item, "m_szNetDomainName", text)) entry.set_domain(text);
    if (LoginReplyGetInt(item, "m_wPort", n)) entry.set_port(n);
    if (LoginReplyGetInt(item, "m_wTlsPort", n)) entry.set_tls_port(n);
    if (LoginReplyGetInt(item, "priority", n)) entry.set_priority(n);
    if (LoginReplyGetInt(item, "timeout", n)) entry.set_timeout(n);
    entries.push_back(std::move(entry));
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const mt::TMTServerAddress& a, const mt::TMTServerAddress& b) {
                     return a.priority() < b.priority();
                   });
  uint32_t position = 0;
  for (mt::TMTServerAddress& entry : entries) {
    entry.set_priority(position++);
    entry.set_is_new_aps(true);
    entry.set_is_recover(true);
    entry.set_is_sort_fininsh(true);
    *svrs.add_aps_list() = entry;
  }
  if (take == 0) {
    MT_LOG_ERROR(kMdlMtService, "[ParseAndStoreAPSAddrs] dwApsNum <= 0");
    return false;
  }
  (void)ClearServerAddr(mt::emAPS);
  for (int i = 0; i < svrs.aps_list_size(); ++i) {
    (void)SaveServerAddr(mt::emAPS, svrs.aps_list(i));
    MT_LOG_INFO(kMdlMtService, "[ParseAndStoreAPSAddrs] new list [%d] aps_svr_ip[%s] ", i,
                LoginJsonRecordText(svrs.aps_list(i)).c_str());
  }
  return true;
}

bool CMtServiceLoginHandler::ParseOldAPSAddrs(const Json::Value& list, mt::TMTSrvInfoFromAps& svrs) {
  uint32_t count = 0;
  (void)LoginReplyGetInt(list, "m_dwCurSize", count);
  const Json::Value& array = LoginJsonMember(list, "m_atArray");
  if (!array.isArray()) {
    MT_LOG_ERROR(kMdlMtService, "[ParseOldAPSAddrs] m_atArray error, cannot parse! ");
    return false;
  }
  const uint32_t take = std::min<uint32_t>(count, array.size());
  MT_LOG_INFO(kMdlMtService, "[ParseOldAPSAddrs] aps_count: %d ", static_cast<int>(take));
  bool any = false;
  for (uint32_t i = 0; i < take; ++i) {
    const Json::Value& item = array[i];
    if (!item.isObject()) {
      MT_LOG_ERROR(kMdlMtService, "[ParseOldAPSAddrs] json_Apsarray[%d] is error ", static_cast<int>(i));
      continue;
    }
    mt::TMTServerAddress* entry = svrs.add_aps_list();
    std::string text;
    uint32_t n = 0;
    if (LoginReplyGetText(item, "m_szIpAddr", text)) {
      uint32_t ip = kLoginReplyAllOnes;
      if (mtStrToNetIp(text.c_str(), &ip) != 0) ip = kLoginReplyAllOnes;
      entry->set_ip(ip);
    }
    if (LoginReplyGetText(item, "m_szNetDomainName", text)) entry->set_domain(text);
    if (LoginReplyGetInt(item, "m_wPort", n)) entry->set_port(n);
    entry->set_priority(i);
    entry->set_is_new_aps(false);
    entry->set_is_recover(false);
    entry->set_is_sort_fininsh(false);
    any = true;
  }
  return any;
}

void CMtServiceLoginHandler::FillSrvInfoFromAps(const Json::Value& info, mt::TMTSrvInfoFromAps& svrs) {
  for (const TLoginJsonSrvRow& row : kLoginJsonSrvRows) FillSvrInfo(info, row.key, *(svrs.*row.field)());
}

void CMtServiceLoginHandler::FillSvrInfo(const Json::Value& info, const char* key, mt::TMTServerAddress& addr) {
  const Json::Value& obj = LoginJsonMember(info, key);
  if (!obj.isObject()) {
    MT_LOG_ERROR(kMdlMtService, "[SRVLOGIN] [FillSvrInfo]  parse key: (%s) error !!", key);
    return;
  }
  std::string text;
  uint32_t n = 0;
  if (LoginReplyGetText(obj, "m_szIpAddr", text)) {
    LoginReplySetAddrText(text, addr);
    MT_LOG_INFO(kMdlMtService, "[SRVLOGIN] [FillSvrInfo]  %s-ip: %s (%u)", key, text.c_str(), addr.ip());
  }
  if (LoginReplyGetText(obj, "m_szNetDomainName", text)) addr.set_domain(text);
  if (LoginReplyGetInt(obj, "m_wPort", n)) {
    addr.set_port(n);
    MT_LOG_INFO(kMdlMtService, "[SRVLOGIN] [FillSvrInfo]  port = %d ", static_cast<int>(n));
  }
  if (LoginReplyGetInt(obj, "m_wTlsPort", n)) {
    addr.set_tls_port(n);
    MT_LOG_INFO(kMdlMtService, "[SRVLOGIN] [FillSvrInfo]  tls_port = %d ", static_cast<int>(n));
  }
  if (LoginReplyGetInt(obj, "m_wSinoTlsPort", n)) {
    addr.set_sino_tls_port(n);
    MT_LOG_INFO(kMdlMtService, "[SRVLOGIN] [FillSvrInfo]  sino_tls_port = %d ", static_cast<int>(n));
  }
}

void CMtServiceLoginHandler::ParseUserInfoFromAps(const Json::Value& mtInfo, mt::TMTUserInfoFromAps& user,
                                                  std::string& privileges) {
  std::string text;
  if (LoginReplyGetText(mtInfo, "m_szE164NO", text)) user.set_e164(text);
  if (LoginReplyGetText(mtInfo, "m_szAlias", text)) user.set_alias(text);
  if (LoginReplyGetText(mtInfo, "m_szNiid", text)) user.set_niid(text);
  if (LoginReplyGetText(mtInfo, "m_szEmail", text)) user.set_email(text);
  if (LoginReplyGetText(mtInfo, "m_szJID", text)) user.set_jid(text);
  if (LoginReplyGetText(mtInfo, "m_szXmppPwd", text)) user.set_xmpp_pwd(text);
  if (LoginReplyGetText(mtInfo, "m_szOriginalPwd", text)) user.set_original_pwd(text);
  if (LoginReplyGetText(mtInfo, "m_szAccount", text)) user.set_account(text);
  if (LoginReplyGetText(mtInfo, "m_szVirtualRoomId", text)) user.set_virtual_roomid(text);
  uint32_t n = 0;
  if (LoginReplyGetInt(mtInfo, "m_bRegMode", n)) user.set_regmode(n);
  if (LoginReplyGetInt(mtInfo, "m_bIsGuest", n)) user.set_isguest(n == 1);
  (void)LoginReplyGetText(mtInfo, "m_szPrivilegeList", privileges);
  g_strToken.clear();
  (void)LoginReplyGetText(mtInfo, "m_szToken", g_strToken);
  // Seconds to milliseconds; a period beyond what fits stays the longest.
  g_dwKeepAliveDuration = 0;
  if (LoginReplyGetInt(mtInfo, "m_dwKeepAliveDuration", n)) {
    g_dwKeepAliveDuration = n > kLoginReplyAllOnes / 1000u ? kLoginReplyAllOnes : n * 1000u;
  }
  MT_LOG_INFO(kMdlMtService, "[ParseUserInfoFromAps] g_dwKeepAliveDuration[%u] token %s",
              g_dwKeepAliveDuration, g_strToken.empty() ? "empty" : "received");
}

void CMtServiceLoginHandler::ParsePlatformAttr(const Json::Value& attr) {
  g_strPlatformVersion.clear();
  (void)LoginReplyGetText(attr, "m_szVersion", g_strPlatformVersion);
  uint32_t resource = 0;
  const bool hasResource = LoginReplyGetInt(attr, "m_dwResourceType", resource);
  if (hasResource && resource == 1) {
    g_emResourceType = mt::emResourceType_LimitP;
  } else if (hasResource && resource == 2) {
    g_emResourceType = mt::emResourceType_LimitPR;
  } else {
    g_emResourceType = mt::emResourceType_None;
  }
  const Json::Value& selfBuilt = LoginJsonMember(attr, "m_bSelfBuilt");
  if (!selfBuilt.isBool()) return;
  mt::TMTUserPrevilege prev;
  (void)mtDscGetData("emMt_Rt_UserPrevilege", &prev);  // nothing stored: no privilege
  prev.set_selfbuilt(selfBuilt.asBool());
  const Json::Value& portMedia = LoginJsonMember(attr, "m_bSupportPortMedia");
  prev.set_portmedia(portMedia.isBool() && portMedia.asBool());
  std::string confType;
  if (LoginReplyGetText(attr, "m_szSupportConfType", confType)) {
    SplitSupportConfType(confType, prev);
  } else {
    prev.set_emconftype(mt::emPltConfTypeInvalid);
  }
  if (mtDscSetData("emMt_Rt_UserPrevilege", &prev) != 0) {
    MT_LOG_ERROR(kMdlMtService, "[ParsePlatformAttr] emMt_Rt_UserPrevilege not stored\n");
  }
  PostUserPrevilegeRtNtf(prev);
}

void CMtServiceLoginHandler::SplitSupportConfType(const std::string& text, mt::TMTUserPrevilege& prev) {
  MT_LOG_INFO(kMdlMtService, "[SplitSupportConfType] szData[%s]", text.c_str());
  const std::string head = text.substr(0, kLoginReplyConfTypeChars);
  bool media = false;
  bool port = false;
  std::stringstream items(head);
  std::string item;
  while (std::getline(items, item, ',')) {
    if (item == "0") media = true;
    if (item == "1") port = true;
  }
  if (media && port) {
    prev.set_emconftype(mt::emSupportMediaPortConf);
  } else if (media) {
    prev.set_emconftype(mt::emSupportMediaConf);
  } else if (port) {
    prev.set_emconftype(mt::emSupportPortConf);
  } else {
    prev.set_emconftype(mt::emPltConfTypeInvalid);
  }
}

void CMtServiceLoginHandler::SaveUserPrevilegeToDs(const std::string& privileges) {
  mt::TMTUserPrevilege prev;
  (void)mtDscGetData("emMt_Rt_UserPrevilege", &prev);  // nothing stored: no privilege
  const google::protobuf::Descriptor* desc = prev.GetDescriptor();
  const google::protobuf::Reflection* refl = prev.GetReflection();
  // Names ended by ";", from the start; the walk ends at an empty name and
  // at text with no ";" after it.
  size_t pos = 0;
  for (size_t end = privileges.find(';'); end != std::string::npos && end > pos;
       pos = end + 1, end = privileges.find(';', pos)) {
    const std::string name = privileges.substr(pos, end - pos);
    MT_LOG_DEBUG(kMdlMtService, "[SaveUserPrevilegeToDs] strPrevilegeName: %s\n", name.c_str());
    const bool known = std::any_of(std::begin(kLoginReplyPrivileges), std::end(kLoginReplyPrivileges),
                                   [&](const char* p) { return name == p; });
    if (known) {
      if (const google::protobuf::FieldDescriptor* field = desc->FindFieldByName(name)) {
        refl->SetBool(&prev, field, true);
      }
    }
    mt::TMTSatelliteFlag sate;
    sate.set_is_sate(name == "enableSatellite");
    sate.set_p2p_enable(name == "enableSatelliteP2P");
    if (mtDscSetData("emMt_Rt_IsSatelliteMT", &sate) != 0) {
      MT_LOG_ERROR(kMdlMtService, "[SaveUserPrevilegeToDs] emMt_Rt_IsSatelliteMT not stored\n");
    }
  }
  if (mtDscSetData("emMt_Rt_UserPrevilege", &prev) != 0) {
    MT_LOG_ERROR(kMdlMtService, "[SaveUserPrevilegeToDs] emMt_Rt_UserPrevilege not stored\n");
  }
  PostUserPrevilegeRtNtf(prev);
}

void CMtServiceLoginHandler::PostUserPrevilegeRtNtf(const mt::TMTUserPrevilege& prev) {
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_BLL_SetUserPrevilegeRt_Ntf);
  msg.AddBody(prev);
  (void)PostMsgToDispatch(msg, emRouteNotify, 0);
}

void CMtServiceLoginHandler::SaveServerAndUserInfoFromApsToDs(const mt::TMTSrvInfoFromAps& svrs,
                                                              const mt::TMTUserInfoFromAps& user) {
  if (mtDscSetData("emMt_Rt_UserInfoFromAps", &user) != 0) {
    MT_LOG_ERROR(kMdlMtService, "[SaveServerAndUserInfoFromApsToDs] emMt_Rt_UserInfoFromAps not stored\n");
  }
  mt::TMtTerminalName name;
  (void)mtDscGetData("emMt_Cfg_TerminalName", &name);  // nothing stored: no name
  if (!user.e164().empty()) {
    name.set_e164(user.e164());
    if (name.alias().empty()) name.set_alias(user.e164());
  }
  if (mtDscSetData("emMt_Cfg_TerminalName", &name) != 0) {
    MT_LOG_ERROR(kMdlMtService, "[SaveServerAndUserInfoFromApsToDs] emMt_Cfg_TerminalName not stored\n");
  }
  for (const ELoginJsonSrv index : kLoginReplySaveFirst) LoginReplySaveRow(svrs, index);
  mt::TBOOL32 standard;
  (void)mtDscGetData("emMt_Rt_IsH323StackStand", &standard);  // nothing stored: not standard
  for (const ELoginJsonSrv index : kLoginReplySaveThen) LoginReplySaveRow(svrs, index);
  LoginReplySaveRow(svrs, standard.value() ? kLoginJsonSrvStdH323 : kLoginJsonSrvNonH323);
  MT_LOG_INFO(kMdlMtService, "[SaveServerAndUserInfoFromApsToDs] End");
}

void CMtServiceLoginHandler::Handle323Stack(bool bSelfBuilt) {
  bool standard = false;
  mt::TMtForceSetH323Stack force;
  if (MtIsMobileModel() == 0 && bSelfBuilt) {
    (void)mtDscGetData("emMt_Cfg_TForceSet323Stack", &force);  // nothing stored: not forced
    if (force.enable()) {
      standard = force.bstand();
    } else {
      const auto model = static_cast<int>(MtGetCurModel());
      standard = model != kLoginReplyModelWindows && model != kLoginReplyModelWindowsS;
    }
  }
  MT_LOG_INFO(kMdlMtConf, "[Handle323Stack] bSelfBuild=%d, bCfgEnable=%d, bCfgStand=%d, bSetStackStand=%d",
              bSelfBuilt ? 1 : 0, force.enable() ? 1 : 0, force.bstand() ? 1 : 0, standard ? 1 : 0);
  CMtServiceCfgHandler::GetInstance()->Set323Stack(standard ? 1 : 0);
}

bool CMtServiceLoginHandler::IsChangeIpToLoginAps(const mt::TMTSrvInfoFromAps& svrs) {
  mt::TMtAPSSvrList cfg;
  (void)mtDscGetData("emMt_Cfg_APSList", &cfg);  // nothing stored: no server
  uint32_t ip = 0;
  std::string ipv6;
  if (cfg.srv_addr_list_size() > 0) {
    ip = cfg.srv_addr_list(0).aps_login_ip();
    ipv6 = cfg.srv_addr_list(0).ipv6();
  }
  if (svrs.aps_list_size() == 0) return false;
  const mt::TMTServerAddress& first = svrs.aps_list(0);
  if (!ipv6.empty() && ipv6 == first.ipv6()) return false;
  if (ip != 0 && ip != kLoginReplyAllOnes && ip == first.ip()) return false;
  MT_LOG_INFO(kMdlMtService, "[IsChangeIpToLoginAps] post changeAps_Ntf msg ");
  PostChangeApsNtf(first);
  return true;
}

void CMtServiceLoginHandler::PostChangeApsNtf(const mt::TMTServerAddress& addr) {
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_ChangeAps_Ntf);
  msg.AddBody(addr);
  (void)PostMsgToDispatch(msg, emRouteNotify, 0);
}

void CMtServiceLoginHandler::ResetPlatformAndGotoLoginAps() {
  g_emPlatform = mt::emOLD_PLATFORM;
  mt::TPlatformType type;
  type.set_em_platform(mt::emOLD_PLATFORM);
  type.set_https(false);
  if (mtDscSetData("emMt_Rt_PlatformType", &type) != 0) {
    MT_LOG_ERROR(kMdlMtService, "[ResetPlatformAndGotoLoginAps] emMt_Rt_PlatformType not stored\n");
  }
  NotifySubscribers(ev::Ev_MT_GotoLoginAps, {});
}

// ---------------------------------------------------------------- backup lists

uint32_t CMtServiceLoginHandler::UpdateLastSuccessApsAddrCfg() {
  MT_LOG_INFO(kMdlMtService, "[CMtServiceLoginHandler::UpdateLastSuccessApsAddrCfg] ...\n");
  mt::TMtAPSAddrFromSrv list;
  (void)mtDscGetData("emMt_Rt_APS", &list);  // nothing stored: an empty list
  if (list.srv_list_size() < 1) {
    MT_LOG_ERROR(kMdlMtService, "[CMtServiceLoginHandler::UpdateLastSuccessApsAddrCfg] srv_list_size < 1 \n");
    return 1;
  }
  mt::TMtAPSAddrCfg cfg;
  cfg.set_platform(static_cast<mt::EmPlatform>(g_emPlatform));
  cfg.set_aps_cfg_ip(m_tCurApsSvr.aps_login_ip());
  *cfg.mutable_addrs_from_srv() = list;
  m_mapLastSuccessAps[cfg.aps_cfg_ip()] = cfg;
  return SaveBackUpApsListCfg();
}

uint32_t CMtServiceLoginHandler::SaveBackUpApsListCfg() {
  mt::TMtAPSAddrCfgs cfgs;
  for (const auto& [ip, cfg] : m_mapLastSuccessAps) *cfgs.add_cfg_svr_list() = cfg;
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_BLL_SetBackUpAPSListCfg_Cmd);
  msg.AddBody(cfgs);
  (void)PostMsgToDispatch(msg, emRouteNotify, 0);
  return 1;
}

int CMtServiceLoginHandler::OnLoginApsTryIfNetConnect(CMessage*) {
  MT_LOG_INFO(kMdlMtService, "[CMtServiceLoginHandler::OnLoginApsTryIfNetConnect] \n");
  KillTimer(kLoginApsTryIfNetTimer);
  for (const mt::TMtAPSSvr& svr : m_vecApsLoginSvr) m_queApsLogin.push_back(svr);
  LoginApsServer();
  return 1;
}

// ---------------------------------------------------------------- members nothing calls

uint32_t CMtServiceLoginHandler::SetQueueHeadStored(int value) {
  m_bQueueHeadStored = static_cast<uint32_t>(value);
  return 1;
}

uint32_t CMtServiceLoginHandler::PopApsLoginQueue() {
  if (!m_queApsLogin.empty()) m_queApsLogin.pop_front();
  return 1;
}

void CMtServiceLoginHandler::SetTimer2(uint32_t timerId, uint32_t ms) {
  MT_LOG_INFO(kMdlMtService, "[CMtServiceLoginHandler::SetTimer2] ...!\n");
  SetTimer(timerId, ms);
}

uint32_t CMtServiceLoginHandler::TestUseHttp(bool bUse) {
  g_bTestUseHttp = bUse;
  MT_LOG_INFO(kMdlMtService, "[CMtServiceLoginHandler::TestUseHttp]bUse[%d],g_bTestUseHttp[%d]", bUse ? 1 : 0,
              g_bTestUseHttp ? 1 : 0);
  return 1;
}

std::string CMtServiceLoginHandler::GetApsHttpScheme() {
  mt::TPlatformType type;
  (void)mtDscGetData("emMt_Rt_PlatformType", &type);  // nothing stored: http
  return type.https() ? "https" : "http";
}

uint32_t CMtServiceLoginHandler::GetFirstCfgApsAddrText(std::string& text) {
  mt::TMtAPSSvrList cfg;
  (void)mtDscGetData("emMt_Cfg_APSList", &cfg);  // nothing stored: no server
  if (cfg.srv_addr_list_size() == 0) return 1;
  const mt::TMtAPSSvr& first = cfg.srv_addr_list(0);
  const uint32_t ip = first.aps_login_ip();
  text = ip == 0 || ip == kLoginReplyAllOnes ? first.ipv6() : mtIpToText(ip);
  return 1;
}

uint32_t CMtServiceLoginHandler::DeleteNoUseAPSKey() {
  MT_LOG_INFO(kMdlMtService, "[CMtServiceLoginHandler::DeleteNoUseAPSKey]");
  for (auto it = m_mapLastSuccessAps.begin(); it != m_mapLastSuccessAps.end();) {
    const uint32_t key = it->first;
    const bool used = std::any_of(m_vecApsLoginSvr.begin(), m_vecApsLoginSvr.end(),
                                  [key](const mt::TMtAPSSvr& s) { return s.aps_login_ip() == key; });
    if (used) {
      ++it;
      continue;
    }
    MT_LOG_INFO(kMdlMtService, "--CMtServiceLoginHandler::DeleteNoUseAPSKey erase--[%d]", static_cast<int>(key));
    it = m_mapLastSuccessAps.erase(it);
  }
  return 1;
}

bool CMtServiceLoginHandler::IsPreSvrAllLoginSucc(uint32_t type) const {
  if (type >= kSvrTypeCount) return true;  // no entry: no predecessor
  const TSvrLoginInfo& entry = m_atSvrLoginInfo[type];
  const uint32_t count = std::min<uint32_t>(entry.dwPreSvrNum, kSvrTypeCount);
  for (uint32_t i = 0; i < count; ++i) {
    const auto pre = static_cast<uint32_t>(entry.aemPreSvr[i]);
    if (pre >= kSvrTypeCount || m_atSvrLoginInfo[pre].emSvrState != mt::emLogin_Succ) return false;
  }
  return true;
}

void CMtServiceLoginHandler::LoginPreSvrAndSelf(uint32_t type) {
  if (type >= kSvrTypeCount) return;  // not a server of the table
  mt::TMtSvrListFromSDK list;
  const TSvrLoginInfo& entry = m_atSvrLoginInfo[type];
  const uint32_t count = std::min<uint32_t>(entry.dwPreSvrNum, kSvrTypeCount);
  for (uint32_t i = 0; i < count; ++i) {
    const auto pre = static_cast<uint32_t>(entry.aemPreSvr[i]);
    if (pre < kSvrTypeCount && m_atSvrLoginInfo[pre].emSvrState == mt::emLogin_Succ) continue;
    list.add_server_list(entry.aemPreSvr[i]);
  }
  list.add_server_list(static_cast<mt::EmServerType>(type));
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_BLL_Login_Cmd);
  msg.AddBody(list);
  (void)PostTo(msg, emRouteNotify);
}

uint32_t CMtServiceLoginHandler::OnLoginApsAfterCloseOtherServer() {
  MT_LOG_INFO(kMdlMtService, "[OnLoginApsAfterCloseOtherServer]");
  const auto* err = g_tLoginApsMsg.GetBody<mt::TMtApsLoginErrcode>(0);
  if (err == nullptr) {
    MT_LOG_ERROR(kMdlMtService, "[OnLoginApsAfterCloseOtherServer]  ptErrCode is null ");
    return 1;
  }
  MT_LOG_INFO(kMdlMtService, "[OnLoginApsAfterCloseOtherServer] error_id[%d] msg_id[%s]",
              static_cast<int>(err->aps_errcode()), g_tLoginApsMsg.GetMsgId().c_str());
  if (err->aps_errcode() == 23003) {
    (void)PostTo(g_tLoginApsMsg, emRouteNotify);
    g_tLoginApsMsg = CMtMsg();
  }
  return 1;
}
