#pragma once
// Small helpers of the organization model's records, tree, presence and
// search code: texts out of the client API's fixed character fields, the
// children keys of the tree, the image check of a fetched portrait and the
// store records a ContactOperation carries.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "orb/contacts/contactrecords.h"
#include "orb/modeldata.h"
#include "orb/store/contactoperation.h"

namespace orb::orgtree {

// The search sections' titles: the users (and chat rooms) found, the
// departments found.
inline constexpr const char* kUsersSection = "联系人";
inline constexpr const char* kDepartmentsSection = "部门";

// The length of the longest prefix of text that is whole, well-formed
// UTF-8 (a sequence cut by the field's end, or a stray byte, ends it).
inline size_t Utf8WholeLength(std::string_view text) {
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    const auto c = static_cast<unsigned char>(text[i]);
    size_t len = 0;
    uint32_t min = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      len = 2;
      min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3;
      min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4;
      min = 0x10000;
    } else {
      return i;
    }
    if (i + len > n) return i;
    uint32_t cp = c & (0x7F >> len);
    for (size_t k = 1; k < len; ++k) {
      const auto cc = static_cast<unsigned char>(text[i + k]);
      if ((cc & 0xC0) != 0x80) return i;
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return i;
    i += len;
  }
  return n;
}

// A fixed character field of the client API as text: up to its first NUL,
// at most its width less one byte, cut where the UTF-8 stops being whole.
template <size_t N>
std::string FieldText(const char (&field)[N]) {
  static_assert(N > 0);
  const std::string_view raw(field, strnlen(field, N - 1));
  return std::string(raw.substr(0, Utf8WholeLength(raw)));
}

// The platform's leaf text as a flag: after blanks, a sign and leading
// zeros, "Y", "y", "T", "t" or a digit 1 to 9.
inline bool LeafFlag(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r' ||
                             text[i] == '\v' || text[i] == '\f'))
    ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  while (i < text.size() && text[i] == '0') ++i;
  if (i >= text.size()) return false;
  const char c = text[i];
  return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

// ASCII letters lowered, every other byte kept.
inline std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// True when a character of the text lies from U+4E01 to U+9FFE.
inline bool HasChineseCharacter(std::string_view text) {
  for (size_t i = 0; i + 2 < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if ((c & 0xF0) != 0xE0) continue;
    const auto c1 = static_cast<unsigned char>(text[i + 1]);
    const auto c2 = static_cast<unsigned char>(text[i + 2]);
    if ((c1 & 0xC0) != 0x80 || (c2 & 0xC0) != 0x80) continue;
    const uint32_t cp = ((c & 0x0Fu) << 12) | ((c1 & 0x3Fu) << 6) | (c2 & 0x3Fu);
    if (cp >= 0x4E01 && cp <= 0x9FFE) return true;
  }
  return false;
}

