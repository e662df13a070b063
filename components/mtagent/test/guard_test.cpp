// The conference guard on the bus: its states and timers, the conference and
// codec-status reports, the loss-rate and video-source alarms, the
// statistics handed to the agent, the encryption codes, the second-video
// values and the guardshow dump. The exact records come from a fake in the
// adapter's place; one row goes through the real adapter to the fake NMS.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "adp/agentadp_ins.h"
#include "adp_fixture.h"
#include "agent/agent_app.h"
#include "agent/guard_ins.h"
#include "agent_fixture.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtpbtest/records.h"
#include "nms/agt_records.h"
#include "nms/agt_report_records.h"
#include "nms/nms_events.h"
#include "structagent.pb.h"
#include "structbase.pb.h"
#include "structconf.pb.h"
#include "zur/dump.h"
#include "zur/post.h"
#include "zurtest/telnet_capture.h"

namespace {

using namespace std::chrono_literals;
using agenttest::AdapterKind;
using agenttest::AgentFixture;

constexpr char kGuardConfE164[] = "0512345";
constexpr char kGuardMtE164[] = "0512001";

// One alarm as the guard posted it.
struct GuardAlarm {
  uint32_t code = 0;
  int32_t status = 0;
  bool operator==(const GuardAlarm&) const = default;
};
void PrintTo(const GuardAlarm& a, std::ostream* os) { *os << "{" << a.code << (a.status ? " raised}" : " cleared}"); }
using GuardAlarms = std::vector<GuardAlarm>;
constexpr int32_t kGuardRaised = 1;
constexpr int32_t kGuardCleared = 0;

template <class T>
T GuardRecordOf(const std::vector<uint8_t>& content) {
  return AgtAdpContent<T>(content.data(), static_cast<uint16_t>(content.size()));
}

template <class... TBody>
CMtMsg GuardMsg(std::string_view name, const TBody&... bodies) {
  CMtMsg msg;
  msg.SetMsgId(name);
  (msg.AddBody(bodies), ...);
  return msg;
}

mt::TAgentConfStatus GuardConfStatus(mt::EmMtCallState state, uint32_t bitrate = 1024,
                                     const std::string& conf = kGuardConfE164, const std::string& mt = kGuardMtE164) {
  mt::TAgentConfStatus status;
  status.set_conf_status(state);
  status.set_conf_e164(conf);
  status.set_mt_e164(mt);
  status.set_bitrate(bitrate);
  return status;
}

mt::TU32 GuardU32(uint32_t value) {
  mt::TU32 u;
  u.set_value(value);
  return u;
}

mt::TAgentVidDecStatistic* GuardAddVidRecv(google::protobuf::RepeatedPtrField<mt::TAgentVidDecStatistic>* list,
                                           uint32_t lossRate, uint32_t bitrate = 800) {
  mt::TAgentVidDecStatistic* dec = list->Add();
  dec->set_dec_start(true);
  dec->set_bitrate(bitrate);
  dec->set_pkts_loserate(lossRate);
  dec->set_framerate(25);
  return dec;
}

mt::TAgentVidEncStatistic* GuardAddVidSend(google::protobuf::RepeatedPtrField<mt::TAgentVidEncStatistic>* list,
                                           bool exists, uint32_t bitrate = 900) {
  mt::TAgentVidEncStatistic* enc = list->Add();
  enc->set_enc_start(true);
  enc->set_bitrate(bitrate);
  enc->set_video_resource_exist(exists);
  enc->set_framerate(30);
  return enc;
}

// Statistics with one video receive channel (main or second) at that loss
// rate at position `pos` (the others at 0).
mt::TAgentCodecStatistic GuardLossStats(bool main, uint32_t lossRate, uint32_t pos = 0) {
  mt::TAgentCodecStatistic stat;
  auto* list = main ? stat.mutable_pri_viddec_statics() : stat.mutable_ass_viddec_statics();
  for (uint32_t i = 0; i <= pos; ++i) GuardAddVidRecv(list, i == pos ? lossRate : 0);
  return stat;
}

// What the platform log writes to the telnet screen while the object
// lives (mtPrintf lines, the message trace).
using GuardTelnet = zurtest::TelnetCapture;

// The processing trace on for one application while the object lives: it
// prints every bus message the application takes.
class GuardTraceApp {
 public:
  explicit GuardTraceApp(uint16_t appId) { (void)mttracemsg(0, appId); }
  ~GuardTraceApp() { (void)mttracemsg(kGuardTraceDefault, 0); }
  GuardTraceApp(const GuardTraceApp&) = delete;
  GuardTraceApp& operator=(const GuardTraceApp&) = delete;

 private:
  static constexpr uint32_t kGuardTraceDefault = 10;  // the platform's threshold
};

// The guard of one test: the agent with a fake adapter (or the real one)
// and the guard's inputs, posted straight to 0x6D0001 as the agent, the
// terminal service and the RTC media bridge post them.
class GuardRig {
 public:
  explicit GuardRig(AdapterKind kind = AdapterKind::kFake) : fx_(agenttest::AgentOptions{.adapter = kind}) {}

  AgentFixture& Fx() { return fx_; }
  mtbustest::BusHarness& Bus() { return fx_.Bus(); }

