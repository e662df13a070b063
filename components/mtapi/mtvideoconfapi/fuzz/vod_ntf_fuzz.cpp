// A video-on-demand notification as the video-on-demand object's handlers
// take it from a peer: the first byte picks one of its 27 bound names (in
// sorted order), the rest is the bus envelope (mt.TMessage) whose bodies
// the handler reads. The observer reads every byte it is handed, so a
// payload or buffer cut short or laid out past its length shows under the
// sanitizers; the play cache is kept across inputs. The inputs run on a
// stack as large as the API task's.

#include <cstddef>
#include <cstdint>

#include "mtabstractinstance/mtapps.h"
#include "mtapitesting/fuzz_frame.h"
#include "mtvcapi.h"
#include "mtvod.h"
#include "zurtest/task_stack.h"

// The task that runs the handlers in the program: the "mtapi5.0" application.
MT_FUZZ_TASK_STACK(MtAppRow(kMtApiApp).stackSize);

MT_API_OBJECT_FUZZER(&CreateVcObject, CLSID_CMtVod, /*sorted=*/true);
