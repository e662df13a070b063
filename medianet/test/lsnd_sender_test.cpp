// The legacy sender CZrtNetSnd over its real RTP session: every datagram
// leaves through the session's exit into a media record's data-flow
// callback on an entry with its own packet pool, and is parsed back here.
// Frames come from ffmpeg (H.261, H.263, H.263+, MPEG-4) and x264 (H.264).

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/mnet_pool.h"
#include "core/mnet_entry.h"
#include "mncore_stream_util.h"
#include "mnet_debug_folder_fixture.h"
#include "mnet_log_capture_fixture.h"
#include "source/media/media_debug.h"
#include "source/media/mnet_media.h"
#include "source/media/zrt_impl/zrt_rtcp_session.h"
#include "source/media/zrt_impl/zrt_rtp_session.h"
#include "source/media/zrt_impl/zrt_sender.h"
#include "source/media/zrt_impl/zrt_xor_fec.h"
#include "source/packetizer/mnet_pktz_debug.h"
#include "zurtest/temp_dir.h"

namespace lsnd_sender_test {

using Bytes = std::vector<u8>;
using zrt::CZrtNetSnd;
using zrt::FRAMEHDR;

u32 Be32(const u8* p) { return (u32{p[0]} << 24) | (u32{p[1]} << 16) | (u32{p[2]} << 8) | p[3]; }
u16 Be16(const u8* p) { return static_cast<u16>((p[0] << 8) | p[1]); }
void PutWord(Bytes& b, size_t at, u32 v) { std::memcpy(b.data() + at, &v, 4); }

// One datagram as it left the session.
struct Pkt {
  u8 pt = 0;
  u8 mark = 0;
  u16 seq = 0;
  u32 ts = 0;
  u32 ssrc = 0;
  Bytes ext;  // extension words (after the 4-byte extension header)
  Bytes payload;
};

Pkt Parse(const Bytes& d) {
  Pkt p;
  EXPECT_GE(d.size(), 12u);
  if (d.size() < 12) return p;
  EXPECT_EQ(d[0] >> 6, 2);
  p.mark = d[1] >> 7;
  p.pt = d[1] & 0x7F;
  p.seq = Be16(&d[2]);
  p.ts = Be32(&d[4]);
  p.ssrc = Be32(&d[8]);
  size_t at = 12 + 4u * (d[0] & 0x0F);
  if (d[0] & 0x10) {
    const size_t words = Be16(&d[at + 2]);
    EXPECT_EQ(Be16(&d[at]), 0);
    p.ext.assign(d.begin() + static_cast<long>(at + 4), d.begin() + static_cast<long>(at + 4 + 4 * words));
    at += 4 + 4 * words;
  }
  p.payload.assign(d.begin() + static_cast<long>(at), d.end());
  return p;
}

// An entry with its own pool and a media record whose data-flow callback
// collects the datagrams; the sender's sessions send through it.
class Wire {
 public:
  Wire() {
    EXPECT_EQ(mnet_init_pkt_pool(&pool_, 2048), MNET_OK);
    std::memset(static_cast<void*>(&entry_), 0, sizeof(entry_));
    mnet_entry_init_record(&entry_);
    entry_.handle = 41;
    entry_.lock = mnet_os_rwlock_create();
    entry_.send_pkt_pool = &pool_;
    entry_.recv_pkt_pool = &pool_;
    std::memset(static_cast<void*>(&media_), 0, sizeof(media_));
    media_.entry = &entry_;
    media_.sendto_cb.func = &Wire::Take;
    media_.sendto_cb.data = this;
  }
  ~Wire() {
    mnet_os_rwlock_destroy(entry_.lock);
    mnet_destroy_pkt_pool(&pool_);
  }
  Wire(const Wire&) = delete;
  Wire& operator=(const Wire&) = delete;

  void Attach(CZrtNetSnd& snd) {
    ASSERT_EQ(snd.GetRtp()->SetNetSender(&media_), 0);
    ASSERT_EQ(snd.GetRtcp()->SetNetSender(&media_), 0);
  }
  // The RTP datagrams taken so far (RTCP left out), parsed; then forgotten.
  std::vector<Pkt> Take() {
    std::vector<Pkt> out;
    for (const Bytes& d : raw_)
      if (d.size() >= 2 && (d[1] < 200 || d[1] > 207)) out.push_back(Parse(d));
    raw_.clear();
    return out;
  }

 private:
  static s32 Take(void* ctx, mnet_pkt_t* pkt, s32) {
    auto* self = static_cast<Wire*>(ctx);
    const mnet_pkt_view_t& v = pkt->pktz.data != nullptr ? pkt->pktz : pkt->trans;
    self->raw_.emplace_back(v.data, v.data + v.datalen);
    return 0;
  }
  mnet_mem_pool_t pool_{};
  mnet_entry_t entry_{};
  mnet_media_t media_{};
  std::vector<Bytes> raw_;
};

FRAMEHDR Frame(u8 type, Bytes& bytes, BOOL32 key = 0, u16 w = 0, u16 h = 0) {
  FRAMEHDR f;
  std::memset(&f, 0, sizeof(f));
  f.m_byMediaType = type;
  f.m_pData = bytes.empty() ? nullptr : bytes.data();
  f.m_dwDataSize = static_cast<u32>(bytes.size());
  f.m_byFrameRate = 25;
  f.m_tVideoParam.m_bKeyFrame = key;
  f.m_tVideoParam.m_wVideoWidth = w;
  f.m_tVideoParam.m_wVideoHeight = h;
  return f;
}

Bytes Pattern(size_t n, u8 first) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<u8>(1 + (i * 7 + 3) % 250);
  if (n > 0) b[0] = first;
  return b;
}

// `frames` pictures of ffmpeg's test source in one elementary stream.
Bytes Ffmpeg(const char* codec, const char* format, const char* size, int frames) {
  char dir_template[] = "/tmp/lsnd_stream_XXXXXX";
  if (mkdtemp(dir_template) == nullptr) return {};
  const std::string out = std::string(dir_template) + "/s.bin";
  const std::string cmd = std::string("ffmpeg -hide_banner -loglevel error -f lavfi -i testsrc=size=") + size +
                          ":rate=25 -frames:v " + std::to_string(frames) + " -c:v " + codec + " -f " + format +
                          " -y " + out;
  Bytes b;
  if (mncore_stream_util::RunShell(cmd) == 0) b = mncore_stream_util::ReadFile(out);
  mncore_stream_util::RunShell(std::string("rm -rf ") + dir_template);
  return b;
}

// Pictures of an H.263 stream: each starts at a byte-aligned picture start
// code (22 bits 0000 0000 0000 0000 1000 00).
std::vector<Bytes> Pictures(const Bytes& s) {
  std::vector<size_t> at;
  for (size_t i = 0; i + 2 < s.size(); ++i) {
    const bool psc = s[i] == 0 && s[i + 1] == 0 && (s[i + 2] & 0xFC) == 0x80;
    if (psc) at.push_back(i);
  }
  std::vector<Bytes> out;
  for (size_t k = 0; k < at.size(); ++k)
    out.emplace_back(s.begin() + static_cast<long>(at[k]),
                     s.begin() + static_cast<long>(k + 1 < at.size() ? at[k + 1] : s.size()));
  return out;
}

