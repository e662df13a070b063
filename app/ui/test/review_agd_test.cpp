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
#include "magdetail_fixture.h"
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

using magdetailfixture::kStart;
using magdetailfixture::kUserNiid;
constexpr const char* kReviewAgdOtherNiid = "niid-orgn-77";

struct ReviewAgdBooking {
  std::string organizerNiid = kReviewAgdOtherNiid;
  int32_t state = 1;
  bool video = true;
};

class ReviewAgdPageTest : public magdetailfixture::MagDetailPageFixture {
 protected:
  // Opens the booking as the list does and answers its details (no
  // password, brief or participants) and, for a video meeting, its link.
  void Open(const ReviewAgdBooking& b, uint32_t now) {
    magdetailfixture::Booking booking;
    booking.meetingId = "m-21";
    booking.subject = "评审会";
    booking.organizerNiid = b.organizerNiid;
    booking.state = b.state;
    booking.video = b.video;
    booking.password.clear();
    booking.brief.clear();
    booking.members.clear();
    booking.confId = "0002121";
    booking.link = "https://meet.example/j/0002121";
    MagDetailPageFixture::Open(booking, now);
    if (HasFatalFailure()) return;
    ASSERT_FALSE(master->agendaDetailView->isHidden());
  }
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
      {"the user's own before", kUserNiid},
      {"another's before", kReviewAgdOtherNiid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReviewAgdBooking before;
    before.organizerNiid = c.organizerBefore;
    ASSERT_NO_FATAL_FAILURE(Open(before, kStart - 3600));
    ASSERT_TRUE(page->organizerButtonView->isVisibleTo(page) || page->agendaMeetingButton->isVisibleTo(page));
    page->closeViewButtonClicked();
    drain();
    ReviewAgdBooking rooms;
    rooms.video = false;
    ASSERT_NO_FATAL_FAILURE(Open(rooms, kStart - 3600));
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
  ASSERT_NO_FATAL_FAILURE(Open(ReviewAgdBooking{}, kStart - 3600));
  ASSERT_FALSE(page->agendaMeetingButton->isEnabled());
  ASSERT_EQ(page->agendaMeetingButton->accessibleDescription(), QStringLiteral("最早可提前30分钟召开会议"));
  page->closeViewButtonClicked();
  drain();
  orb::OrbModel::setIsInMeeting(true);
  orb::OrbModel::getOngoingMeetingDetailData()->setE164("0002121");
  ReviewAgdBooking running;
  running.state = 2;
  ASSERT_NO_FATAL_FAILURE(Open(running, kStart + 60));
  EXPECT_EQ(page->agendaMeetingButton->text(), QStringLiteral("返回会议"));
  EXPECT_TRUE(page->agendaMeetingButton->isEnabled());
  EXPECT_EQ(page->agendaMeetingButton->accessibleDescription(), QString());
}

}  // namespace reviewagdtest
