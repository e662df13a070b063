// The picker's searches: the store search of organization users (the
// Chinese test choosing the plain search or the one with the pinyin
// expression, case ignored, numbers, chosen users marked, the result flag,
// newer searches winning), the search texts as the fields take them, the
// roster lists' search and number look-up, and the platform's pages asked
// through the real contact adapter and client API.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "mtmsg/msgnames.h"
#include "orb/store/contactoperation.h"
#include "picker_tree_fixture.h"

namespace pickertreetest {

// Each test runs against six users of domain D, department 1, written to the real store. Requests
// only queue work on the picker, so a test drains before it reads the list. A name, initials or
// number is planted in one field of one user, so the user found tells which field and which kind
// of search matched.
class PickerSearchTest : public PickerTreeTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(PickerTreeTest::SetUp());
    auto zed = User("zed@orb", "Zed", 1, "", "D", 1);
    zed.sortNamePinyin = "zed";
    // The q on both sides puts "zhang" inside the field, so matching only its start or the whole
    // field would miss Zed.
    zed.sortNamePinyinHead = "qzhangq";
    auto wei = User("wei@orb", "张伟", 2, "", "D", 1);
    wei.sortNamePinyin = "zhangwei";
    wei.sortNamePinyinHead = "zw";
    auto cee = User("cee@orb", "Cee", 3, "", "D", 1);
    cee.sortNamePinyinHead = "张";
    auto dee = User("dee@orb", "Dee", 4, "", "D", 1);
    // x is no hex digit, so it ends the \x80 escape; a letter such as a would be read as part of
    // it.
    dee.sortNamePinyinHead = "x\xE4\xB8\x80x";  // U+4E00
    auto abby = User("abby@orb", "Abby", 5, "", "D", 1);
    auto eve = User("eve@orb", "Eve", 6, "", "D", 1);
    // "0077" occurs only in the e164 and "1111" only in the phone number, so searching each proves
    // that field on its own.
    eve.e164 = "0512100000077";
    eve.phoneNo = "13800001111";
    StoreUsers({zed, wei, cee, dee, abby, eve});
    rec_->clear();
  }
  // Store results carry a row and read as "type:name", such as "4:Abby"; roster results carry an
  // entry and read as the jid. Entries without contact data are left out, so tests that append
  // blank ones count searchedContactsArray() instead.
  Rows Found() {
    Rows out;
    for (const auto& item : picker->searchedContactsArray()) {
      if (item.row) out.push_back(Names({item.row})[0]);
      if (item.entry && item.entry->contactData) out.push_back(item.entry->contactData->jid.value_or("?"));
    }
    return out;
  }
  Rows Search(const std::string& text) {
    picker->searchOrganizationUserByString(text);
    DrainAll();
    return Found();
  }
  // An empty number leaves e164 unset instead of storing an empty text.
  static orb::SelectedContactDataPtr Entry(const std::string& jid, const std::string& name, const std::string& pinyin,
                                           const std::string& e164 = {}) {
    auto c = std::make_shared<orb::ContactData>();
    c->jid = jid;
    c->name = name;
    c->sortNamePinyin = pinyin;
    if (!e164.empty()) c->e164 = e164;
    auto e = std::make_shared<orb::SelectedContactData>();
    e->contactData = c;
    return e;
  }
  // The body may begin at username or only at str; later pages are checked from str on.
  bool ExpectTextPage(const std::string& body) {
    return ExpectPosted(ev::Ev_MT_BLL_RestUserListByStr_Req, {{"mt.TMTUserListByStr", body}});
  }
  bool ExpectNumberPage(const std::string& e164, int startrow) {
    return ExpectPosted(ev::Ev_MT_BLL_RestConditionQuery_Req,
                        {{"mt.TMTConditionQuery",
                          "e164: \"" + e164 + "\" inent: 1 startrow: " + std::to_string(startrow) + " pagesize: 6"}});
  }
};

