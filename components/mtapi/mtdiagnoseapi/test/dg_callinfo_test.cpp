// The call- and terminal-information objects of a session's diagnose
// function set, through their entry functions and the session's bus
// messages: what each request posts, what each answer raises and keeps, the
// clipped counts and texts, the statistics read from a real data store, and
// the answers without their bodies.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dg_fixture.h"
#include "mtapi/mtapi_diagnose.h"
#include "mtcallinfo.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtlogtest/error_log_capture.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtterminalinfo.h"
#include "share_get_fixture.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structmp.pb.h"

namespace dg_callinfo_test {

using mtbustest::Body;
using objtest::ObjEvent;

// Works the objects from both ends: a test calls the C entry functions for session 1, delivers
// answers as bus messages, reads the raised events by number with EventsOf and then asks the
// getters what was kept. Session 9 stands for one without a function set. Recorded events add up
// until ClearEvents, so a test that counts the events of a later step has to clear those of the
// earlier ones first.
class DgCallInfoTest : public dgtest::DgApiTest {};

// 15 port lists of 40 ports each, port n of list l numbered l * 100 + n,
// every name 70 characters long.
CMtMsg PortAnswer(int lists, int ports) {
  mt::TMTTotalUsedPort rec;
  for (int l = 0; l < lists; ++l) {
    auto* list = rec.add_list();
    // The type cycles through 0, 1 and 2, so the conversion gets a valid enumerator for any number
    // of lists, and neighbouring lists differ.
    list->set_type(mt::EmPortType(l % 3));
    for (int n = 0; n < ports; ++n) {
      auto* p = list->add_list();
      // Port numbers stay unique while a list has at most 100 ports: port 29 of list 12 is 12 *
      // 100 + 29 = 1229. A value found in the wrong list or slot is therefore noticed.
      p->set_port(uint32_t(l * 100 + n));
      // 70 characters are longer than the 64 the record keeps, and the letter tells which list a
      // name came from.
      p->set_name(std::string(70, char('a' + l % 26)));
    }
  }
  // The message id routes the answer to its handler; the record's type alone would not.
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_BLL_DiagnoseGetPortInfo_Rsp);
  msg.AddBody(rec);
  return msg;
}

// Builds a statistics record with the given number of main audio encoders. The ids alternate
// between 0 and 1, and the bitrate is set on encoder 0 only, so tests tell one answer from the
// next by the count and that one bitrate.
mt::TCodecStatistic Statistic(int mainAudEnc, uint32_t firstBitrate) {
  mt::TCodecStatistic rec;
  for (int i = 0; i < mainAudEnc; ++i) {
    auto* e = rec.add_main_aud_enc_static();
    e->set_aud_enc_id(mt::EmCodecComponentIndex(i % 2));
    if (i == 0) e->set_enc_bitrate(firstBitrate);
  }
  return rec;
}

