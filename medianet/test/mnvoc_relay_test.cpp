// Two voice channels over loopback UDP through the seeded relay with 0-60 ms
// of jitter and 3% loss. The sender's frames cross the relay for real; what
// the receiver's socket got, with the delay each datagram met, is then
// played out on a driven clock as a 20 ms stream would arrive: every frame
// is played in order or reported lost, concealment stays within what the
// decision rules allow, and redundant audio fills single losses. A last
// test runs both ends on their real clocks and process threads at once.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "mnet_engine/mnet_voe.h"
#include "modules/rtp_rtcp/source/rtp_header_reader.h"
#include "modules/rtp_rtcp/source/rtp_utility.h"
#include "modules/utility/source/process_thread.h"
#include "test/mnvoc_test_util.h"
#include "testing/lossy_relay.h"

namespace mnvoc_relay_test {

using mnvoc_util::Bytes;
using webrtc::MnetVoc;
using webrtc::Packet;
using webrtc::PacketList;

int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// One side's UDP socket on 127.0.0.1 (kernel-chosen port) as the
// packetizer's RTP stack: it sends to the relay and keeps what arrives, or
// hands it to a channel at once.
class UdpIns : public webrtc::MnetRtpIns {
 public:
  struct Arrival {
    Bytes bytes;
    int64_t at_ms;
  };
  struct Sent {
    int frame;      // the frame being sent when the datagram left
    bool primary;   // the first datagram of that frame
    int64_t at_ms;
  };

  UdpIns() {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(0, ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)));
    socklen_t len = sizeof(addr);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    int size = 4 << 20;
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  }
  ~UdpIns() override {
    Stop();
    ::close(fd_);
  }
  uint16_t port() const { return port_; }
  void SetPeer(uint16_t port) { peer_ = port; }
  // Channel null: keep arrivals; else insert each into it.
  void Start(MnetVoc* channel = nullptr) {
    channel_ = channel;
    running_ = true;
    thread_ = std::thread([this] { Run(); });
  }
  void Stop() {
    if (!running_.exchange(false)) return;
    thread_.join();
  }
  void SetFrame(int frame) {
    std::lock_guard<std::mutex> hold(mutex_);
    frame_ = frame;
    first_of_frame_ = true;
  }
  int32_t SendRtp(int32_t, const uint8_t* data, int32_t length) override {
    {
      std::lock_guard<std::mutex> hold(mutex_);
      sent_[std::string(reinterpret_cast<const char*>(data), static_cast<size_t>(length))] =
          Sent{frame_, first_of_frame_, SteadyMs()};
      first_of_frame_ = false;
      ++sent_count_;
    }
    return Send(data, length);
  }
  int32_t SendRtcp(int32_t, const uint8_t* data, int32_t length) override { return Send(data, length); }
  int32_t SendRtcpEx(int32_t, const uint8_t* data, int32_t length, int32_t) override { return Send(data, length); }

  // Waits (bounded) until the predicate over the arrival count holds.
  template <typename Pred>
  bool WaitFor(Pred pred, int bound_ms) {
    std::unique_lock<std::mutex> hold(mutex_);
    return cv_.wait_for(hold, std::chrono::milliseconds(bound_ms), [&] { return pred(arrivals_.size() + inserted_); });
  }
  std::vector<Arrival> Arrivals() {
    std::lock_guard<std::mutex> hold(mutex_);
    return arrivals_;
  }
  std::map<std::string, Sent> SentRecords() {
    std::lock_guard<std::mutex> hold(mutex_);
    return sent_;
  }
  size_t SentCount() {
    std::lock_guard<std::mutex> hold(mutex_);
    return sent_count_;
  }
  size_t Received() {
    std::lock_guard<std::mutex> hold(mutex_);
    return arrivals_.size() + inserted_;
  }

 private:
  int32_t Send(const uint8_t* data, int32_t length) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(peer_.load());
    return static_cast<int32_t>(
        ::sendto(fd_, data, static_cast<size_t>(length), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to)));
  }
  void Run() {
    std::vector<uint8_t> buf(2048);
    while (running_.load()) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const ssize_t n = ::recv(fd_, buf.data(), buf.size(), 0);
      if (n <= 0) continue;
      if (channel_ != nullptr) {
        if (webrtc::RtpHeaderReader::IsRtcp(buf.data(), static_cast<int32_t>(n)))
          channel_->InsertRTCPPacket(buf.data(), static_cast<int32_t>(n), nullptr, 0, 0, 0);
        else
          channel_->InsertRTPPacket(buf.data(), static_cast<int32_t>(n), nullptr, 0, 0, 0, nullptr);
        std::lock_guard<std::mutex> hold(mutex_);
        ++inserted_;
      } else {
        std::lock_guard<std::mutex> hold(mutex_);
        arrivals_.push_back({Bytes(buf.begin(), buf.begin() + n), SteadyMs()});
      }
      cv_.notify_all();
    }
  }

  int fd_ = -1;
  uint16_t port_ = 0;
  std::atomic<uint16_t> peer_{0};
  MnetVoc* channel_ = nullptr;
  std::atomic<bool> running_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<Arrival> arrivals_;
  size_t inserted_ = 0;
  std::map<std::string, Sent> sent_;
  size_t sent_count_ = 0;
  int frame_ = -1;
  bool first_of_frame_ = false;
};

