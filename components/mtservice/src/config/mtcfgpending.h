#pragma once
// What the configuration module keeps between the steps of a change that
// waits on a timer.

#include "modules/mtservicecfghandler.h"
#include "structcfg.pb.h"

struct CMtServiceCfgHandler::TPending {
  // The SIP connection change: the SIP server record to bring back up once
  // kTimerSipConnReReg fires (valid while sipWaiting).
  mt::TMtSipSvrAddr sipSvr;
  bool sipWaiting = false;
};