TEST_F(PickerSearchTest, ChineseTextChoosesThePlainSearchOtherwiseThePinyinExpression) {
  std::string regex;
  EXPECT_EQ(orb::SelectContactModel::organizationSearchOperationType("zhang", &regex),
            orb::kSelectOrganizationUserBySearchStringAndRegex);
  EXPECT_FALSE(regex.empty());
  // The same string still holds the expression of the call before, so finding it empty below
  // proves that the plain choice clears it.
  EXPECT_EQ(orb::SelectContactModel::organizationSearchOperationType("\xE5\xBC\xA0", &regex),  // 张
            orb::kSelectOrganizationUserBySearchString);
  EXPECT_TRUE(regex.empty());
  // U+4E00 does not count as Chinese while U+4E01, the next character, does: the range starts just
  // after U+4E00.
  EXPECT_EQ(orb::SelectContactModel::organizationSearchOperationType("\xE4\xB8\x80", &regex),  // U+4E00
            orb::kSelectOrganizationUserBySearchStringAndRegex);
  EXPECT_EQ(orb::SelectContactModel::organizationSearchOperationType("\xE4\xB8\x81", &regex),  // U+4E01
            orb::kSelectOrganizationUserBySearchString);

  // Zed is found only through his initials, so "Zhang" used the expression.
  EXPECT_EQ(Search("Zhang"), (Rows{"4:Zed", "4:张伟"}));
  // Cee's initials hold 张, but a Chinese text is not matched against them.
  EXPECT_EQ(Search("\xE5\xBC\xA0"), (Rows{"4:张伟"}));
  // Dee has this character only in her initials, which the plain search does not read, so the
  // boundary holds in the store search too.
  EXPECT_EQ(Search("\xE4\xB8\x80"), (Rows{"4:Dee"}));
}

TEST_F(PickerSearchTest, CaseIgnoredNumbersContainedAndChosenUsersMarked) {
  EXPECT_EQ(Search("ab"), (Rows{"4:Abby"}));
  EXPECT_EQ(Search("AB"), (Rows{"4:Abby"}));
  EXPECT_EQ(Search("0077"), (Rows{"4:Eve"}));
  EXPECT_EQ(Search("1111"), (Rows{"4:Eve"}));
  EXPECT_TRUE(Search("9999").empty());

  // The key alone marks a user as chosen; the value put there is a blank entry.
  picker->selectInDictionary("niid-abby@orb");
  Search("ab");
  const auto items = picker->searchedContactsArray();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].row->type, 4);
  EXPECT_TRUE(items[0].row->user()->isSelected);
  // Eve is not in the dictionary, so her row must come back unmarked although another user is
  // chosen.
  Search("Eve");
  EXPECT_FALSE(picker->searchedContactsArray()[0].row->user()->isSelected);
}

TEST_F(PickerSearchTest, FirstFlagTellsTheListIsNotEmpty) {
  Search("ab");
  Search("nobody");
  picker->searchOrganizationUserByString(std::nullopt);
  DrainAll();
  picker->clearSearchContacts();
  DrainAll();
  // One call for each request, in order: a hit, a miss, no text, a clear. Only the hit sets the
  // first flag; the second is true throughout.
  EXPECT_EQ(rec_->get(), (std::vector<PickerCall>{{"searchUsers", true, true},
                                                  {"searchUsers", false, true},
                                                  {"searchUsers", false, true},
                                                  {"searchUsers", false, true}}));
  EXPECT_TRUE(Found().empty());
}

// 256 is 0x100, so a count narrowed to one byte would become 0 and the flag would wrongly say that
// nothing was found.
TEST_F(PickerSearchTest, TwoHundredFiftySixUsersStillReadAsFound) {
  std::vector<orb::OrganizationUserData> many;
  for (int i = 0; i < 256; ++i)
    many.push_back(User("zz" + std::to_string(i) + "@orb", "Zz" + std::to_string(i), 100 + i));
  StoreUsers(many);
  rec_->clear();
  EXPECT_EQ(Search("zz").size(), 256u);
  EXPECT_EQ(rec_->get(), (std::vector<PickerCall>{{"searchUsers", true, true}}));
}

