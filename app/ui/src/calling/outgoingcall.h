// What every outgoing call of the desktop does first: the network,
// registration and running-meeting checks, the main window stepping aside
// for the calling window, and the media set-up (RtcConfigData) from the
// saved camera and microphone settings.
#pragma once

#include <functional>

class QString;
class QWidget;

namespace mtrtcmphost {
struct RtcConfigData;
}

namespace orbui {

// The camera and microphone settings a call starts with ("LocalCameraState",
// "MicrophoneState" of the system settings).
struct OutgoingCallMedia {
  bool camera = false;
  bool microphone = false;
};

// False, after telling the user through `tell` where there is something to
// say, when the network is down, the meeting server is not registered, or a
// call is offered or a meeting runs.
bool outgoingCallAllowed(const std::function<void(const QString&)>& tell);

// Hides the window holding `view` (when it is not the view itself) and shows
// the calling window centred.
void showOutgoingCallWindow(QWidget* view);

// The saved settings.
OutgoingCallMedia outgoingCallSettings();

// Starts the media: a 1280 x 704 static image, the camera and microphone as
// asked and as permitted, handed to the test sink when one is set, else to
// RtcHelper.
void startOutgoingCallMedia(const OutgoingCallMedia& media);

// The sink of the media set-up (tests; empty: RtcHelper).
void setOutgoingCallRtcSink(std::function<void(const mtrtcmphost::RtcConfigData&)> sink);

}  // namespace orbui