constexpr int kFrames = 300;

// The frames a datagram carries: its own and the one in its
// redundant-audio element.
std::vector<int> FramesOf(const Bytes& bytes, webrtc::RtpHeaderReader* reader, const std::map<uint16_t, int>& frame_of_seq) {
  std::vector<int> frames;
  webrtc::RtpHeader h;
  if (!reader->Parse(bytes.data(), static_cast<int32_t>(bytes.size()), &h)) return frames;
  auto it = frame_of_seq.find(h.sequenceNumber);
  if (it != frame_of_seq.end()) frames.push_back(it->second);
  if (h.extension.red.present && h.extension.red.blockLength > 0) {
    it = frame_of_seq.find(static_cast<uint16_t>(h.sequenceNumber - h.extension.red.seqNumOffset));
    if (it != frame_of_seq.end()) frames.push_back(it->second);
  }
  return frames;
}
constexpr uint16_t kFirstSeq = 1000;

struct RunResult {
  std::vector<int> played;         // frames in playout order
  std::set<int> reported_lost;     // frames playout reported skipped
  std::set<int> delivered;         // frames some delivered datagram carried
  std::set<int> in_time;           // ... and arrived at most 160 ms after the frame's send time
  std::set<int> at_turn;           // frames inserted before a playout period that had them due
  std::set<int> primary_dropped;   // frames whose own first datagram the relay dropped
  int expands = 0;                // concealed periods while the stream ran
  int expand_allowance = 0;       // periods whose due frame had not arrived
  int expands_with_frame_due = 0;
};

