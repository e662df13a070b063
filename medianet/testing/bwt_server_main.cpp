// The fake bandwidth-test server as a program (for the demo platform and by
// hand): serves tests on loopback until SIGINT or SIGTERM.
//
//   medianet_bwt_server [--throttle-kbps N] [--loss-permille N] [--start-rate N]
//                       [--max-rate N] [--test-seconds N] [--ipv6]
//
// Prints "READY port=<control port> data_port=<port>" on its first line once
// it serves (kernel-chosen ports), then one line per finished test.

#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "testing/bwt_server.h"

int main(int argc, char** argv) {
  bwt::Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](unsigned long max) -> unsigned long {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "%s needs a value\n", arg.c_str());
        std::exit(2);
      }
      char* end = nullptr;
      const unsigned long v = std::strtoul(argv[++i], &end, 10);
      if (end == nullptr || *end != '\0' || v > max) {
        std::fprintf(stderr, "%s: bad value %s\n", arg.c_str(), argv[i]);
        std::exit(2);
      }
      return v;
    };
    if (arg == "--throttle-kbps") {
      options.throttleKbps = static_cast<uint32_t>(value(1000000));
    } else if (arg == "--loss-permille") {
      options.lossPermille = static_cast<uint32_t>(value(1000));
    } else if (arg == "--start-rate") {
      options.startRate = static_cast<uint32_t>(value(65535));
    } else if (arg == "--max-rate") {
      options.maxRate = static_cast<uint16_t>(value(65535));
    } else if (arg == "--test-seconds") {
      options.testSeconds = static_cast<uint16_t>(value(60));
    } else if (arg == "--ipv6") {
      options.ipv6 = true;
    } else {
      std::fprintf(stderr, "unknown option %s\n", arg.c_str());
      return 2;
    }
  }
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  signal(SIGPIPE, SIG_IGN);
  bwt::Server server(options);
  if (!server.Start()) {
    std::fprintf(stderr, "bwt_server: cannot bind on loopback\n");
    return 1;
  }
  std::printf("READY port=%u data_port=%u\n", server.CtrlPort(), server.DataPort());
  std::fflush(stdout);
  // The stop signals on a thread of their own; the main thread reports
  // the finished tests.
  std::atomic<bool> stopping{false};
  std::thread waiter([&] {
    int sig = 0;
    (void)sigwait(&stop, &sig);
    stopping.store(true);
  });
  uint32_t reported = 0;
  while (!stopping.load()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (server.Finished() != reported) {
      reported = server.Finished();
      const bwt::Figures f = server.LastFigures();
      std::printf("test up=%u kbps (%u permille) down=%u kbps (%u permille)\n", f.upBandwidth, f.upDropRate,
                  f.downBandwidth, f.downDropRate);
      std::fflush(stdout);
    }
  }
  waiter.join();
  server.Stop();
  return 0;
}
