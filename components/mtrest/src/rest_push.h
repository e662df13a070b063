#pragma once
// The push server's answers: the callback of the push-server login and
// logout (PushApiCallBack_) and the reader of the fetched push messages
// (OnGetCometdMessageNtf), which ApiCallBack_ calls for a 200 answer of
// ev::Ev_MT_RestGetCometdMessage_Cmd before any XML parsing.

#include <cstdint>
#include <string_view>

#include "rest_common.h"

namespace mt {
enum EmRestMeetingNotifyType : int;
}

// The web-API callback of the push-server login and logout requests.
void PushApiCallBack_(loWeibo_request* request, int transferError, uint32_t httpCode, const char* body,
                      uint32_t bodyLen, const char* header, uint32_t headerLen, void* userData);
// The JSON list of pending push messages: posts ev::Ev_MT_RestGetCometdMessage_Ntf without route.
void OnGetCometdMessageNtf(const char* body, uint32_t bodyLen);
// The failed result of a push-server call (success false, errorcode 4000)
// posted as answer along the route.
void RestPostPushFailure(std::string_view answer, const TRestRouteEntry* route, uint16_t routeNum);
// At most this many push messages go in one ev::Ev_MT_RestGetCometdMessage_Ntf
// (a longer list follows in further notifications, in order).
inline constexpr int kRestPushMessagesPerNtf = 256;
// The notification type of a push message's "messageType" text (0 when unknown).
void CometdMessageTypeFromText(std::string_view text, mt::EmRestMeetingNotifyType& type);
