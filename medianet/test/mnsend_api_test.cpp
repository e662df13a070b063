// Frame sending and send settings, receive settings and remotes, conference
// mode and VBR, key-frame requests and the send policy's timers, through
// real handles, real loopback sockets and a driven library clock.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/mnet_api.h"
#include "core/mnet_entry.h"
#include "core/mnet_policy.h"
#include "core/mnet_send.h"
#include "core/mnet_task.h"
#include "hook/mnet_hook.h"
#include "mnet_engine/mnet_vie.h"
#include "mnsend_test_util.h"
#include "source/adapter/netadapter_v1.h"
#include "source/core/mnet_webrtc_wrapper.h"
#include "source/media/mnet_media.h"
#include "source/packetizer/mnet_packetizer.h"
#include "source/packetizer/rtp_alfec.h"

namespace mnsend_api_test {

using mnsend_test_util::Capture;
using mnsend_test_util::DrivenClock;
using mnsend_test_util::Instance;
using mnsend_test_util::Loopback;
using mnsend_test_util::UdpPeer;
using mnsend_test_util::WaitFor;

constexpr u32 kVideo = 106;  // a video payload type of the engine media
constexpr u32 kVideo2 = 108;
constexpr u32 kAudio = 0;    // PCMU
constexpr u32 kNone = MNET_PTYPE_NONE;

// Gives both channels of a direction UDP and a loopback local address.
void BindChannel(MNET_HANDLE h, s32 type, const mnet_netaddr_t* send_remote = nullptr,
                 const mnet_netaddr_t* recv_remote = nullptr) {
  ASSERT_EQ(mnet_set_netparam(h, type, MNET_NETPARAM_UDP), 0);
  mnet_netaddr_t local = Loopback(0);
  mnet_netaddr_t sr = send_remote ? *send_remote : mnet_netaddr_t{};
  mnet_netaddr_t rr = recv_remote ? *recv_remote : mnet_netaddr_t{};
  ASSERT_EQ(mnet_set_entry_addr(h, type, &local, send_remote ? &sr : nullptr, recv_remote ? &rr : nullptr,
                                send_remote ? 1 : 0, recv_remote ? 1 : 0),
            0);
}

// The bandwidth of the send queue that video packets wait in.
void SetBandwidth(MNET_HANDLE h) {
  mnet_bw_cfg_t bw{20000000, 40000000, 40000000};
  ASSERT_EQ(mnet_set_send_bandwidth(h, &bw), 0);
}

// An H.264 access unit in Annex B form: a start code, an IDR slice header
// byte and `size - 5` payload bytes that never form a start code.
std::vector<u8> H264(size_t size, u32 seed) {
  std::vector<u8> d(size);
  d[0] = 0;
  d[1] = 0;
  d[2] = 0;
  d[3] = 1;
  d[4] = 0x65;
  for (size_t i = 5; i < size; ++i) d[i] = static_cast<u8>(1 + (i * 7 + seed) % 255);
  return d;
}

mnet_frame_t Frame(u32 pt, std::vector<u8>& data, u64 capture_ms) {
  mnet_frame_t f{};
  f.media_type = pt;
  f.capture_ms = capture_ms;
  f.data = data.data();
  f.data_size = static_cast<u32>(data.size());
  return f;
}

// The port the kernel gave a channel's socket (the channel keeps the
// address it was asked for).
u16 BoundPort(MNET_HANDLE h, s32 type) {
  mnet_entry_t* e = mnet_get_entry(h);
  if (!e) return 0;
  mnet_entry_rdlock(e);
  mnet_core_channel_t* ch = mnet_get_netchannel(e, type);
  const u16 port = (ch && ch->transport) ? static_cast<u16>(ch->transport->port) : 0;
  mnet_entry_unlock(e);
  mnet_put_entry(e);
  return port;
}

s32 EntryRef(MNET_HANDLE h) {
  mnet_entry_t* e = mnet_get_entry(h);
  if (!e) return -1;
  const s32 r = __atomic_load_n(&e->ref, __ATOMIC_ACQUIRE) - 1;
  mnet_put_entry(e);
  return r;
}

// ---- frame sending ------------------------------------------------------------------------

TEST(MnsendSend, FirstFrameStartsSendingAndFixesThePayloadType) {
  struct Case {
    u32 create_pt;
    u32 frame_pt;
    u32 want_send_ptype;
    u32 want_skip;
  };
  const Case cases[] = {
      {kVideo, kVideo, kVideo, 0},  // video: the QoS queue is used
      {kAudio, kAudio, kAudio, 1},  // audio never waits in the queue
      {kAudio, 100, kNone, 1},      // 100 starts sending but leaves the type alone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame_pt);
    Instance inst(c.create_pt, kNone);
    ASSERT_TRUE(inst.ok());
    std::vector<u8> data = c.frame_pt == kVideo ? H264(400, 1) : std::vector<u8>(160, 0x5A);
    mnet_frame_t f = Frame(c.frame_pt, data, 1000);
    f.key_frame = 1;
    EXPECT_EQ(mnet_send_frame(inst.handle(), &f), 0);
    auto e = inst.entry();
    EXPECT_EQ(e->send_started, 1u);
    EXPECT_EQ(e->send_ptype, c.want_send_ptype);
    EXPECT_EQ(e->send_rtp_channel->nadp->skip_aqos, c.want_skip);
  }
}

TEST(MnsendSend, FramesWhileSendingFollowThePayloadType) {
  Instance inst(kVideo, kNone);
  ASSERT_TRUE(inst.ok());
  std::vector<u8> data = H264(300, 2);
  mnet_frame_t f = Frame(kVideo, data, 1000);
  f.key_frame = 1;
  ASSERT_EQ(mnet_send_frame(inst.handle(), &f), 0);
  // 200 is no RTP payload type.
  f = Frame(200, data, 1040);
  EXPECT_EQ(mnet_send_frame(inst.handle(), &f), MNET_ENOTSUPP);
  f = Frame(kVideo2, data, 1080);
  mnet_send_frame(inst.handle(), &f);
  u32 pt = 0, pt2 = 0;
  ASSERT_EQ(mnet_get_send_ptype(inst.handle(), &pt, &pt2), 0);
  EXPECT_EQ(pt, kVideo2);
  EXPECT_EQ(inst.entry()->send_ptype, kVideo2);
}

TEST(MnsendSend, RefusedFrames) {
  Instance send(kVideo, kNone);
  Instance recv(kNone, kVideo);
  ASSERT_TRUE(send.ok() && recv.ok());
  std::vector<u8> data(100, 2);
  mnet_frame_t f = Frame(kVideo, data, 1000);
  EXPECT_EQ(mnet_send_frame(send.handle(), nullptr), MNET_EINVAL);
  EXPECT_EQ(mnet_send_frame(-1, &f), MNET_EINVAL);
  EXPECT_EQ(mnet_send_frame(recv.handle(), &f), MNET_ENOTSUPP);
  // A frame without a capture time is the caller's error.
  mnet_frame_t untimed = Frame(kVideo, data, 0);
  EXPECT_EQ(mnet_send_frame(send.handle(), &untimed), MNET_EINVAL);
}

s32 TakeFrame(mnet_entry_t*, void*, void*) { return MNET_ECONSUMED; }

TEST(MnsendSend, FrameTakenByAHookIsSentWithoutATrace) {
  Capture log;
  Instance inst(kVideo, kNone);
  ASSERT_TRUE(inst.ok());
  {
    auto e = inst.entry();
    auto* ext = static_cast<mnet_hook_ext_t*>(std::calloc(1, sizeof(mnet_hook_ext_t)));
    ext->hook_id = MNET_HOOK_SEND_FRAME;
    ASSERT_TRUE(hook_register_func(e.entry, &TakeFrame, ext));
  }
  std::vector<u8> data = H264(200, 4);
  mnet_frame_t f = Frame(kVideo, data, 1000);
  f.key_frame = 1;
  EXPECT_EQ(mnet_send_frame(inst.handle(), &f), MNET_ECONSUMED);
  const std::string text = log.Take();
  EXPECT_EQ(text.find("mnet_send_frame"), std::string::npos) << text;
}

TEST(MnsendSend, FramesReachTheSendRemoteWithTheirChecksum) {
  UdpPeer peer;
  Instance inst(kVideo, kNone);
  ASSERT_TRUE(inst.ok());
  mnet_netaddr_t remote = peer.addr();
  BindChannel(inst.handle(), MNET_CHANNEL_SEND_RTP, &remote);
  SetBandwidth(inst.handle());
  ASSERT_EQ(mnet_start_send(inst.handle()), 0);
  ASSERT_EQ(mnet_verify_data(inst.handle(), 1), 0);
  EXPECT_EQ(inst.entry()->verify_data, 1u);
  std::vector<u8> data = H264(900, 3);
  mnet_frame_t f = Frame(kVideo, data, 5000);
  f.key_frame = 1;
  EXPECT_EQ(mnet_send_frame(inst.handle(), &f), 0);
  EXPECT_EQ(f.checksum_present, 1u);
  EXPECT_EQ(f.checksum, mnet_crc16(data.data(), static_cast<u32>(data.size())));
  const std::vector<u8> got = peer.Recv();
  ASSERT_GE(got.size(), 12u) << "no RTP packet reached the remote";
  EXPECT_EQ(got[0] >> 6, 2);
  EXPECT_EQ(got[1] & 0x7F, kVideo);
}

TEST(MnsendSend, RtpPacketsFromTheApplication) {
  UdpPeer peer;
  Instance inst(kVideo, kNone);
  ASSERT_TRUE(inst.ok());
  mnet_netaddr_t remote = peer.addr();
  BindChannel(inst.handle(), MNET_CHANNEL_SEND_RTP, &remote);
  SetBandwidth(inst.handle());
  std::vector<u8> pkt(200, 0xAB);
  pkt[0] = 0x80;
  pkt[1] = 0x80 | kVideo;  // marker set
  pkt[2] = 0x12;
  pkt[3] = 0x34;
  const u8 ssrc[4] = {0x01, 0x02, 0x03, 0x04};
  std::memcpy(&pkt[8], ssrc, 4);
  char* p = reinterpret_cast<char*>(pkt.data());
  struct Case {
    char* packet;
    s32 length;
  };
  for (const Case& c : {Case{nullptr, 200}, Case{p, 0}, Case{p, 11}, Case{p, 1501}}) {
    EXPECT_EQ(mnet_send_rtp_packet(inst.handle(), c.packet, c.length), MNET_EINVAL) << c.length;
  }
  Instance recv_only(kNone, kVideo);
  EXPECT_EQ(mnet_send_rtp_packet(recv_only.handle(), p, 200), MNET_ENOTINITED);

  EXPECT_GE(mnet_send_rtp_packet(inst.handle(), p, 200), 0);
  auto e = inst.entry();
  EXPECT_EQ(e->send_started, 1u);
  EXPECT_EQ(e->send_ptype, kVideo);
  const std::vector<u8> got = peer.Recv();
  ASSERT_GE(got.size(), 12u);
  EXPECT_EQ(got[1] & 0x7F, kVideo);
  EXPECT_EQ(got[2], 0x12);
  EXPECT_EQ(got[3], 0x34);
  EXPECT_EQ(0, std::memcmp(&got[8], ssrc, 4));
  // The payload arrives whole at the end of the datagram.
  ASSERT_GE(got.size(), 188u);
  EXPECT_TRUE(std::all_of(got.end() - 188, got.end(), [](u8 b) { return b == 0xAB; }));
}

TEST(MnsendSend, SendSettings) {
  Instance video(kVideo, kNone);
  Instance audio(kAudio, kNone);
  ASSERT_TRUE(video.ok() && audio.ok());
  // The MTU is capped at 1460 (the engine channel is bound once sending
  // starts; its RTP module takes what fits its own limit).
  ASSERT_EQ(mnet_start_send(video.handle()), 0);
  (void)mnet_set_send_mtu(video.handle(), 1500);
  EXPECT_EQ(video.entry()->send_media->cfg.mtu, 1460);
  ASSERT_EQ(mnet_set_send_mtu(video.handle(), 1200), 0);
  EXPECT_EQ(video.entry()->send_media->cfg.mtu, 1200);
  u32 latency = 77;
  EXPECT_EQ(mnet_set_expect_latency(video.handle(), 300), 0);
  EXPECT_EQ(mnet_get_current_latency(video.handle(), &latency), 0);
  EXPECT_EQ(latency, 0u);
  EXPECT_EQ(mnet_get_current_latency(video.handle(), nullptr), MNET_EINVAL);
  // Telephone events: audio only, and only once sending runs.
  EXPECT_EQ(mnet_send_telephone_event(video.handle(), 1, 100, 10), MNET_ENOTSUPP);
  EXPECT_EQ(mnet_send_telephone_event(audio.handle(), 1, 100, 10), MNET_ENOTINITED);
  // Source ids.
  char id[4] = {1, 2, 3, 4};
  EXPECT_EQ(mnet_set_send_sourceid(video.handle(), id, 0), MNET_EINVAL);
  EXPECT_EQ(mnet_set_send_sourceid(video.handle(), nullptr, 4), MNET_EINVAL);
  ASSERT_EQ(mnet_set_send_sourceid(video.handle(), id, 4), 0);
  char out[8] = {};
  s32 len = sizeof(out);
  ASSERT_EQ(mnet_get_send_sourceid(video.handle(), out, &len), 0);
  EXPECT_EQ(len, 4);
  EXPECT_EQ(0, std::memcmp(out, id, 4));
  len = 0;
  EXPECT_EQ(mnet_get_send_sourceid(video.handle(), out, &len), MNET_EINVAL);
  // The payload type of a setting is an RTP one.
  EXPECT_EQ(mnet_set_send_ptype(video.handle(), 0x10080, 0, 0), MNET_EINVAL);
  // Receive state and receive BWE on a send-only entry.
  BOOL32 receiving = 5;
  EXPECT_EQ(mnet_get_recv_state(video.handle(), &receiving), MNET_ENOTSUPP);
  EXPECT_EQ(mnet_set_recv_bwe(video.handle(), 1), MNET_EINVAL);
  EXPECT_EQ(mnet_set_send_bwe(video.handle(), 1, nullptr), MNET_EINVAL);
  // An unknown handle.
  EXPECT_EQ(mnet_set_send_mtu(-1, 1000), MNET_EINVAL);
  EXPECT_EQ(mnet_skip_aqos(-1, 1), MNET_EINVAL);
}

// The application's bandwidth notifications, as they arrive.
struct BweNotes {
  std::mutex mu;
  std::vector<u32> zeros;      // the value before the record
  std::vector<u32> bitrates;
  bool record_clear = true;    // every other field of every record 0
};

void OnBwe(void* ctx, u32 zero, mnet_bwe_notify_t note) {
  auto* n = static_cast<BweNotes*>(ctx);
  std::lock_guard<std::mutex> l(n->mu);
  n->zeros.push_back(zero);
  n->bitrates.push_back(note.bitrate);
  if (note.reserved0 != 0 || note.reserved1 != 0 || note.reserved2 != 0 || note.reserved3 != 0) n->record_clear = false;
}

// A bitrate decision of the video channel reaches the application with the
// next frame: the user data, the value 0 and the record with the current
// bitrate, once per decision.
TEST(MnsendSend, ABandwidthDecisionReachesTheApplicationWithTheNextFrame) {
  Instance video(kVideo, kNone);
  ASSERT_TRUE(video.ok());
  BweNotes notes;
  mnet_bwe_cfg_t cfg{2000000, 100000, 600000, 0, 1, &notes, &OnBwe};
  ASSERT_EQ(mnet_set_send_bwe(video.handle(), 1, &cfg), 0);
  std::vector<u8> data = H264(400, 3);
  mnet_frame_t f = Frame(kVideo, data, 1000);
  f.key_frame = 1;
  ASSERT_EQ(mnet_send_frame(video.handle(), &f), 0);  // starts sending: the channel stands
  webrtc::MnetVic* vic = mnet_get_video_channel(video.handle());
  ASSERT_NE(vic, nullptr);
  vic->OnTryIncrease(50000, 650000, 600000, cfg.min, cfg.max, cfg.start);
  mnet_put_video_channel(video.handle());
  {
    std::lock_guard<std::mutex> l(notes.mu);
    EXPECT_TRUE(notes.bitrates.empty()) << "delivered only with a frame";
  }
  f = Frame(kVideo, data, 1040);
  ASSERT_EQ(mnet_send_frame(video.handle(), &f), 0);
  f = Frame(kVideo, data, 1080);
  ASSERT_EQ(mnet_send_frame(video.handle(), &f), 0);
  std::lock_guard<std::mutex> l(notes.mu);
  ASSERT_EQ(notes.bitrates.size(), 1u) << "one notification per decision";
  EXPECT_EQ(notes.zeros[0], 0u);
  EXPECT_EQ(notes.bitrates[0], 650000u);
  EXPECT_TRUE(notes.record_clear);
}

// Telephone events go with an entry that carries audio on either side, as
// long as its send payload type is not 120; they wait for sending to run.
TEST(MnsendSend, TelephoneEventsNeedAudioOnEitherSide) {
  struct Case {
    const char* name;
    u32 send_pt, recv_pt;
    s32 want;
  };
  const Case cases[] = {
      {"video only", kVideo, kNone, MNET_ENOTSUPP},
      {"audio sent", kAudio, kNone, MNET_ENOTINITED},
      {"video sent, audio received", kVideo, kAudio, MNET_ENOTINITED},
      {"audio sent, video received", kAudio, kVideo, MNET_ENOTINITED},
      {"audio sent as 120", 120, kNone, MNET_ENOTSUPP},
      {"audio received only", kNone, kAudio, MNET_ENOTSUPP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Instance inst(c.send_pt, c.recv_pt);
    ASSERT_TRUE(inst.ok());
    if (c.send_pt == 120) ASSERT_EQ(mnet_set_send_ptype(inst.handle(), 120, 0, 0), 0);
    EXPECT_EQ(mnet_send_telephone_event(inst.handle(), 1, 100, 10), c.want);
  }
}

TEST(MnsendSend, ClockRatesOfAudioPayloadTypes) {
  s32 khz = -1;
  EXPECT_EQ(mnet_ptype_clock_rate(0, nullptr), MNET_ERROR);
  ASSERT_EQ(mnet_ptype_clock_rate(0, &khz), 0);
  EXPECT_EQ(khz, 8);
  EXPECT_EQ(mnet_ptype_clock_rate(kVideo, &khz), MNET_ERROR);
  EXPECT_EQ(khz, 0);
}

// ---- receive settings -----------------------------------------------------------------------

TEST(MnsendRecv, StartRecvOnceAndItsState) {
  Instance inst(kNone, kVideo);
  ASSERT_TRUE(inst.ok());
  BOOL32 receiving = 9;
  ASSERT_EQ(mnet_get_recv_state(inst.handle(), &receiving), 0);
  EXPECT_EQ(receiving, 0);
  EXPECT_EQ(mnet_start_recv(inst.handle()), 0);
  EXPECT_EQ(mnet_start_recv(inst.handle()), 0);
  ASSERT_EQ(mnet_get_recv_state(inst.handle(), &receiving), 0);
  EXPECT_EQ(receiving, 1);
  Instance send_only(kVideo, kNone);
  EXPECT_EQ(mnet_start_recv(send_only.handle()), MNET_ENOTSUPP);
  EXPECT_EQ(mnet_start_recv(-1), MNET_EINVAL);
}

s32 FailStartRecv(mnet_nadp_t*) { return MNET_ERROR; }

TEST(MnsendRecv, FailedStartLeavesNothingStarted) {
  Capture log;
  Instance inst(kNone, kVideo);
  ASSERT_TRUE(inst.ok());
  mnet_entry_t* e = mnet_get_entry(inst.handle());
  ASSERT_NE(e, nullptr);
  mnet_nadp_t* rtcp = e->recv_rtcp_channel->nadp;
  ASSERT_NE(rtcp, nullptr);
  mnet_entry_wrlock(e);
  auto saved = rtcp->ops.start_recv;
  rtcp->ops.start_recv = &FailStartRecv;
  mnet_entry_unlock(e);
  EXPECT_EQ(mnet_start_recv(inst.handle()), MNET_ERROR);
  EXPECT_EQ(e->recv_started, 0u);
  EXPECT_NE(log.Take().find("start netadapter recv failed with -1"), std::string::npos);
  mnet_entry_wrlock(e);
  rtcp->ops.start_recv = saved;
  mnet_entry_unlock(e);
  // Everything was undone: the media left the pace tasks, so a second start
  // puts it back and succeeds.
  EXPECT_EQ(mnet_start_recv(inst.handle()), 0);
  EXPECT_EQ(e->recv_started, 1u);
  mnet_put_entry(e);
}

// Wires a sender to a receiver over loopback (receiver started) and sends
// frames until the receiver's engine channel exists (it is made with the
// first packet), within a bound.
bool Link(MNET_HANDLE send, MNET_HANDLE recv, u32 pt) {
  BindChannel(recv, MNET_CHANNEL_RECV_RTP);
  mnet_netaddr_t to = Loopback(BoundPort(recv, MNET_CHANNEL_RECV_RTP));
  BindChannel(send, MNET_CHANNEL_SEND_RTP, &to);
  SetBandwidth(send);
  mnet_netaddr_t from = Loopback(BoundPort(send, MNET_CHANNEL_SEND_RTP));
  if (mnet_add_recv_remote(recv, MNET_CHANNEL_RECV_RTP, &from, 1) != 0) return false;
  if (mnet_start_recv(recv) != 0) return false;
  const bool audio = mnet_is_audio_ptype(pt) != 0;
  u64 capture = 1000;
  return WaitFor([&] {
    std::vector<u8> data = audio ? std::vector<u8>(160, 0x55) : H264(600, 9);
    mnet_frame_t f = Frame(pt, data, capture += 20);
    f.key_frame = 1;
    mnet_send_frame(send, &f);
    if (audio) {
      if (!mnet_get_audio_channel(recv)) return false;
      mnet_put_audio_channel(recv);
    } else {
      if (!mnet_get_video_channel(recv)) return false;
      mnet_put_video_channel(recv);
    }
    return true;
  });
}

TEST(MnsendRecv, AvSyncPairing) {
  Instance video(kNone, kVideo), video_src(kVideo, kNone);
  Instance audio(kNone, kAudio), audio_src(kAudio, kNone);
  Instance other(kNone, kAudio), other_src(kAudio, kNone);
  ASSERT_TRUE(video.ok() && audio.ok() && other.ok() && video_src.ok() && audio_src.ok() && other_src.ok());
  ASSERT_TRUE(Link(video_src.handle(), video.handle(), kVideo));
  ASSERT_TRUE(Link(audio_src.handle(), audio.handle(), kAudio));
  ASSERT_TRUE(Link(other_src.handle(), other.handle(), kAudio));
  auto peer = [](const Instance& i) { return i.entry()->avsync_peer; };
  EXPECT_EQ(_mnet_set_recv_avsync(-1, -1), MNET_EINVAL);
  EXPECT_EQ(_mnet_set_recv_avsync(video.handle(), 511), MNET_EINVAL);
  // The first must be the video receiver, the second the audio one.
  EXPECT_EQ(_mnet_set_recv_avsync(audio.handle(), video.handle()), MNET_EINVAL);
  ASSERT_EQ(_mnet_set_recv_avsync(video.handle(), audio.handle()), 0);
  EXPECT_EQ(peer(video), audio.handle());
  EXPECT_EQ(peer(audio), video.handle());
  // A new partner for the video: the former one is left alone.
  ASSERT_EQ(_mnet_set_recv_avsync(video.handle(), other.handle()), 0);
  EXPECT_EQ(peer(video), other.handle());
  EXPECT_EQ(peer(other), video.handle());
  EXPECT_EQ(peer(audio), MNET_INVALID_HANDLE);
  // The audio side alone unpairs both.
  ASSERT_EQ(_mnet_set_recv_avsync(-1, other.handle()), 0);
  EXPECT_EQ(peer(other), MNET_INVALID_HANDLE);
  EXPECT_EQ(peer(video), MNET_INVALID_HANDLE);
}

// Whether another thread could take the lock for writing right now.
bool LockFreeElsewhere(mnet_os_rwlock_t* lock) {
  bool free = false;
  std::thread([&] {
    if (mnet_os_rwlock_trywrlock(lock) == 0) {
      free = true;
      mnet_os_rwlock_unlock(lock);
    }
  }).join();
  return free;
}

// Whether another thread takes the lock for writing within a bounded wait
// (the library's own tasks may hold it for a moment).
bool LockTakenElsewhereSoon(mnet_os_rwlock_t* lock) {
  bool taken = false;
  std::thread([&] {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    do {
      if (mnet_os_rwlock_trywrlock(lock) == 0) {
        taken = true;
        mnet_os_rwlock_unlock(lock);
        return;
      }
      std::this_thread::yield();
    } while (std::chrono::steady_clock::now() < end);
  }).join();
  return taken;
}

// The pace tasks pair and unpair a video receiver automatically while they
// hold its entry's write lock: the pairing must not take that lock again
// (nor release it under them), and a pairing the application made itself
// carries no automatic mark, so switching the automatic pairing off leaves
// it in place.
TEST(MnsendRecv, AvSyncPairingUnderThePaceTasksLock) {
  Instance video(kNone, kVideo), video_src(kVideo, kNone);
  Instance audio(kNone, kAudio), audio_src(kAudio, kNone);
  ASSERT_TRUE(video.ok() && audio.ok() && video_src.ok() && audio_src.ok());
  ASSERT_TRUE(Link(video_src.handle(), video.handle(), kVideo));
  ASSERT_TRUE(Link(audio_src.handle(), audio.handle(), kAudio));
  const s32 auto_before = mnet_get_auto_avsync();
  ASSERT_EQ(mnet_set_auto_avsync(FALSE), 0);
  auto peer = [](const Instance& i) { return i.entry()->avsync_peer; };
  auto mark = [](const Instance& i) { return i.entry()->avsync_paired; };

  // The video channel refuses until its start-up key-frame wait is over.
  ASSERT_TRUE(WaitFor([&] { return _mnet_set_recv_avsync(video.handle(), audio.handle()) == 0; }));
  EXPECT_EQ(mark(video), 0u);
  EXPECT_EQ(mark(audio), 0u);
  {
    Instance::Held e = video.entry();
    mnet_entry_wrlock(e.entry);
    // Not paired automatically: the switched-off pairing leaves it.
    EXPECT_EQ(mnet_auto_avsync_unpair(e.entry), MNET_EINVAL);
    EXPECT_EQ(e->avsync_peer, audio.handle());
    EXPECT_FALSE(LockFreeElsewhere(e->lock));
    mnet_entry_unlock(e.entry);
  }
  EXPECT_EQ(peer(audio), video.handle());

  {
    Instance::Held e = video.entry();
    mnet_entry_wrlock(e.entry);
    // Paired again as the automatic pairing does it, with its mark.
    ASSERT_EQ(mnet_pair_recv_avsync(e.entry, video.handle(), audio.handle()), 0);
    e->avsync_paired = 1;
    {
      Instance::Held a = audio.entry();
      mnet_mark_recv_avsync(a.entry, e.entry, 1);
    }
    EXPECT_FALSE(LockFreeElsewhere(e->lock));
    // Switched off: the pace task unpairs it, still holding the lock.
    EXPECT_EQ(mnet_auto_avsync_unpair(e.entry), MNET_OK);
    EXPECT_FALSE(LockFreeElsewhere(e->lock));
    EXPECT_EQ(e->avsync_peer, MNET_INVALID_HANDLE);
    EXPECT_EQ(e->avsync_paired, 0u);
    mnet_entry_unlock(e.entry);
    EXPECT_TRUE(LockTakenElsewhereSoon(e->lock));
  }
  EXPECT_EQ(peer(audio), MNET_INVALID_HANDLE);
  EXPECT_EQ(mark(audio), 0u);
  // The lock works as before: both sides can take it.
  ASSERT_EQ(_mnet_set_recv_avsync(video.handle(), audio.handle()), 0);
  EXPECT_EQ(peer(video), audio.handle());
  ASSERT_EQ(mnet_set_auto_avsync(auto_before ? TRUE : FALSE), 0);
}

TEST(MnsendRecv, ReceiveRemotesHoldTheEntryAndRollBack) {
  Capture log;
  Instance inst(kNone, kVideo);
  ASSERT_TRUE(inst.ok());
  const MNET_HANDLE h = inst.handle();
  mnet_netaddr_t a = Loopback(40001), b = Loopback(40002);
  // No local address yet: nothing to register with.
  EXPECT_LT(mnet_add_recv_remote(h, MNET_CHANNEL_RECV_RTP, &a, 1), 0);
  BindChannel(h, MNET_CHANNEL_RECV_RTP);
  const s32 base_ref = EntryRef(h);
  // The third address repeats the first: the demultiplexer refuses it and
  // the first two are taken back.
  mnet_netaddr_t three[3] = {a, b, a};
  EXPECT_LT(mnet_add_recv_remote(h, MNET_CHANNEL_RECV_RTP, three, 3), 0);
  EXPECT_EQ(EntryRef(h), base_ref);
  EXPECT_EQ(mnet_core_channel_of(inst.entry()->recv_rtp_channel)->recv_remote_count, 0);
  EXPECT_NE(log.Take().find("add channel to demux failed with"), std::string::npos);
  // Two registered: two references; one delete removes both.
  mnet_netaddr_t two[2] = {a, b};
  ASSERT_EQ(mnet_add_recv_remote(h, MNET_CHANNEL_RECV_RTP, two, 2), 0);
  EXPECT_EQ(EntryRef(h), base_ref + 2);
  mnet_netaddr_t local{};
  mnet_netaddr_t listed[4];
  s32 count = 4;
  ASSERT_EQ(mnet_get_recv_addr(h, MNET_CHANNEL_RECV_RTP, &local, listed, &count), 0);
  EXPECT_EQ(count, 2);
  ASSERT_EQ(mnet_del_recv_remote(h, MNET_CHANNEL_RECV_RTP, &a, 1), 0);
  EXPECT_EQ(EntryRef(h), base_ref);
  EXPECT_EQ(mnet_core_channel_of(inst.entry()->recv_rtp_channel)->recv_remote_count, 0);
  EXPECT_EQ(mnet_add_recv_remote(h, 5, &a, 1), MNET_EINVAL);
}

TEST(MnsendRecv, RemoteListGrowsInStepsOfEight) {
  Instance inst(kNone, kVideo);
  ASSERT_TRUE(inst.ok());
  BindChannel(inst.handle(), MNET_CHANNEL_RECV_RTP);
  for (u16 i = 0; i < 9; ++i) {
    mnet_netaddr_t a = Loopback(static_cast<u16>(41000 + i));
    ASSERT_EQ(mnet_add_recv_remote(inst.handle(), MNET_CHANNEL_RECV_RTP, &a, 1), 0);
    const s16 cap = mnet_core_channel_of(inst.entry()->recv_rtp_channel)->recv_remote_cap;
    EXPECT_EQ(cap, i < 8 ? 8 : 16) << i;
  }
  ASSERT_EQ(mnet_del_recv_remote(inst.handle(), MNET_CHANNEL_RECV_RTP, nullptr, 0), 0);
}

TEST(MnsendRecv, ForwardingSettings) {
  Instance recv(kNone, kVideo);
  Instance send(kVideo, kNone);
  ASSERT_TRUE(recv.ok() && send.ok());
  EXPECT_EQ(mnet_set_recv_ptype(recv.handle(), 1, 2), 0);
  EXPECT_EQ(mnet_set_recv_ptype(-1, 1, 2), MNET_EINVAL);
  // FEC parameters without loss or overhead never reach the packetizer.
  mnet_alfec_param_t no_overhead{0, 5, 0, 0, 100, 0};
  EXPECT_EQ(mnet_set_send_fec(recv.handle(), &no_overhead), 0);
  EXPECT_EQ(mnet_set_send_fec(send.handle(), nullptr), MNET_EINVAL);
  // Needs of the receive-side settings on a send-only entry.
  EXPECT_EQ(mnet_set_recv_maxdelay(send.handle(), 1, 0, 0), MNET_ENOTSUPP);
  EXPECT_EQ(mnet_set_antijit_ver(send.handle(), 1), MNET_ENOTSUPP);
  EXPECT_EQ(mnet_enable_recv_fec(send.handle(), 1), MNET_EINVAL);
  EXPECT_EQ(mnet_strip_rtp_ex(recv.handle(), 1), MNET_EINVAL);
  // Send-side adapter settings and their read-back.
  mnet_bw_cfg_t bw{2000000, 3000000, 3500000};
  ASSERT_EQ(mnet_set_send_bandwidth(send.handle(), &bw), 0);
  mnet_bw_cfg_t got{};
  ASSERT_EQ(mnet_get_send_bandwidth(send.handle(), &got), 0);
  EXPECT_EQ(got.bw, 2000000u);
  EXPECT_EQ(mnet_get_send_bandwidth(recv.handle(), &got), MNET_ENOTINITED);
  EXPECT_EQ(mnet_skip_aqos_force(send.handle(), 1), 0);
  EXPECT_EQ(send.entry()->send_rtp_channel->nadp->skip_aqos_force, 1u);
  // Callbacks and endpoint ids.
  EXPECT_EQ(mnet_set_recv_frame_cb(recv.handle(), nullptr, nullptr), 0);
  dsRtpEndpointId d = 1, f = 1;
  EXPECT_EQ(mnet_get_epid(recv.handle(), &d, &f), 0);
  EXPECT_EQ(d, 0u);
  EXPECT_EQ(f, 0u);
  // Frame checks follow the video set only.
  Instance audio(kNone, kAudio);
  // (A receive packetizer builds its RTP stack at the first packet: until
  // then it answers the checksum switch with -2.)
  EXPECT_NE(mnet_verify_data(audio.handle(), 1), MNET_EINVAL);
  EXPECT_EQ(audio.entry()->verify_data, 0u);
  EXPECT_NE(mnet_verify_data(recv.handle(), 1), MNET_EINVAL);
  EXPECT_EQ(recv.entry()->verify_data, 1u);
}

TEST(MnsendRecv, TosOfTheChannelSockets) {
  Instance inst(kVideo, kNone);
  ASSERT_TRUE(inst.ok());
  u8 tos = 0;
  EXPECT_EQ(mnet_get_tos(inst.handle(), &tos), MNET_ENOTINITED);
  BindChannel(inst.handle(), MNET_CHANNEL_SEND_RTP);
  ASSERT_EQ(mnet_set_tos(inst.handle(), 0x88), 0);
  ASSERT_EQ(mnet_get_tos(inst.handle(), &tos), 0);
  EXPECT_EQ(tos, 0x88);
  EXPECT_EQ(mnet_get_tos(inst.handle(), nullptr), MNET_EINVAL);
}

struct Received {
  std::mutex mu;
  std::vector<std::vector<u8>> frames;
  std::atomic<int> count{0};
};

void OnFrame(mnet_frame_t* frame, void* ctx) {
  auto* r = static_cast<Received*>(ctx);
  std::lock_guard<std::mutex> lock(r->mu);
  r->frames.emplace_back(frame->data, frame->data + frame->data_size);
  r->count.fetch_add(1);
}

TEST(MnsendRecv, FramesSentArriveAtTheFrameCallback) {
  Instance recv(kNone, kVideo);
  Instance send(kVideo, kNone);
  ASSERT_TRUE(recv.ok() && send.ok());
  BindChannel(recv.handle(), MNET_CHANNEL_RECV_RTP);
  const u16 recv_port = BoundPort(recv.handle(), MNET_CHANNEL_RECV_RTP);
  ASSERT_NE(recv_port, 0);
  mnet_netaddr_t to = Loopback(recv_port);
  BindChannel(send.handle(), MNET_CHANNEL_SEND_RTP, &to);
  SetBandwidth(send.handle());
  const u16 send_port = BoundPort(send.handle(), MNET_CHANNEL_SEND_RTP);
  mnet_netaddr_t from = Loopback(send_port);
  ASSERT_EQ(mnet_add_recv_remote(recv.handle(), MNET_CHANNEL_RECV_RTP, &from, 1), 0);
  Received got;
  ASSERT_EQ(mnet_set_recv_frame_cb(recv.handle(), &OnFrame, &got), 0);
  ASSERT_EQ(mnet_start_recv(recv.handle()), 0);
  ASSERT_EQ(mnet_start_send(send.handle()), 0);
  ASSERT_EQ(mnet_verify_data(send.handle(), 1), 0);

  constexpr int kFrames = 30;
  std::vector<std::vector<u8>> sent;
  for (int i = 0; i < kFrames; ++i) {
    std::vector<u8> data = H264(2500 + static_cast<size_t>(i) * 10, static_cast<u32>(i));
    mnet_frame_t f = Frame(kVideo, data, 1000 + 33 * static_cast<u64>(i));
    f.key_frame = i == 0 ? 1 : 0;
    ASSERT_EQ(mnet_send_frame(send.handle(), &f), 0) << i;
    sent.push_back(data);
  }
  ASSERT_TRUE(WaitFor([&] { return got.count.load() >= kFrames; })) << got.count.load();
  std::lock_guard<std::mutex> lock(got.mu);
  for (int i = 0; i < kFrames; ++i) EXPECT_EQ(got.frames[i], sent[i]) << i;
}

// ---- conference mode, VBR, key frames ---------------------------------------------------------

TEST(MnsendConf, ConferenceModeRanges) {
  Capture log;
  Instance inst(kVideo, kNone);
  ASSERT_TRUE(inst.ok());
  struct Case {
    s32 cloud, call, buffer, burst;
    u32 bw;
    s32 want;
  };
  const Case cases[] = {
      {0, 1, 1, 0, 0, MNET_EINVAL},         {5, 1, 1, 0, 0, MNET_EINVAL},
      {1, 3, 1, 0, 0, MNET_EINVAL},         {1, 1, 0, 0, 0, MNET_EINVAL},
      {1, 1, 1, 5, 0, MNET_EINVAL},         {1, 1, 1, -1, 0, MNET_EINVAL},
      {1, 1, 1, 0, 104857601u, MNET_EINVAL}, {4, 2, 2, 4, 104857600u, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mnet_set_conf_mode(inst.handle(), c.cloud, c.call, c.buffer, c.burst, c.bw, 1), c.want)
        << c.cloud << " " << c.call << " " << c.buffer << " " << c.burst << " " << c.bw;
    if (c.want != 0) EXPECT_NE(log.Take().find("invalid param!"), std::string::npos);
  }
  s32 cloud = 0, call = 0, buffer = 0, burst = 0, type = 0;
  u32 bw = 0;
  ASSERT_EQ(mnet_get_conf_mode(inst.handle(), &cloud, &call, &buffer, &burst, &bw, &type), 0);
  EXPECT_EQ(cloud, 4);
  EXPECT_EQ(call, 2);
  EXPECT_EQ(buffer, 2);
  EXPECT_EQ(burst, 4);
  EXPECT_EQ(bw, 104857600u);
  EXPECT_EQ(type, 1);
  EXPECT_EQ(mnet_set_conf_mode(-1, 1, 1, 1, 0, 0, 0), MNET_EINVAL);
}

TEST(MnsendConf, ConferenceModeSetsTheVbrModeOfASender) {
  struct Case {
    s32 buffer, burst, channel;
    s32 want_mode;
    u32 want_ratio;
  };
  const Case cases[] = {
      {1, 3, 2, 0, 0},   {2, 0, 1, 1, 100}, {2, 1, 1, 1, 100}, {2, 2, 1, 1, 115},
      {2, 3, 2, 1, 160}, {2, 3, 1, 1, 130}, {2, 4, 2, 1, 160}, {2, 4, 1, 1, 130},
  };
  Instance inst(kVideo, kNone);
  ASSERT_TRUE(inst.ok());
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.buffer << " " << c.burst << " " << c.channel);
    ASSERT_EQ(mnet_set_conf_mode(inst.handle(), 1, 1, c.buffer, c.burst, 0, c.channel), 0);
    s32 mode = -1;
    u32 ratio = 1;
    ASSERT_EQ(mnet_get_vbr_mode(inst.handle(), &mode, &ratio), 0);
    EXPECT_EQ(mode, c.want_mode);
    EXPECT_EQ(ratio, c.want_ratio);
  }
}

