// IMtMeetingCtrl: the requests written by hand (the table-driven ones are
// generated from tables/mg/commands_req.tsv): those whose argument has a
// rule of its own (the checked deletes, the null ids, the API version, the
// personal-room requests that take a null), those whose request posts twice
// (the meeting change) and those that log a record (the new personal
// template's fields, the changed personal template and the booked
// conferences in their redacted text form).
//
// Every request builds its records in the message itself (no copy of a
// record of several megabytes, the argument read in place) and answers the
// post's result: 0 posted, 1 no session binding, 10400010 the platform
// refused it. A text or struct argument the request needs answers 1 when it
// is null, nothing posted.

#include <cstdint>
#include <cstring>
#include <string>

#include "mtapi/apiconv_meeting.h"
#include "mtapi/apistruct_structim.h"
#include "mtapi/apistruct_structrest.h"
#include "mtlog/mtlog.h"
#include "mtmeetingctrl.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "structrest.pb.h"

namespace {

constexpr const char* kMgReqMdl = "MDL_MTAPI_MG";

// The observer events of the two delete results (a refused delete raises
// them itself).
constexpr uint32_t kEvDeletePersonalTemplateRsp = 4130;
constexpr uint32_t kEvDeleteCommonTemplateRsp = 4132;
// The error id of a request the object refused itself.
constexpr uint32_t kMgErrNullParameter = 1003;

// A message of one body of type T, the body made in the message (filled by
// the caller through the pointer it answers).
template <class T>
T* MgNewBody(CMtMsg& msg) {
  return static_cast<T*>(msg.AddNewBody(T::default_instance()));
}

// One TString body, its value set unless the text is null.
void MgAddText(CMtMsg& msg, const char* text) {
  auto* body = MgNewBody<mt::TString>(msg);
  if (text != nullptr) body->set_value(text);
}

uint32_t MgPostText(const IMtObject& obj, const char* name, const char* text) {
  CMtMsg msg;
  msg.SetMsgId(name);
  MgAddText(msg, text);
  return obj.PostMsgToDispatch(msg);
}

// A conference id request: its INFO line, then the id as a text; a null id
// is refused (1, an ERROR line, nothing posted).
uint32_t MgPostConfId(const IMtObject& obj, const char* method, const char* name, const char* id) {
  MT_LOG_INFO(kMgReqMdl, "[CMtMeetingCtrl::%s] ", method);
  if (id == nullptr) {
    mtLogError(kMgReqMdl, "[CMtMeetingCtrl::%s] pchConfID is null,return  ", method);
    return 1;
  }
  return MgPostText(obj, name, id);
}

// A refused delete: the error result the platform's answer would raise.
uint32_t MgPostNullDelete(const IMtObject& obj, uint32_t event, const char* text) {
  TRestErrorInfo_Api err;
  std::memset(&err, 0, sizeof err);
  err.dwErrorid = kMgErrNullParameter;
  std::strncpy(err.achErrorinfo, text, sizeof err.achErrorinfo - 1);
  return obj.PostMsgToObserver(event, &err, nullptr, sizeof err, 0);
}

// One struct's record, converted in the message and posted; its text form
// in a DEBUG line where `debugLine` (a format of one %s) is given. A
// personal template is the newer service's record.
template <class Api, class Rec>
uint32_t MgPostRecord(const IMtObject& obj, const char* name, const Api* arg, int (*conv)(const Api*, Rec*),
                      const char* debugLine) {
  CMtMsg msg;
  msg.SetMsgId(name);
  auto* rec = MgNewBody<Rec>(msg);
  (void)conv(arg, rec);
  if (debugLine != nullptr) mtLogDebug(kMgReqMdl, debugLine, DescribeRecord(*rec, {.single_line = true}).c_str());
  return obj.PostMsgToDispatch(msg);
}

uint32_t MgPostPersonalTemplate(const IMtObject& obj, const char* name, const TMTPeronalTemplate_Api* tpl,
                                const char* debugLine) {
  return MgPostRecord(obj, name, tpl, &Api2Pb_CreatePersonalTemplate, debugLine);
}

uint32_t MgPostBookConference(const IMtObject& obj, const char* name, const TMTBookConference_Api* conf,
                              const char* debugLine) {
  return MgPostRecord(obj, name, conf, &Api2Pb_TMTBookConference, debugLine);
}

}  // namespace

// ---- meetings ---------------------------------------------------------------------

// Two posts from the one struct: the meeting's change, then its
// participants, whatever the first post answered. The first post's failure
// is the answer when it failed (a change that never left is not reported as
// sent), else the second's answer.
uint32_t IMtMeetingCtrl::RestModifyMeetingReq(const TMTModifyMeeting_Api* a0) {
  if (a0 == nullptr) return 1;
  CMtMsg meeting;
  meeting.SetMsgId(ev::Ev_MT_BLL_RestModifyMeeting_Req);
  CMtMsg participants;
  participants.SetMsgId(ev::Ev_MT_BLL_RestModifyMeetingParticipants_Cmd);
  (void)Api2Pb_TMTModifyMeeting(a0, MgNewBody<mt::TMTModifyMeeting>(meeting),
                                MgNewBody<mt::TMTModifyMeetingParticipants>(participants));
  const uint32_t first = PostMsgToDispatch(meeting);
  const uint32_t second = PostMsgToDispatch(participants);
  return first != 0 ? first : second;
}

