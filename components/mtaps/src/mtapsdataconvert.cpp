// Conversion of the address server's JSON replies into schema records.

#include "mtapsdataconvert.h"

#include <arpa/inet.h>
#include <json/json.h>

#include <cstring>
#include <memory>
#include <sstream>

#include "jsonread/json_read.h"
#include "mtaps.h"
#include "mtapscommon.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtutils/mtutils.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"

namespace {

constexpr char kDataConvSupportKey[] = "emMt_Rt_SupportConfProtocol";
constexpr size_t kDataConvConfTypeMax = 16;  // characters of "m_szSupportConfType" that count

// ---- the address object

using DataConvAddrSetter = void (*)(const Json::Value& value, const char* key, mt::TMTServerAddress* addr);

void DataConvSetIp(const Json::Value& value, const char* key, mt::TMTServerAddress* addr) {
  if (!value.isString()) return;
  const std::string text = value.asString();
  uint32_t ip = 0;
  if (ApsParseIpv4(text, &ip)) {
    addr->set_ip(ip);
    addr->set_ipv6("");
  } else {
    addr->set_ip(0);
    addr->set_ipv6(text);
  }
  MT_LOG_INFO(kMdlMtAps, "[FillSvrInfo]  %s-ip: %s (%u)", key, text.c_str(), addr->ip());
}

void DataConvSetDomain(const Json::Value& value, const char*, mt::TMTServerAddress* addr) {
  if (value.isString()) addr->set_domain(value.asString());
}

void DataConvSetPort(const Json::Value& value, const char*, mt::TMTServerAddress* addr) {
  int64_t n = 0;
  if (!ApsJsonInt(value, &n)) return;
  addr->set_port(static_cast<uint32_t>(n));
  MT_LOG_INFO(kMdlMtAps, "[FillSvrInfo]  port = %d ", static_cast<int>(n));
}

void DataConvSetTlsPort(const Json::Value& value, const char*, mt::TMTServerAddress* addr) {
  int64_t n = 0;
  if (!ApsJsonInt(value, &n)) return;
  addr->set_tls_port(static_cast<uint32_t>(n));
  MT_LOG_INFO(kMdlMtAps, "[FillSvrInfo]  tls_port = %d ", static_cast<int>(n));
}

void DataConvSetSinoTlsPort(const Json::Value& value, const char*, mt::TMTServerAddress* addr) {
  int64_t n = 0;
  if (!ApsJsonInt(value, &n)) return;
  addr->set_sino_tls_port(static_cast<uint32_t>(n));
  MT_LOG_INFO(kMdlMtAps, "[FillSvrInfo]  sino_tls_port = %d ", static_cast<int>(n));
}

struct DataConvAddrKey {
  const char* member;
  DataConvAddrSetter set;
};
constexpr DataConvAddrKey kDataConvAddrKeys[] = {
    {"m_szIpAddr", &DataConvSetIp},
    {"m_szNetDomainName", &DataConvSetDomain},
    {"m_wPort", &DataConvSetPort},
    {"m_wTlsPort", &DataConvSetTlsPort},
    {"m_wSinoTlsPort", &DataConvSetSinoTlsPort},
};

// Port members that make a conference address count.
constexpr const char* kDataConvPortKeys[] = {"m_wPort", "m_wTlsPort", "m_wSinoTlsPort"};

// ---- the server part of a reply

using DataConvSubRecord = mt::TMTServerAddress* (mt::TMTSrvInfoFromAps::*)();

struct DataConvSrvKey {
  const char* member;
  DataConvSubRecord field;
};
// Filled before the conference addresses.
constexpr DataConvSrvKey kDataConvSrvKeysFirst[] = {
    {"m_tNmsAddrInfo", &mt::TMTSrvInfoFromAps::mutable_nms},
    {"m_tNdsAddrInfo", &mt::TMTSrvInfoFromAps::mutable_nts},
    {"m_tSusAddrInfo", &mt::TMTSrvInfoFromAps::mutable_sus},
    {"m_tPlatApiAddrInfo", &mt::TMTSrvInfoFromAps::mutable_plat_api},
    {"m_tMeetingAddrInfo", &mt::TMTSrvInfoFromAps::mutable_meeting},
    {"m_tWeiboAddrInfo", &mt::TMTSrvInfoFromAps::mutable_weibo},
    {"m_tNtpAddrInfo", &mt::TMTSrvInfoFromAps::mutable_ntp},
    {"m_tVrsAddrInfo", &mt::TMTSrvInfoFromAps::mutable_vrs},
    {"m_tDcsAddrInfo", &mt::TMTSrvInfoFromAps::mutable_dcs},
    {"m_tXmppAddrInfo", &mt::TMTSrvInfoFromAps::mutable_xmpp},
};
// Filled after them.
constexpr DataConvSrvKey kDataConvSrvKeysLast[] = {
    {"m_tNsAddrInfo", &mt::TMTSrvInfoFromAps::mutable_ns},
    {"m_tKisAddrInfo", &mt::TMTSrvInfoFromAps::mutable_kis},
    {"m_tCvsAddrInfo", &mt::TMTSrvInfoFromAps::mutable_csv},
};

// The conference addresses, one column per form.
struct DataConvConfKeys {
  const char* sip;
  const char* std323;
  const char* non323;
  const char* rtc;
};
constexpr DataConvConfKeys kDataConvConfReg = {"m_tSipRegAddrInfo", "m_tStdH323RegAddrInfo", "m_tNonH323RegAddrInfo",
                                               "m_tWebrtcRegAddrInfo"};
constexpr DataConvConfKeys kDataConvConfPlain = {"m_tSipAddrInfo", "m_tStdH323AddrInfo", "m_tNonH323AddrInfo",
                                                 "m_tWebrtcAddrInfo"};

void DataConvFill(const Json::Value& srv, const DataConvSrvKey& key, mt::TMTSrvInfoFromAps* info) {
  CMtApsDataConvert::FillSvrInfo(srv, key.member, (info->*key.field)());
}

}  // namespace

