#pragma once
// The contacts the chat models make for people they know only by JID: an
// organization user as a contact, and a room member's contact.

#include <memory>
#include <string>

#include "orb/modeldata.h"
#include "orb/store/records.h"

namespace orb::chatcontacts {

// The organization user as a contact: its identity, name, number, sort
// name, 64-pixel portrait, state, mail, phone, department and pinyin keys.
std::shared_ptr<ContactData> OfOrganizationUser(const OrganizationUserData& user);

// A room member's contact, looked up on the calling thread's store
// connection: the organization user of the JID (counted a friend), else the
// stored contact, else a contact of the JID alone (its name and sort name
// the JID).
struct MemberContact {
  std::shared_ptr<ContactData> contact;
  bool isFriend = false;
  bool jidOnly = false;
};
MemberContact ForMemberJid(const std::string& jid);

}  // namespace orb::chatcontacts
