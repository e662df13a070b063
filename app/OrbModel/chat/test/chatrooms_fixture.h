#pragma once
// Test support of the room list model: the chat models' sandbox
// (orbchattest::ChatModelTest: real adapters and client API over the bus
// harness, a temporary store, a logged-in IM state) with a ChatroomsModel
// made by create() and wired to a real room-details model, every block of
// the model recorded, "ScreenedChatroom" recorded, and builders of the IM
// records the room events carry.
//
//   class RoomsListTest : public orbchattest::ChatroomsTest {};
//   TEST_F(RoomsListTest, Reset) {
//     AddRoom("r1", "a");
//     PostEvent(5122, Comm(0));
//     DrainAll();
//     EXPECT_TRUE(ListedIds().empty());
//   }

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "chat_fixture.h"
#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structim.h"
#include "mtc/platform/notification.h"
#include "orb/chat/chatmodel.h"
#include "orb/chat/chatroominfomodel.h"
#include "orb/chat/chatroomsmodel.h"
#include "orb/chat/historymodel.h"

namespace orbchattest {

class ChatroomsTest : public ChatModelTest {
 protected:
  // One call of a block, as recorded.
  struct NotCreatorCall {
    std::shared_ptr<const orb::ChatroomData> room;
    bool removed = false;
    bool dissolved = false;
    int32_t type = 0;
    bool isNew = false;
  };
  struct HintCall {
    std::string roomId, jid;
    bool joined = false, quit = false, isNew = false;
    bool operator==(const HintCall&) const = default;
    friend std::ostream& operator<<(std::ostream& os, const HintCall& h) {
      return os << "{" << h.roomId << ", " << h.jid << ", joined " << h.joined << ", quit " << h.quit << ", new "
                << h.isNew << "}";
    }
  };
  struct NewRoomCall {
    std::shared_ptr<const orb::ChatroomData> room;
    std::string summary;
    orb::ChatMembers members;
  };

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ChatModelTest::SetUp());
    info = orb::ChatroomInfoModel::create();
    info->setChatroomInfoUpdateBlock([this] { ++infoUpdates; });
    rooms = orb::ChatroomsModel::create();
    rooms->initWithHistoryModel(nullptr, info);
    RecordBlocks(*rooms);
    mtc::platform::NotificationCenter::defaultCenter().addObserver(
        this, "ScreenedChatroom",
        [this](const mtc::platform::Notification& note) { screenedNotes.push_back(orb::ChatModel::screenedChatroomIds(note)); });
    DrainAll();
    ClearPosted();
  }
  void TearDown() override {
    mtc::platform::NotificationCenter::defaultCenter().removeObserver(this);
    rooms.reset();
    info.reset();
    DrainAll();
    ChatModelTest::TearDown();
  }

  void RecordBlocks(orb::ChatroomsModel& m) {
    m.setChatroomsUpdateBlock([this] { ++updates; });
    m.setNewChatroomBlock([this](std::shared_ptr<const orb::ChatroomData> room, std::string summary,
                                 orb::ChatMembers members) {
      newRooms.push_back({std::move(room), std::move(summary), std::move(members)});
    });
    m.setChatroomNotCreatorBlock([this](std::shared_ptr<const orb::ChatroomData> room, bool removed, bool dissolved,
                                        int32_t type, bool isNew) {
      notCreator.push_back({std::move(room), removed, dissolved, type, isNew});
    });
    m.setChatroomHintStringBlock([this](std::string roomId, std::string jid, bool joined, bool quit, bool isNew) {
      hints.push_back({std::move(roomId), std::move(jid), joined, quit, isNew});
    });
    m.setChatroomAddMemberFailBlock([this](std::string jid) { addFails.push_back(std::move(jid)); });
    m.setSearchChatroomsResultBlock([this](bool empty) { searchResults.push_back(empty); });
    m.setChatroomInfoChangeBlock(
        [this](std::string roomId, bool removed) { infoChanges.emplace_back(std::move(roomId), removed); });
    m.setCreateChatroomFailBlock([this](uint32_t error) { createFails.push_back(error); });
  }

  // ---- records
  static TImComm_Api Comm(uint32_t errorOrHandle = 0) {
    TImComm_Api c;
    std::memset(&c, 0, sizeof c);
    c.dwErrID = errorOrHandle;
    return c;
  }
  template <size_t N>
  static void Put(char (&field)[N], const std::string& text) {
    std::memset(field, 0, N);
    std::strncpy(field, text.c_str(), N - 1);
  }
  static TImMultiChatCreateInfo_Api CreateInfo(const std::string& roomId, const std::string& name, uint32_t session,
                                               bool persistent, bool owner, int32_t type = 1,
                                               const std::string& e164 = {}, uint32_t clientId = 0) {
    TImMultiChatCreateInfo_Api r;
    std::memset(&r, 0, sizeof r);
    Put(r.achRoomid, roomId);
    Put(r.achChatname, name);
    Put(r.achConfe164, e164);
    r.dwSessionid = session;
    r.dwClientid = clientId;
    r.bPersistent = persistent ? 1 : 0;
    r.bOwner = owner ? 1 : 0;
    r.emMultichattype = type;
    return r;
  }
  static TImMultiChatMemberInfoEx_Api MemberInfo(const std::string& roomId, const std::string& jid, int32_t maxstate,
                                                 bool owner = false, bool self = false, int32_t mttype = 1) {
    TImMultiChatMemberInfoEx_Api r;
    std::memset(&r, 0, sizeof r);
    Put(r.tRoomid, roomId);
    Put(r.achNo, jid);
    r.emMaxstate = maxstate;
    r.emState = maxstate;
    r.bOwner = owner ? 1 : 0;
    r.bSelf = self ? 1 : 0;
    r.emMttype = mttype;
    return r;
  }
  static TImMultiChatMemberInfo_Api MemberList(const std::string& roomId, uint32_t session,
                                               const std::vector<std::string>& jids) {
    TImMultiChatMemberInfo_Api r;
    std::memset(&r, 0, sizeof r);
    r.dwSessionid = session;
    Put(r.tRoomid, roomId);
    r.tNolist.dwArrayCount = static_cast<uint32_t>(jids.size());
    for (size_t i = 0; i < jids.size() && i < 20; ++i) Put(r.tNolist.atArray[i], jids[i]);
    return r;
  }
  static TPersistentChatroomList_Api PersistentList(const std::vector<std::pair<std::string, std::string>>& list) {
    TPersistentChatroomList_Api r;
    std::memset(&r, 0, sizeof r);
    r.dwArrayNum = static_cast<uint32_t>(list.size());
    for (size_t i = 0; i < list.size() && i < 40; ++i) {
      Put(r.atArray[i].achRoomid, list[i].first);
      Put(r.atArray[i].achChatname, list[i].second);
    }
    return r;
  }

  // ---- events and rooms
  // One persistent-room batch (5129) / the end of the batches (5130).
  void PostBatch(const std::vector<std::pair<std::string, std::string>>& list) {
    PostEvent(5129, Comm(), PersistentList(list));
  }
  void PostFinish() { PostEvent(5130, Comm()); }
  // A room put into the list (as the list operations insert it).
  std::shared_ptr<orb::ChatroomData> AddRoom(const std::string& roomId, const std::string& name,
                                             bool persistent = false, std::string pinyin = {}) {
    auto room = Room(roomId, name);
    room->isPersistent = persistent;
    if (!pinyin.empty()) room->chatNamePinYin = std::move(pinyin);
    rooms->addChatroom(room);
    DrainAll();
    return room;
  }
  std::vector<std::string> ListedIds() const {
    std::vector<std::string> ids;
    for (const auto& room : rooms->chatroomsArray()) ids.push_back(room->roomId.value_or("<none>"));
    return ids;
  }
  std::vector<std::string> ListedNames() const {
    std::vector<std::string> names;
    for (const auto& room : rooms->chatroomsArray()) names.push_back(room->chatName.value_or("<none>"));
    return names;
  }
  void ClearCalls() {
    updates = 0;
    infoUpdates = 0;
    newRooms.clear();
    notCreator.clear();
    hints.clear();
    addFails.clear();
    searchResults.clear();
    infoChanges.clear();
    createFails.clear();
    screenedNotes.clear();
  }

  std::shared_ptr<orb::ChatroomsModel> rooms;
  std::shared_ptr<orb::ChatroomInfoModel> info;

  int updates = 0;
  int infoUpdates = 0;
  std::vector<NewRoomCall> newRooms;
  std::vector<NotCreatorCall> notCreator;
  std::vector<HintCall> hints;
  std::vector<std::string> addFails;
  std::vector<bool> searchResults;
  std::vector<std::pair<std::string, bool>> infoChanges;
  std::vector<uint32_t> createFails;
  std::vector<std::vector<std::string>> screenedNotes;
};

