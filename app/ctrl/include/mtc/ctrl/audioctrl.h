#pragma once
// The audio adapter: takes and drops the codec mute and quiet events (the conference
// adapter posts them).
// Its event rows and forwarders are tables (app/ctrl/tables, tools/gen/gen_ctrl.py).

#include <cstdint>
#include <memory>

#include "mtc/ctrl/gen/audioctrl_types.h"
#include "mtc/ctrl/mtapimsghandler.h"

class CAudioCtrl : public CMtApiMsgHandler {
 public:
  CAudioCtrl();
  ~CAudioCtrl() override;

#include "mtc/ctrl/gen/audioctrl.inc"

};
