// Chat rooms through the real "im" and the real XMPP client against
// prosody's conference service: alice is the user of the service, carol is
// xmpp_peer (our client in another process, accepting invitations by
// itself), bob and dave are slixmpp (plain occupants and observers of what
// the room sends). Invitations and the participants on both sides, a kick
// (307), a member leaving by the subject and the owner's revocation, the
// owner leaving, a rename, and a member list of 45 in pages of 20.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "im_cache.h"
#include "im_env.h"
#include "mtpbtest/records.h"
#include "structbase.pb.h"
#include "structim.pb.h"
#include "xmpptest/client_data_lock.h"
#include "xmpptest/json_peer.h"

namespace rooms_road_test {

using namespace std::chrono_literals;
using mtpbtest::U32;
using xmpptest::Cmd;

constexpr const char* kRoomsRoadService = "conference.localhost";

bool RoomsRoadHasCode(const Json::Value& v, int code) {
  for (const Json::Value& c : v["codes"]) {
    if (c.asInt() == code) return true;
  }
  return false;
}

class RoomsRoadTest : public imtest::ImServiceTest {
 protected:
  void SetUp() override {
    imtest::ImServiceTest::SetUp();
    for (const char* user : {"alice", "bob", "carol", "dave"}) AddUser(user, std::string(user) + "pw");
    Svc().Subscribe({ev::Ev_MT_ImChatroomServiceAvailable_Ntf, ev::Ev_MT_ImMulitChatAddMember_Ntf,
                     ev::Ev_MT_ImMulitChatDelMember_Ntf, ev::Ev_MT_ImMulitChatMemberLeave_Ntf,
                     ev::Ev_MT_ImMulitChatDestroy_Ntf, ev::Ev_MT_ImNotifyRoomConfig_Ntf,
                     ev::Ev_MT_ImChatroomRosterItemsAdd_Ntf, ev::Ev_MT_ImChatroomRosterItemsDel_Ntf});
    Run();
    handle_ = LoginReady("alice", "alicepw");
    ASSERT_NE(handle_, 0u);
    ASSERT_TRUE(Svc().Await(ev::Ev_MT_ImChatroomServiceAvailable_Ntf, 20s).Found());
  }
  void TearDown() override {
    if (handle_ != 0) {
      EXPECT_TRUE(Logout(handle_));
    }
    imtest::ImServiceTest::TearDown();
  }