TEST_F(DgCallInfoTest, EachRequestPostsItsNameWithoutBodies) {
  // Each row gives a label, the call, its expected result, the message it should post, that
  // message's bodies and their count. An empty message name means nothing may be posted. The
  // null-pointer rows use session 1, which has a set, so their result 1 comes from the pointer and
  // not from the session.
  const objtest::CmdRow rows[] = {
      {"port info", [] { return ZrtMt_GetPortInfoReq(1); }, 0, ev::Ev_MT_BLL_DiagnoseGetPortInfo_Req, {}, 0},
      {"run time", [] { return ZrtMt_DiagnoseGetMTRunTimeReq(1); }, 0, ev::Ev_MT_BLL_DiagnoseGetMTRunTime_Req, {}, 0},
      {"run time by the method's name", [] { return ZrtMt_GetMTRunTimeReq(1); }, 0,
       ev::Ev_MT_BLL_DiagnoseGetMTRunTime_Req, {}, 0},
      {"terminal record", [] { return ZrtMt_GetTerInfoReq(1); }, 0, ev::Ev_MT_BLL_DiagnoseGetTerInfo_Req, {}, 0},
      {"unknown session", [] { return ZrtMt_GetPortInfoReq(9); }, 1, ""},
      {"unknown session, run time", [] { return ZrtMt_DiagnoseGetMTRunTimeReq(9); }, 1, ""},
      {"unknown session, terminal record", [] { return ZrtMt_GetTerInfoReq(9); }, 1, ""},
      {"null port lists", [] { return ZrtMt_GetPortInfo(nullptr, 1); }, 1, ""},
      {"null statistics", [] { return ZrtMt_GetCallStatisticsInfo(nullptr, 1); }, 1, ""},
      {"null run time", [] { return ZrtMt_GetMTRunTime(nullptr, 1); }, 1, ""},
      {"null terminal record", [] { return ZrtMt_GetTerInfo(nullptr, 1); }, 1, ""},
      {"unknown session, on-demand statistics", [] { return ZrtMt_PostCallStatistics(9); }, 1, ""},
  };
  RunCmdRows(rows);
  // Requests raise no event by themselves; events come with the terminal's answers.
  EXPECT_TRUE(Events().empty());
}

TEST_F(DgCallInfoTest, PortListsKeepThirteenListsOfThirtyPortsWithCutNames) {
  auto before = std::make_unique<TMTTotalUsedPort_Api>();
  // A non-zero fill shows that the getter writes the whole struct before any answer has come. If
  // it left the memory alone, the check for zeros would fail.
  std::memset(before.get(), 0xEE, sizeof *before);
  ASSERT_EQ(ZrtMt_GetPortInfo(before.get(), 1), 0u);
  EXPECT_TRUE(objtest::AllZero(*before)) << "nothing answered yet";

  // Both counts go over the limits, 15 lists against 13 and 40 ports against 30, so the clipping
  // of the outer and the inner array is tested with one message.
  DeliverMsg(PortAnswer(15, 40));
  const auto events = EventsOf(7033);
  ASSERT_EQ(events.size(), 1u);
  const auto got = objtest::As<TMTTotalUsedPort_Api>(events[0].data1);
  EXPECT_EQ(events[0].data2.size(), 0u);
  ASSERT_EQ(got->byListCount, 13);
  for (int l = 0; l < 13; ++l) {
    const TMTUsedPortList_Api& list = got->atList[l];
    EXPECT_EQ(list.emType, l % 3) << l;
    ASSERT_EQ(list.byListCount, 30) << l;
    EXPECT_EQ(list.atList[0].dwPort, uint32_t(l * 100)) << l;
    // The last kept slot: in list 12 this is port 1229. Ports 30 to 39 of each list are dropped
    // from the end, not from the front.
    EXPECT_EQ(list.atList[29].dwPort, uint32_t(l * 100 + 29)) << l;
    // 70 characters were sent and 64 are kept, followed by the closing zero. With 13 lists the
    // letter runs from 'a' to 'm', so the modulo used in PortAnswer is not needed here.
    EXPECT_EQ(std::string(list.atList[29].achName), std::string(64, char('a' + l))) << l;
  }
  auto kept = std::make_unique<TMTTotalUsedPort_Api>();
  ASSERT_EQ(ZrtMt_GetPortInfo(kept.get(), 1), 0u);
  // Compares the full struct, entries past the counts and padding included, not just the counted
  // part.
  EXPECT_EQ(std::memcmp(kept.get(), got.get(), sizeof *kept), 0) << "the getter copies what was posted";

  // A shorter answer changes the counted entries only.
  DeliverMsg(PortAnswer(2, 3));
  ASSERT_EQ(ZrtMt_GetPortInfo(kept.get(), 1), 0u);
  EXPECT_EQ(kept->byListCount, 2);
  EXPECT_EQ(kept->atList[0].byListCount, 3);
  // The second answer has 2 lists, yet list 5 still shows the 30 ports of the first one: this
  // cache is written over without being cleared. Readers have to go by byListCount. The statistics
  // cache behaves differently and is zeroed before each conversion.
  EXPECT_EQ(kept->atList[5].byListCount, 30) << "an entry past the counts stays as it was";
}

