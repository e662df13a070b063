// The engine glue: the start (once, also from concurrent callers, rolled
// back when it fails), the 512-slot audio and video tables with their
// reference counts in every order, the glue's codes for bad handles, free,
// live and disabled slots, payload types, the lip-sync binding codes, the
// engine trace and the debug shell commands.

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kit/trace.h"
#include "mnet_engine/mnet_vie_engine.h"
#include "mnet_engine/mnet_voe_engine.h"
#include "mnet_log_capture_fixture.h"
#include "mneng_test_util.h"
#include "mnvic_test_util.h"
#include "source/core/mnet_webrtc_wrapper.h"
#include "zur/shell.h"

namespace mneng_wrapper_test {

// The two tables through one set of calls.
struct Side {
  // Also part of the expected log lines, such as destroy audio webrtc channel, so it must match
  // the word the glue writes.
  const char* name;
  // Handle and direction: TRUE makes a sending channel, FALSE a receiving one. Creating gives the
  // caller no reference to put back.
  std::function<s32(s32, BOOL32)> create;
  // Takes a reference, or gives null. The address goes out as void* so that both channel types fit
  // one signature.
  std::function<void*(s32)> get;
  std::function<s32(s32)> put;
  std::function<s32(s32)> abort;
  // Stops new references only; those already taken stay good until they are put.
  std::function<s32(s32)> disable;
  std::function<s32(s32, BOOL32*)> disabled;
  std::function<s32(s32, BOOL32*)> destroyed;
  // Asks the engine rather than the table, so a channel left behind by the glue shows. The engine
  // must be running, as its pointer is followed unchecked.
  std::function<int32_t()> engine_channels;
};

// Filled by position: the order must follow the fields of Side. Put, abort and disable have the
// same signature, so a swap would still compile.
Side Audio() {
  return {"audio",
          mnet_create_audio_channel,
          [](s32 h) -> void* { return mnet_get_audio_channel(h); },
          mnet_put_audio_channel,
          mnet_abort_audio_channel,
          mnet_disable_audio_channel,
          mnet_audio_channel_disabled,
          mnet_audio_channel_destroyed,
          [] { return mnet_audio_engine()->NumberOfChannels(); }};
}

Side Video() {
  return {"video",
          mnet_create_video_channel,
          [](s32 h) -> void* { return mnet_get_video_channel(h); },
          mnet_put_video_channel,
          mnet_abort_video_channel,
          mnet_disable_video_channel,
          mnet_video_channel_disabled,
          mnet_video_channel_destroyed,
          [] { return mnet_video_engine()->NumberOfChannels(); }};
}

bool Destroyed(const Side& side, s32 handle) {
  BOOL32 out = FALSE;
  EXPECT_EQ(0, side.destroyed(handle, &out));
  return out != FALSE;
}

class WrapperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(0, webrtc_wrapper_init());
    // The engine trace comes here rather than to the platform print.
    webrtc::Trace::SetTraceCallback(&trace_);
  }
  void TearDown() override {
    webrtc::Trace::SetTraceCallback(nullptr);
    EXPECT_EQ(0, webrtc_wrapper_fini());
  }

  mnettest::LogCapture log_{"mneng_wrapper"};
  // Its constructor already registers the callback, but that happens before the start in SetUp,
  // which is why SetUp registers it once more.
  mneng_test_util::TraceRecorder trace_{webrtc::kTraceDefaultLevelFilter};
};

class WrapperSideTest : public WrapperTest, public ::testing::WithParamInterface<Side (*)()> {};

