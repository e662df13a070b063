// One-to-one chat throughput: 1,000 chats from request to final answer
// with 40 in flight, through the IM service on the bus (a fake terminal
// service sends Ev_MT_ImSendP2PMessage_Req and counts the final
// Ev_MT_ImSendP2PMessage_Rsp) and through the XMPP client's API alone
// (LibJingleEx::SendMsg, counting ON_P2P_MESSAGE_ACK), both against prosody
// on loopback with slixmpp as the receiver answering every receipt request.
// The IM service should reach at least half the client's rate.
//
//   build/.../mtim_im_chat_bench --benchmark_min_time=1x

#include <arpa/inet.h>
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "mtbustest/body_values.h"
#include "mtbustest/bus_harness.h"
#include "mtim/start.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtpbtest/records.h"
#include "mtservicetest/service_fixture.h"
#include "structbase.pb.h"
#include "structim.pb.h"
#include "xmpp/jinglerecords.h"
#include "xmpp/libjingleex.h"
#include "xmpptest/json_peer.h"
#include "xmpptest/prosody.h"
#include "zurtest/bench_aim.h"
#include "zur/zur.h"

namespace im_chat_bench {

using namespace std::chrono_literals;

// The client's login on prosody at 127.0.0.1 (the client alone).
TLoginSettings ImBenchSettings(const std::string& user, const std::string& password, uint16_t port) {
  TLoginSettings s = {};
  std::snprintf(s.szUserName, sizeof s.szUserName, "%s", user.c_str());
  std::snprintf(s.szDomain, sizeof s.szDomain, "%s", "localhost");
  std::snprintf(s.szPassword, sizeof s.szPassword, "%s", password.c_str());
  std::snprintf(s.szHost, sizeof s.szHost, "%s", "127.0.0.1");
  std::snprintf(s.szResource, sizeof s.szResource, "%s", "desk");
  s.wPort = port;
  s.bAudio = 1;
  s.bVideo = 1;
  s.dwInitialPresence = PRESENCE_ONLINE;
  return s;
}

TJidRecord ImBenchJid(const std::string& text) {
  TJidRecord jid = {};
  (void)LibJingleEx::Str2Jid(text.c_str(), &jid);
  return jid;
}

constexpr int kBenchChats = 1000;
constexpr int kBenchInFlight = 40;
constexpr size_t kBenchBodyLen = 2520;
constexpr size_t kBenchContentAt = 132;
constexpr uint32_t kImBenchBusy = 1010;  // every place of the sent-message cache waits

// Prosody, the two accounts and the receiver, for the whole program.
struct TBenchWorld {
  std::unique_ptr<xmpptest::Prosody> server;
  xmpptest::JsonPeer bob;
  bool ok = false;
};

// Never destroyed: the peers end with the program.
TBenchWorld& World() {
  static TBenchWorld& world = *new TBenchWorld();
  static bool made = false;
  if (!made) {
    made = true;
    // The bench's prosody runs without TLS: the IM login may take plain text.
    ::setenv("MTSTACK_IM_ALLOW_PLAINTEXT", "1", 1);
    world.server = std::make_unique<xmpptest::Prosody>();
    world.server->AddUser("benchalice", "alicepw");
    world.server->AddUser("benchbob", "bobpw");
    world.ok = world.server->Start() && world.bob.StartSlixmpp() &&
               world.bob.Call(xmpptest::SlixLogin("benchbob@localhost/pc", "bobpw", world.server->Port()))["ok"].asBool();
  }
  return world;
}

// Bob tells alice's resource he is there (the client sends to his bare JID).
void BenchBobPresence(const std::string& aliceResource) {
  Json::Value presence = xmpptest::Cmd("presence");
  presence["to"] = "benchalice@localhost/" + aliceResource;
  (void)World().bob.Call(presence);
}

double g_benchImRate = 0;

// ---------------------------------------------------------------- through the IM service

void BM_ImServiceChats(benchmark::State& state) {
  TBenchWorld& world = World();
  if (!world.ok) {
    state.SkipWithError("prosody or slixmpp did not start");
    return;
  }
  mtservicetest::ServiceOptions options;
  options.manualClock = false;
  mtservicetest::ServiceFixture fx(options);
  mtbustest::BusHarness& bus = fx.Bus();
  auto svc = bus.Fake("mtservice");
  // The login answer goes to the name's subscribers; the chat answers travel
  // back along the request's route (a subscription would bring each twice).
  svc.Subscribe({ev::Ev_MT_ImLogin_Rsp});
  bus.Start("im", &ImStart, &ImStop);

  mt::TImUserLogin login;
  login.set_ip(inet_addr("127.0.0.1"));
  login.set_port(world.server->Port());
  login.set_no("benchalice@localhost");
  login.set_userpwd("alicepw");
  login.set_pwdlen(7);
  login.set_resource("lk");
  CMtMsg req;
  req.SetMsgId(ev::Ev_MT_ImLogin_Req);
  req.AddBody(login);
  req.SetReqPath({"7602177*0"});
  svc.Send(req);
  auto rsp = svc.Await(ev::Ev_MT_ImLogin_Rsp, 20s);
  if (!rsp.Found() || mtbustest::BodyU32(rsp.Msg(), 0) != 0) {
    state.SkipWithError("the IM login failed");
    return;
  }
  const uint32_t handle = mtbustest::BodyU32(rsp.Msg(), 1);
  (void)bus.RunUntil([] { return LibJingleEx::GetJingleIfState() == STATE_SERVICE; });
  BenchBobPresence("lk");
  (void)bus.RunUntilIdle();

  std::string body(kBenchBodyLen, '\0');
  std::memcpy(body.data() + kBenchContentAt, "bench chat", 10);
  const mt::TU32 h = mtpbtest::U32(handle);
  int failed = 0;
  int busy = 0;
  for (auto _ : state) {
    int sent = 0;
    int done = 0;
    int busyNow = 0;  // sends answered busy in this run (they are sent again)
    bool answered = false;
    auto inFlight = [&] { return sent - busyNow - done; };
    auto top = [&] {
      while (sent - busyNow < kBenchChats && inFlight() < kBenchInFlight) {
        mt::TImP2PChatMessage chat;
        chat.set_dstno("benchbob@localhost");
        chat.set_srcno("benchalice@localhost");
        chat.set_contextid(static_cast<uint32_t>(sent + 1));
        chat.mutable_messagebuf()->set_msglen(kBenchBodyLen);
        chat.mutable_messagebuf()->set_mgsbody(body);
        CMtMsg msg;
        msg.SetMsgId(ev::Ev_MT_ImSendP2PMessage_Req);
        msg.AddBody(h);
        msg.AddBody(chat);
        msg.SetReqPath({"7602177*0"});
        svc.Send(msg);
        ++sent;
      }
    };
    const auto start = std::chrono::steady_clock::now();
    top();
    const bool all = bus.RunUntil(
        [&] {
          for (const std::string& name : svc.PendingNames()) {
            if (name == ev::Ev_MT_ImSendP2PMessage_Rsp) {
              auto got = svc.Prepone(name);
              const uint32_t code = mtbustest::BodyU32(got.Msg(), 0);
              if (code == kImBenchBusy) {
                // Every place still waits for its receipt: this chat goes
                // again after the next final answer.
                ++busy;
                ++busyNow;
                continue;
              }
              if (code != 0) ++failed;
              ++done;
              answered = true;
            } else {
              (void)svc.Prepone(name);
            }
          }
          if (answered) top();
          answered = false;
          return done >= kBenchChats;
        },
        120s);
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(secs);
    if (!all) {
      state.SkipWithError("not every chat was answered in time");
      break;
    }
    g_benchImRate = kBenchChats / secs;
  }
  state.counters["chats_per_s"] = g_benchImRate;
  state.counters["failed"] = failed;
  state.counters["busy_resent"] = busy;
  std::printf("IM service: %.1f chats/s (%d of %d answered with an error; %d sends answered busy and sent again)\n",
              g_benchImRate, failed, kBenchChats, busy);
  if (failed > 0) zurtest::bench::CaseFailed("IM service: chats answered with an error");

  mt::TU32 out = mtpbtest::U32(handle);
  CMtMsg logout;
  logout.SetMsgId(ev::Ev_MT_ImLogOut_Cmd);
  logout.AddBody(out);
  svc.Send(logout);
  (void)bus.RunUntil([] { return LibJingleEx::GetJingleIfState() == STATE_IDLE; }, 20s);
  // The stop tears the client down for the next benchmark.
  (void)bus.Stop("im");
}

// ---------------------------------------------------------------- through the client alone

struct TBenchAcks {
  std::mutex mu;
  std::condition_variable cv;
  int acks = 0;
  int failed = 0;
  uint32_t lastState = 0;
};
TBenchAcks& Acks() {
  static TBenchAcks acks;
  return acks;
}

void BenchNotify(uint32_t id, void*, uint64_t, const void* data, uint32_t len) {
  TBenchAcks& a = Acks();
  // The acknowledgement: the serial (u64) and the result (u32, 1 receipt).
  if (id == ON_P2P_MESSAGE_ACK && len >= 12) {
    uint32_t result = 0;
    std::memcpy(&result, static_cast<const uint8_t*>(data) + 8, sizeof result);
    std::lock_guard<std::mutex> lock(a.mu);
    ++a.acks;
    if (result != 1) ++a.failed;
    a.cv.notify_all();
  } else if (id == ON_XMPP_STATE && len >= 4) {
    std::lock_guard<std::mutex> lock(a.mu);
    std::memcpy(&a.lastState, data, 4);
    a.cv.notify_all();
  }
}

void BM_ClientAloneChats(benchmark::State& state) {
  TBenchWorld& world = World();
  if (!world.ok) {
    state.SkipWithError("prosody or slixmpp did not start");
    return;
  }
  if (!ZurIsInitialized()) {
    TZurInitParam param;
    ZurInitParamDefault(&param);
    ZurInitEx(&param);
  }
  TBenchAcks& a = Acks();
  if (std::getenv("BENCH_TRACE") != nullptr) {
    LibJingleEx::SetDebugInfoHandler([](const char* t, uint64_t, uint64_t, uint64_t) { std::fprintf(stderr, "S %s\n", t); },
                                     [](const char* t) { std::fprintf(stderr, "D %s\n", t); });
  }
  if (LibJingleEx::Init(&BenchNotify) != 0) {
    state.SkipWithError("the client did not initialise");
    return;
  }
  void* handle = nullptr;
  const TLoginSettings settings = ImBenchSettings("benchalice", "alicepw", world.server->Port());
  if (LibJingleEx::Login(&handle, &settings, 0) != 0) {
    state.SkipWithError("the client login failed");
    return;
  }
  {
    std::unique_lock<std::mutex> lock(a.mu);
    if (!a.cv.wait_for(lock, 20s, [&] { return a.lastState == 3; })) {
      state.SkipWithError("the client did not connect");
      return;
    }
  }
  (void)LibJingleEx::SetJingleIfState(STATE_SERVICE);
  // The client's application marks the session ready once it has taken the
  // acknowledgement: until then the calls answer "not logged in".
  const auto readyBy = std::chrono::steady_clock::now() + 20s;
  while (LibJingleEx::SetReady(handle) != 0 && std::chrono::steady_clock::now() < readyBy) {
    std::this_thread::yield();
  }
  BenchBobPresence("desk");

  const TJidRecord bob = ImBenchJid("benchbob@localhost");
  auto msg = std::make_unique<TChatMessage>();
  std::memset(msg.get(), 0, sizeof *msg);
  std::snprintf(msg->szContent, sizeof msg->szContent, "bench chat");
  double rate = 0;
  for (auto _ : state) {
    {
      std::lock_guard<std::mutex> lock(a.mu);
      a.acks = 0;
      a.failed = 0;
    }
    const auto start = std::chrono::steady_clock::now();
    bool all = true;
    for (int sent = 0; sent < kBenchChats; ++sent) {
      std::unique_lock<std::mutex> lock(a.mu);
      if (!a.cv.wait_for(lock, 60s, [&] { return sent - a.acks < kBenchInFlight; })) {
        all = false;
        break;
      }
      lock.unlock();
      uint32_t serverTime = 0;
      const uint32_t rc = LibJingleEx::SendMsg(handle, &bob, msg.get(), &serverTime, static_cast<uint32_t>(sent + 1));
      if (rc != 0) {
        std::printf("SendMsg: %u\n", rc);
        all = false;
        break;
      }
    }
    {
      std::unique_lock<std::mutex> lock(a.mu);
      all = all && a.cv.wait_for(lock, 60s, [&] { return a.acks >= kBenchChats; });
    }
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(secs);
    if (!all) {
      state.SkipWithError("not every chat was acknowledged in time");
      break;
    }
    rate = kBenchChats / secs;
  }
  state.counters["chats_per_s"] = rate;
  state.counters["failed"] = a.failed;
  std::printf("client alone: %.1f chats/s (%d of %d without a receipt)\n", rate, a.failed, kBenchChats);
  if (a.failed > 0) zurtest::bench::CaseFailed("client alone: chats without a receipt");
  if (rate > 0) zurtest::bench::CheckRatio("IM service / client alone", g_benchImRate / rate, 0.5);
  (void)LibJingleEx::Logout(handle);
  // The client's teardown (as the service's stop does it), before the
  // program's statics go.
  (void)ImStop();
}

// The IM service first: its stop tears the client down, so that the client
// alone initialises it again.
BENCHMARK(BM_ImServiceChats)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClientAloneChats)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace im_chat_bench
