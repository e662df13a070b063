// The chair's participant list by the keyboard: Up and Down move a row that
// shows its microphone and 更多 as under the pointer, Tab reaches them,
// Return presses them, Escape closes the row's menu back to its 更多. The
// keys come to the meeting window as the desktop sends them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWindow>

#include "base/keyboardaccess.h"
#include "meeting_window_fixture.h"
#include "meetingpanels/meetingmembercell.h"
#include "meetingpanels/meetingmemberviewcontroller.h"
#include "mtmsg/msgnames.h"
#include "panel_member_fixture.h"

namespace orbuitest {
namespace keyboard_reach_test_local {

// ---- the participant list

class KeyboardReachMembersTest : public PanelMemberFixture {
 protected:
  void SetUp() override {
    PanelMemberFixture::SetUp();
    if (HasFatalFailure()) return;
    Detail().setIsManager(true);
    PutMembers({{3, "terminal 3", "terminal3", "t3"}, {4, "terminal 4", "terminal4", "t4"}});
    ShowPanel();
    if (HasFatalFailure()) return;
    Refresh();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    ClearPosted();
  }
  void Key(int key) { KeyToTheWindow(key); }
};

TEST_F(KeyboardReachMembersTest, TheKeyboardsRowShowsItsControlsAndTabReachesThem) {
  orbui::MeetingMemberTableView* list = Panel()->meetingMemberTableview;
  // The keyboard in use (a key typed), it comes onto the list: the first row is the keyboard's.
  Key(Qt::Key_F20);
  list->setFocus(Qt::TabFocusReason);
  drain();
  ASSERT_EQ(QApplication::focusWidget(), list) << "the participant list takes no focus";
  ASSERT_EQ(Panel()->keyboardRow(), 0);
  EXPECT_EQ(Cell(0)->backgroundColor(), QColor(55, 55, 55));
  EXPECT_TRUE(Cell(0)->moreButton->isHidden()) << "the own row has no 更多";
  Key(Qt::Key_Down);
  ASSERT_EQ(Panel()->keyboardRow(), 1);
  EXPECT_EQ(Cell(0)->backgroundColor(), QColor(46, 46, 46));
  EXPECT_EQ(Cell(1)->backgroundColor(), QColor(55, 55, 55));
  ASSERT_FALSE(Cell(1)->microphoneButton->isHidden());
  ASSERT_FALSE(Cell(1)->moreButton->isHidden());
  EXPECT_EQ(NameAt(1), QStringLiteral("terminal 3"));

  // Tab: the row's microphone, Return mutes terminal 3.
  Key(Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), Cell(1)->microphoneButton) << "Tab from the list misses the row's 静音";
  Key(Qt::Key_Return);
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_MakeTerMute_Cmd,
                           {{"mt.TMtId", "mcu_id: 192 ter_id: 3"}, {"mt.TBOOL32", "value: true"}}));
  // A refresh of the list keeps the keyboard on the row's control.
  Refresh();
  EXPECT_EQ(QApplication::focusWidget(), Cell(1)->microphoneButton);

  // Tab: 更多, Return opens the row's menu with the keyboard; Escape closes it back to 更多.
  Key(Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), Cell(1)->moreButton);
  Key(Qt::Key_Return);
  ASSERT_FALSE(Panel()->moreView->isHidden()) << "Return on 更多 opens no menu";
  EXPECT_EQ(QApplication::focusWidget(), Panel()->setManagerButton);
  Key(Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), Panel()->deleteTerminalButton);
  Key(Qt::Key_Escape);
  EXPECT_TRUE(Panel()->moreView->isHidden()) << "Escape leaves the row's menu up";
  EXPECT_EQ(QApplication::focusWidget(), Cell(1)->moreButton);
  EXPECT_FALSE(view->isMeetingViewClosed);

  // Shift+Tab back to the list, Up: row 0 again, row 1 back to rest.
  list->setFocus(Qt::BacktabFocusReason);
  Key(Qt::Key_Up);
  EXPECT_EQ(Panel()->keyboardRow(), 0);
  EXPECT_TRUE(Cell(1)->moreButton->isHidden());
}

}  // namespace keyboard_reach_test_local
}  // namespace orbuitest
