// The legacy receiver's FEC path: the intake check, the group repair and
// the FEC receive buffer that orders the inner packets and delivers the
// frames, driven with payload-107 groups built the way the sender builds
// them (frame header, units, XOR parity).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "source/common/mnet_bits.h"
#include "source/media/zrt_impl/zrt_fec_buf.h"
#include "source/media/zrt_impl/zrt_fec_repair.h"
#include "source/media/zrt_impl/zrt_xor_fec.h"

namespace lfec_fec_buf_test {

using Bytes = std::vector<u8>;

Bytes Random(size_t n, u32 seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (u8& v : b) v = static_cast<u8>(rng());
  return b;
}

// The FEC frame: 12-byte frame header, then the data.
Bytes FecFrame(u8 pt, bool key, u16 width, u16 height, u8 rate, const Bytes& data) {
  legacy_fec_frame_header_t h{};
  h.key_frame = key ? 1 : 0;
  h.payload_type = pt;
  h.data_size = static_cast<u32>(data.size());
  h.width = width;
  h.height = height;
  h.frame_rate = rate;
  Bytes out(12);
  legacy_build_fec_frame_header(out.data(), &h);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

// Inner packets (12-byte unit header + bytes) cut from a FEC frame.
std::vector<Bytes> Units(const Bytes& frame, size_t chunk, u32 ts) {
  std::vector<Bytes> units;
  for (size_t at = 0; at < frame.size(); at += chunk) {
    const size_t n = std::min(chunk, frame.size() - at);
    legacy_fec_unit_header_t uh{};
    uh.length = static_cast<u16>(n + 12);
    uh.last_unit = at + n == frame.size() ? 1 : 0;
    uh.timestamp = ts;
    Bytes u(12);
    legacy_build_fec_unit_header(uh, 0, u.data());
    u.insert(u.end(), frame.begin() + static_cast<long>(at), frame.begin() + static_cast<long>(at + n));
    units.push_back(u);
  }
  return units;
}

// Payload-107 packets of one group (data units in sending order, then
// parity), as the sender's FEC mode puts them on the wire.
std::vector<Bytes> Group107(const std::vector<Bytes>& units, u32 mode) {
  TFecGroup g{};
  std::vector<Bytes> bufs(ZRT_FEC_ENTRIES, Bytes(ZRT_FEC_ENTRY_BUF, 0));
  for (u32 i = 0; i < ZRT_FEC_ENTRIES; ++i) zrt_fec_unit_attach(&g.atUnit[i], bufs[i].data());
  const u32 num = static_cast<u32>(units.size());
  const u32 parity = mode == 2 ? 3 : 1;
  u32 len = 0;
  for (const Bytes& u : units) len = std::max<u32>(len, static_cast<u32>(u.size()));
  len = (len + 3) & ~3u;
  for (u32 i = 0; i < num; ++i) {
    TFecUnit& e = g.atUnit[i];
    std::memcpy(e.pbyPayload, units[i].data(), units[i].size());
    e.tHdr.header_len = 8;
    e.tHdr.version = 1;
    e.tHdr.fec_mode = mode;
    e.tHdr.data_len = static_cast<u32>(units[i].size());
    e.tHdr.group_size = num + parity;
  }
  for (u32 j = 0; j < parity; ++j) g.atUnit[20 + j].tHdr.group_size = num + parity;
  EXPECT_EQ(sender_fec_calc(&g, 1, mode, num, len), 0);
  std::vector<Bytes> out;
  for (u32 i = 0; i < num + parity; ++i) {
    TFecUnit& e = g.atUnit[i < num ? i : 20 + (i - num)];
    e.tHdr.position = i;
    e.tHdr.group_size = num + parity;
    Bytes p(8);
    legacy_build_fec_header(p.data(), &e.tHdr);
    p.insert(p.end(), e.pbyPayload, e.pbyPayload + e.tHdr.data_len);
    out.push_back(p);
  }
  return out;
}

struct Frames {
  std::vector<zrt::FRAMEHDR> hdrs;
  std::vector<Bytes> data;
  std::vector<std::pair<s32, s32>> saved;
  static void OnFrame(zrt::FRAMEHDR* f, void* ctx) {
    auto* self = static_cast<Frames*>(ctx);
    self->hdrs.push_back(*f);
    self->data.emplace_back(f->m_pData, f->m_pData + f->m_dwDataSize);
  }
  static void OnSave(zrt::FRAMEHDR*, s32 first, s32 last, void* ctx) {
    static_cast<Frames*>(ctx)->saved.emplace_back(first, last);
  }
};

struct Buf {
  Frames frames;
  u32 frame_id = 0;
  CZrtFecBuf buf;
  explicit Buf(bool hd = false) {
    TZrtFecBufCfg cfg;
    cfg.dwMaxFrameSize = 65536;
    cfg.bHDFlag = hd;
    cfg.pfnFrame = &Frames::OnFrame;
    cfg.pfnSave = &Frames::OnSave;
    cfg.pContext = &frames;
    cfg.pdwFrameID = &frame_id;
    EXPECT_EQ(buf.Create(cfg), 0);
    buf.SetStarted(1);
    buf.SetSSRC(0xABCD);
  }
  void Deal(const Bytes& pack, u16 seq, bool mark) {
    TFecDealRec r{};
    r.pbyPack = pack.data();
    r.wLen = static_cast<u16>(pack.size());
    r.wSeq = seq;
    r.wMark = mark ? 1 : 0;
    r.wOrgSeq = seq;
    buf.FecDealPacket(&r);
  }
};

// An inner packet: 12 header bytes and the given payload.
Bytes Inner(const Bytes& payload) {
  Bytes p(12, 0);
  p.insert(p.end(), payload.begin(), payload.end());
  return p;
}

TEST(LfecFecBuf, ThreePacketsGiveOneFrameAndAWrongLengthNone) {
  for (size_t extra : {0u, 1u}) {
    Buf b;
    const Bytes data = Random(3000 + extra, 5);
    const Bytes frame = FecFrame(97, true, 352, 288, 25, Bytes(data.begin(), data.begin() + 3000));
    Bytes gathered = frame;
    if (extra) gathered.push_back(0x5A);  // 3013 bytes gathered
    b.Deal(Inner(Bytes(gathered.begin(), gathered.begin() + 1000)), 10, false);
    b.Deal(Inner(Bytes(gathered.begin() + 1000, gathered.begin() + 2000)), 11, false);
    b.Deal(Inner(Bytes(gathered.begin() + 2000, gathered.end())), 12, true);
    if (extra == 0) {
      ASSERT_EQ(b.frames.hdrs.size(), 1u);
      const zrt::FRAMEHDR& f = b.frames.hdrs[0];
      EXPECT_EQ(f.m_dwDataSize, 3000u);
      EXPECT_EQ(b.frames.data[0], Bytes(data.begin(), data.begin() + 3000));
      EXPECT_EQ(f.m_dwTimeStamp, 40u);
      EXPECT_EQ(f.m_byMediaType, 97);
      EXPECT_EQ(f.m_tVideoParam.m_bKeyFrame, 1);
      EXPECT_EQ(f.m_tVideoParam.m_wVideoWidth, 352);
      EXPECT_EQ(f.m_tVideoParam.m_wVideoHeight, 288);
      EXPECT_EQ(f.m_byFrameRate, 25);
      EXPECT_EQ(f.m_dwSSRC, 0xABCDu);
      EXPECT_EQ(f.m_dwFrameID, 1u);
      EXPECT_EQ(b.frames.saved, (std::vector<std::pair<s32, s32>>{{10, 12}}));
    } else {
      EXPECT_TRUE(b.frames.hdrs.empty());
      EXPECT_EQ(b.frame_id, 1u);  // the id still advances
    }
    EXPECT_EQ(b.buf.FreeBlocks(), 256u);
  }
}

TEST(LfecFecBuf, AFarPacketStartsOverAndALostFirstPacketIsForcedOut) {
  Buf b;
  const Bytes f1 = FecFrame(34, false, 176, 144, 15, Random(500, 1));
  b.Deal(Inner(Bytes(f1.begin(), f1.begin() + 100)), 1000, false);
  // 300 ahead: the buffer empties and starts again from this packet.
  const Bytes f2 = FecFrame(34, false, 176, 144, 15, Random(80, 2));
  b.Deal(Inner(f2), 1300, true);
  ASSERT_EQ(b.frames.data.size(), 1u);
  EXPECT_EQ(b.frames.data[0], Bytes(f2.begin() + 12, f2.end()));
  EXPECT_EQ(b.frame_id, 2u);  // the reset and the frame

  // A frame whose first packet never arrives waits...
  const Bytes f3 = FecFrame(34, false, 176, 144, 15, Random(300, 3));
  b.Deal(Inner(Bytes(f3.begin() + 100, f3.end())), 1302, true);  // 1301 lost
  EXPECT_EQ(b.frames.data.size(), 1u);
  for (u16 s = 1303; s < 1400; ++s) b.Deal(Inner(Random(20, s)), s, false);
  EXPECT_EQ(b.frames.data.size(), 1u);
  EXPECT_EQ(b.buf.DropPackNum(), 0u);
  // ...until a packet lands more than 192 slots ahead: it leaves counted.
  b.Deal(Inner(Random(20, 9)), 1301 + 193, false);
  EXPECT_EQ(b.frames.data.size(), 1u);
  EXPECT_EQ(b.buf.DropPackNum(), 1u);
}

TEST(LfecFecBuf, HdH264FramesBecomeANaluTable) {
  Buf b(true);
  const Bytes sps = {0, 0, 0, 1, 0x67, 1, 2, 3, 4, 5};          // 10 -> 12
  const Bytes pps = {0, 0, 0, 1, 0x68, 9, 9, 0, 0, 1, 7, 7};    // 3-byte start code does not cut: 12
  const Bytes idr = {0, 0, 0, 1, 0x65, 8, 8, 8, 8, 8, 8, 8, 8}; // 13 -> 16
  Bytes data = sps;
  data.insert(data.end(), pps.begin(), pps.end());
  data.insert(data.end(), idr.begin(), idr.end());
  b.Deal(Inner(FecFrame(106, true, 1280, 720, 30, data)), 7, true);
  ASSERT_EQ(b.frames.data.size(), 1u);
  const Bytes& out = b.frames.data[0];
  ASSERT_EQ(out.size(), 2048u + 12 + 12 + 16);
  u32 lens[4];
  std::memcpy(lens, out.data(), sizeof lens);
  EXPECT_EQ(lens[0], 12u);
  EXPECT_EQ(lens[1], 12u);
  EXPECT_EQ(lens[2], 16u);
  EXPECT_EQ(lens[3], 0u);
  Bytes want = sps;
  want.insert(want.end(), {0, 0});
  want.insert(want.end(), pps.begin(), pps.end());
  want.insert(want.end(), idr.begin(), idr.end());
  want.insert(want.end(), {0, 0, 0});
  EXPECT_EQ(Bytes(out.begin() + 2048, out.end()), want);
  // Without a leading 4-byte start code nothing is delivered.
  b.Deal(Inner(FecFrame(106, true, 1280, 720, 30, Bytes{0, 0, 1, 0x65, 1})), 8, true);
  EXPECT_EQ(b.frames.data.size(), 1u);
  // 512 units or more: not delivered either.
  Bytes many;
  for (int i = 0; i < 512; ++i) many.insert(many.end(), {0, 0, 0, 1, 0x41});
  b.Deal(Inner(FecFrame(106, false, 1280, 720, 30, Bytes(many.begin(), many.begin() + 1000))), 9, false);
  b.Deal(Inner(Bytes(many.begin() + 1000, many.end())), 10, true);
  EXPECT_EQ(b.frames.data.size(), 1u);
}

TEST(LfecFecCheck, IntakeRules) {
  auto payload = [](u32 version, u32 mode, u32 pos, u32 size, u32 res) {
    legacy_fec_header_t h{};
    h.header_len = 8;
    h.version = version;
    h.fec_mode = mode;
    h.position = pos;
    h.group_size = size;
    h.reserved4 = res;
    Bytes p(8);
    legacy_build_fec_header(p.data(), &h);
    p.resize(100, 0);
    return p;
  };
  struct Case {
    Bytes p;
    s32 real;
    BOOL32 want;
  };
  const Case cases[] = {
      {payload(1, 0, 2, 6, 0), 100, 1},  {payload(1, 0, 2, 6, 0), 1409, 0}, {payload(2, 0, 2, 6, 0), 100, 0},
      {payload(1, 4, 2, 6, 0), 100, 0},  {payload(1, 3, 6, 6, 0), 100, 1},  {payload(1, 0, 7, 6, 0), 100, 0},
      {payload(1, 0, 2, 6, 1), 100, 0},  {Bytes(4, 0), 4, 0},
  };
  for (const Case& c : cases) {
    s32 span = 3;
    EXPECT_EQ(CheckFec(c.p.data(), c.real, &span, 0), c.want);
    EXPECT_EQ(span, c.want ? 12 : 3);
  }
  s32 span = 20;
  EXPECT_TRUE(CheckFec(payload(1, 0, 0, 6, 0).data(), 100, &span, 0));
  EXPECT_EQ(span, 20);
  EXPECT_FALSE(CheckFec(nullptr, 100, &span, 0));
}

// Slots of one group as the receive packet buffer holds them.
std::vector<TFecRepairSlot> Slots(const std::vector<Bytes>& packets, u16 first_seq, const std::vector<u32>& lost) {
  std::vector<TFecRepairSlot> slots;
  for (u32 i = 0; i < packets.size(); ++i) {
    TFecRepairSlot s{};
    s.wSeq = static_cast<u16>(first_seq + i);
    if (std::find(lost.begin(), lost.end(), i) == lost.end()) {
      s.bUsed = 1;
      s.pbyData = packets[i].data();
      s.dwLen = static_cast<u32>(packets[i].size());
    }
    slots.push_back(s);
  }
  return slots;
}

u32 LastUsed(const std::vector<TFecRepairSlot>& slots) {
  u32 last = 0;
  for (u32 i = 0; i < slots.size(); ++i) {
    if (slots[i].bUsed) last = i;
  }
  return last;
}

TEST(LfecFecRepair, ModeZeroGroupWithAMissingUnitIsRepaired) {
  Buf b;
  const Bytes data = Random(4000, 11);
  const Bytes frame = FecFrame(97, true, 640, 480, 30, data);
  const std::vector<Bytes> units = Units(frame, 810, 3600);
  ASSERT_EQ(units.size(), 5u);
  const std::vector<Bytes> packets = Group107(units, 0);
  ASSERT_EQ(packets.size(), 6u);
  CZrtFecRepair repair;
  const auto slots = Slots(packets, 200, {2});
  ASSERT_EQ(repair.CompagesFecAndCB(slots.data(), 6, LastUsed(slots), &b.buf), 0);
  EXPECT_EQ(repair.m_tStat.m_dwFecNeedRecoverNum, 1u);
  EXPECT_EQ(repair.m_tStat.m_dwFecRecoverOkNum, 1u);
  EXPECT_EQ(repair.m_tStat.m_dwFecRecoverFailNum, 0u);
  EXPECT_EQ(repair.m_tStat.m_dwFecLostPackNum, 1u);
  EXPECT_EQ(repair.m_tStat.m_dwFecGroupNum, 1u);
  EXPECT_EQ(repair.m_dwDataNum, 5u);
  ASSERT_EQ(b.frames.data.size(), 1u);
  EXPECT_EQ(b.frames.data[0], data);
  // Numbered from the start slot's sequence: the frame spans 200..204.
  EXPECT_EQ(b.frames.saved[0], (std::pair<s32, s32>{200 % 256, 204 % 256}));
}

TEST(LfecFecRepair, RefusedGroupsReachNothing) {
  const Bytes frame = FecFrame(97, false, 640, 480, 30, Random(1000, 12));
  const std::vector<Bytes> packets = Group107(Units(frame, 300, 0), 0);  // 4 data + 1 parity
  struct Case {
    const char* what;
    std::vector<TFecRepairSlot> slots;
    u32 last;
  };
  auto base = Slots(packets, 50, {});
  auto shorter = base;
  shorter.pop_back();  // the last used slot's position does not match its distance from the end
  shorter.push_back(TFecRepairSlot{0, 55, nullptr, 0});
  auto short_run = Slots(packets, 50, {});
  short_run.erase(short_run.begin());  // the run is one data unit short
  const Case cases[] = {
      {"last slot empty", Slots(packets, 50, {4}), 4},
      {"position does not match", shorter, 4},
      {"run too short", short_run, 3},
  };
  for (const Case& c : cases) {
    Buf b;
    CZrtFecRepair repair;
    EXPECT_EQ(repair.CompagesFecAndCB(c.slots.data(), static_cast<u32>(c.slots.size()), c.last, &b.buf), ZRT_FEC_REFUSED)
        << c.what;
    EXPECT_TRUE(b.frames.data.empty()) << c.what;
    EXPECT_EQ(b.buf.StartSlot(), -1) << c.what;
  }
  // A header announcing more than 20 data units.
  Bytes big = packets.back();
  big[4] = 30;
  const std::vector<Bytes> one = {big};
  auto slots = Slots(one, 9, {});
  Buf b;
  CZrtFecRepair repair;
  EXPECT_EQ(repair.CompagesFecAndCB(slots.data(), 1, 0, &b.buf), ZRT_FEC_REFUSED);
}

// A stream of frames in mode-0 and mode-2 groups with losses the parity
// covers: every frame comes out byte-equal; a group that loses more is
// counted and its frame is not delivered.
TEST(LfecFecRepair, StreamOfGroupsWithLossesComesOutByteEqual) {
  for (u32 mode : {0u, 2u}) {
    Buf b;
    CZrtFecRepair repair;
    u16 seq = 65530;  // across the wrap
    std::vector<Bytes> want;
    for (int f = 0; f < 12; ++f) {
      const Bytes data = Random(static_cast<size_t>(500 + 700 * f), static_cast<u32>(100 + f));
      const Bytes frame = FecFrame(34, f % 4 == 0, 352, 288, 25, data);
      // Mode 2 protects whole thirds: its groups hold a multiple of 3 units.
      size_t count = (frame.size() + 999) / 1000;
      if (mode == 2) count = 3 * ((count + 2) / 3);
      const std::vector<Bytes> units = Units(frame, (frame.size() + count - 1) / count, static_cast<u32>(f));
      const std::vector<Bytes> packets = Group107(units, mode);
      std::vector<u32> lost;
      if (f % 3 == 1) lost = {0};
      if (f % 3 == 2) lost = {static_cast<u32>(units.size() - 1)};
      // Two lost: beyond mode 0; in mode 2 the first two sent lie in different thirds.
      if (f == 7) lost = {0, 1};
      const bool repairable = !(f == 7 && mode == 0);
      if (repairable) want.push_back(data);
      auto slots = Slots(packets, seq, lost);
      // The last slot of a group carries the marker; keep it received.
      ASSERT_EQ(repair.CompagesFecAndCB(slots.data(), static_cast<u32>(slots.size()), LastUsed(slots), &b.buf), 0)
          << mode << " " << f;
      seq = static_cast<u16>(seq + packets.size());
    }
    b.buf.FecProcessFrame(1);
    EXPECT_EQ(b.frames.data, want) << mode;
  }
}

}  // namespace lfec_fec_buf_test
