// The packetizers' tag and extension handling on packets as the receive path
// and the send path hand them over: the received packet's header extension
// removed, the endpoint id added as an RTP extension element or an RTCP APP
// packet, and the capability report appended after a receiver report.
//
// Input: byte 0 selects the steps (bit 0 strip, bit 1 RTP endpoint id, bit 2
// RTCP endpoint id, bit 3 capability report, bit 4 the extra RTCP mark);
// byte 1 is the view's offset in the packet's data area; the rest (at most
// 1500 bytes) is the packet.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/mnet_pool.h"
#include "source/packetizer/mnet_packetizer.h"
#include "source/packetizer/mnet_pktz_tag.h"
#include "zurtest/task_stack.h"

// The entry's receive task, which runs the receive paths.
MT_FUZZ_TASK_STACK(0x80000);

namespace pktz_tag_fuzz {

mnet_mem_pool_t* Pool() {
  static mnet_mem_pool_t pool{};
  static const bool ready = mnet_init_pkt_pool(&pool, 4) == 0;
  return ready ? &pool : nullptr;
}

// The view stays inside the data area and within 1500 bytes.
void Check(const mnet_pkt_t* p) {
  if (p->pktz.datalen < 0 || p->pktz.datalen > 1500) abort();
  if (p->pktz.data < p->data || p->pktz.data + p->pktz.datalen > p->data + p->capacity) abort();
}

}  // namespace pktz_tag_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  mnet_mem_pool_t* pool = pktz_tag_fuzz::Pool();
  if (!pool) abort();
  const uint8_t steps = data[0];
  const uint32_t offset = data[1];
  size_t len = size - 2;
  if (len > 1500) len = 1500;
  mnet_pkt_t* p = mnet_alloc_pkt(pool, 1500);
  if (!p) abort();
  const uint32_t room = 1500 - static_cast<uint32_t>(len);
  const uint32_t at = room == 0 ? 0 : offset % (room + 1);
  p->pktz.data = p->data + at;
  p->pktz.datalen = static_cast<s32>(len);
  p->pktz.layer_ts = 5000000;
  if (len) std::memcpy(p->pktz.data, data + 2, len);
  if (steps & 0x10) p->flags = MNET_PKT_FLAG_EXTRA_RTCP;
  static mnet_packetizer_t ins{};
  ins.cfg.app_time = 0;
  if (steps & 1) {
    const s32 before = p->pktz.datalen;
    const s32 rc = packetizer_strip_rtp_ext(p);
    pktz_tag_fuzz::Check(p);
    if (rc == 0 && p->pktz.datalen > before) abort();
    if (rc != 0 && p->pktz.datalen != before) abort();
  }
  if (steps & 2) {
    const s32 before = p->pktz.datalen;
    const s32 rc = packetizer_add_epid(p, 0x0102030405060708ull, FALSE, 0);
    pktz_tag_fuzz::Check(p);
    if (rc == 0 && p->pktz.datalen != before + 12 && p->pktz.datalen != before + 16) abort();
    if (rc != 0 && p->pktz.datalen != before) abort();
    if (rc == 0 && packetizer_strip_rtp_ext(p) != 0) abort();  // a tagged packet strips cleanly
    pktz_tag_fuzz::Check(p);
  }
  if (steps & 4) {
    const s32 before = p->pktz.datalen;
    const s32 rc = packetizer_add_epid(p, 42, TRUE, 0x11223344);
    pktz_tag_fuzz::Check(p);
    if (rc == 0 && p->pktz.datalen != before + 20) abort();
  }
  if (steps & 8) {
    const s32 before = p->pktz.datalen;
    const s32 rc = packetizer_add_rtcp_app(&ins, p, 1, 2, 3);
    pktz_tag_fuzz::Check(p);
    if (rc == 0 && p->pktz.datalen != before + 20) abort();
  }
  mnet_free_pkt(p);
  return 0;
}
