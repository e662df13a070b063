// The legacy RTP and RTCP sessions between two ends of our own: datagrams
// leave through the stack's exit into a media record's data-flow callback
// (real pool packets), and the tests hand them to the other end's session
// as the legacy media would.

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/mnet_entry.h"
#include "source/media/mnet_media.h"
#include "source/media/zrt_impl/zrt_resend.h"
#include "source/media/zrt_impl/zrt_rs_fec.h"
#include "source/media/zrt_impl/zrt_rtcp_session.h"
#include "source/media/zrt_impl/zrt_rtp_session.h"

namespace lrtp_session_test {

using namespace zrt;

// Holds a copy of the bytes, so it outlives the pool packet it came from; kind is the packet's
// flags word, which the tests compare with the ZRT_NET_KIND values.
struct Datagram {
  std::vector<u8> bytes;
  u32 kind;
};

// The library clock, driven by the tests.
u64 g_now_us = 1000000;
// Returns microseconds from a global that is not reset between tests. Time moves only where a test
// writes g_now_us, so a test that depends on elapsed time must set or advance it itself.
u64 TestClock() { return g_now_us; }

// An entry with a packet pool and two media records (end 0 and end 1)
// whose data-flow callbacks keep what the stack hands on.
class Wire {
 public:
  // The entry is zeroed before its record is set up and gets the pool last, as the memset would
  // wipe both. Each callback's data pointer refers to this object's own out_ element and each
  // media record points at entry_, so a Wire must not be copied or moved.
  Wire() {
    EXPECT_EQ(mnet_init_pkt_pool(&pool_, 256), 0);
    std::memset(&entry_, 0, sizeof entry_);
    mnet_entry_init_record(&entry_);
    entry_.recv_pkt_pool = &pool_;
    for (int i = 0; i < 2; ++i) {
      std::memset(&media_[i], 0, sizeof media_[i]);
      media_[i].entry = &entry_;
      media_[i].sendto_cb.func = &Wire::Capture;
      media_[i].sendto_cb.data = &out_[i];
    }
    mnet_set_time_source(&TestClock);
  }
  // Takes the test clock away again, so that the library does not keep this test's time source,
  // then gives up the pool. No packet pointer is held here, because Capture copies the bytes.
  ~Wire() {
    mnet_set_time_source(nullptr);
    mnet_destroy_pkt_pool(&pool_);
  }
  mnet_media_t* Media(int end) { return &media_[end]; }
  // Swapping empties the capture list, so the next call returns just what was sent after this one.
  // Tests call it and drop the result to discard traffic they do not want to check.
  std::vector<Datagram> Take(int end) {
    std::vector<Datagram> v;
    v.swap(out_[end]);
    return v;
  }
  // Refuse (non-zero) from the callback of one end.
  void Refuse(int end, bool on) { media_[end].sendto_cb.func = on ? &Wire::Reject : &Wire::Capture; }

 private:
  // Runs inside the sender's call, so a datagram can be taken as soon as Write, SendRtcp or the
  // like returns. It also checks that the stack hands over a packet with a single reference and
  // the expected injection point. The 0 it returns tells the stack the datagram was accepted.
  static s32 Capture(void* data, mnet_pkt_t* pkt, s32 flags) {
    EXPECT_EQ(flags, 0);
    EXPECT_EQ(pkt->ref, 1u);
    EXPECT_EQ(pkt->injected_at, 10u);
    auto* out = static_cast<std::vector<Datagram>*>(data);
    out->push_back({std::vector<u8>(pkt->pktz.data, pkt->pktz.data + pkt->pktz.datalen), pkt->flags});
    return 0;
  }
  static s32 Reject(void*, mnet_pkt_t*, s32) { return -1; }

  mnet_mem_pool_t pool_{};
  mnet_entry_t entry_;
  mnet_media_t media_[2];
  std::vector<Datagram> out_[2];
};

// One end: an RTP session with its RTCP partner, both sending through the
// wire's media record of that end.
struct End {
  CZrtRtp rtp;
  CZrtRtcp rtcp;
  // These are shallow copies: m_pPackData points into the buffer given to DealData, which is gone
  // once Feed returns. Check the fields here and the payload bytes through payloads, which has its
  // own copy at the same index.
  std::vector<zrt::TRtpPack> got;
  std::vector<std::vector<u8>> payloads;

