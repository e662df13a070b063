// The fake bandwidth-test server: one thread polling the listening socket,
// the control connection of the test in progress and the data socket.

#include "bwt_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

namespace bwt {

namespace bwt_server_impl {

constexpr uint32_t kOverhead = 42;
constexpr uint32_t kMaxRounds = 12;
constexpr uint32_t kMaxPackets = 10240;
constexpr uint64_t kReportEveryUs = 50000;
// A round whose packets stopped this long ago is closed with its last report.
constexpr uint64_t kUpRoundQuietUs = 150000;
constexpr uint64_t kDownRoundWaitUs = 300000;

uint64_t NowUs() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

// When the kernel took the datagram `msg` describes (its SO_TIMESTAMPNS
// stamp, on the real-time clock), on NowUs()'s scale: `readUs`, the time the
// server's thread read it, less how long the datagram had waited in the
// socket. `readUs` when the stamp is missing.
uint64_t ArrivalUs(msghdr* msg, uint64_t readUs) {
  for (cmsghdr* c = CMSG_FIRSTHDR(msg); c != nullptr; c = CMSG_NXTHDR(msg, c)) {
    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_TIMESTAMPNS) continue;
    timespec stamp{};
    std::memcpy(&stamp, CMSG_DATA(c), sizeof stamp);
    timespec real{};
    clock_gettime(CLOCK_REALTIME, &real);
    const int64_t waited = (static_cast<int64_t>(real.tv_sec) - stamp.tv_sec) * 1000000 +
                           (static_cast<int64_t>(real.tv_nsec) - stamp.tv_nsec) / 1000;
    if (waited <= 0) return readUs;
    return readUs - std::min<uint64_t>(static_cast<uint64_t>(waited), readUs);
  }
  return readUs;
}

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
uint32_t Get32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | p[3];
}
void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}
void Put32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}
void Put64(uint8_t* p, uint64_t v) {
  Put32(p, static_cast<uint32_t>(v >> 32));
  Put32(p + 4, static_cast<uint32_t>(v));
}
void Marker(uint8_t* p) {
  p[4] = 1;
  p[5] = p[6] = p[7] = 0;
}

uint32_t RateOf(uint32_t packets, uint32_t len, uint64_t elapsedUs) {
  if (elapsedUs == 0) return 0;
  return static_cast<uint32_t>(std::min<uint64_t>(
      static_cast<uint64_t>(packets) * (len + kOverhead) * 8 * 1000000ull / elapsedUs / 1024, UINT32_MAX));
}

uint16_t PacketLen(uint32_t rate) {
  if (rate <= 512) return 640;
  if (rate <= 1024) return 982;
  if (rate <= 2048) return 1358;
  return 1418;
}

// A policer: what exceeds the rate is dropped.
struct Bucket {
  uint32_t kbps = 0;
  double tokens = 0;
  double depth = 0;
  uint64_t last = 0;
  void Init(uint32_t rate) {
    kbps = rate;
    const double bytesPerUs = rate * 1024.0 / 8.0 / 1e6;
    depth = std::max(3.0 * (1418 + kOverhead), bytesPerUs * 20000.0);
    tokens = 1418 + kOverhead;
    last = 0;
  }
  bool Take(uint32_t bytes, uint64_t now) {
    if (kbps == 0) return true;
    if (last != 0 && now > last) tokens = std::min(depth, tokens + (now - last) * (kbps * 1024.0 / 8.0 / 1e6));
    last = std::max(last, now);
    if (tokens < bytes) return false;
    tokens -= bytes;
    return true;
  }
};

// Evenly spread loss: every (1000 / permille)-th packet.
struct Spread {
  uint32_t permille = 0;
  uint32_t acc = 0;
  bool Drop() {
    if (permille == 0) return false;
    acc += permille;
    if (acc < 1000) return false;
    acc -= 1000;
    return true;
  }
};

