// A media notification as the monitor object's handlers take it from the
// terminal service: the first byte picks one of the object's bound names
// (sorted), the rest is the bus envelope (mt.TMessage) whose bodies the
// handler reads. The observer reads every byte it is handed, so a payload
// cut short or laid out past its length shows under the sanitizers; the
// object is kept for the whole run, so the stream-parameter list fills up to
// its cap across inputs; the inputs run on a stack as large as the API
// task's.

#include <cstddef>
#include <cstdint>

#include "mtabstractinstance/mtapps.h"
#include "mtapitesting/fuzz_frame.h"
#include "mtmonitor.h"
#include "mtvcapi.h"
#include "zurtest/task_stack.h"

// The task that runs the handlers in the program: the "mtapi5.0" application.
MT_FUZZ_TASK_STACK(MtAppRow(kMtApiApp).stackSize);

MT_API_OBJECT_FUZZER(&CreateVcObject, CLSID_CMtMonitor, /*sorted=*/true);
