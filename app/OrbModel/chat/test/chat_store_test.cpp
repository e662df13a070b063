// The chat model's store calls on the real store of the fixture's account:
// each write reaches the store (with the record as it was at the call), and
// the two selects prepare what they load for the window (pages, sort,
// sizes, time labels, pictures left under way, mentions) before they raise
// selectChatResultBlock on the model's queue.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chat_fixture.h"
#include "orb/chat/chatmodel.h"
#include "orb/store/chatstore.h"
#include "orb/store/contactstore.h"
#include "orb/store/storehub.h"

namespace {

using orb::ChatData;
using orb::ChatModel;

// Besides naming the one-to-one chat, this JID is the source of every record that Chat() builds,
// room records included, unless a test overwrites it.
constexpr const char* kPeer = "bob@orb.test";
constexpr const char* kRoom = "room1@conf.orb.test";

// The tests go one of two ways. Write tests call the model and read the result back through the
// controller; page tests insert through the controller and let the model select. In both, the
// model's work is complete only after DrainAll(), so an assertion on the store, the shown list or
// results_ has to come after it.
class ChatStoreTest : public orbchattest::ChatModelTest {
 protected:
  // A fatal failure in the base SetUp only returns from that function. The wrapper makes this one
  // return too, before model is used.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ChatModelTest::SetUp());
    model->setSelectChatResultBlock([this] { ++results_; });
  }

  // The defaults give a received text without a send state.
  static ChatData Chat(const std::string& jid, const std::string& time, const std::string& text,
                       const std::string& type = "Chat", std::optional<int64_t> state = std::nullopt,
                       int64_t contextId = 0) {
    ChatData c;
    c.strChatJid = jid;
    c.strLocalTime = time;
    c.strMsgInfo = text;
    c.strType = type;
    c.strSourceJid = kPeer;
    c.strMsgDirection = "Receive";
    c.nSendResult = state;
    // Zero means that the record gets no context ID at all, so 0 itself can't be stored through
    // this helper.
    if (contextId) c.nContextID = contextId;
    return c;
  }
  // n records of the chat one minute apart from 2026-03-01 08:00:00, texts
  // "m0" ... in time order, inserted newest first.
  static void StoreMinutes(const std::string& jid, int n) {
    // Inserting against the time order keeps the two orders apart: a select that followed the
    // insertion order would begin with the newest text. Record 149 gets 8 + 149 / 60 = 10 hours
    // and 29 minutes, "10:29:00". The hour stays below 24 for n up to 960.
    for (int i = n - 1; i >= 0; --i) {
      char time[32];
      std::snprintf(time, sizeof time, "2026-03-01 %02d:%02d:00", 8 + i / 60, i % 60);
      orb::ChatEntityController::insertChat(Chat(jid, time, "m" + std::to_string(i)));
    }
  }
  // Reads past the model, straight from the store, with the oldest record first. A select that
  // gives no value reads as an empty list.
  static std::vector<ChatData> Stored(const std::string& jid) {
    return orb::ChatEntityController::selectChatByJid(jid, true).value_or(std::vector<ChatData>());
  }
  // A page is shown only if its chat is the open one, so this has to run before a select. The
  // drain lets both settings take effect first.
  void OpenP2p() {
    model->setChatType(1);
    model->setP2pContactData(Peer(kPeer, "Bob"));
    DrainAll();
  }
  // Type 2 also changes the width at which texts are measured: 310 here against 460 in a
  // one-to-one chat.
  void OpenRoom() {
    model->setChatType(2);
    model->setChatroomData(Room(kRoom, "Team", 3));
    DrainAll();
  }
  // A record without text becomes "?" instead of being skipped, so the list keeps its length and a
  // comparison shows where it differs.
  static std::vector<std::string> Texts(const std::vector<ChatData>& chats) {
    std::vector<std::string> out;
    for (const auto& c : chats) out.push_back(c.strMsgInfo.value_or("?"));
    return out;
  }

  // Counts the runs of the result block. It lives in the fixture and not in the model, so it can
  // still be read after the model is gone.
  int results_ = 0;
};

// ---- writes

TEST_F(ChatStoreTest, TheStoredRecordIsTheOneOfTheCall) {
  ChatData chat = Chat(kPeer, "2026-03-01 10:00:00", "hello", "Chat", 1, 41);
  model->saveChatInOperation(chat);
  // These changes come before the drain, while the write may still be waiting. If the model held
  // on to the caller's object instead of a copy, the store would end up with "changed" and state
  // 2.
  chat.isVisibleTime = true;  // what a handler goes on to change
  chat.strMsgInfo = "changed";
  chat.nSendResult = 2;
  DrainAll();
  const auto stored = Stored(kPeer);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].strMsgInfo, std::optional<std::string>("hello"));
  EXPECT_EQ(stored[0].nSendResult, std::optional<int64_t>(1));
}

