#pragma once
// Start-up internals shared with the stop sequence and the tests.

#include <cstdint>

#include "zur/os.h"

// The word size read from a kernel configuration file (CONFIG_64BIT=y), or,
// when the file cannot be read, from the machine name (uname -m); null
// machine: the size of a pointer of this build.
int ZurOsBitsFrom(const char* config_path, const char* machine);

struct ZurTaskList;
// Platform stop: waits (real time, at most wait_ms in all) for the listed
// tasks created by ZurTaskCreate to end by themselves, cancels those still
// running, and empties the list. Returns the number cancelled.
int ZurTaskListDrain(ZurTaskList* list, uint32_t wait_ms);

// Copies up to max task handles of the list (newest first), and their
// serials (ZurTaskListNode::serial) when serials is given; returns how many.
int ZurTaskListHandles(ZurTaskList* list, ZurTaskId* out, int max, uint64_t* serials = nullptr);
