// ContactOperation's organization rows over a real store file: the inputs
// each row reads, the search patterns, the lists handed back, and
// update-or-insert for each kind of directory record.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include "orb/store/contactoperation.h"
#include "orb/store/entities.h"
#include "orb/store/orgstore.h"
#include "orb/store/query.h"
#include "orb/store/storehub.h"
#include "store_fixture.h"

namespace orbstore_contactop_org_test {

using orb::ContactOperation;
using orb::DepartmentData;
using orb::OptText;
using orb::OrganizationUserData;
using orb::PublicGroupData;
using orb::UserDomainData;

OrganizationUserData User(std::string niid, OptText name = std::nullopt) {
  static uint64_t order = 0;
  OrganizationUserData u;
  u.downloadOrderIndex = ++order;  // list order is the making order
  u.niid = niid;
  u.jid = niid + "@orb";
  u.name = std::move(name);
  return u;
}

DepartmentData Department(uint64_t id, uint64_t parent, OptText domain, OptText name = std::nullopt) {
  DepartmentData d;
  d.departmentId = id;
  d.parentDepartmentId = parent;
  d.userDomainNiid = std::move(domain);
  d.name = std::move(name);
  d.downloadIndex = id;
  return d;
}

std::shared_ptr<ContactOperation> Op(int32_t type) {
  auto op = std::make_shared<ContactOperation>();
  op->operationType = type;
  return op;
}

// The niids of a user list result (or "<no list>").
template <class R>
std::vector<std::string> Niids(const ContactOperation& op) {
  const auto* list = op.selected<R>();
  if (list == nullptr) return {"<no list>"};
  std::vector<std::string> out;
  for (const auto& r : *list) out.push_back(r.niid.value_or("<none>"));
  return out;
}

class ContactOperationOrgTest : public orbstoretest::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    OpenStore("alice@orb");
  }
  void Users(std::vector<OrganizationUserData> users) {
    auto op = Op(orb::kInsertOrganizationUserArray);
    op->organizationInsertArray = std::move(users);
    ASSERT_TRUE(Run(op));
    ClearLog();
  }
  std::shared_ptr<ContactOperation> RunOp(std::shared_ptr<ContactOperation> op) {
    EXPECT_TRUE(Run(op));
    return op;
  }
  uint64_t Rows(const orb::store::EntityBase& e) { return orb::store::Count(Ctx(), e, orb::store::Where()); }
  void RefuseInserts(const std::string& table) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(StorePath("alice@orb").c_str(), &db), SQLITE_OK);
    const std::string sql =
        "CREATE TRIGGER refuse_" + table + " BEFORE INSERT ON " + table + " BEGIN SELECT RAISE(ABORT, 'refused'); END;";
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
};