// Each update needs the record saved just before it. If the first update overtook its save, it
// would find nothing to change, and the save would then leave state 1 where 2 is expected.
TEST_F(ChatStoreTest, WritesReachTheStoreInTheOrderStarted) {
  model->saveChatInOperation(Chat(kPeer, "2026-03-01 10:00:00", "a", "Chat", 1, 1));
  // Time and text are empty, so they can't help to find the record; the context ID 1 ties this
  // update to the first save.
  ChatData state = Chat(kPeer, "", "");
  state.nContextID = 1;
  state.nSendResult = 2;
  model->updateSendStateInOperation(state);
  model->saveChatInOperation(Chat(kPeer, "2026-03-01 10:01:00", "pic.png", "Picture", 1, 2));
  ChatData picture = Chat(kPeer, "2026-03-01 10:01:00", "pic.png", "Picture", 3, 2);
  picture.strRemoteTime = "40";
  model->updatePictureChatStateInOperation(picture);
  model->saveChatInOperation(Chat(kPeer, "2026-03-01 10:02:00", "raw", "Chat", std::nullopt, 3));
  // Context ID 3 leads to the record saved as "raw", whose text and type are both replaced.
  ChatData multi = Chat(kPeer, "", "rendered", "MultiHint", std::nullopt, 3);
  model->updateMultiChatDataInOperation(multi);
  DrainAll();

  // The times 10:00, 10:01 and 10:02 put the records with context IDs 1, 2 and 3 at indexes 0, 1
  // and 2.
  const auto stored = Stored(kPeer);
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_EQ(stored[0].nSendResult, std::optional<int64_t>(2));
  EXPECT_EQ(stored[1].nSendResult, std::optional<int64_t>(3));
  EXPECT_EQ(stored[1].strRemoteTime, std::optional<std::string>("40"));
  EXPECT_EQ(stored[2].strMsgInfo, std::optional<std::string>("rendered"));
  EXPECT_EQ(stored[2].strType, std::optional<std::string>("MultiHint"));

  // The record handed in is the one read back from the store, so it carries the values after the
  // update, state 2 included.
  model->deleteChatInOperation(stored[0]);
  DrainAll();
  EXPECT_EQ(Texts(Stored(kPeer)), (std::vector<std::string>{"pic.png", "rendered"}));
}

TEST_F(ChatStoreTest, DeletesAChatOrEverything) {
  StoreMinutes(kPeer, 3);
  StoreMinutes(kRoom, 2);
  model->deleteChatByJidInOperation(kPeer);
  DrainAll();
  EXPECT_TRUE(Stored(kPeer).empty());
  // The room's records have to survive the first delete; this separates a delete by JID from the
  // delete of everything below.
  EXPECT_EQ(Stored(kRoom).size(), 2u);
  model->deleteAllChatInOperation();
  DrainAll();
  EXPECT_TRUE(Stored(kRoom).empty());
}

TEST_F(ChatStoreTest, CallRecordsMoveFromTheNumberToTheJid) {
  ChatData call = Chat("0512200", "2026-03-01 10:00:00", "00:01:00", "P2PVideo");
  call.strSourceJid = "0512200";
  orb::ChatEntityController::insertChat(call);
  // The two JID fields have different roles here: strSourceJid holds the number to look for, and
  // strChatJid the JID that the records move to.
  ChatData move;
  move.strSourceJid = "0512200";
  move.strChatJid = kPeer;
  model->updateP2pMeetingChatInOperation(move);
  DrainAll();
  // Both checks are needed: the first alone would also pass if the record had been copied and the
  // old one kept.
  EXPECT_EQ(Stored(kPeer).size(), 1u);
  EXPECT_TRUE(Stored("0512200").empty());
}

TEST_F(ChatStoreTest, AFileRecordTakesItsNewState) {
  ChatData file = Chat(kPeer, "2026-03-01 10:00:00", "/home/a/doc.pdf", "File", 11, 5);
  orb::ChatEntityController::insertChat(file);
  file.nSendResult = 1;
  file.strName = "12.5";
  file.strRemoteTime = "50";
  // The size check below also proves that the existing record was changed and no second one added.
  model->updateChatFileDataInOperation(file);
  DrainAll();
  const auto stored = Stored(kPeer);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].nSendResult, std::optional<int64_t>(1));
}

