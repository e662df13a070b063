// OrganizationModel: state and lifecycle, the registrations, the start after
// the platform login, the per-account cache, the directory's presence
// request and what logout clears.

#include "orb/contacts/organizationmodel.h"

#include <utility>

#include "mtapi/apistruct_structim.h"
#include "mtapi/apistruct_structrest.h"
#include "orb/chat/historymodel.h"
#include "orb/configfile.h"
#include "orb/loginmodel.h"
#include "orb/netutil.h"
#include "orb/plist.h"
#include "orb/store/orgstore.h"
#include "orb/versionutil.h"
#include "contactsmodel_internal.h"

namespace orb {

using contactsinternal::copyField;
using contactsinternal::format;
using contactsinternal::imCtrl;
using contactsinternal::orgCtrl;

namespace {

// The events: id and handler, in registration order.
struct OrgEvent {
  uint32_t id;
  void (OrganizationModel::*handler)(const OrganizationModel::Note&);
};
// Registration, observedEvents() and the destructor's unregistration all walk this table, so an
// event added here is also removed on destruction.
const OrgEvent kOrgEvents[] = {
    {6121, &OrganizationModel::restGetGroup},
    {6122, &OrganizationModel::restGetPublicGroupVersion},
    {6120, &OrganizationModel::restGetGroupAllDepartmentUserCount},
    {6090, &OrganizationModel::restGetCompanyEmployeeCountResponse},
    {6123, &OrganizationModel::restGetPublicGroup},
    {6124, &OrganizationModel::restGetPublicGroupFinish},
    {6125, &OrganizationModel::restGetPublicGroupUser},
    {6126, &OrganizationModel::restGetPublicGroupUserFinish},
    {6114, &OrganizationModel::restGetUserDomain},
    {6115, &OrganizationModel::restGetUserDomainFinish},
    {6116, &OrganizationModel::restGetUserDomainDepartments},
    {6117, &OrganizationModel::restGetUserDomainDepartmentsFinish},
    {6118, &OrganizationModel::restGetAllUserDomainUser},
    {6119, &OrganizationModel::restGetAllUserDomainUserFinish},
    {6080, &OrganizationModel::restGetDepartmentAllUser},
    {6081, &OrganizationModel::restGetDepartmentAllUserFinish},
    {5103, &OrganizationModel::imPushMemberStatusNotify},
    {5029, &OrganizationModel::imLoginResult},
};

// The named notifications and their handlers (the reachability status is
// read when the notification arrives).
struct OrgNotification {
  const char* name;
  void (*handler)(OrganizationModel&, const OrganizationModel::Note&, int64_t status);
};
const OrgNotification kOrgNotifications[] = {
    {"RestPlatformApiLoginSuccess",
     [](OrganizationModel& m, const OrganizationModel::Note&, int64_t) { m.installOrganization(); }},
    {"GetLoginUserContactDataSuccess",
     [](OrganizationModel& m, const OrganizationModel::Note&, int64_t) { m.getLoginUserContactDataSuccess(); }},
    {"ImLogout", [](OrganizationModel& m, const OrganizationModel::Note&, int64_t) { m.clearOrganizationModelWithLogout(); }},
    {OrganizationModel::kReachabilityChangedNotification,
     [](OrganizationModel& m, const OrganizationModel::Note&, int64_t status) { m.reachabilityChanged(status); }},
    {"QueryContactInfoToUpdateHistory",
     [](OrganizationModel& m, const OrganizationModel::Note& n, int64_t) { m.updateP2pContactData(n); }},
};

// This key goes to the personal settings and says whether a whole directory was saved for the
// account; the keys below go to the organization settings. downloadNewOrganizationData spells the
// same text out itself, so the two must change together.
constexpr const char* kOrgKeyCache = "OrganizationCache";
constexpr const char* kOrgKeyName = "OrganizationName";
constexpr const char* kOrgKeyAllUserCount = "OrganizationAllUserCount";
constexpr const char* kOrgKeyPublicGroupVersion = "PublicGroupVersion";
constexpr const char* kOrgKeyPublicGroupArray = "PublicGroupArray";
constexpr const char* kOrgKeyUserDomainArray = "UserDomainArray";

// The niid texts of a settings list (other entries skipped).
std::vector<std::string> orgNiidList(const std::optional<PlistValue>& value) {
  // A missing value, or one that is not an array, gives an empty list, so a first start reads as
  // no groups and no domains.
  std::vector<std::string> out;
  if (!value || !value->array()) return out;
  for (const PlistValue& v : *value->array()) {
    if (const std::string* s = v.string()) out.push_back(*s);
  }
  return out;
}

}  // namespace

// ---- construction

const std::vector<uint32_t>& OrganizationModel::observedEvents() {
  static const std::vector<uint32_t> ids = [] {
    std::vector<uint32_t> v;
    for (const OrgEvent& e : kOrgEvents) v.push_back(e.id);
    return v;
  }();
  return ids;
}

const std::vector<std::string>& OrganizationModel::observedNotifications() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v;
    for (const OrgNotification& n : kOrgNotifications) v.emplace_back(n.name);
    return v;
  }();
  return names;
}

