#pragma once
// MeetingModel: the desktop model of the meeting the user is in. One per
// in-meeting window, made when the window is made; armed for every call or
// conference (initWithType), cleared when the meeting view is torn down
// (clearMeetingModel). It learns of the meeting from the adapters' numbered
// notifications (66 observed from construction on, for the model's life) and
// from the media bridge (the model is the bridge's delegate), reports to the
// window only through its blocks (each raised only when set, on the thread
// of the handler that raises it), and sends requests through the adapters'
// forwarders.
//
// Threads: handlers run on the posting threads, beside each other and the
// window's calls. meetingMemberCondition_ guards the member lists, the
// history and the stream collections; removedRtcPlayCondition_ guards the
// removed-stream batches and their index. Both are plain mutexes: never
// nested, never held while a block runs or while an operation that takes a
// lock itself is called (the public look-ups take the main lock
// themselves). The list getters hand out snapshots taken under the lock.
// Flags, numbers and identities are atomics; the record links sit under a
// small leaf lock of their own.
//
// What it needs is injected (MeetingModel::Deps): the text measure, the
// organisation-user look-up, the video-view factory, the media bridge's
// facade (null: the desktop's facade over the bridge process, or the one a
// hook gives, see setSharedRtcHelperHook), the low-priority pool and the main queue's
// delayed steps (default: orb::MainTimer on orb::Clock::instance()).

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "mtapi/apistruct_structcommon.h"
#include "mtc/platform/notification.h"
#include "mtrtcmphost/rtchelper_api.h"
#include "orb/meeting/meetingports.h"
#include "orb/meeting/meetingrecords.h"
#include "orb/meeting/rtcstreamrecords.h"
#include "orb/modelqueue.h"
#include "orb/orbmodel.h"

class CConfCtrl;
class CConfigCtrl;
class CDcsCtrl;
class CImCtrl;
class CMeetingCtrl;
struct TMtConfInfo_Api;
struct TMtSimpConfInfo_Api;
struct TMtEntityStatus_Api;
struct TRtcStreamInfo_Api;
struct TMtVmpParam_Api;
struct TMtCustomVmpParam_Api;
struct TDCSUserInfo_Api;

namespace orb {

// One row of the quality statistics the window shows.
class RtcStatsDetailData {
  ORB_PROP_RECORD_BASE(RtcStatsDetailData)
  ORB_PROP_TEXT(name, Name)
  ORB_PROP_LOCKED(std::shared_ptr<const ::mtrtcmphost::RtcStatsData>, rtcStatsData, RtcStatsData)
};
using RtcStatsDetailDataPtr = std::shared_ptr<RtcStatsDetailData>;

// A block property: set from the window, raised from any thread. raise()
// copies the function under its lock and calls it outside; an unset block
// is skipped (false).
template <class Sig>
class ModelBlock;
template <class... A>
class ModelBlock<void(A...)> {
 public:
  using Fn = std::function<void(A...)>;
  void set(Fn fn) {
    std::lock_guard<std::mutex> guard(lock_);
    fn_ = std::move(fn);
  }
  Fn get() const {
    std::lock_guard<std::mutex> guard(lock_);
    return fn_;
  }
  bool isSet() const { return static_cast<bool>(get()); }
  template <class... U>
  bool raise(U&&... args) const {
    Fn fn = get();
    if (!fn) return false;
    fn(std::forward<U>(args)...);
    return true;
  }

 private:
  mutable std::mutex lock_;
  Fn fn_;
};

// The 33 blocks: X(name, Name, signature).
#define ORB_MEETING_BLOCKS(X)                                                                              \
  X(meetingInfoUpdateBlock, MeetingInfoUpdateBlock,                                                        \
    void(bool watermark, bool memberNumber, bool allMute, bool mixType))                                   \
  X(meetingDetailDataChangeBlock, MeetingDetailDataChangeBlock, void(int32_t meetingType, int32_t kind, bool flag)) \
  X(receiveApplyBlock, ReceiveApplyBlock, void(int32_t kind, std::optional<std::string> name, bool added)) \
  X(meetingMessageBlock, MeetingMessageBlock, void(int32_t kind, std::optional<std::string> text))         \
  X(recordStateChangeBlock, RecordStateChangeBlock, void(int32_t action, bool success))                    \
  X(recordInfomationChangeBlock, RecordInfomationChangeBlock, void(bool present))                          \
  X(startRecordErrorBlock, StartRecordErrorBlock, void(int64_t error))                                     \
  X(dataMeetingStateBlock, DataMeetingStateBlock, void(int32_t step, bool success, int64_t error))         \
  X(seeTerminalStateBlock, SeeTerminalStateBlock, void(int32_t started, bool success))                     \
  X(vmpMemberUpdateBlock, VmpMemberUpdateBlock, void(bool))                                                \
  X(getConfTypeBlock, GetConfTypeBlock, void())                                                            \
  X(systemMessageBlock, SystemMessageBlock, void(std::string message))                                     \
  X(getMeetingMembersBlock, GetMeetingMembersBlock, void())                                                \
  X(playedRtcStreamsUpdateBlock, PlayedRtcStreamsUpdateBlock, void())                                      \
  X(refreshBigVideoViewBlock, RefreshBigVideoViewBlock, void(bool))                                        \
  X(forceBroadcastBlock, ForceBroadcastBlock, void(bool))                                                  \
  X(playedRtcStreamsBeHeardUpdateBlock, PlayedRtcStreamsBeHeardUpdateBlock, void())                        \
  X(playedRtcStreamsHasFrameBlock, PlayedRtcStreamsHasFrameBlock, void())                                  \
  X(playedRtcStreamsTurnOffCameraBlock, PlayedRtcStreamsTurnOffCameraBlock, void())                        \
  X(playedRtcIsAssisantStreamBlock, PlayedRtcIsAssisantStreamBlock, void(bool))                            \
  X(rtcMeetingStateChangedBlock, RtcMeetingStateChangedBlock, void(int32_t state))                         \
  X(playedRtcStreamsAudioHeardChangedBlock, PlayedRtcStreamsAudioHeardChangedBlock, void())                \
  X(playedLocalStreamHeardChangedBlock, PlayedLocalStreamHeardChangedBlock, void())                        \
  X(refreshMeetingSpeakerBlock, RefreshMeetingSpeakerBlock, void())                                        \
  X(getAudienceMeetingTypeBlock, GetAudienceMeetingTypeBlock, void())                                      \
  X(updateAssistantStreamBlock, UpdateAssistantStreamBlock, void())                                        \
  X(statsDataUpdateBlock, StatsDataUpdateBlock, void(std::vector<::orb::RtcStatsDetailDataPtr> rows, int32_t dataType)) \
  X(inviteMembersInMeetingBlock, InviteMembersInMeetingBlock, void(std::optional<std::string> firstName, uint64_t count)) \
  X(meetingTypeRjkBlock, MeetingTypeRjkBlock, void())                                                      \
  X(getMemberAudioStatusBlock, GetMemberAudioStatusBlock, void())                                          \
  X(meetingChairInviteFailedBlock, MeetingChairInviteFailedBlock, void(bool))                              \
  X(poorNetworkBlock, PoorNetworkBlock, void(bool sending))                                                \
  X(microphoneStateChangeBlock, MicrophoneStateChangeBlock, void(bool))

// A contact the window hands to the invitation operations.
struct InviteContact {
  std::string e164;
  std::string name;
  std::string jid;
  std::string phoneNo;
  bool isTelephoneContact = false;
};

inline bool equalMtId(const TMtId_Api& a, const TMtId_Api& b) {
  return a.dwMcuId == b.dwMcuId && a.dwTerId == b.dwTerId;
}
// A terminal id as one 64-bit value: low 32 bits the MCU id, high 32 bits the
// terminal id.
inline uint64_t mtIdToU64(const TMtId_Api& id) { return uint64_t(id.dwMcuId) | (uint64_t(id.dwTerId) << 32); }
inline TMtId_Api mtIdFromU64(uint64_t v) { return TMtId_Api{uint32_t(v & 0xffffffffu), uint32_t(v >> 32)}; }

class MeetingModel : public OrbModel, public mtrtcmphost::RtcHelperDelegate {
 public:
  using Note = mtc::platform::Notification;
  using Task = std::function<void()>;

