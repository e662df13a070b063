// The reply conversion and the shared functions: address objects, the
// server part of a reply with its conference forms and support flags, the
// supported conference types, the error ids, and the clearing of a server
// kind's stored address.

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <gtest/gtest.h>
#include <json/json.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>

#include "aps_env.h"
#include "mtaps.h"
#include "mtapscommon.h"
#include "mtapsdataconvert.h"
#include "mtapsloginbase.h"
#include "mtbustest/bus_harness.h"
#include "mtlog/logclient.h"
#include "mtdsc/mtdsc.h"
#include "mtmsg/msgnames.h"
#include "mtpbtest/records.h"
#include "structcfg.pb.h"
#include "mtpbstruct/mtpbstruct.h"

namespace {

// The network-order value of a dotted text: first octet in the lowest byte.
constexpr uint32_t DataConvIp(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  return a | (b << 8) | (c << 16) | (d << 24);
}

// The redirect switch as the debug shell leaves it; restored after a test.
class DataConvRedirect {
 public:
  // The initializer list runs before the body, so old_ holds the global's value from before this
  // object changed it. Reversing the two steps would save the new value and restore nothing.
  explicit DataConvRedirect(uint32_t value) : old_(g_bApsRedirect.load()) { g_bApsRedirect = value; }
  // This also runs when an ASSERT leaves the test body early, so a row's switch value does not
  // reach the next row or the next test.
  ~DataConvRedirect() { g_bApsRedirect = old_; }

