// Placeholders of the picker's tree, search and organization data (replaced as they are built).
#include "orb/contacts/selectcontactmodel.h"

namespace orb {
void SelectContactModel::selectOrganizationData(OrganizationDataPtr, int64_t) {}
void SelectContactModel::deselectOrganizationData(OrganizationDataPtr, int64_t) {}
void SelectContactModel::searchOrganizationUserByString(OptText) {}
void SelectContactModel::clearSearchContacts() {}
void SelectContactModel::searchContactsByString(const OptText&, bool) {}
void SelectContactModel::queryLocalContactInfoByE164(const std::string&) {}
void SelectContactModel::queryUsersInOrganizationWithString(const std::string&) {}
void SelectContactModel::queryUsersInOrganizationWithE164(const std::string&) {}
void SelectContactModel::getOrganizationData() {}
void SelectContactModel::clearModelWithLogout() {}
void SelectContactModel::selectAllSubDepartmentsByParentDepartmentId(uint64_t, const std::string&) {}
void SelectContactModel::selectAllSubPublicGroupsByParentNiid(const std::string&) {}
}  // namespace orb
