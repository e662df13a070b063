// Sending texts on the real IM adapter and client API: the GB 18030 split
// into parts that fit 1023 bytes (each part sent once, nothing lost), the
// 2520-byte body and its offsets, forwarding, typing and presence
// requests, the reminder's two-second rule, the unsent texts and the index
// look-up of the open chat.

#include <gtest/gtest.h>

#include <unicode/ucnv.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "chat_fixture.h"
#include "mtapi/apistruct_structim.h"
#include "mtmsg/msgnames.h"
#include "orb/configfile.h"
#include "orb/orbmodel.h"
#include "orb/plist.h"
#include "orb/store/chatstore.h"

namespace chat_send_test {

using orb::ChatModel;

// The GB 18030 bytes of a UTF-8 text (ICU, as the model counts them).
int32_t GbBytes(const std::string& utf8) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter* gb = ucnv_open("GB18030", &status);
  UConverter* u8 = ucnv_open("UTF-8", &status);
  std::vector<char> out(utf8.size() * 4 + 16);
  const int32_t n = ucnv_convert("GB18030", "UTF-8", out.data(), static_cast<int32_t>(out.size()), utf8.data(),
                                 static_cast<int32_t>(utf8.size()), &status);
  ucnv_close(gb);
  ucnv_close(u8);
  return U_FAILURE(status) ? -1 : n;
}

std::string Repeat(const std::string& unit, size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += unit;
  return s;
}

// A byte string in the text format (every byte octal-escaped).
std::string Escaped(const uint8_t* data, size_t n) {
  std::string out;
  char buf[5];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(buf, sizeof buf, "\\%03o", data[i]);
    out += buf;
  }
  return out;
}

class ChatSendTest : public orbchattest::ChatModelTest {
 protected:
  // The first body of every IM request: the IM handle.
  static mtbustest::Body Handle() { return {"mt.TU32", "value: " + std::to_string(kImHandle)}; }
  // The parts a text goes out in: each send's part, the rest sent again as
  // the answers do.
  std::vector<std::string> Parts(const std::string& text) {
    std::vector<std::string> parts;
    std::string rest = text;
    for (int guard = 0; guard < 100; ++guard) {
      model->analyzAndSendMsg(rest);
      DrainAll();
      parts.push_back(model->sentMessage().value_or(""));
      rest = model->remainMessage().value_or("");
      if (parts.back().empty() || rest.empty()) break;
    }
    return parts;
  }
  void OpenPeer(const std::string& jid) {
    model->initP2pChatModel(Peer(jid, "Bob", "0512200"), nullptr, true);
    DrainAll();
  }
  // The body the model sends for this text.
  std::string BodyText(const std::string& text) {
    orb::TImChatContent body;
    body.msgheader = model->getUserNickName();
    body.content = text;
    std::vector<uint8_t> raw(orb::kChatContentSize);
    orb::encodeChatContent(body, raw.data());
    return "msglen: 2520 mgsbody: '" + Escaped(raw.data(), raw.size()) + "'";
  }
};

// The split: every part under 1024 GB 18030 bytes, the parts in order are
// the text, and the Part's cut points where they apply.
TEST_F(ChatSendTest, SplitTable) {
  const std::string zhong = "\xE4\xB8\xAD";       // U+4E2D: 2 bytes
  const std::string smile = "\xF0\x9F\x98\x80";   // U+1F600: 4 bytes, a surrogate pair
  const std::string hangul = "\xEA\xB0\x80";      // U+AC00: 4 bytes in one unit
  ASSERT_EQ(GbBytes(zhong), 2);
  ASSERT_EQ(GbBytes(smile), 4);
  ASSERT_EQ(GbBytes(hangul), 4);
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> parts;  // empty: only the invariants are checked
  };
  const Case cases[] = {
      {"1023 bytes: one part", Repeat("a", 1023), {Repeat("a", 1023)}},
      {"1024 bytes: split", Repeat("a", 1024), {Repeat("a", 1023), "a"}},
      {"511 two-byte characters: one part", Repeat(zhong, 511), {Repeat(zhong, 511)}},
      {"512 two-byte characters: 511 and 1", Repeat(zhong, 512), {Repeat(zhong, 511), zhong}},
      {"a token straddling byte 1024 moves whole",
       Repeat("a", 1020) + "<\\12>" + Repeat("b", 10),
       {Repeat("a", 1020), "<\\12>" + Repeat("b", 10)}},
      {"a token ending before 1024 stays", Repeat("a", 1000) + "<\\12>" + Repeat("b", 100),
       {Repeat("a", 1000) + "<\\12>" + Repeat("b", 18), Repeat("b", 82)}},
      {"a surrogate pair at the cut moves on", Repeat("a", 1022) + smile + "bbbbb",
       {Repeat("a", 1022), smile + "bbbbb"}},
      {"four-byte characters under 511 units", Repeat(hangul, 300), {Repeat(hangul, 255), Repeat(hangul, 45)}},
      {"four-byte characters past 511 units", Repeat(hangul, 600),
       {Repeat(hangul, 255), Repeat(hangul, 255), Repeat(hangul, 90)}},
      {"pairs of four bytes", Repeat(smile, 300), {Repeat(smile, 255), Repeat(smile, 45)}},
      {"mixed", Repeat("a" + zhong + smile + hangul, 200), {}},
      {"empty", "", {""}},
      {"a long text", Repeat("a<\\1>" + zhong, 8000), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> parts = Parts(c.text);
    std::string joined;
    for (const std::string& p : parts) {
      EXPECT_LT(GbBytes(p), 1024);
      joined += p;
    }
    EXPECT_EQ(joined, c.text);
    if (!c.parts.empty()) {
      EXPECT_EQ(parts, c.parts);
    }
  }
}