TEST_F(DgCallInfoTest, AnswersWithoutTheirBodyRaiseNothingAndKeepTheCaches) {
  // The four caches are first filled with known values, so that a bad answer which changed or
  // cleared one of them would show.
  DeliverMsg(PortAnswer(1, 1));
  Deliver(ev::Ev_MT_BLL_DiagnoseGetMTRunTime_Rsp, {{"mt.TU32", "value: 77"}});
  Deliver(ev::Ev_MT_BLL_DiagnoseGetTerInfo_Rsp, {{"mt.TTerminalInfo", R"(model_name: "Orb X1")"}});
  {
    CMtMsg msg;
    msg.SetMsgId(ev::Ev_MT_BLL_CodecGetStatistic_Rsp);
    msg.AddBody(Statistic(2, 640));
    DeliverMsg(msg);
  }
  // The four good answers above raised events of their own; without this they would be taken for
  // events of the bad ones.
  ClearEvents();
  // Each of the four answers comes once without a body and once with a body of another type. The
  // type has to match exactly: a TS32 is refused where the run time expects a TU32, although both
  // carry a number. Event number 0 means that none may be raised.
  const objtest::NtfRow rows[] = {
      {ev::Ev_MT_BLL_DiagnoseGetPortInfo_Rsp, {}, 0},
      {ev::Ev_MT_BLL_DiagnoseGetPortInfo_Rsp, {{"mt.TU32", "value: 1"}}, 0},
      {ev::Ev_MT_BLL_CodecGetStatistic_Rsp, {}, 0},
      {ev::Ev_MT_BLL_CodecGetStatistic_Rsp, {{"mt.TTerminalInfo", R"(model_name: "x")"}}, 0},
      {ev::Ev_MT_BLL_DiagnoseGetMTRunTime_Rsp, {}, 0},
      {ev::Ev_MT_BLL_DiagnoseGetMTRunTime_Rsp, {{"mt.TS32", "value: 5"}}, 0},
      {ev::Ev_MT_BLL_DiagnoseGetTerInfo_Rsp, {}, 0},
      {ev::Ev_MT_BLL_DiagnoseGetTerInfo_Rsp, {{"mt.TU32", "value: 5"}}, 0},
  };
  RunNtfRows(rows);
  auto ports = std::make_unique<TMTTotalUsedPort_Api>();
  ASSERT_EQ(ZrtMt_GetPortInfo(ports.get(), 1), 0u);
  EXPECT_EQ(ports->byListCount, 1);
  uint32_t runTime = 0;
  ASSERT_EQ(ZrtMt_GetMTRunTime(&runTime, 1), 0u);
  EXPECT_EQ(runTime, 77u);
  TTerminalInfo_Api ter{};
  ASSERT_EQ(ZrtMt_GetTerInfo(&ter, 1), 0u);
  EXPECT_STREQ(ter.achModelName, "Orb X1");
  // The statistics getter reads the data store, so the cached answer is looked at by having it
  // posted again. The result 1 is also what an unknown session gives, so the event below is the
  // real proof that it worked.
  ASSERT_EQ(ZrtMt_PostCallStatistics(1), 1u);
  const auto stat = EventsOf(7034);
  ASSERT_EQ(stat.size(), 1u);
  const auto s = objtest::As<TMtCodecStatistic_Api>(stat[0].data1);
  EXPECT_EQ(s->byMainAudEncStaticNum, 2);
  ExpectNothingPosted();
}

