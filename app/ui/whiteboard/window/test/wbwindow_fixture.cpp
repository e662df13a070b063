#include "wbwindow_fixture.h"

namespace wbwintest {

void WbWindowFixture::SetUp() { SetUpMeetingPage(); }
void WbWindowFixture::TearDown() { TearDownMeetingPage(); }
void WbWindowFixture::JoinWithBoards(const std::vector<dmtest::BoardSpec>&, size_t) {}
void WbWindowFixture::GrantRights(bool) {}
void WbWindowFixture::SetManager(bool) {}
void WbWindowFixture::NewDataMeetingWindow() {}

}  // namespace wbwintest