// The bytes start as a JPEG, PNG or GIF picture does.
inline bool LooksLikeImage(const Bytes& b) {
  static const uint8_t kPng[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (b.size() >= 4 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return true;
  if (b.size() >= sizeof kPng && std::memcmp(b.data(), kPng, sizeof kPng) == 0) return true;
  if (b.size() >= 6 && (std::memcmp(b.data(), "GIF87a", 6) == 0 || std::memcmp(b.data(), "GIF89a", 6) == 0))
    return true;
  return false;
}

// The record a row or a parent holds, by kind (null when it holds another).
template <class P>
P RecordAs(const OrganizationData::Record& r) {
  const P* p = std::get_if<P>(&r);
  return p ? *p : nullptr;
}

// A node's own fields, whatever its kind (empty / 0 when it has none).
inline OptText RecordNiid(const OrganizationData::Record& r) {
  if (auto g = RecordAs<PublicGroupDataPtr>(r)) return g->niid;
  if (auto d = RecordAs<UserDomainDataPtr>(r)) return d->niid;
  if (auto u = RecordAs<OrganizationUserDataPtr>(r)) return u->niid;
  if (auto p = RecordAs<DepartmentDataPtr>(r)) return p->niid;
  return std::nullopt;
}
inline uint64_t RecordLeadingNumber(const OrganizationData::Record& r) {
  if (auto g = RecordAs<PublicGroupDataPtr>(r)) return g->leadingNumber;
  if (auto d = RecordAs<UserDomainDataPtr>(r)) return d->leadingNumber;
  if (auto u = RecordAs<OrganizationUserDataPtr>(r)) return u->leadingNumber;
  if (auto p = RecordAs<DepartmentDataPtr>(r)) return p->leadingNumber;
  return 0;
}
inline void SetRecordLeadingNumber(const OrganizationData::Record& r, uint64_t n) {
  if (auto g = RecordAs<PublicGroupDataPtr>(r)) g->leadingNumber = n;
  if (auto d = RecordAs<UserDomainDataPtr>(r)) d->leadingNumber = n;
  if (auto u = RecordAs<OrganizationUserDataPtr>(r)) u->leadingNumber = n;
  if (auto p = RecordAs<DepartmentDataPtr>(r)) p->leadingNumber = n;
}
inline std::string RecordName(const OrganizationData::Record& r) {
  OptText name;
  if (auto g = RecordAs<PublicGroupDataPtr>(r)) name = g->name;
  if (auto d = RecordAs<UserDomainDataPtr>(r)) name = d->name;
  if (auto u = RecordAs<OrganizationUserDataPtr>(r)) name = u->name;
  if (auto p = RecordAs<DepartmentDataPtr>(r)) name = p->name;
  return name.value_or(std::string());
}
inline std::string RecordParentName(const OrganizationData::Record& r) {
  if (auto p = RecordAs<DepartmentDataPtr>(r)) return p->parentName.value_or(std::string());
  return {};
}

// The department key of a department or a department's user: the user
// domain's id followed by the department number ("Default" for any other
// record).
inline std::string DepartmentKey(const OrganizationData::Record& r) {
  if (auto p = RecordAs<DepartmentDataPtr>(r))
    return p->userDomainNiid.value_or(std::string()) + std::to_string(p->departmentId);
  if (auto u = RecordAs<OrganizationUserDataPtr>(r))
    return u->userDomainNiid.value_or(std::string()) + std::to_string(u->departmentId);
  return "Default";
}

// The key the children of type `type` of the parent are kept under.
inline std::string ChildrenKey(const OrganizationData::Record& parent, int32_t type) {
  if (type == 0 || type == 1 || type == 2) {
    OptText niid = RecordNiid(parent);
    return niid && !niid->empty() ? *niid : std::string("Default");
  }
  if (type == 3 || type == 4) return DepartmentKey(parent);
  return "Default";
}

// The store record a ContactOperation carries for a node (none for a
// chat room or nothing).
inline OrganizationRecord StoreRecordOf(const OrganizationData::Record& r) {
  if (auto g = RecordAs<PublicGroupDataPtr>(r)) return *g;
  if (auto d = RecordAs<UserDomainDataPtr>(r)) return *d;
  if (auto u = RecordAs<OrganizationUserDataPtr>(r)) return *u;
  if (auto p = RecordAs<DepartmentDataPtr>(r)) return *p;
  return std::monostate{};
}

// A new row of the type holding the record.
inline OrganizationDataPtr MakeRow(int32_t type, OrganizationData::Record data) {
  auto row = std::make_shared<OrganizationData>();
  row->type = type;
  row->data = std::move(data);
  return row;
}

// The JID of a user row (types 1 and 4), else null.
inline const OptText* UserRowJid(const OrganizationDataPtr& row) {
  if (!row || (row->type != 1 && row->type != 4)) return nullptr;
  const auto* u = std::get_if<OrganizationUserDataPtr>(&row->data);
  return u && *u ? &(*u)->jid : nullptr;
}

}  // namespace orb::orgtree
