#pragma once
// Small helpers of the roster model's sources: the texts of fixed-size
// record fields, the name order over optional texts, and the records of the
// notifications the model observes.

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "mtc/platform/box.h"
#include "mtc/platform/notification.h"
#include "mtc/platform/userinfo.h"
#include "orb/modeldata.h"
#include "orb/modelhelpers.h"

namespace orb::contactsinternal {

// The text of a zero-terminated field (at most its width).
template <size_t N>
std::string fieldText(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

// At most maxBytes of the text into the field, cut before a UTF-8
// character that would not fit whole; always zero-terminated.
template <size_t N>
void copyText(char (&field)[N], std::string_view text, size_t maxBytes) {
  size_t n = std::min({text.size(), maxBytes, N - 1});
  // Back off to the start of the character the cut would split.
  if (n < text.size())
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), n);
}

inline std::optional<std::string_view> view(const OptText& t) {
  return t ? std::optional<std::string_view>(*t) : std::nullopt;
}

// The shared name order (compareFunction) of two optional texts.
inline int32_t nameOrder(const OptText& a, const OptText& b) { return NovadeskFunction::compareFunction(view(a), view(b)); }

inline bool hasText(const OptText& t) { return t && !t->empty(); }
// Two texts that are both present and equal.
inline bool sameText(const OptText& a, const OptText& b) { return a && b && *a == *b; }

// The record under key into *out: zeroed and false when it is missing or of
// another size.
template <class T>
bool readRecord(const mtc::platform::Notification& note, std::string_view key, T* out) {
  std::memset(static_cast<void*>(out), 0, sizeof(T));
  const mtc::platform::Box* box = note.userInfo ? note.userInfo->find(key) : nullptr;
  if (box == nullptr || !box->get(out)) {
    std::memset(static_cast<void*>(out), 0, sizeof(T));
    return false;
  }
  return true;
}

}  // namespace orb::contactsinternal
