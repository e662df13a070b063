// Hands session stanzas between the XMPP client and the session manager.

#include "talk/p2p/sessionmanagertask.h"

#include "talk/p2p/session.h"
#include "xmppengine/constants.h"

namespace buzz {

SessionManagerTask::SessionManagerTask(talk_base::TaskParent* parent, cricket::SessionManager* manager)
    : XmppTask(parent, XmppEngine::HL_SINGLE), manager_(manager) {
  manager_->SignalOutgoingMessage.connect(this, &SessionManagerTask::OnOutgoingMessage);
}

SessionManagerTask::~SessionManagerTask() = default;

bool SessionManagerTask::HandleStanza(const XmlElement* stanza) {
  if (stanza == nullptr || stanza->Name() != QN_IQ) return false;
  if (cricket::SessionManager::IsSessionMessage(stanza)) {
    manager_->OnIncomingMessage(stanza);
    return true;
  }
  const std::string& type = stanza->Attr(QN_TYPE);
  if (type != STR_RESULT && type != STR_ERROR) return false;
  return manager_->OnIncomingResponse(stanza);
}

void SessionManagerTask::OnOutgoingMessage(cricket::SessionManager*, const XmlElement* stanza) {
  SendStanza(stanza);
}

}  // namespace buzz
