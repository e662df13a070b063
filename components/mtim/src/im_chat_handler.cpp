// CMtImMsgChatHandler.

#include "im_chat_handler.h"

CMtImMsgChatHandler::CMtImMsgChatHandler(CInstance* owner) : CMtImAbstractHandler(owner) {}

CMtImMsgChatHandler::~CMtImMsgChatHandler() = default;

void CMtImMsgChatHandler::SubscribeMsg() {}
