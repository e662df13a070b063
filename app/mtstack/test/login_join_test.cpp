// Log in and join a meeting over the whole stack, in one process as the
// desktop runs it: the stack and the media bridge start, a desktop session
// logs in at the address server (fake, HTTP and HTTPS), the terminal
// registers at the RTC server (fake, digest), logs in to the platform API
// (fake web API, SM3 digest), joins a meeting by number, sends and receives
// media with the second media peer behind the RTC server, hangs up, logs out
// and stops the stack; the address book holds the meeting's number, so the
// call's record carries the contact's name. The other roads: a wrong
// password, a meeting the server refuses, a second login after a logout.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "apstest/fake_aps.h"
#include "mtmsg/msgnames.h"
#include "mtpbtest/records.h"
#include "mtrtcmp/mtrtcmp.h"
#include "mtrtcmphost/bridge_process.h"
#include "mtstackctrl/mtstackctrl.h"
#include "mtstacktest/api_road.h"
#include "mtstacktest/records.h"
#include "mtstacktest/whole_stack.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"
#include "structcontacts.pb.h"
#include "structim.pb.h"
#include "structrest.pb.h"
#include "xmpptest/json_peer.h"
#include "xmpptest/prosody.h"
#include "zur/step.h"
#include "zurtest/threads.h"

namespace {

using mtbustest::Expectation;
using mtbustest::FakePeer;
using mtpbtest::Bool;
using mtpbtest::U32;
using mtstacktest::kWait;
using mtstacktest::Stored;
using mtstacktest::WholeStack;

// The session dials e164 (the watcher's inbox emptied first); success once
// the bus has carried `road` in order.
::testing::AssertionResult Dial(WholeStack& stack, const std::string& e164, const std::vector<std::string>& road) {
  stack.Watch().Clear();
  stack.Session().Send(ev::Ev_MT_BLL_Conf_MakeCall_Cmd, WholeStack::CallParam(e164));
  return stack.ArrivedInOrder(stack.Watch(), road);
}

// The session's login status table until the APS row shows `state`.
bool ApsStateReached(mtapitest::ApiSession& session, mt::EmServerState state) {
  while (true) {
    Expectation got = session.Await(ev::Ev_MT_BLL_SetSvrLoginStatusRt_Ntf, kWait);
    const auto* table = got.Found() ? got.Msg().GetBody<mt::TMtSvrStateTable>(0) : nullptr;
    if (table == nullptr) return false;
    for (const mt::TMtSvrState& item : table->state_items()) {
      if (item.svr_type() == mt::emAPS && item.svr_state() == state) return true;
    }
  }
}

using mtstacktest::Md5Hex;
using mtstacktest::Upper;

// The "a=ice-pwd:" values in a text (SDP as sent, or escaped in JSON).
std::set<std::string> IcePasswords(const std::string& text) {
  std::set<std::string> out;
  const std::string tag = "a=ice-pwd:";
  for (size_t at = text.find(tag); at != std::string::npos; at = text.find(tag, at + 1)) {
    const size_t begin = at + tag.size();
    size_t end = begin;
    while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '+' || text[end] == '/')) {
      ++end;
    }
    if (end > begin) out.insert(text.substr(begin, end - begin));
  }
  return out;
}

// Every secret of the run found in `text` ("" when none).
// A fake's log without the lines of the test's launcher (its command line
// carries the fake's own account).
std::string WithoutLauncher(const std::string& log) {
  std::istringstream in(log);
  std::string line;
  std::string out;
  while (std::getline(in, line)) {
    if (line.rfind("[PeerProcess]", 0) != 0) out += line + "\n";
  }
  return out;
}

std::string SecretIn(const std::string& text, const std::set<std::string>& secrets) {
  for (const std::string& secret : secrets) {
    if (!secret.empty() && text.find(secret) != std::string::npos) return secret;
  }
  return "";
}

// Logs in at the address server and waits for the registration it brings.
void LogInAndRegister(WholeStack& stack) {
  mtapitest::ApiSession& session = stack.Session();
  FakePeer& watch = stack.Watch();
  session.Send(ev::Ev_MT_BLL_LoginApsSvr_Cmd, WholeStack::LoginParam());
  ASSERT_TRUE(stack.ArrivedInOrder(watch,
                             {ev::Ev_MT_LoginApsSvr_Cmd, ev::Ev_MT_Svr_State_Ntf, ev::Ev_MT_ApsLoginResult_Ntf}));
  watch.Prepone(ev::Ev_MT_LoginApsSvr_Cmd);
  watch.Prepone(ev::Ev_MT_Svr_State_Ntf).With(U32(mt::emAPS)).With(U32(mt::emLogin_Succ));
  Expectation result = watch.Prepone(ev::Ev_MT_ApsLoginResult_Ntf);
  const auto* code = result.Found() ? result.Msg().GetBody<mt::TMtApsLoginErrcode>(0) : nullptr;
  ASSERT_NE(code, nullptr);
  ASSERT_TRUE(code->is_sucess()) << code->DebugString();

  Expectation ui = session.Await(ev::Ev_MT_BLL_ApsLoginResult_Ntf, kWait);
  const auto* uiCode = ui.Found() ? ui.Msg().GetBody<mt::TMtApsLoginErrcode>(0) : nullptr;
  ASSERT_NE(uiCode, nullptr);
  EXPECT_TRUE(uiCode->is_sucess());
  EXPECT_TRUE(ApsStateReached(session, mt::emLogin_Succ));

  // Registration follows the address server's result.
  ASSERT_TRUE(stack.ArrivedInOrder(watch,
                             {ev::Ev_MT_ChangeGk_Ntf, ev::Ev_Mtpa_RegistReq_Cmd, ev::Ev_Mtpa_RegResult_Ntf}))
      << stack.Rtc().Log();
  // One notice per registration protocol; the RTC one (5) among them.
  bool rtcChange = false;
  auto pending = [&](const char* name) {
    const std::vector<std::string> names = watch.PendingNames();
    return std::find(names.begin(), names.end(), name) != names.end();
  };
  while (pending(ev::Ev_MT_ChangeGk_Ntf)) {
    Expectation change = watch.Prepone(ev::Ev_MT_ChangeGk_Ntf);
    const auto* protocol = change.Msg().GetBody<mt::TU32>(0);
    rtcChange = rtcChange || (protocol != nullptr && protocol->value() == 5);
  }
  EXPECT_TRUE(rtcChange);
  watch.Prepone(ev::Ev_Mtpa_RegistReq_Cmd);
  watch.Prepone(ev::Ev_Mtpa_RegResult_Ntf).WithBody(1, Bool(true));
  EXPECT_EQ(stack.Rtc().Count("register_req"), 2u) << "challenged once, then accepted";
  Expectation reg = session.Await(ev::Ev_MT_BLL_Conf_RegResult_Ntf, kWait);
  ASSERT_TRUE(reg.Found());
  EXPECT_TRUE(Stored<mt::TBOOL32>("emMt_Rt_IsRtcRigisted").value());
}

