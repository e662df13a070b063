#pragma once
// Test support: the whole terminal stack in this process, as the desktop runs
// it, with every remote peer faked on loopback: the fake address server (HTTP
// and HTTPS), the fake web API (HTTPS), the fake RTC signalling server
// (conference scenario, plain ws) and, behind it, the second media peer;
// with `dcs` also the fake data-conference server (wss).
//
//   mtstacktest::WholeStack stack;           // fakes, stack, media bridge, session
//   ASSERT_TRUE(stack.Up());
//   stack.Session().Send(ev::Ev_MT_BLL_LoginApsSvr_Cmd, stack.LoginParam());
//   auto result = stack.Session().Await(ev::Ev_MT_BLL_ApsLoginResult_Ntf, mtstacktest::kWait);
//   ...
//   EXPECT_EQ(stack.StopAll(), 0);           // bridge, then the stack
//
// The address server's reply names the web API and the RTC server with their
// ports; the CA files of the address-server client and the REST service are
// the fakes' test CA. Everything runs in real time: the bus runs while the
// test thread waits (Await, PumpUntil); nothing sleeps. At the end what is
// still running stops, the data store ends and the fakes (with the media
// peer) are ended and reaped.
//
// With `clientApi` the desktop's real client API takes the place of the two
// test sessions (one "mtapi5.0" in this process):
//
//   mtstacktest::WholeStackOptions options;
//   options.clientApi = true;
//   mtstacktest::WholeStack stack(options);  // API up, session 1 logged in
//   ASSERT_TRUE(stack.Up());
//   EXPECT_EQ(ZrtMt_SrvStartCmd("rest", mtstacktest::kApiSession), 0u);
//   std::optional<mtstacktest::ApiEvent> started = stack.AwaitEvent(1175);
//   uint32_t ok = 0;
//   ASSERT_TRUE(started && started->First(&ok));
//
// With `adapterOwner` the desktop's adapter owner (CMtEntityCtrl) does the
// start in place of that: the configuration and log base set through its
// configuration adapter, the stack started by MtStart, the API, its packages
// and session 1 by CreateApiInstances(0) with an inner password drawn for
// the run. What comes back is read as the desktop's models read it: the
// notifications the adapters post, recorded by name:
//
//   mtstacktest::WholeStackOptions options;
//   options.adapterOwner = true;
//   mtstacktest::WholeStack stack(options);  // session 1 logged in ("1025")
//   ASSERT_TRUE(stack.Up());
//   MtEntityPtr()->EnableServiceModules(1, 0);
//   std::optional<mtstacktest::ApiNote> started = stack.AwaitNote("1175");
//   int32_t ok = 0;
//   ASSERT_TRUE(started && started->Get("BOOL32", &ok));

#include <json/json.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "apstest/fake_aps.h"
#include "mtapitest/api_session.h"
#include "mtapitesting/api_events.h"
#include "mtbustest/bus_harness.h"
#include "mtc/platform/box.h"
#include "mtc/platform/userinfo.h"
#include "mtdcstest/fake_dcs.h"
#include "rtcadaptertest/fake_rtc_server.h"
#include "webapitest/fake_webapi.h"
#include "zurtest/scoped_env.h"

namespace mt {
class TMtApsLoginParam;
class TMtCallParam;
class TMtCallLinkSate;
}  // namespace mt

namespace mtbustest {
struct Row;
}

namespace mtrtcmphost {
class BridgeProcess;
}

namespace testing {
class AssertionResult;
}

namespace google::protobuf {
class Message;
}

