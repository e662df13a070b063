#pragma once
// The terminal service on the service fixture with fake peers around the
// server-address and registration changes of the configuration module:
//   ui      the desktop side: sends the changes
//   cfgsrv  the configuration service: takes the announcements
//   pa      the protocol side (the RTC service): registration requests and
//           the static-NAT command
//   agent   the NMS agent: its login
//   vod     the video-on-demand bridge's receiver: recording-server login
// Settings are written straight into the data store. Every log record is
// kept (the log file is the base directory's mtlog.txt); the ERROR records
// apart, which each test checks.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include <algorithm>

#include <log4cplus/logger.h>

#include "mtbustest/bus_harness.h"
#include "mtdsc/mtdsc.h"
#include "mtlogtest/log_capture.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtpbtest/records.h"
#include "mtservice/start.h"
#include "mtservicetest/service_fixture.h"
#include "service_test_util.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"
#include "structnet.pb.h"

namespace cfgregtest {

using namespace std::chrono_literals;
using mtpbtest::Bool;
using mtpbtest::U32;
using svctest::ReadKey;
using svctest::WriteKey;

// 192.168.1.20, 192.168.1.30 (first octet in the lowest byte).
inline constexpr uint32_t kCfgRegIpA = 0x1401A8C0;
inline constexpr uint32_t kCfgRegIpB = 0x1E01A8C0;

// The first lines of registration control's entry points.
inline constexpr char kCfgRegGkCall[] = "[CMtReg::OnGkParamChange] judge gk param change";
inline constexpr char kCfgRegSipCall[] = "[CMtReg::OnSipRegParamChanged] judge sip param change";
inline constexpr char kCfgRegRtcCall[] = "[CMtReg::OnRtcRegParamChange] judge rtc param change";

using CfgRegPosts = std::vector<std::string>;

inline size_t CfgRegCount(const std::string& text, std::string_view part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

inline std::string CfgRegDs(const std::string& key) {
  std::string bytes;
  return mtservicetest::ServiceFixture::DsBytes(key, &bytes) ? bytes : "<none>";
}

inline mt::TMtSipSvrAddr CfgRegSipSvr(bool enable, uint32_t ip, uint32_t port, uint32_t tls, uint32_t gtls) {
  mt::TMtSipSvrAddr s;
  s.set_is_enable(enable);
  s.set_ip(ip);
  s.set_port(port);
  s.set_tlsport(tls);
  s.set_gtlsport(gtls);
  return s;
}

inline mt::TMtCSUAddr CfgRegCsu(bool enable, uint32_t ip, uint32_t port) {
  mt::TMtCSUAddr c;
  c.set_is_enable(enable);
  c.set_ip(ip);
  c.set_port(port);
  return c;
}

class CfgRegTest : public ::testing::Test {
 protected:
  CfgRegTest()
      : fx_(mtservicetest::ServiceOptions{.components = {{"mtservice", &MtServiceStart, &MtServiceStop}}}),
        ui_(fx_.Bus().Fake("ui")),
        cfgsrv_(fx_.Bus().Fake("cfgsrv")),
        pa_(fx_.Bus().Fake("rtcservice")),
        agent_(fx_.Bus().Fake("agent")),
        vod_(fx_.Bus().Fake("vodbridge")) {
    // A terminal without platform login, nothing registered, RTC set up.
    mt::TMtRtcSvrAddr rtc;
    rtc.set_is_enable(false);
    rtc.set_ip(kCfgRegIpA);
    rtc.set_port(7961);
    WriteKey("emMt_Cfg_RtcSvr", rtc);
    mt::TMtTerminalName name;
    name.set_e164("1234");
    name.set_alias("Desk");
    WriteKey("emMt_Cfg_TerminalName", name);
    WriteKey("emMt_Cfg_LoginPlatformSrv", Bool(false));
    // Nothing to register with until a test says so; no proxy, no QT.
    WriteKey("emMt_Cfg_CSU", CfgRegCsu(false, 0, 0));
    WriteKey("emMt_Cfg_SipSvr", CfgRegSipSvr(false, 0, 0, 0, 0));
    WriteKey("emMt_Cfg_SipConnection", U32(0));
    mt::TMtH323PxyCfg pxy;
    pxy.set_is_enable(false);
    WriteKey("emMt_Cfg_H323Pxy", pxy);
    mt::TMtQtAddr qt;
    qt.set_is_enable(false);
    WriteKey("emMt_Cfg_QtSetting", qt);
    // What the platform login left (read with platform login on).
    mt::TMTUserInfoFromAps fromAps;
    fromAps.set_e164("1234");
    WriteKey("emMt_Rt_UserInfoFromAps", fromAps);
    mt::TMtApsLoginParam apsLogin;
    apsLogin.set_username("desk");
    WriteKey("emMt_Cfg_ApsLoginParam", apsLogin);
    mt::TNetUsedInfo net;
    net.set_ip(0x0500000A);  // 10.0.0.5
    WriteKey("emMt_Rt_NetUsedInfo", net);
    mt::TMTNat nat;
    nat.set_enable(false);
    WriteKey("emMt_Cfg_NAT", nat);
    cfgsrv_.Subscribe({ev::Ev_MT_SetCSUCfg_Cmd, ev::Ev_MT_SetGKCfg_Cmd, ev::Ev_MT_SetRtcSvrCfg_Cmd,
                       ev::Ev_MT_SetSipSvrCfg_Cmd, ev::Ev_MT_SetSipSvrManuCfg_Cmd, ev::Ev_MT_SetSipConnectionCfg_Cmd,
                       ev::Ev_MT_SetNATCfg_Cmd, ev::Ev_MT_SetTerminalNameCfg_Cmd, ev::Ev_MT_SetNMSCfg_Cmd,
                       ev::Ev_MT_SetNmsManuCfg_Cmd, ev::Ev_MT_SetVRSCfg_Cmd, ev::Ev_MT_SetMTUCfg_Cmd});
    pa_.Subscribe({ev::Ev_Mtpa_RegistReq_Cmd, ev::Ev_Mtpa_UnRegistReq_Cmd, ev::Ev_Mtpa_SetStaticNet_Cmd});
    agent_.Subscribe({ev::Ev_MT_AgentLogIn_Cmd});
    vod_.Subscribe({ev::Ev_MT_BLL_VrsLogin_Cmd, ev::Ev_MT_BLL_VrsLogout_Cmd});
    fx_.Bus().RunUntilIdle();
    log_.emplace(LogFile());
    errors_ = new mtlogtest::LogCapture(log4cplus::ERROR_LOG_LEVEL);
    errorsRef_ = log4cplus::SharedAppenderPtr(errors_);
    log4cplus::Logger::getRoot().addAppender(errorsRef_);
  }

  ~CfgRegTest() override { log4cplus::Logger::getRoot().removeAppender(errorsRef_); }

  // Every ERROR line must be one the test expects or allows (none by
  // default), and every expected one must have come.
  void TearDown() override {
    const std::string text = errors_->Text();
    size_t from = 0;
    while (from < text.size()) {
      const size_t end = std::min(text.find('\n', from), text.size());
      const std::string line = text.substr(from, end - from);
      from = end + 1;
      if (line.empty()) continue;
      bool known = false;
      for (const std::string& e : expectedErrors_) known = known || line.find(e) != std::string::npos;
      for (const std::string& e : allowedErrors_) known = known || line.find(e) != std::string::npos;
      EXPECT_TRUE(known) << "unexpected ERROR line: " << line;
    }
    for (const std::string& e : expectedErrors_) EXPECT_NE(text.find(e), std::string::npos) << "missing: " << e;
  }
  void ExpectErrorLine(const std::string& part) { expectedErrors_.push_back(part); }

  // Bytes under the key that parse as no record: its reads fail (the data
  // store's ERROR line is expected).
  void Unreadable(const std::string& key) {
    const uint8_t bad[] = {0x0a, 0xff};
    ASSERT_EQ(mtDscSet(key, bad, sizeof bad), 0) << key;
    ExpectErrorLine("[mtDscGetData] " + key + " parse failed");
    allowedErrors_.push_back("[CMtReg] read " + key + " failed");  // when registration control reads it too
  }

  // What the protocol side received since the last call, oldest first:
  // "reg<protocol>" (with "u" when asked for by the user), "unreg<protocol>",
  // "nat" (the static-NAT command). The registration requests are kept by
  // protocol (LastReq).
  CfgRegPosts TakePa() {
    Run();
    CfgRegPosts out;
    while (pa_.Pending() > 0) {
      const std::string name = pa_.PendingNames().front();
      auto got = pa_.Expect(name).WithUserData("mtpa*0*0");
      const CMtMsg& m = got.Msg();
      const auto* protocol = m.GetBody<mt::TU32>(0);
      const std::string p = protocol != nullptr ? std::to_string(protocol->value()) : "?";
      if (name == ev::Ev_Mtpa_RegistReq_Cmd) {
        const auto* req = m.GetBody<mt::TMtRegistReq>(1);
        const auto* byUser = m.GetBody<mt::TBOOL32>(2);
        if (req != nullptr && protocol != nullptr) lastReq_[protocol->value()] = *req;
        out.push_back("reg" + p + (byUser != nullptr && byUser->value() ? "u" : ""));
      } else if (name == ev::Ev_Mtpa_UnRegistReq_Cmd) {
        out.push_back("unreg" + p);
      } else if (name == ev::Ev_Mtpa_SetStaticNet_Cmd) {
        EXPECT_EQ(m.GetBodyCount(), 0u);
        out.push_back("nat");
      } else {
        out.push_back(name);
      }
    }
    return out;
  }
  const mt::TMtRegistReq& LastReq(uint32_t protocol) { return lastReq_[protocol]; }

  std::string LogFile() const { return fx_.Base() + "/mtlog.txt"; }
  std::string Log() { return log_->Text(); }
  // The log text so far, and the log file's, and the database file's bytes
  // (after the log stopped).
  std::string LogAndFiles() {
    log_->Stop();
    std::string all = log_->Text();
    for (const std::string& path : {LogFile(), fx_.DbPath()}) {
      std::ifstream in(path, std::ios::binary);
      all.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return all;
  }

  void Send(std::string_view name, const google::protobuf::Message& body) { ui_.Send(name, body); }
  void Run() { fx_.Bus().RunUntilIdle(); }
  // Nothing further at any peer.
  void ExpectQuiet() {
    Run();
    cfgsrv_.ExpectNothingElse();
    pa_.ExpectNothingElse();
    agent_.ExpectNothingElse();
    vod_.ExpectNothingElse();
    ui_.ExpectNothingElse();
  }

  mtservicetest::ServiceFixture fx_;
  mtbustest::FakePeer ui_;
  mtbustest::FakePeer cfgsrv_;
  mtbustest::FakePeer pa_;
  mtbustest::FakePeer agent_;
  mtbustest::FakePeer vod_;
  std::optional<svctest::ServiceLogCapture> log_;
  mtlogtest::LogCapture* errors_ = nullptr;  // owned through errorsRef_
  log4cplus::SharedAppenderPtr errorsRef_;
  std::vector<std::string> expectedErrors_;
  std::vector<std::string> allowedErrors_;
  std::map<uint32_t, mt::TMtRegistReq> lastReq_;
};

}  // namespace cfgregtest
