// The reachability test "pingtest" as the service starts it, on the virtual
// clock: the login side's check is ranked by probe tasks whose connection
// step the test holds and answers with set times (or, in one case, the real
// step against loopback listeners), and the hand-outs are announced to the
// subscribers. Real bus, real service start; the login side is a fake peer.

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "mtabstractinstance/mtapps.h"
#include "mtbustest/bus_harness.h"
#include "mtlog/mtlog.h"
#include "mtlogtest/error_log_capture.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtservice/start.h"
#include "mtservicetest/service_fixture.h"
#include "ping/mtservicepinghandler.h"
#include "service_test_util.h"
#include "structcfg.pb.h"
#include "zurtest/loopback.h"

namespace ping_aps_test {
namespace {

using namespace std::chrono_literals;
using mtbustest::FakePeer;

const uint32_t kPingApsIid = MtAppInsId(kMtPingTestApp);
constexpr char kTooBig[] = "[Ping]nCurIpCount is too big...";

// 10.1.0.n in network order.
constexpr uint32_t PingIp(uint8_t n) { return 0x0A | (0x01u << 8) | (static_cast<uint32_t>(n) << 24); }
constexpr uint32_t kIpA = PingIp(1);
constexpr uint32_t kIpB = PingIp(2);
constexpr uint32_t kIpC = PingIp(3);
constexpr uint32_t kIpD = PingIp(4);

mt::TMtAPSAddrFromSrv PingList(const std::vector<uint32_t>& ips) {
  mt::TMtAPSAddrFromSrv list;
  for (uint32_t ip : ips) {
    mt::TMtAPSSvrAddr* entry = list.add_srv_list();
    entry->set_domain("aps.example.test");
    entry->set_aps_login_ip(ip);
    entry->set_aps_login_port(60090);
  }
  return list;
}

mt::TMTServerAddress PingAddr(uint32_t ip) {
  mt::TMTServerAddress addr;
  addr.set_ip(ip);
  return addr;
}

// The connection step the probes run: each address waits until the test
// answers it (a time in microseconds or an error), unless answered before.
struct PingGate {
  struct Answer {
    int err = 0;
    int64_t us = 0;
  };
  std::mutex mu;
  std::condition_variable cv;
  std::map<uint32_t, Answer> answers;
  std::map<uint32_t, int> begun;
  std::map<uint32_t, int> returned;
  bool open = false;  // every held step connects (time 0)

