#pragma once
// The user of the meetings tab's tests: logged in by number 1110001 (and,
// when given, the user's niid), calls going over RTC.

#include <cstring>
#include <memory>

#include "mtapi/mtapi_structs.h"
#include "orb/orbmodel.h"

namespace orbuitest {

inline void LogInMeetingUser(const char* niid = nullptr) {
  auto aps = std::make_unique<TMTUserInfoFromAps_Api>();
  std::memset(static_cast<void*>(aps.get()), 0, sizeof *aps);
  std::strncpy(aps->achE164, "1110001", sizeof aps->achE164 - 1);
  if (niid != nullptr) std::strncpy(aps->achNiid, niid, sizeof aps->achNiid - 1);
  orb::OrbModel::setLoginUserInfoFromAps(*aps);
  orb::OrbModel::setRegisterProtocol(2);  // calls go over RTC
}

}  // namespace orbuitest
