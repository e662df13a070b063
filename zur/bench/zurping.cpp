// zurping: round trip of 64-byte posts between two applications of one
// process, compared with a raw pipe round trip between two threads that
// wait for each message as the bus's tasks do: awake a while (at most
// 200 us, the processor's pause, a yield every ~2 us) on a count the writer
// raises after its write, then asleep in the blocking read; with two
// processors or fewer they sleep at once, as the bus's tasks then do.
//
//   taskset -c 11-14 zurping [--count N] [--warmup N] [--no-aim]
//
// Prints the raw pipe figure first, then
//   rtt_us=<median post round trip> msgs_per_s=<posts delivered per second>
// and, unless --no-aim, the aim's line (at least 0.4 of the raw pipe's round
// trips per second: a post is the pipe's write and read with the message's
// block, the mailbox's counts and the task's dispatch around each, up to
// one and a half times the bare hop's cost again); exits 1 when it is
// missed. Where the two threads of a round trip run on this machine moves
// both figures (1.3 or 2.6 us for the bare hop, from one run to the next):
// compare several runs.

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "zur/app.h"
#include "zur/os.h"
#include "zur/post.h"
#include "zur/zur.h"
#include "zurtest/bench_aim.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint16_t kPingApp = 201;
constexpr uint16_t kPongApp = 202;
constexpr uint16_t kEvStart = 20001;
constexpr uint16_t kEvPing = 20002;
constexpr uint16_t kEvPong = 20003;
constexpr uint16_t kPayload = 64;

// One batch of round trips, driven by the ping application.
struct Run {
  uint32_t batch = 0;    // round trips of this batch
  uint32_t done = 0;
  bool record = false;   // warm-up batches record nothing
  Clock::time_point sent;
  Clock::duration busy{};  // time spent inside measured batches
  Clock::time_point batch_start;
  std::vector<double> rtt_us;
  ZurSemHandle finished = nullptr;
};
Run g_run;

void PostPing(CInstance* self) {
  uint8_t payload[kPayload];
  std::memset(payload, 0x5A, sizeof payload);
  g_run.sent = Clock::now();
  // A lost ping would stall the batch for ever: stop the run instead.
  if (self->post(ZurMakeIID(kPongApp, 1), kEvPing, payload, sizeof payload) != 0) std::abort();
}

class PingInstance : public CInstance {
 public:
  void InstanceEntry(CMessage* msg) override {
    if (msg->event == kEvStart) {
      g_run.done = 0;
      g_run.batch_start = Clock::now();
      PostPing(this);
    } else if (msg->event == kEvPong) {
      const auto now = Clock::now();
      if (g_run.record) g_run.rtt_us.push_back(std::chrono::duration<double, std::micro>(now - g_run.sent).count());
      if (++g_run.done < g_run.batch) {
        PostPing(this);
      } else {
        if (g_run.record) g_run.busy += now - g_run.batch_start;
        ZurSemGive(g_run.finished);
      }
    }
  }
  void DaemonInstanceEntry(CMessage*, CApp*) override {}
};

class PongInstance : public CInstance {
 public:
  void InstanceEntry(CMessage* msg) override {
    if (msg->event == kEvPing && post(msg->srcid, kEvPong, msg->content, msg->length) != 0) std::abort();
  }
  void DaemonInstanceEntry(CMessage*, CApp*) override {}
};

zTemplate<PingInstance, 1> g_ping_app;
zTemplate<PongInstance, 1> g_pong_app;

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void NameThread(const char* name) { pthread_setname_np(pthread_self(), name); }

// One direction of the raw pipe: the pipe and the count of messages
// written into it, which a reader watches awake before it blocks.
struct RawLine {
  int fds[2] = {-1, -1};
  std::atomic<uint64_t> written{0};
  uint64_t read = 0;  // the reader's own

  bool Send(const char* buf, size_t n) {
    if (write(fds[1], buf, n) != static_cast<ssize_t>(n)) return false;
    written.fetch_add(1, std::memory_order_release);
    return true;
  }
  // Awake up to 200 us for the next message (where more than two
  // processors run the process), then the blocking read.
  bool Receive(char* buf, size_t n) {
    if (AwakeWorthwhile()) {
      const auto start = Clock::now();
      auto yielded = start;
      while (written.load(std::memory_order_acquire) == read) {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
        const auto now = Clock::now();
        if (now - start > std::chrono::microseconds(200)) break;
        if (now - yielded > std::chrono::microseconds(2)) {
          sched_yield();
          yielded = now;
        }
      }
    }
    ++read;
    size_t got = 0;
    while (got < n) {
      const ssize_t r = ::read(fds[0], buf + got, n - got);
      if (r <= 0) return false;
      got += static_cast<size_t>(r);
    }
    return true;
  }
  static bool AwakeWorthwhile() {
    static const bool worthwhile = [] {
      cpu_set_t set;
      CPU_ZERO(&set);
      return sched_getaffinity(0, sizeof(set), &set) == 0 && CPU_COUNT(&set) > 2;
    }();
    return worthwhile;
  }
};

// The first two processors the process may run on (-1 when it has fewer
// than three: nobody waits awake then).
std::pair<int, int> TwoProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (!RawLine::AwakeWorthwhile() || sched_getaffinity(0, sizeof(set), &set) != 0) return {-1, -1};
  int found[2] = {-1, -1};
  for (int cpu = 0, n = 0; cpu < CPU_SETSIZE && n < 2; ++cpu) {
    if (CPU_ISSET(cpu, &set)) found[n++] = cpu;
  }
  return {found[0], found[1]};
}

void RunOn(int cpu) {
  if (cpu < 0) return;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(cpu, &one);
  pthread_setaffinity_np(pthread_self(), sizeof(one), &one);
}

