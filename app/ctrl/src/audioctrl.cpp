// CAudioCtrl (see audioctrl.h): the kept flags (the other requests are
// table rows, tables/forward_devices.tsv).

#include "mtc/ctrl/audioctrl.h"

#include "mtapi/mtapi_vc.h"

namespace {  // names of this file only (the library builds in unity batches)

constexpr uint32_t kAudioSession = 1;

// A cleared flag that the entry fills; 0 when it failed.
uint32_t AudioFlag(uint32_t (*entry)(BOOL32*, uint32_t)) {
  BOOL32 flag = 0;
  return entry(&flag, kAudioSession) == 0 ? uint32_t(flag) : 0;
}

}  // namespace

CAudioCtrl::CAudioCtrl() { RegisterTableHandlers(); }

CAudioCtrl::~CAudioCtrl() = default;

void CAudioCtrl::RegisterHandlers() { RegisterTableHandlers(); }

uint32_t CAudioCtrl::GetMicMuteState() { return AudioFlag(&ZrtMt_IsLocalMicMute); }

uint32_t CAudioCtrl::GetSpeakerQuietState() { return AudioFlag(&ZrtMt_IsLocalSpkQuite); }
