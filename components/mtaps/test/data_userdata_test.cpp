// What a successful login stores: the servers by kind (with the platform
// port rule), the user record, the platform attributes and privileges, the
// H.323 stack choice, the registration switch, and the small readers.

#include <gtest/gtest.h>
#include <json/json.h>

#include <memory>
#include <string>

#include "aps_env.h"
#include "mtaps.h"
#include "mtapscommon.h"
#include "mtapsloginbase.h"
#include "mtbustest/bus_harness.h"
#include "mtdsc/mtdsc.h"
#include "mtmsg/msgnames.h"
#include "mtpbtest/records.h"
#include "mtservicetest/service_fixture.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"

namespace {

// The data store and the bus without the client itself; the statics start
// and end empty.
class DataUserTest : public ::testing::Test {
 protected:
  // The login state lives in static members that outlast a test, so they are emptied here and
  // again in the destructor. Without this a token or platform left by one test could decide the
  // result of the next.
  DataUserTest() : env_(apstest::ApsEnvOptions{.startAps = false}) { CMtApsLoginBase::ResetStatics(); }
  ~DataUserTest() override {
    CMtApsLoginBase::ResetStatics();
    // The terminal model is shared state as well. The stack test changes it for each row, so it is
    // put back to 1 here for the tests that follow.
    mtservicetest::ServiceFixture::SetModel(1);
  }
  mtbustest::FakePeer& Svc() { return env_.Svc(); }
  apstest::ApsEnv env_;
};

// ---- privileges

TEST_F(DataUserTest, PrivilegeListSetsNamedFlagsOnly) {
  // A name counts only when a semicolon closes it, so "enableCall;enableHD" sets just the first. A
  // leading semicolon ends the work at once: no flag is set and the satellite key is not written.
  // Names are compared with their exact case, and selfbuilt and platform_ver cannot be set through
  // the list because they come from the platform attributes. Flags that were set before are kept,
  // as a list can only add.
  struct Row {
    const char* name;
    const char* before;  // stored TMTUserPrevilege
    const char* list;
    const char* after;
    const char* satellite;  // stored TMTSatelliteFlag; null: key left unwritten
  } const rows[] = {
      {"no semicolon at the end", "", "enableCall;enableHD", "enableCall: true", "is_sate: false p2p_enable: false"},
      {"semicolon at the end", "", "enableCall;enableHD;", "enableCall: true enableHD: true",
       "is_sate: false p2p_enable: false"},
      {"leading semicolon", "", ";enableCall;enableHD;", "", nullptr},
      {"empty list", "", "", "", nullptr},
      {"satellite", "", "enableSatellite;enableCall;", "enableSatellite: true enableCall: true",
       "is_sate: true p2p_enable: false"},
      {"satellite p2p only", "", "enableSatelliteP2P;", "enableSatelliteP2P: true", "is_sate: false p2p_enable: true"},
      {"unknown and other case", "", "enablecall;ENABLEHD;noSuchRight;;selfbuilt;platform_ver;", "",
       "is_sate: false p2p_enable: false"},
      {"earlier flags stay", "enableHD: true selfbuilt: true platform_ver: \"7.0\"", "enableCall;",
       "enableHD: true selfbuilt: true platform_ver: \"7.0\" enableCall: true", "is_sate: false p2p_enable: false"},
      {"all names",
       "",
       "defaultServiceDomainAdmin;defaultUserDomainAdmin;enableBMC;enableCall;enableDCS;enableHD;enableIncoming;"
       "enableMeeting;enableMeetingSMS;enableNM;enableOut;enableRoam;enableSatellite;enableSatelliteP2P;enableUMC;"
       "enableVRS;enableWeibo;enableAdmin;serviceDomainAdmin;userDomainAdmin;weiboAdmin;enableAutoCreateMeeting;",
       "defaultServiceDomainAdmin: true defaultUserDomainAdmin: true enableBMC: true enableCall: true enableDCS: true "
       "enableHD: true enableIncoming: true enableMeeting: true enableMeetingSMS: true enableNM: true enableOut: true "
       "enableRoam: true enableSatellite: true enableSatelliteP2P: true enableUMC: true enableVRS: true "
       "enableWeibo: true enableAdmin: true serviceDomainAdmin: true userDomainAdmin: true weiboAdmin: true "
       "enableAutoCreateMeeting: true",
       "is_sate: true p2p_enable: true"},
  };
  // Marks the satellite key so that "left unwritten" shows.
  const auto marker = apstest::Text<mt::TMTSatelliteFlag>("is_sate: true");
  for (const Row& row : rows) {
    // Both keys are written anew for each row, since the function merges into what is stored and
    // flags from the last row would otherwise remain.
    apstest::Write("emMt_Rt_UserPrevilege", apstest::Text<mt::TMTUserPrevilege>(row.before));
    apstest::Write("emMt_Rt_IsSatelliteMT", marker);
    CMtApsLoginBase::SaveUserPrevilegeToDs(row.list);
    const auto want = apstest::Text<mt::TMTUserPrevilege>(row.after);
    apstest::ExpectSame(want, apstest::Read<mt::TMTUserPrevilege>("emMt_Rt_UserPrevilege"), row.name);
    // The notification carries the complete merged record, not just the new flags, and it goes out
    // even when the list was empty and nothing changed.
    Svc().Expect(ev::Ev_MT_BLL_SetUserPrevilegeRt_Ntf).With(want);
    const auto sat = apstest::Read<mt::TMTSatelliteFlag>("emMt_Rt_IsSatelliteMT");
    apstest::ExpectSame(row.satellite != nullptr ? apstest::Text<mt::TMTSatelliteFlag>(row.satellite) : marker, sat,
                     std::string(row.name) + " (satellite)");
    if (row.satellite != nullptr) {
      // A false has to be stored explicitly. Reading an absent field also gives false, so only the
      // has_ checks can prove that both were written.
      EXPECT_TRUE(sat.has_is_sate() && sat.has_p2p_enable()) << row.name << ": both fields present";
    }
  }
  Svc().ExpectNothingElse();
}

// ---- the user record

TEST_F(DataUserTest, UserMembersAreTakenByJsonType) {
  // Each member is taken only in its own JSON type. The guest flag must be the integer 1: 2 gives
  // an explicit false, and a boolean leaves the field unset. The keep-alive period arrives in
  // seconds and is kept in milliseconds, so 60 becomes 60000 and the whole real 30.0 becomes
  // 30000; a text or 4294967296, which is out of range, gives 0.
  struct Row {
    const char* name;
    const char* mtInfo;
    const char* user;  // TMTUserInfoFromAps
    const char* privileges;
    const char* token;
    uint32_t keepAliveMs;
  } const rows[] = {
      {"every member",
       R"({"m_szE164NO":"0512111","m_szAlias":"Room 1","m_szNiid":"n1","m_szEmail":"a@b.c","m_szJID":"j@x",
           "m_szXmppPwd":"xp","m_szOriginalPwd":"op","m_szAccount":"acc","m_bRegMode":3,"m_bIsGuest":1,
           "m_szVirtualRoomId":"vr","m_szPrivilegeList":"enableCall;","m_szToken":"tok","m_dwKeepAliveDuration":60})",
       R"(e164: "0512111" alias: "Room 1" niid: "n1" email: "a@b.c" jid: "j@x" xmpp_pwd: "xp" original_pwd: "op"
          account: "acc" regmode: 3 isGuest: true virtual_roomid: "vr")",
       "enableCall;", "tok", 60000},
      {"guest 2 is no guest", R"({"m_bIsGuest":2})", "isGuest: false", "", "", 0},
      {"guest as a boolean is skipped", R"({"m_bIsGuest":true,"m_bRegMode":"3"})", "", "", "", 0},
      {"texts of the wrong type are skipped",
       R"({"m_szE164NO":512111,"m_szJID":null,"m_szPrivilegeList":["enableCall;"],"m_szToken":7})", "", "", "", 0},
      {"keep-alive as a text", R"({"m_dwKeepAliveDuration":"60"})", "", "", "", 0},
      {"keep-alive whole real", R"({"m_dwKeepAliveDuration":30.0})", "", "", "", 30000},
      {"keep-alive out of range", R"({"m_dwKeepAliveDuration":4294967296})", "", "", "", 0},
      {"not an object", R"([1,2])", "", "", "", 0},
  };
  for (const Row& row : rows) {
    // An earlier login left a token and a period behind.
    CMtApsLoginBase::m_strToken = "old-token";
    CMtApsLoginBase::m_dwKeepAliveDuration = 5000;
    mt::TMTUserInfoFromAps user;
    std::string privileges;
    // The results go three ways: the user fields to the message, the privilege list to the string,
    // and the token and the period to static members of the login class.
    CMtApsLoginBase::ParseUserInfoFromAps(apstest::JsonOf(row.mtInfo), &user, &privileges);
    apstest::ExpectSame(apstest::Text<mt::TMTUserInfoFromAps>(row.user), user, row.name);
    EXPECT_EQ(privileges, row.privileges) << row.name;
    // The old token and period must be gone even when the reply brings none, so parsing resets
    // both and does not just overwrite them when a value is found. The same holds for a reply that
    // is not an object.
    EXPECT_EQ(CMtApsLoginBase::m_strToken, row.token) << row.name;
    EXPECT_EQ(CMtApsLoginBase::m_dwKeepAliveDuration, row.keepAliveMs) << row.name;
  }
}

