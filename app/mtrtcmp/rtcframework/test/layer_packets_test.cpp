// The packet observer of two real peer connections on 127.0.0.1: the RTP
// packets each side sends and receives, with their section's mid and media
// type and their SSRC; no STUN, DTLS or RTCP among them; nothing after the
// observer is taken off.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "layer_pair_fixture.h"
#include "rtcframework/rtcframework.h"
#include "rtp_header.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kPacketsWait = 30s;

struct PacketsSeen {
  bool outgoing = false;
  rtcf::MediaType type = rtcf::MediaType::kUnsupported;
  std::string mid;
  uint32_t ssrc = 0;
  uint8_t first = 0;
  uint8_t second = 0;
  uint32_t headerSsrc = 0;  // read from the bytes handed over
  size_t size = 0;
};

class PacketsRecorder : public rtcf::PacketObserver {
 public:
  PacketsRecorder(std::mutex& mutex, std::condition_variable& changed) : mutex_(mutex), changed_(changed) {}

  void onRtpPacket(bool outgoing, rtcf::MediaType type, const std::string& mid, uint32_t ssrc, const uint8_t* data,
                   size_t size) override {
    PacketsSeen seen{outgoing, type, mid, ssrc, 0, 0, 0, size};
    if (size >= 12) {
      seen.first = data[0];
      seen.second = data[1];
      seen.headerSsrc = (uint32_t{data[8]} << 24) | (uint32_t{data[9]} << 16) | (uint32_t{data[10]} << 8) | data[11];
    }
    std::lock_guard<std::mutex> lock(mutex_);
    packets_.push_back(std::move(seen));
    changed_.notify_all();
  }

  // Under the test's lock.
  const std::vector<PacketsSeen>& packets() const { return packets_; }
  size_t Count(bool outgoing, rtcf::MediaType type) const {
    size_t n = 0;
    for (const auto& p : packets_) n += (p.outgoing == outgoing && p.type == type) ? 1 : 0;
    return n;
  }

 private:
  std::mutex& mutex_;
  std::condition_variable& changed_;
  std::vector<PacketsSeen> packets_;
};

class PacketsTap : public layer_pair::PairTest {
 protected:
  void SetUp() override {
    PairTest::SetUp();
    if (HasFatalFailure()) return;
    rtcf::Configuration config;
    config.cryptoOptions.srtpEnableGcmCryptoSuites = true;
    config.tcpCandidatePolicy = 1;
    config.continualGatheringPolicy = 1;
    config.allowLoopbackCandidates = true;
    rtcf::MediaConstraints constraints;
    constraints.optional["DtlsSrtpKeyAgreement"] = "true";
    MakePair(config, constraints);
    if (HasFatalFailure()) return;
    // From the start: the checks and the key exchange pass the tap too.
    a_->setPacketObserver(a_seen_);
    b_->setPacketObserver(b_seen_);
  }

  // Audio and video from A to B; video sent with `encodings` (none: one).
  void AddMedia(const std::vector<rtcf::RtpEncodingParameters>& encodings = {}, int width = 640, int height = 360) {
    AddAudio("PKTa0", "PKT");
    AddVideo("PKTv0", "PKT", width, height, 30, encodings);
    ASSERT_TRUE(video_track_);
    video_track_->AddFrameSink([this](const rtcf::VideoFrameInfo&) {
      std::lock_guard<std::mutex> lock(mutex_);
      ++captured_;
      changed_.notify_all();
    });
  }

  std::string MidOf(rtcf::MediaType type) const {
    for (const auto& transceiver : a_->transceivers()) {
      if (transceiver->mediaType() == type) return transceiver->mid();
    }
    return {};
  }

