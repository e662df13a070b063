// End to end: chat rooms on prosody's conference service. The peers first
// (two slixmpp occupants: the service in the server's disco#items,
// muc#unique, a room created and configured, joins, messages with their ids,
// subjects, in-band bytes and a kick as the room sends them); then our
// client with xmpp_peer as the invited member.

#include "road_harness.h"

#include <fstream>
#include <random>

#include "zurtest/temp_dir.h"

namespace road {
namespace road_rooms_test {

// Every room of these tests lives on this service: the unique-name query goes to it, and
// CreateRoom expects it back in szService.
constexpr const char* kRoadRoomsService = "conference.localhost";

// A linear search of the peer's list of status codes. A value without a codes member gives false,
// because jsoncpp reads a missing key of a const value as null and null iterates as empty.
bool RoadRoomsHasCode(const Json::Value& v, int code) {
  for (const Json::Value& c : v["codes"]) {
    if (c.asInt() == code) return true;
  }
  return false;
}

// Checks how the room service itself behaves, with a_ as the room's owner and b_ as the other
// occupant. The server is shared between tests, so each test asks for a room name of its own
// instead of using a fixed one.
class RoadRoomsPeersTest : public ::testing::Test {
 protected:
  // Runs before each test on the same shared server, so the same two accounts are added again each
  // time.
  void SetUp() override {
    server_ = &xmpptest::SharedProsody();
    server_->AddUser("rpa", "rpapw");
    server_->AddUser("rpb", "rpbpw");
  }
  // ASSERT_* needs a void function and leaves only this helper when it fails. Both peers are
  // signed in when it returns normally, which UniqueRoom and all later calls rely on.
  void StartBoth() {
    ASSERT_TRUE(a_.StartSlixmpp());
    ASSERT_TRUE(a_.Call(SlixLogin("rpa@localhost/pc", "rpapw", server_->Port()))["ok"].asBool());
    ASSERT_TRUE(b_.StartSlixmpp());
    ASSERT_TRUE(b_.Call(SlixLogin("rpb@localhost/pc", "rpbpw", server_->Port()))["ok"].asBool());
  }
  // Without a match function, the first event of that kind for the room is good enough.
  static std::optional<Json::Value> RoomEvent(JsonPeer& peer, const std::string& event, const std::string& room,
                                              const std::function<bool(const Json::Value&)>& match =
                                                  [](const Json::Value&) { return true; }) {
    return peer.WaitRoomEvent(event, room, match);
  }
  // Asks the service through a_, so a_ must be signed in. This only yields an address, and the
  // first join creates the room. A refused request records a failure and gives an empty string (a
  // null value reads as ""), which the callers check before going on.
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

// Covers what a client needs to find the service: the server's item list names it, its own
// disco#info describes it, and the unique-name request works.
TEST_F(RoadRoomsPeersTest, ServiceIsListedAndAnswersDiscoAndUnique) {
  StartBoth();
  Json::Value items = Cmd("disco_items");
  items["to"] = "localhost";
  const Json::Value listed = a_.Call(items);
  // Exactly one item, so the index 0 below is certain to exist and to be the conference service.
  ASSERT_EQ(listed["items"].size(), 1u) << listed;
  EXPECT_EQ(listed["items"][0]["jid"].asString(), kRoadRoomsService);

  Json::Value info = Cmd("disco_info");
  info["to"] = kRoadRoomsService;
  const Json::Value described = a_.Call(info);
  ASSERT_EQ(described["identities"].size(), 1u) << described;
  EXPECT_EQ(described["identities"][0]["category"].asString(), "conference");
  EXPECT_EQ(described["identities"][0]["type"].asString(), "text");
  bool unique_feature = false;
  // Features come in no promised order, so the whole list is searched and one hit is enough.
  for (const Json::Value& f : described["features"]) unique_feature |= f.asString() == "http://jabber.org/protocol/muc#unique";
  EXPECT_TRUE(unique_feature) << described;

  const std::string first = UniqueRoom();
  // The second request follows before the first name is used, and must still give another name.
  const std::string second = UniqueRoom();
  EXPECT_FALSE(first.empty());
  EXPECT_NE(first, second);
}

// One room is carried through its whole life, and each step builds on the state left by the one
// before: locked, configured, joined, talked in, then a member listed and kicked. Moving a step
// changes what later ones see.
TEST_F(RoadRoomsPeersTest, JoinsMessagesSubjectBytesAndKickAsTheRoomSendsThem) {
  StartBoth();
  const std::string room = UniqueRoom();
  ASSERT_FALSE(room.empty());

  // Locked until configured: another occupant is refused meanwhile.
  Json::Value join_a = xmpptest::SlixJoin(room, "rpa");
  // This join carries no configure fields, so the new room stays locked. Status 201 tells that the
  // join created the room, and 110 marks the presence as the occupant's own.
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
  // Submitting the form is what unlocks the room; a single field is enough for that.
  configure["fields"]["muc#roomconfig_roomname"] = "Peers";
  ASSERT_TRUE(a_.Call(configure)["ok"].asBool());
  // The very request that was refused is sent again, so the configuration is the only difference.
  // 201 must be absent now, because the room already exists.
  const Json::Value joined = b_.Call(join_b);
  ASSERT_TRUE(joined["ok"].asBool()) << joined;
  EXPECT_TRUE(RoadRoomsHasCode(joined, 110));
  EXPECT_FALSE(RoadRoomsHasCode(joined, 201));
  auto seen = RoomEvent(a_, "room_presence", room, [](const Json::Value& v) { return v["nick"] == "rpb"; });
  ASSERT_TRUE(seen);
  EXPECT_EQ((*seen)["jid"].asString(), "rpb@localhost/pc");  // the owner sees real JIDs
  // The room is open, so joining gives no standing affiliation; b becomes a member only when the
  // owner says so further down.
  EXPECT_EQ((*seen)["affiliation"].asString(), "none");

  Json::Value say = Cmd("groupchat");
  say["room"] = room;
  say["body"] = "hello room";
  say["id"] = "rp-msg-1";
  // The reply to the call is not looked at: the room's echo with this id is the proof. The room
  // sends the message to its author too, so both peers must see it with id, nick and body
  // unchanged.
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
  // Matching on the text skips any other subject event for this room, such as one sent on joining.
  auto changed = RoomEvent(a_, "room_subject", room, [](const Json::Value& v) { return v["subject"] == "by b"; });
  ASSERT_TRUE(changed);
  EXPECT_EQ((*changed)["nick"].asString(), "rpb");

  // In-band bytes in group-chat messages reach the other occupant as sent.
  const std::string sid = "rp-sid";
  Json::Value open = Cmd("groupchat");
  open["room"] = room;
  // The element is passed as raw XML inside a group-chat message, and stanza='message' announces
  // that the data blocks travel in messages, not in iqs.
  open["xml"].append("<open xmlns='http://jabber.org/protocol/ibb' sid='" + sid +
                     "' block-size='4096' stanza='message'/>");
  a_.Call(open);
  Json::Value data = Cmd("groupchat");
  data["room"] = room;
  // AAH/gA== is base64 for the four bytes 00 01 ff 80, so a zero byte and bytes above 7f are both
  // in the test. The peer reports them in hex as 0001ff80.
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
  // The close event carries everything gathered under the stream. With a single block that equals
  // the block itself, 8 hex digits for 4 bytes.
  EXPECT_EQ((*closed)["all"].asString(), "0001ff80");
  EXPECT_EQ((*closed)["total"].asInt(), 4);

  // The owner's member list, then the kick: 307 to everyone, 110 to the one kicked.
  Json::Value member = Cmd("affiliation");
  member["room"] = room;
  // An affiliation belongs to the account, hence the bare JID without a resource; the kick below
  // names the occupant by nick instead.
  member["jid"] = "rpb@localhost";
  member["affiliation"] = "member";
  ASSERT_TRUE(a_.Call(member)["ok"].asBool());
  Json::Value members = Cmd("members");
  members["room"] = room;
  const Json::Value list = a_.Call(members);
  // One entry only: the list holds those with the member affiliation, so the owner is not in it.
  ASSERT_EQ(list["items"].size(), 1u) << list;
  EXPECT_EQ(list["items"][0]["jid"].asString(), "rpb@localhost");
  EXPECT_EQ(list["items"][0]["affiliation"].asString(), "member");

  Json::Value kick = Cmd("kick");
  kick["room"] = room;
  kick["nick"] = "rpb";
  kick["reason"] = "out";
  ASSERT_TRUE(a_.Call(kick)["ok"].asBool());
  // The type must be part of the match, since presences with this nick were already sent while b
  // was in the room.
  auto gone = RoomEvent(b_, "room_presence", room, [](const Json::Value& v) {
    return v["nick"] == "rpb" && v["type"] == "unavailable";
  });
  ASSERT_TRUE(gone);
  EXPECT_TRUE(RoadRoomsHasCode(*gone, 307));
  EXPECT_TRUE(RoadRoomsHasCode(*gone, 110));
  EXPECT_EQ((*gone)["reason"].asString(), "out");
  // The owner gets the same departure, but without 110, because it is not about the owner's own
  // occupancy.
  auto others = RoomEvent(a_, "room_presence", room, [](const Json::Value& v) {
    return v["nick"] == "rpb" && v["type"] == "unavailable";
  });
  ASSERT_TRUE(others);
  EXPECT_TRUE(RoadRoomsHasCode(*others, 307));
  EXPECT_FALSE(RoadRoomsHasCode(*others, 110));
}

// Follows a closed room from refusal through invitation to its destruction.
TEST_F(RoadRoomsPeersTest, MembersOnlyRoomRefusesWithRegistrationRequired) {
  StartBoth();
  const std::string room = UniqueRoom();
  ASSERT_FALSE(room.empty());
  Json::Value join_a = xmpptest::SlixJoin(room, "rpa");
  // The form goes along with the join here, so the room is unlocked and members-only at once, with
  // no separate configure call. It is also persistent, so it does not vanish merely because its
  // occupants leave.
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
  // The invitation reaches b through the room, so its arrival shows that the room has handled it.
  // Joining without this wait could overtake the invitation and be refused again.
  auto invited = RoomEvent(b_, "room_invite", room);
  ASSERT_TRUE(invited);
  // The inviter appears by occupant address, room plus nick, not by real JID.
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
  // Other presences of the room have no destroy member, which reads as null and so as false, and
  // are passed over.
  auto ended = RoomEvent(b_, "room_presence", room, [](const Json::Value& v) { return v["destroy"].asBool(); });
  ASSERT_TRUE(ended);
  EXPECT_EQ((*ended)["type"].asString(), "unavailable");
  Json::Value info = Cmd("disco_info");
  info["to"] = room;
  // The room was persistent, so item-not-found here comes from the destruction and not from an
  // empty room being dropped.
  const Json::Value missing = b_.Call(info);
  EXPECT_FALSE(missing["ok"].asBool());
  EXPECT_EQ(missing["condition"].asString(), "item-not-found");
}

// Our client (rra) with the library directly; rrb is slixmpp, rrc xmpp_peer.
class RoadRoomsClientTest : public ::testing::Test {
 protected:
  // Init empties the recorder first, so notices of an earlier test cannot satisfy the waits here.
  // The last wait makes each test begin with the conference service already found.
  void SetUp() override {
    server_ = &xmpptest::SharedProsody();
    server_->AddUser("rra", "rrapw");
    server_->AddUser("rrb", "rrbpw");
    server_->AddUser("rrc", "rrcpw");
    ASSERT_TRUE(client_.Init());
    ASSERT_TRUE(client_.SignIn(Client::Settings("rra", "rrapw", server_->Port(), "desk")));
    ASSERT_TRUE(Recorder::Get().NextId(ON_CHATROOM_SERVICE_AVAILABLE));
  }
  void StartBob() {
    ASSERT_TRUE(bob_.StartSlixmpp());
    ASSERT_TRUE(bob_.Call(SlixLogin("rrb@localhost/pc", "rrbpw", server_->Port()))["ok"].asBool());
  }
  // Repeats over JSON the order that Client::SignIn keeps in this process: init, login, wait for
  // the open state (3), set the service state, then ready. Automatic acceptance is switched on
  // last, so a later invitation is answered without a command from the test.
  void StartCarol() {
    ASSERT_TRUE(carol_.StartXmppPeer());
    ASSERT_EQ(carol_.Call(Cmd("init"))["result"].asUInt(), 0u);
    Json::Value login = Cmd("login");
    login["user"] = "rrc";
    login["password"] = "rrcpw";
    login["port"] = server_->Port();
    login["resource"] = "peer";
    ASSERT_EQ(carol_.Call(login)["result"].asUInt(), 0u);
    ASSERT_TRUE(carol_.Wait([](const Json::Value& v) {
      return v.get("event", "").asString() == "ON_XMPP_STATE" && v["state"].asUInt() == 3;
    }));
    Json::Value state = Cmd("set_state");
    state["state"] = STATE_SERVICE;
    carol_.Call(state);
    ASSERT_EQ(carol_.Call(Cmd("ready"))["result"].asUInt(), 0u);
    ASSERT_TRUE(carol_.WaitEvent("ON_CHATROOM_SERVICE_AVAILABLE"));
    Json::Value on = Cmd("auto_accept");
    on["on"] = true;
    carol_.Call(on);
  }
  // A unique room of ours, created and configured: "<id>@<service>".
  std::string CreateRoom(const std::string& name) {
    // The call returns a handle at once and the room's address comes later in a notice. Waiting
    // for it also takes every notice before it, so a test cannot look for those afterwards with
    // Next.
    void* room = nullptr;
    EXPECT_EQ(LibJingleEx::CreateUniqueRoom(client_.handle(), &room, name.c_str(), 0), JINGLE_OK);
    auto created = Recorder::Get().NextId(ON_CREATE_UNIQUE_CHATROOM);
    if (!created) {
      // ASSERT_* cannot be used in a function that returns a value, so the failure is recorded by
      // hand and the empty string tells the caller to stop.
      ADD_FAILURE() << "no ON_CREATE_UNIQUE_CHATROOM";
      return "";
    }
    const auto info = created->As<TRoomResultInfo>();
    EXPECT_EQ(info.nResult, 0);
    // The handle in the notice ties the answer to this very request.
    EXPECT_EQ(info.hRoom, reinterpret_cast<uintptr_t>(room));
    EXPECT_STREQ(info.szService, kRoadRoomsService);
    return std::string(info.szRoomId) + "@" + info.szService;
  }
  // bob invited into `room` joins it.
  void InviteBob(const std::string& room) {
    const TJidRecord bob = JidOf("rrb@localhost");
    ASSERT_EQ(LibJingleEx::InviteParticipant(room.c_str(), &bob), JINGLE_OK);
    // Waiting for the invitation keeps the order fixed: bob joins only after the room has passed
    // it on.
    auto invited = bob_.WaitRoomEvent("room_invite", room);
    ASSERT_TRUE(invited);
    ASSERT_TRUE(bob_.Call(xmpptest::SlixJoin(room, "rrb"))["ok"].asBool());
  }
  static std::string WriteFile(const zurtest::TempDir& dir, const std::string& name, size_t size, uint32_t seed) {
    // The mt19937 sequence is fixed by the C++ standard, so the same seed gives the same bytes in
    // each run and a failure can be repeated. Only the low 8 bits of each number are used.
    std::mt19937 gen(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(gen() & 0xFF);
    const std::string path = dir.path() + "/" + name;
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file; it is complete on disk before the path is handed out.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // Lower-case digits, high half first, to match the peer's form: the byte a7 becomes "a7". The
  // cast matters where char is signed, since ff would otherwise be -1 and index before the table.
  static std::string Hex(const std::string& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (const char c : bytes) {
      out += kDigits[static_cast<unsigned char>(c) >> 4];
      out += kDigits[static_cast<unsigned char>(c) & 15];
    }
    return out;
  }
  static std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Members are destroyed in reverse order, so the peers go first and client_ last; its destructor
  // ends the session if one still stands.
  xmpptest::Prosody* server_ = nullptr;
  Client client_;
  JsonPeer bob_;
  JsonPeer carol_;
};

TEST_F(RoadRoomsClientTest, AnInvitationMakesXmppPeerJoinAndBothSidesSeeTheOther) {
  StartCarol();
  const std::string room = CreateRoom("Road team");
  ASSERT_FALSE(room.empty());
  const TJidRecord carol = JidOf("rrc@localhost");
  ASSERT_EQ(LibJingleEx::InviteParticipant(room.c_str(), &carol), JINGLE_OK);
  auto invited = carol_.WaitRoomEvent("ON_ROOM_INVITED", room);
  ASSERT_TRUE(invited);
  EXPECT_EQ((*invited)["name"].asString(), "Road team");
  // rfind with position 0 tests for a prefix, so the inviter may come with or without a resource.
  EXPECT_EQ((*invited)["inviter"].asString().rfind("rra@localhost", 0), 0u) << *invited;
  // This event reports the outcome of the automatic join; only with result 0 is it worth waiting
  // for presences.
  auto accepted = carol_.Wait([&](const Json::Value& v) {
    return v.get("event", "").asString() == "auto_accept" && v["room"].asString() == room;
  });
  ASSERT_TRUE(accepted);
  EXPECT_EQ((*accepted)["result"].asUInt(), 0u);
  auto owner = carol_.WaitRoomEvent("ON_PARTICIPANT_PRESENCE", room, [](const Json::Value& v) {
    return v["jid"].asString().rfind("rra@localhost", 0) == 0;
  });
  ASSERT_TRUE(owner);
  EXPECT_EQ((*owner)["kind"].asInt(), ROOM_PRESENCE_JOINED);
  EXPECT_EQ((*owner)["affiliation"].asUInt(), 1u);
  // And we see carol.
  auto seen = Recorder::Get().Next([](const Notice& n) {
    if (n.id != ON_PARTICIPANT_PRESENCE) return false;
    const auto p = n.As<TRoomParticipantInfo>();
    return std::string(p.jid.node) == "rrc" && p.bSelf == 0;
  });
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->As<TRoomParticipantInfo>().nKind, ROOM_PRESENCE_JOINED);
  // Putting the two fields together again must give the address CreateRoom built, which shows the
  // presence is from this room.
  EXPECT_EQ(std::string(seen->As<TRoomParticipantInfo>().szRoomId) + "@" + seen->As<TRoomParticipantInfo>().szService,
            room);

  // A room message of carol's reaches us with its id.
  Json::Value say = Cmd("room_send");
  say["room"] = room;
  say["content"] = "from carol";
  say["serial"] = 5;
  ASSERT_EQ(carol_.Call(say)["result"].asUInt(), 0u);
  auto message = Recorder::Get().NextId(ON_GROUPCHAT_MESSAGE);
  ASSERT_TRUE(message);
  const auto info = std::make_unique<TRoomMessageInfo>(message->As<TRoomMessageInfo>());
  EXPECT_STREQ(info->msg.szContent, "from carol");
  EXPECT_EQ(std::string(info->sender.node), "rrc");
  // The serial given with the send comes back in the acknowledgement and links the two. The
  // expected result here is 1, whereas the calls themselves answer 0 for success.
  auto ack = carol_.WaitEvent("ON_GROUPCHAT_ACK");
  ASSERT_TRUE(ack);
  EXPECT_EQ((*ack)["serial"].asUInt(), 5u);
  EXPECT_EQ((*ack)["result"].asUInt(), 1u);
}

TEST_F(RoadRoomsClientTest, APictureGoesOutStepByStepAndReachesSlixmppByteIdentical) {
  StartBob();
  const std::string room = CreateRoom("Pictures");
  ASSERT_FALSE(room.empty());
  InviteBob(room);
  zurtest::TempDir dir("road_rooms");
  // Three data blocks of 16384, 16384 and 7232 bytes.
  const std::string path = WriteFile(dir, "shot.png", 40000, 7);
  // One byte more than the longest id, for the terminating zero.
  char pic_id[MAX_RAND_ID_LENGTH + 1] = {};
  // The size passed is that of the file just written, 40000 bytes, and the peer's total is checked
  // against the same number at the end.
  ASSERT_EQ(LibJingleEx::SendRoomPicture(room.c_str(), path.c_str(), 40000, pic_id, sizeof pic_id, 0), JINGLE_OK);
  auto opened = bob_.WaitRoomEvent("room_ibb", room, [](const Json::Value& v) { return v["kind"] == "open"; });
  ASSERT_TRUE(opened);
  const std::string sid = (*opened)["sid"].asString();
  EXPECT_FALSE(sid.empty());
  EXPECT_NE((*opened)["xml"].asString().find("name=\"shot.png\""), std::string::npos) << (*opened)["xml"];
  std::vector<int> sizes;
  // Each wait must yield the next block, so the sequence numbers 0, 1 and 2 prove that none is
  // lost, repeated or out of order. All must carry the sid announced by the open.
  for (int i = 0; i < 3; ++i) {
    auto data = bob_.WaitRoomEvent("room_ibb", room, [](const Json::Value& v) { return v["kind"] == "data"; });
    ASSERT_TRUE(data) << "block " << i;
    EXPECT_EQ((*data)["sid"].asString(), sid);
    EXPECT_EQ((*data)["seq"].asString(), std::to_string(i));
    sizes.push_back((*data)["size"].asInt());
  }
  EXPECT_EQ(sizes, (std::vector<int>{16384, 16384, 7232}));
  auto closed = bob_.WaitRoomEvent("room_ibb", room, [](const Json::Value& v) { return v["kind"] == "close"; });
  ASSERT_TRUE(closed);
  EXPECT_EQ((*closed)["sid"].asString(), sid);
  EXPECT_EQ((*closed)["total"].asInt(), 40000);
  // Every byte as in the file (compared whole, shown by size only).
  const std::string sent = Hex(FileBytes(path));
  // Two hex digits a byte make 80000 characters. EXPECT_TRUE on the comparison keeps a mismatch
  // from printing both strings, as EXPECT_EQ would.
  EXPECT_EQ((*closed)["all"].asString().size(), sent.size());
  EXPECT_TRUE((*closed)["all"].asString() == sent);
}

}  // namespace road_rooms_test
}  // namespace road