// MPEG-4 frames: split before each VOP start code 00 00 01 B6 (the first
// frame keeps the stream headers in front).
std::vector<Bytes> Vops(const Bytes& s) {
  std::vector<size_t> at;
  for (size_t i = 0; i + 3 < s.size(); ++i)
    if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1 && s[i + 3] == 0xB6) at.push_back(i);
  std::vector<Bytes> out;
  for (size_t k = 0; k < at.size(); ++k)
    out.emplace_back(s.begin() + static_cast<long>(k == 0 ? 0 : at[k]),
                     s.begin() + static_cast<long>(k + 1 < at.size() ? at[k + 1] : s.size()));
  return out;
}

class LsndSender : public ::testing::Test {
 protected:
  void Make(u8 type, u32 band = 1000000, u8 rate = 25, u32 ssrc = 0x11223344) {
    ASSERT_EQ(snd_.Create(524288, band, rate, type, ssrc), 0);
    wire_.Attach(snd_);
  }
  zrt::TSndStatistics Stats() {
    zrt::TSndStatistics s{};
    snd_.GetSndStatistics(&s);
    return s;
  }
  mnettest::LogCapture log_{"lsnd_sender"};
  Wire wire_;
  CZrtNetSnd snd_;
};

// ---- set-up, band figures, timestamps -------------------------------------------------------

TEST_F(LsndSender, CreateChecksArgumentsAndSetsBandFigures) {
  CZrtNetSnd s;
  EXPECT_EQ(s.Send(static_cast<zrt::PFRAMEHDR>(nullptr), 1), ZRT_ERR_NOT_CREATED);
  EXPECT_EQ(s.Create(524288, 100, 61, 97, 0), ZRT_ERR_PARAM);
  EXPECT_EQ(s.Create(524288, 100, 30, 105, 0), ZRT_ERR_PARAM);
  EXPECT_EQ(s.Create(0, 100, 30, 97, 0), ZRT_ERR_PARAM);
  EXPECT_EQ(s.Create(524289, 100, 30, 97, 0), ZRT_ERR_PARAM);
  EXPECT_EQ(s.Create(524288, 0, 30, 97, 0), ZRT_ERR_PARAM);

  ASSERT_EQ(s.Create(524288, 1000000, 0, 97, 0), 0);
  zrt::TSndStatus st{};
  s.GetSndStatus(&st);
  EXPECT_EQ(st.m_byFrameRate, 25);  // frame rate 0 becomes 25
  EXPECT_NE(s.GetSSRC(), 0u);
  EXPECT_EQ(s.GetTimeStamp(), s.GetSSRC());  // the first timestamp is the random SSRC
  EXPECT_EQ(s.GetRtp()->GetSSRC(), s.GetSSRC());
  EXPECT_EQ(s.GetPackNumPerFrame(), 11u);       // ceil(15000 / 1434)
  EXPECT_EQ(s.GetBytesPerTwoFrames(), 15000u);  // 1.5 x band x 2 / (25 x 8)

  ASSERT_EQ(s.Create(524288, 1000000, 25, 8, 5), 0);  // audio: no raise
  EXPECT_EQ(s.GetBytesPerTwoFrames(), 10000u);
  EXPECT_EQ(s.GetSSRC(), 5u);
}

TEST_F(LsndSender, TimestampStepsFollowTypeAndSyncType) {
  struct Case {
    u8 type;
    u32 sync;
    u32 size;
    u32 step;
  };
  const Case cases[] = {{8, 1, 160, 240},  {8, 0, 160, 160}, {9, 1, 80, 576},  {18, 1, 20, 80},
                        {5, 0, 100, 136},  {5, 0, 20, 256},  {15, 0, 10, 40},  {96, 1, 100, 1152},
                        {96, 0, 100, 40},  {98, 0, 60, 640}, {103, 1, 8, 512}, {103, 0, 8, 1024},
                        {97, 0, 100, 40},  {100, 0, 4, 40}};
  for (const Case& c : cases) {
    CZrtNetSnd s;
    Wire w;
    ASSERT_EQ(s.Create(524288, 64000, 25, c.type, 1000), 0) << int(c.type);
    w.Attach(s);
    s.SetSyncType(c.sync);
    Bytes b = Pattern(c.size, 0x11);
    FRAMEHDR f = Frame(c.type, b);
    ASSERT_EQ(s.Send(&f, 1), 0) << int(c.type);
    EXPECT_EQ(s.GetTimeStamp(), 1000u + c.step) << int(c.type) << "/" << c.sync;
    const std::vector<Pkt> out = w.Take();
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out[0].ts, 1000u + c.step);
  }
  // An empty timing frame on an H.264 stream: +3600 at 25 fps, nothing sent.
  Make(106);
  Bytes none;
  FRAMEHDR f = Frame(106, none);
  const u32 before = snd_.GetTimeStamp();
  EXPECT_EQ(snd_.Send(&f, 0), 0);
  EXPECT_EQ(snd_.GetTimeStamp(), before + 3600);
  EXPECT_TRUE(wire_.Take().empty());
}

// ---- one packet ---------------------------------------------------------------------------------

TEST_F(LsndSender, OnePacketFramesAndTheByteSwap) {
  Make(8);
  Bytes big = Pattern(1451, 0x55);
  FRAMEHDR f = Frame(8, big);
  EXPECT_EQ(snd_.Send(&f, 1), ZRT_ERR_PACK_LONG);
  EXPECT_EQ(Stats().m_dwSendErrNum, 1u);
  Bytes ok = Pattern(1450, 0x55);
  f = Frame(8, ok);
  ASSERT_EQ(snd_.Send(&f, 1), 0);
  std::vector<Pkt> out = wire_.Take();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].seq, 0);  // not skipped by the refused frame
  EXPECT_EQ(out[0].payload, ok);
  EXPECT_EQ(out[0].mark, 0);
  EXPECT_EQ(out[0].pt, 8);
  EXPECT_EQ(out[0].ssrc, 0x11223344u);

  CZrtNetSnd g;
  Wire w;
  ASSERT_EQ(g.Create(524288, 64000, 25, 98, 7), 0);
  w.Attach(g);
  g.SetReverseG7221c(1);
  Bytes five = {1, 2, 3, 4, 5};
  f = Frame(98, five);
  ASSERT_EQ(g.Send(&f, 1), 0);
  out = w.Take();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].payload, (Bytes{2, 1, 4, 3, 5}));
  EXPECT_EQ(five, (Bytes{1, 2, 3, 4, 5}));  // the caller's frame is left alone

  // The active payload type replaces the frame's.
  g.SetActivePT(99);
  ASSERT_EQ(g.Send(&f, 1), 0);
  out = w.Take();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].pt, 99);
}

// ---- extended fragments -------------------------------------------------------------------------

