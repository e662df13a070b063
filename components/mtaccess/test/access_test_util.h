#pragma once
// Shared helpers of the gateway tests: the gateway on a real bus (the service
// fixture in real time: the sessions and nodes wait in real time), a fake
// component that answers requests, and the inner password every test session
// logs in with.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "mtaccess/mtaccess.h"
#include "mtapitest/api_session.h"
#include "mtbustest/bus_harness.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/msgtable.h"
#include "mtmsg/mtmsg.h"
#include "mtservicetest/service_fixture.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"
#include "zur/node.h"

namespace acctest {

using namespace std::chrono_literals;

// The inner password the gateway tests set (the platform has none of its own).
inline const std::string kInnerPwd = "acc-test-Inner_Secret-7";
inline constexpr uint32_t kAppPexdora = 9;  // any number of sessions may log in
inline constexpr uint32_t kAuthInner = 1;

inline mtapitest::ApiSessionOptions SessionOptions(uint16_t no, bool wrapKey = false, uint32_t node = 0) {
  mtapitest::ApiSessionOptions o;
  o.sessionNo = no;
  o.gatewayNode = node;
  o.appType = kAppPexdora;
  o.authType = kAuthInner;
  o.password = kInnerPwd;
  o.wrapSessionKey = wrapKey;
  return o;
}

inline mt::TString Text(std::string_view v) {
  mt::TString t;
  t.set_value(std::string(v));
  return t;
}

inline std::string TextOf(const CMtMsg& m, uint32_t body = 0) {
  const auto* t = m.GetBody<mt::TString>(body);
  return t ? t->value() : std::string("<no TString>");
}

inline bool Contains(const std::vector<uint8_t>& bytes, std::string_view text) {
  return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

// The first bus message name of the table found readable in bytes; null when
// none is.
inline const char* MsgNameIn(const std::vector<uint8_t>& bytes) {
  for (const TMsgNameRow& row : MtAllMsgNames()) {
    if (Contains(bytes, row.name)) return row.name;
  }
  return nullptr;
}

// The fake component answers one echo request (from a session of this
// process or one over a node): the reply carries the request's session id
// and path, so it travels back down the same way.
inline std::string AnswerEcho(mtbustest::FakePeer& fake, std::string_view answer) {
  auto got = fake.Await(ev::Ev_MT_AccTest_Echo_Req);
  if (!got.Found()) return {};
  const mt::TString body = Text(answer);
  fake.Reply(got, ev::Ev_MT_AccTest_Echo_Rsp, {body});
  return TextOf(got.Msg());
}

// The TCP nodes of this process that are up now.
inline std::vector<uint32_t> LiveNodes() {
  constexpr uint32_t kMostNodes = 4096;  // beyond any node table
  std::vector<uint32_t> nodes;
  for (uint32_t n = 1; n <= kMostNodes; ++n) {
    if (ZurIsValidTcpNode(n)) nodes.push_back(n);
  }
  return nodes;
}

// The nodes up now that were not up in `before`.
inline std::vector<uint32_t> NodesSince(const std::vector<uint32_t>& before) {
  std::vector<uint32_t> fresh;
  for (uint32_t n : LiveNodes()) {
    if (std::find(before.begin(), before.end(), n) == before.end()) fresh.push_back(n);
  }
  return fresh;
}

// Runs the bus until none of these nodes is up (their ends are seen by the
// nodes' own threads). The platform posts ZUR_DISCONNECT to whoever watches a
// node before it marks the node down: afterwards the gateway has it in its
// mailbox, ahead of anything posted to it later.
inline bool RunUntilNodesDown(mtbustest::BusHarness& bus, const std::vector<uint32_t>& nodes,
                              std::chrono::milliseconds limit = 10000ms) {
  return bus.RunUntil(
      [&] { return std::none_of(nodes.begin(), nodes.end(), [](uint32_t n) { return ZurIsValidTcpNode(n) != 0; }); },
      limit);
}

// Gateway and bus in this process, real clock.
class GatewayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MtAccessSetBusiSecOverride(-1);
    ASSERT_TRUE(MtAccessSetInnerPwd(kInnerPwd.c_str()));
    fixture_.StartAccess();
    fake_ = bus_.Fake("acctest");
    fake_.Subscribe({ev::Ev_MT_AccTest_Echo_Req});
    bus_.RunUntilIdle();
  }
  void TearDown() override { MtAccessSetBusiSecOverride(-1); }

  // Number of clients in the gateway's list, as a local session asks for it.
  int ClientCount(mtapitest::ApiSession& asker) {
    asker.Send(ev::Ev_MT_BLL_GetMtcInfoList_Req);
    auto rsp = asker.WaitFor(ev::Ev_MT_BLL_GetMtcInfoList_Rsp);
    if (!rsp) return -1;
    const auto* list = rsp->GetBody<mt::TMtcBaseInfoList>(0);
    return list ? list->mtc_list_size() : -1;
  }

  mtservicetest::ServiceFixture fixture_{
      mtservicetest::ServiceOptions{.manualClock = false, .configBase = false, .dataStore = false}};
  mtbustest::BusHarness& bus_ = fixture_.Bus();
  mtbustest::FakePeer fake_;
};

}  // namespace acctest
