// Presence and per-user settings through the real "im" and the real XMPP
// client against prosody: the own state (seen by another resource of the own
// account), contacts' states in pages (the contacts put into the account's
// roster on the server beforehand), chat states and splashes to another
// user, custom configuration kept on the server, screened rooms as the
// privacy list prosody returns, and the answers to bad requests.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <optional>
#include <string>
#include <vector>

#include "im_cache.h"
#include "im_common.h"
#include "im_env.h"
#include "im_login_handler.h"
#include "structbase.pb.h"
#include "structim.pb.h"
#include "xmpp/jinglerecords.h"
#include "xmpp/libjingleex.h"
#include "xmpptest/json_peer.h"
#include "mtpbtest/records.h"

namespace state_test {

using namespace std::chrono_literals;

constexpr uint32_t kForeignHandle = 77;
// An answer routed back to the requester carries the key of its sender, im.
const std::string kStateImKey = std::to_string(kImInsId) + "*0";

using mtpbtest::U32;
mt::TImSn Sn(const std::string& s) {
  mt::TImSn r;
  r.set_sn(s);
  return r;
}
mt::TImNO No(const std::string& s) {
  mt::TImNO r;
  r.set_no(s);
  return r;
}
using mtpbtest::Str;

// ---------------------------------------------------------------- the other parties

size_t StateCount(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}
std::string StateText(const Json::Value& v, const char* key) { return v.get(key, "").asString(); }

// slixmpp as another user or another resource of the own account.
class StatePeer {
 public:
  bool Start(const std::string& jid, const std::string& password, uint16_t port) {
    if (!peer_.StartSlixmpp()) return false;
    return peer_.Call(xmpptest::SlixLogin(jid, password, port)).get("ok", false).asBool();
  }
  Json::Value Call(const Json::Value& cmd, std::chrono::milliseconds within = 30s) { return peer_.Call(cmd, within); }
  std::optional<Json::Value> Wait(const std::function<bool(const Json::Value&)>& match) { return peer_.Wait(match); }
  // An iq of the peer's own ("get" by default) that slixmpp waits for up to
  // `timeout`; the answer's stanza text.
  std::string Iq(const std::string& payload, const std::string& type = "get", std::chrono::seconds timeout = 10s) {
    Json::Value cmd = xmpptest::Cmd("iq");
    cmd["type"] = type;
    cmd["payload"] = payload;
    cmd["timeout"] = static_cast<Json::Int64>(timeout.count());
    return StateText(peer_.Call(cmd, timeout + 20s), "xml");
  }
  void Raw(const std::string& xml) {
    Json::Value cmd = xmpptest::Cmd("raw");
    cmd["xml"] = xml;
    (void)peer_.Call(cmd);
  }
  void Presence(const std::string& to) {
    Json::Value cmd = xmpptest::Cmd("presence");
    cmd["to"] = to;
    (void)peer_.Call(cmd);
  }
  void Quit() { (void)peer_.Call(xmpptest::Cmd("quit")); }

