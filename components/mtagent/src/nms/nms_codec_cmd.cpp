// Parsers of the NMS commands and builders of the terminal's replies.

#include <json/value.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "nms/nms_catalogue.h"
#include "nms/nms_codec.h"
#include "nms/nms_json.h"

namespace {

// A network option of "cfg": an integral number in the signed 32-bit range
// sets the flag (1 when it equals 1, else 0); another type leaves it.
void CmdReadOption(const Json::Value& cfg, std::string_view key, uint32_t& flag) {
  int32_t value = 0;
  if (NmsReadInt32(cfg, key, value)) flag = value == 1 ? 1u : 0u;
}

// The members of an upload request (of the log or of a packet capture), all
// strings: present, or the request is refused.
bool CmdHasUploadMembers(const Json::Value& root) {
  return NmsHasString(root, "devid") && NmsHasString(root, "devtype") &&
         NmsHasString(root, "file_server_upload_dir") && NmsHasString(root, "key");
}
template <class TReq>
void CmdReadUploadMembers(const Json::Value& root, TReq& rec) {
  (void)NmsReadString(root, "devid", rec.m_achDevId);
  (void)NmsReadString(root, "devtype", rec.m_achDevType);
  (void)NmsReadString(root, "file_server_upload_dir", rec.m_achUploadDir);
  (void)NmsReadString(root, "key", rec.m_achKey);
}

// A command whose configuration is one text: "devid", "devtype" and "cfg".
template <class TCfg>
bool CmdParseTextCfg(std::string_view text, TCfg& rec) {
  Json::Value root;
  if (!NmsReadObject(text, root)) return false;
  (void)NmsReadString(root, "devid", rec.m_achDevId);
  (void)NmsReadString(root, "devtype", rec.m_achDevType);
  (void)NmsReadString(root, "cfg", rec.m_achCfg);
  return true;
}

}  // namespace

// ---- NMS commands ----

bool ParseDevIdJson(std::string_view text, std::string& devId) {
  Json::Value root;
  return NmsReadObject(text, root) && NmsReadText(root, "devid", devId);
}

bool ParseUploadReqJson(std::string_view text, uint32_t& event, TAgtUploadReq& rec) {
  Json::Value root;
  std::string name;
  if (!NmsReadObject(text, root) || !NmsReadText(root, "eventid", name) || !CmdHasUploadMembers(root)) return false;
  (void)GetNmsEventId(name, event);
  CmdReadUploadMembers(root, rec);
  return true;
}

bool ParseNetCapReqJson(std::string_view text, uint32_t& event, TAgtNetCapReq& rec) {
  Json::Value root;
  std::string name;
  if (!NmsReadObject(text, root) || !NmsReadText(root, "eventid", name) || !CmdHasUploadMembers(root) ||
      !NmsHasString(root, "netcard")) {
    return false;
  }
  (void)GetNmsEventId(name, event);
  (void)NmsReadString(root, "netcard", rec.m_achNetCard);
  CmdReadUploadMembers(root, rec);
  return true;
}

bool ParseVideoFormatCfgJson(std::string_view text, TAgtVideoFormatCfg& rec) { return CmdParseTextCfg(text, rec); }

bool ParseRegAddrCfgJson(std::string_view text, TAgtRegAddrCfg& rec) { return CmdParseTextCfg(text, rec); }

bool ParseNetworkCfgJson(std::string_view text, TAgtNetworkCfgCmd& rec) {
  Json::Value root;
  if (!NmsReadObject(text, root)) return false;
  (void)NmsReadString(root, "devid", rec.m_achDevId);
  (void)NmsReadString(root, "devtype", rec.m_achDevType);
  if (const Json::Value* cfg = NmsObjectMember(root, "cfg"); cfg != nullptr) {
    CmdReadOption(*cfg, "pkt_loss_resend", rec.m_tNetworkCfg.m_bPktLossResend);
    CmdReadOption(*cfg, "audio_first", rec.m_tNetworkCfg.m_bAudioFirst);
    CmdReadOption(*cfg, "fec", rec.m_tNetworkCfg.m_bFec);
    CmdReadOption(*cfg, "decode_payload_auto", rec.m_tNetworkCfg.m_bDecodePayloadAuto);
  }
  return true;
}

bool ParseMediaCollectCfgJson(std::string_view text, TAgtMediaCollectCfg& rec) {
  Json::Value root;
  if (!NmsReadObject(text, root)) return false;
  std::string operate;
  if (NmsReadText(root, "operate", operate)) rec.m_bStart = operate == "start" ? 1u : 0u;
  if (const Json::Value* config = NmsObjectMember(root, "config"); config != nullptr) {
    (void)NmsReadString(*config, "media", rec.m_achMedia);
    (void)NmsReadString(*config, "codec", rec.m_achCodec);
    std::string interval;
    if (NmsReadText(*config, "interval", interval)) {
      // Its leading decimal number, as atoi reads it, but saturated at the
      // 32-bit range instead of overflowing.
      const long long value = std::strtoll(interval.c_str(), nullptr, 10);
      rec.m_nInterval = static_cast<int32_t>(std::clamp<long long>(value, std::numeric_limits<int32_t>::min(),
                                                                   std::numeric_limits<int32_t>::max()));
    }
  }
  const size_t n = std::min(text.size(), sizeof(rec.m_achRawText) - 1);
  std::memcpy(rec.m_achRawText, text.data(), n);
  rec.m_achRawText[n] = '\0';
  return true;
}

// ---- replies ----

bool BuildUrlJson(uint32_t event, std::string_view url, std::string_view devId, std::string& out) {
  Json::Value root = NmsMessage(event);
  root["devid"] = std::string(devId);
  root["url"] = std::string(url);
  NmsWriteStyled(root, out);
  return true;
}

bool BuildDevReasonCodeJson(uint32_t event, std::string_view devId, uint32_t reasonCode, std::string& out) {
  Json::Value root = NmsMessage(event);
  root["devid"] = std::string(devId);
  root["reasoncode"] = Json::UInt(reasonCode);
  NmsWriteStyled(root, out);
  return true;
}

bool BuildProgressJson(uint32_t event, std::string_view devId, std::string& out) {
  Json::Value root = NmsMessage(event);
  root["devid"] = std::string(devId);
  // The terminal reports only finished uploads.
  root["progress"] = Json::Int(100);
  NmsWriteStyled(root, out);
  return true;
}

bool BuildReasonCodeJson(uint32_t event, uint32_t reasonCode, std::string& out) {
  Json::Value root = NmsMessage(event);
  root["reasoncode"] = Json::UInt(reasonCode);
  NmsWriteStyled(root, out);
  return true;
}

bool BuildCfgResultJson(uint32_t event, const TAgtCfgResult& rec, std::string& out) {
  Json::Value root = NmsMessage(event);
  root["devid"] = NmsFieldText(rec.m_achDevId);
  root["devtype"] = NmsFieldText(rec.m_achDevType);
  root["result"] = NmsFlag(rec.m_bResult);
  NmsWriteStyled(root, out);
  return true;
}
