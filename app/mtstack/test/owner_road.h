#pragma once
// Test support for the roads through the adapter owner: the error id of a
// REST answer's notification, where notifications stand among all that
// came, and the platform's web API login through the login adapter.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "apstest/fake_aps.h"
#include "mtapi/apistruct_structrest.h"
#include "mtc/ctrl/loginctrl.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtstacktest/api_road.h"
#include "mtstacktest/whole_stack.h"

namespace mtstacktest {

// The error id of a REST answer's notification (0xFFFFFFFF without one).
inline uint32_t RestError(const ApiNote& note) {
  TRestErrorInfo_Api error{};
  return note.Get("TRestErrorInfo_Api", &error) ? error.dwErrorid : 0xFFFFFFFFu;
}

// Where the notifications `name` stand among all that came (in order).
inline std::vector<size_t> PositionsOf(const std::vector<ApiNote>& all, const std::string& name) {
  std::vector<size_t> at;
  for (size_t i = 0; i < all.size(); ++i) {
    if (all[i].name == name) at.push_back(i);
  }
  return at;
}

// The platform's web API login of the fake's user through the login
// adapter ("1406", error id 1000); the request's password is cleared once
// it is sent. Failures are fatal.
inline void SignInToPlatformApi(WholeStack& stack) {
  TMTWeiboLogin_Api web{};
  SetText(web.achUsername, apstest::kFakeUser);
  SetText(web.achPassword, apstest::kFakePassword);
  const uint32_t posted = MtEntityPtr()->GetLoginCtrl()->LoginPlatformAPIReq(&web);
  std::memset(&web, 0, sizeof web);
  ASSERT_EQ(posted, 0u);
  const std::optional<ApiNote> login = stack.AwaitNote("1406");
  ASSERT_TRUE(login.has_value()) << "no platform login result";
  ASSERT_EQ(RestError(*login), kRestSuccess);
}

}  // namespace mtstacktest
