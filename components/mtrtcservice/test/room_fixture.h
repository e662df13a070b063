#pragma once
// A meeting room on the loopback road: the service with the real signalling
// adapter, the real media bridge in this process, and the fake RTC server
// holding a room of two more terminals, each with its own second media peer
// (mtrtcmp_peer) under its own label:
//   B (192,3) joins once the meeting runs; its peer takes this terminal's
//            publish (the room forwards it: B sees our video);
//   C (192,4) is in the meeting from the start; the first stream this
//            terminal subscribes is C's, so C's peer holds the receive
//            connection, and the room forwards every later subscribed stream
//            (B's too) through it under that stream's id.
// Waits are bounded and pump the bus; nothing sleeps.
//
//   roomtest::RoomLoop room;
//   ASSERT_TRUE(room.Up());
//   ASSERT_TRUE(room.EnterMeeting());
//   room.Server().RoomJoin(roomtest::kRoomB);
//   room.PlayVideo({{roomtest::RoomStream("video", roomtest::kRoomBMt), mt::emMtHD720p1280x720}}, 7);

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "road_loop.h"
#include "structconf.pb.h"

namespace roomtest {

using namespace std::chrono_literals;

inline constexpr char kRoomB[] = "192,3";
inline constexpr char kRoomC[] = "192,4";
inline constexpr uint32_t kRoomMcu = 192;
inline constexpr uint32_t kRoomBMt = 3;
inline constexpr uint32_t kRoomCMt = 4;
// The number this terminal calls: the conference's E.164 in the fake's bodies.
inline constexpr char kRoomConfE164[] = "2002";

// The fake's stream id of a room terminal's stream ("audio", "video").
inline std::string RoomStream(const std::string& kind, uint32_t mt) {
  return "remote-" + kind + "-" + std::to_string(mt);
}
mt::TMtId RoomLabel(uint32_t mt);

struct RoomOptions {
  // With media: the bridge and both terminals' peers. Without: the room's
  // terminals are listed only and no bridge runs (conference control alone).
  bool media = true;
};

class RoomLoop {
 public:
  explicit RoomLoop(const RoomOptions& options = {});
  bool Up() const { return road_.Up(); }

  roadtest::RoadLoop& Road() { return road_; }
  mtbustest::FakePeer& Svc() { return road_.Svc(); }
  rtcadaptertest::FakeRtcServer& Server() { return road_.Server(); }
  // Watches what the service tells the bridge beyond the negotiation
  // (flow control, play layout).
  mtbustest::FakePeer& BridgeWatch() { return watch_; }

  // Registers, calls, and waits until the meeting runs: the number assigned
  // and the stream list asked for; with media also the main publish
  // answered (two rounds) and C's audio subscribed and answered.
  bool EnterMeeting();

  // A play request of the terminal service: these video streams at these
  // resolutions, in order, acknowledged with `index`.
  void PlayVideo(const std::vector<std::pair<std::string, mt::EmMtResolution>>& items, uint32_t index);

  // The acknowledgement of the play request `index` (those of other
  // requests and of the subscriptions of audio, index 0, are passed over).
  mtbustest::Expectation AwaitPlayed(uint32_t index);

  // Video frames the bridge's receive connection decoded (0 when none in time).
  uint64_t BridgeVideoFrames();
  // Frames a room terminal's peer decoded of what the bridge publishes.
  uint64_t PeerDecodedFrames(const std::string& label);

  // Pumps until the fake has `count` frames of msgid; their messages.
  std::vector<Json::Value> Frames(const std::string& msgid, size_t count);

 private:
  RoomOptions options_;
  roadtest::RoadLoop road_;
  mtbustest::FakePeer watch_;
};

}  // namespace roomtest
