// XmppVcardTask.

#include "task/xmppvcardtask.h"

#include "xmppengine/constants.h"

namespace buzz {

XmppVcardTask::XmppVcardTask(talk_base::TaskParent* parent) : XmppTask(parent, XmppEngine::HL_TYPE) {}

XmppVcardTask::~XmppVcardTask() = default;

bool XmppVcardTask::HandleStanza(const XmlElement* /*stanza*/) { return false; }

}  // namespace buzz