TEST_F(DataUserTest, TokenNeverReachesTheLog) {
  apstest::ApsLogCapture log(env_.Fx().Base() + "/aps.log");
  mt::TMTUserInfoFromAps user;
  std::string privileges;
  // Three secrets and one harmless number are parsed, so that the log can be searched for both.
  // The token goes to the static member and is not part of the user message.
  CMtApsLoginBase::ParseUserInfoFromAps(
      apstest::JsonOf(R"({"m_szToken":"tok-SECRET-9","m_dwKeepAliveDuration":15,"m_szXmppPwd":"xmpp-SECRET-8",
                          "m_szOriginalPwd":"orig-SECRET-7","m_szE164NO":"0512999"})"),
      &user, &privileges);
  EXPECT_EQ(CMtApsLoginBase::m_strToken, "tok-SECRET-9");
  // An empty server part is enough here, because the point is the log line that prints the user
  // record while it is being saved.
  CMtApsLoginBase::SaveServerAndUserInfoFromApsToDs(mt::TMTSrvInfoFromAps(), user);
  log.Stop();
  const std::string text = log.Text();
  // 15 seconds appear as 15000. Together with the next two finds this proves that both functions
  // wrote to the captured log, so that finding no secret means something.
  EXPECT_NE(text.find("15000"), std::string::npos) << "the period is logged";
  EXPECT_NE(text.find("[SaveServerAndUserInfoFromApsToDs] Begin tUserInfoFromAps:"), std::string::npos);
  EXPECT_NE(text.find("0512999"), std::string::npos);
  for (const char* s : {"tok-SECRET-9", "xmpp-SECRET-8", "orig-SECRET-7"}) {
    EXPECT_EQ(text.find(s), std::string::npos) << s << " logged";
  }
  // The whole user record is stored, secrets included (the data store keeps them).
  apstest::ExpectSame(user, apstest::Read<mt::TMTUserInfoFromAps>("emMt_Rt_UserInfoFromAps"), "user record");
}

// ---- platform attributes

