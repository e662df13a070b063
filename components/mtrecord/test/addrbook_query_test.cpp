// The address book's queries: contacts page by page by index and by group,
// child groups by group, groups by index, the counts, the search by pinyin,
// characters and numbers, and the contact list in the data store.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "addrbook_steps.h"
#include "local_roster_handler.h"
#include "mtbustest/body_values.h"
#include "mtmsg/msgnames.h"
#include "mtpbtest/records.h"
#include "mtservicetest/service_fixture.h"
#include "record_fixture.h"

namespace {

using addrbooktest::Ask;
using addrbooktest::Contact;
using addrbooktest::Err;
using addrbooktest::Got;
using addrbooktest::Group;
using addrbooktest::InitBook;
using addrbooktest::Names;
using addrbooktest::RootGroup;
using recordtest::RecordFixture;

// A book from its file: the root group, groups 10 (A) and 20 (B, below A),
// 65 contacts: 4 in A, the rest in the root group.
void LoadPagedBook(RecordFixture& fx) {
  mt::TAddrBookGroupInfo a = Group("A", 0, 10);
  a.set_grouplevel(1);
  mt::TAddrBookGroupInfo b = Group("B", 10, 20);
  b.set_grouplevel(2);
  std::vector<mt::TAddrBookRosterInfo> contacts;
  for (uint32_t i = 0; i < 65; ++i) contacts.push_back(Contact("C" + std::to_string(i), i < 4 ? 10 : 0, "", 500 + i));
  fx.WriteFile("LocalRoster.xml", addrbooktest::BookFile({RootGroup(), a, b}, contacts));
  InitBook(fx);
}

// Each page of a paged answer: "<error>:<first>..<last>" (names of the
// entries), "<error>:" for an empty page, "fin" for the end, "fin <sn>"
// when it carries a group's serial number.
template <class List>
std::vector<std::string> Pages(const Got& got, std::string_view rsp, std::string_view fin) {
  std::vector<std::string> out;
  for (const auto& m : got) {
    if (m.Msg().GetMsgId() == fin) {
      const uint32_t sn = mtbustest::BodyU32(m.Msg(), 0);
      out.push_back(sn == mtbustest::kNoU32Body ? "fin" : "fin " + std::to_string(sn));
      continue;
    }
    EXPECT_EQ(m.Msg().GetMsgId(), rsp);
    const auto* list = m.Msg().GetBody<List>(1);
    std::string page = std::to_string(Err(m)) + ":";
    if (list != nullptr && list->array_size() > 0) {
      const auto name = [](const auto& e) {
        if constexpr (requires { e.groupname(); }) {
          return e.groupname();
        } else {
          return e.name();
        }
      };
      page += name(list->array(0));
      if (list->array_size() > 1) page += ".." + name(list->array(list->array_size() - 1));
      page += " (" + std::to_string(list->array_size()) + ")";
    }
    out.push_back(page);
  }
  return out;
}

TEST(AddrBookQueryTest, ContactsByIndexComeThirtyAPage) {
  RecordFixture fx;
  LoadPagedBook(fx);
  struct Case {
    uint32_t begin;
    uint32_t count;
    std::vector<std::string> pages;
  } const cases[] = {
      {0, 100, {"0:C0..C29 (30)", "0:C30..C59 (30)", "0:C60..C64 (5)", "fin"}},
      {0, 60, {"0:C0..C29 (30)", "0:C30..C59 (30)", "fin"}},
      {60, 3, {"0:C60..C62 (3)", "fin"}},
      {64, 1, {"0:C64 (1)", "fin"}},
      {65, 10, {"1:", "fin"}},
      {0, 0, {"fin"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.begin) + "+" + std::to_string(c.count));
    const mt::TU32 begin = mtpbtest::U32(c.begin);
    const mt::TU32 count = mtpbtest::U32(c.count);
    const auto got = Ask(fx, ev::Ev_MT_AddrBookGetRosterInfoByIndex_Req, {&begin, &count});
    EXPECT_EQ(Pages<mt::TAddrBookRosterList>(got, ev::Ev_MT_AddrBookGetRosterInfoByIndex_Rsp,
                                             ev::Ev_MT_AddrBookGetRosterInfoByIndex_Fin_Rsp),
              c.pages);
  }
}

// Asks for a group's contacts and collects the answers up to the final one,
// moving the clock 10 ms at a time (the pause after each full page).
Got AskMembers(RecordFixture& fx, const mt::TU32& group, const mt::TU32& size) {
  Got got = Ask(fx, ev::Ev_MT_AddrBookGetRosterInfoByGroupSn_Req, {&group, &size});
  for (int i = 0; i < 100 && size.value() != 0; ++i) {
    if (!got.empty() && got.back().Msg().GetMsgId() == ev::Ev_MT_AddrBookGetRosterInfoByGroupSn_Fin_Rsp) break;
    fx.Bus().AdvanceBy(std::chrono::milliseconds(10));
    const Got more = addrbooktest::TakeBookMessages(fx);
    got.insert(got.end(), more.begin(), more.end());
  }
  return got;
}

TEST(AddrBookQueryTest, MembersOfAGroupComeInPagesOfTheAskedSize) {
  RecordFixture fx;
  LoadPagedBook(fx);
  struct Case {
    const char* name;
    std::string_view req;
    uint32_t group;
    uint32_t size;
    std::vector<std::string> pages;
  } const cases[] = {
      {"4 contacts, pages of 2: no empty third page", ev::Ev_MT_AddrBookGetRosterInfoByGroupSn_Req, 10, 2,
       {"0:C0..C1 (2)", "0:C2..C3 (2)", "fin 10"}},
      {"4 contacts, pages of 3", ev::Ev_MT_AddrBookGetRosterInfoByGroupSn_Req, 10, 3,
       {"0:C0..C2 (3)", "0:C3 (1)", "fin 10"}},
      {"no contacts: one empty page", ev::Ev_MT_AddrBookGetRosterInfoByGroupSn_Req, 20, 2, {"0:", "fin 20"}},
      {"direct members only", ev::Ev_MT_AddrBookGetRosterInfoByGroupSn_Req, 0, 30,
       {"0:C4..C33 (30)", "0:C34..C63 (30)", "0:C64 (1)", "fin 0"}},
      {"page size 0", ev::Ev_MT_AddrBookGetRosterInfoByGroupSn_Req, 10, 0, {"10:"}},
      {"child groups", ev::Ev_MT_AddrBookGetGroupInfoByGroupSn_Req, 0, 30, {"0:A (1)", "fin 0"}},
      {"child groups, pages of 1", ev::Ev_MT_AddrBookGetGroupInfoByGroupSn_Req, 10, 1, {"0:B (1)", "fin 10"}},
      {"no child groups", ev::Ev_MT_AddrBookGetGroupInfoByGroupSn_Req, 20, 5, {"0:", "fin 20"}},
      {"child groups, page size 0", ev::Ev_MT_AddrBookGetGroupInfoByGroupSn_Req, 0, 0, {"10:"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const mt::TU32 group = mtpbtest::U32(c.group);
    const mt::TU32 size = mtpbtest::U32(c.size);
    const auto got = c.req == ev::Ev_MT_AddrBookGetRosterInfoByGroupSn_Req ? AskMembers(fx, group, size)
                                                                           : Ask(fx, c.req, {&group, &size});
    if (c.req == ev::Ev_MT_AddrBookGetRosterInfoByGroupSn_Req) {
      EXPECT_EQ(Pages<mt::TAddrBookRosterList>(got, ev::Ev_MT_AddrBookGetRosterInfoByGroupSn_Rsp,
                                               ev::Ev_MT_AddrBookGetRosterInfoByGroupSn_Fin_Rsp),
                c.pages);
    } else {
      EXPECT_EQ(Pages<mt::TAddrBookGroupList>(got, ev::Ev_MT_AddrBookGetGroupInfoByGroupSn_Rsp,
                                              ev::Ev_MT_AddrBookGetGroupInfoByGroupSn_Fin_Rsp),
                c.pages);
    }
  }
}

// Moves the clock 1 ms at a time until the book sends something (at most
// limit); what it sent, and how far the clock moved.
std::pair<Got, int> AdvanceUntilSent(RecordFixture& fx, int limitMs) {
  for (int ms = 1; ms <= limitMs; ++ms) {
    fx.Bus().AdvanceBy(std::chrono::milliseconds(1));
    Got got = addrbooktest::TakeBookMessages(fx);
    if (!got.empty()) return {got, ms};
  }
  return {{}, limitMs + 1};
}

// Each full page of a group's contacts is followed by a pause of 10 ms (a
// timer of the record task; the platform's timer wheel turns in 100 ms
// steps): nothing more goes out until the clock moves, the task answers
// other requests meanwhile, and a second request's pages follow the
// first's.
TEST(AddrBookQueryTest, AFullPageOfAGroupsContactsIsFollowedByAPause) {
  using namespace std::chrono_literals;
  RecordFixture fx;
  LoadPagedBook(fx);
  const auto pages = [](const Got& got) {
    return Pages<mt::TAddrBookRosterList>(got, ev::Ev_MT_AddrBookGetRosterInfoByGroupSn_Rsp,
                                          ev::Ev_MT_AddrBookGetRosterInfoByGroupSn_Fin_Rsp);
  };
  const mt::TU32 group = mtpbtest::U32(10);
  const mt::TU32 two = mtpbtest::U32(2);
  const mt::TU32 three = mtpbtest::U32(3);
  EXPECT_EQ(pages(Ask(fx, ev::Ev_MT_AddrBookGetRosterInfoByGroupSn_Req, {&group, &two})),
            std::vector<std::string>{"0:C0..C1 (2)"});
  // Asked during the pause: the count at once, the second list after the first.
  EXPECT_EQ(Names(Ask(fx, ev::Ev_MT_AddrBookGetTotalNum_Req)),
            std::vector<std::string>{ev::Ev_MT_AddrBookGetTotalNum_Rsp});
  EXPECT_TRUE(Ask(fx, ev::Ev_MT_AddrBookGetRosterInfoByGroupSn_Req, {&group, &three}).empty());
  const std::vector<std::vector<std::string>> want = {
      {"0:C2..C3 (2)"},
      {"fin 10", "0:C0..C2 (3)"},  // the first list's end, then the second up to its full page
      {"0:C3 (1)", "fin 10"},
  };
  for (const auto& next : want) {
    SCOPED_TRACE(next.front());
    const auto [got, ms] = AdvanceUntilSent(fx, 100);
    EXPECT_EQ(pages(got), next);
    EXPECT_LE(ms, 100) << "a timer of 10 ms fires within one turn of the platform's wheel";
  }
  fx.Bus().AdvanceBy(300ms);
  EXPECT_TRUE(addrbooktest::TakeBookMessages(fx).empty());
}

TEST(AddrBookQueryTest, GroupsByIndexStartBelowTheRootGroup) {
  RecordFixture fx;
  LoadPagedBook(fx);  // three groups: the root, A, B
  struct Case {
    uint32_t begin;
    uint32_t count;
    std::vector<std::string> pages;  // empty: no answer
  } const cases[] = {
      {0, 10, {"0:A..B (2)"}}, {1, 10, {"0:A..B (2)"}}, {1, 1, {"0:A (1)"}},
      {2, 10, {"1:"}},         {1, 0, {}},
  };
  const size_t warns = fx.LogCount("So Exit");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.begin) + "+" + std::to_string(c.count));
    const mt::TU32 begin = mtpbtest::U32(c.begin);
    const mt::TU32 count = mtpbtest::U32(c.count);
    const auto got = Ask(fx, ev::Ev_MT_AddrBookGetGroupInfoByIndex_Req, {&begin, &count});
    EXPECT_EQ(Pages<mt::TAddrBookGroupList>(got, ev::Ev_MT_AddrBookGetGroupInfoByIndex_Rsp, "none"), c.pages);
  }
  EXPECT_EQ(fx.LogCount("So Exit"), warns + 1);
}