  // The next message `name` that `match` takes (those before it of that
  // name are taken too); not Found() when none came within `limit`.
  mtbustest::Expectation AwaitWhere(std::string_view name, const std::function<bool(const CMtMsg&)>& match,
                                    std::chrono::milliseconds limit = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return {};
      auto got = Svc().Await(name, left);
      if (!got.Found() || match(got.Msg())) return got;
      const google::protobuf::Message* body = got.Msg().GetBody(1);
      std::fprintf(stderr, "[rooms_road_test] %s passed over: %s\n", std::string(name).c_str(),
                   body != nullptr ? mtbustest::DescribeWhole(*body).c_str() : "");
    }
  }
  // True when a message `a` or `b` that `match` takes came within `limit`
  // (those before it of either name are taken too).
  bool AwaitEitherWhere(std::string_view a, std::string_view b, const std::function<bool(const CMtMsg&)>& match,
                        std::chrono::milliseconds limit = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    const auto pending = [this](std::string_view name) {
      const std::vector<std::string> names = Svc().PendingNames();
      return std::find(names.begin(), names.end(), name) != names.end();
    };
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !RunUntil([&] { return pending(a) || pending(b); }, left)) return false;
      for (std::string_view name : {a, b}) {
        if (!pending(name)) continue;
        auto got = Svc().Await(name, 1s);
        if (got.Found() && match(got.Msg())) return true;
        std::fprintf(stderr, "[rooms_road_test] %s passed over\n", std::string(name).c_str());
      }
    }
  }
  // alice's client checks a room's first subject 10 s after it came: once
  // the check is queued (the subject has come), the clock passes it, and the
  // test goes on when the worker has taken it.
  void HandleInitialSubject() {
    ASSERT_TRUE(RunUntil([] { return xmpptest::XmppWorkerSubjectChecks() > 0; })) << "no subject came";
    Advance(10000);
    ASSERT_TRUE(RunUntil([] { return xmpptest::XmppWorkerSubjectChecks() == 0; })) << "the check was not taken";
  }
  static std::string MemberNo(const CMtMsg& msg) {
    const auto* info = msg.GetBody<mt::TImMultiChatMemberInfoEx>(1);
    return info != nullptr ? info->no() : std::string();
  }
  static std::string MemberRoom(const CMtMsg& msg) {
    const auto* info = msg.GetBody<mt::TImMultiChatMemberInfoEx>(1);
    return info != nullptr ? info->roomid().roomid() : std::string();
  }

  // A unique room of alice's: its info as the creation answers it.
  mt::TImMulitChatCreateInfo CreateRoom(const std::string& name) {
    mt::TImMulitChatCreateInfo info;
    info.set_chatname(name);
    const mt::TU32 h = U32(handle_);
    Send(Request(ev::Ev_MT_ImMulitChatCreate_Req, {&h, &info}));
    auto rsp = Svc().Await(ev::Ev_MT_ImMulitChatCreate_Rsp, 20s);
    if (!rsp.Found()) {
      ADD_FAILURE() << "no answer to the creation";
      return {};
    }
    const auto* code = rsp.Msg().GetBody<mt::TU32>(0);
    const auto* created = rsp.Msg().GetBody<mt::TImMulitChatCreateInfo>(2);
    EXPECT_TRUE(code != nullptr && code->value() == 0u);
    if (created == nullptr) return {};
    EXPECT_TRUE(created->owner());
    EXPECT_NE(created->roomid().find(std::string("@") + kRoomsRoadService), std::string::npos) << created->roomid();
    return *created;
  }
  mt::TImMultiChatMemberInfo Members(const mt::TImMulitChatCreateInfo& room, const std::vector<std::string>& nos) {
    mt::TImMultiChatMemberInfo m;
    m.set_sessionid(room.sessionid());
    m.mutable_roomid()->set_roomid(room.roomid());
    m.mutable_nolist()->set_array_count(static_cast<uint32_t>(nos.size()));
    for (const std::string& no : nos) m.mutable_nolist()->add_array()->set_no(no);
    return m;
  }
  // Ev_MT_ImMulitChatAddMember_Req (or _DelMember_) and its answer code.
  uint32_t MemberRequest(std::string_view req, std::string_view rsp, const mt::TImMulitChatCreateInfo& room,
                         const std::vector<std::string>& nos) {
    const mt::TU32 h = U32(handle_);
    const mt::TImMultiChatMemberInfo m = Members(room, nos);
    Send(Request(req, {&h, &m}));
    auto got = Svc().Await(rsp, 20s);
    if (!got.Found()) return 0xFFFFFFFFu;
    const auto* code = got.Msg().GetBody<mt::TU32>(0);
    return code != nullptr ? code->value() : 0xFFFFFFFFu;
  }
  uint32_t Invite(const mt::TImMulitChatCreateInfo& room, const std::vector<std::string>& nos) {
    return MemberRequest(ev::Ev_MT_ImMulitChatAddMember_Req, ev::Ev_MT_ImMulitChatAddMember_Rsp, room, nos);
  }

  // carol: xmpp_peer, accepting invitations by itself.
  void StartCarol() {
    ASSERT_TRUE(StartXmppPeer(carol_));
    ASSERT_TRUE(XmppPeerSignIn(carol_, "carol", "carolpw"));
    Json::Value on = Cmd("auto_accept");
    on["on"] = true;
    carol_.Call(on);
  }
  // bob or dave: slixmpp.
  void StartSlix(xmpptest::JsonPeer& peer, const std::string& user) {
    ASSERT_TRUE(peer.StartSlixmpp());
    ASSERT_TRUE(peer.Call(xmpptest::SlixLogin(user + "@localhost/pc", user + "pw", ServerPort()))["ok"].asBool());
  }
  // carol invited: she joins by herself; both sides see the other.
  void InviteCarol(const mt::TImMulitChatCreateInfo& room) {
    ASSERT_EQ(Invite(room, {"carol@localhost"}), 0u);
    auto joined = AwaitWhere(ev::Ev_MT_ImMulitChatAddMember_Ntf, [&](const CMtMsg& m) {
      return MemberNo(m) == "carol@localhost" && MemberRoom(m) == room.roomid();
    });
    ASSERT_TRUE(joined.Found()) << "alice did not see carol join";
  }
  // bob invited: he joins on the invitation (as admin of alice's room).
  void InviteBob(const mt::TImMulitChatCreateInfo& room) {
    ASSERT_EQ(Invite(room, {"bob@localhost"}), 0u);
    ASSERT_TRUE(bob_.WaitRoomEvent("room_invite", room.roomid()));
    const Json::Value joined = bob_.Call(xmpptest::SlixJoin(room.roomid(), "bob"));
    ASSERT_TRUE(joined["ok"].asBool()) << joined;
    EXPECT_EQ(joined["affiliation"].asString(), "admin");
    ASSERT_TRUE(AwaitWhere(ev::Ev_MT_ImMulitChatAddMember_Ntf, [&](const CMtMsg& m) {
      return MemberNo(m) == "bob@localhost" && MemberRoom(m) == room.roomid();
    }).Found());
  }
  std::set<std::string> AdminList(const std::string& room, const std::string& affiliation) {
    Json::Value members = Cmd("members");
    members["room"] = room;
    members["affiliation"] = affiliation;
    const Json::Value list = bob_.Call(members);
    EXPECT_TRUE(list.get("ok", false).asBool()) << list;
    std::set<std::string> out;
    for (const Json::Value& item : list["items"]) out.insert(item["jid"].asString());
    return out;
  }

  uint32_t handle_ = 0;
  xmpptest::JsonPeer carol_;
  xmpptest::JsonPeer bob_;
  xmpptest::JsonPeer dave_;
};

