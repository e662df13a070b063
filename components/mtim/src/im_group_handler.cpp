// CMtImMsgGroupHandler.

#include "im_group_handler.h"

CMtImMsgGroupHandler::CMtImMsgGroupHandler(CInstance* owner) : CMtImAbstractHandler(owner) {}

CMtImMsgGroupHandler::~CMtImMsgGroupHandler() = default;

void CMtImMsgGroupHandler::SubscribeMsg() {}
