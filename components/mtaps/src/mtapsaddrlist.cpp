// The address lists the login walks: the queue of configured addresses, the
// list a login reply supplies, the current address, and the backup list of
// what each configured APS supplied last.

#include <json/json.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "mtaps.h"
#include "mtapscommon.h"
#include "mtapsdataconvert.h"
#include "mtapsloginbase.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtutils/mtutils.h"
#include "structcfg.pb.h"

namespace {

constexpr char kDataListCfgKey[] = "emMt_Cfg_APSList";
constexpr char kDataListPortKey[] = "emMt_Cfg_ServerLoginPort";
constexpr char kDataListBackupKey[] = "emMt_Cfg_BackUpAPSList";
constexpr char kDataListCurApsKey[] = "emMt_Rt_CurAPS";
constexpr char kDataListApsKey[] = "emMt_Rt_APS";
constexpr char kDataListPlatformKey[] = "emMt_Rt_PlatformType";
constexpr uint32_t kDataListKindAps = 0;  // emAPS
constexpr size_t kDataListHostMax = 63;   // characters of a host text

// "m_dwCurSize" (0 unless an integer) and "m_atArray" (null unless an array).
struct DataListHead {
  uint32_t count = 0;  // the elements that count: min(m_dwCurSize, array size)
  const Json::Value* array = nullptr;
};
DataListHead DataListRead(const Json::Value& list) {
  DataListHead head;
  int64_t size = 0;
  if (const Json::Value* v = ApsJsonMember(list, "m_dwCurSize"); v == nullptr || !ApsJsonInt(*v, &size) || size < 0) {
    size = 0;
  }
  const Json::Value* array = ApsJsonMember(list, "m_atArray");
  if (array == nullptr || !array->isArray()) return head;
  head.array = array;
  head.count = static_cast<uint32_t>(std::min<int64_t>(size, array->size()));
  return head;
}

// Integer members of a new-format entry.
using DataListIntSetter = void (mt::TMTServerAddress::*)(uint32_t);
struct DataListIntRow {
  const char* member;
  DataListIntSetter set;
};
constexpr DataListIntRow kDataListNewInts[] = {
    {"m_wPort", &mt::TMTServerAddress::set_port},
    {"m_wTlsPort", &mt::TMTServerAddress::set_tls_port},
    {"priority", &mt::TMTServerAddress::set_priority},
    {"timeout", &mt::TMTServerAddress::set_timeout},
};

std::string DataListHostText(const mt::TMTServerAddress& addr) {
  return addr.ip() != 0 ? mtIpToText(addr.ip()) : addr.ipv6();
}

}  // namespace

// ---- the scheme and port of the logins

bool CMtApsLoginBase::LoginUsesHttps() {
  return ApsSettings().bRequireHttps || m_emPlatform == mt::emCOMM_PLATFORM;
}

uint32_t CMtApsLoginBase::LoginPort(bool https) {
  mt::TServerLoginPort ports;
  if (mtDscGetData(kDataListPortKey, &ports) != 0) ports.Clear();
  return https ? ports.https_port() : ports.http_port();
}

// ---- the queue of configured addresses

void CMtApsLoginBase::InitApsLoginQueue(const mt::TMtSvrType& type) {
  m_queApsLogin.clear();
  mt::TMtAPSSvrList list;
  if (mtDscGetData(kDataListCfgKey, &list) != 0) list.Clear();
  if (!list.is_auto_select()) {
    if (list.cur_index() < static_cast<uint32_t>(list.srv_addr_list_size())) {
      m_queApsLogin.push_back(list.srv_addr_list(static_cast<int>(list.cur_index())));
    }
  } else {
    // Custom entries are never tried automatically.
    for (const mt::TMtAPSSvr& entry : list.srv_addr_list()) {
      if (entry.addr_type() == mt::emSrvAddrTypeDefault) m_queApsLogin.push_back(entry);
    }
  }
  if (CMtApsLoginBase* main = ApsMainLogin()) {
    main->m_dwReqSqn = type.req_sqn();
    main->m_bStartLogin = 1;
  }
  m_bChangeAps = 0;
}

int CMtApsLoginBase::PopApsLoginQueue() {
  if (!m_queApsLogin.empty()) m_queApsLogin.pop_front();
  return 1;
}

