#pragma once
// The worker that runs the periodic work of the media engine: every
// registered Module is called on the thread whenever its
// TimeUntilNextProcess says it is due.

#include <cstdint>

#include "modules/utility/source/module.h"

namespace webrtc {

class ProcessThread {
 public:
  // The thread's position in its engine's pool (kept, not used by the
  // thread itself).
  virtual void SetThreadIndex(int32_t index) = 0;
  // Whether the thread belongs to an engine's pool (kept, not used).
  virtual void SetPooled(bool pooled) = 0;
  // Starts the thread: 0, or -1 when it runs already or could not start.
  virtual int32_t Start() = 0;
  // Ends the thread and waits for it: 0 (also when it was not running), or
  // -1 when the thread could not be stopped.
  virtual int32_t Stop() = 0;
  // Adds a module (not owned): 0, or -1 for null or a module already
  // registered.
  virtual int32_t RegisterModule(Module* module) = 0;
  // Removes a module: 0, or -1 when it is not registered. Once it returns,
  // the module's Process is not running and will not be called again.
  virtual int32_t DeRegisterModule(Module* module) = 0;
  virtual ~ProcessThread() = default;
};

// A new, stopped process thread of the given engine; the caller owns it
// and gives it back with DestroyProcessThread.
ProcessThread* CreateProcessThread(int32_t engine_id);
// Deletes a process thread made by CreateProcessThread; null is ignored.
void DestroyProcessThread(ProcessThread* thread);

}  // namespace webrtc