TEST_F(LsndSender, Mpeg4FramesTravelAsExtendedFragments) {
  const std::vector<Bytes> vops = Vops(Ffmpeg("mpeg4", "m4v", "640x480", 4));
  ASSERT_GE(vops.size(), 3u);
  Make(97);
  u32 frame_no = 1;
  for (size_t v = 0; v < vops.size(); ++v) {
    Bytes frame = vops[v];
    FRAMEHDR f = Frame(97, frame, v == 0, 640, 480);
    ASSERT_EQ(snd_.Send(&f, 1), 0);
    ++frame_no;
    const std::vector<Pkt> out = wire_.Take();
    const size_t n = (frame.size() + 1433) / 1434;
    ASSERT_EQ(out.size(), n);
    Bytes joined;
    for (size_t k = 0; k < n; ++k) {
      const Pkt& p = out[k];
      const bool last = k + 1 == n;
      ASSERT_EQ(p.ext.size(), last ? 12u : 4u);
      EXPECT_EQ(p.ext[0], n);
      EXPECT_EQ(p.ext[1], k + 1);
      EXPECT_EQ(p.ext[2], v == 0 ? 1 : 0);
      EXPECT_EQ(p.mark, last ? 1 : 0);
      EXPECT_EQ(p.pt, 97);
      if (last) {
        EXPECT_EQ(p.ext[3], 25);
        EXPECT_EQ(Be32(&p.ext[4]), frame_no);
        EXPECT_EQ(Be16(&p.ext[8]), 640);
        EXPECT_EQ(Be16(&p.ext[10]), 480);
      }
      joined.insert(joined.end(), p.payload.begin(), p.payload.end());
    }
    EXPECT_EQ(joined, frame);
  }

  // 1434 bytes: one packet; 1435: two, the second carrying one byte; empty:
  // one packet with the 12-byte extension and no payload (also as an empty
  // timing frame).
  for (size_t size : {size_t{1434}, size_t{1435}, size_t{0}}) {
    Bytes b = Pattern(size, 0x22);
    FRAMEHDR f = Frame(97, b, 0, 16, 16);
    ASSERT_EQ(snd_.Send(&f, size == 0 ? 0 : 1), 0);
    const std::vector<Pkt> out = wire_.Take();
    ASSERT_EQ(out.size(), size == 1435 ? 2u : 1u);
    EXPECT_EQ(out.back().payload.size(), size == 1435 ? 1u : size);
    EXPECT_EQ(out.back().ext.size(), 12u);
  }
}

// ---- H.264 ----------------------------------------------------------------------------------------

// The NAL units a run of packets carries (single NAL unit packets and
// FU-A fragments joined again).
std::vector<Bytes> JoinH264(const std::vector<Pkt>& pkts) {
  std::vector<Bytes> units;
  for (const Pkt& p : pkts) {
    if (p.payload.empty()) {
      units.emplace_back();
      continue;
    }
    if ((p.payload[0] & 0x1F) != 28) {
      units.push_back(p.payload);
      continue;
    }
    const u8 ind = p.payload[0];
    const u8 hdr = p.payload[1];
    if (hdr & 0x80) units.push_back(Bytes{static_cast<u8>((ind & 0xE0) | (hdr & 0x1F))});
    units.back().insert(units.back().end(), p.payload.begin() + 2, p.payload.end());
  }
  return units;
}

TEST_F(LsndSender, H264StreamGoesOutAsSingleUnitsAndFuA) {
  const std::vector<Bytes> aus = mncore_stream_util::MakeH264Stream(640, 480, 6, 3);
  ASSERT_GE(aus.size(), 6u);
  Make(106);
  bool saw_fu = false;
  for (const Bytes& au : aus) {
    Bytes frame = au;
    FRAMEHDR f = Frame(106, frame);
    ASSERT_EQ(snd_.Send(&f, 1), 0);
    const std::vector<Pkt> out = wire_.Take();
    ASSERT_FALSE(out.empty());
    for (size_t k = 0; k < out.size(); ++k) {
      EXPECT_EQ(out[k].mark, k + 1 == out.size() ? 1 : 0);
      EXPECT_LE(out[k].payload.size(), 1438u);
      saw_fu = saw_fu || (out[k].payload[0] & 0x1F) == 28;
    }
    EXPECT_EQ(JoinH264(out), mncore_stream_util::SplitNalUnits(au));
  }
  EXPECT_TRUE(saw_fu);
}

TEST_F(LsndSender, H264UnitSizesAndLayouts) {
  Make(106);
  // Unit sizes around the fragment limit.
  struct SizeCase {
    size_t unit;
    u32 big;
    std::vector<size_t> payloads;
  };
  const SizeCase sizes[] = {{1437, 0, {1437}}, {1438, 0, {1438, 3}}, {1455, 1, {1455}}, {1456, 1, {1456, 3}}};
  for (const SizeCase& c : sizes) {
    snd_.SetH264BigFragment(c.big);
    Bytes frame = {0, 0, 0, 1};
    const Bytes unit = Pattern(c.unit, 0x65);
    frame.insert(frame.end(), unit.begin(), unit.end());
    FRAMEHDR f = Frame(106, frame);
    ASSERT_EQ(snd_.Send(&f, 1), 0);
    const std::vector<Pkt> out = wire_.Take();
    ASSERT_EQ(out.size(), c.payloads.size()) << c.unit;
    for (size_t k = 0; k < out.size(); ++k) EXPECT_EQ(out[k].payload.size(), c.payloads[k]) << c.unit;
    if (out.size() == 2) {
      EXPECT_EQ(out[0].payload[0], 0x7C);  // 0x65 & 0xE0 | 28
      EXPECT_EQ(out[0].payload[1], 0x85);  // S, type 5
      EXPECT_EQ(out[1].payload[1], 0x45);  // E, type 5
    }
    EXPECT_EQ(JoinH264(out), std::vector<Bytes>{unit});
  }
  snd_.SetH264BigFragment(0);

  // Two units, the first with zero bytes before the next start code.
  Bytes sc = {0, 0, 0, 1, 0x65, 0xAA, 0xBB, 0, 0, 0, 0, 0, 1, 0x41, 0xCC};
  FRAMEHDR f = Frame(106, sc);
  ASSERT_EQ(snd_.Send(&f, 1), 0);
  std::vector<Pkt> out = wire_.Take();
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].payload, (Bytes{0x65, 0xAA, 0xBB}));
  EXPECT_EQ(out[0].mark, 0);
  EXPECT_EQ(out[1].payload, (Bytes{0x41, 0xCC}));
  EXPECT_EQ(out[1].mark, 1);

  // Short table layout: lengths from byte 0, units from byte 512.
  Bytes table(512, 0);
  const Bytes u1 = Pattern(100, 0x67);
  const Bytes u2 = Pattern(2000, 0x65);
  PutWord(table, 0, 100);
  PutWord(table, 4, 2000);
  table.insert(table.end(), u1.begin(), u1.end());
  table.insert(table.end(), u2.begin(), u2.end());
  f = Frame(106, table);
  ASSERT_EQ(snd_.Send(&f, 1), 0);
  out = wire_.Take();
  EXPECT_EQ(JoinH264(out), (std::vector<Bytes>{u1, u2}));
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out.back().mark, 1);

  // A short-table frame of 511 bytes, and a table sum beyond the frame.
  Bytes small(511, 0);
  f = Frame(106, small);
  const u32 errors = Stats().m_dwSendErrNum;
  EXPECT_EQ(snd_.Send(&f, 1), ZRT_ERR_H264);
  Bytes over(600, 0);
  PutWord(over, 0, 89);
  f = Frame(106, over);
  EXPECT_EQ(snd_.Send(&f, 1), ZRT_ERR_H264);
  EXPECT_EQ(Stats().m_dwSendErrNum, errors + 2);
  EXPECT_TRUE(wire_.Take().empty());

  // HD table layout: lengths include each unit's start code; a unit without
  // one is skipped and counted, and the sequence skips one for it.
  snd_.SetH264HDFlag(1);
  Bytes hd(2048, 0);
  Bytes a = {0, 0, 0, 1};
  const Bytes ua = Pattern(50, 0x67);
  a.insert(a.end(), ua.begin(), ua.end());
  const Bytes bad = Pattern(30, 0x68);
  Bytes c = {0, 0, 0, 1};
  const Bytes uc = Pattern(40, 0x65);
  c.insert(c.end(), uc.begin(), uc.end());
  PutWord(hd, 0, static_cast<u32>(a.size()));
  PutWord(hd, 4, static_cast<u32>(bad.size()));
  PutWord(hd, 8, static_cast<u32>(c.size()));
  hd.insert(hd.end(), a.begin(), a.end());
  hd.insert(hd.end(), bad.begin(), bad.end());
  hd.insert(hd.end(), c.begin(), c.end());
  f = Frame(106, hd);
  ASSERT_EQ(snd_.Send(&f, 1), 0);
  out = wire_.Take();
  EXPECT_EQ(JoinH264(out), (std::vector<Bytes>{ua, uc}));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(static_cast<u16>(out[1].seq - out[0].seq), 2);
  EXPECT_EQ(snd_.GetSliceErrorCount(), 1u);
  // An HD table that lists 0 first sends nothing.
  Bytes empty_hd(2100, 0);
  f = Frame(106, empty_hd);
  EXPECT_EQ(snd_.Send(&f, 1), 0);
  EXPECT_TRUE(wire_.Take().empty());
  snd_.SetH264HDFlag(0);

  // More than 512 units behind start codes: nothing is sent.
  Bytes many;
  for (int i = 0; i < 514; ++i) many.insert(many.end(), {0, 0, 0, 1, 0x41, 0x9A});
  f = Frame(106, many);
  EXPECT_EQ(snd_.Send(&f, 1), 0);
  EXPECT_TRUE(wire_.Take().empty());
}

