// The login unit's server addresses: the check before a server's login, the
// address the desktop side resolves a domain to, and the entries of the
// platform's server list, against the data store of the running service.

#include <arpa/inet.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/message.h>
#include <google/protobuf/text_format.h>
#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "login_env.h"
#include "modules/mtserviceloginstatic.h"
#include "modules/mtserviceloginsvraddr.h"
#include "mtpbstruct/mtpbstruct.h"

namespace login_svraddr_test {

using logintest::LoginEnv;
using mtbustest::FakePeer;
using mtservicetest::ReadRecord;
using mtservicetest::WriteRecord;

// Network byte order: the first octet at the lowest memory address.
uint32_t NetIp(const char* text) {
  in_addr addr{};
  // inet_pton returns 1 only for a well-formed dotted address. On anything else the test is marked
  // failed but goes on, with addr still zero, so the caller gets 0.
  EXPECT_EQ(inet_pton(AF_INET, text, &addr), 1) << text;
  uint32_t ip = 0;
  std::memcpy(&ip, &addr, sizeof ip);
  return ip;
}

// A record of a schema type named in the table, from its text form.
std::unique_ptr<google::protobuf::Message> Record(const std::string& type, const std::string& text = "") {
  // The lookup needs the full name with its package, such as "mt.TMtNTSAddr". An unknown name
  // fails the test and returns null, which ExpectRecord checks for but the callers that
  // dereference the result directly do not.
  const auto* desc = MtSchemaPool()->FindMessageTypeByName(type);
  EXPECT_NE(desc, nullptr) << type;
  if (desc == nullptr) return nullptr;
  // New() hands its object to the caller, so the unique_ptr takes ownership at once. The generated
  // factory serves only types compiled into the program, so the descriptor must come from the
  // generated pool.
  std::unique_ptr<google::protobuf::Message> m(
      google::protobuf::MessageFactory::generated_factory()->GetPrototype(desc)->New());
  // Field names in the text form are case sensitive, which is why the tables below spell them per
  // type ("Domain" or "domain", "ip" or "Ip"). A text that does not parse marks the test failed,
  // yet the message is still returned.
  EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(text, m.get())) << type << ": " << text;
  return m;
}

// The record under key read as the type (an empty one when unreadable).
std::unique_ptr<google::protobuf::Message> Stored(const std::string& key, const std::string& type) {
  std::unique_ptr<google::protobuf::Message> m = Record(type);
  // The read result is dropped on purpose: a key without a readable record then compares as an
  // empty message, and the mismatch shows up in ExpectRecord with both texts printed.
  if (m != nullptr) (void)mtservicetest::ReadRecordInto(key, m.get());
  return m;
}

// Compares the stored record with the wanted text field by field. Equals tells a field that is
// unset from one set to its default, so a wanted "ipv6: ''" demands that the empty text was really
// written.
void ExpectRecord(const std::string& key, const std::string& type, const std::string& text) {
  std::unique_ptr<google::protobuf::Message> want = Record(type, text);
  std::unique_ptr<google::protobuf::Message> got = Stored(key, type);
  // ASSERT leaves only this helper, not the calling test; a loop over table rows goes on with its
  // next row.
  ASSERT_TRUE(want != nullptr && got != nullptr);
  EXPECT_TRUE(google::protobuf::util::MessageDifferencer::Equals(*want, *got))
      << key << "\n want: " << want->ShortDebugString() << "\n got:  " << got->ShortDebugString();
}

mt::TMTServerAddress Addr(const std::string& text) { return svctest::FromText<mt::TMTServerAddress>(text); }

// ---- CheckServerAddr: the record's domain against the addresses it holds

struct CheckRow {
  const char* what;
  const char* record;  // TMTServerAddress text; ip values in network order via ipText
  // Given as dotted text so that the row stays readable; the test turns it into the number with
  // NetIp, as it does with outIp.
  const char* ipText;  // the held IPv4 address (nullptr: none)
  uint32_t result;
  // A literal IPv4 domain is handed out whether or not it equals the held address, so the first
  // row expects it together with kSvrAddrHeld.
  const char* outIp;    // the converted literal handed out (nullptr: 0)
  // Unlike the IPv4 output, this one changes only when an IPv6 literal differs from the held text;
  // when they are equal it keeps "start".
  const char* outIpv6;  // the IPv6 text afterwards (starts as "start")
};

