// Controls the pointer reveals, reached by the keyboard too: the meeting
// toolbar's device arrows (shown once the keyboard reaches the bar, a menu
// of devices opened by Return with the keyboard on its list, the arrow keys
// moving a marked row, Return taking that device, Escape closing it back to
// the arrow); the chair's participant list (Up and Down move a row that
// shows its microphone and 更多 as under the pointer, Tab reaches them,
// Return presses them, Escape closes the row's menu back to its 更多). The
// keys come to the meeting window as the desktop sends them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include "base/keyboardaccess.h"
#include "meeting/meetingtabbarviewcontroller.h"
#include "meeting/meetingviewcontroller.h"
#include "meeting_window_fixture.h"
#include "meetingpanels/meetingmembercell.h"
#include "meetingpanels/meetingmemberviewcontroller.h"
#include "mtmsg/msgnames.h"
#include "panel_member_fixture.h"
#include "meetingpanels/devicenamecell.h"
#include "meetingpanels/menuextendviewcontroller.h"

namespace orbuitest {
namespace keyboard_reach_test_local {

using orbui::MenuExtendViewController;

const QColor kMarkedName(28, 128, 209);

class KeyboardReachMeetingTest : public MeetingWindowFixture {
 protected:
  void SetUp() override {
    MeetingWindowFixture::SetUp();
    if (HasFatalFailure()) return;
    orbui::keyboardaccess::installFocusRing();
    rtcDevices.inputs = {"Built-in Mic", "USB Mic", "Headset Mic"};
    rtcDevices.inputIndex = 1;
    rtcDevices.outputs = {"Speakers", "Headphones"};
    rtcDevices.outputIndex = 0;
    rtcDevices.cameras = {{"v0", "Front"}, {"v1", "Back"}};
    rtcDevices.cameraIndex = 0;
    NewMeetingPage();
    if (HasFatalFailure()) return;
    OpenMeeting();
    if (HasFatalFailure()) return;
    bar = view->meetingTabbarViewController;
    ASSERT_NE(bar, nullptr);
    menu = MenuExtendViewController::shareInstance();
    if (menu->isViewInSuperview()) menu->closeMenuExtendView();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    drain();
  }
  void TearDown() override {
    if (menu != nullptr && menu->isViewInSuperview()) menu->closeMenuExtendView();
    TearDownMeetingPage();
  }
  // A press and release of `key` as the desktop sends it to the meeting window.
  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
      QKeyEvent event(type, key, modifiers);
      QCoreApplication::sendEvent(window->windowHandle(), &event);
    }
    drain();
  }
  QColor NameColour(QListWidget* table, int row) {
    auto* cell = qobject_cast<orbui::DeviceNameCell*>(table->itemWidget(table->item(row)));
    return cell != nullptr ? cell->nameColor() : QColor();
  }

  orbui::MeetingTabbarViewController* bar = nullptr;
  MenuExtendViewController* menu = nullptr;
};

TEST_F(KeyboardReachMeetingTest, TabRevealsTheDeviceArrowsAndReturnOpensTheirMenu) {
  ASSERT_TRUE(bar->microphoneArrowButton->isHidden()) << "the arrows wait for the pointer or the keyboard";
  bar->microphoneButton->setFocus(Qt::TabFocusReason);
  drain();
  for (QWidget* arrow : {bar->microphoneArrowButton, bar->speakerArrowButton, bar->cameraArrowButton}) {
    EXPECT_TRUE(arrow->isVisible()) << arrow->objectName().toStdString() << " stays hidden from the keyboard";
  }
  Key(Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), bar->microphoneArrowButton) << "Tab from 麦克风 reaches its arrow";
  EXPECT_EQ(bar->microphoneArrowButton->accessibleName(), QStringLiteral("麦克风设备"));

  // Return opens the menu with the keyboard on its list, on the device in use.
  Key(Qt::Key_Return);
  ASSERT_TRUE(menu->isViewInSuperview()) << "Return on the arrow opens no menu";
  ASSERT_EQ(menu->menuType(), 0);
  QListWidget* list = menu->microphoneDeviceTableView;
  ASSERT_EQ(QApplication::focusWidget(), list) << "the open menu has not the keyboard";
  EXPECT_EQ(list->currentRow(), 1);
  EXPECT_EQ(list->accessibleName(), QStringLiteral("选择麦克风"));

  // Down marks the next device as the pointer does; Return takes it.
  Key(Qt::Key_Down);
  EXPECT_EQ(list->currentRow(), 2);
  EXPECT_EQ(NameColour(list, 2), kMarkedName) << "the keyboard's row is not marked";
  EXPECT_NE(NameColour(list, 1), kMarkedName);
  Key(Qt::Key_Return);
  EXPECT_EQ(menu->audioInputDeviceSelectedItemIndex(), 2) << "Return took no device";
  EXPECT_EQ(rtcDevices.inputIndex, 2);

  // Tab goes on to the volume and the settings entry; Escape closes the menu, back to its arrow.
  Key(Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(menu->microphoneSlider));
  Key(Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), menu->audioAndVideoSettingButton);
  Key(Qt::Key_Escape);
  EXPECT_FALSE(menu->isViewInSuperview()) << "Escape leaves the menu open";
  EXPECT_EQ(QApplication::focusWidget(), bar->microphoneArrowButton);
  EXPECT_FALSE(view->isMeetingViewClosed);
}

TEST_F(KeyboardReachMeetingTest, AMenuWithoutDevicesHasTheKeyboardOnItsSettingsEntry) {
  rtcDevices.cameras.clear();
  bar->cameraButton->setFocus(Qt::TabFocusReason);
  drain();
  Key(Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), bar->cameraArrowButton);
  Key(Qt::Key_Return);
  ASSERT_TRUE(menu->isViewInSuperview());
  EXPECT_EQ(QApplication::focusWidget(), menu->audioAndVideoSettingButton);
  Key(Qt::Key_Escape);
  EXPECT_FALSE(menu->isViewInSuperview());
  EXPECT_EQ(QApplication::focusWidget(), bar->cameraArrowButton);
}

// ---- the participant list

class KeyboardReachMembersTest : public PanelMemberFixture {
 protected:
  void SetUp() override {
    PanelMemberFixture::SetUp();
    if (HasFatalFailure()) return;
    orbui::keyboardaccess::installFocusRing();
    Detail().setIsManager(true);
    PutMembers({{3, "terminal 3", "terminal3", "t3"}, {4, "terminal 4", "terminal4", "t4"}});
    ShowPanel();
    if (HasFatalFailure()) return;
    Refresh();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    ClearPosted();
  }
  void Key(int key) {
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
      QKeyEvent event(type, key, Qt::NoModifier);
      QCoreApplication::sendEvent(window->windowHandle(), &event);
    }
    drain();
  }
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
