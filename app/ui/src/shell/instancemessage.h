#pragma once
// The one message a second start of the program sends to the running one
// over the single-instance socket, and its reply:
//
//   "ORB1 reopen\n"          no link given: bring the right window forward
//   "ORB1 open <link>\n"     a link given on the command line (one argv element)
//
// At most kMaxInstanceMessageBytes in all; one line, no NUL, no other control
// character inside. The running program answers "ok\n" to a message it took
// and "refused\n" to anything else, then closes. Plain C++ (no toolkit), so
// the fuzz target links it alone.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace orbui {

inline constexpr size_t kMaxInstanceMessageBytes = 4096;

struct InstanceMessage {
  enum class Kind { kReopen, kOpen };
  Kind kind = Kind::kReopen;
  std::string link;  // for kOpen
};

// The message's bytes; nullopt when the link does not fit or holds a
// control character.
std::optional<std::string> encodeInstanceMessage(const InstanceMessage& message);
// Why encodeInstanceMessage gives nothing for `message` ("" when it encodes).
std::string instanceMessageProblem(const InstanceMessage& message);

// The message in `bytes` (the whole line with its "\n"); nullopt for
// anything else.
std::optional<InstanceMessage> parseInstanceMessage(std::string_view bytes);

inline constexpr std::string_view kInstanceReplyOk = "ok\n";
inline constexpr std::string_view kInstanceReplyRefused = "refused\n";

}  // namespace orbui
