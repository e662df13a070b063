// IMtMc: the hand-written part of the object (the table-driven
// operations and handlers are generated from tables/vc/).

#include "mtmc.h"

#include "mtvc_factory.h"

IMtApiIF* NewVcMC(void*) { return new CMtMC; }
