// Shared functions of the APS login client: the error ids, the small value
// conversions, the conference-protocol flags and the table of server kinds
// with the data-store key and record each keeps its address in.

#include "mtapscommon.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <iterator>
#include <memory>

#include "mtaps.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtutils/mterrcode.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "mtpbstruct/mtpbstruct.h"

namespace {

// ---- error ids

struct DataErrIdRow {
  uint32_t first;     // APS error id range, both ends included
  uint32_t last;
  uint32_t reported;  // 0: the id itself
};
constexpr DataErrIdRow kDataErrIdRows[] = {
    {0, 0, 0},
    {21000, 21000, 0},
    {22000, 22007, 0},
    {23001, 23002, 0},
    {23003, 23003, 10000},
    {23004, 23004, 23005},
};
constexpr uint32_t kDataErrIdOther = 1;

constexpr char kDataSupportKey[] = "emMt_Rt_SupportConfProtocol";

// ---- server kinds

constexpr uint32_t kDataSrvAps = mt::emAPS;
constexpr uint32_t kDataSrvSus = mt::emSUS;
constexpr uint32_t kDataSrvCsv = mt::emCsv;  // the last kind with a key
constexpr uint16_t kDataErrBadKind = 4;  // error number of a kind outside the table

// What goes into a record's port field.
enum class DataPortRule : uint8_t {
  kPlain,     // the server's port
  kPlatform,  // its TLS port on a platform reached over HTTPS (common platform), else its port
  kTls,       // always its TLS port
};

struct DataSrvRow {
  uint32_t type;  // EmServerType
  const char* key;
  const char* record;  // full type name of the record under the key
  const char* domain;
  const char* ip;
  const char* port;
  DataPortRule portRule;
  const char* tlsPort;
  const char* sinoTlsPort;
  const char* ipv6;
  const char* password;  // the user's login password
  const char* alsoKey;   // a second key: the store reads the record there and writes both
};

// One row per server kind (EmServerType), in kind order. The field names are
// those of the row's record; null where the record has no such field or the
// store does not set it. The port rule says what goes into `port`.
constexpr DataSrvRow kDataServerRows[] = {
    // kind, key, record, domain, ip, port, rule, tls port, national TLS port, ipv6, password, also written to
    {mt::emAPS, "emMt_Rt_APS", "mt.TMtAPSAddrFromSrv", nullptr, nullptr, nullptr, DataPortRule::kPlatform, nullptr, nullptr, nullptr, nullptr, nullptr},
    {mt::emXNU, "emMt_Rt_XNU", "mt.TMtXMPPInfo", "Domain", "ip", "port", DataPortRule::kPlain, nullptr, nullptr, "ipv6", nullptr, nullptr},
    {mt::emSUS, "emMt_Cfg_SUS", "mt.TMtSUSAddr", "Domain", "ip", "port", DataPortRule::kPlatform, nullptr, nullptr, "ipv6", nullptr, nullptr},
    {mt::emNMS, "emMt_Cfg_NMS", "mt.TMtNMSAddr", "domain", "ip", "port", DataPortRule::kPlain, nullptr, nullptr, "ipv6", nullptr, nullptr},
    {mt::emNTS, "emMt_Cfg_NTS", "mt.TMtNTSAddr", "Domain", "ip", "port", DataPortRule::kPlain, nullptr, nullptr, "ipv6", nullptr, nullptr},
    {mt::emSIP, "emMt_Cfg_SipSvr", "mt.TMtSipSvrAddr", "Domain", "Ip", "Port", DataPortRule::kPlain, "TlsPort", "GtlsPort", "ipv6", "Password", nullptr},
    {mt::emNonH323, "emMt_Cfg_CSU", "mt.TMtCSUAddr", "domain", "ip", "port", DataPortRule::kPlain, nullptr, nullptr, "ipv6", nullptr, nullptr},
    {mt::emStdH323, "emMt_Cfg_CSU", "mt.TMtCSUAddr", "domain", "ip", "port", DataPortRule::kPlain, nullptr, nullptr, "ipv6", nullptr, nullptr},
    {mt::emNTP, "emMt_Cfg_NTP", "mt.TMtNTPAddr", "Domain", "ip", "port", DataPortRule::kPlain, nullptr, nullptr, "ipv6", nullptr, nullptr},
    {mt::emVOD, "emMt_Cfg_VOD", "mt.TMtVODSvrCfg", "Domain", "ip", "port", DataPortRule::kPlain, nullptr, nullptr, "ipv6", nullptr, nullptr},
    {mt::emNiMeeting, "emMt_Rt_MeetingCtrl", "mt.TMtMeetingSvrAddr", "Domain", "ip", "port", DataPortRule::kPlatform, nullptr, nullptr, "ipv6", nullptr, nullptr},
    {mt::emNiPlatform, "emMt_Rt_PlatformApi", "mt.TMtPlatformApiAddr", "Domain", "ip", "port", DataPortRule::kPlatform, nullptr, nullptr, "ipv6", nullptr, nullptr},
    {mt::emVRS, "emMt_Rt_VRS", "mt.TMtVRSSvrCfg", "Domain", "ip", "port", DataPortRule::kPlatform, nullptr, nullptr, "ipv6", nullptr, "emMt_Cfg_VRS"},
    {mt::emDCS, "emMt_Cfg_DCS", "mt.TMtDCSSvrAddr", "Domain", "ip", "port", DataPortRule::kPlain, nullptr, nullptr, "ipv6", nullptr, nullptr},
    {mt::emNS, "emMt_Rt_NS", "mt.TMtNSAddr", "Domain", "ip", "port", DataPortRule::kPlain, "tls_port", nullptr, "ipv6", nullptr, nullptr},
    {mt::emKIS, "emMt_Rt_KIS", "mt.TMtKISAddr", "Domain", "ip", "port", DataPortRule::kPlain, "tls_port", nullptr, "ipv6", nullptr, nullptr},
    {mt::emWebRtc, "emMt_Cfg_RtcSvr", "mt.TMtRtcSvrAddr", "Domain", "ip", "port", DataPortRule::kTls, nullptr, nullptr, "ipv6", nullptr, nullptr},
    {mt::emCsv, "emMt_Rt_Csv", "mt.TMtCsvAddr", "Domain", "ip", "port", DataPortRule::kPlain, "tls_port", nullptr, nullptr, nullptr, nullptr},
};
static_assert(std::size(kDataServerRows) == kDataSrvCsv + 1);
constexpr bool DataRowsInKindOrder() {
  for (uint32_t i = 0; i < std::size(kDataServerRows); ++i) {
    if (kDataServerRows[i].type != i) return false;
  }
  return true;
}
static_assert(DataRowsInKindOrder());

// A fresh, empty record of the row's type (null when the schema lacks it).
std::unique_ptr<google::protobuf::Message> DataNewRecord(const DataSrvRow& row) {
  const google::protobuf::Descriptor* type =
      MtSchemaPool()->FindMessageTypeByName(row.record);
  if (type == nullptr) return nullptr;
  const google::protobuf::Message* prototype = google::protobuf::MessageFactory::generated_factory()->GetPrototype(type);
  if (prototype == nullptr) return nullptr;
  return std::unique_ptr<google::protobuf::Message>(prototype->New());
}

void DataSetU32(google::protobuf::Message* record, const char* field, uint32_t value) {
  if (field == nullptr) return;
  const google::protobuf::FieldDescriptor* fd = record->GetDescriptor()->FindFieldByName(field);
  if (fd == nullptr || fd->cpp_type() != google::protobuf::FieldDescriptor::CPPTYPE_UINT32 || fd->is_repeated()) return;
  record->GetReflection()->SetUInt32(record, fd, value);
}

void DataSetText(google::protobuf::Message* record, const char* field, const std::string& value) {
  if (field == nullptr) return;
  const google::protobuf::FieldDescriptor* fd = record->GetDescriptor()->FindFieldByName(field);
  if (fd == nullptr || fd->cpp_type() != google::protobuf::FieldDescriptor::CPPTYPE_STRING || fd->is_repeated()) return;
  record->GetReflection()->SetString(record, fd, value);
}

const DataSrvRow* DataServerRow(uint32_t serverType) {
  return serverType <= kDataSrvCsv ? &kDataServerRows[serverType] : nullptr;
}

}  // namespace