TEST_F(ContactOperationOrgTest, SearchWrapsTheTypedTextAndKeepsItsWildcards) {
  std::vector<OrganizationUserData> users;
  auto add = [&](std::string niid, auto fill) {
    OrganizationUserData u = User(std::move(niid));
    fill(u);
    users.push_back(u);
  };
  add("name", [](auto& u) { u.name = "Xab"; });
  add("pinyin", [](auto& u) { u.sortNamePinyin = "zhangAB"; });
  add("email", [](auto& u) { u.email = "ab@orb.example"; });
  add("e164", [](auto& u) { u.e164 = "1ab2"; });
  add("phone", [](auto& u) { u.phoneNo = "ab"; });
  add("e164 other case", [](auto& u) { u.e164 = "AB"; });
  add("apart", [](auto& u) { u.name = "a b"; });
  add("none", [](auto&) {});
  add("abc", [](auto& u) { u.name = "abc"; });
  Users(users);

  auto ab = Op(orb::kSelectOrganizationUserBySearchString);
  ab->searchString = "ab";
  RunOp(ab);
  EXPECT_EQ(Niids<OrganizationUserData>(*ab),
            (std::vector<std::string>{"name", "pinyin", "email", "e164", "phone", "abc"}));

  // "?" and "*" typed by the user stay wildcards.
  auto wild = Op(orb::kSelectOrganizationUserBySearchString);
  wild->searchString = "a?c";
  RunOp(wild);
  EXPECT_EQ(Niids<OrganizationUserData>(*wild), std::vector<std::string>{"abc"});
  auto star = Op(orb::kSelectOrganizationUserBySearchString);
  star->searchString = "a*b";
  RunOp(star);
  EXPECT_EQ(Niids<OrganizationUserData>(*star),
            (std::vector<std::string>{"name", "pinyin", "email", "e164", "phone", "apart", "abc"}));

  // The expression of 37 is passed unchanged and matches the whole initials.
  OrganizationUserData zs = User("zs");
  zs.sortNamePinyinHead = "zs";
  Users({zs});
  auto regex = Op(orb::kSelectOrganizationUserBySearchStringAndRegex);
  regex->searchString = "nothing like it";
  regex->searchStringRegex = "z.";
  RunOp(regex);
  EXPECT_EQ(Niids<OrganizationUserData>(*regex), std::vector<std::string>{"zs"});
  regex = Op(orb::kSelectOrganizationUserBySearchStringAndRegex);
  regex->searchString = "nothing like it";
  regex->searchStringRegex = "z";
  RunOp(regex);
  EXPECT_EQ(Niids<OrganizationUserData>(*regex), std::vector<std::string>{});

  auto departments = Op(orb::kInsertDepartmentArray);
  departments->organizationInsertArray =
      std::vector<DepartmentData>{Department(1, 0, "d", "研发Lab"), Department(2, 0, "d", "销售")};
  RunOp(departments);
  auto lab = Op(orb::kSelectDepartmentBySearchString);
  lab->searchString = "lab";
  RunOp(lab);
  const auto* found = lab->selected<DepartmentData>();
  ASSERT_NE(found, nullptr);
  ASSERT_EQ(found->size(), 1u);
  EXPECT_EQ((*found)[0].departmentId, 1u);
}