  // Until both observers have seen `n` packets of each kind (A sent, B
  // received).
  bool WaitPackets(size_t n) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, kPacketsWait, [&] {
      for (auto type : {rtcf::MediaType::kAudio, rtcf::MediaType::kVideo}) {
        if (a_seen_->Count(true, type) < n || b_seen_->Count(false, type) < n) return false;
      }
      return true;
    });
  }

  bool WaitCaptured(uint64_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    const uint64_t target = captured_ + count;
    return changed_.wait_for(lock, kPacketsWait, [&] { return captured_ >= target; });
  }

  // The SSRCs of A's outbound streams of `kind`, once each has sent.
  std::set<uint32_t> SentSsrcs(const std::string& kind, size_t streams) {
    for (int i = 0; i < 100; ++i) {
      std::set<uint32_t> ssrcs;
      for (const auto& s : layer_pair::StreamStats(*a_)) {
        if (!s.inbound && s.kind == kind && s.packets > 0) ssrcs.insert(s.ssrc);
      }
      if (ssrcs.size() >= streams) return ssrcs;
      if (!WaitCaptured(3)) break;
    }
    return {};
  }

  std::shared_ptr<PacketsRecorder> a_seen_ = std::make_shared<PacketsRecorder>(mutex_, changed_);
  std::shared_ptr<PacketsRecorder> b_seen_ = std::make_shared<PacketsRecorder>(mutex_, changed_);
  uint64_t captured_ = 0;
};

TEST_F(PacketsTap, SentAndReceivedRtpCarryTheirSsrcMidAndMediaType) {
  AddMedia();
  Negotiate();
  ASSERT_TRUE(WaitPackets(20));
  const std::string audio_mid = MidOf(rtcf::MediaType::kAudio);
  const std::string video_mid = MidOf(rtcf::MediaType::kVideo);
  ASSERT_FALSE(audio_mid.empty());
  ASSERT_FALSE(video_mid.empty());
  const std::set<uint32_t> audio_ssrcs = SentSsrcs("audio", 1);
  const std::set<uint32_t> video_ssrcs = SentSsrcs("video", 1);
  ASSERT_EQ(audio_ssrcs.size(), 1u);
  ASSERT_EQ(video_ssrcs.size(), 1u);

  std::lock_guard<std::mutex> lock(mutex_);
  std::map<std::string, std::set<uint32_t>> sent_by_mid, received_by_mid;
  for (const auto* seen : {a_seen_.get(), b_seen_.get()}) {
    for (const PacketsSeen& p : seen->packets()) {
      // RTP version 2 and no RTCP packet type: no STUN (0-3), DTLS (20-63)
      // or RTCP among them.
      EXPECT_EQ(p.first >> 6, 2) << "first byte " << int(p.first);
      EXPECT_FALSE(p.second >= 192 && p.second <= 223) << "RTCP type " << int(p.second);
      EXPECT_EQ(p.ssrc, p.headerSsrc);
      EXPECT_GT(p.size, 12u);
      // A sends only, B receives only.
      EXPECT_EQ(p.outgoing, seen == a_seen_.get());
      if (p.type == rtcf::MediaType::kAudio) {
        EXPECT_EQ(p.mid, audio_mid);
      } else if (p.type == rtcf::MediaType::kVideo) {
        EXPECT_EQ(p.mid, video_mid);
      }
      EXPECT_NE(p.type, rtcf::MediaType::kUnsupported) << "ssrc " << p.ssrc << " in no section";
      (p.outgoing ? sent_by_mid : received_by_mid)[p.mid].insert(p.ssrc);
    }
  }
  // The audio stream alone on its section; the video stream (with its
  // retransmission stream, when one went out) on the video section; B sees
  // the very SSRCs A sent.
  EXPECT_EQ(sent_by_mid[audio_mid], audio_ssrcs);
  EXPECT_TRUE(sent_by_mid[video_mid].count(*video_ssrcs.begin()));
  EXPECT_LE(sent_by_mid[video_mid].size(), 2u);
  EXPECT_EQ(received_by_mid[audio_mid], audio_ssrcs);
  EXPECT_TRUE(received_by_mid[video_mid].count(*video_ssrcs.begin()));
  EXPECT_EQ(sent_by_mid.size(), 2u);
}

