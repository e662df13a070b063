// The media layer front end and its frame timing: the registry's choice by
// payload type, direction checks, settings that change nothing when they
// are already in force, the sync configuration rules, the receive reset,
// the send-frame debug hook, the RTP timestamps and checks of outgoing
// frames, the receive counters and MTU tuning.

#include "mnmedia_test_util.h"

namespace mnmedia_frontend_test {

using mnmedia_test_util::Entry;
using mnmedia_test_util::FakeImpl;
using mnmedia_test_util::Frame;
using mnmedia_test_util::MediaTest;
using mnmedia_test_util::Record;

class MediaFrontEnd : public MediaTest {};

TEST_F(MediaFrontEnd, RegistryPicksByPayloadType) {
  // Without the recording implementation in the way: the library's own.
  mnet_media_registry_clear();
  ASSERT_EQ(MNET_OK, mnet_init_media());
  log_.Take();
  struct Row {
    u32 pt;
    bool made;
    const char* line;
  };
  const Row rows[] = {
      {255, true, "create media instance: dynamic"},
      {106, true, "create media instance: webrtc"},
      {0, true, "create media instance: webrtc"},
      {96, true, "create media instance: zrt "},  // a legacy type
      {5, false, nullptr},                                 // a type nobody serves
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.pt);
    mnet_media_t* m = Make(row.pt, false);
    EXPECT_EQ(row.made, m != nullptr);
    if (row.line) EXPECT_NE(log_.Take().find(row.line), std::string::npos);
  }
  // A second start registers nothing twice; an empty registry binds nothing.
  EXPECT_EQ(MNET_OK, mnet_init_media());
  mnet_media_registry_clear();
  mnet_media_t m{};
  m.lock = mnet_os_rwlock_create();
  EXPECT_EQ(MNET_ENOTSUPP, media_bind_impl(&m));
  mnet_os_rwlock_destroy(m.lock);
  media_create_cfg_t cfg{106, 1, FALSE};
  EXPECT_EQ(nullptr, media_create_instance(&cfg));
  EXPECT_EQ(nullptr, media_create_instance(nullptr));
  log_.Take();
}

TEST_F(MediaFrontEnd, CreationDefaults) {
  mnet_media_t* m = Fake(0, true);
  ASSERT_NE(m, nullptr);
  const mnet_media_cfg_t& c = m->cfg;
  EXPECT_EQ(0, m->refcount);
  EXPECT_EQ(255u, c.send_ptype);
  EXPECT_EQ(1u, c.maxdelay_policy);
  EXPECT_EQ(127u, c.red_cfg.red_ptype);
  EXPECT_EQ(2u, c.red_count);
  EXPECT_EQ(1300u, c.mtu);
  EXPECT_EQ(TRUE, c.audio);
  mnet_media_t* v = Fake(106, false);
  EXPECT_EQ(FALSE, v->cfg.audio);
}

TEST_F(MediaFrontEnd, DirectionChecks) {
  mnet_media_t* snd = Fake(106, true);
  mnet_media_t* rcv = Fake(108, false);
  ASSERT_TRUE(snd && rcv);
  FakeImpl::Rec().Clear();
  EXPECT_EQ(MNET_OK, media_start_send(rcv));
  EXPECT_EQ(MNET_OK, media_stop_send(rcv));
  EXPECT_EQ(0u, FakeImpl::Rec().Count("start_send") + FakeImpl::Rec().Count("stop_send"));
  EXPECT_EQ(MNET_ENOTSUPP, media_start_recv(snd));
  EXPECT_EQ(MNET_ENOTSUPP, media_stop_recv(snd));
  EXPECT_EQ(MNET_ENOTSUPP, media_reset_recv(snd));
  EXPECT_EQ(MNET_ENOTSUPP, media_set_recv_maxdelay(snd, 2, 10, 20));
  EXPECT_EQ(MNET_ENOTSUPP, media_set_recv_syncparam(snd, "g"));
  Frame f(106, 1000, 10);
  EXPECT_EQ(MNET_ENOTINITED, media_app_send(rcv, &f.f, 0));
  EXPECT_EQ(MNET_ENOTINITED, media_send_telephone_event(rcv, 1, 2, 3));
  EXPECT_EQ(MNET_ENOTSUPP, media_send_telephone_event(snd, 1, 2, 3));  // no slot
  mnet_frame_t* out = nullptr;
  EXPECT_EQ(MNET_EINVAL, media_app_recv(rcv, nullptr, 0));
  EXPECT_EQ(MNET_EAGAIN, media_app_recv(rcv, &out, 0));
  EXPECT_EQ(MNET_OK, media_start_recv(rcv));
  EXPECT_NE(0u, rcv->cfg.recv_start_time);
  EXPECT_EQ(MNET_EINVAL, media_start_send(nullptr));
  log_.Take();
}

