#pragma once
// AgendaDetailModel: the model behind the detail page of one scheduled
// meeting. It loads the meeting by its platform meeting id (or, through the
// older interface, by its numeric agenda id with the participant pages and
// the recurring series), keeps the three client-API records of it, turns
// them into a MeetingAgendaDetailData, a participant list and a room list,
// fetches the share link and the booking's full settings, and sends the
// edited booking back, deletes it, starts it at once, ends it or joins it by
// telephone. Participants the local contact store does not know are queued
// for the platform's user information (the base class) and completed when
// the answers arrive.
//
// Threads: every result notification is handed to the detail queue
// "com.quorvan.agendaDetail" (one serial queue for the whole process) as a
// task that holds a copy of the notification and a weak model; the handlers
// run there and raise the blocks there (each only when set, never under a
// lock), so the view moves its own work to the main queue. The lists, the
// detail record and the texts sit under agendaDetailCondition_ (a plain
// mutex, never held while a block runs, an adapter is called or the store is
// asked); the getters hand out snapshots. strangerNiidsArray has its own lock
// agendaStrangerCondition_, which the user-information hooks hold while they
// match; it may be taken before agendaDetailCondition_, never after it. The
// three large records live on the heap under their own lock and are handed
// out as heap copies.
//
// Ownership: made shared (create()); the observers and the queued tasks hold
// the model weakly, so a result that comes after the model went away is
// dropped.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orb/agenda/agendarecords.h"
#include "orb/lockedblocks.h"
#include "orb/meeting/meetinglistrecords.h"
#include "orb/meeting/meetingrecords.h"
#include "orb/userinformationmodel.h"

struct TMTConferenceInfo_Api;
struct TMTBookConferenceInfo_Api;
struct TMTVideoConferenceInfo_Api;
struct TMTBookConference_Api;
struct TMTInviteMember_Api;
struct TMTMeetingRoom_Api;
struct TMTConfInfoById_Api;
struct TMTParticipantInfo_Api;
struct TMTRoomInfo_Api;
struct TMTRegularInfo_Api;
struct TMTModifyMeeting_Api;
struct TVMeetingParam_Api;

namespace mtc::platform {
class DispatchQueue;
struct Notification;
}  // namespace mtc::platform

namespace orb {

// What the booking update reads of the scheduling model: its form, the
// chosen duration and the invited participants in order (the scheduling
// model hands these over when it asks for the update).
struct AgendaUpdateForm {
  std::shared_ptr<const CreateAgendaData> createAgendaData;
  uint32_t selectHour = 0;
  uint32_t selectMinute = 0;
  std::vector<ParticipantDataPtr> participantArray;
};

// One member of a member change: a participant record, else a contact.
struct AgendaMemberEntry {
  ParticipantDataPtr participant;
  std::shared_ptr<const ContactData> contact;
};

// The blocks: X(name, Name, signature).
#define ORB_AGENDA_DETAIL_BLOCKS(X)                                                               \
  X(agendaDetailUpdateBlock, AgendaDetailUpdateBlock, void(bool ok))                              \
  X(agendaDetailDeleteMeetingBlock, AgendaDetailDeleteMeetingBlock, void(bool ok, uint32_t code)) \
  X(modifyMeetingAgendaBlock, ModifyMeetingAgendaBlock, void(bool ok))                            \
  X(endMeetingAgendaBlock, EndMeetingAgendaBlock, void(bool ok))                                  \
  X(startMeetingAgendaBlock, StartMeetingAgendaBlock, void(bool ok))                              \
  X(agendaGetParticipantsFinishBlock, AgendaGetParticipantsFinishBlock, void())

class AgendaDetailModel : public UserInformationModel {
 public:
  using Note = mtc::platform::Notification;

  // The largest lists the records carry.
  static constexpr size_t kMaxMembers = 1024;       // atMembers of the conference record
  static constexpr size_t kMaxRooms = 192;          // atRooms
  static constexpr size_t kMaxOlderRooms = 10;      // confinforooms of the older record
  static constexpr size_t kMaxPageEntries = 32;     // a participant page
  static constexpr size_t kMaxUpdateMembers = 32;   // invitees of a booking update
  static constexpr size_t kMaxModifyMembers = 500;  // participants of an older change
  static constexpr uint32_t kSuccess = 1000;

  // The numbered events observed, in registration order.
  static const std::vector<uint32_t>& observedEvents();
  // The process-wide detail queue ("com.quorvan.agendaDetail", made when the
  // program loads, never released).
  static const std::shared_ptr<mtc::platform::DispatchQueue>& detailQueue();

  // `init`: the lists made, the observers registered (for the model's life).
  static std::shared_ptr<AgendaDetailModel> create();
  ~AgendaDetailModel() override;
  AgendaDetailModel(const AgendaDetailModel&) = delete;
  AgendaDetailModel& operator=(const AgendaDetailModel&) = delete;

