#pragma once
// Liveness of the tasks created by ZurTaskCreate, for platform stop.

#include <cstdint>

#include "zur/os.h"

// True while a task created by ZurTaskCreate with this id still runs.
bool ZurTaskIsLive(ZurTaskId task);
// Number of tasks created by ZurTaskCreate that still run.
uint32_t ZurTaskLiveCount();
// Waits (real time, at most timeout_ms) until task has ended; true when it has.
bool ZurTaskWaitEnded(ZurTaskId task, uint32_t timeout_ms);
