// The chat model's translation half: bodies split into pieces, IM messages
// into chat and conversation records (with the contact and room look-ups
// behind them), mentions rendered, time labels, the display name and the
// text bubble size. The look-ups run against the real store of the
// fixture's account; the roster and room list are the fakes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "chat_fixture.h"
#include "mtapi/apistruct_structim.h"
#include "mtmsg/msgnames.h"
#include "orb/chat/chatbody.h"
#include "orb/chat/chatmodel.h"
#include "orb/orbmodel.h"
#include "orb/store/contactstore.h"
#include "orb/store/orgstore.h"

namespace {

using orb::ChatData;
using orb::ChatModel;
using orb::HistoryData;
using orb::TImChatContent;

// Two kinds of test share this fixture. Splitting, measuring and the display name are called
// directly on the model, while the translations and mentions run through OnQueue(). Messages are
// built as the platform's structures, with the body encoded into their buffer, so a translation
// also has to decode it.
class ChatTranslateTest : public orbchattest::ChatModelTest {
 protected:
  // Runs fn on the model's queue, then drains everything.
  void OnQueue(std::function<void(ChatModel&)> fn) {
    // perform() hands out the base class. The downcast holds because the fixture's model is a
    // ChatModel.
    model->perform([fn = std::move(fn)](orb::UserInformationModel& m) { fn(static_cast<ChatModel&>(m)); });
    // The drain comes before the return, which is why callers may capture their locals by
    // reference and read the results right after the call.
    DrainAll();
  }

  // The count and the table are set independently, so a case can claim more pictures than it
  // lists, such as 9 with three entries.
  static TImChatContent Body(std::string text, uint8_t piccount = 0,
                             std::vector<std::pair<uint32_t, std::string>> pictures = {}, std::string header = {}) {
    TImChatContent body;
    body.content = std::move(text);
    body.msgheader = std::move(header);
    body.piccount = piccount;
    // Pictures beyond the table's fixed size are left out instead of being written past its end.
    for (size_t i = 0; i < pictures.size() && i < body.picfileinfotable.size(); ++i) {
      body.picfileinfotable[i].index = pictures[i].first;
      body.picfileinfotable[i].filename = pictures[i].second;
    }
    return body;
  }

  static std::unique_ptr<TImP2PChatMessage_Api> P2p(const std::string& src, const std::string& dst,
                                                    uint32_t contextId, const std::string& text,
                                                    const std::string& header = "Nick") {
    auto m = std::make_unique<TImP2PChatMessage_Api>();
    // The clearing does more than set defaults: strncpy below copies at most one byte less than
    // the field's size, so the last byte stays zero and ends even a text that was cut. The cast
    // tells the compiler that the raw clear is meant.
    std::memset(static_cast<void*>(m.get()), 0, sizeof *m);
    std::strncpy(m->achSrcno, src.c_str(), sizeof m->achSrcno - 1);
    std::strncpy(m->achDstno, dst.c_str(), sizeof m->achDstno - 1);
    m->dwContextid = contextId;
    // The sender's name travels in the body's header, which is where the records get strName from.
    orb::encodeChatContent(Body(text, 0, {}, header), m->tMessagebuf);
    return m;
  }

  static std::unique_ptr<TImMultiChatMessage_Api> Multi(const std::string& src, const std::string& roomId,
                                                        uint32_t sessionId, uint32_t contextId,
                                                        const std::string& text, const std::string& header = "Nick") {
    // Built like P2p(), but the target is a room ID, and a session number is added. The caller
    // owns the message; where a test passes the dereferenced result straight on, it lives only
    // until the end of that statement.
    auto m = std::make_unique<TImMultiChatMessage_Api>();
    std::memset(static_cast<void*>(m.get()), 0, sizeof *m);
    std::strncpy(m->achSrcno, src.c_str(), sizeof m->achSrcno - 1);
    std::strncpy(m->tRoomid, roomId.c_str(), sizeof m->tRoomid - 1);
    m->dwSessionid = sessionId;
    m->dwContextid = contextId;
    orb::encodeChatContent(Body(text, 0, {}, header), m->tMessagebuf);
    return m;
  }