// The address book on the whole stack: the session starts "record" (the
// desktop itself never does) and a stand-in of the terminal service's
// record module opens the book under the configuration base and adds the
// meeting's number as a contact. The book's file is the owner's alone.
void OpenBookWithTheMeeting(WholeStack& stack, const std::string& contactName) {
  mtapitest::ApiSession& session = stack.Session();
  session.Send(ev::Ev_MT_BLL_SrvStart_Cmd, mtpbtest::Str("record"));
  bool started = false;
  while (!started) {
    Expectation result = session.Await(ev::Ev_MT_BLL_SrvStartResult_Ntf, kWait);
    ASSERT_TRUE(result.Found()) << "\"record\" did not report its start";
    const auto* info = result.Msg().GetBody<mt::TSrvKeepLiveInfo>(1);
    started = info != nullptr && info->sysalias() == "record";
    if (started) result.WithBody(0, Bool(true));
  }

  FakePeer& module = stack.StandIn("recordmodule", {ev::Ev_MT_RecordInit_Fin_Ntf});
  stack.Bus().RunUntilIdle();
  module.Send(ev::Ev_MT_AddrBookInit_Cmd, mtpbtest::Str("LocalRoster.xml"));
  ASSERT_TRUE(module.Await(ev::Ev_MT_RecordInit_Fin_Ntf, kWait).Found());
  mt::TAddrBookRosterInfo contact;
  contact.set_parentgroupsn(0);
  contact.set_name(contactName);
  contact.set_e164(mtstacktest::kMeetingE164);
  module.Send(ev::Ev_MT_AddrBookAddRoster_Req, contact);
  Expectation added = module.Await(ev::Ev_MT_AddrBookAddRoster_Rsp, kWait);
  ASSERT_TRUE(added.Found());
  const auto* error = added.Msg().GetBody<mt::TMTRecordErrInfo>(0);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->error(), mt::emRecord_Ok);

  struct stat st {};
  ASSERT_EQ(::stat((stack.Base() + "/conf/LocalRoster.xml").c_str(), &st), 0) << "the book's file";
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// The text of a file, "" when it cannot be read.
std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(LoginJoin, LogsInJoinsWithMediaBothWaysHangsUpAndStopsClean) {
  if (!mtstacktest::kMediaRuns) GTEST_SKIP() << mtstacktest::kNoMediaReason;
  WholeStack stack;
  ASSERT_TRUE(stack.Up());
  mtapitest::ApiSession& session = stack.Session();
  FakePeer& watch = stack.Watch();

  // 0. The address book, with the meeting's number as a contact.
  const std::string contactName = "Road meeting room";
  OpenBookWithTheMeeting(stack, contactName);
  if (HasFatalFailure()) return;

  // 1-2. Login and the registration it brings.
  LogInAndRegister(stack);
  if (HasFatalFailure()) return;
  const std::vector<apstest::ApsRequest> aps = stack.Aps().Requests();
  ASSERT_GE(aps.size(), 2u);
  EXPECT_EQ(aps[0].path, apstest::kFakePlatInfoPath);
  EXPECT_EQ(aps[0].scheme, "http");
  bool loginOverHttps = false;
  for (const apstest::ApsRequest& r : aps) {
    if (r.path != apstest::kFakePlatInfoPath) {
      EXPECT_EQ(r.scheme, "https") << r.path;
      EXPECT_EQ(r.verdict, "ok") << r.path;
      loginOverHttps = true;
    }
  }
  EXPECT_TRUE(loginOverHttps);

  // 3. The platform: token, login through the SM3 digest round, account
  // information; each answer to the asking session only.
  for (const WholeStack::PlatformStep& step : stack.PlatformLoginSteps()) {
    SCOPED_TRACE(step.request);
    session.Subscribe({step.answer});
    session.Send(step.request, *step.body);
    Expectation answer = session.Await(step.answer, kWait);
    ASSERT_TRUE(answer.Found());
    EXPECT_EQ(WholeStack::RestErrorId(answer), 1000u);
    stack.Other().ExpectNone(step.answer);
  }
  bool digestRound = false;
  for (const webapitest::FakeRequest& r : stack.Web().Requests()) {
    digestRound = digestRound || r.Header("Authorization").rfind("Digest_SM3 ", 0) == 0;
  }
  EXPECT_TRUE(digestRound) << "the platform login answered the SM3 challenge";

  // 4. The call.
  session.Subscribe({ev::Ev_MT_RtcStreamList_Ntf, ev::Ev_MT_RtcPlay_Ntf});
  ASSERT_TRUE(Dial(stack, mtstacktest::kMeetingE164, {ev::Ev_Mtpa_MakeCall_Cmd, ev::Ev_Mtpa_CallConnected_Ntf}))
      << stack.Rtc().Log();
  Expectation make = watch.Prepone(ev::Ev_Mtpa_MakeCall_Cmd);
  const auto* made = make.Found() ? make.Msg().GetBody<mt::TMtCallParam>(0) : nullptr;
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->conf_protocol(), mt::emrtc);
  ASSERT_GE(made->called_alias().alias_size(), 1);
  EXPECT_EQ(made->called_alias().alias(0).alias(), mtstacktest::kMeetingE164);
  watch.Prepone(ev::Ev_Mtpa_CallConnected_Ntf);
  // The call's record, named after the contact whose number it dialled.
  const std::string calls = stack.Base() + "/conf/TempCallRecord.xml";
  EXPECT_TRUE(stack.PumpUntil([&] { return FileText(calls).find("<memoname") != std::string::npos; }))
      << "no call record in " << calls;
  const std::string callsText = FileText(calls);
  EXPECT_NE(callsText.find("<ArrayElement0>"), std::string::npos) << callsText;
  EXPECT_EQ(callsText.find("<ArrayElement1>"), std::string::npos) << "one record: " << callsText;
  EXPECT_NE(callsText.find("<e164 value=\"" + std::string(mtstacktest::kMeetingE164) + "\" />"), std::string::npos)
      << callsText;
  EXPECT_NE(callsText.find("<memoname value=\"" + contactName + "\" />"), std::string::npos) << callsText;
  const std::vector<uint32_t> states = stack.LinkStatesUntil(mt::emCallMCC);
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(states.front(), static_cast<uint32_t>(mt::emCallOuting));
  EXPECT_EQ(states.back(), static_cast<uint32_t>(mt::emCallMCC));

  // 5. Media both ways.
  ASSERT_TRUE(stack.ArrivedInOrder(watch, {ev::Ev_MT_GetOffer_Cmd, ev::Ev_MT_GetOffer_Ntf, ev::Ev_MT_SetAnswer_Cmd}))
      << stack.Rtc().Log();
  ASSERT_TRUE(stack.ArrivedInOrder(watch, {ev::Ev_MT_SetOffer_Cmd, ev::Ev_MT_GetAnswer_Ntf})) << stack.Rtc().Log();
  // Every layer that reaches the second peer is decoded (a layer the
  // sender holds back, as it may on a loaded machine, sends nothing), and
  // its audio arrives.
  ASSERT_NO_FATAL_FAILURE(mtstacktest::ExpectMediaBothWays(stack));
  // The session plays the other terminal's video from the stream list: it
  // is subscribed, the play acknowledged, and the bridge decodes its frames.
  Expectation streams = session.Await(ev::Ev_MT_RtcStreamList_Ntf, kWait);
  const auto* list = streams.Found() ? streams.Msg().GetBody<mt::TRtcStreamList>(0) : nullptr;
  ASSERT_NE(list, nullptr);
  std::string remoteVideo;
  for (const mt::TRtcStream& stream : list->stream()) {
    if (!stream.is_audio() && !stream.is_ass()) remoteVideo = stream.streamid();
  }
  ASSERT_FALSE(remoteVideo.empty()) << list->DebugString();
  mt::TRtcPlayParam play;
  mt::TRtcPlayItem* item = play.add_playlist();
  item->set_streamid(remoteVideo);
  item->set_res(mt::emMtHD720p1280x720);
  item->set_mpi(30);
  item->set_vid_format(mt::emVH264);
  play.set_index(1);
  session.Send(ev::Ev_MT_RtcPlay_Cmd, play);
  // (The subscription of the room's audio is acknowledged too, with index 0.)
  Expectation played;
  for (played = session.Await(ev::Ev_MT_RtcPlay_Ntf, kWait); played.Found();
       played = session.Await(ev::Ev_MT_RtcPlay_Ntf, kWait)) {
    const auto* index = played.Msg().GetBody<mt::TU32>(0);
    if (index != nullptr && index->value() == 1) break;
  }
  ASSERT_TRUE(played.Found()) << stack.Rtc().Log();
  played.WithBody(1, Bool(true));
  EXPECT_EQ(stack.Rtc().Count("subscribe"), 2u) << "the room's audio, then the played video";
  TMtRtcMpRecvTotals received;
  EXPECT_TRUE(stack.PumpUntil([&] { return MtRtcMpRecvTotals(1, &received, 500) && received.videoFramesDecoded >= 10; },
                              std::chrono::seconds(20), std::chrono::milliseconds(200)))
      << "video frames the bridge decoded of the other terminal: " << received.videoFramesDecoded;
  // Nothing of ours listens beyond loopback while the meeting runs.
  EXPECT_EQ(WholeStack::ListenersBeyondLoopback(), std::vector<std::string>{});

  // 6. Hang-up.
  watch.Clear();
  session.Send(ev::Ev_MT_BLL_Conf_HangupCall_Cmd, U32(mt::emDisconnect_Normal));
  ASSERT_TRUE(stack.ArrivedInOrder(watch, {ev::Ev_Mtpa_Hangup_Cmd, ev::Ev_Mtpa_CallDisconnected_Ntf}));
  EXPECT_TRUE(stack.WaitFrames("bye", 1)) << stack.Rtc().Log();
  mt::TMtCallLinkSate idle;
  stack.LinkStatesUntil(mt::emCallIdle, &idle);
  EXPECT_EQ(idle.call_dis_reason(), mt::emDisconnect_Normal);
  TMtRtcMpRecvTotals totals;
  EXPECT_TRUE(stack.PumpUntil([&] { return !MtRtcMpRecvTotals(1, &totals, 500) && !MtRtcMpRecvTotals(0, &totals, 500); }))
      << "the bridge's peer connections closed";

  // 7. Logout and a clean stop.
  session.Send(ev::Ev_MT_BLL_LogoutApsSvr_Cmd);
  EXPECT_TRUE(ApsStateReached(session, mt::emIdle));
  EXPECT_EQ(Stored<mt::TMtRtcSvrAddr>("emMt_Cfg_RtcSvr").ip(), 0u);
  EXPECT_TRUE(Stored<mt::TMtPlatformApiAddr>("emMt_Rt_PlatformApi").domain().empty());
  // The configuration database exported as the desktop exports it.
  const std::string exported = stack.Base() + "/mtcfg-export.db";
  session.Subscribe({ev::Ev_MT_BLL_ExportMtcfg_Rsp});
  mt::TString exportPath;
  exportPath.set_value(exported);
  session.Send(ev::Ev_MT_BLL_ExportMtcfg_Req, exportPath);
  mt::TS32 exportDone;
  exportDone.set_value(0);
  session.Await(ev::Ev_MT_BLL_ExportMtcfg_Rsp, kWait).With(exportDone);
  const std::string apsLog = WithoutLauncher(stack.Aps().Log());
  const std::string webLog = WithoutLauncher(stack.Web().Log());
  const std::string rtcLog = WithoutLauncher(stack.Rtc().Log());
  const std::vector<apstest::ApsRequest> apsSeen = stack.Aps().Requests();
  const std::vector<webapitest::FakeRequest> webSeen = stack.Web().Requests();

  int64_t stopMs = 0;
  EXPECT_EQ(stack.StopAll(&stopMs), 0);
  EXPECT_LT(stopMs, 2000);
  // What ends with the process by design: the access gateway, the APS
  // client with its web-API loop, the data store's server, the file log,
  // the upgrade component with its server connection and file-receive
  // threads (a download under way is not cut off by a stop; they end with
  // the process; thread names keep 15 characters), the second HTTP stack's
  // request task (one per process, started by the NMS adapter), the
  // platform's own tasks ("Zur...", "TimerTask"), the test's watcher and its
  // stand-in of the terminal service's record module. No adapter, WebSocket,
  // media or REST thread. A thread that has ended may linger an instant
  // before the kernel drops it: polled, bounded.
  const std::set<std::string> byDesign = {"access",          "mtaps",           "loWeiboNet", "loWeiboDns",
                                          "DSRpcServerTask", "FileLog",         "upgrade",    "ConnectSus",
                                          "FileRcvThreadMg", "FileRcvThreadAp", "joinwatch",  "TimerTask",
                                          "HttpRequestProc", "recordmodule"};
  auto leftovers = [&] {
    std::vector<std::string> left;
    for (const std::string& name : stack.NewThreads()) {
      if (byDesign.count(name) == 0 && name.rfind("Zur", 0) != 0) left.push_back(name);
    }
    return left;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!leftovers().empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(leftovers(), std::vector<std::string>{}) << "threads left after the stop";
  EXPECT_TRUE(stack.StopFakes());

  // No secret of the run in the clear: not in what the stack left under its
  // base (configuration database, its export, the logs), not in a URL, not
  // in the fakes' logs of what they were asked. The fake RTC server logs
  // every frame it gets, SDP and all: ICE passwords are looked for in our
  // files only.
  std::set<std::string> secrets = {apstest::kFakePassword,  Md5Hex(apstest::kFakePassword),
                                   Upper(Md5Hex(apstest::kFakePassword)), apstest::kFakeToken,
                                   apstest::kFakeXmppPwd,   apstest::kFakeOriginalPwd,
                                   mtstacktest::kPlatformToken, mtstacktest::kClientSecret,
                                   mtstacktest::kInnerPwd,  "s-join-42"};
  for (const auto& [name, text] : {std::pair<const char*, const std::string&>{"address server", apsLog},
                                   {"web API", webLog}, {"RTC server", rtcLog}}) {
    EXPECT_EQ(SecretIn(text, secrets), "") << "in the log of the fake " << name;
  }
  for (const apstest::ApsRequest& r : apsSeen) EXPECT_EQ(SecretIn(r.path + "?" + r.query, secrets), "") << r.path;
  for (const webapitest::FakeRequest& r : webSeen) EXPECT_EQ(SecretIn(r.path + "?" + r.query, secrets), "") << r.path;
  const std::set<std::string> icePasswords = IcePasswords(rtcLog);
  EXPECT_GE(icePasswords.size(), 2u) << "both sides' ICE passwords went through the server";
  secrets.insert(icePasswords.begin(), icePasswords.end());
  const std::map<std::string, std::string> files = stack.BaseFiles();
  for (const char* expected : {"/conf/mtcfg.db", "/log/mtlog.txt", "/mtcfg-export.db"}) {
    EXPECT_EQ(files.count(stack.Base() + expected), 1u) << expected;
  }
  for (const auto& [path, text] : files) {
    EXPECT_EQ(SecretIn(text, secrets), "") << path;
  }
  // A normal meeting logs no refused send and no error.
  const auto componentLog = files.find(stack.Base() + "/log/mtlog.txt");
  ASSERT_NE(componentLog, files.end());
  EXPECT_EQ(componentLog->second.find("not supported yet"), std::string::npos);
  stack.ExpectNoErrorLines();
}

