#pragma once
// Test fixture of the meeting-API answers: answers are fed straight to
// ApiCallBack_Meeting as the web-API client would, and every message the
// service posts is captured (a decoded copy) instead of reaching the bus.

#include <gtest/gtest.h>
#include <json/json.h>

#include <cstring>
#include <string>
#include <vector>

#include "mtmsg/mtmsg.h"
#include "rest_common.h"
#include "rest_post_capture.h"

namespace meetingtest {

using MeetingPosted = resttest::TRestPosted;

inline constexpr char kMeetingSession[] = "sess9";
inline constexpr char kMeetingHop[] = "hopM";

class MeetingAnswerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RestInitLock();
    capture_.Install();
  }
  void TearDown() override { capture_.Remove(); }

  // A context as a request handler makes it: session kMeetingSession with
  // one hop; savedText, when given, as the request's saved text.
  static TRestCallbackParam* MakeParam(const std::string& event, const char* savedText = nullptr,
                                       int32_t apiType = 3) {
    auto* param = new TRestCallbackParam;
    param->strEventId = event;
    param->emApiType = apiType;
    param->ptRoute = new TRestRouteEntry[kRestRouteEntries]();
    std::strcpy(param->ptRoute[0], kMeetingSession);
    std::strcpy(param->ptRoute[1], kMeetingHop);
    param->wRouteNum = 2;
    param->bFreeRoute = 1;
    if (savedText != nullptr) {
      const size_t n = std::strlen(savedText) + 1;
      char* text = new char[n];
      std::memcpy(text, savedText, n);
      param->pUserData = text;
      param->emUserDataKind = ERestUserDataKind::kArray;
    }
    return param;
  }

  void Feed(const std::string& event, uint32_t httpCode, const std::string& body, const char* savedText = nullptr,
            const std::string& header = {}) {
    ApiCallBack_Meeting(nullptr, 0, httpCode, body.empty() ? nullptr : body.data(),
                        static_cast<uint32_t>(body.size()), header.empty() ? nullptr : header.data(),
                        static_cast<uint32_t>(header.size()), MakeParam(event, savedText));
  }

  std::vector<MeetingPosted> Posted() { return capture_.Posted(); }
  std::vector<std::string> PostedNames() { return capture_.Names(); }
  void ClearPosted() { capture_.Clear(); }

  // True when the message went back along the request's route.
  static bool OnRoute(const MeetingPosted& p) {
    return p.session == kMeetingSession && p.path == std::vector<std::string>{kMeetingHop};
  }
  static bool NoRoute(const MeetingPosted& p) { return p.session.empty() && p.path.empty(); }

 private:
  resttest::CRestPostCapture capture_;
};

}  // namespace meetingtest