  // A contact / an organization user in the account's store.
  static void StoreContact(const std::string& jid, const std::string& name, const std::string& e164,
                           const std::string& sort = {}) {
    orb::ContactData c;
    c.jid = jid;
    // An empty argument leaves the field without a value, so a contact can be stored that has only
    // a number or only a name.
    if (!name.empty()) c.name = name;
    if (!e164.empty()) c.e164 = e164;
    // Without a sort key of its own the contact is sorted by its name.
    c.sort = sort.empty() ? name : sort;
    // The bytes differ from those in StoreUser(), so a test can tell from the portrait which kind
    // of record a look-up found.
    c.portrait64 = orb::Bytes{1, 2, 3};
    // On failure this only leaves the helper; the calling test goes on.
    ASSERT_TRUE(orb::ContactEntityController::insertContact(c));
  }
  // No sort key is set here, so a conversation record has to take the user's name for it.
  static void StoreUser(const std::string& jid, const std::string& name, const std::string& e164) {
    orb::OrganizationUserData u;
    u.jid = jid;
    u.name = name;
    u.e164 = e164;
    u.niid = "niid-" + name;
    u.portrait64 = orb::Bytes{9, 9};
    orb::OrganizationUserEntityController::insertUser(u);
  }

  // Counts the requests posted and not yet cleared. The name is made a std::string so that the
  // text is compared and not the pointer.
  size_t QueriesPosted() {
    const std::vector<std::string> names = PostedNames();
    return static_cast<size_t>(std::count(names.begin(), names.end(), std::string(ev::Ev_MT_BLL_RestQueryUserInfo_Req)));
  }
  // The expected text has one user per request, so a text with several unknown users leads to
  // several requests.
  bool ExpectQuery(const std::string& id) {
    return ExpectPosted(ev::Ev_MT_BLL_RestQueryUserInfo_Req,
                        {{"mt.TMTQueryUser", "usernum: 1 userno: \"" + id + "\""}});
  }
};

// ---- splitting a body

struct SplitCase {
  const char* name;
  std::string text;
  // The number of pictures the body claims, which may differ from the number of entries in the
  // table.
  uint8_t piccount;
  std::vector<std::pair<uint32_t, std::string>> pictures;
  // "T:<text>" for a text piece, "P:<name>" for a picture.
  std::vector<std::string> pieces;
};

// A missing text or name becomes "?", which keeps it apart from an empty one: "T:" stands for a
// piece with an empty text.
std::vector<std::string> Describe(const std::vector<orb::ChatMessageData>& pieces) {
  std::vector<std::string> out;
  for (const auto& p : pieces) {
    if (p.isPicture) out.push_back("P:" + p.pictureName.value_or("?"));
    else out.push_back("T:" + p.message.value_or("?"));
  }
  return out;
}

TEST_F(ChatTranslateTest, SplitsABodyIntoPiecesInTextOrder) {
  // Pictures are taken in table order, and each marker is searched for behind the previous one.
  // For "x<\2>y<\1>z" with the table 1, 2, the search for <\1> gives "x<\2>y" and a.png; then <\2>
  // no longer occurs in the rest, so "z" stays as text. Empty text between two markers makes no
  // piece, but an empty body without pictures still makes one.
  const SplitCase cases[] = {
      {"no picture, empty text", "", 0, {}, {"T:"}},
      {"the picture alone", "<\\501>", 1, {{501, "a.png"}}, {"P:a.png"}},
      {"text, picture, text", "ab<\\1>cd", 1, {{1, "p.png"}}, {"T:ab", "P:p.png", "T:cd"}},
      {"picture, text", "<\\1>b", 1, {{1, "p.png"}}, {"P:p.png", "T:b"}},
      {"emoticons stay in the text", "hi<\\12>", 0, {}, {"T:hi<\\12>"}},
      {"last marker missing keeps the text behind the previous one", "a<\\1>b", 2, {{1, "x.png"}, {2, "y.png"}},
       {"T:a", "P:x.png", "T:b"}},
      {"no marker at all keeps the whole text", "hello", 1, {{501, "x.png"}}, {"T:hello"}},
      {"a count above three reads three entries", "<\\1><\\2><\\3><\\4>", 9,
       {{1, "a.png"}, {2, "b.png"}, {3, "c.png"}}, {"P:a.png", "P:b.png", "P:c.png", "T:<\\4>"}},
      {"markers in another order than the table", "x<\\2>y<\\1>z", 2, {{1, "a.png"}, {2, "b.png"}},
       {"T:x<\\2>y", "P:a.png", "T:z"}},
      {"the marker is matched whole", "<\\50><\\501>", 1, {{501, "a.png"}}, {"T:<\\50>", "P:a.png"}},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The comparison covers number, kind, order and content of the pieces at once.
    EXPECT_EQ(Describe(model->splitImChatContent(Body(c.text, c.piccount, c.pictures))), c.pieces);
  }
}

// The split of a body as it travels: encoded into the chat buffer and read
// back (the picture name cut at the field's width).
TEST_F(ChatTranslateTest, SplitsTheDecodedBody) {
  TImChatBuf_Api buf{};
  // The name has 304 characters and comes back with 255, so the ".png" is lost. The split isn't
  // affected, since the marker is found by its index 501 and not by the name.
  orb::encodeChatContent(Body("look <\\501> here", 1, {{501, std::string(300, 'n') + ".png"}}), buf);
  const auto pieces = model->splitImChatContent(orb::decodeChatContent(buf));
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(pieces[0].message, std::optional<std::string>("look "));
  EXPECT_TRUE(pieces[1].isPicture);
  EXPECT_EQ(pieces[1].pictureName, std::optional<std::string>(std::string(255, 'n')));
  EXPECT_EQ(pieces[2].message, std::optional<std::string>(" here"));
}

// ---- mentions

struct MentionCase {
  const char* name;
  // The text as it is sent, markers included.
  std::string text;
  std::string shown;
  // What the function reports through its second argument. An opening is enough for true, even if
  // nothing gets rendered.
  bool hasAt;
  // The number of requests to the platform that this text alone must cause.
  size_t queries;
};

TEST_F(ChatTranslateTest, RendersMentionsWithTheNamesOfTheMentioned) {
  // The three entries differ in where the name is found: a contact with a name, a contact with
  // only a number, and an organization user who isn't among the contacts.
  StoreContact("bob@x", "Bob", "0512200");
  StoreContact("dan@orb.test", "", "0512300");
  StoreUser("carol.with.a.long.name@orb.test", "Carol", "0512400");
  const std::string everyone = "<\\@00000000-0000-0000-0000-000000000000@>";
  // One character more than the 64 that a JID may have; the next line builds one of exactly 62 + 2
  // = 64.
  const std::string longJid(65, 'j');
  const std::string jid64 = std::string(62, 'k') + "@x";  // a JID field's whole width
  StoreContact(jid64, "Kay", "");
  // A candidate that can't be rendered stays in the text, and the scan goes on behind its opening.
  // In "<\@<\@bob@x>" the first opening is therefore kept and the inner mention rendered, which
  // gives "<\@@Bob". The two cases with who@x both expect one request, so a user is asked once per
  // text, not once for good.
  const MentionCase cases[] = {
      {"everyone alone", everyone, "@所有人", true, 0},
      {"everyone and more", everyone + " come", "@所有人 come", true, 0},
      {"the user", "hi <\\@alice@orb.test>!", "hi @Alice!", true, 0},
      {"a contact with a shorter JID than the user's", "<\\@bob@x> ok", "@Bob ok", true, 0},
      {"an organization user with a longer JID", "to <\\@carol.with.a.long.name@orb.test>", "to @Carol", true, 0},
      {"a contact without a name shows its number", "<\\@dan@orb.test>", "@0512300", true, 0},
      {"several mentions", "<\\@bob@x><\\@alice@orb.test>", "@Bob@Alice", true, 0},
      {"an unknown JID stays, the next is still rendered", "<\\@who@x> and <\\@bob@x>", "<\\@who@x> and @Bob",
       true, 1},
      {"an unknown JID twice is asked once", "<\\@who@x><\\@who@x>", "<\\@who@x><\\@who@x>", true, 1},
      {"no mention", "plain <b> text", "plain <b> text", false, 0},
      {"a JID as long as its field", "<\\@" + jid64 + ">", "@Kay", true, 0},
      {"a JID longer than its field is no mention", "<\\@" + longJid + ">", "<\\@" + longJid + ">", true, 0},
      {"an unclosed mention", "<\\@bob@x", "<\\@bob@x", true, 0},
      {"an opening inside another", "<\\@<\\@bob@x>", "<\\@@Bob", true, 0},
      {"a space ends the candidate", "<\\@ bob@x> <\\@bob@x>", "<\\@ bob@x> @Bob", true, 0},
  };
  for (const MentionCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting with the opposite of the expected value makes a case fail if the function leaves
    // the flag alone.
    bool hasAt = !c.hasAt;
    std::string shown;
    OnQueue([&](ChatModel& m) { shown = m.transformAtMessage(c.text, &hasAt); });
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(hasAt, c.hasAt);
    EXPECT_EQ(QueriesPosted(), c.queries);
    // The requests are counted per case, so those of this one have to go before the next begins.
    ClearPosted();
  }
}

TEST_F(ChatTranslateTest, AsksThePlatformForUnknownMentionedUsers) {
  // The flag argument is left out here, so the function has to work without a place to report to.
  OnQueue([](ChatModel& m) { (void)m.transformAtMessage("<\\@who@x> hello"); });
  EXPECT_TRUE(ExpectQuery("who@x"));
  // After the expected request has been matched, this proves that there was no other.
  ExpectNothingPosted();
}

TEST_F(ChatTranslateTest, AsksAtMostTwentyUnknownUsersPerText) {
  std::string text;
  // All 25 JIDs differ, so the limit of 20 takes effect and not the rule that one user is asked
  // only once.
  for (int i = 0; i < 25; ++i) text += "<\\@u" + std::to_string(i) + "@x> ";
  std::string shown;
  OnQueue([&](ChatModel& m) { shown = m.transformAtMessage(text); });
  // The five users beyond the limit stay in the text just like those that were asked.
  EXPECT_EQ(shown, text);
  EXPECT_EQ(QueriesPosted(), 20u);
}

// ---- time labels

TEST_F(ChatTranslateTest, EntriesWithinFiveMinutesShareATimeLabel) {
  // The limit of 300 seconds is inclusive and works in both directions, so a message that is older
  // than the label is judged in the same way.
  struct Case {
    const char* current;
    const char* last;
    bool shared;
  } cases[] = {
      {"2026-03-01 10:05:00", "2026-03-01 10:00:00", true},   // 300 s later
      {"2026-03-01 10:05:01", "2026-03-01 10:00:00", false},  // 301 s later
      {"2026-03-01 09:55:00", "2026-03-01 10:00:00", true},   // 300 s earlier
      {"2026-03-01 09:54:59", "2026-03-01 10:00:00", false},
      {"2026-03-01 10:00:00", "", false},                     // no label yet
      {"garbage", "2026-03-01 10:00:00", false},              // reads as 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.current) + " / " + c.last);
    // The function is static and gets both times as arguments, so it needs neither the queue nor a
    // label kept in the model.
    EXPECT_EQ(ChatModel::showChatMessageTimeWithCurrentChatDataTime(c.current, c.last), c.shared);
  }
}

TEST_F(ChatTranslateTest, ANewEntryShowsItsTimeWhenFarFromTheLastLabel) {
  // The steps are 0, 240, 300 and 301 seconds from the first label. The fourth entry gets a label
  // of its own, and the fifth, 300 seconds before that one, shares it. Measured from the first
  // label instead, the fifth would be just 1 second away.
  const char* times[] = {"2026-03-01 10:00:00", "2026-03-01 10:04:00", "2026-03-01 10:05:00",
                         "2026-03-01 10:05:01", "2026-03-01 10:00:01"};
  const bool expected[] = {true, false, false, true, false};
  std::vector<bool> shown;
  std::vector<std::string> labels;
  OnQueue([&](ChatModel& m) {
    // An empty label means that none has been shown yet, so the first entry gets one whatever its
    // time.
    m.setLastVisibleTime(std::string());
    for (const char* t : times) {
      ChatData chat;
      chat.strLocalTime = t;
      m.judgeNewChatDataIsShowTimeByChatData(chat);
      shown.push_back(chat.isVisibleTime);
      // Read after each entry, since the label moves only when the entry shows its time; an entry
      // without a label leaves it where it was.
      labels.push_back(m.lastVisibleTime().value_or(""));
    }
  });
  EXPECT_EQ(shown, std::vector<bool>(std::begin(expected), std::end(expected)));
  EXPECT_EQ(labels, (std::vector<std::string>{"2026-03-01 10:00:00", "2026-03-01 10:00:00", "2026-03-01 10:00:00",
                                              "2026-03-01 10:05:01", "2026-03-01 10:05:01"}));
}

// ---- the display name and the bubble size

TEST_F(ChatTranslateTest, TheNickNameFallsBackToTheMailThenTheNumber) {
  struct Case {
    const char* name;
    // An unset name and an empty one are different inputs, and both have to fall back to the mail.
    std::optional<std::string> nick, email;
    std::string shown;
  } cases[] = {
      {"the name", "Alice", "alice@mail.test", "Alice"},
      {"the mail's local part", "", "al.ice@mail.test", "al.ice"},
      {"no name at all", std::nullopt, "al@mail.test", "al"},
      {"a mail without @", "", "alice", "alice"},
      {"no mail", "", "", "0512100"},
      {"an empty local part", "", "@mail.test", "0512100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a new object, because setLoginUserContactData() takes a shared pointer and
    // the contact of the previous case may still be in use.
    auto me = std::make_shared<orb::ContactData>();
    me->jid = kLoginJid;
    // The last resort of the fallback: the cases without a usable name or mail expect this number,
    // "0512100".
    me->e164 = kLoginE164;
    me->name = c.nick;
    me->email = c.email;
    orb::OrbModel::setLoginUserContactData(me);
    EXPECT_EQ(model->getUserNickName(), c.shown);
  }
  // With no login contact at all the name is empty and there is no number to fall back to.
  orb::OrbModel::setLoginUserContactData(nullptr);
  EXPECT_EQ(model->getUserNickName(), "");
}

TEST_F(ChatTranslateTest, TextBubblesAreMeasuredAt14PointsAndTheChatsWidth) {
  // A record without text gets a zero size and never reaches the measuring, so it doesn't count
  // among the three calls below.
  EXPECT_EQ(model->getMessageSizeWithChatDataStrMsgInfo(std::nullopt), orb::ChatSize{});
  EXPECT_TRUE(measure_->calls().empty());

  // No chat type has been set yet, and this call is still measured at 310: only type 1 gets the
  // wider 460.
  EXPECT_EQ(model->getMessageSizeWithChatDataStrMsgInfo(std::string("abc")), (orb::ChatSize{24, 17}));
  model->setChatType(1);
  DrainAll();
  // 100 characters of 8 points wrap at 460: 57 a line, two lines.
  EXPECT_EQ(model->getMessageSizeWithChatDataStrMsgInfo(std::string(100, 'x')), (orb::ChatSize{456, 34}));
  model->setChatType(2);
  DrainAll();
  (void)model->getMessageSizeWithChatDataStrMsgInfo(std::string("abc"));
  const auto calls = measure_->calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].fontSize, 14);
  EXPECT_EQ(calls[0].maxWidth, 310);
  EXPECT_EQ(calls[1].maxWidth, 460);
  EXPECT_EQ(calls[2].maxWidth, 310);
}