namespace mtstacktest {

using namespace std::chrono_literals;

// One bounded wait of the road (TLS, ICE, first frames, a loaded machine).
inline constexpr std::chrono::milliseconds kWait = 20s;

// The inner password the desktop session logs in at the access gateway with.
inline constexpr char kInnerPwd[] = "login-join-inner-secret";
// The meeting the desktop joins by number, and one the RTC server refuses.
inline constexpr char kMeetingE164[] = "0512119990001";
inline constexpr char kRefusedE164[] = "0512119990404";
// The labels the fake RTC server assigns in the meeting: the terminal's own
// (--term-label) and that of the meeting's other terminal, the second media
// peer, whose streams it lists (--remote-label).
inline constexpr uint32_t kLocalMcu = 192;
inline constexpr uint32_t kLocalTer = 2;
inline constexpr uint32_t kRemoteMcu = 192;
inline constexpr uint32_t kRemoteTer = 3;
// The platform's client credential for the account token.
inline constexpr char kClientName[] = "join-client";
inline constexpr char kClientSecret[] = "join-client-secret-3";
// The account token and the session cookie of the fake web API.
inline constexpr char kPlatformToken[] = "Tk-join-platform-8080";
inline constexpr char kPlatformCookie[] = "SESSIONID=s-join-42";

// The instant conference the fake web API creates, and how many ongoing
// conferences it lists.
inline constexpr char kCreatedConfId[] = "0512119990202";
inline constexpr char kCreatedMeetingId[] = "5c0e7a1d9b3f4e21a8d6c0f2e4b19a37";
inline constexpr int kListedConfs = 5;

// The media library is not instrumented for the thread sanitizer: a test
// that carries media skips there, with this reason.
#if defined(__SANITIZE_THREAD__)
inline constexpr bool kMediaRuns = false;
#else
inline constexpr bool kMediaRuns = true;
#endif
inline constexpr char kNoMediaReason[] = "the media library is not instrumented for the thread sanitizer";

struct WholeStackOptions {
  bool mediaPeer = true;  // the RTC server relays SDP to the second media peer
  bool bridge = true;     // the media bridge runs in this process
  // The media bridge runs as mtstack runs it: the bridge program as a child
  // process, watched and restarted (in place of `bridge`).
  bool bridgeProcess = false;
  // Members put over the account record (m_tMtInfo) the fake address server
  // answers the login with, as a JSON object text (e.g. {"m_szEmail": ...});
  // empty: the desktop account of the road.
  std::string apsMtInfo = "";
  // Members put over the platform's attributes (m_tPlatformAttr) of that
  // answer, as a JSON object text (e.g. {"m_szVersion": ...}); empty: the
  // fake's.
  std::string apsPlatformAttr = "";
  // The XMPP server the address server names (a prosody of the test on
  // 127.0.0.1); 0: the fake's default port, where nothing listens.
  uint16_t xmppPort = 0;
  // The CA of that server's certificate (MTSTACK_IM_CA_FILE): the IM login
  // requires TLS. Empty: the variable is removed.
  std::string xmppCaFile = "";
  // An old-form list of candidate address servers (old_list) in the address
  // server's answer, as dotted IPv4; the address server is then configured
  // by name, not as an IP server, so that the list goes to the reachability
  // test (pingtest). Empty: none.
  std::vector<std::string> apsCandidates = {};
  // The address server names the fake web API as the push server too (its
  // push_login route serves the login); false: the fake's default port,
  // where nothing listens.
  bool pushOnWeb = false;
  // The real client API in place of the two test sessions: initialised in
  // this process (application type 0, the recording observer), its
  // packages started after it (video conference, diagnose, meeting manager, IM,
  // data conference), session 1
  // created and logged in at the access gateway with the inner password,
  // the address server and its ports set through its data share. The test
  // starts the components itself (the API's service control): none is
  // started at Up. Session() and Other() are not there.
  bool clientApi = false;
  // The fake data-conference server runs (ws and wss), accepting the
  // address server's account (the platform login the data-conference
  // service reads); the service trusts its CA (MTSTACK_DCS_CA_FILE) and
  // speaks wss only (MTSTACK_DCS_ALLOW_WS unset, as it is for every stack).
  bool dcs = false;
  // The desktop's adapter owner in place of `clientApi`'s own start: the
  // owner made (CMtEntityCtrl::CreateInstance), the bases set through its
  // configuration adapter, the stack started by CMtEntityCtrl::MtStart, the
  // API with its packages and session 1 by CreateApiInstances(0), with an
  // inner password drawn for this run (InnerPwd) given to the access
  // gateway and to the owner; session 1 logged in (notification "1025").
  // The address server and its ports are set through the configuration
  // adapter. The recording observer is a notification observer (AwaitNote,
  // PendingNotes) of every number an adapter maps and of the owner's 1025
  // and 1026; no module is started at Up (EnableServiceModules is the
  // test's). At the stop DestroyApiInstances, then the bridge, then MtStop.
  // Session() and Other() are not there.
  bool adapterOwner = false;
  // With `adapterOwner`: only the fakes, the environment (their CA files),
  // the bus harness, the owner (CreateInstance) and the recording observer
  // come up; the start itself (the bases, the inner password, MtStart,
  // CreateApiInstances, EnableServiceModules, the media bridge's child
  // process) is the desktop's application model's, run by the test through
  // Bus().Call. Once it has run, ModelStarted(base) configures the address
  // server and its ports as ConfigureByOwner does. `bridge` and
  // `bridgeProcess` are not looked at (the model starts the bridge: see
  // BridgeProgram and BridgeTestArgs). StopAll ends what the model left
  // running (the API, the stack) and checks that no bridge child is left.
  bool startByModel = false;
  // The base directory (configuration, logs) of the test's, kept at the end,
  // so that a later stack starts again on what this one left (a restart);
  // empty: a temporary base of the stack's own, removed at the end. Not
  // with `startByModel` (the model names the base).
  std::string base = "";
  // More options of the fake RTC server, after the road's (e.g. the room's
  // terminals with their own media peers: "--room-peer", "192,3=PATH";
  // then mediaPeer false as a rule).
  std::vector<std::string> rtcArgs = {};

