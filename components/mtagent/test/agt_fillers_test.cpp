// The NMS records filled from schema records and the data store: every
// field each filler writes (and those it leaves), the registration
// addresses by registration, the port block's reads that fail, the lists'
// caps, names cut without splitting a UTF-8 character, and the RTC
// resolution rule of the channel tables.

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "agent/agent_handler.h"
#include "agent/agt_fillers.h"
#include "agent_fixture.h"
#include "mtpbtest/records.h"
#include "nms/agt_records.h"
#include "nms/agt_report_records.h"
#include "structagent.pb.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"
#include "structdevice.pb.h"

namespace agt_fillers_test {

using agenttest::AdapterKind;
using agenttest::AgentFixture;
using agenttest::AgentOptions;

// A fixed text field as a string (up to its first NUL, or all of it).
template <size_t N>
std::string AgtFlText(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

// Fills a text field with "prev" (the rest zero): the mark of a field that
// was not written.
template <size_t N>
void AgtFlMark(char (&field)[N]) {
  std::memset(field, 0, N);
  std::memcpy(field, "prev", 5);
}

void AgtFlMarkDevice(TAgtDevice& dev) {
  AgtFlMark(dev.m_achId);
  AgtFlMark(dev.m_achName);
  AgtFlMark(dev.m_achType);
  AgtFlMark(dev.m_achSN);
  AgtFlMark(dev.m_achVersion);
  AgtFlMark(dev.m_achVersionEqp);
  dev.m_nStatus = 9;
}

// A zeroed list (as the agent hands it over) whose entries all hold the mark.
TAgtDeviceList AgtFlMarkedList() {
  TAgtDeviceList list{};
  for (TAgtDevice& dev : list.m_atDevice) AgtFlMarkDevice(dev);
  return list;
}

mt::TU16 AgtFlU16(uint32_t v) {
  mt::TU16 r;
  r.set_value(v);
  return r;
}

class AgtFillersTest : public ::testing::Test {
 protected:
  // The ERROR records logged so far that no earlier call of this returned.
  std::string NewErrors() {
    const std::string all = fx_.Log().Errors();
    std::string added = all.substr(seenErrors_);
    seenErrors_ = all.size();
    return added;
  }

  AgentFixture fx_{AgentOptions{.adapter = AdapterKind::kFake}};
  size_t seenErrors_ = 0;
};

// ---- the login configuration

TEST_F(AgtFillersTest, LoginFillsTheNmsAddressAndTheIdentityOfTheRegistration) {
  mt::TMtNMSAddr nms;
  nms.set_port(5000);
  AgentFixture::Write("emMt_Cfg_NMS", nms);
  const mt::TNMSLogInCfg cfg = fx_.LoginCfg();

  TAgtNmsAddr addr{};
  TAgtDevRegInfo reg{};
  std::memset(reg.m_achSipAddr, 'x', sizeof reg.m_achSipAddr);
  std::memset(reg.m_achGkAddr, 'x', sizeof reg.m_achGkAddr);
  AgtFlMark(reg.m_achSipLinkProtocol);
  AgtFlMark(reg.m_achSN);
  CMtAgentMsgHandler::SetAgentLoginMtInfo(addr, reg, cfg);

  EXPECT_EQ(addr.m_dwNmsIp, inet_addr("127.0.0.1")) << "the address as the configuration holds it";
  EXPECT_EQ(addr.m_bIpv6, 0u);
  EXPECT_EQ(AgtFlText(addr.m_achNmsIpv6), "");
  EXPECT_EQ(addr.m_dwNmsPort, 5000u) << "the configured NMS port, not the login's";

  EXPECT_EQ(AgtFlText(reg.m_achDevType), "ORB for Windows");
  EXPECT_EQ(AgtFlText(reg.m_achDevId), "dev-1");
  EXPECT_EQ(AgtFlText(reg.m_achLocalIp), "192.0.2.10");
  EXPECT_EQ(AgtFlText(reg.m_achDns), "192.0.2.53");
  EXPECT_EQ(AgtFlText(reg.m_achGateway), "192.0.2.1");
  EXPECT_EQ(AgtFlText(reg.m_achApsDomain), "aps.example.org");
  EXPECT_EQ(AgtFlText(reg.m_achApsIp), "10.1.2.3");
  EXPECT_EQ(AgtFlText(reg.m_achDevVer), "5.0.1.2");
  EXPECT_EQ(AgtFlText(reg.m_achDevName), "meeting room");
  EXPECT_EQ(AgtFlText(reg.m_achOem), "oem-a");
  EXPECT_EQ(AgtFlText(reg.m_achOs), "Linux");
  EXPECT_EQ(reg.m_byCpuNum, 4);
  EXPECT_EQ(AgtFlText(reg.m_achCpuType), "x86_64");
  EXPECT_EQ(reg.m_dwCpuFreq, 2400u);
  EXPECT_EQ(reg.m_dwMemory, 8192u);
  const char zeros[kAgtAddrLen] = {};
  EXPECT_EQ(std::memcmp(reg.m_achSipAddr, zeros, sizeof zeros), 0) << "sip_addr cleared";
  EXPECT_EQ(std::memcmp(reg.m_achGkAddr, zeros, sizeof zeros), 0) << "gk_addr cleared";
  EXPECT_EQ(AgtFlText(reg.m_achSipLinkProtocol), "prev") << "the handler's field";
  EXPECT_EQ(AgtFlText(reg.m_achSN), "prev") << "the handler's field";
  EXPECT_EQ(reg.m_tCameras.m_byCount, 0);

  EXPECT_EQ(fx_.Log().Count("[CMtAgentMsgHandler::SetAgentLoginMtInfo]hw_info["), 1u);
  EXPECT_EQ(fx_.Log().Count("os: \"Linux\""), 1u) << fx_.Log().Text();
}

TEST_F(AgtFillersTest, LoginServerAddressAndPortCases) {
  struct Row {
    const char* name;
    std::function<void(mt::TNMSLogInCfg&)> edit;
    bool storePort;
    uint32_t port;         // stored in emMt_Cfg_NMS
    uint32_t wantIp;
    std::string wantIpv6;
    uint32_t wantFlag;
    uint32_t wantPort;
    const char* console;   // part of the console print, nullptr for none
  };
  const std::string longIpv6(200, 'a');
  const std::vector<Row> rows = {
      {"no server address, no NMS address stored", [](mt::TNMSLogInCfg& c) { c.clear_server_addr(); }, false, 0, 0, "",
       0, 1727, nullptr},
      {"IPv4, port 0", [](mt::TNMSLogInCfg& c) { c.mutable_server_addr()->set_ip(inet_addr("10.1.2.3")); }, true, 0,
       inet_addr("10.1.2.3"), "", 0, 1727, nullptr},
      {"IPv6 text",
       [](mt::TNMSLogInCfg& c) {
         c.mutable_server_addr()->set_ip_type(mt::emIpV6);
         c.mutable_server_addr()->set_ip_v6("2001:db8::7");
       },
       true, 4000, 0, "2001:db8::7", 1, 4000, nullptr},
      {"IPv6 without a text",
       [](mt::TNMSLogInCfg& c) {
         c.mutable_server_addr()->set_ip_type(mt::emIpV6);
         c.mutable_server_addr()->clear_ip_v6();
       },
       true, 65535, 0, "", 1, 65535, "SAFE_MEMCPY Invalid Param(pDst:"},
      {"IPv6 text longer than the field",
       [&](mt::TNMSLogInCfg& c) {
         c.mutable_server_addr()->set_ip_type(mt::emIpV6);
         c.mutable_server_addr()->set_ip_v6(longIpv6);
       },
       true, 1, 0, std::string(128, 'a'), 1, 1, nullptr},
  };
  for (const Row& row : rows) {
    if (row.storePort) {
      mt::TMtNMSAddr nms;
      nms.set_port(row.port);
      AgentFixture::Write("emMt_Cfg_NMS", nms);
    }
    mt::TNMSLogInCfg cfg = fx_.LoginCfg();
    row.edit(cfg);
    TAgtNmsAddr addr{};
    TAgtDevRegInfo reg{};
    ::testing::internal::CaptureStdout();
    CMtAgentMsgHandler::SetAgentLoginMtInfo(addr, reg, cfg);
    const std::string console = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(addr.m_dwNmsIp, row.wantIp) << row.name;
    EXPECT_EQ(AgtFlText(addr.m_achNmsIpv6), row.wantIpv6) << row.name;
    EXPECT_EQ(addr.m_achNmsIpv6[kAgtAddrLen - 1], '\0') << row.name;
    EXPECT_EQ(addr.m_bIpv6, row.wantFlag) << row.name;
    EXPECT_EQ(addr.m_dwNmsPort, row.wantPort) << row.name;
    if (row.console != nullptr) {
      EXPECT_NE(console.find(row.console), std::string::npos) << row.name << ": " << console;
    } else {
      EXPECT_EQ(console.find("SAFE_MEMCPY"), std::string::npos) << row.name << ": " << console;
    }
  }
  EXPECT_EQ(NewErrors(), "");
}

TEST_F(AgtFillersTest, LoginTextsAreCutToTheirFieldsAndAnUnknownModelLeavesTheTypeEmpty) {
  mt::TNMSLogInCfg cfg = fx_.LoginCfg();
  cfg.set_model(static_cast<mt::EmMtModel>(52));
  cfg.set_dev_id(std::string(300, 'd'));
  cfg.mutable_net_info()->set_ip(std::string(200, 'i'));
  cfg.mutable_net_info()->set_dns(std::string(40, 'n'));
  cfg.mutable_net_info()->set_gateway(std::string(17, 'g'));
  cfg.mutable_aps_addr()->set_domain(std::string(129, 'a'));
  cfg.set_oem(std::string(128, 'o'));
  cfg.mutable_hw_info()->set_cpu_type(std::string(500, 'c'));
  cfg.mutable_hw_info()->set_cpu_num(0x1FF);
  cfg.mutable_aps_addr()->set_aps_login_ip(0xFFFFFFFFu);

  TAgtNmsAddr addr{};
  TAgtDevRegInfo reg{};
  fx_.Log().ExpectError("[AGENT::ModelMt2Nms] can not find [emOrbIPad_s]");
  CMtAgentMsgHandler::SetAgentLoginMtInfo(addr, reg, cfg);
  EXPECT_NE(NewErrors().find("[AGENT::ModelMt2Nms] can not find [emOrbIPad_s]"), std::string::npos);

  struct Row {
    const char* name;
    std::string have;
    std::string want;
  };
  const std::vector<Row> rows = {
      {"devtype", AgtFlText(reg.m_achDevType), ""},
      {"devid", AgtFlText(reg.m_achDevId), std::string(128, 'd')},
      {"ip", AgtFlText(reg.m_achLocalIp), std::string(128, 'i')},
      {"dns", AgtFlText(reg.m_achDns), std::string(16, 'n')},
      {"gateway", AgtFlText(reg.m_achGateway), std::string(16, 'g')},
      {"aps domain", AgtFlText(reg.m_achApsDomain), std::string(128, 'a')},
      {"aps ip", AgtFlText(reg.m_achApsIp), "255.255.255.255"},
      {"oem", AgtFlText(reg.m_achOem), std::string(128, 'o')},
      {"cpu type", AgtFlText(reg.m_achCpuType), std::string(128, 'c')},
  };
  for (const Row& row : rows) EXPECT_EQ(row.have, row.want) << row.name;
  EXPECT_EQ(reg.m_byCpuNum, 0xFF) << "the low 8 bits";
  EXPECT_EQ(reg.m_achSipLinkProtocol[0], '\0') << "the gateway's cut leaves its neighbour alone";
}

// ---- addresses and server states

TEST_F(AgtFillersTest, RegistrationAddressesFollowWhatIsRegisteredAndHow) {
  mt::TMtSipSvrAddr sip;
  sip.set_ip(inet_addr("10.0.0.5"));
  AgentFixture::Write("emMt_Cfg_SipSvr", sip);
  mt::TMtCSUAddr csu;
  csu.set_ip(inet_addr("10.0.0.6"));
  AgentFixture::Write("emMt_Cfg_CSU", csu);
  mt::TMtCSUAddr gk;
  gk.set_ip(inet_addr("10.0.0.8"));
  AgentFixture::Write("emMt_Cfg_GK", gk);

  struct Row {
    const char* name;
    bool store;  // false: none of the flags is stored
    bool sipReg;
    bool gkReg;
    bool platform;
    bool proxy;
    const char* wantSip;
    const char* wantGk;
  };
  const std::vector<Row> rows = {
      {"no flags stored", false, false, false, false, false, "prev", "prev"},
      {"nothing registered", true, false, false, true, true, "prev", "prev"},
      {"SIP registered", true, true, false, false, false, "10.0.0.5", "prev"},
      {"gatekeeper", true, false, true, false, false, "prev", "10.0.0.8"},
      {"gatekeeper through the proxy", true, false, true, false, true, "prev", "10.0.0.7"},
      {"platform, proxy enabled", true, false, true, true, true, "prev", "10.0.0.6"},
      {"platform, proxy disabled", true, false, true, true, false, "prev", "10.0.0.6"},
      {"both registered", true, true, true, false, false, "10.0.0.5", "10.0.0.8"},
  };
  for (const Row& row : rows) {
    if (row.store) {
      AgentFixture::Write("emMt_Rt_IsSipRigisted", mtpbtest::Bool(row.sipReg));
      AgentFixture::Write("emMt_Rt_IsGkRigisted", mtpbtest::Bool(row.gkReg));
      AgentFixture::Write("emMt_Cfg_LoginPlatformSrv", mtpbtest::Bool(row.platform));
      mt::TMtH323PxyCfg pxy;
      pxy.set_is_enable(row.proxy);
      pxy.set_srv_ip(inet_addr("10.0.0.7"));
      AgentFixture::Write("emMt_Cfg_H323Pxy", pxy);
    }
    // Both records the agent fills them into.
    TAgtPfmInfo pfm{};
    AgtFlMark(pfm.m_achSipAddr);
    AgtFlMark(pfm.m_achGkAddr);
    AgtFillRegAddrs(pfm.m_achSipAddr, pfm.m_achGkAddr);
    EXPECT_EQ(AgtFlText(pfm.m_achSipAddr), row.wantSip) << row.name;
    EXPECT_EQ(AgtFlText(pfm.m_achGkAddr), row.wantGk) << row.name;
    TAgtDevRegInfo reg{};
    AgtFlMark(reg.m_achSipAddr);
    AgtFlMark(reg.m_achGkAddr);
    AgtFillRegAddrs(reg.m_achSipAddr, reg.m_achGkAddr);
    EXPECT_EQ(AgtFlText(reg.m_achSipAddr), row.wantSip) << row.name;
    EXPECT_EQ(AgtFlText(reg.m_achGkAddr), row.wantGk) << row.name;
  }
}

TEST_F(AgtFillersTest, ServerStateHoldsTheNmsTypeNameAndTheAddress) {
  struct Row {
    uint32_t type;
    std::string ip;
    const char* wantType;
    std::string wantIp;
  };
  const std::vector<Row> rows = {
      {mt::emSIP, "10.0.0.1", "PAS", "10.0.0.1"},
      {mt::emNTS, "10.0.0.2", "NDS", "10.0.0.2"},
      {mt::emWebRtc, "rtc.example.org", "PAS", "rtc.example.org"},
      {mt::emAPS, std::string(100, '9'), "APS", std::string(64, '9')},
      {mt::emCsv, "10.0.0.3", "", "10.0.0.3"},
  };
  for (const Row& row : rows) {
    mt::TServerInfo info;
    info.set_svr_type(static_cast<mt::EmServerType>(row.type));
    info.set_svr_ip(row.ip);
    TAgtSrvState state{};
    AgtFillSrvState(state, info);
    EXPECT_EQ(AgtFlText(state.m_achSrvType), row.wantType) << row.type;
    EXPECT_EQ(AgtFlText(state.m_achIp), row.wantIp) << row.type;
  }
}

// ---- the port block and the network options

TEST_F(AgtFillersTest, PortBlockFromTheConfigurationAndTheH323PortsOnlyWhenStored) {
  TAgtPfmInfo pfm{};
  pfm.m_nAntiInterception = 7;
  pfm.m_nRandomPort = 7;
  pfm.m_wTcpPortStart = 7;
  pfm.m_wUdpPortStart = 7;
  pfm.m_nPortMultiplexing = 7;
  pfm.m_dwH225Port = 11;
  pfm.m_dwH245PortStart = 22;
  pfm.m_dwH245PortEnd = 33;
  AgtFillPortInfo(pfm);
  EXPECT_EQ(pfm.m_nAntiInterception, 0) << "nothing stored";
  EXPECT_EQ(pfm.m_nRandomPort, 0) << "nothing stored";
  EXPECT_EQ(pfm.m_wTcpPortStart, 0) << "nothing stored";
  EXPECT_EQ(pfm.m_wUdpPortStart, 0) << "nothing stored";
  EXPECT_EQ(pfm.m_nPortMultiplexing, 0) << "nothing stored";
  EXPECT_EQ(pfm.m_dwH225Port, 11u) << "kept: the key cannot be read";
  EXPECT_EQ(pfm.m_dwH245PortStart, 22u) << "kept: the key cannot be read";
  EXPECT_EQ(pfm.m_dwH245PortEnd, 33u) << "kept: the key cannot be read";
  EXPECT_EQ(pfm.m_dwSipPort, 5060u);

  mt::TMtForceSetH323Stack force;
  force.set_enable(true);
  AgentFixture::Write("emMt_Cfg_TForceSet323Stack", force);
  mt::TMTPortCfg ports;
  ports.set_is_used(true);
  ports.set_tcp_base_port(0x1C350);  // 50000 in the low 16 bits
  ports.set_udp_base_port(60000);
  AgentFixture::Write("emMt_Cfg_Port", ports);
  AgentFixture::Write("emMt_Cfg_TRtpSamePort", mtpbtest::Bool(true));
  AgentFixture::Write("emMt_Rt_H323CallingPort", AgtFlU16(1720));
  AgentFixture::Write("emMt_Rt_H323TcpBasePort", AgtFlU16(5000));
  AgentFixture::Write("emMt_Rt_H323TcpEndPort", AgtFlU16(5999));
  mt::TMtSipSvrAddr sip;
  sip.set_port(5070);
  sip.set_host_port(5080);
  AgentFixture::Write("emMt_Cfg_SipSvr", sip);
  AgtFillPortInfo(pfm);
  EXPECT_EQ(pfm.m_nAntiInterception, 1);
  EXPECT_EQ(pfm.m_nRandomPort, 1);
  EXPECT_EQ(pfm.m_wTcpPortStart, 50000);
  EXPECT_EQ(pfm.m_wUdpPortStart, 60000);
  EXPECT_EQ(pfm.m_nPortMultiplexing, 1);
  EXPECT_EQ(pfm.m_dwH225Port, 1720u);
  EXPECT_EQ(pfm.m_dwH245PortStart, 5000u);
  EXPECT_EQ(pfm.m_dwH245PortEnd, 5999u);
  EXPECT_EQ(pfm.m_dwSipPort, 5060u) << "whatever the configuration";
}

TEST_F(AgtFillersTest, NetworkOptionsFromTheConfiguration) {
  struct Row {
    const char* name;
    bool store;
    bool resend;
    bool audioFirst;
    bool fec;
    bool adaptive;
  };
  const std::vector<Row> rows = {
      {"nothing stored", false, false, false, false, false},
      {"all on", true, true, true, true, true},
      {"resend and FEC", true, true, false, true, false},
      {"audio first and adaptive", true, false, true, false, true},
  };
  for (const Row& row : rows) {
    if (row.store) {
      mt::TPrsParam prs;
      prs.set_enable(row.resend);
      AgentFixture::Write("emMt_Cfg_LostPktResend", prs);
      AgentFixture::Write("emMt_Cfg_AudioPrecedence", mtpbtest::Bool(row.audioFirst));
      mt::TMTFecInfo fec;
      fec.set_is_enable(row.fec);
      AgentFixture::Write("emMt_Cfg_FEC", fec);
      AgentFixture::Write("emMt_Cfg_LoadAdaptiveVideo", mtpbtest::Bool(row.adaptive));
    }
    TAgtNetworkCfg cfg{7, 7, 7, 7};
    AgtFillNetworkCfg(cfg);
    EXPECT_EQ(cfg.m_bPktLossResend, row.resend ? 1u : 0u) << row.name;
    EXPECT_EQ(cfg.m_bAudioFirst, row.audioFirst ? 1u : 0u) << row.name;
    EXPECT_EQ(cfg.m_bFec, row.fec ? 1u : 0u) << row.name;
    EXPECT_EQ(cfg.m_bDecodePayloadAuto, row.adaptive ? 1u : 0u) << row.name;
  }
}

// ---- device lists

// The four list fillers on one schema entry of id "I", name "N", type "T",
// serial "S", version "V", equipment version "E" (where the record has
// them) and the given status.
using AgtFlListFill = std::function<void(TAgtDeviceList&, size_t entries, uint32_t status)>;

// A camera or microphone entry: the same fields in both schemas.
template <typename Entry>
void AgtFlDevice(Entry* e, size_t i, uint32_t status) {
  e->set_id(i == 0 ? "I" : "I" + std::to_string(i));
  e->set_name("N");
  e->set_type("T");
  e->set_sn("S");
  e->set_ver("V");
  e->set_ver_eqp("E");
  e->set_status(status != 0);
}

void AgtFlCameras(TAgtDeviceList& list, size_t n, uint32_t status) {
  mt::TMTAgentCameraInfolist in;
  for (size_t i = 0; i < n; ++i) AgtFlDevice(in.add_camera(), i, status);
  AgtFillCameraList(list, in);
}

void AgtFlMicrophones(TAgtDeviceList& list, size_t n, uint32_t status) {
  mt::TMTAgentMicrophoneList in;
  for (size_t i = 0; i < n; ++i) AgtFlDevice(in.add_micinfo(), i, status);
  AgtFillMicrophoneList(list, in);
}

void AgtFlVantors(TAgtDeviceList& list, size_t n, uint32_t status) {
  mt::TVantorCameraInfolist in;
  for (size_t i = 0; i < n; ++i) {
    mt::TVantorCameraInfo* e = in.add_vantor();
    e->set_id(i == 0 ? "I" : "I" + std::to_string(i));
    e->set_type("T");
    e->set_sn("S");
    e->set_ver("V");
    e->set_status(static_cast<mt::EmVantorCameraStatus>(status));
  }
  AgtFillVantorCameraList(list, in);
}

void AgtFlMicInfos(TAgtDeviceList& list, size_t n, uint32_t status) {
  mt::TMicrophoneList in;
  for (size_t i = 0; i < n; ++i) {
    mt::TMicrophoneInfo* e = in.add_micinfo();
    e->set_micid(static_cast<uint32_t>(i == 0 ? 4000000000u : i));
    e->set_mictype("T");
    e->set_version("V");
    e->set_state(status);
  }
  AgtFillMicInfoList(list, in);
}

TEST_F(AgtFillersTest, DeviceEntriesTakeTheFieldsEachListMapsAndLeaveTheRest) {
  struct Row {
    const char* name;
    AgtFlListFill fill;
    uint32_t status;
    // id, name, type, SN, version, version_eqp, status
    const char* want[6];
    int32_t wantStatus;
  };
  const std::vector<Row> rows = {
      {"camera", &AgtFlCameras, 1, {"I", "N", "T", "S", "V", "E"}, 1},
      {"camera off", &AgtFlCameras, 0, {"I", "N", "T", "S", "V", "E"}, 0},
      {"microphone: type, version and version_eqp turn round", &AgtFlMicrophones, 1, {"I", "N", "V", "S", "E", "T"}, 1},
      {"microphone off", &AgtFlMicrophones, 0, {"I", "N", "V", "S", "E", "T"}, 0},
      {"vantor camera open", &AgtFlVantors, mt::emCameraOpen, {"I", "prev", "T", "S", "V", "prev"}, 1},
      {"vantor camera closed", &AgtFlVantors, mt::emCameraClose, {"I", "prev", "T", "S", "V", "prev"}, 0},
      {"microphone info, state 1", &AgtFlMicInfos, 1, {"4000000000", "prev", "T", "prev", "V", "prev"}, 1},
      {"microphone info, state 0", &AgtFlMicInfos, 0, {"4000000000", "prev", "T", "prev", "V", "prev"}, 0},
      {"microphone info, state 2", &AgtFlMicInfos, 2, {"4000000000", "prev", "T", "prev", "V", "prev"}, 0},
  };
  for (const Row& row : rows) {
    TAgtDeviceList list = AgtFlMarkedList();
    row.fill(list, 1, row.status);
    ASSERT_EQ(list.m_byCount, 1) << row.name;
    const TAgtDevice& dev = list.m_atDevice[0];
    const std::string have[6] = {AgtFlText(dev.m_achId),      AgtFlText(dev.m_achName),
                                 AgtFlText(dev.m_achType),    AgtFlText(dev.m_achSN),
                                 AgtFlText(dev.m_achVersion), AgtFlText(dev.m_achVersionEqp)};
    const char* const fields[6] = {"id", "name", "type", "SN", "version", "version_eqp"};
    for (int f = 0; f < 6; ++f) EXPECT_EQ(have[f], row.want[f]) << row.name << ": " << fields[f];
    EXPECT_EQ(dev.m_nStatus, row.wantStatus) << row.name;
    EXPECT_EQ(AgtFlText(list.m_atDevice[1].m_achId), "prev") << row.name << ": the next entry";
  }
}

TEST_F(AgtFillersTest, DeviceListsTakeAtMostFiveEntries) {
  struct Row {
    const char* name;
    AgtFlListFill fill;
  };
  const std::vector<Row> fillers = {
      {"camera", &AgtFlCameras},
      {"microphone", &AgtFlMicrophones},
      {"vantor camera", &AgtFlVantors},
      {"microphone info", &AgtFlMicInfos},
  };
  const size_t sizes[] = {0, 1, 4, 5, 7};
  for (const Row& row : fillers) {
    for (size_t n : sizes) {
      TAgtDeviceList list = AgtFlMarkedList();
      row.fill(list, n, 1);
      const size_t want = n < 5 ? n : 5;
      EXPECT_EQ(list.m_byCount, want) << row.name << " x" << n;
      for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(list.m_atDevice[i].m_nStatus, i < want ? 1 : 9) << row.name << " x" << n << ", entry " << i;
      }
    }
  }
}

TEST_F(AgtFillersTest, DeviceNamesAreCutWithoutSplittingACharacter) {
  std::string han;
  for (int i = 0; i < 200; ++i) han += "\xE4\xB8\xAD";
  std::string accents;
  for (int i = 0; i < 100; ++i) accents += "\xC3\xA9";
  struct Row {
    const char* name;
    std::string in;
    std::string want;
  };
  const std::vector<Row> rows = {
      {"200 three-byte characters: 42 of them", han, han.substr(0, 126)},
      {"100 two-byte characters: 64 of them", accents, accents.substr(0, 128)},
      {"128 ASCII bytes fit", std::string(128, 'n'), std::string(128, 'n')},
      {"129 ASCII bytes: 128", std::string(129, 'n'), std::string(128, 'n')},
      {"a four-byte character ends the name", "ab\xF0\x9F\x98\x80" "cd", "ab"},
      {"a continuation byte ends the name", "ab\x80" "cd", "ab"},
      {"a two-byte character at the end", "x\xC3\xA9", "x\xC3\xA9"},
  };
  for (const Row& row : rows) {
    const std::string camLine = "[CMtAgentMsgHandler::GetVideoFormtName] camera name [" + row.want + "]";
    const size_t camLines = fx_.Log().Count(camLine);
    mt::TMTAgentCameraInfolist cams;
    cams.add_camera()->set_name(row.in);
    TAgtDeviceList camList{};
    AgtFillCameraList(camList, cams);
    EXPECT_EQ(AgtFlText(camList.m_atDevice[0].m_achName), row.want) << "camera: " << row.name;
    EXPECT_EQ(fx_.Log().Count(camLine), camLines + 1) << "camera: " << row.name;

    const std::string micLine = "[CMtAgentMsgHandler::GetVideoFormtName] mic name [" + row.want + "]";
    const size_t micLines = fx_.Log().Count(micLine);
    mt::TMTAgentMicrophoneList mics;
    mics.add_micinfo()->set_name(row.in);
    TAgtDeviceList micList{};
    AgtFillMicrophoneList(micList, mics);
    EXPECT_EQ(AgtFlText(micList.m_atDevice[0].m_achName), row.want) << "microphone: " << row.name;
    EXPECT_EQ(fx_.Log().Count(micLine), micLines + 1) << "microphone: " << row.name;
  }
}

TEST_F(AgtFillersTest, DeviceEntryTextsAreCutToTheirFields) {
  mt::TMTAgentCameraInfolist cams;
  mt::TMTAgentCameraInfo* cam = cams.add_camera();
  cam->set_id(std::string(100, 'i'));
  cam->set_type(std::string(40, 't'));
  cam->set_sn(std::string(65, 's'));
  cam->set_ver(std::string(64, 'v'));
  cam->set_ver_eqp(std::string(1000, 'e'));
  TAgtDeviceList list{};
  AgtFillCameraList(list, cams);
  const TAgtDevice& dev = list.m_atDevice[0];
  EXPECT_EQ(AgtFlText(dev.m_achId), std::string(64, 'i'));
  EXPECT_EQ(AgtFlText(dev.m_achType), std::string(32, 't'));
  EXPECT_EQ(AgtFlText(dev.m_achSN), std::string(64, 's'));
  EXPECT_EQ(AgtFlText(dev.m_achVersion), std::string(64, 'v'));
  EXPECT_EQ(AgtFlText(dev.m_achVersionEqp), std::string(64, 'e'));
  EXPECT_EQ(dev.m_abyReserved[0], 0);
  EXPECT_EQ(dev.m_abyReserved[1], 0);
}

// ---- the performance record's device blocks

TEST_F(AgtFillersTest, MicrophoneAndLoudspeakerBlocksTakeFiveEntriesWithShortNames) {
  mt::TMTAgentMicrophoneList mics;
  mt::TMTAgentLoudspeakerList speakers;
  for (int i = 0; i < 7; ++i) {
    mt::TMTAgentMicrophoneInfo* mic = mics.add_micinfo();
    mic->set_name(i == 0 ? std::string(20, 'm') : "mic" + std::to_string(i));
    mic->set_status(i % 2 == 0);
    mt::TMTAgentLoudspeakerInfo* sp = speakers.add_loadspeaker_info();
    sp->set_name(i == 0 ? std::string(80, 'l') : "speaker" + std::to_string(i));
    sp->set_status(i % 2 == 1);
  }
  TAgtPfmInfo pfm{};
  AgtFlMark(pfm.m_atMic[4].m_achName);
  AgtFillMicStatus(pfm, mics);
  AgtFillSpeakerStatus(pfm, speakers);
  EXPECT_EQ(pfm.m_dwMicCount, 5u);
  EXPECT_EQ(pfm.m_dwSpeakerCount, 5u);
  EXPECT_EQ(AgtFlText(pfm.m_atMic[0].m_achName), std::string(16, 'm'));
  EXPECT_EQ(AgtFlText(pfm.m_atSpeaker[0].m_achName), std::string(64, 'l'));
  for (int i = 1; i < 5; ++i) {
    EXPECT_EQ(AgtFlText(pfm.m_atMic[i].m_achName), "mic" + std::to_string(i));
    EXPECT_EQ(AgtFlText(pfm.m_atSpeaker[i].m_achName), "speaker" + std::to_string(i));
  }
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(pfm.m_atMic[i].m_nStatus, i % 2 == 0 ? 1 : 0) << i;
    EXPECT_EQ(pfm.m_atSpeaker[i].m_nStatus, i % 2 == 1 ? 1 : 0) << i;
  }

