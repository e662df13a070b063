#pragma once
// CreateMeetingModel: the model behind the form that starts a meeting at
// once. It keeps the meeting's name, password and invited members (from the
// contact picker or from a meeting template), checks the name with the
// platform (4158 answers here) and sends the create request of an instant
// meeting or of the user's personal meeting room through the
// meeting-management adapter. The answers to the create requests (4121,
// 4163) go to the meeting list model.
//
// Threads: any thread may call the operations. The state sits under one
// leaf lock (never held while a block runs or an adapter is called); the
// getters hand out copies. The name check's answer raises
// confNameVerifyBlock on the adapter's posting thread; the view hops to the
// main queue itself. The password is never logged.
//
// Ownership: made shared (create()): the observer reaches the model weakly.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "orb/contacts/contactrecords.h"
#include "orb/contacts/pickerports.h"
#include "orb/meeting/meetingmodel.h"  // ModelBlock
#include "orb/modeldata.h"
#include "orb/secretbuffer.h"
#include "orb/userinformationmodel.h"

struct TMTInstantConference_Api;

namespace mtc::platform {
struct Notification;
}

namespace orb {

class ContactsLookup;

// One member of a meeting template.
struct TemplateMemberData {
  int32_t accountType = 0;  // EmMtAddrType: 1 E.164, 5 account id
  OptText account;
  OptText name;
};

// A meeting template as the screen hands it in.
struct TemplateData {
  int32_t bitRate = 0;       // kbit/s
  int32_t templateType = 0;  // 0 personal, 1 public
  OptText templateKey;       // public templates
  uint32_t templateId = 0;   // personal templates
  OptText name;
  std::vector<TemplateMemberData> members;
};
using TemplateDataPtr = std::shared_ptr<const TemplateData>;

// The picture quality a template's rate gives: 192 -> 3, 256 -> 2,
// 1024 -> 1, 2048 -> 0, any other rate 4.
int32_t PictureQualityOfTemplateRate(int32_t bitRate);

class CreateMeetingModel : public UserInformationModel, public CreateMeetingPort {
 public:
  using Note = mtc::platform::Notification;

  // The most members an instant meeting invites besides the user (the
  // request holds 192 entries).
  static constexpr size_t kMaxInvitedMembers = 191;
  // The most members a template gives.
  static constexpr size_t kMaxTemplateMembers = 31;
  // The event of the name check's answer.
  static constexpr uint32_t kConfNameVerifyEvent = 4158;

  // `init`: the two member arrays and the observer of 4158.
  static std::shared_ptr<CreateMeetingModel> create();
  ~CreateMeetingModel() override;

  // ---- CreateMeetingPort (the contact picker)
  std::vector<SelectedContactDataPtr> createMeetingSelectedMemberArray() const override;
  void addMeetingMembers(std::vector<SelectedContactDataPtr> entries) override;
  void createMulitMeeting(std::vector<SelectedContactDataPtr> entries) override;

  // ---- the name check
  void getConfNameVerify(std::optional<std::string> name);
  void getConfNameVerifyResponse(const Note& note);  // 4158

  // ---- members
  void clearMeetingMember();
  void setMeetingMemberArrayBySelecteArray(std::vector<ContactDataPtr> members);
  void removeMemberByIndex(uint64_t index);
  std::vector<ContactDataPtr> meetingMemberArray() const;

  // ---- creating
  void createRtcMeetingWithName(std::optional<std::string> name);
  void createRtcMeeting();
  // Stores the name and the password only.
  void createRtcMeetingWithName(std::optional<std::string> name, std::optional<std::string> password);
  void createPersonalRoomMeetingWithName(std::optional<std::string> name);
  // The instant meeting's record as createRtcMeetingWithName sends it (the
  // user's own entry last). Members beyond 191 are left out of the record;
  // the model's array keeps them.
  std::unique_ptr<TMTInstantConference_Api> makeInstantConference(const std::optional<std::string>& name) const;

  // ---- templates and choices
  void addMeetingTemplate(TemplateDataPtr templateData);
  void addMeetingDuration(int32_t duration);
  void addMeetingQuality(int32_t quality);
  // The members from selectedTemplate (the argument is not read). A member
  // not known yet is looked up; when its information arrives (on the base
  // class's queue) a filled copy takes its place in the members.
  void getContactsDataWithtemplateMembersArray(const std::vector<TemplateMemberData>& ignored = {});
  void queryContactsWeiboInfoByNiidResult(const ContactPtr& contact) override;
  void queryContactsWeiboInfoByE164Result(const ContactPtr& contact) override;

