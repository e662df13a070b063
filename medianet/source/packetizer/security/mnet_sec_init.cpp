// The start-up of media security: the registries, then the packet
// protections (SRTP first, then H.235) and the algorithm records, so that
// enabling protection on a packetizer finds its implementations.

#include <mutex>

#include "source/packetizer/security/mnet_sec_common.h"

namespace mnet_sec_init {

std::once_flag g_once;
s32 g_rc = MNET_ERROR;

s32 Run() {
  s32 rc = mnet_init_sec_pkt();
  if (rc == MNET_OK) rc = mnet_init_sec_algo();
  if (rc == MNET_OK) rc = mnet_init_sec_key();
  if (rc != MNET_OK) return rc;
  rc = sec_pkt_srtp_init();
  if (rc != MNET_OK) {
    MNET_LOG_E(nullptr, -1, "init srtp sec pkt failed with %d\n", rc);
    return rc;
  }
  rc = sec_pkt_h235_init();
  if (rc != MNET_OK) {
    MNET_LOG_E(nullptr, -1, "init h235 sec pkt failed with %d\n", rc);
    return rc;
  }
  rc = sec_algo_evp_init();
  if (rc != MNET_OK) MNET_LOG_E(nullptr, -1, "init sec algorithms failed with %d\n", rc);
  return rc;
}

}  // namespace mnet_sec_init

s32 mnet_sec_startup() {
  std::call_once(mnet_sec_init::g_once, [] { mnet_sec_init::g_rc = mnet_sec_init::Run(); });
  return mnet_sec_init::g_rc;
}