TEST_F(ContactOperationOrgTest, SelectsReadTheirParentFromOrganizationData) {
  OrganizationUserData inGroup = User("u1"), noGroup = User("u2"), emptyGroup = User("u3");
  inGroup.groupNiid = "g1";
  emptyGroup.groupNiid = "";
  OrganizationUserData inDepartment = User("u4");
  inDepartment.departmentId = 7;
  inDepartment.userDomainNiid = "d1";
  Users({inGroup, noGroup, emptyGroup, inDepartment});

  // 29 without a record: the users whose group is "".
  EXPECT_EQ(Niids<OrganizationUserData>(*RunOp(Op(orb::kSelectUserByGroupNiid))), std::vector<std::string>{"u3"});
  auto group = Op(orb::kSelectUserByGroupNiid);
  PublicGroupData g;
  g.niid = "g1";
  group->organizationData = g;
  EXPECT_EQ(Niids<OrganizationUserData>(*RunOp(group)), std::vector<std::string>{"u1"});

  auto byGroups = Op(orb::kSelectUserByPublicGroupNiidArray);
  byGroups->publicGroupNiidArray = {"g1", ""};
  EXPECT_EQ(Niids<OrganizationUserData>(*RunOp(byGroups)), (std::vector<std::string>{"u1", "u3"}));

  auto byDepartment = Op(orb::kSelectUserByDepartmentId);
  byDepartment->organizationData = Department(7, 0, "d1");
  EXPECT_EQ(Niids<OrganizationUserData>(*RunOp(byDepartment)), std::vector<std::string>{"u4"});

  auto byDepartments = Op(orb::kSelectUserByDepartmentIdArray);
  byDepartments->departmentIdArray = {3, 7};
  byDepartments->organizationData = Department(0, 0, "d1");
  EXPECT_EQ(Niids<OrganizationUserData>(*RunOp(byDepartments)), std::vector<std::string>{"u4"});
  byDepartments = Op(orb::kSelectUserByDepartmentIdArray);
  byDepartments->departmentIdArray = {7};
  byDepartments->organizationData = Department(0, 0, "other");
  EXPECT_EQ(Niids<OrganizationUserData>(*RunOp(byDepartments)), std::vector<std::string>{});

  // Departments: the children of a parent, the top ones of a domain.
  auto insert = Op(orb::kInsertDepartmentArray);
  insert->organizationInsertArray = std::vector<DepartmentData>{Department(1, 0, "d1"), Department(2, 1, "d1"),
                                                                Department(3, 0, "d2"), Department(4, 1, "d2")};
  RunOp(insert);
  auto children = Op(orb::kSelectDepartmentByParentId);
  children->organizationData = Department(1, 0, "d1");
  const auto* kids = RunOp(children)->selected<DepartmentData>();
  ASSERT_NE(kids, nullptr);
  ASSERT_EQ(kids->size(), 1u);
  EXPECT_EQ((*kids)[0].departmentId, 2u);
  auto top = Op(orb::kSelectTopDepartmentByUserDomainNiid);
  UserDomainData d2;
  d2.niid = "d2";
  top->organizationData = d2;
  const auto* tops = RunOp(top)->selected<DepartmentData>();
  ASSERT_NE(tops, nullptr);
  ASSERT_EQ(tops->size(), 1u);
  EXPECT_EQ((*tops)[0].departmentId, 3u);

  // Groups and domains under a parent niid ("" without a record).
  PublicGroupData child;
  child.niid = "g2";
  child.parentNiid = "g1";
  auto addGroup = Op(orb::kInsertPublicGroup);
  addGroup->organizationData = child;
  RunOp(addGroup);
  auto groups = Op(orb::kSelectPublicGroupByParentNiid);
  groups->organizationData = g;
  EXPECT_EQ(Niids<PublicGroupData>(*RunOp(groups)), std::vector<std::string>{"g2"});
  UserDomainData sub;
  sub.niid = "d3";
  sub.parentNiid = "";
  auto addDomain = Op(orb::kInsertUserDomain);
  addDomain->organizationData = sub;
  RunOp(addDomain);
  EXPECT_EQ(Niids<UserDomainData>(*RunOp(Op(orb::kSelectUserDomainByParentNiid))), std::vector<std::string>{"d3"});
}

TEST_F(ContactOperationOrgTest, InsertListsAreEmptiedAfterSuccessAndKeptAfterFailure) {
  auto users = Op(orb::kInsertOrganizationUserArray);
  users->organizationInsertArray = std::vector<OrganizationUserData>{User("u1"), User("u2")};
  RunOp(users);
  const auto* left = std::get_if<std::vector<OrganizationUserData>>(&users->organizationInsertArray);
  ASSERT_NE(left, nullptr);
  EXPECT_TRUE(left->empty());
  EXPECT_EQ(Rows(orb::store::kOrganizationUser), 2u);

  RefuseInserts("Department");
  auto departments = Op(orb::kInsertDepartmentArray);
  departments->organizationInsertArray = std::vector<DepartmentData>{Department(1, 0, "d"), Department(2, 0, "d")};
  RunOp(departments);
  const auto* kept = std::get_if<std::vector<DepartmentData>>(&departments->organizationInsertArray);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->size(), 2u);
  EXPECT_EQ(Rows(orb::store::kDepartment), 0u);
}

TEST_F(ContactOperationOrgTest, UpdateOrInsertForEachKind) {
  struct Case {
    const char* name;
    int32_t type;
    orb::OrganizationRecord first, second;
    const orb::store::EntityBase* entity;
  };
  PublicGroupData g1, g2;
  g1.niid = g2.niid = "g";
  g1.name = "one";
  g2.name = "two";
  UserDomainData d1, d2;
  d1.niid = d2.niid = "d";
  d1.name = "one";
  d2.name = "two";
  const Case cases[] = {
      {"public group", orb::kUpdateOrInsertPublicGroup, g1, g2, &orb::store::kPublicGroup},
      {"department", orb::kUpdateOrInsertDepartment, Department(5, 0, "d", "one"), Department(5, 0, "d", "two"),
       &orb::store::kDepartment},
      {"user", orb::kUpdateOrInsertOrganizationUser, User("u", "one"), User("u", "two"),
       &orb::store::kOrganizationUser},
      {"user domain", orb::kUpdateOrInsertUserDomain, d1, d2, &orb::store::kUserDomain},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& record : {c.first, c.second}) {
      auto op = Op(c.type);
      op->organizationData = record;
      RunOp(op);
    }
    EXPECT_EQ(Rows(*c.entity), 1u);
    auto rows = orb::store::SelectRows(Ctx(), *c.entity, orb::store::Fetch());
    ASSERT_EQ(rows.size(), 1u);
    const int nameColumn = c.entity->columnIndex("name");
    ASSERT_GE(nameColumn, 0);
    EXPECT_EQ(rows[0].values[static_cast<size_t>(nameColumn)], orb::store::Value(std::string("two")));
  }
}

