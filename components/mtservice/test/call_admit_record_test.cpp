// The call records of the call history: what each kind of call writes with
// Ev_MT_RecordInsert_Req and how the record is updated (Ev_MT_RecordModify_Req).

#include <string>

#include <gtest/gtest.h>

#include "call_out_fixture.h"
#include "conf/mtcall.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"
#include "structcontacts.pb.h"
#include "structnet.pb.h"

namespace {

using mtpbtest::Bool;
using callouttest::CallOutFixture;
using callouttest::Connect;
using callouttest::PeerIp;
using svctest::FromText;
using svctest::WriteKey;

// The record of the next record request of that name.
mt::TMTCallRecord NextRecord(CallOutFixture& f, const char* name) {
  auto got = f.Record().Expect(name);
  if (!got.Found() || got.Msg().GetBody<mt::TMTCallRecord>(0) == nullptr) {
    ADD_FAILURE() << "no record in " << name;
    return mt::TMTCallRecord();
  }
  return *got.Msg().GetBody<mt::TMTCallRecord>(0);
}

std::string CreateConfCall(const std::string& confName, const std::string& extraAlias) {
  return "conf_protocol: emrtc call_addr_type: emAddrE164 call_rate: 1024 bcreate_conf: true "
         "conf_base_info { conf_name: \"" + confName + "\" } "
         "called_alias { alias { type: emE164 alias: \"0001\" } " + extraAlias + " }";
}

TEST(CallAdmit, ConferenceCreatingCallRecordsTheNameCutAt128Bytes) {
  struct NameCase {
    const char* name;
    std::string confName;
    std::string describe;
  };
  // "é" takes two bytes: at bytes 127 and 128 it would be cut in two.
  const NameCase cases[] = {
      {"short name", "weekly", "weekly"},
      {"200 characters", std::string(200, 'a'), std::string(128, 'a')},
      {"a character across the limit", std::string(127, 'a') + "\xC3\xA9" + "bc", std::string(127, 'a')},
      {"a character ending at the limit", std::string(126, 'a') + "\xC3\xA9" + "bc",
       std::string(126, 'a') + "\xC3\xA9"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.name);
    CallOutFixture f;
    WriteKey("emMt_Rt_IsRtcRigisted", Bool(true));
    f.Ui().Send(ev::Ev_MT_BLL_Conf_MakeCall_Cmd, FromText<mt::TMtCallParam>(CreateConfCall(c.confName, "")));
    const mt::TMTCallRecord record = NextRecord(f, ev::Ev_MT_RecordInsert_Req);
    EXPECT_EQ(record.describe(), c.describe);
    EXPECT_EQ(record.confmode(), mt::emMCCConf);
    EXPECT_EQ(record.callrecordtype(), mt::emCallOut);
    EXPECT_EQ(record.e164(), "0001");
    EXPECT_EQ(record.rate(), 1024u);
    EXPECT_FALSE(record.has_calltype());
    f.Pa().Expect(ev::Ev_Mtpa_MakeCall_Cmd);
  }
}

// The conference name joins the peer's aliases unless they hold an alias.
TEST(CallAdmit, ConferenceCreatingCallNamesThePeerByTheConferenceName) {
  for (const bool hasAlias : {false, true}) {
    SCOPED_TRACE(hasAlias ? "aliases hold an alias" : "number only");
    CallOutFixture f;
    WriteKey("emMt_Rt_IsRtcRigisted", Bool(true));
    f.Ui().Send(ev::Ev_MT_BLL_Conf_MakeCall_Cmd,
                FromText<mt::TMtCallParam>(
                    CreateConfCall("weekly", hasAlias ? "alias { type: emAlias alias: \"room\" }" : "")));
    auto link = f.Ui().Expect(ev::Ev_MT_BLL_Conf_CallLinkState_Ntf);
    ASSERT_TRUE(link.Found());
    const auto& aliases = link.Msg().GetBody<mt::TMtCallLinkSate>(0)->peer_alias();
    ASSERT_EQ(aliases.alias_size(), 2);
    EXPECT_EQ(aliases.alias(1).type(), mt::emAlias);
    EXPECT_EQ(aliases.alias(1).alias(), hasAlias ? "room" : "weekly");
    EXPECT_EQ(link.Msg().GetBody<mt::TMtCallLinkSate>(0)->calling_type(), mt::emCreateConf);
  }
}

TEST(CallAdmit, PointToPointRecordDescribesTheCallByWhatWasDialled) {
  struct DialCase {
    const char* name;
    std::string call;
    const char* describe;
    const char* h323id;
    const char* e164;
    const char* ip;
  };
  const DialCase cases[] = {
      {"by alias", "conf_protocol: em323 call_addr_type: emAddrAlias called_alias { alias { type: emAlias alias: "
                   "\"room\" } alias { type: emE164 alias: \"1\" } alias { type: emE164 alias: \"2\" } }",
       "room", "room", "2", "0.0.0.0"},
      {"by number", "conf_protocol: emrtc call_addr_type: emAddrE164 called_alias { alias { type: emE164 alias: "
                    "\"5678\" } }",
       "5678", "", "5678", "0.0.0.0"},
      {"by ipv4 address", "conf_protocol: emsip call_addr_type: emAddrIP called_addr { ip: " +
                              std::to_string(PeerIp("192.0.2.44")) + " }",
       "192.0.2.44", "", "", "192.0.2.44"},
      {"by ipv6 address", "conf_protocol: emsip call_addr_type: emAddrIP called_addr { ip_type: emIpV6 ip_v6: "
                          "\"2001:db8::44\" }",
       "2001:db8::44", "", "", "2001:db8::44"},
  };
  for (const DialCase& c : cases) {
    SCOPED_TRACE(c.name);
    CallOutFixture f;
    f.Ui().Send(ev::Ev_MT_BLL_Conf_MakeCall_Cmd, FromText<mt::TMtCallParam>(c.call));
    const mt::TMTCallRecord record = NextRecord(f, ev::Ev_MT_RecordInsert_Req);
    EXPECT_EQ(record.describe(), c.describe);
    EXPECT_EQ(record.h323id(), c.h323id);
    EXPECT_EQ(record.e164(), c.e164);
    EXPECT_EQ(record.ip(), c.ip);
    EXPECT_EQ(record.confmode(), mt::emP2PConf);
    EXPECT_EQ(record.calltype(), mt::emVideo);
  }
}

// When the call connects, the record takes the peer's address in its own
// family: an IPv6 peer is not written as an IPv4 text.
TEST(CallAdmit, ConnectedPeerUpdatesTheRecordInItsAddressFamily) {
  struct PeerCase {
    const char* name;
    std::string connected;
    const char* ip;
  };
  const PeerCase cases[] = {
      {"ipv4 peer", "endpoint_type: emEndpointTypeMT called_addr { ip: " + std::to_string(PeerIp("192.0.2.44")) + " }",
       "192.0.2.44"},
      {"ipv6 peer", "endpoint_type: emEndpointTypeMT called_addr { ip_type: emIpV6 ip_v6: \"2001:db8::44\" }",
       "2001:db8::44"},
  };
  for (const PeerCase& c : cases) {
    SCOPED_TRACE(c.name);
    CallOutFixture f;
    callouttest::PlaceSipCall(f);
    Connect(f, c.connected + " called_alias { alias { type: emAlias alias: \"peer\" } }");
    const mt::TMTCallRecord record = NextRecord(f, ev::Ev_MT_RecordModify_Req);
    EXPECT_EQ(record.ip(), c.ip);
    EXPECT_EQ(record.confmode(), mt::emP2PConf);
    EXPECT_EQ(record.h323id(), "peer");
  }
}

TEST(CallAdmit, IncomingCallRecordComesThroughTheServerOrFromThePeer) {
  struct InCase {
    const char* name;
    std::string call;
    bool viaCsu;
    const char* ip;
    const char* describe;
    int confmode;
  };
  const std::string caller = "calling_addr { ip: " + std::to_string(PeerIp("192.0.2.7")) + " }";
  const InCase cases[] = {
      {"a terminal by number", "endpoint_type: emEndpointTypeMT " + caller +
                                   " calling_alias { alias { type: emE164 alias: \"7001\" } }",
       false, "192.0.2.7", "7001", mt::emP2PConf},
      {"a terminal by name", "endpoint_type: emEndpointTypeMT " + caller +
                                 " calling_alias { alias { type: emE164 alias: \"7001\" } alias { type: emAlias "
                                 "alias: \"desk\" } }",
       false, "192.0.2.7", "desk", mt::emP2PConf},
      {"a terminal through the call server", "endpoint_type: emEndpointTypeMT " + caller +
                                                 " calling_alias { alias { type: emE164 alias: \"7001\" } }",
       true, "", "7001", mt::emP2PConf},
      {"an mcu", "endpoint_type: emEndpointTypeMCU " + caller, false, "192.0.2.7", "192.0.2.7", mt::emMCCConf},
      {"an unknown endpoint", caller, false, "192.0.2.7", "192.0.2.7", mt::emConfNone},
      {"over ipv6", "endpoint_type: emEndpointTypeMT called_addr { ip_type: emIpV6 } calling_addr { ip_type: emIpV6 "
                    "ip_v6: \"2001:db8::7\" }",
       false, "2001:db8::7", "2001:db8::7", mt::emP2PConf},
  };
  for (const InCase& c : cases) {
    SCOPED_TRACE(c.name);
    CallOutFixture f;
    if (c.viaCsu) {
      mt::TMtCSUAddr csu;
      csu.set_is_enable(true);
      csu.set_ip(PeerIp("192.0.2.7"));
      WriteKey("emMt_Cfg_CSU", csu);
    }
    f.Pa().Send(ev::Ev_Mtpa_CallMissed_Ntf,
                FromText<mt::TMtCallParam>("conf_protocol: emsip call_rate: 768 " + c.call));
    const mt::TMTCallRecord record = NextRecord(f, ev::Ev_MT_RecordInsert_Req);
    EXPECT_EQ(record.callrecordtype(), mt::emMissed);
    EXPECT_EQ(record.rate(), 768u);
    EXPECT_EQ(record.ip(), c.ip);
    EXPECT_EQ(record.describe(), c.describe);
    EXPECT_EQ(static_cast<int>(record.confmode()), c.confmode);
    EXPECT_EQ(record.has_addrtype(), c.viaCsu);
  }
}

// The join and conference records are written by the conference steps; the
// service's task is idle while the test thread calls the builders.
TEST(CallAdmit, JoinAndConferenceRecordsTakeTheConferenceData) {
  CallOutFixture f;
  callouttest::CallControl().m_wCallbitrate = 2048;
  struct JoinCase {
    const char* name;
    const char* join;
    int calltype;
    const char* phone;
    const char* describe;
  };
  const JoinCase cases[] = {
      {"dialled in by phone", "is_dial: true dial_num: \"555\" conf_e164: \"0009\" conf_name: \"weekly\"", mt::emAudio,
       "555", "weekly"},
      {"joined with video", "conf_e164: \"0009\" conf_name: \"weekly\"", mt::emVideo, "", "weekly"},
      {"a conference without a name", "conf_e164: \"0009\"", mt::emVideo, "", "0009"},
  };
  for (const JoinCase& c : cases) {
    SCOPED_TRACE(c.name);
    callouttest::CallControl().InsertJoinConfCallRecord(FromText<mt::TMtJoinConfParam>(c.join));
    const mt::TMTCallRecord record = NextRecord(f, ev::Ev_MT_RecordInsert_Req);
    EXPECT_EQ(static_cast<int>(record.calltype()), c.calltype);
    EXPECT_EQ(record.phonenumber(), c.phone);
    EXPECT_EQ(record.describe(), c.describe);
    EXPECT_EQ(record.e164(), "0009");
    EXPECT_EQ(record.rate(), 2048u);
    EXPECT_EQ(record.confmode(), mt::emMCCConf);
    EXPECT_EQ(record.SerializeAsString(), callouttest::CallControl().m_tCallRecord.SerializeAsString());  // the kept copy
  }
  callouttest::CallControl().InsertConfCallRecord(
      FromText<mt::TMtCreateConfParam>("conf_bitrate: 4096 conf_name: \"" + std::string(150, 'n') + "\""));
  const mt::TMTCallRecord record = NextRecord(f, ev::Ev_MT_RecordInsert_Req);
  EXPECT_EQ(record.describe(), std::string(128, 'n'));
  EXPECT_EQ(record.rate(), 4096u);
  EXPECT_EQ(record.addrtype(), mt::emAddrE164);
}

}  // namespace