  void AnswerWith(uint32_t ip, int64_t us, int err = 0) {
    {
      std::lock_guard<std::mutex> lock(mu);
      answers[ip] = Answer{err, us};
    }
    cv.notify_all();
  }
  // The next step of ip waits again for its answer.
  void Hold(uint32_t ip) {
    std::lock_guard<std::mutex> lock(mu);
    answers.erase(ip);
  }
  void OpenAll() {
    {
      std::lock_guard<std::mutex> lock(mu);
      open = true;
    }
    cv.notify_all();
  }
  int Begun(uint32_t ip) {
    std::lock_guard<std::mutex> lock(mu);
    return begun[ip];
  }
  int BegunTotal() {
    std::lock_guard<std::mutex> lock(mu);
    int n = 0;
    for (const auto& [ip, count] : begun) n += count;
    return n;
  }
  int Returned(uint32_t ip) {
    std::lock_guard<std::mutex> lock(mu);
    return returned[ip];
  }
  static PingConnectFn Step(const std::shared_ptr<PingGate>& gate) {
    return [gate](uint32_t ip, uint16_t, TPingConnectTimes* times) {
      std::unique_lock<std::mutex> lock(gate->mu);
      ++gate->begun[ip];
      gate->cv.notify_all();
      gate->cv.wait(lock, [&] { return gate->open || gate->answers.count(ip) != 0; });
      Answer a = gate->answers.count(ip) != 0 ? gate->answers[ip] : Answer{0, 0};
      ++gate->returned[ip];
      gate->cv.notify_all();
      times->startSec = 100;
      times->startUsec = 0;
      times->endSec = 100 + a.us / 1000000;
      times->endUsec = a.us % 1000000;
      return a.err;
    };
  }
};

class PingApsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    login_ = fx_.Bus().Fake("login");
    login_.Subscribe({ev::Ev_MT_ChangeAps_Ntf, ev::Ev_MT_ApsLoginResult_Ntf});
    asker_ = fx_.Bus().Fake("asker");
    fx_.Bus().Start("mtservice", &MtServiceStart, &MtServiceStop);
    fx_.Bus().RunUntilIdle();
    ASSERT_TRUE(CMtServicePingHandler::Exists());
    Ping()->SetConnectStepForTest(PingGate::Step(gate_));
  }
  void TearDown() override {
    gate_->OpenAll();  // no probe stays held
    (void)WaitState([](const TPingSnapshot& s) { return s.nLiveTasks == 0; });
  }
  static CMtServicePingHandler* Ping() { return CMtServicePingHandler::GetInstance(); }
  void Send(const CMtMsg& msg) {
    asker_.Send(msg);
    fx_.Bus().RunUntilIdle();
  }
  void Check(const std::vector<uint32_t>& ips) { Send(svctest::Msg(ev::Ev_MT_CheckPing_Req, PingList(ips))); }
  void Next() { Send(svctest::Msg(ev::Ev_MT_GetNextFastIp_Req)); }
  void Advance(std::chrono::milliseconds d) { fx_.Bus().AdvanceBy(d); }
  // The announcement reaches the subscriber and the session that asked (the
  // asker subscribes nothing).
  void ExpectAnnounced(uint32_t ip) {
    login_.Expect(ev::Ev_MT_ChangeAps_Ntf).From(kPingApsIid).WithBodyCount(1).With(PingAddr(ip));
    asker_.Expect(ev::Ev_MT_ChangeAps_Ntf).From(kPingApsIid).WithBodyCount(1).With(PingAddr(ip));
  }
  // No address is left: the failed login result goes to the subscribers
  // (the asker, which subscribes nothing, is not addressed), and the line
  // is an error.
  void ExpectNoAddressLeft(const std::string& warnings, const std::string& errors) {
    mt::TMtApsLoginErrcode failed;
    failed.set_is_sucess(false);
    mt::TMtPlatformInfo info;
    info.set_version("");
    info.set_ip(0);
    info.set_protocol(mt::emHTTP);
    info.set_resource_type(mt::emResourceType_None);
    login_.Expect(ev::Ev_MT_ApsLoginResult_Ntf).From(kPingApsIid).WithBodyCount(2).With(failed).With(info);
    EXPECT_NE(warnings.find(kTooBig), std::string::npos) << warnings;
    EXPECT_NE(errors.find(kTooBig), std::string::npos) << errors;
  }
  void ExpectQuiet() {
    fx_.Bus().RunUntilIdle();
    login_.ExpectNothingElse();
    asker_.ExpectNothingElse();
  }
  // Runs the bus until the probes' state satisfies done (at most 10 s of
  // real time).
  template <class Done>
  bool WaitState(Done done) {
    if (fx_.Bus().RunUntil([&] { return done(Ping()->Snapshot()); }, 10s)) return true;
    ADD_FAILURE() << "the probes did not get there";
    return false;
  }
  bool WaitFinished(int32_t finished, int begun) {
    return WaitState([&](const TPingSnapshot& s) {
      return s.m_nFinishedCount == finished && gate_->BegunTotal() == begun;
    });
  }

  mtservicetest::ServiceFixture fx_;
  std::shared_ptr<PingGate> gate_ = std::make_shared<PingGate>();
  FakePeer login_;
  FakePeer asker_;
};

