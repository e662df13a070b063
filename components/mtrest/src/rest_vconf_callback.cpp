// The virtual-meeting-room API's callback and the operations API's callback
// (terminal log uploads and their feedback). Both run on the web-API
// client's network thread and reach the service only through the bus.
#include <json/json.h>

#include <memory>
#include <string>
#include <string_view>

#include "enum.pb.h"
#include "jsonread/json_read.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "rest_common.h"
#include "rest_meeting_answer.h"
#include "rest_meeting_json.h"
#include "rest_platform_error.h"
#include "rest_valuemap.h"
#include "structbase.pb.h"
#include "structim.pb.h"
#include "structrest.pb.h"

namespace {

// ---- value maps of the virtual rooms ------------------------------------------------

constexpr TRestValueRow<mt::EmMtVConfStatus> kVconfStatusRows[] = {{1, mt::emVConf_Busy}};
// Only 1 is busy; a missing status and each other number read as idle.
constexpr TRestValueMap<mt::EmMtVConfStatus> kVconfStatusMap{kVconfStatusRows, mt::emVConf_Idle};

// The rows match exact sizes, not ranges: 64 gives emMaxJoinMt_64, but 100 finds no row and falls
// back to emMaxJoinMt_8, as does a missing value.
constexpr TRestValueRow<mt::EmMtMaxJoinMt> kVconfJoinRows[] = {
    {32, mt::emMaxJoinMt_32},
    {64, mt::emMaxJoinMt_64},
    {192, mt::emMaxJoinMt_192},
};
constexpr TRestValueMap<mt::EmMtMaxJoinMt> kVconfJoinMap{kVconfJoinRows, mt::emMaxJoinMt_8};

constexpr TRestValueRow<mt::EmResourceType> kVconfResourceTypeRows[] = {{1, mt::emResourceType_LimitP}};
// A resource type other than 1, a missing one included, reads as emResourceType_LimitPR.
constexpr TRestValueMap<mt::EmResourceType> kVconfResourceTypeMap{kVconfResourceTypeRows,
                                                                  mt::emResourceType_LimitPR};

// Not RestMapDualMode: the room detail's field has another enumeration with a plain two-way
// choice, in which 1 and 2 both mean everyone.
mt::EmMtDualMode VconfDualMode(int32_t value) {
  return value != 0 ? mt::MT_DUAL_MODE_EVERYONE : mt::MT_DUAL_MODE_SPEAKER;
}

// Only an integer 0 answers by hand; anything else (a missing value too) answers at once.
mt::EmAnswerMode VconfAnswerMode(const Json::Value& value) {
  // The isInt() test has to come first: asInt() turns a null value into 0, so a missing member
  // would read as manual, and it throws on a text.
  return value.isInt() && value.asInt() == 0 ? mt::emAnswerModeManu : mt::emAnswerModeAuto;
}

// ---- readers -----------------------------------------------------------------------------

// accountKey: the detail writes the member's account as "acount", the list as "account".
void VconfReadMembers(const Json::Value& list, const char* accountKey,
                      google::protobuf::RepeatedPtrField<mt::TMTVConfMember>* out) {
  // Members are appended to what out already holds, one for each list entry and in the list's
  // order.
  const uint32_t size = RestJsonSize(list);
  for (uint32_t i = 0; i < size; ++i) {
    const Json::Value& e = list[static_cast<Json::ArrayIndex>(i)];
    mt::TMTVConfMember* member = out->Add();
    member->set_name(RestJsonS(e["name"]));
    // The key comes from the caller because the two answers spell it differently; with the wrong
    // one the account would read as missing.
    member->set_account(RestJsonS(e[accountKey]));
    member->set_accounttype(RestMapAccountType(RestJsonI(e["account_type"])));
  }
}

// Fills the record field by field, so an exception midway leaves it half filled. The caller must
// then drop it, as VconfRecordAnswer does.
void VconfReadDetail(const Json::Value& j, mt::TMTVConfDetailInfo& out) {
  out.set_virtualroomname(RestJsonS(j["name"]));
  out.set_confe164(RestJsonS(j["e164"]));
  out.set_duration(static_cast<uint32_t>(RestJsonI(j["duration"])));
  out.set_bitrate(static_cast<uint32_t>(RestJsonI(j["bitrate"])));
  RestJsonAppendEach(j["video_formats"], out.mutable_videoformatlist());
  out.set_confname(RestJsonS(j["conf_name"]));
  // Two members decide the type: conf_type 1 gives emRestMeetingType_Port when enable_rtc is 0 and
  // emRestMeetingType_Mix when it is not.
  out.set_meetingtype(RestMapConfType(RestJsonI(j["conf_type"]), RestJsonI(j["enable_rtc"])));
  out.set_meetingsafe(RestMapOpenMode(RestJsonI(j["safe_conf"])));
  out.set_confstatus(MapValue(kVconfStatusMap, RestJsonI(j["status"])));
  out.set_maxjoinmt(MapValue(kVconfJoinMap, RestJsonI(j["max_join_mt"])));
  out.set_cascademode(RestMapCascade(RestJsonI(j["cascade_mode"])));
  out.set_cascadeupload(RestJsonB(j["cascade_upload"]));
  out.set_cascadereturn(RestJsonB(j["cascade_return"]));
  out.set_cascadereturnpara(static_cast<uint32_t>(RestJsonI(j["cascade_return_para"])));
  out.set_initmute(RestJsonB(j["mute"]));
  out.set_mutefilter(RestJsonB(j["mute_filter"]));
  // The mix mode and the picture mode below are constants, not read from the answer: each detail
  // reports smart mixing and an automatic layout.
  out.mutable_mixinfo()->set_mode(mt::emMcuSmartMix);
  out.set_vmp(mt::emAutoScreenVmp);
  // A const lookup of a missing member yields a null value, not an error. Without a recorder the
  // record is still created, with emNotPublishMode and emDisableRecordMode from the fallbacks.
  const Json::Value& recorder = j["recorder"];
  mt::TMTVConfRecord* record = out.mutable_record();
  record->set_publishmode(RestMapPublish(RestJsonI(recorder["publish_mode"])));
  record->set_recordmode(RestMapRecordMode(RestJsonI(recorder["recorder_mode"])));
  // These two flags are read as numbers, unlike the flags taken with RestJsonB above.
  record->set_doubleflow(RestJsonI(recorder["doubleflow"]) != 0);
  record->set_anonymous(RestJsonI(recorder["anonymous"]) != 0);
  record->set_vrsid(RestJsonS(recorder["vrs_id"]));
  // The key's spelling is part of the lookup; correcting it here alone would make the member read
  // as missing.
  out.set_preoccpuyresource(RestJsonB(j["preoccpuy_resource"]));
  out.set_encryptedtype(RestMapEncryption(RestJsonI(j["encrypted_type"])));
  out.set_encryptedkey(RestJsonS(j["encrypted_key"]));
  out.set_dualmode(VconfDualMode(RestJsonI(j["dual_mode"])));
  out.set_anonymous_mt(static_cast<uint32_t>(RestJsonI(j["anonymous_mt"])));
  // Gets the JSON value itself, not RestJsonI of it, because VconfAnswerMode must tell a missing
  // call_mode from a 0.
  out.set_answermode(VconfAnswerMode(j["call_mode"]));
  out.set_calltimes(static_cast<uint32_t>(RestJsonI(j["call_times"])));
  out.set_callinterval(static_cast<uint32_t>(RestJsonI(j["call_interval"])));
  out.set_voiceinspireenable(RestJsonB(j["voice_activity_detection"]));
  out.set_onereforming(static_cast<uint32_t>(RestJsonI(j["one_reforming"])));
  out.set_fecmode(RestMapFec(RestJsonI(j["fec_mode"])));
  out.set_exclusive(RestJsonB(j["exclusive"]));
  // The list is "exclusive_user" here and "exclusive_users" in VconfReadRoom; each name goes with
  // its own account key.
  VconfReadMembers(j["exclusive_user"], "acount", out.mutable_exuser());
}

// Reads one entry per resource; the type at the end belongs to the whole answer, not to an entry.
void VconfReadResources(const Json::Value& j, mt::TMTVConfResources& out) {
  const Json::Value& list = j["resources"];
  const uint32_t size = RestJsonSize(list);
  for (uint32_t i = 0; i < size; ++i) {
    const Json::Value& e = list[static_cast<Json::ArrayIndex>(i)];
    mt::TMTVConfResource* resource = out.add_resource();
    resource->set_name(RestJsonS(e["name"]));
    resource->set_total(static_cast<uint32_t>(RestJsonI(e["total"])));
    // A missing or non-integer resolution leaves the field unset. Without the test it would be set
    // to emMtVResEnd, the fallback for 0.
    if (e["resolution"].isInt()) resource->set_resolution(RestMapResolution(e["resolution"].asInt()));
    resource->set_used(static_cast<uint32_t>(RestJsonI(e["used"])));
    resource->set_maxjoinmt(MapValue(kVconfJoinMap, RestJsonI(e["max_join_mt"])));
  }
  out.set_resourcetype(MapValue(kVconfResourceTypeMap, RestJsonI(j["resource_type"])));
}

// The list's shorter view of a room. It shares the value maps with VconfReadDetail, so status,
// size and type read the same in both, but several member names and field types differ.
void VconfReadRoom(const Json::Value& e, mt::TMTVConfInfo& out) {
  out.set_confid(RestJsonS(e["id"]));
  out.set_confe164(RestJsonS(e["e164"]));
  out.set_virualroomname(RestJsonS(e["name"]));
  out.set_confname(RestJsonS(e["conf_name"]));
  out.set_safeconf(RestMapOpenMode(RestJsonI(e["safe_conf"])));
  out.set_confstatus(MapValue(kVconfStatusMap, RestJsonI(e["status"])));
  out.set_maxjoinmt(MapValue(kVconfJoinMap, RestJsonI(e["max_join_mt"])));
  out.set_encryptedkey(RestJsonS(e["encrypted_key"]));
  out.set_bitrate(static_cast<uint32_t>(RestJsonI(e["bitrate"])));
  // The list gives this flag as a number, where the detail's is read with RestJsonB.
  out.set_exclusive(RestJsonI(e["exclusive"]) != 0);
  out.set_resolution(RestMapResolution(RestJsonI(e["resolution"])));
  out.set_conftype(RestMapConfType(RestJsonI(e["conf_type"]), RestJsonI(e["enable_rtc"])));
  VconfReadMembers(e["exclusive_users"], "account", out.mutable_exuser());
}

// ---- answers -----------------------------------------------------------------------------

mt::TMTVConfResult VconfFailed(uint32_t code) {
  mt::TMTVConfResult result;
  result.set_success(false);
  result.set_errorcode(code);
  return result;
}

// The "_Rsp" of the request with one failed result.
void VconfAnswerFailed(const TRestCallbackParam& param, uint32_t code) {
  // The answer's name is derived from the request's event id; an event for which there is none is
  // dropped without a post.
  const std::string answer = RestAnswerName(param.strEventId);
  if (answer.empty()) return;
  const mt::TMTVConfResult result = VconfFailed(code);
  // Goes back along the route stored with the request, with the result as the only body.
  RestPostAnswer(answer, param.ptRoute, param.wRouteNum, {&result});
}

// The result of a parser: success as the body says; on failure the
// server's code and text.
mt::TMTVConfResult VconfResultOf(const Json::Value& root, bool& success) {
  // The flag is returned twice, in the result and through success, so that callers can branch
  // without asking the record.
  mt::TMTVConfResult result;
  success = RestJsonB(root["success"]);
  result.set_success(success);
  if (success) {
    // The description stays unset on success; VconfCreateAnswer differs and copies it in both
    // cases.
    result.set_errorcode(0);
  } else {
    result.set_errorcode(static_cast<uint32_t>(RestJsonI(root["error_code"])));
    result.set_description(RestJsonS(root["description"]));
  }
  return result;
}

// All reading is done before the single post at the end. If a member cannot be read, nothing has
// gone out yet and VconfHandleAnswer can answer the failure without a second answer following the
// first.
void VconfCreateAnswer(const Json::Value& root, const TRestRouteEntry* route, uint16_t routeNum) {
  mt::TMTVConfResult result;
  const bool success = RestJsonB(root["success"]);
  result.set_success(success);
  if (success) {
    result.set_templateid(RestJsonS(root["template_id"]));
    result.set_errorcode(0);
  } else {
    result.set_errorcode(static_cast<uint32_t>(RestJsonI(root["error_code"])));
  }
  result.set_description(RestJsonS(root["description"]));
  RestPostAnswer(ev::Ev_MT_RestCreateVirtualConf_Rsp, route, routeNum, {&result});
}

// Reads the whole answer first, so that an unreadable one answers only the
// failure (errorid 10000), never half a record.
template <class Record>
void VconfRecordAnswer(const Json::Value& root, const TRestRouteEntry* route, uint16_t routeNum, const char* rspName,
                       const char* record, void (*read)(const Json::Value&, Record&)) {
  // Declared outside the try because it is posted after it. When success is false it stays empty
  // but is still sent, so a refusal has two bodies and an unreadable answer just one.
  Record data;
  mt::TMTVConfResult result;
  try {
    bool success = false;
    result = VconfResultOf(root, success);
    if (success) read(root, data);
  } catch (const std::exception& e) {
    MT_LOG_ERROR(kRestModule, " Json to %s [%s]", record, e.what());
    const mt::TMTVConfResult failed = VconfFailed(kRestErrUnreadable);
    RestPostAnswer(rspName, route, routeNum, {&failed});
    return;
  }
  // Posted outside the try: an exception from the post itself is not taken for unreadable JSON and
  // answered a second time.
  RestPostAnswer(rspName, route, routeNum, {&result, &data});
}

// The three parsers of the room answers: (document, route, route count).
void OnRestGetVConfDetailInfoRsp(const Json::Value& root, const TRestRouteEntry* route, uint16_t routeNum) {
  // The template argument ties the reader, the record and the answer's name together; all three
  // must change as one.
  VconfRecordAnswer<mt::TMTVConfDetailInfo>(root, route, routeNum, ev::Ev_MT_RestGetVConfDetailInfo_Rsp,
                                            "TMTVConfDetailInfo", &VconfReadDetail);
}

void OnRestGetVConfResourceRsp(const Json::Value& root, const TRestRouteEntry* route, uint16_t routeNum) {
  VconfRecordAnswer<mt::TMTVConfResources>(root, route, routeNum, ev::Ev_MT_RestGetVConfResource_Rsp, "TMTVConfResources",
                                           &VconfReadResources);
}

// Sends the rooms in pages of up to four, then an end message. Nine rooms go out as 4, 4 and 1;
// eight as 4 and 4; an empty list sends the end message alone. Each page repeats the same
// successful result.
void OnRestGetVConfListRsp(const Json::Value& root, const TRestRouteEntry* route, uint16_t routeNum) {
  constexpr const char* kRsp = ev::Ev_MT_RestGetVConfList_Rsp;
  constexpr uint32_t kPage = 4;
  MT_LOG_INFO(kRestModule, "[OnRestGetVConfListRsp]...\n");
  try {
    bool success = false;
    const mt::TMTVConfResult result = VconfResultOf(root, success);
    MT_LOG_INFO(kRestModule, "[OnRestGetVConfListRsp] Is success = %d", success ? 1 : 0);
    if (!success) {
      // A refusal still carries a list body, an empty one, and is followed by the end message like
      // a successful list.
      const mt::TMTVConfList empty;
      RestPostAnswer(kRsp, route, routeNum, {&result, &empty});
    } else {
      const Json::Value& rooms = root["virtual_meeting_rooms"];
      const uint32_t size = RestJsonSize(rooms);
      MT_LOG_INFO(kRestModule, "[OnRestGetVConfListRsp] virtual_meeting_rooms size = %d", static_cast<int>(size));
      mt::TMTVConfList page;
      for (uint32_t i = 0; i < size; ++i) {
        const Json::Value& e = rooms[static_cast<Json::ArrayIndex>(i)];
        // The entry belongs to page, so info is valid only until page.Clear() below; it must not
        // be kept beyond this turn of the loop.
        mt::TMTVConfInfo* info = page.add_confinfo();
        // One bad room does not cost the list: it is logged, keeps its place with the fields read
        // so far, and the loop goes on. It counts towards the page like the others.
        try {
          VconfReadRoom(e, *info);
        } catch (const std::exception& err) {
          MT_LOG_ERROR(kRestModule, " Json to TMTVConfInfo [%s]", err.what());
        }
        // Tested after the room is read, so the fourth room leaves with its page. The page is
        // cleared afterwards, or the next post would repeat these rooms.
        if (static_cast<uint32_t>(page.confinfo_size()) >= kPage) {
          RestPostAnswer(kRsp, route, routeNum, {&result, &page});
          MT_LOG_DEBUG(kRestModule, "[OnRestGetVConfListRsp] virtual_meeting_rooms [tVConfList.confinfo_size()>=4]");
          page.Clear();
        }
      }
      // Sends the remainder; the test avoids an empty last page when the size is a multiple of
      // four.
      if (page.confinfo_size() > 0) {
        RestPostAnswer(kRsp, route, routeNum, {&result, &page});
        MT_LOG_INFO(kRestModule, "[OnRestGetVConfListRsp] virtual_meeting_rooms, the end pack ");
      }
    }
  } catch (const std::exception& e) {
    // "virtual_meeting_rooms" is no list: the failure in place of the rest.
    MT_LOG_ERROR(kRestModule, "[OnRestGetVConfListRsp] virtual_meeting_rooms unreadable [%s]", e.what());
    // Pages posted before the exception are not taken back; a receiver can get some rooms and then
    // this failure.
    const mt::TMTVConfResult failed = VconfFailed(kRestErrUnreadable);
    RestPostAnswer(kRsp, route, routeNum, {&failed});
  }
  // Stands after the try so that a full list, a refusal and an unreadable list all reach it. It
  // has no body and tells the receiver that no more pages follow.
  RestPostAnswer(ev::Ev_MT_RestGetVConfList_Fin_Rsp, route, routeNum, {});
}

// Lets a unique_ptr release the param through RestFreeCallbackParam in place of a plain delete, on
// each way out of a callback.
struct TVconfParamFree {
  void operator()(TRestCallbackParam* param) const { RestFreeCallbackParam(param); }
};

// The body as text, logged with keys and passwords masked.
std::string VconfLogBody(const char* tag, const TRestCallbackParam& param, const char* body, uint32_t bodyLen) {
  // Built with the length, so the body need not end in a zero byte.
  std::string text(body, bodyLen);
  // Only the copy is masked. The callers parse the returned text, and a mask in it would end up in
  // records as the room's key.
  std::string masked = text;
  loWeibo_mask_secrets(&masked);
  MT_LOG_DEBUG(kRestModule, "[%s ]strEventId[%s] szData[%s]", tag, param.strEventId.c_str(), masked.c_str());
  return text;
}

// Works through the answer in a fixed order: HTTP status, JSON or XML, the success flag, then the
// parser for the event. Each step relies on the one before it, and a failure at the status, the
// flag or a refusal ends with a failed result.
void VconfHandleAnswer(const TRestCallbackParam& param, uint32_t httpCode, const char* body, uint32_t bodyLen) {
  MT_LOG_DEBUG(kRestModule, "[VConfApiCallBack_ ]strEventId[%s], dwDataLen[%d] dwCode[%d]",
               param.strEventId.c_str(), static_cast<int>(bodyLen), static_cast<int>(httpCode));
  // The null and length tests must come before VconfLogBody, which builds a string from body. The
  // HTTP code is only logged; the requester gets kRestErrUnreadable whether it was 404 or 500.
  if (httpCode != 200 || body == nullptr || bodyLen == 0) {
    MT_LOG_ERROR(kRestModule, "[ApiCallBack_] error code[%d] strEventId[%s]", static_cast<int>(httpCode),
                 param.strEventId.c_str());
    VconfAnswerFailed(param, kRestErrUnreadable);
    return;
  }
  const std::string text = VconfLogBody("VConfApiCallBack_", param, body, bodyLen);
  Json::Value root;
  // A body that is not JSON may still be an XML error document, so that is tried before giving up.
  // The unique_ptr frees the tree on each return below.
  if (!JsonReadText(text, root)) {
    std::unique_ptr<wbXmlElement, void (*)(wbXmlElement*)> xml(wbXmlParse(text.c_str()), &wbXmlFree);
    if (xml == nullptr) {
      MT_LOG_ERROR(kRestModule, "[ApiCallBack_] error data");
      // Mended: the requester is not left waiting.
      VconfAnswerFailed(param, kRestErrUnreadable);
      return;
    }
    const char* name = wbXmlName(xml.get());
    if (name == nullptr || std::string_view(name) != "errorCode" || RestAnswerName(param.strEventId).empty()) {
      return;
    }
    mt::TRestErrorInfo error;
    GetRestErrorInfo(error, 0, param.emApiType, xml.get(), nullptr);
    // Only the error id survives from the XML error: the room answers carry a TMTVConfResult, not
    // a TRestErrorInfo.
    VconfAnswerFailed(param, error.errorid());
    return;
  }
  // In jsoncpp size() is 0 for an empty object or array and also for a bare number or text, so
  // those stop here before a lookup by name, which would throw on a scalar.
  if (root.size() == 0) return;
  bool success = false;
  // Has its own try because the flag decides everything after it: if the lookup throws, for
  // instance on a non-empty array, the requester gets a failure at once.
  try {
    success = RestJsonB(root["success"]);
  } catch (const std::exception& e) {
    MT_LOG_ERROR(kRestModule, "[VConfApiCallBack_] strEventId[%s] success unreadable [%s]",
                 param.strEventId.c_str(), e.what());
    VconfAnswerFailed(param, kRestErrUnreadable);
    return;
  }
  // Refusals are answered here for all room requests alike, so the dispatch below is reached only
  // with success true.
  if (!success) {
    mt::TRestErrorInfo error;
    GetRestMeetingErrorInfo(error, httpCode, param.emApiType, root);
    VconfAnswerFailed(param, error.errorid());
    return;
  }
  // A view of the param's own text, valid because the callback holds the param until this function
  // returns. It also makes the comparisons below go by content, not by pointer.
  const std::string_view event = param.strEventId;
  if (event == ev::Ev_MT_RestCreateVirtualConf_Req) {
    // VconfCreateAnswer lets its exceptions out, so they are caught here; the other three parsers
    // turn theirs into answers themselves.
    try {
      VconfCreateAnswer(root, param.ptRoute, param.wRouteNum);
    } catch (const std::exception& e) {
      MT_LOG_ERROR(kRestModule, " Json to TMTVConfResult [%s]", e.what());
      VconfAnswerFailed(param, kRestErrUnreadable);
    }
  } else if (event == ev::Ev_MT_RestGetVConfDetailInfo_Req) {
    OnRestGetVConfDetailInfoRsp(root, param.ptRoute, param.wRouteNum);
  } else if (event == ev::Ev_MT_RestGetVConfResource_Req) {
    OnRestGetVConfResourceRsp(root, param.ptRoute, param.wRouteNum);
  } else if (event == ev::Ev_MT_RestGetVConfList_Req) {
    OnRestGetVConfListRsp(root, param.ptRoute, param.wRouteNum);
  }
}

// ---- operations --------------------------------------------------------------------------

// The feedback's outcome with the failure record of the HTTP code. Like the
// chain's other outcomes it goes to the subscribers only: the terminal
// service subscribes it, and a copy on the request's route as well would
// reach it (and from it the desktop) twice.
void OpsAnswerFeedbackFailed(uint32_t code) {
  // In the feedback answers the flag is the first body and the second depends on the outcome: a
  // TRestErrorInfo here, a TU32 from OpsRefused, a TString with the id on success. Receivers must
  // check the flag before the second body.
  mt::TBOOL32 ok;
  ok.set_value(false);
  mt::TRestErrorInfo error;
  error.set_errorid(code);
  RestPostAnswer(ev::Ev_MT_CreateTerminalFeedback_Rsp, nullptr, 0, {&ok, &error});
}

// The two requests form one chain: the upload's answer starts the feedback. A failure of either is
// therefore reported as the feedback's outcome, not as an upload answer.
bool OpsIsChain(std::string_view event) {
  return event == ev::Ev_MT_RestUploadFile_Req || event == ev::Ev_MT_CreateTerminalFeedback_Req;
}

// A failed transfer, or an answer that cannot be read (errorid 10000).
void OpsAnswerError(const TRestCallbackParam& param, uint32_t code) {
  // The chain returns before the general part below, so its failure is not posted a second time
  // along the request's route.
  if (OpsIsChain(param.strEventId)) {
    MT_LOG_ERROR(kRestModule, "[ApiCallBack_Operation ]strEventId[%s] dwCode[%d]",
                 ev::Ev_MT_CreateTerminalFeedback_Rsp, static_cast<int>(code));
    OpsAnswerFeedbackFailed(code);
    return;
  }
  // Other events are answered under their own name and to the requester's route.
  const std::string answer = RestAnswerName(param.strEventId);
  if (answer.empty()) return;
  MT_LOG_ERROR(kRestModule, "[ApiCallBack_Operation ]strEventId[%s] dwCode[%d]", answer.c_str(),
               static_cast<int>(code));
  mt::TRestErrorInfo error;
  error.set_errorid(code);
  RestPostAnswer(answer, param.ptRoute, param.wRouteNum, {&error});
}

// The server understood the request but declined it: its own error_code goes out as a plain
// number, where a failed transfer carries an error record.
void OpsRefused(const Json::Value& root) {
  mt::TBOOL32 ok;
  ok.set_value(false);
  mt::TU32 code;
  code.set_value(static_cast<uint32_t>(RestJsonI(root["error_code"])));
  RestPostAnswer(ev::Ev_MT_CreateTerminalFeedback_Rsp, nullptr, 0, {&ok, &code});
}

// The upload's answer: the stored file becomes the feedback request.
// The feedback's text kept by the upload request goes along with the file.
void OnRestUploadFileRsp(const Json::Value& root, const TRestCallbackParam& param) {
  const bool success = RestJsonB(root["success"]);
  MT_LOG_INFO(kRestModule, "[OnRestUploadFileRsp] result:%d", success ? 1 : 0);
  if (!success) {
    // A refused upload ends the chain: the feedback request is not posted, and its outcome is
    // reported now.
    OpsRefused(root);
    return;
  }
  // An empty file_id is not checked here; VconfFeedbackParams refuses it when it builds the next
  // request.
  const Json::Value& file = root["file"];
  mt::TMTUploadFileMsg msg;
  msg.set_file_id(RestJsonS(file["file_id"]));
  msg.set_file_name(RestJsonS(file["file_name"]));
  msg.set_file_type(RestJsonS(file["file_type"]));
  msg.set_extension_name(RestJsonS(file["extension_name"]));
  msg.set_file_size(RestJsonS(file["file_size"]));
  msg.set_upload_time(RestJsonS(file["upload_time"]));
  MT_LOG_INFO(kRestModule, "[OnRestUploadFileRsp] upload file id:%s", msg.file_id().c_str());
  mt::TMTFeedbackParam feedback;
  // VconfUploadParams stored the text with its closing zero byte, which is why it can be read as a
  // C string. It stores nothing for an empty text, so the pointer may be null.
  if (param.pUserData != nullptr) feedback.set_content(static_cast<const char*>(param.pUserData));
  // Posts a request, not an answer: this is the step that sets off the second half of the chain.
  // Without a kept text the second body is null.
  RestPostAnswer(ev::Ev_MT_CreateTerminalFeedback_Req, nullptr, 0,
                 {&msg, param.pUserData != nullptr ? &feedback : nullptr});
}

// Ends the chain with the id that the server gave the feedback, or with its refusal.
void OpsFeedbackAnswer(const Json::Value& root) {
  mt::TBOOL32 ok;
  ok.set_value(RestJsonB(root["success"]));
  if (!ok.value()) {
    OpsRefused(root);
    return;
  }
  mt::TString id;
  id.set_value(RestJsonS(root["feedback_id"]));
  MT_LOG_INFO(kRestModule, "[OnRestUploadFileRsp] result:%d, feedback_id:%s ", 1, id.value().c_str());
  RestPostAnswer(ev::Ev_MT_CreateTerminalFeedback_Rsp, nullptr, 0, {&ok, &id});
}

void OpsHandleAnswer(const TRestCallbackParam& param, uint32_t httpCode, const char* body, uint32_t bodyLen) {
  // Only 201 counts as success here, whereas VconfHandleAnswer expects 200; a 200 is treated as a
  // failed transfer.
  if (httpCode != 201 || body == nullptr || bodyLen == 0) {
    MT_LOG_ERROR(kRestModule, "[ApiCallBack_Operation] error code[%d] strEventId[%s]", static_cast<int>(httpCode),
                 param.strEventId.c_str());
    // Passes the HTTP code on as the error id, so a 500 reaches the subscribers as errorid 500,
    // not as the general unreadable code.
    OpsAnswerError(param, httpCode);
    return;
  }
  const std::string text = VconfLogBody("ApiCallBack_Operation", param, body, bodyLen);
  Json::Value root;
  if (!JsonReadText(text, root)) {
    std::unique_ptr<wbXmlElement, void (*)(wbXmlElement*)> xml(wbXmlParse(text.c_str()), &wbXmlFree);
    if (xml == nullptr) {
      MT_LOG_ERROR(kRestModule, "[ApiCallBack_Operation] error data");
      // Mended: the requester is not left waiting.
      OpsAnswerError(param, kRestErrUnreadable);
      return;
    }
    const char* name = wbXmlName(xml.get());
    const std::string answer = RestAnswerName(param.strEventId);
    if (name == nullptr || std::string_view(name) != "errorCode" || answer.empty()) return;
    mt::TRestErrorInfo error;
    GetRestErrorInfo(error, 0, param.emApiType, xml.get(), nullptr);
    RestPostAnswer(answer, param.ptRoute, param.wRouteNum, {&error});
    return;
  }
  // As in VconfHandleAnswer, an empty document or a bare scalar ends here before a lookup by name.
  if (root.size() == 0) return;
  const std::string_view event = param.strEventId;
  // Both handlers finish reading before they post, so an exception from reading leads to just the
  // one failure answer below.
  try {
    if (event == ev::Ev_MT_RestUploadFile_Req) {
      OnRestUploadFileRsp(root, param);
    } else if (event == ev::Ev_MT_CreateTerminalFeedback_Req) {
      OpsFeedbackAnswer(root);
    }
  } catch (const std::exception& e) {
    MT_LOG_ERROR(kRestModule, "[ApiCallBack_Operation] strEventId[%s] answer unreadable [%s]",
                 param.strEventId.c_str(), e.what());
    OpsAnswerError(param, kRestErrUnreadable);
  }
}

}  // namespace

