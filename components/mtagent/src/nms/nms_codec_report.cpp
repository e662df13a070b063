// The builders of the conference, performance and device reports.

#include <json/value.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "nms/nms_catalogue.h"
#include "nms/nms_codec.h"
#include "nms/nms_events.h"
#include "nms/nms_json.h"
#include "nms/nms_report_codec.h"

namespace {

Json::Value RptUInt(uint32_t value) { return Json::Value(static_cast<Json::UInt>(value)); }
Json::Value RptInt(int32_t value) { return Json::Value(static_cast<Json::Int>(value)); }
template <size_t N>
Json::Value RptText(const char (&field)[N]) {
  return Json::Value(NmsFieldText(field));
}

// A channel list as the array member key of parent: entries 0 .. n-1, left
// out when n is 0.
template <typename TStat>
void RptAddChanArray(Json::Value& parent, const char* key, const TAgtChanList<TStat>& list,
                     void (*fill)(const TStat&, Json::Value&)) {
  const size_t n = NmsCapped(list.m_byCount, kAgtChanListCap);
  if (n == 0) return;
  Json::Value& array = parent[key];
  array = Json::Value(Json::arrayValue);
  for (size_t i = 0; i < n; ++i) {
    Json::Value entry(Json::objectValue);
    fill(list.m_atStat[i], entry);
    array.append(std::move(entry));
  }
}

// Channel entries: one object each.
void FillAudSendStatJson(const TAgtAudSendStat& stat, Json::Value& obj) {
  obj["id"] = RptUInt(stat.m_dwId);
  obj["audio_up_bitrate"] = RptUInt(stat.m_dwAudioUpBitrate);
  obj["format"] = RptUInt(stat.m_emFormat);
  obj["enc_start"] = RptInt(stat.m_nEncStart);
}

void FillAudRecvStatJson(const TAgtAudRecvStat& stat, Json::Value& obj) {
  obj["id"] = RptUInt(stat.m_dwId);
  obj["audio_pkts_lose"] = RptUInt(stat.m_dwAudioPktsLose);
  obj["audio_pkts_loserate"] = RptUInt(stat.m_dwAudioPktsLoseRate);
  obj["audio_down_bitrate"] = RptUInt(stat.m_dwAudioDownBitrate);
  obj["format"] = RptUInt(stat.m_emFormat);
  obj["dec_start"] = RptInt(stat.m_nDecStart);
}

void FillVidSendStatJson(const TAgtVidSendStat& stat, Json::Value& obj) {
  obj["id"] = RptUInt(stat.m_dwId);
  obj["video_resource_exist"] = RptInt(stat.m_nVideoResourceExist);
  obj["framerate"] = RptUInt(stat.m_dwFramerate);
  obj["video_up_bitrate"] = RptUInt(stat.m_dwVideoUpBitrate);
  obj["format"] = RptUInt(stat.m_emFormat);
  obj["vid_width"] = RptUInt(stat.m_dwVidWidth);
  obj["vid_height"] = RptUInt(stat.m_dwVidHeight);
  obj["res"] = RptUInt(stat.m_emRes);
  obj["enc_start"] = RptInt(stat.m_nEncStart);
  obj["hw_enc_status"] = RptInt(stat.m_nHwEncStatus);
}

void FillVidRecvStatJson(const TAgtVidRecvStat& stat, Json::Value& obj) {
  obj["id"] = RptUInt(stat.m_dwId);
  obj["framerate"] = RptUInt(stat.m_dwFramerate);
  obj["video_pkts_lose"] = RptUInt(stat.m_dwVideoPktsLose);
  obj["video_pkts_loserate"] = RptUInt(stat.m_dwVideoPktsLoseRate);
  obj["video_down_bitrate"] = RptUInt(stat.m_dwVideoDownBitrate);
  obj["format"] = RptUInt(stat.m_emFormat);
  obj["vid_width"] = RptUInt(stat.m_dwVidWidth);
  obj["vid_height"] = RptUInt(stat.m_dwVidHeight);
  obj["res"] = RptUInt(stat.m_emRes);
  obj["dec_start"] = RptInt(stat.m_nDecStart);
  obj["hw_dec_status"] = RptInt(stat.m_nHwDecStatus);
}

void RptAddChanStats(Json::Value& parent, const TAgtChanStats& chan) {
  RptAddChanArray(parent, "audio_send", chan.m_tAudioSend, &FillAudSendStatJson);
  RptAddChanArray(parent, "audio_recv", chan.m_tAudioRecv, &FillAudRecvStatJson);
  RptAddChanArray(parent, "privideo_send", chan.m_tPriVideoSend, &FillVidSendStatJson);
  RptAddChanArray(parent, "privideo_recv", chan.m_tPriVideoRecv, &FillVidRecvStatJson);
  RptAddChanArray(parent, "assvideo_send", chan.m_tAssVideoSend, &FillVidSendStatJson);
  RptAddChanArray(parent, "assvideo_recv", chan.m_tAssVideoRecv, &FillVidRecvStatJson);
}

// The codec-status groups in record order with their members.
struct RptCodecGroupRow {
  const char* key;
  TAgtCodecGroup TAgtCodecStatus::*group;
};
constexpr RptCodecGroupRow kRptCodecGroups[] = {
    {"audio_encoder_status", &TAgtCodecStatus::m_tAudEnc},
    {"audio_decoder_status", &TAgtCodecStatus::m_tAudDec},
    {"privideo_encoder_status", &TAgtCodecStatus::m_tPriVidEnc},
    {"privideo_decoder_status", &TAgtCodecStatus::m_tPriVidDec},
    {"assvideo_encoder_status", &TAgtCodecStatus::m_tAssVidEnc},
    {"assvideo_decoder_status", &TAgtCodecStatus::m_tAssVidDec},
};

// The microphones or loudspeakers of a performance record: always present,
// at most 5, each its name and status.
template <class TDev, size_t N>
void RptAddPfmDevices(Json::Value& pfm, const char* key, const TDev (&devices)[N], uint32_t count) {
  Json::Value& list = pfm[key];
  list = Json::Value(Json::arrayValue);
  const size_t n = NmsCapped(count, N);
  for (size_t i = 0; i < n; ++i) {
    Json::Value device(Json::objectValue);
    device["name"] = RptText(devices[i].m_achName);
    device["status"] = RptInt(devices[i].m_nStatus);
    list.append(std::move(device));
  }
}
void RptAddPfmMics(Json::Value& pfm, const TAgtPfmInfo& rec) {
  RptAddPfmDevices(pfm, "microphones", rec.m_atMic, rec.m_dwMicCount);
}

// The signal-status lists in record order.
struct RptSignListRow {
  const char* key;
  TAgtSignStatusList TAgtAudVidStatus::*list;
};
constexpr RptSignListRow kRptSignLists[] = {
    {"audio_input_sign", &TAgtAudVidStatus::m_tAudioInput},
    {"audio_output_sign", &TAgtAudVidStatus::m_tAudioOutput},
    {"video_input_sign", &TAgtAudVidStatus::m_tVideoInput},
};

// A device list as the array member key: always present, at most 5.
bool RptBuildDeviceList(uint32_t event, const char* key, const TAgtDeviceList& rec, std::string& out) {
  Json::Value root = NmsMessage(event);
  FillDeviceListJson(rec, root[key]);
  NmsWriteStyled(root, out);
  return true;
}

// A text field written as a RapidJSON string: up to its first NUL.
template <size_t N>
void RptWriteText(rapidjson::Writer<rapidjson::StringBuffer>& writer, const char (&field)[N]) {
  writer.String(field, static_cast<rapidjson::SizeType>(::strnlen(field, N)));
}

}  // namespace

