// The booked meeting's details page, one meeting after another: what the
// buttons of the meeting shown before leave behind (the organizer's start
// and cancel under a booking of rooms only, the early-start description on
// a back-to-meeting button). The real AgendaDetailModel over the fake
// adapters, the details answer (4169) and the join link (4159) fed by number.
#include <gtest/gtest.h>

#include <QPushButton>
#include <memory>
#include <string>

#include "base/ndalertviewcontroller.h"
#include "base/ndshowmessagewindowcontroller.h"
#include "master/masterviewcontroller.h"
#include "master/masterwindowcontroller.h"
#include "meetinglist/agendadetailviewcontroller.h"
#include "mtapi/apistruct_structconf.h"
#include "mtapi/apistruct_structrest.h"
#include "mtmsg/msgnames.h"
#include "orb/agenda/agendadetailmodel.h"
#include "orb/agenda/agendarecords.h"
#include "orb/contacts/contactrecords.h"
#include "orb/modeldata.h"
#include "orb/netutil.h"
#include "orb/orbmodel.h"
#include "orb/store/storehub.h"
#include "schedule_fixture.h"

namespace reviewagdtest {

using orbui::AgendaDetailViewController;
using orbui::MasterViewController;
using orbui::OrbMacWindowController;
using orbui::OrbViewController;

constexpr const char* kReviewAgdUserNiid = "niid-self-21";
constexpr const char* kReviewAgdOtherNiid = "niid-orgn-77";
// 2023-05-07 10:00 at +08:00.
constexpr uint32_t kReviewAgdStart = 1683424800;

struct ReviewAgdBooking {
  std::string organizerNiid = kReviewAgdOtherNiid;
  int32_t state = 1;
  bool video = true;
};

class ReviewAgdPageTest : public orbuitest::ScheduleGuiTest {
 protected:
  void SetUp() override {
    orbuitest::ScheduleGuiTest::SetUp();
    if (HasFatalFailure()) return;
    auto self = std::make_shared<orb::ContactData>();
    self->niid = kReviewAgdUserNiid;
    self->e164 = "0512000021";
    self->name = "我";
    orbagendatest::LoginUser("reviewagd@orb", self);
    orb::OrbModel::setPlatformVersion("8.0.0.4.0");
    orb::OrbModel::setIsInMeeting(false);
    orb::OrbModel::setIsMeetingInComing(false);
    orb::NetworkStatesUtil::setReachabilityMonitor([] { return orb::Reachability::kReachableViaWiFi; });
    orbui::NDAlertViewController::resetSeam();
    main = OrbMacWindowController::shareInstance<orbui::MasterWindowController>();
    master = OrbViewController::shareInstance<MasterViewController>();
    page = OrbViewController::shareInstance<AgendaDetailViewController>();
    main->showCentredAndActivate();
    master->homepageButtonClicked();
    master->showMeetingAgendaView();
    drain();
    ClearPosted();
  }
  void TearDown() override {
    page->closeViewButtonClicked();
    orbui::NDAlertViewController::resetSeam();
    OrbMacWindowController::shareInstance<orbui::NDShowMessageWindowController>()->dismissNow();
    orb::OrbModel::setIsInMeeting(false);
    orb::OrbModel::getOngoingMeetingDetailData()->setE164("");
    orb::NetworkStatesUtil::setReachabilityMonitor({});
    main->hide();
    drain();
    orbuitest::ScheduleGuiTest::TearDown();
    orb::store::StoreHub::shared().closeForTest();
  }

