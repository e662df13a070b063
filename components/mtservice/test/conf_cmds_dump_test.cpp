// The conference module's shell commands that read or change the service's
// state: they only ask, and the service's task runs the dump (its dump
// table); the texts they print; the capability dump.

#include <mutex>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "conf/mtcall.h"
#include "conf/mtserviceconfhandler.h"
#include "conf_ctrl_fixture.h"
#include "mtabstractinstance/mtapps.h"
#include "mtmsg/msgnames.h"
#include "service_test_util.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"
#include "zur/shell.h"
#include "zurtest/telnet_capture.h"
#include "zurtest/temp_dir.h"

namespace {

using confctrltest::ConfCtrlFixture;
using Dumps = std::vector<std::pair<uint32_t, uint32_t>>;

constexpr uint32_t kConfDumpServiceId = MtAppInsId(kMtServiceApp, 1);  // 0x830001

std::mutex g_confDumpMu;
Dumps g_confDumps;

void ConfDumpHook(uint32_t insId, uint32_t dumpId) {
  std::lock_guard<std::mutex> lock(g_confDumpMu);
  g_confDumps.emplace_back(insId, dumpId);
}

Dumps ConfDumpTake() {
  std::lock_guard<std::mutex> lock(g_confDumpMu);
  return std::exchange(g_confDumps, {});
}

void ConfDumpRun(const std::string& line) {
  int result = -1;
  ASSERT_EQ(ZurShellRunLine(line.c_str(), &result), 0) << line << ": no such command";
  EXPECT_EQ(result, 0) << line;
}

// What the console print wrote, without the time stamp and task tag that
// begin each of its prints.
std::string ConfDumpConsoleText(const std::string& printed) {
  static const std::regex stamp(R"(\d+-\d+-\d+ \d+:\d\d:\d\d\.\d+  \[\d+\] )");
  return std::regex_replace(printed, stamp, "");
}

class ConfCmdsDumpTest : public zurtest::TelnetFixture {
 protected:
  void SetUp() override {
    TelnetFixture::SetUp();
    MtSetDumpHook(&ConfDumpHook);
    (void)ConfDumpTake();
    TakeTelnet();
  }
  void TearDown() override {
    f_.Bus().RunUntilIdle();
    EXPECT_EQ(errors_.Text(), "") << "no error is logged";
    MtSetDumpHook(nullptr);
    (void)ConfDumpTake();
    TelnetFixture::TearDown();
  }

