#pragma once
// What the chat models ask of the room list and the roster: two interfaces
// the chat-room list model and the roster model implement. Every call is
// thread-safe (an implementation guards its own lists) and returns at once;
// look-ups hand out the shared records as they are.
//
// NullContactsLookup and NullChatroomsLookup find nothing: they stand in
// until the models are wired in.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "orb/chat/chatrecords.h"
#include "orb/modeldata.h"

namespace orb {

// A room's members, by JID.
using ChatMembers = std::map<std::string, MemberDataPtr>;

class ChatroomsLookup {
 public:
  virtual ~ChatroomsLookup() = default;
  // The room of the user's room list with this id, or null.
  virtual std::shared_ptr<const ChatroomData> selectChatroomByRoomId(const std::string& roomId) = 0;
  // The room's members (empty: unknown room).
  virtual ChatMembers selectMembersByChatroomId(const std::string& roomId) = 0;
  // Removes the meeting's room from the list (the room itself stays),
  // drops its online count and tells the list's view.
  virtual void deleteMeetingChatroomByRoomId(const std::string& roomId) = 0;
  // The rooms whose name or its pinyin contains the text (exact,
  // case-sensitive), in the list's order.
  virtual std::vector<std::shared_ptr<const ChatroomData>> globalSearchChatroomsByString(const std::string& text) = 0;
};

class NullChatroomsLookup : public ChatroomsLookup {
 public:
  std::shared_ptr<const ChatroomData> selectChatroomByRoomId(const std::string&) override { return nullptr; }
  ChatMembers selectMembersByChatroomId(const std::string&) override { return {}; }
  void deleteMeetingChatroomByRoomId(const std::string&) override {}
  std::vector<std::shared_ptr<const ChatroomData>> globalSearchChatroomsByString(const std::string&) override {
    return {};
  }
};

class ContactsLookup {
 public:
  virtual ~ContactsLookup() = default;
  // The roster contact with this JID / E.164 number / account id: the
  // first match of the last group that holds one; null when none.
  virtual std::shared_ptr<ContactData> selectContactByJid(const std::string& jid) = 0;
  virtual std::shared_ptr<ContactData> selectContactByE164(const std::string& e164) = 0;
  virtual std::shared_ptr<ContactData> selectContactByNiid(const std::string& niid) = 0;
  // The user's contact groups, in order.
  virtual std::vector<std::shared_ptr<ContactGroupData>> contactGroupArray() = 0;
  // Asks the IM service to add the contact to the default group.
  virtual void addContactToDefaultContactGroupWithContactData(const ContactData& contact) = 0;

  // The global search: clears the last result, then searches in the
  // background and returns at once; when done it posts "GlobalSearchFinish"
  // and raises globalSearchResultBlock (true: nothing found).
  virtual void globalSearchByString(const std::string& keyword) = 0;
  // The last result: the group titles in order, a group's hits, one hit
  // (null / empty when an index is out of range).
  virtual std::vector<std::string> globalSearchGroupArray() = 0;
  virtual std::vector<GlobalSearchDataPtr> globalSearchSectionsArrayBySectionIndex(size_t section) = 0;
  virtual GlobalSearchDataPtr getGlobalSearchDataBySectionIndex(size_t section, size_t index) = 0;
  // Empties the result (and tells the search's end to its view).
  virtual void clearGlobalSearchResult() = 0;
  using GlobalSearchResultBlock = std::function<void(bool empty)>;
  virtual void setGlobalSearchResultBlock(GlobalSearchResultBlock block) = 0;
  // Marks whether a conversation with the person exists (every roster copy
  // of the JID; returns at once).
  virtual void setContactHasHistory(const std::string& jid, bool hasHistory) {
    (void)jid;
    (void)hasHistory;
  }
};

class NullContactsLookup : public ContactsLookup {
 public:
  std::shared_ptr<ContactData> selectContactByJid(const std::string&) override { return nullptr; }
  std::shared_ptr<ContactData> selectContactByE164(const std::string&) override { return nullptr; }
  std::shared_ptr<ContactData> selectContactByNiid(const std::string&) override { return nullptr; }
  std::vector<std::shared_ptr<ContactGroupData>> contactGroupArray() override { return {}; }
  void addContactToDefaultContactGroupWithContactData(const ContactData&) override {}
  void globalSearchByString(const std::string&) override {}
  std::vector<std::string> globalSearchGroupArray() override { return {}; }
  std::vector<GlobalSearchDataPtr> globalSearchSectionsArrayBySectionIndex(size_t) override { return {}; }
  GlobalSearchDataPtr getGlobalSearchDataBySectionIndex(size_t, size_t) override { return nullptr; }
  void clearGlobalSearchResult() override {}
  void setGlobalSearchResultBlock(GlobalSearchResultBlock) override {}
};

}  // namespace orb
