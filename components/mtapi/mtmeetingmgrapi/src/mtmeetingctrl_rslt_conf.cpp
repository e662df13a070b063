// IMtMeetingCtrl: the hand-written results of conferences, the platform's
// video-conference service, external conferences, feedback, share links and
// the personal meeting room (the table-driven ones are rows of
// tables/mg/handlers_rslt.tsv).

#include <cstring>
#include <string>

#include "mtapi/apiconv_erased.h"
#include "mtapi/mtapi_structs.h"
#include "mtapi_result_rows.h"
#include "mtlog/mtlog.h"
#include "mtmeetingctrl.h"
#include "mtmeetingctrl_rslt_heap.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "structim.pb.h"
#include "structrest.pb.h"

namespace {

using mtrslt::kSuccess;
constexpr char kConfSource[] = "mtmeetingctrl_rslt_conf";
// This has to be a macro: __LINE__ must expand where the log call stands, while a function would
// report its own line for each caller. The #undef at the end closes its scope.
#define MG_LOG(...) mtLogInfo(kConfSource, __LINE__, mtrslt::kModule, __VA_ARGS__)

// A created or updated conference (rows of the create, personal-room,
// booked-create and booked-update results): the error, then the conference
// and meeting ids, each cut at 32 bytes.
uint32_t PostConfIds(const IMtObject& obj, CMtMsg* msg, uint32_t event, const char* handler) {
  // Returns 1 once the event is posted and 0 when nothing was. The error is always the first datum
  // and the two ids the second, so the observer gets the same two lengths on success and on
  // failure.
  TRestErrorInfo_Api error{};
  if (!mtrslt::Error(msg, &error)) return 0;
  RestConfInfo_Api ids{};
  // On any other error id the two texts are not looked at, and the ids go out as the empty strings
  // the braces left.
  if (error.dwErrorid == kSuccess) {
    std::string conf, meeting;
    // Body 1 is the conference and body 2 the meeting. A success lacking either one posts nothing,
    // so the observer never sees half a pair.
    if (!mtrslt::Text(msg, 1, &conf) || !mtrslt::Text(msg, 2, &meeting)) return 0;
    mtrslt::PutText(ids.achConfId, sizeof ids.achConfId, conf);
    mtrslt::PutText(ids.achMeetingId, sizeof ids.achMeetingId, meeting);
  }
  // Logs the buffers and not the strings, so the line shows the ids as cut for the observer, or
  // empty ones after an error.
  MG_LOG("[CMtMeetingCtrl::%s] errorid=%d, confid=%s, meetingid=%s", handler, error.dwErrorid, ids.achConfId,
         ids.achMeetingId);
  (void)obj.PostMsgToObserver(event, &error, &ids, sizeof error, sizeof ids);
  return 1;
}

// A conference id notification: the text with its zero.
uint32_t PostConfIdText(const IMtObject& obj, CMtMsg* msg, uint32_t event, const char* handler) {
  std::string conf;
  // These notifications carry no error record, so the text is body 0; in the results above, body 0
  // is the error and the texts start at 1. The length posted counts the closing zero: an id of 5
  // characters goes out as 6 bytes, with no second datum.
  if (!mtrslt::Text(msg, 0, &conf)) return 0;
  MG_LOG("[CMtMeetingCtrl::%s] confid=%s ", handler, conf.c_str());
  (void)obj.PostMsgToObserver(event, conf.c_str(), nullptr, uint32_t(conf.size() + 1), 0);
  return 1;
}

// A result of the platform's video-conference service: the result, and the
// data body only when it says success.
template <class T>
uint32_t PostVConf(const IMtObject& obj, CMtMsg* msg, uint32_t event, const char* record, MtRsltConvFn conv) {
  // This service answers with its own head record instead of mt.TRestErrorInfo, so mtrslt::Error
  // does not fit. The message is dereferenced right here, hence the null test.
  const auto* head = msg ? msg->GetBody<mt::TMTVConfResult>(0) : nullptr;
  if (!head) return 0;
  TMTVConfResult_Api result{};
  (void)apierased::Pb2Api_TMTVConfResult(head, &result);
  // Allocated before success is known, because a failure also posts sizeof(T) bytes, all zero. The
  // heap is needed for size: TMTVConfList_Api alone is 260,904 bytes.
  mtrslt::HeapStruct<T> data;
  if (!data) return 0;
  if (head->success()) {
    // A success whose data body is missing posts nothing and returns 0; the struct is freed on the
    // way out.
    const google::protobuf::Message* body = mtrslt::Body(msg, 1, record);
    if (!body) return 0;
    (void)conv(body, data.get());
  }
  (void)obj.PostMsgToObserver(event, &result, data.get(), sizeof result, sizeof(T));
  return 1;
}

}  // namespace

