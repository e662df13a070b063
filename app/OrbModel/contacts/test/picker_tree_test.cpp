// The picker's tree browsing: a collapse keeps exactly the rows shown below
// the node (nested expansions included) and the next expansion restores
// them without the store; collapsing each kind of node, the last top-level
// domain, a sub-domain with and without a following sibling, a department
// whose last child is open, and the open state the model keeps for the
// rows the window passes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "picker_tree_fixture.h"

namespace pickertreetest {

// Tests start with D expanded and no recorded calls. Rows read "type:name", with 0 for a public
// group, 1 for its user, 2 for a domain, 3 for a department and 4 for its user. The list is flat:
// a node's children follow it directly, so a collapse has to work out where the node's part ends.
class PickerTreeBrowseTest : public PickerTreeTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(PickerTreeTest::SetUp());
    // The order matters: the directory must be stored before the top level loads, and D must be
    // shown before it can be expanded by name.
    SeedDirectory();
    LoadTop();
    Expand("D");
    rec_->clear();
  }
  // Reads the model's current snapshot, not a row the test held earlier; a user row has no open
  // state and gives false.
  bool ShownOpen(const std::string& name) {
    const auto row = picker->currentDataArray()[static_cast<size_t>(IndexOf(name))];
    if (auto d = row->department()) return d->isOpen;
    if (auto d = row->userDomain()) return d->isOpen;
    if (auto g = row->publicGroup()) return g->isOpen;
    return false;
  }
};

TEST_F(PickerTreeBrowseTest, ReExpandedDepartmentRestoresItsOpenSubTreesWithoutTheStore) {
  Expand("d1");
  Expand("d11");
  Expand("d111");
  const Rows before = PickerShown();
  EXPECT_EQ(before, (Rows{"0:G", "0:H", "2:D", "2:DA", "2:DB", "3:d1", "4:u1", "4:u2", "3:d11", "4:u3", "3:d111",
                          "4:u4", "3:d12", "3:d2", "3:d3"}));
  Collapse("d1");
  EXPECT_EQ(PickerShown(), (Rows{"0:G", "0:H", "2:D", "2:DA", "2:DB", "3:d1", "3:d2", "3:d3"}));
  // The collapse keeps all seven rows below d1 as one flat list under d1's key, the nested ones
  // included.
  EXPECT_EQ(Names(State().organizationDictionary.at(orb::SelectContactModel::departmentKey("D", 1))),
            (Rows{"4:u1", "4:u2", "3:d11", "4:u3", "3:d111", "4:u4", "3:d12"}));
  // With the store empty, the rows can come back only from the kept list.
  EmptyTheStore();
  rec_->clear();
  Expand("d1");
  EXPECT_EQ(PickerShown(), before);
  EXPECT_EQ(rec_->named("update").size(), 1u);
  EXPECT_TRUE(ShownOpen("d11"));
}

// No top-level row follows D, so its part runs to the end of the list.
TEST_F(PickerTreeBrowseTest, CollapsingTheLastTopDomainRemovesEverythingAfterIt) {
  Expand("d1");
  Expand("DA");
  Collapse("D");
  EXPECT_EQ(PickerShown(), (Rows{"0:G", "0:H", "2:D"}));
  EXPECT_FALSE(ShownOpen("D"));
  EXPECT_EQ(rec_->named("update").back().a, false);
  // DA and d1 come back open with their children; d11 stays closed because it was never expanded.
  Expand("D");
  EXPECT_EQ(PickerShown(), (Rows{"0:G", "0:H", "2:D", "2:DA", "3:e1", "2:DB", "3:d1", "4:u1", "4:u2", "3:d11", "3:d12",
                                 "3:d2", "3:d3"}));
}

TEST_F(PickerTreeBrowseTest, SubDomainPartEndsAtItsSiblingOrItsParentsTopDepartment) {
  Expand("DA");
  Collapse("DA");  // ends before DB, a domain of the same parent
  EXPECT_EQ(PickerShown(), (Rows{"0:G", "0:H", "2:D", "2:DA", "2:DB", "3:d1", "3:d2", "3:d3"}));
  // Had the part run past DB, the kept list would hold DB and D's departments as well.
  EXPECT_EQ(Names(State().organizationDictionary.at("DA")), (Rows{"3:e1"}));
  // DB has no department in the seeded directory; f1 gives it a row to show and remove.
  StoreDepartments({Department("DB", 7, 0, "f1", 40)});
  Expand("DB");
  EXPECT_EQ(PickerShown(), (Rows{"0:G", "0:H", "2:D", "2:DA", "2:DB", "3:f1", "3:d1", "3:d2", "3:d3"}));
  Collapse("DB");  // ends before d1, a top department of D
  EXPECT_EQ(PickerShown(), (Rows{"0:G", "0:H", "2:D", "2:DA", "2:DB", "3:d1", "3:d2", "3:d3"}));
}

// The part of d1 must reach past d12 and d121 to u5 and stop at d2. Stopping after d12, its last
// direct child, would leave d121 and u5 behind.
TEST_F(PickerTreeBrowseTest, DepartmentWhoseLastChildIsOpenTakesThatChildsRows) {
  Expand("d1");
  Expand("d12");
  Expand("d121");
  EXPECT_EQ(PickerShown(), (Rows{"0:G", "0:H", "2:D", "2:DA", "2:DB", "3:d1", "4:u1", "4:u2", "3:d11", "3:d12",
                                 "3:d121", "4:u5", "3:d2", "3:d3"}));
  Collapse("d1");
  EXPECT_EQ(PickerShown(), (Rows{"0:G", "0:H", "2:D", "2:DA", "2:DB", "3:d1", "3:d2", "3:d3"}));
}

