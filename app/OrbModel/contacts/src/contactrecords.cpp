// The contact records are plain; this unit keeps their header compiled on
// its own.
#include "orb/contacts/contactrecords.h"