// Reference counts in every order: which put destroys the channel.
TEST_P(WrapperSideTest, TheLastPutDestroysTheChannel) {
  const Side side = GetParam()();
  struct Case {
    int gets;
    int puts_before_destroyed;
  };
  // Handle 5 serves again in each round, so a destroyed slot is also shown to be usable anew. The
  // middle case: two gets, still alive before the first and the second put, gone after the second.
  for (const Case& c : {Case{1, 1}, Case{2, 2}, Case{3, 3}}) {
    ASSERT_EQ(0, side.create(5, FALSE));
    EXPECT_FALSE(Destroyed(side, 5));
    void* first = side.get(5);
    ASSERT_NE(nullptr, first);
    for (int i = 1; i < c.gets; ++i) EXPECT_EQ(first, side.get(5));
    for (int i = 0; i < c.puts_before_destroyed; ++i) {
      EXPECT_FALSE(Destroyed(side, 5)) << side.name << " gets " << c.gets << " put " << i;
      EXPECT_EQ(0, side.put(5));
    }
    EXPECT_TRUE(Destroyed(side, 5));
    EXPECT_EQ(0, side.engine_channels());
    EXPECT_EQ(nullptr, side.get(5));
    EXPECT_EQ(WEBRTC_WRAPPER_NOT_READY, side.put(5));
  }
  EXPECT_NE(std::string::npos, log_.Take().find("destroy " + std::string(side.name) + " webrtc channel: h=5"));
}

TEST_P(WrapperSideTest, CreateOfALiveSlotKeepsTheOldChannel) {
  const Side side = GetParam()();
  ASSERT_EQ(0, side.create(7, FALSE));
  void* channel = side.get(7);
  // The existing receiving channel stays whatever is asked for; only the answer differs, 0 for a
  // sending channel and disabled for a receiving one. So 0 is no proof that a channel was made
  // with the direction given.
  EXPECT_EQ(0, side.create(7, TRUE));
  EXPECT_EQ(WEBRTC_WRAPPER_DISABLED, side.create(7, FALSE));
  EXPECT_EQ(channel, side.get(7));
  EXPECT_EQ(1, side.engine_channels());
  const std::string lines = log_.Take();
  EXPECT_NE(std::string::npos, lines.find("webrtc " + std::string(side.name) + " channel 7 not freed, send 1"));
  EXPECT_NE(std::string::npos, lines.find("webrtc " + std::string(side.name) + " channel 7 not freed, send 0"));
  // One put for each of the two gets above; the two later creates added no reference.
  EXPECT_EQ(0, side.put(7));
  EXPECT_EQ(0, side.put(7));
  EXPECT_TRUE(Destroyed(side, 7));
}

TEST_P(WrapperSideTest, DisabledSlotGivesNoNewReferences) {
  const Side side = GetParam()();
  ASSERT_EQ(0, side.create(3, FALSE));
  void* held = side.get(3);
  ASSERT_NE(nullptr, held);
  BOOL32 disabled = TRUE;
  EXPECT_EQ(0, side.disabled(3, &disabled));
  EXPECT_EQ(FALSE, disabled);
  // Abort is accepted before and after disabling, and neither destroys the channel nor uses up the
  // held reference.
  EXPECT_EQ(0, side.abort(3));
  EXPECT_EQ(0, side.disable(3));
  EXPECT_EQ(0, side.disabled(3, &disabled));
  EXPECT_EQ(TRUE, disabled);
  EXPECT_EQ(nullptr, side.get(3));
  EXPECT_EQ(0, side.abort(3));
  EXPECT_FALSE(Destroyed(side, 3));
  EXPECT_EQ(0, side.put(3));  // the reference taken before still counts
  EXPECT_TRUE(Destroyed(side, 3));
  // Once the channel is gone the slot is free, not disabled: the question itself is refused.
  EXPECT_EQ(WEBRTC_WRAPPER_NOT_READY, side.disable(3));
  EXPECT_EQ(WEBRTC_WRAPPER_NOT_READY, side.disabled(3, &disabled));
  EXPECT_EQ(WEBRTC_WRAPPER_NOT_READY, side.abort(3));
}

