// The conference, performance and device reports: the whole text of every
// builder (styled, and the compact WebRTC statistics), then the counts,
// empty lists, flags and full text fields, row by row.

#include <gtest/gtest.h>
#include <json/value.h>
#include <json/writer.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "enum.pb.h"
#include "nms/nms_events.h"
#include "nms/nms_report_codec.h"
#include "nms_test_util.h"

namespace nms_codec_report_test {

// ---- record makers ----

using nmstest::FillUnterminated;
using nmstest::PutText;
using nmstest::ReadObject;

// The {} zeroes the fields not set below, so the second-video lists keep a count of 0 and must
// stay out of the text. Rows start from a fresh copy and change a field or two. A value altered
// here therefore has to be altered in the golden text too, and in the rows that read it, such as
// the double-flow one.
TAgtConfInfo MakeConfInfo() {
  TAgtConfInfo rec{};
  PutText(rec.m_achConfE164, "0512111886042");
  PutText(rec.m_achMtE164, "0512111880001");
  rec.m_dwBitrate = 2048;
  rec.m_nMute = 0;
  rec.m_nDumbness = 1;
  // The state ends up beside eventid at the top level of the text, as "mt_state" : 1, and not
  // inside conf_info with the other fields.
  rec.m_byMtState = emAgtMtStateMulti;
  // The braces follow the declaration order of the entry's members, so reordering that struct
  // would move the values. Here they come out as id 0, audio_up_bitrate 64, format 12 and
  // enc_start 1.
  rec.m_tChan.m_tAudioSend.m_atStat[0] = {0, 64, nmsrec::emAOpus, 1};
  rec.m_tChan.m_tAudioSend.m_byCount = 1;
  // A receive entry has its loss figures ahead of the bitrate: 3 is written as audio_pkts_lose, 1
  // as audio_pkts_loserate and 62 as audio_down_bitrate. The three numbers differ so that a mix-up
  // between them shows in the text.
  rec.m_tChan.m_tAudioRecv.m_atStat[0] = {0, 3, 1, 62, nmsrec::emAOpus, 1};
  rec.m_tChan.m_tAudioRecv.m_byCount = 1;
  // In a video send entry the third value is the framerate and the fourth the bitrate, followed by
  // format, width, height and resolution code. The closing 0 is hw_enc_status; the performance
  // record sets it to 1, so both values of that flag are covered.
  rec.m_tChan.m_tPriVideoSend.m_atStat[0] = {0,    1,    30, 1920, nmsrec::emVH264, 1920,
                                             1080, nmsrec::emMtHD1080p1920x1080, 1,  0};
  rec.m_tChan.m_tPriVideoSend.m_byCount = 1;
  // After the id come framerate 25, 12 packets lost, loss rate 2 and bitrate 1800, then format 6,
  // 1280 by 720 and resolution code 17. This order differs from the send entry, so the two
  // initialisers cannot be copied from one another.
  rec.m_tChan.m_tPriVideoRecv.m_atStat[0] = {0,    25,  12, 2, 1800, nmsrec::emVH265, 1280, 720,
                                             nmsrec::emMtHD720p1280x720, 1, 1};
  rec.m_tChan.m_tPriVideoRecv.m_byCount = 1;
  // A 7 instead of a 1 shows that the builder reduces this field to a flag: the text must read
  // "doubleflow" : 1. The framerate and resolution set next go into the nested double_flow_info
  // object.
  rec.m_bDoubleFlow = 7;
  rec.m_dwFramerate = 15;
  rec.m_emRes = nmsrec::emMtVGA1280x1024;
  rec.m_byEncryption = 2;
  return rec;
}

// Three groups cover the cases the golden text needs: one entry, two entries, and a filled slot
// behind a zero count. Groups not mentioned here also have a count of 0 and are absent from the
// text.
TAgtCodecStatus MakeCodecStatus() {
  TAgtCodecStatus rec{};
  PutText(rec.m_achDevId, "mt-0001");
  PutText(rec.m_achDevType, "TrueLink");
  rec.m_tAudEnc.m_anStatus[0] = 1;
  rec.m_tAudEnc.m_byCount = 1;
  rec.m_tPriVidDec.m_anStatus[0] = 0;
  // The position in the array becomes the id, so this status is written as id 1 with status 3. A
  // status that differs from its position keeps the two from being confused.
  rec.m_tPriVidDec.m_anStatus[1] = 3;
  rec.m_tPriVidDec.m_byCount = 2;
  rec.m_tAssVidEnc.m_anStatus[0] = 5;  // count 0: not written
  return rec;
}

// One record feeds both performance builders, and each writes a part of it. Temperature, net cards
// and video resources appear in the second form alone; ports, loudspeakers, run time and channel
// lists in the first alone. Filling everything lets the golden texts show what each form leaves
// out.
TAgtPfmInfo MakePfmInfo() {
  TAgtPfmInfo rec{};
  PutText(rec.m_achSipAddr, "192.0.2.10");
  PutText(rec.m_achGkAddr, "192.0.2.11");
  rec.m_nTemperatureStatus = 2;
  rec.m_dwCpuUseRate = 37;
  rec.m_dwMemUseRate = 61;
  rec.m_dwNetCardCount = 1;
  PutText(rec.m_atNetCard[0].m_achName, "eth0");
  rec.m_atNetCard[0].m_dwSendKbps = 1200;
  rec.m_atNetCard[0].m_dwRecvKbps = 800;
  rec.m_atNetCard[0].m_dwNetCardType = 1;
  PutText(rec.m_achRegProtocol, "SIP");
  rec.m_dwRunTime = 3600;
  rec.m_nAntiInterception = 1;
  rec.m_nRandomPort = 0;
  rec.m_wTcpPortStart = 60000;
  rec.m_wUdpPortStart = 60100;
  rec.m_nPortMultiplexing = 1;
  rec.m_dwH225Port = 1720;
  // The two ends are joined into one text member, "h245_ports" : "5000-5999". It is written when
  // both are non-zero; rows further down clear one end at a time and expect no member.
  rec.m_dwH245PortStart = 5000;
  rec.m_dwH245PortEnd = 5999;
  rec.m_dwSipPort = 5060;
  rec.m_dwMicCount = 1;
  PutText(rec.m_atMic[0].m_achName, "Mic 1");
  rec.m_atMic[0].m_nStatus = 1;
  rec.m_dwSpeakerCount = 1;
  PutText(rec.m_atSpeaker[0].m_achName, "HDMI out");
  rec.m_atSpeaker[0].m_nStatus = 0;
  rec.m_dwVidResCount = 1;
  PutText(rec.m_atVidRes[0].m_achVideoIndex, "HDMI1");
  rec.m_atVidRes[0].m_nType = 1;
  // Same layout as the conference record's send entry. The bitrate of 512 differs from the width
  // of 1920 here, so the text tells those two members apart.
  rec.m_tChan.m_tAssVideoSend.m_atStat[0] = {0,    1,    5, 512, nmsrec::emVH264, 1920,
                                             1080, nmsrec::emMtHD1080p1920x1080, 1, 1};
  rec.m_tChan.m_tAssVideoSend.m_byCount = 1;
  return rec;
}

// The audio output list is left at count 0 on purpose: unlike the channel lists, an empty signal
// list is still written, as "audio_output_sign" : [].
TAgtAudVidStatus MakeAudVidStatus() {
  TAgtAudVidStatus rec{};
  PutText(rec.m_tAudioInput.m_atSign[0].m_achType, "MIC");
  rec.m_tAudioInput.m_atSign[0].m_bStatus = 1;
  // This entry's status stays 0 from the {}, so the golden text holds a signal of each state, MIC
  // with 1 and LINE with 0.
  PutText(rec.m_tAudioInput.m_atSign[1].m_achType, "LINE");
  rec.m_tAudioInput.m_byCount = 2;
  PutText(rec.m_tVideoInput.m_atSign[0].m_achType, "HDMI");
  rec.m_tVideoInput.m_atSign[0].m_bStatus = 1;
  rec.m_tVideoInput.m_byCount = 1;
  return rec;
}

// The same list serves the camera and the microphone builders, whose texts differ just in the
// event name and in the name of the array. Rows that raise the count beyond 1 rely on the zeroed
// slots after this entry.
TAgtDeviceList MakeDeviceList() {
  TAgtDeviceList rec{};
  TAgtDevice& dev = rec.m_atDevice[0];
  PutText(dev.m_achId, "cam-1");
  PutText(dev.m_achName, "Front camera");
  PutText(dev.m_achType, "USB");
  PutText(dev.m_achSN, "SN123");
  PutText(dev.m_achVersion, "1.0");
  PutText(dev.m_achVersionEqp, "2.0");
  dev.m_nStatus = 1;
  rec.m_byCount = 1;
  return rec;
}

TAgtDeviceIdList MakeDeviceIds(std::initializer_list<uint8_t> ids) {
  TAgtDeviceIdList rec{};
  // The count doubles as the write index: {3, 7} stores 3 at index 0, 7 at index 1 and leaves a
  // count of 2. Nothing here checks the array's length, so callers must not pass more ids than it
  // holds; the longest list in these tests has ten.
  for (uint8_t id : ids) rec.m_abyId[rec.m_byCount++] = id;
  return rec;
}

TAgtOperateInfo MakeOperateInfo() {
  TAgtOperateInfo rec{};
  PutText(rec.m_achDevId, "mt-0001");
  PutText(rec.m_achDevType, "TrueLink");
  PutText(rec.m_achRptTime, "2024/05/06:07:08:09");
  PutText(rec.m_achOperate, "login");
  return rec;
}

// Large: kept on the heap.
std::unique_ptr<TAgtWebrtcStatis> MakeWebrtcStatis() {
  // make_unique value-initialises the record, which gives the same zeroed start as the {} in the
  // other makers. Tests must dereference the pointer before the temporary that owns it ends, as
  // *MakeWebrtcStatis() does inside one call expression.
  auto rec = std::make_unique<TAgtWebrtcStatis>();
  PutText(rec->m_achDevType, "TrueLink");
  PutText(rec->m_achDevId, "mt-0001");
  PutText(rec->m_achConfE164, "0512111886042");
  PutText(rec->m_achMtE164, "0512111880001");
  // The value needs more than 32 bits, so a narrowed timestamp would change the text. It is also
  // expected in quotes, "cap_timestamp":"1700000000123", not as a JSON number.
  rec->m_llCapTimestamp = 1700000000123;
  PutText(rec->m_achMediaType, "video");
  PutText(rec->m_achDirect, "send");
  // This field already holds JSON text. The builder places it after "stats": without quoting or
  // reformatting it, which is why the golden line ends in the same characters.
  PutText(rec->m_achStats, R"([{"ssrc":1,"bytes":20}])");
  return rec;
}

// Runs a builder, which must report success.
template <typename TRec>
std::string Built(bool (*build)(uint32_t, const TRec&, std::string&), uint32_t event, const TRec& rec) {
  // The seed must vanish: a builder that appended to its output instead of replacing it would
  // return a text starting with "stale" and fail the comparison. A failed build is recorded by the
  // EXPECT and the text is still returned, so the row's own check runs as well.
  std::string out = "stale";
  EXPECT_TRUE(build(event, rec, out));
  return out;
}

// BuildPfmInfoExJson takes no event argument, so it does not fit the function pointer Built
// expects and needs this wrapper. The event name in its text is chosen by the builder itself.
std::string BuiltPfmEx(const TAgtPfmInfo& rec) {
  std::string out = "stale";
  EXPECT_TRUE(BuildPfmInfoExJson(rec, out));
  return out;
}

// A row's build: the builder of a filled record, changed as the row says
// (no change: the record as filled).
template <typename TRec, typename Build>
std::function<std::string()> RowBuild(TRec (*make)(), Build build, std::function<void(TRec&)> change) {
  // Capturing by copy is required: the returned function runs after RowBuild has returned, when
  // references to its parameters would dangle. Each call makes a new record, so one row's change
  // cannot reach another row.
  return [=] {
    TRec rec = make();
    // An empty std::function tests false. Calling it would throw std::bad_function_call, and the
    // rows without a change pass exactly that through the nullptr default.
    if (change) change(rec);
    return build(rec);
  };
}
// The parameter names the record type outright so that a row can hand over a plain lambda.
// RowBuild could not deduce TRec from a lambda, because template deduction does not look through
// the conversion to std::function.
std::function<std::string()> ConfWith(std::function<void(TAgtConfInfo&)> change = nullptr) {
  return RowBuild(&MakeConfInfo, [](const TAgtConfInfo& r) { return Built(&BuildConfInfoJson, EV_CONF_INFO, r); },
                  std::move(change));
}
std::function<std::string()> PfmWith(std::function<void(TAgtPfmInfo&)> change = nullptr) {
  return RowBuild(&MakePfmInfo, [](const TAgtPfmInfo& r) { return Built(&BuildPfmInfoJson, EV_PFMINFO_MSG, r); },
                  std::move(change));
}
// Starts from the same maker as PfmWith, so a row picks the form by its helper alone. A row about
// net cards or video resources has to use this one, as the first form writes neither.
std::function<std::string()> PfmExWith(std::function<void(TAgtPfmInfo&)> change = nullptr) {
  return RowBuild(&MakePfmInfo, [](const TAgtPfmInfo& r) { return BuiltPfmEx(r); }, std::move(change));
}
std::function<std::string()> CodecWith(std::function<void(TAgtCodecStatus&)> change = nullptr) {
  return RowBuild(
      &MakeCodecStatus,
      [](const TAgtCodecStatus& r) { return Built(&BuildCodecStatusJson, EV_MT_CODEC_STATUS_MSG, r); },
      std::move(change));
}
std::function<std::string()> AudVidWith(std::function<void(TAgtAudVidStatus&)> change = nullptr) {
  return RowBuild(
      &MakeAudVidStatus,
      [](const TAgtAudVidStatus& r) { return Built(&BuildAudVidStatusJson, EV_AUDIO_VIDEO_STATUS_ACK, r); },
      std::move(change));
}

// ---- whole texts ----

struct GoldenRow {
  const char* label;
  std::function<std::string()> build;
  // Compared in full, including the newline after the last brace. The raw strings open directly
  // before the brace and close on a line of their own, which gives exactly that one trailing
  // newline.
  const char* text;
};

// Members are expected in byte order of their names, so "SN" comes before "id". Names are compared
// letter for letter, among them protocal_info and upd_port_start; respelling one in a builder
// changes the message and fails here. The WebRTC row is the exception to the sorting: its members
// come in the order they are written.
TEST(NmsReportGolden, EveryBuilderWritesTheWholeText) {
  const GoldenRow rows[] = {
      {"conference", ConfWith(),
       R"({
   "conf_info" : {
      "audio_recv" : [
         {
            "audio_down_bitrate" : 62,
            "audio_pkts_lose" : 3,
            "audio_pkts_loserate" : 1,
            "dec_start" : 1,
            "format" : 12,
            "id" : 0
         }
      ],
      "audio_send" : [
         {
            "audio_up_bitrate" : 64,
            "enc_start" : 1,
            "format" : 12,
            "id" : 0
         }
      ],
      "bitrate" : 2048,
      "conf_e164" : "0512111886042",
      "double_flow_info" : {
         "framerate" : 15,
         "res" : 18
      },
      "doubleflow" : 1,
      "dumbness" : 1,
      "encryption" : 2,
      "mt_e164" : "0512111880001",
      "mute" : 0,
      "privideo_recv" : [
         {
            "dec_start" : 1,
            "format" : 6,
            "framerate" : 25,
            "hw_dec_status" : 1,
            "id" : 0,
            "res" : 17,
            "vid_height" : 720,
            "vid_width" : 1280,
            "video_down_bitrate" : 1800,
            "video_pkts_lose" : 12,
            "video_pkts_loserate" : 2
         }
      ],
      "privideo_send" : [
         {
            "enc_start" : 1,
            "format" : 4,
            "framerate" : 30,
            "hw_enc_status" : 0,
            "id" : 0,
            "res" : 21,
            "vid_height" : 1080,
            "vid_width" : 1920,
            "video_resource_exist" : 1,
            "video_up_bitrate" : 1920
         }
      ]
   },
   "eventid" : "EV_CONF_INFO",
   "mt_state" : 1
}
)"},
      {"codec status", CodecWith(),
       R"({
   "audio_encoder_status" : [
      {
         "id" : 0,
         "status" : 1
      }
   ],
   "devid" : "mt-0001",
   "devtype" : "TrueLink",
   "eventid" : "EV_MT_CODEC_STATUS_MSG",
   "privideo_decoder_status" : [
      {
         "id" : 0,
         "status" : 0
      },
      {
         "id" : 1,
         "status" : 3
      }
   ]
}
)"},
      {"performance, first form", PfmWith(),
       R"({
   "eventid" : "EV_PFMINFO_MSG",
   "pfm_info" : {
      "assvideo_send" : [
         {
            "enc_start" : 1,
            "format" : 4,
            "framerate" : 5,
            "hw_enc_status" : 1,
            "id" : 0,
            "res" : 21,
            "vid_height" : 1080,
            "vid_width" : 1920,
            "video_resource_exist" : 1,
            "video_up_bitrate" : 512
         }
      ],
      "cpu_userate" : 37,
      "gk_addr" : "192.0.2.11",
      "loudspeakers" : [
         {
            "name" : "HDMI out",
            "status" : 0
         }
      ],
      "mem_userate" : 61,
      "microphones" : [
         {
            "name" : "Mic 1",
            "status" : 1
         }
      ],
      "protocal_info" : [
         {
            "anti_interception" : 1,
            "h225_port" : 1720,
            "h245_ports" : "5000-5999",
            "port_multiplexing" : 1,
            "random_port" : 0,
            "sip_port" : 5060,
            "tcp_port_start" : 60000,
            "upd_port_start" : 60100
         }
      ],
      "reg_protocol" : "SIP",
      "run_time" : 3600,
      "sip_addr" : "192.0.2.10"
   }
}
)"},
      {"performance, second form", PfmExWith(),
       R"({
   "eventid" : "EV_PFMINFO_MSG",
   "pfm_info" : {
      "cpu_userate" : 37,
      "gk_addr" : "192.0.2.11",
      "mem_userate" : 61,
      "microphones" : [
         {
            "name" : "Mic 1",
            "status" : 1
         }
      ],
      "netcardinfo" : {
         "netcardcount" : 1,
         "netcards" : [
            {
               "name" : "eth0",
               "netcardtype" : 1,
               "recvkbps" : 800,
               "sendkbps" : 1200
            }
         ]
      },
      "sip_addr" : "192.0.2.10",
      "temperature_status" : 2,
      "video_resource_name" : [
         {
            "type" : 1,
            "video_index" : "HDMI1"
         }
      ]
   }
}
)"},
      {"use rates",
       [] {
         // This builder takes plain numbers instead of a record, so Built cannot run it. Three
         // different values show which argument lands where: 10 in cpu_userate, 20 in
         // disk_userate, 30 in mem_userate.
         std::string out;
         EXPECT_TRUE(BuildPerformanceJson(EV_PFMINFO_MSG, 10, 20, 30, out));
         return out;
       },
       R"({
   "eventid" : "EV_PFMINFO_MSG",
   "pfm_info" : {
      "cpu_userate" : 10,
      "disk_userate" : 20,
      "mem_userate" : 30
   }
}
)"},
      {"volume", [] { return Built(&BuildVolumeJson, EV_VOLUME_ACK, TAgtVolume{80, 65}); },
       R"({
   "eventid" : "EV_VOLUME_ACK",
   "volume_info" : {
      "input" : 80,
      "output" : 65
   }
}
)"},
      {"signal status", AudVidWith(),
       R"({
   "audio_input_sign" : [
      {
         "status" : 1,
         "type" : "MIC"
      },
      {
         "status" : 0,
         "type" : "LINE"
      }
   ],
   "audio_output_sign" : [],
   "eventid" : "EV_AUDIO_VIDEO_STATUS_ACK",
   "video_input_sign" : [
      {
         "status" : 1,
         "type" : "HDMI"
      }
   ]
}
)"},
      {"cameras", [] { return Built(&BuildCamerasJson, EV_CAMERAS_ADD, MakeDeviceList()); },
       R"({
   "cameras" : [
      {
         "SN" : "SN123",
         "id" : "cam-1",
         "name" : "Front camera",
         "status" : 1,
         "type" : "USB",
         "version" : "1.0",
         "version_eqp" : "2.0"
      }
   ],
   "eventid" : "EV_CAMERAS_ADD"
}
)"},
      {"microphones", [] { return Built(&BuildMicrophonesJson, EV_MICROPHONES_UPDATE, MakeDeviceList()); },
       R"({
   "eventid" : "EV_MICROPHONES_UPDATE",
   "microphones" : [
      {
         "SN" : "SN123",
         "id" : "cam-1",
         "name" : "Front camera",
         "status" : 1,
         "type" : "USB",
         "version" : "1.0",
         "version_eqp" : "2.0"
      }
   ]
}
)"},
      {"device removal", [] { return Built(&BuildDeviceIdListJson, EV_CAMERAS_DEL, MakeDeviceIds({3, 7})); },
       R"({
   "eventid" : "EV_CAMERAS_DEL",
   "id" : {
      "id" : [ 3, 7 ]
   }
}
)"},
      {"device removal of none",
       [] { return Built(&BuildDeviceIdListJson, EV_MICROPHONES_DEL, MakeDeviceIds({})); },
       R"({
   "eventid" : "EV_MICROPHONES_DEL",
   "id" : null
}
)"},
      {"operation", [] { return Built(&BuildOperateInfoJson, EV_MT_OPERATE_INFO, MakeOperateInfo()); },
       R"({
   "devid" : "mt-0001",
   "devtype" : "TrueLink",
   "eventid" : "EV_MT_OPERATE_INFO",
   "operate" : "login",
   "rpttime" : "2024/05/06:07:08:09"
}
)"},
      {"WebRTC statistics: compact, in the order written",
       [] { return Built(&BuildWebrtcStatisJson, EV_WEBRTC_STATIS, *MakeWebrtcStatis()); },
       R"({"eventid":"EV_WEBRTC_STATIS","devid":"mt-0001","devtype":"TrueLink","conf_e164":"0512111886042",)"
       R"("mt_e164":"0512111880001","mediatype":"video","cap_timestamp":"1700000000123","direct":"send",)"
       R"("stats":[{"ssrc":1,"bytes":20}]})"},
  };
  for (const GoldenRow& row : rows) {
    // The build runs inside the loop, under this trace, so a failed EXPECT_TRUE in Built is
    // reported with the row's label and not just the comparison below.
    SCOPED_TRACE(row.label);
    EXPECT_EQ(row.build(), row.text);
  }
}

