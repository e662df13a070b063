// The open conversation's rows as a reader takes them: only what changed
// since the revision it holds (rows added at either end, rows rewritten in
// place), every row when the changes are not known that far back; and the
// real chat model telling its journal of each change, so a received message
// is one added row and a send result one rewritten row.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "chat_receive_fixture.h"
#include "orb/chat/chatrows.h"

namespace chat_rows_test {

using orb::ChatData;
using orb::ChatRowsDelta;
using orb::ChatRowsJournal;

// Only the text is set, since Texts compares nothing else.
ChatData Row(const std::string& text) {
  ChatData chat;
  chat.strMsgInfo = text;
  return chat;
}

std::vector<std::string> Texts(const std::vector<ChatData>& rows) {
  std::vector<std::string> out;
  for (const ChatData& r : rows) out.push_back(r.strMsgInfo.value_or("<none>"));
  return out;
}

// The reader's rows with the delta taken.
std::vector<ChatData> Taken(std::vector<ChatData> held, const ChatRowsDelta& delta) {
  if (delta.whole) return delta.rows;
  // The order matters: changed positions count from the top of the rows as they are after the
  // older page was added. With held rows a, b, c and a page of two, the old first row is addressed
  // as 2, so the page must go in before the rewrites are applied.
  held.insert(held.begin(), delta.rows.begin(), delta.rows.end());
  // Appended rows aren't in yet, and at() throws on a position past the end, so a delta that lists
  // an added row as changed as well fails here instead of passing unnoticed.
  for (const auto& [at, row] : delta.changed) held.at(at) = row;
  held.insert(held.end(), delta.appended.begin(), delta.appended.end());
  return held;
}

// The rows and their journal, changed together as the chat model does.
struct Conversation {
  std::vector<ChatData> rows;
  ChatRowsJournal journal;

