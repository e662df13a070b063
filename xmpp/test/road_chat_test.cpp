// End to end: one-to-one chat of our client with slixmpp (an independent
// client) and with xmpp_peer (our client in another process) through prosody:
// the chat body both ways, receipts both ways and their time-out on the
// platform clock, chat states, the splash, presence with caps words, the own
// echo and the notice of another own resource.

#include "road_harness.h"

#include "talk/xmpp/xmppApp.h"

namespace road {
namespace road_chat_test {

// Each test starts with alice signed in as resource desk on the shared server. The other side is
// started by the test itself, and what our client raises is read back from the Recorder.
class RoadChatTest : public ::testing::Test {
 protected:
  // The server is shared between tests, while the client is new for each. A failed assertion here
  // keeps the test body from running, so no test works with a client that is not signed in.
  void SetUp() override {
    server_ = &xmpptest::SharedProsody();
    server_->AddUser("alice", "secret");
    server_->AddUser("bob", "bobpw");
    ASSERT_TRUE(client_.Init());
    ASSERT_TRUE(client_.SignIn(Client::Settings("alice", "secret", server_->Port(), "desk")));
  }
  void StartBob(Json::Value caps = Json::Value()) {
    ASSERT_TRUE(bob_.StartSlixmpp());
    // Available (our client sends chat to the bare JID), and known to alice
    // by a presence sent to her.
    ASSERT_TRUE(bob_.Call(SlixLogin("bob@localhost/pc", "bobpw", server_->Port()))["ok"].asBool());
    Json::Value presence = Cmd("presence");
    presence["to"] = "alice@localhost/desk";
    // Without caps the presence goes out bare. Tests that look at capability flags pass OurCaps.
    if (!caps.isNull()) presence["caps"] = caps;
    bob_.Call(presence);
  }
  // ext is a list of words separated by spaces. The client turns the words it knows into flags, as
  // "audio" into bAudio.
  static Json::Value OurCaps(const std::string& ext) {
    Json::Value caps;
    caps["node"] = CLIENT_CAPS_NODE;
    caps["ver"] = "2.0";
    caps["ext"] = ext;
    return caps;
  }
  // The serial is the caller's own number for the message. It comes back in ON_P2P_MESSAGE_ACK,
  // which is how a test ties a result to its send.
  uint32_t Send(const std::string& to, const std::string& content, uint32_t serial) {
    TChatMessage msg = {};
    Copy(msg.szContent, sizeof msg.szContent, content);
    uint32_t server_time = 0;
    return LibJingleEx::SendMsg(client_.handle(), J(to), &msg, &server_time, serial);
  }
  // The JID record of a text, kept for the call that takes its address.
  const TJidRecord* J(const std::string& text) {
    // Overwritten by each call, so a pointer from J holds its address just until the next J. Do
    // not use two in one expression.
    peer_jid_ = JidOf(text);
    return &peer_jid_;
  }

