// The RTP/RTCP module's periodic pass takes its TMMBR target from the
// remote bitrate estimator: only while TMMBR is on and the module sends,
// only when the estimator has an estimate, and shared evenly over the
// SSRCs the estimate covers. The target is read back from the TMMBR item
// of the module's next compound RTCP packet.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "kit/clock.h"
#include "kit/transport.h"
#include "modules/remote_bitrate_estimator/remote_bitrate_estimator_single_stream.h"
#include "modules/rtp_rtcp/source/rtp_rtcp_impl.h"
#include "test/rtpbase_trace_capture.h"

namespace bwerecv_module_poll_test {

using webrtc::ModuleRtpRtcpImpl;
using webrtc::RtpRtcp;

// An estimator with a canned answer that counts the polls.
class CannedEstimator : public webrtc::RemoteBitrateEstimator {
 public:
  CannedEstimator(bool has, std::vector<uint32_t> ssrcs, uint32_t bitrate)
      : has_(has), ssrcs_(std::move(ssrcs)), bitrate_(bitrate) {}
  void OnRoundTripTime(uint32_t) override {}
  void IncomingPacketInfo(int32_t, int32_t, int32_t, int32_t) override {}
  void IncomingPacket(int64_t, int32_t, const webrtc::RtpHeader&) override {}
  void RemoveSsrc(uint32_t) override {}
  bool LatestEstimate(std::vector<uint32_t>* ssrcs, uint32_t* bitrate_bps) override {
    ++polls;
    if (!has_) return false;
    *ssrcs = ssrcs_;
    *bitrate_bps = bitrate_;
    return true;
  }
  int32_t TimeUntilNextProcess() override { return 1000; }
  int32_t Process() override { return 0; }
  int polls = 0;

 private:
  bool has_;
  std::vector<uint32_t> ssrcs_;
  uint32_t bitrate_;
};

// Keeps the RTCP packets the module sends.
class RtcpRecorder : public webrtc::Transport {
 public:
  int SendPacket(int, const void*, int len) override { return len; }
  int SendRTCPPacket(int, const void* data, int len) override {
    const auto* bytes = static_cast<const uint8_t*>(data);
    packets.emplace_back(bytes, bytes + len);
    return len;
  }
  int SendRTCPPacketEx(int channel, const void* data, int len, int) override {
    return SendRTCPPacket(channel, data, len);
  }

  // The bitrate (bps) of the first TMMBR item of the recorded packets
  // (RFC 5104: PT 205, FMT 3; exponent 6 bits, mantissa 17 bits), -1 when
  // none carried one.
  int64_t TmmbrBitrate() const {
    for (const auto& packet : packets) {
      size_t pos = 0;
      while (pos + 4 <= packet.size()) {
        const size_t length = (static_cast<size_t>(packet[pos + 2]) << 8 | packet[pos + 3]) * 4 + 4;
        if (pos + length > packet.size()) break;
        if (packet[pos + 1] == 205 && (packet[pos] & 0x1F) == 3 && length >= 20) {
          const uint8_t* fci = &packet[pos + 12];
          const uint32_t exponent = fci[4] >> 2;
          const uint32_t mantissa = (static_cast<uint32_t>(fci[4] & 0x03) << 15) | (fci[5] << 7) | (fci[6] >> 1);
          return static_cast<int64_t>(mantissa) << exponent;
        }
        pos += length;
      }
    }
    return -1;
  }

