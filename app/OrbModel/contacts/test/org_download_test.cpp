// The organization download: the opening requests, the domain walk over
// 6080/6081 and the older 6116-6119, the head-count requests, the batches,
// the totals, the progress, the end and its cache, the version check,
// failures and a lost network.

#include <mtapi/apistruct_structrest.h>

#include "org_load_fixture.h"

namespace orgloadtest {
namespace {

using orb::ConfigFileController;
using orb::OrganizationModel;
using orb::PlistValue;

// Each test plays the server: it posts numbered client events, drains the queues, then checks the
// requests the model sent, its in-memory state, the store and the settings. StartDownload has to
// come first, because it takes the six opening requests that would otherwise be found by later
// checks for an empty queue. From there the model asks for one domain at a time, and
// EndDepartmentWalk supplies both the end event and the two seconds after which that domain is
// wrapped up. The later fixture derived from this one begins with a stored directory, so its tests
// start at the version answer instead of a download.
class OrgDownloadTest : public OrgLoadTest {
 protected:
  // The department request for a domain.
  bool ExpectDepartmentRequest(const std::string& domain) {
    // Parameters are matched by type name and text form, so a string needs its own quotes: d1 is
    // expected as value: "d1".
    return ExpectPosted(ev::Ev_MT_BLL_RestGetDepartmentAllUser_Req,
                        {{"mt.TU32", "value: 1"}, {"mt.TString", "value: \"" + domain + "\""}});
  }
  bool ExpectHeadCountRequest(const std::string& domain) {
    return ExpectPosted(ev::Ev_MT_BLL_RestGetCompanyEmployeeCount_Req, {{"mt.TString", "value: \"" + domain + "\""}});
  }
  // The download up to the domains' end: company facts, no public groups,
  // the domains given.
  void DownloadToDomains(const std::vector<Domain>& domains, uint32_t headCount) {
    // A fatal assertion only leaves the function it stands in. The wrapper makes this helper stop
    // too, and callers wrap the helper for the same reason.
    ASSERT_NO_FATAL_FAILURE(StartDownload());
    PostGroupName("Quorvan");
    PostCount(6122, 7);
    // The head count chooses the next step: 0 makes the model ask for a count per domain, any
    // other value used here leads straight to the first department request.
    PostCount(6120, headCount);
    // Ends the public groups without a page of them. If it were left out, the download would stay
    // in state 1 even after the last domain was walked.
    PostEvent(6124);
    PostEvent(6126);
    PostDomains(domains);
    // Ends the domain list. The model now sends its first per-domain request, or finishes if the
    // list is empty.
    PostEvent(6115);
    DrainAll();
  }
  // Counts only departments 1 to 3 of d1 and d2. A test that puts users elsewhere has to extend
  // these lists, or they are silently left out of the sum.
  size_t StoredUsers() {
    size_t n = 0;
    for (uint32_t d : {1u, 2u, 3u}) {
      for (const char* domain : {"d1", "d2"}) {
        // The domain is part of the key because department ids repeat between domains: id 1 can
        // exist in both d1 and d2.
        auto users = orb::OrganizationUserEntityController::selectUserByDepartmentId(d, std::string(domain));
        if (users) n += users->size();
      }
    }
    return n;
  }
};

TEST_F(OrgDownloadTest, AWholeDownloadEndsInTheCache) {
  ASSERT_NO_FATAL_FAILURE(StartDownload());
  PostGroupName("Quorvan");
  PostCount(6122, 7);
  // Matches the users posted below, two in d1 and one in d2, and is the base of the progress
  // percentages.
  PostCount(6120, 3);
  // Public groups: g2 below g1 on the same page is no top row.
  PostPublicGroups({{"g1", "Board", ""}, {"g2", "Audit", "g1"}});
  PostEvent(6124);
  PostPublicGroupUsers({{"p1", "p1@orb.test", "Pat", "g2"}});
  PostEvent(6126);
  PostDomains({{"d1", "Head office", ""}, {"d2", "Branch", "d1"}});
  PostEvent(6115);
  DrainAll();
  EXPECT_EQ(org->organizationName(), "Quorvan");
  EXPECT_EQ(org->publicGroupVersion(), "7");
  EXPECT_EQ(org->organizationAllUserCount(), 3u);
  // This array is the list of domains still to walk. A domain leaves it at its wrap-up, so only d2
  // remains after d1 is done.
  EXPECT_EQ(org->allUserDomainNiidArray(), (std::vector<std::string>{"d1", "d2"}));
  // Only d1 is asked for; the request for d2 must wait until d1 is wrapped up.
  EXPECT_TRUE(ExpectDepartmentRequest("d1"));
  ExpectNothingPosted();

  PostDepartmentUsers(1, "Sales", 0, Users(0, 2, 1));
  EndDepartmentWalk();
  EXPECT_TRUE(ExpectDepartmentRequest("d2"));
  ExpectNothingPosted();
  EXPECT_EQ(org->allUserDomainNiidArray(), (std::vector<std::string>{"d2"}));
  PostDepartmentUsers(1, "Front desk", 0, Users(2, 1, 1));
  EndDepartmentWalk();

  // The end: state, rows, cache, notice, presence request.
  EXPECT_EQ(org->downloadState(), 0);
  EXPECT_TRUE(org->haveOrganizationCache());
  EXPECT_EQ(Finished(), 1);
  EXPECT_GE(Updates(), 1);
  EXPECT_TRUE(Results().empty());
  // A report is the whole percentage less 2: 2 of 3 users is 66, reported as 64, and 3 of 3 is
  // 100, reported as 98.
  EXPECT_EQ(Progress(), (std::vector<int32_t>{64, 98}));
  const auto rows = org->currentDataArray();
  ASSERT_NO_FATAL_FAILURE(ExpectGroupThenDomainRows(rows));
  EXPECT_EQ(org->organizationDictionary().at(OrganizationModel::kDefaultKey), rows);
  // The presence request names the login user's own domain, taken from the platform record of the
  // fixture's SetUp, not one of the downloaded domains.
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImGetOrganizationState_Req,
                           {{"mt.TU32", "value: 81"}, {"mt.TString", "value: \"dom-root\""}}));
  ExpectNothingPosted();

