// The video pair of the end-to-end table on a clean path: the relay loses,
// delays and reorders nothing. With NACK on both sides the receiver then
// requests nothing: the only packets the sender sends again are the answers
// to the round-trip probe (it asks once a second for a packet that arrived,
// to time the answer), and the playout delay holds no retry rounds.

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "mnet_engine/mnet_vie.h"
#include "test/e2e_kit.h"

namespace e2e_clean_path_test {

using e2e_test::Bytes;
using e2e_test::Pair;

TEST(E2eCleanPath, VideoWithNackOnACleanPathRequestsNothingAndHoldsNoRetryRounds) {
  const std::vector<Bytes> stream = mncore_stream_util::MakeH264Stream(640, 360, 90, 30);
  ASSERT_EQ(stream.size(), 90u) << "x264 is needed";
  Pair p(20270104);
  ASSERT_NO_FATAL_FAILURE(p.Build(106, 128));
  ASSERT_EQ(mnet_set_send_nack(p.tx, TRUE, 0), 0);
  ASSERT_EQ(mnet_set_recv_nack(p.rx, TRUE, 0), 0);
  ASSERT_NO_FATAL_FAILURE(p.Start());

  e2e_test::VideoRun run;
  run.stamp_at_hand_over = true;
  ASSERT_NO_FATAL_FAILURE(run.Send(p, stream, 106, 640, 360));
  p.WaitFrames(stream.size(), std::chrono::seconds(5));
  const e2e_test::VideoFigures v = e2e_test::compare(p, run, stream);
  EXPECT_EQ(v.equal, stream.size());

  const u64 resent = p.resends.resent.load();
  const u32 probes = testing_e2e_pair::probe_requests(p.rx);
  EXPECT_GT(probes, 0u) << "the probe times the round trip";
  EXPECT_LE(resent, probes) << "every resend answers a probe: none repairs a loss";

  webrtc::MnetVic* ch = mnet_get_video_channel(static_cast<s32>(p.rx));
  ASSERT_NE(ch, nullptr);
  webrtc::JitterBuffer* jb = ch->GetJitterBuffer();
  EXPECT_EQ(jb->NackMode(), 0) << "NACK is on";
  EXPECT_FALSE(jb->RtxAllowanceOn()) << "the NACK list requested a number on a clean path";
  mnet_put_video_channel(static_cast<s32>(p.rx));
}

}  // namespace e2e_clean_path_test