  void Append(const std::string& text) {
    rows.push_back(Row(text));
    journal.appended();
  }
  // The page goes in above the present rows in the order given, and the journal hears of it once,
  // with the page's size.
  void Prepend(std::vector<std::string> texts) {
    std::vector<ChatData> page;
    for (const std::string& t : texts) page.push_back(Row(t));
    rows.insert(rows.begin(), page.begin(), page.end());
    journal.prepended(page.size());
  }
  // The position is the row's place at the time of the call, not its place when the reader last
  // looked.
  void Rewrite(size_t at, const std::string& text) {
    rows.at(at) = Row(text);
    journal.rewrote(at);
  }
  void Replace(std::vector<std::string> texts) {
    rows.clear();
    for (const std::string& t : texts) rows.push_back(Row(t));
    journal.replaced();
  }
};

// The three counts are compared only when a delta is expected; cases that expect every row fill
// them with zeros.
struct DeltaCase {
  const char* name;
  // What the reader holds first, then what changes after it took the rows.
  std::function<void(Conversation&)> before;
  std::function<void(Conversation&)> after;
  bool whole;
  size_t top;
  size_t changed;
  size_t appended;
};

class ChatRowsDeltaTest : public ::testing::TestWithParam<DeltaCase> {};

// The held rows and the revision are taken at the same moment, between the two steps. Whatever
// happens after that, applying the delta to the held rows must give the present rows, and asking
// again from the delta's revision must bring nothing.
TEST_P(ChatRowsDeltaTest, TheDeltaBringsTheReaderToTheRowsNow) {
  const DeltaCase& c = GetParam();
  Conversation conv;
  c.before(conv);
  const std::vector<ChatData> held = conv.rows;
  const uint64_t revision = conv.journal.revision();
  c.after(conv);

  const ChatRowsDelta delta = conv.journal.since(revision, conv.rows);
  EXPECT_EQ(Texts(Taken(held, delta)), Texts(conv.rows));
  EXPECT_EQ(delta.count, conv.rows.size());
  EXPECT_EQ(delta.revision, conv.journal.revision());
  EXPECT_EQ(delta.whole, c.whole);
  if (!c.whole) {
    EXPECT_EQ(delta.rows.size(), c.top);
    EXPECT_EQ(delta.changed.size(), c.changed);
    EXPECT_EQ(delta.appended.size(), c.appended);
  }
  // Taken, the reader is current: nothing more to take.
  EXPECT_TRUE(conv.journal.since(delta.revision, conv.rows).empty());
}

// Builds the start through Replace, so the journal already has a change behind it when the reader
// takes its revision.
void Three(Conversation& conv) { conv.Replace({"a", "b", "c"}); }

INSTANTIATE_TEST_SUITE_P(
    Changes, ChatRowsDeltaTest,
    ::testing::Values(
        DeltaCase{"NothingChanged", Three, [](Conversation&) {}, false, 0, 0, 0},
        DeltaCase{"OneMessageIsOneAddedRow", Three, [](Conversation& c) { c.Append("d"); }, false, 0, 0, 1},
        DeltaCase{"ARowRewritten", Three, [](Conversation& c) { c.Rewrite(1, "B"); }, false, 0, 1, 0},
        DeltaCase{"TheSameRowTwiceIsOneChange", Three,
                  [](Conversation& c) {
                    c.Rewrite(2, "x");
                    // Both rewrites hit position 2, and the delta carries that row as it is now,
                    // C; the passing x is never seen by the reader.
                    c.Rewrite(2, "C");
                  },
                  false, 0, 1, 0},
        // A row rewritten before an older page came has moved down by the page.
        DeltaCase{"ARewrittenRowMovesWithAnOlderPage", Three,
                  [](Conversation& c) {
                    c.Rewrite(0, "A");
                    // The rows become y, z, A, b, c, so the rewrite made at 0 must be reported at
                    // 2.
                    c.Prepend({"y", "z"});
                  },
                  false, 2, 1, 0},
        DeltaCase{"AnOlderPageThenARewrite", Three,
                  [](Conversation& c) {
                    c.Prepend({"y", "z"});
                    // Here the position already includes the page: 4 is the old c, now in y, z, a,
                    // b, C, and needs no shift.
                    c.Rewrite(4, "C");
                  },
                  false, 2, 1, 0},
        // An added row rewritten comes as it is now, once.
        DeltaCase{"AnAddedRowRewrittenIsAddedOnly", Three,
                  [](Conversation& c) {
                    c.Append("d");
                    c.Rewrite(3, "D");
                    c.Prepend({"z"});
                    // The rows end as Z, a, b, c, D. Both rewrites fell on rows the reader has
                    // never held, so they arrive in the top and appended parts and the changed
                    // part stays empty.
                    c.Rewrite(0, "Z");
                  },
                  false, 1, 0, 1},
        DeltaCase{"BothEndsAndTheMiddle", Three,
                  [](Conversation& c) {
                    c.Append("d");
                    c.Prepend({"z"});
                    c.Rewrite(2, "B");
                    // The rows end as z, a, B, c, d, e. One row comes on top, the old b is changed
                    // at 2, and d and e are appended, although they were added on either side of
                    // the other changes.
                    c.Append("e");
                  },
                  false, 1, 1, 2},
        DeltaCase{"AnotherChatIsEveryRow", Three, [](Conversation& c) { c.Replace({"p", "q"}); }, true, 0, 0, 0},
        DeltaCase{"AReplaceAmongChangesIsEveryRow", Three,
                  [](Conversation& c) {
                    c.Append("d");
                    c.Replace({"p"});
                    // One replace between the two revisions is enough to make the held rows
                    // useless, whatever came before or after it.
                    c.Append("q");
                  },
                  true, 0, 0, 0},
        // Further behind than the changes kept: every row.
        DeltaCase{"AReaderTooFarBehindTakesEveryRow", Three,
                  [](Conversation& c) {
                    // The <= makes one change more than the journal keeps, so the oldest one the
                    // reader needs is gone. The next case stops exactly at the limit and must
                    // still get a delta.
                    for (size_t i = 0; i <= ChatRowsJournal::kKeptChanges; ++i) c.Append("n" + std::to_string(i));
                  },
                  true, 0, 0, 0},
        DeltaCase{"AsManyChangesAsKeptStillADelta", Three,
                  [](Conversation& c) {
                    for (size_t i = 0; i < ChatRowsJournal::kKeptChanges; ++i) c.Append("n" + std::to_string(i));
                  },
                  false, 0, 0, ChatRowsJournal::kKeptChanges}),
    [](const ::testing::TestParamInfo<DeltaCase>& info) { return std::string(info.param.name); });

TEST(ChatRowsJournal, AReaderOfUnknownRowsTakesEveryRow) {
  Conversation conv;
  Three(conv);
  conv.Append("d");
  // The second value is one past the newest revision, which this journal has never given out; it
  // must be treated like an unknown one and not as up to date.
  for (uint64_t revision : {ChatRowsJournal::kUnknownRevision, conv.journal.revision() + 1}) {
    const ChatRowsDelta delta = conv.journal.since(revision, conv.rows);
    EXPECT_TRUE(delta.whole);
    EXPECT_EQ(Texts(delta.rows), (std::vector<std::string>{"a", "b", "c", "d"}));
  }
}

// ---- the chat model's journal

class ChatModelRowsTest : public orbchattest::ChatReceiveTest {
 protected:
  // Peer and login swap places between this and the two helpers below, which report the user's own
  // message.
  void Receive(const std::string& text) {
    PostEvent(5061, orbchattest::ImComm(0),
              orbchattest::P2pMessage(kLoginJid, kBob, 0, orbchattest::ReceiveBody(text)));
    DrainAll();
  }
  void Instant(uint32_t contextId, const std::string& text) {
    PostEvent(5062, orbchattest::ImComm(0),
              orbchattest::P2pMessage(kBob, kLoginJid, contextId, orbchattest::ReceiveBody(text)));
    DrainAll();
  }
  void Result(uint32_t error, uint32_t contextId, const std::string& text) {
    PostEvent(5060, orbchattest::ImComm(error),
              orbchattest::P2pMessage(kBob, kLoginJid, contextId, orbchattest::ReceiveBody(text)));
    DrainAll();
  }
};

TEST_F(ChatModelRowsTest, AReceivedMessageIsOneAddedRowAndASendResultOneRewrittenRow) {
  OpenP2p(kBob);
  // Asking with the unknown revision is how a reader starts: it gets all rows, here none, and a
  // revision to continue from.
  ChatRowsDelta held = model->selectedChatArraySince(ChatRowsJournal::kUnknownRevision);
  EXPECT_TRUE(held.whole);
  EXPECT_TRUE(held.rows.empty());
  std::vector<ChatData> rows;

  for (int n = 1; n <= 3; ++n) {
    Receive("numbered " + std::to_string(n));
    const ChatRowsDelta delta = model->selectedChatArraySince(held.revision);
    EXPECT_FALSE(delta.whole);
    ASSERT_EQ(delta.appended.size(), 1u);
    EXPECT_TRUE(delta.rows.empty());
    EXPECT_TRUE(delta.changed.empty());
    EXPECT_EQ(delta.appended[0].strMsgInfo, "numbered " + std::to_string(n));
    rows = Taken(rows, delta);
    // The next request must start from this delta's revision, or the following round would bring
    // two appended rows instead of one.
    held = delta;
  }
  Instant(41, "mine");
  ChatRowsDelta delta = model->selectedChatArraySince(held.revision);
  ASSERT_EQ(delta.appended.size(), 1u);
  EXPECT_EQ(delta.appended[0].nSendResult, 1);
  rows = Taken(rows, delta);
  held = delta;

  Result(0, 41, "mine");
  delta = model->selectedChatArraySince(held.revision);
  EXPECT_FALSE(delta.whole);
  EXPECT_TRUE(delta.appended.empty());
  ASSERT_EQ(delta.changed.size(), 1u);
  // Three received messages hold positions 0 to 2, so the sent one is at 3. Its result rewrites
  // that row from state 1 to 2 without adding another.
  EXPECT_EQ(delta.changed[0].first, 3u);
  EXPECT_EQ(delta.changed[0].second.nSendResult, 2);
  rows = Taken(rows, delta);
  EXPECT_EQ(Texts(rows), Texts(model->selectedChatArray()));
  EXPECT_EQ(model->selectedChatCount(), 4u);
  EXPECT_TRUE(model->selectedChatHasContextId(41));
  EXPECT_FALSE(model->selectedChatHasContextId(42));

  // Another chat: every row (none) again.
  OpenP2p(kCarol);
  // The revision held is older than both the send result and the switch of chat; the switch
  // replaces the rows, so no delta can be built from it.
  delta = model->selectedChatArraySince(held.revision);
  EXPECT_TRUE(delta.whole);
  EXPECT_TRUE(delta.rows.empty());
}

}  // namespace chat_rows_test