 private:
  uint32_t old_;
};

// ---- pure conversions

TEST(DataConvertTest, MapsApsErrorIds) {
  // The mapping is a list of accepted ids, not a range: 22007 passes through while its neighbour
  // 22008 becomes 1. Two ids change on the way, 23003 to 10000 and 23004 to 23005. 23005 is
  // therefore a possible result, but as an input it is unknown and gives 1, so the function must
  // not be applied twice.
  struct Row {
    uint32_t id;
    uint32_t reported;
  } const rows[] = {
      {0, 0},         {21000, 21000}, {22000, 22000}, {22005, 22005}, {22007, 22007}, {22008, 1},
      {21999, 1},     {23001, 23001}, {23002, 23002}, {23003, 10000}, {23004, 23005}, {23005, 1},
      {99, 1},        {1, 1},         {0xFFFFFFFFu, 1},
  };
  for (const Row& row : rows) EXPECT_EQ(MapApsErrId(row.id), row.reported) << row.id;
}

// The code is built as 14 times 10000000 plus the local number, so 4 gives 140000004 and 0 gives
// the bare base 140000000. The second half checks the resource types: just the exact values 1 and
// 2 have a meaning, and 0, 3 and -1 all end as None.
TEST(DataConvertTest, ErrorCodeOfModule14AndResourceTypes) {
  EXPECT_EQ(MakeApsErrCode(4), 140000004u);
  EXPECT_EQ(MakeApsErrCode(0), 140000000u);
  struct Row {
    int64_t value;
    uint32_t type;
  } const rows[] = {
      {1, mt::emResourceType_LimitP}, {2, mt::emResourceType_LimitPR}, {0, mt::emResourceType_None},
      {3, mt::emResourceType_None},   {-1, mt::emResourceType_None},
  };
  for (const Row& row : rows) EXPECT_EQ(ConvertResourceType(row.value), row.type) << row.value;
}

// The text is cut at commas and each piece is compared whole. "01" is one piece that matches
// neither "0" nor "1", and "0 " with its blank does not match either, while the empty pieces of
// ",,1,," do no harm. The order of "0" and "1" makes no difference, and no match at all gives the
// invalid type.
TEST(DataConvertTest, SplitsSupportedConferenceTypes) {
  struct Row {
    const char* text;
    mt::EmPltSupportConfType type;
  } const rows[] = {
      {"0,1", mt::emSupportMediaPortConf},
      {"1,0", mt::emSupportMediaPortConf},
      {"0", mt::emSupportMediaConf},
      {"1", mt::emSupportPortConf},
      {"", mt::emPltConfTypeInvalid},
      {"01", mt::emPltConfTypeInvalid},
      {"2,0 ,x", mt::emPltConfTypeInvalid},
      {",,1,,", mt::emSupportPortConf},
      // Only the first 16 characters count: the "0" at 17 is not seen.
      {"1,2,2,2,2,2,2,2,0", mt::emSupportPortConf},
      {"1,2,2,2,2,2,2,0", mt::emSupportMediaPortConf},
  };
  // The two long rows sit on either side of the length limit: eight digits with seven commas are
  // 15 characters, so the final "0" still counts, while nine digits with eight commas are 17 and
  // lose it.
  for (const Row& row : rows) {
    mt::TMTUserPrevilege privilege;
    // A field that the split has no business with is set first, to show that the result is merged
    // into the message instead of replacing it.
    privilege.set_enablecall(true);
    // The return value is true even for texts that give the invalid type, so a caller has to look
    // at the type field to learn whether anything was recognised.
    EXPECT_TRUE(CMtApsDataConvert::SplitSupportConfType(row.text, &privilege));
    EXPECT_EQ(privilege.emconftype(), row.type) << '"' << row.text << '"';
    EXPECT_TRUE(privilege.enablecall()) << "other fields stay";
  }
}

TEST(DataConvertTest, TakesIntegersAndIpv4TextsStrictly) {
  // A number counts when it is whole and fits a signed 32-bit integer, even though the result is
  // an int64_t: 3.0 is taken as 3, 2147483648 is one too many and is refused. A quoted "5" is a
  // text and is not converted.
  struct IntRow {
    const char* json;
    bool ok;
    int64_t value;
  } const ints[] = {
      {"5", true, 5},           {"-7", true, -7},          {"2147483647", true, 2147483647},
      {"2147483648", false, 0}, {"-2147483649", false, 0}, {"3.0", true, 3},
      {"3.5", false, 0},        {"\"5\"", false, 0},       {"true", false, 0},
      {"null", false, 0},
  };
  for (const IntRow& row : ints) {
    // The brackets turn the bare value into a one-element array, so that scalars such as null or
    // true can be fetched as doc[0] in the same way as numbers.
    const Json::Value doc = apstest::JsonOf(std::string("[") + row.json + "]");
    int64_t n = -99;
    EXPECT_EQ(ApsJsonInt(doc[0], &n), row.ok) << row.json;
    if (row.ok) {
      EXPECT_EQ(n, row.value) << row.json;
    }
  }
  struct IpRow {
    const char* text;
    bool ok;
    uint32_t ip;
  } const ips[] = {
      {"10.1.2.3", true, DataConvIp(10, 1, 2, 3)},
      {"0.0.0.0", true, 0},
      {"255.255.255.254", true, DataConvIp(255, 255, 255, 254)},
      {"255.255.255.255", false, 0},
      {"fe80::1", false, 0},
      {"10.1.2", false, 0},
      {"10.1.2.3 ", false, 0},
      {"aps.example.com", false, 0},
      {"", false, 0},
  };
  for (const IpRow& row : ips) {
    uint32_t ip = 0x12345678;
    EXPECT_EQ(ApsParseIpv4(row.text, &ip), row.ok) << row.text;
    if (row.ok) {
      EXPECT_EQ(ip, row.ip) << row.text;
    }
  }
}

TEST(DataConvertTest, FillsOneAddressObjectByJsonType) {
  struct Row {
    const char* name;
    const char* object;  // the value under "m_tNmsAddrInfo"
    const char* want;    // TMTServerAddress, text form
  } const rows[] = {
      {"ipv4 text", R"({"m_szIpAddr":"10.1.2.3"})", "ip: 50462986 ipv6: \"\""},
      {"ipv6 text", R"({"m_szIpAddr":"fe80::1"})", "ip: 0 ipv6: \"fe80::1\""},
      {"all ones is no ipv4", R"({"m_szIpAddr":"255.255.255.255"})", "ip: 0 ipv6: \"255.255.255.255\""},
      {"every member",
       R"({"m_szIpAddr":"1.2.3.4","m_szNetDomainName":"nms.example","m_wPort":80,"m_wTlsPort":443,"m_wSinoTlsPort":8443})",
       "Domain: \"nms.example\" ip: 67305985 ipv6: \"\" port: 80 tls_port: 443 sino_tls_port: 8443"},
      {"wrong types are skipped",
       R"({"m_szIpAddr":7,"m_szNetDomainName":false,"m_wPort":"80","m_wTlsPort":4.5,"m_wSinoTlsPort":null})", ""},
      {"integer range", R"({"m_wPort":-1,"m_wTlsPort":2147483648,"m_wSinoTlsPort":12.0})",
       "port: 4294967295 sino_tls_port: 12"},
  };
  for (const Row& row : rows) {
    const Json::Value srv = apstest::JsonOf(std::string(R"({"m_tNmsAddrInfo":)") + row.object + "}");
    mt::TMTServerAddress got;
    CMtApsDataConvert::FillSvrInfo(srv, "m_tNmsAddrInfo", &got);
    apstest::ExpectSame(apstest::Text<mt::TMTServerAddress>(row.want), got, row.name);
  }

  // A key that is missing or not an object leaves the address as it was.
  mt::TMTServerAddress kept;
  // Port 9 is a mark: if one of the bad inputs below cleared or overwrote the address, the
  // comparison would show it.
  kept.set_port(9);
  for (const char* text : {R"({"m_tNmsAddrInfo":"1.2.3.4"})", R"({"m_tNmsAddrInfo":[1]})", R"({})", R"([1,2])"}) {
    mt::TMTServerAddress got = kept;
    CMtApsDataConvert::FillSvrInfo(apstest::JsonOf(text), "m_tNmsAddrInfo", &got);
    apstest::ExpectSame(kept, got, text);
  }
  mt::TMTServerAddress untouched = kept;
  // A null key name is allowed and handled like a missing key, even when the document itself is a
  // proper object.
  CMtApsDataConvert::FillSvrInfo(apstest::JsonOf(R"({"x":{}})"), nullptr, &untouched);
  apstest::ExpectSame(kept, untouched, "no key");
}

TEST(DataConvertTest, ConferenceAddressCountsOnlyWithAPort) {
  // One non-zero integer among the three ports is enough. Zero ports, a port given as a text and
  // an IP address alone all count as no address, and so does a value that is not an object. This
  // is the test that decides below whether a conference server sets its support flag.
  struct Row {
    const char* object;
    bool has;
  } const rows[] = {
      {R"({"m_wPort":5060})", true},         {R"({"m_wTlsPort":5061})", true}, {R"({"m_wSinoTlsPort":1})", true},
      {R"({"m_wPort":0,"m_wTlsPort":0})", false}, {R"({"m_wPort":"5060"})", false}, {R"({"m_szIpAddr":"1.2.3.4"})", false},
      {R"("5060")", false},                  {R"(5060)", false},
  };
  for (const Row& row : rows) {
    const Json::Value srv = apstest::JsonOf(std::string(R"({"m_tSipAddrInfo":)") + row.object + "}");
    EXPECT_EQ(CMtApsDataConvert::HasConfAddrPort(srv, "m_tSipAddrInfo"), row.has) << row.object;
  }
  EXPECT_FALSE(CMtApsDataConvert::HasConfAddrPort(apstest::JsonOf("{}"), "m_tSipAddrInfo"));
}

// ---- with the data store

class DataConvertStoreTest : public ::testing::Test {
 protected:
  // The store and the bus are set up without starting the client, so these tests call the static
  // functions directly and no running client can change the keys in between.
  DataConvertStoreTest() : env_(apstest::ApsEnvOptions{.startAps = false}) {}
  apstest::ApsEnv env_;
};

// Every address repeats one number in its last octet and its port, so two servers that were
// swapped would be noticed. The JSON keys do not always match the field names: m_tNdsAddrInfo
// fills nts and m_tCvsAddrInfo fills csv.
TEST_F(DataConvertStoreTest, ParsesEveryServerKindOfAReply) {
  const Json::Value srv = apstest::JsonOf(R"({
    "m_tNdsAddrInfo": {"m_szIpAddr": "10.0.0.4", "m_wPort": 4},
    "m_tSusAddrInfo": {"m_szIpAddr": "10.0.0.2", "m_wPort": 2},
    "m_tPlatApiAddrInfo": {"m_szIpAddr": "10.0.0.11", "m_wPort": 11},
    "m_tMeetingAddrInfo": {"m_szIpAddr": "10.0.0.10", "m_wPort": 10},
    "m_tWeiboAddrInfo": {"m_szIpAddr": "10.0.0.20", "m_wPort": 20},
    "m_tNtpAddrInfo": {"m_szIpAddr": "10.0.0.8", "m_wPort": 8},
    "m_tVrsAddrInfo": {"m_szIpAddr": "10.0.0.12", "m_wPort": 12},
    "m_tDcsAddrInfo": {"m_szIpAddr": "10.0.0.13", "m_wPort": 13},
    "m_tXmppAddrInfo": {"m_szIpAddr": "10.0.0.1", "m_wPort": 1},
    "m_tNsAddrInfo": {"m_szIpAddr": "10.0.0.14", "m_wPort": 14},
    "m_tKisAddrInfo": {"m_szIpAddr": "10.0.0.15", "m_wPort": 15},
    "m_tCvsAddrInfo": {"m_szIpAddr": "10.0.0.17", "m_wPort": 17},
    "m_tNuAddrInfo": {"m_szIpAddr": "10.0.0.99", "m_wPort": 99}
  })");
  mt::TMTSrvInfoFromAps info;
  CMtApsDataConvert::ParseSrvInfoFromAps(srv, &info);