void CMtApsLoginBase::SetCurApsFromCfgSvr(const mt::TMtAPSSvr& entry, uint32_t* isIpv4, std::string* host,
                                          mt::TMtAPSSvrAddr* addr) {
  if (entry.aps_login_ip() != 0 && entry.aps_login_ip() != 0xFFFFFFFFu) {
    if (host != nullptr) *host = mtIpToText(entry.aps_login_ip());
    if (isIpv4 != nullptr) *isIpv4 = 1;
  } else if (!entry.ipv6().empty()) {
    if (host != nullptr) *host = entry.ipv6().substr(0, kDataListHostMax);
    if (isIpv4 != nullptr) *isIpv4 = 0;
  }
  mt::TServerLoginPort ports;
  if (mtDscGetData(kDataListPortKey, &ports) != 0) ports.Clear();
  mt::TMtAPSSvrAddr local;
  mt::TMtAPSSvrAddr* out = addr != nullptr ? addr : &local;
  out->set_domain(entry.domain());
  out->set_aps_login_ip(entry.aps_login_ip());
  out->set_ipv6(entry.ipv6());
  out->set_aps_login_port(ports.http_port());
  if (mtDscSetData(kDataListCurApsKey, out) != 0) {
    MT_LOG_ERROR(kMdlMtAps, "[SetCurApsFromCfgSvr] set %s failed", kDataListCurApsKey);
  }
}

// ---- the supplied lists

bool CMtApsLoginBase::ParseAndStoreAPSAddrs(const Json::Value& list, mt::TMTSrvInfoFromAps* info) {
  const DataListHead head = DataListRead(list);
  if (head.array == nullptr) {
    MT_LOG_ERROR(kMdlMtAps, "[ParseAPSAddrs] m_atArray is not array");
    return false;
  }
  std::vector<mt::TMTServerAddress> addrs;
  for (uint32_t i = 0; i < head.count; ++i) {
    const Json::Value& entry = (*head.array)[i];
    if (!entry.isObject()) continue;
    mt::TMTServerAddress addr;
    if (const Json::Value* ip = ApsJsonMember(entry, "m_szIpAddr"); ip != nullptr && ip->isString()) {
      uint32_t value = 0;
      if (ApsParseIpv4(ip->asString(), &value)) {
        addr.set_ip(value);
        addr.set_ipv6("");
      } else {
        addr.set_ip(0);
        addr.set_ipv6(ip->asString());
      }
    }
    if (const Json::Value* d = ApsJsonMember(entry, "m_szNetDomainName"); d != nullptr && d->isString()) {
      addr.set_domain(d->asString());
    }
    for (const DataListIntRow& row : kDataListNewInts) {
      int64_t n = 0;
      if (const Json::Value* v = ApsJsonMember(entry, row.member); v != nullptr && ApsJsonInt(*v, &n)) {
        (addr.*row.set)(static_cast<uint32_t>(n));
      }
    }
    addrs.push_back(std::move(addr));
  }
  // Lowest received priority first; equal priorities keep the order they came in.
  std::stable_sort(addrs.begin(), addrs.end(), [](const mt::TMTServerAddress& a, const mt::TMTServerAddress& b) {
    return a.priority() < b.priority();
  });
  if (info != nullptr) {
    for (mt::TMTServerAddress& addr : addrs) {
      addr.set_priority(static_cast<uint32_t>(info->aps_list_size()));
      addr.set_is_new_aps(true);
      addr.set_is_recover(true);
      addr.set_is_sort_fininsh(true);
      *info->add_aps_list() = addr;
    }
  }
  if (head.count == 0) {
    MT_LOG_ERROR(kMdlMtAps, "[ParseAndStoreAPSAddrs] dwApsNum <= 0");
    return false;
  }
  (void)ClearServerIP(kDataListKindAps);
  if (info != nullptr) {
    for (int i = 0; i < info->aps_list_size(); ++i) {
      const mt::TMTServerAddress& addr = info->aps_list(i);
      (void)SaveSrvAddrToDs(kDataListKindAps, addr);
      MT_LOG_INFO(kMdlMtAps, "[ParseAndStoreAPSAddrs] new list [%d] aps_svr_ip[%s] ", i,
                  DataListHostText(addr).c_str());
    }
  }
  return true;
}

bool CMtApsLoginBase::ParseOldAPSAddrs(const Json::Value& list, mt::TMTSrvInfoFromAps* info) {
  const DataListHead head = DataListRead(list);
  if (head.array == nullptr) {
    MT_LOG_ERROR(kMdlMtAps, "[ParseOldAPSAddrs] m_atArray error, cannot parse! ");
    return false;
  }
  MT_LOG_INFO(kMdlMtAps, "[ParseOldAPSAddrs] aps_count: %d ", static_cast<int>(head.count));
  bool any = false;
  for (uint32_t i = 0; i < head.count; ++i) {
    const Json::Value& entry = (*head.array)[i];
    if (!entry.isObject()) {
      MT_LOG_ERROR(kMdlMtAps, "[ParseOldAPSAddrs] json_Apsarray[%d] is error ", static_cast<int>(i));
      continue;
    }
    mt::TMTServerAddress addr;
    if (const Json::Value* ip = ApsJsonMember(entry, "m_szIpAddr"); ip != nullptr && ip->isString()) {
      // The old form knows only IPv4: a text that is none gives all ones.
      uint32_t value = 0xFFFFFFFFu;
      if (!ApsParseIpv4(ip->asString(), &value)) value = 0xFFFFFFFFu;
      addr.set_ip(value);
    }
    if (const Json::Value* d = ApsJsonMember(entry, "m_szNetDomainName"); d != nullptr && d->isString()) {
      addr.set_domain(d->asString());
    }
    int64_t port = 0;
    if (const Json::Value* p = ApsJsonMember(entry, "m_wPort"); p != nullptr && ApsJsonInt(*p, &port)) {
      addr.set_port(static_cast<uint32_t>(port));
    }
    addr.set_priority(i);
    addr.set_is_new_aps(false);
    addr.set_is_recover(false);
    addr.set_is_sort_fininsh(false);
    if (info != nullptr) *info->add_aps_list() = addr;
    any = true;
  }
  return any;
}