// Both searches are queued before anything is drained, so the answer for "ab" comes when it is
// already outdated. It must neither add Abby nor call the block, hence the single recorded call.
TEST_F(PickerSearchTest, OnlyTheNewestSearchFillsTheList) {
  picker->searchOrganizationUserByString(std::string("ab"));
  picker->searchOrganizationUserByString(std::string("0077"));
  DrainAll();
  EXPECT_EQ(Found(), (Rows{"4:Eve"}));
  EXPECT_EQ(rec_->get(), (std::vector<PickerCall>{{"searchUsers", true, true}}));
}

TEST_F(PickerSearchTest, AStoreAnswerAfterLogoutOrARosterSearchIsDropped) {
  picker->searchOrganizationUserByString(std::string("ab"));
  // Logout comes while the store search is still pending; the drain then lets the late answer
  // arrive.
  picker->clearModelWithLogout();
  DrainAll();
  EXPECT_TRUE(Found().empty());
  EXPECT_TRUE(rec_->named("searchUsers").empty());
  picker->seedSections({{"B", {Entry("b@x", "Bob", "bob")}}});
  picker->searchOrganizationUserByString(std::string("ab"));
  // "bob" matches no store user, so a store answer taken by mistake would show up as "4:Abby" in
  // the list.
  picker->searchContactsByString(std::string("bob"), false);
  DrainAll();
  EXPECT_EQ(Found(), (Rows{"b@x"}));
}

TEST_F(PickerSearchTest, AStoreAnswerAfterThePickerIsClearedIsDropped) {
  picker->searchOrganizationUserByString(std::string("ab"));
  picker->clearModel();
  DrainAll();
  EXPECT_TRUE(Found().empty());
  EXPECT_TRUE(rec_->named("searchUsers").empty());
  // The next search fills the list again.
  EXPECT_EQ(Search("ab"), (Rows{"4:Abby"}));
}

TEST_F(PickerSearchTest, SearchTextsLoseEmojiAndStopAtFiftyUnits) {
  struct Case {
    // The limit counts characters such as 张 as one unit, not as three bytes: 49 letters and one 张
    // make 50 units in 52 bytes, and the second 张 is dropped.
    std::string text, expected;
  } cases[] = {
      {"ab\xF0\x9F\x98\x80", "ab"},                  // an emoji removed
      {"\xF0\x9F\x98\x80", ""},                      // nothing left
      {std::string(60, 'a'), std::string(50, 'a')},  // 50 units
      {std::string(49, 'a') + "\xE5\xBC\xA0\xE5\xBC\xA0", std::string(49, 'a') + "\xE5\xBC\xA0"},
      {"li\xFF", "li"},  // a broken tail dropped
  };
  for (const Case& c : cases) EXPECT_EQ(orb::SelectContactModel::pickerSearchText(c.text), c.expected) << c.text;
  // The search cleans its text itself: with the emoji left in, no user would match.
  EXPECT_EQ(Search("ab\xF0\x9F\x98\x80"), (Rows{"4:Abby"}));
  rec_->clear();
  EXPECT_TRUE(Search("\xF0\x9F\x98\x80").empty());  // as no text: the search is cleared
  EXPECT_EQ(rec_->get(), (std::vector<PickerCall>{{"searchUsers", false, true}}));
}

TEST_F(PickerSearchTest, RosterSearchTakesEachPersonOnceWhateverTheFlag) {
  auto anna = Entry("a@x", "Anna", "anna");
  // A separate object with the same jid and name, so comparing pointers would not reveal the
  // repeat.
  auto annaAgain = Entry("a@x", "Anna", "anna");
  picker->seedSections({{"A", {anna}}, {"B", {Entry("b@x", "Bob", "bob"), annaAgain}}});
  for (bool allowRepeat : {false, true}) {
    picker->searchContactsByString(std::string("an"), allowRepeat);
    DrainAll();
    EXPECT_EQ(Found(), (Rows{"a@x"})) << allowRepeat;
  }
  picker->searchContactsByString(std::string("o"), false);
  DrainAll();
  EXPECT_EQ(Found(), (Rows{"b@x"}));
  picker->searchContactsByString(std::nullopt, false);
  DrainAll();
  EXPECT_TRUE(Found().empty());
  // Two searches for "an", one for "o" and one without text: clearing also reports its end.
  EXPECT_EQ(rec_->named("searchEnd").size(), 4u);
}

