#pragma once
// The roster task: asks for the roster at its start, applies the result (or the
// roster file when the server's version is unchanged) and every roster push.

#include "xmppengine/xmlelement.h"  // before xmpptask.h, which names QName
#include "xmppengine/xmpptask.h"

namespace buzz {

class XmppRosterTask : public XmppTask {
 public:
  explicit XmppRosterTask(talk_base::TaskParent* parent);
  ~XmppRosterTask() override;
  bool HandleStanza(const XmlElement* stanza) override;
};

}  // namespace buzz
