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
  // The user stored a SIP server (automatic or manual) during that wait:
  // the user's record stands, even one equal to the disabled copy (the
  // shown server switched off).
  bool sipUserSet = false;

  // The stack restart's "on" (kTimerStackOn) and the call server's stack
  // restart (kTimerCsuReboot) are due: set when the timer starts, cleared
  // when it fires. A stop kills the timers; the next start runs what is due.
  bool stackOnDue = false;
  bool csuRebootDue = false;

  // Ends that wait (nothing when none runs): the kept server goes back into
  // the store unless a server was stored meanwhile (by the user, or one that
  // no longer equals the disabled copy), which stands.
  // True when it was put back. `handler` names the caller in the log line.
  // A start of the service ends a wait that a stop cut short the same way.
  bool EndSipWait(const char* handler);
};
