#pragma once
// A seeded UDP relay on 127.0.0.1 for the library's pair tests: two
// kernel-chosen ports, one per side. What side A sends to port_a() leaves
// from the relay's side-B socket towards side B's port, and the other way
// round, so each peer sees the relay as its only partner. Each direction
// has its own impairments (random loss, bursts of loss, delay with jitter,
// reordering, duplication, bit flips), its own generator seeded from the
// relay's seed, and counters of what it did.
//
//   testing_lossy_relay::LossyRelay relay(42);
//   relay.Configure(testing_lossy_relay::kAtoB, {.loss = 0.1, .delay_ms = 20});
//   relay.SetEndpoints(port_of_a, port_of_b);
//   relay.Start();
//   ... peers send to relay.port_a() / relay.port_b() ...
//   relay.Stop();  // (also done by the destructor)
//
// Decisions are made in arrival order from the seeded generators, so a run
// with the same seed and the same arrival order makes the same decisions.
// Held packets are released by one thread that sleeps on the steady clock
// until the next release time or the next arrival. A packet's delay runs
// from when the kernel took it (its receive stamp), not from when the
// relay's thread got a core to read it.
//
// On a driven clock (SetClock), the delays are that clock's: a packet is
// stamped with the clock's time when the relay takes it, and leaves once the
// clock has moved past its delay, however long the relay's thread waited
// for a core on the way. The test moves the clock while the packet is held
// and calls Poke() so that the thread looks again at once:
//
//   relay.SetClock([&] { return clock.TimeInMicroseconds(); });
//   ... wait until relay.counters(kAtoB).received has grown ...
//   clock.AdvanceTimeMilliseconds(20);
//   relay.Poke();

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <queue>
#include <random>
#include <thread>
#include <vector>

