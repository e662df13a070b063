// The network object of a session's base function set: every message of its
// map delivered through the real API application (event, payload bytes,
// kept states), its commands as posted to the access application, the NTP
// parameters and the Wi-Fi key that never reaches the log.

#include <gtest/gtest.h>

#include <google/protobuf/text_format.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "fset_session_fixture.h"
#include "mtapi/apistruct_structcfg.h"
#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structnet.h"
#include "mtbasefset.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtlogtest/log_capture.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtapi/mtnetwork.h"
#include "obj_fixture.h"
#include "structbase.pb.h"
#include "structnet.pb.h"

namespace obj_network_test {

using objtest::AllZero;
using objtest::U32At;

using mtbustest::Body;
using objtest::As;
using objtest::CmdRow;
using objtest::NtfRow;
using objtest::ObjEvent;

// The part of a payload from byte `at` on as T (its size must be the rest).
template <class T>
T At(const std::vector<uint8_t>& p, size_t at, size_t size = sizeof(T)) {
  // The size argument covers all that follows byte `at`, not only T. For 44 bytes holding a word
  // and two routes, At(p, 4, 40) checks 4 + 40 = 44 and copies the 20 bytes of the first route;
  // At(p, 24, 20) then reads the second.
  T v{};
  EXPECT_EQ(p.size(), at + size) << "payload size";
  if (p.size() >= at + sizeof(T)) std::memcpy(static_cast<void*>(&v), p.data() + at, sizeof(T));
  return v;
}

// The comparison is by raw bytes, so whatever lies behind a text's terminating zero counts as
// well. It suits a kept record against the payload of the same message, not two records filled in
// separately.
template <class T>
bool Same(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// One block of `size` bytes, no second block.
void OneBlock(const ObjEvent& e, uint32_t size) {
  // The length given to the observer and the number of bytes copied are recorded apart, so both
  // are compared with the size.
  EXPECT_EQ(e.len1, size);
  EXPECT_EQ(e.data1.size(), size);
  EXPECT_EQ(e.len2, 0u);
  EXPECT_TRUE(e.data2.empty());
}

// Each field but the mask is worked out from n, so swapped fields or mixed-up routes show.
// Route(3) has interface 3, network 30, gateway 300 and priority 4; the mask 4294967040 is
// 0xFFFFFF00.
Body Route(uint32_t n) {
  return {"mt.TRouteItemInfo", "interface1: " + std::to_string(n) + " dest_network: " + std::to_string(n * 10) +
                                   " dest_netmask: 4294967040 gateway: " + std::to_string(n * 100) +
                                   " priority: " + std::to_string(n + 1)};
}

// This is the counterpart of Route and RouteList: the formulas have to stay the same in all three.
void ExpectRoute(const TRouteItemInfo_Api& r, uint32_t n) {
  EXPECT_EQ(r.dwInterface1, n);
  EXPECT_EQ(r.dwDestNetwork, n * 10);
  EXPECT_EQ(r.dwDestNetmask, 4294967040u);
  EXPECT_EQ(r.dwGateway, n * 100);
  EXPECT_EQ(r.dwPriority, n + 1);
}

// Entry i holds the values of Route(i), counted from 1, so ExpectRoute serves for lists as well.
// Array place 0 therefore belongs to route 1.
Body RouteList(uint32_t n) {
  std::string text;
  for (uint32_t i = 1; i <= n; ++i)
    text += "route_list { interface1: " + std::to_string(i) + " dest_network: " + std::to_string(i * 10) +
            " dest_netmask: 4294967040 gateway: " + std::to_string(i * 100) + " priority: " + std::to_string(i + 1) +
            " } ";
  return {"mt.TRouteItemInfoList", text};
}

// The networks are named net1, net2 and so on with their number as id, so a check can tell which
// entries were kept and in which order.
Body ScanList(uint32_t n) {
  std::string text;
  for (uint32_t i = 1; i <= n; ++i)
    text += "scan_list { ssid: \"net" + std::to_string(i) +
            "\" capabilities: emWifiKeyTypeWPA2 signalLevel: emWifiSignalLevelHigh issave: true networkid: " +
            std::to_string(i) + " } ";
  return {"mt.TWifiScanResultList", text};
}

// The four addresses are 0x01010101, 0x02020202, 0x03030303 and 0x04040404. They differ from one
// another, so a swap of fields shows, but each reads the same in either byte order.
const Body kPppoe = {"mt.TPPPoEState",
                     "pppoe_running: emPPPoELinkStateConnected localip: 16843009 peerip: 33686018 mDnsServer1: 50529027 "
                     "mDnsServer2: 67372036 emReason: emPPPoELinkErrReason_Timeout"};
// The network id is negative on purpose: it has to arrive as a signed number. Of the address
// words, 167772161 is 0x0A000001 and the mask 16777215 is 0x00FFFFFF.
const Body kWifiLink = {"mt.TWifiCurDetailInfo",
                        "state: emWifiLinkStateConnected networkid: -2 ssid: \"office\" bssid: \"aa:bb:cc:dd:ee:ff\" "
                        "mac_address: \"11:22:33:44:55:66\" ip: 167772161 mask: 16777215 gateway: 167772162 "
                        "reason: emWifiLinkErrReason_Timeout"};
// The two byte counts differ, so an exchange of down and up would be noticed.
const Body kWifiStatis = {"mt.TWifiStatisInfo",
                          "ssid: \"office\" networkid: 4 signalLevel: emWifiSignalLevelMid down_total_bytes: 1000 "
                          "up_total_bytes: 2000"};
// All three fields are nonzero once converted. The disabled state is number 1 and the enabled one
// 0, as the checks of events 1492 and 1543 show.
const Body kScreen = {"mt.TWifiWirelessScreenInfo",
                      "wirelessScreen_state: emWirelessScreen_disabled wirelessScreen_deviceNum: 3 "
                      "wirelessScreen_ErrReason: emWirelessScreenErrReason_Failed"};
// Every field has a value of its own and none is 0, so neither a swapped nor a dropped field
// passes ExpectTime.
const Body kTime = {"mt.TMTTime", "year: 2026 month: 12 day: 20 hour: 16 minute: 45 second: 30 microsecond: 250"};
const Body kNtp = {"mt.TMTNTPInfo", "used_ntp: true domain: \"ntp.example.org\" interval: 60"};
// One switch is on and the other off, which tells the two apart after the conversion to words.
const Body kWifiCfg = {"mt.TWifiConfiguration",
                       "enable_autoconn: true enable_autoip: false ip: 167772163 mask: 16777215 gateway: 167772162"};
const Body kMobileDetail = {"mt.TMobileDataCurDetailInfo",
                            "state: emMobileDataLinkLinkStateConnected emNetType: emMobileDataNetType_CUCC "
                            "emGenerationType: emMobileDataNetGenerationType_4G ssid: \"carrier\" ip: 167772164 "
                            "conn_time: \"00:10:00\" reason: emMobileDataLinkErrReason_None"};
// The range runs from 0x0A000001 to 0x0A00000A. The next constant starts right behind it, at
// 167772171, so messages with an old and a new range carry four different numbers.
const Body kRange = {"mt.TLimitedIpItemInfo", "start_ip: 167772161 end_ip: 167772170"};
const Body kRange2 = {"mt.TLimitedIpItemInfo", "start_ip: 167772171 end_ip: 167772180"};

// The expected values are those of kPppoe, with the enum names as numbers: connected is 3 and
// timeout is 2. The same check serves for the payload and for the getter's copy.
void ExpectPppoe(const TPPPoEState_Api& s) {
  EXPECT_EQ(s.emPppoeRunning, 3);
  EXPECT_EQ(s.dwLocalip, 16843009u);
  EXPECT_EQ(s.dwPeerip, 33686018u);
  EXPECT_EQ(s.dwMDnsServer1, 50529027u);
  EXPECT_EQ(s.dwMDnsServer2, 67372036u);
  EXPECT_EQ(s.emReason, 2);
}

// The values are those of kWifiLink. The texts are compared as C strings, so what follows their
// terminating zero is not looked at here.
void ExpectWifiLink(const TWifiCurDetailInfo_Api& s) {
  EXPECT_EQ(s.emState, 3);
  EXPECT_EQ(s.dwNetworkid, -2);
  EXPECT_STREQ(s.achSsid, "office");
  EXPECT_STREQ(s.achBssid, "aa:bb:cc:dd:ee:ff");
  EXPECT_STREQ(s.achMacAddress, "11:22:33:44:55:66");
  EXPECT_EQ(s.dwIp, 167772161u);
  EXPECT_EQ(s.dwMask, 16777215u);
  EXPECT_EQ(s.dwGateway, 167772162u);
  EXPECT_EQ(s.emReason, 2);
}

// The values are those of kTime; a change there has to be made here too.
void ExpectTime(const TMTTime_Api& t) {
  EXPECT_EQ(t.wYear, 2026);
  EXPECT_EQ(t.byMonth, 12);
  EXPECT_EQ(t.byDay, 20);
  EXPECT_EQ(t.byHour, 16);
  EXPECT_EQ(t.byMinute, 45);
  EXPECT_EQ(t.bySecond, 30);
  EXPECT_EQ(t.wMicroSecond, 250);
}

void ExpectNtp(const TMTNTPInfo_Api& n) {
  // The flag has to be exactly 1, not merely nonzero, since a protobuf true is converted to that
  // number.
  EXPECT_EQ(n.bUsedNtp, 1);
  EXPECT_STREQ(n.achDomain, "ntp.example.org");
  EXPECT_EQ(n.dwInterval, 60u);
}

// The values are those of kScreen: state 1 is the disabled one, and error reason 1 is the failure.
void ExpectScreen(const TWifiWirelessScreenInfo_Api& s) {
  EXPECT_EQ(s.emWirelessScreenState, 1);
  EXPECT_EQ(s.dwWirelessScreenDeviceNum, 3u);
  EXPECT_EQ(s.emWirelessScreenErrReason, 1);
}

void ExpectWifiCfg(const TWifiConfiguration_Api& c) {
  EXPECT_EQ(c.bEnableAutoconn, 1);
  EXPECT_EQ(c.bEnableAutoip, 0);
  EXPECT_EQ(c.dwIp, 167772163u);
  EXPECT_EQ(c.dwMask, 16777215u);
  EXPECT_EQ(c.dwGateway, 167772162u);
}

void ExpectMobileDetail(const TMobileDataCurDetailInfo_Api& d) {
  // The enum names of kMobileDetail as numbers: connected is 3, the CUCC network 2, the 4G
  // generation 3 and no error 0.
  EXPECT_EQ(d.emState, 3);
  EXPECT_EQ(d.emNetType, 2);
  EXPECT_EQ(d.emGenerationType, 3);
  EXPECT_STREQ(d.achSsid, "carrier");
  EXPECT_EQ(d.dwIp, 167772164u);
  EXPECT_STREQ(d.achConnTime, "00:10:00");
  EXPECT_EQ(d.emReason, 0);
}

void ExpectRange(const TLimitedIpItemInfo_Api& r, uint32_t start, uint32_t end) {
  EXPECT_EQ(r.dwStartIp, start);
  EXPECT_EQ(r.dwEndIp, end);
}

class ObjNetworkTest : public objtest::ObjApiTest {
 protected:
  // Each call queries the session anew and the fixture keeps one more reference until TearDown.
  // The result is null when the query fails, so the tests assert it before use.
  IMtNetwork* Net() { return Object<IMtNetwork>(IID_IMtNetwork); }
};

// ---- the message map --------------------------------------------------------

// Every name of the map in registration order, with its event, its payload
// and the state it keeps.
TEST_F(ObjNetworkTest, EveryMessageOfTheMapGivesItsEvent) {
  // The object is fetched once before the table, since the checks capture the pointer. It stays
  // valid for all rows because the fixture releases it only in TearDown.
  IMtNetwork* net = Net();
  ASSERT_NE(net, nullptr);
  // All rows run on one session, so kept states pass from row to row. The row for 1426 relies on
  // the link state that the row for 1424 left, and moving either would break it.
  const NtfRow rows[] = {
      // first word: body 0; the converted word and the lease arrive zero-filled
      {ev::Ev_MT_BLL_Ethernet_GetDHCPLeaseInfo_Rsp,
       {{"mt.TU32", "value: 7"}, {"mt.TU32", "value: 3"}, {"mt.TDHCPLeaseInfo", "ethernetid: 1 ip: 167772161 duration: 60"}},
       1408,
       [](const ObjEvent& e) {
         // The 48 bytes are a word, a second word and 40 bytes for the lease. Only the first word
         // arrives with its value; the 44 bytes after it stay zero although the message holds a 3
         // and a lease.
         OneBlock(e, 48);
         EXPECT_EQ(U32At(e.data1, 0), 7u);
         EXPECT_TRUE(AllZero(e.data1.data() + 4, 44));
       }},
      {ev::Ev_MT_BLL_Ethernet_DHCPLeaseInfo_Ntf,
       {{"mt.TU32", "value: 5"}, {"mt.TDHCPLeaseInfo", "ethernetid: 1 ip: 167772161"}, {"mt.TU32", "value: 9"}},
       1409,
       [](const ObjEvent& e) {
         // Here the word that arrives is the last one: the first word and the lease fill bytes 0
         // to 43 with zeros, and the 9 stands at byte 44.
         OneBlock(e, 48);
         EXPECT_TRUE(AllZero(e.data1.data(), 44));
         EXPECT_EQ(U32At(e.data1, 44), 9u);
       }},
      {ev::Ev_MT_BLL_Ethernet_GetPreferredIpParam_Rsp,
       {{"mt.TU32", "value: 1"}, {"mt.TU32", "value: 2"},
        {"mt.TEthnetInterfaceParam", "ip: 167772161 mask: 16777215 mac: \"00:11:22:33:44:55\""}},
       1410,
       [](const ObjEvent& e) {
         EXPECT_EQ(U32At(e.data1, 0), 1u);
         EXPECT_EQ(U32At(e.data1, 4), 2u);
         // The size 268 is all that follows the two words, so this call also proves a payload of 8
         // + 268 = 276 bytes.
         const auto p = At<TEthnetInterfaceParam_Api>(e.data1, 8, 268);
         EXPECT_EQ(p.dwIp, 167772161u);
         EXPECT_EQ(p.dwMask, 16777215u);
         EXPECT_STREQ(p.achMac, "00:11:22:33:44:55");
       }},
      {ev::Ev_MT_BLL_PPPoE_GetLinkState_Rsp, {kPppoe}, 1411,
       [net](const ObjEvent& e) {
         OneBlock(e, 24);
         // The payload and the getter have to show the same record: the handler keeps the state
         // and posts the event. The bus is idle by now, so the getter reads the finished state.
         ExpectPppoe(*As<TPPPoEState_Api>(e.data1));
         ExpectPppoe(net->GetPPPoELinkState());
       }},
      {ev::Ev_MT_BLL_PPPoE_LinkState_Ntf, {{"mt.TPPPoEState", "pppoe_running: emPPPoELinkStateIdle localip: 5"}}, 1412,
       [net](const ObjEvent& e) {
         OneBlock(e, 24);
         // The message names only two fields while the row before left all of them set. Zeros in
         // the others prove that the kept state is replaced, not merged.
         const TPPPoEState_Api s = net->GetPPPoELinkState();
         EXPECT_EQ(s.emPppoeRunning, 0);
         EXPECT_EQ(s.dwLocalip, 5u);
         EXPECT_EQ(s.dwPeerip, 0u) << "overwritten whole";
         EXPECT_EQ(s.emReason, 0);
       }},
      // the statistics arrive zero-filled
      {ev::Ev_MT_BLL_PPPoE_GetStatisInfo_Rsp, {{"mt.TPPPoEStatis", "link_keeptime: 10 num_pkgsent: 20"}}, 1413,
       [](const ObjEvent& e) {
         // The message carries 10 and 20, yet all 24 bytes are expected to be zero; only the size
         // and the event tell that the answer came.
         OneBlock(e, 24);
         EXPECT_TRUE(AllZero(e.data1.data(), 24));
       }},
      // 20 routes: the first 16, count 16, places 17 to 64 zero
      {ev::Ev_MT_BLL_ROUTE_GetAllRoute_Rsp, {RouteList(20)}, 1414,
       [](const ObjEvent& e) {
         // The size is fixed whatever the number of routes: 4 bytes for the count and 64 places of
         // 20 bytes make 1284.
         OneBlock(e, 1284);
         const auto l = As<TRouteItemInfoList_Api>(e.data1);
         EXPECT_EQ(l->dwRouteListCount, 16u);
         // Place 0 holds route 1, hence i + 1. Routes 17 to 20 of the message are dropped.
         for (uint32_t i = 0; i < 16; ++i) ExpectRoute(l->atRouteList[i], i + 1);
         // From place 16 on there are 64 - 16 = 48 places left, 960 bytes, and no part of the
         // dropped routes may show in them.
         EXPECT_TRUE(AllZero(&l->atRouteList[16], 48 * 20));
       }},
      {ev::Ev_MT_BLL_ROUTE_DelRouteResult_Rsp, {{"mt.TBOOL32", "value: true"}, Route(3)}, 1417,
       [](const ObjEvent& e) {
         // The boolean is widened to a 32-bit word and the route follows at byte 4, 24 bytes in
         // all, which At checks.
         EXPECT_EQ(U32At(e.data1, 0), 1u);
         ExpectRoute(At<TRouteItemInfo_Api>(e.data1, 4, 20), 3);
       }},
      {ev::Ev_MT_BLL_ROUTE_DelRoute_Ntf, {Route(4)}, 1418,
       [](const ObjEvent& e) {
         OneBlock(e, 20);
         ExpectRoute(*As<TRouteItemInfo_Api>(e.data1), 4);
       }},
      {ev::Ev_MT_BLL_ROUTE_ModifyRouteResult_Rsp, {{"mt.TBOOL32", "value: false"}, Route(5), Route(6)}, 1420,
       [](const ObjEvent& e) {
         // The result word and two routes of 20 bytes make 44. The first route is read at byte 4
         // with 40 bytes to go, the second at byte 24 with 20.
         OneBlock(e, 44);
         EXPECT_EQ(U32At(e.data1, 0), 0u);
         ExpectRoute(At<TRouteItemInfo_Api>(e.data1, 4, 40), 5);
         ExpectRoute(At<TRouteItemInfo_Api>(e.data1, 24, 20), 6);
       }},
      {ev::Ev_MT_BLL_ROUTE_ModifyRoute_Ntf, {Route(7), Route(8)}, 1419,
       [](const ObjEvent& e) {
         // The notification has no result word, so the two routes start at bytes 0 and 20. Their
         // order is that of the bodies.
         OneBlock(e, 40);
         ExpectRoute(At<TRouteItemInfo_Api>(e.data1, 0, 40), 7);
         ExpectRoute(At<TRouteItemInfo_Api>(e.data1, 20, 20), 8);
       }},
      {ev::Ev_MT_BLL_ROUTE_AddRouteResult_Rsp, {{"mt.TBOOL32", "value: true"}, Route(9)}, 1415,
       [](const ObjEvent& e) {
         // Checked like the delete result above: a word of 1, then the route at byte 4.
         EXPECT_EQ(U32At(e.data1, 0), 1u);
         ExpectRoute(At<TRouteItemInfo_Api>(e.data1, 4, 20), 9);
       }},
      {ev::Ev_MT_BLL_ROUTE_AddRoute_Ntf, {Route(10)}, 1416,
       [](const ObjEvent& e) { ExpectRoute(*As<TRouteItemInfo_Api>(e.data1), 10); }},
      {ev::Ev_MT_BLL_WIFI_GetWorkMode_Rsp,
       {{"mt.TWifiWorkMode",
         "wifi_workmode: emWifiWorkModeWifiAp wifiApConfig { ssid: \"hotspot\" capabilities: emWifiApKeyTypeWPA2 "
         "dhcp_startip: 11 dhcp_endip: 22 ip: 33 mask: 44 frequency_band: emWifiFrequencyBandType_50GHz }"}},
       1421,
       [](const ObjEvent& e) {
         // The access point's settings lie inside the work mode record, so one block carries both.
         // The four plain numbers 11, 22, 33 and 44 show that no two fields are exchanged.
         OneBlock(e, 196);
         const auto m = As<TWifiWorkMode_Api>(e.data1);
         EXPECT_EQ(m->emWifiWorkmode, 2);
         EXPECT_STREQ(m->tWifiApConfig.achSsid, "hotspot");
         EXPECT_EQ(m->tWifiApConfig.emCapabilities, 1);
         EXPECT_EQ(m->tWifiApConfig.dwDhcpStartip, 11u);
         EXPECT_EQ(m->tWifiApConfig.dwDhcpEndip, 22u);
         EXPECT_EQ(m->tWifiApConfig.dwIp, 33u);
         EXPECT_EQ(m->tWifiApConfig.dwMask, 44u);
         EXPECT_EQ(m->tWifiApConfig.emFrequencyBand, 1);
       }},
      // 40 networks: the first 32, count 32; the getter returns the same record
      {ev::Ev_MT_BLL_WIFI_ScanResult_Rsp, {ScanList(40)}, 1422,
       [net](const ObjEvent& e) {
         // The size covers all 32 places and does not depend on how many networks were found.
         OneBlock(e, 3716);
         const auto l = As<TWifiScanResultList_Api>(e.data1);
         EXPECT_EQ(l->byScanListCount, 32);
         for (uint32_t i = 0; i < 32; ++i) {
           // Networks net1 to net32 are expected in the order of the message; net33 to net40 are
           // cut off.
           EXPECT_EQ(std::string(l->atScanList[i].achSsid), "net" + std::to_string(i + 1));
           EXPECT_EQ(l->atScanList[i].emCapabilities, 2);
           EXPECT_EQ(l->atScanList[i].emSignalLevel, 4);
           EXPECT_EQ(l->atScanList[i].bIssave, 1);
           // The id is a signed field, so the unsigned counter is converted before the comparison.
           EXPECT_EQ(l->atScanList[i].dwNetworkid, int32_t(i + 1));
         }
         // The cut list is what is kept, so the getter has to give the same bytes as the payload,
         // unused ones included.
         const TWifiScanResultList_Api kept = net->GetWifiScanResult();
         EXPECT_TRUE(Same(kept, *l));
       }},
      {ev::Ev_MT_BLL_WIFI_LinkState_Rsp, {kWifiLink}, 1423,
       [net](const ObjEvent& e) {
         OneBlock(e, 284);
         ExpectWifiLink(*As<TWifiCurDetailInfo_Api>(e.data1));
         ExpectWifiLink(net->GetWifiLinkState());
       }},
      {ev::Ev_MT_BLL_WIFI_LinkState_Ntf, {{"mt.TWifiCurDetailInfo", "state: emWifiLinkStateDisConnected ssid: \"x\""}},
       1424,
       [net](const ObjEvent& e) {
         // The row before left a full record with state 3. This message has only a state and a
         // name, so the empty bssid shows that nothing of the old record is left.
         OneBlock(e, 284);
         const TWifiCurDetailInfo_Api s = net->GetWifiLinkState();
         EXPECT_EQ(s.emState, 5);
         EXPECT_STREQ(s.achSsid, "x");
         EXPECT_STREQ(s.achBssid, "") << "overwritten whole";
       }},
      {ev::Ev_MT_BLL_WIFI_GetModClientProperty_Rsp, {kWifiCfg}, 1425,
       [](const ObjEvent& e) {
         // The two switches arrive as words like the three addresses, which makes five words or 20
         // bytes.
         OneBlock(e, 20);
         ExpectWifiCfg(*As<TWifiConfiguration_Api>(e.data1));
       }},
      // not kept: the link state stays what 1424 left
      {ev::Ev_MT_BLL_WIFI_GetWifiCurConnectedInfo_Rsp, {kWifiLink}, 1426,
       [net](const ObjEvent& e) {
         OneBlock(e, 284);
         // The payload says connected, state 3, while the getter still answers 5 from event 1424.
         // This answer is reported to the observer but does not touch the kept link state.
         ExpectWifiLink(*As<TWifiCurDetailInfo_Api>(e.data1));
         EXPECT_EQ(net->GetWifiLinkState().emState, 5);
       }},
      {ev::Ev_MT_BLL_WIFI_GetCurWifiStatisInfo_Rsp, {kWifiStatis}, 1427,
       [net](const ObjEvent& e) {
         OneBlock(e, 116);
         // The braces copy both records into the list, so the heap copy made by As may end before
         // the loop body runs. The payload and the kept state go through the same checks.
         for (const TWifiStatisInfo_Api& s : {*As<TWifiStatisInfo_Api>(e.data1), net->GetWifiStatisInfo()}) {
           EXPECT_STREQ(s.achSsid, "office");
           EXPECT_EQ(s.dwNetworkid, 4);
           EXPECT_EQ(s.emSignalLevel, 3);
           EXPECT_EQ(s.dwDownTotalBytes, 1000u);
           EXPECT_EQ(s.dwUpTotalBytes, 2000u);
         }
       }},
      {ev::Ev_MT_BLL_MOBILEDATA_LinkState_Ntf, {kMobileDetail}, 1428,
       [](const ObjEvent& e) {
         // The same body is used for event 1430 below, so the notification and the answer have to
         // give the same record.
         OneBlock(e, 188);
         ExpectMobileDetail(*As<TMobileDataCurDetailInfo_Api>(e.data1));
       }},
      {ev::Ev_MT_BLL_MOBILEDATA_GetWorkMode_Rsp, {{"mt.TMobileDataWorkMode", "enable: true"}}, 1429,
       [](const ObjEvent& e) {
         // The whole record is one switch, widened from a boolean to a 32-bit 1.
         OneBlock(e, 4);
         EXPECT_EQ(U32At(e.data1, 0), 1u);
       }},
      {ev::Ev_MT_BLL_MOBILEDATA_GetDetailInfo_Rsp, {kMobileDetail}, 1430,
       [](const ObjEvent& e) { ExpectMobileDetail(*As<TMobileDataCurDetailInfo_Api>(e.data1)); }},
      {ev::Ev_MT_BLL_MOBILEDATA_GetCurStatisInfo_Rsp,
       {{"mt.TMobileDataStatisInfo",
         "signalLevel: emMobileDataSignalLevelLow up_bandwidth: 1 down_bandwidth: 2 up_bytes: 3 down_bytes: 4"}},
       1431,
       [](const ObjEvent& e) {
         // The counters 1 to 4 follow the order up bandwidth, down bandwidth, up bytes, down
         // bytes, so any exchange among them fails.
         OneBlock(e, 20);
         const auto s = As<TMobileDataStatisInfo_Api>(e.data1);
         EXPECT_EQ(s->emSignalLevel, 2);
         EXPECT_EQ(s->dwUpBandwidth, 1u);
         EXPECT_EQ(s->dwDownBandwidth, 2u);
         EXPECT_EQ(s->dwUpBytes, 3u);
         EXPECT_EQ(s->dwDownBytes, 4u);
       }},
      // the address word as dotted text, lowest byte first
      {ev::Ev_MT_BLL_NET_IPMACConflicted_Ntf,
       {{"mt.TNetConfilictedInfo", "type: emConflictType_Both mac: \"aa:bb:cc:00:11:22\" ip: 167880896"}}, 1435,
       [](const ObjEvent& e) {
         OneBlock(e, 516);
         const auto c = As<TNetConfilictedInfo_Api>(e.data1);
         EXPECT_EQ(c->emType, 3);
         EXPECT_STREQ(c->achMac, "aa:bb:cc:00:11:22");
         EXPECT_STREQ(c->achIp, "192.168.1.10");
       }},
      {ev::Ev_MT_BLL_NET_PingTestResult_Rsp,
       {{"mt.TPingResult", "ping_errcode: emPingNetUnreach ttl: 64 trip_time: 12 userid: 5 error_type: 6 error_code: 7"}},
       1434,
       [](const ObjEvent& e) {
         OneBlock(e, 24);
         // The record is six words in a row, so field i stands at byte 4 * i. The first is the
         // ping error as a number, 3 for an unreachable network.
         const uint32_t want[] = {3, 64, 12, 5, 6, 7};
         for (size_t i = 0; i < 6; ++i) EXPECT_EQ(U32At(e.data1, 4 * i), want[i]) << "field " << i;
       }},
      {ev::Ev_MT_BLL_Ethernet_GetIpByDNSInfo_Rsp,
       {{"mt.TDNSNameToIpResult", "dns_name: \"update.example.com\" ip: 167772165 error_code: 0"}}, 1436,
       [](const ObjEvent& e) {
         OneBlock(e, 44);
         const auto r = As<TDNSNameToIpResult_Api>(e.data1);
         EXPECT_STREQ(r->achDnsName, "update.example.com");
         // Unlike the address conflict above, this record keeps the address as a word and does not
         // turn it into text.
         EXPECT_EQ(r->dwIp, 167772165u);
         EXPECT_EQ(r->dwErrorCode, 0u);
       }},
      {ev::Ev_MT_BLL_SetSysDataTimeResult_Rsp, {{"mt.TU32", "value: 0"}, kTime}, 1438,
       [net](const ObjEvent& e) {
         // The result word and a time record of 10 bytes make 14.
         OneBlock(e, 14);
         EXPECT_EQ(U32At(e.data1, 0), 0u);
         ExpectTime(At<TMTTime_Api>(e.data1, 4, 10));
         ExpectTime(net->GetSysDataTime());
       }},
      {ev::Ev_MT_BLL_GetSysDataTime_Rsp, {{"mt.TU32", "value: 4"}, {"mt.TMTTime", "year: 2027 month: 1"}}, 1439,
       [net](const ObjEvent& e) {
         OneBlock(e, 14);
         // The result is 4 here, and the time is kept all the same: the handler does not look at
         // the result before it replaces the state.
         EXPECT_EQ(U32At(e.data1, 0), 4u);
         const TMTTime_Api t = net->GetSysDataTime();
         EXPECT_EQ(t.wYear, 2027);
         EXPECT_EQ(t.byMonth, 1);
         EXPECT_EQ(t.byDay, 0) << "overwritten whole";
       }},
      {ev::Ev_MT_BLL_SetSysDataTime_Ntf, {kTime}, 1437,
       [net](const ObjEvent& e) {
         OneBlock(e, 10);
         ExpectTime(*As<TMTTime_Api>(e.data1));
         // The row before left the year 2027, so reading 2026 again proves that the notification
         // refreshes the state as well.
         ExpectTime(net->GetSysDataTime());
       }},
      {ev::Ev_MT_BLL_SetFtpTelnetAccountInfo_Rsp,
       {{"mt.TBOOL32", "value: true"}, {"mt.TMTFtpTelnetAccountInfo", "username: \"admin\" password: \"ftp-pass\""}},
       1457,
       [](const ObjEvent& e) {
         // The result word is followed by an account record of 66 bytes, which At checks as 4 + 66
         // = 70.
         OneBlock(e, 70);
         EXPECT_EQ(U32At(e.data1, 0), 1u);
         const auto a = At<TMTFtpTelnetAccountInfo_Api>(e.data1, 4, 66);
         EXPECT_STREQ(a.achUsername, "admin");
         EXPECT_STREQ(a.achPassword, "ftp-pass");
       }},
      {ev::Ev_MT_BLL_Ethernet_LinkState_Ntf, {{"mt.TBOOL32", "value: true"}, {"mt.TBOOL32", "value: false"}}, 1461,
       [](const ObjEvent& e) {
         // The two bodies have the same type, so only their position tells them apart: the first
         // becomes the word at byte 0, the second the one at byte 4. Event 1466 below has the
         // values the other way round.
         OneBlock(e, 8);
         EXPECT_EQ(U32At(e.data1, 0), 1u);
         EXPECT_EQ(U32At(e.data1, 4), 0u);
       }},
      {ev::Ev_MT_BLL_PackageLostRatio_Ntf, {{"mt.TU32", "value: 12"}}, 1462,
       [](const ObjEvent& e) { EXPECT_EQ(objtest::U32Of(e.data1), 12u); }},
      {ev::Ev_MT_BLL_WIFI_ModClientProperty_Ntf, {{"mt.TBOOL32", "value: true"}, kWifiCfg}, 1465,
       [](const ObjEvent& e) {
         // A result word and the five words of the configuration make 4 + 20 = 24 bytes.
         OneBlock(e, 24);
         EXPECT_EQ(U32At(e.data1, 0), 1u);
         ExpectWifiCfg(At<TWifiConfiguration_Api>(e.data1, 4, 20));
       }},
      {ev::Ev_MT_BLL_Ethernet_GetLinkState_Rsp, {{"mt.TBOOL32", "value: false"}, {"mt.TBOOL32", "value: true"}}, 1466,
       [](const ObjEvent& e) {
         OneBlock(e, 8);
         EXPECT_EQ(U32At(e.data1, 0), 0u);
         EXPECT_EQ(U32At(e.data1, 4), 1u);
       }},
      {ev::Ev_MT_BLL_HD_EthnetCardChange_Ntf,
       {{"mt.TEthnetCfg", "ethnet_backupmode: emEthInterfaceModeSingle cur_cardid: 2"}}, 1471,
       [](const ObjEvent& e) {
         // The message sets two fields only, but the payload is the whole structure of 2224 bytes.
         OneBlock(e, 2224);
         const auto c = As<TEthnetCfg_Api>(e.data1);
         EXPECT_EQ(c->emEthnetBackupmode, 2);
         EXPECT_EQ(c->dwCurCardid, 2u);
       }},
      {ev::Ev_MT_BLL_WIFI_WirelessScreenStateChange_Ntf, {kScreen}, 1492,
       [net](const ObjEvent& e) {
         // Payload and getter are both checked, and the row for 1543 below then overwrites this
         // state with other values.
         OneBlock(e, 12);
         ExpectScreen(*As<TWifiWirelessScreenInfo_Api>(e.data1));
         ExpectScreen(net->GetWirelessScreenInfo());
       }},
      {ev::Ev_MT_BLL_WIFI_GetWirelessScreen_Rsp,
       {{"mt.TWifiWirelessScreenInfo", "wirelessScreen_state: emWirelessScreen_enabled wirelessScreen_deviceNum: 1"}},
       1543,
       [net](const ObjEvent& e) {
         OneBlock(e, 12);
         const TWifiWirelessScreenInfo_Api s = net->GetWirelessScreenInfo();
         // The enabled state is number 0, so this field alone could not prove an update. The
         // device count of 1 does, as the row before left 3, and the error reason falls back from
         // 1 to 0.
         EXPECT_EQ(s.emWirelessScreenState, 0);
         EXPECT_EQ(s.dwWirelessScreenDeviceNum, 1u);
         EXPECT_EQ(s.emWirelessScreenErrReason, 0);
       }},
      {ev::Ev_MT_BLL_Net_AddLimitedIpResult_Rsp, {{"mt.TBOOL32", "value: true"}, kRange}, 1496,
       [](const ObjEvent& e) {
         // One result word and a range of two words make 12 bytes.
         OneBlock(e, 12);
         EXPECT_EQ(U32At(e.data1, 0), 1u);
         ExpectRange(At<TLimitedIpItemInfo_Api>(e.data1, 4, 8), 167772161u, 167772170u);
       }},
      {ev::Ev_MT_BLL_Net_DelLimitedIpResult_Rsp, {{"mt.TBOOL32", "value: false"}, kRange}, 1497,
       [](const ObjEvent& e) {
         OneBlock(e, 12);
         // The range arrives in full even when the result is false, so the observer can tell which
         // deletion failed.
         EXPECT_EQ(U32At(e.data1, 0), 0u);
         ExpectRange(At<TLimitedIpItemInfo_Api>(e.data1, 4, 8), 167772161u, 167772170u);
       }},
      {ev::Ev_MT_BLL_Net_ModLimitedIpResult_Rsp, {{"mt.TBOOL32", "value: true"}, kRange, kRange2}, 1498,
       [](const ObjEvent& e) {
         // The result word and two ranges of 8 bytes make 20. The first range is read at byte 4
         // with 16 bytes to go, the second at byte 12 with 8.
         OneBlock(e, 20);
         EXPECT_EQ(U32At(e.data1, 0), 1u);
         ExpectRange(At<TLimitedIpItemInfo_Api>(e.data1, 4, 16), 167772161u, 167772170u);
         ExpectRange(At<TLimitedIpItemInfo_Api>(e.data1, 12, 8), 167772171u, 167772180u);
       }},
      // one handler, two names: 1499 for the added range, 1500 for the deleted
      {ev::Ev_MT_BLL_Net_AddLimitedIpResult_Ntf, {kRange}, 1499,
       [](const ObjEvent& e) {
         // The added and the deleted range come in different values, so each of the two names has
         // to pass on its own body.
         OneBlock(e, 8);
         ExpectRange(*As<TLimitedIpItemInfo_Api>(e.data1), 167772161u, 167772170u);
       }},
      {ev::Ev_MT_BLL_Net_DelLimitedIpResult_Ntf, {kRange2}, 1500,
       [](const ObjEvent& e) {
         OneBlock(e, 8);
         ExpectRange(*As<TLimitedIpItemInfo_Api>(e.data1), 167772171u, 167772180u);
       }},
      {ev::Ev_MT_BLL_Net_ModLimitedIpResult_Ntf, {kRange, kRange2}, 1501,
       [](const ObjEvent& e) {
         // Without a result word the two ranges start at bytes 0 and 8, in the order of the
         // bodies.
         OneBlock(e, 16);
         ExpectRange(At<TLimitedIpItemInfo_Api>(e.data1, 0, 16), 167772161u, 167772170u);
         ExpectRange(At<TLimitedIpItemInfo_Api>(e.data1, 8, 8), 167772171u, 167772180u);
       }},
      {ev::Ev_MT_BLL_Net_SetLimitedIpCfg_Ntf, {{"mt.TBOOL32", "value: true"}}, 1524,
       [](const ObjEvent& e) { EXPECT_EQ(objtest::U32Of(e.data1), 1u); }},
      {ev::Ev_MT_BLL_WIFI_Forget_Rsp, {{"mt.TBOOL32", "value: true"}, {"mt.TU32", "value: 3"}}, 1566,
       [](const ObjEvent& e) {
         // The result comes first and the network id second, each as one word.
         OneBlock(e, 8);
         EXPECT_EQ(U32At(e.data1, 0), 1u);
         EXPECT_EQ(U32At(e.data1, 4), 3u);
       }},
      {ev::Ev_MT_BLL_ROUTE_GetDefaultRoute_Rsp, {Route(11)}, 1608,
       [](const ObjEvent& e) {
         OneBlock(e, 20);
         ExpectRoute(*As<TRouteItemInfo_Api>(e.data1), 11);
       }},
  };
  // Each row expects exactly one event; a second one, or none, stops the table at that row.
  RunNtfRows(rows);
}

// ---- edge cases ----------------------------------------------------------------

TEST_F(ObjNetworkTest, GettersBeforeAnyMessageAnswerZeros) {
  // No message of this object has been delivered yet: SetUp sends only the session's login. Each
  // record is copied into a local first, since the check needs the address of its bytes.
  IMtNetwork* net = Net();
  ASSERT_NE(net, nullptr);
  const TMTTime_Api t = net->GetSysDataTime();
  // This is the form of AllZero that takes a pointer and a size, so every byte of the record has
  // to be zero, not only the fields with a name.
  EXPECT_TRUE(AllZero(&t, sizeof t));
  const TMTNTPInfo_Api n = net->GetNTPSvrParam();
  EXPECT_TRUE(AllZero(&n, sizeof n));
  const TPPPoEState_Api p = net->GetPPPoELinkState();
  EXPECT_TRUE(AllZero(&p, sizeof p));
  // The scan list is the largest of these records, 3716 bytes, so its copy lives on the heap.
  const auto s = std::make_unique<TWifiScanResultList_Api>(net->GetWifiScanResult());
  EXPECT_TRUE(AllZero(s.get(), sizeof *s));
  const TWifiCurDetailInfo_Api l = net->GetWifiLinkState();
  EXPECT_TRUE(AllZero(&l, sizeof l));
  const TWifiStatisInfo_Api w = net->GetWifiStatisInfo();
  EXPECT_TRUE(AllZero(&w, sizeof w));
  const TWifiWirelessScreenInfo_Api r = net->GetWirelessScreenInfo();
  EXPECT_TRUE(AllZero(&r, sizeof r));
}

// A missing body or a body of another type posts nothing and leaves the
// kept states as they were.
TEST_F(ObjNetworkTest, MissingOrMistypedBodiesPostNothing) {
  IMtNetwork* net = Net();
  ASSERT_NE(net, nullptr);
  // Four states are filled with known values first. Without them, an untouched state and one that
  // was wrongly cleared would look the same at the end.
  Deliver(ev::Ev_MT_BLL_SetSysDataTime_Ntf, {kTime});
  Deliver(ev::Ev_MT_BLL_PPPoE_LinkState_Ntf, {kPppoe});
  Deliver(ev::Ev_MT_BLL_WIFI_WirelessScreenStateChange_Ntf, {kScreen});
  Deliver(ev::Ev_MT_BLL_GetNTPSvrParam_Rsp, {{"mt.TU32", "value: 0"}, kNtp});
  const Body u32 = {"mt.TU32", "value: 1"};
  const Body yes = {"mt.TBOOL32", "value: true"};
  // The rows cover no body at all, too few bodies, a wrong type in the first place and a wrong
  // type behind a good first body. The order counts too: an NTP answer with the parameters but no
  // result in front gives no event.
  const NtfRow rows[] = {
      // the result without the time
      {ev::Ev_MT_BLL_GetSysDataTime_Rsp, {{"mt.TU32", "value: 0"}}, 0, {}},
      {ev::Ev_MT_BLL_SetSysDataTimeResult_Rsp, {u32, u32}, 0, {}},
      {ev::Ev_MT_BLL_SetSysDataTime_Ntf, {u32}, 0, {}},
      {ev::Ev_MT_BLL_PPPoE_LinkState_Ntf, {u32}, 0, {}},
      {ev::Ev_MT_BLL_PPPoE_GetLinkState_Rsp, {}, 0, {}},
      {ev::Ev_MT_BLL_WIFI_GetWirelessScreen_Rsp, {kPppoe}, 0, {}},
      {ev::Ev_MT_BLL_GetNTPSvrParam_Rsp, {kNtp}, 0, {}},
      {ev::Ev_MT_BLL_SetNTPSvrParamResult_Rsp, {yes, kNtp}, 0, {}},
      {ev::Ev_MT_BLL_SetNTPSvrParam_Ntf, {kTime}, 0, {}},
      {ev::Ev_MT_BLL_WIFI_ScanResult_Rsp, {kWifiStatis}, 0, {}},
      {ev::Ev_MT_BLL_ROUTE_GetAllRoute_Rsp, {Route(1)}, 0, {}},
      {ev::Ev_MT_BLL_ROUTE_ModifyRouteResult_Rsp, {yes, Route(1), kRange}, 0, {}},
      {ev::Ev_MT_BLL_ROUTE_ModifyRoute_Ntf, {Route(1)}, 0, {}},
      {ev::Ev_MT_BLL_SetFtpTelnetAccountInfo_Rsp, {yes, kWifiCfg}, 0, {}},
      {ev::Ev_MT_BLL_SetFtpTelnetAccountInfo_Rsp, {{"mt.TMTFtpTelnetAccountInfo", "username: \"a\""}}, 0, {}},
      {ev::Ev_MT_BLL_Ethernet_LinkState_Ntf, {u32, yes}, 0, {}},
      {ev::Ev_MT_BLL_Ethernet_GetLinkState_Rsp, {yes}, 0, {}},
      {ev::Ev_MT_BLL_PackageLostRatio_Ntf, {yes}, 0, {}},
      {ev::Ev_MT_BLL_WIFI_ModClientProperty_Ntf, {yes, kRange}, 0, {}},
      {ev::Ev_MT_BLL_Net_AddLimitedIpResult_Ntf, {Route(1)}, 0, {}},
      {ev::Ev_MT_BLL_Ethernet_GetDHCPLeaseInfo_Rsp, {u32, u32}, 0, {}},
      {ev::Ev_MT_BLL_Ethernet_GetPreferredIpParam_Rsp, {u32, u32, kRange}, 0, {}},
      {ev::Ev_MT_BLL_MOBILEDATA_GetWorkMode_Rsp, {yes}, 0, {}},
  };
  // RunNtfRows clears the events before each row, so the four deliveries above do not disturb the
  // count.
  RunNtfRows(rows);
  // All bodies have to be checked before the first write. The time answer with a result alone, for
  // instance, must not blank the kept time on its way to being refused.
  ExpectTime(net->GetSysDataTime());
  ExpectPppoe(net->GetPPPoELinkState());
  ExpectScreen(net->GetWirelessScreenInfo());
  ExpectNtp(net->GetNTPSvrParam());
}

// A body's record as the log lines show it (one line).
template <class T>
std::string NetworkBodyText(const Body& body) {
  // T has to be the type that body.type names, because only the text is used here. The text goes
  // through the same DescribeRecord call as the other expected lines, so the test does not fix its
  // layout by hand.
  T rec;
  EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(body.text, &rec)) << body.text;
  return DescribeRecord(rec, {.single_line = true});
}

// The information lines of the handlers that log, and the ones that do
// not: a ping answer without a body logs its entry only, a forget answer
// with one body nothing.
TEST_F(ObjNetworkTest, LogLinesOfTheHandlers) {
  // The capture is given a way to run the bus until idle, so that log lines of work still queued
  // can be collected too.
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "/obj_network_ntf.log", {{"MDL_MTAPI_BS", "mtapi"}},
                                 [this] { bus_.RunUntilIdle(); });
  Deliver(ev::Ev_MT_BLL_NET_PingTestResult_Rsp);
  // The forget answer needs a result and an id. With the result alone the handler stops before it
  // logs or posts.
  Deliver(ev::Ev_MT_BLL_WIFI_Forget_Rsp, {{"mt.TBOOL32", "value: true"}});
  EXPECT_TRUE(Events().empty());
  // The capture is stopped before its text is read, here and below, so the checks see the finished
  // log.
  log.Stop();
  std::string text = log.Text();
  // The entry line is written before the body is looked for, which is why it appears even for an
  // empty message. The body's own line must then be absent.
  EXPECT_NE(text.find("[CMtNetwork::OnPingTestResultRsp] ...... "), std::string::npos) << text;
  EXPECT_EQ(text.find("ptPingResult"), std::string::npos) << text;
  EXPECT_EQ(text.find("OnSetWifiHotForgetRsp"), std::string::npos) << text;
  EXPECT_EQ(log.Errors(), "");