  const std::string account = kNiid;
  EXPECT_TRUE(ConfigFileController::getPersonalSettingValueWithKey("OrganizationCache", account)->boolValue());
  EXPECT_EQ(ConfigFileController::getOrganizationValueWithKey("OrganizationName", account)->stringValue(), "Quorvan");
  EXPECT_EQ(ConfigFileController::getOrganizationValueWithKey("OrganizationAllUserCount", account)->integerValue(), 3);
  EXPECT_EQ(ConfigFileController::getOrganizationValueWithKey("PublicGroupVersion", account)->stringValue(), "7");
  // Only the ids of top rows are saved. g2 and d2 are missing from these two arrays because each
  // has its parent on its page; their records are in the store.
  EXPECT_EQ(*ConfigFileController::getOrganizationValueWithKey("PublicGroupArray", account),
            PlistValue(orb::PlistArray{PlistValue("g1")}));
  EXPECT_EQ(*ConfigFileController::getOrganizationValueWithKey("UserDomainArray", account),
            PlistValue(orb::PlistArray{PlistValue("d1")}));

  // The store: the records, the domains' head counts, the group totals.
  EXPECT_EQ(StoredUsers(), 3u);
  EXPECT_EQ(orb::OrganizationUserEntityController::selectUserCountByGroupNiid(std::string("g2")), 1u);
  auto d1 = orb::UserDomainEntityController::selectUserDomainDataByNiid(std::string("d1"));
  ASSERT_TRUE(d1);
  EXPECT_EQ(d1->userCount, 2u + 1u);  // with its sub-domain, once totalled
  auto g1 = orb::PublicGroupEntityController::selectPublicGroupDataByNiid(std::string("g1"));
  ASSERT_TRUE(g1);
  // g1 has no user of its own; the 1 is p1, who belongs to its sub-group g2.
  EXPECT_EQ(g1->userCount, 1u);
  EXPECT_EQ(g1->isQueried, 1);
  // Both domains have a department 1, so this also shows that "Front desk" of d2 did not overwrite
  // "Sales" of d1.
  auto sales = orb::DepartmentEntityController::selectDepartmentByDepartmentId(1, std::string("d1"));
  ASSERT_TRUE(sales);
  EXPECT_EQ(sales->userCount, 2u);

