#pragma once
// Dispatch task status for the status dumps (ZurDispatchShow, ZurNodeShow).

#include <cstdint>

struct TZurDispatchStatus {
  uint32_t dwCurNode, dwMaxMsgWaiting, dwMsgIncome, dwMsgProcessed, dwMsgWaitingTop, dwQueueLen;
  int32_t nReadFd, nWriteFd;  // -1: the dispatch queue is not a pipe
  uint64_t qwMaxSendTicks;    // longest frame send, in 10 ms ticks
};

// The counters are read under the dispatch lock.
void DispatchStatusGet(TZurDispatchStatus* ptOut);