// Sends kFrames through the relay in one burst, then plays what arrived on
// a driven clock, each datagram at 20 ms x its frame + the delay it met.
RunResult RunThroughRelay(uint64_t seed, bool red, int min_delay_ms) {
  RunResult out;
  testing_lossy_relay::LossyRelay relay(seed);
  EXPECT_TRUE(relay.ok());
  UdpIns send_side, recv_side;
  relay.SetEndpoints(send_side.port(), recv_side.port());
  send_side.SetPeer(relay.port_a());
  recv_side.SetPeer(relay.port_b());
  testing_lossy_relay::Impairment imp;
  imp.loss = 0.03;
  imp.jitter_ms = 60;
  relay.Configure(testing_lossy_relay::kAtoB, imp);
  EXPECT_TRUE(relay.Start());
  recv_side.Start();

  webrtc::SimulatedClock send_clock(5000000);
  MnetVoc sender(0, 1, nullptr, &send_clock);
  sender.Init(true);
  const webrtc::VoiceCodec pcmu = mnvoc_util::Pcmu();
  sender.SetSendCodec(&pcmu);
  sender.SetSequenceNumber(kFirstSeq);
  if (red) sender.SetFECStatus(true, 127);
  sender.SetRtpIns(&send_side);
  sender.Start();
  for (int k = 0; k < kFrames; ++k) {
    send_clock.AdvanceTimeMilliseconds(20);
    send_side.SetFrame(k);
    const Bytes frame = mnvoc_util::Frame(static_cast<uint32_t>(k));
    sender.SendFrame(1, 160u * static_cast<uint32_t>(k), send_clock.TimeInMilliseconds(), frame.data(), 160, 1);
    // Keep the relay's socket from overflowing: a few dozen in flight.
    const size_t so_far = send_side.SentCount();
    recv_side.WaitFor(
        [&](size_t) { return relay.counters(testing_lossy_relay::kAtoB).received + 32 >= so_far; }, 2000);
  }
  const size_t sent = send_side.SentCount();
  EXPECT_TRUE(recv_side.WaitFor(
      [&](size_t got) {
        const testing_lossy_relay::Counters c = relay.counters(testing_lossy_relay::kAtoB);
        return c.received == sent && relay.pending() == 0 && got == c.forwarded;
      },
      20000));
  relay.Stop();
  recv_side.Stop();
  sender.Stop();
  sender.SetRtpIns(nullptr);

  // Which frame each sequence number carries.
  const std::map<std::string, UdpIns::Sent> records = send_side.SentRecords();
  std::map<uint16_t, int> frame_of_seq;
  std::unique_ptr<webrtc::RtpHeaderReader> reader(webrtc::RtpHeaderReader::Create(0));
  reader->RegisterRtpHeaderExtension(webrtc::kRtpExtensionRed, webrtc::kRtpLegacyIdRed);
  reader->RegisterRtpHeaderExtension(webrtc::kRtpExtensionRtcp, webrtc::kRtpLegacyIdRtcp);
  for (const auto& [bytes, s] : records) {
    webrtc::RtpHeader h;
    if (s.primary && reader->Parse(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()), &h))
      frame_of_seq[h.sequenceNumber] = s.frame;
  }
  EXPECT_EQ(static_cast<size_t>(kFrames), frame_of_seq.size());
  for (const Bytes& dropped : relay.counters(testing_lossy_relay::kAtoB).dropped_packets) {
    auto it = records.find(std::string(dropped.begin(), dropped.end()));
    if (it != records.end() && it->second.primary) out.primary_dropped.insert(it->second.frame);
  }

  // The arrival trace on the driven clock.
  struct Timed {
    int64_t at;
    Bytes bytes;
  };
  std::vector<Timed> trace;
  for (const UdpIns::Arrival& a : recv_side.Arrivals()) {
    auto it = records.find(std::string(a.bytes.begin(), a.bytes.end()));
    if (it == records.end()) continue;
    const int64_t delay = std::max<int64_t>(0, a.at_ms - it->second.at_ms);
    trace.push_back({20LL * it->second.frame + delay, a.bytes});
    for (int f : FramesOf(a.bytes, reader.get(), frame_of_seq)) {
      out.delivered.insert(f);
      if (20LL * it->second.frame + delay <= 20LL * f + 160) out.in_time.insert(f);
    }
  }
  std::stable_sort(trace.begin(), trace.end(), [](const Timed& a, const Timed& b) { return a.at < b.at; });

  webrtc::SimulatedClock clock(9000000);
  const int64_t t0 = clock.TimeInMilliseconds();
  MnetVoc receiver(1, 1, nullptr, &clock);
  receiver.Init(false);
  receiver.SetReceiveCodec(&pcmu);
  if (red) receiver.SetFECStatus(true, 127);
  receiver.Start();
  std::set<int> arrived;  // frames some inserted datagram carried
  size_t next = 0;
  int last_frame = -1;
  int last_play_period = 0;
  std::vector<int> expand_periods, missing_periods;
  for (int j = 0; j < kFrames + 100; ++j) {
    const int64_t te = 20LL * j + 10;
    while (next < trace.size() && trace[next].at <= te) {
      clock.AdvanceTimeMicroseconds((t0 + trace[next].at - clock.TimeInMilliseconds()) * 1000);
      receiver.InsertRTPPacket(trace[next].bytes.data(), static_cast<int32_t>(trace[next].bytes.size()), nullptr, 0,
                               clock.TimeInMilliseconds(), 0, nullptr);
      for (int f : FramesOf(trace[next].bytes, reader.get(), frame_of_seq)) arrived.insert(f);
      ++next;
    }
    // As the lip-sync module does, once a second (from just after the
    // first decision, which restarts the delay manager).
    if (min_delay_ms > 0 && j % 50 == 1) receiver.SetMinimumDelay(min_delay_ms);
    // The rules conceal only when the frame due has not arrived.
    const bool due_missing = last_frame >= 0 && !arrived.count(last_frame + 1);
    if (last_frame >= 0 && !due_missing) out.at_turn.insert(last_frame + 1);
    clock.AdvanceTimeMicroseconds((t0 + te - clock.TimeInMilliseconds()) * 1000);
    PacketList list;
    int32_t budget = 0;
    receiver.ExtractAudioFrame(&list, &budget);
    if (receiver.LastMode() == webrtc::kModeExpand && last_frame >= 0) {
      expand_periods.push_back(j);
      if (!due_missing) ++out.expands_with_frame_due;
    }
    if (due_missing) missing_periods.push_back(j);
    for (Packet* p : list) {
      auto it = frame_of_seq.find(p->header.sequenceNumber);
      EXPECT_NE(it, frame_of_seq.end());
      if (it != frame_of_seq.end()) {
        EXPECT_TRUE(mnvoc_util::IsFrame(*p, static_cast<uint32_t>(it->second)));
        out.played.push_back(it->second);
        last_frame = it->second;
        last_play_period = j;
      }
      delete p;
    }
    for (uint16_t s : receiver.LostSequenceNumbers()) {
      auto it = frame_of_seq.find(s);
      if (it != frame_of_seq.end()) out.reported_lost.insert(it->second);
    }
  }
  // While the stream runs (after its end every period conceals).
  for (int j : expand_periods) out.expands += j < last_play_period ? 1 : 0;
  for (int j : missing_periods) out.expand_allowance += j < last_play_period ? 1 : 0;
  return out;
}