TEST_P(WrapperSideTest, HandlesOutsideTheTableAreRefused) {
  const Side side = GetParam()();
  BOOL32 out = FALSE;
  // 512 is the first handle past the table and -1 the first before it; the others lie far out on
  // both sides.
  for (s32 handle : {-1, 512, 100000, -512}) {
    SCOPED_TRACE(handle);
    EXPECT_EQ(WEBRTC_WRAPPER_BAD_ARGUMENT, side.create(handle, TRUE));
    EXPECT_EQ(nullptr, side.get(handle));
    EXPECT_EQ(WEBRTC_WRAPPER_BAD_ARGUMENT, side.put(handle));
    EXPECT_EQ(WEBRTC_WRAPPER_BAD_ARGUMENT, side.abort(handle));
    EXPECT_EQ(WEBRTC_WRAPPER_BAD_ARGUMENT, side.disable(handle));
    EXPECT_EQ(WEBRTC_WRAPPER_BAD_ARGUMENT, side.disabled(handle, &out));
    EXPECT_EQ(WEBRTC_WRAPPER_BAD_ARGUMENT, side.destroyed(handle, &out));
  }
  EXPECT_EQ(WEBRTC_WRAPPER_BAD_ARGUMENT, side.destroyed(0, nullptr));
  EXPECT_EQ(WEBRTC_WRAPPER_BAD_ARGUMENT, side.disabled(0, nullptr));
  // The last handle is an ordinary one.
  ASSERT_EQ(0, side.create(511, TRUE));
  EXPECT_NE(nullptr, side.get(511));
  EXPECT_EQ(0, side.put(511));
  EXPECT_TRUE(Destroyed(side, 511));
}

TEST_P(WrapperSideTest, ConcurrentCreatesOfOneHandleLeaveOneChannel) {
  const Side side = GetParam()();
  // 1 is no success, so a thread that wrote nothing would not count as having created the channel.
  std::vector<s32> results(4, 1);
  std::vector<std::thread> threads;
  // i is copied into the lambda, since the loop moves on while the thread runs; each thread writes
  // an element of its own, so no lock is needed.
  for (size_t i = 0; i < results.size(); ++i) threads.emplace_back([&, i] { results[i] = side.create(9, FALSE); });
  for (auto& t : threads) t.join();
  int created = 0;
  for (s32 r : results) {
    EXPECT_TRUE(r == 0 || r == WEBRTC_WRAPPER_DISABLED || r == WEBRTC_WRAPPER_CONFLICT) << r;
    created += r == 0;
  }
  EXPECT_EQ(1, created);
  EXPECT_EQ(1, side.engine_channels());
  EXPECT_NE(nullptr, side.get(9));
  // A single put empties the engine, so the losing creates left no references behind.
  EXPECT_EQ(0, side.put(9));
  EXPECT_EQ(0, side.engine_channels());
}

INSTANTIATE_TEST_SUITE_P(Tables, WrapperSideTest, ::testing::Values(&Audio, &Video),
                         [](const ::testing::TestParamInfo<Side (*)()>& info) {
                           // Building the Side calls nothing in the glue, so naming the tests
                           // needs no started engine.
                           return std::string(info.param().name);
                         });

// ---- start and stop -----------------------------------------------------------

