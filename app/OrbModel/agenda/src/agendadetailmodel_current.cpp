// AgendaDetailModel, the current interface: loading a meeting by its meeting
// id, the share link and the booking's settings, the booking update, the
// deletion, the start at once and the join by telephone.
#include <algorithm>
#include <cstring>

#include "agendadetailmodel_private.h"
#include "mtapi/apistruct_structconf.h"
#include "mtc/ctrl/confctrl.h"
#include "mtc/ctrl/meetingctrl.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtc/platform/notification.h"
#include "orb/agenda/agendadetailmodel.h"

namespace orb {

namespace agendadetail_current {

using agendadetail_shared::logLine;
using agendadetail_shared::peerText;
using apirecords::copyField;
using apirecords::format;

// Gives null while there is no entity. Callers test the result and leave the request out in that
// case, so no reply follows.
CMeetingCtrl* meetingCtrl() { return MtEntityPtr() != nullptr ? MtEntityPtr()->GetMeetingCtrl() : nullptr; }
CConfCtrl* confCtrl() { return MtEntityPtr() != nullptr ? MtEntityPtr()->GetConfCtrl() : nullptr; }

constexpr int32_t kAccountTypeNiid = 5;   // emAddrNiid
constexpr int32_t kCreateConfByBook = 4;  // emCreateConfByBook
constexpr int32_t kResponseCustom = 3;    // emResponseCustom
constexpr size_t kShareLinkWidth = 256;   // the share link's carrier ("StringStruct")

}  // namespace agendadetail_current

// ---- loading

void AgendaDetailModel::initWithAgendaMeetingIdByNewInterface(std::string_view meetingId) {
  // Only the id is stored; nothing is sent until queryMeetingAgendaInfo is called, which reads it
  // back.
  setAgendaMeetingId(meetingId);
  isRegular_.store(false);
}

// The id is copied out under the lock first, so the request runs without the lock and its c_str
// stays valid for the whole call. The answer arrives later in restGetConferenceInfoByIDResponse.
void AgendaDetailModel::queryMeetingAgendaInfo() {
  const std::string id = agendaMeetingId();
  agendadetail_current::logLine("queryMeetingAgendaInfo");
  if (CMeetingCtrl* ctrl = agendadetail_current::meetingCtrl()) (void)ctrl->RestGetConferenceInfoByIDReq(id.c_str());
}

// Stores the raw record, fills the detail record and the lists from it, then tells the view. A
// video meeting also triggers two further requests, for the share link and for the booking's
// settings. An error leaves all earlier data as it was.
void AgendaDetailModel::restGetConferenceInfoByIDResponse(const Note& note) {
  using namespace agendadetail_current;
  const uint32_t error = agendadetail_shared::restErrorId(note);
  if (error != kSuccess) {
    logLine(format("restGetConferenceInfoByIDResponse:fail = %d", static_cast<int>(error)));
    raiseUpdate(false);
    return;
  }
  logLine("restGetConferenceInfoByIDResponse:success");
  auto info = apirecords::zeroedRecord<TMTConferenceInfo_Api>();
  // A missing record leaves the fresh one with its structure's defaults.
  if (!apirecords::readRecord(note, "TMTConferenceInfo_Api", info.get())) {
    resetToDefaults(*info);
  }
  // The raw record is kept besides the translated one because the booking update later sends back
  // many fields that the detail record does not hold.
  setTMTConferenceInfo(*info);

  std::shared_ptr<MeetingAgendaDetailData> data = detailForLoad();
  // A later load replaces the participants and rooms of the one before.
  fillFromConference(*info, *data, true);

  // Read once and kept, since it decides about two requests that lie on either side of the wipe
  // and the update.
  const bool video = data->isVideoMeeting();
  if (video) {
    // This text has to be taken before the wipe below, which ends the use of the local record.
    const std::string meetingId = peerText(info->achMeetingID);
    if (CMeetingCtrl* ctrl = meetingCtrl()) (void)ctrl->MGGetShareConfLinkReq(meetingId.c_str());
  }
  // The local record holds the meeting's password, so it is wiped before its memory is released.
  // The model's stored copy is not touched.
  agendadetail_shared::wipe(info.get());
  raiseUpdate(true);
  if (video) {
    // Comes from the detail record, where fillFromConference stored the conference id as the E.164
    // number. The request goes out after the update has been raised.
    const std::string e164 = data->meetingE164Text();
    if (CMeetingCtrl* ctrl = meetingCtrl()) (void)ctrl->RestGetBookConferenceInfoByIDReq(e164.c_str());
  }
}

// The adding form: members and rooms are put behind those already in the lists, while the loading
// path replaces them.
void AgendaDetailModel::translateTMTConferenceInfo(const TMTConferenceInfo_Api& info, MeetingAgendaDetailData& data) {
  fillFromConference(info, data, false);
}

// Writes the plain fields straight into data, builds both lists aside and publishes them under the
// lock at the end. With replace set the old entries go first; without it the new ones are added
// behind them.
void AgendaDetailModel::fillFromConference(const TMTConferenceInfo_Api& info, MeetingAgendaDetailData& data,
                                           bool replace) {
  using namespace agendadetail_current;
  using agendadetail_shared::flagOf;
  data.setSubject(peerText(info.achName));
  data.setStartTime(peerText(info.achStartTime));
  data.setEndTime(peerText(info.achEndTime));
  data.setConfID(peerText(info.achConfID));
  // The conference id is used a second time as the E.164 number, which the share link check and
  // the join by telephone read.
  data.setMeetingE164(peerText(info.achConfID));
  data.setOrganizer(peerText(info.tConfInitiator.achName));
  data.setOrganizerNiid(peerText(info.tConfInitiator.achAccount));
  data.setPassword(agendadetail_shared::secretOf(info.achPassword));
  data.setIsVideoMeeting(flagOf(info.bVideoMeeting));
  data.setMeetingDuration(info.dwDuration);
  data.setMeetingID(peerText(info.achMeetingID));
  data.setIsInitMute(flagOf(info.bInitmute));
  // A duration of 0 stands for a meeting that someone ends by hand. The booking update writes the
  // same 0 back for such a meeting.
  if (info.dwDuration == 0) data.setIsManualend(true);
  data.setStatus(static_cast<uint32_t>(info.emState));
  data.setBrief(peerText(info.achBrief));
  data.setIsEnableAudience(flagOf(info.bEnableAudience));

  const std::shared_ptr<const ContactData> user = OrbModel::getLoginUserContactData();
  const std::string organizerNiid = data.organizerNiidText();
  // The organizer gets a response type of their own. restGetParticipants tests for this value and
  // then leaves it alone. Without a logged-in user, or without a niid, the type stays as it is.
  if (user && user->niid.has_value() && *user->niid == organizerNiid) participatResponseType_.store(kResponseCustom);

  // The members and rooms are made before the lists are touched, so that a
  // view never sees a half-made list.
  std::vector<ParticipantDataPtr> participants;
  // The count comes from the reply, so it is limited to the size of the array before it is used as
  // an index bound. A count of 0 gives an empty list.
  const size_t members = std::min<size_t>(info.dwMemberNum, std::size(info.atMembers));
  participants.reserve(members);
  for (size_t i = 0; i < members; ++i) {
    auto p = std::make_shared<ParticipantData>();
    translateInviteMember(info.atMembers[i], *p, organizerNiid);
    participants.push_back(std::move(p));
  }
  std::vector<MeetingRoomDataPtr> rooms;
  const size_t roomCount = std::min<size_t>(info.dwRoomNum, std::size(info.atRooms));
  rooms.reserve(roomCount);
  for (size_t i = 0; i < roomCount; ++i) {
    auto r = std::make_shared<MeetingRoomData>();
    translateTMTMeetingRoom(info.atRooms[i], *r);
    rooms.push_back(std::move(r));
  }
  // The lock is taken only once the lists are complete. The mutex is not recursive, so nothing
  // called from here to the end may use a getter that locks it again. Clearing and inserting share
  // one lock, and a reader finds either the old list or the new one.
  std::lock_guard<std::mutex> guard(agendaDetailCondition_);
  if (replace) {
    participantsArray_.clear();
    meetingRoomNameArray_.clear();
  }
  participantsArray_.insert(participantsArray_.end(), participants.begin(), participants.end());
  meetingRoomNameArray_.insert(meetingRoomNameArray_.end(), rooms.begin(), rooms.end());
}

void AgendaDetailModel::translateTMTMeetingRoom(const TMTMeetingRoom_Api& room, MeetingRoomData& data) {
  data.setRoomId(static_cast<int32_t>(room.dwId));
  data.setName(agendadetail_shared::peerText(room.achName));
  data.setRegionName(agendadetail_shared::peerText(room.achRegionName));
}

// ---- the share link and the booking's settings

void AgendaDetailModel::getShareConfLinkResponse(const Note& note) {
  using namespace agendadetail_current;
  std::shared_ptr<MeetingAgendaDetailData> data = meetingAgendaDetailData();
  // These tests come before the error is read: an answer for a model that is not the first to
  // respond, or that has no detail record or number yet, is dropped without a log line, whether it
  // succeeded or not.
  if (!viewControllerIsFirstResponse() || !data || data->meetingE164Text().empty()) return;
  logLine("AgendaDetailModel:getShareConfLinkResponse");
  const uint32_t error = agendadetail_shared::restErrorId(note);
  if (error != kSuccess) {
    logLine(format("getShareConfLinkResponse:fail=%d", static_cast<int>(error)));
    return;
  }
  logLine("getShareConfLinkResponse:success");
  std::string text = apirecords::carriedText(note, "StringStruct", kShareLinkWidth);
  // A link cut at the carrier's width can end in the middle of a multi-byte character; shortening
  // it to the valid prefix drops such a rest.
  text.resize(ValidUtf8PrefixLength(text));
  logLine(format("getShareConfLinkResponse:shareConfLink=%s", text.c_str()));
  // Leaves before the update is raised too, so a repeated answer does not redraw the view.
  if (!data->shareConfLinkStringText().empty()) return;  // a record keeps the link it has
  data->setShareConfLinkString(text);
  raiseUpdate(true);
}

// Keeps the booking's settings for a later updateAgendaToTMTBookConference. No callback is raised
// on success or failure, since nothing in the detail record changes.
void AgendaDetailModel::restGetBookConferenceInfoByIDResponse(const Note& note) {
  using namespace agendadetail_current;
  logLine("restGetBookConferenceInfoByIDResponse");
  if (agendadetail_shared::restErrorId(note) != kSuccess) {
    logLine("restGetBookConferenceInfoByIDResponse:failed");
    return;
  }
  logLine("restGetBookConferenceInfoByIDResponse:success");
  auto info = apirecords::zeroedRecord<TMTBookConferenceInfo_Api>();
  // As with the conference, a missing record is replaced by the defaults, and those are what gets
  // stored.
  if (!apirecords::readRecord(note, "TMTBookConferenceInfo_Api", info.get())) {
    resetToDefaults(*info);
  }
  setTMTBookConferenceInfo(*info);
  agendadetail_shared::wipe(info.get());
}

// ---- the booking update

void AgendaDetailModel::updateMeetingAgendaInfoWithCreateAgendaModel(const AgendaUpdateForm& form) {
  using namespace agendadetail_current;
  // Builds a complete request from the form and the stored records, sends it and wipes it, as it
  // carries the password. The outcome comes back through restUpdateBookConferenceResponse.
  logLine("updateMeetingAgendaInfoWithCreateAgendaModel");
  auto record = apirecords::zeroedRecord<TMTBookConference_Api>();
  record->emSafeConf = 1;
  updateAgendaToTMTBookConference(*record, form);
  if (CMeetingCtrl* ctrl = meetingCtrl()) (void)ctrl->RestUpdateBookConferenceReq(record.get());
  agendadetail_shared::wipe(record.get());
}

// Merges three sources: the form gives what the user can edit, the loaded conference most of the
// technical settings, and the booking record the mixing, layout, polling and recording parts. A
// new field in the request must be taken from one of them, or it is sent as zero.
void AgendaDetailModel::updateAgendaToTMTBookConference(TMTBookConference_Api& r, const AgendaUpdateForm& form) const {
  using namespace agendadetail_current;
  // Both are private copies, so no lock is held while the request is filled. The loading path must
  // have stored the meeting before, or the values below are only the initial ones.
  const std::unique_ptr<TMTConferenceInfo_Api> conf = tMTConferenceInfo();
  const std::unique_ptr<TMTBookConferenceInfo_Api> book = tMTBookConferenceInfo();
  // A form without data is replaced by an empty object, so the lines below need no null tests.
  const std::shared_ptr<const CreateAgendaData> f =
      form.createAgendaData ? form.createAgendaData : std::make_shared<const CreateAgendaData>();

  copyField(r.achConfId, peerText(conf->achConfID), 64);
  copyField(r.achName, f->subjectText(), 128);
  copyField(r.achStartTime, f->startShortTimeText(), 32);
  copyField(r.achBrief, f->briefText(), 1500);
  std::memset(r.achMeetingFormKey, 0, sizeof r.achMeetingFormKey);
  // The duration is in minutes: 1 hour and 30 minutes give 1 * 60 + 30 = 90. A meeting ended by
  // hand sends 0 whatever the hour and minute say.
  r.dwDuration = f->isManualend() ? 0 : form.selectHour * 60 + form.selectMinute;
  r.dwBitrate = conf->dwBitrate;
  r.emCloseConf = conf->emCloseConf;
  r.emSafeConf = conf->emSafeConf;
  // The password comes from the form, not from the loaded conference, so a password edited by the
  // user takes effect.
  copyField(r.achPassword, f->password().reveal(), 128);
  r.emEncryptedType = conf->emEncryptedtype;
  r.emMeetingType = conf->emConfType;
  r.dwCallTimes = conf->dwCallTimes;
  r.dwCallInterval = conf->dwCallInterval;
  r.bCallChase = 1;
  r.bInitMute = f->isInitMute() ? 1 : 0;
  r.bInitSilence = conf->bInitSilence;
  r.emVidoQuality = conf->emVidoQuality;
  copyField(r.achEncryptedKey, peerText(conf->achEncryptedkey), 32);
  r.emDualMode = conf->emDualmode;
  r.bVoiceActivityDetection = conf->bVoiceActivityDetection;
  r.emCascadeMode = conf->emCascadeMode;
  r.bCascadeUpload = conf->bCascadeUpload;
  r.bCascadeReturn = conf->bCascadeReturn;
  r.dwCascadeReturnPara = conf->dwCascadeReturnPara;
  r.dwMaxJoinMt = conf->dwMaxJoinMt;
  r.bAutoEnd = conf->bAutoEnd;
  r.bPreoccpuyResouce = conf->bPreoccpuyResouce;
  r.tSpeaker = conf->tSpeaker;
  r.tChairman = conf->tChairman;
  r.bPublicConf = conf->bPublicConf;
  // Every format the meeting was loaded with goes back, not only the first.
  const size_t formats = std::min<size_t>(conf->dwVFormatNum, std::size(r.atVideoFormatList));
  // The limited number is sent, not the loaded one, so the count matches the entries copied below.
  r.dwVideoFormatCount = static_cast<uint32_t>(formats);
  for (size_t i = 0; i < formats; ++i) r.atVideoFormatList[i] = conf->atVideoFormatList[i];

  // Participants beyond the limit are left out of the request. With a form of 3 people and a
  // larger limit, 3 slots are written.
  const size_t members = std::min(form.participantArray.size(), kMaxUpdateMembers);
  size_t n = 0;
  for (size_t i = 0; i < members; ++i) {
    const ParticipantDataPtr& p = form.participantArray[i];
    TMTInviteMember_Api& m = r.atInviteMembers[n++];
    std::memset(static_cast<void*>(&m), 0, sizeof m);
    if (p) {
      copyField(m.achName, p->nameText(), 128);
      copyField(m.achAccount, p->niidText(), 64);
    }
    // The account field holds a niid, and the type has to say so for the account to be read
    // correctly.
    m.emAccountType = kAccountTypeNiid;
  }
  r.dwInviteMemberNum = static_cast<uint32_t>(n);

  // These parts come from the booking record, which arrives in its own reply after the conference.
  // Until then it holds its initial values.
  r.tMix = book->tMix;
  r.tVmp = book->tVmp;
  r.tPoll = book->tPoll;
  r.emCallMode = book->emCallMode;
  r.tRecordAttr = book->tRecordAttr;
  r.tDcsAttr = book->tDCSAttr;
  r.dwRealConfType = book->dwRealConfType;
  r.bEncryptedAuth = conf->bEncryptedAuth;
  r.emFecMode = conf->emFecMode;
  r.bDoubleFlow = conf->bDoubleFlow;
  r.bMuteFilter = conf->bMuteFilter;
  r.dwAnonymousMt = conf->dwAnonymousMt;
  // The conference copy holds a password and an encryption key; both copies are wiped once the
  // request has what it needs.
  agendadetail_shared::wipe(conf.get());
  agendadetail_shared::wipe(book.get());
}

void AgendaDetailModel::restUpdateBookConferenceResponse(const Note& note) {
  using namespace agendadetail_current;
  logLine("restUpdateBookConferenceResponse");
  const uint32_t error = agendadetail_shared::restErrorId(note);
  const bool ok = error == kSuccess;
  if (ok) {
    logLine("restUpdateBookConferenceResponse:success");
  } else {
    logLine(format("restUpdateBookConferenceResponse:fail=%d", static_cast<int>(error)));
  }
  // The callback hears of both outcomes. The detail record is not changed here, so a view that
  // wants the new values has to load the meeting again.
  if (auto block = modifyMeetingAgendaBlock()) block(ok);
}

// ---- deletion

void AgendaDetailModel::deleteMeetingAgenda() {
  // The meeting is named by the meeting id from the detail record, not by the numeric agenda id of
  // the older interface.
  std::shared_ptr<MeetingAgendaDetailData> data = meetingAgendaDetailData();
  const std::string id = data ? data->meetingIDText() : std::string();
  agendadetail_current::logLine("deleteMeetingAgenda");
  if (CMeetingCtrl* ctrl = agendadetail_current::meetingCtrl()) (void)ctrl->RestDeleteBookConferenceReq(id.c_str());
}

void AgendaDetailModel::restDeleteBookConferenceResponse(const Note& note) {
  using namespace agendadetail_current;
  logLine("restDeleteBookConferenceResponse");
  const uint32_t error = agendadetail_shared::restErrorId(note);
  const bool ok = error == kSuccess;
  if (ok) {
    logLine("restDeleteBookConferenceResponse:success");
  } else {
    logLine(format("restDeleteBookConferenceResponse:fail=%d", static_cast<int>(error)));
  }
  // The callback gets the error id besides the result. deleteMeetingResponse of the older
  // interface calls the same one, so a view needs a single handler for both.
  if (auto block = agendaDetailDeleteMeetingBlock()) block(ok, ok ? kSuccess : error);
}

// ---- start at once, join by telephone

void AgendaDetailModel::startNowMeetingAgenda(std::string_view meetingId) {
  using namespace agendadetail_current;
  (void)OrbModel::setCallProtocol(0);
  // The call protocol has already been set at this point, so that happens even when an empty id
  // ends the method here.
  if (meetingId.empty()) {
    logLine("_meetingAgendaDetailData.meetingID=NULL");
    return;
  }
  auto record = apirecords::zeroedRecord<TMTInstantConference_Api>();
  record->emSafeConf = 1;
  // Marks the new conference as one made from a booking; achVConfId then names that booking by its
  // meeting id.
  record->emVConfCreateType = kCreateConfByBook;
  copyField(record->achVConfId, meetingId, 64);
  // The id is stored before the request leaves, so code that runs on the answer can already read
  // it.
  OrbModel::setMeetingAgendaId(meetingId);
  if (CMeetingCtrl* ctrl = meetingCtrl()) (void)ctrl->RestCreateConferenceReq(record.get());
}

// The answer is only logged; no state changes and no callback is raised.
void AgendaDetailModel::restStartMeetingNowResponse(const Note&) {
  agendadetail_current::logLine("restStartMeetingNowResponse");
}

// Joins with the dial flag and the number set. The meeting's E.164 number is added when the detail
// record has one; otherwise the field stays empty in the zeroed record.
void AgendaDetailModel::joinMeetingByTelephoneNumber(std::string_view number) {
  using namespace agendadetail_current;
  auto record = apirecords::zeroedRecord<TMtJoinConfParam_Api>();
  std::shared_ptr<MeetingAgendaDetailData> data = meetingAgendaDetailData();
  const std::string e164 = data ? data->meetingE164Text() : std::string();
  if (!e164.empty()) copyField(record->achConfE164, e164, 32);
  record->bIsDial = 1;
  record->wCallRate = 0;
  copyField(record->achDialNum, number, 32);
  // Joining goes through the conference controller, while the other requests of this interface use
  // the meeting controller.
  if (CConfCtrl* ctrl = confCtrl()) (void)ctrl->JoinConfCmd(record.get());
}

}  // namespace orb
