// IMtCamera: the hand-written part of the object (the table-driven
// operations and handlers are generated from tables/vc/).

#include "mtcamera.h"

#include "mtvc_factory.h"

IMtApiIF* NewVcCamera(void*) { return new CMtCamera; }
