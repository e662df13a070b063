#pragma once
// ContactsModel: the model of the user's IM roster. It keeps the roster
// groups in display order, the people filed in each group (in roster order:
// telephone contacts first, then by presence, then by name), the online
// count of each group, and an index of the people by the first letter of
// their full pinyin ("A" to "Z", then "#"). It loads the roster from the IM
// service (groups, then each group's members, then each group's presence,
// one group at a time), follows presence pushes and roster changes, sends
// the user's roster edits, and offers the roster, platform and global
// searches. The chat, meeting and conversation models use its look-ups
// through ContactsLookup.
//
// The roster registration (registerNotificationsInContactsModel) is made
// only by an owner that wants the model to follow the IM roster; create()
// does not make it.
//
// Threads: the model's one queue is its UserInformationModel's serial queue
// (perform). Every event and named-notification observer only enqueues its
// handler there, in arrival order; the 1-s start of the presence load
// (orb::MainTimer on orb::Clock) and the store completions hop onto it; the
// view's requests and the property setters enqueue too (inline when already
// on the queue). The containers and the records they hold are written only
// on the queue, under the model's one leaf lock (contactsCondition_); the
// queue reads them without it. Every reader answers a copy made under that
// lock: the look-ups and list getters hand out copies of the contacts, so a
// later change of the roster never shows through a record handed out; the
// groups are handed out shared (a holder may keep one weakly), and the model
// never changes a group in place: a rename or a cleared open state puts a
// changed copy in its place. The
// lock is never held while calling out, posting or raising a block. Blocks
// are raised on the queue, each only when set. Queued work, observers and
// timers reach the model weakly; the destructor removes the observers and
// cancels the timer, and no block runs after the model ends.
//
// The in-memory edits (addNewContact ... setAllContactsStateOffline) are the
// handlers' tools: call them on the model's queue (perform); each takes the
// lock itself where it changes the containers.
//
// Hold the model in a std::shared_ptr made by create().

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mtc/platform/notification.h"
#include "orb/chat/chatlookups.h"
#include "orb/chat/chatrecords.h"
#include "orb/contacts/contactrecords.h"
#include "orb/meeting/meetingmodel.h"  // ModelBlock
#include "orb/modeldata.h"
#include "orb/modelqueue.h"
#include "orb/userinformationmodel.h"

struct TImGroupInfo_Api;
struct TImMemberInfo_Api;
struct TImMemberFullInfo_Api;
struct TDeviceOnlineState_Api;
struct TMTWbParse_Quor_EntUser_Api;
struct TMTWbParse_Quor_EntUsers_Api;

namespace orb {

class OrganizationModel;
class ContactOperation;

// Group serial (or index letter) to its contacts, in order.
using ContactListMap = std::map<std::string, std::vector<ContactDataPtr>>;
// Group serial to the group's online count.
using OnlineNumberMap = std::map<std::string, int32_t>;
// Section title to its global-search results, in order.
using GlobalSearchMap = std::map<std::string, std::vector<GlobalSearchDataPtr>>;

// The model's state: X(type, name, Name) in declaration order. Each has a
// reader name() (a copy under the leaf lock; records copied) and a writer
// setName(v) (enqueued; inline on the queue). contactGroupArray and
// globalSearchGroupArray are read through their ContactsLookup overrides.
#define ORB_CONTACTS_MODEL_STATE(X)                                                                        \
  X(int32_t, queryGroupIndex, QueryGroupIndex)                                                             \
  X(int32_t, queryGroupMembersStateIndex, QueryGroupMembersStateIndex)                                     \
  X(bool, queryContactStateFinish, QueryContactStateFinish)                                                \
  X(bool, queryGroupInfoFinish, QueryGroupInfoFinish)                                                      \
  X(bool, isQueryInCompany, IsQueryInCompany)                                                              \
  X(std::vector<ContactDataPtr>, allContactsArray, AllContactsArray)                                       \
  X(bool, needQueryContactInfo, NeedQueryContactInfo)                                                      \
  X(ContactListMap, contactsDictionary, ContactsDictionary)                                                \
  X(std::vector<ContactDataPtr>, searchedContactsArray, SearchedContactsArray)                             \
  X(OnlineNumberMap, contactsOnlineNumberDictionary, ContactsOnlineNumberDictionary)                       \
  X(bool, isAddStrangerAtChatView, IsAddStrangerAtChatView)                                                \
  X(OptText, queryString, QueryString)                                                                     \
  X(ContactListMap, contactsSectionsDictionary, ContactsSectionsDictionary)                                \
  X(std::vector<std::string>, sectionStringArray, SectionStringArray)                                      \
  X(GlobalSearchMap, globalSearchResultDictionary, GlobalSearchResultDictionary)

// The blocks: X(name, Name, signature). Each is raised only when set.
#define ORB_CONTACTS_MODEL_BLOCKS(X)                                                                       \
  X(contactsUpdateBlock, ContactsUpdateBlock, void(bool groupsEmpty))                                      \
  X(searchContactsEndBlock, SearchContactsEndBlock, void())                                                \
  X(selfOnlineStateChangedBlock, SelfOnlineStateChangedBlock, void(int32_t deviceType, bool online))       \
  X(deleteContactResultBlock, DeleteContactResultBlock, void(bool success))                                \
  X(addContactResultBlock, AddContactResultBlock, void(bool success, uint32_t code))                       \
  X(queryContactsResultBlock, QueryContactsResultBlock, void(bool pageEmpty, bool complete))               \
  X(contactsLoadFinishBlock, ContactsLoadFinishBlock, void(bool finished))                                 \
  X(contactOrGroupDeletedBlock, ContactOrGroupDeletedBlock, void(int32_t kind, std::string groupSn))       \
  X(modifyGroupInfoBlock, ModifyGroupInfoBlock, void())

class ContactsModel : public UserInformationModel, public ContactsLookup {
 public:
  using Note = mtc::platform::Notification;

