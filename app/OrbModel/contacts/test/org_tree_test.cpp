// The organization tree: expanding a node from the store (the chained
// queries and where their rows go), the kept rows on collapse and the next
// expansion, collapsing each kind of node, and the user totals of the
// shown nodes over their stored sub-trees.

#include <gtest/gtest.h>

#include "org_tree_fixture.h"
#include "orb/store/contactoperation.h"

namespace orgtreetest {
namespace {

using orb::OrganizationRows;
using Rows = std::vector<std::string>;

class OrgTreeBrowseTest : public OrgTreeTest {
 protected:
  // The store: public group G (users u1, u2; sub-groups S1 (user s1a), S2);
  // user domain D (sub-domains D1, D2; top departments d1, d2, d3 of D;
  // D1's department e1 with its sub-department e2 and user e1u).
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OrgTreeTest::SetUp());
    StoreGroup(Group("G", "G", "", 1, 2));
    StoreGroup(Group("S1", "S1", "G", 2, 1));
    StoreGroup(Group("S2", "S2", "G", 3, 0));
    StoreUsers({User("u1@orb", "u1", 4, "G"), User("u2@orb", "u2", 5, "G"), User("s1a@orb", "s1a", 6, "S1")});
    StoreDomain(Domain("D", "D", "", 7, 1));
    StoreDomain(Domain("D1", "D1", "D", 8, 2));
    StoreDomain(Domain("D2", "D2", "D", 9, 3));
    StoreDepartments({Department("D", 1, 0, "d1", 10, 4), Department("D", 2, 0, "d2", 11),
                      Department("D", 3, 0, "d3", 12), Department("D1", 1, 0, "e1", 13, 5),
                      Department("D1", 2, 1, "e2", 14, 6)});
    StoreUsers({User("e1u@orb", "e1u", 15, "", "D1", 1)});
    group_ = GroupRow(Group("G", "G", "", 1, 2));
    domain_ = DomainRow(Domain("D", "D", "", 7, 1));
    ShowTop({group_, domain_});
    updates_->store(0);
  }
  void Expand(const orb::OrganizationDataPtr& row) {
    const auto shown = org->currentDataArray();
    const auto at = std::find(shown.begin(), shown.end(), row);
    ASSERT_NE(at, shown.end());
    org->selectOrganizationData(row, at - shown.begin());
    DrainAll();
  }
  void Collapse(const orb::OrganizationDataPtr& row) {
    const auto shown = org->currentDataArray();
    const auto at = std::find(shown.begin(), shown.end(), row);
    ASSERT_NE(at, shown.end());
    org->deselectOrganizationData(row, at - shown.begin());
    DrainAll();
  }
  orb::OrganizationDataPtr ShownRow(const std::string& name) {
    for (const auto& r : org->currentDataArray()) {
      const auto names = Names({r});
      if (names[0].substr(names[0].find(':') + 1) == name) return r;
    }
    ADD_FAILURE() << "no row " << name;
    return nullptr;
  }
  void EmptyStore() {
    for (int32_t type : {orb::kDeleteAllPublicGroup, orb::kDeleteAllUserDomain, orb::kDeleteAllDepartment,
                         orb::kDeleteAllOrganizationUser})
      Store(type, std::monostate{});
  }

  orb::OrganizationDataPtr group_, domain_;
};

TEST_F(OrgTreeBrowseTest, PublicGroupShowsItsUsersBeforeItsSubGroupsOneLevelDeeper) {
  Expand(group_);
  EXPECT_EQ(Shown(), (Rows{"0:G", "1:u1", "1:u2", "0:S1", "0:S2", "2:D"}));
  const auto shown = org->currentDataArray();
  for (size_t i = 1; i <= 4; ++i) {
    const uint64_t level = shown[i]->user() ? shown[i]->user()->leadingNumber : shown[i]->publicGroup()->leadingNumber;
    EXPECT_EQ(level, 1u) << i;
  }
  // One reload per half of the expansion.
  EXPECT_EQ(updates_->load(), 2);
  // The kept children of G: its users and sub-groups, in that order.
  EXPECT_EQ(Names(org->organizationDictionary().at("G")), (Rows{"1:u1", "1:u2", "0:S1", "0:S2"}));
}