TEST_F(RoomsRoadTest, AnInvitationMakesXmppPeerJoinAndBothSidesSeeTheOther) {
  StartCarol();
  const mt::TImMulitChatCreateInfo room = CreateRoom("Team");
  ASSERT_FALSE(room.roomid().empty());
  ASSERT_EQ(Invite(room, {"carol@localhost"}), 0u);

  auto invited = carol_.WaitRoomEvent("ON_ROOM_INVITED", room.roomid());
  ASSERT_TRUE(invited);
  EXPECT_EQ((*invited)["inviter"].asString().rfind("alice@localhost", 0), 0u) << *invited;
  EXPECT_EQ((*invited)["name"].asString(), "Team");
  auto accepted = carol_.Wait([&](const Json::Value& v) {
    return v.get("event", "").asString() == "auto_accept" && v["room"].asString() == room.roomid();
  });
  ASSERT_TRUE(accepted);
  EXPECT_EQ((*accepted)["result"].asUInt(), 0u);
  auto entered = carol_.WaitEvent("ON_ACCEPT_INVITE_RESULT");
  ASSERT_TRUE(entered);
  EXPECT_EQ((*entered)["result"].asInt(), 1);
  // carol sees alice, the owner, in the room.
  auto owner = carol_.WaitRoomEvent("ON_PARTICIPANT_PRESENCE", room.roomid(), [](const Json::Value& v) {
    return v["jid"].asString().rfind("alice@localhost", 0) == 0;
  });
  ASSERT_TRUE(owner);
  EXPECT_EQ((*owner)["kind"].asInt(), ROOM_PRESENCE_JOINED);
  EXPECT_EQ((*owner)["affiliation"].asUInt(), 1u);
  EXPECT_EQ((*owner)["self"].asUInt(), 0u);
  // alice sees carol join.
  auto joined = AwaitWhere(ev::Ev_MT_ImMulitChatAddMember_Ntf, [&](const CMtMsg& m) {
    return MemberNo(m) == "carol@localhost" && MemberRoom(m) == room.roomid();
  });
  ASSERT_TRUE(joined.Found());
  const auto* info = joined.Msg().GetBody<mt::TImMultiChatMemberInfoEx>(1);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->sessionid(), room.sessionid());
  EXPECT_FALSE(info->self());
  EXPECT_FALSE(info->owner());
}

