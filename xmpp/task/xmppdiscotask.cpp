// The conference-service discovery task, and the end of the saved-room
// check it shares with the private-storage task.

#include "task/xmpproomtasks.h"
#include "talk/libjingle/utilsFunc.h"
#include "xmppengine/constants.h"

namespace buzz {

XmppDiscoTask::XmppDiscoTask(talk_base::TaskParent* parent) : XmppTask(parent, XmppEngine::HL_TYPE) {}

XmppDiscoTask::~XmppDiscoTask() = default;

void XmppDiscoTask::QueryServer() {}

bool XmppDiscoTask::HandleStanza(const XmlElement* /*stanza*/) { return false; }

}  // namespace buzz

void FinishPersistentRoomCheck(CXmppApp* /*worker*/) {}
