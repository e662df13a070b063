// Builders and parsers of the registration, link and status messages.

#include <json/value.h>

#include <algorithm>

#include "nms/nms_catalogue.h"
#include "nms/nms_codec.h"
#include "nms/nms_json.h"

namespace {

// The four network option flags.
void FillNetworkCfgJson(const TAgtNetworkCfg& cfg, Json::Value& obj) {
  obj["pkt_loss_resend"] = NmsFlag(cfg.m_bPktLossResend);
  obj["audio_first"] = NmsFlag(cfg.m_bAudioFirst);
  obj["fec"] = NmsFlag(cfg.m_bFec);
  obj["decode_payload_auto"] = NmsFlag(cfg.m_bDecodePayloadAuto);
}

// One camera or microphone.
void FillDeviceJson(const TAgtDevice& device, Json::Value& obj) {
  obj["id"] = NmsFieldText(device.m_achId);
  obj["name"] = NmsFieldText(device.m_achName);
  obj["type"] = NmsFieldText(device.m_achType);
  obj["SN"] = NmsFieldText(device.m_achSN);
  obj["version"] = NmsFieldText(device.m_achVersion);
  obj["version_eqp"] = NmsFieldText(device.m_achVersionEqp);
  obj["status"] = Json::Int(device.m_nStatus);
}

}  // namespace

void FillDeviceListJson(const TAgtDeviceList& list, Json::Value& array) {
  array = Json::Value(Json::arrayValue);
  const size_t n = NmsCapped(list.m_byCount, kAgtMaxDevices);
  for (size_t i = 0; i < n; ++i) {
    Json::Value device(Json::objectValue);
    FillDeviceJson(list.m_atDevice[i], device);
    array.append(std::move(device));
  }
}

bool BuildDevRegReqJson(uint32_t event, const TAgtDevRegInfo& rec, std::string& out) {
  Json::Value root = NmsMessage(event);
  root["devid"] = NmsFieldText(rec.m_achDevId);
  root["devtype"] = NmsFieldText(rec.m_achDevType);

  Json::Value info(Json::objectValue);
  info["sip_addr"] = NmsFieldText(rec.m_achSipAddr);
  info["gk_addr"] = NmsFieldText(rec.m_achGkAddr);
  Json::Value& netinfo = info["netinfo"];
  netinfo["ip"] = NmsFieldText(rec.m_achLocalIp);
  netinfo["dns"] = NmsFieldText(rec.m_achDns);
  netinfo["sip_link_protocol"] = NmsFieldText(rec.m_achSipLinkProtocol);
  netinfo["gateway"] = NmsFieldText(rec.m_achGateway);
  Json::Value& aps = info["aps_addr"];
  aps["domain"] = NmsFieldText(rec.m_achApsDomain);
  aps["ip"] = NmsFieldText(rec.m_achApsIp);
  info["devver"] = NmsFieldText(rec.m_achDevVer);
  info["devname"] = NmsFieldText(rec.m_achDevName);
  info["oem"] = NmsFieldText(rec.m_achOem);
  info["os"] = NmsFieldText(rec.m_achOs);
  info["cpu_num"] = Json::Int(rec.m_byCpuNum);
  info["cpu_type"] = NmsFieldText(rec.m_achCpuType);
  info["cpu_freq"] = Json::UInt(rec.m_dwCpuFreq);
  info["memory"] = Json::UInt(rec.m_dwMemory);
  info["SN"] = NmsFieldText(rec.m_achSN);
  info["state_secret"] = NmsFlag(rec.m_bStateSecret);
  info["video_format"] = NmsFieldText(rec.m_achVideoFormat);
  FillDeviceListJson(rec.m_tCameras, info["cameras"]);
  FillDeviceListJson(rec.m_tMicrophones, info["microphones"]);
  Json::Value& network = info["network_config"];
  network = Json::Value(Json::objectValue);
  FillNetworkCfgJson(rec.m_tNetworkCfg, network);
  root["mt_info"] = std::move(info);

  NmsWriteStyled(root, out);
  return true;
}

