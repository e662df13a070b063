// The vCard task and the worker's vCard and screened-room handlers: first on
// a client that is not connected (stanzas handed to HandleStanza, sends
// caught by the task sink), then end to end through prosody: the own card
// set and read back with a portrait, another user's card read, and the
// screened rooms as a privacy list that prosody returns.

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "road_harness.h"
#include "talk/libjingle/jingleData.h"
#include "talk/libjingle/utilsFunc.h"
#include "task/xmpptasks.h"
#include "task/xmppvcardtask.h"
#include "xmppengine/base64.h"
#include "xmppengine/constants.h"
#include "xmppengine/xmlelement.h"
#include "task_events.h"
#include "xmppengine/xmppengine.h"
#include "zur/clock.h"

namespace vcard_task_test {

using buzz::XmlElement;
using tasktest::As;
using tasktest::Event;
using tasktest::g_events;
using tasktest::OnNotify;
using tasktest::OnSend;
using tasktest::TestRunner;


// Turns a caught notification back into the record the callback was given. The size check does not
// stop the test, so the copy is also bounded by the bytes present; with a short payload the rest
// of the record stays zero.
buzz::TVCardInfo InfoOf(const Event& e) {
  buzz::TVCardInfo info{};
  EXPECT_EQ(e.data.size(), buzz::kVCardInfoLen);
  std::memcpy(&info, e.data.data(), std::min<size_t>(sizeof info, e.data.size()));
  return info;
}

// Plain text search, not parsing: the first `name="` in the text wins, so it suits attributes of
// the outer iq, which come before those of its children. It expects the double quotes of sent
// stanzas and does not find values in the single-quoted stanzas written by hand here. A missing
// attribute gives an empty string.
std::string Attr(const std::string& text, const std::string& name) {
  const std::string key = name + "=\"";
  const size_t at = text.find(key);
  if (at == std::string::npos) return {};
  const size_t end = text.find('"', at + key.size());
  return text.substr(at + key.size(), end - at - key.size());
}

// Runs the task without a connection. What it sends and what it reports both land in the global
// g_events, as kinds "send" and "notify", and the tests feed answers in by hand through Handle.
class VcardTaskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    {
      // g_events outlives the fixture, so events left by an earlier test would upset the exact
      // counts checked below. The inner scope drops the lock before anything that may record an
      // event runs.
      std::lock_guard<std::mutex> lock(tasktest::g_mutex);
      g_events.clear();
    }
    buzz::SetTaskStanzaSinkForTesting(OnSend);
    saved_notify_ = g_pfnOnMessage;
    g_pfnOnMessage = OnNotify;
    TJidRecord self = {};
    std::strcpy(self.node, "alice");
    std::strcpy(self.domain, "localhost");
    std::strcpy(self.resource, "desk");
    // The own address becomes alice@localhost/desk; the bSelf checks depend on these values.
    g_cJingleData.SetSelfJid(self);
    client_ = new buzz::XmppClient(&runner_);
    task_ = new buzz::XmppVcardTask(client_);  // owned by the client
  }
  // The sink and the callback are process-wide. The end-to-end tests need stanzas to reach the
  // server, so both hooks have to come out again.
  void TearDown() override {
    buzz::SetTaskStanzaSinkForTesting(nullptr);
    g_pfnOnMessage = saved_notify_;
  }
  // Returns a copy in order of arrival, so callers can check it without holding the lock. Don't
  // call it with g_mutex held: the mutex is not recursive.
  std::vector<Event> Events(const std::string& kind) {
    std::lock_guard<std::mutex> lock(tasktest::g_mutex);
    std::vector<Event> out;
    for (const Event& e : g_events) {
      if (e.kind == kind) out.push_back(e);
    }
    return out;
  }
  // Sends a query and returns its id.
  std::string Ask(const TJidRecord* jid) {
    // The id is read from the newest caught send, which works because the sink has run by the time
    // RequestVCard returns. Earlier queries in the same test don't matter. Calling this also makes
    // the id pending, which Handle needs in order to accept a card.
    task_->RequestVCard(jid);
    const auto sent = Events("send");
    EXPECT_FALSE(sent.empty());
    return sent.empty() ? std::string() : Attr(sent.back().text, "id");
  }
  // Passes on the task's verdict: true means the stanza was consumed, false that it is left to
  // other tasks. Text that does not parse fails the test and also gives false.
  bool Handle(const std::string& text) {
    std::unique_ptr<XmlElement> stanza(XmlElement::ForStr(text));
    EXPECT_NE(stanza, nullptr) << text;
    return stanza != nullptr && task_->HandleStanza(stanza.get());
  }
  // An empty `from` leaves the attribute out altogether instead of sending an empty one. The card
  // text goes in as raw markup, so it must be well formed.
  static std::string Result(const std::string& id, const std::string& from, const std::string& card) {
    return "<iq xmlns='jabber:client' type='result' id='" + id + "'" + (from.empty() ? "" : " from='" + from + "'") +
           "><vCard xmlns='vcard-temp'>" + card + "</vCard></iq>";
  }
  static std::string Keywords(const std::string& custom, const std::string& index) {
    return "<CATEGORIES><KEYWORD name='custom portrait'>" + custom + "</KEYWORD><KEYWORD name='portrait index'>" +
           index + "</KEYWORD></CATEGORIES>";
  }

  TestRunner runner_;
  buzz::XmppClient* client_ = nullptr;
  buzz::XmppVcardTask* task_ = nullptr;
  PfnOnMessage saved_notify_ = nullptr;
};