// The body: offsets of the header, the text, the picture count and table;
// texts cut at UTF-8 boundaries to their fields; decoding stays inside the
// delivered length.
TEST_F(ChatSendTest, BodyOffsetsAndCuts) {
  orb::TImChatContent c;
  c.msgheader = "Alice";
  c.content = "hi <\\501>";
  c.piccount = 1;
  c.picfileinfotable[0] = {501, "p.png"};
  c.picfileinfotable[2] = {7, std::string(300, 'n')};
  std::vector<uint8_t> raw(orb::kChatContentSize, 0xEE);
  orb::encodeChatContent(c, raw.data());
  EXPECT_EQ(std::memcmp(raw.data() + 68, "Alice\0", 6), 0);
  EXPECT_EQ(std::memcmp(raw.data() + 132, "hi <\\501>\0", 10), 0);
  EXPECT_EQ(raw[1736], 1);
  EXPECT_EQ(raw[1740], 501 & 0xff);
  EXPECT_EQ(raw[1741], 501 >> 8);
  EXPECT_EQ(std::memcmp(raw.data() + 1744, "p.png\0", 6), 0);
  EXPECT_EQ(raw[1740 + 2 * 260], 7);
  EXPECT_EQ(raw[1740 + 2 * 260 + 4 + 254], 'n');
  EXPECT_EQ(raw[1740 + 2 * 260 + 4 + 255], 0);  // 255 bytes of a name, then its end
  for (size_t i = 0; i < 68; ++i) ASSERT_EQ(raw[i], 0) << i;
  EXPECT_EQ(raw[1737] | raw[1738] | raw[1739], 0);

  orb::TImChatContent back = orb::decodeChatContent(raw.data(), raw.size());
  EXPECT_EQ(back.msgheader, "Alice");
  EXPECT_EQ(back.content, c.content);
  EXPECT_EQ(back.piccount, 1);
  EXPECT_EQ(back.picfileinfotable[0].index, 501u);
  EXPECT_EQ(back.picfileinfotable[0].filename, "p.png");
  EXPECT_EQ(back.picfileinfotable[2].filename, std::string(255, 'n'));

  // The text field takes at most 1600 bytes, cut before a character.
  c.content = Repeat("\xE4\xB8\xAD", 600);  // 1800 bytes
  c.msgheader = Repeat("\xE4\xB8\xAD", 30);  // 90 bytes: 21 characters fit 63
  orb::encodeChatContent(c, raw.data());
  back = orb::decodeChatContent(raw.data(), raw.size());
  EXPECT_EQ(back.content, Repeat("\xE4\xB8\xAD", 533));
  EXPECT_EQ(back.msgheader, Repeat("\xE4\xB8\xAD", 21));

  // A short delivery: nothing past it is read.
  back = orb::decodeChatContent(raw.data(), 140);
  EXPECT_EQ(back.content.size(), 8u);
  EXPECT_EQ(back.piccount, 0);
  EXPECT_TRUE(back.picfileinfotable[0].filename.empty());

  // The chat buffer: msglen 2520, the rest of the body zero; a msglen past
  // the body is bounded by it.
  auto buf = std::make_unique<TImChatBuf_Api>();
  orb::encodeChatContent(c, *buf);
  EXPECT_EQ(buf->wMsglen, 2520);
  for (size_t i = 2520; i < sizeof buf->achMgsbody; ++i) ASSERT_EQ(buf->achMgsbody[i], 0) << i;
  buf->wMsglen = 0xFFFF;
  std::memset(buf->achMgsbody + 132, 'x', 1600);
  back = orb::decodeChatContent(*buf);
  EXPECT_EQ(back.content, std::string(1600, 'x'));
}

