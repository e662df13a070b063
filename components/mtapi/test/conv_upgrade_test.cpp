// The converters of the upgrade check's record: the server block (address,
// port, proxy, domain, IPv6) and the device block, both ways.

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "conv_test_support.h"
#include "mtapi/apiconv_erased.h"
#include "mtapi/mtapi_structs.h"
#include "structcfg.pb.h"

namespace conv_upgrade_test {

using convtest::New;

// The first half checks the converter into the record, the second half the one back. The way back
// starts from rec, so a field lost on the first leg is missing in back too. The port has no field
// of its own in the struct: 8080 goes in through dwReserved1, must show up as port() and must
// return to dwReserved1.
TEST(ConvUpgradeClientInfo, TheServerPortTravelsWithTheAddress) {
  auto api = New<TMTUpgradeClientInfo_Api>();
  TMTUpgradeNetParam_Api& server = api->tServerInfo;
  // inet_addr gives the address in network byte order. The checks compare with the same call, so
  // the number must pass through both converters without a byte swap.
  server.dwServerIp = inet_addr("10.1.2.3");
  server.dwReserved1 = 8080;  // the port
  server.bIsProxyUsed = 0;
  std::strcpy(server.achDomain, "sus.example");
  std::strcpy(server.achIpv6, "fd00::5");
  std::strcpy(api->tDevInfo.achDevType, "ORB-RTC for MacOS");
  std::strcpy(api->tDevInfo.achE164, "0512110001");
  std::strcpy(api->tDevInfo.achCurSoftVer, "V8.0.0.3.4");
  api->tDevInfo.dwDevIp = inet_addr("10.0.0.7");

  mt::TMTUpgradeClientInfo rec;
  ASSERT_EQ(apierased::Api2Pb_TMTUpgradeClientInfo(api.get(), &rec), 1);
  EXPECT_EQ(rec.server_info().server_ip(), inet_addr("10.1.2.3"));
  EXPECT_EQ(rec.server_info().port(), 8080u);
  EXPECT_FALSE(rec.server_info().is_proxy_used());
  EXPECT_EQ(rec.server_info().domain(), "sus.example");
  EXPECT_EQ(rec.server_info().ipv6(), "fd00::5");
  EXPECT_EQ(rec.dev_info().dev_type(), "ORB-RTC for MacOS");
  EXPECT_EQ(rec.dev_info().e164(), "0512110001");
  EXPECT_EQ(rec.dev_info().cur_soft_ver(), "V8.0.0.3.4");
  EXPECT_EQ(rec.dev_info().dev_ip(), inet_addr("10.0.0.7"));

  // With 0x5A in every byte, a field the converter skipped could not pass for a converted one, and
  // the texts end only where the converter writes a zero.
  auto back = New<TMTUpgradeClientInfo_Api>(0x5A);
  ASSERT_EQ(apierased::Pb2Api_TMTUpgradeClientInfo(&rec, back.get()), 1);
  EXPECT_EQ(back->tServerInfo.dwServerIp, inet_addr("10.1.2.3"));
  EXPECT_EQ(back->tServerInfo.dwReserved1, 8080u);
  EXPECT_STREQ(back->tServerInfo.achDomain, "sus.example");
  EXPECT_STREQ(back->tDevInfo.achE164, "0512110001");
}

// No port (0) stays 0: the upgrade component then takes the configured one.
TEST(ConvUpgradeClientInfo, NoPortStaysZero) {
  // New zeroes the whole struct, so dwReserved1 is 0 here without being assigned.
  auto api = New<TMTUpgradeClientInfo_Api>();
  api->tServerInfo.dwServerIp = inet_addr("10.1.2.3");
  mt::TMTUpgradeClientInfo rec;
  ASSERT_EQ(apierased::Api2Pb_TMTUpgradeClientInfo(api.get(), &rec), 1);
  EXPECT_EQ(rec.server_info().port(), 0u);
}

}  // namespace conv_upgrade_test