const CheckRow kCheckRows[] = {
    {"IPv4 literal equal to the held address", "Domain: '10.1.2.3'", "10.1.2.3", kSvrAddrHeld, "10.1.2.3", "start"},
    {"IPv4 literal differing from it", "Domain: '10.1.2.3'", "10.1.2.4", kSvrAddrLiteralDiffers, "10.1.2.3", "start"},
    {"IPv4 literal, nothing held", "Domain: '10.1.2.3'", nullptr, kSvrAddrLiteralDiffers, "10.1.2.3", "start"},
    {"IPv4 literal, only an IPv6 address held", "Domain: '10.1.2.3' ipv6: 'fd00::1'", nullptr, kSvrAddrLiteralDiffers,
     "10.1.2.3", "start"},
    {"IPv6 literal equal to the held text", "Domain: 'fd00::1' ipv6: 'fd00::1'", nullptr, kSvrAddrHeld, nullptr,
     "start"},
    {"IPv6 literal differing from it", "Domain: 'fd00::2' ipv6: 'fd00::1'", "10.0.0.1", kSvrAddrLiteralDiffers, nullptr,
     "fd00::2"},
    {"IPv6 literal, nothing held", "Domain: 'fd00::2'", nullptr, kSvrAddrLiteralDiffers, nullptr, "fd00::2"},
    {"a name with an IPv4 address", "Domain: 'aps.example'", "10.0.0.9", kSvrAddrHeld, nullptr, "start"},
    {"a name with an IPv6 address", "Domain: 'aps.example' ipv6: 'fd00::9'", nullptr, kSvrAddrHeld, nullptr, "start"},
    {"a name without an address", "Domain: 'aps.example'", nullptr, kSvrAddrResolve, nullptr, "start"},
    {"a zero address and an empty IPv6 text hold nothing", "Domain: 'aps.example' ip: 0 ipv6: ''", nullptr,
     kSvrAddrResolve, nullptr, "start"},
    {"16 characters are never an IPv4 literal", "Domain: '10.10.10.10.10.1'", nullptr, kSvrAddrResolve, nullptr,
     "start"},
    {"16 characters, an address held", "Domain: '100.100.100.1000'", "10.0.0.9", kSvrAddrHeld, nullptr, "start"},
    {"a leading zero makes a name", "Domain: '10.01.2.3'", nullptr, kSvrAddrResolve, nullptr, "start"},
    {"an empty domain is a name", "Domain: ''", nullptr, kSvrAddrResolve, nullptr, "start"},
    {"an empty domain, an address held", "Domain: ''", "10.0.0.9", kSvrAddrHeld, nullptr, "start"},
    {"no domain, an address held", "", "10.0.0.9", kSvrAddrHeld, nullptr, "start"},
    {"no domain, an IPv6 address held", "ipv6: 'fd00::9'", nullptr, kSvrAddrHeld, nullptr, "start"},
    {"no domain, nothing held", "", nullptr, kSvrAddrNone, nullptr, "start"},
};

// Calls the check directly on a message, without the data store, so each row depends on its own
// record alone.
TEST(LoginSvrAddrCheck, ClassifiesTheDomainAgainstTheHeldAddress) {
  for (const CheckRow& row : kCheckRows) {
    SCOPED_TRACE(row.what);
    mt::TMTServerAddress record = Addr(row.record);
    // Left unset when the row holds no IPv4 address, which is a different input from the explicit
    // "ip: 0" of one row; both must count as nothing held.
    if (row.ipText != nullptr) record.set_ip(NetIp(row.ipText));
    // Both outputs start with recognisable values, 0 and "start", so the row can tell an output
    // that was left alone from one that was written.
    uint32_t ip = 0;
    std::string ipv6 = "start";
    EXPECT_EQ(CheckServerAddr(record, ip, ipv6), row.result);
    EXPECT_EQ(ip, row.outIp != nullptr ? NetIp(row.outIp) : 0u);
    EXPECT_EQ(ipv6, row.outIpv6);
  }
}

TEST(LoginSvrAddrCheck, ALiteralIsInTheByteOrderOfTheStoredAddresses) {
  // The address-server client stores 10.1.2.3 with 10 in the lowest byte,
  // as the service prints it.
  mt::TMTServerAddress record = Addr("Domain: '10.1.2.3'");
  // Written out as a number so that the expectation does not lean on NetIp, which the table uses
  // on both sides: 0x0A is 10 in the lowest byte, followed by 0x01, 0x02 and 0x03. A check that
  // converted the literal to host order would get 0x0A010203 and report a difference.
  record.set_ip(0x0302010Au);
  uint32_t ip = 0;
  std::string ipv6;
  EXPECT_EQ(CheckServerAddr(record, ip, ipv6), kSvrAddrHeld);
  EXPECT_EQ(ip, 0x0302010Au);
}

// ---- CheckSavedServerAddr, SaveServerIP, SaveServerAddr, ClearServerAddr
// on the running service's data store

class LoginSvrAddr : public ::testing::Test {
 protected:
  LoginSvrAddr() {
    // The configuration service is a fake that subscribes to the upgrade server's announcement, so
    // a test can expect that command or prove that none was sent.
    cfgsrv = env.Bus().Fake("cfgsrv");
    cfgsrv.Subscribe({ev::Ev_MT_SetSUSCfg_Cmd});
    env.ClearAll();
  }
  // g_emPlatform is a global that some tests change to pick the port. Resetting it here, and not
  // at the end of those tests, also covers a test that an ASSERT ends early.
  ~LoginSvrAddr() override { g_emPlatform = mt::emOLD_PLATFORM; }

  // Runs the bus: nothing was announced.
  void ExpectNoAnnouncement() {
    // The bus has to run first, or a command still under way would go unseen. A test that wants an
    // announcement expects it before calling this, and the call then proves that there was no
    // second one.
    env.Bus().RunUntilIdle();
    cfgsrv.ExpectNothingElse();
  }

  // Declared before the peer, because members are built in this order and destroyed in reverse:
  // the constructor takes cfgsrv from this environment's bus, and the peer goes away before the
  // bus does.
  LoginEnv env;
  FakePeer cfgsrv;
};