TEST_F(OrgTreeBrowseTest, UserDomainShowsItsTwoSubDomainsThenItsThreeDepartments) {
  Expand(domain_);
  EXPECT_EQ(Shown(), (Rows{"0:G", "2:D", "2:D1", "2:D2", "3:d1", "3:d2", "3:d3"}));
  const auto shown = org->currentDataArray();
  // A top-level domain's departments stay at level 0 and carry its name as path.
  EXPECT_EQ(shown[2]->userDomain()->leadingNumber, 1u);
  EXPECT_EQ(shown[4]->department()->leadingNumber, 0u);
  EXPECT_EQ(shown[4]->department()->parentName, "D");
}

TEST_F(OrgTreeBrowseTest, TopDepartmentsShowInTheDownloadsOrderWhateverTheStoresOrder) {
  EmptyStore();
  StoreDomain(Domain("D", "D", "", 7));
  StoreDepartments({Department("D", 30, 0, "c", 3), Department("D", 10, 0, "a", 1), Department("D", 20, 0, "b", 2)});
  Expand(domain_);
  EXPECT_EQ(Shown(), (Rows{"0:G", "2:D", "3:a", "3:b", "3:c"}));
}

TEST_F(OrgTreeBrowseTest, DepartmentShowsItsUsersThenItsSubDepartmentsWithTheirPath) {
  Expand(domain_);
  Expand(ShownRow("D1"));
  EXPECT_EQ(Shown(), (Rows{"0:G", "2:D", "2:D1", "3:e1", "2:D2", "3:d1", "3:d2", "3:d3"}));
  auto e1 = ShownRow("e1");
  EXPECT_EQ(e1->department()->leadingNumber, 2u);
  Expand(e1);
  EXPECT_EQ(Shown(), (Rows{"0:G", "2:D", "2:D1", "3:e1", "4:e1u", "3:e2", "2:D2", "3:d1", "3:d2", "3:d3"}));
  auto e2 = ShownRow("e2");
  EXPECT_EQ(e2->department()->leadingNumber, 3u);
  EXPECT_EQ(e2->department()->parentName, "D1/e1");
  EXPECT_EQ(ShownRow("e1u")->user()->leadingNumber, 3u);
}

TEST_F(OrgTreeBrowseTest, ExpandingTheLastRowAppendsItsChildrenInOrder) {
  StoreUsers({User("d3a@orb", "d3a", 20, "", "D", 3), User("d3b@orb", "d3b", 21, "", "D", 3)});
  Expand(domain_);
  Expand(ShownRow("d3"));
  EXPECT_EQ(Shown(), (Rows{"0:G", "2:D", "2:D1", "2:D2", "3:d1", "3:d2", "3:d3", "4:d3a", "4:d3b"}));
}

TEST_F(OrgTreeBrowseTest, CollapseKeepsTheRowsAndTheNextExpansionRestoresThemWithoutTheStore) {
  Expand(domain_);
  Expand(ShownRow("D1"));
  Expand(ShownRow("e1"));
  ShownRow("e1")->department()->isOpen = true;
  const Rows open = Shown();
  Collapse(domain_);
  EXPECT_EQ(Shown(), (Rows{"0:G", "2:D"}));
  EmptyStore();
  Expand(domain_);
  EXPECT_EQ(Shown(), open);
}

TEST_F(OrgTreeBrowseTest, KeptChildrenComeBackInTheirOrderAndANewArrayIsIgnoredForUsersAndDomains) {
  Expand(group_);
  Collapse(group_);
  auto stray = std::make_shared<orb::OrganizationUserData>(User("x@orb", "x", 99, "G"));
  org->setSelectRow(0);
  org->addPubicGroupArray(orb::OrganizationRecords{stray}, group_->data, 1);
  DrainAll();
  EXPECT_EQ(Shown(), (Rows{"0:G", "1:u1", "1:u2", "0:S1", "0:S2", "2:D"}));
  EXPECT_EQ(Names(org->organizationDictionary().at("G")), (Rows{"1:u1", "1:u2", "0:S1", "0:S2"}));
  // A new group for a kept list is inserted after the kept rows, once.
  auto s3 = std::make_shared<orb::PublicGroupData>(Group("S3", "S3", "G", 30));
  org->addPubicGroupArray(orb::OrganizationRecords{s3, s3}, group_->data, 0);
  DrainAll();
  EXPECT_EQ(Shown(), (Rows{"0:G", "1:u1", "1:u2", "0:S1", "0:S2", "0:S3", "2:D"}));
  EXPECT_EQ(Names(org->organizationDictionary().at("G")), (Rows{"1:u1", "1:u2", "0:S1", "0:S2", "0:S3"}));
  EXPECT_EQ(s3->leadingNumber, 1u);
}

