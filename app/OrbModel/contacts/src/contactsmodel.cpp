// ContactsModel: state, wiring, the look-ups, the in-memory edits of the
// groups, the contacts and the pinyin index, roster order, online counts and
// the record translators.

#include "orb/contacts/contactsmodel.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "contactsmodel_internal.h"
#include "mtapi/apistruct_structim.h"
#include "mtc/ctrl/mtapimsghandler.h"
#include "orb/pinyin.h"
#include "orb/store/contactstore.h"

namespace orb {

using contactsinternal::fieldText;
using contactsinternal::hasText;
using contactsinternal::nameOrder;
using contactsinternal::sameText;

namespace {

// A contact without a state counts as 0, so it ranks ahead of state 1 and passes the online test
// of at most 5.
int64_t rosterState(const ContactData& c) { return c.state.value_or(0); }

// Copies as the readers hand them out.
template <class T>
T rosterCopy(const T& v) {
  return v;
}
// Contacts are copied one by one because updateContactInfo and updateContactState change them in
// place under the lock; a shared original could change while a caller reads it. A copy has its own
// address, so it does not match where pointers are compared, as in
// deleteContactByPinyinHeadLocked.
ContactDataPtr rosterCopy(const ContactDataPtr& c) { return c ? std::make_shared<ContactData>(*c) : nullptr; }
std::vector<ContactDataPtr> rosterCopy(const std::vector<ContactDataPtr>& list) {
  std::vector<ContactDataPtr> out;
  out.reserve(list.size());
  for (const ContactDataPtr& c : list) out.push_back(rosterCopy(c));
  return out;
}
// A contact listed under two keys comes out as two separate copies.
ContactListMap rosterCopy(const ContactListMap& map) {
  ContactListMap out;
  for (const auto& [key, list] : map) out.emplace(key, rosterCopy(list));
  return out;
}

}  // namespace

// ---------------------------------------------------------------- construction

ContactsModel::ContactsModel(Deps deps) : deps_(std::move(deps)) { st_.isQueryInCompany = true; }

std::shared_ptr<ContactsModel> ContactsModel::create(Deps deps) {
  return std::make_shared<ContactsModel>(std::move(deps));
}

// The observers were registered with the bare this pointer, so they have to be removed before the
// object is gone. The flag skips this for a model that never registered.
ContactsModel::~ContactsModel() {
  if (presenceStartTimer_) presenceStartTimer_->cancel();
  if (registered_.load()) {
    for (uint32_t id : observedEvents()) UnregisterEventObserver(id, this);
    mtc::platform::NotificationCenter::defaultCenter().removeObserver(this);
  }
}

// Works only while a shared_ptr owns the model, so it cannot be used in the constructor or the
// destructor.
std::weak_ptr<ContactsModel> ContactsModel::weakContacts() {
  return std::static_pointer_cast<ContactsModel>(shared_from_this());
}

// Runs fn at once when already on the model queue, otherwise posts it. An empty function is
// ignored. Callers must not hold contactsCondition_, because the setters' functions lock it and
// may run inline.
void ContactsModel::onQueue(std::function<void(ContactsModel&)> fn) {
  if (!fn) return;
  if (isOnModelQueue()) {
    fn(*this);
    return;
  }
  perform([fn = std::move(fn)](UserInformationModel& m) { fn(static_cast<ContactsModel&>(m)); });
}

ContactDataPtr ContactsModel::copyOf(const ContactDataPtr& contact) { return rosterCopy(contact); }
std::vector<ContactDataPtr> ContactsModel::copyOf(const std::vector<ContactDataPtr>& contacts) {
  return rosterCopy(contacts);
}

// Reads the store, not the lists in memory, unless deps_ supplies its own look-up.
std::optional<ContactData> ContactsModel::storedContact(const std::string& jid) const {
  if (deps_.storedContactByJid) return deps_.storedContactByJid(jid);
  return ContactEntityController::selectContactByJid(OptText(jid));
}

// ---------------------------------------------------------------- wiring and state

void ContactsModel::initWithOrganizationModel(std::shared_ptr<OrganizationModel> organizationModel,
                                              std::shared_ptr<ChatroomsLookup> chatroomsModel) {
  std::lock_guard<std::mutex> guard(contactsCondition_);
  organizationModel_ = organizationModel;
  chatroomsModel_ = chatroomsModel;
}

std::shared_ptr<OrganizationModel> ContactsModel::organizationModel() const {
  std::lock_guard<std::mutex> guard(contactsCondition_);
  // The other models are held weakly, so this is null once their owner has let go of them.
  return organizationModel_.lock();
}

void ContactsModel::setOrganizationModel(std::shared_ptr<OrganizationModel> model) {
  std::lock_guard<std::mutex> guard(contactsCondition_);
  organizationModel_ = model;
}

std::shared_ptr<ChatroomsLookup> ContactsModel::chatroomsModel() const {
  std::lock_guard<std::mutex> guard(contactsCondition_);
  return chatroomsModel_.lock();
}

void ContactsModel::setChatroomsModel(std::shared_ptr<ChatroomsLookup> model) {
  std::lock_guard<std::mutex> guard(contactsCondition_);
  chatroomsModel_ = model;
}

// Defines one getter and one setter for each entry of the state list. The getter returns a copy
// made under the lock; the setter goes through onQueue, so a read right after a set from another
// thread may still give the old value.
#define ORB_CONTACTS_STATE_DEF(T, name, Name)                     \
  T ContactsModel::name() const {                                 \
    std::lock_guard<std::mutex> guard(contactsCondition_);        \
    return rosterCopy(st_.name);                                    \
  }                                                               \
  void ContactsModel::set##Name(T v) {                            \
    onQueue([v = std::move(v)](ContactsModel& m) mutable {        \
      std::lock_guard<std::mutex> guard(m.contactsCondition_);    \
      m.st_.name = std::move(v);                                  \
    });                                                           \
  }
