#pragma once
// SelectContactModel: the model behind the contact picker. The picker's
// window makes one with create() and keeps it; each time the picker opens
// the window runs the set-up of the chosen mode on it, and clearModel()
// when it closes. It chooses people for one of nine modes (members of a new
// chat room, members added to a room, participants of a meeting being
// created, invitees of the running meeting, a group meeting started at once,
// telephone contacts of the running meeting, participants of a meeting
// being scheduled; modes 5 and 8 have no action) from three lists it owns:
//   - the organization list (currentDataArray): the expanded part of the
//     directory tree, flat, as rows (OrganizationData);
//   - the search list (searchedContactsArray): local search hits (rows of
//     type 4) or platform search entries (SelectedContactData);
//   - the selected list (selectedContactArray), in the order of choosing.
// finishAction() hands the selected list to whoever opened the picker.
//
// It derives from ContactsModel for the roster look-ups and sorting, but
// never follows the roster (registerNotificationsInContactsModel is empty);
// create() registers only the picker's own observers.
//
// Threads: the model's one queue is its base's serial queue. Every public
// operation, observer, store completion and timer only enqueues its work
// there (inline when already on the queue); the picker's state (pk_ below)
// is read and written only on that queue, without a lock. After each change
// the queue publishes a snapshot (publish(): deep copies of the rows and
// entries) that the readers answer from any thread, so a view never sees a
// record the queue is changing. Blocks are raised on the queue, right after
// publish(), each only when set; selecteContactShowMessageBlock is raised on
// the main queue. Queued work and observers reach the model weakly; the
// destructor removes the observers, and no block runs after the model ends.
//
// The operations marked "queue-side" answer a result at once: call them on
// the model's queue (onPickerQueue), as the handlers and tests do.
//
// Hold the model in a std::shared_ptr made by create().

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "mtc/platform/notification.h"
#include "orb/contacts/contactrecords.h"
#include "orb/contacts/contactsmodel.h"
#include "orb/contacts/pickerports.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/modeldata.h"

namespace orb {

class ChatroomInfoModel;
class ContactOperation;

// The picker's modes (selectContactType).
enum SelectContactType : int32_t {
  SelectContactTypeCreateChatroom = 0,
  SelectContactTypeAddMeetingMemberForCreate = 1,
  SelectContactTypeAddMeetingMemberInMeeting = 2,
  SelectContactTypeCreateMultiMeeting = 3,
  SelectContactTypeAddChatroomMember = 4,
  SelectContactTypeDeleteChatroomMember = 5,
  SelectContactTypeAddTelephoneContactsInMeeting = 6,
  SelectContactTypeAddMemberForCreateAgenda = 7,
  SelectContactTypeAddMemberForModifyAgenda = 8,
};

// One entry of the search list: a local hit (row, type 4) or a platform
// search or roster entry (entry). Exactly one is set.
struct PickerSearchItem {
  OrganizationDataPtr row;
  SelectedContactDataPtr entry;
};

// Roster lists of the picker: section letter or group serial to entries.
using PickerEntryMap = std::map<std::string, std::vector<SelectedContactDataPtr>>;
// Key ("%s%lu": domain niid + department id, or a group niid) to a count.
using PickerCountMap = std::map<std::string, int64_t>;
// Key to a set of child ids (department ids in decimal, or group niids).
using PickerIdSetMap = std::map<std::string, std::set<std::string>>;

// What the views read: deep copies, consistent with each other.
struct SelectContactSnapshot {
  int32_t selectContactType = 0;
  uint64_t maxSelectContactCount = 192;
  std::vector<OrganizationDataPtr> currentDataArray;
  std::vector<PickerSearchItem> searchedContactsArray;
  std::vector<SelectedContactDataPtr> selectedContactArray;
  ChatroomDataCPtr chatroomData;
  std::string addChatroomName;
};

class SelectContactModel : public ContactsModel {
 public:
  using Note = mtc::platform::Notification;