// No registration happens here: the handlers need a weak reference to the model, which exists once
// a shared_ptr owns it, so create() registers after make_shared.
OrganizationModel::OrganizationModel(Deps deps) : deps_(std::move(deps)) {
  if (deps_.chatroomsLookup) chatroomsModel_ = deps_.chatroomsLookup;
}

std::shared_ptr<OrganizationModel> OrganizationModel::create(Deps deps) {
  auto model = std::make_shared<OrganizationModel>(std::move(deps));
  model->registerNotifications();
  return model;
}

OrganizationModel::~OrganizationModel() {
  cancelWrapUps();
  if (registered_.load()) {
    for (const OrgEvent& e : kOrgEvents) UnregisterEventObserver(e.id, this);
    mtc::platform::NotificationCenter::defaultCenter().removeObserver(this);
  }
}

void OrganizationModel::registerNotifications() {
  // The callbacks hold the model weakly, since a strong reference kept by the event registry would
  // keep the model alive and its destructor, which unregisters, would not run.
  std::weak_ptr<OrganizationModel> weak = weakSelf();
  for (const OrgEvent& e : kOrgEvents) {
    auto handler = e.handler;
    RegisterEventObserver(e.id, this, [weak, handler](const Note& note) {
      if (auto self = weak.lock()) {
        // The note is copied into the job because the reference may not outlive this callback. The
        // model is locked again when the job runs, as it may have been destroyed while the job
        // waited.
        self->queue_.run([weak, handler, note] {
          if (auto m = weak.lock()) ((*m).*handler)(note);
        });
      }
    });
  }
  auto& center = mtc::platform::NotificationCenter::defaultCenter();
  for (const OrgNotification& n : kOrgNotifications) {
    auto handler = n.handler;
    const bool reachability = std::string_view(n.name) == kReachabilityChangedNotification;
    center.addObserver(this, n.name, [weak, handler, reachability](const Note& note) {
      auto self = weak.lock();
      if (!self) return;
      // Read before the queue hop, so a job that has to wait still gets the state at arrival.
      // kNotReachable gives 0, other states give 1.
      const int64_t status =
          reachability ? (NetworkStatesUtil::currentStatus() == Reachability::kNotReachable ? 0 : 1) : 1;
      self->queue_.run([weak, handler, note, status] {
        if (auto m = weak.lock()) handler(*m, note, status);
      });
    });
  }
  registered_.store(true);
}

void OrganizationModel::onQueue(std::function<void(OrganizationModel&)> fn) {
  if (!fn) return;
  // On the queue fn runs at once and its changes are in place on return; from elsewhere it is
  // posted, so the caller must not count on them yet. The posted job is dropped if the model is
  // gone by then.
  if (isOnModelQueue()) {
    fn(*this);
    return;
  }
  std::weak_ptr<OrganizationModel> weak = weakSelf();
  queue_.run([weak, fn = std::move(fn)] {
    if (auto m = weak.lock()) fn(*m);
  });
}

// Opening step of the queue-bound methods: true means go on, false means the same call was posted
// and the caller must return at once, or the body would run twice, once off the queue. The
// function passed in must repeat the call with the same arguments, held by value.
bool OrganizationModel::onQueueOrAgain(std::function<void(OrganizationModel&)> again) {
  if (isOnModelQueue()) return true;
  onQueue(std::move(again));
  return false;
}

void OrganizationModel::logLine(std::string_view text) { contactsinternal::logLine(text); }

// ---- properties