TEST_F(PacketsTap, SimulcastLayersWithoutSsrcLinesGetTheirMidFromThePackets) {
  std::vector<rtcf::RtpEncodingParameters> encodings(3);
  const double scale[] = {4, 2, 1};
  for (int i = 0; i < 3; ++i) {
    encodings[i].rid = std::to_string(i);
    encodings[i].scaleResolutionDownBy = scale[i];
    encodings[i].maxBitrateBps = 300000 * (i + 1);
  }
  AddMedia(encodings, 960, 540);  // large enough for three layers
  Negotiate(/*split_layers=*/true);
  a_->setBweMinBitrateBps(300000, 1500000, 3000000);
  ASSERT_TRUE(WaitPackets(20));
  const std::string video_mid = MidOf(rtcf::MediaType::kVideo);
  const std::set<uint32_t> layers = SentSsrcs("video", 3);
  ASSERT_EQ(layers.size(), 3u);
  const auto description = a_->localDescription();
  ASSERT_TRUE(description);
  for (uint32_t ssrc : layers) {
    // The SSRCs are not in the description: only the packets name the mid.
    EXPECT_EQ(description->sdp.find("a=ssrc:" + std::to_string(ssrc) + " "), std::string::npos);
  }
  std::unique_lock<std::mutex> lock(mutex_);
  ASSERT_TRUE(changed_.wait_for(lock, kPacketsWait, [&] {
    std::set<uint32_t> seen;
    for (const PacketsSeen& p : a_seen_->packets()) {
      if (p.outgoing && layers.count(p.ssrc) && p.type == rtcf::MediaType::kVideo && p.mid == video_mid) {
        seen.insert(p.ssrc);
      }
    }
    return seen == layers;
  }));
  for (const PacketsSeen& p : a_seen_->packets()) {
    if (layers.count(p.ssrc)) {
      EXPECT_EQ(p.mid, video_mid);
      EXPECT_EQ(p.type, rtcf::MediaType::kVideo);
    }
  }
}

TEST_F(PacketsTap, NothingReachesTheObserverAfterItIsTakenOff) {
  AddMedia();
  Negotiate();
  ASSERT_TRUE(WaitPackets(5));
  a_->setPacketObserver(nullptr);
  b_->setPacketObserver(nullptr);
  size_t a_count = 0, b_count = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    a_count = a_seen_->packets().size();
    b_count = b_seen_->packets().size();
  }
  ASSERT_TRUE(WaitCaptured(15));  // half a second of media goes on
  {
    std::lock_guard<std::mutex> lock(mutex_);
    EXPECT_EQ(a_seen_->packets().size(), a_count);
    EXPECT_EQ(b_seen_->packets().size(), b_count);
  }
  // Put back, it sees packets again.
  a_->setPacketObserver(a_seen_);
  std::unique_lock<std::mutex> lock(mutex_);
  EXPECT_TRUE(changed_.wait_for(lock, kPacketsWait, [&] { return a_seen_->packets().size() > a_count; }));
}

// ---------------------------------------------------------------------------
// The reading of datagrams and descriptions, without a connection

