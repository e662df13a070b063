// The network capture of a real call: the bridge publishes its main stream
// to the second media peer over 127.0.0.1, the debug command
// "mtrtcnetcapturestart" starts the capture, the statistics give the send
// connection's observer its host endpoints, and after "mtrtcnetcapturestop"
// tcpdump reads the file with the RTP headers of the call's streams.

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "diag_fakes.h"
#include "e2e_bridge_flows.h"
#include "e2e_peer_channel.h"
#include "mtrtcmp_fixture.h"
#include "packetcapture.h"
#include "webrtchelper.h"
#include "zur/shell.h"
#include "zurtest/run_program.h"
#include "zurtest/temp_dir.h"

namespace mtrtcmptest {
namespace {

std::string PcapRoadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class PcapRoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(base_.path().empty());
    mtrtcmp::WebRTCHelper::setDiagnosticBaseDir(base_.path());
  }
  void TearDown() override { mtrtcmp::WebRTCHelper::setDiagnosticBaseDir(""); }

  bool Command(const char* line) {
    int result = -1;
    const bool ran = ZurShellRunLine(line, &result) == 0;
    if (auto engine = bridge_.Engine()) DiagDrainQueues(*engine);  // the command acts on the engine's queue
    return ran;
  }

  zurtest::TempDir base_{"pcaproad"};
  BridgeFixture bridge_;
};

TEST_F(PcapRoadTest, NetCaptureOfACallIsReadByTcpdumpWithItsRtpHeaders) {
  E2eSendCallConnected(bridge_, 2048);
  ASSERT_TRUE(bridge_.WaitCallConnected());
  E2ePeerChannel peer;
  ASSERT_TRUE(peer.StartMediaPeer());
  E2ePublished pub;
  ASSERT_TRUE(E2ePublishMain(bridge_, E2eMediaPeerAnswer(peer), &pub));
  ASSERT_TRUE(E2eOk(E2eWaitFrames(peer, {{"0", 5}}, 10)));
  auto engine = bridge_.Engine();
  ASSERT_TRUE(engine);

  ASSERT_TRUE(Command("mtrtcnetcapturestart"));
  {
    std::lock_guard<std::mutex> lock(engine->diagCondition);
    ASSERT_TRUE(engine->isNetCaptureStarted);
  }
  // Only the main send connection exists: one observer. The statistics
  // give it the host endpoints of the call, both on 127.0.0.1.
  EXPECT_FALSE(engine->selectPacketObserver(mtrtcmp::EmSub));
  EXPECT_FALSE(engine->selectPacketObserver(mtrtcmp::EmAssPub));
  std::shared_ptr<mtrtcmp::RtcPacketObserver> observer = engine->selectPacketObserver(mtrtcmp::EmPub);
  ASSERT_TRUE(observer);
  ASSERT_TRUE(bridge_.Bus().RunUntil(
      [&] {
        return observer->localAddress().sin_family == AF_INET && observer->remoteAddress().sin_family == AF_INET &&
               observer->localAddress().sin_addr.s_addr == inet_addr("127.0.0.1") &&
               observer->remoteAddress().sin_addr.s_addr == inet_addr("127.0.0.1");
      },
      kBridgeWait))
      << "the statistics gave the observer no host endpoints";
  // Media goes on into the file for a while: the streams that send meanwhile
  // are the ones the file must show.
  std::map<uint32_t, uint64_t> sent_before;
  for (const auto& s : E2eBridgeStats(*engine, mtrtcmp::EmPub)) {
    if (!s.inbound) sent_before[s.ssrc] = s.packets;
  }
  const auto frames = E2eFrames(E2eWaitFrames(peer, {{"0", 0}}));
  ASSERT_TRUE(E2eOk(E2eWaitFrames(peer, {{"0", frames.count("0") ? frames.at("0") + 10 : 10}}, 20)));
  std::set<uint32_t> ssrcs;
  for (const auto& s : E2eBridgeStats(*engine, mtrtcmp::EmPub)) {
    if (!s.inbound && s.packets > sent_before[s.ssrc] + 1) ssrcs.insert(s.ssrc);
  }
  ASSERT_GE(ssrcs.size(), 2u);  // the audio and at least one video layer

  const auto runs = [&] {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(base_.path() + "/diag/rtc", ec)) {
      names.push_back(entry.path().string());
    }
    return names;
  }();
  ASSERT_TRUE(Command("mtrtcnetcapturestop"));
  EXPECT_FALSE(engine->selectPacketObserver(mtrtcmp::EmPub));
  ASSERT_EQ(runs.size(), 1u);
  const std::string file = runs[0] + "/RtcNetCapture.pcap";

  const std::string log = base_.path() + "/tcpdump.log";
  const zurtest::ProgramRun run = zurtest::RunProgram({"tcpdump", "-T", "rtp", "-v", "-nn", "-r", file}, log);
  const std::string text = PcapRoadText(log);
  ASSERT_TRUE(run.ok()) << text;
  EXPECT_NE(text.find("link-type EN10MB"), std::string::npos) << text.substr(0, 2000);
  // Every packet is sent from the local to the remote endpoint as RTP; the
  // SSRC closes each header line.
  const std::string local = "127.0.0.1." + std::to_string(observer->localAddress().sin_port);
  const std::string remote = "127.0.0.1." + std::to_string(observer->remoteAddress().sin_port);
  const std::string direction = local + " > " + remote + ": udp/rtp ";
  size_t packets = 0;
  std::set<uint32_t> seen;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const size_t at = line.find(direction);
    if (at == std::string::npos) continue;
    ++packets;
    std::istringstream fields(line.substr(at + direction.size()));
    std::string last;
    for (std::string field; fields >> field;) last = field;
    if (!last.empty() && last.find_first_not_of("0123456789") == std::string::npos) {
      seen.insert(static_cast<uint32_t>(std::stoul(last)));
    }
  }
  EXPECT_GT(packets, 20u) << text.substr(0, 2000);
  for (uint32_t ssrc : ssrcs) EXPECT_TRUE(seen.count(ssrc)) << "no packet of SSRC " << ssrc;
  EXPECT_EQ(text.find("STUN"), std::string::npos);
}

}  // namespace
}  // namespace mtrtcmptest
