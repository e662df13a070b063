// The registration, link and status messages: the styled text of every
// builder (members sorted, 3 spaces, margin 74), list caps and empty lists,
// flags against integers, fixed fields without a NUL; and the parsers of
// the registration refusal and of the peer side (required members, types,
// truncation, records left alone on failure).

#include <gtest/gtest.h>

#include <json/value.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "nms/agt_records.h"
#include "nms/nms_codec.h"
#include "nms/nms_events.h"
#include "nms/nms_json.h"
#include "nms_test_util.h"

namespace nms_codec_status_test {

using nmstest::FillUnterminated;
using nmstest::PutText;
using nmstest::ReadObject;

// Values are chosen for the expected text below and for the parse test further down, which builds
// its message from this record. The microphone list is never filled, so the {} leaves it at count
// 0 and the text shows "microphones" : [].
TAgtDevRegInfo SampleRegInfo() {
  TAgtDevRegInfo rec{};
  PutText(rec.m_achSipAddr, "10.0.0.1");
  PutText(rec.m_achGkAddr, "10.0.0.2");
  PutText(rec.m_achDevId, "dev-1");
  PutText(rec.m_achDevType, "SKY-X");
  PutText(rec.m_achLocalIp, "192.168.1.5");
  PutText(rec.m_achDns, "8.8.8.8");
  PutText(rec.m_achSipLinkProtocol, "tcp");
  PutText(rec.m_achGateway, "192.168.1.1");
  PutText(rec.m_achApsDomain, "aps.example");
  PutText(rec.m_achApsIp, "10.0.0.3");
  PutText(rec.m_achDevVer, "5.2.0");
  PutText(rec.m_achDevName, "Room 1");
  PutText(rec.m_achOem, "oem");
  PutText(rec.m_achOs, "Linux");
  rec.m_byCpuNum = 4;
  PutText(rec.m_achCpuType, "x86_64");
  rec.m_dwCpuFreq = 2400;
  // The largest 32-bit value: treated as signed it would be written as -1, so the text proves that
  // memory is an unsigned number.
  rec.m_dwMemory = 4294967295u;
  PutText(rec.m_achSN, "SN42");
  // Written as 1, because in this message the field is a flag. The separate state-secret message
  // further down passes a 7 through unchanged, so the two must not share a rule.
  rec.m_bStateSecret = 7;
  PutText(rec.m_achVideoFormat, "1080P");
  // Flags again: the 5 has to come out as 1. In the text fec and pkt_loss_resend are 1,
  // audio_first and decode_payload_auto 0. The status table below uses the opposite pattern, so
  // each option is seen both on and off.
  rec.m_tNetworkCfg = {1, 0, 5, 0};
  rec.m_tCameras.m_byCount = 1;
  TAgtDevice& cam = rec.m_tCameras.m_atDevice[0];
  PutText(cam.m_achId, "cam0");
  PutText(cam.m_achName, "Cam");
  PutText(cam.m_achType, "usb");
  PutText(cam.m_achSN, "c1");
  PutText(cam.m_achVersion, "1.0");
  PutText(cam.m_achVersionEqp, "1.1");
  // A device status is a number and not a flag: this 7 stays 7 in the text, while the state
  // secret's 7 above becomes 1.
  cam.m_nStatus = 7;
  return rec;
}

// Names are sorted by byte value, which puts "SN" ahead of the lower-case ones at both levels
// where it occurs. The comparison is exact, so the final newline and the space on each side of a
// colon belong to the expected message.
constexpr char kRegReqText[] = R"({
   "devid" : "dev-1",
   "devtype" : "SKY-X",
   "eventid" : "EV_REG_REQ",
   "mt_info" : {
      "SN" : "SN42",
      "aps_addr" : {
         "domain" : "aps.example",
         "ip" : "10.0.0.3"
      },
      "cameras" : [
         {
            "SN" : "c1",
            "id" : "cam0",
            "name" : "Cam",
            "status" : 7,
            "type" : "usb",
            "version" : "1.0",
            "version_eqp" : "1.1"
         }
      ],
      "cpu_freq" : 2400,
      "cpu_num" : 4,
      "cpu_type" : "x86_64",
      "devname" : "Room 1",
      "devver" : "5.2.0",
      "gk_addr" : "10.0.0.2",
      "memory" : 4294967295,
      "microphones" : [],
      "netinfo" : {
         "dns" : "8.8.8.8",
         "gateway" : "192.168.1.1",
         "ip" : "192.168.1.5",
         "sip_link_protocol" : "tcp"
      },
      "network_config" : {
         "audio_first" : 0,
         "decode_payload_auto" : 0,
         "fec" : 1,
         "pkt_loss_resend" : 1
      },
      "oem" : "oem",
      "os" : "Linux",
      "sip_addr" : "10.0.0.1",
      "state_secret" : 1,
      "video_format" : "1080P"
   }
}
)";