// ---- data store

int ApsDscStore(const std::string& key, const google::protobuf::Message& record) {
  // Through an update: a key the store does not hold yet takes an empty
  // record as "nothing stored" instead of failing.
  std::unique_ptr<google::protobuf::Message> held(record.New());
  return mtDscUpdateData(key, held.get(), [&](google::protobuf::MessageLite& r) {
    r.Clear();
    r.CheckTypeAndMergeFrom(record);
    return true;
  });
}

// ---- error ids and codes

uint32_t MapApsErrId(uint32_t id) {
  for (const DataErrIdRow& row : kDataErrIdRows) {
    if (id >= row.first && id <= row.last) return row.reported != 0 ? row.reported : id;
  }
  return kDataErrIdOther;
}

uint32_t MakeApsErrCode(uint16_t n) { return mtMakeErrCode(14, 0, n, 0); }

// ---- small conversions

uint32_t ConvertResourceType(int64_t value) {
  switch (value) {
    case 1:
      return mt::emResourceType_LimitP;
    case 2:
      return mt::emResourceType_LimitPR;
    default:
      return mt::emResourceType_None;
  }
}

uint32_t IsSupportConfProtocol(uint32_t protocol) {
  uint32_t bit = 0;
  switch (protocol) {
    case mt::em323:
      bit = kApsSupport323;
      break;
    case mt::emsip:
      bit = kApsSupportSip;
      break;
    case mt::emrtc:
      bit = kApsSupportRtc;
      break;
    default:
      return 0;
  }
  mt::TU32 flags;
  if (mtDscGetData(kDataSupportKey, &flags) != 0) return 0;
  return flags.value() & bit;
}