  using Getter = const mt::TMTServerAddress& (mt::TMTSrvInfoFromAps::*)() const;
  using Has = bool (mt::TMTSrvInfoFromAps::*)() const;
  // Member pointers let one loop check thirteen different fields. The nms row has no key in the
  // reply, and the field must still be present but empty, because the code that stores a reply
  // treats an empty address as one to clear.
  struct Row {
    const char* name;
    Has has;
    Getter get;
    uint32_t lastOctet;  // 0: present and empty
  } const rows[] = {
      {"nms (key missing)", &mt::TMTSrvInfoFromAps::has_nms, &mt::TMTSrvInfoFromAps::nms, 0},
      {"nts", &mt::TMTSrvInfoFromAps::has_nts, &mt::TMTSrvInfoFromAps::nts, 4},
      {"sus", &mt::TMTSrvInfoFromAps::has_sus, &mt::TMTSrvInfoFromAps::sus, 2},
      {"plat_api", &mt::TMTSrvInfoFromAps::has_plat_api, &mt::TMTSrvInfoFromAps::plat_api, 11},
      {"meeting", &mt::TMTSrvInfoFromAps::has_meeting, &mt::TMTSrvInfoFromAps::meeting, 10},
      {"weibo", &mt::TMTSrvInfoFromAps::has_weibo, &mt::TMTSrvInfoFromAps::weibo, 20},
      {"ntp", &mt::TMTSrvInfoFromAps::has_ntp, &mt::TMTSrvInfoFromAps::ntp, 8},
      {"vrs", &mt::TMTSrvInfoFromAps::has_vrs, &mt::TMTSrvInfoFromAps::vrs, 12},
      {"dcs", &mt::TMTSrvInfoFromAps::has_dcs, &mt::TMTSrvInfoFromAps::dcs, 13},
      {"xmpp", &mt::TMTSrvInfoFromAps::has_xmpp, &mt::TMTSrvInfoFromAps::xmpp, 1},
      {"ns", &mt::TMTSrvInfoFromAps::has_ns, &mt::TMTSrvInfoFromAps::ns, 14},
      {"kis", &mt::TMTSrvInfoFromAps::has_kis, &mt::TMTSrvInfoFromAps::kis, 15},
      {"csv", &mt::TMTSrvInfoFromAps::has_csv, &mt::TMTSrvInfoFromAps::csv, 17},
  };
  for (const Row& row : rows) {
    EXPECT_TRUE((info.*row.has)()) << row.name;
    const mt::TMTServerAddress& addr = (info.*row.get)();
    // A serialized size of 0 proves that no member was set, not even to 0. Reading ip() alone
    // could not tell those two cases apart.
    if (row.lastOctet == 0) {
      EXPECT_EQ(addr.ByteSizeLong(), 0u) << row.name;
    } else {
      EXPECT_EQ(addr.ip(), DataConvIp(10, 0, 0, row.lastOctet)) << row.name;
      EXPECT_EQ(addr.port(), row.lastOctet) << row.name;
    }
  }
  EXPECT_FALSE(info.has_nu()) << "no key of the reply fills nu";
  EXPECT_EQ(info.aps_list_size(), 0);
  // The reply names no conference server, and parsing still writes the flags as 0. Parsing thus
  // has a side effect on the data store besides filling the message, which is why these tests need
  // the fixture.
  EXPECT_EQ(apstest::Read<mt::TU32>("emMt_Rt_SupportConfProtocol").value(), 0u);
  // Flags 0: no protocol is supported any more.
  for (uint32_t protocol : {mt::em323, mt::emsip, mt::emrtc}) EXPECT_EQ(IsSupportConfProtocol(protocol), 0u) << protocol;
}

