// Module 10: the address-book and call-record bridge (stand-in).

#include "modules/mtservicerecordhandler.h"

#include <algorithm>

bool CMtServiceRecordHandler::IsInAddrBook(std::string_view text) const {
  if (text.empty()) return false;
  return std::any_of(m_vecAddrBook.begin(), m_vecAddrBook.end(), [text](const TMtAddrBookEntry& e) {
    return e.name == text || e.e164 == text || e.ip == text;
  });
}
