#pragma once
// HistoryModel: the list of recent conversations of the messages tab. One
// entry per one-to-one peer (key: the peer's JID, second key its E.164
// number), one per chat room (key: the room id) and one for the records of
// multi-party meetings ("nd_multiconf_record"), the most recent at the top.
// It keeps the total of unread messages, persists every entry through the
// conversation store (HistoryOperation), follows the notifications that
// change entries, turns mention markers into display text and fronts the
// contacts model's global search.
//
// In the H.323 edition the list holds chat records (ChatData) in place of
// conversation entries: see meetingChatArray().
//
// Threads: the model's one queue is UserInformationModel's serial queue.
// Every change below (the chat model's reports, the chat-rooms model's, the
// view's removals) only enqueues its work there, and so do the event and
// notification observers (arrival order kept) and the store completions.
// The list, the peer map and the total are written only on the queue, under
// one leaf lock; the readers the view calls take copies under that lock
// (the entries' records copied, never shared). The blocks are raised on the
// queue, never under the lock. The few operations that answer at once
// (readHistoryByIndex, the unread counts, the contact look-ups, the search
// accessors) read under the lock and hand the change, if any, to the queue.
//
// Named notifications that carry a record: a contact travels boxed under
// kNoteObjectKey with the encoding "ContactData" (boxContact / unboxContact;
// postContactNotification posts one), a presence as the raw
// TDeviceOnlineState_Api under kNoteObjectKey (or its own record name), a
// JID as a text (encoding "string").
//
// Ownership: make it with create() and hold it in a std::shared_ptr: queued
// work, completions and observers reach it weakly; nothing of it runs after
// it ends.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "mtc/platform/box.h"
#include "orb/chat/chatrecords.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/modeldata.h"
#include "orb/store/records.h"
#include "orb/userinformationmodel.h"

namespace mtc::platform {
struct Notification;
}

namespace orb {

class ContactsLookup;
class ChatroomsLookup;

class HistoryModel : public UserInformationModel {
 public:
  using Note = mtc::platform::Notification;

  // The key of the meeting-records entry and its kind.
  static constexpr std::string_view kMultiConfKey = "nd_multiconf_record";
  // The room-wide mention marker and its display text.
  static constexpr std::string_view kAllMembersMarker = "<\\@00000000-0000-0000-0000-000000000000@>";
  static constexpr std::string_view kAllMembersText = "@所有人";
  // The user-information key of a named notification's object.
  static constexpr std::string_view kNoteObjectKey = "object";
  // The IM event of a room's screening result.
  static constexpr uint32_t kScreenChatroomEvent = 5142;

  struct Deps {
    // Makes the model's own contacts model (null: NullContactsLookup).
    std::function<std::shared_ptr<ContactsLookup>()> contactsFactory;
    // The H.323 edition (unset: NDVersionUtil::versionIsOrbH323()).
    std::optional<bool> h323Edition;
  };

  // The model, its observers registered (5142 and the nine names).
  static std::shared_ptr<HistoryModel> create(Deps deps = {});
  explicit HistoryModel(Deps deps);
  ~HistoryModel() override;

  // ---- creation and loading
  // Hands the shared chat-rooms model over (kept weakly).
  void initWithChatroomsModel(std::shared_ptr<ChatroomsLookup> chatroomsModel);
  // Replaces the model's contacts model (null: NullContactsLookup).
  void initWithContactsModel(std::shared_ptr<ContactsLookup> contactsModel);
  // Loads the list from the store (H.323: the chat records).
  void selectAllHistory();

  // ---- changes reported by the chat model (each enqueued)
  void saveHistory(HistoryData record);
  // Adds or merges the conversation; atMessage (when given) is its display
  // text, else a record with messageHasAt gets its mentions rendered.
  void saveHistory(HistoryData record, OptText atMessage);
  void updateHistorySendState(HistoryData record);
  void updateChatFileHistory(HistoryData record, bool sameNameFile);
  // H.323 edition: the chat record on top of the list.
  void addMeetingChat(ChatData record);
  void updateMeetingHistoryData(HistoryData record);
  // Refreshes the one-to-one entries of a queried contact.
  void updateReceiveHistoryData(ContactData contact);
  void updateP2pHistoryContactStateWithJid(std::string jid, int32_t newState);
  void deleteHistoryByStrChatJid(std::string key);

