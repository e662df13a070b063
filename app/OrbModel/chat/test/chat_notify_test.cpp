// The chat model's clock, offline refusals and peer presence: events 5154,
// 5114, 5161, 5149, 5106, 5109 and 5103 through the real IM adapter, the
// roster's notifications, and the contact-information answers through the
// real platform events.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "chat_fixture.h"
#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structim.h"
#include "mtapi/apistruct_structrest.h"
#include "mtc/platform/box.h"
#include "mtc/platform/userinfo.h"
#include "mtmsg/msgnames.h"
#include "orb/chat/historymodel.h"
#include "orb/orbmodel.h"
#include "orb/store/chatstore.h"
#include "orb/timeutil.h"

namespace orbchattest {
namespace {

using orb::ChatData;
using orb::ChatFileData;

// Bob is the peer of the open chat in these tests, and Carol is the other user, whose notices
// mostly must not touch that chat.
constexpr const char* kNtBob = "bob@orb.test";
constexpr const char* kNtCarol = "carol@orb.test";

// Takes the array by reference, so N is its real size and a plain pointer does not compile. Only N
// - 1 bytes are copied over a zeroed field: a longer text is cut, and the last byte stays a
// terminator.
template <size_t N>
void NtPut(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::strncpy(field, text.c_str(), N - 1);
}

// An entry sent by alice. The send result is the value the overflow tests watch: it starts as 1 or
// 2, and 3 marks a failed message.
ChatData NtEntry(const std::string& jid, const std::string& text, int64_t contextId, int64_t state = 1) {
  ChatData c;
  c.strChatJid = jid;
  c.strSourceJid = std::string("alice@orb.test");
  c.strMsgInfo = text;
  c.strType = std::string("Chat");
  c.strMsgDirection = std::string("Send");
  c.strLocalTime = std::string("2026-12-31 10:00:00");
  c.nContextID = contextId;
  c.nSendResult = state;
  return c;
}

class ChatNotifyTest : public ChatModelTest {
 protected:
  void SetUp() override {
    // A fatal failure in the base SetUp leaves only that function. This wrapper ends this SetUp
    // too, instead of going on to use a model that may not have been created.
    ASSERT_NO_FATAL_FAILURE(ChatModelTest::SetUp());
    model->setOfflineMessageOverflowBlock([this] { ++overflows_; });
    model->setUpdateP2pChatPortraitBlock([this] { ++portraits_; });
    model->setUpdateP2pChatStateBlock([this] { ++states_; });
    model->setUpdateChatBlock([this] { ++updates_; });
  }

  // A one-to-one chat with bob (a friend, shown) holding entries.
  void OpenBob(std::vector<ChatData> entries = {}, int64_t state = 6, bool isFriend = true) {
    // Contact states and IM presence are two different scales. The tests below show the pairs: IM
    // 1 (offline) becomes state 6, IM 2 (away) 5, IM 3 (online) 2 and IM 4 (do not disturb) 4. The
    // default of 6 therefore makes an online answer visible as a change to 2.
    auto bob = Peer(kNtBob, "Bob", "0512200");
    bob->state = state;
    model->initP2pChatModel(bob, nullptr, isFriend);
    model->setSelectedChatArray(std::move(entries));
    model->setViewControllerIsFirstResponse(true);
    DrainAll();
    // Drops what opening the chat posted, so that ExpectPosted and ExpectNothingPosted see only
    // what the test itself causes.
    ClearPosted();
  }
  // Gives -1 when there is no peer or the peer has no state, which matches no state the tests
  // expect.
  int64_t PeerState() {
    auto peer = model->p2pContactData();
    return peer && peer->state ? *peer->state : -1;
  }

  void PostServerTime(uint32_t err, uint32_t seconds) {
    TImComm_Api comm{};
    comm.dwErrID = err;
    comm.dwParam = seconds;
    PostEvent(5154, comm);
    DrainAll();
  }
  void PostMsgOverflow(const std::string& jid) {
    TImComm_Api comm{};
    NtPut(comm.achParam, jid);
    PostEvent(5114, comm);
    DrainAll();
  }
  // The notice has room for 32 bits of the transfer's handle only, while the transfers keep the
  // handle as text that can stand for 64 bits.
  void PostFileOverflow(const std::string& jid, uint32_t handle) {
    TImOfflineFileMsgOverflow_Api overflow{};
    NtPut(overflow.achDestNO, jid);
    NtPut(overflow.achFilePath, "/tmp/a.doc");
    overflow.dwParam = handle;
    PostEvent(5161, overflow);
    DrainAll();
  }
  // A device-state notification from the roster model, its record as the
  // notification's object.
  void PostDeviceNote(const std::string& name, const TDeviceOnlineState_Api* state) {
    // A null state posts the notification with no user info at all, as opposed to one with an
    // empty record.
    std::shared_ptr<mtc::platform::UserInfo> info;
    if (state) {
      info = std::make_shared<mtc::platform::UserInfo>();
      info->set("object", mtc::platform::Box::of(*state, "TDeviceOnlineState_Api"));
    }
    PostNote(name, info);
    DrainAll();
  }