TEST_F(MediaFrontEnd, SettingsAlreadyInForceCallNothing) {
  mnet_media_t* m = Fake(0, false);
  ASSERT_NE(m, nullptr);
  Record& r = FakeImpl::Rec();
  r.Clear();
  EXPECT_EQ(MNET_OK, media_set_nack(m, TRUE, 1));
  EXPECT_EQ(MNET_OK, media_set_nack(m, TRUE, 2));
  EXPECT_EQ(1u, r.Count("set_nack"));
  EXPECT_EQ(1u, m->cfg.nack_mode);
  media_red_cfg_t red{127};
  EXPECT_EQ(MNET_OK, media_set_red(m, TRUE, &red));
  EXPECT_EQ(MNET_OK, media_set_red(m, TRUE, &red));
  EXPECT_EQ(1u, r.Count("set_red"));
  EXPECT_EQ(MNET_OK, media_set_uep(m, FALSE));
  EXPECT_EQ(0u, r.Count("set_uep"));
  EXPECT_EQ(MNET_OK, media_set_recv_maxdelay(m, 1, 0, 0));
  EXPECT_EQ(0u, r.Count("set_recv_maxdelay"));
  EXPECT_EQ(MNET_OK, media_set_recv_maxdelay(m, 3, 100, 400));
  EXPECT_EQ(1u, r.Count("set_recv_maxdelay"));
  EXPECT_EQ(MNET_ENOTSUPP, media_set_red_count(m, 3));  // no slot
  EXPECT_EQ(MNET_OK, media_set_antijit_ver(m, 10));     // no slot: 0
  log_.Take();
}

TEST_F(MediaFrontEnd, SyncConfigurationRules) {
  mnet_media_t* a = Fake(0, true);
  mnet_media_t* b = Fake(0, true);
  mnet_media_t* v = Fake(106, true);
  ASSERT_TRUE(a && b && v);
  auto cfg = [](u32 type, const char* group) {
    mnet_sync_cfg_t c{};
    c.type = type;
    std::snprintf(c.sync_group_id, sizeof c.sync_group_id, "%s", group);
    return c;
  };
  struct Step {
    u32 type;
    const char* group;
    s32 rc;
  };
  const Step steps[] = {
      {1, "", MNET_EINVAL},   {1, "room-7", MNET_OK}, {1, "room-7", MNET_EBUSY}, {2, "x", MNET_EBUSY},
      {0, "", MNET_OK},       {2, "x", MNET_OK},      {1, "room-7", MNET_EBUSY}, {0, "", MNET_OK},
      {1, "room-7", MNET_OK},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::to_string(s.type) + s.group);
    mnet_sync_cfg_t c = cfg(s.type, s.group);
    EXPECT_EQ(s.rc, media_set_sync_cfg(a, &c));
  }
  mnet_sync_cfg_t c = cfg(1, "room-7");
  EXPECT_EQ(MNET_OK, media_set_sync_cfg(b, &c));
  Record& r = FakeImpl::Rec();
  const u32 h = mnet_str_hash("room-7");
  ASSERT_EQ(3u, r.start_ts.size());  // a twice, b once
  for (u32 ts : r.start_ts) EXPECT_EQ(h, ts);
  for (u16 seq : r.seqs) EXPECT_EQ(static_cast<u16>(h & 0xFFFF), seq);
  // Video: the type and the group are kept, no timestamp is touched.
  EXPECT_EQ(MNET_OK, media_set_sync_cfg(v, &c));
  EXPECT_EQ(3u, r.start_ts.size());
  mnet_sync_cfg_t out{};
  EXPECT_EQ(MNET_OK, media_get_sync_cfg(v, &out));
  EXPECT_EQ(1u, out.type);
  EXPECT_STREQ("room-7", out.sync_group_id);
  EXPECT_NE(log_.Take().find("media type is video!"), std::string::npos);
  // The receive sync parameter makes type 3; a type-1 request is refused.
  mnet_media_t* rcv = Fake(0, false);
  EXPECT_EQ(MNET_OK, media_set_recv_syncparam(rcv, "grp"));
  EXPECT_EQ(3u, rcv->cfg.sync_type);
  EXPECT_EQ(MNET_EBUSY, media_set_sync_cfg(rcv, &c));
  log_.Take();
}