  // ---- the current interface
  void initWithAgendaMeetingIdByNewInterface(std::string_view meetingId);
  void queryMeetingAgendaInfo();
  // The booking update built from the scheduling model's form and sent.
  void updateMeetingAgendaInfoWithCreateAgendaModel(const AgendaUpdateForm& form);
  // The same read from the scheduling model itself (its createAgendaData(),
  // selectHour(), selectMinute() and participantArray()).
  template <class SchedulingModel>
  void updateMeetingAgendaInfoWithCreateAgendaModel(const SchedulingModel& model) {
    AgendaUpdateForm form;
    form.createAgendaData = model.createAgendaData();
    form.selectHour = model.selectHour();
    form.selectMinute = model.selectMinute();
    form.participantArray = model.participantArray();
    updateMeetingAgendaInfoWithCreateAgendaModel(form);
  }
  void updateAgendaToTMTBookConference(TMTBookConference_Api& record, const AgendaUpdateForm& form) const;
  void deleteMeetingAgenda();
  void startNowMeetingAgenda(std::string_view meetingId);
  void joinMeetingByTelephoneNumber(std::string_view number);
  void clearModel();
  // Fills the record and appends the members and rooms to the model's lists.
  void translateTMTConferenceInfo(const TMTConferenceInfo_Api& info, MeetingAgendaDetailData& data);
  void translateTMTInviteMember(const TMTInviteMember_Api& member, ParticipantData& data);
  static void translateTMTMeetingRoom(const TMTMeetingRoom_Api& room, MeetingRoomData& data);

  // ---- the older interface
  void initWithAgendaId(uint32_t agendaId);
  void initWithAgendaId(uint32_t agendaId, uint32_t regularId);
  void queryMeetingAgendaInfoByOldInterface();
  void startMeetingAgenda();
  void endMeeting();
  void modifyMeetingAgenda();
  void modifyMeetingAgendaMembersWithParticipantsArray(const std::vector<AgendaMemberEntry>& members);
  // Fills the record and appends the rooms to the model's room list.
  void translateTMTConfInfoById(const TMTConfInfoById_Api& info, MeetingAgendaDetailData& data);
  void translateTMTParticipantInfo(const TMTParticipantInfo_Api& info, ParticipantData& data);
  static void translateTMTRoomInfo(const TMTRoomInfo_Api& room, MeetingRoomData& data);
  void translateTMTRegularInfo(const TMTRegularInfo_Api& info);
  // 0 "周日" ... 6 "周六"; any other number shows as its digits.
  static std::string translateNumberStringToWeekDayString(std::string_view number);
  void addVideoMeetingAgendaParam(TVMeetingParam_Api& param) const;

  // ---- event handlers (on the detail queue)
  void restGetConferenceInfoByIDResponse(const Note& note);      // 4169
  void restGetBookConferenceInfoByIDResponse(const Note& note);  // 4120
  void getShareConfLinkResponse(const Note& note);               // 4159
  void restUpdateBookConferenceResponse(const Note& note);       // 4166
  void restDeleteBookConferenceResponse(const Note& note);       // 4168
  void restStartMeetingNowResponse(const Note& note);            // 4067
  void restGetMeetingInfo(const Note& note);                     // 4029
  void restGetParticipants(const Note& note);                    // 4030
  void restGetParticipantsFinishResponse(const Note& note);      // 4031
  void restModifyMeetingResponse(const Note& note);              // 4035
  void deleteMeetingResponse(const Note& note);                  // 4036
  void restStartMeetingResponse(const Note& note);               // 4037
  void restEndMeetingResponse(const Note& note);                 // 4038
  void restGetRegularResponse(const Note& note);                 // 4060

  // ---- user information arrived (the base class's hooks)
  void queryContactsWeiboInfoByNiidFinish(int64_t remaining) override;
  void queryContactsWeiboInfoByE164Finish(int64_t remaining) override;

  // ---- state: flags and numbers
  bool isRegular() const { return isRegular_.load(); }
  void setIsRegular(bool v) { isRegular_.store(v); }
  bool isRealInMeeting() const { return isRealInMeeting_.load(); }
  void setIsRealInMeeting(bool v) { isRealInMeeting_.store(v); }
  bool isStartNormal() const { return isStartNormal_.load(); }
  void setIsStartNormal(bool v) { isStartNormal_.store(v); }
  bool isQueryByE164() const { return isQueryByE164_.load(); }
  void setIsQueryByE164(bool v) { isQueryByE164_.store(v); }
  bool isQueryByNiid() const { return isQueryByNiid_.load(); }
  void setIsQueryByNiid(bool v) { isQueryByNiid_.store(v); }
  int32_t participatResponseType() const { return participatResponseType_.load(); }
  void setParticipatResponseType(int32_t v) { participatResponseType_.store(v); }
  uint32_t regularId() const { return regularId_.load(); }
  void setRegularId(uint32_t v) { regularId_.store(v); }
  uint32_t agendaId() const { return agendaId_.load(); }
  void setAgendaId(uint32_t v) { agendaId_.store(v); }