  std::vector<std::vector<uint8_t>> packets;
};

struct ModuleUnderTest {
  ModuleUnderTest(webrtc::Clock* clock, webrtc::RemoteBitrateEstimator* estimator, bool tmmbr, bool sending) {
    RtpRtcp::Config config;
    config.id = 6;
    config.audio = false;
    config.clock = clock;
    config.outgoing_transport = &transport;
    config.remote_bitrate_estimator = estimator;
    module.reset(static_cast<ModuleRtpRtcpImpl*>(RtpRtcp::CreateModule(config)));
    EXPECT_EQ(0, module->SetRTCPStatus(webrtc::kRtcpMethodCompound));
    module->SetRemoteSSRC(0x5555);
    EXPECT_EQ(0, module->SetTMMBRStatus(tmmbr));
    EXPECT_EQ(0, module->SetSendingStatus(sending));
  }
  // One periodic pass, then a report that carries the TMMBR item.
  void PassAndReport(webrtc::SimulatedClock* clock) {
    clock->AdvanceTimeMilliseconds(600);
    EXPECT_EQ(0, module->Process());
    transport.packets.clear();
    module->SendRTCP(webrtc::kSendReport);
  }
  RtcpRecorder transport;
  std::unique_ptr<ModuleRtpRtcpImpl> module;
};

TEST(BwerecvModulePoll, TmmbrTargetFromTheEstimator) {
  struct Case {
    const char* name;
    bool tmmbr, sending, has;
    std::vector<uint32_t> ssrcs;
    uint32_t bitrate;
    int polls;
    int64_t tmmbr_bps;  // -1: no TMMBR item
  };
  const Case cases[] = {
      {"three streams share 900 kbit/s", true, true, true, {1, 2, 3}, 900000, 1, 300000},
      {"no stream listed: all of it", true, true, true, {}, 450000, 1, 450000},
      {"kbit/s rounding down", true, true, true, {1, 2}, 1000999, 1, 500000},
      {"no estimate", true, true, false, {}, 0, 1, -1},
      {"TMMBR off: not polled", false, true, true, {1}, 900000, 0, -1},
      {"not sending: not polled", true, false, true, {1}, 900000, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    webrtc::SimulatedClock clock(50'000'000);
    CannedEstimator estimator(c.has, c.ssrcs, c.bitrate);
    rtpbase_trace::TraceCapture trace;
    ModuleUnderTest m(&clock, &estimator, c.tmmbr, c.sending);
    trace.Clear();
    m.PassAndReport(&clock);
    EXPECT_EQ(c.polls, estimator.polls);
    EXPECT_EQ(c.tmmbr_bps, m.transport.TmmbrBitrate());
    // The pass asks TMMBR() (its module-call line) only while sending.
    EXPECT_EQ(c.sending ? 1 : 0, trace.Count("TMMBR()", webrtc::kTraceModuleCall));
    EXPECT_EQ(0, trace.CountLevel(webrtc::kTraceError));
  }
}

TEST(BwerecvModulePoll, NoEstimatorNoPoll) {
  webrtc::SimulatedClock clock(50'000'000);
  ModuleUnderTest m(&clock, nullptr, true, true);
  m.PassAndReport(&clock);
  EXPECT_EQ(-1, m.transport.TmmbrBitrate());
}

class NullObserver : public webrtc::ReceiveBitrateObserver {
 public:
  void OnBitrateEstimate(const std::vector<uint32_t>&, uint32_t) override {}
};

TEST(BwerecvModulePoll, SingleStreamEstimatorWithAndWithoutPackets) {
  // As this system runs it: the estimator gets no packets, so there is no
  // estimate and no TMMBR target.
  webrtc::SimulatedClock clock(50'000'000);
  NullObserver observer;
  webrtc::RemoteBitrateEstimatorSingleStream idle(0, 1, &observer, &clock);
  ModuleUnderTest without(&clock, &idle, true, true);
  idle.Process();
  without.PassAndReport(&clock);
  idle.Process();
  EXPECT_EQ(-1, without.transport.TmmbrBitrate());

  // Fed one stream of 1500-byte packets every 20 ms for 2 s: the estimate
  // starts at the second pass (1000 ms after the first) from the 26
  // packets of the last 500 ms, 624000 bps, and becomes the target.
  webrtc::RemoteBitrateEstimatorSingleStream fed(0, 1, &observer, &clock);
  ModuleUnderTest with(&clock, &fed, true, true);
  for (int i = 0; i < 100; ++i) {
    clock.AdvanceTimeMilliseconds(20);
    webrtc::RtpHeader header;
    header.ssrc = 0x77;
    header.timestamp = static_cast<uint32_t>(i * 1800);
    fed.IncomingPacket(clock.TimeInMilliseconds(), 1500, header);
    if (fed.TimeUntilNextProcess() <= 0) fed.Process();
  }
  std::vector<uint32_t> ssrcs;
  uint32_t estimate = 0;
  ASSERT_TRUE(fed.LatestEstimate(&ssrcs, &estimate));
  EXPECT_EQ(624000u, estimate);
  with.PassAndReport(&clock);
  EXPECT_EQ(624000, with.transport.TmmbrBitrate());
}

}  // namespace bwerecv_module_poll_test
