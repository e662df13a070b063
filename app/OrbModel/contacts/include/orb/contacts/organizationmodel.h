#pragma once
// OrganizationModel: the company directory the web platform publishes (the
// company name and head count, the nested user domains, their departments,
// the public groups and the users under all of them). It downloads the
// directory over the platform's web API, caches it per account (the store
// and the account's settings files), serves the organization view's tree
// list (expand, collapse, totals) and search list, and keeps the presence of
// the organization's users current.
//
// Threads: the model owns one serial queue ("com.quorvan.orb.
// OrganizationModelQueue"). Every event observer and named-notification
// observer only enqueues its handler there, in arrival order; the store
// completions (main queue) and the timers (orb::MainTimer on orb::Clock:
// the 2-s domain wrap-up) hop onto it; the view's calls enqueue too (run
// inline when already on the queue), except the pure readers. Model state
// is written only on the queue, under the model's leaf lock (stateLock_),
// which the readers take to return copies; the lock is never held while
// calling out or raising a block. The presence memory has its own lock
// (userStateCondition). Blocks are raised on the queue after the lock is
// released. Queued work, observers, completions and timers reach the model
// weakly; the destructor removes the observers and cancels the timers, and
// no block runs after the model ends.
//
// The records are shared (std::shared_ptr) inside the model: a change made
// through a tree row is seen by every list that holds the same record. The
// queue writes them under the leaf lock; a view on another thread reads the
// deep copies (visibleRows, searchResultRows, searchResultRow,
// searchSelectUserCopy) and passes a row back with its index: the model
// finds its own node by kind and key.
//
// Hold the model in a std::shared_ptr made by create().

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "mtc/platform/notification.h"
#include "orb/chat/chatlookups.h"
#include "orb/contacts/contactrecords.h"
#include "orb/meeting/meetingmodel.h"  // ModelBlock
#include "orb/modeldata.h"
#include "orb/modelhelpers.h"
#include "orb/modelqueue.h"
#include "orb/orbmodel.h"
#include "orb/store/records.h"

struct TMTPublicGroupInfo_Api;
struct MTPublicGroupUserInfo_Api;
struct TMTWbParse_Quor_User_Api;
struct TMTUserDomainDepartmentInfo_Api;
struct TMTWbParse_Quor_Department_Api;
struct TMTUserDomainInfo_Api;
struct TMTWbParse_Quor_departmentUsers_Api;

