// The call-record object: its constructor for the package's factory.

#include "mtcmcallrecord.h"

#include "mtcm_factory.h"

IMtApiIF* NewCmCallRecord(void*) { return new CMtCallRecord; }
