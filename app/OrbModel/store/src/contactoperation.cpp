// ContactOperation: the table of types, the queue, and the contacts store's
// rows (0-6). The organization rows are in contactoperation_org.cpp.

#include "orb/store/contactoperation.h"

#include <array>
#include <cstdint>
#include <iterator>
#include <utility>

#include "mtc/platform/dispatch.h"
#include "orb/store/contactstore.h"
#include "orb/store/query.h"
#include "orb/store/storehub.h"

namespace orb {

namespace contactoperation_detail {

using Method = void (ContactOperation::*)();

// The table's rows come in value order without gaps: row i is type i.
constexpr int32_t kTypeValues[] = {
#define ORB_CONTACT_OPERATION_VALUE(value, method, Method) value,
    ORB_CONTACT_OPERATION_TYPES(ORB_CONTACT_OPERATION_VALUE)
#undef ORB_CONTACT_OPERATION_VALUE
};
constexpr bool InValueOrder() {
  for (size_t i = 0; i < std::size(kTypeValues); ++i)
    if (kTypeValues[i] != static_cast<int32_t>(i)) return false;
  return true;
}
static_assert(InValueOrder() && std::size(kTypeValues) == 39, "contact operation types 0-38, in order");

}  // namespace contactoperation_detail

ContactOperation::ContactOperation() : contactData(std::make_shared<ContactData>()) {}

ContactOperation::~ContactOperation() = default;

const std::shared_ptr<mtc::platform::DispatchQueue>& ContactOperation::queue() {
  static const auto queue = OrbOperation::operationQueue(OrbOperation::kContactQueue);
  return queue;
}

void ContactOperation::startOperation() { enqueueOn(queue()); }

void ContactOperation::main() {
  using contactoperation_detail::Method;
  static constexpr std::array<Method, std::size(contactoperation_detail::kTypeValues)> kMethods{
#define ORB_CONTACT_OPERATION_ROW(value, method, Method) &ContactOperation::method,
      ORB_CONTACT_OPERATION_TYPES(ORB_CONTACT_OPERATION_ROW)
#undef ORB_CONTACT_OPERATION_ROW
  };
  if (operationType < 0 || static_cast<size_t>(operationType) >= kMethods.size()) return;
  (this->*kMethods[static_cast<size_t>(operationType)])();
}

void ContactOperation::insertContact() {
  if (!contactData) return;
  ContactEntityController::insertContact(*contactData, getManagedObjectContext().get());
}

void ContactOperation::selfInformation() {}

void ContactOperation::selectAllContacts() {
  auto all = ContactEntityController::selectAllContacts(getManagedObjectContext().get());
  if (all) selectedArray = std::move(*all);
}

void ContactOperation::updateContact() {
  if (!contactData) return;
  ContactEntityController::updateContact(*contactData, getManagedObjectContext().get());
}

void ContactOperation::updateOrInsertContact() {
  if (!contactData) return;
  UpdateOrInsert("updateOrInsertContact", [this](store::Context* ctx) {
    if (!ContactEntityController::updateContact(*contactData, ctx))
      ContactEntityController::insertContact(*contactData, ctx);
  });
}

void ContactOperation::deleteContactByJidAndExtNum() {
  if (!contactData) return;
  ContactEntityController::deleteContactByJidAndExtNum(*contactData, getManagedObjectContext().get());
}

void ContactOperation::selectContactInfo() {
  const OptText jid = contactData ? contactData->jid : OptText();
  auto found = ContactEntityController::selectContactByJid(jid, getManagedObjectContext().get());
  contactData = found ? std::make_shared<ContactData>(std::move(*found)) : nullptr;
}

void ContactOperation::UpdateOrInsert(std::string_view label, const std::function<void(store::Context*)>& work) {
  const store::ContextPtr ctx = getManagedObjectContext();
  if (!ctx) return;  // no store open: nothing to write to
  store::Transaction transaction(*ctx);
  if (!transaction.began()) {  // the file stayed locked: write nothing rather than race
    store::Log(std::string(label) + ":" + ctx->lastError());
    return;
  }
  work(ctx.get());
  if (!transaction.commit()) store::Log(std::string(label) + ":" + ctx->lastError());
}

}  // namespace orb
