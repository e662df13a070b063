// Edition and build flags: plain process-wide values, written by the shell
// before any reader runs.
#include "orb/versionutil.h"

#include <cstdio>
#include <string>

namespace orb {
namespace {

struct VersionValues {
  bool orbCommercialH323 = false;
  bool orbH323 = false;
  bool orb = false;
  int32_t novadeskCustomer = 0;
  int32_t orbCustomer = 0;
  int32_t protocolCustomer = 0;
  bool compilerTest = false;
  bool appstore = false;
  std::string appVersion;
  std::string appName;
};

VersionValues& values() {
  static VersionValues v;
  return v;
}

}  // namespace

bool NDVersionUtil::versionIsOrbCommercialH323() { return values().orbCommercialH323; }
void NDVersionUtil::setVersionIsOrbCommercialH323(bool value) { values().orbCommercialH323 = value; }
bool NDVersionUtil::versionIsOrbH323() { return values().orbH323; }
void NDVersionUtil::setVersionIsOrbH323(bool value) { values().orbH323 = value; }
bool NDVersionUtil::versionIsOrb() { return values().orb; }
void NDVersionUtil::setVersionIsORb(bool value) { values().orb = value; }
int32_t NDVersionUtil::readNovadeskCustomer() { return values().novadeskCustomer; }
void NDVersionUtil::setNovadeskCustomer(int32_t value) { values().novadeskCustomer = value; }
int32_t NDVersionUtil::readOrbCustomer() { return values().orbCustomer; }
void NDVersionUtil::setOrbCustomer(int32_t value) { values().orbCustomer = value; }
int32_t NDVersionUtil::readProtocolCustomer() { return values().protocolCustomer; }

void NDVersionUtil::setProtocolCustomer(int32_t value) {
  // Compared unsigned: negatives are out of range too.
  if (static_cast<uint32_t>(value) > 2u) {
    std::fputs("setProtocolCustomer out range of enum\n", stderr);
    value = 0;
  }
  values().protocolCustomer = value;
}

bool NDVersionUtil::versionIsCompilerTest() { return values().compilerTest; }
void NDVersionUtil::setVersionIsCompilerTest(bool value) { values().compilerTest = value; }
bool NDVersionUtil::versionIsAppstore() { return values().appstore; }
void NDVersionUtil::setVersionIsAppstore(bool value) { values().appstore = value; }
std::string NDVersionUtil::getAppVersion() { return values().appVersion; }
void NDVersionUtil::setAppVersion(const std::string& value) { values().appVersion = value; }
std::string NDVersionUtil::getAppName() { return values().appName; }
void NDVersionUtil::setAppName(const std::string& value) { values().appName = value; }

bool NDVersionUtil::versionIsEncrypt() { return false; }
bool NDVersionUtil::versionIsTest() { return false; }
void NDVersionUtil::readVersion() {}
void NDVersionUtil::saveVersion(bool, bool) {}

bool NDVersionUtil::verisonNeedPushNotification() {
  if (versionIsOrb()) return readOrbCustomer() == 1;
  return readNovadeskCustomer() != -1;
}

void NDVersionUtil::setGeneralEditionDefaults(const std::string& appName) {
  setProtocolCustomer(2);
  setVersionIsCompilerTest(false);
  setVersionIsAppstore(false);
  setOrbCustomer(1);
  setNovadeskCustomer(-1);
  setVersionIsORb(true);
  setAppName(appName);
}

void NDVersionUtil::resetForTesting() { values() = VersionValues{}; }

}  // namespace orb
