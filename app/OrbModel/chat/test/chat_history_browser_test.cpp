// The chat-record window's model against a real store file: the first
// page and the next ones merged into the day calendar, the day counts of a
// month, the jump to a day, the search and the messages that arrive while
// the window is open.
#include <unicode/timezone.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "chat_fixture.h"
#include "mtmsg/msgnames.h"
#include "orb/chat/chathistorymodel.h"
#include "orb/store/chatstore.h"
#include "orb/store/contactstore.h"
#include "orb/store/orgstore.h"
#include "orb/timeutil.h"

namespace browsertest {

using orb::ChatData;
using orb::ChatHistoryModel;
using DayRange = ChatHistoryModel::DayRange;

constexpr const char* kPeer = "bob@orb.test";
constexpr const char* kRoom = "room-1@conference.orb.test";

class ChatHistoryBrowserTest : public orbchattest::ChatModelTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ChatModelTest::SetUp());
    savedZone_.reset(icu::TimeZone::createDefault());
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("UTC"));
    ChatHistoryModel::Deps deps;
    // 2026-12-31 12:00:00 UTC.
    deps.now = [] { return orb::TimeUtil::Seconds(1798718400); };
    browser = ChatHistoryModel::create(deps);
    browser->setInitCalendarChatHistoryFinshBlock([this](bool up, bool added, bool toDate) {
      finishes.push_back({up, added, toDate});
    });
    browser->setChatHistorySearchResultBlock([this](bool empty) { searches.push_back(empty); });
    browser->setChatHistoryWithDateResultBlock([this](std::string month) { months.push_back(month); });
  }
  void TearDown() override {
    browser.reset();
    DrainAll();
    icu::TimeZone::setDefault(*savedZone_);
    ChatModelTest::TearDown();
  }

  static ChatData Chat(const std::string& chatId, int64_t context, const std::string& time,
                       const std::string& text = "hi", const char* type = "Chat") {
    ChatData c;
    c.strChatJid = chatId;
    c.nContextID = context;
    c.strLocalTime = time;
    c.strMsgInfo = text;
    c.strType = type;
    c.strMsgDirection = "Receive";
    c.strSourceJid = kPeer;
    return c;
  }
  // "2026-12-<day> hh:mm:ss" for the n-th record of a day (one a minute).
  static std::string At(int day, int n) {
    char text[32];
    std::snprintf(text, sizeof text, "2026-12-%02d %02d:%02d:00", day, 8 + n / 60, n % 60);
    return text;
  }
  // Stores the records through the store's own insert operation.
  void Store(const std::vector<ChatData>& records) {
    for (const ChatData& r : records) {
      auto op = orb::ChatOperation::create();
      op->operationType = orb::ChatOperation::insertChatType;
      op->chatData = r;
      op->startOperation();
    }
    DrainAll();
  }
  // n records of the peer on a day, context ids from `first`.
  static std::vector<ChatData> Day(int day, int n, int64_t first, const std::string& chatId = kPeer) {
    std::vector<ChatData> out;
    for (int i = 0; i < n; ++i) out.push_back(Chat(chatId, first + i, At(day, i)));
    return out;
  }
  void Open(int32_t type = 1, const std::string& chatId = kPeer) {
    browser->initChatHistoryModelWithChatType(type, chatId);
    DrainAll();
  }
  // The header rows of the calendar, in order, by their day text.
  std::vector<std::string> Headers() const {
    std::vector<std::string> out;
    for (const ChatData& r : browser->calendarChatHistoryArray()) {
      if (r.strType == "MultiHint") out.push_back(r.strMsgInfo.value_or(""));
    }
    return out;
  }

  struct Finish {
    bool up, added, toDate;
    bool operator==(const Finish&) const = default;
  };
  std::shared_ptr<ChatHistoryModel> browser;
  std::vector<Finish> finishes;
  std::vector<bool> searches;
  std::vector<std::string> months;

 private:
  std::unique_ptr<icu::TimeZone> savedZone_;
};

