// Shared answer parts of the meeting parsers.
#include "rest_meeting_answer.h"

#include "enum.pb.h"
#include "rest_platform_error.h"
#include "structbase.pb.h"
#include "structim.pb.h"

// Each call returns a fresh record by value, so a caller may extend its own copy, as
// OnGetConfNameVerifyRsp does with a result parameter.
mt::TRestErrorInfo RestMeetingOk() {
  mt::TRestErrorInfo ok;
  ok.set_errorid(kRestSuccess);
  return ok;
}

void RestMeetingPostUnreadable(const std::string& name, const TRestRouteEntry* route, uint16_t routeNum,
                               int32_t apiType, const google::protobuf::Message* extra) {
  // Without a name there is no message to post, so the call ends here silently.
  if (name.empty()) return;
  mt::TRestErrorInfo error;
  error.set_errorid(kRestErrUnreadable);
  error.set_apitype(RestErrorApiType(apiType));
  RestPostAnswer(name, route, routeNum, {&error, extra});
}

bool RestMeetingReadConfIds(const Json::Value& root, const TRestRouteEntry* route, uint16_t routeNum,
                            const char* logTag, const char* rspName, mt::TString& confId, mt::TString& meetingId) {
  try {
    // A throw on meeting_id leaves confId already filled, so callers must not use either output
    // after a false return.
    confId.set_value(RestJsonS(root["conf_id"]));
    meetingId.set_value(RestJsonS(root["meeting_id"]));
  } catch (const std::exception& e) {
    MT_LOG_ERROR(kRestModule, "[%s] answer unreadable [%s]", logTag, e.what());
    RestMeetingPostUnreadable(rspName, route, routeNum, 3);
    return false;
  }
  return true;
}
