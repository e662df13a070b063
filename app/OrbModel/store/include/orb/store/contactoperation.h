#pragma once
// ContactOperation: one unit of work of the contacts store or the
// organization store, run on the contact operations' serial queue
// ("com.quorvan.orb.ContactOperationQueue", first in first out).
//
//   auto op = std::make_shared<orb::ContactOperation>();
//   op->operationType = orb::ContactOperationType::kUpdateOrInsertContact;
//   op->contactData = std::make_shared<orb::ContactData>(contact);
//   op->setCompletionBlock([op] { ... read op's results ... });
//   op->startOperation();
//
// The caller fills the inputs and the type, sets the completion block and
// starts it; main() runs the method of the type on the queue's thread in the
// thread's own connection to the open store (OrbOperation::
// getManagedObjectContext), and the completion block then runs on the main
// queue, where it reads the results. A type outside 0-38 (the default -1
// too) does nothing and the completion still runs.
//
// The inputs belong to the operation from startOperation until the
// completion: lists are moved in and handed back in the same properties
// (12 and 17 leave organizationInsertArray empty after a successful save,
// unchanged after a failed one).
//
// An update-or-insert (4, 9, 14, 22, 26) runs its update and, when the
// update answers false, its insert in one BEGIN IMMEDIATE transaction: two
// of them for the same new key never both insert, also beside writers on
// other connections.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "orb/modeldata.h"
#include "orb/store/orboperation.h"
#include "orb/store/records.h"

namespace orb {

namespace store {
class Context;
}

// The operation types, X(value, method): the method main() runs for each.
#define ORB_CONTACT_OPERATION_TYPES(X)                                                                       \
  X(0, insertContact, InsertContact)                                                                        \
  X(1, selfInformation, SelfInformation)                                                                    \
  X(2, selectAllContacts, SelectAllContacts)                                                                \
  X(3, updateContact, UpdateContact)                                                                        \
  X(4, updateOrInsertContact, UpdateOrInsertContact)                                                        \
  X(5, deleteContactByJidAndExtNum, DeleteContactByJidAndExtNum)                                            \
  X(6, selectContactInfo, SelectContactInfo)                                                                \
  X(7, insertPublicGroup, InsertPublicGroup)                                                                \
  X(8, updatePublicGroup, UpdatePublicGroup)                                                                \
  X(9, updateOrInsertPublicGroup, UpdateOrInsertPublicGroup)                                                \
  X(10, deleteAllPublicGroup, DeleteAllPublicGroup)                                                         \
  X(11, insertDepartment, InsertDepartment)                                                                 \
  X(12, insertDepartmentArray, InsertDepartmentArray)                                                       \
  X(13, updateDepartment, UpdateDepartment)                                                                 \
  X(14, updateOrInsertDepartment, UpdateOrInsertDepartment)                                                 \
  X(15, deleteAllDepartment, DeleteAllDepartment)                                                           \
  X(16, insertOrganizationUser, InsertOrganizationUser)                                                     \
  X(17, insertOrganizationUserArray, InsertOrganizationUserArray)                                           \
  X(18, updateOrganizationUser, UpdateOrganizationUser)                                                     \
  X(19, updateOrganizationUserState, UpdateOrganizationUserState)                                           \
  X(20, updateOrganizationUserStateToOffline, UpdateOrganizationUserStateToOffline)                         \
  X(21, updateOrganizationUserPortrait, UpdateOrganizationUserPortrait)                                     \
  X(22, updateOrInsertOrganizationUser, UpdateOrInsertOrganizationUser)                                     \
  X(23, deleteAllOrganizationUser, DeleteAllOrganizationUser)                                               \
  X(24, insertUserDomain, InsertUserDomain)                                                                 \
  X(25, updateUserDomain, UpdateUserDomain)                                                                 \
  X(26, updateOrInsertUserDomain, UpdateOrInsertUserDomain)                                                 \
  X(27, deleteAllUserDomain, DeleteAllUserDomain)                                                           \
  X(28, selectPublicGroupByParentNiid, SelectPublicGroupByParentNiid)                                       \
  X(29, selectUserByGroupNiid, SelectUserByGroupNiid)                                                       \
  X(30, selectUserByPublicGroupNiidArray, SelectUserByPublicGroupNiidArray)                                 \
  X(31, selectUserDomainByParentNiid, SelectUserDomainByParentNiid)                                         \
  X(32, selectDepartmentByParentId, SelectDepartmentByParentId)                                             \
  X(33, selectUserByDepartmentId, SelectUserByDepartmentId)                                                 \
  X(34, selectUserByDepartmentIdArray, SelectUserByDepartmentIdArray)                                       \
  X(35, selectTopDepartmentByUserDomainNiid, SelectTopDepartmentByUserDomainNiid)                           \
  X(36, selectOrganizationUserBySearchString, SelectOrganizationUserBySearchString)                         \
  X(37, selectOrganizationUserBySearchStringAndRegex, SelectOrganizationUserBySearchStringAndRegex)         \
  X(38, selectDepartmentBySearchString, SelectDepartmentBySearchString)

// The values of operationType: kInsertContact (0) ... kSelectDepartmentBySearchString (38).
enum ContactOperationType : int32_t {
#define ORB_CONTACT_OPERATION_ENUM(value, method, Method) k##Method = value,
  ORB_CONTACT_OPERATION_TYPES(ORB_CONTACT_OPERATION_ENUM)
#undef ORB_CONTACT_OPERATION_ENUM
};

// The directory record an operation writes, or the parent whose children it
// selects; monostate: none.
using OrganizationRecord =
    std::variant<std::monostate, OrganizationUserData, DepartmentData, PublicGroupData, UserDomainData>;
// The result of a select; monostate: none (no select ran, or no store).
using ContactSelection = std::variant<std::monostate, std::vector<ContactData>, std::vector<OrganizationUserData>,
                                      std::vector<DepartmentData>, std::vector<PublicGroupData>,
                                      std::vector<UserDomainData>>;
// The records of 12 (departments) and 17 (users); monostate: none.
using OrganizationInsertList =
    std::variant<std::monostate, std::vector<DepartmentData>, std::vector<OrganizationUserData>>;

class ContactOperation : public OrbOperation {
 public:
  ContactOperation();
  ~ContactOperation() override;

