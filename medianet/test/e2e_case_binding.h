// Case 6 of the end-to-end table.
#pragma once

#include <netinet/in.h>

#include <fstream>
#include <set>

#include "binding/zrtmedianet_h26x.h"
#include "binding/zrtmedianetimpl.h"
#include "test/e2e_kit.h"
#include "test/mnbind_stream_util.h"

namespace e2e_test {
namespace e2e_case_binding {

using mnbind_stream_util::FourByteStartCodes;

// Walks the access unit NAL by NAL. h26x_find_nal gives the next NAL's offset and size relative to
// p, so p and n move on by start + size together. A negative result ends the search, and so does
// 1, the last NAL, once its own type has been looked at. Type 5, in the low five bits of the NAL's
// first byte, is an H.264 IDR slice. The answer becomes m_bKeyFrame on the frame handed to the
// send object.
inline bool has_idr(const Bytes& au) {
  const u8* p = au.data();
  u32 n = static_cast<u32>(au.size());
  for (;;) {
    u32 start = 0, size = 0;
    const s32 r = h26x_find_nal(p, n, &start, &size);
    if (r < 0) return false;
    if ((p[start] & 0x1F) == 5) return true;
    if (r == 1) return false;
    p += start + size;
    n -= start + size;
  }
}

// `frames` access units of a 720p x264 stream at 30 fps held to `kbps` (the
// rate the send object is given), key frame every 30 frames; empty when x264
// fails. The picture is the kit's moving pattern.
inline std::vector<Bytes> make_stream(int frames, int kbps) {
  const std::string kb = std::to_string(kbps);
  // A buffer of kbps / 15 kbit is a fifteenth of a second at the full rate, two frame times at 30
  // fps: 8000 gives 533 kbit. It limits how far a key frame can burst above the average rate.
  return mncore_stream_util::MakeH264Stream(
      1280, 720, frames, 30, "--bitrate " + kb + " --vbv-maxrate " + kb + " --vbv-bufsize " + std::to_string(kbps / 15));
}

// Takes the port in host byte order and converts it here. The storage is zeroed first, so the
// fields not set below are zero.
inline sockaddr_storage loopback(u16 port) {
  sockaddr_storage ss{};
  auto* in = reinterpret_cast<sockaddr_in*>(&ss);
  in->sin_family = AF_INET;
  in->sin_port = htons(port);
  in->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return ss;
}

// What the receive object's frame callback saw.
struct Got {
  // Guards the fields below. frames, at and flagged grow by one entry per callback, so the same
  // index in each describes the same frame.
  std::mutex m;
  std::condition_variable cv;
  std::vector<Bytes> frames;
  std::vector<SteadyClock::time_point> at;
  size_t incomplete = 0;  // frames flagged incomplete by the binding
  std::vector<bool> flagged;
  size_t key_frames = 0;
};

// ctx is the address of the test's Got, as given to the receive object's Create. The top bit of
// m_dwDataSize marks an incomplete frame and the low 31 bits hold the size: 0x80000400 is an
// incomplete frame of 1024 bytes.
inline void on_frame(PFRAMEHDR f, uintptr_t ctx) {
  auto* g = reinterpret_cast<Got*>(ctx);
  const u32 n = f->m_dwDataSize & 0x7FFFFFFFu;
  std::lock_guard<std::mutex> l(g->m);
  // The bytes are copied for comparison after the run. A null m_pData still adds an entry, an
  // empty one, which keeps the three vectors aligned.
  g->frames.emplace_back(f->m_pData, f->m_pData + (f->m_pData != nullptr ? n : 0));
  g->at.push_back(SteadyClock::now());
  g->flagged.push_back((f->m_dwDataSize & 0x80000000u) != 0);
  if ((f->m_dwDataSize & 0x80000000u) != 0) g->incomplete++;
  if (f->m_tVideoParam.m_bKeyFrame) g->key_frames++;
  g->cv.notify_all();
}

// The relay's view of side A's datagrams, by kind.
struct WireKinds {
  // Atomic because both relays get the same counting function and so add to the same three
  // counters.
  std::atomic<u64> media{0};
  std::atomic<u64> repair{0};
  std::atomic<u64> rtcp{0};
};

}  // namespace e2e_case_binding

// Case 1 driven through the binding: the send and receive objects made by
// the binding's factories, configured, fed and read only through their
// methods (network settings, payload type, retransmission and FEC switches,
// frames, the frame callback, status and statistics).
inline void RunBindingCase() {
  namespace cb = e2e_case_binding;
  constexpr size_t kFrames = 300;
  constexpr int kKbps = 8000;
  const std::vector<Bytes> stream = cb::make_stream(kFrames, kKbps);
  ASSERT_EQ(stream.size(), kFrames) << "x264 is needed";
  std::map<Bytes, size_t> index;
  size_t stream_bytes = 0;
  for (const Bytes& au : stream) stream_bytes += au.size();
  // Delivered frames are looked up by their exact bytes, with start codes in the four-byte form.
  // For identical access units emplace keeps the first index.
  for (size_t i = 0; i < stream.size(); i++) index.emplace(cb::FourByteStartCodes(stream[i]), i);

  // The final 0 leaves a value already present in the environment as it is.
  setenv("MNET_NORMAL_PRIO_TASK", "1", 0);
  ASSERT_EQ(mnet_init(), 0);
  // RTP and RTCP each on a port of its own, as the binding's objects keep
  // them, each through a relay of its own with the same impairments: 5% loss
  // in bursts of at most two from A to B.
  relay_ns::LossyRelay relay(20270106);
  relay_ns::LossyRelay relay_rtcp(20270107);
  ASSERT_TRUE(relay.ok());
  ASSERT_TRUE(relay_rtcp.ok());
  const u16 a_rtp = free_port(), a_rtcp = free_port();
  const u16 b_rtp = free_port(), b_rtcp = free_port();
  relay.SetEndpoints(a_rtp, b_rtp);
  relay_rtcp.SetEndpoints(a_rtcp, b_rtcp);
  cb::WireKinds wire;
  relay_ns::Impairment loss{};
  // Together these make the 5%: 0.035 of single losses, plus bursts that start at 0.01 and run to
  // a second packet half the time, 0.01 * 1.5 = 0.015.
  loss.loss = 0.035;
  loss.burst_start = 0.01;
  loss.burst_continue = 0.5;
  loss.max_burst = 2;
  // Used only to count: it returns true for every datagram, so none is exempt from the loss. The
  // size check comes before d[1] is read, and the mask drops the RTP marker bit, so 0xFC and 0x7C
  // both give payload type 124. Whatever is neither RTCP nor type 124 counts as media.
  loss.select = [&wire](const uint8_t* d, size_t n) {
    if (n >= 2 && mnet_pkt_data_is_rtcp(d, static_cast<s32>(n)))
      wire.rtcp++;
    else if (n >= 2 && (d[1] & 0x7F) == 124)
      wire.repair++;
    else
      wire.media++;
    return true;
  };
  relay.Configure(relay_ns::kAtoB, loss);
  relay_rtcp.Configure(relay_ns::kAtoB, loss);
  ASSERT_TRUE(relay.Start());
  ASSERT_TRUE(relay_rtcp.Start());

  cb::Got got;
  CZrtMediaRcv* rcv = create_media_rcv();
  ASSERT_NE(rcv, nullptr);
  ASSERT_EQ(rcv->Create(1 << 20, cb::on_frame, reinterpret_cast<uintptr_t>(&got), 0), 0);
  TMnetNetParam rp{};
  rp.m_byNum = 1;
  rp.LocalNet.rtp = cb::loopback(b_rtp);
  rp.LocalNet.rtcp = cb::loopback(b_rtcp);
  // The remote address is the relay's port on this side, not the sender's, so what the receiver
  // sends back crosses the relay too. The send object is set up the same way with port_a.
  rp.RemoteNet[0].rtp = cb::loopback(relay.port_b());
  rp.RemoteNet[0].rtcp = cb::loopback(relay_rtcp.port_b());
  ASSERT_EQ(rcv->SetNetRcvLocalParam(rp), 0);
  ASSERT_EQ(rcv->SetActivePT(106, 106), 0);
  ASSERT_EQ(rcv->ResetRSFlag(TRUE, MNET_RTP_MODE_1), 0);
  ASSERT_EQ(rcv->EnableFEC(TRUE), 0);
  TMnetQoeCfg qoe_cfg{};
  TMnetQoeCB qoe_cb{};
  ASSERT_EQ(rcv->EnableQoe(TRUE, &qoe_cfg, &qoe_cb), 0);

  CZrtMediaSnd* snd = create_media_snd();
  ASSERT_NE(snd, nullptr);
  ASSERT_EQ(snd->Create(1 << 20, 20000000, 30, 106, 0), 0);
  TMnetNetParam sp{};
  sp.m_byNum = 1;
  sp.LocalNet.rtp = cb::loopback(a_rtp);
  sp.LocalNet.rtcp = cb::loopback(a_rtcp);
  sp.RemoteNet[0].rtp = cb::loopback(relay.port_a());
  sp.RemoteNet[0].rtcp = cb::loopback(relay_rtcp.port_a());
  ASSERT_EQ(snd->SetNetSndParam(sp), 0);
  ASSERT_EQ(snd->SetActivePT(106, 106), 0);
  TMnetConfMode mode{};
  mode.dwTotalBW = 20000000;
  mode.tCloudMode = 1;
  mode.tCallMode = 2;
  mode.tBufferMode = 1;
  ASSERT_EQ(snd->SetConfMode(&mode), 0);
  ASSERT_EQ(snd->SetSndInfo(16777216, 30, 12000000), 0);
  ASSERT_EQ(snd->ResetRSFlag(TRUE, MNET_RTP_MODE_1), 0);
  ASSERT_EQ(snd->EnableFEC(TRUE), 0);

  // The test's own count of retransmissions, on the send object's handle.
  ResendCounter resends;
  resends.media_pt = 106;
  auto* hook = static_cast<mnet_hook_ext_t*>(std::calloc(1, sizeof(mnet_hook_ext_t)));
  hook->hook_id = MNET_HOOK_SEND_ADAPTER;
  g_resends = &resends;
  // The engine handles serve only the test's own measuring: tx for the counting hook, rx for the
  // FEC figures.
  const MNET_HANDLE tx = static_cast<CZrtMediaSndImpl*>(snd)->GetSndHandle();
  const MNET_HANDLE rx = static_cast<CZrtMediaRcvImpl*>(rcv)->GetRcvHandle();
  {
    mnet_entry_t* e = mnet_get_entry(tx);
    ASSERT_NE(e, nullptr);
    // Registered before the first Send, so that the hook's count can be compared exactly with the
    // send object's packet statistics.
    ASSERT_TRUE(hook_register_func(e, count_resends, hook));
    mnet_put_entry(e);
  }
  ASSERT_EQ(rcv->StartRcv(), 0);

  // Paced at 30 fps; the sender waits while the receiver is more than a few
  // frames behind.
  std::vector<SteadyClock::time_point> sent_at(stream.size());
  const auto t0 = SteadyClock::now();
  for (size_t n = 0; n < stream.size(); n++) {
    // Each deadline is computed from t0, so one late frame doesn't shift the later ones.
    std::this_thread::sleep_until(t0 + std::chrono::microseconds(33333 * n));
    // The guard keeps n - kAhead from wrapping below zero. The wait is bounded and its result
    // ignored: a frame that never arrives slows the pacing but can't hang the test.
    if (n >= VideoRun::kAhead) {
      std::unique_lock<std::mutex> l(got.m);
      got.cv.wait_for(l, std::chrono::milliseconds(400), [&] { return got.frames.size() >= n - VideoRun::kAhead; });
    }
    // m_pData points into a copy, which lives until Send has returned; stream itself stays
    // untouched.
    Bytes copy = stream[n];
    FRAMEHDR f{};
    f.m_byMediaType = 106;
    f.m_pData = copy.data();
    f.m_dwDataSize = static_cast<u32>(copy.size());
    f.m_dwFrameID = static_cast<u32>(n + 1);
    f.m_tVideoParam.m_bKeyFrame = cb::has_idr(copy) ? 1 : 0;
    f.m_tVideoParam.m_wWidth = 1280;
    f.m_tVideoParam.m_wHeight = 720;
    // Taken after the pacing and the wait for the receiver, so latency covers only the way from
    // Send to the callback.
    sent_at[n] = SteadyClock::now();
    EXPECT_EQ(snd->Send(&f, 0), 0) << n;
  }
  {
    std::unique_lock<std::mutex> l(got.m);
    // Ends early once as many frames have arrived as were sent. A shortfall isn't fatal here; it
    // shows in the share of equal frames below.
    got.cv.wait_for(l, std::chrono::seconds(5), [&] { return got.frames.size() >= stream.size(); });
  }

  // What arrived, against what was sent.
  VideoFigures v;
  v.sent = stream.size();
  size_t incomplete = 0, key_frames = 0;
  {
    std::vector<double> latency;
    std::lock_guard<std::mutex> l(got.m);
    v.delivered = got.frames.size();
    incomplete = got.incomplete;
    key_frames = got.key_frames;
    for (size_t k = 0; k < got.frames.size(); k++) {
      auto it = index.find(got.frames[k]);
      if (it == index.end()) {
        // Corrupted unless the binding flagged it incomplete.
        if (!got.flagged[k]) v.corrupted++;
        std::printf("[e2e binding] frame %zu of %zu bytes (%s) matches no input\n", k, got.frames[k].size(),
                    got.flagged[k] ? "flagged incomplete" : "not flagged");
        continue;
      }
      // Matching is by content, so neither a missing nor an incomplete frame shifts the latency of
      // the others.
      v.equal++;
      latency.push_back(std::chrono::duration<double, std::milli>(got.at[k] - sent_at[it->second]).count());
    }
    v.p50_ms = percentile(latency, 0.5);
    v.p90_ms = percentile(latency, 0.9);
    v.p99_ms = percentile(latency, 0.99);
  }
  relay_ns::Counters a2b = relay.counters(relay_ns::kAtoB);
  const relay_ns::Counters rtcp_a2b = relay_rtcp.counters(relay_ns::kAtoB);
  a2b.received += rtcp_a2b.received;
  a2b.dropped += rtcp_a2b.dropped;
  a2b.burst_dropped += rtcp_a2b.burst_dropped;
  const u32 rebuilt = fec_rebuilt(rx);
  mnet_recv_fec_status_t fs{};
  (void)_mnet_get_recv_fec_state(rx, &fs);

  // The binding's own account.
  TSndStatis ss{};
  TRcvStatis rs{};
  TSndStatus sst{};
  TRcvStatus rst{};
  TMnetQoeStatus q{};
  EXPECT_EQ(snd->GetSndStatis(&ss), 0);
  EXPECT_EQ(rcv->GetRcvStatis(&rs), 0);
  EXPECT_EQ(snd->GetSndStatus(&sst), 0);
  EXPECT_EQ(rcv->GetRcvStatus(&rst), 0);
  EXPECT_EQ(rcv->GetQoeStatus(&q), 0);
  u32 remote_ssrc = 0;
  std::memcpy(&remote_ssrc, rst.m_abyRemoteSSRC, 4);
  // Media packets whose first sending the relay dropped: each such sequence
  // number once (a dropped retransmission repeats one).
  std::set<u16> lost_seqs;
  // Twelve bytes is the fixed RTP header; the sequence number is big-endian in bytes 2 and 3.
  for (const auto& d : relay.counters(relay_ns::kAtoB).dropped_packets)
    if (d.size() >= 12 && (d[1] & 0x7F) == 106) lost_seqs.insert(static_cast<u16>((d[2] << 8) | d[3]));
  const u64 resent = resends.resent.load();
  const u64 sent_rtp = resends.sent.load();

  // Printed before the checks, so a failing run shows its figures. The stream rate is bytes * 8 *
  // 30 / frames: 10,000,000 bytes in 300 frames give 8.0 Mbit/s. Subtracting resent from the media
  // count leaves the first sendings.
  std::printf("[e2e binding] stream %.1f Mbit/s; sent %zu delivered %zu equal %zu corrupted %zu incomplete %zu keyframes %zu; "
              "relay dropped %llu of %llu (bursts %llu; media %llu repair %llu rtcp %llu); resent %llu; "
              "fec started %u rebuilt %u; latency p50 %.1f p90 %.1f p99 %.1f ms; "
              "snd statis frames %u packets %u errors %u (counted: frames %zu rtp %llu); "
              "rcv statis frames %u packets %u index %u lost %u (counted: delivered %zu, media first sendings "
              "%llu, of them dropped %zu); rcv status started %d ssrc %s; qoe fps %u bps %u loss %u\n",
              stream_bytes * 8.0 * 30 / stream.size() / 1e6, v.sent, v.delivered, v.equal, v.corrupted, incomplete, key_frames,
              static_cast<unsigned long long>(a2b.dropped), static_cast<unsigned long long>(a2b.received),
              static_cast<unsigned long long>(a2b.burst_dropped), static_cast<unsigned long long>(wire.media.load()),
              static_cast<unsigned long long>(wire.repair.load()), static_cast<unsigned long long>(wire.rtcp.load()),
              static_cast<unsigned long long>(resent), fs.started, rebuilt, v.p50_ms, v.p90_ms, v.p99_ms,
              ss.m_dwFrameNum, ss.m_dwPackSendNum, ss.m_dwPackLoseNum, v.sent,
              static_cast<unsigned long long>(sent_rtp), rs.m_dwFrameNum, rs.m_dwPackNum, rs.m_dwPackIndex,
              rs.m_dwPackLose, v.delivered, static_cast<unsigned long long>(wire.media.load() - resent),
              lost_seqs.size(), static_cast<int>(rst.m_bRcvStart),
              remote_ssrc == sst.m_dwSSRC ? "= sender's" : "differs from sender's", q.m_dwFps, q.m_dwBps,
              q.m_dwLossCount);

  EXPECT_EQ(v.corrupted, 0u);
  // Of 300 frames at least 297 must arrive byte for byte.
  EXPECT_GE(v.equal * 100, v.sent * 99);
  // Both ways of recovery must have done some work: retransmission here, FEC on the next line.
  EXPECT_GT(resent, 0u);
  EXPECT_GT(rebuilt, 0u);
  // Proves that the relay really dropped packets: more than 2.5%, half the configured rate, which
  // leaves room for chance.
  EXPECT_GT(a2b.dropped, a2b.received / 40);
  EXPECT_LT(v.p50_ms, kE2eMedianLatencyMs);
  // The objects' statistics against what the test counted.
  EXPECT_EQ(ss.m_dwFrameNum, v.sent);
  EXPECT_EQ(ss.m_dwPackSendNum, sent_rtp);
  EXPECT_EQ(ss.m_dwPackLoseNum, 0u);
  // Delivered includes frames flagged incomplete.
  EXPECT_EQ(rs.m_dwFrameNum, v.delivered);
  EXPECT_EQ(rst.m_bRcvStart, 1);
  EXPECT_EQ(remote_ssrc, sst.m_dwSSRC);

  // The global must not keep the address of resends, a local. The receive object is destroyed
  // while got still exists, because its callback writes there.
  g_resends = nullptr;
  destroy_media_snd(snd);
  destroy_media_rcv(rcv);
  relay.Stop();
  relay_rtcp.Stop();
}

}  // namespace e2e_test
