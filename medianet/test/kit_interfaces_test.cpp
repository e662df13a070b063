#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "estimator_creator_fixture.h"
#include "kit/clock.h"
#include "kit/i420_video_frame.h"
#include "kit/remote_bitrate_estimator_factory.h"
#include "kit/vcm_process_timer.h"

namespace kit_interfaces_test {

TEST(KitProcessTimerTest, CountsDownFromTheLastRun) {
  webrtc::SimulatedClock clock(1000000);  // 1000 ms
  webrtc::VCMProcessTimer timer(1000, &clock);
  EXPECT_EQ(1000, timer.Period());
  EXPECT_EQ(1000, timer.TimeUntilProcess());
  clock.AdvanceTimeMilliseconds(400);
  EXPECT_EQ(600, timer.TimeUntilProcess());
  clock.AdvanceTimeMilliseconds(700);
  EXPECT_EQ(0, timer.TimeUntilProcess());  // overdue, never negative
  timer.Processed();
  EXPECT_EQ(1000, timer.TimeUntilProcess());
}

// The estimator lives with the bandwidth estimation; the creator here only
// records its arguments and hands back a token.
struct CreatorCall {
  int32_t engine_id = -1;
  int32_t group_id = -1;
  webrtc::Clock* clock = nullptr;
};
CreatorCall g_creator_call;

webrtc::RemoteBitrateEstimator* MakeEstimator(int32_t engine_id, int32_t group_id,
                                              webrtc::ReceiveBitrateObserver* /*observer*/, webrtc::Clock* clock) {
  g_creator_call = {engine_id, group_id, clock};
  return reinterpret_cast<webrtc::RemoteBitrateEstimator*>(&g_creator_call);
}

TEST(KitEstimatorFactoryTest, CreatesThroughTheInstalledCreator) {
  // Starts from no creator (a video engine made earlier in the process
  // installs its own) and puts back what was installed.
  mnettest::EstimatorCreatorRestore restore;
  webrtc::SingleStreamEstimatorFactory::SetCreator(nullptr);
  webrtc::SingleStreamEstimatorFactory factory;
  webrtc::SimulatedClock clock(0);
  EXPECT_EQ(nullptr, factory.Create(0, 3, nullptr, &clock));
  webrtc::SingleStreamEstimatorFactory::SetCreator(MakeEstimator);
  const webrtc::RemoteBitrateEstimatorFactory& base = factory;
  webrtc::RemoteBitrateEstimator* estimator = base.Create(0, 3, nullptr, &clock);
  webrtc::SingleStreamEstimatorFactory::SetCreator(nullptr);
  EXPECT_EQ(reinterpret_cast<webrtc::RemoteBitrateEstimator*>(&g_creator_call), estimator);
  EXPECT_EQ(0, g_creator_call.engine_id);
  EXPECT_EQ(3, g_creator_call.group_id);
  EXPECT_EQ(&clock, g_creator_call.clock);
  EXPECT_EQ(nullptr, factory.Create(0, 4, nullptr, &clock));  // removed again
}

TEST(KitI420VideoFrameTest, CreateAndCopy) {
  const int width = 5, height = 3;  // odd sizes: chroma planes of 3 x 2
  std::vector<uint8_t> y(6 * 3), u(3 * 2), v(3 * 2);
  for (size_t i = 0; i < y.size(); ++i) y[i] = static_cast<uint8_t>(i);
  for (size_t i = 0; i < u.size(); ++i) u[i] = static_cast<uint8_t>(100 + i), v[i] = static_cast<uint8_t>(200 + i);
  webrtc::I420VideoFrame frame;
  EXPECT_TRUE(frame.IsZeroSize());
  ASSERT_EQ(0, frame.CreateFrame(static_cast<int>(y.size()), y.data(), static_cast<int>(u.size()), u.data(),
                                 static_cast<int>(v.size()), v.data(), width, height, 6, 3, 3));
  frame.set_timestamp(90000);
  frame.set_render_time_ms(1234);

  webrtc::I420VideoFrame copy;
  ASSERT_EQ(0, copy.CopyFrame(frame));
  frame.buffer(webrtc::kYPlane)[0] = 0xEE;  // the copy owns its bytes
  EXPECT_EQ(0, copy.buffer(webrtc::kYPlane)[0]);
  EXPECT_EQ(17, copy.buffer(webrtc::kYPlane)[17]);
  EXPECT_EQ(205, copy.buffer(webrtc::kVPlane)[5]);
  EXPECT_EQ(width, copy.width());
  EXPECT_EQ(height, copy.height());
  EXPECT_EQ(6, copy.stride(webrtc::kYPlane));
  EXPECT_EQ(3, copy.stride(webrtc::kUPlane));
  EXPECT_EQ(18, copy.allocated_size(webrtc::kYPlane));
  EXPECT_EQ(90000u, copy.timestamp());
  EXPECT_EQ(1234, copy.render_time_ms());

  webrtc::I420VideoFrame constructed(copy);
  EXPECT_EQ(205, constructed.buffer(webrtc::kVPlane)[5]);
}

TEST(KitI420VideoFrameTest, RefusesBadLayouts) {
  webrtc::I420VideoFrame frame;
  EXPECT_EQ(-1, frame.CreateEmptyFrame(0, 10, 16, 8, 8));
  EXPECT_EQ(-1, frame.CreateEmptyFrame(16, 16, 15, 8, 8));  // stride below the width
  EXPECT_EQ(-1, frame.CreateEmptyFrame(16, 16, 16, 7, 8));
  ASSERT_EQ(0, frame.CreateEmptyFrame(16, 16, 16, 8, 8));
  EXPECT_EQ(256, frame.allocated_size(webrtc::kYPlane));
  EXPECT_EQ(64, frame.allocated_size(webrtc::kUPlane));

  const uint8_t plane[128] = {};
  // A Y plane one byte short of its last row is refused.
  EXPECT_EQ(-1, frame.CreateFrame(16 * 7 + 15, plane, 32, plane, 32, plane, 16, 8, 16, 8, 8));
  EXPECT_EQ(-1, frame.CreateFrame(64, nullptr, 32, plane, 32, plane, 8, 8, 8, 4, 4));
  ASSERT_EQ(0, frame.CreateFrame(64, plane, 16, plane, 16, plane, 8, 8, 8, 4, 4));
  EXPECT_EQ(nullptr, frame.buffer(webrtc::kNumOfPlanes));
  EXPECT_EQ(-1, frame.stride(webrtc::kNumOfPlanes));
}

}  // namespace kit_interfaces_test