  // The title of the ungrouped contacts' group, kept behind every other group.
  static constexpr std::string_view kUngroupedName = "未分组联系人";
  // The index letter of the names that do not start with a letter.
  static constexpr std::string_view kOtherSection = "#";
  // The presence of a member added before anything is known of the person.
  static constexpr int32_t kUnknownState = 7;
  // The extended presence load starts this long after the members are loaded.
  static constexpr int64_t kPresenceStartMs = 1'000;

  struct Deps {
    // The stored person with this JID (unset: the contacts store,
    // ContactEntityController::selectContactByJid).
    std::function<std::optional<ContactData>(const std::string& jid)> storedContactByJid;
  };

  // The model (init run: empty containers, isQueryInCompany set); it
  // observes nothing until registerNotificationsInContactsModel.
  static std::shared_ptr<ContactsModel> create(Deps deps = {});
  explicit ContactsModel(Deps deps);
  ~ContactsModel() override;

  // ---- wiring
  // Keeps both weakly (enqueued).
  void initWithOrganizationModel(std::shared_ptr<OrganizationModel> organizationModel,
                                 std::shared_ptr<ChatroomsLookup> chatroomsModel);
  std::shared_ptr<OrganizationModel> organizationModel() const;
  void setOrganizationModel(std::shared_ptr<OrganizationModel> model);
  std::shared_ptr<ChatroomsLookup> chatroomsModel() const;
  void setChatroomsModel(std::shared_ptr<ChatroomsLookup> model);

  // ---- state readers and writers
#define ORB_CONTACTS_STATE_DECL(T, name, Name) \
  T name() const;                              \
  void set##Name(T v);
  ORB_CONTACTS_MODEL_STATE(ORB_CONTACTS_STATE_DECL)
#undef ORB_CONTACTS_STATE_DECL
  // contactGroupArray(): ContactsLookup's reader below.
  void setContactGroupArray(std::vector<ContactGroupDataPtr> groups);
  // globalSearchGroupArray(): ContactsLookup's reader below.
  void setGlobalSearchGroupArray(std::vector<std::string> titles);

  // ---- blocks
#define ORB_CONTACTS_BLOCK_MEMBER(name, Name, Sig) \
  ModelBlock<Sig> name;                            \
  void set##Name(std::function<Sig> fn) { name.set(std::move(fn)); }
  ORB_CONTACTS_MODEL_BLOCKS(ORB_CONTACTS_BLOCK_MEMBER)
#undef ORB_CONTACTS_BLOCK_MEMBER
  // The global search has ended (true: nothing found); set through
  // setGlobalSearchResultBlock below.
  ModelBlock<void(bool empty)> globalSearchResultBlock;