  // The limit of the selected list.
  static constexpr uint64_t kMaxSelectContactCount = 192;
  // Members are added to a room this many JIDs per request.
  static constexpr size_t kAddMemberBatch = 20;
  // The platform search asks for pages of this many users.
  static constexpr uint32_t kPlatformPageSize = 6;

  // The model, init run: empty lists, the limit 192, the observers of
  // 5063, 6088, 6082, 5149, 5106, 5103, "StrangerStateChanged" and "ImLogout".
  static std::shared_ptr<SelectContactModel> create(Deps deps = {});
  explicit SelectContactModel(Deps deps);
  ~SelectContactModel() override;

  // ---- the blocks the window sets (contactsUpdateBlock and
  // searchContactsEndBlock are the base's)
  ModelBlock<void(bool empty)> getOrganizationDataFailBlock;
  ModelBlock<void(bool listsChanged, bool limitReached)> selectedContactUpdateBlock;
  ModelBlock<void(std::string text)> selecteContactShowMessageBlock;  // main queue
  ModelBlock<void(bool notEmpty, bool lastPage)> searchUsersBlock;
  ModelBlock<void()> selectContactFinishBlock;
  void setGetOrganizationDataFailBlock(std::function<void(bool)> fn) { getOrganizationDataFailBlock.set(std::move(fn)); }
  void setSelectedContactUpdateBlock(std::function<void(bool, bool)> fn) { selectedContactUpdateBlock.set(std::move(fn)); }
  void setSelecteContactShowMessageBlock(std::function<void(std::string)> fn) {
    selecteContactShowMessageBlock.set(std::move(fn));
  }
  void setSearchUsersBlock(std::function<void(bool, bool)> fn) { searchUsersBlock.set(std::move(fn)); }
  void setSelectContactFinishBlock(std::function<void()> fn) { selectContactFinishBlock.set(std::move(fn)); }

  // ---- readers (any thread; from the last published snapshot)
  SelectContactSnapshot snapshot() const;
  int32_t selectContactType() const;
  uint64_t maxSelectContactCount() const;
  std::vector<OrganizationDataPtr> currentDataArray() const;
  // Hides the base's list: the picker's search list.
  std::vector<PickerSearchItem> searchedContactsArray() const;
  std::vector<SelectedContactDataPtr> selectedContactArray() const;
  ChatroomDataCPtr chatroomData() const;
  // The department's name from the model's cache ("%s%lu"), or nothing.
  // The key a department has in the picker's and the tree's dictionaries:
  // the user domain's id and the department number, kept apart so that ids
  // of any length never make the same key.
  static std::string departmentKey(std::string_view userDomainNiid, uint64_t departmentId);
  std::optional<std::string> getDepartmentNameWithUserDomainNiid(const std::string& userDomainNiid,
                                                                 uint64_t departmentId) const;

  // ---- what the window sets (enqueued)
  void setAddChatroomName(std::string name);
  void setIsCreateAtChatroomView(bool v);
  void setP2pContactData(ContactDataPtr contact);
  // The picker is shown (the handlers of 6088, 6082, 5149, 5106, 5103 and
  // "StrangerStateChanged" act only then).
  void setViewIsShown(bool shown);

  // ---- state and modes (enqueued)
  void initForCreateChatroomWithType(int32_t type, std::vector<ContactDataPtr> contacts);
  void initForAddChatroomMemberWithType(int32_t type, std::shared_ptr<ChatroomInfoModel> chatroomInfoModel);
  void initForCreateMeetingWithType(int32_t type, std::shared_ptr<CreateMeetingPort> createMeetingModel);
  void initForMeetingWithType(int32_t type, std::shared_ptr<MeetingModel> meetingModel);
  void initForMeetingAgendaWithType(int32_t type, std::shared_ptr<CreateAgendaPort> createAgendaModel);
  void initForMeetingWithType(int32_t type, std::shared_ptr<ContactsModel> contactModel,
                              std::shared_ptr<MeetingModel> meetingModel);
  void initTelContactsWithContactModel(std::shared_ptr<ContactsModel> contactModel,
                                       std::shared_ptr<MeetingModel> meetingModel);
  void finishAction();
  void clearModel();

