// IMtConf: the hand-written part of the object (the table-driven
// operations and handlers are generated from tables/vc/).

#include "mtconf.h"

#include "mtvc_factory.h"

IMtApiIF* NewVcConf(void*) { return new CMtConf; }
