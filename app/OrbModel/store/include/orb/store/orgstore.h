#pragma once
// The organization directory in the account's store: users, departments,
// public groups and user domains. Four stateless controllers with class
// operations only.
//
// Every operation takes as its last argument the store connection to work
// in; none means the calling thread's own connection to the open store (the
// main thread has none: it uses the asynchronous read of StoreHub or a
// ContactOperation). Without any connection an operation does nothing: a
// select of one record or of a list answers nothing (std::nullopt, not an
// empty list), a count 0, an update false.
//
// Writes save at once and log their outcome; failures are logged and never
// passed up. Unsorted lists come in store (rowid) order. A department number
// is compared as a signed 32-bit value, except in the list of departments,
// which compares each number's whole value.

#include <cstdint>
#include <optional>
#include <vector>

#include "orb/modeldata.h"
#include "orb/store/orbentitycontroller.h"
#include "orb/store/records.h"

namespace orb {

namespace store {
class Context;
}  // namespace store

class OrganizationUserEntityController : public OrbEntityController {
 public:
  using Users = std::vector<OrganizationUserData>;

  static void insertUser(const OrganizationUserData& user, store::Context* threadContext = nullptr);
  // One save for the whole list, in list order; after a successful save the
  // list is emptied, after a failed one it is left as it was.
  static void insertUserArray(Users& users, store::Context* threadContext = nullptr);

  static std::optional<OrganizationUserData> selectOrganizationUserByJid(const OptText& jid,
                                                                         store::Context* threadContext = nullptr);
  static std::optional<OrganizationUserData> selectOrganizationUserByE164(const OptText& e164,
                                                                          store::Context* threadContext = nullptr);
  static std::optional<OrganizationUserData> selectOrganizationUserByNiid(const OptText& niid,
                                                                          store::Context* threadContext = nullptr);

  // Lists sorted by downloadOrderIndex.
  static std::optional<Users> selectUserByGroupNiid(const OptText& groupNiid, store::Context* threadContext = nullptr);
  // The users of every listed group; an empty list answers an empty list.
  static std::optional<Users> selectUserByPublicGroupNiidArray(const std::vector<OptText>& groupNiids,
                                                               store::Context* threadContext = nullptr);
  static std::optional<Users> selectUserByDepartmentId(uint64_t departmentId, const OptText& userDomainNiid,
                                                       store::Context* threadContext = nullptr);
  // The users of the listed departments that belong to the given domain (an
  // absent domain matches nobody), fetched 990 department numbers at a time:
  // batch after batch, each in store order.
  static std::optional<Users> selectUserByDepartmentIdArray(const std::vector<uint64_t>& departmentIds,
                                                            const OptText& userDomainNiid,
                                                            store::Context* threadContext = nullptr);

  // Writes the whole record into every user of its niid; false, and nothing
  // logged, when no user has it.
  static bool updateOrganizationUser(const OrganizationUserData& user, store::Context* threadContext = nullptr);
  // Sets the presence of the users of one JID. When one of them already has
  // that state nothing is written and nothing logged; only a failed save is
  // logged.
  static void updateOrganizationUserStatusByJid(const OptText& jid, uint64_t state,
                                                store::Context* threadContext = nullptr);
  // The users of the JID take the contact's 64-pixel portrait.
  static void updateOrganizationUserPortraitByJid(const OptText& jid, const ContactData& contact,
                                                  store::Context* threadContext = nullptr);
  // Every user whose state is below 6 becomes offline (6).
  static void updateOrganizationUserStatusToOfflineInthreadContext(store::Context* threadContext = nullptr);

  static uint64_t selectUserCountByGroupNiid(const OptText& groupNiid, store::Context* threadContext = nullptr);
  static uint64_t selectUserCountByUserDomainNiid(const OptText& userDomainNiid,
                                                  store::Context* threadContext = nullptr);
  static uint64_t selectUserCountByDepartmentId(uint64_t departmentId, const OptText& userDomainNiid,
                                                store::Context* threadContext = nullptr);