TEST_F(RoomsRoadTest, AKickWith307GivesDelMember) {
  StartSlix(bob_, "bob");
  StartSlix(dave_, "dave");
  const mt::TImMulitChatCreateInfo room = CreateRoom("Kick");
  InviteBob(room);
  // bob (admin) lets dave in; then moderates him out.
  Json::Value member = Cmd("affiliation");
  member["room"] = room.roomid();
  member["jid"] = "dave@localhost";
  member["affiliation"] = "member";
  ASSERT_TRUE(bob_.Call(member)["ok"].asBool());
  ASSERT_TRUE(dave_.Call(xmpptest::SlixJoin(room.roomid(), "dave"))["ok"].asBool());
  ASSERT_TRUE(AwaitWhere(ev::Ev_MT_ImMulitChatAddMember_Ntf,
                         [](const CMtMsg& m) { return MemberNo(m) == "dave@localhost"; })
                  .Found());
  Json::Value kick = Cmd("kick");
  kick["room"] = room.roomid();
  kick["nick"] = "dave";
  kick["reason"] = "out";
  ASSERT_TRUE(bob_.Call(kick)["ok"].asBool());
  auto gone = dave_.WaitRoomEvent("room_presence", room.roomid(), [](const Json::Value& v) {
    return v["type"] == "unavailable" && RoomsRoadHasCode(v, 307);
  });
  ASSERT_TRUE(gone);

  auto removed = AwaitWhere(ev::Ev_MT_ImMulitChatDelMember_Ntf,
                            [](const CMtMsg& m) { return MemberNo(m) == "dave@localhost"; });
  ASSERT_TRUE(removed.Found());
  EXPECT_EQ(MemberRoom(removed.Msg()), room.roomid());
  const auto* info = removed.Msg().GetBody<mt::TImMultiChatMemberInfoEx>(1);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->sessionid(), room.sessionid());
  EXPECT_FALSE(info->self());
}

TEST_F(RoomsRoadTest, AMemberLeavesByTheSubjectAndTheOwnerRevokesHim) {
  StartCarol();
  StartSlix(bob_, "bob");
  const mt::TImMulitChatCreateInfo room = CreateRoom("Subject");
  InviteCarol(room);
  InviteBob(room);
  // alice's initial subject handled (her member list asked for). carol may
  // leave only once alice's worker has taken that check: her departure would
  // otherwise read as the room's initial subject.
  HandleInitialSubject();
  EXPECT_EQ(AdminList(room.roomid(), "admin"), (std::set<std::string>{"bob@localhost", "carol@localhost"}));

  // carol removes herself: she names herself in the subject and leaves.
  Json::Value leave = Cmd("kick");
  leave["room"] = room.roomid();
  ASSERT_EQ(carol_.Call(leave)["result"].asUInt(), 0u);
  auto announced = bob_.WaitRoomEvent("room_subject", room.roomid(), [](const Json::Value& v) {
    return v["subject"].asString().rfind("carol@localhost/peer", 0) == 0;
  });
  ASSERT_TRUE(announced);
  EXPECT_EQ((*announced)["nick"].asString(), "carol@localhost/peer");
  // alice sees carol go: she left, or (when alice's revocation reached the
  // room before carol's unavailable presence) the room removed her (321).
  ASSERT_TRUE(AwaitEitherWhere(ev::Ev_MT_ImMulitChatMemberLeave_Ntf, ev::Ev_MT_ImMulitChatDelMember_Ntf,
                               [](const CMtMsg& m) { return MemberNo(m) == "carol@localhost"; }))
      << "alice did not see carol go";
  // The owner's client takes carol's membership, then clears the subject
  // (one stream, in that order). The clearing awaited is the live one: the
  // room's empty subject bob got on joining (a history message, with its
  // delay stamp) was alice's too and is kept among bob's events.
  Advance(10000);
  auto cleared = bob_.WaitRoomEvent("room_subject", room.roomid(), [](const Json::Value& v) {
    return v["subject"].asString().empty() && v["nick"].asString().rfind("alice@localhost", 0) == 0 &&
           v["delay"].isNull();
  });
  ASSERT_TRUE(cleared);
  EXPECT_EQ(AdminList(room.roomid(), "admin"), (std::set<std::string>{"bob@localhost"}));
  EXPECT_TRUE(AdminList(room.roomid(), "member").empty());
}

