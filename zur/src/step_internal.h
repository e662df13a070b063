#pragma once
// Hooks of stepped running (zur/step.h) in the task loop and the pool.

#include <cstdint>
#include <functional>

class CApp;

// The calling thread is the task of this application (set once by the loop).
void ZurStepBindTask(uint16_t appId);
// A message taken from the mailbox waits here while stepping is on, until
// the stepper lets it run.
void ZurStepGate(uint16_t appId, uint16_t event);
// The handler of the message let through has returned.
void ZurStepHandled(uint16_t appId);
// The application's slot starts afresh (creation) or is cleared (end).
void ZurStepAppReset(uint16_t appId);
// Wakes whoever waits for an application to end.
void ZurAppNoteEnded();

// Calls fn for every application in the pool, under the pool's lock: fn
// must not take it again (no CAppRef, no posting).
void ZurAppPoolVisit(const std::function<void(CApp*)>& fn);