  ConfCtrlFixture f_;
  // The component log runs while the service does (a debug line of a log
  // that never started is a print of its own); its error lines are kept.
  zurtest::TempDir logDir_;
  svctest::ServiceLogCapture errors_{logDir_.path() + "/conf_cmds.log", log4cplus::ERROR_LOG_LEVEL};
};

TEST_F(ConfCmdsDumpTest, CommandsAreRegisteredOncePerProcess) {
  // Every test of this program starts the service again: still one entry each.
  f_.Bus().Stop("mtservice");
  f_.Bus().Start("mtservice2", &MtServiceStart, &MtServiceStop);
  TakeTelnet();
  ASSERT_EQ(zurhelp(), 0);
  const std::string help = TakeTelnet();
  for (const char* name : {"mtconfver", "mtconfhelp", "mtconfcall", "mtconfshreg", "mtconfcap", "mtconfctr",
                           "makecall", "release", "mtconfvidsrc", "setftp", "setssh", "osdlog", "setcodectos",
                           "seth323tos", "setdatatos", "mtconfdtmf"}) {
    const std::string entry = std::string("Command: ") + name + "\nUsage:\n  \n";
    const size_t first = help.find(entry);
    EXPECT_NE(first, std::string::npos) << name;
    EXPECT_EQ(help.find(entry, first + 1), std::string::npos) << name << " registered twice";
  }
  EXPECT_EQ(help.find("Command: mtconfrecord\n"), std::string::npos);
}

TEST_F(ConfCmdsDumpTest, HelpAndVersionPrintTheirLines) {
  ConfDumpRun("mtconfhelp");
  EXPECT_EQ(TakeTelnet(),
            "mtconfver(): print mtconf ver\n"
            "mtconfcall(): print mtconf call and chan state \n"
            "mtconfshreg(): print mtreg state \n"
            "mtconfcap(): print capability \n"
            "mtconfctr(): print conf-ctrl infomation\n"
            "mtconfvidsrc(): print vid-src infomation\n"
            "mtconfrecord(): print confrecord infomation\n"
            "setcodectos(): set codec audio and video tos \n"
            "seth323tos(): set h323 tos \n"
            "setdatatos(): set fecc tos \n"
            "mtconfdtmf(): send dtmf pwd \n");
  ConfDumpRun("mtconfver");
  const std::string version = TakeTelnet();
  EXPECT_EQ(version.rfind("version: mtconf-1.1.20140327   compile time: ", 0), 0u) << version;
  EXPECT_TRUE(ConfDumpTake().empty());  // neither asks the service
}

TEST_F(ConfCmdsDumpTest, StateCommandsRunOnTheServiceTask) {
  // The settings the registration dump reads (the configuration service's
  // defaults in a running stack).
  svctest::WriteKey("emMt_Cfg_NAT", svctest::FromText<mt::TMTNat>("enable: false"));
  svctest::WriteKey("emMt_Cfg_TerminalName",
                    svctest::FromText<mt::TMtTerminalName>("alias: \"desk-7\" e164: \"0512\""));
  f_.InConference(mt::emrtc);
  struct Row {
    const char* line;
    uint32_t dumpId;
  };
  const Row rows[] = {
      {"mtconfcall", CMtServiceConfHandler::kDumpConfCall},   {"mtconfshreg", CMtServiceConfHandler::kDumpConfReg},
      {"mtconfcap", CMtServiceConfHandler::kDumpConfCap},     {"mtconfctr", CMtServiceConfHandler::kDumpConfCtrl},
      {"mtconfvidsrc", CMtServiceConfHandler::kDumpConfVidSrc},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    ConfDumpRun(row.line);
    EXPECT_TRUE(ConfDumpTake().empty());  // only asked: the service has not run it yet
    f_.Bus().RunUntilIdle();
    EXPECT_EQ(ConfDumpTake(), (Dumps{{kConfDumpServiceId, row.dumpId}}));
  }
  EXPECT_NE(TakeTelnet().find("Current DS alias = desk-7, e164=0512\n"), std::string::npos);
  // Reading changes nothing and sends nothing.
  EXPECT_EQ(ConfCtrlFixture::Call().GetCallState(), mt::emCallMCC);
  f_.ExpectNothingElse();
}

TEST_F(ConfCmdsDumpTest, ReleaseEndsTheCallOnTheServiceTask) {
  f_.InConference(mt::emrtc);
  ConfDumpRun("release");
  EXPECT_EQ(ConfCtrlFixture::Call().GetCallState(), mt::emCallMCC);  // not on the shell's task
  f_.Bus().RunUntilIdle();
  EXPECT_EQ(ConfDumpTake(), (Dumps{{kConfDumpServiceId, CMtServiceConfHandler::kDumpConfRelease}}));
  EXPECT_EQ(ConfCtrlFixture::Call().GetCallState(), mt::emCallIdle);
  // A local end: nothing for the protocol side.
  f_.Bus().RunUntilIdle();
  f_.Pa().ExpectNothingElse();
}

TEST_F(ConfCmdsDumpTest, DtmfPasswordGoesToConferenceControlAndIsNeverShown) {
  svctest::ServiceLogCapture log(logDir_.path() + "/conf_cmds_dtmf.log");
  f_.InConference(mt::em323);  // the protocol side signals the digits
  ConfDumpRun("mtconfdtmf 80417#");  // a bare number: the shell passes its value
  ConfDumpRun("mtconfdtmf \"9*31#\"");
  f_.Bus().RunUntilIdle();
  EXPECT_EQ(ConfDumpTake(), (Dumps{{kConfDumpServiceId, CMtServiceConfHandler::kDumpConfDtmf},
                                   {kConfDumpServiceId, CMtServiceConfHandler::kDumpConfDtmf}}));
  const std::string printed = TakeTelnet();
  const std::string logged = log.Text();
  for (const char* digits : {"80417", "9*31#"}) {
    EXPECT_EQ(printed.find(digits), std::string::npos) << digits;
    EXPECT_EQ(logged.find(digits), std::string::npos) << digits;
  }
}

TEST_F(ConfCmdsDumpTest, DtmfWithoutAPasswordOrWithOneTooLongAsksNothing) {
  const std::string tooLong = "mtconfdtmf \"" + std::string(128, '1') + "\"";
  for (const std::string& line : {std::string("mtconfdtmf"), std::string("mtconfdtmf \"\""), tooLong}) {
    SCOPED_TRACE(line.substr(0, 20));
    ConfDumpRun(line);
    EXPECT_EQ(TakeTelnet(), "[error] param is not valid! \n");
  }
  // 127 characters still fit the request.
  ConfDumpRun("mtconfdtmf \"" + std::string(127, '1') + "\"");
  EXPECT_EQ(TakeTelnet(), "");
  f_.Bus().RunUntilIdle();
  EXPECT_EQ(ConfDumpTake(), (Dumps{{kConfDumpServiceId, CMtServiceConfHandler::kDumpConfDtmf}}));
}

TEST_F(ConfCmdsDumpTest, CapabilityDumpAfterAnRtcCallPrintsTheH323Lists) {
  f_.InConference(mt::emrtc);
  ASSERT_EQ(g_emLastCallProtocol, static_cast<uint32_t>(mt::emrtc));
  const mt::TRpMtCap& caps = ConfCtrlFixture::Call().m_tCurH323Cap;
  ASSERT_GT(caps.mt_cap_size(), 0);
  ConfDumpRun("mtconfcap");
  EXPECT_EQ(TakeTelnet(), "");  // printed by the service's task
  f_.Bus().RunUntilIdle();
  const std::string text = ConfDumpConsoleText(TakeTelnet());
  const size_t protocol = text.find("m_bUsedTmpMtCapxml=0\nemConfProtocol=5\n\n H323Cap: \n");
  ASSERT_EQ(protocol, 0u) << text;
  size_t at = protocol;
  for (const mt::TMtCap& cap : caps.mt_cap()) {
    at = text.find(" mtCap Vendor =" + std::to_string(cap.vendor()) + " \n Send Audio Cap: \n", at);
    ASSERT_NE(at, std::string::npos) << text;
    ++at;
  }
  EXPECT_NE(text.find("  TVidFormatCap Item=0, format=emVH264, profile="), std::string::npos) << text;
  EXPECT_EQ(text.find("SipCap"), std::string::npos);
}

// A capability set of every kind of list, printed for each protocol.
constexpr char kConfDumpCap[] = R"pb(
  vendor: 2
  send_cap {
    main_aud_send_cap {
      aud_lab: emAudLabBegin app_chan: 3
      aud_list { format: emAG711a pack_time: 20 chnl_num: emCnNum1 samp_freq: emASF48000 }
    }
    main_aud_send_cap { app_chan: 9 }
    main_vid_send_cap {
      vid_lab: emVidLabBegin app_chan: 1
      vid_list { format: emVH264 profile: emHigh item { res: emMtCIF mpi: 30 max_bitrate: 8192 } }
    }
    main_vid_send_cap { app_chan: 2 }
    ass_vid_send_cap { vid_lab: emPcStreamVidLab app_chan: 5 }
    ass_vid_send_cap { vid_lab: emVideoStreamVidLab app_chan: 6 }
    ass_vid_send_cap { vid_lab: emQkStreamVidLab app_chan: 7 }
  }
  recv_cap {
    main_aud_recv_cap { app_chan: 11 }
    main_vid_recv_cap { app_chan: 12 }
    main_vid_recv_cap { app_chan: 13 }
    h323_dec_cap { dec_simu_cap { aud_list: 0 aud_list: 2 main_vid_list: 1 ass_vid_list: 0 } }
  }
)pb";