TEST_F(OrgTreeBrowseTest, CollapsingTheLastTopLevelDomainRemovesEveryRowAfterIt) {
  Expand(domain_);
  Expand(ShownRow("D1"));
  Collapse(domain_);
  EXPECT_EQ(Shown(), (Rows{"0:G", "2:D"}));
  EXPECT_EQ(Names(org->organizationDictionary().at("D")), (Rows{"2:D1", "3:e1", "2:D2", "3:d1", "3:d2", "3:d3"}));
}

TEST_F(OrgTreeBrowseTest, CollapsingASubDomainEndsAtItsSiblingOrAtItsParentsFirstDepartment) {
  Expand(domain_);
  Expand(ShownRow("D1"));
  Expand(ShownRow("D2"));  // nothing below D2
  Collapse(ShownRow("D1"));
  EXPECT_EQ(Shown(), (Rows{"0:G", "2:D", "2:D1", "2:D2", "3:d1", "3:d2", "3:d3"}));
  EXPECT_EQ(Names(org->organizationDictionary().at("D1")), (Rows{"3:e1"}));
}

TEST_F(OrgTreeBrowseTest, CollapsingASubDomainThatNothingOutsideFollowsRemovesItsPartToTheEnd) {
  // D holds only D1 now (no sibling, no department of D after it): D1's
  // part runs to the end of the list.
  EmptyStore();
  StoreDomain(Domain("D", "D", "", 7));
  StoreDomain(Domain("D1", "D1", "D", 8));
  StoreDomain(Domain("DX", "DX", "D1", 9));
  StoreDepartments({Department("D1", 1, 0, "e1", 10), Department("DX", 1, 0, "f1", 11)});
  StoreUsers({User("f1u@orb", "f1u", 12, "", "DX", 1)});
  Expand(domain_);
  Expand(ShownRow("D1"));
  Expand(ShownRow("DX"));
  Expand(ShownRow("f1"));
  EXPECT_EQ(Shown(), (Rows{"0:G", "2:D", "2:D1", "2:DX", "3:f1", "4:f1u", "3:e1"}));
  Collapse(ShownRow("D1"));
  EXPECT_EQ(Shown(), (Rows{"0:G", "2:D", "2:D1"}));
  // Its nested domain's rows are kept with it and come back.
  Expand(ShownRow("D1"));
  EXPECT_EQ(Shown(), (Rows{"0:G", "2:D", "2:D1", "2:DX", "3:f1", "4:f1u", "3:e1"}));
}

TEST_F(OrgTreeBrowseTest, CollapsingADepartmentWhoseLastChildIsOpenRemovesTheRowsInsideThatChild) {
  Expand(domain_);
  Expand(ShownRow("D1"));
  Expand(ShownRow("e1"));
  auto e2 = ShownRow("e2");
  // e2 gets a user of its own, shown below it.
  StoreUsers({User("e2u@orb", "e2u", 16, "", "D1", 2)});
  Expand(e2);
  e2->department()->isOpen = true;
  EXPECT_EQ(Shown(), (Rows{"0:G", "2:D", "2:D1", "3:e1", "4:e1u", "3:e2", "4:e2u", "2:D2", "3:d1", "3:d2", "3:d3"}));
  EXPECT_EQ(org->getLastOrganizationDataInDepartment(ShownRow("e1")), ShownRow("e2u"));
  Collapse(ShownRow("e1"));
  EXPECT_EQ(Shown(), (Rows{"0:G", "2:D", "2:D1", "3:e1", "2:D2", "3:d1", "3:d2", "3:d3"}));
}

