// Edition and build flags: plain process-wide values, written by the shell
// before any reader runs.
#include "orb/versionutil.h"

#include <cstdio>
#include <string>

namespace orb {
namespace versionutil_impl {

// These initial values are what readers see until a setter runs, and what resetForTesting
// restores. They already carry meaning: with orb false and novadeskCustomer 0,
// verisonNeedPushNotification returns true.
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

// The object is built on the first call, so other static initialisers can use it too. The language
// guards only that construction; later reads and writes take no lock.
VersionValues& versionValues() {
  static VersionValues v;
  return v;
}

}  // namespace versionutil_impl

using namespace versionutil_impl;

bool NDVersionUtil::versionIsOrbCommercialH323() { return versionValues().orbCommercialH323; }
void NDVersionUtil::setVersionIsOrbCommercialH323(bool value) { versionValues().orbCommercialH323 = value; }
bool NDVersionUtil::versionIsOrbH323() { return versionValues().orbH323; }
void NDVersionUtil::setVersionIsOrbH323(bool value) { versionValues().orbH323 = value; }
bool NDVersionUtil::versionIsOrb() { return versionValues().orb; }
void NDVersionUtil::setVersionIsORb(bool value) { versionValues().orb = value; }
int32_t NDVersionUtil::readNovadeskCustomer() { return versionValues().novadeskCustomer; }
void NDVersionUtil::setNovadeskCustomer(int32_t value) { versionValues().novadeskCustomer = value; }
int32_t NDVersionUtil::readOrbCustomer() { return versionValues().orbCustomer; }
void NDVersionUtil::setOrbCustomer(int32_t value) { versionValues().orbCustomer = value; }
int32_t NDVersionUtil::readProtocolCustomer() { return versionValues().protocolCustomer; }

void NDVersionUtil::setProtocolCustomer(int32_t value) {
  // Compared unsigned: negatives are out of range too.
  if (static_cast<uint32_t>(value) > 2u) {
    std::fputs("setProtocolCustomer out range of enum\n", stderr);
    // A refused value replaces the earlier setting with 0 instead of leaving it in place.
    value = 0;
  }
  versionValues().protocolCustomer = value;
}

bool NDVersionUtil::versionIsCompilerTest() { return versionValues().compilerTest; }
void NDVersionUtil::setVersionIsCompilerTest(bool value) { versionValues().compilerTest = value; }
bool NDVersionUtil::versionIsAppstore() { return versionValues().appstore; }
void NDVersionUtil::setVersionIsAppstore(bool value) { versionValues().appstore = value; }
std::string NDVersionUtil::getAppVersion() { return versionValues().appVersion; }
void NDVersionUtil::setAppVersion(const std::string& value) { versionValues().appVersion = value; }
std::string NDVersionUtil::getAppName() { return versionValues().appName; }
void NDVersionUtil::setAppName(const std::string& value) { versionValues().appName = value; }

bool NDVersionUtil::versionIsEncrypt() { return false; }
bool NDVersionUtil::versionIsTest() { return false; }
void NDVersionUtil::readVersion() {}
void NDVersionUtil::saveVersion(bool, bool) {}

// The orb flag selects which customer number counts: with it set, only customer 1 gives true;
// without it, every value but -1 does.
bool NDVersionUtil::verisonNeedPushNotification() {
  if (versionIsOrb()) return readOrbCustomer() == 1;
  return readNovadeskCustomer() != -1;
}

// Goes through the setters, so the protocol value 2 passes the range check. Both H323 flags and
// the version text keep their earlier values. Afterwards verisonNeedPushNotification is true,
// since orb is set with customer 1; the -1 would matter only if orb were cleared later.
void NDVersionUtil::setGeneralEditionDefaults(const std::string& appName) {
  setProtocolCustomer(2);
  setVersionIsCompilerTest(false);
  setVersionIsAppstore(false);
  setOrbCustomer(1);
  setNovadeskCustomer(-1);
  setVersionIsORb(true);
  setAppName(appName);
}

// Assigns into the existing object, so references from versionValues stay valid.
void NDVersionUtil::resetForTesting() { versionValues() = VersionValues{}; }

}  // namespace orb