// ---- one member of a styled text ----

// The member at path ("a/b/0/c": object keys and array indexes), compact, or
// "absent"; "#n" instead for an array of n elements when want starts with #.
std::string MemberAt(const std::string& text, const std::string& path, bool arraySize) {
  // The pointer walks inside root without copying any value, so root has to live until the result
  // is written out. For "conf_info/audio_send/7" it moves to the object, then the array, then its
  // eighth element.
  const Json::Value root = ReadObject(text);
  const Json::Value* at = &root;
  std::istringstream parts(path);
  for (std::string part; std::getline(parts, part, '/');) {
    // A number counts as an index just when the current value is an array, so an object key that
    // starts with a digit would still be looked up as a key. The cast is needed because isdigit is
    // undefined for negative char values.
    if (at->isArray() && !part.empty() && std::isdigit(static_cast<unsigned char>(part[0]))) {
      const auto index = static_cast<Json::ArrayIndex>(std::stoul(part));
      // Bounds are tested before indexing; otherwise an element past the end could not be told
      // from one that holds null.
      if (index >= at->size()) return "absent";
      at = &(*at)[index];
    } else {
      // JsonCpp's find is meant for objects, so a path that runs on below a number or a string
      // ends here as "absent" instead of failing inside the library.
      if (!at->isObject()) return "absent";
      // find returns a null pointer for a key that is not there, whereas the const operator[]
      // would return a null value. That difference lets a row expect "null" for the id member of
      // an empty removal list and "absent" for a channel list that was left out.
      at = at->find(part.data(), part.data() + part.size());
      if (at == nullptr) return "absent";
    }
  }
  // "not an array" can never equal a "#n" expectation, so a member of the wrong type fails its row
  // and the message says why.
  if (arraySize) return at->isArray() ? "#" + std::to_string(at->size()) : "not an array";
  Json::StreamWriterBuilder writer;
  // An empty indentation makes the writer put everything on one line without spaces, as in
  // {"id":[3,7]}, so expected values need not follow the styled layout of the builders.
  writer["indentation"] = "";
  return Json::writeString(writer, *at);
}