  // Opens the booking as the list does and answers its details and, for a
  // video meeting, its link.
  void Open(const ReviewAgdBooking& b, uint32_t now) {
    LoginPlatform(now);
    auto listed = std::make_shared<orb::MeetingAgendaData>();
    listed->setMeetingID("m-21");
    listed->setSubject("评审会");
    listed->setStatus(static_cast<uint32_t>(b.state));
    listed->setOrganizerNiid(b.organizerNiid);
    listed->setIsVideoMeeting(b.video);
    page->initWithAgendaMeetingIdByNewInterface(*listed);
    drain();
    ASSERT_TRUE(access_.Prepone(ev::Ev_MT_BLL_RestGetConferenceInfoByID_Req).Found());
    auto c = orbagendatest::Zeroed<TMTConferenceInfo_Api>();
    orb::AgendaDetailModel::resetToDefaults(*c);
    orbagendatest::SetApiText(c->achName, "评审会");
    orbagendatest::SetApiText(c->achConfID, "0002121");
    orbagendatest::SetApiText(c->achMeetingID, "m-21");
    orbagendatest::SetApiText(c->achStartTime, "2023-05-07T10:00:00+08:00");
    orbagendatest::SetApiText(c->achEndTime, "2023-05-07T11:00:00+08:00");
    orbagendatest::SetApiText(c->tConfInitiator.achName, "王五");
    orbagendatest::SetApiText(c->tConfInitiator.achAccount, b.organizerNiid);
    c->dwDuration = 60;
    c->bVideoMeeting = b.video ? 1 : 0;
    c->emState = b.state;
    Feed(4169, orbagendatest::RestError(), *c);
    drain();
    if (b.video) {
      FeedText(4159, orbagendatest::kRestOk, "https://meet.example/j/0002121");
      drain();
    }
    ASSERT_FALSE(master->agendaDetailView->isHidden());
  }

  orbui::MasterWindowController* main = nullptr;
  MasterViewController* master = nullptr;
  AgendaDetailViewController* page = nullptr;
};

// A booking of rooms only after a meeting of the user's own: neither that
// meeting's start and cancel buttons nor its join button stay on offer, and
// its waiting recheck is gone.
TEST_F(ReviewAgdPageTest, ARoomBookingKeepsNoButtonsOfTheMeetingBefore) {
  struct Case {
    const char* name;
    const char* organizerBefore;
  };
  const Case cases[] = {
      {"the user's own before", kReviewAgdUserNiid},
      {"another's before", kReviewAgdOtherNiid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReviewAgdBooking before;
    before.organizerNiid = c.organizerBefore;
    ASSERT_NO_FATAL_FAILURE(Open(before, kReviewAgdStart - 3600));
    ASSERT_TRUE(page->organizerButtonView->isVisibleTo(page) || page->agendaMeetingButton->isVisibleTo(page));
    page->closeViewButtonClicked();
    drain();
    ReviewAgdBooking rooms;
    rooms.video = false;
    ASSERT_NO_FATAL_FAILURE(Open(rooms, kReviewAgdStart - 3600));
    EXPECT_TRUE(page->conferenceRoomView->isVisibleTo(page));
    EXPECT_FALSE(page->organizerButtonView->isVisibleTo(page));
    EXPECT_FALSE(page->agendaMeetingButton->isVisibleTo(page));
    EXPECT_FALSE(page->isStartRecheckPending());
    page->closeViewButtonClicked();
    drain();
  }
}

// The early-start description belongs to the disabled button only: the
// back-to-meeting button of the next meeting does not keep it.
TEST_F(ReviewAgdPageTest, BackToMeetingKeepsNoEarlyStartDescription) {
  ASSERT_NO_FATAL_FAILURE(Open(ReviewAgdBooking{}, kReviewAgdStart - 3600));
  ASSERT_FALSE(page->agendaMeetingButton->isEnabled());
  ASSERT_EQ(page->agendaMeetingButton->accessibleDescription(), QStringLiteral("最早可提前30分钟召开会议"));
  page->closeViewButtonClicked();
  drain();
  orb::OrbModel::setIsInMeeting(true);
  orb::OrbModel::getOngoingMeetingDetailData()->setE164("0002121");
  ReviewAgdBooking running;
  running.state = 2;
  ASSERT_NO_FATAL_FAILURE(Open(running, kReviewAgdStart + 60));
  EXPECT_EQ(page->agendaMeetingButton->text(), QStringLiteral("返回会议"));
  EXPECT_TRUE(page->agendaMeetingButton->isEnabled());
  EXPECT_EQ(page->agendaMeetingButton->accessibleDescription(), QString());
}

}  // namespace reviewagdtest