  // The room road: the adapter owner, the media bridge as a child process
  // and no second media peer; the RTC server's room terminal `terminal`
  // (e.g. "192,3") sends from a media peer of its own (SetRoomPeerPattern).
  static WholeStackOptions RoomRoad(const std::string& terminal);
  // The adapter owner's stack, with the second media peer and the media
  // bridge in this process when `media`, with neither otherwise.
  static WholeStackOptions Owner(bool media);
};

// The client API's session of the stack (clientApi).
inline constexpr uint32_t kApiSession = 1;

// One call of the client API's observer (clientApi): the event, both
// payloads whole (empty for a null pointer) with the lengths it was given,
// and the session.
using ApiEvent = mtapitesting::ApiEvent;

// One notification the recording observer took (adapterOwner): its name and
// its user information (null: none), as an observer of the desktop gets it.
struct ApiNote {
  std::string name;
  std::shared_ptr<const mtc::platform::UserInfo> info;

  // The box under `key`; null when there is none.
  const mtc::platform::Box* Find(std::string_view key) const { return info ? info->find(key) : nullptr; }
  // The box under `key` copied into *out (min of the sizes, the rest zero);
  // true when the key is there and its box has the size of T.
  template <class T>
  bool Get(std::string_view key, T* out) const {
    const mtc::platform::Box* box = Find(key);
    if (box == nullptr) {
      *out = T{};
      return false;
    }
    return box->get(out);
  }
  // The keys of the user information, in its order.
  std::vector<std::string> Keys() const;
};

class WholeStack {
 public:
  explicit WholeStack(const WholeStackOptions& options = {});
  ~WholeStack();
  WholeStack(const WholeStack&) = delete;
  WholeStack& operator=(const WholeStack&) = delete;

  // Everything started and the session logged in at the gateway (checked
  // once: a failed start is a test failure).
  bool Up() const { return up_; }

  mtbustest::BusHarness& Bus() { return *bus_; }
  // The desktop's session (number 1): hand-shaken, logged in, subscribed to
  // the login, registration, call and REST notices of the road. Not with
  // clientApi.
  mtapitest::ApiSession& Session() { return *session_; }
  // A second desktop session, logged in, subscribed to nothing. Not with
  // clientApi.
  mtapitest::ApiSession& Other() { return *other_; }

  // The client API's observer (clientApi). Every call so far, oldest first
  // (the login's event 1025 included).
  std::vector<ApiEvent> ApiEvents() const;
  // Pumps the bus until an event `id` has come that no Await took yet (and,
  // when given, that `match` accepts), at most `limit`; takes the oldest
  // such and returns it. Nothing when none came (no failure recorded).
  std::optional<ApiEvent> AwaitEvent(uint32_t id, std::chrono::milliseconds limit = kWait);
  std::optional<ApiEvent> AwaitEvent(uint32_t id, const std::function<bool(const ApiEvent&)>& match,
                                     std::chrono::milliseconds limit = kWait);
  // Pumps the bus until idle; the events `id` that no Await took yet (they
  // stay untaken).
  std::vector<ApiEvent> PendingEvents(uint32_t id);

