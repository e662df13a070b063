/*
 * Brings up the details page for a test and plays the server's side of its requests. A test
 * describes a meeting in a Booking, Conference() turns it into the answer's struct, and Open()
 * lets the page ask for it, checks the request and feeds the details and then the link. The
 * windows, the page and OrbModel's values are shared by the whole process, so SetUp puts them into
 * a known state and TearDown undoes what a test may have changed. The widget pointers are borrowed
 * from those shared instances and are set once SetUp has run.
 */
#pragma once
// The booked meeting's details page on the real AgendaDetailModel over the
// fake adapters: the user logged in, the main window up on the scheduled
// list, a booking opened as the list opens it and answered by number (the
// details 4169, the join link 4159). Times at +08:00.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>

#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/ndalertviewcontroller.h"
#include "base/ndshowmessagewindowcontroller.h"
#include "calling/meetingcallingviewcontroller.h"
#include "master/masterviewcontroller.h"
#include "master/masterwindowcontroller.h"
#include "meeting/meetingwindowcontroller.h"
#include "meetinglist/agendadetailcell.h"
#include "meetinglist/agendadetailviewcontroller.h"
#include "meetinglist/createagendaviewcontroller.h"
#include "meetinglist/meetinglistviewcontroller.h"
#include "mtapi/apistruct_structconf.h"
#include "mtapi/apistruct_structrest.h"
#include "mtmsg/msgnames.h"
#include "mtrtcmphost/rtchelper.h"
#include "orb/agenda/agendadetailmodel.h"
#include "orb/agenda/agendarecords.h"
#include "orb/contacts/contactrecords.h"
#include "orb/modeldata.h"
#include "orb/netutil.h"
#include "orb/orbmodel.h"
#include "orb/store/storehub.h"
#include "schedule_fixture.h"
#include "structbase.pb.h"
#include "toast_fixture.h"

namespace magdetailfixture {

using orbuitest::ToastText;

using orbui::AgendaDetailTableCellView;
using orbui::AgendaDetailViewController;
using orbui::MasterViewController;
using orbui::OrbMacWindowController;
using orbui::OrbViewController;

// The user is known by two identifiers, and a booking with either of them as its organizer counts
// as the user's own. The other organizer must match neither.
constexpr const char* kUserNiid = "niid-self-01";
constexpr const char* kUserE164 = "0512000001";
constexpr const char* kOtherNiid = "niid-orgn-99";
// 2023-05-07 10:00 at +08:00.
constexpr uint32_t kStart = 1683424800;
// The same instant as kStart, 02:00 UTC. The two must change together, because tests give "now"
// relative to kStart while the page reads the text.
constexpr const char* kStartText = "2023-05-07T10:00:00+08:00";
constexpr const char* kEndText = "2023-05-07T11:00:00+08:00";
// Tests search the log and the clipboard for this text, so it must not occur by chance in other
// data.
constexpr const char* kPassword = "pw-4471";
constexpr const char* kLink = "https://meet.example/j/0001234";

// The defaults describe a video meeting of someone else, one hour long and not started; a test
// changes just the fields it is about.
struct Booking {
  std::string meetingId = "m-1";
  std::string subject = "周会";
  std::string start = kStartText;
  // Empty means a meeting without a fixed end, which the page shows as 手动结束.
  std::string end = kEndText;
  std::string organizerNiid = kOtherNiid;
  // The page shows 1 as not started and 2 as running until the end time; with 3, a click on the
  // start button is answered with 会议已结束.
  int32_t state = 1;
  bool video = true;
  bool audience = false;
  std::string password = kPassword;
  std::string brief = "每周例会";
  std::vector<std::string> members = {"张三", "李四"};
  std::vector<std::string> rooms;
  std::string confId = "0001234";
  // Not part of the details answer: Open() feeds it separately.
  std::string link = kLink;
};

inline std::unique_ptr<TMTConferenceInfo_Api> Conference(const Booking& b) {
  auto c = orbagendatest::Zeroed<TMTConferenceInfo_Api>();
  // The defaults go in first, so the booking's values below overwrite them and not the other way
  // round.
  orb::AgendaDetailModel::resetToDefaults(*c);
  orbagendatest::SetApiText(c->achName, b.subject);
  orbagendatest::SetApiText(c->achConfID, b.confId);
  orbagendatest::SetApiText(c->achMeetingID, b.meetingId);
  orbagendatest::SetApiText(c->achStartTime, b.start);
  orbagendatest::SetApiText(c->achEndTime, b.end);
  orbagendatest::SetApiText(c->achPassword, b.password);
  orbagendatest::SetApiText(c->achBrief, b.brief);
  orbagendatest::SetApiText(c->tConfInitiator.achName, "王五");
  orbagendatest::SetApiText(c->tConfInitiator.achAccount, b.organizerNiid);
  // The length is a plain 60 for a booking with an end, however far that end is from the start.
  c->dwDuration = b.end.empty() ? 0 : 60;
  c->bVideoMeeting = b.video ? 1 : 0;
  c->bEnableAudience = b.audience ? 1 : 0;
  c->emState = b.state;
  c->dwMemberNum = static_cast<uint32_t>(b.members.size());
  // Bounded by the struct's fixed array as well as by the booking's list.
  for (size_t i = 0; i < b.members.size() && i < std::size(c->atMembers); ++i) {
    orbagendatest::SetApiText(c->atMembers[i].achAccount, "acct" + std::to_string(i));
    orbagendatest::SetApiText(c->atMembers[i].achName, b.members[i]);
    c->atMembers[i].emAccountType = 5;
  }
  c->dwRoomNum = static_cast<uint32_t>(b.rooms.size());
  for (size_t i = 0; i < b.rooms.size() && i < std::size(c->atRooms); ++i) {
    c->atRooms[i].dwId = static_cast<uint32_t>(i + 1);
    orbagendatest::SetApiText(c->atRooms[i].achName, b.rooms[i]);
  }
  return c;
}

class MagDetailPageFixture : public orbuitest::ScheduleGuiTest {
 protected:
  void SetUp() override {
    orbuitest::ScheduleGuiTest::SetUp();
    // A fatal failure in the base SetUp returns from that function alone, so it has to be checked
    // before the rest builds on it.
    if (HasFatalFailure()) return;
    auto self = std::make_shared<orb::ContactData>();
    self->niid = kUserNiid;
    self->e164 = kUserE164;
    self->name = "我";
    orbagendatest::LoginUser("magdetail@orb", self);
    orb::OrbModel::setPlatformVersion("8.0.0.4.0");
    orb::OrbModel::setIsInMeeting(false);
    orb::OrbModel::setIsMeetingInComing(false);
    orb::NetworkStatesUtil::setReachabilityMonitor([] { return orb::Reachability::kReachableViaWiFi; });
    orbui::NDAlertViewController::resetSeam();
    // The sink captures this fixture, so TearDown has to clear it before the fixture is destroyed.
    orbui::MeetingListViewController::setRtcConfigSinkForTest(
        [this](const mtrtcmphost::RtcConfigData&) { ++rtcConfigs; });
    main = OrbMacWindowController::shareInstance<orbui::MasterWindowController>();
    master = OrbViewController::shareInstance<MasterViewController>();
    page = OrbViewController::shareInstance<AgendaDetailViewController>();
    // The scheduled list must be in front before a booking is opened: DetailShown() compares the
    // page with that list.
    main->showCentredAndActivate();
    master->homepageButtonClicked();
    master->showMeetingAgendaView();
    drain();
    QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
    // Last, so that requests posted while setting up are not counted by a test.
    ClearPosted();
  }
  void TearDown() override {
    page->setIsMeetingAgendaEditButton(false);
    page->closeViewButtonClicked();
    // An edit test can leave the shared form as a child of the main view, so it is hidden and
    // detached for the next test.
    auto* form = OrbViewController::shareInstance<orbui::CreateAgendaViewController>();
    form->hide();
    form->setParent(nullptr);
    orbui::NDAlertViewController::resetSeam();
    OrbViewController::shareInstance<orbui::MeetingCallingViewController>()->closeMeetingCallingView();
    orbui::MeetingListViewController::setRtcConfigSinkForTest(nullptr);
    orb::OrbModel::setMeetingAgendaId("");
    OrbMacWindowController::shareInstance<orbui::MeetingWindowController>()->hide();
    OrbMacWindowController::shareInstance<orbui::NDShowMessageWindowController>()->dismissNow();
    orb::OrbModel::setIsInMeeting(false);
    orb::OrbModel::getOngoingMeetingDetailData()->setE164("");
    orb::NetworkStatesUtil::setReachabilityMonitor({});
    main->hide();
    drain();
    orbuitest::ScheduleGuiTest::TearDown();
    orb::store::StoreHub::shared().closeForTest();
  }

