// The guard's codec statistic: the record from the sorted reports, one
// answer per pass, the bounded wait for a connection that never reports,
// the print commands through the shell, and the media-collect reports.

#include <gtest/gtest.h>
#include <json/json.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "diag_fakes.h"
#include "log_internal.h"
#include "mtmsg/msgnames.h"
#include "mtrtcmp_fixture.h"
#include "structagent.pb.h"
#include "structbase.pb.h"
#include "webrtchelper.h"
#include "zur/log.h"
#include "zur/shell.h"

namespace mtrtcmptest {
namespace {

using mtrtcmp::WebRTCHelper;
using Values = mtrtcmp::StatsValues;

// ---------------------------------------------------------------- the record

struct DcLossCase {
  const char* lost;  // null: missing
  const char* received;
  uint32_t expectLose;
  // Lost packets as a whole percentage of those received, not of received plus lost: 400 lost with
  // 400 received gives 100, not 50.
  uint32_t expectRate;
};

// Each case goes in as an audio report and as a video report, so both decoder lists have to follow
// the same arithmetic.
TEST(DiagCodecRecord, LossRateIsTruncatedAndZeroWithoutPackets) {
  const DcLossCase cases[] = {
      {"3", "400", 3, 0},     // 0.75 truncated
      {"10", "400", 10, 2},   // 2.5 truncated
      {"400", "400", 400, 100},
      {"5", nullptr, 5, 0},   // packetsReceived missing
      {"5", "0", 5, 0},       // packetsReceived "0"
      {nullptr, "400", 0, 0}, // packetsLost missing
      {"-1", "400", 0, 0},    // a negative count does not wrap
  };
  for (const DcLossCase& c : cases) {
    Values v{{"mediaType", "audio"}, {"googTrackId", "a"}};
    // A null case leaves the key out of the report altogether, which is a different input from a
    // key that holds "0"; both have to end in rate 0.
    if (c.lost) v["packetsLost"] = c.lost;
    if (c.received) v["packetsReceived"] = c.received;
    WebRTCHelper::CodecStatisticInput in;
    in.mainReceiveAudio = {v};
    in.mainReceiveVideo = {v};
    mt::TAgentCodecStatistic record;
    WebRTCHelper::buildCodecStatistic(in, &record);
    const std::string what = std::string(c.lost ? c.lost : "-") + "/" + (c.received ? c.received : "-");
    // A size check that fails ends the test here, so element 0 is never read from an empty list.
    ASSERT_EQ(record.auddec_statics_size(), 1) << what;
    EXPECT_EQ(record.auddec_statics(0).pkts_lose(), c.expectLose) << what;
    EXPECT_EQ(record.auddec_statics(0).pkts_loserate(), c.expectRate) << what;
    ASSERT_EQ(record.pri_viddec_statics_size(), 1) << what;
    EXPECT_EQ(record.pri_viddec_statics(0).pkts_lose(), c.expectLose) << what;
    EXPECT_EQ(record.pri_viddec_statics(0).pkts_loserate(), c.expectRate) << what;
  }
}

// Encoder elements take frame rate and size from the capture settings of the input, decoder
// elements from the report itself. Bitrates come from a separate table for each video stream.
TEST(DiagCodecRecord, ElementsOfEveryStream) {
  WebRTCHelper::CodecStatisticInput in;
  in.mainSendAudio = {{{"mediaType", "audio"}}};
  in.mainSendVideo = {{{"mediaType", "video"}, {"googTrackId", "v0"}},   // tracked
                      {{"mediaType", "video"}, {"ssrc", "77"}},          // tracked under its SSRC
                      {{"mediaType", "video"}}};                         // no key: base values only
  // The table is looked up by track id, or by SSRC when the report has no track id: v0 finds 900
  // and 77 finds 300. The third report has neither key, so it finds nothing.
  in.mainSendVideoBitrates = std::map<std::string, uint32_t>{{"v0", 900}, {"77", 300}};
  // Unlike the keyless report of the main stream, which does have a table, this one still gets its
  // frame rate and size.
  in.secondSendVideo = {{{"mediaType", "video"}}};  // no table, no key: bitrate 0, the rest set
  in.mainReceiveVideo = {{{"mediaType", "video"},
                          {"googTrackId", "rv"},
                          {"googFrameRateDecoded", "25"},
                          {"googFrameWidthReceived", "640"},
                          {"googFrameHeightReceived", "360"}}};
  in.mainReceiveVideoBitrates = std::map<std::string, uint32_t>{{"rv", 512}};
  in.secondReceiveVideo = {{{"mediaType", "video"}, {"googTrackId", "ass"}}};
  in.maxFrameRate = 30;
  in.capturerWidth = 1280;
  in.capturerHeight = 720;
  in.secondStreamMaxFrameRate = 15;
  in.secondStreamCapturerWidth = 1920;
  in.secondStreamCapturerHeight = 1080;

  mt::TAgentCodecStatistic record;
  WebRTCHelper::buildCodecStatistic(in, &record);

  ASSERT_EQ(record.audenc_statics_size(), 1);
  // The report held nothing but its media type, so 64 and 12 are constants of the record and not
  // measured values.
  EXPECT_EQ(record.audenc_statics(0).bitrate(), 64u);
  EXPECT_EQ(record.audenc_statics(0).format(), 12u);
  EXPECT_TRUE(record.audenc_statics(0).enc_start());
  EXPECT_EQ(record.auddec_statics_size(), 0);

  ASSERT_EQ(record.pri_videnc_statics_size(), 3);
  EXPECT_EQ(record.pri_videnc_statics(0).bitrate(), 900u);
  EXPECT_EQ(record.pri_videnc_statics(0).framerate(), 30u);
  EXPECT_EQ(record.pri_videnc_statics(0).vid_width(), 1280u);
  EXPECT_EQ(record.pri_videnc_statics(0).vid_height(), 720u);
  EXPECT_TRUE(record.pri_videnc_statics(0).hw_enc_status());
  EXPECT_EQ(record.pri_videnc_statics(0).format(), 4u);
  EXPECT_EQ(record.pri_videnc_statics(1).bitrate(), 300u);
  const mt::TAgentVidEncStatistic& bare = record.pri_videnc_statics(2);
  // A bitrate that is present with value 0 is told apart from one that was never set. The reader
  // of the record sees 0 here, while the frame rate and the fields after it are absent.
  EXPECT_TRUE(bare.has_bitrate());
  EXPECT_EQ(bare.bitrate(), 0u);
  EXPECT_FALSE(bare.has_framerate());
  EXPECT_FALSE(bare.has_hw_enc_status());
  EXPECT_FALSE(bare.has_video_resource_exist());
  EXPECT_FALSE(bare.has_resolution());

  ASSERT_EQ(record.ass_videnc_statics_size(), 1);
  EXPECT_EQ(record.ass_videnc_statics(0).bitrate(), 0u);
  EXPECT_EQ(record.ass_videnc_statics(0).framerate(), 15u);
  EXPECT_EQ(record.ass_videnc_statics(0).vid_width(), 1920u);
  EXPECT_EQ(record.ass_videnc_statics(0).vid_height(), 1080u);

  ASSERT_EQ(record.pri_viddec_statics_size(), 1);
  const mt::TAgentVidDecStatistic& dec = record.pri_viddec_statics(0);
  EXPECT_EQ(dec.framerate(), 25u);
  EXPECT_EQ(dec.vid_width(), 640u);
  EXPECT_EQ(dec.vid_height(), 360u);
  EXPECT_EQ(dec.bitrate(), 512u);
  EXPECT_TRUE(dec.dec_start());
  EXPECT_TRUE(dec.hw_dec_status());
  EXPECT_EQ(dec.format(), 4u);
  ASSERT_EQ(record.ass_viddec_statics_size(), 1);
  EXPECT_EQ(record.ass_viddec_statics(0).bitrate(), 0u);  // no table
}

// A size of zero bytes is stricter than six empty lists: an optional field set to 0 would still be
// serialized and make the record longer.
TEST(DiagCodecRecord, EmptyInputGivesSixEmptyFields) {
  mt::TAgentCodecStatistic record;
  WebRTCHelper::buildCodecStatistic({}, &record);
  EXPECT_EQ(record.ByteSizeLong(), 0u);
}

// ---------------------------------------------------------------- passes on the bridge

// The bridge in a call with test connections in place of the library's,
// the guard (app 109) listening.
class DiagCodecPass : public BridgeTest {
 protected:
  // The call is connected before the test connections are installed, and the reports are filled in
  // before that too, so a pass finds complete data from the start. The tests below count on these
  // numbers: two sending streams, three receiving ones and one stale receive report.
  void SetUp() override {
    bridge_.SendCallConnected(2048);
    ASSERT_TRUE(bridge_.WaitCallConnected());
    engine_ = bridge_.Engine();
    ASSERT_TRUE(engine_);
    send_->AddSending("audio", "a0", "1");
    send_->AddSending("video", "v0", "0");
    send_->AddReport({{"mediaType", "audio"}, {"googTrackId", "a0"}, {"ssrc", "11"}});
    send_->AddReport({{"mediaType", "video"}, {"googTrackId", "v0"}, {"ssrc", "12"}});
    send_->AddReport({{"candidateType", "host"}});  // no media type: not a stream
    recv_->AddReceiving("audio", "ra", "0");
    recv_->AddReceiving("video", "rv", "1");
    recv_->AddReceiving("video", "ass", "2");
    recv_->AddReport({{"mediaType", "audio"}, {"googTrackId", "ra"}, {"packetsLost", "10"}, {"packetsReceived", "400"}});
    recv_->AddReport({{"mediaType", "video"},
                      {"googTrackId", "rv"},
                      {"packetsLost", "3"},
                      {"packetsReceived", "400"},
                      {"googFrameRateDecoded", "25"}});
    recv_->AddReport({{"mediaType", "video"}, {"googTrackId", "ass"}, {"googFrameRateDecoded", "5"}});
    recv_->AddReport({{"mediaType", "video"}, {"googTrackId", "gone"}});  // a track no longer received
    {
      // assistantTrackId is shared with the engine's threads and is written under midCondition.
      // With "ass" set here, the report of that track is sorted into the second stream instead of
      // the main video. The inner braces give the lock back before the connections are installed.
      std::lock_guard<std::mutex> lock(engine_->midCondition);
      engine_->assistantTrackId = "ass";
    }
    DiagInstallConnection(*engine_, mtrtcmp::EmPub, send_);
    DiagInstallConnection(*engine_, mtrtcmp::EmSub, recv_);
  }