TEST_F(DataUserTest, PlatformAttributesSetVersionResourceAndPlatformPrivileges) {
  // Whether m_bSelfBuilt is a boolean decides everything about the privileges. If it is, the
  // record is updated and announced; if it is missing or a number, only the version and the
  // resource type are taken. Port media counts as on for true or 1, while a text or null gives an
  // explicit false. A missing or non-text conference type is stored as invalid.
  struct Row {
    const char* name;
    const char* attr;
    const char* version;
    uint32_t resource;
    const char* after;  // TMTUserPrevilege, starting from "enableCall: true" (platform_ver never set)
    bool notified;
  } const rows[] = {
      {"self-built with everything",
       R"({"m_szVersion":"7.0","m_dwResourceType":1,"m_bSelfBuilt":true,"m_bSupportPortMedia":1,
           "m_szSupportConfType":"0,1"})",
       "7.0", mt::emResourceType_LimitP,
       R"(enableCall: true selfbuilt: true portmedia: true emConfType: emSupportMediaPortConf)", true},
      {"port media as a boolean", R"({"m_bSelfBuilt":false,"m_bSupportPortMedia":true,"m_dwResourceType":2})", "",
       mt::emResourceType_LimitPR,
       R"(enableCall: true selfbuilt: false portmedia: true emConfType: emPltConfTypeInvalid)", true},
      {"port media as a text, conference type a number", R"({"m_bSelfBuilt":true,"m_bSupportPortMedia":"1","m_szSupportConfType":1})",
       "", mt::emResourceType_None,
       R"(enableCall: true selfbuilt: true portmedia: false emConfType: emPltConfTypeInvalid)", true},
      {"port media null", R"({"m_bSelfBuilt":true,"m_bSupportPortMedia":null,"m_szSupportConfType":"1"})", "",
       mt::emResourceType_None,
       R"(enableCall: true selfbuilt: true portmedia: false emConfType: emSupportPortConf)", true},
      {"self-built not a boolean: version only", R"({"m_szVersion":"6.1","m_bSelfBuilt":1,"m_dwResourceType":"1"})",
       "6.1", mt::emResourceType_None, R"(enableCall: true)", false},
      {"version not a text", R"({"m_szVersion":7,"m_dwResourceType":3})", "", mt::emResourceType_None,
       R"(enableCall: true)", false},
  };
  for (const Row& row : rows) {
    // Both statics start with values from an earlier login. A reply without a usable version must
    // leave an empty text, and an unusable resource type must give None, so neither old value may
    // survive.
    CMtApsLoginBase::m_strPlatformVer = "old";
    CMtApsLoginBase::m_emResourceType = mt::emResourceType_LimitP;
    apstest::Write("emMt_Rt_UserPrevilege", apstest::Text<mt::TMTUserPrevilege>("enableCall: true"));
    CMtApsLoginBase::SavePlatformAttrToDs(apstest::JsonOf(row.attr));
    EXPECT_EQ(CMtApsLoginBase::m_strPlatformVer, row.version) << row.name;
    EXPECT_EQ(CMtApsLoginBase::m_emResourceType, row.resource) << row.name;
    const auto want = apstest::Text<mt::TMTUserPrevilege>(row.after);
    apstest::ExpectSame(want, apstest::Read<mt::TMTUserPrevilege>("emMt_Rt_UserPrevilege"), row.name);
    // Without the boolean there must be no notification at all, which the check after this block
    // confirms. When one is sent, it carries the same record that was stored.
    if (row.notified) {
      Svc().Expect(ev::Ev_MT_BLL_SetUserPrevilegeRt_Ntf).With(want);
    }
    Svc().ExpectNothingElse();
  }
}

// ---- the H.323 stack

TEST_F(DataUserTest, StackChoiceBySelfBuiltForcedSettingAndModel) {
  // The checks have an order. A platform that is not self-built gets the non-standard stack, and
  // so does model 2, even with a forced setting. After that a forced setting with enable true wins
  // over the model. Only then does the model decide: 1 and 51 take the non-standard stack and 21
  // the standard one. With enable false the bstand value is ignored.
  struct Row {
    const char* name;
    uint32_t model;
    bool selfBuilt;
    const char* force;  // TMtForceSetH323Stack; null: none stored
    bool standard;
  } const rows[] = {
      {"windows client", 1, true, nullptr, false},
      {"windows client s", 51, true, nullptr, false},
      {"room terminal", 21, true, nullptr, true},
      {"not self-built", 21, false, "enable: true bstand: true", false},
      {"mobile model", 2, true, "enable: true bstand: true", false},
      {"forced standard", 1, true, "enable: true bstand: true", true},
      {"forced non-standard", 21, true, "enable: true bstand: false", false},
      {"forcing off", 1, true, "enable: false bstand: true", false},
  };
  for (const Row& row : rows) {
    mtservicetest::ServiceFixture::SetModel(row.model);
    // A null entry writes an empty record and does not leave the key alone, so the forced setting
    // of the row before cannot carry over.
    apstest::Write("emMt_Cfg_TForceSet323Stack",
                   apstest::Text<mt::TMtForceSetH323Stack>(row.force != nullptr ? row.force : ""));
    CMtApsLoginBase::Handle323Stack(row.selfBuilt);
    // The command has two bodies, the protocol and the choice. The protocol is H.323 in every row;
    // only the second body depends on the row.
    Svc().Expect(ev::Ev_MT_BLL_Conf_SetStack_Cmd)
        .WithBodyCount(2)
        .With(mtpbtest::U32(mt::em323))
        .With(mtpbtest::Bool(row.standard));
    Svc().ExpectNothingElse();
    // The bus checks do not know the row, so its name is added here. HasFailure stays true once a
    // check has failed, so the first name printed is the one to look at.
    if (HasFailure()) ADD_FAILURE() << "row: " << row.name;
  }
}

// ---- the server store

struct DataUserStoreRow {
  // One kind may have several rows, as one store call can write more than one key.
  uint32_t kind;
  const char* key;
  const char* want;  // the record under key; "$P" is the platform port (port, or tls_port on the common platform)
};
// The address of every row: port 100, TLS port 200, national TLS port 300.
constexpr char kDataUserAddr[] =
    R"(Domain: "srv.example" ip: 16909060 port: 100 tls_port: 200 sino_tls_port: 300 ipv6: "fd00::1"
       priority: 2 timeout: 9000 is_new_aps: true is_recover: true is_sort_fininsh: true)";
