// The message manager's model: the stored conversations, the text search
// grouped by conversation, and the records of the chosen conversation.
#include "orb/chat/historymanagemodel.h"

#include <set>
#include <utility>

#include "historymodel_internal.h"
#include "orb/chat/chatlookups.h"
#include "orb/modelhelpers.h"
#include "orb/modelqueue.h"
#include "orb/store/chatstore.h"
#include "orb/store/orgstore.h"

namespace orb {

using historynote::histHasText;
using historynote::histIsType;

namespace {

// Both the text search and the record pane pass through this filter, so a hit that shows up in the
// search list also has a place among the records loaded for its conversation.
bool hmIsChatOrPicture(const ChatData& c) { return histIsType(c.strType, "Chat") || histIsType(c.strType, "Picture"); }

// The row owns a fresh copy of the chat behind a pointer to const. Copies of the row then share
// that one object, and the search dictionary keeps its own hit untouched for a later expand.
HistoryManageData hmFoundRow(const ChatData& chat) {
  HistoryManageData row;
  row.dataType = 3;
  row.data = std::make_shared<const ChatData>(chat);
  return row;
}

}  // namespace

// ---------------------------------------------------------------- rows

const HistoryData* HistoryManageData::historyData() const {
  // get_if gives null when the variant holds another alternative, so a caller gets null both for a
  // row of another kind and for a header that was made without data.
  const auto* p = std::get_if<std::shared_ptr<const HistoryData>>(&data);
  return p ? p->get() : nullptr;
}
const OrganizationUserData* HistoryManageData::organizationUserData() const {
  const auto* p = std::get_if<std::shared_ptr<const OrganizationUserData>>(&data);
  return p ? p->get() : nullptr;
}
const ChatroomData* HistoryManageData::chatroomData() const {
  const auto* p = std::get_if<std::shared_ptr<const ChatroomData>>(&data);
  return p ? p->get() : nullptr;
}
const ChatData* HistoryManageData::chatData() const {
  const auto* p = std::get_if<std::shared_ptr<const ChatData>>(&data);
  return p ? p->get() : nullptr;
}

// The key is what ties a header to its hits in the search dictionary. A found chat (type 3) has no
// key here, and neither has a header whose data is missing or of another kind than dataType says.
OptText HistoryManageData::conversationKey() const {
  switch (dataType) {
    case 0: return historyData() ? historyData()->strPeerString : std::nullopt;
    case 1: return organizationUserData() ? organizationUserData()->jid : std::nullopt;
    case 2: return chatroomData() ? chatroomData()->roomId : std::nullopt;
    default: return std::nullopt;
  }
}

// ---------------------------------------------------------------- creation and queue

std::shared_ptr<HistoryManageModel> HistoryManageModel::create(std::shared_ptr<ChatroomsLookup> chatroomsModel) {
  // The model has to be owned by a shared_ptr: perform and hopper reach it through weak_from_this,
  // and perform drops its work when there is no such owner.
  auto model = std::make_shared<HistoryManageModel>();
  model->initWithChatroomsModel(std::move(chatroomsModel));
  return model;
}

HistoryManageModel::HistoryManageModel()
    : queue_(std::make_unique<ModelQueue>("com.quorvan.orb.HistoryManageModel")) {}

HistoryManageModel::~HistoryManageModel() = default;

void HistoryManageModel::initWithChatroomsModel(std::shared_ptr<ChatroomsLookup> chatroomsModel) {
  std::lock_guard<std::mutex> guard(selectAllHistoryCondition_);
  // Only a weak reference is kept, so the caller must keep the chatrooms model alive. Once it is
  // gone, chatroomsModel() gives null and makeHeader goes on without a room lookup.
  chatroomsModel_ = chatroomsModel;
}

std::shared_ptr<ChatroomsLookup> HistoryManageModel::chatroomsModel() const {
  std::lock_guard<std::mutex> guard(selectAllHistoryCondition_);
  return chatroomsModel_.lock();
}

void HistoryManageModel::perform(std::function<void(HistoryManageModel&)> fn) {
  if (!fn) return;
  // The queued work holds the model weakly, so waiting work doesn't prolong its life. While fn
  // runs, the locked pointer keeps the model alive; work that comes up after the model has ended
  // does nothing.
  std::weak_ptr<HistoryManageModel> weak = weak_from_this();
  if (weak.expired()) {
    ConsoleLog("HistoryManageModel: no owner (not shared, or going away), work dropped");
    return;
  }
  queue_->run([weak, fn = std::move(fn)] {
    if (auto self = weak.lock()) fn(*self);
  });
}

bool HistoryManageModel::waitIdle() const { return queue_->waitIdle(); }

// Gives store completion blocks a way back to the model's queue that doesn't own the model. An
// answer that arrives after the model has ended is dropped.
std::function<void(std::function<void(HistoryManageModel&)>)> HistoryManageModel::hopper() {
  std::weak_ptr<HistoryManageModel> weak = weak_from_this();
  return [weak](std::function<void(HistoryManageModel&)> fn) {
    if (auto self = weak.lock()) self->perform(std::move(fn));
  };
}

// Emptiness is read under the lock, but the block is raised after its release. A listener that
// calls one of the readers would otherwise wait on the mutex its own thread already holds, as
// std::mutex isn't recursive.
void HistoryManageModel::raiseRows() {
  bool empty = false;
  {
    std::lock_guard<std::mutex> guard(selectAllHistoryCondition_);
    empty = historyManageSearchArray_.empty();
  }
  historyManageSearchUpdateBlock.raise(empty);
}

// ---------------------------------------------------------------- readers

std::vector<HistoryManageData> HistoryManageModel::historyManageSearchArray() const {
  // Readers return copies taken under the lock, so a view can walk the result while the queue
  // changes the model's own list.
  std::lock_guard<std::mutex> guard(selectAllHistoryCondition_);
  return historyManageSearchArray_;
}

std::vector<HistoryManageData> HistoryManageModel::allHistoryArray() const {
  std::lock_guard<std::mutex> guard(selectAllHistoryCondition_);
  return allHistoryArray_;
}

std::map<std::string, std::vector<ChatData>> HistoryManageModel::chatRecordSearchResultDictionary() const {
  std::lock_guard<std::mutex> guard(selectAllHistoryCondition_);
  return chatRecordSearchResultDictionary_;
}

std::vector<ChatData> HistoryManageModel::chatRecordArray() const {
  std::lock_guard<std::mutex> guard(selectAllHistoryCondition_);
  // A record list that was never loaded and one that is loaded but empty both come out as an empty
  // vector.
  return chatRecordArray_.value_or(std::vector<ChatData>{});
}

uint64_t HistoryManageModel::getNumberOfChatRecordWithSourceJid(const std::string& key) const {
  std::lock_guard<std::mutex> guard(selectAllHistoryCondition_);
  auto it = chatRecordSearchResultDictionary_.find(key);
  return it == chatRecordSearchResultDictionary_.end() ? 0 : it->second.size();
}

// ---------------------------------------------------------------- every stored conversation

void HistoryManageModel::selectAllHistory() {
  perform([](HistoryManageModel& m) { m.selectAllHistoryInOperation(); });
}

void HistoryManageModel::selectAllHistoryInOperation() {
  auto op = HistoryOperation::create();
  op->operationType = HistoryOperation::selectAllHistoryType;
  auto hop = hopper();
  // The block holds op, so the operation and its result array still exist when the block reads
  // them. The result is copied out first and only then sent to the queue, where the model's lists
  // are changed.
  op->setCompletionBlock([op, hop] {
    std::vector<HistoryData> records = op->selectedHistoryArray.value_or(HistoryArray{});
    hop([records = std::move(records)](HistoryManageModel& m) mutable { m.allHistoryLoaded(std::move(records)); });
  });
  op->startOperation();
}

void HistoryManageModel::allHistoryLoaded(std::vector<HistoryData> records) {
  {
    std::lock_guard<std::mutex> guard(selectAllHistoryCondition_);
    allHistoryArray_.clear();
    std::set<std::string> seen;
    // For records of peers A, B, A the second A fails to insert and is skipped, which leaves the
    // rows A, B in the order of arrival. Records without a peer string share the empty key, so one
    // of them at most is listed.
    for (HistoryData& r : records) {
      // Newest first: the first record of a peer wins; removed ones are listed too.
      if (!seen.insert(r.strPeerString.value_or(std::string())).second) continue;
      HistoryManageData row;
      row.dataType = 0;
      row.data = std::make_shared<const HistoryData>(std::move(r));
      allHistoryArray_.push_back(std::move(row));
    }
  }
  historyManageSearchUpdateBlock.raise(false);
}

// Puts the stored conversations back and empties the record pane. The hits and their keys stay, so
// updateHistoryManageArrayFromSearchResult can bring the last search back without asking the store
// again. No block is raised here.
void HistoryManageModel::updateHistoryManageArrayWhenCancelSearch() {
  std::lock_guard<std::mutex> guard(selectAllHistoryCondition_);
  historyManageSearchArray_ = allHistoryArray_;
  if (chatRecordArray_) chatRecordArray_->clear();
}

void HistoryManageModel::updateHistoryManageArrayWithHistoryArray(std::vector<HistoryDetailData> entries) {
  std::lock_guard<std::mutex> guard(selectAllHistoryCondition_);
  historyManageSearchArray_.clear();
  if (chatRecordArray_) chatRecordArray_->clear();
  for (const HistoryDetailData& e : entries) {
    HistoryManageData row;
    row.dataType = 0;
    // The record is copied, so later changes to the caller's entry don't reach the list. An entry
    // without a record still gets a row, which keeps row numbers equal to entry numbers.
    if (e.historyData) row.data = std::make_shared<const HistoryData>(*e.historyData);
    historyManageSearchArray_.push_back(std::move(row));
  }
}

// ---------------------------------------------------------------- text search

void HistoryManageModel::searchChatRecordWithSearchString(std::string searchString) {
  perform([s = std::move(searchString)](HistoryManageModel& m) { m.selectSearchChatRecordInOperation(s); });
}

void HistoryManageModel::selectSearchChatRecordInOperation(const std::string& searchString) {
  auto op = ChatOperation::create();
  op->operationType = ChatOperation::selectSearchAllChatType;
  op->searchString = searchString;
  auto hop = hopper();
  op->setCompletionBlock([op, hop] {
    std::vector<ChatData> found = op->selectedChatArray.value_or(ChatArray{});
    hop([found = std::move(found)](HistoryManageModel& m) mutable { m.searchFinished(std::move(found)); });
  });
  op->startOperation();
}

// Groups the hits by conversation and replaces the previous search as a whole. Hits without a
// conversation JID, or of a type other than chat and picture, are left out.
void HistoryManageModel::searchFinished(std::vector<ChatData> found) {
  std::vector<std::string> keys;
  std::map<std::string, std::vector<ChatData>> hits;
  for (ChatData& c : found) {
    if (!hmIsChatOrPicture(c) || !histHasText(c.strChatJid)) continue;
    // The map sorts by JID, so keys remembers the order in which conversations first appear. Hits
    // for b, a, b give the keys b, a and the rows b, hit, hit, a, hit. The move comes last because
    // the lines before it still read the JID from c.
    auto [it, added] = hits.try_emplace(*c.strChatJid);
    if (added) keys.push_back(*c.strChatJid);
    it->second.push_back(std::move(c));
  }
  // Headers are made before the lock is taken: makeHeader reads the store and calls
  // chatroomsModel(), which locks the same mutex.
  std::vector<HistoryManageData> headers = makeHeaders(keys);
  bool noRecords = false;
  {
    std::lock_guard<std::mutex> guard(selectAllHistoryCondition_);
    hitKeys_ = std::move(keys);
    chatRecordSearchResultDictionary_ = std::move(hits);
    rebuildFromSearchResultLocked(std::move(headers));
    // The rebuild has emptied the record pane, so its listener is told as well, with position 0.
    noRecords = !chatRecordArray_ || chatRecordArray_->empty();
  }
  raiseRows();
  chatRecordUpdateBlock.raise(noRecords, 0);
}

void HistoryManageModel::updateHistoryManageArrayFromSearchResult() {
  perform([](HistoryManageModel& m) {
    std::vector<std::string> keys;
    {
      std::lock_guard<std::mutex> guard(m.selectAllHistoryCondition_);
      // The keys are copied so that the headers can be made without the lock, as in
      // searchFinished. A rebuild shows each conversation expanded again, whatever was collapsed
      // before.
      keys = m.hitKeys_;
    }
    std::vector<HistoryManageData> headers = m.makeHeaders(keys);
    {
      std::lock_guard<std::mutex> guard(m.selectAllHistoryCondition_);
      if (keys != m.hitKeys_) return;  // a newer search rebuilt them already
      m.rebuildFromSearchResultLocked(std::move(headers));
    }
    m.raiseRows();
  });
}

// Gives one header per key in the same order, which rebuildFromSearchResultLocked relies on when
// it pairs the two by index.
std::vector<HistoryManageData> HistoryManageModel::makeHeaders(const std::vector<std::string>& keys) const {
  std::vector<HistoryManageData> headers;
  headers.reserve(keys.size());
  for (const std::string& key : keys) headers.push_back(makeHeader(key));
  return headers;
}

HistoryManageData HistoryManageModel::makeHeader(const std::string& key) const {
  HistoryManageData header;
  // A new header counts as expanded because the rebuild puts its hits right below it. Without the
  // mark, the next select would insert them a second time.
  header.isSelected = true;
  std::optional<HistoryData> stored = HistoryEntityController::selectHistoryByPeerString(key);
  // A stored record serves as header only if its peer string equals the key exactly and it has a
  // name to show. Otherwise the lookups below get their turn.
  if (stored && stored->strPeerString == key && histHasText(stored->strName)) {
    header.dataType = 0;
    header.data = std::make_shared<const HistoryData>(std::move(*stored));
    return header;
  }
  // No usable conversation record: a known person or a known room says
  // which kind the key is; otherwise a key as long as the user's own JID is
  // taken for a person.
  std::optional<OrganizationUserData> user = OrganizationUserEntityController::selectOrganizationUserByJid(key);
  if (user) {
    header.dataType = 1;
    header.data = std::make_shared<const OrganizationUserData>(std::move(*user));
    return header;
  }
  std::shared_ptr<ChatroomsLookup> rooms = chatroomsModel();
  std::shared_ptr<const ChatroomData> room = rooms ? rooms->selectChatroomByRoomId(key) : nullptr;
  if (room) {
    header.dataType = 2;
    header.data = std::move(room);
    return header;
  }
  // With a login JID of 32 characters, a key of 32 gives type 1 and a key of 40 gives type 2. The
  // header carries no data in either case.
  header.dataType = key.size() == OrbModel::getLoginUserJid().size() ? 1 : 2;
  return header;
}

// The caller must hold selectAllHistoryCondition_ and must have set hitKeys_ and the dictionary
// together, so that the lookup by key finds hits for each header. The hits are copied, not moved,
// because expanding and counting read them again later.
void HistoryManageModel::rebuildFromSearchResultLocked(std::vector<HistoryManageData> headers) {
  historyManageSearchArray_.clear();
  if (chatRecordArray_) chatRecordArray_->clear();
  for (size_t k = 0; k < hitKeys_.size() && k < headers.size(); ++k) {
    historyManageSearchArray_.push_back(std::move(headers[k]));
    for (const ChatData& hit : chatRecordSearchResultDictionary_[hitKeys_[k]])
      historyManageSearchArray_.push_back(hmFoundRow(hit));
  }
}

// ---------------------------------------------------------------- expanding and collapsing

void HistoryManageModel::selectChatObjectWithArrayIndex(uint64_t index) {
  perform([index](HistoryManageModel& m) {
    {
      std::lock_guard<std::mutex> guard(m.selectAllHistoryCondition_);
      // The index is checked when the work runs, not when it was asked for, since work queued
      // earlier may have shortened the list.
      if (index >= m.historyManageSearchArray_.size()) return;
      HistoryManageData& row = m.historyManageSearchArray_[index];
      if (row.dataType == 3) return;
      // An expanded header shows its hits already.
      if (!row.isSelected) {
        row.isSelected = true;
        if (OptText key = row.conversationKey()) {
          auto it = m.chatRecordSearchResultDictionary_.find(*key);
          if (it != m.chatRecordSearchResultDictionary_.end()) {
            std::vector<HistoryManageData> rows;
            for (const ChatData& hit : it->second) rows.push_back(hmFoundRow(hit));
            // The hits go in directly below their header: for a header at 2 with three hits they
            // become rows 3, 4 and 5. The insert may move the whole vector, so the reference row
            // must not be used after it.
            m.historyManageSearchArray_.insert(m.historyManageSearchArray_.begin() + ptrdiff_t(index) + 1,
                                               rows.begin(), rows.end());
          }
        }
      }
    }
    m.raiseRows();
  });
}

void HistoryManageModel::deselectChatObjectWithArrayIndex(uint64_t index) {
  perform([index](HistoryManageModel& m) {
    {
      std::lock_guard<std::mutex> guard(m.selectAllHistoryCondition_);
      if (index >= m.historyManageSearchArray_.size()) return;
      HistoryManageData& row = m.historyManageSearchArray_[index];
      if (row.dataType == 3) return;
      // A collapsed header has no hits below it to take away.
      if (row.isSelected) {
        row.isSelected = false;
        // The number of rows to remove comes from the dictionary, the same source the expansion
        // inserted from. A conversation without hits leaves n at 0 and the erase takes nothing.
        size_t n = 0;
        if (OptText key = row.conversationKey()) {
          auto it = m.chatRecordSearchResultDictionary_.find(*key);
          if (it != m.chatRecordSearchResultDictionary_.end()) n = it->second.size();
        }
        const size_t first = size_t(index) + 1;
        // For a header at 1 with three hits in a list of 6 rows, first is 2 and last is min(5, 6)
        // = 5, so rows 2 to 4 go. The minimum keeps the range inside the list.
        const size_t last = std::min(first + n, m.historyManageSearchArray_.size());
        m.historyManageSearchArray_.erase(m.historyManageSearchArray_.begin() + ptrdiff_t(first),
                                          m.historyManageSearchArray_.begin() + ptrdiff_t(last));
      }
    }
    m.raiseRows();
  });
}

// ---------------------------------------------------------------- the record pane

void HistoryManageModel::selectHistoryManageDataWithArrayIndex(uint64_t index) {
  perform([index](HistoryManageModel& m) {
    std::optional<ChatData> chosen;
    {
      std::lock_guard<std::mutex> guard(m.selectAllHistoryCondition_);
      if (index >= m.historyManageSearchArray_.size()) return;
      const HistoryManageData& row = m.historyManageSearchArray_[index];
      if (row.dataType == 0 && row.historyData()) {
        // A conversation row supplies just the JID. Its strMsgInfo stays unset, so recordsLoaded
        // looks for no match and reports position 0. A found chat is taken whole, because its
        // fields are needed to find it again among the records.
        chosen.emplace();
        chosen->strChatJid = row.historyData()->strPeerString;
      } else if (row.dataType == 3 && row.chatData()) {
        chosen = *row.chatData();
      }
    }
    // The request starts from a copy and after the lock is released, so the store operation never
    // begins under the model's mutex.
    if (chosen) m.selectChatRecordByJidInOperation(*chosen);
  });
}

void HistoryManageModel::selectChatRecordByJidInOperation(const ChatData& chat) {
  auto op = ChatOperation::create();
  op->operationType = ChatOperation::selectChatByJidType;
  op->chatData = chat;
  op->ascendingOrder = true;
  auto hop = hopper();
  // The chosen chat travels along with the request, so the answer is matched against the row it
  // was made for even if the list has changed meanwhile.
  op->setCompletionBlock([op, hop, chat] {
    std::vector<ChatData> records = op->selectedChatArray.value_or(ChatArray{});
    hop([chat, records = std::move(records)](HistoryManageModel& m) mutable {
      m.recordsLoaded(chat, std::move(records));
    });
  });
  op->startOperation();
}

void HistoryManageModel::recordsLoaded(ChatData chosen, std::vector<ChatData> records) {
  bool empty = true;
  uint64_t position = 0;
  {
    std::lock_guard<std::mutex> guard(selectAllHistoryCondition_);
    if (!chatRecordArray_) chatRecordArray_.emplace();
    // Filtering comes before the search for the position, because the position counts the rows
    // that are kept. If the second of three records is dropped, the third one is reported as 1.
    chatRecordArray_->clear();
    for (ChatData& c : records)
      if (hmIsChatOrPicture(c)) chatRecordArray_->push_back(std::move(c));
    if (chosen.strMsgInfo) {
      for (size_t i = 0; i < chatRecordArray_->size(); ++i) {
        const ChatData& c = (*chatRecordArray_)[i];
        // Four fields together identify the chosen chat, with a missing context id equal to 0. The
        // loop doesn't stop at a match, so with matches at 3 and 7 the position is 7; without a
        // match it stays 0.
        if (c.strMsgInfo == chosen.strMsgInfo && c.strLocalTime == chosen.strLocalTime &&
            c.nContextID.value_or(0) == chosen.nContextID.value_or(0) && c.strSourceJid == chosen.strSourceJid)
          position = i;
      }
    }
    empty = chatRecordArray_->empty();
  }
  chatRecordUpdateBlock.raise(empty, position);
}

}  // namespace orb
