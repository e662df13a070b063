// The departments, public groups and user domains on a real store file.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "orb/store/orgstore.h"
#include "org_fixture.h"

namespace {

using orb::DepartmentData;
using orb::OptText;
using orb::PublicGroupData;
using orb::UserDomainData;
using OrgDepCtl = orb::DepartmentEntityController;
using OrgGroupCtl = orb::PublicGroupEntityController;
using OrgDomainCtl = orb::UserDomainEntityController;
using orgtest::OrgStoreTest;

// The number defaults to domain "d1", so a test passes another domain when it needs the same
// departmentId twice. The name is derived from the niid; tests that search by name or compare it
// overwrite it afterwards.
DepartmentData OrgDepartment(std::string niid, uint64_t id, uint64_t parent, uint64_t index = 0,
                             std::string domain = "d1") {
  DepartmentData d;
  d.niid = niid;
  d.name = "部门 " + niid;
  d.departmentId = id;
  d.parentDepartmentId = parent;
  d.downloadIndex = index;
  d.userDomainNiid = domain;
  return d;
}

// A parent such as "root" is just a niid to select by; the tests here insert no group with that
// niid.
PublicGroupData OrgGroup(std::string niid, std::string parent, uint64_t order = 0) {
  PublicGroupData g;
  g.niid = niid;
  g.parentNiid = parent;
  g.name = "group " + niid;
  g.downloadOrderIndex = order;
  return g;
}

UserDomainData OrgDomain(std::string niid, std::string parent, uint64_t order = 0) {
  UserDomainData d;
  d.niid = niid;
  d.parentNiid = parent;
  d.name = "domain " + niid;
  d.downloadOrderIndex = order;
  return d;
}

template <class R>
std::vector<std::string> OrgNiids(const std::optional<std::vector<R>>& list) {
  std::vector<std::string> out;
  if (list) {
    for (const auto& r : *list) out.push_back(r.niid.value_or("<none>"));
  }
  return out;
}

class OrgDirectoryTest : public OrgStoreTest {};

// A round trip through the store. The fields fall into two groups: those expected back with their
// values, and those expected back at their defaults because they live only in memory.
TEST_F(OrgDirectoryTest, ADepartmentReadsBackItsStoredFieldsOnly) {
  DepartmentData d = OrgDepartment("n1", 11, 0, 3);
  d.namePinYin = "yanfabu";
  d.namePinYinHead = "yfb";
  d.hasLeaf = true;
  d.userCount = 25;
  d.isQueried = 1;
  // From here to parentName the fields get values other than their defaults on purpose. Reading
  // back false, 0 or no value then shows that they were not stored; left unset, they would pass
  // either way.
  d.isOpen = d.isSelected = true;
  d.leadingNumber = 4;
  d.selectedUserCount = 5;
  d.parentName = "总部";
  OrgDepCtl::insertDepartment(d, &Ctx());
  // Logged compares whole lines, so the text has to match the logged line letter for letter.
  EXPECT_TRUE(Logged("inserDepartment:success"));

  auto got = OrgDepCtl::selectDepartmentByDepartmentId(11, OptText("d1"), &Ctx());
  ASSERT_TRUE(got);
  EXPECT_EQ(got->niid, "n1");
  EXPECT_EQ(got->name, d.name);
  EXPECT_EQ(got->namePinYin, "yanfabu");
  EXPECT_EQ(got->namePinYinHead, "yfb");
  EXPECT_EQ(got->departmentId, 11u);
  EXPECT_EQ(got->parentDepartmentId, 0u);
  EXPECT_EQ(got->downloadIndex, 3u);
  EXPECT_TRUE(got->hasLeaf);
  EXPECT_EQ(got->userDomainNiid, "d1");
  EXPECT_EQ(got->userCount, 25u);
  EXPECT_EQ(got->isQueried, 1);
  EXPECT_FALSE(got->isOpen);
  EXPECT_FALSE(got->isSelected);
  EXPECT_EQ(got->leadingNumber, 0u);
  EXPECT_EQ(got->selectedUserCount, 0u);
  EXPECT_FALSE(got->parentName);
  // The number alone is not enough to find a department: 11 exists, but in "d1".
  EXPECT_FALSE(OrgDepCtl::selectDepartmentByDepartmentId(11, OptText("d2"), &Ctx()));
}

TEST_F(OrgDirectoryTest, SubDepartmentsAndTopDepartmentsOfADomain) {
  // Rows go in against their downloadIndex (2 before 1, 9 before 4), so a sorted answer can be
  // told from one in insertion order. "elsewhere" is a top department too, with the lowest index,
  // but belongs to "d2".
  std::vector<DepartmentData> list{OrgDepartment("top2", 2, 0, 2), OrgDepartment("top1", 1, 0, 1),
                                   OrgDepartment("sub12", 12, 1, 9), OrgDepartment("sub11", 11, 1, 4),
                                   OrgDepartment("elsewhere", 3, 0, 0, "d2")};
  OrgDepCtl::insertDepartmentArray(list, &Ctx());
  // A successful list insert takes the rows out of the caller's vector, so the list must not be
  // used as input again after this.
  EXPECT_TRUE(list.empty());
  EXPECT_TRUE(Logged("insertDepartmentArray:success"));

  // sub11 has index 4 and sub12 has 9, which reverses the order of insertion.
  EXPECT_EQ(OrgNiids(OrgDepCtl::selectDepartmentByParentId(1, OptText("d1"), &Ctx())),
            (std::vector<std::string>{"sub11", "sub12"}));
  // Parent 0 marks the top level. Without the domain condition "elsewhere" would come first, with
  // its index 0.
  EXPECT_EQ(OrgNiids(OrgDepCtl::selectDepartmentByParentId(0, OptText("d1"), &Ctx())),
            (std::vector<std::string>{"top1", "top2"}));
  // Unsorted: in store order.
  EXPECT_EQ(OrgNiids(OrgDepCtl::selectTopDepartmentByUserDomainNiid(OptText("d1"), &Ctx())),
            (std::vector<std::string>{"top2", "top1"}));
  EXPECT_EQ(OrgNiids(OrgDepCtl::selectTopDepartmentByUserDomainNiid(OptText("d2"), &Ctx())),
            (std::vector<std::string>{"elsewhere"}));
  EXPECT_TRUE(OrgDepCtl::selectTopDepartmentByUserDomainNiid(OptText(""), &Ctx())->empty());
}

TEST_F(OrgDirectoryTest, ADepartmentUpdateIsKeyedByDomainAndNumber) {
  // Both departments have number 7 and differ in their domain, so an update that matched on the
  // number alone would also overwrite "b".
  std::vector<DepartmentData> list{OrgDepartment("a", 7, 0), OrgDepartment("b", 7, 0, 0, "d2")};
  OrgDepCtl::insertDepartmentArray(list, &Ctx());
  ClearLog();

  // The niid differs from the stored "a". Since domain and number choose the row, the niid is
  // itself a value that gets written, and the search below finds "a2".
  DepartmentData update = OrgDepartment("a2", 7, 0);
  update.name = "新部门";
  EXPECT_TRUE(OrgDepCtl::updateDepartment(update, &Ctx()));
  EXPECT_TRUE(Logged("updateDepartment:success"));
  EXPECT_EQ(OrgDepCtl::selectDepartmentByDepartmentId(7, OptText("d1"), &Ctx())->name, "新部门");
  EXPECT_EQ(OrgDepCtl::selectDepartmentByDepartmentId(7, OptText("d2"), &Ctx())->niid, "b");
  // The renamed department is found by its new name and no more by its old one.
  EXPECT_EQ(OrgNiids(OrgDepCtl::selectDepartmentBySearchString(OptText("*新*"), &Ctx())),
            std::vector<std::string>{"a2"});

  ClearLog();
  // No department 8 exists in "d1". The update answers false without adding a row and without a
  // log line, which is why the log was cleared just before.
  EXPECT_FALSE(OrgDepCtl::updateDepartment(OrgDepartment("x", 8, 0), &Ctx()));
  EXPECT_TRUE(LogLines().empty());
}

TEST_F(OrgDirectoryTest, DepartmentSearchIgnoresCaseAndDiacriticsAndTakesWildcards) {
  // The names are replaced below so that each case can single out a row. Where several rows match,
  // they are expected in the order given here.
  std::vector<DepartmentData> list{OrgDepartment("rd", 1, 0), OrgDepartment("qa", 2, 0), OrgDepartment("ops", 3, 0)};
  list[0].name = "Recherche & Développement";
  list[1].name = "质量保证";
  list[2].name = "100% Ops_Team";
  OrgDepCtl::insertDepartmentArray(list, &Ctx());
  // The pattern has to cover the whole name: "保证" alone finds nothing, while "*保证" does. "?"
  // stands for one character, so "质?保证" matches across 量, and "*s?t*" matches the underscore in
  // "Ops_Team". "%" and "_" are ordinary characters here; if they acted as in SQL LIKE, "*%*"
  // would return all three rows instead of "ops".
  struct Case {
    const char* pattern;
    std::vector<std::string> found;
  } cases[] = {
      {"*developpement*", {"rd"}},
      {"*DÉVELOPPEMENT*", {"rd"}},
      {"*保证", {"qa"}},
      {"质?保证", {"qa"}},
      {"*%*", {"ops"}},
      {"*s_t*", {"ops"}},
      {"*s?t*", {"ops"}},
      {"*_*", {"ops"}},
      {"*", {"rd", "qa", "ops"}},
      {"保证", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(OrgNiids(OrgDepCtl::selectDepartmentBySearchString(OptText(c.pattern), &Ctx())), c.found);
  }
}

TEST_F(OrgDirectoryTest, PublicGroupsByParentInDownloadOrderAndTheirUpdate) {
  OrgGroupCtl::insertPublicGroup(OrgGroup("g2", "root", 2), &Ctx());
  OrgGroupCtl::insertPublicGroup(OrgGroup("g1", "root", 1), &Ctx());
  OrgGroupCtl::insertPublicGroup(OrgGroup("g11", "g1", 0), &Ctx());
  EXPECT_TRUE(Logged("inserPublicGroup:success"));
  // g1 has order 1 and comes before g2 with 2, although it went in second. g11 is left out because
  // its parent is g1: the selection takes direct children and does not descend.
  EXPECT_EQ(OrgNiids(OrgGroupCtl::selectPublicGroupByParentNiid(OptText("root"), &Ctx())),
            (std::vector<std::string>{"g1", "g2"}));
  EXPECT_TRUE(OrgGroupCtl::selectPublicGroupByParentNiid(OptText(""), &Ctx())->empty());

  // The row is chosen by niid. The update sets stored counters together with selection state that
  // should not survive, and the read below separates the two.
  PublicGroupData update = OrgGroup("g1", "root", 1);
  update.userCount = 30;
  update.isQueried = 1;
  update.isOpen = update.isSelected = true;
  update.selectedUserCount = 2;
  EXPECT_TRUE(OrgGroupCtl::updatePublicGroup(update, &Ctx()));
  EXPECT_TRUE(Logged("updatePublicGroup:success"));
  auto got = OrgGroupCtl::selectPublicGroupDataByNiid(OptText("g1"), &Ctx());
  ASSERT_TRUE(got);
  EXPECT_EQ(got->userCount, 30u);
  EXPECT_EQ(got->isQueried, 1);
  EXPECT_FALSE(got->isOpen);
  EXPECT_FALSE(got->isSelected);
  EXPECT_EQ(got->selectedUserCount, 0u);

  ClearLog();
  // An unknown niid changes nothing: false, an empty log, and no row created, as the lookup after
  // it confirms.
  EXPECT_FALSE(OrgGroupCtl::updatePublicGroup(OrgGroup("none", "root"), &Ctx()));
  EXPECT_TRUE(LogLines().empty());
  EXPECT_FALSE(OrgGroupCtl::selectPublicGroupDataByNiid(OptText("none"), &Ctx()));
}

TEST_F(OrgDirectoryTest, UserDomainsListedCountedAndUpdated) {
  std::vector<UserDomainData> domains{OrgDomain("b", "root", 2), OrgDomain("a", "root", 1), OrgDomain("a1", "a")};
  // version and groupName are stored; isOpen and leadingNumber are set so that their defaults on
  // reading show that they are not.
  domains[0].version = 12;
  domains[0].groupName = "集团";
  domains[0].isOpen = true;
  domains[0].leadingNumber = 3;
  OrgDomainCtl::insertUserDomainArray(domains, &Ctx());
  // The collection is left as it was.
  EXPECT_EQ(domains.size(), 3u);
  EXPECT_TRUE(Logged("insertUserDomainArray:success"));
  OrgDomainCtl::insertUserDomain(OrgDomain("c", "root", 0), &Ctx());
  EXPECT_TRUE(Logged("inserUserDomain:success"));

  // Three domains from the array and one inserted singly; the count ignores the parent, so a1 is
  // included.
  EXPECT_EQ(OrgDomainCtl::selectAllUserDomainCountInthreadContext(&Ctx()), 4u);
  // Orders 0, 1 and 2 give c, a, b, while the insertion order was b, a, c. a1 is missing because
  // its parent is "a".
  EXPECT_EQ(OrgNiids(OrgDomainCtl::selectUserDomainByParentNiid(OptText("root"), &Ctx())),
            (std::vector<std::string>{"c", "a", "b"}));
  auto b = OrgDomainCtl::selectUserDomainDataByNiid(OptText("b"), &Ctx());
  ASSERT_TRUE(b);
  EXPECT_EQ(b->version, 12u);
  EXPECT_EQ(b->groupName, "集团");
  EXPECT_FALSE(b->isOpen);
  EXPECT_EQ(b->leadingNumber, 0u);

  // Built afresh, so groupName is unset. The update writes the whole record rather than merging
  // it, and the stored "集团" is therefore gone afterwards. A caller that wants to keep a field has
  // to fill it in.
  UserDomainData update = OrgDomain("b", "root", 2);
  update.version = 13;
  EXPECT_TRUE(OrgDomainCtl::updateUserDomain(update, &Ctx()));
  EXPECT_TRUE(Logged("updateUserDomain:success"));
  EXPECT_EQ(OrgDomainCtl::selectUserDomainDataByNiid(OptText("b"), &Ctx())->version, 13u);
  EXPECT_FALSE(OrgDomainCtl::selectUserDomainDataByNiid(OptText("b"), &Ctx())->groupName);

  // The trigger stays in the file from here on, so this has to follow the update that must
  // succeed.
  RefuseWrites("UserDomain", "UPDATE");
  EXPECT_FALSE(OrgDomainCtl::updateUserDomain(update, &Ctx()));
  EXPECT_TRUE(LoggedPrefix("updateUserDomain:fail="));
  // This message has no spaces around the equals sign, unlike the failure lines of the user
  // updates, and the test pins that exact form.
  EXPECT_FALSE(LoggedPrefix("updateUserDomain:fail = "));
}

TEST_F(OrgDirectoryTest, DeleteAllOfEachEntity) {
  // The label is both the trace text and the start of the expected log lines, so it has to equal
  // the method's logged name.
  struct Case {
    const char* label;
    std::function<void(orb::store::Context*)> insert;
    std::function<void(orb::store::Context*)> deleteAll;
    std::function<size_t(orb::store::Context*)> count;
  } cases[] = {
      {"deleteAllDepartmentInthreadContext", [](auto* c) { OrgDepCtl::insertDepartment(OrgDepartment("a", 1, 0), c); },
       [](auto* c) { OrgDepCtl::deleteAllDepartmentInthreadContext(c); },
       [](auto* c) { return OrgDepCtl::selectDepartmentBySearchString(OptText("*"), c)->size(); }},
      {"deleteAllPublicGroupInthreadContext", [](auto* c) { OrgGroupCtl::insertPublicGroup(OrgGroup("a", "root"), c); },
       [](auto* c) { OrgGroupCtl::deleteAllPublicGroupInthreadContext(c); },
       [](auto* c) { return OrgGroupCtl::selectPublicGroupByParentNiid(OptText("root"), c)->size(); }},
      {"deleteAllUserDomainInthreadContext", [](auto* c) { OrgDomainCtl::insertUserDomain(OrgDomain("a", "root"), c); },
       [](auto* c) { OrgDomainCtl::deleteAllUserDomainInthreadContext(c); },
       [](auto* c) { return size_t(OrgDomainCtl::selectAllUserDomainCountInthreadContext(c)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ClearLog();
    // The table is still empty here, as no earlier case inserts this entity. The result is the
    // "为空" line and not a success line.
    c.deleteAll(&Ctx());
    EXPECT_EQ(LogLines(), std::vector<std::string>{std::string(c.label) + "为空"});
    // The same record goes in twice and the count must be 0 afterwards, so a deletion that left a
    // duplicate behind would fail. The inserts log too, hence the second ClearLog before the whole
    // log is compared.
    c.insert(&Ctx());
    c.insert(&Ctx());
    ClearLog();
    c.deleteAll(&Ctx());
    EXPECT_EQ(LogLines(), std::vector<std::string>{std::string(c.label) + ":success"});
    EXPECT_EQ(c.count(&Ctx()), 0u);
  }
}

// With the store closed and no context passed, the selections answer no value, which differs from
// the empty list an open store gives when nothing matches. The count has no such distinction and
// answers 0.
TEST_F(OrgDirectoryTest, WithoutAStoreTheDirectoryAnswersNothing) {
  CloseStore();
  std::vector<DepartmentData> list{OrgDepartment("a", 1, 0)};
  OrgDepCtl::insertDepartmentArray(list);
  // The rows were not saved, so they stay with the caller.
  EXPECT_EQ(list.size(), 1u);
  EXPECT_FALSE(OrgDepCtl::selectDepartmentByParentId(0, OptText("d1")));
  EXPECT_FALSE(OrgDepCtl::selectDepartmentByDepartmentId(1, OptText("d1")));
  EXPECT_FALSE(OrgDepCtl::selectTopDepartmentByUserDomainNiid(OptText("d1")));
  EXPECT_FALSE(OrgDepCtl::selectDepartmentBySearchString(OptText("*")));
  EXPECT_FALSE(OrgDepCtl::updateDepartment(OrgDepartment("a", 1, 0)));
  EXPECT_FALSE(OrgGroupCtl::selectPublicGroupByParentNiid(OptText("root")));
  EXPECT_FALSE(OrgGroupCtl::selectPublicGroupDataByNiid(OptText("a")));
  EXPECT_FALSE(OrgGroupCtl::updatePublicGroup(OrgGroup("a", "root")));
  EXPECT_FALSE(OrgDomainCtl::selectUserDomainByParentNiid(OptText("root")));
  EXPECT_FALSE(OrgDomainCtl::selectUserDomainDataByNiid(OptText("a")));
  EXPECT_FALSE(OrgDomainCtl::updateUserDomain(OrgDomain("a", "root")));
  EXPECT_EQ(OrgDomainCtl::selectAllUserDomainCountInthreadContext(), 0u);
  OrgGroupCtl::insertPublicGroup(OrgGroup("a", "root"));
  OrgDomainCtl::insertUserDomain(OrgDomain("a", "root"));
  OrgDomainCtl::deleteAllUserDomainInthreadContext();
  // The refused calls leave no success line, and the deletion does not claim to have found an
  // empty table either.
  EXPECT_FALSE(Logged("inserPublicGroup:success"));
  EXPECT_FALSE(Logged("inserUserDomain:success"));
  EXPECT_FALSE(Logged("deleteAllUserDomainInthreadContext为空"));

  // Opening the same account's file again shows that the refused inserts were not kept for later.
  ReopenStore();
  EXPECT_EQ(OrgDomainCtl::selectAllUserDomainCountInthreadContext(&Ctx()), 0u);
  EXPECT_FALSE(OrgGroupCtl::selectPublicGroupDataByNiid(OptText("a"), &Ctx()));
}

}  // namespace
