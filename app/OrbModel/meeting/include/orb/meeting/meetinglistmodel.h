#pragma once
// MeetingListModel: the model behind the meeting list screen and behind
// every call the terminal places or receives outside a running meeting. It
// keeps the list of meetings the user can join (ordered, searchable), places
// calls and joins through the conference adapter, follows the call's link
// state and the join and creation results, reports each to its view through
// blocks with fixed state and result codes, and keeps the process-wide
// meeting flags (OrbModel: in meeting, meeting incoming) and the user's IM
// presence in step with the call. At the start of each call or conference
// it arms the in-meeting window's MeetingModel (a weak link).
//
// Threads: the handlers run on the adapters' posting threads and raise the
// blocks there (each only when set, never under a lock); the view moves its
// own work to the main queue. The list sits under meetingListCondition_, a
// plain mutex (never nested, never held while a block runs or an adapter is
// called); the getters hand out snapshots. A join is placed by a block on
// a global queue that holds the model weakly, so the model is always made
// shared (create()).
//
// The platform's lists come in pages (4 ongoing or booked meetings, 5
// virtual rooms a page, whatever count a page announces); each page's
// entries go into the list by one block on a global queue that holds the
// model weakly. Passwords (meeting, dynamic) reach the adapters only and are
// never logged.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mtc/platform/notification.h"
#include "orb/lockedblocks.h"
#include "orb/meeting/meetinglistrecords.h"
#include "orb/modeldata.h"
#include "orb/orbmodel.h"

struct TMTInstantConfElement_Api;
struct TMTConferenceElement_Api;
struct TMTVConfInfo_Api;
struct TMTInstantConferenceInfo_Api;
struct TMtConfNameInfo_Api;

namespace orb {

class MeetingModel;
class LoginModel;

// What the meeting list needs of the chat-rooms model.
class MeetingChatrooms {
 public:
  virtual ~MeetingChatrooms() = default;
  virtual void deleteMeetingChatroomByRoomId(const std::string& roomId) = 0;
};

// The blocks: X(name, Name, signature).
#define ORB_MEETING_LIST_BLOCKS(X)                                                                          \
  X(meetingListUpdateBlock, MeetingListUpdateBlock, void(int32_t kind, bool empty))                         \
  X(meetingStateChangeBlock, MeetingStateChangeBlock,                                                       \
    void(int32_t state, int32_t meetingType, int32_t numberType, std::optional<std::string> name,           \
         std::shared_ptr<const ::orb::Bytes> portrait))                                                     \
  X(joinMeetingResultBlock, JoinMeetingResultBlock, void(bool ok, int32_t code))                            \
  X(createMeetingResultBlock, CreateMeetingResultBlock, void(bool ok, int32_t code))                        \
  X(hangupWhenNetDisconnectBlock, HangupWhenNetDisconnectBlock, void())                                     \
  X(clearWhenImDisconnectBlock, ClearWhenImDisconnectBlock, void())                                         \
  X(strongAuthenticationMeetingBlock, StrongAuthenticationMeetingBlock,                                     \
    void(int32_t phase, int32_t passed, int32_t reason))                                                    \
  X(showCallMessageBlock, ShowCallMessageBlock, void())

class MeetingListModel : public OrbModel, public std::enable_shared_from_this<MeetingListModel> {
 public:
  using Note = mtc::platform::Notification;
  using Task = std::function<void()>;

  // State codes of meetingStateChangeBlock.
  static constexpr int32_t kStateCalling = 0;
  static constexpr int32_t kStateStarted = 1;
  static constexpr int32_t kStateCancelled = 2;
  static constexpr int32_t kStateIncoming = 3;
  static constexpr int32_t kStateEnded = 4;
  static constexpr int32_t kStateEndedAcceptedByPhone = 5;
  static constexpr int32_t kStatePassword = 6;
  static constexpr int32_t kStateDynamicPassword = 7;

  // Names of the local notifications it observes.
  static constexpr const char* kImUserDisconnect = "ImUserDisconnect";
  static constexpr const char* kNetDisconnectToHangupMeeting = "NetDisconnectToHangupMeeting";
  static constexpr const char* kCallingTimeout = "CallingTimeout";

  struct Deps {
    // Runs a task on a global queue of default priority (null: a concurrent
    // dispatch queue).
    std::function<void(Task)> globalQueue;
    // "Now" for the booked meetings of today, in seconds since 1970 (null:
    // the system clock).
    std::function<double()> now;
  };

  // The numbered events the model observes, in registration order.
  static const std::vector<uint32_t>& observedEvents();

  // `init`: the observers registered (for the model's life).
  static std::shared_ptr<MeetingListModel> create(Deps deps = {});
  ~MeetingListModel() override;
  MeetingListModel(const MeetingListModel&) = delete;
  MeetingListModel& operator=(const MeetingListModel&) = delete;