// ---- one-to-one messages

TEST_F(ChatTranslateTest, AOneToOneMessageBecomesAChatRecord) {
  // The records take their time from this value, not from the message, so it has to be set before
  // the translations run.
  OnQueue([](ChatModel& m) { m.setImServerTime(std::string("2026-03-01 10:00:00")); });
  ChatData sent, received;
  uint32_t idAfter = 0;
  OnQueue([&](ChatModel& m) {
    // The last argument gives the direction, and with it the side that names the chat: the
    // destination for a sent message, the source for a received one. Both records here belong to
    // bob@x.
    m.translateImP2PChatMessage(*P2p(kLoginJid, "bob@x", 77, "hello", "Alice"), sent, true);
    m.translateImP2PChatMessage(*P2p("bob@x", kLoginJid, 5, "hi there", "Bobby"), received, false);
    // The current ID is read in the same turn of the queue as the translation, so no other work
    // can move it on in between.
    idAfter = orb::OrbModel::getChatContextID(false);
  });
  EXPECT_EQ(sent.strChatJid, std::optional<std::string>("bob@x"));
  EXPECT_EQ(sent.strMsgDirection, std::optional<std::string>("Send"));
  // A sent message keeps the context ID it went out with.
  EXPECT_EQ(sent.nContextID, std::optional<int64_t>(77));
  EXPECT_EQ(sent.strSourceJid, std::optional<std::string>(kLoginJid));
  EXPECT_EQ(sent.strName, std::optional<std::string>("Alice"));
  EXPECT_EQ(sent.strMsgInfo, std::optional<std::string>("hello"));
  EXPECT_EQ(sent.strLocalTime, std::optional<std::string>("2026-03-01 10:00:00"));
  EXPECT_EQ(sent.strType, std::optional<std::string>("Chat"));

  EXPECT_EQ(received.strChatJid, std::optional<std::string>("bob@x"));
  EXPECT_EQ(received.strMsgDirection, std::optional<std::string>("Receive"));
  EXPECT_EQ(received.nContextID, std::optional<int64_t>(idAfter));  // a new id, not the sender's
  EXPECT_EQ(received.strSourceJid, std::optional<std::string>("bob@x"));
  EXPECT_EQ(received.strName, std::optional<std::string>("Bobby"));
  EXPECT_EQ(received.strMsgInfo, std::optional<std::string>("hi there"));
}

