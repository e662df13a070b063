// The bridge's decoded frames on their road to the desktop: the real bridge
// program under BridgeProcess, with the whole stack in this process and the
// fake RTC server's conference, whose terminal 192,3 sends from a media peer
// of its own. The desktop's end of the frame channel (the frame client)
// attaches a track and reads the frames in the ring as a view would.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "framering/framering.h"
#include "mtmsg/msgnames.h"
#include "mtrtcmphost/bridge_process.h"
#include "mtstacktest/whole_stack.h"
#include "quadrants_check.h"
#include "structbase.pb.h"
#include "structconf.pb.h"
#include "zur/zur.h"

#ifndef MTRTCMP_PEER_BIN
#error "MTRTCMP_PEER_BIN (the room terminal's media peer) is defined by the test target"
#endif

// (A namespace of its own: the test program is built in unity batches.)
namespace {
namespace bridgeframes {

using namespace std::chrono_literals;
using mtbustest::Expectation;
using mtstacktest::kWait;
using mtstacktest::WholeStack;

// The room's terminal and its media peer.
constexpr char kRoomTerminal[] = "192,3";
// The engine's camera track (the meeting's local video).
constexpr char kLocalVideoTrack[] = "ARDAMSv0";
using quadtest::Rgb;

// The average of a 5x5 block of the view around (x, y) (B, G, R, A bytes).
Rgb Sample(const framering::FrameView& view, int x, int y) {
  Rgb sum;
  int n = 0;
  for (int dy = -2; dy <= 2; ++dy) {
    for (int dx = -2; dx <= 2; ++dx) {
      const int px = std::clamp(x + dx, 0, view.width - 1);
      const int py = std::clamp(y + dy, 0, view.height - 1);
      const uint8_t* p = view.pixels + static_cast<size_t>(py) * view.stride + static_cast<size_t>(px) * 4;
      sum.b += p[0];
      sum.g += p[1];
      sum.r += p[2];
      ++n;
    }
  }
  return {sum.r / n, sum.g / n, sum.b / n};
}

// The middle column of the white bar in the top half; -1 when none is seen.
int BarColumn(const framering::FrameView& view) {
  return quadtest::BarColumn(view.width, view.height, [&](int x, int y) { return Sample(view, x, y); });
}

// The quarters of the view: red, green, blue and white, top left first,
// each sampled clear of the bar; the failure names what was seen.
::testing::AssertionResult HasQuadrants(const framering::FrameView& view) {
  const std::string why =
      quadtest::QuadrantsMismatch(view.width, view.height, [&](int x, int y) { return Sample(view, x, y); });
  if (why.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << why << " (frame " << view.counter << ", " << view.width << "x"
                                       << view.height << ")";
}

// The whole stack with the bridge as a child process and the room's
// terminal 192,3 with a media peer of its own that sends the quadrants.
class BridgeFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    mtstacktest::WholeStackOptions options;
    options.mediaPeer = false;
    options.bridge = false;
    options.bridgeProcess = true;
    options.rtcArgs = {"--room-peer", std::string(kRoomTerminal) + "=" + MTRTCMP_PEER_BIN};
    stack_ = std::make_unique<WholeStack>(options);
    ASSERT_TRUE(stack_->Up());
    Json::Value pattern;
    pattern["cmd"] = "pattern";
    pattern["pattern"] = "quadrants";
    const Json::Value reply = stack_->Rtc().RoomPeer(kRoomTerminal, pattern);
    ASSERT_TRUE(reply.get("ok", false).asBool()) << reply;
  }

  void TearDown() override {
    if (stack_) {
      EXPECT_EQ(stack_->StopAll(), 0);
    }
  }

  mtrtcmphost::BridgeProcess& Bridge() { return *stack_->BridgeProc(); }

  // Logs in, dials the meeting and plays the room terminal's video; the
  // bridge's id of the received video track.
  std::string JoinAndPlay() {
    WholeStack& stack = *stack_;
    stack.LogInAndRegister();
    if (::testing::Test::HasFatalFailure()) return "";
    mtapitest::ApiSession& session = stack.Session();
    session.Subscribe({ev::Ev_MT_RtcStreamList_Ntf, ev::Ev_MT_RtcPlay_Ntf});
    stack.Watch().Subscribe({ev::Ev_MT_RtcVideoHasFrame_Ntf});
    stack.Watch().Clear();
    session.Send(ev::Ev_MT_BLL_Conf_MakeCall_Cmd, WholeStack::CallParam());
    EXPECT_TRUE(stack.ArrivedInOrder(stack.Watch(), {ev::Ev_Mtpa_MakeCall_Cmd, ev::Ev_Mtpa_CallConnected_Ntf}))
        << stack.Rtc().Log();
    Expectation streams = session.Await(ev::Ev_MT_RtcStreamList_Ntf, kWait);
    const auto* list = streams.Found() ? streams.Msg().GetBody<mt::TRtcStreamList>(0) : nullptr;
    if (list == nullptr) {
      ADD_FAILURE() << "no stream list\n" << stack.Rtc().Log();
      return "";
    }
    std::string video;
    for (const mt::TRtcStream& stream : list->stream()) {
      if (!stream.is_audio() && !stream.is_ass()) video = stream.streamid();
    }
    if (video.empty()) {
      ADD_FAILURE() << "no video in the stream list: " << list->DebugString();
      return "";
    }
    mt::TRtcPlayParam play;
    mt::TRtcPlayItem* item = play.add_playlist();
    item->set_streamid(video);
    item->set_res(mt::emMtHD720p1280x720);
    item->set_mpi(30);
    item->set_vid_format(mt::emVH264);
    play.set_index(1);
    session.Send(ev::Ev_MT_RtcPlay_Cmd, play);
    // The bridge names its received video track in its frame report.
    for (;;) {
      Expectation report = stack.Watch().Await(ev::Ev_MT_RtcVideoHasFrame_Ntf, kWait);
      if (!report.Found()) {
        ADD_FAILURE() << "no frame report of the received video\n" << stack.Rtc().Log();
        return "";
      }
      const auto* keys = report.Msg().GetBody<mt::TMultiStr>(0);
      const auto* local = report.Msg().GetBody<mt::TBOOL32>(2);
      if (keys != nullptr && local != nullptr && !local->value() && keys->str_size() > 0) return keys->str(0);
    }
  }