  // ---- choosing (enqueued)
  void setSelectedContactViewBySelectedArray(std::vector<SelectedContactDataPtr> entries);
  void addSelectedOrganizationDataByIndex(int64_t index, bool isSearching);
  void deleteSelectedOrganizationDataByIndex(int64_t index, bool isSearching);
  void deleteSelectedContactByIndex(uint64_t index, bool isSearching);
  void updateOrganizationArraySelectedState(bool isSearching);

  // ---- tree and search (enqueued)
  void selectOrganizationData(OrganizationDataPtr data, int64_t row);
  void deselectOrganizationData(OrganizationDataPtr data, int64_t row);
  void searchOrganizationUserByString(OptText text);
  void clearSearchContacts() override;
  void searchContactsByString(const OptText& text, bool allowRepeat) override;
  void queryLocalContactInfoByE164(const std::string& e164) override;
  void queryUsersInOrganizationWithString(const std::string& text);
  void queryUsersInOrganizationWithE164(const std::string& e164);

  // ---- organization data (enqueued)
  void getOrganizationData();
  void clearModelWithLogout();

  // ---- queue-side operations (on the model's queue)
  // Choosing, roster lists and the selected set.
  std::optional<std::vector<ContactDataPtr>> getContactsSelected() const;
  ContactDataPtr selectContactBySelectedIndex(uint64_t index) const;
  // The base's readers answer the entry's contact; these the entry itself.
  ContactDataPtr selectContactByGroupIndex(uint64_t groupIndex, uint64_t contactIndex) const override;
  ContactDataPtr selectContactBySectionIndex(uint64_t sectionIndex, uint64_t contactIndex) const override;
  SelectedContactDataPtr selectEntryByGroupIndex(uint64_t groupIndex, uint64_t contactIndex) const;
  SelectedContactDataPtr selectEntryBySectionIndex(uint64_t sectionIndex, uint64_t contactIndex) const;
  bool chooseContactByGroupIndex(uint64_t groupIndex, uint64_t contactIndex);
  bool chooseContactBySectionIndex(uint64_t sectionIndex, uint64_t contactIndex);
  bool chooseContactInSearchedArrayByIndex(uint64_t index);
  void setSelectedStateOfCopiedContactWithSelectedContact(const SelectedContactDataPtr& entry);
  bool selectContactForMeetingInSearchedArrayByIndex(uint64_t index);
  bool selectContactForMeetingByGroupIndex(uint64_t groupIndex, uint64_t contactIndex);
  void compareLoaclContactsAndOrganizationContacts(const std::vector<OrganizationUserDataPtr>& users);
  SelectedContactDataPtr selectLocalContactDataWithOrganizationUserData(const OrganizationUserDataPtr& user);
  // Actions and responses.
  bool queryResultContactIsExist(const std::string& id) const;
  std::vector<SelectedContactDataPtr> sortSelectedContacts(const std::vector<SelectedContactDataPtr>& list) const;
  void changeContactsOnlineNumberDictionaryWithKey(const std::string& key);
  void sortAllMembersByPinyinHeadWithMembersArray(const std::vector<SelectedContactDataPtr>& members);
  // The descendant walks of the organization data: the department's ids
  // (decimal) / the group's niids, appended to departmentIdArray /
  // publicGroupNiidArray from the cached child sets.
  void selectAllSubDepartmentsByParentDepartmentId(uint64_t departmentId, const std::string& userDomainNiid);
  void selectAllSubPublicGroupsByParentNiid(const std::string& niid);
  // Selection counts.
  void selectedContactArrayAddWithOrganizationUserData(const OrganizationUserDataPtr& user);
  void selectedContactArrayDeleteWithOrganizationUserData(const OrganizationUserDataPtr& user);
  void selectedContactArrayDeleteWithOrganizationDepartmentData(const DepartmentDataPtr& department);
  void selectedContactArrayDeleteWithPublicGroupData(const PublicGroupDataPtr& group);
  void selectAllUserByDepartmentInOperation(const DepartmentDataPtr& department);
  void selectAllUserByPublicGroupInOperation(const PublicGroupDataPtr& group);
  void updateDepartmentSelectedCount(int64_t delta, const std::string& userDomainNiid, const std::string& departmentId);
  bool updateAllDepartmentSelectedCount(int64_t delta, const std::string& userDomainNiid,
                                        const std::string& topDepartmentId, const std::string& lowDepartmentId);
  void updateParentDepartmentSelectedCount(int64_t delta, const std::string& userDomainNiid,
                                           const std::string& parentDepartmentId);
  void updatePublicGroupSelectedCount(int64_t delta, const std::string& groupNiid);
  bool updateAllPublicGroupSelectedCount(int64_t delta, const std::string& topPublicGroupNiid,
                                         const std::string& lowPublicGroupNiid);
  void updateParentPublicGroupSelectedCount(int64_t delta, const std::string& parentPublicGroupNiid);
  void updateOrganizationDataSelectedState(const OrganizationDataPtr& data);
  bool getOrganizationUserSelectEnable(const OrganizationUserData& user) const;