TEST(WrapperStartTest, StartsOnceAndStopsOnce) {
  mnettest::LogCapture log("mneng_wrapper_start");
  // The counts run on through the whole process, so the test compares with their values at its
  // beginning.
  const s32 starts = webrtc_wrapper_start_count();
  const s32 stops = webrtc_wrapper_stop_count();
  EXPECT_EQ(nullptr, mnet_video_engine());
  EXPECT_EQ(nullptr, mnet_audio_engine());
  // Not started: the quiet and the plain "not ready" answers.
  BOOL32 out = FALSE;
  EXPECT_EQ(nullptr, mnet_get_audio_channel(0));
  EXPECT_EQ(nullptr, mnet_get_video_channel(0));
  EXPECT_EQ(WEBRTC_WRAPPER_NOT_READY, mnet_put_audio_channel(0));
  EXPECT_EQ(WEBRTC_WRAPPER_NOT_READY, mnet_video_channel_destroyed(0, &out));
  EXPECT_EQ(WEBRTC_WRAPPER_NOT_READY, webrtc_avsync_channels(0, 0));

  std::vector<std::thread> threads;
  std::vector<s32> results(4, 1);
  for (size_t i = 0; i < results.size(); ++i) threads.emplace_back([&, i] { results[i] = webrtc_wrapper_init(); });
  for (auto& t : threads) t.join();
  for (s32 r : results) EXPECT_EQ(0, r);
  EXPECT_EQ(0, webrtc_wrapper_init());
  // Five calls in all, four of them from threads of their own, answer 0, yet only one start is
  // counted.
  EXPECT_EQ(starts + 1, webrtc_wrapper_start_count());
  ASSERT_NE(nullptr, mnet_video_engine());
  EXPECT_EQ(0, mnet_video_engine()->EngineId());
  EXPECT_EQ(1, mnet_audio_engine()->EngineId());
  EXPECT_EQ(mnet_audio_engine(), mnet_video_engine()->GetVoiceEngine());

  // The trace file of the log's slot, with its banner.
  char name[MNET_WEBRTC_TRACE_FILE_SIZE];
  // The expected name is put together from the log's own directory and slot, so it holds whichever
  // slot the log took.
  std::snprintf(name, sizeof(name), "%s/mnet_engine%d_1.log", mnet_log_dir(), mnet_log_slot());
  char open_name[webrtc::kTraceMaxFileNameLength];
  ASSERT_EQ(0, webrtc::Trace::TraceFile(open_name));
  EXPECT_STREQ(name, open_name);
  EXPECT_EQ(webrtc::kTraceDefaultLevelFilter, webrtc::Trace::LevelFilter());

  EXPECT_EQ(0, webrtc_wrapper_fini());
  // Starts are not counted against stops: one fini ends what five inits asked for, and a further
  // one answers 0 without counting a stop.
  EXPECT_EQ(0, webrtc_wrapper_fini());
  EXPECT_EQ(stops + 1, webrtc_wrapper_stop_count());
  EXPECT_EQ(nullptr, mnet_video_engine());
  std::ifstream file(name);
  std::stringstream text;
  text << file.rdbuf();
  EXPECT_NE(std::string::npos, text.str().find("------------ MEDIANET LOG ------------"));

  // The first create starts the engine again.
  EXPECT_EQ(0, mnet_create_audio_channel(0, TRUE));
  EXPECT_EQ(starts + 2, webrtc_wrapper_start_count());
  // The channel just made is still in its slot; the stop does not wait for it to be put.
  EXPECT_EQ(0, webrtc_wrapper_fini());
}

TEST(WrapperStartTest, FailedStartRollsBackAndTheNextOneStartsAgain) {
  mnettest::LogCapture log("mneng_wrapper_fail");
  for (s32 stage : {1, 2, 3}) {
    SCOPED_TRACE(stage);
    const s32 starts = webrtc_wrapper_start_count();
    // Arms a failure for one start only, at the given stage, so the first create below fails and
    // the second starts normally.
    webrtc_wrapper_fail_next_start(stage);
    EXPECT_EQ(WEBRTC_WRAPPER_FAILED, mnet_create_video_channel(4, TRUE));
    EXPECT_EQ(nullptr, mnet_video_engine());
    EXPECT_EQ(nullptr, mnet_audio_engine());
    EXPECT_EQ(starts, webrtc_wrapper_start_count());
    EXPECT_EQ(0, mnet_create_video_channel(4, TRUE));
    EXPECT_EQ(starts + 1, webrtc_wrapper_start_count());
    EXPECT_NE(nullptr, mnet_get_video_channel(4));
    EXPECT_EQ(0, mnet_put_video_channel(4));
    // The next stage needs a glue that is not started, or its create would not reach the armed
    // failure.
    EXPECT_EQ(0, webrtc_wrapper_fini());
  }
}

// ---- payload types -------------------------------------------------------------