  // Links both sessions to each other and registers this object as the callback context, so an End
  // must stay where it was built. The Wire has to outlive it, which the tests ensure by declaring
  // the Wire first. EXPECT is used because gtest's ASSERT macros cannot be used in a constructor.
  End(Wire& w, int side, u32 ssrc, bool queue, bool sender) {
    EXPECT_EQ(rtp.Create(ssrc, queue ? 1 : 0), 0);
    EXPECT_EQ(rtcp.Create(ssrc), 0);
    rtp.SetRtcp(&rtcp);
    rtcp.SetRtp(&rtp);
    rtcp.SetMode(sender ? 1 : 0);
    EXPECT_EQ(rtp.SetNetSender(w.Media(side)), 0);
    EXPECT_EQ(rtcp.SetNetSender(w.Media(side)), 0);
    rtp.SetCallBack(&End::OnPacket, this);
  }
  static void OnPacket(zrt::TRtpPack* p, void* ctx) {
    auto* self = static_cast<End*>(ctx);
    self->got.push_back(*p);
    self->payloads.emplace_back(p->m_pPackData, p->m_pPackData + p->m_nRealSize);
  }
  void Feed(const Datagram& d) {
    std::vector<u8> b = d.bytes;
    TZrtNetAddr src{htonl(0x7F000001), htons(5000)};
    rtp.DealData(b.data(), static_cast<s32>(b.size()), &src, 1);
  }
  // Copies for the same reason as Feed. Anything the session sends in answer goes out before this
  // returns, through this end's media record, so the answer is found with Take on this end's index
  // and not on the end that asked.
  void FeedRtcp(const Datagram& d) {
    std::vector<u8> b = d.bytes;
    TZrtNetAddr src{htonl(0x7F000001), htons(5001)};
    rtcp.DealRtcp(b.data(), static_cast<s32>(b.size()), &src);
  }
};

// Borrows data without copying it, so the buffer must last until Write has returned. All other
// fields are zero, which means no extension and no room in front of the payload for an in-place
// header.
zrt::TRtpPack Pack(u8 pt, u32 ts, u8* data, s32 len, u8 mark = 0) {
  zrt::TRtpPack p{};
  p.m_byPayload = pt;
  p.m_dwTimeStamp = ts;
  p.m_pPackData = data;
  p.m_nRealSize = len;
  p.m_byMark = mark;
  return p;
}

// Reads the big-endian sequence number at bytes 2 and 3 of the RTP header; the datagram must hold
// at least 4 bytes, which is not checked.
u16 SeqOf(const Datagram& d) { return static_cast<u16>((d.bytes[2] << 8) | d.bytes[3]); }
// The bytes are widened to u32 before the shift; a plain u8 would become a signed int, and
// shifting a value such as 0xB0 by 24 would overflow it.
u32 Be32(const u8* p) { return (u32(p[0]) << 24) | (u32(p[1]) << 16) | (u32(p[2]) << 8) | p[3]; }


// ---- writing ----------------------------------------------------------------------------------

TEST(LrtpRtpWrite, NumbersFromZeroWrapsAndBuildsTheHeader) {
  Wire w;
  End a(w, 0, 0x11223344, false, true);
  u8 payload[40];
  for (int i = 0; i < 40; ++i) payload[i] = static_cast<u8>(i);
  zrt::TRtpPack p = Pack(34, 9000, payload, 40, 1);
  ASSERT_EQ(a.rtp.Write(&p, 1, 0), 0);
  // The value set is the last number used, not the next one: after 65534 the next packet is 65535
  // and the one after it wraps to 0.
  a.rtp.SetSequence(65534);
  ASSERT_EQ(a.rtp.Write(&p, 1, 0), 0);
  ASSERT_EQ(a.rtp.Write(&p, 1, 0), 0);
  auto out = w.Take(0);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(SeqOf(out[0]), 0);
  EXPECT_EQ(SeqOf(out[1]), 65535);
  EXPECT_EQ(SeqOf(out[2]), 0);
  const auto& b = out[0].bytes;
  // 12 bytes of fixed header plus 40 of payload.
  ASSERT_EQ(b.size(), 52u);
  EXPECT_EQ(b[0], 0x80);
  EXPECT_EQ(b[1], 0x80 | 34);
  EXPECT_EQ(Be32(&b[4]), 9000u);
  EXPECT_EQ(Be32(&b[8]), 0x11223344u);
  EXPECT_EQ(0, std::memcmp(&b[12], payload, 40));
  EXPECT_EQ(out[0].kind, ZRT_NET_KIND_DATA);
  EXPECT_EQ(a.rtp.GetSentPackets(), 3u);
}

TEST(LrtpRtpWrite, LengthAndExtensionLimitsAndMissingLinks) {
  Wire w;
  End a(w, 0, 7, false, true);
  static u8 big[1500];
  // The limit of 1456 bytes covers the payload and the extension together, the extension being 4
  // bytes of header plus 4 per word. With 3 words that is 16 bytes, so a payload of 1440 just fits
  // and 1441 does not. Four words are refused even with an empty payload, so the word count has a
  // limit of its own. A negative length is refused too.
  struct Case {
    s32 len;
    u8 ext;
    s32 words;
    u16 rc;
  } cases[] = {
      {1456, 0, 0, 0}, {1457, 0, 0, ZRT_ERR_LB_LEN}, {0, 1, 3, 0}, {0, 1, 4, ZRT_ERR_LB_LEN},
      {1452 - 12, 1, 3, 0}, {1452 - 11, 1, 3, ZRT_ERR_LB_LEN}, {-1, 0, 0, ZRT_ERR_LB_LEN},
  };
  // Holds 16 bytes so that the 4-word case also points at enough memory; the accepted cases send
  // the first 12.
  u8 ext[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  for (const Case& c : cases) {
    zrt::TRtpPack p = Pack(97, 1, big, c.len);
    p.m_byExtence = c.ext;
    p.m_nExSize = c.words;
    p.m_pExtData = ext;
    EXPECT_EQ(a.rtp.Write(&p, 1, 0), c.rc) << c.len << " ext " << c.words;
  }
  auto out = w.Take(0);
  // The three accepted rows are 1456 without extension, 0 with 3 words and 1440 with 3 words.
  // Refused writes leave nothing on the wire.
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].bytes.size(), 1468u);
  // Extension header: 0 in its first 16 bits, the word count in the last.
  EXPECT_EQ(out[1].bytes[0] & 0x10, 0x10);
  EXPECT_EQ(Be32(&out[1].bytes[12]), 3u);
  EXPECT_EQ(0, std::memcmp(&out[1].bytes[16], ext, 12));

  CZrtRtp lone;
  // A failed Create leaves the object usable: the next line creates the same session with a valid
  // SSRC.
  EXPECT_EQ(lone.Create(0, 0), ZRT_ERR_SSRC_ZERO);
  ASSERT_EQ(lone.Create(5, 0), 0);
  zrt::TRtpPack p = Pack(97, 1, big, 10);
  EXPECT_EQ(lone.Write(&p, 1, 0), ZRT_ERR_NOT_READY);  // no RTCP partner
  EXPECT_EQ(lone.SetRedundancy(-1, 2), ZRT_ERR_PARAM);
  EXPECT_EQ(lone.SetBroadcast(0, 0), ZRT_ERR_NETSENDER);
}

TEST(LrtpRtpWrite, InPlaceKeepNumberingUsesThePacketsOwnNumbers) {
  Wire w;
  End a(w, 0, 0xAAAA0001, false, true);
  ASSERT_EQ(a.rtp.SetResendBuffer(64, 1), 0);
  u8 buf[64] = {};
  // 16 bytes are free in front of the payload and the header needs 12, so it starts at buf[4]: the
  // sequence number lands in buf[6] and buf[7], and the SSRC in buf[12] to buf[15].
  u8* payload = buf + 16;
  std::memset(payload, 0x5A, 20);
  zrt::TRtpPack p = Pack(31, 77, payload, 20);
  p.m_nPreBufLen = 16;
  p.m_wSequence = 4242;
  p.m_dwSSRC = 0xBEEF;
  // The third argument of 1 makes Write take the sequence number and SSRC from the packet instead
  // of from the session.
  ASSERT_EQ(a.rtp.Write(&p, 1, 1), 0);
  // The header went in front of the payload, in the caller's buffer.
  EXPECT_EQ(buf[4], 0x80);
  EXPECT_EQ(((buf[6] << 8) | buf[7]), 4242);
  EXPECT_EQ(Be32(&buf[12]), 0xBEEFu);
  auto out = w.Take(0);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(SeqOf(out[0]), 4242);
  // The session's own numbering did not move, and kept packets are not stored.
  EXPECT_EQ(a.rtp.GetSequence(), 0xFFFF);
  // ResendBySN also returns 0 when it finds no stored packet, so the empty capture on the next
  // line is what shows that nothing was resent.
  EXPECT_EQ(a.rtp.ResendBySN(4242), 0);
  EXPECT_TRUE(w.Take(0).empty());
}

TEST(LrtpRtpWrite, ExitRefusalsAnswer0xFFFF) {
  Wire w;
  End a(w, 0, 9, false, true);
  u8 d[10] = {};
  zrt::TRtpPack p = Pack(34, 1, d, 10);
  w.Refuse(0, true);
  EXPECT_EQ(a.rtp.Write(&p, 1, 0), ZRT_ERR_NETSEND);
  w.Refuse(0, false);
  // The calls below go to the exit function directly and try a null sender, a sender without a
  // media record and a zero length. The last call differs from the refused one before it only in
  // its length, and its datagram is the single one captured in this test.
  EXPECT_EQ(ZrtNetSend(nullptr, d, 10, 2), ZRT_ERR_NETSEND);
  TZrtNetSender empty{nullptr};
  EXPECT_EQ(ZrtNetSend(&empty, d, 10, 2), ZRT_ERR_NETSEND);
  TZrtNetSender ok{w.Media(0)};
  EXPECT_EQ(ZrtNetSend(&ok, d, 0, 2), ZRT_ERR_NETSEND);
  EXPECT_EQ(ZrtNetSend(&ok, d, 10, 2), 0);
  EXPECT_EQ(w.Take(0).size(), 1u);
}

