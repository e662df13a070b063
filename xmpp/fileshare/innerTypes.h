#pragma once
// Small inner types of the XMPP client: predicates that find list entries by
// JID, room or text; functions on the room records of the client data; and
// the custom configuration list. (The scope guard of the data lock,
// JAutoLock, is in jingleData.h.)

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "talk/libjingle/jingleData.h"
#include "talk/libjingle/utilsFunc.h"
#include "xmpp/jinglerecords.h"

namespace inner_types {
// An entry or a pointer to one.
template <class T>
const auto& Deref(const T& entry) {
  if constexpr (std::is_pointer_v<T>) {
    return *entry;
  } else {
    return entry;
  }
}
template <class T>
const TJidRecord& JidOf(const T& entry) {
  const auto& e = Deref(entry);
  if constexpr (std::is_same_v<std::decay_t<decltype(e)>, TJidRecord>) {
    return e;
  } else {
    return e.jid;
  }
}
}  // namespace inner_types

// Same node and domain.
class CJidFinder {
 public:
  explicit CJidFinder(const TJidRecord& jid) : jid_(jid) {}
  template <class T>
  bool operator()(const T& entry) const {
    return IsSameBareJid(inner_types::JidOf(entry), jid_);
  }

 protected:
  TJidRecord jid_;
};

// The held JID with its resource cleared; same node and domain.
class CRoomJidFinder : public CJidFinder {
 public:
  explicit CRoomJidFinder(const TJidRecord& jid) : CJidFinder(jid) { std::memset(jid_.resource, 0, sizeof(jid_.resource)); }
};

class CRosterJidFinder : public CJidFinder {
 public:
  explicit CRosterJidFinder(const TJidRecord& jid) : CJidFinder(jid) {
    std::memset(jid_.resource, 0, sizeof(jid_.resource));
  }
};

// Equal in node, domain and resource.
class CFullJidFinder {
 public:
  explicit CFullJidFinder(const TJidRecord& jid) : jid_(jid) {}
  template <class T>
  bool operator()(const T& entry) const {
    return IsSameJid(inner_types::JidOf(entry), jid_);
  }

 private:
  TJidRecord jid_;
};

// The held text exists and equals the entry's text.
class CStrFinder {
 public:
  explicit CStrFinder(const char* text) : text_(text) {}
  bool operator()(const char* entry) const { return text_ != nullptr && entry != nullptr && std::strcmp(entry, text_) == 0; }
  bool operator()(const std::string& entry) const { return text_ != nullptr && entry == text_; }

 private:
  const char* text_;
};

// A room record (or any entry of a room id and a service) of that room.
class CRoomIdFinder {
 public:
  CRoomIdFinder(const char* room_id, const char* service) : room_id_(room_id), service_(service) {}
  bool operator()(const TRoomRecord* room) const { return room != nullptr && Match(room->roomJid.node, room->roomJid.domain); }
  bool operator()(const TRoomTalks* talks) const { return talks != nullptr && Match(talks->szRoomId, talks->szService); }
  bool operator()(const TPersistentRoom& room) const { return Match(room.szRoomId, room.szService); }
  bool operator()(const TRoomPair& pair) const { return Match(pair.roomId, pair.service); }

 private:
  bool Match(const char* room_id, const char* service) const {
    return room_id_ != nullptr && service_ != nullptr && strncmp(room_id, room_id_, JID_PART_LEN) == 0 &&
           strncmp(service, service_, JID_PART_LEN) == 0;
  }
  const char* room_id_;
  const char* service_;
};

// A room occupant with that nickname.
class CNickFinder {
 public:
  explicit CNickFinder(const char* nick) : nick_(nick) {}
  template <class T>
  bool operator()(const T& entry) const {
    return nick_ != nullptr && strncmp(inner_types::Deref(entry).szNick, nick_, sizeof(inner_types::Deref(entry).szNick)) == 0;
  }

 private:
  const char* nick_;
};

// An entry whose request id (the 32-byte text after its first 132-byte
// field) equals the held one.
class CRequestIdFinder {
 public:
  explicit CRequestIdFinder(const char* id) : id_(id) {}
  bool operator()(const void* entry) const {
    return id_ != nullptr && entry != nullptr && strncmp(static_cast<const char*>(entry) + 132, id_, 32) == 0;
  }

 private:
  const char* id_;
};

// An entry of a 64-byte text and a 32-byte text.
class CTextPairFinder {
 public:
  CTextPairFinder(const char* first, const char* second);
  bool operator()(const char* first64, const char* second32) const;
  bool operator()(const void* entry) const {
    return entry != nullptr && (*this)(static_cast<const char*>(entry), static_cast<const char*>(entry) + 64);
  }

 private:
  char first_[64] = {};
  char second_[32] = {};
};

// Room id, service and a member's JID.
struct TRoomMemberRef {
  char szRoomId[64];
  char szService[64];
  TJidRecord jid;
};

class CRoomMemberFinder {
 public:
  explicit CRoomMemberFinder(const TRoomMemberRef& ref) : ref_(ref) {}
  template <class T>
  bool operator()(const T& entry) const {
    const TRoomMemberRef& e = inner_types::Deref(entry);
    return strncmp(e.szRoomId, ref_.szRoomId, 64) == 0 && strncmp(e.szService, ref_.szService, 64) == 0 &&
           IsSameBareJid(e.jid, ref_.jid);
  }

 private:
  TRoomMemberRef ref_;
};

// The custom configuration: name (at most 31 characters, trimmed, lower
// case) and value (at most 4095 characters), in insertion order; names are
// compared without regard to ASCII case.
struct TCustomCfgItem {
  char szName[32];
  char szValue[4096];
};

class CCustomCfgList {
 public:
  CCustomCfgList() = default;
  ~CCustomCfgList();
  CCustomCfgList(const CCustomCfgList&) = delete;
  CCustomCfgList& operator=(const CCustomCfgList&) = delete;

  void Set(const char* name, const char* value);
  // The value, or an empty text.
  const char* Get(const char* name) const;
  const TCustomCfgItem* First();
  const TCustomCfgItem* Next();
  size_t Size() const { return items_.size(); }
  void Clear();

 private:
  std::vector<TCustomCfgItem*> items_;
  size_t cursor_ = 0;
};

// ---------------------------------------------------------------- room records

// Appends every word of a space-separated text, read as a JID, to the list.
void AddJidsToList(std::vector<TJidRecord*>* list, const char* text);
// The highest presence among the room's occupants with the JID's node and
// domain (ranked 0, 1, 2, 3, 5, 4, 6), or 0.
int32_t GetRoomMemberBestPresence(const TRoomRecord* room, const TJidRecord& jid);
// Sets the presence of the occupants with exactly that JID.
void SetRoomMemberPresence(TRoomRecord* room, const TJidRecord& jid, uint32_t presence);
// Adds (id cut to 31 characters, value, JGetTickCount) unless the id is there.
bool AddRoomPendingMsg(TRoomRecord* room, const char* id, uint64_t value);
// Takes the entry of the id out (copied into *out when given).
bool TakeRoomPendingMsg(TRoomRecord* room, const char* id, TPendingRoomMsg* out);
