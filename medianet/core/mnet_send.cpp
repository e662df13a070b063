// Frame sending and the send-side settings of a handle, and the helpers the
// send and receive operations share (mnet_send.h).

#include "core/mnet_send.h"

#include "common/mnet_log.h"
#include "core/mnet_entry.h"
#include "source/packetizer/mnet_packetizer.h"

BOOL32 mnet_entry_carries_audio(const mnet_entry_t* entry) {
  (void)entry;
  return 0;
}

s32 mnet_entry_send_receivers(mnet_entry_t* entry, u32* count, mnet_send_receiver_t* table) {
  if (!count) return MNET_EINVAL;
  if (!entry || !entry->send_packetizer || !table) {
    *count = 0;
    return MNET_EINVAL;
  }
  const s32 rc = packetizer_get_send_receivers(entry->send_packetizer, count, table);
  if (rc != MNET_OK) *count = 0;
  return rc;
}

s32 set_packetizer_sourceid(mnet_packetizer_t* packetizer, char* id, s32 length, BOOL32 remote, BOOL32 rtx) {
  if (rtx) {
    mnet_pkt_rtx_cfg_t cfg{reinterpret_cast<u8*>(id), length, 0};
    return packetizer_set_rtx(packetizer, &cfg);
  }
  return remote ? packetizer_set_remote_sourceid(packetizer, id, length) : packetizer_set_sourceid(packetizer, id, length);
}
