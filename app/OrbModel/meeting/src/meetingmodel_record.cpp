// MeetingModel: recording by the platform (start, stop, pause and resume, the
// state and list queries and their answers) and the link to the data meeting
// (join, leave, end, drawing rights, the participants' data-meeting flags).
//
// The platform owns the recording; the model mirrors it in the meeting
// record's recordId, recordCurrentProgress and recordType. The data meeting
// is joined only from "not joined", and left or ended only while joined.
// Requests larger than a few kilobytes are built on the heap.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "meetingtext.h"
#include "mtapi/apistruct_structdcs.h"
#include "mtapi/apistruct_structim.h"
#include "mtapi/apistruct_structrest.h"
#include "mtc/ctrl/dcsctrl.h"
#include "mtc/ctrl/meetingctrl.h"
#include "mtlog/mtlog.h"
#include "orb/apirecords.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/modeldata.h"
#include "orb/timeutil.h"

namespace orb {

namespace meeting_record_local {

// TRestErrorInfo_Api: the platform's success.
constexpr uint32_t kRestSuccess = 1000;
// EmRecordType, EmPublishMode, EmRecordMode, EmRecordCmd.
constexpr int32_t kConferenceRecord = 1;
constexpr int32_t kPublishNone = 0;
constexpr int32_t kPublish = 1;
constexpr int32_t kRecordModeNone = 0;
constexpr int32_t kRecordModeRecord = 1;
constexpr int32_t kRecordModeLive = 2;
constexpr int32_t kRecordCmdPause = 1;
constexpr int32_t kRecordCmdContinue = 2;
// recordState: the last pause or resume request.
constexpr int32_t kStatePaused = 2;
constexpr int32_t kStateResumed = 3;
// recordStateChangeBlock actions.
constexpr int32_t kActionStarted = 0;
constexpr int32_t kActionStopped = 1;
// The request texts' widths in characters.
constexpr size_t kConfIdChars = 16;
constexpr size_t kVideoNameChars = 128;
constexpr size_t kRecordIdChars = 32;
constexpr size_t kDcsConfNumberChars = 32;
constexpr size_t kDcsOperConfNumberChars = 64;
constexpr size_t kDcsUserNumberChars = 32;
constexpr size_t kDcsUserNameChars = 256;
// The local time in the video name: "yyyyMMddHHmmss".
constexpr int32_t kVideoNameTimeFormat = 13;
// EmMtDcsConfType and the mode value the adapter turns into emConfModeAuto.
constexpr int32_t kDcsConfTypeP2P = 0;
constexpr int32_t kDcsConfTypeMcc = 1;
constexpr int32_t kDcsConfModeAuto = 2;
// DCSQuitConfReq: leaving the whole meeting, or only the data meeting.
constexpr uint32_t kDcsQuitWithConf = 0;
constexpr uint32_t kDcsQuitDataOnly = 1;
// A join refused with this code is not reported.
constexpr uint32_t kDcsJoinSilentError = 24001;
// EmDcsConnectErrCode: the connection to the data meeting was lost.
constexpr int32_t kDcsConfDisconnect = 3;
// dataMeetingStateBlock steps.
constexpr int32_t kDcsStepJoin = 0;
constexpr int32_t kDcsStepLeave = 1;
constexpr int32_t kDcsStepLost = 2;
constexpr int32_t kDcsStepEnded = 3;
// meetingMessageBlock: a participant entered or left the data meeting.
constexpr int32_t kMessageDcsMember = 11;
// The record list's and the user list's capacities.
constexpr size_t kRecordListMax = std::size(TMTRecordList_Api{}.atRecordlist);
constexpr size_t kDcsUserMax = std::size(TDCSGetUserList_Api{}.atUserlist);
static_assert(kRecordListMax == 8 && kDcsUserMax == 193);

using meetingtext::fieldText;
using meetingtext::formatText;
using meetingtext::setField;

using apirecords::zeroedRecord;

// A line of a failure the model gives up on: the console and the stack log
// at WARN (the text an argument, never the format).
void warnLine(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  MT_LOG_WARN("MDL_MTAPI_BS", "%s", text.c_str());
}

uint32_t restErrorOf(const MeetingModel::Note& note) {
  return MeetingModel::payloadOf<TRestErrorInfo_Api>(note, "TRestErrorInfo_Api").dwErrorid;
}

}  // namespace meeting_record_local

namespace mtgrec = meeting_record_local;

// ---- recording: answers

void MeetingModel::restStartRecordResult(const Note& note) {
  const uint32_t error = mtgrec::restErrorOf(note);
  const std::string recordId = apirecords::carriedText(note, "RecordId", mtgrec::kRecordIdChars + 1);
  logLine(mtgrec::formatText("MeetingModel restStartRecordResult: error %u, record id %s", unsigned(error),
                           recordId.c_str()));
  if (error != mtgrec::kRestSuccess) {
    startRecordErrorBlock_.raise(int64_t(error));
    return;
  }
  if (recordId.empty()) {
    getRecordList();
  } else {
    meetingDetailData_->setRecordId(recordId);
  }
  recordStateChangeBlock_.raise(mtgrec::kActionStarted, true);
}

void MeetingModel::restStopRecordResult(const Note& note) {
  const uint32_t error = mtgrec::restErrorOf(note);
  logLine(mtgrec::formatText("MeetingModel restStopRecordResult: error %u", unsigned(error)));
  const bool success = error == mtgrec::kRestSuccess;
  if (success) meetingDetailData_->setRecordId(std::nullopt);
  recordStateChangeBlock_.raise(mtgrec::kActionStopped, success);
}

void MeetingModel::restGetRecordStateResult(const Note& note) {
  const uint32_t error = mtgrec::restErrorOf(note);
  const auto state = apirecords::readLargeRecord<TMTRecordStateInfo_Api>(note, "TMTRecordStateInfo_Api");
  logLine(mtgrec::formatText("MeetingModel restGetRecordStateResult: error %u, state %d, progress %u", unsigned(error),
                           int(state->emRecordState), unsigned(state->dwCurrentProgress)));
  const bool success = error == mtgrec::kRestSuccess;
  if (success) {
    meetingDetailData_->setRecordCurrentProgress(int64_t(state->dwCurrentProgress));
    meetingDetailData_->setRecordType(state->emRecordState);
  }
  recordInfomationChangeBlock_.raise(success);
}

void MeetingModel::restModifyRecordStateResult(const Note& note) {
  const uint32_t error = mtgrec::restErrorOf(note);
  logLine(mtgrec::formatText("MeetingModel restModifyRecordStateResult: error %u, request %d", unsigned(error),
                           int(recordState())));
  recordStateChangeBlock_.raise(recordState(), error == mtgrec::kRestSuccess);
}

void MeetingModel::restGetRecordList(const Note& note) {
  const uint32_t error = mtgrec::restErrorOf(note);
  const auto list = apirecords::readLargeRecord<TMTRecordList_Api>(note, "TMTRecordList_Api");
  const size_t count = std::min<size_t>(list->dwRecordlistNum, mtgrec::kRecordListMax);
  logLine(mtgrec::formatText("MeetingModel restGetRecordList: error %u, count %u", unsigned(error),
                           unsigned(list->dwRecordlistNum)));
  if (!meetingDetailData_->isManager()) return;
  bool present = false;
  if (error == mtgrec::kRestSuccess) {
    recordListRetries_.store(0);
    if (count > 0) {
      const TMTRecordListMember_Api& first = list->atRecordlist[0];
      if (first.emRecordMode == mtgrec::kRecordModeNone || first.emRecordMode == mtgrec::kRecordModeLive) {
        logLine(mtgrec::formatText("MeetingModel restGetRecordList: record mode %d, no recording",
                                 int(first.emRecordMode)));
        return;
      }
      meetingDetailData_->setRecordId(mtgrec::fieldText(first.achRecordID));
      meetingDetailData_->setRecordCurrentProgress(int64_t(first.dwCurrentProgress));
      meetingDetailData_->setRecordType(first.emRecordState);
      present = true;
    } else {
      meetingDetailData_->setRecordId(std::string());
      meetingDetailData_->setRecordCurrentProgress(0);
      meetingDetailData_->setRecordType(0);
    }
  } else {
    // Asked again at once, but not without end: a platform that always
    // fails stops being asked after a few answers in a row.
    const int retries = recordListRetries_.fetch_add(1) + 1;
    if (retries <= kRecordListRetryMax) {
      logLine(mtgrec::formatText("MeetingModel restGetRecordList: asking again (%d of %d)", retries,
                               kRecordListRetryMax));
      (void)sendRecordListRequest();
    } else {
      mtgrec::warnLine(mtgrec::formatText("MeetingModel restGetRecordList: failed %d times in a row, not asked again",
                                          retries));
    }
  }
  recordInfomationChangeBlock_.raise(present);
}

void MeetingModel::restGetRecordListFinish(const Note& /*note*/) { logLine("MeetingModel restGetRecordListFinish"); }

// ---- recording: requests

void MeetingModel::startRecordWithPublishMode(bool publish) {
  startRecordWithPublishMode(publish, TimeUtil::systemNow());
}

void MeetingModel::startRecordWithPublishMode(bool publish, double now) {
  logLine(mtgrec::formatText("MeetingModel startRecordWithPublishMode: %d", publish ? 1 : 0));
  auto start = mtgrec::zeroedRecord<TMTStartRecord_Api>();
  mtgrec::setField(start->achConfID, meetingDetailData_->e164Text(), mtgrec::kConfIdChars);
  const std::string videoName =
      meetingDetailData_->nameText() + TimeUtil::getCurrentLocalTime(mtgrec::kVideoNameTimeFormat, now);
  mtgrec::setField(start->achVideoName, videoName, mtgrec::kVideoNameChars);
  start->emRecordType = mtgrec::kConferenceRecord;
  start->emPublishMode = publish ? mtgrec::kPublish : mtgrec::kPublishNone;
  start->emRecordMode = mtgrec::kRecordModeRecord;
  start->bAnonymous = 0;
  start->bMainStream = 1;
  start->bDualStream = 1;
  start->wRecordMembersNum = 0;
  if (CMeetingCtrl* meeting = meetingCtrl()) (void)meeting->RestStartRecordReq(start.get());
}

void MeetingModel::stopRecord() {
  logLine("MeetingModel stopRecord");
  TMTStopRecord_Api stop;
  std::memset(&stop, 0, sizeof stop);
  mtgrec::setField(stop.achConfID, meetingDetailData_->e164Text(), mtgrec::kConfIdChars);
  mtgrec::setField(stop.achRecordID, meetingDetailData_->recordIdText(), mtgrec::kRecordIdChars);
  stop.emRecordMode = mtgrec::kRecordModeRecord;
  if (CMeetingCtrl* meeting = meetingCtrl()) (void)meeting->RestStopRecordReq(&stop);
}

void MeetingModel::modifyRecordState(bool pause) {
  logLine(mtgrec::formatText("MeetingModel modifyRecordState: pause %d", pause ? 1 : 0));
  setRecordState(pause ? mtgrec::kStatePaused : mtgrec::kStateResumed);
  TMTModifyRecordState_Api modify;
  std::memset(&modify, 0, sizeof modify);
  mtgrec::setField(modify.achConfID, meetingDetailData_->e164Text(), mtgrec::kConfIdChars);
  mtgrec::setField(modify.achRecordID, meetingDetailData_->recordIdText(), mtgrec::kRecordIdChars);
  modify.emRecordCmd = pause ? mtgrec::kRecordCmdPause : mtgrec::kRecordCmdContinue;
  modify.emRecordMode = mtgrec::kRecordModeRecord;
  if (CMeetingCtrl* meeting = meetingCtrl()) (void)meeting->RestModifyRecordStateReq(&modify);
}

void MeetingModel::getRecordState() {
  logLine("MeetingModel getRecordState");
  char confId[mtgrec::kConfIdChars + 1];
  char recordId[mtgrec::kRecordIdChars + 1];
  mtgrec::setField(confId, meetingDetailData_->e164Text());
  mtgrec::setField(recordId, meetingDetailData_->recordIdText());
  if (CMeetingCtrl* meeting = meetingCtrl()) (void)meeting->RestGetRecordStateReq(confId, recordId);
}

void MeetingModel::getRecordList() {
  logLine("MeetingModel getRecordList");
  recordListRetries_.store(0);
  (void)sendRecordListRequest();
}

bool MeetingModel::sendRecordListRequest() {
  if (!OrbModel::getisEnableVideo()) {
    logLine("MeetingModel getRecordList: video not enabled, not asked");
    return false;
  }
  const std::string number = meetingDetailData_->e164Text();
  if (number.empty()) {
    // The platform lists the recordings of a conference: without the
    // meeting's number there is nothing to ask.
    mtgrec::warnLine("MeetingModel getRecordList: no meeting number, not asked");
    return false;
  }
  char confId[mtgrec::kConfIdChars + 1];
  mtgrec::setField(confId, number);
  CMeetingCtrl* meeting = meetingCtrl();
  if (meeting == nullptr) return false;
  (void)meeting->RestGetRecordListReq(confId);
  return true;
}

// ---- data meeting: requests

void MeetingModel::joinDataMeeting() {
  const bool joined = meetingDetailData_->isDataMeetingJoined();
  logLine(mtgrec::formatText("MeetingModel joinDataMeeting: joined %d", joined ? 1 : 0));
  if (joined) return;
  const std::string number = meetingDetailData_->e164Text();
  const bool multiParty = meetingDetailData_->memberNumberType() == 0;
  auto create = mtgrec::zeroedRecord<TDCSCreateConf_Api>();
  create->emConftype = multiParty ? mtgrec::kDcsConfTypeMcc : mtgrec::kDcsConfTypeP2P;
  mtgrec::setField(create->achConfe164, number, mtgrec::kDcsConfNumberChars);
  create->emConfmode = mtgrec::kDcsConfModeAuto;
  if (!multiParty) {
    // A two-party call names the peer: its number is the meeting's.
    create->dwUserlistNum = 1;
    mtgrec::setField(create->atUserlist[0].achE164, number, mtgrec::kDcsUserNumberChars);
  }
  if (CDcsCtrl* dcs = dcsCtrl()) (void)dcs->DCSCreateConfReq(create.get());
}

void MeetingModel::quitDataMeetingWithQuitConf(bool quitConf) {
  const bool joined = meetingDetailData_->isDataMeetingJoined();
  logLine(mtgrec::formatText("MeetingModel quitDataMeetingWithQuitConf: %d, joined %d", quitConf ? 1 : 0,
                           joined ? 1 : 0));
  if (!joined) return;
  char number[mtgrec::kDcsConfNumberChars + 1];
  mtgrec::setField(number, meetingDetailData_->e164Text());
  const uint32_t scope = quitConf ? mtgrec::kDcsQuitWithConf : mtgrec::kDcsQuitDataOnly;
  if (CDcsCtrl* dcs = dcsCtrl()) (void)dcs->DCSQuitConfReq(number, scope);
}

void MeetingModel::releaseDataMeeting() {
  const bool joined = meetingDetailData_->isDataMeetingJoined();
  logLine(mtgrec::formatText("MeetingModel releaseDataMeeting: joined %d", joined ? 1 : 0));
  if (!joined) return;
  char number[mtgrec::kDcsConfNumberChars + 1];
  mtgrec::setField(number, meetingDetailData_->e164Text());
  if (CDcsCtrl* dcs = dcsCtrl()) (void)dcs->DCSReleaseConfReq(number);
}

void MeetingModel::addMeetingMemberJoinDcs(const MeetingMemberData& member) {
  logLine("MeetingModel addMeetingMemberJoinDcs: " + member.e164Text());
  sendDcsOperator(member, true);
}

void MeetingModel::deleteMeetingMemberInDcs(const MeetingMemberData& member) {
  logLine("MeetingModel deleteMeetingMemberInDcs: " + member.e164Text());
  sendDcsOperator(member, false);
}

void MeetingModel::sendDcsOperator(const MeetingMemberData& member, bool add) {
  auto oper = mtgrec::zeroedRecord<TDCSOperator_Api>();
  mtgrec::setField(oper->achConfe164, meetingDetailData_->e164Text(), mtgrec::kDcsOperConfNumberChars);
  oper->dwUserlistNum = 1;
  TDCSConfUserInfo_Api& user = oper->atUserlist[0];
  mtgrec::setField(user.achE164, member.e164Text(), mtgrec::kDcsUserNumberChars);
  mtgrec::setField(user.achName, member.nameText(), mtgrec::kDcsUserNameChars);
  user.emMttype = 0;
  user.bOnline = 1;
  user.bIsoper = 1;
  user.bIsconfadmin = 0;
  CDcsCtrl* dcs = dcsCtrl();
  if (dcs == nullptr) return;
  if (add) {
    (void)dcs->DCSAddOperatorReq(oper.get());
  } else {
    (void)dcs->DCSDelOperatorReq(oper.get());
  }
}

void MeetingModel::translateConfUserInfo(const TDCSUserInfo_Api& info, DcsUserInfoData& data) {
  const TDCSConfUserInfo_Api& user = info.tUserinfo;
  data.setE164(mtgrec::fieldText(user.achE164));
  data.setName(mtgrec::fieldText(user.achName));
  data.setDeviceType(user.emMttype);
  data.setIsOnline(user.bOnline != 0);
  data.setIsOperator(user.bIsoper != 0);
  data.setIsAdmin(user.bIsconfadmin != 0);
}

// ---- data meeting: answers

bool MeetingModel::setMemberDcsFlags(const std::string& e164, bool joined, bool isOper) {
  if (e164.empty()) return false;
  const MeetingMemberDataPtr member = selectMeetingMemberByE164(e164);
  if (!member) return false;
  member->setIsJoinedDcs(joined);
  member->setIsDcsOper(isOper);
  return true;
}

void MeetingModel::dcsConnectConfResult(const Note& note) {
  const auto result = payloadOf<TDCSConnectResult_Api>(note, "TDCSConnectResult_Api");
  const bool inMeeting = OrbModel::getIsInMeeting();
  logLine(mtgrec::formatText("MeetingModel dcsConnectConfResult: success %d, error %d, in meeting %d",
                           int(result.bSuccess), int(result.emErrorcode), inMeeting ? 1 : 0));
  if (!inMeeting || result.emErrorcode != mtgrec::kDcsConfDisconnect) return;
  meetingDetailData_->setIsDataMeetingJoined(false);
  dataMeetingStateBlock_.raise(mtgrec::kDcsStepLost, (uint32_t(result.bSuccess) & 0xffu) != 0,
                               int64_t(mtgrec::kDcsConfDisconnect));
}

void MeetingModel::dcsJoinDataMeetingResult(const Note& note) {
  const auto result = apirecords::readLargeRecord<TDCSCreateConfResult_Api>(note, "TDCSCreateConfResult_Api");
  logLine(mtgrec::formatText("MeetingModel dcsJoinDataMeetingResult: success %d, error %u, mode %d, creator %d",
                           int(result->bSuccess), unsigned(result->dwErrorcode), int(result->emConfmode),
                           int(result->bBcreator)));
  if (result->bSuccess != 0) {
    meetingDetailData_->setIsDataMeetingJoined(true);
    meetingDetailData_->setDcsMode(result->emConfmode);
    meetingDetailData_->setIsDataMeetingCreator(result->bBcreator != 0);
    char number[mtgrec::kDcsConfNumberChars + 1];
    mtgrec::setField(number, meetingDetailData_->e164Text());
    if (CDcsCtrl* dcs = dcsCtrl()) (void)dcs->DCSGetUserListReq(number);
    dataMeetingStateBlock_.raise(mtgrec::kDcsStepJoin, true, int64_t(result->dwErrorcode));
    return;
  }
  meetingDetailData_->setIsDataMeetingJoined(false);
  if (result->dwErrorcode != mtgrec::kDcsJoinSilentError) {
    dataMeetingStateBlock_.raise(mtgrec::kDcsStepJoin, false, int64_t(result->dwErrorcode));
  }
}

void MeetingModel::dcsQuitDataMeetingResult(const Note& note) {
  const auto result = payloadOf<TDCSResult_Api>(note, "TDCSResult_Api");
  logLine(mtgrec::formatText("MeetingModel dcsQuitDataMeetingResult: success %d, error %u", int(result.bSuccess),
                           unsigned(result.dwErrorcode)));
  const bool success = result.bSuccess != 0;
  if (success) meetingDetailData_->setIsDataMeetingJoined(false);
  dataMeetingStateBlock_.raise(mtgrec::kDcsStepLeave, success, int64_t(result.dwErrorcode));
}

void MeetingModel::dcsReleaseConf(const Note& note) {
  const auto result = payloadOf<TDCSResult_Api>(note, "TDCSResult_Api");
  logLine(mtgrec::formatText("MeetingModel dcsReleaseConf: success %d, error %u", int(result.bSuccess),
                           unsigned(result.dwErrorcode)));
  if (result.bSuccess != 0) return;
  meetingDetailData_->setIsDataMeetingJoined(false);
  meetingDetailData_->setDcsMode(0);
  dataMeetingStateBlock_.raise(mtgrec::kDcsStepEnded, true, int64_t(result.dwErrorcode));
}

void MeetingModel::dcsGetUserListResponse(const Note& note) {
  const auto result = payloadOf<TDCSResult_Api>(note, "TDCSResult_Api");
  const auto list = apirecords::readLargeRecord<TDCSGetUserList_Api>(note, "TDCSGetUserList_Api");
  logLine(mtgrec::formatText("MeetingModel dcsGetUserListResponse: success %d, count %u", int(result.bSuccess),
                           unsigned(list->dwUserlistNum)));
  if (result.bSuccess == 0) return;
  const size_t count = std::min<size_t>(list->dwUserlistNum, mtgrec::kDcsUserMax);
  for (size_t i = 0; i < count; ++i) {
    const TDCSConfUserInfo_Api& user = list->atUserlist[i];
    (void)setMemberDcsFlags(mtgrec::fieldText(user.achE164), true, user.bIsoper != 0);
  }
}

void MeetingModel::dcsUserJoinConfNotify(const Note& note) {
  const auto info = apirecords::readLargeRecord<TDCSUserInfo_Api>(note, "TDCSUserInfo_Api");
  const std::string number = mtgrec::fieldText(info->tUserinfo.achE164);
  logLine("MeetingModel dcsUserJoinConfNotify: " + number);
  if (setMemberDcsFlags(number, true, info->tUserinfo.bIsoper != 0)) {
    meetingMessageBlock_.raise(mtgrec::kMessageDcsMember, std::string());
  }
}

void MeetingModel::dcsUserQuitConfNotify(const Note& note) {
  const auto info = apirecords::readLargeRecord<TDCSUserInfo_Api>(note, "TDCSUserInfo_Api");
  const std::string number = mtgrec::fieldText(info->tUserinfo.achE164);
  logLine("MeetingModel dcsUserQuitConfNotify: " + number);
  if (setMemberDcsFlags(number, false, info->tUserinfo.bIsoper != 0)) {
    meetingMessageBlock_.raise(mtgrec::kMessageDcsMember, std::string());
  }
}

void MeetingModel::dcsDelOperatorResponse(const Note& note) {
  const auto result = payloadOf<TDCSResult_Api>(note, "TDCSResult_Api");
  logLine(mtgrec::formatText("MeetingModel dcsDelOperatorResponse: success %d, error %u", int(result.bSuccess),
                           unsigned(result.dwErrorcode)));
}

}  // namespace orb
