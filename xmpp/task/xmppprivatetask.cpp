// XmppPrivateTask.

#include "task/xmppprivatetask.h"

#include "xmppengine/constants.h"

namespace buzz {

XmppPrivateTask::XmppPrivateTask(talk_base::TaskParent* parent) : XmppTask(parent, XmppEngine::HL_TYPE) {}

XmppPrivateTask::~XmppPrivateTask() = default;

bool XmppPrivateTask::HandleStanza(const XmlElement* /*stanza*/) { return false; }

}  // namespace buzz
