// The call- and terminal-information caches read on callers' threads while
// the API task writes them, and an observer that calls the getters from
// inside the handler's post. Run under the thread sanitizer
// (tools/sanitize.sh thread) this shows every read of a cache guarded; in a
// plain run it shows that no copy is torn and nothing deadlocks.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dg_fixture.h"
#include "mtapi/mtapi_diagnose.h"
#include "mtapitesting/api_events.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structcfg.pb.h"

namespace {

class DgRaceTest : public dgtest::DgApiTest {};

// `lists` port lists of `ports` ports, every port numbered base + list * 100
// + index: a copy of it holds exactly that pattern.
CMtMsg DgRacePorts(int lists, int ports, uint32_t base) {
  mt::TMTTotalUsedPort rec;
  for (int l = 0; l < lists; ++l) {
    auto* list = rec.add_list();
    list->set_type(mt::EmPortType(1));
    for (int n = 0; n < ports; ++n) list->add_list()->set_port(base + uint32_t(l * 100 + n));
  }
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_BLL_DiagnoseGetPortInfo_Rsp);
  msg.AddBody(rec);
  return msg;
}

// Whether a copy is one whole answer of DgRacePorts (or the zeros before
// the first): its counted entries follow one pattern.
bool DgRaceWhole(const TMTTotalUsedPort_Api& p) {
  if (p.byListCount == 0) return true;
  uint32_t base = 0;
  int ports = 0;
  if (p.byListCount == 2) {
    base = 10000, ports = 3;
  } else if (p.byListCount == 13) {
    base = 20000, ports = 30;
  } else {
    return false;
  }
  for (int l = 0; l < p.byListCount; ++l) {
    if (p.atList[l].byListCount != ports) return false;
    for (int n = 0; n < ports; ++n)
      if (p.atList[l].atList[n].dwPort != base + uint32_t(l * 100 + n)) return false;
  }
  return true;
}

TEST_F(DgRaceTest, GettersOnCallersThreadsReadWholeCopiesWhileAnswersArrive) {
  std::atomic<bool> stop{false};
  std::atomic<uint32_t> reads{0};
  std::atomic<uint32_t> torn{0};
  std::vector<std::thread> callers;
  for (int i = 0; i < 3; ++i) {
    callers.emplace_back([&] {
      auto copy = std::make_unique<TMTTotalUsedPort_Api>();
      while (!stop.load()) {
        if (ZrtMt_GetPortInfo(copy.get(), 1) != 0) continue;
        reads.fetch_add(1);
        if (!DgRaceWhole(*copy)) torn.fetch_add(1);
        uint32_t runTime = 0;
        (void)ZrtMt_GetMTRunTime(&runTime, 1);
        std::this_thread::yield();
      }
    });
  }
  for (int round = 0; round < 30; ++round) {
    DeliverMsg(DgRacePorts(13, 30, 20000));
    DeliverMsg(DgRacePorts(2, 3, 10000));
    Deliver(ev::Ev_MT_BLL_DiagnoseGetMTRunTime_Rsp, {{"mt.TU32", "value: " + std::to_string(round)}});
  }
  stop = true;
  for (std::thread& t : callers) t.join();
  EXPECT_GT(reads.load(), 0u);
  EXPECT_EQ(torn.load(), 0u);
  EXPECT_EQ(EventsOf(7033).size(), 60u);
  ExpectNothingPosted();
}

// What the observer read from inside the handlers' posts.
uint32_t g_dgRacePortsCount = 0;
uint32_t g_dgRaceRequest = 99;
std::string g_dgRaceModel;

uint32_t DgRaceObserver(uint32_t eventId, const void* p1, const void* p2, uint32_t len1, uint32_t len2,
                        uint16_t sessionId) {
  if (eventId == 7033) {
    auto copy = std::make_unique<TMTTotalUsedPort_Api>();
    if (ZrtMt_GetPortInfo(copy.get(), 1) == 0) g_dgRacePortsCount = copy->byListCount;
    g_dgRaceRequest = ZrtMt_GetPortInfoReq(1);
  } else if (eventId == 7032) {
    TTerminalInfo_Api ter{};
    if (ZrtMt_GetTerInfo(&ter, 1) == 0) g_dgRaceModel = ter.achModelName;
  }
  return mtapitesting::RecordApiEvent(eventId, p1, p2, len1, len2, sessionId);
}

TEST_F(DgRaceTest, AnObserverCallingTheGettersDoesNotDeadlock) {
  ASSERT_EQ(SetDiagnoseNotifyCallback(&DgRaceObserver), 0u);
  g_dgRacePortsCount = 0;
  g_dgRaceRequest = 99;
  g_dgRaceModel.clear();
  DeliverMsg(DgRacePorts(2, 3, 10000));  // fails when the API task does not finish
  Deliver(ev::Ev_MT_BLL_DiagnoseGetTerInfo_Rsp, {{"mt.TTerminalInfo", R"(model_name: "Orb X1")"}});
  EXPECT_EQ(EventsOf(7033).size(), 1u);
  EXPECT_EQ(g_dgRacePortsCount, 2u) << "the getter already reads the answer it posts";
  EXPECT_EQ(g_dgRaceRequest, 0u) << "the request posted from inside the observer";
  EXPECT_EQ(g_dgRaceModel, "Orb X1");
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_DiagnoseGetPortInfo_Req));
}

}  // namespace
