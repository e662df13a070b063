#pragma once
// The two models of the chat-room information pages.
//
// ChatroomInfoModel keeps one room and its member list ordered for display:
// the room's creators first, then the members by presence (2 online, 3 in a
// meeting, 4 do not disturb, 5 away, any other value offline), each
// presence group by name (NovadeskFunction::compareFunction). A member's
// contact is the login user's (then isSelf), an organization user's (then
// isFriend), a stored contact, or one made of the JID alone, whose
// information is then asked of the platform; its answer replaces the
// member's contact and refreshes the page. The room list model adds and
// removes members as the room's member events arrive.
//
// ChatroomMemberInfoModel serves the page of one member: it holds the
// member's contact and asks the platform for fresh information about it;
// the answer is told to every room page and the history model
// ("QueryContactInfoToUpdateHistory").
//
// Threads: each model's one queue is UserInformationModel's serial queue.
// The view's calls and the notification observer only enqueue their work
// there; the list, the room and the contact are written only there, under
// one small leaf lock that the readers take to hand out copies (the rows
// are shared records: MemberDetailData is safe to read from any thread).
// Blocks are raised on the queue with the lock released.
//
// Ownership: make them with create() and hold them in a std::shared_ptr:
// queued work and observers reach them weakly; nothing runs after they end.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orb/chat/chatlookups.h"
#include "orb/chat/chatrecords.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/meeting/meetingrecords.h"
#include "orb/modeldata.h"
#include "orb/userinformationmodel.h"

namespace mtc::platform {
struct Notification;
}

namespace orb {

class ChatroomInfoModel : public UserInformationModel {
 public:
  using MembersInformation = std::vector<MemberDetailDataPtr>;

  // Observes "QueryContactInfoToUpdateHistory".
  static std::shared_ptr<ChatroomInfoModel> create();
  ChatroomInfoModel();
  ~ChatroomInfoModel() override;

  // ---- what the view and the room list model call (each enqueues)

  // Opens the room: the same persistent room again changes nothing;
  // otherwise the list and the members are replaced and the list rebuilt.
  void initWithChatroom(std::shared_ptr<const ChatroomData> room, ChatMembers members);
  // Rebuilds the display list from the members, asks the platform about
  // the members it knows nothing of, then raises chatroomInfoUpdateBlock.
  void createChatroomMembersInformation();
  // Adds the row in display order unless its JID is listed; no block.
  void addMemberDetailData(MemberDetailDataPtr detail);
  // Removes the first row with the JID.
  void deleteMemberInformationByJid(std::string jid);
  // Asks the IM service to remove the row's member from the room (an index
  // past the end: nothing); the list changes when the room's member event
  // reports it.
  void removeMemberByIndex(uint64_t index);
  // Empties the list and drops the members, then raises the block.
  void removeAllChatroomMember();

  // ---- the notification and the query hooks (on the queue)
  // "QueryContactInfoToUpdateHistory": a contact with a portrait replaces
  // the first row's contact of its JID, then the block.
  void updateChatroomMemberInfo(const mtc::platform::Notification& note);
  void queryContactsWeiboInfoByJidResult(const ContactPtr& contact) override;
  void queryContactsWeiboInfoByJidFinish(int64_t remaining) override;

  // ---- readers (copies, any thread)
  // Some row's member has the JID.
  bool memberInformationIsContainJid(std::string_view jid) const;
  std::shared_ptr<const ChatroomData> chatroomData() const;
  // Nothing after removeAllChatroomMember, before a room was opened.
  std::optional<ChatMembers> membersDictionary() const;
  MembersInformation membersInformationArray() const;

  ModelBlock<void()> chatroomInfoUpdateBlock;
  void setChatroomInfoUpdateBlock(std::function<void()> fn) { chatroomInfoUpdateBlock.set(std::move(fn)); }

 private:
  void enqueue(std::function<void(ChatroomInfoModel&)> fn);
  void buildMembersInformation();
  // The row's place for the new member (under lock_).
  void insertByBuckets(const MemberDetailDataPtr& detail, int64_t (&ends)[5]);
  bool listedLocked(std::string_view jid) const;

  mutable std::mutex lock_;
  std::shared_ptr<const ChatroomData> chatroomData_;
  std::optional<ChatMembers> membersDictionary_;
  MembersInformation membersInformationArray_;
};

class ChatroomMemberInfoModel : public UserInformationModel {
 public:
  static std::shared_ptr<ChatroomMemberInfoModel> create();
  ChatroomMemberInfoModel() = default;
  ~ChatroomMemberInfoModel() override = default;

  // Keeps the contact and the flag and (unless the H.323 edition) asks the
  // platform about the contact (enqueued).
  void initMemberInfoModel(ContactData contact, bool isFriend);
  // The answer: the contact replaced, "QueryContactInfoToUpdateHistory"
  // posted with it, then updateMemberInfoBlock (on the queue).
  void querySingleContactWeiboInfoFinish(const ContactPtr& contact) override;

  // ---- readers (copies, any thread)
  std::shared_ptr<const ContactData> contactInfoData() const;
  bool isFriend() const;

  ModelBlock<void()> updateMemberInfoBlock;
  void setUpdateMemberInfoBlock(std::function<void()> fn) { updateMemberInfoBlock.set(std::move(fn)); }

 private:
  mutable std::mutex lock_;
  std::shared_ptr<const ContactData> contactInfoData_;
  bool isFriend_ = false;
};

}  // namespace orb