  AgtFillMicStatus(pfm, mt::TMTAgentMicrophoneList());
  AgtFillSpeakerStatus(pfm, mt::TMTAgentLoudspeakerList());
  EXPECT_EQ(pfm.m_dwMicCount, 0u);
  EXPECT_EQ(pfm.m_dwSpeakerCount, 0u);
}

// ---- the channel tables

mt::TAgentVidEncStatistic AgtFlVidEnc(uint32_t index, uint32_t w, uint32_t h, uint32_t res) {
  mt::TAgentVidEncStatistic s;
  s.set_index(index);
  s.set_video_resource_exist(true);
  s.set_framerate(30);
  s.set_bitrate(2048);
  s.set_format(4);
  s.set_resolution(res);
  s.set_enc_start(true);
  s.set_hw_enc_status(true);
  s.set_vid_width(w);
  s.set_vid_height(h);
  return s;
}

mt::TAgentVidDecStatistic AgtFlVidDec(uint32_t index, uint32_t w, uint32_t h, uint32_t res) {
  mt::TAgentVidDecStatistic s;
  s.set_index(index);
  s.set_framerate(25);
  s.set_pkts_lose(12);
  s.set_pkts_loserate(7);
  s.set_bitrate(1024);
  s.set_format(6);
  s.set_resolution(res);
  s.set_dec_start(true);
  s.set_hw_dec_status(false);
  s.set_vid_width(w);
  s.set_vid_height(h);
  return s;
}

