#pragma once
// The plain records the object store copies to and from its entities: a
// chat message, a conversation, an agenda notice and the organization
// directory's users, departments, public groups and user domains
// (ContactData lives in orb/modeldata.h).
//
// Each record is declared by an X-macro list X(type, name) in its field
// order; ORB_STORE_RECORD makes the members (a new record has every text,
// number and bytes missing, flags false and counts 0), fieldNames() and
// className(). The store's entity tables (orb/store/entities.h) say which of
// the fields are stored.

#include <array>
#include <cstdint>
#include <string_view>

#include "orb/modeldata.h"

#define ORB_STORE_RECORD_MEMBER(type, name) type name{};
#define ORB_STORE_RECORD_NAME(type, name) std::string_view(#name),
#define ORB_STORE_RECORD_ONE(type, name) +1
#define ORB_STORE_RECORD(Class, LIST)                                                              \
  LIST(ORB_STORE_RECORD_MEMBER)                                                                    \
  static constexpr std::array<std::string_view, 0 LIST(ORB_STORE_RECORD_ONE)> fieldNames() {       \
    return {LIST(ORB_STORE_RECORD_NAME)};                                                          \
  }                                                                                                \
  static constexpr const char* className() { return #Class; }

namespace orb {

// One chat message or call record of a conversation. messageWidth,
// messageHeight and isVisibleTime are layout values of the chat view.
#define ORB_CHAT_DATA_FIELDS(X)                                                                   \
  X(OptText, strChatJid) X(OptText, strSourceJid) X(OptText, strGroupId) X(OptText, strName)     \
  X(OptText, strMsgInfo) X(OptText, strMsgDirection) X(OptText, strLocalTime)                    \
  X(OptText, strRemoteTime) X(OptText, strType) X(OptNumber, nContextID) X(OptNumber, nSendResult) \
  X(bool, messageHasAt) X(double, messageWidth) X(double, messageHeight) X(bool, isVisibleTime)
struct ChatData {
  ORB_STORE_RECORD(ChatData, ORB_CHAT_DATA_FIELDS)
};

// One conversation of the recent-conversation list; portrait is filled by
// the list query from the contact's 64-pixel portrait.
#define ORB_HISTORY_DATA_FIELDS(X)                                                                \
  X(OptText, strPeerString) X(OptText, strPeerE164) X(OptText, strName) X(OptText, strMsg)       \
  X(OptText, strSendName) X(OptText, strSourceJid) X(OptText, strTime) X(OptText, strType)       \
  X(OptNumber, nContextID) X(OptNumber, nSendResult) X(OptNumber, nUnread)                       \
  X(OptNumber, noDisturbnUnread) X(OptNumber, messageType) X(bool, isNoDisturb)                  \
  X(bool, messageHasAt) X(bool, isRemoved) X(OptBytes, portrait)
struct HistoryData {
  ORB_STORE_RECORD(HistoryData, ORB_HISTORY_DATA_FIELDS)
};

// One notice about a scheduled meeting.
#define ORB_AGENDA_HISTORY_DATA_FIELDS(X) \
  X(OptNumber, contextId) X(OptNumber, agendaId) X(OptNumber, type) X(OptText, name) X(OptText, time)
struct AgendaHistoryData {
  ORB_STORE_RECORD(AgendaHistoryData, ORB_AGENDA_HISTORY_DATA_FIELDS)
};

// One user of the organization directory (state on the models' presence
// scale: 2 online ... 6 offline).
#define ORB_ORGANIZATION_USER_DATA_FIELDS(X)                                                      \
  X(OptText, account) X(uint64_t, departmentId) X(OptText, groupNiid) X(OptText, defaultField)   \
  X(OptText, niid) X(OptText, jid) X(OptText, email) X(OptText, e164) X(OptText, phoneNo)        \
  X(OptText, deviceType) X(OptText, name) X(OptText, extNum) X(OptText, seat) X(OptText, brief)  \
  X(OptBytes, portrait40) X(OptText, portrait40URL) X(OptBytes, portrait64)                      \
  X(OptText, portrait64URL) X(OptBytes, portrait128) X(OptText, portrait128URL) X(OptText, sort) \
  X(OptText, sortNamePinyin) X(OptText, sortNamePinyinHead) X(OptText, userDomainNiid)           \
  X(uint64_t, state) X(bool, isSelected) X(bool, isEnableSelected) X(uint64_t, leadingNumber)    \
  X(bool, isBanSelected) X(uint64_t, downloadOrderIndex)
struct OrganizationUserData {
  ORB_STORE_RECORD(OrganizationUserData, ORB_ORGANIZATION_USER_DATA_FIELDS)
};

// One department of a user domain.
#define ORB_DEPARTMENT_DATA_FIELDS(X)                                                             \
  X(OptText, niid) X(OptText, name) X(OptText, namePinYin) X(OptText, namePinYinHead)            \
  X(uint64_t, departmentId) X(uint64_t, parentDepartmentId) X(uint64_t, downloadIndex)           \
  X(bool, hasLeaf) X(OptText, userDomainNiid) X(uint64_t, userCount) X(OptNumber, isQueried)     \
  X(bool, isOpen) X(uint64_t, leadingNumber) X(bool, isSelected) X(uint64_t, selectedUserCount)  \
  X(OptText, parentName)
struct DepartmentData {
  ORB_STORE_RECORD(DepartmentData, ORB_DEPARTMENT_DATA_FIELDS)
};

// One public group of the organization directory.
#define ORB_PUBLIC_GROUP_DATA_FIELDS(X)                                                           \
  X(OptText, niid) X(OptText, name) X(OptText, parentNiid) X(uint64_t, userCount)                \
  X(OptNumber, isQueried) X(uint64_t, downloadOrderIndex) X(bool, isOpen) X(uint64_t, leadingNumber) \
  X(bool, isSelected) X(uint64_t, selectedUserCount)
struct PublicGroupData {
  ORB_STORE_RECORD(PublicGroupData, ORB_PUBLIC_GROUP_DATA_FIELDS)
};

// One user domain of the organization directory.
#define ORB_USER_DOMAIN_DATA_FIELDS(X)                                                            \
  X(OptText, niid) X(OptText, name) X(OptText, groupName) X(OptText, parentNiid)                 \
  X(uint64_t, version) X(uint64_t, userCount) X(OptNumber, isQueried) X(bool, isOpen)            \
  X(uint64_t, leadingNumber) X(uint64_t, downloadOrderIndex)
struct UserDomainData {
  ORB_STORE_RECORD(UserDomainData, ORB_USER_DOMAIN_DATA_FIELDS)
};

}  // namespace orb
