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

bool IsOpenDepartment(const OrganizationDataPtr& row) {
  if (!row || row->type != 3) return false;
  auto d = row->department();
  return d && d->isOpen;
}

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

OrganizationDataPtr OrganizationModel::lastRowInDepartment(const State& st, const OrganizationDataPtr& department) {
  // The walk follows the open departments down; a chain of kept lists can
  // be no longer than the number of kept lists.
  OrganizationDataPtr x = department;
  for (size_t steps = 0; x && steps <= st.organizationDictionary.size(); ++steps) {
    const std::optional<std::string> key = RowKey(x);
    if (!key) return x;
    auto kept = st.organizationDictionary.find(*key);
    if (kept == st.organizationDictionary.end() || kept->second.empty()) return x;
    const OrganizationDataPtr& y = kept->second.back();
    if (!IsOpenDepartment(y) || y == x) return y;
    x = y;
  }
  return x;
}

OrganizationDataPtr OrganizationModel::getLastOrganizationDataInDepartment(const OrganizationDataPtr& department) const {
  std::lock_guard<std::mutex> guard(stateLock_);
  return lastRowInDepartment(st_, department);
}

// ---- expand and collapse

void OrganizationModel::selectOrganizationData(const OrganizationDataPtr& data, int64_t row) {
  if (!onQueueOrAgain([data, row](OrganizationModel& m) { m.selectOrganizationData(data, row); })) return;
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

void OrganizationModel::deselectOrganizationData(const OrganizationDataPtr& data, int64_t row) {
  if (!onQueueOrAgain([data, row](OrganizationModel& m) { m.deselectOrganizationData(data, row); })) return;
  const std::optional<std::string> key = RowKey(data);
  if (key) {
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
        int64_t end = size;  // the first row after the domain's part
        if (!lastTopRow) {
          // The domain's part: its sub-domains (at any depth) and their
          // departments and department users; it ends before the first row
          // outside that ancestry, or at the list's end.
          std::set<std::string> inside{domain->niid.value_or(std::string())};
          for (int64_t i = row + 1; i < size; ++i) {
            const OrganizationDataPtr& r = current[static_cast<size_t>(i)];
            bool belongs = false;
            if (r && r->type == 2) {
              auto d = r->userDomain();
              if (d && inside.count(d->parentNiid.value_or(std::string())) != 0) {
                inside.insert(d->niid.value_or(std::string()));
                belongs = true;
              }
            } else if (r && r->type == 3) {
              auto d = r->department();
              belongs = d && inside.count(d->userDomainNiid.value_or(std::string())) != 0;
            } else if (r && r->type == 4) {
              auto u = r->user();
              belongs = u && inside.count(u->userDomainNiid.value_or(std::string())) != 0;
            }
            if (!belongs) {
              end = i;
              break;
            }
          }
        }
        MoveRowsToKept(current, row + 1, end - 1, st.organizationDictionary[*key]);
        return;
      }
      auto kept = st.organizationDictionary.find(*key);
      if (kept == st.organizationDictionary.end() || kept->second.empty()) return;
      const OrganizationRows& children = kept->second;
      OrganizationDataPtr endRow = children.back();
      if (IsOpenDepartment(endRow)) endRow = lastRowInDepartment(st, endRow);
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
  uint64_t sum = 0;
  std::set<std::string> seen{domain->niid.value_or(std::string())};
  std::vector<OptText> parents{domain->niid};
  while (!parents.empty()) {
    const OptText parent = parents.back();
    parents.pop_back();
    auto children = UserDomainEntityController::selectUserDomainByParentNiid(parent);
    if (!children) continue;
    for (const UserDomainData& child : *children) {
      if (!seen.insert(child.niid.value_or(std::string())).second) continue;
      sum += child.userCount;
      parents.push_back(child.niid);
    }
  }
  write([&](State& st) { st.domainUserCount += sum; });
}

void OrganizationModel::selectAllSubDepartmentsByParentData(const DepartmentDataPtr& department) {
  if (!onQueueOrAgain([department](OrganizationModel& m) { m.selectAllSubDepartmentsByParentData(department); }))
    return;
  if (!department) return;
  uint64_t sum = 0;
  std::set<uint64_t> seen{department->departmentId};
  std::vector<uint64_t> parents{department->departmentId};
  while (!parents.empty()) {
    const uint64_t parent = parents.back();
    parents.pop_back();
    auto children = DepartmentEntityController::selectDepartmentByParentId(parent, department->userDomainNiid);
    if (!children) continue;
    for (const DepartmentData& child : *children) {
      if (!seen.insert(child.departmentId).second) continue;
      sum += child.userCount;
      parents.push_back(child.departmentId);
    }
  }
  write([&](State& st) { st.departmentUserCount += sum; });
}

void OrganizationModel::selectAllSubPublicGroupsByParentData(const PublicGroupDataPtr& group) {
  if (!onQueueOrAgain([group](OrganizationModel& m) { m.selectAllSubPublicGroupsByParentData(group); })) return;
  if (!group) return;
  uint64_t sum = 0;
  std::set<std::string> seen{group->niid.value_or(std::string())};
  std::vector<OptText> parents{group->niid};
  while (!parents.empty()) {
    const OptText parent = parents.back();
    parents.pop_back();
    auto children = PublicGroupEntityController::selectPublicGroupByParentNiid(parent);
    if (!children) continue;
    for (const PublicGroupData& child : *children) {
      if (!seen.insert(child.niid.value_or(std::string())).second) continue;
      sum += child.userCount;
      parents.push_back(child.niid);
    }
  }
  write([&](State& st) { st.publicGroupUserCount += sum; });
}

}  // namespace orb
