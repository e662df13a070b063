#pragma once
// Module 2: the IM bridge. Stand-in: the contact list and the own presence
// state that call control consults when a call comes in.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "modules/mtservicemodule.h"

namespace mt {
enum EmMtOnlineState : int;
}

class CMtServiceImHandler : public CMtServiceModule<CMtServiceImHandler> {
 public:
  // True when the contact list holds exactly this text (false for "").
  bool IsInContactList(std::string_view text) const;
  // The own presence state (em_state_invalid until the IM side says more).
  mt::EmMtOnlineState GetOnlineState() const { return m_emOnlineState; }

  // The contact list (texts) and the own presence state.
  std::vector<std::string> m_vecContactList;
  mt::EmMtOnlineState m_emOnlineState = static_cast<mt::EmMtOnlineState>(0);

 private:
  friend class CMtServiceModule<CMtServiceImHandler>;
  CMtServiceImHandler() : CMtServiceModule(nullptr) {}
};
