#pragma once
// The vCard task (vcard-temp): the display name and the portrait.

#include "xmppengine/xmlelement.h"  // before xmpptask.h, which names QName
#include "xmppengine/xmpptask.h"

namespace buzz {

class XmppVcardTask : public XmppTask {
 public:
  explicit XmppVcardTask(talk_base::TaskParent* parent);
  ~XmppVcardTask() override;
  bool HandleStanza(const XmlElement* stanza) override;
};

}  // namespace buzz