// The log hook runs only on success and before the conversion, so a failed query posts event 4120
// with a zeroed struct and leaves no such line.
uint32_t IMtMeetingCtrl::OnRestGetBookConferenceInfoByID_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  // TMTBookConferenceInfo_Api: 1,306,728 bytes.
  return mtrslt::PostErrorAndHeapStruct<TMTBookConferenceInfo_Api, mt::TMTBookConferenceInfo>(
      *this, msg, 4120, &apierased::Pb2Api_TMTBookConferenceInfo, mtrslt::NoHook{},
      [](const mt::TMTBookConferenceInfo& rec) {
        // The record's text form, its password and key masked.
        MG_LOG("[CMtMeetingCtrl::OnRestGetBookConferenceInfoByID_Rsp]Proto2Struct before ptBookConferenceInfo_Mt=%s",
               mtrslt::Describe(rec).c_str());
      });
}

// The four handlers built on PostConfIds differ in the event number and in the name they pass. The
// name is needed because the helper's log line carries the helper's own line number, the same for
// all four.
uint32_t IMtMeetingCtrl::OnRestCreateConference_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  return PostConfIds(*this, msg, 4121, "OnRestCreateConference_Rsp");
}

uint32_t IMtMeetingCtrl::OnCreatePersonalMeetingRoomConf_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  // Logged before the message is read, so a call that then returns 0 still leaves a trace.
  MG_LOG("[CMtMeetingCtrl::OnCreatePersonalMeetingRoomConf_Rsp] ... ");
  return PostConfIds(*this, msg, 4163,
                     "OnCreatePersonalMeetingRoomConf_Rsp");
}

uint32_t IMtMeetingCtrl::OnRestCreateBookConference_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  return PostConfIds(*this, msg, 4164,
                     "OnRestCreateBookConference_Rsp");
}

uint32_t IMtMeetingCtrl::OnRestUpdateBookConference_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  return PostConfIds(*this, msg, 4166,
                     "OnRestUpdateBookConference_Rsp");
}

// Each of these notifications has the event number after its result's: 4121 and 4122 here, 4164
// and 4165 for a booked creation, 4166 and 4167 for a booked update.
uint32_t IMtMeetingCtrl::OnRestCreateConference_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  return PostConfIdText(*this, msg, 4122, "OnRestCreateConference_Ntf");
}

uint32_t IMtMeetingCtrl::OnRestCreateBookConference_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  return PostConfIdText(*this, msg, 4165, "OnRestCreateBookConference_Ntf");
}

uint32_t IMtMeetingCtrl::OnRestUpdateBookConference_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  return PostConfIdText(*this, msg, 4167, "OnRestUpdateBookConference_Ntf");
}

uint32_t IMtMeetingCtrl::OnRestGetConferenceList_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  return mtrslt::PostErrorAndHeapStruct<TMTInstantConferenceList_Api, mt::TMTInstantConferenceList>(
      *this, msg, 4124, &apierased::Pb2Api_TMTInstantConferenceList, mtrslt::NoHook{}, mtrslt::NoHook{},
      [](const TRestErrorInfo_Api&, const TMTInstantConferenceList_Api& list) {
        // This hook runs before the post whatever the error id, so a failed query logs count = 0,
        // total = 0 from the zeroed list.
        MG_LOG("[CMtMeetingCtrl::OnRestGetConferenceList_Rsp] count = %d, total = %d\n ", list.dwCount, list.dwTotal);
      });
}

uint32_t IMtMeetingCtrl::OnRestGetInstantConfInfoByID_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  // The preset runs before the error is examined, so after a failure the posted struct is zero
  // except for emSafeConf, which is 1.
  return mtrslt::PostErrorAndHeapStruct<TMTInstantConferenceInfo_Api, mt::TMTInstantConferenceInfo>(
      *this, msg, 4126, &apierased::Pb2Api_TMTInstantConferenceInfo, mtrslt::OpenMeeting{});
}

