#pragma once
// ContactEntityController: the IM contacts of the account's store (entity
// "ContactInfo", record ContactData). Class operations only, no state.
//
// Every operation takes the connection to work in as its last argument;
// null means the calling thread's own connection (store::Resolve). With no
// connection at all (no store open, or the main thread) a select answers
// nothing (std::nullopt: no list at all, not an empty one), the update
// false, and nothing is written.
//
// Records travel by the entity table's copy: every stored field is written
// by each insert and update (a missing one as NULL) and read by each select;
// hasHistory, isEnableVideo, isEnableLive, isEnablePlay and isFriend are not
// stored, so a record read back has them false.
//
// Look-ups compare exactly and case-sensitively; a missing argument matches
// the contacts whose field is missing ("" matches only ""). Unsorted results
// come in insertion (rowid) order.
//
// Each write saves at once and logs its texts through store::Log; failures
// are logged, never thrown.

#include <optional>
#include <vector>

#include "orb/modeldata.h"
#include "orb/store/orbentitycontroller.h"

namespace orb {

namespace store {
class Context;
}

class ContactEntityController : public OrbEntityController {
 public:
  using Contacts = std::vector<ContactData>;

  // Inserts a new contact from the record. Logs "insertContact:保存成功", or
  // "insertContact:保存失败" and "insertContact:<error>". True when saved.
  static bool insertContact(const ContactData& contact, store::Context* threadContext = nullptr);
  // Writes the whole record into every stored contact with its jid. No such
  // contact: false, nothing written, nothing logged. Otherwise true when
  // saved ("updateContact:保存成功"), false when the save failed
  // ("updateContact:保存失败" and the error).
  static bool updateContact(const ContactData& contact, store::Context* threadContext = nullptr);
  // Every contact with the jid.
  static std::optional<Contacts> selectContactsByJid(const OptText& jid, store::Context* threadContext = nullptr);
  // The first contact with the jid; nothing when none.
  static std::optional<ContactData> selectContactByJid(const OptText& jid, store::Context* threadContext = nullptr);
  // Every contact.
  static std::optional<Contacts> selectAllContacts(store::Context* threadContext = nullptr);
  // Deletes the contacts the record names: without a name in the record,
  // those whose jid or extNum equals the record's; with a name, those of
  // that very name whose jid or extNum equals the record's. A missing value
  // on either side never matches. An empty store: nothing logged; nothing
  // matched: "deleteContactByJidAndExtNum:失败"; else "...:成功" or "...:失败"
  // with the error.
  static void deleteContactByJidAndExtNum(const ContactData& contact, store::Context* threadContext = nullptr);
  // The first contact with the E.164 number / account id / mail address.
  static std::optional<ContactData> selectContactByE164(const OptText& e164, store::Context* threadContext = nullptr);
  static std::optional<ContactData> selectContactByNiid(const OptText& niid, store::Context* threadContext = nullptr);
  static std::optional<ContactData> selectContactByEmail(const OptText& email,
                                                         store::Context* threadContext = nullptr);
};

}  // namespace orb