  // A message `from` posts straight to the guard; then the bus runs.
  void Post(mtbustest::FakePeer& from, const CMtMsg& msg) {
    AgentFixture::PostMsgTo(from, kGuardIid, msg);
    Bus().RunUntilIdle();
  }
  // As the agent forwards them (the service fake stands in for the poster).
  void Status(mt::EmMtCallState state, uint32_t bitrate = 1024, const std::string& conf = kGuardConfE164) {
    Post(fx_.Svc(), GuardMsg(ev::Ev_MT_Agent_ConfStatus_Cmd, GuardConfStatus(state, bitrate, conf), mtpbtest::Bool(true)));
  }
  void Stats(const mt::TAgentCodecStatistic& stat) {
    Post(fx_.Svc(), GuardMsg(ev::Ev_MT_Agent_CodecStatistic_Rsp, stat));
  }
  void RtcStats(const mt::TAgentCodecStatistic& stat) {
    Post(fx_.Media(), GuardMsg(ev::Ev_MT_Agent_RtcCodecStatistic_Rsp, stat));
  }
  void ReportNow() { Post(fx_.Svc(), GuardMsg(ev::Ev_MT_Agent_ReportConfInfo_Cmd)); }
  // The record of an explicit report.
  TAgtConfInfo ConfInfo() {
    ReportNow();
    const std::vector<RawFromGuard> got = Take();
    for (auto it = got.rbegin(); it != got.rend(); ++it) {
      if (it->event == EV_CONF_INFO) return GuardRecordOf<TAgtConfInfo>(it->content);
    }
    ADD_FAILURE() << "no conference report";
    return {};
  }
  static void SetRtc(bool rtc) {
    mt::TMtCallLinkSate link;
    link.set_conf_protocol(rtc ? mt::emrtc : mt::emsip);
    AgentFixture::Write("emMt_Rt_CallInfo", link);
  }

  // Events the guard posted to the adapter's place since the last call.
  struct RawFromGuard {
    uint16_t event;
    std::vector<uint8_t> content;
  };
  std::vector<RawFromGuard> Take() {
    Bus().RunUntilIdle();
    const std::vector<mtbustest::RawReceived> all = fx_.Adp().RawMessages();
    std::vector<RawFromGuard> out;
    for (size_t i = seen_; i < all.size(); ++i) {
      if (all[i].srcId == kGuardIid) out.push_back({all[i].event, all[i].content});
    }
    seen_ = all.size();
    return out;
  }
  static GuardAlarms AlarmsOf(const std::vector<RawFromGuard>& events) {
    GuardAlarms out;
    for (const RawFromGuard& e : events) {
      if (e.event != EV_ALARM_MSG) continue;
      EXPECT_EQ(e.content.size(), sizeof(TAlarmInfo));
      const auto alarm = GuardRecordOf<TAlarmInfo>(e.content);
      // The local time text (empty while no clock text is made).
      EXPECT_TRUE(std::regex_match(alarm.m_achReportTime, std::regex(R"((\d{4}/\d\d/\d\d:\d\d:\d\d:\d\d)?)")))
          << alarm.m_achReportTime;
      out.push_back({alarm.m_dwCodeId, alarm.m_nStatus});
    }
    return out;
  }
  GuardAlarms Alarms() { return AlarmsOf(Take()); }
  static std::vector<uint16_t> EventsOf(const std::vector<RawFromGuard>& events) {
    std::vector<uint16_t> out;
    for (const RawFromGuard& e : events) out.push_back(e.event);
    return out;
  }
  static size_t CountOf(const std::vector<RawFromGuard>& events, uint16_t event) {
    size_t n = 0;
    for (const RawFromGuard& e : events) n += e.event == event;
    return n;
  }

  // Takes every pending message of that name at the peer; their number.
  size_t TakeAll(mtbustest::FakePeer& peer, std::string_view name) {
    Bus().RunUntilIdle();
    size_t n = 0;
    for (const std::string& pending : peer.PendingNames()) n += pending == name;
    for (size_t i = 0; i < n; ++i) (void)peer.Prepone(name);
    return n;
  }
  size_t Polls() { return TakeAll(fx_.Svc(), ev::Ev_MT_Agent_CodecStatistic_Req); }
  size_t RtcPolls() { return TakeAll(fx_.Media(), ev::Ev_MT_Agent_RtcCodecStatistic_Req); }