const Json::Value* ApsJsonMember(const Json::Value& obj, const char* key) {
  if (key == nullptr || !obj.isObject()) return nullptr;
  return obj.find(key, key + std::strlen(key));
}

bool ApsJsonInt(const Json::Value& value, int64_t* out) {
  // isInt(): an integer, or a whole real, inside the signed 32-bit range.
  if (!value.isInt()) return false;
  if (out != nullptr) *out = value.asInt();
  return true;
}

bool ApsParseIpv4(const std::string& text, uint32_t* ip) {
  in_addr parsed{};
  if (inet_pton(AF_INET, text.c_str(), &parsed) != 1) return false;
  // All ones is what the system's parser answers for a bad text: never an address here.
  if (parsed.s_addr == 0xFFFFFFFFu) return false;
  if (ip != nullptr) *ip = parsed.s_addr;
  return true;
}

bool CMtApsDataConvert::PreParseHttpCBParam(const char* text, uint32_t length, Json::Value* root) {
  if (length == 0 || text == nullptr || text[0] == '\0' || root == nullptr) return false;
  std::string body(text, length);
  {
    std::string masked = body;
    ApsMaskSecrets(&masked);
    MT_LOG_DEBUG(kMdlMtAps, "[PreParseHttpCBParam] info from aps:\n%s", masked.c_str());
  }
  TJsonReadRules rules;  // comments allowed
  rules.failIfExtra = true;
  Json::Value parsed;
  if (!JsonReadText(body, parsed, rules)) {  // also nesting past the reader's limit
    MT_LOG_ERROR(kMdlMtAps, "[PreParseHttpCBParam] json parse error");
    return false;
  }
  // Every reply of the address server is one object; anything else would
  // make the handlers' member look-ups throw.
  if (!parsed.isObject()) {
    MT_LOG_ERROR(kMdlMtAps, "[PreParseHttpCBParam] reply is not a JSON object");
    return false;
  }
  *root = std::move(parsed);
  return true;
}

void CMtApsDataConvert::FillSvrInfo(const Json::Value& srv, const char* key, mt::TMTServerAddress* addr) {
  if (key == nullptr || addr == nullptr) return;
  const Json::Value* obj = ApsJsonMember(srv, key);
  if (obj == nullptr || !obj->isObject()) {
    MT_LOG_ERROR(kMdlMtAps, "[FillSvrInfo]  parse key: (%s) error !!", key);
    return;
  }
  for (const DataConvAddrKey& row : kDataConvAddrKeys) {
    if (const Json::Value* value = ApsJsonMember(*obj, row.member)) row.set(*value, key, addr);
  }
}

