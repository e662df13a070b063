// IMtVod: the hand-written part of the object (the table-driven
// operations and handlers are generated from tables/vc/).

#include "mtvod.h"

#include "mtvc_factory.h"

IMtApiIF* NewVcVod(void*) { return new CMtVod; }
