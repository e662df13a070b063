// The organization model through the whole stack (orb_road.h: the
// application model's start, the login model's login at the fake address
// server, prosody and the fake web API's platform login): the platform
// login starts the download from the fake web API over HTTPS (the REST
// service and the contact-manager API, the organization adapter), the
// directory lands in the store and the account's settings, the tree
// expands in download order, the store search finds users by initials,
// full pinyin, text, either reading of a polyphonic name and e-mail; a new
// login shows the cache and only checks its version; a raised domain
// version asks for a refresh; a network lost mid-download empties the
// store.
//
// The fake's directory: three public groups two deep (17 users of the
// second, pages of 16, asked for without a group), three nested user
// domains, in the first domain departments three deep with named users and
// 40 more with 20,000 users in pages of 100, each filling its pages exactly
// (100, then 38 of 500, then 900), one department with one user in each
// other domain; the first user's portrait on the fake. A normal run logs no
// ERROR line.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "chat_fakes.h"
#include "mtc/platform/notification.h"
#include "orb/configfile.h"
#include "orb/contacts/organizationmodel.h"
#include "orb/modelhelpers.h"
#include "orb/netutil.h"
#include "orb/plist.h"
#include "orb/store/orgstore.h"
#include "orb/store/storehub.h"
#include "orb_road.h"

namespace orgroad {
namespace {

using namespace std::chrono_literals;

constexpr auto kDownloadWait = 180s;
constexpr const char* kStoreName = "org-road@orb";
constexpr const char* kAccountNiid = "org-road-niid";

const std::vector<std::string> kRoadRoutes = {
    "road_group",          "road_group_count",          "road_public_group_version",  "road_public_group",
    "road_public_group_user", "road_user_domain",       "road_dept_all_users_20000", "road_dept_all_users_branch",
    "road_portrait",       "road_employee_count"};

// What the model's blocks and notice reported (on its queue).
struct Seen {
  std::mutex lock;
  std::vector<int32_t> progress;
  std::vector<bool> results;
  int updates = 0;
  int searches = 0;
  int finished = 0;
};

class OrgRoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(road_.Start({}, kAccountNiid));
    ASSERT_TRUE(road_.Stack().Web().LoadRoutes("organization", kRoadRoutes));
    orb::store::StoreHub::shared().open(kStoreName);
    mtc::platform::NotificationCenter::defaultCenter().addObserver(
        this, orb::OrganizationModel::kGetAllOrganizationUserFinish, [this](const mtc::platform::Notification&) {
          std::lock_guard<std::mutex> g(seen_.lock);
          ++seen_.finished;
        });
    org_ = MakeModel();
  }

  void TearDown() override {
    mtc::platform::NotificationCenter::defaultCenter().removeObserver(this);
    org_.reset();
    (void)road_.Until([] { return true; }, 1s);
    orb::store::StoreHub::shared().closeForTest();
    EXPECT_EQ(road_.Stop(), 0);
  }

  std::shared_ptr<orb::OrganizationModel> MakeModel() {
    orb::OrganizationModel::Deps deps;
    deps.chatroomsLookup = rooms_;
    const std::string ca = road_.Stack().Web().CaFile();
    deps.portraitFetcher = [ca](const std::string& url) {
      orb::PortraitLimits limits;
      limits.caFile = ca;
      return orb::NovadeskFunction::fetchPortraitOverHttp(url, limits);
    };
    auto m = orb::OrganizationModel::create(deps);
    m->setDownloadOrganizationProgressBlock([this](int32_t p) {
      std::lock_guard<std::mutex> g(seen_.lock);
      seen_.progress.push_back(p);
    });
    m->setDownloadResultBlock([this](bool ok) {
      std::lock_guard<std::mutex> g(seen_.lock);
      seen_.results.push_back(ok);
    });
    m->setOrganizationUpdateBlock([this] {
      std::lock_guard<std::mutex> g(seen_.lock);
      ++seen_.updates;
    });
    m->setSearchOrganizationUserBlock([this](bool) {
      std::lock_guard<std::mutex> g(seen_.lock);
      ++seen_.searches;
    });
    return m;
  }

