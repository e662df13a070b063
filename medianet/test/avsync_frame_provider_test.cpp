// The frame provider: consumers registered once and in order, the frame
// itself to a single consumer and a fresh copy to each of several, the
// frame delay passed on, the largest preferred format, and the goodbye to
// the consumers still registered when the provider goes.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "test/rtpbase_trace_capture.h"
#include "video_engine/vie_frame_provider_base.h"

namespace avsync_frame_provider_test {

using webrtc::I420VideoFrame;

class TestProvider : public webrtc::VieFrameProvider {
 public:
  TestProvider(int32_t id, int32_t engine_id) : VieFrameProvider(id, engine_id) {}
  int changes = 0;

 protected:
  void CallbacksChanged() override { ++changes; }
};

class Consumer : public webrtc::VieFrameCallback {
 public:
  Consumer(int32_t width = 0, int32_t height = 0, int32_t rate = 0, int32_t answer = 0)
      : width_(width), height_(height), rate_(rate), answer_(answer) {}
  ~Consumer() override = default;

  // A new consumer hears of the delay outside the provider's lock, so it
  // may be told on two threads at once: it guards itself.
  void OnFrame(int32_t provider_id, I420VideoFrame* frame, int32_t num_csrcs, const uint32_t* csrcs) override {
    std::lock_guard<std::mutex> lock(mutex_);
    last_provider = provider_id;
    frames.push_back(frame);
    first_bytes.push_back(frame->buffer(webrtc::kYPlane)[0]);
    timestamps.push_back(frame->timestamp());
    csrc_counts.push_back(num_csrcs);
    if (num_csrcs > 0) first_csrc = csrcs[0];
    // Scribble on what it got: the next consumer must not see it.
    frame->buffer(webrtc::kYPlane)[0] = 0xEE;
    frame->set_timestamp(0);
  }
  void OnDelayChanged(int32_t provider_id, int32_t frame_delay) override {
    std::lock_guard<std::mutex> lock(mutex_);
    last_provider = provider_id;
    delays.push_back(frame_delay);
  }
  int32_t QueryPreferredFormat(int32_t* width, int32_t* height, int32_t* frame_rate) override {
    *width = width_;
    *height = height_;
    *frame_rate = rate_;
    return answer_;
  }
  void OnProviderGone(int32_t provider_id) override { gone.push_back(provider_id); }

  int32_t last_provider = -1;
  std::vector<I420VideoFrame*> frames;
  std::vector<uint8_t> first_bytes;
  std::vector<uint32_t> timestamps;
  std::vector<int32_t> csrc_counts;
  uint32_t first_csrc = 0;
  std::vector<int32_t> delays;
  std::vector<int32_t> gone;

