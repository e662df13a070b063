#pragma once
// The platform-API response frame: ApiCallBack_ (declared in rest_common.h)
// stores the answer's cookies, tells success, XML error document and
// transport failure apart, calls the parser of the request's event name by
// one dispatch table, builds the error answers and frees the context.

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

// The parser shape of an event of the dispatch table; false when the event
// has no row (its 200 answers get no answer).
bool RestPlatformParserShape(std::string_view eventId, ERestParserShape& shape);

// Every request event the frame reads answers of by its event: the rows of
// the dispatch table in their order, then the requests whose failures carry
// an id of their own (regular-meeting feedback, meeting information, meeting
// change).
std::vector<const char*> RestPlatformAnswerEvents();

// Tests: replaces the post of the retry-login event (29475 to instance 1 of
// "rest") that a transport failure of the login or the token request makes.
// Empty function: the platform post.
void RestPlatformSetRetryPostForTest(std::function<void()> post);