  // ---- operations of the messages tab
  // Marks the entry read; answers the new total (the change itself runs on
  // the queue). An index past the end changes nothing.
  uint64_t readHistoryByIndex(uint64_t index);
  // For every entry not "MultiConf" with unread messages: count += 1 and
  // index := its index. Writes nothing when the list is empty.
  void getUnreadHistoryItemCount(uint64_t* count, uint64_t* index) const;
  // The index of the last entry with unread messages (0: none).
  uint64_t getUnreadHistoryIndex() const;
  void updateChatroomHistoryByIndex(uint64_t index);
  void removeHistoryDataWithArrayIndex(uint64_t index);
  void deleteHistoryByIndex(uint64_t index);
  // H.323 edition: the chat record at the index, deleted from the store.
  void deleteChatByIndex(uint64_t index);
  void deleteAllHistory();
  // Opens a conversation (the view set the record's strTime to now).
  void updateHistoryListWhenSendMessage(HistoryData record);
  // The conversation's messages were cleared.
  void updateHistoryListWhenClearChat(HistoryData record);
  // The display text of the mention markers of a text, by the chat models'
  // one mention rule (a member's JID read up to the closing ">", the own
  // contact, a stored contact or an organization user named, an unknown
  // member asked for once); without the user's own JID member markers stay
  // as they are. Reads the stores: call it off the main thread (the model
  // calls it on its queue).
  std::string transformAtMessage(const std::string& text);

  // ---- operations of the chat-rooms model (each enqueued)
  void updateHistoryListWhenJoinChatroom(ChatroomData room);
  void updateHistoryListWhenCreateMeetingChatroom(ChatroomData room);
  void updateHistoryListWhenChatroomDestroyed(std::string roomId);
  void updateHistoryListWhenChatroomQuited(std::string roomId);
  void updateHistoryListWhenChatroomRemoved(std::string roomId);
  void updateChatroomHistoryDataName(std::string name, std::string roomId);
  void changeScreenedChatroom(bool screened, std::string roomId);

  // ---- contacts (forwards to the contacts model)
  bool judgedIsFriendByE164(const std::string& e164) const;
  bool judgedIsFriendByJid(const std::string& jid) const;
  std::shared_ptr<ContactData> selectContactByJid(const std::string& jid) const;
  void addContactToDefaultContactGroupWithContactData(const ContactData& contact);

  // ---- global search (the contacts model's)
  void globalSearchByString(const std::string& keyword);
  uint64_t getGlobalSearchGroupArrayCount() const;
  // Nothing / empty / null when an index is out of range.
  OptText getGlobalSearchGroupArrayTitleBySectionIndex(uint64_t section) const;
  std::vector<GlobalSearchDataPtr> globalSearchSectionsArrayBySectionIndex(uint64_t section) const;
  GlobalSearchDataPtr getGlobalSearchDataBySectionIndex(uint64_t section, uint64_t item) const;
  void clearGlobalSearchResult();

  // ---- event and notification handlers (on the queue)
  void imScreenChatroomResponse(const Note& note);             // 5142
  void updateP2pHistoryContactState(const Note& note);         // "ContactsStateQueryFinish"
  void updateP2pHistory(const Note& note);                     // "ContactOfflineChanged", "QueryContactInfoToUpdateHistory"
  void strangerStateChanged(const Note& note);                 // "StrangerStateChanged"
  void contactDeleteToUpdateHistory(const Note& note);         // "ContactDeleteToUpdateHistory"
  void contactAddToUpdateHistory(const Note& note);            // "ContactAddToUpdateHistory"
  void removeAllHistory(const Note& note);                     // "ImLogout"
  void globalSearchFinish(const Note& note);                   // "GlobalSearchFinish"
  // "ClearAllChatHistory" runs deleteAllHistory.

  // ---- the store requests (fire and forget, in the order made)
  void saveHistoryInOperation(const HistoryData& record);          // 0
  void deleteHistoryInOperation(const HistoryData& record);        // 1
  void selectHistoryInOperation();                                 // 2
  void updateHistoryInOperation(const HistoryData& record);        // 3
  void updateHistorySendStateInOperation(const HistoryData& record);  // 4
  void deleteAllHistoryInOperation();                              // 5
  void saveOrUpdateHistoryInOperation(const HistoryData& record);  // 6

  // ---- state (copies)
  std::vector<HistoryDetailData> selectedHistoryArray() const;
  void setSelectedHistoryArray(std::vector<HistoryDetailData> entries);
  // The entry at the index (nothing past the end).
  std::optional<HistoryDetailData> historyAtIndex(uint64_t index) const;
  uint64_t historyCount() const;
  // The peer map: the entry of a peer string (nothing: none).
  std::optional<HistoryDetailData> selectedHistoryDictionary(const std::string& peer) const;
  // The contact built for a one-to-one entry at its first opening becomes
  // the entry's contactData (enqueued; an entry that has one keeps it).
  void setHistoryContactData(const std::string& peer, ContactData contact);
  std::vector<std::string> selectedHistoryDictionaryKeys() const;
  // H.323 edition: the list's chat records.
  std::vector<ChatData> meetingChatArray() const;
  uint64_t unreadHistoryNumber() const;
  void setUnreadHistoryNumber(uint64_t total);
  std::shared_ptr<ContactsLookup> contactsModel() const;
  std::shared_ptr<ChatroomsLookup> chatroomsModel() const;
  bool isSearch() const;
  void setIsSearch(bool on);
  bool isH323Edition() const { return h323_; }