// The IM road: after the address server's login the desktop logs in to IM
// at the XMPP server the address server named (the account's JID and XMPP
// password from its reply), chats both ways with a second user (slixmpp),
// logs out and stops. No XMPP thread outlives the stop, and the XMPP
// password is neither in the configuration database, its export nor the log.
constexpr char kImRoadBob[] = "bob";
constexpr char kImRoadBobPwd[] = "Bob-xmpp-8282";
constexpr size_t kImRoadContentAt = 132;  // the text of the bus chat body

std::string ImRoadBody(const std::string& text) {
  std::string body(2520, '\0');
  body.replace(kImRoadContentAt, text.size(), text);
  return body;
}

std::string ImRoadText(const std::string& body) {
  if (body.size() <= kImRoadContentAt) return "";
  const std::string rest = body.substr(kImRoadContentAt, 1600);
  return rest.substr(0, rest.find('\0'));
}

TEST(LoginJoin, ImLogsInChatsBothWaysLogsOutAndStopsClean) {
  // The IM login requires TLS: the server offers it with the test CA's
  // certificate, which the stack and bob trust.
  xmpptest::ProsodyOptions options;
  options.tls = true;
  options.users = {{"alice", apstest::kFakeXmppPwd}, {kImRoadBob, kImRoadBobPwd}};
  xmpptest::Prosody server(options);
  ASSERT_TRUE(server.Start());
  xmpptest::JsonPeer bob;
  ASSERT_TRUE(bob.StartSlixmpp());
  Json::Value bobLogin = xmpptest::SlixLogin("bob@localhost/pc", kImRoadBobPwd, server.Port());
  bobLogin["tls"] = true;
  bobLogin["ca_file"] = server.CaFile();
  ASSERT_TRUE(bob.Call(bobLogin)["ok"].asBool());

  WholeStack stack({.mediaPeer = false, .bridge = false, .apsMtInfo = R"({"m_szJID": "alice@localhost"})",
                    .xmppPort = server.Port(), .xmppCaFile = server.CaFile()});
  ASSERT_TRUE(stack.Up());
  mtapitest::ApiSession& session = stack.Session();
  LogInAndRegister(stack);
  if (HasFatalFailure()) return;

  // The desktop's IM login: the XMPP server and the account as the address
  // server gave them.
  const auto user = Stored<mt::TMTUserInfoFromAps>("emMt_Rt_UserInfoFromAps");
  const auto xnu = Stored<mt::TMtXMPPInfo>("emMt_Rt_XNU");
  ASSERT_EQ(user.jid(), "alice@localhost");
  ASSERT_EQ(xnu.port(), server.Port());
  mt::TImUserLogin login;
  login.set_ip(xnu.ip());
  login.set_port(xnu.port());
  login.set_no(user.jid());
  login.set_userpwd(user.xmpp_pwd());
  login.set_pwdlen(static_cast<uint32_t>(user.xmpp_pwd().size()));
  login.set_resource("pc");
  session.Subscribe({ev::Ev_MT_BLL_ImLogin_Rsp, ev::Ev_MT_BLL_ImSendP2PMessage_Rsp,
                     ev::Ev_MT_BLL_ImSendP2PMessageInstant_Rsp, ev::Ev_MT_BLL_ImSendP2PMessage_Ntf,
                     ev::Ev_MT_BLL_ImDisconnected_Ntf});
  session.Send(ev::Ev_MT_BLL_ImLogin_Req, login);
  Expectation logged = session.Await(ev::Ev_MT_BLL_ImLogin_Rsp, kWait);
  ASSERT_TRUE(logged.Found());
  logged.With(U32(0));
  const auto* handle = logged.Msg().GetBody<mt::TU32>(1);
  ASSERT_NE(handle, nullptr);
  ASSERT_NE(handle->value(), 0u);

  // Desktop to bob: the instant answer, then the final one on bob's receipt.
  mt::TImP2PChatMessage chat;
  chat.set_dstno("bob@localhost");
  chat.mutable_messagebuf()->set_msglen(2520);
  chat.mutable_messagebuf()->set_mgsbody(ImRoadBody("hello bob"));
  CMtMsg send;
  send.SetMsgId(ev::Ev_MT_BLL_ImSendP2PMessage_Req);
  send.AddBody(U32(handle->value()));
  send.AddBody(chat);
  session.Send(send);
  // (The echo carries no result: its first body is the handle.)
  session.Await(ev::Ev_MT_BLL_ImSendP2PMessageInstant_Rsp, kWait).With(U32(handle->value()));
  auto atBob = bob.WaitEvent("message");
  ASSERT_TRUE(atBob.has_value());
  EXPECT_EQ((*atBob)["content"].asString(), "hello bob");
  EXPECT_EQ((*atBob)["from"].asString().rfind("alice@localhost", 0), 0u) << (*atBob)["from"];
  session.Await(ev::Ev_MT_BLL_ImSendP2PMessage_Rsp, kWait).With(U32(0));

  // Bob to the desktop.
  Json::Value reply = xmpptest::Cmd("send");
  reply["to"] = "alice@localhost/pc";
  reply["content"] = "hello alice";
  reply["id"] = "bob-1";
  ASSERT_TRUE(bob.Call(reply)["ok"].asBool());
  Expectation incoming = session.Await(ev::Ev_MT_BLL_ImSendP2PMessage_Ntf, kWait);
  const auto* got = incoming.Found() ? incoming.Msg().GetBody<mt::TImP2PChatMessage>(2) : nullptr;
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got->srcno(), "bob@localhost");
  EXPECT_EQ(ImRoadText(got->messagebuf().mgsbody()), "hello alice");

  // Logout.
  session.Send(ev::Ev_MT_BLL_ImLogOut_Cmd, U32(handle->value()));
  EXPECT_TRUE(session.Await(ev::Ev_MT_BLL_ImDisconnected_Ntf, kWait).Found());

  const std::string exported = stack.Base() + "/mtcfg-export.db";
  session.Subscribe({ev::Ev_MT_BLL_ExportMtcfg_Rsp});
  mt::TString exportPath;
  exportPath.set_value(exported);
  session.Send(ev::Ev_MT_BLL_ExportMtcfg_Req, exportPath);
  mt::TS32 exportDone;
  exportDone.set_value(0);
  session.Await(ev::Ev_MT_BLL_ExportMtcfg_Rsp, kWait).With(exportDone);

  EXPECT_EQ(stack.StopAll(), 0);
  // No thread of the XMPP client or the IM service outlives the stop (an
  // ended thread may linger an instant: polled, bounded).
  auto xmppLeft = [] {
    std::vector<std::string> left;
    for (const std::string& name : zurtest::ThreadNames()) {
      if (name == "XmppApp" || name == "CLibJingleApp" || name == "im") left.push_back(name);
    }
    return left;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!xmppLeft().empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(xmppLeft(), std::vector<std::string>{});
  EXPECT_TRUE(stack.StopFakes());

  const std::map<std::string, std::string> files = stack.BaseFiles();
  for (const char* expected : {"/conf/mtcfg.db", "/log/mtlog.txt", "/mtcfg-export.db"}) {
    ASSERT_EQ(files.count(stack.Base() + expected), 1u) << expected;
    EXPECT_EQ(files.at(stack.Base() + expected).find(apstest::kFakeXmppPwd), std::string::npos) << expected;
  }
  stack.ExpectNoErrorLines();
}

