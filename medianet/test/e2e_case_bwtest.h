// Case 7 of the end-to-end table: the network bandwidth test.
//
// The library's bandwidth-test client (`NttStartBandwidthTest`, as the misc
// service calls it) against our test server on 127.0.0.1 behind its token
// bucket of 2048 kbps on both paths: the uplink and downlink figures the
// callback gets are both within 15% of the throttle, and they are the
// figures the server closed the test with. The server's test limit (its
// START_TEST names it, as a real server does) is 2 s, so the client's
// rounds end within a few seconds of the real clock.
//
// The same through the whole stack (the client API's bandwidth-test request
// through the terminal service to the misc service's bandwidth client, the
// result as the API's bandwidth event 1052) cannot live in this program: the
// library's tests link nothing above the platform. It is
// BwTestRoad.TheDetectionRequestMeasuresTheTestServer in
// app/mtstack/test/bwtest_road_test.cpp (program mtstack_tests), against the
// same server behind the same throttle, with the same 15% bounds.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "bwtest/mnet_bwtest.h"
#include "testing/bwt_server.h"

namespace e2e_test {
namespace e2e_case_bwtest {

// What the test's callback was given.
struct Outcome {
  std::mutex m;
  std::condition_variable cv;
  int calls = 0;
  u32 err = 0xFFFFFFFF;
  NttTestResult result{};
};

inline Outcome* g_outcome = nullptr;

inline void on_result(u32, u32, NttTestResult* result, u32 err) {
  Outcome* o = g_outcome;
  if (o == nullptr) return;
  std::lock_guard<std::mutex> l(o->m);
  ++o->calls;
  o->err = err;
  if (result != nullptr) o->result = *result;
  o->cv.notify_all();
}

// The server's trace holds one "up round N ..." and one "down round N ..."
// line per round it measured.
inline int rounds_in(const std::string& log, const char* prefix) {
  std::istringstream in(log);
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    if (line.rfind(prefix, 0) == 0) n++;
  }
  return n;
}

inline bool wait_idle(std::chrono::seconds bound) {
  const auto end = std::chrono::steady_clock::now() + bound;
  while (NttIsTestRunning() != 0) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace e2e_case_bwtest

inline void RunBandwidthTestCase() {
  namespace c = e2e_case_bwtest;
  constexpr u32 kThrottleKbps = 2048;
  ASSERT_TRUE(c::wait_idle(std::chrono::seconds(20))) << "a bandwidth test still runs";
  NttSetClockSource(nullptr);  // the real clock: the throttle is measured on it
  bwt::Options options;
  options.throttleKbps = kThrottleKbps;
  options.testSeconds = 2;
  bwt::Server server(options);
  ASSERT_TRUE(server.Start());

  c::Outcome out;
  c::g_outcome = &out;
  const auto t0 = std::chrono::steady_clock::now();
  ASSERT_EQ(NttStartBandwidthTest(htonl(INADDR_LOOPBACK), server.CtrlPort(), &c::on_result), NTT_START_OK);
  {
    std::unique_lock<std::mutex> l(out.m);
    out.cv.wait_for(l, std::chrono::seconds(30), [&] { return out.calls > 0; });
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_TRUE(c::wait_idle(std::chrono::seconds(20))) << "the test task did not end";
  c::g_outcome = nullptr;
  const std::string log = server.Log();
  const bwt::Figures sent = server.LastFigures();
  server.Stop();

  std::printf("[e2e bwtest] up %u down %u kbps (throttle %u), loss up %u down %u per mille, rounds %d up %d down, "
              "duration %.2f s\n",
              out.result.upBandwidth, out.result.downBandwidth, kThrottleKbps, out.result.upDropRate,
              out.result.downDropRate, c::rounds_in(log, "up round "), c::rounds_in(log, "down round "), seconds);
  ASSERT_EQ(out.calls, 1) << "one result\n" << log;
  EXPECT_EQ(out.err, NTT_ERR_OK) << log;
  EXPECT_EQ(out.result.upBandwidth, sent.upBandwidth) << "the figures the server closed the test with";
  EXPECT_EQ(out.result.downBandwidth, sent.downBandwidth);
  EXPECT_EQ(out.result.upDropRate, sent.upDropRate);
  EXPECT_EQ(out.result.downDropRate, sent.downDropRate);
  EXPECT_NEAR(out.result.upBandwidth, kThrottleKbps, kThrottleKbps * 0.15) << log;
  EXPECT_NEAR(out.result.downBandwidth, kThrottleKbps, kThrottleKbps * 0.15) << log;
}

}  // namespace e2e_test
