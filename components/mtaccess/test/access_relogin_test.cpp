// A session of this process that ends and starts again under the same
// instance id (the desktop logs out and in): the platform reports no end
// for it, so its new hand-shake is what tells the gateway that the session
// before it is over. The new session logs in again; the old one's login,
// session key and subscriptions are gone.

#include <string>

#include "access_test_util.h"
#include "mtabstractinstance/mtabstractinstance.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"

namespace acctest {
namespace {

using mtapitest::ApiSession;

constexpr uint32_t kAppDesktop = 7;  // emClientAppOrbIOS: one login at a time

struct ReloginCase {
  const char* name;
  uint32_t appType;
  bool wrapKey;
};

class ReloginTest : public GatewayTest, public ::testing::WithParamInterface<ReloginCase> {
 protected:
  mtapitest::ApiSessionOptions Options() const {
    mtapitest::ApiSessionOptions o = SessionOptions(1, GetParam().wrapKey);
    o.appType = GetParam().appType;
    return o;
  }
};

TEST_P(ReloginTest, SameSessionLogsInAgainAfterANewHandShake) {
  ApiSession neighbour(SessionOptions(2));  // another session: untouched throughout
  ASSERT_TRUE(neighbour.HandShake());
  ASSERT_TRUE(neighbour.Login());
  neighbour.Subscribe({ev::Ev_MT_AccTest_Ntf});

  uint32_t firstIid = 0;
  {
    ApiSession first(Options());
    firstIid = first.InsId();
    ASSERT_TRUE(first.HandShake());
    mt::TMtcLoginRet ret;
    ASSERT_TRUE(first.Login(&ret)) << DescribeRecord(ret, {.single_line = true});
    first.Subscribe({ev::Ev_MT_AccTest_Ntf, ev::Ev_MT_AccTest_Other_Ntf});
    bus_.RunUntilIdle();
    fake_.Send(ev::Ev_MT_AccTest_Ntf, Text("before"));
    ASSERT_TRUE(first.WaitFor(ev::Ev_MT_AccTest_Ntf).has_value());
    ASSERT_TRUE(neighbour.WaitFor(ev::Ev_MT_AccTest_Ntf).has_value());
  }  // ends without a word to the gateway, as a session of this process does

  ApiSession again(Options());
  ASSERT_EQ(again.InsId(), firstIid);
  // The answer to the hand-shake is readable without the old session's key:
  // the slot no longer holds it.
  ASSERT_TRUE(again.HandShake());
  ASSERT_FALSE(again.Received().empty());
  EXPECT_EQ(again.Received().back().event, EV_MTMSG);
  mt::TMtcLoginRet ret;
  EXPECT_TRUE(again.Login(&ret)) << DescribeRecord(ret, {.single_line = true});
  EXPECT_FALSE(ret.is_kickother());  // nobody else was logged in

  // The old subscriptions went with the old session: nothing reaches the new
  // one until it subscribes itself, and then once.
  bus_.RunUntilIdle();
  fake_.Send(ev::Ev_MT_AccTest_Other_Ntf, Text("old list"));
  fake_.Send(ev::Ev_MT_AccTest_Ntf, Text("old list"));
  EXPECT_TRUE(neighbour.WaitFor(ev::Ev_MT_AccTest_Ntf).has_value());
  again.ExpectNothingElse();
  again.Subscribe({ev::Ev_MT_AccTest_Ntf});
  bus_.RunUntilIdle();
  fake_.Send(ev::Ev_MT_AccTest_Ntf, Text("new list"));
  again.Expect(ev::Ev_MT_AccTest_Ntf).With(Text("new list"));
  neighbour.Expect(ev::Ev_MT_AccTest_Ntf).With(Text("new list"));
  again.ExpectNothingElse();
  neighbour.ExpectNothingElse();
  EXPECT_EQ(again.Undecodable(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Sessions, ReloginTest,
                         ::testing::Values(ReloginCase{"DesktopWithoutKey", kAppDesktop, false},
                                           ReloginCase{"DesktopWithKey", kAppDesktop, true},
                                           ReloginCase{"ManyLoginsWithKey", kAppPexdora, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace acctest
