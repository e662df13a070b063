// The dynamic payload-type packetizer: registration (operations follow).
#include "source/packetizer/dynamic/dyn_rtp.h"

namespace dyn_rtp {
mnet_packetizer_t g_record;
s32 refuse(mnet_packetizer_t*) { return MNET_ENOTSUPP; }
}  // namespace dyn_rtp

s32 dyn_rtp_init() {
  if (packetizer_init_record(&dyn_rtp::g_record, "dynamic_rtp") != 0) return MNET_ERROR;
  dyn_rtp::g_record.ops.create_instance = dyn_rtp::refuse;
  dyn_rtp::g_record.ops.destroy_instance = dyn_rtp::refuse;
  return packetizer_register_impl(&dyn_rtp::g_record);
}