  // ---- ContactsLookup (any thread; contacts copied, groups shared)
  std::shared_ptr<ContactData> selectContactByJid(const std::string& jid) override;
  std::shared_ptr<ContactData> selectContactByE164(const std::string& e164) override;
  std::shared_ptr<ContactData> selectContactByNiid(const std::string& niid) override;
  std::vector<std::shared_ptr<ContactGroupData>> contactGroupArray() override;
  void addContactToDefaultContactGroupWithContactData(const ContactData& contact) override;
  void globalSearchByString(const std::string& keyword) override;
  std::vector<std::string> globalSearchGroupArray() override;
  std::vector<GlobalSearchDataPtr> globalSearchSectionsArrayBySectionIndex(size_t section) override;
  GlobalSearchDataPtr getGlobalSearchDataBySectionIndex(size_t section, size_t index) override;
  void clearGlobalSearchResult() override;
  void setGlobalSearchResultBlock(GlobalSearchResultBlock block) override;
  // Marks every roster copy of the person (enqueued).
  void setContactHasHistory(const std::string& jid, bool hasHistory) override;

  // ---- look-ups (any thread; contacts copied, groups shared)
  std::optional<std::vector<ContactDataPtr>> selectContactsByGroupIndex(uint64_t index) const;
  std::optional<std::vector<ContactDataPtr>> selectContactsByGroupSn(const std::string& groupSn) const;
  virtual ContactDataPtr selectContactByGroupIndex(uint64_t groupIndex, uint64_t contactIndex) const;
  std::optional<std::vector<ContactDataPtr>> selectContactSectionsArrayBySectionIndex(uint64_t index) const;
  virtual ContactDataPtr selectContactBySectionIndex(uint64_t sectionIndex, uint64_t contactIndex) const;
  // "online/count" of the group at the index ("" when the index is past the groups).
  std::string selectOnlineNumberByGroupIndex(uint64_t index) const;
  ContactDataPtr selectContactByJid(const std::string& jid, const std::string& groupSn) const;
  ContactGroupDataPtr getDefaultGroupData() const;
  bool groupNameIsExistOrNot(const std::string& name) const;
  void queryContactsInfoByGroupIndex(uint64_t index);

  // ---- in-memory edits (on the model's queue)
  void addNewContact(const ContactDataPtr& contact);
  void addNewContactByPinYinHead(const ContactDataPtr& contact);
  // The index at which the group was inserted.
  uint64_t addNewContactGroup(const ContactGroupDataPtr& group);
  void deleteContactGroupBySn(const std::string& groupSn);
  void modifyContactGroupByGroupInfo(const TImGroupInfo_Api& info);
  // The removed contact (null: no member with that serial).
  ContactDataPtr deleteContactBySn(const std::string& memberSn);
  void deleteContactByPinyinHead(const ContactDataPtr& contact);
  void updateContactInfo(const TImMemberInfo_Api& info);
  // Applies a presence change to every roster copy of the person; *isFriend
  // tells whether the roster holds the person. True when a copy crossed
  // between online and offline and has a conversation (the last such copy).
  bool updateContactState(const TDeviceOnlineState_Api& state, bool* isFriend);

  // ---- order and counts
  // -1, 0 or 1 in roster order.
  static int32_t compareContact(const ContactData& a, const ContactData& b);
  static std::vector<ContactDataPtr> sortContacts(const std::vector<ContactDataPtr>& contacts);
  void sortContactsByGroupIndex(uint64_t index);
  void sortContactsByGroupSn(const std::string& groupSn);
  void sortAllContacts();
  void sortAllContactGroup();
  void sortAllContactsByPinyinHead();
  static bool isContainsTheSameContactInPinYinHeadNameArray(const ContactData& contact,
                                                           const std::vector<ContactDataPtr>& list);
  void calculateOnlineNumber(const std::vector<ContactDataPtr>& contacts, const std::string& groupSn);
  void calculateOnlineNumber(int32_t delta, const std::string& groupSn);
  void setAllContactsStateOffline();
  void clearContactGroupOpenState();
  // Online for the roster: a telephone contact, or a state of 5 or less.
  static bool countsAsOnline(const ContactData& contact);
  // The index letter of the contact ("A" ... "Z", else "#").
  static std::string sectionKeyOf(const ContactData& contact);

