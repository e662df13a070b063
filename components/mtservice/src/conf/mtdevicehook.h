#pragma once
// The terminal service's external hook: three callbacks of a host program
// that embeds the service, installed together by MtServiceRegHook (which
// copies the whole record). Nothing in this program installs one; without
// it every use is skipped.
//
//   TMtServiceHook hook{};
//   hook.pfMsgHook = &OnDeviceMsg;      // entry 0: local device commands
//   hook.pfEventHook = &OnServiceEvent; // entry 2: call and service events
//   MtServiceRegHook(&hook);
//   ...
//   MtServiceRegHook(nullptr);          // all three cleared
//
// Entry 0, the message hook, is offered the local device commands the
// channels build (the camera commands a peer's camera requests turn into,
// the video-input changes); MtServiceSetDeviceMsgHook sets it alone.
// Entry 2, the event hook, takes (kind, data, data size): call control's
// events (kind 0 with two u32 words, 1 an incoming call, 2 and 3 a call
// connected, 6 with one u32, 8 the E1 bandwidth query: a u16 in and out
// followed by the peer's u32 IPv4 address) and the service's events
// (event 1 at a channel's first play of a stream). Entry 1 is the host's
// and is never called by the service.
//
// The hooks are called on the service's task, with data they may only use
// for the duration of the call. The record may be set or cleared from any
// task.

#include <cstdint>

class CMtMsg;

using MtDeviceMsgHook = void (*)(const CMtMsg& msg, uint32_t srcId, uint32_t extra);
using MtServiceHostHook = void (*)();
using MtServiceEventHook = void (*)(uint32_t kind, void* data, uint32_t size);

struct TMtServiceHook {
  MtDeviceMsgHook pfMsgHook = nullptr;
  MtServiceHostHook pfHostHook = nullptr;
  MtServiceEventHook pfEventHook = nullptr;
};

// Copies the record; null clears all three.
void MtServiceRegHook(const TMtServiceHook* hook);
// Sets the message hook alone; null clears it.
void MtServiceSetDeviceMsgHook(MtDeviceMsgHook hook);
// Hands a built device command to the message hook when one is set, else nothing.
void MtServiceHandDeviceMsg(const CMtMsg& msg);
// True while an event hook is set.
bool MtServiceHasEventHook();
// Calls the event hook when one is set; false when none is.
bool MtServiceCallEventHook(uint32_t kind, void* data, uint32_t size);
// Call control's kind 0 event: the two words, in this order in memory;
// skipped without an event hook.
void MtServiceHookCallEvent(uint32_t first, uint32_t second);
