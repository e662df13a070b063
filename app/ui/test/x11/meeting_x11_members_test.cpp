// The meeting's head counts on the private X server, through the whole
// stack and the fake room (this terminal and terminals 3 and 4): the room
// calls this terminal in, the window asks for the main conference's list
// (the meeting is its own), and every count the window shows is the room's:
// the toolbar's "与会方(%d)", the participants panel's title and its rows,
// and, for the chair, the joined tab "已入会(%lu)". This terminal is listed
// under the user's name, not under its number.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include <string>

#include "apstest/fake_aps.h"
#include "meeting/meetingtabbarviewcontroller.h"
#include "meeting/meetingviewcontroller.h"
#include "meeting_x11_road_fixture.h"
#include "meetingpanels/meetingmemberviewcontroller.h"
#include "mtapi/apistruct_structcfg.h"
#include "mtc/ctrl/configctrl.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtstacktest/api_road.h"
#include "mtstacktest/whole_stack.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/modeldata.h"

#if !defined(__SANITIZE_THREAD__)

namespace meetingx11road {
namespace meeting_x11_members_test_local {

// The account's name (the platform's account record).
constexpr char kAccountName[] = "Alice";
// This terminal and the room's two.
constexpr int kRoomCount = 3;

class MeetingX11MembersTest : public MeetingX11Road {
 protected:
  // Every count and the own row as the room has them; a text naming what
  // differs, empty when all agree.
  std::string Disagreement(bool chair) {
    auto* tabbar = view_->meetingTabbarViewController.data();
    orbui::MeetingMemberViewController* panel = view_->meetingMemberViewController.data();
    const QString count = QString::number(kRoomCount);
    std::string out;
    const QString toolbar = tabbar->meetingMemberButtonLabel->text();
    const QString wantToolbar = (chair ? QStringLiteral("与会方管理(%1)") : QStringLiteral("与会方(%1)")).arg(count);
    if (toolbar != wantToolbar) out += "toolbar " + toolbar.toStdString() + "; ";
    if (panel == nullptr) return out + "no panel";
    const QString title = panel->meetingMemberTitleLabel->text();
    if (title != (chair ? QStringLiteral("与会方管理(%1)") : QStringLiteral("与会方(%1)")).arg(count)) {
      out += "panel title " + title.toStdString() + "; ";
    }
    if (panel->numberOfRowsInTableView() != kRoomCount) {
      out += "panel rows " + std::to_string(panel->numberOfRowsInTableView()) + "; ";
    }
    if (meeting_->meetingMemberArray().size() != static_cast<size_t>(kRoomCount)) {
      out += "members " + std::to_string(meeting_->meetingMemberArray().size()) + "; ";
    }
    if (chair && panel->meetingMemberButton->text() != QStringLiteral("已入会(%1)").arg(count)) {
      out += "joined tab " + panel->meetingMemberButton->text().toStdString() + "; ";
    }
    const orb::MeetingMemberDataPtr self = Member(orbagendaroad::kRoadSelfTer);
    if (self == nullptr || self->nameText() != kAccountName) {
      out += "own row " + (self ? self->nameText() : std::string("missing")) + "; ";
    }
    return out;
  }

  // Waits until everything agrees with the room, then lets the window's
  // one-second refreshes run and looks again: a count that a late list
  // changes fails there.
  void ExpectTheRoomsCounts(bool chair) {
    std::string last;
    EXPECT_TRUE(UiUntilTicking([&] {
      last = Disagreement(chair);
      return last.empty();
    })) << last;
    AdvanceUi(3'000);
    EXPECT_EQ(Disagreement(chair), "");
  }
};

TEST_F(MeetingX11MembersTest, EveryCountIsTheRoomsAndTheOwnRowIsTheUsersName) {
  // The terminal is named by the account, as the login does once it has
  // the account's record.
  CConfigCtrl* config = MtEntityPtr()->GetConfigCtrl();
  ASSERT_NE(config, nullptr);
  TMtTerminalName_Api name{};
  mtstacktest::SetText(name.achE164, apstest::kFakeE164);
  mtstacktest::SetText(name.achAlias, kAccountName);
  ASSERT_EQ(config->SetTerminalNameCfgCmd(&name, 1), 0u);
  ASSERT_TRUE(UiUntil([&] {
    TMtTerminalName_Api now{};
    return config->GetTerminalNameCfg(&now, 1) == 0 && std::string(now.achAlias) == kAccountName;
  })) << "the terminal's name is not taken";
  ASSERT_NO_FATAL_FAILURE(CallIntoConference("周例会", mtstacktest::kMeetingE164));
  ASSERT_NO_FATAL_FAILURE(AcceptAtTheCard());
  // The window asks for the main conference's online terminals; the
  // answer is merged into the members.
  ASSERT_TRUE(stack_->AwaitNote("2290").has_value()) << "no main conference list; " << stack_->Rtc().Log();
  auto* tabbar = view_->meetingTabbarViewController.data();
  ASSERT_NE(tabbar, nullptr);
  ASSERT_TRUE(Click(tabbar->meetingMemberButton));
  ASSERT_TRUE(UiUntil([&] { return view_->meetingMemberViewController != nullptr; })) << "no participants panel";
  ASSERT_NO_FATAL_FAILURE(ExpectTheRoomsCounts(false));

  // The chair's panel: its title and the joined tab.
  ASSERT_NO_FATAL_FAILURE(BecomeChair());
  ASSERT_NO_FATAL_FAILURE(ExpectTheRoomsCounts(true));

  for (const std::string& line : RoadErrorLines()) ADD_FAILURE() << line;
}

}  // namespace meeting_x11_members_test_local
}  // namespace meetingx11road

#endif  // !defined(__SANITIZE_THREAD__)