namespace orb {

class LoginModel;
class MainTimer;

// The organization model's lists.
using OrganizationRows = std::vector<OrganizationDataPtr>;
using OrganizationRowMap = std::map<std::string, OrganizationRows>;
// Records of any directory kind (what a store query answers).
using OrganizationRecords = std::vector<OrganizationData::Record>;
// The download's departments by number, public groups by niid.
using OrganizationDepartmentMap = std::map<uint64_t, DepartmentDataPtr>;
using OrganizationPublicGroupMap = std::map<std::string, PublicGroupDataPtr>;

// The model's state: X(type, name, Name) in the declaration order of the
// model's properties (the blocks, the lock and the weak links aside). Each
// has a reader name() (a copy, under the leaf lock) and a writer
// setName(v) (enqueued; inline on the queue).
#define ORB_ORGANIZATION_MODEL_STATE(X)                                                  \
  X(OrganizationRows, currentDataArray, CurrentDataArray)                                \
  X(OrganizationRowMap, organizationDictionary, OrganizationDictionary)                  \
  X(int64_t, selectUserType, SelectUserType)                                             \
  X(OrganizationRows, subgroupArray, SubgroupArray)                                      \
  X(std::string, organizationName, OrganizationName)                                     \
  X(uint64_t, organizationAllUserCount, OrganizationAllUserCount)                        \
  X(std::vector<OrganizationUserDataPtr>, searchUsersArray, SearchUsersArray)            \
  X(std::vector<OrganizationUserDataPtr>, organizationMeetingUsersArray, OrganizationMeetingUsersArray) \
  X(OrganizationRowMap, organizationSearchResultDictionary, OrganizationSearchResultDictionary) \
  X(std::vector<std::string>, organizationSearchGroupArray, OrganizationSearchGroupArray) \
  X(bool, needRefreshOrganization, NeedRefreshOrganization)                              \
  X(OrganizationUserDataPtr, searchSelectUserData, SearchSelectUserData)                 \
  X(std::set<std::string>, existMemberJidSet, ExistMemberJidSet)                         \
  X(OrganizationDepartmentMap, departmentDictionary, DepartmentDictionary) \
  X(OrganizationPublicGroupMap, publicGroupDictionary, PublicGroupDictionary) \
  X(std::vector<std::string>, allUserDomainNiidArray, AllUserDomainNiidArray)            \
  X(std::optional<std::vector<std::string>>, tempUserDomainNiidArray, TempUserDomainNiidArray) \
  X(bool, haveOrganizationCache, HaveOrganizationCache)                                  \
  X(uint32_t, downloadUserCount, DownloadUserCount)                                      \
  X(int32_t, downloadState, DownloadState)                                               \
  X(uint64_t, departmentUserCount, DepartmentUserCount)                                  \
  X(uint64_t, domainUserCount, DomainUserCount)                                          \
  X(uint64_t, publicGroupUserCount, PublicGroupUserCount)                                \
  X(uint64_t, finishUserCount, FinishUserCount)                                          \
  X(std::string, publicGroupVersion, PublicGroupVersion)                                 \
  X(bool, isRefresh, IsRefresh)                                                          \
  X(int64_t, selectRow, SelectRow)                                                       \
  X(std::string, searchString, SearchString)                                             \
  X(std::vector<DepartmentDataPtr>, tempDepartmentArray, TempDepartmentArray)            \
  X(std::vector<OrganizationUserDataPtr>, tempOrganizationUserArray, TempOrganizationUserArray) \
  X(uint64_t, downloadOrderIndex, DownloadOrderIndex)

// The view's blocks: X(name, Name, signature). Each is raised only when set.
#define ORB_ORGANIZATION_MODEL_BLOCKS(X)                                                              \
  X(organizationUpdateBlock, OrganizationUpdateBlock, void())                                         \
  X(searchOrganizationUserBlock, SearchOrganizationUserBlock, void(bool selectedUserChanged))         \
  X(downloadOrganizationProgressBlock, DownloadOrganizationProgressBlock, void(int32_t percent))      \
  X(downloadResultBlock, DownloadResultBlock, void(bool success))

class OrganizationModel : public OrbModel, public std::enable_shared_from_this<OrganizationModel> {
 public:
  using Note = mtc::platform::Notification;

  // What the model needs of the desktop (empty: the default).
  struct Deps {
    // Reads a 64-pixel portrait's bytes from its URL (nothing on failure);
    // the model runs it on a global queue. Empty: the application's
    // portrait fetcher (NovadeskFunction::setPortraitFetcher).
    NovadeskFunction::PortraitFetcher portraitFetcher;
    // The room list searched for rooms (weak; null: none until
    // initWithChatroomsModel).
    std::shared_ptr<ChatroomsLookup> chatroomsLookup;
  };

  // The queue's label.
  static constexpr const char* kQueueLabel = "com.quorvan.orb.OrganizationModelQueue";
  // The reachability monitor's change notification (object: the monitor;
  // the status is read from NetworkStatesUtil::currentStatus()).
  static constexpr const char* kReachabilityChangedNotification = "kNetworkReachabilityChangedNotification";
  // What the model posts when a download completed (no object).
  static constexpr const char* kGetAllOrganizationUserFinish = "GetAllOrganizationUserFinish";
  // What the model posts when a download failed (no object), with
  // downloadResultBlock(false).
  static constexpr const char* kGetAllOrganizationUserFail = "GetAllOrganizationUserFail";
  // The top level's key in organizationDictionary.
  static constexpr const char* kDefaultKey = "Default";

  // The numbered events the model observes, in registration order.
  static const std::vector<uint32_t>& observedEvents();
  // The named notifications it observes, in order.
  static const std::vector<std::string>& observedNotifications();

  // A new model: empty lists, the events and notifications registered.
  static std::shared_ptr<OrganizationModel> create(Deps deps = {});
  // Use create(): the constructor alone registers nothing.
  explicit OrganizationModel(Deps deps);
  ~OrganizationModel() override;
  OrganizationModel(const OrganizationModel&) = delete;
  OrganizationModel& operator=(const OrganizationModel&) = delete;

