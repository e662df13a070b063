// What the scheduling road saw on the finished screens, each over the real
// models: the scheduled list's empty state away while rows show (and back
// when the list empties); the meetings list's row kind readable by
// assistive tools through the row picture's accessible name; the two-state
// buttons' accessible toggle doing what a click does.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStringList>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/ndshowmessagewindowcontroller.h"
#include "calling/meetingcallingviewcontroller.h"
#include "master/masterviewcontroller.h"
#include "mcreate_fixture.h"
#include "master/masterwindowcontroller.h"
#include "meeting/meetingwindowcontroller.h"
#include "meetinglist/agendadetailcell.h"
#include "meetinglist/createmeetingviewcontroller.h"
#include "meetinglist/meetinginformationviewcontroller.h"
#include "meetinglist/meetingagendaviewcontroller.h"
#include "meetinglist/meetinglisttablecellview.h"
#include "meetinglist/meetinglistviewcontroller.h"
#include "meetinguser_fixture.h"
#include "mlist_fixture.h"
#include "mtapi/mtapi_structs.h"
#include "orb/agenda/meetingagendamodel.h"
#include "orb/configfile.h"
#include "orb/netutil.h"
#include "orb/orbmodel.h"
#include "schedule_fixture.h"

namespace orbuitest {
namespace review_roadfix_test {

using orbui::MeetingAgendaViewController;
using orbui::OrbMacWindowController;
using orbui::OrbViewController;

// The platform's time: 2027-01-01 09:00 at +08:00.
constexpr uint32_t kRoadfixNow = 1798765200;

// A platform time at +08:00, `seconds` after kRoadfixNow (within January 2027).
std::string RoadfixAt(int64_t seconds) {
  // Works in local seconds by adding the eight hours, so plain division gives the local day and
  // time. 1798761600 is midnight UTC on 1 January 2027, a whole number of days, so subtracting its
  // day number makes that date day 0. An offset of 86400 gives day 1 with 32400 seconds left over,
  // hence "2027-01-02T09:00:00+08:00". The year and month are fixed text, so an offset that leaves
  // January prints a wrong date.
  const int64_t local = int64_t(kRoadfixNow) + 8 * 3600 + seconds;
  const int64_t day = local / 86400 - 1798761600 / 86400;
  const int64_t sod = local % 86400;
  char buf[64];
  std::snprintf(buf, sizeof buf, "2027-01-%02dT%02d:%02d:%02d+08:00", int(day + 1), int(sod / 3600),
                int(sod / 60 % 60), int(sod % 60));
  return buf;
}

// The id ends the name, the conference id and the meeting id alike, so bookings of one list need
// different ids: "1" gives confId "1234561" and meetingId "bk-1". `from` and `to` are seconds
// after kRoadfixNow; 3600 and 7200 book 10:00 to 11:00. The account differs from the "niid-me"
// that SetUp logs in.
orbagendatest::MeetingsEntry RoadfixBooking(const std::string& id, int64_t from, int64_t to) {
  orbagendatest::MeetingsEntry e;
  e.name = "周会" + id;
  e.confId = "123456" + id;
  e.meetingId = "bk-" + id;
  e.start = RoadfixAt(from);
  e.end = RoadfixAt(to);
  e.state = 1;
  e.video = true;
  e.account = "niid-other";
  return e;
}

// ---- the scheduled list's empty state

class ReviewRoadFixAgendaTest : public ScheduleGuiTest {
 protected:
  void SetUp() override {
    ScheduleGuiTest::SetUp();
    // A fatal failure in the base SetUp returns from that function alone, so it has to be asked
    // for here before the shared controllers are touched.
    if (HasFatalFailure()) return;
    LogInMeetingUser("niid-me");
    orb::OrbModel::setPlatformVersion("8.1");
    orb::ConfigFileController::createSystemSettingConfigFile();
    orb::NetworkStatesUtil::setReachabilityMonitor([] { return orb::Reachability::kReachableViaWiFi; });
    main = OrbMacWindowController::shareInstance<orbui::MasterWindowController>();
    master = OrbViewController::shareInstance<orbui::MasterViewController>();
    page = OrbViewController::shareInstance<MeetingAgendaViewController>();
    model = page->meetingAgendaModel();
    OrbViewController::shareInstance<orbui::MeetingCallingViewController>()->closeMeetingCallingView();
    OrbMacWindowController::shareInstance<orbui::MeetingWindowController>()->hide();
    main->showCentredAndActivate();
    master->homepageButtonClicked();
    master->showMeetingAgendaView();
    // Brings the shared model to a known start: logged out, rest state 0, queued work run, and the
    // posts that the steps above caused dropped.
    PostLogout();
    model->setRestGetState(0);
    drain();
    ClearPosted();
  }
  void TearDown() override {
    PostLogout();
    drain();
    // gtest runs TearDown even after SetUp returned early, and `main` is still null then.
    if (main) main->hide();
    // Takes away the monitor that SetUp installed, so the forced WiFi answer does not reach later
    // tests.
    orb::NetworkStatesUtil::setReachabilityMonitor({});
    ScheduleGuiTest::TearDown();
  }

