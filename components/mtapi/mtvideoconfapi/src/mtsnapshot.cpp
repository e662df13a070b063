// IMtSnapShot: the hand-written part of the object (the table-driven
// operations and handlers are generated from tables/vc/).

#include "mtsnapshot.h"

#include "mtvc_factory.h"

IMtApiIF* NewVcSnapShot(void*) { return new CMtSnapShot; }