TEST_F(LsndSender, FramesOfMorePacketsThanTheQueueHoldsGoOutWhole) {
  Make(106);
  // 500 units behind start codes: more packets than the 400-unit queue.
  Bytes many;
  std::vector<Bytes> units;
  for (int i = 0; i < 500; ++i) {
    units.push_back(Pattern(20 + i % 7, 0x41));
    many.insert(many.end(), {0, 0, 0, 1});
    many.insert(many.end(), units.back().begin(), units.back().end());
  }
  FRAMEHDR f = Frame(106, many);
  ASSERT_EQ(snd_.Send(&f, 1), 0);
  std::vector<Pkt> out = wire_.Take();
  EXPECT_EQ(JoinH264(out), units);
  for (size_t k = 1; k < out.size(); ++k) ASSERT_EQ(static_cast<u16>(out[k].seq - out[k - 1].seq), 1);
  EXPECT_EQ(Stats().m_dwSendErrNum, 0u);

  // The largest frame in XOR FEC units of 404 bytes: 1298 units and their
  // parity blocks.
  CZrtNetSnd s;
  Wire w;
  ASSERT_EQ(s.Create(524288, 1000000, 25, 97, 77), 0);
  w.Attach(s);
  zrt::TFecParam p{1, 0, 0, 404, 5, 1};
  ASSERT_EQ(s.SetFecParam(&p), 0);
  Bytes big = Pattern(524288, 0x33);
  f = Frame(97, big);
  ASSERT_EQ(s.Send(&f, 1), 0);
  out = w.Take();
  const size_t units_n = (524288 + 12 + 403) / 404;
  EXPECT_EQ(out.size(), units_n + (units_n - 1) / 5);  // data units, and a parity block per full group
  zrt::TSndStatistics st{};
  s.GetSndStatistics(&st);
  EXPECT_EQ(st.m_dwSendErrNum, 0u);
}

TEST_F(LsndSender, H264RebuildAndInspection) {
  Make(106);
  const std::vector<Bytes> aus = mncore_stream_util::MakeH264Stream(352, 288, 2, 30);
  ASSERT_FALSE(aus.empty());
  Bytes frame = aus[0];
  frame.insert(frame.end(), {0, 0});  // trailing zeros are trimmed in the rebuild
  FRAMEHDR f = Frame(106, frame);
  Bytes out(frame.size());
  u32 len = 0;
  ASSERT_EQ(snd_.RebuildFecH264Pack(&f, out.data(), &len), 0);
  out.resize(len);
  EXPECT_EQ(out, aus[0]);

  zrt::TH264NalInfo info{};
  for (const Bytes& nal : mncore_stream_util::SplitNalUnits(aus[0]))
    zrt::InspectH264Nal(nal.data(), static_cast<s32>(nal.size()), &info);
  EXPECT_EQ(info.m_wWidth, 352);
  EXPECT_EQ(info.m_wHeight, 288);
  EXPECT_EQ(info.m_bSpsSeen, 1u);
  EXPECT_EQ(info.m_bPpsSeen, 1u);
  EXPECT_EQ(info.m_bKeyFrame, 1u);

  Bytes table(600, 0);
  f = Frame(106, table);
  EXPECT_EQ(snd_.RebuildFecH264Pack(&f, out.data(), &len), ZRT_ERR_H264);  // short table
}

// ---- H.261, H.263 and H.263+ ---------------------------------------------------------------------

// A frame with the encoder's H.263 list in front: the picture cut into
// pieces of at most `piece` bytes, all in `mode` with the given first
// header word.
Bytes H263Frame(const Bytes& pic, u32 mode, size_t piece, u32 word1_first, u32 word1_rest) {
  Bytes f(ZRT_H263_HEAD_AREA, 0);
  u32 n = 0;
  for (size_t pos = 0; pos < pic.size(); pos += piece, ++n) {
    const size_t len = std::min(piece, pic.size() - pos);
    const size_t e = 4 + 20 * n;
    PutWord(f, e, mode);
    PutWord(f, e + 4, pos == 0 ? word1_first : word1_rest);
    PutWord(f, e + 8, 0);
    PutWord(f, e + 12, static_cast<u32>(pos));
    PutWord(f, e + 16, static_cast<u32>(len));
  }
  PutWord(f, 0, n);
  f.insert(f.end(), pic.begin(), pic.end());
  return f;
}