// The three ports differ, so each row shows which one was used. A fixed 100 means the plain port
// on every platform. WebRTC has 200 in its port field throughout, SIP takes all three ports, and
// SIP's password comes from the stored login parameters. Fields such as name, Expire,
// custom_domain and is_enable are not part of the address and must survive from the earlier
// record. The upgrade server has to stay the third row, because a later check picks it by index 2.
constexpr DataUserStoreRow kDataUserStoreRows[] = {
    {mt::emAPS, "emMt_Rt_APS",
     R"(srv_list { Domain: "srv.example" aps_login_ip: 16909060 aps_login_port: $P priority: 2 timeout: 9000
                   is_new_aps: true is_recover: true is_sort_fininsh: true ipv6: "fd00::1" })"},
    {mt::emXNU, "emMt_Rt_XNU", R"(Domain: "srv.example" ip: 16909060 port: 100 ipv6: "fd00::1" name: "n" password: "p")"},
    {mt::emSUS, "emMt_Cfg_SUS", R"(Domain: "srv.example" ip: 16909060 port: $P ipv6: "fd00::1" custom_domain: "c")"},
    {mt::emNMS, "emMt_Cfg_NMS", R"(domain: "srv.example" ip: 16909060 port: 100 ipv6: "fd00::1")"},
    {mt::emNTS, "emMt_Cfg_NTS", R"(Domain: "srv.example" ip: 16909060 port: 100 ipv6: "fd00::1")"},
    {mt::emSIP, "emMt_Cfg_SipSvr",
     R"(is_enable: true Domain: "srv.example" Ip: 16909060 Port: 100 Password: "login-pw" TlsPort: 200 GtlsPort: 300
        ipv6: "fd00::1" Expire: 60)"},
    {mt::emNonH323, "emMt_Cfg_CSU", R"(is_enable: true domain: "srv.example" ip: 16909060 port: 100 ipv6: "fd00::1")"},
    {mt::emStdH323, "emMt_Cfg_CSU", R"(is_enable: true domain: "srv.example" ip: 16909060 port: 100 ipv6: "fd00::1")"},
    {mt::emNTP, "emMt_Cfg_NTP", R"(Domain: "srv.example" ip: 16909060 port: 100 ipv6: "fd00::1")"},
    {mt::emVOD, "emMt_Cfg_VOD", R"(Domain: "srv.example" ip: 16909060 port: 100 ipv6: "fd00::1")"},
    {mt::emNiMeeting, "emMt_Rt_MeetingCtrl", R"(Domain: "srv.example" ip: 16909060 port: $P ipv6: "fd00::1")"},
    {mt::emNiPlatform, "emMt_Rt_PlatformApi", R"(Domain: "srv.example" ip: 16909060 port: $P ipv6: "fd00::1")"},
    {mt::emVRS, "emMt_Rt_VRS", R"(is_enable: true Domain: "srv.example" ip: 16909060 port: $P ipv6: "fd00::1")"},
    {mt::emVRS, "emMt_Cfg_VRS", R"(is_enable: true Domain: "srv.example" ip: 16909060 port: $P ipv6: "fd00::1")"},
    {mt::emDCS, "emMt_Cfg_DCS", R"(Domain: "srv.example" ip: 16909060 port: 100 ipv6: "fd00::1")"},
    {mt::emNS, "emMt_Rt_NS", R"(Domain: "srv.example" ip: 16909060 port: 100 tls_port: 200 ipv6: "fd00::1")"},
    {mt::emKIS, "emMt_Rt_KIS", R"(Domain: "srv.example" ip: 16909060 port: 100 tls_port: 200 ipv6: "fd00::1")"},
    {mt::emWebRtc, "emMt_Cfg_RtcSvr", R"(is_enable: true Domain: "srv.example" ip: 16909060 port: 200 ipv6: "fd00::1")"},
    {mt::emCsv, "emMt_Rt_Csv", R"(Domain: "srv.example" ip: 16909060 port: 100 tls_port: 200)"},
};

// The text is taken by value, so the table's string is not touched. The search starts from the
// front after each replacement and ends because the inserted digits cannot form a new "$P". A text
// without the mark comes back unchanged.
std::string DataUserWithPort(std::string text, uint32_t port) {
  for (size_t at = text.find("$P"); at != std::string::npos; at = text.find("$P")) {
    text.replace(at, 2, std::to_string(port));
  }
  return text;
}

// The record type exists only as a template argument, because both parsing the wanted text and
// reading the key need it at compile time. The switch in the store test supplies it for each kind.
template <class T>
void DataUserCheckStored(const DataUserStoreRow& row, uint32_t port, const std::string& what) {
  apstest::ExpectSame(apstest::Text<T>(DataUserWithPort(row.want, port)), apstest::Read<T>(row.key), what);
}

// A supplied address server is where the next login goes: its stored port is
// the TLS one whenever the logins go over HTTPS (required by the settings or
// on the common platform), the plain one otherwise or without a TLS port.
TEST_F(DataUserTest, SuppliedApsAddressTakesThePortOfTheLoginScheme) {
  // The rows combine the two reasons for HTTPS with a TLS port of 200 or 0. The common platform
  // uses 200 even when the settings do not ask for HTTPS. A TLS port of 0 falls back to the plain
  // 100 although HTTPS is required.
  struct Row {
    bool requireHttps;
    uint32_t platform;
    uint32_t tlsPort;
    uint32_t want;
  };
  constexpr Row kRows[] = {
      {true, mt::emOLD_PLATFORM, 200, 200},   {true, mt::emBUSS_PLATFORM, 200, 200},
      {true, mt::emCOMM_PLATFORM, 200, 200},  {true, mt::emBUSS_PLATFORM, 0, 100},
      {false, mt::emOLD_PLATFORM, 200, 100},  {false, mt::emBUSS_PLATFORM, 200, 100},
      {false, mt::emCOMM_PLATFORM, 200, 200},
  };
  // The settings are global. This copy is the starting point for every row, so a row changes only
  // the HTTPS switch, and it is put back after the loop.
  const TApsSettings saved = ApsSettings();
  for (const Row& row : kRows) {
    TApsSettings settings = saved;
    settings.bRequireHttps = row.requireHttps;
    ApsSetSettingsForTest(settings);
    CMtApsLoginBase::m_emPlatform = row.platform;
    // Saving an address server appends to the list, so the list is emptied first. Otherwise the
    // entry at index 0 would be the one from an earlier row.
    apstest::Write("emMt_Rt_APS", mt::TMtAPSAddrFromSrv());
    mt::TMTServerAddress addr = apstest::Text<mt::TMTServerAddress>(kDataUserAddr);
    addr.set_tls_port(row.tlsPort);
    // The platform and the settings must be in place before this call, since the port is chosen
    // while storing and not when the list is read.
    EXPECT_EQ(CMtApsLoginBase::SaveSrvAddrToDs(mt::emAPS, addr), 0u);
    const auto list = apstest::Read<mt::TMtAPSAddrFromSrv>("emMt_Rt_APS");
    ASSERT_EQ(list.srv_list_size(), 1);
    EXPECT_EQ(list.srv_list(0).aps_login_port(), row.want)
        << "https required " << row.requireHttps << ", platform " << row.platform << ", tls port " << row.tlsPort;
  }
  ApsSetSettingsForTest(saved);
}

