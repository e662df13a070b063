#pragma once
// CreateAgendaModel: the model behind the booking page, on which the user
// schedules a new meeting or edits a booked one. It keeps the form (a
// CreateAgendaData), the participants, the meeting rooms of a booking being
// edited, the duration and the picture quality, and sends a new booking
// (RestCreateBookConferenceReq; the answer is 4164). An edited booking is
// sent by the detail model, which reads the form, the participants and the
// duration from here. The older booking interface lives here too: meeting
// templates (4087, 4096), locked meeting rooms and the older add request
// (4034), whose end time is the start plus hourString hours in tenths.
//
// Threads: the page's operations run on the main thread, the picker's port
// on any thread, the results on the adapter's posting threads and the query
// hooks on the base class's queue; every block is raised on the thread of
// its cause (the page hops to the main queue itself), never under a lock.
// The participants and their display text sit under createAgendaCondition,
// the other texts and references under a leaf lock of their own; getters
// hand out copies. The template records (megabytes) live on the heap.
// Passwords are never logged.
//
// Ownership: made shared (create()): the observers reach the model weakly.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "orb/agenda/agendarecords.h"
#include "orb/agenda/createmeetingmodel.h"  // TemplateData, ModelBlock
#include "orb/contacts/pickerports.h"
#include "orb/meeting/meetinglistrecords.h"  // MeetingRoomData
#include "orb/meeting/meetingrecords.h"      // ParticipantData
#include "orb/userinformationmodel.h"

struct TMTBookConference_Api;
struct TMTAddMeeting_Api;
struct TVMeetingParam_Api;
struct TMTPubTemplateInfo_Api;
struct TMTPerTemplateInfo_Api;

namespace mtc::platform {
struct Notification;
}

namespace orb {

class AgendaDetailModel;
class ContactsLookup;

// The bit rate of a picture quality index: 0 -> 2048 kbit/s, 1 -> 1024,
// 2 -> 256, anything else 192.
int32_t BitRateOfPictureQuality(int32_t quality);
// The end of an older booking: "HH:mm" plus hours given as a decimal text,
// counted in tenths of an hour ("1.5" from "09:00" -> "10:30"). Empty when
// the start is empty or the hours do not read as a number.
std::string AgendaEndShortTime(const std::string& startHHmm, const std::string& hours);

class CreateAgendaModel : public UserInformationModel, public CreateAgendaPort {
 public:
  using Note = mtc::platform::Notification;

  // The most invited entries of a booking, and of the older add request.
  static constexpr size_t kMaxBookMembers = 192;
  static constexpr size_t kMaxAddParticipants = 500;
  static constexpr size_t kMaxAddRooms = 50;

  // The observed events, in registration order (4164, 4034, 4087, 4096).
  static const std::vector<uint32_t>& observedEvents();

  // `init`: the form and the participant list made, 4 hours 0 minutes,
  // hourString "4", the picture quality of the edition, the observers.
  static std::shared_ptr<CreateAgendaModel> create();
  ~CreateAgendaModel() override;

  // ---- CreateAgendaPort (the contact picker)
  std::vector<ParticipantDataPtr> participantArray() const override;
  void addMembers(std::vector<ContactDataPtr> contacts) override;

  // ---- the page
  // A new booking: the mode, the organiser when there are no participants,
  // 4 hours 0 minutes.
  void initWithType(int32_t type);
  // Editing: the mode, the detail model kept weakly, the form filled from
  // its detail record (meetingAgendaDetailData()), its participants
  // (participantsArray()) and rooms (meetingRoomNameArray()) taken, then the
  // update. A null model changes nothing.
  template <class DetailModel>
  void initWithType(int32_t type, const std::shared_ptr<DetailModel>& detailModel) {
    if (!detailModel) return;
    std::shared_ptr<const MeetingAgendaDetailData> detail = detailModel->meetingAgendaDetailData();
    if (!detail) detail = std::make_shared<MeetingAgendaDetailData>();
    initWithTypeAndDetail(type, std::weak_ptr<AgendaDetailModel>(detailModel), *detail,
                          detailModel->participantsArray(), detailModel->meetingRoomNameArray());
  }
  // The same from the detail model's parts (what the overload above reads).
  void initWithTypeAndDetail(int32_t type, std::weak_ptr<AgendaDetailModel> detailModel,
                             const MeetingAgendaDetailData& detail, std::vector<ParticipantDataPtr> participants,
                             std::vector<MeetingRoomDataPtr> rooms);
  void initWithContactsModel(std::weak_ptr<ContactsLookup> contactsModel);
  void setDefaultMember();
  void setParticipantArrayBySelecteArray(std::vector<ParticipantDataPtr> participants);
  void addAgendaParticipantWithMembersArray(std::vector<ParticipantDataPtr> participants);
  void addMeetingQuality(int32_t quality);
  void createMeetingAgendaByNewInterface();
  // Fills the zero-filled record (safeConf 1 already) from the form.
  void translateData(const CreateAgendaData& form, TMTBookConference_Api& record) const;
  // The booking record as createMeetingAgendaByNewInterface sends it.
  std::unique_ptr<TMTBookConference_Api> makeBookConference() const;
  // The form from a booked meeting's details; also selectHour/selectMinute.
  void translateMeetingAgendaDetailData(const MeetingAgendaDetailData& detail, CreateAgendaData& form);

