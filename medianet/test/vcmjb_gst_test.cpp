// A real peer for the video jitter buffer: a 720p stream made by x264,
// packetized by GStreamer's rtph264pay at MTU 1272, taken through the RTP
// receiver and its H.264 payload parsing into the jitter buffer, gives
// frames byte-equal to the encoder's access units. Then H.264 and H.265
// streams of GStreamer's x264enc/x265enc and rtph264pay/rtph265pay in each
// aggregation mode (single units, aggregation packets, fragmentation units)
// through the seeded relay: clean, with duplicates, with loss and
// reordering answered through the NACK list; every frame comes out once,
// complete and equal to its access unit.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <chrono>
#include <map>
#include <set>

#include "kit/clock.h"
#include "modules/rtp_rtcp/source/rtp_payload_registry.h"
#include "modules/rtp_rtcp/source/rtp_receiver.h"
#include "modules/rtp_rtcp/source/rtp_receiver_video.h"
#include "test/rtprecv_test_support.h"
#include "testing/lossy_relay.h"
#include "udp_test_util.h"
#include "vcmjb_test_support.h"
#include "zurtest/run_program.h"
#include "zurtest/temp_dir.h"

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

// ---- GStreamer's H.264 and H.265 payloaders through the seeded relay ------

bool IsH265(const char* codec) { return std::string(codec) == "H265"; }

std::string AsText(const Bytes& b) { return std::string(b.begin(), b.end()); }

int NalType(const Bytes& nal, bool h265) { return h265 ? (nal[0] >> 1) & 0x3F : nal[0] & 0x1F; }

// A packetized stream: the RTP packets in send order and, per frame, the
// bytes the jitter buffer must give: each unit of the encoder's access unit
// behind a 4-byte start code, with the parameter sets the payloader sends
// again in front of every IDR slice (config-interval=-1; rtph265pay does so
// for IDR pictures only, not for CRA ones).
struct PayloadedStream {
  std::vector<Bytes> packets;
  std::vector<uint32_t> frame_ts;  // in order
  std::map<uint32_t, Bytes> frames;
  size_t aggregates = 0, fragments = 0, singles = 0;
};

::testing::AssertionResult MakeStream(const char* codec, const std::string& mode, PayloadedStream* out) {
  const bool h265 = IsH265(codec);
  zurtest::TempDir dir("vcmjb_gst");
  if (dir.path().empty()) return ::testing::AssertionFailure() << "no temporary directory";
  const std::string log = dir.path() + "/log.txt";
  const std::string lower = h265 ? "h265" : "h264";
  std::vector<std::string> argv = {
      "gst-launch-1.0", "-q", "videotestsrc", "pattern=ball", "num-buffers=40", "!",
      "video/x-raw,width=640,height=360,framerate=25/1", "!", h265 ? "x265enc" : "x264enc", "speed-preset=ultrafast",
      "tune=zerolatency", "key-int-max=10", "!", lower + "parse", "!",
      "video/x-" + lower + ",stream-format=byte-stream,alignment=au", "!", "tee", "name=t", "!", "queue", "!",
      "multifilesink", "location=" + dir.path() + "/au_%05d", "t.", "!", "queue", "!", "rtp" + lower + "pay",
      "mtu=1000", "config-interval=-1", "aggregate-mode=" + mode, "seqnum-offset=65400", "timestamp-offset=4294000000",
      "ssrc=287454020", "!", "rtpstreampay", "!", "filesink",
      "location=" + dir.path() + "/out.rtp"};
  const zurtest::ProgramRun run = zurtest::RunProgram(argv, log);
  if (!run.ok()) {
    return ::testing::AssertionFailure() << "gst-launch-1.0 with " << argv[8] << " and rtp" << lower << "pay: "
                                         << run.spawnError << " " << run.exitCode << "\n" << AsText(ReadFile(log));
  }
  std::vector<std::vector<Bytes>> aus;
  for (int k = 0;; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "/au_%05d", k);
    std::ifstream probe(dir.path() + name);
    if (!probe) break;
    aus.push_back(SplitNalUnits(ReadFile(dir.path() + name)));
  }
  if (aus.size() != 40) return ::testing::AssertionFailure() << aus.size() << " access units";
  std::vector<Bytes> parameter_sets;
  for (const Bytes& nal : aus[0]) {
    const int t = NalType(nal, h265);
    if (h265 ? (t >= 32 && t <= 34) : (t == 7 || t == 8)) parameter_sets.push_back(nal);
  }
  // RFC 4571 framing: a 16-bit length before each packet.
  const Bytes stream = ReadFile(dir.path() + "/out.rtp");
  for (size_t at = 0; at + 2 <= stream.size();) {
    const size_t length = (static_cast<size_t>(stream[at]) << 8) | stream[at + 1];
    if (at + 2 + length > stream.size()) return ::testing::AssertionFailure() << "cut stream";
    out->packets.emplace_back(stream.begin() + static_cast<long>(at + 2),
                              stream.begin() + static_cast<long>(at + 2 + length));
    at += 2 + length;
    const Bytes& p = out->packets.back();
    const uint32_t ts = static_cast<uint32_t>(p[4] << 24 | p[5] << 16 | p[6] << 8 | p[7]);
    if (out->frame_ts.empty() || out->frame_ts.back() != ts) out->frame_ts.push_back(ts);
    const int t = NalType(Bytes(p.begin() + 12, p.end()), h265);
    if (t == (h265 ? 48 : 24)) {
      ++out->aggregates;
    } else if (t == (h265 ? 49 : 28)) {
      ++out->fragments;
    } else {
      ++out->singles;
    }
  }
  if (out->frame_ts.size() != aus.size()) return ::testing::AssertionFailure() << out->frame_ts.size() << " timestamps";
  for (size_t k = 0; k < aus.size(); ++k) {
    Bytes& frame = out->frames[out->frame_ts[k]];
    auto put = [&frame](const Bytes& nal) {
      frame.insert(frame.end(), {0, 0, 0, 1});
      frame.insert(frame.end(), nal.begin(), nal.end());
    };
    for (const Bytes& nal : aus[k]) {
      const int t = NalType(nal, h265);
      if (h265 ? (t == 19 || t == 20) : t == 5) {
        for (const Bytes& ps : parameter_sets) put(ps);
      }
      put(nal);
    }
  }
  return ::testing::AssertionSuccess();
}

