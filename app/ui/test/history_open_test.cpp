// Opening a conversation from the list: the record the chat view gets for a
// person (the row's, the stored contact, or one built from the row) and for
// a chat room (the room list's, the meeting's, or one built from the row).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "chat/chatviewcontroller.h"
#include "history_fixture.h"
#include "orb/chat/chatmodel.h"
#include "orb/orbmodel.h"
#include "orb/store/contactstore.h"
#include "orb/store/storehub.h"

namespace historyopentest {

using orbui::ChatViewController;
using orbui::OrbViewController;

class HistoryOpenTest : public historytest::HistoryGuiTest {
 protected:
  void TearDown() override {
    orb::OrbModel::setMeetingChatroomId("");
    orb::OrbModel::setMeetingChatroomData(nullptr);
    historytest::HistoryGuiTest::TearDown();
  }
  std::shared_ptr<orb::ChatModel> Chat() { return OrbViewController::shareInstance<ChatViewController>()->chatModel(); }
  // A contact in the account's store, written on the store's own queue.
  void StoreContact(const std::string& jid, const std::string& name) {
    orb::ContactData contact;
    contact.jid = jid;
    contact.name = name;
    bool saved = false;
    orb::store::StoreHub::shared().readAsync<bool>(
        [contact](orb::store::Context* context) {
          return orb::ContactEntityController::insertContact(contact, context);
        },
        [&saved](bool ok) { saved = ok; });
    drain();
    ASSERT_TRUE(saved);
  }
};

TEST_F(HistoryOpenTest, APersonFromTheStoreOrFromTheRow) {
  StoreContact("stored@orb", "Stored Name");
  Save("stored@orb", "P2PChat", 0);
  Save("stranger@orb", "P2PChat", 0);
  ASSERT_EQ(PeerAt(1), "stored@orb");
  ASSERT_FALSE(list->rows()[1].contactData);
  Click(1);
  std::shared_ptr<const orb::ContactData> shown = Chat()->p2pContactData();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->jid.value_or(""), "stored@orb");
  EXPECT_EQ(shown->name.value_or(""), "Stored Name");
  EXPECT_EQ(Chat()->chatType(), 1);

  // Found nowhere: a record built from the row.
  Click(0);
  shown = Chat()->p2pContactData();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->jid.value_or(""), "stranger@orb");
  EXPECT_EQ(shown->name.value_or(""), "stranger@orb");
  EXPECT_TRUE(shown->isFriend);
  EXPECT_TRUE(shown->hasHistory);
}

TEST_F(HistoryOpenTest, ARoomFromTheMeetingOrFromTheRow) {
  Save("unknown@room", "IsPersistent", 0);
  Click(0);
  std::shared_ptr<const orb::ChatroomData> room = Chat()->chatroomData();
  ASSERT_TRUE(room);
  EXPECT_EQ(room->roomId.value_or(""), "unknown@room");
  EXPECT_EQ(room->chatName.value_or(""), "unknown@room");
  EXPECT_EQ(Chat()->chatType(), 2);

  // The meeting's room opens with the meeting's record.
  auto meetingRoom = std::make_shared<orb::ChatroomData>();
  meetingRoom->roomId = "meeting@room";
  meetingRoom->chatName = "The meeting";
  orb::OrbModel::setMeetingChatroomId("meeting@room");
  orb::OrbModel::setMeetingChatroomData(meetingRoom);
  Save("meeting@room", "NotPersistent", 0);
  Click(0);
  room = Chat()->chatroomData();
  ASSERT_TRUE(room);
  EXPECT_EQ(room->chatName.value_or(""), "The meeting");

  // The meeting's id is the row's but its record is another room's: nothing
  // opens, the chat view keeps what it shows.
  auto other = std::make_shared<orb::ChatroomData>(*meetingRoom);
  other->roomId = "other@room";
  orb::OrbModel::setMeetingChatroomData(other);
  Click(1);
  ASSERT_EQ(PeerAt(1), "unknown@room");
  Click(0);
  room = Chat()->chatroomData();
  ASSERT_TRUE(room);
  EXPECT_EQ(room->roomId.value_or(""), "unknown@room");
}

}  // namespace historyopentest

namespace historyopentest {

TEST_F(HistoryOpenTest, TheOpenConversationIsNotOpenedTwice) {
  auto* chat = OrbViewController::shareInstance<ChatViewController>();
  Save("a@orb", "P2PChat", 0);
  Save("b@orb", "P2PChat", 0);
  Click(1);
  const std::shared_ptr<const orb::ContactData> opened = chat->openP2pContact();
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->jid.value_or(""), "a@orb");
  // A message for it moves it to the top: marked there, not reopened.
  Save("a@orb", "P2PChat", 2);
  EXPECT_EQ(list->leftSelectTableRow(), 0);
  EXPECT_EQ(chat->openP2pContact(), opened);
  // Clicking it again only reads it.
  Click(0);
  EXPECT_EQ(UnreadOf("a@orb"), 0);
  EXPECT_EQ(chat->openP2pContact(), opened);

  // Another screen points the chat view at a conversation, then the list.
  auto contact = std::make_shared<orb::ContactData>();
  contact->jid = "c@orb";
  contact->name = "C";
  chat->initP2pChat(contact, true);
  orb::HistoryData data;
  data.strType = "P2PChat";
  data.strPeerString = "c@orb";
  data.strName = "C";
  list->updateHistoryWhenSendMessage(data);
  drain();
  EXPECT_EQ(PeerAt(0), "c@orb");
  EXPECT_EQ(list->leftSelectTableRow(), 0);
  EXPECT_EQ(chat->openP2pContact(), contact);
}

}  // namespace historyopentest