TEST_F(ConfCmdsDumpTest, CapabilityDumpPrintsEachProtocolsLists) {
  mt::TRpMtCap caps;
  *caps.add_mt_cap() = svctest::FromText<mt::TMtCap>(kConfDumpCap);
  CMtCall& call = ConfCtrlFixture::Call();
  call.m_tCurH323Cap = caps;
  call.m_tCurSipCap = caps;
  call.m_bUsedTmpMtCapxml = 1;
  const std::string audio =
      "aud_lab=0, app_chan=3\n"
      "    TAudDes Item=0, format=emAG711a, chnl_num=emCnNum1, samp_freq=emASF48000, packtime=20\n";
  const std::string video =
      "vid_lab=0, app_chan=1 \n"
      "  TVidFormatCap Item=0, format=emVH264, profile=8, 264modes=0\n"
      "        TVidDes Item=0,res=emMtCIF, mpi=30, max_bitrate=8192 \n";
  const std::string sip = "m_bUsedTmpMtCapxml=1\n\n SipCap: \n Send Audio Cap: \n" + audio + " Send Video Cap 0: \n" +
                          video + " Send Video Cap 1: \nvid_lab=0, app_chan=2 \n" +
                          " Send Sip Pc Ass Cap: \nvid_lab=20, app_chan=5 \n" +
                          " Send Sip Video Ass Cap: \nvid_lab=21, app_chan=6 \n" + "vid_lab=22, app_chan=7 \n" +
                          " Recv Audio Cap: \naud_lab=0, app_chan=11\n" + " Recv Video Cap 0: \nvid_lab=0, app_chan=12 \n" +
                          " Recv Video Cap 1: \nvid_lab=0, app_chan=13 \n" + " Recv Ass Cap: \n";
  const std::string h323 = "\n H323Cap: \n mtCap Vendor =2 \n Send Audio Cap: \n" + audio + " Send Video Cap: \n" +
                           video + " Send H323 Pc Ass Cap: \nvid_lab=20, app_chan=5 \n" +
                           " Send H323 Video Ass Cap: \nvid_lab=21, app_chan=6 \n" + "vid_lab=22, app_chan=7 \n" +
                           " Recv Audio Cap: \naud_lab=0, app_chan=11\n" + " Recv Video Cap: \nvid_lab=0, app_chan=12 \n" +
                           " Recv Ass Cap: \n" + "Dec group index: 0: \n" + "  Dec Aud list : \n" +
                           "    AudItem0: AudDes0\n    AudItem1: AudDes2\n" + "  Dec Vid list : \n" +
                           "    VidItem0: TVidFormatCap1\n" + "  Dec AssVid list : \n" + "    AssVidItem0: TVidFormatCap0\n";
  struct Row {
    uint32_t protocol;
    std::string want;
  };
  const Row rows[] = {
      {mt::emsip, sip},
      {mt::em323, "m_bUsedTmpMtCapxml=1\n" + h323},  // no protocol line for H.323
      {mt::emrtc, "m_bUsedTmpMtCapxml=1\nemConfProtocol=5\n" + h323},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.protocol);
    g_emLastCallProtocol = row.protocol;
    ConfDumpRun("mtconfcap");
    f_.Bus().RunUntilIdle();
    EXPECT_EQ(ConfDumpConsoleText(TakeTelnet()), row.want);
  }
  // No SIP capability: the title alone.
  call.m_tCurSipCap.Clear();
  g_emLastCallProtocol = mt::emsip;
  ConfDumpRun("mtconfcap");
  f_.Bus().RunUntilIdle();
  EXPECT_EQ(ConfDumpConsoleText(TakeTelnet()), "m_bUsedTmpMtCapxml=1\n\n SipCap: \n");
  g_emLastCallProtocol = mt::emProtocolBegin;
}

}  // namespace