  // ---- record translators (nothing when the target is null)
  static void translateMemberInfo(const TImMemberInfo_Api& info, ContactData* contact);
  static void translateMemberFullInfo(const TImMemberFullInfo_Api& info, ContactData* contact);
  static void translateGroupInfo(const TImGroupInfo_Api& info, ContactGroupData* group);

  // ---- roster loading, presence and roster events
  // Observes the roster events, "ImLogout" and "ImDisconnect".
  virtual void registerNotificationsInContactsModel();
  static const std::vector<uint32_t>& observedEvents();
  void imMembersDataReady(const Note& note);                 // 5104
  void imConfigDataReady(const Note& note);                  // 5141
  void imQueryGroupInfoByGroupSn(const Note& note);          // 5038
  void imQueryGroupInfoByGroupSnFinish(const Note& note);    // 5039
  void imQueryGroupInfoByGroupSnFail(const Note& note);      // 5037
  void imQueryMemberInfoByGroupSn(const Note& note);         // 5044
  void imQueryMemberInfoByGroupFinish(const Note& note);     // 5045
  void imQueryMemberInfoByGroupSnFail(const Note& note);     // 5043
  void imMemberOnlineStateChange(const Note& note);          // 5052
  void imQueryOnlineStateByGroupSn(const Note& note);        // 5054
  void imQueryOnlineStateByGroupFinish(const Note& note);    // 5055
  void imQueryOnlineStateByGroupSnFail(const Note& note);    // 5053
  void imQueryOnlineStateByGroupSnEx(const Note& note);      // 5057
  void imQueryOnlineStateByGroupSnExFinish(const Note& note);  // 5058
  void imQueryOnlineStateByGroupSnExFail(const Note& note);  // 5056
  void imAddMemberInfoResult(const Note& note);              // 5046
  void imQueryAddMemberResult(const Note& note);             // 5047
  void imMemberAddResult(const Note& note);                  // 5091
  void imAddGroupInfoResponse(const Note& note);             // 5040
  void imGroupAddInfoResult(const Note& note);               // 5088
  void imGroupDeleteResult(const Note& note);                // 5089
  void imGroupModifyResult(const Note& note);                // 5090
  void imDelMemberInfoResponse(const Note& note);            // 5049
  void imMemberDeleted(const Note& note);                    // 5092
  void imMemberModifyNotify(const Note& note);               // 5093
  void imModifyGroupInfoResponse(const Note& note);          // 5042
  void removeAllContacts(const Note& note);                  // "ImLogout"
  void contactsChangeWhenImDisconnect(const Note& note);     // "ImDisconnect"

  // Requests to the IM service (enqueued; none waits for its answer).
  void queryState();
  void createContactGroup(const std::string& name);
  void modifyContactGroupName(const OptText& name, const OptText& groupSn);
  void deleteContactGroup(const ContactGroupData& group);
  void deleteContact(const ContactData& contact);

  // Records (Online) or forgets (Offline) another device of the account.
  void saveLoginAtOtherDeviceWithDeviceType(int32_t deviceType, const std::string& stateString);
  // The name of a device type of the account's other devices.
  static std::string deviceNameOf(int32_t deviceType);

  // The base's hooks (on the queue).
  void queryContactsWeiboInfoByJidResult(const ContactPtr& contact) override;
  void queryContactsWeiboInfoByJidFinish(int64_t remaining) override;
  void querySingleContactWeiboInfoFinish(const ContactPtr& contact) override;

  // ---- contact search
  virtual void searchContactsByString(const OptText& text, bool allowRepeat);
  virtual void clearSearchContacts();
  bool isContactMatchSearchString(const std::string& typed, const std::string& pattern, bool isChinese,
                                  const ContactData& contact) const;
  // A text with a unit from U+4E01 to U+9FFE.
  static bool isChineseText(std::string_view text);
  virtual void queryLocalContactInfoByE164(const std::string& e164);
  void queryUserInfoByE164(const std::string& e164);
  void queryUserByString(const std::string& text);
  virtual void restConditionResponse(const Note& note);      // 6082
  virtual void restUserListByStrResponse(const Note& note);  // 6088
  void globalSearchOrganizationUserByString(const std::string& text);
  void globalSearchOrganizationUserInOperationByString(const std::string& text);
  void globalSearchDepartmentByString(const std::string& text);
  void globalSearchDepartmentInOperationByString(const std::string& text);
  void globalSearchLocalContactByString(const OptText& text);
  void globalSearchChatroomsByString(const std::string& text);

