#pragma once
// The terminal stack's start and stop, called by the desktop layer (and by
// the headless launcher app/mtstack):
//
//   MtStackSetBaseDir(confBase, 0);     // configuration base
//   MtStackSetBaseDir(logBase, 1);      // log base
//   MtStackStart(record);               // registers the linked-in components and
//                                       // brings the stack up (StartMtSysCtrl)
//   ...                                 // components come and go through the
//                                       // service manager (Ev_MT_SrvStart_Cmd)
//   MtStackStop();                      // StopMtSysCtrl
//
// StartMtSysCtrl brings up, in this order: the platform layer (when not up
// yet), the system paths, the log client, the message library, the data
// store, the service manager "MtSysCtrl", the bus, the terminal information,
// the configuration service, the terminal service, the service manager's
// subscriptions, then (after 500 ms) the security application, the access
// gateway and the APS client. A step that fails (the data store cannot
// serve, an application cannot be made, a data-store write is refused) ends
// the start: what did start is stopped again and the start reports failure,
// naming the step (MtStackFailedStep). StopMtSysCtrl ends the service manager (whose
// exit calls the end function of every registered component, in
// registration order), then the bus, the configuration service, the security
// application and the terminal service, and last the log client. The data
// store, the access gateway and the APS client end with the process.
//
// Start and stop run on the calling thread and block it; call them from one
// thread, once each per run.

#include <cstdint>

// The desktop's terminal record, TTerminalInfo_Api (468 bytes): model (an
// EmMtModel value) and NUL-terminated texts; the client API's struct of the
// terminal information.
#include "mtapi/apistruct_structcfg.h"

namespace mt {
class TTerminalInfo;
}

static_assert(sizeof(TTerminalInfo_Api) == 468, "the desktop's terminal record is 468 bytes");

// ---- facade of the desktop layer (0 success, as the desktop expects)

// Registers the linked-in components (agent, misc, rest, upgrade, record, im,
// dcs, mtrtcservice) with the service manager and starts the stack with the
// record as terminal information. 0 started; 1 when the record's model is
// not an EmMtModel value (nothing is started) or the stack did not start.
[[nodiscard]] int MtStackStart(TTerminalInfo_Api record);
// StopMtSysCtrl. 0 when everything ended; 1 when something did not end in time.
[[nodiscard]] int MtStackStop();
// Sets the log base directory (isLog non-zero) or the configuration base
// directory (isLog 0); at most 127 characters are kept. 0.
int MtStackSetBaseDir(const char* path, int isLog);
// The system directory of a kind (see MtGetSysDirPath): 1 copied, 0 for a
// null buffer or an unknown kind.
int MtStackGetSysDirPath(uint32_t type, char* buffer, uint32_t length, int isLog);

// ---- the stack itself (1 success)

// startParam: the component start parameter handed to the components this
// function starts (its first u32 is the run mode). info: the terminal
// information; null stores none. 1 when the stack was brought up; 0 when the
// platform layer could not be initialised, the stack is already running, or
// a step of the start failed (logged; what had started is stopped again).
[[nodiscard]] int StartMtSysCtrl(void* startParam, const mt::TTerminalInfo* info);
// 1 when every application ended (or the stack was not running); 0 when one
// did not end in time (logged).
[[nodiscard]] int StopMtSysCtrl();
// The step at which the last start failed, as the step observer names it
// ("InitDSS", "MtDispatchStart", ...; "ZurInitEx" for the platform layer),
// or null when it did not fail at a step (it worked, or the stack was
// already running).
const char* MtStackFailedStep();

// Observer of the start and stop steps: called with the name of each
// function just before the stack calls it ("MtDispatchStart", "RestStop",
// ...), in the order they run. The start and end functions of the
// registered components run on the service manager's task, the others on
// the caller's. Null removes the observer. For progress lines and tests.
using MtStackStepObserver = void (*)(const char* step);
void MtStackSetStepObserver(MtStackStepObserver observer);
