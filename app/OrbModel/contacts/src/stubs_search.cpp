// Placeholders of the contact search until it lands (one per line; each goes
// when its method is defined in contactsmodel_search.cpp).
#include "orb/contacts/contactsmodel.h"

namespace orb {

void ContactsModel::globalSearchByString(const std::string&) {}
std::vector<GlobalSearchDataPtr> ContactsModel::globalSearchSectionsArrayBySectionIndex(size_t) { return {}; }
GlobalSearchDataPtr ContactsModel::getGlobalSearchDataBySectionIndex(size_t, size_t) { return nullptr; }
void ContactsModel::clearGlobalSearchResult() {}
void ContactsModel::setGlobalSearchResultBlock(GlobalSearchResultBlock block) { globalSearchResultBlock.set(std::move(block)); }
void ContactsModel::searchContactsByString(const OptText&, bool) {}
void ContactsModel::clearSearchContacts() {}
bool ContactsModel::isContactMatchSearchString(const std::string&, const std::string&, bool, const ContactData&) const { return false; }
bool ContactsModel::isChineseText(std::string_view) { return false; }
void ContactsModel::queryLocalContactInfoByE164(const std::string&) {}
void ContactsModel::queryUserInfoByE164(const std::string&) {}
void ContactsModel::queryUserByString(const std::string&) {}
void ContactsModel::restConditionResponse(const Note&) {}
void ContactsModel::restUserListByStrResponse(const Note&) {}
void ContactsModel::globalSearchOrganizationUserByString(const std::string&) {}
void ContactsModel::globalSearchOrganizationUserInOperationByString(const std::string&) {}
void ContactsModel::globalSearchDepartmentByString(const std::string&) {}
void ContactsModel::globalSearchDepartmentInOperationByString(const std::string&) {}
void ContactsModel::globalSearchLocalContactByString(const OptText&) {}
void ContactsModel::globalSearchChatroomsByString(const std::string&) {}

}  // namespace orb
