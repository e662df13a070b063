// CMtImMsgSelfDefHandler.

#include "im_selfdef_handler.h"

CMtImMsgSelfDefHandler::CMtImMsgSelfDefHandler(CInstance* owner) : CMtImAbstractHandler(owner) {}

CMtImMsgSelfDefHandler::~CMtImMsgSelfDefHandler() = default;

void CMtImMsgSelfDefHandler::SubscribeMsg() {}
