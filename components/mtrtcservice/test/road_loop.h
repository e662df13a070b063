#pragma once
// The loopback road of the RTC service: the service with the real signalling
// adapter against the fake RTC server (platform/rtcadapter/testing/
// fake_rtc_server.py, scenario "conference") on 127.0.0.1, the real media
// bridge "MtRtcMp" in this process, and the second media peer, which the
// fake runs as its child and relays SDP to. Everything runs in real time:
// waits are bounded and pump the bus (the service and the bridge run only
// while the test thread pumps); nothing sleeps.
//
//   roadtest::RoadLoop loop;                 // fake server, data store, bridge, service
//   ASSERT_TRUE(loop.Up());
//   loop.Svc().Send(ev::Ev_Mtpa_RegistReq_Cmd, ...);
//   auto result = loop.Svc().Await(ev::Ev_Mtpa_RegResult_Ntf, roadtest::kRoadWait);
//   ASSERT_TRUE(loop.WaitFrames("sdp_subanswer", 1));     // pumps while it polls the fake
//
// At the end the service and the bridge stop (the adapter with the service),
// the fake server and its media peer are ended and reaped.

#include <json/json.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mtbustest/bus_harness.h"
#include "mtmsg/mtmsg.h"
#include "mtservicetest/service_fixture.h"
#include "rtcadaptertest/fake_rtc_server.h"
#include "rtcsvc_bridge.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"

namespace roadtest {

using namespace std::chrono_literals;

// One bounded wait of the road (ICE, first frames, a slow machine).
inline constexpr std::chrono::milliseconds kRoadWait = 20s;

// The digest credentials the fake server checks.
inline constexpr char kRoadUser[] = "1001";
inline constexpr char kRoadPassword[] = "road-secret";
// The terminal's label the fake assigns, and the other terminal's.
inline constexpr uint32_t kRoadMcu = 192;
inline constexpr uint32_t kRoadOwnMt = 2;
inline constexpr uint32_t kRoadRemoteMt = 3;
// The other terminal's streams in the fake's stream list.
inline constexpr char kRoadRemoteAudio[] = "remote-audio-3";
inline constexpr char kRoadRemoteVideo[] = "remote-video-3";

struct RoadOptions {
  bool mediaPeer = true;            // the fake relays SDP to the second media peer
  bool bridge = true;               // the real media bridge in this process
  std::vector<std::string> extra;   // more options of the fake server
};

// The whole road of a test. Build one per test.
class RoadLoop {
 public:
  explicit RoadLoop(const RoadOptions& options = {});
  ~RoadLoop();
  RoadLoop(const RoadLoop&) = delete;
  RoadLoop& operator=(const RoadLoop&) = delete;

  // Everything started (checked once: a failed start is a test failure).
  bool Up() const { return up_; }

  mtbustest::BusHarness& Bus() { return fx_->Bus(); }
  rtcadaptertest::FakeRtcServer& Server() { return server_; }
  // The terminal service: subscribes the service's registration, call and
  // conference notices.
  mtbustest::FakePeer& Svc() { return svc_; }
  // A watcher of the bridge's names (both ways): sees what the service
  // tells the bridge and what the bridge answers.
  mtbustest::FakePeer& Watch() { return watch_; }

  // Pumps the bus until done() holds, at most `limit`; done() is asked at
  // most every `every` (it may be a round trip to a process).
  bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = kRoadWait,
                 std::chrono::milliseconds every = 50ms);
  // Pumps until the fake has received `count` frames of msgid.
  bool WaitFrames(const std::string& msgid, size_t count, std::chrono::milliseconds limit = kRoadWait);

  // Audio packets the bridge's receive connection has received (0 without
  // the connection or without statistics in time).
  uint64_t BridgeAudioPackets();
  // Frames the second media peer decoded of what the bridge publishes
  // (every layer), and the audio packets it received.
  uint64_t PeerDecodedFrames();
  uint64_t PeerAudioPackets();

  // Requests of the terminal service.
  void Register(const std::string& password = kRoadPassword, uint32_t ttl = 60);
  void MakeCall(uint32_t callRate = 1024);
  void Hangup(uint32_t reason = 1 /* emDisconnect_Normal */);

 private:
  RoadOptions options_;
  rtcadaptertest::FakeRtcServer server_;
  std::unique_ptr<mtservicetest::ServiceFixture> fx_;
  std::optional<mtrtcmptest::ScopedCameraModule> camera_;  // with the real bridge
  mtbustest::FakePeer svc_;
  mtbustest::FakePeer watch_;
  bool up_ = false;
  Json::Value lastPeerFrames_;
};

// The "a=fingerprint:" value of an SDP text ("<alg> <hash>"; "" when none).
std::string RoadSdpFingerprint(const std::string& sdp);
// The "a=mid:" values of an SDP text's m-sections with their media kind, in order.
std::vector<std::pair<std::string, std::string>> RoadSdpMids(const std::string& sdp);

}  // namespace roadtest
