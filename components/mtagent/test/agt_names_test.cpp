// The terminal values in the NMS's names: every row of every map, the
// unknown values around them (output left alone, the fallback, the error
// line with the schema's enumerator name), the buffer rules, the texts read
// from the data store and the local time text.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "agent/agent_handler.h"
#include "agent/agt_names.h"
#include "agent_fixture.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "zur/os.h"

namespace agt_names_test {

using agenttest::AdapterKind;
using agenttest::AgentFixture;
using agenttest::AgentOptions;

using AgtNmBufferFn = int (*)(uint32_t, char*, uint32_t);

constexpr char kAgtNmKeep[] = "keep";

struct AgtNmBufferRow {
  const char* map;
  AgtNmBufferFn fn;
  uint32_t value;
  const char* want;   // nullptr: the buffer keeps its content
  const char* error;  // the ERROR line, nullptr for none
};

// The agent on the bus with the adapter's fake, a real data store and the
// log capture; the functions run on the test thread while the bus is idle.
class AgtNamesTest : public ::testing::Test {
 protected:
  // The ERROR records logged by `call`, expected when `error` is given (and
  // then required to hold it), else required to be none.
  template <class Call>
  void ExpectErrorsOf(const char* row, const char* error, Call call) {
    const std::string before = fx_.Log().Errors();
    call();
    const std::string added = fx_.Log().Errors().substr(before.size());
    if (error == nullptr) {
      EXPECT_EQ(added, "") << row;
    } else {
      fx_.Log().ExpectError(error);
      EXPECT_NE(added.find(error), std::string::npos) << row << ": " << added;
    }
  }

  // Each row's function into a 64-byte buffer holding "keep": the result 1,
  // the name (or the buffer as it was) and the row's ERROR line.
  void RunBufferRows(const std::vector<AgtNmBufferRow>& rows) {
    for (const AgtNmBufferRow& row : rows) {
      const std::string name = std::string(row.map) + " " + std::to_string(row.value);
      char buf[64] = "keep";
      int ret = 0;
      ExpectErrorsOf(name.c_str(), row.error, [&] { ret = row.fn(row.value, buf, sizeof buf); });
      EXPECT_EQ(ret, 1) << name;
      EXPECT_STREQ(buf, row.want != nullptr ? row.want : kAgtNmKeep) << name;
    }
  }