TEST_F(ChatHistoryBrowserTest, TheFirstPageHoldsTheNewest100AndTheNextOneTwentyFromThere) {
  std::vector<ChatData> records = Day(29, 50, 1);
  for (const ChatData& r : Day(30, 100, 51)) records.push_back(r);
  Store(records);
  Open();
  ASSERT_EQ(finishes, (std::vector<Finish>{{false, false, false}}));
  EXPECT_EQ(browser->selectedChatHistorySet().size(), 100u);
  // The newest 100: all of the 30th and none of the 29th.
  EXPECT_EQ(Headers(), (std::vector<std::string>{"2026-12-30"}));
  EXPECT_EQ(browser->calendarChatDictionary().at("2026 年 12 月 30 日"), (DayRange{0, 101}));
  const std::vector<ChatData> rows = browser->calendarChatHistoryArray();
  ASSERT_EQ(rows.size(), 101u);
  EXPECT_EQ(rows[0].strLocalTime, "2026 年 12 月 30 日");  // a merged page's header carries its day
  EXPECT_EQ(rows[1].strLocalTime, At(30, 0));             // oldest first
  EXPECT_EQ(rows[100].strLocalTime, At(30, 99));

  browser->selectPageChatWithIsFirst(false);
  DrainAll();
  ASSERT_EQ(finishes.size(), 2u);
  EXPECT_EQ(finishes[1], (Finish{true, false, false}));
  EXPECT_EQ(browser->selectedChatHistorySet().size(), 120u);
  EXPECT_EQ(Headers(), (std::vector<std::string>{"2026-12-29", "2026-12-30"}));
  // The 20 newest of the 29th, in front of the old rows.
  EXPECT_EQ(browser->calendarChatDictionary().at("2026 年 12 月 29 日"), (DayRange{0, 21}));
  EXPECT_EQ(browser->calendarChatDictionary().at("2026 年 12 月 30 日"), (DayRange{21, 101}));
  EXPECT_EQ(browser->calendarChatHistoryArray()[1].strLocalTime, At(29, 30));
}

// Messages of the same second (a text and its answer) are listed in the
// order they were sent and stored.
TEST_F(ChatHistoryBrowserTest, MessagesOfTheSameSecondAreListedInTheOrderSent) {
  std::vector<ChatData> records = Day(29, 30, 1);
  const char* texts[] = {"一", "二", "三", "四"};
  for (int i = 0; i < 4; ++i) records.push_back(Chat(kPeer, 100 + i, "2026-12-30 09:00:00", texts[i]));
  for (int i = 0; i < 4; ++i) records.push_back(Chat(kPeer, 200 + i, "2026-12-30 10:00:00", texts[i]));
  Store(records);
  Open();
  const auto order = [this](const char* time) {
    std::string out;
    for (const ChatData& r : browser->calendarChatHistoryArray()) {
      if (r.strLocalTime == std::optional<std::string>(time)) out += r.strMsgInfo.value_or("?");
    }
    return out;
  };
  EXPECT_EQ(order("2026-12-30 09:00:00"), "一二三四");
  EXPECT_EQ(order("2026-12-30 10:00:00"), "一二三四");
}