uint32_t IMtMeetingCtrl::OnGetAPIVersion_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  TRestErrorInfo_Api error{};
  if (!mtrslt::Error(msg, &error)) return 0;
  // Keep the space after the last escape: a hex escape takes in every hex digit that follows it,
  // so a digit or a letter from a to f placed there would change the byte.
  MG_LOG("[CMtMeetingCtrl::OnGetAPIVersion_Rsp]errorid\xef\xbc\x9a %d", error.dwErrorid);
  // At 56 bytes this struct can live on the stack, so the handler does without
  // PostErrorAndHeapStruct but keeps its contract: zeroes after an error, and nothing posted for a
  // success without body 1.
  TMTAPIVersionInfo_Api version{};
  if (error.dwErrorid == kSuccess) {
    const auto* rec = msg->GetBody<mt::TMTAPIVersionInfo>(1);
    if (!rec) return 0;
    (void)apierased::Pb2Api_TMTAPIVersionInfo(rec, &version);
    MG_LOG("[CMtMeetingCtrl::OnGetAPIVersion_Rsp]type\xef\xbc\x9a %s, version\xef\xbc\x9a %s, level\xef\xbc\x9a %d",
           version.achApitype, version.achVersion, version.dwApiLevel);
  }
  (void)PostMsgToObserver(4154, &error, &version, sizeof error, sizeof version);
  return 1;
}

uint32_t IMtMeetingCtrl::OnRestGetVConfDetailInfo_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  // T appears in no parameter of PostVConf, so it must be named here. The record name and the
  // converter must belong to the same type; the compiler cannot check that they agree.
  return PostVConf<TMTVConfDetailInfo_Api>(*this, msg, 4150, "mt.TMTVConfDetailInfo",
                                           &apierased::Pb2Api_TMTVConfDetailInfo);
}

uint32_t IMtMeetingCtrl::OnRestGetVConfList_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  return PostVConf<TMTVConfList_Api>(*this, msg, 4151, "mt.TMTVConfList", &apierased::Pb2Api_TMTVConfList);
}

uint32_t IMtMeetingCtrl::OnRestGetVConfResource_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  return PostVConf<TMTVConfResources_Api>(*this, msg, 4153, "mt.TMTVConfResources",
                                          &apierased::Pb2Api_TMTVConfResources);
}

uint32_t IMtMeetingCtrl::OnRestCreateAliConfRst_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  MG_LOG("[CMtMeetingCtrl::OnRestCreateAliConfRst_Ntf]... ");
  TCreateAliConfRst_Api rst{};
  const auto* ok = msg ? msg->GetBody<mt::TBOOL32>(0) : nullptr;
  const auto* code = msg ? msg->GetBody<mt::TU32>(1) : nullptr;
  const auto* third = msg ? msg->GetBody<mt::TU32>(2) : nullptr;
  std::string e164;
  // All four bodies are required whatever the flag in body 0 says. The text is read last, when the
  // three pointers have already shown that the message is not null.
  if (!ok || !code || !third || !mtrslt::Text(msg, 3, &e164)) return 0;
  rst.bSuccess = ok->value() ? 1 : 0;
  rst.dwErrorCode = code->value();
  // Passed on unchanged, and the one field the log line below leaves out.
  rst.dwValue = third->value();
  mtrslt::PutText(rst.achConfE164, sizeof rst.achConfE164, e164);
  MG_LOG("[CMtMeetingCtrl::OnRestCreateAliConfRst_Ntf]bSuccess:%d, errorcode:%d, achConfE164:%s", rst.bSuccess,
         rst.dwErrorCode, rst.achConfE164);
  (void)PostMsgToObserver(4155, &rst, nullptr, sizeof rst, 0);
  return 1;
}

