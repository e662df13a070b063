// Placeholders of the organization model's records, presence, tree and
// search operations until their own sources define them (one a line).

#include "orb/contacts/organizationmodel.h"

namespace orb {

// clang-format off
void OrganizationModel::translateTMTPublicGroupInfo(const TMTPublicGroupInfo_Api&, PublicGroupData&) {}
void OrganizationModel::translateTMTPublicGroupUserInfo(const MTPublicGroupUserInfo_Api&, OrganizationUserData&) {}
void OrganizationModel::translateTMTQuorUserInfo(const TMTWbParse_Quor_User_Api&, OrganizationUserData&) {}
void OrganizationModel::translateDepartmentInfo(const TMTUserDomainDepartmentInfo_Api&, DepartmentData&) {}
void OrganizationModel::translateTMTQuorDepartment(const TMTWbParse_Quor_Department_Api&, DepartmentData&) {}
void OrganizationModel::translateTMTUserDomains(const TMTUserDomainInfo_Api&, UserDomainData&) {}
void OrganizationModel::addPubicGroupArray(const std::optional<OrganizationRecords>&, const OrganizationData::Record&, int32_t) {}
void OrganizationModel::selectDataInOperation(const OrganizationData::Record&, int32_t) {}
void OrganizationModel::selectTopDepartmentInOperation(const UserDomainDataPtr&) {}
void OrganizationModel::selectOrganizationUserInOperation(const std::string&) {}
void OrganizationModel::selectDepartmentInOperation(const std::string&) {}
void OrganizationModel::getUserCountForVardenUser() {}
void OrganizationModel::imPushMemberStatusNotify(const Note&) {}
void OrganizationModel::saveOrganizationInOperation(const OrganizationData::Record&, int32_t) {}
void OrganizationModel::saveOrganizationInOperationWithArray(const std::vector<DepartmentDataPtr>&, int32_t) {}
void OrganizationModel::saveOrganizationInOperationWithArray(const std::vector<OrganizationUserDataPtr>&, int32_t) {}
void OrganizationModel::updatePublicGroupInOperation(const PublicGroupDataPtr&) {}
void OrganizationModel::updateUserDomainInOperation(const UserDomainDataPtr&) {}
void OrganizationModel::updateDepartmentInOperation(const DepartmentDataPtr&) {}
void OrganizationModel::deleteAllPublicGroupInOperation() {}
void OrganizationModel::deleteAllUserDomainInOperation() {}
void OrganizationModel::deleteAllDepartmentInOperation() {}
void OrganizationModel::deleteAllOrganizationUserInOperation() {}
void OrganizationModel::updateOrganizationUserStatusInOperationByJid(const std::string&, uint64_t) {}
void OrganizationModel::updateOrganizationUserStatusToOfflineInOperation() {}
void OrganizationModel::updateOrganizationUserPortraitInOperationByJid(const std::string&, const ContactData&) {}
void OrganizationModel::selectOrganizationData(const OrganizationDataPtr&, int64_t) {}
void OrganizationModel::deselectOrganizationData(const OrganizationDataPtr&, int64_t) {}
OrganizationDataPtr OrganizationModel::getLastOrganizationDataInDepartment(const OrganizationDataPtr&) const { return {}; }
void OrganizationModel::selectOrganizationData(const OrganizationDataPtr&) {}
void OrganizationModel::jumpToSubgroupWithOrganizationData(const OrganizationDataPtr&) {}
void OrganizationModel::selectFatherOrganizationByIndex(uint64_t) {}
void OrganizationModel::jumpToGlobalSearchDepartment(const DepartmentDataPtr&) {}
void OrganizationModel::selectUserCountByUserDomainNiid() {}
void OrganizationModel::selectAllSubDomainsByParentData(const UserDomainDataPtr&) {}
void OrganizationModel::selectAllSubDepartmentsByParentData(const DepartmentDataPtr&) {}
void OrganizationModel::selectAllSubPublicGroupsByParentData(const PublicGroupDataPtr&) {}
void OrganizationModel::removeObjectFromParticipantArrayOfMeetingParticipanterModel() {}
void OrganizationModel::queryOrganizationUserByString(const std::string&) {}
void OrganizationModel::searchChatroomsByString(const std::string&) {}
OrganizationRows OrganizationModel::searchSectionsArrayBySectionIndex(uint64_t) const { return {}; }
OrganizationDataPtr OrganizationModel::getOrganizationSearchDatatBySectionIndex(uint64_t, uint64_t) const { return {}; }
void OrganizationModel::clearOrganizationSearchResult() {}
void OrganizationModel::filtrateDataWithSelectedMember(const std::vector<SelectedContactDataPtr>&, int64_t) {}
bool OrganizationModel::addUserDataFromOrganizationMeetingUsersArrayByData(const OrganizationUserDataPtr&, const std::vector<SelectedContactDataPtr>&) { return {}; }
void OrganizationModel::deleteUserDataFromOrganizationMeetingUsersArrayByData(const OrganizationUserDataPtr&) {}
void OrganizationModel::changeOrganizationSelectedState() {}
void OrganizationModel::changeSearchUsersSelectedState() {}
void OrganizationModel::clearSelectedMembers() {}
// clang-format on

}  // namespace orb