namespace testing_lossy_relay {

enum Direction : int { kAtoB = 0, kBtoA = 1 };

struct Impairment {
  double loss = 0.0;            // chance that a packet is dropped on its own
  double burst_start = 0.0;     // chance that a burst of loss starts at a packet
  double burst_continue = 0.0;  // chance that a burst goes on for the next packet
  int max_burst = 0;            // longest run of packets lost together (0: no bound)
  int delay_ms = 0;             // fixed one-way delay
  int jitter_ms = 0;            // extra delay, uniform in [0, jitter_ms]
  double reorder = 0.0;         // chance that a packet is held back behind the next one
  int reorder_extra_ms = 5;     // how much longer a held-back packet waits
  double duplicate = 0.0;       // chance that a packet is sent twice
  double bit_flip = 0.0;        // chance that one bit of a packet is inverted
  // Only packets for which this answers true are impaired (delay applies to
  // every packet); empty means all.
  std::function<bool(const uint8_t*, size_t)> select;
};

struct Counters {
  uint64_t received = 0;    // datagrams that reached the relay in this direction
  uint64_t forwarded = 0;   // datagrams sent on (duplicates included)
  uint64_t dropped = 0;     // dropped by random loss or a burst
  uint64_t burst_dropped = 0;
  uint64_t duplicated = 0;
  uint64_t reordered = 0;
  uint64_t flipped = 0;
  // Copies of the dropped datagrams, in the order they were dropped.
  std::vector<std::vector<uint8_t>> dropped_packets;
  // Copies of the datagrams with a bit inverted, as they were sent on, and
  // which bit of each (bit i is 1 << (i % 8) of byte i / 8).
  std::vector<std::vector<uint8_t>> flipped_packets;
  std::vector<size_t> flipped_bits;
};

class LossyRelay {
 public:
  explicit LossyRelay(uint64_t seed) : seed_(seed) {
    for (int d = 0; d < 2; ++d) {
      rng_[d].seed(seed * 2 + static_cast<uint64_t>(d) + 1);
      sock_[d] = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
      // Room for a sender's whole burst while the relay's thread waits for a
      // core: what the kernel drops before the relay reads cannot be counted.
      // (The forced size needs the right to pass the system's maximum; the
      // plain one is capped at it.)
      const int room = 8 << 20;
      if (::setsockopt(sock_[d], SOL_SOCKET, SO_RCVBUFFORCE, &room, sizeof room) != 0) {
        (void)::setsockopt(sock_[d], SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
      }
      const int on = 1;
      (void)::setsockopt(sock_[d], SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
      sockaddr_in addr{};
      addr.sin_family = AF_INET;
      addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      addr.sin_port = 0;
      if (sock_[d] >= 0 && ::bind(sock_[d], reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0) {
        socklen_t len = sizeof(addr);
        if (::getsockname(sock_[d], reinterpret_cast<sockaddr*>(&addr), &len) == 0) port_[d] = ntohs(addr.sin_port);
      }
    }
    ::pipe2(wake_, O_CLOEXEC | O_NONBLOCK);
  }
  ~LossyRelay() {
    Stop();
    for (int fd : sock_)
      if (fd >= 0) ::close(fd);
    for (int fd : wake_)
      if (fd >= 0) ::close(fd);
  }
  LossyRelay(const LossyRelay&) = delete;
  LossyRelay& operator=(const LossyRelay&) = delete;

  // True when both sockets are bound.
  bool ok() const { return port_[0] != 0 && port_[1] != 0 && wake_[0] >= 0; }
  // The port side A sends to, and the port side B sends to.
  uint16_t port_a() const { return port_[0]; }
  uint16_t port_b() const { return port_[1]; }
  uint64_t seed() const { return seed_; }

  // Where the two sides listen (127.0.0.1). A side left at 0 is learnt from
  // the source of its first datagram.
  void SetEndpoints(uint16_t a_port, uint16_t b_port) {
    std::lock_guard<std::mutex> lock(mutex_);
    dest_[kBtoA] = a_port;
    dest_[kAtoB] = b_port;
  }
  void Configure(Direction dir, Impairment impairment) {
    std::lock_guard<std::mutex> lock(mutex_);
    imp_[dir] = std::move(impairment);
  }
  Counters counters(Direction dir) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return counters_[dir];
  }
  // Sends `bytes` on at once, untouched by the impairments, as a datagram
  // that travels in direction `dir`: the receiving side sees it come from
  // the address its peer's datagrams come from (a hostile datagram from the
  // peer's address). Counted as forwarded.
  void Inject(Direction dir, const std::vector<uint8_t>& bytes) { SendOut(dir, bytes); }
  // Datagrams still held for release.
  size_t pending() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_.size();
  }
  // Holds packets on `now_us` (a driven clock's microseconds) in place of
  // the steady clock. Set before Start().
  void SetClock(std::function<int64_t()> now_us) {
    std::lock_guard<std::mutex> lock(mutex_);
    clock_ = std::move(now_us);
  }
  // Makes the relay's thread release what is due now (after the driven
  // clock moved).
  void Poke() {
    const char c = 1;
    (void)!::write(wake_[1], &c, 1);
  }

  bool Start() {
    if (!ok() || running_.exchange(true)) return false;
    thread_ = std::thread([this] { Run(); });
    return true;
  }
  void Stop() {
    if (!running_.exchange(false)) return;
    const char c = 0;
    (void)!::write(wake_[1], &c, 1);
    thread_.join();
  }

 private:
  using SteadyClock = std::chrono::steady_clock;
  struct Held {
    SteadyClock::time_point release;
    uint64_t order;
    int dir;
    std::vector<uint8_t> bytes;
    bool operator>(const Held& o) const { return release != o.release ? release > o.release : order > o.order; }
  };

  // The relay's time: the steady clock's, or the driven clock's microseconds
  // on the steady clock's scale. Called with the lock held.
  SteadyClock::time_point NowLocked() const {
    if (!clock_) return SteadyClock::now();
    return SteadyClock::time_point(std::chrono::microseconds(clock_()));
  }

  // When the kernel took the datagram `msg` describes, on the steady clock:
  // now less how long it waited in the socket by its receive stamp (the
  // real-time clock); now without one.
  static SteadyClock::time_point ArrivalOf(msghdr* msg) {
    const SteadyClock::time_point now = SteadyClock::now();
    for (cmsghdr* c = CMSG_FIRSTHDR(msg); c != nullptr; c = CMSG_NXTHDR(msg, c)) {
      if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_TIMESTAMPNS) continue;
      timespec stamp{};
      std::memcpy(&stamp, CMSG_DATA(c), sizeof stamp);
      timespec real{};
      ::clock_gettime(CLOCK_REALTIME, &real);
      const int64_t waited_ns = (static_cast<int64_t>(real.tv_sec) - stamp.tv_sec) * 1000000000 +
                                (static_cast<int64_t>(real.tv_nsec) - stamp.tv_nsec);
      if (waited_ns <= 0) return now;
      return now - std::chrono::nanoseconds(waited_ns);
    }
    return now;
  }

  bool Chance(int dir, double p) {
    if (p <= 0.0) return false;
    if (p >= 1.0) return true;
    return std::uniform_real_distribution<double>(0.0, 1.0)(rng_[dir]) < p;
  }

