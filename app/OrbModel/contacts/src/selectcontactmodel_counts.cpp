// SelectContactModel: the entries made for organization users, the bulk
// selection of a department or public-group sub-tree from the store, the
// selected-user counts per department (carried up to the domain's root) and
// per public group, the refresh of a shown node and the rule of who may be
// ticked. Everything here runs on the model's queue.

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "contactsmodel_internal.h"
#include "mtapi/apistruct_structim.h"
#include "mtapi/apistruct_structrest.h"
#include "mtc/ctrl/imctrl.h"
#include "orb/modelhelpers.h"
#include "orb/contacts/selectcontactmodel.h"
#include "orb/orbmodel.h"
#include "orb/store/contactoperation.h"
#include "orgtree_helpers.h"

namespace orb {

namespace selectcontactcounts_local {

// Absent text and empty text give the same map key, so a user without a niid can be looked up
// without opening an empty optional.
std::string textOf(const OptText& t) { return t.value_or(std::string()); }

// Presence values that keep a user out of a bulk selection.
constexpr uint64_t kStateInConference = 3;
// Both presence values are tested in takeDepartmentUsers; takePublicGroupUsers does not look at
// the state.
constexpr uint64_t kStateDoNotDisturb = 4;

// A path walk deeper than this is a broken child set.
constexpr size_t kMaxPathDepth = 4096;

// The ids of a scratch list as the store's department numbers (a text that
// is no number is left out).
std::vector<uint64_t> departmentNumbers(const std::vector<std::string>& ids) {
  std::vector<uint64_t> out;
  out.reserve(ids.size());
  for (const std::string& id : ids) {
    // The digit test has to come before the conversion: std::stoull would accept "-1" (wrapped to
    // a huge number) and "12ab" (read as 12). Twenty characters is the length of the largest
    // uint64_t; a twenty-digit text above that value still passes here, makes std::stoull throw
    // and is dropped by the catch.
    if (id.empty() || id.size() > 20 || !std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    try {
      out.push_back(std::stoull(id));
    } catch (...) {
    }
  }
  return out;
}

// Looks up without inserting and tells a missing key from a stored 0, since both return 0: a node
// may be ticked on a stored count but not on a missing one.
int64_t countOf(const PickerCountMap& counts, const std::string& key, bool* found) {
  auto it = counts.find(key);
  *found = it != counts.end();
  return *found ? it->second : 0;
}

// A negative tally is shown as 0; cast directly, -1 would become the largest uint64_t.
uint64_t shownCount(int64_t count) { return count > 0 ? static_cast<uint64_t>(count) : 0; }

}  // namespace selectcontactcounts_local

// ---------------------------------------------------------------- entries

void SelectContactModel::selectedContactArrayAddWithOrganizationUserData(const OrganizationUserDataPtr& user) {
  if (!user) return;
  auto entry = std::make_shared<SelectedContactData>();
  entry->organizationUserData = user;
  entry->contactData = contactDataOfOrganizationUser(*user, false);
  // The list and the dictionary share one entry object, which lets the delete by user find the
  // list position by pointer. The list must take its copy first, because the next line moves the
  // pointer away. A niid already in the dictionary would be replaced there but stand twice in the
  // list, so the bulk selection tests for it before adding.
  pk_.selectedContactArray.push_back(entry);
  pk_.selectedContactDictionary[selectcontactcounts_local::textOf(user->niid)] = std::move(entry);
}

void SelectContactModel::selectedContactArrayDeleteWithOrganizationUserData(const OrganizationUserDataPtr& user) {
  if (!user) return;
  auto it = pk_.selectedContactDictionary.find(selectcontactcounts_local::textOf(user->niid));
  if (it == pk_.selectedContactDictionary.end()) return;
  // The pointer is copied before the erase destroys the map's own, and then serves as the search
  // key in the list. The department and group counts are not changed here.
  const SelectedContactDataPtr entry = it->second;
  pk_.selectedContactDictionary.erase(it);
  auto& list = pk_.selectedContactArray;
  auto pos = std::find(list.begin(), list.end(), entry);
  if (pos != list.end()) list.erase(pos);
}

void SelectContactModel::selectedContactArrayDeleteWithOrganizationDepartmentData(const DepartmentDataPtr& department) {
  if (!department) return;
  // departmentIdArray is shared scratch space: it is emptied, seeded with the department's own id
  // so that its direct users go too, and read back after the sub-department walk.
  pk_.departmentIdArray.clear();
  pk_.departmentIdArray.push_back(std::to_string(department->departmentId));
  selectAllSubDepartmentsByParentDepartmentId(department->departmentId, department->userDomainNiid.value_or(""));
  const std::set<std::string> ids(pk_.departmentIdArray.begin(), pk_.departmentIdArray.end());
  const std::string domain = selectcontactcounts_local::textOf(department->userDomainNiid);
  auto& list = pk_.selectedContactArray;
  // Runs from the end, so that an erase shifts just the entries already visited. For three entries
  // i takes 2, 1, 0; for an empty list the test fails before any access.
  for (size_t i = list.size(); i-- > 0;) {
    const SelectedContactDataPtr& entry = list[i];
    const OrganizationUserDataPtr user = entry ? entry->organizationUserData : nullptr;
    // Department numbers are compared within one domain, so a user with an equal number in another
    // domain stays selected. Entries without organization data, such as the self entry, stay as
    // well.
    if (!user || !user->userDomainNiid || *user->userDomainNiid != domain) continue;
    if (ids.count(std::to_string(user->departmentId)) == 0) continue;
    // entry is a reference into the list, so it has to be used before the erase below shifts or
    // destroys what it refers to.
    forgetSelectedEntry(entry);
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
  }
  // Drops the counts of the department and of the ids gathered under it; the counts of the
  // departments above are not touched here.
  for (const std::string& id : ids) pk_.selectedDepartmentCountDictionary.erase(orgtree::DepartmentKey(domain, id));
  pk_.departmentIdArray.clear();
}

void SelectContactModel::selectedContactArrayDeleteWithPublicGroupData(const PublicGroupDataPtr& group) {
  if (!group) return;
  const std::string niid = selectcontactcounts_local::textOf(group->niid);
  pk_.publicGroupNiidArray.clear();
  pk_.publicGroupNiidArray.push_back(niid);
  // Follows the same steps as the removal of a department, but a group's niid alone identifies it,
  // so no domain is compared.
  selectAllSubPublicGroupsByParentNiid(niid);
  const std::set<std::string> groups(pk_.publicGroupNiidArray.begin(), pk_.publicGroupNiidArray.end());
  auto& list = pk_.selectedContactArray;
  for (size_t i = list.size(); i-- > 0;) {
    const SelectedContactDataPtr& entry = list[i];
    const OrganizationUserDataPtr user = entry ? entry->organizationUserData : nullptr;
    if (!user || !user->groupNiid || groups.count(*user->groupNiid) == 0) continue;
    forgetSelectedEntry(entry);
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
  }
  // Erasing the key differs from storing 0: a group with a userCount of 0 would be shown as
  // selected on a stored 0, but not on a missing key.
  for (const std::string& g : groups) pk_.selectedPublicGroupCountDictionary.erase(g);
  pk_.publicGroupNiidArray.clear();
}

// ---------------------------------------------------------------- bulk selection

void SelectContactModel::selectAllUserByDepartmentInOperation(const DepartmentDataPtr& department) {
  // The caller must have filled departmentIdArray beforehand: the department's own id is not added
  // here, and the list as it stands becomes the operation's id list.
  if (!department) return;
  auto op = std::make_shared<ContactOperation>();
  op->operationType = kSelectUserByDepartmentIdArray;
  op->organizationData = *department;
  // The operation reads its own copy: the scratch list is free again at once.
  op->departmentIdArray = selectcontactcounts_local::departmentNumbers(pk_.departmentIdArray);
  pk_.departmentIdArray.clear();
  // The completion holds the operation (the store lets go of it before the
  // completion runs; the block is cleared after it ran), the picker weakly.
  std::weak_ptr<SelectContactModel> weak = weakPicker();
  DepartmentDataPtr node = department;
  op->setCompletionBlock([op, weak, node] {
    auto self = weak.lock();
    if (!self) return;
    const auto* found = op->selected<OrganizationUserData>();
    // An absent or empty result ends here, with no count changed and no update raised.
    if (found == nullptr || found->empty()) return;
    // The users are copied into the queued task, which therefore does not depend on the
    // operation's result, and are taken over on the picker's queue, where the selection state may
    // be changed.
    self->onPickerQueue([node, users = *found](SelectContactModel& m) { m.takeDepartmentUsers(*node, users); });
  });
  // Started last, once the id list and the completion block are in place.
  op->startOperation();
}

void SelectContactModel::takeDepartmentUsers(const DepartmentData& department,
                                             const std::vector<OrganizationUserData>& users) {
  const std::string domain = selectcontactcounts_local::textOf(department.userDomainNiid);
  // Keyed by the department each user belongs to, not by the one that was picked, so that the
  // levels of the sub-tree can be given their own shares afterwards.
  std::map<std::string, int64_t> tallies;
  bool limitReached = false;
  for (const OrganizationUserData& u : users) {
    // Somebody already in the dictionary is passed over without a tally, so picking the same
    // branch again does not add them to the parents' counts twice.
    if (pk_.selectedContactDictionary.count(selectcontactcounts_local::textOf(u.niid)) > 0) continue;
    if (u.e164 && pk_.existMemberJidSet.count(*u.e164) > 0) continue;
    if (u.state == selectcontactcounts_local::kStateDoNotDisturb ||
        u.state == selectcontactcounts_local::kStateInConference)
      continue;
    // Reached before by another road (a contact handed over, the user's own
    // entry, another branch): one person, one entry, counted in this branch.
    if (takeAsAlreadyChosen(u)) {
      tallies[std::to_string(u.departmentId)] += 1;
      continue;
    }
    // With a limit of 192, 190 entries and five new users, two are added, the third finds 192
    // entries and ends the loop. The tallies made up to then are still booked below. People who
    // already have an entry are handled before this test, as they need no new place.
    if (pk_.selectedContactArray.size() >= pk_.maxSelectContactCount) {
      limitReached = true;
      break;
    }
    selectedContactArrayAddWithOrganizationUserData(std::make_shared<OrganizationUserData>(u));
    tallies[std::to_string(u.departmentId)] += 1;
  }
  const std::string top = std::to_string(department.departmentId);
  int64_t total = 0;
  // Example: 10 is picked, 20 lies under it and 30 under 20, with two users taken in 20 and one in
  // 30. The first tally adds 2 to 20 and 2 to 10; the second adds 1 to 30, then 1 to 20 and 1 to
  // 10. That leaves 30 at 1, 20 at 3 and 10 at 3, which is also the total.
  for (const auto& [id, tally] : tallies) {
    updateDepartmentSelectedCount(tally, domain, id);
    updateAllDepartmentSelectedCount(tally, domain, top, id);
    total += tally;
  }
  // The loop above stops at the picked department, so its parent and the levels over it receive
  // the whole total here, in one step.
  updateParentDepartmentSelectedCount(total, domain, std::to_string(department.parentDepartmentId));
  pk_.selectedDepartmentCountDictionary[orgtree::DepartmentKey(domain, top)] = total;
  // Raised even when nobody was added, so that a full list is still reported through limitReached.
  raiseSelectedContactUpdate(true, limitReached);
}

void SelectContactModel::selectAllUserByPublicGroupInOperation(const PublicGroupDataPtr& group) {
  if (!group) return;
  auto op = std::make_shared<ContactOperation>();
  op->operationType = kSelectUserByPublicGroupNiidArray;
  op->organizationData = *group;
  // The niids are copied and the scratch list is emptied at once, so a later selection can refill
  // it while this operation is still running.
  op->publicGroupNiidArray.assign(pk_.publicGroupNiidArray.begin(), pk_.publicGroupNiidArray.end());
  pk_.publicGroupNiidArray.clear();
  // The completion holds the operation (the store lets go of it before the
  // completion runs; the block is cleared after it ran), the picker weakly.
  std::weak_ptr<SelectContactModel> weak = weakPicker();
  PublicGroupDataPtr node = group;
  op->setCompletionBlock([op, weak, node] {
    auto self = weak.lock();
    if (!self) return;
    const auto* found = op->selected<OrganizationUserData>();
    if (found == nullptr || found->empty()) return;
    self->onPickerQueue([node, users = *found](SelectContactModel& m) { m.takePublicGroupUsers(*node, users); });
  });
  op->startOperation();
}

void SelectContactModel::takePublicGroupUsers(const PublicGroupData& group,
                                              const std::vector<OrganizationUserData>& users) {
  std::map<std::string, int64_t> tallies;
  bool limitReached = false;
  // Unlike the department variant, this loop tests neither existing members nor the presence
  // state; the dictionary, the entries already chosen and the limit are handled alike.
  for (const OrganizationUserData& u : users) {
    if (pk_.selectedContactDictionary.count(selectcontactcounts_local::textOf(u.niid)) > 0) continue;
    if (takeAsAlreadyChosen(u)) {
      tallies[selectcontactcounts_local::textOf(u.groupNiid)] += 1;
      continue;
    }
    if (pk_.selectedContactArray.size() >= pk_.maxSelectContactCount) {
      limitReached = true;
      break;
    }
    selectedContactArrayAddWithOrganizationUserData(std::make_shared<OrganizationUserData>(u));
    tallies[selectcontactcounts_local::textOf(u.groupNiid)] += 1;
  }
  const std::string top = selectcontactcounts_local::textOf(group.niid);
  int64_t total = 0;
  // Example: group A holds B, with one user taken in A and two in B. A's tally adds 1 to A; B's
  // adds 2 to B and 2 to A, so A reaches 3, the total passed on to the parent.
  for (const auto& [niid, tally] : tallies) {
    updatePublicGroupSelectedCount(tally, niid);
    updateAllPublicGroupSelectedCount(tally, top, niid);
    total += tally;
  }
  updateParentPublicGroupSelectedCount(total, selectcontactcounts_local::textOf(group.parentNiid));
  pk_.selectedPublicGroupCountDictionary[top] = total;
  raiseSelectedContactUpdate(true, limitReached);
}

// ---------------------------------------------------------------- counts

void SelectContactModel::updateDepartmentSelectedCount(int64_t delta, const std::string& userDomainNiid,
                                                       const std::string& departmentId) {
  // A missing key is created at 0 before the delta is added; the delta is signed, so the same call
  // can also lower a count.
  pk_.selectedDepartmentCountDictionary[orgtree::DepartmentKey(userDomainNiid, departmentId)] += delta;
}

bool SelectContactModel::updateAllDepartmentSelectedCount(int64_t delta, const std::string& userDomainNiid,
                                                          const std::string& topDepartmentId,
                                                          const std::string& lowDepartmentId) {
  // Changes the departments from the top down to the one above the low one. The low department
  // itself is booked separately through updateDepartmentSelectedCount. False means that no path
  // was found, and then no count has changed.
  std::set<std::string> seen;
  return addAlongDepartmentPath(delta, userDomainNiid, topDepartmentId, lowDepartmentId, seen);
}

bool SelectContactModel::addAlongDepartmentPath(int64_t delta, const std::string& userDomainNiid,
                                                const std::string& top, const std::string& low,
                                                std::set<std::string>& seen) {
  // seen is shared by all branches of one search and never shrinks, so a loop in the child sets
  // ends here and the limit counts the departments visited, not just the depth.
  if (seen.size() >= selectcontactcounts_local::kMaxPathDepth || !seen.insert(top).second) return false;
  auto it = pk_.departmentIdDictionary.find(orgtree::DepartmentKey(userDomainNiid, top));
  if (it == pk_.departmentIdDictionary.end()) return false;
  const std::set<std::string> children = it->second;
  for (const std::string& child : children) {
    if (child == low || addAlongDepartmentPath(delta, userDomainNiid, child, low, seen)) {
      // Added while the recursion returns from a hit, so siblings searched in vain keep their
      // counts. Looking for 30 from 10, with 20 between them, adds to 20 first and then to 10.
      pk_.selectedDepartmentCountDictionary[orgtree::DepartmentKey(userDomainNiid, top)] += delta;
      return true;
    }
  }
  return false;
}

void SelectContactModel::updateParentDepartmentSelectedCount(int64_t delta, const std::string& userDomainNiid,
                                                             const std::string& parentDepartmentId) {
  updateDepartmentSelectedCount(delta, userDomainNiid, parentDepartmentId);
  // The walk starts at "0", the root of the domain's tree. With 5 directly under it as the parent,
  // 5 was booked above and "0" is booked here. If the parent is "0" itself, the walk looks for "0"
  // among the children, so the root is not booked twice unless it is recorded as a child.
  updateAllDepartmentSelectedCount(delta, userDomainNiid, "0", parentDepartmentId);
}

void SelectContactModel::updatePublicGroupSelectedCount(int64_t delta, const std::string& groupNiid) {
  pk_.selectedPublicGroupCountDictionary[groupNiid] += delta;
}

bool SelectContactModel::updateAllPublicGroupSelectedCount(int64_t delta, const std::string& topPublicGroupNiid,
                                                           const std::string& lowPublicGroupNiid) {
  std::set<std::string> seen;
  return addAlongPublicGroupPath(delta, topPublicGroupNiid, lowPublicGroupNiid, seen);
}

bool SelectContactModel::addAlongPublicGroupPath(int64_t delta, const std::string& top, const std::string& low,
                                                 std::set<std::string>& seen) {
  // A group met a second time ends its branch, so a loop in the recorded children cannot recurse
  // for ever.
  if (seen.size() >= selectcontactcounts_local::kMaxPathDepth || !seen.insert(top).second) return false;
  auto it = pk_.publicGroupNiidDictionary.find(top);
  if (it == pk_.publicGroupNiidDictionary.end()) return false;
  const std::set<std::string> children = it->second;
  for (const std::string& child : children) {
    if (child == low || addAlongPublicGroupPath(delta, child, low, seen)) {
      pk_.selectedPublicGroupCountDictionary[top] += delta;
      return true;
    }
  }
  return false;
}

void SelectContactModel::updateParentPublicGroupSelectedCount(int64_t delta, const std::string& parentPublicGroupNiid) {
  // Books the direct parent alone; no walk to the levels above follows, as it does for
  // departments.
  updatePublicGroupSelectedCount(delta, parentPublicGroupNiid);
}

// ---------------------------------------------------------------- shown nodes

void SelectContactModel::updateOrganizationDataSelectedState(const OrganizationDataPtr& data) {
  if (!data) return;
  bool found = false;
  switch (data->type) {
    case kOrganizationPublicGroup:
      if (PublicGroupDataPtr g = data->publicGroup()) {
        // Reset first, so that a group with no stored count is shown unticked with 0 users.
        g->isSelected = false;
        g->selectedUserCount = 0;
        const int64_t n = selectcontactcounts_local::countOf(pk_.selectedPublicGroupCountDictionary,
                                                            selectcontactcounts_local::textOf(g->niid), &found);
        if (found) {
          g->selectedUserCount = selectcontactcounts_local::shownCount(n);
          // The sign test matters for an empty group: a stored -1 is shown as 0 and would equal a
          // userCount of 0. A stored 0 with a userCount of 0 does tick the group.
          if (g->selectedUserCount == g->userCount && n >= 0) g->isSelected = true;
        }
      }
      break;
    case kOrganizationDepartment:
      if (DepartmentDataPtr d = data->department()) {
        d->isSelected = false;
        d->selectedUserCount = 0;
        // The count's key: the domain's niid, then the id in decimal.
        const int64_t n = selectcontactcounts_local::countOf(pk_.selectedDepartmentCountDictionary,
                                                            orgtree::DepartmentKey(data->data), &found);
        if (found) {
          d->selectedUserCount = selectcontactcounts_local::shownCount(n);
          if (d->selectedUserCount == d->userCount && n >= 0) d->isSelected = true;
        }
      }
      break;
    case kOrganizationPublicGroupUser:
    case kOrganizationDepartmentUser:
      if (OrganizationUserDataPtr u = data->user()) {
        // The tick follows the dictionary, not the list, so an entry that stands in the list alone
        // does not tick its user here.
        u->isSelected = pk_.selectedContactDictionary.count(selectcontactcounts_local::textOf(u->niid)) > 0;
        u->isEnableSelected = getOrganizationUserSelectEnable(*u);
      }
      break;
    default:
      break;
  }
}

bool SelectContactModel::getOrganizationUserSelectEnable(const OrganizationUserData& user) const {
  // The signed-in user is never chosen: known by the login contact's niid,
  // or by the account's when the login contact has none yet.
  if (user.niid && !user.niid->empty()) {
    std::shared_ptr<const ContactData> self = OrbModel::getLoginUserContactData();
    if (self && self->niid && *self->niid == *user.niid) return false;
    if (OrbModel::getLoginUserNiid() == *user.niid) return false;
  }
  // An absent key counts as not present, so a user lacking the field in question stays selectable.
  const auto has = [this](const OptText& key) { return key && pk_.existMemberJidSet.count(*key) > 0; };
  // existMemberJidSet holds whatever key the set-up inserted: jids for chat room members, e164
  // numbers for meeting members. The field asked for here has to be of the same kind to find a
  // match.
  switch (pk_.selectContactType) {
    case SelectContactTypeAddChatroomMember:
      return !has(user.jid);
    case SelectContactTypeAddMeetingMemberInMeeting:
      // Being in the set does not bar a user by itself: a member's number with state 3 is refused,
      // while the same number with another state can be picked again.
      return !(has(user.e164) && user.state == selectcontactcounts_local::kStateInConference);
    default:
      return !has(user.niid);
  }
}

}  // namespace orb
