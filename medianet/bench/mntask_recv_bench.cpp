// The receive tasks against a bare recvmmsg loop.
//
// BM_BareRecvmmsg4 / BM_RecvTasks512: 512 UDP sockets on loopback, each the
// receive socket of one handle, served by 4 threads. Each iteration queues 8
// RTP datagrams of 200 bytes on every socket while the receivers are held
// (not timed), lets them go and waits until all 4096 have been taken (timed).
// The floor's 4 threads each wait on an epoll set of 128 sockets and drain a
// ready socket with recvmmsg (10 at a time, with the source address and the
// destination address as the transports read them), counting datagrams; they are
// held asleep by a gate. The measured case runs the library's 4 receive tasks over
// 512 entries, each with its own transport: the task's epoll wait,
// transport_recv_batch, mnet_multiplex_recv (the channel lookup, the
// entry's write lock, a copy of its own from the entry's packet pool, hook
// point 1) and the entry's net adapter, whose output counts the datagram;
// they are held by the benchmark holding every entry's lock.
// The benchmark's thread waits for a round's last datagram asleep, in both
// cases. Each case runs 7 times, the two cases' runs in a random order of
// turns, so that both measure the same moments of the machine.
// Aim: at least 0.5 of the floor's rate (datagrams per second), medians
// of the runs.
//
// Not run by CI: the figures mean something only on a quiet machine. Run:
//   build/bin/medianet_mntask_recv_bench

#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "common/mnet_os.h"
#include "common/mnet_pool.h"
#include "core/mnet_entry.h"
#include "core/mnet_task.h"
#include "source/adapter/mnet_nadp.h"
#include "source/transport/mnet_transport.h"
#include "zurtest/bench_aim.h"

namespace mntask_recv_bench {

constexpr int kHandles = 512;
constexpr int kTasks = 4;
constexpr int kPerSocket = 8;
constexpr int kDatagram = 200;
constexpr s64 kPerRound = static_cast<s64>(kHandles) * kPerSocket;

const zurtest::bench::RateAim kAim("BM_RecvTasks512", "BM_BareRecvmmsg4", 0.5);

struct Sender {
  int fd = -1;
  mnet_netaddr_t addr{};
  u8 payload[kDatagram];
  Sender() {
    fd = socket(AF_INET, SOCK_DGRAM, 0);
    mnet_netaddr_set(&addr, "127.0.0.1", 0);
    bind(fd, reinterpret_cast<sockaddr*>(&addr.addr), addr.len);
    socklen_t len = sizeof(addr.addr);
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr.addr), &len);
    int big = 8 << 20;
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &big, sizeof(big));
    std::memset(payload, 0, sizeof(payload));
    payload[0] = 0x80;
    payload[1] = 96;
  }
  ~Sender() { close(fd); }
  bool Fill(const std::vector<mnet_netaddr_t>& to) {
    for (int k = 0; k < kPerSocket; k++)
      for (const mnet_netaddr_t& a : to)
        if (sendto(fd, payload, sizeof(payload), 0, reinterpret_cast<const sockaddr*>(&a.addr), a.len) != kDatagram)
          return false;
    return true;
  }
};

// The datagrams taken so far. The benchmark's thread waits for a round's
// last one asleep: spinning, it would take one of the pinned cores from the
// receivers it waits for.
class Taken {
 public:
  // The count a round waits for: `n` more than now (set while the
  // receivers are held, before the round's first datagram is counted).
  void Expect(s64 n) { target_.store(Load() + n, std::memory_order_release); }
  // Counts `n` more; the one that reaches the awaited count wakes the waiter.
  void Add(s64 n) {
    const s64 target = target_.load(std::memory_order_acquire);
    const s64 now = count_.fetch_add(n, std::memory_order_acq_rel) + n;
    if (now < target || now - n >= target) return;
    std::lock_guard<std::mutex> lock(mutex_);
    reached_.notify_one();
  }
  // Waits until the count reaches the expected one (false after 10 s).
  bool Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    return reached_.wait_for(lock, std::chrono::seconds(10), [&] {
      return Load() >= target_.load(std::memory_order_acquire);
    });
  }

 private:
  s64 Load() const { return count_.load(std::memory_order_acquire); }

  std::atomic<s64> count_{0};
  std::atomic<s64> target_{0};
  std::mutex mutex_;
  std::condition_variable reached_;
};