  // Called with the lock held for one arriving datagram.
  void Admit(int dir, std::vector<uint8_t> bytes, SteadyClock::time_point now) {
    Impairment& imp = imp_[dir];
    Counters& c = counters_[dir];
    ++c.received;
    const bool selected = !imp.select || imp.select(bytes.data(), bytes.size());
    if (selected) {
      bool drop = false;
      const bool bounded = imp.max_burst > 0 && run_[dir] >= imp.max_burst;
      if (in_burst_[dir]) {
        in_burst_[dir] = !bounded && Chance(dir, imp.burst_continue);
        drop = in_burst_[dir];
        if (drop) ++c.burst_dropped;
      }
      if (!drop && !bounded && Chance(dir, imp.burst_start)) {
        in_burst_[dir] = true;
        drop = true;
        ++c.burst_dropped;
      }
      if (!drop && !bounded) drop = Chance(dir, imp.loss);
      run_[dir] = drop ? run_[dir] + 1 : 0;
      if (drop) {
        ++c.dropped;
        c.dropped_packets.push_back(std::move(bytes));
        return;
      }
      if (!bytes.empty() && Chance(dir, imp.bit_flip)) {
        const size_t bit = std::uniform_int_distribution<size_t>(0, bytes.size() * 8 - 1)(rng_[dir]);
        bytes[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
        ++c.flipped;
        c.flipped_packets.push_back(bytes);
        c.flipped_bits.push_back(bit);
      }
    }
    int delay = imp.delay_ms;
    if (imp.jitter_ms > 0) delay += std::uniform_int_distribution<int>(0, imp.jitter_ms)(rng_[dir]);
    if (selected && Chance(dir, imp.reorder)) {
      delay += imp.reorder_extra_ms;
      ++c.reordered;
    }
    const int copies = selected && Chance(dir, imp.duplicate) ? 2 : 1;
    if (copies == 2) ++c.duplicated;
    for (int i = 0; i < copies; ++i)
      queue_.push(Held{now + std::chrono::milliseconds(delay), next_order_++, dir, bytes});
  }

  void SendOut(int dir, const std::vector<uint8_t>& bytes) {
    uint16_t port;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      port = dest_[dir];
      if (port != 0) ++counters_[dir].forwarded;
    }
    if (port == 0) return;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(port);
    // A packet from side A leaves through the side-B socket.
    const int out = sock_[dir == kAtoB ? 1 : 0];
    ::sendto(out, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
  }

  void Run() {
    std::vector<uint8_t> buf(65536);
    while (running_.load()) {
      int timeout_ms = 50;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!queue_.empty()) {
          const auto wait =
              std::chrono::duration_cast<std::chrono::microseconds>(queue_.top().release - NowLocked());
          timeout_ms = wait.count() <= 0 ? 0 : static_cast<int>((wait.count() + 999) / 1000);
          // A driven clock moves when the test pokes the thread.
          if (timeout_ms > 50 || (clock_ && timeout_ms > 0)) timeout_ms = 50;
        }
      }
      pollfd fds[3] = {{sock_[0], POLLIN, 0}, {sock_[1], POLLIN, 0}, {wake_[0], POLLIN, 0}};
      ::poll(fds, 3, timeout_ms);
      if (fds[2].revents != 0) {
        char drain[64];
        while (::read(wake_[0], drain, sizeof drain) > 0) {
        }
        if (!running_.load()) break;
      }
      for (int side = 0; side < 2; ++side) {
        if ((fds[side].revents & POLLIN) == 0) continue;
        for (;;) {
          sockaddr_in from{};
          iovec iov{buf.data(), buf.size()};
          alignas(cmsghdr) uint8_t control[CMSG_SPACE(sizeof(timespec))];
          msghdr msg{};
          msg.msg_name = &from;
          msg.msg_namelen = sizeof(from);
          msg.msg_iov = &iov;
          msg.msg_iovlen = 1;
          msg.msg_control = control;
          msg.msg_controllen = sizeof(control);
          const ssize_t n = ::recvmsg(sock_[side], &msg, MSG_DONTWAIT);
          if (n < 0) break;
          const SteadyClock::time_point stamped = ArrivalOf(&msg);
          // What arrives on the side-A socket travels from A to B.
          const int dir = side == 0 ? kAtoB : kBtoA;
          std::lock_guard<std::mutex> lock(mutex_);
          const int back = dir == kAtoB ? kBtoA : kAtoB;
          if (dest_[back] == 0) dest_[back] = ntohs(from.sin_port);
          // On a driven clock, the clock's time when the relay takes it.
          // Never before the datagram ahead of it (the two clocks are read
          // a moment apart): equal delays keep the order.
          SteadyClock::time_point arrival = clock_ ? NowLocked() : stamped;
          if (arrival < last_arrival_[dir]) arrival = last_arrival_[dir];
          last_arrival_[dir] = arrival;
          Admit(dir, std::vector<uint8_t>(buf.data(), buf.data() + n), arrival);
        }
      }
      for (;;) {
        Held h;
        {
          std::lock_guard<std::mutex> lock(mutex_);
          if (queue_.empty() || queue_.top().release > NowLocked()) break;
          h = queue_.top();
          queue_.pop();
        }
        SendOut(h.dir, h.bytes);
      }
    }
  }

  const uint64_t seed_;
  int sock_[2] = {-1, -1};
  uint16_t port_[2] = {0, 0};
  int wake_[2] = {-1, -1};
  mutable std::mutex mutex_;
  uint16_t dest_[2] = {0, 0};  // indexed by direction: where it delivers
  Impairment imp_[2];
  Counters counters_[2];
  bool in_burst_[2] = {false, false};
  int run_[2] = {0, 0};  // packets lost in a row so far
  std::mt19937_64 rng_[2];
  std::priority_queue<Held, std::vector<Held>, std::greater<Held>> queue_;
  std::function<int64_t()> clock_;  // empty: the steady clock
  SteadyClock::time_point last_arrival_[2] = {};  // the newest datagram's, per direction
  uint64_t next_order_ = 0;
  std::atomic<bool> running_{false};
  std::thread thread_;
};

}  // namespace testing_lossy_relay