// Anna and Bob share a number; the sections are walked in their order, so Anna in A wins over Bob
// in B.
TEST_F(PickerSearchTest, NumberLookUpTakesTheFirstEntryOfThatNumber) {
  picker->seedSections(
      {{"A", {Entry("a@x", "Anna", "anna", "0512100000009")}},
       {"B", {Entry("b@x", "Bob", "bob", "0512100000009"), Entry("c@x", "Cy", "cy", "0512100000010")}}});
  picker->queryLocalContactInfoByE164("0512100000009");
  DrainAll();
  EXPECT_EQ(Found(), (Rows{"a@x"}));
  picker->queryLocalContactInfoByE164("0512100000010");
  DrainAll();
  EXPECT_EQ(Found(), (Rows{"c@x"}));
  // An unknown number must empty the list, not leave Cy from the look-up before, and it still
  // reports its end.
  picker->queryLocalContactInfoByE164("0512100009999");
  DrainAll();
  EXPECT_TRUE(Found().empty());
  EXPECT_EQ(rec_->named("searchEnd").size(), 3u);
}

TEST_F(PickerSearchTest, PlatformTextPagesContinueForTheSameTextAndRestartForAnother) {
  ClearPosted();
  picker->queryUsersInOrganizationWithString("li");
  DrainAll();
  EXPECT_TRUE(ExpectTextPage(std::string("username: \"") + kLoginE164 + "\" str: \"li\" startrow: 0 pagesize: 6"));
  // A page brought 4 entries and left 2 members of the meeting out.
  picker->appendSearchEntries(4);
  picker->setExistInMeetingMemberCount(2);
  picker->queryUsersInOrganizationWithString("li");
  DrainAll();
  EXPECT_TRUE(ExpectTextPage("str: \"li\" startrow: 6 pagesize: 6"));
  EXPECT_EQ(picker->searchedContactsArray().size(), 4u);
  // Another text drops the entries and the left-out count; otherwise its first page would start at
  // row 6.
  picker->queryUsersInOrganizationWithString("lin");
  DrainAll();
  EXPECT_TRUE(ExpectTextPage("str: \"lin\" startrow: 0 pagesize: 6"));
  EXPECT_TRUE(picker->searchedContactsArray().empty());
  EXPECT_EQ(State().existInMeetingMemberCount, 0u);
  EXPECT_EQ(State().searchUsersString, "lin");
  ExpectNothingPosted();
}

TEST_F(PickerSearchTest, PlatformNumberPagesAndTheTextCutAtACharacter) {
  ClearPosted();
  picker->queryUsersInOrganizationWithE164("0512100000001");
  DrainAll();
  EXPECT_TRUE(ExpectNumberPage("0512100000001", 0));
  // A full page of six with nobody left out, so the same number continues at row 6.
  picker->appendSearchEntries(6);
  picker->queryUsersInOrganizationWithE164("0512100000001");
  DrainAll();
  EXPECT_TRUE(ExpectNumberPage("0512100000001", 6));

  std::string text, cut;
  // Eleven characters are under the 50 unit limit, but their 33 bytes exceed 32. A cut at byte 32
  // would keep two bytes of the eleventh, so only ten characters, 30 bytes, are sent.
  for (int i = 0; i < 11; ++i) text += "\xE5\xBC\xA0";  // 33 bytes
  for (int i = 0; i < 10; ++i) cut += "\xE5\xBC\xA0";   // the whole characters within 32
  // Changing from a number to a text also starts at row 0, although six entries were held.
  picker->queryUsersInOrganizationWithString(text);
  DrainAll();
  EXPECT_TRUE(ExpectTextPage("str: \"" + cut + "\" startrow: 0 pagesize: 6"));
  ExpectNothingPosted();
}

}  // namespace pickertreetest