 private:
  xmpptest::JsonPeer peer_;
};

// ---------------------------------------------------------------- requests without a login

class StateRequestTest : public imtest::ImServiceTest {};

struct StateRow {
  const char* request;
  const char* answer;
  std::function<void(CMtMsg*)> bodies;  // after the TU32 handle
};

std::vector<StateRow> StateRows() {
  mt::TImSetUserState own;
  own.set_state(mt::em_state_online);
  own.set_statevalid(true);
  mt::TImNOList nos;
  *nos.add_array() = No("bob@localhost");
  nos.set_array_count(1);
  mt::TImCharState cs;
  cs.set_peerno("bob@localhost");
  cs.set_charstate(mt::im_char_state_composing);
  mt::TImSplash splash;
  splash.set_peerno("bob@localhost");
  splash.set_splashtype(2);
  mt::TImCustomCfg cfg;
  cfg.add_items()->set_key("ringtone");
  cfg.set_itemscnt(1);
  cfg.set_get(true);
  mt::TImScreenChatroom screen;
  screen.set_screen(true);
  screen.set_roomid("r1@conference.localhost");
  mt::TImScreenChatroomR screenR;
  screenR.set_screen(true);
  screenR.add_roomids("r1@conference.localhost");
  screenR.set_count(1);
  mt::TRoomId room;
  room.set_roomid("r1@conference.localhost");
  auto with = [](std::vector<std::shared_ptr<google::protobuf::Message>> records) {
    return [records](CMtMsg* m) {
      for (const auto& r : records) m->AddBody(*r);
    };
  };
  auto keep = [](const google::protobuf::Message& m) {
    std::shared_ptr<google::protobuf::Message> p(m.New());
    p->CopyFrom(m);
    return p;
  };
  return {
      {ev::Ev_MT_ImModifySelfState_Req, ev::Ev_MT_ImModifySelfState_Rsp, with({keep(own)})},
      {ev::Ev_MT_ImQueryOnlineStateByGroupSn_Req, ev::Ev_MT_ImQueryOnlineStateByGroupSn_Rsp, with({keep(Sn("3"))})},
      {ev::Ev_MT_ImQueryOnlineStateByGroupSnEx_Req, ev::Ev_MT_ImQueryOnlineStateByGroupSnEx_Rsp,
       with({keep(Sn("3"))})},
      {ev::Ev_MT_ImQueryOnlineStateByGroupSnAndPosition_Req, ev::Ev_MT_ImQueryOnlineStateByGroupSnAndPosition_Rsp,
       with({keep(Sn("3")), keep(U32(20))})},
      {ev::Ev_MT_ImGetUsersState_Req, ev::Ev_MT_ImGetUsersState_Rsp, with({keep(nos)})},
      {ev::Ev_MT_ImGetUsersStateEx_Req, ev::Ev_MT_ImGetUsersStateEx_Rsp, with({keep(nos)})},
      {ev::Ev_MT_ImSendCharState_Req, ev::Ev_MT_ImSendCharState_Rsp, with({keep(cs)})},
      {ev::Ev_MT_ImSendSplash_Req, ev::Ev_MT_ImSendSplash_Rsp, with({keep(splash)})},
      {ev::Ev_MT_ImConfig_Req, ev::Ev_MT_ImConfig_Rsp, with({keep(cfg)})},
      {ev::Ev_MT_ImScreenChatrom_Req, ev::Ev_MT_ImScreenChatrom_Rsp, with({keep(screen)})},
      {ev::Ev_MT_ImGetScreenedChatroms_Req, ev::Ev_MT_ImGetScreenedChatroms_Rsp, with({})},
      {ev::Ev_MT_ImScreenChatromR_Req, ev::Ev_MT_ImScreenChatromR_Rsp, with({keep(screenR)})},
      {ev::Ev_MT_ImMulitChatGetRosters_Req, ev::Ev_MT_ImMulitChatGetRosters_Rsp, with({keep(U32(9)), keep(room)})},
      {ev::Ev_MT_ImTempSubscribe_Req, ev::Ev_MT_ImTempSubscribe_Rsp, with({keep(No("bob@localhost"))})},
      {ev::Ev_MT_ImUnTempSubscribe_Req, ev::Ev_MT_ImUnTempSubscribe_Rsp, with({keep(No("bob@localhost"))})},
      {ev::Ev_MT_ImGetOrganizationState_Req, ev::Ev_MT_ImGetOrganizationState_Rsp, with({keep(Str("acme"))})},
  };
}

TEST_F(StateRequestTest, EveryRequestWithAForeignHandleIsAnswered2004) {
  for (const StateRow& row : StateRows()) {
    SCOPED_TRACE(row.request);
    CMtMsg req = Request(row.request, {});
    req.AddBody(U32(kForeignHandle));
    row.bodies(&req);
    const uint32_t bodies = req.GetBodyCount();
    Send(req);
    Run();
    auto rsp = Svc().Expect(row.answer);
    rsp.WithSession(kStateImKey).WithPath(RequestPath()).With(U32(kImErrInvalidHandle)).With(U32(kForeignHandle));
    rsp.WithBodyCount(bodies + 1);
  }
  Svc().ExpectNothingElse();
}

TEST_F(StateRequestTest, RequestsWithBodiesMissingOrOfAnotherTypeAreDropped) {
  mt::TImSetUserState offline;
  offline.set_state(mt::em_state_offline);
  offline.set_statevalid(true);
  mt::TImCustomCfg cfg;
  cfg.set_itemscnt(1);
  struct Case {
    const char* name;
    std::vector<const google::protobuf::Message*> bodies;
  };
  const mt::TU32 handle = U32(kForeignHandle);
  const mt::TImSn sn = Sn("3");
  const mt::TString text = Str("3");
  const Case cases[] = {
      {ev::Ev_MT_ImModifySelfState_Req, {&handle}},
      {ev::Ev_MT_ImModifySelfState_Req, {&handle, &sn}},
      // The desktop side cannot set itself offline: no answer, whatever the handle.
      {ev::Ev_MT_ImModifySelfState_Req, {&handle, &offline}},
      {ev::Ev_MT_ImQueryOnlineStateByGroupSn_Req, {&handle, &text}},
      {ev::Ev_MT_ImQueryOnlineStateByGroupSnAndPosition_Req, {&handle, &sn}},
      {ev::Ev_MT_ImConfig_Req, {&text, &cfg}},
      {ev::Ev_MT_ImGetScreenedChatroms_Req, {&text}},
      {ev::Ev_MT_ImMulitChatGetRosters_Req, {&handle, &sn}},
      {ev::Ev_MT_ImGetOrganizationState_Req, {&handle}},
  };
  for (const Case& c : cases) {
    CMtMsg req = Request(c.name, {});
    for (const auto* b : c.bodies) req.AddBody(*b);
    Send(req);
  }
  Run();
  Svc().ExpectNothingElse();
}

// ---------------------------------------------------------------- logged in

class StateTest : public imtest::ImServiceTest {
 protected:
  void SetUp() override {
    imtest::ImServiceTest::SetUp();
    AddUser("alice", "secret");
    AddUser("bob", "bobpw");
  }
  // The stop of im logs the client out.
  void LoginAlice() {
    handle_ = Login("alice", "secret");
    ASSERT_NE(handle_, 0u);
  }
  // A request [TU32 handle, bodies...] as the bridge forwards it; the answer.
  mtbustest::Expectation Ask(const char* name, const char* answer,
                             std::initializer_list<const google::protobuf::Message*> bodies) {
    CMtMsg req = Request(name, {});
    req.AddBody(U32(handle_));
    for (const auto* b : bodies) req.AddBody(*b);
    Send(req);
    Run();
    mtbustest::Expectation rsp = Svc().Expect(answer);
    rsp.WithSession(kStateImKey).WithPath(RequestPath());
    return rsp;
  }
  static uint32_t Code(const mtbustest::Expectation& e) {
    if (!e.Found()) return 0xFFFFFFFFu;
    const auto* c = e.Msg().GetBody<mt::TU32>(0);
    return c != nullptr ? c->value() : 0xFFFFFFFEu;
  }
  // The client has the custom configuration of the server.
  bool WaitCustomCfg() {
    return RunUntil([this] {
      TCustomConfigItem probe{};
      std::strcpy(probe.szKey, "probe");
      return LibJingleEx::GetCustomCfg(CMtImMsgLoginHandler::ClientOf(handle_), &probe) !=
             JINGLE_ERR_NO_CUSTOM_CONFIG;
    }, 20s);
  }
  // The client has the screened-room list (reconciled after the login).
  bool WaitScreenedRooms() {
    return RunUntil([this] {
      TCustomConfigItem probe{};
      std::strcpy(probe.szKey, "_screened_chatrooms_");
      return LibJingleEx::GetCustomCfg(CMtImMsgLoginHandler::ClientOf(handle_), &probe) !=
             JINGLE_ERR_NO_CUSTOM_CONFIG;
    }, 20s);
  }
  mt::TImCustomCfg Cfg(std::vector<std::pair<std::string, std::string>> items, bool get, int count = -1) {
    mt::TImCustomCfg c;
    for (const auto& [k, v] : items) {
      auto* item = c.add_items();
      item->set_key(k);
      if (!get) item->set_value(v);
    }
    c.set_itemscnt(count < 0 ? static_cast<uint32_t>(items.size()) : static_cast<uint32_t>(count));
    c.set_get(get);
    return c;
  }

