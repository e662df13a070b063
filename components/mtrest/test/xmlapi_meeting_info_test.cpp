// The meeting information of the older XML family (id 77) started for real:
// a request of the meeting family, started by API id with its block, goes
// to the fake web-API over HTTPS; when the transfer fails, the error answer
// carries the requested meeting id, read back from the request's own block.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>

#include "mtlogtest/error_log_capture.h"
#include "mtmsg/msgnames.h"
#include "rest_common.h"
#include "rest_post_capture.h"
#include "rest_xmlapi.h"
#include "structim.pb.h"
#include "webapi/loweibo.h"
#include "webapi/wbapi.h"
#include "webapitest/fake_webapi.h"

namespace {

// Counts the ends of the transfers: the service's own status callback runs
// (it destroys the request), then the count goes up.
struct XmlInfoTestEnds {
  std::mutex mutex;
  std::condition_variable cv;
  int ends = 0;
  bool Wait(int count) {
    std::unique_lock<std::mutex> lock(mutex);
    return cv.wait_for(lock, std::chrono::seconds(10), [&] { return ends >= count; });
  }
};
XmlInfoTestEnds* g_pXmlInfoTestEnds = nullptr;

void XmlInfoTestStatus(int status, long value, void* userData, loWeibo_request* request) {
  RestApiStatusRequest(status, value, userData, request);
  if (status != kWbApiStatusDone || g_pXmlInfoTestEnds == nullptr) return;
  std::lock_guard<std::mutex> lock(g_pXmlInfoTestEnds->mutex);
  ++g_pXmlInfoTestEnds->ends;
  g_pXmlInfoTestEnds->cv.notify_all();
}

class XmlApiMeetingInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RestInitLock();
    RestForgetSession();
    ASSERT_TRUE(fake_.Start(/*https=*/true));
    TRestSettings settings;
    settings.strCaFile = fake_.CaFile();
    RestSetSettingsForTest(settings);
    const std::string hostPort = fake_.Host() + ":" + std::to_string(fake_.Port());
    {
      CRestLockGuard guard;
      g_bRestUseHttps = 1;
      std::strcpy(g_szRestMeetingHost, hostPort.c_str());
      std::strcpy(g_szAccountToken, "tok");
    }
    g_pXmlInfoTestEnds = &ends_;
    capture_.Install();
  }
  void TearDown() override {
    capture_.Remove();
    g_pXmlInfoTestEnds = nullptr;
    RestSetSettingsForTest(TRestSettings{});
    RestForgetSession();
  }

  // Starts id 77 for the meeting as the family's requests start: the id's
  // block from its initialiser, a request of the meeting family, the
  // request as its own user data.
  void StartMeetingInfo(uint32_t meetingId) {
    TRestApiParam77 block;
    ASSERT_TRUE(InitRestApiParam(77, &block));
    ASSERT_EQ(block.tCallBack.pfnStatus, &RestApiStatusRequest);
    block.tCallBack.pfnStatus = &XmlInfoTestStatus;
    block.tParam.meetingId = meetingId;
    loWeibo_request* request = CreateRestRequest(3, 1, nullptr);
    ASSERT_NE(request, nullptr);
    ASSERT_EQ(loWeibo_request_start_api(request, 77, &block), 0);
  }

  webapitest::FakeWebApi fake_;
  resttest::CRestPostCapture capture_;
  XmlInfoTestEnds ends_;
};

TEST_F(XmlApiMeetingInfoTest, TransferFailureCarriesTheMeetingId) {
  struct Case {
    const char* name;
    const char* route;
    uint32_t errorId;  // the HTTP code; 0 when no answer arrived
  };
  const Case cases[] = {
      {"server error", R"([{"path":"/meetingapi/meeting/getById","status":500,"body":"<error/>"}])", 500},
      {"connection dropped", R"([{"path":"/meetingapi/meeting/getById","abort":true}])", 0},
  };
  mtlogtest::ErrorLogCapture errors(::testing::TempDir() + "xmlapi_meeting_info.log");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(fake_.Reset());
    ASSERT_TRUE(fake_.SetRoutes(c.route));
    capture_.Clear();
    const int before = ends_.ends;
    ASSERT_NO_FATAL_FAILURE(StartMeetingInfo(4711));
    ASSERT_TRUE(ends_.Wait(before + 1));
    // A dropped connection that was kept alive from the case before may be
    // tried once more by the transport: each try is the same request.
    const auto seen = fake_.WaitRequests(1);
    ASSERT_FALSE(seen.empty());
    for (const webapitest::FakeRequest& r : seen) {
      EXPECT_EQ(r.path, "/meetingapi/meeting/getById");
      EXPECT_NE(r.query.find("meetingId=4711"), std::string::npos) << r.query;
    }
    const auto posted = capture_.Posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].name, ev::Ev_MT_RestGetMeetingInfo_Rsp);
    EXPECT_EQ(posted[0].session, "");
    EXPECT_TRUE(posted[0].path.empty());
    ASSERT_EQ(posted[0].BodyCount(), 1u);
    const mt::TRestErrorInfo* error = posted[0].Error();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->errorid(), c.errorId);
    EXPECT_EQ(error->apitype(), mt::emPlatformAPI);
    EXPECT_EQ(error->errorinfo(), kRestApiErrorText);
    ASSERT_EQ(error->params_size(), 1);
    EXPECT_EQ(error->params(0), 4711u);
  }
  EXPECT_EQ(errors.Text(), "");
}

}  // namespace
