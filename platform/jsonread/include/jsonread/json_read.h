#pragma once
// Reading JSON text that came from outside (a server's reply, a received
// message, a file) with jsoncpp: one call that never throws.
//
// Every read stops at a nesting depth of kJsonReadStackLimit (arrays and
// objects); deeper text fails like text that is not JSON. jsoncpp throws
// past its nesting limit and on allocation failure: the call catches
// everything, so a reader that uses it can treat every failure alike.

#include <cstddef>
#include <string>
#include <string_view>

namespace Json {
class Value;
}

inline constexpr int kJsonReadStackLimit = 64;

// What a reader accepts beyond plain JSON.
struct TJsonReadRules {
  bool allowComments = true;   // C and C++ comments between tokens (jsoncpp's default)
  bool failIfExtra = false;    // anything but blanks after the value fails
  bool strictRoot = false;     // the root must be an object or an array
  bool skipBom = true;         // a leading UTF-8 byte-order mark is skipped
};

// What went wrong when a read failed.
struct TJsonReadError {
  std::string text;                       // the reader's message, or what was thrown
  size_t offset = std::string_view::npos; // offset in the text of the first fault; npos when unknown
};

// Reads text into root. True when the whole text was read by the rules. On
// failure root holds what was read before the fault (its members keep their
// offsets), and error, when given, says what failed. Never throws.
[[nodiscard]] bool JsonReadText(std::string_view text, Json::Value& root, const TJsonReadRules& rules = {},
                                TJsonReadError* error = nullptr) noexcept;