void VConfApiCallBack_(loWeibo_request* request, int /*transferError*/, uint32_t httpCode,
                       const char* body, uint32_t bodyLen, const char* header, uint32_t headerLen, void* userData) {
  MT_LOG_INFO(kRestModule, "[VConfApiCallBack_]...\n");
  // Cookies are stored whatever the HTTP code, and before the param is checked, so they are kept
  // even when the answer cannot be matched to a request.
  if (header != nullptr && headerLen != 0) {
    RestStoreCookies(header, headerLen, request != nullptr ? loWeibo_request_host(request) : nullptr);
  }
  // Takes ownership before the first return that follows, so the param is released on every path.
  // The client must not use or free userData afterwards.
  std::unique_ptr<TRestCallbackParam, TVconfParamFree> param(static_cast<TRestCallbackParam*>(userData));
  if (param == nullptr) {
    MT_LOG_ERROR(kRestModule, "[VConfApiCallBack_] : pParam = NULL: Error! return!");
    return;
  }
  // The last barrier: std exceptions stop here and do not unwind into the client's network thread.
  // It logs only, since an answer may already have been posted.
  try {
    VconfHandleAnswer(*param, httpCode, body, bodyLen);
  } catch (const std::exception& e) {
    MT_LOG_ERROR(kRestModule, "[VConfApiCallBack_] strEventId[%s] failed [%s]", param->strEventId.c_str(),
                 e.what());
  }
}