// The keys of the lines of a styled text at one indent, in text order.
std::vector<std::string> KeysAtIndent(const std::string& text, size_t indent) {
  // Works on the raw text, because parsing would sort the names again and hide the order in which
  // they were written.
  std::vector<std::string> keys;
  const std::string lead(indent, ' ');
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    // Without a final newline the rest of the text is the last line; it is handled like the
    // others.
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(pos, end - pos);
    // Deeper lines have a space at this position and closing brackets are not quotes, so neither
    // is taken. The length test comes first so that line[indent] stays in range. A string element
    // of an array at this indent would pass as a key, so choose the indent with that in mind.
    if (line.compare(0, indent, lead) == 0 && line.size() > indent + 1 && line[indent] == '"') {
      // For the line with "devid" at indent 3 the opening quote is at 3 and the closing one at 9,
      // which gives 9 - 3 - 1 = 5 characters from position 4.
      keys.push_back(line.substr(indent + 1, line.find('"', indent + 1) - indent - 1));
    }
    // Steps over the newline. After the last line pos is past the size, which ends the loop.
    pos = end + 1;
  }
  return keys;
}

TEST(NmsRegReq, StyledTextWithSortedMembersFlagsAndIntegers) {
  std::string out;
  EXPECT_TRUE(BuildDevRegReqJson(EV_REG_REQ, SampleRegInfo(), out));
  EXPECT_EQ(out, kRegReqText);
  // These two checks repeat part of the full comparison so that a failure names the member that
  // moved or is gone, without reading two long texts.
  EXPECT_EQ(KeysAtIndent(out, 3), (std::vector<std::string>{"devid", "devtype", "eventid", "mt_info"}));
  EXPECT_EQ(KeysAtIndent(out, 6),
            (std::vector<std::string>{"SN", "aps_addr", "cameras", "cpu_freq", "cpu_num", "cpu_type", "devname",
                                      "devver", "gk_addr", "memory", "microphones", "netinfo", "network_config",
                                      "oem", "os", "sip_addr", "state_secret", "video_format"}));
}

// A row gives the stored counts and the entries expected for them. Cameras and microphones get
// different counts within a row, so a builder that used one list's count for the other would be
// caught.
TEST(NmsRegReq, DeviceListsCappedAtFiveAndEmptyAsArrays) {
  struct Row {
    uint8_t cameras;
    uint8_t microphones;
    Json::ArrayIndex cameraEntries;
    Json::ArrayIndex microphoneEntries;
  };
  // Row {6, 255, 5, 5} is just over the cap for cameras and at the largest 8-bit count for
  // microphones; both must give 5. Row {2, 9, 2, 5} checks that a cap on one list leaves the other
  // alone.
  const Row rows[] = {{0, 0, 0, 0}, {5, 1, 5, 1}, {6, 255, 5, 5}, {2, 9, 2, 5}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << int(row.cameras) << "/" << int(row.microphones));
    TAgtDevRegInfo rec = SampleRegInfo();
    rec.m_tCameras.m_byCount = row.cameras;
    rec.m_tMicrophones.m_byCount = row.microphones;
    // All slots are filled whatever the row's count, so an entry beyond the count would have real
    // text in it and raise the size checked below.
    for (size_t i = 0; i < kAgtMaxDevices; ++i) {
      PutText(rec.m_tCameras.m_atDevice[i].m_achId, "cam" + std::to_string(i));
      PutText(rec.m_tMicrophones.m_atDevice[i].m_achId, "mic" + std::to_string(i));
      // Gives 0, -1, -2, -3 and -4. Negative values show that the status is written signed and
      // that entry i comes from slot i.
      rec.m_tMicrophones.m_atDevice[i].m_nStatus = -static_cast<int32_t>(i);
    }
    std::string out;
    EXPECT_TRUE(BuildDevRegReqJson(EV_REG_REQ, rec, out));
    const Json::Value root = ReadObject(out);
    const Json::Value& cameras = root["mt_info"]["cameras"];
    const Json::Value& microphones = root["mt_info"]["microphones"];
    // ASSERT and not EXPECT: indexing a value that is not an array would fail inside JsonCpp. It
    // ends the whole test, so later rows do not run after such a failure.
    ASSERT_TRUE(cameras.isArray());
    ASSERT_TRUE(microphones.isArray());
    EXPECT_EQ(cameras.size(), row.cameraEntries);
    EXPECT_EQ(microphones.size(), row.microphoneEntries);
    for (Json::ArrayIndex i = 0; i < microphones.size(); ++i) {
      EXPECT_EQ(microphones[i]["id"].asString(), "mic" + std::to_string(i));
      EXPECT_EQ(microphones[i]["status"].asInt(), -static_cast<int>(i));  // integers unchanged
    }
    // Looked up in the text itself, since the parsed value does not show how an empty array is
    // laid out. The comma belongs there because cpu_freq follows.
    if (row.cameras == 0) {
      EXPECT_NE(out.find("\"cameras\" : [],"), std::string::npos);
    }
  }
}