// ---- the queue ----------------------------------------------------------------------------------

TEST(LrtpRtpQueue, BudgetCountsAndFullQueue) {
  Wire w;
  End a(w, 0, 3, true, true);
  u8 d[100] = {};
  zrt::TRtpPack p = Pack(34, 1, d, 100);
  EXPECT_EQ(a.rtp.SendPackets(5), 0);  // empty queue
  // A second argument of 0 puts the packet in the queue instead of sending it, so the wire stays
  // empty until one of the send calls runs.
  for (int i = 0; i < 4; ++i) ASSERT_EQ(a.rtp.Write(&p, 0, 0), 0);
  EXPECT_TRUE(w.Take(0).empty());
  s32 sent = 0;
  // The budget does not split or hold back the first packet: a budget of 1 still lets one whole
  // packet go, and sent reports its full 12 + 100 = 112 bytes.
  EXPECT_EQ(a.rtp.Send(1, &sent), 0);
  EXPECT_EQ(sent, 112);
  EXPECT_EQ(w.Take(0).size(), 1u);
  EXPECT_EQ(a.rtp.SendPackets(2), 0);
  EXPECT_EQ(w.Take(0).size(), 2u);
  EXPECT_EQ(a.rtp.SendAll(), 0);
  auto last = w.Take(0);
  ASSERT_EQ(last.size(), 1u);
  EXPECT_EQ(SeqOf(last[0]), 3);
  // The queue was drained above, so exactly ZRT_RTP_QUEUE_UNITS packets fit. The refused write
  // after them must not disturb those already queued, which SendAll then sends in full.
  for (int i = 0; i < ZRT_RTP_QUEUE_UNITS; ++i) ASSERT_EQ(a.rtp.Write(&p, 0, 0), 0);
  EXPECT_EQ(a.rtp.Write(&p, 0, 0), ZRT_ERR_QUEUE_PUT);
  EXPECT_EQ(a.rtp.SendAll(), 0);
  EXPECT_EQ(w.Take(0).size(), static_cast<size_t>(ZRT_RTP_QUEUE_UNITS));
  // A session made without the queue refuses queued writes.
  End b(w, 1, 4, false, true);
  EXPECT_EQ(b.rtp.Write(&p, 0, 0), ZRT_ERR_QUEUE_PUT);
  EXPECT_EQ(b.rtp.Send(100, &sent), ZRT_ERR_NOT_READY);
}

TEST(LrtpRtpQueue, PacingWithoutAManagerStaysDirect) {
  Wire w;
  End a(w, 0, 3, true, true);
  // The refusal must leave the session unpaced and its queue working; the write and SendAll below
  // show that packets still go out at once.
  EXPECT_EQ(a.rtp.SetSendManager(1, 2000000), ZRT_ERR_NETSEND);
  EXPECT_FALSE(a.rtp.IsPaced());
  u8 d[10] = {};
  zrt::TRtpPack p = Pack(34, 1, d, 10);
  ASSERT_EQ(a.rtp.Write(&p, 0, 0), 0);
  EXPECT_EQ(a.rtp.SendAll(), 0);
  EXPECT_EQ(w.Take(0).size(), 1u);
}

// ---- receiving ------------------------------------------------------------------------------------

TEST(LrtpRtpReceive, ParsesWhatTheOtherEndWrote) {
  Wire w;
  End a(w, 0, 0x0A0B0C0D, false, true);
  End b(w, 1, 0x01020304, false, false);
  u8 d[300];
  // Multiplying by 7 gives 256 different byte values before the pattern repeats, so a payload
  // delivered at a shifted offset would not compare equal.
  for (int i = 0; i < 300; ++i) d[i] = static_cast<u8>(i * 7);
  u8 ext[8] = {9, 8, 7, 6, 5, 4, 3, 2};
  zrt::TRtpPack p = Pack(97, 123456, d, 300, 1);
  p.m_byExtence = 1;
  p.m_nExSize = 2;
  p.m_pExtData = ext;
  ASSERT_EQ(a.rtp.Write(&p, 1, 0), 0);
  auto out = w.Take(0);
  ASSERT_EQ(out.size(), 1u);
  std::vector<u8> buf = out[0].bytes;
  TZrtNetAddr src{1, 2};
  // Called directly instead of through Feed, because the test looks at what DealData does to the
  // caller's own buffer and Feed would hand it a hidden copy.
  b.rtp.DealData(buf.data(), static_cast<s32>(buf.size()), &src, 1);
  ASSERT_EQ(b.got.size(), 1u);
  const zrt::TRtpPack& r = b.got[0];
  EXPECT_EQ(r.m_byMark, 1);
  EXPECT_EQ(r.m_byExtence, 1);
  EXPECT_EQ(r.m_byPayload, 97);
  EXPECT_EQ(r.m_wSequence, 0);
  EXPECT_EQ(r.m_dwTimeStamp, 123456u);
  EXPECT_EQ(r.m_dwSSRC, 0x0A0B0C0Du);
  EXPECT_EQ(r.m_nExSize, 2);
  EXPECT_EQ(r.m_nPreBufLen, 0);
  EXPECT_EQ(b.payloads[0], std::vector<u8>(d, d + 300));
  // The caller's header words are now in host order.
  u32 w1 = 0;
  std::memcpy(&w1, buf.data() + 4, 4);
  EXPECT_EQ(w1, 123456u);
  // After a packet has arrived, GetSSRC on the receiving side gives the stream's SSRC, not the one
  // this session was created with.
  EXPECT_EQ(b.rtp.GetSSRC(), 0x0A0B0C0Du);
  EXPECT_EQ(b.rtp.GetRecvPackets(), 1u);
  EXPECT_EQ(b.rtp.GetRecvBytes(), buf.size());
  // This counter adds 28 bytes per datagram to the RTP size. Here the datagram is 12 + 4 + 8 + 300
  // = 324 bytes, so the first call gives 352. Taking the value clears it, hence the 0 on the
  // second call.
  EXPECT_EQ(b.rtp.TakeRecvBytesSinceReport(), buf.size() + 28);
  EXPECT_EQ(b.rtp.TakeRecvBytesSinceReport(), 0u);
}

