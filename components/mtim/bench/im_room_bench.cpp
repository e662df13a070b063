// Room message throughput through the IM service: 1,000 room messages to a
// room of three (alice through the service, bob and carol as slixmpp
// occupants) from request to final answer (Ev_MT_ImSendMulitSMS_Rsp, sent
// on the room's echo), 40 in flight; then 1,000 one-to-one chats to bob
// measured the same way (Ev_MT_ImSendP2PMessage_Rsp on his receipt). Both
// against prosody on loopback. Room messages should reach at least half the
// chats' rate.
//
//   build/.../mtim_im_room_bench --benchmark_min_time=1x

#include <arpa/inet.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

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

namespace im_room_bench {

using namespace std::chrono_literals;

constexpr int kRoomBenchCount = 1000;
constexpr int kRoomBenchInFlight = 40;
constexpr size_t kRoomBenchBodyLen = 2520;
constexpr size_t kRoomBenchContentAt = 132;
constexpr uint32_t kRoomBenchBusy = 1010;  // every waiting place taken
constexpr const char* kRoomBenchHop = "7602177*0";

CMtMsg RoomBenchRequest(std::string_view name, std::initializer_list<const google::protobuf::Message*> bodies) {
  CMtMsg msg;
  msg.SetMsgId(name);
  for (const google::protobuf::Message* body : bodies) msg.AddBody(*body);
  msg.SetReqPath({kRoomBenchHop});
  return msg;
}

// Sends `make(i)` for i = 0 .. count-1 with at most 40 without their final
// answer `final` (1010 answers are sent again); the rate in messages a
// second, 0 when not all were answered within two minutes.
double RoomBenchRun(mtbustest::BusHarness& bus, mtbustest::FakePeer& svc, std::string_view final,
                    const std::function<CMtMsg(int)>& make, int* failed, int* busy) {
  int sent = 0;
  int done = 0;
  int busyNow = 0;
  auto inFlight = [&] { return sent - busyNow - done; };
  auto top = [&] {
    while (sent - busyNow < kRoomBenchCount && inFlight() < kRoomBenchInFlight) {
      svc.Send(make(sent - busyNow));
      ++sent;
    }
  };
  const auto start = std::chrono::steady_clock::now();
  top();
  const bool all = bus.RunUntil(
      [&] {
        bool answered = false;
        for (const std::string& name : svc.PendingNames()) {
          auto got = svc.Prepone(name);
          if (name != final) continue;
          const uint32_t code = mtbustest::BodyU32(got.Msg(), 0);
          if (code == kRoomBenchBusy) {
            ++*busy;
            ++busyNow;
            continue;
          }
          if (code != 0) ++*failed;
          ++done;
          answered = true;
        }
        if (answered) top();
        return done >= kRoomBenchCount;
      },
      120s);
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return all ? kRoomBenchCount / secs : 0;
}

bool RoomBenchJoinOnInvite(xmpptest::JsonPeer& peer, const std::string& room, const std::string& nick) {
  if (!peer.WaitRoomEvent("room_invite", room, [](const Json::Value&) { return true; }, 20s)) return false;
  return peer.Call(xmpptest::SlixJoin(room, nick))["ok"].asBool();
}

void BM_RoomMessagesVsChats(benchmark::State& state) {
  // The bench's prosody runs without TLS: the IM login may take plain text.
  ::setenv("MTSTACK_IM_ALLOW_PLAINTEXT", "1", 1);
  xmpptest::Prosody server;
  server.AddUser("rbalice", "alicepw");
  server.AddUser("rbbob", "bobpw");
  server.AddUser("rbcarol", "carolpw");
  xmpptest::JsonPeer bob;
  xmpptest::JsonPeer carol;
  if (!server.Start() || !bob.StartSlixmpp() || !carol.StartSlixmpp() ||
      !bob.Call(xmpptest::SlixLogin("rbbob@localhost/pc", "bobpw", server.Port()))["ok"].asBool() ||
      !carol.Call(xmpptest::SlixLogin("rbcarol@localhost/pc", "carolpw", server.Port()))["ok"].asBool()) {
    state.SkipWithError("prosody or slixmpp did not start");
    return;
  }
  mtservicetest::ServiceOptions options;
  options.manualClock = false;
  mtservicetest::ServiceFixture fx(options);
  mtbustest::BusHarness& bus = fx.Bus();
  auto svc = bus.Fake("mtservice");
  svc.Subscribe({ev::Ev_MT_ImLogin_Rsp, ev::Ev_MT_ImChatroomServiceAvailable_Ntf, ev::Ev_MT_ImSetReady_Rsp,
                 ev::Ev_MT_ImPersistentChatrooms_Fin_Ntf});
  bus.Start("im", &ImStart, &ImStop);

  mt::TImUserLogin login;
  login.set_ip(inet_addr("127.0.0.1"));
  login.set_port(server.Port());
  login.set_no("rbalice@localhost");
  login.set_userpwd("alicepw");
  login.set_pwdlen(7);
  login.set_resource("lk");
  svc.Send(RoomBenchRequest(ev::Ev_MT_ImLogin_Req, {&login}));
  auto rsp = svc.Await(ev::Ev_MT_ImLogin_Rsp, 20s);
  if (!rsp.Found() || mtbustest::BodyU32(rsp.Msg(), 0) != 0) {
    state.SkipWithError("the IM login failed");
    return;
  }
  const mt::TU32 h = mtpbtest::U32(mtbustest::BodyU32(rsp.Msg(), 1));
  (void)bus.RunUntil([] { return LibJingleEx::GetJingleIfState() == STATE_SERVICE; });
  if (!svc.Await(ev::Ev_MT_ImChatroomServiceAvailable_Ntf, 20s).Found()) {
    state.SkipWithError("no conference service");
    return;
  }
  // The desktop side ready, the saved rooms checked: the client takes room
  // traffic in full.
  svc.Send(RoomBenchRequest(ev::Ev_MT_ImSetReady_Req, {&h}));
  auto ready = svc.Await(ev::Ev_MT_ImSetReady_Rsp, 20s);
  if (!ready.Found() || mtbustest::BodyU32(ready.Msg(), 0) != 0 ||
      !svc.Await(ev::Ev_MT_ImPersistentChatrooms_Fin_Ntf, 20s).Found()) {
    state.SkipWithError("the client did not get ready");
    return;
  }
  // Bob tells alice's resource he is there (chats go to his bare JID).
  Json::Value presence = xmpptest::Cmd("presence");
  presence["to"] = "rbalice@localhost/lk";
  (void)bob.Call(presence);

  // The room of three.
  mt::TImMulitChatCreateInfo create;
  create.set_chatname("bench");
  svc.Send(RoomBenchRequest(ev::Ev_MT_ImMulitChatCreate_Req, {&h, &create}));
  auto created = svc.Await(ev::Ev_MT_ImMulitChatCreate_Rsp, 20s);
  const auto* info = created.Found() ? created.Msg().GetBody<mt::TImMulitChatCreateInfo>(2) : nullptr;
  if (info == nullptr || mtbustest::BodyU32(created.Msg(), 0) != 0) {
    state.SkipWithError("the room was not created");
    return;
  }
  const mt::TImMulitChatCreateInfo room = *info;
  mt::TImMultiChatMemberInfo members;
  members.set_sessionid(room.sessionid());
  members.mutable_roomid()->set_roomid(room.roomid());
  members.mutable_nolist()->set_array_count(2);
  members.mutable_nolist()->add_array()->set_no("rbbob@localhost");
  members.mutable_nolist()->add_array()->set_no("rbcarol@localhost");
  svc.Send(RoomBenchRequest(ev::Ev_MT_ImMulitChatAddMember_Req, {&h, &members}));
  if (!svc.Await(ev::Ev_MT_ImMulitChatAddMember_Rsp, 20s).Found() ||
      !RoomBenchJoinOnInvite(bob, room.roomid(), "rbbob") || !RoomBenchJoinOnInvite(carol, room.roomid(), "rbcarol")) {
    state.SkipWithError("the members did not join");
    return;
  }
  (void)bus.RunUntilIdle();
  svc.Clear();

  std::string body(kRoomBenchBodyLen, '\0');
  std::memcpy(body.data() + kRoomBenchContentAt, "bench message", 13);
  double roomRate = 0;
  double chatRate = 0;
  int roomFailed = 0;
  int roomBusy = 0;
  int chatFailed = 0;
  int chatBusy = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    roomRate = RoomBenchRun(
        bus, svc, ev::Ev_MT_ImSendMulitSMS_Rsp,
        [&](int) {
          mt::TImMultiChatMessage m;
          m.set_sessionid(room.sessionid());
          m.mutable_roomid()->set_roomid(room.roomid());
          m.mutable_messagebuf()->set_msglen(kRoomBenchBodyLen);
          m.mutable_messagebuf()->set_mgsbody(body);
          return RoomBenchRequest(ev::Ev_MT_ImSendMulitSMS_Req, {&h, &m});
        },
        &roomFailed, &roomBusy);
    chatRate = RoomBenchRun(
        bus, svc, ev::Ev_MT_ImSendP2PMessage_Rsp,
        [&](int i) {
          mt::TImP2PChatMessage chat;
          chat.set_dstno("rbbob@localhost");
          chat.set_srcno("rbalice@localhost");
          chat.set_contextid(static_cast<uint32_t>(i + 1));
          chat.mutable_messagebuf()->set_msglen(kRoomBenchBodyLen);
          chat.mutable_messagebuf()->set_mgsbody(body);
          return RoomBenchRequest(ev::Ev_MT_ImSendP2PMessage_Req, {&h, &chat});
        },
        &chatFailed, &chatBusy);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (roomRate == 0 || chatRate == 0) {
      state.SkipWithError("not every message was answered in time");
      break;
    }
  }
  state.counters["room_msgs_per_s"] = roomRate;
  state.counters["chats_per_s"] = chatRate;
  std::printf("room messages: %.1f/s (%d answered with an error, %d busy and sent again)\n", roomRate, roomFailed,
              roomBusy);
  std::printf("one-to-one chats: %.1f/s (%d answered with an error, %d busy and sent again)\n", chatRate, chatFailed,
              chatBusy);
  if (roomFailed > 0 || chatFailed > 0) zurtest::bench::CaseFailed("messages answered with an error");
  if (chatRate > 0) zurtest::bench::CheckRatio("room / chat", roomRate / chatRate, 0.5);

  mt::TU32 out = h;
  CMtMsg logout;
  logout.SetMsgId(ev::Ev_MT_ImLogOut_Cmd);
  logout.AddBody(out);
  svc.Send(logout);
  (void)bus.RunUntil([] { return LibJingleEx::GetJingleIfState() == STATE_IDLE; }, 20s);
  (void)bus.Stop("im");
}

BENCHMARK(BM_RoomMessagesVsChats)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace im_room_bench