  // The second half has a capture and a file of its own: the lines that must be absent above are
  // the very ones that must be present now.
  mtlogtest::DebugLogCapture log2(::testing::TempDir() + "/obj_network_ntf2.log", {{"MDL_MTAPI_BS", "mtapi"}},
                                  [this] { bus_.RunUntilIdle(); });
  Deliver(ev::Ev_MT_BLL_NET_PingTestResult_Rsp, {{"mt.TPingResult", "ttl: 64"}});
  Deliver(ev::Ev_MT_BLL_WIFI_Forget_Rsp, {{"mt.TBOOL32", "value: true"}, {"mt.TU32", "value: 9"}});
  Deliver(ev::Ev_MT_BLL_ROUTE_GetDefaultRoute_Rsp, {Route(2)});
  Deliver(ev::Ev_MT_BLL_WIFI_ScanResult_Rsp, {ScanList(1)});
  Deliver(ev::Ev_MT_BLL_WIFI_WirelessScreenStateChange_Ntf, {kScreen});
  Deliver(ev::Ev_MT_BLL_WIFI_GetWirelessScreen_Rsp, {kScreen});
  // Six complete messages, one event each. This also shows that the handlers whose lines are
  // searched below ran to their end.
  EXPECT_EQ(Events().size(), 6u);
  log2.Stop();
  text = log2.Text();
  // The record has to repeat the delivered text field by field, here only the ttl, or its
  // description would differ from the logged one.
  mt::TPingResult ping;
  ping.set_ttl(64);
  // These are the values of Route(2) written out: interface 2, network 20, gateway 200 and
  // priority 3.
  mt::TRouteItemInfo route;
  route.set_interface1(2);
  route.set_dest_network(20);
  route.set_dest_netmask(4294967040u);
  route.set_gateway(200);
  route.set_priority(3);
  // The blank before the newline is part of the logged text. Some of the lines below have it and
  // some do not, so the endings must be kept as they are.
  const std::string pingLine =
      "[CMtNetwork::OnPingTestResultRsp] ptPingResult: " + DescribeRecord(ping, {.single_line = true}) + " \n";
  const std::string routeLine =
      "[CMtNetwork::OnGetDefaultRouteRsp] ptRouteInfo: " + DescribeRecord(route, {.single_line = true}) + " \n";
  for (const std::string& line : {
           // The list's type is deduced from its elements, so they all have to be std::string; a
           // bare literal among them would not compile.
           std::string("[CMtNetwork::OnPingTestResultRsp] ...... \n"),
           pingLine,
           std::string("[CMtNetwork::OnSetWifiHotForgetRsp] bRet: 1, dwHotId: 9 \n"),
           routeLine,
           "OnWIFIScanResultRsp : WifiScanResultInfo = " + NetworkBodyText<mt::TWifiScanResultList>(ScanList(1)) + "\n",
           "OnSetWirelessScreenNtf : WifiWirelessScreenInfo = " + NetworkBodyText<mt::TWifiWirelessScreenInfo>(kScreen) +
               "\n",
           "OnGetWirelessScreenRsp : WifiWirelessScreenInfo = " + NetworkBodyText<mt::TWifiWirelessScreenInfo>(kScreen) +
               " \n",
       }) {
    // A failure shows the line that was sought and the whole log, since the loop has no trace that
    // names the line.
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  }
  EXPECT_EQ(log2.Errors(), "");
}