  // The counters belong to the fixture and not to the model, so they can still be read after a
  // test has reset the model.
  std::atomic<int> overflows_{0}, portraits_{0}, states_{0}, updates_{0};
};

// ---------------------------------------------------------------- 5154

TEST_F(ChatNotifyTest, ServerTimeAnswerSetsTheClockAndAFailedOneLeavesIt) {
  PostServerTime(0, 0);  // the start of 1970 in the local time zone
  // The expected text is made by the same TimeUtil call, so the test holds in any time zone. A
  // time of 0 is an answer like any other: the text has to be set to the epoch, not left empty.
  const std::string epoch = orb::TimeUtil::timeStringWithStamp(0, 4);
  EXPECT_EQ(model->imServerTime().value_or(""), epoch);
  EXPECT_EQ(orb::OrbModel::getServerTime(), 0u);
  EXPECT_EQ(orb::OrbModel::getServerTimeString(), epoch);

  const uint32_t noon = 1798718400;  // 2026-12-31 12:00:00 UTC
  PostServerTime(0, noon);
  const std::string text = orb::TimeUtil::timeStringWithStamp(noon, 4);
  EXPECT_EQ(model->imServerTime().value_or(""), text);
  EXPECT_EQ(orb::OrbModel::getServerTime(), noon);

  PostServerTime(7, 12345);  // failed: nothing changes
  EXPECT_EQ(model->imServerTime().value_or(""), text);
  EXPECT_EQ(orb::OrbModel::getServerTime(), noon);
  EXPECT_EQ(orb::OrbModel::getServerTimeString(), text);
}

// ---------------------------------------------------------------- 5114, 5161

TEST_F(ChatNotifyTest, MessageOverflowFailsTheLastEntryAndTellsOnlyForTheOpenPeer) {
  struct Row {
    const char* what;
    const char* noticeJid;
    int blocks;
  } rows[] = {
      {"the open peer", kNtBob, 1},
      {"another peer: marked and stored, no notice", kNtCarol, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // All rows run on one model, so the counter is reset here and OpenBob puts fresh entries in
    // place of those the previous row marked.
    overflows_ = 0;
    OpenBob({NtEntry(kNtBob, "one", 11, 2), NtEntry(kNtBob, "two", 12, 1)});
    PostMsgOverflow(r.noticeJid);
    auto entries = model->selectedChatArray();
    ASSERT_EQ(entries.size(), 2u);
    // Entry 11 keeps its 2, and entry 12 goes from 1 to 3, also when the notice names Carol. Her
    // JID decides only whether the block is called.
    EXPECT_EQ(entries[0].nSendResult.value_or(0), 2);
    EXPECT_EQ(entries[1].nSendResult.value_or(0), 3);
    EXPECT_EQ(overflows_.load(), r.blocks);
  }
}

TEST_F(ChatNotifyTest, MessageOverflowDoesNothingInARoomOrAnEmptyChat) {
  // A chat without entries has no last entry to mark. The notice names the open peer, yet the
  // block stays silent.
  OpenBob();
  PostMsgOverflow(kNtBob);
  EXPECT_TRUE(model->selectedChatArray().empty());
  EXPECT_EQ(overflows_.load(), 0);

  model->initMultiChatModel(Room("r1@conference.orb.test", "Room", 9), {});
  model->setSelectedChatArray({NtEntry("r1@conference.orb.test", "hi", 21)});
  DrainAll();
  PostMsgOverflow(kNtBob);
  // The room's entry keeps its 1: the notice names a one-to-one peer, and a room is open.
  EXPECT_EQ(model->selectedChatArray().at(0).nSendResult.value_or(0), 1);
  EXPECT_EQ(overflows_.load(), 0);
}

// The notice's 32-bit handle names the entry whose 64-bit handle has those
// low 32 bits; texts that are no decimal number match nothing.
TEST_F(ChatNotifyTest, FileOverflowRemovesTheTransferByTheLow32BitsOfItsHandle) {
  // The numbers worked out: 4294967297 is 2^32 + 1, so its low half is 1, and 18446744073709551615
  // is 2^64 - 1, with all low bits set. The refused texts have handles that a lax reading would
  // match: "-1" wrapped to unsigned ends in 0xFFFFFFFF, 2^64 wrapped is 0, and an empty text read
  // as a number is 0 too.
  struct Row {
    const char* what;
    const char* fileMsgId;
    uint32_t handle;
    bool removed;
  } rows[] = {
      {"equal", "77", 77, true},
      {"a 64-bit handle by its low half", "4294967297", 1, true},
      {"above the signed range", "2147483648", 0x80000000u, true},
      {"the largest handle", "18446744073709551615", 0xFFFFFFFFu, true},
      {"other low bits", "4294967297", 2, false},
      {"a signed text", "-1", 0xFFFFFFFFu, false},
      {"a room picture's session id", "0123456789abcdef0123456789abcdef", 0, false},
      {"past 64 bits", "18446744073709551616", 0, false},
      {"empty", "", 0, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    OpenBob({NtEntry(kNtBob, "doc", 31)});
    // No row uses the handle 5, so this transfer has to stay in every row. It shows that a match
    // removes one transfer and not the whole list.
    ChatFileData keep;
    keep.fileMsgId = std::string("5");
    keep.fileStrJid = std::string(kNtBob);
    ChatFileData named;
    named.fileMsgId = std::string(r.fileMsgId);
    named.fileStrJid = std::string(kNtBob);
    model->setTransferPicArray({keep, named});
    DrainAll();
    PostFileOverflow(kNtBob, r.handle);
    auto transfers = model->transferPicArray();
    ASSERT_EQ(transfers.size(), r.removed ? 1u : 2u);
    EXPECT_EQ(transfers[0].fileMsgId.value_or(""), "5");
    // The last entry is marked and the block called in every row, also where no transfer matches:
    // the lookup by handle decides only about the transfer.
    EXPECT_EQ(model->selectedChatArray().at(0).nSendResult.value_or(0), 3);
    // Reads the counter and sets it back to 0 in one step, ready for the next row.
    EXPECT_EQ(overflows_.exchange(0), 1);
  }
}

// The transfer is looked up by handle whatever chat is open, but the marking and the block belong
// to one-to-one chats: the room's entry keeps its 1.
TEST_F(ChatNotifyTest, FileOverflowInARoomOnlyRemovesTheTransfer) {
  model->initMultiChatModel(Room("r1@conference.orb.test", "Room", 9), {});
  model->setSelectedChatArray({NtEntry("r1@conference.orb.test", "hi", 21)});
  ChatFileData transfer;
  transfer.fileMsgId = std::string("4294967303");  // low 32 bits: 7
  model->setTransferPicArray({transfer});
  DrainAll();
  PostFileOverflow(kNtBob, 7);
  EXPECT_TRUE(model->transferPicArray().empty());
  EXPECT_EQ(model->selectedChatArray().at(0).nSendResult.value_or(0), 1);
  EXPECT_EQ(overflows_.load(), 0);
}

TEST_F(ChatNotifyTest, NoticesQueuedWhenTheModelEndsRaiseNothing) {
  OpenBob({NtEntry(kNtBob, "one", 11)}, 6);
  TImComm_Api comm{};
  NtPut(comm.achParam, kNtBob);
  PostEvent(5114, comm);
  TImUserStateList_Api list{};
  list.dwArrayNum = 1;
  NtPut(list.atArray[0].achNo, kNtBob);
  list.atArray[0].emState = 3;
  PostEvent(5106, comm, list);
  // The model is reset before the queues are drained, so both notices are still waiting when it
  // ends. Handled normally, the first would call the overflow block, and the second would take Bob
  // from 6 to 2 and redraw the portrait.
  model.reset();
  DrainAll();
  EXPECT_EQ(overflows_.load(), 0);
  EXPECT_EQ(portraits_.load(), 0);
}

// ---------------------------------------------------------------- 5149, 5106, 5109

TEST_F(ChatNotifyTest, TemporarySubscriptionAnswerAsksThePresenceWhileShown) {
  OpenBob();
  TImComm_Api comm{};
  comm.dwErrID = 5;  // not examined
  TImNO_Api no{};
  // The answer names Carol while Bob is the open peer. The presence request that follows asks for
  // the user in the answer, not for the peer of the chat.
  NtPut(no.achNo, kNtCarol);
  PostEvent(5149, comm, no);
  DrainAll();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImGetUsersState_Req,
                           {{"mt.TU32", "value: 81"}, {"mt.TImNOList", "array_count: 1 array { no: 'carol@orb.test' }"}}));
  ExpectNothingPosted();

  // The same answer with the view hidden must post nothing.
  model->setViewControllerIsFirstResponse(false);
  PostEvent(5149, comm, no);
  DrainAll();
  ExpectNothingPosted();
}

TEST_F(ChatNotifyTest, PresenceAnswerReadsOnlyTheFirstEntry) {
  // Every row starts from state 6. IM 3 turns it into 2 and redraws the portrait once; IM 1 is 6
  // again, so nothing has changed and nothing is redrawn.
  struct Row {
    const char* what;
    const char* first;
    int32_t firstState;  // IM presence
    bool shown;
    int64_t peerState;
    int portraits;
  } rows[] = {
      {"the peer came online", kNtBob, 3, true, 2, 1},
      {"the same state again", kNtBob, 1, true, 6, 0},
      {"another user first (the peer second)", kNtCarol, 3, true, 6, 0},
      {"the view hidden", kNtBob, 3, false, 6, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    portraits_ = 0;
    OpenBob({}, 6);
    model->setViewControllerIsFirstResponse(r.shown);
    TImComm_Api comm{};
    TImUserStateList_Api list{};
    list.dwArrayNum = 2;
    NtPut(list.atArray[0].achNo, r.first);
    list.atArray[0].emState = r.firstState;
    // Bob is also the second entry, with a presence that would give state 4. No row expects 4, so
    // reading past the first entry would show.
    NtPut(list.atArray[1].achNo, kNtBob);
    list.atArray[1].emState = 4;
    PostEvent(5106, comm, list);
    DrainAll();
    EXPECT_EQ(PeerState(), r.peerState);
    EXPECT_EQ(portraits_.load(), r.portraits);
  }
}

TEST_F(ChatNotifyTest, ExtendedPresenceSetsWhatThePeersDevicesTake) {
  struct Device {
    int32_t type;
    int32_t state;
  };
  // Device states 0 and 1 do not count as online, while 2 and 3 do. With no device online the peer
  // takes pictures but not files. An online device of type 4 alone takes neither, and one of
  // another type allows both, wherever it stands in the list.
  struct Row {
    const char* what;
    const char* first;
    std::vector<Device> devices;
    bool file, picture;
  } rows[] = {
      {"no device online: pictures only", kNtBob, {{1, 1}, {2, 0}}, false, true},
      {"terminal type 4 only: neither", kNtBob, {{4, 3}}, false, false},
      {"type 4, then a desktop", kNtBob, {{4, 3}, {1, 3}}, true, true},
      {"a desktop first ends the scan", kNtBob, {{6, 2}, {4, 3}}, true, true},
      {"another user first: unchanged", kNtCarol, {{1, 3}}, false, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // Undoes what the previous row left: the row before the last ends with both flags true, and
    // the last one expects both false because its answer is about another user.
    model->clearModel();
    OpenBob({}, 6);
    model->setViewControllerIsFirstResponse(false);  // read whether shown or not
    DrainAll();
    TImComm_Api comm{};
    TImUserStateListEx_Api list{};
    list.dwArrayNum = 1;
    NtPut(list.atArray[0].achNo, r.first);
    list.atArray[0].emState = 3;
    list.atArray[0].dwMtstateNum = static_cast<uint32_t>(r.devices.size());
    for (size_t i = 0; i < r.devices.size(); ++i) {
      list.atArray[0].atMtstate[i].emEmtype = r.devices[i].type;
      list.atArray[0].atMtstate[i].emState = r.devices[i].state;
    }
    PostEvent(5109, comm, list);
    DrainAll();
    EXPECT_EQ(model->isSupportFile(), r.file);
    EXPECT_EQ(model->isSupportPicture(), r.picture);
  }
  // The peer's state follows the answer (online) and the portrait redraws.
  EXPECT_EQ(PeerState(), 6);  // the last row was another user
  // The earlier rows about Bob have redrawn the portrait too, so the count starts again. This
  // answer carries no devices, and the user's own presence is enough to move the state from 6 to
  // 2.
  portraits_ = 0;
  TImComm_Api comm{};
  TImUserStateListEx_Api list{};
  list.dwArrayNum = 1;
  NtPut(list.atArray[0].achNo, kNtBob);
  list.atArray[0].emState = 3;
  PostEvent(5109, comm, list);
  DrainAll();
  EXPECT_EQ(PeerState(), 2);
  EXPECT_EQ(portraits_.load(), 1);
}

// ---------------------------------------------------------------- 5103

TEST_F(ChatNotifyTest, MemberStatusPushChangesThePeerOnceAndSkipsOwnDevices) {
  OpenBob({}, 6);
  auto list = std::make_unique<TDeviceOnlineStateCacheList_Api>();
  std::memset(static_cast<void*>(list.get()), 0, sizeof *list);
  // Fills one item of the zeroed record. The count in dwArrayNum is set separately, which lets the
  // last case claim more items than there are.
  auto item = [&](size_t i, const char* jid, int32_t state, int32_t self) {
    NtPut(list->atArray[i].tStatus.achNo, jid);
    list->atArray[i].tStatus.emState = state;
    list->atArray[i].tStatus.bSelf = self;
  };
  // The user's own device first (even with the peer's JID), then the peer
  // twice and another user.
  item(0, kNtBob, 5, 1);
  item(1, kNtCarol, 3, 0);
  item(2, kNtBob, 3, 0);
  item(3, kNtBob, 2, 0);
  list->dwArrayNum = 4;
  PostEvent(5103, *list);
  DrainAll();
  // Bob's items are taken in order: IM 3 gives 2, then IM 2 gives 5, and the last one stands. The
  // block is called once for the whole push and not once for each item.
  EXPECT_EQ(PeerState(), 5);  // away, the last pushed state
  EXPECT_EQ(states_.load(), 1);

  // Own devices only: nothing.
  states_ = 0;
  std::memset(static_cast<void*>(list.get()), 0, sizeof *list);
  // IM 3 would turn the peer's 5 into 2 if the item were taken, so the unchanged state shows that
  // bSelf outweighs the matching JID.
  item(0, kNtBob, 3, 1);
  list->dwArrayNum = 1;
  PostEvent(5103, *list);
  DrainAll();
  EXPECT_EQ(PeerState(), 5);
  EXPECT_EQ(states_.load(), 0);

  // A count above the 21 items the record holds reads 21.
  std::memset(static_cast<void*>(list.get()), 0, sizeof *list);
  // Index 20 is the last of the 21 items. The zeroed items before it have empty JIDs and match
  // nobody, so the change to 2 shows that the reading goes up to the end of the record.
  item(20, kNtBob, 3, 0);
  list->dwArrayNum = 5000;
  PostEvent(5103, *list);
  DrainAll();
  EXPECT_EQ(PeerState(), 2);
  EXPECT_EQ(states_.load(), 1);
}

// ---------------------------------------------------------------- named notifications

TEST_F(ChatNotifyTest, StrangerStateOfThePeerAsksItsDevices) {
  // Only the first row meets all the conditions at once: the notice names the peer, the view is
  // shown and the open chat is not a room. Each of the other rows breaks one of them.
  struct Row {
    const char* what;
    const char* jid;
    bool shown;
    bool room;
    bool acts;
  } rows[] = {
      {"the peer", kNtBob, true, false, true},
      {"another user", kNtCarol, true, false, false},
      {"the view hidden", kNtBob, false, false, false},
      {"a room open", kNtBob, true, true, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    portraits_ = 0;
    OpenBob({}, 6, false);
    if (r.room) {
      model->initMultiChatModel(Room("r1@conference.orb.test", "Room", 9), {});
      DrainAll();
    }
    model->setViewControllerIsFirstResponse(r.shown);
    TDeviceOnlineState_Api state{};
    NtPut(state.achNo, r.jid);
    // The two fields differ on purpose. emState 1 would leave the peer at 6, so the expected
    // change to 2 can only come from emMaxstate.
    state.emState = 1;
    state.emMaxstate = 3;  // the best over the devices: online
    PostDeviceNote("StrangerStateChanged", &state);
    if (r.acts) {
      EXPECT_EQ(PeerState(), 2);
      EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImGetUsersStateEx_Req,
                               {{"mt.TU32", "value: 81"}, {"mt.TImNOList", "array_count: 1 array { no: 'bob@orb.test' }"}}));
    } else if (!r.room) {
      // The peer is checked only while a one-to-one chat is open; in the room row just the
      // requests and the redraws are.
      EXPECT_EQ(PeerState(), 6);
    }
    ExpectNothingPosted();
    EXPECT_EQ(portraits_.load(), r.acts ? 1 : 0);
  }
}

TEST_F(ChatNotifyTest, ContactOfflineOfAFriendPeerAsksItsDevices) {
  struct Row {
    const char* what;
    bool isFriend;
    bool withObject;
    bool acts;
  } rows[] = {
      {"a friend", true, true, true},
      {"not a friend: ignored", false, true, false},
      {"no object (connection lost): matches nobody", true, false, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    portraits_ = 0;
    // Opened as online (2), so that an offline state taken straight from the notice would show as
    // 6. The notice only redraws the portrait and asks for the devices.
    OpenBob({}, 2, r.isFriend);
    TDeviceOnlineState_Api state{};
    NtPut(state.achNo, kNtBob);
    state.emMaxstate = 1;
    PostDeviceNote("ContactOfflineChanged", r.withObject ? &state : nullptr);
    if (r.acts) {
      EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImGetUsersStateEx_Req,
                               {{"mt.TU32", "value: 81"}, {"mt.TImNOList", "array_count: 1 array { no: 'bob@orb.test' }"}}));
    }
    ExpectNothingPosted();
    EXPECT_EQ(portraits_.load(), r.acts ? 1 : 0);
    EXPECT_EQ(PeerState(), 2);  // the answer to the request changes it
  }
}

TEST_F(ChatNotifyTest, PlatformLoginQueriesTheWaitingJids) {
  orb::OrbModel::setLoginPlatformApiSuccess(true);
  auto stranger = std::make_shared<orb::ContactData>();
  stranger->jid = std::string(kNtCarol);
  // The platform login already counts as successful here, and still the JID is only put aside. The
  // request goes out when the login notification arrives.
  model->addContactNeedQueryByJid(stranger, false);
  DrainAll();
  ExpectNothingPosted();
  PostNote("RestPlatformApiLoginSuccess");
  DrainAll();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestQueryUserInfo_Req,
                           {{"mt.TMTQueryUser", "usernum: 1 userno: \"carol@orb.test\""}}));
  PostNote("ContactsStateQueryFinish");  // logged only
  DrainAll();
  ExpectNothingPosted();
}

