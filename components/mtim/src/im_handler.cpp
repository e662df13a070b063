// CMtImAbstractHandler.

#include "im_handler.h"

uint32_t CMtImAbstractHandler::m_adwXmppHandles[1] = {0};

CMtImAbstractHandler::CMtImAbstractHandler(CInstance* owner) : CAbstractMsgHandler(owner) {
  mtBlockGuardInit(&m_cRegBlock);
  m_adwXmppHandles[0] = 0;
}

CMtImAbstractHandler::~CMtImAbstractHandler() = default;