  // Plays the platform's answers in the order the query takes them: the login, the text answer
  // 4054, the list of running meetings, then the booked list. Each list page is followed by an
  // empty 4171, and the queue is drained between the stages so that one answer is handled before
  // the next arrives.
  void LoadBooked(const std::vector<orbagendatest::MeetingsEntry>& booked) {
    LoginPlatform(kRoadfixNow);
    page->queryMeetingAgendaList();
    drain();
    FeedText(4054, orbagendatest::kRestOk, "2027-01-31");
    drain();
    // No meeting in progress, then the booked ones.
    FeedMeetingsPage(*orbagendatest::MeetingsPage({}, 0, 0));
    FeedEmpty(4171);
    drain();
    if (booked.empty()) {
      FeedMeetingsPage(*orbagendatest::MeetingsPage({}, 0, 0));
    } else {
      // The last argument is the number of bookings, so two bookings pass 2; an empty list takes
      // the branch above with 0.
      FeedMeetingsPage(*orbagendatest::MeetingsPage(booked, -1, uint32_t(booked.size())));
    }
    FeedEmpty(4171);
    drain();
    ClearPosted();
  }

  orbui::MasterWindowController* main = nullptr;
  orbui::MasterViewController* master = nullptr;
  MeetingAgendaViewController* page = nullptr;
  std::shared_ptr<orb::MeetingAgendaModel> model;
};

TEST_F(ReviewRoadFixAgendaTest, RowsHideTheEmptyPictureAndTextTheEmptyListShowsThem) {
  // isVisible() is false for any child of a hidden page, so the checks below that the empty
  // picture and text are away would pass without meaning if the page were not up.
  ASSERT_TRUE(page->isVisible());
  struct Step {
    const char* what;
    std::vector<orbagendatest::MeetingsEntry> booked;
    bool rows;
  };
  // One page goes through all three steps, so both changes are seen: rows giving way to the empty
  // state, and the empty state giving way to rows. Bookings 1 and 2 fall on 1 and 2 January.
  const Step steps[] = {
      {"rows", {RoadfixBooking("1", 3600, 7200), RoadfixBooking("2", 86400, 90000)}, true},
      {"empty again", {}, false},
      {"rows again", {RoadfixBooking("3", 7200, 9000)}, true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    // Reset before every load, as in SetUp, so each step's query starts from the same state as the
    // first.
    model->setRestGetState(0);
    LoadBooked(s.booked);
    EXPECT_EQ(page->numberOfRowsInTableView() > 0, s.rows);
    EXPECT_EQ(page->meetingAgendaView->isVisible(), s.rows);
    EXPECT_EQ(page->meetingAgendaNullImageView->isVisible(), !s.rows);
    EXPECT_EQ(page->meetingAgendaNullLabel->isVisible(), !s.rows);
    if (s.rows) {
      // Nothing of the empty state shows anywhere over the page.
      const QRect list = page->meetingAgendaView->geometry();
      for (QLabel* l : page->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
        // Labels without a picture are skipped, so this loop covers pictures alone; the empty
        // state's text is checked by name above.
        if (!l->isVisible() || l->pixmap().isNull()) continue;
        EXPECT_NE(l, page->meetingAgendaNullImageView);
        EXPECT_FALSE(l->geometry().intersects(list)) << l->objectName().toStdString();
      }
    }
  }
}

// ---- the meetings list's row kinds for assistive tools

class ReviewRoadFixListTest : public mlisttest::MlistTest {};

TEST_F(ReviewRoadFixListTest, RowPictureNamesItsKindToAssistiveTools) {
  OpenTab();
  ThreeKinds();
  struct Kind {
    const char* row;
    const char* kind;
  };
  const Kind kinds[] = {{"周会A", "正在召开会议"}, {"评审", "预约会议"}, {"会议室甲", "空闲会议"}};
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.row);
    // The row is looked up by its title, so the test does not depend on the order of the list; a
    // negative index means no such row.
    const int row = RowNamed(QString::fromUtf8(k.row));
    ASSERT_GE(row, 0);
    QLabel* picture = Row(row)->portraitImageView;
    // The interface belongs to Qt's accessibility cache and must not be deleted here. The cache
    // holds one interface per object, which is why the parent can be compared by pointer below.
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(picture);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(QAccessible::Name), QString::fromUtf8(k.kind));
    EXPECT_FALSE(a->state().invisible);
    // Reachable from the row as a child, the way AT-SPI walks the tree.
    QAccessibleInterface* rowA = QAccessible::queryAccessibleInterface(Row(row));
    ASSERT_NE(rowA, nullptr);
    EXPECT_GE(rowA->indexOfChild(a), 0);
    EXPECT_EQ(a->parent(), rowA);
  }
}

