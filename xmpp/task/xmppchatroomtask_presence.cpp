// The chat-room task: every presence a room sends.

#include "task/xmpproomtasks.h"
#include "talk/libjingle/utilsFunc.h"

namespace buzz {

bool XmppChatRoomTask::Handle_presence(const XmlElement* /*stanza*/) { return false; }

}  // namespace buzz
