// The single-instance message (see instancemessage.h).

#include "shell/instancemessage.h"

namespace orbui {

namespace instancemessage_impl {

// Encodes and parses the one-line message that a second start sends, with the same limits on both
// sides. Encoding and parsing share the two constants below and the control-character test, so any
// link that encodes also parses back unchanged. The function that explains a refusal repeats the
// encoder's checks in the same order; a new rule has to go into all three functions.
constexpr std::string_view kReopenLine = "ORB1 reopen\n";
constexpr std::string_view kOpenHead = "ORB1 open ";

bool HasControl(std::string_view text) {
  for (const char ch : text) {
    // Without the cast, where char is signed, a UTF-8 byte such as 0xC3 would be negative, hence
    // below 0x20, and count as a control character.
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7f) return true;
  }
  return false;
}

}  // namespace instancemessage_impl

std::optional<std::string> encodeInstanceMessage(const InstanceMessage& message) {
  using namespace instancemessage_impl;
  if (message.kind == InstanceMessage::Kind::kReopen) return std::string(kReopenLine);
  if (message.link.empty() || HasControl(message.link)) return std::nullopt;
  std::string out;
  out.reserve(kOpenHead.size() + message.link.size() + 1);
  out.append(kOpenHead).append(message.link).push_back('\n');
  // The limit covers the whole line: the 10-byte head and the newline leave 4085 bytes for the
  // link.
  if (out.size() > kMaxInstanceMessageBytes) return std::nullopt;
  return out;
}

std::string instanceMessageProblem(const InstanceMessage& message) {
  using namespace instancemessage_impl;
  if (message.kind == InstanceMessage::Kind::kReopen) return {};
  if (message.link.empty()) return "the link is empty";
  if (HasControl(message.link)) return "the link holds a line break or another control character";
  if (kOpenHead.size() + message.link.size() + 1 > kMaxInstanceMessageBytes) {
    return "the link is longer than " + std::to_string(kMaxInstanceMessageBytes - kOpenHead.size() - 1) + " bytes";
  }
  return {};
}

std::optional<InstanceMessage> parseInstanceMessage(std::string_view bytes) {
  using namespace instancemessage_impl;
  if (bytes.size() > kMaxInstanceMessageBytes || bytes.empty() || bytes.back() != '\n') return std::nullopt;
  // A default message already has kind kReopen and no link.
  if (bytes == kReopenLine) return InstanceMessage{};
  // A head followed directly by the newline is 11 bytes, so "<=" refuses an empty link here.
  if (bytes.size() <= kOpenHead.size() + 1 || bytes.compare(0, kOpenHead.size(), kOpenHead) != 0) return std::nullopt;
  const std::string_view link = bytes.substr(kOpenHead.size(), bytes.size() - kOpenHead.size() - 1);
  // The final newline is already cut off; one found here would mean a second line, and the whole
  // message is refused.
  if (HasControl(link)) return std::nullopt;
  InstanceMessage message;
  message.kind = InstanceMessage::Kind::kOpen;
  message.link = std::string(link);
  return message;
}

}  // namespace orbui