  // Returns a copy, because the record belongs to the received message and that goes away with the
  // local event. No answer within kBridgeWait and an answer without a record body both come back
  // as nullopt.
  std::optional<mt::TAgentCodecStatistic> AwaitRecord() {
    auto e = guard_.Await(ev::Ev_MT_Agent_RtcCodecStatistic_Rsp, kBridgeWait);
    if (!e.Found()) return std::nullopt;
    const auto* record = e.Msg().GetBody<mt::TAgentCodecStatistic>(0);
    if (record == nullptr) return std::nullopt;
    return *record;
  }

  mtbustest::FakePeer guard_ = bridge_.Bus().Fake(109);
  std::shared_ptr<WebRTCHelper> engine_;
  // The engine gets the same objects, so a test can silence a connection, let it answer late or
  // count its requests while the engine uses it, and even after it was taken out of the engine.
  std::shared_ptr<DiagFakePeerConnection> send_ = std::make_shared<DiagFakePeerConnection>();
  std::shared_ptr<DiagFakePeerConnection> recv_ = std::make_shared<DiagFakePeerConnection>();
};

TEST_F(DiagCodecPass, RequestFromTheGuardIsAnsweredOnceWithEveryStream) {
  CMtMsg request;
  request.SetMsgId(ev::Ev_MT_Agent_RtcCodecStatistic_Req);
  guard_.Send(request);
  auto record = AwaitRecord();
  ASSERT_TRUE(record);
  EXPECT_EQ(record->audenc_statics_size(), 1);
  ASSERT_EQ(record->auddec_statics_size(), 1);
  EXPECT_EQ(record->auddec_statics(0).pkts_lose(), 10u);
  // 10 lost of 400 received is 2.5 percent, truncated to 2. The main video below has 3 of 400,
  // which is 0.75 and becomes 0.
  EXPECT_EQ(record->auddec_statics(0).pkts_loserate(), 2u);
  EXPECT_EQ(record->pri_videnc_statics_size(), 1);
  // The assistant track counts as the second stream, the stale track nowhere.
  ASSERT_EQ(record->pri_viddec_statics_size(), 1);
  EXPECT_EQ(record->pri_viddec_statics(0).framerate(), 25u);
  EXPECT_EQ(record->pri_viddec_statics(0).pkts_loserate(), 0u);
  ASSERT_EQ(record->ass_viddec_statics_size(), 1);
  EXPECT_EQ(record->ass_viddec_statics(0).framerate(), 5u);
  EXPECT_EQ(record->ass_videnc_statics_size(), 0);

  // Draining first gives work still queued the chance to post a second answer, so that ExpectNone
  // does not pass merely because it looked too early.
  DiagDrainQueues(*engine_);
  guard_.ExpectNone(ev::Ev_MT_Agent_RtcCodecStatistic_Rsp);
  EXPECT_EQ(send_->LegacyRequests(), 1);
  EXPECT_EQ(recv_->LegacyRequests(), 1);
}

TEST_F(DiagCodecPass, ConnectionThatNeverReportsIsAnsweredAfterTheWaitOnce) {
  // The scope has to exist before the request, so that the wait is started on the test's timers
  // and moves only with Advance.
  DiagTimersScope timers;
  recv_->SetSilent(true);
  engine_->requestCodecStatistic();
  DiagDrainQueues(*engine_);
  ASSERT_EQ(recv_->LegacyRequests(), 1);
  guard_.ExpectNone(ev::Ev_MT_Agent_RtcCodecStatistic_Rsp);  // still waiting for connection 1

  // Stops 10 ms short of the wait, where no answer may have been sent. The next step of 10 ms
  // reaches the limit exactly, which pins the length of the wait from both sides.
  timers->Advance(WebRTCHelper::kCodecStatisticWait - std::chrono::milliseconds(10));
  DiagDrainQueues(*engine_);
  guard_.ExpectNone(ev::Ev_MT_Agent_RtcCodecStatistic_Rsp);

  timers->Advance(std::chrono::milliseconds(10));
  auto record = AwaitRecord();
  ASSERT_TRUE(record) << "no answer after the wait";
  // The answer after the wait is a partial record: the sending lists are filled from the
  // connection that reported, and the receiving lists stay empty.
  EXPECT_EQ(record->audenc_statics_size(), 1);  // what connection 0 gave
  EXPECT_EQ(record->pri_videnc_statics_size(), 1);
  EXPECT_EQ(record->auddec_statics_size(), 0);
  EXPECT_EQ(record->pri_viddec_statics_size(), 0);

  // The late report answers nothing more.
  ASSERT_TRUE(recv_->AnswerLate());
  DiagDrainQueues(*engine_);
  guard_.ExpectNone(ev::Ev_MT_Agent_RtcCodecStatistic_Rsp);
  // The wait ran out and was not started again by the late report.
  EXPECT_EQ(timers->Active(), 0u);
}

TEST_F(DiagCodecPass, AnswerInTimeLeavesNoWaitBehind) {
  DiagTimersScope timers;
  engine_->requestCodecStatistic();
  ASSERT_TRUE(AwaitRecord());
  DiagDrainQueues(*engine_);
  // The last report has to cancel the wait. Advancing past its full length afterwards shows that
  // nothing fires for a pass that was already answered.
  EXPECT_EQ(timers->Active(), 0u);
  timers->Advance(WebRTCHelper::kCodecStatisticWait);
  DiagDrainQueues(*engine_);
  guard_.ExpectNone(ev::Ev_MT_Agent_RtcCodecStatistic_Rsp);
}

// The serial queue held until Release: what the test changes meanwhile
// happens between a request and its pass on the queue.
class DcHeldSerialQueue {
 public:
  // Occupies the queue with a task that blocks, so everything queued later lines up behind it. The
  // task captures the shared state and not this object, so it can still wake up properly after the
  // holder is destroyed.
  explicit DcHeldSerialQueue(WebRTCHelper& engine) {
    engine.serialQueue()->Async([state = state_] {
      std::unique_lock<std::mutex> lock(state->mu);
      // The limit of 20 seconds keeps the queue from being blocked for good if nobody releases it.
      // When Release came before the task started, the predicate is already true and the task does
      // not wait at all.
      state->cv.wait_for(lock, std::chrono::seconds(20), [&] { return state->released; });
    });
  }
  // A failed ASSERT leaves the test early, and the queue must be freed then as well. Calling
  // Release a second time changes nothing.
  ~DcHeldSerialQueue() { Release(); }
  void Release() {
    std::lock_guard<std::mutex> lock(state_->mu);
    // Set under the mutex, so the change cannot slip in between the task's check of the flag and
    // its going to sleep.
    state_->released = true;
    state_->cv.notify_all();
  }

