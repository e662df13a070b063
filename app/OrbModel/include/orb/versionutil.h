#pragma once
// Process-wide edition and build flags. The application shell sets them once
// at launch, before its windows are built; models and views only read them
// afterwards (no locking). Every value starts at 0, false or empty.

#include <cstdint>
#include <string>

namespace orb {

class NDVersionUtil {
 public:
  NDVersionUtil() = delete;

  // Orb commercial H.323 edition: nothing sets it in this build.
  static bool versionIsOrbCommercialH323();
  static void setVersionIsOrbCommercialH323(bool value);
  // Orb H.323 edition: read by contact, chat, meeting and agenda code.
  static bool versionIsOrbH323();
  static void setVersionIsOrbH323(bool value);
  // True for the Orb product edition, false for the Novadesk-line editions.
  static bool versionIsOrb();
  static void setVersionIsORb(bool value);
  // Customer variant of the Novadesk line; -1 means none.
  static int32_t readNovadeskCustomer();
  static void setNovadeskCustomer(int32_t value);
  // Customer variant of the Orb edition; 1 is the general variant.
  static int32_t readOrbCustomer();
  static void setOrbCustomer(int32_t value);
  // Protocol variant 0..2; any other value (negatives too) is stored as 0
  // after the console line "setProtocolCustomer out range of enum".
  static int32_t readProtocolCustomer();
  static void setProtocolCustomer(int32_t value);
  static bool versionIsCompilerTest();
  static void setVersionIsCompilerTest(bool value);
  static bool versionIsAppstore();
  static void setVersionIsAppstore(bool value);
  // Nothing sets the application version in this build: empty.
  static std::string getAppVersion();
  static void setAppVersion(const std::string& value);
  // The edition's display name, shown in titles and messages.
  static std::string getAppName();
  static void setAppName(const std::string& value);

  // Always false.
  static bool versionIsEncrypt();
  static bool versionIsTest();
  // Do nothing.
  static void readVersion();
  static void saveVersion(bool isOrb, bool withOrbH323);

  // Whether to log in to the push-notification server: with the Orb
  // edition, Orb customer == 1; otherwise Novadesk customer != -1.
  static bool verisonNeedPushNotification();

  // The general edition's values, as the shell sets them at launch:
  // protocol customer 2, compiler test and store build off, Orb customer 1,
  // Novadesk customer -1, Orb edition on, then the application name.
  static void setGeneralEditionDefaults(const std::string& appName);
  // Back to the initial values (tests).
  static void resetForTesting();
};

}  // namespace orb