  // A new model of the next login shows the cache and only checks its version.
  org = MakeOrg();
  // The login notice alone must not cause any request; the version check starts with the query
  // below.
  PostNote("RestPlatformApiLoginSuccess");
  DrainAll();
  ExpectNothingPosted();
  // With a cache present the same call sends a single version request in place of the six opening
  // ones.
  org->queryOrganizationInfo();
  DrainAll();
  EXPECT_EQ(org->currentDataArray().size(), 2u);
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestGetPublicGroupVersion_Req));
  ExpectNothingPosted();
}

TEST_F(OrgDownloadTest, OnlyAParentOnTheSamePageHidesARowFromTheTop) {
  ASSERT_NO_FATAL_FAILURE(StartDownload());
  // g2's parent is on its page; g3's came on an earlier page; d2's on its page.
  PostPublicGroups({{"g1", "Board", ""}, {"g2", "Audit", "g1"}});
  // The parent test looks only within one page, so g3 becomes a top row although g1 is already
  // known.
  PostPublicGroups({{"g3", "Pay", "g1"}});
  PostDomains({{"d1", "Head office", ""}, {"d2", "Branch", "d1"}});
  DrainAll();
  std::vector<std::string> top;
  for (const auto& row : org->currentDataArray()) {
    // The row type decides which accessor is valid: a group row has a publicGroup, and the other
    // rows here have a userDomain.
    top.push_back(row->type == orb::kOrganizationPublicGroup ? *row->publicGroup()->niid : *row->userDomain()->niid);
  }
  EXPECT_EQ(top, (std::vector<std::string>{"g1", "g3", "d1"}));
  // Every group and domain is kept for the download, in arrival order.
  EXPECT_EQ(org->publicGroupDictionary().size(), 3u);
  EXPECT_EQ(org->allUserDomainNiidArray(), (std::vector<std::string>{"d1", "d2"}));
  // Groups and domains share one running index: three groups and two domains make 5.
  EXPECT_EQ(org->downloadOrderIndex(), 5u);
}

TEST_F(OrgDownloadTest, HeadCountRequestsPerDomainWhenTheCompanyCountIsZero) {
  ASSERT_NO_FATAL_FAILURE(DownloadToDomains({{"d1", "A", ""}, {"d2", "B", ""}, {"d3", "C", "d1"}}, 0));
  EXPECT_TRUE(ExpectHeadCountRequest("d1"));
  ExpectNothingPosted();
  // The answer carries a number but no domain, and the request for d2 goes out only after it has
  // been handled.
  PostCount(6090, 5);
  DrainAll();
  EXPECT_TRUE(ExpectHeadCountRequest("d2"));
  PostCount(6090, 4);
  DrainAll();
  // A sub-domain is asked for as well, although its parent d1 has already been counted.
  EXPECT_TRUE(ExpectHeadCountRequest("d3"));
  ExpectNothingPosted();
  PostCount(6090, 1);
  DrainAll();
  EXPECT_TRUE(ExpectDepartmentRequest("d1"));
  ExpectNothingPosted();
  // The answers are added up, 5 + 4 + 1, and replace the company count of 0.
  EXPECT_EQ(org->organizationAllUserCount(), 10u);
}

TEST_F(OrgDownloadTest, AKnownCompanyCountAsksForDepartmentsAtOnce) {
  ASSERT_NO_FATAL_FAILURE(DownloadToDomains({{"d1", "A", ""}, {"d2", "B", ""}}, 40));
  EXPECT_TRUE(ExpectDepartmentRequest("d1"));
  ExpectNothingPosted();
}

TEST_F(OrgDownloadTest, AFailedHeadCountEndsTheDownload) {
  ASSERT_NO_FATAL_FAILURE(DownloadToDomains({{"d1", "A", ""}, {"d2", "B", ""}}, 0));
  EXPECT_TRUE(ExpectHeadCountRequest("d1"));
  // One failed count is enough: d2 is not asked, and the total is not built from partial counts.
  PostCount(6090, 0, kFail);
  DrainAll();
  ExpectNothingPosted();
  // In these tests 2 stands for a failed download, 1 for a running one and 0 for none running.
  EXPECT_EQ(org->downloadState(), 2);
  EXPECT_EQ(Results(), (std::vector<bool>{false}));
  // A later download can start.
  org->queryOrganizationInfo();
  DrainAll();
  EXPECT_TRUE(ExpectOpeningRequests());
  EXPECT_EQ(org->downloadState(), 1);
}

