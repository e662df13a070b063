#pragma once
// The meeting list's and scheduling screens' tests: the window helpers of
// gui_fixture.h on the agenda models' fixture (the real adapters and client
// API over the bus harness, events fed by number, the requests read as the
// bus messages session 1 posts, the platform login and server time).
//
//   class AgendaListViewTest : public orbuitest::ScheduleGuiTest {};
//   TEST_F(AgendaListViewTest, ...) {
//     LoginPlatform(kServerTime);
//     auto* page = orbui::OrbViewController::shareInstance<orbui::MeetingAgendaViewController>();
//     page->queryMeetingAgendaList();
//     drain();
//     FeedText(4054, orbagendatest::kRestOk, "2027-01-31");
//     drain();
//   }

#include "agenda_fixture.h"
#include "gui_fixture.h"

namespace orbuitest {

using ScheduleGuiTest = GuiTestOn<orbagendatest::AgendaModelTest>;

}  // namespace orbuitest