// The getters read on the caller's thread while the API task writes: each
// copy is one whole record (taken under the object lock).
TEST_F(ObjNetworkTest, GettersReadWholeRecordsWhileHandlersWrite) {
  IMtNetwork* net = Net();
  ASSERT_NE(net, nullptr);
  // Both values are shared by the two threads and therefore atomic: the test thread sets stop, the
  // reader counts in torn.
  std::atomic<bool> stop{false};
  std::atomic<int> torn{0};
  // From here to the join the test must not return early, as destroying a joinable thread ends the
  // process. Plain checks are used in between, and an assertion inside Deliver leaves only
  // Deliver.
  std::thread reader([&] {
    while (!stop.load()) {
      const TWifiStatisInfo_Api s = net->GetWifiStatisInfo();
      // Every message sets both counters to the same number, and before the first message both are
      // 0. Unequal values can therefore only be a mix of two records.
      if (s.dwDownTotalBytes != s.dwUpTotalBytes) ++torn;
      const TMTTime_Api t = net->GetSysDataTime();
      // Month and day are paired in the same way within the time record.
      if (t.byMonth != t.byDay) ++torn;
    }
  });
  // The numbers stay at 20 or below and so fit the byte fields of the time. Months 13 to 20 are no
  // calendar months, but the values are passed on without a range check.
  for (uint32_t i = 1; i <= 20; ++i) {
    const std::string n = std::to_string(i);
    Deliver(ev::Ev_MT_BLL_WIFI_GetCurWifiStatisInfo_Rsp,
            {{"mt.TWifiStatisInfo", "down_total_bytes: " + n + " up_total_bytes: " + n}});
    Deliver(ev::Ev_MT_BLL_SetSysDataTime_Ntf, {{"mt.TMTTime", "month: " + n + " day: " + n}});
  }
  // The flag is set first, or the join would wait for ever. Only after the join is the count
  // final.
  stop = true;
  reader.join();
  EXPECT_EQ(torn.load(), 0);
  // Both kept states have to be those of the last round, 20.
  EXPECT_EQ(net->GetWifiStatisInfo().dwDownTotalBytes, 20u);
  EXPECT_EQ(net->GetSysDataTime().byDay, 20);
  // Each delivery gave its event, so the calls of the reader did not hold up or drop a message.
  EXPECT_EQ(EventsOf(1427).size(), 20u);
  EXPECT_EQ(EventsOf(1437).size(), 20u);
}