 private:
  AgentFixture fx_;
  size_t seen_ = 0;
};

class GuardTest : public ::testing::Test {
 protected:
  GuardRig rig_;
};

// ---- states and timers

TEST(GuardStateTest, CallStatesSetTheStateAndTheirPollingTimers) {
  struct Row {
    const char* name;
    mt::EmMtCallState callState;
    bool rtc;
    uint8_t mtState;
    std::chrono::milliseconds firstPoll;  // 0: no polling
    std::chrono::milliseconds poll;
  };
  const Row rows[] = {
      {"point-to-point", mt::emCallP2P, false, 2, 2000ms, 2000ms},
      {"multipoint", mt::emCallMCC, false, 1, 2000ms, 2000ms},
      {"point-to-point RTC", mt::emCallP2P, true, 2, 25000ms, 300000ms},
      {"multipoint RTC", mt::emCallMCC, true, 1, 25000ms, 300000ms},
      {"connected, not yet a conference", mt::emCallConnected, false, 3, 0ms, 0ms},
      {"idle", mt::emCallIdle, false, 3, 0ms, 0ms},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    GuardRig rig;
    GuardRig::SetRtc(row.rtc);
    rig.Status(row.callState, 2048);
    const TAgtConfInfo info = rig.ConfInfo();
    EXPECT_EQ(info.m_byMtState, row.mtState);
    EXPECT_STREQ(info.m_achConfE164, kGuardConfE164);
    EXPECT_STREQ(info.m_achMtE164, kGuardMtE164);
    EXPECT_EQ(info.m_dwBitrate, 2048u);
    if (row.firstPoll == 0ms) {
      rig.Bus().AdvanceBy(35s);
      EXPECT_EQ(rig.Polls() + rig.RtcPolls(), 0u) << "no polling outside a conference";
      EXPECT_TRUE(rig.Take().empty()) << "no reports outside a conference";
      continue;
    }
    const auto polls = [&] { return row.rtc ? rig.RtcPolls() : rig.Polls(); };
    rig.Bus().AdvanceBy(row.firstPoll - 200ms);
    EXPECT_EQ(polls(), 0u) << "before the first poll";
    rig.Bus().AdvanceBy(400ms);
    EXPECT_EQ(polls(), 1u) << "the first poll";
    rig.Bus().AdvanceBy(row.poll - 400ms);
    EXPECT_EQ(polls(), 0u) << "before the second poll";
    rig.Bus().AdvanceBy(400ms);
    EXPECT_EQ(polls(), 1u) << "the second poll";
    EXPECT_EQ(row.rtc ? rig.Polls() : rig.RtcPolls(), 0u) << "the other kind of request";
  }
}

TEST(GuardRestartTest, AStartKeepsNothingOfTheRunBefore) {
  {
    GuardRig before;
    before.Status(mt::emCallP2P);
    before.Stats(GuardLossStats(true, 12));
    EXPECT_EQ(before.Alarms(), (GuardAlarms{{1004, kGuardRaised}}));
  }
  GuardRig rig;
  const TAgtConfInfo info = rig.ConfInfo();
  EXPECT_EQ(info.m_byMtState, 3);
  EXPECT_STREQ(info.m_achConfE164, "");
  EXPECT_EQ(info.m_tChan.m_tPriVideoRecv.m_byCount, 0);
  EXPECT_EQ(info.m_tChan.m_tPriVideoRecv.m_atStat[0].m_dwVideoPktsLoseRate, 0u);
  rig.Status(mt::emCallP2P);
  rig.Bus().AdvanceBy(2200ms);
  EXPECT_EQ(rig.Polls(), 1u) << "the same call state starts a conference again";
}

TEST_F(GuardTest, AnIdenticalStatusUpdatesTheNumbersButKeepsTheTimers) {
  rig_.Status(mt::emCallP2P, 1024);
  rig_.Bus().AdvanceBy(1000ms);
  rig_.Status(mt::emCallP2P, 768, "0599999999999999");
  EXPECT_EQ(rig_.Fx().Log().Count("[CMtGuardIns::OnConfGuardStatusCmdm_tConfInfo.byConfState == byConfState(2) "),
            1u);
  rig_.Bus().AdvanceBy(1200ms);
  EXPECT_EQ(rig_.Polls(), 1u) << "the poll stays due 2 s after the first status";

  const TAgtConfInfo info = rig_.ConfInfo();
  EXPECT_EQ(info.m_byMtState, 2);
  EXPECT_STREQ(info.m_achConfE164, "0599999999999") << "cut to 13 characters";
  EXPECT_EQ(info.m_dwBitrate, 768u);

  // The report check also runs from the first status: due at 30 s.
  rig_.Bus().AdvanceBy(30000ms - 2200ms - 300ms);
  EXPECT_EQ(GuardRig::CountOf(rig_.Take(), EV_CONF_INFO), 0u);
  rig_.Bus().AdvanceBy(600ms);
  EXPECT_EQ(GuardRig::CountOf(rig_.Take(), EV_CONF_INFO), 1u);
}

TEST_F(GuardTest, AnotherConferenceStateRestartsTheCounters) {
  rig_.Status(mt::emCallP2P);
  rig_.Bus().AdvanceBy(20s);
  rig_.Status(mt::emCallMCC);
  EXPECT_EQ(rig_.ConfInfo().m_byMtState, 1);
  // The check restarted: the first report 30 s after the change.
  rig_.Bus().AdvanceBy(29700ms);
  EXPECT_EQ(GuardRig::CountOf(rig_.Take(), EV_CONF_INFO), 0u);
  rig_.Bus().AdvanceBy(600ms);
  EXPECT_EQ(GuardRig::CountOf(rig_.Take(), EV_CONF_INFO), 1u);
}

TEST_F(GuardTest, AStatusWithoutTheUpdateFlagActsOnTheStoredState) {
  const auto notUpdated = [&] {
    rig_.Post(rig_.Fx().Svc(), GuardMsg(ev::Ev_MT_Agent_ConfStatus_Cmd,
                                        GuardConfStatus(mt::emCallIdle, 64, "0599999"), mtpbtest::Bool(false)));
  };
  rig_.Status(mt::emCallP2P, 1024);
  rig_.Bus().AdvanceBy(20s);
  (void)rig_.Polls();
  notUpdated();
  const TAgtConfInfo info = rig_.ConfInfo();
  EXPECT_EQ(info.m_byMtState, 2) << "still in the call";
  EXPECT_STREQ(info.m_achConfE164, kGuardConfE164) << "nothing copied";
  EXPECT_EQ(info.m_dwBitrate, 1024u);
  // The counters and timers restarted: the first report 30 s after it.
  rig_.Bus().AdvanceBy(29700ms);
  EXPECT_EQ(GuardRig::CountOf(rig_.Take(), EV_CONF_INFO), 0u);
  rig_.Bus().AdvanceBy(600ms);
  EXPECT_EQ(GuardRig::CountOf(rig_.Take(), EV_CONF_INFO), 1u);

  // Out of the conference it sends the final report once more.
  rig_.Status(mt::emCallIdle);
  (void)rig_.Polls();
  EXPECT_EQ(GuardRig::EventsOf(rig_.Take()), std::vector<uint16_t>{EV_CONF_INFO});
  notUpdated();
  const auto again = rig_.Take();
  ASSERT_EQ(GuardRig::EventsOf(again), std::vector<uint16_t>{EV_CONF_INFO});
  EXPECT_EQ(GuardRecordOf<TAgtConfInfo>(again[0].content).m_byMtState, 3);
  rig_.Bus().AdvanceBy(35s);
  EXPECT_EQ(rig_.Polls(), 0u);
  EXPECT_TRUE(rig_.Take().empty());
}

TEST_F(GuardTest, ReportsAt30_60And90SecondsThenEvery300) {
  rig_.Status(mt::emCallMCC);
  std::vector<uint64_t> confAt;  // ms after the status
  std::vector<uint64_t> codecAt;
  const uint64_t start = rig_.Bus().NowMs();
  for (int step = 1; rig_.Bus().NowMs() - start < 700000; ++step) {
    rig_.Bus().AdvanceBy(100ms);
    const uint64_t at = rig_.Bus().NowMs() - start;
    for (const auto& e : rig_.Take()) {
      if (e.event == EV_CONF_INFO) confAt.push_back(at);
      if (e.event == EV_MT_CODEC_STATUS_MSG) codecAt.push_back(at);
    }
    if (step % 10 == 0) (void)rig_.Polls();
  }
  // The check re-arms when it fires, and the harness fires a timer up to one
  // 100 ms step after it is due: the n-th check comes n x 30 s after the
  // status, plus at most n steps.
  const auto expectChecks = [](const std::vector<uint64_t>& got, const std::vector<uint64_t>& checks) {
    ASSERT_EQ(got.size(), checks.size());
    for (size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE("check " + std::to_string(checks[i]));
      EXPECT_GE(got[i], checks[i] * 30000);
      EXPECT_LE(got[i], checks[i] * 30100);
    }
  };
  {
    SCOPED_TRACE("conference reports: 30, 60, 90 s, then every 300 s");
    expectChecks(confAt, {1, 2, 3, 13, 23});
  }
  {
    SCOPED_TRACE("codec status with each of the first three");
    expectChecks(codecAt, {1, 2, 3});
  }
}

// ---- loss-rate alarms

TEST_F(GuardTest, LossBandsRaiseAndClearTheirAlarms) {
  struct Row {
    uint32_t lossRate;
    GuardAlarms alarms;
  };
  // The sequence of the text, then every band change and the band edges.
  const Row rows[] = {
      {3, {}},
      {12, {{1004, kGuardRaised}}},
      {7, {{1004, kGuardCleared}, {1003, kGuardRaised}}},
      {7, {}},
      {0, {{1003, kGuardCleared}}},
      {4, {}},
      {5, {{1003, kGuardRaised}}},
      {9, {}},
      {10, {{1003, kGuardCleared}, {1004, kGuardRaised}}},
      {100, {}},
      {4, {{1004, kGuardCleared}}},
      {10, {{1004, kGuardRaised}}},
      {9, {{1004, kGuardCleared}, {1003, kGuardRaised}}},
      {4, {{1003, kGuardCleared}}},
  };
  rig_.Status(mt::emCallP2P);
  for (const bool main : {true, false}) {
    for (size_t i = 0; i < std::size(rows); ++i) {
      SCOPED_TRACE(std::string(main ? "main" : "second") + " video, row " + std::to_string(i) + ", loss rate " +
                   std::to_string(rows[i].lossRate));
      rig_.Stats(GuardLossStats(main, rows[i].lossRate));
      EXPECT_EQ(rig_.Alarms(), rows[i].alarms);
    }
  }
  const TAgtConfInfo info = rig_.ConfInfo();
  EXPECT_EQ(info.m_tChan.m_tPriVideoRecv.m_atStat[0].m_dwVideoPktsLoseRate, 4u);
  EXPECT_EQ(info.m_tChan.m_tAssVideoRecv.m_atStat[0].m_dwVideoPktsLoseRate, 4u);
}

TEST_F(GuardTest, EndingTheConferenceReportsThenClearsItsLossAlarms) {
  rig_.Status(mt::emCallP2P);
  mt::TAgentCodecStatistic stat = GuardLossStats(true, 12, 1);  // main: 0 and 12
  GuardAddVidRecv(stat.mutable_ass_viddec_statics(), 7);
  rig_.Stats(stat);
  EXPECT_EQ(rig_.Alarms(), (GuardAlarms{{1004, kGuardRaised}, {1003, kGuardRaised}}));

  rig_.Status(mt::emCallIdle);
  const auto events = rig_.Take();
  EXPECT_EQ(GuardRig::EventsOf(events), (std::vector<uint16_t>{EV_CONF_INFO, EV_ALARM_MSG, EV_ALARM_MSG}));
  ASSERT_FALSE(events.empty());
  const auto last = GuardRecordOf<TAgtConfInfo>(events[0].content);
  EXPECT_EQ(last.m_byMtState, 3) << "the final report";
  EXPECT_EQ(last.m_tChan.m_tPriVideoRecv.m_atStat[1].m_dwVideoPktsLoseRate, 12u) << "with the last figures";
  EXPECT_EQ(GuardRig::AlarmsOf(events), (GuardAlarms{{1004, kGuardCleared}, {1003, kGuardCleared}}));

  rig_.Bus().AdvanceBy(65s);
  EXPECT_EQ(rig_.Polls(), 0u) << "the timers are stopped";
  EXPECT_TRUE(rig_.Take().empty());

  // The next conference starting with the same loss raises the alarm again.
  rig_.Status(mt::emCallMCC);
  rig_.Stats(GuardLossStats(true, 12, 1));
  EXPECT_EQ(rig_.Alarms(), (GuardAlarms{{1004, kGuardRaised}}));
}

// ---- video-source alarms

TEST(GuardVidSrcTest, LostVideoSourcesRaiseAndClearTheirPositionsCode) {
  struct Row {
    const char* name;
    bool main;
    uint32_t pos;
    uint32_t code;
  };
  const Row rows[] = {
      {"main video, position 0", true, 0, 1005},
      {"main video, position 2", true, 2, 1021},
      {"second video, position 0", false, 0, 1005},
      {"second video, position 2", false, 2, 1021},
      {"main video, position 7", true, 7, 1026},
  };
  const auto statsWith = [](bool main, uint32_t count, int lostAt) {
    mt::TAgentCodecStatistic stat;
    auto* list = main ? stat.mutable_pri_videnc_statics() : stat.mutable_ass_videnc_statics();
    for (uint32_t i = 0; i < count; ++i) GuardAddVidSend(list, static_cast<int>(i) != lostAt);
    return stat;
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    GuardRig rig;
    rig.Status(mt::emCallMCC);
    // A source seen for the first time is reported present (cleared), one
    // alarm per position.
    rig.Stats(statsWith(row.main, row.pos + 1, -1));
    EXPECT_EQ(rig.Alarms().size(), row.pos + 1);
    rig.Stats(statsWith(row.main, row.pos + 1, static_cast<int>(row.pos)));
    EXPECT_EQ(rig.Alarms(), (GuardAlarms{{row.code, kGuardRaised}})) << "lost";
    rig.Stats(statsWith(row.main, row.pos + 1, static_cast<int>(row.pos)));
    EXPECT_EQ(rig.Alarms(), GuardAlarms{}) << "still lost";
    rig.Stats(statsWith(row.main, row.pos + 1, -1));
    EXPECT_EQ(rig.Alarms(), (GuardAlarms{{row.code, kGuardCleared}})) << "regained";
    const TAgtConfInfo info = rig.ConfInfo();
    const TAgtVidSendStatList& list = row.main ? info.m_tChan.m_tPriVideoSend : info.m_tChan.m_tAssVideoSend;
    EXPECT_EQ(list.m_byCount, row.pos + 1);
    EXPECT_EQ(list.m_atStat[row.pos].m_nVideoResourceExist, 1);
  }
}

// ---- codec status

TEST_F(GuardTest, TheStallRecordGoesOncePerChange) {
  struct Row {
    const char* name;
    std::function<void(mt::TAgentCodecStatistic&)> fill;
    size_t records;        // codec-status records sent
    int32_t audEncStatus;  // of the record sent
    int32_t priDecStatus;
  };
  const auto audio = [](uint32_t bitrate, bool started) {
    return [=](mt::TAgentCodecStatistic& s) {
      auto* enc = s.add_audenc_statics();
      enc->set_enc_start(started);
      enc->set_bitrate(bitrate);
      GuardAddVidRecv(s.mutable_pri_viddec_statics(), 0, 800);
    };
  };
  const Row rows[] = {
      {"all flowing", audio(64, true), 0, 0, 0},
      {"a stopped channel at bitrate 0 is no stall", audio(0, false), 0, 0, 0},
      {"a started audio channel drops to 0", audio(0, true), 1, 1, 0},
      {"the same stall again", audio(0, true), 0, 0, 0},
      {"the stall moves to a video channel",
       [](mt::TAgentCodecStatistic& s) {
         s.add_audenc_statics()->set_enc_start(true);
         s.mutable_audenc_statics(0)->set_bitrate(64);
         GuardAddVidRecv(s.mutable_pri_viddec_statics(), 0, 0);
       },
       0, 0, 0},
      {"flowing again", audio(64, true), 1, 0, 0},
  };
  rig_.Status(mt::emCallP2P);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    mt::TAgentCodecStatistic stat;
    row.fill(stat);
    rig_.Stats(stat);
    const auto events = rig_.Take();
    ASSERT_EQ(GuardRig::CountOf(events, EV_MT_CODEC_STATUS_MSG), row.records);
    if (row.records == 0) continue;
    EXPECT_EQ(events.back().content.size(), sizeof(TAgtCodecStatus));
    const auto status = GuardRecordOf<TAgtCodecStatus>(events.back().content);
    EXPECT_STREQ(status.m_achDevId, "") << "the adapter fills the device in";
    EXPECT_EQ(status.m_tAudEnc.m_byCount, 1);
    EXPECT_EQ(status.m_tAudEnc.m_anStatus[0], row.audEncStatus);
    EXPECT_EQ(status.m_tPriVidDec.m_byCount, 1);
    EXPECT_EQ(status.m_tPriVidDec.m_anStatus[0], row.priDecStatus);
    EXPECT_EQ(status.m_tAssVidDec.m_byCount, 0);
  }
}