// Every server type the engine logs in to, with the key its check reads.
struct SavedRow {
  uint32_t type;
  const char* key;
  const char* record;
  // The name goes into the text form that Record parses, so its upper or lower case must match the
  // schema exactly.
  const char* name;  // "%s" of the domain field
  const char* ip;    // name of the IPv4 field
};

// Both H.323 types share one key, and the recording server is read from its run-time key. Meeting
// control is missing because the check ignores it; the address text test adds its row to a copy of
// this table.
const SavedRow kSavedRows[] = {
    {mt::emAPS, "emMt_Rt_CurAPS", "mt.TMtAPSSvrAddr", "Domain", "aps_login_ip"},
    {mt::emXNU, "emMt_Rt_XNU", "mt.TMtXMPPInfo", "Domain", "ip"},
    {mt::emSUS, "emMt_Cfg_SUS", "mt.TMtSUSAddr", "Domain", "ip"},
    {mt::emNMS, "emMt_Cfg_NMS", "mt.TMtNMSAddr", "domain", "ip"},
    {mt::emNTS, "emMt_Cfg_NTS", "mt.TMtNTSAddr", "Domain", "ip"},
    {mt::emSIP, "emMt_Cfg_SipSvr", "mt.TMtSipSvrAddr", "Domain", "Ip"},
    {mt::emNonH323, "emMt_Cfg_CSU", "mt.TMtCSUAddr", "domain", "ip"},
    {mt::emStdH323, "emMt_Cfg_CSU", "mt.TMtCSUAddr", "domain", "ip"},
    {mt::emNTP, "emMt_Cfg_NTP", "mt.TMtNTPAddr", "Domain", "ip"},
    {mt::emVOD, "emMt_Cfg_VOD", "mt.TMtVODSvrCfg", "Domain", "ip"},
    {mt::emNiPlatform, "emMt_Rt_PlatformApi", "mt.TMtPlatformApiAddr", "Domain", "ip"},
    {mt::emVRS, "emMt_Rt_VRS", "mt.TMtVRSSvrCfg", "Domain", "ip"},
    {mt::emDCS, "emMt_Cfg_DCS", "mt.TMtDCSSvrAddr", "Domain", "ip"},
};

// The trailing space lets several fields be joined by plain concatenation, as in "Domain: 'x' ip:
// 5 ".
std::string Field(const char* name, const std::string& value) { return std::string(name) + ": " + value + " "; }
// Nothing is escaped, so the text must not contain a quote or a backslash.
std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// Takes each row through the states of a login: a name without an address, the same name after its
// address was saved, a literal domain that differs from the held address, and the second check
// after that difference was stored.
TEST_F(LoginSvrAddr, EveryLoggedInServerIsCheckedFromItsKey) {
  // The network-management, H.323 and platform API servers included: the
  // engine logs in to them as to the others.
  const uint32_t held = NetIp("10.0.0.7");
  // Captures errors only. The text must be empty at the end, so a row that works but logs an error
  // still fails the test.
  svctest::ServiceLogCapture errors(env.Fixture().Base() + "/svraddr_check.log", log4cplus::ERROR_LOG_LEVEL);
  for (const SavedRow& row : kSavedRows) {
    SCOPED_TRACE(row.key);
    // A name without an address: to be resolved, the name handed out.
    WriteRecord(row.key, *Record(row.record, Field(row.name, Quoted("svr.example"))));
    // A fresh message for each check, so that no field left from an earlier call can satisfy the
    // expectations.
    mt::TMTServerAddress r;
    EXPECT_EQ(CheckSavedServerAddr(row.type, r), kSvrAddrResolve);
    EXPECT_EQ(r.domain(), "svr.example");

    // The resolved address stored: held.
    EXPECT_EQ(SaveServerIP(row.type, held, ""), 0u);
    mt::TMTServerAddress again;
    EXPECT_EQ(CheckSavedServerAddr(row.type, again), kSvrAddrHeld);
    EXPECT_EQ(again.domain(), "svr.example");
    EXPECT_EQ(again.ip(), held);

    // A literal domain is taken over as the stored address.
    WriteRecord(row.key,
                *Record(row.record, Field(row.name, Quoted("10.0.0.8")) + Field(row.ip, std::to_string(held))));
    mt::TMTServerAddress lit;
    EXPECT_EQ(CheckSavedServerAddr(row.type, lit), kSvrAddrLiteralDiffers);
    // The check also writes an empty IPv6 text, which the row's record did not have before.
    ExpectRecord(
        row.key, row.record,
        Field(row.name, Quoted("10.0.0.8")) + Field(row.ip, std::to_string(NetIp("10.0.0.8"))) + Field("ipv6", "''"));
    mt::TMTServerAddress after;
    // Proves that the previous check repaired the record: domain and address now agree, so the
    // difference is reported once and not at every login.
    EXPECT_EQ(CheckSavedServerAddr(row.type, after), kSvrAddrHeld);
  }
  // Capturing ends before the text is read.
  errors.Stop();
  EXPECT_EQ(errors.Text(), "");
  ExpectNoAnnouncement();
}

