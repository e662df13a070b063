// Inner types: the text-pair finder, the custom configuration list and the
// room-record functions.

#include "fileshare/innerTypes.h"

#include <cstring>

// At most 63 and 31 bytes are copied over zeroed arrays, so both texts stay terminated; a null
// argument leaves its text empty.
CTextPairFinder::CTextPairFinder(const char* first, const char* second) {
  if (first != nullptr) std::memcpy(first_, first, strnlen(first, sizeof(first_) - 1));
  if (second != nullptr) std::memcpy(second_, second, strnlen(second, sizeof(second_) - 1));
}

// The limits are the field sizes, so an entry that fills its field without a terminator is not
// read past its end.
bool CTextPairFinder::operator()(const char* first64, const char* second32) const {
  return first64 != nullptr && second32 != nullptr && strncmp(first64, first_, 64) == 0 &&
         strncmp(second32, second_, 32) == 0;
}

// ---------------------------------------------------------------- custom configuration

CCustomCfgList::~CCustomCfgList() { Clear(); }

void CCustomCfgList::Clear() {
  for (TCustomCfgItem* item : items_) delete item;
  items_.clear();
  // Without this reset a walk under way would resume in the middle of a refilled list.
  cursor_ = 0;
}

// The name is cut to 31 bytes before it is trimmed, so leading blanks count towards the limit. "
// Color " is stored as "color". Setting a name again replaces the value and keeps the item's place
// in the order; a null value stores an empty text.
void CCustomCfgList::Set(const char* name, const char* value) {
  if (name == nullptr) return;
  char key[32] = {};
  std::memcpy(key, name, strnlen(name, sizeof(key) - 1));
  TrimSpace(key);
  XmppStrToLower(key);
  TCustomCfgItem* target = nullptr;
  for (TCustomCfgItem* item : items_) {
    if (JStrCaseCmp(item->szName, key) == 0) {
      target = item;
      break;
    }
  }
  if (target == nullptr) {
    target = new TCustomCfgItem();
    std::memcpy(target->szName, key, sizeof(key));
    items_.push_back(target);
  }
  std::memset(target->szValue, 0, sizeof(target->szValue));
  if (value != nullptr) std::memcpy(target->szValue, value, strnlen(value, sizeof(target->szValue) - 1));
}

// The result points into the item: a later Set of that name changes the text, and Clear frees it.
const char* CCustomCfgList::Get(const char* name) const {
  if (name == nullptr) return "";
  for (const TCustomCfgItem* item : items_) {
    if (JStrCaseCmp(item->szName, name) == 0) return item->szValue;
  }
  return "";
}

const TCustomCfgItem* CCustomCfgList::First() {
  cursor_ = 0;
  return Next();
}

// The list has one cursor, so two walks at once would disturb each other.
const TCustomCfgItem* CCustomCfgList::Next() {
  if (cursor_ >= items_.size()) return nullptr;
  return items_[cursor_++];
}

// ---------------------------------------------------------------- room records

void AddJidsToList(std::vector<TJidRecord*>* list, const char* text) {
  if (list == nullptr) return;
  ForEachSpaceSeparatedWord(text, [list](const std::string& word) {
    TJidRecord jid{};
    // Words that Str2Jid does not accept are skipped. The new records are left to the list's owner
    // to delete.
    if (Str2Jid(word.c_str(), &jid) == 0) list->push_back(new TJidRecord(jid));
  });
}

int32_t GetRoomMemberBestPresence(const TRoomRecord* room, const TJidRecord& jid) {
  if (room == nullptr) return 0;
  int32_t best = 0;
  for (const TRoomParticipant* p : room->participants) {
    if (!IsSameBareJid(p->jid, jid)) continue;
    // Presences are compared by rank, and the same swap turns the winner back. With occupants at 4
    // and 5 the ranks are 5 and 4, so best is 5 and the result is 4.
    int32_t rank = SwapDndOnline(static_cast<int32_t>(p->dwPresence));
    if (rank > best) best = rank;
  }
  return SwapDndOnline(best);
}

void SetRoomMemberPresence(TRoomRecord* room, const TJidRecord& jid, uint32_t presence) {
  if (room == nullptr) return;
  for (TRoomParticipant* p : room->participants) {
    if (IsSameJid(p->jid, jid)) p->dwPresence = presence;
  }
}

bool AddRoomPendingMsg(TRoomRecord* room, const char* id, uint64_t value) {
  if (room == nullptr || id == nullptr) return false;
  char key[32] = {};
  std::memcpy(key, id, strnlen(id, sizeof(key) - 1));
  for (const TPendingRoomMsg* m : room->pendingMsgs) {
    // The comparison uses the cut id, so two ids that share their first 31 characters count as the
    // same.
    if (std::strcmp(m->szId, key) == 0) return false;
  }
  auto* entry = new TPendingRoomMsg();
  std::memcpy(entry->szId, key, sizeof(key));
  entry->dwSerial = value;
  entry->dwTick = JGetTickCount();
  room->pendingMsgs.push_back(entry);
  return true;
}

bool TakeRoomPendingMsg(TRoomRecord* room, const char* id, TPendingRoomMsg* out) {
  if (room == nullptr || id == nullptr) return false;
  char key[32] = {};
  std::memcpy(key, id, strnlen(id, sizeof(key) - 1));
  for (auto it = room->pendingMsgs.begin(); it != room->pendingMsgs.end(); ++it) {
    if (std::strcmp((*it)->szId, key) == 0) {
      // The copy must come before the delete, which frees the entry.
      if (out != nullptr) *out = **it;
      delete *it;
      room->pendingMsgs.erase(it);
      return true;
    }
  }
  return false;
}
