// The debug dump of the client data: roster groups with their members,
// contacts with their resources, chat rooms, DMS groups with their members,
// custom configuration.

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "fileshare/innerTypes.h"
#include "talk/libjingle/jingleData.h"
#include "talk/libjingle/jingleData_impl.h"
#include "talk/libjingle/utilsFunc.h"

namespace jingle_data_debug {
namespace {

// Builds one text from the client data and hands it to the registered print function.
// PrintDebugInfo takes the lock, writes a fixed header, then appends a section for each bit set in
// its argument. The helpers append to the same string through Add and walk the live lists of the
// data object, so they rely on the lock their caller holds. Numbers such as "3th" count printed
// entries and are not ids.
void Add(std::string* out, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// vsnprintf returns the length the full text would have had, so a result of 9000 means the line
// was cut and 8191 bytes are appended, without the terminator. An empty result or a format error
// appends nothing.
void Add(std::string* out, const char* fmt, ...) {
  char line[8192];
  va_list args;
  va_start(args, fmt);
  int n = std::vsnprintf(line, sizeof(line), fmt, args);
  va_end(args);
  if (n > 0) out->append(line, static_cast<size_t>(n) < sizeof(line) ? static_cast<size_t>(n) : sizeof(line) - 1);
}

std::string JidText(const TJidRecord& jid) {
  char text[200];
  FormatJid(&jid, text, sizeof(text));
  return text;
}

// The sections are separate bits that can be combined: 0x12 prints the contacts (2) and the custom
// configuration (0x10). Setting both 1 and 0x20 prints the roster twice, first with the hidden
// members and then without them.
constexpr uint64_t kSectionRoster = 1;
constexpr uint64_t kSectionContacts = 2;
constexpr uint64_t kSectionRooms = 4;
constexpr uint64_t kSectionDms = 8;
constexpr uint64_t kSectionCustomCfg = 0x10;
constexpr uint64_t kSectionRosterShown = 0x20;

// The JID text with the display name in parentheses when known.
std::string NamedJidText(CJingleData* data, const TJidRecord& jid) {
  std::string text = JidText(jid);
  if (const std::string name = data->GetDisplayName(jid); !name.empty()) text += "(" + name + ")";
  return text;
}

// Members that IsUnlinkedRosterItem hides are either skipped or marked (IGNORED), depending on
// with_hidden. The member number rises just for printed lines, so the same member can have
// different numbers in the two roster sections.
void AddRosterGroups(CJingleData* data, bool with_hidden, std::string* out) {
  int index = 0;
  for (const TRosterGroup* g = data->m_pRosterGroups; g != nullptr; g = g->pNext) {
    Add(out, "== %dth GROUP: %.67s, %lu \r\n", ++index, g->szName, static_cast<unsigned long>(g->dwGroupId));
    int m = 0;
    for (const TRosterMember* member = g->pChild; member != nullptr; member = member->pNext) {
      const bool hidden = IsUnlinkedRosterItem(*member);
      if (hidden && !with_hidden) continue;
      Add(out, "    %dth MEMBER: name = %.63s, jid = %s, subscription = %s, ask = %s%s, member id = %u \r\n", ++m,
          member->szName, NamedJidText(data, member->jid).c_str(), GetSubscriptionName(member->dwSubscription),
          GetAskName(member->dwAsk), hidden ? "(IGNORED)" : "", static_cast<unsigned>(member->dwMemberId));
    }
  }
}

// DMS members are stored in blocks that have nothing to do with their group, so every block is
// scanned again for each group and members are matched by dwGroupId.
void AddDmsGroups(CJingleData* data, std::string* out) {
  int index = 0;
  for (const TDmsGroup* g : data->m_vDmsGroups) {
    Add(out, "%dth DMS group[%.67s, sn: %lu, parent id: %lu ]: \r\n", ++index, g->szName,
        static_cast<unsigned long>(g->dwGroupId), static_cast<unsigned long>(g->dwParentId));
    int m = 0;
    for (const std::vector<TDmsMember*>& block : data->m_vDmsMembers) {
      for (const TDmsMember* member : block) {
        if (member->dwGroupId != g->dwGroupId) continue;
        TJidRecord jid = {};
        Str2Jid(member->szJid, &jid);
        // strnlen bounds the copy to the field, so a JID that fills szJid without a terminator is
        // still read correctly.
        std::string text(member->szJid, strnlen(member->szJid, sizeof(member->szJid)));
        if (const std::string name = data->GetDisplayName(jid); !name.empty()) text += "(" + name + ")";
        // abyInfo is a byte field that carries the member's name as text; RosterMemberRecord fills
        // it from szName in the same way.
        const char* member_name = reinterpret_cast<const char*>(member->abyInfo);
        Add(out, "    %dth DMS member: %s, sn: %lu, name = %.67s \r\n", ++m, text.c_str(),
            static_cast<unsigned long>(member->dwSerial), member_name);
      }
    }
  }
}

}  // namespace
}  // namespace jingle_data_debug

using namespace jingle_data_debug;

void CJingleData::PrintDebugInfo(uint64_t sections, const TJidRecord* filter) {
  JAutoLock lock;
  const TLoginSettings& l = impl_->login;
  std::string out = "============= DEBUG INFO =================== \r\n";
  // The count is 1 while a worker exists and 0 otherwise.
  Add(&out, "pipe count = %d \r\n\r\n", impl_->worker != nullptr ? 1 : 0);
  Add(&out, "READY FLAG = %s \r\n\r\n", BoolText(impl_->ready != 0));
  Add(&out, "enterprise name = %s \r\n\r\n", impl_->enterprise_name);
  Add(&out, "whether to be notified to quit chatroom = %s \r\n\r\n", BoolText(impl_->notify_quit_chatroom != 0));
  Add(&out, "chatroom total = %d \r\n\r\n", static_cast<int>(m_Rooms.size()));
  Add(&out, "jid = %s@%s/%s, default save path = %s, groupchat pic save path = %s, config path = %s \r\n\r\n",
      l.szUserName, l.szDomain, l.szResource, l.szDefaultSavePath, l.szGroupChatPicPath, l.szConfigPath);

  if (sections & kSectionRoster) AddRosterGroups(this, true, &out);
  if (sections & kSectionRosterShown) AddRosterGroups(this, false, &out);

  if (sections & kSectionContacts) {
    std::string filter_text = filter != nullptr ? JidText(*filter) : std::string();
    int index = 0;
    for (const TMemberGroup* group : m_vMemberGroups) {
      std::string jid = JidText(group->jid);
      // The filter is a substring test on the formatted JID, so a bare JID also selects texts that
      // merely contain it. It runs before the display name is appended, which keeps names from
      // matching. A null filter gives an empty text and lets every contact through.
      if (!filter_text.empty() && jid.find(filter_text) == std::string::npos) continue;
      if (group->szDisplayName[0] != '\0') jid += std::string("(") + group->szDisplayName + ")";
      Add(&out, "== %dth MemberGroup: %s, from char state = %s, to char state = %s \r\n", ++index, jid.c_str(),
          GetChatStateName(group->dwChatStateFrom), GetChatStateName(group->dwChatStateTo));
      int r = 0;
      for (const TResourceEntry* res : group->resources) {
        char version[32];
        IpToStr(version, sizeof(version), static_cast<uint32_t>(res->dwVersion));
        Add(&out,
            "    %dth STATUS: resource = %.63s, presence = %s, file = %s, audio = %s, video = %s, call = %s, "
            "version = %s, unsubscribed = %s, temp subscribed = %s, file-share-v2 = %s, utf8 = %s \r\n",
            ++r, res->szResource, GetPresenceName(res->nPresence), BoolText(res->bShareV1), BoolText(res->bAudio),
            BoolText(res->bVideo), BoolText(res->bCall), version, BoolText(res->bUnsubscribed),
            BoolText(res->bTempSubscribed), BoolText(res->bShareV2), BoolText(res->bUtf8));
      }
    }
  }

  if (sections & kSectionRooms) {
    int index = 0, persistent = 0, temporary = 0;
    for (const TRoomRecord* room : m_Rooms) {
      Add(&out, "== %dth CHATROOM: %.63s@%.63s \r\n", ++index, room->roomJid.node, room->roomJid.domain);
      Add(&out, "    room name = %.131s, state = %s, affiliation = %s, re-enter = %s \r\n", room->szRoomName,
          GetRoomStateName(room->dwState), GetAffiliationName(room->nAffiliation), BoolText(room->bReEnter));
      // The kind is tested before the persistent flag, so rooms of kind 1 or 2 raise neither the
      // persistent nor the temporary counter.
      if (room->dwKind == 1) {
        Add(&out, "    h323 meeting room \r\n");
      } else if (room->dwKind == 2) {
        Add(&out, "    status push room \r\n");
      } else if (room->bPersistent) {
        Add(&out, "    %dth persistent room \r\n", ++persistent);
      } else {
        Add(&out, "    %dth temporary room \r\n", ++temporary);
      }
      Add(&out, "    push delay msg count = %lu \r\n", static_cast<unsigned long>(room->dwDelivered));
      int p = 0;
      for (const TRoomParticipant* part : room->participants) {
        Add(&out, "    %dth participant: %s, affiliation = %s, presence = %s, audio = %s, video = %s, call = %s, "
            "ignore = %s \r\n",
            ++p, JidText(part->jid).c_str(), GetAffiliationName(part->nAffiliation),
            GetPresenceName(static_cast<int32_t>(part->dwPresence)), BoolText(part->bAudio), BoolText(part->bVideo),
            BoolText(part->bCall), BoolText(part->bIgnore));
      }
      // Second pass over the stored member list, for those who are not in the room now. With three
      // participants and five members, three of whom match a participant by bare JID, the
      // remaining two are printed as participants 4 and 5, since p runs on.
      for (const TRoomMemberItem* member : room->members) {
        bool present = false;
        for (const TRoomParticipant* part : room->participants) present = present || IsSameBareJid(part->jid, member->jid);
        if (present) continue;
        bool quit = false;
        // A member found in noReinvite is marked as having asked to quit rather than as plainly
        // offline.
        for (const TJidRecord* j : room->noReinvite) quit = quit || IsSameBareJid(*j, member->jid);
        Add(&out, "    %dth participant: %s, affiliation = %s %s \r\n", ++p, JidText(member->jid).c_str(),
            GetAffiliationName(member->nAffiliation), quit ? "(offline, query to quit)" : "(offline)");
      }
    }
  }

  if (sections & kSectionDms) AddDmsGroups(this, &out);

  if ((sections & kSectionCustomCfg) && m_pCustomCfg != nullptr) {
    // Next() takes no position, so the configuration object keeps the place of the walk itself.
    // Starting another First() inside this loop would disturb it.
    for (const TCustomCfgItem* item = m_pCustomCfg->First(); item != nullptr; item = m_pCustomCfg->Next()) {
      Add(&out, " %s:[%s] \r\n", item->szName, item->szValue);
    }
  }

  out += "============= END OF DEBUG INFO ============= \r\n";
  // The text goes out in a single call, with the lock still held. If no print function is
  // registered, the finished dump is dropped.
  if (PfnXmppPrintOutput print = XmppPrintOutput()) print(out.c_str());
}
