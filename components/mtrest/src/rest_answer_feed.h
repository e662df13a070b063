#pragma once
// One answer of the web-API client fed to the callback of a request kind,
// as the client's network thread hands it over: a request context like the
// one the request side makes (a saved route of one session and one hop, the
// data the request keeps for its answer), then the family's callback with
// the HTTP status, the body and the header block. Nothing runs on the
// network; the answers go wherever PostToDispatch sends them (install the
// post hook to keep them off the bus). For the fuzz targets and tests.

#include <cstdint>
#include <span>
#include <string_view>

enum class ERestAnswerFamily : uint8_t { kPlatform, kMeeting, kPush };

struct TRestAnswerKind {
  const char* event;  // the request's event name ("..._Req")
  ERestAnswerFamily family;
};

// Every request kind whose answer a callback reads: the platform frame's
// (its dispatch table, then the requests with answers of their own on the
// error paths), then the meeting frame's dispatch table, then the push
// server's login and logout (PushApiCallBack_).
std::span<const TRestAnswerKind> RestAnswerKinds();

// Session id and hop of the saved route of a fed answer.
inline constexpr char kRestFeedSession[] = "sessF";
inline constexpr char kRestFeedHop[] = "hopF";

// Feeds the answer to ApiCallBack_ (platform), ApiCallBack_Meeting
// (meeting) or PushApiCallBack_ (push). Status 0 stands for a transfer that got no answer. Runs the
// request side's preparation of the kind first (the conference list is
// emptied before its request, for one), as the start does.
void RestFeedAnswer(const TRestAnswerKind& kind, uint32_t httpCode, std::string_view body, std::string_view header);