  // The name search: the pattern ("*" any run, "?" one character) over the
  // name, its pinyin and the mail address ignoring case and diacritics, and
  // over the E.164 and telephone numbers exactly.
  static std::optional<Users> selectUserBySearchString(const OptText& pattern, store::Context* threadContext = nullptr);
  // The name search, or the expression matching the whole pinyin initials.
  static std::optional<Users> selectUserBySearchString(const OptText& pattern, const OptText& regex,
                                                       store::Context* threadContext = nullptr);

  static void deleteAllOrganizationUserInthreadContext(store::Context* threadContext = nullptr);
};

class DepartmentEntityController : public OrbEntityController {
 public:
  using Departments = std::vector<DepartmentData>;

  static void insertDepartment(const DepartmentData& department, store::Context* threadContext = nullptr);
  // As insertUserArray: emptied after a successful save.
  static void insertDepartmentArray(Departments& departments, store::Context* threadContext = nullptr);

  // Sorted by downloadIndex.
  static std::optional<Departments> selectDepartmentByParentId(uint64_t parentDepartmentId,
                                                               const OptText& userDomainNiid,
                                                               store::Context* threadContext = nullptr);
  static std::optional<DepartmentData> selectDepartmentByDepartmentId(uint64_t departmentId,
                                                                      const OptText& userDomainNiid,
                                                                      store::Context* threadContext = nullptr);
  // Keyed by the record's (userDomainNiid, departmentId).
  static bool updateDepartment(const DepartmentData& department, store::Context* threadContext = nullptr);
  // The departments of the domain whose parent is 0.
  static std::optional<Departments> selectTopDepartmentByUserDomainNiid(const OptText& userDomainNiid,
                                                                        store::Context* threadContext = nullptr);
  static std::optional<Departments> selectDepartmentBySearchString(const OptText& pattern,
                                                                   store::Context* threadContext = nullptr);
  static void deleteAllDepartmentInthreadContext(store::Context* threadContext = nullptr);
};

class PublicGroupEntityController : public OrbEntityController {
 public:
  using Groups = std::vector<PublicGroupData>;

  static void insertPublicGroup(const PublicGroupData& group, store::Context* threadContext = nullptr);
  // Sorted by downloadOrderIndex.
  static std::optional<Groups> selectPublicGroupByParentNiid(const OptText& parentNiid,
                                                             store::Context* threadContext = nullptr);
  static std::optional<PublicGroupData> selectPublicGroupDataByNiid(const OptText& niid,
                                                                    store::Context* threadContext = nullptr);
  static bool updatePublicGroup(const PublicGroupData& group, store::Context* threadContext = nullptr);
  static void deleteAllPublicGroupInthreadContext(store::Context* threadContext = nullptr);
};

class UserDomainEntityController : public OrbEntityController {
 public:
  using Domains = std::vector<UserDomainData>;

  static void insertUserDomain(const UserDomainData& domain, store::Context* threadContext = nullptr);
  // One save for the whole collection; the collection is not changed.
  static void insertUserDomainArray(const Domains& domains, store::Context* threadContext = nullptr);
  // Sorted by downloadOrderIndex.
  static std::optional<Domains> selectUserDomainByParentNiid(const OptText& parentNiid,
                                                             store::Context* threadContext = nullptr);
  static std::optional<UserDomainData> selectUserDomainDataByNiid(const OptText& niid,
                                                                  store::Context* threadContext = nullptr);
  static bool updateUserDomain(const UserDomainData& domain, store::Context* threadContext = nullptr);
  static void deleteAllUserDomainInthreadContext(store::Context* threadContext = nullptr);
  static uint64_t selectAllUserDomainCountInthreadContext(store::Context* threadContext = nullptr);
};

}  // namespace orb
