#pragma once
// Test support of the chat models: the desktop models' sandbox with the real
// adapters and client API over the bus harness (orbtest::ModelTest), and
// around it
// - the account's store opened on a temporary file (StoreHub) and closed
//   after the test;
// - a logged-in IM state: the IM handle, the IM and platform logins up, the
//   login user's JID, E.164 and contact record;
// - the fakes of chat_fakes.h (measure, codec, room and roster look-ups)
//   and a counting reminder player, handed to the model through its Deps;
// - PostEvent(id, records...): the event delivered to the real IM adapter
//   as the client API delivers it, so the notification reaches the model
//   with the adapter's record names on the adapter's queue;
// - DrainAll(): the bus, the dispatch queues (the models' queues and the
//   store's), and the main queue run until nothing is left.
//
//   class ChatSetupTest : public orbchattest::ChatModelTest {};
//   TEST_F(ChatSetupTest, ServerTime) {
//     Advance(10'000);                                   // the 10-s timer
//     EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImGetServerTime_Req));
//   }

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "chat_fakes.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtc/platform/notification.h"
#include "mtc/platform/userinfo.h"
#include "orb/chat/chatmodel.h"
#include "orbmodel_fixture.h"

namespace orbchattest {

class ChatModelTest : public orbtest::ModelTest {
 protected:
  // The logged-in user.
  static constexpr const char* kAccount = "alice";
  static constexpr const char* kLoginJid = "alice@orb.test";
  static constexpr const char* kLoginE164 = "0512100";
  static constexpr const char* kLoginName = "Alice";
  static constexpr uint32_t kImHandle = 0x51;

  void SetUp() override;
  void TearDown() override;

  // A new model with the fixture's fakes (the fixture's `model` is made by
  // SetUp; the posted requests of its making are cleared).
  std::shared_ptr<orb::ChatModel> MakeModel();
  orb::ChatModel::Deps FakeDeps();

  // The event through the IM adapter, as the client API delivers it.
  void PostEvent(uint32_t id) { (void)CMtEntityCtrl::ApiMsgCallBack(id, nullptr, nullptr, 0, 0, 1); }
  template <class A>
  void PostEvent(uint32_t id, const A& a) {
    (void)CMtEntityCtrl::ApiMsgCallBack(id, &a, nullptr, sizeof a, 0, 1);
  }
  template <class A, class B>
  void PostEvent(uint32_t id, const A& a, const B& b) {
    (void)CMtEntityCtrl::ApiMsgCallBack(id, &a, &b, sizeof a, sizeof b, 1);
  }
  // A named notification on the default centre, from the test thread.
  void PostNote(std::string name, std::shared_ptr<const mtc::platform::UserInfo> info = nullptr);

  // Runs everything until idle; the number of blocks run.
  size_t DrainAll();

  // A peer contact / a room.
  static std::shared_ptr<orb::ContactData> Peer(std::string jid, std::string name = {}, std::string e164 = {});
  static std::shared_ptr<orb::ChatroomData> Room(std::string roomId, std::string name = {}, uint32_t sessionId = 0);

  std::shared_ptr<FakeTextMeasure> measure_ = std::make_shared<FakeTextMeasure>();
  std::shared_ptr<FakePictureCodec> codec_ = std::make_shared<FakePictureCodec>();
  std::shared_ptr<FakeContactsLookup> contacts_ = std::make_shared<FakeContactsLookup>();
  std::shared_ptr<FakeChatroomsLookup> rooms_ = std::make_shared<FakeChatroomsLookup>();
  std::shared_ptr<std::atomic<int>> reminders_ = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<orb::ChatModel> model;
};

}  // namespace orbchattest
