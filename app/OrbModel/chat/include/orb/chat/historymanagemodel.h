#pragma once
// HistoryManageModel: the message manager's model. Two views of the stored
// chat history: the list of every stored conversation, and the result of a
// text search in the stored messages grouped by conversation (a header row
// per conversation followed by its found messages, expanded or collapsed).
// Choosing a conversation or a found message loads that conversation's text
// and picture records for the record pane, with the position of the chosen
// message among them.
//
// It works on the local store only and observes nothing.
//
// Threads: one serial queue of the model's own. The view's calls enqueue
// their work there and the store completions hop there; the rows, the
// records, the hit map and the list of conversations are written only on
// the queue, under one leaf lock; the readers take copies under it. The
// blocks are raised on the queue, never under the lock. The records in the
// rows are never changed once made (shared read-only).
//
// Ownership: make it with create() and hold it in a std::shared_ptr; queued
// work and completions reach it weakly and are dropped once it is gone.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "orb/chat/chatrecords.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/modeldata.h"
#include "orb/orbmodel.h"
#include "orb/store/records.h"

namespace orb {

class ChatroomsLookup;
class ModelQueue;

// One row of the conversation pane. dataType: 0 a stored conversation
// (HistoryData), 1 a one-to-one conversation without a usable stored record
// (the organization user, or none), 2 a room conversation without one (the
// room, or none), 3 a found message (ChatData).
struct HistoryManageData {
  using Data = std::variant<std::monostate, std::shared_ptr<const HistoryData>,
                            std::shared_ptr<const OrganizationUserData>, std::shared_ptr<const ChatroomData>,
                            std::shared_ptr<const ChatData>>;
  int32_t dataType = 0;
  Data data;
  // A header row (types 0 to 2): its found messages are shown below it.
  bool isSelected = false;

  // The record of the row's kind (null: another kind or none).
  const HistoryData* historyData() const;
  const OrganizationUserData* organizationUserData() const;
  const ChatroomData* chatroomData() const;
  const ChatData* chatData() const;
  // The conversation key of a header row: strPeerString, jid or roomId
  // (nothing: a found message or a header without data).
  OptText conversationKey() const;
};

class HistoryManageModel : public OrbModel, public std::enable_shared_from_this<HistoryManageModel> {
 public:
  // initWithChatroomsModel: the shared chat-rooms model, kept weakly.
  static std::shared_ptr<HistoryManageModel> create(std::shared_ptr<ChatroomsLookup> chatroomsModel = nullptr);
  HistoryManageModel();
  ~HistoryManageModel() override;

  void initWithChatroomsModel(std::shared_ptr<ChatroomsLookup> chatroomsModel);

  // ---- operations of the message manager (enqueued, but for the two
  // plain row copies below, which the view reloads from at once)
  // Loads every stored conversation into allHistoryArray.
  void selectAllHistory();
  // The text search in the stored messages.
  void searchChatRecordWithSearchString(std::string searchString);
  // The rows become a copy of allHistoryArray; the records are emptied
  // (at once: the view reloads right after).
  void updateHistoryManageArrayWhenCancelSearch();
  // The rows rebuilt from the hit map.
  void updateHistoryManageArrayFromSearchResult();
  // One type-0 row per entry's conversation, in order; the records emptied
  // (at once).
  void updateHistoryManageArrayWithHistoryArray(std::vector<HistoryDetailData> entries);
  // Expands / collapses a header row; an index past the end changes nothing.
  void selectChatObjectWithArrayIndex(uint64_t index);
  void deselectChatObjectWithArrayIndex(uint64_t index);
  // Loads the records of the row's conversation.
  void selectHistoryManageDataWithArrayIndex(uint64_t index);

  // The number of hits of a conversation key in the hit map.
  uint64_t getNumberOfChatRecordWithSourceJid(const std::string& key) const;

  // ---- the store requests behind them
  void selectAllHistoryInOperation();
  void selectSearchChatRecordInOperation(const std::string& searchString);
  void selectChatRecordByJidInOperation(const ChatData& chat);

  // ---- state (copies)
  std::vector<HistoryManageData> historyManageSearchArray() const;
  std::vector<HistoryManageData> allHistoryArray() const;
  std::map<std::string, std::vector<ChatData>> chatRecordSearchResultDictionary() const;
  std::vector<ChatData> chatRecordArray() const;
  std::shared_ptr<ChatroomsLookup> chatroomsModel() const;

  // ---- blocks (raised on the queue)
  // The rows changed; YES when there are none.
  ModelBlock<void(bool empty)> historyManageSearchUpdateBlock;
  // The records changed; YES when there are none; the chosen message's
  // position among them (0: none).
  ModelBlock<void(bool empty, uint64_t position)> chatRecordUpdateBlock;
  void setHistoryManageSearchUpdateBlock(std::function<void(bool)> fn) {
    historyManageSearchUpdateBlock.set(std::move(fn));
  }
  void setChatRecordUpdateBlock(std::function<void(bool, uint64_t)> fn) { chatRecordUpdateBlock.set(std::move(fn)); }

  // Runs fn on the model's queue (while the model lives); waits until the
  // queue is idle (tests, teardown).
  void perform(std::function<void(HistoryManageModel&)> fn);
  bool waitIdle() const;

 private:
  // ---- the queue's work
  void allHistoryLoaded(std::vector<HistoryData> records);
  void searchFinished(std::vector<ChatData> found);
  void recordsLoaded(ChatData chosen, std::vector<ChatData> records);
  // The headers of the hit map's keys (store reads: outside the lock).
  std::vector<HistoryManageData> makeHeaders(const std::vector<std::string>& keys) const;
  HistoryManageData makeHeader(const std::string& key) const;
  void rebuildFromSearchResultLocked(std::vector<HistoryManageData> headers);
  std::function<void(std::function<void(HistoryManageModel&)>)> hopper();
  void raiseRows();

  std::unique_ptr<ModelQueue> queue_;

  // ---- the state under selectAllHistoryCondition_ (a leaf lock)
  mutable std::mutex selectAllHistoryCondition_;
  std::vector<HistoryManageData> historyManageSearchArray_;
  std::vector<HistoryManageData> allHistoryArray_;
  // The hit map, keys in the order the search first met them.
  std::vector<std::string> hitKeys_;
  std::map<std::string, std::vector<ChatData>> chatRecordSearchResultDictionary_;
  std::optional<std::vector<ChatData>> chatRecordArray_;
  std::weak_ptr<ChatroomsLookup> chatroomsModel_;
};

}  // namespace orb
