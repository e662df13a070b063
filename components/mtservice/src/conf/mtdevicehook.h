#pragma once
// The service's device-message hook: a host that embeds the terminal
// service may take the local device commands the service builds (the
// camera commands a peer's camera requests turn into, the video-input
// changes). Nothing in the program sets it; without a hook the commands
// are built and dropped.
//
//   MtServiceSetDeviceMsgHook(&OnDeviceMsg);   // the host's callback
//   ...
//   MtServiceSetDeviceMsgHook(nullptr);        // cleared
//
// The hook is called on the service's task, with a message it may only
// read for the duration of the call. It may be set or cleared from any
// task.

class CMtMsg;

using MtDeviceMsgHook = void (*)(const CMtMsg&);

// Sets the hook; null clears it.
void MtServiceSetDeviceMsgHook(MtDeviceMsgHook hook);
// Hands a built device command to the hook when one is set, else nothing.
void MtServiceHandDeviceMsg(const CMtMsg& msg);