// ---- templates -----------------------------------------------------------------------

uint32_t IMtMeetingCtrl::RestAddPersonalTemplateReq(const TMTPerTemplate_Api* a0) {
  if (a0 == nullptr) return 1;
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_BLL_RestAddPersonalTemplate_Req);
  (void)Api2Pb_TMTPerTemplate(a0, MgNewBody<mt::TMTPerTemplate>(msg));
  MT_LOG_INFO(kMgReqMdl, "[CMtMeetingCtrl::RestAddPersonalTemplateReq]:  emMeetingsafe = %d", a0->emMeetingSafe);
  MT_LOG_INFO(kMgReqMdl, "[CMtMeetingCtrl::RestAddPersonalTemplateReq]:  emClosedMeeting = %d", a0->emClosedMeeting);
  MT_LOG_INFO(kMgReqMdl, "[CMtMeetingCtrl::RestAddPersonalTemplateReq]:  emEncryptedtype = %d", a0->emEncryptedType);
  MT_LOG_INFO(kMgReqMdl, "[CMtMeetingCtrl::RestAddPersonalTemplateReq]:  tMTPerTemplate.tSatellite.bEnable = %d",
              a0->tSatellite.bEnable);
  const std::string multicast(a0->tSatellite.achMulticastAddr,
                              strnlen(a0->tSatellite.achMulticastAddr, sizeof a0->tSatellite.achMulticastAddr));
  MT_LOG_INFO(kMgReqMdl, "[CMtMeetingCtrl::RestAddPersonalTemplateReq]:  tMTPerTemplate.tSatellite.achMulticastAddr = %s",
              multicast.c_str());
  MT_LOG_INFO(kMgReqMdl, "[CMtMeetingCtrl::RestAddPersonalTemplateReq]:  tMTPerTemplate.tSatellite.dwPort = %d",
              int(a0->tSatellite.dwPort));
  MT_LOG_INFO(kMgReqMdl, "[CMtMeetingCtrl::RestAddPersonalTemplateReq]:  tMTPerTemplate.tSatellite.dwReturnNum = %d",
              int(a0->tSatellite.dwReturnNum));
  MT_LOG_INFO(kMgReqMdl, "[CMtMeetingCtrl::RestAddPersonalTemplateReq]:  tMTPerTemplate.tMixInfo.bEnable = %d",
              a0->tMixInfo.bEnable);
  MT_LOG_INFO(kMgReqMdl, "[CMtMeetingCtrl::RestAddPersonalTemplateReq]:  tMTPerTemplate.tMixInfo.emMode = %d",
              a0->tMixInfo.emMode);
  MT_LOG_INFO(kMgReqMdl, "[CMtMeetingCtrl::RestAddPersonalTemplateReq]:  tMTPerTemplate.tMixInfo.dwMixMemberCount = %d",
              int(a0->tMixInfo.dwMixMemberCount));
  return PostMsgToDispatch(msg);
}

// A null template is no request: 0, nothing logged or posted.
uint32_t IMtMeetingCtrl::RestCreatePersonalTemplateReq(const TMTPeronalTemplate_Api* a0) {
  if (a0 == nullptr) return 0;
  return MgPostPersonalTemplate(*this, ev::Ev_MT_BLL_RestCreatePersonalTemplate_Req, a0, nullptr);
}

uint32_t IMtMeetingCtrl::RestModifyPersonalTemplateReq(const TMTPeronalTemplate_Api* a0) {
  if (a0 == nullptr) return 0;
  return MgPostPersonalTemplate(*this, ev::Ev_MT_BLL_RestModifyPersonalTemplate_Req, a0,
                                "[CMtMeetingCtrl::RestModifyPersonalTemplateReq] [%s]");
}

// A null or empty id: the failed delete's result to the observer (its
// answer), nothing to the bus.
uint32_t IMtMeetingCtrl::RestDeletePersonalTemplateReq(const char* a0) {
  if (a0 == nullptr || a0[0] == '\0') {
    mtLogError(kMgReqMdl, "[CMtMeetingCtrl::RestDeletePersonalTemplateReq] TemplateID is null or 0x0000");
    return MgPostNullDelete(*this, kEvDeletePersonalTemplateRsp, "pchTemplateID is null");
  }
  MT_LOG_INFO(kMgReqMdl, "[CMtMeetingCtrl::RestDeletePersonalTemplateReq] pchTemplateID [%s]", a0);
  return MgPostText(*this, ev::Ev_MT_BLL_RestDeletePersonalTemplate_Req, a0);
}