// ---- the two-state buttons' accessible action

// The accessible toggle of the button (what a screen reader's action calls).
bool RoadfixToggleByAccessibility(QWidget* button) {
  // Returns false when the widget has no accessible interface, no actions or no toggle among them.
  // True means the action was offered and called, not that it had an effect, so callers check the
  // result themselves.
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(button);
  if (a == nullptr || a->actionInterface() == nullptr) return false;
  const QStringList names = a->actionInterface()->actionNames();
  if (!names.contains(QAccessibleActionInterface::toggleAction())) return false;
  // Qt's own handling of this action on a checkable button calls toggle(), which emits toggled but
  // not clicked. A handler connected to clicked would therefore not run unless the button's
  // accessible interface does more.
  a->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  return true;
}

// A missing key and a stored false both read as false.
bool RoadfixStored(const char* key) {
  const auto v = orb::ConfigFileController::getSystemSettingPathValueWithKey(key);
  return v && v->boolValue();
}

class ReviewRoadFixCreateTest : public mcreatetest::MCreateFormTest {};

TEST_F(ReviewRoadFixCreateTest, PasswordSwitchsToggleActionOpensTheFieldLikeAClick) {
  ASSERT_NO_FATAL_FAILURE(OpenForm());
  ASSERT_TRUE(form->passwordInputView->isHidden());
  ASSERT_TRUE(RoadfixToggleByAccessibility(form->passwordSwitchButton));
  drain();
  EXPECT_TRUE(form->passwordSwitchButton->isChecked());
  // isHidden() asks for the field's own flag, so the answer does not depend on whether the form
  // around it is on screen.
  EXPECT_FALSE(form->passwordInputView->isHidden());
  // The field's reveal button and the switches take the same road.
  const bool secure = form->passwordSecureTextButton->isChecked();
  ASSERT_TRUE(RoadfixToggleByAccessibility(form->passwordSecureTextButton));
  drain();
  EXPECT_NE(form->passwordSecureTextButton->isChecked(), secure);
  // The text must leave the one that went with the earlier state: "隐藏" if the button was checked,
  // "显示" if it was not.
  EXPECT_NE(form->passwordSecureTextButton->text(), QString::fromUtf8(secure ? "隐藏" : "显示")) << "text unchanged";
  // Back off: the field hides again.
  ASSERT_TRUE(RoadfixToggleByAccessibility(form->passwordSwitchButton));
  drain();
  EXPECT_TRUE(form->passwordInputView->isHidden());
  for (QPushButton* b : {form->cameraSwitchButton, form->microphoneSwitchButton}) {
    SCOPED_TRACE(b->objectName().toStdString());
    // The starting state is read rather than assumed, since the two switches may open on or off;
    // what counts is that it flips.
    const bool was = b->isChecked();
    ASSERT_TRUE(RoadfixToggleByAccessibility(b));
    drain();
    EXPECT_NE(b->isChecked(), was);
  }
}