bool BuildSrvTypeListJson(uint32_t event, const TAgtSrvTypeList& rec, std::string& out) {
  Json::Value root = NmsMessage(event);
  const size_t n = NmsCapped(rec.m_byCount, kAgtMaxSrv);
  if (n > 0) {
    Json::Value& types = root["conn_srv_type_info"];
    types = Json::Value(Json::arrayValue);
    for (size_t i = 0; i < n; ++i) types.append(NmsFieldText(rec.m_aachSrvType[i]));
  }
  NmsWriteStyled(root, out);
  return true;
}

namespace {

// One {"type", "ip"} object.
void FillSrvStateJson(const TAgtSrvState& state, Json::Value& obj) {
  obj["type"] = NmsFieldText(state.m_achSrvType);
  obj["ip"] = NmsFieldText(state.m_achIp);
}

}  // namespace

bool BuildSrvStateListJson(uint32_t event, const TAgtSrvStateList& rec, std::string& out) {
  Json::Value root = NmsMessage(event);
  const size_t n = NmsCapped(rec.m_byCount, kAgtMaxSrv);
  if (n > 0) {
    Json::Value& states = root["conn_srv_state_info"];
    states = Json::Value(Json::arrayValue);
    for (size_t i = 0; i < n; ++i) {
      Json::Value state(Json::objectValue);
      FillSrvStateJson(rec.m_atSrvState[i], state);
      states.append(std::move(state));
    }
  }
  NmsWriteStyled(root, out);
  return true;
}

bool BuildSrvStateJson(const TAgtSrvState& rec, std::string& out) {
  Json::Value root(Json::objectValue);
  FillSrvStateJson(rec, root);
  NmsWriteStyled(root, out);
  return true;
}

bool BuildAlarmJson(uint32_t event, const TAlarmInfo& rec, std::string& out) {
  Json::Value root = NmsMessage(event);
  Json::Value& alarm = root["alarm_info"];
  alarm["code_id"] = Json::UInt(rec.m_dwCodeId);
  alarm["status"] = Json::Int(rec.m_nStatus);
  alarm["report_time"] = NmsFieldText(rec.m_achReportTime);
  NmsWriteStyled(root, out);
  return true;
}

bool BuildVersionJson(uint32_t event, uint32_t value, std::string& out) {
  Json::Value root = NmsMessage(event);
  // A signed integer: the 32 bits as they are.
  root["recommend"] = Json::Int(static_cast<int32_t>(value));
  NmsWriteStyled(root, out);
  return true;
}

bool BuildExceptionFileJson(uint32_t event, const TAgtExceptionFile& rec, std::string& out) {
  Json::Value root = NmsMessage(event);
  Json::Value& info = root["execption_info"];
  info["devver"] = NmsFieldText(rec.m_achDevVer);
  info["execption_time"] = NmsFieldText(rec.m_achExceptionTime);
  info["execption_file"] = NmsFieldText(rec.m_achExceptionFile);
  NmsWriteStyled(root, out);
  return true;
}

bool BuildBandwidthJson(uint32_t event, const TAgtBandwidth& rec, std::string& out) {
  Json::Value root = NmsMessage(event);
  Json::Value& send = root["send_bandwidth"];
  send["bandwidth"] = Json::UInt(rec.m_dwSendBandwidth);
  send["drop_rate"] = Json::Int(rec.m_wSendDropRate);
  Json::Value& recv = root["recv_bandwidth"];
  recv["bandwidth"] = Json::UInt(rec.m_dwRecvBandwidth);
  recv["drop_rate"] = Json::Int(rec.m_wRecvDropRate);
  NmsWriteStyled(root, out);
  return true;
}

bool BuildNetInfoJson(uint32_t event, const TAgtNetInfo& rec, std::string& out) {
  Json::Value root = NmsMessage(event);
  Json::Value& netinfo = root["netinfo"];
  netinfo["ip"] = NmsFieldText(rec.m_achIp);
  netinfo["dns"] = NmsFieldText(rec.m_achDns);
  netinfo["sip_link_protocol"] = NmsFieldText(rec.m_achSipLinkProtocol);
  netinfo["gateway"] = NmsFieldText(rec.m_achGateway);
  NmsWriteStyled(root, out);
  return true;
}

