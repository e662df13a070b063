#pragma once
// The presence record the presence task emits for every presence stanza (the
// kit's presence record with this system's capability flags).

#include <cstdint>
#include <string>

#include "xmppengine/jid.h"

namespace buzz {

struct Status {
  Jid jid;
  int32_t priority = 0;
  int32_t show = 0;  // 0 unavailable; 2 xa, 3 away, 4 dnd, 5 online, 6 chat
  std::string status;
  bool available = false;
  int32_t error_code = 0;
  std::string error_string;
  bool feedback_probation = false;
  bool know_capabilities = false;
  bool voice_v1 = false;
  bool share_v1 = false;
  bool is_known_client = false;
  bool reserved1 = false;
  bool audio = false;
  bool video = false;
  bool call = false;
  bool reserved2 = false;
  std::string version;
  bool sent_time_present = false;
  bool share_v2 = false;
  bool utf8 = false;
  std::string sent_time;
  // Set by the chat-room task for a room participant's presence.
  bool from_room = false;
  bool no_caps = false;
};

}  // namespace buzz