TEST(NmsRegReq, FullFieldsWithoutNulStopAtTheirEnd) {
  TAgtDevRegInfo rec = SampleRegInfo();
  FillUnterminated(rec.m_achDns, 'd');  // followed by the SIP link protocol "tcp"
  FillUnterminated(rec.m_tCameras.m_atDevice[0].m_achVersionEqp, 'e');  // followed by padding and status
  std::string out;
  EXPECT_TRUE(BuildDevRegReqJson(EV_REG_REQ, rec, out));
  const Json::Value root = ReadObject(out);
  EXPECT_EQ(root["mt_info"]["netinfo"]["dns"].asString(), std::string(17, 'd'));
  // The neighbour must be intact as well: the full dns field has to end after its 17 letters, and
  // "tcp" has to appear under its own name only.
  EXPECT_EQ(root["mt_info"]["netinfo"]["sip_link_protocol"].asString(), "tcp");
  EXPECT_EQ(root["mt_info"]["cameras"][0]["version_eqp"].asString(), std::string(65, 'e'));
}

// Every other status builder, with its whole styled text.
TEST(NmsStatusBuilders, StyledTexts) {
  TAgtSrvTypeList types{};
  types.m_byCount = 2;
  PutText(types.m_aachSrvType[0], "sip");
  PutText(types.m_aachSrvType[1], "aps");
  TAgtSrvTypeList wideTypes{};
  wideTypes.m_byCount = 3;
  // Three names of 20 letters are 22 characters each with their quotes, 66 together. Brackets with
  // their spaces add 4 and two separators another 4, which makes 74 and reaches the margin, so the
  // array is written with one name per line. The two short names above stay on a single line.
  for (int i = 0; i < 3; ++i) PutText(wideTypes.m_aachSrvType[i], std::string(20, char('a' + i)));
  TAgtSrvTypeList noTypes{};
  // A name sits in the first slot but the count is 0. The count decides: the member is left out
  // and "unsent" must not show up.
  PutText(noTypes.m_aachSrvType[0], "unsent");

  TAgtSrvStateList states{};
  states.m_byCount = 1;
  PutText(states.m_atSrvState[0].m_achSrvType, "sip");
  PutText(states.m_atSrvState[0].m_achIp, "10.1.1.1");
  TAgtSrvStateList noStates{};

  TAlarmInfo alarm{};
  // Larger than the signed 32-bit maximum of 2147483647, so the text shows the code is written
  // unsigned. The alarm status next to it is a signed integer and is written as 1, not as true.
  alarm.m_dwCodeId = 4000000000u;
  alarm.m_nStatus = 1;
  PutText(alarm.m_achReportTime, "2024/03/05:07:08:09");

  TAgtExceptionFile exception{};
  PutText(exception.m_achExceptionTime, "2024/03/05:07:08:09");
  // A line break and quotes inside the file text have to be escaped, as \n and \" in the JSON, so
  // that the value stays one string.
  PutText(exception.m_achExceptionFile, "line 1\nline \"2\"");
  PutText(exception.m_achDevVer, "5.2.0");

  TAgtBandwidth bandwidth{};
  bandwidth.m_dwSendBandwidth = 2048;
  // The top of the 16-bit range, to be written as 65535. The receive side uses a small rate and
  // the largest bandwidth, so exchanged directions would show.
  bandwidth.m_wSendDropRate = 65535;
  bandwidth.m_dwRecvBandwidth = 4294967295u;
  bandwidth.m_wRecvDropRate = 3;

  TAgtNetInfo netinfo{};
  PutText(netinfo.m_achIp, "fe80::1");
  PutText(netinfo.m_achDns, "10.0.0.53");
  PutText(netinfo.m_achSipLinkProtocol, "udp");
  PutText(netinfo.m_achGateway, "10.0.0.254");

  // The last value has just its top bit set. Cut down to 16 or 8 bits it would be 0, so the
  // expected 1 proves that the whole 32-bit value is tested against zero.
  const TAgtNetworkCfg network = {0, 7, 0, 0x80000000u};

  TAgtSrvState state{};
  PutText(state.m_achSrvType, "aps");
  PutText(state.m_achIp, "10.2.2.2");

  struct Row {
    const char* label;
    // Has to be a string of its own. The rows are filled one after another from a single buffer,
    // and a pointer or view into it would show the last text in every row.
    std::string out;
    const char* text;
  };
  // The rows below use a comma expression: the builder writes into this buffer, then the buffer is
  // copied into the row. Elements of a braced list are evaluated left to right, so each copy is
  // taken before the next builder overwrites the text.
  std::string out;
  const Row rows[] = {
      {"server types", (BuildSrvTypeListJson(EV_SHOULD_CONNSRV_MSG, types, out), out),
       "{\n   \"conn_srv_type_info\" : [ \"sip\", \"aps\" ],\n   \"eventid\" : \"EV_SHOULD_CONNSRV_MSG\"\n}\n"},
      {"server types past the margin", (BuildSrvTypeListJson(EV_CONNSRV_DESC_MSG, wideTypes, out), out),
       "{\n   \"conn_srv_type_info\" : [\n      \"aaaaaaaaaaaaaaaaaaaa\",\n      \"bbbbbbbbbbbbbbbbbbbb\",\n"
       "      \"cccccccccccccccccccc\"\n   ],\n   \"eventid\" : \"EV_CONNSRV_DESC_MSG\"\n}\n"},
      {"no server types", (BuildSrvTypeListJson(EV_SHOULD_CONNSRV_MSG, noTypes, out), out),
       "{\n   \"eventid\" : \"EV_SHOULD_CONNSRV_MSG\"\n}\n"},
      {"server states", (BuildSrvStateListJson(EV_CONNSRV_CONN_MSG, states, out), out),
       "{\n   \"conn_srv_state_info\" : [\n      {\n         \"ip\" : \"10.1.1.1\",\n"
       "         \"type\" : \"sip\"\n      }\n   ],\n   \"eventid\" : \"EV_CONNSRV_CONN_MSG\"\n}\n"},
      {"no server states", (BuildSrvStateListJson(EV_CONNSRV_CONN_MSG, noStates, out), out),
       "{\n   \"eventid\" : \"EV_CONNSRV_CONN_MSG\"\n}\n"},
      {"alarm", (BuildAlarmJson(EV_ALARM_MSG, alarm, out), out),
       "{\n   \"alarm_info\" : {\n      \"code_id\" : 4000000000,\n"
       "      \"report_time\" : \"2024/03/05:07:08:09\",\n      \"status\" : 1\n   },\n"
       "   \"eventid\" : \"EV_ALARM_MSG\"\n}\n"},
      {"version recommended", (BuildVersionJson(EV_VERSION_MSG, 1, out), out),
       "{\n   \"eventid\" : \"EV_VERSION_MSG\",\n   \"recommend\" : 1\n}\n"},
      {"version: a signed integer", (BuildVersionJson(EV_VERSION_MSG, 0xFFFFFFFFu, out), out),
       "{\n   \"eventid\" : \"EV_VERSION_MSG\",\n   \"recommend\" : -1\n}\n"},
      {"exception file", (BuildExceptionFileJson(EV_EXCEPTION_FILE, exception, out), out),
       "{\n   \"eventid\" : \"EV_EXCEPTION_FILE\",\n   \"execption_info\" : {\n      \"devver\" : \"5.2.0\",\n"
       "      \"execption_file\" : \"line 1\\nline \\\"2\\\"\",\n"
       "      \"execption_time\" : \"2024/03/05:07:08:09\"\n   }\n}\n"},
      {"bandwidth", (BuildBandwidthJson(EV_BANDWIDTH_MSG, bandwidth, out), out),
       "{\n   \"eventid\" : \"EV_BANDWIDTH_MSG\",\n   \"recv_bandwidth\" : {\n      \"bandwidth\" : 4294967295,\n"
       "      \"drop_rate\" : 3\n   },\n   \"send_bandwidth\" : {\n      \"bandwidth\" : 2048,\n"
       "      \"drop_rate\" : 65535\n   }\n}\n"},
      {"netinfo", (BuildNetInfoJson(EV_NETINFO_MSG, netinfo, out), out),
       "{\n   \"eventid\" : \"EV_NETINFO_MSG\",\n   \"netinfo\" : {\n      \"dns\" : \"10.0.0.53\",\n"
       "      \"gateway\" : \"10.0.0.254\",\n      \"ip\" : \"fe80::1\",\n      \"sip_link_protocol\" : \"udp\"\n"
       "   }\n}\n"},
      {"network options as flags", (BuildNetworkCfgInfoJson(EV_NETWORK_CONFIG_INFO, network, out), out),
       "{\n   \"eventid\" : \"EV_NETWORK_CONFIG_INFO\",\n   \"network_config\" : {\n      \"audio_first\" : 1,\n"
       "      \"decode_payload_auto\" : 1,\n      \"fec\" : 0,\n      \"pkt_loss_resend\" : 0\n   }\n}\n"},
      {"state secret", (BuildNamedUIntJson(EV_STATE_SECRET_INFO, "state_secret", 7, out), out),
       "{\n   \"eventid\" : \"EV_STATE_SECRET_INFO\",\n   \"state_secret\" : 7\n}\n"},
      {"video format", (BuildNamedStringJson(EV_VIDEO_FORMAT_INFO, "video_format", "1080P60", out), out),
       "{\n   \"eventid\" : \"EV_VIDEO_FORMAT_INFO\",\n   \"video_format\" : \"1080P60\"\n}\n"},
      {"blunt info", (BuildNamedObjectJson(EV_BLUNT_INFO, "blunt_info", "count", 4294967295u, out), out),
       "{\n   \"blunt_info\" : {\n      \"count\" : 4294967295\n   },\n   \"eventid\" : \"EV_BLUNT_INFO\"\n}\n"},
      {"a number without a name", (BuildNamedUIntJson(EV_PFMINFO_EX_MSG, "n", 0, out), out),
       "{\n   \"eventid\" : \"\",\n   \"n\" : 0\n}\n"},
      {"one server state", (BuildSrvStateJson(state, out), out),
       "{\n   \"ip\" : \"10.2.2.2\",\n   \"type\" : \"aps\"\n}\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(row.out, row.text);
  }
}

// Server lists leave the member out at count 0 instead of writing [], which the two size checks
// tell apart. The counts 64, 70 and 255 must all give 64 entries.
TEST(NmsStatusBuilders, ServerListsCappedAt64) {
  struct Row {
    uint8_t count;
    Json::ArrayIndex entries;  // 0: the member is left out
  };
  const Row rows[] = {{0, 0}, {1, 1}, {64, 64}, {70, 64}, {255, 64}};
  for (const Row& row : rows) {
    SCOPED_TRACE(int(row.count));
    TAgtSrvTypeList types{};
    TAgtSrvStateList states{};
    // Fills the arrays completely, so the entries up to the cap have known names: slot 63 holds
    // "t63" in both lists.
    for (size_t i = 0; i < kAgtMaxSrv; ++i) {
      PutText(types.m_aachSrvType[i], "t" + std::to_string(i));
      PutText(states.m_atSrvState[i].m_achSrvType, "t" + std::to_string(i));
      PutText(states.m_atSrvState[i].m_achIp, "10.0.0." + std::to_string(i));
    }
    types.m_byCount = row.count;
    states.m_byCount = row.count;
    std::string out;
    EXPECT_TRUE(BuildSrvTypeListJson(EV_SHOULD_CONNSRV_MSG, types, out));
    const Json::Value typesRoot = ReadObject(out);
    // eventid is always one member and the list the second. At count 0 the total has to drop to 1,
    // so neither an empty array nor null may be written in its place.
    EXPECT_EQ(typesRoot.size(), row.entries > 0 ? 2u : 1u);
    // The root is const, so looking up a member that is not there gives a null value of size 0 and
    // adds nothing. This lets the check hold for count 0 too.
    EXPECT_EQ(typesRoot["conn_srv_type_info"].size(), row.entries);
    // At 0 the unsigned entries - 1 would wrap around to the largest index, so the last name is
    // looked at just when there is one.
    if (row.entries > 0) {
      EXPECT_EQ(typesRoot["conn_srv_type_info"][row.entries - 1].asString(), "t" + std::to_string(row.entries - 1));
    }
    EXPECT_TRUE(BuildSrvStateListJson(EV_CONNSRV_CONN_MSG, states, out));
    const Json::Value statesRoot = ReadObject(out);
    EXPECT_EQ(statesRoot.size(), row.entries > 0 ? 2u : 1u);
    EXPECT_EQ(statesRoot["conn_srv_state_info"].size(), row.entries);
  }
}

TEST(NmsRegNack, ReasonCodes) {
  struct Row {
    const char* label;
    std::string text;
    bool ok;
    uint32_t event;
    uint32_t code;  // from 99
  };
  // The limits are exact: 4294967295 is accepted and 4294967296 refused, 12.0 passes as 12 while
  // 1.5 does not. An unknown event name is no error; the event becomes 0 and the code is still
  // delivered.
  const Row rows[] = {
      {"zero is valid", R"({"eventid":"EV_REG_NACK","reasoncode":0})", true, 29005, 0},
      {"the largest", R"({"eventid":"EV_REG_NACK","reasoncode":4294967295})", true, 29005, 4294967295u},
      {"an integral real", R"({"eventid":"EV_REG_NACK","reasoncode":12.0})", true, 29005, 12},
      {"an unknown name keeps the number", R"({"eventid":"EV_NACK","reasoncode":5})", true, 0, 5},
      {"a string", R"({"eventid":"EV_REG_NACK","reasoncode":"5"})", false, 0, 99},
      {"negative", R"({"eventid":"EV_REG_NACK","reasoncode":-1})", false, 0, 99},
      {"too large", R"({"eventid":"EV_REG_NACK","reasoncode":4294967296})", false, 0, 99},
      {"a fraction", R"({"eventid":"EV_REG_NACK","reasoncode":1.5})", false, 0, 99},
      {"a boolean", R"({"eventid":"EV_REG_NACK","reasoncode":true})", false, 0, 99},
      {"missing", R"({"eventid":"EV_REG_NACK"})", false, 0, 99},
      {"eventid not a string", R"({"eventid":29005,"reasoncode":5})", false, 0, 99},
      {"no eventid", R"({"reasoncode":5})", false, 0, 99},
      {"not JSON", R"({"eventid":"EV_REG_NACK","reasoncode":5)", false, 0, 99},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    uint32_t event = 0;
    // 99 appears in none of the texts, so finding it afterwards means that the parser did not
    // write the code. Refused texts must leave both outputs as they were.
    uint32_t code = 99;
    EXPECT_EQ(ParseReasonCodeJson(row.text, event, code), row.ok);
    EXPECT_EQ(event, row.event);
    EXPECT_EQ(code, row.code);
  }
}

// A registration record marked in every field, to see which ones a parser
// wrote.
TAgtDevRegInfo MarkedRegInfo() {
  // The markers cover fields this parser must leave alone, and the device id, which it does write.
  // The id makes a partly written record visible when a text is refused.
  TAgtDevRegInfo rec{};
  PutText(rec.m_achSipAddr, "old");
  PutText(rec.m_achGkAddr, "old");
  PutText(rec.m_achDevId, "old");
  PutText(rec.m_achSipLinkProtocol, "old");
  PutText(rec.m_achGateway, "old");
  PutText(rec.m_achSN, "old");
  rec.m_bStateSecret = 3;
  rec.m_tCameras.m_byCount = 2;
  return rec;
}

TEST(NmsRegReqParse, FillsTheNamedFieldsOnly) {
  std::string text;
  TAgtDevRegInfo sample = SampleRegInfo();
  // 200 letters go in and 128 must come back. Building a std::string from the field reads up to a
  // NUL, so the check also needs the shortened id to be terminated.
  PutText(sample.m_achDevId, std::string(200, 'i'));
  EXPECT_TRUE(BuildDevRegReqJson(EV_REG_REQ, sample, text));
  uint32_t event = 0;
  TAgtDevRegInfo rec = MarkedRegInfo();
  // The field checks below mean nothing without a parsed record, so the test stops here on
  // failure.
  ASSERT_TRUE(ParseDevRegReqJson(text, event, rec));
  EXPECT_EQ(event, 29003u);
  EXPECT_EQ(std::string(rec.m_achDevId), std::string(128, 'i'));
  EXPECT_STREQ(rec.m_achDevType, "SKY-X");
  EXPECT_STREQ(rec.m_achApsDomain, "aps.example");
  EXPECT_STREQ(rec.m_achApsIp, "10.0.0.3");
  EXPECT_STREQ(rec.m_achLocalIp, "192.168.1.5");
  EXPECT_STREQ(rec.m_achDns, "8.8.8.8");
  EXPECT_STREQ(rec.m_achDevVer, "5.2.0");
  EXPECT_STREQ(rec.m_achDevName, "Room 1");
  EXPECT_STREQ(rec.m_achOem, "oem");
  EXPECT_STREQ(rec.m_achOs, "Linux");
  EXPECT_STREQ(rec.m_achCpuType, "x86_64");
  EXPECT_EQ(rec.m_byCpuNum, 4);
  EXPECT_EQ(rec.m_dwCpuFreq, 2400u);
  EXPECT_EQ(rec.m_dwMemory, 4294967295u);
  // Untouched.
  EXPECT_STREQ(rec.m_achSipAddr, "old");
  EXPECT_STREQ(rec.m_achGkAddr, "old");
  EXPECT_STREQ(rec.m_achSipLinkProtocol, "old");
  EXPECT_STREQ(rec.m_achGateway, "old");
  EXPECT_STREQ(rec.m_achSN, "old");
  // The message says state_secret 1 and lists one camera, yet the marks 3 and 2 remain. A caller
  // has to set these fields itself if it needs them.
  EXPECT_EQ(rec.m_bStateSecret, 3u);
  EXPECT_EQ(rec.m_tCameras.m_byCount, 2);
}

TEST(NmsRegReqParse, RefusesMissingOrMistypedMembers) {
  // Holds just the members the parser needs, with one-letter texts and small numbers, so that each
  // edit below can remove or spoil exactly one requirement.
  const std::string base = R"({"eventid":"EV_REG_REQ","devid":"d","devtype":"t","mt_info":{)"
                           R"("aps_addr":{"domain":"a","ip":"1"},"netinfo":{"ip":"2","dns":"3"},)"
                           R"("devver":"v","devname":"n","oem":"o","os":"s","cpu_type":"c",)"
                           R"("cpu_num":1,"cpu_freq":2,"memory":3}})";
  struct Row {
    const char* label;
    std::string from;
    std::string to;
  };
  // Edits keep the text valid JSON, so a refusal comes from the member and not from the syntax. In
  // the mt_info row the object moves under the name "y" and mt_info becomes a string; where a
  // member is removed, its comma goes with it.
  const Row rows[] = {
      {"devid a number", R"("devid":"d")", R"("devid":1)"},
      {"no devtype", R"("devtype":"t",)", ""},
      {"eventid not a string", R"("eventid":"EV_REG_REQ")", R"("eventid":1)"},
      {"mt_info a string", R"("mt_info":{)", R"("mt_info":"x","y":{)"},
      {"aps_addr an array", R"("aps_addr":{"domain":"a","ip":"1"})", R"("aps_addr":["a"])"},
      {"netinfo without dns", R"(,"dns":"3")", ""},
      {"cpu_num negative", R"("cpu_num":1)", R"("cpu_num":-1)"},
      {"memory a string", R"("memory":3)", R"("memory":"3")"},
      {"no os", R"("os":"s",)", ""},
  };
  uint32_t event = 0;
  TAgtDevRegInfo rec = MarkedRegInfo();
  ASSERT_TRUE(ParseDevRegReqJson(base, event, rec));  // the base text is complete
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    std::string text = base;
    const size_t at = text.find(row.from);
    // An edit that no longer matches the base text would otherwise test the unchanged text, or
    // throw in replace. Changing the base means checking the from strings as well.
    ASSERT_NE(at, std::string::npos);
    text.replace(at, row.from.size(), row.to);
    event = 0;
    // The successful parse of the base text has filled the record, so it is marked anew before
    // each refusal.
    rec = MarkedRegInfo();
    EXPECT_FALSE(ParseDevRegReqJson(text, event, rec));
    EXPECT_EQ(event, 0u);
    const TAgtDevRegInfo marked = MarkedRegInfo();
    // Comparing the whole record catches a parser that stores members as it goes. With the os name
    // gone, for instance, the device id has already been read but must not have reached the
    // record.
    EXPECT_EQ(std::memcmp(&rec, &marked, sizeof(rec)), 0);
  }
}

