// The request rows of recordings, conference terminals, the virtual-meeting-
// room API and the operations API.
//
// Where the platform gives no path, method or parameter names, the choice is
// ours and marked "our design" below, in the style of the other rows: the
// meeting API's structured parameters as the JSON text of the request record
// in the form field "params", ids as the last path segment or as a query
// field. The operations API takes the account token in the header
// "X-Account-Token" only (never in the query).

#include "rest_requests.h"

#include <sys/stat.h>

#include <string>

#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "structrest.pb.h"

namespace {

// The largest attachment a feedback uploads.
constexpr off_t kVconfUploadMaxBytes = 20 * 1024 * 1024;

// The conference id of a TString body as the query field "conf_id" (our design).
bool VconfConfIdParams(const CMtMsg& request, TRestRequestParts& parts) {
  const auto* id = request.GetBody<mt::TString>(0);
  if (id == nullptr || id->value().empty()) {
    parts.strError = "no conference id";
    return false;
  }
  parts.vecFields.emplace_back("conf_id", id->value());
  return true;
}

// Stop: the recording's id as the path's last segment, the conference and
// the mode as fields (our design).
bool VconfStopRecordParams(const CMtMsg& request, TRestRequestParts& parts) {
  const auto* stop = request.GetBody<mt::TMTStopRecord>(0);
  if (stop == nullptr || stop->recordid().empty()) {
    parts.strError = "no TMTStopRecord";
    return false;
  }
  parts.strPathId = stop->recordid();
  parts.vecFields.emplace_back("conf_id", stop->confid());
  parts.vecFields.emplace_back("recorder_mode", std::to_string(stop->emrecordmode()));
  return true;
}

// State change: the recording's id as the path's last segment, the record
// as "params" (our design).
bool VconfModifyRecordParams(const CMtMsg& request, TRestRequestParts& parts) {
  const auto* modify = request.GetBody<mt::TMTModifyRecordState>(0);
  if (modify == nullptr || modify->recordid().empty()) {
    parts.strError = "no TMTModifyRecordState";
    return false;
  }
  parts.strPathId = modify->recordid();
  return RequestsJsonParams(request, parts);
}

// Room list: "start", "count", "order" of an optional TMTVConfListReq.
bool VconfListParams(const CMtMsg& request, TRestRequestParts& parts) {
  if (request.GetBodyCount() == 0) return true;
  const auto* list = request.GetBody<mt::TMTVConfListReq>(0);
  if (list == nullptr) {
    parts.strError = "no TMTVConfListReq";
    return false;
  }
  parts.vecFields.emplace_back("count", std::to_string(list->count()));
  parts.vecFields.emplace_back("order", std::to_string(list->order()));
  parts.vecFields.emplace_back("start", std::to_string(list->start()));
  return true;
}

// Upload: the attachment named by the TMTFeedbackParam. Only a regular file
// (no link, device or folder) within the size cap is sent; the feedback's
// text is kept for the feedback request that follows.
bool VconfUploadParams(const CMtMsg& request, TRestRequestParts& parts) {
  const auto* feedback = request.GetBody<mt::TMTFeedbackParam>(0);
  if (feedback == nullptr || feedback->file_path().empty()) {
    parts.strError = "no file path";
    return false;
  }
  struct stat st {};
  if (::lstat(feedback->file_path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    parts.strError = "not a regular file";
    return false;
  }
  if (st.st_size > kVconfUploadMaxBytes) {
    parts.strError = "file too large";
    return false;
  }
  parts.strUploadFile = feedback->file_path();
  parts.bWholePath = true;
  parts.bTokenHeader = true;
  if (!feedback->content().empty()) {
    parts.pUserData = RestNewUserArray(feedback->content(), feedback->content().size() + 1);
    parts.emUserDataKind = ERestUserDataKind::kArray;
  }
  return true;
}

// Feedback: the feedback's text as "content" when a TMTFeedbackParam comes
// with it, and the uploaded file's record, when the log went first, as
// fields under its own names (our design). A feedback without a log upload
// is its TMTFeedbackParam alone. A request without a body ends a pending
// feedback (the terminal service sends it after every feedback answer):
// nothing is sent and nothing answered.
bool VconfFeedbackParams(const CMtMsg& request, TRestRequestParts& parts) {
  if (request.GetBodyCount() == 0) {
    parts.bNothingToSend = true;
    return false;
  }
  const mt::TMTUploadFileMsg* file = nullptr;
  const mt::TMTFeedbackParam* feedback = nullptr;
  for (uint32_t i = 0; i < request.GetBodyCount(); ++i) {
    if (file == nullptr) file = request.GetBody<mt::TMTUploadFileMsg>(i);
    if (feedback == nullptr) feedback = request.GetBody<mt::TMTFeedbackParam>(i);
  }
  if (file == nullptr && feedback != nullptr) {
    parts.vecFields.emplace_back("content", feedback->content());
    parts.bWholePath = true;
    parts.bTokenHeader = true;
    return true;
  }
  if (file == nullptr || file->file_id().empty()) {
    parts.strError = "no TMTUploadFileMsg";
    return false;
  }
  if (feedback != nullptr) parts.vecFields.emplace_back("content", feedback->content());
  parts.vecFields.emplace_back("file_id", file->file_id());
  parts.vecFields.emplace_back("file_name", file->file_name());
  parts.vecFields.emplace_back("file_type", file->file_type());
  parts.vecFields.emplace_back("extension_name", file->extension_name());
  parts.vecFields.emplace_back("file_size", file->file_size());
  parts.vecFields.emplace_back("upload_time", file->upload_time());
  parts.bWholePath = true;
  parts.bTokenHeader = true;
  return true;
}

using O = ERestRequestOwner;

constexpr TRestRequestRow kVconfRows[] = {
    // ---- recordings and a conference's terminals (meeting API; paths and
    // methods our design)
    {ev::Ev_MT_RestStartRecord_Req, O::kConference, 3, kWbHttpPost, "/api/v1/vc/recorders", &RequestsJsonParams,
     &ApiCallBack_Meeting, true, nullptr},
    {ev::Ev_MT_RestStopRecord_Req, O::kConference, 3, kWbHttpDelete, "/api/v1/vc/recorders/", &VconfStopRecordParams,
     &ApiCallBack_Meeting, true, nullptr},
    {ev::Ev_MT_RestGetRecordState_Req, O::kConference, 3, kWbHttpGet, "/api/v1/vc/recorders/", &RequestsIdParams,
     &ApiCallBack_Meeting, true, nullptr},
    {ev::Ev_MT_RestModifyRecordState_Req, O::kConference, 3, kWbHttpPut, "/api/v1/vc/recorders/",
     &VconfModifyRecordParams, &ApiCallBack_Meeting, true, nullptr},
    {ev::Ev_MT_RestGetRecordList_Req, O::kConference, 3, kWbHttpGet, "/api/v1/vc/recorders", &VconfConfIdParams,
     &ApiCallBack_Meeting, true, nullptr},
    {ev::Ev_MT_RestGetConfTerminalList_Req, O::kConference, 3, kWbHttpGet, "/api/v1/vc/mts", &VconfConfIdParams,
     &ApiCallBack_Meeting, true, nullptr},
    // ---- virtual meeting rooms (meeting API host)
    {ev::Ev_MT_RestCreateVirtualConf_Req, O::kMeeting, 3, kWbHttpPost, "/api/v1/mc/virtual_meeting_room",
     &RequestsJsonParams, &VConfApiCallBack_, true, nullptr},
    {ev::Ev_MT_RestGetVConfDetailInfo_Req, O::kMeeting, 3, kWbHttpGet, "/api/v1/mc/virtual_meeting_rooms/",
     &RequestsIdParams, &VConfApiCallBack_, true, nullptr},
    {ev::Ev_MT_RestGetVConfResource_Req, O::kMeeting, 3, kWbHttpGet, "/api/v1/mc/resources", &RequestsNoParams,
     &VConfApiCallBack_, true, nullptr},
    {ev::Ev_MT_RestGetVConfList_Req, O::kMeeting, 3, kWbHttpGet, "/api/v1/mc/virtual_meeting_rooms",
     &VconfListParams, &VConfApiCallBack_, true, nullptr},
    // ---- operations: the feedback's attachment, then the feedback (platform host)
    {ev::Ev_MT_RestUploadFile_Req, O::kOther, 1, kWbHttpPost, "/api/v1/ops/files/", &VconfUploadParams,
     &ApiCallBack_Operation, true, nullptr},
    {ev::Ev_MT_CreateTerminalFeedback_Req, O::kOther, 1, kWbHttpPost, "/api/v1/ops/mt/feedback/",
     &VconfFeedbackParams, &ApiCallBack_Operation, true, nullptr},
};

}  // namespace

std::span<const TRestRequestRow> RestVconfRequestRows() { return kVconfRows; }