TEST_F(ChatTranslateTest, AOneToOneMessageBecomesAConversationRecord) {
  StoreContact("bob@x", "Bob", "0512200", "bob-sort");
  StoreUser("carol@x", "Carol", "0512400");
  OnQueue([](ChatModel& m) { m.setImServerTime(std::string("2026-03-01 10:00:00")); });

  // The overload with a HistoryData fills the record of the conversation list. It looks the other
  // side up for number and portrait, while the ChatData overload takes what it needs from the
  // message.
  HistoryData toBob, fromBob, fromCarol, toPeer, toSelf;
  OnQueue([&](ChatModel& m) {
    m.translateImP2PChatMessage(*P2p(kLoginJid, "bob@x", 1, "hello"), toBob, true);
    m.translateImP2PChatMessage(*P2p("bob@x", kLoginJid, 2, "hi", "Bobby"), fromBob, false);
    m.translateImP2PChatMessage(*P2p("carol@x", kLoginJid, 3, "yo", "C"), fromCarol, false);
    // A message to oneself: sender and target are the same JID.
    m.translateImP2PChatMessage(*P2p(kLoginJid, kLoginJid, 4, "me"), toSelf, true);
  });
  // The open peer's record wins over the stored one.
  model->setP2pContactData(Peer("bob@x", "", "0512999"));
  DrainAll();
  // This needs a turn of its own after the drain, because the open peer must be in place before
  // the translation looks for it.
  OnQueue([&](ChatModel& m) { m.translateImP2PChatMessage(*P2p(kLoginJid, "bob@x", 5, "again"), toPeer, true); });

  EXPECT_EQ(toBob.strPeerString, std::optional<std::string>("bob@x"));
  EXPECT_EQ(toBob.strSendName, std::optional<std::string>(kLoginName));
  // For a sent message the name comes from the stored contact, since the header would only give
  // the sender's own name.
  EXPECT_EQ(toBob.strName, std::optional<std::string>("Bob"));
  EXPECT_EQ(toBob.strPeerE164, std::optional<std::string>("0512200"));
  EXPECT_EQ(toBob.portrait, std::optional<orb::Bytes>(orb::Bytes{1, 2, 3}));
  EXPECT_EQ(toBob.strSourceJid, std::optional<std::string>(kLoginJid));
  EXPECT_EQ(toBob.strMsg, std::optional<std::string>("hello"));
  EXPECT_EQ(toBob.strTime, std::optional<std::string>("2026-03-01 10:00:00"));
  EXPECT_EQ(toBob.strType, std::optional<std::string>("P2PChat"));
  // A sent message leaves the state unset, while a received one starts with 0.
  EXPECT_EQ(toBob.nSendResult, std::nullopt);

  EXPECT_EQ(fromBob.strPeerString, std::optional<std::string>("bob@x"));
  // For a received message the two names have different sources: strSendName is the contact's sort
  // key from the store, and strName is the name in the message's header.
  EXPECT_EQ(fromBob.strSendName, std::optional<std::string>("bob-sort"));
  EXPECT_EQ(fromBob.strName, std::optional<std::string>("Bobby"));
  EXPECT_EQ(fromBob.nSendResult, std::optional<int64_t>(0));

  EXPECT_EQ(fromCarol.strSendName, std::optional<std::string>("Carol"));  // the user's name as sort key
  EXPECT_EQ(fromCarol.strPeerE164, std::optional<std::string>("0512400"));
  EXPECT_EQ(fromCarol.portrait, std::optional<orb::Bytes>(orb::Bytes{9, 9}));

  // Nobody is looked up for a message to oneself, so name and number stay unset.
  EXPECT_EQ(toSelf.strName, std::nullopt);
  EXPECT_EQ(toSelf.strPeerE164, std::nullopt);

  EXPECT_EQ(toPeer.strName, std::optional<std::string>("0512999"));  // no name: the number
  EXPECT_EQ(toPeer.strPeerE164, std::optional<std::string>("0512999"));
  // Everyone else was found in the store or was the open peer, so there was no reason to ask the
  // platform.
  ExpectNothingPosted();
}

