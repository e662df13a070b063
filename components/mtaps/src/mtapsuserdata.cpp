// What a successful login stores: the platform's servers, the user record,
// the platform attributes and privileges, the H.323 stack choice and the
// registration switch of one protocol.

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <json/json.h>

#include <cstring>
#include <initializer_list>
#include <memory>

#include "mtaps.h"
#include "mtapscommon.h"
#include "mtapsdataconvert.h"
#include "mtapsloginbase.h"
#include "mtcommon/mthelpers.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtutils/mtutils.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"
#include "mtpbstruct/mtpbstruct.h"

// Stores the whole record under key (an empty one on a key not yet held is
// no failure). 0 stored.

namespace {

constexpr char kDataUserPrivKey[] = "emMt_Rt_UserPrevilege";
constexpr char kDataUserSatelliteKey[] = "emMt_Rt_IsSatelliteMT";
constexpr char kDataUserInfoKey[] = "emMt_Rt_UserInfoFromAps";
constexpr char kDataUserTermNameKey[] = "emMt_Cfg_TerminalName";
constexpr char kDataUserLoginParamKey[] = "emMt_Cfg_ApsLoginParam";
constexpr char kDataUserForce323Key[] = "emMt_Cfg_TForceSet323Stack";
constexpr char kDataUserStdStackKey[] = "emMt_Rt_IsH323StackStand";
constexpr char kDataUserCurApsKey[] = "emMt_Rt_CurAPS";
constexpr char kDataUserLoginStatusKey[] = "emMt_Rt_SvrLoginStatus";
constexpr char kDataUserRestPortKey[] = "emMt_Rt_RestHttpPort";
constexpr char kDataUserSipKey[] = "emMt_Cfg_SipSvr";
constexpr char kDataUserCsuKey[] = "emMt_Cfg_CSU";
constexpr char kDataUserRtcKey[] = "emMt_Cfg_RtcSvr";

// ---- the user record (m_tMtInfo)

enum class DataUserJson : uint8_t {
  kString,   // a JSON string into a text field
  kInt,      // an integer into a u32 field
  kIntIsOne, // an integer into a bool field: true when it is 1
};
enum class DataUserTarget : uint8_t {
  kField,          // the named field of the user record
  kPrivilegeList,  // the privilege-list text
  kToken,          // m_strToken
  kKeepAlive,      // m_dwKeepAliveDuration (seconds in the reply)
};
struct DataUserMemberRow {
  const char* member;
  DataUserJson json;
  DataUserTarget target;
  const char* field;  // of TMTUserInfoFromAps (kField only)
};
constexpr DataUserMemberRow kDataUserMembers[] = {
    {"m_szE164NO", DataUserJson::kString, DataUserTarget::kField, "e164"},
    {"m_szAlias", DataUserJson::kString, DataUserTarget::kField, "alias"},
    {"m_szNiid", DataUserJson::kString, DataUserTarget::kField, "niid"},
    {"m_szEmail", DataUserJson::kString, DataUserTarget::kField, "email"},
    {"m_szJID", DataUserJson::kString, DataUserTarget::kField, "jid"},
    {"m_szXmppPwd", DataUserJson::kString, DataUserTarget::kField, "xmpp_pwd"},
    {"m_szOriginalPwd", DataUserJson::kString, DataUserTarget::kField, "original_pwd"},
    {"m_szAccount", DataUserJson::kString, DataUserTarget::kField, "account"},
    {"m_bRegMode", DataUserJson::kInt, DataUserTarget::kField, "regmode"},
    {"m_bIsGuest", DataUserJson::kIntIsOne, DataUserTarget::kField, "isGuest"},
    {"m_szVirtualRoomId", DataUserJson::kString, DataUserTarget::kField, "virtual_roomid"},
    {"m_szPrivilegeList", DataUserJson::kString, DataUserTarget::kPrivilegeList, nullptr},
    {"m_szToken", DataUserJson::kString, DataUserTarget::kToken, nullptr},
    {"m_dwKeepAliveDuration", DataUserJson::kInt, DataUserTarget::kKeepAlive, nullptr},
};

// ---- the privilege names of "m_szPrivilegeList": each sets the field of its own name

constexpr const char* kDataUserPrivileges[] = {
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
constexpr char kDataUserSatellite[] = "enableSatellite";
constexpr char kDataUserSatelliteP2P[] = "enableSatelliteP2P";

// ---- server kinds and protocols


using DataUserSrvField = const mt::TMTServerAddress& (mt::TMTSrvInfoFromAps::*)() const;
struct DataUserSrvRow {
  DataUserSrvField field;
  uint32_t kind;
};
// Stored before the conference servers, in this order.
constexpr DataUserSrvRow kDataUserSrvsFirst[] = {
    {&mt::TMTSrvInfoFromAps::nms, mt::emNMS},          {&mt::TMTSrvInfoFromAps::nts, mt::emNTS},
    {&mt::TMTSrvInfoFromAps::sus, mt::emSUS},          {&mt::TMTSrvInfoFromAps::plat_api, mt::emNiPlatform},
    {&mt::TMTSrvInfoFromAps::meeting, mt::emNiMeeting},  {&mt::TMTSrvInfoFromAps::xmpp, mt::emXNU},
    {&mt::TMTSrvInfoFromAps::ntp, mt::emNTP},          {&mt::TMTSrvInfoFromAps::vrs, mt::emVRS},
    {&mt::TMTSrvInfoFromAps::dcs, mt::emDCS},
};
// Stored after them.
constexpr DataUserSrvRow kDataUserSrvsLast[] = {
    {&mt::TMTSrvInfoFromAps::ns, mt::emNS},
    {&mt::TMTSrvInfoFromAps::kis, mt::emKIS},
    {&mt::TMTSrvInfoFromAps::webrtc, mt::emWebRtc},
    {&mt::TMTSrvInfoFromAps::csv, mt::emCsv},
};

// The registration key each protocol switches on or off (its `is_enable`).
struct DataUserGkRow {
  uint32_t protocol;  // EmConfProtocol
  const char* key;
  const char* record;  // full type name of the key's record
};
constexpr DataUserGkRow kDataUserGkRows[] = {
    {mt::emrtc, kDataUserRtcKey, "mt.TMtRtcSvrAddr"},
    {mt::emsip, kDataUserSipKey, "mt.TMtSipSvrAddr"},
    {mt::em323, kDataUserCsuKey, "mt.TMtCSUAddr"},
};

constexpr uint32_t kDataUserModelWindows = 1;    // emOrbWindows
constexpr uint32_t kDataUserModelWindowsS = 51;  // emOrbWindows_s

// Sets the named bool field of a record; false when it has none.
bool DataUserSetBool(google::protobuf::Message* record, const char* field, bool value) {
  const google::protobuf::FieldDescriptor* fd = record->GetDescriptor()->FindFieldByName(field);
  if (fd == nullptr || fd->cpp_type() != google::protobuf::FieldDescriptor::CPPTYPE_BOOL || fd->is_repeated()) {
    return false;
  }
  record->GetReflection()->SetBool(record, fd, value);
  return true;
}

// "m_bSupportPortMedia": a number counts when non-zero, a boolean as itself,
// anything else (absent and null included) as false.
bool DataUserLooseBool(const Json::Value* value) {
  if (value == nullptr) return false;
  if (value->isBool()) return value->asBool();
  if (value->isNumeric()) return value->asDouble() != 0.0;
  return false;
}

}  // namespace

uint32_t CMtApsLoginBase::SaveSrvAddrToDs(uint32_t serverType, const mt::TMTServerAddress& addr) {
  if (ApsServerKey(serverType) == nullptr) return MakeApsErrCode(4);
  // The platform's servers take their TLS port on a platform reached over
  // HTTPS; a supplied address server is this client's own login target, so
  // its port follows the scheme of the logins (HTTPS whenever required).
  const bool platformTls = serverType == mt::emAPS
                               ? LoginUsesHttps() && addr.tls_port() != 0
                               : m_emPlatform == mt::emCOMM_PLATFORM;

  if (serverType == mt::emNiPlatform) {
    // The REST port is the plain one, whatever the platform.
    mt::TU32 restPort;
    restPort.set_value(addr.port());
    if (mtDscSetData(kDataUserRestPortKey, &restPort) != 0) {
      MT_LOG_ERROR(kMdlMtAps, "[SaveSrvAddrToDs] set %s failed", kDataUserRestPortKey);
    }
  }

  std::string password;
  if (serverType == mt::emSIP) {
    mt::TMtApsLoginParam param;
    if (mtDscGetData(kDataUserLoginParamKey, &param) == 0) password = param.password();
  }

  mt::TMtSUSAddr sus;
  const uint32_t rc = ApsStoreServerRow(serverType, addr, platformTls, password,
                                        serverType == mt::emSUS ? &sus : nullptr);
  mtWipeString(&password);
  if (rc == 0 && serverType == mt::emSUS) SendSetSUSCfgCmd(sus);
  return rc;
}

void CMtApsLoginBase::ParseUserInfoFromAps(const Json::Value& mtInfo, mt::TMTUserInfoFromAps* user,
                                           std::string* privilegeList) {
  mtWipeString(&m_strToken);
  m_dwKeepAliveDuration = 0;

  for (const DataUserMemberRow& row : kDataUserMembers) {
    const Json::Value* value = ApsJsonMember(mtInfo, row.member);
    if (value == nullptr) continue;
    int64_t n = 0;
    if (row.json == DataUserJson::kString) {
      if (!value->isString()) continue;
    } else if (!ApsJsonInt(*value, &n)) {
      continue;
    }
    switch (row.target) {
      case DataUserTarget::kField: {
        if (user == nullptr) break;
        const google::protobuf::FieldDescriptor* fd = user->GetDescriptor()->FindFieldByName(row.field);
        if (fd == nullptr) break;
        const google::protobuf::Reflection* refl = user->GetReflection();
        if (row.json == DataUserJson::kString) {
          refl->SetString(user, fd, value->asString());
        } else if (row.json == DataUserJson::kInt) {
          refl->SetUInt32(user, fd, static_cast<uint32_t>(n));
        } else {
          refl->SetBool(user, fd, n == 1);
        }
        break;
      }
      case DataUserTarget::kPrivilegeList:
        if (privilegeList != nullptr) *privilegeList = value->asString();
        break;
      case DataUserTarget::kToken:
        m_strToken = value->asString();
        break;
      case DataUserTarget::kKeepAlive:
        m_dwKeepAliveDuration = static_cast<uint32_t>(n) * 1000u;
        break;
    }
  }
  MT_LOG_INFO(kMdlMtAps, "[CMtApsLoginBase::ParseUserInfoFromAps] dwKeepAliveDuration=%u ms, bHasToken=%d",
              m_dwKeepAliveDuration, m_strToken.empty() ? 0 : 1);
}

void CMtApsLoginBase::SavePlatformAttrToDs(const Json::Value& platformAttr) {
  m_strPlatformVer.clear();
  if (const Json::Value* ver = ApsJsonMember(platformAttr, "m_szVersion"); ver != nullptr && ver->isString()) {
    m_strPlatformVer = ver->asString();
  }
  m_emResourceType = mt::emResourceType_None;
  int64_t resource = 0;
  if (const Json::Value* v = ApsJsonMember(platformAttr, "m_dwResourceType"); v != nullptr && ApsJsonInt(*v, &resource)) {
    m_emResourceType = ConvertResourceType(resource);
  }

  // The privilege record's platform part, only when the platform says
  // whether it is self-built; its platform_ver is never set by this client.
  const Json::Value* selfBuilt = ApsJsonMember(platformAttr, "m_bSelfBuilt");
  if (selfBuilt == nullptr || !selfBuilt->isBool()) return;
  mt::TMTUserPrevilege privilege;
  const int rc = mtDscUpdate(kDataUserPrivKey, &privilege, [&](mt::TMTUserPrevilege& r) {
    r.set_selfbuilt(selfBuilt->asBool());
    r.set_portmedia(DataUserLooseBool(ApsJsonMember(platformAttr, "m_bSupportPortMedia")));
    const Json::Value* confType = ApsJsonMember(platformAttr, "m_szSupportConfType");
    if (confType != nullptr && confType->isString()) {
      (void)CMtApsDataConvert::SplitSupportConfType(confType->asString(), &r);
    } else {
      r.set_emconftype(mt::emPltConfTypeInvalid);
    }
    return true;
  });
  if (rc != 0) MT_LOG_ERROR(kMdlMtAps, "[SavePlatformAttrToDs] update %s failed, ret=%d", kDataUserPrivKey, rc);
  PostUserPrevilegeNtf(privilege);
}

void CMtApsLoginBase::Handle323Stack(bool selfBuilt) {
  bool standard = false;
  mt::TMtForceSetH323Stack force;
  const bool forceRead = mtDscGetData(kDataUserForce323Key, &force) == 0;
  const bool cfgEnable = forceRead && force.enable();
  const bool cfgStand = forceRead && force.bstand();
  if (MtIsMobileModel() != 0 || !selfBuilt) {
    standard = false;
  } else if (cfgEnable) {
    standard = cfgStand;
  } else {
    const uint32_t model = MtGetCurModel();
    standard = model != kDataUserModelWindows && model != kDataUserModelWindowsS;
  }
  MT_LOG_INFO(kMdlMtAps, "[Handle323Stack] bSelfBuild=%d, bCfgEnable=%d, bCfgStand=%d, bSetStackStand=%d",
              selfBuilt ? 1 : 0, cfgEnable ? 1 : 0, cfgStand ? 1 : 0, standard ? 1 : 0);
  Set323Stack(standard);
}

void CMtApsLoginBase::Set323Stack(bool standard) {
  MT_LOG_INFO(kMdlMtAps, "[CMtApsLoginBase::Set323Stack] bStand=%d ", standard ? 1 : 0);
  mt::TU32 protocol;
  protocol.set_value(mt::em323);
  mt::TBOOL32 stand;
  stand.set_value(standard);
  (void)ApsPostNotify(ev::Ev_MT_BLL_Conf_SetStack_Cmd, {&protocol, &stand});
}

bool CMtApsLoginBase::IsChangeIpToLoginAps(const mt::TMTSrvInfoFromAps& info) {
  if (info.aps_list_size() < 1) return false;
  const mt::TMTServerAddress& first = info.aps_list(0);
  std::string host;
  uint32_t isIpv4 = 0;
  (void)GetApsIpFromApsListCfg(&host, &isIpv4);
  if (isIpv4 == 0) {
    if (host == first.ipv6()) return false;
  } else {
    uint32_t ip = 0xFFFFFFFFu;
    if (!ApsParseIpv4(host, &ip)) ip = 0xFFFFFFFFu;
    if (ip == first.ip()) return false;
  }
  MT_LOG_INFO(kMdlMtAps, "[IsChangeIpToLoginAps] post changeAps_Ntf msg ");
  PostChangeApsNtf(first);
  return true;
}

void CMtApsLoginBase::PostChangeApsNtf(const mt::TMTServerAddress& addr) {
  (void)ApsPostSelf(ev::Ev_MT_ChangeAps_Ntf, {&addr});
}

void CMtApsLoginBase::SaveUserPrevilegeToDs(const std::string& privilegeList) {
  bool anyName = false;
  bool satellite = false;
  bool satelliteP2P = false;
  mt::TMTUserPrevilege privilege;
  const int rc = mtDscUpdate(kDataUserPrivKey, &privilege, [&](mt::TMTUserPrevilege& r) {
    // A name counts only when a ";" ends it; a list that starts with ";" has none.
    size_t start = 0;
    for (size_t end = privilegeList.find(';'); end != std::string::npos && end != 0;
         end = privilegeList.find(';', start)) {
      const std::string name = privilegeList.substr(start, end - start);
      start = end + 1;
      anyName = true;
      MT_LOG_DEBUG(kMdlMtAps, "[SaveUserPrevilegeToDs] strPrevilegeName: %s\n", name.c_str());
      for (const char* known : kDataUserPrivileges) {
        if (name == known) {
          (void)DataUserSetBool(&r, known, true);
          break;
        }
      }
      if (name == kDataUserSatellite) satellite = true;
      if (name == kDataUserSatelliteP2P) satelliteP2P = true;
    }
    return true;
  });
  if (rc != 0) MT_LOG_ERROR(kMdlMtAps, "[SaveUserPrevilegeToDs] update %s failed, ret=%d", kDataUserPrivKey, rc);
  if (anyName) {
    mt::TMTSatelliteFlag flag;
    flag.set_is_sate(satellite);
    flag.set_p2p_enable(satelliteP2P);
    if (mtDscSetData(kDataUserSatelliteKey, &flag) != 0) {
      MT_LOG_ERROR(kMdlMtAps, "[SaveUserPrevilegeToDs] set %s failed", kDataUserSatelliteKey);
    }
  }
  PostUserPrevilegeNtf(privilege);
}

void CMtApsLoginBase::SaveServerAndUserInfoFromApsToDs(const mt::TMTSrvInfoFromAps& info,
                                                       const mt::TMTUserInfoFromAps& user) {
  MT_LOG_INFO(kMdlMtAps, "[SaveServerAndUserInfoFromApsToDs] Begin tUserInfoFromAps: %s ",
              DescribeRecord(user, {.single_line = true}).c_str());
  if (ApsDscStore(kDataUserInfoKey, user) != 0) {
    MT_LOG_ERROR(kMdlMtAps, "[SaveServerAndUserInfoFromApsToDs] set %s failed", kDataUserInfoKey);
  }
  mt::TMtTerminalName name;
  const int nameRc = mtDscUpdate(kDataUserTermNameKey, &name, [&](mt::TMtTerminalName& r) {
    if (!user.e164().empty()) {
      r.set_e164(user.e164());
      if (r.alias().empty()) r.set_alias(user.e164());
    }
    return true;
  });
  if (nameRc != 0) MT_LOG_ERROR(kMdlMtAps, "[SaveServerAndUserInfoFromApsToDs] update %s failed", kDataUserTermNameKey);

  for (const DataUserSrvRow& row : kDataUserSrvsFirst) (void)SaveSrvAddrToDs(row.kind, (info.*row.field)());

  if (IsSupportConfProtocol(mt::emsip) != 0) {
    (void)SaveSrvAddrToDs(mt::emSIP, info.sip());
    mt::TMtCSUAddr csu;
    if (mtDscUpdate(kDataUserCsuKey, &csu, [](mt::TMtCSUAddr& r) {
          r.set_port(0);
          return true;
        }) != 0) {
      MT_LOG_ERROR(kMdlMtAps, "[SaveServerAndUserInfoFromApsToDs] update %s failed", kDataUserCsuKey);
    }
  } else {
    mt::TBOOL32 standard;
    const bool isStandard = mtDscGetData(kDataUserStdStackKey, &standard) == 0 && standard.value();
    if (isStandard) {
      (void)SaveSrvAddrToDs(mt::emStdH323, info.stdh323());
    } else {
      (void)SaveSrvAddrToDs(mt::emNonH323, info.nonh323());
    }
    mt::TMtSipSvrAddr sip;
    if (mtDscUpdate(kDataUserSipKey, &sip, [](mt::TMtSipSvrAddr& r) {
          r.set_port(0);
          r.set_tlsport(0);
          r.set_gtlsport(0);
          return true;
        }) != 0) {
      MT_LOG_ERROR(kMdlMtAps, "[SaveServerAndUserInfoFromApsToDs] update %s failed", kDataUserSipKey);
    }
  }

  for (const DataUserSrvRow& row : kDataUserSrvsLast) (void)SaveSrvAddrToDs(row.kind, (info.*row.field)());
  MT_LOG_INFO(kMdlMtAps, "[SaveServerAndUserInfoFromApsToDs] End");
}

bool CMtApsLoginBase::IsSvrLoginSucc(uint32_t serverType) {
  mt::TMtSvrStateTable table;
  if (mtDscGetData(kDataUserLoginStatusKey, &table) != 0) return false;
  for (const mt::TMtSvrState& item : table.state_items()) {
    if (static_cast<uint32_t>(item.svr_type()) == serverType) return item.svr_state() == mt::emLogin_Succ;
  }
  return false;
}

void CMtApsLoginBase::GetApsPlatformInfo(mt::TMtPlatformInfo* info) {
  if (info == nullptr) return;
  mt::TMtAPSSvrAddr cur;
  (void)mtDscGetData(kDataUserCurApsKey, &cur);
  info->set_version(m_strPlatformVer);
  info->set_ip(cur.aps_login_ip());
  info->set_protocol(m_emPlatform == mt::emCOMM_PLATFORM ? mt::emHTTPS : mt::emHTTP);
  info->set_resource_type(mt::EmResourceType_IsValid(static_cast<int>(m_emResourceType))
                              ? static_cast<mt::EmResourceType>(m_emResourceType)
                              : mt::emResourceType_None);
}

int CMtApsLoginBase::SaveBackUpApsListCfg() {
  mt::TMtAPSAddrCfgs list;
  for (const auto& [ip, cfg] : m_mapBackUpAps) *list.add_cfg_svr_list() = cfg;
  (void)ApsPostNotify(ev::Ev_MT_BLL_SetBackUpAPSListCfg_Cmd, {&list});
  return 1;
}

int CMtApsLoginBase::ChangeGk(uint32_t protocol, bool login) {
  const char* name = mt::EmConfProtocol_IsValid(static_cast<int>(protocol))
                         ? mt::EmConfProtocol_Name(static_cast<mt::EmConfProtocol>(protocol)).c_str()
                         : "unknown";
  MT_LOG_INFO(kMdlMtAps, "[CMtApsLoginBase::ChangeGk] emProtocol:%s, bLogin:%d ", name, login ? 1 : 0);
  for (const DataUserGkRow& row : kDataUserGkRows) {
    if (row.protocol != protocol) continue;
    const google::protobuf::Descriptor* type =
        MtSchemaPool()->FindMessageTypeByName(row.record);
    if (type == nullptr) continue;
    std::unique_ptr<google::protobuf::Message> record(
        google::protobuf::MessageFactory::generated_factory()->GetPrototype(type)->New());
    const int rc = mtDscUpdateData(row.key, record.get(), [&](google::protobuf::MessageLite&) {
      return DataUserSetBool(record.get(), "is_enable", login);
    });
    if (rc != 0) MT_LOG_ERROR(kMdlMtAps, "[CMtApsLoginBase::ChangeGk] update %s failed, ret=%d", row.key, rc);
  }
  mt::TU32 value;
  value.set_value(protocol);
  (void)ApsPostNotify(ev::Ev_MT_ChangeGk_Ntf, {&value});
  return 1;
}