// A wrong password: the address server refuses the login, nothing is
// registered, and a call is refused before anything is sent.
TEST(LoginJoin, WrongPasswordRegistersNothingAndRefusesTheCall) {
  WholeStack stack({.mediaPeer = false, .bridge = false});
  ASSERT_TRUE(stack.Up());
  mtapitest::ApiSession& session = stack.Session();
  FakePeer& watch = stack.Watch();
  session.Send(ev::Ev_MT_BLL_LoginApsSvr_Cmd, WholeStack::LoginParam("not-the-password"));
  Expectation ui = session.Await(ev::Ev_MT_BLL_ApsLoginResult_Ntf, kWait);
  const auto* code = ui.Found() ? ui.Msg().GetBody<mt::TMtApsLoginErrcode>(0) : nullptr;
  ASSERT_NE(code, nullptr);
  EXPECT_FALSE(code->is_sucess());
  // The address server's own refusal of the normal login, passed on as it is.
  EXPECT_EQ(code->aps_errcode(), apstest::kFakeBadCredentials) << code->DebugString();
  stack.Bus().RunUntilIdle();
  watch.ExpectNone(ev::Ev_Mtpa_RegistReq_Cmd);
  EXPECT_EQ(stack.Rtc().Count("register_req"), 0u);

  session.Send(ev::Ev_MT_BLL_Conf_MakeCall_Cmd, WholeStack::CallParam());
  mt::TMtCallLinkSate idle;
  stack.LinkStatesUntil(mt::emCallIdle, &idle);
  EXPECT_EQ(idle.call_dis_reason(), mt::emDisConnect_NotRegedToCallFailed);
  stack.Bus().RunUntilIdle();
  watch.ExpectNone(ev::Ev_Mtpa_MakeCall_Cmd);
  EXPECT_EQ(stack.Rtc().Count("setup"), 0u);
}