struct UpRound {
  uint16_t round = 0;
  uint16_t count = 0;
  uint16_t len = 0;
  uint32_t received = 0;
  uint16_t highest = 0;
  uint64_t first = 0;
  uint64_t lastArrival = 0;
  uint64_t lastReport = 0;
  uint64_t maxWaitUs = 0;  // the longest a packet waited in the socket for the server's thread
  bool closed = false;
};

struct RoundFigure {
  uint32_t bandwidth = 0;
  uint32_t loss = 0;
  uint32_t rate = 0;
  uint32_t rtt = 0;
};

struct DownRound {
  uint16_t round = 0;
  uint32_t rate = 0;
  uint16_t len = 0;
  uint16_t count = 0;
  uint64_t durationUs = 0;
  uint64_t start = 0;
  uint16_t sent = 0;
  uint64_t allSent = 0;
  uint32_t bestSeq = 0;
  uint32_t bestLost = 0;
  uint32_t bestElapsed = 0;
  uint32_t rtt = 0;
  uint64_t maxLateUs = 0;  // the latest the server's thread sent a packet after its time
  bool active = false;
};

}  // namespace bwt_server_impl

using namespace bwt_server_impl;

struct Server::Session {
  int ctrl = -1;
  sockaddr_storage peer{};  // the control connection's peer
  bool haveData = false;
  sockaddr_storage clientData{};
  uint16_t testId = 0;
  uint64_t startTs = 0;
  std::vector<uint8_t> in;
  Bucket upBucket, downBucket;
  Spread upLoss, downLoss;
  UpRound up;
  std::vector<RoundFigure> upRounds;
  bool upBlockKnown = false;
  uint32_t upBlockBandwidth = 0;
  // downlink
  bool downStarted = false;
  bool downDone = false;
  DownRound down;
  uint16_t downRoundNo = 0;
  std::vector<RoundFigure> downRounds;
  RoundFigure downBest;
  uint8_t packet[1418] = {};
  bool closeAtData = false;
};

Server::Server(const Options& options) : options_(options) {}

Server::~Server() { Stop(); }

