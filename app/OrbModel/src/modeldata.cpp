// The field tables' setters: a value of the field's kind, or "no value" for
// the fields that may be missing.
#include "orb/modeldata.h"

namespace orb::detail {

namespace {
template <class T, class Opt>
bool setOptionalField(Opt& f, const FieldValue& v) {
  if (std::holds_alternative<std::monostate>(v)) {
    f.reset();
    return true;
  }
  if (const T* p = std::get_if<T>(&v)) {
    f = *p;
    return true;
  }
  return false;
}
}  // namespace

bool setField(OptText& f, const FieldValue& v) { return setOptionalField<std::string>(f, v); }
bool setField(OptBytes& f, const FieldValue& v) { return setOptionalField<Bytes>(f, v); }

bool setField(OptNumber& f, const FieldValue& v) {
  if (const bool* b = std::get_if<bool>(&v)) {
    f = *b ? 1 : 0;
    return true;
  }
  return setOptionalField<int64_t>(f, v);
}

bool setField(bool& f, const FieldValue& v) {
  if (const bool* b = std::get_if<bool>(&v)) {
    f = *b;
    return true;
  }
  if (const int64_t* n = std::get_if<int64_t>(&v)) {
    f = *n != 0;
    return true;
  }
  return false;  // a flag always has a value
}

bool setField(SecretBuffer& f, const FieldValue& v) {
  if (std::holds_alternative<std::monostate>(v)) {
    f.clear();
    return true;
  }
  if (const SecretBuffer* s = std::get_if<SecretBuffer>(&v)) {
    f = *s;
    return true;
  }
  if (const std::string* s = std::get_if<std::string>(&v)) {
    f.assign(*s);
    return true;
  }
  return false;
}

}  // namespace orb::detail

namespace orb {

void MeetingDetailData::clearProperties() {
  setP2pPortrait64(nullptr);
  setName(std::string());
  setE164(std::string());
  setStartTimeHour(0);
  setStartTimeMinute(0);
  setStartTimeDate(std::string());
  setDurationTime(0);
  setMeetingTimeCount(0);
  setCalledRate(0);
  setIsManager(false);
  setIsSpeaker(false);
  setManagerName(std::string());
  setSpeakerName(std::string());
  setIsSharing(false);
  setIsMute(false);
  setIsQuiet(false);
  setIsStaticPicture(false);
  setIsIncomingCalling(false);
  setIsReceivingAssistantStream(false);
  setIsReceivedPrimeVideoOff(false);
  setIsAesEncrypt(false);
  setMeetingBitRate(0);
  setVmpParam(0);
  setAssistantStreamMode(1);
  setIsSendingAssistantStream(false);
  setIsViewMember(false);
  setIsVMPViewMember(false);
  setIsMulitImage(true);
  setIsMeetingStart(false);
  setIsLogoShow(true);
  setRecordCurrentProgress(0);
  setRecordType(0);
  setRecordId(std::nullopt);
  setHasManager(false);
  setHasSpeaker(false);
  setIsDataMeetingJoined(false);
  setIsPortMode(false);
  setDcsMode(0);
  setIsEnableOperate(false);
  setIsDataMeetingCreator(false);
  setIsForceBroadcast(false);
  setIsViewMt(false);
  setShareConfLinkString(std::string());
  setIsAudience(false);
  setTotalMemberNum(0);
  setIsWaterMarkOn(false);
  setIsAllMute(false);
  setIsCancelMute(false);
  setIsbEnableAudience(false);
  setIsSpeakerViewStyle(true);
  setIsInitSilence(false);
  setIsVmpPublish(false);
  setIsVmpModeNone(true);
  setIsPureSfuType(false);
  setIsDisplayAssistantStream(true);
}

void MeetingDetailData::resetForTest() {
#define ORB_RESET_SCALAR(T, name, Name) set##Name(T{});
#define ORB_RESET_TEXT(name, Name) set##Name(std::nullopt);
#define ORB_RESET_REF(T, name, Name) set##Name(T{});
  ORB_MEETING_DETAIL_FIELDS(ORB_RESET_SCALAR, ORB_RESET_TEXT, ORB_RESET_REF)
#undef ORB_RESET_SCALAR
#undef ORB_RESET_TEXT
#undef ORB_RESET_REF
}

}  // namespace orb