// The next page's newest day is the oldest day on screen (one header row
// for it, its range covering both parts) or an earlier one (every old range
// moved by all the page's rows).
TEST_F(ChatHistoryBrowserTest, APageMergesWithTheOldestDayShownOrGoesInFrontOfIt) {
  struct Row {
    const char* name;
    int olderDay;  // the day of the five oldest records
    std::vector<std::string> headers;
    DayRange older, newer;
    size_t rows;
  };
  const Row rows[] = {
      // 100 records of the 30th, then 5 more of the 30th: the page meets the
      // oldest day (the first 5 of the 30th come with the next page).
      {"meets", 30, {"2026-12-30"}, {0, 106}, {0, 106}, 106},
      // 100 records of the 30th, then 5 of the 29th: the page goes in front.
      {"earlier", 29, {"2026-12-29", "2026-12-30"}, {0, 6}, {6, 101}, 107},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string id = std::string(kPeer) + "/" + row.name;
    std::vector<ChatData> records;
    for (int i = 0; i < 5; ++i) records.push_back(Chat(id, 1 + i, At(row.olderDay, i)));
    for (int i = 0; i < 100; ++i) records.push_back(Chat(id, 10 + i, At(30, 10 + i)));
    Store(records);
    finishes.clear();
    Open(1, id);
    browser->selectPageChatWithIsFirst(false);
    DrainAll();
    EXPECT_EQ(finishes, (std::vector<Finish>{{false, false, false}, {true, false, false}}));
    EXPECT_EQ(Headers(), row.headers);
    const ChatHistoryModel::DayDictionary days = browser->calendarChatDictionary();
    const std::string olderKey = row.olderDay == 30 ? "2026 年 12 月 30 日" : "2026 年 12 月 29 日";
    EXPECT_EQ(days.at(olderKey), row.older);
    EXPECT_EQ(days.at("2026 年 12 月 30 日"), row.newer);
    EXPECT_EQ(browser->calendarChatHistoryArray().size(), row.rows);
    // Every day's rows are its header and its records, in time order.
    const std::vector<ChatData> shown = browser->calendarChatHistoryArray();
    for (const auto& [key, range] : days) {
      EXPECT_EQ(shown[range.location].strType, "MultiHint") << key;
      for (uint64_t i = range.location + 2; i < range.location + range.length; ++i) {
        EXPECT_LT(shown[i - 1].strLocalTime.value_or(""), shown[i].strLocalTime.value_or("")) << key << " " << i;
      }
    }
  }
}

TEST_F(ChatHistoryBrowserTest, APageOfRecordsAlreadyPlacedChangesNothingAndCallsNoBlock) {
  Store(Day(30, 10, 1));
  Open();
  const std::vector<ChatData> before = browser->calendarChatHistoryArray();
  finishes.clear();
  browser->perform([](orb::UserInformationModel& m) {
    static_cast<ChatHistoryModel&>(m).selectChatInOperationByJid(kPeer, 0, 100, std::nullopt);
  });
  DrainAll();
  EXPECT_TRUE(finishes.empty());
  EXPECT_EQ(browser->calendarChatHistoryArray().size(), before.size());
  // Records of other kinds never enter the calendar; nor does an empty page.
  Store({Chat(kPeer, 500, At(31, 0), "call", "P2PMeeting")});
  browser->selectPageChatWithIsFirst(true);
  DrainAll();
  EXPECT_TRUE(finishes.empty());
  EXPECT_EQ(browser->calendarChatHistoryArray().size(), before.size());
}