TEST_F(OrgDownloadTest, UsersAreStoredInBatchesOfAThousand) {
  ASSERT_NO_FATAL_FAILURE(DownloadToDomains({{"d1", "A", ""}}, 2000));
  ASSERT_TRUE(ExpectDepartmentRequest("d1"));
  // A page holds at most 100 users, so nine full pages and one of 99 bring the batch to 999, one
  // short of the limit.
  for (size_t page = 0; page < 9; ++page) PostDepartmentUsers(1, "Sales", 0, Users(page * 100, 100, 1));
  PostDepartmentUsers(1, "Sales", 0, Users(900, 99, 1));
  DrainAll();
  // 999 wait in the batch.
  EXPECT_EQ(org->tempOrganizationUserArray().size(), 999u);
  EXPECT_EQ(StoreLogCount("insertUserArray:success"), 0u);
  // The thousandth user triggers the write during the walk, without waiting for the end of the
  // domain.
  PostDepartmentUsers(1, "Sales", 0, Users(999, 1, 1));
  DrainAll();
  EXPECT_TRUE(org->tempOrganizationUserArray().empty());
  EXPECT_EQ(StoreLogCount("insertUserArray:success"), 1u);
  // These five stay below the limit, so only the wrap-up of the domain can write them.
  PostDepartmentUsers(1, "Sales", 0, Users(1000, 5, 1));
  EndDepartmentWalk();
  // The rest with the domain's wrap-up.
  EXPECT_EQ(StoreLogCount("insertUserArray:success"), 2u);
  EXPECT_EQ(StoredUsers(), 1005u);
  // The download ends with its last domain, not when the head count is reached: 1005 users are
  // enough although 2000 were announced.
  EXPECT_EQ(org->downloadState(), 0);
  EXPECT_EQ(org->finishUserCount(), 1005u);
}

// The three answers asked for side by side end in any order: the group
// users before their groups are still counted in them, and the download
// waits for the group answers that end after the domains' walk.
TEST_F(OrgDownloadTest, PublicGroupAnswersAfterTheirUsersAndAfterTheWalk) {
  ASSERT_NO_FATAL_FAILURE(StartDownload());
  PostGroupName("Quorvan");
  PostCount(6122, 7);
  PostCount(6120, 3);
  // The users name groups the model has not seen yet. They have to be kept under the group id
  // until the groups arrive.
  PostPublicGroupUsers({{"p1", "p1@orb.test", "Pat", "g2"}, {"p2", "p2@orb.test", "Kim", "g1"}});
  PostEvent(6126);
  PostDomains({{"d1", "Head office", ""}});
  PostEvent(6115);
  DrainAll();
  ASSERT_TRUE(ExpectDepartmentRequest("d1"));
  PostDepartmentUsers(1, "Sales", 0, Users(0, 1, 1));
  EndDepartmentWalk();
  // The walk is complete, but the public groups have not ended yet, so neither the state nor the
  // finish notice may change.
  EXPECT_EQ(org->downloadState(), 1);
  EXPECT_EQ(Finished(), 0);
  PostPublicGroups({{"g1", "Board", ""}, {"g2", "Audit", "g1"}});
  // This was the last open answer, so the download finishes at once, with no further two-second
  // wait.
  PostEvent(6124);
  DrainAll();
  EXPECT_EQ(org->downloadState(), 0);
  EXPECT_EQ(Finished(), 1);
  auto g1 = orb::PublicGroupEntityController::selectPublicGroupDataByNiid(std::string("g1"));
  auto g2 = orb::PublicGroupEntityController::selectPublicGroupDataByNiid(std::string("g2"));
  ASSERT_TRUE(g1 && g2);
  EXPECT_EQ(g1->userCount, 2u);  // its own and its sub-group's
  EXPECT_EQ(g2->userCount, 1u);
  EXPECT_EQ(g1->isQueried, 1);
}