// ---- the floor ------------------------------------------------------------------------
struct Bare {
  Sender sender;
  std::vector<int> fds;
  std::vector<mnet_netaddr_t> to;
  Taken got;
  std::atomic<bool> stop{false};
  std::atomic<bool> open{true};
  std::vector<std::thread> threads;
  bool ok = false;
  Bare() {
    int eps[kTasks];
    for (int& e : eps) e = epoll_create1(0);
    for (int i = 0; i < kHandles; i++) {
      int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
      mnet_netaddr_t a;
      mnet_netaddr_set(&a, "127.0.0.1", 0);
      if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a.addr), a.len) != 0) return;
      int buf = 1 << 20;
      setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buf, sizeof(buf));
      // The destination address of each datagram, as the transports ask.
      int on = 1;
      setsockopt(fd, IPPROTO_IP, IP_PKTINFO, &on, sizeof(on));
      socklen_t len = sizeof(a.addr);
      getsockname(fd, reinterpret_cast<sockaddr*>(&a.addr), &len);
      epoll_event ev{};
      ev.events = EPOLLIN;
      ev.data.fd = fd;
      epoll_ctl(eps[i % kTasks], EPOLL_CTL_ADD, fd, &ev);
      fds.push_back(fd);
      to.push_back(a);
    }
    for (int t = 0; t < kTasks; t++) threads.emplace_back([this, ep = eps[t]] { Loop(ep); });
    ok = true;
  }
  ~Bare() {
    stop = true;
    open = true;
    open.notify_all();
    for (auto& t : threads) t.join();
    for (int fd : fds) close(fd);
  }
  void Loop(int ep) {
    static thread_local u8 bufs[10][1500];
    mmsghdr msgs[10];
    iovec iov[10];
    sockaddr_storage names[10];
    alignas(8) static thread_local u8 ctrl[10][64];
    epoll_event evs[64];
    while (!stop.load(std::memory_order_relaxed)) {
      const int n = epoll_wait(ep, evs, 64, 10);
      // Held like the tasks on their entries' locks: asleep until let go.
      while (!open.load(std::memory_order_acquire) && !stop.load(std::memory_order_relaxed)) open.wait(false);
      for (int e = 0; e < n; e++) {
        for (int i = 0; i < 10; i++) {
          iov[i] = {bufs[i], sizeof(bufs[i])};
          std::memset(&msgs[i], 0, sizeof(msgs[i]));
          msgs[i].msg_hdr.msg_name = &names[i];
          msgs[i].msg_hdr.msg_namelen = sizeof(names[i]);
          msgs[i].msg_hdr.msg_iov = &iov[i];
          msgs[i].msg_hdr.msg_iovlen = 1;
          msgs[i].msg_hdr.msg_control = ctrl[i];
          msgs[i].msg_hdr.msg_controllen = sizeof(ctrl[i]);
        }
        const int r = recvmmsg(evs[e].data.fd, msgs, 10, MSG_DONTWAIT, nullptr);
        if (r > 0) got.Add(r);
      }
    }
    close(ep);
  }
};

void BM_BareRecvmmsg4(benchmark::State& state) {
  static Bare* bare = new Bare();
  if (!bare->ok) {
    state.SkipWithError("socket set-up failed");
    return;
  }
  s64 total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    bare->got.Expect(kPerRound);
    bare->open = false;
    const bool sent = bare->sender.Fill(bare->to);
    state.ResumeTiming();
    bare->open = true;
    bare->open.notify_all();
    if (!sent || !bare->got.Wait()) {
      state.SkipWithError("datagrams lost");
      break;
    }
    total += kPerRound;
  }
  state.SetItemsProcessed(total);
}
BENCHMARK(BM_BareRecvmmsg4)->Unit(benchmark::kMillisecond)->MinTime(0.4)->Repetitions(7)->UseRealTime();