// ---- pages

// 150 stored records paged as the window pages them: 100 from 0, then 20
// from 100, 120, 140 (the last comes back short).
TEST_F(ChatStoreTest, PagesComeNewestFirstAndAreShownOldestFirst) {
  StoreMinutes(kPeer, 150);
  OpenP2p();
  // The start counts from the newest record. Start 0 with count 100 gives m149 to m50, start 100
  // with count 20 gives m49 to m30, and start 140 finds just m9 to m0, ten records instead of
  // twenty, which sets finished.
  struct Step {
    uint64_t start, count;
    size_t shown;
    bool finished;
    const char* oldest;
  } steps[] = {{0, 100, 100, false, "m50"},
               {100, 20, 120, false, "m30"},
               {120, 20, 140, false, "m10"},
               {140, 20, 150, true, "m0"}};
  uint64_t pages = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.start);
    model->selectChatInOperationByJid(kPeer, s.start, s.count);
    DrainAll();
    const auto shown = model->selectedChatArray();
    ASSERT_EQ(shown.size(), s.shown);
    EXPECT_EQ(shown.front().strMsgInfo, std::optional<std::string>(s.oldest));
    EXPECT_EQ(shown.back().strMsgInfo, std::optional<std::string>("m149"));
    // The timestamps have a fixed width with the largest unit first, so comparing them as text
    // compares them as times.
    for (size_t i = 1; i < shown.size(); ++i) ASSERT_LE(*shown[i - 1].strLocalTime, *shown[i].strLocalTime);
    EXPECT_EQ(model->selectChatFinished(), s.finished);
    // The counter is raised inside this check and used by the next one, so the two lines must keep
    // their order.
    EXPECT_EQ(model->selectChatPages(), ++pages);
    EXPECT_EQ(results_, static_cast<int>(pages));
  }
}

// A page is read newest first and turned round for display. Equal times therefore need the
// insertion order as a tie-break in the select, or the three texts could come out in another
// order.
TEST_F(ChatStoreTest, EntriesOfTheSameSecondAreShownInTheOrderStored) {
  for (const char* text : {"first", "second", "third"}) {
    orb::ChatEntityController::insertChat(Chat(kPeer, "2026-03-01 08:00:00", text));
  }
  OpenP2p();
  model->selectChatInOperationByJid(kPeer, 0, 100);
  DrainAll();
  EXPECT_EQ(Texts(model->selectedChatArray()), (std::vector<std::string>{"first", "second", "third"}));
}

TEST_F(ChatStoreTest, AShortPageIsTheLast) {
  StoreMinutes(kPeer, 37);
  OpenP2p();
  model->selectChatInOperationByJid(kPeer, 0, 100);
  DrainAll();
  EXPECT_EQ(model->selectedChatArray().size(), 37u);
  EXPECT_TRUE(model->selectChatFinished());

  // Nothing more: the page is empty, the block still runs.
  model->selectChatInOperationByJid(kPeer, 37, 20);
  DrainAll();
  EXPECT_EQ(model->selectedChatArray().size(), 37u);
  EXPECT_EQ(results_, 2);
}

TEST_F(ChatStoreTest, AFullPageIsNotTheLast) {
  StoreMinutes(kPeer, 100);
  OpenP2p();
  model->selectChatInOperationByJid(kPeer, 0, 100);
  DrainAll();
  // Exactly 100 of 100 came back, so the model can't tell whether more follow. Only a later page
  // that falls short settles it.
  EXPECT_FALSE(model->selectChatFinished());
}

TEST_F(ChatStoreTest, TimeLabelsAreDecidedWithinThePage) {
  const char* times[] = {"2026-03-01 10:00:00", "2026-03-01 10:04:00", "2026-03-01 10:09:00",
                         "2026-03-01 23:59:00", "2026-03-02 00:01:00", "2026-03-02 00:03:00"};
  // Each time is also the record's text.
  for (const char* t : times) orb::ChatEntityController::insertChat(Chat(kPeer, t, t));
  OpenP2p();
  model->selectChatInOperationByJid(kPeer, 0, 100);
  DrainAll();
  std::vector<bool> labels;
  // The distance counts from the last label, not from the last entry: 10:09 is 5 minutes after
  // 10:04, which is still within the limit, but 9 minutes after the label at 10:00.
  for (const auto& c : model->selectedChatArray()) labels.push_back(c.isVisibleTime);
  // 4 min after a label: none; 9 min after it: one; either side of
  // midnight, 2 min apart: both.
  EXPECT_EQ(labels, (std::vector<bool>{true, false, true, true, true, false}));
  // The value is that of the last label and not of the last entry, 00:03.
  EXPECT_EQ(model->lastVisibleTime(), std::optional<std::string>("2026-03-02 00:01:00"));
}