  // Opens the booking from the list and answers its details (and its link
  // for a video meeting).
  void Open(const Booking& b, uint32_t now, bool withLink = true) {
    // now is the platform's time in seconds, which the page uses to decide about the start button.
    LoginPlatform(now);
    auto listed = std::make_shared<orb::MeetingAgendaData>();
    listed->setMeetingID(b.meetingId);
    listed->setSubject(b.subject);
    listed->setStatus(static_cast<uint32_t>(b.state));
    listed->setOrganizerNiid(b.organizerNiid);
    listed->setIsVideoMeeting(b.video);
    page->initWithAgendaMeetingIdByNewInterface(*listed);
    drain();
    auto body = Take<mt::TString>(ev::Ev_MT_BLL_RestGetConferenceInfoByID_Req);
    // A fatal failure returns from Open() but not from the test, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(body.has_value());
    EXPECT_EQ(body->value(), b.meetingId);
    Feed(4169, orbagendatest::RestError(), *Conference(b));
    drain();
    // With withLink false the link stays unanswered, which is how a test gets a page without one.
    if (b.video && withLink) {
      FeedText(4159, orbagendatest::kRestOk, b.link);
      drain();
    }
  }
  // Drains first, so that a request still waiting in the queue is found. No such message and a
  // missing body both give nullopt; the body is returned as a copy that does not refer to the
  // local message.
  template <class Body>
  std::optional<Body> Take(const char* name) {
    drain();
    mtbustest::Expectation got = access_.Prepone(name);
    if (!got.Found()) return std::nullopt;
    const auto* b = got.Msg().template GetBody<Body>(0);
    if (b == nullptr) return std::nullopt;
    return *b;
  }
  // isHidden() looks at the widget's own state and ignores hidden parents, so the answer still
  // holds after the main window has gone.
  bool DetailShown() const { return !master->agendaDetailView->isHidden() && master->meetingAgendaView->isHidden(); }
  AgendaDetailTableCellView* Cell(int row) { return page->cellAtRow(row); }
  QString Clipboard() { return QGuiApplication::clipboard()->text(QClipboard::Clipboard); }

  orbui::MasterWindowController* main = nullptr;
  MasterViewController* master = nullptr;
  AgendaDetailViewController* page = nullptr;
  int rtcConfigs = 0;
};

}  // namespace magdetailfixture