TEST_F(ChatTranslateTest, AnUnknownPeerIsAskedOfThePlatformOrQueued) {
  HistoryData history;
  OnQueue([&](ChatModel& m) { m.translateImP2PChatMessage(*P2p("zoe@x", kLoginJid, 1, "hi", "Zoe"), history, false); });
  EXPECT_TRUE(ExpectQuery("zoe@x"));
  // The name is there at once because it came with the message. The number stays unset, as only a
  // contact record could provide it.
  EXPECT_EQ(history.strName, std::optional<std::string>("Zoe"));
  EXPECT_EQ(history.strPeerE164, std::nullopt);

  // Without a login to the platform nothing can be asked. The JID waits in
  // queryUserInfoJidsDictionary() instead, and no request is posted.
  orb::OrbModel::setLoginPlatformApiSuccess(false);
  size_t waiting = 0;
  OnQueue([&](ChatModel& m) {
    m.translateImP2PChatMessage(*P2p("yan@x", kLoginJid, 2, "hi"), history, false);
  });
  OnQueue([&](ChatModel& m) { waiting = m.queryUserInfoJidsDictionary().size(); });
  EXPECT_EQ(waiting, 1u);
  ExpectNothingPosted();
}

TEST_F(ChatTranslateTest, AForwardTakesTheTargetsRosterContact) {
  StoreContact("bob@x", "Bob", "0512200");
  auto zed = Peer("zed@x", "Zed", "0512500");
  zed->portrait64 = orb::Bytes{7};
  // Zed is in the roster only and not in the store, so his number and portrait can come from
  // nowhere else.
  contacts_->addGroup(std::make_shared<orb::ContactGroupData>(), {zed});
  model->setIsForwardMessage(true);
  // The forward target differs from the message's destination, bob@x. The two JIDs show which
  // field follows which: the name comes from bob's stored contact, number and portrait from zed.
  model->setP2pForwardJid(std::string("zed@x"));
  DrainAll();
  HistoryData history;
  OnQueue([&](ChatModel& m) { m.translateImP2PChatMessage(*P2p(kLoginJid, "bob@x", 1, "fw"), history, true); });
  EXPECT_EQ(history.strName, std::optional<std::string>("Bob"));
  EXPECT_EQ(history.strPeerE164, std::optional<std::string>("0512500"));
  EXPECT_EQ(history.portrait, std::optional<orb::Bytes>(orb::Bytes{7}));
}

