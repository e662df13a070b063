// Checked path components: names that come from the platform or a peer (an
// account's niid, an E.164 number, a month text, a picture or file name)
// become one folder or file name under our own folders, never a path.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orb {

// The longest name we accept for one path component, in bytes.
inline constexpr std::size_t kMaxSafeNameBytes = 128;

// True when `name` can stand as one path component: not empty, at most
// kMaxSafeNameBytes bytes, no "/", no NUL, not "." or "..", no leading dot.
[[nodiscard]] bool IsSafeName(std::string_view name);

// True when `path` is a relative path made of safe components joined by
// single "/" (our own fixed names such as "Crash/pending"; no "..", no
// leading "/", no empty component).
[[nodiscard]] bool IsSafeRelativePath(std::string_view path);

// True when the bytes are well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF).
[[nodiscard]] bool IsValidUtf8(std::string_view text);
// The length of the longest prefix of the bytes that is well-formed UTF-8
// in that sense (a sequence cut by the end, or a stray byte, ends it).
[[nodiscard]] size_t ValidUtf8PrefixLength(std::string_view text);

// `dir` + "/" + `name` when `name` is safe, else an empty text.
[[nodiscard]] std::string JoinSafeName(std::string_view dir, std::string_view name);

}  // namespace orb
