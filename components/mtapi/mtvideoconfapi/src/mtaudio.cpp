// IMtAudio: the hand-written part of the object (the table-driven
// operations and handlers are generated from tables/vc/).

#include "mtaudio.h"

#include "mtvc_factory.h"

IMtApiIF* NewVcAudio(void*) { return new CMtAudio; }
