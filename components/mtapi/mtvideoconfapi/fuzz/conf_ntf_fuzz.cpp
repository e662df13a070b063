// A conference notification as the conference object's handlers take it
// from a peer: the first byte picks one of the 162 bound names, the rest is
// the bus envelope (mt.TMessage) whose bodies the handler reads. The
// observer reads every byte it is handed, so a payload cut short or laid
// out past its length shows under the sanitizers; the inputs run on a
// stack as large as the API task's.

#include <cstddef>
#include <cstdint>

#include "mtabstractinstance/mtapps.h"
#include "mtapitesting/fuzz_frame.h"
#include "mtconf.h"
#include "mtvcapi.h"
#include "zurtest/task_stack.h"

// The task that runs the handlers in the program: the "mtapi5.0" application.
MT_FUZZ_TASK_STACK(MtAppRow(kMtApiApp).stackSize);

// Kept for the whole run, so the cache grows and empties across inputs.
MT_API_OBJECT_FUZZER(&CreateVcObject, CLSID_CMtConf, /*sorted=*/false);