TEST_F(PickerTreeBrowseTest, PublicGroupWhoseLastSubGroupIsOpenTakesItsRows) {
  // G2 is seeded without users and needs one to have a row below it.
  StoreUsers({User("g2a@orb", "g2a", 50, "G2")});
  Expand("G");
  Expand("G2");
  EXPECT_EQ(PickerShown()[5], "1:g2a");
  Collapse("G");
  const Rows collapsed = PickerShown();
  // H directly after G shows that g2a went with its parent's rows.
  EXPECT_EQ((Rows{collapsed.begin(), collapsed.begin() + 3}), (Rows{"0:G", "0:H", "2:D"}));
  Expand("G");
  const Rows again = PickerShown();
  EXPECT_EQ((Rows{again.begin(), again.begin() + 7}), (Rows{"0:G", "1:g1", "1:g2", "0:G1", "0:G2", "1:g2a", "0:H"}));
}

TEST_F(PickerTreeBrowseTest, CollapseWithNothingKeptRemovesNothingAndTellsTheView) {
  Collapse("d2");  // never expanded
  EXPECT_EQ(PickerShown(), (Rows{"0:G", "0:H", "2:D", "2:DA", "2:DB", "3:d1", "3:d2", "3:d3"}));
  // The view is told even though the list did not change.
  EXPECT_EQ(rec_->named("update").size(), 1u);
  // No row, and an index past the list.
  picker->deselectOrganizationData(nullptr, 99);
  DrainAll();
  EXPECT_EQ(PickerShown().size(), 8u);
  EXPECT_EQ(rec_->named("update").size(), 2u);
}

TEST_F(PickerTreeBrowseTest, ExpandingWithAStaleIndexFindsTheNodesRow) {
  const auto rows = picker->currentDataArray();
  const auto d2 = rows[static_cast<size_t>(IndexOf("d2"))];
  StoreUsers({User("w@orb", "w", 60, "", "D", 2)});
  // Index 0 is G's row; trusting it would put w below G instead of below d2.
  picker->selectOrganizationData(d2, 0);  // the window's index is off
  DrainAll();
  const int64_t at = IndexOf("d2");
  EXPECT_EQ(PickerShown()[static_cast<size_t>(at) + 1], "4:w");
  EXPECT_TRUE(ShownOpen("d2"));
}

// An empty list kept by the early collapse must not pass for DA's children, or e1 would never
// appear.
TEST_F(PickerTreeBrowseTest, NodeCollapsedBeforeItWasExpandedStillExpands) {
  Collapse("DA");
  Expand("DA");
  EXPECT_EQ(PickerShown(), (Rows{"0:G", "0:H", "2:D", "2:DA", "3:e1", "2:DB", "3:d1", "3:d2", "3:d3"}));
}

// Both calls pass the same closed copy of d2 before either has finished, so the second must not
// insert w again.
TEST_F(PickerTreeBrowseTest, TwoExpansionsInFlightShowTheChildrenOnce) {
  StoreUsers({User("w@orb", "w", 60, "", "D", 2)});
  const int64_t at = IndexOf("d2");
  const auto row = picker->currentDataArray()[static_cast<size_t>(at)];
  picker->selectOrganizationData(row, at);
  picker->selectOrganizationData(row, at);
  DrainAll();
  EXPECT_EQ(PickerShown(), (Rows{"0:G", "0:H", "2:D", "2:DA", "2:DB", "3:d1", "3:d2", "4:w", "3:d3"}));
}

// A sub-domain that no sibling and no department of its parent follows.
class PickerTreeLoneDomainTest : public PickerTreeTest {};

// P1 has no sibling and P has no departments, so only Q, a top-level domain, marks where P1's part
// ends.
TEST_F(PickerTreeLoneDomainTest, SubDomainFollowedByNothingOfItsParentCollapsesToItsOwnRows) {
  StoreDomain(Domain("P", "P", "", 1));
  StoreDomain(Domain("P1", "P1", "P", 2));
  StoreDomain(Domain("Q", "Q", "", 3));
  StoreDepartments({Department("P1", 1, 0, "p1", 4)});
  StoreUsers({User("pu@orb", "pu", 5, "", "P1", 1)});
  SetCache({}, {"P", "Q"});
  LoadTop();
  Expand("P");
  Expand("P1");
  Expand("p1");
  EXPECT_EQ(PickerShown(), (Rows{"2:P", "2:P1", "3:p1", "4:pu", "2:Q"}));
  Collapse("P1");
  EXPECT_EQ(PickerShown(), (Rows{"2:P", "2:P1", "2:Q"}));
  // p1 was open at the collapse, so pu returns without expanding p1 again.
  Expand("P1");
  EXPECT_EQ(PickerShown(), (Rows{"2:P", "2:P1", "3:p1", "4:pu", "2:Q"}));
  Collapse("P");
  EXPECT_EQ(PickerShown(), (Rows{"2:P", "2:Q"}));
}

}  // namespace pickertreetest
