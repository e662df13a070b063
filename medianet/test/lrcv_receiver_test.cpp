// The legacy receiver with its real RTP and RTCP sessions: the payload
// header checks (H.264 parameter sets included), payload-type routing, the
// receive packet buffer's ordering, loss and release rules, and the frame
// assembly of H.264, MPEG-4, H.261 and audio frames as the frame callback
// sees them, with the debug frame saves kept under the library's own folder.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "mncore_stream_util.h"
#include "mnet_debug_folder_fixture.h"
#include "mnet_log_capture_fixture.h"
#include "source/media/zrt_impl/zrt_receiver.h"
#include "source/media/zrt_impl/zrt_rtp_session.h"
#include "core/mnet_entry.h"
#include "source/packetizer/mnet_pktz_debug.h"
#include "zurtest/temp_dir.h"

namespace lrcv_receiver_test {

using namespace zrt;
using Bytes = std::vector<u8>;

// MSB-first bit writer with the Exp-Golomb codes, for parameter sets.
class Bits {
 public:
  void U(u32 value, int n) {
    for (int i = n - 1; i >= 0; --i) Bit((value >> i) & 1u);
  }
  void Ue(u32 v) {
    const u64 code = static_cast<u64>(v) + 1;
    int len = 0;
    while ((code >> len) > 1) ++len;
    U(0, len);
    U(static_cast<u32>(code), len + 1);
  }
  void Bit(u32 b) {
    if (bit_ == 0) bytes_.push_back(0);
    if (b) bytes_.back() |= static_cast<u8>(0x80u >> bit_);
    bit_ = (bit_ + 1) % 8;
  }
  Bytes Done() {
    Bit(1);  // rbsp stop bit
    return bytes_;
  }

 private:
  Bytes bytes_;
  int bit_ = 0;
};

// An SPS of 1920 x 1080 (1088 lines cropped by 4 x 2), with VUI timing of
// 60000 / 1001 and, when asked, the aspect-ratio flag set.
Bytes Sps1080(bool aspect) {
  Bits b;
  b.U(66, 8);  // profile_idc
  b.U(0, 3);
  b.U(0, 5);
  b.U(40, 8);  // level_idc
  b.Ue(0);     // sps id
  b.Ue(0);     // log2_max_frame_num_minus4
  b.Ue(0);     // pic_order_cnt_type
  b.Ue(0);     // log2_max_pic_order_cnt_lsb_minus4
  b.Ue(1);     // num_ref_frames
  b.Bit(0);
  b.Ue(119);  // width in mbs - 1
  b.Ue(67);   // height in map units - 1
  b.Bit(1);   // frame_mbs_only
  b.Bit(1);   // direct_8x8
  b.Bit(1);   // cropping
  b.Ue(0);
  b.Ue(0);
  b.Ue(0);
  b.Ue(4);
  b.Bit(1);  // vui
  b.Bit(aspect ? 1 : 0);
  b.Bit(0);
  b.Bit(0);
  b.Bit(0);
  b.Bit(1);  // timing
  b.U(1001, 32);
  b.U(60000, 32);
  b.Bit(1);
  b.U(0, 4);
  Bytes nal = b.Done();
  nal.insert(nal.begin(), 0x67);
  return nal;
}

Bytes Pps() {
  Bits b;
  b.Ue(0);
  b.Ue(0);
  b.Bit(0);
  b.Bit(0);
  b.Ue(0);  // one slice group
  b.Ue(0);
  b.Ue(0);
  b.Bit(0);
  b.U(0, 2);
  b.Ue(0);  // se 0
  b.Ue(0);
  b.Ue(0);
  b.Bit(1);
  b.Bit(0);
  b.Bit(0);
  Bytes nal = b.Done();
  nal.insert(nal.begin(), 0x68);
  return nal;
}

// A slice NAL unit of n bytes: IDR with an I slice, or a P slice.
Bytes Slice(size_t n, bool idr, u8 fill) {
  Bits b;
  b.Ue(0);             // first_mb_in_slice
  b.Ue(idr ? 7 : 5);   // slice_type: I (7) or P (5)
  Bytes nal = b.Done();
  nal.insert(nal.begin(), idr ? 0x65 : 0x41);
  while (nal.size() < n) nal.push_back(static_cast<u8>(fill + nal.size()));
  nal.resize(n);
  return nal;
}

// One packet record over its own storage.
struct Pkt {
  Bytes payload;
  Bytes ext;
  zrt::TRtpPack pack{};
};

Pkt Make(u8 pt, u16 seq, u32 ts, Bytes payload, bool mark = false, Bytes ext = {}, u32 ssrc = 0x1234) {
  Pkt p;
  p.payload = std::move(payload);
  p.ext = std::move(ext);
  p.pack.m_byMark = mark ? 1 : 0;
  p.pack.m_byPayload = pt;
  p.pack.m_dwSSRC = ssrc;
  p.pack.m_wSequence = seq;
  p.pack.m_dwTimeStamp = ts;
  p.pack.m_byExtence = p.ext.empty() ? 0 : 1;
  p.pack.m_pExtData = p.ext.empty() ? nullptr : p.ext.data();
  p.pack.m_nExSize = static_cast<s32>(p.ext.size() / 4);
  p.pack.m_pPackData = p.payload.data();
  p.pack.m_nRealSize = static_cast<s32>(p.payload.size());
  return p;
}

// The library log captured, mnet_printf included, for one test.
struct PrintCapture {
  PrintCapture() : log("lrcv_print") { mnet_log_set_print_dst(MNET_LOG_DST_WEBRTC); }
  ~PrintCapture() { mnet_log_set_print_dst(MNET_LOG_PRINT_DEFAULT_DST); }
  std::string Take() { return log.Take(); }
  mnettest::LogCapture log;
};

struct Frame {
  zrt::FRAMEHDR hdr;
  Bytes data;
  Bytes before;  // the bytes in front of the data (packet tables)
};

// A created receiver whose frame callback keeps copies of every frame.
struct Rig {
  explicit Rig(u32 max_frame = ZRT_RCV_MAX_FRAME_SIZE, bool start = true) {
    EXPECT_EQ(rcv.Create(max_frame, &Rig::OnFrame, reinterpret_cast<uintptr_t>(this), 0x5151), 0);
    if (start) EXPECT_EQ(rcv.StartRcv(), 0);
  }
  static void OnFrame(zrt::PFRAMEHDR f, uintptr_t ctx) {
    auto* self = reinterpret_cast<Rig*>(ctx);
    Frame out;
    out.hdr = *f;
    if (f->m_pData != nullptr) out.data.assign(f->m_pData, f->m_pData + f->m_dwDataSize);
    if (f->m_pData != nullptr && self->keep_front > 0) {
      out.before.assign(f->m_pData - self->keep_front, f->m_pData);
    }
    self->frames.push_back(std::move(out));
  }
  void Feed(Pkt& p) { rcv.DealNetData(&p.pack); }
  void Feed(std::vector<Pkt>& ps) {
    for (Pkt& p : ps) Feed(p);
  }
  TRcvStatistics Stats() {
    TRcvStatistics s{};
    EXPECT_EQ(rcv.GetStatistics(&s), 0);
    return s;
  }
  zrt::TAdvancedRcvInfo Info() {
    zrt::TAdvancedRcvInfo i{};
    EXPECT_EQ(rcv.GetAdvancedRcvInfo(&i), 0);
    return i;
  }