 private:
  struct State {
    std::mutex mu;
    std::condition_variable cv;
    bool released = false;
  };
  // Owned by the holder and the queued task together; whichever ends last frees it.
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

// The connection is removed after the request but before the pass gets its turn. The pass has to
// count the connections it finds when it runs: a count taken at the request would be two, and the
// answer would come only after the wait.
TEST_F(DiagCodecPass, ConnectionGoneBeforeThePassRunsIsNotWaitedFor) {
  DiagTimersScope timers;
  DcHeldSerialQueue held(*engine_);
  engine_->requestCodecStatistic();
  DiagInstallConnection(*engine_, mtrtcmp::EmSub, nullptr);
  held.Release();
  // Answered by the one connection left, without the wait.
  auto record = AwaitRecord();
  ASSERT_TRUE(record) << "the pass waited for a connection that was gone";
  EXPECT_EQ(record->audenc_statics_size(), 1);
  EXPECT_EQ(record->auddec_statics_size(), 0);
  DiagDrainQueues(*engine_);
  // With every connection answered, no timer may be left running for the one that was removed.
  EXPECT_EQ(timers->Active(), 0u);
}

// The opposite change: one connection at the request, two when the pass runs. A count taken at the
// request would let the receive report alone complete the answer.
TEST_F(DiagCodecPass, ConnectionThatCameBeforeThePassRunsIsWaitedFor) {
  DiagTimersScope timers;
  DiagInstallConnection(*engine_, mtrtcmp::EmSub, nullptr);
  DcHeldSerialQueue held(*engine_);
  engine_->requestCodecStatistic();
  DiagInstallConnection(*engine_, mtrtcmp::EmSub, recv_);
  // The sending connection is silenced so that the order is certain: the receiving one reports
  // first, and the pass stays open until AnswerLate below.
  send_->SetSilent(true);
  held.Release();
  DiagDrainQueues(*engine_);
  // The connection that came is waited for as well: no answer on the other's
  // report alone.
  guard_.ExpectNone(ev::Ev_MT_Agent_RtcCodecStatistic_Rsp);
  ASSERT_TRUE(send_->AnswerLate());
  auto record = AwaitRecord();
  ASSERT_TRUE(record);
  EXPECT_EQ(record->audenc_statics_size(), 1);
  EXPECT_EQ(record->auddec_statics_size(), 1);
  EXPECT_EQ(record->pri_viddec_statics_size(), 1);
  DiagDrainQueues(*engine_);
  guard_.ExpectNone(ev::Ev_MT_Agent_RtcCodecStatistic_Rsp);
  // The connection that joined is asked by this pass once, not again when the late report
  // completes it.
  EXPECT_EQ(recv_->LegacyRequests(), 1);
}

// With nothing to wait for, no report will arrive to trigger the answer, so the pass has to send
// it itself. The guard still gets a message, with a record in which no field is set.
TEST_F(DiagCodecPass, WithoutConnectionsTheEmptyRecordGoesAtOnce) {
  DiagInstallConnection(*engine_, mtrtcmp::EmPub, nullptr);
  DiagInstallConnection(*engine_, mtrtcmp::EmSub, nullptr);
  engine_->requestCodecStatistic();
  auto record = AwaitRecord();
  ASSERT_TRUE(record);
  EXPECT_EQ(record->ByteSizeLong(), 0u);
}

// ---------------------------------------------------------------- print commands

std::mutex g_dcTelnetMu;
// Text printed since the last Take. It is global because the sink is a plain function pointer and
// has no object to write to; g_dcTelnetMu guards it.
std::string g_dcTelnet;

int DcTelnetSink(const char* text) {
  std::lock_guard<std::mutex> lock(g_dcTelnetMu);
  g_dcTelnet += text;
  return 1;
}

class DiagPrintCommands : public DiagCodecPass {
 protected:
  // The log is started only if an earlier test in this process has not done so already. The final
  // Take throws away what was printed up to then, so the first Shell call returns just its own
  // output.
  void SetUp() override {
    DiagCodecPass::SetUp();
    if (!ZurLogIsRunning()) {
      ASSERT_TRUE(LogSysInit());
    }
    zurlog::SetTelnetSink(&DcTelnetSink);
    Take();
  }
  void TearDown() override { zurlog::SetTelnetSink(nullptr); }

