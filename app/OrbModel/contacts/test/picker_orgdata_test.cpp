// The picker's directory data: the top of the tree from the account's cache
// and the store, the child sets built domain by domain, a node's children
// from the store (users before sub-nodes, depths, where they go), the user
// totals written back to the store, the descendant walks and the logout.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "mtlogtest/debug_log_capture.h"
#include "orb/store/contactoperation.h"
#include "picker_tree_fixture.h"

namespace pickertreetest {

// Holds the helpers the walk and store checks share; the directory itself is seeded by each test,
// so a test can change or empty the store midway.
class PickerOrgDataTest : public PickerTreeTest {
 protected:
  // Runs the walk and copies the scratch list in the same run() call. The result is sorted, so
  // tests don't depend on the visiting order. It does not clear the list first: a second Walk
  // needs ClearScratch() before it, or the earlier ids are still there.
  std::vector<std::string> Walk(uint64_t department, const std::string& domain) {
    std::vector<std::string> out;
    picker->run([&](orb::SelectContactModel& m) {
      // The cast holds only while the fixture's model really is a PickerProbe.
      auto& probe = static_cast<PickerProbe&>(m);
      probe.selectAllSubDepartmentsByParentDepartmentId(department, domain);
      out = probe.stateForTest().departmentIdArray;
    });
    // The lambda writes to out by reference, so the drain comes before out is first read.
    DrainAll();
    std::sort(out.begin(), out.end());
    return out;
  }
  // The users of the scratch lists clear them before each use.
  void ClearScratch() {
    picker->clearScratch();
    DrainAll();
  }
  // Reads the domain back from the store rather than from the picker's rows. The query asks for
  // domains with an empty parent, so a sub-domain such as DA would not be found. ADD_FAILURE does
  // not leave the function: the caller goes on with an empty record.
  orb::UserDomainData StoredTopDomain(const std::string& niid) {
    orb::UserDomainData root;
    root.niid = "";
    for (const auto& d : Select<orb::UserDomainData>(orb::kSelectUserDomainByParentNiid, root))
      if (d.niid == niid) return d;
    ADD_FAILURE() << "no stored domain " << niid;
    return {};
  }
};

TEST_F(PickerOrgDataTest, NoCacheFailsWithFalseAndLoadsNothing) {
  SeedDirectory();
  SetPersonalSetting("OrganizationCache", orb::PlistValue(false));
  // The capture has to start before LoadTop(), since the line looked for is logged during the
  // load, and Stop() comes before the text is read.
  mtlogtest::DebugLogCapture log(Home() + "/picker_orgdata_log.txt", {{"MDL_MTAPI_BS", "mtapi"}},
                                 [this] { DrainAll(); });
  LoadTop();
  log.Stop();
  EXPECT_NE(log.Text().find("SelectContactModel:haveOrganizationCache=0"), std::string::npos);
  EXPECT_EQ(log.Errors(), "");
  // The first flag tells the two failures apart: false here, where there is no cache, and true
  // when the cache is there but none of its domains is stored.
  EXPECT_EQ(rec_->get(), (std::vector<PickerCall>{{"fail", false, false}}));
  EXPECT_TRUE(picker->currentDataArray().empty());
  EXPECT_TRUE(State().organizationDictionary.empty());
}

// In the shown rows the digit is the node's kind: 0 public group, 1 group user, 2 domain, 3
// department, 4 department user.
TEST_F(PickerOrgDataTest, TopLevelFromTheCacheAndASecondCallOnlyTellsTheView) {
  SeedDirectory();
  LoadTop();
  // The listed groups, then the listed domains; "gone" is not in the store.
  EXPECT_EQ(PickerShown(), (Rows{"0:G", "0:H", "2:D"}));
  EXPECT_EQ(rec_->get(), (std::vector<PickerCall>{{"update", false, false}}));
  EXPECT_EQ(Names(State().organizationDictionary.at("Default")), (Rows{"0:G", "0:H", "2:D"}));

  rec_->clear();
  // With the store empty, the same three rows can only come from what the first load kept.
  EmptyTheStore();
  LoadTop();
  EXPECT_EQ(PickerShown(), (Rows{"0:G", "0:H", "2:D"}));
  EXPECT_EQ(rec_->get(), (std::vector<PickerCall>{{"update", false, false}}));
}

TEST_F(PickerOrgDataTest, NoListedDomainFailsWithTrueAndARetryListsTheGroupsOnce) {
  SeedDirectory();
  // "gone" has no record in the store, so the groups are found but no domain is.
  SetCache({"G", "H"}, {"gone"});
  LoadTop();
  EXPECT_EQ(rec_->get(), (std::vector<PickerCall>{{"fail", true, false}, {"update", false, false}}));
  EXPECT_EQ(PickerShown(), (Rows{"0:G", "0:H"}));
  // The incomplete top level is not kept under "Default". The second LoadTop() therefore starts
  // over, and it must replace the groups already shown: appending would give G, H, G, H.
  EXPECT_EQ(State().organizationDictionary.count("Default"), 0u);
  LoadTop();
  EXPECT_EQ(PickerShown(), (Rows{"0:G", "0:H"}));
}

TEST_F(PickerOrgDataTest, ChildSetsAndNamesAreBuiltDomainByDomain) {
  SeedDirectory();
  LoadTop();
  const auto& st = State();
  using Ids = std::set<std::string>;
  // Parent number 0 stands for the domain itself, so this set holds its top departments; the sets
  // below hold direct children only.
  EXPECT_EQ(st.departmentIdDictionary.at(orb::SelectContactModel::departmentKey("D", 0)), (Ids{"1", "2", "3"}));
  EXPECT_EQ(st.departmentIdDictionary.at(orb::SelectContactModel::departmentKey("D", 1)), (Ids{"11", "12"}));
  EXPECT_EQ(st.departmentIdDictionary.at(orb::SelectContactModel::departmentKey("D", 11)), (Ids{"111"}));
  EXPECT_EQ(st.departmentIdDictionary.at(orb::SelectContactModel::departmentKey("D", 12)), (Ids{"121"}));
  // A leaf has an empty set, not a missing one; at() would throw if the key were absent.
  EXPECT_TRUE(st.departmentIdDictionary.at(orb::SelectContactModel::departmentKey("D", 111)).empty());
  EXPECT_TRUE(st.departmentIdArray.empty());  // the build's walks leave the scratch list alone
  EXPECT_EQ(picker->getDepartmentNameWithUserDomainNiid("D", 111), std::optional<std::string>("d111"));
  EXPECT_EQ(picker->getDepartmentNameWithUserDomainNiid("D", 12), std::optional<std::string>("d12"));
  // The top departments' own names are not entered.
  EXPECT_FALSE(picker->getDepartmentNameWithUserDomainNiid("D", 1).has_value());
}

// Domain ids and department numbers of any length: "d1" with 12 and "d11"
// with 2 are two departments, each with its own name.
TEST_F(PickerOrgDataTest, DepartmentKeysOfDomainsOfAnyLengthStayApart) {
  StoreDomain(Domain("d1", "Dom", "", 1));
  StoreDomain(Domain("d11", "Dom Eleven", "", 2));
  // Domain id and number simply joined would give "d112" for both "d1" with 12 and "d11" with 2,
  // and one name would overwrite the other.
  StoreDepartments({Department("d1", 1, 0, "One", 2), Department("d1", 12, 1, "Twelve", 3),
                    Department("d11", 1, 0, "Uno", 4), Department("d11", 2, 1, "Two", 5)});
  SetCache({}, {"d1", "d11"});
  LoadTop();
  EXPECT_EQ(State().departmentNameDictionary.count(orb::SelectContactModel::departmentKey("d1", 12)), 1u);
  EXPECT_EQ(picker->getDepartmentNameWithUserDomainNiid("d1", 12), std::optional<std::string>("Twelve"));
  EXPECT_EQ(picker->getDepartmentNameWithUserDomainNiid("d11", 2), std::optional<std::string>("Two"));
  EXPECT_FALSE(picker->getDepartmentNameWithUserDomainNiid("d1", 99).has_value());
}

TEST_F(PickerOrgDataTest, DomainShowsItsSubDomainsThenItsTopDepartmentsWithTheirDepths) {
  SeedDirectory();
  LoadTop();
  rec_->clear();
  Expand("D");  // the last row: the children are appended
  EXPECT_EQ(PickerShown(), (Rows{"0:G", "0:H", "2:D", "2:DA", "2:DB", "3:d1", "3:d2", "3:d3"}));
  // Sub-domains one level deeper; a top domain's departments keep theirs.
  EXPECT_EQ(Depths(), (std::vector<uint64_t>{0, 0, 0, 1, 1, 0, 0, 0}));
  EXPECT_EQ(rec_->named("update").size(), 1u);
  // The list kept under the domain's niid holds its direct children alone, in the order shown.
  EXPECT_EQ(Names(State().organizationDictionary.at("D")), (Rows{"2:DA", "2:DB", "3:d1", "3:d2", "3:d3"}));
}

TEST_F(PickerOrgDataTest, SubDomainDepartmentsGoOneLevelBelowIt) {
  SeedDirectory();
  LoadTop();
  Expand("D");
  Expand("DA");
  EXPECT_EQ(PickerShown(), (Rows{"0:G", "0:H", "2:D", "2:DA", "3:e1", "2:DB", "3:d1", "3:d2", "3:d3"}));
  // Row 4 is e1, between DA and DB. DA has depth 1, so e1 gets 2, whereas d1, directly under the
  // top domain D, keeps 0.
  EXPECT_EQ(Depths()[4], 2u);
}

TEST_F(PickerOrgDataTest, DepartmentShowsItsUsersBeforeItsSubDepartmentsOneLevelDeeper) {
  SeedDirectory();
  LoadTop();
  Expand("D");
  Expand("d1");
  EXPECT_EQ(PickerShown(),
            (Rows{"0:G", "0:H", "2:D", "2:DA", "2:DB", "3:d1", "4:u1", "4:u2", "3:d11", "3:d12", "3:d2", "3:d3"}));
  Expand("d11");  // depth 1: its rows get 2
  const Rows shown = PickerShown();
  // The position is looked up after the expand, because opening d1 has already pushed rows in
  // above d11.
  const int64_t at = IndexOf("d11");
  EXPECT_EQ((Rows{shown.begin() + at, shown.begin() + at + 3}), (Rows{"3:d11", "4:u3", "3:d111"}));
  const auto depths = Depths();
  EXPECT_EQ(depths[static_cast<size_t>(at)], 1u);
  EXPECT_EQ(depths[static_cast<size_t>(at) + 1], 2u);
  EXPECT_EQ(depths[static_cast<size_t>(at) + 2], 2u);
  // Departments are kept under departmentKey, not under a bare niid. Opening d11 afterwards added
  // rows to the view but left this list with d1's four direct children.
  EXPECT_EQ(Names(State().organizationDictionary.at(orb::SelectContactModel::departmentKey("D", 1))), (Rows{"4:u1", "4:u2", "3:d11", "3:d12"}));
}

TEST_F(PickerOrgDataTest, PublicGroupShowsItsUsersThenItsSubGroups) {
  SeedDirectory();
  LoadTop();
  Expand("G");
  // The four children go in directly below G and so ahead of H; users and sub-groups share depth
  // 1.
  EXPECT_EQ(PickerShown(), (Rows{"0:G", "1:g1", "1:g2", "0:G1", "0:G2", "0:H", "2:D"}));
  EXPECT_EQ(Depths(), (std::vector<uint64_t>{0, 1, 1, 1, 1, 0, 0}));
}

TEST_F(PickerOrgDataTest, ANodeWithoutChildrenInsertsNothing) {
  SeedDirectory();
  LoadTop();
  Expand("H");
  EXPECT_EQ(PickerShown(), (Rows{"0:G", "0:H", "2:D"}));
  // No empty list is kept for a node without children.
  EXPECT_EQ(State().organizationDictionary.count("H"), 0u);
}

TEST_F(PickerOrgDataTest, TotalsOverTheStoredSubTreesAreWrittenBack) {
  SeedDirectory();
  LoadTop();
  Expand("D");
  const auto& st = State();
  // Finds a shown row by name, with substr(2) cutting off the kind digit and the colon. An unknown
  // name gives a null pointer, which the checks below dereference, so the row has to be on show.
  auto row = [&](const std::string& name) {
    for (const auto& r : st.currentDataArray)
      if (Names({r})[0].substr(2) == name) return r;
    return orb::OrganizationDataPtr();
  };
  EXPECT_EQ(row("G")->publicGroup()->userCount, 2u);  // its own users only
  EXPECT_EQ(row("D")->userDomain()->userCount, 15u);  // 10 + 2 + 3
  // Five counts are added: d1 itself and its four descendants 11, 12, 111 and 121.
  EXPECT_EQ(row("d1")->department()->userCount, 8u);  // 4 + 2 + 0 + 1 + 1
  EXPECT_EQ(row("d2")->department()->userCount, 1u);
  EXPECT_EQ(row("D")->userDomain()->isQueried.value_or(0), 1);
  // Checks the store's own record, since the row in memory could be right without having been
  // written back.
  const orb::UserDomainData stored = StoredTopDomain("D");
  EXPECT_EQ(stored.userCount, 15u);
  EXPECT_EQ(stored.isQueried.value_or(0), 1);
  // A node already totalled is not counted again.
  Collapse("D");
  // Adding the parts again onto the saved 15 would make the total grow with every opening.
  Expand("D");
  EXPECT_EQ(row("D")->userDomain()->userCount, 15u);
}

TEST_F(PickerOrgDataTest, DepartmentWalkListsEveryDescendantFirstTimeAndFromTheCache) {
  SeedDirectory();
  // Sorted as strings, so "111" comes before "12". The starting department 1 is not in its own
  // list.
  const std::vector<std::string> all{"11", "111", "12", "121"};
  EXPECT_EQ(Walk(1, "D"), all);  // from the store
  EXPECT_EQ(State().departmentIdDictionary.at(orb::SelectContactModel::departmentKey("D", 1)), (std::set<std::string>{"11", "12"}));
  ClearScratch();
  // From here on the walk can only use the child sets the first one left behind.
  EmptyTheStore();
  EXPECT_EQ(Walk(1, "D"), all);  // from the child sets
  ClearScratch();
  EXPECT_TRUE(Walk(3, "D").empty());
}

TEST_F(PickerOrgDataTest, PublicGroupWalkListsItsSubGroups) {
  SeedDirectory();
  // Adds a third level, so a walk that stopped at G's direct sub-groups would miss G11.
  StoreGroup(Group("G11", "G11", "G1", 30));
  std::vector<std::string> out;
  picker->run([&](orb::SelectContactModel& m) {
    m.selectAllSubPublicGroupsByParentNiid("G");
    out = m.stateForTest().publicGroupNiidArray;
  });
  DrainAll();
  std::sort(out.begin(), out.end());
  EXPECT_EQ(out, (std::vector<std::string>{"G1", "G11", "G2"}));
}

TEST_F(PickerOrgDataTest, AWalkOverALoopEnds) {
  // Department 1 has 2 as its parent and 2 has 1. The walk from 1 lists 2 and must not enter 1
  // again, or it would never end.
  StoreDepartments({Department("L", 1, 2, "a", 1), Department("L", 2, 1, "b", 2)});
  EXPECT_EQ(Walk(1, "L"), (std::vector<std::string>{"2"}));
}

TEST_F(PickerOrgDataTest, LastRowOfAnOpenDepartmentFollowsItsOpenLastChild) {
  SeedDirectory();
  LoadTop();
  Expand("D");
  Expand("d1");
  Expand("d12");
  Expand("d121");
  std::string last, plain;
  picker->run([&](orb::SelectContactModel& m) {
    for (const auto& r : m.stateForTest().currentDataArray) {
      const std::string n = Names({r})[0];
      // Whole names are compared, so "3:d11" and "3:d12" are not taken for d1.
      if (n == "3:d1") last = Names({m.getLastOrganizationDataInDepartment(r)})[0];
      if (n == "3:d2") plain = Names({m.getLastOrganizationDataInDepartment(r)})[0];
    }
  });
  DrainAll();
  // The chain runs from d1 to its last child d12, on to d121 and to that one's user u5, all of
  // them open.
  EXPECT_EQ(last, "4:u5");
  EXPECT_EQ(plain, "3:d2");  // nothing shown below it
}

TEST_F(PickerOrgDataTest, LogoutEmptiesEveryCacheAndResetsTheLimit) {
  SeedDirectory();
  LoadTop();
  Expand("D");
  Expand("d1");
  // Gives the logout a chosen contact to remove; otherwise the check on selectedContactDictionary
  // would prove nothing.
  picker->selectInDictionary("niid-u1@orb");
  rec_->clear();
  picker->clearModelWithLogout();
  const auto& st = State();
  EXPECT_EQ(st.maxSelectContactCount, 192u);
  EXPECT_EQ(st.selectRow, 0);
  EXPECT_TRUE(st.currentDataArray.empty());
  EXPECT_TRUE(st.organizationDictionary.empty());
  EXPECT_TRUE(st.departmentIdDictionary.empty());
  EXPECT_TRUE(st.departmentNameDictionary.empty());
  EXPECT_TRUE(st.publicGroupNiidDictionary.empty());
  EXPECT_TRUE(st.selectedContactDictionary.empty());
  EXPECT_TRUE(st.searchedContactsArray.empty());
  EXPECT_FALSE(picker->getDepartmentNameWithUserDomainNiid("D", 11).has_value());
  // Exactly two notices, in this order: the tree's, then the selection's.
  EXPECT_EQ(rec_->get(), (std::vector<PickerCall>{{"update", true, false}, {"selected", false, false}}));
  // The next load reads the cache again.
  LoadTop();
  EXPECT_EQ(PickerShown(), (Rows{"0:G", "0:H", "2:D"}));
}

TEST_F(PickerOrgDataTest, StoreAnswersOfTheAccountThatLeftAreDropped) {
  SeedDirectory();
  LoadTop();
  const int64_t at = IndexOf("D");
  // No drain between the selection and the logout: the answer for D has to arrive after the state
  // was emptied. Draining earlier would test an ordinary expand instead.
  picker->selectOrganizationData(picker->currentDataArray()[static_cast<size_t>(at)], at);
  picker->clearModelWithLogout();
  DrainAll();
  EXPECT_TRUE(picker->currentDataArray().empty());
  EXPECT_TRUE(State().organizationDictionary.empty());
}

}  // namespace pickertreetest
