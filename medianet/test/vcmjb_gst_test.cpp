// A real peer for the video jitter buffer: a 720p stream made by x264,
// packetized by GStreamer's rtph264pay at MTU 1272, taken through the RTP
// receiver and its H.264 payload parsing into the jitter buffer, gives
// frames byte-equal to the encoder's access units.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kit/clock.h"
#include "modules/rtp_rtcp/source/rtp_payload_registry.h"
#include "modules/rtp_rtcp/source/rtp_receiver.h"
#include "modules/rtp_rtcp/source/rtp_receiver_video.h"
#include "test/rtprecv_test_support.h"
#include "vcmjb_test_support.h"

namespace vcmjb_gst_test {

using Bytes = std::vector<uint8_t>;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kFrames = 8;
constexpr uint8_t kPayloadType = 96;  // rtph264pay's default

// Runs a shell command; its exit status.
int RunShell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The NAL units of an Annex B stream, without start codes. A zero byte
// right before a start code belongs to the start code.
std::vector<Bytes> SplitNalUnits(const Bytes& s) {
  std::vector<size_t> starts;
  for (size_t i = 0; i + 2 < s.size(); ++i) {
    if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1) {
      starts.push_back(i + 3);
      i += 2;
    }
  }
  std::vector<Bytes> nals;
  for (size_t k = 0; k < starts.size(); ++k) {
    size_t end = k + 1 < starts.size() ? starts[k + 1] - 3 : s.size();
    if (k + 1 < starts.size() && end > starts[k] && s[end - 1] == 0) --end;
    nals.emplace_back(s.begin() + static_cast<long>(starts[k]), s.begin() + static_cast<long>(end));
  }
  return nals;
}

// Access units: a new one begins at a non-slice unit or a slice with
// first_mb_in_slice 0 that follows a slice.
std::vector<std::vector<Bytes>> AccessUnits(const std::vector<Bytes>& nals) {
  std::vector<std::vector<Bytes>> aus;
  bool last_was_slice = true;
  for (const Bytes& nal : nals) {
    const int type = nal[0] & 0x1F;
    const bool slice = type == 1 || type == 5;
    const bool starts_picture = slice && nal.size() > 1 && (nal[1] & 0x80) != 0;
    if (aus.empty() || (last_was_slice && (!slice || starts_picture))) aus.emplace_back();
    aus.back().push_back(nal);
    last_was_slice = slice;
  }
  return aus;
}

// What rtph264pay with config-interval=-1 sends for an access unit: the
// stream's parameter sets in front of every IDR slice, the other units as
// they are; each unit behind a 4-byte start code, as the receive side
// writes them.
Bytes ExpectedFrame(const std::vector<Bytes>& au, const Bytes& sps, const Bytes& pps) {
  Bytes out;
  auto put = [&out](const Bytes& nal) {
    out.insert(out.end(), {0, 0, 0, 1});
    out.insert(out.end(), nal.begin(), nal.end());
  };
  for (const Bytes& nal : au) {
    const int type = nal[0] & 0x1F;
    if (type == 7 || type == 8) continue;
    if (type == 5) {
      put(sps);
      put(pps);
    }
    put(nal);
  }
  return out;
}

// Hands every parsed payload to the jitter buffer as a video packet.
class JitterBufferSink : public webrtc::RtpData {
 public:
  explicit JitterBufferSink(webrtc::JitterBuffer* jb) : jb_(jb) {}
  int32_t OnReceivedPayloadData(const uint8_t* payload, uint16_t payload_length, const webrtc::RtpPacketInfo* info,
                                int64_t arrival_time_ms) override {
    webrtc::VideoPacket packet(payload, payload_length, *info, arrival_time_ms);
    bool rtx = false;
    const int32_t r = jb_->InsertPacket(packet, &rtx);
    if (r < 0) ++failures;
    return 0;
  }
  int failures = 0;

 private:
  webrtc::JitterBuffer* jb_;
};

