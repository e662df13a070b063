// The conference object's call commands on a live session: the call
// parameter a called-info text gives, the address form, the conference this
// terminal sets up and the accept; every row through the entry function.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "mtapi/mtapi_vc.h"
#include "mtconf.h"
#include "mtconf_cmd.h"
#include "mtlogtest/error_log_capture.h"
#include "mtvcapi.h"
#include "mtmsg/msgnames.h"
#include "structconf.pb.h"
#include "vc_conf_test_support.h"
#include "vc_fixture.h"

namespace vc_conf_call_test {

using mtbustest::Body;
using objtest::CmdRow;
using vctest::Exactly;

// EmConfProtocol
constexpr uint32_t kH323 = 1, kSip = 2, kRtc = 5, kAliyun = 6;
// 192.168.1.10 and 10.0.0.1 in network byte order.
constexpr uint32_t kIp192 = 167880896u;
// On a little-endian machine the bytes 10, 0, 0, 1 read as 0x0100000A, which is 16777216 + 10 =
// 16777226. The expected texts below repeat these decimal values, so a change here must be made
// there too.
constexpr uint32_t kIp10 = 16777226u;

class VcConfCallTest : public vctest::VcApiTest {};

// A plain TEST without the session fixture: ParseCalledInfo is a free function that fills a record
// from the text and the protocol and needs no running package.
TEST(VcParseCalledInfo, EveryFormOfTheText) {
  // With a hash the address comes first and the number second; with an at sign it is the other way
  // round. A split counts only if the address part is an address and the number has no letters,
  // otherwise the whole text is an E.164 number or a plain alias. An address gets the protocol's
  // port, 5060 for SIP and 1720 for H.323, and none for RTC. An IPv6 address is kept as text, an
  // IPv4 one as a number.
  const struct {
    const char* text;
    uint32_t protocol;
    const char* want;  // the record, every field
  } cases[] = {
      {"192.168.1.10#801", kSip,
       R"(call_type: emCreate conf_protocol: emsip call_addr_type: emAddrIP
          called_addr { ip_type: emIpV4 ip: 167880896 port: 5060 } called_alias { alias { type: emE164 alias: "801" } })"},
      {"801@192.168.1.10", kSip,
       R"(call_type: emCreate conf_protocol: emsip call_addr_type: emAddrIP
          called_addr { ip_type: emIpV4 ip: 167880896 port: 5060 } called_alias { alias { type: emE164 alias: "801" } })"},
      {"801@192.168.1.10", kH323,
       R"(call_type: emCreate conf_protocol: em323 call_addr_type: emAddrIP
          called_addr { ip_type: emIpV4 ip: 167880896 port: 1720 } called_alias { alias { type: emE164 alias: "801" } })"},
      {"10.0.0.1", kRtc, R"(call_type: emCreate conf_protocol: emrtc call_addr_type: emAddrIP
          called_addr { ip_type: emIpV4 ip: 16777226 })"},
      {"fe80::1", kSip, R"(call_type: emCreate conf_protocol: emsip call_addr_type: emAddrIP
          called_addr { ip_type: emIpV6 ip_v6: "fe80::1" port: 5060 })"},
      {"8003@2001:db8::1", kH323,
       R"(call_type: emCreate conf_protocol: em323 call_addr_type: emAddrIP
          called_addr { ip_type: emIpV6 ip_v6: "2001:db8::1" port: 1720 } called_alias { alias { type: emE164 alias: "8003" } })"},
      // letters in the number: no split, the whole text is an alias
      {"80a1@10.0.0.1", kSip,
       R"(call_type: emCreate conf_protocol: emsip call_addr_type: emAddrAlias called_alias { alias { type: emAlias alias: "80a1@10.0.0.1" } })"},
      // a dial string: the hash splits, but "*123" is no address
      {"*123#", kSip,
       R"(call_type: emCreate conf_protocol: emsip call_addr_type: emAddrE164 called_alias { alias { type: emE164 alias: "*123#" } })"},
      // nothing before the at sign: the address with an empty number
      {"@10.0.0.1", kSip,
       R"(call_type: emCreate conf_protocol: emsip call_addr_type: emAddrIP
          called_addr { ip_type: emIpV4 ip: 16777226 port: 5060 } called_alias { alias { type: emE164 alias: "" } })"},
      {"0512119990001", kRtc,
       R"(call_type: emCreate conf_protocol: emrtc call_addr_type: emAddrE164 called_alias { alias { type: emE164 alias: "0512119990001" } })"},
      {"room.alice", kAliyun,
       R"(call_type: emCreate conf_protocol: emaliyun call_addr_type: emAddrAlias called_alias { alias { type: emAlias alias: "room.alice" } })"},
  };
  for (const auto& c : cases) {
    // Names the text and protocol in a failure, as the same text occurs with two protocols.
    SCOPED_TRACE(std::string(c.text) + " / " + std::to_string(c.protocol));
    mt::TMtCallParam rec;
    // The call rate is not an argument here and is missing from the expected records; MakeCallCmd
    // has to add it.
    ParseCalledInfo(c.text, c.protocol, &rec);
    // ExpectBodies works on a message, so the record is wrapped in one; the message has no name
    // and is not sent.
    CMtMsg msg;
    msg.AddBody(rec);
    vctest::ExpectBodies(msg, {{"mt.TMtCallParam", c.want}});
  }
}

TEST_F(VcConfCallTest, MakeCallPostsTheTextsCallParameterWithTheRate) {
  // Rows that use Exactly leave the body column empty and compare the full record in the check
  // instead, so a field set by mistake fails too. The row for protocol 0 compares just the named
  // fields. The protocol is accepted from 0, and 7 is already refused. 0x80000001 would be
  // negative as a signed 32-bit number and slip under a signed upper bound, so the range has to
  // hold for the unsigned value.
  const CmdRow rows[] = {
      {"number and address, SIP", [] { return ZrtMt_MakeCallCmd("192.168.1.10#801", 1024, kSip, 1); }, 0,
       ev::Ev_MT_BLL_Conf_MakeCall_Cmd, {}, 1,
       Exactly({{"mt.TMtCallParam",
                 R"(call_type: emCreate conf_protocol: emsip call_rate: 1024 call_addr_type: emAddrIP
                    called_addr { ip_type: emIpV4 ip: 167880896 port: 5060 } called_alias { alias { type: emE164 alias: "801" } })"}})},
      {"RTC number", [] { return ZrtMt_MakeCallCmd("0512119990001", 2048, kRtc, 1); }, 0,
       ev::Ev_MT_BLL_Conf_MakeCall_Cmd, {}, 1,
       Exactly({{"mt.TMtCallParam",
                 R"(call_type: emCreate conf_protocol: emrtc call_rate: 2048 call_addr_type: emAddrE164
                    called_alias { alias { type: emE164 alias: "0512119990001" } })"}})},
      {"protocol 0 is one", [] { return ZrtMt_MakeCallCmd("alice", 64, 0, 1); }, 0, ev::Ev_MT_BLL_Conf_MakeCall_Cmd,
       {{"mt.TMtCallParam", R"(conf_protocol: emProtocolBegin call_addr_type: emAddrAlias)"}}, 1},
      {"null text", [] { return ZrtMt_MakeCallCmd(nullptr, 1024, kSip, 1); }, 1, ""},
      {"protocol 7 is none", [] { return ZrtMt_MakeCallCmd("801", 1024, 7, 1); }, 1, ""},
      {"protocol far out", [] { return ZrtMt_MakeCallCmd("801", 1024, 0x80000001u, 1); }, 1, ""},
      {"session 2 has no set", [] { return ZrtMt_MakeCallCmd("801", 1024, kSip, 2); }, 1, ""},
  };
  RunCmdRows(rows);
}

TMtAddr_Api Addr(int32_t type, uint32_t ip, uint32_t port, const char* alias, int32_t ipType = 0, const char* v6 = "") {
  // Builds an address record for the rows below. In them type 0 is an IP address, 1 a number and 5
  // a NIID, and ipType 0 is IPv4 and 1 IPv6.
  TMtAddr_Api a;
  // Zeroing first also provides the terminators: the strncpy calls below copy at most one byte
  // less than the array and add none themselves when a text fills it.
  std::memset(&a, 0, sizeof a);
  a.emType = type;
  a.tIpAddr.emIpType = ipType;
  a.tIpAddr.dwIp = ip;
  a.tIpAddr.dwPort = port;
  std::strncpy(a.tIpAddr.achIpV6, v6, sizeof a.tIpAddr.achIpV6 - 1);
  std::strncpy(a.achAlias, alias, sizeof a.achAlias - 1);
  return a;
}

TEST_F(VcConfCallTest, MakeCallByAddressTakesTheRecordsFields) {
  const CmdRow rows[] = {
      {"number", [] { return ZrtMt_MakeCallByAddrCmd(Addr(1, kIp10, 5000, "801"), 512, kSip, 1); }, 0,
       ev::Ev_MT_BLL_Conf_MakeCall_Cmd, {}, 1,
       Exactly({{"mt.TMtCallParam", R"(call_type: emCreate conf_protocol: emsip call_rate: 512 call_addr_type: emAddrE164
                                      called_alias { alias { type: emE164 alias: "801" } })"}})},
      {"a NIID calls the alias", [] { return ZrtMt_MakeCallByAddrCmd(Addr(5, 0, 0, "niid-7"), 512, kSip, 1); }, 0,
       ev::Ev_MT_BLL_Conf_MakeCall_Cmd, {}, 1,
       Exactly({{"mt.TMtCallParam", R"(call_type: emCreate conf_protocol: emsip call_rate: 512 call_addr_type: emAddrAlias
                                      called_alias { alias { type: emAlias alias: "niid-7" } })"}})},
      {"IPv4, port 0, SIP", [] { return ZrtMt_MakeCallByAddrCmd(Addr(0, kIp192, 0, ""), 768, kSip, 1); }, 0,
       ev::Ev_MT_BLL_Conf_MakeCall_Cmd, {}, 1,
       Exactly({{"mt.TMtCallParam", R"(call_type: emCreate conf_protocol: emsip call_rate: 768 call_addr_type: emAddrIP
                                      called_addr { ip_type: emIpV4 ip: 167880896 port: 5060 })"}})},
      {"IPv4, port 0, H.323", [] { return ZrtMt_MakeCallByAddrCmd(Addr(0, kIp192, 0, ""), 768, kH323, 1); }, 0,
       ev::Ev_MT_BLL_Conf_MakeCall_Cmd, {}, 1,
       Exactly({{"mt.TMtCallParam", R"(call_type: emCreate conf_protocol: em323 call_rate: 768 call_addr_type: emAddrIP
                                      called_addr { ip_type: emIpV4 ip: 167880896 port: 1720 })"}})},
      {"IPv4, port 0, RTC", [] { return ZrtMt_MakeCallByAddrCmd(Addr(0, kIp192, 0, ""), 768, kRtc, 1); }, 0,
       ev::Ev_MT_BLL_Conf_MakeCall_Cmd, {}, 1,
       Exactly({{"mt.TMtCallParam", R"(call_type: emCreate conf_protocol: emrtc call_rate: 768 call_addr_type: emAddrIP
                                      called_addr { ip_type: emIpV4 ip: 167880896 })"}})},
      {"a port is kept, an E.164 alias added", [] { return ZrtMt_MakeCallByAddrCmd(Addr(0, kIp192, 9000, "801"), 768, kRtc, 1); },
       0, ev::Ev_MT_BLL_Conf_MakeCall_Cmd, {}, 1,
       Exactly({{"mt.TMtCallParam", R"(call_type: emCreate conf_protocol: emrtc call_rate: 768 call_addr_type: emAddrIP
                                      called_addr { ip_type: emIpV4 ip: 167880896 port: 9000 }
                                      called_alias { alias { type: emE164 alias: "801" } })"}})},
      {"IPv6 and a name", [] { return ZrtMt_MakeCallByAddrCmd(Addr(0, 0, 0, "bob", 1, "fe80::2"), 768, kSip, 1); }, 0,
       ev::Ev_MT_BLL_Conf_MakeCall_Cmd, {}, 1,
       Exactly({{"mt.TMtCallParam", R"(call_type: emCreate conf_protocol: emsip call_rate: 768 call_addr_type: emAddrIP
                                      called_addr { ip_type: emIpV6 ip_v6: "fe80::2" port: 5060 }
                                      called_alias { alias { type: emAlias alias: "bob" } })"}})},
      {"protocol 9 is none", [] { return ZrtMt_MakeCallByAddrCmd(Addr(1, 0, 0, "801"), 768, 9, 1); }, 1, ""},
      {"session 2", [] { return ZrtMt_MakeCallByAddrCmd(Addr(1, 0, 0, "801"), 768, kSip, 2); }, 1, ""},
  };
  RunCmdRows(rows);
}

TEST_F(VcConfCallTest, SetupCreateConfAlwaysCreatesOverH323) {
  TMtCallParam_Api conf;
  // Call type, protocol and the create flag stay zero in the caller's record, so the emCreate,
  // em323 and bcreate_conf: true expected below are set by the command itself.
  std::memset(&conf, 0, sizeof conf);
  conf.emCallAddrType = 1;
  conf.wCallRate = 2048;
  std::strcpy(conf.tCalledAlias.atAlias[0].achAlias, "9001");
  // The alias type and the address type set above are separate enumerations; 1 gives emE164 here
  // and emAddrE164 there.
  conf.tCalledAlias.atAlias[0].emType = 1;
  // The count has to go with the entry: the alias array has a fixed size and the count tells how
  // many entries are in use.
  conf.tCalledAlias.byAliasNum = 1;
  std::strcpy(conf.tConfBaseInfo.achConfName, "weekly");
  std::strcpy(conf.tConfBaseInfo.achConfNumber, "0512110001");
  // The first row captures conf by reference and expects its rate, alias, name and number to be
  // taken over unchanged. A null record is answered with 1 here, not with the camera commands'
  // 10200012. Accepting posts its message without bodies and does not check first whether there is
  // a call.
  const CmdRow rows[] = {
      {"created", [&] { return ZrtMt_SetupCreateConf(&conf, 1); }, 0, ev::Ev_MT_BLL_Conf_MakeCall_Cmd,
       {{"mt.TMtCallParam", R"(call_type: emCreate conf_protocol: em323 bcreate_conf: true call_rate: 2048
                              call_addr_type: emAddrE164 called_alias { alias { type: emE164 alias: "9001" } }
                              conf_base_info { conf_name: "weekly" conf_number: "0512110001" })"}},
       1},
      {"no record", [] { return ZrtMt_SetupCreateConf(nullptr, 1); }, 1, ""},
      {"accept without a call still posts", [] { return ZrtMt_AcceptCmd(1); }, 0, ev::Ev_MT_BLL_Conf_AcceptCall_Cmd, {}, 0},
      {"accept, session 2", [] { return ZrtMt_AcceptCmd(2); }, 1, ""},
  };
  RunCmdRows(rows);
}

TEST_F(VcConfCallTest, AnObjectBoundToNoSessionPostsNothing) {
  // Creates the conference object directly and not through a session, so it has no session to post
  // for.
  IMtApiIF* obj = nullptr;
  ASSERT_EQ(CreateVcObject(CLSID_CMtConf, &obj, nullptr), 0u);
  IMtConf* conf = nullptr;
  // QueryInterface hands out a reference of its own beside the one from the creation, so there are
  // two to release at the end.
  ASSERT_EQ(obj->QueryInterface(IID_IMtConf, reinterpret_cast<void**>(&conf), 0), 0u);
  mtlogtest::ErrorLogCapture errors(::testing::TempDir() + "/vc_conf_call_unbound.log");  // the refused posts' lines
  // The arguments are the kind a live session accepts, so the answer 1 comes from the missing
  // session and not from the parameter checks.
  EXPECT_EQ(conf->MakeCallCmd("801", 1024, kSip), 1u);
  EXPECT_EQ(conf->MakeCallByAddrCmd(Addr(1, 0, 0, "801"), 1024, kSip), 1u);
  EXPECT_EQ(conf->AcceptCmd(), 1u);
  // The same holds for commands without an address: they too report the failed post to the caller
  // instead of answering 0.
  EXPECT_EQ(conf->HangupConfCmd(1), 1u);
  ExpectNothingPosted();
  // Gives back the queried interface first and then the created object, one Release for each
  // reference taken above.
  conf->Release();
  obj->Release();
}

}  // namespace vc_conf_call_test
