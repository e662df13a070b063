// A meeting room on the loopback road: a terminal joins, its video is
// played and flows both ways, a new resolution changes the subscription,
// the terminal leaves and its streams stop; a subscription the server
// cannot serve takes the stream away.

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <set>
#include <string>

#include "frame_log.h"
#include "mtmsg/msgnames.h"
#include "mtpbtest/records.h"
#include "room_fixture.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"

namespace roomtest {
namespace {

// The stream ids of a message's "streaminfo".
std::set<std::string> RoomStreamIds(const Json::Value& msg) {
  std::set<std::string> out;
  for (const Json::Value& entry : msg["data"]["streaminfo"]) out.insert(entry["streamid"].asString());
  return out;
}

std::set<std::string> RoomStreamIds(const mt::TRtcStreamList* list) {
  std::set<std::string> out;
  if (list == nullptr) return out;
  for (const mt::TRtcStream& stream : list->stream()) out.insert(stream.streamid());
  return out;
}

std::set<std::pair<uint32_t, uint32_t>> RoomLabels(const mt::TRpMtInfo* info) {
  std::set<std::pair<uint32_t, uint32_t>> out;
  if (info == nullptr) return out;
  for (const mt::TMtInfo& ter : info->mt_info()) out.emplace(ter.label().mcu_id(), ter.label().ter_id());
  return out;
}

// Whether one of the frames asks for the stream.
bool RoomSubscribes(const std::vector<Json::Value>& frames, const std::string& streamid) {
  for (const Json::Value& frame : frames) {
    if (RoomStreamIds(frame).count(streamid)) return true;
  }
  return false;
}

TEST(RoomMeetingTest, TerminalJoinsIsPlayedBothWaysChangesResolutionAndLeaves) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the media library is not instrumented for the thread sanitizer";
#endif
  RoomLoop room;
  ASSERT_TRUE(room.Up());
  rtcsvctest::FrameLogCapture log(::testing::TempDir() + "room_meeting.log");
  ASSERT_TRUE(room.EnterMeeting());
  // A failed run shows the end of what the service and the adapter logged.
  struct RoomLogOnFailure {
    rtcsvctest::FrameLogCapture& log;
    ~RoomLogOnFailure() {
      if (!::testing::Test::HasFailure()) return;
      const std::string text = log.Finish();
      const std::string path = ::testing::TempDir() + "room_meeting_failed.log";
      std::ofstream(path) << text;
      std::cerr << "---- the service's log (all of it in " << path << ") ----\n"
                << (text.size() > 40000 ? text.substr(text.size() - 40000) : text) << "---- end ----\n";
    }
  } showLog{log};
  auto& svc = room.Svc();
  auto& fake = room.Server();
  const std::string bAudio = RoomStream("audio", kRoomBMt);
  const std::string bVideo = RoomStream("video", kRoomBMt);
  const std::string cVideo = RoomStream("video", kRoomCMt);

  // The complete terminal list first: this terminal and C.
  svc.Send(ev::Ev_Mtpa_TerGetAllTerName_Req);
  mtbustest::Expectation all = svc.Await(ev::Ev_Mtpa_GetTerminalInfo_Rsp, roadtest::kRoadWait);
  EXPECT_TRUE(all.Found());
  if (all.Found()) {
    all.WithBody(0, mtpbtest::Bool(true));
    EXPECT_EQ(RoomLabels(all.Msg().GetBody<mt::TRpMtInfo>(2)),
              (std::set<std::pair<uint32_t, uint32_t>>{{kRoomMcu, roadtest::kRoadOwnMt}, {kRoomMcu, kRoomCMt}}));
  }

  // B joins: announced by itself, its streams added, its audio subscribed.
  ASSERT_TRUE(fake.RoomJoin(kRoomB));
  mtbustest::Expectation joined = svc.Await(ev::Ev_Mtpa_GetTerminalInfo_Rsp, roadtest::kRoadWait);
  EXPECT_TRUE(joined.Found());
  if (joined.Found()) {
    joined.WithBody(0, mtpbtest::Bool(false));
    const auto* bInfo = joined.Msg().GetBody<mt::TRpMtInfo>(2);
    ASSERT_NE(bInfo, nullptr);
    ASSERT_EQ(bInfo->mt_info_size(), 1);
    EXPECT_EQ(bInfo->mt_info(0).label().ter_id(), kRoomBMt);
    EXPECT_EQ(bInfo->mt_info(0).alias(), "terminal 3");
    EXPECT_EQ(bInfo->mt_info(0).e164(), "3003");
  }
  mtbustest::Expectation added = svc.Await(ev::Ev_MT_RtcStreamAdded_Ntf, roadtest::kRoadWait);
  ASSERT_TRUE(added.Found());
  EXPECT_EQ(RoomStreamIds(added.Msg().GetBody<mt::TRtcStreamList>(0)), (std::set<std::string>{bAudio, bVideo}));
  EXPECT_TRUE(RoomSubscribes(room.Frames("subscribe", 2), bAudio));

