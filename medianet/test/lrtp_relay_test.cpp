// The legacy media stack end to end: a send media and a receive media of
// the legacy implementation (through the media front end), each on its own
// UDP socket on 127.0.0.1, talking through the seeded lossy relay. The
// relay drops 5% of the RTP datagrams from sender to receiver in bursts of
// at most two (never a packet it has seen before, so resent packets get
// through); RTCP flows both ways. Real H.263 and MPEG-4 pictures from
// ffmpeg must come out byte-equal with resend requests, with the XOR FEC
// (payload 107) and with the RS FEC (payload 127, rebuilt by the RS receive
// filter of the receiving session), and every resend round trip stays
// within the receiver's request spans.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "mncore_stream_util.h"
#include "mnmedia_test_util.h"
#include "source/media/mnet_media.h"
#include "source/media/zrt_impl/zrt_frame.h"
#include "source/media/zrt_impl/zrt_net_media.h"
#include "source/media/zrt_impl/zrt_receiver.h"
#include "source/media/zrt_impl/zrt_resend.h"
#include "source/media/zrt_impl/zrt_rs_fec.h"
#include "source/media/zrt_impl/zrt_rtcp_session.h"
#include "source/media/zrt_impl/zrt_rtp_session.h"
#include "source/media/zrt_impl/zrt_sender.h"
#include "source/packetizer/rtp_alfec.h"
#include "test/legacy_stream_util.h"
#include "testing/lossy_relay.h"

namespace lrtp_relay_test {

using Bytes = std::vector<u8>;
using Clock = std::chrono::steady_clock;
namespace relay = testing_lossy_relay;

bool IsRtcp(const u8* d, size_t n) { return n >= 2 && d[1] >= 192 && d[1] <= 207; }
u16 SeqOf(const u8* d) { return static_cast<u16>((d[2] << 8) | d[3]); }

// ---- streams --------------------------------------------------------------------------------

using legacy_stream_util::Ffmpeg;
using legacy_stream_util::H263Frame;
using legacy_stream_util::Split;

// ---- one end ----------------------------------------------------------------------------------

// A media of the legacy implementation with its entry, its UDP socket and
// a reader thread that hands every datagram to media_recv (as the core's
// receive task does). What the media sends leaves the socket towards the
// relay.
class Peer {
 public:
  Peer(bool send, u32 pt, s32 handle) : entry_(handle) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
      port_ = ntohs(a.sin_port);
    }
    // The kernel's receive stamps: a resend's round trip ends when it
    // arrived, not when the reader thread got a core.
    const int on = 1;
    if (fd_ >= 0) (void)::setsockopt(fd_, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
    media_create_cfg_t cfg{pt, handle, send ? TRUE : FALSE};
    media_ = media_create_instance(&cfg);
    if (media_ == nullptr) return;
    media_->entry = &entry_.rec;
    (void)media_set_sendto_cb(media_, &Peer::Out, this);
    if (!send) (void)media_set_recvto_cb(media_, &Peer::OnFrame, this);
  }
  ~Peer() {
    Stop();
    if (media_ != nullptr) {
      EXPECT_EQ(media_destroy_instance(media_), 0);
    }
    if (fd_ >= 0) ::close(fd_);
  }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  bool ok() const { return media_ != nullptr && port_ != 0; }
  u16 port() const { return port_; }
  mnet_media_t* media() { return media_; }
  zrt_media_ins_t* ins() { return static_cast<zrt_media_ins_t*>(media_->impl_data); }
  void SetRelayPort(u16 p) { relay_port_ = p; }

  void Start() {
    running_ = true;
    reader_ = std::thread([this] { Read(); });
  }
  void Stop() {
    if (!running_.exchange(false)) return;
    reader_.join();
  }

  // Datagrams this end has read so far, and sent.
  u64 read_count() const { return read_.load(); }
  u64 sent_count() const { return sent_.load(); }
  std::vector<Bytes> frames() {
    std::lock_guard<std::mutex> hold(mutex_);
    return frames_;
  }
  size_t frame_count() {
    std::lock_guard<std::mutex> hold(mutex_);
    return frames_.size();
  }
  // Resend requests sent (sequence number, time) and the resend round
  // trips, from the request leaving the media to the resent packet's
  // arrival at this end's socket.
  std::vector<double> round_trips_ms() {
    std::lock_guard<std::mutex> hold(mutex_);
    return rtt_ms_;
  }
  size_t requests() {
    std::lock_guard<std::mutex> hold(mutex_);
    return requested_total_;
  }

