// IMtOtherContact: the object's constructor for the package's factory.

#include "mtcmothercontact.h"

#include "mtcm_factory.h"

IMtApiIF* NewCmOtherContact(void*) { return new CMtOtherContact; }
