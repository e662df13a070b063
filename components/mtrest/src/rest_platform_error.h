#pragma once
// Error records of the REST answers: the TRestErrorInfo that every failed
// answer carries, filled from an HTTP failure or the platform's XML error
// document (GetRestErrorInfo) or from the meeting API's JSON error body
// (GetRestMeetingErrorInfo). Both builders post the expiry notification of
// the codes 29999, 10102 and 10002 themselves, before the caller's answer.
//
// Callable on any thread; they touch only the record they are given.

#include <cstdint>
#include <string_view>

#include "rest_common.h"

namespace Json {
class Value;
}
namespace mt {
enum APIType : int;
class TRestErrorInfo;
}
struct wbXmlElement;

// Fills info: apitype := apiType (a value outside APIType becomes
// emUnknownAPI); with root: errorid := number of its "code" child, errorinfo
// := text of its "error" child when present, and with idKey the number of
// that child appended to params; without root: errorid := nErrorCode. Then
// posts the expiry notification of errorid, if any.
void GetRestErrorInfo(mt::TRestErrorInfo& info, uint32_t nErrorCode, int32_t apiType, const wbXmlElement* root,
                      const char* idKey);

// Fills info from the meeting API's error object: apitype := apiType,
// errorid := "error_code" read as unsigned (0 when missing), errorinfo :=
// "description" (empty when missing, null or empty; always set). A member
// of the wrong kind (or an answer that is not an object) is logged and reads
// as 0 / empty: nothing is thrown. Then posts the expiry notification.
// nErrorCode (the HTTP code) is only logged.
void GetRestMeetingErrorInfo(mt::TRestErrorInfo& info, uint32_t nErrorCode, int32_t apiType, const Json::Value& answer);

// apiType as an APIType; a value outside it is emUnknownAPI.
mt::APIType RestErrorApiType(int32_t apiType);

// Appends value to info's params.
void AppendRestErrorParam(mt::TRestErrorInfo& info, uint32_t value);
// Posts answer along the route with one error record of code and apiType
// (GetRestErrorInfo without a document) as its only body.
void RestPostErrorAnswer(std::string_view answer, uint32_t code, int32_t apiType, const TRestRouteEntry* route,
                         uint16_t routeNum);
