// The NMS's commands at the agent: the network options, the address
// server's address and the first video output format applied through the
// bus and the data store and answered; the log package between the
// terminal service and the adapter up to the upload at the fake NMS; the
// packet capture's states.
//
// The exact records and the edge cases run with a fake in the adapter's
// place; the main paths run end to end through the real adapter and the
// fake NMS on loopback.

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "adp_fixture.h"
#include "agent/agent_app.h"
#include "agent/agent_handler.h"
#include "agent_fixture.h"
#include "mtbustest/scenario.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtpbtest/records.h"
#include "mtservicetest/service_fixture.h"
#include "nms/agt_records.h"
#include "nms/nms_events.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "zur/post.h"
#include "zurtest/scoped_env.h"
#include "zurtest/temp_dir.h"

namespace {

using agenttest::AdapterKind;
using agenttest::AgentFixture;

constexpr char kCmdTDevId[] = "dev-7";
constexpr char kCmdTDevType[] = "SKY";
constexpr char kCmdTMaySetAps[] = "MTSTACK_NMS_MAY_SET_APS";

// ---------------------------------------------------------------- helpers

template <size_t N>
void CmdTPut(char (&field)[N], std::string_view text) {
  std::memset(field, 0, N);
  if (!text.empty()) std::memcpy(field, text.data(), text.size() < N ? text.size() : N);
}

template <size_t N>
std::string CmdTText(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

template <class TCmd>
TCmd CmdTCommand(std::string_view cfg = {}) {
  TCmd cmd;
  std::memset(static_cast<void*>(&cmd), 0, sizeof cmd);
  CmdTPut(cmd.m_achDevId, kCmdTDevId);
  CmdTPut(cmd.m_achDevType, kCmdTDevType);
  if constexpr (requires { cmd.m_achCfg; }) CmdTPut(cmd.m_achCfg, cfg);
  return cmd;
}

// A record from its text form (a test failure when it does not parse).
template <class T>
T CmdTRecord(const std::string& text) {
  std::string error;
  std::unique_ptr<google::protobuf::Message> parsed =
      mtbustest::ParseBody({T::descriptor()->full_name(), text}, &error);
  EXPECT_NE(parsed, nullptr) << error;
  T rec;
  if (parsed != nullptr) rec.CopyFrom(*parsed);
  return rec;
}

// The configuration answer the fake adapter got last.
void CmdTExpectAnswer(const AgentFixture& fx, uint16_t event, const char* devId, uint32_t result) {
  const auto res = fx.AdpRecord<TAgtCfgResult>(event);
  EXPECT_EQ(fx.AdpLast(event).size(), sizeof(TAgtCfgResult));
  EXPECT_EQ(CmdTText(res.m_achDevId), devId);
  EXPECT_EQ(CmdTText(res.m_achDevType), devId[0] != '\0' ? kCmdTDevType : "");
  EXPECT_EQ(res.m_bResult, result);
}

// The agent logged in and the adapter registered at the fake NMS.
bool CmdTRegister(AgentFixture& fx) { return fx.LogIn().has_value(); }

// Runs the bus until the adapter logged `line` (it does so right before it
// sends what the agent gave it), then until idle.
bool CmdTUntilAdapterLogged(AgentFixture& fx, const std::string& line) {
  const bool seen = fx.Bus().RunUntil([&] { return fx.Log().Count(line) > 0; });
  fx.Bus().RunUntilIdle();
  return seen;
}

// ---------------------------------------------------------------- network options

enum CmdTOption { kCmdTFec, kCmdTAudio, kCmdTResend, kCmdTDecode, kCmdTOptions };

struct CmdTOptionInfo {
  const char* key;
  const char* request;
};
const CmdTOptionInfo kCmdTOptionInfo[kCmdTOptions] = {
    {"emMt_Cfg_FEC", ev::Ev_MT_BLL_SetFECCfg_Cmd},
    {"emMt_Cfg_AudioPrecedence", ev::Ev_MT_BLL_SetAudioPrecedenceCfg_Cmd},
    {"emMt_Cfg_LostPktResend", ev::Ev_MT_BLL_SetLostPktResendCfg_Cmd},
    {"emMt_Cfg_LoadAdaptiveVideo", ev::Ev_MT_BLL_SetLoadAdaptiveVideoCfg_Cmd},
};

// The stored record of an option; `written` false: what a key that holds
// nothing reads as.
std::unique_ptr<google::protobuf::Message> CmdTOptionRecord(int option, bool on, bool written) {
  switch (option) {
    case kCmdTFec: {
      auto fec = std::make_unique<mt::TMTFecInfo>();
      if (written) *fec = CmdTRecord<mt::TMTFecInfo>("fec_type: 2 pack_len: 1200 data_pack_num: 4");
      fec->set_is_enable(on);
      return fec;
    }
    case kCmdTResend: {
      auto prs = std::make_unique<mt::TPrsParam>();
      if (written) *prs = CmdTRecord<mt::TPrsParam>("first_time_span: 50 bUseSmoothSend: true");
      prs->set_enable(on);
      return prs;
    }
    default:
      return std::make_unique<mt::TBOOL32>(mtpbtest::Bool(on));
  }
}

struct CmdTNetRow {
  const char* name;
  bool written;                              // the four keys hold records
  bool before[kCmdTOptions];                 // stored flags
  uint32_t request[kCmdTOptions];            // the command's flags
  std::vector<int> posted;                   // options whose set request goes out, in order
  uint16_t len = sizeof(TAgtNetworkCfgCmd);  // content bytes the adapter posts
};

void PrintTo(const CmdTNetRow& row, std::ostream* os) { *os << row.name; }

const CmdTNetRow kCmdTNetRows[] = {
    {"NothingChangedAllOff", true, {false, false, false, false}, {0, 0, 0, 0}, {}},
    {"NothingChangedAllOn", true, {true, true, true, true}, {1, 1, 1, 1}, {}},
    {"FecTurnedOn", true, {false, false, false, false}, {1, 0, 0, 0}, {kCmdTFec}},
    {"AllTurnedOnInOrder",
     true,
     {false, false, false, false},
     {1, 1, 1, 1},
     {kCmdTFec, kCmdTAudio, kCmdTResend, kCmdTDecode}},
    {"AllTurnedOff", true, {true, true, true, true}, {0, 0, 0, 0}, {kCmdTFec, kCmdTAudio, kCmdTResend, kCmdTDecode}},
    {"OnlyTheDifferences", true, {true, false, true, false}, {1, 1, 0, 0}, {kCmdTAudio, kCmdTResend}},
    {"NonZeroIsOn", true, {false, false, false, false}, {0, 7, 0, 0}, {kCmdTAudio}},
    {"UnreadKeysAreOff", false, {false, false, false, false}, {1, 0, 0, 0}, {kCmdTFec}},
    // Only the first two flags arrived: the others read as zero.
    {"ShortContent",
     true,
     {true, true, true, true},
     {1, 1, 1, 1},
     {kCmdTFec, kCmdTDecode},
     static_cast<uint16_t>(offsetof(TAgtNetworkCfgCmd, m_tNetworkCfg) + 8)},
};

class AgentCommandsNetworkTest : public ::testing::TestWithParam<CmdTNetRow> {};

TEST_P(AgentCommandsNetworkTest, PostsOnlyTheChangedOptionsAndAnswersOne) {
  const CmdTNetRow& row = GetParam();
  AgentFixture fx({.adapter = AdapterKind::kFake});
  if (row.written) {
    for (int o = 0; o < kCmdTOptions; ++o) fx.Write(kCmdTOptionInfo[o].key, *CmdTOptionRecord(o, row.before[o], true));
  }
  auto cmd = CmdTCommand<TAgtNetworkCfgCmd>();
  cmd.m_tNetworkCfg.m_bFec = row.request[kCmdTFec];
  cmd.m_tNetworkCfg.m_bAudioFirst = row.request[kCmdTAudio];
  cmd.m_tNetworkCfg.m_bPktLossResend = row.request[kCmdTResend];
  cmd.m_tNetworkCfg.m_bDecodePayloadAuto = row.request[kCmdTDecode];
  fx.AdpNew();
  fx.FromAdp(EV_CONFIG_NETWORK_CMD, &cmd, row.len);

  // Each changed option's whole record, the flag set.
  for (int o : row.posted) {
    fx.Svc().Expect(kCmdTOptionInfo[o].request).With(*CmdTOptionRecord(o, !row.before[o], row.written));
  }
  fx.Svc().ExpectNothingElse();
  EXPECT_EQ(fx.AdpNew(), std::vector<uint16_t>{EV_CONFIG_NETWORK_NTF});
  CmdTExpectAnswer(fx, EV_CONFIG_NETWORK_NTF, kCmdTDevId, 1);
  EXPECT_EQ(fx.Log().Count("[CMtAgentMsgHandler::OnSetNetworkCmd] fec["), 1u);
}

INSTANTIATE_TEST_SUITE_P(Rows, AgentCommandsNetworkTest, ::testing::ValuesIn(kCmdTNetRows),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- address server

const char kCmdTApsList[] =
    R"(cur_index: 0 srv_addr_list { addr_type: emSrvAddrTypeCustom Domain: "aps.example.org" aps_login_ip: 0 )"
    R"(addr_alias: "main" is_ip_svr: false port: 443 })";
const char kCmdTApsListAtIp[] =
    R"(cur_index: 0 srv_addr_list { Domain: "" aps_login_ip: 50462986 addr_alias: "main" is_ip_svr: true )"
    R"(port: 443 })";
const char kCmdTApsListOfTwo[] =
    R"(cur_index: 1 srv_addr_list { Domain: "first.example.org" addr_alias: "first" port: 443 } )"
    R"(srv_addr_list { Domain: "second.example.org" addr_alias: "second" port: 8443 })";

enum class CmdTAnswer { kNone, kRefused, kApplied };

struct CmdTRegAddrRow {
  const char* name;
  const char* setting;  // MTSTACK_NMS_MAY_SET_APS; null: not set
  const char* stored;   // the list before; null: none stored
  std::string cfg;      // the command's text
  std::string after;    // the list after; empty: as before
  CmdTAnswer answer;
  const char* error;  // the ERROR line expected, or null
};

void PrintTo(const CmdTRegAddrRow& row, std::ostream* os) { *os << row.name; }

const CmdTRegAddrRow kCmdTRegAddrRows[] = {
    {"SettingUnsetLeavesTheList", nullptr, kCmdTApsList, "10.0.0.5", "", CmdTAnswer::kRefused, nullptr},
    {"SettingOtherThanOneLeavesTheList", "true", kCmdTApsList, "10.0.0.5", "", CmdTAnswer::kRefused, nullptr},
    {"SettingOffReadsNoList", "0", nullptr, "10.0.0.5", "", CmdTAnswer::kRefused, nullptr},
    {"Ipv4StoredInNetworkOrder", "1", kCmdTApsList, "10.0.0.5",
     R"(cur_index: 0 srv_addr_list { addr_type: emSrvAddrTypeCustom Domain: "" aps_login_ip: 83886090 )"
     R"(addr_alias: "main" is_ip_svr: true port: 443 })",
     CmdTAnswer::kApplied, nullptr},
    {"DomainStoredWithoutIp", "1", kCmdTApsListAtIp, "aps2.example.org",
     R"(cur_index: 0 srv_addr_list { Domain: "aps2.example.org" aps_login_ip: 0 addr_alias: "main" )"
     R"(is_ip_svr: false port: 443 })",
     CmdTAnswer::kApplied, nullptr},
    {"NoDottedIpv4IsADomain", "1", kCmdTApsListAtIp, "10.0.0.256",
     R"(cur_index: 0 srv_addr_list { Domain: "10.0.0.256" aps_login_ip: 0 addr_alias: "main" )"
     R"(is_ip_svr: false port: 443 })",
     CmdTAnswer::kApplied, nullptr},
    {"OnlyTheCurrentEntry", "1", kCmdTApsListOfTwo, "10.0.0.5",
     R"(cur_index: 1 srv_addr_list { Domain: "first.example.org" addr_alias: "first" port: 443 } )"
     R"(srv_addr_list { Domain: "" aps_login_ip: 83886090 addr_alias: "second" is_ip_svr: true port: 8443 })",
     CmdTAnswer::kApplied, nullptr},
    // A text that fills its field without a terminator is cut to 128.
    {"UnterminatedTextCut", "1", kCmdTApsList, std::string(129, 'a'),
     std::string(R"(cur_index: 0 srv_addr_list { addr_type: emSrvAddrTypeCustom Domain: ")") + std::string(128, 'a') +
         R"(" aps_login_ip: 0 addr_alias: "main" is_ip_svr: false port: 443 })",
     CmdTAnswer::kApplied, nullptr},
    {"EmptyTextRefused", "1", kCmdTApsList, "", "", CmdTAnswer::kRefused, nullptr},
    {"EmptyListRefused", "1", "cur_index: 0", "10.0.0.5", "", CmdTAnswer::kNone,
     "[CMtAgentMsgHandler::OnSetRegAddrCmd] dwAddrCnt <= 0"},
    {"NoListRefused", "1", nullptr, "10.0.0.5", "", CmdTAnswer::kNone,
     "[CMtAgentMsgHandler::OnSetRegAddrCmd] dwAddrCnt <= 0"},
    {"CurIndexPastTheListRefused", "1", R"(cur_index: 1 srv_addr_list { Domain: "aps.example.org" port: 443 })",
     "10.0.0.5", "", CmdTAnswer::kNone, "[CMtAgentMsgHandler::OnSetRegAddrCmd] dwAddrCnt <= 0"},
};

class AgentCommandsRegAddrTest : public ::testing::TestWithParam<CmdTRegAddrRow> {};

TEST_P(AgentCommandsRegAddrTest, StoresTheAddressOnlyWhenAllowed) {
  const CmdTRegAddrRow& row = GetParam();
  zurtest::ScopedEnv env;
  if (row.setting != nullptr) {
    env.Set(kCmdTMaySetAps, row.setting);
  } else {
    env.Unset(kCmdTMaySetAps);
  }
  AgentFixture fx({.adapter = AdapterKind::kFake});
  if (row.error != nullptr) fx.Log().ExpectError(row.error);
  const mt::TMtAPSSvrList before =
      row.stored != nullptr ? CmdTRecord<mt::TMtAPSSvrList>(row.stored) : mt::TMtAPSSvrList();
  if (row.stored != nullptr) fx.Write("emMt_Cfg_APSList", before);
  fx.AdpNew();

  auto cmd = CmdTCommand<TAgtRegAddrCfg>();
  std::memcpy(cmd.m_achCfg, row.cfg.data(),
              row.cfg.size() < sizeof cmd.m_achCfg ? row.cfg.size() : sizeof cmd.m_achCfg);
  fx.FromAdpRecord(EV_CONFIG_REG_ADDR_CMD, cmd);

  const mt::TMtAPSSvrList want = !row.after.empty() ? CmdTRecord<mt::TMtAPSSvrList>(row.after) : before;
  if (row.stored == nullptr && row.after.empty()) {
    std::string bytes;
    EXPECT_FALSE(mtservicetest::ServiceFixture::DsBytes("emMt_Cfg_APSList", &bytes)) << "a list was written";
  } else {
    const auto stored = fx.Read<mt::TMtAPSSvrList>("emMt_Cfg_APSList");
    EXPECT_EQ(mtbustest::DescribeWhole(stored), mtbustest::DescribeWhole(want));
    EXPECT_EQ(stored.SerializeAsString(), want.SerializeAsString());
  }
  if (row.answer == CmdTAnswer::kApplied) fx.Svc().Expect(ev::Ev_MT_SetAPSListCfg_Cmd).With(want);
  fx.Svc().ExpectNothingElse();

  if (row.answer == CmdTAnswer::kNone) {
    EXPECT_EQ(fx.AdpNew(), std::vector<uint16_t>{});
  } else {
    EXPECT_EQ(fx.AdpNew(), std::vector<uint16_t>{EV_CONFIG_REG_ADDR_NTF});
    CmdTExpectAnswer(fx, EV_CONFIG_REG_ADDR_NTF, kCmdTDevId, row.answer == CmdTAnswer::kApplied ? 1 : 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, AgentCommandsRegAddrTest, ::testing::ValuesIn(kCmdTRegAddrRows),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- first video output format

struct CmdTVideoRow {
  const char* name;
  std::string cfg;
  uint32_t mode;    // EmVideoOutPutMode set
  uint32_t result;  // of the answer
  bool content = true;
};

void PrintTo(const CmdTVideoRow& row, std::ostream* os) { *os << row.name; }

const CmdTVideoRow kCmdTVideoRows[] = {
    {"Known1080p60", "1080P_60fps", 6, 1},    {"Known4k", "4K(3840x2160)_30fps", 33, 1},
    {"KnownVga", "VGA(640x480)_60Hz", 18, 1}, {"CaseMattersUnknown", "1080p_60fps", 0, 0},
    {"EmptyTextUnknown", "", 0, 0},           {"NoContentUnknown", "", 0, 0, false},
};

class AgentCommandsVideoFormatTest : public ::testing::TestWithParam<CmdTVideoRow> {};

TEST_P(AgentCommandsVideoFormatTest, SetsTheModeAndAnswersWhetherItWasKnown) {
  const CmdTVideoRow& row = GetParam();
  AgentFixture fx({.adapter = AdapterKind::kFake});
  if (row.result == 0) {
    fx.Log().ExpectError("[CMtAgentMsgHandler::ConvertNameToResolution] pszName[" + row.cfg + "]");
  }
  fx.Write("emHD_Cfg_HDResOutput",
           CmdTRecord<mt::TMTVideoOutPortMode>("first_priom_video_res: emVOM_HD_1080p_30 first_priom_vga_res: 22 "
                                               "ass_video_res: emVOM_HD_720p_50"));
  fx.AdpNew();
  const auto cmd = CmdTCommand<TAgtVideoFormatCfg>(row.cfg);
  if (row.content) {
    fx.FromAdpRecord(EV_CONFIG_1ST_VIDEO_FORMAT_CMD, cmd);
  } else {
    fx.FromAdp(EV_CONFIG_1ST_VIDEO_FORMAT_CMD);
  }

  auto want = CmdTRecord<mt::TMTVideoOutPortMode>("first_priom_vga_res: 22 ass_video_res: emVOM_HD_720p_50");
  want.set_first_priom_video_res(static_cast<mt::EmVideoOutPutMode>(row.mode));
  fx.Svc().Expect(ev::Ev_MT_BLL_HD_SetHDResOutputCfg_Cmd).With(want);
  fx.Svc().ExpectNothingElse();
  EXPECT_EQ(fx.AdpNew(), std::vector<uint16_t>{EV_CONFIG_1ST_VIDEO_FORMAT_NTF});
  CmdTExpectAnswer(fx, EV_CONFIG_1ST_VIDEO_FORMAT_NTF, row.content ? kCmdTDevId : "", row.result);
}

INSTANTIATE_TEST_SUITE_P(Rows, AgentCommandsVideoFormatTest, ::testing::ValuesIn(kCmdTVideoRows),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- the commands through the adapter

struct CmdTNmsCmdRow {
  const char* name;
  const char* eventid;
  const char* overlay;                                            // over the fake's message
  const char* setting;                                            // MTSTACK_NMS_MAY_SET_APS; null: not set
  std::vector<std::pair<const char*, mtbustest::Body>> requests;  // at the service, in order
  const char* relayLine;                                          // the adapter's line before it sends the answer
  const char* answer;                                             // the answer's eventid
  int result;
};

void PrintTo(const CmdTNmsCmdRow& row, std::ostream* os) { *os << row.name; }

const CmdTNmsCmdRow kCmdTNmsCmdRows[] = {
    // The fake's command asks for packet-loss resend and FEC on.
    {"NetworkOptions",
     "EV_CONFIG_NETWORK_CMD",
     "{}",
     nullptr,
     {{ev::Ev_MT_BLL_SetFECCfg_Cmd, {"mt.TMTFecInfo", "is_enable: true"}},
      {ev::Ev_MT_BLL_SetLostPktResendCfg_Cmd, {"mt.TPrsParam", "enable: true"}}},
     "[CAgentAdpIns::OnSetNetwordNtf]",
     "EV_CONFIG_NETWORK_NTF",
     1},
    {"VideoFormat",
     "EV_CONFIG_1ST_VIDEO_FORMAT_CMD",
     R"({"cfg": "720P_60fps"})",
     nullptr,
     {{ev::Ev_MT_BLL_HD_SetHDResOutputCfg_Cmd,
       {"mt.TMTVideoOutPortMode", "first_priom_video_res: emVOM_HD_720p_60fps"}}},
     "[CAgentAdpIns::OnSetResOutputCfgNtf]",
     "EV_CONFIG_1ST_VIDEO_FORMAT_NTF",
     1},
    {"AddressRefusedByDefault",
     "EV_CONFIG_REG_ADDR_CMD",
     R"({"cfg": "10.0.0.5"})",
     nullptr,
     {},
     "[CAgentAdpIns::OnSetRegAddrNtf]",
     "EV_CONFIG_REG_ADDR_NTF",
     0},
    {"AddressStoredWhenAllowed",
     "EV_CONFIG_REG_ADDR_CMD",
     R"({"cfg": "10.0.0.5"})",
     "1",
     {{ev::Ev_MT_SetAPSListCfg_Cmd,
       {"mt.TMtAPSSvrList",
        R"(cur_index: 0 srv_addr_list { addr_type: emSrvAddrTypeCustom Domain: "" aps_login_ip: 83886090 )"
        R"(addr_alias: "main" is_ip_svr: true port: 443 })"}}},
     "[CAgentAdpIns::OnSetRegAddrNtf]",
     "EV_CONFIG_REG_ADDR_NTF",
     1},
};

class AgentCommandsFromNmsTest : public ::testing::TestWithParam<CmdTNmsCmdRow> {};

TEST_P(AgentCommandsFromNmsTest, ReachTheServiceAndAnswerTheNms) {
  const CmdTNmsCmdRow& row = GetParam();
  zurtest::ScopedEnv env;
  if (row.setting != nullptr) {
    env.Set(kCmdTMaySetAps, row.setting);
  } else {
    env.Unset(kCmdTMaySetAps);
  }
  AgentFixture fx;
  const auto list = CmdTRecord<mt::TMtAPSSvrList>(kCmdTApsList);
  fx.Write("emMt_Cfg_APSList", list);
  ASSERT_TRUE(CmdTRegister(fx));

  ASSERT_TRUE(fx.Nms().SendRequest(row.eventid, row.overlay));
  ASSERT_TRUE(CmdTUntilAdapterLogged(fx, row.relayLine)) << "no answer from the agent";
  for (const auto& [name, body] : row.requests) {
    std::string error;
    const std::unique_ptr<google::protobuf::Message> rec = mtbustest::ParseBody(body, &error);
    ASSERT_NE(rec, nullptr) << error;
    fx.Svc().Prepone(name).With(*rec);
  }
  for (const char* name : {ev::Ev_MT_BLL_SetFECCfg_Cmd, ev::Ev_MT_BLL_SetAudioPrecedenceCfg_Cmd,
                           ev::Ev_MT_BLL_SetLostPktResendCfg_Cmd, ev::Ev_MT_BLL_SetLoadAdaptiveVideoCfg_Cmd,
                           ev::Ev_MT_BLL_HD_SetHDResOutputCfg_Cmd, ev::Ev_MT_SetAPSListCfg_Cmd}) {
    fx.Svc().ExpectNone(name);
  }

  const std::optional<nmstest::NmsFrame> answer = fx.Nms().WaitFrame(row.answer);
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->json["devid"].asString(), "dev-1");
  // The fake NMS names the device as it registered (model 1 of the login).
  EXPECT_EQ(answer->json["devtype"].asString(), "ORB for Windows");
  EXPECT_EQ(answer->json["result"].asInt(), row.result);
  if (row.result == 0) {
    EXPECT_EQ(fx.Read<mt::TMtAPSSvrList>("emMt_Cfg_APSList").SerializeAsString(), list.SerializeAsString());
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, AgentCommandsFromNmsTest, ::testing::ValuesIn(kCmdTNmsCmdRows),
                         [](const auto& info) { return std::string(info.param.name); });

// The restart command has no effect: nothing reaches the service or the NMS.
TEST(AgentCommandsRestartTest, ChangesNothing) {
  AgentFixture fx({.adapter = AdapterKind::kFake});
  fx.Bus().RunUntilIdle();
  fx.Svc().Clear();
  fx.AdpNew();
  fx.FromAdp(EV_CONFIG_RESTART_CMD);
  fx.Svc().ExpectNothingElse();
  fx.Media().ExpectNothingElse();
  EXPECT_EQ(fx.AdpNew(), std::vector<uint16_t>{});
}

// ---------------------------------------------------------------- the log package

// A message of the terminal service with a request path and bodies.
template <class... TBody>
CMtMsg CmdTServiceMsg(const char* name, const std::vector<std::string>& path, const TBody&... bodies) {
  CMtMsg msg;
  msg.SetMsgId(name);
  (msg.AddBody(bodies), ...);
  msg.SetReqPath(path);
  return msg;
}

mt::TMTAgentPackFileState CmdTPackState(mt::EmAgentPackFileState state) {
  mt::TMTAgentPackFileState s;
  s.set_empackstate(state);
  return s;
}

TAgtLogFileInfo CmdTLogFile(std::string_view name, std::string_view dir) {
  TAgtLogFileInfo file;
  std::memset(&file, 0, sizeof file);
  CmdTPut(file.m_achFileName, name);
  CmdTPut(file.m_achDir, dir);
  return file;
}

// The adapter's events since the last check, with their contents.
struct CmdTEvent {
  uint16_t event;
  std::vector<uint8_t> content;
  bool operator==(const CmdTEvent&) const = default;
};
void PrintTo(const CmdTEvent& e, std::ostream* os) { *os << e.event << " (" << e.content.size() << " bytes)"; }

std::vector<CmdTEvent> CmdTAdpEvents(AgentFixture& fx) {
  std::vector<uint16_t> events = fx.AdpNew();
  std::vector<CmdTEvent> out;
  std::vector<mtbustest::RawReceived> all = fx.Adp().RawMessages();
  for (size_t i = all.size() - events.size(); i < all.size(); ++i) out.push_back({all[i].event, all[i].content});
  return out;
}

CmdTEvent CmdTBare(uint16_t event) { return {event, {}}; }

// The agent's key on the bus: an answer to one of its requests names it.
std::string CmdTAgentKey() { return std::to_string(kAgentIid) + "*0"; }

// An answer of the service addressed to the agent.
template <class... TBody>
CMtMsg CmdTAnswerToAgent(const char* name, const TBody&... bodies) {
  CMtMsg msg = CmdTServiceMsg(name, {}, bodies...);
  msg.SetSessionId(CmdTAgentKey());
  return msg;
}

// The agent's answer to the service's request: the requester's copy, then
// the subscriber's (the same fake), each with the request's path.
void CmdTExpectReply(AgentFixture& fx, const char* name, const google::protobuf::Message& body,
                     const std::vector<std::string>& path) {
  for (int copy = 0; copy < 2; ++copy) fx.Svc().Expect(name).With(body).WithPath(path);
}
CmdTEvent CmdTWithU32(uint16_t event, uint32_t value) { return {event, adptest::RecordBytes(value)}; }
CmdTEvent CmdTWithFile(uint16_t event, const TAgtLogFileInfo& file) { return {event, adptest::RecordBytes(file)}; }

TEST(AgentCommandsLogTest, DrivesThePackageBetweenServiceAndAdapter) {
  using namespace mtbustest::rows;
  AgentFixture fx({.adapter = AdapterKind::kFake});
  fx.Log().ExpectError("[CMtAgentMsgHandler::OnExportAllLogFileRsp] error [3] ");
  fx.Bus().RunUntilIdle();
  fx.AdpNew();
  const std::string longName(80, 'n');
  const std::string longDir(150, 'd');
  const auto events = [&](std::vector<CmdTEvent> want) { return [&fx, want] { EXPECT_EQ(CmdTAdpEvents(fx), want); }; };
  const auto send = [&](CMtMsg msg) {
    return [&fx, m = std::make_shared<CMtMsg>(std::move(msg))] { fx.Svc().Send(*m); };
  };
  const TAgtLogFileInfo file = CmdTLogFile("mtlog.zip", "/var/log/mt/");
  const std::string agentKey = CmdTAgentKey();

  const mtbustest::Row table[] = {
      Step("the NMS asks for the log", [&] { fx.FromAdp(EV_GETLOG_REQ); }),
      Step("the service is told to pack, without a body",
           [&] { fx.Svc().Expect(ev::Ev_MT_Agent_PackLog_Ntf).WithBodyCount(0); }),
      Step("nothing for the adapter yet", events({})),
      // A pack state goes back as the answer, unchanged.
      Step("packing", send(CmdTServiceMsg(ev::Ev_MT_Agent_PackFileState_Req, {"ui*1"}, CmdTPackState(mt::emPacking)))),
      Step("the state echoed",
           [&] { CmdTExpectReply(fx, ev::Ev_MT_Agent_PackFileState_Rsp, CmdTPackState(mt::emPacking), {"ui*1"}); }),
      Step("no refusal while packing", events({})),
      Send("mtservice", ev::Ev_MT_Agent_SetPackLogInfo_Cmd,
           {{"mt.TString", R"(value: "mtlog.zip")"}, {"mt.TString", R"(value: "/var/log/mt/")"}}),
      Step("the package named", events({CmdTWithFile(EV_GETLOG_FILE_ACK, file)})),
      // The acknowledgement carries the package, so the adapter keeps it for the upload.
      Send("mtservice", ev::Ev_MT_ExportAllLogFile_Rsp, {{"mt.TU32", "value: 0"}}).Session(agentKey),
      Step("acknowledged and uploaded", events({CmdTWithFile(EV_GETLOG_ACK, file), CmdTBare(EV_UPLOAD_LOG_CMD)})),
      Step("the service asks for the upload", send(CmdTServiceMsg(ev::Ev_MT_Agent_StartUploadLog_Req, {"ui*1"}))),
      Step("answered 0 along its path",
           [&] { CmdTExpectReply(fx, ev::Ev_MT_Agent_StartUploadLog_Rsp, mtpbtest::U32(0), {"ui*1"}); }),
      Step("uploaded", events({CmdTBare(EV_UPLOAD_LOG_CMD)})),
      Send("mtservice", ev::Ev_MT_ExportAllLogFile_Rsp, {{"mt.TU32", "value: 3"}}).Session(agentKey),
      Step("refused with the result", events({CmdTWithU32(EV_GETLOG_NACK, 3)})),
      Step("pack error", send(CmdTServiceMsg(ev::Ev_MT_Agent_PackFileState_Req, {}, CmdTPackState(mt::emPackError)))),
      Step("the error echoed",
           [&] { CmdTExpectReply(fx, ev::Ev_MT_Agent_PackFileState_Rsp, CmdTPackState(mt::emPackError), {}); }),
      Step("refused with reason 2", events({CmdTWithU32(EV_GETLOG_NACK, 2)})),
      // A new request forgets the earlier package.
      Step("the NMS asks again", [&] { fx.FromAdp(EV_GETLOG_REQ); }),
      Expect("mtservice", ev::Ev_MT_Agent_PackLog_Ntf),
      Send("mtservice", ev::Ev_MT_ExportAllLogFile_Rsp, {{"mt.TU32", "value: 0"}}).Session(agentKey),
      Step("acknowledged without a package", events({CmdTBare(EV_GETLOG_ACK), CmdTBare(EV_UPLOAD_LOG_CMD)})),
      // Texts are cut to their fields.
      Step("long texts",
           send(CmdTServiceMsg(ev::Ev_MT_Agent_SetPackLogInfo_Cmd, {}, mtpbtest::Str(longName), mtpbtest::Str(longDir)))),
      Step("cut to 64 and 128",
           events({CmdTWithFile(EV_GETLOG_FILE_ACK, CmdTLogFile(longName.substr(0, 64), longDir.substr(0, 128)))})),
      // Without both texts nothing is named.
      Send("mtservice", ev::Ev_MT_Agent_SetPackLogInfo_Cmd, {{"mt.TString", R"(value: "only.zip")"}}),
      Send("mtservice", ev::Ev_MT_ExportAllLogFile_Rsp).Session(agentKey),
      Send("mtservice", ev::Ev_MT_Agent_PackFileState_Req),
      Step("nothing for the adapter", events({})),
      Step("nothing for the service", [&] { fx.Svc().ExpectNothingElse(); }),
  };
  fx.Scenario().Run(table);
}

// The log road end to end: the fake NMS asks, the agent has the service
// pack, the service names the package and has it uploaded (by its export
// answer or its upload request), the adapter uploads it to the fake's
// endpoint and reports the progress; or a refusal reaches the NMS.
enum class CmdTLogRoad { kExportAnswer, kUploadRequest, kExportError, kPackError };

struct CmdTLogRoadRow {
  const char* name;
  CmdTLogRoad road;
  int reasoncode;  // of "EV_GETLOG_NACK"; -1: the upload goes through
};

void PrintTo(const CmdTLogRoadRow& row, std::ostream* os) { *os << row.name; }

const CmdTLogRoadRow kCmdTLogRoadRows[] = {
    {"ExportAnswerUploads", CmdTLogRoad::kExportAnswer, -1},
    {"UploadRequestUploads", CmdTLogRoad::kUploadRequest, -1},
    {"ExportErrorRefused", CmdTLogRoad::kExportError, 5},
    {"PackErrorRefused", CmdTLogRoad::kPackError, 2},
};

constexpr char kCmdTLogBytes[] = "PK\x03\x04 terminal log package\n\x01 end";
constexpr char kCmdTUploadDone[] = "[CAgentAdpIns::OnUploadLogCmd]AgentAdpHttpCallBack success, pParam = 29027";

class AgentCommandsLogRoadTest : public ::testing::TestWithParam<CmdTLogRoadRow> {};

TEST_P(AgentCommandsLogRoadTest, ReachesTheNms) {
  const CmdTLogRoadRow& row = GetParam();
  zurtest::TempDir dir("agent_log");
  ASSERT_FALSE(dir.path().empty());
  std::ofstream(dir.path() + "/mtlog.zip", std::ios::binary) << std::string(kCmdTLogBytes, sizeof kCmdTLogBytes - 1);
  zurtest::ScopedEnv env;
  AgentFixture fx;
  env.Set("MTSTACK_NMS_UPLOAD_PORT", std::to_string(fx.Nms().HttpPort()));
  if (row.road == CmdTLogRoad::kExportError)
    fx.Log().ExpectError("[CMtAgentMsgHandler::OnExportAllLogFileRsp] error [5] ");
  ASSERT_TRUE(CmdTRegister(fx));

  ASSERT_TRUE(fx.Nms().SendRequest("EV_GETLOG_REQ"));
  ASSERT_TRUE(fx.Svc().Await(ev::Ev_MT_Agent_PackLog_Ntf).WithBodyCount(0).Found());

  if (row.road == CmdTLogRoad::kPackError) {
    fx.Svc().Send(ev::Ev_MT_Agent_PackFileState_Req, CmdTPackState(mt::emPackError));
    fx.Bus().RunUntilIdle();
    fx.Svc().Prepone(ev::Ev_MT_Agent_PackFileState_Rsp).With(CmdTPackState(mt::emPackError));
  } else {
    fx.Svc().Send(
        CmdTServiceMsg(ev::Ev_MT_Agent_SetPackLogInfo_Cmd, {}, mtpbtest::Str("mtlog.zip"), mtpbtest::Str(dir.path() + "/")));
    fx.Bus().RunUntilIdle();
    const std::optional<nmstest::NmsFrame> ack = fx.Nms().WaitFrame("EV_GETLOG_ACK");
    ASSERT_TRUE(ack.has_value());
    EXPECT_EQ(ack->json["url"].asString(), "/upload/mtlog.zip");
    EXPECT_EQ(ack->json["devid"].asString(), "dev-1");
    if (row.road == CmdTLogRoad::kUploadRequest) {
      fx.Svc().Send(CmdTServiceMsg(ev::Ev_MT_Agent_StartUploadLog_Req, {"ui*1"}));
      fx.Bus().RunUntilIdle();
      fx.Svc().Prepone(ev::Ev_MT_Agent_StartUploadLog_Rsp).With(mtpbtest::U32(0)).WithPath({"ui*1"});
    } else {
      fx.Svc().Send(
          CmdTAnswerToAgent(ev::Ev_MT_ExportAllLogFile_Rsp, mtpbtest::U32(row.road == CmdTLogRoad::kExportError ? 5 : 0)));
      fx.Bus().RunUntilIdle();
    }
  }

  if (row.reasoncode >= 0) {
    const std::optional<nmstest::NmsFrame> nack = fx.Nms().WaitFrame("EV_GETLOG_NACK");
    ASSERT_TRUE(nack.has_value());
    EXPECT_EQ(nack->json["reasoncode"].asInt(), row.reasoncode);
    EXPECT_EQ(nack->json["devid"].asString(), "dev-1");
    // The adapter sends in order: nothing was acknowledged or uploaded before.
    for (const nmstest::NmsFrame& frame : fx.Nms().Frames()) {
      EXPECT_NE(frame.eventid, "EV_LOG_UPLOAD_PROGRESS_NTF");
      if (row.road == CmdTLogRoad::kPackError) {
        EXPECT_NE(frame.eventid, "EV_GETLOG_ACK");
      }
    }
    EXPECT_TRUE(fx.Nms().Uploads().empty());
    return;
  }

  if (row.road == CmdTLogRoad::kExportAnswer) {
    // The export's acknowledgement names the same package.
    const std::optional<nmstest::NmsFrame> again = fx.Nms().WaitFrame("EV_GETLOG_ACK");
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->json["url"].asString(), "/upload/mtlog.zip");
  }
  const std::optional<nmstest::NmsUpload> upload = fx.Nms().WaitUpload();
  ASSERT_TRUE(upload.has_value());
  EXPECT_EQ(upload->path, "/upload/mtlog.zip");
  EXPECT_EQ(upload->verdict, "ok");
  EXPECT_EQ(upload->Field("devid"), "dev-1");
  EXPECT_EQ(upload->Field("size"), std::to_string(sizeof kCmdTLogBytes - 1));
  EXPECT_EQ(upload->file, std::string(kCmdTLogBytes, sizeof kCmdTLogBytes - 1));
  ASSERT_TRUE(CmdTUntilAdapterLogged(fx, kCmdTUploadDone));
  const std::optional<nmstest::NmsFrame> progress = fx.Nms().WaitFrame("EV_LOG_UPLOAD_PROGRESS_NTF");
  ASSERT_TRUE(progress.has_value());
  EXPECT_EQ(progress->json["progress"].asInt(), 100);
  EXPECT_EQ(progress->json["devid"].asString(), "dev-1");
  for (const nmstest::NmsFrame& frame : fx.Nms().Frames()) EXPECT_NE(frame.eventid, "EV_GETLOG_NACK");
}

INSTANTIATE_TEST_SUITE_P(Rows, AgentCommandsLogRoadTest, ::testing::ValuesIn(kCmdTLogRoadRows),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- packet capture

void CmdTStartCapture(AgentFixture& fx, const std::string& card) {
  fx.FromAdp(EV_PACKETCAPTURE_START_REQ, card.data(), static_cast<uint16_t>(card.size()));
}

TEST(AgentCommandsCaptureTest, AsksForTheCardByItsName) {
  struct CmdTCardRow {
    const char* name;
    std::string card;
    uint32_t id;
  };
  const CmdTCardRow rows[] = {
      {"FirstCard", "eth0", 4},
      {"SecondCard", "eth1", 5},
      {"OtherCard", "eth2", 0},
      {"UpperCase", "ETH0", 0},
      {"TrailingBlank", "eth0 ", 0},
      {"NoName", "", 0},
      {"NulEndsTheName", std::string("eth1\0x", 6), 5},
  };
  AgentFixture fx({.adapter = AdapterKind::kFake});
  fx.Bus().RunUntilIdle();
  for (const CmdTCardRow& row : rows) {
    SCOPED_TRACE(row.name);
    CmdTStartCapture(fx, row.card);
    fx.Svc().Expect(ev::Ev_MT_GetStartNetCapture_Cmd).With(mtpbtest::U32(row.id));
    fx.Svc().ExpectNothingElse();
    EXPECT_EQ(fx.AdpNew(), std::vector<uint16_t>{});
  }
  fx.FromAdp(EV_PACKETCAPTURE_STOP_REQ);
  fx.Svc().Expect(ev::Ev_MT_StopNetCapture_Cmd).WithBodyCount(0);
  EXPECT_EQ(fx.AdpNew(), std::vector<uint16_t>{});
}

struct CmdTCaptureStateRow {
  const char* name;
  bool running;                 // emHD_Rt_NetCaping
  uint32_t result;              // of Ev_MT_NetCaptureState_Ntf
  std::vector<CmdTEvent> sent;  // to the adapter
  bool stillStarted;            // a later state is still taken
  int errorReason;              // the ERROR line's number; -1: none
};

void PrintTo(const CmdTCaptureStateRow& row, std::ostream* os) { *os << row.name; }

const CmdTCaptureStateRow kCmdTCaptureStateRows[] = {
    {"StartedRunning", true, 0, {CmdTBare(EV_PACKETCAPTURE_START_ACK)}, true, -1},
    {"StartedRunningSix", true, 6, {CmdTBare(EV_PACKETCAPTURE_START_ACK)}, true, -1},
    {"StoppedUploads",
     false,
     0,
     {CmdTBare(EV_PACKETCAPTURE_STOP_ACK), CmdTBare(EV_UPLOAD_PACKETCAPTURE_CMD)},
     false,
     -1},
    {"StoppedSixUploads",
     false,
     6,
     {CmdTBare(EV_PACKETCAPTURE_STOP_ACK), CmdTBare(EV_UPLOAD_PACKETCAPTURE_CMD)},
     false,
     -1},
    {"RefusedRunning", true, 7, {CmdTWithU32(EV_PACKETCAPTURE_START_NACK, 6)}, false, 6},
    {"RefusedNotRunning", false, 7, {CmdTWithU32(EV_PACKETCAPTURE_START_NACK, 6)}, false, 6},
    {"FailedWhileRunning", true, 3, {CmdTWithU32(EV_PACKETCAPTURE_START_NACK, 3)}, false, 3},
    {"FailedNotRunning", false, 3, {CmdTWithU32(EV_PACKETCAPTURE_STOP_NACK, 3)}, false, 3},
};

class AgentCommandsCaptureStateTest : public ::testing::TestWithParam<CmdTCaptureStateRow> {};

TEST_P(AgentCommandsCaptureStateTest, AnswersByResultAndCaptureState) {
  const CmdTCaptureStateRow& row = GetParam();
  AgentFixture fx({.adapter = AdapterKind::kFake});
  if (row.errorReason >= 0) {
    fx.Log().ExpectError("[CMtAgentMsgHandler::OnNetCaptureStateNtf] error [" + std::to_string(row.errorReason) + "] ");
  }
  fx.Bus().RunUntilIdle();
  fx.Svc().Clear();

  // Before any start request a state is ignored.
  fx.Write("emHD_Rt_NetCaping", mtpbtest::Bool(row.running));
  fx.Svc().Send(ev::Ev_MT_NetCaptureState_Ntf, mtpbtest::U32(row.result));
  fx.Bus().RunUntilIdle();
  EXPECT_EQ(CmdTAdpEvents(fx), std::vector<CmdTEvent>{});
  EXPECT_EQ(fx.Log().Count("[CMtAgentMsgHandler::OnNetCaptureStateNtf] m_bStartNetCap false"), 1u);

  CmdTStartCapture(fx, "eth0");
  fx.Svc().Expect(ev::Ev_MT_GetStartNetCapture_Cmd).With(mtpbtest::U32(4));
  fx.Svc().Send(ev::Ev_MT_NetCaptureState_Ntf, mtpbtest::U32(row.result));
  fx.Bus().RunUntilIdle();
  EXPECT_EQ(CmdTAdpEvents(fx), row.sent);
  EXPECT_EQ(
      fx.Log().Count(std::string("[CMtAgentMsgHandler::OnNetCaptureStateNtf] dwRes[") + std::to_string(row.result) +
                     "], emHD_Rt_NetCaping[" + (row.running ? "true" : "false") + "]"),
      1u);

  // A later state: taken while the capture stands, else ignored.
  fx.Write("emHD_Rt_NetCaping", mtpbtest::Bool(true));
  fx.Svc().Send(ev::Ev_MT_NetCaptureState_Ntf, mtpbtest::U32(0));
  fx.Bus().RunUntilIdle();
  EXPECT_EQ(CmdTAdpEvents(fx),
            row.stillStarted ? std::vector<CmdTEvent>{CmdTBare(EV_PACKETCAPTURE_START_ACK)} : std::vector<CmdTEvent>{});
  EXPECT_EQ(fx.Log().Count("[CMtAgentMsgHandler::OnNetCaptureStateNtf] m_bStartNetCap false"),
            row.stillStarted ? 1u : 2u);
  fx.Svc().ExpectNothingElse();
}

INSTANTIATE_TEST_SUITE_P(Rows, AgentCommandsCaptureStateTest, ::testing::ValuesIn(kCmdTCaptureStateRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AgentCommandsCaptureTest, ExportAnswerUploadsOrRefusesTheStop) {
  AgentFixture fx({.adapter = AdapterKind::kFake});
  fx.Log().ExpectError("[CMtAgentMsgHandler::OnExportNetCaptureRsp] error [4] ");
  fx.Bus().RunUntilIdle();
  fx.AdpNew();
  fx.Svc().Send(CmdTAnswerToAgent(ev::Ev_MT_ExportNetCapture_Rsp, mtpbtest::U32(0)));
  fx.Bus().RunUntilIdle();
  EXPECT_EQ(CmdTAdpEvents(fx), std::vector<CmdTEvent>{CmdTBare(EV_UPLOAD_PACKETCAPTURE_CMD)});
  EXPECT_EQ(fx.Log().Count("[CMtAgentMsgHandler::OnExportNetCaptureRsp] success"), 1u);
  fx.Svc().Send(CmdTAnswerToAgent(ev::Ev_MT_ExportNetCapture_Rsp, mtpbtest::U32(4)));
  fx.Bus().RunUntilIdle();
  EXPECT_EQ(CmdTAdpEvents(fx), std::vector<CmdTEvent>{CmdTWithU32(EV_PACKETCAPTURE_STOP_NACK, 4)});
  fx.Svc().Send(CmdTAnswerToAgent(ev::Ev_MT_ExportNetCapture_Rsp));  // no result: not taken
  fx.Svc().Send(ev::Ev_MT_NetCaptureState_Ntf);
  fx.Bus().RunUntilIdle();
  EXPECT_EQ(CmdTAdpEvents(fx), std::vector<CmdTEvent>{});
}

// The pack state goes back under the answer's name with the request's
// user data, sequence and path, whatever the state and whoever asked (the
// bus stamps every delivered message with its poster's session key).
TEST(AgentCommandsLogTest, ThePackStateAnswerKeepsTheSessionAndTheUserData) {
  AgentFixture fx({.adapter = AdapterKind::kFake});
  mtbustest::FakePeer asker = fx.Bus().Fake("packasker");
  struct Row {
    const char* name;
    bool fromService;  // else from the other asker
    mt::EmAgentPackFileState state;
    const char* userData;
    uint32_t seq;
  };
  const Row rows[] = {
      {"packing, from the service", true, mt::emPacking, "req-41", 41},
      {"pack error, from another asker", false, mt::emPackError, "{\"ctx\":2}", 0},
      {"packing, no user data", false, mt::emPacking, "", 9},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    mtbustest::FakePeer& from = row.fromService ? fx.Svc() : asker;
    CMtMsg req = CmdTServiceMsg(ev::Ev_MT_Agent_PackFileState_Req, {"ui*1"}, CmdTPackState(row.state));
    req.SetUserData(row.userData);
    req.SetSeqId(row.seq);
    from.Send(req);
    fx.Bus().RunUntilIdle();
    size_t copies = 0;
    for (mtbustest::FakePeer* peer : {&fx.Svc(), &asker}) {
      for (const std::string& name : peer->PendingNames()) {
        if (name != ev::Ev_MT_Agent_PackFileState_Rsp) continue;
        mtbustest::Expectation rsp = peer->Prepone(ev::Ev_MT_Agent_PackFileState_Rsp);
        ++copies;
        rsp.With(CmdTPackState(row.state)).WithUserData(row.userData).WithPath({"ui*1"});
        EXPECT_EQ(rsp.Msg().GetSeqId(), row.seq);
      }
    }
    EXPECT_GE(copies, 1u);
    (void)fx.AdpNew();
  }
}

// An event without content prints the copy's own line, and the command
// still runs on the zeroed record.
TEST(AgentCommandsNullTest, AnEmptyContentPrintsTheCopysLine) {
  AgentFixture fx({.adapter = AdapterKind::kFake});
  fx.Bus().RunUntilIdle();
  CMtAgentMsgHandler* h = CMtAgentMsgHandler::GetInstance();
  ASSERT_NE(h, nullptr);
  CMessage empty{};
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(h->OnSetNetworkCmd(&empty), 1);
  const std::string console = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(console.find("SAFE_MEMCPY Invalid Param(pDst:"), std::string::npos) << console;
  fx.Bus().RunUntilIdle();
  EXPECT_EQ(fx.AdpNew(), std::vector<uint16_t>{EV_CONFIG_NETWORK_NTF});
  const auto res = fx.AdpRecord<TAgtCfgResult>(EV_CONFIG_NETWORK_NTF);
  EXPECT_EQ(res.m_achDevId[0], '\0');
  EXPECT_EQ(res.m_bResult, 1u);
}

// ---------------------------------------------------------------- null messages

TEST(AgentCommandsNullTest, CommandsAreTakenOrNotAsTheirContract) {
  AgentFixture fx({.adapter = AdapterKind::kFake});
  fx.Bus().RunUntilIdle();
  CMtAgentMsgHandler* h = CMtAgentMsgHandler::GetInstance();
  ASSERT_NE(h, nullptr);
  struct CmdTNullRow {
    const char* name;
    std::function<uint32_t()> call;
    uint32_t taken;
    const char* error;  // the ERROR line, or null
  };
  const CmdTNullRow rows[] = {
      {"VideoFormat", [&] { return static_cast<uint32_t>(h->OnSetResOutputCfgCmd(nullptr)); }, 1,
       "[CMtAgentMsgHandler::OnSetResOutputCfgCmd] pcMsg is null"},
      {"RegAddr", [&] { return static_cast<uint32_t>(h->OnSetRegAddrCmd(nullptr)); }, 1,
       "[CMtAgentMsgHandler::OnSetRegAddrCmd] pcMsg is null"},
      {"Network", [&] { return static_cast<uint32_t>(h->OnSetNetworkCmd(nullptr)); }, 1,
       "[CMtAgentMsgHandler::OnSetNetworkCmd] pcMsg is null"},
      {"CaptureStart", [&] { return static_cast<uint32_t>(h->OnPacketCaptureStartReq(nullptr)); }, 0, nullptr},
      {"PackLogInfo", [&] { return h->OnSetPackLogInfoCmd(nullptr, 0, 0); }, 1, nullptr},
      {"PackFileState", [&] { return h->OnPackFileStateReq(nullptr, 0, 0); }, 0, nullptr},
      {"ExportAllLog", [&] { return h->OnExportAllLogFileRsp(nullptr, 0, 0); }, 0, nullptr},
      {"CaptureState", [&] { return h->OnNetCaptureStateNtf(nullptr, 0, 0); }, 0, nullptr},
  };
  for (const CmdTNullRow& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.error != nullptr) fx.Log().ExpectError(row.error);
    const std::string errorsBefore = fx.Log().Errors();
    EXPECT_EQ(row.call(), row.taken);
    if (row.error != nullptr) {
      EXPECT_EQ(fx.Log().Count(row.error), 1u);
    } else {
      EXPECT_EQ(fx.Log().Errors(), errorsBefore);
    }
  }
  fx.Bus().RunUntilIdle();
  EXPECT_EQ(fx.AdpNew(), std::vector<uint16_t>{});
  fx.Svc().ExpectNothingElse();
}

}  // namespace