// ---- the receive tasks -------------------------------------------------------------------
Taken g_taken;

s32 Count(void*, mnet_pkt_t* pkt, s32) {
  benchmark::DoNotOptimize(pkt->nadp.data[1]);
  g_taken.Add(1);
  return MNET_OK;
}

struct Handle {
  mnet_entry_t e;
  mnet_mem_pool_t pool;
  mnet_transport_t* t;
};

struct Library {
  Sender sender;
  recv_task_pool_t tasks{};
  std::vector<Handle*> handles;
  std::vector<mnet_netaddr_t> to;
  bool ok = false;
  Library() {
    setenv("MNET_RECV_TASK_NUM", "4", 1);
    if (mnet_shared_pkt_pool.count == 0) mnet_init_pkt_pool(&mnet_shared_pkt_pool, 1024);
    if (mnet_init_transport() != 0 || mnet_init_nadp() != 0) return;
    if (mnet_init_recv_tasks(&tasks) != 0 || tasks.task_num != kTasks) return;
    mnet_recv_tasks_attach_transports(&tasks);
    for (int i = 0; i < kHandles; i++) {
      auto* h = new Handle();
      std::memset(&h->e, 0, sizeof h->e);
      mnet_entry_init_record(&h->e);
      h->e.handle = i + 1;
      h->e.ref = 1;
      h->e.lock = mnet_os_rwlock_create();
      if (mnet_init_pkt_pool(&h->pool, 16) != 0) return;
      h->e.recv_pkt_pool = &h->pool;
      mnet_nadp_create_cfg_t cfg{MNET_NADP_FEATURES_RECV_DATA};
      mnet_nadp_t* n = nadp_create_instance(&cfg);
      if (!n) return;
      nadp_set_owner(n, &h->e, i + 1, &h->pool);
      nadp_set_recvto_cb(n, Count, nullptr);
      h->e.recv_channels[0].entry = &h->e;
      h->e.recv_channels[0].base.nadp = n;
      trans_create_option_t o{};
      o.transport_type = MNET_TRANS_PROTO_UDP;
      mnet_netaddr_set(&o.local_addr, "127.0.0.1", 0);
      o.send_retry_times = o.recv_retry_times = 3;
      o.nonblock = 1;
      o.recv_buffer_size = o.send_buffer_size = 1 << 20;
      h->t = transport_create_instance(&o);
      if (transport_is_err(h->t)) return;
      if (transport_add_channel(h->t, &h->e.recv_channels[0].base, &sender.addr) != 0) return;
      transport_set_recvto_cb(h->t, mnet_netadapter_recv, h->t);
      handles.push_back(h);
      to.push_back(h->t->opt_head.local_addr);
    }
    ok = true;
  }
};

void BM_RecvTasks512(benchmark::State& state) {
  static Library* lib = new Library();
  if (!lib->ok) {
    state.SkipWithError("library set-up failed");
    return;
  }
  s64 total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    g_taken.Expect(kPerRound);
    for (Handle* h : lib->handles) mnet_os_rwlock_wrlock(h->e.lock);
    const bool sent = lib->sender.Fill(lib->to);
    state.ResumeTiming();
    for (Handle* h : lib->handles) mnet_os_rwlock_unlock(h->e.lock);
    if (!sent || !g_taken.Wait()) {
      state.SkipWithError("datagrams lost");
      break;
    }
    total += kPerRound;
  }
  state.SetItemsProcessed(total);
}
BENCHMARK(BM_RecvTasks512)->Unit(benchmark::kMillisecond)->MinTime(0.4)->Repetitions(7)->UseRealTime();

}  // namespace mntask_recv_bench

int main(int argc, char** argv) { return zurtest::bench::RunBenchmarksInterleaved(argc, argv); }