TEST(MnsendConf, ConferenceModeSetsTheDelayPolicyOfAReceiver) {
  struct Case {
    s32 buffer, burst;
    u8 want_policy;
    u32 want_soft;
    s32 want_vbr;
  };
  const Case cases[] = {{1, 4, 1, 0, 0}, {2, 0, 4, 0, 1}, {2, 2, 4, 20, 1}, {2, 3, 4, 20, 1}, {2, 4, 4, 10, 1}};
  // Both directions: the receive side's delay and the send side's VBR mode.
  Instance inst(kVideo, kVideo);
  ASSERT_TRUE(inst.ok());
  ASSERT_EQ(mnet_start_recv(inst.handle()), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.buffer << " " << c.burst);
    ASSERT_EQ(mnet_set_conf_mode(inst.handle(), 1, 1, c.buffer, c.burst, 0, 1), 0);
    auto e = inst.entry();
    EXPECT_EQ(e->recv_media->cfg.maxdelay_policy, c.want_policy);
    EXPECT_EQ(e->recv_media->cfg.softlimit, c.want_soft);
    s32 mode = -1;
    u32 ratio = 0;
    ASSERT_EQ(mnet_get_vbr_mode(inst.handle(), &mode, &ratio), 0);
    EXPECT_EQ(mode, c.want_vbr);
  }
}

