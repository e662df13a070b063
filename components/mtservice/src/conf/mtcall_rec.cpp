// Call control: local recording and file transfer relays, the spare cloud
// record, and the RTC publishing settings.

#include "conf/mtcall.h"

void CMtCall::RegRecordRoutes() {}
