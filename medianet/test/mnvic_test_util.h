#pragma once
// Test support of the video channel tests: H.264 Annex B frames, the
// channel group's shared objects, an in-process wire that carries a
// channel's packets to its peer on the driven clock (with a fixed delay and
// an optional drop rule), a UDP stack instance on 127.0.0.1 whose receive
// thread feeds a channel, and a pump that runs everything that is due.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kit/clock.h"
#include "kit/trace.h"
#include "mnet_engine/mnet_vie.h"
#include "modules/bitrate_controller/bwe_send_controller.h"
#include "modules/rtp_rtcp/source/rtp_header_reader.h"
#include "modules/rtp_rtcp/source/rtp_utility.h"
#include "video_engine/call_stats.h"
#include "video_engine/vie_remb.h"

namespace mnvic_util {

using Bytes = std::vector<uint8_t>;
using SteadyClock = std::chrono::steady_clock;

constexpr uint8_t kH264PayloadType = 106;

// A NAL unit body without zero bytes (so no start code can appear inside).
inline void AppendBody(Bytes* out, size_t size, int seed) {
  for (size_t i = 0; i < size; ++i) out->push_back(static_cast<uint8_t>(1 + (i * 7 + static_cast<size_t>(seed) * 13) % 255));
}

// SPS, PPS and an IDR slice, each behind a 4-byte start code.
inline Bytes KeyFrame(int seed, size_t idr_size) {
  Bytes f = {0, 0, 0, 1, 0x67, 0x42, 0xC0, 0x1F, 0x8C, 0x8D, 0x40};
  f.insert(f.end(), {0, 0, 0, 1, 0x68, 0xCE, 0x3C, 0x80});
  f.insert(f.end(), {0, 0, 0, 1, 0x65, 0x88});
  AppendBody(&f, idr_size, seed);
  return f;
}

// One non-IDR slice behind a 4-byte start code.
inline Bytes DeltaFrame(int seed, size_t size) {
  Bytes f = {0, 0, 0, 1, 0x41, 0x9A};
  AppendBody(&f, size, seed);
  return f;
}

inline webrtc::VideoCodec H264Codec(uint8_t payload_type = kH264PayloadType) {
  webrtc::VideoCodec codec;
  codec.codecType = webrtc::kVideoH264;
  std::snprintf(codec.plName, sizeof codec.plName, "%s", "H264");
  codec.plType = payload_type;
  codec.maxBitrate = 3000;
  return codec;
}

// What a channel group shares: REMB, the send-side controller and the call
// statistics.
struct Group {
  explicit Group(webrtc::Clock* clock)
      : remb(0, 0, clock), controller(webrtc::BweSendController::Create(0, 0, clock)), stats(clock) {}
  webrtc::VieRemb remb;
  std::unique_ptr<webrtc::BweSendController> controller;
  webrtc::CallStats stats;
};

// A channel as the packetizer sets it up: H.264 both ways, the system's own
// header elements, compound RTCP; Init and Start.
inline std::unique_ptr<webrtc::MnetVic> MakeChannel(int32_t id, bool send, webrtc::Clock* clock, Group* group,
                                                    webrtc::ProcessThread* thread = nullptr) {
  auto ch = std::make_unique<webrtc::MnetVic>(id, 0, thread, nullptr, &group->remb, group->controller.get(),
                                              group->controller->CreateRtcpObserver(), group->stats.RttReporter(),
                                              nullptr, clock);
  ch->Init(send);
  EXPECT_EQ(0, ch->SetSendCodec(H264Codec()));
  EXPECT_EQ(0, ch->SetReceiveCodec(H264Codec()));
  ch->RegisterReceiveHeaderExtension(webrtc::kRtpExtensionRtx, webrtc::kRtpLegacyIdRtx);
  ch->RegisterReceiveHeaderExtension(webrtc::kRtpExtensionRtcp, webrtc::kRtpLegacyIdRtcp);
  ch->RegisterReceiveHeaderExtension(webrtc::kRtpExtensionCsum, webrtc::kRtpLegacyIdCsum);
  ch->RegisterReceiveHeaderExtension(webrtc::kRtpExtensionKeyframe, webrtc::kRtpLegacyIdKeyframe);
  ch->GetVideoRtpRtcp()->SetRTCPStatus(webrtc::kRtcpMethodCompound);
  char cname[32];
  std::snprintf(cname, sizeof cname, "vic-%d", id);
  ch->GetVideoRtpRtcp()->SetCNAME(cname);
  return ch;
}

// An in-process wire on the driven clock: what a channel sends reaches the
// peer channel delay_ms later, when Deliver runs. Used from one thread.
class SimWire : public webrtc::MnetRtpIns {
 public:
  SimWire(webrtc::SimulatedClock* clock, int delay_ms) : clock_(clock), delay_ms_(delay_ms) {}
  void Connect(webrtc::MnetVic* peer) { peer_ = peer; }
  // Answers true for a packet that is to be lost (rtcp: sent on the RTCP
  // path).
  void SetDrop(std::function<bool(const Bytes&, bool rtcp)> drop) { drop_ = std::move(drop); }
  void SetDelay(int delay_ms) { delay_ms_ = delay_ms; }