void ExpectPlayedInOrderOrReported(const RunResult& r) {
  ASSERT_FALSE(r.played.empty());
  for (size_t i = 1; i < r.played.size(); ++i) EXPECT_LT(r.played[i - 1], r.played[i]) << "at " << i;
  const int last = r.played.back();
  EXPECT_GE(last, kFrames - 5);
  std::set<int> played(r.played.begin(), r.played.end());
  for (int f = 0; f <= last; ++f) {
    EXPECT_TRUE(played.count(f) || r.reported_lost.count(f)) << "frame " << f << " neither played nor reported";
    EXPECT_FALSE(played.count(f) && r.reported_lost.count(f)) << "frame " << f << " played and reported lost";
  }
  for (int f : r.primary_dropped)
    if (!r.delivered.count(f)) EXPECT_EQ(0u, played.count(f)) << "frame " << f << " played without a copy";
  EXPECT_LE(r.expands, r.expand_allowance);
  EXPECT_EQ(0, r.expands_with_frame_due);
}

class MnvocRelay : public ::testing::TestWithParam<uint64_t> {};

TEST_P(MnvocRelay, PlayedInOrderOrReportedLost) {
  const RunResult r = RunThroughRelay(GetParam(), false, 0);
  ExpectPlayedInOrderOrReported(r);
  // Without redundancy a dropped frame is gone.
  EXPECT_FALSE(r.primary_dropped.empty());
  for (int f : r.primary_dropped)
    if (f < r.played.back()) EXPECT_TRUE(r.reported_lost.count(f)) << "frame " << f;
}

TEST_P(MnvocRelay, RedundantAudioFillsSingleLosses) {
  // 200 ms of minimum delay: a copy sent 60 or 120 ms later that met the
  // relay's 0-60 ms arrives before its frame is due. A copy held up past
  // that by a stalled machine may miss its turn: the playout reaches its
  // minimum delay gradually, so early in the stream a frame is due sooner.
  // A frame is owed its place when a copy came in time and was there when
  // the playout came to it.
  const RunResult r = RunThroughRelay(GetParam(), true, 200);
  auto owed = [&r](int f) { return r.in_time.count(f) && r.at_turn.count(f); };
  ExpectPlayedInOrderOrReported(r);
  std::set<int> played(r.played.begin(), r.played.end());
  int recovered = 0;
  for (int f : r.primary_dropped) {
    if (!owed(f)) continue;  // every copy lost (or late)
    EXPECT_TRUE(played.count(f)) << "frame " << f << " had a copy in time but was not played";
    ++recovered;
  }
  EXPECT_GT(recovered, 0);
  for (int f = 0; f < kFrames; ++f)
    if (owed(f)) EXPECT_TRUE(played.count(f)) << "frame " << f;
}