// ---- server kinds

const char* ApsServerKey(uint32_t serverType) {
  const DataSrvRow* row = DataServerRow(serverType);
  return row != nullptr ? row->key : nullptr;
}

uint32_t ApsStoreServerRow(uint32_t serverType, const mt::TMTServerAddress& addr, bool platformTls,
                           const std::string& password, google::protobuf::Message* stored) {
  const DataSrvRow* row = DataServerRow(serverType);
  if (row == nullptr) return MakeApsErrCode(kDataErrBadKind);
  uint32_t port = addr.port();
  if (row->portRule == DataPortRule::kTls || (row->portRule == DataPortRule::kPlatform && platformTls)) {
    port = addr.tls_port();
  }

  if (serverType == kDataSrvAps) {
    // The supplied APS list grows by one address per call.
    mt::TMtAPSAddrFromSrv list;
    const int rc = mtDscUpdate(row->key, &list, [&](mt::TMtAPSAddrFromSrv& r) {
      mt::TMtAPSSvrAddr* entry = r.add_srv_list();
      entry->set_domain(addr.domain());
      entry->set_aps_login_ip(addr.ip());
      entry->set_aps_login_port(port);
      entry->set_priority(addr.priority());
      entry->set_timeout(addr.timeout());
      entry->set_is_new_aps(addr.is_new_aps());
      entry->set_is_recover(addr.is_recover());
      entry->set_is_sort_fininsh(addr.is_sort_fininsh());
      entry->set_ipv6(addr.ipv6());
      return true;
    });
    if (rc != 0) MT_LOG_ERROR(kMdlMtAps, "[ApsStoreServerRow] update %s failed, ret=%d", row->key, rc);
    if (stored != nullptr && stored->GetDescriptor() == list.GetDescriptor()) stored->CopyFrom(list);
    return 0;
  }

  std::unique_ptr<google::protobuf::Message> record = DataNewRecord(*row);
  if (record == nullptr) return MakeApsErrCode(kDataErrBadKind);
  // A row with a second key keeps its record there: read from it, written to both.
  const char* readKey = row->alsoKey != nullptr ? row->alsoKey : row->key;
  const int rc = mtDscUpdateData(readKey, record.get(), [&](google::protobuf::MessageLite&) {
    DataSetText(record.get(), row->domain, addr.domain());
    DataSetU32(record.get(), row->ip, addr.ip());
    DataSetU32(record.get(), row->port, port);
    DataSetU32(record.get(), row->tlsPort, addr.tls_port());
    DataSetU32(record.get(), row->sinoTlsPort, addr.sino_tls_port());
    DataSetText(record.get(), row->ipv6, addr.ipv6());
    DataSetText(record.get(), row->password, password);
    return true;
  });
  if (rc != 0) MT_LOG_ERROR(kMdlMtAps, "[ApsStoreServerRow] update %s failed, ret=%d", readKey, rc);
  if (row->alsoKey != nullptr && mtDscSetData(row->key, record.get()) != 0) {
    MT_LOG_ERROR(kMdlMtAps, "[ApsStoreServerRow] set %s failed", row->key);
  }
  if (stored != nullptr && stored->GetDescriptor() == record->GetDescriptor()) stored->CopyFrom(*record);
  return 0;
}

uint32_t ClearServerIP(uint32_t serverType) {
  const DataSrvRow* row = DataServerRow(serverType);
  if (row == nullptr) return MakeApsErrCode(kDataErrBadKind);

  if (serverType == kDataSrvSus) {
    // The upgrade server keeps the custom address the user configured.
    mt::TMtSUSAddr old;
    (void)mtDscGetData(row->key, &old);
    mt::TMtSUSAddr cleared;
    if (old.has_use_default_addr()) cleared.set_use_default_addr(old.use_default_addr());
    if (old.has_custom_domain()) cleared.set_custom_domain(old.custom_domain());
    if (old.has_custom_ip()) cleared.set_custom_ip(old.custom_ip());
    if (old.has_custom_ipv6()) cleared.set_custom_ipv6(old.custom_ipv6());
    if (ApsDscStore(row->key, cleared) != 0) MT_LOG_ERROR(kMdlMtAps, "[ClearServerIP] set %s failed", row->key);
    SendSetSUSCfgCmd(cleared);
    return 0;
  }

  std::unique_ptr<google::protobuf::Message> empty = DataNewRecord(*row);
  if (empty == nullptr) return MakeApsErrCode(kDataErrBadKind);
  if (ApsDscStore(row->key, *empty) != 0) MT_LOG_ERROR(kMdlMtAps, "[ClearServerIP] set %s failed", row->key);
  return 0;
}

void SendSetSUSCfgCmd(const mt::TMtSUSAddr& addr) {
  (void)ApsPostNotify(ev::Ev_MT_SetSUSCfg_Cmd, {&addr});
}
