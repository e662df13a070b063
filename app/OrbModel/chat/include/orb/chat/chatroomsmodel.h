#pragma once
// ChatroomsModel: the user's chat rooms. One instance, made with the room
// list's view (ChatroomsModel::create), keeps the ordered room list
// (persistent rooms first, each kind by name), the members of each room
// with their presence, the number of members online per room, the ids of
// the rooms the user screened and the last room search. It follows the IM
// adapter's room events, sends the user's room requests (dissolve, leave,
// rename), keeps the room-details model and the recent-conversations model
// in step, and reports to the views only through its blocks.
//
// The chat model, the roster and organization models and the meeting list
// model reach it through the ChatroomsLookup interface it implements.
//
// Threads: the model owns one serial queue ("com.quorvan.orb.ChatroomsModelQueue").
// Every event observer and named-notification observer only enqueues its
// handler there, in arrival order; the view's calls that change something
// enqueue too (run inline when already on the queue). The persistent-room
// batches are read on the one process-wide serial queue
// "com.quorvan.persistentChatrooms" (in order of arrival, for every
// instance) and applied back on the model's queue. Model state is written
// only on the queue, under the model's one leaf lock (lock_); the readers
// (the look-ups, the getters) take it to hand out copies. The lock is never
// held while calling out (the room-details and recent-conversations models,
// the store, the adapter) or raising a block. Blocks and the
// "ScreenedChatroom" notification are raised on the queue after the lock is
// released, with copies. Queued work and observers reach the model weakly;
// the destructor removes the observers, and no block runs after the model
// ends.
//
// Records: rooms are shared values (std::shared_ptr<const ChatroomData>);
// a change replaces the room in the list with a changed copy. Member
// records handed out (MemberDataPtr) are likewise never changed once
// listed: a presence change replaces the member's record.
//
// Hold the model in a std::shared_ptr made by create().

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
#include "orb/chat/chatlookups.h"
#include "orb/chat/chatrecords.h"
#include "orb/meeting/meetingmodel.h"  // ModelBlock
#include "orb/modeldata.h"
#include "orb/modelqueue.h"
#include "orb/orbmodel.h"

struct TImMultiChatCreateInfo_Api;
struct TImMultiChatMemberInfoEx_Api;