// The agent's address text reads the same records as the check: the IPv6
// text when set, else the dotted IPv4 address; meeting control (not checked)
// is reported too, the RTC signalling server by its IPv4 address only.
TEST_F(LoginSvrAddr, TheAgentsAddressTextComesFromTheCheckedRecords) {
  // Works on a copy, because the shared table also drives the check test, where meeting control
  // would fail.
  std::vector<SavedRow> rows(std::begin(kSavedRows), std::end(kSavedRows));
  rows.push_back({mt::emNiMeeting, "emMt_Rt_MeetingCtrl", "mt.TMtMeetingSvrAddr", "Domain", "ip"});
  const uint32_t held = NetIp("10.0.0.7");
  for (const SavedRow& row : rows) {
    SCOPED_TRACE(row.key);
    // The record has no domain at all: the text is built from the address fields alone.
    WriteRecord(row.key, *Record(row.record, Field(row.ip, std::to_string(held))));
    EXPECT_EQ(LoginSvrAddrText(row.type), std::optional<std::string>("10.0.0.7"));
    // Both families are set here, so the answer shows that the IPv6 text wins over the IPv4
    // address.
    WriteRecord(row.key, *Record(row.record, Field(row.ip, std::to_string(held)) + Field("ipv6", "'fd00::7'")));
    EXPECT_EQ(LoginSvrAddrText(row.type), std::optional<std::string>("fd00::7"));
  }
  // The same mix of both families as above, yet the dotted IPv4 address is expected, so this type
  // must not go through the common rule.
  WriteRecord("emMt_Cfg_RtcSvr", svctest::FromText<mt::TMtRtcSvrAddr>("ip: " + std::to_string(held) + " ipv6: 'fd00::8'"));
  EXPECT_EQ(LoginSvrAddrText(mt::emWebRtc), std::optional<std::string>("10.0.0.7"));
  // A type without an address text gives nullopt, which is not the same as an empty text.
  for (uint32_t type : {14u, 15u, 17u, 18u}) EXPECT_EQ(LoginSvrAddrText(type), std::nullopt) << type;
}

TEST_F(LoginSvrAddr, ADifferentIpv6LiteralIsStoredWithoutAnIpv4Address) {
  // The held IPv4 address 99 is there to be wiped. If it stayed next to the new IPv6 literal, the
  // record would name two different hosts.
  WriteRecord("emMt_Cfg_NTS", svctest::FromText<mt::TMtNTSAddr>("Domain: 'fd00::5' ip: 99 port: 123 ipv6: 'fd00::4'"));
  mt::TMTServerAddress r;
  EXPECT_EQ(CheckSavedServerAddr(mt::emNTS, r), kSvrAddrLiteralDiffers);
  // The expected text has "ip: 0" and not a missing field: the address is set to zero explicitly,
  // while the port 123 is carried over.
  EXPECT_EQ(ReadRecord<mt::TMtNTSAddr>("emMt_Cfg_NTS").ShortDebugString(),
            svctest::FromText<mt::TMtNTSAddr>("Domain: 'fd00::5' ip: 0 port: 123 ipv6: 'fd00::5'").ShortDebugString());

  mt::TMTServerAddress again;
  EXPECT_EQ(CheckSavedServerAddr(mt::emNTS, again), kSvrAddrHeld);
  EXPECT_EQ(again.ipv6(), "fd00::5");
}

TEST_F(LoginSvrAddr, TheAddressServersOtherFieldsStayThroughTheCheckAndTheResolution) {
  // Every field besides the address gets a value of its own, so one that the check or the save
  // dropped or reset would show in the comparison.
  const auto cur = svctest::FromText<mt::TMtAPSSvrAddr>(
      "Domain: '10.1.1.1' aps_login_ip: 5 aps_login_port: 443 priority: 2 timeout: 30 is_new_aps: true "
      "is_recover: true is_sort_fininsh: true");
  WriteRecord("emMt_Rt_CurAPS", cur);
  mt::TMTServerAddress r;
  EXPECT_EQ(CheckSavedServerAddr(mt::emAPS, r), kSvrAddrLiteralDiffers);
  mt::TMtAPSSvrAddr want = cur;
  want.set_aps_login_ip(NetIp("10.1.1.1"));
  // Set to an empty text and not cleared, because ShortDebugString prints a field that is set even
  // when it is empty.
  want.set_ipv6("");
  EXPECT_EQ(LoginEnv::CurAps().ShortDebugString(), want.ShortDebugString());

  // The domain is still the literal 10.1.1.1. Saving a resolved address does not compare it with
  // the domain; it just replaces both address fields.
  EXPECT_EQ(SaveServerIP(mt::emAPS, NetIp("10.2.2.2"), "fd00::2"), 0u);
  want.set_aps_login_ip(NetIp("10.2.2.2"));
  want.set_ipv6("fd00::2");
  EXPECT_EQ(LoginEnv::CurAps().ShortDebugString(), want.ShortDebugString());
}