TEST_F(ChatStoreTest, EachPageStartsItsOwnLabels) {
  StoreMinutes(kPeer, 30);
  OpenP2p();
  model->selectChatInOperationByJid(kPeer, 0, 20);
  // The second select starts before the first has been answered. The first brings m29 to m10 and
  // the second m9 to m0, so the newer page begins at index 10, and its first entry has a label
  // though it is one minute after m9.
  model->selectChatInOperationByJid(kPeer, 20, 20);
  DrainAll();
  const auto shown = model->selectedChatArray();
  ASSERT_EQ(shown.size(), 30u);
  EXPECT_TRUE(shown[0].isVisibleTime);   // the older page's first
  EXPECT_TRUE(shown[10].isVisibleTime);  // the newer page's first
  EXPECT_FALSE(shown[11].isVisibleTime);
}

TEST_F(ChatStoreTest, TextsGetTheirBubbleSize) {
  orb::ChatEntityController::insertChat(Chat(kPeer, "2026-03-01 10:00:00", "abc"));
  orb::ChatEntityController::insertChat(Chat(kPeer, "2026-03-01 10:01:00", "/a/doc.pdf", "File"));
  OpenP2p();
  model->selectChatInOperationByJid(kPeer, 0, 100);
  DrainAll();
  const auto shown = model->selectedChatArray();
  ASSERT_EQ(shown.size(), 2u);
  // Three characters of 8 points make 24, and one line is 17 high. The file record is never
  // measured and keeps width 0.
  EXPECT_EQ(shown[0].messageWidth, 24);
  EXPECT_EQ(shown[0].messageHeight, 17);
  EXPECT_EQ(shown[1].messageWidth, 0);
  ASSERT_EQ(measure_->calls().size(), 1u);
  EXPECT_EQ(measure_->calls()[0].maxWidth, 460);
}

TEST_F(ChatStoreTest, PicturesLeftUnderWayAreShownFailedWhenNoTransferRuns) {
  orb::ChatEntityController::insertChat(Chat(kPeer, "2026-03-01 10:00:00", "a.png", "Picture", 1));
  orb::ChatEntityController::insertChat(Chat(kPeer, "2026-03-01 10:01:00", "b.png", "Picture", 2));
  OpenP2p();
  model->selectChatInOperationByJid(kPeer, 0, 100);
  DrainAll();
  auto shown = model->selectedChatArray();
  ASSERT_EQ(shown.size(), 2u);
  // Only state 1 is turned into 3; state 2 is shown as stored.
  EXPECT_EQ(shown[0].nSendResult, std::optional<int64_t>(3));
  EXPECT_EQ(shown[1].nSendResult, std::optional<int64_t>(2));
  // Stored as it was.
  EXPECT_EQ(Stored(kPeer)[0].nSendResult, std::optional<int64_t>(1));

  // With any transfer running the state stays.
  orb::ChatFileData transfer;
  // The name matches neither record: one running transfer, whichever picture it is for, keeps all
  // states as they are.
  transfer.fileName = "other.png";
  model->setTransferPicArray({transfer});
  // Without emptying the list, the second select would add its page to the two entries already
  // shown.
  model->setSelectedChatArray({});
  DrainAll();
  model->selectChatInOperationByJid(kPeer, 0, 100);
  DrainAll();
  shown = model->selectedChatArray();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].nSendResult, std::optional<int64_t>(1));
}

TEST_F(ChatStoreTest, ARoomPageShowsMentionsRenderedAndKeepsThemStored) {
  orb::ContactData bob;
  bob.jid = kPeer;
  bob.name = "Bob";
  ASSERT_TRUE(orb::ContactEntityController::insertContact(bob));
  ChatData mention = Chat(kRoom, "2026-03-01 10:00:00", "hi <\\@bob@orb.test>");
  mention.messageHasAt = true;
  orb::ChatEntityController::insertChat(mention);
  // The text holds the same marker, but messageHasAt isn't set. The flag decides about rendering,
  // not the text.
  ChatData plain = Chat(kRoom, "2026-03-01 10:01:00", "<\\@bob@orb.test> not flagged");
  orb::ChatEntityController::insertChat(plain);
  OpenRoom();
  model->selectChatInOperationByJid(kRoom, 0, 100);
  DrainAll();
  EXPECT_EQ(Texts(model->selectedChatArray()),
            (std::vector<std::string>{"hi @Bob", "<\\@bob@orb.test> not flagged"}));
  // Rendering changes the shown copy only, so the stored text keeps the JID.
  EXPECT_EQ(Stored(kRoom)[0].strMsgInfo, std::optional<std::string>("hi <\\@bob@orb.test>"));
  EXPECT_EQ(measure_->calls().at(0).maxWidth, 310);
}