void ApiCallBack_Operation(loWeibo_request* request, int /*transferError*/, uint32_t httpCode, const char* body,
                           uint32_t bodyLen, const char* header, uint32_t headerLen, void* userData) {
  // Unlike the room callback, this one keeps cookies only from a 201 answer. A null request passes
  // a null host.
  if (httpCode == 201 && header != nullptr && headerLen != 0) {
    RestStoreCookies(header, headerLen, request != nullptr ? loWeibo_request_host(request) : nullptr);
  }
  // Holds the param until OpsHandleAnswer is done, because the event id, the route and the
  // feedback's text are all read from it.
  std::unique_ptr<TRestCallbackParam, TVconfParamFree> param(static_cast<TRestCallbackParam*>(userData));
  if (param == nullptr) {
    MT_LOG_ERROR(kRestModule, "[ApiCallBack_Operation] : pParam = NULL: Error! return!");
    return;
  }
  // Catches what escapes OpsHandleAnswer's own try, such as an exception from the logging, the XML
  // branch or a failure post.
  try {
    OpsHandleAnswer(*param, httpCode, body, bodyLen);
  } catch (const std::exception& e) {
    MT_LOG_ERROR(kRestModule, "[ApiCallBack_Operation] strEventId[%s] failed [%s]", param->strEventId.c_str(),
                 e.what());
  }
}
