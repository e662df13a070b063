#pragma once
// The chat messages ("Chat") and the recent-conversation list ("History") of
// the logged-in account: two entity controllers whose class operations each
// do one fetch, insert, update or delete, and the two store operations the
// chat models start (one serial queue per class, completions on the main
// queue).
//
// Every controller operation takes the connection to work in as its last
// argument; without one it uses the calling thread's own connection (never
// on the main thread: refused and logged, a select gives nothing). A write
// commits at once and logs one line (a failure: one more with the error).
// Failures never reach the caller: a failed select looks like an empty or
// short result.
//
// Two matches rest on a peer's E.164 number, and both stay on that peer:
// updateHistory takes a conversation by its number only while the
// conversation is still filed under that number (its key is the number);
// updateP2pMeetingChat moves only the call records filed under the number
// (author and conversation both the number), and nothing without one.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "orb/store/orbentitycontroller.h"
#include "orb/store/orboperation.h"
#include "orb/store/records.h"

namespace orb {

namespace store {
class Context;
}

using ChatArray = std::vector<ChatData>;
using HistoryArray = std::vector<HistoryData>;

class ChatEntityController : public OrbEntityController {
 public:
  // The selects: nothing without a connection, else the records found (in
  // the order of the fetch; "no sort" is the order of insertion).
  static void insertChat(const ChatData& chat, store::Context* ctx = nullptr);
  // The conversation's records by local time.
  static std::optional<ChatArray> selectChatByJid(const OptText& jid, bool ascendingOrder,
                                                  store::Context* ctx = nullptr);
  // Text messages ("Chat") of every conversation whose body contains the
  // text, ignoring case and diacritics.
  static std::optional<ChatArray> selectChatByStrMsgInfo(const OptText& searchString, store::Context* ctx = nullptr);
  // The same within one conversation.
  static std::optional<ChatArray> selectChatByJidWithStrMsgInfo(const OptText& jid, const OptText& searchString,
                                                                store::Context* ctx = nullptr);
  // The conversation's records whose local time text contains the date text.
  static std::optional<ChatArray> selectChatByJidWithDate(const OptText& jid, const OptText& date,
                                                          store::Context* ctx = nullptr);
  static std::optional<ChatArray> selectAllChat(bool ascendingOrder, store::Context* ctx = nullptr);
  // One page of the record's conversation: startIndex records into the
  // time order, at most selectCount (0: all the rest).
  static std::optional<ChatArray> selectChatOfPage(const ChatData& chat, bool ascendingOrder, uint64_t startIndex,
                                                   uint64_t selectCount, store::Context* ctx = nullptr);

  // The updates by context id (the record's nContextID as a signed 32-bit
  // value, absent: 0) commit and log also when nothing matched.
  static void updateChatSendState(const ChatData& chat, store::Context* ctx = nullptr);
  // Sets the state and the remote time (and for a "File" the name) of the
  // records of equal body and kind not yet in the final state 2.
  static void updatePictureChatState(const ChatData& chat, store::Context* ctx = nullptr);
  static void updateChatFileData(const ChatData& chat, store::Context* ctx = nullptr);
  static void updateMultiChatData(const ChatData& chat, store::Context* ctx = nullptr);
  // Moves the call records filed under the peer's number (the record's
  // strSourceJid) into the peer's conversation (its strChatJid).
  static void updateP2pMeetingChat(const ChatData& chat, store::Context* ctx = nullptr);

  // Deletes the conversation's records equal to the record in local time,
  // body and direction (an absent value never equals).
  static void deleteChat(const ChatData& chat, store::Context* ctx = nullptr);
  static void deleteAllChatByJid(const ChatData& chat, store::Context* ctx = nullptr);
  static void deleteAllChat(store::Context* ctx = nullptr);
};

class HistoryEntityController : public OrbEntityController {
 public:
  static void insertHistory(const HistoryData& history, store::Context* ctx = nullptr);
  // Appends every conversation, newest first, to the array and adds each
  // one's nUnread (absent: 0) to the count, which is not reset first.
  static void selectAllHistory(HistoryArray& array, uint64_t& unreadNumber, store::Context* ctx = nullptr);
  // The first conversation of the peer; an empty record when there is none;
  // nothing without a connection.
  static std::optional<HistoryData> selectHistoryByPeerString(const OptText& peer, store::Context* ctx = nullptr);
  // The same for a caller on the main thread: looked up on the store's read
  // queue, answered on the main queue.
  static void selectHistoryByPeerStringAsync(const OptText& peer, std::function<void(std::optional<HistoryData>)> done);
  // Overwrites the peer's conversation(s) with the record (by peer text, or
  // by a non-empty number on a conversation still filed under it); nothing
  // when none matches.
  static void updateHistory(const HistoryData& history, store::Context* ctx = nullptr);
  // Overwrites the peer's conversations, or inserts one when there is none
  // (one transaction).
  static void saveOrUpdateHistorByPeerString(const HistoryData& history, store::Context* ctx = nullptr);
  static void updateHistorySendState(const HistoryData& history, store::Context* ctx = nullptr);
  static void deleteHistory(const HistoryData& history, store::Context* ctx = nullptr);
  static void deleteAllHistory(store::Context* ctx = nullptr);
};

// One request of the chat models. Construction: type -1 (nothing), an empty
// record, descending order, the first record, no limit, no search text, no
// result.
class ChatOperation : public OrbOperation {
 public:
  enum Type : int32_t {
    insertChatType = 0,
    deleteChatType = 1,
    selectChatByJidType = 2,
    selectSearchAllChatType = 3,
    selectSearchChatByJidType = 4,
    updateChatSendStateType = 5,
    deleteAllChatByJidType = 6,
    deleteAllChatType = 7,
    selectAllChatType = 8,
    selectChatOfPageType = 9,
    updatePictureChatStateType = 10,
    updateP2pMeetingChatType = 11,
    updateChatFileDataType = 12,
    updateMultiChatDataType = 13,
    SelectChatByJidWithDateType = 14,
  };

  static std::shared_ptr<ChatOperation> create() { return std::make_shared<ChatOperation>(); }

  ChatData chatData;
  bool ascendingOrder = false;
  uint64_t startIndex = 0;
  uint64_t selectCount = 0;
  OptText searchString;
  std::optional<ChatArray> selectedChatArray;

  // Queues the operation on "com.quorvan.orb.ChatOperationQueue".
  void startOperation() override;
  void main() override;
};

// One request of the conversation-list models. Construction: type -1, an
// empty record, no list, an unread sum of 0.
class HistoryOperation : public OrbOperation {
 public:
  enum Type : int32_t {
    insertHistoryType = 0,
    deleteHistoryType = 1,
    selectAllHistoryType = 2,
    updateHistoryType = 3,
    updateHistorySendStateType = 4,
    deleteAllHistoryType = 5,
    saveOrUpdateHistorByPeerStringType = 6,
  };

  static std::shared_ptr<HistoryOperation> create() { return std::make_shared<HistoryOperation>(); }

  HistoryData historyData;
  std::optional<HistoryArray> selectedHistoryArray;
  uint64_t unreadHistoryNumber = 0;

  // Queues the operation on "com.quorvan.orb.HistoryOperationQueue".
  void startOperation() override;
  void main() override;

 private:
  // The list with the unread sum; each point-to-point conversation gets the
  // 64-pixel portrait of its contact.
  void selectAllHistory(store::Context* ctx);
};

}  // namespace orb