  struct Deps {
    std::shared_ptr<TextMeasure> textMeasure;            // null: PlainTextMeasure
    std::shared_ptr<OrgUserLookup> orgUserLookup;        // null: answers nothing
    std::shared_ptr<ContactQuery> contactQuery;          // null: no platform query
    std::shared_ptr<VideoViewFactory> videoViewFactory;  // null: VideoViewFactory::defaultFactory()
    mtrtcmphost::RtcHelperApi* rtcHelper = nullptr;      // null: sharedRtcHelper()
    // Runs a task on a pool thread of low priority (null: a concurrent
    // dispatch queue).
    std::function<void(Task)> lowPriority;
    // Runs a task on the main queue after the delay (null: orb::MainTimer).
    std::function<void(Clock::Ms, Task)> mainAfter;
  };

  // The facade of a model made without one: the hook's, or without a hook
  // the desktop's facade over the bridge process
  // (mtrtcmphost::RtcHelper::sharedInstance()).
  using RtcHelperHook = mtrtcmphost::RtcHelperApi* (*)();
  static void setSharedRtcHelperHook(RtcHelperHook hook);
  static mtrtcmphost::RtcHelperApi* sharedRtcHelper();

  // The numbered events the model observes, in registration order.
  static const std::vector<uint32_t>& observedEvents();

  MeetingModel();
  explicit MeetingModel(Deps deps);
  ~MeetingModel() override;

  // ---- lifecycle
  void initWithType(int32_t meetingType, int32_t memberNumberType);
  void initWithChatroomsModel(std::shared_ptr<void> chatroomsModel, std::shared_ptr<void> contactsModel);
  void clearMeetingModel();
  void quitMeeting();
  void endMeeting();
  void saveLocalCameraState();
  // The local configuration hooks: nothing is stored.
  void readLocalMeetingConfig() {}
  void saveLocalMeetingConfig() {}

  // ---- records and links
  std::shared_ptr<MeetingDetailData> meetingDetailData() const { return meetingDetailData_; }
  std::shared_ptr<MeetingConfigData> meetingConfigData() const { return meetingConfigData_; }
  mtrtcmphost::RtcHelperApi* rtcHelper() const { return rtcHelper_.load(); }
  void setRtcHelper(mtrtcmphost::RtcHelperApi* helper) { rtcHelper_.store(helper); }
  const Deps& deps() const { return deps_; }

  // ---- payload readers: copies, so nothing of a notification's buffers is
  // kept past the handler. payloadOf: the value under key, zero when missing
  // (a shorter box fills the front).
  template <class T>
  static T payloadOf(const Note& note, std::string_view key) {
    T out{};
    if (note.userInfo) {
      if (const mtc::platform::Box* box = note.userInfo->find(key)) (void)box->get(&out);
    }
    return out;
  }
  static bool hasPayload(const Note& note, std::string_view key) {
    return note.userInfo != nullptr && note.userInfo->contains(key);
  }
  // The stream-info entries of 2273-2276 ("u32" count, "u64" entries) and
  // the terminal entries of 2051, 2290, 2305 ("uint32_t", "uint64_t"): at
  // most the count, the entries present and max.
  static constexpr size_t kListMax = 256;
  static std::vector<TRtcStreamInfo_Api> streamEntries(const Note& note, size_t max = kListMax);
  static std::vector<TMTEntityInfo_Api> entityEntries(const Note& note, size_t max = kListMax);

  // ---- stream records from the API's entries (the stream id cut to 128
  // bytes; a video record also gets the model's view factory)
  void translateTRtcStreamInfo(const TRtcStreamInfo_Api& info, RtcStreamInfoData& data);
  void translateTRtcStreamInfo(const TRtcStreamInfo_Api& info, RtcStreamVideoData& data);
  void translateTRtcStreamInfo(const TRtcStreamInfo_Api& info, RtcStreamAudioData& data);

