// The agent's device performance: a loudspeaker's entry has the microphone
// entry's layout but its own record.

#include "mtapi/apistruct_structagent.h"

#include "apiconv_util.h"
#include "structagent.pb.h"

int Api2Pb_TMTAgentLoudspeakerStatus(const TMTAgentDeviceStatus_Api* src, mt::TMTAgentLoudspeakerStatus* dst) {
  if (src == nullptr || dst == nullptr) return 0;
  apiconv::AssignText(dst->mutable_name(), src->achName, sizeof(src->achName));
  dst->set_status(src->bStatus != 0);
  return 1;
}
