// IMtCallInfo: the hand-written part of the object (the table-driven operations
// and handlers are generated from tables/dgns/).

#include "mtcallinfo.h"

#include "mtdgns_factory.h"

IMtApiIF* NewDgnsCallInfo(void*) { return new CMtCallInfo; }