TEST_F(DataUserTest, StoresEachServerKindWithThePlatformPortRule) {
  const auto addr = apstest::Text<mt::TMTServerAddress>(kDataUserAddr);
  for (const uint32_t platform : {mt::emOLD_PLATFORM, mt::emBUSS_PLATFORM, mt::emCOMM_PLATFORM}) {
    // The rule in one line: rows marked "$P" expect the TLS port on the common platform and the
    // plain port on the other two.
    const uint32_t port = platform == mt::emCOMM_PLATFORM ? 200 : 100;
    const std::string where = " on platform " + std::to_string(platform);
    CMtApsLoginBase::m_emPlatform = platform;
    // What the keys held before: fields the store leaves alone.
    apstest::Write("emMt_Rt_APS", mt::TMtAPSAddrFromSrv());
    // The seeds do two jobs. Values such as the name, the password and Expire must still be there
    // after the store, while port 1 must be replaced. They are written again for every platform,
    // so no result of the last round can stand in for a missing write.
    apstest::Write("emMt_Rt_XNU", apstest::Text<mt::TMtXMPPInfo>(R"(name: "n" password: "p" port: 1)"));
    apstest::Write("emMt_Cfg_SUS", apstest::Text<mt::TMtSUSAddr>(R"(custom_domain: "c")"));
    apstest::Write("emMt_Cfg_SipSvr", apstest::Text<mt::TMtSipSvrAddr>(R"(is_enable: true Expire: 60 Port: 1)"));
    apstest::Write("emMt_Cfg_CSU", apstest::Text<mt::TMtCSUAddr>(R"(is_enable: true)"));
    apstest::Write("emMt_Cfg_VRS", apstest::Text<mt::TMtVRSSvrCfg>(R"(is_enable: true)"));
    apstest::Write("emMt_Rt_VRS", apstest::Text<mt::TMtVRSSvrCfg>(R"(is_custom: true)"));
    apstest::Write("emMt_Cfg_RtcSvr", apstest::Text<mt::TMtRtcSvrAddr>(R"(is_enable: true)"));
    // Storing the SIP server reads the password from here, so this key has to be filled before the
    // store loop runs.
    apstest::Write("emMt_Cfg_ApsLoginParam", apstest::Text<mt::TMtApsLoginParam>(R"(username: "u" password: "login-pw")"));
    for (const DataUserStoreRow& row : kDataUserStoreRows) {
      // The row for the second key is checked below but not stored again, so a pass proves that
      // the single call wrote both. It also explains why the is_custom seed of emMt_Rt_VRS is
      // missing from the wanted record while is_enable, seeded only under emMt_Cfg_VRS, appears in
      // it.
      if (row.kind == mt::emVRS && std::string(row.key) == "emMt_Cfg_VRS") continue;  // one store writes both
      EXPECT_EQ(CMtApsLoginBase::SaveSrvAddrToDs(row.kind, addr), 0u) << row.kind << where;
    }
    // Checking starts after all kinds are stored, so a store that damaged another kind's key would
    // be noticed. The two H.323 kinds write the same key with the same values, and both rows are
    // therefore valid at this point.
    for (const DataUserStoreRow& row : kDataUserStoreRows) {
      const std::string what = std::string(row.key) + where;
      switch (row.kind) {
        case mt::emAPS:  // the client's own login target: the port of the login's scheme
          // This row does not follow the platform alone: the settings can demand HTTPS on any
          // platform, so the expected port is taken from the same function that the login asks.
          DataUserCheckStored<mt::TMtAPSAddrFromSrv>(row, CMtApsLoginBase::LoginUsesHttps() ? 200 : 100, what);
          break;
        case mt::emXNU: DataUserCheckStored<mt::TMtXMPPInfo>(row, port, what); break;
        case mt::emSUS: DataUserCheckStored<mt::TMtSUSAddr>(row, port, what); break;
        case mt::emNMS: DataUserCheckStored<mt::TMtNMSAddr>(row, port, what); break;
        case mt::emNTS: DataUserCheckStored<mt::TMtNTSAddr>(row, port, what); break;
        case mt::emSIP: DataUserCheckStored<mt::TMtSipSvrAddr>(row, port, what); break;
        case mt::emNonH323:
        case mt::emStdH323: DataUserCheckStored<mt::TMtCSUAddr>(row, port, what); break;
        case mt::emNTP: DataUserCheckStored<mt::TMtNTPAddr>(row, port, what); break;
        case mt::emVOD: DataUserCheckStored<mt::TMtVODSvrCfg>(row, port, what); break;
        case mt::emNiMeeting: DataUserCheckStored<mt::TMtMeetingSvrAddr>(row, port, what); break;
        case mt::emNiPlatform: DataUserCheckStored<mt::TMtPlatformApiAddr>(row, port, what); break;
        case mt::emVRS: DataUserCheckStored<mt::TMtVRSSvrCfg>(row, port, what); break;
        case mt::emDCS: DataUserCheckStored<mt::TMtDCSSvrAddr>(row, port, what); break;
        case mt::emNS: DataUserCheckStored<mt::TMtNSAddr>(row, port, what); break;
        case mt::emKIS: DataUserCheckStored<mt::TMtKISAddr>(row, port, what); break;
        case mt::emWebRtc: DataUserCheckStored<mt::TMtRtcSvrAddr>(row, port, what); break;
        case mt::emCsv: DataUserCheckStored<mt::TMtCsvAddr>(row, port, what); break;
        // A row whose kind has no case would otherwise go unchecked without a sign.
        default: ADD_FAILURE() << row.kind; break;
      }
    }
    // The REST port is always the plain one.
    EXPECT_EQ(apstest::Read<mt::TU32>("emMt_Rt_RestHttpPort").value(), 100u) << where;
    // Of all the kinds stored, only the upgrade server sends a message. Index 2 is its row in the
    // table, so the command is compared with the same text as the stored record.
    Svc().Expect(ev::Ev_MT_SetSUSCfg_Cmd)
        .With(apstest::Text<mt::TMtSUSAddr>(DataUserWithPort(kDataUserStoreRows[2].want, port)));
    Svc().ExpectNothingElse();
  }
}

