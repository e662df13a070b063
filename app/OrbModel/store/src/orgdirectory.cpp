// The departments, public groups and user domains of the account's store.

#include <string>

#include "orb/store/orgstore.h"
#include "orgcourse.h"

namespace orb {

namespace {

using namespace orgcourse;
using store::Where;

const auto& kDepartments = store::kDepartment;
const auto& kGroups = store::kPublicGroup;
const auto& kDomains = store::kUserDomain;

// "(userDomainNiid = %@)&&(<column> = %d)": the number as a signed 32-bit
// value.
Where DomainAnd(const OptText& userDomainNiid, std::string_view column, uint64_t number) {
  return store::Is("userDomainNiid", userDomainNiid) &&
         store::Is(column, static_cast<int64_t>(static_cast<int32_t>(number)));
}

store::Fetch MakeFetch(Where where, std::string_view sortKey = {}) {
  store::Fetch fetch;
  fetch.where = std::move(where);
  fetch.sortKey = sortKey;
  return fetch;
}

}  // namespace

// ---- departments

void DepartmentEntityController::insertDepartment(const DepartmentData& department, store::Context* threadContext) {
  InsertOne(kDepartments, department, threadContext, "inserDepartment");
}

void DepartmentEntityController::insertDepartmentArray(Departments& departments, store::Context* threadContext) {
  if (InsertList(kDepartments, departments, threadContext, "insertDepartmentArray")) departments.clear();
}

std::optional<DepartmentEntityController::Departments> DepartmentEntityController::selectDepartmentByParentId(
    uint64_t parentDepartmentId, const OptText& userDomainNiid, store::Context* threadContext) {
  return SelectList(kDepartments,
                    MakeFetch(DomainAnd(userDomainNiid, "parentDepartmentId", parentDepartmentId), "downloadIndex"),
                    threadContext, "selectDepartmentByParentId");
}

std::optional<DepartmentData> DepartmentEntityController::selectDepartmentByDepartmentId(
    uint64_t departmentId, const OptText& userDomainNiid, store::Context* threadContext) {
  return SelectFirst(kDepartments, DomainAnd(userDomainNiid, "departmentId", departmentId), threadContext,
                     "selectDepartmentByDepartmentId");
}

bool DepartmentEntityController::updateDepartment(const DepartmentData& department, store::Context* threadContext) {
  return UpdateByKey(kDepartments, department,
                     DomainAnd(department.userDomainNiid, "departmentId", department.departmentId), threadContext,
                     "updateDepartment", FailText("updateDepartment"));
}

std::optional<DepartmentEntityController::Departments>
DepartmentEntityController::selectTopDepartmentByUserDomainNiid(const OptText& userDomainNiid,
                                                                store::Context* threadContext) {
  return SelectList(kDepartments, MakeFetch(DomainAnd(userDomainNiid, "parentDepartmentId", 0)), threadContext,
                    "selectTopDepartmentByUserDomainNiid");
}

std::optional<DepartmentEntityController::Departments> DepartmentEntityController::selectDepartmentBySearchString(
    const OptText& pattern, store::Context* threadContext) {
  return SelectList(kDepartments, MakeFetch(store::LikeCD("name", pattern)), threadContext,
                    "selectDepartmentBySearchString");
}

void DepartmentEntityController::deleteAllDepartmentInthreadContext(store::Context* threadContext) {
  DeleteAll(kDepartments, threadContext, "deleteAllDepartmentInthreadContext");
}

// ---- public groups

void PublicGroupEntityController::insertPublicGroup(const PublicGroupData& group, store::Context* threadContext) {
  InsertOne(kGroups, group, threadContext, "inserPublicGroup");
}

std::optional<PublicGroupEntityController::Groups> PublicGroupEntityController::selectPublicGroupByParentNiid(
    const OptText& parentNiid, store::Context* threadContext) {
  return SelectList(kGroups, MakeFetch(store::Is("parentNiid", parentNiid), "downloadOrderIndex"), threadContext,
                    "selectPublicGroupByParentNiid");
}

std::optional<PublicGroupData> PublicGroupEntityController::selectPublicGroupDataByNiid(
    const OptText& niid, store::Context* threadContext) {
  return SelectFirst(kGroups, store::Is("niid", niid), threadContext, "selectPublicGroupDataByNiid");
}

bool PublicGroupEntityController::updatePublicGroup(const PublicGroupData& group, store::Context* threadContext) {
  return UpdateByKey(kGroups, group, store::Is("niid", group.niid), threadContext, "updatePublicGroup",
                     FailText("updatePublicGroup"));
}

void PublicGroupEntityController::deleteAllPublicGroupInthreadContext(store::Context* threadContext) {
  DeleteAll(kGroups, threadContext, "deleteAllPublicGroupInthreadContext");
}

// ---- user domains

void UserDomainEntityController::insertUserDomain(const UserDomainData& domain, store::Context* threadContext) {
  InsertOne(kDomains, domain, threadContext, "inserUserDomain");
}

void UserDomainEntityController::insertUserDomainArray(const Domains& domains, store::Context* threadContext) {
  InsertList(kDomains, domains, threadContext, "insertUserDomainArray");
}

std::optional<UserDomainEntityController::Domains> UserDomainEntityController::selectUserDomainByParentNiid(
    const OptText& parentNiid, store::Context* threadContext) {
  return SelectList(kDomains, MakeFetch(store::Is("parentNiid", parentNiid), "downloadOrderIndex"), threadContext,
                    "selectUserDomainByParentNiid");
}

std::optional<UserDomainData> UserDomainEntityController::selectUserDomainDataByNiid(const OptText& niid,
                                                                                     store::Context* threadContext) {
  return SelectFirst(kDomains, store::Is("niid", niid), threadContext, "selectUserDomainDataByNiid");
}

bool UserDomainEntityController::updateUserDomain(const UserDomainData& domain, store::Context* threadContext) {
  // This one's failure text has no blanks beside the equals sign.
  return UpdateByKey(kDomains, domain, store::Is("niid", domain.niid), threadContext, "updateUserDomain",
                     "updateUserDomain:fail=");
}

void UserDomainEntityController::deleteAllUserDomainInthreadContext(store::Context* threadContext) {
  DeleteAll(kDomains, threadContext, "deleteAllUserDomainInthreadContext");
}

uint64_t UserDomainEntityController::selectAllUserDomainCountInthreadContext(store::Context* threadContext) {
  return CountOf(kDomains, Where(), threadContext, "selectAllUserDomainCountInthreadContext");
}

}  // namespace orb