TEST_F(DataConvertStoreTest, ConferenceFormsSetTheSupportFlags) {
  // Flags add up from 4 for H.323, 2 for SIP and 1 for WebRTC, so SIP with WebRTC gives 3 and
  // H.323 with WebRTC gives 5. With the redirect on, the mere presence of a registration key, even
  // with null, selects the registration form, and the plain keys are then ignored. In either form
  // a SIP address with a port shuts out H.323, while WebRTC is judged on its own.
  struct Row {
    const char* name;
    uint32_t redirect;
    const char* srv;
    uint32_t flags;
    const char* want;  // the conference part of TMTSrvInfoFromAps, text form
  } const rows[] = {
      {"plain sip and rtc", 1,
       R"({"m_tSipAddrInfo":{"m_szIpAddr":"1.1.1.1","m_wPort":5060},
           "m_tWebrtcAddrInfo":{"m_wTlsPort":7443},
           "m_tStdH323AddrInfo":{"m_wPort":1720}})",
       3, R"(sip { ip: 16843009 ipv6: "" port: 5060 } webrtc { tls_port: 7443 })"},
      {"only rtc", 1, R"({"m_tWebrtcAddrInfo":{"m_wPort":80}})", 1, R"(webrtc { port: 80 })"},
      {"no conference address", 1, R"({"m_tSipAddrInfo":{"m_szIpAddr":"1.1.1.1"}})", 0, ""},
      {"registration sip without ports: plain keys not consulted", 1,
       R"({"m_tSipRegAddrInfo":{"m_wPort":0,"m_wTlsPort":0},
           "m_tSipAddrInfo":{"m_wPort":5060},"m_tStdH323AddrInfo":{"m_wPort":1720},
           "m_tWebrtcAddrInfo":{"m_wPort":80}})",
       0, ""},
      {"registration key of any value picks the form", 1,
       R"({"m_tNonH323RegAddrInfo":null,"m_tSipAddrInfo":{"m_wPort":5060}})", 0, ""},
      {"redirect off: plain keys only", 0,
       R"({"m_tSipRegAddrInfo":{"m_wPort":5061},"m_tWebrtcRegAddrInfo":{"m_wPort":81},
           "m_tSipAddrInfo":{"m_wPort":5060}})",
       2, R"(sip { port: 5060 })"},
      {"registration h323 both", 1,
       R"({"m_tStdH323RegAddrInfo":{"m_wPort":1720},"m_tNonH323RegAddrInfo":{"m_wPort":1721},
           "m_tWebrtcRegAddrInfo":{"m_wSinoTlsPort":9}})",
       5, R"(stdh323 { port: 1720 } nonh323 { port: 1721 } webrtc { sino_tls_port: 9 })"},
      {"registration h323 one", 1,
       R"({"m_tNonH323RegAddrInfo":{"m_wPort":1721},"m_tStdH323RegAddrInfo":{"m_wPort":0}})", 4,
       R"(nonh323 { port: 1721 })"},
      {"plain non-standard only: standard present and empty", 1,
       R"({"m_tNonH323AddrInfo":{"m_wPort":1721}})", 4, R"(stdh323 { } nonh323 { port: 1721 })"},
      {"sip first: h323 not looked at", 1,
       R"({"m_tSipAddrInfo":{"m_wPort":5060},"m_tStdH323AddrInfo":{"m_wPort":1720}})", 2,
       R"(sip { port: 5060 })"},
  };
  for (const Row& row : rows) {
    // The guard lives for one turn of the loop, so each row starts from the original switch value.
    DataConvRedirect redirect(row.redirect);
    mt::TMTSrvInfoFromAps info;
    CMtApsDataConvert::ParseSrvInfoFromAps(apstest::JsonOf(row.srv), &info);
    // Parsing also fills the other server kinds, so only the four conference parts are copied for
    // the comparison. The has_ checks matter: calling mutable_ for an absent part would create it
    // and hide the difference between absent and present but empty.
    mt::TMTSrvInfoFromAps conf;
    if (info.has_sip()) *conf.mutable_sip() = info.sip();
    if (info.has_stdh323()) *conf.mutable_stdh323() = info.stdh323();
    if (info.has_nonh323()) *conf.mutable_nonh323() = info.nonh323();
    if (info.has_webrtc()) *conf.mutable_webrtc() = info.webrtc();
    apstest::ExpectSame(apstest::Text<mt::TMTSrvInfoFromAps>(row.want), conf, row.name);
    EXPECT_EQ(apstest::Read<mt::TU32>("emMt_Rt_SupportConfProtocol").value(), row.flags) << row.name;
    EXPECT_EQ(IsSupportConfProtocol(mt::em323) != 0, (row.flags & 4) != 0) << row.name;
    EXPECT_EQ(IsSupportConfProtocol(mt::emsip) != 0, (row.flags & 2) != 0) << row.name;
    EXPECT_EQ(IsSupportConfProtocol(mt::emrtc) != 0, (row.flags & 1) != 0) << row.name;
  }
}