// An entry that only receives keeps its conference mode too, and the mode
// sets its receive delay policy; there is no send side whose VBR mode it
// could change.
TEST(MnsendConf, AReceiveOnlyEntryTakesTheConferenceMode) {
  struct Case {
    s32 buffer, burst;
    u8 want_policy;
    u32 want_soft;
  };
  const Case cases[] = {{1, 3, 1, 0}, {2, 0, 4, 0}, {2, 2, 4, 20}, {2, 3, 4, 20}, {2, 4, 4, 10}};
  Instance inst(kNone, kVideo);
  ASSERT_TRUE(inst.ok());
  ASSERT_EQ(mnet_start_recv(inst.handle()), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.buffer << " " << c.burst);
    ASSERT_EQ(mnet_set_conf_mode(inst.handle(), 3, 2, c.buffer, c.burst, 4096000u, 2), 0);
    auto e = inst.entry();
    EXPECT_EQ(e->recv_media->cfg.maxdelay_policy, c.want_policy);
    EXPECT_EQ(e->recv_media->cfg.softlimit, c.want_soft);
    s32 cloud = 0, call = 0, buffer = 0, burst = -1, type = 0;
    u32 bw = 0;
    ASSERT_EQ(mnet_get_conf_mode(inst.handle(), &cloud, &call, &buffer, &burst, &bw, &type), 0);
    EXPECT_EQ(cloud, 3);
    EXPECT_EQ(call, 2);
    EXPECT_EQ(buffer, c.buffer);
    EXPECT_EQ(burst, c.burst);
    EXPECT_EQ(bw, 4096000u);
    EXPECT_EQ(type, 2);
    s32 mode = -1;
    u32 ratio = 0;
    EXPECT_EQ(mnet_get_vbr_mode(inst.handle(), &mode, &ratio), MNET_ENOTINITED) << "no send side";
  }
}