// A text to the open peer: its body, the login JID as sender, a new
// context id; the peer's unsent text is dropped. A forward sends to the
// target instead, a room's forward without the session id.
TEST_F(ChatSendTest, SendsToPeerForwardTargetAndRoom) {
  OpenPeer("bob@orb.test");
  model->saveNotSendMessage("draft");
  DrainAll();
  EXPECT_EQ(model->notSendMessageDictionary().count("bob@orb.test"), 1u);
  const uint32_t before = orb::OrbModel::getChatContextID(false);
  model->sendChatMessage("hello");
  DrainAll();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImSendP2PMessage_Req,
                           {Handle(), {"mt.TImP2PChatMessage", "dstno: 'bob@orb.test' srcno: 'alice@orb.test' contextid: " +
                                                         std::to_string(before + 1) + " messagebuf { " +
                                                         BodyText("hello") + " }"}}));
  ExpectNothingPosted();
  EXPECT_TRUE(model->notSendMessageDictionary().empty());
  EXPECT_EQ(model->remainMessage(), std::optional<std::string>(""));

  model->forwardMessageInfo("carol@orb.test", true);
  model->sendChatMessage("fwd");
  DrainAll();
  EXPECT_TRUE(model->isForwardMessage());
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImSendP2PMessage_Req,
                           {Handle(), {"mt.TImP2PChatMessage", "dstno: 'carol@orb.test' messagebuf { " + BodyText("fwd") + " }"}}));

  model->clearModel();
  model->setIsForwardMessage(false);
  model->initMultiChatModel(Room("r1@conference.orb.test", "Team", 77), {});
  model->sendChatMessage("to room");
  DrainAll();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImSendMulitSMS_Req,
                           {Handle(), {"mt.TImMultiChatMessage", "sessionid: 77 srcno: 'alice@orb.test' roomid { roomid: "
                                                       "'r1@conference.orb.test' } messagebuf { " +
                                                           BodyText("to room") + " }"}}));
  model->forwardMessageInfo("r2@conference.orb.test", false);
  model->sendChatMessage("fwd room");
  DrainAll();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImSendMulitSMS_Req,
                           {Handle(), {"mt.TImMultiChatMessage", "sessionid: 0 roomid { roomid: 'r2@conference.orb.test' }"}}));
  ExpectNothingPosted();
  EXPECT_EQ(model->multiForwardRoomId(), std::optional<std::string>("r2@conference.orb.test"));
  EXPECT_FALSE(model->isP2pForward());
}

// A long text: only the first part goes now; the rest waits in
// remainMessage for the answer.
TEST_F(ChatSendTest, LongTextSendsFirstPartOnly) {
  OpenPeer("bob@orb.test");
  model->sendChatMessage(Repeat("a", 3000));
  DrainAll();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImSendP2PMessage_Req,
                           {Handle(), {"mt.TImP2PChatMessage", "messagebuf { " + BodyText(Repeat("a", 1023)) + " }"}}));
  ExpectNothingPosted();
  EXPECT_EQ(model->remainMessage(), std::optional<std::string>(Repeat("a", 1977)));
}

// Nothing goes out for an empty text, nor typing or presence requests
// without a peer.
TEST_F(ChatSendTest, NothingWithoutTextOrPeer) {
  model->sendInputState(1);
  model->getP2pContactTerminalType();
  model->addStranger();
  DrainAll();
  ExpectNothingPosted();
  OpenPeer("bob@orb.test");
  model->sendChatMessage("");
  DrainAll();
  ExpectNothingPosted();
  model->initMultiChatModel(Room("r1@conference.orb.test"), {});
  model->sendInputState(1);
  DrainAll();
  ExpectNothingPosted();
}

