// The client API's feature objects on the whole stack: the desktop's real
// client API in this process (one "mtapi5.0", session 1 logged in at the
// access gateway with the inner password), the real service manager,
// configuration service, access gateway, terminal service and REST
// service behind it, the fake address server and the fake web API in front.
// Each road calls the flat entry functions from the test's thread, as the
// desktop does, and reads what comes back through the observer; the
// component log of the run keeps no secret it used and no error line.

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "mtapi/mtapi.h"
#include "mtapi/mtapi_cfgget.h"
#include "mtapi/mtapi_cfgset.h"
#include "mtdsc/mtdsc.h"
#include "mtstacktest/records.h"
#include "mtstacktest/whole_stack.h"
#include "structbase.pb.h"

namespace api_objects_road {

using mtstacktest::ApiEvent;
using mtstacktest::kApiSession;
using mtstacktest::WholeStack;

constexpr uint32_t kEvLoginResult = 1025;
constexpr uint32_t kEvMtu = 1061;

// The stack with the client API, without media.
mtstacktest::WholeStackOptions RoadOptions() {
  mtstacktest::WholeStackOptions options;
  options.clientApi = true;
  options.mediaPeer = false;
  options.bridge = false;
  return options;
}

// A text field of an API struct, up to its NUL.
template <size_t N>
std::string Text(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

// The component log holds none of the secrets (nor a secret of the set-up:
// the inner password).
void ExpectNoSecrets(const WholeStack& stack, const std::vector<std::string>& secrets) {
  const std::string log = stack.ComponentLog();
  ASSERT_FALSE(log.empty());
  std::vector<std::string> all = secrets;
  all.emplace_back(mtstacktest::kInnerPwd);
  for (const std::string& secret : all) {
    ASSERT_FALSE(secret.empty());
    EXPECT_EQ(log.find(secret), std::string::npos) << "in the log: " << secret;
  }
}

class ApiObjectsRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    stack_.emplace(RoadOptions());
    ASSERT_TRUE(stack_->Up());
  }

  WholeStack& Stack() { return *stack_; }

 private:
  std::optional<WholeStack> stack_;
};

// The session logged in once, and a configuration change goes from the data
// share's entry function through the stack into the data store and comes
// back as the observer's event on session 1.
TEST_F(ApiObjectsRoad, SessionOneIsLoggedInAndItsDataShareReachesTheStack) {
  WholeStack& stack = Stack();
  std::vector<ApiEvent> logins;
  for (const ApiEvent& e : stack.ApiEvents()) {
    if (e.id == kEvLoginResult) logins.push_back(e);
  }
  ASSERT_EQ(logins.size(), 1u);
  TMtcLoginRet_Api ret{};
  ASSERT_TRUE(logins[0].First(&ret));
  EXPECT_EQ(ret.dwResult, 1u);
  EXPECT_EQ(logins[0].sessionId, kApiSession);

  EXPECT_EQ(ZrtMt_CFGSetMTUCfg(1400, kApiSession), 0u);
  const std::optional<ApiEvent> mtu = stack.AwaitEvent(kEvMtu);
  ASSERT_TRUE(mtu.has_value());
  uint32_t announced = 0;
  ASSERT_TRUE(mtu->First(&announced));
  EXPECT_EQ(announced, 1400u);
  EXPECT_EQ(mtu->sessionId, kApiSession);
  uint32_t read = 0;
  EXPECT_EQ(ZrtMt_CFGGetMTUCfg(&read, kApiSession), 0u);
  EXPECT_EQ(read, 1400u);
  EXPECT_EQ(mtstacktest::Stored<mt::TU32>("emMt_Cfg_MTU").value(), 1400u);

  EXPECT_EQ(stack.StopAll(), 0);
  stack.ExpectNoErrorLines();
  ExpectNoSecrets(stack, {});
}

}  // namespace api_objects_road