// A page that arrives after the window switched to another chat is not
// shown in it.
TEST_F(ChatStoreTest, APageOfAChatNoLongerOpenIsDropped) {
  StoreMinutes(kPeer, 5);
  OpenP2p();
  model->selectChatInOperationByJid(kPeer, 0, 100);
  // No drain stands between the select and the switch, so the page comes back to a model whose
  // open peer has changed. It is then dropped whole: no entries, no page count and no block.
  model->setP2pContactData(Peer("carol@orb.test", "Carol"));
  DrainAll();
  EXPECT_TRUE(model->selectedChatArray().empty());
  EXPECT_EQ(model->selectChatPages(), 0u);
  EXPECT_EQ(results_, 0);
}

// The chat closed and opened again before its first page came: only the
// page of the new opening is shown, once.
TEST_F(ChatStoreTest, APageAskedBeforeTheChatWasOpenedAgainIsDropped) {
  StoreMinutes(kPeer, 5);
  auto bob = Peer(kPeer, "Bob");
  model->initP2pChatModel(bob, nullptr, true);
  model->selectFirstPageChat();
  model->clearModel();
  // The same peer is opened twice, so comparing JIDs can't tell the two requests apart; the page
  // has to belong to the opening that asked for it. If both were accepted, the page count and
  // results_ would be 2.
  model->initP2pChatModel(bob, nullptr, true);
  model->selectFirstPageChat();
  DrainAll();
  EXPECT_EQ(model->selectedChatArray().size(), 5u);
  EXPECT_EQ(model->selectChatPages(), 1u);
  EXPECT_EQ(results_, 1);
}

TEST_F(ChatStoreTest, WithoutAStoreAPageComesBackEmptyAndIsTheLast) {
  // With the store closed the select has nothing to return. That counts as a short page, 0 of 100,
  // and the block still runs, so the caller gets its answer.
  orb::store::StoreHub::shared().closeForTest();
  OpenP2p();
  model->selectChatInOperationByJid(kPeer, 0, 100);
  DrainAll();
  EXPECT_TRUE(model->selectChatFinished());
  EXPECT_EQ(model->selectChatPages(), 1u);
  EXPECT_EQ(results_, 1);
}

// ---- the whole conversation

TEST_F(ChatStoreTest, TheWholeConversationIsAppendedOldestFirst) {
  StoreMinutes(kRoom, 3);
  ChatData mention = Chat(kRoom, "2026-03-01 09:00:00", "<\\@alice@orb.test>");
  mention.messageHasAt = true;
  orb::ChatEntityController::insertChat(mention);
  OpenRoom();
  ChatData shown = Chat(kRoom, "2026-03-01 07:00:00", "already shown");
  model->setSelectedChatArray({shown});
  DrainAll();
  // Without start and count the select takes another path: it adds the records behind what is
  // already shown, and leaves the page count at 0.
  model->selectChatInOperationByJid(kRoom);
  DrainAll();
  const auto all = model->selectedChatArray();
  EXPECT_EQ(Texts(all), (std::vector<std::string>{"already shown", "m0", "m1", "m2", "@Alice"}));
  // The loop also covers the entry that was put into the list by hand.
  for (const auto& c : all) {
    EXPECT_GT(c.messageWidth, 0);  // every text measured
    EXPECT_FALSE(c.isVisibleTime);  // no labels on this path
  }
  EXPECT_EQ(model->selectChatPages(), 0u);
  EXPECT_EQ(results_, 1);
}

// Nothing runs for a model that ended before its store answered.
TEST_F(ChatStoreTest, NoBlockRunsAfterTheModelEnds) {
  StoreMinutes(kPeer, 3);
  OpenP2p();
  model->selectChatInOperationByJid(kPeer, 0, 100);
  model->selectChatInOperationByJid(kPeer);
  // Both kinds of select are still unanswered here. Their results must find out that the model is
  // gone before they touch it or its block.
  model.reset();
  DrainAll();
  EXPECT_EQ(results_, 0);
}

}  // namespace