// A meeting number the RTC server refuses: the call ends idle with the
// server's reason and no media is negotiated; the next call connects.
TEST(LoginJoin, RefusedMeetingEndsIdleAndTheNextCallWorks) {
  WholeStack stack({.mediaPeer = false, .bridge = false});
  ASSERT_TRUE(stack.Up());
  FakePeer& watch = stack.Watch();
  LogInAndRegister(stack);
  if (HasFatalFailure()) return;

  ASSERT_TRUE(Dial(stack, mtstacktest::kRefusedE164, {ev::Ev_Mtpa_MakeCall_Cmd, ev::Ev_Mtpa_CallDisconnected_Ntf}))
      << stack.Rtc().Log();
  mt::TMtCallLinkSate idle;
  stack.LinkStatesUntil(mt::emCallIdle, &idle);
  EXPECT_EQ(idle.call_dis_reason(), mt::emDisconnect_ConfNotExist);
  stack.Bus().RunUntilIdle();
  watch.ExpectNone(ev::Ev_MT_GetOffer_Cmd);

  ASSERT_TRUE(Dial(stack, mtstacktest::kMeetingE164, {ev::Ev_Mtpa_MakeCall_Cmd, ev::Ev_Mtpa_CallConnected_Ntf}))
      << stack.Rtc().Log();
  EXPECT_EQ(stack.LinkStatesUntil(mt::emCallMCC).back(), static_cast<uint32_t>(mt::emCallMCC));
}

