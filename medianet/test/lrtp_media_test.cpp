// The legacy media implementation behind the media front end: which media
// it serves, the frame checks on send, packet routing, the implementation
// switches on both sides, the audio settings, and the RTCP pass. The
// recording implementation of the media tests stands in for the engine
// media where a media leaves the legacy family.

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "mnmedia_test_util.h"
#include "source/media/mnet_media.h"
#include "source/media/zrt_impl/zrt_net_media.h"
#include "source/media/zrt_impl/zrt_receiver.h"
#include "source/media/zrt_impl/zrt_rtcp_session.h"
#include "source/media/zrt_impl/zrt_rtp_session.h"
#include "source/media/zrt_impl/zrt_sender.h"
#include "common/mnet_os.h"
#include "source/packetizer/rtp_alfec.h"
#include "thread_test_util.h"

namespace lrtp_media_test {

using Bytes = std::vector<u8>;

// What a media hands on, kept for the test.
struct Sink {
  std::mutex mutex;
  std::vector<Bytes> out;
  static s32 Take(void* self, mnet_pkt_t* pkt, s32) {
    auto* s = static_cast<Sink*>(self);
    std::lock_guard<std::mutex> hold(s->mutex);
    s->out.emplace_back(pkt->pktz.data, pkt->pktz.data + pkt->pktz.datalen);
    return 0;
  }
  std::vector<Bytes> Drain() {
    std::lock_guard<std::mutex> hold(mutex);
    std::vector<Bytes> v;
    v.swap(out);
    return v;
  }
};

bool IsRtcp(const Bytes& b) { return b.size() >= 2 && b[1] >= 200 && b[1] <= 207; }
u16 Seq(const Bytes& b) { return static_cast<u16>((b[2] << 8) | b[3]); }

class LrtpMedia : public mnmedia_test_util::MediaTest {
 protected:
  mnet_media_t* Legacy(u32 pt, bool send, mnmedia_test_util::Entry* e, Sink* sink = nullptr) {
    mnet_media_t* m = Make(pt, send, e);
    if (m != nullptr && sink != nullptr) {
      EXPECT_EQ(media_set_sendto_cb(m, &Sink::Take, sink), 0);
    }
    return m;
  }
  static zrt_media_ins_t* Ins(mnet_media_t* m) { return static_cast<zrt_media_ins_t*>(m->impl_data); }
  static bool ServedHere(mnet_media_t* m) { return m->ops.app_send == &zrt_media_app_send; }
  // A packet of the entry's pool with these bytes (kind 8 marks RTCP).
  static mnet_pkt_t* Packet(mnmedia_test_util::Entry& e, const Bytes& b, bool rtcp) {
    mnet_pkt_t* p = mnet_alloc_pkt(&e.recv_pool, 1500);
    if (p == nullptr) return nullptr;
    p->ref = 1;
    p->headroom = 0;
    alfec_pkt_set_data(p, static_cast<s32>(b.size()), 0);
    std::memcpy(p->media.data, b.data(), b.size());
    p->flags = rtcp ? MNET_PKT_FLAG_RTCP_CHANNEL : 0u;
    return p;
  }
};

TEST_F(LrtpMedia, ServesTheLegacyFamiliesFirst) {
  mnmedia_test_util::Entry e(71);
  struct Row {
    u32 pt;
    bool legacy;
  } rows[] = {{31, true}, {33, true}, {34, true}, {97, true}, {101, true}, {107, true}, {2, true},   {4, true},
              {8, true},  {15, true}, {18, true}, {96, true}, {99, true},  {102, true}, {103, true}, {106, false},
              {108, false}, {0, false}, {9, false}, {127, false}};
  mnmedia_test_util::FakeImpl::Rec().accepts = {106, 108, 0, 9, 127};
  for (const Row& r : rows) {
    mnet_media_t* m = Make(r.pt, true, &e);
    ASSERT_NE(m, nullptr) << r.pt;
    EXPECT_EQ(ServedHere(m), r.legacy) << r.pt;
    if (r.legacy) {
      EXPECT_NE(Ins(m)->sender, nullptr);
    }
    EXPECT_EQ(zrt_media_ptype_supported(r.pt), r.legacy ? TRUE : FALSE) << r.pt;
    Destroy(m);
  }
  EXPECT_EQ(zrt_media_ptype_supported(256 + 34), TRUE);  // low 8 bits
  EXPECT_EQ(zrt_media_video_ptype(256 + 34), FALSE);
  const u32 served = zrt_media_count();
  mnet_media_t* r = Make(34, false, &e);
  ASSERT_NE(r, nullptr);
  EXPECT_NE(Ins(r)->receiver, nullptr);
  EXPECT_EQ(zrt_media_count(), served + 1);
  Destroy(r);
  EXPECT_EQ(zrt_media_count(), served);
  mnet_media_t bare{};
  bare.cfg.id = -1;
  bare.cfg.media_type = 34;
  EXPECT_EQ(zrt_media_create_instance(&bare), MNET_EINVAL);
}

TEST_F(LrtpMedia, SendChecksKindAndPayloadType) {
  mnmedia_test_util::Entry e(72);
  Sink video_out, audio_out;
  mnet_media_t* video = Legacy(34, true, &e, &video_out);
  mnet_media_t* audio = Legacy(8, true, &e, &audio_out);
  ASSERT_NE(video, nullptr);
  ASSERT_NE(audio, nullptr);
  Bytes data(160, 0x33);
  struct Case {
    mnet_media_t* m;
    u32 pt;
    u32 len;
    s32 rc;
  } cases[] = {
      {video, 8, 160, MNET_EMISMATCH},   // audio frame on a video media
      {video, 31, 160, MNET_EMISMATCH},  // another video type
      {video, 106, 160, MNET_ENOTSUPP},  // not a legacy type
      {video, 34, 0, MNET_EINVAL},
      {audio, 18, 160, MNET_OK},         // another legacy audio type goes as it is
      {audio, 34, 160, MNET_EMISMATCH},
  };
  for (const Case& c : cases) {
    mnet_frame_t f{};
    f.media_type = c.pt;
    f.data = data.data();
    f.data_size = c.len;
    EXPECT_EQ(zrt_media_app_send(c.m, &f, 0), c.rc) << c.pt;
  }
  EXPECT_NE(log_.Take().find("unsupport media type 106"), std::string::npos);
  const std::vector<Bytes> out = audio_out.Drain();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0][1] & 0x7F, 18);
  EXPECT_EQ(out[0].size(), 12u + 160u);
  EXPECT_TRUE(video_out.Drain().empty());
}