// ---------------------------------------------------------------- contact information

class ChatContactInfoTest : public ChatNotifyTest {
 protected:
  // The platform's answer for one user (6083, then the end 6084).
  void Answer(const std::string& jid, const std::string& e164, const std::string& name) {
    // The record is zeroed, so the fields not filled below read as empty or 0. Only the first user
    // is filled, to agree with a count of 1.
    auto packet = std::make_unique<TMTWbParse_Quor_EntUsers_Api>();
    std::memset(static_cast<void*>(packet.get()), 0, sizeof *packet);
    packet->dwUsernum = 1;
    NtPut(packet->atUser[0].achJid, jid);
    NtPut(packet->atUser[0].achE164, e164);
    NtPut(packet->atUser[0].achEntname, name);
    TRestErrorInfo_Api rest{};
    rest.dwErrorid = 1000;
    PostEvent(6083, rest, *packet);
    PostEvent(6084, rest);
    DrainAll();
  }
};

TEST_F(ChatContactInfoTest, AnsweredPeerReplacesTheOpenPeer) {
  // A peer can be filed under its number instead of its JID, as after a call. In the second row
  // the JIDs differ ("0512200" and Bob's), and the shared number makes the match. In the last row
  // both numbers are empty, which must not count as equal.
  struct Row {
    const char* what;
    const char* peerJid;
    const char* peerE164;
    const char* answerJid;
    const char* answerE164;
    bool replaced;
  } rows[] = {
      {"by JID", kNtBob, "0512200", kNtBob, "0512200", true},
      {"by number (the peer filed under its number)", "0512200", "0512200", kNtBob, "0512200", true},
      {"another user", kNtBob, "0512200", kNtCarol, "0512300", false},
      {"neither JID nor number shared (empty numbers do not match)", kNtBob, "", kNtCarol, "", false},
  };
  orb::OrbModel::setLoginPlatformApiSuccess(true);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    updates_ = 0;
    // The peer starts without a name, so "Answered" can only come from the answer, and an empty
    // name afterwards means the peer was left alone.
    auto peer = Peer(r.peerJid, "", r.peerE164);
    model->initP2pChatModel(peer, nullptr, false);
    DrainAll();
    auto asked = std::make_shared<orb::ContactData>();
    asked->jid = std::string(r.answerJid);
    model->querySingleContactWeiboInfo(asked);
    DrainAll();
    ClearPosted();
    Answer(r.answerJid, r.answerE164, "Answered");
    auto now = model->p2pContactData();
    ASSERT_TRUE(now);
    EXPECT_EQ(now->name.value_or(""), r.replaced ? "Answered" : "");
    EXPECT_EQ(updates_.load(), r.replaced ? 1 : 0);
    ClearPosted();
  }
}