// Typing, the peer's terminal, a stranger's subscription and addition.
TEST_F(ChatSendTest, PresenceRequests) {
  auto group = std::make_shared<orb::ContactGroupData>();
  group->groupSn = "g-1";
  model->initP2pChatModel(Peer("bob@orb.test"), group, false);
  model->sendInputState(1);
  model->getP2pContactTerminalType();
  model->subscribeStrangerStateByJid("bob@orb.test");
  model->addStranger();
  DrainAll();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImSendCharState_Req,
                           {Handle(), {"mt.TImCharState", "peerno: 'bob@orb.test' charstate: im_char_state_composing"}}));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImGetUsersStateEx_Req,
                           {Handle(), {"mt.TImNOList", "array_count: 1 array { no: 'bob@orb.test' }"}}));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImTempSubscribe_Req, {Handle(), {"mt.TImNO", "no: 'bob@orb.test'"}}));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImAddMemberInfo_Req,
                           {Handle(), {"mt.TImMemberInfo", "groupsn: 'g-1' memberno: 'bob@orb.test'"}}));
  ExpectNothingPosted();
  EXPECT_FALSE(model->isFriend());
  EXPECT_EQ(model->defaultContactGroup(), group);
}

// Two reminders within two seconds sound once; with the setting off none
// sounds and the counter runs on.
TEST_F(ChatSendTest, ReminderSoundsOnceInTwoSeconds) {
  orb::ConfigFileController::createSystemSettingConfigFile();
  orb::ConfigFileController::modifySystemSettingPathValueOnKey("chatMessageReminder", orb::PlistValue(true));
  model->playSoundAndVibrateReminder();
  model->playSoundAndVibrateReminder();
  DrainAll();
  EXPECT_EQ(reminders_->load(), 1);
  EXPECT_EQ(model->receiveTimeInterval(), 0);
  Advance(1'000);
  model->playSoundAndVibrateReminder();
  DrainAll();
  EXPECT_EQ(reminders_->load(), 1);
  Advance(1'000);
  model->playSoundAndVibrateReminder();
  DrainAll();
  EXPECT_EQ(reminders_->load(), 2);

  orb::ConfigFileController::modifySystemSettingPathValueOnKey("chatMessageReminder", orb::PlistValue(false));
  Advance(3'000);
  model->playSoundAndVibrateReminder();
  DrainAll();
  EXPECT_EQ(reminders_->load(), 2);
  EXPECT_EQ(model->receiveTimeInterval(), 3);
}

// Unsent texts survive clearModel and switching chats; "ImLogout" drops
// them all.
TEST_F(ChatSendTest, UnsentTextsSurviveClearModel) {
  OpenPeer("bob@orb.test");
  model->saveNotSendMessage("to bob");
  model->initMultiChatModel(Room("r1@conference.orb.test"), {});
  model->saveNotSendMessage("to the room");
  model->clearModel();
  model->saveNotSendMessage("nowhere");  // no chat open: nothing kept
  DrainAll();
  const orb::ChatTextMap kept = model->notSendMessageDictionary();
  EXPECT_EQ(kept, (orb::ChatTextMap{{"bob@orb.test", "to bob"}, {"r1@conference.orb.test", "to the room"}}));
  EXPECT_EQ(model->chatType(), 0);
  EXPECT_TRUE(model->isFriend());
  PostNote("ImLogout");
  DrainAll();
  EXPECT_TRUE(model->notSendMessageDictionary().empty());
}

// The index of an entry: equal text, time and sender; -1 when none.
TEST_F(ChatSendTest, IndexOfEntryMatchesTextTimeAndSender) {
  std::vector<orb::ChatData> list(3);
  for (int i = 0; i < 3; ++i) {
    list[i].strMsgInfo = "m" + std::to_string(i);
    list[i].strLocalTime = "2026-12-31 10:00:0" + std::to_string(i);
    list[i].strSourceJid = "bob@orb.test";
  }
  list[2].strMsgInfo = "m1";
  list[2].strLocalTime = list[1].strLocalTime;
  model->setSelectedChatArray(list);
  DrainAll();
  orb::ChatData probe = list[1];
  probe.nContextID = 99;
  EXPECT_EQ(model->getIndexOfSelectedChatArray(probe), 1);
  probe.strSourceJid = "carol@orb.test";
  EXPECT_EQ(model->getIndexOfSelectedChatArray(probe), -1);
}

// The forwarded text is one process-wide value that outlives the model.
TEST_F(ChatSendTest, ForwardedTextOutlivesTheModel) {
  ChatModel::setForwardMessage("a text");
  model.reset();
  EXPECT_EQ(ChatModel::getForwardMessage(), "a text");
  ChatModel::setForwardMessage("");
}

}  // namespace chat_send_test

namespace chat_send_test {

// Calling the peer: two seconds later the two-party meeting is asked for
// with the peer's number; in a room nothing happens.
TEST_F(ChatSendTest, CallsTheOneToOnePeerOnly) {
  orb::OrbModel::setRegisterProtocol(2);
  model->initMultiChatModel(Room("r1@conference.orb.test"), {});
  model->makeP2pCall(1);
  DrainAll();
  Advance(2'000);
  ExpectNothingPosted();
  OpenPeer("bob@orb.test");
  model->makeP2pCall(1);
  DrainAll();
  ExpectNothingPosted();
  Advance(2'000);
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_SetCallProtocolCfg_Cmd));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestCreateConference_Req));
  ExpectNothingPosted();
}

}  // namespace chat_send_test