  uint32_t handle_ = 0;
};

TEST_F(StateTest, OwnStateIsSetAndSeenByTheOtherResource) {
  LoginAlice();
  StatePeer own;
  ASSERT_TRUE(own.Start("alice@localhost/pc2", "secret", ServerPort()));
  mt::TImSetUserState busy;
  busy.set_state(mt::em_state_no_disturb);
  busy.set_statevalid(true);
  Ask(ev::Ev_MT_ImModifySelfState_Req, ev::Ev_MT_ImModifySelfState_Rsp, {&busy})
      .With(U32(0))
      .With(U32(handle_))
      .With(busy);
  EXPECT_TRUE(own.Wait([](const Json::Value& v) {
    return StateText(v, "event") == "presence" && StateText(v, "from") == "alice@localhost/lk" &&
           StateText(v, "show") == "dnd";
  }));
  // Offline is refused without an answer; the gatekeeper flag alone is taken.
  mt::TImSetUserState offline;
  offline.set_state(mt::em_state_offline);
  offline.set_statevalid(true);
  CMtMsg req = Request(ev::Ev_MT_ImModifySelfState_Req, {});
  req.AddBody(U32(handle_));
  req.AddBody(offline);
  Send(req);
  Run();
  Svc().ExpectNone(ev::Ev_MT_ImModifySelfState_Rsp);
  offline.set_statevalid(false);
  offline.set_gkconnected(true);
  offline.set_gkconnectedvalid(true);
  EXPECT_EQ(Code(Ask(ev::Ev_MT_ImModifySelfState_Req, ev::Ev_MT_ImModifySelfState_Rsp, {&offline})), 0u);
  own.Quit();
}

TEST_F(StateTest, ChatStatesAndSplashesReachTheOtherUser) {
  LoginAlice();
  StatePeer bob;
  ASSERT_TRUE(bob.Start("bob@localhost/pc", "bobpw", ServerPort()));
  // bob is available once the server has sent his own presence back to
  // him; a chat state before that finds no resource to go to and is
  // dropped (it has no body to be kept offline).
  ASSERT_TRUE(bob.Wait([](const Json::Value& v) {
    return StateText(v, "event") == "presence" && StateText(v, "from") == "bob@localhost/pc" &&
           StateText(v, "type").empty();
  }));
  mt::TImCharState cs;
  cs.set_peerno("bob@localhost/pc");
  cs.set_charstate(mt::im_char_state_composing);
  Ask(ev::Ev_MT_ImSendCharState_Req, ev::Ev_MT_ImSendCharState_Rsp, {&cs}).With(U32(0)).With(U32(handle_)).With(cs);
  EXPECT_TRUE(bob.Wait([](const Json::Value& v) {
    return StateText(v, "event") == "message" && StateText(v, "chatstate") == "composing";
  }));
  cs.set_charstate(mt::im_char_state_active);  // the client sends composing and paused only
  EXPECT_EQ(Code(Ask(ev::Ev_MT_ImSendCharState_Req, ev::Ev_MT_ImSendCharState_Rsp, {&cs})),
            static_cast<uint32_t>(JINGLE_ERR_INVALID_ARG));

  mt::TImSplash splash;
  splash.set_peerno("bob@localhost/pc");
  splash.set_splashtype(2);
  Ask(ev::Ev_MT_ImSendSplash_Req, ev::Ev_MT_ImSendSplash_Rsp, {&splash}).With(U32(0)).With(U32(handle_)).With(splash);
  auto got = bob.Wait([](const Json::Value& v) {
    return StateText(v, "event") == "message" && v.isMember("custombody") && v["custombody"].isObject();
  });
  ASSERT_TRUE(got);
  EXPECT_EQ(StateText((*got)["custombody"], "param1"), "2") << got->toStyledString();
  bob.Quit();
}

TEST_F(StateTest, CustomConfigurationIsKeptOnTheServer) {
  LoginAlice();
  ASSERT_TRUE(WaitCustomCfg());
  const mt::TImCustomCfg set = Cfg({{"ringtone", "bell 2"}, {"layout", std::string(3000, 'x')}}, false);
  Ask(ev::Ev_MT_ImConfig_Req, ev::Ev_MT_ImConfig_Rsp, {&set}).With(U32(0)).With(U32(handle_)).With(set);
  mt::TImCustomCfg want = Cfg({{"ringtone", ""}, {"layout", ""}}, true);
  want.mutable_items(0)->set_value("bell 2");
  want.mutable_items(1)->set_value(std::string(3000, 'x'));
  const mt::TImCustomCfg get = Cfg({{"ringtone", ""}, {"layout", ""}}, true);
  Ask(ev::Ev_MT_ImConfig_Req, ev::Ev_MT_ImConfig_Rsp, {&get}).With(U32(0)).With(U32(handle_)).With(want);

  // A new start and login read them back from the server.
  StopIm();
  StartIm();
  LoginAlice();
  ASSERT_TRUE(WaitCustomCfg());
  Ask(ev::Ev_MT_ImConfig_Req, ev::Ev_MT_ImConfig_Rsp, {&get}).With(U32(0)).With(U32(handle_)).With(want);
}

TEST_F(StateTest, CustomConfigurationCountsOutsideTheItemsAreRefused) {
  LoginAlice();
  const mt::TImCustomCfg cases[] = {
      Cfg({{"a", "1"}}, false, 0),
      Cfg({{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}, {"e", "5"}}, false, 5),
      // More than the request holds: only the items present are read.
      Cfg({{"a", "1"}}, false, 3),
      Cfg({{"a", ""}}, true, 4),
  };
  for (const mt::TImCustomCfg& c : cases) {
    SCOPED_TRACE(c.itemscnt());
    Ask(ev::Ev_MT_ImConfig_Req, ev::Ev_MT_ImConfig_Rsp, {&c})
        .With(U32(JINGLE_ERR_INVALID_ARG))
        .With(U32(handle_))
        .With(c);
  }
}

TEST_F(StateTest, ScreenedRoomsBecomeAPrivacyListThatTheServerReturns) {
  LoginAlice();
  StatePeer own;
  ASSERT_TRUE(own.Start("alice@localhost/pc2", "secret", ServerPort()));
  mt::TImScreenChatroomR rooms;
  rooms.set_screen(true);
  for (int i = 0; i < 20; ++i) rooms.add_roomids("room" + std::to_string(i) + "@conference.localhost");
  rooms.set_count(20);
  Ask(ev::Ev_MT_ImScreenChatromR_Req, ev::Ev_MT_ImScreenChatromR_Rsp, {&rooms})
      .With(U32(0))
      .With(U32(handle_))
      .With(rooms);
  // The list of the client's resource, as prosody keeps it: the first 16 only.
  const std::string get = "<query xmlns='jabber:iq:privacy'><list name='lk'/></query>";
  std::string list;
  for (int tries = 0; tries < 200 && list.find("room15@") == std::string::npos; ++tries) list = own.Iq(get);
  for (int i = 0; i < 16; ++i) EXPECT_NE(list.find("room" + std::to_string(i) + "@conference.localhost"), std::string::npos) << i;
  for (int i = 16; i < 20; ++i) EXPECT_EQ(list.find("room" + std::to_string(i) + "@"), std::string::npos) << i;
  EXPECT_EQ(StateCount(list, "action=\"deny\""), 16u) << list;

  // A count above the ids present takes the ids present.
  mt::TImScreenChatroomR off;
  off.set_screen(false);
  off.add_roomids("room0@conference.localhost");
  off.add_roomids("room1@conference.localhost");
  off.set_count(9);
  EXPECT_EQ(Code(Ask(ev::Ev_MT_ImScreenChatromR_Req, ev::Ev_MT_ImScreenChatromR_Rsp, {&off})), 0u);
  for (int tries = 0; tries < 200 && list.find("room0@") != std::string::npos; ++tries) list = own.Iq(get);
  EXPECT_EQ(list.find("room0@"), std::string::npos) << list;
  EXPECT_EQ(list.find("room1@"), std::string::npos) << list;
  EXPECT_EQ(StateCount(list, "action=\"deny\""), 14u) << list;

  // The list kept in the custom configuration: the client has it once the
  // persistent rooms are reconciled with it after the login.
  ASSERT_TRUE(WaitScreenedRooms());
  for (const char* id : {"room3@conference.localhost", "room40@conference.localhost", "room3@conference.localhost"}) {
    mt::TImScreenChatroom one;
    one.set_screen(true);
    one.set_roomid(id);
    Ask(ev::Ev_MT_ImScreenChatrom_Req, ev::Ev_MT_ImScreenChatrom_Rsp, {&one}).With(U32(0)).With(U32(handle_)).With(one);
  }
  mt::TImScreenedChatrooms want;
  want.add_roomids("room3@conference.localhost");
  want.add_roomids("room40@conference.localhost");
  want.set_count(2);
  Ask(ev::Ev_MT_ImGetScreenedChatroms_Req, ev::Ev_MT_ImGetScreenedChatroms_Rsp, {})
      .With(U32(0))
      .With(U32(handle_))
      .With(want)
      .WithBodyCount(3);
  // The server keeps them in the account's private storage.
  const std::string stored =
      "<query xmlns='jabber:iq:private'><custom_config xmlns='quorvan:custom_config'/></query>";
  std::string cfg;
  for (int tries = 0; tries < 200 && cfg.find("room40@") == std::string::npos; ++tries) cfg = own.Iq(stored);
  EXPECT_NE(cfg.find("_screened_chatrooms_"), std::string::npos) << cfg;
  EXPECT_NE(cfg.find("room3@conference.localhost room40@conference.localhost"), std::string::npos) << cfg;
  own.Quit();
}

// The stored list holds 32 ids of up to 127 characters: a longer id, or a
// 33rd, is refused and the list read back is unchanged.
TEST_F(StateTest, ScreenedListHoldsThirtyTwoIdsOfAtMost127Characters) {
  LoginAlice();
  ASSERT_TRUE(WaitScreenedRooms());
  const auto screen = [&](const std::string& id) {
    mt::TImScreenChatroom one;
    one.set_screen(true);
    one.set_roomid(id);
    return Code(Ask(ev::Ev_MT_ImScreenChatrom_Req, ev::Ev_MT_ImScreenChatrom_Rsp, {&one}));
  };
  const std::string domain = "@conference.localhost";
  const std::string longest = std::string(127 - domain.size(), 'r') + domain;
  EXPECT_EQ(screen(std::string(128 - domain.size(), 'r') + domain), static_cast<uint32_t>(JINGLE_ERR_INVALID_ARG));
  mt::TImScreenedChatrooms want;
  for (int i = 0; i < 31; ++i) {
    const std::string id = "bound" + std::to_string(i) + domain;
    ASSERT_EQ(screen(id), 0u) << i;
    want.add_roomids(id);
  }
  EXPECT_EQ(screen(longest), 0u);
  want.add_roomids(longest);
  want.set_count(32);
  EXPECT_EQ(screen("bound32" + domain), static_cast<uint32_t>(JINGLE_ERR_INVALID_ARG));
  Ask(ev::Ev_MT_ImGetScreenedChatroms_Req, ev::Ev_MT_ImGetScreenedChatroms_Rsp, {})
      .With(U32(0))
      .With(U32(handle_))
      .With(want);
  // One off makes room again.
  mt::TImScreenChatroom off;
  off.set_screen(false);
  off.set_roomid("bound0" + domain);
  EXPECT_EQ(Code(Ask(ev::Ev_MT_ImScreenChatrom_Req, ev::Ev_MT_ImScreenChatrom_Rsp, {&off})), 0u);
  EXPECT_EQ(screen("bound32" + domain), 0u);
}

TEST_F(StateTest, TemporarySubscriptionsPassTheClientsResult) {
  LoginAlice();
  const mt::TImNO no = No("dave@localhost");
  Ask(ev::Ev_MT_ImTempSubscribe_Req, ev::Ev_MT_ImTempSubscribe_Rsp, {&no}).With(U32(0)).With(U32(handle_)).With(no);
  Ask(ev::Ev_MT_ImUnTempSubscribe_Req, ev::Ev_MT_ImUnTempSubscribe_Rsp, {&no})
      .With(U32(0))
      .With(U32(handle_))
      .With(no);
}

// ---------------------------------------------------------------- contacts' states

// The contacts go into alice's roster on the server before her login, from
// another resource of hers: each a roster item in its group and a pending
// subscription (the client shows members it asked for). bob also answers.
class StateContactsTest : public StateTest {
 protected:
  void SetUp() override {
    StateTest::SetUp();
    for (int i = 0; i < 44; ++i) AddUser("g45m" + std::to_string(i), "pw");
    for (int i = 0; i < 300; ++i) AddUser("g300m" + std::to_string(i), "pw");
    ASSERT_TRUE(own_.Start("alice@localhost/pc2", "secret", ServerPort()));
    Contact("bob@localhost", "G45");
    for (int i = 0; i < 44; ++i) Contact("g45m" + std::to_string(i) + "@localhost", "G45");
    for (int i = 0; i < 300; ++i) Contact("g300m" + std::to_string(i) + "@localhost", "G300");
    // One round trip after them: the server has taken every one (under
    // load 345 pushes may take longer than slixmpp's default 10 s).
    ASSERT_NE(own_.Iq("<query xmlns='jabber:iq:roster'/>", "get", 60s).find("g300m299@localhost"), std::string::npos);
    ASSERT_TRUE(bob_.Start("bob@localhost/pc", "bobpw", ServerPort()));
    bob_.Raw("<presence to='alice@localhost' type='subscribed'/>");
    Svc().Subscribe({ev::Ev_MT_ImQueryOnlineStateByGroupSn_Ntf, ev::Ev_MT_ImQueryOnlineStateByGroupSn_Fin_Ntf,
                     ev::Ev_MT_ImQueryOnlineStateByGroupSnEx_Ntf, ev::Ev_MT_ImQueryOnlineStateByGroupSnEx_Fin_Ntf,
                     ev::Ev_MT_ImGetUsersState_Ntf, ev::Ev_MT_ImGetUsersState_Fin_Ntf,
                     ev::Ev_MT_ImGetUsersStateEx_Ntf, ev::Ev_MT_ImGetUsersStateEx_Fin_Ntf});
    Run();
    LoginAlice();
    TJidRecord bob{};
    LibJingleEx::Str2Jid("bob@localhost", &bob);
    // bob's presence straight to the client's resource.
    bob_.Presence("alice@localhost/lk");
    ASSERT_TRUE(RunUntil([&] { return LibJingleEx::GetFriendPresence(Client(), &bob) == PRESENCE_ONLINE; }, 20s));
    TDmsGroup groups[16] = {};
    uint32_t count = 16;
    uint32_t position = 0;
    // The roster result may come after the presence.
    ASSERT_TRUE(RunUntil([&] {
      count = 16;
      position = 0;
      return LibJingleEx::DmsQuerySubGroups(Client(), 0, groups, &count, &position) != JINGLE_ERR_DMS_NOT_READY;
    }, 20s));
    count = 16;
    position = 0;
    ASSERT_EQ(LibJingleEx::DmsQuerySubGroups(Client(), 0, groups, &count, &position), 0u);
    for (uint32_t i = 0; i < count; ++i) {
      const std::string name = groups[i].szName;
      if (name == "G45") g45_ = static_cast<uint32_t>(groups[i].dwGroupId);
      else if (name == "G300") g300_ = static_cast<uint32_t>(groups[i].dwGroupId);
      else empty_ = static_cast<uint32_t>(groups[i].dwGroupId);  // the default group: nobody in it
    }
    ASSERT_NE(g45_, 0u);
    ASSERT_NE(g300_, 0u);
  }
  void TearDown() override {
    own_.Quit();
    bob_.Quit();
    StateTest::TearDown();
  }
  void Contact(const std::string& jid, const std::string& group) {
    own_.Raw("<iq type='set' id='set-" + jid + "'><query xmlns='jabber:iq:roster'><item jid='" + jid +
             "'><group>" + group + "</group></item></query></iq>");
    own_.Raw("<presence to='" + jid + "' type='subscribe'/>");
  }
  void* Client() const { return CMtImMsgLoginHandler::ClientOf(handle_); }
  // The pages of a paged answer up to its closing notice: their sizes, and
  // every item's state by number.
  template <class List>
  std::vector<int> Pages(const char* page, const char* fin, std::map<std::string, int>* states) {
    std::vector<int> sizes;
    for (;;) {
      Run();
      if (Svc().Allow(fin)) break;
      auto got = Svc().Expect(page);
      if (!got.Found()) break;
      EXPECT_EQ(got.Msg().GetBody<mt::TU32>(0)->value(), handle_);
      const List* list = got.Msg().template GetBody<List>(1);
      if (list == nullptr) break;
      EXPECT_EQ(list->array_count(), static_cast<uint32_t>(list->array_size()));
      sizes.push_back(list->array_size());
      for (const auto& item : list->array()) (*states)[item.no()] = item.state();
    }
    return sizes;
  }
  void SendGroup(const char* name, uint32_t group) {
    const mt::TImSn sn = Sn(" " + std::to_string(group));
    CMtMsg req = Request(name, {});
    req.AddBody(U32(handle_));
    req.AddBody(sn);
    Send(req);
  }

