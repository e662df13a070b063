// Case 4 of the end-to-end table.
#pragma once

#include <cstring>
#include <string>

#include "source/media/mnet_media.h"
#include "source/media/zrt_impl/zrt_frame.h"
#include "source/media/zrt_impl/zrt_net_media.h"
#include "source/media/zrt_impl/zrt_receiver.h"
#include "source/media/zrt_impl/zrt_rs_fec.h"
#include "source/media/zrt_impl/zrt_rtp_session.h"
#include "test/e2e_kit.h"
#include "test/legacy_stream_util.h"

namespace e2e_test {

// What the receiving legacy media repaired: groups of the XOR FEC and
// packets rebuilt by the RS filter. Read under the media's lock, which its
// packet intake holds.
struct LegacyRepairs {
  u32 xor_repaired = 0;
  u32 rs_repaired = 0;
};

inline LegacyRepairs legacy_repairs(MNET_HANDLE rx) {
  LegacyRepairs r;
  mnet_entry_t* e = mnet_get_entry(rx);
  if (!e) return r;
  mnet_entry_rdlock(e);
  mnet_media_t* m = e->recv_media;
  if (m != nullptr) {
    mnet_os_rwlock_wrlock(m->lock);
    auto* ins = static_cast<zrt_media_ins_t*>(m->impl_data);
    if (m->ops.create_instance == zrt_media_create_instance && ins != nullptr && ins->receiver != nullptr) {
      zrt::TRcvStatistics st{};
      if (ins->receiver->GetStatistics(&st) == 0) r.xor_repaired = st.m_dwFecRecoverOkNum;
      zrt::CZrtRtp* rtp = ins->receiver->GetRtp();
      if (rtp != nullptr && rtp->m_pCRsRcvFec != nullptr) r.rs_repaired = rtp->m_pCRsRcvFec->m_dwRecovered;
    }
    mnet_os_rwlock_unlock(m->lock);
  }
  mnet_entry_unlock(e);
  mnet_put_entry(e);
  return r;
}

// One legacy stream through a pair of handles: `pics` are what must come
// out at B, `wire` what the application hands A's handle for each.
struct LegacyFigures {
  VideoFigures v;
  relay_ns::Counters a2b;
  u64 resent = 0;
  LegacyRepairs fixed;
};

// The XOR FEC sends a group (15 units, a unit to a few per picture) when
// the unit after its last arrives, so B is that many pictures behind; the
// sender waits only when B falls further behind than this.
inline constexpr size_t kLegacyAhead = 24;
// Pictures sent after the compared ones, so that their last groups and RS
// blocks go out (and are repaired or resent) too.
inline constexpr size_t kLegacyTail = 30;

inline void legacy_run_stream(u32 pt, u64 seed, const std::vector<Bytes>& pics, const std::vector<Bytes>& wire,
                              int width, int height, LegacyFigures* out) {
  Pair p(seed);
  ASSERT_NO_FATAL_FAILURE(p.Build(pt, 128));
  p.relay.Configure(relay_ns::kAtoB, BurstLoss());
  // With its FEC on, the legacy sender carries every packet of a frame in
  // an XOR group of payload 107: those are the ones resent.
  {
    std::lock_guard<std::mutex> l(p.resends.m);
    p.resends.media_pt = 107;
  }
  ASSERT_EQ(mnet_set_send_nack(p.tx, TRUE, 1), 0);
  ASSERT_EQ(mnet_set_recv_nack(p.rx, TRUE, 1), 0);
  ASSERT_EQ(mnet_enable_send_fec(p.tx, TRUE), 0);
  ASSERT_EQ(mnet_enable_recv_fec(p.rx, TRUE), 0);
  ASSERT_NO_FATAL_FAILURE(p.Start());

  // The application hands over the wire form of each picture; every 30th
  // is a key picture.
  VideoRun run;
  run.ahead = kLegacyAhead;
  run.key_frame = [](size_t n, const Bytes&) { return n % 30 == 0; };
  ASSERT_NO_FATAL_FAILURE(run.Send(p, wire, pt, width, height));
  p.WaitFrames(pics.size() - kLegacyTail, std::chrono::seconds(5));
  // Every delivered picture must be one of those sent (the tail's too);
  // the count is judged on the compared ones.
  out->v = compare(p, run, pics);
  out->v.sent = pics.size() - kLegacyTail;
  out->a2b = p.relay.counters(relay_ns::kAtoB);
  out->resent = p.resends.resent.load();
  out->fixed = legacy_repairs(p.rx);
}

// The legacy path: H.263 CIF and MPEG-4 part 2 pictures through handles
// of the legacy media, with its XOR FEC, RS FEC and resend requests
// switched on through the handle API, 5% loss in bursts of at most two.
inline void RunLegacyCase() {
  struct Stream {
    const char* name;
    u32 pt;
    const char* codec;
    const char* format;
    int width, height;
    u64 seed;
  };
  const Stream kStreams[] = {
      {"h263", 34, "h263", "h263", 352, 288, 20270104},
      {"mpeg4", 97, "mpeg4", "m4v", 640, 480, 20270105},
  };
  for (const Stream& s : kStreams) {
    const bool h263 = s.pt == 34;
    const std::string size = std::to_string(s.width) + "x" + std::to_string(s.height);
    const std::vector<Bytes> pics =
        legacy_stream_util::Split(legacy_stream_util::Ffmpeg(s.codec, s.format, size.c_str(), 300 + kLegacyTail, 30, 30), h263);
    ASSERT_EQ(pics.size(), 300u + kLegacyTail) << "ffmpeg is needed";
    std::vector<Bytes> wire;
    for (const Bytes& pic : pics) wire.push_back(h263 ? legacy_stream_util::H263Frame(pic, 1000) : pic);
    LegacyFigures f;
    ASSERT_NO_FATAL_FAILURE(legacy_run_stream(s.pt, s.seed, pics, wire, s.width, s.height, &f));
    std::printf("[e2e legacy] %s: sent %zu delivered %zu equal %zu corrupted %zu; relay dropped %llu of %llu "
                "(bursts %llu); resent %llu; repaired xor %u rs %u; latency p50 %.1f p90 %.1f p99 %.1f ms\n",
                s.name, f.v.sent, f.v.delivered, f.v.equal, f.v.corrupted,
                static_cast<unsigned long long>(f.a2b.dropped), static_cast<unsigned long long>(f.a2b.received),
                static_cast<unsigned long long>(f.a2b.burst_dropped), static_cast<unsigned long long>(f.resent),
                f.fixed.xor_repaired, f.fixed.rs_repaired, f.v.p50_ms, f.v.p90_ms, f.v.p99_ms);
    EXPECT_EQ(f.v.corrupted, 0u) << s.name;
    EXPECT_GE(f.v.equal * 100, f.v.sent * 99) << s.name;
    EXPECT_GT(f.resent, 0u) << s.name;
    EXPECT_GT(f.fixed.xor_repaired, 0u) << s.name;
    EXPECT_GT(f.fixed.rs_repaired, 0u) << s.name;
    EXPECT_GT(f.a2b.dropped, f.a2b.received / 40) << s.name;
  }
}

}  // namespace e2e_test
