// ContactOperation: the organization store's rows (7-38). Until the
// organization store is in, these rows do nothing.

#include "orb/store/contactoperation.h"

namespace orb {

// The operation's methods take no arguments and return nothing, so a caller cannot tell from the
// call that no row was written. These bodies resolve no connection, log nothing and change no
// field of the operation.
void ContactOperation::insertPublicGroup() {}
void ContactOperation::updatePublicGroup() {}
void ContactOperation::updateOrInsertPublicGroup() {}
void ContactOperation::deleteAllPublicGroup() {}
void ContactOperation::insertDepartment() {}
void ContactOperation::insertDepartmentArray() {}
void ContactOperation::updateDepartment() {}
void ContactOperation::updateOrInsertDepartment() {}
// With both bodies empty, a delete followed by an insert leaves the stored rows as they were, so
// callers must not count on the table having been refilled.
void ContactOperation::deleteAllDepartment() {}
void ContactOperation::insertOrganizationUser() {}
void ContactOperation::insertOrganizationUserArray() {}
void ContactOperation::updateOrganizationUser() {}
void ContactOperation::updateOrganizationUserState() {}
void ContactOperation::updateOrganizationUserStateToOffline() {}
void ContactOperation::updateOrganizationUserPortrait() {}
void ContactOperation::updateOrInsertOrganizationUser() {}
void ContactOperation::deleteAllOrganizationUser() {}
void ContactOperation::insertUserDomain() {}
void ContactOperation::updateUserDomain() {}
void ContactOperation::updateOrInsertUserDomain() {}
void ContactOperation::deleteAllUserDomain() {}
// The selects leave the operation's result fields as they stood before the call. A reader of those
// fields sees their earlier value, which is not the same as a query that ran and matched nothing.
void ContactOperation::selectPublicGroupByParentNiid() {}
void ContactOperation::selectUserByGroupNiid() {}
void ContactOperation::selectUserByPublicGroupNiidArray() {}
void ContactOperation::selectUserDomainByParentNiid() {}
void ContactOperation::selectDepartmentByParentId() {}
void ContactOperation::selectUserByDepartmentId() {}
void ContactOperation::selectUserByDepartmentIdArray() {}
void ContactOperation::selectTopDepartmentByUserDomainNiid() {}
void ContactOperation::selectOrganizationUserBySearchString() {}
void ContactOperation::selectOrganizationUserBySearchStringAndRegex() {}
void ContactOperation::selectDepartmentBySearchString() {}

}  // namespace orb
