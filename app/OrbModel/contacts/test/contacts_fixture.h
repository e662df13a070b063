#pragma once
// Test support of the contact models: the chat models' sandbox
// (orbchattest::ChatModelTest: the real adapters and client API over the
// bus harness, temporary HOME and XDG folders, the manual clock, a
// temporary store, the IM and platform logins up) and around it
// - the fake room list (rooms_, a FakeChatroomsLookup) to hand to the
//   models that look rooms up;
// - the account's personal and organization settings (the files of the
//   login user's account id under the temporary XDG home);
// - builders of the organization events' records, every field filled, and
//   PostOrg*(...) to deliver them through the real organization adapter as
//   the client API delivers them (6080 in its buffer form).
//
//   class OrgStateTest : public orbcontactstest::ContactsTest {};
//   TEST_F(OrgStateTest, Domains) {
//     PostEvent(6114, Rest(), Domains({Domain("d1", "Sales")}));
//     DrainAll();
//     EXPECT_TRUE(OrgSetting("UserDomainArray").has_value());
//   }

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "chat_fixture.h"
#include "mtapi/apistruct_structim.h"
#include "mtapi/apistruct_structrest.h"
#include "orb/contacts/contactrecords.h"
#include "orb/configfile.h"
#include "orb/plist.h"

namespace orbcontactstest {

// A text into a fixed-width field: cut to the field, always terminated.
template <size_t N>
void Put(char (&field)[N], const std::string& text) {
  const size_t n = text.size() < N - 1 ? text.size() : N - 1;
  for (size_t i = 0; i < n; ++i) field[i] = text[i];
  for (size_t i = n; i < N; ++i) field[i] = '\0';
}

// ---- directory records (the store's, as the download writes them)
inline orb::PublicGroupData MakeGroupRecord(std::string niid, std::string name, std::string parent, uint64_t order,
                                            uint64_t users = 0) {
  orb::PublicGroupData g;
  g.niid = std::move(niid);
  g.name = std::move(name);
  g.parentNiid = std::move(parent);
  g.downloadOrderIndex = order;
  g.userCount = users;
  return g;
}
inline orb::UserDomainData MakeDomainRecord(std::string niid, std::string name, std::string parent, uint64_t order,
                                            uint64_t users = 0) {
  orb::UserDomainData d;
  d.niid = std::move(niid);
  d.name = std::move(name);
  d.parentNiid = std::move(parent);
  d.downloadOrderIndex = order;
  d.userCount = users;
  return d;
}
inline orb::DepartmentData MakeDepartmentRecord(std::string domain, uint64_t id, uint64_t parent, std::string name,
                                                uint64_t order, uint64_t users = 0) {
  orb::DepartmentData d;
  d.userDomainNiid = std::move(domain);
  d.departmentId = id;
  d.parentDepartmentId = parent;
  d.name = std::move(name);
  d.downloadIndex = order;
  d.userCount = users;
  return d;
}
// A user of a public group (domain empty) or of a department, offline.
inline orb::OrganizationUserData MakeUserRecord(const std::string& jid, const std::string& name, uint64_t order,
                                                std::string group = {}, std::string domain = {},
                                                uint64_t department = 0) {
  orb::OrganizationUserData u;
  u.jid = jid;
  u.niid = "niid-" + jid;
  u.name = name;
  u.sort = name;
  u.groupNiid = std::move(group);
  u.userDomainNiid = std::move(domain);
  u.departmentId = department;
  u.downloadOrderIndex = order;
  u.state = 6;
  return u;
}

// The IM service's answer to a room creation (5063) as the service sends
// it: a persistent room the inviter owns.
struct RoomCreateAnswer {
  TImComm_Api comm;
  TImMultiChatCreateInfo_Api info;
};
inline RoomCreateAnswer MakeRoomCreateAnswer(uint32_t error, const std::string& name, const std::string& roomId,
                                             const std::string& inviter, uint32_t session, int32_t type = 1) {
  RoomCreateAnswer a;
  std::memset(&a.comm, 0, sizeof a.comm);
  a.comm.dwErrID = error;
  std::memset(&a.info, 0, sizeof a.info);
  Put(a.info.achChatname, name);
  Put(a.info.achRoomid, roomId);
  Put(a.info.achInviterno, inviter);
  a.info.dwSessionid = session;
  a.info.dwClientid = 3;
  a.info.bPersistent = 1;
  a.info.bOwner = 1;
  a.info.emMultichattype = type;
  return a;
}

class ContactsTest : public orbchattest::ChatModelTest {
 protected:
  // The login user's account id: the name of its settings files.
  static constexpr const char* kLoginNiid = "niid-alice";
  static constexpr uint32_t kRestSuccess = 1000;