TEST(LrtpRtpReceive, EdgeDatagrams) {
  Wire w;
  End b(w, 1, 0x01020304, false, false);
  // payload is the expected m_nRealSize. The row with 7 bytes after the header is dropped although
  // its extension claims 0 words. The next claims 9 words, 36 bytes, where 4 remain. With P set,
  // all 4 trailing bytes count as payload, including the padding count, and only the flag is
  // raised. 0x8F claims 15 CSRCs, 60 bytes, with 4 present; 0x81 skips one CSRC and leaves the
  // single byte 0xEE.
  struct Case {
    const char* what;
    std::vector<u8> bytes;
    bool delivered;
    s32 payload;
    u8 pad;
  } cases[] = {
      {"fixed header only", {0x80, 34, 0, 1, 0, 0, 0, 1, 0, 0, 0, 9}, true, 0, 0},
      {"11 bytes", {0x80, 34, 0, 1, 0, 0, 0, 1, 0, 0, 0}, false, 0, 0},
      {"version 1", {0x40, 34, 0, 1, 0, 0, 0, 1, 0, 0, 0, 9, 1}, false, 0, 0},
      {"X with 7 bytes after the header", {0x90, 34, 0, 2, 0, 0, 0, 1, 0, 0, 0, 9, 0, 0, 0, 0, 1, 2, 3}, false, 0, 0},
      {"X with a length past the end", {0x90, 34, 0, 3, 0, 0, 0, 1, 0, 0, 0, 9, 0, 0, 0, 9, 1, 2, 3, 4}, false, 0, 0},
      {"P set keeps its padding", {0xA0, 34, 0, 4, 0, 0, 0, 1, 0, 0, 0, 9, 7, 7, 0, 2}, true, 4, 1},
      {"CSRC list past the end", {0x8F, 34, 0, 5, 0, 0, 0, 1, 0, 0, 0, 9, 1, 2, 3, 4}, false, 0, 0},
      {"one CSRC", {0x81, 34, 0, 6, 0, 0, 0, 1, 0, 0, 0, 9, 1, 2, 3, 4, 0xEE}, true, 1, 0},
  };
  for (const Case& c : cases) {
    b.got.clear();
    b.payloads.clear();
    std::vector<u8> buf = c.bytes;
    // A null source address is accepted here.
    b.rtp.DealData(buf.data(), static_cast<s32>(buf.size()), nullptr, 1);
    ASSERT_EQ(b.got.size(), c.delivered ? 1u : 0u) << c.what;
    // Without a delivery got is empty, so the field checks below would index past its end.
    if (!c.delivered) continue;
    EXPECT_EQ(b.got[0].m_nRealSize, c.payload) << c.what;
    EXPECT_EQ(b.got[0].m_byPadFlag, c.pad) << c.what;
  }
}

// ---- resend -------------------------------------------------------------------------------------------

TEST(LrtpResend, SlotSizingAndOverwrite) {
  Wire w;
  End a(w, 0, 5, false, true);
  // The slot count is the request rounded up to a power of two, at least 32 and at most 2048: 33
  // becomes 64 and 5000 is held to 2048. The rows share one session, so their order matters, and
  // the last asks for 10 and keeps the 2048 reached before.
  struct {
    s32 units, slots;
  } sizes[] = {{1, 32}, {33, 64}, {1024, 1024}, {1025, 2048}, {5000, 2048}, {10, 2048}};
  for (auto s : sizes) {
    ASSERT_EQ(a.rtp.SetResendBuffer(s.units, 1), 0);
    EXPECT_EQ(a.rtp.GetResendSlots(), s.slots) << s.units;  // the buffer only grows
  }
  End b(w, 1, 6, false, true);
  ASSERT_EQ(b.rtp.SetResendBuffer(33, 1), 0);
  u8 d[20] = {};
  // Sends 71 packets through 64 slots, so number 70 replaces number 6, which is 64 earlier. The
  // first payload byte carries the number, which lets the check below tell that the stored payload
  // belongs to the resent header.
  for (int i = 0; i <= 70; ++i) {
    d[0] = static_cast<u8>(i);
    zrt::TRtpPack p = Pack(34, 1000 + i, d, 20);
    ASSERT_EQ(b.rtp.Write(&p, 1, 0), 0);
  }
  w.Take(1);
  EXPECT_EQ(b.rtp.ResendBySN(6), 0);  // overwritten by 70: nothing goes out
  EXPECT_TRUE(w.Take(1).empty());
  EXPECT_EQ(b.rtp.ResendBySN(70), 0);
  auto out = w.Take(1);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(SeqOf(out[0]), 70);
  EXPECT_EQ(out[0].bytes[12], 70);
  // Resetting drops the stored packets, so number 70, resent a moment ago, is no longer found.
  EXPECT_EQ(b.rtp.ResetResendBuffer(), 0);
  EXPECT_EQ(b.rtp.ResendBySN(70), 0);
  EXPECT_TRUE(w.Take(1).empty());
}

// A sender with packets 0..n-1 stored (timestamps from `ts`).
void Fill(Wire& w, End& a, int n, const std::vector<u32>& ts) {
  ASSERT_EQ(a.rtp.SetResendBuffer(256, 1), 0);
  u8 d[8] = {};
  for (int i = 0; i < n; ++i) {
    zrt::TRtpPack p = Pack(34, ts[static_cast<size_t>(i)], d, 8);
    ASSERT_EQ(a.rtp.Write(&p, 1, 0), 0);
  }
  w.Take(0);
}
std::vector<u16> Seqs(const std::vector<Datagram>& v) {
  std::vector<u16> s;
  for (const auto& d : v) s.push_back(SeqOf(d));
  return s;
}

