// IMtMeetingCtrl: the object's constructor for the package's factory (its
// requests are in mtmeetingctrl_req*.cpp, its results in
// mtmeetingctrl_rslt*.cpp, the table-driven ones generated from tables/mg/).

#include "mtmeetingctrl.h"

#include "mtmg_factory.h"

IMtApiIF* NewMgMeetingCtrl(void*) { return new CMtMeetingCtrl; }