 protected:
  // Runs fn on the queue with this model (inline when already there).
  void onQueue(std::function<void(ContactsModel&)> fn);
  std::weak_ptr<ContactsModel> weakContacts();
  // Copies of records, as the readers hand them out.
  static ContactDataPtr copyOf(const ContactDataPtr& contact);
  static std::vector<ContactDataPtr> copyOf(const std::vector<ContactDataPtr>& contacts);

  struct State {
#define ORB_CONTACTS_STATE_MEMBER(T, name, Name) T name{};
    ORB_CONTACTS_MODEL_STATE(ORB_CONTACTS_STATE_MEMBER)
#undef ORB_CONTACTS_STATE_MEMBER
    std::vector<ContactGroupDataPtr> contactGroupArray;
    std::vector<std::string> globalSearchGroupArray;
  };

  Deps deps_;
  // The leaf lock of the containers and records (taken by readers, and by
  // the queue around its writes).
  mutable std::mutex contactsCondition_;
  State st_;
  std::weak_ptr<OrganizationModel> organizationModel_;
  std::weak_ptr<ChatroomsLookup> chatroomsModel_;

  // ---- roster state and loading
 private:
  void addNewContactLocked(const ContactDataPtr& contact);
  void addNewContactByPinYinHeadLocked(const ContactDataPtr& contact);
  void deleteContactByPinyinHeadLocked(const ContactDataPtr& contact);
  void calculateOnlineNumberLocked(int32_t delta, const std::string& groupSn);
  void recountLocked(const std::vector<ContactDataPtr>& contacts, const std::string& groupSn);
  void sortGroupLocked(size_t index, bool recount);
  std::optional<ContactData> storedContact(const std::string& jid) const;
  void raiseContactsUpdate();
  void raiseContactsUpdate(bool groupsEmpty);
  void sendMemberQuery(size_t groupIndex);
  void sendPresenceQuery(size_t groupIndex);
  void sendPlainPresenceQuery(size_t groupIndex);
  // The queried group's members sorted and the walk moved on: true, with
  // the next group's index, while groups remain.
  bool advanceGroupStateQuery(size_t& next);
  void startPresenceLoad();
  void postPresenceNote(const std::string& name, const TDeviceOnlineState_Api* state);
  std::atomic<bool> registered_{false};
  std::shared_ptr<MainTimer> presenceStartTimer_;

  // ---- contact search
 private:
  // The platform search in progress (on the queue): its kind, the text its
  // requests carry (cut as the request field holds it) and the pages asked
  // for and not answered yet.
  struct PlatformSearch {
    enum class Kind { None, Condition, Text };
    Kind kind = Kind::None;
    std::string sentText;
    uint32_t pending = 0;
  };
  void runRosterSearch(const OptText& text, bool allowRepeat);
  ContactDataPtr rosterContactBy(const std::function<bool(const ContactData&)>& match) const;
  uint32_t beginPlatformPage(const std::string& text, PlatformSearch::Kind kind);
  void sendConditionQuery(const std::string& e164, uint32_t inCompany, uint32_t startRow);
  bool takePlatformAnswer(PlatformSearch::Kind kind);
  ContactDataPtr platformEntry(const TMTWbParse_Quor_EntUser_Api& user);
  size_t appendPlatformPage(const TMTWbParse_Quor_EntUsers_Api& users);
  void startGlobalSearch();
  void runOrganizationUserStep(const std::string& text, uint64_t generation);
  void startGlobalSearchOperation(const std::shared_ptr<ContactOperation>& op, uint64_t generation,
                                  std::function<void(ContactsModel&, const ContactOperation&, uint64_t)> step);
  void fileGlobalSearchResults(const std::string& title, std::vector<GlobalSearchDataPtr> results);
  void runChatroomStep(const OptText& text, uint64_t generation);
  PlatformSearch platformSearch_;
  // Counts the global searches (on the queue): the store answers of an
  // older one are dropped.
  uint64_t globalSearchGeneration_ = 0;
};

}  // namespace orb