// The room list wired to a conversation list of its own (the recent
// conversations the room notices change).
class ChatroomsHistoryTest : public ChatroomsTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ChatroomsTest::SetUp());
    orb::HistoryModel::Deps deps;
    deps.contactsFactory = [c = contacts_] { return c; };
    deps.h323Edition = false;
    history = orb::HistoryModel::create(deps);
    rooms->initWithHistoryModel(history, info);
    DrainAll();
    ClearPosted();
  }
  void TearDown() override {
    history.reset();
    ChatroomsTest::TearDown();
  }

  // A conversation of the room in the recent list, of the kind given (its
  // name when one is given).
  void SeedConversation(const std::string& roomId, const std::string& type, const std::string& lastMessage,
                        const std::optional<std::string>& name) {
    orb::HistoryDetailData entry;
    entry.historyData = std::make_shared<orb::HistoryData>();
    entry.historyData->strPeerString = roomId;
    if (name) entry.historyData->strName = *name;
    entry.historyData->strType = type;
    entry.historyData->strMsg = lastMessage;
    history->setSelectedHistoryArray({entry});
    DrainAll();
  }
  // The kind of the room's conversation ("<none>" when it has none).
  std::string ConversationType(const std::string& roomId) const {
    std::optional<orb::HistoryDetailData> e = history->selectedHistoryDictionary(roomId);
    return e ? e->historyData->strType.value_or("") : "<none>";
  }

  std::shared_ptr<orb::HistoryModel> history;
};

}  // namespace orbchattest
