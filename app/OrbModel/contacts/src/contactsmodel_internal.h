#pragma once
// The helpers every source of the contact models shares (private to the
// library): the texts of fixed-size record fields (cut where their UTF-8
// stops being whole), the records of the notifications the models observe,
// the web API's result, the adapters, log lines, the "is Chinese" test of a
// search text, ASCII lower-casing, and the name order over optional texts.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "mtapi/apistruct_structim.h"
#include "mtc/ctrl/configctrl.h"
#include "mtc/ctrl/imctrl.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtc/ctrl/organizationctrl.h"
#include "mtc/ctrl/rmtcontactctrl.h"
#include "mtc/platform/box.h"
#include "mtc/platform/notification.h"
#include "mtc/platform/userinfo.h"
#include "orb/apirecords.h"
#include "orb/modeldata.h"
#include "orb/modelhelpers.h"
#include "orb/orbmodel.h"
#include "orb/safename.h"

namespace orb::contactsinternal {

// ---- the web API's result and the adapters

// The web API's success code.
inline constexpr uint32_t kRestSuccess = 1000;

// The adapters (null before the stack is made).
inline CImCtrl* imCtrl() { return MtEntityPtr() ? MtEntityPtr()->GetImCtrl() : nullptr; }
inline COrganizationCtrl* orgCtrl() { return MtEntityPtr() ? MtEntityPtr()->GetOrganizationCtrl() : nullptr; }
inline CRmtContactCtrl* rmtCtrl() { return MtEntityPtr() ? MtEntityPtr()->GetRmtContactCtrl() : nullptr; }
inline CConfigCtrl* configCtrl() { return MtEntityPtr() ? MtEntityPtr()->GetConfigCtrl() : nullptr; }

// ---- log lines

using apirecords::format;
using apirecords::logLine;

// ---- texts

// A fixed character field of the client API as text: up to its first NUL,
// at most its width less one byte, cut where the UTF-8 stops being whole.
template <size_t N>
std::string fieldText(const char (&field)[N]) {
  static_assert(N > 0);
  std::string text = apirecords::fieldText(field);
  text.resize(ValidUtf8PrefixLength(text));
  return text;
}

// A search text is Chinese when a character of it lies from U+4E01 to
// U+9FFE (U+4E00 does not count).
inline bool hasChineseCharacter(std::string_view text) {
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

// At most maxBytes of the text into the field, cut before a UTF-8
// character that would not fit whole; always zero-terminated.
template <size_t N>
void copyText(char (&field)[N], std::string_view text, size_t maxBytes) {
  apirecords::copyField(field, text, maxBytes);
}

// The text into a fixed character field: as much as fits beside the
// terminator, cut before a character that would not fit whole.
using apirecords::copyField;

inline std::optional<std::string_view> view(const OptText& t) {
  return t ? std::optional<std::string_view>(*t) : std::nullopt;
}

// The shared name order (compareFunction) of two optional texts.
inline int32_t nameOrder(const OptText& a, const OptText& b) { return NovadeskFunction::compareFunction(view(a), view(b)); }

inline bool hasText(const OptText& t) { return t && !t->empty(); }
// Two texts that are both present and equal.
inline bool sameText(const OptText& a, const OptText& b) { return a && b && *a == *b; }

using apirecords::readLargeRecord;
using apirecords::readRecord;

// The error id of the answer's "TRestErrorInfo_Api" (0 when missing).
inline uint32_t restErrorId(const mtc::platform::Notification& note) {
  TRestErrorInfo_Api rest;
  readRecord(note, "TRestErrorInfo_Api", &rest);
  return rest.dwErrorid;
}

}  // namespace orb::contactsinternal
