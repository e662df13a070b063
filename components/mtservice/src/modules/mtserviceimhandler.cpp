// Module 2: the IM bridge (stand-in).

#include "modules/mtserviceimhandler.h"

#include <algorithm>

#include "enum.pb.h"

CMtServiceImHandler* CMtServiceImHandler::s_pInstance = nullptr;

CMtServiceImHandler* CMtServiceImHandler::GetInstance() {
  if (s_pInstance == nullptr) s_pInstance = new CMtServiceImHandler();
  return s_pInstance;
}

void CMtServiceImHandler::Init() {}

void CMtServiceImHandler::Exit() {
  ExitRoutes();
  CMtServiceImHandler* self = s_pInstance;
  s_pInstance = nullptr;
  delete self;
}

bool CMtServiceImHandler::IsInContactList(std::string_view text) const {
  if (text.empty()) return false;
  return std::find(m_vecContactList.begin(), m_vecContactList.end(), text) != m_vecContactList.end();
}

static_assert(static_cast<int>(mt::em_state_invalid) == 0, "the presence state starts invalid");
