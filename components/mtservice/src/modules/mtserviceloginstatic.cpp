// Values of the login unit (one copy per process).

#include "modules/mtserviceloginstatic.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <memory>

#include "modules/mtserviceloginsvraddr.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtserviceabstracthandler.h"
#include "mtservicelog.h"
#include "mtutils/mtutils.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"

uint32_t g_bApsExit = 0;
std::string g_strToken;
uint32_t g_dwKeepAliveDuration = 0;

bool g_bLoginBackUp = false;
uint32_t g_bBussMt = 0;
uint32_t g_emPlatform = mt::emOLD_PLATFORM;
std::string g_strPlatformVersion;
uint32_t g_emResourceType = mt::emResourceType_None;
mt::TU32 g_tPlatformIp;

mt::TMtApsLoginErrcode g_tApsLoginErrcode;
bool g_bUpdateLastSuccessAps = false;
bool g_bEnableLDAP = false;
bool g_bTestUseHttp = false;
CMtMsg g_tLoginApsMsg;

void KeepApsLoginFailure(const mt::TMtApsLoginErrcode& err) {
  g_tApsLoginErrcode.Clear();
  g_tApsLoginErrcode.CopyFrom(err);
}

// ---- server addresses
//
// Every server type keeps its address in one record under one data-store key
// (the table of mtserviceloginsvraddr.cpp); the records differ in the names
// of their fields, so the tables name the fields and the functions set them
// through the records' reflection.
// IPv4 addresses are kept in network byte order (first octet at the lowest
// memory address), as the address-server client stores them.