  // ---- finish actions (on the queue; finishAction picks one by mode)
  void createChatroom();
  void addMeetingMemberForCreate();
  void addMeetingMemberInMeeting();
  void createMulitMeeting();
  void addChatroomMember();
  void deleteChatroomMember() {}
  void addTelephoneContactsInMeeting();
  void addMemberForCreateAgenda();
  void addMemberForModifyAgenda() {}
  void addChatroomMemberWithRoomId(const std::string& roomId, uint32_t sessionId);

  // ---- observers (enqueued by the registrations of create())
  static const std::vector<uint32_t>& pickerEvents();
  void imMulitChatCreateResponse(const Note& note);          // 5063
  void restUserListByStrResponse(const Note& note) override;  // 6088
  void restConditionResponse(const Note& note) override;      // 6082
  void imTempSubscribeResponse(const Note& note);             // 5149
  void imGetUsersStateNotify(const Note& note);               // 5106
  void imPushMemberStatusNotify(const Note& note);            // 5103
  void strangerStateChanged(const Note& note);                // "StrangerStateChanged"

  // The base follows no roster for the picker.
  void registerNotificationsInContactsModel() override {}

  // The picker's state, in the declaration order of its properties (plus
  // the roster lists and the search list it keeps instead of the base's).
  struct PickerState {
    int64_t existMemberCount = 0;
    std::weak_ptr<MeetingModel> meetingModel;
    std::weak_ptr<CreateAgendaPort> createAgendaModel;
    std::weak_ptr<CreateMeetingPort> createMeetingModel;
    ContactDataPtr p2pContactData;
    std::map<std::string, std::vector<OrganizationDataPtr>> organizationDictionary;
    PickerIdSetMap departmentIdDictionary;
    std::map<std::string, std::string> departmentNameDictionary;
    int64_t selectRow = 0;
    std::vector<std::string> departmentIdArray;
    PickerCountMap selectedDepartmentCountDictionary;
    PickerIdSetMap publicGroupNiidDictionary;
    std::vector<std::string> publicGroupNiidArray;
    PickerCountMap selectedPublicGroupCountDictionary;
    std::map<std::string, SelectedContactDataPtr> selectedContactDictionary;
    uint64_t departmentUserCount = 0;
    uint64_t domainUserCount = 0;
    int32_t selectContactType = 0;
    ChatroomDataCPtr chatroomData;
    std::vector<SelectedContactDataPtr> selectedContactArray;
    std::string addChatroomName;
    bool isCreateAtChatroomView = false;
    std::string searchUsersString;
    uint64_t existInMeetingMemberCount = 0;
    std::vector<OrganizationDataPtr> currentDataArray;
    uint64_t maxSelectContactCount = kMaxSelectContactCount;
    std::set<std::string> existMemberJidSet;
    // The roster lists (the set-ups of the roster modes fill them).
    PickerEntryMap contactsSectionsDictionary;
    PickerEntryMap contactsDictionary;
    // The search list.
    std::vector<PickerSearchItem> searchedContactsArray;
    bool viewIsShown = false;
  };
  // The state, for tests: read only while the queue is idle (after a drain).
  const PickerState& stateForTest() const { return pk_; }
  // Tests: changes the state on the queue, then publishes the snapshot.
  void editStateForTest(std::function<void(PickerState&)> fn);