TEST_F(OrgTreeBrowseTest, CollapsingAGroupWhoseLastSubGroupIsOpenTakesThatSubGroupsRowsAlong) {
  StoreUsers({User("s2a@orb", "s2a", 30, "S2")});
  Expand(group_);
  auto s2 = ShownRow("S2");
  Expand(s2);
  s2->publicGroup()->isOpen = true;
  EXPECT_EQ(Shown(), (Rows{"0:G", "1:u1", "1:u2", "0:S1", "0:S2", "1:s2a", "2:D"}));
  Collapse(group_);
  EXPECT_EQ(Shown(), (Rows{"0:G", "2:D"}));
  Expand(group_);
  EXPECT_EQ(Shown(), (Rows{"0:G", "1:u1", "1:u2", "0:S1", "0:S2", "1:s2a", "2:D"}));
}

TEST_F(OrgTreeBrowseTest, CollapseOfANodeWithoutKeptChildrenOrOfAnUnknownRowRemovesNothing) {
  Expand(group_);
  const Rows before = Shown();
  updates_->store(0);
  Collapse(ShownRow("S2"));  // never expanded
  org->deselectOrganizationData(ShownRow("S1"), 99);  // an index past the list
  org->deselectOrganizationData(orb::OrganizationData::marker(), 1);
  DrainAll();
  EXPECT_EQ(Shown(), before);
  EXPECT_EQ(updates_->load(), 3);  // the view is told every time
}

TEST_F(OrgTreeBrowseTest, EnteringANodeShowsItsKeptChildrenAndGoingBackShowsTheEntrysOwn) {
  Expand(group_);
  Collapse(group_);
  org->jumpToSubgroupWithOrganizationData(group_);
  updates_->store(0);
  org->selectOrganizationData(group_);
  DrainAll();
  EXPECT_EQ(Shown(), (Rows{"1:u1", "1:u2", "0:S1", "0:S2"}));
  EXPECT_EQ(updates_->load(), 1);
  org->jumpToSubgroupWithOrganizationData(ShownRow("S1"));
  org->selectFatherOrganizationByIndex(5);  // past the path: nothing
  DrainAll();
  EXPECT_EQ(org->subgroupArray().size(), 2u);
  EXPECT_EQ(Shown(), (Rows{"1:u1", "1:u2", "0:S1", "0:S2"}));
  org->setCurrentDataArray({});
  org->selectFatherOrganizationByIndex(0);
  DrainAll();
  EXPECT_EQ(org->subgroupArray().size(), 1u);
  EXPECT_EQ(Shown(), (Rows{"1:u1", "1:u2", "0:S1", "0:S2"}));
}

TEST_F(OrgTreeBrowseTest, AJumpToAFoundDepartmentResetsToTheTopAndPutsItOnThePath) {
  auto found = std::make_shared<orb::DepartmentData>(Department("D", 2, 0, "d2", 11));
  // Without a cached directory nothing happens.
  org->jumpToGlobalSearchDepartment(found);
  DrainAll();
  EXPECT_TRUE(org->subgroupArray().empty());
  SetPersonalSetting("OrganizationCache", orb::PlistValue(true));
  Expand(domain_);
  org->jumpToSubgroupWithOrganizationData(group_);
  org->jumpToGlobalSearchDepartment(found);
  DrainAll();
  EXPECT_EQ(Shown(), (Rows{"0:G", "2:D"}));
  const auto path = org->subgroupArray();
  ASSERT_EQ(path.size(), 1u);
  EXPECT_EQ(path[0]->type, 3);
  EXPECT_EQ(path[0]->department(), found);
}

