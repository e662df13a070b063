#pragma once
// Test fixture of the platform-API answers: answers are fed straight to
// ApiCallBack_ as the web-API client would, and every message the service
// posts is captured (name, session id, path, bodies) instead of reaching the
// bus. The retry-login post is captured in the same sequence as "retry".

#include <google/protobuf/message.h>
#include <google/protobuf/text_format.h>
#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "mtmsg/mtmsg.h"
#include "rest_common.h"
#include "rest_platform_callback.h"
#include "rest_post_capture.h"
#include "webapi/loweibo.h"

namespace platformtest {

inline constexpr char kRetryMarker[] = "retry";

using PostedMsg = resttest::TRestPosted;

// A parsed XML document, freed at the end of the scope.
struct XmlDoc {
  explicit XmlDoc(const std::string& text) : root(wbXmlParse(text.c_str())) {}
  ~XmlDoc() { wbXmlFree(root); }
  wbXmlElement* root;
};

class PlatformAnswerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RestInitLock();
    ResetState();
    capture_.Clear();
    capture_.Install();
    RestPlatformSetRetryPostForTest([this] { capture_.Add({kRetryMarker, {}, {}, nullptr}); });
  }
  void TearDown() override {
    capture_.Remove();
    RestPlatformSetRetryPostForTest({});
    ResetState();
  }

  static void ResetState() { RestForgetSession(); }

 public:
  // A fresh capture and session, for the next case of a table.
  void Reset() {
    TearDown();
    SetUp();
  }

  // A record from its text form (the expected values of a case).
  template <class Record>
  static Record RecordFromText(const std::string& text) {
    Record record;
    EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(text, &record)) << text;
    return record;
  }
  // Equal records, set and unset fields alike; the difference reported.
  static void ExpectSameRecord(const google::protobuf::Message& want, const google::protobuf::Message& got) {
    std::string diff;
    google::protobuf::util::MessageDifferencer differ;
    differ.ReportDifferencesToString(&diff);
    EXPECT_TRUE(differ.Compare(want, got)) << diff << "got: " << got.ShortDebugString();
  }

 protected:

  // A context as a request handler makes it: the route of session "sess7"
  // with the hops "hopA" (first) and "hopB".
  static TRestCallbackParam* MakeParam(const std::string& event, int32_t apiType = 1) {
    auto* param = new TRestCallbackParam;
    param->strEventId = event;
    param->emApiType = apiType;
    param->ptRoute = new TRestRouteEntry[kRestRouteEntries]{};
    std::strcpy(param->ptRoute[0], "sess7");
    std::strcpy(param->ptRoute[1], "hopB");
    std::strcpy(param->ptRoute[2], "hopA");
    param->wRouteNum = 3;
    param->bFreeRoute = 1;
    return param;
  }
  // pUserData as a byte array of size bytes holding text.
  static void SetArrayUserData(TRestCallbackParam* param, const std::string& text, size_t size) {
    param->pUserData = RestNewUserArray(text, size);
    param->emUserDataKind = ERestUserDataKind::kArray;
  }

  static void Feed(TRestCallbackParam* param, uint32_t httpCode, const std::string& body,
                   const std::string& header = {}) {
    ApiCallBack_(nullptr, 0, httpCode, body.empty() ? nullptr : body.data(), static_cast<uint32_t>(body.size()),
                 header.empty() ? nullptr : header.data(), static_cast<uint32_t>(header.size()), param);
  }

  std::vector<PostedMsg> Posted() { return capture_.Posted(); }
  std::vector<std::string> PostedNames() { return capture_.Names(); }
  // Waits (bounded) until at least n posts were captured (from another thread).
  bool WaitPosted(size_t n) { return capture_.WaitForCount(n, std::chrono::seconds(10)); }
  // Checks that an answer went back along the route of MakeParam.
  static void ExpectRouted(const PostedMsg& msg) {
    EXPECT_EQ(msg.session, "sess7") << msg.name;
    EXPECT_EQ(msg.path, (std::vector<std::string>{"hopA", "hopB"})) << msg.name;
  }
  static void ExpectUnrouted(const PostedMsg& msg) {
    EXPECT_EQ(msg.session, "") << msg.name;
    EXPECT_TRUE(msg.path.empty()) << msg.name;
  }

 private:
  resttest::CRestPostCapture capture_;
};

}  // namespace platformtest
