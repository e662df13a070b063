// IMtTerminalInfo: the hand-written part of the object (the table-driven operations
// and handlers are generated from tables/dgns/).

#include "mtterminalinfo.h"

#include "mtdgns_factory.h"

IMtApiIF* NewDgnsTerminalInfo(void*) { return new CMtTerminalInfo; }
