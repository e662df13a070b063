// File-transfer throughput through the IM service (a fake terminal service
// sends Ev_MT_ImSendFile_Req and waits for Ev_MT_ImFileShareComplete_Ntf)
// to xmpp_peer, which accepts every offer, over prosody on loopback:
//   - 64 MiB over the peer-to-peer path, against a plain loopback TCP copy
//     of the same bytes (file to socket to file); the peer-to-peer path
//     should reach at least 0.1 of the TCP rate;
//   - 4 MiB in-band (no candidates on the sending side: the session times
//     out after 3 s and the send moves into the XMPP stream), timed from its
//     first block to the completion, against 16 KiB per measured round trip
//     of an iq that carries a 16 KiB block Base64-encoded, as the in-band
//     steps do (from slixmpp to the sending client through the server); it
//     should reach at least 0.5 of that. (BENCH_NO_NAGLE=1 turns prosody's
//     Nagle off: with it on, each block-sized stanza waits about 40 ms for
//     the receiver's delayed acknowledgement, on both measures alike.)
//
//   build/.../mtim_im_fileshare_bench --benchmark_min_time=1x

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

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

namespace im_fileshare_bench {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr size_t kBenchP2PBytes = 64u * 1024 * 1024;
constexpr size_t kBenchInBandBytes = 4u * 1024 * 1024;
constexpr size_t kBenchInBandBlock = 16384;
constexpr int kBenchPings = 50;

std::string BenchBytes(size_t size) {
  std::string bytes(size, '\0');
  uint32_t x = 88172645u;
  for (size_t i = 0; i < size; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    bytes[i] = static_cast<char>(x);
  }
  return bytes;
}

double BenchSeconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Prosody, the folders, the files and bob's xmpp_peer, for the whole program.
struct TBenchWorld {
  std::unique_ptr<xmpptest::Prosody> server;
  xmpptest::JsonPeer bob;    // xmpp_peer, accepting
  xmpptest::JsonPeer pinger; // slixmpp, for the iq round trips
  fs::path dir;
  std::string big;           // the 64 MiB file
  std::string small;         // the 4 MiB file
  bool ok = false;
};

void BenchRaw(xmpptest::JsonPeer& p, const std::string& xml) {
  Json::Value cmd = xmpptest::Cmd("raw");
  cmd["xml"] = xml;
  (void)p.Call(cmd);
}

// benchalice and benchbob in each other's roster, both ways.
bool BenchBefriend(uint16_t port) {
  xmpptest::JsonPeer a;
  xmpptest::JsonPeer b;
  if (!a.StartSlixmpp() || !b.StartSlixmpp()) return false;
  Json::Value la = xmpptest::SlixLogin("benchalice@localhost/setup", "alicepw", port);
  la["presence"] = false;
  Json::Value lb = xmpptest::SlixLogin("benchbob@localhost/setup", "bobpw", port);
  lb["presence"] = false;
  if (!a.Call(la)["ok"].asBool() || !b.Call(lb)["ok"].asBool()) return false;
  BenchRaw(a, "<iq type='set' id='r1'><query xmlns='jabber:iq:roster'><item jid='benchbob@localhost'/></query></iq>");
  BenchRaw(b, "<iq type='set' id='r2'><query xmlns='jabber:iq:roster'><item jid='benchalice@localhost'/></query></iq>");
  BenchRaw(a, "<presence to='benchbob@localhost' type='subscribe'/>");
  BenchRaw(b, "<presence to='benchalice@localhost' type='subscribe'/>");
  BenchRaw(a, "<presence to='benchbob@localhost' type='subscribed'/>");
  BenchRaw(b, "<presence to='benchalice@localhost' type='subscribed'/>");
  bool both = false;
  for (int i = 0; i < 50 && !both; ++i) {
    Json::Value iq = xmpptest::Cmd("iq");
    iq["type"] = "get";
    iq["payload"] = "<query xmlns='jabber:iq:roster'/>";
    both = a.Call(iq)["xml"].asString().find("subscription=\"both\"") != std::string::npos;
  }
  a.Call(xmpptest::Cmd("quit"));
  b.Call(xmpptest::Cmd("quit"));
  return both;
}

// Never destroyed: the peers end with the program.
TBenchWorld& World() {
  static TBenchWorld& world = *new TBenchWorld();
  static bool made = false;
  if (made) return world;
  made = true;
  world.dir = fs::temp_directory_path() / ("im_fileshare_bench_" + std::to_string(::getpid()));
  for (const char* d : {"src", "bob_save", "bob_tmp", "tcp", "alice_tmp"}) fs::create_directories(world.dir / d);
  world.big = (world.dir / "src" / "big.bin").string();
  world.small = (world.dir / "src" / "small.bin").string();
  std::ofstream(world.big, std::ios::binary) << BenchBytes(kBenchP2PBytes);
  std::ofstream(world.small, std::ios::binary) << BenchBytes(kBenchInBandBytes);
  xmpptest::ProsodyOptions options;
  if (std::getenv("BENCH_NO_NAGLE") != nullptr) options.extra_config = {"network_settings = { nagle = false }"};
  // The bench's prosody runs without TLS: the IM login may take plain text.
  ::setenv("MTSTACK_IM_ALLOW_PLAINTEXT", "1", 1);
  world.server = std::make_unique<xmpptest::Prosody>(options);
  world.server->AddUser("benchalice", "alicepw");
  world.server->AddUser("benchbob", "bobpw");
  world.server->AddUser("benchping", "pingpw");
  if (!world.server->Start() || !BenchBefriend(world.server->Port())) return world;
  // bob: xmpp_peer with file sharing, loopback candidates, his folders.
  world.bob.process().set_stdin_pipe(true);
  if (!world.bob.process().Start({XMPP_PEER_BIN})) return world;
  auto call = [&](Json::Value cmd) { return world.bob.Call(cmd)["result"].asUInt(); };
  if (call(xmpptest::Cmd("init")) != 0) return world;
  Json::Value p2p = xmpptest::Cmd("p2p_addresses");
  p2p["addresses"] = "127.0.0.1";
  call(p2p);
  Json::Value temp = xmpptest::Cmd("temp_path");
  temp["path"] = (world.dir / "bob_tmp").string();
  call(temp);
  Json::Value login = xmpptest::Cmd("login");
  login["user"] = "benchbob";
  login["password"] = "bobpw";
  login["port"] = world.server->Port();
  login["resource"] = "lk";
  login["file_share"] = 1;
  if (call(login) != 0) return world;
  if (!world.bob.Wait([](const Json::Value& v) {
        return v.get("event", "").asString() == "ON_XMPP_STATE" && v["state"].asUInt() == 3;
      })) {
    return world;
  }
  Json::Value serve = xmpptest::Cmd("set_state");
  serve["state"] = STATE_SERVICE;
  call(serve);
  call(xmpptest::Cmd("ready"));
  Json::Value save = xmpptest::Cmd("save_path");
  save["path"] = (world.dir / "bob_save").string();
  if (call(save) != 0) return world;
  world.ok = world.pinger.StartSlixmpp() &&
             world.pinger.Call(xmpptest::SlixLogin("benchping@localhost/pc", "pingpw", world.server->Port()))["ok"]
                 .asBool();
  return world;
}

double g_benchTcpRate = 0;  // bytes per second
double g_benchIqRtt = 0;    // seconds

// ---------------------------------------------------------------- plain TCP

// The same bytes from the file through a loopback TCP connection (an
// ephemeral port) into a file.
void BM_LoopbackTcpCopy(benchmark::State& state) {
  TBenchWorld& world = World();
  if (!world.ok) {
    state.SkipWithError("the world did not start");
    return;
  }
  const std::string out = (world.dir / "tcp" / "big.bin").string();
  for (auto _ : state) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t alen = sizeof a;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener, 1) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &alen) != 0) {
      state.SkipWithError("no loopback socket");
      ::close(listener);
      return;
    }
    const auto start = std::chrono::steady_clock::now();
    std::thread receiver([&] {
      const int c = ::accept(listener, nullptr, nullptr);
      std::ofstream file(out, std::ios::binary);
      std::vector<char> buf(65536);
      for (;;) {
        const ssize_t n = ::read(c, buf.data(), buf.size());
        if (n <= 0) break;
        file.write(buf.data(), n);
      }
      ::close(c);
    });
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    (void)::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    std::ifstream file(world.big, std::ios::binary);
    std::vector<char> buf(65536);
    while (file) {
      file.read(buf.data(), static_cast<std::streamsize>(buf.size()));
      const std::streamsize n = file.gcount();
      for (std::streamsize done = 0; done < n;) {
        const ssize_t w = ::write(s, buf.data() + done, static_cast<size_t>(n - done));
        if (w <= 0) break;
        done += w;
      }
    }
    ::close(s);
    receiver.join();
    ::close(listener);
    const double secs = BenchSeconds(start);
    state.SetIterationTime(secs);
    g_benchTcpRate = kBenchP2PBytes / secs;
  }
  state.counters["MB_per_s"] = g_benchTcpRate / 1e6;
  std::printf("loopback TCP copy: %.1f MB/s (64 MiB)\n", g_benchTcpRate / 1e6);
}

