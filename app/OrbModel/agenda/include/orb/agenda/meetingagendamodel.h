#pragma once
// MeetingAgendaModel: the model behind the list of the logged-in user's
// scheduled meetings. It fetches the platform's booking deadline, lists the
// meetings in progress and those booked for the next 30 days (a query of two
// phases), groups them by day with a header row per group for the flat list,
// marks the meetings whose times overlap, and clears everything at logout
// ("ImLogout"). It also fetches share links, deletes booked meetings, sends
// the user's answers to invitations, follows the platform's pushed
// notifications (look-ups, a refresh, agenda-history entries) and serves the
// platform's older list interface (rooms, short meetings, end of list).
//
// restGetState: 0 idle, 1 list requested, 2 receiving meetings in
// progress, 3 receiving booked meetings, 4 receiving the older list. A
// refresh asked for while it is not 0 is refused with a log line. A query
// that gets no page (nor its end) for 30 s of the models' clock goes back to
// 0 with a warning, so a lost end of pages blocks refreshes no longer.
//
// Threads: the handlers run on the adapter's posting threads. The list
// pages, the older list's events and the ends of pages go to the one agenda
// queue "com.quorvan.meetingAgenda" (a serial dispatch queue of the process,
// never released), one task each, in arrival order; a task holds its
// notification and the model weakly. The lists, the room map and the three
// counts sit under agendaCondition_ (a plain mutex: never nested, never held
// while a block runs or an adapter is called); the views read snapshots
// taken under it. The list block runs on the agenda queue (on the posting
// thread at logout); the view moves to the main thread itself. The model is
// always made shared (create()).

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mtc/platform/notification.h"
#include "orb/agenda/agendarecords.h"
#include "orb/meeting/meetinglistrecords.h"
#include "orb/orbmodel.h"
#include "orb/timeutil.h"

namespace mtc::platform {
class DispatchQueue;
}  // namespace mtc::platform

struct TMTMeetingsElement_Api;
struct TMTShortMeeting_Api;
struct TMTShortRoom_Api;
struct TMTContentUpdateMeeting_Api;
struct TMTContentOutMeeting_Api;
struct TMTContentStartMeeting_Api;
struct TMTContentCreateMeeting_Api;
struct TMTContentNotStartMeeting_Api;
struct TMTContentRegularMeeting_Api;
struct TMTContentFeedback_Api;

namespace orb {

class MainTimer;

class MeetingAgendaModel : public OrbModel, public std::enable_shared_from_this<MeetingAgendaModel> {
 public:
  using Note = mtc::platform::Notification;
  // (success, empty, no-feedback count, participant count, reject count)
  using MeetingAgendaListBlock = std::function<void(bool, bool, uint64_t, uint64_t, uint64_t)>;
  using FeedbackResultBlock = std::function<void(bool)>;
  using DayGroups = std::vector<MeetingAgendaArray>;

  // The query states.
  static constexpr int32_t kRestIdle = 0;
  static constexpr int32_t kRestRequested = 1;
  static constexpr int32_t kRestInProgress = 2;
  static constexpr int32_t kRestBooked = 3;
  static constexpr int32_t kRestOlderList = 4;
  // A query without a page for this long (the models' clock) goes idle.
  static constexpr int64_t kQueryStallMs = 30'000;
  // The window of the two phases (seconds).
  static constexpr int64_t kThirtyDays = 2'592'000;
  static constexpr int64_t kOneDay = 86'400;
  static constexpr int64_t kEightDays = 691'200;
  // What a pushed list and a series notice carry at most.
  static constexpr size_t kMostPushed = 32;
  static constexpr size_t kMostSeriesIds = 5'000;

  static constexpr const char* kQueueLabel = "com.quorvan.meetingAgenda";
  static constexpr const char* kImLogout = "ImLogout";

  struct Deps {
    // The local wall clock (seconds since 1970; null: the system clock).
    std::function<TimeUtil::Seconds()> now;
    // The reminder of the older list's end (null: NDSoundAndVibrateUtil).
    std::function<void()> playReminder;
    // A contact of the local store by account id (null: the contact store).
    std::function<std::optional<ContactData>(const std::string& niid)> contactByNiid;
    // Sees each finished agenda-history entry that saveAgendaHistory gets
    // (null: nothing; the entries are not kept).
    std::function<void(const AgendaHistoryData&)> historyBuilt;
  };

  // The numbered events the model observes, in registration order.
  static const std::vector<uint32_t>& observedEvents();

  // `init`: the containers made and the observers registered (for the
  // model's life).
  static std::shared_ptr<MeetingAgendaModel> create(Deps deps = {});
  ~MeetingAgendaModel() override;
  MeetingAgendaModel(const MeetingAgendaModel&) = delete;
  MeetingAgendaModel& operator=(const MeetingAgendaModel&) = delete;