TEST_F(VcardTaskTest, QueryForAnotherUserNamesItAndOwnQueryHasNoTo) {
  const TJidRecord bob = road::JidOf("bob@localhost");
  task_->RequestVCard(&bob);
  task_->RequestVCard(nullptr);
  const auto sent = Events("send");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(Attr(sent[0].text, "to"), "bob@localhost");
  EXPECT_EQ(Attr(sent[0].text, "type"), "get");
  // rfind with position 0 can match only at the start, so this checks that the id begins with
  // "green".
  EXPECT_EQ(Attr(sent[0].text, "id").rfind("green", 0), 0u);
  EXPECT_NE(sent[0].text.find("<vCard xmlns=\"vcard-temp\"/>"), std::string::npos) << sent[0].text;
  // The leading space keeps the search to a whole attribute name.
  EXPECT_EQ(sent[1].text.find(" to="), std::string::npos) << sent[1].text;
}

TEST_F(VcardTaskTest, EmptyResultToOwnQueryGivesEmptyCardAndSelfZeroWithoutFrom) {
  const std::string id = Ask(nullptr);
  // There is no vCard child here, so the pending id alone marks this as an answer to the card
  // query.
  EXPECT_TRUE(Handle("<iq xmlns='jabber:client' type='result' id='" + id + "'/>"));
  const auto raised = Events("notify");
  ASSERT_EQ(raised.size(), 1u);
  EXPECT_EQ(raised[0].id, static_cast<uint32_t>(ON_VCARD));
  const auto info = InfoOf(raised[0]);
  // The query was for the own card, yet the flag stays 0: it follows the sender in the answer, and
  // this answer has none.
  EXPECT_EQ(info.bSelf, 0u);
  EXPECT_STREQ(info.owner.node, "");
  EXPECT_STREQ(info.card.szName, "");
  EXPECT_EQ(info.card.dwImageLen, 0u);
  // The id is answered once: a second empty result is left to other tasks.
  EXPECT_FALSE(Handle("<iq xmlns='jabber:client' type='result' id='" + id + "'/>"));
  EXPECT_FALSE(Handle("<iq xmlns='jabber:client' type='result' id='other'/>"));
  // Ask runs while the string is built, so this id is pending. The error is still left to others
  // because it carries no vCard child.
  EXPECT_FALSE(Handle("<iq xmlns='jabber:client' type='error' id='" + Ask(nullptr) + "'/>"));
  EXPECT_EQ(Events("notify").size(), 1u);
}