ORB_CONTACTS_MODEL_STATE(ORB_CONTACTS_STATE_DEF)
#undef ORB_CONTACTS_STATE_DEF

std::vector<std::shared_ptr<ContactGroupData>> ContactsModel::contactGroupArray() {
  std::lock_guard<std::mutex> guard(contactsCondition_);
  // The vector is copied but the groups are shared with the caller. That is why code in this class
  // replaces a group by a changed copy instead of editing it.
  return st_.contactGroupArray;
}

void ContactsModel::setContactGroupArray(std::vector<ContactGroupDataPtr> groups) {
  onQueue([groups = std::move(groups)](ContactsModel& m) mutable {
    std::lock_guard<std::mutex> guard(m.contactsCondition_);
    m.st_.contactGroupArray = std::move(groups);
  });
}

std::vector<std::string> ContactsModel::globalSearchGroupArray() {
  std::lock_guard<std::mutex> guard(contactsCondition_);
  return st_.globalSearchGroupArray;
}

void ContactsModel::setGlobalSearchGroupArray(std::vector<std::string> titles) {
  onQueue([titles = std::move(titles)](ContactsModel& m) mutable {
    std::lock_guard<std::mutex> guard(m.contactsCondition_);
    m.st_.globalSearchGroupArray = std::move(titles);
  });
}

// An empty JID is ignored. The flag is later read by updateContactState to form its result.
void ContactsModel::setContactHasHistory(const std::string& jid, bool hasHistory) {
  if (jid.empty()) return;
  onQueue([jid, hasHistory](ContactsModel& m) {
    std::lock_guard<std::mutex> guard(m.contactsCondition_);
    // Both collections are walked because a person may be listed in several groups, and
    // allContactsArray may hold a different object for the same JID.
    for (auto& [sn, list] : m.st_.contactsDictionary)
      for (const ContactDataPtr& c : list)
        if (c && c->jid && *c->jid == jid) c->hasHistory = hasHistory;
    for (const ContactDataPtr& c : m.st_.allContactsArray)
      if (c && c->jid && *c->jid == jid) c->hasHistory = hasHistory;
  });
}

// ---------------------------------------------------------------- look-ups

std::optional<std::vector<ContactDataPtr>> ContactsModel::selectContactsByGroupIndex(uint64_t index) const {
  std::lock_guard<std::mutex> guard(contactsCondition_);
  // An absent result means a bad index or a group with no stored list; an empty vector means the
  // list exists and has nobody in it.
  if (index >= st_.contactGroupArray.size()) return std::nullopt;
  const OptText& sn = st_.contactGroupArray[index]->groupSn;
  // A group without a serial is looked up under the empty key, the same key addNewContactLocked
  // uses for a contact without a groupId.
  auto it = st_.contactsDictionary.find(sn.value_or(std::string()));
  if (it == st_.contactsDictionary.end()) return std::nullopt;
  return rosterCopy(it->second);
}

std::optional<std::vector<ContactDataPtr>> ContactsModel::selectContactsByGroupSn(const std::string& groupSn) const {
  std::lock_guard<std::mutex> guard(contactsCondition_);
  auto it = st_.contactsDictionary.find(groupSn);
  if (it == st_.contactsDictionary.end()) return std::nullopt;
  return rosterCopy(it->second);
}

ContactDataPtr ContactsModel::selectContactByGroupIndex(uint64_t groupIndex, uint64_t contactIndex) const {
  std::lock_guard<std::mutex> guard(contactsCondition_);
  if (groupIndex >= st_.contactGroupArray.size()) return nullptr;
  auto it = st_.contactsDictionary.find(st_.contactGroupArray[groupIndex]->groupSn.value_or(std::string()));
  // The second index is checked against the stored list, so a row number left over from a longer
  // list gives null.
  if (it == st_.contactsDictionary.end() || contactIndex >= it->second.size()) return nullptr;
  return rosterCopy(it->second[contactIndex]);
}

std::optional<std::vector<ContactDataPtr>> ContactsModel::selectContactSectionsArrayBySectionIndex(
    uint64_t index) const {
  // Resolved in two steps: the index gives a letter in display order, and the letter gives the
  // list. The edits below therefore add and remove a letter in both places together.
  std::lock_guard<std::mutex> guard(contactsCondition_);
  if (index >= st_.sectionStringArray.size()) return std::nullopt;
  auto it = st_.contactsSectionsDictionary.find(st_.sectionStringArray[index]);
  if (it == st_.contactsSectionsDictionary.end()) return std::nullopt;
  return rosterCopy(it->second);
}

ContactDataPtr ContactsModel::selectContactBySectionIndex(uint64_t sectionIndex, uint64_t contactIndex) const {
  std::lock_guard<std::mutex> guard(contactsCondition_);
  if (sectionIndex >= st_.sectionStringArray.size()) return nullptr;
  auto it = st_.contactsSectionsDictionary.find(st_.sectionStringArray[sectionIndex]);
  if (it == st_.contactsSectionsDictionary.end() || contactIndex >= it->second.size()) return nullptr;
  return rosterCopy(it->second[contactIndex]);
}

