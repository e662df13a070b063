// The push server's answers (rest_push.h): the result of the push-server
// login and logout, and the list of pending push messages.

#include "rest_push.h"

#include <json/json.h>

#include <exception>
#include <memory>
#include <string>

#include "enum.pb.h"
#include "jsonread/json_read.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "rest_requests.h"
#include "structrest.pb.h"

namespace {

constexpr uint32_t kPushHttpOk = 200;

// The message types of the push messages, compared exactly in this order.
struct TPushTypeRow {
  const char* text;
  mt::EmRestMeetingNotifyType type;
};
constexpr TPushTypeRow kPushTypes[] = {
    {"CREATE_MEETING", mt::emCreateMeeting},
    {"UPDATE_MEETING", mt::emUpdateMeeting},
    {"DELETE_MEETING", mt::emDeleteMeeting},
    {"CREATE_REGULAR", mt::emCreateRegular},
    {"UPDATE_REGULAR", mt::emUpdateRegular},
    {"DELETE_REGULAR", mt::emDeleteRegular},
    {"UPDATE_MEETING_CANCEL_PERSON", mt::emUpdateMeetingCancelPerson},
    {"AHEAD_OF_MEETING", mt::emAheadOfMeeting},
    {"CANCEL_ROOM", mt::emCancelRoom},
    {"DEADLINE_CHANGED", mt::emDeadLineChanged},
    {"USER_FEEDBACKED", mt::emUserFeedbacked},
    {"FORBIDDEN_ROOM", mt::emForbiddenRoom},
    {"DELETE_ROOM", mt::emDeleteRoom},
    {"START_TIME_ACHIEVE", mt::emStartTimeAchieve},
    {"NORMAL_START", mt::emNormalStart},
    {"START_MEETING_REMIND", mt::emStartMeetingRemind},
    {"START_BEFORE_MEETING", mt::emStartBeforeMeeting},
    {"PARTICIPATE_MEETING_REMIND", mt::emParticipant_Meeting_Remind},
};

// A body for the log: its secrets masked.
std::string PushMasked(const char* body, uint32_t bodyLen) {
  std::string text(body, bodyLen);
  loWeibo_mask_secrets(&text);
  return text;
}

// Posts the result under the request's answer name along its route; nothing
// for a name that does not end in "_Req".
void PushPostResult(const TRestCallbackParam& param, const mt::TMTPushSrvResult& result) {
  const std::string answer = RestAnswerName(param.strEventId);
  if (answer.empty()) return;
  MT_LOG_INFO(kRestModule, "[PushApiCallBack_] : strEventId Rsp[%s]", answer.c_str());
  RestPostAnswer(answer, param.ptRoute, param.wRouteNum, {&result});
}

void PushPostFailure(const TRestCallbackParam& param) {
  const std::string answer = RestAnswerName(param.strEventId);
  if (answer.empty()) return;
  MT_LOG_INFO(kRestModule, "[PushApiCallBack_] : strEventId Rsp[%s]", answer.c_str());
  RestPostPushFailure(answer, param.ptRoute, param.wRouteNum);
}

// A code as the server sent it: unsigned 32-bit values whole, others as an int.
uint32_t PushErrorCode(const Json::Value& code) {
  return code.isUInt() ? code.asUInt() : static_cast<uint32_t>(code.asInt());
}

// Number of members of an object, elements of an array, 0 for anything else.
Json::ArrayIndex PushCount(const Json::Value& value) {
  return value.isObject() || value.isArray() ? value.size() : 0;
}

// The push server's answer with a body (HTTP 200).
void PushReadAnswer(const TRestCallbackParam& param, const char* body, uint32_t bodyLen) {
  MT_LOG_INFO(kRestModule, "[PushApiCallBack_] : strEventId[%s] szData[%s]", param.strEventId.c_str(),
              PushMasked(body, bodyLen).c_str());
  Json::Value root;
  if (!JsonReadText(std::string_view(body, bodyLen), root)) {
    MT_LOG_ERROR(kRestModule, "[PushApiCallBack_] : json parse error! return!");
    // The requester still learns that the call failed.
    PushPostFailure(param);
    return;
  }
  if (PushCount(root) == 0) {
    // Nothing to read a result from: the requester still learns that the
    // call failed.
    PushPostFailure(param);
    return;
  }
  mt::TMTPushSrvResult result;
  const Json::Value none;
  const Json::Value& success = root.isObject() ? root["success"] : none;
  const Json::Value& code = root.isObject() ? root["errorcode"] : none;
  try {
    result.set_success(success.asBool());
  } catch (const std::exception& e) {
    MT_LOG_WARN(kRestModule, "[PushApiCallBack_] TMTPushSrvResult success unreadable [%s]", e.what());
    result.set_success(false);
  }
  if (!result.success()) {
    try {
      result.set_errorcode(PushErrorCode(code));
    } catch (const std::exception& e) {
      MT_LOG_WARN(kRestModule, "[PushApiCallBack_] TMTPushSrvResult errorcode unreadable [%s]", e.what());
      result.set_errorcode(0);
    }
  }
  PushPostResult(param, result);
}

}  // namespace

