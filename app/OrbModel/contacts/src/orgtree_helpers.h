#pragma once
// Small helpers of the organization model's records, tree, presence and
// search code: the leaf texts of departments, the children keys of the
// tree, the image check of a fetched portrait and the store records a
// ContactOperation carries. (The library's general helpers, field texts
// among them, are contactsmodel_internal.h's.)

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "orb/contacts/contactrecords.h"
#include "orb/modeldata.h"
#include "orb/store/contactoperation.h"
#include "orb/store/orgstore.h"

namespace orb::orgtree {

// The search sections' titles: the users (and chat rooms) found, the
// departments found.
inline constexpr const char* kUsersSection = "联系人";
inline constexpr const char* kDepartmentsSection = "部门";

// The platform's leaf text as a flag: after blanks, a sign and leading
// zeros, "Y", "y", "T", "t" or a digit 1 to 9.
inline bool LeafFlag(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r' ||
                             text[i] == '\v' || text[i] == '\f'))
    ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  while (i < text.size() && text[i] == '0') ++i;
  if (i >= text.size()) return false;
  const char c = text[i];
  return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

// The bytes start as a JPEG, PNG or GIF picture does.
inline bool LooksLikeImage(const Bytes& b) {
  static const uint8_t kPng[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (b.size() >= 4 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return true;
  if (b.size() >= sizeof kPng && std::memcmp(b.data(), kPng, sizeof kPng) == 0) return true;
  if (b.size() >= 6 && (std::memcmp(b.data(), "GIF87a", 6) == 0 || std::memcmp(b.data(), "GIF89a", 6) == 0))
    return true;
  return false;
}

// The record a row or a parent holds, by kind (null when it holds another).
template <class P>
P RecordAs(const OrganizationData::Record& r) {
  const P* p = std::get_if<P>(&r);
  return p ? *p : nullptr;
}

// A node's own fields, whatever its kind (empty / 0 when it has none).
inline OptText RecordNiid(const OrganizationData::Record& r) {
  if (auto g = RecordAs<PublicGroupDataPtr>(r)) return g->niid;
  if (auto d = RecordAs<UserDomainDataPtr>(r)) return d->niid;
  if (auto u = RecordAs<OrganizationUserDataPtr>(r)) return u->niid;
  if (auto p = RecordAs<DepartmentDataPtr>(r)) return p->niid;
  return std::nullopt;
}
inline uint64_t RecordLeadingNumber(const OrganizationData::Record& r) {
  if (auto g = RecordAs<PublicGroupDataPtr>(r)) return g->leadingNumber;
  if (auto d = RecordAs<UserDomainDataPtr>(r)) return d->leadingNumber;
  if (auto u = RecordAs<OrganizationUserDataPtr>(r)) return u->leadingNumber;
  if (auto p = RecordAs<DepartmentDataPtr>(r)) return p->leadingNumber;
  return 0;
}
inline void SetRecordLeadingNumber(const OrganizationData::Record& r, uint64_t n) {
  if (auto g = RecordAs<PublicGroupDataPtr>(r)) g->leadingNumber = n;
  if (auto d = RecordAs<UserDomainDataPtr>(r)) d->leadingNumber = n;
  if (auto u = RecordAs<OrganizationUserDataPtr>(r)) u->leadingNumber = n;
  if (auto p = RecordAs<DepartmentDataPtr>(r)) p->leadingNumber = n;
}
inline std::string RecordName(const OrganizationData::Record& r) {
  OptText name;
  if (auto g = RecordAs<PublicGroupDataPtr>(r)) name = g->name;
  if (auto d = RecordAs<UserDomainDataPtr>(r)) name = d->name;
  if (auto u = RecordAs<OrganizationUserDataPtr>(r)) name = u->name;
  if (auto p = RecordAs<DepartmentDataPtr>(r)) name = p->name;
  return name.value_or(std::string());
}
inline std::string RecordParentName(const OrganizationData::Record& r) {
  if (auto p = RecordAs<DepartmentDataPtr>(r)) return p->parentName.value_or(std::string());
  return {};
}

// A department's key in memory: the user domain's id and the department
// number with a separator between them that no id holds, so that ids of any
// length never meet ("ab1" with 23 is not "ab12" with 3) and no key of a
// department equals a domain's or a group's id.
inline constexpr char kDepartmentKeySeparator = '\x1f';
inline std::string DepartmentKey(std::string_view userDomainNiid, std::string_view departmentId) {
  std::string key(userDomainNiid);
  key += kDepartmentKeySeparator;
  key += departmentId;
  return key;
}
inline std::string DepartmentKey(std::string_view userDomainNiid, uint64_t departmentId) {
  return DepartmentKey(userDomainNiid, std::to_string(departmentId));
}

// The department key of a department or a department's user ("Default" for
// any other record).
inline std::string DepartmentKey(const OrganizationData::Record& r) {
  if (auto p = RecordAs<DepartmentDataPtr>(r)) return DepartmentKey(p->userDomainNiid.value_or(std::string()), p->departmentId);
  if (auto u = RecordAs<OrganizationUserDataPtr>(r))
    return DepartmentKey(u->userDomainNiid.value_or(std::string()), u->departmentId);
  return "Default";
}

// The key the children of type `type` of the parent are kept under.
inline std::string ChildrenKey(const OrganizationData::Record& parent, int32_t type) {
  if (type == 0 || type == 1 || type == 2) {
    OptText niid = RecordNiid(parent);
    return niid && !niid->empty() ? *niid : std::string("Default");
  }
  if (type == 3 || type == 4) return DepartmentKey(parent);
  return "Default";
}

// The store record a ContactOperation carries for a node (none for a
// chat room or nothing).
inline OrganizationRecord StoreRecordOf(const OrganizationData::Record& r) {
  if (auto g = RecordAs<PublicGroupDataPtr>(r)) return *g;
  if (auto d = RecordAs<UserDomainDataPtr>(r)) return *d;
  if (auto u = RecordAs<OrganizationUserDataPtr>(r)) return *u;
  if (auto p = RecordAs<DepartmentDataPtr>(r)) return *p;
  return std::monostate{};
}

// A new row of the type holding the record.
inline OrganizationDataPtr MakeRow(int32_t type, OrganizationData::Record data) {
  auto row = std::make_shared<OrganizationData>();
  row->type = type;
  row->data = std::move(data);
  return row;
}

// A deep copy of a row: its own record, so a later change of the model's
// record does not reach it (chat rooms are never changed in place and stay
// shared). A copy has a new identity: match it by its ids, not its address.
template <class P>
std::shared_ptr<typename P::element_type> CopyRecord(const P& p) {
  return p ? std::make_shared<typename P::element_type>(*p) : nullptr;
}
inline OrganizationDataPtr CopyRow(const OrganizationDataPtr& row) {
  if (!row) return nullptr;
  auto copy = std::make_shared<OrganizationData>();
  copy->type = row->type;
  std::visit(
      [&copy](const auto& record) {
        using R = std::decay_t<decltype(record)>;
        if constexpr (std::is_same_v<R, std::monostate> || std::is_same_v<R, ChatroomDataCPtr>) {
          copy->data = record;
        } else {
          copy->data = CopyRecord(record);
        }
      },
      row->data);
  return copy;
}
inline std::vector<OrganizationDataPtr> CopyRows(const std::vector<OrganizationDataPtr>& rows) {
  std::vector<OrganizationDataPtr> copies;
  copies.reserve(rows.size());
  for (const OrganizationDataPtr& row : rows) copies.push_back(CopyRow(row));
  return copies;
}

// The JID of a user row (types 1 and 4), else null.
inline const OptText* UserRowJid(const OrganizationDataPtr& row) {
  if (!row || (row->type != 1 && row->type != 4)) return nullptr;
  const auto* u = std::get_if<OrganizationUserDataPtr>(&row->data);
  return u && *u ? &(*u)->jid : nullptr;
}

// ---- the tree's steps shared by the organization model and the picker

// Sets a node row's open flag (group, domain or department; the caller
// holds what guards the record).
inline void SetRowOpen(const OrganizationDataPtr& row, bool open) {
  if (!row) return;
  if (auto g = row->publicGroup()) g->isOpen = open;
  if (auto d = row->userDomain()) d->isOpen = open;
  if (auto d = row->department()) d->isOpen = open;
}
// An open department row / an open public group row.
inline bool IsOpenDepartmentRow(const OrganizationDataPtr& row) {
  if (!row || row->type != 3) return false;
  auto d = row->department();
  return d && d->isOpen;
}
inline bool IsOpenGroupRow(const OrganizationDataPtr& row) {
  if (!row || row->type != 0) return false;
  auto g = row->publicGroup();
  return g && g->isOpen;
}

// The first row after the shown part of the domain at `row`, by ancestry:
// its sub-domains at any depth with their departments and department
// users; the list's end when nothing else follows.
inline int64_t DomainPartEnd(const std::vector<OrganizationDataPtr>& current, int64_t row,
                             const UserDomainDataPtr& domain) {
  const int64_t size = static_cast<int64_t>(current.size());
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
    if (!belongs) return i;
  }
  return size;
}

// The users of a node's stored sub-tree (its own count aside): the store
// read level by level on the calling thread; a node met twice (a loop in
// the platform's parent links) is counted once.
inline uint64_t SubDomainsUserCount(const UserDomainData& domain) {
  uint64_t sum = 0;
  std::set<std::string> seen{domain.niid.value_or(std::string())};
  std::vector<OptText> parents{domain.niid};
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
  return sum;
}
inline uint64_t SubDepartmentsUserCount(const DepartmentData& department) {
  uint64_t sum = 0;
  std::set<uint64_t> seen{department.departmentId};
  std::vector<uint64_t> parents{department.departmentId};
  while (!parents.empty()) {
    const uint64_t parent = parents.back();
    parents.pop_back();
    auto children = DepartmentEntityController::selectDepartmentByParentId(parent, department.userDomainNiid);
    if (!children) continue;
    for (const DepartmentData& child : *children) {
      if (!seen.insert(child.departmentId).second) continue;
      sum += child.userCount;
      parents.push_back(child.departmentId);
    }
  }
  return sum;
}
inline uint64_t SubPublicGroupsUserCount(const PublicGroupData& group) {
  uint64_t sum = 0;
  std::set<std::string> seen{group.niid.value_or(std::string())};
  std::vector<OptText> parents{group.niid};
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
  return sum;
}

}  // namespace orb::orgtree