  // ---- state readers and writers (copies; writers enqueue)
#define ORB_ORGANIZATION_STATE_ACCESS(T, name, Name) \
  T name() const {                                   \
    std::lock_guard<std::mutex> guard(stateLock_);   \
    return st_.name;                                 \
  }                                                  \
  void set##Name(T v);
  ORB_ORGANIZATION_MODEL_STATE(ORB_ORGANIZATION_STATE_ACCESS)
#undef ORB_ORGANIZATION_STATE_ACCESS

  // ---- the view's copies (deep copies under the leaf lock: a later change
  // of the model's records does not reach them; match them by their ids)
  // The shown tree rows.
  OrganizationRows visibleRows() const;
  // Section i's result rows (empty out of range).
  OrganizationRows searchResultRows(uint64_t section) const;
  // Row j of section i (null out of range).
  OrganizationDataPtr searchResultRow(uint64_t section, uint64_t index) const;
  // The search's chosen user (null: none).
  OrganizationUserDataPtr searchSelectUserCopy() const;

  // The presence memory (JID to presence), under userStateCondition.
  std::map<std::string, int32_t> organizationUserStateDictionary() const;
  void setOrganizationUserStateDictionary(std::map<std::string, int32_t> v);

  // The links (weak): the login model, the room list.
  std::shared_ptr<LoginModel> loginModel() const;
  void setLoginModel(std::shared_ptr<LoginModel> model);
  std::shared_ptr<ChatroomsLookup> chatroomsModel() const;
  void setChatroomsModel(std::shared_ptr<ChatroomsLookup> model);