TEST_F(ChatContactInfoTest, BatchEndMarksTheMembersLookedUp) {
  struct Row {
    int64_t remaining;
    bool finished;
  } rows[] = {{3, false}, {0, true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.remaining);
    // Put back to false for each row, so that a true at the end comes from this call: with 3
    // contacts still to query it stays false, with 0 it becomes true.
    model->setIsChatroomMembersInfoFinish(false);
    // Runs on the model's queue, which hands over the base type. The cast holds because the object
    // is a ChatModel. The row is captured by reference, so the drain has to come before the loop
    // moves on.
    model->perform([&r](orb::UserInformationModel& m) {
      static_cast<orb::ChatModel&>(m).queryContactsWeiboInfoByJidFinish(r.remaining);
    });
    DrainAll();
    EXPECT_EQ(model->isChatroomMembersInfoFinish(), r.finished);
  }
}


// ---------------------------------------------------------------- with the store and the list

class ChatNotifyListTest : public ChatContactInfoTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ChatContactInfoTest::SetUp());
    orb::HistoryModel::Deps deps;
    // Gives the conversation list the fixture's own contacts object instead of having it make
    // another.
    deps.contactsFactory = [c = contacts_] { return c; };
    deps.h323Edition = false;
    history_ = orb::HistoryModel::create(deps);
    // Joins the chat model to the list; the tests below then read from history_ what a notice to
    // the chat model has changed there.
    model->initWithHistoryModel(history_, rooms_);
    DrainAll();
  }
  void TearDown() override {
    // The list is released before the base class takes down the rest of the fixture.
    history_.reset();
    ChatContactInfoTest::TearDown();
  }
  // A one-to-one conversation of the list, with its contact.
  orb::HistoryDetailData Conversation(const std::string& jid, int64_t state, int64_t sendResult) {
    orb::HistoryDetailData e;
    e.historyData = std::make_shared<orb::HistoryData>();
    e.historyData->strPeerString = jid;
    e.historyData->strType = std::string("P2PChat");
    e.historyData->nSendResult = sendResult;
    e.contactData = Peer(jid);
    e.contactData->state = state;
    return e;
  }
  // Entries without history data or without a peer are passed over. The result is nullopt when no
  // conversation has the JID, so the tests check it before they read it.
  std::optional<orb::HistoryDetailData> ListEntry(const std::string& jid) {
    for (const auto& e : history_->selectedHistoryArray()) {
      if (e.historyData && e.historyData->strPeerString && *e.historyData->strPeerString == jid) return e;
    }
    return std::nullopt;
  }
  // A query without a result counts as no entries, so the callers can compare sizes directly.
  std::vector<ChatData> Stored(const std::string& jid) {
    return orb::ChatEntityController::selectChatByJid(std::string(jid), true).value_or(orb::ChatArray{});
  }

  std::shared_ptr<orb::HistoryModel> history_;
};