  int32_t SendRtp(int32_t, const uint8_t* data, int32_t length) override { return Queue(data, length, false); }
  int32_t SendRtcp(int32_t, const uint8_t* data, int32_t length) override { return Queue(data, length, true); }
  int32_t SendRtcpEx(int32_t, const uint8_t* data, int32_t length, int32_t) override {
    return Queue(data, length, true);
  }

  // Hands every packet that is due to the peer.
  void Deliver() {
    while (!queue_.empty() && queue_.front().due <= clock_->TimeInMilliseconds()) {
      Item item = std::move(queue_.front());
      queue_.pop_front();
      if (peer_ == nullptr) continue;
      if (item.rtcp) {
        peer_->InsertRTCPPacket(item.bytes.data(), static_cast<int32_t>(item.bytes.size()), nullptr, 0, 0, 0);
      } else {
        peer_->InsertRTPPacket(item.bytes.data(), static_cast<int32_t>(item.bytes.size()), nullptr, 0, 0, 0,
                               nullptr);
      }
    }
  }

  int rtp_sent = 0;
  int rtcp_sent = 0;
  int dropped = 0;
  std::vector<Bytes> rtp_packets;

 private:
  struct Item {
    int64_t due;
    bool rtcp;
    Bytes bytes;
  };
  int32_t Queue(const uint8_t* data, int32_t length, bool rtcp) {
    Bytes bytes(data, data + length);
    (rtcp ? rtcp_sent : rtp_sent)++;
    if (!rtcp) rtp_packets.push_back(bytes);
    if (drop_ && drop_(bytes, rtcp)) {
      ++dropped;
      return length;
    }
    queue_.push_back({clock_->TimeInMilliseconds() + delay_ms_, rtcp, std::move(bytes)});
    return length;
  }

