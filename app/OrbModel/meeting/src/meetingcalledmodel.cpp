// MeetingCalledModel: accepting and refusing an incoming call.
#include "orb/meeting/meetingcalledmodel.h"

#include "mtc/ctrl/confctrl.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "orb/modelhelpers.h"

namespace orb {

namespace mcalled {
constexpr int32_t kVideoMeeting = 0;
}  // namespace mcalled

// Sets the call protocol for meeting type 0 before the accept command goes out. The result is
// ignored, so the accept is sent whatever it was; without an entity no command is sent.
void MeetingCalledModel::acceptMeeting() {
  ConsoleLog("acceptMeeting");
  (void)OrbModel::setCallProtocol(mcalled::kVideoMeeting);
  if (CMtEntityCtrl* owner = MtEntityPtr()) (void)owner->GetConfCtrl()->AcceptCmd();
}

void MeetingCalledModel::rejectConf() {
  ConsoleLog("rejectConf");
  if (CMtEntityCtrl* owner = MtEntityPtr()) (void)owner->GetConfCtrl()->RejectConfCmd();
}

}  // namespace orb