  // The recording notification observer (adapterOwner). Every notification
  // so far, in the order they were posted.
  std::vector<ApiNote> Notes() const;
  // Pumps the bus until a notification `name` has come that no AwaitNote
  // took yet (and, when given, that `match` accepts), at most `limit`; takes
  // the oldest such and returns it. Nothing when none came (no failure
  // recorded).
  std::optional<ApiNote> AwaitNote(const std::string& name, std::chrono::milliseconds limit = kWait);
  std::optional<ApiNote> AwaitNote(const std::string& name, const std::function<bool(const ApiNote&)>& match,
                                   std::chrono::milliseconds limit = kWait);
  // Pumps the bus until idle; the notifications `name` that no AwaitNote took
  // yet (they stay untaken).
  std::vector<ApiNote> PendingNotes(const std::string& name);
  // startByModel: the model's start has run with `base` as its
  // configuration and log base (the component log under base/log, kept:
  // the base is the test's). Checks that the stack and session 1 are up
  // (the owner's start report), subscribes the watcher and configures the
  // address server, its ports and the saved settings as ConfigureByOwner;
  // false (with a test failure) when something is missing.
  bool ModelStarted(const std::string& base);
  // The media bridge program, and the arguments a test's bridge runs with
  // (test audio device, synthetic camera, loopback candidates).
  static std::string BridgeProgram();
  static std::vector<std::string> BridgeTestArgs();
  // Process ids of this process's children that run the bridge program.
  static std::vector<int> BridgeChildren();
  // The inner password of this run (adapterOwner): drawn at the start, given
  // to the access gateway and to the owner; kept here for the tests that
  // look for it where it must not be.
  const std::string& InnerPwd() const { return innerPwd_; }
  // A peer in the place of a component that is still a stand-in (security
  // module, agent, upgrade, AI and network answers), subscribed to the
  // names it answers; the rows of RunStandIns know it by its name.
  mtbustest::FakePeer& StandIn(const std::string& name, std::initializer_list<std::string_view> names);
  // Runs a scenario table (mtbustest/scenario.h) over the stack's bus with
  // the stand-ins and the watcher known by their names.
  bool RunStandIns(std::span<const mtbustest::Row> table);
  // A watcher of the bus names of the road (login, registration, call,
  // media negotiation).
  mtbustest::FakePeer& Watch() { return watch_; }
  apstest::FakeAps& Aps() { return aps_; }
  webapitest::FakeWebApi& Web() { return web_; }
  rtcadaptertest::FakeRtcServer& Rtc() { return rtc_; }
  // The fake data-conference server (dcs only; not started otherwise).
  mtdcstest::FakeDcs& Dcs() { return dcs_; }
  // The bridge's child process (bridgeProcess only; null otherwise).
  mtrtcmphost::BridgeProcess* BridgeProc() { return bridgeProc_.get(); }
  // The base directory of the run (configuration, logs).
  const std::string& Base() const { return base_; }

  // The login command as the login model sends it (user, password, version,
  // model); password empty: the fake's account password.
  static mt::TMtApsLoginParam LoginParam(const std::string& password = "");
  // One step of the platform login as the desktop runs it: the request, the
  // name of its answer and the request's body.
  struct PlatformStep {
    const char* request;
    const char* answer;
    std::shared_ptr<const google::protobuf::Message> body;
  };
  // The platform login: the account token (the fake web API's address), the
  // login through the digest round (the fake's account), the account
  // information.
  std::vector<PlatformStep> PlatformLoginSteps() const;
  // The make-call command of the conference adapter: RTC, the meeting's E.164.
  static mt::TMtCallParam CallParam(const std::string& e164 = kMeetingE164);
  // The fake web API's routes (platform login, account, the meeting API's
  // conference creation and list), after `before` (one route object or a
  // list of them, served first). The platform login's digest user and the
  // user name it answers with: `user` (the fake APS's account by default).
  static std::string WebRoutes(const std::string& before = "", const std::string& user = "");

  // The login at the address server and the RTC registration it brings: the
  // session's login result is a success, the registration's result comes
  // and the data store holds the registration. A step that fails is a fatal
  // failure of the test (callers look at HasFatalFailure).
  void LogInAndRegister();
  // adapterOwner: the road's modules (REST, the RTC service) started through
  // the owner, the login at the address server through its login adapter
  // and the RTC registration it brings, in the data store. Failures are
  // fatal, as LogInAndRegister's.
  void LogInThroughOwner();
  // The media peer of the room terminal `terminal` (WholeStackOptions::
  // RoomRoad) sends `pattern` (e.g. "quadrants"); a failure names the reply.
  ::testing::AssertionResult SetRoomPeerPattern(const std::string& terminal, const std::string& pattern);
  // The platform login's steps, each answered with 1000 to the session
  // (PlatformLoginSteps); then SignedIn: LogInAndRegister and the platform
  // login, where a case of the platform's services starts. Failures are
  // fatal, as LogInAndRegister's.
  void LogInToPlatform();
  void SignedIn();