// ---- the tables

TEST_F(GuardTest, ATenEntryListFillsEightAndLaterShorterListsKeepTheRest) {
  rig_.Status(mt::emCallP2P);
  mt::TAgentCodecStatistic ten;
  for (uint32_t i = 0; i < 10; ++i) {
    auto* enc = ten.add_audenc_statics();
    enc->set_index(40 + i);  // the entry's id is its position, not this
    enc->set_bitrate(100 * (i + 1));
    enc->set_format(mt::emAOpus);
    enc->set_enc_start(true);
    auto* dec = ten.add_ass_viddec_statics();
    dec->set_bitrate(1000 + i);
    dec->set_pkts_lose(i);
    dec->set_dec_start(true);
  }
  rig_.Stats(ten);
  TAgtConfInfo info = rig_.ConfInfo();
  EXPECT_EQ(info.m_tChan.m_tAudioSend.m_byCount, 8);
  EXPECT_EQ(info.m_tChan.m_tAssVideoRecv.m_byCount, 8);
  for (uint32_t i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(info.m_tChan.m_tAudioSend.m_atStat[i].m_dwId, i);
    EXPECT_EQ(info.m_tChan.m_tAudioSend.m_atStat[i].m_dwAudioUpBitrate, 100 * (i + 1));
    EXPECT_EQ(info.m_tChan.m_tAudioSend.m_atStat[i].m_emFormat, nmsrec::emAOpus);
    EXPECT_EQ(info.m_tChan.m_tAudioSend.m_atStat[i].m_nEncStart, 1);
    EXPECT_EQ(info.m_tChan.m_tAssVideoRecv.m_atStat[i].m_dwVideoDownBitrate, 1000 + i);
  }

  mt::TAgentCodecStatistic three;
  for (uint32_t i = 0; i < 3; ++i) three.add_audenc_statics()->set_bitrate(7);
  rig_.Stats(three);
  info = rig_.ConfInfo();
  EXPECT_EQ(info.m_tChan.m_tAudioSend.m_byCount, 3);
  EXPECT_EQ(info.m_tChan.m_tAudioSend.m_atStat[2].m_dwAudioUpBitrate, 7u);
  EXPECT_EQ(info.m_tChan.m_tAudioSend.m_atStat[5].m_dwAudioUpBitrate, 600u) << "entries past the count stay";
  EXPECT_EQ(info.m_tChan.m_tAssVideoRecv.m_byCount, 0);
  EXPECT_EQ(info.m_tChan.m_tAssVideoRecv.m_atStat[0].m_dwVideoDownBitrate, 1000u);
}

