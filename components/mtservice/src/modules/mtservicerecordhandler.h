#pragma once
// Module 10: the address-book and call-record bridge. Stand-in: the address
// book that call control searches when a call comes in.

#include <string>
#include <string_view>
#include <vector>

#include "modules/mtservicemodule.h"

// One address-book entry: three texts.
struct TMtAddrBookEntry {
  std::string name;
  std::string e164;
  std::string ip;
};

class CMtServiceRecordHandler : public CMtServiceModule<CMtServiceRecordHandler> {
 public:
  // True when one of the three texts of an entry equals text (false for "").
  bool IsInAddrBook(std::string_view text) const;

  std::vector<TMtAddrBookEntry> m_vecAddrBook;

 private:
  friend class CMtServiceModule<CMtServiceRecordHandler>;
  CMtServiceRecordHandler() : CMtServiceModule(nullptr) {}
};