// Groups added since the load are keyed by their serial numbers: they are
// still reached by their place, after the loaded ones.
TEST(AddrBookQueryTest, GroupsAddedSinceTheLoadAreReachedByIndex) {
  RecordFixture fx;
  InitBook(fx);  // the root group only
  const uint32_t c = AddGroup(fx, "C", 0);
  const uint32_t d = AddGroup(fx, "D", 0);
  const mt::TU32 begin = mtpbtest::U32(1);
  const mt::TU32 count = mtpbtest::U32(10);
  const auto got = Ask(fx, ev::Ev_MT_AddrBookGetGroupInfoByIndex_Req, {&begin, &count});
  EXPECT_EQ(Pages<mt::TAddrBookGroupList>(got, ev::Ev_MT_AddrBookGetGroupInfoByIndex_Rsp, "none"),
            std::vector<std::string>{c < d ? "0:C..D (2)" : "0:D..C (2)"});
}

TEST(AddrBookQueryTest, CountsOfTheBookAndOfAGroup) {
  RecordFixture fx;
  InitBook(fx);
  auto got = Ask(fx, ev::Ev_MT_AddrBookGetTotalNum_Req);
  ASSERT_EQ(Names(got), std::vector<std::string>{ev::Ev_MT_AddrBookGetTotalNum_Rsp});
  got[0].WithBodyCount(2).With(mtpbtest::U32(0)).With(mtpbtest::U32(0));

  LoadPagedBook(fx);
  got = Ask(fx, ev::Ev_MT_AddrBookGetTotalNum_Req);
  got.at(0).With(mtpbtest::U32(2)).With(mtpbtest::U32(65));
  struct Case {
    uint32_t group;
    uint32_t groups;
    uint32_t contacts;
  } const cases[] = {{0, 1, 61}, {10, 1, 4}, {20, 0, 0}, {99999, 1, 0}, {7, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.group);
    const mt::TU32 sn = mtpbtest::U32(c.group);
    got = Ask(fx, ev::Ev_MT_AddrBookGetNumByGroupSn_Req, {&sn});
    ASSERT_EQ(Names(got), std::vector<std::string>{ev::Ev_MT_AddrBookGetNumByGroupSn_Rsp});
    got[0].WithBodyCount(2).With(mtpbtest::U32(c.groups)).With(mtpbtest::U32(c.contacts));
  }
}

