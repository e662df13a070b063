// The engine's packet observers: one fresh observer on each of the main
// send, main receive and second send connections that exists (the second
// stream's receive connection is not captured), found by its index, taken
// off again; and what they see goes into the process-wide writer.

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "diag_fakes.h"
#include "packetcapture.h"
#include "webrtchelper.h"
#include "zurtest/temp_dir.h"

namespace mtrtcmp {
namespace {

// Puts fake connections on the engine in three places and leaves the main receive place, EmSub,
// empty, so both reasons for having no observer can be told apart: no connection, and a connection
// that is not captured.
class PcapEngineObservers : public ::testing::Test {
 protected:
  void SetUp() override {
    rtcf::SetAudioDeviceKind(rtcf::AudioDeviceKind::kTest);
    WebRTCHelper::resetForTesting();
    engine_ = WebRTCHelper::sharedInstance();
    // A fatal failure here also keeps the test body from running with a null engine.
    ASSERT_TRUE(engine_);
    mtrtcmptest::DiagInstallConnection(*engine_, EmPub, send_);
    mtrtcmptest::DiagInstallConnection(*engine_, EmAssPub, second_);
    mtrtcmptest::DiagInstallConnection(*engine_, EmAssSub, secondReceive_);
  }
  void TearDown() override {
    // The fixture lets go of its own reference before the shared instance is reset.
    engine_.reset();
    WebRTCHelper::resetForTesting();
  }

  std::shared_ptr<WebRTCHelper> engine_;
  std::shared_ptr<mtrtcmptest::DiagFakePeerConnection> send_ = std::make_shared<mtrtcmptest::DiagFakePeerConnection>();
  std::shared_ptr<mtrtcmptest::DiagFakePeerConnection> second_ = std::make_shared<mtrtcmptest::DiagFakePeerConnection>();
  std::shared_ptr<mtrtcmptest::DiagFakePeerConnection> secondReceive_ =
      std::make_shared<mtrtcmptest::DiagFakePeerConnection>();
};

TEST_F(PcapEngineObservers, OneFreshObserverPerCapturedConnection) {
  EXPECT_FALSE(engine_->selectPacketObserver(EmPub));
  // The result counts the observers put on: one for EmPub and one for EmAssPub.
  EXPECT_EQ(engine_->installPacketObservers(), 2);  // no main receive connection
  const auto send = engine_->selectPacketObserver(EmPub);
  const auto second = engine_->selectPacketObserver(EmAssPub);
  ASSERT_TRUE(send && second);
  EXPECT_NE(send, second);
  EXPECT_EQ(send_->Observer(), send);
  EXPECT_EQ(second_->Observer(), second);
  // EmSub has no connection, EmAssSub has one that is left alone, and -1 and 4 belong to no
  // observer; each lookup gives null.
  for (int64_t index : {int64_t{EmSub}, int64_t{EmAssSub}, int64_t{-1}, int64_t{4}}) {
    EXPECT_FALSE(engine_->selectPacketObserver(index)) << index;
  }
  EXPECT_EQ(secondReceive_->ObserverSets(), 0);
  EXPECT_EQ(send->localAddress().sin_family, 0);  // endpoints still to come

  engine_->removePacketObservers();
  for (int64_t index : {int64_t{EmPub}, int64_t{EmSub}, int64_t{EmAssPub}}) {
    EXPECT_FALSE(engine_->selectPacketObserver(index)) << index;
  }
  EXPECT_FALSE(send_->Observer());
  EXPECT_FALSE(second_->Observer());
  // Taking the observer off goes through the same setter, so one install and one removal count as
  // two.
  EXPECT_EQ(send_->ObserverSets(), 2);

  // A later capture gets new observers.
  EXPECT_EQ(engine_->installPacketObservers(), 2);
  // The first observer is still held by send, so its address cannot be used again and a different
  // pointer does mean a new object.
  EXPECT_NE(engine_->selectPacketObserver(EmPub), send);
  engine_->removePacketObservers();
}

TEST_F(PcapEngineObservers, TheirPacketsGoIntoTheProcessWideFile) {
  zurtest::TempDir dir("pcapengine");
  PcapFileWriter& writer = RtcPacketObserver::pcapFileWriter();
  EXPECT_EQ(writer.name(), "RtcNetCapture");
  EXPECT_EQ(writer.linkType(), PcapType::ethernet);
  ASSERT_TRUE(writer.SetPath(dir.path()));
  ASSERT_TRUE(writer.Open());
  ASSERT_EQ(engine_->installPacketObservers(), 2);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = inet_addr("127.0.0.1");
  // The port is the plain number in host order, while the address above is in network order.
  local.sin_port = 5000;
  sockaddr_in remote = local;
  remote.sin_port = 6000;
  // Both endpoints are needed before the packets, as an observer skips packets whose source is not
  // yet known.
  for (int64_t index : {int64_t{EmPub}, int64_t{EmAssPub}}) {
    engine_->selectPacketObserver(index)->setLocalAddress(local);
    engine_->selectPacketObserver(index)->setRemoteAddress(remote);
  }
  const std::vector<uint8_t> packet(100, 0x80);
  // Goes through the observer that the fake connection was given, so the whole way from connection
  // to file is covered.
  send_->Observer()->onRtpPacket(true, rtcf::MediaType::kVideo, "0", 1, packet.data(), packet.size());
  second_->Observer()->onRtpPacket(true, rtcf::MediaType::kVideo, "0", 2, packet.data(), packet.size());
  engine_->removePacketObservers();
  ASSERT_TRUE(writer.Close());
  // Each record takes 16 bytes of record header, 14 of Ethernet, 20 of IPv4, 8 of UDP and the 100
  // of the packet, 158 in all.
  EXPECT_EQ(std::filesystem::file_size(dir.path() + "/RtcNetCapture.pcap"), kPcapFileHeaderSize + 2 * 158);
}

}  // namespace
}  // namespace mtrtcmp