// ---- NTP parameters ------------------------------------------------------------

// The set result (1440) and the get answer (1442) carry the result and the
// parameters, the change notification (1441) the parameters alone; each
// refreshes what GetNTPSvrParam answers.
TEST_F(ObjNetworkTest, NtpAnswersAreKeptForTheGetter) {
  // The object is fetched before the table because the checks below compare its kept parameters
  // with each payload.
  IMtNetwork* net = Net();
  ASSERT_NE(net, nullptr);
  const NtfRow rows[] = {
      {ev::Ev_MT_BLL_SetNTPSvrParamResult_Rsp, {{"mt.TU32", "value: 0"}, kNtp}, 1440,
       [net](const ObjEvent& e) {
         // The result word and an NTP record of 144 bytes make 148.
         OneBlock(e, 148);
         EXPECT_EQ(U32At(e.data1, 0), 0u);
         ExpectNtp(At<TMTNTPInfo_Api>(e.data1, 4, 144));
         ExpectNtp(net->GetNTPSvrParam());
       }},
      {ev::Ev_MT_BLL_SetNTPSvrParam_Ntf, {{"mt.TMTNTPInfo", "used_ntp: false domain: \"pool.example.net\" interval: 5"}},
       1441,
       [net](const ObjEvent& e) {
         OneBlock(e, 144);
         // The values differ from those of the rows before and after. Without that, the third row
         // could pass on what the first one had left.
         const TMTNTPInfo_Api n = net->GetNTPSvrParam();
         EXPECT_EQ(n.bUsedNtp, 0);
         EXPECT_STREQ(n.achDomain, "pool.example.net");
         EXPECT_EQ(n.dwInterval, 5u);
         // The kept record and the payload are compared byte by byte, beyond the three named
         // fields.
         EXPECT_TRUE(Same(n, *As<TMTNTPInfo_Api>(e.data1)));
       }},
      {ev::Ev_MT_BLL_GetNTPSvrParam_Rsp, {{"mt.TU32", "value: 2"}, kNtp}, 1442,
       [net](const ObjEvent& e) {
         OneBlock(e, 148);
         // The result 2 is passed on as it is, and the parameters are kept although it is not 0.
         EXPECT_EQ(U32At(e.data1, 0), 2u);
         ExpectNtp(At<TMTNTPInfo_Api>(e.data1, 4, 144));
         ExpectNtp(net->GetNTPSvrParam());
       }},
  };
  // The order of the rows matters: each one has to replace what the row before it kept.
  RunNtfRows(rows);
}