// Gives the text shown beside a group, online before total: 3 online of 12 gives "3/12". A known
// group with no count and no list gives "0/0", a bad index an empty text.
std::string ContactsModel::selectOnlineNumberByGroupIndex(uint64_t index) const {
  std::lock_guard<std::mutex> guard(contactsCondition_);
  if (index >= st_.contactGroupArray.size()) return std::string();
  const std::string sn = st_.contactGroupArray[index]->groupSn.value_or(std::string());
  auto count = st_.contactsOnlineNumberDictionary.find(sn);
  auto list = st_.contactsDictionary.find(sn);
  // Large enough: 11 characters for the int, one slash, 20 digits for the size and the closing
  // zero make 33.
  char text[48];
  std::snprintf(text, sizeof text, "%d/%lu", count == st_.contactsOnlineNumberDictionary.end() ? 0 : count->second,
                static_cast<unsigned long>(list == st_.contactsDictionary.end() ? 0 : list->second.size()));
  return text;
}

// Looks in one group only, unlike the overload without groupSn, which walks the groups in order.
ContactDataPtr ContactsModel::selectContactByJid(const std::string& jid, const std::string& groupSn) const {
  std::lock_guard<std::mutex> guard(contactsCondition_);
  auto it = st_.contactsDictionary.find(groupSn);
  if (jid.empty() || it == st_.contactsDictionary.end()) return nullptr;
  for (const ContactDataPtr& c : it->second)
    if (c->jid && *c->jid == jid) return rosterCopy(c);
  return nullptr;
}

namespace {
// The walk of the by-key look-ups: the first match of each group, the last
// group's match wins. An empty key finds nothing.
template <class Match>
ContactDataPtr rosterWalkGroups(const std::vector<ContactGroupDataPtr>& groups, const ContactListMap& lists,
                          const std::string& key, Match match) {
  // Works on the stored objects and takes no lock, so callers hold contactsCondition_ and copy the
  // result before they release it.
  if (key.empty()) return nullptr;
  ContactDataPtr found;
  for (const ContactGroupDataPtr& g : groups) {
    auto it = lists.find(g->groupSn.value_or(std::string()));
    if (it == lists.end()) continue;
    for (const ContactDataPtr& c : it->second) {
      if (match(*c)) {
        found = c;
        // Leaves this group's list only. If groups A and B both list the person, the entry from B
        // replaces the one from A.
        break;
      }
    }
  }
  return found;
}
}  // namespace

std::shared_ptr<ContactData> ContactsModel::selectContactByJid(const std::string& jid) {
  std::lock_guard<std::mutex> guard(contactsCondition_);
  return rosterCopy(rosterWalkGroups(st_.contactGroupArray, st_.contactsDictionary, jid,
                             [&](const ContactData& c) { return c.jid && *c.jid == jid; }));
}

std::shared_ptr<ContactData> ContactsModel::selectContactByE164(const std::string& e164) {
  std::lock_guard<std::mutex> guard(contactsCondition_);
  return rosterCopy(rosterWalkGroups(st_.contactGroupArray, st_.contactsDictionary, e164,
                             [&](const ContactData& c) { return c.e164 && *c.e164 == e164; }));
}

std::shared_ptr<ContactData> ContactsModel::selectContactByNiid(const std::string& niid) {
  std::lock_guard<std::mutex> guard(contactsCondition_);
  // Compares the key with the start of the JID, not with the contact's niid field: "u7" matches
  // "u7@dept".
  return rosterCopy(rosterWalkGroups(st_.contactGroupArray, st_.contactsDictionary, niid, [&](const ContactData& c) {
    return c.jid && c.jid->compare(0, niid.size(), niid) == 0;
  }));
}

// Takes the last group, relying on sortAllContactGroup and addNewContactGroup to keep the
// ungrouped one at the end. The stored pointer itself is returned, or null when there are no
// groups.
ContactGroupDataPtr ContactsModel::getDefaultGroupData() const {
  std::lock_guard<std::mutex> guard(contactsCondition_);
  return st_.contactGroupArray.empty() ? nullptr : st_.contactGroupArray.back();
}

bool ContactsModel::groupNameIsExistOrNot(const std::string& name) const {
  std::lock_guard<std::mutex> guard(contactsCondition_);
  for (const ContactGroupDataPtr& g : st_.contactGroupArray)
    if (g->groupName && *g->groupName == name) return true;
  return false;
}

void ContactsModel::queryContactsInfoByGroupIndex(uint64_t) {}

// ---------------------------------------------------------------- order and counts

bool ContactsModel::countsAsOnline(const ContactData& contact) {
  // States up to 5 count as online and 6 upwards as offline. A telephone contact counts as online
  // whatever its state is.
  return contact.isTelephoneContact() || rosterState(contact) <= 5;
}