TEST(PacketsReading, KindsByTheirFirstBytes) {
  using rtcf::packets::PacketKind;
  struct Case {
    std::vector<uint8_t> bytes;
    PacketKind kind;
  };
  std::vector<uint8_t> rtp(20, 0);
  rtp[0] = 0x80;
  rtp[1] = 96;
  const std::vector<Case> cases = {
      {{0x00, 0x01, 0x00, 0x00, 0x21, 0x12, 0xA4, 0x42, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, PacketKind::kStun},
      {{0x01, 0x01, 0x00, 0x00}, PacketKind::kUnknown},  // shorter than a STUN header
      {std::vector<uint8_t>(13, 22), PacketKind::kDtls},
      {std::vector<uint8_t>(13, 63), PacketKind::kDtls},
      {std::vector<uint8_t>(12, 20), PacketKind::kUnknown},  // shorter than a record header
      {std::vector<uint8_t>(8, 17), PacketKind::kZrtp},
      {{0x40, 0x00, 0x00, 0x04, 1, 2, 3, 4}, PacketKind::kTurnChannel},
      {rtp, PacketKind::kRtp},
      {{0x80, 200, 0, 6, 1, 2, 3, 4, 0, 0, 0, 0}, PacketKind::kRtcp},   // sender report
      {{0x81, 201, 0, 7, 1, 2, 3, 4, 0, 0, 0, 0}, PacketKind::kRtcp},   // receiver report
      {{0x8F, 205, 0, 7, 1, 2, 3, 4, 0, 0, 0, 0}, PacketKind::kRtcp},   // transport feedback
      {{0x80, 0xE0, 0, 1, 1, 2, 3, 4, 0, 0, 0, 0}, PacketKind::kRtp},   // PT 96 with the marker
      {{0x80, 96, 0, 1, 0, 0}, PacketKind::kUnknown},                   // shorter than an RTP header
      {{0xC0, 96, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}, PacketKind::kUnknown}, // version 3
      {{}, PacketKind::kUnknown},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(rtcf::packets::ClassifyPacket(cases[i].bytes.data(), cases[i].bytes.size()), cases[i].kind) << "case " << i;
  }
}

TEST(PacketsReading, RtpHeaderWithCsrcsAndExtensions) {
  // V=2 X=1 CC=2, marker, PT 111, seq 0x1234, ts 0x01020304, SSRC
  // 0xDEADBEEF, CSRCs 0 and 7, a one-byte extension block: id 4 "1",
  // padding, id 2 two bytes.
  const std::vector<uint8_t> packet = {0x92, 0xEF, 0x12, 0x34, 0x01, 0x02, 0x03, 0x04, 0xDE, 0xAD, 0xBE, 0xEF,
                                       0, 0, 0, 0, 0, 0, 0, 7, 0xBE, 0xDE, 0x00, 0x02,
                                       0x40, '1', 0x00, 0x21, 0xAA, 0xBB, 0x00, 0x00, 0x55, 0x66};
  rtcf::packets::RtpHeader header;
  ASSERT_TRUE(rtcf::packets::ReadRtpHeader(packet.data(), packet.size(), &header));
  EXPECT_TRUE(header.marker);
  EXPECT_EQ(header.payloadType, 111);
  EXPECT_EQ(header.sequenceNumber, 0x1234);
  EXPECT_EQ(header.timestamp, 0x01020304u);
  EXPECT_EQ(header.ssrc, 0xDEADBEEFu);
  EXPECT_EQ(header.csrcCount, 2);
  EXPECT_EQ(header.headerSize, 32u);
  const uint8_t* value = nullptr;
  size_t length = 0;
  ASSERT_TRUE(rtcf::packets::FindRtpHeaderExtension(packet.data(), header, 4, &value, &length));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(value), length), "1");
  ASSERT_TRUE(rtcf::packets::FindRtpHeaderExtension(packet.data(), header, 2, &value, &length));
  EXPECT_EQ(length, 2u);
  EXPECT_EQ(value[0], 0xAA);
  EXPECT_FALSE(rtcf::packets::FindRtpHeaderExtension(packet.data(), header, 3, &value, &length));
  // Cut inside the extension block, or inside the CSRCs: no header.
  EXPECT_FALSE(rtcf::packets::ReadRtpHeader(packet.data(), 30, &header));
  EXPECT_FALSE(rtcf::packets::ReadRtpHeader(packet.data(), 18, &header));
}

TEST(PacketsReading, SectionsWithTheirSsrcsAndMidExtension) {
  const std::string sdp =
      "v=0\r\na=group:BUNDLE 0 1\r\na=ssrc:5 cname:session\r\n"
      "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\na=mid:0\r\na=extmap:4 urn:ietf:params:rtp-hdrext:sdes:mid\r\n"
      "a=ssrc:11 cname:a\r\na=ssrc:11 msid:s a\r\n"
      "m=video 9 UDP/TLS/RTP/SAVPF 96 97\r\na=mid:1\r\n"
      "a=extmap:9/sendonly urn:ietf:params:rtp-hdrext:encrypt urn:ietf:params:rtp-hdrext:sdes:mid\r\n"
      "a=ssrc-group:FID 21 22\r\na=ssrc:21 cname:a\r\na=ssrc:22 cname:a\r\na=ssrc:x cname:a\r\n"
      "m=application 9 UDP/DTLS/SCTP webrtc-datachannel\r\na=mid:data\r\n";
  const auto sections = rtcf::packets::ReadSdpMediaSections(sdp);
  ASSERT_EQ(sections.size(), 3u);
  EXPECT_EQ(sections[0].media, "audio");
  EXPECT_EQ(sections[0].mid, "0");
  EXPECT_EQ(sections[0].midExtensionId, 4);
  EXPECT_EQ(sections[0].ssrcs, std::vector<uint32_t>({11}));
  EXPECT_EQ(sections[1].media, "video");
  EXPECT_EQ(sections[1].midExtensionId, 0);  // enciphered: not readable
  EXPECT_EQ(sections[1].ssrcs, std::vector<uint32_t>({21, 22}));
  EXPECT_EQ(sections[2].media, "application");
  EXPECT_EQ(sections[2].mid, "data");
}

}  // namespace