  StatePeer own_;
  StatePeer bob_;
  uint32_t g45_ = 0;
  uint32_t g300_ = 0;
  uint32_t empty_ = 0;
};

TEST_F(StateContactsTest, WholeGroupsComeInPagesOfTwentyPerClientCall) {
  std::map<std::string, int> states;
  SendGroup(ev::Ev_MT_ImQueryOnlineStateByGroupSn_Req, g45_);
  EXPECT_EQ(Pages<mt::TImUserStateList>(ev::Ev_MT_ImQueryOnlineStateByGroupSn_Ntf,
                                        ev::Ev_MT_ImQueryOnlineStateByGroupSn_Fin_Ntf, &states),
            (std::vector<int>{20, 20, 5}));
  EXPECT_EQ(states.size(), 45u);
  EXPECT_EQ(states["bob@localhost"], mt::em_state_online);
  EXPECT_EQ(states["g45m43@localhost"], mt::em_state_offline);

  // 300 members: client calls of 128, 128 and 44, each paged on its own.
  states.clear();
  SendGroup(ev::Ev_MT_ImQueryOnlineStateByGroupSn_Req, g300_);
  EXPECT_EQ(Pages<mt::TImUserStateList>(ev::Ev_MT_ImQueryOnlineStateByGroupSn_Ntf,
                                        ev::Ev_MT_ImQueryOnlineStateByGroupSn_Fin_Ntf, &states),
            (std::vector<int>{20, 20, 20, 20, 20, 20, 8, 20, 20, 20, 20, 20, 20, 8, 20, 20, 4}));
  EXPECT_EQ(states.size(), 300u);

  // The default group holds nobody: the closing notice alone.
  states.clear();
  SendGroup(ev::Ev_MT_ImQueryOnlineStateByGroupSn_Req, empty_);
  EXPECT_TRUE(Pages<mt::TImUserStateList>(ev::Ev_MT_ImQueryOnlineStateByGroupSn_Ntf,
                                          ev::Ev_MT_ImQueryOnlineStateByGroupSn_Fin_Ntf, &states)
                  .empty());

  // A group the client does not know: its code, nothing else.
  SendGroup(ev::Ev_MT_ImQueryOnlineStateByGroupSn_Req, 999999);
  Run();
  Svc().Expect(ev::Ev_MT_ImQueryOnlineStateByGroupSn_Rsp)
      .With(U32(JINGLE_ERR_NO_SUCH_GROUP))
      .With(U32(handle_))
      .With(Sn(" 999999"));
  Svc().ExpectNothingElse();
}

TEST_F(StateContactsTest, ExtendedStatesCarryEveryTerminalType) {
  std::map<std::string, int> states;
  SendGroup(ev::Ev_MT_ImQueryOnlineStateByGroupSnEx_Req, g300_);
  EXPECT_EQ(Pages<mt::TImUserStateListEx>(ev::Ev_MT_ImQueryOnlineStateByGroupSnEx_Ntf,
                                          ev::Ev_MT_ImQueryOnlineStateByGroupSnEx_Fin_Ntf, &states),
            (std::vector<int>{20, 20, 20, 20, 20, 20, 8, 20, 20, 20, 20, 20, 20, 8, 20, 20, 4}));
  EXPECT_EQ(states.size(), 300u);

  // One page from a position: 20 with more to come, then the last 5.
  for (const auto& [position, size, last] : {std::tuple{0u, 20, false}, std::tuple{40u, 5, true}}) {
    SCOPED_TRACE(position);
    const mt::TImSn sn = Sn(std::to_string(g45_));
    const mt::TU32 pos = U32(position);
    auto rsp = Ask(ev::Ev_MT_ImQueryOnlineStateByGroupSnAndPosition_Req,
                   ev::Ev_MT_ImQueryOnlineStateByGroupSnAndPosition_Rsp, {&sn, &pos});
    rsp.With(U32(0)).With(U32(handle_)).With(sn).With(pos).WithBodyCount(6);
    ASSERT_TRUE(rsp.Found());
    const auto* list = rsp.Msg().GetBody<mt::TImUserStateListEx>(4);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->array_size(), size);
    EXPECT_EQ(list->array_count(), static_cast<uint32_t>(size));
    EXPECT_EQ(rsp.Msg().GetBody<mt::TBOOL32>(5)->value(), last);
    for (const auto& item : list->array()) {
      ASSERT_EQ(item.mtstate_size(), 8);
      for (int t = 0; t < 8; ++t) EXPECT_EQ(item.mtstate(t).emtype(), t + 1);
      if (item.no() == "bob@localhost") {
        EXPECT_EQ(item.state(), mt::em_state_online);
      }
    }
  }
}