// The FEC switch: a video sender carries its frames in XOR groups of
// payload 107 with RS parity of payload 127 over its packets, and sends
// plain packets again once it is off; a video receiver arms its session's
// RS filter; an audio media stays as it is.
TEST_F(LrtpMedia, FecSwitchTurnsTheStacksXorGroupsAndRsParityOnAndOff) {
  mnmedia_test_util::Entry e(73);
  Sink out;
  mnet_media_t* snd = Legacy(97, true, &e, &out);
  mnet_media_t* rcv = Legacy(97, false, &e);
  mnet_media_t* audio = Legacy(8, true, &e);
  ASSERT_NE(snd, nullptr);
  ASSERT_NE(rcv, nullptr);
  ASSERT_NE(audio, nullptr);
  Bytes data(3000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<u8>(i * 7);
  auto send = [&](int frames) {
    for (int i = 0; i < frames; ++i) {
      mnet_frame_t f{};
      f.media_type = 97;
      f.data = data.data();
      f.data_size = static_cast<u32>(data.size());
      ASSERT_EQ(media_app_send(snd, &f, 0), 0) << i;
    }
  };
  auto count = [](const std::vector<Bytes>& v, int pt) {
    size_t n = 0;
    for (const Bytes& b : v) n += !IsRtcp(b) && (b[1] & 0x7F) == pt ? 1 : 0;
    return n;
  };

  ASSERT_EQ(media_set_fec(snd, TRUE), 0);
  ASSERT_EQ(media_set_fec(snd, TRUE), 0);  // once on, again changes nothing
  zrt::TSndStatus st{};
  ASSERT_EQ(Ins(snd)->sender->GetSndStatus(&st), 0);
  EXPECT_EQ(st.m_bFecEnable, 1u);
  EXPECT_EQ(st.m_byFecMode, 2u);
  EXPECT_TRUE(Ins(snd)->sender->GetRtp()->RsSendOn());
  send(6);  // 24 units: the first group of 15 goes out when the 16th comes
  std::vector<Bytes> got = out.Drain();
  EXPECT_EQ(count(got, 97), 0u);
  EXPECT_EQ(count(got, 107), 18u);  // 15 units and 3 parity blocks
  EXPECT_GE(count(got, 127), 6u);   // P and Q for each block of 5
  EXPECT_EQ(count(got, 127) % 2, 0u);

  ASSERT_EQ(media_set_fec(snd, FALSE), 0);
  ASSERT_EQ(Ins(snd)->sender->GetSndStatus(&st), 0);
  EXPECT_EQ(st.m_bFecEnable, 0u);
  EXPECT_FALSE(Ins(snd)->sender->GetRtp()->RsSendOn());
  send(2);
  got = out.Drain();
  EXPECT_GT(count(got, 97), 0u);
  EXPECT_EQ(count(got, 107), 0u);
  EXPECT_EQ(count(got, 127), 0u);

  EXPECT_FALSE((Ins(rcv)->receiver->GetRtp()->m_bRsRcvActive != 0));
  ASSERT_EQ(media_set_fec(rcv, TRUE), 0);
  EXPECT_TRUE((Ins(rcv)->receiver->GetRtp()->m_bRsRcvActive != 0));
  ASSERT_EQ(media_set_fec(rcv, FALSE), 0);
  EXPECT_FALSE((Ins(rcv)->receiver->GetRtp()->m_bRsRcvActive != 0));

  ASSERT_EQ(media_set_fec(audio, TRUE), 0);
  ASSERT_EQ(Ins(audio)->sender->GetSndStatus(&st), 0);
  EXPECT_EQ(st.m_bFecEnable, 0u);
  EXPECT_FALSE(Ins(audio)->sender->GetRtp()->RsSendOn());
  EXPECT_EQ(media_set_fec(nullptr, TRUE), MNET_EINVAL);
}

TEST_F(LrtpMedia, PacketsAreRoutedToTheSessions) {
  mnmedia_test_util::Entry e(73);
  Sink out;
  mnet_media_t* snd = Legacy(97, true, &e, &out);
  ASSERT_NE(snd, nullptr);
  // An RTP packet on a send media is refused.
  const Bytes rtp = {0x80, 97, 0, 1, 0, 0, 0, 1, 0, 0, 0, 9, 1, 2, 3};
  mnet_pkt_t* p = Packet(e, rtp, false);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(media_recv(snd, p, 0), MNET_ENOTINITED);
  alfec_pkt_drop(p);
  EXPECT_NE(log_.Take().find("Abnormal, Send-channel receive RTP packet -2"), std::string::npos);
  // An RR reaches the sender's RTCP session: its reporter becomes a source.
  const Bytes rr = {0x80, 201, 0, 1, 0x0B, 0x0B, 0x0B, 0x0B};
  p = Packet(e, rr, true);
  EXPECT_EQ(media_recv(snd, p, 0), 0);
  alfec_pkt_drop(p);
  EXPECT_NE(Ins(snd)->sender->GetRtcp()->FindSource(0x0B0B0B0B), nullptr);
}

TEST_F(LrtpMedia, ReceivePayloadTypeChangesSwitchOrRetag) {
  mnmedia_test_util::Entry e(74);
  mnmedia_test_util::FakeImpl::Rec().accepts = {106};
  const u32 served = zrt_media_count();
  mnet_media_t* m = Legacy(34, false, &e);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(media_start_recv(m), 0);
  zrt_media_ins_t* first = Ins(m);
  mnet_frame_t* f = nullptr;
  EXPECT_EQ(media_app_recv(m, &f, 0), MNET_ENOTINITED);  // nothing is handed out here
  EXPECT_EQ(Ins(m), first);

  // 34 -> 31 on a media that never switched: rebuilt (send_ptype is 255).
  e.rec.recv_ptype = 31;
  EXPECT_EQ(media_app_recv(m, &f, 0), MNET_ENOTINITED);
  EXPECT_NE(log_.Take().find("switch recv media impl"), std::string::npos);
  EXPECT_TRUE(ServedHere(m));
  EXPECT_EQ(m->cfg.media_type, 31u);
  EXPECT_EQ(m->cfg.send_ptype, 31u);
  zrt_media_ins_t* second = Ins(m);
  EXPECT_EQ(second->recv_started, 1);  // started again on the new instance

  // 31 -> 101: the same family, only the type changes.
  e.rec.recv_ptype = 101;
  EXPECT_EQ(media_app_recv(m, &f, 0), MNET_ENOTINITED);
  EXPECT_EQ(Ins(m), second);
  EXPECT_EQ(m->cfg.media_type, 101u);
  EXPECT_EQ(log_.Take().find("switch recv media impl"), std::string::npos);

  // 101 -> 106: the media goes to the other implementation, started there.
  mnmedia_test_util::FakeImpl::Rec().Clear();
  e.rec.recv_ptype = 106;
  (void)media_app_recv(m, &f, 0);
  EXPECT_FALSE(ServedHere(m));
  EXPECT_EQ(mnmedia_test_util::FakeImpl::Rec().Count("create"), 1u);
  EXPECT_EQ(mnmedia_test_util::FakeImpl::Rec().Count("start_recv"), 1u);
  EXPECT_EQ(zrt_media_count(), served);
}

TEST_F(LrtpMedia, SendPayloadTypeChanges) {
  mnmedia_test_util::Entry e(75);
  mnmedia_test_util::FakeImpl::Rec().accepts = {106};
  mnet_media_t* m = Legacy(8, true, &e);
  ASSERT_NE(m, nullptr);
  zrt_media_ins_t* ins = Ins(m);
  EXPECT_EQ(zrt_media_set_send_ptype(m, 18, 18), 0);
  EXPECT_EQ(Ins(m), ins);
  EXPECT_EQ(m->cfg.media_type, 18u);
  mnet_os_rwlock_wrlock(m->lock);  // as media_set_send_ptype holds it
  EXPECT_EQ(zrt_media_set_send_ptype(m, 106, 106), 0);
  mnet_os_rwlock_unlock(m->lock);
  EXPECT_FALSE(ServedHere(m));
  EXPECT_EQ(m->cfg.media_type, 106u);
  EXPECT_NE(log_.Take().find("switch send media impl"), std::string::npos);
}

TEST_F(LrtpMedia, RedundancyIsRecordedBeforeTheStartAndAppliedAfter) {
  mnmedia_test_util::Entry e(76);
  Sink out;
  mnet_media_t* a = Legacy(8, true, &e, &out);
  mnet_media_t* v = Legacy(34, true, &e, &out);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(v, nullptr);
  media_red_cfg_t red{99};
  EXPECT_EQ(zrt_media_set_red(a, TRUE, &red), 0);
  EXPECT_EQ(a->cfg.red_enable, TRUE);
  EXPECT_EQ(a->cfg.red_cfg.red_ptype, 99u);
  EXPECT_EQ(zrt_media_set_red(a, TRUE, nullptr), MNET_EINVAL);
  a->cfg.red_count = 1;
  ASSERT_EQ(media_start_send(a), 0);
  zrt::TAdvancedSndInfo info{};
  Ins(a)->sender->GetRtp()->GetStatus(&info);
  EXPECT_EQ(info.m_dwRedundantCount, 1u);
  EXPECT_EQ(info.m_dwRedundantDistance, 5u);
  // After the start the stack changes and the media keeps its fields.
  EXPECT_EQ(zrt_media_set_red(a, FALSE, &red), 0);
  EXPECT_EQ(a->cfg.red_enable, TRUE);
  Ins(a)->sender->GetRtp()->GetStatus(&info);
  EXPECT_EQ(info.m_dwRedundantCount, 0u);
  EXPECT_EQ(zrt_media_set_red_count(a, 3), 0);
  EXPECT_EQ(a->cfg.red_count, 1u);  // limited to 1
  Ins(a)->sender->GetRtp()->GetStatus(&info);
  EXPECT_EQ(info.m_dwRedundantCount, 1u);
  // A video media refuses the audio settings and keeps its count.
  v->cfg.red_count = 0;
  EXPECT_EQ(zrt_media_set_red_count(v, 4), MNET_ENOTSUPP);
  EXPECT_EQ(v->cfg.red_count, 0u);
  EXPECT_EQ(zrt_media_set_red(v, TRUE, &red), MNET_ENOTSUPP);
}

TEST_F(LrtpMedia, SyncGroupGivesTheStartTimestampAndSequence) {
  mnmedia_test_util::Entry e(77);
  Sink out;
  mnet_media_t* a = Legacy(18, true, &e, &out);
  ASSERT_NE(a, nullptr);
  a->cfg.sync_type = 1;
  std::strcpy(a->cfg.sync_groupid, "abc");
  ASSERT_EQ(media_start_send(a), 0);
  const u32 h = mnet_str_hash("abc");
  EXPECT_EQ(Ins(a)->start_ts, h);
  EXPECT_EQ(Ins(a)->start_seq, static_cast<u16>(h));
  const std::string lines = log_.Take();
  EXPECT_NE(lines.find("sync set send start_ts to"), std::string::npos);
  EXPECT_NE(lines.find("sync set send seqnumber to"), std::string::npos);
  Bytes data(20, 1);
  mnet_frame_t f{};
  f.media_type = 18;
  f.data = data.data();
  f.data_size = 20;
  ASSERT_EQ(zrt_media_app_send(a, &f, 0), 0);
  const std::vector<Bytes> sent = out.Drain();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(Seq(sent[0]), static_cast<u16>(h + 1));
}

TEST_F(LrtpMedia, TheRtcpPassReportsStartedMediaEvenAfterStopSend) {
  mnmedia_test_util::Entry e(78);
  Sink snd_out, rcv_out, idle_out;
  mnet_media_t* s = Legacy(97, true, &e, &snd_out);
  mnet_media_t* r = Legacy(97, false, &e, &rcv_out);
  mnet_media_t* idle = Legacy(34, true, &e, &idle_out);
  ASSERT_NE(s, nullptr);
  ASSERT_NE(r, nullptr);
  ASSERT_NE(idle, nullptr);
  ASSERT_EQ(media_start_send(s), 0);
  ASSERT_EQ(media_stop_send(s), 0);
  ASSERT_EQ(media_start_recv(r), 0);
  zrt_media_rtcp_pass();
  auto reports = [](Sink& k) {
    size_t n = 0;
    for (const Bytes& b : k.Drain()) n += IsRtcp(b) ? 1 : 0;
    return n;
  };
  EXPECT_GE(reports(snd_out), 1u);
  EXPECT_GE(reports(rcv_out), 1u);
  EXPECT_EQ(reports(idle_out), 0u);
  ASSERT_EQ(media_stop_recv(r), 0);
  (void)reports(rcv_out);
  zrt_media_rtcp_pass();
  EXPECT_EQ(reports(rcv_out), 0u);
  EXPECT_EQ(zrt_media_dump(s), 0);
}

// A stand-in for the packetizer above a media: its send path takes its lock
// for reading; its writer holds the lock for writing while it feeds the
// media, as the receive path does.
struct GuardedSink {
  mnet_os_rwlock_t* lock = mnet_os_rwlock_create();
  std::atomic<u32> reports{0};
  GuardedSink() = default;
  GuardedSink(const GuardedSink&) = delete;
  GuardedSink& operator=(const GuardedSink&) = delete;
  ~GuardedSink() { mnet_os_rwlock_destroy(lock); }
  static s32 Take(void* self, mnet_pkt_t* pkt, s32) {
    auto* s = static_cast<GuardedSink*>(self);
    mnet_os_rwlock_rdlock(s->lock);
    const u8* d = pkt->pktz.data;
    if (pkt->pktz.datalen >= 2 && d[1] >= 200 && d[1] <= 207) s->reports.fetch_add(1);
    mnet_os_rwlock_unlock(s->lock);
    return 0;
  }
};

// The RTCP pass runs beside instance rebuilds, media made and destroyed, and
// a packetizer writer feeding the media: nothing waits on another forever,
// and the reports still go out. (Sending the reports under the list lock
// closes a cycle: packetizer lock, media lock, list lock.)
TEST_F(LrtpMedia, RtcpPassBesideRebuildsDestructionAndAPacketizerWriter) {
  mnmedia_test_util::Entry e(79);
  GuardedSink pktz;
  mnet_media_t* r = Legacy(34, false, &e);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(media_set_sendto_cb(r, &GuardedSink::Take, &pktz), 0);
  ASSERT_EQ(media_start_recv(r), 0);
  const u32 served = zrt_media_count();
  constexpr int kSteps = 300;
  std::atomic<bool> stop{false};
  std::atomic<int> steps{0}, passes{0}, writes{0};
  thread_test_util::Finished finished;
  auto done = [&] { finished.Done(); };
  std::vector<std::thread> threads;
  // Each step moves the received type between the legacy video and audio
  // families, so the media's instance is rebuilt (a new one linked under the
  // media's write lock, the old one freed); a started send media is made
  // and destroyed beside it.
  threads.emplace_back([&] {
    mnet_frame_t* f = nullptr;
    for (int i = 0; i < kSteps; ++i) {
      __atomic_store_n(&e.rec.recv_ptype, i % 2 == 0 ? 8u : 34u, __ATOMIC_RELAXED);
      (void)media_app_recv(r, &f, 0);
      media_create_cfg_t cfg{97, 80, TRUE};
      mnet_media_t* s = media_create_instance(&cfg);
      if (s != nullptr) {
        (void)media_set_sendto_cb(s, &GuardedSink::Take, &pktz);
        (void)media_start_send(s);
        (void)media_destroy_instance(s);
      }
      steps.fetch_add(1);
      // Half way, the rebuilds pause until a report has gone out beside the
      // writer (bounded): on two busy processors the passes otherwise may
      // only ever run while a rebuild holds the instance away from them.
      if (i == kSteps / 2) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (pktz.reports.load() == 0 && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
      }
    }
    stop = true;
    done();
  });
  threads.emplace_back([&] {
    while (!stop || passes.load() == 0) {
      zrt_media_rtcp_pass();
      passes.fetch_add(1);
    }
    done();
  });
  threads.emplace_back([&] {
    const Bytes rr = {0x80, 201, 0, 1, 0x0C, 0x0C, 0x0C, 0x0C};
    while (!stop || writes.load() == 0) {
      mnet_pkt_t* p = Packet(e, rr, true);
      if (p == nullptr) continue;
      mnet_os_rwlock_wrlock(pktz.lock);
      (void)media_recv(r, p, 0);
      mnet_os_rwlock_unlock(pktz.lock);
      alfec_pkt_drop(p);
      writes.fetch_add(1);
    }
    done();
  });
  finished.AwaitOrExit(3, std::chrono::seconds(90), [&] {
    return std::to_string(steps.load()) + " steps, " + std::to_string(passes.load()) + " passes, " +
             std::to_string(writes.load()) + " writes";
  });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(steps.load(), kSteps);
  EXPECT_GT(pktz.reports.load(), 0u);
  EXPECT_TRUE(ServedHere(r));
  EXPECT_EQ(r->cfg.media_type, 34u);
  EXPECT_EQ(zrt_media_count(), served);
  EXPECT_EQ(log_.Take().find("[ERROR"), std::string::npos);
}

}  // namespace lrtp_media_test