bool BuildNetworkCfgInfoJson(uint32_t event, const TAgtNetworkCfg& rec, std::string& out) {
  Json::Value root = NmsMessage(event);
  Json::Value& network = root["network_config"];
  network = Json::Value(Json::objectValue);
  FillNetworkCfgJson(rec, network);
  NmsWriteStyled(root, out);
  return true;
}

bool BuildNamedUIntJson(uint32_t event, std::string_view name, uint32_t value, std::string& out) {
  Json::Value root = NmsMessage(event);
  root[std::string(name)] = Json::UInt(value);
  NmsWriteStyled(root, out);
  return true;
}

bool BuildNamedStringJson(uint32_t event, std::string_view name, std::string_view text, std::string& out) {
  Json::Value root = NmsMessage(event);
  root[std::string(name)] = std::string(text);
  NmsWriteStyled(root, out);
  return true;
}

bool BuildNamedObjectJson(uint32_t event, std::string_view objectName, std::string_view memberName, uint32_t value,
                          std::string& out) {
  Json::Value root = NmsMessage(event);
  root[std::string(objectName)][std::string(memberName)] = Json::UInt(value);
  NmsWriteStyled(root, out);
  return true;
}

// ---- parsers ----

bool ParseReasonCodeJson(std::string_view text, uint32_t& event, uint32_t& reasonCode) {
  Json::Value root;
  std::string name;
  uint32_t code = 0;
  if (!NmsReadObject(text, root) || !NmsReadText(root, "eventid", name) || !NmsReadUInt32(root, "reasoncode", code)) {
    return false;
  }
  (void)GetNmsEventId(name, event);
  reasonCode = code;
  return true;
}

bool ParseDevRegReqJson(std::string_view text, uint32_t& event, TAgtDevRegInfo& rec) {
  Json::Value root;
  if (!NmsReadObject(text, root)) return false;
  const Json::Value* info = NmsObjectMember(root, "mt_info");
  if (info == nullptr) return false;
  const Json::Value* aps = NmsObjectMember(*info, "aps_addr");
  const Json::Value* netinfo = NmsObjectMember(*info, "netinfo");
  if (aps == nullptr || netinfo == nullptr) return false;
  std::string name;
  uint32_t cpuNum = 0;
  uint32_t cpuFreq = 0;
  uint32_t memory = 0;
  const bool complete = NmsReadText(root, "eventid", name) && NmsHasString(root, "devid") &&
                        NmsHasString(root, "devtype") && NmsHasString(*aps, "domain") && NmsHasString(*aps, "ip") &&
                        NmsHasString(*netinfo, "ip") && NmsHasString(*netinfo, "dns") &&
                        NmsHasString(*info, "devver") && NmsHasString(*info, "devname") &&
                        NmsHasString(*info, "oem") && NmsHasString(*info, "os") && NmsHasString(*info, "cpu_type") &&
                        NmsReadUInt32(*info, "cpu_num", cpuNum) && NmsReadUInt32(*info, "cpu_freq", cpuFreq) &&
                        NmsReadUInt32(*info, "memory", memory);
  if (!complete) return false;
  (void)GetNmsEventId(name, event);
  (void)NmsReadString(root, "devid", rec.m_achDevId);
  (void)NmsReadString(root, "devtype", rec.m_achDevType);
  (void)NmsReadString(*aps, "domain", rec.m_achApsDomain);
  (void)NmsReadString(*aps, "ip", rec.m_achApsIp);
  (void)NmsReadString(*netinfo, "ip", rec.m_achLocalIp);
  (void)NmsReadString(*netinfo, "dns", rec.m_achDns);
  (void)NmsReadString(*info, "devver", rec.m_achDevVer);
  (void)NmsReadString(*info, "devname", rec.m_achDevName);
  (void)NmsReadString(*info, "oem", rec.m_achOem);
  (void)NmsReadString(*info, "os", rec.m_achOs);
  (void)NmsReadString(*info, "cpu_type", rec.m_achCpuType);
  // The count field holds 8 bits: a larger count reads as 255.
  rec.m_byCpuNum = static_cast<uint8_t>(std::min<uint32_t>(cpuNum, 255));
  rec.m_dwCpuFreq = cpuFreq;
  rec.m_dwMemory = memory;
  return true;
}