// ---- room messages

TEST_F(ChatTranslateTest, ARoomMessageBecomesAChatRecord) {
  // Bob is stored so that his message causes no request; that leaves who@x as the one sender who
  // has to be asked for.
  StoreContact("bob@x", "Bob", "0512200");
  OnQueue([](ChatModel& m) { m.setImServerTime(std::string("2026-03-01 10:00:00")); });
  ChatData sent, fromBob, fromStranger;
  OnQueue([&](ChatModel& m) {
    m.translateImMultiChatMessage(*Multi(kLoginJid, "room1@conf", 9, 55, "hello", "Alice"), sent, true);
    m.translateImMultiChatMessage(*Multi("bob@x", "room1@conf", 9, 3, "hi", "Bob"), fromBob, false);
    m.translateImMultiChatMessage(*Multi("who@x", "room1@conf", 9, 4, "yo"), fromStranger, false);
  });
  EXPECT_EQ(sent.strChatJid, std::optional<std::string>("room1@conf"));
  EXPECT_EQ(sent.strMsgDirection, std::optional<std::string>("Send"));
  EXPECT_EQ(sent.nContextID, std::optional<int64_t>(55));
  EXPECT_EQ(sent.strName, std::optional<std::string>("Alice"));
  EXPECT_EQ(sent.strLocalTime, std::optional<std::string>("2026-03-01 10:00:00"));
  EXPECT_EQ(sent.strMsgInfo, std::nullopt);  // the handler sets text and kind
  EXPECT_EQ(sent.strType, std::nullopt);
  EXPECT_EQ(fromBob.strMsgDirection, std::optional<std::string>("Receive"));
  EXPECT_EQ(fromBob.strSourceJid, std::optional<std::string>("bob@x"));
  // A received message gets an ID from this client, since the senders number their messages
  // independently and their IDs could collide.
  EXPECT_NE(fromBob.nContextID, std::optional<int64_t>(3));
  // Only the unknown sender is asked of the platform.
  EXPECT_TRUE(ExpectQuery("who@x"));
  ExpectNothingPosted();
}