TEST_F(LsndSender, H263AndH263PlusFramesFollowTheirLists) {
  const std::vector<Bytes> pics = Pictures(Ffmpeg("h263", "h263", "352x288", 3));
  ASSERT_GE(pics.size(), 3u);
  Make(34);
  for (const Bytes& pic : pics) {
    const u32 word1 = 2u << 21;  // mode A, SRC CIF
    Bytes frame = H263Frame(pic, 0, 1000, word1, word1);
    FRAMEHDR f = Frame(34, frame);
    ASSERT_EQ(snd_.Send(&f, 1), 0);
    const std::vector<Pkt> out = wire_.Take();
    ASSERT_EQ(out.size(), (pic.size() + 999) / 1000);
    Bytes joined;
    for (size_t k = 0; k < out.size(); ++k) {
      EXPECT_EQ(out[k].pt, 34);
      EXPECT_EQ(out[k].mark, k + 1 == out.size() ? 1 : 0);
      ASSERT_GE(out[k].payload.size(), 4u);
      EXPECT_EQ(Be32(out[k].payload.data()), word1);
      joined.insert(joined.end(), out[k].payload.begin() + 4, out[k].payload.end());
    }
    EXPECT_EQ(joined, pic);
  }

  // Mode B carries both words.
  Bytes frame = H263Frame(pics[0], 1, 1200, 0x12345678u & ~(0x3Fu << 24), 0);
  FRAMEHDR f = Frame(34, frame);
  ASSERT_EQ(snd_.Send(&f, 1), 0);
  std::vector<Pkt> out = wire_.Take();
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out[0].payload.size(), 8u + 1200u);

  // Overlap by one byte: the first packet (EBIT 3) carries the shared byte
  // too; the second starts with SBIT 5.
  const Bytes pic(pics[1].begin(), pics[1].begin() + static_cast<long>(std::min<size_t>(1200, pics[1].size())));
  ASSERT_GT(pic.size(), 800u);
  Bytes ov(ZRT_H263_HEAD_AREA, 0);
  PutWord(ov, 0, 2);
  PutWord(ov, 4, 0);
  PutWord(ov, 8, 3u << 24);
  PutWord(ov, 16, 0);
  PutWord(ov, 20, 501);
  PutWord(ov, 24, 0);
  PutWord(ov, 28, 5u << 27);
  PutWord(ov, 36, 500);
  PutWord(ov, 40, static_cast<u32>(pic.size() - 500));
  ov.insert(ov.end(), pic.begin(), pic.end());
  f = Frame(34, ov);
  ASSERT_EQ(snd_.Send(&f, 1), 0);
  out = wire_.Take();
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(Bytes(out[0].payload.begin() + 4, out[0].payload.end()), Bytes(pic.begin(), pic.begin() + 501));
  EXPECT_EQ(Bytes(out[1].payload.begin() + 4, out[1].payload.end()), Bytes(pic.begin() + 500, pic.end()));

  // Lists that do not fit the frame are refused, with one skipped number.
  struct Bad {
    u32 num;
    u32 last_len_delta;
    u16 code;
  };
  const Bad bads[] = {{0, 0, ZRT_ERR_H263_NUM}, {151, 0, ZRT_ERR_H263_NUM}, {1, 1, ZRT_ERR_PARAM}};
  for (const Bad& b : bads) {
    Bytes bf = H263Frame(Bytes(pic.begin(), pic.begin() + 800), 0, 1000, 0, 0);
    PutWord(bf, 0, b.num);
    PutWord(bf, 4 + 16, 800 - b.last_len_delta);
    f = Frame(34, bf);
    EXPECT_EQ(snd_.Send(&f, 1), b.code);
  }
  Bytes tiny(100, 0);
  f = Frame(34, tiny);
  EXPECT_EQ(snd_.Send(&f, 1), ZRT_ERR_PARAM);  // shorter than its header area
  Bytes ok = H263Frame(Bytes(pic.begin(), pic.begin() + 800), 0, 1000, 0, 0);
  f = Frame(34, ok);
  const u16 before = out.back().seq;
  ASSERT_EQ(snd_.Send(&f, 1), 0);
  out = wire_.Take();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(static_cast<u16>(out[0].seq - before), 5);  // four refused frames skipped four

  // H.263+: the first packet has P set and starts with the picture's two
  // zero bytes, which stay out; it goes as payload type 101.
  const std::vector<Bytes> plus = Pictures(Ffmpeg("h263p", "h263", "352x288", 2));
  ASSERT_GE(plus.size(), 1u);
  CZrtNetSnd p;
  Wire w;
  ASSERT_EQ(p.Create(524288, 1000000, 25, 101, 9), 0);
  w.Attach(p);
  Bytes pf = H263Frame(plus[0], 3, 1300, 0x0400, 0x0000);
  f = Frame(101, pf);
  ASSERT_EQ(p.Send(&f, 1), 0);
  out = w.Take();
  ASSERT_FALSE(out.empty());
  Bytes joined = {0, 0};
  for (size_t k = 0; k < out.size(); ++k) {
    EXPECT_EQ(out[k].pt, 101);
    EXPECT_EQ(Be16(out[k].payload.data()), k == 0 ? 0x0400 : 0x0000);
    joined.insert(joined.end(), out[k].payload.begin() + 2, out[k].payload.end());
  }
  EXPECT_EQ(out[0].payload.size(), 2u + 1300u - 2u);
  EXPECT_EQ(joined, plus[0]);
  // With P clear the two zero bytes are sent.
  pf = H263Frame(plus[0], 3, 1300, 0x0000, 0x0000);
  f = Frame(101, pf);
  ASSERT_EQ(p.Send(&f, 1), 0);
  out = w.Take();
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out[0].payload.size(), 2u + 1300u);
  // RR bits set: refused.
  pf = H263Frame(plus[0], 3, 1300, 0x0800, 0x0000);
  f = Frame(101, pf);
  EXPECT_EQ(p.Send(&f, 1), ZRT_ERR_H26X_LEN);
}

TEST_F(LsndSender, H261ListByteOrderIsDecidedOnce) {
  // Two frames' worth of a real H.261 stream (the sender only follows the
  // list, so where the stream is cut does not matter).
  const Bytes stream = Ffmpeg("h261", "h261", "352x288", 2);
  ASSERT_GT(stream.size(), 2000u);
  const size_t half = stream.size() / 2;
  const std::vector<Bytes> pics = {Bytes(stream.begin(), stream.begin() + static_cast<long>(half)),
                                   Bytes(stream.begin() + static_cast<long>(half), stream.end())};
  Make(31);
  auto build = [](const Bytes& pic, bool swapped) {
    Bytes f(ZRT_H261_HEAD_AREA, 0);
    u32 n = 0;
    auto put = [&](size_t at, u32 v) { PutWord(f, at, swapped ? __builtin_bswap32(v) : v); };
    for (size_t pos = 0; pos < pic.size(); pos += 1000, ++n) {
      put(4 + 12 * n, 0);
      put(8 + 12 * n, static_cast<u32>(pos));
      put(12 + 12 * n, static_cast<u32>(std::min<size_t>(1000, pic.size() - pos)));
    }
    put(0, n);
    f.insert(f.end(), pic.begin(), pic.end());
    return f;
  };
  // The first frame's list is byte-swapped: the sender switches to it.
  Bytes frame = build(pics[0], true);
  FRAMEHDR f = Frame(31, frame);
  ASSERT_EQ(snd_.Send(&f, 1), 0);
  std::vector<Pkt> out = wire_.Take();
  ASSERT_EQ(out.size(), (pics[0].size() + 999) / 1000);
  Bytes joined;
  for (const Pkt& p : out) {
    EXPECT_EQ(p.pt, 31);
    joined.insert(joined.end(), p.payload.begin() + 4, p.payload.end());
  }
  EXPECT_EQ(joined, pics[0]);
  // A later frame in host order now reads as a huge count.
  frame = build(pics[1], false);
  f = Frame(31, frame);
  const u32 errors = Stats().m_dwSendErrNum;
  EXPECT_EQ(snd_.Send(&f, 1), ZRT_ERR_H261_NUM);
  EXPECT_EQ(Stats().m_dwSendErrNum, errors + 2);
}