TEST_F(MediaFrontEnd, ResetRecvForgetsThePayloadTypeAndKeepsTheImplementation) {
  mnet_media_t* m = Fake(106, false);
  ASSERT_NE(m, nullptr);
  const auto ops = m->ops.app_recv;
  m->cfg.width = 640;
  m->cfg.keyframe_recv_cnt = 3;
  m->recv_frames_statis.base.count = 9;
  EXPECT_EQ(MNET_OK, media_reset_recv(m));
  EXPECT_EQ(255u, m->cfg.media_type);
  EXPECT_EQ(0u, m->cfg.width);
  EXPECT_EQ(0u, m->cfg.keyframe_recv_cnt);
  EXPECT_EQ(0u, m->recv_frames_statis.base.count);
  EXPECT_EQ(ops, m->ops.app_recv);
  EXPECT_EQ(1u, FakeImpl::Rec().Count("reset_recv"));
}

namespace hooks {
std::atomic<int> seen{0};
s32 Consume(mnet_entry_t*, void*, void*) {
  seen++;
  return MNET_ECONSUMED;
}
}  // namespace hooks

TEST_F(MediaFrontEnd, SendFrameHookThatConsumesStopsTheFrame) {
  hooks::seen = 0;
  Entry e(3);
  mnet_media_t* m = Fake(106, true, &e);
  ASSERT_NE(m, nullptr);
  mnet_hook_ext_t ext{};
  ext.hook_id = MNET_HOOK_SEND_FRAME;
  mnet_hook_node_t node{};
  node.callback = &hooks::Consume;
  node.ext = &ext;
  list_head* head = &e.rec.hooks[MNET_HOOK_SEND_FRAME];
  node.link.next = head;
  node.link.prev = head;
  head->next = &node.link;
  head->prev = &node.link;
  Frame f(106, 1000, 100);
  EXPECT_EQ(MNET_ECONSUMED, media_app_send(m, &f.f, 0));
  EXPECT_EQ(1, hooks::seen.load());
  EXPECT_EQ(0u, FakeImpl::Rec().Count("app_send"));
  netmodules_statis_t st{};
  EXPECT_EQ(MNET_OK, media_get_send_frames_statis(m, &st));
  EXPECT_EQ(0u, st.count);
  EXPECT_EQ(0u, st.errors);
  mnet_list_init(head);
  EXPECT_EQ(MNET_OK, media_app_send(m, &f.f, 0));
  EXPECT_EQ(MNET_OK, media_get_send_frames_statis(m, &st));
  EXPECT_EQ(1u, st.count);
  EXPECT_EQ(100u, st.bytes);
  Forget(m);
  EXPECT_EQ(MNET_OK, media_destroy_instance(m));
  log_.Take();
}