TEST(LrtpResend, RequestItemsAndNacksFromTheWire) {
  Wire w;
  End a(w, 0, 0x5E4D0001, false, true);  // sender
  End b(w, 1, 0x2EC00001, false, false);  // receiver
  std::vector<u32> ts(210, 0);
  // Packet i carries timestamp 100 + i, except that 200 to 203 share 9999 so that a request by
  // timestamp has a group to find.
  for (int i = 0; i < 210; ++i) ts[static_cast<size_t>(i)] = 100u + static_cast<u32>(i);
  for (int i = 200; i <= 203; ++i) ts[static_cast<size_t>(i)] = 9999;
  Fill(w, a, 210, ts);

  // In mode 0, bit n of the bitmap asks for base + n among the first count bits, and a timestamp
  // of 0 matches anything. The top bit of the third word is bit 95, so base 100 gives 195. Bits 0
  // to 5 on base 205 end at 209, as 210 was not sent. Packet 10 carries 110, so a request with 111
  // gets nothing. Mode 1 resends the packets with the timestamp, newest first.
  struct Case {
    const char* what;
    u8 mode, count;
    u16 base;
    u32 ts;
    u32 bitmap[3];
    std::vector<u16> resent;
  } cases[] = {
      {"one packet", 0, 1, 42, 0, {1, 0, 0}, {42}},
      {"bits 0 and 5", 0, 8, 50, 0, {0x21, 0, 0}, {50, 55}},
      {"count 0 means 96 bits", 0, 0, 100, 0, {0, 0, 0x80000000u}, {195}},
      {"stops at the first missing packet", 0, 96, 205, 0, {0x3F, 0, 0}, {205, 206, 207, 208, 209}},
      {"timestamp must match", 0, 1, 10, 111, {1, 0, 0}, {}},
      {"all of one timestamp", 1, 0, 0, 9999, {0, 0, 0}, {203, 202, 201, 200}},
      {"unknown timestamp", 1, 0, 0, 4, {0, 0, 0}, {}},
  };
  for (const Case& c : cases) {
    TZrtRsqItem item;
    ZrtBuildRsqItem(&item, 0x0100007F, 5000, c.mode, c.count, c.base, c.ts, c.bitmap);
    ASSERT_EQ(b.rtcp.SendRSQ(&item), 0);
    auto req = w.Take(1);
    ASSERT_EQ(req.size(), 1u);
    ASSERT_EQ(req[0].bytes.size(), 40u);
    EXPECT_EQ(req[0].kind, ZRT_NET_KIND_FEEDBACK);
    // One SDES chunk: version 2 with a count of 1, type 202 and length 9, which means (9 + 1) * 4
    // = 40 bytes. The item inside has type 7 and length 30, so it fills the 32 bytes behind the
    // SSRC.
    EXPECT_EQ(Be32(&req[0].bytes[0]), 0x81CA0009u);
    EXPECT_EQ(Be32(&req[0].bytes[4]), 0x2EC00001u);
    EXPECT_EQ(req[0].bytes[8], 7);
    EXPECT_EQ(req[0].bytes[9], 30);
    a.FeedRtcp(req[0]);
    EXPECT_EQ(Seqs(w.Take(0)), c.resent) << c.what;
  }

  // pid is asked for itself, and bit n of blp asks for pid + 1 + n: 0x0005 on 100 adds 101 and
  // 103. Numbers that were not stored are passed over, so 0xFFFF on 208 brings just 208 and 209.
  struct Nack {
    u16 pid, blp;
    std::vector<u16> resent;
  } nacks[] = {{100, 0x0005, {100, 101, 103}}, {100, 0, {100}}, {208, 0xFFFF, {208, 209}}};
  for (const Nack& n : nacks) {
    // Multi-byte fields are filled in network order by the caller. The sender's SSRC is left at 0
    // and SendNack puts in the session's own, as the check on byte 4 shows.
    TZrtNack nack{};
    nack.m_byVpFmt = 0x81;
    nack.m_byPT = 205;
    nack.m_wLen = htons(3);
    nack.m_dwMediaSSRC = htonl(0x5E4D0001);
    nack.m_wPID = htons(n.pid);
    nack.m_wBLP = htons(n.blp);
    ASSERT_EQ(b.rtcp.SendNack(&nack), 0);
    auto req = w.Take(1);
    ASSERT_EQ(req.size(), 1u);
    ASSERT_EQ(req[0].bytes.size(), 16u);
    EXPECT_EQ(Be32(&req[0].bytes[4]), 0x2EC00001u);
    a.FeedRtcp(req[0]);
    EXPECT_EQ(Seqs(w.Take(0)), n.resent) << n.pid << "/" << n.blp;
  }
  // A receiver-mode session does not answer resend request items.
  TZrtRsqItem item;
  const u32 bm[3] = {1, 0, 0};
  ZrtBuildRsqItem(&item, 0, 0, 0, 1, 42, 0, bm);
  ASSERT_EQ(a.rtcp.SendRSQ(&item), 0);
  b.FeedRtcp(w.Take(0)[0]);
  EXPECT_TRUE(w.Take(1).empty());
}

// SDES packets of more than one chunk reaching a sending session: a resend
// request counts only as the whole first item of a 36-byte body. A request
// in a later chunk, cut short by the end of the datagram, is never read on
// past that end: the bytes lying behind the datagram here would ask for
// packets 42..49.
TEST(LrtpResend, MultiChunkSdesToASendingSession) {
  Wire w;
  End a(w, 0, 0x5E4D0001, false, true);
  Fill(w, a, 60, std::vector<u32>(60, 7));
  // Gives the item in wire form by copying the struct's bytes. The count of 0 makes all 96 bitmap
  // bits valid, so bits in the second and third words count as well.
  auto item_bytes = [](u16 base, const u32 (&bitmap)[3]) {
    TZrtRsqItem item;
    ZrtBuildRsqItem(&item, 0x0100007F, 5000, 0, 0, base, 0, bitmap);
    const u8* p = reinterpret_cast<const u8*>(&item);
    return std::vector<u8>(p, p + sizeof item);
  };
  auto sdes = [](u8 count, u16 words) { return std::vector<u8>{static_cast<u8>(0x80 | count), 202, 0, static_cast<u8>(words)}; };
  auto put_ssrc = [](std::vector<u8>& b, u32 v) {
    for (int i = 3; i >= 0; --i) b.push_back(static_cast<u8>(v >> (8 * i)));
  };
  // datagram is the length told to the session and may be smaller than bytes. The rest then lies
  // behind the datagram but still in owned memory, so a read past the end would show up as extra
  // resends. It must not be larger than bytes.
  auto feed = [&](std::vector<u8> bytes, size_t datagram) {
    TZrtNetAddr src{htonl(0x7F000001), htons(5001)};
    a.rtcp.DealRtcp(bytes.data(), static_cast<s32>(datagram), &src);
    return Seqs(w.Take(0));
  };

  // The request as the whole first chunk, with a header that claims a
  // second chunk the body has no room for: answered once.
  std::vector<u8> one = sdes(2, 9);
  put_ssrc(one, 0x2EC00001);
  const std::vector<u8> first = item_bytes(10, {0x7, 0, 0});
  one.insert(one.end(), first.begin(), first.end());
  ASSERT_EQ(one.size(), 40u);
  EXPECT_EQ(feed(one, one.size()), (std::vector<u16>{10, 11, 12}));

  // Chunk 1 an empty CNAME, chunk 2 a request of which only 24 bytes lie
  // inside the 40-byte datagram; its last two bitmap words follow outside.
  std::vector<u8> cut = sdes(2, 9);
  put_ssrc(cut, 0x2EC00001);
  // Item type 1 with length 0, then two zero bytes that end the item list and fill the word.
  cut.insert(cut.end(), {1, 0, 0, 0});
  put_ssrc(cut, 0x2EC00002);
  // Bits 32 to 39 on base 10 are the packets 42 to 49. The whole buffer is 4 + 4 + 4 + 4 + 32 = 48
  // bytes, so feeding 40 leaves the second and third bitmap words outside.
  const std::vector<u8> second = item_bytes(10, {0, 0xFF, 0});
  cut.insert(cut.end(), second.begin(), second.end());
  ASSERT_EQ(cut.size(), 48u);
  EXPECT_EQ(feed(cut, 40), std::vector<u16>{});

  // Two whole requests in one 72-byte body: not the request's own form,
  // nothing is resent.
  std::vector<u8> two = sdes(2, 17);
  for (u32 ssrc : {0x2EC00001u, 0x2EC00002u}) {
    put_ssrc(two, ssrc);
    two.insert(two.end(), first.begin(), first.end());
  }
  EXPECT_EQ(feed(two, two.size()), std::vector<u16>{});

  // The session goes on answering the request's own form.
  EXPECT_EQ(feed(one, one.size()), (std::vector<u16>{10, 11, 12}));
}