TEST_F(DataUserTest, ApsListGrowsAndAnAbsentServerClearsItsAddress) {
  // Two saves with different IP numbers show that the list grows at its end: the first address
  // stays at index 0 and the second follows.
  auto addr = apstest::Text<mt::TMTServerAddress>(R"(ip: 1 port: 10)");
  EXPECT_EQ(CMtApsLoginBase::SaveSrvAddrToDs(mt::emAPS, addr), 0u);
  addr.set_ip(2);
  EXPECT_EQ(CMtApsLoginBase::SaveSrvAddrToDs(mt::emAPS, addr), 0u);
  const auto list = apstest::Read<mt::TMtAPSAddrFromSrv>("emMt_Rt_APS");
  // Indexing past the end of a repeated field is not allowed, so a wrong size stops the test here.
  ASSERT_EQ(list.srv_list_size(), 2);
  EXPECT_EQ(list.srv_list(0).aps_login_ip(), 1u);
  EXPECT_EQ(list.srv_list(1).aps_login_ip(), 2u);

  apstest::Write("emMt_Cfg_NTP", apstest::Text<mt::TMtNTPAddr>(R"(Domain: "ntp" ip: 5 port: 123 ipv6: "::5")"));
  // An empty address is not skipped. It is stored like any other, so the old domain, ip, port and
  // ipv6 are overwritten with empty values, and a server that a reply no longer names does not
  // linger.
  EXPECT_EQ(CMtApsLoginBase::SaveSrvAddrToDs(mt::emNTP, mt::TMTServerAddress()), 0u);
  apstest::ExpectSame(apstest::Text<mt::TMtNTPAddr>(R"(Domain: "" ip: 0 port: 0 ipv6: "")"),
                   apstest::Read<mt::TMtNTPAddr>("emMt_Cfg_NTP"), "cleared by an absent server");
}

TEST_F(DataUserTest, KindOutsideTheTableStoresNothing) {
  // 18 is the first number after the last kind, and 40 lies well beyond. Both return 140000004,
  // and no message goes out.
  for (uint32_t kind : {18u, 40u}) {
    EXPECT_EQ(CMtApsLoginBase::SaveSrvAddrToDs(kind, apstest::Text<mt::TMTServerAddress>("port: 1")), MakeApsErrCode(4));
  }
  Svc().ExpectNothingElse();
}

// ---- servers and user of one reply

TEST_F(DataUserTest, ReplyStoresSipOrH323ByTheSupportFlags) {
  // Each server has its own ip number, so the source of every stored value can be read off. The
  // reply also carries nu, weibo and an APS list, and the list must not end up in the stored APS
  // list.
  const auto info = apstest::Text<mt::TMTSrvInfoFromAps>(
      R"(nms { ip: 3 port: 3 } sip { ip: 5 port: 5060 tls_port: 5061 sino_tls_port: 5062 }
         stdh323 { ip: 7 port: 1720 } nonh323 { ip: 6 port: 1721 } webrtc { ip: 16 tls_port: 7443 }
         csv { ip: 17 port: 17 tls_port: 18 } nu { ip: 99 } weibo { ip: 98 } aps_list { ip: 97 })");
  // SIP wins whenever its flag is set: 7 includes the H.323 flag 4, yet the SIP address is stored.
  // Without SIP, 4 and 5 lead to H.323, where the stack setting picks ip 7 for standard and ip 6
  // for non-standard. The protocol that lost keeps its old address, here 9 and "old", but its
  // ports become 0.
  struct Row {
    const char* name;
    uint32_t flags;
    bool standardStack;
    const char* csu;
    const char* sip;
  } const rows[] = {
      {"sip supported", 7, false, R"(is_enable: true ip: 9 port: 0 domain: "old")",
       R"(is_enable: true Domain: "" Ip: 5 Port: 5060 TlsPort: 5061 GtlsPort: 5062 ipv6: "" Password: "")"},
      {"h323 standard", 4, true, R"(is_enable: true domain: "" ip: 7 port: 1720 ipv6: "")",
       R"(is_enable: true Ip: 9 Port: 0 TlsPort: 0 GtlsPort: 0)"},
      {"h323 non-standard", 5, false, R"(is_enable: true domain: "" ip: 6 port: 1721 ipv6: "")",
       R"(is_enable: true Ip: 9 Port: 0 TlsPort: 0 GtlsPort: 0)"},
  };
  for (const Row& row : rows) {
    // These two keys steer the choice and have to be written before the save. In a real login the
    // flags come from parsing the reply.
    apstest::Write("emMt_Rt_SupportConfProtocol", mtpbtest::U32(row.flags));
    apstest::Write("emMt_Rt_IsH323StackStand", mtpbtest::Bool(row.standardStack));
    // The value 9 marks what was stored earlier, so a field that was zeroed, replaced or left
    // alone can be told apart in the result.
    apstest::Write("emMt_Cfg_CSU", apstest::Text<mt::TMtCSUAddr>(R"(is_enable: true ip: 9 port: 9 domain: "old")"));
    apstest::Write("emMt_Cfg_SipSvr", apstest::Text<mt::TMtSipSvrAddr>(R"(is_enable: true Ip: 9 Port: 9 TlsPort: 9 GtlsPort: 9)"));
    apstest::Write("emMt_Rt_APS", apstest::Text<mt::TMtAPSAddrFromSrv>(R"(srv_list { aps_login_ip: 42 })"));
    CMtApsLoginBase::SaveServerAndUserInfoFromApsToDs(info, mt::TMTUserInfoFromAps());
    apstest::ExpectSame(apstest::Text<mt::TMtCSUAddr>(row.csu), apstest::Read<mt::TMtCSUAddr>("emMt_Cfg_CSU"), row.name);
    apstest::ExpectSame(apstest::Text<mt::TMtSipSvrAddr>(row.sip), apstest::Read<mt::TMtSipSvrAddr>("emMt_Cfg_SipSvr"),
                     row.name);
    // These servers are stored whatever the flags say. The WebRTC record has one port field for
    // this, and it receives the TLS port 7443.
    EXPECT_EQ(apstest::Read<mt::TMtNMSAddr>("emMt_Cfg_NMS").ip(), 3u) << row.name;
    EXPECT_EQ(apstest::Read<mt::TMtRtcSvrAddr>("emMt_Cfg_RtcSvr").port(), 7443u) << row.name;
    EXPECT_EQ(apstest::Read<mt::TMtCsvAddr>("emMt_Rt_Csv").tls_port(), 18u) << row.name;
    // The APS list is not stored here.
    EXPECT_EQ(apstest::Read<mt::TMtAPSAddrFromSrv>("emMt_Rt_APS").srv_list(0).aps_login_ip(), 42u) << row.name;
    // The reply names no upgrade server, but storing the absent one still sends its command, once
    // for each save.
    Svc().Expect(ev::Ev_MT_SetSUSCfg_Cmd);
    Svc().ExpectNothingElse();
  }
}

