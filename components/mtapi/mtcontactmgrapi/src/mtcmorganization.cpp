// IMtOrganazation: the object's constructor for the package's factory.

#include "mtcmorganization.h"

#include "mtcm_factory.h"

IMtApiIF* NewCmOrganization(void*) { return new CMtOrganization; }
