// The local address book object: its constructor for the package's factory.

#include "mtcmlocalcontact.h"

#include "mtcm_factory.h"

IMtApiIF* NewCmLocalContact(void*) { return new CMtLocalContact; }