bool ParseSrvTypeListJson(std::string_view text, uint32_t& event, TAgtSrvTypeList& rec) {
  Json::Value root;
  std::string name;
  if (!NmsReadObject(text, root) || !NmsReadText(root, "eventid", name)) return false;
  const Json::Value* types = NmsArrayMember(root, "conn_srv_type_info");
  if (types == nullptr || types->empty()) return false;
  (void)GetNmsEventId(name, event);
  const Json::ArrayIndex n = std::min<Json::ArrayIndex>(types->size(), kAgtMaxSrv);
  for (Json::ArrayIndex i = 0; i < n; ++i) {
    if (!NmsCopyString((*types)[i], rec.m_aachSrvType[i], kAgtAddrLen)) rec.m_aachSrvType[i][0] = '\0';
  }
  rec.m_byCount = static_cast<uint8_t>(n);
  return true;
}

namespace {

// "type" and "ip" strings of obj into state; false (state untouched) otherwise.
bool ReadSrvStateJson(const Json::Value& obj, TAgtSrvState& state) {
  if (!NmsHasString(obj, "type") || !NmsHasString(obj, "ip")) return false;
  (void)NmsReadString(obj, "type", state.m_achSrvType);
  (void)NmsReadString(obj, "ip", state.m_achIp);
  return true;
}

}  // namespace

bool ParseSrvStateListJson(std::string_view text, uint32_t& event, TAgtSrvStateList& rec) {
  Json::Value root;
  std::string name;
  if (!NmsReadObject(text, root) || !NmsReadText(root, "eventid", name)) return false;
  const Json::Value* states = NmsArrayMember(root, "conn_srv_state_info");
  if (states == nullptr || states->empty()) return false;
  (void)GetNmsEventId(name, event);
  const Json::ArrayIndex n = std::min<Json::ArrayIndex>(states->size(), kAgtMaxSrv);
  for (Json::ArrayIndex i = 0; i < n; ++i) (void)ReadSrvStateJson((*states)[i], rec.m_atSrvState[i]);
  rec.m_byCount = static_cast<uint8_t>(n);
  return true;
}

bool ParseSrvStateJson(std::string_view text, TAgtSrvState& rec) {
  Json::Value root;
  return NmsReadObject(text, root) && ReadSrvStateJson(root, rec);
}

bool ParseAlarmJson(std::string_view text, uint32_t& event, TAlarmInfo& rec) {
  Json::Value root;
  std::string name;
  if (!NmsReadObject(text, root) || !NmsReadText(root, "eventid", name)) return false;
  const Json::Value* alarm = NmsObjectMember(root, "alarm_info");
  if (alarm == nullptr) return false;
  // "code_id" an integer: any integral number of the signed or the unsigned
  // 32-bit range (the terminal writes it unsigned).
  uint32_t codeId = 0;
  int32_t signedCodeId = 0;
  bool haveCode = NmsReadUInt32(*alarm, "code_id", codeId);
  if (!haveCode && NmsReadInt32(*alarm, "code_id", signedCodeId)) {
    codeId = static_cast<uint32_t>(signedCodeId);
    haveCode = true;
  }
  uint32_t status = 0;
  if (!haveCode || !NmsReadBoolFlag(*alarm, "status", status) || !NmsHasString(*alarm, "report_time")) return false;
  (void)GetNmsEventId(name, event);
  rec.m_dwCodeId = codeId;
  rec.m_nStatus = static_cast<int32_t>(status);
  (void)NmsReadString(*alarm, "report_time", rec.m_achReportTime);
  return true;
}
