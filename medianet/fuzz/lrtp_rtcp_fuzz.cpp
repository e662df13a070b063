// RTCP compounds (and RTP datagrams) from a peer of the legacy stack, as the
// legacy media hands them to its sessions: CZrtRtcp::DealRtcp walks the
// compound (reports, SDES with the CNAME, rate, resend request and
// packet-request items, BYE, generic NACK), which may resend stored
// packets from the partner CZrtRtp or answer a probe; CZrtRtp::DealData
// parses an RTP datagram into the receiver's statistics.
//
// Input: byte 0 picks the target (bit 0: the sending end's RTCP session or
// the receiving end's; bit 1: the datagram goes to the receiving end's RTP
// session instead); the rest is the datagram (cut to 1500 bytes), in a
// buffer of its own exact length.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/mnet_os.h"
#include "common/mnet_pool.h"
#include "core/mnet_entry.h"
#include "source/media/mnet_media.h"
#include "source/media/zrt_impl/zrt_rs_fec.h"
#include "source/media/zrt_impl/zrt_rtcp_session.h"
#include "source/media/zrt_impl/zrt_rtp_session.h"
#include "zurtest/task_stack.h"

// The library's receive task runs the sessions' intake: the thread layer's
// default stack.
MT_FUZZ_TASK_STACK(MNET_OS_DEFAULT_STACK);

namespace lrtp_rtcp_fuzz {

using zrt::CZrtRtcp;
using zrt::CZrtRtp;

s32 Out(void*, mnet_pkt_t* pkt, s32) {
  volatile u32 sum = 0;
  if (pkt->pktz.datalen <= 0 || pkt->pktz.datalen > 1500 || pkt->ref != 1) abort();
  for (s32 i = 0; i < pkt->pktz.datalen; i++) sum = sum + pkt->pktz.data[i];
  return 0;
}

void OnPacket(zrt::TRtpPack* p, void*) {
  volatile u32 sum = 0;
  if (p->m_nRealSize < 0 || p->m_nRealSize > 8192) abort();
  for (s32 i = 0; i < p->m_nRealSize; i++) sum = sum + p->m_pPackData[i];
}

void OnAck(u8* data, s32 len, void*) {
  volatile u32 sum = 0;
  for (s32 i = 0; i < len; i++) sum = sum + data[i];
}

void Counts(void*, u32* received, u32* lost) {
  *received = 10;
  *lost = 1;
}

struct End {
  CZrtRtp rtp;
  CZrtRtcp rtcp;
};

struct World {
  mnet_mem_pool_t pool{};
  mnet_entry_t entry{};
  mnet_media_t media{};
  End snd, rcv;
  bool ok = false;

  World() {
    if (mnet_init_pkt_pool(&pool, 64) != 0) return;
    mnet_entry_init_record(&entry);
    entry.recv_pkt_pool = &pool;
    media.entry = &entry;
    media.sendto_cb.func = &Out;
    // The sender: a stored run of packets for resend requests, RS repair on
    // so that report blocks reach the rate adaptation's fields.
    for (End* e : {&snd, &rcv}) {
      const u32 ssrc = e == &snd ? 0x11111111u : 0x22222222u;
      if (e->rtp.Create(ssrc, 0) != 0 || e->rtcp.Create(ssrc) != 0) return;
      e->rtp.SetRtcp(&e->rtcp);
      e->rtcp.SetRtp(&e->rtp);
      e->rtcp.SetMode(e == &snd ? 1 : 0);
      if (e->rtp.SetNetSender(&media) != 0 || e->rtcp.SetNetSender(&media) != 0) return;
    }
    snd.rtcp.SetRtcpCallback(&OnAck, nullptr);
    rcv.rtcp.SetRequestInfoCallback(&Counts, nullptr);
    rcv.rtp.SetCallBack(&OnPacket, nullptr);
    if (snd.rtp.SetResendBuffer(64, 1) != 0) return;
    if (snd.rtp.m_pCRsSndFec == nullptr || snd.rtp.m_pCRsSndFec->RsCreate(4, 100000, 25, nullptr, nullptr) != 0) return;
    snd.rtp.m_bRsOn = 1;
    u8 payload[100];
    for (int i = 0; i < 80; i++) {
      std::memset(payload, i, sizeof payload);
      zrt::TRtpPack p{};
      p.m_byPayload = 34;
      p.m_dwTimeStamp = 1000u + static_cast<u32>(i / 4) * 3000u;
      p.m_pPackData = payload;
      p.m_nRealSize = 20 + i;
      if (snd.rtp.Write(&p, 1, 0) != 0) return;
    }
    // The receiver knows a few sources, so probes and SR are answered.
    for (u32 s : {0x11111111u, 0x12345678u, 0x0u}) {
      for (u16 q = 0; q < 3; q++) rcv.rtcp.UpdateRecv(s, 1, 0, q);
    }
    ok = true;
  }
};

}  // namespace lrtp_rtcp_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static lrtp_rtcp_fuzz::World w;
  if (!w.ok) abort();
  if (size == 0) return 0;
  const u8 sel = data[0];
  size_t n = size - 1;
  if (n > 1500) n = 1500;
  std::vector<u8> dgram(data + 1, data + 1 + n);
  u8* p = dgram.empty() ? nullptr : dgram.data();
  const zrt::TZrtNetAddr src{0x0100007F, 0x1388};
  if (sel & 2) {
    w.rcv.rtp.DealData(p, static_cast<s32>(n), &src, 0);
  } else if (sel & 1) {
    w.rcv.rtcp.DealRtcp(p, static_cast<s32>(n), &src);
  } else {
    w.snd.rtcp.DealRtcp(p, static_cast<s32>(n), &src);
  }
  // Reports keep the tables' bookkeeping in use.
  (void)w.snd.rtcp.SendRtcp();
  (void)w.rcv.rtcp.SendRtcp();
  return 0;
}