TEST(LrtpResend, ReceiverBuildersAndTheRequestLimit) {
  Wire w;
  End a(w, 0, 0x5E4D0002, false, true);
  End b(w, 1, 0x2EC00002, false, false);
  Fill(w, a, 10, std::vector<u32>(10, 5));
  // A check interval of 0 ticks turns the limit off, so the two requests below go out whatever the
  // other counters hold.
  TZrtResendLimit lim{ZrtResendCheckTicks(), 0, 0};
  EXPECT_EQ(lim.m_dwCheckTicks, 0u);
  ASSERT_EQ(ZrtSendResendRequest(&b.rtcp, &lim, 0x0100007F, htons(7000), 3, 0, 34, 0), 0);
  auto req = w.Take(1);
  ASSERT_EQ(req.size(), 1u);
  // The item starts at byte 8, so this is its byte 10. The bitmap read below is in network order
  // on the wire.
  EXPECT_EQ(req[0].bytes[18], 0);       // mode
  EXPECT_EQ(req[0].bytes[19], 1);       // one bit
  EXPECT_EQ(Be32(&req[0].bytes[28]), 1u);
  a.FeedRtcp(req[0]);
  EXPECT_EQ(Seqs(w.Take(0)), std::vector<u16>{3});
  ASSERT_EQ(ZrtSendResendNack(&b.rtcp, &lim, 0x5E4D0002, 4, 1, 34, 0), 0);
  a.FeedRtcp(w.Take(1)[0]);
  EXPECT_EQ(Seqs(w.Take(0)), std::vector<u16>{4});

  // With the limit on: 100 packets last interval and 5 requests sent hold back the sixth.
  TZrtResendLimit on{10, 5, 100};
  // A request held back by the limit is not an error: the call returns 0, and the empty wire is
  // the only sign that it was skipped.
  EXPECT_EQ(ZrtSendResendRequest(&b.rtcp, &on, 0, 0, 3, 0, 34, 0), 0);
  EXPECT_TRUE(w.Take(1).empty());
  // One request below the threshold: ZrtResendAllowed lets it pass and counts it in the same call,
  // so an identical second call finds 5 and is refused. Ask once for each request meant to be
  // sent.
  TZrtResendLimit room{10, 4, 100};
  EXPECT_TRUE(ZrtResendAllowed(&room, 34, 3, 0, 0));
  EXPECT_EQ(room.m_dwReqThisInterval, 5u);
  EXPECT_FALSE(ZrtResendAllowed(&room, 34, 3, 0, 0));

  // Without the feedback buffer or net sender the builders answer 16008.
  CZrtRtcp bare;
  EXPECT_EQ(ZrtSendResendRequest(&bare, &lim, 0, 0, 1, 0, 34, 0), ZRT_ERR_NO_FBBUF);
  TZrtNack nack{};
  EXPECT_EQ(bare.SendNack(&nack), ZRT_ERR_NO_FBBUF);
}

TEST(LrtpResend, CursorsFollowTheStartSlot) {
  // Distances are taken modulo 65536: from 65530 to 20 is 26 forward, so that cursor is behind and
  // is moved. From 300 to 20 is 65256, which counts as ahead, so it stays.
  TRSCursor c[3] = {{10, 1}, {65530, 2}, {300, 3}};
  ZrtResendCursorsFollow(c, 1, 20, 99, 64);
  EXPECT_EQ(c[0].m_wSequence, 20);  // 10 behind
  EXPECT_EQ(c[0].m_dwTimeStamp, 99u);
  EXPECT_EQ(c[1].m_wSequence, 20);  // 26 behind across the wrap
  EXPECT_EQ(c[2].m_wSequence, 300);  // ahead
  // With 0 as the second argument, the cursor at 300 stays although the start is now 500.
  ZrtResendCursorsFollow(c, 0, 500, 1, 64);
  EXPECT_EQ(c[2].m_wSequence, 300);
}

TEST(LrtpResend, RedundancyResendsEarlierPackets) {
  Wire w;
  End a(w, 0, 8, false, true);
  ASSERT_EQ(a.rtp.SetResendBuffer(64, 1), 0);
  // Two extra copies at a spacing of 3: packet n is followed by n - 3 and then n - 6, as far as
  // they exist. Packet 6 is thus the first with two, 3 and 0.
  ASSERT_EQ(a.rtp.SetRedundancy(2, 3), 0);
  u8 d[8] = {};
  for (int i = 0; i < 8; ++i) {
    zrt::TRtpPack p = Pack(8, static_cast<u32>(i), d, 8);
    ASSERT_EQ(a.rtp.Write(&p, 1, 0), 0);
  }
  auto out = Seqs(w.Take(0));
  // 0, 1, 2, 3 (+0), 4 (+1), 5 (+2), 6 (+3, +0), 7 (+4, +1).
  std::vector<u16> want = {0, 1, 2, 3, 0, 4, 1, 5, 2, 6, 3, 0, 7, 4, 1};
  EXPECT_EQ(out, want);
}

TEST(LrtpResend, RsRepairPacketsFollowEachBlock) {
  Wire w;
  End a(w, 0, 0x77, false, true);
  // Blocks of 3 data packets, each followed by 2 repair packets, so 6 writes give 10 datagrams
  // with the repair ones at 3, 4, 8 and 9. The switch is set after the coder is created, and
  // RsSendOn confirms that both took effect.
  ASSERT_EQ(a.rtp.m_pCRsSndFec->RsCreate(3, 100000, 25, nullptr, nullptr), 0);
  a.rtp.m_bRsOn = 1;
  ASSERT_TRUE(a.rtp.RsSendOn());
  u8 d[50];
  for (int i = 0; i < 6; ++i) {
    std::memset(d, i, sizeof d);
    // Payloads shrink from 50 to 45 bytes, so a repair packet has to be sized for the longest of
    // its block: 12 + 50 = 62 bytes, plus its own 12-byte header.
    zrt::TRtpPack p = Pack(34, 10, d, 50 - i);
    ASSERT_EQ(a.rtp.Write(&p, 1, 0), 0);
  }
  auto out = w.Take(0);
  ASSERT_EQ(out.size(), 10u);
  for (int k : {3, 4, 8, 9}) EXPECT_EQ(out[static_cast<size_t>(k)].bytes[1] & 0x7F, 127) << k;
  EXPECT_EQ(out[3].bytes.size(), 62u + 12u);
}

// ---- RTCP ---------------------------------------------------------------------------------------------

