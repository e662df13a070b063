#pragma once
// Start and stop of the data conference service, the application "MtDcs" (138).

// startParam: the component start parameter; may be null. 1 started, 0 when
// the application could not be made. Reports no start result.
[[nodiscard]] int StartMtDcs(void* startParam);
// Quits "MtDcs". 1; 0 when it did not end in time.
[[nodiscard]] int StopMtDcs();