  webrtc::SimulatedClock* clock_;
  int delay_ms_;
  webrtc::MnetVic* peer_ = nullptr;
  std::function<bool(const Bytes&, bool)> drop_;
  std::deque<Item> queue_;
};

inline uint16_t SeqOf(const Bytes& rtp) { return static_cast<uint16_t>((rtp[2] << 8) | rtp[3]); }

// Runs a module when it is due.
inline void RunIfDue(webrtc::Module* m) {
  if (m->TimeUntilNextProcess() <= 0) m->Process();
}

// One sending and one receiving channel, each in a group of its own, joined
// by two wires on the driven clock.
class SimPair {
 public:
  explicit SimPair(int delay_ms = 10)
      : clock_(1'000'000'000),
        send_group_(&clock_),
        recv_group_(&clock_),
        to_receiver_(&clock_, delay_ms),
        to_sender_(&clock_, delay_ms) {
    sender = MakeChannel(1, true, &clock_, &send_group_);
    receiver = MakeChannel(2, false, &clock_, &recv_group_);
    recv_group_.stats.RegisterObserver(receiver.get());
    send_group_.stats.RegisterObserver(sender.get());
    to_receiver_.Connect(receiver.get());
    to_sender_.Connect(sender.get());
    sender->SetRtpIns(&to_receiver_);
    receiver->SetRtpIns(&to_sender_);
    sender->Start();
    receiver->Start();
  }
  ~SimPair() {
    recv_group_.stats.DeregisterObserver(receiver.get());
    send_group_.stats.DeregisterObserver(sender.get());
    if (sender->BweEnabled()) sender->SetBweStatus(false);
    if (receiver->BweEnabled()) receiver->SetBweStatus(false);
  }

  webrtc::SimulatedClock& clock() { return clock_; }
  SimWire& to_receiver() { return to_receiver_; }
  SimWire& to_sender() { return to_sender_; }
  Group& send_group() { return send_group_; }
  Group& recv_group() { return recv_group_; }

  // Moves the clock on ms milliseconds in 1 ms steps, delivering what is
  // due and running every module whose time has come.
  void Pump(int ms) {
    for (int i = 0; i < ms; ++i) {
      clock_.AdvanceTimeMilliseconds(1);
      to_receiver_.Deliver();
      to_sender_.Deliver();
      for (webrtc::MnetVic* ch : {sender.get(), receiver.get()}) {
        RunIfDue(ch);
        RunIfDue(ch->GetVideoRtpRtcp());
      }
      for (Group* g : {&send_group_, &recv_group_}) {
        RunIfDue(&g->stats);
        RunIfDue(g->controller.get());
      }
    }
  }

  // Sends one frame stamped with the clock (90 kHz RTP time).
  int32_t Send(const Bytes& frame, bool key) {
    const int64_t now = clock_.TimeInMilliseconds();
    return sender->SendFrame(static_cast<uint32_t>(now * 90), now, frame.data(), static_cast<uint32_t>(frame.size()),
                             nullptr, key ? webrtc::kVideoFrameKey : webrtc::kVideoFrameDelta);
  }

  // Polls the receiver as the media layer does (no wait), pumping 1 ms
  // between polls, for at most max_ms; the frames' payloads in order.
  std::vector<Bytes> Extract(size_t count, int max_ms) {
    std::vector<Bytes> out;
    for (int i = 0; i < max_ms && out.size() < count; ++i) {
      int64_t render = 0;
      while (webrtc::VCMEncodedFrame* f = receiver->ExtractFrame(0, render, false)) {
        out.emplace_back(f->PayloadData(), f->PayloadData() + f->SizeBytes());
        receiver->ReleaseFrame(f);
        if (out.size() >= count) break;
      }
      Pump(1);
    }
    return out;
  }

  std::unique_ptr<webrtc::MnetVic> sender;
  std::unique_ptr<webrtc::MnetVic> receiver;

 private:
  webrtc::SimulatedClock clock_;
  Group send_group_;
  Group recv_group_;
  SimWire to_receiver_;
  SimWire to_sender_;
};

// The packetizer's stack instance over a UDP socket on 127.0.0.1: sends to
// a peer port and feeds what arrives to its channel from a receive thread.
class UdpIns : public webrtc::MnetRtpIns {
 public:
  explicit UdpIns(webrtc::Clock* clock) : clock_(clock) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(0, ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)));
    socklen_t len = sizeof(addr);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
  }
  ~UdpIns() override {
    Stop();
    ::close(fd_);
  }
  uint16_t port() const { return port_; }
  void SetPeer(uint16_t port) { peer_port_ = port; }
  void Start(webrtc::MnetVic* channel) {
    channel_ = channel;
    running_ = true;
    thread_ = std::thread([this] { Run(); });
  }
  void Stop() {
    if (!running_.exchange(false)) return;
    thread_.join();
  }
  int Received() const { return received_.load(); }
  // Datagrams sent (RTP and RTCP).
  uint64_t Sent() const { return sent_.load(); }

  int32_t SendRtp(int32_t, const uint8_t* data, int32_t length) override { return Send(data, length); }
  int32_t SendRtcp(int32_t, const uint8_t* data, int32_t length) override { return Send(data, length); }
  int32_t SendRtcpEx(int32_t, const uint8_t* data, int32_t length, int32_t) override { return Send(data, length); }

 private:
  int32_t Send(const uint8_t* data, int32_t length) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(peer_port_.load());
    const int32_t n = static_cast<int32_t>(
        ::sendto(fd_, data, static_cast<size_t>(length), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to)));
    if (n >= 0) ++sent_;
    return n;
  }
  void Run() {
    std::vector<uint8_t> buf(2048);
    while (running_.load()) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const ssize_t n = ::recv(fd_, buf.data(), buf.size(), 0);
      if (n <= 0) continue;
      const int64_t now = clock_->TimeInMilliseconds();
      if (webrtc::RtpHeaderReader::IsRtcp(buf.data(), static_cast<int32_t>(n))) {
        channel_->InsertRTCPPacket(buf.data(), static_cast<int32_t>(n), nullptr, 0, now, 0);
      } else {
        channel_->InsertRTPPacket(buf.data(), static_cast<int32_t>(n), nullptr, 0, now, 0, nullptr);
      }
      ++received_;
    }
  }

  webrtc::Clock* clock_;
  int fd_ = -1;
  uint16_t port_ = 0;
  std::atomic<uint16_t> peer_port_{0};
  webrtc::MnetVic* channel_ = nullptr;
  std::atomic<bool> running_{false};
  std::atomic<int> received_{0};
  std::atomic<uint64_t> sent_{0};
  std::thread thread_;
};

