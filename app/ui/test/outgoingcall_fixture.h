// The conditions that refuse an outgoing call, shared by the tests of every
// screen that calls (the chat header, the details pane).
#pragma once

#include <QString>

#include "orb/netutil.h"
#include "orb/orbmodel.h"

namespace outgoingcalltest {

struct OutgoingCallRefusal {
  const char* label;
  bool network;
  bool registered;
  bool inMeeting;
  bool incoming;
  const char* text;  // nullptr: nothing shown
};

// In the order the checks run: the network first, then the registration,
// then a call or meeting that runs.
inline constexpr OutgoingCallRefusal kOutgoingCallRefusals[] = {
    {"network down", false, true, false, false, "网络异常，请检查网络设置。"},
    {"network down in a meeting", false, true, true, true, "网络异常，请检查网络设置。"},
    {"not registered", true, false, true, false, nullptr},
    {"call offered", true, true, true, true, "当前已有一路通话"},
    {"in a meeting", true, true, true, false, "当前正在会议中"},
};

// Sets the network, registration and meeting state of a case.
inline void ApplyOutgoingCallRefusal(const OutgoingCallRefusal& c) {
  const bool network = c.network;
  orb::NetworkStatesUtil::setReachabilityMonitor(
      [network] { return network ? orb::Reachability::kReachableViaWiFi : orb::Reachability::kNotReachable; });
  orb::OrbModel::setRegisterMeetingServerSuccess(c.registered);
  orb::OrbModel::setIsInMeeting(c.inMeeting);
  orb::OrbModel::setIsMeetingInComing(c.incoming);
}

// The text a case shows (empty: none).
inline QString OutgoingCallRefusalText(const OutgoingCallRefusal& c) {
  return c.text != nullptr ? QString::fromUtf8(c.text) : QString();
}

}  // namespace outgoingcalltest