  // Flushes before taking the mutex, because the sink needs that same mutex to append the pending
  // text. The swap hands out the text and empties the buffer in one step.
  static std::string Take() {
    ZurLogFlush(2000);
    std::lock_guard<std::mutex> lock(g_dcTelnetMu);
    std::string out;
    out.swap(g_dcTelnet);
    return out;
  }
  // Runs a shell line as the shell does and waits for what it started.
  std::string Shell(const char* line) {
    int result = -1;
    EXPECT_EQ(ZurShellRunLine(line, &result), 0) << line;
    // A command may leave its printing to the engine's queues, so they are drained before the
    // output is collected; otherwise the text could turn up in the next call.
    DiagDrainQueues(*engine_);
    return Take();
  }
  // Counts overlapping matches too, since the search resumes one character after each hit: "aa" is
  // found twice in "aaa".
  static size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }
};

// The two commands differ in the stale track: mtrtcstats prints ra, rv and ass, which makes 3, and
// mtrtcallstats adds gone for 4. The candidate report has no media type and is left out of the
// sending count of 2 in both.
TEST_F(DiagPrintCommands, StatsPrintsCurrentTracksAllStatsEveryReport) {
  const std::string current = Shell("mtrtcstats");
  EXPECT_EQ(Count(current, "mainStreamSend :{"), 2u) << current;
  EXPECT_EQ(Count(current, "mainStreamReceive :{"), 3u) << current;
  EXPECT_EQ(Count(current, "googTrackId = gone;"), 0u) << current;
  EXPECT_EQ(Count(current, "candidateType"), 0u) << current;

  const std::string all = Shell("mtrtcallstats");
  EXPECT_EQ(Count(all, "mainStreamSend :{"), 2u) << all;
  EXPECT_EQ(Count(all, "mainStreamReceive :{"), 4u) << all;
  EXPECT_EQ(Count(all, "googTrackId = gone;"), 1u) << all;

  // A print pass neither answers the guard nor fills the arrays.
  guard_.ExpectNone(ev::Ev_MT_Agent_RtcCodecStatistic_Rsp);
  // The arrays are shared with the statistics passes and are read under statsCondition. The array
  // has to exist and be empty, although the pass just printed an audio report.
  std::lock_guard<std::mutex> lock(engine_->statsCondition);
  ASSERT_TRUE(engine_->mainStreamReceiveAudioStatisticArray);
  EXPECT_TRUE(engine_->mainStreamReceiveAudioStatisticArray->empty());
}

// The lines depend on their order. The first mtrtcmtlogstop sets a known state, and mtrtclogstart
// answers "already start" because that log is on until the stop after it.
TEST_F(DiagPrintCommands, HelpAndSwitchLines) {
  const std::string help = Shell("mtrtchelp");
  EXPECT_NE(help.find("mtrtcstats \n"), std::string::npos) << help;
  EXPECT_NE(help.find("mtrtcsavesendbufferstop \n"), std::string::npos) << help;
  EXPECT_NE(help.find("mtrtcndlogstart :save rtc log to ndlog,mtlog\n"), std::string::npos) << help;
  EXPECT_NE(help.find("mtrtcmtlogstop \n"), std::string::npos) << help;

  EXPECT_NE(Shell("mtrtcmtlogstop").find("mtrtcmtlogstop  success\n"), std::string::npos);
  EXPECT_FALSE(engine_->isSaveRtcLogToMtLog);
  EXPECT_NE(Shell("mtrtcmtlogstart").find("mtrtcmtlogstart  success\n"), std::string::npos);
  EXPECT_TRUE(engine_->isSaveRtcLogToMtLog);
  EXPECT_NE(Shell("mtrtcmtlogstop").find("mtrtcmtlogstop  success\n"), std::string::npos);
  EXPECT_FALSE(engine_->isSaveRtcLogToMtLog);
  EXPECT_NE(Shell("mtrtclogstart").find("mtrtclogstart already start\n"), std::string::npos);
  EXPECT_NE(Shell("mtrtclogstop").find("mtrtclogstop\n"), std::string::npos);
  EXPECT_FALSE(engine_->isStartRtcLog);
  EXPECT_NE(Shell("mtrtclogstart").find("mtrtclogstart success\n"), std::string::npos);
  EXPECT_TRUE(engine_->isStartRtcLog);
  EXPECT_EQ(Shell("mtrtcsavescreen"), "");  // nothing shared: nothing happens
  // The library of this build refuses the echo canceller's dump.
  EXPECT_NE(Shell("mtrtcstartaecdump").find("mtrtcstartaecdump fail\n"), std::string::npos);
  EXPECT_NE(Shell("mtrtcstopaecdump").find("mtrtcstopaecdump\n"), std::string::npos);
  EXPECT_NE(Shell("mtrtcnetcapturestop").find("mtrtcnetcapturestop\n"), std::string::npos);
}

// ---------------------------------------------------------------- media collect

struct DcCollectCase {
  // 0 collects the senders, 1 the receivers, 2 both.
  int32_t type;
  // kind/direction of every report, in the order they are asked for
  std::vector<std::string> expected;
};

// Adds nothing to the fixture; it only gives the media collection tests a suite name of their own.
class DiagMediaCollect : public DiagCodecPass {};

TEST_F(DiagMediaCollect, TypesChooseTheConnectionsAndKinds) {
  auto second = std::make_shared<DiagFakePeerConnection>();
  second->AddSending("video", "sv", "0");
  second->AddSending("audio", "sa", "1");
  DiagInstallConnection(*engine_, mtrtcmp::EmAssPub, second);
  auto secondRecv = std::make_shared<DiagFakePeerConnection>();
  secondRecv->AddReceiving("video", "x", "0");
  DiagInstallConnection(*engine_, mtrtcmp::EmAssSub, secondRecv);  // never collected
  const std::string json = R"({"RTCOutboundRTPVideoStream_1":{"type":"outbound-rtp","bytesSent":1200}})";
  for (auto& pc : {send_, recv_, second}) pc->SetReportJson(json, 1234567.9);
  guard_.Subscribe({ev::Ev_MT_WebRtcStatis_Ntf});
  bridge_.Bus().RunUntilIdle();

  // Type 0 gives two reports from the main sender and two from the second one, whose audio is also
  // labelled audio/send; that is why the label stands twice. Type 1 gives the three received
  // tracks, with the assistant track as dualvideo. Type 2 is the sum, 4 + 3 = 7.
  const DcCollectCase cases[] = {
      {0, {"audio/send", "video/send", "dualvideo/send", "audio/send"}},
      {1, {"audio/recv", "video/recv", "dualvideo/recv"}},
      {2, {"audio/send", "video/send", "audio/recv", "video/recv", "dualvideo/recv", "dualvideo/send", "audio/send"}},
  };
  for (const DcCollectCase& c : cases) {
    // The collection is run by hand, one pass for each case, so the number of reports does not
    // depend on a timer.
    engine_->mediaCollect(false, 0, c.type);
    engine_->statisticForMediaCollect();
    DiagDrainQueues(*engine_);
    // A multiset, because audio/send has to arrive twice for types 0 and 2 and a set would merge
    // the two. The comparison ignores the order of arrival.
    std::multiset<std::string> got;
    for (size_t i = 0; i < c.expected.size(); ++i) {
      auto e = guard_.Await(ev::Ev_MT_WebRtcStatis_Ntf, kBridgeWait);
      ASSERT_TRUE(e.Found()) << "type " << c.type << " report " << i;
      const auto* text = e.Msg().GetBody<mt::TString>(0);
      const auto* statis = e.Msg().GetBody<mt::TAgentWebRtcStatis>(1);
      ASSERT_TRUE(text && statis);
      Json::Value parsed;
      Json::CharReaderBuilder builder;
      std::string errors;
      std::istringstream in(text->value());
      EXPECT_TRUE(Json::parseFromStream(builder, in, &parsed, &errors)) << errors;
      // The connection reported 1234567.9; the fraction is cut off, not rounded up to 1234568.
      EXPECT_EQ(statis->timestamp(), 1234567u);
      EXPECT_FALSE(statis->has_mt_e164());
      EXPECT_FALSE(statis->has_conf_e164());
      got.insert(statis->mediatype() + "/" + statis->direct());
    }
    EXPECT_EQ(got, std::multiset<std::string>(c.expected.begin(), c.expected.end())) << "type " << c.type;
    DiagDrainQueues(*engine_);
    guard_.ExpectNone(ev::Ev_MT_WebRtcStatis_Ntf);
  }
  // The second receiving connection was installed all along, yet not even type 2 may ask it for a
  // report.
  EXPECT_TRUE(secondRecv->StandardRequests().empty());
}

// An empty text, a null kind and a null direction are each dropped. Only the fourth call gets
// through: "{}" is an empty object but not an empty text. Because it is sent last, a report from
// one of the first three would be noticed either as the wrong text or as an extra message.
TEST_F(DiagMediaCollect, EmptyJsonSendsNothing) {
  guard_.Subscribe({ev::Ev_MT_WebRtcStatis_Ntf});
  bridge_.Bus().RunUntilIdle();
  engine_->sendStatsForMediaCollect("", "audio", "send", 1);
  engine_->sendStatsForMediaCollect("{}", nullptr, "send", 1);
  engine_->sendStatsForMediaCollect("{}", "audio", nullptr, 1);
  engine_->sendStatsForMediaCollect("{}", "audio", "send", 1);
  auto e = guard_.Await(ev::Ev_MT_WebRtcStatis_Ntf, kBridgeWait);
  ASSERT_TRUE(e.Found());
  EXPECT_EQ(e.Msg().GetBody<mt::TString>(0)->value(), "{}");
  guard_.ExpectNone(ev::Ev_MT_WebRtcStatis_Ntf);
}

}  // namespace
}  // namespace mtrtcmptest