  // ---- inputs and results (set before startOperation, read in the completion)
  // The contact to write, whose jid is looked up, or the source of a
  // portrait; 6 replaces it with the contact found, or null.
  std::shared_ptr<ContactData> contactData;
  // The directory record to write (7-26), or the parent whose children are
  // selected (28-35).
  OrganizationRecord organizationData;
  // The result of the selects (2, 28-38).
  ContactSelection selectedArray;
  // The typed text of a search (36-38: searched as "*text*").
  OptText searchString;
  // The pinyin-initials expression of 37, passed unchanged.
  OptText searchStringRegex;
  // The user whose presence (19) or portrait (21) is set, and the presence.
  OptText organizationUserJid;
  uint64_t organizationUserState = 0;
  // The department numbers of 34, the public groups of 30.
  std::vector<uint64_t> departmentIdArray;
  std::vector<OptText> publicGroupNiidArray;
  // The records of 12 and 17.
  OrganizationInsertList organizationInsertArray;

  // The result of a select as a list of R; null when the result is not one
  // (none, or records of another kind).
  template <class R>
  const std::vector<R>* selected() const {
    return std::get_if<std::vector<R>>(&selectedArray);
  }

  // Queues the operation on the contact operations' queue.
  void startOperation() override;
  // Runs the method of operationType (nothing outside 0-38).
  void main() override;

  // The queue every contact operation runs on.
  static const std::shared_ptr<mtc::platform::DispatchQueue>& queue();

 private:
#define ORB_CONTACT_OPERATION_METHOD(value, method, Method) void method();
  ORB_CONTACT_OPERATION_TYPES(ORB_CONTACT_OPERATION_METHOD)
#undef ORB_CONTACT_OPERATION_METHOD

  // Runs work in this thread's connection inside one BEGIN IMMEDIATE
  // transaction (nothing without a store); a failed commit is logged.
  static void UpdateOrInsert(std::string_view label, const std::function<void(store::Context*)>& work);
};

}  // namespace orb