TEST_F(AgtFillersTest, ChannelTablesTakeEveryFieldWithTheIndexAsId) {
  mt::TAgentCodecStatistic st;
  mt::TAgentAudEncStatistic* ae = st.add_audenc_statics();
  ae->set_index(3);
  ae->set_bitrate(64);
  ae->set_format(12);
  ae->set_enc_start(true);
  mt::TAgentAudDecStatistic* ad = st.add_auddec_statics();
  ad->set_index(5);
  ad->set_pkts_lose(9);
  ad->set_pkts_loserate(2);
  ad->set_bitrate(48);
  ad->set_format(2);
  ad->set_dec_start(false);
  *st.add_pri_videnc_statics() = AgtFlVidEnc(7, 1920, 1080, 3);
  *st.add_pri_viddec_statics() = AgtFlVidDec(8, 1280, 720, 5);
  *st.add_ass_videnc_statics() = AgtFlVidEnc(9, 1280, 720, 17);
  *st.add_ass_viddec_statics() = AgtFlVidDec(10, 640, 360, 21);

  TAgtPfmInfo pfm{};
  AgtFillPfmChannels(pfm, st);
  const TAgtChanStats& c = pfm.m_tChan;

  ASSERT_EQ(c.m_tAudioSend.m_byCount, 1);
  const TAgtAudSendStat& as = c.m_tAudioSend.m_atStat[0];
  EXPECT_EQ(as.m_dwId, 3u);
  EXPECT_EQ(as.m_dwAudioUpBitrate, 64u);
  EXPECT_EQ(as.m_emFormat, 12u);
  EXPECT_EQ(as.m_nEncStart, 1);

  ASSERT_EQ(c.m_tAudioRecv.m_byCount, 1);
  const TAgtAudRecvStat& ar = c.m_tAudioRecv.m_atStat[0];
  EXPECT_EQ(ar.m_dwId, 5u);
  EXPECT_EQ(ar.m_dwAudioPktsLose, 9u);
  EXPECT_EQ(ar.m_dwAudioPktsLoseRate, 2u);
  EXPECT_EQ(ar.m_dwAudioDownBitrate, 48u);
  EXPECT_EQ(ar.m_emFormat, 2u);
  EXPECT_EQ(ar.m_nDecStart, 0);

  struct SendRow {
    const char* name;
    const TAgtVidSendStatList& list;
    uint32_t id, w, h, res;
  };
  for (const SendRow& row : {SendRow{"main send", c.m_tPriVideoSend, 7, 1920, 1080, 3},
                             SendRow{"second send", c.m_tAssVideoSend, 9, 1280, 720, 17}}) {
    ASSERT_EQ(row.list.m_byCount, 1) << row.name;
    const TAgtVidSendStat& e = row.list.m_atStat[0];
    EXPECT_EQ(e.m_dwId, row.id) << row.name;
    EXPECT_EQ(e.m_nVideoResourceExist, 1) << row.name;
    EXPECT_EQ(e.m_dwFramerate, 30u) << row.name;
    EXPECT_EQ(e.m_dwVideoUpBitrate, 2048u) << row.name;
    EXPECT_EQ(e.m_emFormat, 4u) << row.name;
    EXPECT_EQ(e.m_dwVidWidth, row.w) << row.name;
    EXPECT_EQ(e.m_dwVidHeight, row.h) << row.name;
    EXPECT_EQ(e.m_emRes, row.res) << row.name << ": the entry's resolution outside RTC calls";
    EXPECT_EQ(e.m_nEncStart, 1) << row.name;
    EXPECT_EQ(e.m_nHwEncStatus, 1) << row.name;
  }
  struct RecvRow {
    const char* name;
    const TAgtVidRecvStatList& list;
    uint32_t id, w, h, res;
  };
  for (const RecvRow& row : {RecvRow{"main receive", c.m_tPriVideoRecv, 8, 1280, 720, 5},
                             RecvRow{"second receive", c.m_tAssVideoRecv, 10, 640, 360, 21}}) {
    ASSERT_EQ(row.list.m_byCount, 1) << row.name;
    const TAgtVidRecvStat& e = row.list.m_atStat[0];
    EXPECT_EQ(e.m_dwId, row.id) << row.name;
    EXPECT_EQ(e.m_dwFramerate, 25u) << row.name;
    EXPECT_EQ(e.m_dwVideoPktsLose, 12u) << row.name;
    EXPECT_EQ(e.m_dwVideoPktsLoseRate, 7u) << row.name;
    EXPECT_EQ(e.m_dwVideoDownBitrate, 1024u) << row.name;
    EXPECT_EQ(e.m_emFormat, 6u) << row.name;
    EXPECT_EQ(e.m_dwVidWidth, row.w) << row.name;
    EXPECT_EQ(e.m_dwVidHeight, row.h) << row.name;
    EXPECT_EQ(e.m_emRes, row.res) << row.name;
    EXPECT_EQ(e.m_nDecStart, 1) << row.name;
    EXPECT_EQ(e.m_nHwDecStatus, 0) << row.name;
  }
}

