// ChatroomsModel: the members of each room and the number of them online.
// The IM service's member notices add, update and remove members; a change
// of presence moves the room's count by the difference it makes (a member
// is online below state 6); the room-details model follows the room it
// shows; the views get a hint when someone joins, leaves or is removed.
//
// A listed member record is never changed: a presence change replaces it
// with a changed copy, so the copies the readers hold stay as they were;
// the shown room's details row takes the new record.

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "chatcontacts.h"
#include "chatroomsmodel_internal.h"
#include "orb/chat/chatroominfomodel.h"
#include "orb/chat/chatroomsmodel.h"
#include "orb/chat/historymodel.h"
#include "orb/meeting/meetingrecords.h"
#include "orb/modelhelpers.h"
#include "orb/store/orgstore.h"

namespace orb {

using roomsinternal::fieldText;
using roomsinternal::format;
using roomsinternal::readRecord;

namespace {

constexpr int32_t kMemberOffline = 6;
// The most JIDs / roster items one record carries.
constexpr uint32_t kMemberListCapacity = 20;

bool memberIsOnline(int32_t state) { return state < kMemberOffline; }

// The count's change when a member goes from one state to another.
int64_t memberOnlineChange(int32_t from, int32_t to) {
  return static_cast<int64_t>(memberIsOnline(to) ? 1 : 0) - static_cast<int64_t>(memberIsOnline(from) ? 1 : 0);
}

// The user's own JID (an empty JID is nobody's).
bool memberIsLoginJid(const std::string& jid) { return !jid.empty() && jid == OrbModel::getLoginUserJid(); }

bool memberFlag(int32_t flag) { return (flag & 0xFF) != 0; }

// The room-details row of a member: the organization user of its JID as a
// contact (an empty contact when none is stored), paired with the member.
MemberDetailDataPtr memberOrganizationRow(const MemberDataPtr& member) {
  auto detail = std::make_shared<MemberDetailData>();
  const std::string jid = member->jid.value_or(std::string());
  std::optional<OrganizationUserData> user;
  if (!jid.empty()) user = OrganizationUserEntityController::selectOrganizationUserByJid(jid);
  detail->setContactData(user ? chatcontacts::OfOrganizationUser(*user) : std::make_shared<ContactData>());
  detail->setIsFriend(user.has_value());
  detail->setIsSelf(member->isSelf);
  detail->setMemberData(member);
  return detail;
}

// The details model's refresh, after the changes handed to it before.
void raiseDetailsUpdate(const std::shared_ptr<ChatroomInfoModel>& info) {
  if (!info) return;
  info->perform([](UserInformationModel& m) { static_cast<ChatroomInfoModel&>(m).chatroomInfoUpdateBlock.raise(); });
}

// The shown room's row of the member follows its new presence: the row is
// placed again with the member's new record and the row's contact.
void replaceMemberDetailRow(const std::shared_ptr<ChatroomInfoModel>& info, const MemberDataPtr& member) {
  if (!info || !member || !member->jid) return;
  const std::string& jid = *member->jid;
  for (const MemberDetailDataPtr& row : info->membersInformationArray()) {
    const MemberDataPtr shown = row ? row->memberData() : nullptr;
    if (!shown || shown->jid != member->jid) continue;
    auto fresh = std::make_shared<MemberDetailData>();
    fresh->setContactData(row->contactData());
    fresh->setIsFriend(row->isFriend());
    fresh->setIsSelf(row->isSelf());
    fresh->setMemberData(member);
    info->deleteMemberInformationByJid(jid);
    info->addMemberDetailData(std::move(fresh));
    raiseDetailsUpdate(info);
    return;
  }
}

// Takes the room off the rooms waiting for the user's own member record:
// true when it was there (the welcome hint is due). Under the lock.
bool takeWelcomeDue(std::optional<std::vector<std::string>>& waiting, const std::string& roomId) {
  if (!waiting) return false;
  auto it = std::find(waiting->begin(), waiting->end(), roomId);
  if (it == waiting->end()) return false;
  waiting->erase(it);
  return true;
}

}  // namespace

// ---- members and counts

void ChatroomsModel::translateImMultiChatMemberInfoEx(const TImMultiChatMemberInfoEx_Api& info, MemberData& member) {
  member.jid = fieldText(info.achNo);
  member.roomId = fieldText(info.tRoomid);
  member.isCreator = memberFlag(info.bOwner);
  member.isSelf = memberFlag(info.bSelf);
  member.state = NovadeskFunction::translateContactState(info.emMaxstate);
  member.deviceType = NovadeskFunction::translateDeviceType(info.emMttype);
}

int64_t ChatroomsModel::setChatroomMemberData(const TImMultiChatMemberInfoEx_Api& info, const std::string& roomId) {
  auto fresh = std::make_shared<MemberData>();
  translateImMultiChatMemberInfoEx(info, *fresh);
  const std::string jid = fresh->jid.value_or(std::string());
  bool added = false;
  bool welcome = false;
  MemberDataPtr moved;  // a known member whose presence changed
  const int64_t change = write([&](State& s) -> int64_t {
    ChatMembers& members = s.chatroomMembersDictionary[roomId];
    auto it = members.find(jid);
    if (it != members.end() && it->second) {
      auto updated = std::make_shared<MemberData>(*it->second);
      const int32_t before = updated->state;
      updated->state = fresh->state;
      updated->deviceType = fresh->deviceType;
      if (before != updated->state) moved = updated;
      it->second = std::move(updated);
      return memberOnlineChange(before, fresh->state);
    }
    members[jid] = fresh;
    added = true;
    welcome = fresh->isSelf && !fresh->isCreator && takeWelcomeDue(s.chatroomNewNotCreatorArray, roomId);
    return memberIsOnline(fresh->state) ? 1 : 0;
  });
  if (added && infoModelShowsRoom(roomId)) {
    if (std::shared_ptr<ChatroomInfoModel> info = chatroomInfoModel()) {
      info->addMemberDetailData(memberOrganizationRow(fresh));
      raiseDetailsUpdate(info);
    }
  }
  if (moved && infoModelShowsRoom(roomId)) replaceMemberDetailRow(chatroomInfoModel(), moved);
  if (welcome) chatroomHintStringBlock_.raise(roomId, jid, true, false, true);
  return change;
}

int64_t ChatroomsModel::updateChatroomMemberState(const TImMultiChatMemberInfoEx_Api& info, const std::string& roomId) {
  const std::string jid = fieldText(info.achNo);
  const int32_t state = NovadeskFunction::translateContactState(info.emMaxstate);
  const int32_t deviceType = NovadeskFunction::translateDeviceType(info.emMttype);
  MemberDataPtr moved;  // presence changed
  const int64_t change = write([&](State& s) -> int64_t {
    auto room = s.chatroomMembersDictionary.find(roomId);
    if (room == s.chatroomMembersDictionary.end()) return 0;
    auto it = room->second.find(jid);
    if (it == room->second.end() || !it->second) return 0;
    auto updated = std::make_shared<MemberData>(*it->second);
    const int32_t before = updated->state;
    updated->state = state;
    updated->deviceType = deviceType;
    if (before != state) moved = updated;
    it->second = std::move(updated);
    return memberOnlineChange(before, state);
  });
  if (moved && infoModelShowsRoom(roomId)) replaceMemberDetailRow(chatroomInfoModel(), moved);
  return change;
}

int64_t ChatroomsModel::deleteMemberByRoomId(const std::string& roomId, const std::string& jid) {
  return write([&](State& s) -> int64_t {
    auto room = s.chatroomMembersDictionary.find(roomId);
    if (room == s.chatroomMembersDictionary.end()) return 0;
    auto it = room->second.find(jid);
    if (it == room->second.end()) return 0;
    const bool wasOnline = it->second && memberIsOnline(it->second->state);
    room->second.erase(it);
    return wasOnline ? -1 : 0;
  });
}

void ChatroomsModel::addOnlineNumber(int64_t change, std::string roomId) {
  onQueue([change, roomId = std::move(roomId)](ChatroomsModel& m) {
    m.write([&](State& s) {
      auto it = s.onlineNumberDictionary.find(roomId);
      if (it == s.onlineNumberDictionary.end()) {
        s.onlineNumberDictionary.emplace(roomId, change > 0 ? static_cast<uint64_t>(change) : 0);
        return;
      }
      const int64_t now = static_cast<int64_t>(it->second) + change;
      it->second = now > 0 ? static_cast<uint64_t>(now) : 0;
    });
  });
}

void ChatroomsModel::deleteOnlineNumberByRoomId(std::string roomId) {
  onQueue([roomId = std::move(roomId)](ChatroomsModel& m) {
    m.write([&](State& s) { s.onlineNumberDictionary.erase(roomId); });
  });
}

void ChatroomsModel::clearOnlineNumberByRoomId(std::string roomId) {
  onQueue([roomId = std::move(roomId)](ChatroomsModel& m) {
    m.write([&](State& s) { s.onlineNumberDictionary[roomId] = 0; });
  });
}

void ChatroomsModel::clearAllOnlineNumber() {
  onQueue([](ChatroomsModel& m) {
    m.write([](State& s) {
      for (auto& entry : s.onlineNumberDictionary) entry.second = 0;
    });
  });
}

void ChatroomsModel::setChatroomMembersOffline() {
  onQueue([](ChatroomsModel& m) {
    m.write([](State& s) {
      for (const std::shared_ptr<const ChatroomData>& room : s.chatroomsArray) {
        if (!room) continue;
        auto members = s.chatroomMembersDictionary.find(room->roomId.value_or(std::string()));
        if (members == s.chatroomMembersDictionary.end()) continue;
        for (auto& entry : members->second) {
          if (!entry.second || entry.second->state == kMemberOffline) continue;
          auto offline = std::make_shared<MemberData>(*entry.second);
          offline->state = kMemberOffline;
          entry.second = std::move(offline);
        }
      }
    });
  });
}

// ---- the member notices and answers (on the queue)

void ChatroomsModel::countMemberChange(int64_t change, const std::string& roomId) {
  if (change == 0) return;
  addOnlineNumber(change, roomId);
  chatroomsUpdateBlock_.raise();
}

bool ChatroomsModel::holdsMember(const std::string& roomId, const std::string& jid) const {
  return read([&](const State& s) {
    auto members = s.chatroomMembersDictionary.find(roomId);
    return members != s.chatroomMembersDictionary.end() && members->second.count(jid) != 0;
  });
}

void ChatroomsModel::dropOtherMember(const std::string& roomId, const std::string& jid) {
  const int64_t change = deleteMemberByRoomId(roomId, jid);
  if (change != 0) addOnlineNumber(change, roomId);
  // The details view of the room drops the member too.
  if (!infoModelShowsRoom(roomId)) return;
  if (std::shared_ptr<ChatroomInfoModel> details = chatroomInfoModel()) {
    details->deleteMemberInformationByJid(jid);
    raiseDetailsUpdate(details);
  }
}

void ChatroomsModel::dropRoomForUser(const std::string& roomId) {
  deleteChatroomByRoomId(roomId, false);
  deleteOnlineNumberByRoomId(roomId);
  removeAllChatroomMemberArrayByRoomId(roomId);
}

void ChatroomsModel::imMulitChatAddMemberNotify(const Note& note) {
  logLine("imMulitChatAddMemberNotify");
  // The notice's first word carries the IM handle: none, no notice.
  if (roomsinternal::imCommError(note) == 0) return;
  TImMultiChatMemberInfoEx_Api info;
  (void)readRecord(note, "TImMultiChatMemberInfoEx_Api", &info);
  const std::string roomId = fieldText(info.tRoomid);
  countMemberChange(setChatroomMemberData(info, roomId), roomId);
}

void ChatroomsModel::imMulitChatMemberStatusChange(const Note& note) {
  logLine("imMulitChatMemberStatusChange");
  TImMultiChatMemberInfoEx_Api info;
  (void)readRecord(note, "TImMultiChatMemberInfoEx_Api", &info);
  const std::string roomId = fieldText(info.tRoomid);
  countMemberChange(updateChatroomMemberState(info, roomId), roomId);
}

void ChatroomsModel::imMulitChatMemberLeave(const Note& note) {
  logLine("imMulitChatMemberLeave");
  TImMultiChatMemberInfoEx_Api info;
  (void)readRecord(note, "TImMultiChatMemberInfoEx_Api", &info);
  const std::string roomId = fieldText(info.tRoomid);
  const std::string jid = fieldText(info.achNo);
  const std::shared_ptr<const ChatroomData> room = selectChatroomByRoomId(roomId);

  if (room && room->isPersistent) {
    // A persistent room keeps the member: only its presence changes.
    countMemberChange(updateChatroomMemberState(info, roomId), roomId);
    if (!holdsMember(roomId, jid)) chatroomHintStringBlock_.raise(roomId, jid, false, true, false);
    return;
  }

  if (info.bSelf != 0 || memberIsLoginJid(jid)) {
    deleteChatroomByRoomId(roomId, false);
    deleteOnlineNumberByRoomId(roomId);
  } else {
    dropOtherMember(roomId, jid);
  }
  chatroomsUpdateBlock_.raise();
}

void ChatroomsModel::imChatroomRosterItemsAdd(const Note& note) {
  logLine("imChatroomRosterItemsAdd");
  TImMultiChatRosterItemList_Api list;
  (void)readRecord(note, "TImMultiChatRosterItemList_Api", &list);
  const std::string roomId = fieldText(list.tRoomid);
  const uint32_t count = std::min(list.dwArrayNum, kMemberListCapacity);

  // New roster members start offline: no count changes.
  struct Added {
    MemberDataPtr member;
    bool welcome = false;
  };
  std::vector<Added> added;
  write([&](State& s) {
    ChatMembers& members = s.chatroomMembersDictionary[roomId];
    for (uint32_t i = 0; i < count; ++i) {
      const TImMultiChatRosterItem_Api& item = list.atArray[i];
      const std::string jid = fieldText(item.achNo);
      if (members.count(jid) != 0) continue;
      auto member = std::make_shared<MemberData>();
      member->jid = jid;
      member->roomId = roomId;
      member->isCreator = item.bOwner != 0;
      member->isSelf = item.bSelf != 0;
      member->state = kMemberOffline;
      member->deviceType = 0;
      members[jid] = member;
      const bool welcome =
          member->isSelf && !member->isCreator && takeWelcomeDue(s.chatroomNewNotCreatorArray, roomId);
      added.push_back({std::move(member), welcome});
    }
  });

  std::shared_ptr<ChatroomInfoModel> details = infoModelShowsRoom(roomId) ? chatroomInfoModel() : nullptr;
  for (const Added& a : added) {
    if (details) {
      details->addMemberDetailData(memberOrganizationRow(a.member));
      raiseDetailsUpdate(details);
    }
    if (a.welcome) chatroomHintStringBlock_.raise(roomId, a.member->jid.value_or(std::string()), true, false, true);
  }
  chatroomsUpdateBlock_.raise();
}

void ChatroomsModel::imChatroomRosterItemsDel(const Note& note) {
  logLine("imChatroomRosterItemsDel");
  TImMultiChatRosterItemList_Api list;
  (void)readRecord(note, "TImMultiChatRosterItemList_Api", &list);
  const std::string roomId = fieldText(list.tRoomid);
  const uint32_t count = std::min(list.dwArrayNum, kMemberListCapacity);

  for (uint32_t i = 0; i < count; ++i) {
    const TImMultiChatRosterItem_Api& item = list.atArray[i];
    const std::string jid = fieldText(item.achNo);
    if (item.bSelf == 0 && !memberIsLoginJid(jid)) {
      const int64_t change = deleteMemberByRoomId(roomId, jid);
      if (change != 0) addOnlineNumber(change, roomId);
      if (infoModelShowsRoom(roomId)) {
        if (std::shared_ptr<ChatroomInfoModel> details = chatroomInfoModel()) details->deleteMemberInformationByJid(jid);
      }
      chatroomHintStringBlock_.raise(roomId, jid, false, false, false);
    } else {
      // The user was taken off the room.
      dropRoomForUser(roomId);
    }
  }
  chatroomsUpdateBlock_.raise();
  if (infoModelShowsRoom(roomId)) raiseDetailsUpdate(chatroomInfoModel());
}

void ChatroomsModel::imMulitChatAddMemberResponse(const Note& note) {
  logLine("imMulitChatAddMemberResponse");
  TImComm_Api comm;
  (void)readRecord(note, "TImComm_Api", &comm);
  if (comm.dwErrID != 0) {
    logLine(format("imMulitChatAddMemberResponse:fail = %d", static_cast<int>(comm.dwErrID)));
    return;
  }
  logLine("imMulitChatAddMemberResponse:success");
  TImMultiChatMemberInfo_Api list;
  (void)readRecord(note, "TImMultiChatMemberInfo_Api", &list);
  const std::string roomId = fieldText(list.tRoomid);
  // The members themselves arrive with the member notices; only the
  // details view of the room is told here.
  if (!infoModelShowsRoom(roomId)) return;
  std::shared_ptr<ChatroomInfoModel> details = chatroomInfoModel();
  if (!details) return;
  const std::shared_ptr<const ChatroomData> shown = details->chatroomData();
  const bool ownsRoom = shown && shown->isCreator;
  const uint32_t count = std::min(list.tNolist.dwArrayCount, kMemberListCapacity);
  for (uint32_t i = 0; i < count; ++i) {
    const std::string jid = fieldText(list.tNolist.atArray[i]);
    if (jid.empty()) continue;
    chatcontacts::MemberContact found = chatcontacts::ForMemberJid(jid);
    auto member = std::make_shared<MemberData>();
    member->roomId = roomId;
    member->jid = jid;
    member->isSelf = memberIsLoginJid(jid);
    member->isCreator = ownsRoom && member->isSelf;
    member->state = static_cast<int32_t>(found.contact->state.value_or(0));
    auto detail = std::make_shared<MemberDetailData>();
    detail->setContactData(found.contact);
    detail->setIsFriend(found.isFriend);
    detail->setIsSelf(member->isSelf);
    detail->setMemberData(member);
    details->addMemberDetailData(std::move(detail));
    chatroomHintStringBlock_.raise(roomId, jid, true, false, true);
  }
  raiseDetailsUpdate(details);
}

void ChatroomsModel::imMulitChatDelMemberResponse(const Note& note) {
  logLine("imMulitChatDelMemberResponse");
  TImComm_Api comm;
  (void)readRecord(note, "TImComm_Api", &comm);
  if (comm.dwErrID != 0) {
    logLine(format("imMulitChatDelMemberResponse:fail = %d", static_cast<int>(comm.dwErrID)));
    return;
  }
  logLine("imMulitChatDelMemberResponse:success");
  TImMultiChatMemberInfo_Api list;
  (void)readRecord(note, "TImMultiChatMemberInfo_Api", &list);
  const std::string roomId = fieldText(list.tRoomid);
  const uint32_t count = std::min(list.tNolist.dwArrayCount, kMemberListCapacity);
  const bool shown = infoModelShowsRoom(roomId);
  std::shared_ptr<ChatroomInfoModel> details = shown ? chatroomInfoModel() : nullptr;
  for (uint32_t i = 0; i < count; ++i) {
    const std::string jid = fieldText(list.tNolist.atArray[i]);
    if (memberIsLoginJid(jid)) {
      if (std::shared_ptr<HistoryModel> history = historyModel()) history->updateHistoryListWhenChatroomQuited(roomId);
      chatroomHintStringBlock_.raise(roomId, jid, false, true, false);
    }
    const int64_t change = deleteMemberByRoomId(roomId, jid);
    if (change != 0) addOnlineNumber(change, roomId);
    if (details) details->deleteMemberInformationByJid(jid);
  }
  chatroomsUpdateBlock_.raise();
  if (details) raiseDetailsUpdate(details);
}

void ChatroomsModel::imMulitChatDelMemberNotify(const Note& note) {
  logLine("imMulitChatDelMemberNotify");
  TImMultiChatMemberInfoEx_Api info;
  (void)readRecord(note, "TImMultiChatMemberInfoEx_Api", &info);
  const std::string roomId = fieldText(info.tRoomid);
  const std::string jid = fieldText(info.achNo);

  if (info.bOwner != 0 || info.bSelf != 0 || memberIsLoginJid(jid)) {
    // The room is gone for the user.
    if (holdsMember(roomId, jid)) {
      if (std::shared_ptr<HistoryModel> history = historyModel()) history->updateHistoryListWhenChatroomRemoved(roomId);
      chatroomHintStringBlock_.raise(roomId, jid, false, false, false);
    }
    dropRoomForUser(roomId);
  } else {
    dropOtherMember(roomId, jid);
    chatroomHintStringBlock_.raise(roomId, jid, false, false, false);
  }
  chatroomsUpdateBlock_.raise();
}

void ChatroomsModel::chatroomsChangeWhenImDisconnect(const Note&) {
  logLine("chatroomsChangeWhenImDisconnect");
  // Rooms and members stay; everyone reads offline until presence returns.
  setChatroomMembersOffline();
  clearAllOnlineNumber();
  // The shown room's rows take the offline records.
  if (std::shared_ptr<ChatroomInfoModel> details = chatroomInfoModel()) {
    const std::shared_ptr<const ChatroomData> shown = details->chatroomData();
    const std::string roomId = shown ? shown->roomId.value_or(std::string()) : std::string();
    if (shown && selectChatroomByRoomId(roomId)) {
      const ChatMembers members = selectMembersByChatroomId(roomId);
      for (const MemberDetailDataPtr& row : details->membersInformationArray()) {
        const MemberDataPtr member = row ? row->memberData() : nullptr;
        if (!member || !member->jid) continue;
        auto held = members.find(*member->jid);
        if (held != members.end() && held->second && held->second != member) replaceMemberDetailRow(details, held->second);
      }
    }
  }
  chatroomsUpdateBlock_.raise();
}

}  // namespace orb