TEST_F(WrapperTest, AudioPayloadTypesFromTheGlueTable) {
  struct Case {
    u32 ptype;
    // 0 leaves the packet time to the table, as 30 ms for pcmu.
    u32 samples;
    s32 result;
    int32_t packet_ms;
    int32_t frequency;
    const char* name;
  };
  // Packet time follows from the samples and the RTP clock: 160 samples at 8000 Hz make 20 ms, and
  // so do 960 at 48000 Hz. For g722, 320 samples make 40 ms although plfreq says 16000, because
  // the RTP clock of G.722 runs at 8000 Hz.
  const Case cases[] = {
      {9, 320, 0, 40, 16000, "g722"},  {0, 0, 0, 30, 8000, "pcmu"},   {120, 960, 0, 20, 48000, "opus"},
      {8, 160, 0, 20, 8000, "pcma"},   {96, 0, 0, 36, 32000, "mp3"},  {128, 0, WEBRTC_WRAPPER_UNKNOWN_PTYPE, 0, 0, ""},
      {77, 0, WEBRTC_WRAPPER_UNKNOWN_PTYPE, 0, 0, ""},
  };
  ASSERT_EQ(0, mnet_create_audio_channel(1, TRUE));
  webrtc::MnetVoc* channel = mnet_get_audio_channel(1);
  ASSERT_NE(nullptr, channel);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ptype);
    EXPECT_EQ(c.result, webrtc_set_audio_ptype_ex(1, c.ptype, TRUE, c.samples));
    if (c.result != 0) continue;
    EXPECT_EQ(static_cast<int32_t>(c.ptype), channel->Codec().pltype);
    EXPECT_STREQ(c.name, channel->Codec().plname);
    EXPECT_EQ(c.packet_ms, channel->Codec().packet_time_ms);
    EXPECT_EQ(c.frequency, channel->Codec().plfreq);
  }
  EXPECT_NE(std::string::npos, log_.Take().find("audio channel 1 unknown ptype 77"));
  EXPECT_EQ(0, mnet_put_audio_channel(1));
  // A receive payload type on a receiving channel; no channel: -2.
  ASSERT_EQ(0, mnet_create_audio_channel(2, FALSE));
  ASSERT_NE(nullptr, mnet_get_audio_channel(2));
  EXPECT_EQ(0, webrtc_set_audio_ptype(2, 0, FALSE));
  EXPECT_EQ(0, mnet_put_audio_channel(2));
  EXPECT_EQ(WEBRTC_WRAPPER_NOT_READY, webrtc_set_audio_ptype(3, 0, TRUE));
}

TEST_F(WrapperTest, VideoPayloadTypes) {
  ASSERT_EQ(0, mnet_create_video_channel(1, TRUE));
  // The caller holds a reference while it sets the payload types.
  ASSERT_NE(nullptr, mnet_get_video_channel(1));
  EXPECT_EQ(0, webrtc_set_video_ptype(1, 106, TRUE));
  EXPECT_EQ(0, webrtc_set_video_ptype(1, 108, FALSE));
  // 96 is in the audio table but not in the video one: the two sides have separate lists.
  EXPECT_EQ(WEBRTC_WRAPPER_UNKNOWN_PTYPE, webrtc_set_video_ptype(1, 96, TRUE));
  EXPECT_NE(std::string::npos, log_.Take().find("video channel 1 unknown ptype 96"));
  EXPECT_EQ(WEBRTC_WRAPPER_NOT_READY, webrtc_set_video_ptype(2, 106, TRUE));
  EXPECT_EQ(0, mnet_put_video_channel(1));
  BOOL32 gone = FALSE;
  EXPECT_EQ(0, mnet_video_channel_destroyed(1, &gone));
  EXPECT_EQ(TRUE, gone);
}

// ---- lip-sync binding --------------------------------------------------------------

