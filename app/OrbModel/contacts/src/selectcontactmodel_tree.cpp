// SelectContactModel: expanding and collapsing a node of the picker's
// organization list. A node's children come from the tree cache when the
// node was shown before (a collapse keeps exactly the rows that were shown
// below it, nested expansions included), else from the store.
//
// The window passes the rows of the snapshot it shows (copies): the model
// works on its own row at that index (or the row of the same node), and
// keeps the node's open state itself.

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "orb/contacts/selectcontactmodel.h"
#include "orgtree_helpers.h"

namespace orb {

namespace selectcontactmodel_tree_local {

// The key of a node's kept rows (types 0 to 4), else nothing.
std::optional<std::string> rowKey(const OrganizationDataPtr& row) {
  if (!row) return std::nullopt;
  switch (row->type) {
    case 0:
    case 1:
    case 2: {
      OptText niid = orgtree::RecordNiid(row->data);
      if (!niid || niid->empty()) return std::nullopt;
      return *niid;
    }
    case 3:
    case 4:
      return orgtree::DepartmentKey(row->data);
    default:
      return std::nullopt;
  }
}

bool sameNode(const OrganizationDataPtr& a, const OrganizationDataPtr& b) {
  if (!a || !b || a->type != b->type) return false;
  if (a == b) return true;
  const auto ka = rowKey(a);
  if (!ka || ka != rowKey(b)) return false;
  // Two users of one department share its key: tell them by niid.
  if (a->type == 4) return orgtree::RecordNiid(a->data) == orgtree::RecordNiid(b->data);
  return true;
}

// Moves rows [from, to] of the shown list into a new kept list under the
// key (the kept lists stay as they were when no row moves).
void moveRowsToKept(std::vector<OrganizationDataPtr>& current, int64_t from, int64_t to,
                    std::map<std::string, std::vector<OrganizationDataPtr>>& kept, const std::string& key) {
  const int64_t size = static_cast<int64_t>(current.size());
  from = std::clamp<int64_t>(from, 0, size);
  to = std::clamp<int64_t>(to, -1, size - 1);
  if (from > to) return;
  kept[key].assign(current.begin() + from, current.begin() + to + 1);
  current.erase(current.begin() + from, current.begin() + to + 1);
}

}  // namespace selectcontactmodel_tree_local

OrganizationDataPtr SelectContactModel::ownRow(const OrganizationDataPtr& row, int64_t index) const {
  namespace local = selectcontactmodel_tree_local;
  if (!row) return nullptr;
  const auto& current = pk_.currentDataArray;
  if (index >= 0 && index < static_cast<int64_t>(current.size()) &&
      local::sameNode(current[static_cast<size_t>(index)], row))
    return current[static_cast<size_t>(index)];
  for (const OrganizationDataPtr& r : current) {
    if (local::sameNode(r, row)) return r;
  }
  return nullptr;
}

// ---------------------------------------------------------------- expand

void SelectContactModel::selectOrganizationData(OrganizationDataPtr data, int64_t row) {
  onPickerQueue([data = std::move(data), row](SelectContactModel& m) {
    m.pk_.selectRow = row;
    if (!data) {
      // The top level from the store: the public groups, then the domains.
      m.selectDataInOperation(OrganizationData::Record{}, 0);
      m.selectDataInOperation(OrganizationData::Record{}, 2);
      return;
    }
    OrganizationDataPtr own = m.ownRow(data, row);
    if (own) {
      const auto& current = m.pk_.currentDataArray;
      m.pk_.selectRow = std::find(current.begin(), current.end(), own) - current.begin();
    } else {
      own = pickerRowCopy(data);  // a node that is not shown: its children go after the row given
    }
    if (own->type < 0 || own->type > 4) {
      m.publish();  // no node of the tree: nothing below it
      return;
    }
    orgtree::SetRowOpen(own, true);
    const size_t before = m.pk_.currentDataArray.size();
    const int32_t kind = own->type == 0 ? 1 : own->type == 3 ? 4 : own->type;
    m.addPubicGroupArray({}, own->data, kind);
    if (m.pk_.currentDataArray.size() > before) {
      m.raiseContactsUpdate();
      return;
    }
    switch (own->type) {
      case 3:
        m.selectDataInOperation(own->data, 4);
        break;
      case 2:
        m.selectDataInOperation(own->data, 2);
        break;
      case 0:
        m.selectDataInOperation(own->data, 1);
        break;
      default:
        m.publish();
        break;
    }
  });
}

// ---------------------------------------------------------------- collapse

void SelectContactModel::deselectOrganizationData(OrganizationDataPtr data, int64_t row) {
  onPickerQueue([data = std::move(data), row](SelectContactModel& m) {
    OrganizationDataPtr own = m.ownRow(data, row);
    if (own) {
      orgtree::SetRowOpen(own, false);
      const auto& current = m.pk_.currentDataArray;
      m.collapseRows(own, std::find(current.begin(), current.end(), own) - current.begin());
    }
    m.raiseContactsUpdate();
  });
}

void SelectContactModel::collapseRows(const OrganizationDataPtr& row, int64_t index) {
  namespace local = selectcontactmodel_tree_local;
  const std::optional<std::string> key = local::rowKey(row);
  if (!key) return;
  std::vector<OrganizationDataPtr>& current = pk_.currentDataArray;
  const int64_t size = static_cast<int64_t>(current.size());
  if (index < 0 || index >= size) return;

  if (row->type == 2) {
    auto domain = row->userDomain();
    if (!domain) return;
    auto top = pk_.organizationDictionary.find("Default");
    const bool lastTopRow = top != pk_.organizationDictionary.end() && !top->second.empty() && top->second.back() &&
                            orgtree::RecordNiid(top->second.back()->data) == domain->niid;
    int64_t end = -1;  // the first row after the domain's part
    if (lastTopRow) {
      end = size;
    } else {
      const std::string parent = domain->parentNiid.value_or(std::string());
      for (int64_t i = index + 1; i < size && end < 0; ++i) {
        const OrganizationDataPtr& r = current[static_cast<size_t>(i)];
        if (!r) continue;
        if (r->type == 2) {
          auto d = r->userDomain();
          if (d && d->parentNiid.value_or(std::string()) == parent) end = i;
        } else if (r->type == 3) {
          auto d = r->department();
          if (d && d->parentDepartmentId == 0 && d->userDomainNiid.value_or(std::string()) == parent) end = i;
        }
      }
      // Nothing marks the end: the part is what belongs to the domain.
      if (end < 0) end = orgtree::DomainPartEnd(current, index, domain);
    }
    local::moveRowsToKept(current, index + 1, end - 1, pk_.organizationDictionary, *key);
    return;
  }

  auto kept = pk_.organizationDictionary.find(*key);
  if (kept == pk_.organizationDictionary.end() || kept->second.empty()) return;
  const std::vector<OrganizationDataPtr>& children = kept->second;
  OrganizationDataPtr last = children.back();
  // An open last child takes the rows shown below it along: an open
  // department's, and an open public group's (they would otherwise stay
  // behind, under no node).
  for (size_t steps = 0; (orgtree::IsOpenDepartmentRow(last) || orgtree::IsOpenGroupRow(last)) && steps <= pk_.organizationDictionary.size(); ++steps) {
    const std::optional<std::string> lastKey = local::rowKey(last);
    auto below = lastKey ? pk_.organizationDictionary.find(*lastKey) : pk_.organizationDictionary.end();
    if (below == pk_.organizationDictionary.end() || below->second.empty() || below->second.back() == last) break;
    last = below->second.back();
  }
  auto at = std::find(current.begin() + index + 1, current.end(), last);
  if (at == current.end()) {
    auto department = std::find_if(children.rbegin(), children.rend(),
                                   [](const OrganizationDataPtr& r) { return r && r->type == 3; });
    if (department == children.rend()) return;
    at = std::find(current.begin() + index + 1, current.end(), *department);
    if (at == current.end()) return;
  }
  local::moveRowsToKept(current, index + 1, at - current.begin(), pk_.organizationDictionary, *key);
}

}  // namespace orb