namespace chat_send_test {

// n entries of the chat one minute apart, texts "m0" ... in time order.
void StoreMinutes(const std::string& jid, int n) {
  for (int i = 0; i < n; ++i) {
    char time[32];
    std::snprintf(time, sizeof time, "2026-03-01 %02d:%02d:00", 8 + i / 60, i % 60);
    orb::ChatData c;
    c.strChatJid = jid;
    c.strLocalTime = time;
    c.strMsgInfo = "m" + std::to_string(i);
    c.strType = "Chat";
    c.strSourceJid = "bob@orb.test";
    c.strMsgDirection = "Receive";
    orb::ChatEntityController::insertChat(c);
  }
}

// Paging the open chat: the newest 100, then 20 older ones per page (from
// index 100, 120), the short page the last; nothing more before the first
// page or without a chat; a room pages by its id.
TEST_F(ChatSendTest, PagesHundredThenTwenties) {
  int results = 0;
  model->setSelectChatResultBlock([&results] { ++results; });
  StoreMinutes("bob@orb.test", 130);
  StoreMinutes("r1@conference.orb.test", 30);

  model->selectFirstPageChat();  // no chat open
  model->selectMorePageChat();
  DrainAll();
  EXPECT_EQ(results, 0);

  OpenPeer("bob@orb.test");
  model->selectMorePageChat();  // before the first page
  DrainAll();
  EXPECT_EQ(results, 0);
  EXPECT_TRUE(model->selectedChatArray().empty());

  struct Step {
    bool first;
    size_t shown;
    const char* oldest;
    uint64_t pages;
    bool finished;
  } steps[] = {{true, 100, "m30", 1, false}, {false, 120, "m10", 2, false}, {false, 130, "m0", 3, true}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.shown);
    if (s.first) {
      model->selectFirstPageChat();
    } else {
      model->selectMorePageChat();
    }
    DrainAll();
    const std::vector<orb::ChatData> shown = model->selectedChatArray();
    ASSERT_EQ(shown.size(), s.shown);
    EXPECT_EQ(shown.front().strMsgInfo, std::optional<std::string>(s.oldest));
    EXPECT_EQ(shown.back().strMsgInfo, std::optional<std::string>("m129"));
    EXPECT_EQ(model->selectChatPages(), s.pages);
    EXPECT_EQ(model->selectChatFinished(), s.finished);
  }
  EXPECT_EQ(results, 3);

  model->initMultiChatModel(Room("r1@conference.orb.test"), {});
  model->selectFirstPageChat();
  DrainAll();
  EXPECT_EQ(model->selectedChatArray().size(), 30u);
  EXPECT_EQ(model->selectChatPages(), 1u);
  EXPECT_TRUE(model->selectChatFinished());
}

}  // namespace chat_send_test

namespace chat_send_test {

// A page asked for just before the model ends: its completion finds no
// model and no block runs.
TEST_F(ChatSendTest, NoBlockRunsAfterTheModelEnds) {
  auto results = std::make_shared<int>(0);
  StoreMinutes("bob@orb.test", 5);
  OpenPeer("bob@orb.test");
  model->setSelectChatResultBlock([results] { ++*results; });
  model->selectFirstPageChat();
  ASSERT_TRUE(model->waitIdle());  // the page is asked for; its completion waits on the main queue
  model.reset();
  DrainAll();
  Advance(10'000);
  EXPECT_EQ(*results, 0);
  ExpectNothingPosted();
}

}  // namespace chat_send_test
