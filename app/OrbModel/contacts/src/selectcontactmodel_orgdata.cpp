// SelectContactModel: the picker's side of the directory. The top of the
// tree from the account's cache and the store, the child sets of every
// department and public group (built in the background, domain after
// domain), the children of a node asked from the store and filed under the
// node, the user totals of the shown nodes, the last row shown below an
// open department, and the clear at logout.
//
// Everything here runs on the picker's queue; the store's completions
// (main queue) hop back onto it and are dropped when a logout came since
// they were started.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "contactsmodel_internal.h"
#include "orb/configfile.h"
#include "orb/contacts/selectcontactmodel.h"
#include "orb/orbmodel.h"
#include "orb/plist.h"
#include "orb/store/contactoperation.h"
#include "orb/store/orgstore.h"
#include "orgtree_helpers.h"

namespace orb {

namespace selectcontactmodel_orgdata_local {

// The key of the top list in organizationDictionary. addPubicGroupArray compares node keys with it
// to tell top-level rows, whose level it leaves alone.
constexpr const char* kDefaultKey = "Default";
constexpr const char* kCacheKey = "OrganizationCache";
constexpr const char* kPublicGroupArrayKey = "PublicGroupArray";
constexpr const char* kUserDomainArrayKey = "UserDomainArray";

// The niid texts of a settings list (other entries skipped).
std::vector<std::string> niidList(const std::optional<PlistValue>& value) {
  // A missing value and a value that is not an array both give an empty list, so callers need no
  // test of their own. Order and duplicates stay as the list has them.
  std::vector<std::string> out;
  if (!value || !value->array()) return out;
  for (const PlistValue& v : *value->array()) {
    if (const std::string* s = v.string()) out.push_back(*s);
  }
  return out;
}

// The store operation that lists the children of each kind (-1: none).
int32_t childrenQuery(int32_t kind) {
  // The kind names what is asked for, and the rows made from the answer carry it as their type: 0
  // public groups under a group, 1 users of a group, 2 domains under a domain, 3 departments under
  // a department, 4 users of a department.
  switch (kind) {
    case 0:
      return kSelectPublicGroupByParentNiid;
    case 1:
      return kSelectUserByGroupNiid;
    case 2:
      return kSelectUserDomainByParentNiid;
    case 3:
      return kSelectDepartmentByParentId;
    case 4:
      return kSelectUserByDepartmentId;
    default:
      return -1;
  }
}

// Gives each selected record a shared object of its own, so the marks set on it later (selection,
// level, user count) do not reach the operation's result. A null list adds nothing, which lets
// storedRecords try the four record types in turn.
template <class R>
void appendRecords(const ContactOperation& op, std::vector<OrganizationData::Record>& out) {
  if (const auto* list = op.selected<R>()) {
    out.reserve(out.size() + list->size());
    for (const R& r : *list) out.emplace_back(std::make_shared<R>(r));
  }
}

// A select's result as new shared records.
std::vector<OrganizationData::Record> storedRecords(const ContactOperation& op) {
  std::vector<OrganizationData::Record> out;
  appendRecords<PublicGroupData>(op, out);
  appendRecords<OrganizationUserData>(op, out);
  appendRecords<UserDomainData>(op, out);
  appendRecords<DepartmentData>(op, out);
  return out;
}

// The node a record stands for, as far as telling two rows of one node
// apart needs: its kind and key.
std::string nodeIdentity(int32_t type, const OrganizationData::Record& r) {
  // A user row of a department carries the department's key as well as the user's niid, so one
  // user listed in two departments counts as two nodes. The type comes first to keep kinds apart:
  // a domain with niid "a" gives "2:a", a public group with the same niid "0:a". Records of one
  // type without a niid share one identity.
  if (type == 3 || type == 4) {
    std::string id = orgtree::DepartmentKey(r);
    if (type == 4) id += "/" + orgtree::RecordNiid(r).value_or(std::string());
    return std::to_string(type) + ":" + id;
  }
  return std::to_string(type) + ":" + orgtree::RecordNiid(r).value_or(std::string());
}

// Compares by node identity, not by pointer: a second answer of the store comes as new objects and
// would otherwise be filed again. Null rows in the list are passed over.
bool holdsNode(const std::vector<OrganizationDataPtr>& list, int32_t type, const OrganizationData::Record& r) {
  const std::string id = nodeIdentity(type, r);
  return std::any_of(list.begin(), list.end(), [&](const OrganizationDataPtr& row) {
    return row && row->type == type && nodeIdentity(row->type, row->data) == id;
  });
}

// Rows into the shown list right after the selected row, in their order
// (appended when the selected row is the last one, or the list is empty).
void insertAfterRow(std::vector<OrganizationDataPtr>& current, int64_t selectRow,
                    const std::vector<OrganizationDataPtr>& rows) {
  if (rows.empty()) return;
  const int64_t size = static_cast<int64_t>(current.size());
  // The clamp keeps the insert inside the list whatever selectRow holds. With 5 rows shown,
  // selectRow 2 inserts at 3, selectRow 9 at 5 and selectRow -3 at 0. The rows must come from
  // another vector than the one being filled, since inserting a vector's own range into itself is
  // undefined.
  const int64_t at = std::clamp<int64_t>(selectRow + 1, 0, size);
  current.insert(current.begin() + at, rows.begin(), rows.end());
}

// One row with the same clamping, but index is the target position itself, not the row before it.
void insertRowAt(std::vector<OrganizationDataPtr>& current, int64_t index, const OrganizationDataPtr& row) {
  const int64_t size = static_cast<int64_t>(current.size());
  current.insert(current.begin() + std::clamp<int64_t>(index, 0, size), row);
}

// A number that was never set counts as 0, so such a node still gets its user total worked out.
bool isQueried(const OptNumber& n) { return n.value_or(0) != 0; }

// The row of the shown list that holds the record (-1: none).
int64_t rowOfRecord(const std::vector<OrganizationDataPtr>& current, const OrganizationData::Record& r) {
  // Two empty records compare equal, so without this test an empty record would match the first
  // row that has no data.
  if (std::holds_alternative<std::monostate>(r)) return -1;
  for (size_t i = 0; i < current.size(); ++i) {
    // This is pointer equality: the row must hold the very object the request was started with.
    // Another object for the same node does not match.
    if (current[i] && current[i]->data == r) return static_cast<int64_t>(i);
  }
  return -1;
}

}  // namespace selectcontactmodel_orgdata_local

// ---------------------------------------------------------------- the account

std::string SelectContactModel::getLoginUserNiid() {
  // Once the platform login has succeeded the niid comes from there; before that it is taken from
  // the login user's contact data. Empty text means no account is known, and the loading code then
  // reads no settings.
  if (OrbModel::getLoginPlatformApiSuccess()) return OrbModel::getLoginUserNiid();
  const auto contact = OrbModel::getLoginUserContactData();
  return contact && contact->niid ? *contact->niid : std::string();
}

// ---------------------------------------------------------------- loading

void SelectContactModel::getOrganizationData() {
  // The account's cache flag decides whether the tree may be read from the local store. Without an
  // account or without the flag the load is reported as failed with false; the true variant is
  // raised by getOrganizationInfoFromLocalCache when the cache yields no domain.
  onPickerQueue([](SelectContactModel& m) {
    namespace local = selectcontactmodel_orgdata_local;
    const std::string account = getLoginUserNiid();
    bool cached = false;
    if (!account.empty()) {
      const auto value = ConfigFileController::getPersonalSettingValueWithKey(local::kCacheKey, account);
      cached = value && value->boolValue();
    }
    if (!cached) {
      contactsinternal::logLine("SelectContactModel:haveOrganizationCache=0");
      m.raiseGetOrganizationDataFail(false);
      return;
    }
    // A filled dictionary means the tree was loaded before, so only the view is told. A load that
    // found no domains leaves the dictionary as it was, so an empty one makes the next call try
    // again.
    if (m.pk_.organizationDictionary.empty()) m.getOrganizationInfoFromLocalCache();
    m.raiseContactsUpdate();
  });
}

// Builds the top list from the niids saved for the account: public groups first, then domains,
// each in saved order. A niid the store does not know is left out. Must run on the picker's queue,
// as it changes the picker's state directly.
void SelectContactModel::getOrganizationInfoFromLocalCache() {
  namespace local = selectcontactmodel_orgdata_local;
  const std::string account = getLoginUserNiid();
  std::vector<std::string> groups;
  std::vector<std::string> domainNiids;
  if (!account.empty()) {
    groups = local::niidList(ConfigFileController::getOrganizationValueWithKey(local::kPublicGroupArrayKey, account));
    domainNiids =
        local::niidList(ConfigFileController::getOrganizationValueWithKey(local::kUserDomainArrayKey, account));
  }
  // The top list replaces what a failed load left shown (its public groups
  // would otherwise be listed twice).
  pk_.currentDataArray.clear();
  for (const std::string& niid : groups) {
    if (auto g = PublicGroupEntityController::selectPublicGroupDataByNiid(niid))
      pk_.currentDataArray.push_back(OrganizationData::make(std::make_shared<PublicGroupData>(std::move(*g))));
  }
  std::vector<UserDomainDataPtr> domains;
  for (const std::string& niid : domainNiids) {
    if (auto d = UserDomainEntityController::selectUserDomainDataByNiid(niid)) {
      auto domain = std::make_shared<UserDomainData>(std::move(*d));
      domains.push_back(domain);
      pk_.currentDataArray.push_back(OrganizationData::make(domain));
    }
  }
  // Returning here skips filing the default list, though the public groups found so far stay in
  // the shown list.
  if (domains.empty()) {
    raiseGetOrganizationDataFail(true);
    return;
  }
  // The shown rows and the background walk share the same domain objects. The default list filed
  // next holds the same row objects as the shown list, so a count or mark set on a row is seen
  // through both.
  selectAllDepartmentInOperation(std::move(domains), 0, orgGeneration_);
  pk_.organizationDictionary[local::kDefaultKey] = pk_.currentDataArray;
}

// ---------------------------------------------------------------- the child sets

void SelectContactModel::selectAllDepartmentInOperation(std::vector<UserDomainDataPtr> domains, size_t index,
                                                        uint64_t generation) {
  // Ends the chain: past the last domain, or at a null entry, nothing more is started. The steps
  // take one domain at a time, each starting the next from the picker's queue after its own child
  // sets are filed.
  if (index >= domains.size() || !domains[index]) return;
  auto op = std::make_shared<ContactOperation>();
  op->operationType = kSelectTopDepartmentByUserDomainNiid;
  op->organizationData = *domains[index];
  std::weak_ptr<SelectContactModel> weak = weakPicker();
  // The weak pointer lets the picker go away while the store is working. The result is copied out
  // here, and the picker's state is touched only after the hop to its queue.
  op->setCompletionBlock([weak, op, domains = std::move(domains), index, generation]() mutable {
    auto self = weak.lock();
    if (!self) return;
    std::vector<DepartmentData> found;
    if (const auto* list = op->selected<DepartmentData>()) found = *list;
    self->onPickerQueue(
        [found = std::move(found), domains = std::move(domains), index, generation](SelectContactModel& m) mutable {
          // Compared on the queue where logout raises the number: an answer started under
          // generation 4 is dropped once the counter reads 5. The return also stops the chain, so
          // the remaining domains are not asked for.
          if (generation != m.orgGeneration_) return;
          const std::string niid = domains[index]->niid.value_or(std::string());
          // Department id 0 stands for the domain itself, so its top departments are filed like
          // the children of a department. An entry under this key means the domain was done
          // before, and the chain moves on without walking it again.
          const std::string rootKey = orgtree::DepartmentKey(niid, uint64_t{0});
          if (m.pk_.departmentIdDictionary.count(rootKey) == 0) {
            // The walks append to the scratch list: what its users put there
            // stays as it was.
            std::vector<std::string> scratch = std::move(m.pk_.departmentIdArray);
            std::set<std::string> top;
            for (const DepartmentData& d : found) {
              top.insert(std::to_string(d.departmentId));
              if (m.pk_.departmentIdDictionary.count(orgtree::DepartmentKey(niid, d.departmentId)) == 0)
                m.selectAllSubDepartmentsByParentDepartmentId(d.departmentId, niid);
            }
            m.pk_.departmentIdDictionary[rootKey] = std::move(top);
            m.pk_.departmentIdArray = std::move(scratch);
            m.publish();  // the department names
          }
          if (index + 1 < domains.size()) m.selectAllDepartmentInOperation(std::move(domains), index + 1, generation);
        });
  });
  op->startOperation();
}

// Appends the ids of all departments below the given one to departmentIdArray, not the department
// itself. The array is not cleared first, so a caller who wants just this subtree must empty it.
// The start id goes into the seen set so that a loop leading back to it does not list it.
void SelectContactModel::selectAllSubDepartmentsByParentDepartmentId(uint64_t departmentId,
                                                                     const std::string& userDomainNiid) {
  std::set<std::string> seen{std::to_string(departmentId)};
  walkSubDepartments(departmentId, userDomainNiid, seen);
}

// A department met twice (a loop in the platform's parent links) is walked
// once.
void SelectContactModel::walkSubDepartments(uint64_t departmentId, const std::string& userDomainNiid,
                                            std::set<std::string>& seen) {
  const std::string key = orgtree::DepartmentKey(userDomainNiid, departmentId);
  auto cached = pk_.departmentIdDictionary.find(key);
  // The children are copied into a local list because the recursion below adds entries to
  // departmentIdDictionary. From the store they come in store order; from the cached set in text
  // order, where "10" precedes "9".
  std::vector<uint64_t> children;
  if (cached != pk_.departmentIdDictionary.end()) {
    for (const std::string& id : cached->second) {
      try {
        children.push_back(std::stoull(id));
      } catch (...) {
        continue;  // not a number: not a department of ours
      }
    }
  } else {
    std::set<std::string> ids;
    if (auto stored = DepartmentEntityController::selectDepartmentByParentId(departmentId, userDomainNiid)) {
      for (const DepartmentData& d : *stored) {
        ids.insert(std::to_string(d.departmentId));
        pk_.departmentNameDictionary[orgtree::DepartmentKey(userDomainNiid, d.departmentId)] = d.name.value_or(std::string());
        children.push_back(d.departmentId);
      }
    }
    // Filed before going deeper, and also when the store had no children: the empty set records
    // that the department was asked, so later walks do not go to the store for it.
    pk_.departmentIdDictionary[key] = std::move(ids);
  }
  for (uint64_t child : children) {
    const std::string id = std::to_string(child);
    if (!seen.insert(id).second) continue;
    // Each department is listed before its own children. If 1 has children 2 and 3, and 2 has
    // child 4, a first walk from 1 in that store order appends 2, 4, 3.
    pk_.departmentIdArray.push_back(id);
    walkSubDepartments(child, userDomainNiid, seen);
  }
}

// The public group counterpart of the department walk: niids below the given group are appended to
// publicGroupNiidArray, which is not cleared here, and the group itself is left out.
void SelectContactModel::selectAllSubPublicGroupsByParentNiid(const std::string& niid) {
  std::set<std::string> seen{niid};
  walkSubPublicGroups(niid, seen);
}

void SelectContactModel::walkSubPublicGroups(const std::string& niid, std::set<std::string>& seen) {
  auto cached = pk_.publicGroupNiidDictionary.find(niid);
  std::vector<std::string> children;
  if (cached != pk_.publicGroupNiidDictionary.end()) {
    children.assign(cached->second.begin(), cached->second.end());
  } else {
    std::set<std::string> ids;
    if (auto stored = PublicGroupEntityController::selectPublicGroupByParentNiid(niid)) {
      for (const PublicGroupData& g : *stored) {
        const std::string child = g.niid.value_or(std::string());
        ids.insert(child);
        children.push_back(child);
      }
    }
    // As with departments, an empty set is kept too, so a group without sub-groups is asked from
    // the store once.
    pk_.publicGroupNiidDictionary[niid] = std::move(ids);
  }
  for (const std::string& child : children) {
    if (!seen.insert(child).second) continue;
    pk_.publicGroupNiidArray.push_back(child);
    walkSubPublicGroups(child, seen);
  }
}

// ---------------------------------------------------------------- a node's children

void SelectContactModel::selectDataInOperation(const OrganizationData::Record& parent, int32_t kind) {
  auto op = std::make_shared<ContactOperation>();
  op->organizationData = orgtree::StoreRecordOf(parent);
  const int32_t query = selectcontactmodel_orgdata_local::childrenQuery(kind);
  // A kind without a query leaves the operation's type at its initial value.
  if (query >= 0) op->operationType = query;
  std::weak_ptr<SelectContactModel> weak = weakPicker();
  const uint64_t generation = orgGeneration_;
  op->setCompletionBlock([weak, op, parent, kind, generation] {
    auto self = weak.lock();
    if (!self) return;
    std::vector<OrganizationData::Record> children = selectcontactmodel_orgdata_local::storedRecords(*op);
    self->onPickerQueue([children = std::move(children), parent, kind, generation](SelectContactModel& m) mutable {
      if (generation != m.orgGeneration_) return;
      m.selectDataCompleted(std::move(children), parent, kind);
    });
  });
  op->startOperation();
}

void SelectContactModel::selectDataCompleted(std::vector<OrganizationData::Record> children,
                                             const OrganizationData::Record& parent, int32_t kind) {
  // The answer goes under its node wherever the node is shown now (another
  // row may have been expanded meanwhile).
  const int64_t at = selectcontactmodel_orgdata_local::rowOfRecord(pk_.currentDataArray, parent);
  if (at >= 0) pk_.selectRow = at;
  if (!children.empty()) addPubicGroupArray(children, parent, kind);
  // These kinds bring rows that have a user total. User rows, kinds 1 and 4, have none.
  if (kind == 0 || kind == 2 || kind == 3) selectUserCountByUserDomainNiid();
  // One expansion runs in two steps, the second started once the first is filed: users of a group,
  // then its sub-groups; users of a department, then its sub-departments; sub-domains, then the
  // domain's top departments. The second step is started even when the first found nothing.
  if (kind == 1) {
    selectDataInOperation(parent, 0);
  } else if (kind == 4) {
    selectDataInOperation(parent, 3);
  } else if (kind == 2) {
    selectTopDepartmentInOperation(orgtree::RecordAs<UserDomainDataPtr>(parent));
  }
  // For sub-domains the view is told by the top department step instead, after both parts are in.
  if (kind != 2) raiseContactsUpdate();
}

void SelectContactModel::addPubicGroupArray(const std::vector<OrganizationData::Record>& children,
                                            const OrganizationData::Record& parent, int32_t kind) {
  namespace local = selectcontactmodel_orgdata_local;
  // The key names the list the children are filed under. Level and selection are taken from the
  // parent as it is now, not as it was when the request was started.
  const std::string key = orgtree::ChildrenKey(parent, kind);
  const bool topLevel = key == local::kDefaultKey;
  const uint64_t childLevel = orgtree::RecordLeadingNumber(parent) + 1;
  bool parentSelected = false;
  if (auto d = orgtree::RecordAs<DepartmentDataPtr>(parent)) parentSelected = d->isSelected;
  if (auto g = orgtree::RecordAs<PublicGroupDataPtr>(parent)) parentSelected = g->isSelected;

  const auto prepare = [&](const OrganizationData::Record& record) {
    switch (kind) {
      case 0:
      case 2:
        // Rows of the default list keep the level they came with; elsewhere children sit one
        // deeper than their parent, so a parent at level 1 gives children at level 2.
        if (!topLevel) orgtree::SetRecordLeadingNumber(record, childLevel);
        break;
      case 1:
        if (auto u = orgtree::RecordAs<OrganizationUserDataPtr>(record)) {
          // Users of a public group start unselected, while departments and their users below take
          // over the parent department's mark.
          u->isSelected = false;
          u->leadingNumber = childLevel;
        }
        break;
      case 3:
        if (auto d = orgtree::RecordAs<DepartmentDataPtr>(record)) {
          d->leadingNumber = childLevel;
          d->isSelected = parentSelected;
        }
        break;
      case 4:
        if (auto u = orgtree::RecordAs<OrganizationUserDataPtr>(record)) {
          u->isSelected = parentSelected;
          u->leadingNumber = childLevel;
        }
        break;
      default:
        break;
    }
    return orgtree::MakeRow(kind, record);
  };

  auto kept = pk_.organizationDictionary.find(key);
  if (kept != pk_.organizationDictionary.end() && !kept->second.empty()) {
    std::vector<OrganizationDataPtr>& list = kept->second;
    if (kind == 3 || kind == 0) {
      // More children after the rows already filed for the node.
      for (const OrganizationData::Record& record : children) {
        if (local::holdsNode(list, kind, record)) continue;
        OrganizationDataPtr row = prepare(record);
        // The list grows with each pass, so the rows keep their order. With selectRow 2 and 3 rows
        // already filed, the first new row goes to index 6 and the next to 7.
        local::insertRowAt(pk_.currentDataArray, pk_.selectRow + static_cast<int64_t>(list.size()) + 1, row);
        list.push_back(row);
      }
    } else if (!pk_.currentDataArray.empty()) {
      // The node is shown again: its kept rows right under it (unless they
      // are there already: a second answer for a node being expanded).
      const size_t next = static_cast<size_t>(std::max<int64_t>(pk_.selectRow + 1, 0));
      // Rows are shared pointers, so this asks whether the very first kept row already stands
      // under the node. For these kinds the new records are dropped and the kept rows used, which
      // preserves their marks and counts.
      if (next < pk_.currentDataArray.size() && pk_.currentDataArray[next] == list.front()) return;
      local::insertAfterRow(pk_.currentDataArray, pk_.selectRow, list);
    }
    return;
  }
  // An empty list is not filed, so a node without children has no entry here.
  if (children.empty()) return;
  std::vector<OrganizationDataPtr> list;
  list.reserve(children.size());
  for (const OrganizationData::Record& record : children) list.push_back(prepare(record));
  local::insertAfterRow(pk_.currentDataArray, pk_.selectRow, list);
  pk_.organizationDictionary[key] = std::move(list);
}

void SelectContactModel::selectTopDepartmentInOperation(const UserDomainDataPtr& domain) {
  // The sub-domain step left telling the view to this one, so it has to be done even when there is
  // no domain to ask about.
  if (!domain) {
    raiseContactsUpdate();
    return;
  }
  auto op = std::make_shared<ContactOperation>();
  op->operationType = kSelectTopDepartmentByUserDomainNiid;
  op->organizationData = *domain;
  std::weak_ptr<SelectContactModel> weak = weakPicker();
  const uint64_t generation = orgGeneration_;
  op->setCompletionBlock([weak, op, domain, generation] {
    auto self = weak.lock();
    if (!self) return;
    std::vector<DepartmentData> found;
    if (const auto* list = op->selected<DepartmentData>()) found = *list;
    // The store lists these in store order: shown in the download's order,
    // as every other list of the tree.
    std::stable_sort(found.begin(), found.end(), [](const DepartmentData& a, const DepartmentData& b) {
      return a.downloadIndex < b.downloadIndex;
    });
    self->onPickerQueue([found = std::move(found), domain, generation](SelectContactModel& m) mutable {
      if (generation != m.orgGeneration_) return;
      m.topDepartmentsCompleted(std::move(found), domain);
    });
  });
  op->startOperation();
}

void SelectContactModel::topDepartmentsCompleted(std::vector<DepartmentData> found, const UserDomainDataPtr& domain) {
  namespace local = selectcontactmodel_orgdata_local;
  // The row is looked up again, since the shown list may have changed while the store was working.
  const int64_t at = local::rowOfRecord(pk_.currentDataArray, OrganizationData::Record(domain));
  if (at >= 0) pk_.selectRow = at;
  if (!found.empty()) {
    const std::string key = domain->niid.value_or(std::string());
    const bool nested = domain->parentNiid && !domain->parentNiid->empty();
    std::vector<OrganizationDataPtr>& list = pk_.organizationDictionary[key];
    std::vector<OrganizationDataPtr> added;
    for (const DepartmentData& d : found) {
      auto department = std::make_shared<DepartmentData>(d);
      // Departments filed by an earlier answer are skipped, so only new ones are inserted into the
      // shown list.
      if (local::holdsNode(list, 3, OrganizationData::Record(department))) continue;
      if (nested) department->leadingNumber = domain->leadingNumber + 1;
      OrganizationDataPtr row = OrganizationData::make(department);
      list.push_back(row);
      added.push_back(row);
    }
    if (!pk_.currentDataArray.empty() && !added.empty()) {
      // Sub-domains filed under the same key stand between the domain and its departments. With
      // the domain at row 4 and two sub-domains listed, the departments start at row 7.
      const int64_t domains =
          std::count_if(list.begin(), list.end(), [](const OrganizationDataPtr& r) { return r && r->type == 2; });
      local::insertAfterRow(pk_.currentDataArray, pk_.selectRow + domains, added);
    }
  }
  // Told also when the domain has no departments: its sub-domains came in
  // without a word to the view.
  raiseContactsUpdate();
  selectUserCountByUserDomainNiid();
}

// ---------------------------------------------------------------- user totals

void SelectContactModel::selectUserCountByUserDomainNiid() {
  namespace local = selectcontactmodel_orgdata_local;
  bool changed = false;
  for (size_t i = 0; i < pk_.currentDataArray.size(); ++i) {
    // Holds the row by its own pointer while its record is worked on.
    const OrganizationDataPtr row = pk_.currentDataArray[i];
    if (!row) continue;
    if (row->type == 0) {
      auto group = row->publicGroup();
      if (!group || local::isQueried(group->isQueried)) continue;
      group->userCount = OrganizationUserEntityController::selectUserCountByGroupNiid(group->niid);
      // The flag is set together with the total and both are then written to the store, so the
      // count is made once per node.
      group->isQueried = 1;
      updatePublicGroupInOperation(group);
      changed = true;
    } else if (row->type == 2) {
      auto domain = row->userDomain();
      if (!domain || local::isQueried(domain->isQueried)) continue;
      // The walk adds to this running total, which starts with the domain's own count: 5 users
      // plus 12 below give 17. Since the sum replaces the own count, a second pass would start
      // from 17 and reach 29; the isQueried test above prevents that.
      pk_.domainUserCount = domain->userCount;
      selectAllSubDomainsByParentData(domain);
      domain->userCount = pk_.domainUserCount;
      domain->isQueried = 1;
      updateUserDomainInOperation(domain);
      changed = true;
    } else if (row->type == 3) {
      auto department = row->department();
      if (!department || local::isQueried(department->isQueried)) continue;
      // Same scheme as for domains, with a running total of its own.
      pk_.departmentUserCount = department->userCount;
      selectAllSubDepartmentsByParentData(department);
      department->userCount = pk_.departmentUserCount;
      department->isQueried = 1;
      updateDepartmentInOperation(department);
      changed = true;
    }
  }
  if (changed) publish();
}

// The walks read the store level by level; a node met twice is counted once.
void SelectContactModel::selectAllSubDomainsByParentData(const UserDomainDataPtr& domain) {
  if (domain) pk_.domainUserCount += orgtree::SubDomainsUserCount(*domain);
}

void SelectContactModel::selectAllSubDepartmentsByParentData(const DepartmentDataPtr& department) {
  if (department) pk_.departmentUserCount += orgtree::SubDepartmentsUserCount(*department);
}

// The operation takes a copy of the record, so the total and the flag must be set before the call.
// No completion is set: nothing here waits for the write. The domain and department updates work
// the same way.
void SelectContactModel::updatePublicGroupInOperation(const PublicGroupDataPtr& group) {
  if (!group) return;
  auto op = std::make_shared<ContactOperation>();
  op->operationType = kUpdatePublicGroup;
  op->organizationData = *group;
  op->startOperation();
}

void SelectContactModel::updateUserDomainInOperation(const UserDomainDataPtr& domain) {
  if (!domain) return;
  auto op = std::make_shared<ContactOperation>();
  op->operationType = kUpdateUserDomain;
  op->organizationData = *domain;
  op->startOperation();
}

void SelectContactModel::updateDepartmentInOperation(const DepartmentDataPtr& department) {
  if (!department) return;
  auto op = std::make_shared<ContactOperation>();
  op->operationType = kUpdateDepartment;
  op->organizationData = *department;
  op->startOperation();
}

// ---------------------------------------------------------------- the last row of an open department

OrganizationDataPtr SelectContactModel::getLastOrganizationDataInDepartment(
    const OrganizationDataPtr& department) const {
  // Follows the last row of each kept list as long as that row is an open department. If A's list
  // ends with open department B and B's list ends with user u, the result is u; with B closed it
  // is B. A department with no kept rows is its own last row, and a null argument gives null.
  OrganizationDataPtr x = department;
  // A chain of kept lists is no longer than the number of kept lists.
  for (size_t steps = 0; x && steps <= pk_.organizationDictionary.size(); ++steps) {
    auto kept = pk_.organizationDictionary.find(orgtree::DepartmentKey(x->data));
    if (kept == pk_.organizationDictionary.end() || kept->second.empty()) return x;
    const OrganizationDataPtr& last = kept->second.back();
    auto d = last ? last->department() : nullptr;
    if (!last || last->type != 3 || !d || !d->isOpen || last == x) return last ? last : x;
    x = last;
  }
  return x;
}

// ---------------------------------------------------------------- logout

void SelectContactModel::clearModelWithLogout() {
  // Runs on the picker's queue like the completions' generation test, so an answer queued before
  // the logout but reached after it finds a newer number and is dropped instead of refilling the
  // cleared state.
  onPickerQueue([](SelectContactModel& m) {
    ++m.orgGeneration_;
    ++m.searchGeneration_;
    PickerState& pk = m.pk_;
    pk.selectedContactArray.clear();
    pk.searchedContactsArray.clear();
    pk.departmentIdArray.clear();
    pk.selectedContactDictionary.clear();
    pk.existMemberJidSet.clear();
    pk.selectedDepartmentCountDictionary.clear();
    pk.publicGroupNiidArray.clear();
    pk.selectedPublicGroupCountDictionary.clear();
    pk.maxSelectContactCount = kMaxSelectContactCount;
    pk.selectRow = 0;
    pk.currentDataArray.clear();
    // An empty dictionary is also what makes the next getOrganizationData read the tree again, for
    // whichever account is logged in then.
    pk.organizationDictionary.clear();
    pk.departmentIdDictionary.clear();
    pk.departmentNameDictionary.clear();
    pk.publicGroupNiidDictionary.clear();
    // The platform search of the account that left ends with it.
    pk.searchUsersString.clear();
    pk.existInMeetingMemberCount = 0;
    // Told last, when lists and selection are already empty, so that the view does not read rows
    // of the account that left.
    m.raiseContactsUpdate();
    m.raiseSelectedContactUpdate(false, false);
  });
}

}  // namespace orb