enum class Path { kClean, kDuplicates, kLossAndReorder };

struct RelayCase {
  const char* codec;
  const char* mode;
  Path path;
  uint64_t seed;
};

std::string RelayCaseName(const ::testing::TestParamInfo<RelayCase>& info) {
  std::string mode = info.param.mode;
  for (char& c : mode) {
    if (c == '-') c = '_';
  }
  const char* path[] = {"Clean", "Duplicates", "LossAndReorder"};
  return std::string(info.param.codec) + "_" + mode + "_" + path[static_cast<int>(info.param.path)];
}

class VcmjbGstRelay : public ::testing::TestWithParam<RelayCase> {};

TEST_P(VcmjbGstRelay, EveryFrameComesOutOnceWholeAndEqual) {
  const RelayCase& c = GetParam();
  PayloadedStream s;
  ASSERT_TRUE(MakeStream(c.codec, c.mode, &s));
  const std::string mode = c.mode;
  if (mode == "none") {
    EXPECT_EQ(0u, s.aggregates);
    EXPECT_GT(s.singles, 0u);
  } else {
    EXPECT_GT(s.aggregates, 0u);
  }
  EXPECT_GT(s.fragments, 0u);

  // The first and the last packet always arrive: nothing before the first
  // or after the last tells the receiver they were sent.
  const uint16_t first_sn = static_cast<uint16_t>(s.packets.front()[2] << 8 | s.packets.front()[3]);
  const uint16_t last_sn = static_cast<uint16_t>(s.packets.back()[2] << 8 | s.packets.back()[3]);
  testing_lossy_relay::Impairment imp;
  imp.select = [first_sn, last_sn](const uint8_t* d, size_t n) {
    const uint16_t sn = n >= 4 ? static_cast<uint16_t>(d[2] << 8 | d[3]) : 0;
    return sn != first_sn && sn != last_sn;
  };
  if (c.path == Path::kDuplicates) {
    imp.duplicate = 0.3;
    imp.reorder = 0.1;
  } else if (c.path == Path::kLossAndReorder) {
    imp.loss = 0.06;
    imp.burst_start = 0.02;
    imp.burst_continue = 0.5;
    imp.max_burst = 4;
    imp.reorder = 0.15;
    imp.jitter_ms = 2;
  }
  udp_test_util::RelayedPair path(c.seed);
  ASSERT_TRUE(path.relay.ok());
  ASSERT_TRUE(path.Start(imp));

  rtpbase_trace::TraceCapture trace;
  webrtc::SimulatedClock clock(1700000000LL * 1000000);
  webrtc::EventFactoryImpl events;
  webrtc::JitterBuffer jb(&clock, &events, 9, 1, true);
  webrtc::JitterBufferTestPeer peer(jb);
  jb.Start();
  jb.SetNackMode(0, -1, -1);
  jb.SetNackSettings(500, 30000, 0);
  // The resends cross the lossy relay too: room for a packet lost again
  // and again (a burst can take a resend).
  jb.SetRtxRetryCount(12);
  JitterBufferSink sink(&jb);
  rtprecv_testing::FakeOwner owner;
  rtprecv_testing::FakeObserver observer;
  webrtc::RtpPayloadRegistry registry(4, webrtc::CreatePayloadPolicy(false));
  webrtc::RTPReceiverVideo* video = new webrtc::RTPReceiverVideo(4, &registry, &sink);
  webrtc::RTPReceiver receiver(4, &clock, &owner, nullptr, &sink, &observer, video, &registry);
  ASSERT_EQ(0, receiver.RegisterReceivePayload(c.codec, kPayloadType, 90000, 1, 0));

  std::map<uint16_t, const Bytes*> by_sn;
  for (const Bytes& p : s.packets) by_sn[static_cast<uint16_t>(p[2] << 8 | p[3])] = &p;
  std::vector<uint32_t> out_ts;
  std::map<uint32_t, Bytes> out;
  size_t received = 0, sent = 0, resent = 0;
  auto take = [&](int timeout_ms) {
    for (Bytes d = path.b.Receive(timeout_ms); !d.empty(); d = path.b.Receive(0)) {
      ++received;
      webrtc::RtpHeader header;
      ASSERT_TRUE(rtprecv_testing::ParseHeader(d, &header));
      clock.AdvanceTimeMilliseconds(1);
      EXPECT_EQ(0, receiver.IncomingRTPPacket(&header, d.data(), static_cast<uint16_t>(d.size()), 0, 0));
      EXPECT_TRUE(peer.Check());
      uint32_t ts = 0;
      while (jb.NextCompleteTimestamp(0, &ts)) {
        webrtc::VCMEncodedFrame* frame = jb.ExtractAndSetDecode(ts);
        ASSERT_NE(nullptr, frame);
        EXPECT_TRUE(frame->AllPacketsReceived());
        out_ts.push_back(frame->TimeStamp());
        out[frame->TimeStamp()].assign(frame->PayloadData(), frame->PayloadData() + frame->SizeBytes());
        jb.ReturnFrame(frame);
      }
    }
  };
  // Frame by frame through the relay; the NACK list answered after each.
  auto answer_nacks = [&]() {
    std::vector<uint16_t> nack;
    bool key = false;
    jb.GetNackList(&nack, &key);
    EXPECT_FALSE(key);
    for (uint16_t sn : nack) {
      auto it = by_sn.find(sn);
      ASSERT_NE(by_sn.end(), it) << "a NACK for a packet never sent: " << sn;
      path.a.SendTo(path.relay.port_a(), *it->second);
      ++sent;
      ++resent;
    }
  };
  size_t next = 0;
  for (uint32_t ts : s.frame_ts) {
    for (; next < s.packets.size(); ++next) {
      const Bytes& p = s.packets[next];
      if (static_cast<uint32_t>(p[4] << 24 | p[5] << 16 | p[6] << 8 | p[7]) != ts) break;
      path.a.SendTo(path.relay.port_a(), p);
      ++sent;
    }
    path.TakeIn(sent, take);
    answer_nacks();
  }
  // The last losses: until every frame is out or nothing more is asked for
  // (bounded).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (out.size() < s.frames.size() && std::chrono::steady_clock::now() < deadline) {
    path.TakeIn(sent, take);
    while (path.relay.pending() > 0 && std::chrono::steady_clock::now() < deadline) take(5);
    take(5);
    clock.AdvanceTimeMilliseconds(20);
    answer_nacks();
  }
  path.Finish(sent, received, take);
  const testing_lossy_relay::Counters counters = path.relay.counters(testing_lossy_relay::kAtoB);
  if (c.path == Path::kDuplicates) {
    EXPECT_GT(counters.duplicated, 5u);
  }
  if (c.path == Path::kLossAndReorder) {
    EXPECT_GT(counters.dropped, 5u);
    EXPECT_GT(counters.reordered, 3u);
    EXPECT_GT(resent, 0u);
  }
  EXPECT_EQ(0, sink.failures);
  // Once each, in timestamp order, whole and equal.
  ASSERT_EQ(s.frame_ts, out_ts);
  for (uint32_t ts : s.frame_ts) {
    EXPECT_TRUE(s.frames[ts] == out[ts]) << "frame ts " << ts << ": " << out[ts].size() << " bytes, expected "
                                         << s.frames[ts].size();
  }
  EXPECT_TRUE(peer.Check());
}

INSTANTIATE_TEST_SUITE_P(
    Payloaders, VcmjbGstRelay,
    ::testing::Values(RelayCase{"H264", "none", Path::kClean, 11}, RelayCase{"H264", "zero-latency", Path::kClean, 12},
                      RelayCase{"H264", "max-stap", Path::kClean, 13},
                      RelayCase{"H264", "zero-latency", Path::kDuplicates, 14},
                      RelayCase{"H264", "max-stap", Path::kDuplicates, 15},
                      RelayCase{"H264", "max-stap", Path::kLossAndReorder, 16},
                      RelayCase{"H265", "none", Path::kClean, 21}, RelayCase{"H265", "zero-latency", Path::kClean, 22},
                      RelayCase{"H265", "max", Path::kClean, 23}, RelayCase{"H265", "none", Path::kDuplicates, 24},
                      RelayCase{"H265", "max", Path::kDuplicates, 25},
                      RelayCase{"H265", "none", Path::kLossAndReorder, 26},
                      RelayCase{"H265", "max", Path::kLossAndReorder, 27}),
    RelayCaseName);

}  // namespace vcmjb_gst_test
