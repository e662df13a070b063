#pragma once
// Test support of the organization model's start, cache and download: the
// contact models' sandbox (orbcontactstest::ContactsTest: real adapters and
// client API over the bus harness, a temporary store, the IM and platform
// logins up, the account's settings files), and around it
// - the network reachable (the monitor's answer can be changed), the
//   account's personal settings file made, the login user's platform record
//   (its user domain "dom-root");
// - a model made with the fixture's room look-up, its blocks counted;
// - the organization events as the client API delivers them to the real
//   adapters (pages of public groups, their users, user domains, domain
//   departments, users, a department with its users, the single answers);
// - the store's log lines (a batch written is one "...Array:success").

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "contacts_fixture.h"
#include "mtapi/apistruct_structcfg.h"
#include "mtapi/apistruct_structim.h"
#include "mtapi/apistruct_structrest.h"
#include "mtapi/mtapi_imtobject.h"
#include "mtmsg/msgnames.h"
#include "orb/configfile.h"
#include "orb/contacts/organizationmodel.h"
#include "orb/netutil.h"
#include "orb/orbmodel.h"
#include "orb/plist.h"
#include "orb/store/orgstore.h"
#include "orb/store/storehub.h"
#include "orb/versionutil.h"

namespace orgloadtest {

using orbcontactstest::Put;

class OrgLoadTest : public orbcontactstest::ContactsTest {
 protected:
  static constexpr const char* kNiid = kLoginNiid;
  static constexpr const char* kDomainOfLogin = "dom-root";
  static constexpr uint32_t kOk = 1000;
  static constexpr uint32_t kFail = 20001;

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(orbcontactstest::ContactsTest::SetUp());
    reachable_->store(true);
    std::shared_ptr<std::atomic<bool>> reachable = reachable_;
    orb::NetworkStatesUtil::setReachabilityMonitor([reachable] {
      return reachable->load() ? orb::Reachability::kReachableViaWiFi : orb::Reachability::kNotReachable;
    });
    orb::NDVersionUtil::setVersionIsOrbH323(false);
    auto info = std::make_unique<TMTWbParse_Quor_EntUser_Api>();
    std::memset(info.get(), 0, sizeof *info);
    Put(info->achJid, kLoginJid);
    Put(info->achNiid, kNiid);
    Put(info->achUserdomainniid, kDomainOfLogin);
    orb::OrbModel::setLoginUserInfo(*info);
    orb::store::SetLogSinkForTest([this](std::string_view line) {
      std::lock_guard<std::mutex> g(logLock_);
      storeLog_.emplace_back(line);
    });
    org = MakeOrg();
  }

  void TearDown() override {
    org.reset();
    DrainAll();
    mtc::platform::NotificationCenter::defaultCenter().removeObserver(this);
    orb::store::SetLogSinkForTest(nullptr);
    orb::NetworkStatesUtil::setReachabilityMonitor({});
    orb::NDVersionUtil::setVersionIsOrbH323(false);
    orbcontactstest::ContactsTest::TearDown();
  }

  std::shared_ptr<orb::OrganizationModel> MakeOrg() {
    orb::OrganizationModel::Deps deps;
    deps.chatroomsLookup = rooms_;
    deps.portraitFetcher = [](const std::string&) { return std::optional<orb::Bytes>(); };
    auto m = orb::OrganizationModel::create(deps);
    auto counts = counts_;
    m->setOrganizationUpdateBlock([counts] { counts->updates.fetch_add(1); });
    m->setDownloadResultBlock([counts](bool ok) {
      std::lock_guard<std::mutex> g(counts->lock);
      counts->results.push_back(ok);
    });
    m->setDownloadOrganizationProgressBlock([counts](int32_t p) {
      std::lock_guard<std::mutex> g(counts->lock);
      counts->progress.push_back(p);
    });
    mtc::platform::NotificationCenter::defaultCenter().addObserver(
        this, orb::OrganizationModel::kGetAllOrganizationUserFinish,
        [counts](const mtc::platform::Notification&) { counts->finished.fetch_add(1); });
    DrainAll();
    ClearPosted();
    return m;
  }