  // ---- list snapshots (taken under meetingMemberCondition_)
  std::vector<MeetingMemberDataPtr> meetingMemberArray() const;
  std::vector<MemberDetailDataPtr> notMeetingMemberArray() const;
  std::vector<MeetingMemberDataPtr> terminalJoinMemberArray() const;
  std::vector<TMtId_Api> vipListArray() const;
  std::vector<MeetingMemberDataPtr> applyChairMemberArray() const;
  std::vector<MeetingMemberDataPtr> applySpeakMemberArray() const;
  std::vector<DcsUserInfoDataPtr> applyCooperationMemberArray() const;
  std::vector<MemberDetailDataPtr> vmpMemberArray() const;
  std::vector<MeetingHistoryDataPtr> meetingHistoryArray() const;
  // One line of the history without a copy of the others (null past the
  // end), and how many lines there are.
  MeetingHistoryDataPtr meetingHistoryLine(size_t row) const;
  size_t meetingHistoryCount() const;
  // The history keeps at most this many lines (joins and departures of a
  // long meeting with many terminals would otherwise grow it without end).
  static constexpr size_t kMaxMeetingHistoryLines = 1000;
  std::vector<RtcStreamInfoDataPtr> rtcStreamsArray() const;
  std::vector<RtcStreamDataPtr> playedRtcStreamsArray() const;
  std::vector<RtcStreamDataPtr> playedRtcStreamsUIArray() const;
  std::vector<RtcStreamDataPtr> setRtcPlayStreamsArray() const;
  std::vector<RtcStreamDataPtr> forceBroadcastRtcStreamsArray() const;
  std::vector<TMtId_Api> forceBroadcastTmtIDArray() const;
  std::vector<RtcStreamVideoDataPtr> removedRtcVideoArray() const;
  std::map<std::string, mtrtcmphost::RtcTrackPtr> playedRtcAudioDictionary() const;
  std::map<std::string, RtcStreamDataPtr> mixAudioStreamDictionary() const;
  std::vector<RtcStreamAudioDataPtr> mixAudioDataByCsrcArray() const;
  // (taken under removedRtcPlayCondition_)
  std::vector<RemovedRtcStreamArrayDataPtr> removedRtcPlayStreamArray() const;
  uint32_t removedRtcPlayIndex() const;
  // Whether the invitee timer runs.
  bool hasNotMeetingMemberTimer() const;

  // ---- flags, numbers, identities and record links
#define ORB_MEETING_MODEL_SCALARS(S)                                                                      \
  S(int64_t, currentUIPage, CurrentUIPage) S(bool, isClearAllVideoTrack, IsClearAllVideoTrack)            \
  S(bool, isRtcPlayAssistantStream, IsRtcPlayAssistantStream) S(bool, isHaveStreameSender, IsHaveStreameSender) \
  S(bool, isManagerChanged, IsManagerChanged) S(bool, isNeedReplay, IsNeedReplay)                         \
  S(bool, isChangeMeeting, IsChangeMeeting) S(bool, isChairInviteMtFailed, IsChairInviteMtFailed)         \
  S(bool, isRemoteStreamDataChanged, IsRemoteStreamDataChanged) S(int32_t, recordState, RecordState)      \
  S(int32_t, meetingVmpMode, MeetingVmpMode) S(TMtId_Api, myMeetingMemberId, MyMeetingMemberId)           \
  S(TMtId_Api, meetingManagerId, MeetingManagerId) S(TMtId_Api, meetingSpeakerId, MeetingSpeakerId)       \
  S(TMtId_Api, existmemberId, ExistmemberId) S(TMtId_Api, assistantStreameSenderId, AssistantStreameSenderId) \
  S(TMtId_Api, customVMPID, CustomVMPID)
#define ORB_MEETING_MODEL_LINKS(R)                                                                        \
  R(std::weak_ptr<void>, chatroomsModel, ChatroomsModel) R(std::weak_ptr<void>, contactsModel, ContactsModel) \
  R(std::weak_ptr<::orb::MeetingMemberData>, assistantStreameSender, AssistantStreameSender)              \
  R(::orb::RtcStreamDataPtr, localRtcStreamData, LocalRtcStreamData)                                      \
  R(::orb::RtcStreamDataPtr, assStreamData, AssStreamData)                                                \
  R(::orb::RtcStreamVideoDataPtr, vmpConfVideoData, VmpConfVideoData)                                     \
  R(::orb::RtcStreamDataPtr, remoteStreamData, RemoteStreamData) R(::orb::SizeD, remoteStreamDataSize, RemoteStreamDataSize) \
  R(::TMTTime_Api, startTime, StartTime)
  ORB_MEETING_MODEL_SCALARS(ORB_PROP_SCALAR)
  ORB_MEETING_MODEL_LINKS(ORB_PROP_LOCKED)