TEST(NmsSrvListParse, TypesAndStates) {
  std::string many = R"({"eventid":"EV_SHOULD_CONNSRV_MSG","conn_srv_type_info":[)";
  // Puts a comma before each name but the first, giving "t0","t1" and so on up to "t69", six more
  // than the record can hold.
  for (int i = 0; i < 70; ++i) many += (i ? ",\"t" : "\"t") + std::to_string(i) + "\"";
  many += "]}";
  struct TypeRow {
    const char* label;
    std::string text;
    bool ok;
    uint8_t count;
    std::vector<std::string> names;  // the first entries afterwards
  };
  // Elements that are not strings keep their place as empty names, so [1,"b",{}] counts 3. An
  // empty array is refused, not read as a list of none. The trailing "old" in a row checks that
  // the slot after the last name was not touched.
  const TypeRow typeRows[] = {
      {"two", R"({"eventid":"EV_CONNSRV_DESC_MSG","conn_srv_type_info":["sip","aps"]})", true, 2, {"sip", "aps", "old"}},
      {"70 capped at 64", many, true, 64, {"t0", "t1"}},
      {"a non-string element is empty", R"({"eventid":"X","conn_srv_type_info":[1,"b",{}]})", true, 3, {"", "b", ""}},
      {"long names cut", "{\"eventid\":\"X\",\"conn_srv_type_info\":[\"" + std::string(200, 'n') + "\"]}", true, 1,
       {std::string(128, 'n'), "old"}},
      {"empty", R"({"eventid":"X","conn_srv_type_info":[]})", false, 9, {"old"}},
      {"not an array", R"({"eventid":"X","conn_srv_type_info":"sip"})", false, 9, {"old"}},
      {"missing", R"({"eventid":"X"})", false, 9, {"old"}},
      {"eventid missing", R"({"conn_srv_type_info":["sip"]})", false, 9, {"old"}},
  };
  for (const TypeRow& row : typeRows) {
    SCOPED_TRACE(row.label);
    TAgtSrvTypeList rec{};
    // Marks all slots and sets a count that no row expects from a good text, so a refused message
    // must leave both the old names and the 9.
    for (auto& name : rec.m_aachSrvType) PutText(name, "old");
    rec.m_byCount = 9;
    uint32_t event = 0;
    EXPECT_EQ(ParseSrvTypeListJson(row.text, event, rec), row.ok);
    EXPECT_EQ(rec.m_byCount, row.count);
    for (size_t i = 0; i < row.names.size(); ++i) EXPECT_EQ(rec.m_aachSrvType[i], row.names[i]) << i;
    // The row lists just the first two names of the long list; this checks that the last slot was
    // filled too, with the 64th name.
    if (row.ok && row.count == 64) {
      EXPECT_STREQ(rec.m_aachSrvType[63], "t63");
    }
  }

  TAgtSrvStateList states{};
  PutText(states.m_atSrvState[1].m_achSrvType, "old");
  uint32_t event = 0;
  // One whole entry, one without an ip and one that is not an object. The message is accepted and
  // the count is 3, although just the first entry is filled, so a receiver that reuses a record
  // may find older text in the others.
  EXPECT_TRUE(ParseSrvStateListJson(
      R"({"eventid":"EV_CONNSRV_CONN_MSG","conn_srv_state_info":[{"type":"sip","ip":"1.1.1.1"},{"type":"x"},"z"]})",
      event, states));
  EXPECT_EQ(event, 29012u);
  EXPECT_EQ(states.m_byCount, 3);
  EXPECT_STREQ(states.m_atSrvState[0].m_achSrvType, "sip");
  EXPECT_STREQ(states.m_atSrvState[0].m_achIp, "1.1.1.1");
  EXPECT_STREQ(states.m_atSrvState[1].m_achSrvType, "old");  // "ip" missing: left as it was
  // Neither an empty array nor an object is accepted as a list, and the count from the message
  // before must survive both refusals.
  EXPECT_FALSE(ParseSrvStateListJson(R"({"eventid":"X","conn_srv_state_info":[]})", event, states));
  EXPECT_FALSE(ParseSrvStateListJson(R"({"eventid":"X","conn_srv_state_info":{}})", event, states));
  EXPECT_EQ(states.m_byCount, 3);

  TAgtSrvState state{};
  // A single state is a bare object without an eventid, so this parser takes no event argument.
  EXPECT_TRUE(ParseSrvStateJson(R"({"type":"aps","ip":"10.2.2.2"})", state));
  EXPECT_STREQ(state.m_achSrvType, "aps");
  EXPECT_STREQ(state.m_achIp, "10.2.2.2");
  // The type is valid here and the ip is not. The final check still finds "aps", so both members
  // have to be verified before either is stored.
  EXPECT_FALSE(ParseSrvStateJson(R"({"type":"sip","ip":7})", state));
  EXPECT_FALSE(ParseSrvStateJson(R"(["sip"])", state));
  EXPECT_STREQ(state.m_achSrvType, "aps");
}

