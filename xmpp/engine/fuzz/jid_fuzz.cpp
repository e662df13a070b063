// A JID text from a peer's stanza ("from", "to", item "jid" attributes)
// through buzz::Jid: a valid JID prints as text that parses back to the same
// JID, its bare form is bare and equal in node and domain, and an invalid
// one keeps no parts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "xmppengine/jid.h"
#include "zurtest/task_stack.h"

// The task that parses the input in the program: the XMPP client's
// application "CLibJingleApp" (the smallest of the client's threads).
MT_FUZZ_TASK_STACK(4194304);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const buzz::Jid jid(text);
  if (!jid.IsValid()) {
    if (!jid.node().empty() || !jid.domain().empty() || !jid.resource().empty()) abort();
    return 0;
  }
  const buzz::Jid again(jid.Str());
  if (!again.IsValid() || again != jid || again.Str() != jid.Str()) abort();
  const buzz::Jid bare = jid.BareJid();
  if (!bare.IsBare() || !bare.BareEquals(jid) || bare.node() != jid.node() || bare.domain() != jid.domain()) abort();
  if (jid.IsFull() == jid.IsBare()) abort();
  return 0;
}