// Logging out and in again at the same servers: the address-server logout
// leaves the registration alone, the new login finds nothing changed, and a
// meeting can be joined as before.
TEST(LoginJoin, LoginAfterALogoutKeepsTheRegistrationAndCalls) {
  WholeStack stack({.mediaPeer = false, .bridge = false});
  ASSERT_TRUE(stack.Up());
  mtapitest::ApiSession& session = stack.Session();
  FakePeer& watch = stack.Watch();
  LogInAndRegister(stack);
  if (HasFatalFailure()) return;
  session.Send(ev::Ev_MT_BLL_LogoutApsSvr_Cmd);
  EXPECT_TRUE(ApsStateReached(session, mt::emIdle));

  session.Clear();
  watch.Clear();
  session.Send(ev::Ev_MT_BLL_LoginApsSvr_Cmd, WholeStack::LoginParam());
  Expectation ui = session.Await(ev::Ev_MT_BLL_ApsLoginResult_Ntf, kWait);
  const auto* code = ui.Found() ? ui.Msg().GetBody<mt::TMtApsLoginErrcode>(0) : nullptr;
  ASSERT_NE(code, nullptr);
  EXPECT_TRUE(code->is_sucess());
  EXPECT_TRUE(stack.ArrivedInOrder(watch, {ev::Ev_MT_ChangeGk_Ntf}));
  stack.Bus().RunUntilIdle();
  EXPECT_EQ(stack.Rtc().Count("register_req"), 2u) << "the registration of the first login holds";
  EXPECT_TRUE(Stored<mt::TBOOL32>("emMt_Rt_IsRtcRigisted").value());

  EXPECT_TRUE(Dial(stack, mtstacktest::kMeetingE164, {ev::Ev_Mtpa_MakeCall_Cmd, ev::Ev_Mtpa_CallConnected_Ntf}))
      << stack.Rtc().Log();
}