  CZrtNetRcv rcv;
  std::vector<Frame> frames;
  u32 keep_front = 0;
};

u32 Le32(const Bytes& b, size_t at) {
  return b[at] | static_cast<u32>(b[at + 1]) << 8 | static_cast<u32>(b[at + 2]) << 16 |
         static_cast<u32>(b[at + 3]) << 24;
}

Bytes Fill(size_t n, u8 seed) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<u8>(seed + i * 13);
  return b;
}

}  // namespace lrcv_receiver_test

// ---- payload header checks ---------------------------------------------------------------

TEST(LrcvPayloadCheck, AudioAndExtensionChecksTakeOrDropAsTheCodecAllows) {
  using namespace lrcv_receiver_test;
  struct Case {
    const char* name;
    u8 pt;
    size_t size;
    bool mark;
    Bytes ext;
    bool pass;
    u32 drops;  // counted drops
    u32 mode;   // audio mode after a pass
  };
  const Case cases[] = {
      {"g7231 20 bytes", 4, 20, false, {}, true, 0, 7},
      {"g7231 21 bytes", 4, 21, false, {}, false, 0, 0},
      {"g711 1450 bytes", 0, 1450, false, {}, true, 0, 6},
      {"g711 1451 bytes", 0, 1451, false, {}, false, 1, 0},
      {"g711 empty", 0, 0, false, {}, false, 1, 0},
      {"g7221c", 98, 120, false, {}, true, 0, 12},
      {"mp3 index 0", 96, 100, false, {1, 0, 3, 0}, false, 1, 0},
      {"mp3 good", 96, 100, false, {1, 1, 3, 0}, true, 0, 3},
      {"mp3 no extension", 96, 100, false, {}, false, 1, 0},
      {"mpeg4 middle with 3 words", 97, 100, false, Bytes(12, 1), false, 1, 0},
      {"mpeg4 middle with 1 word", 97, 100, false, {3, 2, 0, 0}, true, 0, 0},
      {"mpeg4 last with 3 words", 97, 100, true, {3, 3, 1, 25, 0, 0, 0, 9, 0, 0, 0, 0}, true, 0, 0},
      {"mpeg4 1461 bytes", 97, 1461, false, {1, 1, 0, 0}, false, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    u32 debug = 0;
    u32 drops = 0;
    CZrtPayloadCheck check;
    check.Bind(&debug, &drops);
    Pkt p = Make(c.pt, 1, 100, Bytes(c.size, 0x11), c.mark, c.ext);
    bool pass;
    if (c.pt == 96) {
      pass = check.CheckMp3Pack(&p.pack);
    } else if (c.pt == 97) {
      pass = check.CheckMpg4Pack(&p.pack);
    } else {
      pass = check.CheckG7xxPack(&p.pack);
    }
    EXPECT_EQ(pass, c.pass);
    EXPECT_EQ(drops, c.drops);
    if (c.pass && c.pt != 97) EXPECT_EQ(check.m_dwAudioMode, c.mode);
  }
}

TEST(LrcvPayloadCheck, VideoHeadersAreCheckedWithinThePayload) {
  using namespace lrcv_receiver_test;
  struct Case {
    const char* name;
    u8 pt;
    Bytes payload;
    bool pass;
    u8 pt_after;
  };
  const Case cases[] = {
      {"h261 header and data", 31, {0x00, 0x10, 0, 0, 0xAA}, true, 31},
      {"h261 shorter than its header", 31, {0x00, 0x10}, false, 31},
      {"h263 mode A", 34, {0x00, 0, 0, 0, 0xAA}, true, 34},
      {"h263 F=0 P=1", 34, {0x40, 0, 0, 0, 0xAA}, false, 34},
      {"h263 mode B cut short", 34, {0x80, 0, 0, 0, 0xAA}, false, 34},
      {"h263+ valid", 101, {0x04, 0x00, 0xAA}, true, 101},
      {"h263+ reserved bits retried as mode A", 101, {0x08, 0x00, 0x00, 0x00, 0xAA}, true, 34},
      {"h263+ reserved bits and F=0 P=1", 101, {0x48, 0x00, 0x00, 0x00}, false, 101},
      {"h264 one byte", 106, {0x65}, false, 106},
      {"h264 FU-A", 106, {0x7C, 0x85, 0x11}, true, 106},
      {"h264 SEI", 106, {0x06, 0x05, 0x11}, true, 106},
      {"other type", 50, {0x00, 0x00}, false, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    u32 debug = 0;
    u32 drops = 0;
    CZrtPayloadCheck check;
    check.Bind(&debug, &drops);
    check.m_tH264Info.m_bIsValidSPS = 1;
    check.m_tH264Info.m_bIsKeyFrame = 1;
    Pkt p = Make(c.pt, 7, 9, c.payload);
    EXPECT_EQ(check.CheckH26XPack(&p.pack, 0x1234), c.pass);
    EXPECT_EQ(p.pack.m_byPayload, c.pt_after);
    if (c.pt == 106) {
      // Only the key flag is cleared for a packet of the same stream.
      EXPECT_EQ(check.m_tH264Info.m_bIsKeyFrame, 0u);
      EXPECT_EQ(check.m_tH264Info.m_bIsValidSPS, 1u);
    }
  }
}

TEST(LrcvPayloadCheck, SpsGivesPictureSizeAndRateAndPpsIsNoted) {
  using namespace lrcv_receiver_test;
  PrintCapture log;
  TH264HeadInfo info{};
  const Bytes sps = Sps1080(true);
  ASSERT_LT(sps.size(), 128u);
  EXPECT_EQ(CZrtPayloadCheck::ParseH264Nalu(sps.data(), static_cast<s32>(sps.size()), &info, 0), 1);
  EXPECT_EQ(info.m_wWidth, 1920);
  EXPECT_EQ(info.m_wHeight, 1080);
  EXPECT_EQ(info.m_dwFrameRate, 29u);  // 60000 / 1001 / 2
  EXPECT_EQ(info.m_bIsValidSPS, 1u);
  EXPECT_EQ(info.m_bHighProfile, 0u);
  EXPECT_NE(log.Take().find("unsupport aspect_ratio_info_present_flag\n"), std::string::npos);
  const Bytes pps = Pps();
  EXPECT_EQ(CZrtPayloadCheck::ParseH264Nalu(pps.data(), static_cast<s32>(pps.size()), &info, 0), 1);
  EXPECT_EQ(info.m_bIsValidPPS, 1u);

  // An SPS padded past the work buffer is read as it stands.
  Bytes big = Sps1080(false);
  big.resize(200, 0);
  TH264HeadInfo info2{};
  EXPECT_EQ(CZrtPayloadCheck::ParseH264Nalu(big.data(), static_cast<s32>(big.size()), &info2, 0), 1);
  EXPECT_EQ(info2.m_wWidth, 1920);
  // A PPS with more than 9 slice groups is refused.
  Bits b;
  b.Ue(0);
  b.Ue(0);
  b.Bit(0);
  b.Bit(0);
  b.Ue(9);
  Bytes bad = b.Done();
  bad.insert(bad.begin(), 0x68);
  EXPECT_EQ(CZrtPayloadCheck::ParseH264Nalu(bad.data(), static_cast<s32>(bad.size()), &info2, 0), 0);
  // Slices: an I slice sets the key flag, a P slice does not.
  TH264HeadInfo info3{};
  const Bytes p_slice = Slice(20, false, 1);
  EXPECT_EQ(CZrtPayloadCheck::ParseH264Nalu(p_slice.data(), 20, &info3, 0), 1);
  EXPECT_EQ(info3.m_bIsKeyFrame, 0u);
  const Bytes i_slice = Slice(20, true, 1);
  EXPECT_EQ(CZrtPayloadCheck::ParseH264Nalu(i_slice.data(), 20, &info3, 0), 1);
  EXPECT_EQ(info3.m_bIsKeyFrame, 1u);
}

TEST(LrcvPayloadCheck, EmulationPreventionBytesAreDroppedAfreshAfterEachOne) {
  using zrt::CZrtPayloadCheck;
  u8 a[] = {0x00, 0x00, 0x03, 0x00, 0x00, 0x03, 0x01};
  EXPECT_EQ(CZrtPayloadCheck::RemoveEmulationBytes(a, 7), 5);
  const u8 want_a[] = {0x00, 0x00, 0x00, 0x00, 0x01};
  EXPECT_EQ(memcmp(a, want_a, 5), 0);
  u8 b[] = {0x00, 0x03, 0x00, 0x00, 0x00, 0x03};
  EXPECT_EQ(CZrtPayloadCheck::RemoveEmulationBytes(b, 6), 5);
}

// ---- set-up --------------------------------------------------------------------------------

TEST(LrcvReceiver, CreateSizesTheBufferForTheStreamKindAndRefusesBadArguments) {
  using namespace lrcv_receiver_test;
  Rig video;
  zrt::TAdvancedRcvInfo v = video.Info();
  EXPECT_EQ(v.m_dwSlotNum, 512u);
  EXPECT_EQ(v.m_dwBlockSize, 512u);
  EXPECT_EQ(v.m_dwBlockNum, 1450u);
  EXPECT_EQ(v.m_tRSParam.m_wRejectTimeSpan, 300);
  Rig audio(8192);
  zrt::TAdvancedRcvInfo a = audio.Info();
  EXPECT_EQ(a.m_dwSlotNum, 64u);
  EXPECT_EQ(a.m_dwBlockSize, 256u);
  EXPECT_EQ(a.m_dwBlockNum, 64u);
  EXPECT_NE(video.rcv.GetRtp(), nullptr);
  EXPECT_NE(video.rcv.GetRtcp(), nullptr);

  CZrtNetRcv bad;
  EXPECT_EQ(bad.Create(0, &Rig::OnFrame, 0, 1), ZRT_ERR_RCV_PARAM);
  EXPECT_EQ(bad.Create(524289, &Rig::OnFrame, 0, 1), ZRT_ERR_RCV_PARAM);
  EXPECT_EQ(bad.Create(1000, static_cast<zrt::PFRAMEPROC>(nullptr), 0, 1), ZRT_ERR_RCV_PARAM);
  EXPECT_EQ(bad.DealRtcpTimer(), ZRT_ERR_RCV_SESSION);
  EXPECT_EQ(bad.RsFecRcvStart(), ZRT_ERR_RSFEC);
  EXPECT_EQ(bad.RsFecRcvStop(), ZRT_ERR_RSFEC);
  // The RS FEC receive filter is the RTP session's, armed by the receiver.
  EXPECT_EQ(video.rcv.RsFecRcvStart(), 0);
  EXPECT_EQ(video.rcv.GetRtp()->m_bRsRcvActive, 1u);
  EXPECT_EQ(video.rcv.RsFecRcvStop(), 0);
  EXPECT_EQ(video.rcv.GetRtp()->m_bRsRcvActive, 0u);
  TLocalNetParam param{};
  EXPECT_EQ(bad.SetNetRcvLocalParam(0, param), ZRT_ERR_RCV_SESSION);
}

TEST(LrcvReceiver, ResendSpansAreRoundedOrderedAndTheRejectSpanClamped) {
  using namespace lrcv_receiver_test;
  struct Case {
    TRSParam in;
    TRSParam want;
    u32 slots;
  };
  const Case cases[] = {
      {{100, 50, 0, 0}, {120, 160, 0, 300}, 512},
      {{40, 80, 120, 0}, {40, 80, 120, 300}, 512},
      {{0, 0, 0, 2500}, {0, 0, 0, 2000}, 4096},
      {{0, 0, 0, 0}, {0, 0, 0, 300}, 512},
      {{400, 0, 0, 200}, {400, 0, 0, 440}, 1024},
  };
  for (const Case& c : cases) {
    Rig rig(ZRT_RCV_MAX_FRAME_SIZE, /*start=*/false);
    ASSERT_EQ(rig.rcv.ResetRSFlag(c.in, TRUE, 1), 0);
    const zrt::TAdvancedRcvInfo i = rig.Info();
    EXPECT_EQ(i.m_tRSParam.m_wFirstTimeSpan, c.want.m_wFirstTimeSpan);
    EXPECT_EQ(i.m_tRSParam.m_wSecondTimeSpan, c.want.m_wSecondTimeSpan);
    EXPECT_EQ(i.m_tRSParam.m_wThirdTimeSpan, c.want.m_wThirdTimeSpan);
    EXPECT_EQ(i.m_tRSParam.m_wRejectTimeSpan, c.want.m_wRejectTimeSpan);
    EXPECT_EQ(i.m_bRepeatSnd, 1u);
    EXPECT_EQ(i.m_dwSlotNum, c.slots);  // the buffer is re-sized while stopped
  }
  // Turning resend on with the spans already stored takes effect.
  Rig rig(ZRT_RCV_MAX_FRAME_SIZE, false);
  ASSERT_EQ(rig.rcv.ResetRSFlag(TRSParam{40, 80, 120, 0}, FALSE, 1), 0);
  EXPECT_EQ(rig.Info().m_bRepeatSnd, 0u);
  ASSERT_EQ(rig.rcv.ResetRSFlag(TRSParam{40, 80, 120, 0}, TRUE, 1), 0);
  EXPECT_EQ(rig.Info().m_bRepeatSnd, 1u);
}

// ---- H.264 ---------------------------------------------------------------------------------

TEST(LrcvReceiver, H264FrameIsALengthTableAndThePayloadsWithTheTimestampInMs) {
  using namespace lrcv_receiver_test;
  Rig rig;
  // Parameter sets and a key frame first, then a frame of three slices.
  std::vector<Pkt> ps;
  ps.push_back(Make(106, 10, 810000, Sps1080(false)));
  ps.push_back(Make(106, 11, 810000, Pps()));
  ps.push_back(Make(106, 12, 810000, Slice(500, true, 3), true));
  ps.push_back(Make(106, 13, 900000, Slice(1000, false, 5)));
  ps.push_back(Make(106, 14, 900000, Slice(1200, false, 6)));
  ps.push_back(Make(106, 15, 900000, Slice(300, false, 7), true));
  rig.Feed(ps);
  ASSERT_EQ(rig.frames.size(), 2u);
  const Frame& key = rig.frames[0];
  EXPECT_EQ(key.hdr.m_tVideoParam.m_bKeyFrame, 1);
  EXPECT_EQ(key.hdr.m_tVideoParam.m_wVideoWidth, 1920);
  EXPECT_EQ(key.hdr.m_tVideoParam.m_wVideoHeight, 1080);
  const Frame& f = rig.frames[1];
  EXPECT_EQ(f.hdr.m_byMediaType, 106);
  EXPECT_EQ(f.hdr.m_dwDataSize, 3012u);
  EXPECT_EQ(f.hdr.m_dwTimeStamp, 10000u);
  EXPECT_EQ(f.hdr.m_tVideoParam.m_bKeyFrame, 0);
  EXPECT_EQ(f.hdr.m_dwSSRC, 0x1234u);
  EXPECT_EQ(f.hdr.m_dwFrameID, key.hdr.m_dwFrameID + 1);
  ASSERT_EQ(f.data.size(), 3012u);
  EXPECT_EQ(Le32(f.data, 0), 1000u);
  EXPECT_EQ(Le32(f.data, 4), 1200u);
  EXPECT_EQ(Le32(f.data, 8), 300u);
  EXPECT_EQ(Le32(f.data, 12), 0u);
  EXPECT_EQ(Bytes(f.data.begin() + 512, f.data.begin() + 1512), ps[3].payload);
  EXPECT_EQ(Bytes(f.data.begin() + 1512, f.data.begin() + 2712), ps[4].payload);
  EXPECT_EQ(Bytes(f.data.begin() + 2712, f.data.end()), ps[5].payload);
  const TRcvStatistics s = rig.Stats();
  EXPECT_EQ(s.m_dwRcvPackNum, 6u);
  EXPECT_EQ(s.m_dwLostPackNum, 0u);
}

TEST(LrcvReceiver, H264StreamWithoutParameterSetsIsDeliveredEmpty) {
  using namespace lrcv_receiver_test;
  Rig rig;
  std::vector<Pkt> ps;
  ps.push_back(Make(106, 1, 3000, Slice(400, true, 1)));
  ps.push_back(Make(106, 2, 3000, Slice(400, true, 2), true));
  rig.Feed(ps);
  ASSERT_EQ(rig.frames.size(), 1u);
  EXPECT_EQ(rig.frames[0].hdr.m_dwDataSize, 0u);
  EXPECT_EQ(rig.frames[0].hdr.m_tVideoParam.m_wVideoWidth, 0);
  EXPECT_EQ(rig.frames[0].hdr.m_tVideoParam.m_wVideoHeight, 0);
  EXPECT_EQ(rig.frames[0].hdr.m_tVideoParam.m_bKeyFrame, 0);
}

TEST(LrcvReceiver, H264FrameTooLongForThePacketTableIsDroppedAndCounted) {
  using namespace lrcv_receiver_test;
  Rig rig;
  std::vector<Pkt> ps;
  ps.push_back(Make(106, 100, 1000, Sps1080(false)));
  ps.push_back(Make(106, 101, 1000, Pps(), true));
  for (u16 k = 0; k < 130; ++k) {
    ps.push_back(Make(106, static_cast<u16>(102 + k), 4600, Slice(60, false, static_cast<u8>(k)), k == 129));
  }
  // A frame of exactly 127 packets still fits with its closing 0.
  for (u16 k = 0; k < 127; ++k) {
    ps.push_back(Make(106, static_cast<u16>(232 + k), 8200, Slice(60, false, static_cast<u8>(k)), k == 126));
  }
  rig.Feed(ps);
  ASSERT_EQ(rig.frames.size(), 2u);  // the parameter sets' frame and the 127-packet one
  const Frame& f = rig.frames[1];
  EXPECT_EQ(f.hdr.m_dwDataSize, 512u + 127u * 60u);
  EXPECT_EQ(Le32(f.data, 126 * 4), 60u);
  EXPECT_EQ(Le32(f.data, 127 * 4), 0u);
  EXPECT_EQ(rig.Stats().m_dwFrameLoseNum, 1u);
  // The dropped frame still took a frame id.
  EXPECT_EQ(f.hdr.m_dwFrameID, rig.frames[0].hdr.m_dwFrameID + 2);
}

// ---- ordering, loss and routing ---------------------------------------------------------------

TEST(LrcvReceiver, FramesAcrossTheSequenceWrapAndOutOfOrderComeOutWhole) {
  using namespace lrcv_receiver_test;
  Rig rig;
  std::vector<Pkt> ps;
  ps.push_back(Make(106, 65532, 100, Sps1080(false)));
  ps.push_back(Make(106, 65533, 100, Pps(), true));
  ps.push_back(Make(106, 65535, 200, Slice(100, false, 2)));
  ps.push_back(Make(106, 65534, 200, Slice(100, false, 1)));
  ps.push_back(Make(106, 1, 200, Slice(100, false, 4), true));
  ps.push_back(Make(106, 0, 200, Slice(100, false, 3)));
  // Complete now, the frame leaves when the next frame's end is seen.
  ps.push_back(Make(106, 2, 300, Slice(100, false, 5), true));
  rig.Feed(ps);
  ASSERT_GE(rig.frames.size(), 2u);
  const Frame& f = rig.frames[1];
  ASSERT_EQ(f.hdr.m_dwDataSize, 912u);
  EXPECT_EQ(Bytes(f.data.begin() + 512, f.data.begin() + 612), ps[3].payload);
  EXPECT_EQ(Bytes(f.data.begin() + 812, f.data.end()), ps[4].payload);
  EXPECT_GE(rig.Stats().m_dwDisorderPackNum, 1u);
  EXPECT_EQ(rig.Stats().m_dwLostPackNum, 0u);
}

TEST(LrcvReceiver, AFrameWithALostPacketWaitsThenLeavesCountedAndUndelivered) {
  using namespace lrcv_receiver_test;
  Rig rig;
  std::vector<Pkt> ps;
  ps.push_back(Make(106, 1, 100, Sps1080(false)));
  ps.push_back(Make(106, 2, 100, Pps(), true));
  ps.push_back(Make(106, 3, 3700, Slice(100, false, 1)));
  // 4 is lost
  ps.push_back(Make(106, 5, 3700, Slice(100, false, 3), true));
  rig.Feed(ps);
  EXPECT_EQ(rig.frames.size(), 1u);
  // Complete later frames wait behind it until it is older than the reject
  // span (300 ms = 27000 ticks): then it leaves with its loss counted.
  u16 seq = 6;
  for (u32 f = 0; f < 10; ++f) {
    Pkt p = Make(106, seq++, 7300 + f * 3600, Slice(80, false, 9), true);
    rig.Feed(p);
    if (f < 6) EXPECT_EQ(rig.frames.size(), 1u) << f;
  }
  const TRcvStatistics s = rig.Stats();
  EXPECT_EQ(s.m_dwLostPackNum, 1u);
  EXPECT_EQ(s.m_dwDropPackNum, 1u);
  // The incomplete frame never reached the callback; the later ones did.
  ASSERT_GE(rig.frames.size(), 3u);
  for (const Frame& f : rig.frames) EXPECT_NE(f.hdr.m_dwTimeStamp, 3700u / 90u);
  EXPECT_EQ(rig.frames[1].hdr.m_dwTimeStamp, 7300u / 90u);
}

TEST(LrcvReceiver, StoppedReceiverCountsAndDropsAndPayloadTypesAreRoutedByTheActiveMapping) {
  using namespace lrcv_receiver_test;
  {
    Rig rig(ZRT_RCV_MAX_FRAME_SIZE, /*start=*/false);
    Pkt p = Make(8, 1, 160, Bytes(160, 1));
    rig.Feed(p);
    const TRcvStatistics s = rig.Stats();
    EXPECT_EQ(s.m_dwRcvPackNum, 1u);
    EXPECT_EQ(s.m_dwDropPackNum, 1u);
    EXPECT_TRUE(rig.frames.empty());
  }
  {
    // 96 stands for H.264; 118 and 120 map back to H.261 and H.263.
    Rig rig;
    rig.rcv.SetActivePT(96, 106);
    Pkt a = Make(96, 1, 100, Sps1080(false));
    rig.Feed(a);
    EXPECT_EQ(a.pack.m_byPayload, 106);
    u8 type = 0;
    rig.rcv.GetLocalMediaType(&type);
    EXPECT_EQ(type, 106);
    Pkt b = Make(118, 2, 100, {0, 0x10, 0, 0, 1});
    rig.Feed(b);
    EXPECT_EQ(b.pack.m_byPayload, 31);
    Pkt c = Make(120, 3, 100, {0, 0, 0, 0, 1});
    rig.Feed(c);
    EXPECT_EQ(c.pack.m_byPayload, 34);
    Pkt d = Make(105, 4, 100, Pps());
    rig.Feed(d);
    EXPECT_EQ(d.pack.m_byPayload, 106);
  }
  {
    // An audio receiver with a mapping does not take a video type.
    Rig rig(8192);
    rig.rcv.SetActivePT(96, 0);
    Pkt p = Make(106, 1, 100, Pps());
    rig.Feed(p);
    u8 type = 0;
    rig.rcv.GetLocalMediaType(&type);
    EXPECT_EQ(type, 255);
    // Without a mapping the class check does not apply.
    rig.rcv.SetActivePT(0, 0);
    rig.Feed(p);
    rig.rcv.GetLocalMediaType(&type);
    EXPECT_EQ(type, 106);
  }
}

// ---- MPEG-4, audio, data ----------------------------------------------------------------------

namespace lrcv_receiver_test {
Bytes Ext(u8 count, u8 index, bool last, u32 counter = 0, u16 w = 0, u16 h = 0, u8 key = 0) {
  if (!last) return {count, index, key, 0};
  return {count, index, key, 25, static_cast<u8>(counter >> 24), static_cast<u8>(counter >> 16),
          static_cast<u8>(counter >> 8), static_cast<u8>(counter), static_cast<u8>(w >> 8), static_cast<u8>(w),
          static_cast<u8>(h >> 8), static_cast<u8>(h)};
}
}  // namespace lrcv_receiver_test

TEST(LrcvReceiver, Mpeg4FrameIsGatheredInOneBlockAndCarriesTheSendersCounter) {
  using namespace lrcv_receiver_test;
  Rig rig;
  std::vector<Pkt> ps;
  const Bytes a = Fill(1000, 1), b = Fill(1000, 2), c = Fill(1000, 3);
  ps.push_back(Make(97, 18, 9000, a, false, Ext(3, 1, false)));
  ps.push_back(Make(97, 19, 9000, b, false, Ext(3, 2, false)));
  ps.push_back(Make(97, 20, 9000, c, true, Ext(3, 3, true, 77, 352, 288, 1)));
  // The next frame out of order: its last packet first.
  ps.push_back(Make(97, 23, 12600, c, true, Ext(3, 3, true, 78, 352, 288, 0)));
  ps.push_back(Make(97, 21, 12600, a, false, Ext(3, 1, false)));
  ps.push_back(Make(97, 22, 12600, b, false, Ext(3, 2, false)));
  ps.push_back(Make(97, 24, 16200, Fill(10, 4), true, Ext(1, 1, true, 79, 352, 288, 0)));
  rig.Feed(ps);
  ASSERT_GE(rig.frames.size(), 2u);
  Bytes want = a;
  want.insert(want.end(), b.begin(), b.end());
  want.insert(want.end(), c.begin(), c.end());
  for (u32 k = 0; k < 2; ++k) {
    const Frame& f = rig.frames[k];
    EXPECT_EQ(f.hdr.m_dwDataSize, 3000u);
    EXPECT_EQ(f.data, want);
    EXPECT_EQ(f.hdr.m_dwFrameID, 77u + k);
    EXPECT_EQ(f.hdr.m_dwTimeStamp, 9000u + 3600u * k);  // not divided
    EXPECT_EQ(f.hdr.m_tVideoParam.m_wVideoWidth, 352);
    EXPECT_EQ(f.hdr.m_tVideoParam.m_bKeyFrame, k == 0 ? 1 : 0);
  }
}

TEST(LrcvReceiver, Mpeg4PacketWithoutAKnownPlaceIsRefusedNotStoredAtTheStart) {
  using namespace lrcv_receiver_test;
  Rig rig;
  std::vector<Pkt> ps;
  // The very first packet seen is a frame's last: its place is unknown.
  ps.push_back(Make(97, 3, 100, Fill(1000, 3), true, Ext(3, 3, true, 1)));
  ps.push_back(Make(97, 1, 100, Fill(1000, 1), false, Ext(3, 1, false)));
  ps.push_back(Make(97, 2, 100, Fill(1000, 2), false, Ext(3, 2, false)));
  for (u16 k = 0; k < 12; ++k) {
    Pkt p = Make(97, static_cast<u16>(4 + k), 3700 + 3600u * k, Fill(10, 1), true, Ext(1, 1, true, 2u + k));
    ps.push_back(std::move(p));
  }
  rig.Feed(ps);
  ASSERT_FALSE(rig.frames.empty());
  // No frame of 2000 or 3000 bytes with the wrong bytes at its start.
  for (const Frame& f : rig.frames) EXPECT_EQ(f.hdr.m_dwDataSize, 10u);
  EXPECT_GE(rig.Stats().m_dwLostPackNum, 1u);
}

TEST(LrcvReceiver, AudioRunGivesOneFramePerPacketWithSwappedPairsForG7221c) {
  using namespace lrcv_receiver_test;
  Rig rig(8192);
  rig.rcv.SetReverseG7221c(TRUE);
  std::vector<Pkt> ps;
  ps.push_back(Make(98, 1, 640, {1, 2, 3, 4, 5}));
  ps.push_back(Make(98, 2, 640, {6, 7, 8, 9}));
  ps.push_back(Make(98, 3, 960, {10, 11}));
  rig.Feed(ps);
  ASSERT_EQ(rig.frames.size(), 2u);
  EXPECT_EQ(rig.frames[0].data, (Bytes{2, 1, 4, 3, 5}));
  EXPECT_EQ(rig.frames[1].data, (Bytes{7, 6, 9, 8}));
  EXPECT_EQ(rig.frames[0].hdr.m_dwTimeStamp, 640u);
  EXPECT_EQ(rig.frames[1].hdr.m_dwTimeStamp, 640u);
  EXPECT_EQ(rig.frames[1].hdr.m_dwFrameID, rig.frames[0].hdr.m_dwFrameID + 1);
  EXPECT_EQ(rig.frames[0].hdr.m_byAudioMode, 12);
}

TEST(LrcvReceiver, DataPayloadIsAFramePerPacket) {
  using namespace lrcv_receiver_test;
  Rig rig;
  Pkt p = Make(100, 9, 4242, {1, 2, 3});
  rig.Feed(p);
  ASSERT_EQ(rig.frames.size(), 1u);
  EXPECT_EQ(rig.frames[0].data, (Bytes{1, 2, 3}));
  EXPECT_EQ(rig.frames[0].hdr.m_dwTimeStamp, 4242u);
  Pkt q = Make(100, 9, 4243, {4});
  rig.Feed(q);
  EXPECT_EQ(rig.Stats().m_dwDisorderPackNum, 1u);
}

// ---- H.261 -------------------------------------------------------------------------------------

TEST(LrcvReceiver, H261PacketsShareAByteAndTheFrameEndsWithStuffing) {
  using namespace lrcv_receiver_test;
  Rig rig;
  rig.keep_front = ZRT_H261_HEAD_AREA;
  // RFC 2032 header: SBIT 31..29, EBIT 28..26, I bit 25.
  const auto hdr = [](u32 sbit, u32 ebit, u32 intra) {
    const u32 w = sbit << 29 | ebit << 26 | intra << 25;
    return Bytes{static_cast<u8>(w >> 24), static_cast<u8>(w >> 16), static_cast<u8>(w >> 8), static_cast<u8>(w)};
  };
  Bytes p1 = hdr(0, 3, 0);
  for (u8 v : {0x00, 0x01, 0x0F, 0xF8}) p1.push_back(v);  // last byte: 5 used bits 11111
  Bytes p2 = hdr(5, 3, 0);
  for (u8 v : {0x05, 0xA8}) p2.push_back(v);  // first byte: low 3 bits 101
  std::vector<Pkt> ps;
  ps.push_back(Make(31, 1, 3000, p1));
  ps.push_back(Make(31, 2, 3000, p2, true));
  rig.Feed(ps);
  ASSERT_EQ(rig.frames.size(), 1u);
  const Frame& f = rig.frames[0];
  // 4 + 2 - 1 shared bytes, then one stuffing byte for the 3 unused end bits.
  ASSERT_EQ(f.data.size(), 6u);
  EXPECT_EQ(f.data[3], 0xFD);  // 11111 from the first packet, 101 from the second
  EXPECT_EQ(f.data[4], 0xA8);  // its 3 low bits cleared (already 0)
  EXPECT_EQ(f.data[5], 0x0F);
  // The packet table in front: two entries, the second at the first's length - 1.
  ASSERT_EQ(f.before.size(), ZRT_H261_HEAD_AREA);
  TZrtH261HeaderList list;
  memcpy(&list, f.before.data(), sizeof(list));
  EXPECT_EQ(list.m_nNum, 2u);
  EXPECT_EQ(list.m_tzrtH261Header[1].m_dwPos, 3u);
  EXPECT_EQ(list.m_tzrtH261Header[1].m_dwLen, 2u);
}

// ---- frame saves -------------------------------------------------------------------------------

namespace lrcv_receiver_test {

// The files whose names start with `prefix` in `folder`.
std::vector<std::filesystem::path> FilesIn(const std::filesystem::path& folder, const char* prefix) {
  std::vector<std::filesystem::path> out;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
    if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path());
  }
  return out;
}

std::string SaveName(const CZrtNetRcv* rcv, u32 pt, const char* ext) {
  char name[64];
  snprintf(name, sizeof(name), "rcv_%x-%u.%s", static_cast<u32>(reinterpret_cast<uintptr_t>(rcv)), pt, ext);
  return name;
}

}  // namespace lrcv_receiver_test

