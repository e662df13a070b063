// OrganizationModel: the download of the whole directory over the web API
// (the company facts, the public groups and their users, the user domains,
// then one domain at a time its departments and users), the totals, the
// progress, the batches written to the store, the cache written at the end,
// and the version check of a cached directory.

#include <algorithm>
#include <set>
#include <utility>

#include "mtapi/apistruct_structim.h"
#include "mtapi/apistruct_structrest.h"
#include "orb/configfile.h"
#include "orb/contacts/organizationmodel.h"
#include "orb/netutil.h"
#include "orb/plist.h"
#include "orb/store/contactoperation.h"
#include "contactsmodel_internal.h"

namespace orb {

using contactsinternal::fieldText;
using contactsinternal::format;
using contactsinternal::kRestSuccess;
using contactsinternal::orgCtrl;
using contactsinternal::readLargeRecord;
using contactsinternal::readRecord;
using contactsinternal::restErrorId;
using contactsinternal::rmtCtrl;

namespace {

// The count a page carries is clamped to these limits before its array is walked, so a larger
// number does not carry the loop further.
constexpr size_t kOrgGroupPage = 16;    // public groups, their users, user domains, departments
constexpr size_t kOrgUserPage = 100;    // users of a department or a domain
// For users this is a threshold, checked after a whole page: 950 waiting users and a page of 100
// are written as one batch of 1050. Departments are cut at exactly 1000, with a smaller last
// batch.
constexpr size_t kOrgBatch = 1000;      // records per store batch
constexpr uint32_t kOrgDepartmentRoot = 1;
constexpr int64_t kOrgWrapUpDelayMs = 2000;

// The kinds a failure deletes from the store.
enum OrgFailKinds { kFailGroupsDomains = 2, kFailWithDepartments = 3, kFailAll = 4 };

void logOrgResult(const char* name, uint32_t errorId) {
  if (errorId == kRestSuccess) {
    contactsinternal::logLine(format("%s:success", name));
  } else {
    contactsinternal::logLine(format("%s:failed = %d", name, static_cast<int>(errorId)));
  }
}

}  // namespace

// ---- helpers

void OrganizationModel::failDownload(int kinds) {
  // kinds grows with how far the download got: 2 deletes groups and domains, 3 also departments, 4
  // also users. With 3, the test against 3 passes and the one against 4 does not, so users stay.
  deleteAllPublicGroupInOperation();
  deleteAllUserDomainInOperation();
  if (kinds >= kFailWithDepartments) deleteAllDepartmentInOperation();
  if (kinds >= kFailAll) deleteAllOrganizationUserInOperation();
  // State 2 turns later pages of the failed download away, as the page handlers save in state 1.
  // It does not block a new start, since queryOrganizationInfo stops for 1 alone.
  write([](State& s) { s.downloadState = 2; });
  downloadResultBlock_.raise(false);
  mtc::platform::NotificationCenter::defaultCenter().post(kGetAllOrganizationUserFail);
}

// downloadUserCount runs over the whole download and gives the percentage; finishUserCount is
// reset for each domain and becomes that domain's head count in domainWrapUp.
void OrganizationModel::reportProgress(uint32_t pageCount) {
  uint32_t downloaded = 0;
  uint64_t total = 0;
  write([&](State& s) {
    s.downloadUserCount += pageCount;  // 32-bit, as the counter is
    s.finishUserCount += pageCount;
    downloaded = s.downloadUserCount;
    total = s.organizationAllUserCount;
  });
  // The total is 0 until a head count has arrived; there is no percentage to give then, and the
  // division below would be by zero.
  if (total == 0) return;
  const uint64_t p = static_cast<uint64_t>(static_cast<uint32_t>(downloaded * 100u)) / total;
  const int32_t percent = static_cast<int32_t>(static_cast<uint32_t>(p));
  // Nothing is raised below 7, and the value is capped at 101 before 2 is taken off, so observers
  // see 5 to 99. With 450 of 1000 users, 45000 / 1000 is 45 and 43 is raised. The end itself is
  // reported by finishDownload.
  if (percent >= 7) downloadOrganizationProgressBlock_.raise(std::min<int32_t>(percent, 101) - 2);
}

// ---- entries

void OrganizationModel::downloadNewOrganizationData() {
  if (!onQueueOrAgain([](OrganizationModel& m) { m.downloadNewOrganizationData(); })) return;
  if (!NetworkStatesUtil::isEnableNetwork() || !OrbModel::getLoginPlatformApiSuccess()) {
    logLine("downloadNewOrganizationData:fail");
    return;
  }
  if (st().downloadState == 1) return;
  clearOrganizatinDownloadFailData();
  // Clears the cache flag and isRefresh as well. With the flag still set, queryOrganizationInfo
  // would serve the cache and not download; with isRefresh set, the answers would be taken for a
  // version check.
  clearOrganizationModel();
  write([](State& s) { s.haveOrganizationCache = false; });
  const std::string account = OrbModel::getLoginUserNiid();
  // The saved flag goes too, because the store has just been emptied: if the download is
  // interrupted, the next start must not take the account as cached.
  ConfigFileController::modifyPersonalSettingValueOnKey("OrganizationCache", PlistValue(false), account.c_str());
  queryOrganizationInfo();
}

// Starts the version check of a cached directory: first the public group version, then the
// versions of the user domains. isRefresh makes the handlers shared with the download compare
// instead of store.
void OrganizationModel::refreshDownloadOrganization() {
  if (!onQueueOrAgain([](OrganizationModel& m) { m.refreshDownloadOrganization(); })) return;
  versionCheckFailed_ = false;
  write([](State& s) { s.isRefresh = true; });
  if (COrganizationCtrl* org = orgCtrl()) org->RestGetPublicGroupVersionReq();
}

// Runs on the calling thread without a queue hop, since the destructor needs it done at once. A
// timer that already fired may have a domainWrapUp waiting on the queue; that one is left to its
// own checks.
void OrganizationModel::cancelWrapUps() {
  for (const auto& timer : wrapUpTimers_) {
    if (timer) timer->cancel();
  }
  wrapUpTimers_.clear();
}

// Takes the State so that a caller can combine it with its own changes in one write(). Records
// shown as rows live on, because currentDataArray shares ownership of them.
void OrganizationModel::clearDownloadLists(State& s) {
  s.allUserDomainNiidArray.clear();
  s.tempUserDomainNiidArray.reset();
  s.departmentDictionary.clear();
  s.publicGroupDictionary.clear();
  s.tempDepartmentArray.clear();
  s.tempOrganizationUserArray.clear();
}

void OrganizationModel::reachabilityChanged(int64_t status) {
  if (!onQueueOrAgain([status](OrganizationModel& m) { m.reachabilityChanged(status); })) return;
  logLine("reachabilityChanged");
  // A regained network and a loss outside a download need no action. A loss during one ends it
  // here, since the closing answers may not arrive.
  if (status != 0 || st().downloadState != 1) return;
  cancelWrapUps();
  downloadDomains_.clear();
  // The walk ends here: a late end of a domain's answer finds no domain.
  write([](State& s) {
    s.downloadState = 2;
    clearDownloadLists(s);
  });
  clearOrganizationModel();
  clearOrganizatinDownloadFailData();
  downloadResultBlock_.raise(false);
  mtc::platform::NotificationCenter::defaultCenter().post(kGetAllOrganizationUserFail);
}

// ---- company facts

void OrganizationModel::restGetGroup(const Note& note) {
  // The REST handlers have no queue check: registerNotifications already posts them to the model's
  // queue.
  logLine("restGetGroup");
  const uint32_t errorId = restErrorId(note);
  logOrgResult("restGetGroup", errorId);
  std::string name;
  if (errorId == kRestSuccess) {
    char text[129];
    readRecord(note, "NSString", &text);
    text[sizeof text - 1] = '\0';
    name = fieldText(text);
  }
  write([&](State& s) { s.organizationName = std::move(name); });
}

void OrganizationModel::restGetPublicGroupVersion(const Note& note) {
  logLine("restGetPublicGroupVersion");
  const uint32_t errorId = restErrorId(note);
  logOrgResult("restGetPublicGroupVersion", errorId);
  const bool checking = st().isRefresh;
  if (errorId != kRestSuccess) {
    write([](State& s) { s.publicGroupVersion.clear(); });
    // Without a group version the check is not given up: it goes on to the domains, whose versions
    // are compared one by one.
    if (checking) {
      if (COrganizationCtrl* org = orgCtrl()) org->RestGetUserDomainReq();
    }
    return;
  }
  uint32_t value = 0;
  readRecord(note, "u32", &value);
  const std::string version = format("%u", value);
  if (!checking) {
    write([&](State& s) { s.publicGroupVersion = version; });
    return;
  }
  if (st().publicGroupVersion == version) {
    if (COrganizationCtrl* org = orgCtrl()) org->RestGetUserDomainReq();
    return;
  }
  // isRefresh stays set after a difference. downloadNewOrganizationData resets it through
  // clearOrganizationModel before new data is fetched.
  write([](State& s) { s.needRefreshOrganization = true; });
  organizationUpdateBlock_.raise();
}

void OrganizationModel::restGetGroupAllDepartmentUserCount(const Note& note) {
  logLine("restGetGroupAllDepartmentUserCount");
  const uint32_t errorId = restErrorId(note);
  logOrgResult("restGetGroupAllDepartmentUserCount", errorId);
  uint32_t count = 0;
  if (errorId == kRestSuccess) readRecord(note, "u32", &count);
  // A refused answer stores 0, and that 0 makes restGetUserDomainFinish ask for the head count
  // domain by domain.
  write([&](State& s) { s.organizationAllUserCount = count; });
}

// Each answer adds one domain's head count to the total and asks for the next, so the requests run
// one at a time. The department walk starts after the last one, when progress has its total to
// measure against.
void OrganizationModel::restGetCompanyEmployeeCountResponse(const Note& note) {
  logLine("restGetCompanyEmployeeCountResponse");
  const uint32_t errorId = restErrorId(note);
  if (errorId != kRestSuccess) {
    logLine(format("restGetCompanyEmployeeCountResponse:fail  errorId=%d", static_cast<int>(errorId)));
    // The chain of head-count requests ends here: the download fails so
    // that a later one can start.
    if (st().downloadState == 1 && !st().haveOrganizationCache) {
      write([](State& s) { s.tempUserDomainNiidArray.reset(); });
      failDownload(kFailAll);
    }
    return;
  }
  logLine("restGetCompanyEmployeeCountResponse:success");
  uint32_t count = 0;
  readRecord(note, "u32", &count);
  std::optional<std::string> next;
  std::optional<std::string> firstDomain;
  write([&](State& s) {
    s.organizationAllUserCount += count;
    if (s.tempUserDomainNiidArray && !s.tempUserDomainNiidArray->empty()) {
      // With domains A and B waiting, the answer for A removes A and asks for B; the answer for B
      // empties the list, and the walk then starts at A, the front of allUserDomainNiidArray.
      s.tempUserDomainNiidArray->erase(s.tempUserDomainNiidArray->begin());
      if (!s.tempUserDomainNiidArray->empty()) {
        next = s.tempUserDomainNiidArray->front();
      } else if (!s.allUserDomainNiidArray.empty()) {
        s.finishUserCount = 0;
        firstDomain = s.allUserDomainNiidArray.front();
      }
    }
  });
  if (st().downloadState != 1) return;
  if (next) {
    if (CRmtContactCtrl* rmt = rmtCtrl()) rmt->RestGetCompanyEmployeeCountReq(next->c_str());
  } else if (firstDomain) {
    if (COrganizationCtrl* org = orgCtrl()) org->RestGetDepartmentAllUserReq(kOrgDepartmentRoot, firstDomain->c_str());
  }
}

// ---- public groups

void OrganizationModel::restGetPublicGroup(const Note& note) {
  logLine("restGetPublicGroup");
  const uint32_t errorId = restErrorId(note);
  logOrgResult("restGetPublicGroup", errorId);
  if (errorId != kRestSuccess) {
    // A refused answer has no closing part.
    publicGroupAnswerEnded(publicGroupsPending_);
    return;
  }
  auto page = readLargeRecord<TMTPublicGroups_Api>(note, "TMTPublicGroups_Api");
  const size_t n = std::min<size_t>(page->dwGroupInfoNum, kOrgGroupPage);
  const bool downloading = !st().haveOrganizationCache && st().downloadState == 1;
  // The niids of the page are collected first, because a child may stand before its parent. A
  // group whose parent is on the page is no top row: with A, and B under A, only A is added.
  std::set<std::string> pageNiids;
  for (size_t i = 0; i < n; ++i) pageNiids.insert(fieldText(page->atGroupInfo[i].achNiid));
  for (size_t i = 0; i < n; ++i) {
    auto group = std::make_shared<PublicGroupData>();
    write([](State& s) { ++s.downloadOrderIndex; });
    translateTMTPublicGroupInfo(page->atGroupInfo[i], *group);
    const std::string niid = group->niid.value_or(std::string());
    if (downloading) {
      // The dictionary, the row and the insert share one record, so the user count set later in
      // publicGroupAnswerEnded shows up in the row without touching the list.
      write([&](State& s) { s.publicGroupDictionary[niid] = group; });
      saveOrganizationInOperation(group, kInsertPublicGroup);
    }
    const std::string parent = group->parentNiid.value_or(std::string());
    if (pageNiids.count(parent) == 0) {
      write([&](State& s) { s.currentDataArray.push_back(OrganizationData::make(group)); });
    }
  }
}

void OrganizationModel::restGetPublicGroupFinish(const Note&) {
  logLine("restGetPublicGroupFinish");
  publicGroupAnswerEnded(publicGroupsPending_);
}

void OrganizationModel::restGetPublicGroupUser(const Note& note) {
  logLine("restGetPublicGroupUser");
  const uint32_t errorId = restErrorId(note);
  logOrgResult("restGetPublicGroupUser", errorId);
  if (errorId != kRestSuccess) {
    // A refused answer has no closing part: the groups keep no users.
    publicGroupAnswerEnded(publicGroupUsersPending_);
    return;
  }
  if (st().haveOrganizationCache || st().downloadState != 1) return;
  auto page = readLargeRecord<TMTPublicGroupUsers_Api>(note, "TMTPublicGroupUsers_Api");
  const size_t n = std::min<size_t>(page->dwUserInfoNum, kOrgGroupPage);
  for (size_t i = 0; i < n; ++i) {
    auto user = std::make_shared<OrganizationUserData>();
    write([](State& s) { ++s.downloadOrderIndex; });
    translateTMTPublicGroupUserInfo(page->atUserInfo[i], *user);
    // Counted by niid and not on the group, because the groups' own answer may still be on its
    // way. The tally is added once both answers have ended.
    ++publicGroupUserTally_[user->groupNiid.value_or(std::string())];
    saveOrganizationInOperation(user, kInsertOrganizationUser);
  }
}

void OrganizationModel::restGetPublicGroupUserFinish(const Note&) {
  logLine("restGetPublicGroupUserFinish");
  publicGroupAnswerEnded(publicGroupUsersPending_);
}

// pending is one of the two flags. The first end clears its flag and returns; the second finds
// both false and does the totals. A repeated end for the same answer returns at once, so counts
// are not added twice.
void OrganizationModel::publicGroupAnswerEnded(bool& pending) {
  if (!pending) return;
  pending = false;
  if (publicGroupsPending_ || publicGroupUsersPending_) return;
  if (st().haveOrganizationCache || st().downloadState != 1) return;
  // Each group's own users, then the sums up the tree, deepest first.
  write([&](State& s) {
    for (const auto& [niid, count] : publicGroupUserTally_) {
      const auto group = s.publicGroupDictionary.find(niid);
      if (group != s.publicGroupDictionary.end() && group->second) group->second->userCount += count;
    }
  });
  publicGroupUserTally_.clear();
  std::vector<PublicGroupDataPtr> groups;
  for (const auto& [niid, group] : st().publicGroupDictionary) {
    if (group) groups.push_back(group);
  }
  // After its turn a group's count covers its sub-tree and isQueried says so. With C(4) under B(3)
  // under A(2), taken in the order C, B, A: C stays 4, B becomes 7, and A becomes 2 + 7 = 9
  // without going down to C.
  for (auto it = groups.rbegin(); it != groups.rend(); ++it) {
    const PublicGroupDataPtr& group = *it;
    write([&](State& s) { s.publicGroupUserCount = group->userCount; });
    selectPublicGroupUserCountByParentData(group);
    write([&](State& s) {
      group->userCount = s.publicGroupUserCount;
      group->isQueried = 1;
    });
    updatePublicGroupInOperation(group);
  }
  write([](State& s) { s.publicGroupDictionary.clear(); });
  // The domains may have ended first; completeDownload then returned early and is called again
  // from here.
  if (domainsWalked_) completeDownload();
}

// ---- user domains

void OrganizationModel::restGetUserDomain(const Note& note) {
  logLine("restGetUserDomain");
  const uint32_t errorId = restErrorId(note);
  logOrgResult("restGetUserDomain", errorId);
  const bool checking = st().isRefresh;
  if (checking) {
    if (errorId != kRestSuccess) {
      write([](State& s) { s.isRefresh = false; });
      if (st().haveOrganizationCache) {
        getDefaultGroupDomainArray();
      } else {
        write([](State& s) { s.downloadState = 2; });
        downloadResultBlock_.raise(false);
        mtc::platform::NotificationCenter::defaultCenter().post(kGetAllOrganizationUserFail);
      }
      return;
    }
    // The pages of one answer are checked as one: a difference on any page
    // stops the check; the check passes at the answer's end.
    if (versionCheckFailed_) return;
    auto page = readLargeRecord<TMTUserDomains_Api>(note, "TMTUserDomains_Api");
    const size_t n = std::min<size_t>(page->dwCount, kOrgGroupPage);
    for (size_t i = 0; i < n; ++i) {
      const std::string niid = fieldText(page->atUserDomainInfo[i].achNiid);
      const auto stored = UserDomainEntityController::selectUserDomainDataByNiid(niid);
      // A domain not in the store counts as version 0, so a new domain with version 3 differs from
      // 0 and calls for a refresh.
      const uint64_t version = stored ? stored->version : 0;
      if (version != page->atUserDomainInfo[i].dwVersion) {
        versionCheckFailed_ = true;
        write([](State& s) { s.needRefreshOrganization = true; });
        organizationUpdateBlock_.raise();
        return;
      }
    }
    return;
  }
  if (errorId != kRestSuccess) {
    if (!st().haveOrganizationCache && st().downloadState == 1) failDownload(kFailGroupsDomains);
    return;
  }
  auto page = readLargeRecord<TMTUserDomains_Api>(note, "TMTUserDomains_Api");
  const size_t n = std::min<size_t>(page->dwCount, kOrgGroupPage);
  const bool downloading = !st().haveOrganizationCache && st().downloadState == 1;
  std::set<std::string> pageNiids;
  for (size_t i = 0; i < n; ++i) pageNiids.insert(fieldText(page->atUserDomainInfo[i].achNiid));
  for (size_t i = 0; i < n; ++i) {
    auto domain = std::make_shared<UserDomainData>();
    write([](State& s) { ++s.downloadOrderIndex; });
    translateTMTUserDomains(page->atUserDomainInfo[i], *domain);
    const std::string niid = domain->niid.value_or(std::string());
    if (downloading) {
      write([&](State& s) { s.allUserDomainNiidArray.push_back(niid); });
      // Keeps the record within reach of domainWrapUp, also for a domain nested under a parent on
      // the same page, which gets no row of its own.
      downloadDomains_[niid] = domain;
      saveOrganizationInOperation(domain, kInsertUserDomain);
    }
    if (pageNiids.count(domain->parentNiid.value_or(std::string())) == 0) {
      write([&](State& s) { s.currentDataArray.push_back(OrganizationData::make(domain)); });
    }
  }
}

void OrganizationModel::restGetUserDomainFinish(const Note&) {
  logLine("restGetUserDomainFinishResponse");
  if (st().isRefresh) {
    // The end of the version check's answer: every page matched.
    if (!versionCheckFailed_) {
      write([](State& s) { s.isRefresh = false; });
      getDefaultGroupDomainArray();
    }
    return;
  }
  if (st().haveOrganizationCache && st().downloadState == 1) {
    write([](State& s) {
      s.downloadState = 0;
      s.organizationDictionary[kDefaultKey] = s.currentDataArray;
    });
    selectUserCountByUserDomainNiid();
    if (!st().organizationName.empty() && st().organizationAllUserCount == 0) getUserCountForVardenUser();
    organizationUpdateBlock_.raise();
    return;
  }
  const std::vector<std::string> domains = st().allUserDomainNiidArray;
  // A total of 0 means no head count is known yet. The domains are then asked one by one, and the
  // last of those answers starts the walk; with a total, the walk starts right below.
  if (st().organizationAllUserCount == 0 && !domains.empty()) {
    write([&](State& s) { s.tempUserDomainNiidArray = domains; });
    if (CRmtContactCtrl* rmt = rmtCtrl()) rmt->RestGetCompanyEmployeeCountReq(domains.front().c_str());
    return;
  }
  if (!domains.empty()) {
    write([](State& s) { s.finishUserCount = 0; });
    if (COrganizationCtrl* org = orgCtrl()) org->RestGetDepartmentAllUserReq(kOrgDepartmentRoot, domains.front().c_str());
    return;
  }
  // A directory without user domains is complete once its domains ended.
  if (!st().haveOrganizationCache && st().downloadState == 1) completeDownload();
}

// ---- the older walk: a domain's departments, then its users

void OrganizationModel::restGetUserDomainDepartments(const Note& note) {
  logLine("restGetUserDomainDepartments");
  const uint32_t errorId = restErrorId(note);
  logOrgResult("restGetUserDomainDepartments", errorId);
  const bool downloading = !st().haveOrganizationCache && st().downloadState == 1;
  if (errorId != kRestSuccess) {
    if (downloading) failDownload(kFailWithDepartments);
    return;
  }
  if (!downloading) return;
  auto page = readLargeRecord<TMTUserDomainDepartments_Api>(note, "TMTUserDomainDepartments_Api");
  const size_t n = std::min<size_t>(page->dwCount, kOrgGroupPage);
  for (size_t i = 0; i < n; ++i) {
    auto department = std::make_shared<DepartmentData>();
    translateDepartmentInfo(page->atUserDomainDeptInfo[i], *department);
    // downloadIndex is the size after the insert, so the first department gets 1 and the third
    // gets 3; a repeated id replaces its record and leaves the size as it was.
    write([&](State& s) {
      s.departmentDictionary[department->departmentId] = department;
      department->downloadIndex = s.departmentDictionary.size();
    });
  }
}

void OrganizationModel::restGetUserDomainDepartmentsFinish(const Note&) {
  logLine("restGetUserDomainDepartmentsFinish");
  if (st().haveOrganizationCache || st().allUserDomainNiidArray.empty()) return;
  // Users are asked for after the departments have ended, because addDepartmentUsers looks up each
  // user's department for the name and the count.
  if (COrganizationCtrl* org = orgCtrl()) org->RestGetAllUserDomainUserReq(st().allUserDomainNiidArray.front().c_str());
}

void OrganizationModel::restGetAllUserDomainUser(const Note& note) {
  logLine("restGetAllUserDomainUser");
  const uint32_t errorId = restErrorId(note);
  logOrgResult("restGetAllUserDomainUser", errorId);
  const bool downloading = !st().haveOrganizationCache && st().downloadState == 1;
  if (errorId != kRestSuccess) {
    if (downloading) failDownload(kFailAll);
    return;
  }
  if (!downloading) return;
  auto page = readLargeRecord<TMTWbParse_Quor_departmentUsers_Api>(note, "TMTWbParse_Quor_departmentUsers_Api");
  addDepartmentUsers(*page, false);
}

void OrganizationModel::restGetAllUserDomainUserFinish(const Note&) {
  logLine("restGetAllUserDomainUserFinish");
  if (st().downloadState == 2 || st().allUserDomainNiidArray.empty()) return;
  domainWrapUp(false);
}

// ---- the department walk: pages of one department with its users

void OrganizationModel::restGetDepartmentAllUser(const Note& note) {
  const uint32_t errorId = restErrorId(note);
  const bool downloading = !st().haveOrganizationCache && st().downloadState == 1;
  if (errorId != kRestSuccess) {
    logOrgResult("restGetDepartmentAllUser", errorId);
    if (downloading) failDownload(kFailAll);
    return;
  }
  if (!downloading) {
    logLine(format("restGetDepartmentAllUser:haveOrganizationCache=%d,downloadState=%d",
                   st().haveOrganizationCache ? 1 : 0, static_cast<int>(st().downloadState)));
    return;
  }
  TMTWbParse_Quor_Department_Api head;
  readRecord(note, "TMTWbParse_Quor_Department_Api", &head);
  // A department can come in several pages, each with its head. The record is created on the
  // first; making it anew would lose the users counted so far.
  if (st().departmentDictionary.count(head.dwDepartmentid) == 0) {
    auto department = std::make_shared<DepartmentData>();
    write([](State& s) { ++s.downloadOrderIndex; });
    translateTMTQuorDepartment(head, *department);
    write([&](State& s) { s.departmentDictionary[head.dwDepartmentid] = department; });
  }
  auto page = readLargeRecord<TMTWbParse_Quor_departmentUsers_Api>(note, "TMTWbParse_Quor_departmentUsers_Api");
  addDepartmentUsers(*page, true);
}

void OrganizationModel::addDepartmentUsers(const TMTWbParse_Quor_departmentUsers_Api& page, bool countOrder) {
  const size_t n = std::min<size_t>(page.dwUserNum, kOrgUserPage);
  for (size_t i = 0; i < n; ++i) {
    auto user = std::make_shared<OrganizationUserData>();
    if (countOrder) write([](State& s) { ++s.downloadOrderIndex; });
    translateTMTQuorUserInfo(page.atUser[i], *user);
    write([&](State& s) {
      const auto department = s.departmentDictionary.find(user->departmentId);
      if (department != s.departmentDictionary.end() && department->second) {
        user->defaultField = department->second->name;
        ++department->second->userCount;
      }
      s.tempOrganizationUserArray.push_back(user);
    });
  }
  if (st().tempOrganizationUserArray.size() >= kOrgBatch) {
    std::vector<OrganizationUserDataPtr> batch;
    write([&](State& s) { batch.swap(s.tempOrganizationUserArray); });
    saveOrganizationInOperationWithArray(batch, kInsertOrganizationUserArray);
  }
  reportProgress(static_cast<uint32_t>(page.dwUserNum));
}

void OrganizationModel::restGetDepartmentAllUserFinish(const Note&) {
  logLine("restGetDepartmentAllUserFinish");
  std::weak_ptr<OrganizationModel> weak = weakSelf();
  // The wrap-up waits 2000 ms, so pages handled in the meantime still enter the domain's counts.
  // The timer callback passes through onQueue, because the wrap-up must run on the model's queue.
  auto timer = MainTimer::once(Clock::Ms(kOrgWrapUpDelayMs), [weak] {
    if (auto self = weak.lock()) self->onQueue([](OrganizationModel& m) { m.domainWrapUp(true); });
  });
  // Finished timers are dropped before the new one is added, so the list does not grow by one per
  // domain; the kept ones stay within reach of cancelWrapUps.
  wrapUpTimers_.erase(std::remove_if(wrapUpTimers_.begin(), wrapUpTimers_.end(),
                                     [](const std::shared_ptr<MainTimer>& t) { return !t || !t->active(); }),
                      wrapUpTimers_.end());
  wrapUpTimers_.push_back(std::move(timer));
}

// ---- the end of a domain, the end of the download

void OrganizationModel::domainWrapUp(bool departmentWalk) {
  if (st().allUserDomainNiidArray.empty()) return;
  // A timed wrap-up may find that the download has ended in the meantime, so it goes on in state 1
  // alone; the older walk, called straight from its answer, stops at a failure.
  if (departmentWalk ? st().downloadState != 1 : st().downloadState == 2) return;
  // 1. the users still waiting
  if (!st().tempOrganizationUserArray.empty()) {
    std::vector<OrganizationUserDataPtr> batch;
    write([&](State& s) { batch.swap(s.tempOrganizationUserArray); });
    saveOrganizationInOperationWithArray(batch, kInsertOrganizationUserArray);
  }
  // 2. the domain's head count: on the domain's record (the row shows the
  // same record) and in the store, after the domain's insert
  const std::string domainNiid = st().allUserDomainNiidArray.front();
  const uint64_t finished = st().finishUserCount;
  UserDomainDataPtr domain;
  // The download's own map is asked first, as a nested domain has no top row; the row's record is
  // the fallback.
  if (const auto found = downloadDomains_.find(domainNiid); found != downloadDomains_.end()) domain = found->second;
  for (const OrganizationDataPtr& row : st().currentDataArray) {
    if (row && row->type == kOrganizationUserDomain && row->userDomain() &&
        row->userDomain()->niid.value_or(std::string()) == domainNiid) {
      write([&](State&) { row->userDomain()->userCount = finished; });
      if (!domain) domain = row->userDomain();
      break;
    }
  }
  if (domain) {
    write([&](State&) { domain->userCount = finished; });
    updateUserDomainInOperation(domain);
  }
  // 3. each department's total over its sub-tree
  std::vector<DepartmentDataPtr> departments;
  for (const auto& [id, department] : st().departmentDictionary) {
    if (department) departments.push_back(department);
  }
  for (auto it = departments.rbegin(); it != departments.rend(); ++it) {
    const DepartmentDataPtr& department = *it;
    // Either order gives the same total: a parent taken after its child adds the finished sum, and
    // one taken before goes down to the deeper departments itself. With 5 users of its own and a
    // child at 8, a parent ends at 13.
    write([&](State& s) { s.departmentUserCount = department->userCount; });
    selectDepartmentUserCountByParentData(department);
    write([&](State& s) {
      department->userCount = s.departmentUserCount;
      department->isQueried = 1;
    });
  }
  // 4. the departments in batches of 1000
  size_t appended = 0;
  for (size_t i = 0; i < departments.size(); ++i) {
    write([&](State& s) { s.tempDepartmentArray.push_back(departments[i]); });
    ++appended;
    // The second test writes the remainder: 2300 departments go out as 1000, 1000 and 300. With
    // none, the loop does not run and nothing is written.
    if (appended == kOrgBatch || i + 1 == departments.size()) {
      std::vector<DepartmentDataPtr> batch;
      write([&](State& s) { batch.swap(s.tempDepartmentArray); });
      saveOrganizationInOperationWithArray(batch, kInsertDepartmentArray);
      appended = 0;
    }
  }
  // 5. the next domain
  std::optional<std::string> next;
  write([&](State& s) {
    s.departmentDictionary.clear();
    s.allUserDomainNiidArray.erase(s.allUserDomainNiidArray.begin());
    if (!s.allUserDomainNiidArray.empty()) {
      s.finishUserCount = 0;
      next = s.allUserDomainNiidArray.front();
    }
  });
  downloadDomains_.erase(domainNiid);
  if (next) {
    if (COrganizationCtrl* org = orgCtrl()) {
      if (departmentWalk) {
        org->RestGetDepartmentAllUserReq(kOrgDepartmentRoot, next->c_str());
      } else {
        org->RestGetUserDomainDepartmentsReq(next->c_str());
      }
    }
    return;
  }
  completeDownload();
}

// Called when the domains are finished and again when the group answers end; whichever comes last
// gets past the check below. domainsWalked_ is set before it, so the group side knows that the
// domains are done.
void OrganizationModel::completeDownload() {
  downloadDomains_.clear();
  domainsWalked_ = true;
  if (publicGroupsPending_ || publicGroupUsersPending_) return;
  // The totals read the store: they run once every write started so far
  // has been done (the contact operations run one after the other). Until
  // then the download is still running.
  auto barrier = std::make_shared<ContactOperation>();
  std::weak_ptr<OrganizationModel> weak = weakSelf();
  const uint64_t generation = downloadGeneration_;
  barrier->setCompletionBlock([weak, generation] {
    if (auto self = weak.lock()) self->onQueue([generation](OrganizationModel& m) { m.finishDownload(generation); });
  });
  barrier->startOperation();
}

void OrganizationModel::finishDownload(uint64_t generation) {
  // A lost network, or a download started since, owns the model now.
  if (generation != downloadGeneration_ || st().downloadState != 1 || st().haveOrganizationCache) return;
  write([](State& s) { s.downloadState = 0; });
  // The order matters: the totals are worked out first, then the rows are copied as the top level,
  // then the cache is saved with its flag, so a directory is marked as cached after it is
  // complete. Observers are told afterwards.
  selectUserCountByUserDomainNiid();
  write([](State& s) { s.organizationDictionary[kDefaultKey] = s.currentDataArray; });
  modifyOrganizationCacheLocalSetting();
  logLine("GetAllOrganizationUserFinish");
  mtc::platform::NotificationCenter::defaultCenter().post(kGetAllOrganizationUserFinish);
  organizationUpdateBlock_.raise();
  getOrganizationState();
}

// ---- totals over the download's dictionaries

void OrganizationModel::selectDepartmentUserCountByParentData(const DepartmentDataPtr& department) {
  if (!department) return;
  // Each department is descended once (a server's cycle of parents ends).
  std::set<uint64_t> seen{department->departmentId};
  std::vector<DepartmentDataPtr> stack{department};
  uint64_t sum = 0;
  while (!stack.empty()) {
    const DepartmentDataPtr parent = stack.back();
    stack.pop_back();
    std::vector<DepartmentDataPtr> children;
    // Departments know their parent but not their children, so each step scans the whole
    // dictionary. The test against parent keeps a department that names itself as its parent from
    // being its own child.
    for (const auto& [id, child] : st().departmentDictionary) {
      if (child && child != parent && child->parentDepartmentId == parent->departmentId) children.push_back(child);
    }
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
      const DepartmentDataPtr& child = *it;
      // Each child's count is added, but only a child not yet queried is descended: a queried one
      // already holds its sub-tree's sum, and going down would count those users twice.
      sum += child->userCount;
      if (!child->isQueried.value_or(0) && seen.insert(child->departmentId).second) stack.push_back(child);
    }
  }
  // Added to what the caller put there, the department's own users, and not assigned.
  write([&](State& s) { s.departmentUserCount += sum; });
}

void OrganizationModel::selectPublicGroupUserCountByParentData(const PublicGroupDataPtr& group) {
  if (!group) return;
  // Marking the starting group as seen ends a cycle of parents: if A names B and B names A, the
  // walk from A does not push A a second time.
  std::set<std::string> seen{group->niid.value_or(std::string())};
  std::vector<PublicGroupDataPtr> stack{group};
  uint64_t sum = 0;
  while (!stack.empty()) {
    const PublicGroupDataPtr parent = stack.back();
    stack.pop_back();
    const std::string parentNiid = parent->niid.value_or(std::string());
    std::vector<PublicGroupDataPtr> children;
    for (const auto& [niid, child] : st().publicGroupDictionary) {
      if (child && child != parent && child->parentNiid.value_or(std::string()) == parentNiid) {
        children.push_back(child);
      }
    }
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
      const PublicGroupDataPtr& child = *it;
      sum += child->userCount;
      if (!child->isQueried.value_or(0) && seen.insert(child->niid.value_or(std::string())).second) {
        stack.push_back(child);
      }
    }
  }
  write([&](State& s) { s.publicGroupUserCount += sum; });
}

}  // namespace orb
