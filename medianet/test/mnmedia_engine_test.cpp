// The engine media over the real engine channels and packetizers: frames in
// at one send media, RTP through the send packetizer, over a loopback UDP
// socket into the receive packetizer and its channel, and out of the
// receive media through a pace task, byte-equal. Then the engine media's own
// rules (anti-jitter version, payload-type sets, send checks, switches of
// implementation on the payload types sent and received) and the dynamic
// switcher that stands in while the payload type is unknown.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "mnmedia_test_util.h"
#include "mnvic_test_util.h"
#include "rtprecv_pktz_util.h"
#include "zurtest/scoped_env.h"
#include "rtpv2_test_util.h"
#include "source/media/webrtc_media_wrapper.h"

namespace mnmedia_engine_test {

using Bytes = std::vector<u8>;

// Two UDP sockets on 127.0.0.1 with kernel-chosen ports.
class Loopback {
 public:
  // The receiving socket binds with port 0 and getsockname then stores the port the kernel picked
  // in to_, so the order matters: Carry sends to that address. The sending socket is not bound
  // here; the kernel gives it a port at its first sendto.
  Loopback() {
    tx_ = socket(AF_INET, SOCK_DGRAM, 0);
    rx_ = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(0, bind(rx_, reinterpret_cast<sockaddr*>(&a), sizeof a));
    socklen_t len = sizeof to_;
    EXPECT_EQ(0, getsockname(rx_, reinterpret_cast<sockaddr*>(&to_), &len));
    // Asks for 4 << 20 = 4194304 bytes. The kernel may grant less, and the result is not looked
    // at: Carry reads each datagram back before it returns, so little room is needed.
    int big = 4 << 20;
    setsockopt(rx_, SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
  }
  ~Loopback() {
    close(tx_);
    close(rx_);
  }
  Loopback(const Loopback&) = delete;
  Loopback& operator=(const Loopback&) = delete;
  // Sends one datagram and reads it back from the other socket.
  Bytes Carry(const Bytes& b) {
    EXPECT_EQ(static_cast<ssize_t>(b.size()),
              sendto(tx_, b.data(), b.size(), 0, reinterpret_cast<const sockaddr*>(&to_), sizeof to_));
    pollfd p{rx_, POLLIN, 0};
    // Waits up to five seconds. A timeout or a poll error gives an empty result, which the
    // caller's byte comparison then reports as a difference.
    if (poll(&p, 1, 5000) != 1) return {};
    // recv cuts a datagram longer than the buffer down to 2048 bytes, so a longer one would come
    // back unequal rather than overrun it.
    Bytes out(2048);
    const ssize_t n = recv(rx_, out.data(), out.size(), 0);
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
  }

 private:
  int tx_ = -1;
  int rx_ = -1;
  sockaddr_in to_{};
};

// Frames a receive-to callback was given, with their bytes.
struct Got {
  // Guards the three vectors below. Callback appends to them together, so index i means the same
  // frame in each.
  std::mutex mutex;
  std::vector<Bytes> frames;
  std::vector<u32> ids;
  std::vector<u32> keys;
  static s32 Callback(void* data, mnet_frame_t* f, s32) {
    auto* self = static_cast<Got*>(data);
    // The payload is copied while the callback runs, so the later comparison does not depend on
    // how long the frame itself lives.
    std::lock_guard<std::mutex> hold(self->mutex);
    self->frames.emplace_back(f->data, f->data + f->data_size);
    self->ids.push_back(f->frame_id);
    self->keys.push_back(f->key_frame);
    return 0;
  }
  size_t Size() {
    std::lock_guard<std::mutex> hold(mutex);
    return frames.size();
  }
};

// Base fixture for the engine media tests. It rebuilds the media registry for each test, gives
// every entry one shared frame pool, and remembers the media and locks its helpers create so that
// TearDown can release them in a fixed order.
class EngineMedia : public rtpv2_test_util::Rtpv2Test {
 protected:
  void SetUp() override {
    rtpv2_test_util::Rtpv2Test::SetUp();
    mnet_log_set_print_dst(MNET_LOG_DST_WEBRTC);
    mnet_log_set_print_error_dst(MNET_LOG_DST_WEBRTC);
    mnet_media_registry_clear();
    ASSERT_EQ(MNET_OK, mnet_init_media());
    ASSERT_EQ(MNET_OK, mnet_mem_pool_init(&frames_, 4, &mnmedia_test_util::FrameClasses));
    for (u32 size : {200u, 2048u, 10240u, 20480u}) ASSERT_EQ(MNET_OK, mnet_init_memory(&frames_, size, 64));
    // Drops what the set-up logged, so that a search in a test finds lines of that test. Tests
    // call Take() between steps for the same reason.
    log_.Take();
  }
  void TearDown() override {
    // The order counts. Pace tasks deliver from media, so they stop first; media point at entries
    // whose lock the helper made, so media go before the locks; and frames_ goes last, after the
    // base class, since the entries still point at it. This also runs for tests that never started
    // a pace task, with pool_ still zeroed.
    mnet_media_destroy_pace(&pool_);
    for (mnet_media_t* m : media_) EXPECT_EQ(MNET_OK, media_destroy_instance(m));
    media_.clear();
    for (mnet_os_rwlock_t* l : locks_) mnet_os_rwlock_destroy(l);
    // The library's own registry again, as its start left it.
    mnet_media_registry_clear();
    EXPECT_EQ(MNET_OK, mnet_init_media());
    mnet_log_set_print_dst(MNET_LOG_PRINT_DEFAULT_DST);
    mnet_log_set_print_error_dst(MNET_LOG_PRINT_DEFAULT_DST);
    rtpv2_test_util::Rtpv2Test::TearDown();
    mnet_destroy_memory(&frames_);
  }

