#pragma once
// Liveness of the tasks created by ZurTaskCreate, for platform stop.

#include <cstdint>
#include <string>

#include "zur/os.h"

// A task has ended once its thread has gone, not when its entry returns: the
// thread still runs its thread-local destructors and the thread-stop
// handlers of libraries after that.
//
// True while a task created by ZurTaskCreate with this id still runs, its
// end included.
bool ZurTaskIsLive(ZurTaskId task);
// Number of tasks created by ZurTaskCreate whose entry has not returned.
uint32_t ZurTaskLiveCount();
// Waits (real time, at most timeout_ms) until task has ended and its thread
// has gone; true when it has.
bool ZurTaskWaitEnded(ZurTaskId task, uint32_t timeout_ms);
// Waits (real time, at most timeout_ms) until the thread of every task whose
// entry has returned has gone; true when they have. Otherwise `still` (when
// given) names the tasks whose threads are still ending.
bool ZurTaskWaitAllLeft(uint32_t timeout_ms, std::string* still = nullptr);
