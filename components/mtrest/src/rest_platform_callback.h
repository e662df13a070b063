#pragma once
// The platform-API response frame: ApiCallBack_ (declared in rest_common.h)
// stores the answer's cookies, tells success, XML error document and
// transport failure apart, calls the parser of the request's event name by
// one dispatch table, builds the error answers and frees the context.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "rest_common.h"

// How the frame calls a parser (the dispatch table gives each row's shape).
enum class ERestParserShape : uint8_t {
  kRoot,          // R: root, route, count
  kRootUserData,  // U: root, pUserData, route, count
  kBody,          // B: body, length, route, count
  kRoute,         // P: route, count
  kNone,          // N: nothing; the parser posts without route
};

// The data the requests with an id of their own keep for a failure's
// answer: the regular-meeting feedback a serialized TRegularFeed followed by
// zero bytes in kPlatformRegularFeedBuf bytes, the meeting information the
// meeting id in decimal, at most kPlatformMeetingIdChars characters and a
// terminating zero.
inline constexpr size_t kPlatformRegularFeedBuf = 1024;
inline constexpr size_t kPlatformMeetingIdChars = 16;

// The parser shape of an event of the dispatch table; false when the event
// has no row (its 200 answers get no answer).
bool RestPlatformParserShape(std::string_view eventId, ERestParserShape& shape);

// Every request event the frame reads answers of by its event: the rows of
// the dispatch table in their order, then the requests whose failures carry
// an id of their own and have no row, then the two answers read before XML
// parsing (push messages, department download; shape kBody).
std::vector<const char*> RestPlatformAnswerEvents();

// Tests: replaces the post of the retry-login event (29475 to instance 1 of
// "rest") that a transport failure of the login or the token request makes.
// Empty function: the platform post.
void RestPlatformSetRetryPostForTest(std::function<void()> post);