bool BuildConfInfoJson(uint32_t event, const TAgtConfInfo& rec, std::string& out) {
  Json::Value root = NmsMessage(event);
  root["mt_state"] = RptInt(rec.m_byMtState);
  Json::Value& conf = root["conf_info"];
  conf["conf_e164"] = RptText(rec.m_achConfE164);
  conf["mt_e164"] = RptText(rec.m_achMtE164);
  conf["bitrate"] = RptUInt(rec.m_dwBitrate);
  conf["mute"] = RptInt(rec.m_nMute);
  conf["dumbness"] = RptInt(rec.m_nDumbness);
  conf["encryption"] = RptInt(rec.m_byEncryption);
  RptAddChanStats(conf, rec.m_tChan);
  conf["doubleflow"] = RptUInt(NmsFlag(rec.m_bDoubleFlow));
  Json::Value& dual = conf["double_flow_info"];
  dual["res"] = RptUInt(rec.m_emRes);
  dual["framerate"] = RptUInt(rec.m_dwFramerate);
  NmsWriteStyled(root, out);
  return true;
}

bool BuildCodecStatusJson(uint32_t event, const TAgtCodecStatus& rec, std::string& out) {
  Json::Value root = NmsMessage(event);
  root["devid"] = RptText(rec.m_achDevId);
  root["devtype"] = RptText(rec.m_achDevType);
  for (const RptCodecGroupRow& row : kRptCodecGroups) {
    const TAgtCodecGroup& group = rec.*row.group;
    const size_t n = NmsCapped(group.m_byCount, kAgtCodecGroupCap);
    if (n == 0) continue;
    Json::Value& array = root[row.key];
    for (size_t i = 0; i < n; ++i) {
      Json::Value entry(Json::objectValue);
      entry["id"] = RptInt(static_cast<int32_t>(i));
      entry["status"] = RptInt(group.m_anStatus[i]);
      array.append(std::move(entry));
    }
  }
  NmsWriteStyled(root, out);
  return true;
}

