// The chat model's set-up and lifecycle on the real IM adapter: the
// registrations, the chat initialisers and clearModel, the timers on the
// manual clock, the forwarding state and the unsent texts.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "chat_fixture.h"
#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structim.h"
#include "mtc/ctrl/mtapimsghandler.h"
#include "mtmsg/msgnames.h"
#include "orb/orbmodel.h"

namespace chat_setup_test {

using orb::ChatModel;

class ChatSetupTest : public orbchattest::ChatModelTest {};

// A model that never opened a chat: type 0, no peer, no room, the start
// values, every event and named notification observed, the timers armed.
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
  EXPECT_EQ(ChatModel::observedEvents().size(), 29u);
  ASSERT_EQ(ChatModel::observedNotifications().size(), 8u);
  for (const std::string& name : ChatModel::observedNotifications()) {
    EXPECT_EQ(mtc::platform::NotificationCenter::defaultCenter().observerCount(name), 1u) << name;
  }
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
