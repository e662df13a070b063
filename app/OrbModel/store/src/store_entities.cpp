// The eight entity tables (see orb/store/entities.h) and the conversions
// between column values and record members.
#include <cstdlib>
#include <string>

#include "orb/store/entities.h"

#include "orb/modelhelpers.h"

namespace orb::store {

// The position is valid for both columns and access, because the macros below append to the two
// lists in step. An unknown name gives -1, which must be tested before it is used as an index.
int EntityBase::columnIndex(std::string_view column) const {
  for (size_t i = 0; i < columns.size(); ++i)
    if (columns[i].name == column) return static_cast<int>(i);
  return -1;
}

// Writes one line for each skipped field. The fixed pieces take 41 bytes in UTF-8, so the 48
// reserved on top of the three names avoid a second allocation.
void EntityBase::logUnmatched(std::string_view copy, std::string_view recordClass) const {
  for (std::string_view field : skipped) {
    std::string line;
    line.reserve(copy.size() + recordClass.size() + field.size() + 48);
    line.append(copy).append(" Data:").append(recordClass).append("的属性名字:").append(field).append(" 与Entity不匹配");
    ConsoleLog(line);
  }
}

namespace detail {

// NULL clears the member, so absent and empty text stay distinct. Numbers become decimal text: 12
// gives "12" and 1.5 gives "1.500000". A blob's bytes are taken over unchanged.
void FromValue(OptText& f, const ValueView& v) {
  switch (v.type) {
    case ValueView::Type::Null: f.reset(); break;
    case ValueView::Type::Integer: f = std::to_string(v.i); break;
    case ValueView::Type::Real: f = std::to_string(v.d); break;
    default: f = std::string(v.s); break;
  }
}

void FromValue(OptNumber& f, const ValueView& v) {
  switch (v.type) {
    case ValueView::Type::Null: f.reset(); break;
    case ValueView::Type::Integer: f = v.i; break;
    // The cast drops the fraction toward zero: 3.9 gives 3 and -3.9 gives -3.
    case ValueView::Type::Real: f = static_cast<int64_t>(v.d); break;
    // The view need not end in a zero byte, which strtoll requires, hence the copy. Parsing stops
    // at the first character that does not fit: "12ab" gives 12 and "ab" gives 0.
    default: f = std::strtoll(std::string(v.s).c_str(), nullptr, 10); break;
  }
}

void FromValue(OptBytes& f, const ValueView& v) {
  if (v.type == ValueView::Type::Null) {
    f.reset();
    return;
  }
  if (v.type == ValueView::Type::Text || v.type == ValueView::Type::Blob) {
    f = Bytes(v.s.begin(), v.s.end());
    return;
  }
  // A number in a bytes column gives present but empty bytes, which a reader can tell from NULL.
  f = Bytes();
}

namespace {
// A scalar member keeps its value for NULL.
bool NumberOfView(const ValueView& v, int64_t* out) {
  // False tells the caller to leave its member untouched. A blob ends there too, while the
  // optional number above parses a blob as text.
  switch (v.type) {
    case ValueView::Type::Integer: *out = v.i; return true;
    case ValueView::Type::Real: *out = static_cast<int64_t>(v.d); return true;
    case ValueView::Type::Text: *out = std::strtoll(std::string(v.s).c_str(), nullptr, 10); return true;
    default: return false;
  }
}
}  // namespace

void FromValue(bool& f, const ValueView& v) {
  int64_t n = 0;
  // The value has passed through an integer first, so -1 gives true but a real 0.5 is cut to 0 and
  // gives false.
  if (NumberOfView(v, &n)) f = n != 0;
}

void FromValue(uint64_t& f, const ValueView& v) {
  int64_t n = 0;
  // Keeps the bit pattern: a stored -1 is read as 18446744073709551615, so values above the signed
  // range survive being stored as signed.
  if (NumberOfView(v, &n)) f = static_cast<uint64_t>(n);
}

void FromValue(double& f, const ValueView& v) {
  // Only the two numeric types set the member. Text is not parsed here, unlike in the integer
  // conversions, and leaves it as it was.
  if (v.type == ValueView::Type::Real) f = v.d;
  else if (v.type == ValueView::Type::Integer) f = static_cast<double>(v.i);
}

// For text and blobs the view points into v and owns nothing, so v must outlive it and stay
// unchanged. A Value with none of the four types leaves the view at its defaults.
ValueView ViewOf(const Value& v) {
  ValueView out;
  if (const auto* i = std::get_if<int64_t>(&v)) {
    out.type = ValueView::Type::Integer;
    out.i = *i;
  } else if (const auto* d = std::get_if<double>(&v)) {
    out.type = ValueView::Type::Real;
    out.d = *d;
  } else if (const auto* s = std::get_if<std::string>(&v)) {
    out.type = ValueView::Type::Text;
    out.s = *s;
  } else if (const auto* b = std::get_if<Bytes>(&v)) {
    out.type = ValueView::Type::Blob;
    out.s = std::string_view(reinterpret_cast<const char*>(b->data()), b->size());
  }
  return out;
}

}  // namespace detail

namespace {

// The member's name is also the column's name. Renaming a member therefore makes Migrate add a new
// column and leave the old data under the old name. With folded set, Migrate also keeps a second
// column with the suffix "_fold".
#define ORB_STORE_COPIED(col, kind, folded)                                                  \
  e.columns.push_back(Column{#col, ColumnKind::kind, folded, true});                        \
  e.access.push_back(Access{[](const R& r) { return ::orb::store::detail::ToValue(r.col); }, \
                            [](R& r, const ValueView& v) { ::orb::store::detail::FromValue(r.col, v); }});
// The empty Access holds the place so that positions in columns and access stay equal. Test it
// before calling through it.
#define ORB_STORE_UNCOPIED(col, kind)                                \
  e.columns.push_back(Column{#col, ColumnKind::kind, false, false}); \
  e.access.push_back(Access{});
#define ORB_STORE_SKIPPED(field) e.skipped.push_back(#field);

// Builds the entity in a lambda that is called at once, so the result can initialize a const
// object. The index lists must come last: the preprocessor splits {"a", "b"} at its comma, and
// __VA_ARGS__ joins the pieces again.
#define ORB_STORE_ENTITY(Record, Name, COLUMNS, SKIPPED, ...)   \
  [] {                                                          \
    using R = Record;                                           \
    using Access = Entity<R>::Access;                           \
    Entity<R> e;                                                \
    e.name = Name;                                              \
    COLUMNS(ORB_STORE_COPIED, ORB_STORE_UNCOPIED)               \
    SKIPPED(ORB_STORE_SKIPPED)                                  \
    e.indexes = {__VA_ARGS__};                                  \
    return e;                                                   \
  }()

}  // namespace

// Each message's insert writes a page of every index of the chat table. The
// call records' move (author and conversation both the peer's number)
// searches the conversation's index as well as an index of the author: a
// file of an earlier build keeps its author index (Chat_strSourceJid), and
// a new file has none.
const Entity<ChatData> kChat = ORB_STORE_ENTITY(ChatData, "Chat", ORB_CHAT_COLUMNS, ORB_CHAT_SKIPPED,
                                                {"strChatJid", "strLocalTime"}, {"nContextID"});
const Entity<HistoryData> kHistory = ORB_STORE_ENTITY(HistoryData, "History", ORB_HISTORY_COLUMNS,
                                                      ORB_HISTORY_SKIPPED, {"strPeerString"}, {"strPeerE164"});
const Entity<AgendaHistoryData> kAgendaHistory = ORB_STORE_ENTITY(
    AgendaHistoryData, "AgendaHistory", ORB_AGENDA_HISTORY_COLUMNS, ORB_AGENDA_HISTORY_SKIPPED, {"contextId"});
const Entity<ContactData> kContactInfo = ORB_STORE_ENTITY(ContactData, "ContactInfo", ORB_CONTACT_INFO_COLUMNS,
                                                          ORB_CONTACT_INFO_SKIPPED, {"jid"}, {"e164"}, {"niid"},
                                                          {"email"});
// Both indexes begin with the domain, so a search by domain alone can use either.
const Entity<DepartmentData> kDepartment =
    ORB_STORE_ENTITY(DepartmentData, "Department", ORB_DEPARTMENT_COLUMNS, ORB_DEPARTMENT_SKIPPED,
                     {"userDomainNiid", "parentDepartmentId"}, {"userDomainNiid", "departmentId"});
// These match the lookups of the organization user controller. The last one also serves the count
// by domain alone, through its first column. Migrate only creates indexes, so one removed here
// remains in existing files.
const Entity<OrganizationUserData> kOrganizationUser =
    ORB_STORE_ENTITY(OrganizationUserData, "OrganizationUser", ORB_ORGANIZATION_USER_COLUMNS,
                     ORB_ORGANIZATION_USER_SKIPPED, {"niid"}, {"jid"}, {"e164"}, {"groupNiid"},
                     {"userDomainNiid", "departmentId"});
const Entity<PublicGroupData> kPublicGroup = ORB_STORE_ENTITY(
    PublicGroupData, "PublicGroup", ORB_PUBLIC_GROUP_COLUMNS, ORB_PUBLIC_GROUP_SKIPPED, {"niid"}, {"parentNiid"});
const Entity<UserDomainData> kUserDomain = ORB_STORE_ENTITY(
    UserDomainData, "UserDomain", ORB_USER_DOMAIN_COLUMNS, ORB_USER_DOMAIN_SKIPPED, {"niid"}, {"parentNiid"});

// Migrate walks this list, so an entity left out of it gets no table. Only addresses are stored,
// which leaves the entities themselves uncopied.
const std::vector<const EntityBase*>& AllEntities() {
  static const std::vector<const EntityBase*> all{&kChat,       &kHistory,          &kAgendaHistory, &kContactInfo,
                                                  &kDepartment, &kOrganizationUser, &kPublicGroup,   &kUserDomain};
  return all;
}

}  // namespace orb::store