TEST(VcmjbGstTest, Rtph264payPacketsGiveTheEncodersAccessUnits) {
  char dir_template[] = "/tmp/vcmjb_gst_XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(dir_template));
  const std::string dir = dir_template;

  // Moving stripes, so every frame differs.
  {
    std::ofstream raw(dir + "/in.yuv", std::ios::binary);
    std::vector<char> plane(kWidth * kHeight);
    std::vector<char> chroma(kWidth * kHeight / 2);
    for (int n = 0; n < kFrames; ++n) {
      for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) plane[y * kWidth + x] = static_cast<char>((x * 3 + y + n * 9) & 0xFF);
      }
      for (size_t i = 0; i < chroma.size(); ++i) chroma[i] = static_cast<char>(96 + n * 4 + (i % 7));
      raw.write(plane.data(), static_cast<long>(plane.size()));
      raw.write(chroma.data(), static_cast<long>(chroma.size()));
    }
  }
  // One encode twice, to an elementary stream (the access units) and to
  // Matroska (the timestamps GStreamer packetizes by); one thread keeps the
  // two identical.
  const std::string x264 = "x264 --quiet --preset ultrafast --threads 1 --keyint 4 --input-res 1280x720 --fps 25 ";
  ASSERT_EQ(0, RunShell(x264 + "-o " + dir + "/in.264 " + dir + "/in.yuv 2>/dev/null")) << "x264 is needed";
  ASSERT_EQ(0, RunShell(x264 + "-o " + dir + "/in.mkv " + dir + "/in.yuv 2>/dev/null"));
  ASSERT_EQ(0, RunShell("gst-launch-1.0 -q filesrc location=" + dir +
                   "/in.mkv ! matroskademux ! h264parse ! rtph264pay mtu=1272 config-interval=-1 ! rtpstreampay ! "
                   "filesink location=" + dir + "/out.rtp"))
      << "gst-launch-1.0 with rtph264pay is needed";

  const std::vector<Bytes> nals = SplitNalUnits(ReadFile(dir + "/in.264"));
  const std::vector<std::vector<Bytes>> aus = AccessUnits(nals);
  Bytes sps, pps;
  for (const Bytes& nal : nals) {
    if ((nal[0] & 0x1F) == 7 && sps.empty()) sps = nal;
    if ((nal[0] & 0x1F) == 8 && pps.empty()) pps = nal;
  }
  ASSERT_EQ(static_cast<size_t>(kFrames), aus.size());
  ASSERT_FALSE(sps.empty());

  rtpbase_trace::TraceCapture trace;
  webrtc::SimulatedClock clock(1700000000LL * 1000000);
  webrtc::EventFactoryImpl events;
  webrtc::JitterBuffer jb(&clock, &events, 9, 1, true);
  webrtc::JitterBufferTestPeer peer(jb);
  jb.Start();
  jb.SetNackSettings(1000, 10000, 0);
  JitterBufferSink sink(&jb);
  rtprecv_testing::FakeOwner owner;
  rtprecv_testing::FakeObserver observer;
  webrtc::RtpPayloadRegistry registry(4, webrtc::CreatePayloadPolicy(false));
  webrtc::RTPReceiverVideo* video = new webrtc::RTPReceiverVideo(4, &registry, &sink);
  webrtc::RTPReceiver receiver(4, &clock, &owner, nullptr, &sink, &observer, video, &registry);
  ASSERT_EQ(0, receiver.RegisterReceivePayload("H264", kPayloadType, 90000, 1, 0));

  // RFC 4571 framing: a 16-bit length before each packet.
  const Bytes stream = ReadFile(dir + "/out.rtp");
  std::vector<Bytes> frames;
  size_t packets = 0;
  for (size_t at = 0; at + 2 <= stream.size();) {
    const size_t length = (static_cast<size_t>(stream[at]) << 8) | stream[at + 1];
    ASSERT_LE(at + 2 + length, stream.size());
    Bytes packet(stream.begin() + static_cast<long>(at + 2), stream.begin() + static_cast<long>(at + 2 + length));
    at += 2 + length;
    ASSERT_LE(packet.size(), 1272u);
    webrtc::RtpHeader header;
    ASSERT_TRUE(rtprecv_testing::ParseHeader(packet, &header));
    clock.AdvanceTimeMilliseconds(1);
    EXPECT_EQ(0, receiver.IncomingRTPPacket(&header, packet.data(), static_cast<uint16_t>(packet.size()), 0, 0));
    ++packets;
    EXPECT_TRUE(peer.Check());
    uint32_t ts = 0;
    while (jb.NextCompleteTimestamp(0, &ts)) {
      webrtc::VCMEncodedFrame* frame = jb.ExtractAndSetDecode(ts);
      ASSERT_NE(nullptr, frame);
      EXPECT_TRUE(frame->AllPacketsReceived());
      frames.emplace_back(frame->PayloadData(), frame->PayloadData() + frame->SizeBytes());
      jb.ReturnFrame(frame);
    }
  }
  EXPECT_GT(packets, static_cast<size_t>(kFrames * 3));
  EXPECT_EQ(0, sink.failures);
  ASSERT_EQ(aus.size(), frames.size());
  for (size_t k = 0; k < aus.size(); ++k) {
    const Bytes expected = ExpectedFrame(aus[k], sps, pps);
    EXPECT_EQ(expected.size(), frames[k].size()) << "frame " << k;
    EXPECT_TRUE(expected == frames[k]) << "frame " << k;
  }
  RunShell("rm -rf " + dir);
}

}  // namespace vcmjb_gst_test
