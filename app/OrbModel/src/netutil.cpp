// NetUtil, NetworkStatesUtil, MacSystemUtil, PrivacyUtil (see netutil.h).

#include "orb/netutil.h"

namespace orb {

InterfaceAddress InterfaceAddress::ip(std::string name, bool up, std::string_view) {
  InterfaceAddress a;
  a.name = std::move(name);
  a.up = up;
  return a;
}
InterfaceAddress InterfaceAddress::link(std::string name, bool up, std::vector<uint8_t> bytes) {
  InterfaceAddress a;
  a.name = std::move(name);
  a.up = up;
  a.family = Family::kLink;
  a.bytes = std::move(bytes);
  return a;
}

int NetUtil::interfaceRank(std::string_view) { return 0; }
uint32_t NetUtil::dnsQueryAndReturnIp(const std::string&, const SystemFacts&) { return 0; }
std::string NetUtil::dnsQueryAndReturnCharIp(const std::string&, const SystemFacts&) { return {}; }
std::string NetUtil::getLocalIPAddress(const SystemFacts&) { return "error"; }
std::string NetUtil::getLocalIPAddressIfIpv6(bool& isIpv6, const SystemFacts&) {
  isIpv6 = false;
  return "error";
}
uint32_t NetUtil::getLocalIPValue(const SystemFacts&) { return 0; }
uint32_t NetUtil::getDNSIp(const SystemFacts&) { return 0; }
uint32_t NetUtil::getGatewayIp(const SystemFacts&) { return 0; }
std::string NetUtil::getIpStringFromValue(int32_t) { return {}; }
uint32_t NetUtil::getIpValueFromString(std::string_view) { return 0; }

void NetworkStatesUtil::setReachabilityMonitor(Monitor) {}
Reachability NetworkStatesUtil::currentStatus(const SystemFacts&) { return Reachability::kReachableViaWiFi; }
bool NetworkStatesUtil::isEnableNetwork(const SystemFacts&) { return true; }
bool NetworkStatesUtil::isEnableWifi(const SystemFacts&) { return true; }

void MacSystemUtil::setDisplaySleepInhibitor(DisplaySleepInhibitor) {}
std::string MacSystemUtil::systemVersion(const SystemFacts&) { return {}; }
std::string MacSystemUtil::getModelIdentifier(const SystemFacts&) { return "Unknown Mac"; }
std::string MacSystemUtil::getSerialNumber(const SystemFacts&) { return {}; }
std::string MacSystemUtil::getDeviceUUID(const SystemFacts&) { return {}; }
std::string MacSystemUtil::getDeviceMacAddress(bool, const SystemFacts&) { return {}; }
void MacSystemUtil::setIsSystemAtuoSleep(bool) {}
int MacSystemUtil::getCPUNumber(const SystemFacts&) { return 1; }
double MacSystemUtil::getAppCPUUsage(const SystemFacts&) { return 0; }
std::optional<MacSystemUtil::ProcessorSample> MacSystemUtil::getCurrentProcessorInfo(const SystemFacts&) {
  return std::nullopt;
}
double MacSystemUtil::getTotalCPUUsageWithPreCPUInfo(const ProcessorSample*, const SystemFacts&) { return 0; }
uint64_t MacSystemUtil::getTotalMemoryForDevice(const SystemFacts&) { return 0; }
uint64_t MacSystemUtil::getRemainMemoryForDevice(const SystemFacts&) { return 0; }
uint64_t MacSystemUtil::getOrbConsumeMemory(const SystemFacts&) { return 0; }
void MacSystemUtil::getMarketProductName() {}

bool PrivacyUtil::screeningRecordPermissionCheck() { return true; }
void PrivacyUtil::showScreenRecordingPrompt() {}
bool PrivacyUtil::cameraPermissionCheck() { return true; }
bool PrivacyUtil::microphonePermissionCheck() { return true; }
void PrivacyUtil::openScreenCaptureSystemPrivacySetting() {}
void PrivacyUtil::openCameraSystemPrivacySetting() {}
void PrivacyUtil::openMicrophoneSystemPrivacySetting() {}

}  // namespace orb