TEST_F(StateContactsTest, NamedUsersStatesAndTheListBack) {
  mt::TImNOList nos;
  for (const char* no : {"bob@localhost", "g45m0@localhost", "nobody@elsewhere"}) *nos.add_array() = No(no);
  nos.set_array_count(3);
  CMtMsg req = Request(ev::Ev_MT_ImGetUsersState_Req, {});
  req.AddBody(U32(handle_));
  req.AddBody(nos);
  Send(req);
  Run();
  auto page = Svc().Expect(ev::Ev_MT_ImGetUsersState_Ntf);
  ASSERT_TRUE(page.Found());
  const auto* list = page.Msg().GetBody<mt::TImUserStateList>(1);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->array_size(), 3);
  EXPECT_EQ(list->array(0).no(), "bob@localhost");
  EXPECT_EQ(list->array(0).state(), mt::em_state_online);
  EXPECT_EQ(list->array(1).state(), mt::em_state_offline);
  EXPECT_EQ(list->array(2).state(), mt::em_state_offline);
  Svc().Expect(ev::Ev_MT_ImGetUsersState_Fin_Ntf).With(U32(handle_)).With(nos);

  req = Request(ev::Ev_MT_ImGetUsersStateEx_Req, {});
  req.AddBody(U32(handle_));
  req.AddBody(nos);
  Send(req);
  Run();
  auto ex = Svc().Expect(ev::Ev_MT_ImGetUsersStateEx_Ntf);
  ASSERT_TRUE(ex.Found());
  const auto* exList = ex.Msg().GetBody<mt::TImUserStateListEx>(1);
  ASSERT_NE(exList, nullptr);
  ASSERT_EQ(exList->array_size(), 3);
  EXPECT_EQ(exList->array(0).state(), mt::em_state_online);
  EXPECT_EQ(exList->array(0).mtstate_size(), 8);
  // Not known to the client: the number alone.
  mt::TImUserStateEx bare;
  bare.set_no("nobody@elsewhere");
  EXPECT_EQ(exList->array(2).SerializeAsString(), bare.SerializeAsString());
  Svc().Expect(ev::Ev_MT_ImGetUsersStateEx_Fin_Ntf).With(U32(handle_)).With(nos);
}