// A book to search: groups 销售部 and Support, contacts 张三, 李四, Wang.
void LoadSearchBook(RecordFixture& fx) {
  mt::TAddrBookRosterInfo zhang = Contact("张三", 0, "051210086", 1);
  zhang.set_h323id("zs.room");
  mt::TAddrBookRosterInfo li = Contact("李四", 11, "", 2);
  li.set_ip("172.16.8.9");
  li.set_describe("前台");
  mt::TAddrBookRosterInfo wang = Contact("Wang", 12, "", 3);
  wang.set_tele("+86 21 5551234");
  fx.WriteFile("LocalRoster.xml", addrbooktest::BookFile({RootGroup(), Group("销售部", 0, 11), Group("Support", 0, 12)},
                                                         {zhang, li, wang}));
  InitBook(fx);
}

// Every page of a search: "<groups>|<contacts>" by name, "fin" at the end.
std::vector<std::string> SearchPages(RecordFixture& fx, const std::string& keyword, uint32_t size) {
  const mt::TString word = mtpbtest::Str(keyword);
  const mt::TU32 page = mtpbtest::U32(size);
  std::vector<std::string> out;
  for (auto& m : Ask(fx, ev::Ev_MT_AddrBookSearch_Req, {&word, &page})) {
    m.With(word);
    if (m.Msg().GetMsgId() == ev::Ev_MT_AddrBookSearch_Fin_Rsp) {
      out.push_back("fin");
      continue;
    }
    EXPECT_EQ(m.Msg().GetMsgId(), ev::Ev_MT_AddrBookSearch_Rsp);
    std::string text;
    if (const auto* groups = m.Msg().GetBody<mt::TAddrBookGroupList>(1)) {
      for (const auto& g : groups->array()) text += (text.empty() ? "" : ",") + g.groupname();
    }
    text += "|";
    if (const auto* contacts = m.Msg().GetBody<mt::TAddrBookRosterList>(2)) {
      std::string names;
      for (const auto& r : contacts->array()) names += (names.empty() ? "" : ",") + r.name();
      text += names;
    }
    out.push_back(text);
  }
  return out;
}

