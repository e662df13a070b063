// NetUtil, NetworkStatesUtil, MacSystemUtil and PrivacyUtil over injected
// facts: interface lists, name servers, and a root folder holding the /proc,
// /etc and /sys files the readers take (as the kernel writes them).

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "orb/netutil.h"
#include "orb/utilconsole.h"
#include "zurtest/temp_dir.h"

namespace orb {
namespace netutil_test {

using Family = InterfaceAddress::Family;

// The utilities' console lines while the capture lives.
class ConsoleCapture {
 public:
  // The hook lambda captures nothing, so the lines it gathers live in statics shared by every
  // capture. They are cleared before the hook is set, or a test would begin with the lines of the
  // one before. Two captures alive together would share one list.
  ConsoleCapture() {
    std::lock_guard lock(Mu());
    Lines().clear();
    SetUtilConsoleHookForTest([](const char* line) {
      std::lock_guard lock(Mu());
      Lines().push_back(line);
    });
  }
  // Removing the hook leaves the gathered lines in place until the next capture clears them.
  ~ConsoleCapture() { SetUtilConsoleHookForTest(nullptr); }
  // Returns a copy made under the lock, so the caller can compare it while the hook is still able
  // to add lines.
  std::vector<std::string> lines() const {
    std::lock_guard lock(Mu());
    return Lines();
  }

 private:
  static std::mutex& Mu() {
    static std::mutex mu;
    return mu;
  }
  static std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
  }
};

// The lambda keeps its own copy of the list, so the facts may outlive the argument. nullopt stands
// for a list that could not be read, which the tests keep apart from an empty one.
SystemFacts WithInterfaces(std::optional<InterfaceList> list) {
  SystemFacts facts;
  facts.interfaces = [list] { return list; };
  return facts;
}

InterfaceAddress Up(const char* name, const char* address) { return InterfaceAddress::ip(name, true, address); }

// Gives the address in network byte order, the form the utilities return. A text that does not
// parse fails the test and yields 0.
uint32_t ValueOf(const char* dotted) {
  in_addr a{};
  EXPECT_EQ(inet_pton(AF_INET, dotted, &a), 1) << dotted;
  return a.s_addr;
}

// A root folder with the files a test writes under it.
class FakeRoot {
 public:
  void Write(const std::string& path, const std::string& text) {
    // The leading slash has to go: joining a path with an absolute one discards the left side, and
    // "/proc/stat" would then name the machine's own file. The path must therefore start with
    // exactly one slash.
    const std::filesystem::path file = std::filesystem::path(dir_.path()) / path.substr(1);
    std::filesystem::create_directories(file.parent_path());
    // The temporary stream closes at the end of the statement, so the text is written out before a
    // reader opens the file.
    std::ofstream(file, std::ios::binary) << text;
  }
  SystemFacts Facts() const {
    SystemFacts facts;
    facts.root = dir_.path();
    // An empty list keeps the machine's real interfaces out of tests that are about files.
    facts.interfaces = [] { return std::optional<InterfaceList>(InterfaceList{}); };
    return facts;
  }

