// Feeding one answer to a callback without a network (rest_answer_feed.h).

#include "rest_answer_feed.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "mtmsg/msgnames.h"
#include "rest_common.h"
#include "rest_meeting_api.h"
#include "rest_platform_callback.h"
#include "rest_push.h"
#include "rest_requests.h"
#include "structrest.pb.h"

namespace {

constexpr uint32_t kFeedRegularId = 5150;
constexpr char kFeedMeetingId[] = "1234";
constexpr char kFeedTemplateId[] = "tmpl-1";
constexpr char kFeedSearchText[] = "ali";
constexpr uint32_t kFeedContextId = 31337;
constexpr size_t kFeedSearchBuf = 1024;

std::vector<TRestAnswerKind> FeedMakeKinds() {
  std::vector<TRestAnswerKind> kinds;
  for (const char* event : RestPlatformAnswerEvents()) kinds.push_back({event, ERestAnswerFamily::kPlatform});
  for (const char* event : RestMeetingAnswerEvents()) kinds.push_back({event, ERestAnswerFamily::kMeeting});
  for (const char* event : {ev::Ev_MT_PushSrvLogin_Req, ev::Ev_MT_PushSrvLogout_Req}) {
    kinds.push_back({event, ERestAnswerFamily::kPush});
  }
  return kinds;
}

// The data the request of the event keeps for its answer.
void FeedUserData(std::string_view event, TRestCallbackParam& param) {
  if (event == ev::Ev_MT_RestGetAccountInfo_Req) {
    auto* account = new TRestAccountUserData{};
    std::strcpy(account->username, "alice");
    std::strcpy(account->name, "Alice");
    std::strcpy(account->email, "alice@example.com");
    account->contextid = kFeedContextId;
    param.pUserData = account;
    param.emUserDataKind = ERestUserDataKind::kAccount;
  } else if (event == ev::Ev_MT_RestUserListByStr_Req) {
    param.pUserData = RestNewUserArray(kFeedSearchText, kFeedSearchBuf);
    param.emUserDataKind = ERestUserDataKind::kArray;
  } else if (event == ev::Ev_MT_RestUpdateAccountInfo_Req) {
    param.pUserData = new uint32_t(kFeedContextId);
    param.emUserDataKind = ERestUserDataKind::kContextId;
  } else if (event == ev::Ev_MT_RestMeetingRegularFeed_Req) {
    mt::TRegularFeed feed;
    feed.set_regularid(kFeedRegularId);
    feed.set_accept(true);
    param.pUserData = RestNewUserArray(feed.SerializeAsString(), kPlatformRegularFeedBuf);
    param.emUserDataKind = ERestUserDataKind::kArray;
  } else if (event == ev::Ev_MT_RestGetMeetingInfo_Req) {
    param.pUserData = RestNewUserArray(kFeedMeetingId, kPlatformMeetingIdChars + 1);
    param.emUserDataKind = ERestUserDataKind::kArray;
  } else if (event == ev::Ev_MT_RestDeletePersonalTemplate_Req || event == ev::Ev_MT_RestDeleteCommonTemplate_Req) {
    param.pUserData = RestNewUserArray(kFeedTemplateId, sizeof kFeedTemplateId);
    param.emUserDataKind = ERestUserDataKind::kArray;
  }
}

}  // namespace

std::span<const TRestAnswerKind> RestAnswerKinds() {
  static const std::vector<TRestAnswerKind> kinds = FeedMakeKinds();
  return kinds;
}

void RestFeedAnswer(const TRestAnswerKind& kind, uint32_t httpCode, std::string_view body, std::string_view header) {
  auto* param = new TRestCallbackParam;
  param->strEventId = kind.event;
  // The API family of the kind's request row; a kind without one (an
  // answer kind read only on error paths) by its family.
  const TRestRequestRow* requestRow = RestFindRequestRow(kind.event);
  param->emApiType = requestRow != nullptr                          ? requestRow->apiType
                     : kind.family == ERestAnswerFamily::kPlatform ? 1
                     : kind.family == ERestAnswerFamily::kMeeting  ? 3
                                                                   : 4;
  param->ptRoute = new TRestRouteEntry[kRestRouteEntries]();
  std::strcpy(param->ptRoute[0], kRestFeedSession);
  std::strcpy(param->ptRoute[1], kRestFeedHop);
  param->wRouteNum = 2;
  param->bFreeRoute = 1;
  FeedUserData(kind.event, *param);
  if (requestRow != nullptr && requestRow->beforeStart != nullptr) requestRow->beforeStart();
  // The client's buffers are not terminated: copies exactly as long as the
  // answer, so that a read past the end is one past the allocation.
  const std::unique_ptr<char[]> bodyCopy(new char[body.size() + (body.empty() ? 1 : 0)]);
  const std::unique_ptr<char[]> headerCopy(new char[header.size() + (header.empty() ? 1 : 0)]);
  if (!body.empty()) std::memcpy(bodyCopy.get(), body.data(), body.size());
  if (!header.empty()) std::memcpy(headerCopy.get(), header.data(), header.size());
  const int transferError = httpCode == 0 ? 7 /* CURLE_COULDNT_CONNECT */ : 0;
  loWeibo_response_fn callback = kind.family == ERestAnswerFamily::kPlatform  ? &ApiCallBack_
                                 : kind.family == ERestAnswerFamily::kMeeting ? &ApiCallBack_Meeting
                                                                              : &PushApiCallBack_;
  callback(nullptr, transferError, httpCode, bodyCopy.get(), static_cast<uint32_t>(body.size()), headerCopy.get(),
           static_cast<uint32_t>(header.size()), param);
}