// Ends the start-up key-frame wait of a receiving glue video channel: a key
// frame and deltas from a sending channel of its own are fed straight in.
void FeedKeyFrame(webrtc::MnetVic* receiver) {
  // RTP packets are copied and kept for feeding; RTCP is dropped but reported as sent in full.
  struct Capture : webrtc::MnetRtpIns {
    int32_t SendRtp(int32_t, const uint8_t* d, int32_t n) override {
      packets.emplace_back(d, d + n);
      return n;
    }
    int32_t SendRtcp(int32_t, const uint8_t*, int32_t n) override { return n; }
    int32_t SendRtcpEx(int32_t, const uint8_t*, int32_t n, int32_t) override { return n; }
    std::vector<std::vector<uint8_t>> packets;
  } capture;
  webrtc::Clock* clock = webrtc::Clock::GetRealTimeClock();
  mnvic_util::Group group(clock);
  // Declared after capture and group, so it goes first and both outlive it, also when an ASSERT
  // returns early.
  std::unique_ptr<webrtc::MnetVic> sender = mnvic_util::MakeChannel(40, true, clock, &group);
  sender->SetRtpIns(&capture);
  ASSERT_EQ(0, sender->Start());
  // Ends as soon as the receiver stops waiting; 30 frames bound the loop if it never does.
  for (int frame = 0; frame < 30 && receiver->KeyFrameWaitActive(); ++frame) {
    const int64_t now = clock->TimeInMilliseconds();
    const mnvic_util::Bytes bytes = frame == 0 ? mnvic_util::KeyFrame(frame, 500) : mnvic_util::DeltaFrame(frame, 200);
    // Video timestamps count 90 per millisecond. The loop does not wait between frames, so 3000
    // ticks, about 33 ms, are added per round: frame 2 is put 6000 ticks ahead of the clock.
    sender->SendFrame(static_cast<uint32_t>(now * 90 + frame * 3000), now, bytes.data(),
                      static_cast<uint32_t>(bytes.size()), nullptr,
                      frame == 0 ? webrtc::kVideoFrameKey : webrtc::kVideoFrameDelta);
    for (const auto& p : capture.packets) {
      receiver->InsertRTPPacket(p.data(), static_cast<int32_t>(p.size()), nullptr, 0, 0, 0, nullptr);
    }
    capture.packets.clear();
    int64_t render = 0;
    while (webrtc::VCMEncodedFrame* f = receiver->ExtractFrame(0, render, false)) receiver->ReleaseFrame(f);
  }
  sender->SetRtpIns(nullptr);
  ASSERT_FALSE(receiver->KeyFrameWaitActive());
}

TEST_F(WrapperTest, SyncBindingCodes) {
  // Receiving slots: video 0 and 1, audio 0 and 1; sending slots 5. The
  // test holds a reference to each video slot throughout.
  webrtc::MnetVic* held[2] = {};
  for (s32 h : {0, 1}) {
    ASSERT_EQ(0, mnet_create_video_channel(h, FALSE));
    ASSERT_EQ(0, mnet_create_audio_channel(h, FALSE));
    held[h] = mnet_get_video_channel(h);
    ASSERT_NE(nullptr, held[h]);
    ASSERT_EQ(0, webrtc_set_video_ptype(h, 106, FALSE));
  }
  ASSERT_EQ(0, mnet_create_video_channel(5, TRUE));
  ASSERT_EQ(0, mnet_create_audio_channel(5, TRUE));
  // Still in the start-up key-frame wait: the engine refuses the binding.
  EXPECT_EQ(WEBRTC_WRAPPER_FAILED, webrtc_avsync_channels(0, 0));
  for (webrtc::MnetVic* v : held) FeedKeyFrame(v);

  struct Case {
    const char* name;
    s32 video;
    s32 audio;
    s32 result;
    s32 video_index;  // afterwards
    s32 audio0_index;
  };
  // The rows are one sequence: each starts from the binding the row before left, so they can't be
  // reordered freely. -1 on one side unbinds the other. Asking for video 1 with audio 0 while
  // audio 0 belongs to video 0 is a conflict and leaves that binding, but video 0 asked to take
  // audio 1 switches over, and audio 0 falls back to -1.
  const Case cases[] = {
      {"both none", -1, -1, WEBRTC_WRAPPER_BAD_ARGUMENT, -1, -1},
      {"bad video handle", 512, 0, WEBRTC_WRAPPER_BAD_ARGUMENT, -1, -1},
      {"free audio slot", 0, 9, WEBRTC_WRAPPER_NOT_READY, -1, -1},
      {"sending video", 5, 0, WEBRTC_WRAPPER_BAD_ARGUMENT, -1, -1},
      {"sending audio", 0, 5, WEBRTC_WRAPPER_BAD_ARGUMENT, -1, -1},
      {"unbind unbound audio", -1, 0, 0, -1, -1},
      {"unbind unbound video", 0, -1, 0, -1, -1},
      {"bind", 0, 0, 0, 0, 0},
      {"bind again", 0, 0, 0, 0, 0},
      {"audio bound elsewhere", 1, 0, WEBRTC_WRAPPER_CONFLICT, 0, 0},
      {"unbind from the audio side", -1, 0, 0, -1, -1},
      {"bind once more", 0, 0, 0, 0, 0},
      {"rebind the video slot", 0, 1, 0, 1, -1},
      {"unbind from the video side", 0, -1, 0, -1, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.result, webrtc_avsync_channels(c.video, c.audio)) << c.name;
    EXPECT_EQ(c.video_index, webrtc_video_sync_index(0)) << c.name;
    EXPECT_EQ(c.audio0_index, webrtc_audio_sync_index(0)) << c.name;
  }
  // A bound audio slot that is destroyed takes its binding along.
  ASSERT_EQ(0, webrtc_avsync_channels(1, 1));
  ASSERT_NE(nullptr, mnet_get_audio_channel(1));
  EXPECT_EQ(0, mnet_put_audio_channel(1));
  // Both records are checked, the glue's index and the channel's own; held[1] is still a live
  // pointer through the reference taken at the beginning.
  EXPECT_EQ(-1, webrtc_video_sync_index(1));
  EXPECT_EQ(-1, held[1]->BoundAudioChannel());
  // Only the slots with a reference are put back; audio 0 and both slots 5 are left to TearDown.
  for (s32 h : {0, 1}) EXPECT_EQ(0, mnet_put_video_channel(h));
}