TEST(MnsendConf, VbrPolicyAndKeyframeSettings) {
  Capture log;
  Instance send(kVideo, kNone);
  Instance recv(kNone, kVideo);
  ASSERT_TRUE(send.ok() && recv.ok());
  EXPECT_EQ(mnet_set_vbr_mode(send.handle(), 3, 100), MNET_EINVAL);
  EXPECT_NE(log.Take().find("vbrmode is wrong!"), std::string::npos);
  EXPECT_EQ(mnet_set_vbr_mode(recv.handle(), 1, 100), MNET_ENOTINITED);
  ASSERT_EQ(mnet_set_policy_mode(send.handle(), 2, 50), 0);
  {
    auto e = send.entry();
    nadp_v1_block_t* b = netadapter_v1_block(e->send_rtp_channel->nadp);
    ASSERT_NE(b->aqos, nullptr);
    EXPECT_EQ(b->aqos->policy.vbr_mode, 2);
    EXPECT_EQ(b->aqos->policy.limit_queue_size, 50u);
  }
  mnet_vbr_status_t st{};
  EXPECT_EQ(_mnet_get_vbr_status(send.handle(), &st), 0);
  // Key-frame request types: 1 or 2, on a receive-only entry.
  EXPECT_EQ(mnet_set_keyframe_request_type(recv.handle(), 3), MNET_EINVAL);
  EXPECT_EQ(mnet_set_keyframe_request_type(send.handle(), 1), MNET_EINVAL);
  EXPECT_EQ(mnet_set_keyframe_request_type(recv.handle(), 2), 0);
  EXPECT_EQ(mnet_request_keyframe(send.handle()), MNET_EINVAL);
  EXPECT_EQ(mnet_respond_keyframe_request(recv.handle()), MNET_EINVAL);
  EXPECT_EQ(mnet_set_keyframe_request_cb(recv.handle(), nullptr, nullptr), MNET_EINVAL);
  // Sync parameters on a receive-only entry: nothing to do.
  mnet_sync_cfg_t sync{};
  sync.type = 0;
  EXPECT_EQ(mnet_set_sync_param(recv.handle(), &sync), 0);
  // A video entry takes no sync type.
  sync.type = 1;
  std::strcpy(sync.sync_group_id, "group");
  EXPECT_EQ(mnet_set_sync_param(send.handle(), &sync), MNET_EINVAL);
}