#define ORB_ORGANIZATION_STATE_SETTER(T, name, Name)                    \
  void OrganizationModel::set##Name(T v) {                              \
    onQueue([v = std::move(v)](OrganizationModel& m) mutable {          \
      m.write([&](State& s) { s.name = std::move(v); });                \
    });                                                                 \
  }
ORB_ORGANIZATION_MODEL_STATE(ORB_ORGANIZATION_STATE_SETTER)
#undef ORB_ORGANIZATION_STATE_SETTER

std::map<std::string, int32_t> OrganizationModel::organizationUserStateDictionary() const {
  // Despite its name, userStateCondition is a mutex. It guards the presence map, and callers get a
  // copy, so they can iterate it without the lock.
  std::lock_guard<std::mutex> guard(userStateCondition);
  return organizationUserStateDictionary_;
}

void OrganizationModel::setOrganizationUserStateDictionary(std::map<std::string, int32_t> v) {
  std::lock_guard<std::mutex> guard(userStateCondition);
  organizationUserStateDictionary_ = std::move(v);
}

std::shared_ptr<LoginModel> OrganizationModel::loginModel() const {
  std::lock_guard<std::mutex> guard(stateLock_);
  return loginModel_.lock();
}

void OrganizationModel::setLoginModel(std::shared_ptr<LoginModel> model) {
  std::lock_guard<std::mutex> guard(stateLock_);
  loginModel_ = model;
}

std::shared_ptr<ChatroomsLookup> OrganizationModel::chatroomsModel() const {
  std::lock_guard<std::mutex> guard(stateLock_);
  return chatroomsModel_.lock();
}

void OrganizationModel::setChatroomsModel(std::shared_ptr<ChatroomsLookup> model) {
  std::lock_guard<std::mutex> guard(stateLock_);
  chatroomsModel_ = model;
}

// ---- links

void OrganizationModel::initWithChatroomsModel(std::shared_ptr<ChatroomsLookup> chatrooms) {
  setChatroomsModel(std::move(chatrooms));
}

void OrganizationModel::initWithLoginModel(std::shared_ptr<LoginModel> login) { setLoginModel(std::move(login)); }

// ---- the cache

std::string OrganizationModel::getLoginUserNiid() {
  // Until the platform login has succeeded, the niid comes from the login user's contact data;
  // with neither, the result is empty and the cache is not looked up.
  if (OrbModel::getLoginPlatformApiSuccess()) return OrbModel::getLoginUserNiid();
  const auto contact = OrbModel::getLoginUserContactData();
  return contact && contact->niid ? *contact->niid : std::string();
}

bool OrganizationModel::getOrganizationCacheByLoginAccount() {
  const std::string account = getLoginUserNiid();
  bool cached = false;
  if (!account.empty()) {
    const auto value = ConfigFileController::getPersonalSettingValueWithKey(kOrgKeyCache, account);
    cached = value && value->boolValue();
  }
  // From another thread this write is posted, so the returned value is ahead of the state. On the
  // queue it is done at once, which installOrganization needs: queryOrganizationInfo reads
  // haveOrganizationCache right after.
  onQueue([cached](OrganizationModel& m) { m.write([&](State& s) { s.haveOrganizationCache = cached; }); });
  return cached;
}

