// The organization users of the account's store.

#include "orb/store/orgstore.h"

#include <algorithm>
#include <string>
#include <unordered_set>

#include "orgcourse.h"

namespace orb {

namespace {

using store::Where;

// A reference, so nothing is copied here. The entity is filled at run time during start-up in its
// own source file, so use it inside functions and not in the initializer of another global.
const auto& kOrgUsers = store::kOrganizationUser;
// selectUserByPublicGroupNiidArray sorts its merged batches by this same member, so a new key has
// to be changed in both places.
constexpr std::string_view kOrgUserSortKey = "downloadOrderIndex";
// A department-list fetch names at most this many departments.
constexpr size_t kOrgDepartmentBatch = 990;
// Group terms per fetch of the public-group list.
constexpr size_t kOrgGroupBatch = 500;
// Serves both as the value written and as the exclusive upper bound of the states replaced: a
// state of 5 becomes 6, while 6 and 7 stay as they are.
constexpr int64_t kOrgOffline = 6;

// "(userDomainNiid = %@)&&(departmentId = %d)": the number as a signed
// 32-bit value.
Where OrgDomainAndDepartment(const OptText& userDomainNiid, uint64_t departmentId) {
  // Only the low 32 bits of the department take part: 4294967295 is looked up as -1 and 4294967297
  // as 1. selectUserByDepartmentIdArray passes its ids on without this narrowing.
  return store::Is("userDomainNiid", userDomainNiid) &&
         store::Is("departmentId", static_cast<int64_t>(static_cast<int32_t>(departmentId)));
}

// The part both search overloads share. Each adds its own terms with "or", so a field added here
// widens both searches.
Where OrgNameTerms(const OptText& pattern) {
  return store::LikeCD("name", pattern) || store::LikeCD("sortNamePinyin", pattern) || store::Like("e164", pattern) ||
         store::LikeCD("email", pattern);
}

// For results whose order the caller sees. The filter is taken by value and moved into the fetch.
store::Fetch OrgSorted(Where where) {
  store::Fetch fetch;
  fetch.where = std::move(where);
  fetch.sortKey = kOrgUserSortKey;
  return fetch;
}

// Leaves the sort key at its default, so callers must not rely on the order of the rows.
store::Fetch OrgUnsorted(Where where) {
  store::Fetch fetch;
  fetch.where = std::move(where);
  return fetch;
}

}  // namespace

void OrganizationUserEntityController::insertUser(const OrganizationUserData& user, store::Context* threadContext) {
  orgcourse::InsertOne(kOrgUsers, user, threadContext, "insertUser");
}

// The caller's list is emptied only when the insert reports success. After a failure it still
// holds its users, so the caller can tell the two apart by looking at it.
void OrganizationUserEntityController::insertUserArray(Users& users, store::Context* threadContext) {
  if (orgcourse::InsertList(kOrgUsers, users, threadContext, "insertUserArray")) users.clear();
}

// The table's index on jid is not unique and no sort key is given, so with several rows of one jid
// nothing here settles which is returned.
std::optional<OrganizationUserData> OrganizationUserEntityController::selectOrganizationUserByJid(
    const OptText& jid, store::Context* threadContext) {
  return orgcourse::SelectFirst(kOrgUsers, store::Is("jid", jid), threadContext, "selectOrganizationUserByJid");
}

std::optional<OrganizationUserData> OrganizationUserEntityController::selectOrganizationUserByE164(
    const OptText& e164, store::Context* threadContext) {
  return orgcourse::SelectFirst(kOrgUsers, store::Is("e164", e164), threadContext, "selectOrganizationUserByE164");
}

// Uses the same key as updateOrganizationUser, so a record read here and passed there is matched
// by the niid it was read with.
std::optional<OrganizationUserData> OrganizationUserEntityController::selectOrganizationUserByNiid(
    const OptText& niid, store::Context* threadContext) {
  return orgcourse::SelectFirst(kOrgUsers, store::Is("niid", niid), threadContext, "selectOrganizationUserByNiid");
}

std::optional<OrganizationUserEntityController::Users> OrganizationUserEntityController::selectUserByGroupNiid(
    const OptText& groupNiid, store::Context* threadContext) {
  return orgcourse::SelectList(kOrgUsers, OrgSorted(store::Is("groupNiid", groupNiid)), threadContext,
                               "selectUserByGroupNiid");
}

// Returns nullopt only when there is no connection. An empty input, no match and a failure under
// the guard all give an empty list.
std::optional<OrganizationUserEntityController::Users>
OrganizationUserEntityController::selectUserByPublicGroupNiidArray(const std::vector<OptText>& groupNiids,
                                                                   store::Context* threadContext) {
  constexpr std::string_view label = "selectUserByPublicGroupNiidArray";
  store::Context* ctx = store::Resolve(threadContext, label);
  if (!ctx) return std::nullopt;
  // Tested after the connection, so a missing connection gives nullopt even for an empty input.
  if (groupNiids.empty()) return Users();
  return orgcourse::Guarded(orgcourse::GuardPrefix(label), std::optional<Users>(Users()), [&] {
    // A niid named twice adds nothing to the "or" of the terms.
    std::vector<OptText> niids;
    // Duplicates are dropped over the whole input and not per batch: a niid at positions 0 and 600
    // would otherwise be fetched by two batches and return its users twice.
    std::unordered_set<std::string> seen;
    bool absentSeen = false;
    for (const OptText& niid : groupNiids) {
      // The set holds only real strings, so an absent niid is tracked by the flag, whose old value
      // std::exchange returns. The first occurrence keeps its place: a, absent, a, absent, b
      // becomes a, absent, b.
      if (niid ? seen.insert(*niid).second : !std::exchange(absentSeen, true)) niids.push_back(niid);
    }
    Users users;
    size_t batches = 0;
    // With 1200 distinct niids the ranges are 0 to 500, 500 to 1000 and 1000 to 1200, so batches
    // ends at 3.
    for (size_t start = 0; start < niids.size(); start += kOrgGroupBatch, ++batches) {
      const size_t end = std::min(niids.size(), start + kOrgGroupBatch);
      std::vector<Where> terms;
      for (size_t i = start; i < end; ++i) terms.push_back(store::Is("groupNiid", niids[i]));
      Users batch = store::Select(*ctx, kOrgUsers, OrgSorted(orgcourse::AnyOf(terms, 0, terms.size())));
      users.insert(users.end(), std::make_move_iterator(batch.begin()), std::make_move_iterator(batch.end()));
    }
    // Each fetch is sorted only within itself: batches with indexes 1, 5 and 2, 3 join as 1, 5, 2,
    // 3 and need this sort to become 1, 2, 3, 5. A single fetch already has its order. The stable
    // sort keeps users with equal indexes in fetch order.
    if (batches > 1) {
      std::stable_sort(users.begin(), users.end(), [](const OrganizationUserData& a, const OrganizationUserData& b) {
        // Compared as signed because SQLite orders its integers that way. A stored -1 then comes
        // before 0 here as it does within a batch.
        return static_cast<int64_t>(a.downloadOrderIndex) < static_cast<int64_t>(b.downloadOrderIndex);
      });
    }
    return std::optional<Users>(std::move(users));
  });
}

std::optional<OrganizationUserEntityController::Users> OrganizationUserEntityController::selectUserByDepartmentId(
    uint64_t departmentId, const OptText& userDomainNiid, store::Context* threadContext) {
  return orgcourse::SelectList(kOrgUsers, OrgSorted(OrgDomainAndDepartment(userDomainNiid, departmentId)),
                               threadContext, "selectUserByDepartmentId");
}

// The rows come in batch order without a sort, unlike those of selectUserByDepartmentId. An empty
// id list runs no fetch and gives an empty list.
std::optional<OrganizationUserEntityController::Users> OrganizationUserEntityController::selectUserByDepartmentIdArray(
    const std::vector<uint64_t>& departmentIds, const OptText& userDomainNiid, store::Context* threadContext) {
  constexpr std::string_view label = "selectUserByDepartmentIdArray";
  store::Context* ctx = store::Resolve(threadContext, label);
  if (!ctx) return std::nullopt;
  // Declared outside the guarded body so that the batches already fetched outlive a failure in a
  // later one.
  Users users;
  auto result = orgcourse::Guarded(orgcourse::GuardPrefix(label), std::optional<Users>(), [&] {
    std::vector<int64_t> batch;
    std::string text;
    for (size_t i = 0; i < departmentIds.size(); ++i) {
      const uint64_t id = departmentIds[i];
      // The text is only for the log line; the fetch itself uses the numbers in batch. Ids 3 and 7
      // give "departmentId = 3||departmentId = 7".
      text += batch.empty() ? "departmentId = " : "||departmentId = ";
      text += std::to_string(id);
      batch.push_back(static_cast<int64_t>(id));
      // Goes on to the fetch when the batch is full or the last id is reached, so 2000 ids are
      // fetched as 990, 990 and 20.
      if (batch.size() < kOrgDepartmentBatch && i + 1 < departmentIds.size()) continue;
      store::Log("searchDepartmentIdString=" + text);
      // The domain is compared exactly: an absent one equals nothing.
      Users found = store::Select(
          *ctx, kOrgUsers,
          OrgUnsorted(store::In("departmentId", batch) && store::Equal("userDomainNiid", userDomainNiid)));
      users.insert(users.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
      // Both must be emptied together, since an empty batch is what starts the next text without
      // the leading "||".
      batch.clear();
      text.clear();
    }
    // Moves the list out only after every batch succeeded. The fallback below reads it only when
    // result is empty, so it does not see the moved-from list.
    return std::optional<Users>(std::move(users));
  });
  // After a failure: the users collected so far.
  if (!result) return std::optional<Users>(std::move(users));
  return result;
}

// The row is found by the niid inside the record itself, so this cannot be used to change a user's
// niid.
bool OrganizationUserEntityController::updateOrganizationUser(const OrganizationUserData& user,
                                                              store::Context* threadContext) {
  return orgcourse::UpdateByKey(kOrgUsers, user, store::Is("niid", user.niid), threadContext, "updateOrganizationUser",
                                orgcourse::FailText("updateOrganizationUser"));
}

void OrganizationUserEntityController::updateOrganizationUserStatusByJid(const OptText& jid, uint64_t state,
                                                                         store::Context* threadContext) {
  constexpr std::string_view label = "updateOrganizationUserStatusByJid";
  store::Context* ctx = store::Resolve(threadContext, label);
  if (!ctx) return;
  orgcourse::GuardedVoid(orgcourse::GuardPrefix(label), [&] {
    const int64_t newState = static_cast<int64_t>(state);
    // Opened before the counts so that the checks and the write belong to one transaction. The
    // early returns leave it without a commit.
    store::Transaction tx(*ctx);
    const Where byJid = store::Is("jid", jid);
    if (store::Count(*ctx, kOrgUsers, byJid) == 0) return;
    // A user that already has the state ends the walk before anything is
    // saved.
    if (store::Count(*ctx, kOrgUsers, byJid && store::Is("state", newState)) > 0) return;
    // When the write fails, the negative result short-circuits the test and no commit is tried.
    // Either failure ends in the same log line.
    if (store::SetColumns(*ctx, kOrgUsers, byJid, {{"state", store::Value(newState)}}) < 0 || !tx.commit()) {
      orgcourse::LogFailure(orgcourse::FailText(label), *ctx);
    }
  });
}

// The rows are chosen by the jid argument; of the contact only portrait64 is read.
void OrganizationUserEntityController::updateOrganizationUserPortraitByJid(const OptText& jid,
                                                                           const ContactData& contact,
                                                                           store::Context* threadContext) {
  constexpr std::string_view label = "updateOrganizationUserPortraitByJid";
  store::Context* ctx = store::Resolve(threadContext, label);
  if (!ctx) return;
  orgcourse::GuardedVoid(orgcourse::GuardPrefix(label), [&] {
    // An absent portrait becomes an empty Value that is still written, so it replaces the stored
    // one and does not leave it in place.
    const store::Value portrait = contact.portrait64 ? store::Value(*contact.portrait64) : store::Value();
    const int64_t changed = store::SetColumns(*ctx, kOrgUsers, store::Is("jid", jid), {{"portrait64", portrait}});
    // Zero changed rows means no user has this jid; that is neither a failure nor a success and
    // logs nothing.
    if (changed < 0)
      orgcourse::LogFailure(orgcourse::FailText(label), *ctx);
    else if (changed > 0)
      orgcourse::LogSuccess(label);
  });
}

void OrganizationUserEntityController::updateOrganizationUserStatusToOfflineInthreadContext(
    store::Context* threadContext) {
  constexpr std::string_view label = "updateOrganizationUserStatusToOfflineInthreadContext";
  store::Context* ctx = store::Resolve(threadContext, label);
  if (!ctx) return;
  orgcourse::GuardedVoid(orgcourse::GuardPrefix(label), [&] {
    // Covers the whole table in one statement. Rows it has changed no longer match the filter, so
    // a second run in a row changes nothing and logs nothing.
    const int64_t changed =
        store::SetColumns(*ctx, kOrgUsers, store::Less("state", kOrgOffline), {{"state", store::Value(kOrgOffline)}});
    if (changed < 0)
      orgcourse::LogFailure(orgcourse::FailText(label), *ctx);
    else if (changed > 0)
      orgcourse::LogSuccess(label);
  });
}

uint64_t OrganizationUserEntityController::selectUserCountByGroupNiid(const OptText& groupNiid,
                                                                      store::Context* threadContext) {
  return orgcourse::CountOf(kOrgUsers, store::Is("groupNiid", groupNiid), threadContext, "selectUserCountByGroupNiid");
}

uint64_t OrganizationUserEntityController::selectUserCountByUserDomainNiid(const OptText& userDomainNiid,
                                                                           store::Context* threadContext) {
  return orgcourse::CountOf(kOrgUsers, store::Is("userDomainNiid", userDomainNiid), threadContext,
                            "selectUserCountByUserDomainNiid");
}

// Shares its filter with selectUserByDepartmentId, including the 32-bit narrowing, so the count
// and the list speak of the same rows.
uint64_t OrganizationUserEntityController::selectUserCountByDepartmentId(uint64_t departmentId,
                                                                         const OptText& userDomainNiid,
                                                                         store::Context* threadContext) {
  return orgcourse::CountOf(kOrgUsers, OrgDomainAndDepartment(userDomainNiid, departmentId), threadContext,
                            "selectUserCountByDepartmentId");
}

std::optional<OrganizationUserEntityController::Users> OrganizationUserEntityController::selectUserBySearchString(
    const OptText& pattern, store::Context* threadContext) {
  return orgcourse::SelectList(kOrgUsers, OrgUnsorted(OrgNameTerms(pattern) || store::Like("phoneNo", pattern)),
                               threadContext, "selectUserBySearchString");
}

// A row matches if the pattern or the regex fits; the regex widens the result and does not narrow
// it.
std::optional<OrganizationUserEntityController::Users> OrganizationUserEntityController::selectUserBySearchString(
    const OptText& pattern, const OptText& regex, store::Context* threadContext) {
  constexpr std::string_view label = "selectUserBySearchString";
  store::Context* ctx = store::Resolve(threadContext, label);
  if (!ctx) return std::nullopt;
  // Both overloads have the same label, so this prefix is written out to tell their failures apart
  // in the log. The fallback is an empty list, while a missing connection gives nullopt.
  return orgcourse::Guarded("selectUserBySearchString: andRegex: ", std::optional<Users>(Users()), [&] {
    const Where where =
        OrgNameTerms(pattern) || store::Matches("sortNamePinyinHead", regex) || store::Like("phoneNo", pattern);
    return std::optional<Users>(store::Select(*ctx, kOrgUsers, OrgUnsorted(where)));
  });
}

// No filter is passed: the users of every domain and group go.
void OrganizationUserEntityController::deleteAllOrganizationUserInthreadContext(store::Context* threadContext) {
  orgcourse::DeleteAll(kOrgUsers, threadContext, "deleteAllOrganizationUserInthreadContext");
}

}  // namespace orb