 private:
  zurtest::TempDir dir_{"orbnet"};
};

TEST(NetUtilTest, InterfaceRanks) {
  // A higher rank wins and 0 means the interface is not considered. The IPv6 scale is separate:
  // wireless and usb score 0 there, while mobile keeps 1. "pppoe" and "br-1a2b3c4d5e6f" begin like
  // ranked names and still get 0, so matching the leading letters is not enough.
  const struct {
    const char* name;
    int rank;
    int ipv6;
  } cases[] = {
      {"ppp0", 6, 4},   {"br0", 5, 3},       {"bridge0", 5, 3}, {"en0", 4, 2},       {"enp3s0", 4, 2},
      {"eno1", 4, 2},   {"eth0", 4, 2},      {"wlan0", 3, 0},   {"wlp2s0", 3, 0},    {"usb0", 2, 0},
      {"wwan0", 1, 1},  {"wwp0s20f0u6", 1, 1}, {"pdp_ip0", 1, 1},
      // Only the kinds ranked: the container and virtual machine bridges,
      // tunnels and the rest are never taken.
      {"docker0", 0, 0}, {"br-1a2b3c4d5e6f", 0, 0}, {"virbr0", 0, 0}, {"vmnet8", 0, 0}, {"tap0", 0, 0},
      {"wg0", 0, 0},     {"pppoe", 0, 0},    {"lo", 0, 0},      {"tun0", 0, 0},      {"utun0", 0, 0},
      {"veth12ab", 0, 0}, {"", 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NetUtil::interfaceRank(c.name), c.rank) << c.name;
    EXPECT_EQ(NetUtil::interfaceRankIpv6(c.name), c.ipv6) << c.name;
  }
}

TEST(NetUtilTest, LocalIpv4AddressByRank) {
  // An entry replaces the one held just when its rank is higher, so eth0 stays ahead of eth1.
  // Entries that are down or IPv6 do not count, and with nothing left the result is the text
  // "error", not an empty string.
  const struct {
    const char* name;
    std::optional<InterfaceList> list;
    const char* expected;
  } cases[] = {
      {"ppp over en", InterfaceList{Up("en0", "10.0.0.5"), Up("ppp0", "172.16.0.2")}, "172.16.0.2"},
      {"ethernet over wifi", InterfaceList{Up("wlp2s0", "192.168.1.3"), Up("enp3s0", "10.0.0.5")}, "10.0.0.5"},
      {"bridge over ethernet", InterfaceList{Up("eth0", "10.0.0.5"), Up("br0", "10.1.0.1")}, "10.1.0.1"},
      {"first of equal ranks", InterfaceList{Up("eth0", "10.0.0.5"), Up("eth1", "10.0.0.6")}, "10.0.0.5"},
      {"other names ignored", InterfaceList{Up("lo", "127.0.0.1"), Up("docker0", "172.17.0.1")}, "error"},
      {"a container bridge never outranks ethernet",
       InterfaceList{Up("br-1a2b3c4d5e6f", "172.18.0.1"), Up("docker0", "172.17.0.1"), Up("enp3s0", "10.0.0.5")},
       "10.0.0.5"},
      {"wifi over a mobile modem", InterfaceList{Up("wwan0", "10.64.0.9"), Up("wlp2s0", "192.168.1.3")},
       "192.168.1.3"},
      {"only a tunnel", InterfaceList{Up("lo", "127.0.0.1"), Up("tun0", "10.8.0.2")}, "error"},
      {"only veth", InterfaceList{Up("veth1", "169.254.1.1")}, "error"},
      {"down ignored", InterfaceList{InterfaceAddress::ip("ppp0", false, "172.16.0.2"), Up("wlan0", "192.168.1.3")},
       "192.168.1.3"},
      {"IPv6 only", InterfaceList{Up("eth0", "2001:db8::5")}, "error"},
      {"empty list", InterfaceList{}, "error"},
      {"list unreadable", std::nullopt, "error"},
  };
  for (const auto& c : cases) EXPECT_EQ(NetUtil::getLocalIPAddress(WithInterfaces(c.list)), c.expected) << c.name;
}

TEST(NetUtilTest, LocalAddressWithIpv6) {
  ConsoleCapture console;  // the lines each lookup writes
  // Unlike the IPv4 lookup, an entry of equal rank may replace the one held, unless that would put
  // IPv4 in place of IPv6. In "rank set by link-local", eth0 raises the rank to 2 without giving
  // an address; wlan0 has IPv6 rank 0 and is skipped, so the result is "error".
  const struct {
    const char* name;
    std::optional<InterfaceList> list;
    const char* expected;
    bool isIpv6;
  } cases[] = {
      {"global IPv6 wins on its interface",
       InterfaceList{Up("en0", "192.168.1.9"), Up("en0", "fe80::1"), Up("en0", "2001:db8::5")}, "2001:db8::5", true},
      {"link-local never taken", InterfaceList{Up("en0", "192.168.1.9"), Up("en0", "fe80::1")}, "192.168.1.9", false},
      {"fe80::1 alone", InterfaceList{Up("eth0", "fe80::1")}, "error", false},
      {"IPv6 stays before IPv4 of the same rank", InterfaceList{Up("eth0", "2001:db8::5"), Up("eth0", "10.0.0.5")},
       "2001:db8::5", true},
      {"later IPv4 of the same rank replaces", InterfaceList{Up("eth0", "10.0.0.1"), Up("eth1", "10.0.0.2")},
       "10.0.0.2", false},
      {"higher rank IPv4 over IPv6", InterfaceList{Up("eth0", "2001:db8::5"), Up("ppp0", "172.16.0.2")}, "172.16.0.2",
       false},
      {"lower rank skipped", InterfaceList{Up("br0", "10.1.0.1"), Up("eth0", "2001:db8::5")}, "10.1.0.1", false},
      // The rank moves with a link-local address too, so a lower one after it is skipped.
      {"rank set by link-local", InterfaceList{Up("eth0", "fe80::1"), Up("wlan0", "192.168.1.3")}, "error", false},
      {"loopback and tunnel ignored", InterfaceList{Up("lo", "::1"), Up("tun0", "2001:db8::9")}, "error", false},
      {"a container bridge ignored", InterfaceList{Up("eth0", "10.0.0.5"), Up("docker0", "2001:db8::17")}, "10.0.0.5",
       false},
      {"wireless not ranked", InterfaceList{Up("wlan0", "2001:db8::7"), Up("wlan0", "192.168.1.3")}, "error", false},
      {"mobile below ethernet", InterfaceList{Up("eth0", "2001:db8::5"), Up("wwan0", "2001:db8::99")}, "2001:db8::5",
       true},
      {"list unreadable", std::nullopt, "error", false},
  };
  for (const auto& c : cases) {
    // The flag starts as the opposite of the expected value, so the lookup has to write it in
    // every case, "error" included.
    bool isIpv6 = !c.isIpv6;
    EXPECT_EQ(NetUtil::getLocalIPAddressIfIpv6(isIpv6, WithInterfaces(c.list)), c.expected) << c.name;
    EXPECT_EQ(isIpv6, c.isIpv6) << c.name;
  }
}

TEST(NetUtilTest, LocalAddressWithIpv6LogsEachEntry) {
  ConsoleCapture console;
  bool isIpv6 = false;
  NetUtil::getLocalIPAddressIfIpv6(isIpv6, WithInterfaces(InterfaceList{Up("en0", "192.168.1.9"), Up("en0", "fe80::1")}));
  // Each entry writes its address and then its name, also the link-local one that is never chosen.
  EXPECT_EQ(console.lines(),
            (std::vector<std::string>{"local:192.168.1.9", "local name:en0", "local:fe80::1", "local name:en0"}));
}

TEST(NetUtilTest, Ipv4TextsAndValues) {
  // The octets 192, 168, 1 and 9 are C0, A8, 01 and 09 in hex. With the first one lowest they read
  // 0x0901A8C0 as a number.
  EXPECT_EQ(NetUtil::getIpValueFromString("192.168.1.9"), 0x0901A8C0u);  // first octet least significant
  EXPECT_EQ(NetUtil::getIpStringFromValue(static_cast<int32_t>(NetUtil::getIpValueFromString("192.168.1.9"))),
            "192.168.1.9");
  // The parameter is signed, so addresses with a high last octet arrive as negative numbers; -1
  // has all bits set and prints as four times 255.
  EXPECT_EQ(NetUtil::getIpStringFromValue(-1), "255.255.255.255");
  EXPECT_EQ(NetUtil::getIpStringFromValue(0), "0.0.0.0");
  EXPECT_EQ(NetUtil::getIpValueFromString("not an address"), 0xFFFFFFFFu);
  EXPECT_EQ(NetUtil::getIpValueFromString(""), 0u);
}

TEST(NetUtilTest, LocalIpValueIsZeroWithoutALocalAddress) {
  ConsoleCapture console;
  // tun0 has no rank, so the lookup ends in "error". The value is 0 and not the 0xFFFFFFFF that
  // parsing the word "error" would give; the word itself still goes to the console.
  EXPECT_EQ(NetUtil::getLocalIPValue(WithInterfaces(InterfaceList{Up("tun0", "10.8.0.2")})), 0u);
  EXPECT_EQ(NetUtil::getLocalIPValue(WithInterfaces(InterfaceList{Up("eth0", "10.0.0.5")})), ValueOf("10.0.0.5"));
  EXPECT_EQ(console.lines(), (std::vector<std::string>{"getLocalIPValue:error", "getLocalIPValue:10.0.0.5"}));
}

TEST(NetUtilTest, DnsServerIsTheFirstIpv4One) {
  ConsoleCapture console;
  SystemFacts facts;
  facts.nameServers = [] { return std::optional<std::vector<std::string>>({"2001:db8::53", "10.0.0.53", "10.0.0.54"}); };
  EXPECT_EQ(NetUtil::getDNSIp(facts), ValueOf("10.0.0.53"));
  facts.nameServers = [] { return std::optional<std::vector<std::string>>(); };
  EXPECT_EQ(NetUtil::getDNSIp(facts), 0u);
  // The lookup without any server list returned 0 and wrote nothing, hence a single line for two
  // calls.
  EXPECT_EQ(console.lines(), (std::vector<std::string>{"getDNSIP:10.0.0.53"}));
}

TEST(NetUtilTest, DnsServerOfTheSystemResolverMatchesResolvConf) {
  ConsoleCapture console;  // the lines each lookup writes
  // The machine's resolver configuration (res_ninit) against its file.
  std::ifstream conf("/etc/resolv.conf");
  uint32_t expected = 0;
  // Reading by words takes the token after each "nameserver". An IPv6 server fails the IPv4 parse
  // and the search moves on to the next.
  for (std::string word; conf >> word;) {
    if (word != "nameserver") continue;
    std::string server;
    conf >> server;
    in_addr a{};
    if (inet_pton(AF_INET, server.c_str(), &a) == 1) {
      expected = a.s_addr;
      break;
    }
  }
  const uint32_t value = NetUtil::getDNSIp();
  // expected stays 0 both when the file is missing and when it names no IPv4 server, and the other
  // branch allows for either.
  if (expected != 0) {
    EXPECT_EQ(value, expected);
  } else {
    // No IPv4 server named: the resolver's own default (the local host) or none.
    EXPECT_TRUE(value == 0 || value == ValueOf("127.0.0.1")) << NetUtil::getIpStringFromValue(int32_t(value));
  }
}

TEST(NetUtilTest, GatewayOfTheLastGatewayRoute) {
  ConsoleCapture console;  // the lines each lookup writes
  const char* head = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
  const struct {
    const char* name;
    std::string table;
    const char* expected;
  } cases[] = {
      {"default route",
       std::string(head) + "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
                           "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n",
       "192.0.2.1"},
      {"last of two",
       std::string(head) + "eth0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
                           "tun0\t0000080A\t0100080A\t0003\t0\t0\t0\t0000FFFF\t0\t0\t0\n"
                           "eth0\t0001A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n",
       "10.8.0.1"},
      {"no gateway route", std::string(head) + "eth0\t0001A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n",
       "0.0.0.0"},
      {"short row", std::string(head) + "eth0\t00000000\n", "0.0.0.0"},
  };
  for (const auto& c : cases) {
    FakeRoot root;
    root.Write("/proc/net/route", c.table);
    EXPECT_EQ(NetUtil::getIpStringFromValue(int32_t(NetUtil::getGatewayIp(root.Facts()))), c.expected) << c.name;
  }
  FakeRoot empty;
  // A missing route table gives the same 0 as a table without a gateway route.
  EXPECT_EQ(NetUtil::getGatewayIp(empty.Facts()), 0u);
}

TEST(NetUtilTest, NameLookup) {
  ConsoleCapture console;
  EXPECT_EQ(NetUtil::dnsQueryAndReturnIp("localhost"), ValueOf("127.0.0.1"));
  EXPECT_EQ(NetUtil::dnsQueryAndReturnCharIp("localhost"), "127.0.0.1");
  EXPECT_EQ(NetUtil::dnsQueryAndReturnIp(""), 0u);
  SystemFacts failing;
  // The replaced lookup reports failure by itself, so the example name is never sent to a real
  // resolver.
  failing.lookup4 = [](const std::string&) { return std::optional<uint32_t>(); };
  EXPECT_EQ(NetUtil::dnsQueryAndReturnIp("meeting.example", failing), 0u);
  EXPECT_EQ(NetUtil::dnsQueryAndReturnCharIp("meeting.example", failing), "");
  const std::vector<std::string> lines = console.lines();
  // The exact count pins how much the five calls write together; the texts are compared for three
  // of the lines.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "NetUtil dnsQueryAndReturnIp:127.0.0.1");
  EXPECT_EQ(lines[1], "NetUtil dnsQueryAndReturnIp:" + std::to_string(ValueOf("127.0.0.1")));
  EXPECT_EQ(lines[4], "NetUtil dnsQueryAndReturnIp: failed");
}

TEST(NetworkStatesUtilTest, ReachabilityFromTheMonitor) {
  const struct {
    Reachability status;
    bool network, wifi;
  } cases[] = {
      {Reachability::kNotReachable, false, false},
      {Reachability::kReachableViaWiFi, true, true},
      {Reachability::kReachableViaWWAN, true, false},
  };
  for (const auto& c : cases) {
    // The status is copied into the lambda, so the monitor does not refer to the loop's table
    // entry.
    NetworkStatesUtil::setReachabilityMonitor([status = c.status] { return status; });
    EXPECT_EQ(NetworkStatesUtil::isEnableNetwork(), c.network) << int(c.status);
    EXPECT_EQ(NetworkStatesUtil::isEnableWifi(), c.wifi) << int(c.status);
  }
  // The monitor is shared by the whole process. Left in place, it would answer for the interface
  // lists of the next test.
  NetworkStatesUtil::setReachabilityMonitor(nullptr);
}

TEST(NetworkStatesUtilTest, WithoutAMonitorTheInterfacesTell) {
  // A network needs an interface that is up with an address that is neither loopback nor
  // link-local. An unreadable list counts as no network.
  const struct {
    const char* name;
    std::optional<InterfaceList> list;
    bool network;
  } cases[] = {
      {"ethernet", InterfaceList{Up("lo", "127.0.0.1"), Up("eth0", "10.0.0.5")}, true},
      {"global IPv6", InterfaceList{Up("wlan0", "2001:db8::5")}, true},
      {"loopback and link-local", InterfaceList{Up("lo", "127.0.0.1"), Up("eth0", "fe80::1")}, false},
      {"down", InterfaceList{InterfaceAddress::ip("eth0", false, "10.0.0.5")}, false},
      {"unreadable", std::nullopt, false},
  };
  for (const auto& c : cases) {
    const SystemFacts facts = WithInterfaces(c.list);
    EXPECT_EQ(NetworkStatesUtil::isEnableNetwork(facts), c.network) << c.name;
    // Without a monitor the wifi question gets the same answer as the network one, so plain
    // ethernet also reports true. That is why the table has no separate wifi column.
    EXPECT_EQ(NetworkStatesUtil::isEnableWifi(facts), c.network) << c.name;
  }
}

TEST(MacSystemUtilTest, SystemFilesUnderTheRoot) {
  FakeRoot root;
  root.Write("/etc/os-release", "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\n"
                                "VERSION_ID=\"12\"\nVERSION=\"12 (bookworm)\"\nID=debian\n");
  root.Write("/etc/machine-id", "0123456789abcdef0123456789abcdef\n");
  root.Write("/sys/class/dmi/id/product_name", "ThinkPad X1 Carbon\n");
  root.Write("/sys/class/dmi/id/product_serial", "PF1ABCDE\n");
  // The value comes from VERSION_ID with its quotes removed, not from VERSION, which would give
  // "12 (bookworm)".
  EXPECT_EQ(MacSystemUtil::systemVersion(root.Facts()), "12");
  EXPECT_EQ(MacSystemUtil::getDeviceUUID(root.Facts()), "0123456789abcdef0123456789abcdef");
  EXPECT_EQ(MacSystemUtil::getModelIdentifier(root.Facts()), "ThinkPad X1 Carbon");
  EXPECT_EQ(MacSystemUtil::getSerialNumber(root.Facts()), "PF1ABCDE");

  FakeRoot bare;
  EXPECT_EQ(MacSystemUtil::systemVersion(bare.Facts()), "");
  EXPECT_EQ(MacSystemUtil::getDeviceUUID(bare.Facts()), "");
  // A missing model name has a fallback text, while the other three come back empty.
  EXPECT_EQ(MacSystemUtil::getModelIdentifier(bare.Facts()), "Unknown Mac");
  EXPECT_EQ(MacSystemUtil::getSerialNumber(bare.Facts()), "");

  FakeRoot odd;
  // With no /etc/os-release under this root, the copy in /usr/lib is read instead, and a value
  // without quotes is accepted.
  odd.Write("/usr/lib/os-release", "ID=arch\nVERSION_ID=rolling\n");
  odd.Write("/etc/machine-id", "not-an-id\n");
  // A name that is blank once its line break is removed counts as missing.
  odd.Write("/sys/class/dmi/id/product_name", "\n");
  EXPECT_EQ(MacSystemUtil::systemVersion(odd.Facts()), "rolling");
  EXPECT_EQ(MacSystemUtil::getDeviceUUID(odd.Facts()), "");
  EXPECT_EQ(MacSystemUtil::getModelIdentifier(odd.Facts()), "Unknown Mac");
}

TEST(MacSystemUtilTest, TheMachineIdOfThisMachine) {
  const std::string id = MacSystemUtil::getDeviceUUID();
  std::ifstream file("/etc/machine-id");
  std::string expected;
  file >> expected;
  // A missing file leaves expected empty, so the test also holds on a machine without an id; a
  // text that is not 32 characters long must be refused.
  EXPECT_EQ(id, expected.size() == 32 ? expected : std::string());
}

TEST(MacSystemUtilTest, MacAddressOfTheFirstOrSecondEthernetOrWifiInterface) {
  const InterfaceList list = {
      InterfaceAddress::link("lo", true, {0, 0, 0, 0, 0, 0}),
      InterfaceAddress::link("wlp2s0", true, {0xA4, 0x5E, 0x60, 0x01, 0x02, 0x03}),
      InterfaceAddress::link("docker0", true, {0x02, 0x42, 0xAC, 0x11, 0x00, 0x02}),
      InterfaceAddress::link("enp3s0", false, {0x3C, 0x97, 0x0E, 0xAA, 0xBB, 0xCC}),
      Up("enp3s0", "10.0.0.5"),
  };
  // false asks for the first interface and true for the second. enp3s0 comes first although it
  // stands later in the list and is down, so neither list order nor state decides. lo and docker0
  // are passed over, and the IPv4 entry of enp3s0 adds no second address.
  EXPECT_EQ(MacSystemUtil::getDeviceMacAddress(false, WithInterfaces(list)), "3c:97:0e:aa:bb:cc");
  EXPECT_EQ(MacSystemUtil::getDeviceMacAddress(true, WithInterfaces(list)), "a4:5e:60:01:02:03");
  const InterfaceList one = {InterfaceAddress::link("eth0", true, {0x52, 0x54, 0x00, 0x12, 0x34, 0x56})};
  EXPECT_EQ(MacSystemUtil::getDeviceMacAddress(false, WithInterfaces(one)), "52:54:00:12:34:56");
  // With one matching interface there is no second to return, so the result is empty rather than a
  // repeat of the first.
  EXPECT_EQ(MacSystemUtil::getDeviceMacAddress(true, WithInterfaces(one)), "");
  EXPECT_EQ(MacSystemUtil::getDeviceMacAddress(false, WithInterfaces(std::nullopt)), "");
}

TEST(MacSystemUtilTest, ProcessorLoad) {
  FakeRoot root;
  root.Write("/proc/stat",
             "cpu  300 20 100 1000 50 5 5 0 0 0\n"
             "cpu0 100 10 50 500 25 0 5 0 0 0\n"
             "cpu1 200 10 50 500 25 5 0 0 0 0\n"
             "intr 12345\nctxt 999\n");
  // The leading "cpu" row is the sum of the others and is not counted as a processor.
  EXPECT_EQ(MacSystemUtil::getCPUNumber(root.Facts()), 2);
  const std::optional<MacSystemUtil::ProcessorSample> sample = MacSystemUtil::getCurrentProcessorInfo(root.Facts());
  // The comparisons below dereference the sample, so the test has to stop here if there is none.
  ASSERT_TRUE(sample);
  ASSERT_EQ(sample->size(), 2u);
  // user, system (with interrupts), idle (with I/O wait), nice
  EXPECT_EQ((*sample)[0], (std::array<uint64_t, 4>{100, 55, 525, 10}));
  // For cpu1, system is 50 + 5 + 0 = 55 and idle is 500 + 25 = 525.
  EXPECT_EQ((*sample)[1], (std::array<uint64_t, 4>{200, 55, 525, 10}));
  // Since the counters started: busy 430 of 1480.
  EXPECT_DOUBLE_EQ(MacSystemUtil::getTotalCPUUsageWithPreCPUInfo(nullptr, root.Facts()), 430.0 / 1480.0);
  // Counters that have not moved: 0.
  EXPECT_EQ(MacSystemUtil::getTotalCPUUsageWithPreCPUInfo(&*sample, root.Facts()), 0.0);
  // Since a sample: cpu0 busy 10 of 20, cpu1 busy 30 of 40.
  MacSystemUtil::ProcessorSample before = {{95, 50, 515, 10}, {180, 45, 515, 10}};
  // Busy and total ticks are summed over the processors before dividing, which gives 40 / 60, or
  // about 0.667. Averaging the two loads of 0.5 and 0.75 would give 0.625.
  EXPECT_DOUBLE_EQ(MacSystemUtil::getTotalCPUUsageWithPreCPUInfo(&before, root.Facts()), 40.0 / 60.0);

  FakeRoot bare;
  EXPECT_FALSE(MacSystemUtil::getCurrentProcessorInfo(bare.Facts()));
  EXPECT_EQ(MacSystemUtil::getTotalCPUUsageWithPreCPUInfo(nullptr, bare.Facts()), 0.0);
  // Without facts passed in, these calls read the real machine, so the checks ask for no
  // particular figure.
  EXPECT_GT(MacSystemUtil::getCPUNumber(), 0);
  EXPECT_TRUE(MacSystemUtil::getCurrentProcessorInfo());
}

TEST(MacSystemUtilTest, ProcessLoad) {
  // The stat files count time in clock ticks. Scaling by the machine's own rate keeps the expected
  // loads the same whatever that rate is.
  const long hz = sysconf(_SC_CLK_TCK);
  auto stat = [hz](int tid, const char* state, long utime, long stime, double startSeconds) {
    // The thread name holds a space on purpose: a reader that split the whole line at spaces would
    // find every later field one place off.
    std::string fields = std::to_string(tid) + " (orb worker) " + state;
    // Fields 1 to 3 are the id, the name and the state written above. Of the rest, 14 and 15 are
    // user and system ticks and 22 is the start time in ticks since boot; the others stay 0.
    for (int field = 4; field <= 52; ++field) {
      long value = 0;
      if (field == 14) value = utime;
      if (field == 15) value = stime;
      if (field == 22) value = static_cast<long>(startSeconds * hz);
      fields += " " + std::to_string(value);
    }
    return fields + "\n";
  };
  FakeRoot idle;
  idle.Write("/proc/uptime", "1000.00 3000.00\n");
  idle.Write("/proc/stat", "cpu  1 1 1 1\ncpu0 1 1 1 1\ncpu1 1 1 1 1\n");
  idle.Write("/proc/self/task/100/stat", stat(100, "S", 0, 0, 900));
  idle.Write("/proc/self/task/101/stat", stat(101, "S", 0, 0, 950));
  EXPECT_EQ(MacSystemUtil::getAppCPUUsage(idle.Facts()), 0.0);

  FakeRoot busy;
  busy.Write("/proc/uptime", "1000.00 3000.00\n");
  busy.Write("/proc/stat", "cpu  1 1 1 1\ncpu0 1 1 1 1\ncpu1 1 1 1 1\n");
  // 50 s of CPU over 100 s, and 10 s over 50 s: 0.5 + 0.2 over two processors.
  busy.Write("/proc/self/task/100/stat", stat(100, "R", 40 * hz, 10 * hz, 900));
  busy.Write("/proc/self/task/101/stat", stat(101, "S", 10 * hz, 0, 950));
  // The lifetimes come from the uptime of 1000 s less the start times of 900 and 950, giving 100 s
  // and 50 s. The sum 0.7 over two processors is 0.35, compared with a tolerance because the
  // fractions are not exact in binary.
  EXPECT_NEAR(MacSystemUtil::getAppCPUUsage(busy.Facts()), 0.35, 1e-9);

  FakeRoot bare;
  EXPECT_EQ(MacSystemUtil::getAppCPUUsage(bare.Facts()), 0.0);
  EXPECT_GE(MacSystemUtil::getAppCPUUsage(), 0.0);
}

TEST(MacSystemUtilTest, MemoryFigures) {
  FakeRoot root;
  root.Write("/proc/meminfo", "MemTotal:       16318412 kB\nMemFree:         1048576 kB\nMemAvailable:    8388608 kB\n"
                              "Buffers:          204800 kB\nCached:          4096000 kB\n");
  root.Write("/proc/self/status", "Name:\torb\nVmRSS:\t  307200 kB\nRssAnon:\t  204800 kB\nRssFile:\t   81920 kB\n"
                                  "RssShmem:\t   20480 kB\n");
  // Figures are whole megabytes, rounded down: 16318412 / 1024 is about 15935.9.
  EXPECT_EQ(MacSystemUtil::getTotalMemoryForDevice(root.Facts()), 15935u);
  EXPECT_EQ(MacSystemUtil::getRemainMemoryForDevice(root.Facts()), 8192u);
  // Anonymous and shared memory count, (204800 + 20480) / 1024 = 220. The file-backed 81920 kB are
  // left out, and VmRSS would have given 300.
  EXPECT_EQ(MacSystemUtil::getOrbConsumeMemory(root.Facts()), 220u);

  FakeRoot old;
  old.Write("/proc/meminfo", "MemTotal:       2048000 kB\nMemFree:          102400 kB\nBuffers:           51200 kB\n"
                             "Cached:           204800 kB\n");
  old.Write("/proc/self/status", "Name:\torb\nVmRSS:\t  102400 kB\n");
  // Without MemAvailable, the free, buffer and cache figures are added: (102400 + 51200 + 204800)
  // / 1024 = 350.
  EXPECT_EQ(MacSystemUtil::getRemainMemoryForDevice(old.Facts()), 350u);
  // Without the split Rss figures, VmRSS is used whole: 102400 / 1024 = 100.
  EXPECT_EQ(MacSystemUtil::getOrbConsumeMemory(old.Facts()), 100u);

  FakeRoot bare;
  EXPECT_EQ(MacSystemUtil::getTotalMemoryForDevice(bare.Facts()), 0u);
  EXPECT_EQ(MacSystemUtil::getRemainMemoryForDevice(bare.Facts()), 0u);
  EXPECT_EQ(MacSystemUtil::getOrbConsumeMemory(bare.Facts()), 0u);
  EXPECT_GT(MacSystemUtil::getTotalMemoryForDevice(), 0u);
  EXPECT_GT(MacSystemUtil::getOrbConsumeMemory(), 0u);
}

TEST(MacSystemUtilTest, DisplaySleepAssertion) {
  ConsoleCapture console;
  std::vector<std::string> calls;
  bool refuse = false;
  // The pair stands in for the desktop's inhibitor: the first function returns an id, or nullopt
  // to refuse, and the second takes that id back. Both refer to locals of this test.
  MacSystemUtil::setDisplaySleepInhibitor({
      [&](const std::string& name) -> std::optional<uint32_t> {
        calls.push_back("create " + name);
        if (refuse) return std::nullopt;
        return 7u;
      },
      [&](uint32_t id) {
        calls.push_back("release " + std::to_string(id));
        return true;
      },
  });
  // false asks the display to stay awake and so creates the assertion; true releases it.
  MacSystemUtil::setIsSystemAtuoSleep(false);
  MacSystemUtil::setIsSystemAtuoSleep(false);  // one assertion at a time
  MacSystemUtil::setIsSystemAtuoSleep(true);
  MacSystemUtil::setIsSystemAtuoSleep(true);  // nothing held any more
  refuse = true;
  MacSystemUtil::setIsSystemAtuoSleep(false);  // a refused creation writes nothing
  // Besides setting up the next case, clearing the inhibitor keeps functions that refer to this
  // test's locals from outliving it.
  MacSystemUtil::setDisplaySleepInhibitor({});
  MacSystemUtil::setIsSystemAtuoSleep(false);  // no inhibitor: nothing happens
  // Six calls reach the inhibitor three times: one creation, its release with id 7, and the
  // creation that was refused.
  EXPECT_EQ(calls, (std::vector<std::string>{"create Describe Activity Type", "release 7",
                                             "create Describe Activity Type"}));
  EXPECT_EQ(console.lines(),
            (std::vector<std::string>{"NO System Display Auto Sleep", "System Display Can Atuo Sleep"}));
}

TEST(PrivacyUtilTest, EveryPermissionIsGranted) {
  EXPECT_TRUE(PrivacyUtil::screeningRecordPermissionCheck());
  EXPECT_TRUE(PrivacyUtil::cameraPermissionCheck());
  EXPECT_TRUE(PrivacyUtil::microphonePermissionCheck());
  // These four return nothing to compare; the test asks just that they can be called and come
  // back.
  PrivacyUtil::showScreenRecordingPrompt();
  PrivacyUtil::openScreenCaptureSystemPrivacySetting();
  PrivacyUtil::openCameraSystemPrivacySetting();
  PrivacyUtil::openMicrophoneSystemPrivacySetting();
}

}  // namespace netutil_test
}  // namespace orb