TEST_F(DgCallInfoTest, StatisticsAnswerReplacesTheCacheAndIsRaisedAgainOnDemand) {
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_BLL_CodecGetStatistic_Rsp);
  msg.AddBody(Statistic(5, 1024));  // 5 main audio encoders: 3 kept
  DeliverMsg(msg);
  auto events = EventsOf(7034);
  ASSERT_EQ(events.size(), 1u);
  auto got = objtest::As<TMtCodecStatistic_Api>(events[0].data1);
  EXPECT_EQ(got->byMainAudEncStaticNum, 3);
  EXPECT_EQ(got->atMainAudEncStatic[0].dwEncBitrate, 1024u);

  CMtMsg fewer;
  fewer.SetMsgId(ev::Ev_MT_BLL_CodecGetStatistic_Rsp);
  fewer.AddBody(Statistic(1, 64));
  DeliverMsg(fewer);
  // Drops the events of the two delivered answers, which leaves the one raised on demand to be
  // counted.
  ClearEvents();
  EXPECT_EQ(ZrtMt_PostCallStatistics(1), 1u);
  events = EventsOf(7034);
  ASSERT_EQ(events.size(), 1u);
  got = objtest::As<TMtCodecStatistic_Api>(events[0].data1);
  EXPECT_EQ(got->byMainAudEncStaticNum, 1);
  EXPECT_EQ(got->atMainAudEncStatic[0].dwEncBitrate, 64u);
  TMtAudEncStatistic_Api zero{};
  // Encoder 1 of the first answer had id 1, so bytes left over from it would make this comparison
  // fail.
  EXPECT_EQ(std::memcmp(&got->atMainAudEncStatic[1], &zero, sizeof zero), 0) << "zeroed before the conversion";
  ExpectNothingPosted();
}

TEST_F(DgCallInfoTest, OnDemandStatisticsAnswerOneWithoutAnObserver) {
  auto* info = DgObject<IMtCallInfo>(IID_IMtCallInfo);
  ASSERT_NE(info, nullptr);
  // Takes the observer away from this one object, while the session and its set stay in place.
  info->SetNotifyCallback(nullptr);
  mtlogtest::ErrorLogCapture errors(::testing::TempDir() + "/dg_notify_unobserved.log");
  ASSERT_TRUE(errors.started());
  // The result is 1 with or without an observer; the missing callback shows in the error log
  // alone.
  EXPECT_EQ(info->NotifyCallStatisticsInfo(), 1u);
  EXPECT_NE(errors.Text().find("m_cbNotify Is NULL"), std::string::npos) << errors.Text();
  errors.Stop();
  EXPECT_TRUE(Events().empty());
}

TEST_F(DgCallInfoTest, StatisticsComeFromTheDataStoreAndAFailedReadKeepsTheOldCopy) {
  ShareGetDataStore store;
  ASSERT_NO_FATAL_FAILURE(store.Start("dg_statistic"));
  auto got = std::make_unique<TMtCodecStatistic_Api>();
  {
    mtlogtest::ErrorLogCapture errors(::testing::TempDir() + "/dg_statistic_empty.log");
    ASSERT_TRUE(errors.started());
    std::memset(got.get(), 0xEE, sizeof *got);
    // A failed read still answers 0 and hands out the copy kept so far. The caller cannot tell
    // from the result that the data is old; the log line is the only sign.
    EXPECT_EQ(ZrtMt_GetCallStatisticsInfo(got.get(), 1), 0u);
    EXPECT_TRUE(objtest::AllZero(*got)) << "the previous copy: zeros at first";
    EXPECT_NE(errors.Text().find("[CMtCallInfo::GetCallStatisticsInfo] GetData failed... "), std::string::npos)
        << errors.Text();
  }
  // The key under which the getter looks for the record in the store; a different text here would
  // make the read fail as it did above.
  store.Store("emMt_Rt_CodecStatistic", Statistic(2, 2048));
  EXPECT_EQ(ZrtMt_GetCallStatisticsInfo(got.get(), 1), 0u);
  EXPECT_EQ(got->byMainAudEncStaticNum, 2);
  EXPECT_EQ(got->atMainAudEncStatic[0].dwEncBitrate, 2048u);

  // The store gone: the read fails, the copy read before stays.
  store.Stop();
  {
    mtlogtest::ErrorLogCapture errors(::testing::TempDir() + "/dg_statistic_gone.log");
    ASSERT_TRUE(errors.started());
    auto again = std::make_unique<TMtCodecStatistic_Api>();
    EXPECT_EQ(ZrtMt_GetCallStatisticsInfo(again.get(), 1), 0u);
    // The buffer is a new, zeroed one, so equal bytes prove that the object itself kept the copy
    // of the last good read.
    EXPECT_EQ(std::memcmp(again.get(), got.get(), sizeof *got), 0);
    EXPECT_NE(errors.Text().find("GetData failed"), std::string::npos) << errors.Text();
  }
  EXPECT_TRUE(Events().empty()) << "the getter posts nothing";
  ExpectNothingPosted();
}

