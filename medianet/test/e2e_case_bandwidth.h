// Case 2 of the end-to-end table.
#pragma once

#include "test/e2e_kit.h"

namespace e2e_test {

inline void RunBandwidthCase() {
  const std::vector<Bytes> stream = mncore_stream_util::MakeH264Stream(640, 360, 90, 30);
  ASSERT_EQ(stream.size(), 90u) << "x264 is needed";
  const int factor = 10;
  FastEngineClock fast(factor);
  Pair p(20270103);
  ASSERT_NO_FATAL_FAILURE(p.Build(106, 128));
  BitrateLog log;
  // The start bitrate is the ceiling of every target: the encoder runs
  // below it (4 Mbit/s), so a trial has room to step up.
  constexpr u32 kEncoderBitrate = 4000000u;
  mnet_bwe_cfg_t bwe{8000000u, 100000u, 6000000u, 0u, 1u, &log, on_bitrate};
  ASSERT_EQ(mnet_set_send_bwe(p.tx, TRUE, &bwe), 0);
  ASSERT_EQ(mnet_set_recv_bwe(p.rx, TRUE), 0);
  ASSERT_NO_FATAL_FAILURE(p.Start());
  // The encoder's bitrate, which a trial steps up from.
  ASSERT_EQ(mnet_set_send_bwe_bitrate(p.tx, kEncoderBitrate), 0);
  const u64 start_ms = mnet_time_us() / 1000 + 1;
  size_t sent = 0;
  // Sends frames for `engine_seconds` of the engine's clock.
  auto send_for = [&](double engine_seconds) {
    const auto t0 = SteadyClock::now();
    for (size_t k = 0; fast.EngineSeconds(SteadyClock::now() - t0) < engine_seconds; k++, sent++) {
      std::this_thread::sleep_until(t0 + std::chrono::microseconds(33333 * k));
      const Bytes& au = stream[sent % stream.size()];
      mnet_frame_t* f = mnet_get_frame(&mnet_shared_frame_pool, static_cast<s32>(au.size()));
      ASSERT_NE(f, nullptr);
      std::memcpy(f->data, au.data(), au.size());
      f->data_size = static_cast<u32>(au.size());
      f->media_type = 106;
      f->capture_ts = static_cast<u32>(sent * 3000);
      f->capture_ms = start_ms + sent * 33;
      f->key_frame = sent % stream.size() == 0 ? 1 : 0;
      f->complete = 1;
      f->width = 640;
      f->height = 360;
      EXPECT_EQ(mnet_send_frame(p.tx, f), 0) << sent;
      mnet_put_frame(f);
    }
  };
  // The application's view: the bitrates its callback was told, with the
  // engine's seconds at which they came.
  auto rates_since = [&](size_t from) {
    std::lock_guard<std::mutex> l(log.m);
    std::vector<u32> r;
    for (size_t i = from; i < log.points.size(); i++) r.push_back(log.points[i].second);
    return r;
  };
  auto count = [&] {
    std::lock_guard<std::mutex> l(log.m);
    return log.points.size();
  };
  relay_ns::Impairment lossy{};
  lossy.loss = 0.15;
  // Clean, then lossy for longer than the state machine's hold of high
  // loss, then clean for longer than its wait before a trial and the
  // trial's confirmation.
  ASSERT_NO_FATAL_FAILURE(send_for(10));
  const size_t at_loss = count();
  p.relay.Configure(relay_ns::kAtoB, lossy);
  ASSERT_NO_FATAL_FAILURE(send_for(35));
  const std::vector<u32> during = rates_since(at_loss);
  const size_t at_clean = count();
  p.relay.Configure(relay_ns::kAtoB, relay_ns::Impairment{});
  ASSERT_NO_FATAL_FAILURE(send_for(110));
  const std::vector<u32> after = rates_since(at_clean);
  std::string trace;
  {
    std::lock_guard<std::mutex> l(log.m);
    for (auto& [t, r] : log.points) {
      trace += " " + std::to_string(static_cast<int>(t * factor)) + "s:" + std::to_string(r / 1000);
    }
  }
  const relay_ns::Counters a2b = p.relay.counters(relay_ns::kAtoB);
  std::printf("[e2e bwe] relay dropped %llu of %llu; bitrate callbacks (engine s: kbit/s)%s\n",
              static_cast<unsigned long long>(a2b.dropped), static_cast<unsigned long long>(a2b.received),
              trace.c_str());
  ASSERT_FALSE(during.empty()) << "no bitrate decision under 15% loss";
  const u32 lowest = *std::min_element(during.begin(), during.end());
  EXPECT_LT(lowest, kEncoderBitrate) << "the loss lowered the bitrate";
  ASSERT_FALSE(after.empty()) << "no bitrate callback once the loss ended";
  EXPECT_GT(*std::max_element(after.begin(), after.end()), lowest) << "the bitrate rose again";
  for (u32 r : after) EXPECT_LE(r, bwe.start) << "never past the start bitrate";
}

}  // namespace e2e_test
