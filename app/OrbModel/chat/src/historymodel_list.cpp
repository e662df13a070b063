// The recent-conversations list: adding and merging conversations, loading,
// marking read, removing, rooms, contacts and presence, and the display
// text of mentions. Everything here runs on the model's queue; the public
// operations only enqueue it (the index operations pick their entry under
// the lock first, so a later move of the list does not change which entry
// the view meant).
#include <algorithm>
#include <cstring>
#include <set>
#include <utility>

#include "chatcontacts.h"
#include "chatmention.h"
#include "historymodel_internal.h"
#include "mtapi/apistruct_structim.h"
#include "mtc/ctrl/imctrl.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtxml/utf8_cut.h"
#include "orb/chat/chatlookups.h"
#include "orb/chat/historymodel.h"
#include "orb/modelhelpers.h"
#include "orb/store/chatstore.h"
#include "orb/store/contactstore.h"
#include "orb/store/orgstore.h"
#include "orb/timeutil.h"

namespace orb {

using historynote::histHasText;
using historynote::histIsType;
using historynote::histNum;
using historynote::histSameKey;

namespace {

constexpr std::string_view kHistP2PChat = "P2PChat";
constexpr std::string_view kHistMultiConf = "MultiConf";

// Takes an entry's unread count off the total without going below zero, since the unsigned result
// would otherwise wrap. With a total of 5, an unread count of 3 gives 2, a count of 9 gives 0, and
// a count of 0 or less leaves 5.
uint64_t histMinusUnread(uint64_t total, int64_t unread) {
  if (unread <= 0) return total;
  return uint64_t(unread) >= total ? 0 : total - uint64_t(unread);
}

// A contact made from the stored organization user of a JID (nothing: none).
std::shared_ptr<ContactData> histContactFromOrgUser(const OptText& jid) {
  if (!histHasText(jid)) return nullptr;
  std::optional<OrganizationUserData> user = OrganizationUserEntityController::selectOrganizationUserByJid(jid);
  // The row has to carry a JID of its own as well; a user found without one counts as no contact.
  if (!user || !histHasText(user->jid)) return nullptr;
  return chatcontacts::OfOrganizationUser(*user);
}

std::string histNowText() { return TimeUtil::getCurrentLocalTime(4); }

// Sends the temporary subscription for a peer that has no roster contact. It does nothing while
// there is no entity or no IM controller yet.
void histSubscribeStranger(const std::string& jid) {
  CImCtrl* ic = MtEntityPtr() ? MtEntityPtr()->GetImCtrl() : nullptr;
  if (ic == nullptr) return;
  TImNO_Api no{};
  // The request holds the JID in a fixed array, so the copy is bounded by the size of that array;
  // the rest of the struct stays zero from its initializer.
  XmlUtf8CopyCut(jid.c_str(), no.achNo, sizeof no.achNo);
  ic->ImTempSubscribeReq(OrbModel::getImHandle(), &no);
}

}  // namespace

// ---------------------------------------------------------------- list helpers

std::optional<size_t> HistoryModel::indexOfPeerLocked(const OptText& peer, const OptText& e164) const {
  // The caller holds historyCondition_. List order decides, not the kind of key: an entry at
  // position 1 that matches by number wins over one at position 4 that matches by peer string.
  // Missing or empty keys match nothing, so two entries without a number are not taken for the
  // same peer.
  for (size_t i = 0; i < selectedHistoryArray_.size(); ++i) {
    const HistoryData& r = *selectedHistoryArray_[i]->historyData;
    if (histSameKey(r.strPeerString, peer)) return i;
    if (histSameKey(r.strPeerE164, e164)) return i;
  }
  return std::nullopt;
}

// Finds an entry by pointer identity, not by key. Queued work uses it to see whether the entry
// picked earlier is still listed and where it stands now; the caller holds historyCondition_.
std::optional<size_t> HistoryModel::indexOfEntryLocked(const EntryPtr& entry) const {
  for (size_t i = 0; i < selectedHistoryArray_.size(); ++i)
    if (selectedHistoryArray_[i] == entry) return i;
  return std::nullopt;
}

// An index past the end gives null, which the index operations treat as nothing to do.
HistoryModel::EntryPtr HistoryModel::entryAtLocked(uint64_t index) const {
  return index < selectedHistoryArray_.size() ? selectedHistoryArray_[index] : nullptr;
}

// The caller holds historyCondition_ and passes an index within the list. Array, dictionary and
// unread total change together here, so a caller must not adjust the total again.
void HistoryModel::eraseEntryLocked(size_t index) {
  EntryPtr entry = selectedHistoryArray_[index];
  selectedHistoryArray_.erase(selectedHistoryArray_.begin() + ptrdiff_t(index));
  // The dictionary is searched by entry, not by the record's present key, because a key may
  // meanwhile map to a different entry, which has to stay.
  for (auto it = selectedHistoryDictionary_.begin(); it != selectedHistoryDictionary_.end();) {
    it = it->second == entry ? selectedHistoryDictionary_.erase(it) : std::next(it);
  }
  unreadHistoryNumber_ = histMinusUnread(unreadHistoryNumber_, histNum(entry->historyData->nUnread));
}

// Rotates one entry to the front and keeps the order of the others: for A, B, C, D and index 2 the
// result is C, A, B, D. Index 0 and an index past the end change nothing.
void HistoryModel::moveToTopLocked(size_t index) {
  if (index == 0 || index >= selectedHistoryArray_.size()) return;
  std::rotate(selectedHistoryArray_.begin(), selectedHistoryArray_.begin() + ptrdiff_t(index),
              selectedHistoryArray_.begin() + ptrdiff_t(index) + 1);
}

void HistoryModel::raiseUpdate(bool inside, uint64_t index) { historyUpdateBlock.raise(inside, index); }

// ---------------------------------------------------------------- adding and merging

void HistoryModel::saveHistory(HistoryData record) { saveHistory(std::move(record), std::nullopt); }

void HistoryModel::saveHistory(HistoryData record, OptText atMessage) {
  // The lambda is mutable so that the captured record and text can be moved on into the merge
  // instead of being copied.
  enqueue([record = std::move(record), atMessage = std::move(atMessage)](HistoryModel& m) mutable {
    m.doSaveHistory(std::move(record), std::move(atMessage));
  });
}

// Merges one record into the list. A peer not yet listed gets a new entry at the top; a listed one
// takes over the new record, keeps its context id, adds up its unread counts and moves to the top.
// The result is copied out under the lock, and the store and the observers are served after the
// lock is released.
void HistoryModel::doSaveHistory(HistoryData r, OptText atMessage) {
  // The display text first: it needs the store, which is not read under the lock.
  if (atMessage) {
    // A text handed in by the caller wins over the rendering of mentions, even when it is empty.
    r.strMsg = std::move(atMessage);
  } else if (r.messageHasAt && r.strMsg) {
    r.strMsg = transformAtMessage(*r.strMsg);
  }
  const bool oneToOne = histIsType(r.strType, kHistP2PChat);
  std::shared_ptr<ContactData> orgContact;
  bool found = false;
  uint64_t oldIndex = 0;
  {
    // This first look only decides whether the organization lookup is needed. It is made under a
    // short lock of its own so that the store read below happens unlocked; the list is therefore
    // searched again before it is changed.
    std::lock_guard<std::mutex> guard(historyCondition_);
    found = indexOfPeerLocked(r.strPeerString, r.strPeerE164).has_value();
  }
  if (!found && oneToOne) orgContact = histContactFromOrgUser(r.strPeerString);

  HistoryData stored;
  {
    std::lock_guard<std::mutex> guard(historyCondition_);
    std::optional<size_t> i = indexOfPeerLocked(r.strPeerString, r.strPeerE164);
    if (!i) {
      r.nContextID = int64_t(OrbModel::getHistoryContextID());
      // Only positive counts enter the total, the same rule that loadHistory and histMinusUnread
      // follow.
      if (histNum(r.nUnread) > 0) unreadHistoryNumber_ += uint64_t(histNum(r.nUnread));
      auto entry = std::make_shared<HistoryDetailData>();
      if (oneToOne && orgContact) {
        orgContact->hasHistory = true;
        // The portrait has to be set before the record is moved into the entry below; from then on
        // the code reads the entry's record, not r.
        r.portrait = orgContact->portrait64;
        entry->contactData = orgContact;
      }
      entry->historyData = std::make_shared<HistoryData>(std::move(r));
      selectedHistoryArray_.insert(selectedHistoryArray_.begin(), entry);
      if (entry->historyData->strPeerString)
        selectedHistoryDictionary_[*entry->historyData->strPeerString] = entry;
      stored = *entry->historyData;
      found = false;
    } else {
      EntryPtr entry = selectedHistoryArray_[*i];
      // This refers to the record that is about to be replaced. Everything needed from it must be
      // read before entry->historyData is assigned, as that may free the old record.
      const HistoryData& o = *entry->historyData;
      const int64_t newUnread = histNum(r.nUnread);
      // A non-zero count is an increment: a record with 2 on an entry with 3 leaves the entry at 5
      // and raises the total by 2. A record with 0 on that entry leaves it at 0 and takes 3 off
      // the total.
      if (newUnread != 0) {
        if (newUnread > 0) unreadHistoryNumber_ += uint64_t(newUnread);
        r.nUnread = newUnread + histNum(o.nUnread);
      } else {
        // The entry's count becomes the record's 0: its messages leave the
        // total too, so the total stays the sum of the entries.
        unreadHistoryNumber_ = histMinusUnread(unreadHistoryNumber_, histNum(o.nUnread));
      }
      // Muted messages are counted per entry and stay out of the total. A record that carries none
      // resets the entry's muted count, because the record replaces the old one whole.
      if (histNum(r.noDisturbnUnread) != 0) r.noDisturbnUnread = histNum(r.noDisturbnUnread) + histNum(o.noDisturbnUnread);
      // The list entry's context id is carried over, so the conversation keeps its id however many
      // messages are merged into it.
      r.nContextID = o.nContextID;
      entry->historyData = std::make_shared<HistoryData>(std::move(r));
      // The position is noted before the move, since observers are told where the entry stood, not
      // where it went.
      oldIndex = *i;
      moveToTopLocked(*i);
      stored = *entry->historyData;
      found = true;
    }
  }
  // A new entry may have no stored record yet, so it goes through the call that can also insert;
  // meeting entries take that path even when they were already listed. Other known entries are
  // only updated.
  if (histIsType(stored.strType, kHistMultiConf) || !found) {
    saveOrUpdateHistoryInOperation(stored);
  } else {
    updateHistoryInOperation(stored);
  }
  raiseUpdate(true, found ? oldIndex : 0);
  saveHistoryUpdateBlock.raise();
}

// ---------------------------------------------------------------- loading

void HistoryModel::loadHistory(std::vector<HistoryData> records) {
  // The portraits and the display texts first (store reads, outside the lock).
  struct Loaded {
    HistoryData record;
  };
  std::vector<Loaded> loaded;
  std::set<std::string> seen;
  for (HistoryData& r : records) {
    // Removed records are dropped before their key is noted, so a removed record does not hide a
    // later one of the same peer.
    if (r.isRemoved) continue;
    // Records without a peer string are not checked for duplicates; they are listed but get no
    // dictionary key.
    if (r.strPeerString) {
      if (!seen.insert(*r.strPeerString).second) continue;  // the most recent record of a peer wins
    }
    if (histIsType(r.strType, kHistP2PChat)) {
      std::optional<OrganizationUserData> user =
          histHasText(r.strPeerString) ? OrganizationUserEntityController::selectOrganizationUserByJid(r.strPeerString)
                                   : std::nullopt;
      // For one-to-one chats the organization's portrait replaces the loaded one, and an unknown
      // user clears it.
      r.portrait = user ? user->portrait64 : std::nullopt;
    }
    if (r.messageHasAt && r.strMsg) r.strMsg = transformAtMessage(*r.strMsg);
    loaded.push_back({std::move(r)});
  }
  {
    std::lock_guard<std::mutex> guard(historyCondition_);
    selectedHistoryArray_.clear();
    selectedHistoryDictionary_.clear();
    // The total is the sum over the entries listed: a removed conversation's
    // messages cannot be read any more, so they do not count.
    uint64_t total = 0;
    for (Loaded& l : loaded) {
      auto entry = std::make_shared<HistoryDetailData>();
      // 6 lies on the upper side of the boundary between 5 and 6 that doStrangerState watches, so
      // a first report of 5 or less redraws the list.
      entry->strangerState = 6;
      if (histNum(l.record.nUnread) > 0) total += uint64_t(histNum(l.record.nUnread));
      entry->historyData = std::make_shared<HistoryData>(std::move(l.record));
      selectedHistoryArray_.push_back(entry);
      // The key is read from the entry, since the loaded record has just been moved into it.
      if (entry->historyData->strPeerString) selectedHistoryDictionary_[*entry->historyData->strPeerString] = entry;
    }
    // The total is assigned, not added to, because the list it belonged to has been replaced under
    // the same lock.
    unreadHistoryNumber_ = total;
  }
  raiseUpdate(true, 0);
}

void HistoryModel::loadMeetingChats(std::vector<ChatData> records) {
  {
    std::lock_guard<std::mutex> guard(historyCondition_);
    meetingChatArray_ = std::move(records);
  }
  raiseUpdate(true, 0);
}

void HistoryModel::addMeetingChat(ChatData record) {
  enqueue([record = std::move(record)](HistoryModel& m) mutable {
    {
      std::lock_guard<std::mutex> guard(m.historyCondition_);
      // Inserted at the front, which shifts the index of the chats already there by one; deletion
      // therefore looks a chat up by content.
      m.meetingChatArray_.insert(m.meetingChatArray_.begin(), std::move(record));
    }
    m.raiseUpdate(true, 0);
  });
}

// Copies the chat at the index now and removes it later on the queue. Other queued work may shift
// the array in between, so the position is not kept.
void HistoryModel::deleteChatByIndex(uint64_t index) {
  std::optional<ChatData> picked;
  {
    std::lock_guard<std::mutex> guard(historyCondition_);
    if (index < meetingChatArray_.size()) picked = meetingChatArray_[index];
  }
  if (!picked) return;
  enqueue([picked = std::move(*picked)](HistoryModel& m) {
    bool removed = false;
    {
      std::lock_guard<std::mutex> guard(m.historyCondition_);
      for (size_t i = 0; i < m.meetingChatArray_.size(); ++i) {
        const ChatData& c = m.meetingChatArray_[i];
        // All four fields must agree. If identical copies exist, the first one goes and the loop
        // stops, so one call removes one chat at most.
        if (c.strChatJid == picked.strChatJid && c.strLocalTime == picked.strLocalTime &&
            c.strMsgInfo == picked.strMsgInfo && c.nContextID == picked.nContextID) {
          m.meetingChatArray_.erase(m.meetingChatArray_.begin() + ptrdiff_t(i));
          removed = true;
          break;
        }
      }
    }
    // If the chat has gone in the meantime, neither the store nor the observers hear of it.
    if (!removed) return;
    auto op = ChatOperation::create();
    op->operationType = ChatOperation::deleteChatType;
    op->chatData = picked;
    op->startOperation();
    m.raiseUpdate(true, 0);
  });
}

// ---------------------------------------------------------------- the view's operations

uint64_t HistoryModel::readHistoryByIndex(uint64_t index) {
  EntryPtr entry;
  uint64_t total = 0;
  {
    std::lock_guard<std::mutex> guard(historyCondition_);
    total = unreadHistoryNumber_;
    entry = entryAtLocked(index);
    if (!entry) return total;
    const HistoryData& r = *entry->historyData;
    if (histNum(r.nUnread) < 1 && histNum(r.noDisturbnUnread) < 1) return total;
    total = histMinusUnread(total, histNum(r.nUnread));
  }
  enqueue([entry](HistoryModel& m) { m.doReadHistory(entry); });
  return total;
}

void HistoryModel::doReadHistory(const EntryPtr& entry) {
  HistoryData stored;
  uint64_t index = 0;
  {
    std::lock_guard<std::mutex> guard(historyCondition_);
    std::optional<size_t> i = indexOfEntryLocked(entry);
    if (!i) return;
    HistoryData& r = *entry->historyData;
    // Checked again because the same entry can be queued twice before the first read runs; the
    // second then finds both counts at zero and does not touch the total or the store.
    if (histNum(r.nUnread) < 1 && histNum(r.noDisturbnUnread) < 1) return;
    // The total must be lowered before the entry's count is cleared, since the amount comes from
    // that count. Muted messages were not in the total and so are not taken off.
    unreadHistoryNumber_ = histMinusUnread(unreadHistoryNumber_, histNum(r.nUnread));
    r.nUnread = 0;
    r.noDisturbnUnread = 0;
    stored = r;
    index = *i;
  }
  updateHistoryInOperation(stored);
  raiseUpdate(true, index);
}

// Either pointer may be null. The count is added to whatever the caller passed in, so it has to be
// initialized first. The index ends at the last unread entry and is left untouched when there is
// none. Meeting entries are skipped.
void HistoryModel::getUnreadHistoryItemCount(uint64_t* count, uint64_t* index) const {
  std::lock_guard<std::mutex> guard(historyCondition_);
  for (size_t i = 0; i < selectedHistoryArray_.size(); ++i) {
    const HistoryData& r = *selectedHistoryArray_[i]->historyData;
    if (histIsType(r.strType, kHistMultiConf) || histNum(r.nUnread) == 0) continue;
    if (count) *count += 1;
    if (index) *index = i;
  }
}

// Gives the position of the last entry with unread messages, meeting entries included. A result of
// 0 means either that the first entry is the one or that nothing is unread.
uint64_t HistoryModel::getUnreadHistoryIndex() const {
  std::lock_guard<std::mutex> guard(historyCondition_);
  uint64_t last = 0;
  for (size_t i = 0; i < selectedHistoryArray_.size(); ++i)
    if (histNum(selectedHistoryArray_[i]->historyData->nUnread) != 0) last = i;
  return last;
}

void HistoryModel::updateChatroomHistoryByIndex(uint64_t index) {
  EntryPtr entry;
  {
    std::lock_guard<std::mutex> guard(historyCondition_);
    entry = entryAtLocked(index);
  }
  if (!entry) return;
  enqueue([entry](HistoryModel& m) { m.doUpdateChatroomSender(entry); });
}

// Works in three steps: read the source JID under the lock, look up the contact without it, then
// lock again and write the name. The entry may leave the list during the lookup, so it is searched
// for again before the write.
void HistoryModel::doUpdateChatroomSender(const EntryPtr& entry) {
  OptText source;
  {
    std::lock_guard<std::mutex> guard(historyCondition_);
    if (!indexOfEntryLocked(entry)) return;
    source = entry->historyData->strSourceJid;
  }
  std::optional<ContactData> contact =
      histHasText(source) ? ContactEntityController::selectContactByJid(source) : std::nullopt;
  OptText sender;
  // The name comes first, then the number. If no contact is found the sender stays empty, and the
  // entry's former sender name is cleared.
  if (contact) sender = histHasText(contact->name) ? contact->name : contact->e164;
  HistoryData stored;
  uint64_t index = 0;
  {
    std::lock_guard<std::mutex> guard(historyCondition_);
    std::optional<size_t> i = indexOfEntryLocked(entry);
    if (!i) return;
    entry->historyData->strSendName = sender;
    stored = *entry->historyData;
    index = *i;
  }
  updateHistoryInOperation(stored);
  raiseUpdate(true, index);
}

// Takes the conversation off the list but may keep its stored record marked as removed, unlike
// deleteHistoryByIndex, which asks the store to delete it.
void HistoryModel::removeHistoryDataWithArrayIndex(uint64_t index) {
  EntryPtr entry;
  {
    std::lock_guard<std::mutex> guard(historyCondition_);
    entry = entryAtLocked(index);
  }
  if (!entry) return;
  enqueue([entry](HistoryModel& m) { m.doRemoveEntry(entry, true); });
}

void HistoryModel::deleteHistoryByIndex(uint64_t index) {
  EntryPtr entry;
  {
    std::lock_guard<std::mutex> guard(historyCondition_);
    entry = entryAtLocked(index);
  }
  if (!entry) return;
  enqueue([entry](HistoryModel& m) { m.doDeleteEntry(entry); });
}

void HistoryModel::deleteHistoryByStrChatJid(std::string key) {
  enqueue([key = std::move(key)](HistoryModel& m) {
    EntryPtr entry;
    {
      std::lock_guard<std::mutex> guard(m.historyCondition_);
      for (const EntryPtr& e : m.selectedHistoryArray_) {
        if (histSameKey(e->historyData->strPeerString, key)) {
          // A copy of the pointer, so that the entry outlives its erasure from the array in
          // doDeleteEntry.
          entry = e;
          break;
        }
      }
    }
    if (entry) m.doDeleteEntry(entry);
  });
}

// Takes the entry out of the list, then settles the stored record. The caller's pointer keeps the
// entry alive after the erase, which is why its record can still be copied.
void HistoryModel::doRemoveEntry(const EntryPtr& entry, bool keepMarkedRemoved) {
  HistoryData stored;
  {
    std::lock_guard<std::mutex> guard(historyCondition_);
    std::optional<size_t> i = indexOfEntryLocked(entry);
    if (!i) return;
    eraseEntryLocked(*i);
    stored = *entry->historyData;
  }
  // With the flag set and a last message present, the record is kept and marked, and loadHistory
  // passes over it next time. Without message text there is nothing worth keeping and the record
  // is deleted.
  if (keepMarkedRemoved && histHasText(stored.strMsg)) {
    stored.isRemoved = true;
    updateHistoryInOperation(stored);
  } else {
    deleteHistoryInOperation(stored);
  }
  raiseUpdate(false, 0);
}

void HistoryModel::doDeleteEntry(const EntryPtr& entry) {
  HistoryData stored;
  OptText peerJid;
  {
    std::lock_guard<std::mutex> guard(historyCondition_);
    std::optional<size_t> i = indexOfEntryLocked(entry);
    if (!i) return;
    eraseEntryLocked(*i);
    // The entry's own contact is changed under the lock, while the JID is copied out so that the
    // contacts model can be told after the lock is released.
    if (entry->contactData) {
      entry->contactData->hasHistory = false;
      peerJid = entry->contactData->jid;
    }
    stored = *entry->historyData;
  }
  if (histHasText(peerJid)) contactsModel()->setContactHasHistory(*peerJid, false);
  deleteHistoryInOperation(stored);
  raiseUpdate(true, 0);
}

void HistoryModel::deleteAllHistory() {
  enqueue([](HistoryModel& m) {
    {
      // Both containers, the meeting chats and the total are reset under one lock, so no reader
      // sees an empty list with a total left over.
      std::lock_guard<std::mutex> guard(m.historyCondition_);
      m.selectedHistoryArray_.clear();
      m.selectedHistoryDictionary_.clear();
      m.meetingChatArray_.clear();
      m.unreadHistoryNumber_ = 0;
    }
    m.deleteAllHistoryInOperation();
    m.raiseUpdate(false, 0);
  });
}

// Empties the lists in memory only and does so directly on the calling thread; unlike
// deleteAllHistory it starts no store deletion and does not go through the queue.
void HistoryModel::removeAllHistory(const Note&) {
  ConsoleLog("removeAllHistory");
  {
    std::lock_guard<std::mutex> guard(historyCondition_);
    selectedHistoryArray_.clear();
    selectedHistoryDictionary_.clear();
    meetingChatArray_.clear();
    unreadHistoryNumber_ = 0;
  }
  raiseUpdate(false, 0);
}

void HistoryModel::updateHistoryListWhenSendMessage(HistoryData record) {
  enqueue([record = std::move(record)](HistoryModel& m) mutable {
    EntryPtr created;
    {
      std::lock_guard<std::mutex> guard(m.historyCondition_);
      // A known conversation only moves to the top here. Its text and counts are left as they are
      // and nothing is stored.
      if (std::optional<size_t> i = m.indexOfPeerLocked(record.strPeerString, record.strPeerE164)) {
        m.moveToTopLocked(*i);
      } else {
        created = std::make_shared<HistoryDetailData>();
        // The record is copied, not moved, because its peer string is still needed for the
        // dictionary and for the store query.
        created->historyData = std::make_shared<HistoryData>(record);
        m.selectedHistoryArray_.insert(m.selectedHistoryArray_.begin(), created);
        if (record.strPeerString) m.selectedHistoryDictionary_[*record.strPeerString] = created;
      }
    }
    if (!created) {
      m.raiseUpdate(false, 0);
      return;
    }
    // A new entry's last message comes from the chat store.
    auto op = ChatOperation::create();
    op->operationType = ChatOperation::selectChatByJidType;
    op->chatData.strChatJid = record.strPeerString;
    op->ascendingOrder = false;
    auto hop = m.hopper();
    // The block holds the operation so that its result array can be read on completion. The result
    // is then handed back as a job that receives the model as an argument; the block itself does
    // not keep the reference m.
    op->setCompletionBlock([op, hop, created] {
      std::vector<ChatData> records = op->selectedChatArray.value_or(ChatArray{});
      hop([created, records = std::move(records)](HistoryModel& model) mutable {
        model.doSendMessageOpened(created, std::move(records));
      });
    });
    op->startOperation();
  });
}

// Second half of opening a new conversation. The entry was listed at once and is stored only now,
// with its last message filled in.
void HistoryModel::doSendMessageOpened(const EntryPtr& entry, std::vector<ChatData> records) {
  HistoryData stored;
  {
    std::lock_guard<std::mutex> guard(historyCondition_);
    // The entry may have been deleted while the query ran; storing it then would bring the
    // conversation back.
    if (!indexOfEntryLocked(entry)) return;
    // Newest first: the first record is the conversation's last message.
    if (!records.empty()) entry->historyData->strMsg = records.front().strMsgInfo;
    stored = *entry->historyData;
  }
  saveOrUpdateHistoryInOperation(stored);
  raiseUpdate(false, 0);
}

// Empties the last message but leaves the conversation in the list.
void HistoryModel::updateHistoryListWhenClearChat(HistoryData record) {
  enqueue([record = std::move(record)](HistoryModel& m) mutable {
    record.strMsg = std::string();
    {
      std::lock_guard<std::mutex> guard(m.historyCondition_);
      for (const EntryPtr& e : m.selectedHistoryArray_) {
        if (histSameKey(e->historyData->strPeerString, record.strPeerString)) {
          e->historyData->strMsg = std::string();
          // For a listed peer the full entry is stored in place of the caller's record. If no
          // entry matches, the caller's record is stored with its text emptied.
          record = *e->historyData;
          break;
        }
      }
    }
    m.updateHistoryInOperation(record);
    m.raiseUpdate(true, 0);
  });
}

// ---------------------------------------------------------------- reports of the chat model

void HistoryModel::updateHistorySendState(HistoryData record) {
  enqueue([record = std::move(record)](HistoryModel& m) mutable {
    uint64_t index = 0;
    {
      std::lock_guard<std::mutex> guard(m.historyCondition_);
      const std::optional<size_t> found = m.indexOfPeerLocked(record.strPeerString, std::nullopt);
      // This leaves the whole job, not just the locked block: an unlisted peer causes neither a
      // store call nor an update.
      if (!found) return;
      HistoryData& o = *m.selectedHistoryArray_[*found]->historyData;
      // The caller's record is passed to the store, so it first takes the context id of the listed
      // entry.
      record.nContextID = o.nContextID;
      o.nSendResult = record.nSendResult;
      index = *found;
    }
    m.updateHistorySendStateInOperation(record);
    m.raiseUpdate(true, index);
  });
}

void HistoryModel::updateChatFileHistory(HistoryData record, bool sameNameFile) {
  enqueue([record = std::move(record), sameNameFile](HistoryModel& m) mutable {
    HistoryData stored;
    uint64_t index = 0;
    {
      std::lock_guard<std::mutex> guard(m.historyCondition_);
      const std::optional<size_t> found = m.indexOfPeerLocked(record.strPeerString, std::nullopt);
      if (!found) return;
      HistoryData& o = *m.selectedHistoryArray_[*found]->historyData;
      // The report applies only while the entry still shows that file's message. If a later
      // message has replaced the text, the entry is left alone, unless the caller sets
      // sameNameFile, in which case the text is replaced as well.
      if (!(o.strMsg == record.strMsg || sameNameFile)) return;
      record.nContextID = o.nContextID;
      o.nSendResult = record.nSendResult;
      o.strMsg = record.strMsg;
      stored = o;
      index = *found;
    }
    m.updateHistoryInOperation(stored);
    m.raiseUpdate(false, index);
  });
}

// Replaces the record of the meeting entry as a whole, without merging. The store call and the
// update follow even if no such entry is listed.
void HistoryModel::updateMeetingHistoryData(HistoryData record) {
  enqueue([record = std::move(record)](HistoryModel& m) mutable {
    {
      std::lock_guard<std::mutex> guard(m.historyCondition_);
      for (const EntryPtr& e : m.selectedHistoryArray_) {
        if (histIsType(e->historyData->strPeerString, kMultiConfKey)) {
          e->historyData = std::make_shared<HistoryData>(record);
          break;
        }
      }
    }
    m.updateHistoryInOperation(record);
    m.raiseUpdate(true, 0);
  });
}

// Brings the entry of a contact up to date, matching by JID or by number. Both keys can have
// entries of their own, such as one made under the number and one under the JID; the first in the
// list is kept and rewritten, the second is dropped.
void HistoryModel::updateReceiveHistoryData(ContactData contact) {
  enqueue([c = std::move(contact)](HistoryModel& m) {
    std::vector<HistoryData> stored;
    bool matched = false;
    {
      std::lock_guard<std::mutex> guard(m.historyCondition_);
      EntryPtr first;
      std::optional<size_t> second;
      for (size_t i = 0; i < m.selectedHistoryArray_.size(); ++i) {
        const EntryPtr& e = m.selectedHistoryArray_[i];
        HistoryData& r = *e->historyData;
        if (!histIsType(r.strType, kHistP2PChat)) continue;
        if (!histSameKey(r.strPeerString, c.jid) && !histSameKey(r.strPeerE164, c.e164)) continue;
        if (first) {
          // Only the position is noted here. Erasing inside the loop would shift the array under
          // the running index and the reference e.
          second = i;
          break;
        }
        first = e;
        // Copied before the fields are overwritten, as the old key is needed to remove the stale
        // dictionary item.
        const OptText oldKey = r.strPeerString;
        r.strName = histHasText(c.name) ? c.name : c.e164;
        r.portrait = c.portrait64;
        r.strPeerString = c.jid;
        r.strPeerE164 = c.e164;
        if (oldKey != r.strPeerString) {
          if (oldKey) {
            auto it = m.selectedHistoryDictionary_.find(*oldKey);
            // The item is removed only if it still points to this entry, since another entry may
            // have taken the key.
            if (it != m.selectedHistoryDictionary_.end() && it->second == e) m.selectedHistoryDictionary_.erase(it);
          }
          if (r.strPeerString) m.selectedHistoryDictionary_.emplace(*r.strPeerString, e);
        }
        stored.push_back(r);
      }
      matched = first != nullptr;
      // A second entry of the same person leaves the list (its stored
      // record stays).
      if (second) m.eraseEntryLocked(*second);
    }
    if (!matched) return;
    for (const HistoryData& r : stored) m.updateHistoryInOperation(r);
    m.raiseUpdate(true, 0);
  });
}

// Changes the state held in the entry's contact and stops at the first match. It neither stores
// anything nor raises an update, and an entry without a contact is left unchanged.
void HistoryModel::updateP2pHistoryContactStateWithJid(std::string jid, int32_t newState) {
  enqueue([jid = std::move(jid), newState](HistoryModel& m) {
    std::lock_guard<std::mutex> guard(m.historyCondition_);
    for (const EntryPtr& e : m.selectedHistoryArray_) {
      if (histIsType(e->historyData->strType, kHistP2PChat) && histSameKey(e->historyData->strPeerString, jid)) {
        if (e->contactData) e->contactData->state = newState;
        break;
      }
    }
  });
}

// ---------------------------------------------------------------- rooms

namespace {
// A room without an id yields an empty string, which histSameKey matches to no entry.
std::string histRoomIdOf(const ChatroomData& room) { return room.roomId.value_or(std::string()); }
}  // namespace

void HistoryModel::updateHistoryListWhenJoinChatroom(ChatroomData room) {
  enqueue([id = histRoomIdOf(room)](HistoryModel& m) {
    bool found = false;
    {
      std::lock_guard<std::mutex> guard(m.historyCondition_);
      for (const EntryPtr& e : m.selectedHistoryArray_) {
        if (histSameKey(e->historyData->strPeerString, id)) {
          e->historyData->strType = std::string("IsPersistent");
          found = true;
          break;
        }
      }
    }
    // The type is changed in the list only, with no store call, and observers are told only if the
    // room was listed.
    if (found) m.raiseUpdate(false, 0);
  });
}

void HistoryModel::updateHistoryListWhenCreateMeetingChatroom(ChatroomData room) {
  enqueue([id = histRoomIdOf(room), name = room.chatName](HistoryModel& m) {
    HistoryData stored;
    {
      std::lock_guard<std::mutex> guard(m.historyCondition_);
      const std::optional<size_t> found = m.indexOfPeerLocked(id, std::nullopt);
      if (found) {
        // A copy of the pointer is required: after the move to the top, a reference to this array
        // slot would name a different entry.
        EntryPtr e = m.selectedHistoryArray_[*found];
        e->historyData->strType = std::string("NotPersistent");
        e->historyData->strName = name;
        m.moveToTopLocked(*found);
        stored = *e->historyData;
      } else {
        auto e = std::make_shared<HistoryDetailData>();
        e->historyData = std::make_shared<HistoryData>();
        e->historyData->strPeerString = id;
        e->historyData->strName = name;
        e->historyData->strType = std::string("NotPersistent");
        e->historyData->strTime = histNowText();
        m.selectedHistoryArray_.insert(m.selectedHistoryArray_.begin(), e);
        m.selectedHistoryDictionary_[id] = e;
        stored = *e->historyData;
      }
    }
    // Serves both branches, as the room may or may not have a stored record yet.
    m.saveOrUpdateHistoryInOperation(stored);
    m.raiseUpdate(false, 1);
  });
}

namespace {
// A temporary room's entry that never carried a message.
bool histEmptyTemporaryRoom(const HistoryData& r) {
  // The message type is checked too, so a room whose last message has no text but a non-zero type
  // does not count as empty. A missing type counts as 0.
  return histIsType(r.strType, "NotPersistent") && !histHasText(r.strMsg) && histNum(r.messageType) == 0;
}
}  // namespace

// Common path of the room events: finds the room's entry, lets the callback edit it and choose its
// fate, then stores or deletes it. The callback runs while historyCondition_ is held, so it must
// not take that lock or call anything that does, because std::mutex is not recursive.
void HistoryModel::changeRoomEntry(const std::string& roomId,
                                   const std::function<RoomEntryChange(HistoryData&)>& change) {
  HistoryData stored;
  std::optional<RoomEntryChange> taken;
  {
    std::lock_guard<std::mutex> guard(historyCondition_);
    for (size_t i = 0; i < selectedHistoryArray_.size(); ++i) {
      EntryPtr e = selectedHistoryArray_[i];
      HistoryData& r = *e->historyData;
      if (!histSameKey(r.strPeerString, roomId)) continue;
      const RoomEntryChange c = change(r);
      // Skip continues the search with later entries. If all matches are skipped, nothing is
      // stored and no update is raised.
      if (c == RoomEntryChange::Skip) continue;
      taken = c;
      // Copied after the callback, so the store gets the edited record, also when the entry is
      // being removed.
      stored = r;
      if (c == RoomEntryChange::Remove) eraseEntryLocked(i);
      break;
    }
  }
  if (!taken) return;
  if (*taken == RoomEntryChange::Remove) {
    deleteHistoryInOperation(stored);
  } else {
    updateHistoryInOperation(stored);
  }
  raiseUpdate(false, 0);
}

void HistoryModel::updateHistoryListWhenChatroomDestroyed(std::string roomId) {
  enqueue([id = std::move(roomId)](HistoryModel& m) {
    m.changeRoomEntry(id, [](HistoryData& r) {
      if (histIsType(r.strType, "IsPersistent")) {
        r.strType = std::string("IsPersistentDestory");
      } else if (histIsType(r.strType, "NotPersistent")) {
        // Evaluated before the type is overwritten, because the test requires the type
        // NotPersistent and would always fail after the next line.
        const bool empty = histEmptyTemporaryRoom(r);
        r.strType = std::string("NotPersistentEnd");
        if (empty) return RoomEntryChange::Remove;
      }
      // An entry of another type keeps it and is still stored.
      return RoomEntryChange::Store;
    });
  });
}

void HistoryModel::updateHistoryListWhenChatroomQuited(std::string roomId) {
  enqueue([id = std::move(roomId)](HistoryModel& m) {
    m.changeRoomEntry(id, [](HistoryData& r) {
      // Must come before the type changes, for the same reason as on destruction. A temporary room
      // that carried a message is kept and gets the new type.
      if (histEmptyTemporaryRoom(r)) return RoomEntryChange::Remove;
      r.strType = std::string("IsPersistentQuit");
      return RoomEntryChange::Store;
    });
  });
}

void HistoryModel::updateHistoryListWhenChatroomRemoved(std::string roomId) {
  enqueue([id = std::move(roomId)](HistoryModel& m) {
    m.changeRoomEntry(id, [](HistoryData& r) {
      // Only a room still marked IsPersistent can become removed; one already destroyed or quit
      // keeps that state.
      if (!histIsType(r.strType, "IsPersistent")) return RoomEntryChange::Skip;
      r.strType = std::string("IsPersistentRemoved");
      return RoomEntryChange::Store;
    });
  });
}

void HistoryModel::updateChatroomHistoryDataName(std::string name, std::string roomId) {
  enqueue([name = std::move(name), id = std::move(roomId)](HistoryModel& m) {
    HistoryData stored;
    std::optional<size_t> found;
    {
      std::lock_guard<std::mutex> guard(m.historyCondition_);
      for (size_t i = 0; i < m.selectedHistoryArray_.size(); ++i) {
        HistoryData& r = *m.selectedHistoryArray_[i]->historyData;
        if (histSameKey(r.strPeerString, id)) {
          r.strName = name;
          stored = r;
          // Serves as the flag and as the index reported to observers after the lock is gone.
          found = i;
          break;
        }
      }
    }
    if (!found) return;
    m.updateHistoryInOperation(stored);
    m.raiseUpdate(true, *found);
  });
}

void HistoryModel::changeScreenedChatroom(bool screened, std::string roomId) {
  enqueue([screened, id = std::move(roomId)](HistoryModel& m) { m.doScreenResult(screened, id); });
}

void HistoryModel::doScreenResult(bool screened, std::string id) {
  std::optional<HistoryData> stored;
  {
    std::lock_guard<std::mutex> guard(historyCondition_);
    for (const EntryPtr& e : selectedHistoryArray_) {
      HistoryData& r = *e->historyData;
      // Only rooms in one of the two active types take the setting. One that has ended, been quit
      // or been removed is passed over, yet the update is raised in any case.
      if (histSameKey(r.strPeerString, id) && (histIsType(r.strType, "IsPersistent") || histIsType(r.strType, "NotPersistent"))) {
        r.isNoDisturb = screened;
        stored = r;
        break;
      }
    }
  }
  if (stored) updateHistoryInOperation(*stored);
  raiseUpdate(true, 0);
}

// ---------------------------------------------------------------- contacts and presence

void HistoryModel::doContactsState() {
  // Works on a snapshot of the one-to-one entries so that the contact lookups run without the
  // lock. The shared pointers keep the entries alive even if the list is cleared meanwhile.
  std::vector<EntryPtr> peers;
  {
    std::lock_guard<std::mutex> guard(historyCondition_);
    for (const EntryPtr& e : selectedHistoryArray_)
      if (histIsType(e->historyData->strType, kHistP2PChat)) peers.push_back(e);
  }
  std::shared_ptr<ContactsLookup> contacts = contactsModel();
  for (const EntryPtr& e : peers) {
    OptText jid;
    {
      std::lock_guard<std::mutex> guard(historyCondition_);
      // Read anew for each entry, since the key can change after the snapshot was taken.
      jid = e->historyData->strPeerString;
    }
    std::shared_ptr<ContactData> found = histHasText(jid) ? contacts->selectContactByJid(*jid) : nullptr;
    // The entry keeps a copy of its own: the roster's record is not ours to change.
    std::shared_ptr<ContactData> copy = found ? std::make_shared<ContactData>(*found) : nullptr;
    if (copy) {
      copy->hasHistory = true;
      contacts->setContactHasHistory(*jid, true);
    }
    {
      std::lock_guard<std::mutex> guard(historyCondition_);
      e->contactData = copy;
      if (!copy) e->strangerState = 6;
    }
    // A peer with a JID but no contact is subscribed to separately, after the lock is released.
    if (!copy && histHasText(jid)) histSubscribeStranger(*jid);
  }
  // One update for the whole pass rather than one per entry.
  raiseUpdate(true, 0);
}

void HistoryModel::doStrangerState(const std::string& jid, int32_t state) {
  bool crossed = false;
  {
    std::lock_guard<std::mutex> guard(historyCondition_);
    for (const EntryPtr& e : selectedHistoryArray_) {
      if (histSameKey(e->historyData->strPeerString, jid)) {
        const int32_t old = e->strangerState;
        e->strangerState = state;
        // The display is refreshed only when the state crosses between 5 and 6: going from 6 to 3
        // or from 2 to 7 raises an update, while 2 to 4 or 6 to 8 is recorded silently.
        crossed = (old <= 5 && state >= 6) || (old >= 6 && state <= 5);
        break;
      }
    }
  }
  if (crossed) raiseUpdate(true, 0);
}

void HistoryModel::doContactDeleted(const std::string& jid) {
  {
    std::lock_guard<std::mutex> guard(historyCondition_);
    for (const EntryPtr& e : selectedHistoryArray_) {
      if (histSameKey(e->historyData->strPeerString, jid)) {
        if (e->contactData) {
          // The last known contact state carries over as the stranger state, a missing one as 0,
          // so later reports are compared with it. The contact object stays on the entry and
          // merely stops being a friend.
          e->strangerState = int32_t(histNum(e->contactData->state));
          e->contactData->isFriend = false;
        }
        break;
      }
    }
  }
  raiseUpdate(true, 0);
}

void HistoryModel::doContactAdded(ContactData contact) {
  OptText markedJid;
  {
    std::lock_guard<std::mutex> guard(historyCondition_);
    for (const EntryPtr& e : selectedHistoryArray_) {
      if (histSameKey(e->historyData->strPeerString, contact.jid)) {
        contact.hasHistory = true;
        // The JID and the portrait must be taken before the contact is moved into the entry, and
        // the JID also tells the code after the lock that a match was found.
        markedJid = contact.jid;
        e->historyData->portrait = contact.portrait64;
        e->contactData = std::make_shared<ContactData>(std::move(contact));
        break;
      }
    }
  }
  // The contacts model is called after the lock is released, as in doDeleteEntry.
  if (markedJid) contactsModel()->setContactHasHistory(*markedJid, true);
  raiseUpdate(true, 0);
}

void HistoryModel::doPortrait(ContactData contact) {
  bool found = false;
  {
    std::lock_guard<std::mutex> guard(historyCondition_);
    for (const EntryPtr& e : selectedHistoryArray_) {
      if (histIsType(e->historyData->strType, kHistP2PChat) && histSameKey(e->historyData->strPeerString, contact.jid)) {
        // An entry may have no contact, but its record takes the portrait either way. A contact
        // without a portrait clears the old one.
        if (e->contactData) e->contactData->portrait64 = contact.portrait64;
        e->historyData->portrait = contact.portrait64;
        found = true;
        break;
      }
    }
  }
  if (found) raiseUpdate(true, 0);
}

// ---------------------------------------------------------------- mentions

std::string HistoryModel::transformAtMessage(const std::string& text) {
  // Without the user's own JID the list shows its member mentions as they
  // are (only the everyone mention alone is rendered).
  if (OrbModel::getLoginUserJid().empty()) {
    // The whole text has to equal the marker; a marker inside a longer text is left as it stands.
    return text == kAllMembersMarker ? std::string(kAllMembersText) : text;
  }
  // The callback holds the model weakly, so it does not extend the model's life; if the model has
  // gone by the time an unknown member is reported, the query is dropped.
  std::weak_ptr<UserInformationModel> weak = weak_from_this();
  return chatmention::renderMentions(text, nullptr, [weak](std::shared_ptr<ContactData> unknown) {
    if (auto self = weak.lock()) self->querySingleContactWeiboInfo(std::move(unknown));
  });
}

}  // namespace orb