bool BuildPfmInfoJson(uint32_t event, const TAgtPfmInfo& rec, std::string& out) {
  Json::Value root = NmsMessage(event);
  Json::Value& pfm = root["pfm_info"];
  pfm["cpu_userate"] = RptUInt(rec.m_dwCpuUseRate);
  pfm["mem_userate"] = RptUInt(rec.m_dwMemUseRate);
  pfm["sip_addr"] = RptText(rec.m_achSipAddr);
  pfm["gk_addr"] = RptText(rec.m_achGkAddr);
  pfm["reg_protocol"] = RptText(rec.m_achRegProtocol);
  pfm["run_time"] = RptUInt(rec.m_dwRunTime);

  Json::Value protocol(Json::objectValue);
  protocol["anti_interception"] = RptInt(rec.m_nAntiInterception);
  protocol["random_port"] = RptInt(rec.m_nRandomPort);
  protocol["tcp_port_start"] = RptInt(rec.m_wTcpPortStart);
  protocol["upd_port_start"] = RptInt(rec.m_wUdpPortStart);
  protocol["port_multiplexing"] = RptInt(rec.m_nPortMultiplexing);
  if (rec.m_dwH225Port != 0) protocol["h225_port"] = RptUInt(rec.m_dwH225Port);
  if (rec.m_dwH245PortStart != 0 && rec.m_dwH245PortEnd != 0) {
    // "%d-%d" of the two fields; room for any two 32-bit values.
    char range[2 * 11 + 2];
    std::snprintf(range, sizeof(range), "%d-%d", static_cast<int>(static_cast<int32_t>(rec.m_dwH245PortStart)),
                  static_cast<int>(static_cast<int32_t>(rec.m_dwH245PortEnd)));
    protocol["h245_ports"] = range;
  }
  protocol["sip_port"] = RptUInt(rec.m_dwSipPort);
  pfm["protocal_info"].append(std::move(protocol));

  RptAddPfmMics(pfm, rec);
  RptAddPfmDevices(pfm, "loudspeakers", rec.m_atSpeaker, rec.m_dwSpeakerCount);
  RptAddChanStats(pfm, rec.m_tChan);
  NmsWriteStyled(root, out);
  return true;
}

bool BuildPfmInfoExJson(const TAgtPfmInfo& rec, std::string& out) {
  Json::Value root = NmsMessage(EV_PFMINFO_MSG);  // whatever number the agent posted it as
  Json::Value& pfm = root["pfm_info"];
  pfm["cpu_userate"] = RptUInt(rec.m_dwCpuUseRate);
  pfm["mem_userate"] = RptUInt(rec.m_dwMemUseRate);
  pfm["temperature_status"] = RptInt(rec.m_nTemperatureStatus);
  pfm["sip_addr"] = RptText(rec.m_achSipAddr);
  pfm["gk_addr"] = RptText(rec.m_achGkAddr);

  Json::Value& netInfo = pfm["netcardinfo"];
  netInfo["netcardcount"] = RptUInt(rec.m_dwNetCardCount);
  Json::Value& cards = netInfo["netcards"];
  cards = Json::Value(Json::arrayValue);
  const size_t nCards = NmsCapped(rec.m_dwNetCardCount, kAgtNetCardCap);
  for (size_t i = 0; i < nCards; ++i) {
    const TAgtNetCard& card = rec.m_atNetCard[i];
    Json::Value entry(Json::objectValue);
    entry["name"] = RptText(card.m_achName);
    entry["sendkbps"] = RptUInt(card.m_dwSendKbps);
    entry["recvkbps"] = RptUInt(card.m_dwRecvKbps);
    entry["netcardtype"] = RptUInt(card.m_dwNetCardType);
    cards.append(std::move(entry));
  }

  Json::Value& resources = pfm["video_resource_name"];
  resources = Json::Value(Json::arrayValue);
  const size_t nRes = NmsCapped(rec.m_dwVidResCount, kAgtPfmDevCap);
  for (size_t i = 0; i < nRes; ++i) {
    Json::Value entry(Json::objectValue);
    entry["video_index"] = RptText(rec.m_atVidRes[i].m_achVideoIndex);
    entry["type"] = RptInt(rec.m_atVidRes[i].m_nType);
    resources.append(std::move(entry));
  }
  RptAddPfmMics(pfm, rec);
  NmsWriteStyled(root, out);
  return true;
}