  // ---- set-up (weak links, nothing made)
  void initMeetingModel(std::weak_ptr<MeetingModel> meetingModel, std::weak_ptr<LoginModel> loginModel);
  void initWithChatroomsModel(std::weak_ptr<MeetingChatrooms> chatroomsModel);
  // Whether the chat rooms it was given are still there.
  bool hasChatroomsModel() const;
  // An empty hook.
  void registerCall() {}

  // ---- the list
  // Empties the list and asks for the ongoing meetings (4124 / 4125).
  void queryMeetingList();
  // The virtual meeting rooms (4151 / 4152), when the platform API is
  // logged in.
  void queryVirtualMeeting();
  // The booked meetings (4118 / 4119); today's are listed.
  void queryBookMeeting();
  // The list when the meeting server is registered; else the login model
  // registers again (on a global queue).
  void registerGkOrQueryMeetingList();
  void querySingleContactWeiboInfoFinish(const Note& note);
  // Empties the list.
  void removeAllMeetings();
  // Empties the list, reports it empty, hangs up when in a meeting, then
  // clearWhenImDisconnectBlock.
  void removeAllMeetings(const Note& note);
  // The entry at the index (null past the end) / the first entry with that
  // number (null: none).
  MeetingDataPtr selectMeetingDataByIndex(uint64_t index) const;
  MeetingDataPtr selectMeetingDataByE164(std::optional<std::string_view> e164) const;
  // Fills searchResultArray with the entries that match, in list order.
  void getListResultFromSearchString(std::string_view text);
  // Empties searchResultArray (search left; the list stays).
  void clearSearchResultArray();
  // The ordered insert under the list lock.
  void addMeetingData(MeetingDataPtr data);
  // Moves the first entry with that number to the top, in one step under
  // the list lock (a page of the list may be landing meanwhile). Its index
  // before the move; -1 when no entry has the number.
  int64_t moveMeetingDataToTop(std::string_view e164);
  // The rate of the first entry with that number (none: nothing).
  void addMeetingBitRate(int64_t rate, std::optional<std::string_view> e164);
  // A room is shown when it is not exclusive or has exclusive users.
  static bool virtualMeetingIsVisible(const TMTVConfInfo_Api& room);
  static void translateInstantConfElement(const TMTInstantConfElement_Api& element, MeetingData& data);
  static void translateConferenceElement(const TMTConferenceElement_Api& element, MeetingData& data);
  static void translateMtVConfInfo(const TMTVConfInfo_Api& room, MeetingData& data);
  // A conference name entry fills nothing.
  static void translateMtConfNameInfo(const TMtConfNameInfo_Api&, MeetingData&) {}
  // The details of the meeting the user is in: with an RTC registration its
  // times into the current-call record; every entry with that number gets
  // the encryption and the rate. A missing or empty number does nothing.
  void addMeetingInfo(const TMTInstantConferenceInfo_Api& info, std::optional<std::string_view> e164);
  // Snapshots.
  std::vector<MeetingDataPtr> meetingListArray() const;
  // Null until the first search.
  std::shared_ptr<const std::vector<MeetingDataPtr>> searchResultArray() const;

  // ---- calls
  void joinMeetingByIndex(uint64_t index, int32_t meetingType);
  void joinMeeting(const MeetingDataPtr& data, int32_t meetingType, bool needDelay);
  // Places the call on a global queue: over RTC only, and only while the
  // calling window is open. The rate and the delay flag take no part.
  void joinMeetingByE164(std::optional<std::string> e164, int64_t callRate, int32_t meetingType, bool needDelay);
  // Joins the entry's meeting through a phone dial-in.
  void joinMeetingByIndexWithPhoneNumber(uint64_t index, std::string_view phoneNumber);
  // The same for the meeting of the last call that ended before it started.
  void acceptMeetingByPhone(std::string_view phoneNumber);
  void setMeetingPassword(std::string_view password);
  void setDynamicPassword(std::string_view password);
  // Hang up with reason 1 / 57 (the user gave up at the password prompt).
  void quitMeeting();
  void quitMeetingWithNoPassword();
  void rejectConfIn2GNetWork();
  // Starts the virtual meeting room with that id (answer 4121).
  void createVirtualMeeting(std::string_view roomId);
  // Publishes the user's presence and sets the in-meeting flag to the
  // argument (the meeting-incoming flag is cleared).
  void modifyMeetingState(bool inMeeting);
  // Leaves the meeting's chat room, when there is one.
  void quitMeetingChatroom();
  // ---- local notifications
  void quitMeetingWhenImUserDisconnect(const Note& note);
  void hangupWhenNetDisconnect(const Note& note);
  void callingTimeout(const Note& note);