TEST_F(PingApsTest, OneCandidateIsAnnouncedAtOnceWithoutAProbe) {
  svctest::ServiceLogCapture log(fx_.Base() + "/ping_one.log");
  Check({kIpB});
  ExpectAnnounced(kIpB);
  ExpectQuiet();
  const TPingSnapshot s = Ping()->Snapshot();
  EXPECT_EQ(s.taskIds, 0u);
  EXPECT_EQ(s.nLiveTasks, 0);
  EXPECT_EQ(gate_->BegunTotal(), 0);
  const std::string text = log.Text();
  EXPECT_NE(text.find("onCheckPing....."), std::string::npos);
  EXPECT_NE(text.find("m_vctPingedIpAdds.size():1"), std::string::npos);
  EXPECT_EQ(text.find("[CMtServicePingHandler]CheckPing!..."), std::string::npos);
}

// A check with nothing to probe (empty, or only entries without address)
// waits two seconds and reports the failed login.
TEST_F(PingApsTest, NoCandidateWaitsTwoSecondsAndReportsTheFailedLogin) {
  const std::vector<std::vector<uint32_t>> cases = {{}, {0, 0}};
  for (const auto& ips : cases) {
    SCOPED_TRACE(ips.size());
    svctest::ServiceLogCapture log(fx_.Base() + "/ping_none.log", log4cplus::WARN_LOG_LEVEL);
    svctest::ServiceLogCapture errors(fx_.Base() + "/ping_none.log", log4cplus::ERROR_LOG_LEVEL);
    Check(ips);
    Advance(1900ms);
    EXPECT_EQ(log.Text().find(kTooBig), std::string::npos);
    login_.ExpectNothingElse();
    Advance(100ms);
    fx_.Bus().RunUntilIdle();
    ExpectNoAddressLeft(log.Text(), errors.Text());
    ExpectQuiet();
    EXPECT_EQ(gate_->BegunTotal(), 0);
  }
}

