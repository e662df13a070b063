// Placeholders of the picker's modes and choosing (replaced as they are built).
#include "orb/contacts/selectcontactmodel.h"

namespace orb {
void SelectContactModel::initForCreateChatroomWithType(int32_t, std::vector<ContactDataPtr>) {}
void SelectContactModel::initForAddChatroomMemberWithType(int32_t, std::shared_ptr<ChatroomInfoModel>) {}
void SelectContactModel::initForCreateMeetingWithType(int32_t, std::shared_ptr<CreateMeetingPort>) {}
void SelectContactModel::initForMeetingWithType(int32_t, std::shared_ptr<MeetingModel>) {}
void SelectContactModel::initForMeetingAgendaWithType(int32_t, std::shared_ptr<CreateAgendaPort>) {}
void SelectContactModel::initForMeetingWithType(int32_t, std::shared_ptr<ContactsModel>, std::shared_ptr<MeetingModel>) {}
void SelectContactModel::initTelContactsWithContactModel(std::shared_ptr<ContactsModel>, std::shared_ptr<MeetingModel>) {}
void SelectContactModel::finishAction() {}
void SelectContactModel::clearModel() {}
SelectedContactDataPtr SelectContactModel::makeSelfEntry(bool) const { return nullptr; }
void SelectContactModel::setSelectedContactViewBySelectedArray(std::vector<SelectedContactDataPtr>) {}
void SelectContactModel::addSelectedOrganizationDataByIndex(int64_t, bool) {}
void SelectContactModel::deleteSelectedOrganizationDataByIndex(int64_t, bool) {}
void SelectContactModel::deleteSelectedContactByIndex(uint64_t, bool) {}
void SelectContactModel::updateOrganizationArraySelectedState(bool) {}
std::optional<std::vector<ContactDataPtr>> SelectContactModel::getContactsSelected() const { return std::nullopt; }
ContactDataPtr SelectContactModel::selectContactBySelectedIndex(uint64_t) const { return nullptr; }
ContactDataPtr SelectContactModel::selectContactByGroupIndex(uint64_t, uint64_t) const { return nullptr; }
ContactDataPtr SelectContactModel::selectContactBySectionIndex(uint64_t, uint64_t) const { return nullptr; }
SelectedContactDataPtr SelectContactModel::selectEntryByGroupIndex(uint64_t, uint64_t) const { return nullptr; }
SelectedContactDataPtr SelectContactModel::selectEntryBySectionIndex(uint64_t, uint64_t) const { return nullptr; }
bool SelectContactModel::chooseContactByGroupIndex(uint64_t, uint64_t) { return false; }
bool SelectContactModel::chooseContactBySectionIndex(uint64_t, uint64_t) { return false; }
bool SelectContactModel::chooseContactInSearchedArrayByIndex(uint64_t) { return false; }
void SelectContactModel::setSelectedStateOfCopiedContactWithSelectedContact(const SelectedContactDataPtr&) {}
bool SelectContactModel::selectContactForMeetingInSearchedArrayByIndex(uint64_t) { return false; }
bool SelectContactModel::selectContactForMeetingByGroupIndex(uint64_t, uint64_t) { return false; }
void SelectContactModel::compareLoaclContactsAndOrganizationContacts(const std::vector<OrganizationUserDataPtr>&) {}
SelectedContactDataPtr SelectContactModel::selectLocalContactDataWithOrganizationUserData(const OrganizationUserDataPtr&) {
  return nullptr;
}
}  // namespace orb
