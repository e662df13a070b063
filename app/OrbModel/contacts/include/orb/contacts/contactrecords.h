#pragma once
// The records the contact, organization and picker models pass around.
//
// A person is a ContactData (orb/modeldata.h); the organization's nodes are
// the store's value records (orb/store/records.h): UserDomainData,
// DepartmentData, PublicGroupData, OrganizationUserData. The models share
// every record by std::shared_ptr, so a change made through one holder (a
// tree row, a search hit, a picker entry) is seen by every list that holds
// the same record. Records are built on one thread and then handed over;
// they are not safe for concurrent writing.
//
// OrganizationData puts any node into one tree or search list; its type
// says what it holds (and, as an argument of the tree operations, which
// children are meant):
//   0 a public group          1 a user listed under a public group
//   2 a user domain           3 a department
//   4 a user listed under a department
//   5 a chat room (search results only)
//   6 nothing: the marker ahead of the chat rooms appended to a search section

#include <cstdint>
#include <memory>
#include <variant>

#include "orb/modeldata.h"
#include "orb/store/records.h"

namespace orb {

using ContactDataPtr = std::shared_ptr<ContactData>;
using ContactGroupDataPtr = std::shared_ptr<ContactGroupData>;
using OrganizationUserDataPtr = std::shared_ptr<OrganizationUserData>;
using DepartmentDataPtr = std::shared_ptr<DepartmentData>;
using PublicGroupDataPtr = std::shared_ptr<PublicGroupData>;
using UserDomainDataPtr = std::shared_ptr<UserDomainData>;
using ChatroomDataCPtr = std::shared_ptr<const ChatroomData>;

// The row types of OrganizationData.
enum OrganizationDataType : int32_t {
  kOrganizationPublicGroup = 0,
  kOrganizationPublicGroupUser = 1,
  kOrganizationUserDomain = 2,
  kOrganizationDepartment = 3,
  kOrganizationDepartmentUser = 4,
  kOrganizationChatroom = 5,
  kOrganizationMarker = 6,
};

struct OrganizationData {
  using Record = std::variant<std::monostate, PublicGroupDataPtr, OrganizationUserDataPtr, UserDomainDataPtr,
                              DepartmentDataPtr, ChatroomDataCPtr>;
  int32_t type = 0;
  // The record (shared, never copied); empty for the marker. The typed
  // getters answer null when the row holds another kind of record.
  Record data;

  PublicGroupDataPtr publicGroup() const { return get<PublicGroupDataPtr>(); }
  OrganizationUserDataPtr user() const { return get<OrganizationUserDataPtr>(); }
  UserDomainDataPtr userDomain() const { return get<UserDomainDataPtr>(); }
  DepartmentDataPtr department() const { return get<DepartmentDataPtr>(); }
  ChatroomDataCPtr chatroom() const { return get<ChatroomDataCPtr>(); }

  // The rows, one per kind (a user row says which list it sits under).
  static std::shared_ptr<OrganizationData> make(PublicGroupDataPtr group) {
    return row(kOrganizationPublicGroup, std::move(group));
  }
  static std::shared_ptr<OrganizationData> make(UserDomainDataPtr domain) {
    return row(kOrganizationUserDomain, std::move(domain));
  }
  static std::shared_ptr<OrganizationData> make(DepartmentDataPtr department) {
    return row(kOrganizationDepartment, std::move(department));
  }
  static std::shared_ptr<OrganizationData> make(OrganizationUserDataPtr user, bool underPublicGroup) {
    return row(underPublicGroup ? kOrganizationPublicGroupUser : kOrganizationDepartmentUser, std::move(user));
  }
  static std::shared_ptr<OrganizationData> make(ChatroomDataCPtr room) {
    return row(kOrganizationChatroom, std::move(room));
  }
  static std::shared_ptr<OrganizationData> marker() { return row(kOrganizationMarker, std::monostate{}); }

 private:
  template <class P>
  P get() const {
    const P* p = std::get_if<P>(&data);
    return p ? *p : nullptr;
  }
  static std::shared_ptr<OrganizationData> row(int32_t type, Record data) {
    auto r = std::make_shared<OrganizationData>();
    r->type = type;
    r->data = std::move(data);
    return r;
  }
};
using OrganizationDataPtr = std::shared_ptr<OrganizationData>;

// One entry of the contact picker: a person of the roster or of the
// organization (either may be empty), and whether it is chosen.
struct SelectedContactData {
  ContactDataPtr contactData;
  OrganizationUserDataPtr organizationUserData;
  bool selected = false;
  bool isBanSelected = false;
};
using SelectedContactDataPtr = std::shared_ptr<SelectedContactData>;

// The roster record that stands for a directory user: its niid, JID, name,
// number, sort key and portrait; withPresence adds its presence and its
// default department's name.
ContactDataPtr contactDataOfOrganizationUser(const OrganizationUserData& user, bool withPresence);

}  // namespace orb