// The audio redundancy count follows the smoothed loss of the send
// packetizer in bands with gaps between them.
TEST(MnsendConf, RedundancyFollowsTheSmoothedLoss) {
  Instance inst(kAudio, kNone);
  ASSERT_TRUE(inst.ok());
  ASSERT_EQ(mnet_set_send_red(inst.handle(), 1, 127), 0);
  DrivenClock clock(mnet_time_us());
  struct Step {
    float loss;
    u32 want_level;
    u32 want_count;
  };
  const Step steps[] = {{22.0f, 0, 0}, {30.0f, 1, 2}, {58.0f, 1, 2}, {61.0f, 3, 6}, {45.0f, 2, 4}, {10.0f, 0, 1}};
  mnet_entry_t* e = mnet_get_entry(inst.handle());
  ASSERT_NE(e, nullptr);
  const u32 start_count = e->send_media->cfg.red_count;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.loss);
    mnet_entry_wrlock(e);
    // The packetizer's statistics pass is not due at this clock.
    e->send_packetizer->send_data_statis.last_time = clock.NowMs();
    e->send_packetizer->send_data_statis.smooth_loss = s.loss;
    mnet_entry_unlock(e);
    EXPECT_EQ(_mnet_process_send_timers(e), 1);
    mnet_entry_rdlock(e);
    EXPECT_EQ(e->policy->red_level, s.want_level);
    EXPECT_EQ(e->send_media->cfg.red_count, s.want_count ? s.want_count : start_count);
    mnet_entry_unlock(e);
  }
  mnet_put_entry(e);
}