void PushApiCallBack_(loWeibo_request* request, int /*transferError*/, uint32_t httpCode, const char* body,
                      uint32_t bodyLen, const char* header, uint32_t headerLen, void* userData) {
  if (headerLen != 0 && header != nullptr) {
    RestStoreCookies(header, headerLen, request != nullptr ? loWeibo_request_host(request) : nullptr);
  }
  auto* param = static_cast<TRestCallbackParam*>(userData);
  if (param == nullptr) {
    MT_LOG_ERROR(kRestModule, "[PushApiCallBack_] : pParam = NULL: Error! return!");
    return;
  }
  const std::unique_ptr<TRestCallbackParam, void (*)(TRestCallbackParam*)> release(param, &RestFreeCallbackParam);
  if (body == nullptr) MT_LOG_INFO(kRestModule, "[PushApiCallBack_] : szData = NULL: Error! ");
  if (bodyLen == 0) MT_LOG_INFO(kRestModule, "[PushApiCallBack_] : dwDataLen = 0: Error! ");
  try {
    if (httpCode != kPushHttpOk) {
      MT_LOG_INFO(kRestModule, "[PushApiCallBack_] : dwCode = %d: Error! ", static_cast<int>(httpCode));
      PushPostFailure(*param);
    } else if (body == nullptr || bodyLen == 0) {
      PushPostFailure(*param);
    } else {
      PushReadAnswer(*param, body, bodyLen);
    }
  } catch (const std::exception& e) {
    MT_LOG_ERROR(kRestModule, "[PushApiCallBack_] strEventId[%s] answer unreadable: %s", param->strEventId.c_str(),
                 e.what());
    try {
      PushPostFailure(*param);
    } catch (const std::exception&) {
      MT_LOG_ERROR(kRestModule, "[PushApiCallBack_] strEventId[%s] error answer lost", param->strEventId.c_str());
    }
  }
}

void OnGetCometdMessageNtf(const char* body, uint32_t bodyLen) {
  if (body == nullptr || bodyLen == 0) return;
  Json::Value root;
  if (!JsonReadText(std::string_view(body, bodyLen), root)) return;
  // Every element of the list, however many.
  const Json::ArrayIndex count = PushCount(root);
  if (count == 0) return;
  MT_LOG_INFO(kRestModule, "[OnGetCometdMessageNtf] json: %s ", PushMasked(body, bodyLen).c_str());
  if (!root.isArray()) {
    MT_LOG_INFO(kRestModule, "[OnGetCometdMessageNtf] json_value is not array, return ");
    return;
  }
  // The list goes in notifications of at most kRestPushMessagesPerNtf
  // messages each, so that every one fits the bus; an array of non-objects
  // still posts one empty list.
  mt::TMTCometdMessageList list;
  bool posted = false;
  for (Json::ArrayIndex idx = 0; idx < count; ++idx) {
    const Json::Value& element = root[idx];
    const int index = static_cast<int>(idx);
    if (!element.isObject()) {
      MT_LOG_WARN(kRestModule, "[OnGetCometdMessageNtf] byIdx=%d is not object, continue ", index);
      continue;
    }
    if (list.cometdmessagelist_size() == kRestPushMessagesPerNtf) {
      RestPostAnswer(ev::Ev_MT_RestGetCometdMessage_Ntf, nullptr, 0, {&list});
      list.Clear();
      posted = true;
    }
    mt::TMTCometdMessage* message = list.add_cometdmessagelist();
    const Json::Value& type = element["messageType"];
    if (type.isString()) {
      mt::EmRestMeetingNotifyType value = mt::emRestMeetingNotifyTypeUnknown;
      CometdMessageTypeFromText(type.asString(), value);
      message->set_messagetype(value);
    } else {
      MT_LOG_WARN(kRestModule, "[OnGetCometdMessageNtf] byIdx=%d messageType is not string ", index);
    }
    const Json::Value& notifyId = element["notifyId"];
    if (notifyId.isUInt()) {
      message->set_notifyid(notifyId.asUInt());
    } else {
      MT_LOG_WARN(kRestModule, "[OnGetCometdMessageNtf] byIdx=%d notifyId is not uint ", index);
    }
    const Json::Value& num = element["num"];
    if (num.isUInt()) {
      message->set_num(num.asUInt());
    } else {
      MT_LOG_WARN(kRestModule, "[OnGetCometdMessageNtf] byIdx=%d num is not uint ", index);
    }
  }
  if (list.cometdmessagelist_size() > 0 || !posted) {
    RestPostAnswer(ev::Ev_MT_RestGetCometdMessage_Ntf, nullptr, 0, {&list});
  }
}

void RestPostPushFailure(std::string_view answer, const TRestRouteEntry* route, uint16_t routeNum) {
  mt::TMTPushSrvResult result;
  result.set_success(false);
  result.set_errorcode(kRestPushFailureCode);
  RestPostAnswer(answer, route, routeNum, {&result});
}

void CometdMessageTypeFromText(std::string_view text, mt::EmRestMeetingNotifyType& type) {
  for (const TPushTypeRow& row : kPushTypes) {
    if (text == row.text) {
      type = row.type;
      return;
    }
  }
  type = mt::emRestMeetingNotifyTypeUnknown;
}