// A department whose users fill one page exactly, then another: the stack
// sends the second one's page with the second department, which is built
// and holds its users.
TEST_F(OrgDownloadTest, ADepartmentOfAWholePageIsFollowedByTheNext) {
  ASSERT_NO_FATAL_FAILURE(DownloadToDomains({{"d1", "A", ""}}, 103));
  ASSERT_TRUE(ExpectDepartmentRequest("d1"));
  PostDepartmentUsers(1, "Sales", 0, Users(0, 100, 1));
  // The new department id arrives with no end event between the two pages, so the model has to
  // notice the change from the page itself.
  PostDepartmentUsers(2, "Support", 0, Users(100, 3, 2));
  EndDepartmentWalk();
  EXPECT_EQ(org->downloadState(), 0);
  EXPECT_EQ(org->finishUserCount(), 103u);
  const struct {
    uint32_t id;
    const char* name;
    size_t users;
  } expected[] = {{1, "Sales", 100}, {2, "Support", 3}};
  for (const auto& e : expected) {
    SCOPED_TRACE(e.name);
    auto department = orb::DepartmentEntityController::selectDepartmentByDepartmentId(e.id, std::string("d1"));
    ASSERT_TRUE(department);
    EXPECT_EQ(department->name, e.name);
    EXPECT_EQ(department->userCount, e.users);
    auto users = orb::OrganizationUserEntityController::selectUserByDepartmentId(e.id, std::string("d1"));
    ASSERT_TRUE(users);
    ASSERT_EQ(users->size(), e.users);
    // Each stored user carries the name of its department in defaultField; a wrong name would mean
    // the user was filed under the neighbouring page's department.
    for (const auto& user : *users) EXPECT_EQ(user.defaultField, e.name) << user.niid.value_or("");
  }
}

TEST_F(OrgDownloadTest, TheOlderWalkStoresDepartmentsInBatches) {
  ASSERT_NO_FATAL_FAILURE(DownloadToDomains({{"d1", "A", ""}, {"d2", "B", ""}}, 10));
  ASSERT_TRUE(ExpectDepartmentRequest("d1"));
  // The domain's departments come as the older answers: 2500 in pages of 16.
  for (uint32_t first = 1; first <= 2500; first += 16) {
    std::vector<Department> page;
    for (uint32_t id = first; id < first + 16 && id <= 2500; ++id) page.push_back({id, "D" + std::to_string(id), 0});
    PostDomainDepartments(page);
  }
  PostEvent(6117);
  DrainAll();
  EXPECT_EQ(org->departmentDictionary().size(), 2500u);
  // Departments are numbered from 1 in arrival order, so id 2500 gets index 2500; the two domains
  // received earlier do not shift it.
  EXPECT_EQ(org->departmentDictionary().at(2500)->downloadIndex, 2500u);
  // On this walk the users are asked for separately, and only once the department list has ended.
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestGetAllUserDomainUser_Req, {{"mt.TString", "value: \"d1\""}}));
  PostDomainUsers(Users(0, 3, 7));
  // Ends the domain on the older walk. Unlike 6081 it needs no two-second advance before the rows
  // are stored and the next domain is asked.
  PostEvent(6119);
  DrainAll();
  // Three writes for 2500 departments fit a limit of 1000, as for users: 1000, 1000 and 500.
  EXPECT_EQ(StoreLogCount("insertDepartmentArray:success"), 3u);
  auto top = orb::DepartmentEntityController::selectTopDepartmentByUserDomainNiid(std::string("d1"));
  ASSERT_TRUE(top);
  EXPECT_EQ(top->size(), 2500u);
  // The next domain by the same walk.
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestGetUserDomainDepartments_Req, {{"mt.TString", "value: \"d2\""}}));
  ExpectNothingPosted();
  // The departments of d1 must be gone before those of d2 arrive, since ids can repeat between
  // domains.
  EXPECT_TRUE(org->departmentDictionary().empty());
}

