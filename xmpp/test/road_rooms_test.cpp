// End to end: chat rooms on prosody's conference service. The peers first
// (two slixmpp occupants: the service in the server's disco#items,
// muc#unique, a room created and configured, joins, messages with their ids,
// subjects, in-band bytes and a kick as the room sends them); then our
// client with xmpp_peer as the invited member.

#include "road_harness.h"

namespace road {
namespace road_rooms_test {

constexpr const char* kRoadRoomsService = "conference.localhost";

bool RoadRoomsHasCode(const Json::Value& v, int code) {
  for (const Json::Value& c : v["codes"]) {
    if (c.asInt() == code) return true;
  }
  return false;
}

class RoadRoomsPeersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = &xmpptest::SharedProsody();
    server_->AddUser("rpa", "rpapw");
    server_->AddUser("rpb", "rpbpw");
  }
  void StartBoth() {
    ASSERT_TRUE(a_.StartSlixmpp());
    ASSERT_TRUE(a_.Call(SlixLogin("rpa@localhost/pc", "rpapw", server_->Port()))["ok"].asBool());
    ASSERT_TRUE(b_.StartSlixmpp());
    ASSERT_TRUE(b_.Call(SlixLogin("rpb@localhost/pc", "rpbpw", server_->Port()))["ok"].asBool());
  }
  static std::optional<Json::Value> RoomEvent(JsonPeer& peer, const std::string& event, const std::string& room,
                                              const std::function<bool(const Json::Value&)>& match =
                                                  [](const Json::Value&) { return true; }) {
    return peer.WaitRoomEvent(event, room, match);
  }
  std::string UniqueRoom() {
    Json::Value unique = Cmd("unique");
    unique["to"] = kRoadRoomsService;
    const Json::Value got = a_.Call(unique);
    EXPECT_TRUE(got["ok"].asBool()) << got;
    return got["room"].asString();
  }

  xmpptest::Prosody* server_ = nullptr;
  JsonPeer a_;
  JsonPeer b_;
};

TEST_F(RoadRoomsPeersTest, ServiceIsListedAndAnswersDiscoAndUnique) {
  StartBoth();
  Json::Value items = Cmd("disco_items");
  items["to"] = "localhost";
  const Json::Value listed = a_.Call(items);
  ASSERT_EQ(listed["items"].size(), 1u) << listed;
  EXPECT_EQ(listed["items"][0]["jid"].asString(), kRoadRoomsService);

  Json::Value info = Cmd("disco_info");
  info["to"] = kRoadRoomsService;
  const Json::Value described = a_.Call(info);
  ASSERT_EQ(described["identities"].size(), 1u) << described;
  EXPECT_EQ(described["identities"][0]["category"].asString(), "conference");
  EXPECT_EQ(described["identities"][0]["type"].asString(), "text");
  bool unique_feature = false;
  for (const Json::Value& f : described["features"]) unique_feature |= f.asString() == "http://jabber.org/protocol/muc#unique";
  EXPECT_TRUE(unique_feature) << described;

  const std::string first = UniqueRoom();
  const std::string second = UniqueRoom();
  EXPECT_FALSE(first.empty());
  EXPECT_NE(first, second);
}