TEST(AddrBookQueryTest, SearchByPinyinCharactersAndNumbers) {
  RecordFixture fx;
  LoadSearchBook(fx);
  struct Case {
    const char* name;
    std::string keyword;
    std::vector<std::string> pages;
  } const cases[] = {
      {"pinyin initials", "zs", {"|张三", "fin"}},
      {"initials in upper case", "ZS", {"|张三", "fin"}},
      {"syllables", "zhang", {"|张三", "fin"}},
      {"across syllables", "angsa", {"|张三", "fin"}},
      {"Chinese characters", "张三", {"|张三", "fin"}},
      {"one character of a group", "销", {"销售部|", "fin"}},
      {"a group by its initials", "xsb", {"销售部|", "fin"}},
      {"a group by latin letters, any case", "SUPP", {"Support|", "fin"}},
      {"a contact by its describe", "qiant", {"|李四", "fin"}},
      {"a number in the e164", "10086", {"|张三", "fin"}},
      {"a number in the ip", "16.8", {"|李四", "fin"}},
      {"a number in the telephone", "5551234", {"|Wang", "fin"}},
      {"nothing matches", "qqq", {"fin"}},
      {"an empty keyword: every named group and every contact", "", {"销售部,Support|张三,李四,Wang", "fin"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SearchPages(fx, c.keyword, 30), c.pages);
  }
}

TEST(AddrBookQueryTest, SearchPagesCountGroupsAndContactsTogether) {
  RecordFixture fx;
  LoadSearchBook(fx);
  EXPECT_EQ(SearchPages(fx, "", 2), (std::vector<std::string>{"销售部,Support|", "|张三,李四", "|Wang", "fin"}));
  EXPECT_EQ(SearchPages(fx, "", 3), (std::vector<std::string>{"销售部,Support|张三", "|李四,Wang", "fin"}));
  // Page size 0 is page size 1, with one empty page after the groups.
  EXPECT_EQ(SearchPages(fx, "", 0),
            (std::vector<std::string>{"销售部|", "Support|", "|", "|张三", "|李四", "|Wang", "fin"}));
}

TEST(AddrBookQueryTest, GetLocalContactFillsTheDataStore) {
  RecordFixture fx;
  LoadSearchBook(fx);
  fx.Svc().Send(ev::Ev_MT_AddrBookGetLocalContact_Cmd);
  EXPECT_TRUE(addrbooktest::TakeBookMessages(fx).empty()) << "no reply";
  const auto list = mtservicetest::ReadRecord<mt::TAddrBookRosterList>("emMt_Rt_LocalContactInfo");
  ASSERT_EQ(list.array_size(), 3);
  EXPECT_EQ(list.array(0).name(), "张三");
  EXPECT_EQ(list.array(0).e164(), "051210086");
  EXPECT_EQ(list.array(1).name(), "李四");
  EXPECT_EQ(list.array(2).name(), "Wang");
  EXPECT_EQ(list.array(2).tele(), "+86 21 5551234");
  EXPECT_EQ(fx.LogCount("[CMtLocalRosterHandler::GetLocalContact]end......"), 1u);
}

}  // namespace