// The settings hold the top rows as niids, in order; each record is then loaded from the store by
// its niid. Rows are appended to currentDataArray, so a caller that wants no old rows empties it
// first, as getDefaultGroupDomainArray does.
void OrganizationModel::getOrganizationInfoFromLocalCache() {
  if (!onQueueOrAgain([](OrganizationModel& m) { m.getOrganizationInfoFromLocalCache(); })) return;
  const std::string account = getLoginUserNiid();
  std::string name;
  uint64_t count = 0;
  std::string version;
  std::vector<std::string> groups;
  std::vector<std::string> domains;
  if (!account.empty()) {
    if (auto v = ConfigFileController::getOrganizationValueWithKey(kOrgKeyName, account)) name = v->stringValue();
    if (auto v = ConfigFileController::getOrganizationValueWithKey(kOrgKeyAllUserCount, account)) {
      // The cast to 32 bits matches how the count is saved and stops sign extension: a value read
      // as -1 becomes 4294967295, not 18446744073709551615.
      count = static_cast<uint32_t>(v->integerValue());
    }
    if (auto v = ConfigFileController::getOrganizationValueWithKey(kOrgKeyPublicGroupVersion, account)) {
      version = v->stringValue();
    }
    groups = orgNiidList(ConfigFileController::getOrganizationValueWithKey(kOrgKeyPublicGroupArray, account));
    domains = orgNiidList(ConfigFileController::getOrganizationValueWithKey(kOrgKeyUserDomainArray, account));
  }
  OrganizationRows rows;
  for (const std::string& niid : groups) {
    if (auto g = PublicGroupEntityController::selectPublicGroupDataByNiid(niid)) {
      rows.push_back(OrganizationData::make(std::make_shared<PublicGroupData>(std::move(*g))));
    }
  }
  for (const std::string& niid : domains) {
    if (auto d = UserDomainEntityController::selectUserDomainDataByNiid(niid)) {
      rows.push_back(OrganizationData::make(std::make_shared<UserDomainData>(std::move(*d))));
    }
  }
  write([&](State& s) {
    s.organizationName = std::move(name);
    s.organizationAllUserCount = count;
    s.publicGroupVersion = std::move(version);
    // This insert must come before the next line, which copies the list as the top level that
    // getDefaultGroupDomainArray goes back to.
    s.currentDataArray.insert(s.currentDataArray.end(), rows.begin(), rows.end());
    s.organizationDictionary[kDefaultKey] = s.currentDataArray;
  });
}

// Writes what getOrganizationInfoFromLocalCache reads back: the flag, the facts and the niids of
// the top rows. The records themselves are already in the store, as finishDownload calls this
// after the download's store writes are done.
void OrganizationModel::modifyOrganizationCacheLocalSetting() {
  if (!onQueueOrAgain([](OrganizationModel& m) { m.modifyOrganizationCacheLocalSetting(); })) return;
  write([](State& s) { s.haveOrganizationCache = true; });
  const std::string account = OrbModel::getLoginUserNiid();
  ConfigFileController::modifyPersonalSettingValueOnKey(kOrgKeyCache, PlistValue(true), account.c_str());
  PlistArray groups;
  PlistArray domains;
  for (const OrganizationDataPtr& row : st().currentDataArray) {
    if (!row) continue;
    if (row->type == kOrganizationPublicGroup) {
      if (auto g = row->publicGroup()) groups.emplace_back(g->niid.value_or(std::string()));
    } else if (row->type == kOrganizationUserDomain) {
      if (auto d = row->userDomain()) domains.emplace_back(d->niid.value_or(std::string()));
    }
  }
  ConfigFileController::saveOrganizationValueOnKey(kOrgKeyName, PlistValue(st().organizationName),
                                                   account.c_str());
  ConfigFileController::saveOrganizationValueOnKey(
      kOrgKeyAllUserCount, PlistValue(static_cast<uint32_t>(st().organizationAllUserCount)), account.c_str());
  ConfigFileController::saveOrganizationValueOnKey(kOrgKeyPublicGroupVersion, PlistValue(st().publicGroupVersion),
                                                   account.c_str());
  ConfigFileController::saveOrganizationValueOnKey(kOrgKeyPublicGroupArray, PlistValue(std::move(groups)), account.c_str());
  ConfigFileController::saveOrganizationValueOnKey(kOrgKeyUserDomainArray, PlistValue(std::move(domains)), account.c_str());
}

// Goes back to the top level of a cached directory. The rows come from memory when the default
// list is filled, otherwise from the settings and the store; the raise comes last so that
// observers read the finished list.
void OrganizationModel::getDefaultGroupDomainArray() {
  if (!onQueueOrAgain([](OrganizationModel& m) { m.getDefaultGroupDomainArray(); })) return;
  if (!st().haveOrganizationCache) return;
  removeArrayAllObjects();
  const auto top = st().organizationDictionary.find(kDefaultKey);
  if (top != st().organizationDictionary.end() && !top->second.empty()) {
    write([&](State& s) { s.currentDataArray = top->second; });
  } else {
    getOrganizationInfoFromLocalCache();
  }
  organizationUpdateBlock_.raise();
}

// ---- start

void OrganizationModel::installOrganization() {
  if (!onQueueOrAgain([](OrganizationModel& m) { m.installOrganization(); })) return;
  logLine("installOrganization");
  if (NDVersionUtil::versionIsOrbH323() || OrbModel::getIsGuest()) return;
  // With a cached directory no request is started here; its rows are loaded when
  // getDefaultGroupDomainArray or queryOrganizationInfo is called.
  if (!getOrganizationCacheByLoginAccount()) queryOrganizationInfo();
}