 private:
  static s32 Out(void* self_ptr, mnet_pkt_t* pkt, s32) {
    auto* self = static_cast<Peer*>(self_ptr);
    self->sent_.fetch_add(1);
    const u8* d = pkt->pktz.data;
    const size_t n = static_cast<size_t>(pkt->pktz.datalen);
    if (IsRtcp(d, n)) self->NoteRequests(d, n);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(self->relay_port_);
    return ::sendto(self->fd_, d, n, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) == static_cast<ssize_t>(n) ? 0
                                                                                                             : -1;
  }

  // The sequence numbers a compound asks for (resend request items and NACKs).
  void NoteRequests(const u8* d, size_t n) {
    const auto now = Clock::now();
    std::lock_guard<std::mutex> hold(mutex_);
    for (size_t off = 0; off + 4 <= n;) {
      const size_t plen = 4 + 4 * static_cast<size_t>((d[off + 2] << 8) | d[off + 3]);
      if (off + plen > n) break;
      const u8 pt = d[off + 1];
      if (pt == 202 && plen == 40 && d[off + 8] == 7) {
        const u16 base = static_cast<u16>((d[off + 20] << 8) | d[off + 21]);
        requested_.emplace(base, now);
        ++requested_total_;
      } else if (pt == 205 && plen == 16) {
        requested_.emplace(static_cast<u16>((d[off + 12] << 8) | d[off + 13]), now);
        ++requested_total_;
      }
      off += plen;
    }
  }

  static s32 OnFrame(void* self_ptr, mnet_frame_t* f, s32) {
    auto* self = static_cast<Peer*>(self_ptr);
    std::lock_guard<std::mutex> hold(self->mutex_);
    self->frames_.emplace_back(f->data, f->data + f->data_size);
    return 0;
  }

  void Read() {
    std::vector<u8> buf(2048);
    while (running_.load()) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      for (;;) {
        iovec iov{buf.data(), buf.size()};
        alignas(cmsghdr) u8 control[CMSG_SPACE(sizeof(timespec))];
        msghdr msg{};
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        const ssize_t n = ::recvmsg(fd_, &msg, MSG_DONTWAIT);
        if (n <= 0) break;
        Deliver(buf.data(), static_cast<size_t>(n), ArrivalOf(&msg));
        read_.fetch_add(1);
      }
    }
  }

  // When the kernel took the datagram `msg` describes, on the steady clock
  // (now less how long it waited in the socket by its receive stamp, which
  // is on the real-time clock); now without one.
  static Clock::time_point ArrivalOf(msghdr* msg) {
    const Clock::time_point now = Clock::now();
    for (cmsghdr* c = CMSG_FIRSTHDR(msg); c != nullptr; c = CMSG_NXTHDR(msg, c)) {
      if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_TIMESTAMPNS) continue;
      timespec stamp{};
      std::memcpy(&stamp, CMSG_DATA(c), sizeof stamp);
      timespec real{};
      ::clock_gettime(CLOCK_REALTIME, &real);
      const s64 waited_ns = (static_cast<s64>(real.tv_sec) - stamp.tv_sec) * 1000000000 +
                            (static_cast<s64>(real.tv_nsec) - stamp.tv_nsec);
      return waited_ns > 0 ? now - std::chrono::nanoseconds(waited_ns) : now;
    }
    return now;
  }

  void Deliver(const u8* d, size_t n, Clock::time_point arrival) {
    const bool rtcp = IsRtcp(d, n);
    if (!rtcp && n >= 12) {
      std::lock_guard<std::mutex> hold(mutex_);
      auto it = requested_.find(SeqOf(d));
      if (it != requested_.end()) {
        rtt_ms_.push_back(std::chrono::duration<double, std::milli>(arrival - it->second).count());
        requested_.erase(it);
      }
    }
    mnet_pkt_t* pkt = mnet_entry_alloc_pkt(&entry_.rec, 1500);
    ASSERT_NE(pkt, nullptr);
    alfec_pkt_set_data(pkt, static_cast<s32>(n), mnet_time_us());
    std::memcpy(pkt->media.data, d, n);
    pkt->flags = rtcp ? MNET_PKT_FLAG_RTCP_CHANNEL : 0u;
    const s32 rc = media_recv(media_, pkt, 0);
    // RTP arriving at the send media is refused by design; all else is taken.
    if (!(media_->cfg.send && !rtcp)) {
      EXPECT_EQ(rc, 0);
    }
    alfec_pkt_drop(pkt);
  }

  mnmedia_test_util::Entry entry_;
  int fd_ = -1;
  u16 port_ = 0;
  u16 relay_port_ = 0;
  mnet_media_t* media_ = nullptr;
  std::atomic<bool> running_{false};
  std::thread reader_;
  std::atomic<u64> read_{0};
  std::atomic<u64> sent_{0};
  std::mutex mutex_;
  std::vector<Bytes> frames_;
  std::multimap<u16, Clock::time_point> requested_;
  size_t requested_total_ = 0;
  std::vector<double> rtt_ms_;
};

