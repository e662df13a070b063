// The webrtc_rtp send path over whatever bytes the application or the
// engine channel's module hands it: the RTP header and extension read for
// the payload length, the retransmission element looked for, the sender
// report put into the header extension, the CSRC list inserted, the tags
// added or the extension stripped, the payload type remapped, and the packet
// handed to the send callback. Every packet handed out stays within 1500
// bytes and every pool packet comes back.
//
// Input: byte 0 selects (bit 0 the application path, else the module's; bit
// 1 the module's RTCP operation; bit 2 an audio sender with two CSRCs; bit 3
// both endpoint ids; bit 4 stripping; bit 5 a long CNAME; bit 6 the payload
// type map 0..127 -> 127 - pt; bit 7 the RTCP flag bit 2); byte 1 the
// application packet's head room; the rest (at most 1500 bytes) the packet.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/mnet_os.h"
#include "common/mnet_pool.h"
#include "common/mnet_slab.h"
#include "core/mnet_entry.h"
#include "source/packetizer/mnet_packetizer.h"
#include "source/packetizer/rtp_alfec.h"
#include "source/packetizer/rtpv2/webrtc_rtp.h"
#include "zurtest/task_stack.h"

// The entry's send task and the engine's module threads, which send.
MT_FUZZ_TASK_STACK(MNET_OS_DEFAULT_STACK);

namespace rtpsend_pktz_send_fuzz {

struct Rig {
  mnet_mem_pool_t pool{};
  mnet_entry_t entry{};
  mnet_packetizer_t pk{};
  webrtc_rtp_ins* ins = nullptr;
  bool ready = false;
};

s32 Check(void*, mnet_pkt_t* p, s32) {
  if (p->pktz.datalen <= 0 || p->pktz.datalen > 1500) abort();
  if (p->pktz.data < p->data || p->pktz.data + p->pktz.datalen > p->data + p->capacity) abort();
  return 0;
}

Rig& Get() {
  static Rig rig;
  if (!rig.ready) {
    if (mnet_init_pkt_pool(&rig.pool, 16) != 0) abort();
    mnet_entry_init_record(&rig.entry);
    rig.entry.handle = 7;
    rig.entry.send_pkt_pool = &rig.pool;
    rig.entry.send_packetizer = &rig.pk;
    rig.pk.lock = mnet_os_rwlock_create();
    rig.pk.cfg.media_type = 106;
    rig.pk.cfg.packetizer_type = 1;
    rig.pk.cfg.version = 14;
    rig.pk.cfg.channel_id = 7;
    rig.pk.cfg.send = TRUE;
    rig.pk.owner = &rig.entry;
    rig.pk.sendto_cb = &Check;
    rig.ins = new webrtc_rtp_ins(&rig.pk);
    rig.pk.impl = rig.ins;
    rig.ready = rig.pk.lock != nullptr;
  }
  return rig;
}

u32 Used(mnet_mem_pool_t* pool) {
  mnet_mem_class_info_t info{};
  mnet_mem_class_info(pool, 0, &info);
  return info.used_blocks;
}

}  // namespace rtpsend_pktz_send_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace rtpsend_pktz_send_fuzz;
  if (size < 2) return 0;
  Rig& rig = Get();
  if (!rig.ready) abort();
  const u8 sel = data[0];
  const u32 headroom = data[1];
  size_t len = size - 2;
  if (len > 1500) len = 1500;

  mnet_packetizer_t& pk = rig.pk;
  pk.cfg.media_type = (sel & 4) ? 0 : 106;
  rig.ins->IsAudio = (sel & 4) ? 1 : 0;
  pk.cfg.csrc.num = (sel & 4) ? 2 : 0;
  pk.cfg.csrc.csrc[0] = 0x11111111;
  pk.cfg.csrc.csrc[1] = 0x22222222;
  rig.entry.data_epid = (sel & 8) ? 0x0102030405060708ull : 0;
  rig.entry.fb_epid = (sel & 8) ? 0x1112131415161718ull : 0;
  pk.cfg.strip = (sel & 16) ? TRUE : FALSE;
  std::memset(rig.ins->cname, 'c', (sel & 32) ? 200 : 5);
  rig.ins->cname[(sel & 32) ? 200 : 5] = 0;
  for (int i = 0; i < 128; ++i) pk.cfg.ptmap[i] = (sel & 64) ? static_cast<u8>(127 - i) : 255;
  // Every application packet is a second after the last report.
  pk.send_fb_statis.last_time = 0;

  if (sel & 1) {
    mnet_pkt_t* p = mnet_alloc_pkt(&rig.pool, 1500);
    if (!p) abort();
    p->ref = 1;
    p->headroom = headroom;
    const u32 at = headroom < 1500 - len ? headroom : static_cast<u32>(1500 - len);
    p->pktz.data = p->data + at;
    p->pktz.datalen = static_cast<s32>(len);
    p->pktz.layer_ts = 5'000'000;
    if (len) std::memcpy(p->pktz.data, data + 2, len);
    mnet_os_rwlock_rdlock(pk.lock);
    webrtc_rtp_app_send(&pk, p, 0);
    mnet_os_rwlock_unlock(pk.lock);
    if (p->pktz.datalen < 0 || p->pktz.data + p->pktz.datalen > p->data + p->capacity) abort();
    alfec_pkt_drop(p);
  } else if (sel & 2) {
    rig.ins->send_rtcp_packet_ex(data + 2, static_cast<s32>(len), 0, (sel & 128) ? 2 : 0);
  } else {
    rig.ins->send_rtp_packet(data + 2, static_cast<s32>(len));
  }
  if (Used(&rig.pool) != 0) abort();
  return 0;
}