TEST_F(MediaFrontEnd, AvSyncArgumentChecks) {
  mnet_media_t* video = Fake(106, false);
  mnet_media_t* audio = Fake(0, false);
  mnet_media_t* sender = Fake(108, true);
  EXPECT_EQ(MNET_EINVAL, media_set_recv_avsync(nullptr, nullptr));
  EXPECT_EQ(MNET_EINVAL, media_set_recv_avsync(audio, nullptr));   // not a video media
  EXPECT_EQ(MNET_EINVAL, media_set_recv_avsync(sender, audio));    // not a receive media
  EXPECT_EQ(MNET_EINVAL, media_set_recv_avsync(video, video));     // not an audio media
  EXPECT_EQ(MNET_ENOTSUPP, media_set_recv_avsync(video, audio));   // no slot
  log_.Take();
}

// ---- frame timing -------------------------------------------------------------------

class MediaTiming : public MediaTest {};

TEST_F(MediaTiming, SendPayloadTypeSetsTheAudioClock) {
  struct Row {
    u32 pt;
    s32 pacms;
    u32 freq, want_pacms, pacts, ts_mod;
  };
  const Row rows[] = {
      {8, 0, 8, 30, 240, 0}, {8, 20, 8, 20, 160, 1}, {120, 0, 48, 20, 960, 0}, {0, 0, 8, 30, 240, 0},
      {13, 0, 32, 20, 640, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.pt);
    mnet_media_t* m = Fake(row.pt, true);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(MNET_OK, media_set_send_ptype(m, row.pt, row.pt, row.pacms));
    EXPECT_EQ(row.freq, m->cfg.send_freq);
    EXPECT_EQ(row.want_pacms, m->cfg.pacms);
    EXPECT_EQ(row.pacts, m->cfg.pacts);
    EXPECT_EQ(row.ts_mod, m->cfg.ts_mod);
    EXPECT_EQ(row.pt, m->cfg.send_ptype);
  }
  mnet_media_t* v = Fake(106, true);
  EXPECT_EQ(MNET_OK, media_set_send_ptype(v, 106, 106, 0));
  EXPECT_EQ(90u, v->cfg.send_freq);
  // An audio type without a table row gets the narrow-band clock.
  mnet_media_t* g = Fake(2, true);
  EXPECT_EQ(MNET_OK, media_set_send_ptype(g, 2, 2, 20));
  EXPECT_EQ(8u, g->cfg.send_freq);
  EXPECT_EQ(160u, g->cfg.pacts);
}

TEST_F(MediaTiming, AudioTimestampsAdvanceByThePacketStep) {
  mnet_media_t* m = Fake(8, true);
  ASSERT_EQ(MNET_OK, media_set_send_ptype(m, 8, 8, 0));
  const u64 captures[] = {5000, 5007, 5100, 5101};
  for (u64 c : captures) {
    Frame f(8, c, 240);
    EXPECT_EQ(MNET_OK, media_app_send(m, &f.f, 0));
  }
  EXPECT_EQ((std::vector<u32>{240, 480, 720, 960}), FakeImpl::Rec().sent_ts);
  EXPECT_EQ(240u, m->cfg.max_frame_size);
  netmodules_statis_t st{};
  media_get_send_frames_statis(m, &st);
  EXPECT_EQ(4u, st.count);
  EXPECT_EQ(93000u, st.max_gap);
}

TEST_F(MediaTiming, AudioFrameRateCheckOverOneSecond) {
  struct Row {
    int frames;
    bool prints;
  };
  for (const Row& row : {Row{40, true}, Row{45, false}, Row{50, false}}) {
    SCOPED_TRACE(row.frames);
    mnet_media_t* m = Fake(8, true);
    ASSERT_EQ(MNET_OK, media_set_send_ptype(m, 8, 8, 20));
    log_.Take();
    for (int i = 0; i < row.frames; ++i) {
      Frame f(8, 10000 + static_cast<u64>(i) * 1000 / (row.frames - 1), 160);
      ASSERT_EQ(MNET_OK, media_app_send(m, &f.f, 0));
    }
    const std::string text = log_.Take();
    EXPECT_EQ(row.prints, text.find("media check audio fps: dynamic!") != std::string::npos) << text;
    if (row.prints) EXPECT_NE(text.find("fps=50 fps_cur=40"), std::string::npos) << text;
    EXPECT_EQ(row.prints ? 1u : 0u, m->send_frames_statis.rate_changed);
  }
}

