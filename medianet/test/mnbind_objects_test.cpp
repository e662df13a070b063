// The binding's send and receive objects: the shared helpers (address
// conversion, crypt-configuration builders, the H.235 key form), the receive
// callbacks driven with library frames and RTP packets, and the objects over
// real library handles (creation, SSRCs, protection keys, a frame dropped by
// a send hook, addresses, payload-type maps, status getters and the
// factories).

#include <arpa/inet.h>
#include <netinet/in.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <openssl/evp.h>

#include "binding/zrtmedianetimpl.h"
#include "hook/mnet_hook.h"
#include "mnsend_test_util.h"
#include "srccommon_bit_writer.h"

namespace mnbind_objects_test {

using Bytes = std::vector<u8>;

sockaddr_storage V4(const char* ip, u16 port) {
  sockaddr_storage ss{};
  auto* in = reinterpret_cast<sockaddr_in*>(&ss);
  in->sin_family = AF_INET;
  in->sin_port = htons(port);
  inet_pton(AF_INET, ip, &in->sin_addr);
  return ss;
}
sockaddr_storage V6(const char* ip, u16 port) {
  sockaddr_storage ss{};
  auto* in6 = reinterpret_cast<sockaddr_in6*>(&ss);
  in6->sin6_family = AF_INET6;
  in6->sin6_port = htons(port);
  inet_pton(AF_INET6, ip, &in6->sin6_addr);
  return ss;
}

TMnetNetParam Param(u8 num, sockaddr_storage lrtp, sockaddr_storage lrtcp) {
  TMnetNetParam p{};
  p.m_byNum = num;
  p.LocalNet.rtp = lrtp;
  p.LocalNet.rtcp = lrtcp;
  return p;
}

// A port the kernel hands out on 127.0.0.1 (the socket is closed again).
u16 FreePort() {
  mnsend_test_util::UdpPeer probe;
  return probe.port();
}

// ---- helpers --------------------------------------------------------------------------

TEST(MnbindHelpers, AddressConversionRules) {
  const auto l4 = V4("127.0.0.1", 5000), l4c = V4("127.0.0.1", 5001), r4 = V4("10.0.0.2", 6000),
             r4c = V4("10.0.0.2", 6001), unset = V4("0.0.0.0", 0);
  TMnetNetParam gap = Param(2, l4, l4c);
  gap.RemoteNet[0] = {unset, unset};
  gap.RemoteNet[1] = {r4, r4c};
  TMnetNetParam two = Param(2, l4, l4c);
  two.RemoteNet[0] = two.RemoteNet[1] = {r4, r4c};
  TMnetNetParam one = Param(1, l4, l4c);
  one.RemoteNet[0] = {r4, r4c};
  TMnetNetParam no_rtcp_port = one;
  no_rtcp_port.LocalNet.rtcp = V4("127.0.0.1", 0);
  TMnetNetParam mixed = Param(1, V6("::1", 5000), V6("::1", 5001));
  mixed.RemoteNet[0] = {r4, r4c};
  TMnetNetParam six = one;
  six.m_byNum = 6;
  TMnetNetParam v6 = Param(1, V6("::1", 5000), V6("::1", 5001));
  v6.RemoteNet[0] = {V6("fe80::2", 6000), V6("fe80::2", 6001)};
  const struct {
    const char* name;
    TMnetNetParam p;
    BOOL32 send_ok, recv_ok;
  } cases[] = {
      {"unset entry before a set one", gap, FALSE, FALSE},
      {"two remotes", two, TRUE, FALSE},
      {"one remote", one, TRUE, TRUE},
      {"no remote", Param(0, l4, l4c), FALSE, TRUE},
      {"send without local RTCP port", no_rtcp_port, FALSE, TRUE},
      {"IPv4 remote under an IPv6 local pair", mixed, FALSE, FALSE},
      {"six remotes", six, FALSE, FALSE},
      {"IPv6 pair", v6, TRUE, TRUE},
  };
  for (const auto& c : cases) {
    for (BOOL32 send : {TRUE, FALSE}) {
      mnet_netaddr_t local[2]{}, first[10]{}, second[10]{};
      EXPECT_EQ(net_param_to_mnet_addrs(local, first, second, send, c.p), send ? c.send_ok : c.recv_ok)
          << c.name << (send ? " (send)" : " (receive)");
    }
  }
  // Where the addresses land.
  mnet_netaddr_t local[2]{}, first[10]{}, second[10]{};
  ASSERT_TRUE(net_param_to_mnet_addrs(local, first, second, TRUE, one));
  EXPECT_EQ(local[0].type, MNET_NETADDR_IPV4);
  EXPECT_EQ(local[0].len, MNET_NETADDR_IPV4_LEN);
  EXPECT_EQ(mnet_netaddr_port(&local[1]), 5001);
  EXPECT_EQ(mnet_netaddr_port(&first[0]), 6000);
  EXPECT_EQ(mnet_netaddr_port(&first[5]), 6001);
  EXPECT_EQ(mnet_netaddr_port(&second[5]), 6001);
  ASSERT_TRUE(net_param_to_mnet_addrs(local, first, second, FALSE, v6));
  EXPECT_EQ(local[0].type, MNET_NETADDR_IPV6);
  EXPECT_EQ(local[0].len, MNET_NETADDR_IPV6_LEN);
  EXPECT_EQ(mnet_netaddr_port(&second[0]), 6000);
  EXPECT_EQ(mnet_netaddr_port(&first[5]), 6001);
}

TEST(MnbindHelpers, CryptBuilders) {
  TMnetCryptCfg cfg{};
  EXPECT_FALSE(mnet_crypt_cfg_set_pkt_type(&cfg, 1, 2));  // not initialised
  ASSERT_TRUE(mnet_crypt_cfg_init(&cfg, 1));
  EXPECT_EQ(cfg.init, 1);
  EXPECT_EQ(cfg.send, 1);
  EXPECT_TRUE(mnet_crypt_cfg_set_tag_bits(&cfg, 5, 4));
  EXPECT_EQ(cfg.rtp.auth_tag_len, 80);
  EXPECT_EQ(cfg.rtcpfb.auth_tag_len, 80);
  EXPECT_FALSE(mnet_crypt_cfg_set_tag_bits(&cfg, 1, 6));
  EXPECT_FALSE(mnet_crypt_cfg_set_pkt_type(&cfg, 6, 1));  // selects nothing
  EXPECT_FALSE(mnet_crypt_cfg_set_algo(&cfg, 1, 10, TRUE, FALSE));
  EXPECT_TRUE(mnet_crypt_cfg_set_cip_algo(&cfg, 4, 2));
  EXPECT_EQ(cfg.rtcp.cip_algo.algo_type, 2);
  EXPECT_EQ(cfg.rtcpfb.cip_algo.algo_type, 0);
  u8 key[300] = {1};
  EXPECT_FALSE(mnet_crypt_cfg_set_key(&cfg, 1, 1, 257, key));
  EXPECT_FALSE(mnet_crypt_cfg_set_key(&cfg, 1, 1, 16, nullptr));
  EXPECT_FALSE(mnet_crypt_cfg_set_static_key(&cfg, 2, 16, key));
  EXPECT_TRUE(mnet_crypt_cfg_set_static_key(&cfg, 1, 16, key));
  EXPECT_EQ(cfg.rtp.key.key_len, 16);
  // A refused part clears the key configuration of RTP and RTCP.
  EXPECT_FALSE(mnet_crypt_cfg_set_stream(&cfg, 4, 1, 16, key, 3, 1));
  EXPECT_EQ(cfg.rtp.key.key_len, 0);
  EXPECT_EQ(cfg.rtp.key.key, nullptr);
  // Rekey by id: needs a dynamic key in mode 1 and an id of 1..128 bytes.
  int ctx = 0;
  auto alloc = [](void*, u8*, u16*, u8*, u16*) -> u16 { return 0; };
  auto find = [](void*, u8*, u16*, u8*, u16) -> u16 { return 0; };
  ASSERT_TRUE(mnet_crypt_cfg_set_key(&cfg, 1, 2, 0, nullptr));
  EXPECT_TRUE(mnet_crypt_cfg_set_rekey_mode(&cfg, 1, 2));
  EXPECT_FALSE(mnet_crypt_cfg_set_rekey_byid(&cfg, 1, 1, &ctx, 16, alloc, find));  // mode 2
  EXPECT_TRUE(mnet_crypt_cfg_set_rekey_mode(&cfg, 1, 1));
  EXPECT_FALSE(mnet_crypt_cfg_set_rekey_byid(&cfg, 1, 1, &ctx, 129, alloc, find));
  EXPECT_TRUE(mnet_crypt_cfg_set_rekey_byid(&cfg, 1, 1, &ctx, 16, alloc, find));
  EXPECT_EQ(cfg.rtp.key.lenAfterId, 10);
}

// The objects' static-key form: H.235 with AES-CBC on the RTP stream and
// the caller's key, any length the key object holds; RTCP and feedback
// stay unprotected.
TEST(MnbindHelpers, H235KeyForm) {
  u8 key[300];
  for (int i = 0; i < 300; ++i) key[i] = static_cast<u8>(i);
  const struct {
    u16 len;
    bool held;
  } cases[] = {{1, true}, {16, true}, {30, true}, {32, true}, {256, true}, {257, false}, {300, false}};
  for (const auto& c : cases) {
    for (u32 send : {0u, 1u}) {
      TMnetCryptCfg cfg{};
      EXPECT_EQ(zrt_build_h235_static_cfg(&cfg, send, key, c.len), c.held) << c.len;
      EXPECT_EQ(cfg.init, 1) << c.len;
      EXPECT_EQ(cfg.send, static_cast<BOOL32>(send));
      EXPECT_EQ(cfg.rtp.pkt_type, MNET_CRYPT_PKT_H235);
      EXPECT_EQ(cfg.rtp.cip_algo.algo_type, MNET_CRYPT_ALGORITHM_AES_CBC);
      EXPECT_EQ(cfg.rtp.auth_algo.algo_type, MNET_CRYPT_ALGORITHM_NULL);
      EXPECT_EQ(cfg.rtp.key.key_type, c.held ? MNET_CRYPT_KEY_STATIC : MNET_CRYPT_KEY_NULL) << c.len;
      EXPECT_EQ(cfg.rtp.key.key_len, c.held ? c.len : 0) << c.len;
      EXPECT_EQ(cfg.rtp.key.key, c.held ? key : nullptr) << c.len;
      for (const mnet_crypt_stream_cfg_t* st : {&cfg.rtcp, &cfg.rtcpfb}) {
        EXPECT_EQ(st->pkt_type, MNET_CRYPT_PKT_NULL);
        EXPECT_EQ(st->key.key_type, MNET_CRYPT_KEY_NULL);
        EXPECT_EQ(st->cip_algo.algo_type, MNET_CRYPT_ALGORITHM_NULL);
      }
    }
  }
  TMnetCryptCfg cfg{};
  EXPECT_FALSE(zrt_build_h235_static_cfg(&cfg, 1, nullptr, 16));
  EXPECT_FALSE(zrt_build_h235_static_cfg(nullptr, 1, key, 16));
}

// ---- receive callbacks, driven directly --------------------------------------------------

struct Delivered {
  std::vector<Bytes> data;
  std::vector<FRAMEHDR> hdr;
  std::vector<TRtpPack> packs;
  std::vector<Bytes> payloads;
};

void OnFrame(PFRAMEHDR f, uintptr_t ctx) {
  auto* d = reinterpret_cast<Delivered*>(ctx);
  d->hdr.push_back(*f);
  const u32 n = f->m_dwDataSize & 0x7FFFFFFFu;
  d->data.emplace_back(f->m_pData, f->m_pData + (f->m_pData != nullptr ? n : 0));
}

void OnPack(TRtpPack* p, uintptr_t ctx) {
  auto* d = reinterpret_cast<Delivered*>(ctx);
  d->packs.push_back(*p);
  d->payloads.emplace_back(p->m_pPayload, p->m_pPayload + p->m_nPayloadLen);
}

// A receive object without a library handle whose callback context is set
// up by hand, as Create would.
struct DrivenRcv {
  CZrtMediaRcvImpl obj;
  Delivered got;
  explicit DrivenRcv(bool frame_form, bool rtp_cb) {
    auto* w = static_cast<TRcvCallbackWrapper*>(zero_alloc(sizeof(TRcvCallbackWrapper)));
    w->lock = mnet_os_rwlock_create();
    w->ptype_map_idx = ZRT_RCV_MAP_IDX_UNKNOWN;
    w->vad = -1;
    w->vad_learning_state = -1;
    if (frame_form) {
      w->flags |= ZRT_RCV_FLAG_FRAME_CB;
      w->frame_cb = OnFrame;
      w->frame_ctx = reinterpret_cast<uintptr_t>(&got);
    }
    if (rtp_cb) {
      w->flags |= ZRT_RCV_FLAG_RTP_CB;
      w->rtp_cb = OnPack;
      w->rtp_ctx = reinterpret_cast<uintptr_t>(&got);
    }
    obj.SetCallBackWraper(w);
  }
  TRcvCallbackWrapper* w() { return obj.GetCallBackWraper(); }
};

Bytes Nal(u8 header, u32 body_len, bool four = true) {
  Bytes b = four ? Bytes{0, 0, 0, 1} : Bytes{0, 0, 1};
  b.push_back(header);
  for (u32 i = 1; i < body_len; ++i) b.push_back(static_cast<u8>(0x40 + i));
  return b;
}

// The SPS of a 1280x720 baseline stream (behind its header byte 0x67).
Bytes Sps720() {
  srccommontest::BitWriter w;
  w.Put(66, 8).Put(0, 8).Put(31, 8).Ue(0).Ue(0).Ue(0).Ue(2).Ue(1).PutBit(0).Ue(79).Ue(44).PutBit(1).PutBit(1).PutBit(0)
      .PutBit(0).PutBit(1);
  Bytes b = {0, 0, 0, 1, 0x67};
  b.insert(b.end(), w.bytes().begin(), w.bytes().end());
  return b;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

mnet_frame_t VideoFrame(Bytes& data, u32 pt, u32 id, bool key, u32 ssrc = 0x1000) {
  mnet_frame_t f{};
  f.media_type = pt;
  f.source_id = ssrc;
  f.frame_id = id;
  f.data = data.data();
  f.data_size = static_cast<u32>(data.size());
  f.key_frame = key ? 1 : 0;
  f.complete = 1;
  return f;
}

TEST(MnbindFrameCb, H264KeyFrameRebuiltByFlags) {
  const Bytes sps = Sps720(), pps1 = Nal(0x68, 4), pps2 = Nal(0x68, 6), sei = Nal(0x06, 9), idr = Nal(0x65, 40);
  const struct {
    const char* name;
    u16 flags;
    Bytes expect;
    bool own_buffer;
  } cases[] = {
      {"flag word 0: delivered unchanged", 0, Cat({sps, pps1, pps2, sei, idr}), false},
      {"0x3: first PPS only, no SEI", 0x3, Cat({sps, pps1, idr}), true},
      {"0x1: no SEI", 0x1, Cat({sps, pps1, pps2, idr}), true},
  };
  for (const auto& c : cases) {
    DrivenRcv r(true, false);
    ASSERT_EQ(r.obj.SetH264Flag(c.flags, TRUE), 0);
    Bytes data = Cat({sps, pps1, pps2, sei, idr});
    mnet_frame_t f = VideoFrame(data, 106, 1, true);
    ASSERT_EQ(frame_wrapper_cb(&f, &r.obj), 0) << c.name;
    ASSERT_EQ(r.got.hdr.size(), 1u) << c.name;
    EXPECT_EQ(r.got.data[0], c.expect) << c.name;
    EXPECT_EQ(r.got.hdr[0].m_pData == data.data(), !c.own_buffer) << c.name;
    EXPECT_EQ(r.got.hdr[0].m_tVideoParam.m_wWidth, 1280) << c.name;
    EXPECT_EQ(r.got.hdr[0].m_tVideoParam.m_wHeight, 720) << c.name;
    EXPECT_EQ(r.got.hdr[0].m_tVideoParam.m_dwProfileType, 1u) << c.name;
    EXPECT_EQ(r.got.hdr[0].m_tVideoParam.m_bKeyFrame, 1) << c.name;
  }
}

TEST(MnbindFrameCb, H264PaddingToFourBytes) {
  DrivenRcv r(true, false);
  ASSERT_EQ(r.obj.SetH264Flag(0x4, TRUE), 0);
  const Bytes a = Nal(0x65, 5), b = Nal(0x68, 8), c = Nal(0x41, 10);
  Bytes data = Cat({Sps720(), a, b, c});
  const u32 sps_size = static_cast<u32>(Sps720().size() - 4);
  const u32 sps_pad = sps_size % 4 == 0 ? 0 : 4 - sps_size % 4;
  mnet_frame_t f = VideoFrame(data, 106, 1, true);
  ASSERT_EQ(frame_wrapper_cb(&f, &r.obj), 0);
  ASSERT_EQ(r.got.hdr.size(), 1u);
  EXPECT_EQ(r.got.hdr[0].m_dwDataSize, data.size() + sps_pad + 3 + 0 + 2);
  Bytes expect = Sps720();
  expect.insert(expect.end(), sps_pad, 0);
  expect = Cat({expect, a, Bytes(3, 0), b, c, Bytes(2, 0)});
  EXPECT_EQ(r.got.data[0], expect);
}

TEST(MnbindFrameCb, SizeKnownOnlyAfterAnSpsOfTheSameSource) {
  DrivenRcv r(true, false);
  Bytes p = Nal(0x41, 30);
  mnet_frame_t f = VideoFrame(p, 106, 1, false);
  ASSERT_EQ(frame_wrapper_cb(&f, &r.obj), 0);
  EXPECT_EQ(r.got.hdr.back().m_dwDataSize, 0u);  // no size known yet
  Bytes k = Cat({Sps720(), Nal(0x68, 4), Nal(0x65, 30)});
  f = VideoFrame(k, 106, 2, true);
  ASSERT_EQ(frame_wrapper_cb(&f, &r.obj), 0);
  EXPECT_EQ(r.got.hdr.back().m_dwDataSize, k.size());
  f = VideoFrame(p, 106, 3, false);
  ASSERT_EQ(frame_wrapper_cb(&f, &r.obj), 0);
  EXPECT_EQ(r.got.hdr.back().m_dwDataSize, p.size());
  EXPECT_EQ(r.got.hdr.back().m_tVideoParam.m_wWidth, 1280);
  EXPECT_EQ(r.got.hdr.back().m_tVideoParam.m_bKeyFrame, 0);
  // An incomplete frame is marked; a new source forgets the size.
  f = VideoFrame(p, 106, 4, false);
  f.complete = 0;
  ASSERT_EQ(frame_wrapper_cb(&f, &r.obj), 0);
  EXPECT_EQ(r.got.hdr.back().m_dwDataSize, p.size() | 0x80000000u);
  f = VideoFrame(p, 106, 5, false, 0x2000);
  ASSERT_EQ(frame_wrapper_cb(&f, &r.obj), 0);
  EXPECT_EQ(r.got.hdr.back().m_dwDataSize, 0u);
}

TEST(MnbindFrameCb, H265SizeFromSps) {
  // VPS, SPS (Main, 1920x1088, conformance bottom 4), PPS, slice.
  srccommontest::BitWriter w;
  w.Put(0, 4).Put(0, 3).PutBit(1).Put(0, 2).PutBit(0).Put(1, 5).Put(0x60000000u, 32).Put(0xB, 4).Put(0, 32).Put(0, 12);
  w.Put(120, 8).Ue(0).Ue(1).Ue(1920).Ue(1088).PutBit(1).Ue(0).Ue(0).Ue(0).Ue(4).Ue(0).Ue(0).PutBit(1);
  Bytes sps = {0, 0, 0, 1, 0x42, 0x01};
  Bytes body = w.bytes();
  // Emulation prevention as an encoder writes it.
  Bytes escaped;
  int zeros = 0;
  for (u8 b : body) {
    if (zeros >= 2 && b <= 3) {
      escaped.push_back(3);
      zeros = 0;
    }
    escaped.push_back(b);
    zeros = b == 0 ? zeros + 1 : 0;
  }
  sps.insert(sps.end(), escaped.begin(), escaped.end());
  Bytes data = Cat({Nal(0x40, 20), sps, Nal(0x44, 6), Nal(0x26, 50)});
  DrivenRcv r(true, false);
  r.w()->frame_hdr.m_tVideoParam.m_bHighProfile = 7;
  mnet_frame_t f = VideoFrame(data, 108, 1, true);
  ASSERT_EQ(frame_wrapper_cb(&f, &r.obj), 0);
  ASSERT_EQ(r.got.hdr.size(), 1u);
  EXPECT_EQ(r.got.hdr[0].m_tVideoParam.m_wWidth, 1920);
  EXPECT_EQ(r.got.hdr[0].m_tVideoParam.m_wHeight, 1080);
  EXPECT_EQ(r.got.hdr[0].m_tVideoParam.m_dwProfileType, 10u);
  EXPECT_EQ(r.got.hdr[0].m_tVideoParam.m_bHighProfile, 7);
  EXPECT_EQ(r.got.data[0], data);
}

TEST(MnbindFrameCb, FrameIdsAndAudio) {
  DrivenRcv r(true, false);
  Bytes a = {1, 2, 3, 4};
  std::vector<u32> ids;
  for (u32 id : {10u, 11u, 13u, 1u, 2u}) {
    mnet_frame_t f{};
    f.media_type = 96;
    f.frame_id = id;
    f.data = a.data();
    f.data_size = 4;
    ASSERT_EQ(frame_wrapper_cb(&f, &r.obj), 0);
    ids.push_back(r.got.hdr.back().m_dwFrameID);
  }
  EXPECT_EQ(ids, (std::vector<u32>{10, 11, 13, 15, 16}));
  // Payload type 98 with the reverse flag arrives byte-swapped.
  ASSERT_EQ(r.obj.SetReverseG7221c(TRUE), 0);
  mnet_frame_t f{};
  f.media_type = 98;
  f.frame_id = 17;
  f.data = a.data();
  f.data_size = 4;
  f.ali = 1;
  f.vad = 1;
  f.level = 33;
  ASSERT_EQ(frame_wrapper_cb(&f, &r.obj), 0);
  EXPECT_EQ(r.got.data.back(), (Bytes{2, 1, 4, 3}));
  EXPECT_EQ(r.got.hdr.back().m_tAudioParam.m_byAudioLevel, 33);
  EXPECT_EQ(r.got.hdr.back().m_tAudioParam.m_dwVadFlag, 1u);
  EXPECT_EQ(r.w()->vad_learning_state, 1);
  // A payload type above 127 is not delivered.
  f.media_type = 200;
  EXPECT_EQ(frame_wrapper_cb(&f, &r.obj), MNET_EINVAL);
}

Bytes Rtp(u8 b0, u8 pt, std::initializer_list<u8> rest) {
  Bytes b = {b0, pt, 0x12, 0x34, 0, 0, 0x10, 0, 0xAA, 0xBB, 0xCC, 0xDD};
  b.insert(b.end(), rest);
  return b;
}

TEST(MnbindPacketCb, SplitsPacketsAndRefusesMalformedOnes) {
  const struct {
    const char* name;
    Bytes pkt;
    s32 result;
    s32 payload;  // -1: no callback
    u8 padding;
    s32 ext_words;
  } cases[] = {
      {"padding 4", Rtp(0xA0, 96, {1, 2, 3, 4, 0, 0, 0, 4}), 0, 4, 4, 0},
      {"padding 8 eats the payload", Rtp(0xA0, 96, {1, 2, 3, 4, 0, 0, 0, 8}), MNET_EINVAL, -1, 0, 0},
      {"two CSRCs", Rtp(0x82, 96, {0, 0, 0, 1, 0, 0, 0, 2, 9, 9}), 0, 2, 0, 0},
      {"CSRCs past the end", Rtp(0x83, 96, {0, 0, 0, 1, 9}), MNET_EINVAL, -1, 0, 0},
      {"extension of one word", Rtp(0x90, 96, {0xBE, 0xDE, 0, 1, 1, 2, 3, 4, 7, 7, 7}), 0, 3, 0, 1},
      {"extension length 0x0080", Rtp(0x90, 96, {0xBE, 0xDE, 0x00, 0x80, 1}), MNET_EINVAL, -1, 0, 128},
      {"extension header cut", Rtp(0x90, 96, {0xBE, 0xDE}), MNET_EINVAL, -1, 0, 0},
      {"header only", Rtp(0x80, 96, {}), 0, 0, 0, 0},
      {"shorter than a header", Bytes{0x80, 96, 1}, MNET_EINVAL, -1, 0, 0},
  };
  for (const auto& c : cases) {
    DrivenRcv r(true, true);
    Bytes pkt = c.pkt;
    s32 len = static_cast<s32>(pkt.size());
    EXPECT_EQ(rtppkt_wrapper_cb(r.w(), pkt.data(), &len), c.result) << c.name;
    if (c.payload < 0) {
      EXPECT_TRUE(r.got.packs.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(r.got.packs.size(), 1u) << c.name;
    const TRtpPack& p = r.got.packs[0];
    EXPECT_EQ(p.m_nPayloadLen, c.payload) << c.name;
    EXPECT_EQ(p.m_byPadding, c.padding) << c.name;
    EXPECT_EQ(p.m_nExtWords, c.ext_words) << c.name;
    EXPECT_EQ(p.m_wSeqNum, 0x1234) << c.name;
    EXPECT_EQ(p.m_dwTimeStamp, 0x1000u) << c.name;
    EXPECT_EQ(p.m_dwSSRC, 0xAABBCCDDu) << c.name;
    EXPECT_EQ(r.w()->rtp_pack_count, 1u) << c.name;
  }
  // Without a frame callback every packet is consumed, good or malformed.
  DrivenRcv rtp_only(false, true);
  Bytes good = Rtp(0x80, 96, {1, 2});
  Bytes bad = Rtp(0x83, 96, {1});
  s32 len = static_cast<s32>(good.size());
  EXPECT_EQ(rtppkt_wrapper_cb(rtp_only.w(), good.data(), &len), MNET_ECONSUMED);
  len = static_cast<s32>(bad.size());
  EXPECT_EQ(rtppkt_wrapper_cb(rtp_only.w(), bad.data(), &len), MNET_ECONSUMED);
  EXPECT_EQ(rtp_only.got.packs.size(), 1u);
}

TEST(MnbindPacketCb, PayloadTypeMap) {
  DrivenRcv r(true, true);
  wrapper_set_ptype_map(r.w(), 97, 96);
  Bytes pkt = Rtp(0x80, 0x80 | 100, {1});
  s32 len = static_cast<s32>(pkt.size());
  ASSERT_EQ(rtppkt_wrapper_cb(r.w(), pkt.data(), &len), 0);
  EXPECT_EQ(pkt[1], 0x80 | 100);  // no pair for 100
  EXPECT_EQ(r.w()->ptype_map_idx, ZRT_RCV_MAP_IDX_NONE);
  pkt = Rtp(0x80, 0x80 | 97, {1});
  ASSERT_EQ(rtppkt_wrapper_cb(r.w(), pkt.data(), &len), 0);
  EXPECT_EQ(pkt[1], 0x80 | 96);
  EXPECT_EQ(r.got.packs.back().m_byPayloadType, 96);
  EXPECT_EQ(r.got.packs.back().m_byMarker, 1);
  // 254 maps every payload type; the shell form refuses types above 127.
  r.w()->ptype_map[0].remote = ZRT_RCV_MAP_ANY;
  r.w()->ptype_map_idx = ZRT_RCV_MAP_IDX_UNKNOWN;
  for (u8 pt : {0, 8, 100, 127}) {
    pkt = Rtp(0x80, pt, {1});
    ASSERT_EQ(rtppkt_wrapper_cb(r.w(), pkt.data(), &len), 0);
    EXPECT_EQ(pkt[1], 96);
  }
  wrapper_set_ptype_map(r.w(), 96, 200);
  EXPECT_EQ(r.w()->ptype_map[0].remote, ZRT_RCV_MAP_ANY);
  wrapper_set_ptype_map(r.w(), 96, 96);
  EXPECT_EQ(r.w()->flags & ZRT_RCV_FLAG_PTYPE_MAP, 0u);
  EXPECT_EQ(r.w()->ptype_map_num, 0);
}

TEST(MnbindRcvBuffers, SpsScratchBufferOnlyGrows) {
  CZrtMediaRcvImpl obj;
  u8* a = obj.GetSpsBuffer(100);
  ASSERT_NE(a, nullptr);
  std::memset(a, 0x5A, 100);
  u8* b = obj.GetSpsBuffer(40);
  EXPECT_EQ(a, b);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(b[i], 0) << i;
  const u8 src[] = {0, 0, 3, 1, 7};
  u16 n = 0;
  u8* out = obj.RemoveEmulationBytes(src, 5, &n);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(Bytes(out, out + n), (Bytes{0, 0, 1, 7}));
  CZrtMediaRcvImpl empty;
  n = 9;
  EXPECT_EQ(empty.RemoveEmulationBytes(src, 0, &n), nullptr);
  EXPECT_EQ(n, 9);
}

// ---- the objects over library handles ----------------------------------------------------

class MnbindObjects : public ::testing::Test {
 protected:
  void SetUp() override { mnsend_test_util::PrepareLibrary(); }
  void TearDown() override {
    // The library's own lines explain a failure.
    if (HasFailure()) {
      const std::string text = log_.Take();
      std::string lines;
      size_t at = 0;
      while (at < text.size()) {
        const size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at + 1);
        if (line.find("WRAPPTR") == std::string::npos) lines += line;
        if (end == std::string::npos) break;
        at = end + 1;
      }
      ADD_FAILURE() << "library lines:\n" << lines;
    }
  }
  mnsend_test_util::Capture log_;
};

TEST_F(MnbindObjects, SendCreateRulesAndSsrcs) {
  CZrtMediaSnd* a = create_media_snd();
  CZrtMediaSnd* b = create_media_snd();
  EXPECT_EQ(a->Create(1048577, 0, 25, 106, 0), ZRT_MNET_ERR_PARAM);
  EXPECT_EQ(a->Create(1000, 0, 61, 106, 0), ZRT_MNET_ERR_PARAM);
  EXPECT_EQ(a->Create(1000, 0, 25, 128, 0), ZRT_MNET_ERR_PARAM);
  ASSERT_EQ(a->Create(1 << 20, 2000000, 25, 106, 1234), 0);
  ASSERT_EQ(b->Create(1 << 20, 2000000, 25, 106, 1234), 0);
  auto* ai = static_cast<CZrtMediaSndImpl*>(a);
  const MNET_HANDLE first = ai->GetSndHandle();
  EXPECT_EQ(a->Create(1 << 20, 2000000, 25, 106, 0), 0);
  EXPECT_EQ(ai->GetSndHandle(), first);
  auto ssrc_of = [](CZrtMediaSnd* o) {
    u32 v = 0;
    s32 len = 4;
    EXPECT_EQ(mnet_get_send_sourceid(static_cast<CZrtMediaSndImpl*>(o)->GetSndHandle(), reinterpret_cast<char*>(&v),
                                     &len),
              0);
    return v;
  };
  const u32 sa = ssrc_of(a), sb = ssrc_of(b);
  EXPECT_EQ(sa & 1u, 0u);
  EXPECT_NE(sa, 0u);
  EXPECT_NE(sa, sb);
  EXPECT_EQ(set_rtp_random_ssrc(first, TRUE, 7), MNET_EINVAL);
  EXPECT_EQ(ssrc_of(a), sa);
  // Before addresses there is no send adapter to report a bandwidth.
  TSndStatus status{};
  EXPECT_EQ(a->GetSndStatus(&status), ZRT_MNET_ERR_LIB);
  // A created object refuses frames of other types than its own (audio 127 passes).
  FRAMEHDR f{};
  u8 byte = 0;
  f.m_pData = &byte;
  f.m_dwDataSize = 1;
  f.m_byMediaType = 120;
  EXPECT_EQ(a->Send(&f, 0), ZRT_MNET_ERR_PARAM);
  f.m_byMediaType = 97;
  EXPECT_EQ(a->Send(&f, 0), ZRT_MNET_ERR_PARAM);
  f.m_byMediaType = 106;
  f.m_dwDataSize = 0;
  EXPECT_EQ(a->Send(&f, 0), ZRT_MNET_ERR_PARAM);
  destroy_media_snd(a);
  destroy_media_snd(b);
  destroy_media_snd(nullptr);
  destroy_media_rcv(nullptr);
}

TEST_F(MnbindObjects, EncryptKeysRefusedOrApplied) {
  CZrtMediaSnd* s = create_media_snd();
  ASSERT_EQ(s->Create(1 << 20, 2000000, 25, 106, 0), 0);
  std::vector<s8> key(300);
  for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<s8>(i * 7);
  TAdvancedSndInfo info{};
  // Over 256 bytes: refused, protection off.
  EXPECT_EQ(s->SetEncryptKey(key.data(), 300, 0), ZRT_MNET_ERR_PARAM);
  ASSERT_EQ(s->GetAdvancedSndInfo(info), 0);
  EXPECT_EQ(info.m_bEncrypt, 0);
  // Any key up to 256 bytes switches H.235 on; the getter shows it (as far
  // as its field goes). A null key switches it off again.
  for (u16 len : {16, 29, 30, 256}) {
    ASSERT_EQ(s->SetEncryptKey(key.data(), len, 0), 0) << len;
    info = TAdvancedSndInfo{};
    ASSERT_EQ(s->GetAdvancedSndInfo(info), 0);
    EXPECT_EQ(info.m_bEncrypt, 1);
    EXPECT_EQ(info.m_wKeyLen, len);
    EXPECT_EQ(std::memcmp(info.m_abyKey, key.data(), std::min<size_t>(len, sizeof(info.m_abyKey))), 0);
    mnet_crypt_channel_cfg_t got{};
    u8 bytes[3][MNET_CRYPT_KEY_MAX] = {};
    for (int i = 0; i < 3; ++i) {
      mnet_crypt_stream_cfg_t* st = i == 0 ? &got.rtp : i == 1 ? &got.rtcp : &got.rtcpfb;
      st->key.key = bytes[i];
      st->key.key_len = MNET_CRYPT_KEY_MAX;
    }
    BOOL32 on = FALSE;
    ASSERT_EQ(mnet_get_send_crypt_cfg(static_cast<CZrtMediaSndImpl*>(s)->GetSndHandle(), &on, &got), 0);
    EXPECT_EQ(got.rtp.pkt_type, MNET_CRYPT_PKT_H235);
    EXPECT_EQ(got.rtp.cip_algo.algo_type, MNET_CRYPT_ALGORITHM_AES_CBC);
    EXPECT_EQ(got.rtp.auth_algo.algo_type, MNET_CRYPT_ALGORITHM_NULL);
    EXPECT_EQ(s->SetEncryptKey(nullptr, len, 0), 0);
    ASSERT_EQ(s->GetAdvancedSndInfo(info), 0);
    EXPECT_EQ(info.m_bEncrypt, 0);
  }
  // EnableCrypt: SRTP on RTP needs SRTP feedback too.
  TMnetCryptCfg cfg{};
  ASSERT_TRUE(mnet_crypt_cfg_init(&cfg, 1));
  ASSERT_TRUE(mnet_crypt_cfg_set_pkt_type(&cfg, 4, MNET_CRYPT_PKT_SRTP));
  ASSERT_TRUE(mnet_crypt_cfg_set_key(&cfg, 4, MNET_CRYPT_KEY_STATIC, 30, reinterpret_cast<u8*>(key.data())));
  cfg.rtcpfb.pkt_type = MNET_CRYPT_PKT_H235;
  EXPECT_EQ(s->EnableCrypt(TRUE, &cfg), ZRT_MNET_ERR_PARAM);
  TMnetCryptCfg zero{};
  EXPECT_EQ(s->EnableCrypt(TRUE, &zero), ZRT_MNET_ERR_PARAM);
  EXPECT_EQ(s->EnableCrypt(TRUE, nullptr), ZRT_MNET_ERR_PARAM);
  destroy_media_snd(s);

  CZrtMediaRcv* r = create_media_rcv();
  Delivered got;
  ASSERT_EQ(r->Create(1 << 20, OnFrame, reinterpret_cast<uintptr_t>(&got), 0), 0);
  TAdvancedRcvInfo rinfo{};
  rinfo.m_wKeyLen = 77;
  EXPECT_EQ(r->SetDecryptKey(key.data(), 300, 0), ZRT_MNET_ERR_RCV_PARAM);
  ASSERT_EQ(r->GetAdvancedRcvInfo(rinfo), 0);
  EXPECT_EQ(rinfo.m_bDecrypt, 0);
  EXPECT_EQ(rinfo.m_wKeyLen, 77);  // untouched while decryption is off
  ASSERT_EQ(r->SetDecryptKey(key.data(), 46, 0), 0);
  ASSERT_EQ(r->GetAdvancedRcvInfo(rinfo), 0);
  EXPECT_EQ(rinfo.m_bDecrypt, 1);
  EXPECT_EQ(rinfo.m_wKeyLen, 46);
  {
    mnet_crypt_channel_cfg_t got{};
    u8 bytes[3][MNET_CRYPT_KEY_MAX] = {};
    got.rtp.key.key = bytes[0];
    got.rtcp.key.key = bytes[1];
    got.rtcpfb.key.key = bytes[2];
    got.rtp.key.key_len = got.rtcp.key.key_len = got.rtcpfb.key.key_len = MNET_CRYPT_KEY_MAX;
    BOOL32 on = FALSE;
    ASSERT_EQ(mnet_get_recv_crypt_cfg(static_cast<CZrtMediaRcvImpl*>(r)->GetRcvHandle(), &on, &got), 0);
    EXPECT_EQ(got.rtp.pkt_type, MNET_CRYPT_PKT_H235);
    EXPECT_EQ(got.rtp.cip_algo.algo_type, MNET_CRYPT_ALGORITHM_AES_CBC);
  }
  EXPECT_EQ(std::memcmp(rinfo.m_abyKey, key.data(), 33), 0);  // as far as the field goes
  EXPECT_EQ(r->SetDecryptKey(key.data(), 0, 0), 0);
  ASSERT_EQ(r->GetAdvancedRcvInfo(rinfo), 0);
  EXPECT_EQ(rinfo.m_bDecrypt, 0);
  destroy_media_rcv(r);
}

// The rate settings an application makes before sending video: a
// conference mode with a total bandwidth, then the send information.
void SetVideoRates(CZrtMediaSnd* s) {
  TMnetConfMode mode{};
  mode.dwTotalBW = 8000000;
  mode.tCloudMode = 1;
  mode.tCallMode = 2;
  mode.tBufferMode = 1;
  ASSERT_EQ(s->SetConfMode(&mode), 0);
  ASSERT_EQ(s->SetSndInfo(0, 25, 64000), 0);  // nothing to change
  ASSERT_EQ(s->SetSndInfo(8000000, 25, 6000000), 0);
}

// Sends from free local ports to a peer's RTP and RTCP sockets; the answer
// of SetNetSndParam.
s32 SendToPeer(CZrtMediaSnd* s, const mnsend_test_util::UdpPeer& rtp, const mnsend_test_util::UdpPeer& rtcp) {
  TMnetNetParam p = Param(1, V4("127.0.0.1", FreePort()), V4("127.0.0.1", FreePort()));
  p.RemoteNet[0] = {V4("127.0.0.1", rtp.port()), V4("127.0.0.1", rtcp.port())};
  return s->SetNetSndParam(p);
}

// The first frame of a 720p H.264 stream: a key frame over the data.
FRAMEHDR KeyFrame720(Bytes& data) {
  FRAMEHDR f{};
  f.m_byMediaType = 106;
  f.m_pData = data.data();
  f.m_dwDataSize = static_cast<u32>(data.size());
  f.m_dwFrameID = 1;
  f.m_tVideoParam.m_bKeyFrame = 1;
  f.m_tVideoParam.m_wWidth = 1280;
  f.m_tVideoParam.m_wHeight = 720;
  return f;
}

// A send-frame hook that takes every frame.
s32 TakeFrame(mnet_entry_t*, void*, void*) { return MNET_ECONSUMED; }

// The datagrams of one frame as a peer gets them: up to the one with the
// marker bit.
std::vector<Bytes> FrameDatagrams(mnsend_test_util::UdpPeer& peer) {
  std::vector<Bytes> out;
  for (;;) {
    Bytes d = peer.Recv();
    if (d.size() < 12) return out;
    out.push_back(d);
    if (d[1] & 0x80) return out;
  }
}

u16 SeqOf(const Bytes& d) { return static_cast<u16>((d[2] << 8) | d[3]); }

// A frame a send hook takes counts as sent: Send answers 0 and nothing goes
// out (the next frame follows the one before on the wire).
TEST_F(MnbindObjects, FrameTakenByAHookIsSuccess) {
  CZrtMediaSnd* s = create_media_snd();
  ASSERT_EQ(s->Create(1 << 20, 2000000, 25, 106, 0), 0);
  mnsend_test_util::UdpPeer peer, peer_rtcp;
  ASSERT_EQ(SendToPeer(s, peer, peer_rtcp), 0);
  SetVideoRates(s);
  Bytes data = Cat({Sps720(), Nal(0x68, 4), Nal(0x65, 100)});
  FRAMEHDR f = KeyFrame720(data);
  ASSERT_EQ(s->Send(&f, 0), 0);
  const std::vector<Bytes> first = FrameDatagrams(peer);
  ASSERT_FALSE(first.empty());
  ASSERT_TRUE(first.back()[1] & 0x80);

  const MNET_HANDLE h = static_cast<CZrtMediaSndImpl*>(s)->GetSndHandle();
  mnet_entry_t* e = mnet_get_entry(h);
  ASSERT_NE(e, nullptr);
  auto* ext = static_cast<mnet_hook_ext_t*>(calloc(1, sizeof(mnet_hook_ext_t)));
  ext->hook_id = MNET_HOOK_SEND_FRAME;
  ASSERT_TRUE(hook_register_func(e, TakeFrame, ext));
  Bytes taken = Nal(0x41, 60);
  f.m_pData = taken.data();
  f.m_dwDataSize = static_cast<u32>(taken.size());
  f.m_dwFrameID = 2;
  f.m_tVideoParam.m_bKeyFrame = 0;
  EXPECT_EQ(s->Send(&f, 0), 0);
  mnet_hook_ext_t key{};
  key.hook_id = MNET_HOOK_SEND_FRAME;
  EXPECT_TRUE(hook_unregister_func(e, TakeFrame, &key));
  mnet_put_entry(e);

  Bytes next = Nal(0x41, 70);
  f.m_pData = next.data();
  f.m_dwDataSize = static_cast<u32>(next.size());
  f.m_dwFrameID = 3;
  ASSERT_EQ(s->Send(&f, 0), 0);
  const std::vector<Bytes> third = FrameDatagrams(peer);
  ASSERT_EQ(third.size(), 1u);
  EXPECT_EQ(SeqOf(third[0]), static_cast<u16>(SeqOf(first.back()) + 1));
  const Bytes nal(next.begin() + 4, next.end());
  ASSERT_EQ(third[0].size(), 12 + nal.size());
  EXPECT_TRUE(std::equal(nal.begin(), nal.end(), third[0].begin() + 12));
  destroy_media_snd(s);
}

// The RTP payload of an H.235 AES-CBC datagram, decrypted with bare OpenSSL:
// the IV is the sequence number and timestamp repeated to the block, the
// payload is padded to whole blocks with RTP padding.
bool H235Open(const Bytes& d, const u8* key, Bytes* payload) {
  if (d.size() < 12) return false;
  size_t hdr = 12 + 4u * (d[0] & 0x0F);
  if (d[0] & 0x10) {
    if (d.size() < hdr + 4) return false;
    hdr += 4 + 4u * ((d[hdr + 2] << 8) | d[hdr + 3]);
  }
  if (d.size() < hdr || (d.size() - hdr) % 16 != 0) return false;
  u8 iv[16];
  for (int i = 0; i < 16; ++i) iv[i] = d[2 + i % 6];
  Bytes plain(d.size() - hdr + 16);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int n = 0;
  const bool ok = EVP_DecryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, key, iv) == 1 &&
                  EVP_CIPHER_CTX_set_padding(ctx, 0) == 1 &&
                  EVP_DecryptUpdate(ctx, plain.data(), &n, d.data() + hdr, static_cast<int>(d.size() - hdr)) == 1;
  EVP_CIPHER_CTX_free(ctx);
  if (!ok) return false;
  plain.resize(static_cast<size_t>(n));
  if (d[0] & 0x20) {
    if (plain.empty() || plain.back() == 0 || plain.back() > plain.size()) return false;
    plain.resize(plain.size() - plain.back());
  }
  *payload = plain;
  return true;
}

// SetEncryptKey puts H.235 with AES-CBC on the wire: the frame's NAL units
// come back from the datagrams with bare OpenSSL and the key, and no
// datagram carries them in the clear.
TEST_F(MnbindObjects, EncryptKeySendsH235AesCbc) {
  CZrtMediaSnd* s = create_media_snd();
  ASSERT_EQ(s->Create(1 << 20, 2000000, 25, 106, 0), 0);
  mnsend_test_util::UdpPeer peer, peer_rtcp;
  ASSERT_EQ(SendToPeer(s, peer, peer_rtcp), 0);
  SetVideoRates(s);
  s8 key[16];
  for (int i = 0; i < 16; ++i) key[i] = static_cast<s8>(0xA0 + i * 3);
  ASSERT_EQ(s->SetEncryptKey(key, sizeof(key), 7), 0);
  const Bytes sps = Sps720(), pps = Nal(0x68, 4), idr = Nal(0x65, 3000);
  Bytes data = Cat({sps, pps, idr});
  FRAMEHDR f = KeyFrame720(data);
  ASSERT_EQ(s->Send(&f, 0), 0);
  const std::vector<Bytes> wire = FrameDatagrams(peer);
  ASSERT_GE(wire.size(), 3u);  // the slice does not fit one datagram
  // The NAL units the payloads carry (single units, STAP-A, FU-A).
  std::vector<Bytes> nals;
  Bytes fu;
  const Bytes probe(idr.begin() + 100, idr.begin() + 132);
  for (const Bytes& d : wire) {
    EXPECT_EQ(std::search(d.begin(), d.end(), probe.begin(), probe.end()), d.end()) << "plaintext on the wire";
    Bytes pl;
    ASSERT_TRUE(H235Open(d, reinterpret_cast<const u8*>(key), &pl));
    ASSERT_FALSE(pl.empty());
    const u8 type = pl[0] & 0x1F;
    if (type >= 1 && type <= 23) {
      nals.push_back(pl);
    } else if (type == 24) {
      for (size_t at = 1; at + 2 <= pl.size();) {
        const size_t n = (pl[at] << 8) | pl[at + 1];
        ASSERT_LE(at + 2 + n, pl.size());
        nals.emplace_back(pl.begin() + at + 2, pl.begin() + at + 2 + n);
        at += 2 + n;
      }
    } else {
      ASSERT_EQ(type, 28);
      ASSERT_GE(pl.size(), 2u);
      if (pl[1] & 0x80) fu = {static_cast<u8>((pl[0] & 0xE0) | (pl[1] & 0x1F))};
      fu.insert(fu.end(), pl.begin() + 2, pl.end());
      if (pl[1] & 0x40) nals.push_back(fu);
    }
  }
  const std::vector<Bytes> want = {Bytes(sps.begin() + 4, sps.end()), Bytes(pps.begin() + 4, pps.end()),
                                   Bytes(idr.begin() + 4, idr.end())};
  EXPECT_EQ(nals, want);
  destroy_media_snd(s);
}

TEST_F(MnbindObjects, AddressesSetReadAndRolledBack) {
  CZrtMediaSnd* s = create_media_snd();
  ASSERT_EQ(s->Create(1 << 20, 2000000, 25, 106, 0), 0);
  const u16 lrtp = FreePort(), lrtcp = FreePort();
  TMnetNetParam p = Param(1, V4("127.0.0.1", lrtp), V4("127.0.0.1", lrtcp));
  p.RemoteNet[0] = {V4("127.0.0.1", 40000), V4("127.0.0.1", 40001)};
  EXPECT_EQ(s->SetNetSndParam(Param(0, p.LocalNet.rtp, p.LocalNet.rtcp)), ZRT_MNET_ERR_PARAM);
  ASSERT_EQ(s->SetNetSndParam(p), 0);
  TMnetNetParam got{};
  ASSERT_EQ(s->GetNetSndParam(&got), 0);
  EXPECT_EQ(got.m_byNum, 1);
  EXPECT_EQ(reinterpret_cast<sockaddr_in*>(&got.LocalNet.rtp)->sin_port, lrtp);  // host order
  EXPECT_EQ(reinterpret_cast<sockaddr_in*>(&got.RemoteNet[0].rtp)->sin_port, 40000);
  EXPECT_EQ(reinterpret_cast<sockaddr_in*>(&got.RemoteNet[0].rtcp)->sin_port, 40001);

  // A local RTCP port in use: the RTP part of the call is undone and the
  // earlier addresses come back.
  mnsend_test_util::UdpPeer busy;
  TMnetNetParam q = Param(1, V4("127.0.0.1", FreePort()), V4("127.0.0.1", busy.port()));
  q.RemoteNet[0] = {V4("127.0.0.1", 41000), V4("127.0.0.1", 41001)};
  EXPECT_EQ(s->SetNetSndParam(q), ZRT_MNET_ERR_RTCP_ADDR);
  ASSERT_EQ(s->GetNetSndParam(&got), 0);
  EXPECT_EQ(reinterpret_cast<sockaddr_in*>(&got.LocalNet.rtp)->sin_port, lrtp);
  EXPECT_EQ(reinterpret_cast<sockaddr_in*>(&got.RemoteNet[0].rtp)->sin_port, 40000);
  EXPECT_EQ(s->RemoveNetSndLocalParam(), 0);
  destroy_media_snd(s);

  CZrtMediaRcv* r = create_media_rcv();
  Delivered d;
  ASSERT_EQ(r->Create(1 << 20, OnFrame, reinterpret_cast<uintptr_t>(&d), 0), 0);
  TMnetNetParam two = Param(2, V4("127.0.0.1", FreePort()), V4("127.0.0.1", FreePort()));
  EXPECT_EQ(r->SetNetRcvLocalParam(two), ZRT_MNET_ERR_RCV_PARAM);
  const u16 rport = FreePort(), rcport = FreePort();
  ASSERT_EQ(r->SetNetRcvLocalParam(Param(0, V4("127.0.0.1", rport), V4("127.0.0.1", rcport))), 0);
  TRcvStatus st{};
  ASSERT_EQ(r->GetRcvStatus(&st), 0);
  EXPECT_EQ(st.m_tRcvAddr.m_byNum, 1);  // the one "any source" remote
  EXPECT_EQ(reinterpret_cast<sockaddr_in*>(&st.m_tRcvAddr.LocalNet.rtp)->sin_port, rport);
  EXPECT_EQ(reinterpret_cast<sockaddr_in*>(&st.m_tRcvAddr.LocalNet.rtcp)->sin_port, rcport);
  mnsend_test_util::UdpPeer taken;
  EXPECT_EQ(r->SetNetRcvLocalParam(Param(0, V4("127.0.0.1", taken.port()), V4("127.0.0.1", 0))),
            ZRT_MNET_ERR_RTP_ADDR);
  mnet_netaddr_t local{};
  mnet_netaddr_t remotes[5]{};
  s32 count = 5;
  ASSERT_EQ(mnet_get_recv_addr(static_cast<CZrtMediaRcvImpl*>(r)->GetRcvHandle(), MNET_CHANNEL_RECV_RTP, &local,
                               remotes, &count),
            0);
  EXPECT_EQ(mnet_netaddr_port(&local), rport);
  destroy_media_rcv(r);
}

TEST_F(MnbindObjects, ReceiveControlAndMaps) {
  CZrtMediaRcv* r = create_media_rcv();
  Delivered d;
  EXPECT_EQ(r->Create(0, OnFrame, 1, 0), ZRT_MNET_ERR_RCV_PARAM);
  EXPECT_EQ(r->StopRcv(), ZRT_MNET_ERR_RCV_PARAM);
  EXPECT_EQ(r->SetH264Flag(0x3, TRUE), 0);  // also without a handle
  ASSERT_EQ(r->Create(1 << 20, OnFrame, reinterpret_cast<uintptr_t>(&d), 0), 0);
  auto* ri = static_cast<CZrtMediaRcvImpl*>(r);
  EXPECT_EQ(ri->GetCallBackWraper()->flags, ZRT_RCV_FLAG_FRAME_CB);
  // A second Create with context 0 keeps the callback; with a context it replaces it.
  EXPECT_EQ(r->Create(1 << 20, OnFrame, 0, 0), 0);
  EXPECT_EQ(ri->GetCallBackWraper()->frame_ctx, reinterpret_cast<uintptr_t>(&d));
  EXPECT_EQ(r->SetActivePT(200, 100), ZRT_MNET_ERR_RCV_PARAM);
  EXPECT_EQ(r->SetActivePT(100, 200), ZRT_MNET_ERR_RCV_PARAM);
  EXPECT_EQ(r->SetActivePT(254, 100), 0);
  EXPECT_NE(ri->GetCallBackWraper()->flags & ZRT_RCV_FLAG_PTYPE_MAP, 0u);
  // Removing the RTP callback keeps the packet callback while a map is active.
  EXPECT_EQ(r->ResetRtpCalllback(nullptr, 0), 0);
  {
    mnet_entry_t* e = mnet_get_entry(ri->GetRcvHandle());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->recv_packet_cb, rtppkt_wrapper_cb);
    mnet_put_entry(e);
  }
  EXPECT_EQ(r->SetActivePT(96, 96), 0);
  {
    mnet_entry_t* e = mnet_get_entry(ri->GetRcvHandle());
    EXPECT_EQ(e->recv_packet_cb, nullptr);
    mnet_put_entry(e);
  }
  TMapSet m{};
  m.m_byMapNum = 21;
  EXPECT_EQ(r->SetActivePT(m), ZRT_MNET_ERR_RCV_PARAM);
  m.m_byMapNum = 2;
  m.m_tMap[0] = {96, 96};
  m.m_tMap[1] = {97, 98};
  EXPECT_EQ(r->SetActivePT(m), 0);
  EXPECT_EQ(ri->GetCallBackWraper()->ptype_map_num, 1);
  EXPECT_EQ(ri->GetCallBackWraper()->ptype_map[0].remote, 97);
  m.m_tMap[1] = {130, 99};
  EXPECT_EQ(r->SetActivePT(m), ZRT_MNET_ERR_RCV_PARAM);
  EXPECT_EQ(ri->GetCallBackWraper()->ptype_map[0].remote, 97);
  EXPECT_EQ(r->ResetRSFlag(1, static_cast<TMnetRtpMode>(3)), ZRT_MNET_ERR_RCV_PARAM);
  EXPECT_EQ(r->SetRequestIDRFrameType(static_cast<TMnetKeyFrameRequestType>(0)), ZRT_MNET_ERR_RCV_PARAM);
  EXPECT_EQ(ri->GetLostRate(), 0.0);
  EXPECT_EQ(r->EnableVad(TRUE), 0);
  TMnetQoeStatus q{};
  EXPECT_EQ(r->GetQoeStatus(&q), ZRT_MNET_ERR_LIB);  // QoE not enabled
  EXPECT_EQ(q.m_dwOne, 1u);
  EXPECT_EQ(q.m_dwBps, 0u);
  TRcvStatis st{};
  ASSERT_EQ(r->GetRcvStatis(&st), 0);
  EXPECT_EQ(st.m_dwLastWord, 0u);
  TRecvRtpStatus rs{};
  EXPECT_EQ(ri->GetRecvRtpStatus(&rs), 0);
  destroy_media_rcv(r);
}

TEST_F(MnbindObjects, RtpPackBuiltAndSent) {
  CZrtMediaSnd* s = create_media_snd();
  ASSERT_EQ(s->Create(1 << 20, 64000, 50, 120, 0), 0);
  mnsend_test_util::UdpPeer peer, peer_rtcp;
  ASSERT_EQ(SendToPeer(s, peer, peer_rtcp), 0);
  Bytes payload(1448, 0x11);
  TRtpPack pk{};
  pk.m_byPayloadType = 96;
  pk.m_pPayload = payload.data();
  pk.m_nPayloadLen = 10;
  EXPECT_EQ(s->Send(&pk, 1, 1), ZRT_MNET_ERR_PARAM);  // type 96
  pk.m_byPayloadType = 120;
  EXPECT_EQ(s->Send(&pk, 0, 1), ZRT_MNET_ERR_PARAM);
  pk.m_nPayloadLen = 1449;
  EXPECT_EQ(s->Send(&pk, 1, 1), ZRT_MNET_ERR_PARAM);  // 1461 bytes
  pk.m_nPayloadLen = 1448;
  pk.m_wSeqNum = 7;
  pk.m_dwTimeStamp = 960;
  pk.m_dwSSRC = 0x01020304;
  pk.m_byMarker = 1;
  ASSERT_EQ(s->Send(&pk, 1, 1), 0);
  const Bytes first = peer.Recv();
  ASSERT_GE(first.size(), 1460u);
  EXPECT_EQ(first[0] & 0xF0, 0x80);
  EXPECT_EQ(first[1], 0x80 | 120);
  EXPECT_TRUE(std::equal(payload.begin(), payload.end(), first.end() - 1448));
  // The audio level element, with the caller's level capped at 127.
  pk.m_nPayloadLen = 20;
  pk.m_bAudioLevel = TRUE;
  pk.m_byAudioLevel = 200;
  pk.m_wSeqNum = 8;
  ASSERT_EQ(s->Send(&pk, 1, 1), 0);
  EXPECT_EQ(pk.m_byAudioLevel, 127);
  const Bytes second = peer.Recv();
  // The send path may carry an RTCP report inside the extension block too
  // (element 101); the level element and the payload are there unchanged.
  ASSERT_GE(second.size(), 12u + 8u + 20u);
  EXPECT_EQ(second[0] & 0x10, 0x10);
  EXPECT_EQ(Bytes(second.begin() + 12, second.begin() + 14), (Bytes{0x10, 0x00}));
  const Bytes level = {104, 1, 127, 0};
  EXPECT_NE(std::search(second.begin() + 16, second.end() - 20, level.begin(), level.end()), second.end() - 20);
  EXPECT_TRUE(std::equal(payload.begin(), payload.begin() + 20, second.end() - 20));
  destroy_media_snd(s);
}

}  // namespace mnbind_objects_test