TEST_F(LoginSvrAddr, MeetingControlAndTypesOutOfRangeAreNotChecked) {
  // Both records have a literal domain that differs from their address. If the check did run on
  // these types, it would return kSvrAddrLiteralDiffers and overwrite 7 and 8.
  WriteRecord("emMt_Rt_MeetingCtrl", svctest::FromText<mt::TMtMeetingSvrAddr>("Domain: '10.3.3.3' ip: 7"));
  WriteRecord("emMt_Cfg_RtcSvr", svctest::FromText<mt::TMtRtcSvrAddr>("Domain: '10.3.3.4' ip: 8"));
  // The enum values are converted explicitly so that the whole list has one element type.
  // 0xFFFFFFFF covers a value far outside any table.
  for (uint32_t type : {uint32_t{mt::emNiMeeting}, 14u, uint32_t{mt::emWebRtc}, 17u, 18u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(type);
    mt::TMTServerAddress r;
    EXPECT_EQ(CheckSavedServerAddr(type, r), kSvrAddrNone);
    EXPECT_FALSE(r.has_domain());  // nothing read
  }
  EXPECT_EQ(ReadRecord<mt::TMtMeetingSvrAddr>("emMt_Rt_MeetingCtrl").ip(), 7u);  // nothing written
  EXPECT_EQ(ReadRecord<mt::TMtRtcSvrAddr>("emMt_Cfg_RtcSvr").ip(), 8u);
}

TEST_F(LoginSvrAddr, RecordingServerIsCheckedFromTheRunTimeKeyAndResolvedIntoBoth) {
  WriteRecord("emMt_Rt_VRS", svctest::FromText<mt::TMtVRSSvrCfg>("Domain: 'vrs.example' username: 'rt'"));
  // The configured record already has address 4, so reading it by mistake would give kSvrAddrHeld
  // instead of kSvrAddrResolve.
  WriteRecord("emMt_Cfg_VRS", svctest::FromText<mt::TMtVRSSvrCfg>("Domain: 'cfg.example' ip: 4 username: 'cfg'"));
  mt::TMTServerAddress r;
  EXPECT_EQ(CheckSavedServerAddr(mt::emVRS, r), kSvrAddrResolve);  // the configured address is not read
  EXPECT_EQ(r.domain(), "vrs.example");

  // Each key keeps its own record; both get the address.
  EXPECT_EQ(SaveServerIP(mt::emVRS, 77, "fd00::7"), 0u);
  // Only the address fields change in either record. Domain and username stay different, which
  // shows that neither record was copied over the other, unlike with SaveServerAddr.
  EXPECT_EQ(ReadRecord<mt::TMtVRSSvrCfg>("emMt_Rt_VRS").ShortDebugString(),
            svctest::FromText<mt::TMtVRSSvrCfg>("Domain: 'vrs.example' ip: 77 username: 'rt' ipv6: 'fd00::7'")
                .ShortDebugString());
  EXPECT_EQ(ReadRecord<mt::TMtVRSSvrCfg>("emMt_Cfg_VRS").ShortDebugString(),
            svctest::FromText<mt::TMtVRSSvrCfg>("Domain: 'cfg.example' ip: 77 username: 'cfg' ipv6: 'fd00::7'")
                .ShortDebugString());
}

TEST_F(LoginSvrAddr, ResolvedAddressOfBothH323TypesGoesToOneKeyAndIsLogged) {
  svctest::ServiceLogCapture log(env.Fixture().Base() + "/svraddr.log");
  EXPECT_EQ(SaveServerIP(mt::emNonH323, 11, ""), 0u);
  EXPECT_EQ(ReadRecord<mt::TMtCSUAddr>("emMt_Cfg_CSU").ip(), 11u);
  // The second type overwrites what the first one stored. The value has its top bit set to fix how
  // the log prints it: 0xFFFFFFF0 is 2^32 - 16, so it appears as -16 while the record keeps the
  // unsigned number.
  EXPECT_EQ(SaveServerIP(mt::emStdH323, 0xFFFFFFF0u, "fd00::c"), 0u);
  const auto csu = ReadRecord<mt::TMtCSUAddr>("emMt_Cfg_CSU");
  EXPECT_EQ(csu.ip(), 0xFFFFFFF0u);
  EXPECT_EQ(csu.ipv6(), "fd00::c");
  log.Stop();
  EXPECT_NE(log.Text().find("[SaveServerIP] emSrvType=6, dwIp=11, ipv6="), std::string::npos) << log.Text();
  EXPECT_NE(log.Text().find("[SaveServerIP] emSrvType=7, dwIp=-16, ipv6=fd00::c"), std::string::npos);
  ExpectNoAnnouncement();
}

TEST_F(LoginSvrAddr, ResolvedAddressOutOfRangeWritesNothing) {
  const char* keys[] = {"emMt_Rt_NS", "emMt_Cfg_RtcSvr", "emMt_Rt_Csv"};
  // Raw bytes are kept instead of parsed records, so any write would show, whatever type it had. A
  // key that cannot be read is compared in the same way before and after, which is why the read
  // result is ignored.
  std::vector<std::string> before;
  for (const char* key : keys) {
    std::string bytes;
    (void)mtservicetest::ServiceFixture::DsBytes(key, &bytes);
    before.push_back(bytes);
  }
  for (uint32_t type : {14u, 16u, 17u, 18u}) EXPECT_EQ(SaveServerIP(type, 5, "fd00::1"), kSvrAddrNone) << type;
  for (size_t i = 0; i < std::size(keys); ++i) {
    std::string bytes;
    (void)mtservicetest::ServiceFixture::DsBytes(keys[i], &bytes);
    EXPECT_EQ(bytes, before[i]) << keys[i];
  }
  ExpectNoAnnouncement();
}

// ---- SaveServerAddr: one entry of the platform's list per type

// The entry every row saves: port 1000, tls_port 2000, sino_tls_port 3000.
constexpr char kEntryText[] =
    "Domain: 'svr.example' port: 1000 priority: 3 timeout: 40 is_new_aps: true is_recover: false "
    "is_sort_fininsh: true tls_port: 2000 sino_tls_port: 3000 ipv6: 'fd00::e'";
// The first and last octets are both 10 and the middle ones zero, so the number reads the same in
// either byte order. In decimal it is 167772170, the value expected in the upgrade server test.
constexpr uint32_t kEntryIp = 0x0A00000Au;  // 10.0.0.10

struct EntryRow {
  uint32_t type;
  const char* key;
  const char* record;
  // The placeholders are filled in by Replaced; a port written as a plain number does not depend
  // on the platform.
  const char* want;  // the stored record; $PORT is the platform port, $IP the entry's address
};

// The address server's entry goes into the list under emMt_Rt_APS, not into the current server
// that the check reads. The RTC server takes the TLS port 2000 on every platform, and the SIP row
// also expects the password of the stored login parameters. The recording server has two rows
// because one save writes both of its keys.
const EntryRow kEntryRows[] = {
    {mt::emAPS, "emMt_Rt_APS", "mt.TMtAPSAddrFromSrv",
     "srv_list { Domain: 'svr.example' aps_login_ip: $IP aps_login_port: $PORT priority: 3 timeout: 40 "
     "is_new_aps: true is_recover: false is_sort_fininsh: true ipv6: 'fd00::e' }"},
    {mt::emXNU, "emMt_Rt_XNU", "mt.TMtXMPPInfo", "Domain: 'svr.example' ip: $IP port: 1000 ipv6: 'fd00::e'"},
    {mt::emSUS, "emMt_Cfg_SUS", "mt.TMtSUSAddr", "Domain: 'svr.example' ip: $IP port: $PORT ipv6: 'fd00::e'"},
    {mt::emNMS, "emMt_Cfg_NMS", "mt.TMtNMSAddr", "domain: 'svr.example' ip: $IP port: 1000 ipv6: 'fd00::e'"},
    {mt::emNTS, "emMt_Cfg_NTS", "mt.TMtNTSAddr", "Domain: 'svr.example' ip: $IP port: 1000 ipv6: 'fd00::e'"},
    {mt::emSIP, "emMt_Cfg_SipSvr", "mt.TMtSipSvrAddr",
     "Domain: 'svr.example' Ip: $IP Port: 1000 Password: 'fake-aps-pass' TlsPort: 2000 GtlsPort: 3000 "
     "ipv6: 'fd00::e'"},
    {mt::emNonH323, "emMt_Cfg_CSU", "mt.TMtCSUAddr", "domain: 'svr.example' ip: $IP port: 1000 ipv6: 'fd00::e'"},
    {mt::emStdH323, "emMt_Cfg_CSU", "mt.TMtCSUAddr", "domain: 'svr.example' ip: $IP port: 1000 ipv6: 'fd00::e'"},
    {mt::emNTP, "emMt_Cfg_NTP", "mt.TMtNTPAddr", "Domain: 'svr.example' ip: $IP port: 1000 ipv6: 'fd00::e'"},
    {mt::emVOD, "emMt_Cfg_VOD", "mt.TMtVODSvrCfg", "Domain: 'svr.example' ip: $IP port: 1000 ipv6: 'fd00::e'"},
    {mt::emNiMeeting, "emMt_Rt_MeetingCtrl", "mt.TMtMeetingSvrAddr",
     "Domain: 'svr.example' ip: $IP port: $PORT ipv6: 'fd00::e'"},
    {mt::emNiPlatform, "emMt_Rt_PlatformApi", "mt.TMtPlatformApiAddr",
     "Domain: 'svr.example' ip: $IP port: $PORT ipv6: 'fd00::e'"},
    {mt::emVRS, "emMt_Cfg_VRS", "mt.TMtVRSSvrCfg", "Domain: 'svr.example' ip: $IP port: $PORT ipv6: 'fd00::e'"},
    {mt::emVRS, "emMt_Rt_VRS", "mt.TMtVRSSvrCfg", "Domain: 'svr.example' ip: $IP port: $PORT ipv6: 'fd00::e'"},
    {mt::emDCS, "emMt_Cfg_DCS", "mt.TMtDCSSvrAddr", "Domain: 'svr.example' ip: $IP port: 1000 ipv6: 'fd00::e'"},
    {mt::emNS, "emMt_Rt_NS", "mt.TMtNSAddr", "Domain: 'svr.example' ip: $IP port: 1000 tls_port: 2000 ipv6: 'fd00::e'"},
    {mt::emKIS, "emMt_Rt_KIS", "mt.TMtKISAddr",
     "Domain: 'svr.example' ip: $IP port: 1000 tls_port: 2000 ipv6: 'fd00::e'"},
    {mt::emWebRtc, "emMt_Cfg_RtcSvr", "mt.TMtRtcSvrAddr", "Domain: 'svr.example' ip: $IP port: 2000 ipv6: 'fd00::e'"},
    {mt::emCsv, "emMt_Rt_Csv", "mt.TMtCsvAddr", "Domain: 'svr.example' ip: $IP port: 1000 tls_port: 2000"},
};

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  // The search resumes behind the inserted text, so a replacement that contains the searched text
  // is not replaced again. The searched text must not be empty, or the loop would never end.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

TEST_F(LoginSvrAddr, EachEntryIsStoredUnderItsTypesKeyWithThePlatformPort) {
  // Must be stored before the loop: the SIP record takes its password from here.
  WriteRecord("emMt_Cfg_ApsLoginParam",
              svctest::FromText<mt::TMtApsLoginParam>("username: 'u' password: 'fake-aps-pass'"));
  const mt::TMTServerAddress entry = [] {
    mt::TMTServerAddress e = Addr(kEntryText);
    // The entry text has no address, so it is set here from the same constant that replaces $IP in
    // the expected records.
    e.set_ip(kEntryIp);
    return e;
  }();
  struct Platform {
    uint32_t type;
    const char* port;
  };
  svctest::ServiceLogCapture errors(env.Fixture().Base() + "/svraddr_entries.log", log4cplus::ERROR_LOG_LEVEL);
  // Only emCOMM_PLATFORM swaps the port: $PORT becomes the entry's TLS port 2000 there and its
  // plain port 1000 on the other two.
  for (const Platform& platform : {Platform{mt::emOLD_PLATFORM, "1000"}, Platform{mt::emBUSS_PLATFORM, "1000"},
                                   Platform{mt::emCOMM_PLATFORM, "2000"}}) {
    g_emPlatform = platform.type;
    for (const EntryRow& row : kEntryRows) {
      SCOPED_TRACE(std::string(row.key) + " on platform " + std::to_string(platform.type));
      // Without this reset the address server's list would grow by one entry per platform and stop
      // matching its single expected entry.
      mtservicetest::WriteRecord(row.key, *Record(row.record));  // the list starts empty
      EXPECT_EQ(SaveServerAddr(row.type, entry), 0u);
      ExpectRecord(row.key, row.record,
                   Replaced(Replaced(row.want, "$PORT", platform.port), "$IP", std::to_string(kEntryIp)));
    }
    // The REST service's port is the entry's port on every platform.
    EXPECT_EQ(ReadRecord<mt::TU32>("emMt_Rt_RestHttpPort").value(), 1000u);
    // Drops the upgrade server's announcements of this round, which have a test of their own.
    cfgsrv.Clear();
  }
  errors.Stop();
  EXPECT_EQ(errors.Text(), "");
}

TEST_F(LoginSvrAddr, TheUpgradeServerIsAnnouncedToTheConfigurationService) {
  // The custom fields are not part of a list entry; they are stored first to show that the save
  // merges into the record instead of replacing it.
  WriteRecord("emMt_Cfg_SUS",
              svctest::FromText<mt::TMtSUSAddr>("use_default_addr: false custom_domain: 'my.sus' custom_ip: 9"));
  g_emPlatform = mt::emCOMM_PLATFORM;
  mt::TMTServerAddress entry = Addr(kEntryText);
  entry.set_ip(kEntryIp);
  EXPECT_EQ(SaveServerAddr(mt::emSUS, entry), 0u);
  const auto want = svctest::FromText<mt::TMtSUSAddr>(
      "Domain: 'svr.example' ip: 167772170 port: 2000 use_default_addr: false custom_domain: 'my.sus' "
      "custom_ip: 9 ipv6: 'fd00::e'");
  EXPECT_EQ(ReadRecord<mt::TMtSUSAddr>("emMt_Cfg_SUS").ShortDebugString(), want.ShortDebugString());
  // The announcement carries the complete merged record as its only body, custom fields included,
  // not just the new entry.
  cfgsrv.Expect(ev::Ev_MT_SetSUSCfg_Cmd).With(want).WithBodyCount(1);
  ExpectNoAnnouncement();
}

TEST_F(LoginSvrAddr, TheRecordingServersConfiguredRecordIsWrittenToBothKeys) {
  // The two records start out different, so the result shows which one served as the base.
  WriteRecord("emMt_Cfg_VRS", svctest::FromText<mt::TMtVRSSvrCfg>("is_enable: true username: 'cfg-user'"));
  WriteRecord("emMt_Rt_VRS", svctest::FromText<mt::TMtVRSSvrCfg>("username: 'rt-user' is_custom: true"));
  EXPECT_EQ(SaveServerAddr(mt::emVRS, Addr("Domain: 'vrs.example' ip: 5 port: 80")), 0u);
  const auto want = svctest::FromText<mt::TMtVRSSvrCfg>(
      "is_enable: true Domain: 'vrs.example' ip: 5 port: 80 username: 'cfg-user' ipv6: ''");
  // Both keys end up with the configured record plus the entry. The run-time record's own username
  // and is_custom are gone, and the IPv6 text is written as empty because the entry has none.
  EXPECT_EQ(ReadRecord<mt::TMtVRSSvrCfg>("emMt_Cfg_VRS").ShortDebugString(), want.ShortDebugString());
  EXPECT_EQ(ReadRecord<mt::TMtVRSSvrCfg>("emMt_Rt_VRS").ShortDebugString(), want.ShortDebugString());
}

TEST_F(LoginSvrAddr, AddressServerEntriesAddUpAndClearingEmptiesTheList) {
  // Addresses 1, 2 and 3 get ports 81, 82 and 83, so both the order of the entries and the pairing
  // of their fields can be checked below.
  for (uint32_t ip : {1u, 2u, 3u}) {
    mt::TMTServerAddress e;
    e.set_ip(ip);
    e.set_port(80 + ip);
    EXPECT_EQ(SaveServerAddr(mt::emAPS, e), 0u);
  }
  const auto list = ReadRecord<mt::TMtAPSAddrFromSrv>("emMt_Rt_APS");
  // ASSERT, because the loop below indexes the list and must not run on a shorter one.
  ASSERT_EQ(list.srv_list_size(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(list.srv_list(i).aps_login_ip(), static_cast<uint32_t>(i + 1));
    EXPECT_EQ(list.srv_list(i).aps_login_port(), static_cast<uint32_t>(81 + i));
  }
  EXPECT_EQ(ClearServerAddr(mt::emAPS), 0u);
  EXPECT_EQ(ReadRecord<mt::TMtAPSAddrFromSrv>("emMt_Rt_APS").srv_list_size(), 0);
  ExpectNoAnnouncement();
}

TEST_F(LoginSvrAddr, TypesAboveTheListAreRefusedAndWriteNothing) {
  // An entry that is already there would reveal both a wrongly appended entry and a wrongly
  // emptied list.
  const auto before = svctest::FromText<mt::TMtAPSAddrFromSrv>("srv_list { aps_login_ip: 4 }");
  WriteRecord("emMt_Rt_APS", before);
  // 18 is the lowest type refused here; saving and clearing must refuse the same values.
  for (uint32_t type : {18u, 19u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(type);
    EXPECT_EQ(SaveServerAddr(type, Addr("Domain: 'x.example' ip: 1 port: 2")), kSvrAddrNone);
    EXPECT_EQ(ClearServerAddr(type), kSvrAddrNone);
  }
  EXPECT_EQ(ReadRecord<mt::TMtAPSAddrFromSrv>("emMt_Rt_APS").ShortDebugString(), before.ShortDebugString());
  ExpectNoAnnouncement();
}

// ---- ClearServerAddr

TEST_F(LoginSvrAddr, ClearingTheUpgradeServerKeepsTheCustomAddressAndAnnouncesIt) {
  WriteRecord("emMt_Cfg_SUS", svctest::FromText<mt::TMtSUSAddr>(
                                  "Domain: 'sus.example' ip: 3 port: 80 use_default_addr: false "
                                  "custom_domain: 'my.sus' custom_ip: 9 ipv6: 'fd00::3' custom_ipv6: 'fd00::9'"));
  EXPECT_EQ(ClearServerAddr(mt::emSUS), 0u);
  // Only these three fields survive. The platform's own domain, address and port must be unset and
  // not zeroed, since the comparison would print a zero that was set.
  const auto want = svctest::FromText<mt::TMtSUSAddr>("use_default_addr: false custom_domain: 'my.sus' custom_ip: 9");
  EXPECT_EQ(ReadRecord<mt::TMtSUSAddr>("emMt_Cfg_SUS").ShortDebugString(), want.ShortDebugString());
  cfgsrv.Expect(ev::Ev_MT_SetSUSCfg_Cmd).With(want).WithBodyCount(1);
  ExpectNoAnnouncement();
}

TEST_F(LoginSvrAddr, ClearingEmptiesTheRowsKeyOnly) {
  struct ClearRow {
    uint32_t type;
    const char* cleared;
    const char* kept;  // a neighbouring key the type also writes (nullptr: none)
  };
  const ClearRow rows[] = {
      {mt::emNiPlatform, "emMt_Rt_PlatformApi", "emMt_Rt_RestHttpPort"},
      {mt::emVRS, "emMt_Rt_VRS", "emMt_Cfg_VRS"},
      {mt::emNonH323, "emMt_Cfg_CSU", nullptr},
      {mt::emStdH323, "emMt_Cfg_CSU", nullptr},
      {mt::emWebRtc, "emMt_Cfg_RtcSvr", nullptr},
      {mt::emCsv, "emMt_Rt_Csv", nullptr},
  };
  for (const ClearRow& row : rows) {
    SCOPED_TRACE(row.cleared);
    // Fills the key first, so that the clearing has something to remove; for the types with a
    // neighbouring key it fills that one too.
    EXPECT_EQ(SaveServerAddr(row.type, Addr("Domain: 'c.example' ip: 6 port: 7 tls_port: 8")), 0u);
    EXPECT_EQ(ClearServerAddr(row.type), 0u);
    std::string bytes;
    // A missing key and a record of zero length both count as cleared, since a message without set
    // fields serializes to no bytes.
    EXPECT_TRUE(!mtservicetest::ServiceFixture::DsBytes(row.cleared, &bytes) || bytes.empty()) << bytes.size();
    if (row.kept != nullptr) {
      EXPECT_TRUE(mtservicetest::ServiceFixture::DsBytes(row.kept, &bytes) && !bytes.empty()) << row.kept;
    }
  }
  // A key that holds nothing yet stays so.
  EXPECT_EQ(ClearServerAddr(mt::emKIS), 0u);
  ExpectNoAnnouncement();
}

}  // namespace login_svraddr_test
