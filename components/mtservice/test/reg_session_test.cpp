// A desktop session logged in at the access gateway follows the RTC
// registration: the result of the registration that the address-server login
// started reaches it.

#include <gtest/gtest.h>

#include <optional>

#include "mtaccess/mtaccess.h"
#include "mtapitest/api_session.h"
#include "reg_test_env.h"

namespace {

using namespace regtest;

constexpr char kInnerPwd[] = "reg-session-inner-secret";

TEST(RegSession, DesktopSessionGetsTheRegistrationResult) {
  ASSERT_TRUE(MtAccessSetInnerPwd(kInnerPwd));
  RegEnv env;
  env.Fixture().StartAccess();
  mtapitest::ApiSession& session = svctest::LoggedInSession(env.Fixture(), 1, kInnerPwd);
  ASSERT_FALSE(testing::Test::HasFailure());
  session.Subscribe({ev::Ev_MT_BLL_Conf_RegResult_Ntf});
  env.Bus().RunUntilIdle();

  env.Login().With(U32(5));
  env.Result(true);
  EXPECT_TRUE(RegEnv::RtcRegistedInStore());
  std::optional<CMtMsg> got = session.WaitFor(ev::Ev_MT_BLL_Conf_RegResult_Ntf);
  ASSERT_TRUE(got.has_value());
  ASSERT_NE(got->GetBody<mt::TU32>(0), nullptr);
  EXPECT_EQ(got->GetBody<mt::TU32>(0)->value(), 5u);
  ASSERT_NE(got->GetBody<mt::TBOOL32>(1), nullptr);
  EXPECT_TRUE(got->GetBody<mt::TBOOL32>(1)->value());
}

}  // namespace
