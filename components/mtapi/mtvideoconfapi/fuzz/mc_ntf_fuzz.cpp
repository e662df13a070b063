// A multipoint-control notification as the multipoint-control object's
// handlers take it from a peer: the first byte picks one of the 3 bound names
// (sorted), the rest is the bus envelope (mt.TMessage) whose bodies the
// handler reads.
// The observer reads every byte it is handed, so a payload cut short or
// laid out past its length shows under the sanitizers; the inputs run on a
// stack as large as the API task's.

#include <cstddef>
#include <cstdint>

#include "mtabstractinstance/mtapps.h"
#include "mtapitesting/fuzz_frame.h"
#include "mtmc.h"
#include "mtvcapi.h"
#include "zurtest/task_stack.h"

// The task that runs the handlers in the program: the "mtapi5.0" application.
MT_FUZZ_TASK_STACK(MtAppRow(kMtApiApp).stackSize);

MT_API_OBJECT_FUZZER(&CreateVcObject, CLSID_CMtMC, /*sorted=*/true);