TEST(LrcvReceiver, FramesAreSavedUnderTheDebugFolderOnlyInDebugModeFromAKeyFrame) {
  using namespace lrcv_receiver_test;
  mnettest::DebugFolder save("lrcv_save");
  Rig rig;
  mnet_debug_lock();
  rig.rcv.SaveFrames(2);  // debug mode off: nothing is armed
  EXPECT_TRUE(FilesIn(save.debug(), "rcv_").empty());

  save.Unlock();
  ASSERT_TRUE(mnet_debug_unlocked());
  rig.rcv.SaveFrames(2);
  const auto files = FilesIn(save.debug(), "rcv_");
  EXPECT_EQ(files.size(), 2u);
  // Only this user may read them, and nothing lands beside the debug folder.
  for (const auto& f : files) {
    struct stat st{};
    ASSERT_EQ(lstat(f.c_str(), &st), 0) << f;
    EXPECT_EQ(st.st_mode & 0777, 0600u) << f;
  }
  EXPECT_TRUE(FilesIn(save.config(), "rcv_").empty());
  std::vector<Pkt> ps;
  // MPEG-4 frames: a delta frame (not saved), then two key frames.
  ps.push_back(Make(97, 1, 100, Fill(40, 1), true, Ext(1, 1, true, 1, 8, 8, 0)));
  ps.push_back(Make(97, 2, 200, Fill(50, 2), true, Ext(1, 1, true, 2, 8, 8, 1)));
  ps.push_back(Make(97, 3, 300, Fill(60, 3), true, Ext(1, 1, true, 3, 8, 8, 1)));
  ps.push_back(Make(97, 4, 400, Fill(70, 4), true, Ext(1, 1, true, 4, 8, 8, 1)));
  rig.Feed(ps);
  mnet_debug_lock();
  ASSERT_GE(rig.frames.size(), 3u);
  size_t vid_size = 0;
  for (const auto& f : FilesIn(save.debug(), "rcv_")) {
    if (f.extension() == ".vid") vid_size = std::filesystem::file_size(f);
  }
  EXPECT_EQ(vid_size, 110u);  // the two key frames after the delta frame
}