// Serves from the cache when there is one, otherwise starts a full download. The download then
// runs through the REST handlers until finishDownload, failDownload or reachabilityChanged ends
// it.
void OrganizationModel::queryOrganizationInfo() {
  if (!onQueueOrAgain([](OrganizationModel& m) { m.queryOrganizationInfo(); })) return;
  logLine("queryOrganizationInfo");
  if (st().haveOrganizationCache) {
    // An empty dictionary means the cached rows are not in memory yet. They are loaded now, and
    // the version check is started when the web login allows it; with a filled dictionary the call
    // just raises the update.
    if (st().organizationDictionary.empty()) {
      getOrganizationInfoFromLocalCache();
      if (OrbModel::getLoginPlatformApiSuccess()) refreshDownloadOrganization();
    }
    organizationUpdateBlock_.raise();
    return;
  }
  if (!NetworkStatesUtil::isEnableNetwork() || !OrbModel::getLoginPlatformApiSuccess()) {
    downloadResultBlock_.raise(false);
    return;
  }
  // 1 means a download is running, and a second start would empty the lists the first one is
  // filling.
  if (st().downloadState == 1) return;
  // A new download: the wrap-ups still pending belong to the last one.
  cancelWrapUps();
  versionCheckFailed_ = false;
  // finishDownload compares this number: if download 4 left a completion behind and download 5 has
  // started, 4 differs from 5 and the old completion does nothing.
  ++downloadGeneration_;
  publicGroupsPending_ = true;
  publicGroupUsersPending_ = true;
  domainsWalked_ = false;
  publicGroupUserTally_.clear();
  // downloadState is 1 before the requests go out, because the page handlers save records to the
  // store in this state alone.
  write([](State& s) {
    s.downloadOrderIndex = 0;
    s.downloadState = 1;
    clearDownloadLists(s);
  });
  // The deletes are issued before the requests, so that they come ahead of the new records'
  // inserts.
  clearOrganizatinDownloadFailData();
  removeArrayAllObjects();
  if (COrganizationCtrl* org = orgCtrl()) {
    org->RestGetGroupReq();
    org->RestGetPublicGroupVersionReq();
    org->RestGetPublicGroupReq();
    org->RestGetPublicGroupUserReq();
    org->RestGetGroupAllDepartmentUserCountReq();
    // The user domains are asked for last: the end of their answer checks the total head count,
    // and a count still at 0 makes it ask per domain. Groups and group users may end in either
    // order, which the two pending flags absorb.
    org->RestGetUserDomainReq();
  }
}

// ---- presence and the own account

void OrganizationModel::getOrganizationState() {
  if (!onQueueOrAgain([](OrganizationModel& m) { m.getOrganizationState(); })) return;
  if (!OrbModel::getLoginImSuccess()) return;
  askOrganizationState(OrbModel::getImHandle());
}

void OrganizationModel::askOrganizationState(uint32_t imHandle) {
  const auto info = OrbModel::getLoginUserInfo();
  std::string domain = info ? contactsinternal::fieldText(info->achUserdomainniid) : std::string();
  // An account record without its user domain: the account's own record
  // in the directory names it.
  if (domain.empty()) {
    const std::string jid = OrbModel::getLoginUserJid();
    if (!jid.empty()) {
      if (auto own = OrganizationUserEntityController::selectOrganizationUserByJid(jid)) {
        domain = own->userDomainNiid.value_or(std::string());
      }
    }
  }
  // Holds 64 characters and a terminator, zeroed first. With no domain found, the request still
  // goes out with an empty field.
  char field[65] = {};
  copyField(field, domain);
  if (CImCtrl* im = imCtrl()) im->ImGetOrganizationStateReq(imHandle, field);
}

void OrganizationModel::imLoginResult(const Note& note) {
  if (!onQueueOrAgain([note](OrganizationModel& m) { m.imLoginResult(note); })) return;
  TImComm_Api result{};
  if (!contactsinternal::readRecord(note, "TImComm_Api", &result) || result.dwErrID != 0) return;
  // The IM login answered after the directory came (a cached one shows at
  // once): its presence is asked now, with this login's handle (the login
  // model sets the shared flag on a queue of its own).
  const bool known = st().haveOrganizationCache || !st().organizationDictionary.empty();
  if (known) askOrganizationState(result.dwHandle);
}

