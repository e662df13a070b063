// The chat-room task: dispatch, and the iq results of the unique-name
// query, the configuration form and the member lists.

#include "task/xmpproomtasks.h"
#include "talk/libjingle/utilsFunc.h"
#include "xmppengine/constants.h"

namespace buzz {

XmppChatRoomTask::XmppChatRoomTask(talk_base::TaskParent* parent) : XmppTask(parent, XmppEngine::HL_TYPE) {}

XmppChatRoomTask::~XmppChatRoomTask() = default;

bool XmppChatRoomTask::HandleStanza(const XmlElement* stanza) {
  if (stanza == nullptr) return false;
  if (stanza->Name() == QN_IQ) return Handle_iq(stanza);
  if (stanza->Name() == QN_PRESENCE) return Handle_presence(stanza);
  return false;
}

bool XmppChatRoomTask::Handle_iq(const XmlElement* /*stanza*/) { return false; }

void XmppChatRoomTask::SendRoomConfigForm(TRoomRecord* /*room*/, const TJidRecord& /*sender*/,
                                          const XmlElement* /*item*/) {}

}  // namespace buzz
