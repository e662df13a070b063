#pragma once
// Stand-in components: the start and stop of a terminal component whose real
// code is not in the tree yet. Each stand-in lives in the folder of the
// component it stands for and describes its applications as component rows;
// the framework's lifecycle (mtabstractinstance/mtlifecycle.h) creates those
// applications, reports their start result, keep-alives and end result to
// the service manager through the bus like the real component, and ends
// them again. The real component replaces the folder's src/ and keeps its
// include/<dir>/start.h.
//
//   constexpr TMtStandInApp kRestApp = {kMtRestApp, "MDL_REST", {"rest", 5000, "", 5000, false}};
//   int RestStart(void* startParam) {
//     mtLogRegModule("MDL_REST", "rest", 0);
//     return MtStandInStartApp(kRestApp);
//   }
//   int RestStop() { return MtStandInStopApp(kRestApp); }

#include "mtabstractinstance/mtlifecycle.h"

using TMtStandInReport = TMtAppReport;
using TMtStandInApp = TMtComponentRow;

// Timer of a stand-in's keep-alive.
inline constexpr uint32_t kMtStandInKeepAliveTimer = kMtKeepAliveTimer;

// An application of a stand-in has no code: the framework's reporting-only
// instance runs it.
[[nodiscard]] inline int MtStandInStartApp(const TMtStandInApp& app) { return MtComponentStartApp(app); }
[[nodiscard]] inline int MtStandInStopApp(const TMtStandInApp& app) { return MtComponentStopApp(app); }
inline bool MtStandInIsRunning(const TMtStandInApp& app) { return MtComponentIsRunning(app); }
