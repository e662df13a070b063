// ContactOperation: the organization store's rows (7-38).

#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "orb/store/contactoperation.h"
#include "orb/store/orgstore.h"
#include "orb/store/storehub.h"

namespace orb {

namespace contactoperation_org_detail {

// The record of the wanted kind in organizationData; null for none or
// another kind (the operation then does nothing).
template <class R>
const R* RecordOf(const OrganizationRecord& record) {
  return std::get_if<R>(&record);
}

// The niid of whichever record organizationData holds (every directory
// record has one), "" when there is no record.
OptText NiidOf(const OrganizationRecord& record) {
  return std::visit(
      [](const auto& r) -> OptText {
        if constexpr (std::is_same_v<std::decay_t<decltype(r)>, std::monostate>) {
          return std::string();
        } else {
          return r.niid;
        }
      },
      record);
}

// The department number and domain of the record (a department or a user),
// 0 and missing otherwise.
uint64_t DepartmentIdOf(const OrganizationRecord& record) {
  if (const auto* d = std::get_if<DepartmentData>(&record)) return d->departmentId;
  if (const auto* u = std::get_if<OrganizationUserData>(&record)) return u->departmentId;
  return 0;
}
OptText UserDomainNiidOf(const OrganizationRecord& record) {
  if (const auto* d = std::get_if<DepartmentData>(&record)) return d->userDomainNiid;
  if (const auto* u = std::get_if<OrganizationUserData>(&record)) return u->userDomainNiid;
  return std::nullopt;
}

// A typed text made into a pattern that finds it anywhere: "*text*".
OptText AnywherePattern(const OptText& text) { return "*" + text.value_or(std::string()) + "*"; }

// A select's answer into selectedArray: a list, or none for no list.
template <class R>
void SetSelection(ContactSelection& out, std::vector<R> list) {
  out = std::move(list);
}
template <class R>
void SetSelection(ContactSelection& out, std::optional<std::vector<R>> list) {
  if (list) out = std::move(*list);
  else out = std::monostate();
}

}  // namespace contactoperation_org_detail

void ContactOperation::insertPublicGroup() {
  if (const auto* r = contactoperation_org_detail::RecordOf<PublicGroupData>(organizationData))
    PublicGroupEntityController::insertPublicGroup(*r, getManagedObjectContext().get());
}

void ContactOperation::updatePublicGroup() {
  if (const auto* r = contactoperation_org_detail::RecordOf<PublicGroupData>(organizationData))
    PublicGroupEntityController::updatePublicGroup(*r, getManagedObjectContext().get());
}

void ContactOperation::updateOrInsertPublicGroup() {
  const auto* r = contactoperation_org_detail::RecordOf<PublicGroupData>(organizationData);
  if (r == nullptr) return;
  UpdateOrInsert("updateOrInsertPublicGroup", [r](store::Context* ctx) {
    if (!PublicGroupEntityController::updatePublicGroup(*r, ctx)) PublicGroupEntityController::insertPublicGroup(*r, ctx);
  });
}

void ContactOperation::deleteAllPublicGroup() {
  PublicGroupEntityController::deleteAllPublicGroupInthreadContext(getManagedObjectContext().get());
}

void ContactOperation::insertDepartment() {
  if (const auto* r = contactoperation_org_detail::RecordOf<DepartmentData>(organizationData))
    DepartmentEntityController::insertDepartment(*r, getManagedObjectContext().get());
}

void ContactOperation::insertDepartmentArray() {
  if (auto* list = std::get_if<std::vector<DepartmentData>>(&organizationInsertArray))
    DepartmentEntityController::insertDepartmentArray(*list, getManagedObjectContext().get());
}

void ContactOperation::updateDepartment() {
  if (const auto* r = contactoperation_org_detail::RecordOf<DepartmentData>(organizationData))
    DepartmentEntityController::updateDepartment(*r, getManagedObjectContext().get());
}

void ContactOperation::updateOrInsertDepartment() {
  const auto* r = contactoperation_org_detail::RecordOf<DepartmentData>(organizationData);
  if (r == nullptr) return;
  UpdateOrInsert("updateOrInsertDepartment", [r](store::Context* ctx) {
    if (!DepartmentEntityController::updateDepartment(*r, ctx)) DepartmentEntityController::insertDepartment(*r, ctx);
  });
}

void ContactOperation::deleteAllDepartment() {
  DepartmentEntityController::deleteAllDepartmentInthreadContext(getManagedObjectContext().get());
}

void ContactOperation::insertOrganizationUser() {
  if (const auto* r = contactoperation_org_detail::RecordOf<OrganizationUserData>(organizationData))
    OrganizationUserEntityController::insertUser(*r, getManagedObjectContext().get());
}

void ContactOperation::insertOrganizationUserArray() {
  if (auto* list = std::get_if<std::vector<OrganizationUserData>>(&organizationInsertArray))
    OrganizationUserEntityController::insertUserArray(*list, getManagedObjectContext().get());
}

void ContactOperation::updateOrganizationUser() {
  if (const auto* r = contactoperation_org_detail::RecordOf<OrganizationUserData>(organizationData))
    OrganizationUserEntityController::updateOrganizationUser(*r, getManagedObjectContext().get());
}

void ContactOperation::updateOrganizationUserState() {
  OrganizationUserEntityController::updateOrganizationUserStatusByJid(organizationUserJid, organizationUserState,
                                                                     getManagedObjectContext().get());
}

void ContactOperation::updateOrganizationUserStateToOffline() {
  OrganizationUserEntityController::updateOrganizationUserStatusToOfflineInthreadContext(
      getManagedObjectContext().get());
}

void ContactOperation::updateOrganizationUserPortrait() {
  if (!organizationUserJid || !contactData) return;
  OrganizationUserEntityController::updateOrganizationUserPortraitByJid(organizationUserJid, *contactData,
                                                                       getManagedObjectContext().get());
}

void ContactOperation::updateOrInsertOrganizationUser() {
  const auto* r = contactoperation_org_detail::RecordOf<OrganizationUserData>(organizationData);
  if (r == nullptr) return;
  UpdateOrInsert("updateOrInsertOrganizationUser", [r](store::Context* ctx) {
    if (!OrganizationUserEntityController::updateOrganizationUser(*r, ctx))
      OrganizationUserEntityController::insertUser(*r, ctx);
  });
}

void ContactOperation::deleteAllOrganizationUser() {
  OrganizationUserEntityController::deleteAllOrganizationUserInthreadContext(getManagedObjectContext().get());
}

void ContactOperation::insertUserDomain() {
  if (const auto* r = contactoperation_org_detail::RecordOf<UserDomainData>(organizationData))
    UserDomainEntityController::insertUserDomain(*r, getManagedObjectContext().get());
}

void ContactOperation::updateUserDomain() {
  if (const auto* r = contactoperation_org_detail::RecordOf<UserDomainData>(organizationData))
    UserDomainEntityController::updateUserDomain(*r, getManagedObjectContext().get());
}

void ContactOperation::updateOrInsertUserDomain() {
  const auto* r = contactoperation_org_detail::RecordOf<UserDomainData>(organizationData);
  if (r == nullptr) return;
  UpdateOrInsert("updateOrInsertUserDomain", [r](store::Context* ctx) {
    if (!UserDomainEntityController::updateUserDomain(*r, ctx)) UserDomainEntityController::insertUserDomain(*r, ctx);
  });
}

void ContactOperation::deleteAllUserDomain() {
  UserDomainEntityController::deleteAllUserDomainInthreadContext(getManagedObjectContext().get());
}

void ContactOperation::selectPublicGroupByParentNiid() {
  contactoperation_org_detail::SetSelection(selectedArray, PublicGroupEntityController::selectPublicGroupByParentNiid(
                                       contactoperation_org_detail::NiidOf(organizationData), getManagedObjectContext().get()));
}

void ContactOperation::selectUserByGroupNiid() {
  contactoperation_org_detail::SetSelection(selectedArray, OrganizationUserEntityController::selectUserByGroupNiid(
                                       contactoperation_org_detail::NiidOf(organizationData), getManagedObjectContext().get()));
}

void ContactOperation::selectUserByPublicGroupNiidArray() {
  contactoperation_org_detail::SetSelection(selectedArray, OrganizationUserEntityController::selectUserByPublicGroupNiidArray(
                                       publicGroupNiidArray, getManagedObjectContext().get()));
}

void ContactOperation::selectUserDomainByParentNiid() {
  contactoperation_org_detail::SetSelection(selectedArray, UserDomainEntityController::selectUserDomainByParentNiid(
                                       contactoperation_org_detail::NiidOf(organizationData), getManagedObjectContext().get()));
}

void ContactOperation::selectDepartmentByParentId() {
  contactoperation_org_detail::SetSelection(selectedArray, DepartmentEntityController::selectDepartmentByParentId(
                                       contactoperation_org_detail::DepartmentIdOf(organizationData), contactoperation_org_detail::UserDomainNiidOf(organizationData),
                                       getManagedObjectContext().get()));
}

void ContactOperation::selectUserByDepartmentId() {
  contactoperation_org_detail::SetSelection(selectedArray, OrganizationUserEntityController::selectUserByDepartmentId(
                                       contactoperation_org_detail::DepartmentIdOf(organizationData), contactoperation_org_detail::UserDomainNiidOf(organizationData),
                                       getManagedObjectContext().get()));
}

void ContactOperation::selectUserByDepartmentIdArray() {
  contactoperation_org_detail::SetSelection(selectedArray, OrganizationUserEntityController::selectUserByDepartmentIdArray(
                                       departmentIdArray, contactoperation_org_detail::UserDomainNiidOf(organizationData),
                                       getManagedObjectContext().get()));
}

void ContactOperation::selectTopDepartmentByUserDomainNiid() {
  contactoperation_org_detail::SetSelection(selectedArray, DepartmentEntityController::selectTopDepartmentByUserDomainNiid(
                                       contactoperation_org_detail::NiidOf(organizationData), getManagedObjectContext().get()));
}

void ContactOperation::selectOrganizationUserBySearchString() {
  contactoperation_org_detail::SetSelection(selectedArray, OrganizationUserEntityController::selectUserBySearchString(
                                       contactoperation_org_detail::AnywherePattern(searchString), getManagedObjectContext().get()));
}

void ContactOperation::selectOrganizationUserBySearchStringAndRegex() {
  contactoperation_org_detail::SetSelection(selectedArray, OrganizationUserEntityController::selectUserBySearchString(
                                       contactoperation_org_detail::AnywherePattern(searchString), searchStringRegex,
                                       getManagedObjectContext().get()));
}

void ContactOperation::selectDepartmentBySearchString() {
  contactoperation_org_detail::SetSelection(selectedArray, DepartmentEntityController::selectDepartmentBySearchString(
                                       contactoperation_org_detail::AnywherePattern(searchString), getManagedObjectContext().get()));
}

}  // namespace orb
