// End to end on loopback: the bridge publishes its main stream to the second
// media peer; the guard asks for the codec statistic and gets the audio and
// video elements of the real library's reports; media collection posts the
// standard reports of the senders as JSON.

#include <gtest/gtest.h>
#include <json/json.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "e2e_bridge_flows.h"
#include "e2e_peer_channel.h"
#include "mtmsg/msgnames.h"
#include "mtrtcmp_fixture.h"
#include "structagent.pb.h"
#include "structbase.pb.h"
#include "webrtchelper.h"
#include "zur/shell.h"
#include "zurtest/run_program.h"
#include "zurtest/temp_dir.h"

namespace mtrtcmptest {
namespace {

// Each test starts with the main stream already published to the media peer and frames arriving
// there, so the library has real numbers to report.
class DiagE2e : public BridgeTest {
 protected:
  void SetUp() override {
    E2eSendCallConnected(bridge_, 2048);
    ASSERT_TRUE(bridge_.WaitCallConnected());
    ASSERT_TRUE(peer_.StartMediaPeer());
    E2ePublished pub;
    ASSERT_TRUE(E2ePublishMain(bridge_, E2eMediaPeerAnswer(peer_), &pub));
    // Media flows before the reports are read.
    const Json::Value frames = E2eWaitFrames(peer_, {{"0", 5}}, 20);
    // A reply without an "ok" member counts as a failure, and the whole reply is printed to show
    // how far the frames got.
    ASSERT_TRUE(frames.get("ok", false).asBool()) << E2eLine(frames);
  }

