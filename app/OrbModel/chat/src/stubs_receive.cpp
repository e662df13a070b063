// Empty definitions of the message events section, until its own source defines them
// (one per line: delete a line when the method is defined).

#include "orb/chat/chatmodel.h"

namespace orb {

void ChatModel::imSendP2PMessage(const Note&) {}
void ChatModel::imReceiveP2PMessage(const Note&) {}
void ChatModel::imSendP2PMessageInstant(const Note&) {}
void ChatModel::imSendMultiMessage(const Note&) {}
void ChatModel::imReceiveMultiMessage(const Note&) {}
void ChatModel::imSendMultiMessageInstance(const Note&) {}

}  // namespace orb
