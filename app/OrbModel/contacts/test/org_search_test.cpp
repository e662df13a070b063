// The contacts tab's search over the stored users (text, full pinyin,
// initials), the chat rooms added to its section, the section readers, and
// the users chosen from the directory with their marks.

#include <gtest/gtest.h>

#include "org_tree_fixture.h"

namespace orgtreetest {
namespace {

using Rows = std::vector<std::string>;

// Stores three users for each test, runs the model's search over them and checks the sections, the
// flat list of found users and the arguments given to the search block. Search() queues the query
// and drains every queue, so the checks read a finished answer. Section() turns rows into
// "type:name" texts, where 3 is a department, 4 a user, 5 a chat room and a bare 6 the marker
// between users and rooms. The last tests fill the chosen list and the shown rows directly and
// check that their marks agree.
class OrgSearchTest : public OrgTreeTest {
 protected:
  void SetUp() override {
    // A fatal failure in the base SetUp only returns from that function. The wrapper stops here
    // too, so nothing below runs on a model that was not made.
    ASSERT_NO_FATAL_FAILURE(OrgTreeTest::SetUp());
    std::vector<orb::OrganizationUserData> users;
    // The keys as the download stores them.
    struct Person {
      const char* name;
      const char* pinyin;
      // Zora's initials are the whole name, so "z" finds both her and 张三 (zs), while "zs" finds 张三
      // alone.
      const char* initials;
    } people[] = {{"张三", "zhangsan", "zs"}, {"李四", "lisi", "ls"}, {"Zora", "zora", "zora"}};
    for (const Person& p : people) {
      // The size is read before the push, so the orders are 1, 2 and 3.
      auto u = User(std::string(p.name) + "@orb", p.name, users.size() + 1, "G");
      u.sortNamePinyin = p.pinyin;
      u.sortNamePinyinHead = p.initials;
      users.push_back(u);
    }
    StoreUsers(users);
  }
  void Search(const std::string& text) {
    org->queryOrganizationUserByString(text);
    DrainAll();
  }
  Rows Section(uint64_t i) { return Names(org->searchSectionsArrayBySectionIndex(i)); }
  void AddRoom(const std::string& name, const std::string& pinyin) {
    // The prefix keeps the room's first argument apart from its name, so a match has to come from
    // the name or the pinyin set below.
    auto room = Room("room-" + name, name);
    room->chatNamePinYin = pinyin;
    rooms_->addRoom(room);
  }
};

TEST_F(OrgSearchTest, UsersAreFoundByInitialsFullPinyinAndTextInOneSection) {
  struct Case {
    const char* text;
    Rows section;
  } cases[] = {{"zs", {"4:张三"}}, {"ZS", {"4:张三"}}, {"zhangsan", {"4:张三"}}, {"张", {"4:张三"}},
               {"z", {"4:张三", "4:Zora"}}};
  for (const Case& c : cases) {
    // The block's calls add up over a test. Clearing them lets each case expect exactly one, which
    // also shows that "ZS" after "zs" counts as a new text and is searched again.
    searches_->clear();
    Search(c.text);
    EXPECT_EQ(org->organizationSearchGroupArray(), std::vector<std::string>{"联系人"}) << c.text;
    EXPECT_EQ(Section(0), c.section) << c.text;
    EXPECT_EQ(org->searchUsersArray().size(), c.section.size()) << c.text;
    EXPECT_EQ(searches_->get(), std::vector<bool>{false}) << c.text;
  }
}

// The second query is dropped because its text is unchanged: the block has still run once and the
// first answer stays in place.
TEST_F(OrgSearchTest, TheSameTextTwiceSearchesOnce) {
  Search("zs");
  Search("zs");
  EXPECT_EQ(searches_->get(), std::vector<bool>{false});
  EXPECT_EQ(Section(0), Rows{"4:张三"});
}

TEST_F(OrgSearchTest, UsersThenAMarkerThenTheMatchingRooms) {
  AddRoom("zs team", "zsteam");
  AddRoom("other", "other");
  AddRoom("zs talk", "zstalk");
  Search("zs");
  EXPECT_EQ(org->organizationSearchGroupArray(), std::vector<std::string>{"联系人"});
  // The marker is a row of its own, so it shifts the indexes: user at 0, marker at 1, first room
  // at 2. The room "other" does not match and is left out.
  EXPECT_EQ(Section(0), (Rows{"4:张三", "6", "5:zs team", "5:zs talk"}));
  EXPECT_FALSE(org->getOrganizationSearchDatatBySectionIndex(0, 1)->chatroom());
  EXPECT_EQ(org->getOrganizationSearchDatatBySectionIndex(0, 2)->chatroom()->chatName, "zs team");
}

// With no user before the rooms there is no marker, and the rooms start at index 0. Rooms go into
// the section only, never into the list of found users.
TEST_F(OrgSearchTest, OnlyRoomsMakeTheSectionAlone) {
  AddRoom("qq group", "qqgroup");
  Search("qq");
  EXPECT_EQ(org->organizationSearchGroupArray(), std::vector<std::string>{"联系人"});
  EXPECT_EQ(Section(0), (Rows{"5:qq group"}));
  EXPECT_TRUE(org->searchUsersArray().empty());
}

TEST_F(OrgSearchTest, NothingFoundMakesNoSectionAndOneReport) {
  Search("xyz");
  EXPECT_TRUE(org->organizationSearchGroupArray().empty());
  EXPECT_EQ(searches_->get(), std::vector<bool>{false});
  // The readers answer empty out of range.
  EXPECT_TRUE(org->searchSectionsArrayBySectionIndex(0).empty());
  EXPECT_EQ(org->getOrganizationSearchDatatBySectionIndex(0, 0), nullptr);
  Search("zs");
  EXPECT_TRUE(org->searchSectionsArrayBySectionIndex(1).empty());  // index == number of sections
  // The section holds one row, so row 1 is the first index past its end.
  EXPECT_EQ(org->getOrganizationSearchDatatBySectionIndex(0, 1), nullptr);
  EXPECT_NE(org->getOrganizationSearchDatatBySectionIndex(0, 0), nullptr);
}

TEST_F(OrgSearchTest, ASearchReplacedBeforeItsAnswerReportsNothing) {
  org->queryOrganizationUserByString("z");
  // Both queries are queued before anything is drained. The answer to "z" would have brought Zora
  // as well, so the single row shows that only the later text was answered.
  org->queryOrganizationUserByString("zs");
  DrainAll();
  EXPECT_EQ(org->organizationSearchGroupArray(), std::vector<std::string>{"联系人"});
  EXPECT_EQ(Section(0), Rows{"4:张三"});
  EXPECT_EQ(searches_->get(), std::vector<bool>{false});
  // Cleared before its answer: nothing comes back either.
  org->queryOrganizationUserByString("ls");
  org->clearOrganizationSearchResult();
  DrainAll();
  EXPECT_TRUE(org->organizationSearchGroupArray().empty());
  EXPECT_EQ(org->searchString(), "");
  // The calls were not cleared in between, so this one call is still that of "zs".
  EXPECT_EQ(searches_->get().size(), 1u);
}

TEST_F(OrgSearchTest, ADepartmentSearchAddsItsSection) {
  StoreDepartments({Department("D", 1, 0, "Sales", 1), Department("D", 2, 0, "Dev", 2)});
  // The query is in lower case and only part of the name, yet it finds "Sales"; "Dev" stays out.
  org->selectDepartmentInOperation("sal");
  DrainAll();
  EXPECT_EQ(org->organizationSearchGroupArray(), std::vector<std::string>{"部门"});
  EXPECT_EQ(Section(0), Rows{"3:Sales"});
}

TEST_F(OrgSearchTest, APickerMarksTheChosenUsersAmongTheResults) {
  // The type is set before the search, since it decides whether the answer is built into sections
  // or only into the marked user list.
  org->setSelectUserType(1);
  // This is a separate object from the record the search loads from the store, so the mark below
  // cannot come from a shared pointer.
  auto chosen = std::make_shared<orb::OrganizationUserData>(User("张三@orb", "张三", 1, "G"));
  EXPECT_TRUE(org->addUserDataFromOrganizationMeetingUsersArrayByData(chosen, {}));
  Search("z");
  const auto found = org->searchUsersArray();
  ASSERT_EQ(found.size(), 2u);
  EXPECT_TRUE(found[0]->isSelected);
  EXPECT_FALSE(found[1]->isSelected);
  EXPECT_TRUE(org->organizationSearchGroupArray().empty()) << "a picker shows no sections";
  EXPECT_EQ(searches_->get(), std::vector<bool>{false});
}

TEST_F(OrgSearchTest, ChosenUsersAreKeptInStepWithTheTreeAndTheResults) {
  auto a = std::make_shared<orb::OrganizationUserData>(User("a@orb", "A", 1, "G"));
  // An equal record in another object: adding it is refused as a duplicate, and the refused object
  // must stay unmarked.
  auto again = std::make_shared<orb::OrganizationUserData>(User("a@orb", "A", 1, "G"));
  auto b = std::make_shared<orb::OrganizationUserData>(User("b@orb", "B", 2, "G"));
  EXPECT_TRUE(org->addUserDataFromOrganizationMeetingUsersArrayByData(a, {}));
  EXPECT_TRUE(a->isSelected);
  EXPECT_FALSE(org->addUserDataFromOrganizationMeetingUsersArrayByData(again, {}));
  EXPECT_FALSE(again->isSelected);
  EXPECT_TRUE(org->addUserDataFromOrganizationMeetingUsersArrayByData(b, {}));

  // The tree shows A's own record: it is marked, takes the chosen portrait
  // and takes A's place in the chosen list; B is not shown and stays.
  a->portrait64 = orb::Bytes{1, 2};
  // UserRow copies the record, so the row's user is a new object. The pointer comparison below
  // therefore proves that it replaced the chosen one. The group row beside it has no user, and the
  // pass has to get past it.
  auto shownA = UserRow(User("a@orb", "A", 1, "G"), true);
  org->setCurrentDataArray({GroupRow(Group("G", "G", "", 1)), shownA});
  org->changeOrganizationSelectedState();
  DrainAll();
  auto list = org->organizationMeetingUsersArray();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0], shownA->user());
  EXPECT_TRUE(shownA->user()->isSelected);
  EXPECT_EQ(shownA->user()->portrait64, (orb::Bytes{1, 2}));
  EXPECT_EQ(list[1], b);