namespace orb {

class HistoryModel;
class ChatroomInfoModel;

// The room list, in order.
using ChatroomList = std::vector<std::shared_ptr<const ChatroomData>>;
// Room id to the room's members (by JID).
using ChatroomMembersDictionary = std::map<std::string, ChatMembers>;
// Room id to the number of the room's members online.
using OnlineNumberDictionary = std::map<std::string, uint64_t>;

// The model's state: X(type, name, Name) in declaration order. Each has a
// reader name() (a copy, under the leaf lock) and a writer setName(v)
// (enqueued; inline on the queue). The two condition locks of the list and
// the counts are the one leaf lock: the list and the counts change together
// on the queue only.
#define ORB_CHATROOMS_MODEL_STATE(X)                                                   \
  X(ChatroomList, chatroomsArray, ChatroomsArray)                                      \
  X(std::vector<std::string>, screenedChatroomsArray, ScreenedChatroomsArray)          \
  X(ChatroomList, searchChatroomsArray, SearchChatroomsArray)                          \
  X(ChatroomMembersDictionary, chatroomMembersDictionary, ChatroomMembersDictionary)   \
  X(OnlineNumberDictionary, onlineNumberDictionary, OnlineNumberDictionary)            \
  X(std::optional<std::vector<std::string>>, chatroomNewNotCreatorArray, ChatroomNewNotCreatorArray)

// The blocks: X(name, Name, signature). Each is raised only when set, on
// the model's queue, with no lock held.
#define ORB_CHATROOMS_MODEL_BLOCKS(X)                                                                        \
  X(chatroomsUpdateBlock, ChatroomsUpdateBlock, void())                                                      \
  X(newChatroomBlock, NewChatroomBlock,                                                                      \
    void(std::shared_ptr<const ::orb::ChatroomData> room, std::string onlineSummary, ::orb::ChatMembers members)) \
  X(chatroomNotCreatorBlock, ChatroomNotCreatorBlock,                                                        \
    void(std::shared_ptr<const ::orb::ChatroomData> room, bool removed, bool dissolved, int32_t chatroomType, \
         bool isNewChatroom))                                                                                \
  X(chatroomHintStringBlock, ChatroomHintStringBlock,                                                        \
    void(std::string roomId, std::string memberJid, bool joined, bool quit, bool isNewChatroom))             \
  X(chatroomAddMemberFailBlock, ChatroomAddMemberFailBlock, void(std::string jid))                           \
  X(searchChatroomsResultBlock, SearchChatroomsResultBlock, void(bool empty))                                \
  X(chatroomInfoChangeBlock, ChatroomInfoChangeBlock, void(std::string roomId, bool removed))                \
  X(createChatroomFailBlock, CreateChatroomFailBlock, void(uint32_t errorId))

class ChatroomsModel : public OrbModel,
                       public ChatroomsLookup,
                       public std::enable_shared_from_this<ChatroomsModel> {
 public:
  using Note = mtc::platform::Notification;

  // What the model needs of the desktop (every field has a working default).
  struct Deps {
    // Where the persistent-room batches are read (null: the process-wide
    // queue "com.quorvan.persistentChatrooms").
    std::shared_ptr<ModelQueue> persistentQueue;
  };

  // The position lookups answer for a room that is not listed.
  static constexpr uint64_t kNotFound = ~uint64_t{0};
  // The label of the model's queue.
  static constexpr const char* kQueueLabel = "com.quorvan.orb.ChatroomsModelQueue";
  // The label of the process-wide persistent-room queue.
  static constexpr const char* kPersistentQueueLabel = "com.quorvan.persistentChatrooms";

  // The numbered events the model observes, in registration order (23).
  static const std::vector<uint32_t>& observedEvents();
  // The named notifications it observes, in order (3).
  static const std::vector<std::string>& observedNotifications();
  // The process-wide persistent-room queue (made on first use).
  static std::shared_ptr<ModelQueue> persistentChatroomsQueue();

  // A new model: empty lists, the events and notifications registered.
  static std::shared_ptr<ChatroomsModel> create(Deps deps = {});
  // Use create(): the constructor alone registers nothing.
  explicit ChatroomsModel(Deps deps);
  ~ChatroomsModel() override;

  // ---- state readers and writers (copies; writers enqueue)
#define ORB_CHATROOMS_STATE_ACCESS(T, name, Name) \
  T name() const {                                 \
    std::lock_guard<std::mutex> guard(lock_);      \
    return st_.name;                               \
  }                                                \
  void set##Name(T v);
  ORB_CHATROOMS_MODEL_STATE(ORB_CHATROOMS_STATE_ACCESS)
#undef ORB_CHATROOMS_STATE_ACCESS

  // The links (weak): the recent conversations, the room shown in the
  // details view.
  std::shared_ptr<HistoryModel> historyModel() const;
  void setHistoryModel(std::shared_ptr<HistoryModel> model);
  std::shared_ptr<ChatroomInfoModel> chatroomInfoModel() const;
  void setChatroomInfoModel(std::shared_ptr<ChatroomInfoModel> model);

  // ---- blocks
#define ORB_CHATROOMS_BLOCK_ACCESS(name, Name, Sig)            \
  ModelBlock<Sig>::Fn name() const { return name##_.get(); }   \
  void set##Name(ModelBlock<Sig>::Fn fn) { name##_.set(std::move(fn)); }
  ORB_CHATROOMS_MODEL_BLOCKS(ORB_CHATROOMS_BLOCK_ACCESS)
#undef ORB_CHATROOMS_BLOCK_ACCESS

  // The model's queue: waits until nothing is pending (tests, teardown).
  bool waitIdle(std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  // True while the caller runs on the model's queue.
  bool isOnModelQueue() const;

  // ---- construction, the list, look-ups, search, meeting rooms

  // Registers the events and notifications (create() calls it).
  void registerNotifications();
  // Keeps both models weakly.
  void initWithHistoryModel(std::shared_ptr<HistoryModel> history, std::shared_ptr<ChatroomInfoModel> info);

  // 5122: the list, the members, the counts, the search result and the
  // rooms awaiting the user's own member record emptied; the screened list
  // kept; chatroomsUpdateBlock.
  void imChatroomServiceAvailable(const Note& note);
  // "ImLogout": as 5122, and the screened list emptied too.
  void removeAllChatrooms(const Note& note);
  // "MeetingChatroomNameChanged": the current meeting room's new name to
  // the recent conversations; chatroomInfoChangeBlock (its id, false).
  void meetingChatroomNameChanged(const Note& note);

  // Look-ups (readers: any thread, copies).
  std::shared_ptr<const ChatroomData> selectChatroomByRoomId(const std::string& roomId) override;
  // The room's position, or kNotFound.
  uint64_t selectIndexByRoomId(const std::string& roomId) const;
  // The members of the room at the position (nothing past the end, or
  // when the room has none).
  std::optional<ChatMembers> selectMembersByChatroomIndex(uint64_t index) const;
  // The room's members (empty: unknown room, or none held).
  ChatMembers selectMembersByChatroomId(const std::string& roomId) override;
  uint64_t selectChatroomMemberCountByRoomId(const std::string& roomId) const;
  uint64_t selectOnlineNumberByRoomId(const std::string& roomId) const;
  // "online/held", e.g. "2/5".
  std::string selectOnlineNumberByChatroomData(const ChatroomData& room) const;
  // The same for the room at the position (nothing past the end).
  std::optional<std::string> selectOnlineNumberByChatroomIndex(uint64_t index) const;
  // The name proposed for a new room: "<name>的讨论组", then with 1, 2, ...
  // appended, the first no listed room has.
  std::string getNewChatChatroomName() const;
  // Fills searchChatroomsArray with the rooms whose name or its pinyin
  // contains the text, then searchChatroomsResultBlock (true: none found)
  // (enqueued).
  void searchChatroomsByString(std::string text);
  // Empties the search result, then searchChatroomsResultBlock(true)
  // (enqueued).
  void clearSearchChatrooms();
  // The matching rooms in list order; no state changes, no block.
  std::vector<std::shared_ptr<const ChatroomData>> globalSearchChatroomsByString(const std::string& text) override;
  void refreshChatroomList() {}

  // List maintenance (enqueued; inline on the queue).
  // Inserts the room at its sorted place.
  void addChatroom(std::shared_ptr<const ChatroomData> room);
  // Sorts the list: persistent rooms first, each kind by name.
  void sortChatrooms();
  // Removes the room and its members; when it was listed,
  // chatroomNotCreatorBlock (the room, true, destroyChatroom, its type,
  // false). The online count stays (callers drop it next).
  void deleteChatroomByRoomId(std::string roomId, bool destroyChatroom);
  // Renames the room and moves it to its sorted place.
  void updateChatroomNameByRoomId(std::string name, std::string roomId);
  // The same for the last listed meeting room with that conference number.
  void updateChatroomNameByE164(std::string name, std::string e164);
  // Moves the room to the head of the list (an exchange with the first);
  // chatroomsUpdateBlock.
  void updateChatroomHistoryMessageListByRoomId(std::string roomId);
  // When the details view shows the room: its members dropped.
  void removeAllChatroomMemberArrayByRoomId(std::string roomId);

  // Meeting rooms.
  // The meeting list model leaves a meeting's room: the room and its count
  // removed, chatroomsUpdateBlock (enqueued).
  void deleteMeetingChatroomByRoomId(const std::string& roomId) override;
  // The meeting room renamed, chatroomsUpdateBlock (enqueued).
  void updateMeetingChatroom(std::string name, std::string e164);

  // ---- lifecycle: create, join, dissolve, quit, rename

  // Requests (sent at once; the list changes when the events come).
  void destroyChatroomWithChatroomData(const ChatroomData& room);
  // A persistent room: the user's own JID removed from its members; a
  // temporary room: a quit request.
  void quitChatroomWithChatroomData(const ChatroomData& room);
  void modifyChatroomName(std::string name, const ChatroomData& room);
  // A created or joined room's record as a room (the name's pinyin, the
  // meeting number only for meeting rooms).
  static void translateImMultiChatCreateInfo(const TImMultiChatCreateInfo_Api& info, ChatroomData& room);

  void imMulitChatCreateResponse(const Note& note);   // 5063
  void imMulitChatCreateNotify(const Note& note);     // 5064
  void imMulitChatDestroyResponse(const Note& note);  // 5065
  void imMulitChatDestroyNotify(const Note& note);    // 5066
  void imMulitChatQuitResponse(const Note& note);     // 5072
  void imNotifyRoomConfig(const Note& note);          // 5116
  void imDeclineNotify(const Note& note);             // 5119

  // ---- members and online counts

  // A member's record as a member (presence through translateContactState).
  static void translateImMultiChatMemberInfoEx(const TImMultiChatMemberInfoEx_Api& info, MemberData& member);
  // On the queue only: each answers the signed change of the room's count.
  int64_t setChatroomMemberData(const TImMultiChatMemberInfoEx_Api& info, const std::string& roomId);
  int64_t updateChatroomMemberState(const TImMultiChatMemberInfoEx_Api& info, const std::string& roomId);
  int64_t deleteMemberByRoomId(const std::string& roomId, const std::string& jid);
  // The counts (on the queue; enqueued from elsewhere). A count never goes
  // below 0.
  void addOnlineNumber(int64_t change, std::string roomId);
  void deleteOnlineNumberByRoomId(std::string roomId);
  void clearOnlineNumberByRoomId(std::string roomId);
  void clearAllOnlineNumber();
  void setChatroomMembersOffline();

  void imMulitChatAddMemberNotify(const Note& note);     // 5068
  void imMulitChatMemberStatusChange(const Note& note);  // 5069
  void imMulitChatMemberLeave(const Note& note);         // 5073
  void imChatroomRosterItemsAdd(const Note& note);       // 5120
  void imChatroomRosterItemsDel(const Note& note);       // 5121
  void imMulitChatAddMemberResponse(const Note& note);   // 5067
  void imMulitChatDelMemberResponse(const Note& note);   // 5070
  void imMulitChatDelMemberNotify(const Note& note);     // 5071
  // "ImDisconnect": every member offline, every count 0.
  void chatroomsChangeWhenImDisconnect(const Note& note);

  // ---- persistent and screened rooms

  void imPersistentChatroomsNotify(const Note& note);                  // 5129
  void imPersistentChatroomsNotifyFinish(const Note& note);            // 5130
  void imQueryEnterSavedPersistentChatroomsRequest(const Note& note);  // 5131
  void imQueryEnterSavedPersistentChatroomsSuccess(const Note& note);  // 5095
  void imQueryEnterSavedPersistentChatroomsFail(const Note& note);     // 5096
  void imScreenChatroomResponse(const Note& note);                     // 5142
  void imGetScreenedChatroomsResponse(const Note& note);               // 5143

 private:
  struct State {
#define ORB_CHATROOMS_STATE_MEMBER(T, name, Name) T name{};
    ORB_CHATROOMS_MODEL_STATE(ORB_CHATROOMS_STATE_MEMBER)
#undef ORB_CHATROOMS_STATE_MEMBER
  };

  // ---- helpers every section may use (rooms)
  // Runs fn on the model's queue (inline when already there).
  void onQueue(std::function<void(ChatroomsModel&)> fn);
  // Writes the state under the leaf lock (on the queue only).
  template <class F>
  auto write(F&& f) {
    std::lock_guard<std::mutex> guard(lock_);
    return f(st_);
  }
  // Reads the state under the leaf lock.
  template <class F>
  auto read(F&& f) const {
    std::lock_guard<std::mutex> guard(lock_);
    return f(st_);
  }
  std::weak_ptr<ChatroomsModel> weakSelf();
  // One log line to the console and the program log.
  static void logLine(std::string_view text);
  // Inserts the room at its sorted place (under the lock).
  static void addChatroomAndSort(ChatroomList& list, std::shared_ptr<const ChatroomData> room);
  // The room's position in the list, or kNotFound (under the lock).
  static uint64_t indexOfRoom(const ChatroomList& list, const std::string& roomId);
  // Whether the details view shows the room.
  bool infoModelShowsRoom(const std::string& roomId) const;

  State st_;
  mutable std::mutex lock_;
  std::weak_ptr<HistoryModel> historyModel_;
  std::weak_ptr<ChatroomInfoModel> chatroomInfoModel_;
  Deps deps_;
  std::shared_ptr<ModelQueue> queue_;
  std::atomic<bool> registered_{false};

#define ORB_CHATROOMS_BLOCK_MEMBER(name, Name, Sig) ModelBlock<Sig> name##_;
  ORB_CHATROOMS_MODEL_BLOCKS(ORB_CHATROOMS_BLOCK_MEMBER)
#undef ORB_CHATROOMS_BLOCK_MEMBER

  // ---- the list, look-ups, search, meeting rooms: private
  // Bumped by each reset of the list (5122, "ImLogout"): persistent-room
  // work read before a reset is not applied after it.
  uint64_t listEpoch_ = 0;  // on the queue
  // Renames the room at the position and moves it to its sorted place
  // (under the lock).
  static void renameAndMove(ChatroomList& list, size_t at, const std::string& name);

  // ---- lifecycle: private

  // ---- members and online counts: private
  // Counts a member change into the room's online number and tells the
  // list; nothing when there was no change (on the queue).
  void countMemberChange(int64_t change, const std::string& roomId);
  // Whether the room's members hold the JID (under the lock).
  bool holdsMember(const std::string& roomId, const std::string& jid) const;
  // Another member left: out of the room, its count and the details view
  // (on the queue).
  void dropOtherMember(const std::string& roomId, const std::string& jid);
  // The room is gone for the user: the room, its count and its members
  // (on the queue).
  void dropRoomForUser(const std::string& roomId);

  // ---- persistent and screened rooms: private
  // A batch read on the persistent queue, applied on the model's queue.
  void applyPersistentBatch(std::vector<std::shared_ptr<const ChatroomData>> rooms, uint64_t epoch);
  void finishPersistentBatches(uint64_t epoch);
  // Posts "ScreenedChatroom" with the ids (no lock held).
  static void postScreenedChatroom(const std::vector<std::string>& ids);
};

}  // namespace orb