// ---- commands ----------------------------------------------------------------

TEST_F(ObjNetworkTest, CommandsPostTheirMessages) {
  IMtNetwork* net = Net();
  ASSERT_NE(net, nullptr);
  // The fields are given in the order of the structure, and the texts r1 and r2 below repeat them.
  // These locals are captured by reference and outlive the table, which runs before the test
  // returns.
  TRouteItemInfo_Api oldRoute{1, 2, 3, 4, 5};
  TRouteItemInfo_Api newRoute{6, 7, 8, 9, 10};
  // The two ranges share no number, so the row that modifies a range can tell the old one from the
  // new.
  TLimitedIpItemInfo_Api oldRange{100, 200};
  TLimitedIpItemInfo_Api newRange{300, 400};
  // All fields get different values, so that the posted text shows which one went where. This
  // record has to match the "set time" row.
  TMTTime_Api time{};
  time.wYear = 2026;
  time.byMonth = 12;
  time.byDay = 20;
  time.byHour = 17;
  time.byMinute = 5;
  time.bySecond = 9;
  time.wMicroSecond = 7;
  TMTNTPInfo_Api ntp{};
  ntp.bUsedNtp = 5;  // nonzero is true
  // The structure was zeroed before, so the rest of the array behind the name is zero as well.
  std::strcpy(ntp.achDomain, "ntp.example.org");
  ntp.dwInterval = 30;
  TMTFtpTelnetAccountInfo_Api account{};
  std::strcpy(account.achUsername, "ftpuser");
  std::strcpy(account.achPassword, "ftp-secret");
  // In the order of the structure: autoconnect on, automatic address off, then address, mask and
  // gateway as 11, 22 and 33.
  TWifiConfiguration_Api wifiCfg{1, 0, 11, 22, 33};
  TPingTestParam_Api ping{};
  // The destination goes out as text, so the dotted form is expected unchanged in the posted body.
  std::strcpy(ping.achDstInfo, "10.0.0.1");
  ping.tPingOption.dwPackagesize = 64;
  ping.tPingOption.dwTimeout = 3;
  ping.tPingOption.dwTtl = 32;
  ping.tPingOption.dwCount = 4;
  ping.dwUserid = 77;
  // 12 ranges: 10 are sent
  TLimitedIpCfg_Api limited{};
  limited.bEnable = 1;
  limited.emLimitedIpType = 1;
  // Only 10 places are filled while the count below says 12. The count therefore has to be cut to
  // 10 before the list is walked.
  for (uint32_t i = 0; i < 10; ++i) limited.atLimitedIpList[i] = {i + 1, i + 101};
  limited.dwLimitedIpListCount = 12;
  // The expected body names the ranges 1 to 101, 2 to 102 and so on up to 10 to 110, in the order
  // in which they were filled in.
  std::string tenRanges = "enable: true limitedIp_type: emLimitedIpType_BlackList";
  for (uint32_t i = 0; i < 10; ++i)
    tenRanges += " limitedIp_List { start_ip: " + std::to_string(i + 1) + " end_ip: " + std::to_string(i + 101) + " }";

  // These are oldRoute and newRoute in text form. The modify row expects them as two bodies in
  // this order, the old route first.
  const std::string r1 = "interface1: 1 dest_network: 2 dest_netmask: 3 gateway: 4 priority: 5";
  const std::string r2 = "interface1: 6 dest_network: 7 dest_netmask: 8 gateway: 9 priority: 10";
  // The last number of a row is the exact body count. For commands without arguments it is 0,
  // which matters: the default of -1 would let an unexpected body pass.
  const CmdRow rows[] = {
      {"PPPoE connect", [net] { return net->PPPoEConnectCmd(); }, 0, ev::Ev_MT_BLL_PPPoE_Connect_Cmd, {}, 0},
      {"PPPoE disconnect", [net] { return net->PPPoEDisConnectCmd(); }, 0, ev::Ev_MT_BLL_PPPoE_DisConnect_Cmd, {}, 0},
      {"PPPoE link state", [net] { return net->PPPoEGetLinkStateReq(); }, 0, ev::Ev_MT_BLL_PPPoE_GetLinkState_Req, {}, 0},
      {"PPPoE statistics", [net] { return net->PPPoEGetStatisInfoReq(0xFFFFFFFFu); }, 0,
       ev::Ev_MT_BLL_PPPoE_GetStatisInfo_Req, {{"mt.TU32", "value: 4294967295"}}, 1},
      {"DHCP lease", [net] { return net->GetDHCPLeaseInfoReq(2); }, 0, ev::Ev_MT_BLL_Ethernet_GetDHCPLeaseInfo_Req,
       {{"mt.TU32", "value: 2"}}, 1},
      {"all routes", [net] { return net->GetAllRouteReq(); }, 0, ev::Ev_MT_BLL_ROUTE_GetAllRoute_Req, {}, 0},
      {"add route", [&] { return net->AddRouteReq(&oldRoute); }, 0, ev::Ev_MT_BLL_ROUTE_AddRoute_Req,
       {{"mt.TRouteItemInfo", r1}}, 1},
      {"delete route", [&] { return net->DelRouteReq(&newRoute); }, 0, ev::Ev_MT_BLL_ROUTE_DelRoute_Req,
       {{"mt.TRouteItemInfo", r2}}, 1},
      {"modify route: old first", [&] { return net->ModifyRouteReq(&oldRoute, &newRoute); }, 0,
       ev::Ev_MT_BLL_ROUTE_ModifyRoute_Req, {{"mt.TRouteItemInfo", r1}, {"mt.TRouteItemInfo", r2}}, 2},
      {"Wi-Fi scan", [net] { return net->WIFIStartScanReq(); }, 0, ev::Ev_MT_BLL_WIFI_StartScan_Req, {}, 0},
      {"Wi-Fi work mode", [net] { return net->WIFIGetWorkModeReq(); }, 0, ev::Ev_MT_BLL_WIFI_GetWorkMode_Req, {}, 0},
      {"Wi-Fi disconnect", [net] { return net->WIFIDisconnectCmd(); }, 0, ev::Ev_MT_BLL_WIFI_Disconnect_Cmd, {}, 0},
      {"Wi-Fi link state", [net] { return net->WIFIGetLinkStateReq(); }, 0, ev::Ev_MT_BLL_WIFI_GetLinkState_Req, {}, 0},
      {"Wi-Fi client property", [net] { return net->WIFIGetModClientPropertyReq(); }, 0,
       ev::Ev_MT_BLL_WIFI_GetModClientProperty_Req, {}, 0},
      {"Wi-Fi connected info", [net] { return net->WIFIGetCurConnectedInfoReq(); }, 0,
       ev::Ev_MT_BLL_WIFI_GetWifiCurConnectedInfo_Req, {}, 0},
      {"Wi-Fi statistics", [net] { return net->WIFIGetCurStatisInfoReq(); }, 0,
       ev::Ev_MT_BLL_WIFI_GetCurWifiStatisInfo_Req, {}, 0},
      {"mobile work mode", [net] { return net->MobileDataGetWorkModeReq(); }, 0,
       ev::Ev_MT_BLL_MOBILEDATA_GetWorkMode_Req, {}, 0},
      {"mobile detail", [net] { return net->MobileDataGetDetailInfoReq(); }, 0,
       ev::Ev_MT_BLL_MOBILEDATA_GetDetailInfo_Req, {}, 0},
      {"mobile statistics", [net] { return net->MobileDataGetCurStatisInfoReq(); }, 0,
       ev::Ev_MT_BLL_MOBILEDATA_GetCurStatisInfo_Req, {}, 0},
      {"ping test", [&] { return net->PingTestReq(&ping); }, 0, ev::Ev_MT_BLL_NET_PingTest_Req,
       {{"mt.TPingTestParam",
         "dst_info: \"10.0.0.1\" ping_option { packagesize: 64 timeout: 3 ttl: 32 count: 4 } userid: 77"}},
       1},
      {"preferred IP", [net] { return net->GetPreferredIpParamReq(9); }, 0,
       ev::Ev_MT_BLL_Ethernet_GetPreferredIpParam_Req, {{"mt.TU32", "value: 9"}}, 1},
      {"name lookup", [net] { return net->GetIpByDNSInfoReq("update.example.com"); }, 0,
       ev::Ev_MT_BLL_Ethernet_GetIpByDNSInfo_Req, {{"mt.TDNSNameToIpInfo", "dns_name: \"update.example.com\""}}, 1},
      {"set time", [&] { return net->SetSysDataTimeReq(&time); }, 0, ev::Ev_MT_BLL_SetSysDataTime_Req,
       {{"mt.TMTTime", "year: 2026 month: 12 day: 20 hour: 17 minute: 5 second: 9 microsecond: 7"}}, 1},
      {"get time", [net] { return net->GetSysDataTimeReq(); }, 0, ev::Ev_MT_BLL_GetSysDataTime_Req, {}, 0},
      {"get NTP", [net] { return net->GetNTPSvrParamReq(); }, 0, ev::Ev_MT_BLL_GetNTPSvrParam_Req, {}, 0},
      {"set NTP", [&] { return net->SetNTPSvrParamReq(&ntp); }, 0, ev::Ev_MT_BLL_SetNTPSvrParam_Req,
       {{"mt.TMTNTPInfo", "used_ntp: true domain: \"ntp.example.org\" interval: 30"}}, 1},
      {"FTP/telnet account", [&] { return net->SetFtpTelnetAccountInfoReq(account); }, 0,
       ev::Ev_MT_BLL_SetFtpTelnetAccountInfo_Req,
       {{"mt.TMTFtpTelnetAccountInfo", "username: \"ftpuser\" password: \"ftp-secret\""}}, 1},
      {"Wi-Fi client property set", [&] { return net->WIFIModClientPropertyCmd(wifiCfg); }, 0,
       ev::Ev_MT_BLL_WIFI_ModClientProperty_Cmd,
       {{"mt.TWifiConfiguration", "enable_autoconn: true enable_autoip: false ip: 11 mask: 22 gateway: 33"}}, 1},
      {"Ethernet link state", [net] { return net->EthernetGetLinkStateReq(); }, 0,
       ev::Ev_MT_BLL_Ethernet_GetLinkState_Req, {}, 0},
      {"wireless screen on (nonzero is true)", [net] { return net->SetWirelessScreenCmd(7); }, 0,
       ev::Ev_MT_BLL_WIFI_SetWirelessScreen_Cmd, {{"mt.TBOOL32", "value: true"}}, 1},
      {"wireless screen off", [net] { return net->SetWirelessScreenCmd(0); }, 0,
       ev::Ev_MT_BLL_WIFI_SetWirelessScreen_Cmd, {{"mt.TBOOL32", "value: false"}}, 1},
      {"wireless screen state", [net] { return net->GetWirelessScreenReq(); }, 0,
       ev::Ev_MT_BLL_WIFI_GetWirelessScreen_Req, {}, 0},
      {"forget hotspot", [net] { return net->SetWifiHotForgetReq(12); }, 0, ev::Ev_MT_BLL_WIFI_Forget_Req,
       {{"mt.TU32", "value: 12"}}, 1},
      {"default route", [net] { return net->GetDefaultRouteReq(); }, 0, ev::Ev_MT_BLL_ROUTE_GetDefaultRoute_Req, {}, 0},
      {"add range", [&] { return net->AddLimitedIpReq(&oldRange); }, 0, ev::Ev_MT_BLL_Net_AddLimitedIp_Req,
       {{"mt.TLimitedIpItemInfo", "start_ip: 100 end_ip: 200"}}, 1},
      {"delete range", [&] { return net->DelLimitedIpReq(&newRange); }, 0, ev::Ev_MT_BLL_Net_DelLimitedIp_Req,
       {{"mt.TLimitedIpItemInfo", "start_ip: 300 end_ip: 400"}}, 1},
      {"modify range: old first", [&] { return net->ModLimitedIpReq(&oldRange, &newRange); }, 0,
       ev::Ev_MT_BLL_Net_ModLimitedIp_Req,
       {{"mt.TLimitedIpItemInfo", "start_ip: 100 end_ip: 200"}, {"mt.TLimitedIpItemInfo", "start_ip: 300 end_ip: 400"}},
       2},
      {"limited IP list: 12 ranges send 10", [&] { return net->SetLimitedIpCfgCmd(&limited); }, 0,
       ev::Ev_MT_BLL_Net_SetLimitedIpCfg_Cmd, {{"mt.TLimitedIpCfg", tenRanges}}, 1},
  };
  // For each row the call must return 0 and exactly one message must have been posted; a second
  // one fails the row.
  RunCmdRows(rows);
}