  template <class F>
  auto Read(F f) {
    std::lock_guard<std::mutex> g(seen_.lock);
    return f(seen_);
  }
  int Updates() {
    return Read([](Seen& s) { return s.updates; });
  }
  // Expands the row (the view's tap) and waits for both halves of the
  // expansion: the list grown to `rows` rows.
  bool Expand(size_t row, size_t rows) {
    const auto shown = org_->currentDataArray();
    if (row >= shown.size()) return false;
    org_->selectOrganizationData(shown[row], static_cast<int64_t>(row));
    return road_.Until([&] { return org_->currentDataArray().size() >= rows; }) &&
           road_.Until([&] { return org_->queue().pending() == 0; });
  }
  // The users a search found (by niid), once its block came.
  std::vector<std::string> Search(const std::string& text) {
    const int before = Read([](Seen& s) { return s.searches; });
    org_->queryOrganizationUserByString(text);
    std::vector<std::string> found;
    if (!road_.Until([&] { return Read([](Seen& s) { return s.searches; }) > before; }, 30s)) {
      ADD_FAILURE() << "no search result for " << text;
      return found;
    }
    for (const auto& user : org_->searchUsersArray()) found.push_back(user->niid.value_or(""));
    return found;
  }
  // The department requests of the fake's log from `from` on.
  std::vector<std::string> DirectoryRequests(size_t from) {
    std::vector<std::string> paths;
    const auto requests = road_.Stack().Web().Requests();
    for (size_t i = from; i < requests.size(); ++i) {
      if (requests[i].path.rfind("/api5/department/", 0) == 0) paths.push_back(requests[i].path);
    }
    return paths;
  }
  bool Downloaded() {
    return road_.Until([&] { return Read([](Seen& s) { return s.finished; }) >= 1; }, kDownloadWait);
  }

  orbroad::Road road_;
  std::shared_ptr<orbchattest::FakeChatroomsLookup> rooms_ = std::make_shared<orbchattest::FakeChatroomsLookup>();
  std::shared_ptr<orb::OrganizationModel> org_;
  Seen seen_;
};