TEST_F(VcardTaskTest, CardFieldsAsTheResultCarriesThem) {
  // Ten bytes: the escape ends at P, which is no hex digit, leaving one byte, then "PNG", then
  // "-bytes". They encode to 16 characters, which the wrapped case splits 8 and 8 with a newline
  // between.
  const std::string pic = talk_base::Base64Encode(std::string("\x89PNG-bytes", 10));
  const std::string long_name(40, 'n');
  // Each row gives the card text and then the expected custom flag, portrait index, image type,
  // image length and name. Types come out as 0 for no TYPE, 1 for jpg, 2 for gif, 3 for png and 4
  // for anything unknown. Without the exact text "true" the photo is ignored, type included; with
  // it, a photo whose data is refused still keeps its type and only the length falls to 0. The
  // 4097-byte image is such a refusal.
  const struct {
    const char* what;
    std::string card;
    uint32_t custom;
    int32_t index;
    uint32_t type;
    uint64_t len;
    std::string name;
  } cases[] = {
      {"custom png", "<FN>Bob</FN>" + Keywords("true", "3") + "<PHOTO><TYPE>image/png</TYPE><BINVAL>" + pic +
                         "</BINVAL></PHOTO>",
       1, 3, 3, 10, "Bob"},
      {"capital True is not custom", "<FN>Bob</FN>" + Keywords("True", "2") +
                                         "<PHOTO><TYPE>image/png</TYPE><BINVAL>" + pic + "</BINVAL></PHOTO>",
       0, 2, 0, 0, "Bob"},
      {"no TYPE gives type 0", Keywords("true", "0") + "<PHOTO><BINVAL>" + pic + "</BINVAL></PHOTO>", 1, 0, 0, 10,
       ""},
      {"unknown TYPE", Keywords("true", "0") + "<PHOTO><TYPE>image/webp</TYPE><BINVAL>" + pic + "</BINVAL></PHOTO>",
       1, 0, 4, 10, ""},
      {"bad Base64 keeps no image", Keywords("true", "1") + "<PHOTO><TYPE>image/gif</TYPE><BINVAL>@@@</BINVAL></PHOTO>",
       1, 1, 2, 0, ""},
      {"too large keeps no image",
       Keywords("true", "1") + "<PHOTO><TYPE>image/gif</TYPE><BINVAL>" +
           talk_base::Base64Encode(std::string(4097, 'x')) + "</BINVAL></PHOTO>",
       1, 1, 2, 0, ""},
      {"wrapped Base64", Keywords("true", "5") + "<PHOTO><TYPE>image/jpg</TYPE><BINVAL>" + pic.substr(0, 8) + "\n" +
                             pic.substr(8) + "</BINVAL></PHOTO>",
       1, 5, 1, 10, ""},
      {"long name cut to 31", "<FN>" + long_name + "</FN>", 0, 0, 0, 0, std::string(31, 'n')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    {
      std::lock_guard<std::mutex> lock(tasktest::g_mutex);
      // Cleared for each row, since the check below wants exactly one notification from this card.
      g_events.clear();
    }
    const TJidRecord bob = road::JidOf("bob@localhost");
    const std::string id = Ask(&bob);
    EXPECT_TRUE(Handle(Result(id, "bob@localhost", c.card)));
    const auto raised = Events("notify");
    ASSERT_EQ(raised.size(), 1u);
    const auto info = InfoOf(raised[0]);
    EXPECT_STREQ(info.owner.node, "bob");
    EXPECT_EQ(info.bSelf, 0u);
    EXPECT_EQ(info.card.bCustomPortrait, c.custom);
    EXPECT_EQ(info.card.nPortraitIndex, c.index);
    EXPECT_EQ(info.card.dwImageType, c.type);
    EXPECT_EQ(info.card.dwImageLen, c.len);
    EXPECT_EQ(std::string(info.card.szName), c.name);
    // Rows with length 10 are the ones whose picture was accepted, so the bytes are compared only
    // there.
    if (c.len == 10) EXPECT_EQ(std::memcmp(info.card.abyImage, "\x89PNG-bytes", 10), 0);
  }
}

TEST_F(VcardTaskTest, SelfFlagOnlyForTheOwnBareJid) {
  // Each round asks for the own card and varies only the answer's `from`, so a difference in the
  // flag can come from nothing else. The full address with /desk gives 0 although it is the own
  // one.
  for (const auto& [from, self] : {std::pair<const char*, uint32_t>{"alice@localhost", 1},
                                   {"alice@localhost/desk", 0}, {"bob@localhost", 0}}) {
    SCOPED_TRACE(from);
    {
      std::lock_guard<std::mutex> lock(tasktest::g_mutex);
      g_events.clear();
    }
    EXPECT_TRUE(Handle(Result(Ask(nullptr), from, "<FN>A</FN>")));
    const auto raised = Events("notify");
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_EQ(InfoOf(raised[0]).bSelf, self);
  }
}

TEST_F(VcardTaskTest, ErrorWithCardChildIsConsumedSilentlyOtherChildLeft) {
  // The vCard child makes this error the task's own to consume, but no card is reported. The next
  // two are refused: one holds a roster query under an id never asked for, the other is a message
  // and not an iq.
  EXPECT_TRUE(Handle("<iq xmlns='jabber:client' type='error' id='" + Ask(nullptr) +
                     "'><vCard xmlns='vcard-temp'/><error type='cancel'/></iq>"));
  EXPECT_FALSE(Handle("<iq xmlns='jabber:client' type='result' id='x'><query xmlns='jabber:iq:roster'/></iq>"));
  EXPECT_FALSE(Handle("<message xmlns='jabber:client'><vCard xmlns='vcard-temp'/></message>"));
  EXPECT_TRUE(Events("notify").empty());
}

// A card is taken only as the answer to a query of ours: not from anyone
// with any id, and not twice; an error answer uses the id up.
TEST_F(VcardTaskTest, CardResultsOnlyForPendingIdsAndAnErrorUsesTheIdUp) {
  // No query has been sent yet, so no id is pending and the well-formed card is refused.
  EXPECT_FALSE(Handle(Result("forged", "mallory@localhost", "<FN>Mallory</FN>")));
  const TJidRecord bob = road::JidOf("bob@localhost");
  const std::string failed = Ask(&bob);
  EXPECT_TRUE(Handle("<iq xmlns='jabber:client' type='error' id='" + failed +
                     "' from='bob@localhost'><vCard xmlns='vcard-temp'/><error type='cancel'/></iq>"));
  EXPECT_FALSE(Handle(Result(failed, "bob@localhost", "<FN>Late</FN>")));
  const std::string bare_error = Ask(&bob);
  // The return value and the id are separate matters: this error has no vCard child and is left to
  // others, yet it still uses the id up, as the late card on the next line shows.
  EXPECT_FALSE(Handle("<iq xmlns='jabber:client' type='error' id='" + bare_error + "' from='bob@localhost'/>"));
  EXPECT_FALSE(Handle(Result(bare_error, "bob@localhost", "<FN>Late</FN>")));
  EXPECT_TRUE(Events("notify").empty());
  const std::string id = Ask(&bob);
  EXPECT_TRUE(Handle(Result(id, "bob@localhost", "<FN>Bob</FN>")));
  EXPECT_FALSE(Handle(Result(id, "bob@localhost", "<FN>Again</FN>")));
  const auto raised = Events("notify");
  ASSERT_EQ(raised.size(), 1u);
  EXPECT_STREQ(InfoOf(raised[0]).card.szName, "Bob");
}

TEST_F(VcardTaskTest, UpdateCarriesPhotoOnlyWithTheCustomFlag) {
  auto card = std::make_unique<TVCard>();
  std::memset(card.get(), 0, sizeof *card);
  std::strcpy(card->szName, "Alice");
  card->nPortraitIndex = 7;
  // The same record is changed and sent three times and the stanzas are examined only at the end.
  // This works because each call has written its stanza out before the record changes again.
  task_->SetVCard(*card);
  card->bCustomPortrait = 1;
  card->dwImageType = 3;
  std::memcpy(card->abyImage, "abc", 3);
  card->dwImageLen = 3;
  task_->SetVCard(*card);
  // Out of range: a type beyond the table goes as the unknown one, and no
  // more than the record's 4100 bytes are read.
  card->dwImageType = 9;
  std::memset(card->abyImage, 'z', sizeof card->abyImage);
  card->dwImageLen = 100000;
  task_->SetVCard(*card);
  const auto sent = Events("send");
  ASSERT_EQ(sent.size(), 3u);
  // The closing tag directly after the data pins the length: 4100 bytes give 5468 Base64
  // characters, and one byte more or less, or a line break, would fail the search.
  EXPECT_NE(sent[2].text.find("<TYPE>image/unknown</TYPE><BINVAL>" +
                              talk_base::Base64Encode(std::string(4100, 'z')) + "</BINVAL>"),
            std::string::npos);
  EXPECT_EQ(Attr(sent[0].text, "type"), "set");
  EXPECT_NE(sent[0].text.find("<FN>Alice</FN>"), std::string::npos) << sent[0].text;
  EXPECT_NE(sent[0].text.find("<KEYWORD name=\"custom portrait\">false</KEYWORD>"), std::string::npos)
      << sent[0].text;
  EXPECT_NE(sent[0].text.find("<KEYWORD name=\"portrait index\">7</KEYWORD>"), std::string::npos) << sent[0].text;
  EXPECT_EQ(sent[0].text.find("PHOTO"), std::string::npos) << sent[0].text;
  EXPECT_NE(sent[1].text.find("<KEYWORD name=\"custom portrait\">true</KEYWORD>"), std::string::npos)
      << sent[1].text;
  EXPECT_NE(sent[1].text.find("<PHOTO><TYPE>image/png</TYPE><BINVAL>YWJj</BINVAL></PHOTO>"), std::string::npos)
      << sent[1].text;
}

// ---------------------------------------------------------------- end to end

class VcardRoadTest : public ::testing::Test {
 protected:
  // Runs before each test. The accounts must exist before the sign-in, and a failed assertion here
  // keeps the test body from running. The resource "desk" is also the name of the privacy list
  // asked for in the last test.
  void SetUp() override {
    server_ = &xmpptest::SharedProsody();
    server_->AddUser("vcalice", "secret");
    server_->AddUser("vcbob", "bobpw");
    ASSERT_TRUE(client_.Init());
    ASSERT_TRUE(client_.SignIn(road::Client::Settings("vcalice", "secret", server_->Port(), "desk")));
  }
  // Takes the next card notice for the given owner and passes over other notices. The size is
  // tested before the bytes are read as a record. When none comes, the failure is recorded and a
  // zeroed record returned, so callers can go on to their checks without touching an empty result.
  static buzz::TVCardInfo NextCard(const std::string& owner_node) {
    auto raised = road::Recorder::Get().Next([&](const road::Notice& n) {
      return n.id == ON_VCARD && n.data.size() == buzz::kVCardInfoLen &&
             std::string(n.As<buzz::TVCardInfo>().owner.node) == owner_node;
    });
    EXPECT_TRUE(raised) << "no card of [" << owner_node << "]";

    return raised ? raised->As<buzz::TVCardInfo>() : buzz::TVCardInfo{};
  }

  xmpptest::Prosody* server_ = nullptr;
  road::Client client_;
};

TEST_F(VcardRoadTest, OwnCardSetAndReadBackWithPortrait) {
  auto card = std::make_unique<TVCard>();
  std::memset(card.get(), 0, sizeof *card);
  std::strcpy(card->szName, "Alice Desk");
  card->bCustomPortrait = 1;
  card->nPortraitIndex = 4;
  card->dwImageType = 3;
  // The cast wraps at 256, so index 37 gives 259 and is stored as 3. Since 7 is odd, each run of
  // 256 bytes holds every byte value once, zero included, so data cut at a zero byte or altered on
  // the way would show.
  for (size_t i = 0; i < sizeof card->abyImage; ++i) card->abyImage[i] = static_cast<uint8_t>(i * 7);
  card->dwImageLen = 4000;
  ASSERT_EQ(LibJingleEx::SetVCard(client_.handle(), card.get()), JINGLE_OK);
  // Sent after the set on the same connection, so the server answers with the new card. The card
  // arrives as an ON_VCARD notice; the return value says nothing of its content.
  ASSERT_EQ(LibJingleEx::GetVCard(client_.handle(), nullptr), JINGLE_OK);
  // prosody answers the own query without "from": the owner record is empty.
  const buzz::TVCardInfo info = NextCard("");
  EXPECT_EQ(info.bSelf, 0u);
  EXPECT_STREQ(info.card.szName, "Alice Desk");
  EXPECT_EQ(info.card.bCustomPortrait, 1u);
  EXPECT_EQ(info.card.nPortraitIndex, 4);
  EXPECT_EQ(info.card.dwImageType, 3u);
  ASSERT_EQ(info.card.dwImageLen, 4000u);
  EXPECT_EQ(std::memcmp(info.card.abyImage, card->abyImage, 4000), 0);

}

TEST_F(VcardRoadTest, AnotherUsersCardIsRead) {
  road::JsonPeer bob;
  ASSERT_TRUE(bob.StartSlixmpp());
  ASSERT_TRUE(bob.Call(road::SlixLogin("vcbob@localhost/pc", "bobpw", server_->Port()))["ok"].asBool());
  Json::Value set = road::Cmd("iq");
  set["type"] = "set";
  set["payload"] =
      "<vCard xmlns='vcard-temp'><FN>Bob Builder</FN><CATEGORIES><KEYWORD name='custom portrait'>false</KEYWORD>"
      "<KEYWORD name='portrait index'>12</KEYWORD></CATEGORIES></vCard>";
  // Waits for the server's answer, so bob's card is stored before alice asks for it.
  ASSERT_EQ(bob.Call(set)["result"].asString(), "result");

  const TJidRecord jid = road::JidOf("vcbob@localhost");
  ASSERT_EQ(LibJingleEx::GetVCard(client_.handle(), &jid), JINGLE_OK);
  const buzz::TVCardInfo info = NextCard("vcbob");
  EXPECT_STREQ(info.owner.domain, "localhost");
  EXPECT_EQ(info.bSelf, 0u);
  EXPECT_STREQ(info.card.szName, "Bob Builder");
  EXPECT_EQ(info.card.bCustomPortrait, 0u);
  EXPECT_EQ(info.card.nPortraitIndex, 12);
  EXPECT_EQ(info.card.dwImageLen, 0u);
}

// The own other resource asks prosody for the list named after our resource
// until it holds what was screened (bounded: each try is one round trip).
TEST_F(VcardRoadTest, ScreenedRoomsBecomeAPrivacyListProsodyReturns) {
  // Privacy lists belong to the account, not to one connection, so a second resource of the same
  // user can read what the first one stored.
  road::JsonPeer phone;
  ASSERT_TRUE(phone.StartSlixmpp());
  ASSERT_TRUE(phone.Call(road::SlixLogin("vcalice@localhost/phone", "secret", server_->Port()))["ok"].asBool());
  TRoomPair rooms[2] = {};
  std::strcpy(rooms[0].roomId, "weekly");
  std::strcpy(rooms[0].service, "conference.localhost");
  std::strcpy(rooms[1].roomId, "noise");
  std::strcpy(rooms[1].service, "conference.localhost");
  ASSERT_EQ(LibJingleEx::ScreenChatroomsMsg(client_.handle(), rooms, 2), JINGLE_OK);

  Json::Value get = road::Cmd("iq");
  get["type"] = "get";
  get["payload"] = "<query xmlns='jabber:iq:privacy'><list name='desk'/></query>";
  std::string list;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const Json::Value answer = phone.Call(get);
    list = answer["xml"].asString();
    // The loop ends on the second room of the array and the first is checked afterwards. A try
    // made before the list is stored does not match and is repeated.
    if (answer["result"].asString() == "result" && list.find("noise@conference.localhost") != std::string::npos) break;
  }
  EXPECT_NE(list.find("weekly@conference.localhost"), std::string::npos) << list;
  EXPECT_NE(list.find("noise@conference.localhost"), std::string::npos) << list;
  EXPECT_NE(list.find("deny"), std::string::npos) << list;

  // No screened room left: the list goes out with no items, which removes
  // it at the server.
  ASSERT_EQ(LibJingleEx::UnScreenChatroomsMsg(client_.handle(), rooms, 2), JINGLE_OK);
  std::string result;
  // The empty start value makes the loop run at least once. Asking for a list that does not exist
  // is answered with an error, so "error" is the sign that the removal has reached the server.
  for (int attempt = 0; attempt < 100 && result != "error"; ++attempt) result = phone.Call(get)["result"].asString();
  EXPECT_EQ(result, "error");
}

}  // namespace vcard_task_test