TEST_F(DataConvertStoreTest, SupportFlagsAreReadAfreshPerProtocol) {
  // 7 is 4 + 2 + 1, all three flags. The function returns the masked bit itself and not 1, so
  // callers should compare with 0. Protocols without a flag give 0.
  apstest::Write("emMt_Rt_SupportConfProtocol", mtpbtest::U32(7));
  EXPECT_EQ(IsSupportConfProtocol(mt::em323), 4u);
  EXPECT_EQ(IsSupportConfProtocol(mt::emsip), 2u);
  EXPECT_EQ(IsSupportConfProtocol(mt::emrtc), 1u);
  EXPECT_EQ(IsSupportConfProtocol(mt::emsat), 0u);
  EXPECT_EQ(IsSupportConfProtocol(0), 0u);
  // The second write leaves only the SIP flag. A value cached from the first round would still
  // report 4 for H.323 here.
  apstest::Write("emMt_Rt_SupportConfProtocol", mtpbtest::U32(2));
  EXPECT_EQ(IsSupportConfProtocol(mt::em323), 0u);
  EXPECT_EQ(IsSupportConfProtocol(mt::emsip), 2u);
}

TEST_F(DataConvertStoreTest, ParsesOnlyOneJsonObjectAndMasksSecretsInItsLog) {
  apstest::ApsLogCapture log(env_.Fx().Base() + "/aps.log");
  CLogClient::Instance().SetDebug(kMdlMtAps, 0);  // the body is a DEBUG line
  // The object adds one level to the brackets: this text nests 1002 levels and must be refused,
  // while the next one has 63 arrays inside an object, 64 levels, and must parse. The brackets are
  // balanced, so depth alone causes the refusal.
  const std::string deep = "{\"a\":" + std::string(1001, '[') + std::string(1001, ']') + "}";
  const std::string shallow = "{\"a\":" + std::string(63, '[') + std::string(63, ']') + "}";
  struct Row {
    const char* name;
    const char* body;
    int length;  // -1: the whole body
    bool ok;
  } const rows[] = {
      {"empty", "", 0, false},
      {"length 0", "{}", 0, false},
      {"not json", "<html>502</html>", -1, false},
      {"two documents", R"({"a":1} {"b":2})", -1, false},
      {"an array", "[1,2]", -1, false},
      {"a number", "5", -1, false},
      {"cut short", R"({"a":1})", 4, false},
      {"1001 deep", deep.c_str(), -1, false},
      {"64 deep", shallow.c_str(), -1, true},
      {"comments allowed", "// reply\n{\"m_dwErrorId\": 0 /* ok */}\n", -1, true},
  };
  for (const Row& row : rows) {
    // The length argument decides how much is read, not the terminating zero: with length 4 the
    // body {"a":1} ends after {"a" and fails, and length 0 fails even for a valid "{}".
    const uint32_t length = row.length < 0 ? static_cast<uint32_t>(std::strlen(row.body)) : static_cast<uint32_t>(row.length);
    Json::Value root;
    EXPECT_EQ(CMtApsDataConvert::PreParseHttpCBParam(row.body, length, &root), row.ok) << row.name;
  }
  const std::string secret = R"({"m_tMtInfo":{"m_szXmppPwd":"xmpp-SECRET-1","m_szOriginalPwd":"orig-SECRET-2",)"
                             R"("m_szToken":"token-SECRET-3","m_szE164NO":"0512111"}})";
  Json::Value root;
  // The lookups that follow need a parsed root, so a failure here ends the test.
  ASSERT_TRUE(CMtApsDataConvert::PreParseHttpCBParam(secret.c_str(), static_cast<uint32_t>(secret.size()), &root));
  // Masking applies to the logged text alone. The parsed document must keep the real token,
  // because the login goes on to use it.
  EXPECT_EQ(root["m_tMtInfo"]["m_szToken"].asString(), "token-SECRET-3");
  log.Stop();
  const std::string text = log.Text();
  // These three finds show that the body and the parse error were really logged. Without them the
  // search for secrets would also pass on an empty log.
  EXPECT_NE(text.find("[PreParseHttpCBParam] info from aps:"), std::string::npos);
  EXPECT_NE(text.find("[PreParseHttpCBParam] json parse error"), std::string::npos);
  EXPECT_NE(text.find("0512111"), std::string::npos);
  for (const char* s : {"xmpp-SECRET-1", "orig-SECRET-2", "token-SECRET-3"}) {
    EXPECT_EQ(text.find(s), std::string::npos) << s << " logged";
  }
}