  void SetUp() override;
  void TearDown() override;

  // ---- the account's settings (nothing: missing)
  std::optional<orb::PlistValue> PersonalSetting(const std::string& key) const;
  void SetPersonalSetting(const std::string& key, const orb::PlistValue& value);
  std::optional<orb::PlistValue> OrgSetting(const std::string& key) const;
  void SetOrgSetting(const std::string& key, const orb::PlistValue& value);

  // ---- the records of the organization events
  // The web API's result: 1000 is success.
  static TRestErrorInfo_Api Rest(uint32_t errorId = kRestSuccess, uint32_t nackEventId = 0);

  // A user domain (6114), up to 16 a page.
  static TMTUserDomainInfo_Api Domain(const std::string& niid, const std::string& name,
                                      const std::string& parentNiid = {}, uint32_t version = 1,
                                      const std::string& groupName = "Group");
  static TMTUserDomains_Api Domains(const std::vector<TMTUserDomainInfo_Api>& domains);

  // A department of a user domain (6116), up to 16 a page.
  static TMTUserDomainDepartmentInfo_Api DomainDepartment(const std::string& domainNiid, uint32_t id,
                                                          const std::string& name, uint32_t parentId = 0,
                                                          bool leaf = false);
  static TMTUserDomainDepartments_Api DomainDepartments(const std::vector<TMTUserDomainDepartmentInfo_Api>& list);

  // A public group (6123) and its users (6125), up to 16 a page.
  static TMTPublicGroupInfo_Api PublicGroup(const std::string& niid, const std::string& name,
                                            const std::string& parentNiid = {});
  static TMTPublicGroups_Api PublicGroups(const std::vector<TMTPublicGroupInfo_Api>& groups);
  // User n of a public group: niid "pg-user-<n>", JID "pg<n>@orb.test",
  // name "PG User <n>" unless given, every other field filled.
  static MTPublicGroupUserInfo_Api PublicGroupUser(uint32_t n, const std::string& groupNiid,
                                                   const std::string& name = {});
  static TMTPublicGroupUsers_Api PublicGroupUsers(const std::vector<MTPublicGroupUserInfo_Api>& users);

  // A department's head record of 6080 and a user of a department (6080 and
  // 6118, up to 100 a page): niid "user-<n>", JID "user<n>@orb.test", name
  // "User <n>" unless given, every other field filled (portrait URLs under
  // portraitBase when given, else empty).
  static TMTWbParse_Quor_Department_Api Department(uint32_t id, const std::string& name, uint32_t parentId = 0,
                                                   bool leaf = false);
  static TMTWbParse_Quor_User_Api User(uint32_t n, uint32_t departmentId, const std::string& name = {},
                                       const std::string& portraitBase = {});
  // Heap records (the page is 250 KB).
  static std::unique_ptr<TMTWbParse_Quor_departmentUsers_Api> DepartmentUsers(
      const std::vector<TMTWbParse_Quor_User_Api>& users);

  // ---- delivery through the real adapters
  // 6080: the result and the department in the API's event buffer, the users
  // beside it.
  void PostDepartmentAllUsers(const TRestErrorInfo_Api& rest, const TMTWbParse_Quor_Department_Api& department,
                              const TMTWbParse_Quor_departmentUsers_Api& users);
  // An event of a result record and one more record (6114, 6116, 6118,
  // 6123, 6125, 6082, 6088, ...), or of a result and a number (6090, 6092,
  // 6120, 6122).
  template <class R>
  void PostRest(uint32_t id, const TRestErrorInfo_Api& rest, const R& record) {
    PostEvent(id, rest, record);
  }
  void PostRestNumber(uint32_t id, const TRestErrorInfo_Api& rest, uint32_t number) { PostEvent(id, rest, number); }
  // An end event without records (6081, 6115, 6117, 6119, 6124, 6126).
  void PostEnd(uint32_t id) { PostEvent(id); }

  // The fake room list handed to the models (the base's rooms_).
  orbchattest::FakeChatroomsLookup& Chatrooms() { return *rooms_; }
};

}  // namespace orbcontactstest
