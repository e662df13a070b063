#pragma once
// The stanza task of the peer-to-peer session layer: session messages (iq
// "set" with a session element) go to the session manager, which answers
// them; iq results and errors go to it too, and are consumed only when a
// session was waiting for them. What the manager sends goes out through the
// XMPP client. The manager must outlive the task.

#include "xmppengine/xmlelement.h"  // before xmpptask.h, which names QName
#include "xmppengine/xmpptask.h"

namespace cricket {
class SessionManager;
}

namespace buzz {

class SessionManagerTask : public XmppTask {
 public:
  SessionManagerTask(talk_base::TaskParent* parent, cricket::SessionManager* manager);
  ~SessionManagerTask() override;
  bool HandleStanza(const XmlElement* stanza) override;

 private:
  void OnOutgoingMessage(cricket::SessionManager* manager, const XmlElement* stanza);
  cricket::SessionManager* manager_;
};

}  // namespace buzz
