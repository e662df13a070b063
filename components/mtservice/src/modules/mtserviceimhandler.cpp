// Module 2: the IM bridge (stand-in).

#include "modules/mtserviceimhandler.h"

#include <algorithm>

#include "enum.pb.h"

bool CMtServiceImHandler::IsInContactList(std::string_view text) const {
  if (text.empty()) return false;
  return std::find(m_vecContactList.begin(), m_vecContactList.end(), text) != m_vecContactList.end();
}

static_assert(static_cast<int>(mt::em_state_invalid) == 0, "the presence state starts invalid");