// ---- trace and debug commands --------------------------------------------------------

BOOL32 DebugOn() { return TRUE; }

TEST_F(WrapperTest, DebugCommandsNeedTheHiddenDebugMode) {
  ASSERT_EQ(0, mnet_create_video_channel(2, TRUE));
  mnet_log_set_print_dst(MNET_LOG_DST_WEBRTC);
  // Outside the debug mode nothing changes.
  EXPECT_EQ(0, mnwl(0, 3, 0xFFFF));
  EXPECT_EQ(0, mnwd(1));
  EXPECT_EQ(0, mnwg());
  EXPECT_EQ(0, mnwc(0));
  // The commands answer 0 even when they do nothing, so only the trace state shows whether they
  // were ignored.
  EXPECT_EQ(webrtc::kTraceAllIds, webrtc::Trace::IdFilter());
  EXPECT_EQ(webrtc::kTraceDefaultDestination, webrtc::Trace::Destination());
  EXPECT_TRUE(trace_.Lines("kMaxAudioDelayMs").empty());

  webrtc_wrapper_startup(&DebugOn);
  int result = -1;
  // Run by its name through the shell, which also shows that the command is registered there.
  ASSERT_EQ(0, ZurShellRunLine("mnwg", &result));
  EXPECT_EQ(0, result);
  EXPECT_EQ(1u, trace_.Lines("kMaxVideoDelayMs=2000 kMaxVideoDelaySoftLimitMs=150 kVideoRtxIntervalMs=20").size());
  EXPECT_EQ(1u, trace_.Lines("kMaxAudioDelayMs=150").size());
  mnet_log_set_engine_trace(nullptr);

  EXPECT_EQ(0, mnwl(0, 3, 0xFFFF));
  EXPECT_EQ(3, webrtc::Trace::IdFilter());
  EXPECT_EQ(0xFFFFu, webrtc::Trace::LevelFilter());
  // -1 as first argument opens the filter to all ids, whatever the second says.
  EXPECT_EQ(0, mnwl(-1, 3, 78));
  EXPECT_EQ(webrtc::kTraceAllIds, webrtc::Trace::IdFilter());
  EXPECT_EQ(0, mnwd(webrtc::kTraceToCallback));
  EXPECT_EQ(static_cast<uint32_t>(webrtc::kTraceToCallback), webrtc::Trace::Destination());
  EXPECT_EQ(0, mnwt());

  // Library log lines come in at STATEINFO.
  EXPECT_EQ(0, mnwl(-1, -1, webrtc::kTraceAll));
  webrtc_trace_log_line("library line");
  // A null line has to be taken without a crash; the count of 1 is for the line before it.
  webrtc_trace_log_line(nullptr);
  EXPECT_EQ(1u, trace_.Lines("library line").size());
  // Takes the debug answer away again, so that a later test finds the debug mode off.
  webrtc_wrapper_startup(nullptr);
  mnet_log_set_engine_trace(nullptr);
}

}  // namespace mneng_wrapper_test
