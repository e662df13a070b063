// ChatroomsModel: the persistent rooms (the batches after an IM login, the
// requests that enter them again, the results per room) and the screened
// rooms (the screen results, the screened list, "ScreenedChatroom").

#include <algorithm>
#include <utility>

#include "chatroomsmodel_internal.h"
#include "orb/chat/chatmodel.h"
#include "orb/chat/chatroomsmodel.h"
#include "orb/pinyin.h"

namespace orb {

using roomsinternal::copyField;
using roomsinternal::fieldText;
using roomsinternal::format;
using roomsinternal::imCtrl;
using roomsinternal::readRecord;

namespace {

// Rooms per enter request: the size of the request's list.
constexpr size_t kEnterBatch = sizeof(TPersistentChatroomList_Api::atArray) / sizeof(TPersistentChatroomItem_Api);
// Room ids the screened list can hold.
constexpr size_t kScreenedMax = sizeof(TImScreenedChatrooms_Api::achRoomids) / sizeof(TImScreenedChatrooms_Api::achRoomids[0]);

bool sameRoom(const std::shared_ptr<const ChatroomData>& room, const std::string& roomId) {
  return room && room->roomId && *room->roomId == roomId;
}

}  // namespace

// ---- the persistent-room batches

void ChatroomsModel::imPersistentChatroomsNotify(const Note& note) {
  logLine("imPersistentChatroomsNotify");
  const uint64_t epoch = listEpoch_;
  std::weak_ptr<ChatroomsModel> weak = weakSelf();
  deps_.persistentQueue->run([weak, note, epoch] {
    // Read and translated here (the names' pinyin), applied on the model's queue.
    TPersistentChatroomList_Api list;
    (void)readRecord(note, "TPersistentChatroomList_Api", &list);
    logLine(format("imPersistentChatroomsNotify:tPersistentChatroomList.dwArraySize=%u", list.dwArrayNum));
    const size_t count = std::min<size_t>(list.dwArrayNum, kEnterBatch);
    std::vector<std::shared_ptr<const ChatroomData>> rooms;
    rooms.reserve(count);
    for (size_t i = 0; i < count; ++i) {
      auto room = std::make_shared<ChatroomData>();
      room->roomId = fieldText(list.atArray[i].achRoomid);
      room->chatName = fieldText(list.atArray[i].achChatname);
      room->chatNamePinYin = PinyinMatchUtil::chineseNameToPinYin(*room->chatName);
      room->isPersistent = true;
      rooms.push_back(std::move(room));
    }
    if (auto self = weak.lock()) {
      self->onQueue([rooms = std::move(rooms), epoch](ChatroomsModel& m) mutable {
        m.applyPersistentBatch(std::move(rooms), epoch);
      });
    }
  });
}

void ChatroomsModel::applyPersistentBatch(std::vector<std::shared_ptr<const ChatroomData>> rooms, uint64_t epoch) {
  if (epoch != listEpoch_) {
    logLine("imPersistentChatroomsNotify: a batch of the list before the last reset, dropped");
    return;
  }
  std::vector<std::string> added;
  write([&](State& s) {
    for (auto& room : rooms) {
      const std::string roomId = roomIdOf(*room);
      // Each room once: a batch repeating a listed room would add a row
      // that no enter result ever reaches.
      if (indexOfRoom(s.chatroomsArray, roomId) != kNotFound) continue;
      s.chatroomsArray.push_back(std::move(room));
      added.push_back(roomId);
    }
  });
  for (const std::string& roomId : added) addOnlineNumber(0, roomId);
}

void ChatroomsModel::imPersistentChatroomsNotifyFinish(const Note&) {
  logLine("imPersistentChatroomsNotifyFinish");
  const uint64_t epoch = listEpoch_;
  std::weak_ptr<ChatroomsModel> weak = weakSelf();
  // Behind every batch handed over before it.
  deps_.persistentQueue->run([weak, epoch] {
    if (auto self = weak.lock()) self->onQueue([epoch](ChatroomsModel& m) { m.finishPersistentBatches(epoch); });
  });
}

void ChatroomsModel::finishPersistentBatches(uint64_t epoch) {
  if (epoch != listEpoch_) {
    logLine("imPersistentChatroomsNotifyFinish: the end of the list before the last reset, dropped");
    return;
  }
  sortChatrooms();
  const ChatroomList rooms = read([](const State& s) { return s.chatroomsArray; });
  const bool askScreened = read([](const State& s) { return s.screenedChatroomsArray.empty(); });
  for (size_t start = 0; start < rooms.size(); start += kEnterBatch) {
    TPersistentChatroomList_Api list;
    std::memset(&list, 0, sizeof list);
    const size_t count = std::min(kEnterBatch, rooms.size() - start);
    list.dwArrayNum = static_cast<uint32_t>(count);
    for (size_t i = 0; i < count; ++i) copyField(list.atArray[i].achRoomid, roomIdOf(*rooms[start + i]));
    logLine(format("imPersistentChatroomsNotifyFinish:tPersistentChatroomList.dwArraySize=%u", list.dwArrayNum));
    if (CImCtrl* im = imCtrl()) (void)im->ImQueryEnterSavedPersistentChatroomsReq(OrbModel::getImHandle(), &list);
  }
  if (askScreened) {
    if (CImCtrl* im = imCtrl()) (void)im->ImGetScreenedChatromsReq(OrbModel::getImHandle());
  }
  chatroomsUpdateBlock_.raise();
}

void ChatroomsModel::imQueryEnterSavedPersistentChatroomsRequest(const Note&) {
  logLine("imQueryEnterSavedPersistentChatroomsRequest");
}

void ChatroomsModel::imQueryEnterSavedPersistentChatroomsSuccess(const Note& note) {
  logLine("imQueryEnterSavedPersistentChatroomsSuccess");
  TImMultiChatCreateInfo_Api info;
  (void)readRecord(note, "TImMultiChatCreateInfo_Api", &info);
  const std::string roomId = fieldText(info.achRoomid);
  write([&](State& s) {
    for (auto& room : s.chatroomsArray) {
      if (!sameRoom(room, roomId)) continue;
      auto entered = std::make_shared<ChatroomData>(*room);
      entered->sessionId = info.dwSessionid;
      entered->isPersistent = (info.bPersistent & 0xFF) != 0;
      entered->isCreator = (info.bOwner & 0xFF) != 0;
      entered->clientId = info.dwClientid;
      room = std::move(entered);
      return;
    }
  });
}

void ChatroomsModel::imQueryEnterSavedPersistentChatroomsFail(const Note& note) {
  logLine("imQueryEnterSavedPersistentChatroomsFail");
  TPersistentChatroomItem_Api item;
  (void)readRecord(note, "TPersistentChatroomItem_Api", &item);
  const std::string roomId = fieldText(item.achRoomid);
  write([&](State& s) {
    auto found = std::find_if(s.chatroomsArray.begin(), s.chatroomsArray.end(),
                              [&](const std::shared_ptr<const ChatroomData>& room) { return sameRoom(room, roomId); });
    if (found != s.chatroomsArray.end()) s.chatroomsArray.erase(found);
  });
  chatroomsUpdateBlock_.raise();
}

// ---- screened rooms

void ChatroomsModel::postScreenedChatroom(const std::vector<std::string>& ids) {
  mtc::platform::NotificationCenter::defaultCenter().post("ScreenedChatroom", ChatModel::screenedChatroomInfo(ids));
}

void ChatroomsModel::imScreenChatroomResponse(const Note& note) {
  logLine("imScreenChatroomResponse");
  const uint32_t error = roomsinternal::imCommError(note);
  if (error != 0) {
    logLine(format("imScreenChatroomResponse:fail = %u", error));
    return;
  }
  logLine("imScreenChatroomResponse:success");
  TImScreenChatroom_Api screen;
  (void)readRecord(note, "TImScreenChatroom_Api", &screen);
  const std::string roomId = fieldText(screen.achRoomid);
  const bool screened = (screen.bScreen & 0xFF) != 0;
  const std::vector<std::string> ids = write([&](State& s) {
    for (auto& room : s.chatroomsArray) {
      if (!sameRoom(room, roomId)) continue;
      auto marked = std::make_shared<ChatroomData>(*room);
      marked->isDisturb = screened;
      room = std::move(marked);
    }
    auto& list = s.screenedChatroomsArray;
    auto found = std::find(list.begin(), list.end(), roomId);
    if (screened && found == list.end()) list.push_back(roomId);
    if (!screened && found != list.end()) list.erase(found);
    return list;
  });
  postScreenedChatroom(ids);
  chatroomsUpdateBlock_.raise();
}

void ChatroomsModel::imGetScreenedChatroomsResponse(const Note& note) {
  logLine("imGetScreenedChatroomsResponse");
  TImScreenedChatrooms_Api screened;
  (void)readRecord(note, "TImScreenedChatrooms_Api", &screened);
  const size_t count = std::min<size_t>(screened.byRoomidsNum, kScreenedMax);
  const std::vector<std::string> ids = write([&](State& s) {
    for (size_t i = 0; i < count; ++i) {
      const std::string roomId = fieldText(screened.achRoomids[i]);
      auto& list = s.screenedChatroomsArray;
      if (std::find(list.begin(), list.end(), roomId) == list.end()) list.push_back(roomId);
      for (auto& room : s.chatroomsArray) {
        if (!sameRoom(room, roomId) || room->isDisturb) continue;
        auto marked = std::make_shared<ChatroomData>(*room);
        marked->isDisturb = true;
        room = std::move(marked);
      }
    }
    return s.screenedChatroomsArray;
  });
  postScreenedChatroom(ids);
  chatroomsUpdateBlock_.raise();
}

}  // namespace orb
