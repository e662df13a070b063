#pragma once
// The JSON builders and parsers of the registration, link and status
// messages and of the NMS commands and their replies.
//
// Builders take the event number, the record and an out text: they write
// "eventid" (the event's outbound name, empty when it has none) and the
// body, replace out with the styled text and return true; they do not fail.
// They never write more list entries than a list holds, whatever its count.
//
// Parsers take a received text, an out event number (only the parsers that
// require "eventid") and an out record. They read the text with the guarded
// reader (nesting limit; the root must be an object), check the members they
// require with their JSON types, map "eventid" with the inbound lookup (an
// unknown name leaves the number as it was: callers set it to 0 first) and
// fill the record. On false the number and the record are left as they
// were. A member they descend into that is present but not an object reads
// as missing; no parser throws.
//
// The codecs of the conference, performance and device reports are in
// nms/nms_report_codec.h; the catalogue's generic ones (BuildEventOnlyJson,
// ParseEventIdJson) in nms/nms_catalogue.h.

#include <cstdint>
#include <string>
#include <string_view>

#include "nms/agt_records.h"

namespace Json {
class Value;
}

// ---- registration, link and status reports ----

// "EV_REG_REQ": "devid", "devtype" and the "mt_info" object of rec.
bool BuildDevRegReqJson(uint32_t event, const TAgtDevRegInfo& rec, std::string& out);
// Entries 0 .. count-1 (at most 5) of list as an array of device objects;
// an empty array when the count is 0.
void FillDeviceListJson(const TAgtDeviceList& list, Json::Value& array);

// "EV_SHOULD_CONNSRV_MSG", "EV_CONNSRV_DESC_MSG": "conn_srv_type_info", the
// first count (capped at 64) type names; left out when there are none.
bool BuildSrvTypeListJson(uint32_t event, const TAgtSrvTypeList& rec, std::string& out);
// "EV_CONNSRV_CONN_MSG": "conn_srv_state_info", one {"type", "ip"} object
// per entry (count capped at 64); left out when there are none.
bool BuildSrvStateListJson(uint32_t event, const TAgtSrvStateList& rec, std::string& out);
// "EV_ALARM_MSG": "alarm_info" {"code_id", "status", "report_time"}.
bool BuildAlarmJson(uint32_t event, const TAlarmInfo& rec, std::string& out);
// "EV_VERSION_MSG": "recommend" (integer) from value.
bool BuildVersionJson(uint32_t event, uint32_t value, std::string& out);
// "EV_EXCEPTION_FILE": "execption_info" {"devver", "execption_time",
// "execption_file"} (so spelt).
bool BuildExceptionFileJson(uint32_t event, const TAgtExceptionFile& rec, std::string& out);
// "EV_BANDWIDTH_MSG": "send_bandwidth" and "recv_bandwidth", each
// {"bandwidth", "drop_rate"}.
bool BuildBandwidthJson(uint32_t event, const TAgtBandwidth& rec, std::string& out);
// "EV_NETINFO_MSG": "netinfo" {"ip", "dns", "sip_link_protocol", "gateway"}.
bool BuildNetInfoJson(uint32_t event, const TAgtNetInfo& rec, std::string& out);
// "EV_NETWORK_CONFIG_INFO": "network_config" with the four flags.
bool BuildNetworkCfgInfoJson(uint32_t event, const TAgtNetworkCfg& rec, std::string& out);
// One unsigned member name ("EV_STATE_SECRET_INFO": "state_secret").
bool BuildNamedUIntJson(uint32_t event, std::string_view name, uint32_t value, std::string& out);
// One string member name ("EV_VIDEO_FORMAT_INFO": "video_format").
bool BuildNamedStringJson(uint32_t event, std::string_view name, std::string_view text, std::string& out);
// An object objectName holding one unsigned member memberName
// ("EV_BLUNT_INFO": "blunt_info" {"count"}).
bool BuildNamedObjectJson(uint32_t event, std::string_view objectName, std::string_view memberName, uint32_t value,
                          std::string& out);
// A single {"type", "ip"} object as a whole text (no "eventid").
bool BuildSrvStateJson(const TAgtSrvState& rec, std::string& out);

// "EV_REG_NACK": "eventid" a string, "reasoncode" an integral number in
// 0..4294967295.
[[nodiscard]] bool ParseReasonCodeJson(std::string_view text, uint32_t& event, uint32_t& reasonCode);