// A stack after another in the same process, as the tests of one run start
// them: each logs in at a gateway of its own and registers, on a bus of its
// own (nothing routed to the components of the stack before: no error
// line).
TEST(LoginJoin, EachStackOfOneProcessLogsInAndRegisters) {
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE("stack " + std::to_string(round));
    WholeStack stack({.mediaPeer = false, .bridge = false});
    ASSERT_TRUE(stack.Up());
    LogInAndRegister(stack);
    if (HasFatalFailure()) return;
    EXPECT_EQ(stack.StopAll(), 0);
    stack.ExpectNoErrorLines();
  }
}

// ---- an account query the platform answers during the stack's stop

// The case: its stack and the stop step before which the platform answers;
// whether it has answered, and whether the answer's end is in the log.
struct LateAnswer {
  WholeStack* stack = nullptr;
  const char* step = "";
  std::atomic<bool> released{false};
  std::atomic<bool> settled{false};
};
LateAnswer g_late;

// The component log has the end of the account answer for the IM service
// (the last the REST service makes of the query): a post that failed, on
// the bus or into it, or the REST service's note that it did not post it.
bool LateAnswerSettled(const std::string& log) {
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    if (line.find(ev::Ev_MT_ImQueryAccountInfo_Rsp) == std::string::npos) continue;
    if (line.find("post is Failed") != std::string::npos || line.find("zurpost failed") != std::string::npos ||
        line.find("not posted") != std::string::npos) {
      return true;
    }
  }
  return false;
}

// The stack's step observer: before the case's step the fake web API
// answers the held account query, and the step waits (bounded) until the
// answer has settled. On the service manager's task it waits as a task
// waiting for others (the bus is stepped meanwhile).
void AnswerLateAtStep(const char* step) {
  if (g_late.stack == nullptr || std::strcmp(step, g_late.step) != 0 || g_late.released.exchange(true)) return;
  ZurStepWaitScope waiting([] { return g_late.settled.load(); });
  (void)g_late.stack->Web().Release("account");
  const auto end = std::chrono::steady_clock::now() + kWait;
  while (!LateAnswerSettled(g_late.stack->ComponentLog()) && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  g_late.settled = LateAnswerSettled(g_late.stack->ComponentLog());
}

class LateAccountAnswer : public ::testing::TestWithParam<const char*> {};

// A user quits while the platform has not yet answered the account query
// of the login: the answer comes while the stack stops, after the IM
// service has ended (the bus still runs) or after the bus has ended (the
// log still runs). Nothing of it reaches an application that is gone, and
// the stop logs no ERROR line.
TEST_P(LateAccountAnswer, DuringTheStopLogsNoError) {
  WholeStack stack({.mediaPeer = false, .bridge = false});
  ASSERT_TRUE(stack.Up());
  const std::string held = std::string(R"({"method": "GET", "path": "/api5/ams/getAccountInfo", "status": 200,)") +
                           R"( "hold": "account", "body": "<user><account>)" + apstest::kFakeUser +
                           R"(</account><name>Alice</name></user>"})";
  ASSERT_TRUE(stack.Web().SetRoutes(WholeStack::WebRoutes(held)));
  LogInAndRegister(stack);
  if (HasFatalFailure()) return;
  mtapitest::ApiSession& session = stack.Session();
  const std::vector<WholeStack::PlatformStep> steps = stack.PlatformLoginSteps();
  ASSERT_EQ(steps.back().request, std::string(ev::Ev_MT_BLL_RestGetAccountInfo_Req));
  for (size_t i = 0; i + 1 < steps.size(); ++i) {
    session.Send(steps[i].request, *steps[i].body);
    Expectation answer = session.Await(steps[i].answer, kWait);
    ASSERT_TRUE(answer.Found()) << steps[i].request;
    ASSERT_EQ(WholeStack::RestErrorId(answer), 1000u) << steps[i].request;
  }
  // The IM service runs (it has reported its start, after its subscriptions).
  ASSERT_TRUE(stack.PumpUntil([] {
    const auto all = Stored<mt::TMutiTServiceInfoRtData>("emMt_Rt_SysCtrlSrvInfo");
    for (const mt::TServiceInfo& row : all.tserviceinfo()) {
      if (row.sysalias() == "im") return row.srvklstate() == mt::emSysKLState_Alive;
    }
    return false;
  })) << "the IM service's start";

  session.Send(steps.back().request, *steps.back().body);
  ASSERT_TRUE(stack.PumpUntil(
      [&] { return !mtstacktest::WebRequests(stack, "GET", "/api5/ams/getAccountInfo").empty(); }))
      << "the account query";
  g_late.released = false;
  g_late.settled = false;
  g_late.step = GetParam();
  g_late.stack = &stack;
  MtStackSetStepObserver(&AnswerLateAtStep);
  EXPECT_EQ(stack.StopAll(), 0);
  MtStackSetStepObserver(nullptr);
  g_late.stack = nullptr;
  EXPECT_TRUE(g_late.released.load()) << "no step " << GetParam();
  EXPECT_TRUE(g_late.settled.load()) << "the account answer's end is not in the log";
  stack.ExpectNoErrorLines();
}

// After the IM service's stop (the data conference's is next), and after
// the bus's (the configuration service's is next).
INSTANTIATE_TEST_SUITE_P(StopSteps, LateAccountAnswer, ::testing::Values("StopMtDcs", "ConfigServiceStop"));

