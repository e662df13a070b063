// The chat model's set-up and lifecycle on the real IM adapter: the
// registrations, the chat initialisers and clearModel, the timers on the
// manual clock, the forwarding state and the unsent texts.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "chat_fixture.h"
#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structim.h"
#include "mtc/ctrl/mtapimsghandler.h"
#include "mtmsg/msgnames.h"
#include "orb/chat/historymodel.h"
#include "orb/orbmodel.h"
#include "orb/timeutil.h"

namespace chat_setup_test {

using orb::ChatModel;

class ChatSetupTest : public orbchattest::ChatModelTest {};

// A model that never opened a chat: type 0, no peer, no room, the start
// values, the timers armed; an event through the IM adapter and a named
// notification reach it.
TEST_F(ChatSetupTest, NewModelStartsEmptyWithItsTimersRunning) {
  EXPECT_EQ(model->chatType(), 0);
  EXPECT_EQ(model->p2pContactData(), nullptr);
  EXPECT_EQ(model->chatroomData(), nullptr);
  EXPECT_TRUE(model->selectedChatArray().empty());
  EXPECT_EQ(model->receiveTimeInterval(), 2);
  EXPECT_FALSE(model->isForwardMessage());
  ASSERT_TRUE(model->imServerTime().has_value());
  EXPECT_EQ(model->imServerTime()->size(), 19u);
  EXPECT_EQ(orb::OrbModel::getServerTimeString(), *model->imServerTime());
  ASSERT_NE(model->getServerTimer(), nullptr);
  ASSERT_NE(model->receiveMessageTimer(), nullptr);
  EXPECT_TRUE(model->getServerTimer()->active());
  EXPECT_TRUE(model->receiveMessageTimer()->active());
  // The server's time answered through the adapter.
  const uint32_t noon = 1798718400;  // 2026-12-31 12:00:00 UTC
  TImComm_Api comm{};
  comm.dwParam = noon;
  PostEvent(5154, comm);
  DrainAll();
  EXPECT_EQ(model->imServerTime().value_or(""), orb::TimeUtil::timeStringWithStamp(noon, 4));
  // A named notification.
  PostNote("ScreenedChatroom", ChatModel::screenedChatroomInfo({"r1@conference.orb.test"}));
  DrainAll();
  EXPECT_EQ(model->screenedChatroomArray(), std::vector<std::string>{"r1@conference.orb.test"});
}

// The 10-s timer asks the server's time while the IM login is up, and
// nothing while it is down; the 1-s timer counts the reminder interval.
TEST_F(ChatSetupTest, TimersAskServerTimeAndCountSeconds) {
  Advance(10'000);
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImGetServerTime_Req));
  ExpectNothingPosted();
  EXPECT_EQ(model->receiveTimeInterval(), 12);
  orb::OrbModel::setLoginImSuccess(false);
  Advance(10'000);
  ExpectNothingPosted();
  EXPECT_EQ(model->receiveTimeInterval(), 22);
}

// The model going away stops its timers and observers.
TEST_F(ChatSetupTest, EndedModelLeavesNoTimerOrObserver) {
  std::weak_ptr<orb::MainTimer> timer = model->getServerTimer();
  model.reset();
  DrainAll();
  for (const std::string& name : ChatModel::observedNotifications()) {
    EXPECT_EQ(mtc::platform::NotificationCenter::defaultCenter().observerCount(name), 0u) << name;
  }
  Advance(10'000);
  ExpectNothingPosted();
  if (auto t = timer.lock()) {
    EXPECT_FALSE(t->active());
  }
}

}  // namespace chat_setup_test

namespace chat_setup_test {

// PostEvent goes through the real IM adapter: the chat messages arrive on
// its chat serial queue under the API's record names.
TEST_F(ChatSetupTest, PostedEventArrivesAsTheAdapterPostsIt) {
  std::vector<std::string> keys;
  int marker = 0;
  RegisterEventObserver(5061, &marker, [&keys](const mtc::platform::Notification& note) {
    if (!note.userInfo) return;
    for (const auto& [k, v] : *note.userInfo) keys.push_back(k);
  });
  TImComm_Api comm{};
  TImP2PChatMessage_Api msg{};
  PostEvent(5061, comm, msg);
  DrainAll();
  UnregisterEventObserver(5061, &marker);
  EXPECT_EQ(keys, (std::vector<std::string>{"TImComm_Api", "TImP2PChatMessage_Api"}));
}

}  // namespace chat_setup_test

namespace chat_setup_test {

// Opening a chat, a room, closing: what each sets and what survives.
TEST_F(ChatSetupTest, InitialisersAndClearModel) {
  auto group = std::make_shared<orb::ContactGroupData>();
  group->groupSn = "g-1";
  std::vector<orb::ChatData> shown(2);
  model->setSelectedChatArray(shown);
  model->setLastVisibleTime(std::string("2026-12-31 10:00:00"));
  auto bob = Peer("bob@orb.test", "Bob");
  model->initP2pChatModel(bob, group, false);
  DrainAll();
  EXPECT_EQ(model->chatType(), 1);
  EXPECT_EQ(model->p2pContactData(), bob);
  EXPECT_EQ(model->chatroomData(), nullptr);
  EXPECT_EQ(model->defaultContactGroup(), group);
  EXPECT_FALSE(model->isFriend());
  EXPECT_TRUE(model->selectedChatArray().empty());
  EXPECT_EQ(model->lastVisibleTime(), std::optional<std::string>(""));

  // A room after a one-to-one chat: no peer, isFriend as last set.
  auto room = Room("r1@conference.orb.test", "Team", 9);
  orb::ChatMembers members;
  members["bob@orb.test"] = std::make_shared<orb::MemberData>();
  model->setIsChatroomMembersInfoFinish(true);
  model->setSelectedChatArray(shown);
  model->initMultiChatModel(room, members);
  DrainAll();
  EXPECT_EQ(model->chatType(), 2);
  EXPECT_EQ(model->chatroomData(), room);
  EXPECT_EQ(model->p2pContactData(), nullptr);
  ASSERT_TRUE(model->membersDictionary().has_value());
  EXPECT_EQ(model->membersDictionary()->size(), 1u);
  EXPECT_FALSE(model->isChatroomMembersInfoFinish());
  EXPECT_FALSE(model->isFriend());
  EXPECT_TRUE(model->selectedChatArray().empty());

  // Closing keeps the transfers, the forwarding and the unsent texts.
  std::vector<orb::ChatFileData> transfers(1);
  transfers[0].fileMsgId = "42";
  model->setTransferPicArray(transfers);
  model->setReceiveFileDictionary({{7u, 42u}});
  model->setSelectChatPages(3);
  model->setSelectChatFinished(true);
  model->setIsSupportFile(true);
  model->setIsSupportPicture(true);
  model->forwardMessageInfo("carol@orb.test", true);
  model->clearModel();
  DrainAll();
  EXPECT_EQ(model->chatType(), 0);
  EXPECT_EQ(model->chatroomData(), nullptr);
  EXPECT_EQ(model->p2pContactData(), nullptr);
  EXPECT_FALSE(model->membersDictionary().has_value());
  EXPECT_EQ(model->selectChatPages(), 0u);
  EXPECT_FALSE(model->selectChatFinished());
  EXPECT_FALSE(model->isSupportFile());
  EXPECT_FALSE(model->isSupportPicture());
  EXPECT_TRUE(model->isFriend());
  EXPECT_EQ(model->lastVisibleTime(), std::optional<std::string>(""));
  EXPECT_EQ(model->transferPicArray().size(), 1u);
  EXPECT_EQ(model->receiveFileDictionary().size(), 1u);
  EXPECT_TRUE(model->isForwardMessage());
  EXPECT_EQ(model->p2pForwardJid(), std::optional<std::string>("carol@orb.test"));
}

// clearModel drops the contact queries waiting for an answer.
TEST_F(ChatSetupTest, ClearModelDropsWaitingQueries) {
  model->addContactNeedQueryByJid(Peer("x@orb.test"), false);
  DrainAll();
  size_t waiting = 99;
  model->perform([&waiting](orb::UserInformationModel& m) { waiting = m.queryUserInfoJidsDictionary().size(); });
  DrainAll();
  EXPECT_EQ(waiting, 1u);
  model->clearModel();
  DrainAll();
  model->perform([&waiting](orb::UserInformationModel& m) { waiting = m.queryUserInfoJidsDictionary().size(); });
  DrainAll();
  EXPECT_EQ(waiting, 0u);
}

// "ScreenedChatroom" replaces the screened rooms with the notification's.
TEST_F(ChatSetupTest, ScreenedChatroomReplacesTheList) {
  PostNote("ScreenedChatroom", ChatModel::screenedChatroomInfo({"r1@conference.orb.test", "r2@conference.orb.test"}));
  DrainAll();
  EXPECT_EQ(model->screenedChatroomArray(),
            (std::vector<std::string>{"r1@conference.orb.test", "r2@conference.orb.test"}));
  PostNote("ScreenedChatroom", ChatModel::screenedChatroomInfo({}));
  DrainAll();
  EXPECT_TRUE(model->screenedChatroomArray().empty());
  PostNote("ScreenedChatroom");  // no list: none screened
  DrainAll();
  EXPECT_TRUE(model->screenedChatroomArray().empty());
}

// The links are weak; the roster falls back to one that finds nothing.
TEST_F(ChatSetupTest, LinksAreWeak) {
  EXPECT_EQ(model->contactsModel(), contacts_);
  auto rooms = std::make_shared<orbchattest::FakeChatroomsLookup>();
  model->initWithHistoryModel(nullptr, rooms);
  EXPECT_EQ(model->chatroomsModel(), rooms);
  rooms.reset();
  EXPECT_EQ(model->chatroomsModel(), nullptr);
  contacts_.reset();
  ASSERT_NE(model->contactsModel(), nullptr);
  EXPECT_EQ(model->contactsModel()->selectContactByJid("bob@orb.test"), nullptr);
}

}  // namespace chat_setup_test

namespace chat_setup_test {

// The chat view hands over the conversation list: its roster becomes the
// chat model's contactsModel (the forward target's contact is read there).
TEST_F(ChatSetupTest, HistoryModelsRosterBecomesContactsModel) {
  auto roster = std::make_shared<orbchattest::FakeContactsLookup>();
  orb::HistoryModel::Deps deps;
  deps.contactsFactory = [roster] { return roster; };
  std::shared_ptr<orb::HistoryModel> history = orb::HistoryModel::create(deps);
  model->initWithHistoryModel(history, rooms_);
  EXPECT_EQ(model->historyModel(), history);
  EXPECT_EQ(model->chatroomsModel(), rooms_);
  EXPECT_EQ(model->contactsModel(), roster);
  history.reset();
  DrainAll();
  EXPECT_EQ(model->historyModel(), nullptr);
}

}  // namespace chat_setup_test

namespace chat_setup_test {

std::vector<uint8_t> Png(uint32_t w, uint32_t h) {
  std::vector<uint8_t> v = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  for (uint32_t x : {w, h}) {
    for (int s = 24; s >= 0; s -= 8) v.push_back(uint8_t(x >> s));
  }
  v.insert(v.end(), {8, 2, 0, 0, 0, 0, 0, 0, 0});
  return v;
}

std::vector<uint8_t> Jpeg(uint16_t w, uint16_t h, bool withApp = true) {
  std::vector<uint8_t> v = {0xFF, 0xD8};
  if (withApp) v.insert(v.end(), {0xFF, 0xE0, 0, 6, 'J', 'F', 'I', 'F'});
  v.insert(v.end(), {0xFF, 0xFF, 0xC2, 0, 11, 8, uint8_t(h >> 8), uint8_t(h), uint8_t(w >> 8), uint8_t(w), 1, 1, 0x11, 0});
  return v;
}

// The default codec reads sizes from the header only and encodes nothing.
TEST(ChatPortsTest, HeaderSizesOfPngAndJpeg) {
  struct Case {
    const char* what;
    std::vector<uint8_t> data;
    std::optional<orb::ChatSize> size;
  };
  std::vector<uint8_t> cutJpeg = Jpeg(10, 10);
  cutJpeg.resize(cutJpeg.size() - 6);
  std::vector<uint8_t> badLength = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x01};
  std::vector<uint8_t> cutPng = Png(1, 1);
  cutPng.resize(20);
  std::vector<uint8_t> scanFirst = {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x04, 0, 0};
  const Case cases[] = {
      {"png", Png(640, 480), orb::ChatSize{640, 480}},
      {"png of no width", Png(0, 480), std::nullopt},
      {"png cut", cutPng, std::nullopt},
      {"progressive jpeg behind an APP0 and a fill byte", Jpeg(1024, 768), orb::ChatSize{1024, 768}},
      {"jpeg cut inside its SOF", cutJpeg, std::nullopt},
      {"jpeg segment of length 1", badLength, std::nullopt},
      {"jpeg scan before any SOF", scanFirst, std::nullopt},
      {"text", {'h', 'i'}, std::nullopt},
      {"nothing", {}, std::nullopt},
  };
  const auto codec = orb::ChatPictureCodec::defaultCodec();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(orb::chatPictureHeaderSize(c.data.data(), c.data.size()), c.size);
    EXPECT_EQ(codec->pictureSize(c.data), c.size);
  }
  EXPECT_EQ(codec->jpegDataOfFile("/nonexistent.png"), std::nullopt);
  EXPECT_EQ(codec->pictureSizeOfFile("/nonexistent.png"), std::nullopt);
}

