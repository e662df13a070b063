// IMtDeviceInfo: the hand-written part of the object (the table-driven operations
// and handlers are generated from tables/dgns/).

#include "mtdeviceinfo.h"

#include "mtdgns_factory.h"

IMtApiIF* NewDgnsDeviceInfo(void*) { return new CMtDeviceInfo; }