TEST_F(ChatHistoryBrowserTest, AMessageWhileOpenIsAppendedAndTheNextPageAddsNineteen) {
  std::vector<ChatData> records = Day(29, 50, 1);
  for (const ChatData& r : Day(30, 100, 51)) records.push_back(r);
  Store(records);
  Open();
  const ChatData fresh = Chat(kPeer, 900, "2026-12-31 09:00:00", "new");
  Store({fresh});
  browser->updateCalendarChatHistoryArrayWithNewChat(fresh);
  DrainAll();
  ASSERT_EQ(finishes.size(), 2u);
  EXPECT_EQ(finishes[1], (Finish{false, true, false}));
  std::vector<ChatData> rows = browser->calendarChatHistoryArray();
  ASSERT_EQ(rows.size(), 103u);
  // A new day: its own header row, made without a local time.
  EXPECT_EQ(rows[101].strType, "MultiHint");
  EXPECT_EQ(rows[101].strMsgInfo, "2026-12-31");
  EXPECT_FALSE(rows[101].strLocalTime.has_value());
  EXPECT_EQ(rows[102].strMsgInfo, "new");
  EXPECT_EQ(browser->calendarChatDictionary().at("2026 年 12 月 31 日"), (DayRange{101, 2}));
  // A prompt is no text or picture: it stays out.
  browser->updateCalendarChatHistoryArrayWithNewChat(Chat(kPeer, 901, "2026-12-31 09:01:00", "joined", "MultiHint"));
  DrainAll();
  EXPECT_EQ(finishes.size(), 2u);
  EXPECT_EQ(browser->calendarChatHistoryArray().size(), 103u);

  // The set did not count the new message: the next page starts one record
  // too new, skips the record already placed and adds 19.
  browser->selectPageChatWithIsFirst(false);
  DrainAll();
  EXPECT_EQ(browser->selectedChatHistorySet().size(), 119u);
  EXPECT_EQ(browser->calendarChatDictionary().at("2026 年 12 月 29 日"), (DayRange{0, 20}));
  EXPECT_EQ(browser->calendarChatDictionary().at("2026 年 12 月 30 日"), (DayRange{20, 101}));
  EXPECT_EQ(browser->calendarChatDictionary().at("2026 年 12 月 31 日"), (DayRange{121, 2}));
}

TEST_F(ChatHistoryBrowserTest, AMonthIsCountedOnceAndTheJumpLoadsDownToTheDay) {
  std::vector<ChatData> records = Day(29, 20, 1);
  for (const ChatData& r : Day(30, 30, 21)) records.push_back(r);
  for (const ChatData& r : Day(31, 100, 51)) records.push_back(r);
  records.push_back(Chat(kPeer, 1, At(29, 0)));  // the same record twice: counted once
  records.push_back(Chat(kPeer, 700, "2026-11-30 10:00:00"));  // another month
  Store(records);
  Open();
  browser->selectChatHistoryCountInMonth("2026-12");
  browser->selectChatHistoryCountInMonth("2026-12");
  DrainAll();
  EXPECT_EQ(months, (std::vector<std::string>{"2026-12"}));
  EXPECT_EQ(browser->selectedChatMonthSet(), (std::set<std::string>{"2026-12"}));
  const ChatHistoryModel::CountDictionary counts = browser->chatHistoryCountDictionary();
  EXPECT_EQ(counts, (ChatHistoryModel::CountDictionary{
                        {"2026 年 12 月 29 日", 20}, {"2026 年 12 月 30 日", 30}, {"2026 年 12 月 31 日", 100}}));

  // Down to the 29th: 150 records counted, 100 placed: the next 50.
  finishes.clear();
  browser->selectChatHistoryToDate("2026 年 12 月 29 日");
  DrainAll();
  EXPECT_EQ(finishes, (std::vector<Finish>{{false, false, true}}));
  EXPECT_EQ(Headers(), (std::vector<std::string>{"2026-12-29", "2026-12-30", "2026-12-31"}));
  EXPECT_EQ(browser->calendarChatDictionary().at("2026 年 12 月 29 日").length, 21u);
  EXPECT_EQ(browser->selectedChatHistorySet().size(), 150u);

  // A day of a month never counted: no limit, every older record comes.
  finishes.clear();
  browser->selectChatHistoryToDate("2026 年 11 月 30 日");
  DrainAll();
  EXPECT_EQ(finishes, (std::vector<Finish>{{false, false, true}}));
  EXPECT_EQ(Headers().front(), "2026-11-30");
  // Not a day key: nothing.
  finishes.clear();
  browser->selectChatHistoryToDate("yesterday");
  DrainAll();
  EXPECT_TRUE(finishes.empty());
}

