#pragma once
// The JSON builders of the conference, performance and device reports.
//
// Builders take the event number, the record and an out text: they write
// "eventid" (the event's outbound name, empty when it has none) and the
// body, replace out with the text and return true; they do not fail. The
// texts are styled (nms/nms_json.h) but for "EV_WEBRTC_STATIS", which is
// compact with its members in the order written. Counts above a list's
// capacity write the capacity's entries; no count makes a builder read past
// its record. Texts are written up to their first NUL, never past the field.
//
// A channel list becomes an array member of entries 0 .. n-1 (n the count
// capped at 8), left out when n is 0.

#include <cstdint>
#include <string>

#include "nms/agt_report_records.h"

// ---- reports ----

// "EV_CONF_INFO": "mt_state" and the "conf_info" object (numbers, mute
// states, encryption, the six channel arrays, "doubleflow" and
// "double_flow_info" {"res", "framerate"}).
bool BuildConfInfoJson(uint32_t event, const TAgtConfInfo& rec, std::string& out);

// "EV_MT_CODEC_STATUS_MSG": "devid", "devtype" and one array of {"id",
// "status"} per non-empty group (at most 8 entries).
bool BuildCodecStatusJson(uint32_t event, const TAgtCodecStatus& rec, std::string& out);

// "EV_PFMINFO_MSG" (event 29016): "pfm_info" with the use rates,
// addresses, run time, "protocal_info" (one object), "microphones" and
// "loudspeakers" (always present, at most 5) and the six channel arrays.
bool BuildPfmInfoJson(uint32_t event, const TAgtPfmInfo& rec, std::string& out);

// The second performance form (the agent posts it as 29022): always
// "eventid" "EV_PFMINFO_MSG"; "pfm_info" with the use rates, temperature
// status, addresses, "netcardinfo" (count as stored, at most 10 cards),
// "video_resource_name" and "microphones" (always present, at most 5).
bool BuildPfmInfoExJson(const TAgtPfmInfo& rec, std::string& out);

// "pfm_info" {"cpu_userate", "disk_userate", "mem_userate"}.
bool BuildPerformanceJson(uint32_t event, uint32_t cpuUseRate, uint32_t diskUseRate, uint32_t memUseRate,
                          std::string& out);

// "EV_VOLUME_ACK": "volume_info" {"input", "output"}.
bool BuildVolumeJson(uint32_t event, const TAgtVolume& rec, std::string& out);

// "EV_AUDIO_VIDEO_STATUS_ACK": "audio_input_sign", "audio_output_sign",
// "video_input_sign", each always present, at most 10 {"type", "status"
// (flag)}.
bool BuildAudVidStatusJson(uint32_t event, const TAgtAudVidStatus& rec, std::string& out);

// "EV_CAMERAS_ADD", "EV_CAMERAS_UPDATE": "cameras", the device objects
// (always present, at most 5).
bool BuildCamerasJson(uint32_t event, const TAgtDeviceList& rec, std::string& out);
// "EV_MICROPHONES_UPDATE": "microphones", in the same way.
bool BuildMicrophonesJson(uint32_t event, const TAgtDeviceList& rec, std::string& out);

// "EV_CAMERAS_DEL", "EV_MICROPHONES_DEL": "id" an object whose "id" is the
// array of the device ids (at most 10); "id" null when the count is 0.
bool BuildDeviceIdListJson(uint32_t event, const TAgtDeviceIdList& rec, std::string& out);

// "EV_WEBRTC_STATIS", compact, members in this order: "eventid", "devid",
// "devtype", "conf_e164", "mt_e164", "mediatype", "cap_timestamp" (the
// timestamp in decimal as a string), "direct", and "stats", the statistics
// text inserted as it is (the agent stores a JSON array there; it is not
// checked).
bool BuildWebrtcStatisJson(uint32_t event, const TAgtWebrtcStatis& rec, std::string& out);

// "EV_MT_OPERATE_INFO": "devid", "devtype", "rpttime", "operate".
bool BuildOperateInfoJson(uint32_t event, const TAgtOperateInfo& rec, std::string& out);