  // ---- what the blocks saw
  int Updates() const { return counts_->updates.load(); }
  int Finished() const { return counts_->finished.load(); }
  std::vector<bool> Results() const {
    std::lock_guard<std::mutex> g(counts_->lock);
    return counts_->results;
  }
  std::vector<int32_t> Progress() const {
    std::lock_guard<std::mutex> g(counts_->lock);
    return counts_->progress;
  }
  size_t StoreLogCount(std::string_view part) const {
    std::lock_guard<std::mutex> g(logLock_);
    size_t n = 0;
    for (const std::string& line : storeLog_) {
      if (line.find(part) != std::string::npos) ++n;
    }
    return n;
  }
  void SetReachable(bool up) { reachable_->store(up); }
  // The model's top rows: the public group g1, then the user domain d1
  // (the opening answers' and the cache's).
  void ExpectGroupThenDomainRows(const std::vector<orb::OrganizationDataPtr>& rows) const {
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->type, orb::kOrganizationPublicGroup);
    EXPECT_EQ(rows[0]->publicGroup()->niid, "g1");
    EXPECT_EQ(rows[1]->type, orb::kOrganizationUserDomain);
    EXPECT_EQ(rows[1]->userDomain()->niid, "d1");
  }

  // ---- the events (public: the tests' case tables post them)
 public:
  void PostCount(uint32_t id, uint32_t value, uint32_t errorId = kOk) {
    const TRestErrorInfo_Api rest = Rest(errorId);
    PostEvent(id, rest, value);
  }
  void PostGroupName(const std::string& name, uint32_t errorId = kOk) {
    const TRestErrorInfo_Api rest = Rest(errorId);
    char text[129];
    Put(text, name);
    PostEvent(6121, rest, text);
  }

  struct Group {
    std::string niid, name, parent;
  };
  void PostPublicGroups(const std::vector<Group>& groups, uint32_t errorId = kOk) {
    auto page = std::make_unique<TMTPublicGroups_Api>();
    std::memset(page.get(), 0, sizeof *page);
    page->dwGroupInfoNum = static_cast<uint32_t>(groups.size());
    for (size_t i = 0; i < groups.size() && i < 16; ++i) {
      Put(page->atGroupInfo[i].achNiid, groups[i].niid);
      Put(page->atGroupInfo[i].achName, groups[i].name);
      Put(page->atGroupInfo[i].achParentNiid, groups[i].parent);
    }
    PostEvent(6123, Rest(errorId), *page);
  }

  struct User {
    std::string niid, jid, name;
    std::string group;   // public-group users
    uint32_t department = 0;  // department users
  };
  void PostPublicGroupUsers(const std::vector<User>& users, uint32_t errorId = kOk) {
    auto page = std::make_unique<TMTPublicGroupUsers_Api>();
    std::memset(page.get(), 0, sizeof *page);
    page->dwUserInfoNum = static_cast<uint32_t>(users.size());
    for (size_t i = 0; i < users.size() && i < 16; ++i) {
      auto& u = page->atUserInfo[i];
      Put(u.achNiid, users[i].niid);
      Put(u.achJid, users[i].jid);
      Put(u.achAccount, users[i].niid);
      Put(u.achEmail, users[i].niid + "@mail.test");
      Put(u.achE164, "0512" + std::to_string(i));
      Put(u.achName, users[i].name);
      Put(u.achGroupNiid, users[i].group);
    }
    PostEvent(6125, Rest(errorId), *page);
  }

  struct Domain {
    std::string niid, name, parent;
    uint32_t version = 1;
  };
  void PostDomains(const std::vector<Domain>& domains, uint32_t errorId = kOk) {
    auto page = std::make_unique<TMTUserDomains_Api>();
    std::memset(page.get(), 0, sizeof *page);
    page->dwCount = static_cast<uint32_t>(domains.size());
    for (size_t i = 0; i < domains.size() && i < 16; ++i) {
      auto& d = page->atUserDomainInfo[i];
      Put(d.achNiid, domains[i].niid);
      Put(d.achName, domains[i].name);
      Put(d.achGroupName, "group");
      Put(d.achParentId, domains[i].parent);
      d.dwVersion = domains[i].version;
    }
    PostEvent(6114, Rest(errorId), *page);
  }

  // Users of a page of 6080 / 6118 (at most 100).
  static std::unique_ptr<TMTWbParse_Quor_departmentUsers_Api> UserPage(const std::vector<User>& users) {
    auto page = std::make_unique<TMTWbParse_Quor_departmentUsers_Api>();
    std::memset(page.get(), 0, sizeof *page);
    page->dwUserNum = static_cast<uint32_t>(users.size());
    for (size_t i = 0; i < users.size() && i < 100; ++i) {
      auto& u = page->atUser[i];
      Put(u.achNiid, users[i].niid);
      Put(u.achJid, users[i].jid);
      Put(u.achAccount, users[i].niid);
      Put(u.achEmail, users[i].niid + "@mail.test");
      Put(u.achName, users[i].name);
      u.dwDepartmentid = users[i].department;
    }
    return page;
  }
  // n users u<from>..u<from+n-1> of a department.
  static std::vector<User> Users(size_t from, size_t n, uint32_t department) {
    std::vector<User> out;
    for (size_t i = from; i < from + n; ++i) {
      out.push_back({"u" + std::to_string(i), "u" + std::to_string(i) + "@orb.test", "User " + std::to_string(i), {},
                     department});
    }
    return out;
  }
  // 6080: one department and a page of its users.
  void PostDepartmentUsers(uint32_t id, const std::string& name, uint32_t parent, const std::vector<User>& users,
                           uint32_t errorId = kOk) {
    // The first payload is the API's event buffer: the result record, then
    // the department.
    TRestErrorInfo_Api rest = Rest(errorId);
    TMTWbParse_Quor_Department_Api department;
    std::memset(&department, 0, sizeof department);
    department.dwDepartmentid = id;
    Put(department.achDepartmentname, name);
    department.dwParentid = parent;
    Put(department.achLeaf, "false");
    auto buf = std::make_unique<TMtApiMsgBuf>();
    std::memset(buf.get(), 0, sizeof *buf);
    std::memcpy(buf->abyData, &rest, sizeof rest);
    std::memcpy(buf->abyData + sizeof rest, &department, sizeof department);
    buf->wLen = static_cast<uint16_t>(sizeof rest + sizeof department);
    PostEvent(6080, *buf, *UserPage(users));
  }
  // 6118: a page of a domain's users.
  void PostDomainUsers(const std::vector<User>& users, uint32_t errorId = kOk) {
    PostEvent(6118, Rest(errorId), *UserPage(users));
  }
  struct Department {
    uint32_t id = 0;
    std::string name;
    uint32_t parent = 0;
  };
  // 6116: a page of a domain's departments.
  void PostDomainDepartments(const std::vector<Department>& departments, uint32_t errorId = kOk) {
    TMTUserDomainDepartments_Api page;
    std::memset(&page, 0, sizeof page);
    page.dwCount = static_cast<uint32_t>(departments.size());
    for (size_t i = 0; i < departments.size() && i < 16; ++i) {
      auto& d = page.atUserDomainDeptInfo[i];
      Put(d.achNiid, "dept-" + std::to_string(departments[i].id));
      d.dwDepartmentId = departments[i].id;
      Put(d.achDepartmentName, departments[i].name);
      d.dwParentId = departments[i].parent;
    }
    PostEvent(6116, Rest(errorId), page);
  }

 protected:
  // The six opening requests, in order.
  bool ExpectOpeningRequests() {
    bool ok = ExpectPosted(ev::Ev_MT_BLL_RestGetGroup_Req);
    ok = ExpectPosted(ev::Ev_MT_BLL_RestGetPublicGroupVersion_Req) && ok;
    ok = ExpectPosted(ev::Ev_MT_BLL_RestGetPublicGroup_Req) && ok;
    ok = ExpectPosted(ev::Ev_MT_BLL_RestGetPublicGroupUser_Req) && ok;
    ok = ExpectPosted(ev::Ev_MT_BLL_RestGetGroupAllDepartmentUserCount_Req) && ok;
    ok = ExpectPosted(ev::Ev_MT_BLL_RestGetUserDomain_Req) && ok;
    return ok;
  }
  // A download started: the opening requests taken.
  void StartDownload() {
    org->queryOrganizationInfo();
    DrainAll();
    ASSERT_TRUE(ExpectOpeningRequests());
  }
  // The 2-s wrap-up after 6081.
  void EndDepartmentWalk() {
    PostEvent(6081);
    DrainAll();
    Advance(2000);
    DrainAll();
  }

  std::shared_ptr<orb::OrganizationModel> org;

 private:
  struct Counts {
    std::atomic<int> updates{0};
    std::atomic<int> finished{0};
    std::mutex lock;
    std::vector<bool> results;
    std::vector<int32_t> progress;
  };
  std::shared_ptr<Counts> counts_ = std::make_shared<Counts>();
  std::shared_ptr<std::atomic<bool>> reachable_ = std::make_shared<std::atomic<bool>>(true);
  mutable std::mutex logLock_;
  std::vector<std::string> storeLog_;
};

}  // namespace orgloadtest