// ---- clearing a server kind

// Each kind's key and record, as the rest of the terminal reads them.
struct DataConvKindRow {
  uint32_t kind;
  const char* key;
  const char* record;
};
// Both H.323 kinds share the key emMt_Cfg_CSU, so clearing one also clears what was stored for the
// other. A new server kind needs a row here to be covered by the clearing test.
constexpr DataConvKindRow kDataConvKinds[] = {
    {mt::emAPS, "emMt_Rt_APS", "mt.TMtAPSAddrFromSrv"},
    {mt::emXNU, "emMt_Rt_XNU", "mt.TMtXMPPInfo"},
    {mt::emSUS, "emMt_Cfg_SUS", "mt.TMtSUSAddr"},
    {mt::emNMS, "emMt_Cfg_NMS", "mt.TMtNMSAddr"},
    {mt::emNTS, "emMt_Cfg_NTS", "mt.TMtNTSAddr"},
    {mt::emSIP, "emMt_Cfg_SipSvr", "mt.TMtSipSvrAddr"},
    {mt::emNonH323, "emMt_Cfg_CSU", "mt.TMtCSUAddr"},
    {mt::emStdH323, "emMt_Cfg_CSU", "mt.TMtCSUAddr"},
    {mt::emNTP, "emMt_Cfg_NTP", "mt.TMtNTPAddr"},
    {mt::emVOD, "emMt_Cfg_VOD", "mt.TMtVODSvrCfg"},
    {mt::emNiMeeting, "emMt_Rt_MeetingCtrl", "mt.TMtMeetingSvrAddr"},
    {mt::emNiPlatform, "emMt_Rt_PlatformApi", "mt.TMtPlatformApiAddr"},
    {mt::emVRS, "emMt_Rt_VRS", "mt.TMtVRSSvrCfg"},
    {mt::emDCS, "emMt_Cfg_DCS", "mt.TMtDCSSvrAddr"},
    {mt::emNS, "emMt_Rt_NS", "mt.TMtNSAddr"},
    {mt::emKIS, "emMt_Rt_KIS", "mt.TMtKISAddr"},
    {mt::emWebRtc, "emMt_Cfg_RtcSvr", "mt.TMtRtcSvrAddr"},
    {mt::emCsv, "emMt_Rt_Csv", "mt.TMtCsvAddr"},
};

