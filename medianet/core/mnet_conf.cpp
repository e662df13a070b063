// Conference mode, VBR and policy modes, A/V sync parameters, key-frame
// requests and the periodic send work of an entry.

#include "common/mnet_types.h"
#include "core/mnet_entry.h"
#include "core/mnet_policy.h"

s32 mnet_set_policy_mode(MNET_HANDLE handle, s32 mode, u32 value) {
  (void)handle;
  (void)mode;
  (void)value;
  return MNET_ENOTSUPP;
}