TEST_F(OrgRoadTest, DownloadTreeSearchCacheAndVersion) {
  ASSERT_TRUE(road_.LogIn());
  ASSERT_TRUE(Downloaded()) << "no GetAllOrganizationUserFinish; progress "
                            << Read([](Seen& s) { return s.progress.size(); });
  ASSERT_TRUE(road_.Until([&] { return org_->queue().pending() == 0; }));
  const std::string account = orb::OrbModel::getLoginUserNiid();
  ASSERT_EQ(account, kAccountNiid);

  // The directory's presence asked of the IM service once the download ended.
  EXPECT_TRUE(road_.Until([&] {
    return road_.Stack().ComponentLog().find("[CMtImMsgStateHandler::OnGetOrganizationState] app:") !=
           std::string::npos;
  }));

  // The model, the settings, the progress.
  EXPECT_EQ(org_->downloadState(), 0);
  EXPECT_TRUE(org_->haveOrganizationCache());
  EXPECT_EQ(Read([](Seen& s) { return s.results; }), std::vector<bool>{});
  const std::vector<int32_t> progress = Read([](Seen& s) { return s.progress; });
  ASSERT_FALSE(progress.empty());
  EXPECT_GE(progress.front(), 5);
  EXPECT_EQ(progress.back(), 98);
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_LE(*std::max_element(progress.begin(), progress.end()), 99);
  using orb::ConfigFileController;
  EXPECT_TRUE(ConfigFileController::getPersonalSettingValueWithKey("OrganizationCache", account)->boolValue());
  EXPECT_EQ(ConfigFileController::getOrganizationValueWithKey("OrganizationName", account)->stringValue(),
            "Quorvan Road");
  EXPECT_EQ(ConfigFileController::getOrganizationValueWithKey("OrganizationAllUserCount", account)->integerValue(),
            20007);
  EXPECT_EQ(ConfigFileController::getOrganizationValueWithKey("PublicGroupVersion", account)->stringValue(), "5");
  EXPECT_EQ(*ConfigFileController::getOrganizationValueWithKey("PublicGroupArray", account),
            orb::PlistValue(orb::PlistArray{orb::PlistValue("road-pg-1")}));
  EXPECT_EQ(*ConfigFileController::getOrganizationValueWithKey("UserDomainArray", account),
            orb::PlistValue(orb::PlistArray{orb::PlistValue("road-ud-1")}));

  // The store: every user of every domain and group, the totals.
  using orb::OrganizationUserEntityController;
  EXPECT_EQ(OrganizationUserEntityController::selectUserCountByUserDomainNiid(std::string("road-ud-1")), 20005u);
  EXPECT_EQ(OrganizationUserEntityController::selectUserCountByUserDomainNiid(std::string("road-ud-2")), 1u);
  EXPECT_EQ(OrganizationUserEntityController::selectUserCountByUserDomainNiid(std::string("road-ud-3")), 1u);
  const auto top = orb::DepartmentEntityController::selectDepartmentByDepartmentId(1, std::string("road-ud-1"));
  ASSERT_TRUE(top);
  EXPECT_EQ(top->userCount, 20005u);
  const auto domain = orb::UserDomainEntityController::selectUserDomainDataByNiid(std::string("road-ud-1"));
  ASSERT_TRUE(domain);
  EXPECT_EQ(domain->userCount, 20007u);
  // Each generated department follows one whose users filled whole pages:
  // built all the same, holding its own users.
  for (uint64_t id = 101; id <= 140; ++id) {
    SCOPED_TRACE(id);
    const uint64_t count = id == 101 ? 100 : id == 140 ? 900 : 500;
    const auto department =
        orb::DepartmentEntityController::selectDepartmentByDepartmentId(id, std::string("road-ud-1"));
    ASSERT_TRUE(department);
    EXPECT_EQ(department->name, "Department " + std::to_string(id - 100));
    EXPECT_EQ(department->userCount, count);
    const auto members = OrganizationUserEntityController::selectUserByDepartmentId(id, std::string("road-ud-1"));
    ASSERT_TRUE(members);
    ASSERT_EQ(members->size(), count);
    EXPECT_EQ(members->front().defaultField, department->name);
    EXPECT_EQ(members->back().defaultField, department->name);
  }
  // The public groups' users, asked for without a group: 17 in the second
  // group, counted in it and in its parent.
  EXPECT_EQ(OrganizationUserEntityController::selectUserCountByGroupNiid(std::string("road-pg-2")), 17u);
  const struct {
    const char* niid;
    uint64_t users;
  } groups[] = {{"road-pg-1", 17}, {"road-pg-2", 17}, {"road-pg-3", 0}};
  for (const auto& g : groups) {
    SCOPED_TRACE(g.niid);
    const auto group = orb::PublicGroupEntityController::selectPublicGroupDataByNiid(std::string(g.niid));
    ASSERT_TRUE(group);
    EXPECT_EQ(group->userCount, g.users);
  }
  size_t groupUserRequests = 0;
  for (const auto& r : road_.Stack().Web().Requests()) {
    if (r.path != "/api5/department/getPublicGroupUser") continue;
    ++groupUserRequests;
    EXPECT_EQ(r.query, "");
  }
  EXPECT_EQ(groupUserRequests, 1u);
  // The first user's portrait, fetched from the fake after the user was stored.
  EXPECT_TRUE(road_.Until([] {
    const auto zs = OrganizationUserEntityController::selectOrganizationUserByNiid(std::string("road-zs"));
    return zs && zs->portrait64 && !zs->portrait64->empty();
  }));

  // The tree in download order: groups, then domains; a domain's sub-domain
  // before its departments; a department's users before its sub-departments.
  auto rows = org_->currentDataArray();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]->publicGroup()->niid, "road-pg-1");
  EXPECT_EQ(rows[1]->userDomain()->niid, "road-ud-1");
  ASSERT_TRUE(Expand(1, 4));
  rows = org_->currentDataArray();
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[2]->type, orb::kOrganizationUserDomain);
  EXPECT_EQ(rows[2]->userDomain()->niid, "road-ud-2");
  EXPECT_EQ(rows[3]->type, orb::kOrganizationDepartment);
  EXPECT_EQ(rows[3]->department()->name, "总部");
  ASSERT_TRUE(Expand(3, 4 + 3 + 41));
  rows = org_->currentDataArray();
  ASSERT_EQ(rows.size(), 4u + 3u + 41u);
  const char* users[] = {"road-zs", "road-stf", "road-ls"};
  for (size_t i = 0; i < 3; ++i) {
    ASSERT_EQ(rows[4 + i]->type, orb::kOrganizationDepartmentUser);
    EXPECT_EQ(rows[4 + i]->user()->niid, users[i]);
  }
  EXPECT_EQ(rows[7]->department()->name, "研发部");
  for (size_t i = 8; i < rows.size(); ++i) {
    ASSERT_EQ(rows[i]->type, orb::kOrganizationDepartment);
    EXPECT_GT(rows[i]->department()->downloadIndex, rows[i - 1]->department()->downloadIndex);
  }
  ASSERT_TRUE(Expand(0, 4 + 3 + 41 + 2));
  rows = org_->currentDataArray();
  EXPECT_EQ(rows[1]->publicGroup()->niid, "road-pg-2");
  EXPECT_EQ(rows[2]->publicGroup()->niid, "road-pg-3");

  // The store search.
  struct Case {
    const char* text;
    const char* niid;
  };
  // 单 reads dan (the initials) and, as a surname, shan (the full pinyin).
  const Case searches[] = {{"zs", "road-zs"},        {"zhangsan", "road-zs"},   {"张", "road-zs"},
                           {"dtf", "road-stf"},      {"shantianfang", "road-stf"}, {"zhang.san", "road-zs"},
                           {"tianfang@", "road-stf"}};
  for (const Case& c : searches) {
    SCOPED_TRACE(c.text);
    const auto found = Search(c.text);
    EXPECT_NE(std::find(found.begin(), found.end(), c.niid), found.end());
  }

  // A raised domain version asks for a refresh.
  ASSERT_TRUE(road_.Stack().Web().LoadRoutes("organization", {"road_user_domain_raised"}));
  const int before = Updates();
  org_->refreshDownloadOrganization();
  EXPECT_TRUE(road_.Until([&] { return org_->needRefreshOrganization() && Updates() > before; }));
  ASSERT_TRUE(road_.Stack().Web().LoadRoutes("organization", {"road_user_domain"}));

  // A new login: the cache shown, only its version checked.
  ASSERT_TRUE(road_.LogOut());
  ASSERT_TRUE(road_.Until([&] { return org_->currentDataArray().empty(); }));
  org_ = MakeModel();
  const size_t logged = road_.Stack().Web().Requests().size();
  ASSERT_TRUE(road_.LogIn());
  ASSERT_TRUE(road_.Until([&] { return orb::OrbModel::getLoginPlatformApiSuccess(); }));
  ASSERT_TRUE(road_.Until([&] { return org_->queue().pending() == 0; }));
  ASSERT_TRUE(org_->getOrganizationCacheByLoginAccount());
  org_->queryOrganizationInfo();
  ASSERT_TRUE(road_.Until([&] { return org_->currentDataArray().size() == 2 && !org_->isRefresh(); }));
  EXPECT_FALSE(org_->needRefreshOrganization());
  EXPECT_EQ(DirectoryRequests(logged), (std::vector<std::string>{"/api5/department/getPublicGroupVersion",
                                                                   "/api5/department/getUserDomain"}));
  EXPECT_EQ(road_.ErrorLines(), std::vector<std::string>{});
}