// ---------------------------------------------------------------- through the IM service

// The IM service with alice logged in (file sharing on); torn down at its end.
class BenchIm {
 public:
  BenchIm() {
    mtservicetest::ServiceOptions options;
    options.manualClock = false;
    fx_ = std::make_unique<mtservicetest::ServiceFixture>(options);
    svc_ = fx_->Bus().Fake("mtservice");
    svc_.Subscribe({ev::Ev_MT_ImLogin_Rsp, ev::Ev_MT_ImFileShareOffer_Ntf, ev::Ev_MT_ImFileShareStart_Ntf,
                    ev::Ev_MT_ImFileShareProgress_Ntf, ev::Ev_MT_ImFileShareComplete_Ntf,
                    ev::Ev_MT_ImFileShareFailure_Ntf, ev::Ev_MT_ImFileShareCancel_Ntf});
    fx_->Bus().Start("im", &ImStart, &ImStop);
  }
  ~BenchIm() {
    if (handle_ != 0) {
      const mt::TU32 h = mtpbtest::U32(handle_);
      svc_.Send(Request(ev::Ev_MT_ImLogOut_Cmd, {&h}));
      (void)fx_->Bus().RunUntil([] { return LibJingleEx::GetJingleIfState() == STATE_IDLE; }, 20s);
    }
    (void)fx_->Bus().Stop("im");
  }
  static CMtMsg Request(std::string_view name, std::initializer_list<const google::protobuf::Message*> bodies) {
    CMtMsg msg;
    msg.SetMsgId(name);
    for (const auto* b : bodies) msg.AddBody(*b);
    msg.SetReqPath({"7602177*0"});
    return msg;
  }
  bool Login(uint16_t port) {
    mt::TImUserLogin login;
    login.set_ip(inet_addr("127.0.0.1"));
    login.set_port(port);
    login.set_no("benchalice@localhost");
    login.set_userpwd("alicepw");
    login.set_pwdlen(7);
    login.set_resource("lk");
    login.set_fileshareenable(true);
    svc_.Send(Request(ev::Ev_MT_ImLogin_Req, {&login}));
    auto rsp = svc_.Await(ev::Ev_MT_ImLogin_Rsp, 20s);
    if (!rsp.Found() || mtbustest::BodyU32(rsp.Msg(), 0) != 0) return false;
    handle_ = mtbustest::BodyU32(rsp.Msg(), 1);
    if (!fx_->Bus().RunUntil([] { return LibJingleEx::GetJingleIfState() == STATE_SERVICE; }, 20s)) return false;
    const mt::TU32 h = mtpbtest::U32(handle_);
    svc_.Send(Request(ev::Ev_MT_ImSetReady_Req, {&h}));
    if (!svc_.Await(ev::Ev_MT_ImSetReady_Rsp, 20s).Found()) return false;
    // bob's presence, once the client has sent its own.
    return fx_->Bus().RunUntil(
        [this] {
          TJidRecord bob{};
          LibJingleEx::Str2Jid("benchbob@localhost", &bob);
          TFriendResource table[8] = {};
          uint32_t count = 8;
          return LibJingleEx::GetFriendAllInfo(nullptr, &bob, table, &count) != nullptr && count == 1 &&
                 table[0].bFileShare != 0;
        },
        20s);
  }
  // One send to bob, accepted by him; the seconds from the request to the
  // completion under the group handle (negative when it did not complete).
  double SendOnce(const std::string& path, size_t size, xmpptest::JsonPeer& bob) {
    mt::TImFileShareReq req;
    req.set_destno("benchbob@localhost");
    req.set_filetype(1);
    req.set_filepath(path);
    req.set_filesize(static_cast<uint32_t>(size));
    const mt::TU32 h = mtpbtest::U32(handle_);
    const auto start = std::chrono::steady_clock::now();
    svc_.Send(Request(ev::Ev_MT_ImSendFile_Req, {&h, &req}));
    auto rsp = svc_.Await(ev::Ev_MT_ImSendFile_Rsp, 20s);
    if (!rsp.Found() || mtbustest::BodyU32(rsp.Msg(), 0) != 0) return -1;
    const uint64_t group = mtbustest::BodyU64(rsp.Msg(), 2);
    auto offer = bob.Wait([](const Json::Value& v) { return v.get("event", "").asString() == "ON_FILE_OFFER"; }, 20s);
    if (!offer) return -1;
    Json::Value accept = xmpptest::Cmd("accept_file");
    accept["handle"] = (*offer)["handle"];
    bob.Call(accept);
    // Every notice of the group until its completion; the first progress
    // notice marks the first bytes moved (a transfer moved into the XMPP
    // stream reports at its first block: more than a second has passed).
    firstProgress_ = -1;
    bool complete = false;
    while (!complete) {
      if (!fx_->Bus().RunUntil([&] { return !svc_.PendingNames().empty(); }, 300s)) return -1;
      for (const std::string& name : svc_.PendingNames()) {
        auto got = svc_.Prepone(name);
        if (mtbustest::BodyU64(got.Msg(), 1) != group) continue;
        if (name == ev::Ev_MT_ImFileShareProgress_Ntf && firstProgress_ < 0) firstProgress_ = BenchSeconds(start);
        if (name == ev::Ev_MT_ImFileShareComplete_Ntf) complete = true;
        if (name == ev::Ev_MT_ImFileShareFailure_Ntf || name == ev::Ev_MT_ImFileShareCancel_Ntf) return -1;
      }
    }
    const double secs = BenchSeconds(start);
    // bob's side: the file in place, then out of the way for the next run.
    auto received = bob.Wait([](const Json::Value& v) { return v.get("event", "").asString() == "ON_FILE_COMPLETE"; },
                             60s);
    if (!received) return -1;
    std::error_code ec;
    fs::remove((*received)["path"].asString(), ec);
    return secs;
  }