// Drops 5% of the RTP datagrams, in bursts of one or two, never one whose
// sequence number it has seen before and none of the first `keep`.
class Dropper {
 public:
  explicit Dropper(u32 seed) : rng_(seed) {}
  bool operator()(const uint8_t* d, size_t n) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (n < 12 || IsRtcp(d, n)) return false;
    const u32 key = (static_cast<u32>(d[1] & 0x7F) << 16) | SeqOf(d);
    if (!seen_.insert(key).second) return false;
    if (++count_ <= 3) return false;
    if (burst_left_ > 0) {
      --burst_left_;
      return true;
    }
    if (std::uniform_real_distribution<double>(0, 1)(rng_) < 0.05 / 1.3) {
      burst_left_ = std::uniform_int_distribution<int>(0, 9)(rng_) < 3 ? 1 : 0;
      return true;
    }
    return false;
  }

 private:
  std::mutex mutex_;
  std::mt19937 rng_;
  std::set<u32> seen_;
  u64 count_ = 0;
  int burst_left_ = 0;
};

// Waits (bounded) until nothing is in flight: the relay has taken what
// each end sent and each end has read what the relay forwarded to it, with
// the same counts twice in a row (an answer read last may send more).
bool Settle(relay::LossyRelay& r, Peer& snd, Peer& rcv) {
  const auto until = Clock::now() + std::chrono::seconds(20);
  u64 last = ~0ull;
  while (Clock::now() < until) {
    const relay::Counters down = r.counters(relay::kAtoB);
    const relay::Counters up = r.counters(relay::kBtoA);
    const bool quiet = r.pending() == 0 && down.received == snd.sent_count() && up.received == rcv.sent_count() &&
                       rcv.read_count() == down.forwarded && snd.read_count() == up.forwarded;
    const u64 now = snd.sent_count() * 1000003ull + rcv.sent_count();
    if (quiet && now == last) return true;
    last = quiet ? now : ~0ull;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return false;
}

enum class Protect { kResend, kXorFec, kRsFec };

struct Case {
  const char* what;
  u32 pt;
  Protect protect;
  u64 seed;
};

class LrtpRelay : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    mnet_media_registry_clear();
    ASSERT_EQ(mnet_init_media(), 0);
  }
};