TEST_F(GuardTest, VideoEntriesTakeTheirResolutionFromTheSizeInAnRtcCall) {
  struct Row {
    const char* name;
    bool rtc;
    uint32_t width, height, resolution;
    uint32_t res;
  };
  const Row rows[] = {
      {"RTC 1920 x 1080", true, 1920, 1080, 3, 21},
      {"RTC 1280 x 720: the lowest id of the size", true, 1280, 720, 3, 17},
      {"RTC size without a resolution", true, 123, 45, 3, 0},
      {"other call: the reported resolution", false, 1920, 1080, 3, 3},
  };
  rig_.Status(mt::emCallP2P);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    GuardRig::SetRtc(row.rtc);
    mt::TAgentCodecStatistic stat;
    auto* enc = GuardAddVidSend(stat.mutable_pri_videnc_statics(), true);
    enc->set_vid_width(row.width);
    enc->set_vid_height(row.height);
    enc->set_resolution(row.resolution);
    auto* dec = GuardAddVidRecv(stat.mutable_ass_viddec_statics(), 0);
    dec->set_vid_width(row.width);
    dec->set_vid_height(row.height);
    dec->set_resolution(row.resolution);
    if (row.rtc) rig_.RtcStats(stat); else rig_.Stats(stat);
    const TAgtConfInfo info = rig_.ConfInfo();
    EXPECT_EQ(info.m_tChan.m_tPriVideoSend.m_atStat[0].m_emRes, row.res);
    EXPECT_EQ(info.m_tChan.m_tPriVideoSend.m_atStat[0].m_dwVidWidth, row.width);
    EXPECT_EQ(info.m_tChan.m_tAssVideoRecv.m_atStat[0].m_emRes, row.res);
    EXPECT_EQ(info.m_tChan.m_tAssVideoRecv.m_atStat[0].m_dwVidHeight, row.height);
  }
}

