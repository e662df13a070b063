// The scheduling form in edit mode, opened from a booked meeting's details
// as the platform gave them (4169): the fields filled, the rooms row, the
// brief and the password, confirm disabled until something changes, the
// update sent through the details model; the golden picture.
#include <QTest>

#include "contacts/selectcontactviewcontroller.h"
#include "golden.h"
#include "magform_fixture.h"
#include "meetinglist/creatagendameetingtimecontroller.h"

namespace magformtest {

// Drives the scheduling form in edit mode through its widgets. A test describes a meeting in a
// Booked, LoadBooked turns it into a details model by feeding the platform's answer and then
// clears the posted messages, and OpenEdit hands that model to the form and lays it over the main
// page. From there the tests click and type, then read the labels, the message shown and the bus
// messages posted. The form is a shared instance, so a test that opens it repeatedly has to close
// it in between.
class MagFormEditTest : public MagFormTest {
 protected:
  void SetUp() override {
    MagFormTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so without this check the
    // login would run on a half-built fixture.
    if (HasFatalFailure()) return;
    // The stamp is read as UTC, so the default meeting, which starts at 02:00 UTC the next day, is
    // still 15 hours 50 minutes ahead.
    LoginPlatform(MagFormStamp("2027-01-05 10:10:00"));
  }
};

TEST_F(MagFormEditTest, OpensFilledWithConfirmDisabled) {
  Booked b;
  b.password = "246810";
  b.brief = "季度规划";
  b.mute = true;
  b.rooms = {"A", "B"};
  const std::shared_ptr<orb::AgendaDetailModel> detail = LoadBooked(b);
  OpenEdit(detail);
  EXPECT_EQ(form->agendaTitleLabel->text(), QStringLiteral("编辑会议"));
  EXPECT_EQ(form->confirmButton->text(), QStringLiteral("确定"));
  EXPECT_FALSE(form->confirmButton->isEnabled());
  EXPECT_EQ(form->meetingNameTextField->text(), QStringLiteral("周会"));
  EXPECT_EQ(Form()->startShortTimeText(), "2027-01-06 02:00:00");  // 10:00 at +08:00
  EXPECT_EQ(Form()->dayText(), "2027-01-06 02:00:00");
  EXPECT_EQ(form->chooseMeetingDateLabel->text(), QStringLiteral("2027-1-6  星期三  2:00"));
  // 90 minutes shown as 1 hour 30. The start, end and duration in Booked agree on this, so change
  // them together.
  EXPECT_EQ(form->chooseMeetingHourLabel->text(), QStringLiteral("1小时 30分钟"));
  // Compared with the model's own list, not a fixed number, so the test does not settle who counts
  // as a participant.
  EXPECT_EQ(form->addMeetingMemberButton->text(),
            QStringLiteral("添加 (%1)").arg(form->ownCreateAgendaModel()->participantArray().size()));
  EXPECT_TRUE(form->meetingRoomAddressView->isVisible());
  EXPECT_EQ(form->meetingRoomAddressTextField->text(), QStringLiteral("A,B"));
  EXPECT_EQ(form->meetingRoomAddressViewTopConstraint, 12);
  EXPECT_EQ(form->meetingRoomAddressViewHeightConstraint, 28);
  EXPECT_TRUE(form->briefNumberCountLabel->isVisible());
  // The count is in characters, not bytes: the brief has 4 characters but takes 12 bytes in UTF-8.
  EXPECT_EQ(form->briefNumberCountLabel->text(), QStringLiteral("4/500"));
  EXPECT_EQ(form->meetingBriefTextField->toPlainText(), QStringLiteral("季度规划"));
  EXPECT_TRUE(form->passwordSwitchButton->isChecked());
  EXPECT_TRUE(form->passwordInputView->isVisible());
  // A stored password opens masked: the secure field holds the text, while the plain one stays
  // hidden and empty.
  EXPECT_TRUE(form->passwordSecureTextField->isVisible());
  EXPECT_FALSE(form->passwordTextField->isVisible());
  EXPECT_EQ(form->passwordSecureTextField->text(), QStringLiteral("246810"));
  EXPECT_EQ(form->passwordTextField->text(), QString());
  EXPECT_FALSE(form->passwordSecureTextButton->isChecked());
  EXPECT_TRUE(form->muteButton->isChecked());
  EXPECT_TRUE(master->getCreateMeetingViewIsShow());
  orbuitest::expectMatchesGolden(form->createAgendaView, "magform_edit");
}

TEST_F(MagFormEditTest, WithoutRoomsTheRowIsHidden) {
  // The defaults of Booked have no password, brief or rooms and are not muted, so each optional
  // part of the form is seen in its empty state.
  OpenEdit(LoadBooked(Booked{}));
  EXPECT_FALSE(form->meetingRoomAddressView->isVisible());
  EXPECT_EQ(form->meetingRoomAddressTextField->text(), QString());
  EXPECT_EQ(form->meetingRoomAddressViewTopConstraint, 0);
  EXPECT_EQ(form->meetingRoomAddressViewHeightConstraint, 0);
  EXPECT_FALSE(form->briefNumberCountLabel->isVisible());
  EXPECT_EQ(form->meetingBriefViewHeightConstraint, 28);
  EXPECT_EQ(form->agendaScrollViewContentHeightConstraint, 370);
  EXPECT_FALSE(form->passwordInputView->isVisible());
  EXPECT_FALSE(form->muteButton->isChecked());
}

TEST_F(MagFormEditTest, AnyChangeEnablesConfirm) {
  struct Case {
    const char* name;
    // Returns void because ASSERT_TRUE contains a plain return. A failed assertion leaves just the
    // lambda, and the loop below carries on with its own check.
    std::function<void()> change;
  };
  const Case cases[] = {
      {"subject typed", [this] { ASSERT_TRUE(Type("meetingNameTextField", QStringLiteral("B"))); }},
      {"brief typed", [this] { ASSERT_TRUE(Type("meetingBriefTextField", QStringLiteral("b"))); }},
      {"mute switched", [this] { ASSERT_TRUE(click("muteButton")); }},
      {"password switched", [this] { ASSERT_TRUE(click("passwordSwitchButton")); }},
      {"duration closed",
       [this] {
         // The first click opens the drop-down and the second closes it. No row is picked: closing
         // alone counts as a change.
         ASSERT_TRUE(click("chooseMeetingHourButton"));
         ASSERT_TRUE(click("chooseMeetingHourButton"));
       }},
      {"participants picker closed",
       [this] {
         ASSERT_TRUE(click("addMeetingMemberButton"));
         auto* window = OrbMacWindowController::registeredInstance<orbui::SelectContactWindowController>();
         ASSERT_NE(window, nullptr);
         ASSERT_TRUE(window->isVisible());
         // Opening the picker must not count as a change, so the enabling checked in the loop can
         // be put down to the closing.
         EXPECT_FALSE(form->confirmButton->isEnabled());
         window->close();
         drain();
       }},
      {"calendar closed",
       [this] {
         ASSERT_TRUE(click("chooseDateButton"));
         ASSERT_TRUE(click("chooseDateButton"));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a newly loaded meeting, so a change made by one case cannot enable confirm
    // for the next.
    OpenEdit(LoadBooked(Booked{}));
    ASSERT_FALSE(form->confirmButton->isEnabled());
    c.change();
    EXPECT_TRUE(form->confirmButton->isEnabled());
    form->closeViewButtonClicked();
    // Called for its side effect: it dismisses any message still showing, so none is carried into
    // the next case.
    TakeToast();
  }
}

TEST_F(MagFormEditTest, ConfirmWithThePasswordOffSendsNone) {
  Booked b;
  b.password = "246810";
  const std::shared_ptr<orb::AgendaDetailModel> detail = LoadBooked(b);
  OpenEdit(detail);
  ASSERT_TRUE(click("passwordSwitchButton"));  // off
  EXPECT_FALSE(form->passwordInputView->isVisible());
  EXPECT_EQ(form->passwordSecureTextField->text(), QStringLiteral("246810"));  // kept until confirm
  ASSERT_TRUE(Type("meetingNameTextField", QStringLiteral("B")));
  ASSERT_TRUE(click("confirmButton"));
  // The name has to be given, as TakeBooking looks for the create request by default.
  const std::optional<mt::TMTBookConference> update = TakeBooking(ev::Ev_MT_BLL_RestUpdateBookConference_Req);
  ASSERT_TRUE(update.has_value());
  // Type sends keys without clearing the field, so the letter lands after the existing subject.
  EXPECT_EQ(update->name(), "周会B");
  EXPECT_EQ(update->password(), "");
  EXPECT_EQ(update->duration(), 90u);
  EXPECT_FALSE(Form()->hasPassword());
  // An edit must go out as an update alone; a create request here would book a second meeting.
  EXPECT_EQ(CountPosted(ev::Ev_MT_BLL_RestCreateBookConference_Req), 0u);
  // Sent once: a second press sends nothing until something changes.
  EXPECT_FALSE(form->confirmButton->isEnabled());
  EXPECT_TRUE(FormUp());  // the details page closes it on its answer
}

TEST_F(MagFormEditTest, ConfirmWithTheSubjectEmptied) {
  OpenEdit(LoadBooked(Booked{}));
  // Emptied by code, not by keys; the drain lets the form react before confirm is pressed.
  form->meetingNameTextField->clear();
  drain();
  ASSERT_TRUE(click("confirmButton"));
  EXPECT_EQ(TakeToast(), QStringLiteral("请输入会议名称"));
  // LoadBooked cleared the posted messages, so this zero covers everything since the form was
  // opened.
  EXPECT_EQ(CountPosted(ev::Ev_MT_BLL_RestUpdateBookConference_Req), 0u);
}

}  // namespace magformtest