TEST_F(ChatNotifyListTest, MessageOverflowStoresTheFailureAndTellsTheList) {
  ChatData last = NtEntry(kNtBob, "two", 12, 1);
  // The same entry goes into the store and, below, to the end of the open chat. Entry 11 is not
  // stored, so the one stored record is the one the notice marks.
  orb::ChatEntityController::insertChat(last);
  history_->setSelectedHistoryArray({Conversation(kNtBob, 2, 1)});
  OpenBob({NtEntry(kNtBob, "one", 11, 2), last});
  PostMsgOverflow(kNtBob);
  auto stored = Stored(kNtBob);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].nSendResult.value_or(0), 3);
  auto entry = ListEntry(kNtBob);
  ASSERT_TRUE(entry);
  // The conversation started with a send result of 1, so the 3 shows that the failure reached the
  // list as well as the store.
  EXPECT_EQ(entry->historyData->nSendResult.value_or(0), 3);
}

TEST_F(ChatNotifyListTest, MemberStatusPushUpdatesTheListsContactsButNotForOwnDevices) {
  // Both contacts start at 6. Bob's item is for the user's own device and would give 2 if taken,
  // while Carol's gives 4 and is the only change expected.
  history_->setSelectedHistoryArray({Conversation(kNtBob, 6, 2), Conversation(kNtCarol, 6, 2)});
  OpenBob({}, 6);
  auto list = std::make_unique<TDeviceOnlineStateCacheList_Api>();
  std::memset(static_cast<void*>(list.get()), 0, sizeof *list);
  NtPut(list->atArray[0].tStatus.achNo, kNtBob);
  list->atArray[0].tStatus.emState = 3;
  list->atArray[0].tStatus.bSelf = 1;
  NtPut(list->atArray[1].tStatus.achNo, kNtCarol);
  list->atArray[1].tStatus.emState = 4;  // do not disturb
  list->dwArrayNum = 2;
  PostEvent(5103, *list);
  DrainAll();
  auto bob = ListEntry(kNtBob);
  auto carol = ListEntry(kNtCarol);
  ASSERT_TRUE(bob && carol);
  EXPECT_EQ(bob->contactData->state.value_or(0), 6);
  EXPECT_EQ(carol->contactData->state.value_or(0), 4);
  EXPECT_EQ(PeerState(), 6);
  // Carol's change reaches the list but not the chat window: she is not the open peer, so its
  // state block stays silent.
  EXPECT_EQ(states_.load(), 0);
}

