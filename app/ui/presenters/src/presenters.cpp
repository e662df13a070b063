#include "meetingpresenters/presenters.h"
