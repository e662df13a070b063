// The NMS frame: one frame written whole, the limits of a sent frame, and the
// reassembly of received bytes into texts and what each text becomes (the
// events posted to the adapter's instance and to the agent).

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "adp/agentadp_ins.h"
#include "adp_fixture.h"
#include "mtbustest/bus_harness.h"
#include "nms/nms_codec.h"
#include "nmstest/fake_nms.h"

namespace {

using adptest::Posted;
using adptest::RecordBytes;
using adptest::TextBytes;
using nmstest::FakeNms;

// ---- sending

struct SendRow {
  const char* name;
  uint32_t textLen;
  int result;
  uint32_t wireBytes;
};

class AdpSendTest : public ::testing::TestWithParam<SendRow> {};

TEST_P(AdpSendTest, WholeFrameOrNothing) {
  const SendRow& row = GetParam();
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  auto ins = std::make_unique<CAgentAdpIns>();
  ins->m_hNMSNode = static_cast<uint32_t>(fds[0]);
  const std::string text(row.textLen, 'x');
  EXPECT_EQ(ins->SendMsg2Nms(text), row.result);
  ins->m_hNMSNode = 0;
  ::shutdown(fds[0], SHUT_WR);
  std::string got;
  char buf[8192];
  for (ssize_t n; (n = ::read(fds[1], buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
  ::close(fds[0]);
  ::close(fds[1]);
  ASSERT_EQ(got.size(), row.wireBytes);
  if (row.wireBytes) {
    EXPECT_EQ(got, FakeNms::Frame(text));
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, AdpSendTest,
                         ::testing::Values(SendRow{"Largest", 24572, 1, 24576}, SendRow{"OneOver", 24573, 0, 0},
                                           SendRow{"Empty", 0, 0, 0}, SendRow{"Small", 10, 1, 14}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AdpSend, NoSocketSendsNothing) {
  auto ins = std::make_unique<CAgentAdpIns>();
  EXPECT_EQ(ins->SendMsg2Nms(std::string("{\"eventid\":\"EV_HEARTBEAT_REQ\"}")), 0);
  EXPECT_EQ(ins->SendMsg2Nms(nullptr, 5), 0);
}

// ---- receiving

constexpr uint32_t kSockA = 41;
constexpr uint32_t kSockB = 42;

// One read of the receive task: a socket, its session, the bytes (or a close).
struct Read {
  uint32_t sock;
  std::string bytes;  // empty: the peer closed
  uint32_t session = 7;
};

struct RxRow {
  const char* name;
  std::vector<Read> reads;
  std::vector<Posted> posts;  // in order, to the adapter (self) and the agent
  std::vector<size_t> postsAfterRead = {};  // posts seen after each read (when given)
};

std::string Text(const char* eventid) { return std::string("{\"eventid\":\"") + eventid + "\"}"; }

const std::string kAck = Text("EV_REG_ACK");
const std::string kHbAck = Text("EV_HEARTBEAT_ACK");
std::string Padded(const std::string& text, size_t size) { return text.substr(0, text.size() - 1) + std::string(size - text.size(), ' ') + "}"; }

std::vector<RxRow> RxRows() {
  const std::string ack = FakeNms::Frame(kAck);
  const std::string hb = FakeNms::Frame(kHbAck);
  const std::string big = FakeNms::Frame(Padded(kAck, 20000));
  return {
      {"TwoFramesInOneRead", {{kSockA, ack + hb}}, {Posted::Self(EV_REG_ACK), Posted::Self(EV_HEARTBEAT_ACK)}},
      {"SplitOverThreeReads",
       {{kSockA, ack.substr(0, 2)}, {kSockA, ack.substr(2, 9)}, {kSockA, ack.substr(11)}},
       {Posted::Self(EV_REG_ACK)},
       {0, 0, 1}},
      {"LengthThenText", {{kSockA, ack.substr(0, 4)}, {kSockA, ack.substr(4)}}, {Posted::Self(EV_REG_ACK)}, {0, 1}},
      {"ZeroLengthTakenWhenMoreFollows",
       {{kSockA, FakeNms::Frame("")}, {kSockA, ack}},
       {Posted::Self(EV_REG_ACK)},
       {0, 1}},
      {"FramesStraddlingTheBuffer", {{kSockA, big + big + big + ack}},
       {Posted::Self(EV_REG_ACK), Posted::Self(EV_REG_ACK), Posted::Self(EV_REG_ACK), Posted::Self(EV_REG_ACK)}},
      {"NotJsonDropped",
       {{kSockA, FakeNms::Frame("not json") + FakeNms::Frame("{\"eventid\":5}") + ack}},
       {Posted::Self(EV_REG_ACK)}},
      {"UnknownEventDropped", {{kSockA, FakeNms::Frame(Text("EV_SETHBTIME_CMD")) + ack}}, {Posted::Self(EV_REG_ACK)}},
      {"OversizedLengthEndsTheConnection",
       {{kSockA, std::string("\x00\x00\x80\x01", 4) + "abc"}, {kSockA, ack}, {kSockA, ""}},
       {Posted::Self(EV_DISCONNECTED_IND, RecordBytes(kSockA))},
       {1, 1, 1}},
      {"CloseResetsTheStream",
       {{kSockA, ack.substr(0, 10)}, {kSockA, ""}, {kSockA, ack}},
       {Posted::Self(EV_DISCONNECTED_IND, RecordBytes(kSockA)), Posted::Self(EV_REG_ACK)}},
      {"OtherSocketResetsTheStream", {{kSockA, ack.substr(0, 10)}, {kSockB, ack}}, {Posted::Self(EV_REG_ACK)}},
      {"NewSessionOnTheSameSocketResetsTheStream",
       {{kSockA, ack.substr(0, 10), 7}, {kSockA, ack, 8}},
       {Posted::Self(EV_REG_ACK)}},
  };
}

class AdpRxTest : public ::testing::TestWithParam<RxRow> {
 protected:
  void SetUp() override { CAgentAdpIns::ResetReassembly(); }
  void TearDown() override { CAgentAdpIns::ResetReassembly(); }
  adptest::PostSinks sinks_;
  adptest::AdpLog log_;
};

TEST_P(AdpRxTest, Reassembly) {
  const RxRow& row = GetParam();
  std::vector<Posted> all;
  for (size_t i = 0; i < row.reads.size(); ++i) {
    const Read& r = row.reads[i];
    std::string bytes = r.bytes;
    CAgentAdpIns::CBDataCallBack(r.sock, r.session, reinterpret_cast<uint8_t*>(bytes.data()),
                                 static_cast<int32_t>(bytes.size()));
    for (Posted& p : sinks_.Collect()) all.push_back(std::move(p));
    if (!row.postsAfterRead.empty()) {
      EXPECT_EQ(all.size(), row.postsAfterRead[i]) << "after read " << i;
    }
  }
  EXPECT_EQ(all, row.posts);
}

INSTANTIATE_TEST_SUITE_P(Rows, AdpRxTest, ::testing::ValuesIn(RxRows()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- what each text of the NMS becomes

struct ParseRow {
  const char* name;
  std::string text;
  std::vector<Posted> posts;
};

template <class T, bool (*Parse)(std::string_view, T&)>
std::vector<uint8_t> Parsed(const std::string& text) {
  T rec{};
  EXPECT_TRUE(Parse(text, rec)) << text;
  return RecordBytes(rec);
}

std::vector<ParseRow> ParseRows() {
  const std::string getlog =
      R"({"eventid":"EV_GETLOG_REQ","devid":"d1","devtype":"t1","file_server_upload_dir":"/upload/","key":"k"})";
  const std::string video = R"({"eventid":"EV_CONFIG_1ST_VIDEO_FORMAT_CMD","devid":"d1","devtype":"t1","cfg":"1080P"})";
  const std::string regaddr = R"({"eventid":"EV_CONFIG_REG_ADDR_CMD","devid":"d1","devtype":"t1","cfg":"10.0.0.1"})";
  const std::string network =
      R"({"eventid":"EV_CONFIG_NETWORK_CMD","devid":"d1","devtype":"t1","cfg":{"fec":1,"audio_first":0}})";
  const std::string media =
      R"({"eventid":"EV_MEDIA_COLLECT_CONFIG_CMD","operate":"start","config":{"media":"video","codec":"h264","interval":"5s"}})";
  TAgtUploadReq upload{};
  std::snprintf(upload.m_achDevId, sizeof upload.m_achDevId, "d1");
  std::snprintf(upload.m_achDevType, sizeof upload.m_achDevType, "t1");
  std::snprintf(upload.m_achUploadDir, sizeof upload.m_achUploadDir, "/upload/");
  std::snprintf(upload.m_achKey, sizeof upload.m_achKey, "k");
  return {
      {"RegAck", Text("EV_REG_ACK"), {Posted::Self(EV_REG_ACK)}},
      {"HeartbeatAck", Text("EV_HEARTBEAT_ACK"), {Posted::Self(EV_HEARTBEAT_ACK)}},
      {"RegNack", R"({"eventid":"EV_REG_NACK","reasoncode":17})",
       {Posted::Self(EV_REG_NACK, RecordBytes(uint32_t{17}))}},
      {"PfmInfoReq", R"({"eventid":"EV_PFMINFO_REQ","devid":"dev-7"})",
       {Posted::Agent(EV_PFMINFO_REQ, TextBytes("dev-7"))}},
      {"GetLogReq", getlog, {Posted::Self(kAgtAdpEvUploadReq, RecordBytes(upload))}},
      // A request short of a member (or holding one of another type) only
      // clears the kept request: the instance gets no record to pass on.
      {"GetLogReqWithoutKey",
       R"({"eventid":"EV_GETLOG_REQ","devid":"d1","devtype":"t1","file_server_upload_dir":"/upload/"})",
       {Posted::Self(kAgtAdpEvUploadReq)}},
      {"GetLogReqNumericDir",
       R"({"eventid":"EV_GETLOG_REQ","devid":"d1","devtype":"t1","file_server_upload_dir":7,"key":"k"})",
       {Posted::Self(kAgtAdpEvUploadReq)}},
      {"VolumeReq", Text("EV_VOLUME_REQ"), {Posted::Agent(EV_VOLUME_REQ)}},
      {"VideoFormat", video,
       {Posted::Agent(EV_CONFIG_1ST_VIDEO_FORMAT_CMD, Parsed<TAgtVideoFormatCfg, &ParseVideoFormatCfgJson>(video))}},
      {"RegAddr", regaddr, {Posted::Agent(EV_CONFIG_REG_ADDR_CMD, Parsed<TAgtRegAddrCfg, &ParseRegAddrCfgJson>(regaddr))}},
      {"Network", network, {Posted::Agent(EV_CONFIG_NETWORK_CMD, Parsed<TAgtNetworkCfgCmd, &ParseNetworkCfgJson>(network))}},
      {"Restart", Text("EV_CONFIG_RESTART_CMD"), {Posted::Agent(EV_CONFIG_RESTART_CMD)}},
      {"MediaCollect", media,
       {Posted::Agent(EV_MEDIA_COLLECT_CONFIG_CMD, Parsed<TAgtMediaCollectCfg, &ParseMediaCollectCfgJson>(media))}},
      {"CaptureStart", Text("EV_PACKETCAPTURE_START_REQ"), {}},
      {"CaptureStop", Text("EV_PACKETCAPTURE_STOP_REQ"), {}},
      {"AudVidStatus", Text("EV_AUDIO_VIDEO_STATUS_REQ"), {}},
      {"UnknownToTheAdapter", Text("EV_SETHBTIME_CMD"), {}},
      {"NumericEventId", R"({"eventid":29004})", {}},
      {"NoEventId", R"({"reasoncode":1})", {}},
      {"NotAnObject", R"(["EV_REG_ACK"])", {}},
  };
}

class AdpParseTest : public ::testing::TestWithParam<ParseRow> {
 protected:
  adptest::PostSinks sinks_;
  adptest::AdpLog log_;
};

TEST_P(AdpParseTest, PostsOfOneText) {
  const ParseRow& row = GetParam();
  CAgentAdpIns::ParseJsonData(row.text.c_str(), static_cast<uint32_t>(row.text.size()));
  EXPECT_EQ(sinks_.Collect(), row.posts);
}

INSTANTIATE_TEST_SUITE_P(Rows, AdpParseTest, ::testing::ValuesIn(ParseRows()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AdpParse, UnknownEventIsLoggedNumericIsNot) {
  adptest::PostSinks sinks;
  adptest::AdpLog log;
  const std::string unknown = Text("EV_SETHBTIME_CMD");
  const std::string numeric = R"({"eventid":29001})";
  CAgentAdpIns::ParseJsonData(unknown.c_str(), static_cast<uint32_t>(unknown.size()));
  CAgentAdpIns::ParseJsonData(numeric.c_str(), static_cast<uint32_t>(numeric.size()));
  EXPECT_EQ(log.Count("[ParseJsonData]recv unknown event->EV_SETHBTIME_CMD\n"), 1u);
  EXPECT_EQ(log.Count("[ParseJsonData]"), 1u);
}

}  // namespace