 protected:
  // Runs fn on the queue with this model (inline when already there).
  void onPickerQueue(std::function<void(SelectContactModel&)> fn);
  std::weak_ptr<SelectContactModel> weakPicker();

  // Publishes the snapshot of pk_ (on the queue). The raise helpers
  // publish first, then raise the block when set.
  void publish();
  void raiseContactsUpdate();  // contactsUpdateBlock(currentDataArray is empty)
  void raiseSelectedContactUpdate(bool listsChanged, bool limitReached);
  void raiseSearchUsers(bool notEmpty, bool lastPage);
  void raiseGetOrganizationDataFail(bool flag);
  void raiseSelectContactFinish();
  void showMessage(std::string text);  // on the main queue
  // The self entry (the login user's contact; mode 0 also tries the stored
  // contact of the login JID).
  SelectedContactDataPtr makeSelfEntry(bool tryStoredContact) const;

  PickerState pk_;

 private:
  void registerPickerObservers();
  mutable std::mutex snapshotLock_;
  std::shared_ptr<const SelectContactSnapshot> snapshot_;
  // The department names (written by the queue under snapshotLock_).
  std::map<std::string, std::string> departmentNames_;
  bool pickerRegistered_ = false;

  // ---- state and modes: private helpers [owner: pm-state]
  // The ending of the set-ups of modes 0-4 and 7: the selected list's
  // block (false, false), then the organization from the cache.
  void finishSetUp();
  // The E.164 numbers of the meeting's members into existMemberJidSet.
  void addMeetingMembersToExistSet(const MeetingModel* meeting);
  // The shown rows' marks recomputed from the selection (both lists).
  void refreshShownSelectionMarks();
  // The count of one organization user chosen or unchosen: its department
  // (and those above) when it has a domain, else its public group.
  void countOrganizationUser(const OrganizationUserData& user, int64_t delta);
  // The entry of the roster lists and the limit test of roster choosing.
  bool rosterChoiceRefused(int kind) const;
  bool toggleRosterEntry(const SelectedContactDataPtr& entry, int kind);
  // The entry stands for the logged-in user.
  static bool isSelfEntry(const SelectedContactData& entry);
  // A person is chosen once, whichever road reached them (a contact handed
  // over, the user's own entry, another branch of the directory): the
  // selected entry that is this user's already, by niid, JID or number.
  SelectedContactDataPtr selectedEntryOfPerson(const OrganizationUserData& user) const;
  // The user reached again through the directory: the entry already chosen
  // stands for them (it takes the directory's record, unless it is the
  // user's own entry, which stays as it is). True when there was one.
  bool takeAsAlreadyChosen(const OrganizationUserData& user);
  // Every key of selectedContactDictionary that names the entry, removed.
  void forgetSelectedEntry(const SelectedContactDataPtr& entry);
  // ---- end state and modes

  // ---- tree, search and organization data: private helpers [owner: pm-tree]
 public:
  // The account whose directory the picker shows: the platform login's
  // account id, else the niid of the login user's contact.
  static std::string getLoginUserNiid();
  // Queue-side: the last row shown below an expanded department (the entry
  // itself when nothing of it is shown).
  OrganizationDataPtr getLastOrganizationDataInDepartment(const OrganizationDataPtr& department) const;
  // A search text as the searches take it: emoji removed, at most 50
  // UTF-16 units, never a character cut.
  static std::string pickerSearchText(const std::string& text);
  // The store search a text runs (36 for a Chinese text, else 37 with the
  // pinyin expression in *regex).
  static int32_t organizationSearchOperationType(const std::string& lowered, std::string* regex);

