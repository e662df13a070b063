// The desktop's adapters on the whole stack, through the adapter owner only:
// the owner starts the stack, the client API with its packages and session 1
// (CreateApiInstances(0), with the run's inner password), and the modules
// (EnableServiceModules, or one by one through the service-configuration
// adapter where a road needs only a few); the road calls the adapters' requests as the
// desktop's models do and reads what comes back as the notifications the
// adapters post, named by their event numbers. Behind them the real stack,
// the media bridge, the fake address server, the fake web API and the fake
// RTC server with the second media peer, and for IM a prosody of the test
// with xmpp_peer as the other party. The component log keeps no secret and
// no ERROR line.

#include <gtest/gtest.h>
#include <json/json.h>

#include <arpa/inet.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apstest/fake_aps.h"
#include "im_peers.h"
#include "mtapi/apistruct_structcfg.h"
#include "mtapi/apistruct_structim.h"
#include "mtc/ctrl/confctrl.h"
#include "mtc/ctrl/configctrl.h"
#include "mtc/ctrl/imctrl.h"
#include "mtc/ctrl/loginctrl.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtc/ctrl/servicecfgctrl.h"
#include "mtaccess/mtaccess.h"
#include "mtapi/mtapi.h"
#include "mtmsg/msgnames.h"
#include "mtrtcmphost/bridge_process.h"
#include "mtstacktest/api_road.h"
#include "mtstacktest/road_log.h"
#include "mtstacktest/whole_stack.h"
#include "structbase.pb.h"
#include "zurtest/procfs.h"
#include "zurtest/temp_dir.h"

