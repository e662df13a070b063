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

// A task's id is its thread's, and the thread library gives it again to a
// thread made once that one has gone. The serial number of a task's
// creation (never 0, never given twice) tells such tasks apart: the serial
// of the task that runs with this id (its entry has not returned), 0 when
// none does.
uint64_t ZurTaskSerial(ZurTaskId task);
// As the two above, for the task of that id and serial only: a later task
// with the same id neither runs for it nor holds the wait. Serial 0: the
// task with the id, whichever it is.
bool ZurTaskIsLive(ZurTaskId task, uint64_t serial);
bool ZurTaskWaitEnded(ZurTaskId task, uint32_t timeout_ms, uint64_t serial);
// Waits (real time, at most timeout_ms) until the thread of every task whose
// entry has returned has gone; true when they have. Otherwise `still` (when
// given) names the tasks whose threads are still ending.
bool ZurTaskWaitAllLeft(uint32_t timeout_ms, std::string* still = nullptr);
