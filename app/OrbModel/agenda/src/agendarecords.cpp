// The scheduled-meeting records (to be filled).
#include "orb/agenda/agendarecords.h"