TEST_F(ContactOperationOrgTest, WritesNeedTheirInputs) {
  OrganizationUserData u = User("u1");
  u.state = 1;
  Users({u});

  // 21 without a JID or without a contact writes nothing.
  orb::ContactData contact;
  contact.portrait64 = orb::Bytes{9, 9};
  auto noJid = Op(orb::kUpdateOrganizationUserPortrait);
  *noJid->contactData = contact;
  RunOp(noJid);
  auto noContact = Op(orb::kUpdateOrganizationUserPortrait);
  noContact->organizationUserJid = "u1@orb";
  noContact->contactData = nullptr;
  RunOp(noContact);
  EXPECT_FALSE(orb::OrganizationUserEntityController::selectOrganizationUserByJid("u1@orb", &Ctx())->portrait64);
  auto portrait = Op(orb::kUpdateOrganizationUserPortrait);
  portrait->organizationUserJid = "u1@orb";
  *portrait->contactData = contact;
  RunOp(portrait);
  EXPECT_EQ(orb::OrganizationUserEntityController::selectOrganizationUserByJid("u1@orb", &Ctx())->portrait64,
            orb::OptBytes(orb::Bytes{9, 9}));

  // A record of another kind than the row writes is not written.
  auto wrongKind = Op(orb::kInsertPublicGroup);
  wrongKind->organizationData = User("u9");
  RunOp(wrongKind);
  EXPECT_EQ(Rows(orb::store::kPublicGroup), 0u);
  EXPECT_EQ(Rows(orb::store::kOrganizationUser), 1u);

  auto state = Op(orb::kUpdateOrganizationUserState);
  state->organizationUserJid = "u1@orb";
  state->organizationUserState = 3;
  RunOp(state);
  EXPECT_EQ(orb::OrganizationUserEntityController::selectOrganizationUserByJid("u1@orb", &Ctx())->state, 3u);
  RunOp(Op(orb::kUpdateOrganizationUserStateToOffline));
  EXPECT_EQ(orb::OrganizationUserEntityController::selectOrganizationUserByJid("u1@orb", &Ctx())->state, 6u);

  RunOp(Op(orb::kDeleteAllOrganizationUser));
  EXPECT_EQ(Rows(orb::store::kOrganizationUser), 0u);
  ClearLog();
  for (int32_t type : {orb::kDeleteAllPublicGroup, orb::kDeleteAllDepartment, orb::kDeleteAllUserDomain})
    RunOp(Op(type));
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"deleteAllPublicGroupInthreadContext为空",
                                                  "deleteAllDepartmentInthreadContext为空",
                                                  "deleteAllUserDomainInthreadContext为空"}));
}

TEST_F(ContactOperationOrgTest, WithoutStoreSelectsGiveNoList) {
  orb::store::StoreHub::shared().closeForTest();
  for (int32_t type : {orb::kSelectPublicGroupByParentNiid, orb::kSelectUserByGroupNiid, orb::kSelectUserDomainByParentNiid,
                       orb::kSelectOrganizationUserBySearchString, orb::kSelectDepartmentBySearchString}) {
    SCOPED_TRACE(type);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(RunOp(Op(type))->selectedArray));
  }
}

}  // namespace orbstore_contactop_org_test