// The bridge program's facade reports the engine's events for the desktop
// side to the stack over the bridge's node: the engine's status when the
// call connects, and the remote tracks (the other terminal's audio among
// them) with the streams they play.
TEST(BridgeProcess, EnginesReportsForTheDesktopReachTheStack) {
  if (!mtstacktest::kMediaRuns) GTEST_SKIP() << mtstacktest::kNoMediaReason;
  WholeStack stack({.bridge = false, .bridgeProcess = true});
  ASSERT_TRUE(stack.Up());
  FakePeer& watch = stack.Watch();
  watch.Subscribe({ev::Ev_MT_RtcEngineStatus_Ntf, ev::Ev_MT_RtcRemoteTrack_Ntf});
  LogInAndRegister(stack);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(Dial(stack, mtstacktest::kMeetingE164, {ev::Ev_Mtpa_MakeCall_Cmd, ev::Ev_Mtpa_CallConnected_Ntf}))
      << stack.Rtc().Log();
  Expectation status = watch.Await(ev::Ev_MT_RtcEngineStatus_Ntf, kWait);
  ASSERT_TRUE(status.Found()) << "no engine status from the bridge";
  status.WithBody(0, [] {
    mt::TS32 connected;
    connected.set_value(0);
    return connected;
  }());
  // The tracks come in the order the connections take them (video and
  // audio); each names the stream it plays.
  bool audio = false;
  for (int reports = 0; reports < 4 && !audio; ++reports) {
    Expectation track = watch.Await(ev::Ev_MT_RtcRemoteTrack_Ntf, kWait);
    ASSERT_TRUE(track.Found()) << "no remote audio track from the bridge: " << stack.Rtc().Log();
    const auto* media = track.Msg().GetBody<mt::TU32>(0);
    const auto* added = track.Msg().GetBody<mt::TBOOL32>(1);
    const auto* stream = track.Msg().GetBody<mt::TString>(2);
    ASSERT_TRUE(media != nullptr && added != nullptr && stream != nullptr);
    EXPECT_LE(media->value(), 1u);
    EXPECT_TRUE(added->value());
    EXPECT_FALSE(stream->value().empty());
    audio = media->value() == 0;
  }
  EXPECT_TRUE(audio) << "the other terminal's audio";
  EXPECT_EQ(stack.StopAll(), 0);
}

// The media bridge as mtstack runs it, a child process. Killed with no call
// up, a new bridge comes and nothing else changes; killed during a call, the
// call ends as the desktop's hang-up ends it (the server gets the bye, the
// terminal service is idle) and the next bridge carries the next call's
// media.
TEST(BridgeProcess, KilledBridgeEndsTheCallAndTheNextBridgeCarriesTheNextCall) {
  if (!mtstacktest::kMediaRuns) GTEST_SKIP() << mtstacktest::kNoMediaReason;
  WholeStack stack({.bridge = false, .bridgeProcess = true});
  ASSERT_TRUE(stack.Up());
  mtrtcmphost::BridgeProcess& bridge = *stack.BridgeProc();
  FakePeer& watch = stack.Watch();
  LogInAndRegister(stack);
  if (HasFatalFailure()) return;

  // A new bridge after each end; the one before it is gone.
  auto killAndAwaitNext = [&](uint32_t startsBefore) {
    const pid_t first = bridge.Pid();
    ASSERT_GT(first, 0);
    ASSERT_EQ(kill(first, SIGKILL), 0);
    ASSERT_TRUE(stack.PumpUntil([&] { return bridge.Starts() == startsBefore + 1; }, kWait))
        << "no new bridge after the kill";
    EXPECT_NE(bridge.Pid(), first);
    EXPECT_NE(kill(first, 0), 0) << "the killed bridge is reaped";
  };

  // 1. No call up: the hang-up the watch sends changes nothing.
  killAndAwaitNext(1);
  if (HasFatalFailure()) return;
  stack.Bus().RunUntilIdle();
  watch.ExpectNone(ev::Ev_Mtpa_Hangup_Cmd);
  stack.Session().ExpectNone(ev::Ev_MT_BLL_Conf_CallLinkState_Ntf);

  // 2. A call with media over the second bridge, which is killed.
  ASSERT_TRUE(Dial(stack, mtstacktest::kMeetingE164, {ev::Ev_Mtpa_MakeCall_Cmd, ev::Ev_Mtpa_CallConnected_Ntf}))
      << stack.Rtc().Log();
  EXPECT_EQ(stack.LinkStatesUntil(mt::emCallMCC).back(), static_cast<uint32_t>(mt::emCallMCC));
  Json::Value peer;
  ASSERT_TRUE(stack.PeerDecodesAndHears(&peer)) << "the second peer: " << peer;
  watch.Clear();
  killAndAwaitNext(2);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(stack.ArrivedInOrder(watch, {ev::Ev_Mtpa_Hangup_Cmd, ev::Ev_Mtpa_CallDisconnected_Ntf}));
  EXPECT_TRUE(stack.WaitFrames("bye", 1)) << stack.Rtc().Log();
  mt::TMtCallLinkSate idle;
  stack.LinkStatesUntil(mt::emCallIdle, &idle);
  EXPECT_EQ(bridge.Ends(), 2u);

  // 3. The next call gets media through the third bridge.
  ASSERT_TRUE(Dial(stack, mtstacktest::kMeetingE164, {ev::Ev_Mtpa_MakeCall_Cmd, ev::Ev_Mtpa_CallConnected_Ntf}))
      << stack.Rtc().Log();
  EXPECT_EQ(stack.LinkStatesUntil(mt::emCallMCC).back(), static_cast<uint32_t>(mt::emCallMCC));
  EXPECT_TRUE(stack.WaitFrames("sdp_puboffer", 2)) << stack.Rtc().Log();
  EXPECT_TRUE(stack.PeerDecodesAndHears(&peer)) << "the second peer: " << peer;
  EXPECT_EQ(stack.StopAll(), 0);
}

}  // namespace