  // ---- properties
  OptText meetingName() const;
  void setMeetingName(OptText v);
  // The password's text (empty: none). Never logged.
  std::string meetingPassword() const;
  void setMeetingPassword(const std::optional<std::string>& v);
  OptText membersNameString() const;
  void setMembersNameString(OptText v);
  TemplateDataPtr selectedTemplate() const;
  void setSelectedTemplate(TemplateDataPtr v);
  OptText defaultMeetingName() const;
  void setDefaultMeetingName(OptText v);
  OptText modifyMeetingName() const;
  void setModifyMeetingName(OptText v);
  OptText virtualConfId() const;
  void setVirtualConfId(OptText v);
  std::weak_ptr<ContactsLookup> contactsModel() const;
  void setContactsModel(std::weak_ptr<ContactsLookup> v);

// clang-format off
#define ORB_CREATE_MEETING_SCALARS(X)                                                                       \
  X(int32_t, pictureQuality, PictureQuality) X(int32_t, duration, Duration)                                 \
  X(bool, serverPortMeetingEnable, ServerPortMeetingEnable)                                                 \
  X(int32_t, serverSupportConfType, ServerSupportConfType) X(bool, portMeetingOpen, PortMeetingOpen)        \
  X(bool, meetingHide, MeetingHide) X(bool, dataMeetingOpen, DataMeetingOpen)                               \
  X(int32_t, maxJoinMember, MaxJoinMember)
// clang-format on
#define ORB_CREATE_MEETING_SCALAR_DECL(T, name, Name)                \
  T name() const { return name##_.load(std::memory_order_relaxed); } \
  void set##Name(T v) { name##_.store(v, std::memory_order_relaxed); }
  ORB_CREATE_MEETING_SCALARS(ORB_CREATE_MEETING_SCALAR_DECL)
#undef ORB_CREATE_MEETING_SCALAR_DECL

  // ---- blocks (each raised only when set, never under a lock)
  // true: the name is taken (or the check failed).
  ModelBlock<void(bool nameRejected)> confNameVerifyBlock;
  // (1, 1) members or choices changed; (0, 0) a template was applied.
  ModelBlock<void(int32_t, int32_t)> createMeetingUpdateBlock;
  // For the screen; the model never raises them.
  ModelBlock<void()> createMeetingBlock;
  ModelBlock<void()> startToMeetingBlock;
  void setConfNameVerifyBlock(std::function<void(bool)> fn) { confNameVerifyBlock.set(std::move(fn)); }
  void setCreateMeetingUpdateBlock(std::function<void(int32_t, int32_t)> fn) {
    createMeetingUpdateBlock.set(std::move(fn));
  }

 private:
  CreateMeetingModel();
  void init();
  // membersNameString of the members: their sort names joined by ",".
  static OptText joinSortNames(const std::vector<ContactDataPtr>& members);
  // A looked-up contact's information arrived: its member is replaced.
  void templateContactArrived(const ContactPtr& contact);

  mutable std::mutex stateLock_;
  OptText meetingName_;
  SecretBuffer meetingPassword_;
  std::vector<ContactDataPtr> meetingMemberArray_;
  std::vector<SelectedContactDataPtr> createMeetingSelectedMemberArray_;
  OptText membersNameString_;
  TemplateDataPtr selectedTemplate_;
  OptText defaultMeetingName_;
  OptText modifyMeetingName_;
  OptText virtualConfId_;
  std::weak_ptr<ContactsLookup> contactsModel_;
  // The contacts handed to the look-up (filled on the base class's queue,
  // never read elsewhere) and the members shown for them.
  std::vector<std::pair<ContactDataPtr, ContactDataPtr>> pendingTemplateContacts_;

#define ORB_CREATE_MEETING_SCALAR_MEMBER(T, name, Name) std::atomic<T> name##_{};
  ORB_CREATE_MEETING_SCALARS(ORB_CREATE_MEETING_SCALAR_MEMBER)
#undef ORB_CREATE_MEETING_SCALAR_MEMBER
};

}  // namespace orb