 private:
  void getOrganizationInfoFromLocalCache();
  void selectAllDepartmentInOperation(std::vector<UserDomainDataPtr> domains, size_t index, uint64_t generation);
  void selectDataInOperation(const OrganizationData::Record& parent, int32_t kind);
  void selectDataCompleted(std::vector<OrganizationData::Record> children, const OrganizationData::Record& parent,
                           int32_t kind);
  void addPubicGroupArray(const std::vector<OrganizationData::Record>& children,
                          const OrganizationData::Record& parent, int32_t kind);
  void selectTopDepartmentInOperation(const UserDomainDataPtr& domain);
  void topDepartmentsCompleted(std::vector<DepartmentData> found, const UserDomainDataPtr& domain);
  void selectUserCountByUserDomainNiid();
  void selectAllSubDomainsByParentData(const UserDomainDataPtr& domain);
  void selectAllSubDepartmentsByParentData(const DepartmentDataPtr& department);
  void updatePublicGroupInOperation(const PublicGroupDataPtr& group);
  void updateUserDomainInOperation(const UserDomainDataPtr& domain);
  void updateDepartmentInOperation(const DepartmentDataPtr& department);
  void walkSubDepartments(uint64_t departmentId, const std::string& userDomainNiid, std::set<std::string>& seen);
  void walkSubPublicGroups(const std::string& niid, std::set<std::string>& seen);
  // The model's row for a row the view passes (a copy of the snapshot's).
  OrganizationDataPtr ownRow(const OrganizationDataPtr& row, int64_t index) const;
  void collapseRows(const OrganizationDataPtr& row, int64_t index);
  void startOrganizationUserSearch(const std::string& text);
  void runPickerRosterSearch(const OptText& text);
  void sendPlatformUserPage(const std::string& text, bool byE164);
  void raisePickerSearchContactsEnd();
  // Bumped by logout (the store answers of the directory loads before it
  // are dropped) and by every search (the older store searches' answers
  // are dropped).
  uint64_t orgGeneration_ = 0;
  uint64_t searchGeneration_ = 0;
  // ---- end tree, search and organization data

  // ---- actions, responses and counts: private helpers [owner: pm-actions]
  // The name of the room this picker asked to create, until its answer.
  std::optional<std::string> pendingChatroomName_;
  // The mode's search key of a platform user / of an entry's contact
  // (niid in modes 7 and 8, E.164 in mode 2, else the JID).
  std::string searchKeyOfContact(const ContactData& contact) const;
  // One page of a platform search (6088 / 6082 after their own first steps).
  void takePlatformSearchPage(const TMTWbParse_Quor_EntUsers_Api& users, uint32_t totalCount);
  SelectedContactDataPtr platformSearchEntry(const TMTWbParse_Quor_EntUser_Api& user);
  // The path walks of the counts (seen guards against a cycle in the child sets).
  bool addAlongDepartmentPath(int64_t delta, const std::string& userDomainNiid, const std::string& top,
                              const std::string& low, std::set<std::string>& seen);
  bool addAlongPublicGroupPath(int64_t delta, const std::string& top, const std::string& low,
                               std::set<std::string>& seen);
  // The store's answer of a bulk selection (on the queue).
  void takeDepartmentUsers(const DepartmentData& department, const std::vector<OrganizationUserData>& users);
  void takePublicGroupUsers(const PublicGroupData& group, const std::vector<OrganizationUserData>& users);
  // ---- end actions, responses and counts
};

// A deep copy of a row (its record copied) / of an entry (its records copied).
OrganizationDataPtr pickerRowCopy(const OrganizationDataPtr& row);
SelectedContactDataPtr pickerEntryCopy(const SelectedContactDataPtr& entry);

}  // namespace orb
