// The local address book.

#include "local_roster_handler.h"

CMtLocalRosterHandler::CMtLocalRosterHandler() : m_strName(kDefaultRosterPath) {}
CMtLocalRosterHandler::~CMtLocalRosterHandler() = default;

void CMtLocalRosterHandler::SubscribeMsg() {}

uint32_t CMtLocalRosterHandler::GetRosterNameByRecord(const mt::TMTCallRecord& /*record*/, std::string& /*name*/) const {
  return 1;
}