TEST_F(RoomsRoadTest, TheOwnerLeavingDestroysTheRoom) {
  StartCarol();
  StartSlix(bob_, "bob");
  const mt::TImMulitChatCreateInfo room = CreateRoom("Owned");
  InviteCarol(room);
  InviteBob(room);
  // alice removes herself (no JID: her own account).
  ASSERT_EQ(MemberRequest(ev::Ev_MT_ImMulitChatDelMember_Req, ev::Ev_MT_ImMulitChatDelMember_Rsp, room, {""}), 0u);
  auto ended = bob_.WaitRoomEvent("room_presence", room.roomid(), [](const Json::Value& v) {
    return v["destroy"].asBool() && v["nick"] == "bob";
  });
  ASSERT_TRUE(ended);
  EXPECT_EQ((*ended)["type"].asString(), "unavailable");
  ASSERT_TRUE(carol_.WaitRoomEvent("ON_ROOM_DESTROYED", room.roomid()));
  auto destroyed = AwaitWhere(ev::Ev_MT_ImMulitChatDestroy_Ntf, [&](const CMtMsg& m) {
    const auto* id = m.GetBody<mt::TRoomId>(2);
    return id != nullptr && id->roomid() == room.roomid();
  });
  ASSERT_TRUE(destroyed.Found());
  // Gone from the server.
  Json::Value info = Cmd("disco_info");
  info["to"] = room.roomid();
  const Json::Value missing = bob_.Call(info);
  EXPECT_FALSE(missing["ok"].asBool());
  EXPECT_EQ(missing["condition"].asString(), "item-not-found");
}

TEST_F(RoomsRoadTest, ARenameReachesTheRoomAndItsMembers) {
  StartCarol();
  StartSlix(bob_, "bob");
  const mt::TImMulitChatCreateInfo room = CreateRoom("Before");
  InviteCarol(room);
  InviteBob(room);
  mt::TImChatRoomInfo rename;
  rename.set_sessionid(room.sessionid());
  rename.set_chatname("After \xC3\xA9");
  rename.mutable_roomid()->set_roomid(room.roomid());
  const mt::TU32 h = U32(handle_);
  Send(Request(ev::Ev_MT_ImSetChatroom_Req, {&h, &rename}));
  auto rsp = Svc().Await(ev::Ev_MT_ImSetChatroom_Rsp, 20s);
  ASSERT_TRUE(rsp.Found());
  ASSERT_NE(rsp.Msg().GetBody<mt::TU32>(0), nullptr);
  EXPECT_EQ(rsp.Msg().GetBody<mt::TU32>(0)->value(), 0u);

  auto config = carol_.WaitRoomEvent("ON_ROOM_CONFIG", room.roomid(),
                                     [](const Json::Value& v) { return v["name"] != "Before"; });
  ASSERT_TRUE(config);
  EXPECT_EQ((*config)["name"].asString(), "After \xC3\xA9");
  auto changed = bob_.WaitRoomEvent("room_message", room.roomid(),
                                    [](const Json::Value& v) { return RoomsRoadHasCode(v, 104); });
  ASSERT_TRUE(changed);
  Json::Value info = Cmd("disco_info");
  info["to"] = room.roomid();
  const Json::Value described = bob_.Call(info);
  ASSERT_EQ(described["identities"].size(), 1u) << described;
  EXPECT_EQ(described["identities"][0]["name"].asString(), "After \xC3\xA9");
}

