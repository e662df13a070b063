#pragma once
// How the application wires its contact models into the chat models: the
// recent-conversations model (HistoryModel) owns the application's roster
// model, made by the factory below the way the desktop makes it: create()
// (its roster registration left unmade), then initWithOrganizationModel
// with no organization model and the chat-room list (held weakly here; the
// room list found alive when the factory runs is handed over).
//
//   auto rooms = orb::ChatroomsModel::create();
//   auto history = orb::HistoryModel::create(orb::historyModelDepsWithContacts(rooms));

#include <functional>
#include <memory>

#include "orb/chat/historymodel.h"

namespace orb {

class ChatroomsLookup;
class ContactsLookup;

// The factory of the application's ContactsModel.
std::function<std::shared_ptr<ContactsLookup>()> applicationContactsFactory(std::weak_ptr<ChatroomsLookup> chatrooms);

// deps with its contactsFactory set to applicationContactsFactory.
HistoryModel::Deps historyModelDepsWithContacts(std::weak_ptr<ChatroomsLookup> chatrooms, HistoryModel::Deps deps = {});

}  // namespace orb