uint32_t IMtMeetingCtrl::RestDeleteCommonTemplateReq(const char* a0) {
  if (a0 == nullptr || a0[0] == '\0') {
    mtLogError(kMgReqMdl, "[CMtMeetingCtrl::RestDeleteCommonTemplateReq] pchTemplateKey is null or 0x0000");
    return MgPostNullDelete(*this, kEvDeleteCommonTemplateRsp, "pchTemplateKey is null");
  }
  return MgPostText(*this, ev::Ev_MT_BLL_RestDeleteCommonTemplate_Req, a0);
}

// ---- conferences by id -------------------------------------------------------------------

uint32_t IMtMeetingCtrl::RestGetBookConferenceInfoByIDReq(const char* a0) {
  return MgPostConfId(*this, "RestGetBookConferenceInfoByIDReq", ev::Ev_MT_BLL_RestGetBookConferenceInfoByID_Req, a0);
}

uint32_t IMtMeetingCtrl::RestGetConferenceInfoByIDReq(const char* a0) {
  return MgPostConfId(*this, "RestGetConferenceInfoByIDReq", ev::Ev_MT_BLL_RestGetConferenceInfoByID_Req, a0);
}

// ---- the API version ---------------------------------------------------------------------

// Only a type of the schema's enumeration (0-5) is asked for; another one
// answers 1, nothing posted.
uint32_t IMtMeetingCtrl::GetAPIVersionReq(const uint32_t* a0) {
  if (a0 == nullptr) return 1;
  const uint32_t type = *a0;
  if (!mt::EmAPIVersionType_IsValid(int(type))) {
    mtLogWarn(kMgReqMdl, "[CMtMeetingCtrl::GetAPIVersionReq] type %u is no API version type, not sent", type);
    return 1;
  }
  MT_LOG_INFO(kMgReqMdl, "[CMtMeetingCtrl::GetAPIVersionReq]type: %d", int(type));
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_BLL_GetAPIVersion_Req);
  MgNewBody<mt::TMTAPIVersionType>(msg)->set_apitype(static_cast<mt::EmAPIVersionType>(type));
  return PostMsgToDispatch(msg);
}

// ---- the personal meeting room -----------------------------------------------------------

uint32_t IMtMeetingCtrl::RestCreatePersonalMeetingRoomReq(const TMTPeronalTemplate_Api* a0) {
  MT_LOG_INFO(kMgReqMdl, "[CMtMeetingCtrl::RestCreatePersonalMeetingRoomReq] ... ");
  if (a0 == nullptr) return 0;
  return MgPostPersonalTemplate(*this, ev::Ev_MT_BLL_RestCreatePersonalMeetingRoom_Req, a0, nullptr);
}

uint32_t IMtMeetingCtrl::RestModifyPersonalMeetingRoomReq(const TMTPeronalTemplate_Api* a0) {
  MT_LOG_INFO(kMgReqMdl, "[CMtMeetingCtrl::RestModifyPersonalMeetingRoomReq] ... ");
  if (a0 == nullptr) return 0;
  return MgPostPersonalTemplate(*this, ev::Ev_MT_BLL_RestModifyPersonalMeetingRoom_Req, a0, nullptr);
}

// A null text goes as a body without a value.
uint32_t IMtMeetingCtrl::RestGetPersonalMeetingRoomReq(const char* a0) {
  MT_LOG_INFO(kMgReqMdl, "[CMtMeetingCtrl::RestGetPersonalMeetingRoomReq] ... ");
  return MgPostText(*this, ev::Ev_MT_BLL_RestGetPersonalMeetingRoom_Req, a0);
}

// The template id, then the conference name; a null one goes as a body
// without a value.
uint32_t IMtMeetingCtrl::RestCreatePersonalMeetingRoomConfReq(const char* a0, const char* a1) {
  MT_LOG_INFO(kMgReqMdl, "[CMtMeetingCtrl::RestCreatePersonalMeetingRoomConfReq] ... ");
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_BLL_RestCreatePersonalMeetingRoomConf_Req);
  MgAddText(msg, a0);
  MgAddText(msg, a1);
  return PostMsgToDispatch(msg);
}

// ---- booked conferences --------------------------------------------------------------------

uint32_t IMtMeetingCtrl::RestCreateBookConferenceReq(const TMTBookConference_Api* a0) {
  if (a0 == nullptr) return 1;
  MT_LOG_INFO(kMgReqMdl, "[CMtMeetingCtrl::RestCreateBookConferenceReq] ");
  return MgPostBookConference(*this, ev::Ev_MT_BLL_RestCreateBookConference_Req, a0,
                              "[CMtMeetingCtrl::RestCreateBookConferenceReq] ptBookConference_Mt = [%s]");
}

uint32_t IMtMeetingCtrl::RestUpdateBookConferenceReq(const TMTBookConference_Api* a0) {
  if (a0 == nullptr) return 1;
  MT_LOG_INFO(kMgReqMdl, "[CMtMeetingCtrl::RestUpdateBookConferenceReq] ");
  return MgPostBookConference(*this, ev::Ev_MT_BLL_RestUpdateBookConference_Req, a0,
                              "[CMtMeetingCtrl::RestUpdateBookConferenceReq] ptBookConference_Mt = [%s]");
}
