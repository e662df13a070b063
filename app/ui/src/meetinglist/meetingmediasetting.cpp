/*
 * Wraps the system settings' keyed calls in plain bools, boxing the value as a PlistValue to store
 * it and testing for null before reading it back.
 */
#include "meetinglist/meetingmediasetting.h"

#include "orb/configfile.h"
#include "orb/plist.h"

namespace orbui {

bool meetingMediaSettingOn(const char* key) {
  const auto v = orb::ConfigFileController::getSystemSettingPathValueWithKey(key);
  return v && v->boolValue();
}

void storeMeetingMediaSetting(const char* key, bool on) {
  orb::ConfigFileController::modifySystemSettingPathValueOnKey(key, orb::PlistValue(on));
}

}  // namespace orbui