namespace ctrl_road {

using mtstacktest::ApiNote;
using mtstacktest::kRemoteMcu;
using mtstacktest::kRemoteTer;
using mtstacktest::ChatText;
using mtstacktest::Text;
using mtstacktest::WholeStack;
using mtstacktest::WholeStackOptions;
namespace fs = std::filesystem;

// The modules EnableServiceModules asks for with RTC on and no media, in
// its order, and those of them that the stack registers and that report
// their start (vod has no entry; the data conference, dcs, starts without a
// report).
const std::vector<std::string> kRequested{"agent", "misc", "rest", "im", "mtrtcservice", "vod", "dcs", "upgrade"};
const std::vector<std::string> kReporting{"agent", "misc", "rest", "im", "mtrtcservice", "upgrade"};

constexpr uint16_t kCallRate = 1024;


// The module a "1175" names (its keep-alive record) and its result.
std::string StartedAlias(const ApiNote& note) {
  TSrvKeepLiveInfo_Api info{};
  return note.Get("TSrvKeepLiveInfo_Api", &info) ? Text(info.achSysalias) : std::string();
}

// The value of the index-th box of a note (payload order), as T.
template <class T>
bool Nth(const ApiNote& note, size_t index, T* out) {
  *out = T{};
  if (!note.info || index >= note.info->size()) return false;
  return (note.info->begin() + static_cast<std::ptrdiff_t>(index))->second.get(out);
}

// Waits for the start result ("1175", success) of each module `wanted`
// names.
void AwaitStarted(WholeStack& stack, const std::vector<std::string>& wanted) {
  for (const std::string& alias : wanted) {
    const std::optional<ApiNote> started =
        stack.AwaitNote("1175", [&](const ApiNote& n) { return StartedAlias(n) == alias; });
    ASSERT_TRUE(started.has_value()) << "no start result of " << alias;
    int32_t ok = 0;
    EXPECT_TRUE(started->Get("BOOL32", &ok)) << alias;
    EXPECT_EQ(ok, 1) << alias;
  }
}

// Starts the modules a road needs through the service-configuration
// adapter, as the owner's EnableServiceModules does for all of them, and
// waits for their results.
void StartModules(WholeStack& stack, const std::vector<std::string>& wanted) {
  for (const std::string& alias : wanted) {
    ASSERT_EQ(MtEntityPtr()->GetServiceCfgCtrl()->SrvStartCmd(alias.c_str(), mtstacktest::kApiSession), 0u) << alias;
  }
  AwaitStarted(stack, wanted);
}

// The login at the address server through the login adapter: "1379" with
// success, then the RTC registration it brings: "2115" naming RTC with
// reason 100, and the registration in the data store. Failures are fatal.
void LogInAndRegister(WholeStack& stack) {
  TMtApsLoginParam_Api login = mtstacktest::FakeApsLogin();
  const uint32_t posted = MtEntityPtr()->GetLoginCtrl()->LoginApsSvrCmd(login);
  std::memset(&login, 0, sizeof login);
  ASSERT_EQ(posted, 0u);
  const std::optional<ApiNote> aps = stack.AwaitNote("1379");
  ASSERT_TRUE(aps.has_value()) << "no 1379";
  EXPECT_EQ(aps->Keys(), (std::vector<std::string>{"TMtApsLoginErrcode_Api", "TPlatformInfo_Api"}));
  TMtApsLoginErrcode_Api code{};
  ASSERT_TRUE(aps->Get("TMtApsLoginErrcode_Api", &code));
  ASSERT_EQ(code.bIsSucess, 1);

  const std::optional<ApiNote> reg = stack.AwaitNote("2115");
  ASSERT_TRUE(reg.has_value()) << "no 2115; the RTC server: " << stack.Rtc().Log();
  int32_t protocol = 0;
  int32_t reason = 0;
  ASSERT_TRUE(Nth(*reg, 0, &protocol));
  ASSERT_TRUE(Nth(*reg, 1, &reason));
  EXPECT_EQ(protocol, static_cast<int32_t>(mtstacktest::kRtcProtocol));
  ASSERT_EQ(reason, static_cast<int32_t>(mtstacktest::kRegistered));
  ASSERT_TRUE(stack.PumpUntil(mtstacktest::RtcRegistered)) << "the RTC registration in the data store";
}

// EnableServiceModules(1, 0) asks for its modules in its order (the
// requests on the bus), and every module the stack registers that reports
// its start answers with "1175": success and its keep-alive record, one
// each.
TEST(CtrlRoad, EnableServiceModulesAsksInOrderAndEachModuleThatReportsGives1175) {
  WholeStack stack(WholeStackOptions::Owner(false));
  ASSERT_TRUE(stack.Up());
  // Upgrade reports its start once per process (like UpgradeRoad, this road
  // runs in a process of its own, as ctest runs every test).
  std::vector<std::string> reporting = kReporting;
  mtbustest::FakePeer& watch = stack.Watch();
  watch.Subscribe({ev::Ev_MT_SrvStart_Cmd});
  MtEntityPtr()->EnableServiceModules(1, 0);
  ASSERT_NO_FATAL_FAILURE(AwaitStarted(stack, reporting));
  // Every request has passed the bus once every result has come.
  std::vector<std::string> asked;
  for (size_t i = 0; i < kRequested.size(); ++i) {
    const mtbustest::Expectation got = watch.Prepone(ev::Ev_MT_SrvStart_Cmd);
    const auto* alias = got.Found() ? got.Msg().GetBody<mt::TString>(0) : nullptr;
    ASSERT_NE(alias, nullptr) << "request " << i << " of " << kRequested.size();
    asked.push_back(alias->value());
  }
  EXPECT_EQ(asked, kRequested);
  std::vector<std::string> started;
  for (const ApiNote& note : stack.Notes()) {
    if (note.name != "1175") continue;
    EXPECT_EQ(note.Keys(), (std::vector<std::string>{"BOOL32", "TSrvKeepLiveInfo_Api"}));
    started.push_back(StartedAlias(note));
  }
  std::sort(started.begin(), started.end());
  std::sort(reporting.begin(), reporting.end());
  EXPECT_EQ(started, reporting) << "one start result per module that reports one";
  EXPECT_EQ(stack.StopAll(), 0);
  mtstacktest::ExpectCleanLog(stack);
}

// The meeting by number through the conference adapter: the call on its way
// ("2030") and then the multipoint conference ("2033"), the other
// terminal's streams ("2273", the list copied with its count), and the
// hang-up ends it ("2028" with the normal reason).
TEST(CtrlRoad, LoginRegistersCallsTheMeetingAndHangsUpThroughTheAdapters) {
  if (!mtstacktest::kMediaRuns) GTEST_SKIP() << mtstacktest::kNoMediaReason;
  WholeStack stack(WholeStackOptions::Owner(true));
  ASSERT_TRUE(stack.Up());
  ASSERT_NO_FATAL_FAILURE(StartModules(stack, {"rest", "mtrtcservice"}));
  ASSERT_NO_FATAL_FAILURE(LogInAndRegister(stack));

  CConfCtrl* conf = MtEntityPtr()->GetConfCtrl();
  ASSERT_EQ(conf->MakeCallCmd(mtstacktest::kMeetingE164, kCallRate, mtstacktest::kRtcProtocol), 0u);
  const std::optional<ApiNote> calling = stack.AwaitNote("2030");
  ASSERT_TRUE(calling.has_value()) << stack.Rtc().Log();
  TMtCallLinkSate_Api link{};
  ASSERT_TRUE(calling->Get("TMtCallLinkSate_Api", &link));
  EXPECT_EQ(link.emConfProtocol, static_cast<int32_t>(mtstacktest::kRtcProtocol));
  EXPECT_EQ(link.bIsCaller, 1);
  const std::optional<ApiNote> started = stack.AwaitNote("2033");
  ASSERT_TRUE(started.has_value()) << stack.Rtc().Log();
  ASSERT_TRUE(started->Get("TMtCallLinkSate_Api", &link));
  EXPECT_EQ(link.emCallState, 9) << "emCallMCC";
  {
    const std::vector<ApiNote> all = stack.Notes();
    const auto first = [&](const char* name) {
      return std::find_if(all.begin(), all.end(), [name](const ApiNote& n) { return n.name == name; }) - all.begin();
    };
    EXPECT_LT(first("2030"), first("2033")) << "2030 before 2033";
  }

  // The stream list: the count, and the entries copied into the note (the
  // poster's array lives only for its call).
  const std::optional<ApiNote> listed = stack.AwaitNote("2273", [](const ApiNote& n) {
    uint32_t count = 0;
    return n.Get("u32", &count) && count > 0;
  });
  ASSERT_TRUE(listed.has_value()) << stack.Rtc().Log();
  uint32_t count = 0;
  ASSERT_TRUE(listed->Get("u32", &count));
  ASSERT_EQ(listed->info->size(), 2u);
  const mtc::platform::Box& entries = (listed->info->begin() + 1)->second;
  ASSERT_EQ(entries.size(), count * sizeof(TRtcStreamInfo_Api));
  size_t audio = 0;
  size_t video = 0;
  for (uint32_t i = 0; i < count; ++i) {
    TRtcStreamInfo_Api s{};
    std::memcpy(&s, entries.data() + i * sizeof s, sizeof s);
    EXPECT_EQ(s.tMtid.dwMcuId, kRemoteMcu) << Text(s.achStreamid);
    EXPECT_EQ(s.tMtid.dwTerId, kRemoteTer) << Text(s.achStreamid);
    (s.bIsAudio != 0 ? audio : video) += 1;
  }
  EXPECT_EQ(audio, 1u);
  EXPECT_GE(video, 1u);

  ASSERT_EQ(conf->HangupConfCmd(mtstacktest::kReasonNormal), 0u);
  const std::optional<ApiNote> ended = stack.AwaitNote("2028");
  ASSERT_TRUE(ended.has_value()) << stack.Rtc().Log();
  EXPECT_EQ(ended->Keys(), std::vector<std::string>{"EmMtCallDisReason_Api"});
  int32_t reason = 0;
  ASSERT_TRUE(ended->Get("EmMtCallDisReason_Api", &reason));
  EXPECT_EQ(reason, static_cast<int32_t>(mtstacktest::kReasonNormal));
  EXPECT_TRUE(stack.WaitFrames("bye", 1)) << stack.Rtc().Log();

  EXPECT_EQ(stack.StopAll(), 0);
  mtstacktest::ExpectCleanLog(stack);
}

// The MTU set through the configuration adapter is the caller's, and its
// getter reads it back from the data share.
TEST(CtrlRoad, TheMtuSetThroughTheConfigurationAdapterReadsBack) {
  WholeStack stack(WholeStackOptions::Owner(false));
  ASSERT_TRUE(stack.Up());
  CConfigCtrl* config = MtEntityPtr()->GetConfigCtrl();
  uint32_t before = 0;
  ASSERT_EQ(config->GetMTUCfg(&before, mtstacktest::kApiSession), 0u);
  ASSERT_NE(before, 1400u) << "the default is another value";
  ASSERT_EQ(config->SetMTUCfgCmd(1400, mtstacktest::kApiSession), 0u);
  uint32_t mtu = 0;
  EXPECT_TRUE(stack.PumpUntil([&] { return config->GetMTUCfg(&mtu, mtstacktest::kApiSession) == 0 && mtu == 1400; })) << mtu;
  EXPECT_EQ(stack.StopAll(), 0);
  mtstacktest::ExpectCleanLog(stack);
}

// The inner password of the run is drawn for it (31 printable characters),
// the owner keeps no copy once session 1 has logged in with it, and it is in
// no file under the base and in no log, while the stack runs and after its
// stop.
TEST(CtrlRoad, TheRunsInnerPasswordIsInNoFileUnderTheBaseAndInNoLog) {
  WholeStack stack(WholeStackOptions::Owner(false));
  ASSERT_TRUE(stack.Up());
  EXPECT_FALSE(MtEntityPtr()->HasInnerPwd());
  const std::string pwd = stack.InnerPwd();
  ASSERT_EQ(pwd.size(), 31u);
  EXPECT_TRUE(std::all_of(pwd.begin(), pwd.end(), [](char c) { return c >= 0x21 && c <= 0x7E; })) << pwd;
  const auto expectNowhere = [&](const char* when) {
    size_t files = 0;
    for (const auto& [path, text] : stack.BaseFiles()) {
      ++files;
      EXPECT_EQ(text.find(pwd), std::string::npos) << when << ": " << path;
      EXPECT_EQ(text.find(mtstacktest::Upper(pwd)), std::string::npos) << when << ": " << path;
      EXPECT_EQ(text.find(mtstacktest::Md5Hex(pwd)), std::string::npos) << when << ": " << path;
    }
    EXPECT_GE(files, 2u) << when << ": the data store and the component log at least";
  };
  ASSERT_NO_FATAL_FAILURE(StartModules(stack, {"rest"}));
  expectNowhere("running");
  EXPECT_EQ(stack.StopAll(), 0);
  expectNowhere("stopped");
  stack.ExpectNoErrorLines();
}

constexpr char kAlicePwd[] = "Alice-ctrl-road-6161";
constexpr char kBobPwd[] = "Bob-ctrl-road-7272";

// The IM login through the IM adapter ("5029" with the handle), and bob's
// messages as "5061", one per message, in the order he sent them (the chat
// queue keeps it).
TEST(CtrlRoad, ImLoginThroughTheAdapterAndThePeersMessagesArriveInOrder) {
  const mtstacktest::ImRoadDir roadDir("ctrl_road_", {"alice_save", "bob_save", "bob_tmp", "bob_pic"});
  const fs::path& dir = roadDir.path();

  xmpptest::Prosody server(mtstacktest::FriendsServerOptions(kAlicePwd, kBobPwd));
  ASSERT_NO_FATAL_FAILURE(mtstacktest::StartFriendsServer(server, kAlicePwd, kBobPwd));

  WholeStack stack(mtstacktest::OwnerOnServer(server));
  ASSERT_TRUE(stack.Up());
  ASSERT_NO_FATAL_FAILURE(StartModules(stack, {"im"}));
  xmpptest::JsonPeer bob;
  ASSERT_NO_FATAL_FAILURE(mtstacktest::StartBob(bob, server.Port(), kBobPwd, roadDir.Bob()));

  CImCtrl* im = MtEntityPtr()->GetImCtrl();
  TImUserLogin_Api login{};
  mtstacktest::FillAliceLogin(login, server.Port(), kAlicePwd, (dir / "alice_save").string());
  ASSERT_EQ(im->ImUserLoginReq(&login), 0u);
  std::memset(&login, 0, sizeof login);
  const std::optional<ApiNote> logged = stack.AwaitNote("5029");
  ASSERT_TRUE(logged.has_value()) << "no 5029";
  EXPECT_EQ(logged->Keys(), std::vector<std::string>{"TImComm_Api"});
  TImComm_Api comm{};
  ASSERT_TRUE(logged->Get("TImComm_Api", &comm));
  EXPECT_EQ(comm.dwErrID, 0u);
  const uint32_t handle = comm.dwHandle;
  ASSERT_NE(handle, 0u);
  ASSERT_EQ(im->ImSetReadyReq(handle), 0u);
  ASSERT_TRUE(stack.AwaitNote("5132").has_value()) << "no 5132";

  // bob's messages, one after the other as fast as he can send them.
  constexpr int kMessages = 5;
  for (int i = 1; i <= kMessages; ++i) {
    Json::Value msg = xmpptest::Cmd("send");
    msg["to"] = "alice@localhost/pc";
    msg["content"] = "message " + std::to_string(i) + " of bob";
    msg["serial"] = 100 + i;
    ASSERT_EQ(bob.Call(msg)["result"].asUInt(), 0u) << i;
  }
  std::vector<std::string> texts;
  for (int i = 1; i <= kMessages; ++i) {
    const std::optional<ApiNote> incoming = stack.AwaitNote("5061");
    ASSERT_TRUE(incoming.has_value()) << "5061 number " << i;
    EXPECT_EQ(incoming->Keys(), (std::vector<std::string>{"TImComm_Api", "TImP2PChatMessage_Api"}));
    auto got = std::make_unique<TImP2PChatMessage_Api>();
    ASSERT_TRUE(incoming->Get("TImP2PChatMessage_Api", got.get()));
    EXPECT_EQ(Text(got->achSrcno).rfind("bob@localhost", 0), 0u) << Text(got->achSrcno);
    texts.push_back(ChatText(got->tMessagebuf));
  }
  std::vector<std::string> sent;
  for (int i = 1; i <= kMessages; ++i) sent.push_back("message " + std::to_string(i) + " of bob");
  EXPECT_EQ(texts, sent);

  ASSERT_EQ(im->ImLogOutCmd(handle), 0u);
  EXPECT_TRUE(stack.AwaitNote("5097").has_value()) << "no 5097";
  bob.Call(xmpptest::Cmd("quit"));
  EXPECT_EQ(stack.StopAll(), 0);
  EXPECT_TRUE(stack.StopFakes());
  for (const auto& [path, text] : stack.BaseFiles()) {
    EXPECT_EQ(text.find(kAlicePwd), std::string::npos) << path;
  }
  mtstacktest::ExpectCleanLog(stack);
}

// The desktop application model's start as it makes it through the owner
// (startByModel leaves it to the model): the bases with the "/", a drawn
// inner password for the gateway and the owner, MtStart with the desktop's
// record, the API with session 1, the modules with RTC on. True when no step
// failed.
bool ModelStart(WholeStack& stack, const std::string& base) {
  return stack.Bus().Call([&] {
    CMtEntityCtrl::CreateInstance();  // made already: nothing
    CConfigCtrl* config = MtEntityPtr()->GetConfigCtrl();
    (void)config->SetMtBasePath((base + "/").c_str(), 0);
    (void)config->SetMtBasePath((base + "/").c_str(), 1);
    char pwd[mtc::ctrl::kInnerPwdLen + 1] = {};
    const bool pwdOk = mtc::ctrl::MakeInnerPwd(pwd) && MtAccessSetInnerPwd(pwd) && MtEntityPtr()->SetInnerPwd(pwd);
    std::memset(pwd, 0, sizeof pwd);
    if (!pwdOk) return false;
    TTerminalInfo_Api record{};
    record.emModel = 88;  // the RTC desktop
    std::snprintf(record.achModelName, sizeof record.achModelName, "%s", "ORB-RTC for MacOS");
    std::snprintf(record.achSoftwareVer, sizeof record.achSoftwareVer, "%s", "V8.0.0.3.4.20261230");
    MtEntityPtr()->MtStart(&record);
    if (MtEntityPtr()->FailedStep() != nullptr) return false;
    MtEntityPtr()->CreateApiInstances(0);
    MtEntityPtr()->EnableServiceModules(1, 0);
    return MtEntityPtr()->FailedStep() == nullptr;
  });
}

// The names of the owner's start-report steps, in order.
std::vector<std::string> ReportNames() {
  std::vector<std::string> names;
  for (const mtc::ctrl::StartStep& step : MtEntityPtr()->StartReport()) names.push_back(step.name);
  return names;
}

// The fakes only: the owner made and observed, nothing started; the model's
// start (with the bridge as its child process) brings the stack up,
// ModelStarted configures the address server, and the login registers; the
// model's stop ends the bridge and the stack, and StopAll finds nothing
// left to end.
TEST(CtrlRoad, StartByModelLeavesTheStartToTheModelWhoseStopEndsEverything) {
  WholeStackOptions options = WholeStackOptions::Owner(false);
  options.startByModel = true;
  WholeStack stack(options);
  ASSERT_TRUE(stack.Up());
  ASSERT_NE(MtEntityPtr(), nullptr);
  EXPECT_TRUE(MtEntityPtr()->StartReport().empty()) << "nothing of the start is the stack's";
  EXPECT_EQ(ZrtMt_IsBSInited(), 0);
  EXPECT_TRUE(stack.Base().empty());
  EXPECT_TRUE(WholeStack::BridgeChildren().empty());

  const zurtest::TempDir baseDir("ctrlmodel");
  const std::string& base = baseDir.path();
  ASSERT_FALSE(base.empty());
  ASSERT_TRUE(ModelStart(stack, base));
  mtrtcmphost::BridgeProcessOptions bridgeOptions;
  bridgeOptions.program = WholeStack::BridgeProgram();
  bridgeOptions.args = WholeStack::BridgeTestArgs();
  bridgeOptions.logDir = base + "/log";
  auto bridge = std::make_unique<mtrtcmphost::BridgeProcess>(bridgeOptions);
  ASSERT_TRUE(bridge->Start());
  EXPECT_EQ(WholeStack::BridgeChildren(), std::vector<int>{bridge->Pid()});

  ASSERT_TRUE(stack.ModelStarted(base));
  EXPECT_EQ(stack.Base(), base);
  ASSERT_NO_FATAL_FAILURE(AwaitStarted(stack, {"rest", "mtrtcservice"}));
  ASSERT_NO_FATAL_FAILURE(LogInAndRegister(stack));

  // The model's stop: the bridge, then the stack.
  EXPECT_TRUE(bridge->Stop());
  bridge.reset();
  stack.Bus().Call([] { MtEntityPtr()->MtStop(); });
  EXPECT_TRUE(WholeStack::BridgeChildren().empty());
  EXPECT_EQ(stack.StopAll(), 0);
  const std::vector<std::string> steps = ReportNames();
  EXPECT_EQ(std::count(steps.begin(), steps.end(), "MtStackStop"), 1) << "StopAll stops no stopped stack";
  EXPECT_FALSE(stack.ComponentLog().empty()) << "the component log under the model's base";
  EXPECT_EQ(stack.ComponentLog().find(apstest::kFakePassword), std::string::npos);
  stack.ExpectNoErrorLines();
  EXPECT_TRUE(fs::exists(base)) << "the model's base is the test's";
}

// A model that does not stop: StopAll ends the API and the stack it left
// running (its stop step in the owner's report) with the stack's result.
TEST(CtrlRoad, StartByModelStopAllEndsWhatTheModelLeftRunning) {
  WholeStackOptions options = WholeStackOptions::Owner(false);
  options.startByModel = true;
  WholeStack stack(options);
  ASSERT_TRUE(stack.Up());
  const zurtest::TempDir baseDir("ctrlmodel");
  const std::string& base = baseDir.path();
  ASSERT_FALSE(base.empty());
  ASSERT_TRUE(ModelStart(stack, base));
  ASSERT_TRUE(stack.ModelStarted(base));
  ASSERT_NO_FATAL_FAILURE(AwaitStarted(stack, {"rest"}));
  EXPECT_EQ(stack.StopAll(), 0);
  EXPECT_EQ(ZrtMt_IsBSInited(), 0) << "the API ended";
  const std::vector<std::string> steps = ReportNames();
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(steps.back(), "MtStackStop");
  stack.ExpectNoErrorLines();
}

}  // namespace ctrl_road