TEST_F(AgtFillersTest, ChannelTablesTakeEightEntriesAndLeaveTheOnesBeyondTheCount) {
  mt::TAgentCodecStatistic ten;
  for (uint32_t i = 0; i < 10; ++i) {
    ten.add_audenc_statics()->set_index(100 + i);
    *ten.add_pri_viddec_statics() = AgtFlVidDec(200 + i, 0, 0, 0);
  }
  TAgtPfmInfo pfm{};
  AgtFillPfmChannels(pfm, ten);
  EXPECT_EQ(pfm.m_tChan.m_tAudioSend.m_byCount, 8);
  EXPECT_EQ(pfm.m_tChan.m_tPriVideoRecv.m_byCount, 8);
  for (uint32_t i = 0; i < 8; ++i) {
    EXPECT_EQ(pfm.m_tChan.m_tAudioSend.m_atStat[i].m_dwId, 100 + i);
    EXPECT_EQ(pfm.m_tChan.m_tPriVideoRecv.m_atStat[i].m_dwId, 200 + i);
  }
  EXPECT_EQ(pfm.m_tChan.m_tAudioRecv.m_byCount, 0) << "an empty list";

  mt::TAgentCodecStatistic two;
  two.add_audenc_statics()->set_index(1);
  two.add_audenc_statics()->set_index(2);
  AgtFillPfmChannels(pfm, two);
  EXPECT_EQ(pfm.m_tChan.m_tAudioSend.m_byCount, 2);
  EXPECT_EQ(pfm.m_tChan.m_tAudioSend.m_atStat[1].m_dwId, 2u);
  EXPECT_EQ(pfm.m_tChan.m_tAudioSend.m_atStat[2].m_dwId, 102u) << "beyond the count: as it was";
  EXPECT_EQ(pfm.m_tChan.m_tPriVideoRecv.m_byCount, 0);
  EXPECT_EQ(pfm.m_tChan.m_tPriVideoRecv.m_atStat[0].m_dwId, 200u) << "beyond the count: as it was";
}