TEST_F(ChatTranslateTest, ARoomMessageBecomesAConversationRecord) {
  auto room = Room("room1@conf", "Team", 9);
  // Both flags are set against the values expected for the other two rooms, NotPersistent and not
  // muted, so the results must come from this room's data.
  room->isPersistent = true;
  room->isDisturb = true;
  rooms_->addRoom(room);
  // The model finds a room through this list, so without the call room1@conf would be as unknown
  // as gone@conf.
  model->setChatroomsModel(rooms_);
  auto meeting = Room("meet@conf", "Weekly", 12);
  // The meeting's room isn't in the list. It is recognized by this JID, and its data comes from
  // the next line.
  orb::OrbModel::setMeetingChatroomId("meet@conf");
  orb::OrbModel::setMeetingChatroomData(meeting);
  OnQueue([](ChatModel& m) { m.setImServerTime(std::string("2026-03-01 10:00:00")); });

  HistoryData team, weekly, unknown;
  OnQueue([&](ChatModel& m) {
    m.translateImMultiChatMessage(*Multi("bob@x", "room1@conf", 9, 1, "hi", "Bob"), team, false);
    m.translateImMultiChatMessage(*Multi("bob@x", "meet@conf", 12, 2, "hi", "Bob"), weekly, true);
    // The session number is above 2147483647, the largest signed 32-bit value. It has to be
    // printed as unsigned, or the text would read "-1294967296".
    m.translateImMultiChatMessage(*Multi("bob@x", "gone@conf", 3000000000u, 3, "hi"), unknown, false);
  });
  EXPECT_EQ(team.strPeerString, std::optional<std::string>("room1@conf"));
  EXPECT_EQ(team.strPeerE164, std::optional<std::string>("9"));
  EXPECT_EQ(team.strSourceJid, std::optional<std::string>("bob@x"));
  EXPECT_EQ(team.strTime, std::optional<std::string>("2026-03-01 10:00:00"));
  // The sender's name is taken from the message's header; bob@x isn't stored in this test.
  EXPECT_EQ(team.strSendName, std::optional<std::string>("Bob"));
  EXPECT_EQ(team.strName, std::optional<std::string>("Team"));
  EXPECT_EQ(team.strType, std::optional<std::string>("IsPersistent"));
  EXPECT_TRUE(team.isNoDisturb);
  EXPECT_EQ(team.strMsg, std::nullopt);  // the caller sets it

  EXPECT_EQ(weekly.strName, std::optional<std::string>("Weekly"));
  EXPECT_EQ(weekly.strType, std::optional<std::string>("NotPersistent"));
  EXPECT_FALSE(weekly.isNoDisturb);

  // A room found nowhere leaves the name unset, but the type still gets a value, NotPersistent.
  EXPECT_EQ(unknown.strName, std::nullopt);
  EXPECT_EQ(unknown.strType, std::optional<std::string>("NotPersistent"));
  EXPECT_EQ(unknown.strPeerE164, std::optional<std::string>("3000000000"));
}

TEST_F(ChatTranslateTest, AForwardToAnotherRoomHasNoSessionNumber) {
  // The open room is what a forward's target is compared with.
  model->setChatroomData(Room("open@conf", "Open", 4));
  model->setIsForwardMessage(true);
  DrainAll();
  HistoryData other, open;
  OnQueue([&](ChatModel& m) {
    // The message does carry a session number, 8, and the record still has none: during a forward
    // the number is kept only if the target is the open room, as with the second message and its
    // 4.
    m.translateImMultiChatMessage(*Multi(kLoginJid, "other@conf", 8, 1, "fw"), other, true);
    m.translateImMultiChatMessage(*Multi(kLoginJid, "open@conf", 4, 2, "fw"), open, true);
  });
  EXPECT_EQ(other.strPeerE164, std::nullopt);
  EXPECT_EQ(open.strPeerE164, std::optional<std::string>("4"));
}

}  // namespace
