/*
 * Builds the factory through which the history model gets its contacts lookup: each call creates a
 * new ContactsModel tied to the chatrooms lookup.
 */
#include "orb/contacts/contactswiring.h"

#include <utility>

#include "orb/chat/chatlookups.h"
#include "orb/contacts/contactsmodel.h"

namespace orb {

std::function<std::shared_ptr<ContactsLookup>()> applicationContactsFactory(std::weak_ptr<ChatroomsLookup> chatrooms) {
  return [chatrooms = std::move(chatrooms)]() -> std::shared_ptr<ContactsLookup> {
    std::shared_ptr<ContactsModel> contacts = ContactsModel::create();
    // lock() yields null once the chatrooms lookup is gone; the contacts model is still returned.
    contacts->initWithOrganizationModel(nullptr, chatrooms.lock());
    return contacts;
  };
}

HistoryModel::Deps historyModelDepsWithContacts(std::weak_ptr<ChatroomsLookup> chatrooms, HistoryModel::Deps deps) {
  deps.contactsFactory = applicationContactsFactory(std::move(chatrooms));
  return deps;
}

}  // namespace orb
