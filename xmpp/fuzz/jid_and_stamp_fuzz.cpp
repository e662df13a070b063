// Peer texts the client converts field by field: a JID text (a "from" or a
// room member) into the fixed JID record, and a delay stamp (legacy
// "CCYYMMDDThh:mm:ss" or the dated form with a zone) into UTC seconds.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "talk/libjingle/utilsFunc.h"
#include "xmpp/jinglerecords.h"
#include "zurtest/task_stack.h"

// The task that parses the input in the program: the XMPP client's
// application "CLibJingleApp" (the smallest of the client's threads).
MT_FUZZ_TASK_STACK(4194304);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<char> text(data, data + size);
  text.push_back('\0');

  TJidRecord jid = {};
  if (Str2Jid(text.data(), &jid) == 0) {
    // Every part is held inside its field, terminated.
    if (strnlen(jid.node, sizeof(jid.node)) == sizeof(jid.node) ||
        strnlen(jid.domain, sizeof(jid.domain)) == sizeof(jid.domain) ||
        strnlen(jid.resource, sizeof(jid.resource)) == sizeof(jid.resource))
      __builtin_trap();
    // A record of plain parts (a node, a domain without "@" or "/") reads
    // back from its text to the same record.
    const bool plain = jid.node[0] != '\0' && std::strpbrk(jid.node, "@/") == nullptr && jid.domain[0] != '\0' &&
                       std::strpbrk(jid.domain, "@/") == nullptr;
    char again_text[256] = {};
    Jid2Str(&jid, again_text, sizeof(again_text));
    TJidRecord again = {};
    if (plain && Str2Jid(again_text, &again) == 0 && std::memcmp(&again, &jid, sizeof(jid)) != 0) __builtin_trap();
  }

  const uint32_t seconds = ParseDelayStamp(text.data());
  if (seconds != 0) {
    // A converted stamp is an instant that formats and converts back.
    char stamp[32] = {};
    FormatUtcStamp(stamp, sizeof(stamp), seconds);
    if (ParseDelayStamp(stamp) != seconds) __builtin_trap();
  }
  return 0;
}