// The second candidate connects first: it is announced first, the others
// then by their measured times; past the last the login is reported failed.
TEST_F(PingApsTest, TheFastestIsAnnouncedFirstThenByTime) {
  svctest::ServiceLogCapture log(fx_.Base() + "/ping_three.log");
  Check({kIpA, kIpB, kIpC});
  ASSERT_TRUE(WaitFinished(0, 3));
  gate_->AnswerWith(kIpB, 1500);  // while the hand-out waits
  ASSERT_TRUE(WaitFinished(1, 3));
  ExpectQuiet();  // the result is seen at the next 100 ms step
  Advance(100ms);
  ExpectAnnounced(kIpB);
  ExpectQuiet();

  gate_->AnswerWith(kIpC, 8000);
  gate_->AnswerWith(kIpA, 3000);
  ASSERT_TRUE(WaitFinished(3, 3));
  Next();
  ExpectAnnounced(kIpA);
  Next();
  ExpectAnnounced(kIpC);
  ExpectQuiet();
  svctest::ServiceLogCapture warnings(fx_.Base() + "/ping_three.log", log4cplus::WARN_LOG_LEVEL);
  svctest::ServiceLogCapture errors(fx_.Base() + "/ping_three.log", log4cplus::ERROR_LOG_LEVEL);
  Next();  // every candidate was handed out: the login has failed
  Advance(2000ms);
  fx_.Bus().RunUntilIdle();
  ExpectNoAddressLeft(warnings.Text(), errors.Text());
  ExpectQuiet();
  const std::string text = log.Text();

  const TPingSnapshot s = Ping()->Snapshot();
  ASSERT_EQ(s.pinged.size(), 3u);
  EXPECT_EQ(s.pinged[0].nTime, 3000);
  EXPECT_EQ(s.pinged[1].nTime, 1500);
  EXPECT_EQ(s.pinged[2].nTime, 8000);
  EXPECT_EQ(s.sorted, (std::vector<uint32_t>{kIpB, kIpA, kIpC}));
  EXPECT_EQ(s.taskIds, 3u);
  for (const char* line : {"onCheckPing.....", "m_vctPingedIpAdds.size():3", "[CMtServicePingHandler]CheckPing!...",
                           "onGetNextFastIp.....", "[Ping]:100 100 0 1500 10.1.0.2 1500 ",
                           "m_vctPingedIpAdds.at(n).achDestIp:10.1.0.2 m_vctPingedIpAdds.at(n).nTime:1500",
                           "m_vctPingedIpAdds.at(n).achDestIp:10.1.0.3 m_vctPingedIpAdds.at(n).nTime:8000"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
  EXPECT_EQ(gate_->Begun(kIpA), 1);
  EXPECT_EQ(gate_->Begun(kIpB), 1);
  EXPECT_EQ(gate_->Begun(kIpC), 1);
}

// No result within two seconds: the candidate whose probe began first is
// announced; later hand-outs of that test answer at once; a candidate
// already announced keeps its place when a later result is sorted in, so
// every candidate is named once.
TEST_F(PingApsTest, WithoutAResultTheFirstBegunIsAnnouncedAndLaterOnesAtOnce) {
  Check({kIpA, kIpB, kIpC});
  ASSERT_TRUE(WaitFinished(0, 3));
  Advance(1900ms);
  ExpectQuiet();
  Advance(100ms);
  ExpectAnnounced(kIpA);
  ExpectQuiet();
  EXPECT_EQ(Ping()->Snapshot().m_nWaitCount, 20);

  gate_->AnswerWith(kIpC, 2000);
  ASSERT_TRUE(WaitFinished(1, 3));
  Next();  // at once, without moving the clock
  ExpectAnnounced(kIpC);
  Next();
  ExpectAnnounced(kIpB);
  ExpectQuiet();
  EXPECT_EQ(Ping()->Snapshot().sorted, (std::vector<uint32_t>{kIpA, kIpC, kIpB}));
}

// A new check or the exit request ends the test; the late probes of the
// ended test change nothing (no time, no sort, no count).
TEST_F(PingApsTest, LateProbesOfAnEndedTestChangeNothing) {
  // A new check.
  Check({kIpA, kIpB});
  ASSERT_TRUE(WaitFinished(0, 2));
  Advance(2000ms);
  ExpectAnnounced(kIpA);
  const uint32_t oldTest = Ping()->Snapshot().dwTestNo;
  Check({kIpC, kIpD});
  ASSERT_TRUE(WaitFinished(0, 4));
  gate_->AnswerWith(kIpB, 10);
  gate_->AnswerWith(kIpA, 20);
  ASSERT_TRUE(WaitState([](const TPingSnapshot& s) { return s.nLiveTasks == 2; }));
  TPingSnapshot s = Ping()->Snapshot();
  EXPECT_NE(s.dwTestNo, oldTest);
  EXPECT_EQ(s.m_nFinishedCount, 0);
  EXPECT_EQ(s.sorted, (std::vector<uint32_t>{kIpC, kIpD}));
  ASSERT_EQ(s.pinged.size(), 2u);
  for (const TPingedIpAdd& e : s.pinged) EXPECT_EQ(e.nTime, CMtServicePingHandler::kNoAnswerUs);
  Advance(1900ms);
  ExpectQuiet();
  Advance(100ms);
  ExpectAnnounced(kIpC);  // first begun: the old results were not sorted in
  ExpectQuiet();

  // The exit request.
  Send(svctest::Msg(ev::Ev_MT_ExitAllThread_Req));
  gate_->AnswerWith(kIpD, 30);
  gate_->AnswerWith(kIpC, 40);
  ASSERT_TRUE(WaitState([](const TPingSnapshot& st) { return st.nLiveTasks == 0; }));
  s = Ping()->Snapshot();
  EXPECT_EQ(s.m_bExitAllThread, 1);
  EXPECT_EQ(s.m_nFinishedCount, 0);
  EXPECT_TRUE(s.sorted.empty());
  EXPECT_TRUE(s.pinged.empty());
  EXPECT_EQ(s.nCurIpCount, 0);
  EXPECT_EQ(s.taskIds, 0u);
  Next();
  Advance(2000ms);
  ExpectQuiet();

  // A check after it starts afresh. Its probes are held until both began:
  // answered before, the slower one could end first and be named at the
  // hand-out's first look.
  gate_->Hold(kIpA);
  gate_->Hold(kIpB);
  Check({kIpA, kIpB});
  EXPECT_EQ(Ping()->Snapshot().m_bExitAllThread, 0);
  ASSERT_TRUE(WaitFinished(0, 6));
  gate_->AnswerWith(kIpB, 700);
  gate_->AnswerWith(kIpA, 900);
  ASSERT_TRUE(WaitFinished(2, 6));
  Advance(100ms);
  ExpectAnnounced(kIpB);
  ExpectQuiet();
}

// A check request without its body (or with another record) returns 0 and
// leaves the running test as it was.
TEST_F(PingApsTest, CheckWithoutTheListChangesNothing) {
  Check({kIpA, kIpB});
  ASSERT_TRUE(WaitFinished(0, 2));  // both held: the first look sees no result
  gate_->AnswerWith(kIpA, 100);
  gate_->AnswerWith(kIpB, 200);
  ASSERT_TRUE(WaitFinished(2, 2));
  Advance(100ms);
  ExpectAnnounced(kIpA);
  const TPingSnapshot before = Ping()->Snapshot();
  mt::TU32 other;
  other.set_value(7);
  for (int withOther = 0; withOther < 2; ++withOther) {
    SCOPED_TRACE(withOther);
    auto make = [&] {
      return withOther != 0 ? svctest::Msg(ev::Ev_MT_CheckPing_Req, other) : svctest::Msg(ev::Ev_MT_CheckPing_Req);
    };
    CMtMsg msg = make();
    EXPECT_EQ(Ping()->onCheckPing(&msg, 0, 0), 0u);
    Send(make());
    ExpectQuiet();
    const TPingSnapshot after = Ping()->Snapshot();
    EXPECT_EQ(after.dwTestNo, before.dwTestNo);
    EXPECT_EQ(after.nCurIpCount, before.nCurIpCount);
    EXPECT_EQ(after.sorted, before.sorted);
  }
  Next();
  ExpectAnnounced(kIpB);
  ExpectQuiet();
}

// More than 16 candidates: the first 16 are probed, the rest logged and
// ignored.
TEST_F(PingApsTest, AtMostSixteenCandidatesAreProbed) {
  svctest::ServiceLogCapture log(fx_.Base() + "/ping_many.log");
  std::vector<uint32_t> ips;
  for (uint8_t n = 1; n <= 18; ++n) {
    ips.push_back(PingIp(n));
  }
  Check(ips);
  ASSERT_TRUE(WaitFinished(0, 16));
  for (uint8_t n = 1; n <= 18; ++n) gate_->AnswerWith(PingIp(n), 1000 * (30 - n));  // the later, the faster
  ASSERT_TRUE(WaitFinished(16, 16));
  Advance(100ms);
  ExpectAnnounced(PingIp(16));
  ExpectQuiet();
  EXPECT_EQ(gate_->Begun(PingIp(17)), 0);
  EXPECT_EQ(gate_->Begun(PingIp(18)), 0);
  EXPECT_EQ(Ping()->Snapshot().pinged.size(), 16u);
  const std::string text = log.Text();
  EXPECT_NE(text.find("m_vctPingedIpAdds.size():16"), std::string::npos);
  EXPECT_NE(text.find("[Ping]candidate 10.1.0.17 ignored: only the first 16 are probed"), std::string::npos);
  EXPECT_NE(text.find("[Ping]candidate 10.1.0.18 ignored: only the first 16 are probed"), std::string::npos);
}

// The real connection step on the probe port: a refusing candidate listed
// first comes after the accepting one.
TEST_F(PingApsTest, RealProbesRankTheAcceptingCandidateFirst) {
  svctest::ServiceLogCapture log(fx_.Base() + "/ping_real.log");
  const zurtest::HeldPort listener(zurtest::PortUse::kListening, 0, 8);
  ASSERT_NE(listener.port(), 0);
  Ping()->SetProbePortForTest(listener.port());
  // The real step, its answer held until both were measured.
  std::shared_ptr<PingGate> gate = gate_;
  Ping()->SetConnectStepForTest([gate](uint32_t ip, uint16_t port, TPingConnectTimes* times) {
    const int err = CMtServicePingHandler::ConnectWithin(ip, port, CMtServicePingHandler::kConnectBoundMs, times);
    TPingConnectTimes unused;
    (void)PingGate::Step(gate)(ip, port, &unused);
    return err;
  });
  // 127.0.0.2 on that port: nothing listens there.
  const uint32_t accepting = htonl(0x7F000001);
  const uint32_t refusing = htonl(0x7F000002);
  Check({refusing, accepting});
  ASSERT_TRUE(WaitFinished(0, 2));
  gate_->OpenAll();
  ASSERT_TRUE(WaitFinished(2, 2));
  Advance(100ms);
  ExpectAnnounced(accepting);
  Next();
  ExpectAnnounced(refusing);
  ExpectQuiet();
  const TPingSnapshot s = Ping()->Snapshot();
  ASSERT_EQ(s.pinged.size(), 2u);
  EXPECT_EQ(s.pinged[0].nTime, CMtServicePingHandler::kNoAnswerUs);
  EXPECT_LT(s.pinged[1].nTime, CMtServicePingHandler::kNoAnswerUs);
  EXPECT_GE(s.pinged[1].nTime, 0);
  // Provoked on purpose: the refusal's line.
  EXPECT_NE(log.Text().find("[Ping]connect error...dwErr:" + std::to_string(ECONNREFUSED) + " 127.0.0.2"),
            std::string::npos);
}

// The service's stop releases the handler while a probe is still held; the
// probe ends later without touching what was freed, and a new start
// subscribes again, once.
TEST_F(PingApsTest, StopWithAProbeRunningAndRestart) {
  Check({kIpA, kIpB});
  ASSERT_TRUE(WaitFinished(0, 2));
  Advance(2000ms);
  ExpectAnnounced(kIpA);
  ASSERT_EQ(fx_.StopNow("mtservice"), 1);
  EXPECT_FALSE(CMtServicePingHandler::Exists());
  gate_->OpenAll();
  (void)fx_.Bus().RunUntil([&] { return gate_->Returned(kIpA) != 0 && gate_->Returned(kIpB) != 0; }, 10s);
  EXPECT_EQ(gate_->Returned(kIpA), 1);
  EXPECT_EQ(gate_->Returned(kIpB), 1);

  fx_.Bus().Start("mtservice", &MtServiceStart, &MtServiceStop);
  fx_.Bus().RunUntilIdle();
  Check({kIpC});
  ExpectAnnounced(kIpC);
  ExpectQuiet();
}

}  // namespace
// The ping module's own post: a message it cannot encode is dropped with
// its ERROR line under the service's module.
TEST(PingPost, AMessageTooLargeToEncodeIsLoggedUnderItsOwnText) {
  mtlogtest::ErrorLogCapture errors(::testing::TempDir() + "ping_post_encode.log");
  ASSERT_TRUE(errors.started());
  (void)mtLogRegModule("MDL_MTSERVICE", "mtservice", 0);  // as the service registers it at its start
  CMtMsg big;
  big.SetMsgId(ev::Ev_MT_ChangeAps_Ntf);
  big.AddBody(mtpbtest::Str(std::string(70000, 'x')));
  EXPECT_EQ(CMtServicePingHandler::GetInstance()->PostMsg(big), 0);
  const std::string text = errors.Text();
  errors.Stop();
  EXPECT_EQ(text.rfind("MDL_MTSERVICE [HttpsCallBack] msg encode failed, msg=Ev_MT_ChangeAps_Ntf\n", 0), 0u) << text;
  EXPECT_EQ(text.find("MDL_", 1), std::string::npos) << "one ERROR line: " << text;
}

}  // namespace ping_aps_test