namespace {

// Which port of a platform's server entry is stored.
enum class LoginStaticPortRule {
  kPort,      // the entry's port
  kPlatform,  // tls_port on the common platform, else port
  kTls,       // always tls_port
};

// One entry of the platform's server list (SaveServerAddr, ClearServerAddr),
// types 0 to 17.
struct LoginStaticEntryRow {
  uint32_t type;
  const char* key;
  TLoginAddrRecord record;
  TLoginAddrFields at;
  const char* port;
  LoginStaticPortRule portRule = LoginStaticPortRule::kPort;
  const char* alsoKey = nullptr;      // the record written to key is written here too
  const char* clearKey = nullptr;     // ClearServerAddr empties this key instead of key
  const char* list = nullptr;         // the entry is appended to this list of the record
  bool entryFlags = false;            // priority, timeout and the three flags are copied
  const char* tlsPort = nullptr;      // receives the entry's tls_port
  const char* sinoTlsPort = nullptr;  // receives the entry's sino_tls_port
  const char* password = nullptr;     // receives the address-server login password
  const char* portKey = nullptr;      // written first: the entry's port as a TU32
};

// clang-format off
const LoginStaticEntryRow kLoginStaticEntryRows[] = {
    {.type = mt::emAPS, .key = "emMt_Rt_APS", .record = &LoginAddrRecordOf<mt::TMtAPSAddrFromSrv>,
     .at = kLoginAddrAps, .port = "aps_login_port", .portRule = LoginStaticPortRule::kPlatform, .list = "srv_list", .entryFlags = true},
    {.type = mt::emXNU, .key = "emMt_Rt_XNU", .record = &LoginAddrRecordOf<mt::TMtXMPPInfo>,
     .at = kLoginAddrPlain, .port = "port"},
    {.type = mt::emSUS, .key = "emMt_Cfg_SUS", .record = &LoginAddrRecordOf<mt::TMtSUSAddr>,
     .at = kLoginAddrPlain, .port = "port", .portRule = LoginStaticPortRule::kPlatform},
    {.type = mt::emNMS, .key = "emMt_Cfg_NMS", .record = &LoginAddrRecordOf<mt::TMtNMSAddr>,
     .at = kLoginAddrLower, .port = "port"},
    {.type = mt::emNTS, .key = "emMt_Cfg_NTS", .record = &LoginAddrRecordOf<mt::TMtNTSAddr>,
     .at = kLoginAddrPlain, .port = "port"},
    {.type = mt::emSIP, .key = "emMt_Cfg_SipSvr", .record = &LoginAddrRecordOf<mt::TMtSipSvrAddr>,
     .at = kLoginAddrSip, .port = "Port", .tlsPort = "TlsPort", .sinoTlsPort = "GtlsPort", .password = "Password"},
    {.type = mt::emNonH323, .key = "emMt_Cfg_CSU", .record = &LoginAddrRecordOf<mt::TMtCSUAddr>,
     .at = kLoginAddrLower, .port = "port"},
    {.type = mt::emStdH323, .key = "emMt_Cfg_CSU", .record = &LoginAddrRecordOf<mt::TMtCSUAddr>,
     .at = kLoginAddrLower, .port = "port"},
    {.type = mt::emNTP, .key = "emMt_Cfg_NTP", .record = &LoginAddrRecordOf<mt::TMtNTPAddr>,
     .at = kLoginAddrPlain, .port = "port"},
    {.type = mt::emVOD, .key = "emMt_Cfg_VOD", .record = &LoginAddrRecordOf<mt::TMtVODSvrCfg>,
     .at = kLoginAddrPlain, .port = "port"},
    {.type = mt::emNiMeeting, .key = "emMt_Rt_MeetingCtrl", .record = &LoginAddrRecordOf<mt::TMtMeetingSvrAddr>,
     .at = kLoginAddrPlain, .port = "port", .portRule = LoginStaticPortRule::kPlatform},
    {.type = mt::emNiPlatform, .key = "emMt_Rt_PlatformApi", .record = &LoginAddrRecordOf<mt::TMtPlatformApiAddr>,
     .at = kLoginAddrPlain, .port = "port", .portRule = LoginStaticPortRule::kPlatform, .portKey = "emMt_Rt_RestHttpPort"},
    {.type = mt::emVRS, .key = "emMt_Cfg_VRS", .record = &LoginAddrRecordOf<mt::TMtVRSSvrCfg>,
     .at = kLoginAddrPlain, .port = "port", .portRule = LoginStaticPortRule::kPlatform, .alsoKey = "emMt_Rt_VRS", .clearKey = "emMt_Rt_VRS"},
    {.type = mt::emDCS, .key = "emMt_Cfg_DCS", .record = &LoginAddrRecordOf<mt::TMtDCSSvrAddr>,
     .at = kLoginAddrPlain, .port = "port"},
    {.type = mt::emNS, .key = "emMt_Rt_NS", .record = &LoginAddrRecordOf<mt::TMtNSAddr>,
     .at = kLoginAddrPlain, .port = "port", .tlsPort = "tls_port"},
    {.type = mt::emKIS, .key = "emMt_Rt_KIS", .record = &LoginAddrRecordOf<mt::TMtKISAddr>,
     .at = kLoginAddrPlain, .port = "port", .tlsPort = "tls_port"},
    {.type = mt::emWebRtc, .key = "emMt_Cfg_RtcSvr", .record = &LoginAddrRecordOf<mt::TMtRtcSvrAddr>,
     .at = kLoginAddrPlain, .port = "port", .portRule = LoginStaticPortRule::kTls},
    {.type = mt::emCsv, .key = "emMt_Rt_Csv", .record = &LoginAddrRecordOf<mt::TMtCsvAddr>,
     .at = kLoginAddrCsv, .port = "port", .tlsPort = "tls_port"},
};
// clang-format on

// The fields an address-server list entry takes over unchanged.
constexpr const char* kLoginStaticEntryFlags[] = {"priority", "timeout", "is_new_aps", "is_recover", "is_sort_fininsh"};

const LoginStaticEntryRow* LoginStaticEntryRowOf(uint32_t type) {
  for (const LoginStaticEntryRow& row : kLoginStaticEntryRows) {
    if (row.type == type) return &row;
  }
  return nullptr;
}

// Copies a field of the same name and type from one record to another (only
// when the source has it set).
void LoginStaticCopyField(const google::protobuf::Message& from, google::protobuf::Message& to, const char* name) {
  const auto* src = LoginAddrField(from, name);
  const auto* dst = LoginAddrField(to, name);
  if (src == nullptr || dst == nullptr || src->cpp_type() != dst->cpp_type()) return;
  if (!from.GetReflection()->HasField(from, src)) return;
  const auto* rf = from.GetReflection();
  const auto* rt = to.GetReflection();
  switch (src->cpp_type()) {
    case google::protobuf::FieldDescriptor::CPPTYPE_UINT32:
      rt->SetUInt32(&to, dst, rf->GetUInt32(from, src));
      break;
    case google::protobuf::FieldDescriptor::CPPTYPE_BOOL:
      rt->SetBool(&to, dst, rf->GetBool(from, src));
      break;
    default:
      break;
  }
}

std::unique_ptr<google::protobuf::Message> LoginStaticNew(TLoginAddrRecord record) {
  return std::unique_ptr<google::protobuf::Message>(record().New());
}

// Read-change-write of one key, as one step against the other writers of
// this process. A stored value that cannot be read leaves the record empty:
// it is written with only the fields that change sets. change must not call
// the data store.
template <class F>
void LoginStaticUpdate(const char* key, google::protobuf::Message& record, F&& change) {
  const int rc = mtDscUpdateData(key, &record, [&](google::protobuf::MessageLite&) {
    change();
    return true;
  });
  if (rc == 0) return;
  record.Clear();
  change();
  (void)mtDscSetData(key, &record);
}

// Stores the whole record under key (an empty record under a key that holds
// nothing yet leaves the key so, where a plain write would fail).
void LoginStaticStore(const char* key, const google::protobuf::Message& record) {
  std::unique_ptr<google::protobuf::Message> held(record.New());
  (void)mtDscUpdateData(key, held.get(), [&](google::protobuf::MessageLite& r) {
    r.Clear();
    r.CheckTypeAndMergeFrom(record);
    return true;
  });
}

bool LoginStaticHeld(uint32_t ip, const std::string& ipv6) { return ip != 0 || !ipv6.empty(); }

void LoginStaticAnnounceSus(const mt::TMtSUSAddr& sus) { NotifySubscribers(ev::Ev_MT_SetSUSCfg_Cmd, {&sus}); }

}  // namespace