uint32_t IMtMeetingCtrl::OnRestEndAliConfRst_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  MG_LOG("[CMtMeetingCtrl::OnRestEndAliConfRst_Ntf]... ");
  const auto* ok = msg ? msg->GetBody<mt::TBOOL32>(0) : nullptr;
  const auto* code = msg ? msg->GetBody<mt::TU32>(1) : nullptr;
  if (!ok || !code) return 0;
  // Held as a uint32_t because the variable itself is the payload: flag and code go out as two
  // separate data of 4 bytes each, not as one struct.
  const uint32_t success = ok->value() ? 1 : 0;
  const uint32_t error = code->value();
  MG_LOG("[CMtMeetingCtrl::OnRestEndAliConfRst_Ntf]bSuccess:%d, errorcode:%d", success, error);
  (void)PostMsgToObserver(4156, &success, &error, sizeof success, sizeof error);
  return 1;
}

uint32_t IMtMeetingCtrl::OnCreateTerminalFeedback_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* ok = msg ? msg->GetBody<mt::TBOOL32>(0) : nullptr;
  if (!ok) return 0;
  CreateTerFeedbackResult_Api rst{};
  rst.bSuccess = ok->value() ? 1 : 0;
  // Body 1 is tried as a plain number first, then as an error record. With the flag false and a
  // record whose errorid is 404, the observer gets 0 and 404; with no body 1 it gets 0 and 0. The
  // code can thus be 0 on a failure, and bSuccess alone tells the outcome.
  if (!rst.bSuccess) {
    // A refusal carries the platform's code; a failed transfer (an HTTP
    // error) the error record with the HTTP code. Either is a failure the
    // asker must learn of, with no code at all too.
    if (const auto* code = msg->GetBody<mt::TU32>(1)) {
      rst.dwErrorCode = code->value();
    } else if (const auto* error = msg->GetBody<mt::TRestErrorInfo>(1)) {
      rst.dwErrorCode = error->errorid();
    }
  }
  (void)PostMsgToObserver(4157, &rst, nullptr, sizeof rst, 0);
  return 1;
}

uint32_t IMtMeetingCtrl::OnRestGetConfNameVerify_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  // The record is fetched directly, not through mtrslt::Error, because the log line needs it in
  // its original form. It is the whole answer, posted alone for success and failure alike.
  const auto* rec = msg ? msg->GetBody<mt::TRestErrorInfo>(0) : nullptr;
  if (!rec) return 0;
  MG_LOG("[CMtMeetingCtrl::OnRestGetConfNameVerify_Rsp] errorInfo: %s ", mtrslt::Describe(*rec).c_str());
  TRestErrorInfo_Api error{};
  (void)apierased::Pb2Api_LoginPlatformAPIRsp(rec, &error);
  (void)PostMsgToObserver(4158, &error, nullptr, sizeof error, 0);
  return 1;
}

uint32_t IMtMeetingCtrl::OnGetShareConfLink_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  TRestErrorInfo_Api error{};
  if (!mtrslt::Error(msg, &error)) return 0;
  // The whole buffer is posted, 256 bytes however short the link is, and an empty string after an
  // error. A longer text is limited by the size given to PutText.
  char link[256] = {};
  if (error.dwErrorid == kSuccess) {
    std::string text;
    if (!mtrslt::Text(msg, 1, &text)) return 0;
    mtrslt::PutText(link, sizeof link, text);
    MG_LOG("[CMtMeetingCtrl::OnGetShareConfLink_Rsp]...");
  }
  (void)PostMsgToObserver(4159, &error, link, sizeof error, sizeof link);
  return 1;
}

uint32_t IMtMeetingCtrl::OnCreatePersonalMeetingRoom_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  MG_LOG("[CMtMeetingCtrl::OnCreatePersonalMeetingRoom_Rsp] ... ");
  TRestErrorInfo_Api error{};
  if (!mtrslt::Error(msg, &error)) return 0;
  TConfE164TemplateId room{};
  if (error.dwErrorid == kSuccess) {
    // The template id is body 1 and the E164 number body 2, the reverse of the order in the
    // struct's name. Both are strings, so a swap would compile and go unnoticed.
    std::string tpl, e164;
    if (!mtrslt::Text(msg, 1, &tpl) || !mtrslt::Text(msg, 2, &e164)) return 0;
    mtrslt::PutText(room.achConfE164, sizeof room.achConfE164, e164);
    mtrslt::PutText(room.achTemplateId, sizeof room.achTemplateId, tpl);
  }
  (void)PostMsgToObserver(4160, &error, &room, sizeof error, sizeof room);
  return 1;
}

#undef MG_LOG