  // The results follow the chosen list.
  auto foundA = std::make_shared<orb::OrganizationUserData>(User("a@orb", "A", 1, "G"));
  auto foundC = std::make_shared<orb::OrganizationUserData>(User("c@orb", "C", 3, "G"));
  // C starts out wrongly marked, so the pass must clear marks as well as set them.
  foundC->isSelected = true;
  org->setSearchUsersArray({foundA, foundC});
  org->changeSearchUsersSelectedState();
  DrainAll();
  EXPECT_TRUE(foundA->isSelected);
  EXPECT_FALSE(foundC->isSelected);

  // The object passed was never in the list, so the removal goes by the record and not by the
  // pointer. It also takes the mark off A's copies in the results and in the tree.
  org->deleteUserDataFromOrganizationMeetingUsersArrayByData(again);
  DrainAll();
  EXPECT_FALSE(foundA->isSelected);
  EXPECT_FALSE(shownA->user()->isSelected);
  ASSERT_EQ(org->organizationMeetingUsersArray().size(), 1u);
  org->clearSelectedMembers();
  DrainAll();
  EXPECT_FALSE(b->isSelected);
  EXPECT_TRUE(org->organizationMeetingUsersArray().empty());
}

TEST_F(OrgSearchTest, MembersChosenElsewhereAreTakenOver) {
  auto member = std::make_shared<orb::SelectedContactData>();
  member->contactData = Peer("m@orb", "M");
  member->contactData->niid = "niid-m";
  org->filtrateDataWithSelectedMember({member}, 2);
  DrainAll();
  EXPECT_EQ(org->selectUserType(), 2);
  const auto list = org->organizationMeetingUsersArray();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]->jid, "m@orb");
  EXPECT_EQ(list[0]->niid, "niid-m");
  // A member taken over enters the chosen list without the mark that adding a user one by one
  // sets.
  EXPECT_FALSE(list[0]->isSelected);
}

}  // namespace
}  // namespace orgtreetest
