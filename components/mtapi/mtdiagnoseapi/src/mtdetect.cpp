// IMtDetect: the hand-written part of the object (the table-driven operations
// and handlers are generated from tables/dgns/).

#include "mtdetect.h"

#include "mtdgns_factory.h"

IMtApiIF* NewDgnsDetect(void*) { return new CMtDetect; }
