// The meeting API's further request rows: instant conferences, template
// parts, templates, booked conferences, the share link, the personal
// meeting room and the API version.
//
// Paths of the templates, booked conferences, personal meeting room and
// share link are the platform's resources. The methods, the paths of a
// template's parts, of an instant conference and of the API version, and
// every parameter are our design, in the style of the first meeting rows:
// an id as the path's last segment (a TString body), a record as the JSON
// text of the field "params"; a change of an existing resource takes the
// record alone (the client API's way: its own id names the resource) or the
// id as body 0 and the record as body 1. Templates and conferences may carry
// passwords and encryption keys, and every row sends the account token:
// all rows are secret.

#include <array>
#include <string>
#include <string_view>

#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "rest_meeting_api.h"
#include "rest_requests.h"
#include "structbase.pb.h"
#include "structrest.pb.h"

namespace {

// The id of body 0 with a fixed tail after it (a part of the resource).
template <const char* Tail>
bool MeetingReqIdTailParams(const CMtMsg& request, TRestRequestParts& parts) {
  if (!RequestsIdParams(request, parts)) return false;
  parts.strPathTail = Tail;
  return true;
}

constexpr char kMeetingReqSimple[] = "/simple";
constexpr char kMeetingReqInvitees[] = "/invite_members";
constexpr char kMeetingReqMix[] = "/mix";
constexpr char kMeetingReqVmp[] = "/vmp";
constexpr char kMeetingReqPoll[] = "/poll";
constexpr char kMeetingReqVips[] = "/vips";
constexpr char kMeetingReqLink[] = "/link";
constexpr char kMeetingReqVersion[] = "/version";

// A deletion keeps the id it was sent with for its answer.
bool MeetingReqDeleteParams(const CMtMsg& request, TRestRequestParts& parts) {
  if (!RequestsIdParams(request, parts)) return false;
  parts.pUserData = RestNewUserArray(parts.strPathId, parts.strPathId.size() + 1);
  parts.emUserDataKind = ERestUserDataKind::kArray;
  return true;
}

// The record's own id: the conference or template a change names.
const std::string& MeetingReqRecordId(const mt::TMTBookConference& record) { return record.confid(); }
const std::string& MeetingReqRecordId(const mt::TMTPeronalTemplate& record) { return record.templateid(); }
const std::string& MeetingReqRecordId(const mt::TMTCommonTemplate& record) { return record.templateid(); }

// A change of an existing resource. The client API sends the record alone
// (body 0): its own id goes into the path and the record becomes "params".
// An id (body 0, a TString) followed by the record (body 1) is taken too.
template <class Record>
bool MeetingReqChangeParams(const CMtMsg& request, TRestRequestParts& parts) {
  if (const auto* record = request.GetBody<Record>(0)) {
    CMtMsg id;
    mt::TString text;
    text.set_value(MeetingReqRecordId(*record));
    id.AddBody(text);
    if (!RequestsIdParams(id, parts)) return false;
    return RequestsJsonParams(request, parts);
  }
  if (!RequestsIdParams(request, parts)) return false;
  if (request.GetBody(1) == nullptr) {
    parts.strError = "no record";
    return false;
  }
  CMtMsg record;
  record.AddBody(*request.GetBody(1));
  return RequestsJsonParams(record, parts);
}

// The APIs whose version can be asked, in the order of EmAPIVersionType;
// the name becomes a path segment and is kept for the answer, so nothing
// else is taken.
constexpr std::array<std::string_view, 6> kMeetingReqApiNames = {"vc", "mc", "eqp", "system", "amc", "vrs"};

// The API is named by the request's TMTAPIVersionType (what the client API
// sends), or by its name in a TString.
bool MeetingReqApiVersionParams(const CMtMsg& request, TRestRequestParts& parts) {
  std::string api;
  if (const auto* type = request.GetBody<mt::TMTAPIVersionType>(0)) {
    const auto index = static_cast<size_t>(type->apitype());
    if (index >= kMeetingReqApiNames.size()) {
      parts.strError = "unknown api type";
      return false;
    }
    api = kMeetingReqApiNames[index];
  } else if (const auto* name = request.GetBody<mt::TString>(0)) {
    bool known = false;
    for (std::string_view one : kMeetingReqApiNames) known = known || name->value() == one;
    if (!known) {
      parts.strError = "unknown api name";
      return false;
    }
    api = name->value();
  } else {
    parts.strError = "no api name";
    return false;
  }
  parts.strPathId = api;
  parts.strPathTail = kMeetingReqVersion;
  parts.pUserData = RestNewUserArray(api, api.size() + 1);
  parts.emUserDataKind = ERestUserDataKind::kArray;
  return true;
}

using O = ERestRequestOwner;
using H = ERestRequestHost;

constexpr TRestRequestRow kMeetingRequestRows[] = {
    // ---- instant conferences and a personal template's parts
    {ev::Ev_MT_RestGetInstantConfInfoByID_Req, O::kConference, 3, kWbHttpGet, "/api/v1/mc/confs/",
     &RequestsIdParams, &ApiCallBack_Meeting, true, nullptr},
    {ev::Ev_MT_RestGetSimplePerTemplateByID_Req, O::kMeeting, 3, kWbHttpGet, "/api/v1/mc/personal_templates/",
     &MeetingReqIdTailParams<kMeetingReqSimple>, &ApiCallBack_Meeting, true, nullptr},
    {ev::Ev_MT_RestGetInviteMembersOfPerTemplate_Req, O::kMeeting, 3, kWbHttpGet, "/api/v1/mc/personal_templates/",
     &MeetingReqIdTailParams<kMeetingReqInvitees>, &ApiCallBack_Meeting, true, nullptr},
    {ev::Ev_MT_RestGetMixInfoOfPerTemplate_Req, O::kMeeting, 3, kWbHttpGet, "/api/v1/mc/personal_templates/",
     &MeetingReqIdTailParams<kMeetingReqMix>, &ApiCallBack_Meeting, true, nullptr},
    {ev::Ev_MT_RestGetVMPInfoOfPerTemplate_Req, O::kMeeting, 3, kWbHttpGet, "/api/v1/mc/personal_templates/",
     &MeetingReqIdTailParams<kMeetingReqVmp>, &ApiCallBack_Meeting, true, nullptr},
    {ev::Ev_MT_RestGetPollInfoOfPerTemplate_Req, O::kMeeting, 3, kWbHttpGet, "/api/v1/mc/personal_templates/",
     &MeetingReqIdTailParams<kMeetingReqPoll>, &ApiCallBack_Meeting, true, nullptr},
    {ev::Ev_MT_RestGetVIPInfoOfPerTemplate_Req, O::kMeeting, 3, kWbHttpGet, "/api/v1/mc/personal_templates/",
     &MeetingReqIdTailParams<kMeetingReqVips>, &ApiCallBack_Meeting, true, nullptr},
    // The version of one API (vc, mc, eqp, system, amc, vrs), on the meeting
    // host; its answers are the platform API's.
    {ev::Ev_MT_GetAPIVersion_Req, O::kMeeting, 1, kWbHttpGet, "/api/v1/", &MeetingReqApiVersionParams,
     &ApiCallBack_Meeting, true, nullptr, H::kMeetingHost},
    // ---- personal templates
    {ev::Ev_MT_RestGetPersonalTemplatesList_Req, O::kMeeting, 3, kWbHttpGet, "/api/v1/mc/personal_templates",
     &RequestsJsonParams, &ApiCallBack_Meeting, true, nullptr},
    {ev::Ev_MT_RestGetPerTemplateByID_Req, O::kMeeting, 3, kWbHttpGet, "/api/v1/mc/personal_templates/",
     &RequestsIdParams, &ApiCallBack_Meeting, true, nullptr},
    {ev::Ev_MT_RestCreatePersonalTemplate_Req, O::kMeeting, 3, kWbHttpPost, "/api/v1/mc/personal_templates",
     &RequestsJsonParams, &ApiCallBack_Meeting, true, nullptr},
    {ev::Ev_MT_RestModifyPersonalTemplate_Req, O::kMeeting, 3, kWbHttpPut, "/api/v1/mc/personal_templates/",
     &MeetingReqChangeParams<mt::TMTPeronalTemplate>, &ApiCallBack_Meeting, true, nullptr},
    {ev::Ev_MT_RestDeletePersonalTemplate_Req, O::kMeeting, 3, kWbHttpDelete, "/api/v1/mc/personal_templates/",
     &MeetingReqDeleteParams, &ApiCallBack_Meeting, true, nullptr},
    // ---- common templates
    {ev::Ev_MT_RestGetCommonTemplateList_Req, O::kMeeting, 3, kWbHttpGet, "/api/v1/mc/public_templates",
     &RequestsJsonParams, &ApiCallBack_Meeting, true, nullptr},
    {ev::Ev_MT_RestGetCommonTemplateByID_Req, O::kMeeting, 3, kWbHttpGet, "/api/v1/mc/public_templates/",
     &RequestsIdParams, &ApiCallBack_Meeting, true, nullptr},
    {ev::Ev_MT_RestCreateCommonTemplate_Req, O::kMeeting, 3, kWbHttpPost, "/api/v1/mc/public_templates",
     &RequestsJsonParams, &ApiCallBack_Meeting, true, nullptr},
    {ev::Ev_MT_RestModifyCommonTemplate_Req, O::kMeeting, 3, kWbHttpPut, "/api/v1/mc/public_templates/",
     &MeetingReqChangeParams<mt::TMTCommonTemplate>, &ApiCallBack_Meeting, true, nullptr},
    {ev::Ev_MT_RestDeleteCommonTemplate_Req, O::kMeeting, 3, kWbHttpDelete, "/api/v1/mc/public_templates/",
     &MeetingReqDeleteParams, &ApiCallBack_Meeting, true, nullptr},
    // ---- booked conferences
    {ev::Ev_MT_RestGetBookConferenceList_Req, O::kConference, 3, kWbHttpGet, "/api/v1/mc/booked_confs",
     &RequestsJsonParams, &ApiCallBack_Meeting, true, nullptr},
    {ev::Ev_MT_RestGetBookConferenceInfoByID_Req, O::kConference, 3, kWbHttpGet, "/api/v1/mc/booked_confs/",
     &RequestsIdParams, &ApiCallBack_Meeting, true, nullptr},
    {ev::Ev_MT_RestCreateBookConference_Req, O::kConference, 3, kWbHttpPost, "/api/v1/mc/booked_confs",
     &RequestsJsonParams, &ApiCallBack_Meeting, true, nullptr},
    {ev::Ev_MT_RestUpdateBookConference_Req, O::kConference, 3, kWbHttpPut, "/api/v1/mc/booked_confs/",
     &MeetingReqChangeParams<mt::TMTBookConference>, &ApiCallBack_Meeting, true, nullptr},
    {ev::Ev_MT_RestDeleteBookConference_Req, O::kConference, 3, kWbHttpDelete, "/api/v1/mc/booked_confs/",
     &RequestsIdParams, &ApiCallBack_Meeting, true, nullptr},
    // The share link of a meeting, on the meeting host; its answers are the
    // platform API's.
    {ev::Ev_MT_GetShareConfLink_Req, O::kConference, 1, kWbHttpGet, "/api/v1/mc/meetings/",
     &MeetingReqIdTailParams<kMeetingReqLink>, &ApiCallBack_Meeting, true, nullptr, H::kMeetingHost},
    // ---- personal meeting room
    {ev::Ev_MT_RestCreatePersonalMeetingRoom_Req, O::kMeeting, 3, kWbHttpPost, "/api/v1/mc/personal_meeting_room",
     &RequestsJsonParams, &ApiCallBack_Meeting, true, nullptr},
    {ev::Ev_MT_RestModifyPersonalMeetingRoom_Req, O::kMeeting, 3, kWbHttpPut, "/api/v1/mc/personal_meeting_room/",
     &MeetingReqChangeParams<mt::TMTPeronalTemplate>, &ApiCallBack_Meeting, true, nullptr},
};

}  // namespace

std::span<const TRestRequestRow> RestMeetingRequestRows() { return kMeetingRequestRows; }