// ---- XOR FEC ----------------------------------------------------------------------------------------

// The data units and parity blocks of FEC packets.
struct FecPkt {
  legacy_fec_header_t h{};
  Bytes body;  // after the 8-byte FEC header
  u8 mark = 0;
  u32 ts = 0;
};
std::vector<FecPkt> FecOf(const std::vector<Pkt>& pkts) {
  std::vector<FecPkt> out;
  for (const Pkt& p : pkts) {
    EXPECT_EQ(p.pt, 107);
    FecPkt f;
    EXPECT_TRUE(legacy_parse_fec_header(&f.h, p.payload.data(), static_cast<s32>(p.payload.size())));
    f.body.assign(p.payload.begin() + 8, p.payload.end());
    f.mark = p.mark;
    f.ts = p.ts;
    out.push_back(f);
  }
  return out;
}

TEST_F(LsndSender, XorFecGroupsOfAnMpeg4Frame) {
  const std::vector<Bytes> vops = Vops(Ffmpeg("mpeg4", "m4v", "704x576", 2));
  ASSERT_FALSE(vops.empty());
  Bytes frame = vops[0];
  while (frame.size() < 20000) frame.insert(frame.end(), vops[0].begin(), vops[0].end());
  frame.resize(20000);
  Make(97);
  ASSERT_EQ(snd_.EnableFEC(1), 0);
  zrt::TSndStatus st{};
  snd_.GetSndStatus(&st);
  EXPECT_EQ(st.m_byFecMode, 2);
  EXPECT_EQ(st.m_dwFecDataNum, 15u);
  EXPECT_EQ(st.m_dwFecCrcNum, 3u);
  EXPECT_EQ(st.m_dwFecPackLen, 988u);

  FRAMEHDR f = Frame(97, frame, 1, 704, 576);
  ASSERT_EQ(snd_.Send(&f, 1), 0);
  // 21 units (20 of 988 bytes, the last of 252): the first group of 15 left
  // when the 16th unit came, the other six wait for the next frame.
  std::vector<FecPkt> out = FecOf(wire_.Take());
  ASSERT_EQ(out.size(), 18u);
  const u32 k = 5;
  std::vector<Bytes> units(15);
  for (u32 a = 0; a < 15; ++a) {
    EXPECT_EQ(out[a].h.parity, 0u);
    EXPECT_EQ(out[a].h.position, a);
    EXPECT_EQ(out[a].h.group_size, 18u);
    EXPECT_EQ(out[a].h.fec_mode, 2u);
    EXPECT_EQ(out[a].h.data_len, 1000u);
    EXPECT_EQ(out[a].mark, 0);
    const u32 orig = (a == 0 || a == 14) ? a : a / 3 + (a % 3) * k;
    units[orig] = out[a].body;
  }
  Bytes joined;
  for (u32 i = 0; i < 15; ++i) {
    ASSERT_EQ(units[i].size(), 1000u);
    legacy_fec_unit_header_t uh{};
    ASSERT_TRUE(legacy_parse_fec_unit_header(&uh, units[i].data(), 12));
    EXPECT_EQ(uh.length, 1000u);
    EXPECT_EQ(uh.last_unit, 0u);
    joined.insert(joined.end(), units[i].begin() + 12, units[i].end());
  }
  legacy_fec_frame_header_t fh{};
  ASSERT_TRUE(legacy_parse_fec_frame_header(&fh, joined.data(), 12));
  EXPECT_EQ(fh.key_frame, 1u);
  EXPECT_EQ(fh.payload_type, 97u);
  EXPECT_EQ(fh.data_size, 20000u);
  EXPECT_EQ(fh.width, 704);
  EXPECT_EQ(fh.height, 576);
  EXPECT_EQ(fh.frame_rate, 25);
  EXPECT_EQ(Bytes(joined.begin() + 12, joined.end()), Bytes(frame.begin(), frame.begin() + 15 * 988 - 12));
  // Each parity block is the XOR of one third of the units, in their
  // original order.
  for (u32 g = 0; g < 3; ++g) {
    const FecPkt& p = out[15 + g];
    EXPECT_EQ(p.h.parity, 1u);
    EXPECT_EQ(p.h.position, 15u + g);
    EXPECT_EQ(p.h.group_size, 18u);
    EXPECT_EQ(p.mark, g == 2 ? 1 : 0);
    Bytes x(1000, 0);
    for (u32 i = g * k; i < g * k + k; ++i)
      for (size_t b = 0; b < 1000; ++b) x[b] ^= units[i][b];
    EXPECT_EQ(p.body, x) << g;
  }
  const u32 ts0 = out[0].ts;
  EXPECT_EQ(out[17].ts, ts0);

  // Nine more one-unit frames complete the second group (6 + 9 units), which
  // leaves when the tenth arrives, with the group counter 40 further on.
  Bytes small = Pattern(100, 0x31);
  for (int i = 0; i < 9; ++i) {
    f = Frame(97, small);
    ASSERT_EQ(snd_.Send(&f, 1), 0);
    EXPECT_TRUE(wire_.Take().empty());
  }
  f = Frame(97, small);
  ASSERT_EQ(snd_.Send(&f, 1), 0);
  out = FecOf(wire_.Take());
  ASSERT_EQ(out.size(), 18u);
  EXPECT_EQ(out[0].ts, ts0 + 40);
  // Its last unit of frame one (original index 5) carries 252 bytes and the
  // end-of-frame bit.
  bool found = false;
  for (u32 a = 0; a < 15; ++a) {
    legacy_fec_unit_header_t uh{};
    legacy_parse_fec_unit_header(&uh, out[a].body.data(), 12);
    if (uh.length == 252 + 12) {
      EXPECT_EQ(uh.last_unit, 1u);
      found = true;
    }
  }
  EXPECT_TRUE(found);

  // An empty frame sends nothing.
  Bytes none;
  f = Frame(97, none);
  ASSERT_EQ(snd_.Send(&f, 1), 0);
  EXPECT_TRUE(wire_.Take().empty());
}

