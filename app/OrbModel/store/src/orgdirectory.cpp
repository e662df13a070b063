// The departments, public groups and user domains of the account's store.

#include <string>

#include "orb/store/orgstore.h"
#include "orgcourse.h"

namespace orb {

namespace {

using store::Where;

// The orgcourse helpers deduce their record type from both the entity and the record, so each of
// these must be passed with its own record type or the call does not compile.
const auto& kOrgDepartments = store::kDepartment;
const auto& kOrgGroups = store::kPublicGroup;
const auto& kOrgDomains = store::kUserDomain;

// "(userDomainNiid = %@)&&(<column> = %d)": the number as a signed 32-bit
// value.
Where OrgDomainAnd(const OptText& userDomainNiid, std::string_view column, uint64_t number) {
  // The cast keeps the low 32 bits and then widens with the sign: 4294967295 is compared as -1,
  // and 4294967298 as 2. Ids that differ only above bit 31 therefore select the same rows. The
  // domain condition is needed because a number is looked up only within its own user domain.
  return store::Is("userDomainNiid", userDomainNiid) &&
         store::Is(column, static_cast<int64_t>(static_cast<int32_t>(number)));
}

// Without a sort key the fetch asks for no order, and the direction stays at the default of Fetch.
store::Fetch OrgFetch(Where where, std::string_view sortKey = {}) {
  store::Fetch fetch;
  fetch.where = std::move(where);
  fetch.sortKey = sortKey;
  return fetch;
}

}  // namespace

// ---- departments

void DepartmentEntityController::insertDepartment(const DepartmentData& department, store::Context* threadContext) {
  // This label, not the method's name, is what appears in the log, so search the log for
  // "inserDepartment".
  orgcourse::InsertOne(kOrgDepartments, department, threadContext, "inserDepartment");
}

void DepartmentEntityController::insertDepartmentArray(Departments& departments, store::Context* threadContext) {
  // The caller's list is emptied only after the whole list was saved. With no connection or after
  // a failure it keeps its elements, so the caller can still use them or try again.
  if (orgcourse::InsertList(kOrgDepartments, departments, threadContext, "insertDepartmentArray")) departments.clear();
}

std::optional<DepartmentEntityController::Departments> DepartmentEntityController::selectDepartmentByParentId(
    uint64_t parentDepartmentId, const OptText& userDomainNiid, store::Context* threadContext) {
  // Returns direct children only; walking a deeper tree takes one call per level. An empty
  // optional means no connection, while a failed query gives an empty list.
  return orgcourse::SelectList(
      kOrgDepartments,
      OrgFetch(OrgDomainAnd(userDomainNiid, "parentDepartmentId", parentDepartmentId), "downloadIndex"), threadContext,
      "selectDepartmentByParentId");
}

std::optional<DepartmentData> DepartmentEntityController::selectDepartmentByDepartmentId(
    uint64_t departmentId, const OptText& userDomainNiid, store::Context* threadContext) {
  // An empty optional covers no connection, a failed query and no such department alike.
  return orgcourse::SelectFirst(kOrgDepartments, OrgDomainAnd(userDomainNiid, "departmentId", departmentId),
                                threadContext, "selectDepartmentByDepartmentId");
}

bool DepartmentEntityController::updateDepartment(const DepartmentData& department, store::Context* threadContext) {
  // The key comes from the record itself, so this cannot move a department to another id or
  // domain: a changed key looks for other rows. False means no connection, no matching row or a
  // failure, and a missing row logs nothing, so a caller can follow it with an insert. The
  // temporary failure text outlives the call that views it.
  return orgcourse::UpdateByKey(kOrgDepartments, department,
                                OrgDomainAnd(department.userDomainNiid, "departmentId", department.departmentId),
                                threadContext, "updateDepartment", orgcourse::FailText("updateDepartment"));
}

std::optional<DepartmentEntityController::Departments> DepartmentEntityController::selectTopDepartmentByUserDomainNiid(
    const OptText& userDomainNiid, store::Context* threadContext) {
  // A top department is one whose parentDepartmentId is 0. Unlike selectDepartmentByParentId, no
  // sort key is given, so the two can return the same rows in different orders.
  return orgcourse::SelectList(kOrgDepartments, OrgFetch(OrgDomainAnd(userDomainNiid, "parentDepartmentId", 0)),
                               threadContext, "selectTopDepartmentByUserDomainNiid");
}

std::optional<DepartmentEntityController::Departments> DepartmentEntityController::selectDepartmentBySearchString(
    const OptText& pattern, store::Context* threadContext) {
  // The pattern is passed on as given, with no wildcards added here. There is no domain condition
  // either, so departments of every user domain in the store can match.
  return orgcourse::SelectList(kOrgDepartments, OrgFetch(store::LikeCD("name", pattern)), threadContext,
                               "selectDepartmentBySearchString");
}

void DepartmentEntityController::deleteAllDepartmentInthreadContext(store::Context* threadContext) {
  // Removes the departments of all user domains, not of one. The method returns nothing, so the
  // outcome shows only in the log.
  orgcourse::DeleteAll(kOrgDepartments, threadContext, "deleteAllDepartmentInthreadContext");
}

// ---- public groups

void PublicGroupEntityController::insertPublicGroup(const PublicGroupData& group, store::Context* threadContext) {
  orgcourse::InsertOne(kOrgGroups, group, threadContext, "inserPublicGroup");
}

std::optional<PublicGroupEntityController::Groups> PublicGroupEntityController::selectPublicGroupByParentNiid(
    const OptText& parentNiid, store::Context* threadContext) {
  // Sorted by downloadOrderIndex, whereas departments use downloadIndex; the sort key must be a
  // column of the entity being fetched.
  return orgcourse::SelectList(kOrgGroups, OrgFetch(store::Is("parentNiid", parentNiid), "downloadOrderIndex"),
                               threadContext, "selectPublicGroupByParentNiid");
}

std::optional<PublicGroupData> PublicGroupEntityController::selectPublicGroupDataByNiid(const OptText& niid,
                                                                                        store::Context* threadContext) {
  return orgcourse::SelectFirst(kOrgGroups, store::Is("niid", niid), threadContext, "selectPublicGroupDataByNiid");
}

bool PublicGroupEntityController::updatePublicGroup(const PublicGroupData& group, store::Context* threadContext) {
  // Groups are keyed by niid alone, without the domain condition that departments need.
  return orgcourse::UpdateByKey(kOrgGroups, group, store::Is("niid", group.niid), threadContext, "updatePublicGroup",
                                orgcourse::FailText("updatePublicGroup"));
}

void PublicGroupEntityController::deleteAllPublicGroupInthreadContext(store::Context* threadContext) {
  orgcourse::DeleteAll(kOrgGroups, threadContext, "deleteAllPublicGroupInthreadContext");
}

// ---- user domains

void UserDomainEntityController::insertUserDomain(const UserDomainData& domain, store::Context* threadContext) {
  orgcourse::InsertOne(kOrgDomains, domain, threadContext, "inserUserDomain");
}

void UserDomainEntityController::insertUserDomainArray(const Domains& domains, store::Context* threadContext) {
  // The list is const and the helper's answer is dropped, so unlike insertDepartmentArray the
  // caller keeps its elements and learns of a failure only from the log.
  orgcourse::InsertList(kOrgDomains, domains, threadContext, "insertUserDomainArray");
}

std::optional<UserDomainEntityController::Domains> UserDomainEntityController::selectUserDomainByParentNiid(
    const OptText& parentNiid, store::Context* threadContext) {
  return orgcourse::SelectList(kOrgDomains, OrgFetch(store::Is("parentNiid", parentNiid), "downloadOrderIndex"),
                               threadContext, "selectUserDomainByParentNiid");
}

std::optional<UserDomainData> UserDomainEntityController::selectUserDomainDataByNiid(const OptText& niid,
                                                                                     store::Context* threadContext) {
  return orgcourse::SelectFirst(kOrgDomains, store::Is("niid", niid), threadContext, "selectUserDomainDataByNiid");
}

bool UserDomainEntityController::updateUserDomain(const UserDomainData& domain, store::Context* threadContext) {
  // This one's failure text has no blanks beside the equals sign.
  return orgcourse::UpdateByKey(kOrgDomains, domain, store::Is("niid", domain.niid), threadContext, "updateUserDomain",
                                "updateUserDomain:fail=");
}

void UserDomainEntityController::deleteAllUserDomainInthreadContext(store::Context* threadContext) {
  orgcourse::DeleteAll(kOrgDomains, threadContext, "deleteAllUserDomainInthreadContext");
}

uint64_t UserDomainEntityController::selectAllUserDomainCountInthreadContext(store::Context* threadContext) {
  // The empty condition counts every user domain. 0 is also the answer without a connection or
  // after a failure, so it does not prove that the store has none.
  return orgcourse::CountOf(kOrgDomains, Where(), threadContext, "selectAllUserDomainCountInthreadContext");
}

}  // namespace orb