 public:
  // ---- blocks: setX(fn) sets, x() answers a copy
#define ORB_MEETING_BLOCK_ACCESSORS(name, Name, Sig)                      \
  void set##Name(std::function<Sig> fn) { name##_.set(std::move(fn)); } \
  std::function<Sig> name() const { return name##_.get(); }
  ORB_MEETING_BLOCKS(ORB_MEETING_BLOCK_ACCESSORS)
#undef ORB_MEETING_BLOCK_ACCESSORS

  // ---- RtcHelperDelegate (the bridge's events)
  bool log(mtrtcmphost::RtcHelperApi& helper, const std::string& text) override;
  bool didReceiveRemoteVideoTrack(mtrtcmphost::RtcHelperApi& helper, mtrtcmphost::RtcTrackPtr track,
                                  const std::string& playedStreamId) override;
  bool didReceiveRemoteAudioTrack(mtrtcmphost::RtcHelperApi& helper, mtrtcmphost::RtcTrackPtr track,
                                  const std::string& playedStreamId) override;
  bool didRemoveRemoteVideoTrack(mtrtcmphost::RtcHelperApi& helper, mtrtcmphost::RtcTrackPtr track,
                                 const std::string& playedStreamId) override;
  bool didRemoveRemoteAudioTrack(mtrtcmphost::RtcHelperApi& helper, mtrtcmphost::RtcTrackPtr track,
                                 const std::string& playedStreamId) override;
  bool didSetLocalVideoTrack(mtrtcmphost::RtcHelperApi& helper, mtrtcmphost::RtcTrackPtr track, uint64_t width,
                             uint64_t height) override;
  bool didSetLocalAudioTrack(mtrtcmphost::RtcHelperApi& helper, mtrtcmphost::RtcTrackPtr track) override;
  bool audioTrackCanBeHeard(mtrtcmphost::RtcHelperApi& helper, const std::map<std::string, bool>& heard,
                            const std::vector<std::string>* heardArray, bool isLocalAudio) override;
  bool videoTrackHasFrame(mtrtcmphost::RtcHelperApi& helper, const std::map<std::string, bool>& hasFrame,
                          bool isLocalVideo) override;
  bool status(mtrtcmphost::RtcHelperApi& helper, int32_t status) override;
  bool mixAudioWithTrackIdArray(mtrtcmphost::RtcHelperApi& helper, const std::vector<std::string>& trackIds,
                                const std::vector<uint32_t>& csrcs) override;
  bool mixAudioWithTrackIdCsrcDictionary(mtrtcmphost::RtcHelperApi& helper,
                                         const std::map<std::string, uint32_t>& trackIdCsrc, bool needRtcPlay,
                                         std::optional<std::vector<uint32_t>>* answer) override;
  bool statisticWithDataArray(mtrtcmphost::RtcHelperApi& helper,
                              const std::vector<mtrtcmphost::RtcStatsData>* dataArray, int32_t dataType) override;
  bool netAnomalyWithDataType(mtrtcmphost::RtcHelperApi& helper, int32_t dataType) override;
  bool needRtcPlayAgain(mtrtcmphost::RtcHelperApi& helper, bool again) override;

  // ---- mmem: conference information and member lists, chair operations
  // handlers
  void confSimpleInfoNotify(const Note& note);           // 2058
  void confOnlineTerminalNotify(const Note& note);       // 2051
  void confInfoNotify(const Note& note);                 // 2057
  void myTerminalInfo(const Note& note);                 // 2049
  void terminalJoinNotify(const Note& note);             // 2052
  void terminalLeftNotify(const Note& note);             // 2053
  void vipListNotify(const Note& note);                  // 2120
  void getTerStatusListResult(const Note& note);         // 2090
  void getTerminalStatusResult(const Note& note);        // 2089
  void onMianConfTerminalInfo(const Note& note);         // 2290
  void onConfOffTerminalInfoResponse(const Note& note);  // 2305
  void queryContactsWeiboInfoByE164Finish(int64_t unused);
  // operations for the window
  void addMembers(const std::vector<InviteContact>& contacts);
  void addMemberByE164(const std::string& e164);
  void addMembersByPhoneNumber(const std::string& number);
  void addTelephoneMembers(const std::vector<InviteContact>& contacts);
  void callAllNotMeetingMembers();
  void startNotMeetingMemberTimer();
  void getAllTerminalStatus();
  void deleteTerminalWith(const MeetingMemberData& member);
  void setConfWaterMark(bool on);
  // The meeting's name became known outside the conference information
  // (the platform's details): the window's title and the chat room follow.
  void meetingNameKnown();
  void getConfInfo();
  // The conference's information came in this meeting: its mode (who may
  // speak) is the room's, not the one left from before.
  bool isRoomModeKnown() const { return roomModeKnown_.load(); }
  void getOnlineMtRangeTerReq();
  void getOfflineMtRangeTerReq();
  bool isLocalTerMinalByMcuId(uint32_t mcuId, uint32_t terId) const;
  std::string getMeetingMemberNameByMcuId(uint32_t mcuId, uint32_t terId) const;
  bool getCurrentMemberIsInMeeting(const MeetingMemberData& member) const;
  // operations for the other parts of the model
  MeetingMemberDataPtr selectMeetingMemberByMcuId(uint32_t mcuId, uint32_t terId) const;
  MeetingMemberDataPtr selectMeetingMemberByE164(const std::string& e164) const;
  MeetingMemberDataPtr removeMeetingMemberByMtId(const TMtId_Api& id);
  bool getMemberInTerminalJoinMemberArrayByMtId(const TMtId_Api& id) const;
  void removeMemberFromTerminalJoinMemberArrayByMtId(const TMtId_Api& id);
  void addMeetingMember(const MeetingMemberDataPtr& member);
  void addNotMeetingMember(const MeetingMemberDataPtr& member, const std::vector<MemberDetailDataPtr>& tempArray);
  bool matchVipListAndMeetingMemberArray();
  bool setTerminalStatusByEntityStatus(const TMtEntityStatus_Api& status);
  void updateNotMeetingMember();
  void translateConfInfo(const TMtConfInfo_Api& info, MeetingDetailData& detail);
  void translateEntityInfo(const TMTEntityInfo_Api& entity, MeetingMemberData& member, bool withCsrc);
  // chair and speaker operations the conference information calls
  void changeMemberManager(uint64_t mtId);
  void changeMemberSpeaker(uint64_t mtId);
  void setMeetingManagerName();
  void setMeetingSpeakerName();
  void getMeetingHasSpeakerMtId(uint64_t speakerId, uint64_t managerId);
  void saveManagerNameAndSpeakerName();
  // Under RTC, this terminal's chair changed in a conference information
  // (the full one or the simple one, whichever came first): the record
  // state follows and the window hears of the change (kind 0).
  void reportOwnChairChange();
  void addMeetingHistoryData(const std::string& text);
  // ---- mmem private helpers and state below (this section only)
 private:
  // The fields of one terminal entry (names, numbers, ids, marks).
  void translateEntityFields(const TMTEntityInfo_Api& entity, MeetingMemberData& member, bool withCsrc);
  // A new member from a terminal entry; the dual-stream sender is also
  // kept as assistantStreameSender.
  MeetingMemberDataPtr translateEntityInfoToMember(const TMTEntityInfo_Api& entity, bool withCsrc);
  bool isAssistantSenderId(const TMTEntityInfo_Api& entity) const;
  // Asks for one terminal's status off RTC (answered by event 2089).
  void requestTerminalStatus(const TMtId_Api& id);
  // A member's contact made from the organisation's user of its number (the
  // names, numbers, portrait, mail, phone, department and sort keys).
  static std::shared_ptr<ContactData> contactOfDirectoryUser(const ContactData& user);
  // What the member lists' pool tasks hold of the model: gone with it.
  std::shared_ptr<const int> memberListsAlive_ = std::make_shared<const int>(0);
  // The online lists (2051) that came before the own terminal (2049): they
  // wait for it and are taken when it comes. The two come on different
  // threads; the lock makes each see the other's write (a leaf lock but
  // for the property lock the own terminal's setter takes).
  std::mutex onlineListWaitLock_;
  std::vector<TMTEntityInfo_Api> onlineListBeforeOwnTerminal_;
  // An online list's entries taken, the own terminal known as `mine`.
  void takeOnlineTerminals(const std::vector<TMTEntityInfo_Api>& entries, const TMtId_Api& mine);

 public:

  // ---- mstr: RTC stream list, played-stream set, playback and pages
  // handlers
  void rtcStreamListNotify(const Note& note);            // 2273
  void rtcStreamAddNotify(const Note& note);             // 2274
  void rtcStreamLeftNotify(const Note& note);            // 2275
  void rtcMixStreamChangeNotify(const Note& note);       // 2276
  void rtcPlayNotify(const Note& note);                  // 2309
  void meetingReceiveAssistantStream(const Note& note);  // 2042
  void assSndSreamStatus(const Note& note);              // 2040
  void assistantStreamSender(const Note& note);          // 2122
  void primeVideoOffNotify(const Note& note);            // 2094
  void startChangeMeetingNotify(const Note& note);       // 2300
  // request
  void setSendAssistantStream(int32_t on);
  // played-list operations
  void addPlayedRtcStreamInfoData(const RtcStreamInfoDataPtr& info);
  int64_t removePlayedRtcStreamInfoData(const RtcStreamInfoDataPtr& info);
  int64_t removePlayedRtcStreamDataByMtId(const TMtId_Api& id);
  // True when the member's entry was added to the played list; *renamed
  // (when given) tells whether a played entry of the member took a new name.
  bool addPlayedRtcStreamDataByMeetingMember(const MeetingMemberDataPtr& member, bool* renamed = nullptr);
  void removeAssistantPlayedRtcStreamInfoData();
  void removeAssistantaStreamDataFromStreamArray();
  void reAddAssistantaStreamDataFromStreamArray();
  RtcStreamDataPtr getRtcStreamDataByTMtid(const TMtId_Api& id) const;
  RtcStreamDataPtr getRtcStreamDataByMcuId(uint32_t mcuId, uint32_t terId) const;
  bool getStreamDataIsExist(const RtcStreamInfoData& info) const;
  bool getContainsAssistantStream() const;
  int64_t getAllStreamsArrayIndexByAssistantData() const;
  int64_t getUIArrayIndexByAssistantData() const;
  uint64_t getIndexByPlayedRtcStreamData(const RtcStreamData& entry) const;
  int64_t getIndexByUIArrayStreamData(const RtcStreamData& entry) const;
  RtcStreamDataPtr selectPlayedRtcStreamData(uint64_t index) const;
  RtcStreamDataPtr selectForceBroadCastStreamData(uint64_t index) const;
  bool isPhoneTypeByRtcData(const RtcStreamData& entry) const;
  bool isNeedRtcPlay(const TMtId_Api& id) const;
  RtcStreamDataPtr selectRtcPlayStreamByTrackId(const std::string& trackId, bool isVideo, uint32_t* indexOf) const;
  void addRtcStreamInfoData(const RtcStreamInfoDataPtr& info);
  void removeRtcStreamInfoData(const RtcStreamInfoDataPtr& info);
  void rtcGetAssistantStreamSenderByMtId(const TMtId_Api& id, bool isReceivetAssistant);
  void endisAssistantStreamSenderStatus();
  // playback and pages
  void rtcPlay(bool assistantOnly);
  void rtcPlayAssistantStream();
  void rtcPlayCurrentPage(int64_t page);
  void rtcPlayBychangeViewStyle();
  void getPlayedRtcStreamsUIArrayByPage(int32_t page);
  void setRtcStreamDataLevelWithMeetingMemberData(const MeetingMemberData& member);
  bool sortPlayStreamArrayByLevel();
  void sortMeetingMemberArrayByRtcStreamsArray();
  void setMeetingMemberIsFocus(const MeetingMemberData& member, bool isFocus, bool needSort);
  void setMeetingMemberIsNotFocusExceptTMtid(const TMtId_Api& id);
  bool getMeetingMemberIsLocalFoucs(const MeetingMemberData& member) const;
  void changePlayedRtcStreamDataToFirst(uint64_t index);
  void changeLastDataToFirstIndex();
  void getStreamDataFromForceBroadcastTmtIDArray();
  void addAssistantStreameDataToForceArray();
  void removeAssistantStreameDataToForceArray(const RtcStreamInfoDataPtr& info);
  void removeDataFromBroadcastArray(const RtcStreamDataPtr& entry);
  void changeForceAssistantStreamToLastIndex();
  void turnOnOrOffCamera(bool off);
  void switchCamera();
  void turnOnOrOffStatistic(bool on);
  void statistic() {}
  void clearAllVideoTrack();
  // ---- mstr private helpers and state below (this section only)
  // Locks: the operations above take meetingMemberCondition_ (and then
  // removedRtcPlayCondition_, never both) themselves, so call them without
  // holding it; except getStreamDataIsExist,
  // setRtcStreamDataLevelWithMeetingMemberData,
  // rtcGetAssistantStreamSenderByMtId, removeDataFromBroadcastArray and
  // changeForceAssistantStreamToLastIndex, which read or change the stream
  // lists without taking it: call those with meetingMemberCondition_ held.
  // The removed-stream batches' number (under removedRtcPlayCondition_).
  void setRemovedRtcPlayIndex(uint32_t index);

 private:
  std::atomic<bool> roomModeKnown_{false};
  // The task on the high-priority pool / at once on the main queue, run
  // only while the model lives.
  void runHighPriority(Task task);
  void runOnMainNow(Task task);
  // Under meetingMemberCondition_: the first entry of the list with these
  // ids and assistant flag; the terminal's ordinary played entry; whether a
  // played entry's video is an assistant stream.
  static RtcStreamDataPtr findEntryLocked(const std::vector<RtcStreamDataPtr>& list, uint32_t mcuId, uint32_t terId,
                                          bool isAssistant);
  RtcStreamDataPtr ordinaryEntryLocked(uint32_t mcuId, uint32_t terId) const;
  bool containsAssistantStreamLocked() const;
  bool isVideoMeeting() const;
  // Every played entry rated from its member.
  void rateAllPlayedEntries();
  RtcStreamInfoDataPtr copyStreamRecord(const TRtcStreamInfo_Api& entry);
  // The full list's work on the high-priority pool.
  void applyStreamList(const std::vector<RtcStreamInfoDataPtr>& kept, bool assistantVideo, bool composedWhenListed);
  // vmpConfVideoData from the played composed-picture entry, when there is one.
  void takeVmpVideoOfPlayedEntry();
  // The next batch number (under removedRtcPlayCondition_): 1 after 2^32 - 1.
  uint32_t nextRemovedRtcPlayIndexLocked();

 public:

  // ---- mrtc: the bridge's events (the delegate calls above)
  RtcStreamDataPtr addPlayedVideoTrack(const mtrtcmphost::RtcTrackPtr& track, const std::string& streamId);
  RtcStreamDataPtr removePlayedVideoTrackByStreamId(const std::string& streamId);
  RtcStreamVideoDataPtr removeVideoDataByStreamId(const std::string& streamId);
  bool addPlayedAudioTrack(const mtrtcmphost::RtcTrackPtr& track, const std::string& streamId);
  bool removePlayedAudioTrackByStreamId(const std::string& streamId);
  bool setLocalAudioCanBeHeard(const std::map<std::string, bool>& heard);
  bool setAudioCanBeHeard(const std::map<std::string, bool>& heard);
  bool setVideoHasFrame(const std::map<std::string, bool>& hasFrame);
  bool needRtcPlayWhenAudioHeardChanged(const std::vector<std::string>& heardArray);
  bool changeMixStreamData(const std::vector<RtcStreamAudioDataPtr>& mixed, bool isChangeOrder);
  // ---- mrtc private helpers and state below (this section only)
 private:
  // Where a change of role stands: status 2 and the bridge's replay request
  // come as two events in either order; the first releases all video, the
  // replay plays again (main queue only).
  enum class RoleChange { kNone, kClearedByStatus, kReplayed };
  // The task on the main queue, skipped once the model is gone.
  void runOnMain(Task task);
  // The entry's name from its member: the name, else the number, else "".
  void nameEntryFromMember(RtcStreamData& entry) const;
  bool isSpeakerEntry(const RtcStreamData& entry) const;
  // Under meetingMemberCondition_ (lines: log lines to write after it).
  bool streamDataIsExistLocked(const RtcStreamData& entry, std::vector<std::string>& lines) const;
  std::optional<size_t> frontPositionLocked(const RtcStreamData& entry, std::vector<std::string>& lines) const;
  void insertPromotedLocked(const RtcStreamDataPtr& entry, bool level2First, std::vector<std::string>& lines);
  std::string statsRowName(const RtcStreamData& entry) const;
  void remoteVideoSizeChanged(const std::weak_ptr<RtcStreamData>& entry, bool isAssistant);
  RtcStreamDataPtr localStreamForTrack();
  void roleChangedStatus();
  void replayAfterRoleChange();
  // The remote video track's steps after the log lines.
  void receiveRemoteVideoTrack(mtrtcmphost::RtcTrackPtr track, const std::string& playedStreamId);

  RoleChange roleChange_ = RoleChange::kNone;
  // Role-change steps posted to the main queue and not run yet.
  std::atomic<int> roleChangeStepsPending_{0};
  std::mutex localStreamLock_;   // making the local stream's records (a leaf lock)
  std::mutex remoteStreamLock_;  // the large remote stream's compare and swap (a leaf lock)

 public:

  // ---- floor: chair, speaker and floor requests [owner: flo]
  void applyChairNotify(const Note& note);          // 2080
  void applyChairResponse(const Note& note);        // 2082
  void releaseChairResponse(const Note& note);      // 2081
  void applySpeakNotify(const Note& note);          // 2069
  void releaseSpeakResponse(const Note& note);      // 2070
  void isSpeakerNotify(const Note& note);           // 2071
  void muteNotify(const Note& note);                // 2160
  void quietNotify(const Note& note);               // 2161
  void getMtListAudStatusNotify(const Note& note);  // 2297
  void makeTerMuteNotify(const Note& note);         // 2283
  void chairInviteMtFailedResult(const Note& note); // 2063
  void dcsUserApplyOperNotify(const Note& note);    // 8061
  void applyChairman();
  void releaseChairman();
  void applySpeaker();
  void acceptApplyChairAtIndex(uint64_t index);
  void rejectApplyChair();
  void acceptApplySpeakAtIndex(uint64_t index);
  void rejectAllApplySpeak();
  void assignChairWithMemberData(const MeetingMemberData& member);
  void setMemberMuteWith(const MeetingMemberData& member, bool isMute);
  void setAllMemberMute(bool mute);
  void changeTerminalMute();
  void changeTerminalQuiet();
  void changeLocalMute(bool mute);
  void changeLocalQuiet(bool quiet);
  void getMemberAudioStatus();
  void acceptApplyCooperationAtIndex(uint64_t index);
  void rejectApplyCooperationAtIndex(uint64_t index);
  void acceptApplyCooperationWithIndexArray(const std::vector<uint64_t>& indices);
  void acceptAllApplyCooperation();
  void rejectAllApplyCooperation();
  // Remove entry index of the request list (nothing is sent; an index past
  // the list removes nothing). Each answers the entries left.
  size_t removeApplySpeakMemberAtIndex(uint64_t index);
  size_t removeApplyChairMemberAtIndex(uint64_t index);
  size_t removeApplyCooperationMemberAtIndex(uint64_t index);
  bool getMemberIsMuteByMcuId(uint32_t mcuId, uint32_t terId) const;
  bool geMemberIsAudioOnlyByMcuId(uint32_t mcuId, uint32_t terId) const;
  std::string getFirstMembertNameWithNotMute() const;
  void activeLoudSpeakerMode() {}
  // Stores the flag in the local configuration file under the key.
  void modifyLocalConfigValueOnKey(const std::string& key, bool value);
  // ---- floor private helpers and state below (this section only) [owner: flo]
 private:
  // Appends the member to the chair or speak applications unless that
  // terminal (same MCU id and terminal id) is pending, then reports it.
  void addApplication(std::vector<MeetingMemberDataPtr>& list, const MeetingMemberDataPtr& member, int32_t kind);
  // Entry index of the list (null past its end); the list is emptied.
  MeetingMemberDataPtr takeApplicationAt(std::vector<MeetingMemberDataPtr>& list, uint64_t index);
  // The pending drawing-right application at index (null past the end), and
  // all of them taken out of the list.
  DcsUserInfoDataPtr cooperationAt(uint64_t index) const;
  std::vector<DcsUserInfoDataPtr> takeCooperations();
  // Grants (or refuses) drawing rights: one request per 193 users, one
  // request also for none.
  void sendOperatorUsers(const std::vector<DcsUserInfoDataPtr>& users, bool grant);
  // The chair's refresh after a failed invitation: the offline terminals
  // asked for, and after the delay meetingChairInviteFailedBlock(endFlag).
  // Only for the chair, one at a time (isChairInviteMtFailed).
  void startInviteFailedRefresh(Clock::Ms delay, bool endFlag);
  // Makes the local mute and quiet toggles one step each (a leaf lock).
  std::mutex floorToggleLock_;
  // ---- end floor

 public:
  // ---- record: recording and the data meeting [owner: rec]
  void restStartRecordResult(const Note& note);        // 4138
  void restStopRecordResult(const Note& note);         // 4140
  void restGetRecordStateResult(const Note& note);     // 4142
  void restModifyRecordStateResult(const Note& note);  // 4143
  void restGetRecordList(const Note& note);            // 4144
  void restGetRecordListFinish(const Note& note);      // 4145
  void dcsConnectConfResult(const Note& note);         // 8116
  void dcsJoinDataMeetingResult(const Note& note);     // 8034
  void dcsQuitDataMeetingResult(const Note& note);     // 8038
  void dcsReleaseConf(const Note& note);               // 8057
  void dcsGetUserListResponse(const Note& note);       // 8047
  void dcsUserJoinConfNotify(const Note& note);        // 8055
  void dcsUserQuitConfNotify(const Note& note);        // 8056
  void dcsDelOperatorResponse(const Note& note);       // 8044
  // The video name takes the local time of `now` (seconds since 1970-01-01
  // UTC; the first form: the system clock).
  void startRecordWithPublishMode(bool publish);
  void startRecordWithPublishMode(bool publish, double now);
  void stopRecord();
  void modifyRecordState(bool pause);
  void getRecordState();
  void getRecordList();
  void joinDataMeeting();
  void quitDataMeetingWithQuitConf(bool quitConf);
  void releaseDataMeeting();
  void addMeetingMemberJoinDcs(const MeetingMemberData& member);
  void deleteMeetingMemberInDcs(const MeetingMemberData& member);
  void translateConfUserInfo(const TDCSUserInfo_Api& info, DcsUserInfoData& data);
  // ---- record private helpers and state below (this section only) [owner: rec]
 private:
  // A failed record list is asked again at once, at most this many times in
  // a row; a successful answer or a new query from outside starts the count
  // again.
  static constexpr int kRecordListRetryMax = 3;
  // The list query itself (only with video enabled); false when not sent.
  bool sendRecordListRequest();
  // The data-meeting flags of the participant with this number (none: nothing); true when found.
  bool setMemberDcsFlags(const std::string& e164, bool joined, bool isOper);
  // One drawing-right request for the participant (add: grant, else withdraw).
  void sendDcsOperator(const MeetingMemberData& member, bool add);
  std::atomic<int> recordListRetries_{0};
  // ---- end record

 public:
  // ---- notices: conference notices [owner: rec]
  void meetingWillEndNotify(const Note& note);          // 2060
  void meetingDelayNotify(const Note& note);            // 2065
  void prolongResultNotify(const Note& note);           // 2067
  void callEncryptNotify(const Note& note);             // 2037
  void getEncryptTypeResponse(const Note& note);        // 2255
  void getEncryptTypeNotify(const Note& note);          // 2272
  void confTypeNotify(const Note& note);                // 2035
  void smsNotify(const Note& note);                     // 2114
  void meetingTypeNotify(const Note& note);             // 2277
  void meetingTypeRjkNotify(const Note& note);          // 2278
  void modifyConfResultNotify(const Note& note);        // 2068
  void changeMeetingCompleteNotify(const Note& note);   // 2299
  void setStaticPicturNotify(const Note& note);         // 1137
  void delayMeeting(uint16_t minutes);
  void getEncryptType();
  void setSubMtList(bool sub);
  void modifyConfOpenModeCmd(int32_t mode);
  void setConfPassword(const std::string& password);
  void quitConfWithNoPassword();
  void applyChangeMeeting();
  void hideLogo();
  void restartMeetingVideo();
  void joinMeetingChatroom();
  void quitMeetingChatroom();
  void changeEncryptTypeToString(int32_t type);
  void activeReceiverMode() {}
  void displayLogo() {}
  bool getIsHeadsetPluggedIn() const { return false; }
  // ---- notices private helpers and state below (this section only) [owner: rec]
 private:
  // ---- end notices

 public:
  // ---- vmp: video mix layouts [owner: vmp]
  void getConfVMPResult(const Note& note);          // 2108
  void youAreSeeing_Ntf(const Note& note);          // 2078
  void startCustomVMPResult_Ntf(const Note& note);  // 2105
  void stopCustomVMPResult_Ntf(const Note& note);   // 2106
  void viewMtParamNotify(const Note& note);         // 2129
  void getCustomVMPResultNotify(const Note& note);  // 2109
  void getIsMulitImageComposing();
  void setMultiImageComposingState(bool on);
  void startCustomVMPWithIndex(int64_t index);
  void stopCustomVMP();
  int64_t getIndexByConfVmpData() const;
  int64_t getIndexByAllMemberListConfVmpData() const;
  void removeConfVmpData();
  bool isExistVmpMemberInEnableAudience() const;
  MemberDetailDataPtr selectVmpMemberByMcuId(uint32_t mcuId, uint32_t terId) const;
  void getVmpMembersFrom(const TMtVmpParam_Api& param);
  void getVmpMembersContactInfo();
  void sortRTCStreamByCustomVMPResult(const TMtCustomVmpParam_Api& param);
  bool addVmpStreamDataToForceArray();
  void addVmpStreamDataToRtcStreamsArray();
  // ---- vmp private helpers and state below (this section only) [owner: vmp]
 private:
  // Half a second after a view ended: back to the pages unless a new view
  // came meanwhile or another member has just left (viewed: the terminal
  // of the view that ended).
  void vmpRecheckViewEnd(const TMtId_Api& viewed);
  // The contact of a composed member's row: the row's own when it has the
  // member's number, else the organisation's user, else one made from the
  // member (true: the number is unknown and wants a contact query).
  bool vmpContactForMember(const MeetingMemberData& member, MemberDetailData& row) const;
  // The contact query of the composed members' numbers.
  void vmpQueryContactsByE164();
  // ---- end vmp

 protected:
  // One log line of the model (the system log and the stack log).
  static void logLine(std::string_view text);
  // The adapters the requests go through (null before the owner is made).
  static CConfCtrl* confCtrl();
  static CConfigCtrl* configCtrl();
  static CDcsCtrl* dcsCtrl();
  static CImCtrl* imCtrl();
  static CMeetingCtrl* meetingCtrl();
  // Runs the task on the main queue after the delay (the model's delayed
  // steps; cancelled when the model goes).
  void runOnMainAfter(Clock::Ms delay, Task task);
  // The task on a low-priority pool thread.
  void runLowPriority(Task task);

  // A video record that makes its views through the model's factory.
  RtcStreamVideoDataPtr makeVideoData() const;

  // The two records (set at construction, never replaced).
  std::shared_ptr<MeetingDetailData> meetingDetailData_;
  std::shared_ptr<MeetingConfigData> meetingConfigData_;

  // ---- the state under meetingMemberCondition_
  mutable std::mutex meetingMemberCondition_;
  std::vector<MeetingMemberDataPtr> meetingMemberArray_;
  std::vector<MemberDetailDataPtr> notMeetingMemberArray_;
  std::vector<MeetingMemberDataPtr> terminalJoinMemberArray_;
  std::vector<TMtId_Api> vipListArray_;
  std::vector<MeetingMemberDataPtr> applyChairMemberArray_;
  std::vector<MeetingMemberDataPtr> applySpeakMemberArray_;
  std::vector<DcsUserInfoDataPtr> applyCooperationMemberArray_;
  std::vector<MemberDetailDataPtr> vmpMemberArray_;
  std::vector<MeetingHistoryDataPtr> meetingHistoryArray_;
  std::vector<RtcStreamInfoDataPtr> rtcStreamsArray_;
  std::vector<RtcStreamDataPtr> playedRtcStreamsArray_;
  std::vector<RtcStreamDataPtr> playedRtcStreamsUIArray_;
  std::vector<RtcStreamDataPtr> setRtcPlayStreamsArray_;
  std::vector<RtcStreamDataPtr> forceBroadcastRtcStreamsArray_;
  std::vector<TMtId_Api> forceBroadcastTmtIDArray_;
  std::vector<RtcStreamVideoDataPtr> removedRtcVideoArray_;
  std::map<std::string, mtrtcmphost::RtcTrackPtr> playedRtcAudioDictionary_;
  std::map<std::string, RtcStreamDataPtr> mixAudioStreamDictionary_;
  std::vector<RtcStreamAudioDataPtr> mixAudioDataByCsrcArray_;
  std::shared_ptr<MainTimer> notMeetingMemberTimer_;

  // ---- the state under removedRtcPlayCondition_
  mutable std::mutex removedRtcPlayCondition_;
  std::vector<RemovedRtcStreamArrayDataPtr> removedRtcPlayStreamArray_;
  uint32_t removedRtcPlayIndex_ = 0;

  // ---- the blocks
#define ORB_MEETING_BLOCK_MEMBER(name, Name, Sig) ModelBlock<Sig> name##_;
  ORB_MEETING_BLOCKS(ORB_MEETING_BLOCK_MEMBER)
#undef ORB_MEETING_BLOCK_MEMBER

 private:
  struct Life;
  void construct();
  void registerObservers();

  Deps deps_;
  std::atomic<mtrtcmphost::RtcHelperApi*> rtcHelper_{nullptr};
  // The bridge was told to end the call since the last arming (its status
  // arrives later: a second clearing must not tell it again).
  std::atomic<bool> callDisconnectRequested_{false};
  mutable std::mutex propLock_;  // the record links above (a leaf lock)
  std::shared_ptr<Life> life_;
};

}  // namespace orb