TEST_F(LsndSender, XorFecIntraFrameCutsWholeGroups) {
  Bytes frame = Pattern(20000, 0x00);
  Make(97);
  zrt::TFecParam p{1, 1, 2, 988, 15, 3};
  ASSERT_EQ(snd_.SetFecParam(&p), 0);
  FRAMEHDR f = Frame(97, frame);
  ASSERT_EQ(snd_.Send(&f, 1), 0);
  std::vector<FecPkt> out = FecOf(wire_.Take());
  ASSERT_EQ(out.size(), 18u);  // 30 units of 668 (the last 640): the first group
  EXPECT_EQ(out[0].h.data_len, 680u);
  Bytes tiny = Pattern(10, 0x42);
  f = Frame(97, tiny);
  ASSERT_EQ(snd_.Send(&f, 1), 0);
  out = FecOf(wire_.Take());
  ASSERT_EQ(out.size(), 18u);  // the second group left with the next frame
  EXPECT_EQ(out[14].h.data_len, 640u + 12u);

  // A frame too small to fill 15 units still goes out whole: the trailing
  // units are empty.
  ASSERT_EQ(snd_.Send(&f, 1), 0);
  out = FecOf(wire_.Take());
  ASSERT_EQ(out.size(), 18u);
  u32 carried = 0;
  for (u32 a = 0; a < 15; ++a) carried += out[a].h.data_len - 12;
  EXPECT_EQ(carried, 22u);  // the 12-byte frame header and 10 bytes
}

TEST_F(LsndSender, XorFecSettingsAndModeZero) {
  Make(97);
  ASSERT_EQ(snd_.SetFecMode(2), 0);
  ASSERT_EQ(snd_.SetFecXY(7, 1), 0);
  zrt::TSndStatus st{};
  snd_.GetSndStatus(&st);
  EXPECT_EQ(st.m_dwFecDataNum, 6u);
  EXPECT_EQ(st.m_dwFecCrcNum, 3u);
  EXPECT_EQ(snd_.SetFecXY(21, 1), ZRT_ERR_FEC_PARAM);
  EXPECT_EQ(snd_.SetFecMode(4), ZRT_ERR_FEC_MODE);
  EXPECT_EQ(snd_.SetFecPackLen(20), ZRT_ERR_PARAM);
  EXPECT_EQ(snd_.SetFecPackLen(1389), ZRT_ERR_PARAM);
  zrt::TFecParam bad{1, 0, 1, 988, 5, 1};
  EXPECT_EQ(snd_.SetFecParam(&bad), ZRT_ERR_FEC_PARAM);

  // Mode 0, groups of 5 with one parity block: units leave at once.
  zrt::TFecParam p{1, 0, 0, 401, 5, 1};
  ASSERT_EQ(snd_.SetFecParam(&p), 0);
  snd_.GetSndStatus(&st);
  EXPECT_EQ(st.m_dwFecPackLen, 404u);
  EXPECT_EQ(snd_.SetFecParam(&p), ZRT_ERR_FEC_PARAM);  // same state again
  Bytes frame = Pattern(2000, 0x10);
  FRAMEHDR f = Frame(97, frame);
  ASSERT_EQ(snd_.Send(&f, 1), 0);
  std::vector<FecPkt> out = FecOf(wire_.Take());
  ASSERT_EQ(out.size(), 5u);  // 2012 bytes in 5 units; the group waits
  Bytes x(416, 0);
  for (const FecPkt& u : out) {
    Bytes b = u.body;
    b.resize(416, 0);
    for (size_t i = 0; i < 416; ++i) x[i] ^= b[i];
  }
  ASSERT_EQ(snd_.Send(&f, 1), 0);
  out = FecOf(wire_.Take());
  ASSERT_EQ(out.size(), 6u);  // the parity block, then the next frame's units
  EXPECT_EQ(out[0].h.parity, 1u);
  EXPECT_EQ(out[0].h.position, 5u);
  EXPECT_EQ(out[0].mark, 1);
  EXPECT_EQ(out[0].body, x);

  zrt::TFecParam off{0, 0, 0, 0, 0, 0};
  ASSERT_EQ(snd_.SetFecParam(&off), 0);
  ASSERT_EQ(snd_.Send(&f, 1), 0);
  EXPECT_EQ(wire_.Take().size(), 2u);  // back to extended fragments
}

// ---- repeat send, redundancy, relayed packets ---------------------------------------------------

TEST_F(LsndSender, RepeatSendBufferSizes) {
  Make(8);
  ASSERT_EQ(snd_.ResetRSFlag(0, 0), 0);
  zrt::TAdvancedSndInfo info{};
  snd_.GetAdvancedSndInfo(info);
  EXPECT_EQ(info.m_bRepeatSend, 1u);
  EXPECT_EQ(info.m_wBufTimeSpan, 1520);
  EXPECT_EQ(info.m_dwRLBUnitNum, 76u);
  EXPECT_GE(snd_.GetRtp()->GetResendSlots(), 76);

  CZrtNetSnd v;
  ASSERT_EQ(v.Create(524288, 100000000, 60, 97, 3), 0);
  EXPECT_EQ(v.GetPackNumPerFrame(), 400u);
  EXPECT_EQ(v.GetBytesPerTwoFrames(), 582400u);
  ASSERT_EQ(v.ResetRSFlag(2800, 1), 0);
  v.GetAdvancedSndInfo(info);
  EXPECT_EQ(info.m_dwRLBUnitNum, 2048u);
  EXPECT_EQ(info.m_wBufTimeSpan, 2800);

  EXPECT_EQ(v.SetRedundantSend(-1, 5), ZRT_ERR_PARAM);
  ASSERT_EQ(v.SetRedundantSend(1, 5), 0);
  v.GetAdvancedSndInfo(info);
  EXPECT_EQ(info.m_dwRedundantCount, 1u);
  EXPECT_EQ(info.m_dwRedundantDistance, 5u);
}

std::vector<u32>& Rates() {
  static std::vector<u32> rates;
  return rates;
}
void RecordRate(void*, u32 rate) { Rates().push_back(rate); }

// A report block about `ssrc` whose round trip comes out as `rt_ms` at
// `now` (16.16 seconds; the 256 the sender adds is taken off here).
zrt::TZrtReportBlock Block(u32 ssrc, u32 fraction, u32 rt_ms, u32 now) {
  zrt::TZrtReportBlock b{};
  b.m_dwSSRC = ssrc;
  b.m_dwLost = fraction << 24 | 3u;
  b.m_dwDLSR = 0x10000u;  // one second held by the peer
  const u32 d = static_cast<u32>((static_cast<u64>(rt_ms) << 16) / 1000) + 1;
  b.m_dwLSR = now - b.m_dwDLSR - d + 256u;
  return b;
}

