// MeetingModel: construction, the observed events, arming, clearing, quit and
// end, the local camera switch, the stream records' filling and the list
// snapshots.
#include "orb/meeting/meetingmodel.h"

#include <algorithm>
#include <cstring>

#include "mtapi/apistruct_structconf.h"
#include "mtc/ctrl/confctrl.h"
#include "mtc/ctrl/configctrl.h"
#include "mtc/ctrl/dcsctrl.h"
#include "mtc/ctrl/imctrl.h"
#include "mtc/ctrl/meetingctrl.h"
#include "mtc/ctrl/mtapimsghandler.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtc/platform/dispatch.h"
#include "mtrtcmphost/rtchelper.h"
#include "orb/modelhelpers.h"

namespace orb {

namespace {

// Names the queue that runLowPriority uses when no low-priority runner was injected.
constexpr char kLowPriorityQueueLabel[] = "com.quorvan.orb.MeetingModel.LowPriority";
// The longest stream id the stream-info entries carry.
constexpr size_t kStreamIdMax = 128;

// Atomic, so the hook can be replaced on one thread while another resolves the helper. Null stands
// for no hook, and the RtcHelper singleton is used then.
std::atomic<MeetingModel::RtcHelperHook> gRtcHelperHook{nullptr};

using Handler = void (MeetingModel::*)(const mtc::platform::Notification&);
// One row ties an event number to the member function that takes it. Registering, unregistering
// and observedEvents all walk the same table, so a new event needs only a row here and the new
// count in the assertion below.
struct Observed {
  uint32_t event;
  Handler handler;
};

// The observed events and their handlers, in the order of registration.
const Observed kObserved[] = {
    {2058, &MeetingModel::confSimpleInfoNotify},
    {2051, &MeetingModel::confOnlineTerminalNotify},
    {2057, &MeetingModel::confInfoNotify},
    {2049, &MeetingModel::myTerminalInfo},
    {2080, &MeetingModel::applyChairNotify},
    {2082, &MeetingModel::applyChairResponse},
    {2081, &MeetingModel::releaseChairResponse},
    {2069, &MeetingModel::applySpeakNotify},
    {2070, &MeetingModel::releaseSpeakResponse},
    {2071, &MeetingModel::isSpeakerNotify},
    {2160, &MeetingModel::muteNotify},
    {2161, &MeetingModel::quietNotify},
    {1137, &MeetingModel::setStaticPicturNotify},
    {2052, &MeetingModel::terminalJoinNotify},
    {2053, &MeetingModel::terminalLeftNotify},
    {2060, &MeetingModel::meetingWillEndNotify},
    {2067, &MeetingModel::prolongResultNotify},
    {2065, &MeetingModel::meetingDelayNotify},
    {2042, &MeetingModel::meetingReceiveAssistantStream},
    {2122, &MeetingModel::assistantStreamSender},
    {2094, &MeetingModel::primeVideoOffNotify},
    {2037, &MeetingModel::callEncryptNotify},
    {2108, &MeetingModel::getConfVMPResult},
    {2078, &MeetingModel::youAreSeeing_Ntf},
    {2105, &MeetingModel::startCustomVMPResult_Ntf},
    {2106, &MeetingModel::stopCustomVMPResult_Ntf},
    {2035, &MeetingModel::confTypeNotify},
    {2040, &MeetingModel::assSndSreamStatus},
    {2090, &MeetingModel::getTerStatusListResult},
    {2089, &MeetingModel::getTerminalStatusResult},
    {4138, &MeetingModel::restStartRecordResult},
    {4140, &MeetingModel::restStopRecordResult},
    {4142, &MeetingModel::restGetRecordStateResult},
    {4143, &MeetingModel::restModifyRecordStateResult},
    {4144, &MeetingModel::restGetRecordList},
    {4145, &MeetingModel::restGetRecordListFinish},
    {2255, &MeetingModel::getEncryptTypeResponse},
    {2063, &MeetingModel::chairInviteMtFailedResult},
    {2114, &MeetingModel::smsNotify},
    {2120, &MeetingModel::vipListNotify},
    {8116, &MeetingModel::dcsConnectConfResult},
    {8034, &MeetingModel::dcsJoinDataMeetingResult},
    {8038, &MeetingModel::dcsQuitDataMeetingResult},
    {8061, &MeetingModel::dcsUserApplyOperNotify},
    {8057, &MeetingModel::dcsReleaseConf},
    {8047, &MeetingModel::dcsGetUserListResponse},
    {8055, &MeetingModel::dcsUserJoinConfNotify},
    {8056, &MeetingModel::dcsUserQuitConfNotify},
    {8044, &MeetingModel::dcsDelOperatorResponse},
    {2068, &MeetingModel::modifyConfResultNotify},
    {2277, &MeetingModel::meetingTypeNotify},
    {2272, &MeetingModel::getEncryptTypeNotify},
    {2273, &MeetingModel::rtcStreamListNotify},
    {2274, &MeetingModel::rtcStreamAddNotify},
    {2275, &MeetingModel::rtcStreamLeftNotify},
    {2276, &MeetingModel::rtcMixStreamChangeNotify},
    {2129, &MeetingModel::viewMtParamNotify},
    {2109, &MeetingModel::getCustomVMPResultNotify},
    {2290, &MeetingModel::onMianConfTerminalInfo},
    {2305, &MeetingModel::onConfOffTerminalInfoResponse},
    {2278, &MeetingModel::meetingTypeRjkNotify},
    {2297, &MeetingModel::getMtListAudStatusNotify},
    {2300, &MeetingModel::startChangeMeetingNotify},
    {2299, &MeetingModel::changeMeetingCompleteNotify},
    {2283, &MeetingModel::makeTerMuteNotify},
    {2309, &MeetingModel::rtcPlayNotify},
};
// Stops the build when a row is added or dropped without the count being changed on purpose.
static_assert(std::size(kObserved) == 66, "the model observes 66 events");

// A fixed text field of an API entry as text: up to its first NUL, at most
// `max` bytes.
std::string MeetingFieldText(const char* field, size_t width, size_t max) {
  // The scan is bounded by the smaller of the two limits, so a field filled to its last byte
  // without a NUL is not read past its end. With a width of 64 and a max of 128, at most 64 bytes
  // are read.
  return std::string(field, strnlen(field, std::min(width, max)));
}

}  // namespace

// What the delayed steps and the low-priority tasks hold of the model: the
// pending timers (cancelled when the model goes) and whether it still lives.
struct MeetingModel::Life {
  // Guards the timers list only. The liveness test needs no lock: tasks hold a weak_ptr to this
  // struct, and it expires when the model drops life_.
  std::mutex lock;
  std::vector<std::shared_ptr<MainTimer>> timers;
};

// ---- the facade hook

void MeetingModel::setSharedRtcHelperHook(RtcHelperHook hook) { gRtcHelperHook.store(hook); }

// An installed hook decides alone, even when it returns null; there is no fallback to the
// singleton then. Callers have to check the result.
mtrtcmphost::RtcHelperApi* MeetingModel::sharedRtcHelper() {
  const RtcHelperHook hook = gRtcHelperHook.load();
  return hook != nullptr ? hook() : &mtrtcmphost::RtcHelper::sharedInstance();
}

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid. The order is that of kObserved.
const std::vector<uint32_t>& MeetingModel::observedEvents() {
  static const std::vector<uint32_t> events = [] {
    std::vector<uint32_t> v;
    for (const Observed& o : kObserved) v.push_back(o.event);
    return v;
  }();
  return events;
}

// ---- construction

MeetingModel::MeetingModel() : MeetingModel(Deps{}) {}

// The defaults are filled in before construct(), because the observers registered there can bring
// in events at once, and code such as addMeetingHistoryData uses textMeasure without a null check.
MeetingModel::MeetingModel(Deps deps) : deps_(std::move(deps)), life_(std::make_shared<Life>()) {
  if (!deps_.textMeasure) deps_.textMeasure = std::make_shared<PlainTextMeasure>();
  if (!deps_.orgUserLookup) deps_.orgUserLookup = std::make_shared<OrgUserLookup>();
  if (!deps_.videoViewFactory) deps_.videoViewFactory = VideoViewFactory::defaultFactory();
  construct();
}

void MeetingModel::construct() {
  // The detail record is obtained from OrbModel, while the config record is created for this model
  // alone.
  meetingDetailData_ = OrbModel::getOngoingMeetingDetailData();
  meetingConfigData_ = std::make_shared<MeetingConfigData>();
  // The lists start empty (the locks are members, made with the model).
  setRecordState(1);
  // An injected helper wins over the shared one. The choice is kept in rtcHelper_ so that clearing
  // and destruction act on the same helper that got this model as its delegate.
  mtrtcmphost::RtcHelperApi* helper = deps_.rtcHelper != nullptr ? deps_.rtcHelper : sharedRtcHelper();
  rtcHelper_.store(helper);
  if (helper != nullptr) helper->setDelegate(this);
  // Comes last, so that a handler called during registration already finds the records and the
  // helper in place.
  registerObservers();
}

void MeetingModel::registerObservers() {
  for (const Observed& o : kObserved) {
    const Handler handler = o.handler;
    // The lambda holds a bare `this`, which is why the destructor has to unregister each event
    // under the same observer key before any member goes away.
    RegisterEventObserver(o.event, this, [this, handler](const mtc::platform::Notification& note) {
      (this->*handler)(note);
    });
  }
}

MeetingModel::~MeetingModel() {
  // No handler may run on a model that is gone: the observations end here
  // (waiting for calls under way on other threads), then the bridge's
  // events and the delayed steps.
  for (const Observed& o : kObserved) UnregisterEventObserver(o.event, this);
  // The delegate is reset only while it is still this model. Another model may have taken over a
  // shared helper in the meantime, and clearing blindly would cut that one off from its events.
  if (mtrtcmphost::RtcHelperApi* helper = rtcHelper_.load(); helper != nullptr && helper->delegate() == this) {
    helper->setDelegate(nullptr);
  }
  std::vector<std::shared_ptr<MainTimer>> timers;
  {
    std::lock_guard<std::mutex> guard(life_->lock);
    // The timers are swapped out under the lock and cancelled after its release, so a cancel that
    // waits for a running step cannot block on a lock that step wants.
    timers.swap(life_->timers);
  }
  for (const auto& t : timers) t->cancel();
  std::shared_ptr<MainTimer> inviteeTimer;
  {
    std::lock_guard<std::mutex> guard(meetingMemberCondition_);
    // The pointer is guarded by the member lock; it is taken out here and cancelled outside, as
    // with the timers above.
    inviteeTimer = std::move(notMeetingMemberTimer_);
  }
  if (inviteeTimer) inviteeTimer->cancel();
}

void MeetingModel::initWithChatroomsModel(std::shared_ptr<void> chatroomsModel, std::shared_ptr<void> contactsModel) {
  setChatroomsModel(chatroomsModel);
  setContactsModel(contactsModel);
}

// ---- helpers

void MeetingModel::logLine(std::string_view text) { ConsoleLog(text); }

// Each generated accessor asks MtEntityPtr again on every call and caches nothing. It yields null
// when there is no entity, so callers test the result, as quitMeeting and endMeeting do.
#define ORB_MEETING_ADAPTER(Type, name, getter)      \
  Type* MeetingModel::name() {                       \
    CMtEntityCtrl* owner = MtEntityPtr();            \
    return owner != nullptr ? owner->getter() : nullptr; \
  }
ORB_MEETING_ADAPTER(CConfCtrl, confCtrl, GetConfCtrl)
ORB_MEETING_ADAPTER(CConfigCtrl, configCtrl, GetConfigCtrl)
ORB_MEETING_ADAPTER(CDcsCtrl, dcsCtrl, GetDcsCtrl)
ORB_MEETING_ADAPTER(CImCtrl, imCtrl, GetImCtrl)
ORB_MEETING_ADAPTER(CMeetingCtrl, meetingCtrl, GetMeetingCtrl)
#undef ORB_MEETING_ADAPTER

void MeetingModel::runOnMainAfter(Clock::Ms delay, Task task) {
  // The injected scheduler hands back nothing to cancel, so the task is wrapped with a liveness
  // check and dropped if the model is gone when the delay ends. The built-in timers need no
  // wrapper: the destructor cancels them.
  if (deps_.mainAfter) {
    std::weak_ptr<Life> life = life_;
    deps_.mainAfter(delay, [life, task = std::move(task)] {
      if (life.lock()) task();
    });
    return;
  }
  std::lock_guard<std::mutex> guard(life_->lock);
  auto& timers = life_->timers;
  // Finished timers are swept out whenever a new one is added, which keeps the list from growing
  // with each delayed step over a long-lived model.
  timers.erase(std::remove_if(timers.begin(), timers.end(), [](const auto& t) { return !t->active(); }),
               timers.end());
  timers.push_back(MainTimer::once(delay, std::move(task)));
}

void MeetingModel::runLowPriority(Task task) {
  if (deps_.lowPriority) {
    deps_.lowPriority(std::move(task));
    return;
  }
  // The queue is concurrent, so tasks given here must not count on running one after another or in
  // the order they were queued.
  mtc::platform::DispatchQueue::concurrent(kLowPriorityQueueLabel)->async(std::move(task));
}

// ---- arming

void MeetingModel::initWithType(int32_t meetingType, int32_t memberNumberType) {
  logLine("MeetingModel initWithType:" + std::to_string(meetingType) +
          " withMemberNumberType:" + std::to_string(memberNumberType));
  const auto& config = meetingConfigData_;
  const auto& detail = meetingDetailData_;
  config->setCurrentMemberNumberType(memberNumberType);
  config->setCurrentMeetingType(meetingType);
  // Must follow the plain assignment above, since it overrides the caller's type. With
  // initWithType(0, 0) and a bit rate of 64 the type ends as 1, and the encryption request further
  // down is then not made.
  if (detail->isReceivedPrimeVideoOff() || detail->meetingBitRate() == 64) config->setCurrentMeetingType(1);
  const int32_t protocol = OrbModel::getRegisterProtocol();
  if (memberNumberType == 1) {
    detail->setIsLogoShow(true);
  } else {
    // For member number types other than 1 the logo depends on the protocol: shown for 2, hidden
    // otherwise.
    detail->setIsLogoShow(protocol == 2);
  }
  config->setIsFrontCamera(true);
  setIsClearAllVideoTrack(false);
  // Rearms the one-shot flag that clearMeetingModel sets. Left at true, the next clearing would
  // skip the helper's callDisconnected.
  callDisconnectRequested_.store(false);
  if (protocol == 2) {
    // The helper is resolved again because the hook may have changed since construction, and the
    // delegate is set again in case another model took it over meanwhile.
    mtrtcmphost::RtcHelperApi* helper = deps_.rtcHelper != nullptr ? deps_.rtcHelper : sharedRtcHelper();
    rtcHelper_.store(helper);
    if (helper != nullptr) helper->setDelegate(this);
    detail->setAssistantStreamMode(1);
    setIsChangeMeeting(false);
  }
  if (config->currentMemberNumberType() == 0 && protocol == 1) setSubMtList(true);
  // The type is read back from the record, not from the parameter, so that the override to type 1
  // counts.
  if (config->currentMeetingType() == 0 && OrbModel::getNationalSecretTLS()) getEncryptType();
  // Capturing `this` is acceptable because runOnMainAfter drops or cancels the step when the model
  // goes. Clearing the model does not cancel it.
  runOnMainAfter(std::chrono::seconds(3), [this] { activeLoudSpeakerMode(); });
}

// ---- clearing

void MeetingModel::clearMeetingModel() {
  logLine("MeetingModel clearMeetingModel");
  meetingConfigData_->setIsFrontCamera(true);
  {
    // The own id and the online list that waits for it are reset in one hold of the lock, so a
    // thread taking the same lock does not see one without the other.
    std::lock_guard<std::mutex> guard(onlineListWaitLock_);
    setMyMeetingMemberId(TMtId_Api{0, 0});
    onlineListBeforeOwnTerminal_.clear();
  }
  setAssistantStreameSenderId(TMtId_Api{0, 0});
  setCustomVMPID(TMtId_Api{0, 0});
  // Both records are emptied in place and not replaced, so whoever else holds the detail record
  // from OrbModel goes on seeing the same object.
  meetingDetailData_->clearProperties();
  meetingConfigData_->clearProperties();
  roomModeKnown_ = false;
  std::shared_ptr<MainTimer> inviteeTimer;
  {
    // The member lists are emptied in this hold of the lock and the stream lists in a second one
    // further down. The setters and the video view's teardown in between run without the lock.
    std::lock_guard<std::mutex> guard(meetingMemberCondition_);
    meetingMemberArray_.clear();
    notMeetingMemberArray_.clear();
    inviteeTimer = std::move(notMeetingMemberTimer_);
    notMeetingMemberTimer_.reset();
    vipListArray_.clear();
    applyChairMemberArray_.clear();
    applySpeakMemberArray_.clear();
    applyCooperationMemberArray_.clear();
    vmpMemberArray_.clear();
    meetingHistoryArray_.clear();
  }
  // Cancelled only after the lock is released, for the same reason as in the destructor.
  if (inviteeTimer) inviteeTimer->cancel();
  setIsHaveStreameSender(false);
  meetingDetailData_->setRecordId(std::nullopt);
  OrbModel::setPasswordMeeting(false);
  setRecordState(1);
  // The local pointer keeps the record alive while its view is cleared; only then does the model
  // let go of it.
  if (const RtcStreamVideoDataPtr vmp = vmpConfVideoData()) {
    vmp->clearRtcGLVideoView();
    setVmpConfVideoData(nullptr);
  }
  {
    std::lock_guard<std::mutex> guard(meetingMemberCondition_);
    rtcStreamsArray_.clear();
    playedRtcStreamsUIArray_.clear();
    // Called with the lock held, as is setIsRtcPlayAssistantStream below. A std::mutex cannot be
    // taken twice by one thread, so neither setter may lock meetingMemberCondition_ itself.
    setCurrentUIPage(0);
    playedRtcStreamsArray_.clear();
    setIsRtcPlayAssistantStream(false);
    forceBroadcastRtcStreamsArray_.clear();
    forceBroadcastTmtIDArray_.clear();
    setRtcPlayStreamsArray_.clear();
    playedRtcAudioDictionary_.clear();
    terminalJoinMemberArray_.clear();
    mixAudioStreamDictionary_.clear();
    mixAudioDataByCsrcArray_.clear();
  }
  mtrtcmphost::RtcHelperApi* helper = rtcHelper_.load();
  // The exchange stands last on purpose: the flag is set only when there is a helper whose call is
  // still up. Of two clearings in a row, the first queues the disconnect and the second finds true
  // and skips it, until initWithType resets the flag.
  if (helper != nullptr && !helper->isWebRTCCallDisconnected() && !callDisconnectRequested_.exchange(true)) {
    std::weak_ptr<Life> life = life_;
    // The task captures the helper and a weak Life but not the model, so it can use no member of
    // it; logLine works here only because it is static.
    runLowPriority([life, helper] {
      if (!life.lock()) return;
      logLine("meetingmodel _rtcHelper callDisconnected");
      helper->callDisconnected();
    });
  }
  setLocalRtcStreamData(nullptr);
}

// ---- quit and end

void MeetingModel::quitMeeting() {
  logLine("MeetingModel quitMeeting start");
  // Without a conference controller the request is dropped silently; the log line above is written
  // either way.
  if (CConfCtrl* conf = confCtrl()) conf->HangupConfCmd(1);  // emDisconnect_Normal
}

void MeetingModel::endMeeting() {
  logLine("MeetingModel endMeeting start");
  if (CConfCtrl* conf = confCtrl()) conf->EndConfCmd();
}

void MeetingModel::saveLocalCameraState() {
  // Flips the stored state and does not read the camera. Call it exactly once per switch, since a
  // second call undoes the first.
  meetingConfigData_->setIsLocalCameraOn(!meetingConfigData_->isLocalCameraOn());
}

// ---- payload readers

namespace {
// Entries are copied as raw bytes, so E has to be trivially copyable and laid out exactly as the
// sender wrote it. A missing payload or list gives an empty vector.
template <class E>
std::vector<E> MeetingListEntries(const mtc::platform::Notification& note, std::string_view countKey, std::string_view listKey,
                       size_t max) {
  std::vector<E> out;
  if (!note.userInfo) return out;
  const mtc::platform::Box* list = note.userInfo->find(listKey);
  if (list == nullptr) return out;
  const uint32_t count = MeetingModel::payloadOf<uint32_t>(note, countKey);
  // The smallest of the announced count, the whole entries the box really holds and the caller's
  // cap. With 100-byte entries, a 250-byte list, a count of 5 and a max of 64, that is min(5, 2,
  // 64) = 2, and the 50 bytes left over are ignored.
  const size_t n = std::min<size_t>({count, list->size() / sizeof(E), max});
  out.resize(n);
  // Skipped for zero entries, since memcpy must not be given null pointers even for a length of 0,
  // and an empty vector's data() may be null.
  if (n > 0) std::memcpy(static_cast<void*>(out.data()), list->data(), n * sizeof(E));
  return out;
}
}  // namespace

// The keys are part of the agreement with the sender. Stream events use "u32" and "u64", while the
// entity events below use "uint32_t" and "uint64_t", so the two readers cannot share one pair.
std::vector<TRtcStreamInfo_Api> MeetingModel::streamEntries(const Note& note, size_t max) {
  return MeetingListEntries<TRtcStreamInfo_Api>(note, "u32", "u64", max);
}

std::vector<TMTEntityInfo_Api> MeetingModel::entityEntries(const Note& note, size_t max) {
  return MeetingListEntries<TMTEntityInfo_Api>(note, "uint32_t", "uint64_t", max);
}

// ---- stream records

void MeetingModel::translateTRtcStreamInfo(const TRtcStreamInfo_Api& info, RtcStreamInfoData& data) {
  // This overload fills the fields common to both kinds of stream; the video and audio overloads
  // call it first and then add their own.
  data.setStreamId(MeetingFieldText(info.achStreamid, sizeof info.achStreamid, kStreamIdMax));
  data.setMcuId(info.tMtid.dwMcuId);
  data.setTerminalId(info.tMtid.dwTerId);
  data.setIsAudio(info.bIsAudio != 0);
  data.setIsAssistant(info.bIsAss != 0);
}

void MeetingModel::translateTRtcStreamInfo(const TRtcStreamInfo_Api& info, RtcStreamVideoData& data) {
  // The cast selects the base overload. Without it the call would match this same function again
  // and recurse without end.
  translateTRtcStreamInfo(info, static_cast<RtcStreamInfoData&>(data));
  // The count is stored as given, and all four resolution slots are copied whatever it says.
  data.setResolutionCount(info.bySimcastNum);
  data.setFirstResolution(uint32_t(info.Simcast[0]));
  data.setSecondResolution(uint32_t(info.Simcast[1]));
  data.setThirdResolution(uint32_t(info.Simcast[2]));
  data.setFourthResolution(uint32_t(info.Simcast[3]));
  // Only the low byte decides: 0x01 gives true, while 0x100 gives false.
  data.setIsConfVmp((info.bIsConfVmp & 0xff) != 0);
  // A starting size in the ratio 16:9; nothing in the stream info is used for it.
  data.setVideoSize(SizeD{16.0, 9.0});
  data.setViewFactory(deps_.videoViewFactory);
}

// Gives a video record that has its view factory but no stream fields yet; the video overload of
// translateTRtcStreamInfo can fill those in.
RtcStreamVideoDataPtr MeetingModel::makeVideoData() const {
  auto data = std::make_shared<RtcStreamVideoData>();
  data->setViewFactory(deps_.videoViewFactory);
  return data;
}

void MeetingModel::translateTRtcStreamInfo(const TRtcStreamInfo_Api& info, RtcStreamAudioData& data) {
  // The cast avoids endless recursion here too, as in the video overload.
  translateTRtcStreamInfo(info, static_cast<RtcStreamInfoData&>(data));
  data.setIsMixed(info.bIsMix != 0);
}

// ---- snapshots

#define ORB_SNAPSHOT(Type, name, lock)                 \
  Type MeetingModel::name() const {                    \
    std::lock_guard<std::mutex> guard(lock);           \
    return name##_;                                    \
  }
// Each snapshot copies the container under its lock, so the caller can walk it freely while the
// model changes its own. The records behind the pointers are not copied: a change to one shows
// through older snapshots too. The lock is not recursive, so these must not be called while
// holding it.
ORB_SNAPSHOT(std::vector<MeetingMemberDataPtr>, meetingMemberArray, meetingMemberCondition_)
ORB_SNAPSHOT(std::vector<MemberDetailDataPtr>, notMeetingMemberArray, meetingMemberCondition_)
ORB_SNAPSHOT(std::vector<MeetingMemberDataPtr>, terminalJoinMemberArray, meetingMemberCondition_)
ORB_SNAPSHOT(std::vector<TMtId_Api>, vipListArray, meetingMemberCondition_)
ORB_SNAPSHOT(std::vector<MeetingMemberDataPtr>, applyChairMemberArray, meetingMemberCondition_)
ORB_SNAPSHOT(std::vector<MeetingMemberDataPtr>, applySpeakMemberArray, meetingMemberCondition_)
ORB_SNAPSHOT(std::vector<DcsUserInfoDataPtr>, applyCooperationMemberArray, meetingMemberCondition_)
ORB_SNAPSHOT(std::vector<MemberDetailDataPtr>, vmpMemberArray, meetingMemberCondition_)
ORB_SNAPSHOT(std::vector<MeetingHistoryDataPtr>, meetingHistoryArray, meetingMemberCondition_)
MeetingHistoryDataPtr MeetingModel::meetingHistoryLine(size_t row) const {
  std::lock_guard<std::mutex> guard(meetingMemberCondition_);
  // A row past the end gives null instead of failing, because the history can be cleared between a
  // caller's meetingHistoryCount and this call. With a count of 10 followed by a clearing, row 9
  // returns null.
  return row < meetingHistoryArray_.size() ? meetingHistoryArray_[row] : nullptr;
}
size_t MeetingModel::meetingHistoryCount() const {
  std::lock_guard<std::mutex> guard(meetingMemberCondition_);
  return meetingHistoryArray_.size();
}
ORB_SNAPSHOT(std::vector<RtcStreamInfoDataPtr>, rtcStreamsArray, meetingMemberCondition_)
ORB_SNAPSHOT(std::vector<RtcStreamDataPtr>, playedRtcStreamsArray, meetingMemberCondition_)
ORB_SNAPSHOT(std::vector<RtcStreamDataPtr>, playedRtcStreamsUIArray, meetingMemberCondition_)
ORB_SNAPSHOT(std::vector<RtcStreamDataPtr>, setRtcPlayStreamsArray, meetingMemberCondition_)
ORB_SNAPSHOT(std::vector<RtcStreamDataPtr>, forceBroadcastRtcStreamsArray, meetingMemberCondition_)
ORB_SNAPSHOT(std::vector<TMtId_Api>, forceBroadcastTmtIDArray, meetingMemberCondition_)
ORB_SNAPSHOT(std::vector<RtcStreamVideoDataPtr>, removedRtcVideoArray, meetingMemberCondition_)
using AudioTrackMap = std::map<std::string, mtrtcmphost::RtcTrackPtr>;
using StreamDataMap = std::map<std::string, RtcStreamDataPtr>;
// The map types go in through the aliases above because the preprocessor would split std::map<A,
// B> at its comma into two macro arguments. The last two snapshots use removedRtcPlayCondition_,
// and as each locks on its own, list and index may come from different moments.
ORB_SNAPSHOT(AudioTrackMap, playedRtcAudioDictionary, meetingMemberCondition_)
ORB_SNAPSHOT(StreamDataMap, mixAudioStreamDictionary, meetingMemberCondition_)
ORB_SNAPSHOT(std::vector<RtcStreamAudioDataPtr>, mixAudioDataByCsrcArray, meetingMemberCondition_)
ORB_SNAPSHOT(std::vector<RemovedRtcStreamArrayDataPtr>, removedRtcPlayStreamArray, removedRtcPlayCondition_)
ORB_SNAPSHOT(uint32_t, removedRtcPlayIndex, removedRtcPlayCondition_)
#undef ORB_SNAPSHOT

bool MeetingModel::hasNotMeetingMemberTimer() const {
  std::lock_guard<std::mutex> guard(meetingMemberCondition_);
  // Tells whether a timer is held, not whether it is still running.
  return notMeetingMemberTimer_ != nullptr;
}

}  // namespace orb