// A null argument of a command that needs one posts nothing: a result other
// than 0, with a warning that names the operation.
TEST_F(ObjNetworkTest, NullArgumentsPostNothing) {
  IMtNetwork* net = Net();
  ASSERT_NE(net, nullptr);
  // The rows have their own type because they need a warning text, for which CmdRow has no field.
  const struct {
    const char* what;
    std::function<uint32_t()> call;
    const char* warning;
  } rows[] = {
      {"Wi-Fi connect without parameters", [net] { return net->WIFIConnectCmd(nullptr); },
       "[CMtNetwork::WIFIConnectCmd] argument 0 is null, not sent"},
      {"DNS lookup without a name", [net] { return net->GetIpByDNSInfoReq(nullptr); },
       "[CMtNetwork::GetIpByDNSInfoReq] argument 0 is null, not sent"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // Earlier posts are dropped, so the check at the end of the round speaks of this call alone.
    ClearPosted();
    mtlogtest::DebugLogCapture log(::testing::TempDir() + "/obj_network_null.log", {{"MDL_MTAPI_BS", "mtapi"}},
                                   [this] { bus_.RunUntilIdle(); });
    // Two captures run side by side: the debug log is watched for errors, this appender for the
    // warnings that reach the root logger.
    auto* warns = new mtlogtest::LogCapture(log4cplus::WARN_LOG_LEVEL);
    // The counted pointer owns the appender, and the bare one beside it is kept only to read the
    // text. It must not be deleted by hand.
    const log4cplus::SharedAppenderPtr warnsRef(warns);  // keeps it alive until removed
    log4cplus::Logger::getRoot().addAppender(warnsRef);
    EXPECT_EQ(row.call(), 10100012u);  // the base package's "no parameter"
    // It is taken off the root logger before the round ends, or it would go on collecting what
    // later rows and tests log. The check above is one that does not return, so this line is
    // reached.
    log4cplus::Logger::getRoot().removeAppender(warnsRef);
    log.Stop();
    // The warning has to name the operation and the position of the argument, counted from 0.
    EXPECT_NE(warns->Text().find(row.warning), std::string::npos) << warns->Text();
    EXPECT_EQ(log.Errors(), "");
    // The bus runs until idle inside this check, so a message that was only queued would be found
    // too.
    ExpectNothingPosted();
  }
}

// The Wi-Fi key travels in the body only: no log line holds it.
TEST_F(ObjNetworkTest, WifiKeyTravelsInTheBodyOnly) {
  IMtNetwork* net = Net();
  ASSERT_NE(net, nullptr);
  // The capture takes every record of the process (whatever module logs
  // it), not only the base function set's.
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "/obj_network_wifi.log",
                                 {{"MDL_MTAPI_BS", "mtapi"}, {"MDL_MTAPI_VC", "mtapi"}},
                                 [this] { bus_.RunUntilIdle(); });
  // The record is zeroed first, so both texts are followed by zeros.
  TWifiConnParam_Api param{};
  param.bIssave = 1;
  std::strcpy(param.achSsid, "office-net");
  param.emCapabilities = 2;
  std::strcpy(param.achPassword, "Wifi-K3y-only-in-body");
  // The id is signed, and the posted body has to show -1 rather than a large unsigned number.
  param.dwNetworkid = -1;
  ClearPosted();
  EXPECT_EQ(net->WIFIConnectCmd(&param), 0u);
  // The key has to be in the posted body, exactly as given. This also shows that the command was
  // carried out in full while the log was being captured.
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_WIFI_Connect_Cmd,
                           {{"mt.TWifiConnParam",
                             "issave: true ssid: \"office-net\" capabilities: emWifiKeyTypeWPA2 "
                             "password: \"Wifi-K3y-only-in-body\" networkid: -1"}},
                           1));
  // This call is known to log a line. It is sent through the same capture to show that the capture
  // works.
  EXPECT_EQ(net->SetWifiHotForgetReq(5), 0u);
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_WIFI_Forget_Req, {{"mt.TU32", "value: 5"}}, 1));
  log.Stop();
  const std::string text = log.Text();
  // Without this line the next check would prove little: an empty log does not hold the key
  // either.
  EXPECT_NE(text.find("[CMtNetwork::SetWifiHotForgetReq] dwHotspotId = 5 \n"), std::string::npos) << text;
  // The key is a text that no other part of the test uses, so a hit could only come from this
  // command.
  EXPECT_EQ(text.find("Wifi-K3y-only-in-body"), std::string::npos) << text;
  EXPECT_EQ(log.Errors(), "");
}