TEST_F(MediaTiming, AudioWithoutPacketTimeIsRefusedOnceTheWindowCloses) {
  mnet_media_t* m = Fake(0, true);
  ASSERT_NE(m, nullptr);
  for (int i = 0; i < 50; ++i) {
    Frame f(0, 2000 + static_cast<u64>(i) * 20, 160);
    ASSERT_EQ(MNET_OK, media_app_send(m, &f.f, 0)) << i;
  }
  for (int i = 50; i < 53; ++i) {
    Frame f(0, 2000 + static_cast<u64>(i) * 20, 160);
    EXPECT_EQ(MNET_EINVAL, media_app_send(m, &f.f, 0)) << i;
  }
  const std::string text = log_.Take();
  EXPECT_EQ(3u, Count(text, "media check pacms = 0"));
  EXPECT_EQ(50u, FakeImpl::Rec().Count("app_send"));
}

TEST_F(MediaTiming, VideoTimestampsKeepFiveMillisecondsAndPayBackLater) {
  mnet_media_t* m = Fake(106, true);
  ASSERT_EQ(MNET_OK, media_set_send_ptype(m, 106, 106, 0));
  log_.Take();
  u64 t = 7000;
  Frame first(106, t, 100, true);
  ASSERT_EQ(MNET_OK, media_app_send(m, &first.f, 0));
  EXPECT_EQ(5u, m->cfg.extra_time);
  for (int i = 0; i < 15; ++i) {
    t += 2;
    Frame f(106, t, 100);
    ASSERT_EQ(MNET_OK, media_app_send(m, &f.f, 0));
  }
  EXPECT_EQ(50u, m->cfg.extra_time);
  t += 40;
  Frame late(106, t, 100);
  ASSERT_EQ(MNET_OK, media_app_send(m, &late.f, 0));
  EXPECT_EQ(15u, m->cfg.extra_time);
  const std::vector<u32>& ts = FakeImpl::Rec().sent_ts;
  ASSERT_EQ(17u, ts.size());
  EXPECT_EQ(450u, ts[0]);
  for (size_t i = 1; i < ts.size(); ++i) EXPECT_EQ(450u, ts[i] - ts[i - 1]) << i;
  EXPECT_EQ(1u, Count(log_.Take(), "extra_time upto 50"));
  EXPECT_EQ(1u, m->cfg.keyframe_send_cnt);
}

TEST_F(MediaTiming, VideoBitRateCheck) {
  mnet_media_t* m = Fake(106, true);
  ASSERT_EQ(MNET_OK, media_set_send_ptype(m, 106, 106, 0));
  ASSERT_EQ(MNET_OK, media_set_send_bitrate(m, 1000000));
  log_.Take();
  for (u64 at : {20000ull, 20500ull, 21000ull}) {
    Frame f(106, at, 50000);
    ASSERT_EQ(MNET_OK, media_app_send(m, &f.f, 0));
  }
  const std::string text = log_.Take();
  EXPECT_NE(text.find("media check video bps: overlimit! h=7 bps=1000000 bps_cur=1200000"), std::string::npos) << text;
  EXPECT_EQ(1200000u, m->cfg.max_bitrate);
}

TEST_F(MediaTiming, FailedSendsCountAsErrorsAndNoRoomCountsNothing) {
  mnet_media_t* m = Fake(106, true);
  Record& r = FakeImpl::Rec();
  Frame f(106, 100, 10);
  r.app_send_rc = MNET_ERROR;
  EXPECT_EQ(MNET_ERROR, media_app_send(m, &f.f, 0));
  r.app_send_rc = MNET_EAGAIN;
  EXPECT_EQ(MNET_EAGAIN, media_app_send(m, &f.f, 0));
  netmodules_statis_t st{};
  media_get_send_frames_statis(m, &st);
  EXPECT_EQ(0u, st.count);
  EXPECT_EQ(1u, st.errors);
  // The send reset clears the counters and the timing.
  EXPECT_EQ(MNET_OK, media_reset_send(m));
  media_get_send_frames_statis(m, &st);
  EXPECT_EQ(0u, st.errors);
  EXPECT_EQ(0u, m->cfg.extra_time);
  EXPECT_EQ(0u, m->cfg.send_freq);
  log_.Take();
}

