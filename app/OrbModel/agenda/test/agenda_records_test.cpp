// The scheduled-meeting records (to be filled).
#include <gtest/gtest.h>

#include "orb/agenda/agendarecords.h"

TEST(AgendaRecordsPlaceholder, HeaderStandsAlone) { SUCCEED(); }
