// IMtFileTransfer: the hand-written part of the object (the table-driven
// operations and handlers are generated from tables/im/).

#include "mtfiletransfer.h"

#include "mtim_factory.h"

IMtApiIF* NewImFileTransfer(void*) { return new CMtFileTransfer; }