TEST_F(DataUserTest, TerminalNameFollowsTheUsersNumber) {
  // An empty number leaves the whole record alone. Otherwise the number is replaced, and the alias
  // follows it only when there was none: "Room" stays, while an empty alias becomes "0512".
  struct Row {
    const char* name;
    const char* before;
    const char* e164;
    const char* after;
  } const rows[] = {
      {"empty number", R"(e164: "1" alias: "a")", "", R"(e164: "1" alias: "a")"},
      {"alias kept", R"(e164: "1" alias: "Room")", "0512", R"(e164: "0512" alias: "Room")"},
      {"no alias: the number", R"(e164: "1")", "0512", R"(e164: "0512" alias: "0512")"},
      {"nothing stored", "", "0512", R"(e164: "0512" alias: "0512")"},
  };
  for (const Row& row : rows) {
    apstest::Write("emMt_Cfg_TerminalName", apstest::Text<mt::TMtTerminalName>(row.before));
    mt::TMTUserInfoFromAps user;
    user.set_e164(row.e164);
    // The name is updated as part of the common save, so an empty server part is passed and only
    // the user's number matters here.
    CMtApsLoginBase::SaveServerAndUserInfoFromApsToDs(mt::TMTSrvInfoFromAps(), user);
    apstest::ExpectSame(apstest::Text<mt::TMtTerminalName>(row.after),
                     apstest::Read<mt::TMtTerminalName>("emMt_Cfg_TerminalName"), row.name);
    // The user record is stored in every row, also in the one with the empty number that leaves
    // the terminal name unchanged.
    apstest::ExpectSame(user, apstest::Read<mt::TMTUserInfoFromAps>("emMt_Rt_UserInfoFromAps"), row.name);
  }
}

// ---- address check after the first login

TEST_F(DataUserTest, AsksForAnotherApsOnlyWhenTheFirstSuppliedAddressDiffers) {
  env_.StartAps();  // the client takes what the check posts to it
  apstest::ApsLogCapture log(env_.Fx().Base() + "/aps.log");
  // The configured entry at cur_index is compared with the first supplied address only: in the
  // first row the second address, 5, differs and is ignored. An entry without an IPv4 address is
  // compared by its ipv6 text. With no supplied address there is nothing to move to, and the
  // answer is false.
  struct Row {
    const char* name;
    const char* cfg;   // TMtAPSSvrList
    const char* info;  // TMTSrvInfoFromAps
    bool change;
  } const rows[] = {
      {"same ipv4", R"(cur_index: 0 srv_addr_list { aps_login_ip: 16909060 })",
       R"(aps_list { ip: 16909060 } aps_list { ip: 5 })", false},
      {"other ipv4", R"(cur_index: 0 srv_addr_list { aps_login_ip: 16909060 })", R"(aps_list { ip: 5 })", true},
      {"same ipv6", R"(cur_index: 0 srv_addr_list { ipv6: "fd00::7" })", R"(aps_list { ipv6: "fd00::7" })", false},
      {"other ipv6", R"(cur_index: 0 srv_addr_list { ipv6: "fd00::7" })", R"(aps_list { ipv6: "fd00::8" })", true},
      {"empty list", R"(cur_index: 0 srv_addr_list { aps_login_ip: 16909060 })", "", false},
  };
  // Counts the rows that should ask for a change, which is two with this table. The log must hold
  // exactly as many post lines, so a row that returns false must not post either.
  size_t lines = 0;
  for (const Row& row : rows) {
    apstest::Write("emMt_Cfg_APSList", apstest::Text<mt::TMtAPSSvrList>(row.cfg));
    EXPECT_EQ(CMtApsLoginBase::IsChangeIpToLoginAps(apstest::Text<mt::TMTSrvInfoFromAps>(row.info)), row.change)
        << row.name;
    if (row.change) ++lines;
  }
  log.Stop();
  const std::string text = log.Text();
  size_t found = 0;
  // Each search starts one character after the last hit, so every line is counted once and the
  // loop ends when none is left.
  for (size_t at = text.find("[IsChangeIpToLoginAps] post changeAps_Ntf msg"); at != std::string::npos;
       at = text.find("[IsChangeIpToLoginAps] post changeAps_Ntf msg", at + 1)) {
    ++found;
  }
  EXPECT_EQ(found, lines);
}

// ---- readers and the backup list

