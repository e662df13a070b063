// Case 1 of the end-to-end table.
#pragma once

#include "test/e2e_kit.h"

namespace e2e_test {

// The receiver's frames with the library's own word on each: a frame the
// jitter buffer let go before all its packets were in (the decoder is to
// conceal it) comes with `complete` 0. Fills the pair's Received as the
// kit's callback does, so the pair's waits and the paced sender work.
struct VideoFrameMarks {
  Received* got = nullptr;
  std::vector<bool> complete;  // one per frame of got->frames, under got->m
};

inline void on_marked_frame(mnet_frame_t* f, void* ctx) {
  auto* marks = static_cast<VideoFrameMarks*>(ctx);
  Received* r = marks->got;
  std::lock_guard<std::mutex> l(r->m);
  r->frames.emplace_back(f->data, f->data + f->data_size);
  r->count++;
  r->at.push_back(SteadyClock::now());
  marks->complete.push_back(f->complete != 0);
  r->cv.notify_all();
}

// The comparison of the kit with the frames told apart: `equal` frames are
// byte-equal to an input frame; `incomplete` ones are not and came marked
// incomplete; `corrupted` ones are not and came marked complete (wrong bytes
// passed off as a whole frame). Latency is taken over the equal frames.
struct MarkedVideoFigures {
  VideoFigures v;
  size_t incomplete = 0;
};

inline MarkedVideoFigures compare_marked(Pair& p, const VideoFrameMarks& marks, const VideoRun& run,
                                         const std::vector<Bytes>& stream) {
  MarkedVideoFigures m;
  m.v = compare(p, run, stream, &marks.complete, &m.incomplete);
  return m;
}

// Video on the engine path: an x264 720p stream at 30 fps, 5% loss in
// bursts of at most two packets, NACK on both sides and ALFEC.
inline void RunVideoCase() {
  const std::vector<Bytes> stream = mncore_stream_util::MakeH264Stream(1280, 720, 600, 30);
  ASSERT_EQ(stream.size(), 600u) << "x264 is needed";
  VideoFrameMarks marks;  // outlives the pair, whose receiver calls into it
  Pair p(20270102);
  ASSERT_NO_FATAL_FAILURE(p.Build(106, 128));
  marks.got = &p.got;
  ASSERT_EQ(mnet_set_recv_frame_cb(p.rx, on_marked_frame, &marks), 0);
  ASSERT_NO_FATAL_FAILURE(SetVideoLossAndRepairs(p));
  ASSERT_NO_FATAL_FAILURE(p.Start());

  // Each frame stamped when it is handed over. Stamped from the schedule
  // instead, a frame that the rig's own thread hands over late on a busy
  // machine reaches the receiver as a frame the network held back; the
  // jitter buffer takes the rig's late wake-up for network jitter and holds
  // every later frame that much longer.
  VideoRun run;
  run.stamp_at_hand_over = true;
  ReceiverHolds holds(p.rx, p.got);
  ASSERT_NO_FATAL_FAILURE(run.Send(p, stream, 106, 1280, 720));
  p.WaitFrames(stream.size(), std::chrono::seconds(5));
  holds.Stop();
  const MarkedVideoFigures m = compare_marked(p, marks, run, stream);
  const LatencyJudgement judged = judge_run_latency(holds, p, run, stream);
  const VideoFigures& v = m.v;
  const relay_ns::Counters a2b = p.relay.counters(relay_ns::kAtoB);
  mnet_recv_fec_status_t fs{};
  EXPECT_EQ(_mnet_get_recv_fec_state(p.rx, &fs), 0);
  const u32 rebuilt = fec_rebuilt(p.rx);
  std::printf("[e2e video] sent %zu delivered %zu equal %zu incomplete %zu corrupted %zu; relay dropped %llu of %llu "
              "(bursts %llu); resent %llu; fec started %u rebuilt %u; latency p50 %.1f p90 %.1f p99 %.1f ms\n",
              v.sent, v.delivered, v.equal, m.incomplete, v.corrupted, static_cast<unsigned long long>(a2b.dropped),
              static_cast<unsigned long long>(a2b.received), static_cast<unsigned long long>(a2b.burst_dropped),
              static_cast<unsigned long long>(p.resends.resent.load()), fs.started, rebuilt, v.p50_ms, v.p90_ms, v.p99_ms);
  print_latency_judgement("e2e video", judged, holds);
  EXPECT_EQ(v.corrupted, 0u);
  EXPECT_GE(v.equal * 100, v.sent * 99);
  EXPECT_GT(p.resends.resent.load(), 0u);
  EXPECT_GT(rebuilt, 0u);
  EXPECT_GT(a2b.dropped, a2b.received / 40);
  expect_latency_within_judgement(judged, v.p50_ms);
}

}  // namespace e2e_test
