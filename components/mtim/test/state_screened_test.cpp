// The screened rooms kept in the custom configuration, as another client may
// have written them: a stored list the service cannot hold whole (more than
// 32 ids, or an id longer than 127 characters) is never written back from
// the part it could read.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "im_common.h"
#include "im_env.h"
#include "im_login_handler.h"
#include "structbase.pb.h"
#include "structim.pb.h"
#include "xmpp/jinglerecords.h"
#include "xmpp/libjingleex.h"
#include "mtpbtest/records.h"

namespace state_screened_test {

using namespace std::chrono_literals;

constexpr char kScreenedKey[] = "_screened_chatrooms_";
const std::string kScreenedImKey = std::to_string(kImInsId) + "*0";

using mtpbtest::U32;

std::string Room(int i) { return "r" + std::to_string(i) + "@conference.localhost"; }

std::string Joined(const std::vector<std::string>& ids) {
  std::string out;
  for (const std::string& id : ids) out += (out.empty() ? "" : " ") + id;
  return out;
}

class StateScreenedTest : public imtest::ImServiceTest {
 protected:
  void SetUp() override {
    imtest::ImServiceTest::SetUp();
    AddUser("alice", "secret");
  }
  mtbustest::Expectation Ask(const char* name, const char* answer, const google::protobuf::Message* body) {
    CMtMsg req = Request(name, {});
    req.AddBody(U32(handle_));
    if (body != nullptr) req.AddBody(*body);
    Send(req);
    Run();
    // The ready notice may come more than once (configuration, then rooms).
    mtbustest::Expectation rsp = Svc().Prepone(answer);
    rsp.WithSession(kScreenedImKey).WithPath(RequestPath());
    return rsp;
  }
  static uint32_t Code(const mtbustest::Expectation& e) {
    if (!e.Found()) return 0xFFFFFFFFu;
    const auto* c = e.Msg().GetBody<mt::TU32>(0);
    return c != nullptr ? c->value() : 0xFFFFFFFEu;
  }
  // The stored value as the client holds it ("" while it cannot be read).
  std::string Stored() {
    TCustomConfigItem item{};
    std::strcpy(item.szKey, kScreenedKey);
    if (LibJingleEx::GetCustomCfg(CMtImMsgLoginHandler::ClientOf(handle_), &item) != 0) return {};
    item.szValue[sizeof item.szValue - 1] = '\0';
    return item.szValue;
  }
  // Stores the value as another client would (a plain custom item).
  void Store(const std::string& value) {
    mt::TImCustomCfg cfg;
    auto* item = cfg.add_items();
    item->set_key(kScreenedKey);
    item->set_value(value);
    cfg.set_itemscnt(1);
    cfg.set_get(false);
    ASSERT_EQ(Code(Ask(ev::Ev_MT_ImConfig_Req, ev::Ev_MT_ImConfig_Rsp, &cfg)), 0u);
    ASSERT_TRUE(RunUntil([&] { return Stored() == value; }, 10s)) << Stored();
  }

  uint32_t handle_ = 0;
};

TEST_F(StateScreenedTest, AListLongerThanTheServiceHoldsIsLeftAsItIs) {
  Svc().Subscribe({ev::Ev_MT_ImConfigDataReady_Ntf});
  handle_ = Login("alice", "secret");
  ASSERT_NE(handle_, 0u);
  // The screened rooms are known once the persistent rooms are reconciled.
  ASSERT_TRUE(Svc().Await(ev::Ev_MT_ImConfigDataReady_Ntf, 20s).Found());

  std::vector<std::string> forty;
  for (int i = 0; i < 40; ++i) forty.push_back(Room(i));
  const std::string longId = std::string(200, 'l') + "@conference.localhost";
  struct Case {
    const char* what;
    std::string stored;
    bool screen;
    std::string room;
  } const cases[] = {
      {"40 ids, one of the first 32 unscreened", Joined(forty), false, Room(0)},
      {"40 ids, one past 32 unscreened", Joined(forty), false, Room(35)},
      {"40 ids, one more screened", Joined(forty), true, Room(99)},
      {"an id of 221 characters, one more screened", longId + " " + Room(1), true, Room(2)},
      {"an id of 221 characters, the other unscreened", longId + " " + Room(1), false, Room(1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Store(c.stored);
    mt::TImScreenChatroom req;
    req.set_screen(c.screen);
    req.set_roomid(c.room);
    Ask(ev::Ev_MT_ImScreenChatrom_Req, ev::Ev_MT_ImScreenChatrom_Rsp, &req)
        .With(U32(JINGLE_ERR_INVALID_ARG))
        .With(U32(handle_))
        .With(req);
    // The refusal reached the client with nothing: the stored list is whole.
    Run();
    EXPECT_EQ(Stored(), c.stored);
  }

  // A list it holds whole is still changed.
  Store(Joined({Room(1), Room(2)}));
  mt::TImScreenChatroom req;
  req.set_screen(false);
  req.set_roomid(Room(1));
  EXPECT_EQ(Code(Ask(ev::Ev_MT_ImScreenChatrom_Req, ev::Ev_MT_ImScreenChatrom_Rsp, &req)), 0u);
  EXPECT_TRUE(RunUntil([&] { return Stored() == Room(2); }, 10s)) << Stored();
  Svc().Clear();
}

}  // namespace state_screened_test
