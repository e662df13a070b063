// NDVerifyUtil: the character rules for what users type (passwords, server
// addresses, phone and E.164 numbers, numeric fields, meeting and person
// names) and the removal and detection of emoji. Class operations only.
//
// Texts are UTF-8; std::nullopt is "no text", which fails every check. A text
// that is not valid UTF-8 fails every check too.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orb {

class NDVerifyUtil {
 public:
  NDVerifyUtil() = delete;

  using Text = std::optional<std::string_view>;

  // Whole-text checks.
  static bool isPasswordCharacter(Text text);         // [a-zA-Z0-9_.]?
  static bool isPasswordString(Text text);            // ^[a-zA-Z0-9_.]*$
  static bool isMeetingPasswordString(Text text);     // ^[a-zA-Z0-9]*$
  static bool isServerAddressString(Text text);       // ^[a-zA-Z0-9*#_.:-]*$
  static bool isOrbH323UsernameString(Text text);     // ^[0-9*#]*$
  static bool isMeetingPhoneNumberString(Text text);  // ^[0-9*#.]*$
  static bool isPhoneNumberString(Text text);         // ^[0-9-.,;_*+#() ]*$
  static bool isE164String(Text text);                // ^[0-9]{13}$
  static bool isQueryE164String(Text text);           // ^[0-9]{1,12}$
  static bool isOrbH323NumberString(Text text);       // ^[0-9*#,]*$
  static bool isOrbH323IpAddressString(Text text);    // ^[0-9.]*$
  static bool isPureNumberString(Text text);          // ^[0-9]*$
  static bool isMeetingNameString(Text text);         // ^[a-zA-Z\u4E00-\u9FA5\d@#()_.-]*$
  static bool isPersonNameString(Text text);          // as meeting names

  // YES when the text contains "<", a backslash, one or two digits and ">".
  static bool isLocalFaceString(Text text);
  // The text without every character outside the allowed ranges (printable
  // ASCII, C1 controls, U+00A0-U+00BE, U+2000-U+201F, CJK U+2E80-U+A4CF,
  // U+F900-U+FAFF, U+FE30-U+FE4F, U+FF00-U+FFEF, CR, LF); empty for no text.
  static std::string filterEmoji(Text text);
  // YES when one user-perceived character of the text counts as emoji.
  static bool stringContainsEmoji(Text text);
};

}  // namespace orb