// The object answers its own interface id and the root id.
TEST_F(ObjNetworkTest, AnswersItsInterfaceIds) {
  IMtNetwork* net = Net();
  ASSERT_NE(net, nullptr);
  void* out = nullptr;
  // The root interface is asked for through the object itself, and the answer carries a reference
  // of its own.
  ASSERT_EQ(net->QueryInterface(IID_IMtApiIF, &out, 1), 0u);
  // The pointer is compared after the conversion to the root type, because the base part need not
  // lie at the same address as the object.
  EXPECT_EQ(out, static_cast<IMtApiIF*>(net));
  // The query's reference is given back here, as the fixture releases only those that it obtained
  // itself.
  static_cast<IMtApiIF*>(out)->Release();
  // The pointer is set to something other than null first, so that the null found after the failed
  // query must have been written by it.
  out = reinterpret_cast<void*>(1);
  // The network object does not answer the interface of another object: the result is 1 and the
  // pointer is cleared.
  EXPECT_EQ(net->QueryInterface(IID_IMtUser, &out, 1), 1u);
  EXPECT_EQ(out, nullptr);
}

// ---- two sessions ---------------------------------------------------------------

// Each session's set has its own network object: a notification handed to
// one set changes only that set's kept states.
TEST(ObjNetworkSessionsTest, ANotificationChangesOnlyItsSession) {
  // The probe keeps its events outside the test object, so it is emptied here and again at the
  // end; events of other tests would upset the count below.
  fsettest::FsetProbe::Reset();
  // The two sets are made alike but for the session number, 1 and 2. There is no bus and no login
  // here, since the message is handed straight to one set.
  CMtBaseFSet* one = fsettest::FsetMakeSet(0, 1, 0x6A0001, fsettest::FsetParam(5, 1, "admin", "pw"));
  CMtBaseFSet* two = fsettest::FsetMakeSet(0, 2, 0x6A0001, fsettest::FsetParam(5, 1, "admin", "pw"));
  ASSERT_NE(one, nullptr);
  ASSERT_NE(two, nullptr);
  one->SetFSetSessionInfo(0, 0x6E0001, 0, 0x6A0001, nullptr, 0, 0);
  two->SetFSetSessionInfo(0, 0x6E0002, 0, 0x6A0001, nullptr, 0, 0);
  // Each lookup gives a reference that the test has to release itself, as this test has no fixture
  // to do it.
  auto* netOne = static_cast<IMtNetwork*>(one->FindObject(IID_IMtNetwork));
  auto* netTwo = static_cast<IMtNetwork*>(two->FindObject(IID_IMtNetwork));
  ASSERT_NE(netOne, nullptr);
  ASSERT_NE(netTwo, nullptr);
  // Two different objects are the basis of all that follows; with a shared one the first set's
  // state would change as well.
  EXPECT_NE(netOne, netTwo);

  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_BLL_PPPoE_LinkState_Ntf);
  mt::TPPPoEState state;
  state.set_pppoe_running(mt::emPPPoELinkStateConnected);
  state.set_localip(42);
  msg.AddBody(state);
  (void)two->HandleMsg(&msg, 0, 0);

  // Exactly one event is expected, and its session has to be 2, the set that got the message.
  const auto events = fsettest::FsetProbe::EventsOf(1412);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].session, 2);
  // The state is read through the object of the second set, so the message reached the same object
  // that the lookup returned.
  EXPECT_EQ(netTwo->GetPPPoELinkState().dwLocalip, 42u);
  EXPECT_EQ(netTwo->GetPPPoELinkState().emPppoeRunning, 3);
  // The first set has had no message, so its whole record still has to be zero. The copy is needed
  // because the check takes an address.
  const TPPPoEState_Api untouched = netOne->GetPPPoELinkState();
  EXPECT_TRUE(AllZero(&untouched, sizeof untouched));

  // The objects are given back before the sets they were looked up in.
  netOne->Release();
  netTwo->Release();
  one->Release();
  two->Release();
  fsettest::FsetProbe::Reset();
}

}  // namespace obj_network_test