// ---- the backup list

int CMtApsLoginBase::LoadLastSuccessApsAddrCfg() {
  mt::TMtAPSAddrCfgs cfgs;
  if (mtDscGetData(kDataListBackupKey, &cfgs) != 0) cfgs.Clear();
  MT_LOG_INFO(kMdlMtAps, "[CMtApsLoginBase::LoadLastSuccessApsAddrCfg] wSize=%d ", cfgs.cfg_svr_list_size());
  for (const mt::TMtAPSAddrCfg& cfg : cfgs.cfg_svr_list()) {
    m_mapBackUpAps.emplace(cfg.aps_cfg_ip(), cfg);  // the first entry of a key wins
  }
  return 1;
}

int CMtApsLoginBase::UpdateLastSuccessApsAddrCfg() {
  MT_LOG_INFO(kMdlMtAps, "[CMtApsLoginBase::UpdateLastSuccessApsAddrCfg] ...\n");
  mt::TMtAPSAddrFromSrv list;
  if (mtDscGetData(kDataListApsKey, &list) != 0) list.Clear();
  if (list.srv_list_size() < 1) {
    MT_LOG_ERROR(kMdlMtAps, "[CMtApsLoginBase::UpdateLastSuccessApsAddrCfg] srv_list_size < 1 \n");
    return 1;
  }
  mt::TMtAPSAddrCfg cfg;
  cfg.set_platform(mt::EmPlatform_IsValid(static_cast<int>(m_emPlatform)) ? static_cast<mt::EmPlatform>(m_emPlatform)
                                                                          : mt::emOLD_PLATFORM);
  cfg.set_aps_cfg_ip(m_tCurApsSvr.aps_login_ip());
  *cfg.mutable_addrs_from_srv() = list;
  m_mapBackUpAps[cfg.aps_cfg_ip()] = cfg;
  return SaveBackUpApsListCfg();
}

int CMtApsLoginBase::SwitchBackUpAps(uint32_t start) {
  MT_LOG_INFO(kMdlMtAps, "[CMtApsLoginBase::SwitchBackUpAps] bStart=%d", static_cast<int>(start));
  mt::TMtAPSSvrAddr cur;
  if (mtDscGetData(kDataListCurApsKey, &cur) != 0) cur.Clear();
  const auto found = m_mapBackUpAps.find(cur.aps_login_ip());
  // A backup without addresses would send the walk straight back here, for
  // ever: it counts as none.
  if (found == m_mapBackUpAps.end() || found->second.addrs_from_srv().srv_list_size() == 0) {
    MT_LOG_ERROR(kMdlMtAps, "[CMtApsLoginBase::SwitchBackUpAps] cfg_aps_ip is Unavailable! http_errcode[%d]",
                 static_cast<int>(g_tApsLoginErrcode.http_errcode()));
    // The login ends with this result: no retry follows until the next
    // login command.
    PostApsLoginResultNtf(g_tApsLoginErrcode, true);
    if (CMtApsLoginBase* main = ApsMainLogin()) main->EndRetryWalk();
    return 1;
  }
  const mt::TMtAPSAddrCfg& backup = found->second;
  m_bLoginBackUp = 1;
  if (ApsDscStore(kDataListApsKey, backup.addrs_from_srv()) != 0) {
    MT_LOG_ERROR(kMdlMtAps, "[CMtApsLoginBase::SwitchBackUpAps] set %s failed", kDataListApsKey);
  }
  m_emPlatform = static_cast<uint32_t>(backup.platform());
  mt::TPlatformType platform;
  platform.set_em_platform(backup.platform());
  platform.set_https(backup.platform() == mt::emCOMM_PLATFORM);
  if (mtDscSetData(kDataListPlatformKey, &platform) != 0) {
    MT_LOG_ERROR(kMdlMtAps, "[CMtApsLoginBase::SwitchBackUpAps] set %s failed", kDataListPlatformKey);
  }
  MT_LOG_INFO(kMdlMtAps, "[CMtApsLoginBase::SwitchBackUpAps] aps_ip_info \n [%s]", DescribeRecord(backup).c_str());
  GotoLoginAps();
  return 1;
}