  // ---- the list query
  void queryMeetingAgendaList();
  void queryDeadLine();
  void queryAgendaListByNewInterface();
  void queryScheduledStateMeetingList();
  void changeQueryMeetingAgendaState();
  // Whether the meeting runs now (the server's time, no local fallback).
  bool judgeRealInMeetingStatusWithStartTime(std::string_view start, std::string_view end) const;
  // The list building, each taking agendaCondition_ itself (the handlers
  // call the unlocked forms with the lock held).
  void addConfirmedAgenda(const MeetingAgendaDataPtr& agenda);
  void createClashedMeetingArray();
  void removeAllData();
  void removeAllAgendaArray();
  void removeAllAgenda(const Note& note);
  static void translateTMTMeetingsElement(const TMTMeetingsElement_Api& element, MeetingAgendaData& data);
  // A time text of the list ("yyyy-MM-dd'T'HH:mm:ssXXX") in seconds since
  // 1970; 0 when it does not read.
  static double agendaTimeSeconds(std::string_view text);

  // ---- the older list interface
  void queryAgendaList();
  void addRejectAgenda(const MeetingAgendaDataPtr& agenda);
  // No handler calls it (unanswered meetings of the older list go to the
  // listed ones); kept for a caller that feeds the unanswered groups.
  void addNoFeedbackAgenda(const MeetingAgendaDataPtr& agenda);
  void translateTMTShortMeeting(const TMTShortMeeting_Api& meeting, MeetingAgendaData& data) const;
  static void translateTMTShortRoom(const TMTShortRoom_Api& room, MeetingRoomData& data);

  // ---- actions
  void getShareConfLinkStringBySelectAgenda(const MeetingAgendaDataPtr& agenda);
  void deleteMeetingAgendaWithAgendaId(std::string_view meetingId);
  void attendAgendaWithType(int32_t joinType, uint32_t meetingId, std::optional<std::string_view> phone);
  void rejectAgendaWithReason(int32_t reasonId, uint32_t meetingId);
  void attendRegularAgendaWithType(int32_t joinType, uint32_t regularId, std::optional<std::string_view> phone);
  void rejectRegularAgendaWithReason(int32_t reasonId, uint32_t regularId);

  // ---- agenda history: the builders hand each entry to saveAgendaHistory
  // (which keeps nothing) and answer the entries they built.
  std::vector<AgendaHistoryData> saveTMTContentUpdateMeeting(const TMTContentUpdateMeeting_Api& c, int32_t type);
  std::vector<AgendaHistoryData> saveTMTContentOutMeeting(const TMTContentOutMeeting_Api& c, int32_t type);
  std::vector<AgendaHistoryData> saveTMTContentStartMeeting(const TMTContentStartMeeting_Api& c, int32_t type);
  std::vector<AgendaHistoryData> saveTMTContentCreateMeeting(const TMTContentCreateMeeting_Api& c, int32_t type);
  std::vector<AgendaHistoryData> saveTMTContentNotStartMeeting(const TMTContentNotStartMeeting_Api& c, int32_t type);
  std::vector<AgendaHistoryData> saveTMTContentRegularMeeting(const TMTContentRegularMeeting_Api& c, int32_t type);
  // The entry (agendaId, type, time only), not handed on.
  AgendaHistoryData saveTMTContentFeedback(const TMTContentFeedback_Api& c, int32_t type);
  void saveAgendaHistory(const AgendaHistoryData& entry);
  // Stores the entry in the local agenda history (an insert operation).
  void saveAgendaInOperation(const AgendaHistoryData& entry);

  // ---- handlers (the adapter's posting threads)
  void restGetMeetingDeadLine(const Note& note);      // 4054
  void restGetMeetingShortRoom(const Note& note);     // 4073
  void restGetMeetingRoomId(const Note& note);        // 4076
  void restGetShortMeeting(const Note& note);         // 4079
  void restGetMeetingListFinish(const Note& note);    // 4082
  void restMeetingFeedbackResult(const Note& note);   // 4039
  void restMeetingNotify(const Note& note);           // 4068
  void getCometdMessageNotify(const Note& note);      // 4103
  void restGetNotifyByIdResponse(const Note& note);   // 4057
  void restMeetingRegularFeedResult(const Note& note);  // 4062
  void restGetMeetingsListResponse(const Note& note);   // 4170
  void restGetMeetingsListFinish(const Note& note);     // 4171
  void getShareConfLinkResponse(const Note& note);      // 4159

