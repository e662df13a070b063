#pragma once
// The eight entities of the object store, one table each, and the values
// that move between their columns and the records.
//
// A table lists its columns in the entity's attribute order:
//   X(column, kind, folded): a column copied to and from the record member
//     of the same name; `folded` columns keep a shadow column
//     "<column>_fold" = orb_fold(column) that every write fills, for the
//     case- and diacritic-blind predicates (ContainsCD, LikeCD);
//   N(column, kind): a column the record has no field for (never copied:
//     inserts leave it NULL, updates leave it as it is).
// and the record's fields the entity does not store (ORB_*_SKIPPED: never
// copied; every copy of a record logs each of them as a field the entity
// does not match: "copyEntity Data:<record class>的属性名字:<field> 与Entity不匹配"
// for a read, "copyData ..." for a write).
//
// Column kinds: Text, Number and Bytes are nullable; Bool and Int are
// scalars, NOT NULL DEFAULT 0.
//
// Copy rules:
// - a write (insert, update) writes every copied column, a missing value as
//   NULL; a missing value for a NOT NULL column keeps the column's value (an
//   insert: 0);
// - a read fills every copied member; NULL into a scalar member (a flag, a
//   count, a layout value) keeps the record's value, NULL into a text,
//   number or bytes member makes it missing.
//
// Additions for the controllers: Value (what a column holds), Row (one
// stored row with its rowid, values in column order) with toRecord and
// fromRecord, and columnIndex.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "orb/modeldata.h"
#include "orb/store/records.h"

namespace orb::store {

// What a column holds: monostate is NULL.
using Value = std::variant<std::monostate, int64_t, double, std::string, Bytes>;

enum class ColumnKind { Text, Number, Bytes, Bool, Int };

// A value as one row of a result gives it (valid while the row is read).
struct ValueView {
  enum class Type { Null, Integer, Real, Text, Blob };
  Type type = Type::Null;
  int64_t i = 0;
  double d = 0;
  std::string_view s;  // text or bytes
};

struct Column {
  std::string_view name;
  ColumnKind kind;
  bool folded;  // has the shadow column "<name>_fold"
  bool copied;  // the record has a member of this name
};

// One stored row: its rowid and the values of the entity's columns in order.
struct Row {
  int64_t rowid = 0;
  std::vector<Value> values;
};

class EntityBase {
 public:
  std::string_view name;                             // the table: "Chat"
  std::vector<Column> columns;                       // in attribute order
  std::vector<std::string_view> skipped;             // record fields not stored
  std::vector<std::vector<std::string_view>> indexes;  // column lists
  // The column's position, -1 when the entity has none of that name.
  int columnIndex(std::string_view column) const;
  // Logs each record field the entity lacks, for one copy ("copyEntity":
  // row to record, "copyData": record to row) of a record of that class.
  void logUnmatched(std::string_view copy, std::string_view recordClass) const;
  bool notNull(size_t i) const { return columns[i].kind == ColumnKind::Bool || columns[i].kind == ColumnKind::Int; }
};

namespace detail {
inline Value ToValue(const OptText& v) { return v ? Value(*v) : Value(); }
inline Value ToValue(const OptNumber& v) { return v ? Value(*v) : Value(); }
inline Value ToValue(const OptBytes& v) { return v ? Value(*v) : Value(); }
inline Value ToValue(bool v) { return Value(int64_t(v ? 1 : 0)); }
inline Value ToValue(uint64_t v) { return Value(static_cast<int64_t>(v)); }
inline Value ToValue(double v) { return Value(v); }
void FromValue(OptText& f, const ValueView& v);
void FromValue(OptNumber& f, const ValueView& v);
void FromValue(OptBytes& f, const ValueView& v);
void FromValue(bool& f, const ValueView& v);
void FromValue(uint64_t& f, const ValueView& v);
void FromValue(double& f, const ValueView& v);
ValueView ViewOf(const Value& v);
}  // namespace detail

template <class R>
class Entity : public EntityBase {
 public:
  struct Access {
    Value (*get)(const R&) = nullptr;             // null: not copied
    void (*set)(R&, const ValueView&) = nullptr;  // null: not copied
  };
  std::vector<Access> access;  // parallel to columns