// Two threads bouncing a 64-byte message over two pipes; measured in
// batches interleaved with the post batches, so both see the same load.
// Each side waits awake on a processor of its own (the bus's tasks claim
// theirs), the two first of the process's.
class RawPipe {
 public:
  RawPipe() {
    if (pipe(ping_.fds) != 0 || pipe(pong_.fds) != 0) std::abort();
    echo_ = std::thread([this] {
      NameThread("rawpipe-echo");
      RunOn(cpus_.second);
      char buf[kPayload];
      while (ping_.Receive(buf, sizeof buf)) {
        if (!pong_.Send(buf, sizeof buf)) return;
      }
    });
  }
  ~RawPipe() {
    close(ping_.fds[1]);  // the echo thread sees the end and leaves
    ping_.written.fetch_add(1, std::memory_order_release);
    echo_.join();
    for (int fd : {ping_.fds[0], pong_.fds[0], pong_.fds[1]}) close(fd);
  }
  void Batch(uint32_t n, std::vector<double>* samples) {
    cpu_set_t was;
    const bool pinned = cpus_.first >= 0 && pthread_getaffinity_np(pthread_self(), sizeof(was), &was) == 0;
    if (pinned) RunOn(cpus_.first);
    char buf[kPayload];
    std::memset(buf, 0x5A, sizeof buf);
    for (uint32_t i = 0; i < n; ++i) {
      const auto t0 = Clock::now();
      if (!ping_.Send(buf, sizeof buf)) break;
      if (!pong_.Receive(buf, sizeof buf)) break;
      if (samples) samples->push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    if (pinned) pthread_setaffinity_np(pthread_self(), sizeof(was), &was);
  }

 private:
  const std::pair<int, int> cpus_ = TwoProcessors();
  RawLine ping_;
  RawLine pong_;
  std::thread echo_;
};

uint32_t ParseCount(const char* text) {
  char* end = nullptr;
  const unsigned long v = std::strtoul(text, &end, 10);
  if (end == text || *end != '\0' || v == 0 || v > 10000000) {
    std::fprintf(stderr, "zurping: a count from 1 to 10000000 is wanted, not \"%s\"\n", text);
    std::exit(2);
  }
  return static_cast<uint32_t>(v);
}

}  // namespace

int main(int argc, char** argv) {
  uint32_t count = 20000;
  uint32_t warmup = 1000;
  bool aim = true;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--count" && i + 1 < argc) {
      count = ParseCount(argv[++i]);
    } else if (arg == "--warmup" && i + 1 < argc) {
      warmup = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
    } else if (arg == "--no-aim") {
      aim = false;
    } else {
      std::fprintf(stderr, "usage: zurping [--count N] [--warmup N] [--no-aim]\n");
      return arg == "--help" ? 0 : 2;
    }
  }

  TZurInitParam param;
  ZurInitParamDefault(&param);
  param.pchModuleName = "zurping";
  if (ZurInitEx(&param) != ZUR_INIT_OK) {
    std::fprintf(stderr, "zurping: platform start-up failed\n");
    return 1;
  }
  g_run.rtt_us.reserve(count);
  ZurSemCCreate(&g_run.finished, 0, 1);
  if (g_ping_app.CreateApp("PingApp", kPingApp, 100, 1000, 0) != 0 ||
      g_pong_app.CreateApp("PongApp", kPongApp, 100, 1000, 0) != 0) {
    std::fprintf(stderr, "zurping: cannot create the applications\n");
    ZurQuit();
    return 1;
  }

  // One batch of post round trips; false when it does not complete.
  auto post_batch = [](uint32_t n, bool record) {
    g_run.batch = n;
    g_run.record = record;
    if (ZurPost(ZurMakeIID(kPingApp, 1), kEvStart, nullptr, 0, 0, 0, 0, 2000) != 0) return false;
    // A real-time bound far above any sane batch, so a lost message cannot hang.
    return ZurSemTakeByTime(g_run.finished, 60000) == 1;
  };

  RawPipe raw;
  std::vector<double> raw_samples;
  raw_samples.reserve(count);
  raw.Batch(warmup, nullptr);
  if (warmup && !post_batch(warmup, false)) {
    std::fprintf(stderr, "zurping: warm-up round trips did not complete\n");
    ZurQuit();
    return 1;
  }
  constexpr uint32_t kRounds = 10;
  for (uint32_t r = 0; r < kRounds; ++r) {
    const uint32_t n = count / kRounds + (r < count % kRounds ? 1 : 0);
    if (n == 0) continue;
    raw.Batch(n, &raw_samples);
    if (!post_batch(n, true)) {
      std::fprintf(stderr, "zurping: no answer after %u of %u round trips\n", g_run.done, n);
      ZurQuit();
      return 1;
    }
  }
  const double raw_us = Median(raw_samples);
  const double rtt = Median(g_run.rtt_us);
  const double seconds = std::chrono::duration<double>(g_run.busy).count();
  const double msgs_per_s = seconds > 0 ? 2.0 * static_cast<double>(g_run.rtt_us.size()) / seconds : 0;
  ZurQuit();
  ZurSemDelete(g_run.finished);

  std::printf("raw_pipe_rtt_us=%.2f\n", raw_us);
  std::printf("post_vs_raw_ratio=%.2f\n", raw_us > 0 ? rtt / raw_us : 0.0);
  std::printf("rtt_us=%.2f msgs_per_s=%.0f\n", rtt, msgs_per_s);
  // Aim: a post round trip is a pipe round trip plus the bus's own work,
  // at least 0.4 of the raw pipe's round trips per second.
  if (aim && rtt > 0) zurtest::bench::CheckRatio("post round trips / raw pipe round trips", raw_us / rtt, 0.4);
  return zurtest::bench::ExitCode();
}