  // ---- state: lists, record, texts (snapshots; a setter stores the list given)
  std::vector<MeetingRoomDataPtr> meetingRoomNameArray() const;
  void setMeetingRoomNameArray(std::vector<MeetingRoomDataPtr> rooms);
  std::vector<ParticipantDataPtr> participantsArray() const;
  void setParticipantsArray(std::vector<ParticipantDataPtr> participants);
  // Null after clearModel until the next load.
  std::shared_ptr<MeetingAgendaDetailData> meetingAgendaDetailData() const;
  void setMeetingAgendaDetailData(std::shared_ptr<MeetingAgendaDetailData> data);
  std::vector<std::string> strangerNiidsArray() const;
  void setStrangerNiidsArray(std::vector<std::string> ids);
  std::string regularMeetingTime() const;
  void setRegularMeetingTime(std::string_view text);
  std::string agendaMeetingId() const;
  void setAgendaMeetingId(std::string_view text);

  // ---- state: the client-API records (heap copies in and out)
  std::unique_ptr<TMTConferenceInfo_Api> tMTConferenceInfo() const;
  void setTMTConferenceInfo(const TMTConferenceInfo_Api& info);
  std::unique_ptr<TMTBookConferenceInfo_Api> tMTBookConferenceInfo() const;
  void setTMTBookConferenceInfo(const TMTBookConferenceInfo_Api& info);
  std::unique_ptr<TMTVideoConferenceInfo_Api> tMTVideoConfInfo() const;
  void setTMTVideoConfInfo(const TMTVideoConferenceInfo_Api& info);

  // ---- blocks: setX(fn) sets, x() answers a copy
  ORB_AGENDA_DETAIL_BLOCKS(ORB_LOCKED_BLOCK_ACCESSORS)

  // ---- record defaults
  // Zero-filled, then emSafeConf 1 and emVideoProfile 1 in every format.
  static void resetToDefaults(TMTConferenceInfo_Api& info);
  static void resetToDefaults(TMTBookConferenceInfo_Api& info);
  static void resetToDefaults(TMTVideoConferenceInfo_Api& info);

 protected:
  AgendaDetailModel();

 private:
  struct Records;
  using Handler = void (AgendaDetailModel::*)(const Note&);

  void init();
  std::weak_ptr<AgendaDetailModel> weakSelf();
  // The task that runs the handler on the detail queue (weak model, note copy).
  void enqueue(Handler handler, const Note& note);
  // The user-information hooks' shared body (byNiid: the account-id hook).
  void matchStrangers(bool byNiid);
  void appendStranger(const std::string& id);
  // Who an invitee is: the user, a stored contact, or a stranger queued.
  void resolveIdentity(ParticipantData& data);
  void translateInviteMember(const TMTInviteMember_Api& member, ParticipantData& data,
                             const std::string& organizerNiid);
  void applyMembers(const std::vector<AgendaMemberEntry>& members);
  // The conference record into the record and lists (replace: the lists
  // emptied in the same step).
  void fillFromConference(const TMTConferenceInfo_Api& info, MeetingAgendaDetailData& data, bool replace);
  void fillFromConfInfoById(const TMTConfInfoById_Api& info, MeetingAgendaDetailData& data, bool replace);
  // The current detail record (made when there is none).
  std::shared_ptr<MeetingAgendaDetailData> detailForLoad();
  void raiseUpdate(bool ok);

  std::atomic<bool> isRegular_{false}, isRealInMeeting_{false}, isStartNormal_{false};
  std::atomic<bool> isQueryByE164_{false}, isQueryByNiid_{false};
  std::atomic<int32_t> participatResponseType_{0};
  std::atomic<uint32_t> regularId_{0}, agendaId_{0};

  mutable std::mutex agendaDetailCondition_;
  std::vector<MeetingRoomDataPtr> meetingRoomNameArray_;
  std::vector<ParticipantDataPtr> participantsArray_;
  std::shared_ptr<MeetingAgendaDetailData> meetingAgendaDetailData_;
  std::string regularMeetingTime_;
  std::string agendaMeetingId_;

  mutable std::mutex agendaStrangerCondition_;
  std::vector<std::string> strangerNiidsArray_;

  mutable std::mutex recordsLock_;
  std::unique_ptr<Records> records_;

  mutable std::mutex blockLock_;
  ORB_AGENDA_DETAIL_BLOCKS(ORB_LOCKED_BLOCK_FIELD)
};

}  // namespace orb
