// The contacts store: entity "ContactInfo" through the generic course of a
// controller operation (query.h).

#include "orb/store/contactstore.h"

#include <string>
#include <string_view>

#include "orb/store/entities.h"
#include "orb/store/query.h"
#include "orb/store/storehub.h"
#include "store_guard.h"

namespace orb {

namespace contactstore_detail {

using store::Context;

// The operation's failure guard ("<label>:<name>:<reason>").
using store::Guarded;

// Shared path of the four single-contact look-ups, which differ only in label and column. The
// result is empty when there is no connection, when no row matches and when the guard catches a
// failure, so callers cannot tell these cases apart; only the log can. The column must be one that
// the ContactInfo entity has.
std::optional<ContactData> SelectOneBy(std::string_view label, std::string_view column, const OptText& value,
                                       Context* given) {
  std::optional<ContactData> found;
  Context* ctx = store::Resolve(given, label);
  if (ctx == nullptr) return found;
  // The assignment happens only once SelectOne has returned, so a failure raised inside it leaves
  // the result empty.
  Guarded(label, [&] { found = store::SelectOne(*ctx, store::kContactInfo, store::Is(column, value)); });
  return found;
}

}  // namespace contactstore_detail

bool ContactEntityController::insertContact(const ContactData& contact, store::Context* threadContext) {
  constexpr std::string_view kLabel = "insertContact";
  store::Context* ctx = store::Resolve(threadContext, kLabel);
  if (ctx == nullptr) return false;
  // Starts as false so that a failure caught by the guard, which skips the assignment, is reported
  // as not saved.
  bool saved = false;
  contactstore_detail::Guarded(kLabel, [&] {
    // No look-up by jid comes before the insert; a caller that wants one row per contact has to
    // try updateContact first and insert when that changes nothing.
    saved = store::Insert(*ctx, store::kContactInfo, contact);
    if (saved) {
      store::Log("insertContact:保存成功");
    } else {
      store::Log("insertContact:保存失败");
      store::Log("insertContact:" + ctx->lastError());
    }
  });
  return saved;
}

bool ContactEntityController::updateContact(const ContactData& contact, store::Context* threadContext) {
  constexpr std::string_view kLabel = "updateContact";
  store::Context* ctx = store::Resolve(threadContext, kLabel);
  if (ctx == nullptr) return false;
  bool saved = false;
  contactstore_detail::Guarded(kLabel, [&] {
    // Writes the record into every row with this jid, and the count has three meanings. With two
    // matching rows it is 2 and the method answers true; 0 means no such contact; a negative count
    // means the statement failed and the context holds the reason.
    const int64_t changed = store::UpdateAll(*ctx, store::kContactInfo, contact, store::Is("jid", contact.jid));
    // This leaves only the lambda. The method still answers false, as it does for a failure, but
    // without a log line.
    if (changed == 0) return;  // no contact with that jid: nothing to say
    saved = changed > 0;
    if (saved) {
      store::Log("updateContact:保存成功");
    } else {
      store::Log("updateContact:保存失败");
      store::Log(ctx->lastError());
    }
  });
  return saved;
}

std::optional<ContactEntityController::Contacts> ContactEntityController::selectContactsByJid(
    const OptText& jid, store::Context* threadContext) {
  constexpr std::string_view kLabel = "selectContactsByJid";
  // Stays empty only when there is no connection. Once one is resolved the caller gets a list,
  // which has no elements if nothing matched or the query failed.
  std::optional<Contacts> found;
  store::Context* ctx = store::Resolve(threadContext, kLabel);
  if (ctx == nullptr) return found;
  contactstore_detail::Guarded(kLabel, [&] {
    store::Fetch fetch;
    fetch.where = store::Is("jid", jid);
    found.emplace();  // a failure caught below leaves what was collected: nothing
    found = store::Select(*ctx, store::kContactInfo, fetch);
  });
  return found;
}

std::optional<ContactData> ContactEntityController::selectContactByJid(const OptText& jid,
                                                                       store::Context* threadContext) {
  return contactstore_detail::SelectOneBy("selectContactByJid", "jid", jid, threadContext);
}

std::optional<ContactEntityController::Contacts> ContactEntityController::selectAllContacts(
    store::Context* threadContext) {
  constexpr std::string_view kLabel = "selectAllContacts";
  std::optional<Contacts> found;
  store::Context* ctx = store::Resolve(threadContext, kLabel);
  if (ctx == nullptr) return found;
  contactstore_detail::Guarded(kLabel, [&] {
    found.emplace();
    // The default Fetch is passed with no condition or sort key set here, so callers should not
    // rely on the order of the contacts.
    found = store::Select(*ctx, store::kContactInfo, store::Fetch());
  });
  return found;
}

void ContactEntityController::deleteContactByJidAndExtNum(const ContactData& contact,
                                                          store::Context* threadContext) {
  constexpr std::string_view kLabel = "deleteContactByJidAndExtNum";
  store::Context* ctx = store::Resolve(threadContext, kLabel);
  if (ctx == nullptr) return;
  contactstore_detail::Guarded(kLabel, [&] {
    // The count separates two cases that a delete would both report as 0 rows: an empty store
    // stays silent, while a filled store without a match is logged below as a failure.
    if (store::Count(*ctx, store::kContactInfo, store::Where()) == 0) return;  // an empty store: nothing to say
    // Equal never matches a missing value on either side.
    store::Where match = store::Equal("jid", contact.jid) || store::Equal("extNum", contact.extNum);
    // Either key is enough, and a name narrows the result. For jid "a" and extNum "12" without a
    // name, rows with jid "a" and rows with extNum "12" all go; with the name "Li" only those
    // among them named "Li" do. The "or" is already built as one term, so the name applies to both
    // sides.
    if (contact.name) match = store::Equal("name", contact.name) && match;
    const int64_t deleted = store::Delete(*ctx, store::kContactInfo, match);
    if (deleted > 0) {
      store::Log("deleteContactByJidAndExtNum:成功");
    } else {
      store::Log("deleteContactByJidAndExtNum:失败");
      // Nothing matched: no error to show.
      store::Log(deleted < 0 ? ctx->lastError() : std::string("(null)"));
    }
  });
}

std::optional<ContactData> ContactEntityController::selectContactByE164(const OptText& e164,
                                                                        store::Context* threadContext) {
  return contactstore_detail::SelectOneBy("selectContactByE164", "e164", e164, threadContext);
}

std::optional<ContactData> ContactEntityController::selectContactByNiid(const OptText& niid,
                                                                        store::Context* threadContext) {
  return contactstore_detail::SelectOneBy("selectContactByNiid", "niid", niid, threadContext);
}

// If several contacts share the email, one is returned, and no order is set here to decide which.
std::optional<ContactData> ContactEntityController::selectContactByEmail(const OptText& email,
                                                                         store::Context* threadContext) {
  return contactstore_detail::SelectOneBy("selectContactByEmail", "email", email, threadContext);
}

}  // namespace orb
