// IMtServerInfo: the hand-written part of the object (the table-driven operations
// and handlers are generated from tables/dgns/).

#include "mtserverinfo.h"

#include "mtdgns_factory.h"

IMtApiIF* NewDgnsServerInfo(void*) { return new CMtServerInfo; }
