// The meeting requests: booking and changing meetings, free and locked rooms,
// the personal template and the conferences to create, where they go out in
// a form of their own.

#include <algorithm>
#include <cstdint>

#include "apiconv_custom.h"
#include "apiconv_util.h"
#include "mtapi/apiconv_meeting.h"
#include "structrest.pb.h"

namespace apicustom {

// The free-room query sends every place of both id lists, zeros included;
// the counts beside them are not read.
int Out_TMTQueryFreeRooms_Api_adwRooms(const TMTQueryFreeRooms_Api& src, mt::TMTQueryFreeRooms* dst) {
  for (const uint32_t id : src.adwRooms) dst->add_rooms(id);
  return 1;
}

int Out_TMTQueryFreeRooms_Api_adwRegionIds(const TMTQueryFreeRooms_Api& src, mt::TMTQueryFreeRooms* dst) {
  for (const uint32_t id : src.adwRegionIds) dst->add_regionids(id);
  return 1;
}

// The rooms to lock: as many ids as the count says, at most the 50 places
// (the count itself goes out as given).
int Out_TMTLockRooms_Api_adwRoomIds(const TMTLockRooms_Api& src, mt::TMTLockRooms* dst) {
  constexpr uint32_t kPlaces = sizeof(src.adwRoomIds) / sizeof(src.adwRoomIds[0]);
  const uint32_t n = std::min(src.dwRoomIdsCnt, kPlaces);
  for (uint32_t i = 0; i < n; ++i) dst->add_roomids(src.adwRoomIds[i]);
  return 1;
}

// A meeting to book sends all 500 participant places in order, the empty
// ones too, whatever the participant count holds.
int Out_TMTAddMeeting_Api_achParticipants(const TMTAddMeeting_Api& src, mt::TMTAddMeeting* dst) {
  for (const auto& participant : src.achParticipants) {
    apiconv::AssignText(dst->add_participants(), participant, sizeof(participant));
  }
  return 1;
}

int Out_TMTPerTemplate_Api_emMeetingSafe(const TMTPerTemplate_Api& src, mt::TMTPerTemplate* dst) {
  dst->set_meetingsafe(apiconv::OpenModeOrOpen(src.emMeetingSafe));
  return 1;
}

// A resolution outside its enumeration goes out as the automatic one (0).
int Out_TMTPerTemplate_Api_emResolution(const TMTPerTemplate_Api& src, mt::TMTPerTemplate* dst) {
  dst->set_resolution(mt::EmMtResolution_IsValid(src.emResolution) ? static_cast<mt::EmMtResolution>(src.emResolution)
                                                                   : mt::emMtResAuto);
  return 1;
}

int Out_TMTInstantConference_Api_emSafeConf(const TMTInstantConference_Api& src, mt::TMTInstantConference* dst) {
  dst->set_safeconf(apiconv::OpenModeOrOpen(src.emSafeConf));
  return 1;
}

int Out_TMTBookConference_Api_emSafeConf(const TMTBookConference_Api& src, mt::TMTBookConference* dst) {
  dst->set_safeconf(apiconv::OpenModeOrOpen(src.emSafeConf));
  return 1;
}

}  // namespace apicustom

int Api2Pb_TIfExistLockByFormkey(const char* formkey, mt::TIfExistLockByFormkey* dst) {
  if (formkey == nullptr || dst == nullptr) return 0;
  dst->set_formkey(formkey);
  return 1;
}

int Api2Pb_TMeetingUnlock(const char* meetingformkey, mt::TMeetingUnlock* dst) {
  if (meetingformkey == nullptr || dst == nullptr) return 0;
  dst->set_meetingformkey(meetingformkey);
  return 1;
}

int Api2Pb_TAppClearNotify(const char* notifytype, mt::TAppClearNotify* dst) {
  if (notifytype == nullptr || dst == nullptr) return 0;
  dst->set_notifytype(notifytype);
  return 1;
}

// The change goes out in two messages: the change record first, then the
// participants record with the first participants (the count clipped to the
// 500 places).
int Api2Pb_TMTModifyMeeting(const TMTModifyMeeting_Api* src, mt::TMTModifyMeeting* dst,
                            mt::TMTModifyMeetingParticipants* participants) {
  if (src == nullptr || dst == nullptr || participants == nullptr) return 0;
  const TMTModifyMeeting_Api& a = *src;
  dst->set_meetingid(a.dwMeetingId);
  apiconv::AssignText(dst->mutable_subject(), a.achSubject, sizeof(a.achSubject));
  apiconv::AssignText(dst->mutable_day(), a.achDay, sizeof(a.achDay));
  apiconv::AssignText(dst->mutable_startshorttime(), a.achStartShortTime, sizeof(a.achStartShortTime));
  apiconv::AssignText(dst->mutable_endshorttime(), a.achEndShortTime, sizeof(a.achEndShortTime));
  apiconv::AssignText(dst->mutable_phone(), a.achPhone, sizeof(a.achPhone));
  apiconv::AssignText(dst->mutable_mobile(), a.achMobile, sizeof(a.achMobile));
  constexpr uint32_t kPlaces = sizeof(a.achParticipants) / sizeof(a.achParticipants[0]);
  const uint32_t n = std::min(a.dwParticipantCnt, kPlaces);
  for (uint32_t i = 0; i < n; ++i) {
    apiconv::AssignText(participants->add_participants(), a.achParticipants[i], sizeof(a.achParticipants[i]));
  }
  apiconv::AssignText(dst->mutable_brief(), a.achBrief, sizeof(a.achBrief));
  dst->set_isvideomeeting(a.dwIsVideoMeeting);
  dst->set_isautocall(a.dwIsAutoCall);
  apiconv::AssignText(dst->mutable_templateid(), a.achTemplateId, sizeof(a.achTemplateId));
  dst->set_vroomid(a.dwVroomId);
  dst->set_notifytype(a.dwNotifyType);
  apiconv::AssignText(dst->mutable_meetingformkey(), a.achMeetingFormKey, sizeof(a.achMeetingFormKey));
  dst->set_issendsms(a.bIsSendSms != 0);
  return Api2Pb_TVMeetingParam(&a.tVMeetingParam, dst->mutable_vmeetingparam());
}
