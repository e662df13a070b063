// Network and system facts for the models and views: NetUtil (name lookup,
// the local address, DNS server, gateway, IPv4 text/value conversions),
// NetworkStatesUtil (reachability), MacSystemUtil (system version, machine
// identity, display-sleep switch, CPU and memory figures) and PrivacyUtil
// (permissions: this platform asks for none, so every check answers YES).
//
// Class operations only. Every reader takes its facts through a SystemFacts
// seam: the default reads the machine (getifaddrs, res_ninit, /proc, /etc,
// /sys), tests pass interface lists, name servers or a root folder holding
// their own /proc and /etc files. A failure gives a neutral answer ("error",
// 0, an empty text, NO). No operation runs a command.
//
// IPv4 values hold the address in network byte order as stored in memory, so
// on this little-endian machine the first octet is the least significant byte.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orb {

// One entry of the interface address list (as getifaddrs gives it).
struct InterfaceAddress {
  enum class Family { kIPv4, kIPv6, kLink };
  std::string name;  // "eth0", "wlp2s0", ...
  bool up = false;   // IFF_UP
  Family family = Family::kIPv4;
  std::vector<uint8_t> bytes;  // 4 (IPv4), 16 (IPv6) or the link-level address

  // An IP entry from its text ("10.0.0.5", "fe80::1"); bytes stay empty when
  // the text is no address.
  static InterfaceAddress ip(std::string name, bool up, std::string_view text);
  // A link-level entry from its bytes.
  static InterfaceAddress link(std::string name, bool up, std::vector<uint8_t> bytes);
};

using InterfaceList = std::vector<InterfaceAddress>;

// The internet connection's status as the reachability monitor reports it.
enum class Reachability {
  kNotReachable,
  kReachableViaWiFi,  // Wi-Fi or a local network
  kReachableViaWWAN,  // a wide-area cellular link
};

// Where the readers take their facts from. An empty member means the machine.
struct SystemFacts {
  // The interface address list; nullopt when it cannot be read.
  std::function<std::optional<InterfaceList>()> interfaces;
  // The resolver's name servers in their order (texts); nullopt when the
  // resolver configuration cannot be read.
  std::function<std::optional<std::vector<std::string>>()> nameServers;
  // Blocking IPv4 name lookup: the first address as an IPv4 value, nullopt
  // when the lookup fails.
  std::function<std::optional<uint32_t>(const std::string& host)> lookup4;
  // Folder under which /proc, /etc and /sys are read; empty for "/".
  std::string root;
};

class NetUtil {
 public:
  NetUtil() = delete;

  // The rank of an interface name for the preferred local IPv4 address:
  // pppN 6, bridgeN/brN 5, en*/ethN 4, wl* 3, usbN 2, ww*/pdp_ipN 1; every
  // other interface 0 (never taken: loopback, tunnels, container and virtual
  // machine bridges, veth pairs).
  static int interfaceRank(std::string_view name);
  // The same for the address with IPv6: pppN 4, bridgeN/brN 3, en*/ethN 2,
  // ww*/pdp_ipN 1, every other 0.
  static int interfaceRankIpv6(std::string_view name);

  static uint32_t dnsQueryAndReturnIp(const std::string& host, const SystemFacts& facts = {});
  // The dotted text of the first address; empty when the lookup fails.
  static std::string dnsQueryAndReturnCharIp(const std::string& host, const SystemFacts& facts = {});
  // Dotted IPv4 text of the preferred local interface, or "error".
  static std::string getLocalIPAddress(const SystemFacts& facts = {});
  // Text of the preferred local IPv4 or IPv6 address, or "error"; sets isIpv6.
  static std::string getLocalIPAddressIfIpv6(bool& isIpv6, const SystemFacts& facts = {});
  // IPv4 value of getLocalIPAddress; 0 when there is no local address.
  static uint32_t getLocalIPValue(const SystemFacts& facts = {});
  // First IPv4 name server; 0 when the resolver configuration cannot be read.
  static uint32_t getDNSIp(const SystemFacts& facts = {});
  // Gateway of the last IPv4 gateway route (/proc/net/route); 0 for none.
  static uint32_t getGatewayIp(const SystemFacts& facts = {});
  static std::string getIpStringFromValue(int32_t value);
  // inet_addr: 255.255.255.255 for an invalid text, 0 for no (empty) text.
  static uint32_t getIpValueFromString(std::string_view text);
};