bool CMtApsDataConvert::HasConfAddrPort(const Json::Value& srv, const char* key) {
  const Json::Value* obj = ApsJsonMember(srv, key);
  if (obj == nullptr || !obj->isObject()) return false;
  for (const char* member : kDataConvPortKeys) {
    const Json::Value* value = ApsJsonMember(*obj, member);
    int64_t n = 0;
    if (value != nullptr && ApsJsonInt(*value, &n) && n != 0) return true;
  }
  return false;
}

void CMtApsDataConvert::ParseConfAddrSrvs(const Json::Value& srv, mt::TMTSrvInfoFromAps* info, bool regForm) {
  if (info == nullptr) return;
  const DataConvConfKeys& keys = regForm ? kDataConvConfReg : kDataConvConfPlain;
  uint32_t flags = 0;
  if (HasConfAddrPort(srv, keys.sip)) {
    FillSvrInfo(srv, keys.sip, info->mutable_sip());
    flags = kApsSupportSip;
  } else if (regForm) {
    if (HasConfAddrPort(srv, keys.std323)) {
      FillSvrInfo(srv, keys.std323, info->mutable_stdh323());
      flags = kApsSupport323;
    }
    if (HasConfAddrPort(srv, keys.non323)) {
      FillSvrInfo(srv, keys.non323, info->mutable_nonh323());
      flags = kApsSupport323;
    }
  } else if (HasConfAddrPort(srv, keys.std323) || HasConfAddrPort(srv, keys.non323)) {
    FillSvrInfo(srv, keys.std323, info->mutable_stdh323());
    FillSvrInfo(srv, keys.non323, info->mutable_nonh323());
    flags = kApsSupport323;
  }
  if (HasConfAddrPort(srv, keys.rtc)) {
    FillSvrInfo(srv, keys.rtc, info->mutable_webrtc());
    flags += kApsSupportRtc;
  }
  MT_LOG_INFO(kMdlMtAps, "[ParseConfAddrSrvs]  dwSupportflag: %d ", static_cast<int>(flags));
  mt::TU32 value;
  value.set_value(flags);
  if (mtDscSetData(kDataConvSupportKey, &value) != 0) {
    MT_LOG_ERROR(kMdlMtAps, "[ParseConfAddrSrvs] set %s failed", kDataConvSupportKey);
  }
}

void CMtApsDataConvert::ParseSrvInfoFromAps(const Json::Value& srv, mt::TMTSrvInfoFromAps* info) {
  if (info == nullptr) return;
  for (const DataConvSrvKey& key : kDataConvSrvKeysFirst) DataConvFill(srv, key, info);

  bool hasRegKey = false;
  for (const char* member : {kDataConvConfReg.sip, kDataConvConfReg.std323, kDataConvConfReg.non323, kDataConvConfReg.rtc}) {
    if (ApsJsonMember(srv, member) != nullptr) hasRegKey = true;
  }
  ParseConfAddrSrvs(srv, info, hasRegKey && g_bApsRedirect.load() != 0);

  for (const DataConvSrvKey& key : kDataConvSrvKeysLast) DataConvFill(srv, key, info);
}

bool CMtApsDataConvert::SplitSupportConfType(const std::string& text, mt::TMTUserPrevilege* privilege) {
  MT_LOG_INFO(kMdlMtAps, "[SplitSupportConfType] szData[%s]", text.c_str());
  bool media = false;
  bool port = false;
  std::istringstream tokens(text.substr(0, kDataConvConfTypeMax));
  std::string token;
  while (std::getline(tokens, token, ',')) {
    if (token == "0") media = true;
    if (token == "1") port = true;
  }
  mt::EmPltSupportConfType type = mt::emPltConfTypeInvalid;
  if (media && port) {
    type = mt::emSupportMediaPortConf;
  } else if (media) {
    type = mt::emSupportMediaConf;
  } else if (port) {
    type = mt::emSupportPortConf;
  }
  if (privilege != nullptr) privilege->set_emconftype(type);
  return true;
}