// ---------------------------------------------------------------- presence pushes

TEST_F(StateTest, MemberStatusIsPushedWithinTwoSecondsOrAtTenItems) {
  AddUser("carol", "carolpw");
  Svc().Subscribe({ev::Ev_MT_ImPushMemberStatus_Ntf});
  Run();
  LoginAlice();
  void* client = CMtImMsgLoginHandler::ClientOf(handle_);
  auto jid = [](const char* text) {
    TJidRecord j{};
    LibJingleEx::Str2Jid(text, &j);
    return j;
  };
  const TJidRecord bobJid = jid("bob@localhost");
  // The flushes run 6 s after the login, then every 2 s.
  Advance(6000);
  while (Svc().Allow(ev::Ev_MT_ImPushMemberStatus_Ntf)) {
  }
  // One contact: held until the next flush of the platform clock.
  StatePeer bob;
  ASSERT_TRUE(bob.Start("bob@localhost/pc", "bobpw", ServerPort()));
  bob.Presence("alice@localhost/lk");
  ASSERT_TRUE(RunUntil([&] { return LibJingleEx::GetFriendPresence(client, &bobJid) == PRESENCE_ONLINE; }, 20s));
  // The relay's report follows the client data's update on the worker: the
  // flush below must find it waiting.
  ASSERT_TRUE(RunUntil([] {
    ImLockMemberStatus();
    const int waiting = ImPresenceCacheUnlocked().array_size();
    ImUnlockMemberStatus();
    return waiting == 1;
  }, 20s));
  Svc().ExpectNone(ev::Ev_MT_ImPushMemberStatus_Ntf);
  Advance(2000);
  auto first = Svc().Expect(ev::Ev_MT_ImPushMemberStatus_Ntf);
  ASSERT_TRUE(first.Found());
  const auto* one = first.Msg().GetBody<mt::TDeviceOnlineStateCacheList>(0);
  ASSERT_NE(one, nullptr);
  ASSERT_EQ(one->array_size(), 1);
  EXPECT_EQ(one->array(0).app(), handle_);
  EXPECT_EQ(one->array(0).status().no(), "bob@localhost");
  EXPECT_EQ(one->array(0).status().state(), mt::em_state_online);
  EXPECT_EQ(one->array(0).status().devicetype(), mt::im_mt_type_unknown);

  // Ten contact and terminal pairs: pushed at once, without the clock.
  std::vector<std::unique_ptr<StatePeer>> peers;
  const char* resources[] = {"bob@localhost/lk", "bob@localhost/np", "bob@localhost/nk", "bob@localhost/ls",
                             "bob@localhost/npi", "bob@localhost/nka", "bob@localhost/wb", "bob@localhost/tv",
                             "carol@localhost/pc", "carol@localhost/lk"};
  for (const char* r : resources) {
    peers.push_back(std::make_unique<StatePeer>());
    const bool isBob = std::string(r).rfind("bob", 0) == 0;
    ASSERT_TRUE(peers.back()->Start(r, isBob ? "bobpw" : "carolpw", ServerPort())) << r;
    peers.back()->Presence("alice@localhost/lk");
  }
  auto batch = Svc().Await(ev::Ev_MT_ImPushMemberStatus_Ntf, 20s);
  ASSERT_TRUE(batch.Found());
  const auto* ten = batch.Msg().GetBody<mt::TDeviceOnlineStateCacheList>(0);
  ASSERT_NE(ten, nullptr);
  EXPECT_EQ(ten->array_size(), 10);
  std::set<std::pair<std::string, int>> keys;
  for (const auto& item : ten->array()) keys.insert({item.status().no(), item.status().devicetype()});
  EXPECT_EQ(keys.size(), 10u);
  EXPECT_EQ(keys.count({"carol@localhost", mt::im_mt_type_luma_link}), 1u);
  EXPECT_EQ(keys.count({"bob@localhost", mt::im_mt_type_luma_link_tv}), 1u);
  for (auto& p : peers) p->Quit();
  bob.Quit();
}

}  // namespace state_test