  // ---- event handlers (on the posting thread)
  void confCallingNotify(const Note& note);       // 2030
  void confInComing(const Note& note);            // 2031
  void p2pStartedNotify(const Note& note);        // 2032
  void multiConfStartedNotify(const Note& note);  // 2033
  void p2pEndedNotify(const Note& note);          // 2027
  void multiConfEndedNotify(const Note& note);    // 2028
  void confCanceled(const Note& note);            // 2029
  void joinConfResultNotify(const Note& note);    // 2044
  void createConfResultNotify(const Note& note);  // 2045
  void getConfDetailInfoNotify(const Note& note); // 2046
  void meetingNeedPasswordNotify(const Note& note);  // 2061
  void createConfResultResponse(const Note& note);               // 4121
  void createPersonalMeetingRoomConfResponse(const Note& note);  // 4163
  void getInstantConfInfoByIDResponse(const Note& note);         // 4126
  void getShareConfLinkResponse(const Note& note);               // 4159
  void restGetConferenceList(const Note& note);                  // 4124
  void restGetConferenceListFinish(const Note& note);            // 4125
  void restGetBookConferenceList(const Note& note);              // 4118
  void restGetBookConferenceListFinish(const Note& note);        // 4119
  void restGetVConfListResponse(const Note& note);               // 4151
  void restGetVConfListFinish(const Note& note);                 // 4152
  void peerNeedDynPwdNotify(const Note& note);                   // 1511
  void verifyDynamicPwdNotify(const Note& note);                 // 1510
  void strongAuthEndNotify(const Note& note);                    // 1553

  // ---- state
  std::shared_ptr<MeetingDetailData> meetingDetailData() const { return meetingDetailData_; }
  std::shared_ptr<const ContactData> p2pMeetingContactData() const;
  void setP2pMeetingContactData(std::shared_ptr<const ContactData> contact);
  std::weak_ptr<MeetingModel> meetingModel() const;
  std::weak_ptr<LoginModel> loginModel() const;
  int64_t currentState() const { return currentState_.load(); }
  std::optional<std::string> meetingE164() const;
  std::optional<std::string> realMeetingE164() const;
  // A calling timeout was announced for the call under way ("CallingTimeout");
  // cleared when the list places a call and when the call ends, so that
  // only that call's end reports 1020 / 1040.
  bool isCallingTimeout() const { return isCallingTimeout_.load(); }
  bool isCallConnected() const { return isCallConnected_.load(); }
  void setIsCallConnected(bool v) { isCallConnected_.store(v); }
  bool isDynamic() const { return isDynamic_.load(); }

  // ---- blocks: setX(fn) sets, x() answers a copy
  ORB_MEETING_LIST_BLOCKS(ORB_LOCKED_BLOCK_ACCESSORS)

 private:
  explicit MeetingListModel(Deps deps);
  void init();
  void log(const std::string& text) const;
  // The ordered insert; the caller holds meetingListCondition_.
  void addMeetingDataAndSort(MeetingDataPtr data);
  // Calls the model's MeetingModel (when it still lives).
  void armMeetingModel();
  // The meeting's chat-room record marked as ended.
  void markMeetingChatroomEnded();
  // An RTC platform's call names the meeting by its number alone: a
  // meeting of the list with that number names it (one joined, or joined
  // again, from the list, or by a listed number).
  void nameMeetingFromList(MeetingDetailData& detail) const;
  // The history's "参加[...]会议成功" of a meeting whose name the platform's
  // details were asked for: written once, with the name, or the number when
  // the details name none.
  void writeWaitingJoiningLine();
  void runOnGlobalQueue(Task task);
  bool isRtcRegistration() const;
  // A conference type the registration lists: over RTC SFU and mixed
  // meetings only, otherwise all but SFU ones.
  bool confTypeFits(int32_t confType) const;
  double nowSeconds() const;
  // Adds a page's entries on a global queue (the model held weakly); off RTC
  // each entry's conference details are asked for; then, when told, the
  // list-update block.
  void addListPage(std::vector<MeetingDataPtr> page, bool askDetails, bool reportUpdate);
  void reportListUpdate();
  // The failure codes of a creation the platform refused.
  void reportCreateFailure(uint32_t errorId);

  Deps deps_;
  std::shared_ptr<MeetingDetailData> meetingDetailData_;

  mutable std::mutex meetingListCondition_;
  std::vector<MeetingDataPtr> meetingListArray_;
  std::shared_ptr<const std::vector<MeetingDataPtr>> searchResultArray_;

  // The links and texts, each read and written whole under linkLock_ (a
  // leaf lock: nothing else is called while it is held).
  mutable std::mutex linkLock_;
  std::shared_ptr<const ContactData> p2pMeetingContactData_;
  std::weak_ptr<MeetingModel> meetingModel_;
  std::weak_ptr<LoginModel> loginModel_;
  std::weak_ptr<MeetingChatrooms> chatroomsModel_;
  std::optional<std::string> meetingE164_;
  std::optional<std::string> realMeetingE164_;

  std::atomic<int64_t> currentState_{-1};
  std::atomic<bool> isCallingTimeout_{false};
  std::atomic<bool> isCallConnected_{false};
  std::atomic<bool> isDynamic_{false};
  // The joining line waits for the platform's details (the name unknown
  // when the meeting started).
  std::atomic<bool> joiningLineWaits_{false};

  mutable std::mutex blockLock_;
  ORB_MEETING_LIST_BLOCKS(ORB_LOCKED_BLOCK_FIELD)
};

}  // namespace orb
