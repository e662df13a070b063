#pragma once
// ContactInfoModel: the detail page of one person. It refreshes the
// person's platform details (the base's single query; the H.323 edition
// asks nothing), removes the person from the IM roster, calls an
// organization user (the base's two-party call, 2 s later) and turns a chat
// room into a meeting: 2 s after the request (the model clock), unless the
// calling view was closed meanwhile, the room's members with an E.164
// number (the login user's own record, else the stored organization user
// with that JID; anyone else is left out) are invited, at most 191.
//
// Threads: the base's serial queue (perform); the page's calls and the
// timers only enqueue; the store is read on its read queue. Readers may be
// called from any thread. Timers still waiting are cancelled when the model
// ends.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "orb/contacts/contactrecords.h"
#include "orb/meeting/meetingmodel.h"  // ModelBlock
#include "orb/userinformationmodel.h"

struct TMTInstantConference_Api;

namespace orb {

class MainTimer;

class ContactInfoModel : public UserInformationModel {
 public:
  // The wait before the chat room's meeting is built, and its invitees.
  static constexpr int64_t kMeetingDelayMs = 2'000;
  static constexpr uint32_t kMaxInvitees = 191;

  struct Deps {
    // The H.323 edition (unset: NDVersionUtil::versionIsOrbH323()).
    std::optional<bool> h323Edition;
    // Completes and sends the meeting (unset: OrbModel::createMeeting).
    std::function<void(int32_t meetingKind, TMTInstantConference_Api& record)> createMeeting;
  };

  static std::shared_ptr<ContactInfoModel> create(Deps deps = {});
  explicit ContactInfoModel(Deps deps);
  ~ContactInfoModel() override;

  // ---- properties (readers: any thread; writers enqueue, inline on the
  // queue)
  ContactDataPtr contactInfoData() const;
  void setContactInfoData(ContactDataPtr contact);
  bool isFriend() const;
  void setIsFriend(bool v);
  // Kept for the page; the model never calls it.
  using UpdateBlock = std::function<void()>;
  UpdateBlock updateBlock() const { return updateBlock_.get(); }
  void setUpdateBlock(UpdateBlock block) { updateBlock_.set(std::move(block)); }

  // ---- what the page calls (each enqueues)
  void initContactInfoModel(ContactDataPtr contact, bool isFriend);
  void deleteContact();
  void createRtcMeetingWithOrganizationUserData(const OrganizationUserData& user);
  void createChatroomMeetingWithChatroomData(ChatroomDataCPtr room, std::vector<ContactDataPtr> members);

  // ---- the base's hook (on the queue)
  void querySingleContactWeiboInfoFinish(const ContactPtr& contact) override;

 private:
  // Runs fn on the queue (inline when already there).
  void onQueue(std::function<void(ContactInfoModel&)> fn);
  void chatroomMeetingDue(ChatroomDataCPtr room, std::vector<ContactDataPtr> members);
  void sendChatroomMeeting(const ChatroomDataCPtr& room, const std::vector<std::optional<ContactData>>& people);

  Deps deps_;
  mutable std::mutex lock_;  // the leaf lock of the readers
  ContactDataPtr contactInfoData_;
  bool isFriend_ = false;
  ModelBlock<void()> updateBlock_;
  std::vector<std::shared_ptr<MainTimer>> meetingTimers_;  // queue only
};

}  // namespace orb
