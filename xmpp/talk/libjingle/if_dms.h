#pragma once
// The DMS roster the API checks its DMS calls against: groups with their
// members, as the roster handlers store them (under the client data's lock,
// JAutoLock).

#include <cstdint>
#include <vector>

#include "xmpp/libjingleex.h"

struct TJingleDmsMemberEntry {
  TDmsMember member = {};
  // A roster item of type 0 without the "to" bit of its subscription and
  // without a pending ask: it may be added again.
  bool bUnlinked = false;
};

struct TJingleDmsGroupEntry {
  TDmsGroup group = {};
  bool bRemoved = false;  // removed from the DMS roster
  std::vector<TJingleDmsMemberEntry> members;
};

struct CJingleDmsStore {
  bool bReady = false;  // groups, members and roster received
  std::vector<TJingleDmsGroupEntry> groups;

  TJingleDmsGroupEntry* FindGroup(uint64_t id);
  TJingleDmsGroupEntry* FindGroupByName(const char* name);
  uint32_t CountVisibleMembers() const;
  void Clear();
};
extern CJingleDmsStore g_cJingleDms;