TEST_F(ChatHistoryBrowserTest, TheSearchRendersMentionsInARoomAndReportsNoMatch) {
  orb::ContactData bob;
  bob.jid = "bob.with.a.long.name@orb.test";  // longer than the user's own JID
  bob.name = "Bob";
  browser->perform([bob](orb::UserInformationModel&) { (void)orb::ContactEntityController::insertContact(bob); });
  DrainAll();
  ChatData mention = Chat(kRoom, 1, At(30, 0), "ping <\\@bob.with.a.long.name@orb.test> and <\\@alice@orb.test>");
  mention.messageHasAt = true;
  Store({mention, Chat(kRoom, 2, At(30, 1), "pong"), Chat(kRoom, 3, At(30, 2), "ping", "Picture")});
  Open(2, kRoom);
  browser->searchChatRecordContent("PING");
  DrainAll();
  ASSERT_EQ(searches, (std::vector<bool>{false}));
  const std::vector<ChatData> found = browser->searchResultArray();
  ASSERT_EQ(found.size(), 1u);  // text messages only, case ignored
  EXPECT_EQ(found[0].strMsgInfo, "ping @Bob and @Alice");
  // The page merge rendered the same mention for the calendar.
  EXPECT_EQ(browser->calendarChatHistoryArray()[1].strMsgInfo, "ping @Bob and @Alice");

  browser->searchChatRecordContent("nothing like it");
  DrainAll();
  EXPECT_EQ(searches, (std::vector<bool>{false, true}));
  EXPECT_TRUE(browser->searchResultArray().empty());
}

TEST_F(ChatHistoryBrowserTest, TheWholeConversationRebuildsTheCalendar) {
  Store(Day(29, 3, 1));
  Store(Day(30, 2, 10));
  Store({Chat(kPeer, 50, At(30, 5), "x", "MultiHint")});
  browser->perform([](orb::UserInformationModel& m) {
    auto& b = static_cast<ChatHistoryModel&>(m);
    b.initChatHistoryModelWithChatType(1, kPeer);
  });
  DrainAll();
  finishes.clear();
  browser->perform([](orb::UserInformationModel& m) { static_cast<ChatHistoryModel&>(m).selectChatInOperationByJid(kPeer); });
  DrainAll();
  EXPECT_EQ(finishes, (std::vector<Finish>{{false, false, false}}));
  EXPECT_EQ(browser->selectedChatHistoryArray().size(), 6u);
  const std::vector<ChatData> rows = browser->calendarChatHistoryArray();
  ASSERT_EQ(rows.size(), 7u);  // two headers, five records (the stored header row stays out)
  EXPECT_EQ(rows[0].strMsgInfo, "2026-12-29");
  EXPECT_FALSE(rows[0].strLocalTime.has_value());  // the rebuild's headers carry no day key
  EXPECT_EQ(browser->calendarChatDictionary().at("2026 年 12 月 30 日"), (DayRange{4, 3}));

  finishes.clear();
  browser->initCalendarChatHistoryArrayWithIsPageUp(true);
  DrainAll();
  EXPECT_EQ(finishes, (std::vector<Finish>{{true, false, false}}));
  EXPECT_EQ(browser->calendarChatHistoryArray().size(), 7u);
}

