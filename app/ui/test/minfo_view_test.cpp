// The meeting information view beside the meetings tab, over the real
// MeetingListModel and the fake adapters: the rows of each kind of meeting
// (ongoing, booked, idle room; "[超大方]"), the name's one or two lines, the
// captions spread over 60, the back-to-meeting rule, the options panel and
// the switches stored at once, the join with its busy checks (an ongoing
// meeting called at once, an idle room opened two seconds later), and back
// to the meeting (the sharing toolbar's title while sharing).
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetricsF>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/ndshowmessagewindowcontroller.h"
#include "calling/meetingcallingviewcontroller.h"
#include "calling/meetingcallingwidonwcontroller.h"
#include "gui_fixture.h"
#include "master/masterviewcontroller.h"
#include "master/masterwindowcontroller.h"
#include "meeting/meetingwindowcontroller.h"
#include "meetinglist/meetinginformationviewcontroller.h"
#include "meetinglist/meetinglistviewcontroller.h"
#include "meetinglist/meetingpasswordviewcontroller.h"
#include "minfo_fixture.h"
#include "meetingpanels/meetingpanel.h"
#include "meetingpresenters/meetinginfopresenter.h"
#include "mtapi/mtapi_structs.h"
#include "mtmsg/msgnames.h"
#include "mtrtcmphost/rtchelper.h"
#include "orb/configfile.h"
#include "orb/meeting/meetinglistmodel.h"
#include "orb/meeting/meetinglistrecords.h"
#include "orb/modeldata.h"
#include "orb/netutil.h"
#include "orb/orbmodel.h"
#include "orb/plist.h"
#include "toast_fixture.h"
#include "meetingpanels/meetingsharingviewcontroller.h"

