// A call-record answer or notification as the call-record object's handlers
// take it from the record component: the first byte picks one of the 14
// bound names (in ascending order), the rest is the bus envelope
// (mt.TMessage) whose bodies the handler reads. The observer reads every
// byte it is handed, so a payload cut short or laid out past its length
// shows under the sanitizers; the inputs run on a stack as large as the API
// task's. The seeds are made by corpus/make_cm_rec_corpus.py.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "mtabstractinstance/mtapps.h"
#include "mtapitesting/fuzz_frame.h"
#include "mtcm_ids.h"
#include "mtcmapi.h"
#include "zurtest/task_stack.h"

// The task that runs the handlers in the program: the "mtapi5.0" application.
MT_FUZZ_TASK_STACK(MtAppRow(kMtApiApp).stackSize);

MT_API_OBJECT_FUZZER(&CreateCmObject, CLSID_CMtCallRecord, /*sorted=*/true);
