// The meeting API's callback frame: cookies, HTTP and body checks, the error
// answers, and the dispatch of a successful answer to its parser by the
// request's event name. Runs on the web-API client's network thread.
#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <json/json.h>

#include "enum.pb.h"
#include "jsonread/json_read.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/mtmsg.h"
#include "rest_common.h"
#include "rest_meeting_answer.h"
#include "rest_meeting_api.h"
#include "rest_meeting_json.h"
#include "rest_meeting_parsers.h"
#include "rest_platform_error.h"
#include "structbase.pb.h"
#include "structim.pb.h"
#include "mtmsg/msgnames.h"

namespace {

// How a row's parser is called.
enum class EMeetingShape : uint8_t {
  kDocument,   // (document, route, count)
  kSavedText,  // (route, count, saved text of the request)
  kRouteOnly,  // (route, count)
  kDocText,    // (document, route, count, saved text of the request)
};

using MeetingDocParser = TRestMeetingDocParser*;
using MeetingTextParser = TRestMeetingTextParser*;
using MeetingRouteParser = TRestMeetingRouteParser*;
using MeetingDocTextParser = TRestMeetingDocTextParser*;

struct TMeetingDispatchRow {
  const char* event;
  EMeetingShape shape;
  MeetingDocParser doc;
  MeetingTextParser text;
  MeetingRouteParser route;
  MeetingDocTextParser docText;
};

constexpr TMeetingDispatchRow MeetingRowDoc(const char* event, MeetingDocParser fn) {
  return {event, EMeetingShape::kDocument, fn, nullptr, nullptr, nullptr};
}
constexpr TMeetingDispatchRow MeetingRowText(const char* event, MeetingTextParser fn) {
  return {event, EMeetingShape::kSavedText, nullptr, fn, nullptr, nullptr};
}
constexpr TMeetingDispatchRow MeetingRowRoute(const char* event, MeetingRouteParser fn) {
  return {event, EMeetingShape::kRouteOnly, nullptr, nullptr, fn, nullptr};
}
constexpr TMeetingDispatchRow MeetingRowDocText(const char* event, MeetingDocTextParser fn) {
  return {event, EMeetingShape::kDocText, nullptr, nullptr, nullptr, fn};
}

// In order of comparison; the first exact match wins. Rows still to come
// (parsers built later): Ev_MT_RestGetInstantConfInfoByID_Req,
// Ev_MT_RestGetSimplePerTemplateByID_Req,
// Ev_MT_RestGetInviteMembersOfPerTemplate_Req,
// Ev_MT_RestGetMixInfoOfPerTemplate_Req, Ev_MT_RestGetVMPInfoOfPerTemplate_Req,
// Ev_MT_RestGetPollInfoOfPerTemplate_Req, Ev_MT_RestGetVIPInfoOfPerTemplate_Req,
// Ev_MT_RestPlatformAPILogin_Sys_Req, Ev_MT_RestStartRecord_Req,
// Ev_MT_RestStopRecord_Req, Ev_MT_RestGetRecordState_Req,
// Ev_MT_RestModifyRecordState_Req, Ev_MT_RestGetRecordList_Req,
// Ev_MT_RestGetConfTerminalList_Req, Ev_MT_GetAPIVersion_Req (between the
// conference list and the name check). Until then their answers get none.
constexpr TMeetingDispatchRow kMeetingDispatch[] = {
    MeetingRowDoc(ev::Ev_MT_RestCreatePersonalTemplate_Req, &OnCreatePersonalTemplateRsp),
    MeetingRowDoc(ev::Ev_MT_RestModifyPersonalTemplate_Req, &OnModifyPersonalTemplateRsp),
    MeetingRowText(ev::Ev_MT_RestDeletePersonalTemplate_Req, &OnDeletePersonalTemplateRsp),
    MeetingRowDoc(ev::Ev_MT_RestGetPersonalTemplatesList_Req, &OnGetPersonalTemplatesListRsp),
    MeetingRowDoc(ev::Ev_MT_RestGetPerTemplateByID_Req, &OnGetPerTemplateByIDRsp),
    MeetingRowDoc(ev::Ev_MT_RestGetCommonTemplateList_Req, &OnGetCommonTemplateListRsp),
    MeetingRowDoc(ev::Ev_MT_RestCreateCommonTemplate_Req, &OnCreateCommonTemplateRsp),
    MeetingRowDoc(ev::Ev_MT_RestGetCommonTemplateByID_Req, &OnGetCommonTemplateByIDRsp),
    MeetingRowDoc(ev::Ev_MT_RestModifyCommonTemplate_Req, &OnModifyCommonTemplateRsp),
    MeetingRowText(ev::Ev_MT_RestDeleteCommonTemplate_Req, &OnDeleteCommonTemplateRsp),
    MeetingRowDoc(ev::Ev_MT_RestGetBookConferenceList_Req, &OnGetBookConferenceListRsp),
    MeetingRowDoc(ev::Ev_MT_RestGetBookConferenceInfoByID_Req, &OnGetBookConferenceInfoByIDRsp),
    MeetingRowDoc(ev::Ev_MT_RestCreateConference_Req, &OnCreateConferenceRsp),
    MeetingRowRoute(ev::Ev_MT_RestStopConference_Req, &OnStopConferenceRsp),
    MeetingRowDoc(ev::Ev_MT_RestGetConferenceList_Req, &OnGetConferenceListRsp),
    MeetingRowDoc(ev::Ev_MT_RestGetInstantConfInfoByID_Req, &OnGetInstantConfInfoByIDRsp),
    MeetingRowDoc(ev::Ev_MT_RestGetSimplePerTemplateByID_Req, &OnGetSimplePerTemplateByIDRsp),
    MeetingRowDoc(ev::Ev_MT_RestGetInviteMembersOfPerTemplate_Req, &OnGetInviteMembersOfPerTemplateRsp),
    MeetingRowDoc(ev::Ev_MT_RestGetMixInfoOfPerTemplate_Req, &OnGetMixInfoOfPerTemplateRsp),
    MeetingRowDoc(ev::Ev_MT_RestGetVMPInfoOfPerTemplate_Req, &OnGetVMPInfoOfPerTemplateRsp),
    MeetingRowDoc(ev::Ev_MT_RestGetPollInfoOfPerTemplate_Req, &OnGetPollInfoOfPerTemplateRsp),
    MeetingRowDoc(ev::Ev_MT_RestGetVIPInfoOfPerTemplate_Req, &OnGetVIPInfoOfPerTemplateRsp),
    MeetingRowDoc(ev::Ev_MT_RestPlatformAPILogin_Sys_Req, &OnPlatformAPILoginSysRsp),
    MeetingRowDoc(ev::Ev_MT_RestStartRecord_Req, &OnStartRecordRsp),
    MeetingRowRoute(ev::Ev_MT_RestStopRecord_Req, &OnStopRecordRsp),
    MeetingRowDoc(ev::Ev_MT_RestGetRecordState_Req, &OnGetRecordStateRsp),
    MeetingRowRoute(ev::Ev_MT_RestModifyRecordState_Req, &OnModifyRecordStateRsp),
    MeetingRowDoc(ev::Ev_MT_RestGetRecordList_Req, &OnGetRecordListRsp),
    MeetingRowDoc(ev::Ev_MT_RestGetConfTerminalList_Req, &OnGetConfTerminalListRsp),
    MeetingRowDocText(ev::Ev_MT_GetAPIVersion_Req, &OnGetAPIVersionInfoRsp),
    MeetingRowDoc(ev::Ev_MT_RestGetConfNameVerify_Req, &OnGetConfNameVerifyRsp),
    MeetingRowDoc(ev::Ev_MT_GetShareConfLink_Req, &OnGetShareConfLinkRsp),
    MeetingRowDoc(ev::Ev_MT_RestCreatePersonalMeetingRoom_Req, &OnCreatePersonalMeetingRoomRsp),
    MeetingRowDoc(ev::Ev_MT_RestModifyPersonalMeetingRoom_Req, &OnModifyPersonalMeetingRoomRsp),
    MeetingRowDoc(ev::Ev_MT_RestGetPersonalMeetingRoom_Req, &OnGetPersonalMeetingRoomRsp),
    MeetingRowDoc(ev::Ev_MT_RestCreatePersonalMeetingRoomConf_Req, &OnCreatePersonalMeetingRoomConfRsp),
    MeetingRowDoc(ev::Ev_MT_RestCreateBookConference_Req, &OnCreateBookConferenceRsp),
    MeetingRowDoc(ev::Ev_MT_RestUpdateBookConference_Req, &OnUpdateBookConferenceRsp),
    MeetingRowRoute(ev::Ev_MT_RestDeleteBookConference_Req, &OnDeleteBookConferenceRsp),
    MeetingRowDoc(ev::Ev_MT_RestGetConferenceInfoByID_Req, &OnGetConferenceInfoByIDRsp),
    MeetingRowDoc(ev::Ev_MT_RestGetMeetingsList_Req, &OnGetMeetingsListRsp),
};

const TMeetingDispatchRow* MeetingFindRow(std::string_view event) {
  for (const TMeetingDispatchRow& row : kMeetingDispatch) {
    if (event == row.event) return &row;
  }
  return nullptr;
}

const char* MeetingSavedText(const TRestCallbackParam& param) {
  return param.pUserData != nullptr ? static_cast<const char*>(param.pUserData) : "";
}

// The two template deletions answer their errors with the template id too:
// id filled with it, else null.
const mt::TString* MeetingErrorTemplateId(const TRestCallbackParam& param, mt::TString& id) {
  const std::string_view event = param.strEventId;
  if (event != ev::Ev_MT_RestDeleteCommonTemplate_Req && event != ev::Ev_MT_RestDeletePersonalTemplate_Req) {
    return nullptr;
  }
  id.set_value(MeetingSavedText(param));
  return &id;
}

// Error answer A: the HTTP code (0: no answer) as errorid, nothing else.
void MeetingAnswerHttpError(const TRestCallbackParam& param, uint32_t httpCode) {
  MT_LOG_ERROR(kRestModule, "[ApiCallBack_Meeting] error code[%d] strEventId[%s]", static_cast<int>(httpCode),
               param.strEventId.c_str());
  const std::string answer = RestAnswerName(param.strEventId);
  if (answer.empty()) return;
  MT_LOG_ERROR(kRestModule, "[ApiCallBack_Meeting ]strEventId[%s] dwCode[%d]", answer.c_str(),
               static_cast<int>(httpCode));
  mt::TRestErrorInfo error;
  error.set_errorid(httpCode);
  RestPostAnswer(answer, param.ptRoute, param.wRouteNum, {&error});
}

// An answer this client cannot read (not JSON, neither an error document,
// values of the wrong kind where the frame reads them): errorid 10000 on the
// request's route, so the requester is not left waiting.
void MeetingAnswerUnreadable(const TRestCallbackParam& param) {
  const std::string answer = RestAnswerName(param.strEventId);
  if (answer.empty()) return;
  mt::TString id;
  RestMeetingPostUnreadable(answer, param.ptRoute, param.wRouteNum, param.emApiType,
                            MeetingErrorTemplateId(param, id));
}

// Error answer B: "success" false; the server's code and text.
void MeetingAnswerServerError(const TRestCallbackParam& param, uint32_t httpCode, const Json::Value& root) {
  mt::TRestErrorInfo error;
  GetRestMeetingErrorInfo(error, httpCode, param.emApiType, root);
  const std::string answer = RestAnswerName(param.strEventId);
  if (answer.empty()) return;
  mt::TString id;
  RestPostAnswer(answer, param.ptRoute, param.wRouteNum, {&error, MeetingErrorTemplateId(param, id)});
}

// Error path C: the body is not JSON; the platform may have sent its XML
// error document.
void MeetingAnswerNotJson(const TRestCallbackParam& param, const std::string& text) {
  std::unique_ptr<wbXmlElement, void (*)(wbXmlElement*)> root(wbXmlParse(text.c_str()), &wbXmlFree);
  if (root == nullptr) {
    MT_LOG_ERROR(kRestModule, "[ApiCallBack_Meeting] error data");
    MeetingAnswerUnreadable(param);
    return;
  }
  const char* name = wbXmlName(root.get());
  if (name == nullptr || std::string_view(name) != "errorCode") {
    MT_LOG_ERROR(kRestModule, "[ApiCallBack_Meeting] unexpected xml root [%s]", name != nullptr ? name : "");
    MeetingAnswerUnreadable(param);
    return;
  }
  const std::string answer = RestAnswerName(param.strEventId);
  if (answer.empty()) return;
  mt::TRestErrorInfo error;
  GetRestErrorInfo(error, 0, param.emApiType, root.get(), nullptr);
  RestPostAnswer(answer, param.ptRoute, param.wRouteNum, {&error});
}

void MeetingDispatch(const TMeetingDispatchRow& row, const Json::Value& root, const TRestCallbackParam& param) {
  switch (row.shape) {
    case EMeetingShape::kDocument:
      row.doc(root, param.ptRoute, param.wRouteNum);
      break;
    case EMeetingShape::kSavedText:
      row.text(param.ptRoute, param.wRouteNum, MeetingSavedText(param));
      break;
    case EMeetingShape::kRouteOnly:
      row.route(param.ptRoute, param.wRouteNum);
      break;
    case EMeetingShape::kDocText:
      row.docText(root, param.ptRoute, param.wRouteNum, MeetingSavedText(param));
      break;
  }
}

struct TMeetingParamFree {
  void operator()(TRestCallbackParam* param) const { RestFreeCallbackParam(param); }
};

// Steps 3 to 8 for one answer with a context.
void MeetingHandleAnswer(const TRestCallbackParam& param, uint32_t httpCode, const char* body, uint32_t bodyLen) {
  if (httpCode != 200 || body == nullptr || bodyLen == 0) {
    MeetingAnswerHttpError(param, httpCode);
    return;
  }
  const std::string text(body, bodyLen);
  std::string masked = text;
  loWeibo_mask_secrets(&masked);
  MT_LOG_DEBUG(kRestModule, "[ApiCallBack_Meeting ]strEventId[%s] szData[%s]", param.strEventId.c_str(),
               masked.c_str());

  Json::Value root;
  // Comments allowed; text nested past the reader's limit is no JSON either.
  if (!JsonReadText(text, root)) {
    MeetingAnswerNotJson(param, text);
    return;
  }
  if (root.size() == 0) return;  // no members: no answer

  bool success = false;
  try {
    success = RestJsonB(root["success"]);
  } catch (const std::exception& e) {
    MT_LOG_ERROR(kRestModule, "[ApiCallBack_Meeting] strEventId[%s] success unreadable [%s]",
                 param.strEventId.c_str(), e.what());
    MeetingAnswerUnreadable(param);
    return;
  }
  if (!success) {
    MeetingAnswerServerError(param, httpCode, root);
    return;
  }
  const TMeetingDispatchRow* row = MeetingFindRow(param.strEventId);
  if (row == nullptr) return;
  try {
    MeetingDispatch(*row, root, param);
  } catch (const std::exception& e) {
    // The parsers contain their own failures; this is the last guard.
    MT_LOG_ERROR(kRestModule, "[ApiCallBack_Meeting] strEventId[%s] parser failed [%s]", param.strEventId.c_str(),
                 e.what());
  }
}

}  // namespace

std::vector<const char*> RestMeetingAnswerEvents() {
  std::vector<const char*> events;
  for (const TMeetingDispatchRow& row : kMeetingDispatch) events.push_back(row.event);
  return events;
}

void ApiCallBack_Meeting(loWeibo_request* request, int /*transferError*/, uint32_t httpCode, const char* body,
                         uint32_t bodyLen, const char* header, uint32_t headerLen, void* userData) {
  if (httpCode == 200 && header != nullptr && headerLen != 0) {
    RestStoreCookies(header, headerLen, request != nullptr ? loWeibo_request_host(request) : nullptr);
  }
  std::unique_ptr<TRestCallbackParam, TMeetingParamFree> param(static_cast<TRestCallbackParam*>(userData));
  if (param == nullptr) {
    MT_LOG_ERROR(kRestModule, "[ApiCallBack_Meeting] : pParam = NULL: Error! return!");
    return;
  }
  try {
    MeetingHandleAnswer(*param, httpCode, body, bodyLen);
  } catch (const std::exception& e) {
    MT_LOG_ERROR(kRestModule, "[ApiCallBack_Meeting] strEventId[%s] failed [%s]", param->strEventId.c_str(),
                 e.what());
  }
}
