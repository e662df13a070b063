// Protocol configuration with "GMSSLv1".

#include <gtest/gtest.h>

#include "gmtls/protocol_conf.h"
#include "gmtls/suites.h"

namespace gmtls_conf_protocol_test {

// Checks how the text commands "MinProtocol", "MaxProtocol" and "Protocol" change a ProtocolConf,
// and how its bounds and option bits then decide which versions are allowed. Two tables of cases
// drive ProtocolConfCmd with one text each and compare both the return value and the field
// written. That return is 2 for a value taken, 0 for a value refused and -2 for a command it does
// not handle. The plain tests run several commands on one conf, then ask ProtocolAllowed.
struct VersionCase {
  const char* text;
  bool ok;
  int version;
};

class ProtocolVersionTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(ProtocolVersionTest, MinAndMaxTakeTheValue) {
  const VersionCase& c = GetParam();
  for (const char* cmd : {"MinProtocol", "MaxProtocol"}) {
    gmtls::ProtocolConf conf;
    // 0x7777 is no version in the table, so a refused text must leave it in place. It also shows
    // that "None" really stores 0.
    conf.min_version = conf.max_version = 0x7777;
    EXPECT_EQ(gmtls::ProtocolConfCmd(&conf, cmd, c.text), c.ok ? 2 : 0) << cmd << " " << c.text;
    // The second letter tells the commands apart: 'i' in "MinProtocol", 'a' in "MaxProtocol".
    const int got = cmd[1] == 'i' ? conf.min_version : conf.max_version;
    EXPECT_EQ(got, c.ok ? c.version : 0x7777) << cmd << " " << c.text;
  }
}

INSTANTIATE_TEST_SUITE_P(Values, ProtocolVersionTest,
                         ::testing::Values(VersionCase{"GMSSLv1", true, 0x0101}, VersionCase{"None", true, 0},
                                           VersionCase{"SSLv3", true, 0x0300}, VersionCase{"TLSv1", true, 0x0301},
                                           VersionCase{"TLSv1.1", true, 0x0302}, VersionCase{"TLSv1.2", true, 0x0303},
                                           VersionCase{"TLSv1.3", true, 0x0304}, VersionCase{"DTLSv1.2", true, 0xFEFD},
                                           VersionCase{"GMSSLv1.1", false, 0}, VersionCase{"gmsslv1", false, 0},
                                           VersionCase{"", false, 0}));

// The option bits turn protocols off, so "-X" sets a bit and "X" or "+X" clears it.
struct ListCase {
  uint64_t before;
  const char* list;
  bool ok;
  uint64_t after;
};

class ProtocolListTest : public ::testing::TestWithParam<ListCase> {};

// A refused list must change nothing: "-GMSSLv1,-Bogus" ends at 0 although its first entry is
// good.
TEST_P(ProtocolListTest, EntriesSetAndClearTheirBits) {
  const ListCase& c = GetParam();
  gmtls::ProtocolConf conf;
  conf.options = c.before;
  EXPECT_EQ(gmtls::ProtocolConfCmd(&conf, "Protocol", c.list), c.ok ? 2 : 0) << c.list;
  EXPECT_EQ(conf.options, c.after) << c.list;
}

constexpr uint64_t kGm = gmtls::SSL_OP_NO_GMSSLv1_1;
constexpr uint64_t kAll = gmtls::kOpNoSslMask;

// Entries apply left to right, split by commas, spaces or both. "-ALL -GMSSLv1 TLSv1.2" sets kAll,
// adds kGm, then clears the TLS 1.2 bit.
INSTANTIATE_TEST_SUITE_P(
    Lists, ProtocolListTest,
    ::testing::Values(ListCase{0, "-GMSSLv1", true, 0x200}, ListCase{kGm, "GMSSLv1", true, 0},
                      ListCase{kGm, "+GMSSLv1", true, 0},
                      ListCase{0, "-ALL", true, kAll},                 // "ALL" leaves GMSSL on
                      ListCase{kGm | kAll, "ALL", true, kGm},          // and does not turn it on
                      ListCase{0, "-ALL,GMSSLv1", true, kAll},
                      ListCase{0, "-ALL -GMSSLv1 TLSv1.2", true, kGm | (kAll & ~gmtls::kOpNoTlsv1_2)},
                      ListCase{0, "-TLSv1.3, -GMSSLv1", true, gmtls::kOpNoTlsv1_3 | kGm},
                      ListCase{0, "-SSLv2", true, 0}, ListCase{0, "-GMSSLv1,-Bogus", false, 0},
                      ListCase{0, "GMSSLv1.1", false, 0}));

TEST(ProtocolConfTest, OtherCommandsAreNotOurs) {
  gmtls::ProtocolConf conf;
  EXPECT_EQ(gmtls::ProtocolConfCmd(&conf, "CipherString", "ALL"), -2);
  EXPECT_EQ(gmtls::ProtocolConfCmd(&conf, nullptr, "ALL"), -2);
}

TEST(ProtocolConfTest, AllowedFollowsOptionsAndBounds) {
  gmtls::ProtocolConf conf;
  EXPECT_TRUE(gmtls::ProtocolAllowed(conf, 0x0101));
  ASSERT_EQ(gmtls::ProtocolConfCmd(&conf, "Protocol", "-GMSSLv1"), 2);
  EXPECT_FALSE(gmtls::ProtocolAllowed(conf, 0x0101));
  EXPECT_TRUE(gmtls::ProtocolAllowed(conf, 0x0303));
  // Drops the option bit set above, which would otherwise keep 0x0101 refused whatever the bounds
  // say.
  conf = {};
  ASSERT_EQ(gmtls::ProtocolConfCmd(&conf, "MinProtocol", "SSLv3"), 2);
  EXPECT_FALSE(gmtls::ProtocolAllowed(conf, 0x0101));  // below SSLv3 in the version table
  ASSERT_EQ(gmtls::ProtocolConfCmd(&conf, "MinProtocol", "GMSSLv1"), 2);
  ASSERT_EQ(gmtls::ProtocolConfCmd(&conf, "MaxProtocol", "GMSSLv1"), 2);
  EXPECT_TRUE(gmtls::ProtocolAllowed(conf, 0x0101));
  EXPECT_FALSE(gmtls::ProtocolAllowed(conf, 0x0303));
}

TEST(ProtocolConfTest, VersionTexts) {
  // The text printed for 0x0101 is not the one the commands take: they accept "GMSSLv1" and refuse
  // "GMSSLv1.1".
  EXPECT_STREQ(gmtls::ProtocolVersionText(0x0101), "GMSSLv1.1");
  EXPECT_STREQ(gmtls::ProtocolVersionText(0x0303), "TLSv1.2");
  EXPECT_STREQ(gmtls::ProtocolVersionText(0x0202), "unknown");
}

}  // namespace gmtls_conf_protocol_test
