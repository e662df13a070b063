// The security service on the whole stack: the real mtsec starts with the
// stack (no start result, an ordinary terminal in file mode), answers a
// peer on the running bus, and stops with it.

#include <gtest/gtest.h>

#include <string>

#include "mtmsg/msgnames.h"
#include "mtpbtest/records.h"
#include "mtstacktest/whole_stack.h"
#include "structbase.pb.h"

namespace mtsecroad {
namespace {

using mtbustest::Expectation;
using mtstacktest::kWait;
using mtstacktest::WholeStack;

TEST(MtSecRoad, APeerOnTheRunningBusGetsTheLibraryTestsResultAndTheServiceStopsWithTheStack) {
  WholeStack stack({.mediaPeer = false, .bridge = false});
  ASSERT_TRUE(stack.Up());
  const std::string started = stack.ComponentLog();
  EXPECT_NE(started.find("[MtSecureStart]...End "), std::string::npos);
  EXPECT_NE(started.find("[CMtSecManger::Init]ZrtSecSetCertConfig2 nRet="), std::string::npos)
      << "an ordinary terminal hands its certificate configuration to the library";

  mtbustest::FakePeer asker = stack.Bus().Fake("secbiz-asker");
  asker.Send(ev::Ev_MT_SecbizTest_Req);
  Expectation result = asker.Await(ev::Ev_MT_SecbizTestResult_Rsp, kWait);
  ASSERT_TRUE(result.Found());
  // The SM1 self-test's result: the TLS library here offers no SM1.
  result.WithBodyCount(1).With(mtpbtest::Bool(false));
  // The answer went to the asker alone.
  stack.Watch().ExpectNone(ev::Ev_MT_SecbizTestResult_Rsp);

  stack.ExpectNoErrorLines();
  EXPECT_EQ(stack.StopAll(), 0);
  EXPECT_NE(stack.ComponentLog().find("[MtSecureStop]..."), std::string::npos);
}

}  // namespace
}  // namespace mtsecroad