// The mention rule of the record window: the JID runs up to the closing
// ">" whatever its length; an unknown JID keeps its mention, the mentions
// behind it are still rendered, and each unknown JID is asked for once.
TEST_F(ChatHistoryBrowserTest, MentionsAreReadUpToTheirEndAndUnknownJidsAskedForOnce) {
  orb::ContactData bob;
  bob.jid = "bob.with.a.long.name@orb.test";
  bob.name = "Bob";
  orb::ContactData numberOnly;
  numberOnly.jid = "n@x";
  numberOnly.name = "";
  numberOnly.e164 = "0512777";
  orb::OrganizationUserData ann;
  ann.jid = "b@x";
  ann.name = "Ann";
  browser->perform([=](orb::UserInformationModel&) {
    (void)orb::ContactEntityController::insertContact(bob);
    (void)orb::ContactEntityController::insertContact(numberOnly);
    orb::OrganizationUserEntityController::insertUser(ann);
  });
  DrainAll();
  ClearPosted();
  struct Row {
    std::string text, shown;
    bool hasAt;
  };
  const std::string everyone = "<\\@00000000-0000-0000-0000-000000000000@>";
  const Row rows[] = {
      {everyone, "@所有人", true},
      {"hi " + everyone + " and " + everyone, "hi @所有人 and @所有人", true},
      {"<\\@bob.with.a.long.name@orb.test> hi", "@Bob hi", true},
      {"to <\\@b@x>", "to @Ann", true},
      {"<\\@alice@orb.test>!", "@Alice!", true},
      {"<\\@n@x>", "@0512777", true},
      {"<\\@ghost@x> and <\\@b@x> and <\\@ghost@x>", "<\\@ghost@x> and @Ann and <\\@ghost@x>", true},
      {"<\\@open and <\\@b@x>", "<\\@open and @Ann", true},
      {"<\\@" + std::string(65, 'x') + ">", "<\\@" + std::string(65, 'x') + ">", true},
      {"plain text", "plain text", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    std::string shown;
    bool hasAt = !row.hasAt;
    browser->perform([&](orb::UserInformationModel& m) {
      shown = static_cast<ChatHistoryModel&>(m).transformAtMessage(row.text, &hasAt);
    });
    DrainAll();
    EXPECT_EQ(shown, row.shown);
    EXPECT_EQ(hasAt, row.hasAt);
  }
  // One query for ghost@x, though it was mentioned twice (and a
  // 65-byte JID makes no mention at all).
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestQueryUserInfo_Req, {{"mt.TMTQueryUser", "usernum: 1 userno: \"ghost@x\""}}));
  ExpectNothingPosted();

  // 25 distinct unknown JIDs in one text: 20 queries.
  std::string many;
  for (int i = 0; i < 25; ++i) many += "<\\@u" + std::to_string(i) + "@x> ";
  browser->perform([&](orb::UserInformationModel& m) { (void)static_cast<ChatHistoryModel&>(m).transformAtMessage(many); });
  DrainAll();
  const std::vector<std::string> names = PostedNames();
  EXPECT_EQ(std::count(names.begin(), names.end(), std::string(ev::Ev_MT_BLL_RestQueryUserInfo_Req)), 20);
  ClearPosted();
}

TEST_F(ChatHistoryBrowserTest, DayKeysComeFromTheLocalTimeInTheUsersZone) {
  struct Row {
    const char* zone;
    const char* time;
    const char* key;
  };
  const Row rows[] = {
      {"UTC", "2026-12-31 23:59:59", "2026 年 12 月 31 日"},
      {"Asia/Shanghai", "2026-01-01 00:00:00", "2026 年 01 月 01 日"},
      // Midnight was skipped there when the clocks went forward: still that day.
      {"America/Sao_Paulo", "2018-11-04 00:30:00", "2018 年 11 月 04 日"},
      {"UTC", "not a time", ""},
      {"UTC", "", ""},
      {"UTC", "2026-12-31 23:59:59 and more", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.zone) + " " + row.time);
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(row.zone));
    auto model = ChatHistoryModel::create();  // its formats take the zone when made
    std::string key = "unset";
    model->perform([&](orb::UserInformationModel& m) {
      key = static_cast<ChatHistoryModel&>(m).dayKeyOfLocalTime(row.time);
    });
    DrainAll();
    EXPECT_EQ(key, row.key);
  }
}

TEST_F(ChatHistoryBrowserTest, NoBlockRunsAfterTheModelEnded) {
  Store(Day(30, 5, 1));
  browser->initChatHistoryModelWithChatType(1, kPeer);
  browser->selectChatHistoryCountInMonth("2026-12");
  browser.reset();
  DrainAll();
  EXPECT_TRUE(finishes.empty());
  EXPECT_TRUE(months.empty());
}

}  // namespace browsertest