TEST_F(RoadRoomsPeersTest, JoinsMessagesSubjectBytesAndKickAsTheRoomSendsThem) {
  StartBoth();
  const std::string room = UniqueRoom();
  ASSERT_FALSE(room.empty());

  // Locked until configured: another occupant is refused meanwhile.
  Json::Value join_a = xmpptest::SlixJoin(room, "rpa");
  const Json::Value created = a_.Call(join_a);
  ASSERT_TRUE(created["ok"].asBool()) << created;
  EXPECT_TRUE(RoadRoomsHasCode(created, 201));
  EXPECT_TRUE(RoadRoomsHasCode(created, 110));
  EXPECT_EQ(created["affiliation"].asString(), "owner");
  Json::Value join_b = xmpptest::SlixJoin(room, "rpb");
  const Json::Value locked = b_.Call(join_b);
  EXPECT_FALSE(locked["ok"].asBool());
  EXPECT_EQ(locked["condition"].asString(), "item-not-found");

  Json::Value configure = Cmd("configure");
  configure["room"] = room;
  configure["fields"]["muc#roomconfig_roomname"] = "Peers";
  ASSERT_TRUE(a_.Call(configure)["ok"].asBool());
  const Json::Value joined = b_.Call(join_b);
  ASSERT_TRUE(joined["ok"].asBool()) << joined;
  EXPECT_TRUE(RoadRoomsHasCode(joined, 110));
  EXPECT_FALSE(RoadRoomsHasCode(joined, 201));
  auto seen = RoomEvent(a_, "room_presence", room, [](const Json::Value& v) { return v["nick"] == "rpb"; });
  ASSERT_TRUE(seen);
  EXPECT_EQ((*seen)["jid"].asString(), "rpb@localhost/pc");  // the owner sees real JIDs
  EXPECT_EQ((*seen)["affiliation"].asString(), "none");

  Json::Value say = Cmd("groupchat");
  say["room"] = room;
  say["body"] = "hello room";
  say["id"] = "rp-msg-1";
  a_.Call(say);
  for (JsonPeer* peer : {&a_, &b_}) {
    auto echo = RoomEvent(*peer, "room_message", room, [](const Json::Value& v) { return v["id"] == "rp-msg-1"; });
    ASSERT_TRUE(echo);
    EXPECT_EQ((*echo)["nick"].asString(), "rpa");
    EXPECT_EQ((*echo)["body"].asString(), "hello room");
    EXPECT_EQ((*echo)["type"].asString(), "groupchat");
  }

  // Anyone may set the subject.
  Json::Value subject = Cmd("subject");
  subject["room"] = room;
  subject["subject"] = "by b";
  b_.Call(subject);
  auto changed = RoomEvent(a_, "room_subject", room, [](const Json::Value& v) { return v["subject"] == "by b"; });
  ASSERT_TRUE(changed);
  EXPECT_EQ((*changed)["nick"].asString(), "rpb");

  // In-band bytes in group-chat messages reach the other occupant as sent.
  const std::string sid = "rp-sid";
  Json::Value open = Cmd("groupchat");
  open["room"] = room;
  open["xml"].append("<open xmlns='http://jabber.org/protocol/ibb' sid='" + sid +
                     "' block-size='4096' stanza='message'/>");
  a_.Call(open);
  Json::Value data = Cmd("groupchat");
  data["room"] = room;
  data["xml"].append("<data xmlns='http://jabber.org/protocol/ibb' sid='" + sid + "' seq='0'>AAH/gA==</data>");
  a_.Call(data);
  Json::Value close = Cmd("groupchat");
  close["room"] = room;
  close["xml"].append("<close xmlns='http://jabber.org/protocol/ibb' sid='" + sid + "'/>");
  a_.Call(close);
  auto opened = RoomEvent(b_, "room_ibb", room, [](const Json::Value& v) { return v["kind"] == "open"; });
  ASSERT_TRUE(opened);
  EXPECT_EQ((*opened)["block_size"].asString(), "4096");
  auto bytes = RoomEvent(b_, "room_ibb", room, [](const Json::Value& v) { return v["kind"] == "data"; });
  ASSERT_TRUE(bytes);
  EXPECT_EQ((*bytes)["bytes"].asString(), "0001ff80");
  auto closed = RoomEvent(b_, "room_ibb", room, [](const Json::Value& v) { return v["kind"] == "close"; });
  ASSERT_TRUE(closed);
  EXPECT_EQ((*closed)["all"].asString(), "0001ff80");
  EXPECT_EQ((*closed)["total"].asInt(), 4);

  // The owner's member list, then the kick: 307 to everyone, 110 to the one kicked.
  Json::Value member = Cmd("affiliation");
  member["room"] = room;
  member["jid"] = "rpb@localhost";
  member["affiliation"] = "member";
  ASSERT_TRUE(a_.Call(member)["ok"].asBool());
  Json::Value members = Cmd("members");
  members["room"] = room;
  const Json::Value list = a_.Call(members);
  ASSERT_EQ(list["items"].size(), 1u) << list;
  EXPECT_EQ(list["items"][0]["jid"].asString(), "rpb@localhost");
  EXPECT_EQ(list["items"][0]["affiliation"].asString(), "member");

  Json::Value kick = Cmd("kick");
  kick["room"] = room;
  kick["nick"] = "rpb";
  kick["reason"] = "out";
  ASSERT_TRUE(a_.Call(kick)["ok"].asBool());
  auto gone = RoomEvent(b_, "room_presence", room, [](const Json::Value& v) {
    return v["nick"] == "rpb" && v["type"] == "unavailable";
  });
  ASSERT_TRUE(gone);
  EXPECT_TRUE(RoadRoomsHasCode(*gone, 307));
  EXPECT_TRUE(RoadRoomsHasCode(*gone, 110));
  EXPECT_EQ((*gone)["reason"].asString(), "out");
  auto others = RoomEvent(a_, "room_presence", room, [](const Json::Value& v) {
    return v["nick"] == "rpb" && v["type"] == "unavailable";
  });
  ASSERT_TRUE(others);
  EXPECT_TRUE(RoadRoomsHasCode(*others, 307));
  EXPECT_FALSE(RoadRoomsHasCode(*others, 110));
}

