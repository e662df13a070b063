// The webrtc_rtp receive path with GStreamer as the sending peer: a PCMU
// stream from rtppcmupay and an H.264 stream from rtph264pay arrive over
// UDP on 127.0.0.1 (a kernel-chosen port the pipeline is told), and every
// packet goes through the receiving packetizer into the engine channel:
// one stack for the stream, no stream rule fires on a real sender's
// timestamps, and the audio step is measured from them.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "rtprecv_pktz_util.h"
#include "udp_test_util.h"

extern char** environ;

namespace rtprecv_pktz_gst_test {

using rtprecv_pktz_util::Bytes;

// A UDP socket on 127.0.0.1 with a kernel-chosen port and an 8 MB receive buffer.
struct Socket : udp_test_util::LoopbackUdp {
  Socket() : LoopbackUdp(8 << 20) {}
};

// Runs a pipeline to its end (bounded); true when it exited with 0.
bool RunPipeline(const std::string& pipeline) {
  const std::string command = "exec gst-launch-1.0 -q " + pipeline + " > /dev/null 2>&1";
  const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return false;
  int status = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > until) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class RecvGstTest : public rtprecv_pktz_util::RecvTest {};

TEST_F(RecvGstTest, PcmuFromRtppcmupay) {
  Socket sock;
  ASSERT_TRUE(RunPipeline("audiotestsrc num-buffers=150 samplesperbuffer=160 ! audio/x-raw,rate=8000,channels=1 ! "
                          "mulawenc ! rtppcmupay pt=0 ssrc=305419896 min-ptime=20000000 max-ptime=20000000 ! "
                          "udpsink sync=false host=127.0.0.1 port=" +
                          std::to_string(sock.port())));
  const std::vector<Bytes> packets = sock.Drain();
  ASSERT_EQ(150u, packets.size());
  mnet_packetizer_t* pk = Receiver(70, 0);
  ASSERT_NE(pk, nullptr);
  log_.Take();
  u64 t = kStartUs;
  for (const Bytes& p : packets) {
    ASSERT_EQ(0, Recv(pk, p, t));
    t += 20000;
  }
  const std::string text = log_.Take();
  EXPECT_EQ(1u, Count(text, "ssrc changed")) << text;
  EXPECT_EQ(std::string::npos, text.find("timestamp")) << text;
  EXPECT_EQ(std::string::npos, text.find("ERROR")) << text;
  EXPECT_NE(text.find("audio set fps: pt=0 pacts=160"), std::string::npos) << text;
  EXPECT_EQ(0x12345678u, Ins(pk)->RecvParam.ssrc);
  // Every packet after the first (which built the stack) passed the
  // recorder on its way into the channel.
  EXPECT_EQ(149u, rec_.got.size());
  EXPECT_EQ(0, pk->recv_data_statis.lost);
}

TEST_F(RecvGstTest, H264FromRtph264pay) {
  Socket sock;
  ASSERT_TRUE(RunPipeline("videotestsrc num-buffers=30 ! video/x-raw,width=320,height=240,framerate=25/1 ! "
                          "x264enc tune=zerolatency key-int-max=10 ! rtph264pay pt=106 ssrc=286335522 mtu=1200 ! "
                          "udpsink sync=false host=127.0.0.1 port=" +
                          std::to_string(sock.port())));
  const std::vector<Bytes> packets = sock.Drain();
  ASSERT_GE(packets.size(), 30u);
  mnet_packetizer_t* pk = Receiver(71, 106);
  ASSERT_NE(pk, nullptr);
  log_.Take();
  u64 t = kStartUs;
  size_t frames = 0;
  for (const Bytes& p : packets) {
    ASSERT_EQ(0, Recv(pk, p, t));
    if (p[1] & 0x80) {
      ++frames;
      t += 40000;
    } else {
      t += 1000;
    }
  }
  const std::string text = log_.Take();
  EXPECT_EQ(1u, Count(text, "ssrc changed")) << text;
  EXPECT_EQ(std::string::npos, text.find("timestamp")) << text;
  EXPECT_EQ(std::string::npos, text.find("ERROR")) << text;
  EXPECT_EQ(30u, frames);
  EXPECT_EQ(0x11112222u, Ins(pk)->RecvParam.ssrc);
  EXPECT_EQ(packets.size(), ModulePackets(pk));
  // The frame step of 25 fps at 90 kHz, averaged over the frames.
  EXPECT_NEAR(3600.0, static_cast<double>(Ins(pk)->RecvParam.average_ts_per_frame), 40.0);
}

}  // namespace rtprecv_pktz_gst_test