  // copyEntity: the record from a stored row.
  void toRecord(const Row& row, R& data) const {
    for (size_t i = 0; i < access.size() && i < row.values.size(); ++i)
      if (access[i].set != nullptr) access[i].set(data, detail::ViewOf(row.values[i]));
    logUnmatched("copyEntity", R::className());
  }
  // copyData: the row's values from the record (uncopied columns untouched).
  void fromRecord(const R& data, Row& row) const {
    row.values.resize(columns.size());
    for (size_t i = 0; i < access.size(); ++i)
      if (access[i].get != nullptr) row.values[i] = access[i].get(data);
    logUnmatched("copyData", R::className());
  }
};

// ---- the tables -------------------------------------------------------------------

// Chat: one chat message or call record (record ChatData).
#define ORB_CHAT_COLUMNS(X, N)                                                                    \
  X(strChatJid, Text, false) X(strSourceJid, Text, false) X(strGroupId, Text, false)             \
  X(strName, Text, false) X(strMsgInfo, Text, true) X(strMsgDirection, Text, false)              \
  X(strLocalTime, Text, true) X(strRemoteTime, Text, false) X(strType, Text, false)              \
  X(nContextID, Number, false) X(nSendResult, Number, false) X(messageHasAt, Number, false)
#define ORB_CHAT_SKIPPED(S) S(messageWidth) S(messageHeight) S(isVisibleTime)

// History: one conversation of the recent-conversation list (HistoryData).
#define ORB_HISTORY_COLUMNS(X, N)                                                                 \
  X(strPeerString, Text, false) X(strPeerE164, Text, false) X(strName, Text, false)              \
  X(strMsg, Text, false) X(strSendName, Text, false) X(strSourceJid, Text, false)                \
  X(strTime, Text, false) X(strType, Text, false) X(nContextID, Number, false)                   \
  X(nSendResult, Number, false) X(nUnread, Number, false) X(noDisturbnUnread, Number, false)     \
  X(isNoDisturb, Number, false) X(isRemoved, Bool, false) X(messageHasAt, Number, false)         \
  X(messageType, Number, false)
#define ORB_HISTORY_SKIPPED(S) S(portrait)

// AgendaHistory: one notice about a scheduled meeting (AgendaHistoryData).
#define ORB_AGENDA_HISTORY_COLUMNS(X, N) \
  X(contextId, Number, false) X(agendaId, Number, false) X(name, Text, false) X(type, Number, false) X(time, Text, false)
#define ORB_AGENDA_HISTORY_SKIPPED(S)

// ContactInfo: one IM contact (ContactData); the record has no fields for
// the 64- and 128-pixel portrait addresses.
#define ORB_CONTACT_INFO_COLUMNS(X, N)                                                            \
  X(jid, Text, false) X(account, Text, false) X(niid, Text, false) X(e164, Text, false)          \
  X(email, Text, false) X(phoneNo, Text, false) X(extNum, Text, false) X(name, Text, false)      \
  X(markName, Text, false) X(sortNamePinyin, Text, false) X(sortMarkNamePinyin, Text, false)     \
  X(sort, Text, false) X(department, Text, false) X(userDomainNiid, Text, false)                 \
  X(userDomainName, Text, false) X(groupId, Text, false) X(memId, Text, false)                   \
  X(deviceType, Text, false) X(seat, Text, false) X(brief, Text, false) X(ipAddress, Text, false) \
  X(state, Number, false) X(bMaxAudio, Number, false) X(bMaxVideo, Number, false)                \
  X(bWeiboInfo, Number, false) X(bOfflineMsgOver, Number, false) X(bChoseMark, Bool, false)      \
  X(portrait32, Bytes, false) X(portrait40, Bytes, false) X(portrait64, Bytes, false)            \
  X(portrait128, Bytes, false) X(portrait256, Bytes, false) X(portrait40URL, Text, false)        \
  N(portrait64URL, Text) N(portrait128URL, Text) X(portrait256URL, Text, false)
#define ORB_CONTACT_INFO_SKIPPED(S) S(hasHistory) S(isEnableVideo) S(isEnableLive) S(isEnablePlay) S(isFriend)

// Department: one department of a user domain (DepartmentData).
#define ORB_DEPARTMENT_COLUMNS(X, N)                                                              \
  X(departmentId, Number, false) X(parentDepartmentId, Number, false)                            \
  X(userDomainNiid, Text, false) X(niid, Text, false) X(name, Text, true)                        \
  X(namePinYin, Text, false) X(namePinYinHead, Text, false) X(hasLeaf, Number, false)            \
  X(userCount, Number, false) X(isQueried, Number, false) X(downloadIndex, Int, false)
#define ORB_DEPARTMENT_SKIPPED(S) S(isOpen) S(isSelected) S(leadingNumber) S(selectedUserCount) S(parentName)

// OrganizationUser: one user of the organization directory
// (OrganizationUserData).
#define ORB_ORGANIZATION_USER_COLUMNS(X, N)                                                       \
  X(niid, Text, false) X(jid, Text, false) X(account, Text, false) X(e164, Text, false)          \
  X(email, Text, true) X(phoneNo, Text, false) X(extNum, Text, false) X(name, Text, true)        \
  X(sortNamePinyin, Text, true) X(sortNamePinyinHead, Text, false) X(sort, Text, false)          \
  X(defaultField, Text, false) X(departmentId, Number, false) X(groupNiid, Text, false)          \
  X(userDomainNiid, Text, false) X(deviceType, Text, false) X(seat, Text, false)                 \
  X(brief, Text, false) X(state, Int, false) X(downloadOrderIndex, Int, false)                   \
  X(portrait40, Bytes, false) X(portrait64, Bytes, false) X(portrait128, Bytes, false)           \
  X(portrait40URL, Text, false) X(portrait64URL, Text, false) X(portrait128URL, Text, false)
#define ORB_ORGANIZATION_USER_SKIPPED(S) S(isSelected) S(isEnableSelected) S(isBanSelected) S(leadingNumber)

// PublicGroup: one public group (PublicGroupData).
#define ORB_PUBLIC_GROUP_COLUMNS(X, N)                                                            \
  X(niid, Text, false) X(parentNiid, Text, false) X(name, Text, false) X(userCount, Number, false) \
  X(isQueried, Number, false) X(downloadOrderIndex, Int, false)
#define ORB_PUBLIC_GROUP_SKIPPED(S) S(isOpen) S(isSelected) S(leadingNumber) S(selectedUserCount)

// UserDomain: one user domain (UserDomainData).
#define ORB_USER_DOMAIN_COLUMNS(X, N)                                                             \
  X(niid, Text, false) X(parentNiid, Text, false) X(name, Text, false) X(groupName, Text, false) \
  X(version, Number, false) X(userCount, Number, false) X(isQueried, Number, false)              \
  X(downloadOrderIndex, Int, false)
#define ORB_USER_DOMAIN_SKIPPED(S) S(isOpen) S(leadingNumber)

// The descriptors (indexes: Chat (strChatJid, strLocalTime), nContextID,
// strSourceJid; History strPeerString, strPeerE164; ContactInfo jid, e164,
// niid, email; OrganizationUser niid, jid, e164, groupNiid, (userDomainNiid,
// departmentId); Department (userDomainNiid, parentDepartmentId),
// (userDomainNiid, departmentId); PublicGroup and UserDomain niid,
// parentNiid; AgendaHistory contextId).
extern const Entity<ChatData> kChat;
extern const Entity<HistoryData> kHistory;
extern const Entity<AgendaHistoryData> kAgendaHistory;
extern const Entity<ContactData> kContactInfo;
extern const Entity<DepartmentData> kDepartment;
extern const Entity<OrganizationUserData> kOrganizationUser;
extern const Entity<PublicGroupData> kPublicGroup;
extern const Entity<UserDomainData> kUserDomain;

// All eight, in the order above.
const std::vector<const EntityBase*>& AllEntities();

}  // namespace orb::store
