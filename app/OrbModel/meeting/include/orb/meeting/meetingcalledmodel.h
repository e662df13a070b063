#pragma once
// MeetingCalledModel: the incoming-call window's model. It accepts the call
// (as a video meeting) or refuses it; it has no state, so any thread may
// call it.

#include "orb/orbmodel.h"

namespace orb {

class MeetingCalledModel : public OrbModel {
 public:
  MeetingCalledModel() = default;
  MeetingCalledModel(const MeetingCalledModel&) = delete;
  MeetingCalledModel& operator=(const MeetingCalledModel&) = delete;

  // Records a video meeting and sets the call protocol, then accepts.
  void acceptMeeting();
  // Refuses the call.
  void rejectConf();
};

}  // namespace orb