TEST_P(LrtpRelay, FramesComeOutByteEqual) {
  const Case& c = GetParam();
  const bool h263 = c.pt == 34;
  // 36 frames are compared; the pictures after them only push the last
  // groups and requests out.
  const size_t compared = 36;
  const int encoded = static_cast<int>(compared) + 20;
  const Bytes stream = h263 ? Ffmpeg("h263", "h263", "352x288", encoded, 25, 10)
                            : Ffmpeg("mpeg4", "m4v", "640x480", encoded, 25, 10);
  const std::vector<Bytes> pics = Split(stream, h263);
  ASSERT_GE(pics.size(), compared + 16);

  Peer snd(true, c.pt, 601);
  Peer rcv(false, c.pt, 602);
  ASSERT_TRUE(snd.ok());
  ASSERT_TRUE(rcv.ok());
  relay::LossyRelay r(c.seed);
  ASSERT_TRUE(r.ok());
  Dropper dropper(static_cast<u32>(c.seed));
  relay::Impairment loss;
  loss.loss = 1.0;  // what the dropper selects is dropped
  loss.select = [&dropper](const uint8_t* d, size_t n) { return dropper(d, n); };
  r.Configure(relay::kAtoB, loss);
  r.SetEndpoints(snd.port(), rcv.port());
  snd.SetRelayPort(r.port_a());
  rcv.SetRelayPort(r.port_b());
  ASSERT_TRUE(r.Start());
  snd.Start();
  rcv.Start();

  ASSERT_EQ(media_start_send(snd.media()), 0);
  ASSERT_EQ(media_start_recv(rcv.media()), 0);
  zrt::CZrtNetSnd* s = snd.ins()->sender;
  zrt::CZrtNetRcv* v = rcv.ins()->receiver;
  ASSERT_NE(s, nullptr);
  ASSERT_NE(v, nullptr);
  // Resend requests both ways in every case: the FEC cases must also hold
  // when a loss exceeds what the parity repairs.
  ASSERT_EQ(media_set_nack(snd.media(), TRUE, 1), 0);
  ASSERT_EQ(media_set_nack(rcv.media(), TRUE, 1), 0);
  if (c.protect == Protect::kXorFec) {
    ASSERT_EQ(s->EnableFEC(1), 0);
  } else if (c.protect == Protect::kRsFec) {
    ASSERT_EQ(s->RsFecSndStart(nullptr, nullptr, 5), 0);
    ASSERT_EQ(v->RsFecRcvStart(), 0);
  }

  // The XOR FEC sender holds a group's 15 data units until the unit after
  // them comes, so the tail of the last compared frame can wait for up to
  // 15 more one-unit frames (how many a picture takes depends on the
  // encoder's output). After the compared frames, frames are sent until the
  // receiver has the compared ones (at least 4, which push the last requests
  // out) or the pictures run out.
  std::vector<Bytes> sent;
  for (size_t i = 0; i < pics.size() && (i < compared + 4 || rcv.frame_count() < compared); ++i) {
    Bytes frame = h263 ? H263Frame(pics[i], 1000) : pics[i];
    mnet_frame_t f{};
    f.media_type = c.pt;
    f.data = frame.data();
    f.data_size = static_cast<u32>(frame.size());
    f.key_frame = i % 10 == 0 ? 1 : 0;
    f.width = h263 ? 352 : 640;
    f.height = h263 ? 288 : 480;
    ASSERT_EQ(media_app_send(snd.media(), &f, 0), 0) << i;
    sent.push_back(pics[i]);
    ASSERT_TRUE(Settle(r, snd, rcv)) << "frame " << i;
  }
  const auto until = Clock::now() + std::chrono::seconds(10);
  while (rcv.frame_count() < compared && Clock::now() < until) {
    ASSERT_TRUE(Settle(r, snd, rcv));
    std::this_thread::yield();
  }
  snd.Stop();
  rcv.Stop();
  r.Stop();
  const relay::Counters down = r.counters(relay::kAtoB);
  EXPECT_GT(down.dropped, 0u);
  EXPECT_LT(down.dropped * 100, down.received * 10);  // about 5%
  const std::vector<Bytes> got = rcv.frames();
  ASSERT_GE(got.size(), compared) << c.what;
  for (size_t i = 0; i < compared; ++i) EXPECT_EQ(got[i], sent[i]) << c.what << " frame " << i;

  const std::vector<double> rtt = rcv.round_trips_ms();
  if (c.protect == Protect::kResend) {
    EXPECT_GT(rcv.requests(), 0u);
    EXPECT_GT(rtt.size(), 0u);
  }
  // Every resend arrived before the receiver's last request span (120 ms)
  // ran out; on an idle machine they take well under a millisecond.
  for (double ms : rtt) {
    EXPECT_LT(ms, 120.0) << c.what;
  }
  if (c.protect == Protect::kXorFec) {
    zrt::TRcvStatistics st{};
    ASSERT_EQ(v->GetStatistics(&st), 0);
    EXPECT_GT(st.m_dwFecRecoverOkNum, 0u);
  }
  if (c.protect == Protect::kRsFec) {
    EXPECT_GT(v->GetRtp()->m_pCRsRcvFec->m_dwRecovered, 0u);
  }
}

const Case kCases[] = {
    {"H.263 with resend", 34, Protect::kResend, 11},
    {"MPEG-4 with resend", 97, Protect::kResend, 12},
    {"MPEG-4 with XOR FEC", 97, Protect::kXorFec, 13},
    {"H.263 with RS FEC", 34, Protect::kRsFec, 14},
};
std::string CaseName(const ::testing::TestParamInfo<Case>& i) {
  static const char* const kNames[] = {"H263Resend", "Mpeg4Resend", "Mpeg4XorFec", "H263RsFec"};
  return kNames[i.index];
}
INSTANTIATE_TEST_SUITE_P(Streams, LrtpRelay, ::testing::ValuesIn(kCases), CaseName);

}  // namespace lrtp_relay_test
