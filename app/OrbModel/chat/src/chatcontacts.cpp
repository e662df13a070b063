/*
 * Builds contacts for people known by JID, trying the organization store, then the contact store,
 * then the bare JID, so that the caller gets a contact object whichever lookup succeeds.
 */
#include "chatcontacts.h"

#include <optional>
#include <utility>

#include "orb/store/contactstore.h"
#include "orb/store/orgstore.h"

namespace orb::chatcontacts {

std::shared_ptr<ContactData> OfOrganizationUser(const OrganizationUserData& user) {
  auto contact = std::make_shared<ContactData>();
  contact->niid = user.niid;
  contact->jid = user.jid;
  contact->name = user.name;
  contact->e164 = user.e164;
  contact->sort = user.sort;
  contact->portrait64 = user.portrait64;
  contact->state = static_cast<int64_t>(user.state);
  contact->email = user.email;
  contact->phoneNo = user.phoneNo;
  contact->department = user.defaultField;
  contact->sortNamePinyin = user.sortNamePinyin;
  contact->sortMarkNamePinyin = user.sortNamePinyinHead;
  return contact;
}

MemberContact ForMemberJid(const std::string& jid) {
  // The first hit wins: an organization user hides a stored contact of the same JID, and the
  // contact store is not asked then.
  if (std::optional<OrganizationUserData> user = OrganizationUserEntityController::selectOrganizationUserByJid(jid)) {
    return {OfOrganizationUser(*user), true, false};
  }
  if (std::optional<ContactData> stored = ContactEntityController::selectContactByJid(jid)) {
    // The record is moved, not copied, as the local optional is not used again.
    return {std::make_shared<ContactData>(std::move(*stored)), false, false};
  }
  auto contact = std::make_shared<ContactData>();
  contact->jid = jid;
  contact->sort = jid;
  contact->name = jid;
  return {std::move(contact), false, true};
}

}  // namespace orb::chatcontacts