  // Seconds from the request to the first progress notice of the last send
  // (-1 when none came).
  double FirstProgress() const { return firstProgress_; }

 private:
  std::unique_ptr<mtservicetest::ServiceFixture> fx_;
  mtbustest::FakePeer svc_;
  uint32_t handle_ = 0;
  double firstProgress_ = -1;
};

void BM_PeerToPeerFile(benchmark::State& state) {
  TBenchWorld& world = World();
  if (!world.ok) {
    state.SkipWithError("the world did not start");
    return;
  }
  LibJingleEx::SetP2PLocalAddresses("127.0.0.1");
  LibJingleEx::SetTempPath((world.dir / "alice_tmp").c_str());
  BenchIm im;
  if (!im.Login(world.server->Port())) {
    state.SkipWithError("the IM login failed");
    return;
  }
  double rate = 0;
  for (auto _ : state) {
    const double secs = im.SendOnce(world.big, kBenchP2PBytes, world.bob);
    if (secs < 0) {
      state.SkipWithError("the send did not complete");
      break;
    }
    state.SetIterationTime(secs);
    rate = kBenchP2PBytes / secs;
  }
  state.counters["MB_per_s"] = rate / 1e6;
  std::printf("peer-to-peer through the IM service: %.1f MB/s (64 MiB)\n", rate / 1e6);
  if (g_benchTcpRate > 0) zurtest::bench::CheckRatio("peer-to-peer / TCP", rate / g_benchTcpRate, 0.1);
}

