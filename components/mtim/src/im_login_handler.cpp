// CMtImMsgLoginHandler.

#include "im_login_handler.h"

CMtImMsgLoginHandler::CMtImMsgLoginHandler(CInstance* owner) : CMtImAbstractHandler(owner) {}

CMtImMsgLoginHandler::~CMtImMsgLoginHandler() = default;

void CMtImMsgLoginHandler::SubscribeMsg() {}