TEST_F(ChatNotifyListTest, AnsweredContactMovesTheCallRecordsFiledUnderItsNumber) {
  // A call record kept under the number, as both chat and source, because the caller's JID was not
  // known. The answer below connects that number with Carol's JID.
  ChatData call = NtEntry("0512300", "", 40);
  call.strSourceJid = std::string("0512300");
  call.strType = std::string("P2PVideo");
  orb::ChatEntityController::insertChat(call);
  auto asked = std::make_shared<orb::ContactData>();
  asked->jid = std::string(kNtCarol);
  model->querySingleContactWeiboInfo(asked);
  DrainAll();
  ClearPosted();
  Answer(kNtCarol, "0512300", "Carol");
  // The record is moved and not copied: nothing is left under the number, and Carol's JID has
  // exactly one.
  EXPECT_TRUE(Stored("0512300").empty());
  ASSERT_EQ(Stored(kNtCarol).size(), 1u);
  ClearPosted();
}


// The roster's notices from two threads on the real pool while the window
// reads: every notice is handled on the model's queue (one redraw each, none
// lost) and the readers see whole peer records.
TEST(ChatNotifyLoadTest, RosterNoticesFromTwoThreadsWhileTheWindowReads) {
  orbtest::ModelSandbox box;
  ASSERT_TRUE(box.SetUp());
  std::shared_ptr<orb::ChatModel> model = orb::ChatModel::create();
  std::atomic<int> portraits{0};
  model->setUpdateP2pChatPortraitBlock([&portraits] { portraits.fetch_add(1); });
  auto bob = std::make_shared<orb::ContactData>();
  bob->jid = std::string(kNtBob);
  bob->state = 6;
  // Opened as a friend, because contact-offline notices act only on friends. Stranger notices are
  // handled for a friend as well, which the count of redraws relies on.
  model->initP2pChatModel(bob, nullptr, true);
  model->setViewControllerIsFirstResponse(true);
  ASSERT_TRUE(model->waitIdle(std::chrono::seconds(30)));

  constexpr int kRounds = 300;
  // Builds a new record for each call, so the two posting threads share nothing but the
  // notification centre and the model.
  auto post = [](const char* name, int32_t maxState) {
    TDeviceOnlineState_Api state{};
    NtPut(state.achNo, kNtBob);
    state.emMaxstate = maxState;
    auto info = std::make_shared<mtc::platform::UserInfo>();
    info->set("object", mtc::platform::Box::of(state, "TDeviceOnlineState_Api"));
    mtc::platform::NotificationCenter::defaultCenter().post(name, info);
  };
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  threads.emplace_back([&] {
    // Alternates between online and offline, starting with online. The last round is 299, an odd
    // one, so the last state posted is offline, and this thread is the only one whose notices
    // change the state.
    for (int i = 0; i < kRounds; ++i) post("StrangerStateChanged", i % 2 == 0 ? 3 : 1);
  });
  threads.emplace_back([&] {
    for (int i = 0; i < kRounds; ++i) post("ContactOfflineChanged", 1);
  });
  threads.emplace_back([&] {
    while (!stop.load()) {
      auto peer = model->p2pContactData();
      ASSERT_TRUE(peer);
      EXPECT_EQ(peer->jid.value_or(""), kNtBob);
      const int64_t state = peer->state.value_or(0);
      // Only 2 and 6 can be seen: the peer starts at 6, the stranger notices switch between the
      // two, and the contact-offline notices leave the state alone.
      EXPECT_TRUE(state == 2 || state == 6) << state;
      (void)model->isSupportFile();
    }
  });
  threads[0].join();
  threads[1].join();
  // The posting threads are done, but their notices may still be queued. The reader is stopped
  // only after the queue is empty, so it reads during the handling as well as during the posting.
  ASSERT_TRUE(model->waitIdle(std::chrono::seconds(30)));
  stop.store(true);
  threads[2].join();
  // 300 notices from each of two threads make 600 redraws. A lower count would mean that a notice
  // was lost or two were merged into one.
  EXPECT_EQ(portraits.load(), 2 * kRounds);
  EXPECT_EQ(model->p2pContactData()->state.value_or(0), 6);  // the last stranger notice: offline
  // The model ends before the sandbox does and before the counter that its portrait block refers
  // to.
  model.reset();
  (void)orbtest::DrainModelQueues();
  box.TearDown();
}

}  // namespace
}  // namespace orbchattest