// The round trip of an iq between a peer and alice's client through the
// server, the mean of 50: a ping (whatever the client answers), and an iq
// that carries a block as the in-band steps do (16 KiB Base64-encoded).
double BenchIqRoundTrip(xmpptest::JsonPeer& pinger, bool block) {
  Json::Value iq = xmpptest::Cmd("iq");
  iq["to"] = "benchalice@localhost/lk";
  iq["type"] = "get";
  if (block) {
    iq["payload"] = "<block xmlns='urn:xmpp:bench:block'>" + std::string(4 * kBenchInBandBlock / 3 + 4, 'A') + "</block>";
  } else {
    iq["payload"] = "<ping xmlns='urn:xmpp:ping'/>";
  }
  (void)pinger.Call(iq);  // warm
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kBenchPings; ++i) {
    const std::string result = pinger.Call(iq)["result"].asString();
    if (result != "result" && result != "error") {
      std::printf("iq round trip: %s\n", result.c_str());
      return -1;
    }
  }
  return BenchSeconds(start) / kBenchPings;
}

void BM_InBandFile(benchmark::State& state) {
  TBenchWorld& world = World();
  if (!world.ok) {
    state.SkipWithError("the world did not start");
    return;
  }
  LibJingleEx::SetP2PLocalAddresses("none");
  LibJingleEx::SetTempPath((world.dir / "alice_tmp").c_str());
  BenchIm im;
  if (!im.Login(world.server->Port())) {
    state.SkipWithError("the IM login failed");
    return;
  }
  const double pingRtt = BenchIqRoundTrip(world.pinger, false);
  g_benchIqRtt = BenchIqRoundTrip(world.pinger, true);
  if (pingRtt <= 0 || g_benchIqRtt <= 0) {
    state.SkipWithError("the iq round trips were not measured");
    return;
  }
  double total = 0;
  double phase = 0;
  for (auto _ : state) {
    total = im.SendOnce(world.small, kBenchInBandBytes, world.bob);
    if (total < 0 || im.FirstProgress() < 0) {
      state.SkipWithError("the send did not complete");
      break;
    }
    // The in-band phase: from its first block to the completion.
    phase = total - im.FirstProgress();
    state.SetIterationTime(phase);
  }
  LibJingleEx::SetP2PLocalAddresses("");
  const double rate = kBenchInBandBytes / phase;
  const double reference = kBenchInBandBlock / g_benchIqRtt;
  state.counters["MB_per_s"] = rate / 1e6;
  state.counters["iq_rtt_ms"] = g_benchIqRtt * 1000;
  std::printf("iq round trips through the server: a ping %.3f ms, an iq carrying a 16 KiB block %.3f ms\n",
              pingRtt * 1000, g_benchIqRtt * 1000);
  std::printf("in-band through the IM service: 4 MiB in %.3f s of which %.3f s in the XMPP stream (%.2f MB/s); "
              "16 KiB per block round trip is %.2f MB/s\n",
              total, phase, rate / 1e6, reference / 1e6);
  zurtest::bench::CheckRatio("in-band / (16 KiB per iq round trip)", rate / reference, 0.5);
}

BENCHMARK(BM_LoopbackTcpCopy)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerToPeerFile)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InBandFile)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace im_fileshare_bench