  E2ePeerChannel peer_;
  mtbustest::FakePeer guard_ = bridge_.Bus().Fake(109);
};

TEST_F(DiagE2e, GuardGetsTheCodecStatisticOfTheCall) {
  CMtMsg request;
  request.SetMsgId(ev::Ev_MT_Agent_RtcCodecStatistic_Req);
  guard_.Send(request);
  auto e = guard_.Await(ev::Ev_MT_Agent_RtcCodecStatistic_Rsp, kBridgeWait);
  ASSERT_TRUE(e.Found());
  const auto* record = e.Msg().GetBody<mt::TAgentCodecStatistic>(0);
  ASSERT_TRUE(record);
  // At least one element, not exactly one: how many outbound reports there are is left to the real
  // library. The record is printed on failure because its content varies.
  ASSERT_GE(record->audenc_statics_size(), 1) << record->DebugString();
  EXPECT_EQ(record->audenc_statics(0).format(), 12u);
  EXPECT_EQ(record->audenc_statics(0).bitrate(), 64u);
  ASSERT_GE(record->pri_videnc_statics_size(), 1) << record->DebugString();
  // Every video element has to show the same frame rate and size, since these come from the
  // capture settings and not from the report of the single stream.
  for (const mt::TAgentVidEncStatistic& video : record->pri_videnc_statics()) {
    EXPECT_EQ(video.format(), 4u);
    EXPECT_TRUE(video.enc_start());
    EXPECT_EQ(video.framerate(), kE2eCaptureFps);
    EXPECT_EQ(video.vid_width(), 1280u);
    EXPECT_EQ(video.vid_height(), 720u);
  }
  EXPECT_EQ(record->auddec_statics_size(), 0);  // nothing is received
  EXPECT_EQ(record->pri_viddec_statics_size(), 0);
  // One answer for the request.
  bridge_.Bus().RunUntilIdle();
  guard_.ExpectNone(ev::Ev_MT_Agent_RtcCodecStatistic_Rsp);
}

TEST_F(DiagE2e, MediaCollectPostsTheSendersReportsAsJson) {
  // The subscription is handled before collection starts, so the first reports cannot be missed.
  guard_.Subscribe({ev::Ev_MT_WebRtcStatis_Ntf});
  bridge_.Bus().RunUntilIdle();
  mt::TMTMediaCollectConfig config;
  config.set_start(true);
  config.set_codec("enc");
  config.set_interval(1);
  CMtMsg start;
  start.SetMsgId(ev::Ev_MT_SetMediaCollectConfig_Cmd);
  start.AddBody(config);
  bridge_.Send(start);

  // Two reports are read and both kinds have to be among them; the same kind twice would leave one
  // entry and fail the comparison. Their order does not matter.
  std::set<std::string> kinds;
  for (int i = 0; i < 2; ++i) {
    auto e = guard_.Await(ev::Ev_MT_WebRtcStatis_Ntf, kBridgeWait);
    ASSERT_TRUE(e.Found()) << "report " << i;
    const auto* text = e.Msg().GetBody<mt::TString>(0);
    const auto* statis = e.Msg().GetBody<mt::TAgentWebRtcStatis>(1);
    ASSERT_TRUE(text && statis);
    EXPECT_EQ(statis->direct(), "send");
    EXPECT_GT(statis->timestamp(), 0u);
    kinds.insert(statis->mediatype());
    Json::Value parsed;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::istringstream in(text->value());
    ASSERT_TRUE(Json::parseFromStream(builder, in, &parsed, &errors)) << errors << "\n" << text->value();
    EXPECT_NE(text->value().find("outbound-rtp"), std::string::npos) << text->value();
  }
  EXPECT_EQ(kinds, (std::set<std::string>{"audio", "video"}));

  // The stop is the same configuration with only the start flag turned off.
  config.set_start(false);
  CMtMsg stop;
  stop.SetMsgId(ev::Ev_MT_SetMediaCollectConfig_Cmd);
  stop.AddBody(config);
  bridge_.Send(stop);
  bridge_.Bus().RunUntilIdle();
  auto engine = bridge_.Engine();
  ASSERT_TRUE(engine);
  // The timer is gone once the bridge handled the stop.
  EXPECT_TRUE(bridge_.Bus().RunUntil(
      [&] {
        // mediaCollectSource is shared with the engine's threads and is read under queueMutex; 0
        // means that no timer is installed.
        std::lock_guard<std::mutex> lock(engine->queueMutex);
        return engine->mediaCollectSource == 0;
      },
      kBridgeWait));
}

TEST_F(DiagE2e, NetCaptureWritesTheCallsRtpForTcpdump) {
  zurtest::TempDir base("diage2e");
  // Set before the start command, so that the capture is written below the test's temporary
  // folder.
  mtrtcmp::WebRTCHelper::setDiagnosticBaseDir(base.path());
  int result = -1;
  ASSERT_EQ(ZurShellRunLine("mtrtcnetcapturestart", &result), 0);
  auto engine = bridge_.Engine();
  ASSERT_TRUE(engine);
  std::string file;
  {
    // The path is copied out under the lock, so the polling below works on its own string.
    std::lock_guard<std::mutex> lock(engine->diagCondition);
    ASSERT_TRUE(engine->isNetCaptureStarted);
    file = engine->netCaptureSavePath + "/RtcNetCapture.pcap";
  }
  // Records come once the statistics have given the observer its endpoints.
  const bool grew = bridge_.Bus().RunUntil(
      [&] {
        std::error_code ec;
        return std::filesystem::file_size(file, ec) > 100000;  // about 100 video packets
      },
      kBridgeWait);
  // Stopping the capture and resetting the folder come before the check of grew, so a capture
  // without packets does not leave either behind for later tests.
  ASSERT_EQ(ZurShellRunLine("mtrtcnetcapturestop", &result), 0);
  mtrtcmp::WebRTCHelper::setDiagnosticBaseDir("");
  ASSERT_TRUE(grew) << "no packets in " << file;
  struct stat st {};
  // lstat looks at the entry itself and does not follow a symbolic link, so the mode compared is
  // that of the file the capture made: read and write for the owner alone.
  ASSERT_EQ(::lstat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  const std::string out = base.path() + "/tcpdump.txt";
  const zurtest::ProgramRun run = zurtest::RunProgram({"tcpdump", "-nn", "-r", file, "-T", "rtp", "udp"}, out, false);
  ASSERT_TRUE(run.ok()) << "tcpdump: " << run.spawnError << " " << run.exitCode;
  std::ifstream in(out);
  std::string line;
  size_t rtp = 0;
  std::string first;
  while (std::getline(in, line)) {
    if (first.empty()) first = line;
    // Both marks have to be on one line. The dot after the address is there because tcpdump
    // appends the port to it.
    if (line.find("127.0.0.1.") != std::string::npos && line.find("udp/rtp") != std::string::npos) ++rtp;
  }
  // The bound is well below the roughly 100 packets that the file size stands for.
  EXPECT_GE(rtp, 50u) << "RTP records read back; the first: " << first;
}

}  // namespace
}  // namespace mtrtcmptest