  // ---- blocks
#define ORB_ORGANIZATION_BLOCK_ACCESS(name, Name, Sig)         \
  ModelBlock<Sig>::Fn name() const { return name##_.get(); } \
  void set##Name(ModelBlock<Sig>::Fn fn) { name##_.set(std::move(fn)); }
  ORB_ORGANIZATION_MODEL_BLOCKS(ORB_ORGANIZATION_BLOCK_ACCESS)
#undef ORB_ORGANIZATION_BLOCK_ACCESS

  // The queue (tests wait on it).
  const ModelQueue& queue() const { return queue_; }
  // True while the calling thread runs one of the queue's blocks.
  bool isOnModelQueue() const { return queue_.isCurrent(); }

  // ---- state, start, cache and logout (orgload)

  // Keep the room list / the login model weakly.
  void initWithChatroomsModel(std::shared_ptr<ChatroomsLookup> chatrooms);
  void initWithLoginModel(std::shared_ptr<LoginModel> login);
  // Reads the account's "OrganizationCache" flag into haveOrganizationCache
  // and answers it (missing: false).
  bool getOrganizationCacheByLoginAccount();
  // Shows the directory: from the cache (and its version check), or by
  // starting a download; without network or platform login
  // downloadResultBlock(false).
  void queryOrganizationInfo();
  // The top level again (the cached top rows, or the settings' lists).
  void getDefaultGroupDomainArray();
  // The account id the settings are read with: the platform login's niid,
  // else the login contact's.
  static std::string getLoginUserNiid();
  // The settings' top rows appended to currentDataArray; "Default" = a copy.
  void getOrganizationInfoFromLocalCache();
  // The cache written at the end of a download.
  void modifyOrganizationCacheLocalSetting();
  // Asks the IM service for the presence of the login user's domain.
  void getOrganizationState();
  // The same request with this IM handle: the account's user domain, or the
  // one its own directory record names when the account's record has none.
  void askOrganizationState(uint32_t imHandle);
  void clearOrganizationModel();
  void clearOrganizationModelWithLogout();
  void removeArrayAllObjects();
  // Deletes the four kinds of directory records from the store.
  void clearOrganizatinDownloadFailData();
  // Asks the IM service to add the contact to the roster group.
  void addContactToDefaultContactGroup(std::shared_ptr<const ContactGroupData> group,
                                       std::shared_ptr<const ContactData> contact);
  // The last presence pushed for a JID (an empty JID changes nothing).
  void saveOrganizationUserState(int32_t state, const std::string& jid);
  // Handlers of the named notifications.
  void installOrganization();
  void getLoginUserContactDataSuccess();
  void updateP2pContactData(const Note& note);

  // ---- the download and the version check (orgload)

  // A fresh download on the user's request (the store and the model emptied).
  void downloadNewOrganizationData();
  // The version check of a cached directory.
  void refreshDownloadOrganization();
  void restGetGroup(const Note& note);                           // 6121
  void restGetPublicGroupVersion(const Note& note);              // 6122
  void restGetGroupAllDepartmentUserCount(const Note& note);     // 6120
  void restGetCompanyEmployeeCountResponse(const Note& note);    // 6090
  void restGetPublicGroup(const Note& note);                     // 6123
  void restGetPublicGroupFinish(const Note& note);               // 6124
  void restGetPublicGroupUser(const Note& note);                 // 6125
  void restGetPublicGroupUserFinish(const Note& note);           // 6126
  void restGetUserDomain(const Note& note);                      // 6114
  void restGetUserDomainFinish(const Note& note);                // 6115
  void restGetUserDomainDepartments(const Note& note);           // 6116
  void restGetUserDomainDepartmentsFinish(const Note& note);     // 6117
  void restGetAllUserDomainUser(const Note& note);               // 6118
  void restGetAllUserDomainUserFinish(const Note& note);         // 6119
  void restGetDepartmentAllUser(const Note& note);               // 6080
  void restGetDepartmentAllUserFinish(const Note& note);         // 6081
  // The reachability monitor's change (status 0: not reachable).
  void reachabilityChanged(int64_t status);
  // Sub-tree totals over the download's dictionaries.
  void selectDepartmentUserCountByParentData(const DepartmentDataPtr& department);
  void selectPublicGroupUserCountByParentData(const PublicGroupDataPtr& group);

  // ---- records translation and tree insertion (orgtree)

  void translateTMTPublicGroupInfo(const TMTPublicGroupInfo_Api& entry, PublicGroupData& data);
  void translateTMTPublicGroupUserInfo(const MTPublicGroupUserInfo_Api& entry, OrganizationUserData& data);
  void translateTMTQuorUserInfo(const TMTWbParse_Quor_User_Api& entry, OrganizationUserData& data);
  void translateDepartmentInfo(const TMTUserDomainDepartmentInfo_Api& entry, DepartmentData& data);
  void translateTMTQuorDepartment(const TMTWbParse_Quor_Department_Api& entry, DepartmentData& data);
  void translateTMTUserDomains(const TMTUserDomainInfo_Api& entry, UserDomainData& data);
  // Inserts a node's children (nullopt: no array) after selectRow and
  // keeps them under the node's key.
  void addPubicGroupArray(const std::optional<OrganizationRecords>& array, const OrganizationData::Record& parent,
                          int32_t type);
  // The store query behind expanding a node (parent: empty for the top).
  void selectDataInOperation(const OrganizationData::Record& parent, int32_t type);
  void selectTopDepartmentInOperation(const UserDomainDataPtr& domain);
  void selectOrganizationUserInOperation(const std::string& text);
  void selectDepartmentInOperation(const std::string& text);
  void getUserCountForVardenUser();

  // ---- presence push and store writes (orgtree)

  void imPushMemberStatusNotify(const Note& note);  // 5103
  void imLoginResult(const Note& note);             // 5029
  // Store writes (fire and forget, in the order started). Types 0-6 start
  // nothing.
  void saveOrganizationInOperation(const OrganizationData::Record& record, int32_t type);
  void saveOrganizationInOperationWithArray(const std::vector<DepartmentDataPtr>& array, int32_t type);
  void saveOrganizationInOperationWithArray(const std::vector<OrganizationUserDataPtr>& array, int32_t type);
  void updatePublicGroupInOperation(const PublicGroupDataPtr& group);
  void updateUserDomainInOperation(const UserDomainDataPtr& domain);
  void updateDepartmentInOperation(const DepartmentDataPtr& department);
  void deleteAllPublicGroupInOperation();
  void deleteAllUserDomainInOperation();
  void deleteAllDepartmentInOperation();
  void deleteAllOrganizationUserInOperation();
  void updateOrganizationUserStatusInOperationByJid(const std::string& jid, uint64_t state);
  void updateOrganizationUserStatusToOfflineInOperation();
  void updateOrganizationUserPortraitInOperationByJid(const std::string& jid, const ContactData& contact);

  // ---- tree browsing and user totals (orgtree)

  // Expands the row at the index (null: loads the top level). The node may
  // be a copy: the shown node of the same kind and key is opened (isOpen
  // changes only here and in deselectOrganizationData).
  void selectOrganizationData(const OrganizationDataPtr& data, int64_t row);
  void deselectOrganizationData(const OrganizationDataPtr& data, int64_t row);
  // The last row shown inside an open department (pure reader).
  OrganizationDataPtr getLastOrganizationDataInDepartment(const OrganizationDataPtr& department) const;
  // Shows a node's children as the whole list (enters the node).
  void selectOrganizationData(const OrganizationDataPtr& data);
  void jumpToSubgroupWithOrganizationData(const OrganizationDataPtr& data);
  void selectFatherOrganizationByIndex(uint64_t index);
  void jumpToGlobalSearchDepartment(const DepartmentDataPtr& department);
  void selectUserCountByUserDomainNiid();
  void selectAllSubDomainsByParentData(const UserDomainDataPtr& domain);
  void selectAllSubDepartmentsByParentData(const DepartmentDataPtr& department);
  void selectAllSubPublicGroupsByParentData(const PublicGroupDataPtr& group);
  void removeObjectFromParticipantArrayOfMeetingParticipanterModel();

  // ---- search and chosen users (orgtree)

  void queryOrganizationUserByString(const std::string& text);
  void searchChatroomsByString(const std::string& text);
  // Section i's rows / row j of section i (empty / null out of range; pure
  // readers).
  OrganizationRows searchSectionsArrayBySectionIndex(uint64_t section) const;
  OrganizationDataPtr getOrganizationSearchDatatBySectionIndex(uint64_t section, uint64_t index) const;
  void clearOrganizationSearchResult();
  void filtrateDataWithSelectedMember(const std::vector<SelectedContactDataPtr>& members, int64_t selectUserType);
  // False when a chosen user has the same niid.
  bool addUserDataFromOrganizationMeetingUsersArrayByData(const OrganizationUserDataPtr& user,
                                                          const std::vector<SelectedContactDataPtr>& participants);
  void deleteUserDataFromOrganizationMeetingUsersArrayByData(const OrganizationUserDataPtr& user);
  void changeOrganizationSelectedState();
  void changeSearchUsersSelectedState();
  void clearSelectedMembers();

 protected:
  // The state behind the readers.
  struct State {
#define ORB_ORGANIZATION_STATE_MEMBER(T, name, Name) T name{};
    ORB_ORGANIZATION_MODEL_STATE(ORB_ORGANIZATION_STATE_MEMBER)
#undef ORB_ORGANIZATION_STATE_MEMBER
  };

  // On the queue: the state as it stands (only the queue writes it).
  const State& st() const { return st_; }
  // On the queue: changes the state under the leaf lock (no calls out).
  template <class F>
  auto write(F&& f) {
    std::lock_guard<std::mutex> guard(stateLock_);
    return f(st_);
  }
  // Runs fn on the queue: inline when already there, else enqueued
  // (reaching the model weakly).
  void onQueue(std::function<void(OrganizationModel&)> fn);
  // For a public entry: true when the caller runs on the queue (go on);
  // else enqueues again (the same call) and answers false (return).
  bool onQueueOrAgain(std::function<void(OrganizationModel&)> again);
  std::weak_ptr<OrganizationModel> weakSelf() { return weak_from_this(); }
  // One line to the console and the program log.
  static void logLine(std::string_view text);

  // The blocks, raised on the queue with no lock held.
#define ORB_ORGANIZATION_BLOCK_MEMBER(name, Name, Sig) ModelBlock<Sig> name##_;
  ORB_ORGANIZATION_MODEL_BLOCKS(ORB_ORGANIZATION_BLOCK_MEMBER)
#undef ORB_ORGANIZATION_BLOCK_MEMBER

  const Deps deps_;

 private:
  void registerNotifications();

  ModelQueue queue_{kQueueLabel};
  mutable std::mutex stateLock_;  // st_ and the links (a leaf lock)
  State st_;
  std::weak_ptr<LoginModel> loginModel_;
  std::weak_ptr<ChatroomsLookup> chatroomsModel_;
  // The presence memory and its lock.
  mutable std::mutex userStateCondition;
  std::map<std::string, int32_t> organizationUserStateDictionary_;
  std::atomic<bool> registered_{false};

  // ---- orgload: the download (private)
  // The wrap-up of the domain in progress (departmentWalk: the 6080-6081
  // walk, else the older 6116-6119 walk).
  void domainWrapUp(bool departmentWalk);
  // One page of a domain's users (countOrder: each user takes the next
  // downloadOrderIndex).
  void addDepartmentUsers(const TMTWbParse_Quor_departmentUsers_Api& page, bool countOrder);
  // The progress after a page of users.
  void reportProgress(uint32_t pageCount);
  // The last domain done: once the store has every write, the totals, the
  // cache, the notice and the directory's presence (finishDownload, for the
  // download of that generation only).
  void completeDownload();
  void finishDownload(uint64_t generation);
  // The public groups, their users and the domains' walk are asked for
  // side by side and their answers end in any order: the users are tallied
  // by group until both group answers ended, and the download completes
  // once all three did.
  bool publicGroupsPending_ = false;
  bool publicGroupUsersPending_ = false;
  bool domainsWalked_ = false;
  std::map<std::string, uint64_t> publicGroupUserTally_;
  void publicGroupAnswerEnded(bool& pending);
  // Raised at each download's start.
  uint64_t downloadGeneration_ = 0;
  // A failed download: the store emptied as far as the answer says (2
  // groups and domains, 3 also departments, 4 also users), downloadState
  // 2, downloadResultBlock(false).
  void failDownload(int kinds);
  // The pending 2-s wrap-ups after 6081.
  std::vector<std::shared_ptr<MainTimer>> wrapUpTimers_;
  // Cancels and forgets the pending wrap-ups.
  void cancelWrapUps();
  // Empties the walk's lists: domains, departments, groups and the users
  // and departments gathered so far (under the lock).
  static void clearDownloadLists(State& s);
  // The download's user domains by niid (the records its rows show).
  std::map<std::string, UserDomainDataPtr> downloadDomains_;
  // A page of the version check's answer differed (later pages ignored).
  bool versionCheckFailed_ = false;

  // ---- orgtree (private)
  // The presence a user record starts with: 2 for the login user, else the
  // last one pushed for the JID, else offline.
  uint64_t initialUserState(const OptText& jid) const;
  // Queue only: the shown node (and its row) a view's row stands for.
  std::pair<OrganizationDataPtr, int64_t> shownNode(const OrganizationDataPtr& data, int64_t row) const;
  // Queue only: a node's isOpen, under the lock.
  void setNodeOpen(const OrganizationDataPtr& node, bool open);
  // The store queries' answers, on the queue.
  void selectDataCompleted(const OrganizationRecords& records, const OrganizationData::Record& parent, int32_t type);
  void topDepartmentsCompleted(const std::vector<DepartmentData>& found, const UserDomainDataPtr& domain);
  void userSearchCompleted(const std::vector<OrganizationUserDataPtr>& users, const std::string& text,
                           uint64_t generation);
  // The store queries of a node's children (null: the top level too).
  void askStoreForChildren(const OrganizationDataPtr& data);
  // The whole list becomes the node's kept children; false when none.
  bool showKeptChildren(const OrganizationDataPtr& data);
  // The last row shown inside an open department (the caller holds the
  // lock or runs on the queue).
  static OrganizationDataPtr lastRowInDepartment(const State& st, const OrganizationDataPtr& department);
  // The 64-pixel portraits of users just stored: fetched on a global queue,
  // stored by JID when the bytes are a picture.
  void fetchPortraits(const std::vector<OrganizationUserDataPtr>& users);
  void portraitFetched(const std::string& jid, Bytes bytes);
  static std::optional<Bytes> fetchPortraitBytes(const NovadeskFunction::PortraitFetcher& fetcher,
                                                 const std::string& url);
  // The search in progress: an answer of an earlier one (replaced or
  // cleared since) is dropped. Queue only.
  uint64_t searchGeneration_ = 0;
};

}  // namespace orb