  // A packetizer of the handle with its entry ready for the media layer.
  mnet_packetizer_t* Packetizer(s32 h, u32 pt, bool send) {
    mnet_packetizer_t* pk = Make(h, pt, send);
    EXPECT_NE(pk, nullptr);
    // EXPECT and an early return stand in for ASSERT, which gtest allows only in functions
    // returning void. Callers get null and have to check it where they go on to use the
    // packetizer.
    if (pk == nullptr) return nullptr;
    mnet_entry_t* e = pk->owner;
    // The entry gets a lock of its own here, which Feed takes for writing. It is also kept in
    // locks_, because TearDown destroys it from there.
    e->lock = mnet_os_rwlock_create();
    locks_.push_back(e->lock);
    e->recv_frame_pool = &frames_;
    e->send_frame_pool = &frames_;
    EXPECT_EQ(0, send ? packetizer_start_send(pk) : packetizer_start_recv(pk));
    return pk;
  }
  // A media of the handle; entry may be null.
  mnet_media_t* Media(s32 h, u32 pt, bool send, mnet_entry_t* entry) {
    // The direction is fixed at creation. The entry is attached only afterwards, so creation
    // itself cannot rely on it, and a media that failed to be created is not put on the list for
    // TearDown.
    media_create_cfg_t cfg{pt, h, send ? TRUE : FALSE};
    mnet_media_t* m = media_create_instance(&cfg);
    EXPECT_NE(m, nullptr);
    if (m != nullptr) {
      m->entry = entry;
      media_.push_back(m);
    }
    return m;
  }
  // One datagram into a receive packetizer as the receive task hands it in.
  void Feed(mnet_packetizer_t* to, const Bytes& d) {
    mnet_entry_t* e = to->owner;
    mnet_pkt_t* p = mnet_entry_alloc_pkt(e, 1500);
    ASSERT_NE(p, nullptr);
    // The bytes go behind the packet's headroom, and d has to fit in the 1500 bytes asked for.
    std::memcpy(p->data + p->headroom, d.data(), d.size());
    // Both views are set to the same whole datagram with its length and arrival time, as nothing
    // in front of the RTP header has to be stripped here.
    for (mnet_pkt_view_t* v : {&p->trans, &p->nadp}) {
      v->data = p->data + p->headroom;
      v->datalen = static_cast<s32>(d.size());
      v->layer_ts = mnet_time_us();
    }
    // The entry's write lock is held just for the hand-over to the packetizer. The packet is
    // dropped after the lock is released, which ends this function's own hold on it.
    mnet_os_rwlock_wrlock(e->lock);
    packetizer_recv(to, p, 0);
    mnet_os_rwlock_unlock(e->lock);
    alfec_pkt_drop(p);
  }
  // Everything the send packetizer sent, carried over the loopback into the
  // receive packetizer as the receive task hands datagrams in.
  void Carry(mnet_packetizer_t* from, mnet_packetizer_t* to) {
    // Take() empties the list of sent datagrams, so a later call carries only what was sent since.
    // The ASSERT below leaves this function at the first lost or changed datagram; the calling
    // test itself goes on.
    for (const Bytes& b : EntryOf(from)->sent.Take()) {
      const Bytes d = link_.Carry(b);
      ASSERT_EQ(b, d);
      Feed(to, d);
    }
  }
  // The condition is called again and again until it holds or the time is up, so it may do work of
  // its own: the audio test and PullOne pull frames inside it.
  static bool WaitFor(const std::function<bool()>& cond, int ms = 10000) {
    return mnmedia_test_util::WaitUntil(cond, ms);
  }