// The type name is resolved to a descriptor, and the generated factory supplies the prototype that
// is cloned. The caller owns the result and must check it for null: ASSERT cannot be used in a
// function that returns a value, so an unknown name is reported with EXPECT and then returned as
// null.
std::unique_ptr<google::protobuf::Message> DataConvNew(const char* type) {
  const google::protobuf::Descriptor* d = MtSchemaPool()->FindMessageTypeByName(type);
  EXPECT_NE(d, nullptr) << type;
  if (d == nullptr) return nullptr;
  return std::unique_ptr<google::protobuf::Message>(
      google::protobuf::MessageFactory::generated_factory()->GetPrototype(d)->New());
}

// A record with every field of its own level set (texts "x", numbers 7, bools true).
std::unique_ptr<google::protobuf::Message> DataConvFull(const char* type) {
  // Reflection fills the record without knowing its type, so one function serves all rows. A
  // repeated message field gets one empty element, which already makes the serialized size
  // non-zero; repeated plain values are passed over, and so are single fields of other types, such
  // as nested messages.
  std::unique_ptr<google::protobuf::Message> record = DataConvNew(type);
  if (record == nullptr) return nullptr;
  const google::protobuf::Descriptor* d = record->GetDescriptor();
  const google::protobuf::Reflection* r = record->GetReflection();
  for (int i = 0; i < d->field_count(); ++i) {
    const google::protobuf::FieldDescriptor* f = d->field(i);
    if (f->is_repeated()) {
      if (f->cpp_type() == google::protobuf::FieldDescriptor::CPPTYPE_MESSAGE) r->AddMessage(record.get(), f);
      continue;
    }
    switch (f->cpp_type()) {
      case google::protobuf::FieldDescriptor::CPPTYPE_STRING:
        r->SetString(record.get(), f, "x");
        break;
      case google::protobuf::FieldDescriptor::CPPTYPE_UINT32:
        r->SetUInt32(record.get(), f, 7);
        break;
      case google::protobuf::FieldDescriptor::CPPTYPE_BOOL:
        r->SetBool(record.get(), f, true);
        break;
      default:
        break;
    }
  }
  return record;
}

