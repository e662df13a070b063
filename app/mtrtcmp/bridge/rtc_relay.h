#pragma once
// The bridge program's end of the desktop's RTC facade. The relay is the
// delegate of the bridge's RtcHelper, in front of the stack's reports (which
// still get every event): each of the engine's events also goes, as its
// Ev_MtRtcUi_*_Ntf message, over the stack's node to the application OrbRtc
// of the stack's process once the facade there said it is bound. The
// application OrbRtc of this program (open to the stack's node, and taking
// messages from that node only) applies the facade's calls to the bridge's
// RtcHelper.
//
// The mixed-audio map: each changed map goes to the desktop with a number
// (1, 2, ...); the engine keeps it as its last map at once. The desktop
// answers with the number and the CSRCs to look up; only an answer to the
// last map sent makes the conference be asked (Ev_MT_RtcGetTerInfo_Cmd per
// CSRC), an older one is dropped. While no facade is bound the stack's
// reports answer the map as before (every CSRC is looked up).
//
// The meeting camera's state goes to the desktop after each start and stop
// (Ev_MtRtcUi_CameraCapturer_Ntf) with the preview's handle, track id
// kRtcRelayPreviewTrackId, while it runs.
//
// The devices: when the facade binds, the relay pushes the bridge's audio
// devices (names, the index in use), cameras and camera index
// (Ev_MtRtcUi_Devices_Ntf), then reads them again every second and pushes
// them when they changed; a changed default audio device (the sound
// server's listener) is pushed at once and told (Ev_MtRtcUi_AudioDeviceChanged_Ntf).
// The facade's device calls (Ev_MtRtcUi_*_Req, numbered) are applied on the
// relay's task and each is answered with Ev_MtRtcUi_DeviceCall_Rsp of its
// number, after the devices it changed were pushed; a settings camera that
// started is answered with its preview's handle, once its session runs (at
// most 1 s later). The device test's meter
// readings go to the desktop as they come (Ev_MtRtcUi_AudioPower_Ntf).
//
// For tests, --test-relay (taken out of the arguments by
// TakeRelayTestOption) lets the relay take Ev_MtRtcUi_TestReport_Cmd: pairs
// of bodies, a report's message name (mt.TString) and its record, each
// made as the engine makes it (through the bridge's RtcHelper, the mixed-audio
// map through the engine's own map check).

#include <cstdint>
#include <memory>
#include <string>

namespace rtcf {
class VideoTrack;
}

namespace mtrtcmpbridge {

// The track id of the meeting camera's preview.
inline constexpr char kRtcRelayPreviewTrackId[] = "camera-preview";
// The track id of the settings camera's preview (the settings page's): its
// frame sinks follow the settings capturer across its starts and restarts,
// and get nothing while it is stopped.
inline constexpr char kRtcRelaySettingPreviewTrackId[] = "setting-camera-preview";

// Removes "--test-relay" from argv (argc updated); true when it was there.
bool TakeRelayTestOption(int& argc, char** argv);

// After MtRtcMpStartStackReports: the application OrbRtc and the relay as
// the bridge's RtcHelper's delegate. False when either could not be made
// (logged).
bool RtcRelayStart(uint32_t stackNode, bool testReports);
// Before MtRtcMpStop: the relay lets go of the RtcHelper (the stack's
// reports are its delegate again) and OrbRtc ends.
void RtcRelayStop();

// The video track of this id for the frame sinks: the engine's
// (EngineVideoTrack), else the one the engine last reported under it, and
// under kRtcRelayPreviewTrackId the meeting camera's preview while it runs,
// under kRtcRelaySettingPreviewTrackId the settings camera's preview while
// it runs; null when there is none.
std::shared_ptr<rtcf::VideoTrack> RtcRelayVideoTrack(const std::string& trackId);

}  // namespace mtrtcmpbridge