TEST_F(OrgDownloadTest, DepartmentTotalsCoverTheirSubTree) {
  ASSERT_NO_FATAL_FAILURE(DownloadToDomains({{"d1", "A", ""}}, 6));
  ASSERT_TRUE(ExpectDepartmentRequest("d1"));
  // 1 <- 2 <- 3; 1 has 1 user, 2 has 2, 3 has 3.
  PostDepartmentUsers(1, "Top", 0, Users(0, 1, 1));
  // The offsets keep user ids distinct: u0 in department 1, u1 and u2 in 2, u3 to u5 in 3.
  PostDepartmentUsers(2, "Mid", 1, Users(1, 2, 2));
  PostDepartmentUsers(3, "Leaf", 2, Users(3, 3, 3));
  EndDepartmentWalk();
  // Totals build from the leaf up: 3 keeps 3, 2 has 2 + 3 = 5, and 1 has 1 + 5 = 6.
  const std::pair<uint32_t, uint64_t> totals[] = {{1, 6}, {2, 5}, {3, 3}};
  for (const auto& [id, total] : totals) {
    SCOPED_TRACE(id);
    auto d = orb::DepartmentEntityController::selectDepartmentByDepartmentId(id, std::string("d1"));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->userCount, total);
    EXPECT_EQ(d->isQueried, 1);
  }
}

TEST_F(OrgDownloadTest, ProgressStartsAtSevenPercentAndStopsBelowAHundred) {
  // With a head count of 100, each user is exactly one percent.
  ASSERT_NO_FATAL_FAILURE(DownloadToDomains({{"d1", "A", ""}}, 100));
  struct Step {
    size_t users;
    std::vector<int32_t> seen;  // all reports so far
  };
  // Reports are the percentage less 2 and never above 99: 7 gives 5, 99 gives 97, 100 gives 98,
  // and 150 would give 148 but is cut to 99.
  const Step steps[] = {
      {6, {}},                   // 6 %: silent
      {1, {5}},                  // 7 %
      {92, {5, 97}},             // 99 %
      {1, {5, 97, 98}},          // 100 %
      {50, {5, 97, 98, 99}},     // 150 %: capped
  };
  size_t from = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(from);
    PostDepartmentUsers(1, "Sales", 0, Users(from, s.users, 1));
    DrainAll();
    // Moves on to unused user ids, so that no step sends a user again.
    from += s.users;
    EXPECT_EQ(Progress(), s.seen);
  }
}

