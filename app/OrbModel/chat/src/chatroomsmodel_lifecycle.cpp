// ChatroomsModel: a room's life. The user's requests (dissolve, leave,
// rename) go out at once; the list changes only when the IM service's
// answers and notices arrive: a room the user created, a room someone else
// brought the user into, a dissolved room, the user's quit, a new name, an
// invitation declined.

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "chatroomsmodel_internal.h"
#include "orb/chat/chatroominfomodel.h"
#include "orb/chat/chatroomsmodel.h"
#include "orb/chat/historymodel.h"
#include "orb/pinyin.h"

namespace orb {

using roomsinternal::copyField;
using roomsinternal::fieldText;
using roomsinternal::format;
using roomsinternal::imCtrl;
using roomsinternal::readRecord;

namespace {

// A meeting's room: of the meeting kind and not persistent.
bool isMeetingRoomRecord(const TImMultiChatCreateInfo_Api& info) {
  return info.emMultichattype == 2 && info.bPersistent == 0;
}

// The room record of a create answer or notice: an event without it reads
// as an ordinary room with empty texts.
TImMultiChatCreateInfo_Api readRoomCreateInfo(const mtc::platform::Notification& note) {
  TImMultiChatCreateInfo_Api info;
  if (!readRecord(note, "TImMultiChatCreateInfo_Api", &info)) {
    std::memset(static_cast<void*>(&info), 0, sizeof info);
    info.emMultichattype = 1;
  }
  return info;
}

TImComm_Api readLifecycleComm(const mtc::platform::Notification& note) {
  TImComm_Api comm;
  (void)readRecord(note, "TImComm_Api", &comm);
  return comm;
}

// The room id of a TRoomId_Api record ("" when missing).
std::string readLifecycleRoomId(const mtc::platform::Notification& note) {
  TRoomId_Api id;
  (void)readRecord(note, "TRoomId_Api", &id);
  return fieldText(id.achRoomId);
}

}  // namespace

// ---- requests

void ChatroomsModel::destroyChatroomWithChatroomData(const ChatroomData& room) {
  onQueue([room](ChatroomsModel&) {
    TRoomId_Api id;
    std::memset(static_cast<void*>(&id), 0, sizeof id);
    copyField(id.achRoomId, room.roomId.value_or(std::string()));
    if (CImCtrl* im = imCtrl()) (void)im->ImMulitChatDestroyReq(OrbModel::getImHandle(), room.clientId, &id);
  });
}

void ChatroomsModel::quitChatroomWithChatroomData(const ChatroomData& room) {
  onQueue([room](ChatroomsModel&) {
    CImCtrl* im = imCtrl();
    if (im == nullptr) return;
    if (room.isPersistent) {
      // Leaving a persistent room takes the user's own JID off its members.
      TImMultiChatMemberInfo_Api info;
      std::memset(static_cast<void*>(&info), 0, sizeof info);
      info.dwSessionid = room.sessionId;
      info.tNolist.dwArrayCount = 1;
      copyField(info.tNolist.atArray[0], OrbModel::getLoginUserJid());
      copyField(info.tRoomid, room.roomId.value_or(std::string()));
      (void)im->ImMulitChatDelMemberReq(OrbModel::getImHandle(), &info);
      return;
    }
    TRoomId_Api id;
    std::memset(static_cast<void*>(&id), 0, sizeof id);
    copyField(id.achRoomId, room.roomId.value_or(std::string()));
    (void)im->ImMulitChatQuitReq(OrbModel::getImHandle(), room.clientId, &id);
  });
}

void ChatroomsModel::modifyChatroomName(std::string name, const ChatroomData& room) {
  onQueue([name = std::move(name), room](ChatroomsModel&) {
    TImChatRoomInfo_Api info;
    std::memset(static_cast<void*>(&info), 0, sizeof info);
    info.dwSessionid = room.sessionId;
    copyField(info.achChatname, name);
    copyField(info.tRoomid, room.roomId.value_or(std::string()));
    if (CImCtrl* im = imCtrl()) (void)im->ImSetChatroomReq(OrbModel::getImHandle(), &info);
  });
}

void ChatroomsModel::translateImMultiChatCreateInfo(const TImMultiChatCreateInfo_Api& info, ChatroomData& room) {
  room.roomId = fieldText(info.achRoomid);
  room.chatName = fieldText(info.achChatname);
  room.chatNamePinYin = PinyinMatchUtil::chineseNameToPinYin(*room.chatName);
  room.sessionId = info.dwSessionid;
  room.isPersistent = (info.bPersistent & 0xFF) != 0;
  room.isCreator = (info.bOwner & 0xFF) != 0;
  room.clientId = info.dwClientid;
  room.chatroomType = info.emMultichattype;
  if (info.emMultichattype == 2) room.meetingE164 = fieldText(info.achConfe164);
}

// ---- the IM service's answers and notices (on the queue)

void ChatroomsModel::imMulitChatCreateResponse(const Note& note) {
  logLine("ChatroomsModel:imMulitChatCreateResponse");
  const TImComm_Api comm = readLifecycleComm(note);
  if (comm.dwErrID != 0) {
    logLine(format("ChatroomsModel:imMulitChatCreateResponse:fail=%d", static_cast<int>(comm.dwErrID)));
    createChatroomFailBlock_.raise(comm.dwErrID);
    return;
  }
  logLine("ChatroomsModel:imMulitChatCreateResponse:success");
  const TImMultiChatCreateInfo_Api record = readRoomCreateInfo(note);
  auto made = std::make_shared<ChatroomData>();
  translateImMultiChatCreateInfo(record, *made);
  const std::shared_ptr<const ChatroomData> room = made;
  const std::string roomId = room->roomId.value_or(std::string());
  const bool meetingRoom = isMeetingRoomRecord(record);

  if (meetingRoom) {
    // The meeting's room lives beside the list, as the current meeting's.
    OrbModel::setMeetingChatroomId(roomId);
    OrbModel::setMeetingChatroomData(room);
  } else {
    // The details view shows the new room with the members already
    // reported (the user's own member notice may come before this answer).
    if (std::shared_ptr<ChatroomInfoModel> info = chatroomInfoModel()) {
      info->removeAllChatroomMember();
      info->initWithChatroom(room, selectMembersByChatroomId(roomId));
    }
    addChatroom(room);
    addOnlineNumber(0, roomId);
  }
  write([&](State& s) { (void)s.chatroomMembersDictionary.try_emplace(roomId); });
  chatroomsUpdateBlock_.raise();

  if (meetingRoom) {
    if (std::shared_ptr<HistoryModel> history = historyModel()) history->updateHistoryListWhenCreateMeetingChatroom(*room);
    chatroomHintStringBlock_.raise(roomId, OrbModel::getLoginUserJid(), true, false, false);
  } else {
    newChatroomBlock_.raise(room, selectOnlineNumberByChatroomData(*room), selectMembersByChatroomId(roomId));
  }
}

void ChatroomsModel::imMulitChatCreateNotify(const Note& note) {
  logLine("imMulitChatCreateNotify");
  const TImMultiChatCreateInfo_Api record = readRoomCreateInfo(note);
  auto made = std::make_shared<ChatroomData>();
  translateImMultiChatCreateInfo(record, *made);
  const std::shared_ptr<const ChatroomData> room = made;
  const std::string roomId = room->roomId.value_or(std::string());

  addChatroom(room);
  addOnlineNumber(0, roomId);
  // The user's own member record for the room raises the welcome hint; the
  // IM service may have reported it before this notice: then it is due now.
  const std::optional<std::string> welcomed = write([&](State& s) -> std::optional<std::string> {
    auto members = s.chatroomMembersDictionary.find(roomId);
    if (members != s.chatroomMembersDictionary.end()) {
      for (const auto& [jid, member] : members->second) {
        if (member && member->isSelf && !member->isCreator) return jid;
      }
    }
    if (!s.chatroomNewNotCreatorArray) s.chatroomNewNotCreatorArray.emplace();
    s.chatroomNewNotCreatorArray->push_back(roomId);
    return std::nullopt;
  });
  chatroomsUpdateBlock_.raise();
  if (std::shared_ptr<HistoryModel> history = historyModel()) history->updateHistoryListWhenJoinChatroom(*room);
  if (room->chatroomType != 2) chatroomNotCreatorBlock_.raise(room, false, false, room->chatroomType, true);
  if (welcomed) chatroomHintStringBlock_.raise(roomId, *welcomed, true, false, true);
}

void ChatroomsModel::imMulitChatDestroyResponse(const Note& note) {
  logLine("imMulitChatDestroyResponse");
  // The room goes only when the dissolve notice comes.
  (void)readLifecycleComm(note);
}

void ChatroomsModel::imMulitChatDestroyNotify(const Note& note) {
  logLine("imMulitChatDestroyNotify");
  if (readLifecycleComm(note).dwErrID != 0) return;
  const std::string roomId = readLifecycleRoomId(note);
  deleteChatroomByRoomId(roomId, true);
  deleteOnlineNumberByRoomId(roomId);
  removeAllChatroomMemberArrayByRoomId(roomId);
  if (std::shared_ptr<HistoryModel> history = historyModel()) history->updateHistoryListWhenChatroomDestroyed(roomId);
  chatroomsUpdateBlock_.raise();
  chatroomInfoChangeBlock_.raise(roomId, true);
}

void ChatroomsModel::imMulitChatQuitResponse(const Note& note) {
  logLine("imMulitChatQuitResponse");
  if (readLifecycleComm(note).dwErrID != 0) return;
  const std::string roomId = readLifecycleRoomId(note);
  deleteChatroomByRoomId(roomId, false);
  deleteOnlineNumberByRoomId(roomId);
  write([&](State& s) { s.chatroomMembersDictionary.erase(roomId); });

  const std::shared_ptr<const ChatroomData> meeting = OrbModel::getMeetingChatroomData();
  if (!meeting || meeting->roomId.value_or(std::string()) != roomId) return;
  removeAllChatroomMemberArrayByRoomId(roomId);
  std::shared_ptr<HistoryModel> history = historyModel();
  if (meeting->isMeetingEnd) {
    chatroomNotCreatorBlock_.raise(meeting, true, true, meeting->chatroomType, false);
    if (history) history->updateHistoryListWhenChatroomDestroyed(roomId);
  } else {
    chatroomHintStringBlock_.raise(roomId, OrbModel::getLoginUserJid(), false, true, false);
    if (history) history->updateHistoryListWhenChatroomQuited(roomId);
  }
}

void ChatroomsModel::imNotifyRoomConfig(const Note& note) {
  logLine("imNotifyRoomConfig");
  TImChatRoomInfo_Api info;
  (void)readRecord(note, "TImChatRoomInfo_Api", &info);
  const std::string roomId = fieldText(info.tRoomid);
  const std::string name = fieldText(info.achChatname);
  // The current meeting's room is renamed through "MeetingChatroomNameChanged".
  if (roomId != OrbModel::getMeetingChatroomId()) {
    updateChatroomNameByRoomId(name, roomId);
    if (std::shared_ptr<HistoryModel> history = historyModel()) history->updateChatroomHistoryDataName(name, roomId);
  }
  chatroomsUpdateBlock_.raise();
  chatroomInfoChangeBlock_.raise(roomId, false);
}

void ChatroomsModel::imDeclineNotify(const Note& note) {
  logLine("imDeclineNotify");
  TDeclineInfo_Api info;
  (void)readRecord(note, "TDeclineInfo_Api", &info);
  chatroomAddMemberFailBlock_.raise(fieldText(info.achDeclineno));
}

}  // namespace orb
