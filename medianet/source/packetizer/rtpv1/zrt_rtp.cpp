// The legacy RTP packetizer: registration (operations follow).
#include "source/packetizer/rtpv1/zrt_rtp.h"

namespace zrt_rtp {
mnet_packetizer_t g_record;
s32 refuse(mnet_packetizer_t*) { return MNET_ENOTSUPP; }
}  // namespace zrt_rtp

s32 zrt_rtp_init() {
  if (packetizer_init_record(&zrt_rtp::g_record, "zrt_rtp") != 0) return MNET_ERROR;
  zrt_rtp::g_record.ops.create_instance = zrt_rtp::refuse;
  zrt_rtp::g_record.ops.destroy_instance = zrt_rtp::refuse;
  return packetizer_register_impl(&zrt_rtp::g_record);
}