// Yields the index letter in upper case, so "li" and "Li" both give "L". A missing pinyin, a digit
// or a sign gives the other section.
std::string ContactsModel::sectionKeyOf(const ContactData& contact) {
  if (!hasText(contact.sortNamePinyin)) return std::string(kOtherSection);
  // Unsigned, so the bytes of a non-ASCII character are above 127 and fall outside both letter
  // ranges.
  const unsigned char first = static_cast<unsigned char>((*contact.sortNamePinyin)[0]);
  if ((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z')) {
    char key[2] = {static_cast<char>(first >= 'a' ? first - 'a' + 'A' : first), 0};
    return key;
  }
  return std::string(kOtherSection);
}

// Ranks telephone contacts first, then lower states, then names. The insert and move code below
// follows the same ranking, so a change here has to be made there too.
int32_t ContactsModel::compareContact(const ContactData& a, const ContactData& b) {
  const bool ta = a.isTelephoneContact(), tb = b.isTelephoneContact();
  if (ta && !tb) return -1;
  if (tb && !ta) return 1;
  // The state is compared for non-telephone contacts only; two telephone contacts are ordered by
  // name alone.
  if (!ta) {
    if (rosterState(a) < rosterState(b)) return -1;
    if (rosterState(a) > rosterState(b)) return 1;
  }
  return nameOrder(a.sort, b.sort);
}

// Returns a new list of the same contact objects without the null entries. The comparator reads
// through both pointers, so nulls must go first.
std::vector<ContactDataPtr> ContactsModel::sortContacts(const std::vector<ContactDataPtr>& contacts) {
  std::vector<ContactDataPtr> out;
  out.reserve(contacts.size());
  for (const ContactDataPtr& c : contacts)
    if (c) out.push_back(c);
  std::stable_sort(out.begin(), out.end(),
                   [](const ContactDataPtr& a, const ContactDataPtr& b) { return compareContact(*a, *b) < 0; });
  return out;
}

// The same person means the same JID, not the same object, so someone listed in two groups appears
// once in the index.
bool ContactsModel::isContainsTheSameContactInPinYinHeadNameArray(const ContactData& contact,
                                                                 const std::vector<ContactDataPtr>& list) {
  for (const ContactDataPtr& c : list)
    if (c && sameText(c->jid, contact.jid)) return true;
  return false;
}

// Adds delta to the group's count and does not let it go below 0: a count of 0 with delta -1 stays
// 0. A group without an entry starts from 0, and an empty serial is ignored.
void ContactsModel::calculateOnlineNumberLocked(int32_t delta, const std::string& groupSn) {
  if (groupSn.empty()) return;
  auto it = st_.contactsOnlineNumberDictionary.find(groupSn);
  // Summed in 64 bits, so the addition cannot overflow before the negative case is cut off.
  const int64_t sum = int64_t(it == st_.contactsOnlineNumberDictionary.end() ? 0 : it->second) + delta;
  st_.contactsOnlineNumberDictionary[groupSn] = sum <= 0 ? 0 : int32_t(sum);
}

// Replaces the stored count by a fresh one, where calculateOnlineNumberLocked adjusts it by a
// step. The Locked methods expect the caller to hold contactsCondition_, which is a plain mutex
// and cannot be taken twice by one thread.
void ContactsModel::recountLocked(const std::vector<ContactDataPtr>& contacts, const std::string& groupSn) {
  int32_t online = 0;
  for (const ContactDataPtr& c : contacts)
    if (c && countsAsOnline(*c)) ++online;
  st_.contactsOnlineNumberDictionary[groupSn] = online;
}

void ContactsModel::calculateOnlineNumber(const std::vector<ContactDataPtr>& contacts, const std::string& groupSn) {
  std::lock_guard<std::mutex> guard(contactsCondition_);
  recountLocked(contacts, groupSn);
}

void ContactsModel::calculateOnlineNumber(int32_t delta, const std::string& groupSn) {
  std::lock_guard<std::mutex> guard(contactsCondition_);
  calculateOnlineNumberLocked(delta, groupSn);
}

// The caller holds the lock and has checked the index; there is no range check here.
void ContactsModel::sortGroupLocked(size_t index, bool recount) {
  const std::string sn = st_.contactGroupArray[index]->groupSn.value_or(std::string());
  auto it = st_.contactsDictionary.find(sn);
  std::vector<ContactDataPtr> sorted = it == st_.contactsDictionary.end() ? std::vector<ContactDataPtr>{}
                                                                         : sortContacts(it->second);
  // Counted before the list is moved away on the next line. A group without a list gets a count of
  // 0.
  if (recount) recountLocked(sorted, sn);
  if (it != st_.contactsDictionary.end()) it->second = std::move(sorted);
}

// The inner block ends the lock before the log call, so no other thread waits on
// contactsCondition_ while the message is written.
void ContactsModel::sortContactsByGroupIndex(uint64_t index) {
  {
    std::lock_guard<std::mutex> guard(contactsCondition_);
    if (index < st_.contactGroupArray.size()) {
      sortGroupLocked(size_t(index), true);
      return;
    }
  }
  OrbModel::saveLog("sortContactsByGroupIndex方法参数越界");
}

// Sorts only. Changing the order does not change how many are online, so the stored count is left
// alone.
void ContactsModel::sortContactsByGroupSn(const std::string& groupSn) {
  std::lock_guard<std::mutex> guard(contactsCondition_);
  auto it = st_.contactsDictionary.find(groupSn);
  if (it != st_.contactsDictionary.end()) it->second = sortContacts(it->second);
}

void ContactsModel::sortAllContacts() {
  size_t count = 0;
  {
    std::lock_guard<std::mutex> guard(contactsCondition_);
    count = st_.contactGroupArray.size();
  }
  // The lock is taken afresh for each group. If the groups become fewer meanwhile, the check in
  // sortContactsByGroupIndex catches the index.
  for (size_t i = 0; i < count; ++i) sortContactsByGroupIndex(i);
}

// Orders groups by name, with the ungrouped one last whatever its name would give.
// getDefaultGroupData depends on that last place.
void ContactsModel::sortAllContactGroup() {
  std::lock_guard<std::mutex> guard(contactsCondition_);
  auto ungrouped = [](const ContactGroupDataPtr& g) { return g->groupName && *g->groupName == kUngroupedName; };
  std::stable_sort(st_.contactGroupArray.begin(), st_.contactGroupArray.end(),
                   [&](const ContactGroupDataPtr& a, const ContactGroupDataPtr& b) {
                     const bool ua = ungrouped(a), ub = ungrouped(b);
                     // When exactly one is the ungrouped group, a goes first if b is that one.
                     if (ua != ub) return ub;
                     // Two ungrouped groups count as equal. Answering true both ways round would
                     // break the ordering std::stable_sort needs.
                     if (ua) return false;
                     return nameOrder(a->groupName, b->groupName) < 0;
                   });
}

// Rebuilds the whole pinyin index from allContactsArray; both parts are cleared together so that
// no letter is left without its list.
void ContactsModel::sortAllContactsByPinyinHead() {
  std::lock_guard<std::mutex> guard(contactsCondition_);
  st_.sectionStringArray.clear();
  st_.contactsSectionsDictionary.clear();
  std::vector<ContactDataPtr> ordered;
  ordered.reserve(st_.allContactsArray.size());
  for (const ContactDataPtr& c : st_.allContactsArray)
    if (c) ordered.push_back(c);
  // Sorting by pinyin first puts names of one letter mostly next to each other and leaves each
  // list in order as it is filled.
  std::stable_sort(ordered.begin(), ordered.end(), [](const ContactDataPtr& a, const ContactDataPtr& b) {
    return nameOrder(a->sortNamePinyin, b->sortNamePinyin) < 0;
  });
  // Contacts without a letter are gathered aside, because their section is added after the letters
  // wherever they fall in the sort.
  std::vector<ContactDataPtr> other;
  std::vector<ContactDataPtr>* open = nullptr;
  char openLetter = 0;
  for (const ContactDataPtr& c : ordered) {
    if (!hasText(c->sortNamePinyin)) {
      other.push_back(c);
      continue;
    }
    const std::string key = sectionKeyOf(*c);
    if (key == kOtherSection) {
      if (!isContainsTheSameContactInPinYinHeadNameArray(*c, other)) other.push_back(c);
      continue;
    }
    // The list of the current letter is kept in open, so the map is searched only when the letter
    // changes. The starting value 0 matches no letter, so the first contact opens a section.
    if (key[0] != openLetter) {
      // A letter seen before (a name in another letter case) joins its list.
      auto it = st_.contactsSectionsDictionary.find(key);
      if (it == st_.contactsSectionsDictionary.end()) {
        st_.sectionStringArray.push_back(key);
        it = st_.contactsSectionsDictionary.emplace(key, std::vector<ContactDataPtr>{}).first;
      }
      open = &it->second;
      openLetter = key[0];
    }
    // The first entry for a JID stays and later ones are passed over. With one person in two
    // groups, the index shows one row.
    if (!isContainsTheSameContactInPinYinHeadNameArray(*c, *open)) open->push_back(c);
  }
  // Added last and only when it has contacts, so the other section does not appear empty.
  if (!other.empty()) {
    st_.sectionStringArray.emplace_back(kOtherSection);
    st_.contactsSectionsDictionary[std::string(kOtherSection)] = std::move(other);
  }
}

void ContactsModel::setAllContactsStateOffline() {
  std::lock_guard<std::mutex> guard(contactsCondition_);
  // States up to 5 become 6, the first offline value; states already above 5 keep their value.
  for (auto& [sn, list] : st_.contactsDictionary)
    for (const ContactDataPtr& c : list)
      if (c && rosterState(*c) <= 5) c->state = 6;
  for (auto& [sn, count] : st_.contactsOnlineNumberDictionary) count = 0;
  // Gives an entry of 0 also to groups that had no count yet.
  for (const ContactGroupDataPtr& g : st_.contactGroupArray)
    st_.contactsOnlineNumberDictionary[g->groupSn.value_or(std::string())] = 0;
}

// Closes groups by replacing them with changed copies, so a group already handed out by
// contactGroupArray keeps its open flag. Groups that are closed already stay the same object.
void ContactsModel::clearContactGroupOpenState() {
  std::lock_guard<std::mutex> guard(contactsCondition_);
  for (ContactGroupDataPtr& g : st_.contactGroupArray) {
    if (!g->open) continue;
    auto closed = std::make_shared<ContactGroupData>(*g);
    closed->open = false;
    g = std::move(closed);
  }
}

// ---------------------------------------------------------------- in-memory edits

void ContactsModel::addNewContact(const ContactDataPtr& contact) {
  if (!contact) return;
  // The given pointer is stored, not a copy, so the caller shares the object with the model from
  // here on.
  std::lock_guard<std::mutex> guard(contactsCondition_);
  addNewContactLocked(contact);
}

// Files the contact in its group and in the pinyin index and adjusts the count. The group's list
// must already be in compareContact order, as the place is found by one forward walk.
void ContactsModel::addNewContactLocked(const ContactDataPtr& c) {
  const std::string groupSn = c->groupId.value_or(std::string());
  // Creates an empty list when the group has none yet.
  std::vector<ContactDataPtr>& list = st_.contactsDictionary[groupSn];
  const bool tel = c->isTelephoneContact();
  // Example: a list holds telephone Ann, Bo with state 1 and Cy with state 3. Bea with state 3
  // passes Ann and Bo and stops at Cy, whose name is later, so she goes in at place 2.
  size_t i = 0;
  for (; i < list.size(); ++i) {
    const ContactData& e = *list[i];
    if (tel) {
      // A telephone contact stays within the telephone block: it stops at the first other contact,
      // or at the first telephone name that is not before its own.
      if (!e.isTelephoneContact() || nameOrder(e.sort, c->sort) >= 0) break;
    } else if (!e.isTelephoneContact() &&
               (rosterState(*c) < rosterState(e) || (rosterState(*c) == rosterState(e) && nameOrder(e.sort, c->sort) >= 0))) {
      break;
    }
  }
  // If the walk reached the end, i equals the size and this appends.
  list.insert(list.begin() + std::ptrdiff_t(i), c);
  if (countsAsOnline(*c)) calculateOnlineNumberLocked(1, groupSn);
  addNewContactByPinYinHeadLocked(c);
}

void ContactsModel::addNewContactByPinYinHead(const ContactDataPtr& contact) {
  if (!contact) return;
  std::lock_guard<std::mutex> guard(contactsCondition_);
  addNewContactByPinYinHeadLocked(contact);
}

// Adds the contact to its letter, opening the letter if needed. The caller holds the lock, and c
// must not be null.
void ContactsModel::addNewContactByPinYinHeadLocked(const ContactDataPtr& c) {
  const std::string key = sectionKeyOf(*c);
  auto it = st_.contactsSectionsDictionary.find(key);
  if (it != st_.contactsSectionsDictionary.end()) {
    std::vector<ContactDataPtr>& list = it->second;
    // Already indexed under this letter through another group, so the earlier object stays.
    if (isContainsTheSameContactInPinYinHeadNameArray(*c, list)) return;
    auto at = std::find_if(list.begin(), list.end(),
                           [&](const ContactDataPtr& e) { return nameOrder(e->sort, c->sort) >= 0; });
    list.insert(at, c);
    return;
  }
  std::vector<std::string>& keys = st_.sectionStringArray;
  // The other section closes the list of letters, so it is appended without a search.
  if (key == kOtherSection) {
    keys.push_back(key);
  } else {
    // A new letter goes before the first one not below it, and at the latest before the other
    // section: adding "C" to "A", "D" and the other section puts it at place 1.
    auto at = std::find_if(keys.begin(), keys.end(), [&](const std::string& k) {
      return k == kOtherSection || NovadeskFunction::compareFunction(k, key) >= 0;
    });
    keys.insert(at, key);
  }
  st_.contactsSectionsDictionary.emplace(key, std::vector<ContactDataPtr>{c});
}

void ContactsModel::deleteContactByPinyinHead(const ContactDataPtr& contact) {
  if (!contact) return;
  std::lock_guard<std::mutex> guard(contactsCondition_);
  deleteContactByPinyinHeadLocked(contact);
}

// The section key is worked out from the contact's present pinyin, so this has to run before a
// rename. updateContactInfo remembers the old key for that reason.
void ContactsModel::deleteContactByPinyinHeadLocked(const ContactDataPtr& c) {
  const std::string key = sectionKeyOf(*c);
  auto it = st_.contactsSectionsDictionary.find(key);
  if (it == st_.contactsSectionsDictionary.end()) return;
  std::vector<ContactDataPtr>& list = it->second;
  // Removes by pointer, not by JID. Another object for the same person stays, and a copy from one
  // of the look-ups removes nothing.
  list.erase(std::remove(list.begin(), list.end(), c), list.end());
  if (!list.empty()) return;
  // An empty section disappears from the map and from the letters alike, so a section index does
  // not lead to an empty list.
  st_.contactsSectionsDictionary.erase(it);
  auto& keys = st_.sectionStringArray;
  keys.erase(std::remove(keys.begin(), keys.end(), key), keys.end());
}

// Inserts by name but never behind the ungrouped group, and returns the place taken so that the
// caller can point at the new row.
uint64_t ContactsModel::addNewContactGroup(const ContactGroupDataPtr& group) {
  if (!group) return 0;
  std::lock_guard<std::mutex> guard(contactsCondition_);
  auto& groups = st_.contactGroupArray;
  auto at = std::find_if(groups.begin(), groups.end(), [&](const ContactGroupDataPtr& g) {
    return (g->groupName && *g->groupName == kUngroupedName) || nameOrder(g->groupName, group->groupName) >= 0;
  });
  const uint64_t index = uint64_t(at - groups.begin());
  groups.insert(at, group);
  // Starts the group with an empty list, replacing one already stored under this serial. Look-ups
  // then give an empty list and not an absent one.
  st_.contactsDictionary[group->groupSn.value_or(std::string())] = {};
  return index;
}

void ContactsModel::deleteContactGroupBySn(const std::string& groupSn) {
  std::lock_guard<std::mutex> guard(contactsCondition_);
  auto& groups = st_.contactGroupArray;
  auto it = std::find_if(groups.begin(), groups.end(),
                         [&](const ContactGroupDataPtr& g) { return g->groupSn && *g->groupSn == groupSn; });
  // An unknown serial leaves the groups as they are.
  if (it != groups.end()) groups.erase(it);
  st_.contactsOnlineNumberDictionary.erase(groupSn);
}

// Applies new group data and moves that one group to its place by name. This needs the other
// groups to be in order already.
void ContactsModel::modifyContactGroupByGroupInfo(const TImGroupInfo_Api& info) {
  const std::string sn = fieldText(info.achGroupsn);
  std::lock_guard<std::mutex> guard(contactsCondition_);
  auto& groups = st_.contactGroupArray;
  size_t i = 0;
  while (i < groups.size() && !(groups[i]->groupSn && *groups[i]->groupSn == sn)) ++i;
  // An unknown serial changes nothing.
  if (i == groups.size()) return;
  // A changed copy takes the group's place: a group handed out never
  // changes under its holder.
  auto g = std::make_shared<ContactGroupData>(*groups[i]);
  translateGroupInfo(info, g.get());
  groups[i] = g;
  // Example: in A, C, D, default, A is renamed E. It passes C and D and reaches place 2; there i +
  // 2 equals the size 4, so it stops before the default group.
  bool movedRight = false;
  // Nothing moves into the last place (the default group's).
  while (i + 1 + 1 < groups.size() && nameOrder(groups[i + 1]->groupName, g->groupName) < 0) {
    std::swap(groups[i], groups[i + 1]);
    ++i;
    movedRight = true;
  }
  // A group that moved right has only smaller names on its left, so the leftward walk is not
  // needed.
  if (movedRight) return;
  while (i > 0 && nameOrder(groups[i - 1]->groupName, g->groupName) > 0) {
    std::swap(groups[i], groups[i - 1]);
    --i;
  }
}

// Removes the first entry with this serial in group order from its list, the count and the index,
// and returns it, or null when nobody has it. The person may remain in other groups.
ContactDataPtr ContactsModel::deleteContactBySn(const std::string& memberSn) {
  std::lock_guard<std::mutex> guard(contactsCondition_);
  for (const ContactGroupDataPtr& g : st_.contactGroupArray) {
    const std::string sn = g->groupSn.value_or(std::string());
    auto it = st_.contactsDictionary.find(sn);
    if (it == st_.contactsDictionary.end()) continue;
    std::vector<ContactDataPtr>& list = it->second;
    for (size_t i = 0; i < list.size(); ++i) {
      if (!(list[i]->memId && *list[i]->memId == memberSn)) continue;
      // Holds the contact while it is taken out of the list; without this reference the erase
      // could destroy the object still needed below.
      ContactDataPtr c = list[i];
      list.erase(list.begin() + std::ptrdiff_t(i));
      if (countsAsOnline(*c)) calculateOnlineNumberLocked(-1, sn);
      deleteContactByPinyinHeadLocked(c);
      // The person stays indexed while another group still lists them.
      for (const auto& [otherSn, others] : st_.contactsDictionary) {
        auto same = std::find_if(others.begin(), others.end(),
                                 [&](const ContactDataPtr& o) { return sameText(o->jid, c->jid); });
        // The index may already hold this person; addNewContactByPinYinHeadLocked then finds the
        // JID and adds nothing.
        if (same != others.end()) {
          addNewContactByPinYinHeadLocked(*same);
          break;
        }
      }
      return c;
    }
  }
  return nullptr;
}

// Applies new member data to the contact with this JID in this group, then corrects its place in
// the index and in the list. An unknown group or JID changes nothing.
void ContactsModel::updateContactInfo(const TImMemberInfo_Api& info) {
  const std::string groupSn = fieldText(info.achGroupsn);
  const std::string jid = fieldText(info.achMemberno);
  std::lock_guard<std::mutex> guard(contactsCondition_);
  auto it = st_.contactsDictionary.find(groupSn);
  if (it == st_.contactsDictionary.end()) return;
  std::vector<ContactDataPtr>& list = it->second;
  size_t k = 0;
  while (k < list.size() && !(list[k]->jid && *list[k]->jid == jid)) ++k;
  if (k == list.size()) return;
  ContactDataPtr c = list[k];
  // The old name and letter are read before translateMemberInfo overwrites them in place, because
  // both corrections below compare old with new.
  const OptText oldSort = c->sort;
  const std::string oldKey = sectionKeyOf(*c);
  translateMemberInfo(info, c.get());
  // A new name may file the person under another letter.
  if (sectionKeyOf(*c) != oldKey) {
    // Only the object that is itself in the index is moved. If another group's entry stands for
    // this person there, that entry stays under its own letter.
    auto sec = st_.contactsSectionsDictionary.find(oldKey);
    if (sec != st_.contactsSectionsDictionary.end() &&
        std::find(sec->second.begin(), sec->second.end(), c) != sec->second.end()) {
      std::vector<ContactDataPtr>& oldList = sec->second;
      oldList.erase(std::remove(oldList.begin(), oldList.end(), c), oldList.end());
      if (oldList.empty()) {
        st_.contactsSectionsDictionary.erase(sec);
        auto& keys = st_.sectionStringArray;
        keys.erase(std::remove(keys.begin(), keys.end(), oldKey), keys.end());
      }
      // Filed again after the rename, so both the letter and the place within it come from the new
      // name.
      addNewContactByPinYinHeadLocked(c);
    }
  }
  // -1 means the new name sorts after the old one, so the contact can only move right; 1 means it
  // can only move left; 0 leaves it in place.
  const int32_t order = nameOrder(oldSort, c->sort);
  // A rename moves a contact only past neighbours that both are telephone contacts with it or have
  // its state, as the name decides nothing between different states.
  auto rankAllows = [](const ContactData& a, const ContactData& b) {
    return (a.isTelephoneContact() && b.isTelephoneContact()) || rosterState(a) == rosterState(b);
  };
  if (order == -1) {
    while (k + 1 < list.size() && rankAllows(*c, *list[k + 1]) && nameOrder(c->sort, list[k + 1]->sort) == 1) {
      std::swap(list[k], list[k + 1]);
      ++k;
    }
  } else if (order == 1 && k > 0) {
    while (k > 0 && rankAllows(*c, *list[k - 1]) && nameOrder(c->sort, list[k - 1]->sort) == -1) {
      std::swap(list[k], list[k - 1]);
      --k;
    }
  }
}

// Applies a device state to the person's entry in each group. The result is the hasHistory flag of
// the last entry that crossed between online and offline, and false when none did; isFriend
// reports whether any group lists the JID.
bool ContactsModel::updateContactState(const TDeviceOnlineState_Api& state, bool* isFriend) {
  const std::string jid = fieldText(state.achNo);
  bool friendFlag = false;
  bool result = false;
  std::lock_guard<std::mutex> guard(contactsCondition_);
  struct Noted {
    std::vector<ContactDataPtr>* list;
    size_t index;
  };
  // The places are collected first and changed afterwards. The pointers stay good because no list
  // is added or removed and the swaps do not resize one.
  std::vector<Noted> noted;
  for (const ContactGroupDataPtr& g : st_.contactGroupArray) {
    auto it = st_.contactsDictionary.find(g->groupSn.value_or(std::string()));
    if (it == st_.contactsDictionary.end()) continue;
    for (size_t i = 0; i < it->second.size(); ++i) {
      if (it->second[i]->jid && *it->second[i]->jid == jid) {
        noted.push_back({&it->second, i});
        friendFlag = true;
        // One entry per group is enough, so the walk goes on with the next group.
        break;
      }
    }
  }
  const int64_t u = NovadeskFunction::translateContactState(state.emMaxstate);
  for (const Noted& n : noted) {
    std::vector<ContactDataPtr>& list = *n.list;
    size_t j = n.index;
    ContactDataPtr c = list[j];
    const int64_t old = rosterState(*c);
    const std::string groupSn = c->groupId.value_or(std::string());
    // Only crossing the limit of 5 changes the count: 6 to 2 adds one, 2 to 6 takes one off, and 1
    // to 3 leaves it as it was.
    if (old > 5 && u <= 5) {
      calculateOnlineNumberLocked(1, groupSn);
      result = c->hasHistory;
    } else if (old <= 5 && u > 5) {
      calculateOnlineNumberLocked(-1, groupSn);
      result = c->hasHistory;
    }
    // Audio and video are stored even when the state is the same, so this stands before the early
    // continue.
    c->bMaxAudio = state.bMaxaudio != 0 ? 1 : 0;
    c->bMaxVideo = state.bMaxvideo != 0 ? 1 : 0;
    if (u == old) continue;
    c->state = u;
    // A lower state ranks higher, so the contact moves left but not past a telephone contact. With
    // states 1, 3, 6, the last changing to 2 passes 3, stops at 1, and leaves 1, 2, 3.
    if (u < old) {
      while (j > 0 && !list[j - 1]->isTelephoneContact()) {
        const ContactData& left = *list[j - 1];
        if (u < rosterState(left) || (u == rosterState(left) && nameOrder(c->sort, left.sort) == -1)) {
          std::swap(list[j], list[j - 1]);
          --j;
        } else {
          break;
        }
      }
    } else {
      // A higher state moves right. With states 1, 3, 6, the first changing to 4 passes 3 and
      // stops at 6, which leaves 3, 4, 6.
      while (j + 1 < list.size()) {
        const ContactData& right = *list[j + 1];
        if (rosterState(right) < u || (rosterState(right) == u && nameOrder(c->sort, right.sort) == 1)) {
          std::swap(list[j], list[j + 1]);
          ++j;
        } else {
          break;
        }
      }
    }
  }
  // The caller may pass null when only the result matters.
  if (isFriend) *isFriend = friendFlag;
  return result;
}

// ---------------------------------------------------------------- translators

void ContactsModel::translateMemberInfo(const TImMemberInfo_Api& info, ContactData* contact) {
  if (contact == nullptr) return;
  // Member types 2 and 3 get the telephone mark and any other type an empty text, so an earlier
  // mark is cleared when the type changes.
  contact->deviceType = (info.emMembertype == 2 || info.emMembertype == 3) ? std::string("TEL") : std::string();
  contact->jid = fieldText(info.achMemberno);
  contact->markName = fieldText(info.achMarkname);
  contact->memId = fieldText(info.achMembersn);
  contact->groupId = fieldText(info.achGroupsn);
  // An empty mark name leaves sort and both pinyin texts as they were, so the contact keeps its
  // place in the list and its letter.
  if (hasText(contact->markName)) {
    contact->sort = contact->markName;
    contact->sortMarkNamePinyin = PinyinMatchUtil::wordChineseUTF8ToPinYin(*contact->markName);
    contact->sortNamePinyin = PinyinMatchUtil::chineseNameToPinYin(*contact->markName);
  }
}

void ContactsModel::translateMemberFullInfo(const TImMemberFullInfo_Api& info, ContactData* contact) {
  if (contact == nullptr) return;
  contact->state = NovadeskFunction::translateContactState(info.emMemberstate);
  contact->bMaxAudio = info.bMaxaudio != 0 ? 1 : 0;
  contact->bMaxVideo = info.bMaxvideo != 0 ? 1 : 0;
  // Runs before the platform details, so the JID and device mark saved below are the ones from
  // this record.
  translateMemberInfo(info.tMemberinfo, contact);
  // The platform details, when the record carries an account: the roster's
  // JID and telephone mark stay.
  const TMTWbParse_Quor_EntUser_Api& weibo = info.tMemberinfo.tWeiboinfo;
  // One of the two identifiers is enough to go on; with both empty the platform details are left
  // out.
  if (fieldText(weibo.achJid).empty() && fieldText(weibo.achNiid).empty()) return;
  const OptText jid = contact->jid;
  const OptText deviceType = contact->deviceType;
  NovadeskFunction::translateWeiboInfo(&weibo, *contact);
  // Put back last, since the roster finds contacts by jid and a different form of it would break
  // the look-ups.
  contact->jid = jid;
  contact->deviceType = deviceType;
}

// Overwrites the group it is given, so modifyContactGroupByGroupInfo passes a fresh copy and not
// the stored group.
void ContactsModel::translateGroupInfo(const TImGroupInfo_Api& info, ContactGroupData* group) {
  if (group == nullptr) return;
  group->groupSn = fieldText(info.achGroupsn);
  group->groupName = fieldText(info.achGroupname);
  group->parentSn = fieldText(info.achParentgroupSn);
  // The record has no say in this: a translated group comes out closed.
  group->open = false;
}

}  // namespace orb
