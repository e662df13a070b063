// OrganizationModel: browsing the tree (expand, collapse, entering a node
// and going back along the path) and the user totals of the shown nodes
// over their stored sub-trees.

#include <algorithm>
#include <set>
#include <utility>

#include "orb/contacts/organizationmodel.h"
#include "orb/store/orgstore.h"
#include "orgtree_helpers.h"

namespace orb {

namespace {

// The key of a row's node (types 0 to 4), else nothing.
std::optional<std::string> RowKey(const OrganizationDataPtr& row) {
  if (!row) return std::nullopt;
  switch (row->type) {
    case 0:
    case 1:
    case 2: {
      OptText niid = orgtree::RecordNiid(row->data);
      return niid && !niid->empty() ? *niid : std::string(OrganizationModel::kDefaultKey);
    }
    case 3:
    case 4:
      return orgtree::DepartmentKey(row->data);
    default:
      return std::nullopt;
  }
}

bool IsOpenDepartment(const OrganizationDataPtr& row) { return orgtree::IsOpenDepartmentRow(row); }
bool IsOpenGroup(const OrganizationDataPtr& row) { return orgtree::IsOpenGroupRow(row); }

// Moves rows [from, to] of the shown list into the kept list (a new one;
// when no row moves, the kept list stays as it was).
void MoveRowsToKept(OrganizationRows& current, int64_t from, int64_t to, OrganizationRows& kept) {
  const int64_t size = static_cast<int64_t>(current.size());
  from = std::clamp<int64_t>(from, 0, size);
  to = std::clamp<int64_t>(to, -1, size - 1);
  if (from > to) return;
  kept.assign(current.begin() + from, current.begin() + to + 1);
  current.erase(current.begin() + from, current.begin() + to + 1);
}

}  // namespace

// The last row shown inside x's open sub-tree: down the last child while
// it is open (departments; with groups too, also open public groups). A
// chain of kept lists is no longer than the number of kept lists.
static OrganizationDataPtr LastRowInside(const OrganizationRowMap& kept, const OrganizationDataPtr& node,
                                         bool withGroups) {
  OrganizationDataPtr x = node;
  for (size_t steps = 0; x && steps <= kept.size(); ++steps) {
    const std::optional<std::string> key = RowKey(x);
    if (!key) return x;
    auto children = kept.find(*key);
    if (children == kept.end() || children->second.empty()) return x;
    const OrganizationDataPtr& y = children->second.back();
    const bool open = IsOpenDepartment(y) || (withGroups && IsOpenGroup(y));
    if (!open || y == x) return y;
    x = y;
  }
  return x;
}

OrganizationDataPtr OrganizationModel::lastRowInDepartment(const State& st, const OrganizationDataPtr& department) {
  return LastRowInside(st.organizationDictionary, department, false);
}

OrganizationDataPtr OrganizationModel::getLastOrganizationDataInDepartment(const OrganizationDataPtr& department) const {
  std::lock_guard<std::mutex> guard(stateLock_);
  return lastRowInDepartment(st_, department);
}

// ---- expand and collapse

// The shown node a view's row stands for: the view holds copies, so the
// node is matched by its kind and key (at the given row first, else the
// first shown row with that key); a row not shown is taken as it comes.
std::pair<OrganizationDataPtr, int64_t> OrganizationModel::shownNode(const OrganizationDataPtr& data,
                                                                     int64_t row) const {
  const std::optional<std::string> key = RowKey(data);
  if (!key) return {data, row};
  const OrganizationRows& current = st_.currentDataArray;
  auto same = [&](const OrganizationDataPtr& r) { return r && r->type == data->type && RowKey(r) == key; };
  if (row >= 0 && row < static_cast<int64_t>(current.size()) && same(current[static_cast<size_t>(row)]))
    return {current[static_cast<size_t>(row)], row};
  auto at = std::find_if(current.begin(), current.end(), same);
  if (at == current.end()) return {data, row};
  return {*at, at - current.begin()};
}

void OrganizationModel::setNodeOpen(const OrganizationDataPtr& node, bool open) {
  if (!node) return;
  write([&](State&) { orgtree::SetRowOpen(node, open); });
}

void OrganizationModel::selectOrganizationData(const OrganizationDataPtr& given, int64_t givenRow) {
  if (!onQueueOrAgain([given, givenRow](OrganizationModel& m) { m.selectOrganizationData(given, givenRow); }))
    return;
  const std::pair<OrganizationDataPtr, int64_t> shown = shownNode(given, givenRow);
  const OrganizationDataPtr& data = shown.first;
  const int64_t row = shown.second;
  setNodeOpen(data, true);
  write([&](State& st) { st.selectRow = row; });
  if (data) {
    const size_t before = st_.currentDataArray.size();
    const int32_t kind = data->type == 3 ? 4 : data->type == 0 ? 1 : data->type;
    addPubicGroupArray(std::nullopt, data->data, kind);
    if (st_.currentDataArray.size() > before) {
      organizationUpdateBlock_.raise();
      return;
    }
  }
  askStoreForChildren(data);
}

void OrganizationModel::askStoreForChildren(const OrganizationDataPtr& data) {
  if (!data) {
    selectDataInOperation(std::monostate{}, 0);
    selectDataInOperation(std::monostate{}, 2);
  }
  const int32_t type = data ? data->type : 0;
  const OrganizationData::Record parent = data ? data->data : OrganizationData::Record{};
  if (type == 3) {
    selectDataInOperation(parent, 4);
  } else if (type == 2) {
    selectDataInOperation(parent, 2);
  } else if (type == 0) {
    selectDataInOperation(parent, 1);
  }
}

void OrganizationModel::deselectOrganizationData(const OrganizationDataPtr& given, int64_t givenRow) {
  if (!onQueueOrAgain([given, givenRow](OrganizationModel& m) { m.deselectOrganizationData(given, givenRow); }))
    return;
  const std::pair<OrganizationDataPtr, int64_t> shown = shownNode(given, givenRow);
  const OrganizationDataPtr& data = shown.first;
  const int64_t row = shown.second;
  const std::optional<std::string> key = RowKey(data);
  if (key) {
    setNodeOpen(data, false);
    write([&](State& st) {
      OrganizationRows& current = st.currentDataArray;
      const int64_t size = static_cast<int64_t>(current.size());
      if (row < 0 || row >= size) return;
      if (data->type == 2) {
        auto domain = data->userDomain();
        if (!domain) return;
        auto top = st.organizationDictionary.find(kDefaultKey);
        const bool lastTopRow = top != st.organizationDictionary.end() && !top->second.empty() &&
                                top->second.back() && orgtree::RecordNiid(top->second.back()->data) == domain->niid;
        // The domain's part: its sub-domains (at any depth) and their
        // departments and department users, up to the list's end for the
        // last top row.
        const int64_t end = lastTopRow ? size : orgtree::DomainPartEnd(current, row, domain);
        MoveRowsToKept(current, row + 1, end - 1, st.organizationDictionary[*key]);
        return;
      }
      auto kept = st.organizationDictionary.find(*key);
      if (kept == st.organizationDictionary.end() || kept->second.empty()) return;
      const OrganizationRows& children = kept->second;
      OrganizationDataPtr endRow = children.back();
      // An open last child takes its own shown rows along (an open public
      // group's too: otherwise its rows would stay behind, under no node).
      if (IsOpenDepartment(endRow) || IsOpenGroup(endRow))
        endRow = LastRowInside(st.organizationDictionary, endRow, true);
      auto at = std::find(current.begin() + row + 1, current.end(), endRow);
      if (at == current.end()) {
        auto department = std::find_if(children.rbegin(), children.rend(),
                                       [](const OrganizationDataPtr& r) { return r && r->type == 3; });
        if (department == children.rend()) return;
        at = std::find(current.begin() + row + 1, current.end(), *department);
        if (at == current.end()) return;
      }
      const int64_t end = at - current.begin();
      MoveRowsToKept(current, row + 1, end, kept->second);
    });
  }
  organizationUpdateBlock_.raise();
}

// ---- entering a node and the path

// Entering a node shows its kept children as the whole list. (Putting
// them back through the insertion after a selected row would show nothing:
// the list is emptied first.)
bool OrganizationModel::showKeptChildren(const OrganizationDataPtr& data) {
  const std::optional<std::string> key = RowKey(data);
  return write([&](State& st) {
    st.currentDataArray.clear();
    if (!key) return false;
    auto kept = st.organizationDictionary.find(*key);
    if (kept == st.organizationDictionary.end() || kept->second.empty()) return false;
    st.currentDataArray = kept->second;
    return true;
  });
}

void OrganizationModel::selectOrganizationData(const OrganizationDataPtr& data) {
  if (!onQueueOrAgain([data](OrganizationModel& m) { m.selectOrganizationData(data); })) return;
  if (showKeptChildren(data)) {
    removeObjectFromParticipantArrayOfMeetingParticipanterModel();
    organizationUpdateBlock_.raise();
    return;
  }
  askStoreForChildren(data);
}

void OrganizationModel::jumpToSubgroupWithOrganizationData(const OrganizationDataPtr& data) {
  if (!onQueueOrAgain([data](OrganizationModel& m) { m.jumpToSubgroupWithOrganizationData(data); })) return;
  if (!data) return;
  write([&](State& st) { st.subgroupArray.push_back(data); });
}

void OrganizationModel::selectFatherOrganizationByIndex(uint64_t index) {
  if (!onQueueOrAgain([index](OrganizationModel& m) { m.selectFatherOrganizationByIndex(index); })) return;
  if (index >= st_.subgroupArray.size()) return;  // only an entry of the path can be gone back to
  const OrganizationDataPtr entry = st_.subgroupArray[index];
  write([&](State& st) { st.subgroupArray.resize(index + 1); });
  showKeptChildren(entry);
  removeObjectFromParticipantArrayOfMeetingParticipanterModel();
  organizationUpdateBlock_.raise();
}

void OrganizationModel::jumpToGlobalSearchDepartment(const DepartmentDataPtr& department) {
  if (!onQueueOrAgain([department](OrganizationModel& m) { m.jumpToGlobalSearchDepartment(department); })) return;
  if (!getOrganizationCacheByLoginAccount()) return;
  if (!st_.organizationDictionary.empty()) {
    removeArrayAllObjects();
    write([](State& st) {
      auto top = st.organizationDictionary.find(kDefaultKey);
      st.currentDataArray = top == st.organizationDictionary.end() ? OrganizationRows{} : top->second;
    });
  } else {
    getOrganizationInfoFromLocalCache();
  }
  if (department) jumpToSubgroupWithOrganizationData(orgtree::MakeRow(3, department));
}

void OrganizationModel::removeObjectFromParticipantArrayOfMeetingParticipanterModel() {}

// ---- user totals

void OrganizationModel::selectUserCountByUserDomainNiid() {
  if (!onQueueOrAgain([](OrganizationModel& m) { m.selectUserCountByUserDomainNiid(); })) return;
  for (size_t i = 0; i < st_.currentDataArray.size(); ++i) {
    const OrganizationDataPtr row = st_.currentDataArray[i];
    if (!row) continue;
    if (row->type == 0) {
      auto group = row->publicGroup();
      if (!group || group->isQueried.value_or(0) != 0) continue;
      write([&](State& st) { st.publicGroupUserCount = group->userCount; });
      selectAllSubPublicGroupsByParentData(group);
      write([&](State& st) {
        group->userCount = st.publicGroupUserCount;
        group->isQueried = 1;
      });
      updatePublicGroupInOperation(group);
    } else if (row->type == 2) {
      auto domain = row->userDomain();
      if (!domain || domain->isQueried.value_or(0) != 0) continue;
      write([&](State& st) { st.domainUserCount = domain->userCount; });
      selectAllSubDomainsByParentData(domain);
      write([&](State& st) {
        domain->userCount = st.domainUserCount;
        domain->isQueried = 1;
      });
      updateUserDomainInOperation(domain);
    } else if (row->type == 3) {
      auto department = row->department();
      if (!department || department->isQueried.value_or(0) != 0) continue;
      write([&](State& st) { st.departmentUserCount = department->userCount; });
      selectAllSubDepartmentsByParentData(department);
      write([&](State& st) {
        department->userCount = st.departmentUserCount;
        department->isQueried = 1;
      });
      updateDepartmentInOperation(department);
    }
  }
}

// The walks read the store on the calling thread, level by level; a node
// met twice (a loop in the platform's parent links) is counted once.

void OrganizationModel::selectAllSubDomainsByParentData(const UserDomainDataPtr& domain) {
  if (!onQueueOrAgain([domain](OrganizationModel& m) { m.selectAllSubDomainsByParentData(domain); })) return;
  if (!domain) return;
  const uint64_t sum = orgtree::SubDomainsUserCount(*domain);
  write([&](State& st) { st.domainUserCount += sum; });
}

void OrganizationModel::selectAllSubDepartmentsByParentData(const DepartmentDataPtr& department) {
  if (!onQueueOrAgain([department](OrganizationModel& m) { m.selectAllSubDepartmentsByParentData(department); }))
    return;
  if (!department) return;
  const uint64_t sum = orgtree::SubDepartmentsUserCount(*department);
  write([&](State& st) { st.departmentUserCount += sum; });
}

void OrganizationModel::selectAllSubPublicGroupsByParentData(const PublicGroupDataPtr& group) {
  if (!onQueueOrAgain([group](OrganizationModel& m) { m.selectAllSubPublicGroupsByParentData(group); })) return;
  if (!group) return;
  const uint64_t sum = orgtree::SubPublicGroupsUserCount(*group);
  write([&](State& st) { st.publicGroupUserCount += sum; });
}

}  // namespace orb