  // ---- properties
  MeetingAgendaListBlock meetingAgendaListBlock() const;
  void setMeetingAgendaListBlock(MeetingAgendaListBlock block);
  FeedbackResultBlock feedbackResultBlock() const;
  void setFeedbackResultBlock(FeedbackResultBlock block);
  // Snapshots taken under agendaCondition_ (the records are shared; the
  // lists and groups are copies).
  std::map<std::string, MeetingRoomDataPtr> meetingRoomDictionary() const;
  SelectedMeetingAgendaArray noFeedbackMeetingArray() const;
  DayGroups participantMeetingArray() const;
  DayGroups rejectMeetingArray() const;
  MeetingAgendaArray clashedMeetingArray() const;
  MeetingAgendaArray notRejectMeetingArray() const;
  MeetingAgendaArray meetingAgendaListArray() const;
  std::string deadLineTime() const;
  void setDeadLineTime(std::string_view text);
  uint64_t noFeedbackNumber() const;
  void setNoFeedbackNumber(uint64_t n);
  std::string phoneNumber() const;
  void setPhoneNumber(std::string_view text);
  int32_t restGetState() const { return restGetState_.load(); }
  void setRestGetState(int32_t state);
  bool isReceiveCreateNotify() const { return isReceiveCreateNotify_.load(); }
  void setIsReceiveCreateNotify(bool v) { isReceiveCreateNotify_.store(v); }
  uint64_t noFeedbackCount() const;
  uint64_t participantCount() const;
  uint64_t rejectCount() const;
  std::weak_ptr<MeetingAgendaData> getConfLinkAgendaData() const;

  // The agenda queue (tests drain it with the dispatch queues).
  static const std::shared_ptr<mtc::platform::DispatchQueue>& agendaQueue();

 private:
  explicit MeetingAgendaModel(Deps deps);
  void init();
  void log(const std::string& text) const;
  TimeUtil::Seconds localNow() const;
  // Runs the task on the agenda queue, holding the note and the model weakly.
  void runOnAgendaQueue(const Note& note, void (MeetingAgendaModel::*step)(const Note&));
  // The stall guard: armed when a query starts; each page moves its
  // deadline on (a time stamp, no new timer).
  void armQueryStallGuard();
  void touchQueryStallGuard();
  void startStallTimerLocked(uint64_t generation, int64_t delayMs);
  void cancelQueryStallGuard();
  void queryStalled(uint64_t generation);
  void requestServerTime();
  void sendListRequest(int64_t from, int64_t to, uint32_t state);
  void reportList(bool empty);

  // The steps on the agenda queue.
  void meetingsPageStep(const Note& note);
  void meetingsFinishStep(const Note& note);
  void shortRoomStep(const Note& note);
  void shortMeetingStep(const Note& note);
  void olderFinishStep(const Note& note);

  // With agendaCondition_ held.
  void addConfirmedAgendaLocked(const MeetingAgendaDataPtr& agenda);
  void addRejectAgendaLocked(const MeetingAgendaDataPtr& agenda);
  void addNoFeedbackAgendaLocked(const MeetingAgendaDataPtr& agenda);
  void clearContainersLocked();
  bool isRunningNow(const MeetingAgendaData& agenda) const;
  AgendaHistoryData historyEntry(std::string subject, int64_t agendaId, int32_t type) const;
  std::shared_ptr<const Bytes> portraitOfOrganizer(const std::string& niid, bool lookUpStore) const;

  Deps deps_;

  mutable std::mutex blockLock_;  // the two blocks and the two texts below
  MeetingAgendaListBlock meetingAgendaListBlock_;
  FeedbackResultBlock feedbackResultBlock_;
  std::string deadLineTime_;
  std::string phoneNumber_;
  std::weak_ptr<MeetingAgendaData> getConfLinkAgendaData_;

  mutable std::mutex agendaCondition_;
  std::map<std::string, MeetingRoomDataPtr> meetingRoomDictionary_;
  SelectedMeetingAgendaArray noFeedbackMeetingArray_;
  DayGroups participantMeetingArray_;
  DayGroups rejectMeetingArray_;
  MeetingAgendaArray clashedMeetingArray_;
  MeetingAgendaArray notRejectMeetingArray_;
  MeetingAgendaArray meetingAgendaListArray_;
  std::string lastParticipantDay_;  // the day key of the last group's last meeting
  uint64_t noFeedbackNumber_ = 0;
  uint64_t noFeedbackCount_ = 0;
  uint64_t participantCount_ = 0;
  uint64_t rejectCount_ = 0;

  std::atomic<int32_t> restGetState_{0};
  std::atomic<bool> isReceiveCreateNotify_{false};

  std::mutex stallLock_;  // the guard's timer and generation
  std::shared_ptr<MainTimer> stallTimer_;
  uint64_t stallGeneration_ = 0;
  std::atomic<int64_t> lastQueryActivityMs_{0};  // the models' clock at the last page
};

}  // namespace orb