  // Pumps the stack and the frame client until done() holds for a frame of
  // the reader (acquired, whole), at most kWait; false when none did.
  bool UntilFrame(framering::FrameChannelClient& client, framering::FrameRingReader& reader,
                  const std::function<bool(const framering::FrameView&)>& done) {
    return stack_->PumpUntil(
        [&] {
          (void)client.waitDoorbell(0);
          std::optional<framering::FrameView> view = reader.acquire();
          const bool held = view && done(*view);
          return reader.release() == framering::FrameRingReader::Release::kIntact && held;
        },
        kWait, 10ms);
  }

  std::unique_ptr<WholeStack> stack_;
};

TEST_F(BridgeFrames, ThePeersQuadrantsAndTheLocalPreviewArriveInTheRingsUntilDetached) {
  const std::string remote = JoinAndPlay();
  ASSERT_FALSE(remote.empty());
  std::shared_ptr<framering::FrameChannelClient> client = Bridge().FrameClient();
  ASSERT_TRUE(client);

  // 1. The received track at 640x360: red, green, blue and white quarters
  // (bytes B, G, R; top row first) under a bar that moves.
  std::shared_ptr<framering::FrameRingReader> reader = client->attach(remote, 640, 360);
  ASSERT_TRUE(reader);
  std::string seen;
  std::set<int> bars;
  uint64_t lastCounter = 0;
  const bool quartered = UntilFrame(*client, *reader, [&](const framering::FrameView& view) {
    if (view.counter == lastCounter) return false;
    lastCounter = view.counter;
    const ::testing::AssertionResult quadrants = HasQuadrants(view);
    seen = quadrants ? "" : quadrants.message();
    if (!quadrants) return false;
    EXPECT_LE(view.width, 640);
    EXPECT_LE(view.height, 360);
    EXPECT_GE(view.stride, view.width * 4);
    bars.insert(BarColumn(view));
    return bars.size() >= 3;
  });
  EXPECT_TRUE(quartered) << "the quadrants and a moving bar; last seen: " << seen << "; bar columns "
                         << bars.size();
  EXPECT_TRUE(reader->live());
  const uint32_t firstGeneration = reader->generation();

  // 2. 1920x1080 is beyond the ring: a new ring (generation) of that size.
  ASSERT_TRUE(client->resize(*reader, 1920, 1080));
  const bool large = UntilFrame(*client, *reader, [&](const framering::FrameView& view) {
    if (view.width != 1920 || view.height != 1080) return false;
    const ::testing::AssertionResult quadrants = HasQuadrants(view);
    seen = quadrants ? "" : quadrants.message();
    return static_cast<bool>(quadrants);
  });
  EXPECT_TRUE(large) << "1920x1080 frames in a new ring; last seen: " << seen;
  EXPECT_NE(reader->generation(), firstGeneration);

  // 3. The local preview (the camera track) comes the same way.
  std::shared_ptr<framering::FrameRingReader> preview = client->attach(kLocalVideoTrack, 320, 180);
  ASSERT_TRUE(preview);
  std::set<uint64_t> previewCounters;
  const bool previewed = UntilFrame(*client, *preview, [&](const framering::FrameView& view) {
    EXPECT_LE(view.width, 320);
    EXPECT_LE(view.height, 180);
    EXPECT_GT(view.sourceWidth, 0);
    previewCounters.insert(view.counter);
    return previewCounters.size() >= 3;
  });
  EXPECT_TRUE(previewed) << "frames of the local camera track";

  // 4. Detached, the rings are rung no more: a whole second without the
  // doorbell comes (the peer sends 15 frames a second).
  ASSERT_TRUE(client->detach(*reader));
  ASSERT_TRUE(client->detach(*preview));
  EXPECT_FALSE(reader->live());
  auto lastRing = std::chrono::steady_clock::now();
  EXPECT_TRUE(stack_->PumpUntil(
      [&] {
        if (client->waitDoorbell(0)) lastRing = std::chrono::steady_clock::now();
        return std::chrono::steady_clock::now() - lastRing >= 1s;
      },
      kWait, 20ms))
      << "the doorbell still rings after the detach";
}

TEST_F(BridgeFrames, ARestartedBridgeDropsTheOldChannelAndItsRings) {
  const std::string remote = JoinAndPlay();
  ASSERT_FALSE(remote.empty());
  // What the observer is told (it outlives the test's body: the stop tells
  // it too).
  struct Told {
    std::mutex mutex;
    std::vector<std::shared_ptr<framering::FrameChannelClient>> clients;
  };
  auto told = std::make_shared<Told>();
  Bridge().SetFrameClientObserver([told](const std::shared_ptr<framering::FrameChannelClient>& c) {
    std::lock_guard<std::mutex> lock(told->mutex);
    told->clients.push_back(c);
  });
  std::shared_ptr<framering::FrameChannelClient> first = Bridge().FrameClient();
  ASSERT_TRUE(first);
  std::shared_ptr<framering::FrameRingReader> reader = first->attach(remote, 320, 180);
  ASSERT_TRUE(reader);
  ASSERT_TRUE(UntilFrame(*first, *reader, [](const framering::FrameView&) { return true; }));

  const uint32_t starts = Bridge().Starts();
  ASSERT_EQ(kill(Bridge().Pid(), SIGKILL), 0);
  ASSERT_TRUE(stack_->PumpUntil([&] { return Bridge().Starts() == starts + 1; }, kWait)) << "no new bridge";
  std::shared_ptr<framering::FrameChannelClient> second = Bridge().FrameClient();
  ASSERT_TRUE(second);
  EXPECT_NE(second, first);
  EXPECT_FALSE(reader->live()) << "the old bridge's ring is dropped";
  EXPECT_FALSE(first->attach(remote, 320, 180)) << "the old channel is closed";
  std::lock_guard<std::mutex> lock(told->mutex);
  ASSERT_EQ(told->clients.size(), 3u) << "the current client, none, the new client";
  EXPECT_EQ(told->clients[0], first);
  EXPECT_EQ(told->clients[1], nullptr);
  EXPECT_EQ(told->clients[2], second);
}

// The channel without a call: the child holds it as its descriptors 3 (the
// packet socket) and 4 (the doorbell), and what another process sends on
// the bridge's end is refused by the frame client.
TEST(BridgeFrameChannel, TheChildHoldsItAsDescriptors3And4AndOnlyItsPacketsAreTaken) {
  if (!ZurIsInitialized()) {
    ASSERT_EQ(ZurInit(0, 0, nullptr, 512, 1024), 1);
  }
  mtrtcmphost::BridgeProcessOptions options;
  options.program = MTRTCMP_BIN;
  options.args = {"--test-audio"};
  mtrtcmphost::BridgeProcess bridge(options);
  EXPECT_FALSE(bridge.FrameClient()) << "none before a start";
  ASSERT_TRUE(bridge.Start());
  std::shared_ptr<framering::FrameChannelClient> client = bridge.FrameClient();
  ASSERT_TRUE(client);

  const std::string fds = "/proc/" + std::to_string(bridge.Pid()) + "/fd/";
  char link[128] = {};
  ASSERT_GT(readlink((fds + "3").c_str(), link, sizeof link - 1), 0);
  EXPECT_EQ(std::string(link).rfind("socket:[", 0), 0u) << link;
  std::fill(std::begin(link), std::end(link), '\0');
  ASSERT_GT(readlink((fds + "4").c_str(), link, sizeof link - 1), 0);
  EXPECT_STREQ(link, "anon_inode:[eventfd]");

  // The bridge's end, taken by this process (the child's parent may), and a
  // ring announced from here.
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, bridge.Pid(), 0));
  ASSERT_GE(pidfd, 0);
  const int stolen = static_cast<int>(syscall(SYS_pidfd_getfd, pidfd, 3, 0));
  close(pidfd);
  ASSERT_GE(stolen, 0) << "the bridge's end of the channel";
  std::unique_ptr<framering::FrameRingWriter> ring = framering::FrameRingWriter::Create(framering::CapacityFor(64, 64), -1);
  ASSERT_TRUE(ring);
  std::shared_ptr<framering::FrameRingReader> reader = client->attach("video-track", 64, 64);
  ASSERT_TRUE(reader);
  const uint64_t refusedBefore = client->refusedMessages();
  ASSERT_TRUE(framering::SendMessage(
      stolen, framering::RingReady{reader->ring(), framering::kSlotCount, ring->capacity(), 1}, ring->memfd()));
  close(stolen);
  for (int i = 0; i < 1000 && client->refusedMessages() == refusedBefore; ++i) (void)client->waitDoorbell(10);
  EXPECT_EQ(client->refusedMessages(), refusedBefore + 1) << "a packet of another process";
  EXPECT_FALSE(reader->live());

  EXPECT_TRUE(bridge.Stop());
  EXPECT_FALSE(bridge.FrameClient()) << "none after the stop";
  ZurQuit();
}

}  // namespace bridgeframes
}  // namespace