// The first character of want selects the check. "#8" compares the number of elements in the array
// at path; other text is compared with the member itself.
struct MemberRow {
  const char* label;
  std::function<std::string()> build;
  const char* path;
  std::string want;  // compact JSON, "absent", or "#n": an array of n
};

// Three conventions for empty lists are kept apart here: channel lists and codec groups drop the
// member, device and signal lists write [], and the removal message writes null. A change that
// unifies them in a shared helper would break rows of this table.
TEST(NmsReportMembers, CountsEmptyListsFlagsAndFullTexts) {
  const MemberRow rows[] = {
      // Channel lists: capped at 8, left out when empty.
      {"an audio-send count of 12 writes 8 entries",
       ConfWith([](TAgtConfInfo& r) { r.m_tChan.m_tAudioSend.m_byCount = 12; }),
       "conf_info/audio_send", "#8"},
      {"the eighth entry of a full audio-send list is the record's last",
       ConfWith([](TAgtConfInfo& r) {
         // Index 7 is the last slot under the cap of 8. With a count of 255 the builder must still
         // reach this entry and stop after it, so the cap can be neither one too low nor ignored.
         r.m_tChan.m_tAudioSend.m_atStat[7] = {7, 48, nmsrec::emAG722, 0};
         r.m_tChan.m_tAudioSend.m_byCount = 255;
       }),
       "conf_info/audio_send/7", R"({"audio_up_bitrate":48,"enc_start":0,"format":2,"id":7})"},
      {"an audio-send count of 0 leaves the member out",
       ConfWith([](TAgtConfInfo& r) { r.m_tChan.m_tAudioSend.m_byCount = 0; }),
       "conf_info/audio_send", "absent"},
      {"an empty second-video list is left out", ConfWith(), "conf_info/assvideo_recv", "absent"},
      {"a second-video receive count of 255 writes 8 entries",
       ConfWith([](TAgtConfInfo& r) { r.m_tChan.m_tAssVideoRecv.m_byCount = 255; }),
       "conf_info/assvideo_recv", "#8"},
      {"performance channel lists are capped at 8 too",
       PfmWith([](TAgtPfmInfo& r) { r.m_tChan.m_tPriVideoRecv.m_byCount = 9; }),
       "pfm_info/privideo_recv", "#8"},
      {"the double-flow flag is 0 or 1", ConfWith(), "conf_info/doubleflow", "1"},
      {"mute is an integer written unchanged",
       ConfWith([](TAgtConfInfo& r) { r.m_nMute = 7; }),
       "conf_info/mute", "7"},
      {"the encryption code is written unchanged",
       ConfWith([](TAgtConfInfo& r) { r.m_byEncryption = 200; }),
       "conf_info/encryption", "200"},
      {"a full conference number is read up to its field's end",
       ConfWith([](TAgtConfInfo& r) { FillUnterminated(r.m_achConfE164, '9'); }),
       "conf_info/conf_e164", R"("99999999999999")"},
      {"an event without an outbound name writes an empty eventid",
       [] { return Built(&BuildConfInfoJson, EV_LOGOUT_RESULT_IND, MakeConfInfo()); }, "eventid", R"("")"},

      // Codec groups: ids are the positions, capped at 8, empty left out.
      {"a codec group of count 3 has ids 0, 1 and 2 whatever the statuses",
       CodecWith([](TAgtCodecStatus& r) {
         // The statuses 9, 8 and -1 differ from the positions 0, 1 and 2, so an id copied from the
         // status would be noticed. The -1 also shows that a status is written as a signed number.
         r.m_tAudDec.m_anStatus[0] = 9;
         r.m_tAudDec.m_anStatus[1] = 8;
         r.m_tAudDec.m_anStatus[2] = -1;
         r.m_tAudDec.m_byCount = 3;
       }),
       "audio_decoder_status", R"([{"id":0,"status":9},{"id":1,"status":8},{"id":2,"status":-1}])"},
      {"a codec group count of 200 writes 8 entries",
       CodecWith([](TAgtCodecStatus& r) { r.m_tAssVidDec.m_byCount = 200; }),
       "assvideo_decoder_status", "#8"},
      {"a codec group of count 0 is left out", CodecWith(), "assvideo_encoder_status", "absent"},
      {"a full device id is read up to its field's end",
       CodecWith([](TAgtCodecStatus& r) { FillUnterminated(r.m_achDevId, 'd'); }),
       "devid", "\"" + std::string(65, 'd') + "\""},

      // Performance, first form.
      {"no H.225 port and an H.245 range without an end: neither member",
       PfmWith([](TAgtPfmInfo& r) { r.m_dwH225Port = 0; r.m_dwH245PortStart = 5000; r.m_dwH245PortEnd = 0; }),
       "pfm_info/protocal_info",
       R"([{"anti_interception":1,"port_multiplexing":1,"random_port":0,"sip_port":5060,"tcp_port_start":60000,)"
       R"("upd_port_start":60100}])"},
      {"an H.245 range without a start: no range",
       PfmWith([](TAgtPfmInfo& r) { r.m_dwH245PortStart = 0; }),
       "pfm_info/protocal_info/0/h245_ports", "absent"},
      {"an H.245 range 5000 to 5999", PfmWith(), "pfm_info/protocal_info/0/h245_ports", R"("5000-5999")"},
      {"no microphones: an empty array",
       PfmWith([](TAgtPfmInfo& r) { r.m_dwMicCount = 0; }),
       "pfm_info/microphones", "[]"},
      {"no loudspeakers: an empty array",
       PfmWith([](TAgtPfmInfo& r) { r.m_dwSpeakerCount = 0; }),
       "pfm_info/loudspeakers", "[]"},
      {"a microphone count of 2^32-1 writes 5",
       PfmWith([](TAgtPfmInfo& r) { r.m_dwMicCount = 0xFFFFFFFFu; }),
       "pfm_info/microphones", "#5"},
      {"a loudspeaker count of 9 writes 5",
       PfmWith([](TAgtPfmInfo& r) { r.m_dwSpeakerCount = 9; }),
       "pfm_info/loudspeakers", "#5"},
      {"a full loudspeaker name is read up to its field's end",
       PfmWith([](TAgtPfmInfo& r) { FillUnterminated(r.m_atSpeaker[0].m_achName, 's'); }),
       "pfm_info/loudspeakers/0/name", "\"" + std::string(68, 's') + "\""},
      {"a full registration protocol is read up to its field's end",
       PfmWith([](TAgtPfmInfo& r) {
         FillUnterminated(r.m_achRegProtocol, 'p');
         // 0x41 is the letter A, so a read that ran on past the eight p's would bring A's into the
         // value instead of stopping by luck at a zero byte.
         r.m_dwRunTime = 0x41414141;  // the bytes after the field
       }),
       "pfm_info/reg_protocol", R"("pppppppp")"},

      // Performance, second form.
      {"the second form is sent as EV_PFMINFO_MSG", PfmExWith(), "eventid", R"("EV_PFMINFO_MSG")"},
      {"the net-card count is written as stored", PfmExWith([](TAgtPfmInfo& r) { r.m_dwNetCardCount = 12; }),
       "pfm_info/netcardinfo/netcardcount", "12"},
      {"a net-card count of 12 writes 10 cards",
       PfmExWith([](TAgtPfmInfo& r) { r.m_dwNetCardCount = 12; }),
       "pfm_info/netcardinfo/netcards", "#10"},
      {"no net cards: an empty array",
       PfmExWith([](TAgtPfmInfo& r) { r.m_dwNetCardCount = 0; }),
       "pfm_info/netcardinfo/netcards", "[]"},
      {"no video resources: an empty array",
       PfmExWith([](TAgtPfmInfo& r) { r.m_dwVidResCount = 0; }),
       "pfm_info/video_resource_name", "[]"},
      {"a video-resource count of 6 writes 5",
       PfmExWith([](TAgtPfmInfo& r) { r.m_dwVidResCount = 6; }),
       "pfm_info/video_resource_name", "#5"},
      {"no microphones in the second form: an empty array",
       PfmExWith([](TAgtPfmInfo& r) { r.m_dwMicCount = 0; }),
       "pfm_info/microphones", "[]"},
      {"a full net-card name is read up to its field's end",
       PfmExWith([](TAgtPfmInfo& r) { FillUnterminated(r.m_atNetCard[0].m_achName, 'n'); }),
       "pfm_info/netcardinfo/netcards/0/name", "\"" + std::string(20, 'n') + "\""},

      // Signal status: flags, capped at 10, empty lists present.
      {"a signal status of 5 is written as 1",
       AudVidWith([](TAgtAudVidStatus& r) { r.m_tAudioInput.m_atSign[0].m_bStatus = 5; }),
       "audio_input_sign/0/status", "1"},
      {"a signal-status count of 11 writes 10",
       AudVidWith([](TAgtAudVidStatus& r) { r.m_tVideoInput.m_byCount = 11; }),
       "video_input_sign", "#10"},
      {"an empty signal-status list is an empty array",
       [] { return Built(&BuildAudVidStatusJson, EV_AUDIO_VIDEO_STATUS_ACK, TAgtAudVidStatus{}); }, "video_input_sign",
       "[]"},
      {"a full signal type is read up to its field's end",
       AudVidWith([](TAgtAudVidStatus& r) {
         // Slot 9 is the last one of the list, so this row checks the end of the array and the end
         // of the text field together. The nine entries before it are written with empty types.
         FillUnterminated(r.m_tAudioOutput.m_atSign[9].m_achType, 't');
         r.m_tAudioOutput.m_byCount = 10;
       }),
       "audio_output_sign/9/type", "\"" + std::string(20, 't') + "\""},

      // Device lists.
      {"no cameras: an empty array",
       [] { return Built(&BuildCamerasJson, EV_CAMERAS_UPDATE, TAgtDeviceList{}); }, "cameras", "[]"},
      {"a camera count of 9 writes 5",
       [] {
         TAgtDeviceList rec = MakeDeviceList();
         // Just the first entry is filled. The four others that make up the cap of 5 come from
         // zeroed slots, which still count as entries.
         rec.m_byCount = 9;
         return Built(&BuildCamerasJson, EV_CAMERAS_UPDATE, rec);
       },
       "cameras", "#5"},
      {"no microphones: an empty array",
       [] { return Built(&BuildMicrophonesJson, EV_MICROPHONES_UPDATE, TAgtDeviceList{}); }, "microphones", "[]"},
      {"device ids 3 and 7", [] { return Built(&BuildDeviceIdListJson, EV_CAMERAS_DEL, MakeDeviceIds({3, 7})); }, "id",
       R"({"id":[3,7]})"},
      {"no device ids: null", [] { return Built(&BuildDeviceIdListJson, EV_CAMERAS_DEL, MakeDeviceIds({})); }, "id",
       "null"},
      {"a device-id count of 12 writes 10",
       [] {
         TAgtDeviceIdList rec = MakeDeviceIds({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
         // The ten ids fill the array; the count is then raised past it by hand, since the maker
         // would write out of bounds if given twelve ids. The builder must stop at the array's
         // end, not at the count.
         rec.m_byCount = 12;
         return Built(&BuildDeviceIdListJson, EV_MICROPHONES_DEL, rec);
       },
       "id/id", "#10"},

      // Operation report.
      {"a full operation is read up to its field's end",
       [] {
         TAgtOperateInfo rec = MakeOperateInfo();
         FillUnterminated(rec.m_achOperate, 'o');
         return Built(&BuildOperateInfoJson, EV_MT_OPERATE_INFO, rec);
       },
       "operate", "\"" + std::string(17, 'o') + "\""},
  };
  for (const MemberRow& row : rows) {
    SCOPED_TRACE(row.label);
    const std::string text = row.build();
    // Compact JSON never starts with #, so the marker cannot clash with an expected value. The
    // size test keeps a lone "#" from being taken for a count.
    const bool arraySize = row.want.size() > 1 && row.want[0] == '#';
    EXPECT_EQ(MemberAt(text, row.path, arraySize), row.want) << text;
  }
}

// ---- WebRTC statistics: compact text ----

struct WebrtcRow {
  const char* label;
  // Applied to a new record from MakeWebrtcStatis in each row, so the fields a row does not touch
  // keep the values seen in the golden line, such as direct "send".
  std::function<void(TAgtWebrtcStatis&)> change;
  std::string part;  // appears in the text
};

// This text is put together as one line, so rows look for a piece of it instead of parsing it.
// Neighbouring commas, names or the closing brace in a piece pin down its place:
// ,"direct":"send","stats":[]} proves that the list comes last and that nothing follows it.
TEST(NmsReportWebrtc, TimestampEscapesRawStatsAndFullTexts) {
  const WebrtcRow rows[] = {
      {"a timestamp of -1 is the quoted text -1", [](TAgtWebrtcStatis& r) { r.m_llCapTimestamp = -1; },
       R"(,"cap_timestamp":"-1",)"},
      {"the smallest timestamp",
       [](TAgtWebrtcStatis& r) { r.m_llCapTimestamp = INT64_MIN; }, R"("cap_timestamp":"-9223372036854775808")"},
      {"statistics [] close the text", [](TAgtWebrtcStatis& r) { PutText(r.m_achStats, "[]"); },
       R"(,"direct":"send","stats":[]})"},
      {"no statistics go as an empty list", [](TAgtWebrtcStatis& r) { PutText(r.m_achStats, ""); },
       R"(,"direct":"send","stats":[]})"},
      {"blank statistics go as an empty list", [](TAgtWebrtcStatis& r) { PutText(r.m_achStats, " \n "); },
       R"(,"direct":"send","stats":[]})"},
      {"quotes, backslashes and control characters are escaped, other bytes pass",
       [](TAgtWebrtcStatis& r) { PutText(r.m_achDevId, "a\"b\\c\n\t\b\f\r\x01\x1f/\xc3\xa9\x7f"); },
       "\"devid\":\"a\\\"b\\\\c\\n\\t\\b\\f\\r\\u0001\\u001F/\xc3\xa9\x7f\","},
      {"the statistics are inserted unchanged",
       [](TAgtWebrtcStatis& r) { PutText(r.m_achStats, "[ {\"a\" : \"x\\u0041\"} , 1 ]"); },
       "\"stats\":[ {\"a\" : \"x\\u0041\"} , 1 ]}"},
      {"a full direction is read up to its field's end",
       [](TAgtWebrtcStatis& r) { FillUnterminated(r.m_achDirect, 'r'); },
       R"("direct":"rrrrrrrrr","stats":)"},
      {"a full device type is read up to its field's end",
       [](TAgtWebrtcStatis& r) { FillUnterminated(r.m_achDevType, 'y'); },
       "\"devtype\":\"" + std::string(65, 'y') + "\",\"conf_e164\":"},
      {"full statistics are read up to the field's end",
       [](TAgtWebrtcStatis& r) {
         // The field is filled to its last byte with no NUL: a bracket at each end and spaces
         // between, kAgtWebrtcStatsLen - 2 of them. The brackets also keep it from counting as
         // blank, which would be replaced by [].
         FillUnterminated(r.m_achStats, ' ');
         r.m_achStats[0] = '[';
         r.m_achStats[sizeof(r.m_achStats) - 1] = ']';
         // Letters in the reserved bytes make an overrun visible: a z between the final ] and the
         // closing brace would break the expected piece.
         std::memset(r.m_abyReserved2, 'z', sizeof(r.m_abyReserved2));
       },
       "\"stats\":[" + std::string(kAgtWebrtcStatsLen - 2, ' ') + "]}"},
  };
  for (const WebrtcRow& row : rows) {
    SCOPED_TRACE(row.label);
    auto rec = MakeWebrtcStatis();
    row.change(*rec);
    const std::string text = Built(&BuildWebrtcStatisJson, EV_WEBRTC_STATIS, *rec);
    EXPECT_NE(text.find(row.part), std::string::npos) << text;
    // Styled texts have line breaks and end in one; this message must have none. It holds for the
    // row with a newline in the device id because that is escaped, and for blank statistics
    // because they are replaced.
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_EQ(text.back(), '}');
  }
}

// ---- codes ----

TEST(NmsReportCodes, FormatAndResolutionCodesAreTheBusSchemas) {
// The list macros apply this to their entries, so a code added to a list is checked without
// touching the test, and a name the bus schema does not have fails to compile. Both sides are cast
// to int because they are different enum types. The value argument is unused: the enumerators
// themselves are compared, and #name tells which one differs.
#define NMS_CODE_ROW(name, value) EXPECT_EQ(static_cast<int>(nmsrec::name), static_cast<int>(mt::name)) << #name;
  NMS_AUD_FORMATS(NMS_CODE_ROW)
  NMS_VID_FORMATS(NMS_CODE_ROW)
  NMS_MT_RESOLUTIONS(NMS_CODE_ROW)
#undef NMS_CODE_ROW
}

}  // namespace nms_codec_report_test
