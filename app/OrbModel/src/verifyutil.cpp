// NDVerifyUtil (see verifyutil.h).

#include "orb/verifyutil.h"

namespace orb {

bool NDVerifyUtil::isPasswordCharacter(Text) { return false; }
bool NDVerifyUtil::isPasswordString(Text) { return false; }
bool NDVerifyUtil::isMeetingPasswordString(Text) { return false; }
bool NDVerifyUtil::isServerAddressString(Text) { return false; }
bool NDVerifyUtil::isOrbH323UsernameString(Text) { return false; }
bool NDVerifyUtil::isMeetingPhoneNumberString(Text) { return false; }
bool NDVerifyUtil::isPhoneNumberString(Text) { return false; }
bool NDVerifyUtil::isE164String(Text) { return false; }
bool NDVerifyUtil::isQueryE164String(Text) { return false; }
bool NDVerifyUtil::isOrbH323NumberString(Text) { return false; }
bool NDVerifyUtil::isOrbH323IpAddressString(Text) { return false; }
bool NDVerifyUtil::isPureNumberString(Text) { return false; }
bool NDVerifyUtil::isMeetingNameString(Text) { return false; }
bool NDVerifyUtil::isPersonNameString(Text) { return false; }
bool NDVerifyUtil::isLocalFaceString(Text) { return false; }
std::string NDVerifyUtil::filterEmoji(Text) { return {}; }
bool NDVerifyUtil::stringContainsEmoji(Text) { return false; }

}  // namespace orb
