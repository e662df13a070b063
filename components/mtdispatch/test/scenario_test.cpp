// Scenario tables run over the bus harness: a table that holds against the
// sample server, and failing rows that name the row and show what arrived.

#include "mtbustest/scenario.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "mtmsg/msgnames.h"
#include "sample_components.h"
#include "structcommon.pb.h"

namespace {

using namespace std::chrono_literals;
using namespace mtbustest::rows;
using mtbustest::Row;

std::string Socks5Bytes(const std::string& user, const std::string& pwd) {
  mt::TSocks5Cfg cfg;
  cfg.set_user_name(user);
  cfg.set_pwd(pwd);
  return cfg.SerializeAsString();
}

class ScenarioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bus_.Start("samplesrv", &sample::SampleServerStart, &sample::SampleServerStop);
    api_.Subscribe({ev::Ev_MT_SampleState_Ntf, ev::Ev_MT_A_Ntf});
    bus_.RunUntilIdle();
    scenario_.Add(api_);
    scenario_.AddStore("mem", [this](const std::string& key, std::string* bytes) {
      const auto it = store_.find(key);
      if (it == store_.end()) return false;
      *bytes = it->second;
      return true;
    });
    store_["proxy"] = Socks5Bytes("ann", "hunter2");
  }

  mtbustest::BusHarness bus_;
  mtbustest::FakePeer api_ = bus_.Fake("api");
  mtbustest::Scenario scenario_{bus_};
  std::map<std::string, std::string> store_;
};

TEST_F(ScenarioTest, TableHoldsRowByRow) {
  int steps = 0;
  const Row table[] = {
      Send("api", ev::Ev_MT_SampleGet_Req, {{"mt.TU32", "value: 41"}}),
      Expect("api", ev::Ev_MT_SampleGet_Rsp, {{"mt.TU32", "value: 42"}}),
      Send("api", ev::Ev_MT_SampleTrigger_Cmd, {{"mt.TU32", "value: 7"}}),
      Expect("api", ev::Ev_MT_SampleState_Ntf, {{"mt.TU32", "value: 7"}}),
      // A peer first named here is made on the spot; the subset leaves pwd out.
      Send("src", ev::Ev_MT_A_Ntf, {{"mt.TSocks5Cfg", "user_name: 'ann' pwd: 'x'"}, {"mt.TU32", "value: 1"}})
          .UserData("ud-1"),
      Expect("api", ev::Ev_MT_A_Ntf, {{"mt.TSocks5Cfg", "user_name: 'ann'"}}).UserData("ud-1"),
      Stored("mem", "proxy", {"mt.TSocks5Cfg", "user_name: 'ann'"}),
      Step("a step of the test", [&] { ++steps; }),
      Advance(1500ms),
  };
  const uint64_t before = bus_.NowMs();
  EXPECT_TRUE(scenario_.Run(table));
  EXPECT_EQ(steps, 1);
  EXPECT_EQ(bus_.NowMs() - before, 1500u);
  api_.ExpectNothingElse();
}

// A failing row: the one failure names the row (index and content) and shows
// what arrived; the rows after it do not run.
struct FailCase {
  const char* what = "";
  std::vector<Row> table{};
  std::vector<std::string> printed{};  // each must be part of the failure
  std::vector<std::string> hidden{};   // none may be
  bool byHarness = false;            // reported by the harness inside the row
};