TEST_F(OrgRoadTest, ANetworkLostMidDownloadEmptiesTheStore) {
  ASSERT_TRUE(road_.LogIn());
  ASSERT_TRUE(road_.Until([&] { return !Read([](Seen& s) { return s.progress; }).empty(); }, kDownloadWait));
  orb::NetworkStatesUtil::setReachabilityMonitor([] { return orb::Reachability::kNotReachable; });
  mtc::platform::NotificationCenter::defaultCenter().post(orb::OrganizationModel::kReachabilityChangedNotification);
  ASSERT_TRUE(road_.Until([&] { return !Read([](Seen& s) { return s.results; }).empty(); }));
  EXPECT_EQ(Read([](Seen& s) { return s.results; }), std::vector<bool>{false});
  EXPECT_TRUE(road_.Until([&] {
    return org_->queue().pending() == 0 && org_->downloadState() == 0 && org_->currentDataArray().empty();
  }));
  // The store empties once the writes started before the deletions are done.
  EXPECT_TRUE(road_.Until([] {
    return orb::UserDomainEntityController::selectAllUserDomainCountInthreadContext() == 0 &&
           orb::OrganizationUserEntityController::selectUserCountByUserDomainNiid(std::string("road-ud-1")) == 0;
  }));
  // The rest of the answer changes nothing; nothing was cached.
  (void)road_.Until([] { return false; }, 3s);
  EXPECT_EQ(orb::OrganizationUserEntityController::selectUserCountByUserDomainNiid(std::string("road-ud-1")), 0u);
  EXPECT_EQ(Read([](Seen& s) { return s.finished; }), 0);
  EXPECT_FALSE(org_->haveOrganizationCache());
  orb::NetworkStatesUtil::setReachabilityMonitor([] { return orb::Reachability::kReachableViaWiFi; });
}

}  // namespace
}  // namespace orgroad