namespace orbuitest {
namespace minfo_view_test {

using orbui::MasterViewController;
using orbui::MasterWindowController;
using orbui::MeetingInformationViewController;
using orbui::MeetingListViewController;
using orbui::OrbMacWindowController;
using orbui::OrbViewController;

// The number of the records made below. Tests also set it as the ongoing meeting's number to put
// the user in that very meeting; "0512880000" stands for another one.
constexpr const char* kNumber = "0512881234";

// A complete record of the given kind: 0 is ongoing, 1 booked, 2 an idle room. Every kind gets the
// same times, creator and codes, so a difference in what the view shows comes from the kind alone.
// Size code 3 is shown as "192方" and encryption 2 as "AES加密".
std::shared_ptr<orb::MeetingData> Meeting(int32_t type, const char* name = "项目周会") {
  auto m = std::make_shared<orb::MeetingData>();
  m->setName(std::string(name));
  m->setE164(std::string(kNumber));
  m->setMeetingListType(type);
  m->setCreator(std::string("王芳"));
  m->setStartDate(std::string("01-31"));
  m->setStartTime(std::string("09:30"));
  m->setEndDate(std::string("01-31"));
  m->setEndTime(std::string("11:00"));
  m->setIsAutoEnd(true);
  m->setMaxJoinMt(3);
  m->setEncryptType(2);
  // The id that the create request for a room must carry; other kinds go without it.
  if (type == orb::kMeetingListVirtual) m->setVirtualConfId(std::string("vroom-7"));
  return m;
}

class MeetingInfoViewTest : public minfo_fixture::MinfoFixture {
 protected:
  // Hands the record to the view and drains, so that checks see the labels and buttons after any
  // queued update.
  void Show(const std::shared_ptr<orb::MeetingData>& m) {
    info->updateMeetingInformationViewWithMeetingData(m);
    drain();
  }
  // A missing key reads as false, just like a stored false, so the tests store a value first and
  // then look for the change.
  static bool Stored(const char* key) {
    const auto v = orb::ConfigFileController::getSystemSettingPathValueWithKey(key);
    return v && v->boolValue();
  }
  static void StoreSetting(const char* key, bool on) {
    orb::ConfigFileController::modifySystemSettingPathValueOnKey(key, orb::PlistValue(on));
  }
  // The pointer to `at` (in the view's coordinates), as the window system
  // moves it: through the view's window.
  void MoveTo(const QPoint& at) {
    // QTest moves the pointer in a window's coordinates, hence the mapping from the view to its
    // top-level widget. That widget has a window handle only once its native window exists, which
    // is why it is checked before use.
    QWidget* top = info->window();
    ASSERT_NE(top->windowHandle(), nullptr);
    QTest::mouseMove(top->windowHandle(), info->mapTo(top, at));
    drain();
  }
};

// The view has three caption and value pairs and uses them anew for each kind. For an idle room
// the time pair holds the number, the number pair the size and the creator pair the security, so
// the label names fit only the other kinds. A booked meeting shows its times without the dates,
// "09:30-11:00", where an ongoing one shows "01-31 09:30 - 01-31 11:00".
TEST_F(MeetingInfoViewTest, RowsByKind) {
  struct Row {
    const char* what;
    int32_t type;
    bool audience;
    const char* name;
    const char* image;
    const char* state;
    QColor colour;
    // In the order of the label arrays in the loop: captions[i] belongs beside values[i].
    const char* captions[3];
    const char* values[3];
    bool join;
  };
  const Row rows[] = {
      {"ongoing",
       0,
       false,
       "项目周会",
       "正在召开会议-详情",
       "进行中",
       QColor(30, 148, 218),
       {"会议时间", "会议号", "发起人"},
       {"01-31 09:30 - 01-31 11:00", kNumber, "王芳"},
       true},
      {"ongoing, large audience",
       0,
       true,
       "[超大方]项目周会",
       "正在召开会议-详情",
       "进行中",
       QColor(30, 148, 218),
       {"会议时间", "会议号", "发起人"},
       {"01-31 09:30 - 01-31 11:00", kNumber, "王芳"},
       true},
      {"booked",
       1,
       false,
       "项目周会",
       "预约会议-详情",
       "预约会议",
       QColor(102, 102, 102),
       {"会议时间", "会议号", "发起人"},
       {"09:30-11:00", kNumber, "王芳"},
       false},
      {"idle room",
       2,
       false,
       "项目周会",
       "空闲会议-详情",
       "空闲",
       QColor(102, 102, 102),
       {"会议号", "会议规模", "会议安全"},
       {kNumber, "192方", "AES加密"},
       true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    auto m = Meeting(row.type);
    // The flag alone brings the "[超大方]" prefix: the record's name is "项目周会" in both ongoing rows,
    // and only the shown text differs.
    m->setIsEnableAudience(row.audience);
    Show(m);
    // Shared pointers compare by address, so the view must keep this very record and not a copy.
    EXPECT_EQ(info->meetingData(), m);
    EXPECT_EQ(info->meetingNameLabel->text(), QString::fromUtf8(row.name));
    // A meeting's name is free text. Under Qt's automatic format a name that looks like markup
    // would be rendered as rich text instead of shown as typed.
    EXPECT_EQ(info->meetingNameLabel->textFormat(), Qt::PlainText);
    EXPECT_EQ(info->portraitImageView->property("imageName").toString(), QString::fromUtf8(row.image));
    EXPECT_EQ(info->meetingStateLabel->text(), QString::fromUtf8(row.state));
    EXPECT_EQ(info->meetingStateLabel->property("textColor").value<QColor>(), row.colour);
    QLabel* captions[] = {info->meetingTimeLabel, info->meetingNumberLabel, info->meetingCreatorLabel};
    QLabel* values[] = {info->meetingTimeDetailLabel, info->meetingNumberDetailLabel, info->meetingCreatorNameLabel};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(captions[i]->text(), QString::fromUtf8(row.captions[i]));
      EXPECT_EQ(values[i]->text(), QString::fromUtf8(row.values[i]));
      EXPECT_EQ(values[i]->textFormat(), Qt::PlainText);
    }
    // The join button and the button of the options panel come and go together; a booked meeting
    // has neither. The user is in no meeting here, so the way back stays hidden for every kind.
    EXPECT_EQ(info->joinMeetingButton->isVisible(), row.join);
    EXPECT_EQ(info->extendButton->isVisible(), row.join);
    EXPECT_FALSE(info->backToMeetingButton->isVisible());
  }
}

// Size and encryption are stored as codes. Size 0 gives "8方" and 3 gives "192方", while 5 and 7
// both end up as "0方" instead of an empty label. Encryption 1 is DES and 2 is AES; 3 and 0 both
// read "不加密".
TEST_F(MeetingInfoViewTest, IdleRoomSizeAndSecurity) {
  struct Row {
    int32_t code;
    int64_t encrypt;
    const char* size;
    const char* security;
  };
  const Row rows[] = {
      {0, 1, "8方", "DES加密"}, {3, 2, "192方", "AES加密"}, {5, 3, "0方", "不加密"}, {7, 0, "0方", "不加密"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.code);
    auto m = Meeting(orb::kMeetingListVirtual);
    m->setMaxJoinMt(row.code);
    m->setEncryptType(row.encrypt);
    Show(m);
    // For an idle room the size stands in the number's label and the security in the creator's.
    EXPECT_EQ(info->meetingNumberDetailLabel->text(), QString::fromUtf8(row.size));
    EXPECT_EQ(info->meetingCreatorNameLabel->text(), QString::fromUtf8(row.security));
  }
}

// Without automatic end the stored end date and time are ignored and "手动结束" takes their place, in
// the long form of an ongoing meeting and the short form of a booked one.
TEST_F(MeetingInfoViewTest, EndedByHandAndRecordsOfNoKind) {
  auto ongoing = Meeting(0);
  ongoing->setIsAutoEnd(false);
  Show(ongoing);
  EXPECT_EQ(info->meetingTimeDetailLabel->text(), QStringLiteral("01-31 09:30 - 手动结束"));
  auto booked = Meeting(1);
  booked->setIsAutoEnd(false);
  Show(booked);
  EXPECT_EQ(info->meetingTimeDetailLabel->text(), QStringLiteral("09:30-手动结束"));
  // A record of another kind changes only the name (and what follows it).
  auto odd = Meeting(5, "别的会");
  // The order matters: the state and time expected below are those left by the booked record shown
  // just before. Another record in between would change them.
  Show(odd);
  EXPECT_EQ(info->meetingNameLabel->text(), QStringLiteral("别的会"));
  EXPECT_EQ(info->meetingStateLabel->text(), QStringLiteral("预约会议"));
  EXPECT_EQ(info->meetingTimeDetailLabel->text(), QStringLiteral("09:30-手动结束"));
}

// The name's unwrapped width decides between a label 30 high (one line) and one 60 high (two
// lines). The height is checked three ways: against the table, against the presenter's answer for
// the measured width, and on the laid-out label itself.
TEST_F(MeetingInfoViewTest, NameTakesOneLineOrTwo) {
  const QFontMetricsF metrics(MeetingInformationViewController::nameFont());
  struct Row {
    const char* what;
    QString name;
    int height;
  };
  const Row rows[] = {
      {"short", QStringLiteral("周会"), 30},
      {"long", QStringLiteral("二零二七年第一季度全体员工产品规划与技术路线评审会议"), 60},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The temporary UTF-8 bytes live until the end of this statement, and Meeting copies them into
    // a std::string, so the record holds no dangling pointer.
    Show(Meeting(0, row.name.toUtf8().constData()));
    const double width = metrics.horizontalAdvance(row.name);
    // The width depends on the fonts installed, so it is printed with a failure to show which side
    // of the limit the name fell on.
    EXPECT_EQ(info->meetingNameLabelHeightConstraint, row.height) << width;
    EXPECT_EQ(info->meetingNameLabelHeightConstraint, meetingpresenters::meetingInfoNameHeight(width));
    EXPECT_EQ(info->meetingNameLabel->height(), row.height);
  }
  // The font the name is measured in: 22, medium.
  EXPECT_EQ(MeetingInformationViewController::nameFont().pixelSize(), 22);
  EXPECT_EQ(MeetingInformationViewController::nameFont().weight(), QFont::Medium);
}

// Each caption is stretched to 60 by spacing its characters, so that captions of three and four
// characters line up at both ends. The room left over is shared among the gaps, one fewer than the
// characters: three characters measuring 42 would need (60 - 42) / 2 = 9 per gap, four measuring
// 56 would need 4 / 3, about 1.33.
TEST_F(MeetingInfoViewTest, CaptionsFillSixty) {
  // The plain caption font, without the spacing, so it measures the natural width from which the
  // spacing is worked out.
  const QFontMetricsF metrics(MeetingInformationViewController::captionFont());
  // These two kinds cover all five caption texts; a booked meeting has the same captions as an
  // ongoing one.
  for (int32_t type : {0, 2}) {
    SCOPED_TRACE(type);
    Show(Meeting(type));
    for (QLabel* caption : {info->meetingTimeLabel, info->meetingNumberLabel, info->meetingCreatorLabel}) {
      SCOPED_TRACE(caption->objectName().toStdString());
      EXPECT_EQ(caption->width(), 60);
      const QString text = caption->text();
      // The measured width is capped at 60, so a wider text counts as just filling the label. The
      // size counts UTF-16 units, which equals the number of characters for these captions.
      const float expected = meetingpresenters::meetingInfoCaptionKerning(
          60, std::min(metrics.horizontalAdvance(text), 60.0), static_cast<int>(text.size()));
      EXPECT_FLOAT_EQ(static_cast<float>(caption->property("kerning").toDouble()), expected);
      EXPECT_NEAR(caption->font().letterSpacing(), expected, 0.01);
      EXPECT_EQ(caption->font().letterSpacingType(), QFont::AbsoluteSpacing);
      // Spread: the text with its spacing between characters is 60 wide.
      EXPECT_NEAR(metrics.horizontalAdvance(text) + expected * (text.size() - 1), 60.0, 0.5);
    }
  }
}

// The way back is offered when the user is in a meeting and its number equals the record's; both
// are needed, as the "not in a meeting" row has the number equal and still offers the join.
// Otherwise the join is offered, except for a booked meeting, which then shows neither button. The
// kind does not matter for the way back: an idle room with the user's number offers it too.
TEST_F(MeetingInfoViewTest, BackToMeetingRule) {
  auto detail = orb::OrbModel::getOngoingMeetingDetailData();
  struct Row {
    const char* what;
    bool inMeeting;
    const char* current;
    int32_t type;
    bool back;
    bool join;
  };
  const Row rows[] = {
      {"the meeting the user is in", true, kNumber, 0, true, false},
      {"in another meeting", true, "0512880000", 0, false, true},
      {"not in a meeting", false, kNumber, 0, false, true},
      {"a booked meeting, in another", true, "0512880000", 1, false, false},
      {"a booked meeting, not in one", false, "", 1, false, false},
      {"the idle room the user is in", true, kNumber, 2, true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    orb::OrbModel::setIsInMeeting(row.inMeeting);
    detail->setE164(std::string(row.current));
    Show(Meeting(row.type));
    EXPECT_EQ(info->backToMeetingButton->isVisible(), row.back);
    EXPECT_EQ(info->joinMeetingButton->isVisible(), row.join);
    EXPECT_EQ(info->extendButton->isVisible(), row.join);
  }
  // The meeting starts while the view shows it: the list asks again.
  orb::OrbModel::setIsInMeeting(false);
  Show(Meeting(0));
  ASSERT_TRUE(info->joinMeetingButton->isVisible());
  orb::OrbModel::setIsInMeeting(true);
  detail->setE164(std::string(kNumber));
  // No new record is shown here: the view must judge the one it already holds against the changed
  // model.
  info->updateBackToMeetingButton();
  drain();
  EXPECT_TRUE(info->backToMeetingButton->isVisible());
  EXPECT_FALSE(info->joinMeetingButton->isVisible());
  // Its image follows the pointer.
  MoveTo(info->meetingInfoView->mapTo(info, info->backToMeetingButton->geometry().center()));
  drain();
  EXPECT_EQ(info->backToMeetingButton->property("imageName").toString(), QStringLiteral("返回会议-会议详情-hover"));
  // Off it, over a caption.
  MoveTo(info->meetingInfoView->mapTo(info, info->meetingTimeLabel->geometry().center()));
  EXPECT_EQ(info->backToMeetingButton->property("imageName").toString(), QStringLiteral("返回会议-会议详情-normal"));
}

// The camera and the microphone each have two controls, a switch on the view and a tick box in the
// options panel, over one stored setting. A click on either must reach the settings file at once
// and show on the other. The camera goes false, true, false and the microphone true, false, true.
TEST_F(MeetingInfoViewTest, OptionsAreStoredAtOnce) {
  // The two settings start out opposite, so a control wired to the wrong key would show. They are
  // stored before the record is shown, as the switches are checked right after it.
  StoreSetting("LocalCameraState", false);
  StoreSetting("MicrophoneState", true);
  Show(Meeting(0));
  // The switches show the stored settings.
  EXPECT_FALSE(info->cameraSwitchButton->isChecked());
  EXPECT_TRUE(info->microphoneSwitchButton->isChecked());
  ASSERT_TRUE(click("cameraSwitchButton"));
  EXPECT_TRUE(Stored("LocalCameraState"));
  ASSERT_TRUE(click("microphoneSwitchButton"));
  EXPECT_FALSE(Stored("MicrophoneState"));

  // The options panel with its tick boxes.
  ASSERT_TRUE(click("extendButton"));
  ASSERT_TRUE(info->extendView->isVisible());
  // The panel opens with what the switches have just stored: camera on, microphone off.
  EXPECT_TRUE(info->cameraButton->isChecked());
  EXPECT_EQ(info->cameraButton->property("imageName").toString(), QStringLiteral("勾选框_已勾选"));
  EXPECT_EQ(info->microphoneButton->property("imageName").toString(), QStringLiteral("勾选框_未勾选"));
  ASSERT_TRUE(click("cameraButton"));
  EXPECT_FALSE(Stored("LocalCameraState"));
  EXPECT_EQ(info->cameraButton->property("imageName").toString(), QStringLiteral("勾选框_未勾选"));
  // The tick box's click must carry over to the switch outside the panel.
  EXPECT_FALSE(info->cameraSwitchButton->isChecked());
  ASSERT_TRUE(click("microphoneButton"));
  EXPECT_TRUE(Stored("MicrophoneState"));
  EXPECT_EQ(info->microphoneButton->property("imageName").toString(), QStringLiteral("勾选框_已勾选"));

  // The row under the pointer is grey, the other white.
  MoveTo(info->extendView->mapTo(info, info->microphoneBackgroundView->geometry().center()));
  drain();
  EXPECT_EQ(info->microphoneBackgroundView->property("backgroundColor").value<QColor>(), QColor(239, 241, 242));
  EXPECT_EQ(info->cameraBackgroundView->property("backgroundColor").value<QColor>(), QColor(255, 255, 255));
  MoveTo(info->extendView->mapTo(info, info->cameraBackgroundView->geometry().center()));
  drain();
  EXPECT_EQ(info->cameraBackgroundView->property("backgroundColor").value<QColor>(), QColor(239, 241, 242));
  EXPECT_EQ(info->microphoneBackgroundView->property("backgroundColor").value<QColor>(), QColor(255, 255, 255));

  // Closed from outside: the rows back to white.
  info->hideExtenView();
  EXPECT_FALSE(info->extendView->isVisible());
  EXPECT_EQ(info->cameraBackgroundView->property("backgroundColor").value<QColor>(), QColor(255, 255, 255));
  // A new record closes it too.
  ASSERT_TRUE(click("extendButton"));
  ASSERT_TRUE(info->extendView->isVisible());
  Show(Meeting(2));
  EXPECT_FALSE(info->extendView->isVisible());
  // The mouse-down in the main window closes it.
  ASSERT_TRUE(click("extendButton"));
  ASSERT_TRUE(info->extendView->isVisible());
  // A point 5 in from the left and bottom edges of the main view, away from the panel.
  QTest::mouseClick(master, Qt::LeftButton, Qt::NoModifier, QPoint(5, master->height() - 5));
  drain();
  EXPECT_FALSE(info->extendView->isVisible());
}

// Joining an ongoing meeting from the click to the posted call: the options panel closes, the main
// window gives way to the calling window, one RTC configuration is handed over, and the call names
// the meeting's number over RTC.
TEST_F(MeetingInfoViewTest, JoinAnOngoingMeeting) {
  StoreSetting("LocalCameraState", true);
  StoreSetting("MicrophoneState", false);
  // The row the list selects: the list model's own record.
  auto listed = Meeting(0);
  listed->setIsEnableAudience(true);
  list->meetingListModel()->addMeetingData(listed);
  const std::shared_ptr<orb::MeetingData> m = list->meetingListModel()->selectMeetingDataByE164(kNumber);
  // Compared by address: the list must give back the record that was added, so the view and the
  // list share one object.
  ASSERT_EQ(m, listed);
  Show(m);
  ASSERT_TRUE(click("extendButton"));
  // The handler's trace on stderr is captured to show that the click reached it.
  testing::internal::CaptureStderr();
  ASSERT_TRUE(click("joinMeetingButton"));
  const std::string console = testing::internal::GetCapturedStderr();
  EXPECT_NE(console.find("joinMeetingButtonClicked"), std::string::npos);
  EXPECT_FALSE(info->extendView->isVisible());
  EXPECT_FALSE(main->isVisible());
  EXPECT_TRUE(CallingShown());
  // The calling title carries the large-audience prefix although the stored name does not.
  EXPECT_EQ(OrbViewController::shareInstance<orbui::MeetingCallingViewController>()->meetingNameLabel->text(),
            QStringLiteral("正在呼叫“[超大方]项目周会”"));
  EXPECT_TRUE(orb::OrbModel::getOngoingMeetingDetailData()->isbEnableAudience());
  {
    // The lock is held for this block only. The count is asserted first because configs[0] must
    // exist before it is read.
    std::lock_guard<std::mutex> g(rtc->lock);
    ASSERT_EQ(rtc->configs.size(), 1u);
    // Camera and microphone follow the settings stored at the start of the test, on and off.
    EXPECT_TRUE(rtc->configs[0].isCameraOn);
    EXPECT_FALSE(rtc->configs[0].isMicrophoneOn);
    EXPECT_EQ(rtc->configs[0].staticImageWidth, 1280u);
    EXPECT_EQ(rtc->configs[0].staticImageHeight, 704u);
  }
  EXPECT_EQ(list->meetingListModel()->realMeetingE164(), kNumber);
  // Stays false when no call is posted or when its parameters differ. Messages ahead of the call
  // are checked by name only, and the loop stops at the call, so later ones are not looked at.
  bool called = false;
  for (const std::string& name : PostedNames()) {
    if (name == ev::Ev_MT_BLL_Conf_MakeCall_Cmd) {
      called = ExpectPosted(name, {{"mt.TMtCallParam", "conf_protocol: emrtc called_alias { alias { alias: \"" +
                                                           std::string(kNumber) + "\" } }"}});
      break;
    }
    ASSERT_TRUE(ExpectPosted(name));
  }
  EXPECT_TRUE(called);
  // The fixture's TearDown resets neither this flag nor the list's records, and both belong to
  // shared objects, so they are cleared here to keep them out of the next test.
  orb::OrbModel::getOngoingMeetingDetailData()->setIsbEnableAudience(false);
  list->meetingListModel()->removeAllMeetings();
}

TEST_F(MeetingInfoViewTest, JoinAnIdleRoomTwoSecondsLater) {
  Show(Meeting(orb::kMeetingListVirtual));
  ASSERT_TRUE(click("joinMeetingButton"));
  // The calling window at once, the room asked two seconds later.
  EXPECT_TRUE(CallingShown());
  EXPECT_FALSE(main->isVisible());
  // The RTC configuration goes out with the calling window and does not wait for the request.
  EXPECT_EQ(RtcConfigCount(), 1u);
  for (const std::string& name : PostedNames()) {
    EXPECT_NE(name, ev::Ev_MT_BLL_RestCreateConference_Req);
    EXPECT_NE(name, ev::Ev_MT_BLL_Conf_MakeCall_Cmd);
  }
  // Emptied so that the next check covers just the waiting time. Nothing may be posted up to 1999
  // ms; one more millisecond makes 2000 and brings the request, which names the room by its id
  // "vroom-7" and not by its number.
  ClearPosted();
  advance(1999);
  ExpectNothingPosted();
  advance(1);
  EXPECT_TRUE(
      ExpectPosted(ev::Ev_MT_BLL_RestCreateConference_Req,
                   {{"mt.TMTInstantConference", R"(vconfcreatetype: emCreateVirtualConf vconfid: "vroom-7")"}}));
}

// The rows also fix which check wins when several apply. A network that is down is reported even
// to a user in a meeting, and a ringing invitation comes before the meeting the user is in. A user
// not registered on the meeting server is refused without a message.
TEST_F(MeetingInfoViewTest, BusyJoinsAreRefused) {
  struct Row {
    const char* what;
    bool network;
    bool registered;
    bool inMeeting;
    bool incoming;
    const char* message;
  };
  const Row rows[] = {
      {"network down", false, true, false, false, "网络异常，请检查网络设置。"},
      {"network down in a meeting", false, true, true, false, "网络异常，请检查网络设置。"},
      {"not registered", true, false, false, false, ""},
      {"in a meeting", true, true, true, false, "当前正在会议中"},
      {"an invitation ringing", true, true, true, true, "当前已有一路通话"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The message window is shared, so the last row's text must go first; the row that expects no
    // message follows two that show one.
    OrbMacWindowController::shareInstance<orbui::NDShowMessageWindowController>()->dismissNow();
    const bool network = row.network;
    // The monitor stays installed after this turn of the loop, so it holds its own copy of the
    // flag.
    orb::NetworkStatesUtil::setReachabilityMonitor(
        [network] { return network ? orb::Reachability::kReachableViaWiFi : orb::Reachability::kNotReachable; });
    orb::OrbModel::setRegisterMeetingServerSuccess(row.registered);
    orb::OrbModel::setIsInMeeting(row.inMeeting);
    orb::OrbModel::setIsMeetingInComing(row.incoming);
    // A number other than the record's, so that the rows in a meeting count as being in another
    // one and not in this one.
    orb::OrbModel::getOngoingMeetingDetailData()->setE164(std::string("0512880000"));
    Show(Meeting(0));
    ClearPosted();
    info->joinMeetingButtonClicked();
    drain();
    EXPECT_EQ(ToastText(), QString::fromUtf8(row.message));
    EXPECT_FALSE(CallingShown());
    EXPECT_TRUE(main->isVisible());
    // The count is not reset between rows, so a configuration handed over in one row would fail
    // the later ones as well.
    EXPECT_EQ(RtcConfigCount(), 0u);
    ExpectNothingPosted();
  }
}

// The handlers are called directly, not through clicks, so it is their own check for the prompt
// that has to stop them. Neither may open a window, hand over a configuration or post a message.
TEST_F(MeetingInfoViewTest, JoinWhileThePasswordPromptIsUpDoesNothing) {
  Show(Meeting(0));
  ASSERT_TRUE(orbui::MeetingPasswordViewController::shareInstance()->displayOverMainWindow());
  drain();
  ClearPosted();
  info->joinMeetingButtonClicked();
  info->backToMeetingButtonClicked();
  drain();
  EXPECT_FALSE(CallingShown());
  EXPECT_TRUE(main->isVisible());
  EXPECT_FALSE(OrbMacWindowController::shareInstance<orbui::MeetingWindowController>()->isVisible());
  EXPECT_EQ(RtcConfigCount(), 0u);
  ExpectNothingPosted();
}

// One button, two ways back, chosen by the sharing flag of the ongoing meeting: the meeting window
// when not sharing, the sharing toolbar when sharing.
TEST_F(MeetingInfoViewTest, BackToTheMeeting) {
  auto detail = orb::OrbModel::getOngoingMeetingDetailData();
  auto* meetingWindow = OrbMacWindowController::shareInstance<orbui::MeetingWindowController>();
  orb::OrbModel::setIsInMeeting(true);
  detail->setE164(std::string(kNumber));
  Show(Meeting(0));
  ASSERT_TRUE(info->backToMeetingButton->isVisible());
  // Not sharing: the meeting window comes to the front.
  ASSERT_TRUE(click("backToMeetingButton"));
  EXPECT_TRUE(meetingWindow->isVisible());
  // Hidden again so that the sharing case can show it is not brought up a second time.
  meetingWindow->hide();
  // Sharing: the main window goes and the sharing toolbar shows its title.
  // The sharing toolbar's title hidden, its auto-hide pending.
  orbui::MeetingSharingViewController* sharingBar = orbui::MeetingSharingViewController::shareInstance();
  sharingBar->hideTabBar();
  sharingBar->updateTime();
  // The timer must be running before the click, or finding none afterwards would prove nothing.
  ASSERT_TRUE(sharingBar->hasAutoHideTimer());
  detail->setIsSharing(true);
  ASSERT_TRUE(click("backToMeetingButton"));
  EXPECT_FALSE(main->isVisible());
  EXPECT_FALSE(meetingWindow->isVisible());
  // The title back, the auto-hide cancelled.
  EXPECT_FALSE(sharingBar->isTabBarHidden());
  EXPECT_FALSE(sharingBar->hasAutoHideTimer());
}

}  // namespace minfo_view_test
}  // namespace orbuitest