// ---- statistics for the agent

TEST_F(GuardTest, AnAgentsRequestTakesTheNextAnswerAndLeavesTheTables) {
  rig_.Status(mt::emCallP2P);
  rig_.Stats(GuardLossStats(true, 3));
  (void)rig_.Take();
  (void)rig_.Polls();

  std::string trace;
  {
    // What the agent takes, as the platform's trace prints it.
    GuardTelnet telnet;
    GuardTraceApp agentTrace(kMtAgentApp);
    rig_.Post(rig_.Fx().Svc(), GuardMsg(ev::Ev_MT_Agent_GetRtcCodecStatistic_Req));
    EXPECT_EQ(rig_.Polls(), 1u) << "the request goes out at once";
    rig_.Stats(GuardLossStats(true, 12));
    trace = telnet.Take();
  }
  EXPECT_NE(trace.find("msg->Ev_MT_Agent_GetRtcCodecStatistic_Rsp"), std::string::npos) << trace;
  EXPECT_EQ(rig_.Fx().Log().Count("[CMtGuardIns::OnCodecStatisticRsp] PerformCodec"), 1u);
  EXPECT_EQ(rig_.Alarms(), GuardAlarms{}) << "no alarm from the agent's answer";
  EXPECT_EQ(rig_.ConfInfo().m_tChan.m_tPriVideoRecv.m_atStat[0].m_dwVideoPktsLoseRate, 3u);

  // The answer after that fills the tables again.
  rig_.Stats(GuardLossStats(true, 12));
  EXPECT_EQ(rig_.Alarms(), (GuardAlarms{{1004, kGuardRaised}}));
  EXPECT_EQ(rig_.ConfInfo().m_tChan.m_tPriVideoRecv.m_atStat[0].m_dwVideoPktsLoseRate, 12u);
}

// ---- report contents