TEST_F(DataUserTest, LoginStateOfOneServerKind) {
  // The APS kind appears twice with opposite states, so the result shows that the search stops at
  // the first match. A kind without an item counts as not logged in.
  apstest::Write("emMt_Rt_SvrLoginStatus",
                 apstest::Text<mt::TMtSvrStateTable>(
                     R"(state_items { svr_type: emAPS svr_state: emLogin_Succ }
                        state_items { svr_type: emSIP svr_state: emLogin_Err }
                        state_items { svr_type: emAPS svr_state: emLogin_Err })"));
  EXPECT_TRUE(CMtApsLoginBase::IsSvrLoginSucc(mt::emAPS)) << "the first item decides";
  EXPECT_FALSE(CMtApsLoginBase::IsSvrLoginSucc(mt::emSIP));
  EXPECT_FALSE(CMtApsLoginBase::IsSvrLoginSucc(mt::emXNU)) << "no item";
}

TEST_F(DataUserTest, PlatformInformationOfTheLoginResult) {
  // The result is put together from three places: the ip from this key, the version and the
  // resource type from the statics, and the protocol from the platform. Only the common platform
  // gives HTTPS.
  apstest::Write("emMt_Rt_CurAPS", apstest::Text<mt::TMtAPSSvrAddr>("aps_login_ip: 16909060"));
  CMtApsLoginBase::m_strPlatformVer = "7.0";
  CMtApsLoginBase::m_emResourceType = mt::emResourceType_LimitPR;
  for (const uint32_t platform : {mt::emOLD_PLATFORM, mt::emBUSS_PLATFORM, mt::emCOMM_PLATFORM}) {
    CMtApsLoginBase::m_emPlatform = platform;
    mt::TMtPlatformInfo info;
    CMtApsLoginBase::GetApsPlatformInfo(&info);
    apstest::ExpectSame(apstest::Text<mt::TMtPlatformInfo>(
                         platform == mt::emCOMM_PLATFORM
                             ? R"(version: "7.0" ip: 16909060 protocol: emHTTPS resource_type: emResourceType_LimitPR)"
                             : R"(version: "7.0" ip: 16909060 protocol: emHTTP resource_type: emResourceType_LimitPR)"),
                     info, std::to_string(platform));
  }
  // With an empty version and an empty current address the fields must still be present. A
  // receiver can then tell an empty value from one that was not supplied.
  CMtApsLoginBase::m_strPlatformVer.clear();
  apstest::Write("emMt_Rt_CurAPS", mt::TMtAPSSvrAddr());
  mt::TMtPlatformInfo empty;
  CMtApsLoginBase::GetApsPlatformInfo(&empty);
  EXPECT_TRUE(empty.has_version() && empty.has_ip() && empty.has_protocol() && empty.has_resource_type());
}

TEST_F(DataUserTest, BackupListGoesOutInKeyOrder) {
  // With no backup servers the command still goes out, carrying an empty list, and the return
  // value is 1 as in the filled case.
  EXPECT_EQ(CMtApsLoginBase::SaveBackUpApsListCfg(), 1);
  Svc().Expect(ev::Ev_MT_BLL_SetBackUpAPSListCfg_Cmd).With(mt::TMtAPSAddrCfgs());
  // The entries go in as 30, 10, 20 and must come out as 10, 20, 30. The order comes from the
  // map's key, which is the ip number, and not from the order of insertion.
  for (uint32_t ip : {30u, 10u, 20u}) {
    mt::TMtAPSAddrCfg cfg;
    cfg.set_aps_cfg_ip(ip);
    cfg.set_platform(mt::emCOMM_PLATFORM);
    CMtApsLoginBase::m_mapBackUpAps[ip] = cfg;
  }
  EXPECT_EQ(CMtApsLoginBase::SaveBackUpApsListCfg(), 1);
  Svc().Expect(ev::Ev_MT_BLL_SetBackUpAPSListCfg_Cmd)
      .With(apstest::Text<mt::TMtAPSAddrCfgs>(
          R"(cfg_svr_list { platform: emCOMM_PLATFORM aps_cfg_ip: 10 }
             cfg_svr_list { platform: emCOMM_PLATFORM aps_cfg_ip: 20 }
             cfg_svr_list { platform: emCOMM_PLATFORM aps_cfg_ip: 30 })"));
  Svc().ExpectNothingElse();
}

// ---- registration switch of one protocol

TEST_F(DataUserTest, ChangeGkSwitchesTheProtocolsKeyAndTellsRegistration) {
  // All three keys start disabled, and only the one that belongs to the protocol becomes enabled.
  // A protocol without a key of its own changes none of them, yet the call still returns 1 and the
  // notification is still sent.
  struct Row {
    uint32_t protocol;
    bool login;
    bool rtc;  // is_enable of each key afterwards
    bool sip;
    bool csu;
  } const rows[] = {
      {mt::emrtc, true, true, false, false},  {mt::emsip, true, false, true, false}, {mt::em323, true, false, false, true},
      {mt::emsat, true, false, false, false}, {mt::emProtocolBegin, true, false, false, false},
  };
  for (const Row& row : rows) {
    // The keys are set back for every row, so an enable from the row before cannot be mistaken for
    // a result of this one.
    apstest::Write("emMt_Cfg_RtcSvr", apstest::Text<mt::TMtRtcSvrAddr>(R"(is_enable: false port: 1)"));
    apstest::Write("emMt_Cfg_SipSvr", apstest::Text<mt::TMtSipSvrAddr>(R"(is_enable: false Port: 2 Password: "pw")"));
    apstest::Write("emMt_Cfg_CSU", apstest::Text<mt::TMtCSUAddr>(R"(is_enable: false port: 3)"));
    EXPECT_EQ(CMtApsLoginBase::ChangeGk(row.protocol, row.login), 1);
    const auto rtc = apstest::Read<mt::TMtRtcSvrAddr>("emMt_Cfg_RtcSvr");
    const auto sip = apstest::Read<mt::TMtSipSvrAddr>("emMt_Cfg_SipSvr");
    const auto csu = apstest::Read<mt::TMtCSUAddr>("emMt_Cfg_CSU");
    EXPECT_EQ(rtc.is_enable(), row.rtc) << row.protocol;
    EXPECT_EQ(sip.is_enable(), row.sip) << row.protocol;
    EXPECT_EQ(csu.is_enable(), row.csu) << row.protocol;
    // The ports were seeded as 1, 2 and 3, so the sum 6 checks all three records at once. A record
    // that was rebuilt instead of updated would lose its port.
    EXPECT_EQ(rtc.port() + sip.port() + csu.port(), 6u) << "other fields stay";
    EXPECT_EQ(sip.password(), "pw");
    // The message names only the protocol, so a receiver has to read the protocol's key to learn
    // whether it was switched on or off.
    Svc().Expect(ev::Ev_MT_ChangeGk_Ntf).With(mtpbtest::U32(row.protocol));
  }
  // Switching off takes the same path: it returns 1 and sends the same notification as switching
  // on.
  EXPECT_EQ(CMtApsLoginBase::ChangeGk(static_cast<uint32_t>(mt::emsip), false), 1);
  EXPECT_FALSE(apstest::Read<mt::TMtSipSvrAddr>("emMt_Cfg_SipSvr").is_enable());
  Svc().Expect(ev::Ev_MT_ChangeGk_Ntf).With(mtpbtest::U32(mt::emsip));
  Svc().ExpectNothingElse();
}

}  // namespace