// The engine trace of one test, every level, kept line by line.
class TraceLines : public webrtc::TraceCallback {
 public:
  TraceLines() {
    webrtc::Trace::CreateTrace();
    level_filter_ = webrtc::Trace::LevelFilter();
    destination_ = webrtc::Trace::Destination();
    webrtc::Trace::SetLevelFilter(webrtc::kTraceAll);
    webrtc::Trace::SetDestination(webrtc::kTraceToCallback);
    webrtc::Trace::SetTraceCallback(this);
  }
  // The filter and the destination as they were (another holder of the
  // trace keeps them otherwise).
  ~TraceLines() override {
    webrtc::Trace::SetTraceCallback(nullptr);
    webrtc::Trace::SetLevelFilter(level_filter_);
    webrtc::Trace::SetDestination(destination_);
    webrtc::Trace::ReturnTrace();
  }
  void Print(webrtc::TraceLevel level, const char* message, int length) override {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back({static_cast<uint32_t>(level), std::string(message, static_cast<size_t>(length))});
  }
  // Lines holding text (at the level, when one is given).
  int Count(const std::string& text, uint32_t level = 0) const {
    std::lock_guard<std::mutex> lock(mutex_);
    int n = 0;
    for (const auto& l : lines_) n += (l.text.find(text) != std::string::npos && (level == 0 || l.level == level));
    return n;
  }
  // The index-th line holding text (from 0), "" when there is none.
  std::string Nth(const std::string& text, int index) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& l : lines_) {
      if (l.text.find(text) == std::string::npos) continue;
      if (index-- == 0) return l.text;
    }
    return std::string();
  }
  // The newest line holding text, "" when there is none.
  std::string Last(const std::string& text) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = lines_.rbegin(); it != lines_.rend(); ++it) {
      if (it->text.find(text) != std::string::npos) return it->text;
    }
    return std::string();
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.clear();
  }

 private:
  struct Line {
    uint32_t level;
    std::string text;
  };
  mutable std::mutex mutex_;
  std::vector<Line> lines_;
  uint32_t level_filter_ = webrtc::kTraceDefaultLevelFilter;
  uint32_t destination_ = webrtc::kTraceDefaultDestination;
};

// The real-time clock moved ahead by whole steps, so that a test lets a
// second pass for a once-a-second task without waiting it out.
class SteppedClock : public webrtc::Clock {
 public:
  int64_t TimeInMilliseconds() const override { return Real()->TimeInMilliseconds() + offset_ms_.load(); }
  int64_t TimeInMicroseconds() const override { return Real()->TimeInMicroseconds() + offset_ms_.load() * 1000; }
  void CurrentNtp(uint32_t& seconds, uint32_t& fractions) const override {
    webrtc::MsToNtp(CurrentNtpInMilliseconds(), &seconds, &fractions);
  }
  int64_t CurrentNtpInMilliseconds() const override { return Real()->CurrentNtpInMilliseconds() + offset_ms_.load(); }
  void Step(int64_t ms) { offset_ms_ += ms; }

 private:
  static webrtc::Clock* Real() { return webrtc::Clock::GetRealTimeClock(); }
  std::atomic<int64_t> offset_ms_{0};
};

// Waits for a condition, at most max_ms of real time.
template <typename F>
bool WaitFor(F condition, int max_ms) {
  const auto end = SteadyClock::now() + std::chrono::milliseconds(max_ms);
  while (SteadyClock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return condition();
}

}  // namespace mnvic_util
