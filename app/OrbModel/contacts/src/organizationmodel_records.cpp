// OrganizationModel: the client API's organization entries turned into
// records, the children of a node inserted into the shown and kept lists,
// the store queries behind expanding a node and the two store searches.

#include <algorithm>
#include <utility>

#include "mtapi/apistruct_structrest.h"
#include "orb/contacts/organizationmodel.h"
#include "orb/pinyin.h"
#include "orb/store/contactoperation.h"
#include "contactsmodel_internal.h"
#include "orgtree_helpers.h"

namespace orb {

namespace {

// The store operation that lists the children of each kind.
int32_t ChildrenQuery(int32_t type) {
  // The same numbers serve as row types in MakeRow: 0 public groups, 1 users of a group, 2 user
  // domains, 3 departments, 4 users of a department. A new kind needs a query here, a branch in
  // addPubicGroupArray and, if another list should follow it, a step in selectDataCompleted.
  switch (type) {
    case 0: return kSelectPublicGroupByParentNiid;
    case 1: return kSelectUserByGroupNiid;
    case 2: return kSelectUserDomainByParentNiid;
    case 3: return kSelectDepartmentByParentId;
    case 4: return kSelectUserByDepartmentId;
    // A negative answer makes selectDataInOperation leave the operation's type as it was
    // constructed.
    default: return -1;
  }
}

// A store result as shared records.
template <class R>
void AppendStoredNodes(const ContactOperation& op, OrganizationRecords& records) {
  // A null list means the operation holds no result of this kind, and nothing is added.
  if (const auto* list = op.selected<R>()) {
    records.reserve(records.size() + list->size());
    // Each record becomes an object of its own, so the level, path and mark written to it later do
    // not reach the operation's result.
    for (const R& r : *list) records.emplace_back(std::make_shared<R>(r));
  }
}

// Tries the four kinds in turn, so the completion block of selectDataInOperation needs no switch
// on the type it asked for.
OrganizationRecords StoredNodes(const ContactOperation& op) {
  OrganizationRecords records;
  AppendStoredNodes<PublicGroupData>(op, records);
  AppendStoredNodes<OrganizationUserData>(op, records);
  AppendStoredNodes<UserDomainData>(op, records);
  AppendStoredNodes<DepartmentData>(op, records);
  return records;
}

// Rows into the shown list right after the selected row, in their order
// (appended when the selected row is the last one).
void ShowAfterSelectedRow(OrganizationRows& current, int64_t selectRow, const OrganizationRows& rows) {
  // With nothing shown there is no selected row to insert under; the caller still keeps the rows
  // in organizationDictionary.
  if (current.empty() || rows.empty()) return;
  const int64_t size = static_cast<int64_t>(current.size());
  // With 3 rows shown, selectRow 0 gives position 1, selectRow 2 gives 3, which is the end, and a
  // stale selectRow of 5 gives 6, clamped to 3. The clamp keeps the iterator below inside the
  // list.
  const int64_t at = std::clamp<int64_t>(selectRow + 1, 0, size);
  current.insert(current.begin() + at, rows.begin(), rows.end());
}

// The row at an index of the shown list, or the end when past it.
void InsertShownRow(OrganizationRows& current, int64_t index, const OrganizationDataPtr& row) {
  if (current.empty()) return;
  const int64_t size = static_cast<int64_t>(current.size());
  // An index below zero goes to the front and one past the end appends, so the iterator stays
  // valid whatever selectRow holds.
  current.insert(current.begin() + std::clamp<int64_t>(index, 0, size), row);
}

// The list already holds a node with the record's key.
bool HoldsNode(const OrganizationRows& list, const OrganizationData::Record& r) {
  // A department matches only when both its id and its domain's niid match, so equal ids in two
  // domains stay two nodes.
  if (auto d = orgtree::RecordAs<DepartmentDataPtr>(r)) {
    return std::any_of(list.begin(), list.end(), [&](const OrganizationDataPtr& row) {
      auto other = row ? row->department() : nullptr;
      return other && other->departmentId == d->departmentId && other->userDomainNiid == d->userDomainNiid;
    });
  }
  if (auto g = orgtree::RecordAs<PublicGroupDataPtr>(r)) {
    return std::any_of(list.begin(), list.end(), [&](const OrganizationDataPtr& row) {
      auto other = row ? row->publicGroup() : nullptr;
      return other && other->niid == g->niid;
    });
  }
  // Users and domains are reported as not held; addPubicGroupArray asks only for types 0 and 3.
  return false;
}

}  // namespace

// ---- translators

void OrganizationModel::translateTMTPublicGroupInfo(const TMTPublicGroupInfo_Api& entry, PublicGroupData& data) {
  data.niid = contactsinternal::fieldText(entry.achNiid);
  data.name = contactsinternal::fieldText(entry.achName);
  data.parentNiid = contactsinternal::fieldText(entry.achParentNiid);
  // Stamps the entry with the counter's present value; nothing in the translators advances it.
  data.downloadOrderIndex = st_.downloadOrderIndex;
}

void OrganizationModel::translateTMTUserDomains(const TMTUserDomainInfo_Api& entry, UserDomainData& data) {
  data.niid = contactsinternal::fieldText(entry.achNiid);
  data.name = contactsinternal::fieldText(entry.achName);
  data.parentNiid = contactsinternal::fieldText(entry.achParentId);
  data.groupName = contactsinternal::fieldText(entry.achGroupName);
  data.version = entry.dwVersion;
  data.downloadOrderIndex = st_.downloadOrderIndex;
}

void OrganizationModel::translateDepartmentInfo(const TMTUserDomainDepartmentInfo_Api& entry, DepartmentData& data) {
  data.niid = contactsinternal::fieldText(entry.achNiid);
  data.name = contactsinternal::fieldText(entry.achDepartmentName);
  // The name is dereferenced without a test, so fieldText has to yield a value even for an empty
  // field. The same holds for the other pinyin lines below.
  data.namePinYin = PinyinMatchUtil::chineseNameToPinYin(*data.name);
  data.namePinYinHead = PinyinMatchUtil::wordChineseUTF8ToPinYin(*data.name);
  data.departmentId = entry.dwDepartmentId;
  data.parentDepartmentId = entry.dwParentId;
  data.hasLeaf = entry.bLeaf != 0;
  // The domain's niid is taken from the front of the array, not from the entry, so departments
  // have to be translated while their own domain stands there. HoldsNode later compares this niid.
  // With an empty array the field stays untouched.
  if (!st_.allUserDomainNiidArray.empty()) data.userDomainNiid = st_.allUserDomainNiidArray.front();
}

// Sets no niid: a department from this entry is told apart by its departmentId together with
// userDomainNiid.
void OrganizationModel::translateTMTQuorDepartment(const TMTWbParse_Quor_Department_Api& entry, DepartmentData& data) {
  data.name = contactsinternal::fieldText(entry.achDepartmentname);
  data.namePinYin = PinyinMatchUtil::chineseNameToPinYin(*data.name);
  data.departmentId = entry.dwDepartmentid;
  data.parentDepartmentId = entry.dwParentid;
  // The leaf flag arrives as text in this entry, while translateDepartmentInfo gets a number to
  // compare with zero.
  data.hasLeaf = orgtree::LeafFlag(contactsinternal::fieldText(entry.achLeaf));
  if (!st_.allUserDomainNiidArray.empty()) data.userDomainNiid = st_.allUserDomainNiidArray.front();
  // Departments carry the counter in downloadIndex, the field selectTopDepartmentInOperation sorts
  // by; users, groups and domains carry it in downloadOrderIndex.
  data.downloadIndex = st_.downloadOrderIndex;
}

// The user's fields both kinds of user entry share: texts, portrait URLs,
// sort keys. The 64-pixel portrait is fetched once the user is stored
// (saveOrganizationInOperation...).
template <class Entry>
static void FillOrganizationUser(const Entry& entry, OrganizationUserData& data) {
  // What differs between the two entries is left to the callers: the group or the department and
  // domain, the state and the download order.
  data.niid = contactsinternal::fieldText(entry.achNiid);
  data.jid = contactsinternal::fieldText(entry.achJid);
  data.email = contactsinternal::fieldText(entry.achEmail);
  data.e164 = contactsinternal::fieldText(entry.achE164);
  data.phoneNo = contactsinternal::fieldText(entry.achMobile);
  data.name = contactsinternal::fieldText(entry.achName);
  data.extNum = contactsinternal::fieldText(entry.achExtnum);
  data.seat = contactsinternal::fieldText(entry.achSeat);
  data.brief = contactsinternal::fieldText(entry.achBrief);
  data.portrait40URL = contactsinternal::fieldText(entry.achPortrait40);
  data.portrait64URL = contactsinternal::fieldText(entry.achPortrait64);
  data.portrait128URL = contactsinternal::fieldText(entry.achPortrait128);
  // The sort key has to be set before the two pinyin forms, which are derived from it and not from
  // the name.
  data.sort = data.name;
  data.sortNamePinyin = PinyinMatchUtil::chineseNameToPinYin(*data.sort);
  data.sortNamePinyinHead = PinyinMatchUtil::wordChineseUTF8ToPinYin(*data.sort);
  data.account = contactsinternal::fieldText(entry.achAccount);
}

// Picks the state a user starts with: 6 without a jid or without a known state, 2 for the
// logged-in user, otherwise the value kept in organizationUserStateDictionary_.
uint64_t OrganizationModel::initialUserState(const OptText& jid) const {
  if (!jid || jid->empty()) return 6;
  // The login user is answered before the dictionary is looked at, so a state stored under that
  // jid has no effect here.
  if (*jid == OrbModel::getLoginUserJid()) return 2;
  // Despite its name this member is a mutex; it guards the state dictionary, which is separate
  // from the data under stateLock_.
  std::lock_guard<std::mutex> guard(userStateCondition);
  auto it = organizationUserStateDictionary_.find(*jid);
  return it == organizationUserStateDictionary_.end() ? 6 : static_cast<uint64_t>(static_cast<int64_t>(it->second));
}

void OrganizationModel::translateTMTPublicGroupUserInfo(const MTPublicGroupUserInfo_Api& entry,
                                                        OrganizationUserData& data) {
  // Has to run first, because initialUserState below looks the user up by the jid filled in here.
  FillOrganizationUser(entry, data);
  data.groupNiid = contactsinternal::fieldText(entry.achGroupNiid);
  data.state = initialUserState(data.jid);
  data.downloadOrderIndex = st_.downloadOrderIndex;
}

void OrganizationModel::translateTMTQuorUserInfo(const TMTWbParse_Quor_User_Api& entry, OrganizationUserData& data) {
  FillOrganizationUser(entry, data);
  // The entry names its department but not its domain, so the domain again comes from the front of
  // the array.
  data.departmentId = entry.dwDepartmentid;
  if (!st_.allUserDomainNiidArray.empty()) data.userDomainNiid = st_.allUserDomainNiidArray.front();
  data.state = initialUserState(data.jid);
  data.downloadOrderIndex = st_.downloadOrderIndex;
}

// ---- inserting children

void OrganizationModel::addPubicGroupArray(const std::optional<OrganizationRecords>& array,
                                           const OrganizationData::Record& parent, int32_t type) {
  // Off the queue, the call is posted again with copies of its arguments and this one ends; the
  // code below therefore runs on the queue, where st_ can be read directly.
  if (!onQueueOrAgain([array, parent, type](OrganizationModel& m) { m.addPubicGroupArray(array, parent, type); }))
    return;
  const std::string key = orgtree::ChildrenKey(parent, type);
  // The default key stands for the root of the tree. Groups and domains put there keep the level
  // they came with; the others always get childLevel.
  const bool topLevel = key == kDefaultKey;
  // A parent at level 2 gives its children level 3.
  const uint64_t childLevel = orgtree::RecordLeadingNumber(parent) + 1;
  // A parent named "Sales" whose own parentName is "Head" gives its children the path
  // "Head/Sales".
  const std::string childPath = orgtree::RecordParentName(parent) + "/" + orgtree::RecordName(parent);
  // Both branches of the conditional below are const objects of one type, so given refers to one
  // of them without a copy. The empty list needs a name because it has to outlive that reference.
  const OrganizationRecords none;
  const OrganizationRecords& given = array ? *array : none;

  write([&](State& st) {
    auto kept = st.organizationDictionary.find(key);
    // The node's children were kept by an earlier call. Groups and departments are merged into
    // that list, while users and domains are shown again from it.
    if (kept != st.organizationDictionary.end()) {
      OrganizationRows& list = kept->second;
      if (type == 3 || type == 0) {
        for (const OrganizationData::Record& record : given) {
          // The list grows inside the loop, so a record given twice in the same array is skipped
          // the second time too.
          if (HoldsNode(list, record)) continue;
          if (type == 3) {
            if (auto d = orgtree::RecordAs<DepartmentDataPtr>(record)) {
              d->leadingNumber = childLevel;
              d->parentName = childPath;
            }
          } else if (!topLevel) {
            orgtree::SetRecordLeadingNumber(record, childLevel);
          }
          OrganizationDataPtr row = orgtree::MakeRow(type, record);
          // The new row goes behind the kept children, which are taken to stand right below the
          // selected row. With selectRow 4 and 3 kept rows at 5 to 7 the index is 8, and the next
          // new row gets 9. The size has to be read before the push_back below, or each row would
          // land one place too far down.
          InsertShownRow(st.currentDataArray, st.selectRow + static_cast<int64_t>(list.size()) + 1, row);
          list.push_back(row);
        }
      } else if (type == 1 || type == 2 || type == 4) {
        // The given records are not looked at here, so the array may be absent when the list is
        // already kept.
        ShowAfterSelectedRow(st.currentDataArray, st.selectRow, list);
      }
      return;
    }
    // Returning here keeps an empty entry out of the dictionary, so a later call with records
    // still takes the path of a first insertion.
    if (given.empty()) return;
    OrganizationRows list;
    list.reserve(given.size());
    for (const OrganizationData::Record& record : given) {
      switch (type) {
        case 0:
        case 2:
          if (!topLevel) orgtree::SetRecordLeadingNumber(record, childLevel);
          break;
        case 3:
          if (auto d = orgtree::RecordAs<DepartmentDataPtr>(record)) {
            d->leadingNumber = childLevel;
            d->parentName = childPath;
          }
          break;
        case 1:
        case 4:
          if (auto u = orgtree::RecordAs<OrganizationUserDataPtr>(record)) {
            // A user starts unmarked; changeOrganizationSelectedState, called at the end for two
            // of the selection types, marks the chosen ones again.
            u->isSelected = false;
            u->leadingNumber = childLevel;
          }
          break;
        default:
          break;
      }
      list.push_back(orgtree::MakeRow(type, record));
    }
    // The shown and the kept list share the same row objects, and topDepartmentsCompleted relies
    // on that when it compares pointers. This line has to come before the move below empties the
    // local list.
    ShowAfterSelectedRow(st.currentDataArray, st.selectRow, list);
    st.organizationDictionary[key] = std::move(list);
  });
  // The returns above leave only the lambda, so rows shown again are marked as well. The call
  // stays outside write because it does a write of its own on the same lock.
  if (st_.selectUserType == 1 || st_.selectUserType == 2) changeOrganizationSelectedState();
}

// ---- the store queries behind expanding a node

void OrganizationModel::selectDataInOperation(const OrganizationData::Record& parent, int32_t type) {
  auto op = std::make_shared<ContactOperation>();
  op->organizationData = orgtree::StoreRecordOf(parent);
  const int32_t query = ChildrenQuery(type);
  if (query >= 0) op->operationType = query;
  // The operation may outlast the model, so it holds a weak pointer and the result is dropped when
  // the model is gone.
  std::weak_ptr<OrganizationModel> weak = weakSelf();
  op->setCompletionBlock([weak, op, parent, type] {
    auto self = weak.lock();
    const ContactOperation* done = op.get();
    if (!self) return;
    OrganizationRecords records = StoredNodes(*done);
    // The block only converts the result; the model's state is changed on the queue, where
    // selectDataCompleted runs.
    self->onQueue([records = std::move(records), parent, type](OrganizationModel& m) {
      m.selectDataCompleted(records, parent, type);
    });
  });
  op->startOperation();
}

// Continues an expansion step by step. Opening a group asks for type 1, shows its users, then asks
// for type 0, its subgroups, where the chain ends. Type 4 is followed by 3 in the same way, and
// type 2 by the domain's top departments.
void OrganizationModel::selectDataCompleted(const OrganizationRecords& records,
                                            const OrganizationData::Record& parent, int32_t type) {
  // An empty result skips the insertion but not the next query, so a group without users still
  // gets its subgroups.
  if (!records.empty()) {
    addPubicGroupArray(records, parent, type);
    removeObjectFromParticipantArrayOfMeetingParticipanterModel();
    // Groups, domains and departments need head counts; lists of users do not.
    if (type == 0 || type == 2 || type == 3) selectUserCountByUserDomainNiid();
  }
  if (type == 1) {
    selectDataInOperation(parent, 0);
  } else if (type == 4) {
    selectDataInOperation(parent, 3);
  } else if (type == 2) {
    selectTopDepartmentInOperation(orgtree::RecordAs<UserDomainDataPtr>(parent));
  }
  // For domains the update is left to the top department query, which raises it with or without a
  // result. For types 1 and 4 it is raised here and once more after the second query.
  if (type != 2) organizationUpdateBlock_.raise();
}

void OrganizationModel::selectTopDepartmentInOperation(const UserDomainDataPtr& domain) {
  // The pointer is null when the expanded parent is not a user domain. The update still has to be
  // raised, since selectDataCompleted leaves it out for type 2.
  if (!domain) {
    // No domain: no departments to list.
    onQueue([](OrganizationModel& m) { m.organizationUpdateBlock_.raise(); });
    return;
  }
  auto op = std::make_shared<ContactOperation>();
  op->operationType = kSelectTopDepartmentByUserDomainNiid;
  op->organizationData = *domain;
  std::weak_ptr<OrganizationModel> weak = weakSelf();
  op->setCompletionBlock([weak, op, domain] {
    auto self = weak.lock();
    const ContactOperation* done = op.get();
    if (!self) return;
    std::vector<DepartmentData> found;
    // Copied because the operation hands out a const list and the sort works in place.
    if (const auto* list = done->selected<DepartmentData>()) found = *list;
    // The store lists these unordered: shown in the download's order, as
    // every other list of the tree.
    std::stable_sort(found.begin(), found.end(), [](const DepartmentData& a, const DepartmentData& b) {
      // The sort is stable, so departments with equal indexes keep the store's order: 3, 1, 3
      // becomes 1, 3, 3 with the two 3s as they came.
      return a.downloadIndex < b.downloadIndex;
    });
    self->onQueue([found = std::move(found), domain](OrganizationModel& m) { m.topDepartmentsCompleted(found, domain); });
  });
  op->startOperation();
}

void OrganizationModel::topDepartmentsCompleted(const std::vector<DepartmentData>& found,
                                                const UserDomainDataPtr& domain) {
  if (!found.empty()) {
    // A domain without a niid uses the key of the top level.
    const std::string key = domain->niid && !domain->niid->empty() ? *domain->niid : std::string(kDefaultKey);
    // Departments of a domain that has no parent keep the level they were stored with.
    const bool nested = domain->parentNiid && !domain->parentNiid->empty();
    write([&](State& st) {
      OrganizationRows& list = st.organizationDictionary[key];
      // The domain's sub-domain rows already shown come first.
      int64_t shownDomains = 0;
      for (const OrganizationDataPtr& row : list) {
        // The kept list may hold rows that are not on show, and these must not push the insertion
        // point down. Rows are therefore counted only when the same object is in the shown list.
        if (row && row->type == 2 &&
            std::find(st.currentDataArray.begin(), st.currentDataArray.end(), row) != st.currentDataArray.end())
          ++shownDomains;
      }
      OrganizationRows added;
      added.reserve(found.size());
      for (const DepartmentData& d : found) {
        auto department = std::make_shared<DepartmentData>(d);
        // Here the path starts with the domain's name alone; addPubicGroupArray adds a slash and
        // the next name for deeper departments.
        department->parentName = domain->name.value_or(std::string());
        if (nested) department->leadingNumber = domain->leadingNumber + 1;
        OrganizationDataPtr row = orgtree::MakeRow(3, department);
        list.push_back(row);
        added.push_back(row);
      }
      if (!st.currentDataArray.empty()) {
        const int64_t size = static_cast<int64_t>(st.currentDataArray.size());
        // With selectRow 1 and two sub-domains shown at 2 and 3, the departments start at 4.
        const int64_t at = std::clamp<int64_t>(st.selectRow + 1 + shownDomains, 0, size);
        st.currentDataArray.insert(st.currentDataArray.begin() + at, added.begin(), added.end());
      }
    });
    selectUserCountByUserDomainNiid();
  }
  organizationUpdateBlock_.raise();
}

// ---- the store searches

void OrganizationModel::selectOrganizationUserInOperation(const std::string& text) {
  if (!onQueueOrAgain([text](OrganizationModel& m) { m.selectOrganizationUserInOperation(text); })) return;
  const std::string lowered = PinyinMatchUtil::lowerCaseAscii(text);
  auto op = std::make_shared<ContactOperation>();
  op->searchString = lowered;
  // The test uses the text as typed. Text with Chinese characters is searched as a plain string;
  // other text may be pinyin, so the store also gets a regular expression built from it.
  if (contactsinternal::hasChineseCharacter(text)) {
    op->operationType = kSelectOrganizationUserBySearchString;
  } else {
    op->searchStringRegex = PinyinMatchUtil::keyWordToRegExp(lowered);
    op->operationType = kSelectOrganizationUserBySearchStringAndRegex;
  }
  // The number is read on the queue, where new searches raise it. If this search starts at 7 and
  // another makes it 8, the result carrying 7 is dropped on arrival.
  const uint64_t generation = searchGeneration_;
  std::weak_ptr<OrganizationModel> weak = weakSelf();
  op->setCompletionBlock([weak, op, lowered, generation] {
    auto self = weak.lock();
    const ContactOperation* done = op.get();
    if (!self) return;
    std::vector<OrganizationUserDataPtr> users;
    if (const auto* list = done->selected<OrganizationUserData>()) {
      users.reserve(list->size());
      for (const OrganizationUserData& u : *list) users.push_back(std::make_shared<OrganizationUserData>(u));
    }
    self->onQueue([users = std::move(users), lowered, generation](OrganizationModel& m) {
      m.userSearchCompleted(users, lowered, generation);
    });
  });
  op->startOperation();
}

void OrganizationModel::userSearchCompleted(const std::vector<OrganizationUserDataPtr>& users,
                                            const std::string& text, uint64_t generation) {
  // A search that was replaced or cleared meanwhile reports nothing.
  if (generation != searchGeneration_) return;
  // Kept for every selection type, since the marks of search hits are later changed through this
  // list.
  write([&](State& st) { st.searchUsersArray = users; });
  switch (st_.selectUserType) {
    case 0:
      if (!users.empty()) {
        OrganizationRows rows;
        rows.reserve(users.size());
        for (const OrganizationUserDataPtr& u : users) rows.push_back(orgtree::MakeRow(4, u));
        write([&](State& st) {
          // The title and its rows are added in one write, because readers go from the title's
          // position to the rows under it.
          st.organizationSearchGroupArray.emplace_back(orgtree::kUsersSection);
          st.organizationSearchResultDictionary[orgtree::kUsersSection] = std::move(rows);
        });
      }
      // Has to follow the users' section, as the rooms are appended to the first section found. It
      // also raises the update, so none is raised here.
      searchChatroomsByString(text);
      break;
    case 1:
    case 2:
    case 3:
      write([&](State& st) {
        for (const OrganizationUserDataPtr& chosen : st.organizationMeetingUsersArray) {
          if (!chosen) continue;
          auto hit = std::find_if(users.begin(), users.end(), [&](const OrganizationUserDataPtr& u) {
            return u && u->niid == chosen->niid;
          });
          // These objects are shared with searchUsersArray, so the mark shows there too.
          if (hit != users.end()) (*hit)->isSelected = true;
        }
      });
      searchOrganizationUserBlock_.raise(false);
      break;
    default:
      break;
  }
}

// Hands the text to the store as typed, neither lowered nor turned into a regular expression. It
// leaves searchGeneration_ and the sections alone, so its section joins those of the current
// search.
void OrganizationModel::selectDepartmentInOperation(const std::string& text) {
  if (!onQueueOrAgain([text](OrganizationModel& m) { m.selectDepartmentInOperation(text); })) return;
  auto op = std::make_shared<ContactOperation>();
  op->operationType = kSelectDepartmentBySearchString;
  op->searchString = text;
  const uint64_t generation = searchGeneration_;
  std::weak_ptr<OrganizationModel> weak = weakSelf();
  op->setCompletionBlock([weak, op, generation] {
    auto self = weak.lock();
    const ContactOperation* done = op.get();
    if (!self) return;
    OrganizationRows rows;
    if (const auto* list = done->selected<DepartmentData>()) {
      rows.reserve(list->size());
      for (const DepartmentData& d : *list) rows.push_back(orgtree::MakeRow(3, std::make_shared<DepartmentData>(d)));
    }
    self->onQueue([rows = std::move(rows), generation](OrganizationModel& m) {
      if (generation != m.searchGeneration_) return;
      if (!rows.empty()) {
        m.write([&](State& st) {
          st.organizationSearchGroupArray.emplace_back(orgtree::kDepartmentsSection);
          st.organizationSearchResultDictionary[orgtree::kDepartmentsSection] = rows;
        });
      }
      // Raised for an empty result too, so listeners learn that the search has ended; a stale
      // result returns above without it.
      m.searchOrganizationUserBlock_.raise(false);
    });
  });
  op->startOperation();
}

// ---- the head count of the top level

void OrganizationModel::getUserCountForVardenUser() {
  // Adds the counts of the shown groups and domains to the total already held, so a fresh count
  // has to start from zero. From 0, a group of 12 and a domain of 30 give 42; department and user
  // rows are passed over.
  if (!onQueueOrAgain([](OrganizationModel& m) { m.getUserCountForVardenUser(); })) return;
  write([](State& st) {
    for (const OrganizationDataPtr& row : st.currentDataArray) {
      if (!row) continue;
      if (row->type == 0) {
        if (auto g = row->publicGroup()) st.organizationAllUserCount += g->userCount;
      } else if (row->type == 2) {
        if (auto d = row->userDomain()) st.organizationAllUserCount += d->userCount;
      }
    }
  });
}

}  // namespace orb
