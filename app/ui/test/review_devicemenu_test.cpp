// The device menu under the pointer as the window system delivers it (to
// the widget under the pointer, through the meeting window): a row's name
// takes the hover colour while the pointer is over it, and a click on the
// name switches the device.
#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QWindow>
#include <QtTest/QTest>
#include <string>
#include <vector>

#include "meeting/meetingviewcontroller.h"
#include "meeting_window_fixture.h"
#include "meetingpanels/devicenamecell.h"
#include "meetingpanels/meetingpanel.h"
#include "meetingpanels/menuextendviewcontroller.h"

namespace orbuitest {
namespace reviewdevicemenutest {

using orbui::MenuExtendViewController;

class ReviewDeviceMenuTest : public MeetingWindowFixture {
 protected:
  void SetUp() override {
    MeetingWindowFixture::SetUp();
    if (HasFatalFailure()) return;
    rtcDevices.inputs = {"Built-in Mic", "USB Mic", "Headset Mic"};
    rtcDevices.inputIndex = 1;
    NewMeetingPage();
    if (HasFatalFailure()) return;
    OpenMeeting();
    if (HasFatalFailure()) return;
    menu = MenuExtendViewController::shareInstance();
    if (menu->isViewInSuperview()) menu->closeMenuExtendView();
    view->microphoneExtendButtonClickedWithOriginX(300);
    drain();
    ASSERT_TRUE(menu->isViewInSuperview());
    ASSERT_EQ(menu->menuType(), 0);
    top = menu->window();
    ASSERT_NE(top->windowHandle(), nullptr);
  }
  void TearDown() override {
    if (menu != nullptr && menu->isViewInSuperview()) menu->closeMenuExtendView();
    TearDownMeetingPage();
  }
  orbui::DeviceNameCell* Cell(int row) {
    QListWidget* table = menu->microphoneDeviceTableView;
    return qobject_cast<orbui::DeviceNameCell*>(table->itemWidget(table->item(row)));
  }
  // The centre of the row's name, in the top-level window.
  QPoint OnName(int row) {
    QLabel* name = Cell(row)->deviceNameLabel;
    return name->mapTo(top, name->rect().center());
  }
  // A pointer move through the window system, to the point of the window.
  void MoveTo(const QPoint& at) {
    QTest::mouseMove(top->windowHandle(), at);
    drain();
  }

  MenuExtendViewController* menu = nullptr;
  QWidget* top = nullptr;
};

TEST_F(ReviewDeviceMenuTest, ThePointerOverARowsNameGivesTheRowTheHoverColour) {
  const QColor white(255, 255, 255);
  const QColor hover(28, 128, 209);
  MoveTo(OnName(1));
  EXPECT_EQ(menu->mouseSelectRow(), 1);
  EXPECT_EQ(Cell(1)->nameColor(), hover);
  MoveTo(OnName(2));
  EXPECT_EQ(menu->mouseSelectRow(), 2);
  EXPECT_EQ(Cell(1)->nameColor(), white);
  EXPECT_EQ(Cell(2)->nameColor(), hover);
  // Onto the settings button: no row.
  QWidget* button = menu->audioAndVideoSettingButton;
  MoveTo(button->mapTo(top, button->rect().center()));
  EXPECT_EQ(menu->mouseSelectRow(), 999);
  EXPECT_EQ(Cell(2)->nameColor(), white);
}

TEST_F(ReviewDeviceMenuTest, AClickOnARowsNameSwitchesTheMicrophone) {
  rtcDevices.calls.clear();
  QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier, OnName(2));
  drain();
  EXPECT_EQ(rtcDevices.countOf("changeAudioDevice 2 0"), 1);
  EXPECT_EQ(menu->audioInputDeviceSelectedItemIndex(), 2);
}

}  // namespace reviewdevicemenutest
}  // namespace orbuitest
