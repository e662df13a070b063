// The device menu in the meeting window on the real meeting model: opened
// by the window's arrows over the bridge's devices (the window's double
// of the bridge), its heights and sections, the marks by name, rows clicked
// as the user clicks them (a refused speaker switch moves nothing), the
// pointer's colours, the volume sliders reported to the meeting view, the
// settings entry, the reset, and the menu by the keyboard.
#include <gtest/gtest.h>

#include <QAbstractSlider>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QtTest/QTest>
#include <string>
#include <vector>

#include "base/keyboardaccess.h"
#include "base/ndcontrols.h"
#include "golden.h"
#include "master/masterstandins.h"
#include "meeting/meetingtabbarviewcontroller.h"
#include "meeting/meetingviewcontroller.h"
#include "meeting_window_fixture.h"
#include "meetingpanels/devicenamecell.h"
#include "meetingpanels/meetingpanel.h"
#include "meetingpanels/menuextendviewcontroller.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/orbmodel.h"

namespace orbuitest {
namespace paneldevicemenutest {

using orbui::MenuExtendViewController;

// The tests read a row's name colour through nameColor(): white for a row the pointer is not on,
// the blue below for the row marked by the pointer or by the keyboard.
const QColor kWhiteName(255, 255, 255);
const QColor kHoverName(28, 128, 209);

// Fixture for the device menu: it fills the window's double of the bridge, opens a meeting over
// it, and keeps the toolbar and the menu at hand. The helpers take a type, 0 for the microphone, 1
// for the speaker, 2 for the camera, and reach the rows through the widgets, so a test can compare
// what is shown with the index the menu reports.
class PanelDeviceMenuTest : public MeetingWindowFixture {
 protected:
  // The devices are in place before the page is built and the meeting opened. An ASSERT inside a
  // called function returns only from that function, so HasFatalFailure() is asked after each
  // step, else the next one would run on a half-built page.
  void SetUp() override {
    MeetingWindowFixture::SetUp();
    if (HasFatalFailure()) return;
    rtcDevices.inputs = {"Built-in Mic", "USB Mic", "Headset Mic"};
    // Index 1 is the current device of all three kinds. A mark on row 1 therefore proves that the
    // current device was looked up, which a mark on row 0 could not tell from a mere default.
    rtcDevices.inputIndex = 1;
    rtcDevices.outputs = {"Speakers", "Headphones"};
    rtcDevices.outputIndex = 1;
    rtcDevices.cameras = {{"v0", "Front"}, {"v1", "Back"}};
    rtcDevices.cameraIndex = 1;
    NewMeetingPage();
    if (HasFatalFailure()) return;
    OpenMeeting();
    if (HasFatalFailure()) return;
    bar = view->meetingTabbarViewController;
    ASSERT_NE(bar, nullptr);
    menu = MenuExtendViewController::shareInstance();
    ASSERT_EQ(view->menuExtendViewController, menu);
    // The menu is a shared instance and outlives a test, so one that an earlier test left open is
    // closed before anything is counted. The call record is emptied after that, and countOf()
    // starts from zero in the test body.
    if (menu->isViewInSuperview()) menu->closeMenuExtendView();
    Toast()->dismissNow();
    rtcDevices.calls.clear();
    drain();
  }
  void TearDown() override {
    // gtest runs TearDown even when SetUp stopped at a fatal failure, and then menu may still be
    // null. The settings page below is shared too and is hidden so that it does not stay visible
    // into the next test.
    if (menu != nullptr && menu->isViewInSuperview()) menu->closeMenuExtendView();
    orbui::OrbViewController::shareInstance<orbui::LoginSettingViewController>()->hide();
    TearDownMeetingPage();
  }
  // The arrow of the kind, as the toolbar reports it.
  void OpenMenu(int type) {
    // An unknown type opens nothing and fails at the asserts below. Those asserts leave only this
    // helper, so the calling test goes on after a failed opening.
    if (type == 0) view->microphoneExtendButtonClickedWithOriginX(300);
    if (type == 1) view->speakerExtendButtonClickedWithOriginX(420);
    if (type == 2) view->cameraExtendButtonClickedWithOriginX(520);
    drain();
    ASSERT_TRUE(menu->isViewInSuperview());
    ASSERT_EQ(menu->menuType(), type);
  }
  // Types other than 0 and 1 give the camera's table.
  QListWidget* Table(int type) {
    return type == 0   ? menu->microphoneDeviceTableView
           : type == 1 ? menu->speakerDeviceTableView
                       : menu->cameraDeviceTableView;
  }
  // Gives null when the row's widget is not a DeviceNameCell. The tests that use the result
  // directly need a row that exists in the table as it is filled now.
  orbui::DeviceNameCell* Cell(int type, int row) {
    QListWidget* table = Table(type);
    return qobject_cast<orbui::DeviceNameCell*>(table->itemWidget(table->item(row)));
  }
  // The rows whose mark shows.
  std::vector<int> MarkedRows(int type) {
    std::vector<int> rows;
    for (int row = 0; row < Table(type)->count(); ++row) {
      // isVisibleTo(cell) asks whether the mark would show if the cell did, so the answer does not
      // depend on the menu or the window being on the screen.
      if (orbui::DeviceNameCell* cell = Cell(type, row);
          cell != nullptr && cell->selectedImageView->isVisibleTo(cell)) {
        rows.push_back(row);
      }
    }
    return rows;
  }
  // A left click on the row, as the user gives it.
  void ClickRow(int type, int row) {
    QListWidget* table = Table(type);
    // Only the upper bound is checked, so the caller gives a row of zero or more. The check stands
    // before item(row), which is null past the end.
    ASSERT_LT(row, table->count());
    // visualItemRect() is in the viewport's coordinates, which is why the click goes to the
    // viewport and not to the table itself.
    const QPoint at = table->visualItemRect(table->item(row)).center();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    drain();
  }
  // The pointer moved over the open table's row (or out of the table).
  void PointerOnRow(int type, int row) {
    QListWidget* table = Table(type);
    const QPoint at = table->visualItemRect(table->item(row)).center();
    // The move is built by hand with no button held, so it is a hover and not a drag. sendEvent()
    // delivers it before returning and takes no ownership, so an event on the stack is enough.
    QMouseEvent move(QEvent::MouseMove, QPointF(at), table->viewport()->mapToGlobal(QPointF(at)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(table->viewport(), &move);
    drain();
  }
  void PointerLeavesTable(int type) {
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(Table(type)->viewport(), &leave);
    drain();
  }

  orbui::MeetingTabbarViewController* bar = nullptr;
  MenuExtendViewController* menu = nullptr;
};

// ---- heights and sections

TEST_F(PanelDeviceMenuTest, TheMenuIsSizedForItsKindAndStandsOnTheToolbar) {
  struct Row {
    const char* what;
    int type;
    size_t devices;
    int height;
    int tableHeight;
  };
  // Each device adds a row of 30. Three microphones make a table of 90 in a menu of 290 and two
  // speakers 60 in 260, so an audio menu has 200 besides its table; the camera menu has 125, since
  // 185 less 60. Without devices the height is 58 for every kind.
  const Row rows[] = {
      {"three microphones", 0, 3, 290, 90}, {"two speakers", 1, 2, 260, 60}, {"two cameras", 2, 2, 185, 60},
      {"no microphone", 0, 0, 58, 0},       {"no speaker", 1, 0, 58, 0},     {"no camera", 2, 0, 58, 0},
  };
  // The full lists are copied first because each pass overwrites the bridge's own. The count is
  // capped by the list's size: the row with three microphones asks for three speakers too and gets
  // the two there are.
  const std::vector<std::string> inputs = rtcDevices.inputs;
  const std::vector<std::string> outputs = rtcDevices.outputs;
  const auto cameras = rtcDevices.cameras;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    rtcDevices.inputs.assign(inputs.begin(), inputs.begin() + static_cast<long>(std::min(row.devices, inputs.size())));
    rtcDevices.outputs.assign(outputs.begin(),
                              outputs.begin() + static_cast<long>(std::min(row.devices, outputs.size())));
    rtcDevices.cameras.assign(cameras.begin(),
                              cameras.begin() + static_cast<long>(std::min(row.devices, cameras.size())));
    OpenMenu(row.type);
    EXPECT_EQ(menu->height(), row.height);
    // The menu's lower edge meets the toolbar's upper edge whatever its height, so a longer list
    // grows upwards.
    EXPECT_EQ(menu->y() + menu->height(), view->height() - orbui::kMeetingToolbarHeight);
    QWidget* sections[] = {menu->microphoneExtendView, menu->speakerExtendView, menu->cameraExtendView};
    for (int kind = 0; kind < 3; ++kind) {
      // All three sections are checked on each pass: the opened kind's shows only when it has
      // devices, and the other two stay hidden.
      EXPECT_EQ(sections[kind]->isVisibleTo(menu), kind == row.type && row.devices > 0) << "section " << kind;
    }
    if (row.devices > 0) {
      EXPECT_EQ(Table(row.type)->height(), row.tableHeight);
      EXPECT_EQ(Table(row.type)->count(), static_cast<int>(row.devices));
      EXPECT_EQ(Table(row.type)->visualItemRect(Table(row.type)->item(0)).height(), 30);
    }
    if (row.type == 2 && row.devices > 0) EXPECT_EQ(menu->cameraExtendViewTopConstraint, 0);
    // The settings button at the foot, always.
    EXPECT_TRUE(menu->audioAndVideoSettingButton->isVisibleTo(menu));
    EXPECT_EQ(menu->audioAndVideoSettingButton->text(), QStringLiteral("音视频设置"));
    // QRect::bottom() is the last row inside the rectangle, so a button that touches the foot of a
    // menu 290 high has its bottom at 289.
    EXPECT_EQ(menu->audioAndVideoSettingButton->geometry().bottom(), menu->height() - 1);
    // The close is what makes the next pass read its shortened lists; a menu opened again without
    // it keeps the audio devices it holds.
    menu->closeMenuExtendView();
  }
}

TEST_F(PanelDeviceMenuTest, TheViewTreeCarriesItsNamesAndTexts) {
  OpenMenu(0);
  // findChild() compares object names exactly, so this list fails when a view is renamed or loses
  // its name, even if its member stays.
  for (const char* name :
       {"microphoneExtendView", "speakerExtendView", "cameraExtendView", "microphoneDeviceTableView",
        "speakerDeviceTableView", "cameraDeviceTableView", "microphoneSlider", "speakerSlider",
        "selectMicrophoneTextField", "selectSpeakerTextField", "selectCameraTextField", "microphoneVoiceTextField",
        "speakerVoiceTextField", "sepatateTextFieldView", "audioAndVideoSettingButton"}) {
    EXPECT_NE(menu->findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
  }
  // Both members point to the same slider, so a change through one is seen through the other.
  EXPECT_EQ(menu->microphoneSliderCell, menu->microphoneSlider);
  EXPECT_TRUE(menu->microphoneSlider->isMeetingSlider());
  EXPECT_TRUE(menu->speakerSlider->isMeetingSlider());
  EXPECT_EQ(Cell(0, 0)->deviceNameLabel->text(), QStringLiteral("Built-in Mic"));
  EXPECT_EQ(Cell(0, 0)->deviceNameLabel->textFormat(), Qt::PlainText);
  EXPECT_EQ(Cell(0, 0)->nameColor(), kWhiteName);
  // Three microphones, the second in use, the pointer on the third.
  menu->setMicrophoneSliderValueIsZero(false, 128);
  PointerOnRow(0, 2);
  expectMatchesGolden(menu, "panel_devicemenu_microphones");
}

// ---- marks

TEST_F(PanelDeviceMenuTest, MarksFollowTheBridgeAndTheToolbarsNames) {
  // The microphone: the bridge's current input.
  OpenMenu(0);
  EXPECT_EQ(menu->audioInputDeviceSelectedItemIndex(), 1);
  EXPECT_EQ(MarkedRows(0), std::vector<int>{1});
  menu->closeMenuExtendView();
  // The speaker: the toolbar's remembered name before the bridge's valid index.
  bar->selectedSpeakerNameString = "Speakers";
  // The two sources disagree here: the bridge's index 1 is Headphones, the remembered name is
  // Speakers at row 0. The mark on row 0 shows which one wins.
  rtcDevices.outputIndex = 1;
  OpenMenu(1);
  EXPECT_EQ(menu->audioOutputDeviceSelectedItemIndex(), 0);
  EXPECT_EQ(MarkedRows(1), std::vector<int>{0});
  menu->closeMenuExtendView();
  // The camera: only the remembered name.
  struct Row {
    const char* what;
    std::string remembered;
    std::vector<int> marked;
  };
  // The bridge's camera index stays at 1 through all three rows, yet nothing is marked for an
  // empty name or for one not in the list. The index is then -1 and no row is taken in its place.
  const Row rows[] = {{"remembered", "Front", {0}}, {"no name", "", {}}, {"a name no longer present", "Gone", {}}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    bar->setCurrentSelectedCameraName(row.remembered);
    OpenMenu(2);
    EXPECT_EQ(MarkedRows(2), row.marked);
    EXPECT_EQ(menu->cameraDeviceSelectedItemIndex(), row.marked.empty() ? -1 : row.marked[0]);
    menu->closeMenuExtendView();
  }
}

TEST_F(PanelDeviceMenuTest, AReopeningWithTheListsHeldReadsNoAudioDeviceAgain) {
  OpenMenu(0);
  ASSERT_TRUE(menu->isInitAudioSetting());
  // The bridge now has four inputs while the menu holds three, so the sizes below tell a held list
  // from a fresh reading.
  rtcDevices.inputs.push_back("New Mic");
  // Opened again without a close (as a host does through the type).
  menu->initMenuExtendViewWithMenuExtendType(0);
  drain();
  EXPECT_EQ(menu->audioInputDevicesArray().size(), 3u);
  EXPECT_EQ(menu->height(), 290);
  menu->closeMenuExtendView();
  // After a close the devices are read afresh; a failed count keeps the list.
  OpenMenu(0);
  EXPECT_EQ(menu->audioInputDevicesArray().size(), 4u);
  menu->closeMenuExtendView();
  // When the count fails on an opening after a close, the microphone list comes out empty, no
  // index is selected and the menu has the height of one without devices.
  rtcDevices.countFails = true;
  OpenMenu(0);
  EXPECT_TRUE(menu->audioInputDevicesArray().empty());
  EXPECT_EQ(menu->audioInputDeviceSelectedItemIndex(), -1);
  EXPECT_EQ(menu->height(), 58);
}

// ---- rows clicked

TEST_F(PanelDeviceMenuTest, AMicrophoneRowSwitchesOnlyWhenTheBridgeTakesIt) {
  OpenMenu(0);
  ClickRow(0, 2);
  // The recorded call carries the row and then the kind, 0 for an input and 1 for an output, so
  // this is row 2 of the microphones.
  EXPECT_EQ(rtcDevices.countOf("changeAudioDevice 2 0"), 1);
  EXPECT_EQ(menu->audioInputDeviceSelectedItemIndex(), 2);
  EXPECT_EQ(MarkedRows(0), std::vector<int>{2});
  EXPECT_EQ(bar->selectedMicNameString, "Headset Mic");
  // Refused: the mark and the remembered name stay.
  rtcDevices.changeSucceeds = false;
  ClickRow(0, 0);
  // The refused call is counted as well: the menu asks the bridge first and moves the mark and the
  // name only on its yes.
  EXPECT_EQ(rtcDevices.countOf("changeAudioDevice 0 0"), 1);
  EXPECT_EQ(menu->audioInputDeviceSelectedItemIndex(), 2);
  EXPECT_EQ(MarkedRows(0), std::vector<int>{2});
  EXPECT_EQ(bar->selectedMicNameString, "Headset Mic");
}

TEST_F(PanelDeviceMenuTest, ARefusedSpeakerSwitchMovesNeitherTheMarkNorTheRememberedName) {
  // Entry 1 of volume is the speaker's and entry 0 the microphone's. The value is 77 at the
  // opening and 40 before the accepted switch, so a slider at 40 shows that the volume was read
  // again by the switch.
  rtcDevices.volume[1] = 77;
  OpenMenu(1);
  ASSERT_EQ(menu->audioOutputDeviceSelectedItemIndex(), 1);
  const std::string remembered = bar->getCurrentSelectedSpeakerName();
  ASSERT_EQ(remembered, "Headphones");
  rtcDevices.changeSucceeds = false;
  ClickRow(1, 0);
  EXPECT_EQ(rtcDevices.countOf("changeAudioDevice 0 1"), 1);
  EXPECT_EQ(menu->audioOutputDeviceSelectedItemIndex(), 1);
  EXPECT_EQ(MarkedRows(1), std::vector<int>{1});
  EXPECT_EQ(bar->getCurrentSelectedSpeakerName(), "Headphones");
  // Taken: both move, the slider shows the device's volume.
  rtcDevices.changeSucceeds = true;
  rtcDevices.volume[1] = 40;
  ClickRow(1, 0);
  EXPECT_EQ(menu->audioOutputDeviceSelectedItemIndex(), 0);
  EXPECT_EQ(MarkedRows(1), std::vector<int>{0});
  EXPECT_EQ(bar->getCurrentSelectedSpeakerName(), "Speakers");
  EXPECT_EQ(menu->speakerSliderValue(), 40);
}

TEST_F(PanelDeviceMenuTest, CameraRows) {
  struct Row {
    const char* what;
    bool inMeeting;
    bool accepted;
    int clicked;
    bool switched;
    int markAfter;
  };
  // A click passes two gates. The marked row and a click outside a meeting never reach the bridge;
  // a refused row reaches it, but no restart follows and the mark stays on row 1.
  const Row rows[] = {
      {"the marked row: nothing", true, true, 1, false, 1},
      {"another row", true, true, 0, true, 0},
      {"outside a meeting: nothing", false, true, 0, false, 1},
      {"a row the bridge refuses", true, false, 0, false, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Each row starts again from Back with an empty call record, since an accepted switch in an
    // earlier row has moved the name to Front and left its calls behind.
    bar->setCurrentSelectedCameraName("Back");
    rtcDevices.cameraIndex = 1;
    rtcDevices.changeSucceeds = row.accepted;
    rtcDevices.calls.clear();
    OpenMenu(2);
    ASSERT_EQ(menu->cameraDeviceSelectedItemIndex(), 1);
    // The meeting state changes after the menu is open, so it is the state at the click that
    // decides, not the one at the opening.
    orb::OrbModel::setIsInMeeting(row.inMeeting);
    ClickRow(2, row.clicked);
    EXPECT_EQ(rtcDevices.countOf("restartCameraCapturerDevice"), row.switched ? 1 : 0);
    // The choice is sent for the refused row too, so this count is 1 where the restart count above
    // is 0.
    EXPECT_EQ(rtcDevices.countOf("setCameraCapturerDevice " + std::to_string(row.clicked)),
              row.inMeeting && row.clicked != 1 ? 1 : 0);
    EXPECT_EQ(menu->cameraDeviceSelectedItemIndex(), row.markAfter);
    EXPECT_EQ(MarkedRows(2), std::vector<int>{row.markAfter});
    EXPECT_EQ(bar->getCurrentSelectedCameraName(), row.markAfter == 0 ? "Front" : "Back");
    orb::OrbModel::setIsInMeeting(true);
    menu->closeMenuExtendView();
  }
}

TEST_F(PanelDeviceMenuTest, ACameraChosenWhileTheCameraIsOffIsTheOneTheNextStartUses) {
  view->isCameraOff = true;
  bar->setCurrentSelectedCameraName("Back");
  OpenMenu(2);
  ClickRow(2, 0);
  // The bridge keeps the index (it restarts only a running capture).
  EXPECT_EQ(rtcDevices.cameraIndex, 0);
  EXPECT_EQ(bar->getCurrentSelectedCameraName(), "Front");
  menu->closeMenuExtendView();
  // Opening again works out the mark afresh from the remembered name, so row 0 shows that the
  // choice outlives the menu.
  OpenMenu(2);
  EXPECT_EQ(MarkedRows(2), std::vector<int>{0});
}

// ---- the pointer

TEST_F(PanelDeviceMenuTest, ThePointersRowTakesTheHoverColour) {
  OpenMenu(0);
  // 999 is the value of mouseSelectRow() while no row is under the pointer; a real row gives its
  // own index from 0.
  EXPECT_EQ(menu->mouseSelectRow(), 999);
  PointerOnRow(0, 1);
  EXPECT_EQ(menu->mouseSelectRow(), 1);
  EXPECT_EQ(Cell(0, 1)->nameColor(), kHoverName);
  PointerOnRow(0, 2);
  EXPECT_EQ(Cell(0, 1)->nameColor(), kWhiteName);
  EXPECT_EQ(Cell(0, 2)->nameColor(), kHoverName);
  EXPECT_EQ(menu->mouseSelectRow(), 2);
  PointerLeavesTable(0);
  EXPECT_EQ(Cell(0, 2)->nameColor(), kWhiteName);
  EXPECT_EQ(menu->mouseSelectRow(), 999);
  // Over the menu but off the table: no row either.
  PointerOnRow(0, 0);
  menu->mouseMoved(menu->audioAndVideoSettingButton->geometry().center());
  EXPECT_EQ(Cell(0, 0)->nameColor(), kWhiteName);
  EXPECT_EQ(menu->mouseSelectRow(), 999);
}

// ---- the sliders

TEST_F(PanelDeviceMenuTest, TheMicrophoneSliderReportsMuteAtZeroTheSpeakerSliderNothing) {
  const std::shared_ptr<orb::MeetingDetailData> detail = model->meetingDetailData();
  // Unmuted and at volume 128 to begin with, so the mute and the 0 expected after the slider
  // reaches its minimum can only come from the slider's report.
  detail->setIsMute(false);
  OpenMenu(0);
  view->volumeValue = 128;
  menu->microphoneSlider->triggerAction(QAbstractSlider::SliderToMinimum);
  drain();
  EXPECT_EQ(rtcDevices.volume[0], 0u);
  EXPECT_TRUE(detail->isMute());  // (YES, 0)
  EXPECT_EQ(view->volumeValue, 0);
  menu->microphoneSlider->setSliderPosition(90);
  drain();
  EXPECT_EQ(rtcDevices.volume[0], 90u);
  EXPECT_EQ(view->volumeValue, 90);  // (NO, 90)
  // A refused volume keeps the user's value.
  rtcDevices.commandSucceeds = false;
  menu->microphoneSlider->setSliderPosition(60);
  drain();
  EXPECT_EQ(menu->sliderValue(), 60);
  EXPECT_EQ(view->volumeValue, 60);
  // The bridge takes volumes again before the speaker's part, which expects its 33 to arrive
  // there.
  rtcDevices.commandSucceeds = true;
  menu->closeMenuExtendView();

  OpenMenu(1);
  // The view still holds 60 from the last microphone move. If the speaker's slider reported as
  // well, it would hold 33.
  menu->speakerSlider->setSliderPosition(33);
  drain();
  EXPECT_EQ(rtcDevices.volume[1], 33u);
  EXPECT_EQ(view->volumeValue, 60);  // the delegate hears nothing
}

TEST_F(PanelDeviceMenuTest, TheWindowsMuteSetsTheSliderAndTheVolume) {
  struct Row {
    bool zero;
    int64_t volume;
    int slider;
  };
  // The flag wins over the number: zero with a volume of 200 puts the slider at 0. The rows
  // alternate between zero and a volume, so each expects a value different from the one the row
  // before left.
  const Row rows[] = {{true, 200, 0}, {false, 128, 128}, {true, 0, 0}, {false, 90, 90}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.zero << " " << row.volume);
    menu->setMicrophoneSliderValueIsZero(row.zero, row.volume);
    drain();  // the volume goes to the bridge from the device thread
    EXPECT_EQ(menu->sliderValue(), row.slider);
    EXPECT_EQ(rtcDevices.volume[0], static_cast<uint32_t>(row.slider));
  }
}

// ---- the settings entry

TEST_F(PanelDeviceMenuTest, TheSettingsButtonClosesTheMenuFirstAndAsksForThePage) {
  struct Row {
    const char* what;
    int type;
    bool emptyList;
    bool audioHidden;  // both audio sections hidden: the video page
  };
  // An empty microphone menu has both audio sections hidden, just as the camera menu has, and so
  // it counts as the video case although its type is 0.
  const Row rows[] = {
      {"microphone menu", 0, false, false},
      {"speaker menu", 1, false, false},
      {"camera menu", 2, false, true},
      {"empty microphone menu", 0, true, true},
  };
  auto* settings = orbui::OrbViewController::shareInstance<orbui::LoginSettingViewController>();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The page is shared and the row before left it visible, so without this the later check would
    // pass on its own.
    settings->hide();
    rtcDevices.inputs = row.emptyList ? std::vector<std::string>{} : std::vector<std::string>{"Mic"};
    OpenMenu(row.type);
    ASSERT_TRUE(click(QStringLiteral("audioAndVideoSettingButton")));
    EXPECT_FALSE(menu->isViewInSuperview());
    // isHidden() reads each section's own flag, which can still be told apart after the menu has
    // left the window; isVisible() would be false for all of them by then.
    EXPECT_EQ(menu->microphoneExtendView->isHidden() && menu->speakerExtendView->isHidden(), row.audioHidden);
    EXPECT_TRUE(settings->isVisible());
    EXPECT_TRUE(menu->audioInputDevicesArray().empty());
  }
}

// ---- the reset

TEST_F(PanelDeviceMenuTest, AfterTheCloseTheAudioMarksAreNoneUntilTheNextOpening) {
  OpenMenu(1);
  // The speaker's menu was opened, yet the microphone's index is set: an audio opening reads both
  // audio kinds. Without this the -1 after the close would prove nothing.
  ASSERT_EQ(menu->audioInputDeviceSelectedItemIndex(), 1);
  menu->closeMenuExtendView();
  EXPECT_EQ(menu->audioInputDeviceSelectedItemIndex(), -1);
  EXPECT_EQ(menu->audioOutputDeviceSelectedItemIndex(), -1);
  EXPECT_FALSE(menu->isInitAudioSetting());
  EXPECT_FALSE(menu->isInitVideoSetting());
  EXPECT_TRUE(menu->cameraDevicesArray().empty());
  OpenMenu(0);
  EXPECT_EQ(menu->audioInputDeviceSelectedItemIndex(), 1);
}

// ---- the keyboard: the toolbar's arrows shown once Tab reaches the bar,
// the menu opened by Return with the keyboard on its list, the arrow keys
// moving a marked row, Return taking that device, Escape closing it back
// to the arrow (the keys come to the meeting window as the desktop sends them)

class PanelDeviceMenuKeysTest : public PanelDeviceMenuTest {
 protected:
  // Qt has a focus widget only while one of the program's windows is active, so the tests wait for
  // the activation before sending keys or asking for the focus.
  void SetUp() override {
    PanelDeviceMenuTest::SetUp();
    if (HasFatalFailure()) return;
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    drain();
  }
  void Key(int key) { KeyToTheWindow(key); }
};

TEST_F(PanelDeviceMenuKeysTest, TabRevealsTheDeviceArrowsAndReturnOpensTheirMenu) {
  ASSERT_TRUE(bar->microphoneArrowButton->isHidden()) << "the arrows wait for the pointer or the keyboard";
  // The focus is given with the Tab reason, as a user tabbing into the bar would bring it. Focus
  // on this one button is enough to show all three arrows.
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
  EXPECT_EQ(Cell(0, 2)->nameColor(), kHoverName) << "the keyboard's row is not marked";
  // The mark moves and does not spread: the row the keyboard left loses the hover colour.
  EXPECT_NE(Cell(0, 1)->nameColor(), kHoverName);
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
  // Escape ends at the menu and does not go on to close the meeting view.
  EXPECT_FALSE(view->isMeetingViewClosed);
}

TEST_F(PanelDeviceMenuKeysTest, AMenuWithoutDevicesHasTheKeyboardOnItsSettingsEntry) {
  // The cameras go before the menu is opened, so there is no row for the keyboard to stand on and
  // the settings button takes the focus. Escape still leads back to the arrow that opened the
  // menu.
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

}  // namespace paneldevicemenutest
}  // namespace orbuitest
