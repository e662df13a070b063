// The contact records are plain; this unit keeps their header compiled on
// its own, with the one conversion between them.
#include "orb/contacts/contactrecords.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace orb {

ContactDataPtr contactDataOfOrganizationUser(const OrganizationUserData& user, bool withPresence) {
  auto contact = std::make_shared<ContactData>();
  contact->niid = user.niid;
  contact->jid = user.jid;
  contact->name = user.name;
  contact->e164 = user.e164;
  contact->sort = user.sort;
  contact->portrait64 = user.portrait64;
  if (withPresence) {
    contact->state = static_cast<int64_t>(std::min<uint64_t>(user.state, INT64_MAX));
    contact->department = user.defaultField;
  }
  return contact;
}

}  // namespace orb
