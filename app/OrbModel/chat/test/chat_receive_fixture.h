#pragma once
// Test support of the message events: the IM records built as the IM
// adapter delivers them (the body encoded at its offsets), and a fixture
// with a conversation list, the blocks recorded and the store read back.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "chat_fixture.h"
#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structim.h"
#include "orb/chat/chatbody.h"
#include "orb/chat/chatmodel.h"
#include "orb/chat/historymodel.h"
#include "orb/configfile.h"
#include "orb/orbmodel.h"
#include "orb/store/chatstore.h"

namespace orbchattest {

// A body: the text, and the pictures of the table (index, file name);
// piccount is the number of pictures unless given.
inline orb::TImChatContent ReceiveBody(std::string text, std::vector<std::pair<uint32_t, std::string>> pictures = {},
                                       int piccount = -1) {
  orb::TImChatContent body;
  body.msgheader = "Bob";
  body.content = std::move(text);
  for (size_t i = 0; i < pictures.size() && i < body.picfileinfotable.size(); ++i) {
    body.picfileinfotable[i].index = pictures[i].first;
    body.picfileinfotable[i].filename = pictures[i].second;
  }
  body.piccount = static_cast<uint8_t>(piccount >= 0 ? piccount : static_cast<int>(pictures.size()));
  return body;
}

template <size_t N>
void PutField(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

inline TImComm_Api ImComm(uint32_t error) {
  TImComm_Api comm;
  std::memset(&comm, 0, sizeof comm);
  comm.dwErrID = error;
  return comm;
}

inline TImP2PChatMessage_Api P2pMessage(const std::string& dst, const std::string& src, uint32_t contextId,
                                        const orb::TImChatContent& body) {
  TImP2PChatMessage_Api m;
  std::memset(&m, 0, sizeof m);
  PutField(m.achDstno, dst);
  PutField(m.achSrcno, src);
  m.emMttype = 1;
  m.dwContextid = contextId;
  orb::encodeChatContent(body, m.tMessagebuf);
  return m;
}

inline TImMultiChatMessage_Api RoomMessage(const std::string& roomId, const std::string& src, uint32_t contextId,
                                           const orb::TImChatContent& body, uint32_t sessionId = 7) {
  TImMultiChatMessage_Api m;
  std::memset(&m, 0, sizeof m);
  m.dwSessionid = sessionId;
  m.dwContextid = contextId;
  PutField(m.achSrcno, src);
  m.emMttype = 1;
  orb::encodeChatContent(body, m.tMessagebuf);
  PutField(m.tRoomid, roomId);
  return m;
}

// The chat model with a real conversation list, its blocks recorded.
class ChatReceiveTest : public ChatModelTest {
 protected:
  static constexpr const char* kBob = "bob@orb.test";
  static constexpr const char* kCarol = "carol@orb.test";

  struct Shown {
    uint64_t count;
    orb::ChatData chat;
  };
  struct Recorded {
    std::mutex lock;
    std::vector<Shown> shown;
    std::vector<std::pair<uint32_t, int32_t>> states;
  };

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ChatModelTest::SetUp());
    // The reminder setting is on.
    orb::ConfigFileController::createSystemSettingConfigFile();
    orb::ConfigFileController::modifySystemSettingPathValueOnKey("chatMessageReminder", orb::PlistValue(true));
    history = orb::HistoryModel::create();
    model->initWithHistoryModel(history, rooms_);
    std::shared_ptr<Recorded> rec = recorded_;
    model->setNewMessageBlock([rec](uint64_t count, orb::ChatData chat) {
      std::lock_guard<std::mutex> g(rec->lock);
      rec->shown.push_back({count, std::move(chat)});
    });
    model->setMessageSendStateBlock([rec](uint32_t id, int32_t state) {
      std::lock_guard<std::mutex> g(rec->lock);
      rec->states.emplace_back(id, state);
    });
    DrainAll();
    ClearPosted();
  }
  void TearDown() override {
    history.reset();
    ChatModelTest::TearDown();
  }

  void OpenP2p(const std::string& jid) {
    model->initP2pChatModel(Peer(jid, "Bob"), nullptr, true);
    DrainAll();
  }
  void OpenRoom(const std::string& roomId, const std::string& name = "Room") {
    auto room = Room(roomId, name, 7);
    rooms_->addRoom(room);
    model->initMultiChatModel(room, {});
    DrainAll();
  }

  std::vector<Shown> ShownRecords() {
    std::lock_guard<std::mutex> g(recorded_->lock);
    return recorded_->shown;
  }
  std::vector<std::pair<uint32_t, int32_t>> States() {
    std::lock_guard<std::mutex> g(recorded_->lock);
    return recorded_->states;
  }
  // The stored records of a conversation, oldest first.
  std::vector<orb::ChatData> Stored(const std::string& key) {
    DrainAll();
    return orb::ChatEntityController::selectChatByJid(key, true).value_or(std::vector<orb::ChatData>{});
  }
  // The conversation list's entry of a key (none: an empty record).
  orb::HistoryData Listed(const std::string& key) {
    DrainAll();
    std::optional<orb::HistoryDetailData> entry = history->selectedHistoryDictionary(key);
    return entry && entry->historyData ? *entry->historyData : orb::HistoryData{};
  }

  // Passes over what was posted before the first `name` (contact queries
  // and the like) and checks that one against the bodies.
  bool TakePosted(const std::string& name, const std::vector<mtbustest::Body>& bodies = {}) {
    const std::vector<std::string> names = PostedNames();
    for (const std::string& other : names) {
      if (other == name) return ExpectPosted(name, bodies);
      ExpectPosted(other);
    }
    ADD_FAILURE() << name << " was not posted";
    return false;
  }

  std::shared_ptr<orb::HistoryModel> history;

 private:
  std::shared_ptr<Recorded> recorded_ = std::make_shared<Recorded>();
};

}  // namespace orbchattest