TEST_F(GuardTest, EncryptionTypesBecomeTheNmsCodes) {
  struct Row {
    uint32_t type;
    uint8_t code;
    bool unknown;
  };
  const Row rows[] = {
      {0, 1, false}, {1, 2, false}, {2, 3, false}, {3, 4, false}, {4, 5, false}, {5, 6, false},
      {6, 7, false}, {7, 9, false}, {8, 8, false}, {9, 1, true},  {1000, 1, true},
  };
  rig_.Fx().Log().ExpectError("[CMtGuardIns::ConvertEncryptType] emType[]");
  size_t unknown = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type);
    AgentFixture::Write("emMt_Rt_EncryptType", GuardU32(row.type));
    EXPECT_EQ(rig_.ConfInfo().m_byEncryption, row.code);
    unknown += row.unknown;
    EXPECT_EQ(rig_.Fx().Log().Count("[CMtGuardIns::ConvertEncryptType] emType[]"), unknown);
  }
}

TEST_F(GuardTest, SecondVideoAndMuteFlagsComeFromTheStore) {
  struct Chan {
    mt::EmMtChanType type;
    int entries;  // one_chan_info entries
    mt::EmMtChanState state;
    uint32_t frameRate;
    mt::EmMtResolution res;
  };
  struct Row {
    const char* name;
    std::vector<Chan> chans;
    bool quiet, mute;
    uint32_t doubleFlow, frameRate, res;
  };
  const Row rows[] = {
      {"no channels", {}, false, false, 0, 0, 0},
      {"a connected second-video send channel",
       {{mt::emChanSendVideo, 1, mt::emChanConnected, 60, mt::emMtHD720p1280x720},
        {mt::emChanSendAssVideo, 1, mt::emChanConnected, 15, mt::emMtHD1080p1920x1080}},
       true, false, 1, 15, 21},
      {"an idle second-video channel keeps the last values",
       {{mt::emChanSendAssVideo, 1, mt::emChanIdle, 5, mt::emMtCIF}},
       false, true, 0, 15, 21},
      {"the first connected of several; one without entries is passed",
       {{mt::emChanSendAssVideo, 0, mt::emChanIdle, 0, mt::emMtResAuto},
        {mt::emChanRecvAssVideo, 2, mt::emChanConnected, 30, mt::emMtHD720p1280x720},
        {mt::emChanSendAssVideo, 1, mt::emChanConnected, 10, mt::emMtCIF}},
       true, true, 1, 30, 17},
      {"main video alone is no double flow",
       {{mt::emChanRecvVideo, 1, mt::emChanConnected, 25, mt::emMtCIF}},
       false, false, 0, 30, 17},
  };
  rig_.Status(mt::emCallMCC);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    mt::TMutiChanDsInfo info;
    for (const Chan& c : row.chans) {
      mt::TChanDsInfo* chan = info.add_chan_info();
      chan->set_chan_type(c.type);
      for (int i = 0; i < c.entries; ++i) {
        mt::TOneChanDSInfo* one = chan->add_one_chan_info();
        one->set_chan_state(i == 0 ? c.state : mt::emChanIdle);
        one->set_frame_rate(c.frameRate);
        one->set_vid_resolution(c.res);
      }
    }
    AgentFixture::Write("emMt_Rt_ChanInfo", info);
    AgentFixture::Write("emMt_Rt_IsQuite", mtpbtest::Bool(row.quiet));
    AgentFixture::Write("emMt_Rt_IsMute", mtpbtest::Bool(row.mute));
    const TAgtConfInfo conf = rig_.ConfInfo();
    EXPECT_EQ(conf.m_bDoubleFlow, row.doubleFlow);
    EXPECT_EQ(conf.m_dwFramerate, row.frameRate);
    EXPECT_EQ(static_cast<uint32_t>(conf.m_emRes), row.res);
    EXPECT_EQ(conf.m_nMute, row.quiet ? 1 : 0) << "the speaker's quiet flag";
    EXPECT_EQ(conf.m_nDumbness, row.mute ? 1 : 0) << "the microphone's mute flag";
  }
}

// ---- malformed inputs