// The estimate without a toolkit: wider for CJK, wrapped at the width,
// rounded up; nothing for an empty text.
TEST(ChatPortsTest, EstimateMeasure) {
  const auto measure = orb::ChatTextMeasure::defaultMeasure();
  EXPECT_EQ(measure->measure("", 14, 460), orb::ChatSize{});
  const orb::ChatSize ab = measure->measure("ab", 14, 460);
  EXPECT_EQ(ab, (orb::ChatSize{17, 17}));  // 2 x 8.4 -> 17, 16.8 -> 17
  const orb::ChatSize zhong = measure->measure("\xE4\xB8\xAD\xE4\xB8\xAD", 14, 460);
  EXPECT_EQ(zhong.width, 28);
  const orb::ChatSize wrapped = measure->measure(std::string(200, 'a'), 14, 310);
  EXPECT_LE(wrapped.width, 310);
  EXPECT_GT(wrapped.height, 17);
  const orb::ChatSize lines = measure->measure("a\nb", 14, 460);
  EXPECT_EQ(lines.height, 34);
}

}  // namespace chat_setup_test

namespace chat_setup_test {

// The model on the real pool: the window's calls, named notifications and
// readers from several threads at once. Every change runs on the model's
// queue (none lost: the counter ends at its start plus every second
// counted), the readers see whole values. Run under ThreadSanitizer
// (tools/sanitize.sh thread) for the races themselves.
TEST(ChatLoadTest, CallsNotificationsAndReadersFromManyThreads) {
  orbtest::ModelSandbox box;
  ASSERT_TRUE(box.SetUp());
  std::shared_ptr<ChatModel> model = ChatModel::create();
  constexpr int kRounds = 300;
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  threads.emplace_back([&] {
    for (int i = 0; i < kRounds; ++i) {
      auto peer = std::make_shared<orb::ContactData>();
      peer->jid = "p" + std::to_string(i % 7) + "@orb.test";
      model->initP2pChatModel(peer, nullptr, i % 2 == 0);
      model->saveNotSendMessage("draft " + std::to_string(i));
      model->calculatedTimeInterval();
    }
  });
  threads.emplace_back([&] {
    for (int i = 0; i < kRounds; ++i) {
      auto room = std::make_shared<orb::ChatroomData>();
      room->roomId = "r" + std::to_string(i % 5) + "@conf.orb.test";
      model->initMultiChatModel(room, {});
      model->saveNotSendMessage("room draft");
      model->clearModel();
      model->calculatedTimeInterval();
    }
  });
  threads.emplace_back([&] {
    for (int i = 0; i < kRounds; ++i) {
      mtc::platform::NotificationCenter::defaultCenter().post(
          "ScreenedChatroom", ChatModel::screenedChatroomInfo({"r" + std::to_string(i) + "@conf.orb.test"}));
      model->setSelectedChatArray(std::vector<orb::ChatData>(static_cast<size_t>(i % 4)));
    }
  });
  threads.emplace_back([&] {
    while (!stop.load()) {
      const int32_t type = model->chatType();
      EXPECT_TRUE(type >= 0 && type <= 2);
      EXPECT_LE(model->selectedChatArray().size(), 3u);
      for (const auto& [key, text] : model->notSendMessageDictionary()) EXPECT_FALSE(text.empty()) << key;
      EXPECT_LE(model->screenedChatroomArray().size(), 1u);
      (void)model->p2pContactData();
      (void)model->chatroomData();
    }
  });
  for (size_t i = 0; i + 1 < threads.size(); ++i) threads[i].join();
  ASSERT_TRUE(model->waitIdle(std::chrono::seconds(30)));
  stop.store(true);
  threads.back().join();
  EXPECT_EQ(model->receiveTimeInterval(), 2 + 2 * kRounds);
  EXPECT_LE(model->notSendMessageDictionary().size(), 7u + 5u);
  model.reset();
  (void)orbtest::DrainModelQueues();
  box.TearDown();
}

}  // namespace chat_setup_test