TEST_F(OrgDownloadTest, FailuresWhileDownloading) {
  struct Case {
    const char* what;
    // The test object is passed in, and the posting helpers are public, because a derived test
    // class cannot reach protected members through a reference to its base.
    std::function<void(OrgDownloadTest&)> post;
    bool fails;
  };
  // A failed answer about domains, departments or their users ends the download; a failed
  // public-group answer leaves it running.
  const Case cases[] = {
      {"6114", [](OrgDownloadTest& t) { t.PostDomains({{"d1", "A", ""}}, kFail); }, true},
      {"6116", [](OrgDownloadTest& t) { t.PostDomainDepartments({{1, "D", 0}}, kFail); }, true},
      {"6118", [](OrgDownloadTest& t) { t.PostDomainUsers(Users(0, 1, 1), kFail); }, true},
      {"6080", [](OrgDownloadTest& t) { t.PostDepartmentUsers(1, "D", 0, Users(0, 1, 1), kFail); }, true},
      {"6123", [](OrgDownloadTest& t) { t.PostPublicGroups({{"g1", "G", ""}}, kFail); }, false},
      {"6125", [](OrgDownloadTest& t) { t.PostPublicGroupUsers({{"p1", "p1@orb.test", "P", "g1"}}, kFail); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    org = MakeOrg();
    // The counters belong to the fixture and outlive each model, so every case compares with the
    // number of results before it.
    const size_t before = Results().size();
    ASSERT_NO_FATAL_FAILURE(StartDownload());
    c.post(*this);
    DrainAll();
    EXPECT_EQ(org->downloadState(), c.fails ? 2 : 1);
    EXPECT_EQ(Results().size(), before + (c.fails ? 1 : 0));
    // Only a failing case has added a result; the last element of an empty list must not be read.
    if (c.fails) {
      EXPECT_FALSE(Results().back());
    }
    ExpectNothingPosted();
    // Leaves the model idle before the next case replaces it; otherwise it would go in state 1 or
    // 2.
    org->setDownloadState(0);
    DrainAll();
  }
}

TEST_F(OrgDownloadTest, CompanyFactsFailingLeaveEmptyValues) {
  ASSERT_NO_FATAL_FAILURE(StartDownload());
  PostGroupName("Quorvan");
  PostCount(6122, 7);
  PostCount(6120, 9);
  // Drained here so that the good values are really set first; the failed answers then have
  // something to clear.
  DrainAll();
  // The failed answers repeat the good values, so empty results show that the payload of a failure
  // is ignored.
  PostGroupName("Quorvan", kFail);
  PostCount(6122, 7, kFail);
  PostCount(6120, 9, kFail);
  DrainAll();
  EXPECT_TRUE(org->organizationName().empty());
  EXPECT_TRUE(org->publicGroupVersion().empty());
  EXPECT_EQ(org->organizationAllUserCount(), 0u);
  EXPECT_EQ(org->downloadState(), 1);
}

TEST_F(OrgDownloadTest, LosingTheNetworkEmptiesTheStoreAndTheTree) {
  ASSERT_NO_FATAL_FAILURE(DownloadToDomains({{"d1", "A", ""}, {"d2", "B", ""}}, 10));
  ASSERT_TRUE(ExpectDepartmentRequest("d1"));
  PostDepartmentUsers(1, "Sales", 0, Users(0, 3, 1));
  // Makes the wrap-up of d1 due in two seconds. The time is deliberately not advanced, so the
  // network is lost while it is pending.
  PostEvent(6081);
  DrainAll();
  ASSERT_FALSE(org->currentDataArray().empty());
  // The monitor has to give the new answer before the notice is posted, since the notice itself
  // carries no state.
  SetReachable(false);
  PostNote(OrganizationModel::kReachabilityChangedNotification);
  DrainAll();
  // A lost network returns to 0 and not to the failed state 2, yet the result block still reports
  // false.
  EXPECT_EQ(org->downloadState(), 0);
  EXPECT_EQ(Results(), (std::vector<bool>{false}));
  EXPECT_TRUE(org->currentDataArray().empty());
  EXPECT_EQ(orb::UserDomainEntityController::selectAllUserDomainCountInthreadContext(), 0u);
  // The wrap-up that was due, and a late end of the older walk, do nothing.
  Advance(2000);
  PostEvent(6119);
  DrainAll();
  ExpectNothingPosted();
  EXPECT_EQ(Finished(), 0);
  EXPECT_FALSE(org->haveOrganizationCache());
  // A regained network changes nothing by itself.
  SetReachable(true);
  PostNote(OrganizationModel::kReachabilityChangedNotification);
  DrainAll();
  ExpectNothingPosted();
  // Still the one failure from the loss: regaining the network reports no second result and starts
  // no download.
  EXPECT_EQ(Results().size(), 1u);
}

TEST_F(OrgDownloadTest, ADirectoryWithoutDomainsCompletes) {
  // With no domain there is nothing to count or walk, so the end of the domain list completes the
  // download even with a head count of 0.
  ASSERT_NO_FATAL_FAILURE(DownloadToDomains({}, 0));
  EXPECT_EQ(org->downloadState(), 0);
  EXPECT_EQ(Finished(), 1);
  EXPECT_TRUE(org->haveOrganizationCache());
}

// ---- the version check of a cached directory

class OrgVersionCheckTest : public OrgDownloadTest {
 protected:
  // Builds a cached directory directly in the settings and the store, then takes the version
  // request, so each test begins with the server's version answer.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OrgDownloadTest::SetUp());
    ConfigFileController::modifyPersonalSettingValueOnKey("OrganizationCache", PlistValue(true), kNiid);
    ConfigFileController::saveOrganizationValueOnKey("PublicGroupVersion", PlistValue("7"), kNiid);
    orb::PlistArray domains;
    // Twenty domains do not fit one page of 16, so a full answer needs two pages.
    for (int i = 0; i < 20; ++i) {
      orb::UserDomainData domain;
      domain.niid = "d" + std::to_string(i);
      domain.name = "Domain " + std::to_string(i);
      domain.version = 3;
      orb::UserDomainEntityController::insertUserDomain(domain);
      domains.emplace_back(*domain.niid);
    }
    // The saved ids select the top rows and the store supplies their records; both are needed for
    // the 20 rows checked below.
    ConfigFileController::saveOrganizationValueOnKey("UserDomainArray", PlistValue(domains), kNiid);
    ASSERT_TRUE(org->getOrganizationCacheByLoginAccount());
    org->queryOrganizationInfo();
    DrainAll();
    ASSERT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestGetPublicGroupVersion_Req));
    ASSERT_EQ(org->currentDataArray().size(), 20u);
  }
  // Covers from up to but not including to. Keep the span within 16, because PostDomains copies no
  // more than that. The default version equals the stored one.
  static std::vector<Domain> Page(int from, int to, uint32_t version = 3) {
    std::vector<Domain> out;
    for (int i = from; i < to; ++i) out.push_back({"d" + std::to_string(i), "Domain " + std::to_string(i), "", version});
    return out;
  }
};

