// The meeting-management requests the login and a two-party call make, on
// the real client API, started by the owner as the desktop starts it
// (session 1 logged in at the fake gateway): a row per request with the
// message it posts from session 1 (name, bodies) and the result it returns,
// the token at an IPv4 and an IPv6 server, the meeting-management API
// version and the last version type among them; the API's refusals as they
// are; every request once session 1 is gone or the package is stopped (1),
// nothing posted.
// Every one of the adapter's requests: fwd_mg_table_test.cpp.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ctrltest/ctrl_api_fixture.h"
#include "mtapi/apistruct_structim.h"
#include "mtapi/apistruct_structrest.h"
#include "mtapi/mtapi.h"
#include "mtapi/mtapi_mg.h"
#include "mtapitesting/api_records.h"
#include "mtc/ctrl/meetingctrl.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtmsg/msgnames.h"

namespace fwd_meeting_test {

using mtbustest::Body;
using mtapitesting::Put;
using mtapitesting::Zeroed;

// The instant conference a two-party call asks for, filled where the bus
// shows it.
struct Records {
  Records() {
    Put(conf->achName, "Alice and Bob");
    conf->dwDuration = 240;
    conf->dwMaxJoinMt = 2;
  }
  std::unique_ptr<TMTInstantConference_Api> conf = Zeroed<TMTInstantConference_Api>();
};

struct Req {
  const char* what;
  std::function<uint32_t(CMeetingCtrl&, Records&)> call;
  const char* posts;
  std::vector<Body> bodies;
  int bodyCount;
};

std::vector<Req> Requests() {
  using C = CMeetingCtrl;
  using R = Records;
  return {
      {"platform account token at an IPv4 server",
       [](C& c, R&) { return c.RestGetPlatformAccountTokenReq("10.0.0.8"); },
       ev::Ev_MT_BLL_RestGetPlatformAccountToken_Req, {{"mt.TString", "value: '10.0.0.8'"}}, 1},
      {"platform account token at an IPv6 server",
       [](C& c, R&) { return c.RestGetPlatformAccountTokenReq("fd00::8"); },
       ev::Ev_MT_BLL_RestGetPlatformAccountToken_Req, {{"mt.TString", "value: 'fd00::8'"}}, 1},
      {"meeting-management API version", [](C& c, R&) { return c.GetAPIVersionReq(1); },
       ev::Ev_MT_BLL_GetAPIVersion_Req, {{"mt.TMTAPIVersionType", "APIType: emMcAPIVersion"}}, 1},
      {"the last API version type", [](C& c, R&) { return c.GetAPIVersionReq(5); }, ev::Ev_MT_BLL_GetAPIVersion_Req,
       {{"mt.TMTAPIVersionType", "APIType: emVrsAPIVersion"}}, 1},
      {"instant conference", [](C& c, R& r) { return c.RestCreateConferenceReq(r.conf.get()); },
       ev::Ev_MT_BLL_RestCreateConference_Req,
       {{"mt.TMTInstantConference", "name: 'Alice and Bob' duration: 240 maxJoinMt: 2"}}, 1},
  };
}

class FwdMeetingTest : public ctrltest::CtrlApiTest {
 protected:
  CMeetingCtrl& Meeting() { return *MtEntityPtr()->GetMeetingCtrl(); }
  void ExpectEveryRequestRefused(uint32_t result) {
    Records r;
    ExpectEachAnswersAndPostsNothing(Meeting(), r, Requests(), result);
  }
};

TEST_F(FwdMeetingTest, EveryRequestPostsFromSessionOneAndAnswersTheEntrysResult) {
  Records r;
  for (const Req& q : Requests()) {
    SCOPED_TRACE(q.what);
    EXPECT_EQ(q.call(Meeting(), r), 0u);
    EXPECT_TRUE(ExpectPosted(q.posts, q.bodies, q.bodyCount));
    ExpectNothingPosted();
  }
  EXPECT_STREQ(r.conf->achName, "Alice and Bob") << "the caller's record as it was";
}

TEST_F(FwdMeetingTest, TheAPIsRefusalsComeBackAsTheyAre) {
  EXPECT_EQ(Meeting().RestGetPlatformAccountTokenReq(nullptr), 1u) << "no server address";
  EXPECT_NE(Meeting().GetAPIVersionReq(7), 0u) << "no API version type";
  EXPECT_NE(Meeting().GetAPIVersionReq(6), 0u) << "one past the last type";
  ExpectNothingPosted();
}

// The package keeps a destroyed session's set until it stops; started again
// without session 1, it has no set for it.
TEST_F(FwdMeetingTest, WithoutSessionOneEveryRequestAnswersOneAndPostsNothing) {
  bus_.Call([] { return ZrtMt_DestroySession(1); });
  bus_.Call([] { return ZrtMt_MGUninit(); });
  bus_.Call([] { return ZrtMt_MGInit(); });
  ASSERT_TRUE(bus_.RunUntilIdle());
  ASSERT_EQ(ZrtMt_MGIsInited(), 1u);
  ASSERT_EQ(CheckMgSession(1), 1u) << "no set for session 1";
  ClearPosted();
  ExpectEveryRequestRefused(1);
}

// The session's function set holds no meeting-management object then.
TEST_F(FwdMeetingTest, WithThePackageStoppedEveryRequestAnswersOneAndPostsNothing) {
  ASSERT_TRUE(CallThenClearPosted([] { return ZrtMt_MGUninit(); }));
  ExpectEveryRequestRefused(1);
}

}  // namespace fwd_meeting_test