TEST_F(AgtFillersTest, RtcCallsTakeTheVideoResolutionOfTheSize) {
  struct Row {
    const char* name;
    bool store;
    mt::EmConfProtocol protocol;
    uint32_t w, h, res;
    uint32_t want;
  };
  const std::vector<Row> rows = {
      {"no call information", false, mt::emProtocolBegin, 1920, 1080, 3, 3},
      {"SIP call", true, mt::emsip, 1920, 1080, 3, 3},
      {"RTC call, 1920x1080", true, mt::emrtc, 1920, 1080, 3, 21},
      {"RTC call, 1280x720", true, mt::emrtc, 1280, 720, 3, 17},
      {"RTC call, no such size", true, mt::emrtc, 123, 45, 3, 0},
      {"H.323 call", true, mt::em323, 123, 45, 3, 3},
  };
  for (const Row& row : rows) {
    if (row.store) {
      mt::TMtCallLinkSate link;
      link.set_call_state(mt::emCallConnected);
      link.set_conf_protocol(row.protocol);
      AgentFixture::Write("emMt_Rt_CallInfo", link);
    }
    mt::TAgentCodecStatistic st;
    *st.add_pri_videnc_statics() = AgtFlVidEnc(0, row.w, row.h, row.res);
    *st.add_ass_videnc_statics() = AgtFlVidEnc(0, row.w, row.h, row.res);
    *st.add_pri_viddec_statics() = AgtFlVidDec(0, row.w, row.h, row.res);
    *st.add_ass_viddec_statics() = AgtFlVidDec(0, row.w, row.h, row.res);
    TAgtPfmInfo pfm{};
    AgtFillPfmChannels(pfm, st);
    EXPECT_EQ(pfm.m_tChan.m_tPriVideoSend.m_atStat[0].m_emRes, row.want) << row.name << ": main send";
    EXPECT_EQ(pfm.m_tChan.m_tAssVideoSend.m_atStat[0].m_emRes, row.want) << row.name << ": second send";
    EXPECT_EQ(pfm.m_tChan.m_tPriVideoRecv.m_atStat[0].m_emRes, row.want) << row.name << ": main receive";
    EXPECT_EQ(pfm.m_tChan.m_tAssVideoRecv.m_atStat[0].m_emRes, row.want) << row.name << ": second receive";
  }
}

}  // namespace agt_fillers_test
