// OrganizationModel: the contacts tab's search (stored users, then the
// user's chat rooms whose names match) in titled sections, and the users
// chosen from the directory with their marks kept in step with the tree
// and the search results.

#include <algorithm>
#include <utility>

#include "orb/contacts/organizationmodel.h"
#include "orgtree_helpers.h"

namespace orb {

namespace {


bool SameUserNiid(const OrganizationUserDataPtr& a, const OrganizationUserDataPtr& b) {
  // Users are matched by niid, not by pointer, because the tree, the search hits and the chosen
  // list may hold separate objects for one person. A null pointer matches nothing.
  return a && b && a->niid == b->niid;
}

}  // namespace

// ---- the search

void OrganizationModel::queryOrganizationUserByString(const std::string& text) {
  if (!onQueueOrAgain([text](OrganizationModel& m) { m.queryOrganizationUserByString(text); })) return;
  // Repeating the current text neither restarts the search nor clears its results.
  if (text == st_.searchString) return;
  // Has to be raised before the store search starts, because that search remembers the number and
  // would otherwise drop its own result.
  ++searchGeneration_;
  write([&](State& st) {
    st.searchString = text;
    st.searchUsersArray.clear();
    st.organizationSearchResultDictionary.clear();
    st.organizationSearchGroupArray.clear();
  });
  selectOrganizationUserInOperation(text);
}

void OrganizationModel::searchChatroomsByString(const std::string& text) {
  if (!onQueueOrAgain([text](OrganizationModel& m) { m.searchChatroomsByString(text); })) return;
  std::shared_ptr<ChatroomsLookup> rooms = chatroomsModel();
  std::vector<std::shared_ptr<const ChatroomData>> found;
  // Without a lookup the list stays empty, and the update below is still raised.
  if (rooms) found = rooms->globalSearchChatroomsByString(text);
  // Nulls go before the emptiness test, so a result made up of nulls adds no section.
  found.erase(std::remove(found.begin(), found.end(), nullptr), found.end());
  if (!found.empty()) {
    write([&](State& st) {
      if (!st.organizationSearchGroupArray.empty()) {
        OrganizationRows& first = st.organizationSearchResultDictionary[st.organizationSearchGroupArray.front()];
        // The marker row separates the users from the rooms: 3 users and 2 rooms make 6 rows, with
        // the marker at index 3.
        first.push_back(OrganizationData::marker());
        for (const auto& room : found) first.push_back(OrganizationData::make(room));
      } else {
        OrganizationRows rows;
        rows.reserve(found.size());
        for (const auto& room : found) rows.push_back(OrganizationData::make(room));
        // With no users found, the rooms stand alone under the users' title and no marker is
        // needed.
        st.organizationSearchGroupArray.emplace_back(orgtree::kUsersSection);
        st.organizationSearchResultDictionary[orgtree::kUsersSection] = std::move(rows);
      }
    });
  }
  // This ends the search of the contacts tab, so it is raised whether or not rooms were found.
  searchOrganizationUserBlock_.raise(false);
}

// The list is copied under the lock, but its pointers are the model's own rows, which the caller
// then shares with the queue.
OrganizationRows OrganizationModel::searchSectionsArrayBySectionIndex(uint64_t section) const {
  std::lock_guard<std::mutex> guard(stateLock_);
  // Sections count from zero: with 2 titles, section 2 already gives an empty list.
  if (section >= st_.organizationSearchGroupArray.size()) return {};
  auto it = st_.organizationSearchResultDictionary.find(st_.organizationSearchGroupArray[section]);
  return it == st_.organizationSearchResultDictionary.end() ? OrganizationRows{} : it->second;
}

OrganizationRows OrganizationModel::visibleRows() const {
  std::lock_guard<std::mutex> guard(stateLock_);
  // CopyRows runs while the lock is held, so no write can change the list halfway through.
  return orgtree::CopyRows(st_.currentDataArray);
}

OrganizationRows OrganizationModel::searchResultRows(uint64_t section) const {
  std::lock_guard<std::mutex> guard(stateLock_);
  if (section >= st_.organizationSearchGroupArray.size()) return {};
  auto it = st_.organizationSearchResultDictionary.find(st_.organizationSearchGroupArray[section]);
  return it == st_.organizationSearchResultDictionary.end() ? OrganizationRows{} : orgtree::CopyRows(it->second);
}

OrganizationDataPtr OrganizationModel::searchResultRow(uint64_t section, uint64_t index) const {
  std::lock_guard<std::mutex> guard(stateLock_);
  if (section >= st_.organizationSearchGroupArray.size()) return nullptr;
  auto it = st_.organizationSearchResultDictionary.find(st_.organizationSearchGroupArray[section]);
  // The order of the two tests matters: the rows may be measured only once the title is known to
  // have an entry.
  if (it == st_.organizationSearchResultDictionary.end() || index >= it->second.size()) return nullptr;
  return orgtree::CopyRow(it->second[index]);
}

OrganizationUserDataPtr OrganizationModel::searchSelectUserCopy() const {
  std::lock_guard<std::mutex> guard(stateLock_);
  return orgtree::CopyRecord(st_.searchSelectUserData);
}

OrganizationDataPtr OrganizationModel::getOrganizationSearchDatatBySectionIndex(uint64_t section,
                                                                              uint64_t index) const {
  std::lock_guard<std::mutex> guard(stateLock_);
  if (section >= st_.organizationSearchGroupArray.size()) return nullptr;
  auto it = st_.organizationSearchResultDictionary.find(st_.organizationSearchGroupArray[section]);
  if (it == st_.organizationSearchResultDictionary.end() || index >= it->second.size()) return nullptr;
  // Hands out the shared row itself, where searchResultRow goes through CopyRow.
  return it->second[index];
}

void OrganizationModel::clearOrganizationSearchResult() {
  if (!onQueueOrAgain([](OrganizationModel& m) { m.clearOrganizationSearchResult(); })) return;
  // A store search still running then finds another number and cannot refill the lists cleared
  // below.
  ++searchGeneration_;
  write([](State& st) {
    // Emptying the text also lets the same words be searched again, which
    // queryOrganizationUserByString would otherwise ignore.
    st.searchString.clear();
    st.searchSelectUserData.reset();
    st.searchUsersArray.clear();
    st.organizationSearchResultDictionary.clear();
    st.organizationSearchGroupArray.clear();
  });
}

// ---- chosen users

void OrganizationModel::filtrateDataWithSelectedMember(const std::vector<SelectedContactDataPtr>& members,
                                                       int64_t selectUserType) {
  if (!onQueueOrAgain([members, selectUserType](OrganizationModel& m) {
        m.filtrateDataWithSelectedMember(members, selectUserType);
      }))
    return;
  write([&](State& st) {
    // This value decides how a user search finishes and whether inserted tree rows are marked
    // again.
    st.selectUserType = selectUserType;
    for (const SelectedContactDataPtr& member : members) {
      auto user = std::make_shared<OrganizationUserData>();
      // A member without contact data still gets an entry, with no fields filled in, so the added
      // users match the members in number and order.
      if (member && member->contactData) {
        const ContactData& c = *member->contactData;
        user->name = c.name;
        user->niid = c.niid;
        user->jid = c.jid;
        user->portrait64 = c.portrait64;
        user->sort = c.sort;
      }
      st.organizationMeetingUsersArray.push_back(std::move(user));
    }
  });
}

// The answer is needed at once, so the check and the change are made under
// the leaf lock on the caller's thread (every other change of the chosen
// list takes the same lock).
bool OrganizationModel::addUserDataFromOrganizationMeetingUsersArrayByData(
    const OrganizationUserDataPtr& user, const std::vector<SelectedContactDataPtr>& /*participants*/) {
  if (!user) return false;
  std::lock_guard<std::mutex> guard(stateLock_);
  auto& chosen = st_.organizationMeetingUsersArray;
  // The test and the push_back share one lock, so two threads cannot both add the same user.
  if (std::any_of(chosen.begin(), chosen.end(), [&](const OrganizationUserDataPtr& c) { return SameUserNiid(c, user); }))
    return false;
  user->isSelected = true;
  // The caller's object itself is kept, so a mark changed through the list shows on it as well.
  chosen.push_back(user);
  return true;
}

void OrganizationModel::deleteUserDataFromOrganizationMeetingUsersArrayByData(const OrganizationUserDataPtr& user) {
  if (!onQueueOrAgain([user](OrganizationModel& m) { m.deleteUserDataFromOrganizationMeetingUsersArrayByData(user); }))
    return;
  if (!user) return;
  write([&](State& st) {
    // The user may exist as separate objects among the search hits, in the tree and as the
    // argument, so the mark is removed from each in turn.
    auto hit = std::find_if(st.searchUsersArray.begin(), st.searchUsersArray.end(),
                            [&](const OrganizationUserDataPtr& u) { return SameUserNiid(u, user); });
    if (hit != st.searchUsersArray.end()) (*hit)->isSelected = false;
    for (const OrganizationDataPtr& row : st.currentDataArray) {
      if (!row) continue;
      OptText niid = orgtree::RecordNiid(row->data);
      // The niid is compared for any kind of row, and the search stops at the first match.
      if (niid == user->niid) {
        if (auto u = row->user()) u->isSelected = false;
        if (auto g = row->publicGroup()) g->isSelected = false;
        if (auto d = row->department()) d->isSelected = false;
        break;
      }
    }
    auto& chosen = st.organizationMeetingUsersArray;
    auto c = std::find_if(chosen.begin(), chosen.end(), [&](const OrganizationUserDataPtr& u) { return SameUserNiid(u, user); });
    // One erase is enough for users added one by one, since the add method refuses a niid already
    // in the list.
    if (c != chosen.end()) chosen.erase(c);
    user->isSelected = false;
  });
}

void OrganizationModel::changeOrganizationSelectedState() {
  if (!onQueueOrAgain([](OrganizationModel& m) { m.changeOrganizationSelectedState(); })) return;
  write([](State& st) {
    // Taken by reference because the entry itself is replaced below.
    for (OrganizationUserDataPtr& chosen : st.organizationMeetingUsersArray) {
      if (!chosen) continue;
      for (const OrganizationDataPtr& row : st.currentDataArray) {
        if (!row || (row->type != 1 && row->type != 4)) continue;
        OrganizationUserDataPtr shown = row->user();
        if (!SameUserNiid(shown, chosen)) continue;
        shown->isSelected = true;
        // The portrait has to be carried over before the entry is replaced, while chosen still
        // points to the old object.
        if (shown != chosen) shown->portrait64 = chosen->portrait64;
        // From here on the list and the tree share one object, so clearSelectedMembers also
        // unmarks the shown row.
        chosen = shown;
        break;
      }
    }
  });
}

void OrganizationModel::changeSearchUsersSelectedState() {
  if (!onQueueOrAgain([](OrganizationModel& m) { m.changeSearchUsersSelectedState(); })) return;
  write([](State& st) {
    for (const OrganizationUserDataPtr& found : st.searchUsersArray) {
      if (!found) continue;
      // Sets the mark both ways, so it also corrects hits whose user has left the chosen list;
      // changeOrganizationSelectedState only ever adds marks.
      found->isSelected = std::any_of(st.organizationMeetingUsersArray.begin(), st.organizationMeetingUsersArray.end(),
                                      [&](const OrganizationUserDataPtr& c) { return SameUserNiid(c, found); });
    }
  });
}

void OrganizationModel::clearSelectedMembers() {
  if (!onQueueOrAgain([](OrganizationModel& m) { m.clearSelectedMembers(); })) return;
  write([](State& st) {
    // The marks have to go before the list is cleared, as the pointers are lost with it. Search
    // hits held as separate objects keep theirs until changeSearchUsersSelectedState runs.
    for (const OrganizationUserDataPtr& chosen : st.organizationMeetingUsersArray)
      if (chosen) chosen->isSelected = false;
    st.organizationMeetingUsersArray.clear();
  });
}

}  // namespace orb