 private:
  std::mutex mutex_;
  int32_t width_, height_, rate_, answer_;
};

I420VideoFrame MakeFrame(uint8_t fill, uint32_t timestamp) {
  I420VideoFrame frame;
  EXPECT_EQ(0, frame.CreateEmptyFrame(16, 8, 16, 8, 8));
  std::memset(frame.buffer(webrtc::kYPlane), fill, static_cast<size_t>(frame.allocated_size(webrtc::kYPlane)));
  frame.set_timestamp(timestamp);
  frame.set_render_time_ms(1234);
  return frame;
}

TEST(AvsyncFrameProvider, RegistrationTellsTheDelayAndTheSource) {
  rtpbase_trace::TraceCapture trace;
  TestProvider provider(5, 1);
  provider.UpdateFrameDelay(40);
  EXPECT_EQ(40, provider.FrameDelay());
  Consumer a, b;
  EXPECT_EQ(0, provider.RegisterFrameCallback(0, &a));
  EXPECT_EQ(std::vector<int32_t>{40}, a.delays);
  EXPECT_EQ(5, a.last_provider);
  EXPECT_EQ(1, provider.changes);
  EXPECT_EQ(0, provider.RegisterFrameCallback(0, &b));
  EXPECT_EQ(2, provider.CallbackCount());
  EXPECT_TRUE(provider.IsFrameCallbackRegistered(&a));

  provider.UpdateFrameDelay(25);
  EXPECT_EQ((std::vector<int32_t>{40, 25}), a.delays);
  EXPECT_EQ((std::vector<int32_t>{40, 25}), b.delays);

  Consumer stranger;
  EXPECT_EQ(-1, provider.DeregisterFrameCallback(&stranger));
  EXPECT_EQ(2, provider.changes);  // not told
  EXPECT_EQ(1, trace.Count(" not found", webrtc::kTraceWarning));
  EXPECT_EQ(0, provider.DeregisterFrameCallback(&a));
  EXPECT_EQ(3, provider.changes);
  EXPECT_FALSE(provider.IsFrameCallbackRegistered(&a));
  EXPECT_EQ(1, provider.CallbackCount());
  EXPECT_EQ(1, trace.Count(" deregistered", webrtc::kTraceDebugInfo));
  // Trace id: engine 1 in the upper half, provider 5 in the lower.
  EXPECT_TRUE(trace.Has(" 1:5 ")) << trace.All();
  EXPECT_EQ(2, trace.Count("RegisterFrameCallback(0x", webrtc::kTraceDebugInfo));
  EXPECT_EQ(0, provider.DeregisterFrameCallback(&b));
  EXPECT_EQ(0, trace.CountLevel(webrtc::kTraceError));
}

TEST(AvsyncFrameProvider, FramesFanOut) {
  TestProvider provider(7, 0);
  I420VideoFrame frame = MakeFrame(0x42, 9000);
  const uint32_t csrcs[] = {0xCAFE, 0xBEEF};
  provider.DistributeFrame(&frame);  // nobody: nothing

  Consumer a, b, c;
  provider.RegisterFrameCallback(0, &a);
  provider.DistributeFrame(&frame, 2, csrcs);
  ASSERT_EQ(1u, a.frames.size());
  EXPECT_EQ(&frame, a.frames[0]);  // the very frame, no copy
  EXPECT_EQ(2, a.csrc_counts[0]);
  EXPECT_EQ(0xCAFEu, a.first_csrc);
  EXPECT_EQ(0xEE, frame.buffer(webrtc::kYPlane)[0]);  // a single consumer may change it

  frame = MakeFrame(0x42, 9000);
  provider.RegisterFrameCallback(0, &b);
  provider.RegisterFrameCallback(0, &c);
  for (int round = 0; round < 2; ++round) {
    provider.DistributeFrame(&frame);
  }
  // Each consumer got the spare frame, each time freshly copied from the
  // caller's, whatever the consumer before did to it.
  for (Consumer* consumer : {&a, &b, &c}) {
    ASSERT_EQ(consumer == &a ? 3u : 2u, consumer->frames.size());
    for (size_t i = consumer == &a ? 1 : 0; i < consumer->frames.size(); ++i) {
      EXPECT_NE(&frame, consumer->frames[i]);
      EXPECT_EQ(b.frames[0], consumer->frames[i]);  // one spare frame, reused
      EXPECT_EQ(0x42, consumer->first_bytes[i]);
      EXPECT_EQ(9000u, consumer->timestamps[i]);
    }
  }
  EXPECT_EQ(0x42, frame.buffer(webrtc::kYPlane)[0]);  // the caller's frame is untouched
  EXPECT_EQ(1234, b.frames[0]->render_time_ms());
  for (Consumer* consumer : {&a, &b, &c}) provider.DeregisterFrameCallback(consumer);
}

TEST(AvsyncFrameProvider, PreferredFormatIsTheLargestAnswer) {
  TestProvider provider(1, 0);
  int32_t w = -1, h = -1, fr = -1;
  EXPECT_EQ(0, provider.CollectPreferredFormat(&w, &h, &fr));
  EXPECT_EQ(0, w);
  EXPECT_EQ(0, h);
  EXPECT_EQ(0, fr);
  Consumer vga(640, 480, 30), hd(1280, 720, 15), refuses(1920, 1080, 60, -1);
  for (Consumer* consumer : {&vga, &hd, &refuses}) provider.RegisterFrameCallback(0, consumer);
  EXPECT_EQ(0, provider.CollectPreferredFormat(&w, &h, &fr));
  EXPECT_EQ(1280, w);
  EXPECT_EQ(720, h);
  EXPECT_EQ(30, fr);
  for (Consumer* consumer : {&vga, &hd, &refuses}) provider.DeregisterFrameCallback(consumer);
}

TEST(AvsyncFrameProvider, ConsumersLearnThatTheProviderIsGone) {
  rtpbase_trace::TraceCapture trace;
  Consumer a, b, left;
  {
    TestProvider provider(9, 2);
    provider.RegisterFrameCallback(0, &a);
    provider.RegisterFrameCallback(0, &left);
    provider.RegisterFrameCallback(0, &b);
    provider.DeregisterFrameCallback(&left);
  }
  EXPECT_EQ(std::vector<int32_t>{9}, a.gone);
  EXPECT_EQ(std::vector<int32_t>{9}, b.gone);
  EXPECT_TRUE(left.gone.empty());
  EXPECT_EQ(1, trace.Count("FrameCallbacks still exist when Provider deleted 2", webrtc::kTraceWarning));

  {
    TestProvider empty(3, 2);
  }
  // Provider -1 counts as the engine's own (0xFFFF).
  {
    TestProvider engine_wide(-1, 2);
    Consumer c;
    engine_wide.RegisterFrameCallback(0, &c);
    engine_wide.DeregisterFrameCallback(&c);
  }
  EXPECT_TRUE(trace.Has(" 2:65535 ")) << trace.All();
  EXPECT_EQ(1, trace.Count("FrameCallbacks still exist"));
}

// The source delivers and moves its delay on its thread while another reads
// the delay and a consumer comes and goes.
TEST(AvsyncFrameProvider, DeliveryDelayAndRegistrationFromSeveralThreads) {
  TestProvider provider(2, 0);
  Consumer steady;
  provider.RegisterFrameCallback(0, &steady);
  std::atomic<bool> done{false};
  std::thread source([&] {
    I420VideoFrame frame = MakeFrame(0x10, 1);
    for (int i = 0; i < 300; ++i) {
      provider.UpdateFrameDelay(i);
      provider.DistributeFrame(&frame);
    }
    done = true;
  });
  int32_t largest = 0;
  while (!done.load()) {
    largest = std::max(largest, provider.FrameDelay());
    Consumer passing;
    provider.RegisterFrameCallback(0, &passing);
    provider.DeregisterFrameCallback(&passing);
  }
  source.join();
  EXPECT_LE(largest, 299);
  EXPECT_EQ(299, provider.FrameDelay());
  EXPECT_EQ(300u, steady.frames.size());
  provider.DeregisterFrameCallback(&steady);
}

}  // namespace avsync_frame_provider_test