TEST_F(MediaTiming, ReceiveCountersGapsKeyFramesAndLosses) {
  mnmedia_test_util::DrivenClock clock;
  Entry e(4);
  mnet_media_t* m = Fake(106, false, &e);
  mnmedia_test_util::DrivenClock::Set(50'000'000);
  ASSERT_EQ(MNET_OK, media_start_recv(m));
  struct Row {
    u32 seq;
    bool key, complete;
    u64 advance_us;
    u32 errors_after;
  };
  const Row rows[] = {
      {10, true, true, 300000, 9},  // nine frames before the first one are missing
      {13, false, true, 40000, 11},
      {14, false, false, 40000, 12},
      {500, false, true, 40000, 12 + 485},
      {1, false, true, 40000, 12 + 485 + 1},  // the sender restarted
  };
  for (const Row& row : rows) {
    mnmedia_test_util::DrivenClock::Advance(row.advance_us);
    mnet_frame_t* f = mnet_get_frame(&e.frames, 64);
    f->frame_id = row.seq;
    f->key_frame = row.key;
    f->complete = row.complete;
    FakeImpl::Rec().to_deliver.push_back(f);
    mnet_frame_t* out = nullptr;
    ASSERT_EQ(MNET_OK, media_app_recv(m, &out, 0));
    EXPECT_EQ(row.seq == 10 ? 0u : 40u, out->recv_intv_ms);
    mnet_put_frame(out);
    netmodules_statis_t st{};
    media_get_recv_frames_statis(m, &st);
    EXPECT_EQ(row.errors_after, st.errors) << row.seq;
  }
  EXPECT_EQ(1u, m->cfg.keyframe_recv_cnt);
  EXPECT_EQ(300u, m->cfg.first_keyframe_ms);
  netmodules_statis_t st{};
  media_get_recv_statis(m, &st);
  EXPECT_EQ(5u, st.count);
  EXPECT_EQ(320u, st.bytes);
  mnet_media_cfg_t cfg{};
  EXPECT_EQ(MNET_OK, media_get_recv_cfg(m, &cfg));
  EXPECT_EQ(1u, cfg.last_frame_seq);
}

TEST_F(MediaTiming, MtuTuning) {
  struct Row {
    u32 pt, bytes;
    s32 mtu;  // -1: unchanged
  };
  const Row rows[] = {{106, 2000, 666}, {106, 600, 300}, {106, 60000, 1300}, {106, 20000, -1}, {31, 5, 1400}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.bytes);
    mnet_media_t* m = Fake(106, true);
    FakeImpl::Rec().Clear();
    EXPECT_EQ(MNET_OK, media_tune_send_mtu(m, row.pt, row.bytes));
    if (row.mtu < 0) {
      EXPECT_TRUE(FakeImpl::Rec().mtus.empty());
      EXPECT_EQ(1300u, m->cfg.mtu);
    } else {
      ASSERT_EQ(1u, FakeImpl::Rec().mtus.size());
      EXPECT_EQ(row.mtu, FakeImpl::Rec().mtus[0]);
      EXPECT_EQ(static_cast<u32>(row.mtu), m->cfg.mtu);
    }
  }
  EXPECT_EQ(MNET_EINVAL, media_tune_send_mtu(nullptr, 106, 1));
  log_.Take();
}

TEST_F(MediaTiming, AudioCodecTable) {
  EXPECT_STREQ("opus", mnet_audio_codec_find(120)->name);
  EXPECT_EQ(16u, mnet_audio_codec_find(9)->rate_khz);
  EXPECT_EQ(nullptr, mnet_audio_codec_find(2));
  EXPECT_STREQ("null", mnet_audio_codec_find(128)->name);
  EXPECT_EQ(128u, mnet_audio_codec_table[16].ptype);
  EXPECT_EQ(0u, mnet_audio_codec_table[63].ptype);
}

}  // namespace mnmedia_frontend_test
