#pragma once
// The private-storage task (jabber:iq:private): the DMS groups and member
// blocks, the chat-room history marks and the custom configuration.

#include "xmppengine/xmlelement.h"  // before xmpptask.h, which names QName
#include "xmppengine/xmpptask.h"

namespace buzz {

class XmppPrivateTask : public XmppTask {
 public:
  explicit XmppPrivateTask(talk_base::TaskParent* parent);
  ~XmppPrivateTask() override;
  bool HandleStanza(const XmlElement* stanza) override;
};

}  // namespace buzz
