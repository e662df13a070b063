// IMtRemoteCtrl: the hand-written part of the object (the table-driven
// operations and handlers are generated from tables/vc/).

#include "mtremotectrl.h"

#include "mtvc_factory.h"

IMtApiIF* NewVcRemoteCtrl(void*) { return new CMtRemoteCtrl; }
