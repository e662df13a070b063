// Lookups in the application table.

#include "mtabstractinstance/mtapps.h"

const TMtAppRow* MtFindApp(std::string_view name) {
  for (const TMtAppRow& row : kMtApps) {
    if (name == row.name) return &row;
  }
  for (const TMtAppAlias& alias : kMtAppAliases) {
    if (name == alias.name) return MtFindApp(alias.appId);
  }
  return nullptr;
}

const TMtAppRow* MtFindApp(uint16_t appId) {
  for (const TMtAppRow& row : kMtApps) {
    if (row.appId == appId) return &row;
  }
  return nullptr;
}
