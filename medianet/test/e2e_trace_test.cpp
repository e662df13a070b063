// The engine's trace through normal runs of the end-to-end pairs: nothing
// at error level when a video pair meets loss, resends and repairs (the
// decoder rebuilds packets) nor when an audio pair sets up its receiver
// (speech, RED and comfort noise registered for receiving), but for the
// notices the engine gives at that level by design: the receiver learning
// or changing the sender's SSRC, the peer tagging its retransmissions and
// a new peak of NAL units in a frame.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kit/trace.h"
#include "test/e2e_kit.h"

namespace e2e_trace_test {

using e2e_test::Bytes;
using e2e_test::Pair;
using e2e_test::SteadyClock;

// The lines at error level the engine traces while this lives, taken from
// the trace's callback with the level filter left as the library sets it.
// A voice channel traces its construction and destruction at error level
// ("MnetVoc()", "~MnetVoc()"): those are counted apart.
class ErrorLines : public webrtc::TraceCallback {
 public:
  ErrorLines() {
    webrtc::Trace::CreateTrace();
    EXPECT_NE(webrtc::Trace::LevelFilter() & webrtc::kTraceError, 0u);
    EXPECT_EQ(webrtc::Trace::SetTraceCallback(this), 0);
  }
  ~ErrorLines() override {
    webrtc::Trace::SetTraceCallback(nullptr);
    webrtc::Trace::ReturnTrace();
  }
  void Print(webrtc::TraceLevel level, const char* message, int length) override {
    if (level != webrtc::kTraceError) return;
    const std::string line(message, static_cast<size_t>(length));
    for (const char* notice : {"old ssrc:", "JB Peer: RTX packet is tagged", "NALU peak - "}) {
      if (line.find(notice) != std::string::npos) return;
    }
    std::lock_guard<std::mutex> l(m_);
    if (EndsWith(line, " ~MnetVoc()"))
      ++voice_destroyed_;
    else if (EndsWith(line, " MnetVoc()"))
      ++voice_made_;
    else
      lines_.push_back(line);
  }
  size_t VoiceMade() const {
    std::lock_guard<std::mutex> l(m_);
    return voice_made_;
  }
  size_t VoiceDestroyed() const {
    std::lock_guard<std::mutex> l(m_);
    return voice_destroyed_;
  }
  size_t Count() const {
    std::lock_guard<std::mutex> l(m_);
    return lines_.size();
  }
  std::string Text() const {
    std::lock_guard<std::mutex> l(m_);
    std::string t;
    for (const std::string& s : lines_) t += s + "\n";
    return t;
  }

 private:
  static bool EndsWith(const std::string& s, const char* tail) {
    const size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
  }
  mutable std::mutex m_;
  std::vector<std::string> lines_;
  size_t voice_made_ = 0;
  size_t voice_destroyed_ = 0;
};

}  // namespace e2e_trace_test

// The video pair of the end-to-end table (x264 720p, 5% loss in bursts of
// at most two, NACK on both sides, ALFEC), for five seconds.
TEST(E2eTrace, AVideoPairThroughLossWritesNoErrorLine) {
  using namespace e2e_trace_test;
  const std::vector<Bytes> stream = mncore_stream_util::MakeH264Stream(1280, 720, 150, 30);
  ASSERT_EQ(stream.size(), 150u) << "x264 is needed";
  ErrorLines errors;
  {
    Pair p(20270103);
    ASSERT_NO_FATAL_FAILURE(p.Build(106, 128));
    ASSERT_NO_FATAL_FAILURE(e2e_test::SetVideoLossAndRepairs(p));
    ASSERT_NO_FATAL_FAILURE(p.Start());
    e2e_test::VideoRun run;
    ASSERT_NO_FATAL_FAILURE(run.Send(p, stream, 106, 1280, 720));
    EXPECT_TRUE(p.WaitFrames(stream.size() - 1, std::chrono::seconds(10)));
    // The run went through the paths that traced at error level before.
    EXPECT_GT(p.resends.resent.load(), 0u);
    EXPECT_GT(e2e_test::fec_rebuilt(p.rx), 0u);
  }
  EXPECT_EQ(errors.Count(), 0u) << errors.Text();
}

// The audio pair of the end-to-end table (payload 120), one second of
// 20 ms payloads.
TEST(E2eTrace, AnAudioPairWritesNoErrorLine) {
  using namespace e2e_trace_test;
  ErrorLines errors;
  {
    Pair p(20270104);
    ASSERT_NO_FATAL_FAILURE(p.Build(120, MNET_PTYPE_NONE));
    ASSERT_NO_FATAL_FAILURE(p.Start());
    const u64 start_ms = mnet_time_us() / 1000 + 1;
    const auto t0 = SteadyClock::now();
    for (u32 n = 0; n < 50; n++) {
      std::this_thread::sleep_until(t0 + std::chrono::milliseconds(20 * n));
      mnet_frame_t* f = mnet_get_frame(&mnet_shared_frame_pool, 60);
      ASSERT_NE(f, nullptr);
      std::memset(f->data, static_cast<int>(n), 60);
      f->data_size = 60;
      f->media_type = 120;
      f->capture_ts = n * 960;
      f->capture_ms = start_ms + n * 20;
      EXPECT_EQ(mnet_send_frame(p.tx, f), 0) << n;
      mnet_put_frame(f);
    }
    EXPECT_TRUE(p.WaitFrames(25, std::chrono::seconds(10)));
    EXPECT_GE(errors.VoiceMade(), 2u);  // a sending and a receiving channel
  }
  EXPECT_EQ(errors.Count(), 0u) << errors.Text();
  EXPECT_EQ(errors.VoiceDestroyed(), errors.VoiceMade());
}
