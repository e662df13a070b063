// Module 10: the address-book and call-record bridge (stand-in).

#include "modules/mtservicerecordhandler.h"

#include <algorithm>

CMtServiceRecordHandler* CMtServiceRecordHandler::s_pInstance = nullptr;

CMtServiceRecordHandler* CMtServiceRecordHandler::GetInstance() {
  if (s_pInstance == nullptr) s_pInstance = new CMtServiceRecordHandler();
  return s_pInstance;
}

void CMtServiceRecordHandler::Init() {}

void CMtServiceRecordHandler::Exit() {
  ExitRoutes();
  CMtServiceRecordHandler* self = s_pInstance;
  s_pInstance = nullptr;
  delete self;
}

bool CMtServiceRecordHandler::IsInAddrBook(std::string_view text) const {
  if (text.empty()) return false;
  return std::any_of(m_vecAddrBook.begin(), m_vecAddrBook.end(), [text](const TMtAddrBookEntry& e) {
    return e.name == text || e.e164 == text || e.ip == text;
  });
}