uint32_t CheckServerAddr(const mt::TMTServerAddress& record, uint32_t& ip, std::string& ipv6) {
  const bool held = LoginStaticHeld(record.ip(), record.ipv6());
  if (record.has_domain()) {
    const std::string& domain = record.domain();
    uint32_t literal = 0;
    if (mtIsValidIpStr(domain.c_str()) && mtStrToNetIp(domain.c_str(), &literal) == 0) {
      ip = literal;
      if (literal != record.ip()) return kSvrAddrLiteralDiffers;  // also when none is held
    } else if (mtIsValidIpv6Str(domain.c_str())) {
      if (domain != record.ipv6()) {
        ipv6 = domain;
        return kSvrAddrLiteralDiffers;
      }
    } else {
      return held ? kSvrAddrHeld : kSvrAddrResolve;  // a name (an empty one too)
    }
  }
  return held ? kSvrAddrHeld : kSvrAddrNone;
}

uint32_t CheckSavedServerAddr(uint32_t type, mt::TMTServerAddress& record) {
  const TLoginSvrAddrRow* row = LoginSvrAddrRowOf(type);
  if (row == nullptr || (row->uses & kLoginAddrCheck) == 0) return kSvrAddrNone;

  std::unique_ptr<google::protobuf::Message> stored = LoginStaticNew(row->record);
  (void)mtDscGetData(row->key, stored.get());  // unreadable: an empty record
  // An empty stored domain names nothing to resolve: without an address the
  // server then has nothing usable.
  if (std::string domain = LoginAddrFieldText(*stored, row->at.domain); !domain.empty()) record.set_domain(domain);
  record.set_ip(LoginAddrFieldU32(*stored, row->at.ip));
  record.set_ipv6(LoginAddrFieldText(*stored, row->at.ipv6));

  uint32_t ip = 0;
  std::string ipv6 = record.ipv6();
  const uint32_t result = CheckServerAddr(record, ip, ipv6);
  if (result == kSvrAddrLiteralDiffers) {
    // The literal becomes the stored address; an IPv6 literal leaves no IPv4
    // address.
    LoginStaticUpdate(row->key, *stored, [&] {
      LoginAddrSetU32(*stored, row->at.ip, ip);
      LoginAddrSetText(*stored, row->at.ipv6, ipv6);
    });
  }
  return result;
}

