#pragma once
// The audio adapter: the local microphone mute and speaker quiet through
// the video-conference API's audio object. It takes and drops the codec
// mute and quiet events 2160 and 2161 (the conference adapter posts them).
// Its event rows and forwarders are tables (app/ctrl/tables, tools/gen/gen_ctrl.py).
//
// Every request addresses session 1.

#include <cstdint>
#include <memory>

#include "mtc/ctrl/gen/audioctrl_types.h"
#include "mtc/ctrl/mtapimsghandler.h"

class CAudioCtrl : public CMtApiMsgHandler {
 public:
  CAudioCtrl();
  ~CAudioCtrl() override;

  // The audio object's kept flags (the values of events 2160 and 2161); 0
  // when the read failed.
  uint32_t GetMicMuteState();
  uint32_t GetSpeakerQuietState();

 protected:
  // Installs the event map; the constructor fills it directly, so nothing
  // calls this.
  virtual void RegisterHandlers();

#include "mtc/ctrl/gen/audioctrl.inc"

};