bool Server::Start() {
  const int family = options_.ipv6 ? AF_INET6 : AF_INET;
  sockaddr_storage addr{};
  socklen_t len;
  if (options_.ipv6) {
    auto* a = reinterpret_cast<sockaddr_in6*>(&addr);
    a->sin6_family = AF_INET6;
    a->sin6_addr = in6addr_loopback;
    len = sizeof *a;
  } else {
    auto* a = reinterpret_cast<sockaddr_in*>(&addr);
    a->sin_family = AF_INET;
    a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    len = sizeof *a;
  }
  listenSock_ = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  dataSock_ = socket(family, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listenSock_ < 0 || dataSock_ < 0) return false;
  if (bind(listenSock_, reinterpret_cast<sockaddr*>(&addr), len) != 0 || listen(listenSock_, 4) != 0) return false;
  if (bind(dataSock_, reinterpret_cast<sockaddr*>(&addr), len) != 0) return false;
  const int size = 4 * 1024 * 1024;
  (void)setsockopt(dataSock_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  (void)setsockopt(dataSock_, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
  // The throttle judges an uplink packet when it arrived, not when the
  // server's thread got a core to read it.
  const int on = 1;
  if (setsockopt(dataSock_, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on) != 0) return false;
  sockaddr_storage bound{};
  socklen_t boundLen = sizeof bound;
  (void)getsockname(listenSock_, reinterpret_cast<sockaddr*>(&bound), &boundLen);
  ctrlPort_ = ntohs(options_.ipv6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                  : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
  boundLen = sizeof bound;
  (void)getsockname(dataSock_, reinterpret_cast<sockaddr*>(&bound), &boundLen);
  dataPort_ = ntohs(options_.ipv6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                  : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
  if (pipe2(wakeFds_, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  thread_ = std::thread([this] { Run(); });
  return true;
}

void Server::Stop() {
  if (thread_.joinable()) {
    stop_.store(true);
    const char b = 1;
    (void)!write(wakeFds_[1], &b, 1);
    thread_.join();
  }
  for (int* fd : {&listenSock_, &dataSock_, &wakeFds_[0], &wakeFds_[1]}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
}

RefusingPort::RefusingPort() : sock_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (sock_ >= 0 && bind(sock_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(sock_, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
    port_ = ntohs(a.sin_port);
  }
}

RefusingPort::~RefusingPort() {
  if (sock_ >= 0) close(sock_);
}

bool Server::Chatter() {
  std::unique_lock<std::mutex> lock(chatterMutex_);
  const uint64_t want = ++chatterAsked_;
  const char b = 'c';
  if (write(wakeFds_[1], &b, 1) != 1) return false;
  return chatterCv_.wait_for(lock, std::chrono::seconds(10), [&] { return chatterDone_ >= want; });
}

Figures Server::LastFigures() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return last_;
}

std::string Server::Log() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return log_;
}

void Server::Trace(const std::string& line) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (log_.size() < 64 * 1024) log_ += line + "\n";
}

namespace bwt_server_impl {

bool SameIp(const sockaddr_storage& a, const sockaddr_storage& b) {
  if (a.ss_family != b.ss_family) return false;
  if (a.ss_family == AF_INET) {
    return reinterpret_cast<const sockaddr_in&>(a).sin_addr.s_addr ==
           reinterpret_cast<const sockaddr_in&>(b).sin_addr.s_addr;
  }
  return std::memcmp(&reinterpret_cast<const sockaddr_in6&>(a).sin6_addr,
                     &reinterpret_cast<const sockaddr_in6&>(b).sin6_addr, sizeof(in6_addr)) == 0;
}

socklen_t AddrLen(const sockaddr_storage& a) {
  return a.ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
}

bool SendAll(int sock, const uint8_t* p, size_t n) {
  while (n > 0) {
    const ssize_t w = send(sock, p, n, MSG_NOSIGNAL);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// The planned downlink round at `rate`: its packets and duration.
void PlanDown(DownRound& r, uint32_t rate, uint16_t testSeconds) {
  r.rate = rate;
  r.len = PacketLen(rate);
  // Rounds of one length at every rate (150 ms per second of the test's
  // limit, at least 200 ms), so that a fast link is reached in a few
  // rounds.
  uint64_t d = std::max<uint64_t>(200, static_cast<uint64_t>(testSeconds) * 150);
  uint64_t count = 0;
  for (;;) {
    count = static_cast<uint64_t>(rate) * 128 * d / (r.len + kOverhead) / 1000;
    if (count <= kMaxPackets || d == 0) break;
    d /= 2;
  }
  r.count = static_cast<uint16_t>(count);
  r.durationUs = d * 1000;
}

uint32_t BestOf(const std::vector<RoundFigure>& rounds, RoundFigure* out) {
  // The highest measured rate: the capacity of the path.
  uint32_t best = 0;
  bool any = false;
  for (const RoundFigure& f : rounds) {
    if (!any || f.bandwidth > out->bandwidth) {
      *out = f;
      any = true;
    }
    best = std::max(best, f.bandwidth);
  }
  return best;
}

}  // namespace bwt_server_impl

void Server::Run() {
  std::unique_ptr<Session> s;
  const int family = options_.ipv6 ? AF_INET6 : AF_INET;
  auto endSession = [&](const char* why) {
    if (!s) return;
    Trace(std::string("session end: ") + why);
    if (s->ctrl >= 0) close(s->ctrl);
    s.reset();
  };
  auto sendCtrl = [&](const uint8_t* p, size_t n) -> bool { return s && s->ctrl >= 0 && SendAll(s->ctrl, p, n); };

  auto sendStart = [&]() {
    const bool v6msg = options_.ipv6 != (options_.mode == Mode::kWrongFamilyStart);
    uint8_t msg[164] = {};
    size_t len;
    if (!v6msg) {
      Put32(msg, 1);
      Marker(msg);
      Put16(msg + 8, s->testId);
      Put16(msg + 10, dataPort_);
      if (options_.announcedDataIp != 0) {
        std::memcpy(msg + 12, &options_.announcedDataIp, 4);
      } else if (family == AF_INET) {
        std::memcpy(msg + 12, &reinterpret_cast<sockaddr_in&>(s->peer).sin_addr, 4);
      }
      Put16(msg + 18, options_.maxRate);
      Put16(msg + 20, options_.testSeconds);
      Put32(msg + 24, options_.startRate);
      len = 36;
    } else {
      Put32(msg, 6);
      Marker(msg);
      Put16(msg + 8, s->testId);
      Put16(msg + 12, options_.maxRate);
      Put16(msg + 14, options_.testSeconds);
      Put32(msg + 20, options_.startRate);
      msg[37] = 10;
      Put16(msg + 38, dataPort_);
      if (family == AF_INET6) std::memcpy(msg + 44, &in6addr_loopback, 16);
      len = 164;
    }
    if (options_.mode == Mode::kBadMarker) {
      msg[4] = 0;
      msg[7] = 1;
    }
    if (options_.mode == Mode::kTruncatedStart || options_.mode == Mode::kTruncatedStartOpen) len = 20;
    (void)sendCtrl(msg, len);
    startsSent_.fetch_add(1);
    if (options_.mode == Mode::kTruncatedStart) endSession("truncated start sent");
  };

  // One step of a holding mode's chatter.
  uint16_t chatterSeq = 0;
  auto chatter = [&]() {
    if (!s) return;
    if (options_.mode == Mode::kReportsAnotherRound) {
      uint8_t msg[20] = {};
      Put32(msg, 5);
      Marker(msg);
      Put32(msg + 8, 1000);
      Put16(msg + 12, s->testId);
      Put16(msg + 14, 0x7fff);  // a round the client never runs
      Put16(msg + 16, 1);
      (void)sendCtrl(msg, sizeof msg);
    } else if (options_.mode == Mode::kEndlessDownlink && s->haveData) {
      uint8_t* p = s->packet;
      std::memset(p, 0, 640);
      Put16(p + 0, s->testId);
      Put16(p + 2, 1);
      Put16(p + 4, 768);
      Put16(p + 6, 640);
      Put16(p + 8, ++chatterSeq);
      Put16(p + 10, kMaxPackets);
      Put32(p + 32, 3);
      (void)sendto(dataSock_, p, 640, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&s->clientData),
                   AddrLen(s->clientData));
      downPackets_.fetch_add(1);
    }
  };

  const bool holds = options_.mode == Mode::kStartThenSilent || options_.mode == Mode::kReportsAnotherRound ||
                     options_.mode == Mode::kEndlessDownlink;
  auto upReport = [&](uint16_t seq, uint16_t lost, uint64_t elapsed) {
    if (holds) return;  // the client's rounds are never reported
    uint8_t msg[20] = {};
    Put32(msg, 5);
    Marker(msg);
    Put32(msg + 8, static_cast<uint32_t>(elapsed));
    Put16(msg + 12, s->testId);
    Put16(msg + 14, s->up.round);
    Put16(msg + 16, seq);
    Put16(msg + 18, lost);
    (void)sendCtrl(msg, sizeof msg);
  };
  auto closeUpRound = [&]() {
    UpRound& u = s->up;
    if (u.round == 0 || u.closed) return;
    u.closed = true;
    RoundFigure f;
    f.bandwidth = RateOf(u.received, u.len, u.lastArrival - u.first);
    f.loss = u.count == 0 ? 0 : (u.count - std::min<uint32_t>(u.received, u.count)) * 1000 / u.count;
    s->upRounds.push_back(f);
    Trace("up round " + std::to_string(u.round) + " count " + std::to_string(u.count) + " received " +
          std::to_string(u.received) + " bw " + std::to_string(f.bandwidth) + " loss " + std::to_string(f.loss) +
          " longest wait to be read " + std::to_string(u.maxWaitUs) + " us");
  };

  auto startDownRound = [&](uint32_t rate, uint64_t now) -> bool {
    if (s->downRoundNo >= kMaxRounds || rate == 0) return false;
    DownRound r;
    PlanDown(r, std::min(rate, options_.downMaxRate), options_.testSeconds);
    if (r.count == 0) return false;
    r.round = ++s->downRoundNo;
    r.start = now;
    r.active = true;
    s->down = r;
    uint8_t* p = s->packet;
    std::memset(p, 0, sizeof s->packet);
    Put16(p + 0, s->testId);
    Put16(p + 2, r.round);
    Put16(p + 4, r.rate);
    Put16(p + 6, r.len);
    Put16(p + 10, r.count);
    Put32(p + 32, 3);
    return true;
  };
  auto finishDown = [&]() {
    s->downDone = true;
    s->down.active = false;
    RoundFigure best;
    (void)BestOf(s->downRounds, &best);
    s->downBest = best;
    uint8_t msg[32] = {};
    Put32(msg, 2);
    Marker(msg);
    Put16(msg + 8, s->testId);
    Put32(msg + 16, best.bandwidth);
    Put32(msg + 24, best.loss);
    Put32(msg + 28, best.rtt);
    (void)sendCtrl(msg, sizeof msg);
    Trace("down finished bw " + std::to_string(best.bandwidth) + " loss " + std::to_string(best.loss));
  };
  auto closeDownRound = [&](uint64_t now) {
    DownRound& r = s->down;
    RoundFigure f;
    f.rate = r.rate;
    f.rtt = r.rtt;
    const uint32_t received = r.bestSeq > r.bestLost ? r.bestSeq - r.bestLost : 0;
    f.bandwidth = r.bestElapsed == 0 ? 0 : RateOf(received, r.len, r.bestElapsed);
    // The loss among the packets the client's best report covers (its
    // reports come every 200 ms: the tail of a round may go unreported).
    f.loss = r.bestSeq == 0 ? 1000 : std::min<uint32_t>(r.bestLost, r.bestSeq) * 1000 / r.bestSeq;
    s->downRounds.push_back(f);
    Trace("down round " + std::to_string(r.round) + " rate " + std::to_string(r.rate) + " count " +
          std::to_string(r.count) + " seq " + std::to_string(r.bestSeq) + " lost " + std::to_string(r.bestLost) +
          " bw " + std::to_string(f.bandwidth) + " loss " + std::to_string(f.loss) + " latest send " +
          std::to_string(r.maxLateUs) + " us after its time");
    r.active = false;
    // The next rate, as the client chooses its own.
    uint32_t next = 0;
    if (now - s->startTs >= static_cast<uint64_t>(options_.testSeconds) * 4000000ull) {
      next = 0;
    } else if (f.bandwidth == 0 && r.rate > 768) {
      next = 768;
    } else if (f.loss > 100 || r.rate / 2 > f.bandwidth) {
      next = 0;
    } else if (f.loss >= 50) {
      next = f.bandwidth & ~31u;
    } else if (f.loss > 10) {
      next = (f.bandwidth * 3 / 2) & ~31u;
    } else {
      next = (f.bandwidth * 3) & ~31u;
    }
    next = std::min(next, options_.downMaxRate);
    for (const RoundFigure& g : s->downRounds)
      if (g.rate == next) next = 0;
    if (next == 0 || !startDownRound(next, now)) finishDown();
  };

  auto onCtrlMsg = [&](const uint8_t* m, size_t len, uint64_t now) {
    const uint32_t type = Get32(m);
    if (type == 5 && len >= 20) {
      // The client's report on the downlink round.
      DownRound& r = s->down;
      if (!r.active || Get16(m + 14) != r.round) return;
      const uint16_t seq = Get16(m + 16);
      if (seq == 1 && r.rtt == 0) r.rtt = static_cast<uint32_t>(now - r.start);
      if (seq > r.bestSeq && Get32(m + 8) > 0) {
        r.bestSeq = seq;
        r.bestLost = Get16(m + 18);
        r.bestElapsed = Get32(m + 8);
      }
      if (seq == r.count) closeDownRound(now);
    } else if ((type == 2 && len >= 32) || (type == 3 && len >= 52)) {
      s->upBlockKnown = true;
      s->upBlockBandwidth = Get32(m + 16);
      Trace("client finish type " + std::to_string(type) + " up bw " + std::to_string(s->upBlockBandwidth));
      if (type == 3) {
        closeUpRound();
        // The uplink loss is the server's own count of the round the client
        // reported (the one whose rate matches best).
        uint32_t upLoss = 0;
        uint32_t bestDiff = UINT32_MAX;
        for (const RoundFigure& f : s->upRounds) {
          const uint32_t diff = f.bandwidth > s->upBlockBandwidth ? f.bandwidth - s->upBlockBandwidth
                                                                  : s->upBlockBandwidth - f.bandwidth;
          if (diff < bestDiff) {
            bestDiff = diff;
            upLoss = f.loss;
          }
        }
        Figures fig{s->upBlockBandwidth, upLoss, s->downBest.bandwidth, s->downBest.loss};
        uint8_t msg[52] = {};
        Put32(msg, 3);
        Marker(msg);
        Put16(msg + 8, s->testId);
        Put32(msg + 16, fig.downBandwidth);
        Put32(msg + 24, fig.downDropRate);
        Put32(msg + 28, s->downBest.rtt);
        Put32(msg + 36, fig.upBandwidth);
        Put32(msg + 44, fig.upDropRate);
        // Recorded before it leaves: the client's callback may come at once.
        {
          std::lock_guard<std::mutex> lock(mutex_);
          last_ = fig;
        }
        finished_.fetch_add(1);
        (void)sendCtrl(msg, sizeof msg);
        endSession("finished");
      }
    }
  };

  uint8_t datagram[4096];
  uint16_t nextTestId = 0x2a;
  while (!stop_.load()) {
    std::vector<pollfd> fds = {{wakeFds_[0], POLLIN, 0}, {listenSock_, POLLIN, 0}, {dataSock_, POLLIN, 0}};
    if (s) fds.push_back({s->ctrl, POLLIN, 0});
    const int timeout = s && s->down.active ? 1 : 20;
    (void)poll(fds.data(), fds.size(), timeout);
    uint64_t now = NowUs();

    if ((fds[0].revents & POLLIN) != 0) {
      char wake[64];
      ssize_t n;
      while ((n = read(wakeFds_[0], wake, sizeof wake)) > 0) {
        for (ssize_t i = 0; i < n; ++i) {
          if (wake[i] != 'c') continue;
          chatter();
          std::lock_guard<std::mutex> lock(chatterMutex_);
          ++chatterDone_;
        }
      }
      chatterCv_.notify_all();
    }

    if ((fds[1].revents & POLLIN) != 0) {
      const int c = accept4(listenSock_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c >= 0) {
        if (s) {
          close(c);  // one test at a time
        } else {
          s = std::make_unique<Session>();
          s->ctrl = c;
          socklen_t pl = sizeof s->peer;
          (void)getpeername(c, reinterpret_cast<sockaddr*>(&s->peer), &pl);
          s->testId = nextTestId++;
          s->startTs = now;
          s->upBucket.Init(options_.throttleKbps);
          s->downBucket.Init(options_.throttleKbps);
          s->upLoss.permille = options_.lossPermille;
          s->downLoss.permille = options_.lossPermille;
          s->closeAtData = options_.mode == Mode::kCloseMidTest;
          accepted_.fetch_add(1);
          if (options_.mode != Mode::kSilent) sendStart();
        }
      }
    }

    if (s && fds.size() > 3 && (fds[3].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      uint8_t buf[2048];
      const ssize_t n = recv(s->ctrl, buf, sizeof buf, MSG_DONTWAIT);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
        endSession("client closed");
      } else if (n > 0) {
        s->in.insert(s->in.end(), buf, buf + n);
        static constexpr size_t kLen[] = {0, 36, 32, 52, 8, 20, 164};
        while (s && s->in.size() >= 4) {
          const uint32_t type = Get32(s->in.data());
          if (type < 1 || type > 6) {
            endSession("unknown control message");
            break;
          }
          if (s->in.size() < kLen[type]) break;
          std::vector<uint8_t> m(s->in.begin(), s->in.begin() + static_cast<long>(kLen[type]));
          s->in.erase(s->in.begin(), s->in.begin() + static_cast<long>(kLen[type]));
          onCtrlMsg(m.data(), m.size(), now);
        }
      }
    }

    if ((fds[2].revents & POLLIN) != 0) {
      for (;;) {
        sockaddr_storage from{};
        iovec iov{datagram, sizeof datagram};
        alignas(cmsghdr) uint8_t control[CMSG_SPACE(sizeof(timespec))];
        msghdr msg{};
        msg.msg_name = &from;
        msg.msg_namelen = sizeof from;
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        const ssize_t n = recvmsg(dataSock_, &msg, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        const uint64_t read = NowUs();
        now = ArrivalUs(&msg, read);
        if (!s || !SameIp(from, s->peer)) {
          foreignDropped_.fetch_add(1);
          continue;
        }
        if (n < 36) continue;
        if (!s->haveData) {
          s->haveData = true;
          s->clientData = from;
          clientDataPort_.store(ntohs(from.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(from).sin6_port
                                                                 : reinterpret_cast<sockaddr_in&>(from).sin_port));
        }
        if (s->closeAtData) {
          endSession("closed mid-test");
          break;
        }
        if (!s->upBucket.Take(static_cast<uint32_t>(n) + kOverhead, now) || s->upLoss.Drop()) continue;
        upPackets_.fetch_add(1);
        const uint16_t round = Get16(datagram + 2);
        const uint16_t seq = Get16(datagram + 8);
        UpRound& u = s->up;
        if (round != u.round) {
          if (round < u.round) continue;
          closeUpRound();
          u = UpRound{};
          u.round = round;
          u.count = Get16(datagram + 10);
          u.len = static_cast<uint16_t>(n);
          u.first = now;
        }
        if (u.closed) continue;
        u.maxWaitUs = std::max(u.maxWaitUs, read - now);
        ++u.received;
        u.highest = std::max(u.highest, seq);
        u.lastArrival = now;
        const uint16_t lost = static_cast<uint16_t>(u.highest > u.received ? u.highest - u.received : 0);
        if (seq == 1 || seq == u.count || now - u.lastReport >= kReportEveryUs) {
          upReport(u.highest, lost, now - u.first);
          u.lastReport = now;
        }
        if (u.highest == u.count) closeUpRound();
      }
    }

    if (!s) continue;
    now = NowUs();
    // An uplink round whose tail was lost: its closing report.
    UpRound& u = s->up;
    if (u.round != 0 && !u.closed && now - u.lastArrival >= kUpRoundQuietUs) {
      upReport(u.count, static_cast<uint16_t>(u.count - std::min<uint32_t>(u.received, u.count)),
               u.lastArrival - u.first);
      closeUpRound();
    }
    // The downlink.
    if (s->haveData && !s->downStarted && options_.mode == Mode::kNormal) {
      s->downStarted = true;
      if (!startDownRound(options_.downStartRate, now)) finishDown();
    }
    DownRound& r = s->down;
    if (r.active) {
      while (r.sent < r.count) {
        const uint64_t due = r.start + r.durationUs * r.sent / r.count;
        if (due > now) break;
        ++r.sent;
        Put16(s->packet + 8, r.sent);
        Put64(s->packet + 24, now);
        r.maxLateUs = std::max(r.maxLateUs, now - due);
        // The throttle judges the packet at its time on the round's
        // schedule, not when the server's thread got a core to send it.
        if (!s->downBucket.Take(r.len + kOverhead, due) || s->downLoss.Drop()) continue;
        (void)sendto(dataSock_, s->packet, r.len, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&s->clientData),
                     AddrLen(s->clientData));
        downPackets_.fetch_add(1);
        if (r.sent == r.count) r.allSent = now;
      }
      if (r.sent == r.count && r.allSent == 0) r.allSent = now;
      if (r.sent == r.count && now - r.allSent >= kDownRoundWaitUs) closeDownRound(now);
    }
  }
  endSession("stopped");
}

}  // namespace bwt