TEST_F(RoadRoomsPeersTest, MembersOnlyRoomRefusesWithRegistrationRequired) {
  StartBoth();
  const std::string room = UniqueRoom();
  ASSERT_FALSE(room.empty());
  Json::Value join_a = xmpptest::SlixJoin(room, "rpa");
  join_a["configure"]["muc#roomconfig_membersonly"] = "1";
  join_a["configure"]["muc#roomconfig_persistentroom"] = "1";
  ASSERT_TRUE(a_.Call(join_a)["ok"].asBool());
  Json::Value join_b = xmpptest::SlixJoin(room, "rpb");
  const Json::Value refused = b_.Call(join_b);
  EXPECT_FALSE(refused["ok"].asBool());
  EXPECT_EQ(refused["condition"].asString(), "registration-required");

  // A mediated invitation makes a member of the invitee.
  Json::Value invite = Cmd("invite");
  invite["room"] = room;
  invite["to"] = "rpb@localhost";
  invite["reason"] = "come";
  a_.Call(invite);
  auto invited = RoomEvent(b_, "room_invite", room);
  ASSERT_TRUE(invited);
  EXPECT_EQ((*invited)["from"].asString(), room + "/rpa");
  EXPECT_EQ((*invited)["reason"].asString(), "come");
  const Json::Value joined = b_.Call(join_b);
  EXPECT_TRUE(joined["ok"].asBool()) << joined;
  EXPECT_EQ(joined["affiliation"].asString(), "member");

  // Destroyed: the occupants learn it, and the room is gone for a disco#info.
  Json::Value destroy = Cmd("destroy");
  destroy["room"] = room;
  destroy["reason"] = "done";
  ASSERT_TRUE(a_.Call(destroy)["ok"].asBool());
  auto ended = RoomEvent(b_, "room_presence", room, [](const Json::Value& v) { return v["destroy"].asBool(); });
  ASSERT_TRUE(ended);
  EXPECT_EQ((*ended)["type"].asString(), "unavailable");
  Json::Value info = Cmd("disco_info");
  info["to"] = room;
  const Json::Value missing = b_.Call(info);
  EXPECT_FALSE(missing["ok"].asBool());
  EXPECT_EQ(missing["condition"].asString(), "item-not-found");
}

}  // namespace road_rooms_test
}  // namespace road