void OrganizationModel::getLoginUserContactDataSuccess() {
  if (!onQueueOrAgain([](OrganizationModel& m) { m.getLoginUserContactDataSuccess(); })) return;
  // The contact data can supply the niid before the platform login has succeeded, so the cache
  // flag is looked up again here, and presence is asked for only if a directory was saved.
  if (!getOrganizationCacheByLoginAccount()) return;
  updateOrganizationUserStatusInOperationByJid(OrbModel::getLoginUserJid(), 2);
  getOrganizationState();
}

// A later state for the same jid replaces the earlier one. The mutex is enough here, so callers
// need not be on the queue.
void OrganizationModel::saveOrganizationUserState(int32_t state, const std::string& jid) {
  if (jid.empty()) return;
  std::lock_guard<std::mutex> guard(userStateCondition);
  organizationUserStateDictionary_[jid] = state;
}

void OrganizationModel::updateP2pContactData(const Note& note) {
  if (!onQueueOrAgain([note](OrganizationModel& m) { m.updateP2pContactData(note); })) return;
  const mtc::platform::Box* box = note.userInfo ? note.userInfo->find(std::string(HistoryModel::kNoteObjectKey)) : nullptr;
  if (box == nullptr) return;
  const std::optional<ContactData> contact = HistoryModel::unboxContact(*box);
  if (!contact || !contact->portrait64 || contact->portrait64->empty()) return;
  updateOrganizationUserPortraitInOperationByJid(contact->jid.value_or(std::string()), *contact);
}

void OrganizationModel::addContactToDefaultContactGroup(std::shared_ptr<const ContactGroupData> group,
                                                        std::shared_ptr<const ContactData> contact) {
  if (!group || !contact) return;
  TImMemberInfo_Api member;
  std::memset(&member, 0, sizeof member);
  copyField(member.achGroupsn, group->groupSn.value_or(std::string()));
  copyField(member.achMemberno, contact->jid.value_or(std::string()));
  member.emMembertype = static_cast<decltype(member.emMembertype)>(1);
  if (CImCtrl* im = imCtrl()) im->ImAddMemberInfoReq(OrbModel::getImHandle(), &member);
}

// ---- clearing

void OrganizationModel::removeArrayAllObjects() {
  if (!onQueueOrAgain([](OrganizationModel& m) { m.removeArrayAllObjects(); })) return;
  write([](State& s) {
    s.currentDataArray.clear();
    s.subgroupArray.clear();
    s.downloadUserCount = 0;
    s.finishUserCount = 0;
  });
}

// Changes the in-memory state only: the store and the account's saved flag are untouched, so a
// cached directory can be found again at the next login. The lists of a running download are
// cleared by clearDownloadLists instead.
void OrganizationModel::clearOrganizationModel() {
  if (!onQueueOrAgain([](OrganizationModel& m) { m.clearOrganizationModel(); })) return;
  removeArrayAllObjects();
  write([](State& s) {
    s.downloadState = 0;
    s.organizationDictionary.clear();
    s.organizationName.clear();
    s.publicGroupVersion.clear();
    s.organizationAllUserCount = 0;
    s.isRefresh = false;
    s.haveOrganizationCache = false;
    s.needRefreshOrganization = false;
    s.selectUserType = 0;
  });
}

void OrganizationModel::clearOrganizationModelWithLogout() {
  if (!onQueueOrAgain([](OrganizationModel& m) { m.clearOrganizationModelWithLogout(); })) return;
  logLine("clearOrganizationModelWithLogout");
  clearOrganizationModel();
  // The stored users stay but are marked offline, so the presence of the ended session is not
  // carried over.
  updateOrganizationUserStatusToOfflineInOperation();
  // Locked last, so that the mutex is not held during the calls above; std::mutex must not be
  // locked twice by one thread.
  std::lock_guard<std::mutex> guard(userStateCondition);
  organizationUserStateDictionary_.clear();
}

void OrganizationModel::clearOrganizatinDownloadFailData() {
  if (!onQueueOrAgain([](OrganizationModel& m) { m.clearOrganizatinDownloadFailData(); })) return;
  deleteAllPublicGroupInOperation();
  deleteAllUserDomainInOperation();
  deleteAllDepartmentInOperation();
  deleteAllOrganizationUserInOperation();
}

}  // namespace orb
