// CMtImMsgRosterHandler.

#include "im_roster_handler.h"

CMtImMsgRosterHandler::CMtImMsgRosterHandler(CInstance* owner) : CMtImAbstractHandler(owner) {}

CMtImMsgRosterHandler::~CMtImMsgRosterHandler() = default;

void CMtImMsgRosterHandler::SubscribeMsg() {}
