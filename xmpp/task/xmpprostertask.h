#pragma once
// The roster task: asks for the roster at its start (with the version of the
// roster file), applies the result (or the roster file when the server's
// version is unchanged) and every roster push, and tells the caller of the
// client API about added, changed and removed groups and members.

#include <cstdint>

#include "xmppengine/xmlelement.h"  // before xmpptask.h, which names QName
#include "xmppengine/xmpptask.h"

namespace buzz {

// The kind of the roster query among the pending ids.
inline constexpr uint64_t kRosterQueryKind = 4;
// The namespace of the client's roster item extension (bitrate, type).
inline constexpr const char* NS_QUOR_ROSTER = "quor:roster";

class XmppRosterTask : public XmppTask {
 public:
  explicit XmppRosterTask(talk_base::TaskParent* parent);
  ~XmppRosterTask() override;
  bool HandleStanza(const XmlElement* stanza) override;
  // Sends the roster query with `version` (present, possibly empty) and
  // keeps its id. The task's start sends it with the roster file's version
  // unless it was sent before.
  void RequestRoster(const char* version);

 protected:
  int ProcessStart() override;

 private:
  bool HandleResult(const XmlElement* stanza);
  bool HandlePush(const XmlElement* stanza);
  void SendRemoval(const std::string& jid);
  bool requested_ = false;
};

}  // namespace buzz
