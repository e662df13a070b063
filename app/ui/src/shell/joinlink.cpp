// Reading join links (see joinlink.h).

#include "shell/joinlink.h"

#include <cstdint>
#include <vector>

namespace orbui {

namespace joinlink_impl {

// Turns a join link into a checked number, name and flag, or into an ignored link with a reason.
// The raw text is split at "&" first and the values are decoded afterwards; the digit, length and
// UTF-8 checks run on the decoded text, so escapes cannot slip past them. The helpers hold no
// state, and each refusal returns at once with number and name left empty.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool StartsWith(std::string_view text, std::string_view head) {
  return text.size() >= head.size() && text.compare(0, head.size(), head) == 0;
}

// Well-formed UTF-8 (no overlong forms, no surrogates) without C0/C1 control
// characters or DEL.
bool IsCleanUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      if (c < 0x20 || c == 0x7f) return false;
      ++i;
      continue;
    }
    size_t extra = 0;
    uint32_t cp = 0;
    // The lead byte's high bits give the count of continuation bytes, its low bits the start of
    // the code point. For C3 A9, cp starts as 3, then (3 << 6) | 0x29 gives 0xE9.
    if ((c & 0xe0) == 0xc0) {
      extra = 1;
      cp = c & 0x1f;
    } else if ((c & 0xf0) == 0xe0) {
      extra = 2;
      cp = c & 0x0f;
    } else if ((c & 0xf8) == 0xf0) {
      extra = 3;
      cp = c & 0x07;
    } else {
      // A continuation byte without a lead (0x80 to 0xBF), or 0xF8 and above.
      return false;
    }
    // The last continuation byte sits at i + extra, so this check keeps the loop below inside the
    // text.
    if (i + extra >= text.size()) return false;
    for (size_t k = 1; k <= extra; ++k) {
      const auto d = static_cast<unsigned char>(text[i + k]);
      if ((d & 0xc0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3f);
    }
    // Smallest code point for each count of continuation bytes. C0 AF decodes to 0x2F, below 0x80,
    // and is refused as overlong.
    static constexpr uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[extra] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return false;
    // C1 controls take two bytes, so the single-byte test above misses them: C2 85 gives 0x85.
    if (cp >= 0x80 && cp <= 0x9f) return false;
    i += extra + 1;
  }
  return true;
}

JoinLink Ignored(std::string reason) {
  JoinLink link;
  link.kind = JoinLink::Kind::kIgnored;
  link.reason = std::move(reason);
  return link;
}

}  // namespace joinlink_impl

std::optional<std::string> joinLinkPercentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    const int hi = joinlink_impl::HexValue(text[i + 1]);
    const int lo = joinlink_impl::HexValue(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<char>((hi << 4) | lo));
    // Skips the two digits; the loop's own step passes the "%". Output is never scanned again, so
    // "%2541" becomes "%41", not "A".
    i += 2;
  }
  return out;
}

JoinLink parseJoinLink(std::string_view url, std::string_view scheme) {
  using namespace joinlink_impl;
  if (scheme.empty()) return Ignored("this edition takes no links");
  if (url.size() > kMaxLinkBytes) return Ignored("link longer than 4096 bytes");
  if (!StartsWith(url, scheme) && !StartsWith(url, AsciiLower(scheme))) return Ignored("not this edition's scheme");
  if (url.find("isJoinMeeting=1") == std::string_view::npos) return Ignored("not a join link");

  const size_t start = url.rfind("://");
  const std::string_view query = url.substr(start + 3);
  std::vector<std::string_view> fields;
  size_t from = 0;
  while (true) {
    const size_t amp = query.find('&', from);
    // Empty fields are kept, since position alone decides a field's meaning: "a&&b" gives three
    // fields.
    fields.push_back(query.substr(from, amp == std::string_view::npos ? std::string_view::npos : amp - from));
    if (amp == std::string_view::npos) break;
    from = amp + 1;
  }
  // The first field is not read here, and fields after the fourth are ignored.
  if (fields.size() < 4) return Ignored("fewer than four fields");

  auto valueOf = [](std::string_view field) {
    const size_t eq = field.rfind('=');
    // A field without "=" is its own value.
    return eq == std::string_view::npos ? field : field.substr(eq + 1);
  };
  const std::optional<std::string> number = joinLinkPercentDecode(valueOf(fields[1]));
  const std::optional<std::string> name = joinLinkPercentDecode(valueOf(fields[2]));
  const std::optional<std::string> anonymous = joinLinkPercentDecode(valueOf(fields[3]));
  if (!number || !name || !anonymous) return Ignored("bad percent-encoding");

  if (number->empty()) return Ignored("no meeting number");
  if (number->size() > kMaxLinkNumberDigits) return Ignored("meeting number longer than 32 digits");
  for (const char c : *number) {
    if (c < '0' || c > '9') return Ignored("meeting number not digits only");
  }
  // Counted in bytes, so a name of two-byte characters may hold 64 of them.
  if (name->size() > kMaxLinkNameBytes) return Ignored("meeting name longer than 128 bytes");
  if (!IsCleanUtf8(*name)) return Ignored("meeting name not clean UTF-8");

  JoinLink link;
  link.number = *number;
  link.name = *name;
  link.anonymous = *anonymous;
  // The flag is compared as exact text: an empty value or "01" ends as kOtherFlag.
  if (link.anonymous == "1") {
    link.kind = JoinLink::Kind::kAnonymous;
  } else if (link.anonymous == "0") {
    link.kind = JoinLink::Kind::kJoin;
  } else {
    link.kind = JoinLink::Kind::kOtherFlag;
  }
  return link;
}

}  // namespace orbui