TEST_F(GuardTest, MessagesWithoutTheirBodiesChangeNothing) {
  struct Row {
    const char* name;
    CMtMsg (*make)();
  };
  const Row rows[] = {
      {"status without the flag",
       [] { return GuardMsg(ev::Ev_MT_Agent_ConfStatus_Cmd, GuardConfStatus(mt::emCallP2P)); }},
      {"status with a number for the flag",
       [] { return GuardMsg(ev::Ev_MT_Agent_ConfStatus_Cmd, GuardConfStatus(mt::emCallP2P), GuardU32(1)); }},
      {"status with the bodies swapped",
       [] { return GuardMsg(ev::Ev_MT_Agent_ConfStatus_Cmd, mtpbtest::Bool(true), GuardConfStatus(mt::emCallP2P)); }},
      {"statistics without a body", [] { return GuardMsg(ev::Ev_MT_Agent_CodecStatistic_Rsp); }},
      {"statistics of another type", [] { return GuardMsg(ev::Ev_MT_Agent_RtcCodecStatistic_Rsp, GuardU32(3)); }},
      {"a login result without a body", [] { return GuardMsg(ev::Ev_MT_AgentLogInResult_Ntf); }},
      {"a name the guard does not know", [] { return GuardMsg(ev::Ev_MT_Agent_Bandwidth_Cmd); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    rig_.Post(rig_.Fx().Svc(), row.make());
    rig_.Bus().AdvanceBy(2500ms);
    EXPECT_EQ(rig_.Polls(), 0u);
    EXPECT_TRUE(rig_.Take().empty());
  }
  const TAgtConfInfo info = rig_.ConfInfo();
  EXPECT_EQ(info.m_byMtState, 3);
  EXPECT_STREQ(info.m_achConfE164, "");
  EXPECT_EQ(info.m_tChan.m_tAudioSend.m_byCount, 0);
  EXPECT_EQ(rig_.Fx().Log().Count("[CMtGuardIns::OnAgentLogInResultNtf]"), 0u);

  mt::TNMSLogInResult ok;
  ok.set_login_ok(true);
  rig_.Post(rig_.Fx().Svc(), GuardMsg(ev::Ev_MT_AgentLogInResult_Ntf, ok));
  EXPECT_EQ(rig_.Fx().Log().Count("[CMtGuardIns::OnAgentLogInResultNtf]bLogInOk->1"), 1u);
  EXPECT_TRUE(rig_.Take().empty()) << "the login result changes nothing";
}

// ---- the dump

TEST_F(GuardTest, GuardshowPrintsTheConferenceOnTheGuardsTask) {
  rig_.Status(mt::emCallMCC, 1536);
  mt::TAgentCodecStatistic stat;
  auto* aenc = stat.add_audenc_statics();
  aenc->set_bitrate(64);
  aenc->set_format(mt::emAOpus);
  auto* adec = stat.add_auddec_statics();
  adec->set_bitrate(48);
  adec->set_format(99);
  adec->set_pkts_lose(3);
  adec->set_pkts_loserate(2);
  auto* venc = GuardAddVidSend(stat.mutable_pri_videnc_statics(), true, 900);
  venc->set_format(mt::emVH264);
  auto* vdec = GuardAddVidRecv(stat.mutable_ass_viddec_statics(), 6, 700);
  vdec->set_format(42);
  vdec->set_pkts_lose(9);
  rig_.Stats(stat);
  (void)rig_.Take();
  rig_.Bus().AdvanceBy(30200ms);  // the first report: the countdown at 2

  const char* const lines[] = {
      "now report conf info inter time is 0 \n",
      "now is or not fist recieve codec statistic:2",
      "now conf info is:\n",
      "conf e164:0512345,mte164:0512001:bitrate:1536,confstate:1\n",
      "audio send chan num is 1\n",
      "index:0,bitrate:64, format:emAOpus\n",
      "audio recieve chan num is 1\n",
      "index:0,bitrate:48, format:99(invalid),PkTsLose:3,PkLoseRate:2/1000\n",
      "Pri video send chan num is 1\n",
      "index:0,bitrate:900, format:emVH264,framerate:30,bIsReSouceExist:1\n",
      "Pri video recieve chan num is 0\n",
      "Ass video send chan num is 0\n",
      "Ass video recieve chan num is 1\n",
      "index:0,bitrate:700, format:42(invalid),PkTsLose:9,PkLoseRate:6/1000, framerate:25\n",
  };
  const char* const kLast = lines[std::size(lines) - 1];
  // As the shell's guardshow asks (the platform's instance dump), and as a
  // dump request posted by a shell command.
  const std::pair<const char*, std::function<void()>> asks[] = {
      {"the instance dump", [] { ZurInstDump(kMtGuardApp, 1, kAgentDumpParam); }},
      {"a posted dump request", [] { (void)MtShellDump("guardshow", kGuardIid, kAgentDumpParam); }},
  };
  for (const auto& [how, ask] : asks) {
    SCOPED_TRACE(how);
    std::string out;
    {
      GuardTelnet telnet;
      ask();
      EXPECT_TRUE(rig_.Bus().RunUntil([&] {
        out += telnet.Take();
        return out.find(kLast) != std::string::npos;
      }));
    }
    size_t at = 0;
    for (const char* line : lines) {
      const size_t found = out.find(line, at);
      ASSERT_NE(found, std::string::npos) << "missing in order: " << line << "\n" << out;
      at = found + std::strlen(line);
    }
  }
}

// ---- end to end

TEST(GuardNmsTest, AConferenceReportReachesTheNms) {
  GuardRig rig(AdapterKind::kReal);
  AgentFixture& fx = rig.Fx();
  ASSERT_TRUE(fx.LogIn()) << "registered at the fake NMS";

  rig.Status(mt::emCallP2P, 2048);
  mt::TAgentCodecStatistic stat = GuardLossStats(true, 12);
  auto* enc = stat.add_audenc_statics();
  enc->set_bitrate(64);
  enc->set_enc_start(true);
  rig.Stats(stat);
  const std::optional<nmstest::NmsFrame> alarm = fx.Nms().WaitFrame("EV_ALARM_MSG");
  ASSERT_TRUE(alarm);
  EXPECT_EQ(alarm->json["alarm_info"]["code_id"].asUInt(), 1004u);
  EXPECT_EQ(alarm->json["alarm_info"]["status"].asInt(), 1);

  fx.Bus().AdvanceBy(30200ms);
  const std::optional<nmstest::NmsFrame> conf = fx.Nms().WaitFrame("EV_CONF_INFO");
  ASSERT_TRUE(conf);
  EXPECT_EQ(conf->json["mt_state"].asInt(), 2);
  const Json::Value& info = conf->json["conf_info"];
  EXPECT_EQ(info["conf_e164"].asString(), kGuardConfE164);
  EXPECT_EQ(info["mt_e164"].asString(), kGuardMtE164);
  EXPECT_EQ(info["bitrate"].asUInt(), 2048u);
  ASSERT_EQ(info["audio_send"].size(), 1u);
  EXPECT_EQ(info["audio_send"][0]["audio_up_bitrate"].asUInt(), 64u);
  ASSERT_EQ(info["privideo_recv"].size(), 1u);
  EXPECT_EQ(info["privideo_recv"][0]["video_pkts_loserate"].asUInt(), 12u);
  const std::optional<nmstest::NmsFrame> codec = fx.Nms().WaitFrame("EV_MT_CODEC_STATUS_MSG");
  ASSERT_TRUE(codec);
  EXPECT_EQ(codec->json["devid"].asString(), "dev-1") << "the adapter names the device";
}

}  // namespace