  // Pumps the bus until done() holds, at most `limit`; done() is asked at
  // most every `every` (it may be a round trip to a process).
  bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = kWait,
                 std::chrono::milliseconds every = 50ms);
  // Pumps until `names` have all arrived at `peer` in this order (others may
  // come between them); the peer keeps them for the checks of their bodies.
  // The failure names what arrived.
  ::testing::AssertionResult ArrivedInOrder(mtbustest::FakePeer& peer, const std::vector<std::string>& names);
  // Pumps until the second peer has decoded every video layer that reaches
  // it (a layer the sender holds back, as it may on a loaded machine, sends
  // nothing) and has received audio, at most 10 s; *peer gets its last
  // statistics.
  bool PeerDecodesAndHears(Json::Value* peer);
  // errorid of a REST answer's TRestErrorInfo (body 0); 0xFFFFFFFF without one.
  static uint32_t RestErrorId(const mtbustest::Expectation& answer);
  // Pumps until the RTC server has received `count` frames of msgid.
  bool WaitFrames(const std::string& msgid, size_t count, std::chrono::milliseconds limit = kWait);

  // The call link states the session gets, oldest first, up to the first
  // that is `state` (an EmMtCallState), its record in *last; fewer, with a
  // test failure, when the notices stop before it.
  std::vector<uint32_t> LinkStatesUntil(uint32_t state, mt::TMtCallLinkSate* last = nullptr);

  // Media statistics: the audio packets the bridge's receive connection got,
  // and what the second media peer decoded (per layer) and heard.
  uint64_t BridgeAudioPackets();
  Json::Value PeerFrames();

  // MtRtcMpStop (or the bridge process's stop), then MtStackStop; the
  // stack's result (-1 when the bridge did not stop). *stackMs, when given, gets the stack stop's duration.
  // startByModel: the API's end and the stack's stop only when the model
  // left them running; the result of the stack's last stop (-1 when a
  // bridge child is left).
  int StopAll(int64_t* stackMs = nullptr);

  // Ends the fakes and the media peer the RTC server runs; true when no
  // process of their process groups is left.
  bool StopFakes();

  // Listening TCP sockets of this process on any address but 127.0.0.1
  // ("address:port" each, from /proc/net/tcp and tcp6).
  static std::vector<std::string> ListenersBeyondLoopback();
  // Every regular file under the base, read whole, by path.
  std::map<std::string, std::string> BaseFiles() const;
  // The component log: its lines of the run so far.
  std::string ComponentLog() const;
  // No line of the component log is an ERROR or a FATAL line (a failure
  // names each one).
  void ExpectNoErrorLines() const;
  // The ERROR and FATAL lines of the component log, oldest first (for a
  // test that provokes a known one on purpose).
  std::vector<std::string> ErrorLines() const;

  // The names of the process's threads before the stack started
  // (zurtest::ThreadNames).
  const std::multiset<std::string>& ThreadsBefore() const { return threadsBefore_; }
  // The names of the threads running now that were not there before the
  // stack started (one entry per thread, sorted).
  std::vector<std::string> NewThreads() const;

 private:
  bool StartFakes();
  void Configure();
  void StartServices();
  bool StartClientApi();
  void ConfigureByApi();
  void StopClientApi();
  bool StartThroughOwner();
  void ConfigureByOwner();
  void RecordNotes();
  int StopStack();
  bool OwnerStackRuns() const;
  int LastStackStop() const;
  void NoteModelStart();

  WholeStackOptions options_;
  apstest::FakeAps aps_;
  webapitest::FakeWebApi web_;
  rtcadaptertest::FakeRtcServer rtc_;
  mtdcstest::FakeDcs dcs_;
  std::optional<zurtest::ScopedEnv> env_;
  std::string base_;
  std::unique_ptr<mtbustest::BusHarness> bus_;
  std::unique_ptr<mtapitest::ApiSession> session_;
  std::unique_ptr<mtapitest::ApiSession> other_;
  std::unique_ptr<mtrtcmphost::BridgeProcess> bridgeProc_;
  mtbustest::FakePeer watch_;
  std::map<std::string, mtbustest::FakePeer> standIns_;
  bool apiUp_ = false;
  // adapterOwner: the owner was made here (and the recording observer
  // registered), the run's inner password, the recorded notifications (on
  // the posting queues' threads) and which of them an AwaitNote took.
  bool ownerUp_ = false;
  std::string innerPwd_;
  mutable std::mutex notesLock_;
  std::vector<ApiNote> notes_;
  std::vector<bool> noteTaken_;
  std::multiset<std::string> threadsBefore_;
  bool stackUp_ = false;
  // The base is this run's own (made and removed here); not with
  // startByModel, where it is the test's.
  bool ownsBase_ = true;
  bool bridgeUp_ = false;
  bool stopped_ = false;
  bool up_ = false;
};

}  // namespace mtstacktest