TEST(LrtpRtcp, EmptyReceiverReportAndSenderReports) {
  Wire w;
  End b(w, 1, 0xB0B0B0B0, false, false);
  ASSERT_EQ(b.rtcp.SendRtcp(), 0);
  auto rr = w.Take(1);
  ASSERT_EQ(rr.size(), 1u);
  // Three packets of 8, 12 and 20 bytes. The last item has type 6 and length 8: the constant
  // 112358 (0x0001B6E6) and a 32-bit rate, then two zero bytes to fill the word.
  const std::vector<u8> want = {
      0x80, 201, 0, 1, 0xB0, 0xB0, 0xB0, 0xB0,                                   // RR, no blocks
      0x81, 202, 0, 2, 0xB0, 0xB0, 0xB0, 0xB0, 1, 0, 0, 0,                       // CNAME, empty
      0x81, 202, 0, 4, 0xB0, 0xB0, 0xB0, 0xB0, 6, 8, 0, 1, 0xB6, 0xE6, 0, 0, 0, 0, 0, 0,  // rate 0
  };
  EXPECT_EQ(rr[0].bytes, want);

  End a(w, 0, 0xA0A0A0A0, false, true);
  u8 d[100] = {};
  zrt::TRtpPack p = Pack(34, 4321, d, 100);
  ASSERT_EQ(a.rtp.Write(&p, 1, 0), 0);
  w.Take(0);
  ASSERT_EQ(a.rtcp.SendRtcp(), 0);
  auto sr = w.Take(0);
  ASSERT_EQ(sr.size(), 1u);
  EXPECT_EQ(sr[0].bytes[1], 200);
  EXPECT_EQ(Be32(&sr[0].bytes[16]), 4321u);  // RTP timestamp of the last packet
  EXPECT_EQ(Be32(&sr[0].bytes[20]), 1u);     // packets
  EXPECT_EQ(Be32(&sr[0].bytes[24]), 112u);   // octets, whole packets
  // Nothing was sent since the previous report, so a session in sender mode falls back to a
  // receiver report, type 201.
  ASSERT_EQ(a.rtcp.SendRtcp(), 0);
  EXPECT_EQ(w.Take(0)[0].bytes[1], 201);
  CZrtRtcp bare;
  EXPECT_EQ(bare.SendRtcp(), ZRT_ERR_NOT_READY);
  EXPECT_EQ(bare.Create(0), ZRT_ERR_SSRC_ZERO);
}

TEST(LrtpRtcp, ProbationJumpsAndLossInReportBlocks) {
  // A new source has to deliver consecutive packets before it counts: 10 sets probation to 2, 11
  // and 12 bring it to 0, and only 12 is counted as received. Then 13 to 19 and 22 make 9.
  Wire w;
  End b(w, 1, 0xB1, false, false);
  const u32 src = 0x5005;
  auto recv = [&](u16 seq) { return b.rtcp.UpdateRecv(src, 100, 0, seq); };
  ASSERT_EQ(recv(10), 0);
  EXPECT_EQ(b.rtcp.FindSource(src)->m_tSeq.probation, 2u);
  ASSERT_EQ(recv(11), 0);
  EXPECT_EQ(b.rtcp.FindSource(src)->m_tSeq.probation, 1u);
  ASSERT_EQ(recv(12), 0);
  EXPECT_EQ(b.rtcp.FindSource(src)->m_tSeq.probation, 0u);
  EXPECT_EQ(b.rtcp.FindSource(src)->m_tSeq.received, 1u);
  for (u16 s = 13; s < 20; ++s) recv(s);
  recv(22);  // 20 and 21 lost
  EXPECT_EQ(b.rtcp.FindSource(src)->m_tSeq.received, 9u);
  recv(9000);  // a jump: not counted
  EXPECT_EQ(b.rtcp.FindSource(src)->m_tSeq.received, 9u);
  recv(9001);  // the same jump again: the source starts over
  EXPECT_EQ(b.rtcp.FindSource(src)->m_tSeq.base_seq, 9001u);
  EXPECT_EQ(b.rtcp.FindSource(src)->m_tSeq.received, 1u);
  // Since the restart at 9001, the packets 9002 to 9011 and 9015 bring received to 12. Expected is
  // 9015 - 9001 + 1 = 15, so 3 are lost and the fraction is 768 / 15 = 51.
  for (u16 s = 9002; s < 9012; ++s) recv(s);
  recv(9015);
  ASSERT_EQ(b.rtcp.SendRtcp(), 0);
  auto rr = w.Take(1);
  ASSERT_EQ(rr.size(), 1u);
  const u8* blk = &rr[0].bytes[8];
  EXPECT_EQ(rr[0].bytes[0] & 0x1F, 1);
  EXPECT_EQ(Be32(blk), src);
  EXPECT_EQ(Be32(blk + 4) & 0xFFFFFF, 3u);  // 9012..9014
  EXPECT_EQ(Be32(blk + 4) >> 24, (3u << 8) / 15u);
  EXPECT_EQ(Be32(blk + 8), 9015u);
  // A packet carrying the session's own SSRC is refused and not taken as a source.
  EXPECT_EQ(b.rtcp.UpdateRecv(0xB1, 1, 0, 1), ZRT_ERR_SSRC_OWN);
}

TEST(LrtpRtcp, FortySourcesTakeTwoReports) {
  Wire w;
  End b(w, 1, 0xB2, false, false);
  // Four consecutive packets take a source past probation, which ends with the third.
  for (u32 s = 1; s <= 40; ++s) {
    for (u16 q = 0; q < 4; ++q) b.rtcp.UpdateRecv(0x1000 + s, 1, 0, q);
  }
  ASSERT_EQ(b.rtcp.SendRtcp(), 0);
  ASSERT_EQ(b.rtcp.SendRtcp(), 0);
  ASSERT_EQ(b.rtcp.SendRtcp(), 0);
  auto out = w.Take(1);
  ASSERT_EQ(out.size(), 3u);
  // The count field has 5 bits, so one report holds at most 31 blocks. The second goes on with the
  // 32nd source, 0x1020, and takes the remaining 9. The third has none, as nothing was received
  // after those reports.
  EXPECT_EQ(out[0].bytes[0] & 0x1F, 31);
  EXPECT_EQ(Be32(&out[0].bytes[8]), 0x1001u);
  EXPECT_EQ(out[1].bytes[0] & 0x1F, 9);
  EXPECT_EQ(Be32(&out[1].bytes[8]), 0x1020u);
  EXPECT_EQ(out[2].bytes[0] & 0x1F, 0);
}

TEST(LrtpRtcp, CollisionSendsOneByeAndReceiverIgnoresOwnRr) {
  Wire w;
  End a(w, 0, 0xC011, false, true);
  End b(w, 1, 0xC011, false, false);  // same SSRC on purpose
  ASSERT_EQ(b.rtcp.SendRtcp(), 0);  // RR carrying 0xC011
  auto rr = w.Take(1);
  ASSERT_EQ(rr.size(), 1u);
  b.FeedRtcp(rr[0]);  // receiver mode: RR ignored
  EXPECT_EQ(b.rtcp.GetCollisionState(), 0u);
  a.FeedRtcp(rr[0]);
  EXPECT_EQ(a.rtcp.GetCollisionState(), 1u);
  ASSERT_EQ(a.rtcp.SendRtcp(), 0);
  auto r1 = w.Take(0)[0].bytes;
  // Receiver report, CNAME and rate item as usual, then 8 bytes of BYE. The BYE starts at byte 40,
  // so its type is at byte 41.
  ASSERT_EQ(r1.size(), 8u + 12u + 20u + 8u);
  EXPECT_EQ(r1[41], 203);
  // The state goes from 1, collision seen, to 2, BYE sent. A further collision in state 2 does not
  // bring a second BYE, so the report is back to 40 bytes.
  a.FeedRtcp(rr[0]);
  ASSERT_EQ(a.rtcp.SendRtcp(), 0);
  EXPECT_EQ(w.Take(0)[0].bytes.size(), 40u);
  EXPECT_EQ(a.rtcp.GetCollisionState(), 2u);
}