  // ---- blocks (raised on the queue)
  ModelBlock<void(bool inside, uint64_t index)> historyUpdateBlock;
  ModelBlock<void()> saveHistoryUpdateBlock;
  ModelBlock<void(bool empty)> globalSearchResultBlock;
  void setHistoryUpdateBlock(std::function<void(bool, uint64_t)> fn) { historyUpdateBlock.set(std::move(fn)); }
  void setSaveHistoryUpdateBlock(std::function<void()> fn) { saveHistoryUpdateBlock.set(std::move(fn)); }
  void setGlobalSearchResultBlock(std::function<void(bool)> fn) { globalSearchResultBlock.set(std::move(fn)); }

  // ---- records in named notifications
  static mtc::platform::Box boxContact(const ContactData& contact);
  // The contact of a box made by boxContact (nothing: another kind, or
  // bytes that do not read whole).
  static std::optional<ContactData> unboxContact(const mtc::platform::Box& box);
  // Posts name on the default centre with the contact under kNoteObjectKey.
  static void postContactNotification(const std::string& name, const ContactData& contact);

 private:
  using EntryPtr = std::shared_ptr<HistoryDetailData>;
  void registerObservers();
  void unregisterObservers();
  // Runs fn on the queue with this model (dropped once it is gone).
  void enqueue(std::function<void(HistoryModel&)> fn);
  // Hands a store completion (main queue) on to the queue, weakly.
  std::function<void(std::function<void(HistoryModel&)>)> hopper();

  // ---- the queue's work (this model's helpers)
  void doSaveHistory(HistoryData record, OptText atMessage);
  void doReadHistory(const EntryPtr& entry);
  void doRemoveEntry(const EntryPtr& entry, bool keepMarkedRemoved);
  void doDeleteEntry(const EntryPtr& entry);
  void doUpdateChatroomSender(const EntryPtr& entry);
  void doSendMessageOpened(const EntryPtr& entry, std::vector<ChatData> records);
  void doStrangerState(const std::string& jid, int32_t state);
  void doContactAdded(ContactData contact);
  void doContactDeleted(const std::string& jid);
  void doPortrait(ContactData contact);
  void doContactsState();
  void doScreenResult(bool screened, std::string roomId);
  void loadHistory(std::vector<HistoryData> records);
  void loadMeetingChats(std::vector<ChatData> records);
  // The index of the first entry of the peer: by peer string, else (when
  // e164 is given) by E.164 number; empty keys never match.
  std::optional<size_t> indexOfPeerLocked(const OptText& peer, const OptText& e164) const;
  std::optional<size_t> indexOfEntryLocked(const EntryPtr& entry) const;
  EntryPtr entryAtLocked(uint64_t index) const;
  // Takes the entry out of the list and the peer map; its unread messages
  // leave the total.
  void eraseEntryLocked(size_t index);
  void moveToTopLocked(size_t index);
  void raiseUpdate(bool inside, uint64_t index);
  // The first entry of the room that `change` takes, changed under the
  // list's lock (Skip: not this one, look further; Store: stored as it is
  // now; Remove: it leaves the list and the store); then the update block.
  // Nothing when no entry is taken.
  enum class RoomEntryChange { Skip, Store, Remove };
  void changeRoomEntry(const std::string& roomId, const std::function<RoomEntryChange(HistoryData&)>& change);
  static HistoryDetailData copyEntry(const HistoryDetailData& entry);

  Deps deps_;
  const bool h323_;

  // ---- the state under historyCondition_ (a leaf lock)
  mutable std::mutex historyCondition_;
  std::vector<EntryPtr> selectedHistoryArray_;
  std::unordered_map<std::string, EntryPtr> selectedHistoryDictionary_;
  std::vector<ChatData> meetingChatArray_;
  uint64_t unreadHistoryNumber_ = 0;
  bool isSearch_ = false;
  std::shared_ptr<ContactsLookup> contactsModel_;
  std::weak_ptr<ChatroomsLookup> chatroomsModel_;
};

}  // namespace orb