TEST_F(RoomsRoadTest, FortyFiveMembersComeInPagesOfTwentyTwentyAndFive) {
  // bob's room with 45 members; alice, made admin, is invited and enters.
  StartSlix(bob_, "bob");
  Json::Value unique = Cmd("unique");
  unique["to"] = kRoomsRoadService;
  const std::string roomid = bob_.Call(unique)["room"].asString();
  ASSERT_FALSE(roomid.empty());
  Json::Value create = xmpptest::SlixJoin(roomid, "bob@localhost/pc");
  create["configure"]["muc#roomconfig_membersonly"] = "1";
  create["configure"]["muc#roomconfig_whois"] = "anyone";
  ASSERT_TRUE(bob_.Call(create)["ok"].asBool());
  std::vector<std::string> nos;
  for (int i = 1; i <= 45; ++i) nos.push_back("rrm" + std::to_string(i) + "@localhost");
  for (const std::string& no : nos) {
    Json::Value member = Cmd("affiliation");
    member["room"] = roomid;
    member["jid"] = no;
    member["affiliation"] = "member";
    ASSERT_TRUE(bob_.Call(member)["ok"].asBool()) << no;
  }
  Json::Value admin = Cmd("affiliation");
  admin["room"] = roomid;
  admin["jid"] = "alice@localhost";
  admin["affiliation"] = "admin";
  ASSERT_TRUE(bob_.Call(admin)["ok"].asBool());
  Svc().Subscribe({ev::Ev_MT_ImMulitChatCreate_Ntf});
  Run();
  Json::Value invite = Cmd("invite");
  invite["room"] = roomid;
  // To alice's resource: prosody routes a message to a bare JID only to
  // available sessions, and her session here has set no status.
  invite["to"] = "alice@localhost/lk";
  bob_.Call(invite);
  auto entered = Svc().Await(ev::Ev_MT_ImMulitChatCreate_Ntf, 20s);
  ASSERT_TRUE(entered.Found()) << "alice did not take the invitation";
  const auto* info = entered.Msg().GetBody<mt::TImMulitChatCreateInfo>(1);
  ASSERT_NE(info, nullptr);
  mt::TImMulitChatCreateInfo room = *info;
  EXPECT_EQ(room.roomid(), roomid);
  // alice's initial subject handled: her client asks for the member lists.
  HandleInitialSubject();
  // (Each membership given was announced on its own before.)
  std::set<std::string> got;
  std::vector<uint32_t> pages;
  for (int page = 0; page < 3; ++page) {
    auto list = AwaitWhere(ev::Ev_MT_ImChatroomRosterItemsAdd_Ntf, [](const CMtMsg& m) {
      const auto* items = m.GetBody<mt::TImMultiChatRosterItemList>(1);
      return items != nullptr && items->array_count() > 1;
    });
    ASSERT_TRUE(list.Found()) << "page " << page;
    const auto* items = list.Msg().GetBody<mt::TImMultiChatRosterItemList>(1);
    EXPECT_EQ(items->roomid().roomid(), room.roomid());
    EXPECT_EQ(items->sessionid(), room.sessionid());
    pages.push_back(items->array_count());
    EXPECT_EQ(static_cast<uint32_t>(items->array_size()), items->array_count());
    for (const auto& item : items->array()) {
      got.insert(item.no());
      EXPECT_FALSE(item.owner());
      EXPECT_FALSE(item.self());
    }
  }
  EXPECT_EQ(pages, (std::vector<uint32_t>{20, 20, 5}));
  EXPECT_EQ(got, std::set<std::string>(nos.begin(), nos.end()));
}

}  // namespace rooms_road_test