TEST(LrtpRtcp, RateItemSenderReportAndDlsr) {
  Wire w;
  End a(w, 0, 0xA1, false, true);
  End b(w, 1, 0xB3, false, false);
  // b hears a's stream: 1000 bytes in the interval give 200 bytes/s.
  u8 d[500] = {};
  for (int i = 0; i < 4; ++i) {
    // 238 bytes of payload and 12 of header make 250 per datagram.
    zrt::TRtpPack p = Pack(34, 1, d, 238);
    ASSERT_EQ(a.rtp.Write(&p, 1, 0), 0);
  }
  for (const auto& dg : w.Take(0)) b.Feed(dg);
  ASSERT_EQ(a.rtcp.SendRtcp(), 0);
  auto sr = w.Take(0);
  b.FeedRtcp(sr[0]);
  const TZrtRtcpSource* s = b.rtcp.FindSource(0xA1);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->m_dwRtpTs, 1u);
  // The LSR is the middle 32 bits of the 64-bit NTP time: the low half of the seconds word and the
  // high half of the fraction word.
  EXPECT_EQ(s->m_dwLSR, (Be32(&sr[0].bytes[8]) << 16) | (Be32(&sr[0].bytes[12]) >> 16));
  // The clock has to move between the arrival of the sender report and b's own report, as the DLSR
  // is the time between the two.
  g_now_us += 2000000;  // 2 s later
  ASSERT_EQ(b.rtcp.SendRtcp(), 0);
  auto rr = w.Take(1)[0].bytes;
  // The rate counts 28 extra bytes per datagram and divides by a fixed 5 seconds, although the
  // clock moved by 2: 4 * 278 = 1112, and 1112 / 5 gives 222.
  EXPECT_EQ(b.rtcp.GetRecvRate(), (4u * (250u + 28u)) / 5u);
  const u8* blk = &rr[8];
  EXPECT_EQ(Be32(blk + 16), s->m_dwLSR);
  EXPECT_EQ(Be32(blk + 20), 2u << 16);  // DLSR 2 s in 1/65536 s
  // Receiver report header 8, one block 24, CNAME packet 12, then the SDES header and SSRC of the
  // rate packet: the item starts at byte 52, with its values after the type and length bytes.
  const size_t rate_at = 8 + 24 + 12 + 8;
  EXPECT_EQ(Be32(&rr[rate_at + 2]), 112358u);
  EXPECT_EQ(Be32(&rr[rate_at + 6]), (4u * (250u + 28u)) / 5u);
}

// A global, as the callback is a plain function and ignores its context pointer. Each answer
// replaces the one before.
std::vector<u8> g_ack;
void OnAck(u8* data, s32 len, void*) { g_ack.assign(data, data + len); }
// The answer carries received and then received plus lost, so these values appear in it as 90 and
// 100.
void Counts(void*, u32* received, u32* lost) {
  *received = 90;
  *lost = 10;
}

TEST(LrtpRtcp, PacketRequestProbeIsAnsweredOnlyForKnownSources) {
  Wire w;
  End a(w, 0, 0xA2, false, true);
  End b(w, 1, 0xB4, false, false);
  a.rtcp.SetRtcpCallback(&OnAck, nullptr);
  b.rtcp.SetRequestInfoCallback(&Counts, nullptr);
  const u8 probe[5] = {1, 2, 3, 4, 5};
  ASSERT_EQ(a.rtcp.SendPacketRequest(probe, 5), 0);
  // Kept for feeding twice: the same bytes are ignored before b has heard from a and answered
  // afterwards.
  auto req = w.Take(0);
  ASSERT_EQ(req.size(), 1u);
  EXPECT_EQ(req[0].bytes.size(), 20u);  // 12 + item length 7, padded to words
  b.FeedRtcp(req[0]);
  EXPECT_TRUE(w.Take(1).empty());  // a is not known to b yet
  u8 d[10] = {};
  zrt::TRtpPack p = Pack(34, 1, d, 10);
  ASSERT_EQ(a.rtp.Write(&p, 1, 0), 0);
  // One RTP packet is enough to make a known to b. Its 12 + 10 = 22 bytes are the byte count found
  // in the answer below.
  b.Feed(w.Take(0)[0]);
  g_now_us = 5000000;
  b.FeedRtcp(req[0]);
  auto ack = w.Take(1);
  ASSERT_EQ(ack.size(), 1u);
  const auto& k = ack[0].bytes;
  ASSERT_EQ(k.size(), 52u);  // 12 + item length 39, padded
  EXPECT_EQ(k[8], 8);
  EXPECT_EQ(k[9], 39);
  EXPECT_EQ(k[10], 38);
  EXPECT_EQ(k[11], 2);
  EXPECT_EQ(std::vector<u8>(k.begin() + 12, k.begin() + 17), std::vector<u8>(probe, probe + 5));
  EXPECT_EQ(Be32(&k[17]), 90u);
  EXPECT_EQ(Be32(&k[21]), 100u);
  EXPECT_EQ(Be32(&k[25]), 22u);
  EXPECT_EQ(Be32(&k[33]), 5000000u);  // arrival time, low word first
  a.FeedRtcp(ack[0]);
  // The callback gets the item's 39 bytes without the first two, so the data begins with the
  // echoed probe.
  ASSERT_EQ(g_ack.size(), 37u);
  EXPECT_EQ(g_ack[0], 1);
  EXPECT_EQ(a.rtcp.SendPacketRequest(nullptr, 3), ZRT_ERR_NO_PROBE);
  static const u8 big[254] = {};
  EXPECT_EQ(a.rtcp.SendPacketRequest(big, 254), ZRT_ERR_PARAM);
}

TEST(LrtpRtcp, MalformedCompoundsEndTheWalk) {
  Wire w;
  End a(w, 0, 0xA3, false, true);
  Fill(w, a, 5, std::vector<u32>(5, 1));
  // A NACK behind a packet that claims more bytes than remain is not read.
  std::vector<u8> bad = {0x81, 201, 0, 40, 0, 0, 0, 1, 0x81, 205, 0, 3, 0, 0, 0, 1, 0, 0, 0, 0xA3, 0, 1, 0, 0};
  a.FeedRtcp({bad, 2});
  EXPECT_TRUE(w.Take(0).empty());
  // The same NACK on its own is answered, so what stopped it above was the packet in front.
  std::vector<u8> good = {0x81, 205, 0, 3, 0, 0, 0, 1, 0, 0, 0, 0xA3, 0, 1, 0, 0};
  a.FeedRtcp({good, 2});
  EXPECT_EQ(Seqs(w.Take(0)), std::vector<u16>{1});
  // A report whose blocks run past its body reads only whole blocks.
  std::vector<u8> rr = {0x82, 201, 0, 7, 0, 0, 0, 2, 0, 0, 0, 0xA3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  a.FeedRtcp({rr, 2});
  EXPECT_NE(a.rtcp.FindSource(2), nullptr);
}

}  // namespace lrtp_session_test
