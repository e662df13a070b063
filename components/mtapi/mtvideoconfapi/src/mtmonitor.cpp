// IMtMonitor: the hand-written part of the object (the table-driven
// operations and handlers are generated from tables/vc/).

#include "mtmonitor.h"

#include "mtvc_factory.h"

IMtApiIF* NewVcMonitor(void*) { return new CMtMonitor; }