TEST_F(OrgVersionCheckTest, ANewerPublicGroupVersionAsksNoDomains) {
  const int before = Updates();
  // The stored version is 7, so 8 already proves a change. The model only sets the refresh flag
  // and updates the view; it does not download by itself.
  PostCount(6122, 8);
  DrainAll();
  ExpectNothingPosted();
  EXPECT_TRUE(org->needRefreshOrganization());
  EXPECT_EQ(Updates(), before + 1);
}

TEST_F(OrgVersionCheckTest, SeveralMatchingPagesShowEveryDomainOnce) {
  // An equal group version says nothing about the domains, so their versions have to be fetched
  // and compared next.
  PostCount(6122, 7);
  DrainAll();
  ASSERT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestGetUserDomain_Req));
  const int before = Updates();
  PostDomains(Page(0, 16));
  PostDomains(Page(16, 20));
  PostEvent(6115);
  DrainAll();
  ExpectNothingPosted();
  EXPECT_FALSE(org->needRefreshOrganization());
  EXPECT_FALSE(org->isRefresh());
  EXPECT_EQ(org->currentDataArray().size(), 20u);
  // The view is updated once for the whole answer, not once per page.
  EXPECT_EQ(Updates(), before + 1);
}

TEST_F(OrgVersionCheckTest, ARaisedDomainVersionOnALaterPageSetsTheRefreshFlag) {
  PostCount(6122, 7);
  DrainAll();
  ASSERT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestGetUserDomain_Req));
  const int before = Updates();
  PostDomains(Page(0, 16));
  auto raised = Page(16, 20);
  // Index 2 of the second page is d18, raised from 3 to 4. The first page matches completely, so
  // the comparison has to go on past it.
  raised[2].version = 4;
  PostDomains(raised);
  PostEvent(6115);
  DrainAll();
  EXPECT_TRUE(org->needRefreshOrganization());
  EXPECT_EQ(org->currentDataArray().size(), 20u);
  EXPECT_EQ(Updates(), before + 1);
  ExpectNothingPosted();
}

TEST_F(OrgVersionCheckTest, AFailedDomainAnswerShowsTheCache) {
  PostCount(6122, 7);
  DrainAll();
  ASSERT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestGetUserDomain_Req));
  // A failed answer proves no change: the flag stays clear and the cached rows stay visible.
  PostDomains({}, kFail);
  PostEvent(6115);
  DrainAll();
  EXPECT_FALSE(org->isRefresh());
  EXPECT_FALSE(org->needRefreshOrganization());
  EXPECT_EQ(org->currentDataArray().size(), 20u);
  EXPECT_EQ(org->downloadState(), 0);
}

TEST_F(OrgVersionCheckTest, TheUsersRefreshDownloadsAnew) {
  PostCount(6122, 8);
  DrainAll();
  ASSERT_TRUE(org->needRefreshOrganization());
  // The cache is dropped as the download starts, before any answer: the flag goes in memory and in
  // the settings, and the 20 stored domains are removed.
  org->downloadNewOrganizationData();
  DrainAll();
  EXPECT_TRUE(ExpectOpeningRequests());
  EXPECT_EQ(org->downloadState(), 1);
  EXPECT_FALSE(org->haveOrganizationCache());
  EXPECT_FALSE(org->needRefreshOrganization());
  EXPECT_FALSE(ConfigFileController::getPersonalSettingValueWithKey("OrganizationCache", std::string(kNiid))->boolValue());
  EXPECT_EQ(orb::UserDomainEntityController::selectAllUserDomainCountInthreadContext(), 0u);
}

}  // namespace
}  // namespace orgloadtest
