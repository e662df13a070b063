// GStreamer's rtpbin as the peer of two modules over UDP on 127.0.0.1:
// one rtpbin receives our RTP and SRs and answers with RRs, a second one
// sends PCMU with its SRs to our second module. rtpbin's debug log shows the
// packet and octet counts of our SR; our RTCP receiver takes rtpbin's RR
// report block about our stream, its SR as the remote's sender report and
// its CNAME.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <list>
#include <sstream>
#include <string>
#include <thread>

#include "test/rtpmod_test_util.h"

extern char** environ;

namespace rtpmod_gst_test {

using rtpmod_util::Endpoint;
using rtpmod_util::IndexSink;
using rtpmod_util::MakeAudioModule;
using rtpmod_util::WaitFor;

// A port the kernel chose for a socket that is closed again at once, for a
// peer that must be told its port before it binds.
uint16_t FreeUdpPort() {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
  socklen_t len = sizeof(addr);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class GstPeer {
 public:
  GstPeer(const std::string& pipeline, const std::string& log_path) : log_path_(log_path) {
    const std::string command = "GST_DEBUG=rtpsource:5 GST_DEBUG_NO_COLOR=1 exec gst-launch-1.0 -q " + pipeline +
                                " > " + log_path + " 2>&1";
    const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
    ok_ = posix_spawn(&pid_, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) == 0;
  }
  ~GstPeer() {
    if (!ok_) return;
    ::kill(pid_, SIGINT);
    int status = 0;
    for (int i = 0; i < 100 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (::waitpid(pid_, &status, WNOHANG) == 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
    }
    std::remove(log_path_.c_str());
  }
  bool ok() const { return ok_; }
  bool Running() {
    int status = 0;
    return ::waitpid(pid_, &status, WNOHANG) == 0;
  }
  std::string Log() const { return ReadFile(log_path_); }

 private:
  std::string log_path_;
  pid_t pid_ = -1;
  bool ok_ = false;
};

TEST(RtpmodGst, RtpbinTakesOurSrAndWeTakeItsReports) {
  Endpoint ours_send, ours_recv;
  IndexSink sink_send, sink_recv;
  const uint16_t gst_rtp = FreeUdpPort();
  const uint16_t gst_rtcp = FreeUdpPort();
  const uint32_t gst_ssrc = 0x0BADCAFE;
  char pipeline[2048];
  std::snprintf(pipeline, sizeof pipeline,
                "rtpbin name=rx "
                "udpsrc address=127.0.0.1 port=%u caps=\"application/x-rtp,media=audio,clock-rate=8000,"
                "encoding-name=PCMU,payload=0\" ! rx.recv_rtp_sink_0 "
                "udpsrc address=127.0.0.1 port=%u ! rx.recv_rtcp_sink_0 "
                "rx.send_rtcp_src_0 ! udpsink host=127.0.0.1 port=%u sync=false async=false "
                "rx. ! fakesink "
                "rtpbin name=tx "
                "audiotestsrc is-live=true ! mulawenc ! rtppcmupay ssrc=%u pt=0 ! tx.send_rtp_sink_0 "
                "tx.send_rtp_src_0 ! udpsink host=127.0.0.1 port=%u sync=false async=false "
                "tx.send_rtcp_src_0 ! udpsink host=127.0.0.1 port=%u sync=false async=false",
                gst_rtp, gst_rtcp, ours_send.port(), gst_ssrc, ours_recv.port(), ours_recv.port());
  char log_path[] = "/tmp/rtpmod_gst_XXXXXX";
  const int log_fd = ::mkstemp(log_path);
  ASSERT_GE(log_fd, 0);
  ::close(log_fd);
  GstPeer gst(pipeline, log_path);
  ASSERT_TRUE(gst.ok()) << "gst-launch-1.0 did not start";
  // The pipeline is up once its udpsrc sockets are bound: wait for its
  // first RTCP towards our receiving module.
  auto sender = MakeAudioModule(1, &ours_send, &sink_send);
  auto receiver = MakeAudioModule(2, &ours_recv, &sink_recv);
  ours_send.SetPeer(gst_rtp);
  ours_send.SetRtcpPeer(gst_rtcp);
  sender->SetRTCPStatus(webrtc::kRtcpMethodCompound);
  receiver->SetRTCPStatus(webrtc::kRtcpMethodCompound);
  sender->SetCNAME("orb-sender@127.0.0.1");
  sender->SetSendingMediaStatus(true);
  sender->SetSendingStatus(true);
  ours_send.Start(sender.get());
  ours_recv.Start(receiver.get());
  ASSERT_TRUE(WaitFor([&] { return sink_recv.Indices().size() > 0 || !gst.Running(); }, 10000))
      << "no RTP from rtpbin; its log:\n" << gst.Log();
  ASSERT_TRUE(gst.Running()) << gst.Log();

  // 100 frames of 160 bytes, then our SR.
  uint8_t payload[160];
  std::memset(payload, 0xFF, sizeof payload);
  for (uint32_t i = 0; i < 100; ++i) {
    ASSERT_EQ(0, sender->SendOutgoingData(webrtc::kAudioFrameSpeech, 0, 160 * i, -1, payload, sizeof payload));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  uint32_t bytes_sent = 0, packets_sent = 0;
  sender->DataCountersRTP(&bytes_sent, &packets_sent, nullptr, nullptr);
  ASSERT_EQ(100u, packets_sent);
  char expected[160];
  std::snprintf(expected, sizeof expected, "got SR packet: SSRC %08x, NTP", sender->SSRC());
  char counts[64];
  std::snprintf(counts, sizeof counts, "PC %u, OC %u", packets_sent, bytes_sent);
  const auto has_our_sr = [&] {
    const std::string log = gst.Log();
    for (size_t pos = log.find(expected); pos != std::string::npos; pos = log.find(expected, pos + 1)) {
      const size_t eol = log.find('\n', pos);
      if (log.substr(pos, eol - pos).find(counts) != std::string::npos) return true;
    }
    return false;
  };
  for (int i = 0; i < 40 && !has_our_sr(); ++i) {
    sender->SendRTCP(webrtc::kSendSr);
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  EXPECT_TRUE(has_our_sr()) << "rtpbin did not log our SR with " << counts;

  // rtpbin's RR about our stream (it reports every few seconds).
  std::list<webrtc::RTCPReportBlock> blocks;
  const bool got_block = WaitFor(
      [&] {
        blocks.clear();
        sender->RemoteRTCPStat(&blocks);
        for (const auto& b : blocks)
          if (b.sourceSSRC == sender->SSRC() && (b.extendedHighSeqNum & 0xFFFF) ==
                                                    static_cast<uint16_t>(sender->SequenceNumber() - 1))
            return true;
        return false;
      },
      15000);
  EXPECT_TRUE(got_block) << "no report block from rtpbin about our last packet";
  for (const auto& b : blocks) {
    if (b.sourceSSRC != sender->SSRC()) continue;
    // A signed 24-bit count: rtpbin may count one packet more than it
    // expected (-1, its probation), never a loss on loopback.
    const int32_t lost = (b.cumulativeLost & 0x800000) ? static_cast<int32_t>(b.cumulativeLost | 0xFF000000u)
                                                       : static_cast<int32_t>(b.cumulativeLost);
    EXPECT_LE(lost, 0);
    EXPECT_GE(lost, -1);
    EXPECT_EQ(0, b.fractionLost);
  }

  // rtpbin's SR as our receiving module's remote sender report, and its CNAME.
  webrtc::SenderInfo info;
  EXPECT_TRUE(WaitFor([&] { return receiver->RemoteRTCPStat(&info) == 0 && info.sendPacketCount > 0; }, 15000));
  EXPECT_GT(info.sendOctetCount, 0u);
  EXPECT_EQ(gst_ssrc, receiver->RemoteSSRC());
  char cname[webrtc::RTCP_CNAME_SIZE] = {};
  EXPECT_EQ(0, receiver->RemoteCNAME(gst_ssrc, cname));
  EXPECT_GT(std::strlen(cname), 0u);
  ours_send.Stop();
  ours_recv.Stop();
}

}  // namespace rtpmod_gst_test
