#pragma once
// Join links of the edition's URL scheme, as a browser hands them to the
// program (one argv element, or the single-instance message of a second
// start):
//
//   QuorvanOrbMac://join?isJoinMeeting=1&meetingId=1234567&meetingName=a%20b&isAnonymous=0
//
// The text after the last "://" splits at "&"; fields are positional and the
// value of a field is the text after its last "=": the second is the meeting
// number, the third the meeting name, the fourth the anonymous flag. Each
// value is percent-decoded exactly once, after the split, so an encoded "&"
// or "://" stays inside its field.
//
// The safe forms: the number is digits only, 1 to 32 of them; the name is at
// most 128 bytes of UTF-8 without control characters after its decoding; the
// whole link is at most kMaxLinkBytes. Anything else is ignored with a reason
// for the log. Plain C++ (no toolkit), so the fuzz target links it alone.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace orbui {

struct JoinLink {
  enum class Kind {
    kIgnored,    // not ours or not a join link: `reason` says why
    kAnonymous,  // flag "1": only logged
    kJoin,       // flag "0": join `number` under `name`
    kOtherFlag,  // any other flag value: nothing happens
  };
  Kind kind = Kind::kIgnored;
  std::string reason;     // for kIgnored
  std::string number;     // decoded meeting number (digits)
  std::string name;       // decoded meeting name (UTF-8)
  std::string anonymous;  // decoded flag text
};

inline constexpr size_t kMaxLinkBytes = 4096;
inline constexpr size_t kMaxLinkNumberDigits = 32;
inline constexpr size_t kMaxLinkNameBytes = 128;

// Reads `url` for the edition scheme `scheme` (with its "://"). An empty
// scheme ignores every link. The exact scheme and its all-lower-case form are
// accepted, no other spelling.
JoinLink parseJoinLink(std::string_view url, std::string_view scheme);

// One percent-decoding; nullopt on a "%" not followed by two hex digits.
std::optional<std::string> joinLinkPercentDecode(std::string_view text);

}  // namespace orbui