TEST_F(DataConvertStoreTest, ClearsEachServerKindUnderItsKey) {
  for (const DataConvKindRow& row : kDataConvKinds) {
    EXPECT_STREQ(ApsServerKey(row.kind), row.key) << row.kind;
    // The key name is checked for this kind too, but the check for an empty record does not apply
    // to it.
    if (row.kind == mt::emSUS) continue;  // keeps its custom address: below
    std::unique_ptr<google::protobuf::Message> full = DataConvFull(row.record);
    ASSERT_NE(full, nullptr);
    // The record is refilled for every row, so the second H.323 kind has to clear the shared key
    // itself and cannot profit from the row before.
    apstest::Write(row.key, *full);
    EXPECT_EQ(ClearServerIP(row.kind), 0u) << row.kind;
    std::unique_ptr<google::protobuf::Message> got = DataConvNew(row.record);
    ASSERT_EQ(mtDscGetData(row.key, got.get()), 0) << row.key;
    // Size 0 means that the fields are gone, not merely set to empty values.
    EXPECT_EQ(got->ByteSizeLong(), 0u) << row.key << " (kind " << row.kind << "): " << mtbustest::DescribeWhole(*got);
  }
  env_.Svc().ExpectNothingElse();
}

TEST_F(DataConvertStoreTest, KindsAboveTheTableAreRefused) {
  mt::TMtCsvAddr csv;
  csv.set_port(5);
  apstest::Write("emMt_Rt_Csv", csv);
  // 18 is the first number past the last kind and catches an off-by-one in the range check. A
  // refused kind returns 140000004 and has no key name.
  for (uint32_t kind : {18u, 19u, 1000u}) {
    EXPECT_EQ(ClearServerIP(kind), MakeApsErrCode(4)) << kind;
    EXPECT_EQ(ApsServerKey(kind), nullptr) << kind;
  }
  apstest::ExpectSame(csv, apstest::Read<mt::TMtCsvAddr>("emMt_Rt_Csv"), "nothing changed");
  env_.Svc().ExpectNothingElse();
}

TEST_F(DataConvertStoreTest, ClearingTheUpgradeServerKeepsItsCustomAddressAndResendsIt) {
  // Every plain address field is set beside its custom counterpart, so the result shows which
  // group survives: the domain, ip, port and ipv6 go, and the three custom fields stay together
  // with use_default_addr.
  const auto old = apstest::Text<mt::TMtSUSAddr>(
      R"(Domain: "sus.example" ip: 1 port: 80 use_default_addr: false custom_domain: "my.sus" custom_ip: 33
         ipv6: "::1" custom_ipv6: "fd00::5")");
  apstest::Write("emMt_Cfg_SUS", old);
  EXPECT_EQ(ClearServerIP(mt::emSUS), 0u);
  const auto want = apstest::Text<mt::TMtSUSAddr>(
      R"(use_default_addr: false custom_domain: "my.sus" custom_ip: 33 custom_ipv6: "fd00::5")");
  apstest::ExpectSame(want, apstest::Read<mt::TMtSUSAddr>("emMt_Cfg_SUS"), "stored");
  // The command carries the record as it is after the clearing, the same one that was just
  // compared with the store.
  env_.Svc().Expect(ev::Ev_MT_SetSUSCfg_Cmd).With(want);
  env_.Svc().ExpectNothingElse();
}

TEST_F(DataConvertStoreTest, SendsTheUpgradeServerCommand) {
  const auto sus = apstest::Text<mt::TMtSUSAddr>(R"(Domain: "sus.example" port: 443)");
  // This call only sends the record it is given, as one message body. Storing it is the business
  // of the caller.
  SendSetSUSCfgCmd(sus);
  env_.Svc().Expect(ev::Ev_MT_SetSUSCfg_Cmd).With(sus).WithBodyCount(1);
  env_.Svc().ExpectNothingElse();
}

}  // namespace