// The adjustment runs for an entry that carries audio either way: one that
// sends video and receives audio asks its send media for the band's count
// (the video media takes the number and refuses the count, so the level
// stays and the next round asks again); an entry without audio asks nothing.
TEST(MnsendConf, AnEntryThatReceivesAudioAsksForTheBandsRedundancy) {
  struct Case {
    const char* what;
    u32 recv_ptype;
    bool asked;
  };
  for (const Case& c : {Case{"receives audio", kAudio, true}, Case{"receives video", kVideo2, false}}) {
    SCOPED_TRACE(c.what);
    Instance inst(kVideo, c.recv_ptype);
    ASSERT_TRUE(inst.ok());
    DrivenClock clock(mnet_time_us());
    mnet_entry_t* e = mnet_get_entry(inst.handle());
    ASSERT_NE(e, nullptr);
    mnet_entry_wrlock(e);
    // Redundancy on for the video media (its setter takes audio only).
    e->send_media->cfg.red_enable = TRUE;
    e->send_media->cfg.red_count = 1;
    e->send_packetizer->send_data_statis.last_time = clock.NowMs();
    e->send_packetizer->send_data_statis.smooth_loss = 30.0f;
    mnet_entry_unlock(e);
    for (int round = 0; round < 2; round++) {
      EXPECT_EQ(_mnet_process_send_timers(e), 1);
      mnet_entry_rdlock(e);
      EXPECT_EQ(e->send_media->cfg.red_count, c.asked ? 2u : 1u);
      EXPECT_EQ(e->policy->red_level, 0u);
      e->send_media->cfg.red_count = 1;
      mnet_entry_unlock(e);
    }
    mnet_put_entry(e);
  }
}