// A link placed where a save goes is neither followed nor replaced: no
// save starts, and what the link points at keeps its bytes.
TEST(LrcvReceiver, FrameSavesNeverWriteThroughALink) {
  using namespace lrcv_receiver_test;
  mnettest::DebugFolder save("lrcv_save");
  save.Unlock();
  ASSERT_TRUE(mnet_debug_unlocked());
  std::filesystem::create_directories(save.debug());
  const std::string victim = save.base() + "/victim";
  {
    FILE* v = fopen(victim.c_str(), "wb");
    ASSERT_NE(v, nullptr);
    fputs("keep", v);
    fclose(v);
  }
  u16 seq = 1;
  for (const char* ext : {"vid", "len"}) {
    SCOPED_TRACE(ext);
    Rig rig;
    // Links in the debug folder and in the folder above it.
    const std::string at = save.debug() + "/" + SaveName(&rig.rcv, rig.Info().m_byRealPT, ext);
    const std::string above = save.config() + "/" + SaveName(&rig.rcv, rig.Info().m_byRealPT, ext);
    ASSERT_EQ(symlink(victim.c_str(), at.c_str()), 0);
    ASSERT_EQ(symlink(victim.c_str(), above.c_str()), 0);
    rig.rcv.SaveFrames(2);
    std::vector<Pkt> ps;
    ps.push_back(Make(97, seq, 100u * seq, Fill(60, 3), true, Ext(1, 1, true, seq, 8, 8, 1)));
    ps.push_back(Make(97, seq + 1, 100u * seq + 100, Fill(70, 4), true, Ext(1, 1, true, seq + 1, 8, 8, 1)));
    seq += 2;
    rig.Feed(ps);
    EXPECT_GE(rig.frames.size(), 2u);
    EXPECT_EQ(mncore_stream_util::ReadFile(victim), (Bytes{'k', 'e', 'e', 'p'}));
    struct stat st{};
    ASSERT_EQ(lstat(at.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(unlink(at.c_str()), 0);
    ASSERT_EQ(unlink(above.c_str()), 0);
    rig.rcv.SaveFrames(0);
  }
}

TEST(LrcvReceiver, DatagramsFedToTheRtpSessionReachTheFrameCallback) {
  using namespace lrcv_receiver_test;
  Rig rig(8192);
  const TZrtNetAddr src{0x0100007Fu, 0x3930u};
  for (u16 k = 0; k < 3; ++k) {
    Bytes d = {0x80, 8, 0, static_cast<u8>(k), 0, 0, static_cast<u8>(k), 0xA0, 0, 0, 0x12, 0x34};
    for (u8 i = 0; i < 160; ++i) d.push_back(static_cast<u8>(k + i));
    rig.rcv.GetRtp()->DealData(d.data(), static_cast<s32>(d.size()), &src, TRUE);
  }
  ASSERT_EQ(rig.frames.size(), 2u);  // the third packet's timestamp ends the second
  EXPECT_EQ(rig.frames[0].hdr.m_byMediaType, 8);
  EXPECT_EQ(rig.frames[0].hdr.m_byAudioMode, 5);
  EXPECT_EQ(rig.frames[1].data.size(), 160u);
  EXPECT_EQ(rig.frames[1].data[0], 1);
  EXPECT_EQ(rig.frames[1].hdr.m_dwSSRC, 0x1234u);
  EXPECT_EQ(rig.Stats().m_dwRcvPackNum, 3u);

  // With the RS FEC receive filter armed, network datagrams pass through it.
  Rig rs(8192);
  ASSERT_EQ(rs.rcv.RsFecRcvStart(), 0);
  for (u16 k = 0; k < 3; ++k) {
    Bytes d = {0x80, 8, 0, static_cast<u8>(k), 0, 0, static_cast<u8>(k), 0xA0, 0, 0, 0x12, 0x34};
    for (u8 i = 0; i < 160; ++i) d.push_back(static_cast<u8>(k + i));
    rs.rcv.GetRtp()->DealData(d.data(), static_cast<s32>(d.size()), &src, FALSE);
  }
  EXPECT_EQ(rs.Stats().m_dwRcvPackNum, 3u);
  ASSERT_EQ(rs.frames.size(), 2u);
  EXPECT_EQ(rs.frames[1].data, rig.frames[1].data);
}

// ---- H.263 and H.263+ ---------------------------------------------------------------------------

namespace lrcv_receiver_test {
// A QCIF picture header (ITU-T H.263 5.1): PSC, TR, PTYPE with the coding
// type, PQUANT, CPM 0 and PEI 0, then filler bits of the picture.
Bytes QcifPicture(bool intra, size_t n) {
  Bits b;
  b.U(0x20, 22);  // picture start code 0000 0000 0000 0000 1000 00
  b.U(5, 8);      // TR
  b.U(2, 2);      // 1 0
  b.U(0, 3);      // split, document camera, freeze release
  b.U(2, 3);      // source format QCIF
  b.Bit(intra ? 0 : 1);
  b.U(0, 4);      // UMV, SAC, AP, PB
  b.U(8, 5);      // PQUANT
  b.Bit(0);       // CPM
  b.Bit(0);       // PEI
  Bytes out = b.Done();
  while (out.size() < n) out.push_back(static_cast<u8>(0x55 + out.size()));
  out.resize(n);
  return out;
}
// RFC 2190 header word: F, P, SBIT 29..27, EBIT 26..24, the rest as given.
Bytes H263Header(u32 f, u32 p, u32 sbit, u32 ebit, size_t len) {
  const u32 w = f << 31 | p << 30 | sbit << 27 | ebit << 24 | 2u << 21;  // SRC QCIF
  Bytes h = {static_cast<u8>(w >> 24), static_cast<u8>(w >> 16), static_cast<u8>(w >> 8), static_cast<u8>(w)};
  h.resize(len, 0);
  return h;
}
Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
}  // namespace lrcv_receiver_test

TEST(LrcvReceiver, H263FrameKeepsItsPacketTableAndPictureInfo) {
  using namespace lrcv_receiver_test;
  Rig rig;
  rig.keep_front = ZRT_H263_HEAD_AREA;
  const Bytes pic = QcifPicture(true, 700);
  const Bytes part1(pic.begin(), pic.begin() + 400), part2(pic.begin() + 400, pic.end());
  std::vector<Pkt> ps;
  ps.push_back(Make(34, 40, 18000, Cat(H263Header(0, 0, 0, 0, 4), part1)));
  ps.push_back(Make(34, 41, 18000, Cat(H263Header(1, 0, 0, 0, 8), part2), true));
  // A frame whose last packet has a 12-byte header (P = 1) is not delivered.
  ps.push_back(Make(34, 42, 21600, Cat(H263Header(0, 0, 0, 0, 4), QcifPicture(false, 300))));
  ps.push_back(Make(34, 43, 21600, Cat(H263Header(1, 1, 0, 0, 12), Bytes(50, 7)), true));
  ps.push_back(Make(34, 44, 25200, Cat(H263Header(0, 0, 0, 0, 4), QcifPicture(false, 200)), true));
  rig.Feed(ps);
  ASSERT_GE(rig.frames.size(), 1u);
  const Frame& f = rig.frames[0];
  EXPECT_EQ(f.hdr.m_byMediaType, 34);
  EXPECT_EQ(f.data, pic);
  EXPECT_EQ(f.hdr.m_tVideoParam.m_bKeyFrame, 1);
  EXPECT_EQ(f.hdr.m_tVideoParam.m_wVideoWidth, 176);
  EXPECT_EQ(f.hdr.m_tVideoParam.m_wVideoHeight, 144);
  EXPECT_EQ(f.hdr.m_dwTimeStamp, 200u);
  TZrtH263HeaderList list;
  ASSERT_EQ(f.before.size(), ZRT_H263_HEAD_AREA);
  memcpy(&list, f.before.data(), sizeof(list));
  ASSERT_EQ(list.m_nNum, 2u);
  EXPECT_EQ(list.m_tzrtH263Header[0].m_dwMode, 0u);
  EXPECT_EQ(list.m_tzrtH263Header[1].m_dwMode, 1u);
  EXPECT_EQ(list.m_tzrtH263Header[1].m_dwPos, 400u);
  EXPECT_EQ(list.m_tzrtH263Header[1].m_dwLen, 300u);
  for (const Frame& g : rig.frames) EXPECT_NE(g.hdr.m_dwTimeStamp, 21600u / 90u);
}

TEST(LrcvReceiver, H263PlusStartPacketGetsItsTwoZeroBytesBack) {
  using namespace lrcv_receiver_test;
  Rig rig;
  rig.keep_front = ZRT_H263_HEAD_AREA;
  // RFC 2429 leaves the picture start code's two zero bytes out (P = 1).
  const Bytes pic = QcifPicture(true, 502);
  const Bytes body(pic.begin() + 2, pic.end());
  std::vector<Pkt> ps;
  ps.push_back(Make(101, 70, 9000, Cat({0x04, 0x00}, body), true));
  const Bytes next = QcifPicture(false, 100);
  ps.push_back(Make(101, 71, 12600, Cat({0x04, 0x00}, Bytes(next.begin() + 2, next.end())), true));
  rig.Feed(ps);
  ASSERT_GE(rig.frames.size(), 1u);
  const Frame& f = rig.frames[0];
  EXPECT_EQ(f.hdr.m_byMediaType, 101);
  EXPECT_EQ(f.data, pic);
  TZrtH263HeaderList list;
  memcpy(&list, f.before.data(), sizeof(list));
  ASSERT_EQ(list.m_nNum, 1u);
  EXPECT_EQ(list.m_tzrtH263Header[0].m_dwMode, 3u);
  EXPECT_EQ(list.m_tzrtH263Header[0].m_dwLen, 502u);
  EXPECT_EQ(list.m_tzrtH263Header[0].m_dwHeader1, 0x0400u);
}

TEST(LrcvReceiver, AMissingPacketIsAskedForOncePerResendRound) {
  using namespace lrcv_receiver_test;
  PrintCapture log;
  Rig rig(ZRT_RCV_MAX_FRAME_SIZE, /*start=*/false);
  ASSERT_EQ(rig.rcv.ResetRSFlag(TRSParam{40, 80, 120, 0}, TRUE, 1), 0);
  ASSERT_EQ(rig.rcv.StartRcv(), 0);
  rig.rcv.SetDebugFlag(ZRT_RCV_DBG_RESEND);
  log.Take();
  // H.261 frames of two packets every 3600 ticks (25 frames/s); packet 3
  // never comes.
  std::vector<Pkt> ps;
  for (u16 seq = 1; seq <= 16; ++seq) {
    if (seq == 3) continue;
    Bytes payload = {0, 0x10, 0, 0};
    payload.resize(104, static_cast<u8>(seq));
    ps.push_back(Make(31, seq, (seq - 1) / 2 * 3600u, payload, seq % 2 == 0));
  }
  rig.Feed(ps);
  const std::string text = log.Take();
  for (int round = 0; round < 3; ++round) {
    const std::string line = "[PayLoad: 31] Acquire Resend SN:3, " + std::to_string(round) + " times\n";
    size_t n = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
    EXPECT_EQ(n, 1u) << line;
  }
  EXPECT_EQ(text.find("Acquire Resend SN:4"), std::string::npos);
}

// ---- FEC groups (payload 107) ------------------------------------------------------------------

namespace lrcv_receiver_test {
void Put32(Bytes& b, u32 v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<u8>(v >> s));
}
// The 8-byte FEC header: one header word, parity flag, version 1, mode,
// position, length of what follows; then the group size.
Bytes FecHeader(u32 parity, u32 pos, u32 len, u32 group) {
  Bytes h;
  Put32(h, 1u << 30 | parity << 29 | 1u << 27 | pos << 16 | (len & 0xFFFu));
  Put32(h, group << 24);
  return h;
}
}  // namespace lrcv_receiver_test

TEST(LrcvReceiver, FecGroupWithALostDataUnitIsRepairedAndItsFrameDelivered) {
  using namespace lrcv_receiver_test;
  Rig rig;
  // One MPEG-4 key frame of 60 bytes behind its 12-byte frame header.
  Bytes frame = {0x80 | 97, 0, 0, 60, 0x01, 0x60, 0x01, 0x20, 0, 25, 0, 0};
  const Bytes body = Fill(60, 9);
  frame.insert(frame.end(), body.begin(), body.end());
  // Three data units of 24 frame bytes, each behind its 12-byte unit header.
  std::vector<Bytes> units;
  for (u32 k = 0; k < 3; ++k) {
    Bytes u = {0, static_cast<u8>(k == 2 ? 0x80 : 0), 0, 36};
    Put32(u, 40);
    Put32(u, 0);
    u.insert(u.end(), frame.begin() + 24 * k, frame.begin() + 24 * (k + 1));
    units.push_back(u);
  }
  Bytes parity(36, 0);
  for (const Bytes& u : units) {
    for (size_t i = 0; i < u.size(); ++i) parity[i] ^= u[i];
  }
  std::vector<Pkt> ps;
  for (u32 k = 0; k < 3; ++k) {
    if (k == 1) continue;  // lost
    ps.push_back(Make(107, static_cast<u16>(500 + k), 0, Cat(FecHeader(0, k, 36, 4), units[k])));
  }
  ps.push_back(Make(107, 503, 0, Cat(FecHeader(1, 3, 36, 4), parity), true));
  rig.Feed(ps);
  ASSERT_EQ(rig.frames.size(), 1u);
  const Frame& f = rig.frames[0];
  EXPECT_EQ(f.hdr.m_byMediaType, 97);
  EXPECT_EQ(f.data, body);
  EXPECT_EQ(f.hdr.m_tVideoParam.m_bKeyFrame, 1);
  EXPECT_EQ(f.hdr.m_tVideoParam.m_wVideoWidth, 352);
  EXPECT_EQ(f.hdr.m_tVideoParam.m_wVideoHeight, 288);
  const TRcvStatistics s = rig.Stats();
  EXPECT_EQ(s.m_dwFecGroupNum, 1u);
  EXPECT_EQ(s.m_dwFecNeedRecoverNum, 1u);
  EXPECT_EQ(s.m_dwFecRecoverOkNum, 1u);
}

TEST(LrcvReceiver, AddressesBindOnceAndTheRelayIsOnePerProcess) {
  using namespace lrcv_receiver_test;
  PrintCapture log;
  Rig a, b;
  TLocalNetParam param{};
  param.m_tLocalNet.m_dwRTPAddr = 0x0100007Fu;
  param.m_tLocalNet.m_wRTPPort = 0x3930;
  param.m_tLocalNet.m_dwRTCPAddr = 0x0100007Fu;
  param.m_tLocalNet.m_wRTCPPort = 0x3931;
  param.m_dwRtcpBackAddr = 0x0200007Fu;
  param.m_wRtcpBackPort = 0x3932;
  EXPECT_EQ(a.rcv.SetNetRcvLocalParam(0, param), 0);
  EXPECT_EQ(a.rcv.SetNetRcvLocalParam(0, param), 0);
  zrt::TRcvStatus st{};
  ASSERT_EQ(a.rcv.GetStatus(&st), 0);
  EXPECT_EQ(st.m_tRcvAddr.m_tLocalNet.m_wRTPPort, 0x3930);
  EXPECT_EQ(st.m_bRcvStart, 1u);
  EXPECT_EQ(a.rcv.RemoveNetRcvLocalParam(), 0);
  ASSERT_EQ(a.rcv.GetStatus(&st), 0);
  EXPECT_EQ(st.m_tRcvAddr.m_tLocalNet.m_wRTPPort, 0);

  log.Take();
  EXPECT_EQ(a.rcv.RelayRtpStart(0x0100007Fu, 0x4000), 0);
  EXPECT_EQ(b.rcv.RelayRtpStart(0x0100007Fu, 0x4001), 0);
  EXPECT_NE(log.Take().find("Debug has Started. Please stop first!\n"), std::string::npos);
  // Datagrams still reach the intake with the relay hook in place.
  Bytes d = {0x80, 8, 0, 1, 0, 0, 0, 160, 0, 0, 0x12, 0x34};
  d.resize(172, 1);
  const TZrtNetAddr src{0x0100007Fu, 0x3930u};
  a.rcv.GetRtp()->DealData(d.data(), static_cast<s32>(d.size()), &src, TRUE);
  EXPECT_EQ(a.Stats().m_dwRcvPackNum, 1u);
  EXPECT_EQ(a.rcv.RelayRtpStop(), 0);
  EXPECT_EQ(b.rcv.RelayRtpStart(0x0100007Fu, 0x4001), 0);
  EXPECT_EQ(log.Take().find("Debug has Started"), std::string::npos);
  EXPECT_EQ(b.rcv.RelayRtpStop(), 0);
}

TEST(LrcvReceiver, IntakeRunsBesideStartStopAndQueriesOnAnotherThread) {
  using namespace lrcv_receiver_test;
  Rig rig(8192);
  std::atomic<bool> done{false};
  std::thread feeder([&] {
    const TZrtNetAddr src{0x0100007Fu, 0x3930u};
    for (u32 k = 0; k < 3000; ++k) {
      Bytes d = {0x80, 0, static_cast<u8>(k >> 8), static_cast<u8>(k), static_cast<u8>(k >> 16),
                 static_cast<u8>(k >> 8), static_cast<u8>(k), 0, 0, 0, 0x12, 0x34};
      d.resize(12 + 160, static_cast<u8>(k));
      rig.rcv.GetRtp()->DealData(d.data(), static_cast<s32>(d.size()), &src, TRUE);
    }
    done = true;
  });
  u32 rounds = 0;
  while (!done.load() || rounds < 50) {
    TRcvStatistics s{};
    rig.rcv.GetStatistics(&s);
    EXPECT_LE(s.m_dwRcvPackNum, 3000u);
    zrt::TRcvStatus st{};
    rig.rcv.GetStatus(&st);
    if (rounds % 3 == 0) rig.rcv.StopRcv();
    if (rounds % 3 == 1) rig.rcv.StartRcv();
    rig.rcv.SetReverseG7221c(rounds & 1);
    rig.rcv.DealRtcpTimer();
    ++rounds;
  }
  feeder.join();
  rig.rcv.StartRcv();
  // Frames were delivered while started, each from a whole packet.
  for (const Frame& f : rig.frames) EXPECT_EQ(f.data.size(), 160u);
}
