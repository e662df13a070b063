// CMtImMsgStateHandler.

#include "im_state_handler.h"

CMtImMsgStateHandler::CMtImMsgStateHandler(CInstance* owner) : CMtImAbstractHandler(owner) {}

CMtImMsgStateHandler::~CMtImMsgStateHandler() = default;

void CMtImMsgStateHandler::SubscribeMsg() {}