  xmpptest::Prosody* server_ = nullptr;
  Client client_;
  JsonPeer bob_;
  TJidRecord peer_jid_ = {};
};

TEST_F(RoadChatTest, PresenceWithCapsWordsAndBestPresence) {
  StartBob(OurCaps("share-v1 audio video"));
  // Filters by sender, since presences of other addresses may be recorded before bob's.
  auto first = Recorder::Get().Next([](const Notice& n) {
    return n.id == ON_FRIEND_PRESENCE && JidText(n.As<TFriendPresenceInfo>().jid) == "bob@localhost/pc";
  });
  ASSERT_TRUE(first);
  const auto p = first->As<TFriendPresenceInfo>();
  EXPECT_EQ(p.nPresence, PRESENCE_ONLINE);
  EXPECT_EQ(p.bAudio, 1u);
  EXPECT_EQ(p.bVideo, 1u);
  // No matching word was in the list, so the flag stays 0.
  EXPECT_EQ(p.bCall, 0u);
  EXPECT_EQ(p.nBestPresence, PRESENCE_ONLINE);

  Json::Value dnd = Cmd("presence");
  dnd["to"] = "alice@localhost/desk";
  dnd["show"] = "dnd";
  // The shorter list replaces the earlier one: bVideo must fall back to 0 and not linger from the
  // first presence.
  dnd["caps"] = OurCaps("audio");
  bob_.Call(dnd);
  auto second = Recorder::Get().NextId(ON_FRIEND_PRESENCE);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->As<TFriendPresenceInfo>().nPresence, PRESENCE_DND);
  EXPECT_EQ(second->As<TFriendPresenceInfo>().nBestPresence, PRESENCE_DND);
  EXPECT_EQ(second->As<TFriendPresenceInfo>().bVideo, 0u);
  // Asked with the bare JID, the client answers with the best presence among the resources. Bob
  // has one, so his change to dnd lowers the best presence too.
  EXPECT_EQ(LibJingleEx::GetFriendPresence(client_.handle(), J("bob@localhost")), PRESENCE_DND);
}

TEST_F(RoadChatTest, ChatBothWaysWithReceipts) {
  StartBob();
  // Markup characters and a two-byte UTF-8 letter show that the text is escaped and restored
  // unchanged on the way.
  ASSERT_EQ(Send("bob@localhost/pc", "to bob: <&> \xC3\xA9", 11), JINGLE_OK);
  auto got = bob_.WaitEvent("message");
  ASSERT_TRUE(got);
  EXPECT_EQ((*got)["content"].asString(), "to bob: <&> \xC3\xA9");
  EXPECT_TRUE((*got)["request"].asBool());
  ASSERT_TRUE(bob_.WaitEvent("receipt_sent"));
  auto ack = Recorder::Get().NextId(ON_P2P_MESSAGE_ACK);
  ASSERT_TRUE(ack);
  EXPECT_EQ(ack->As<TP2PChatAckInfo>().dwSerial, 11u);
  // 1 means that the receipt came. A send that runs into the time-out reports 0 under the same
  // notification.
  EXPECT_EQ(ack->As<TP2PChatAckInfo>().dwResult, 1u);

  Json::Value send = Cmd("send");
  send["to"] = "alice@localhost/desk";
  send["content"] = "to alice \xE4\xBD\xA0\xE5\xA5\xBD";
  send["id"] = "bob-msg-1";
  send["fields"]["header"] = "Bob";
  bob_.Call(send);
  // An incoming chat message also raises a chat state, with value 0, where composing gives 1 and
  // paused 2.
  auto state = Recorder::Get().NextId(ON_CHAR_STATE);
  ASSERT_TRUE(state);
  EXPECT_EQ(state->As<TCharStateInfo>().dwState, 0u);
  auto message = Recorder::Get().NextId(ON_P2P_MESSAGE);
  ASSERT_TRUE(message);
  const auto info = message->As<TP2PChatMessageInfo>();
  EXPECT_EQ(JidText(info.sender), "bob@localhost/pc");
  EXPECT_STREQ(info.szMessageId, "bob-msg-1");
  EXPECT_STREQ(info.msg.szContent, "to alice \xE4\xBD\xA0\xE5\xA5\xBD");
  EXPECT_STREQ(info.msg.szHeader, "Bob");
  EXPECT_EQ(info.bDelayed, 0u);
  // Our client must answer with a receipt that names bob's own message id, so the wait looks for
  // that id and passes over other messages.
  auto receipt = bob_.Wait([](const Json::Value& v) {
    return v.get("event", "").asString() == "message" && v["received"].asString() == "bob-msg-1";
  });
  EXPECT_TRUE(receipt);
}

TEST_F(RoadChatTest, NoReceiptWithin180sGivesResultZeroOnce) {
  StartBob();
  Json::Value off = Cmd("receipts");
  // Bob still gets the message but sends no receipt, which leaves the time-out as the one way to a
  // result.
  off["answer"] = false;
  bob_.Call(off);
  // Started after both sign-ins, which run on real time. From here time stands still, so sent_at
  // is the exact moment of the send.
  ZurManualClock clock;
  const uint64_t sent_at = ZurClockNowMs();
  ASSERT_EQ(Send("bob@localhost/pc", "unanswered", 12), JINGLE_OK);
  // Waiting for the delivery shows that the message arrived, and that it is the receipt alone that
  // is missing.
  ASSERT_TRUE(bob_.WaitEvent("message"));
  // A second short of the time-out: no answer yet.
  ASSERT_TRUE(AdvanceAndSettle(179000));
  EXPECT_EQ(Recorder::Get().Count(ON_P2P_MESSAGE_ACK), 0u);
  // At the time-out: the send failed (result 0), raised at exactly 180 s.
  ASSERT_TRUE(AdvanceAndSettle(1000));
  auto ack = Recorder::Get().NextId(ON_P2P_MESSAGE_ACK);
  ASSERT_TRUE(ack);
  // 179000 ms passed without a result, and the next 1000 reach the limit. The stamp is compared
  // exactly, so a timer that fired early or late would show.
  EXPECT_EQ(ack->at_ms, sent_at + 180000);
  EXPECT_EQ(ack->As<TP2PChatAckInfo>().dwSerial, 12u);
  EXPECT_EQ(ack->As<TP2PChatAckInfo>().dwResult, 0u);
  // Once only.
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(AdvanceAndSettle(1000));
  // The notice taken by NextId above is still counted, so 1 means that the five further seconds
  // added nothing.
  EXPECT_EQ(Recorder::Get().Count(ON_P2P_MESSAGE_ACK), 1u);
}

TEST_F(RoadChatTest, ChatStatesAndSplash) {
  StartBob();
  // Sent one after the other and awaited in between, so each notice belongs to the state just
  // sent: composing gives 1, paused gives 2.
  for (const char* s : {"composing", "paused"}) {
    Json::Value cs = Cmd("chatstate");
    cs["to"] = "alice@localhost/desk";
    cs["state"] = s;
    bob_.Call(cs);
    auto state = Recorder::Get().NextId(ON_CHAR_STATE);
    ASSERT_TRUE(state) << s;
    EXPECT_EQ(state->As<TCharStateInfo>().dwState, std::string(s) == "composing" ? 1u : 2u);
  }
  // The other direction uses the same numbers: 1 must reach bob as composing.
  EXPECT_EQ(LibJingleEx::SendCharState(client_.handle(), J("bob@localhost/pc"), 1), JINGLE_OK);
  auto composing = bob_.Wait([](const Json::Value& v) {
    return v.get("event", "").asString() == "message" && v["chatstate"].asString() == "composing";
  });
  EXPECT_TRUE(composing);

  Json::Value splash = Cmd("splash");
  splash["to"] = "alice@localhost/desk";
  splash["type"] = 1;
  // The key is the index of the parameter: "1" with value 2 arrives as nParam[1] equal to 2. The
  // buffer text arrives in szText.
  splash["params"]["1"] = 2;
  splash["buffer"] = "shake";
  bob_.Call(splash);
  auto got = Recorder::Get().NextId(ON_SPLASH);
  ASSERT_TRUE(got);
  const auto info = got->As<TSplashInfo>();
  EXPECT_EQ(JidText(info.jid), "bob@localhost/pc");
  EXPECT_EQ(info.body.nType, 1);
  EXPECT_EQ(info.body.nParam[1], 2);
  EXPECT_STREQ(info.body.szText, "shake");
}

TEST_F(RoadChatTest, OwnEchoIsSilentAndAnotherOwnResourceIsNoticedOnce) {
  JsonPeer phone;
  ASSERT_TRUE(phone.StartSlixmpp());
  // A second sign-in to alice's own account, under another resource. Our client sees it as a
  // presence with bSelf set and raises the security notice.
  ASSERT_TRUE(phone.Call(SlixLogin("alice@localhost/phone", "secret", server_->Port()))["ok"].asBool());
  auto first = Recorder::Get().Next([](const Notice& n) {
    return n.id == ON_FRIEND_PRESENCE && JidText(n.As<TFriendPresenceInfo>().jid) == "alice@localhost/phone";
  });
  ASSERT_TRUE(first);
  EXPECT_EQ(first->As<TFriendPresenceInfo>().bSelf, 1u);
  EXPECT_EQ(first->As<TFriendPresenceInfo>().bNew, 1u);
  ASSERT_TRUE(Recorder::Get().NextId(ON_SECURITY_NOTIFY));
  // Has no addressee, so the server passes it to the account's other available resources, our
  // client among them.
  Json::Value away = Cmd("presence");
  away["show"] = "away";
  phone.Call(away);
  auto presence = Recorder::Get().Next([](const Notice& n) {
    return n.id == ON_FRIEND_PRESENCE && JidText(n.As<TFriendPresenceInfo>().jid) == "alice@localhost/phone" &&
           n.As<TFriendPresenceInfo>().nPresence == PRESENCE_AWAY;
  });
  EXPECT_TRUE(presence);
  // Counted after the away presence was seen, so the second presence of the same resource has been
  // handled and gave no second notice.
  EXPECT_EQ(Recorder::Get().Count(ON_SECURITY_NOTIFY), 1u);
  // A server also sends a client its own presence back. That echo must not be raised as a
  // friend's, so the whole record is searched for alice's own resource.
  for (const Notice& n : Recorder::Get().All()) {
    if (n.id == ON_FRIEND_PRESENCE) {
      EXPECT_NE(JidText(n.As<TFriendPresenceInfo>().jid), "alice@localhost/desk");
    }
  }
}

TEST_F(RoadChatTest, ChatBodyRoundTripsBetweenTwoOfOurClients) {
  JsonPeer carol;
  ASSERT_TRUE(carol.StartXmppPeer());
  server_->AddUser("carol", "carolpw");
  ASSERT_EQ(carol.Call(Cmd("init"))["result"].asUInt(), 0u);
  Json::Value login = Cmd("login");
  login["user"] = "carol";
  login["password"] = "carolpw";
  login["port"] = server_->Port();
  login["resource"] = "lap";
  ASSERT_EQ(carol.Call(login)["result"].asUInt(), 0u);
  // The login result just says that the call was accepted. The session is open when the state
  // notice arrives, and this wait keeps the test from sending to carol too early.
  auto open = carol.Wait([](const Json::Value& v) { return v.get("event", "").asString() == "ON_XMPP_STATE"; });
  ASSERT_TRUE(open);
  ASSERT_EQ((*open)["state"].asUInt(), 3u);
  Json::Value serve = Cmd("set_state");
  serve["state"] = 3;
  carol.Call(serve);
  carol.Call(Cmd("ready"));

  // Zeroed first, so fields that are not set below are known to be 0. The values go through the
  // whole path: our client, the server, and our client in another process.
  TChatMessage msg = {};
  // Negative on purpose: the sign has to survive the trip as text.
  msg.font.lfHeight = -12;
  msg.font.lfWidth = 6;
  msg.font.lfEscapement = 1;
  msg.font.lfOrientation = 2;
  msg.font.lfWeight = 700;
  msg.font.lfItalic = 1;
  msg.font.lfUnderline = 1;
  msg.font.lfStrikeOut = 0;
  msg.font.lfCharSet = 134;
  msg.font.lfOutPrecision = 3;
  msg.font.lfClipPrecision = 2;
  msg.font.lfQuality = 1;
  msg.font.lfPitchAndFamily = 49;
  // A face name with a three-byte UTF-8 character, so the font's text is tested beyond ASCII too.
  Copy(msg.font.lfFaceName, sizeof msg.font.lfFaceName, "Sans \xE5\xAE\x8B");
  msg.tTime = 1721044800;
  // Four pictures in the slots and a count of five: the fifth is ignored.
  msg.dwPicCount = 5;
  for (size_t i = 0; i < CHAT_MAX_PICTURES; ++i) {
    // Offset by 10 so that the index differs from the slot. A receiver that numbered the pictures
    // by position would fail.
    msg.pics[i].dwIndex = 10 + i;
    Copy(msg.pics[i].szPath, sizeof msg.pics[i].szPath, "pic" + std::to_string(i) + " & <x>.png");
  }
  msg.dwColor = 0x00FF8800;
  Copy(msg.szHeader, sizeof msg.szHeader, "Alice");
  // A line break, both kinds of quotes and markup characters: what XML escaping could lose or
  // alter.
  Copy(msg.szContent, sizeof msg.szContent, "line1\nline2 & <tag> 'q' \"dq\"");
  msg.dwChatType = 2;
  msg.dwContext = 4242;
  uint32_t server_time = 0;
  ASSERT_EQ(LibJingleEx::SendMsg(client_.handle(), J("carol@localhost/lap"), &msg, &server_time, 21),
            JINGLE_OK);
  auto got = carol.WaitEvent("ON_P2P_MESSAGE");
  ASSERT_TRUE(got);
  EXPECT_EQ((*got)["from"].asString(), "alice@localhost/desk");
  EXPECT_EQ((*got)["content"].asString(), "line1\nline2 & <tag> 'q' \"dq\"");
  EXPECT_EQ((*got)["header"].asString(), "Alice");
  EXPECT_EQ((*got)["face"].asString(), "Sans \xE5\xAE\x8B");
  const Json::Value& font = (*got)["font"];
  EXPECT_EQ(font["height"].asInt64(), -12);
  EXPECT_EQ(font["width"].asInt64(), 6);
  EXPECT_EQ(font["escapement"].asInt64(), 1);
  EXPECT_EQ(font["orientation"].asInt64(), 2);
  EXPECT_EQ(font["weight"].asInt64(), 700);
  EXPECT_EQ(font["italic"].asUInt(), 1u);
  EXPECT_EQ(font["underline"].asUInt(), 1u);
  EXPECT_EQ(font["strike_out"].asUInt(), 0u);
  EXPECT_EQ(font["char_set"].asUInt(), 134u);
  EXPECT_EQ(font["out_precision"].asUInt(), 3u);
  EXPECT_EQ(font["clip_precision"].asUInt(), 2u);
  EXPECT_EQ(font["quality"].asUInt(), 1u);
  EXPECT_EQ(font["pitch_and_family"].asUInt(), 49u);
  // The sent time is the send's server time, not the caller's field.
  EXPECT_EQ((*got)["time"].asInt64(), static_cast<int64_t>(server_time));
  // The count must be cut to the slots that exist. Passing on the 5 would lead a receiver past the
  // end of its array.
  EXPECT_EQ((*got)["pic_count"].asUInt64(), CHAT_MAX_PICTURES);
  ASSERT_EQ((*got)["pics"].size(), CHAT_MAX_PICTURES);
  for (Json::ArrayIndex i = 0; i < CHAT_MAX_PICTURES; ++i) {
    EXPECT_EQ((*got)["pics"][i]["index"].asUInt64(), 10u + i);
    EXPECT_EQ((*got)["pics"][i]["path"].asString(), "pic" + std::to_string(i) + " & <x>.png");
  }
  EXPECT_EQ((*got)["color"].asUInt64(), 0x00FF8800u);
  EXPECT_EQ((*got)["chat_type"].asUInt64(), 2u);
  EXPECT_EQ((*got)["context"].asUInt64(), 4242u);
  // Not set by the sender, so it arrives as the zero of the cleared structure.
  EXPECT_EQ((*got)["security"].asUInt64(), 0u);
  auto ack = Recorder::Get().NextId(ON_P2P_MESSAGE_ACK);
  ASSERT_TRUE(ack);
  EXPECT_EQ(ack->As<TP2PChatAckInfo>().dwResult, 1u);

  Json::Value back = Cmd("send");
  back["to"] = "alice@localhost/desk";
  // Longer than the receiving field. The text must be cut to CHAT_CONTENT_LEN - 1 characters,
  // which leaves room for the terminator.
  back["content"] = std::string(3000, 'x');
  back["serial"] = 5;
  back["font"]["height"] = -20;
  back["font"]["weight"] = 400;
  back["font"]["italic"] = 1;
  back["font"]["face"] = "Mono";
  for (int i = 0; i < 2; ++i) {
    Json::Value pic;
    pic["index"] = i;
    pic["path"] = "b" + std::to_string(i) + ".gif";
    back["pics"].append(pic);
  }
  // The reply is kept for its server time, which must equal the time in the message that alice
  // receives.
  const Json::Value sent = carol.Call(back);
  auto message = Recorder::Get().NextId(ON_P2P_MESSAGE);
  ASSERT_TRUE(message);
  const auto in = message->As<TP2PChatMessageInfo>();
  EXPECT_EQ(std::string(in.msg.szContent), std::string(CHAT_CONTENT_LEN - 1, 'x'));
  EXPECT_EQ(in.msg.font.lfHeight, -20);
  EXPECT_EQ(in.msg.font.lfWeight, 400);
  EXPECT_EQ(in.msg.font.lfItalic, 1u);
  EXPECT_STREQ(in.msg.font.lfFaceName, "Mono");
  EXPECT_EQ(in.msg.tTime, sent["server_time"].asInt64());
  // Fewer pictures than slots: the count must be the number sent and not the capacity.
  ASSERT_EQ(in.msg.dwPicCount, 2u);
  EXPECT_EQ(in.msg.pics[1].dwIndex, 1u);
  EXPECT_STREQ(in.msg.pics[1].szPath, "b1.gif");
  auto carol_ack = carol.WaitEvent("ON_P2P_MESSAGE_ACK");
  ASSERT_TRUE(carol_ack);
  // Serials belong to the sending client: carol gets back her own 5, unrelated to alice's 21.
  EXPECT_EQ((*carol_ack)["serial"].asUInt(), 5u);
  EXPECT_EQ((*carol_ack)["result"].asUInt(), 1u);
  // At the end of its input, still in the session, the peer logs out, is
  // idle and says so before it exits.
  carol.process().CloseInput();
  auto exit = carol.WaitEvent("EXIT");
  ASSERT_TRUE(exit);
  EXPECT_EQ((*exit)["state"].asUInt(), static_cast<unsigned>(STATE_IDLE));
}

}  // namespace road_chat_test
}  // namespace road
