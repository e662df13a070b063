// XmppRosterTask.

#include "task/xmpprostertask.h"

#include "xmppengine/constants.h"

namespace buzz {

XmppRosterTask::XmppRosterTask(talk_base::TaskParent* parent) : XmppTask(parent, XmppEngine::HL_TYPE) {}

XmppRosterTask::~XmppRosterTask() = default;

bool XmppRosterTask::HandleStanza(const XmlElement* /*stanza*/) { return false; }

}  // namespace buzz
