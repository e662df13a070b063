// SelectContactModel: choosing people from the organization list, the
// search list and the roster lists within the mode's limits, the entries
// handed over when the picker opens, and the selected set with its
// companions (selectedContactDictionary, the rows' marks, the counts).
// Everything here runs on the model's queue.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "contactsmodel_internal.h"
#include "orb/contacts/selectcontactmodel.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/orbmodel.h"
#include "orgtree_helpers.h"

namespace orb {

namespace selectcontactchoose_local {

// The roster lists a choice is made in.
constexpr int kChooseByGroup = 0;
// The kind of list matters only to rosterChoiceRefused(), where one mode has a limit for choices
// by section alone.
constexpr int kChooseBySection = 1;
constexpr int kChooseInSearch = 2;

// Presence codes refused for meetings: in a conference, do not disturb.
constexpr int64_t kChooseInConference = 3;
constexpr int64_t kChooseDoNotDisturb = 4;

// Mode 7 chooses at most this many roster entries by section.
constexpr int64_t kChooseAgendaSectionLimit = 32;

// The message of a user who cannot take the meeting's call.
constexpr const char* kChooseInMeetingMessage = "当前用户正在会议中，将无法收到呼叫";

std::string chooseText(const OptText& t) { return t.value_or(std::string()); }

// Only these three modes turn busy people away. In the other modes, choosing a directory row does
// not look at the presence state.
bool chooseRefusesBusy(int32_t type) {
  return type == SelectContactTypeAddMeetingMemberForCreate || type == SelectContactTypeAddMeetingMemberInMeeting ||
         type == SelectContactTypeCreateMultiMeeting;
}

bool chooseIsBusy(int64_t state) { return state == kChooseInConference || state == kChooseDoNotDisturb; }

// The row at the index of the search list or of the organization list.
OrganizationDataPtr chooseRowAt(const SelectContactModel::PickerState& s, int64_t index, bool isSearching) {
  // Negative indexes are refused while the value is still signed, before the cast to unsigned.
  if (index < 0) return nullptr;
  const auto i = static_cast<uint64_t>(index);
  // A search item can hold a roster entry without a row, so null may come back even for an index
  // in range; callers test for it.
  if (isSearching) return i < s.searchedContactsArray.size() ? s.searchedContactsArray[i].row : nullptr;
  return i < s.currentDataArray.size() ? s.currentDataArray[i] : nullptr;
}

}  // namespace selectcontactchoose_local

// ---------------------------------------------------------------- helpers

bool SelectContactModel::isSelfEntry(const SelectedContactData& entry) {
  // A directory record decides alone, by its niid; the contact's JID is looked at only when there
  // is no such record. An empty login id matches nobody, so before login no entry counts as the
  // user's own.
  if (entry.organizationUserData) {
    const std::string niid = OrbModel::getLoginUserNiid();
    return !niid.empty() && contactsinternal::sameText(entry.organizationUserData->niid, niid);
  }
  if (!entry.contactData) return false;
  const std::string jid = OrbModel::getLoginUserJid();
  return !jid.empty() && contactsinternal::sameText(entry.contactData->jid, jid);
}

SelectedContactDataPtr SelectContactModel::selectedEntryOfPerson(const OrganizationUserData& user) const {
  using contactsinternal::hasText;
  using contactsinternal::sameText;
  // The user's own entry and the directory row may share no id, for example a JID on one side and
  // a niid on the other. Recognising both as the login user links them where the comparisons below
  // would fail.
  const bool isLoginUser = (hasText(user.niid) && *user.niid == OrbModel::getLoginUserNiid()) ||
                           (hasText(user.jid) && *user.jid == OrbModel::getLoginUserJid());
  for (const SelectedContactDataPtr& entry : pk_.selectedContactArray) {
    if (!entry) continue;
    if (isLoginUser && isSelfEntry(*entry)) return entry;
    if (const OrganizationUserDataPtr& known = entry->organizationUserData) {
      // Each comparison first asks for a non-empty id on the user's side, so that two people who
      // both lack an id are not taken for the same person.
      if (hasText(user.niid) && sameText(known->niid, user.niid)) return entry;
    }
    const ContactDataPtr& contact = entry->contactData;
    if (!contact) continue;
    if (hasText(user.niid) && sameText(contact->niid, user.niid)) return entry;
    if (hasText(user.jid) && sameText(contact->jid, user.jid)) return entry;
    if (hasText(user.e164) && sameText(contact->e164, user.e164)) return entry;
  }
  return nullptr;
}

// Returns true when the person already has an entry and the caller must not make a second one. An
// entry that already has a directory record is left as it is.
bool SelectContactModel::takeAsAlreadyChosen(const OrganizationUserData& user) {
  const SelectedContactDataPtr same = selectedEntryOfPerson(user);
  if (!same) return false;
  // The user's own entry is not given a directory record. setSelectedContactViewBySelectedArray()
  // recognises a returned self entry by that record being absent.
  if (!same->organizationUserData && !isSelfEntry(*same)) {
    // From now on it is this directory user's entry: unticking the branch,
    // or the user's row, takes it away as it would the entry made here.
    same->organizationUserData = std::make_shared<OrganizationUserData>(user);
    same->selected = true;
    if (contactsinternal::hasText(user.niid)) pk_.selectedContactDictionary[*user.niid] = same;
  }
  return true;
}

// Compares the entries by pointer instead of looking up a key, so the right one goes whatever niid
// it is filed under. erase() returns the next iterator, which keeps the loop valid while it
// removes.
void SelectContactModel::forgetSelectedEntry(const SelectedContactDataPtr& entry) {
  for (auto it = pk_.selectedContactDictionary.begin(); it != pk_.selectedContactDictionary.end();) {
    it = it->second == entry ? pk_.selectedContactDictionary.erase(it) : std::next(it);
  }
}

// A user is counted in one place only: the department when a domain is known, otherwise the public
// group. With neither, no count moves. Callers pass 1 for choosing and -1 for taking away, and the
// two must balance.
void SelectContactModel::countOrganizationUser(const OrganizationUserData& user, int64_t delta) {
  if (contactsinternal::hasText(user.userDomainNiid)) {
    updateParentDepartmentSelectedCount(delta, *user.userDomainNiid, std::to_string(user.departmentId));
  } else if (contactsinternal::hasText(user.groupNiid)) {
    updateParentPublicGroupSelectedCount(delta, *user.groupNiid);
  }
}

void SelectContactModel::refreshShownSelectionMarks() {
  for (const OrganizationDataPtr& row : pk_.currentDataArray) updateOrganizationDataSelectedState(row);
  for (const PickerSearchItem& item : pk_.searchedContactsArray) {
    if (item.row) updateOrganizationDataSelectedState(item.row);
  }
}

// ---------------------------------------------------------------- handed-over entries

void SelectContactModel::setSelectedContactViewBySelectedArray(std::vector<SelectedContactDataPtr> entries) {
  onPickerQueue([entries = std::move(entries)](SelectContactModel& m) {
    PickerState& s = m.pk_;
    // Counts are gathered first and handed on once per branch. Three users of department 12 in one
    // domain lead to a single call with a count of 3, not three walks up the tree.
    std::map<std::string, std::map<std::string, int64_t>> departmentCounts;
    std::map<std::string, int64_t> groupCounts;
    const int32_t type = s.selectContactType;
    const bool withSelf =
        type == SelectContactTypeAddMeetingMemberForCreate || type == SelectContactTypeCreateMultiMeeting;
    // The self entry is made only for an empty selection, which puts it at the front, where the
    // next test looks for it.
    if (withSelf && s.selectedContactArray.empty()) s.selectedContactArray.push_back(m.makeSelfEntry(false));
    const bool haveSelf = !s.selectedContactArray.empty() && s.selectedContactArray.front() &&
                          isSelfEntry(*s.selectedContactArray.front());
    for (const SelectedContactDataPtr& given : entries) {
      if (!given || !given->contactData) continue;
      // The list handed back holds the self entry of last time: it is
      // already first.
      if (haveSelf && !given->organizationUserData && isSelfEntry(*given)) continue;
      // Works on a copy, so later changes to the marks here do not reach the entries the caller
      // still holds.
      SelectedContactDataPtr entry = pickerEntryCopy(given);
      if (const OrganizationUserDataPtr& user = entry->organizationUserData) {
        const std::string niid = selectcontactchoose_local::chooseText(user->niid);
        // An organization user is chosen once.
        if (s.selectedContactDictionary.count(niid) > 0) continue;
        // The dictionary and selectedContactArray hold the same object, which
        // forgetSelectedEntry() relies on when it compares pointers.
        s.selectedContactDictionary[niid] = entry;
        if (contactsinternal::hasText(user->userDomainNiid)) {
          departmentCounts[*user->userDomainNiid][std::to_string(user->departmentId)] += 1;
        } else if (contactsinternal::hasText(user->groupNiid)) {
          groupCounts[*user->groupNiid] += 1;
        }
      }
      s.selectedContactArray.push_back(std::move(entry));
    }
    for (const auto& [domain, departments] : departmentCounts) {
      for (const auto& [department, count] : departments)
        m.updateParentDepartmentSelectedCount(count, domain, department);
    }
    // The counts are applied after the loop, when the duplicates have been skipped, so a person
    // handed over twice is counted once.
    for (const auto& [group, count] : groupCounts) m.updateParentPublicGroupSelectedCount(count, group);
    m.publish();
  });
}

// ---------------------------------------------------------------- the organization and search lists

void SelectContactModel::addSelectedOrganizationDataByIndex(int64_t index, bool isSearching) {
  onPickerQueue([index, isSearching](SelectContactModel& m) {
    using namespace selectcontactchoose_local;
    PickerState& s = m.pk_;
    // The index is resolved when the task runs, not when the call is made. If the list has been
    // replaced in between, the index refers to the new list.
    const OrganizationDataPtr row = chooseRowAt(s, index, isSearching);
    if (!row) return;
    switch (row->type) {
      case kOrganizationPublicGroup: {
        const PublicGroupDataPtr group = row->publicGroup();
        // A group without users has nothing to choose; the call ends without marking it or raising
        // an update.
        if (!group || group->userCount == 0) return;
        group->isSelected = true;
        // The list of groups to process is started afresh with the group itself, so that nothing
        // from an earlier choice is worked on again. This case raises no update of its own.
        s.publicGroupNiidArray.clear();
        s.publicGroupNiidArray.push_back(chooseText(group->niid));
        m.selectAllSubPublicGroupsByParentNiid(chooseText(group->niid));
        if (!s.publicGroupNiidArray.empty()) m.selectAllUserByPublicGroupInOperation(group);
        return;
      }
      case kOrganizationDepartment: {
        const DepartmentDataPtr department = row->department();
        if (!department) return;
        // Same pattern as for groups: the work list is emptied, begins with the chosen department,
        // and is then used for its sub-departments and users.
        s.departmentIdArray.clear();
        department->isSelected = true;
        s.departmentIdArray.push_back(std::to_string(department->departmentId));
        m.selectAllSubDepartmentsByParentDepartmentId(department->departmentId, chooseText(department->userDomainNiid));
        if (!s.departmentIdArray.empty()) m.selectAllUserByDepartmentInOperation(department);
        return;
      }
      case kOrganizationPublicGroupUser:
      case kOrganizationDepartmentUser: {
        const OrganizationUserDataPtr user = row->user();
        if (!user) return;
        // The limit is tested before the busy state, so with a full selection the limit is
        // reported and no busy message appears. With a maximum of 5 and 5 people chosen, the sixth
        // is refused.
        if (s.selectedContactArray.size() >= s.maxSelectContactCount) {
          m.raiseSelectedContactUpdate(true, true);
          return;
        }
        if (chooseRefusesBusy(s.selectContactType) && chooseIsBusy(static_cast<int64_t>(user->state))) {
          m.showMessage(kChooseInMeetingMessage);
          // Nothing was chosen, yet the lists are reported as changed: the marks are recomputed
          // and the refused row is shown unticked.
          m.raiseSelectedContactUpdate(true, false);
          return;
        }
        const std::string niid = chooseText(user->niid);
        if (s.selectedContactDictionary.count(niid) > 0) return;
        // The login user is not added from a directory row; where a mode includes them, the entry
        // comes from makeSelfEntry().
        if (niid == OrbModel::getLoginUserNiid()) return;
        user->isSelected = true;
        // Already chosen by another road: the same person, one entry.
        if (!m.takeAsAlreadyChosen(*user)) m.selectedContactArrayAddWithOrganizationUserData(user);
        // Runs whether a new entry was made or an existing one taken over, because in both cases
        // the branch now shows one more chosen user.
        m.countOrganizationUser(*user, 1);
        m.raiseSelectedContactUpdate(true, false);
        return;
      }
      default:
        return;
    }
  });
}

void SelectContactModel::deleteSelectedOrganizationDataByIndex(int64_t index, bool isSearching) {
  onPickerQueue([index, isSearching](SelectContactModel& m) {
    using namespace selectcontactchoose_local;
    PickerState& s = m.pk_;
    const OrganizationDataPtr row = chooseRowAt(s, index, isSearching);
    if (!row) return;
    switch (row->type) {
      case kOrganizationPublicGroup: {
        const PublicGroupDataPtr group = row->publicGroup();
        if (!group || group->userCount == 0) return;
        // The group's own mark and count are reset directly, before its people are taken out of
        // the selection.
        group->isSelected = false;
        group->selectedUserCount = 0;
        m.selectedContactArrayDeleteWithPublicGroupData(group);
        break;
      }
      case kOrganizationPublicGroupUser:
      case kOrganizationDepartmentUser:
        if (const OrganizationUserDataPtr user = row->user()) {
          user->isSelected = false;
          // Only a user who was chosen takes a count with it.
          const bool chosen = s.selectedContactDictionary.count(chooseText(user->niid)) > 0;
          // Whether the user was chosen is looked up before this call, which takes the user out of
          // the selection; afterwards the question could no longer be answered.
          m.selectedContactArrayDeleteWithOrganizationUserData(user);
          if (chosen) m.countOrganizationUser(*user, -1);
        }
        break;
      case kOrganizationDepartment:
        if (const DepartmentDataPtr department = row->department()) {
          // Two sources for the number of people to take away: the dictionary wins when it has the
          // department, with negative values raised to 0, and the record's own count serves
          // otherwise.
          int64_t chosen = static_cast<int64_t>(department->selectedUserCount);
          auto it = s.selectedDepartmentCountDictionary.find(orgtree::DepartmentKey(row->data));
          if (it != s.selectedDepartmentCountDictionary.end()) chosen = std::max<int64_t>(it->second, 0);
          // The subtraction starts at the parent, because the department's own count is set to 0
          // just below. With 3 chosen here, the parent gets -3; with 0 the call is skipped.
          if (chosen != 0) {
            m.updateParentDepartmentSelectedCount(-chosen, chooseText(department->userDomainNiid),
                                                  std::to_string(department->parentDepartmentId));
          }
          department->isSelected = false;
          department->selectedUserCount = 0;
          m.selectedContactArrayDeleteWithOrganizationDepartmentData(department);
        }
        break;
      default:
        break;
    }
    // Reached even when the row's record was missing, so the view redraws with the true marks in
    // any case.
    m.raiseSelectedContactUpdate(true, false);
  });
}

void SelectContactModel::deleteSelectedContactByIndex(uint64_t index, bool /*isSearching*/) {
  onPickerQueue([index](SelectContactModel& m) {
    PickerState& s = m.pk_;
    if (index >= s.selectedContactArray.size()) return;
    // Held by value, since erasing the element would otherwise leave a reference to freed storage.
    const SelectedContactDataPtr entry = s.selectedContactArray[index];
    s.selectedContactArray.erase(s.selectedContactArray.begin() + static_cast<std::ptrdiff_t>(index));
    if (entry) {
      // A roster entry in the selection is the same object as the one in the roster list, so
      // clearing the mark here unticks it there too.
      entry->selected = false;
      m.forgetSelectedEntry(entry);
      // Only entries with a directory record were ever added to a branch count, so only those are
      // subtracted.
      if (entry->organizationUserData) m.countOrganizationUser(*entry->organizationUserData, -1);
    }
    m.raiseSelectedContactUpdate(true, false);
  });
}

// Recomputes the marks of one of the two lists and publishes them, but raises no update; the view
// has to read the result itself.
void SelectContactModel::updateOrganizationArraySelectedState(bool isSearching) {
  onPickerQueue([isSearching](SelectContactModel& m) {
    if (isSearching) {
      for (const PickerSearchItem& item : m.pk_.searchedContactsArray) {
        if (item.row) m.updateOrganizationDataSelectedState(item.row);
      }
    } else {
      for (const OrganizationDataPtr& row : m.pk_.currentDataArray) m.updateOrganizationDataSelectedState(row);
    }
    m.publish();
  });
}

// An empty selection gives nullopt. Entries without a contact are skipped, so a result can also be
// present and hold fewer contacts than there are entries. The contacts are copies, and changing
// them does not touch the selection.
std::optional<std::vector<ContactDataPtr>> SelectContactModel::getContactsSelected() const {
  if (pk_.selectedContactArray.empty()) return std::nullopt;
  std::vector<ContactDataPtr> out;
  out.reserve(pk_.selectedContactArray.size());
  for (const SelectedContactDataPtr& entry : pk_.selectedContactArray) {
    if (entry && entry->contactData) out.push_back(orgtree::CopyRecord(entry->contactData));
  }
  return out;
}

ContactDataPtr SelectContactModel::selectContactBySelectedIndex(uint64_t index) const {
  if (index >= pk_.selectedContactArray.size() || !pk_.selectedContactArray[index]) return nullptr;
  return orgtree::CopyRecord(pk_.selectedContactArray[index]->contactData);
}

// ---------------------------------------------------------------- the roster lists

SelectedContactDataPtr SelectContactModel::selectEntryByGroupIndex(uint64_t groupIndex, uint64_t contactIndex) const {
  // The key is copied out under the lock, which ends before the dictionary lookup: the group list
  // is shared state, while pk_ is used on the queue only.
  std::string key;
  {
    std::lock_guard<std::mutex> guard(contactsCondition_);
    if (groupIndex >= st_.contactGroupArray.size() || !st_.contactGroupArray[groupIndex]) return nullptr;
    key = st_.contactGroupArray[groupIndex]->groupSn.value_or(std::string());
  }
  auto it = pk_.contactsDictionary.find(key);
  if (it == pk_.contactsDictionary.end() || contactIndex >= it->second.size()) return nullptr;
  // Hands out the live entry, not a copy, because toggleRosterEntry() has to change its mark. The
  // public variants return copies.
  return it->second[contactIndex];
}

// Same two steps as by group, but the key is the section title that
// sortAllMembersByPinyinHeadWithMembersArray() stored in both places.
SelectedContactDataPtr SelectContactModel::selectEntryBySectionIndex(uint64_t sectionIndex,
                                                                     uint64_t contactIndex) const {
  std::string key;
  {
    std::lock_guard<std::mutex> guard(contactsCondition_);
    if (sectionIndex >= st_.sectionStringArray.size()) return nullptr;
    key = st_.sectionStringArray[sectionIndex];
  }
  auto it = pk_.contactsSectionsDictionary.find(key);
  if (it == pk_.contactsSectionsDictionary.end() || contactIndex >= it->second.size()) return nullptr;
  return it->second[contactIndex];
}

ContactDataPtr SelectContactModel::selectContactByGroupIndex(uint64_t groupIndex, uint64_t contactIndex) const {
  SelectedContactDataPtr entry = selectEntryByGroupIndex(groupIndex, contactIndex);
  return entry ? orgtree::CopyRecord(entry->contactData) : nullptr;
}

ContactDataPtr SelectContactModel::selectContactBySectionIndex(uint64_t sectionIndex, uint64_t contactIndex) const {
  SelectedContactDataPtr entry = selectEntryBySectionIndex(sectionIndex, contactIndex);
  return entry ? orgtree::CopyRecord(entry->contactData) : nullptr;
}

// True means that one more person may not be added. People already present before the picker
// opened count along with those chosen here.
bool SelectContactModel::rosterChoiceRefused(int kind) const {
  using namespace selectcontactchoose_local;
  const int64_t count = static_cast<int64_t>(pk_.selectedContactArray.size()) + pk_.existMemberCount;
  switch (pk_.selectContactType) {
    case SelectContactTypeCreateChatroom:
    case SelectContactTypeAddMeetingMemberForCreate:
    case SelectContactTypeAddChatroomMember:
      return count >= static_cast<int64_t>(kMaxSelectContactCount);
    case SelectContactTypeAddMeetingMemberInMeeting: {
      // The meeting's free places, compared signed: a meeting at or above
      // its capacity (or gone) has none left.
      int64_t places = 0;
      // With a capacity of 8 and 6 members there are 2 places, so a count of 2 is refused. With 9
      // members the places are -1 and even a count of 0 is refused, which an unsigned subtraction
      // would have let through.
      if (std::shared_ptr<MeetingModel> meeting = pk_.meetingModel.lock()) {
        const int64_t capacity = meeting->meetingDetailData() ? meeting->meetingDetailData()->maxJoinMt() : 0;
        places = capacity - static_cast<int64_t>(meeting->meetingMemberArray().size());
      }
      return count >= places;
    }
    case SelectContactTypeAddMemberForCreateAgenda:
      // With 30 chosen and 2 already present, the count is 32 and a choice by section is refused,
      // while one by group or in the search list still passes.
      return kind == kChooseBySection && count >= kChooseAgendaSectionLimit;
    default:
      return false;
  }
}

// Returns true only when the selection changed, so false covers both a missing entry and a reached
// limit. Must run on the queue, as it changes pk_ directly.
bool SelectContactModel::toggleRosterEntry(const SelectedContactDataPtr& entry, int kind) {
  if (!entry) return false;
  if (entry->selected) {
    auto& list = pk_.selectedContactArray;
    const OptText jid = entry->contactData ? entry->contactData->jid : std::nullopt;
    // Looks for the JID and not the pointer: the same person can stand in several lists as
    // separate objects, and the tick may be removed through another one than was added.
    auto it = std::find_if(list.begin(), list.end(), [&jid](const SelectedContactDataPtr& e) {
      return e && e->contactData && e->contactData->jid == jid;
    });
    if (it != list.end()) list.erase(it);
    entry->selected = false;
  } else {
    // Only adding is limited. Taking someone away works even when the selection is full.
    if (rosterChoiceRefused(kind)) return false;
    pk_.selectedContactArray.push_back(entry);
    entry->selected = true;
  }
  // Has to follow the change of entry->selected, since it passes that value on to the person's
  // other entries.
  setSelectedStateOfCopiedContactWithSelectedContact(entry);
  publish();
  return true;
}

bool SelectContactModel::chooseContactByGroupIndex(uint64_t groupIndex, uint64_t contactIndex) {
  return toggleRosterEntry(selectEntryByGroupIndex(groupIndex, contactIndex),
                           selectcontactchoose_local::kChooseByGroup);
}

bool SelectContactModel::chooseContactBySectionIndex(uint64_t sectionIndex, uint64_t contactIndex) {
  return toggleRosterEntry(selectEntryBySectionIndex(sectionIndex, contactIndex),
                           selectcontactchoose_local::kChooseBySection);
}

// An item that has only a directory row holds a null entry, which toggleRosterEntry() answers with
// false; such rows are chosen through addSelectedOrganizationDataByIndex().
bool SelectContactModel::chooseContactInSearchedArrayByIndex(uint64_t index) {
  if (index >= pk_.searchedContactsArray.size()) return false;
  return toggleRosterEntry(pk_.searchedContactsArray[index].entry, selectcontactchoose_local::kChooseInSearch);
}

// Spreads the mark by JID over the lists in contactsSectionsDictionary, so that a person shown in
// more than one place is ticked or unticked in all of them.
void SelectContactModel::setSelectedStateOfCopiedContactWithSelectedContact(const SelectedContactDataPtr& entry) {
  if (!entry || !entry->contactData) return;
  const OptText groupId = entry->contactData->groupId;
  const OptText jid = entry->contactData->jid;
  for (auto& [key, list] : pk_.contactsSectionsDictionary) {
    // The list filed under the entry's own group id is passed over; the others are searched for
    // copies.
    if (groupId && key == *groupId) continue;
    for (const SelectedContactDataPtr& other : list) {
      if (other && other->contactData && other->contactData->jid == jid) other->selected = entry->selected;
    }
  }
}

// True means the person can take the call. The roster contact's state is preferred over the
// directory row's, and an unknown state counts as 0, which is not busy. An index beyond the list
// gives false.
bool SelectContactModel::selectContactForMeetingInSearchedArrayByIndex(uint64_t index) {
  using namespace selectcontactchoose_local;
  if (index >= pk_.searchedContactsArray.size()) return false;
  const PickerSearchItem& item = pk_.searchedContactsArray[index];
  int64_t state = 0;
  if (item.entry && item.entry->contactData) {
    state = item.entry->contactData->state.value_or(0);
  } else if (item.row && item.row->user()) {
    state = static_cast<int64_t>(item.row->user()->state);
  }
  return !chooseIsBusy(state);
}

bool SelectContactModel::selectContactForMeetingByGroupIndex(uint64_t groupIndex, uint64_t contactIndex) {
  // The section lists, whatever the name says.
  SelectedContactDataPtr entry = selectEntryBySectionIndex(groupIndex, contactIndex);
  // A missing entry or state is read as 0, so only a known state of 3 or 4 makes the answer false.
  const int64_t state = entry && entry->contactData ? entry->contactData->state.value_or(0) : 0;
  return !selectcontactchoose_local::chooseIsBusy(state);
}

// More than a lookup: the entry found is also marked as selected, so call it only for someone who
// is about to join the selection. The live entry is returned, and a user without a JID finds
// nothing.
SelectedContactDataPtr SelectContactModel::selectLocalContactDataWithOrganizationUserData(
    const OrganizationUserDataPtr& user) {
  if (!user || !user->jid) return nullptr;
  for (auto& [key, list] : pk_.contactsSectionsDictionary) {
    for (const SelectedContactDataPtr& entry : list) {
      if (entry && entry->contactData && contactsinternal::sameText(entry->contactData->jid, user->jid)) {
        entry->selected = true;
        return entry;
      }
    }
  }
  return nullptr;
}

void SelectContactModel::compareLoaclContactsAndOrganizationContacts(
    const std::vector<OrganizationUserDataPtr>& users) {
  // The old marks are cleared before the list is emptied. These entries may also stand in the
  // roster lists, where they would otherwise stay ticked after leaving the selection.
  for (const SelectedContactDataPtr& entry : pk_.selectedContactArray) {
    if (entry) entry->selected = false;
  }
  pk_.selectedContactArray.clear();
  for (const OrganizationUserDataPtr& user : users) {
    if (!user) continue;
    // A person known to the roster keeps the roster's own entry, so the tick in the list and the
    // place in the selection remain one object. Only the others get a new entry built from the
    // directory record.
    if (SelectedContactDataPtr local = selectLocalContactDataWithOrganizationUserData(user)) {
      pk_.selectedContactArray.push_back(std::move(local));
      continue;
    }
    auto entry = std::make_shared<SelectedContactData>();
    entry->contactData = contactDataOfOrganizationUser(*user, false);
    entry->selected = true;
    pk_.selectedContactArray.push_back(std::move(entry));
  }
  publish();
}

}  // namespace orb