class ReviewRoadFixInfoTest : public mlisttest::MlistTest {};

TEST_F(ReviewRoadFixInfoTest, SwitchesAndTickBoxesStoreByTheirToggleAction) {
  orb::ConfigFileController::createSystemSettingConfigFile();
  // Both settings are stored as off before the tab opens, so the switches start unchecked and a
  // later true can come from the toggles alone.
  orb::ConfigFileController::modifySystemSettingPathValueOnKey("LocalCameraState", orb::PlistValue(false));
  orb::ConfigFileController::modifySystemSettingPathValueOnKey("MicrophoneState", orb::PlistValue(false));
  OpenTab();
  ThreeKinds();
  ASSERT_TRUE(InfoShown());
  ASSERT_FALSE(info->cameraSwitchButton->isChecked());
  ASSERT_TRUE(RoadfixToggleByAccessibility(info->cameraSwitchButton));
  drain();
  EXPECT_TRUE(RoadfixStored("LocalCameraState"));
  ASSERT_TRUE(RoadfixToggleByAccessibility(info->microphoneSwitchButton));
  drain();
  EXPECT_TRUE(RoadfixStored("MicrophoneState"));
  // The options panel's tick box: stored and its picture follows.
  ASSERT_TRUE(orbuitest::clickWidget(info->extendButton));
  drain();
  // The panel's box starts ticked because the switch above stored the camera as on. Both work on
  // "LocalCameraState", so this toggle turns the same key off again.
  ASSERT_TRUE(info->cameraButton->isChecked());
  ASSERT_TRUE(RoadfixToggleByAccessibility(info->cameraButton));
  drain();
  EXPECT_FALSE(RoadfixStored("LocalCameraState"));
  EXPECT_EQ(info->cameraButton->property("imageName").toString(), QStringLiteral("勾选框_未勾选"));
  info->hideExtenView();
}

class ReviewRoadFixDetailCellTest : public GuiTest {};

TEST_F(ReviewRoadFixDetailCellTest, PasswordRevealsToggleActionIsAClick) {
  orbui::AgendaDetailTableCellView cell;
  cell.resize(380, 40);
  cell.show();
  cell.passwordSecureButton->show();
  int clicks = 0;
  QObject::connect(cell.passwordSecureButton, &QPushButton::clicked, &cell, [&clicks] { ++clicks; });
  ASSERT_TRUE(RoadfixToggleByAccessibility(cell.passwordSecureButton));
  drain();
  // Exactly one click: zero would mean the action changed the state without running the click
  // handlers, two that it ran them twice.
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(cell.passwordSecureButton->isChecked());
}

}  // namespace review_roadfix_test
}  // namespace orbuitest