  AgentFixture fx_{AgentOptions{.adapter = AdapterKind::kFake}};
};

// ---- texts assigned to a string

struct AgtNmStringRow {
  uint32_t value;
  const char* want;   // nullptr: the string keeps its content
  const char* error;  // the ERROR line, nullptr for none
};

TEST_F(AgtNamesTest, DeviceTypeOfEveryModelAndUnknownModelsLeaveTheTextWithAnErrorLine) {
  const std::vector<AgtNmStringRow> rows = {
      {1, "ORB for Windows", nullptr},
      {2, "ORB for iPad", nullptr},
      {3, "ORB for iPhone", nullptr},
      {7, "ORB for Android", nullptr},
      {8, "ORB for Android", nullptr},
      {16, "Lumalink", nullptr},
      {17, "Novadesk for iPad", nullptr},
      {18, "Novadesk for iPhone", nullptr},
      {19, "Novadesk for Android", nullptr},
      {20, "Novadesk for Android", nullptr},
      {22, "ORB Vireo", nullptr},
      {51, "ORB-S for Windows", nullptr},
      {54, "ORB-S for Android Pad", nullptr},
      {55, "ORB-S for Android Phone", nullptr},
      {86, "ORB-RTC for Android", nullptr},
      {87, "ORB-RTC for iOS", nullptr},
      {88, "ORB-RTC for MacOS", nullptr},
      {89, "ORB-RTC for Windows", nullptr},
      {90, "Lumalink-RTC for Android", nullptr},
      {91, "Lumalink-RTC for iOS", nullptr},
      {92, "Lumalink-RTC for MacOS", nullptr},
      {93, "Lumalink-RTC for Windows", nullptr},
      {0, nullptr, "[AGENT::ModelMt2Nms] can not find [emModelBegin]"},
      {52, nullptr, "[AGENT::ModelMt2Nms] can not find [emOrbIPad_s]"},
      {53, nullptr, "[AGENT::ModelMt2Nms] can not find [emOrbIPhone_s]"},
      {9, nullptr, "[AGENT::ModelMt2Nms] can not find [emRoomMtModel9]"},
      {94, nullptr, "[AGENT::ModelMt2Nms] can not find [emOrbSinOs]"},
      {100000, nullptr, "[AGENT::ModelMt2Nms] can not find []"},
  };
  for (const AgtNmStringRow& row : rows) {
    const std::string name = "model " + std::to_string(row.value);
    std::string text = kAgtNmKeep;
    ExpectErrorsOf(name.c_str(), row.error, [&] { AGENT::ModelMt2Nms(row.value, text); });
    EXPECT_EQ(text, row.want != nullptr ? row.want : kAgtNmKeep) << name;
  }
}

TEST_F(AgtNamesTest, ServerTypeOfEveryTypeAndLaterTypesLeaveTheTextQuietly) {
  const std::vector<AgtNmStringRow> rows = {
      {0, "APS", nullptr},  {1, "XNU", nullptr},  {2, "SUS", nullptr},  {3, "NMS", nullptr},
      {4, "NDS", nullptr},  {5, "PAS", nullptr},  {6, "PAS", nullptr},  {7, "PAS", nullptr},
      {8, "NTP", nullptr},  {9, "VRS", nullptr},  {10, "CMS", nullptr}, {11, "CMS", nullptr},
      {12, "VRS", nullptr}, {13, "DCS", nullptr}, {14, "NS", nullptr},  {15, "KIS", nullptr},
      {16, "PAS", nullptr}, {17, nullptr, nullptr}, {18, nullptr, nullptr}, {4096, nullptr, nullptr},
  };
  for (const AgtNmStringRow& row : rows) {
    const std::string name = "server type " + std::to_string(row.value);
    std::string text = kAgtNmKeep;
    ExpectErrorsOf(name.c_str(), nullptr, [&] { AgtServerTypeName(row.value, text); });
    EXPECT_EQ(text, row.want != nullptr ? row.want : kAgtNmKeep) << name;
  }
}

TEST_F(AgtNamesTest, LoginResultKeepsTheKnownCodesAndMakesOthersAWrongDeviceId) {
  const std::vector<AgtNmStringRow> rows = {
      {0, "0", nullptr},
      {1, "1", nullptr},
      {2, "2", nullptr},
      {3, "3", nullptr},
      {255, "255", nullptr},
      {4, "1", "[ConverNmsLoginErrToMtRes] dwErrCode:4 "},
      {7, "1", "[ConverNmsLoginErrToMtRes] dwErrCode:7 "},
      {254, "1", "[ConverNmsLoginErrToMtRes] dwErrCode:254 "},
      {256, "1", "[ConverNmsLoginErrToMtRes] dwErrCode:256 "},
  };
  for (const AgtNmStringRow& row : rows) {
    const std::string name = "NMS code " + std::to_string(row.value);
    uint32_t result = 99;
    int ret = 0;
    ExpectErrorsOf(name.c_str(), row.error, [&] { ret = ConverNmsLoginErrToMtRes(row.value, result); });
    EXPECT_EQ(ret, 1) << name;
    EXPECT_EQ(std::to_string(result), row.want) << name;
  }
}

// ---- names copied into a buffer

TEST_F(AgtNamesTest, AudioPortNamesOfEveryPortAndOthersLeaveTheBuffer) {
  const AgtNmBufferFn in = &AgtAudInPortName;
  const AgtNmBufferFn out = &AgtAudOutPortName;
  const std::vector<AgtNmBufferRow> rows = {
      {"in", in, 1, "DMic1", nullptr},      {"in", in, 2, "DMic2", nullptr},       {"in", in, 3, "XLR", nullptr},
      {"in", in, 4, "WMic1", nullptr},      {"in", in, 5, "WMic2", nullptr},       {"in", in, 6, "WMic3", nullptr},
      {"in", in, 7, "RCA", nullptr},        {"in", in, 8, "TRS3_5", nullptr},      {"in", in, 9, "HDMI1", nullptr},
      {"in", in, 10, "HDMI2", nullptr},     {"in", in, 11, "HDMI3", nullptr},      {"in", in, 12, "DHDMI", nullptr},
      {"in", in, 13, "SDI1", nullptr},      {"in", in, 14, "SDI2", nullptr},       {"in", in, 15, "HDBaseT1", nullptr},
      {"in", in, 16, "HDBaseT2", nullptr},  {"in", in, 17, "DsiMic1", nullptr},    {"in", in, 18, "DsiMic2", nullptr},
      {"in", in, 0, nullptr, nullptr},      {"in", in, 19, nullptr, nullptr},
      {"out", out, 1, "RCA", nullptr},      {"out", out, 2, "TRS6_5", nullptr},    {"out", out, 3, "TRS3_5", nullptr},
      {"out", out, 4, "DHDMI1", nullptr},   {"out", out, 5, "DHDMI2", nullptr},    {"out", out, 6, "HDMI", nullptr},
      {"out", out, 7, "SDI", nullptr},      {"out", out, 8, "HDMI1", nullptr},     {"out", out, 9, "HDMI2", nullptr},
      {"out", out, 0, nullptr, nullptr},    {"out", out, 10, nullptr, nullptr},
  };
  RunBufferRows(rows);
}

TEST_F(AgtNamesTest, OutputModeNamesBothWaysAndUnknownModesAndNames) {
  struct Mode {
    const char* name;
    uint32_t value;
  };
  const std::vector<Mode> modes = {
      {"1080P_24fps", 1},
      {"1080P_25fps", 2},
      {"1080P_30fps", 3},
      {"1080P_50fps", 4},
      {"1080P_60fps", 6},
      {"1080i_50Hz", 7},
      {"1080i_60Hz", 8},
      {"720P_50fps", 9},
      {"720P_60fps", 11},
      {"1080P_29.97fps", 16},
      {"1080P_59.94fps", 17},
      {"VGA(640x480)_60Hz", 18},
      {"VGA(640x480)_75Hz", 19},
      {"SVGA(800x600)_60Hz", 20},
      {"SVGA(800x600)_75Hz", 21},
      {"XGA(1024x768)_60Hz", 22},
      {"XGA(1024x768)_75Hz", 23},
      {"SXGA(1280x1024)_60Hz", 24},
      {"WXGA(1280x768)_60Hz", 25},
      {"WXGA(1280x768)_75Hz", 26},
      {"WXGA(1280x800)_60Hz", 27},
      {"WXGA(1280x800)_75Hz", 28},
      {"WXGA(1366x768)_60Hz", 29},
      {"UXGA(1600x1200)_60Hz", 30},
      {"WSXGA(1440x900)_60Hz", 31},
      {"WSXGA+(1680x1050)_60Hz", 32},
      {"4K(3840x2160)_30fps", 33},
  };
  for (const Mode& m : modes) {
    uint32_t mode = 0;
    char buf[64] = "keep";
    ExpectErrorsOf(m.name, nullptr, [&] {
      EXPECT_EQ(CMtAgentMsgHandler::ConvertNameToResolution(m.name, mode), 1) << m.name;
      EXPECT_EQ(CMtAgentMsgHandler::GetResolutionName(m.value, buf, sizeof buf), 1) << m.name;
    });
    EXPECT_EQ(mode, m.value) << m.name;
    EXPECT_STREQ(buf, m.name) << m.value;
  }

  // Names match exactly: case, blanks and punctuation count.
  const char* const unknownNames[] = {"1080p_60fps", "1080P_60FPS", " 1080P_60fps", "1080P_60fps ", "WSXGA(1680x1050)_60Hz",
                                      ""};
  for (const char* name : unknownNames) {
    uint32_t mode = 77;
    const std::string error = std::string("[CMtAgentMsgHandler::ConvertNameToResolution] pszName[") + name + "]";
    ExpectErrorsOf(name, error.c_str(),
                   [&] { EXPECT_EQ(CMtAgentMsgHandler::ConvertNameToResolution(name, mode), 1) << name; });
    EXPECT_EQ(mode, 77u) << name;
  }
  uint32_t mode = 77;
  EXPECT_EQ(CMtAgentMsgHandler::ConvertNameToResolution(nullptr, mode), 0);
  EXPECT_EQ(mode, 77u);

  const AgtNmBufferFn res = &CMtAgentMsgHandler::GetResolutionName;
  const std::vector<AgtNmBufferRow> unknownModes = {
      {"mode", res, 0, nullptr, "[CMtAgentMsgHandler::GetResolutionName] [emVOM_HD_ORIGIN]"},
      {"mode", res, 5, nullptr, "[CMtAgentMsgHandler::GetResolutionName] [emVOM_HD_1080p_60hz]"},
      {"mode", res, 34, nullptr, "[CMtAgentMsgHandler::GetResolutionName] [emVOM_HD_4k3860x2160_60]"},
      {"mode", res, 35, nullptr, "[CMtAgentMsgHandler::GetResolutionName] []"},
  };
  RunBufferRows(unknownModes);
}

TEST_F(AgtNamesTest, VideoFormatNamesOfEveryFormatAndUnknownFormatsLogged) {
  const AgtNmBufferFn fmt = &CMtAgentMsgHandler::GetVideoFormtName;
  const std::vector<AgtNmBufferRow> rows = {
      {"format", fmt, 0, "H261", nullptr},
      {"format", fmt, 1, "H262", nullptr},
      {"format", fmt, 2, "H263", nullptr},
      {"format", fmt, 3, "H263+", nullptr},
      {"format", fmt, 4, "H264", nullptr},
      {"format", fmt, 5, "MPEG4", nullptr},
      {"format", fmt, 6, "H265", nullptr},
      {"format", fmt, 7, nullptr, "[CMtAgentMsgHandler::GetVideoFormtName] [emVEnd]"},
      {"format", fmt, 1000, nullptr, "[CMtAgentMsgHandler::GetVideoFormtName] []"},
  };
  RunBufferRows(rows);
}

TEST_F(AgtNamesTest, VideoPortTagsFixedForTheInnerCamerasElseConfiguredElseNull) {
  // Tags for the inner camera ports too: they are never read.
  mt::TMTVideoSrcTagList tags;
  const std::vector<std::pair<mt::EmMtVideoPort, const char*>> configured = {
      {mt::emMtVidInnerCamera2, "configured-33"},
      {mt::emMtVidHDMI1, "Document camera"},
      {mt::emMtVidHDMI1, "second HDMI1 tag"},
      {mt::emMtVidInnerCamera, "configured-2"},
      {mt::emMtVidVGA1, "PC"},
  };
  for (const auto& [port, tag] : configured) {
    mt::TMTVideoSrcTag* t = tags.add_video_tag_list();
    t->set_video_port_id(port);
    t->set_video_port_tag(tag);
  }

  const AgtNmBufferFn tag = &CMtAgentMsgHandler::GetVideoPortTagName;
  const std::vector<AgtNmBufferRow> unconfigured = {
      {"nothing configured", tag, 2, "InnerCamera", nullptr},
      {"nothing configured", tag, 7, "NULL", "CMtAgentMsgHandler::GetVideoPortTagName[emMtVidHDMI1] "},
  };
  const std::vector<AgtNmBufferRow> rows = {
      {"configured", tag, 2, "InnerCamera", nullptr},
      {"configured", tag, 33, "InnerCamera2", nullptr},
      {"configured", tag, 34, "InnerCamera3", nullptr},
      {"configured", tag, 35, "InnerCamera4", nullptr},
      {"configured", tag, 7, "Document camera", nullptr},  // the first entry of the port
      {"configured", tag, 15, "PC", nullptr},
      {"configured", tag, 8, "NULL", "CMtAgentMsgHandler::GetVideoPortTagName[emMtVidHDMI2] "},
      {"configured", tag, 0, "NULL", "CMtAgentMsgHandler::GetVideoPortTagName[emMtVidInvalid] "},
      {"configured", tag, 99, "NULL", "CMtAgentMsgHandler::GetVideoPortTagName[] "},
  };
  RunBufferRows(unconfigured);
  AgentFixture::Write("emHD_Cfg_VideoSrcTag", tags);
  RunBufferRows(rows);
}

TEST_F(AgtNamesTest, BufferLengthCountsItsLowEightBitsAndCutsTheName) {
  struct Row {
    const char* name;
    AgtNmBufferFn fn;
    uint32_t value;
    uint32_t len;
    const char* want;  // nullptr: the buffer keeps its content
  };
  const std::vector<Row> rows = {
      {"inner camera, length 4", &CMtAgentMsgHandler::GetVideoPortTagName, 2, 4, "Inn"},
      {"inner camera, length 260", &CMtAgentMsgHandler::GetVideoPortTagName, 2, 260, "Inn"},
      {"inner camera, length 12", &CMtAgentMsgHandler::GetVideoPortTagName, 2, 12, "InnerCamera"},
      {"inner camera, length 11", &CMtAgentMsgHandler::GetVideoPortTagName, 2, 11, "InnerCamer"},
      {"audio in, length 1", &AgtAudInPortName, 3, 1, ""},
      {"audio out, length 257", &AgtAudOutPortName, 2, 257, ""},
      {"audio in, length 256: no room", &AgtAudInPortName, 3, 256, nullptr},
      {"audio out, length 0: no room", &AgtAudOutPortName, 2, 0, nullptr},
      {"mode, length 6", &CMtAgentMsgHandler::GetResolutionName, 30, 6, "UXGA("},
      {"format, length 3", &CMtAgentMsgHandler::GetVideoFormtName, 3, 3, "H2"},
  };
  for (const Row& row : rows) {
    char buf[300];
    std::memset(buf, 'x', sizeof buf);
    std::memcpy(buf, "keep", 5);
    EXPECT_EQ(row.fn(row.value, buf, row.len), 1) << row.name;
    EXPECT_STREQ(buf, row.want != nullptr ? row.want : kAgtNmKeep) << row.name;
    const size_t used = std::strlen(buf) + 1;
    EXPECT_EQ(buf[std::max<size_t>(used, 5)], 'x') << row.name << ": written past the name";
  }

  // A null buffer: 0, whatever the value.
  const AgtNmBufferFn all[] = {&AgtAudInPortName, &AgtAudOutPortName, &CMtAgentMsgHandler::GetVideoPortTagName,
                               &CMtAgentMsgHandler::GetResolutionName, &CMtAgentMsgHandler::GetVideoFormtName};
  for (AgtNmBufferFn fn : all) {
    EXPECT_EQ(fn(2, nullptr, 64), 0);
    EXPECT_EQ(fn(1000, nullptr, 64), 0);
  }
}

// ---- texts from the configuration

TEST_F(AgtNamesTest, SipLinkProtocolFromTheConfiguredConnectionType) {
  struct Row {
    const char* name;
    bool store;
    uint32_t value;
    const char* want;
  };
  const std::vector<Row> rows = {
      {"nothing stored: type 0", false, 0, "udp"},
      {"0", true, 0, "udp"},
      {"1", true, 1, "tcp"},
      {"2", true, 2, "tls"},
      {"3", true, 3, "gm_tls"},
      {"4", true, 4, ""},
      {"65536", true, 65536, ""},
  };
  for (const Row& row : rows) {
    if (row.store) {
      mt::TU32 value;
      value.set_value(row.value);
      AgentFixture::Write("emMt_Cfg_SipConnection", value);
    }
    std::string text = kAgtNmKeep;
    EXPECT_EQ(AgtSipLinkProtocolText(text), 1) << row.name;
    EXPECT_EQ(text, row.want) << row.name;
  }
}

TEST_F(AgtNamesTest, CallProtocolFromTheConfiguredProtocol) {
  struct Row {
    const char* name;
    bool store;
    mt::EmConfProtocol value;
    const char* want;
  };
  const std::vector<Row> rows = {
      {"nothing stored", false, mt::emProtocolBegin, ""},
      {"h323", true, mt::em323, "h323"},
      {"sip", true, mt::emsip, "sip"},
      {"sat", true, mt::emsat, ""},
      {"tip", true, mt::emtip, ""},
      {"rtc", true, mt::emrtc, "rtc"},
      {"aliyun", true, mt::emaliyun, ""},
      {"begin", true, mt::emProtocolBegin, ""},
  };
  for (const Row& row : rows) {
    if (row.store) {
      mt::TMTCallerProtocol protocol;
      protocol.set_protocol(row.value);
      AgentFixture::Write("emMt_Cfg_CallProtocol", protocol);
    }
    std::string text = kAgtNmKeep;
    AgtCallProtocolText(text);
    EXPECT_EQ(text, row.want) << row.name;
  }
}

// ---- the local time text

TEST_F(AgtNamesTest, TimeTextIsTheLocalTimeAsYearMonthDayAndTime) {
  TZurLocalTime before{};
  ASSERT_EQ(ZurGetLocalTime(&before), 1);
  std::string text = "a text much longer than the time text, to be replaced";
  AgtMakeTimeText(text);
  TZurLocalTime after{};
  ASSERT_EQ(ZurGetLocalTime(&after), 1);

  std::smatch m;
  ASSERT_TRUE(std::regex_match(text, m, std::regex(R"((\d+)/(\d\d)/(\d\d):(\d\d):(\d\d):(\d\d))"))) << text;
  EXPECT_LE(text.size(), 30u);
  // The text lies between the two readings (the year and the month at least
  // equal one of them).
  const int year = std::stoi(m[1]);
  const int month = std::stoi(m[2]);
  EXPECT_TRUE(year == before.wYear || year == after.wYear) << text;
  EXPECT_TRUE(month == before.wMonth || month == after.wMonth) << text;
  EXPECT_GE(std::stoi(m[3]), 1);
  EXPECT_LE(std::stoi(m[3]), 31);
  EXPECT_LE(std::stoi(m[4]), 23);
  EXPECT_LE(std::stoi(m[5]), 59);
  EXPECT_LE(std::stoi(m[6]), 60);
}

}  // namespace agt_names_test