INSTANTIATE_TEST_SUITE_P(Seeds, MnvocRelay, ::testing::Values(7u, 1234u, 99991u));

// Both ends on their real clocks and process threads: frames, reports
// inside the RTP stream, receiver reports back, probe and NACK passes, all
// at once on their own threads.
TEST(MnvocRelayLive, ConcurrentEnds) {
  testing_lossy_relay::LossyRelay relay(5);
  ASSERT_TRUE(relay.ok());
  UdpIns send_side, recv_side;
  relay.SetEndpoints(send_side.port(), recv_side.port());
  send_side.SetPeer(relay.port_a());
  recv_side.SetPeer(relay.port_b());
  testing_lossy_relay::Impairment imp;
  imp.loss = 0.03;
  imp.jitter_ms = 10;
  relay.Configure(testing_lossy_relay::kAtoB, imp);
  relay.Configure(testing_lossy_relay::kBtoA, testing_lossy_relay::Impairment{});
  ASSERT_TRUE(relay.Start());

  webrtc::ProcessThread* thread = webrtc::CreateProcessThread(1);
  ASSERT_EQ(0, thread->Start());
  {
    MnetVoc sender(0, 1, thread), receiver(1, 1, thread);
    sender.Init(true);
    receiver.Init(false);
    const webrtc::VoiceCodec pcmu = mnvoc_util::Pcmu();
    sender.SetSendCodec(&pcmu);
    receiver.SetReceiveCodec(&pcmu);
    sender.SetSequenceNumber(kFirstSeq);
    sender.SetFECStatus(true, 127);
    receiver.SetFECStatus(true, 127);
    receiver.EnableNack(true, 100, 1);
    sender.RtpRtcpModule()->SetRTCPStatus(webrtc::kRtcpMethodCompound);
    receiver.RtpRtcpModule()->SetRTCPStatus(webrtc::kRtcpMethodCompound);
    sender.SetRtpIns(&send_side);
    receiver.SetRtpIns(&recv_side);
    send_side.Start(&sender);
    recv_side.Start(&receiver);
    sender.Start();
    receiver.Start();
    std::atomic<bool> done{false};
    std::vector<uint16_t> played;
    std::thread playout([&] {
      while (!done.load()) {
        PacketList list;
        int32_t budget = 5;  // the channel's own paced wait
        receiver.ExtractAudioFrame(&list, &budget);
        for (Packet* p : list) {
          played.push_back(p->header.sequenceNumber);
          delete p;
        }
        int32_t jb = 0, pb = 0;
        receiver.GetDelayEstimate(&jb, &pb);
      }
    });
    for (int k = 0; k < 150; ++k) {
      const Bytes frame = mnvoc_util::Frame(static_cast<uint32_t>(k));
      sender.SendFrame(1, 160u * static_cast<uint32_t>(k), 0, frame.data(), 160, 1);
      // Frames leave as the relay forwards them: at most a few in flight.
      const size_t target = static_cast<size_t>(k) / 2;
      recv_side.WaitFor([&](size_t got) { return got >= target; }, 2000);
    }
    recv_side.WaitFor(
        [&](size_t got) {
          const testing_lossy_relay::Counters c = relay.counters(testing_lossy_relay::kAtoB);
          return relay.pending() == 0 && got == c.forwarded;
        },
        10000);
    std::list<webrtc::SendReceiverInfo> info;
    EXPECT_EQ(0, sender.GetSendRcvInfo(&info));
    done = true;
    receiver.Abort();
    playout.join();
    send_side.Stop();
    recv_side.Stop();
    sender.Stop();
    receiver.Stop();
    sender.SetRtpIns(nullptr);
    receiver.SetRtpIns(nullptr);
    for (size_t i = 1; i < played.size(); ++i)
      EXPECT_TRUE(webrtc::IsNewerSequenceNumber(played[i], played[i - 1])) << i;
    EXPECT_FALSE(played.empty());
  }
  thread->Stop();
  webrtc::DestroyProcessThread(thread);
  relay.Stop();
}

}  // namespace mnvoc_relay_test