TEST_F(DgCallInfoTest, RunTimeAndTerminalRecordAreKeptWithCutTexts) {
  // A run time of 0 is a valid answer and raises its event like any other. The getter's variable
  // starts at 5 below, so the 0 read back must have been written by the getter.
  Deliver(ev::Ev_MT_BLL_DiagnoseGetMTRunTime_Rsp, {{"mt.TU32", "value: 0"}});
  auto events = EventsOf(7031);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].data1, std::vector<uint8_t>(4, 0));
  uint32_t runTime = 5;
  ASSERT_EQ(ZrtMt_GetMTRunTime(&runTime, 1), 0u);
  EXPECT_EQ(runTime, 0u);
  Deliver(ev::Ev_MT_BLL_DiagnoseGetMTRunTime_Rsp, {{"mt.TU32", "value: 3600"}});
  ASSERT_EQ(ZrtMt_GetMTRunTime(&runTime, 1), 0u);
  EXPECT_EQ(runTime, 3600u);

  // Both texts are longer than their fields: 80 characters against 64, and 40 against 32.
  const std::string oem(80, 'o');
  const std::string serial(40, '7');
  Deliver(ev::Ev_MT_BLL_DiagnoseGetTerInfo_Rsp,
          {{"mt.TTerminalInfo", "model_name: \"Orb X1\" software_ver: \"5.2.1\" oem_info: \"" + oem +
                                    "\" serial_num: \"" + serial + "\""}});
  events = EventsOf(7032);
  ASSERT_EQ(events.size(), 1u);
  const auto ter = objtest::As<TTerminalInfo_Api>(events[0].data1);
  EXPECT_STREQ(ter->achModelName, "Orb X1");
  EXPECT_STREQ(ter->achSoftwareVer, "5.2.1");
  EXPECT_EQ(std::string(ter->achOemInfo), oem.substr(0, 64));
  EXPECT_EQ(std::string(ter->achSerialNum), serial.substr(0, 32));
  TTerminalInfo_Api kept{};
  ASSERT_EQ(ZrtMt_GetTerInfo(&kept, 1), 0u);
  EXPECT_EQ(std::memcmp(&kept, ter.get(), sizeof kept), 0);
  ExpectNothingPosted();
}

TEST_F(DgCallInfoTest, PortAnswerLogsTheRecordText) {
  // The function passed last runs the bus until it is idle, so that log lines written while
  // messages are handled get into the capture.
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "dg_port_log.txt", {{"MDL_MTAPI_DGNS", "mtapi"}},
                                 [this] { bus_.RunUntilIdle(); });
  DeliverMsg(PortAnswer(1, 1));
  // The capture is ended before its text is read.
  log.Stop();
  EXPECT_NE(log.Text().find("[OnPortInfoRsp] TotalUsedPort= "), std::string::npos) << log.Text();
  // PortAnswer(1, 1) holds one port, numbered 0 * 100 + 0 = 0, so this text shows that the
  // record's content was logged and not just the heading.
  EXPECT_NE(log.Text().find("port: 0"), std::string::npos) << log.Text();
  EXPECT_EQ(log.Errors(), "");
}

}  // namespace dg_callinfo_test