TEST_F(LsndSender, RsFecSenderFollowsReceiverReports) {
  Make(97);
  EXPECT_EQ(snd_.RsFecSndStart(nullptr, &RecordRate, 2), ZRT_ERR_RSFEC);  // data number below 3
  ASSERT_EQ(snd_.RsFecSndStart(nullptr, &RecordRate, 10), 0);
  CRsSndFec* rs = snd_.GetRtp()->m_pCRsSndFec;
  ASSERT_NE(rs, nullptr);
  EXPECT_EQ(rs->m_bActive, 1u);
  EXPECT_EQ(rs->m_dwInitBand, 125000u);
  rs->dwRcvBand = 50000;
  Rates().clear();
  const u32 now = 0x12345678u;

  // A block about another stream changes nothing.
  zrt::TZrtReportBlock b = Block(0x999u, 20, 300, now);
  snd_.RsDealReportBlock(&b, now);
  EXPECT_TRUE(Rates().empty());
  // Loss with a round trip of 300 ms: the band is limited, the rate 0.
  b = Block(0x11223344u, 20, 300, now);
  snd_.RsDealReportBlock(&b, now);
  ASSERT_EQ(Rates().size(), 1u);
  EXPECT_EQ(Rates()[0], 0u);
  EXPECT_EQ(rs->m_bBandLimited, 1u);
  EXPECT_EQ(rs->m_dwSavedBand, 50000u);
  // Further bad reports while limited change nothing.
  snd_.RsDealReportBlock(&b, now);
  EXPECT_EQ(Rates().size(), 1u);
  // A clean report with 50 ms restores 0.9 x 8 x (saved x n / (n + 2)).
  b = Block(0x11223344u, 0, 50, now);
  snd_.RsDealReportBlock(&b, now);
  ASSERT_GE(Rates().size(), 2u);
  EXPECT_EQ(Rates()[1], static_cast<u32>(0.9 * 8.0 * (50000u * 10u / 12u)));
  EXPECT_EQ(rs->m_bBandLimited, 0u);
  EXPECT_EQ(rs->m_dwDecreaseBand, 75000u);

  // Band figures over five seconds.
  rs->m_dwRealBytes += 50000;
  rs->m_dwRepeatBytes += 5000;
  const u32* band = zrt::RsUpdateBand(rs, 5);
  EXPECT_EQ(band[0], 10000u);
  EXPECT_EQ(band[2], 1000u);
  EXPECT_EQ(zrt::RsUpdateBand(rs, 5)[0], 0u);

  ASSERT_EQ(snd_.RsFecSndStop(), 0);
  EXPECT_EQ(rs->m_bActive, 0u);
  Rates().clear();
  b = Block(0x11223344u, 20, 300, now);
  snd_.RsDealReportBlock(&b, now);
  EXPECT_TRUE(Rates().empty());
}

TEST_F(LsndSender, RelayedPacketsKeepOrSkipNumbers) {
  Make(8);
  Bytes payload = Pattern(160, 0x7E);
  zrt::TRtpPack pack{};
  pack.m_byPayload = 8;
  pack.m_dwTimeStamp = 777;
  pack.m_pPackData = payload.data();
  pack.m_nRealSize = 160;
  pack.m_wSequence = 1;
  ASSERT_EQ(snd_.Send(&pack, 0, 1), 0);  // follows the last relayed (0): no skip
  pack.m_wSequence = 9;
  ASSERT_EQ(snd_.Send(&pack, 0, 1), 0);  // a jump: the session skips one
  pack.m_wSequence = 500;
  pack.m_dwSSRC = 0xABCDu;
  ASSERT_EQ(snd_.Send(&pack, 1, 1), 0);  // its own numbers
  EXPECT_EQ(snd_.Send(&pack, 0, 0), 0);  // not a real packet: nothing
  const std::vector<Pkt> out = wire_.Take();
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].seq, 0);
  EXPECT_EQ(out[1].seq, 2);
  EXPECT_EQ(out[2].seq, 500);
  EXPECT_EQ(out[2].ssrc, 0xABCDu);
  EXPECT_EQ(out[0].payload, payload);
  EXPECT_EQ(Stats().m_dwPackSendNum, 3u);
}

// ---- debug dump ------------------------------------------------------------------------------------

std::string DumpName(const CZrtNetSnd* snd, const char* ext) {
  char name[64];
  std::snprintf(name, sizeof(name), "snd_%lx-97.%s", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(snd)), ext);
  return name;
}

TEST_F(LsndSender, FrameDumpOnlyInDebugModeUnderTheDebugFolder) {
  mnettest::DebugFolder rig("lsnd_dump");
  Make(97);
  mnet_debug_lock();
  EXPECT_NE(snd_.SaveSndData(2), 0);  // debug mode off: no file
  rig.Unlock();
  ASSERT_TRUE(mnet_debug_unlocked());
  ASSERT_EQ(snd_.SaveSndData(2), 0);
  Bytes delta = Pattern(300, 0x01);
  Bytes key = Pattern(500, 0x02);
  FRAMEHDR f = Frame(97, delta);
  ASSERT_EQ(snd_.Send(&f, 1), 0);  // the dump starts at the first key frame
  f = Frame(97, key, 1);
  ASSERT_EQ(snd_.Send(&f, 1), 0);
  f = Frame(97, delta);
  ASSERT_EQ(snd_.Send(&f, 1), 0);
  f = Frame(97, key, 1);
  ASSERT_EQ(snd_.Send(&f, 1), 0);  // after two frames the dump is over
  const Bytes vid = mncore_stream_util::ReadFile(rig.debug() + "/" + DumpName(&snd_, "vid"));
  Bytes want = key;
  want.insert(want.end(), delta.begin(), delta.end());
  EXPECT_EQ(vid, want);
  // Only this user may read them, and nothing lands beside the debug folder.
  for (const char* ext : {"vid", "len"}) {
    struct stat st{};
    ASSERT_EQ(::lstat((rig.debug() + "/" + DumpName(&snd_, ext)).c_str(), &st), 0) << ext;
    EXPECT_EQ(st.st_mode & 0777, 0600u) << ext;
    EXPECT_NE(::access((rig.config() + "/" + DumpName(&snd_, ext)).c_str(), F_OK), 0) << ext;
  }
}

// A link placed where a dump goes is neither followed nor replaced: the
// dump is refused and what the link points at keeps its bytes.
TEST_F(LsndSender, FrameDumpNeverWritesThroughALink) {
  mnettest::DebugFolder rig("lsnd_dump");
  Make(97);
  rig.Unlock();
  ASSERT_TRUE(mnet_debug_unlocked());
  std::filesystem::create_directories(rig.debug());
  const std::string victim = rig.base() + "/victim";
  {
    FILE* v = std::fopen(victim.c_str(), "wb");
    ASSERT_NE(v, nullptr);
    std::fputs("keep", v);
    std::fclose(v);
  }
  Bytes key = Pattern(300, 0x02);
  for (const char* ext : {"vid", "len"}) {
    SCOPED_TRACE(ext);
    // Links in the debug folder and in the folder above it.
    const std::string at = rig.debug() + "/" + DumpName(&snd_, ext);
    const std::string above = rig.config() + "/" + DumpName(&snd_, ext);
    ASSERT_EQ(::symlink(victim.c_str(), at.c_str()), 0);
    ASSERT_EQ(::symlink(victim.c_str(), above.c_str()), 0);
    EXPECT_NE(snd_.SaveSndData(2), 0);
    FRAMEHDR f = Frame(97, key, 1);
    ASSERT_EQ(snd_.Send(&f, 1), 0);
    EXPECT_EQ(mncore_stream_util::ReadFile(victim), (Bytes{'k', 'e', 'e', 'p'}));
    struct stat st{};
    ASSERT_EQ(::lstat(at.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(::unlink(at.c_str()), 0);
    ASSERT_EQ(::unlink(above.c_str()), 0);
  }
}

}  // namespace lsnd_sender_test