uint32_t SaveServerIP(uint32_t type, uint32_t ip, const std::string& ipv6) {
  MT_LOG_INFO(kMdlMtService, "[SaveServerIP] emSrvType=%d, dwIp=%d, ipv6=%s", static_cast<int>(type),
              static_cast<int>(ip), ipv6.c_str());
  const TLoginSvrAddrRow* row = LoginSvrAddrRowOf(type);
  if (row == nullptr || (row->uses & kLoginAddrSave) == 0) return kSvrAddrNone;
  for (const char* key : {row->key, row->alsoKey}) {
    if (key == nullptr) continue;
    std::unique_ptr<google::protobuf::Message> stored = LoginStaticNew(row->record);
    LoginStaticUpdate(key, *stored, [&] {
      LoginAddrSetU32(*stored, row->at.ip, ip);
      LoginAddrSetText(*stored, row->at.ipv6, ipv6);
    });
  }
  return 0;
}

uint32_t SaveServerAddr(uint32_t type, const mt::TMTServerAddress& entry) {
  const LoginStaticEntryRow* row = LoginStaticEntryRowOf(type);
  if (row == nullptr) return kSvrAddrNone;

  uint32_t port = entry.port();
  if (row->portRule == LoginStaticPortRule::kTls ||
      (row->portRule == LoginStaticPortRule::kPlatform && g_emPlatform == mt::emCOMM_PLATFORM)) {
    port = entry.tls_port();
  }
  std::string password;
  if (row->password != nullptr) {
    mt::TMtApsLoginParam param;
    (void)mtDscGetData("emMt_Cfg_ApsLoginParam", &param);  // unreadable: no password
    password = param.password();
  }
  if (row->portKey != nullptr) {
    mt::TU32 restPort;
    restPort.set_value(entry.port());
    (void)mtDscSetData(row->portKey, &restPort);
  }

  std::unique_ptr<google::protobuf::Message> stored = LoginStaticNew(row->record);
  LoginStaticUpdate(row->key, *stored, [&] {
    google::protobuf::Message* target = stored.get();
    if (const auto* list = LoginAddrField(*stored, row->list)) {
      target = stored->GetReflection()->AddMessage(stored.get(), list);  // earlier entries stay
    }
    LoginAddrSetText(*target, row->at.domain, entry.domain());
    LoginAddrSetU32(*target, row->at.ip, entry.ip());
    LoginAddrSetU32(*target, row->port, port);
    LoginAddrSetText(*target, row->at.ipv6, entry.ipv6());
    if (row->entryFlags) {
      for (const char* name : kLoginStaticEntryFlags) LoginStaticCopyField(entry, *target, name);
    }
    LoginAddrSetU32(*target, row->tlsPort, entry.tls_port());
    LoginAddrSetU32(*target, row->sinoTlsPort, entry.sino_tls_port());
    if (row->password != nullptr) LoginAddrSetText(*target, row->password, password);
  });
  if (row->alsoKey != nullptr) (void)mtDscSetData(row->alsoKey, stored.get());

  if (type == mt::emSUS) LoginStaticAnnounceSus(static_cast<const mt::TMtSUSAddr&>(*stored));
  return 0;
}

uint32_t ClearServerAddr(uint32_t type) {
  const LoginStaticEntryRow* row = LoginStaticEntryRowOf(type);
  if (row == nullptr) return kSvrAddrNone;

  if (type == mt::emSUS) {
    // A user's custom upgrade address stays.
    mt::TMtSUSAddr old;
    (void)mtDscGetData(row->key, &old);  // unreadable: nothing kept
    mt::TMtSUSAddr cleared;
    cleared.set_use_default_addr(old.use_default_addr());
    cleared.set_custom_domain(old.custom_domain());
    cleared.set_custom_ip(old.custom_ip());
    LoginStaticStore(row->key, cleared);
    LoginStaticAnnounceSus(cleared);
    return 0;
  }
  LoginStaticStore(row->clearKey != nullptr ? row->clearKey : row->key, row->record());
  return 0;
}