  mnet_frame_pool_t frames_{};
  pace_recv_task_pool_t pool_{};
  std::vector<mnet_media_t*> media_;
  std::vector<mnet_os_rwlock_t*> locks_;
  Loopback link_;
};

TEST_F(EngineMedia, VideoFramesCrossTheLoopbackByteEqual) {
  // Sender and receiver use different handles, so each side has its own packetizer, entry and
  // media, and the datagrams carried by Carry are what links them.
  constexpr s32 kTx = 120, kRx = 121;
  mnet_packetizer_t* tx = Packetizer(kTx, 106, true);
  mnet_packetizer_t* rx = Packetizer(kRx, 106, false);
  ASSERT_TRUE(tx && rx);
  mnet_media_t* snd = Media(kTx, 106, true, tx->owner);
  mnet_media_t* rcv = Media(kRx, 106, false, rx->owner);
  ASSERT_EQ(MNET_OK, media_set_send_ptype(snd, 106, 106, 0));
  ASSERT_EQ(MNET_OK, media_start_send(snd));
  ASSERT_EQ(MNET_OK, media_start_recv(rcv));
  Got got;
  ASSERT_EQ(MNET_OK, media_set_recvto_cb(rcv, &Got::Callback, &got));
  // Set just around the start of the pace pool and cleared right after it, so that later tests do
  // not inherit the setting. The other variable is put back when normal_prio goes out of scope.
  setenv("MNET_PACE_TASK_NUM", "1", 1);
  zurtest::ScopedEnv normal_prio({{"MNET_NORMAL_PRIO_TASK", "1"}});
  ASSERT_EQ(MNET_OK, init_media_pace_recv(&pool_));
  unsetenv("MNET_PACE_TASK_NUM");
  media_ref(rcv);  // the core's reference
  ASSERT_EQ(MNET_OK, mnet_media_enable_pace(&pool_, rcv));

  std::vector<Bytes> sent;
  sent.push_back(mnvic_util::KeyFrame(1, 6000));
  // The sizes run 300, 1000, 1700 and so on up to 300 + 700 * 8 = 5900 bytes, so the run has
  // pictures that fit one datagram and pictures that need several.
  for (int i = 0; i < 9; ++i) sent.push_back(mnvic_util::DeltaFrame(10 + i, 300 + 700 * i));
  // Frame times are in milliseconds, hence the division. Pictures are 40 ms apart, so the tenth
  // one is stamped base + 360.
  const u64 base = mnet_time_us() / 1000;
  for (size_t i = 0; i < sent.size(); ++i) {
    mnmedia_test_util::Frame f(106, base + 40 * i, static_cast<u32>(sent[i].size()), i == 0);
    f.bytes = sent[i];
    // The frame's data pointer has to be set again after the assignment, because the vector may
    // have moved to a new buffer.
    f.f.data = f.bytes.data();
    ASSERT_EQ(MNET_OK, media_app_send(snd, &f.f, 0)) << i;
    Carry(tx, rx);
  }
  // Delivery happens on the pace task, not in this loop, so the test waits for the count and then
  // reads the results under the mutex.
  ASSERT_TRUE(WaitFor([&] { return got.Size() == sent.size(); })) << got.Size();
  {
    std::lock_guard<std::mutex> hold(got.mutex);
    for (size_t i = 0; i < sent.size(); ++i) {
      EXPECT_EQ(sent[i], got.frames[i]) << i;
      // Frame numbers start at 1 and rise by one, so the picture at index 0 has number 1 and a
      // dropped picture would leave a gap.
      EXPECT_EQ(i + 1, got.ids[i]) << i;
    }
    EXPECT_EQ(1u, got.keys[0]);
  }
  // Pacing ends before the receive counters are read, so the pace task no longer pulls from this
  // media while they are compared.
  EXPECT_EQ(MNET_OK, mnet_media_disable_pace(&pool_, rcv, FALSE));
  netmodules_statis_t st{};
  media_get_send_frames_statis(snd, &st);
  EXPECT_EQ(sent.size(), st.count);
  media_get_recv_frames_statis(rcv, &st);
  EXPECT_EQ(sent.size(), st.count);
  EXPECT_EQ(0u, st.errors);
  EXPECT_EQ(1u, snd->cfg.keyframe_send_cnt);
  EXPECT_EQ(1u, rcv->cfg.keyframe_recv_cnt);
  media_get_recv_pkts_statis(rcv, &st);
  EXPECT_EQ(0u, st.errors);
  // A lower bound only: each picture takes at least one packet and the larger ones take more.
  EXPECT_GE(st.count, sent.size());
  // The media layer wrote no error line (the packetizer registry's refusals
  // of the other implementations are its own).
  std::string text = log_.Take();
  // Cuts out each error line from its tag to the end of the line and lets it pass only if it names
  // _rtp_create_instance. On a last line without a newline, substr simply takes the rest of the
  // text.
  for (size_t at = text.find("[ERROR  ]"); at != std::string::npos; at = text.find("[ERROR  ]", at + 1)) {
    const size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end - at);
    EXPECT_NE(std::string::npos, line.find("_rtp_create_instance")) << line;
  }
}

TEST_F(EngineMedia, AudioFramesCrossTheLoopbackByteEqual) {
  constexpr s32 kTx = 130, kRx = 131;
  mnet_packetizer_t* tx = Packetizer(kTx, 0, true);
  mnet_packetizer_t* rx = Packetizer(kRx, 0, false);
  ASSERT_TRUE(tx && rx);
  mnet_media_t* snd = Media(kTx, 0, true, tx->owner);
  mnet_media_t* rcv = Media(kRx, 0, false, rx->owner);
  ASSERT_EQ(MNET_OK, media_set_send_ptype(snd, 0, 0, 20));
  ASSERT_EQ(MNET_OK, media_start_send(snd));
  ASSERT_EQ(MNET_OK, media_start_recv(rcv));
  constexpr int kFrames = 12;
  std::vector<Bytes> sent;
  // Payload type 0 is 8 kHz audio with one byte per sample, so 160 bytes are 20 ms, and that is
  // the step between frames.
  const u64 base = mnet_time_us() / 1000;
  for (int i = 0; i < kFrames; ++i) {
    Bytes b(160);
    // Frame i starts at i * 31 modulo 256: 0, 31, 62 and so on, which differs for all twelve
    // frames. A repeated or swapped frame therefore fails the comparison.
    for (size_t k = 0; k < b.size(); ++k) b[k] = static_cast<u8>(i * 31 + k);
    sent.push_back(b);
    mnmedia_test_util::Frame f(0, base + 20 * static_cast<u64>(i), 160);
    f.bytes = b;
    f.f.data = f.bytes.data();
    ASSERT_EQ(MNET_OK, media_app_send(snd, &f.f, 0)) << i;
    Carry(tx, rx);
  }
  std::vector<Bytes> got;
  std::vector<u32> ids;
  // Without a pace task the test pulls for itself, at most one frame per call of the condition.
  // Each frame is copied first and then given back to its pool with mnet_put_frame.
  ASSERT_TRUE(WaitFor([&] {
    mnet_frame_t* f = nullptr;
    if (media_app_recv(rcv, &f, 0) == MNET_OK) {
      got.emplace_back(f->data, f->data + f->data_size);
      ids.push_back(f->frame_id);
      EXPECT_EQ(0u, f->media_type);
      mnet_put_frame(f);
    }
    return got.size() == sent.size();
  })) << got.size();
  EXPECT_EQ(sent, got);
  for (size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(i + 1, ids[i]);
  netmodules_statis_t st{};
  media_get_recv_pkts_statis(rcv, &st);
  // Each 160-byte frame travels in one packet, so here the packet count equals the frame count
  // exactly.
  EXPECT_EQ(static_cast<u64>(kFrames), st.count);
  EXPECT_EQ(0u, st.errors);
}

TEST_F(EngineMedia, AntiJitterVersionFromTheEnvironment) {
  struct Row {
    const char* value;
    u32 version;
    bool error;
  };
  // Unset gives 11, and 10 and 11 are taken as they are. Another number or text that is no number
  // falls back to 11 and logs an error line.
  const Row rows[] = {{nullptr, 11, false}, {"10", 10, false}, {"11", 11, false},
                      {"12", 11, true},     {"1", 11, true},     {"ab", 11, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value ? row.value : "unset");
    if (row.value) {
      setenv("MNET_AJ_VER", row.value, 1);
    } else {
      unsetenv("MNET_AJ_VER");
    }
    // The setting takes effect when the media are registered, so each row clears the registry and
    // starts it again. An instance created after that has to carry the same version.
    mnet_media_registry_clear();
    ASSERT_EQ(MNET_OK, mnet_init_media());
    EXPECT_EQ(row.version, webrtc_media_antijit_ver());
    const std::string text = log_.Take();
    EXPECT_EQ(row.error, text.find("anti jitter version wrongly set to") != std::string::npos) << text;
    mnet_media_t* m = Media(150, 106, false, nullptr);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(row.version, static_cast<webrtc_media_ins_t*>(m->impl_data)->aj_ver);
  }
  // Leaves the variable unset and the registry built without it, as the environment outlives this
  // test.
  unsetenv("MNET_AJ_VER");
  mnet_media_registry_clear();
  ASSERT_EQ(MNET_OK, mnet_init_media());
  log_.Take();
}

TEST_F(EngineMedia, PayloadTypeSetsAndInstances) {
  for (u32 pt : {106u, 108u, 0u, 9u, 11u, 13u, 98u, 100u, 109u, 120u, 127u}) EXPECT_TRUE(webrtc_ptype_known(pt)) << pt;
  for (u32 pt : {8u, 96u, 97u, 31u, 128u, 234u}) EXPECT_FALSE(webrtc_ptype_known(pt)) << pt;
  // Audio or video follows from the payload type alone: the two media differ only in handle and
  // type.
  mnet_media_t* a = Media(151, 0, false, nullptr);
  mnet_media_t* v = Media(152, 106, false, nullptr);
  ASSERT_TRUE(a && v);
  EXPECT_EQ(TRUE, a->cfg.audio);
  EXPECT_EQ(FALSE, v->cfg.audio);
  // Never started: stopping changes nothing.
  auto* ins = static_cast<webrtc_media_ins_t*>(v->impl_data);
  EXPECT_EQ(MNET_OK, media_stop_recv(v));
  EXPECT_EQ(0u, ins->rate_pending);
  EXPECT_EQ(v->impl_data, ins);
  // A negative handle is refused with null. The call goes straight to the library, since Media()
  // would report the null as a failure.
  media_create_cfg_t bad{106, -1, FALSE};
  EXPECT_EQ(nullptr, media_create_instance(&bad));
  log_.Take();
}

TEST_F(EngineMedia, SendChecks) {
  constexpr s32 kTx = 160;
  mnet_packetizer_t* tx = Packetizer(kTx, 106, true);
  mnet_media_t* snd = Media(kTx, 106, true, tx->owner);
  mnmedia_test_util::Frame video(106, 1000, 500, true);
  video.bytes = mnvic_util::KeyFrame(4, 500);
  video.f.data = video.bytes.data();
  // The size is taken from the bytes really built, which need not match the 500 given to the
  // constructor.
  video.f.data_size = static_cast<u32>(video.bytes.size());
  // Sending before media_start_send is refused, and the log line names the handle and enable=0.
  // The same frame goes through further down, once the media is started.
  EXPECT_EQ(MNET_ENOTINITED, media_app_send(snd, &video.f, 0));
  EXPECT_NE(log_.Take().find("webrtc media send fail h=160 enable=0"), std::string::npos);
  ASSERT_EQ(MNET_OK, media_start_send(snd));
  mnmedia_test_util::Frame audio(0, 1040, 160);
  EXPECT_EQ(MNET_EMISMATCH, media_app_send(snd, &audio.f, 0));
  // Type 108 is a known video type, yet it is refused while the media is set to 106: a frame does
  // not change the send type by itself. An unknown type such as 200 gets a different answer,
  // MNET_ENOTSUPP.
  mnmedia_test_util::Frame other(108, 1080, 500);
  EXPECT_EQ(MNET_EMISMATCH, media_app_send(snd, &other.f, 0));
  mnmedia_test_util::Frame unknown(200, 1120, 500);
  EXPECT_EQ(MNET_ENOTSUPP, media_app_send(snd, &unknown.f, 0));
  EXPECT_NE(log_.Take().find("unsupport media type 200"), std::string::npos);
  EXPECT_EQ(MNET_OK, media_app_send(snd, &video.f, 0));
  EXPECT_FALSE(EntryOf(tx)->sent.Take().empty());
  EXPECT_EQ(MNET_ENOTSUPP, media_send_telephone_event(snd, 1, 100, 10));  // a video channel has none
  // Starts as TRUE so that the FALSE checked below can only come from the call.
  BOOL32 key = TRUE;
  EXPECT_EQ(MNET_OK, media_get_recv_frame(snd, &key));
  EXPECT_EQ(FALSE, key);
  log_.Take();
}

TEST_F(EngineMedia, SendPayloadTypeSwitches) {
  mnet_media_t* m = Media(170, 106, true, nullptr);
  void* first = m->impl_data;
  // Video to video keeps the instance and changes just the type. Audio to video, further down,
  // needs a new instance, so impl_data changes and pointers taken before it are no longer usable.
  EXPECT_EQ(MNET_OK, media_set_send_ptype(m, 108, 108, 0));
  EXPECT_EQ(first, m->impl_data);
  EXPECT_EQ(108u, m->cfg.media_type);
  mnet_media_t* a = Media(171, 0, true, nullptr);
  void* audio = a->impl_data;
  EXPECT_EQ(MNET_OK, media_set_send_ptype(a, 106, 106, 0));
  EXPECT_NE(audio, a->impl_data);
  EXPECT_EQ(106u, a->cfg.media_type);
  EXPECT_EQ(FALSE, a->cfg.audio);
  EXPECT_NE(log_.Take().find("switch send media impl: h=171 pt(old=0 new=106)"), std::string::npos);
  // A type no implementation serves keeps the instance and the type.
  void* now = a->impl_data;
  EXPECT_EQ(MNET_ENOTSUPP, media_set_send_ptype(a, 5, 5, 0));
  EXPECT_EQ(now, a->impl_data);
  EXPECT_NE(log_.Take().find("create new instance fail -6"), std::string::npos);
}

TEST_F(EngineMedia, ReceivedPayloadTypeSwitches) {
  mnet_packetizer_t* rx = Packetizer(180, 0, false);
  mnet_entry_t* e = rx->owner;
  mnet_media_t* m = Media(180, 0, false, e);
  // Started once, on the first instance. The check of recv_enabled after the switch shows that the
  // new instance takes over the started state.
  ASSERT_EQ(MNET_OK, media_start_recv(m));
  void* first = m->impl_data;
  mnet_frame_t* f = nullptr;
  e->recv_ptype = 98;  // same engine kind: kept (no channel before the first packet)
  EXPECT_EQ(MNET_ENOTINITED, media_app_recv(m, &f, 0));
  EXPECT_EQ(first, m->impl_data);
  EXPECT_EQ(98u, m->cfg.media_type);
  e->recv_ptype = 106;  // video now
  // The pull that notices the change makes the switch and answers MNET_EMISMATCH without a frame.
  // The next pull is the first to reach the new instance.
  EXPECT_EQ(MNET_EMISMATCH, media_app_recv(m, &f, 0));
  EXPECT_NE(first, m->impl_data);
  EXPECT_EQ(106u, m->cfg.media_type);
  auto* ins = static_cast<webrtc_media_ins_t*>(m->impl_data);
  EXPECT_EQ(1u, ins->recv_enabled);
  EXPECT_NE(log_.Take().find("switch recv media impl: h=180 pt(old=98 new=106)"), std::string::npos);
  // No video channel for the handle: nothing to pull from.
  EXPECT_EQ(MNET_ENOTINITED, media_app_recv(m, &f, 0));
  log_.Take();
}

// ---- the dynamic switcher -------------------------------------------------------------

TEST_F(EngineMedia, DynamicReceiveMediaSwitchesOnTheFirstPull) {
  mnet_packetizer_t* rx = Packetizer(190, 106, false);
  mnet_entry_t* e = rx->owner;
  mnet_media_t* m = Media(190, 255, false, e);
  ASSERT_NE(m, nullptr);
  EXPECT_NE(log_.Take().find("create media instance: dynamic"), std::string::npos);
  // Filled with ones so that the zero sum shows the call cleared every field.
  netmodules_statis_t st{1, 1, 1, 1, 1};
  EXPECT_EQ(MNET_OK, m->ops.get_recv_statis(m, &st));
  EXPECT_EQ(0u, st.count + st.bytes + st.last_time + st.max_gap + st.errors);
  mnet_frame_t* f = nullptr;
  e->recv_ptype = 128;  // nothing received yet
  EXPECT_EQ(MNET_ENOTINITED, media_app_recv(m, &f, 0));
  mnet_pkt_t* p = mnet_entry_alloc_pkt(e, 100);
  EXPECT_EQ(MNET_ENOTSUPP, media_recv(m, p, 0));  // packets never switch to the engine
  mnet_free_pkt(p);
  // Start and NACK are set while the type is still unknown. The dynamic media has to remember both
  // and pass them on: after the switch the engine instance is enabled, with rtx on and NACK mode
  // 2.
  ASSERT_EQ(MNET_OK, media_start_recv(m));
  ASSERT_EQ(MNET_OK, media_set_nack(m, TRUE, 2));
  log_.Take();
  media_dump(m);
  EXPECT_NE(log_.Take().find("type=dynamic"), std::string::npos);
  // The first packet makes the receive packetizer's stack and channel.
  Feed(rx, rtprecv_pktz_util::Rtp(106, 1, 9000, 0x1234, false, 40));
  e->recv_ptype = 106;
  EXPECT_EQ(MNET_EAGAIN, media_app_recv(m, &f, 0));  // the engine media's answer: no frame yet
  // This cast is valid only now that the switch is made; before it, impl_data belonged to the
  // dynamic implementation.
  auto* ins = static_cast<webrtc_media_ins_t*>(m->impl_data);
  EXPECT_EQ(106u, ins->ptype);
  EXPECT_EQ(1u, ins->recv_enabled);
  EXPECT_NE(ins->channel, nullptr);
  EXPECT_EQ(TRUE, m->cfg.rtx);
  EXPECT_EQ(2u, m->cfg.nack_mode);
  media_dump(m);
  EXPECT_NE(log_.Take().find("impl_type=webrtc"), std::string::npos);
}

// A packet of a legacy payload type pushed into a dynamic receive media
// moves it to the legacy implementation, which takes the packet.
TEST_F(EngineMedia, DynamicReceiveMediaSwitchesToTheLegacyMediaOnAPacket) {
  mnet_packetizer_t* rx = Packetizer(192, 34, false);
  mnet_entry_t* e = rx->owner;
  mnet_media_t* m = Media(192, 255, false, e);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(MNET_OK, media_start_recv(m));
  mnet_pkt_t* p = mnet_entry_alloc_pkt(e, 100);
  ASSERT_NE(p, nullptr);
  e->recv_ptype = 5;  // a type no implementation serves: nothing to switch to
  EXPECT_EQ(MNET_ENOTSUPP, media_recv(m, p, 0));
  log_.Take();
  e->recv_ptype = 34;
  // The test wrote no RTP data into p, so the result is left unchecked. What counts is the switch,
  // seen in the log line, the media type and the dump.
  media_recv(m, p, 0);
  EXPECT_NE(log_.Take().find("create media instance: zrt "), std::string::npos);
  EXPECT_EQ(34u, m->cfg.media_type);
  media_dump(m);
  EXPECT_EQ(log_.Take().find("type=dynamic"), std::string::npos);
  mnet_free_pkt(p);
}

// A legacy video receiver that a run of engine-type packets moved to the
// engine media (a pull followed the packetizer there), and whose own stream
// then moved the packetizer back: the stream's packets, pushed into the
// media before any further pull, take it back to the legacy media and play
// on there. The engine media dropped them until the next pull, and with
// them the pictures that were on their way.
TEST_F(EngineMedia, LegacyStreamBackFromTheEngineMediaPlaysOnAtItsFirstPacket) {
  constexpr s32 kRx = 196;
  mnet_packetizer_t* rx = Packetizer(kRx, 97, false);
  mnet_entry_t* e = rx->owner;
  mnet_media_t* m = Media(kRx, 97, false, e);
  ASSERT_NE(m, nullptr);
  Got got;
  ASSERT_EQ(MNET_OK, media_set_recvto_cb(m, &Got::Callback, &got));
  ASSERT_EQ(MNET_OK, media_start_recv(m));
  ASSERT_EQ(MNET_OK, media_set_fec(m, TRUE));
  mnet_frame_t* f = nullptr;
  // A pull with the type at 106 moves the media to the engine. The type then returns to 97 with no
  // pull in between, so the packets pushed below are the first thing that can move it back.
  e->recv_ptype = 106;
  (void)media_app_recv(m, &f, 0);
  ASSERT_EQ(106u, m->cfg.media_type);
  e->recv_ptype = 97;
  log_.Take();

  // The legacy sender's pictures in XOR groups with RS parity.
  struct Out {
    std::vector<Bytes> rtp;
    static s32 Take(void* self, mnet_pkt_t* pkt, s32) {
      const Bytes b(pkt->pktz.data, pkt->pktz.data + pkt->pktz.datalen);
      // Keeps RTP and leaves out RTCP, whose second byte is a packet type from 200 to 207. With
      // type 97 that byte is 97, or 225 with the marker bit, so media packets pass; anything
      // shorter than the 12-byte RTP header is skipped.
      if (b.size() >= 12 && !(b[1] >= 200 && b[1] <= 207)) static_cast<Out*>(self)->rtp.push_back(b);
      return 0;
    }
  } out;
  mnet_packetizer_t* tx = Packetizer(kRx + 1, 97, true);
  ASSERT_NE(tx, nullptr);
  mnet_media_t* snd = Media(kRx + 1, 97, true, tx->owner);
  ASSERT_NE(snd, nullptr);
  ASSERT_EQ(MNET_OK, media_set_sendto_cb(snd, &Out::Take, &out));
  ASSERT_EQ(MNET_OK, media_set_fec(snd, TRUE));
  std::vector<Bytes> pictures;
  for (u32 i = 0; i < 6; ++i) {
    mnmedia_test_util::Frame frame(97, 0, 3000, i == 0);
    // Byte k is k * 7 + i modulo 256, so the six pictures differ from each other in every byte.
    for (size_t k = 0; k < frame.bytes.size(); ++k) frame.bytes[k] = static_cast<u8>(k * 7 + i);
    pictures.push_back(frame.bytes);
    ASSERT_EQ(MNET_OK, media_app_send(snd, &frame.f, 0)) << i;
  }
  for (const Bytes& b : out.rtp) {
    mnet_pkt_t* p = mnet_entry_alloc_pkt(e, 1500);
    ASSERT_NE(p, nullptr);
    std::memcpy(p->data + p->headroom, b.data(), b.size());
    // These packets skip the packetizer and go straight into the media, so the pktz view is filled
    // in here instead of the trans and nadp views that Feed sets.
    p->pktz.data = p->data + p->headroom;
    p->pktz.datalen = static_cast<s32>(b.size());
    (void)media_recv(m, p, 0);
    alfec_pkt_drop(p);
  }
  EXPECT_EQ(97u, m->cfg.media_type);
  // The groups of the last pictures wait for more; the first three are out.
  EXPECT_TRUE(WaitFor([&] { return got.Size() >= 3; })) << "delivered " << got.Size();
  std::lock_guard<std::mutex> hold(got.mutex);
  // Looks for each picture anywhere among the delivered frames, so neither their order nor
  // additional frames matter.
  for (size_t i = 0; i < 3; ++i)
    EXPECT_NE(std::find(got.frames.begin(), got.frames.end(), pictures[i]), got.frames.end()) << "picture " << i;
  log_.Take();
}

TEST_F(EngineMedia, DynamicSendMediaSwitchesOnTheFirstFrame) {
  constexpr s32 kTx = 195;
  mnet_packetizer_t* tx = Packetizer(kTx, 106, true);
  mnet_media_t* m = Media(kTx, 255, true, tx->owner);
  ASSERT_EQ(MNET_OK, media_start_send(m));
  // Frames that cannot start a switch, one empty and one of type 200, are refused with MNET_EINVAL
  // and leave the media dynamic for the good frame that follows.
  mnmedia_test_util::Frame empty(106, 1000, 0);
  EXPECT_EQ(MNET_EINVAL, media_app_send(m, &empty.f, 0));
  mnmedia_test_util::Frame wide(200, 1000, 10);
  EXPECT_EQ(MNET_EINVAL, media_app_send(m, &wide.f, 0));
  mnmedia_test_util::Frame key(106, 1040, 800, true);
  key.bytes = mnvic_util::KeyFrame(2, 800);
  key.f.data = key.bytes.data();
  key.f.data_size = static_cast<u32>(key.bytes.size());
  EXPECT_EQ(MNET_OK, media_app_send(m, &key.f, 0));
  EXPECT_FALSE(EntryOf(tx)->sent.Take().empty());
  auto* ins = static_cast<webrtc_media_ins_t*>(m->impl_data);
  // The media was started while still dynamic, and the engine instance made by the first frame has
  // to be enabled for sending as well.
  EXPECT_EQ(1u, ins->send_enabled);
  netmodules_statis_t st{};
  media_get_send_frames_statis(m, &st);
  EXPECT_EQ(1u, st.count);  // the triggering frame is counted once
  log_.Take();
}

// ---- frame extraction -----------------------------------------------------------------

class EngineExtract : public EngineMedia {
 protected:
  // A started receive media of pt on handle h with its receive packetizer.
  mnet_media_t* Receiver(s32 h, u32 pt, mnet_packetizer_t** pk) {
    *pk = Packetizer(h, pt, false);
    if (*pk == nullptr) return nullptr;
    mnet_media_t* m = Media(h, pt, false, (*pk)->owner);
    EXPECT_EQ(MNET_OK, media_start_recv(m));
    return m;
  }
  // Valid only while the media is on the engine implementation, as impl_data is cast without a
  // check.
  static webrtc_media_ins_t* Ins(mnet_media_t* m) { return static_cast<webrtc_media_ins_t*>(m->impl_data); }
  // Pulls until a frame comes (bounded); its payload and number.
  bool PullOne(mnet_media_t* m, Bytes* bytes, u32* id) {
    // Every answer other than MNET_OK counts as not yet, so a lasting error shows up as a timeout.
    // The bytes are copied before the frame is given back.
    return WaitFor([&] {
      mnet_frame_t* f = nullptr;
      if (media_app_recv(m, &f, 0) != MNET_OK) return false;
      bytes->assign(f->data, f->data + f->data_size);
      *id = f->frame_id;
      mnet_put_frame(f);
      return true;
    });
  }
  // Cuts the fixed 12-byte RTP header, so it suits packets without contributing sources or a
  // header extension.
  static Bytes Payload(const Bytes& rtp) { return Bytes(rtp.begin() + 12, rtp.end()); }
};

TEST_F(EngineExtract, AudioVersion10WaitsForMoreThanTenPackets) {
  mnet_packetizer_t* rx = nullptr;
  mnet_media_t* m = Receiver(200, 0, &rx);
  ASSERT_EQ(MNET_OK, media_set_antijit_ver(m, 10));
  std::vector<Bytes> pkts;
  for (u16 sn = 1; sn <= 11; ++sn) pkts.push_back(rtprecv_pktz_util::Rtp(0, sn, 160u * sn, 0x77, false, 160));
  // Ten packets are still held back. The eleventh releases the oldest, so the frame that comes out
  // is the first packet's payload.
  for (int i = 0; i < 10; ++i) Feed(rx, pkts[i]);
  mnet_frame_t* f = nullptr;
  EXPECT_EQ(MNET_EAGAIN, media_app_recv(m, &f, 0));
  Feed(rx, pkts[10]);
  ASSERT_EQ(MNET_OK, media_app_recv(m, &f, 0));
  EXPECT_EQ(Payload(pkts[0]), Bytes(f->data, f->data + f->data_size));
  EXPECT_EQ(1u, f->frame_id);
  EXPECT_EQ(0x77u, f->source_id);
  mnet_put_frame(f);
  EXPECT_EQ(8u, Ins(m)->recv_khz);
  // The limits are in timestamp units: at 8 per millisecond, 820 ms are 6560 and 320 ms are 2560.
  EXPECT_EQ(8u * 820, Ins(m)->drain_high);
  EXPECT_EQ(8u * 320, Ins(m)->drain_low);
  log_.Take();
}

TEST_F(EngineExtract, AudioSequenceWrapIsNoLoss) {
  mnet_packetizer_t* rx = nullptr;
  mnet_media_t* m = Receiver(201, 0, &rx);
  // The sequence number wraps from 65535 to 0 while the timestamps go on rising by 160. All four
  // frames have to come out in order, numbered 1 to 4, with no packet counted as lost.
  const u16 sns[] = {65534, 65535, 0, 1};
  std::vector<Bytes> pkts;
  for (int i = 0; i < 4; ++i) pkts.push_back(rtprecv_pktz_util::Rtp(0, sns[i], 8000u + 160u * i, 0x78, false, 160));
  for (const Bytes& p : pkts) Feed(rx, p);
  for (u32 want = 1; want <= 4; ++want) {
    Bytes got;
    u32 id = 0;
    ASSERT_TRUE(PullOne(m, &got, &id)) << want;
    EXPECT_EQ(want, id);
    EXPECT_EQ(Payload(pkts[want - 1]), got);
  }
  netmodules_statis_t st{};
  media_get_recv_pkts_statis(m, &st);
  EXPECT_EQ(0u, st.errors);
  EXPECT_EQ(4u, st.count);
}

TEST_F(EngineExtract, OlderAudioSequenceIsReportedAndSkipsANumber) {
  mnet_packetizer_t* rx = nullptr;
  mnet_media_t* m = Receiver(202, 0, &rx);
  Feed(rx, rtprecv_pktz_util::Rtp(0, 100, 16000, 0x79, false, 160));
  Bytes got;
  u32 id = 0;
  ASSERT_TRUE(PullOne(m, &got, &id));
  EXPECT_EQ(1u, id);
  Ins(m)->last_seq = 500;  // as if a later packet had been delivered
  Feed(rx, rtprecv_pktz_util::Rtp(0, 101, 16160, 0x79, false, 160));
  ASSERT_TRUE(PullOne(m, &got, &id));
  // The packet with sequence 101 lies behind the planted 500. It is still delivered, but number 2
  // is skipped, so the frame after number 1 is number 3.
  EXPECT_EQ(3u, id);
  EXPECT_NE(log_.Take().find("Audio SN is wrong. Current 101(16160), last 500(16000)"), std::string::npos);
}

TEST_F(EngineExtract, UnknownVersionAnswersNotSupportedAndZeroMeansEleven) {
  mnet_packetizer_t* rx = nullptr;
  mnet_media_t* m = Receiver(203, 0, &rx);
  Feed(rx, rtprecv_pktz_util::Rtp(0, 5, 800, 0x7A, false, 160));
  mnet_frame_t* f = nullptr;
  // The setter accepts 12 and the pull refuses it, each time it is tried. The packet fed before
  // stays queued and comes out once version 0 has selected 11.
  ASSERT_EQ(MNET_OK, media_set_antijit_ver(m, 12));
  EXPECT_EQ(MNET_ENOTSUPP, media_app_recv(m, &f, 0));
  EXPECT_EQ(MNET_ENOTSUPP, media_app_recv(m, &f, 0));
  ASSERT_EQ(MNET_OK, media_set_antijit_ver(m, 0));
  Bytes got;
  u32 id = 0;
  ASSERT_TRUE(PullOne(m, &got, &id));
  EXPECT_EQ(11u, Ins(m)->aj_ver);
  EXPECT_NE(log_.Take().find("change anti jitter version from 11 to 12"), std::string::npos);
}

TEST_F(EngineExtract, VideoVersion10KeepsABacklogOfEightFrames) {
  constexpr s32 kTx = 210, kRx = 211;
  mnet_packetizer_t* tx = Packetizer(kTx, 106, true);
  mnet_packetizer_t* rx = nullptr;
  mnet_media_t* rcv = Receiver(kRx, 106, &rx);
  mnet_media_t* snd = Media(kTx, 106, true, tx->owner);
  ASSERT_EQ(MNET_OK, media_set_send_ptype(snd, 106, 106, 0));
  ASSERT_EQ(MNET_OK, media_start_send(snd));
  ASSERT_EQ(MNET_OK, media_set_antijit_ver(rcv, 10));
  std::vector<Bytes> sent;
  sent.push_back(mnvic_util::KeyFrame(3, 3000));
  for (int i = 0; i < 7; ++i) sent.push_back(mnvic_util::DeltaFrame(30 + i, 900));
  const u64 base = mnet_time_us() / 1000;
  // Sends picture i and carries its packets across at once. The ASSERT inside ends only this
  // lambda, not the test.
  auto send = [&](size_t i) {
    mnmedia_test_util::Frame f(106, base + 40 * i, static_cast<u32>(sent[i].size()), i == 0);
    f.bytes = sent[i];
    f.f.data = f.bytes.data();
    ASSERT_EQ(MNET_OK, media_app_send(snd, &f.f, 0)) << i;
    Carry(tx, rx);
  };
  // Seven pictures are not enough, however often the test pulls. The eighth, index 7, releases the
  // oldest, which is the key frame with number 1.
  for (size_t i = 0; i < 7; ++i) send(i);
  mnet_frame_t* f = nullptr;
  EXPECT_EQ(MNET_EAGAIN, media_app_recv(rcv, &f, 0));
  EXPECT_EQ(MNET_EAGAIN, media_app_recv(rcv, &f, 0));
  send(7);
  ASSERT_EQ(MNET_OK, media_app_recv(rcv, &f, 0));
  EXPECT_EQ(sent[0], Bytes(f->data, f->data + f->data_size));
  EXPECT_EQ(1u, f->key_frame);
  EXPECT_EQ(1u, f->frame_id);
  mnet_put_frame(f);
  log_.Take();
}

}  // namespace mnmedia_engine_test