// ---- the send policy's timers ------------------------------------------------------------------

TEST(MnsendPolicy, ObjectDefaultsAndReset) {
  mnet_policy_t* p = policy_create_instance();
  ASSERT_NE(p, nullptr);
  mnet_conf_mode_t mode{};
  ASSERT_EQ(policy_get_conf_mode(p, &mode), 0);
  EXPECT_EQ(mode.cloud_mode, 1);
  EXPECT_EQ(mode.call_mode, 2);
  EXPECT_EQ(mode.buffer_mode, 1);
  EXPECT_EQ(mode.burst_mode, 0);
  p->vbr.vbr_mode = 2;
  p->vbr.yet_set = 1;
  p->last_report_ms = 5;
  p->conf_burst_mode = 3;
  ASSERT_EQ(policy_reset(p), 0);
  EXPECT_EQ(p->vbr.vbr_mode, 0);
  EXPECT_EQ(p->vbr.yet_set, 0u);
  EXPECT_EQ(p->last_report_ms, 0u);
  EXPECT_EQ(p->conf_burst_mode, 3);  // the conference mode stays
  EXPECT_EQ(policy_process_send_timers(p, 1), MNET_ENOTINITED);  // no owner
  EXPECT_EQ(policy_process_send_timers(nullptr, 1), MNET_EINVAL);
  EXPECT_EQ(policy_set_conf_mode(p, nullptr), MNET_EINVAL);
  p->ref = 1;
  EXPECT_EQ(policy_destroy_instance(p), MNET_EBUSY);
  p->ref = 0;
  EXPECT_EQ(policy_destroy_instance(p), 0);
  EXPECT_EQ(mnet_init_policy(), 0);
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(MnsendPolicy, BurstModeReportOncePerTwoMinutes) {
  struct Case {
    s32 buffer, burst;
    const char* name;  // null: no report
  };
  const Case cases[] = {{2, 2, "RISKY"}, {2, 3, "DANGEROUS"}, {2, 4, "LEGACY"}, {1, 3, nullptr}, {2, 1, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.buffer << " " << c.burst);
    Capture out;
    Instance inst(kVideo, kNone);
    ASSERT_TRUE(inst.ok());
    mnet_entry_t* e = mnet_get_entry(inst.handle());
    ASSERT_NE(e, nullptr);
    // A first pass on the library's own clock takes the report time (with
    // buffer mode 1 it reports nothing).
    _mnet_process_send_timers(e);
    ASSERT_EQ(mnet_set_conf_mode(inst.handle(), 1, 1, c.buffer, c.burst, 0, 1), 0);
    DrivenClock clock(mnet_time_us() + 200000000ull);  // past the next two minutes
    // The send task runs the same timers on the same clock: whichever runs a
    // pass first makes the report, the other sees it made.
    _mnet_process_send_timers(e);
    clock.AdvanceMs(60000);
    _mnet_process_send_timers(e);
    clock.AdvanceMs(60001);
    _mnet_process_send_timers(e);
    clock.AdvanceMs(1000);
    _mnet_process_send_timers(e);
    mnet_put_entry(e);
    const std::string text = out.Take();
    const size_t reports = Count(text, "Current conference burst mode is");
    if (c.name) {
      EXPECT_EQ(reports, 2u) << text;
      EXPECT_NE(text.find(std::string("Current conference burst mode is ") + c.name + "!!!"), std::string::npos);
    } else {
      EXPECT_EQ(reports, 0u) << text;
    }
  }
}

// A receiver table the send packetizer answers with, put in place of its
// own for the VBR tests.
struct FakeReceivers {
  static std::atomic<u32>& Count() {
    static std::atomic<u32> n{0};
    return n;
  }
  static std::atomic<u32>& Lossy() {
    static std::atomic<u32> n{0};
    return n;
  }
  static s32 Get(mnet_packetizer_t*, u32* count, mnet_send_receiver_t* table) {
    const u32 n = std::min(Count().load(), *count);
    for (u32 i = 0; i < n; ++i) {
      table[i] = mnet_send_receiver_t{};
      table[i].ssrc = 1000 + i;
      table[i].loss = i < Lossy().load() ? 30 : 0;
    }
    *count = n;
    return MNET_OK;
  }
};

// A sender with the VBR-protect switch on, a driven clock and the fake
// receiver table; restores all three at the end.
class MnsendVbrPolicy : public testing::Test {
 protected:
  void SetUp() override {
    inst_ = std::make_unique<Instance>(kVideo, kNone);
    ASSERT_TRUE(inst_->ok());
    clock_ = std::make_unique<DrivenClock>(mnet_time_us());
    entry_ = mnet_get_entry(inst_->handle());
    ASSERT_NE(entry_, nullptr);
    FakeReceivers::Count() = 0;
    FakeReceivers::Lossy() = 0;
    // The passes are the test's alone: the entry leaves its send task (which would run the same
    // timers on the driven clock between two of them) until the end.
    if (__atomic_exchange_n(&entry_->in_send_task, 0u, __ATOMIC_ACQ_REL)) {
      ASSERT_EQ(mnet_send_del_entry(mnet_send_task_pool(), entry_), MNET_OK);
      left_send_task_ = true;
    }
    mnet_entry_wrlock(entry_);
    saved_ = entry_->send_packetizer->ops.get_send_receivers;
    entry_->send_packetizer->ops.get_send_receivers = &FakeReceivers::Get;
    mnet_entry_unlock(entry_);
    mnet_policy_set_vbr_protect(1);
  }
  void TearDown() override {
    mnet_policy_set_vbr_protect(0);
    if (entry_ && left_send_task_ && mnet_send_add_entry(mnet_send_task_pool(), entry_) == MNET_OK) {
      __atomic_store_n(&entry_->in_send_task, 1u, __ATOMIC_RELEASE);
    }
    if (entry_) {
      mnet_entry_wrlock(entry_);
      entry_->send_packetizer->ops.get_send_receivers = saved_;
      mnet_entry_unlock(entry_);
      mnet_put_entry(entry_);
    }
    clock_.reset();
    inst_.reset();
  }
  // One VBR period later, one pass of the entry's timers.
  void Pass(u32 receivers, u32 lossy) {
    FakeReceivers::Count() = receivers;
    FakeReceivers::Lossy() = lossy;
    clock_->AdvanceMs(MNET_POLICY_VBR_PERIOD_MS + 1);
    _mnet_process_send_timers(entry_);
  }
  mnet_policy_vbr_t Vbr() {
    mnet_entry_rdlock(entry_);
    const mnet_policy_vbr_t v = entry_->policy->vbr;
    mnet_entry_unlock(entry_);
    return v;
  }
  mnet_aqos_policy_cfg_t AdapterPolicy() {
    mnet_entry_rdlock(entry_);
    nadp_v1_block_t* b = netadapter_v1_block(entry_->send_rtp_channel->nadp);
    const mnet_aqos_policy_cfg_t p = b->aqos ? b->aqos->policy : mnet_aqos_policy_cfg_t{-1, 0};
    mnet_entry_unlock(entry_);
    return p;
  }

  std::unique_ptr<Instance> inst_;
  std::unique_ptr<DrivenClock> clock_;
  mnet_entry_t* entry_ = nullptr;
  bool left_send_task_ = false;
  s32 (*saved_)(mnet_packetizer_t*, u32*, mnet_send_receiver_t*) = nullptr;
};

TEST_F(MnsendVbrPolicy, DecisionFollowsTheAudience) {
  struct Case {
    u32 receivers, lossy;
    s32 want_mode;
    s32 want_limit;
    u32 want_protect;
  };
  // Each case on a fresh VBR block.
  const Case cases[] = {{5, 0, 2, 50, 0}, {25, 10, 1, 0, 0}, {25, 13, 0, 0, 1}, {60, 0, 0, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.receivers << " " << c.lossy);
    ASSERT_EQ(mnet_reset_send(inst_->handle()), 0);
    Pass(c.receivers, c.lossy);
    const mnet_policy_vbr_t v = Vbr();
    EXPECT_EQ(v.yet_set, 1u);
    EXPECT_EQ(v.vbr_mode, c.want_mode);
    EXPECT_EQ(v.limit_queue_size, c.want_limit);
    EXPECT_EQ(v.vbr_protect, c.want_protect);
    EXPECT_EQ(v.max_history_receiver, c.receivers);
    const mnet_aqos_policy_cfg_t a = AdapterPolicy();
    EXPECT_EQ(a.vbr_mode, c.want_mode);
    EXPECT_EQ(a.limit_queue_size, static_cast<u32>(c.want_limit));
  }
}

TEST_F(MnsendVbrPolicy, QuietRunsWaitTenPeriods) {
  Pass(25, 0);  // grows: decided at once
  EXPECT_EQ(Vbr().vbr_mode, 1);
  for (int run = 2; run <= 10; ++run) {
    Pass(25, 13);  // losses now, but the audience is steady
    EXPECT_EQ(Vbr().vbr_mode, 1) << run;
    EXPECT_EQ(Vbr().vbr_protect, 0u) << run;
  }
  Pass(25, 13);  // the eleventh run decides again
  EXPECT_EQ(Vbr().vbr_mode, 0);
  EXPECT_EQ(Vbr().vbr_protect, 1u);
  EXPECT_EQ(Vbr().max_history_loss_percent, 52u);
}

TEST_F(MnsendVbrPolicy, AudienceThatShrinksToNoneMakesNoLossShare) {
  Pass(30, 0);
  for (int run = 2; run <= 11; ++run) Pass(0, 0);
  // The decision ran with no receiver reported: no division by zero, mode 1 kept.
  EXPECT_EQ(Vbr().vbr_mode, 1);
  EXPECT_EQ(Vbr().max_history_loss_percent, 0u);
}

TEST_F(MnsendVbrPolicy, SwitchOffClearsTheBlockAndStopsTheDecision) {
  Pass(5, 0);
  EXPECT_EQ(Vbr().yet_set, 1u);
  mnet_policy_set_vbr_protect(0);
  Pass(25, 0);
  EXPECT_EQ(Vbr().yet_set, 0u);
  EXPECT_EQ(Vbr().last_vbr_ms, 0u);
  Pass(25, 0);
  EXPECT_EQ(Vbr().vbr_mode, 0);
  EXPECT_EQ(Vbr().max_history_receiver, 0u);
  Capture out;
  mnet_entry_rdlock(entry_);
  policy_print(entry_->policy);
  mnet_entry_unlock(entry_);
  const std::string text = out.Take();
  EXPECT_NE(text.find("policy info --------------------------------"), std::string::npos);
  EXPECT_NE(text.find("vbr_mode=0 limit_queue_size=0 vbr_protect=0 yet_set=0"), std::string::npos);
  EXPECT_NE(text.find("wr=100% wr640k=100% wr192k=100%  wrmp4=100% wrh263=100% wrh263plus=100%"),
            std::string::npos);
}

TEST(MnsendPolicy, AudioSendersGetNoVbrDecision) {
  Instance inst(kAudio, kNone);
  ASSERT_TRUE(inst.ok());
  DrivenClock clock(mnet_time_us());
  mnet_policy_set_vbr_protect(1);
  mnet_entry_t* e = mnet_get_entry(inst.handle());
  ASSERT_NE(e, nullptr);
  for (int i = 0; i < 3; ++i) {
    clock.AdvanceMs(MNET_POLICY_VBR_PERIOD_MS + 1);
    _mnet_process_send_timers(e);
  }
  mnet_entry_rdlock(e);
  EXPECT_EQ(e->policy->vbr.yet_set, 0u);
  mnet_entry_unlock(e);
  mnet_put_entry(e);
  mnet_policy_set_vbr_protect(0);
}

}  // namespace mnsend_api_test