  // ---- the older interface
  void addMeetingAgendaTemplateWithTemplateData(TemplateDataPtr templateData);
  std::vector<ParticipantDataPtr> getContactsDataWithtemplateMembersArray(
      const std::vector<TemplateMemberData>& members);
  void lockedMeetingRoomDataWithRoomDataArray(const std::vector<MeetingRoomDataPtr>& rooms,
                                              std::optional<std::string> meetingFormKey);
  void unlockedSelectedMeetingRoom();
  void createMeetingAgenda();
  void translateData(CreateAgendaData& form, TMTAddMeeting_Api& record);
  // The older add record as createMeetingAgenda sends it.
  std::unique_ptr<TMTAddMeeting_Api> makeAddMeeting();
  void createNullTemplateMeetingAgenda(TVMeetingParam_Api& param) const;
  void createPersonalTemplateMeetingAgenda(TVMeetingParam_Api& param) const;
  void createPublicTemplateMeetingAgenda(TVMeetingParam_Api& param) const;

  // ---- results (the adapter's posting threads)
  void restCreateBookConferenceResponse(const Note& note);  // 4164
  void restAddMeetingResponse(const Note& note);            // 4034
  void restGetPersonalTemplateById(const Note& note);       // 4087
  void restGetPublicTemplateById(const Note& note);         // 4096

  // ---- query hooks (the base class's queue): the page redraws
  void queryContactsWeiboInfoByNiidFinish(int64_t remaining) override;
  void queryContactsWeiboInfoByE164Finish(int64_t remaining) override;

  // ---- properties
// clang-format off
#define ORB_CREATE_AGENDA_SCALARS(X)                                                        \
  X(int32_t, createAgendaType, CreateAgendaType) X(int32_t, pictureQuality, PictureQuality) \
  X(uint32_t, selectHour, SelectHour) X(uint32_t, selectMinute, SelectMinute)
// clang-format on
#define ORB_CREATE_AGENDA_SCALAR_DECL(T, name, Name)                 \
  T name() const { return name##_.load(std::memory_order_relaxed); } \
  void set##Name(T v) { name##_.store(v, std::memory_order_relaxed); }
  ORB_CREATE_AGENDA_SCALARS(ORB_CREATE_AGENDA_SCALAR_DECL)
#undef ORB_CREATE_AGENDA_SCALAR_DECL

  CreateAgendaDataPtr createAgendaData() const;
  void setCreateAgendaData(CreateAgendaDataPtr v);
  void setParticipantArray(std::vector<ParticipantDataPtr> v);
  std::vector<MeetingRoomDataPtr> meetingRoomArray() const;
  void setMeetingRoomArray(std::vector<MeetingRoomDataPtr> v);
  OptText selectedMeetingRoomName() const;
  void setSelectedMeetingRoomName(OptText v);
  TemplateDataPtr selectedTemplate() const;
  void setSelectedTemplate(TemplateDataPtr v);
  OptText participantString() const;
  void setParticipantString(OptText v);
  OptText hourString() const;
  void setHourString(OptText v);
  std::weak_ptr<ContactsLookup> contactsModel() const;
  void setContactsModel(std::weak_ptr<ContactsLookup> v);
  std::weak_ptr<AgendaDetailModel> agendaDetailModel() const;
  void setAgendaDetailModel(std::weak_ptr<AgendaDetailModel> v);
  // Copies of the template records (on the heap); the setters copy the
  // whole record in.
  std::unique_ptr<TMTPubTemplateInfo_Api> publicTemplateInfo() const;
  void setPublicTemplateInfo(const TMTPubTemplateInfo_Api& v);
  std::unique_ptr<TMTPerTemplateInfo_Api> personalTemplateInfo() const;
  void setPersonalTemplateInfo(const TMTPerTemplateInfo_Api& v);

  // ---- blocks (each raised only when set)
  // (success, error id; 1000 on success)
  ModelBlock<void(bool, uint32_t)> createAgendaBlock;
  ModelBlock<void()> createAgendaUpdateBlock;
  ModelBlock<void()> createAgendaLockedRoomBlock;
  void setCreateAgendaBlock(std::function<void(bool, uint32_t)> fn) { createAgendaBlock.set(std::move(fn)); }
  void setCreateAgendaUpdateBlock(std::function<void()> fn) { createAgendaUpdateBlock.set(std::move(fn)); }
  void setCreateAgendaLockedRoomBlock(std::function<void()> fn) { createAgendaLockedRoomBlock.set(std::move(fn)); }

 private:
  CreateAgendaModel();
  void init();
  // The participants' names joined by "," (the first alone).
  static std::string joinParticipantNames(const std::vector<ParticipantDataPtr>& participants);

  // Guards participantArray_ and participantString_.
  mutable std::mutex createAgendaCondition;
  std::vector<ParticipantDataPtr> participantArray_;
  OptText participantString_;

  // The other texts and references (a leaf lock).
  mutable std::mutex stateLock_;
  CreateAgendaDataPtr createAgendaData_;
  std::vector<MeetingRoomDataPtr> meetingRoomArray_;
  OptText selectedMeetingRoomName_;
  TemplateDataPtr selectedTemplate_;
  OptText hourString_;
  std::weak_ptr<ContactsLookup> contactsModel_;
  std::weak_ptr<AgendaDetailModel> agendaDetailModel_;

  // The template records (their own lock: copied whole in and out).
  mutable std::mutex templateLock_;
  std::unique_ptr<TMTPubTemplateInfo_Api> publicTemplateInfo_;
  std::unique_ptr<TMTPerTemplateInfo_Api> personalTemplateInfo_;

#define ORB_CREATE_AGENDA_SCALAR_MEMBER(T, name, Name) std::atomic<T> name##_{};
  ORB_CREATE_AGENDA_SCALARS(ORB_CREATE_AGENDA_SCALAR_MEMBER)
#undef ORB_CREATE_AGENDA_SCALAR_MEMBER
};

}  // namespace orb