TEST(NmsAlarmParse, StatusMustBeABoolean) {
  TAlarmInfo sent{};
  sent.m_dwCodeId = 17;
  sent.m_nStatus = 1;
  PutText(sent.m_achReportTime, "2024/1/02:03:04:05");
  std::string own;
  // Builder and parser do not mirror each other: the builder writes the status as the integer 1,
  // the parser takes true or false only. The first row feeds this text back and expects a refusal.
  EXPECT_TRUE(BuildAlarmJson(EV_ALARM_MSG, sent, own));
  struct Row {
    const char* label;
    std::string text;
    bool ok;
    uint32_t code;
    int32_t status;
  };
  // A code of -2 is accepted and wraps to 2^32 - 2 = 4294967294, unlike the reason code of a
  // registration refusal, where a negative number fails. Both ends of the unsigned range are thus
  // valid alarm codes.
  const Row rows[] = {
      {"the terminal's own text: status an integer", own, false, 0, -5},
      {"raised", R"({"eventid":"EV_ALARM_MSG","alarm_info":{"code_id":17,"status":true,"report_time":"t"}})", true, 17, 1},
      {"cleared", R"({"eventid":"EV_ALARM_MSG","alarm_info":{"code_id":4294967295,"status":false,"report_time":"t"}})",
       true, 4294967295u, 0},
      {"a negative code", R"({"eventid":"EV_ALARM_MSG","alarm_info":{"code_id":-2,"status":false,"report_time":"t"}})",
       true, 4294967294u, 0},
      {"code a string", R"({"eventid":"EV_ALARM_MSG","alarm_info":{"code_id":"17","status":true,"report_time":"t"}})",
       false, 0, -5},
      {"no report time", R"({"eventid":"EV_ALARM_MSG","alarm_info":{"code_id":17,"status":true}})", false, 0, -5},
      {"alarm_info an array", R"({"eventid":"EV_ALARM_MSG","alarm_info":[17]})", false, 0, -5},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    TAlarmInfo rec{};
    // A good text gives 1 or 0, so -5 can only mean that the status was not written. The code and
    // the report time start out as 0 and empty and must stay so on a refusal.
    rec.m_nStatus = -5;
    uint32_t event = 0;
    EXPECT_EQ(ParseAlarmJson(row.text, event, rec), row.ok);
    EXPECT_EQ(event, row.ok ? 29013u : 0u);
    EXPECT_EQ(rec.m_dwCodeId, row.code);
    EXPECT_EQ(rec.m_nStatus, row.status);
    EXPECT_STREQ(rec.m_achReportTime, row.ok ? "t" : "");
  }
}

}  // namespace nms_codec_status_test