  // The play request for B's video: subscribed, offered by the room, answered
  // by the bridge, acknowledged.
  room.PlayVideo({{bVideo, mt::emMtHD720p1280x720}}, 7);
  mtbustest::Expectation played = room.AwaitPlayed(7);
  ASSERT_TRUE(played.Found()) << fake.Log();
  played.WithBody(1, mtpbtest::Bool(true));
  const std::vector<Json::Value> subscribes = fake.Frames("subscribe");
  ASSERT_TRUE(RoomSubscribes(subscribes, bVideo)) << fake.Log();
  // The room's sdp_suboffer reached the bridge with B's video in its list.
  bool offered = false;
  while (!offered) {
    mtbustest::Expectation offer = room.Road().Watch().Await(ev::Ev_MT_SetOffer_Cmd, roadtest::kRoadWait);
    if (!offer.Found()) break;
    const auto* media = offer.Msg().GetBody<mt::TRtcMedialist>(2);
    for (int i = 0; media != nullptr && i < media->media_size(); ++i) offered = offered || media->media(i).streamid() == bVideo;
  }
  EXPECT_TRUE(offered);
  EXPECT_TRUE(RoomSubscribes(room.Frames("sdp_subanswer", 3), bVideo)) << "the bridge answered B's video";

  // Video both ways: the bridge decodes B's video, B decodes ours.
  EXPECT_TRUE(room.Road().PumpUntil([&] { return room.BridgeVideoFrames() >= 10; }, roadtest::kRoadWait, 250ms))
      << "video frames the bridge decoded: " << room.BridgeVideoFrames() << "\n" << fake.Log();
  EXPECT_TRUE(room.Road().PumpUntil([&] { return room.PeerDecodedFrames(kRoomB) >= 10; }, roadtest::kRoadWait, 250ms))
      << "frames B decoded: " << room.PeerDecodedFrames(kRoomB);

  // A new resolution changes the subscription and is acknowledged at once.
  room.PlayVideo({{bVideo, mt::emMtVGA640x480}}, 8);
  const std::vector<Json::Value> changes = room.Frames("subscribe_change", 1);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(RoomStreamIds(changes[0]), std::set<std::string>{bVideo});
  mtbustest::Expectation changed = room.AwaitPlayed(8);
  ASSERT_TRUE(changed.Found());
  changed.WithBody(1, mtpbtest::Bool(true));
  EXPECT_EQ(fake.Count("subscribe"), subscribes.size()) << "a new resolution subscribes nothing new";

  // B leaves: it is gone, its streams leave and stop, the list is refilled.
  ASSERT_TRUE(fake.RoomLeave(kRoomB, 1));
  mtbustest::Expectation left = svc.Await(ev::Ev_Mtpa_TerLeft_Ntf, roadtest::kRoadWait);
  ASSERT_TRUE(left.Found()) << fake.Log();
  left.WithBody(0, RoomLabel(kRoomBMt));
  mtbustest::Expectation gone = svc.Await(ev::Ev_MT_RtcStreamLeft_Ntf, roadtest::kRoadWait);
  ASSERT_TRUE(gone.Found());
  EXPECT_EQ(RoomStreamIds(gone.Msg().GetBody<mt::TRtcStreamList>(0)), (std::set<std::string>{bAudio, bVideo}));
  std::set<std::string> stopped;
  for (const Json::Value& stop : room.Frames("subscribe_stop", 1)) {
    for (const std::string& id : RoomStreamIds(stop)) stopped.insert(id);
  }
  EXPECT_TRUE(stopped.count(bAudio) && stopped.count(bVideo)) << fake.Log();
  EXPECT_GE(room.Frames("terminallist_req", 2).size(), 2u) << "fewer terminals than a page: the list is asked again";

  // C's video cannot be served: subscribe_error takes the stream away.
  ASSERT_TRUE(fake.RefuseSubscription(cVideo, "res_exception"));
  room.PlayVideo({{cVideo, mt::emMtHD720p1280x720}}, 9);
  ASSERT_TRUE(room.Road().WaitFrames("subscribe", subscribes.size() + 1)) << fake.Log();
  mtbustest::Expectation refused = svc.Await(ev::Ev_MT_RtcStreamLeft_Ntf, roadtest::kRoadWait);
  ASSERT_TRUE(refused.Found()) << fake.Log();
  EXPECT_EQ(RoomStreamIds(refused.Msg().GetBody<mt::TRtcStreamList>(0)), std::set<std::string>{cVideo});

  room.Road().Hangup();
  EXPECT_TRUE(svc.Await(ev::Ev_Mtpa_CallDisconnected_Ntf, roadtest::kRoadWait).Found());
  const std::string text = log.Finish();
  EXPECT_EQ(rtcsvctest::FrameCount(text, "not supported yet"), 0u);
  EXPECT_EQ(log.Errors(), "");
}

}  // namespace
}  // namespace roomtest
