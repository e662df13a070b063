// Placeholders of the picker's actions, responses and counts (replaced as they are built).
#include "orb/contacts/selectcontactmodel.h"

namespace orb {
void SelectContactModel::createChatroom() {}
void SelectContactModel::addMeetingMemberForCreate() {}
void SelectContactModel::addMeetingMemberInMeeting() {}
void SelectContactModel::createMulitMeeting() {}
void SelectContactModel::addChatroomMember() {}
void SelectContactModel::addTelephoneContactsInMeeting() {}
void SelectContactModel::addMemberForCreateAgenda() {}
void SelectContactModel::addChatroomMemberWithRoomId(const std::string&, uint32_t) {}
void SelectContactModel::imMulitChatCreateResponse(const Note&) {}
void SelectContactModel::restUserListByStrResponse(const Note&) {}
void SelectContactModel::restConditionResponse(const Note&) {}
void SelectContactModel::imTempSubscribeResponse(const Note&) {}
void SelectContactModel::imGetUsersStateNotify(const Note&) {}
void SelectContactModel::imPushMemberStatusNotify(const Note&) {}
void SelectContactModel::strangerStateChanged(const Note&) {}
bool SelectContactModel::queryResultContactIsExist(const std::string& id) const { return pk_.existMemberJidSet.count(id) > 0; }
std::vector<SelectedContactDataPtr> SelectContactModel::sortSelectedContacts(
    const std::vector<SelectedContactDataPtr>& list) const {
  return list;
}
void SelectContactModel::changeContactsOnlineNumberDictionaryWithKey(const std::string&) {}
void SelectContactModel::sortAllMembersByPinyinHeadWithMembersArray(const std::vector<SelectedContactDataPtr>&) {}
bool SelectContactModel::getOrganizationUserSelectEnable(const OrganizationUserData&) const { return true; }
void SelectContactModel::updateOrganizationDataSelectedState(const OrganizationDataPtr&) {}
void SelectContactModel::selectedContactArrayAddWithOrganizationUserData(const OrganizationUserDataPtr&) {}
void SelectContactModel::selectedContactArrayDeleteWithOrganizationUserData(const OrganizationUserDataPtr&) {}
void SelectContactModel::selectedContactArrayDeleteWithOrganizationDepartmentData(const DepartmentDataPtr&) {}
void SelectContactModel::selectedContactArrayDeleteWithPublicGroupData(const PublicGroupDataPtr&) {}
void SelectContactModel::selectAllUserByDepartmentInOperation(const DepartmentDataPtr&) {}
void SelectContactModel::selectAllUserByPublicGroupInOperation(const PublicGroupDataPtr&) {}
void SelectContactModel::updateDepartmentSelectedCount(int64_t, const std::string&, const std::string&) {}
bool SelectContactModel::updateAllDepartmentSelectedCount(int64_t, const std::string&, const std::string&,
                                                          const std::string&) {
  return false;
}
void SelectContactModel::updateParentDepartmentSelectedCount(int64_t, const std::string&, const std::string&) {}
void SelectContactModel::updatePublicGroupSelectedCount(int64_t, const std::string&) {}
bool SelectContactModel::updateAllPublicGroupSelectedCount(int64_t, const std::string&, const std::string&) {
  return false;
}
void SelectContactModel::updateParentPublicGroupSelectedCount(int64_t, const std::string&) {}
}  // namespace orb
