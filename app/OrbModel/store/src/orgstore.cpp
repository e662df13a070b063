// The organization users of the account's store.

#include "orb/store/orgstore.h"

#include <algorithm>
#include <string>
#include <unordered_set>

#include "orgcourse.h"

namespace orb {

namespace {

using namespace orgcourse;
using store::Where;

const auto& kUsers = store::kOrganizationUser;
constexpr std::string_view kSortKey = "downloadOrderIndex";
// A department-list fetch names at most this many departments.
constexpr size_t kDepartmentBatch = 990;
// Group terms per fetch of the public-group list.
constexpr size_t kGroupBatch = 500;
constexpr int64_t kOffline = 6;

// "(userDomainNiid = %@)&&(departmentId = %d)": the number as a signed
// 32-bit value.
Where DomainAndDepartment(const OptText& userDomainNiid, uint64_t departmentId) {
  return store::Is("userDomainNiid", userDomainNiid) &&
         store::Is("departmentId", static_cast<int64_t>(static_cast<int32_t>(departmentId)));
}

Where NameTerms(const OptText& pattern) {
  return store::LikeCD("name", pattern) || store::LikeCD("sortNamePinyin", pattern) || store::Like("e164", pattern) ||
         store::LikeCD("email", pattern);
}

store::Fetch Sorted(Where where) {
  store::Fetch fetch;
  fetch.where = std::move(where);
  fetch.sortKey = kSortKey;
  return fetch;
}

store::Fetch Unsorted(Where where) {
  store::Fetch fetch;
  fetch.where = std::move(where);
  return fetch;
}

}  // namespace

void OrganizationUserEntityController::insertUser(const OrganizationUserData& user, store::Context* threadContext) {
  InsertOne(kUsers, user, threadContext, "insertUser");
}

void OrganizationUserEntityController::insertUserArray(Users& users, store::Context* threadContext) {
  if (InsertList(kUsers, users, threadContext, "insertUserArray")) users.clear();
}

std::optional<OrganizationUserData> OrganizationUserEntityController::selectOrganizationUserByJid(
    const OptText& jid, store::Context* threadContext) {
  return SelectFirst(kUsers, store::Is("jid", jid), threadContext, "selectOrganizationUserByJid");
}

std::optional<OrganizationUserData> OrganizationUserEntityController::selectOrganizationUserByE164(
    const OptText& e164, store::Context* threadContext) {
  return SelectFirst(kUsers, store::Is("e164", e164), threadContext, "selectOrganizationUserByE164");
}

std::optional<OrganizationUserData> OrganizationUserEntityController::selectOrganizationUserByNiid(
    const OptText& niid, store::Context* threadContext) {
  return SelectFirst(kUsers, store::Is("niid", niid), threadContext, "selectOrganizationUserByNiid");
}

std::optional<OrganizationUserEntityController::Users> OrganizationUserEntityController::selectUserByGroupNiid(
    const OptText& groupNiid, store::Context* threadContext) {
  return SelectList(kUsers, Sorted(store::Is("groupNiid", groupNiid)), threadContext, "selectUserByGroupNiid");
}

std::optional<OrganizationUserEntityController::Users>
OrganizationUserEntityController::selectUserByPublicGroupNiidArray(const std::vector<OptText>& groupNiids,
                                                                   store::Context* threadContext) {
  constexpr std::string_view label = "selectUserByPublicGroupNiidArray";
  store::Context* ctx = store::Resolve(threadContext, label);
  if (!ctx) return std::nullopt;
  if (groupNiids.empty()) return Users();
  return Guarded(GuardPrefix(label), std::optional<Users>(Users()), [&] {
    // A niid named twice adds nothing to the "or" of the terms.
    std::vector<OptText> niids;
    std::unordered_set<std::string> seen;
    bool absentSeen = false;
    for (const OptText& niid : groupNiids) {
      if (niid ? seen.insert(*niid).second : !std::exchange(absentSeen, true)) niids.push_back(niid);
    }
    Users users;
    size_t batches = 0;
    for (size_t start = 0; start < niids.size(); start += kGroupBatch, ++batches) {
      const size_t end = std::min(niids.size(), start + kGroupBatch);
      std::vector<Where> terms;
      for (size_t i = start; i < end; ++i) terms.push_back(store::Is("groupNiid", niids[i]));
      Users batch = store::Select(*ctx, kUsers, Sorted(AnyOf(terms, 0, terms.size())));
      users.insert(users.end(), std::make_move_iterator(batch.begin()), std::make_move_iterator(batch.end()));
    }
    if (batches > 1) {
      std::stable_sort(users.begin(), users.end(), [](const OrganizationUserData& a, const OrganizationUserData& b) {
        return static_cast<int64_t>(a.downloadOrderIndex) < static_cast<int64_t>(b.downloadOrderIndex);
      });
    }
    return std::optional<Users>(std::move(users));
  });
}

std::optional<OrganizationUserEntityController::Users> OrganizationUserEntityController::selectUserByDepartmentId(
    uint64_t departmentId, const OptText& userDomainNiid, store::Context* threadContext) {
  return SelectList(kUsers, Sorted(DomainAndDepartment(userDomainNiid, departmentId)), threadContext,
                    "selectUserByDepartmentId");
}

std::optional<OrganizationUserEntityController::Users>
OrganizationUserEntityController::selectUserByDepartmentIdArray(const std::vector<uint64_t>& departmentIds,
                                                                const OptText& userDomainNiid,
                                                                store::Context* threadContext) {
  constexpr std::string_view label = "selectUserByDepartmentIdArray";
  store::Context* ctx = store::Resolve(threadContext, label);
  if (!ctx) return std::nullopt;
  Users users;
  auto result = Guarded(GuardPrefix(label), std::optional<Users>(), [&] {
    std::vector<int64_t> batch;
    std::string text;
    for (size_t i = 0; i < departmentIds.size(); ++i) {
      const uint64_t id = departmentIds[i];
      text += batch.empty() ? "departmentId = " : "||departmentId = ";
      text += std::to_string(id);
      batch.push_back(static_cast<int64_t>(id));
      if (batch.size() < kDepartmentBatch && i + 1 < departmentIds.size()) continue;
      store::Log("searchDepartmentIdString=" + text);
      // The domain is compared exactly: an absent one equals nothing.
      Users found = store::Select(
          *ctx, kUsers, Unsorted(store::In("departmentId", batch) && store::Equal("userDomainNiid", userDomainNiid)));
      users.insert(users.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
      batch.clear();
      text.clear();
    }
    return std::optional<Users>(std::move(users));
  });
  // After a failure: the users collected so far.
  if (!result) return std::optional<Users>(std::move(users));
  return result;
}

bool OrganizationUserEntityController::updateOrganizationUser(const OrganizationUserData& user,
                                                              store::Context* threadContext) {
  return UpdateByKey(kUsers, user, store::Is("niid", user.niid), threadContext, "updateOrganizationUser",
                     FailText("updateOrganizationUser"));
}

void OrganizationUserEntityController::updateOrganizationUserStatusByJid(const OptText& jid, uint64_t state,
                                                                         store::Context* threadContext) {
  constexpr std::string_view label = "updateOrganizationUserStatusByJid";
  store::Context* ctx = store::Resolve(threadContext, label);
  if (!ctx) return;
  GuardedVoid(GuardPrefix(label), [&] {
    const int64_t newState = static_cast<int64_t>(state);
    store::Transaction tx(*ctx);
    const Where byJid = store::Is("jid", jid);
    if (store::Count(*ctx, kUsers, byJid) == 0) return;
    // A user that already has the state ends the walk before anything is
    // saved.
    if (store::Count(*ctx, kUsers, byJid && store::Is("state", newState)) > 0) return;
    if (store::SetColumns(*ctx, kUsers, byJid, {{"state", store::Value(newState)}}) < 0 || !tx.commit()) {
      LogFailure(FailText(label), *ctx);
    }
  });
}

void OrganizationUserEntityController::updateOrganizationUserPortraitByJid(const OptText& jid,
                                                                           const ContactData& contact,
                                                                           store::Context* threadContext) {
  constexpr std::string_view label = "updateOrganizationUserPortraitByJid";
  store::Context* ctx = store::Resolve(threadContext, label);
  if (!ctx) return;
  GuardedVoid(GuardPrefix(label), [&] {
    const store::Value portrait = contact.portrait64 ? store::Value(*contact.portrait64) : store::Value();
    const int64_t changed = store::SetColumns(*ctx, kUsers, store::Is("jid", jid), {{"portrait64", portrait}});
    if (changed < 0) LogFailure(FailText(label), *ctx);
    else if (changed > 0) LogSuccess(label);
  });
}

void OrganizationUserEntityController::updateOrganizationUserStatusToOfflineInthreadContext(
    store::Context* threadContext) {
  constexpr std::string_view label = "updateOrganizationUserStatusToOfflineInthreadContext";
  store::Context* ctx = store::Resolve(threadContext, label);
  if (!ctx) return;
  GuardedVoid(GuardPrefix(label), [&] {
    const int64_t changed =
        store::SetColumns(*ctx, kUsers, store::Less("state", kOffline), {{"state", store::Value(kOffline)}});
    if (changed < 0) LogFailure(FailText(label), *ctx);
    else if (changed > 0) LogSuccess(label);
  });
}

uint64_t OrganizationUserEntityController::selectUserCountByGroupNiid(const OptText& groupNiid,
                                                                      store::Context* threadContext) {
  return CountOf(kUsers, store::Is("groupNiid", groupNiid), threadContext, "selectUserCountByGroupNiid");
}

uint64_t OrganizationUserEntityController::selectUserCountByUserDomainNiid(const OptText& userDomainNiid,
                                                                           store::Context* threadContext) {
  return CountOf(kUsers, store::Is("userDomainNiid", userDomainNiid), threadContext,
                 "selectUserCountByUserDomainNiid");
}

uint64_t OrganizationUserEntityController::selectUserCountByDepartmentId(uint64_t departmentId,
                                                                         const OptText& userDomainNiid,
                                                                         store::Context* threadContext) {
  return CountOf(kUsers, DomainAndDepartment(userDomainNiid, departmentId), threadContext,
                 "selectUserCountByDepartmentId");
}

std::optional<OrganizationUserEntityController::Users> OrganizationUserEntityController::selectUserBySearchString(
    const OptText& pattern, store::Context* threadContext) {
  return SelectList(kUsers, Unsorted(NameTerms(pattern) || store::Like("phoneNo", pattern)), threadContext,
                    "selectUserBySearchString");
}

std::optional<OrganizationUserEntityController::Users> OrganizationUserEntityController::selectUserBySearchString(
    const OptText& pattern, const OptText& regex, store::Context* threadContext) {
  constexpr std::string_view label = "selectUserBySearchString";
  store::Context* ctx = store::Resolve(threadContext, label);
  if (!ctx) return std::nullopt;
  return Guarded("selectUserBySearchString: andRegex: ", std::optional<Users>(Users()), [&] {
    const Where where =
        NameTerms(pattern) || store::Matches("sortNamePinyinHead", regex) || store::Like("phoneNo", pattern);
    return std::optional<Users>(store::Select(*ctx, kUsers, Unsorted(where)));
  });
}

void OrganizationUserEntityController::deleteAllOrganizationUserInthreadContext(store::Context* threadContext) {
  DeleteAll(kUsers, threadContext, "deleteAllOrganizationUserInthreadContext");
}

}  // namespace orb
