// CMtImMsgFileShareHandler.

#include "im_fileshare_handler.h"

CMtImMsgFileShareHandler::CMtImMsgFileShareHandler(CInstance* owner) : CMtImAbstractHandler(owner) {}

CMtImMsgFileShareHandler::~CMtImMsgFileShareHandler() = default;

void CMtImMsgFileShareHandler::SubscribeMsg() {}
