// The conversation list: adding and merging, loading, reading, removing,
// send states, opening a conversation, and the model's end.
#include <gtest/gtest.h>

#include "history_fixture.h"
#include "orb/chat/historymodel.h"
#include "orb/store/chatstore.h"

namespace historytest {
namespace {

using Lines = std::vector<std::string>;

// Each save puts its entry at index 0 and gives two reports, the list update first and then
// "saved". The total is the sum over the entries, 2 + 3 = 5.
TEST_F(HistoryModelTest, NewConversationGoesOnTopWithAContextIdAndItsUnread) {
  Save(Conversation("bob@orb.test", "P2PChat", "hi", 2));
  Save(Conversation("room-1", "IsPersistent", "hello all", 3));
  EXPECT_EQ(Peers(), (Lines{"room-1", "bob@orb.test"}));
  EXPECT_EQ(model->unreadHistoryNumber(), 5u);
  EXPECT_EQ(reports->take(), (Lines{"update YES 0", "saved", "update YES 0", "saved"}));
  EXPECT_TRUE(At(0).nContextID.has_value());
  EXPECT_NE(At(0).nContextID, At(1).nContextID);
  ASSERT_EQ(Stored().size(), 2u);
  EXPECT_EQ(StoredOf("bob@orb.test")->strMsg, "hi");
}

TEST_F(HistoryModelTest, MessageForAnExistingPeerMovesItUpAddsUnreadAndKeepsItsContextId) {
  Save(Conversation("bob@orb.test", "P2PChat", "one", 1));
  Save(Conversation("carol@orb.test", "P2PChat", "two", 1));
  const auto bobId = At(1).nContextID;
  reports->take();
  // Counts are added and not replaced: 1 + 2 gives 3 for bob and, with carol's 1, a total of 4.
  // The update report carries 1, bob's place before the move to the top.
  Save(Conversation("bob@orb.test", "P2PChat", "three", 2));
  EXPECT_EQ(Peers(), (Lines{"bob@orb.test", "carol@orb.test"}));
  EXPECT_EQ(At(0).nUnread, 3);
  EXPECT_EQ(At(0).nContextID, bobId);
  EXPECT_EQ(At(0).strMsg, "three");
  EXPECT_EQ(model->unreadHistoryNumber(), 4u);
  EXPECT_EQ(reports->take(), (Lines{"update YES 1", "saved"}));
  ASSERT_EQ(Stored().size(), 2u);
  EXPECT_EQ(StoredOf("bob@orb.test")->nUnread, 3);
}

TEST_F(HistoryModelTest, OwnMessageEndsTheUnreadCountAndTheTotalFollows) {
  Save(Conversation("bob@orb.test", "P2PChat", "one", 3));
  // A message with 0 unread sets the entry's count to 0. Were it added like the others, the 3
  // would stay.
  Save(Conversation("bob@orb.test", "P2PChat", "my answer", 0));
  EXPECT_EQ(At(0).nUnread, 0);
  EXPECT_EQ(model->unreadHistoryNumber(), 0u);
}

TEST_F(HistoryModelTest, ScreenedRoomCountsApartFromTheTotal) {
  orb::HistoryData r = Conversation("room-1", "IsPersistent", "a", 0);
  r.noDisturbnUnread = 2;
  Save(r);
  r.noDisturbnUnread = 1;
  // The second save brings only its own 1, and the model adds it to the 2 already listed. The
  // total stays 0 because nUnread is 0 in both saves.
  Save(r);
  EXPECT_EQ(At(0).noDisturbnUnread, 3);
  EXPECT_EQ(model->unreadHistoryNumber(), 0u);
}

TEST_F(HistoryModelTest, PeerKnownByNumberMergesWithItsRecordUnderAnotherPeerString) {
  Save(Conversation("05125551", "P2PChat", "call", 1, "05125551"));
  // The peer strings differ, so it is the number 05125551 that ties the two together. The entry
  // takes the newer peer string, and the counts add up to 2.
  Save(Conversation("dave@orb.test", "P2PChat", "text", 1, "05125551"));
  ASSERT_EQ(model->historyCount(), 1u);
  EXPECT_EQ(At(0).strPeerString, "dave@orb.test");
  EXPECT_EQ(At(0).nUnread, 2);
}

TEST_F(HistoryModelTest, EmptyNumbersNeverMergeTwoPeers) {
  Save(Conversation("bob@orb.test", "P2PChat", "a", 1, ""));
  Save(Conversation("carol@orb.test", "P2PChat", "b", 1, ""));
  Save(Conversation("dave@orb.test", "P2PChat", "c", 1));
  EXPECT_EQ(Peers(), (Lines{"dave@orb.test", "carol@orb.test", "bob@orb.test"}));
}

TEST_F(HistoryModelTest, NewOneToOneEntryTakesTheOrganizationUserAsItsContact) {
  // The jid links this user to the message. On the save the model looks the user up and copies
  // name and department into the contact, and the portrait bytes into the history record.
  orb::OrganizationUserEntityController::insertUser(OrgUser("erin@orb.test", "Erin", {1, 2, 3}));
  Save(Conversation("erin@orb.test", "P2PChat", "hi", 1));
  std::optional<orb::HistoryDetailData> e = model->historyAtIndex(0);
  ASSERT_TRUE(e && e->contactData);
  EXPECT_EQ(e->contactData->name, "Erin");
  EXPECT_EQ(e->contactData->department, "dept");
  EXPECT_TRUE(e->contactData->hasHistory);
  EXPECT_EQ(e->historyData->portrait, (orb::Bytes{1, 2, 3}));
}

TEST_F(HistoryModelTest, GivenMentionTextIsShownAndStored) {
  // The second argument is the text with the mention already rendered. It replaces the raw form in
  // the list and in the store, and no contact has to be stored for it.
  Save(Conversation("room-1", "IsPersistent", "<\\@me@orb.test> hi"), std::string("@Me hi"));
  EXPECT_EQ(At(0).strMsg, "@Me hi");
  EXPECT_EQ(StoredOf("room-1")->strMsg, "@Me hi");
}

TEST_F(HistoryModelTest, MeetingRecordsEntryIsSavedOrUpdated) {
  // Meeting records share one fixed key, so the second save meets the entry of the first and
  // overwrites it: one record stays, with the text of the latest call.
  Save(Conversation(std::string(orb::HistoryModel::kMultiConfKey), "MultiConf", "call 1"));
  Save(Conversation(std::string(orb::HistoryModel::kMultiConfKey), "MultiConf", "call 2"));
  ASSERT_EQ(Stored().size(), 1u);
  EXPECT_EQ(Stored()[0].strMsg, "call 2");
  orb::HistoryData replaced = Conversation(std::string(orb::HistoryModel::kMultiConfKey), "MultiConf", "call 3");
  reports->take();
  model->updateMeetingHistoryData(replaced);
  Drain();
  EXPECT_EQ(At(0).strMsg, "call 3");
  EXPECT_EQ(Stored()[0].strMsg, "call 3");
  EXPECT_EQ(reports->take(), (Lines{"update YES 0"}));
}

// ---------------------------------------------------------------- loading

TEST_F(HistoryModelTest, LoadingSkipsRemovedKeepsTheNewestOfAPeerAndSumsWhatIsListed) {
  // The unread counts tell which records are summed: the 4 of the removed record and the 5 of
  // bob's older one must drop out, which leaves 1 + 2 = 3.
  orb::HistoryData removed = Conversation("gone@orb.test", "P2PChat", "old", 4, std::nullopt, "2026-12-31 09:00:00");
  removed.isRemoved = true;
  orb::HistoryEntityController::insertHistory(removed);
  orb::HistoryEntityController::insertHistory(
      Conversation("bob@orb.test", "P2PChat", "older", 5, std::nullopt, "2026-12-30 09:00:00"));
  orb::HistoryEntityController::insertHistory(
      Conversation("bob@orb.test", "P2PChat", "newer", 1, std::nullopt, "2026-12-31 11:00:00"));
  orb::HistoryEntityController::insertHistory(
      Conversation("room-1", "IsPersistent", "r", 2, std::nullopt, "2026-12-31 10:30:00"));
  orb::OrganizationUserEntityController::insertUser(OrgUser("bob@orb.test", "Bob", {9}));
  model->selectAllHistory();
  Drain();
  EXPECT_EQ(Peers(), (Lines{"bob@orb.test", "room-1"}));
  EXPECT_EQ(At(0).strMsg, "newer");
  EXPECT_EQ(At(0).portrait, (orb::Bytes{9}));
  EXPECT_EQ(model->historyAtIndex(0)->strangerState, 6);
  EXPECT_EQ(model->unreadHistoryNumber(), 3u);
  EXPECT_EQ(model->selectedHistoryDictionaryKeys().size(), 2u);
  EXPECT_EQ(reports->take(), (Lines{"update YES 0"}));
}

TEST_F(HistoryModelTest, LoadingRendersTheMentionsOfTheLastMessages) {
  orb::ContactData bob;
  bob.jid = std::string("bob@orb.test");
  bob.name = std::string("Bob");
  orb::ContactEntityController::insertContact(bob);
  orb::HistoryData r = Conversation("room-1", "IsPersistent", "<\\@bob@orb.test> look");
  // The record is marked as holding a mention, and loading then replaces the jid in the raw text
  // with the name of the stored contact, so the entry reads "@Bob look".
  r.messageHasAt = true;
  orb::HistoryEntityController::insertHistory(r);
  model->selectAllHistory();
  Drain();
  EXPECT_EQ(At(0).strMsg, "@Bob look");
}

TEST_F(HistoryModelTest, RemovedConversationComesBackWithItsNextMessage) {
  Save(Conversation("bob@orb.test", "P2PChat", "hi", 0));
  // Removal keeps this record, as it has a message, and only marks it. The next save has to clear
  // that mark, since loading skips marked records and bob would be missing after the load below.
  model->removeHistoryDataWithArrayIndex(0);
  Drain();
  EXPECT_TRUE(StoredOf("bob@orb.test")->isRemoved);
  Save(Conversation("bob@orb.test", "P2PChat", "again", 1));
  EXPECT_FALSE(StoredOf("bob@orb.test")->isRemoved);
  model->selectAllHistory();
  Drain();
  EXPECT_EQ(Peers(), (Lines{"bob@orb.test"}));
}

// ---------------------------------------------------------------- reading and counting

TEST_F(HistoryModelTest, ReadingAnEntryAnswersTheNewTotalAndStoresTheZeroCounts) {
  Save(Conversation("bob@orb.test", "P2PChat", "a", 2));
  Save(Conversation("carol@orb.test", "P2PChat", "b", 3));
  reports->take();
  // The answer, 5 - 2 = 3, is there on return, before the Drain(). The stored count is checked
  // only after it.
  EXPECT_EQ(model->readHistoryByIndex(1), 3u);
  Drain();
  EXPECT_EQ(At(1).nUnread, 0);
  EXPECT_EQ(model->unreadHistoryNumber(), 3u);
  EXPECT_EQ(StoredOf("bob@orb.test")->nUnread, 0);
  EXPECT_EQ(reports->take(), (Lines{"update YES 1"}));
}

TEST_F(HistoryModelTest, ReadingWhatHasNothingUnreadOrIsPastTheEndChangesNothing) {
  Save(Conversation("bob@orb.test", "P2PChat", "a", 0));
  Save(Conversation("carol@orb.test", "P2PChat", "b", 3));
  reports->take();
  // bob is at 1 with nothing unread, 2 is the first index past the end, and 99 is far past it. All
  // three answer the unchanged total and send no report.
  EXPECT_EQ(model->readHistoryByIndex(1), 3u);
  EXPECT_EQ(model->readHistoryByIndex(2), 3u);
  EXPECT_EQ(model->readHistoryByIndex(99), 3u);
  Drain();
  EXPECT_TRUE(reports->take().empty());
  EXPECT_EQ(model->unreadHistoryNumber(), 3u);
}

TEST_F(HistoryModelTest, ReadingFollowsTheEntryTheViewMeantWhenTheListMovedMeanwhile) {
  Save(Conversation("bob@orb.test", "P2PChat", "a", 2));
  Save(Conversation("carol@orb.test", "P2PChat", "b", 3));
  // The view reads bob (index 1) while a message for carol is still queued.
  model->saveHistory(Conversation("dave@orb.test", "P2PChat", "c", 1));
  EXPECT_EQ(model->readHistoryByIndex(1), 3u);
  Drain();
  EXPECT_EQ(StoredOf("bob@orb.test")->nUnread, 0);
  EXPECT_EQ(StoredOf("carol@orb.test")->nUnread, 3);
  EXPECT_EQ(model->unreadHistoryNumber(), 4u);
}

TEST_F(HistoryModelTest, UnreadCountsSkipTheMeetingRecordsEntryButTheLastIndexDoesNot) {
  // The 7s show whether the call writes at all. Both are set to 0 further down, so the 1 and the 2
  // checked there must come from the call.
  uint64_t count = 7, index = 7;
  model->getUnreadHistoryItemCount(&count, &index);
  EXPECT_EQ(count, 7u);  // an empty list writes nothing
  EXPECT_EQ(model->getUnreadHistoryIndex(), 0u);
  Save(Conversation("bob@orb.test", "P2PChat", "a", 1));
  Save(Conversation("room-1", "IsPersistent", "b", 0));
  Save(Conversation(std::string(orb::HistoryModel::kMultiConfKey), "MultiConf", "call", 1));
  // top: MultiConf (1), room-1 (0), bob (1)
  count = 0;
  index = 0;
  model->getUnreadHistoryItemCount(&count, &index);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(index, 2u);
  // This gives the lowest row with unread messages and takes the meeting entry into account. Once
  // bob is read, the 0 below is the meeting entry's own index. The empty list above also gave 0,
  // so 0 alone does not prove that an unread entry exists.
  EXPECT_EQ(model->getUnreadHistoryIndex(), 2u);
  model->readHistoryByIndex(2);
  Drain();
  EXPECT_EQ(model->getUnreadHistoryIndex(), 0u);
}

// ---------------------------------------------------------------- removing

TEST_F(HistoryModelTest, RemovingKeepsAStoredMessageMarkedAndDeletesAnEmptyOne) {
  Save(Conversation("bob@orb.test", "P2PChat", "hi", 2));
  Save(Conversation("carol@orb.test", "P2PChat", std::nullopt, 0));
  reports->take();
  // Going from the bottom up keeps the indexes valid: taking out bob at 1 leaves carol at 0.
  model->removeHistoryDataWithArrayIndex(1);  // bob
  model->removeHistoryDataWithArrayIndex(0);  // carol
  Drain();
  EXPECT_EQ(model->historyCount(), 0u);
  EXPECT_EQ(model->unreadHistoryNumber(), 0u);
  ASSERT_TRUE(StoredOf("bob@orb.test"));
  EXPECT_TRUE(StoredOf("bob@orb.test")->isRemoved);
  EXPECT_FALSE(StoredOf("carol@orb.test"));
  EXPECT_EQ(reports->take(), (Lines{"update NO 0", "update NO 0"}));
}

TEST_F(HistoryModelTest, DeletingRemovesEntryAndRecord) {
  struct Case {
    const char* what;
    std::function<void(orb::HistoryModel&)> call;
    Lines peersLeft;
    Lines reports;
  };
  // Each case starts from room-1 at 0 with 2 unread and bob at 1 with 1 unread, so index 2 is the
  // first one past the end. A call that finds nothing must leave list, store and total alone and
  // send no report.
  const std::vector<Case> cases = {
      {"by index", [](orb::HistoryModel& m) { m.deleteHistoryByIndex(0); }, {"bob@orb.test"}, {"update YES 0"}},
      {"by key", [](orb::HistoryModel& m) { m.deleteHistoryByStrChatJid("bob@orb.test"); }, {"room-1"},
       {"update YES 0"}},
      {"unknown key", [](orb::HistoryModel& m) { m.deleteHistoryByStrChatJid("nobody"); },
       {"room-1", "bob@orb.test"}, {}},
      {"index past the end", [](orb::HistoryModel& m) { m.deleteHistoryByIndex(2); }, {"room-1", "bob@orb.test"},
       {}},
      {"removal past the end", [](orb::HistoryModel& m) { m.removeHistoryDataWithArrayIndex(2); },
       {"room-1", "bob@orb.test"}, {}},
      {"all", [](orb::HistoryModel& m) { m.deleteAllHistory(); }, {}, {"update NO 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    model->deleteAllHistory();
    Save(Conversation("bob@orb.test", "P2PChat", "a", 1));
    Save(Conversation("room-1", "IsPersistent", "b", 2));
    reports->take();
    c.call(*model);
    Drain();
    EXPECT_EQ(Peers(), c.peersLeft);
    EXPECT_EQ(reports->take(), c.reports);
    // A deleted conversation loses its record, where a removed one may keep it marked, so list and
    // store have the same size here.
    EXPECT_EQ(Stored().size(), c.peersLeft.size());
    uint64_t expected = 0;
    for (const std::string& p : c.peersLeft) expected += p == "room-1" ? 2 : 1;
    EXPECT_EQ(model->unreadHistoryNumber(), expected);
  }
}

TEST_F(HistoryModelTest, LogoutEmptiesTheListButNotTheStoreAndClearingAllEmptiesBoth) {
  Save(Conversation("bob@orb.test", "P2PChat", "a", 1));
  reports->take();
  // The model listens for this notification. Only the list in memory is cleared: the record is
  // still stored, and the load below brings the conversation back.
  mtc::platform::NotificationCenter::defaultCenter().post("ImLogout");
  Drain();
  EXPECT_EQ(model->historyCount(), 0u);
  EXPECT_EQ(model->unreadHistoryNumber(), 0u);
  EXPECT_EQ(Stored().size(), 1u);
  EXPECT_EQ(reports->take(), (Lines{"update NO 0"}));
  model->selectAllHistory();
  Drain();
  EXPECT_EQ(model->historyCount(), 1u);
  mtc::platform::NotificationCenter::defaultCenter().post("ClearAllChatHistory");
  Drain();
  EXPECT_EQ(model->historyCount(), 0u);
  EXPECT_TRUE(Stored().empty());
}

// ---------------------------------------------------------------- send states and files

TEST_F(HistoryModelTest, SendStateGoesToTheFoundEntryOnly) {
  Save(Conversation("bob@orb.test", "P2PChat", "a"));
  reports->take();
  orb::HistoryData state = Conversation("bob@orb.test", "P2PChat", "a");
  state.nSendResult = 3;
  model->updateHistorySendState(state);
  // The same object is changed before the Drain(), and the update already given must still reach
  // bob. For "nobody" there is no entry, so the second call neither adds one nor reports.
  state.strPeerString = std::string("nobody");
  model->updateHistorySendState(state);
  Drain();
  EXPECT_EQ(At(0).nSendResult, 3);
  EXPECT_EQ(StoredOf("bob@orb.test")->nSendResult, 3);
  EXPECT_EQ(reports->take(), (Lines{"update YES 0"}));
}

TEST_F(HistoryModelTest, FileStateChangesTheEntryOfTheSameFileOrWhenTold) {
  Save(Conversation("bob@orb.test", "P2PChat", "a.pdf"));
  reports->take();
  orb::HistoryData file = Conversation("bob@orb.test", "P2PChat", "b.pdf");
  file.nSendResult = 2;
  // The file is recognized by its text: b.pdf does not match the entry's a.pdf, and with false the
  // update is dropped. With true the entry takes the new text and send result whatever it showed
  // before.
  model->updateChatFileHistory(file, false);  // another file: nothing
  Drain();
  EXPECT_EQ(At(0).strMsg, "a.pdf");
  EXPECT_TRUE(reports->take().empty());
  model->updateChatFileHistory(file, true);
  Drain();
  EXPECT_EQ(At(0).strMsg, "b.pdf");
  EXPECT_EQ(At(0).nSendResult, 2);
  EXPECT_EQ(StoredOf("bob@orb.test")->strMsg, "b.pdf");
  EXPECT_EQ(reports->take(), (Lines{"update NO 0"}));
}

// ---------------------------------------------------------------- opening and clearing a conversation

TEST_F(HistoryModelTest, OpeningAKnownConversationMovesItUp) {
  Save(Conversation("bob@orb.test", "P2PChat", "a"));
  Save(Conversation("carol@orb.test", "P2PChat", "b"));
  reports->take();
  // The record passed in has no message. The known entry is moved to the top and keeps its "a";
  // taking over the passed record as it is would lose that text.
  model->updateHistoryListWhenSendMessage(Conversation("bob@orb.test", "P2PChat", std::nullopt));
  Drain();
  EXPECT_EQ(Peers(), (Lines{"bob@orb.test", "carol@orb.test"}));
  EXPECT_EQ(At(0).strMsg, "a");
  EXPECT_EQ(reports->take(), (Lines{"update NO 0"}));
}

TEST_F(HistoryModelTest, OpeningANewConversationShowsItsNewestStoredMessage) {
  orb::ChatEntityController::insertChat(Message("bob@orb.test", "Chat", "first", "2026-12-30 10:00:00"));
  orb::ChatEntityController::insertChat(Message("bob@orb.test", "Chat", "latest", "2026-12-31 10:00:00"));
  // For a peer not yet in the list the model looks through the stored messages and takes the
  // newest by time, "latest". carol has none, so her entry and her record are made without a
  // message, the kind that a removal deletes outright.
  model->updateHistoryListWhenSendMessage(Conversation("bob@orb.test", "P2PChat", std::nullopt));
  model->updateHistoryListWhenSendMessage(Conversation("carol@orb.test", "P2PChat", std::nullopt));
  Drain();
  EXPECT_EQ(Peers(), (Lines{"carol@orb.test", "bob@orb.test"}));
  EXPECT_EQ(At(1).strMsg, "latest");
  EXPECT_EQ(StoredOf("bob@orb.test")->strMsg, "latest");
  ASSERT_TRUE(StoredOf("carol@orb.test"));
  EXPECT_FALSE(StoredOf("carol@orb.test")->strMsg.has_value());
  EXPECT_EQ(reports->take(), (Lines{"update NO 0", "update NO 0"}));
}

TEST_F(HistoryModelTest, ClearingAConversationEmptiesItsLastMessage) {
  Save(Conversation("bob@orb.test", "P2PChat", "a"));
  reports->take();
  model->updateHistoryListWhenClearChat(At(0));
  Drain();
  EXPECT_EQ(At(0).strMsg, "");
  EXPECT_EQ(StoredOf("bob@orb.test")->strMsg, "");
  EXPECT_EQ(reports->take(), (Lines{"update YES 0"}));
}

TEST_F(HistoryModelTest, RoomSenderNameComesFromTheStoredContact) {
  orb::ContactData bob;
  bob.jid = std::string("bob@orb.test");
  bob.name = std::string("");
  bob.e164 = std::string("05125550");
  orb::ContactEntityController::insertContact(bob);
  orb::HistoryData r = Conversation("room-1", "IsPersistent", "a");
  // The sender's jid leads to the stored contact. That contact has no name to show, so its number
  // 05125550 is used instead.
  r.strSourceJid = std::string("bob@orb.test");
  Save(r);
  reports->take();
  model->updateChatroomHistoryByIndex(0);
  model->updateChatroomHistoryByIndex(5);
  Drain();
  EXPECT_EQ(At(0).strSendName, "05125550");
  EXPECT_EQ(StoredOf("room-1")->strSendName, "05125550");
  EXPECT_EQ(reports->take(), (Lines{"update YES 0"}));
}

// ---------------------------------------------------------------- the H.323 edition

TEST_F(HistoryModelTest, H323EditionListsChatRecords) {
  // From here the test works with a model for this edition. Loading fills the meeting chats,
  // newest first, from the chat store and leaves the conversation list empty.
  MakeModel(true);
  orb::ChatEntityController::insertChat(Message("05125551", "P2pMeeting", "call a", "2026-12-30 10:00:00", 1));
  orb::ChatEntityController::insertChat(Message("05125552", "P2pMeeting", "call b", "2026-12-31 10:00:00", 2));
  model->selectAllHistory();
  Drain();
  ASSERT_EQ(model->meetingChatArray().size(), 2u);
  EXPECT_EQ(model->meetingChatArray()[0].strMsgInfo, "call b");
  EXPECT_EQ(model->historyCount(), 0u);
  model->addMeetingChat(Message("05125553", "P2pMeeting", "call c", "2026-12-31 11:00:00", 3));
  Drain();
  EXPECT_EQ(model->meetingChatArray()[0].strMsgInfo, "call c");
  // The order is now c, b, a, since the added call went on top. Index 1 goes from the list and the
  // store, and 9 is ignored, so the three reports are the load, the add and one delete.
  model->deleteChatByIndex(1);  // call b
  model->deleteChatByIndex(9);
  Drain();
  ASSERT_EQ(model->meetingChatArray().size(), 2u);
  EXPECT_EQ(model->meetingChatArray()[1].strMsgInfo, "call a");
  std::optional<orb::ChatArray> stored = orb::ChatEntityController::selectChatByJid(std::string("05125552"), true);
  ASSERT_TRUE(stored);
  EXPECT_TRUE(stored->empty());
  EXPECT_EQ(reports->take(), (Lines{"update YES 0", "update YES 0", "update YES 0"}));
}

// ---------------------------------------------------------------- the model's end

TEST_F(HistoryModelTest, NothingRunsAfterTheModelEnds) {
  Save(Conversation("bob@orb.test", "P2PChat", "a", 1));
  reports->take();
  // Three calls are waiting when the model goes, and none of them may report. The notification
  // posted afterwards must find no observer: ending the model takes its registrations out of the
  // shared center.
  model->saveHistory(Conversation("carol@orb.test", "P2PChat", "b", 1));
  model->selectAllHistory();
  model->readHistoryByIndex(0);
  model.reset();
  mtc::platform::NotificationCenter::defaultCenter().post("ImLogout");
  Drain();
  EXPECT_TRUE(reports->take().empty());
  EXPECT_EQ(mtc::platform::NotificationCenter::defaultCenter().observerCount("ImLogout"), 0u);
  EXPECT_EQ(mtc::platform::NotificationCenter::defaultCenter().observerCount("5142"), 0u);
}

}  // namespace
}  // namespace historytest