class NetworkStatesUtil {
 public:
  NetworkStatesUtil() = delete;

  using Monitor = std::function<Reachability()>;
  // The UI installs its reachability monitor once at start (empty removes it).
  // Without one the status comes from the interface list: an interface that is
  // up with an address (lo, tun*, veth* aside) counts as a local network.
  static void setReachabilityMonitor(Monitor monitor);
  static Reachability currentStatus(const SystemFacts& facts = {});
  // The interface list's answer alone, whatever monitor is installed (what a
  // monitor reads when the system reports a change).
  static Reachability interfaceStatus(const SystemFacts& facts = {});

  static bool isEnableNetwork(const SystemFacts& facts = {});  // YES unless not reachable
  static bool isEnableWifi(const SystemFacts& facts = {});     // Wi-Fi or local network only
};

class MacSystemUtil {
 public:
  MacSystemUtil() = delete;

  // For each processor: user, system, idle, nice.
  using ProcessorSample = std::vector<std::array<uint64_t, 4>>;

  // The power assertion that keeps the display awake, as the UI provides it:
  // create (name) -> id or nullopt; release (id) -> success.
  struct DisplaySleepInhibitor {
    std::function<std::optional<uint32_t>(const std::string& name)> create;
    std::function<bool(uint32_t id)> release;
  };
  static void setDisplaySleepInhibitor(DisplaySleepInhibitor inhibitor);

  static std::string systemVersion(const SystemFacts& facts = {});       // VERSION_ID of os-release
  static std::string getModelIdentifier(const SystemFacts& facts = {});  // "Unknown Mac" when empty
  static std::string getSerialNumber(const SystemFacts& facts = {});     // empty when unreadable
  static std::string getDeviceUUID(const SystemFacts& facts = {});       // /etc/machine-id, 32 hex
  // "%02x:..:%02x" of the first (NO) or second (YES) Ethernet or Wi-Fi
  // interface; empty when there is none.
  static std::string getDeviceMacAddress(bool second, const SystemFacts& facts = {});
  static void setIsSystemAtuoSleep(bool mayAutoSleep);
  static int getCPUNumber(const SystemFacts& facts = {});
  static double getAppCPUUsage(const SystemFacts& facts = {});
  static std::optional<ProcessorSample> getCurrentProcessorInfo(const SystemFacts& facts = {});
  static double getTotalCPUUsageWithPreCPUInfo(const ProcessorSample* previous, const SystemFacts& facts = {});
  static uint64_t getTotalMemoryForDevice(const SystemFacts& facts = {});   // MiB
  static uint64_t getRemainMemoryForDevice(const SystemFacts& facts = {});  // MiB
  static uint64_t getOrbConsumeMemory(const SystemFacts& facts = {});       // MiB
  // The maker's product-lookup service does not exist for this machine:
  // nothing is asked.
  static void getMarketProductName();
};

class PrivacyUtil {
 public:
  PrivacyUtil() = delete;

  // This platform has no such permissions: the checks answer YES, the prompt
  // and the settings links do nothing.
  static bool screeningRecordPermissionCheck();
  static void showScreenRecordingPrompt();
  static bool cameraPermissionCheck();
  static bool microphonePermissionCheck();
  static void openScreenCaptureSystemPrivacySetting();
  static void openCameraSystemPrivacySetting();
  static void openMicrophoneSystemPrivacySetting();
};

}  // namespace orb
