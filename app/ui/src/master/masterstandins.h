#pragma once
// The pages the main window hosts and reaches, in one include: the account
// pages, the settings page switcher and the meeting list's and scheduling
// screens.

#include "account/modifypasswordviewcontroller.h"
#include "account/personalinfoviewcontroller.h"
#include "account/personalmeetingroomsettingviewcontroller.h"
#include "meetinglist/agendadetailviewcontroller.h"
#include "meetinglist/createagendaviewcontroller.h"
#include "meetinglist/createmeetingviewcontroller.h"
#include "meetinglist/meetingagendaviewcontroller.h"
#include "meetinglist/meetinginformationviewcontroller.h"
#include "settings/loginsettingviewcontroller.h"