TEST_F(OrgTreeBrowseTest, TotalsAddTheStoredSubTreeOnceAndStoreThem) {
  // G: 2 own users + S1's 1 (+ S2's 0); D: 1 + D1's 2 + D2's 3.
  org->selectUserCountByUserDomainNiid();
  DrainAll();
  EXPECT_EQ(group_->publicGroup()->userCount, 3u);
  EXPECT_EQ(group_->publicGroup()->isQueried, 1);
  EXPECT_EQ(domain_->userDomain()->userCount, 6u);
  auto storedGroups = Select<orb::PublicGroupData>(orb::kSelectPublicGroupByParentNiid, std::monostate{});
  ASSERT_FALSE(storedGroups.empty());
  EXPECT_EQ(storedGroups[0].userCount, 3u);
  // Rows already totalled change nothing and store nothing.
  EmptyStore();
  StoreGroup(Group("G", "G", "", 1, 2));
  StoreGroup(Group("S9", "S9", "G", 2, 50));
  org->selectUserCountByUserDomainNiid();
  DrainAll();
  EXPECT_EQ(group_->publicGroup()->userCount, 3u);
  storedGroups = Select<orb::PublicGroupData>(orb::kSelectPublicGroupByParentNiid, std::monostate{});
  ASSERT_FALSE(storedGroups.empty());
  EXPECT_EQ(storedGroups[0].userCount, 2u);
}

TEST_F(OrgTreeBrowseTest, TotalsOfADepartmentDescendEveryLevelAndSurviveALoopInTheParents) {
  Expand(domain_);
  Expand(ShownRow("D1"));
  // e1: 5 own + e2's 6; a department listing itself as its parent's child
  // (a loop in the platform's data) is counted once.
  auto e1 = ShownRow("e1");
  EXPECT_EQ(e1->department()->userCount, 11u);
  StoreDepartments({Department("D1", 7, 7, "loop", 20, 100)});
  auto loop = DepartmentRow(Department("D1", 7, 7, "loop", 20, 100));
  org->setCurrentDataArray({loop});
  org->selectUserCountByUserDomainNiid();
  DrainAll();
  EXPECT_EQ(loop->department()->userCount, 100u);
}

TEST_F(OrgTreeBrowseTest, TopLevelHeadCountAddsTheGroupsAndDomains) {
  Expand(group_);  // users shown too: they add nothing
  uint64_t expected = 10;
  for (const auto& r : org->currentDataArray()) {
    if (r->type == 0) expected += r->publicGroup()->userCount;
    if (r->type == 2) expected += r->userDomain()->userCount;
  }
  EXPECT_EQ(expected, 10u + 3u + 1u + 0u + 6u);  // G, S1, S2, D after their totals
  org->setOrganizationAllUserCount(10);
  org->getUserCountForVardenUser();
  DrainAll();
  EXPECT_EQ(org->organizationAllUserCount(), expected);
}

}  // namespace
}  // namespace orgtreetest

namespace orgtreetest {
namespace {

// The view works on copies of the rows: expanding or collapsing a copy acts
// on the model's node of the same key (at the row given, or where it stands
// now), and only the model's record changes its open flag.
TEST_F(OrgTreeBrowseTest, ACopiedRowExpandsAndCollapsesTheModelsNode) {
  const OrganizationRows copies = org->visibleRows();
  ASSERT_EQ(Names(copies), (Rows{"0:G", "2:D"}));
  ASSERT_NE(copies[1], org->currentDataArray()[1]);
  ASSERT_NE(copies[1]->userDomain(), org->currentDataArray()[1]->userDomain());
  org->selectOrganizationData(copies[1], 1);
  DrainAll();
  EXPECT_EQ(Shown(), (Rows{"0:G", "2:D", "2:D1", "2:D2", "3:d1", "3:d2", "3:d3"}));
  EXPECT_TRUE(org->currentDataArray()[1]->userDomain()->isOpen);
  EXPECT_FALSE(copies[1]->userDomain()->isOpen);

  // A stale row index (the group expanded first): the node is found by its key.
  org->selectOrganizationData(org->visibleRows()[0], 0);
  DrainAll();
  const OrganizationRows shown = org->visibleRows();
  ASSERT_EQ(Names(shown).front(), "0:G");
  ASSERT_EQ(Names(shown)[5], "2:D");
  org->deselectOrganizationData(copies[1], 1);
  DrainAll();
  EXPECT_EQ(Shown(), (Rows{"0:G", "1:u1", "1:u2", "0:S1", "0:S2", "2:D"}));
  EXPECT_FALSE(org->currentDataArray()[5]->userDomain()->isOpen);
  EXPECT_TRUE(org->currentDataArray()[0]->publicGroup()->isOpen);
}

}  // namespace
}  // namespace orgtreetest