TEST_F(ScenarioTest, FailingRowIsPrintedWithWhatArrived) {
  const FailCase cases[] = {
      {"another value",
       {Send("api", ev::Ev_MT_SampleGet_Req, {{"mt.TU32", "value: 41"}}),
        Expect("api", ev::Ev_MT_SampleGet_Rsp, {{"mt.TU32", "value: 43"}})},
       {"rows[1] expect api <- Ev_MT_SampleGet_Rsp mt.TU32 {value: 43}", "differs in value",
        "arrived: Ev_MT_SampleGet_Rsp", "mt.TU32 {value: 42"}},
      {"another message first",
       {Send("api", ev::Ev_MT_SampleTrigger_Cmd, {{"mt.TU32", "value: 7"}}),
        Expect("api", ev::Ev_MT_SampleGet_Rsp)},
       {"rows[1] expect api <- Ev_MT_SampleGet_Rsp", "arrived first: Ev_MT_SampleState_Ntf session", "mt.TU32 {value: 7",
        "pending: Ev_MT_SampleState_Ntf"}},
      {"a secret is masked",
       {Send("src", ev::Ev_MT_A_Ntf, {{"mt.TSocks5Cfg", "user_name: 'ann' pwd: 'hunter2'"}}),
        Expect("api", ev::Ev_MT_A_Ntf, {{"mt.TSocks5Cfg", "user_name: 'bob'"}})},
       {"rows[1] expect api <- Ev_MT_A_Ntf", "differs in user_name", "pwd: \"******\""},
       {"hunter2"}},
      {"a missing body",
       {Send("api", ev::Ev_MT_SampleTrigger_Cmd, {{"mt.TU32", "value: 7"}}),
        Expect("api", ev::Ev_MT_SampleState_Ntf, {{"mt.TU32", "value: 7"}, {"mt.TU32", ""}})},
       {"rows[1]", "body 1 is missing"}},
      {"another type",
       {Send("api", ev::Ev_MT_SampleTrigger_Cmd, {{"mt.TU32", "value: 7"}}),
        Expect("api", ev::Ev_MT_SampleState_Ntf, {{"mt.TSocks5Cfg", ""}})},
       {"type mt.TU32, expected mt.TSocks5Cfg"}},
      {"user data and session",
       {Send("api", ev::Ev_MT_SampleTrigger_Cmd, {{"mt.TU32", "value: 7"}}),
        Expect("api", ev::Ev_MT_SampleState_Ntf).UserData("ud").Session("s-1")},
       {"session \"s-1\" user data \"ud\"", "user data \"\", expected \"ud\"", "expected \"s-1\""}},
      {"nothing arrived",
       {Expect("api", ev::Ev_MT_SampleState_Ntf)},
       {"rows[0] expect api <- Ev_MT_SampleState_Ntf", "got nothing"},
       {},
       true},
      {"an unknown record type",
       {Send("api", ev::Ev_MT_SampleGet_Req, {{"mt.TNoSuchRecord", "value: 1"}})},
       {"rows[0] send api -> Ev_MT_SampleGet_Req", "no record type \"mt.TNoSuchRecord\" in the schema"}},
      {"text that does not parse",
       {Expect("api", ev::Ev_MT_SampleGet_Rsp, {{"mt.TU32", "value: nine"}})},
       {"rows[0]", "cannot parse \"value: nine\" as mt.TU32: 1:"}},
      {"a stored value differs",
       {Stored("mem", "proxy", {"mt.TSocks5Cfg", "user_name: 'bob'"})},
       {"rows[0] stored mem \"proxy\" mt.TSocks5Cfg {user_name: 'bob'}", "differs in user_name",
        "stored: mt.TSocks5Cfg {user_name: \"ann\" pwd: \"******\""},
       {"hunter2"}},
      {"nothing stored",
       {Stored("mem", "nokey", {"mt.TSocks5Cfg", ""})},
       {"mem holds nothing under \"nokey\""}},
      {"no such store",
       {Stored("disk", "proxy", {"mt.TSocks5Cfg", ""})},
       {"no store named \"disk\""}},
  };
  for (const FailCase& c : cases) {
    SCOPED_TRACE(c.what);
    bool reached = false;
    std::vector<Row> table = c.table;
    table.push_back(Step("after the failure", [&] { reached = true; }));
    ::testing::TestPartResultArray failures;
    bool held = true;
    {
      const ::testing::ScopedFakeTestPartResultReporter intercept(
          ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
      held = scenario_.Run(table);
    }
    EXPECT_FALSE(held);
    EXPECT_FALSE(reached);
    ASSERT_EQ(failures.size(), 1);
    const ::testing::TestPartResult& f = failures.GetTestPartResult(0);
    EXPECT_TRUE(f.nonfatally_failed());
    const std::string message = f.message();
    for (const std::string& text : c.printed) {
      EXPECT_NE(message.find(text), std::string::npos) << text << "\n" << message;
    }
    for (const std::string& text : c.hidden) {
      EXPECT_EQ(message.find(text), std::string::npos) << text << "\n" << message;
    }
    // The failure points at the row's line in this file.
    if (!c.byHarness) {
      EXPECT_STREQ(f.file_name(), __FILE__);
    }
    api_.Clear();
  }
}

TEST_F(ScenarioTest, FailureInsideAStepCarriesTheRow) {
  const Row table[] = {
      Step("check the state", [] { ADD_FAILURE() << "state is off"; }),
  };
  EXPECT_NONFATAL_FAILURE(scenario_.Run(table), "rows[0] step \"check the state\"");
}

}  // namespace