bool BuildPerformanceJson(uint32_t event, uint32_t cpuUseRate, uint32_t diskUseRate, uint32_t memUseRate,
                          std::string& out) {
  Json::Value root = NmsMessage(event);
  Json::Value& pfm = root["pfm_info"];
  pfm["cpu_userate"] = RptUInt(cpuUseRate);
  pfm["disk_userate"] = RptUInt(diskUseRate);
  pfm["mem_userate"] = RptUInt(memUseRate);
  NmsWriteStyled(root, out);
  return true;
}

bool BuildVolumeJson(uint32_t event, const TAgtVolume& rec, std::string& out) {
  Json::Value root = NmsMessage(event);
  Json::Value& volume = root["volume_info"];
  volume["input"] = RptUInt(rec.m_dwInput);
  volume["output"] = RptUInt(rec.m_dwOutput);
  NmsWriteStyled(root, out);
  return true;
}

bool BuildAudVidStatusJson(uint32_t event, const TAgtAudVidStatus& rec, std::string& out) {
  Json::Value root = NmsMessage(event);
  for (const RptSignListRow& row : kRptSignLists) {
    const TAgtSignStatusList& list = rec.*row.list;
    Json::Value& array = root[row.key];
    array = Json::Value(Json::arrayValue);
    const size_t n = NmsCapped(list.m_byCount, kAgtSignCap);
    for (size_t i = 0; i < n; ++i) {
      Json::Value entry(Json::objectValue);
      entry["type"] = RptText(list.m_atSign[i].m_achType);
      entry["status"] = RptUInt(NmsFlag(list.m_atSign[i].m_bStatus));
      array.append(std::move(entry));
    }
  }
  NmsWriteStyled(root, out);
  return true;
}

bool BuildCamerasJson(uint32_t event, const TAgtDeviceList& rec, std::string& out) {
  return RptBuildDeviceList(event, "cameras", rec, out);
}

bool BuildMicrophonesJson(uint32_t event, const TAgtDeviceList& rec, std::string& out) {
  return RptBuildDeviceList(event, "microphones", rec, out);
}

bool BuildDeviceIdListJson(uint32_t event, const TAgtDeviceIdList& rec, std::string& out) {
  Json::Value root = NmsMessage(event);
  Json::Value& id = root["id"];  // null unless there are ids
  const size_t n = NmsCapped(rec.m_byCount, kAgtDeviceIdCap);
  for (size_t i = 0; i < n; ++i) id["id"].append(RptInt(rec.m_abyId[i]));
  NmsWriteStyled(root, out);
  return true;
}

bool BuildWebrtcStatisJson(uint32_t event, const TAgtWebrtcStatis& rec, std::string& out) {
  std::string name;
  (void)GetNmsEventName(event, name);
  char timestamp[24];  // any signed 64-bit value
  std::snprintf(timestamp, sizeof(timestamp), "%lld", static_cast<long long>(rec.m_llCapTimestamp));

  // Room for the statistics and the other members at once: no regrowth.
  const size_t statsLen = ::strnlen(rec.m_achStats, sizeof(rec.m_achStats));
  rapidjson::StringBuffer buffer(nullptr, statsLen + sizeof(TAgtWebrtcStatis) - sizeof(rec.m_achStats) + 256);
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  writer.StartObject();
  writer.Key("eventid");
  writer.String(name.data(), static_cast<rapidjson::SizeType>(name.size()));
  writer.Key("devid");
  RptWriteText(writer, rec.m_achDevId);
  writer.Key("devtype");
  RptWriteText(writer, rec.m_achDevType);
  writer.Key("conf_e164");
  RptWriteText(writer, rec.m_achConfE164);
  writer.Key("mt_e164");
  RptWriteText(writer, rec.m_achMtE164);
  writer.Key("mediatype");
  RptWriteText(writer, rec.m_achMediaType);
  writer.Key("cap_timestamp");
  writer.String(timestamp);
  writer.Key("direct");
  RptWriteText(writer, rec.m_achDirect);
  writer.Key("stats");
  // Statistics not collected (an empty or blank field) go as an empty list:
  // inserted as they are, they would end the text after its colon.
  const bool blank = std::all_of(rec.m_achStats, rec.m_achStats + statsLen,
                                 [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
  if (blank) {
    writer.RawValue("[]", 2, rapidjson::kArrayType);
  } else {
    writer.RawValue(rec.m_achStats, statsLen, rapidjson::kArrayType);
  }
  writer.EndObject();
  out.assign(buffer.GetString(), buffer.GetSize());
  return true;
}

bool BuildOperateInfoJson(uint32_t event, const TAgtOperateInfo& rec, std::string& out) {
  Json::Value root = NmsMessage(event);
  root["devid"] = RptText(rec.m_achDevId);
  root["devtype"] = RptText(rec.m_achDevType);
  root["rpttime"] = RptText(rec.m_achRptTime);
  root["operate"] = RptText(rec.m_achOperate);
  NmsWriteStyled(root, out);
  return true;
}