// The parsing half of four reports, for an NMS-side peer (the terminal
// never calls them).
// "EV_REG_REQ": fills device id and type, APS domain and IP, local IP, DNS,
// device version, name, OEM, OS, CPU count, type, frequency and memory; the
// other fields are untouched.
[[nodiscard]] bool ParseDevRegReqJson(std::string_view text, uint32_t& event, TAgtDevRegInfo& rec);
// "conn_srv_type_info" an array of at least one element: count = elements
// (capped at 64); a string element is copied, any other leaves its name
// empty.
[[nodiscard]] bool ParseSrvTypeListJson(std::string_view text, uint32_t& event, TAgtSrvTypeList& rec);
// "conn_srv_state_info" an array of at least one element: count = elements
// (capped at 64), each a "type" and "ip" string.
[[nodiscard]] bool ParseSrvStateListJson(std::string_view text, uint32_t& event, TAgtSrvStateList& rec);
// "alarm_info" an object whose "code_id" is an integer, "status" a JSON
// boolean (read as 1 or 0) and "report_time" a string.
[[nodiscard]] bool ParseAlarmJson(std::string_view text, uint32_t& event, TAlarmInfo& rec);
// A single {"type", "ip"} object as a whole text.
[[nodiscard]] bool ParseSrvStateJson(std::string_view text, TAgtSrvState& rec);

// ---- NMS commands ----

// "EV_PFMINFO_REQ": the "devid" string, whole. False when it is missing or
// not a string.
[[nodiscard]] bool ParseDevIdJson(std::string_view text, std::string& devId);
// "EV_GETLOG_REQ": "eventid", "devid", "devtype", "file_server_upload_dir"
// and "key", all strings, all required. The key is a secret.
[[nodiscard]] bool ParseUploadReqJson(std::string_view text, uint32_t& event, TAgtUploadReq& rec);
// "EV_PACKETCAPTURE_START_REQ": "eventid", "devid", "devtype",
// "file_server_upload_dir", "netcard" and "key", all strings, all required.
[[nodiscard]] bool ParseNetCapReqJson(std::string_view text, uint32_t& event, TAgtNetCapReq& rec);
// The configuration commands require nothing: each field is filled only
// from a member of the right type (callers clear the record first). False
// only when the text is not a JSON object.
// "EV_CONFIG_1ST_VIDEO_FORMAT_CMD": "devid", "devtype", "cfg" (strings).
[[nodiscard]] bool ParseVideoFormatCfgJson(std::string_view text, TAgtVideoFormatCfg& rec);
// "EV_CONFIG_REG_ADDR_CMD": "devid", "devtype", "cfg" (strings).
[[nodiscard]] bool ParseRegAddrCfgJson(std::string_view text, TAgtRegAddrCfg& rec);
// "EV_CONFIG_NETWORK_CMD": "devid", "devtype" (strings) and, in the object
// "cfg", the four options: an integral number in the signed 32-bit range
// sets the flag to 1 when it equals 1, else 0; another type leaves it.
[[nodiscard]] bool ParseNetworkCfgJson(std::string_view text, TAgtNetworkCfgCmd& rec);
// "EV_MEDIA_COLLECT_CONFIG_CMD": "operate" ("start" exactly: 1, another
// string 0), "config" {"media", "codec", "interval" (a string read for its
// leading decimal number)}, and the whole text (cut to 512 characters).
[[nodiscard]] bool ParseMediaCollectCfgJson(std::string_view text, TAgtMediaCollectCfg& rec);

// ---- replies ----

// "EV_GETLOG_ACK", "EV_PACKETCAPTURE_STOP_ACK": "devid", "url".
bool BuildUrlJson(uint32_t event, std::string_view url, std::string_view devId, std::string& out);
// "EV_GETLOG_NACK": "devid", "reasoncode" (unsigned).
bool BuildDevReasonCodeJson(uint32_t event, std::string_view devId, uint32_t reasonCode, std::string& out);
// "EV_LOG_UPLOAD_PROGRESS_NTF", "EV_PACKETCAPTURE_UPLOAD_PROGRESS_NTF":
// "devid", "progress" (always 100).
bool BuildProgressJson(uint32_t event, std::string_view devId, std::string& out);
// "EV_PACKETCAPTURE_START_NACK", "EV_PACKETCAPTURE_STOP_NACK": "reasoncode".
bool BuildReasonCodeJson(uint32_t event, uint32_t reasonCode, std::string& out);
// "EV_CONFIG_*_NTF": "devid", "devtype", "result" (flag).
bool BuildCfgResultJson(uint32_t event, const TAgtCfgResult& rec, std::string& out);
