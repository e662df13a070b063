// The start-meeting and scheduling forms own the real scheduling models and
// hand them to the contact picker: the picker's confirm reaches those models
// (their members, the meeting name and its check, the participants).

#include <QPushButton>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chatui_fixture.h"
#include "contacts/selectcontactviewcontroller.h"
#include "master/masterstandins.h"
#include "mtmsg/msgnames.h"
#include "orb/agenda/createagendamodel.h"
#include "orb/agenda/createmeetingmodel.h"
#include "orb/contacts/pickerports.h"
#include "orb/contacts/selectcontactmodel.h"
#include "orb/orbmodel.h"
#include "structrest.pb.h"

namespace createportsui_test {

using orbui::SelectContactViewController;
using orbui::SelectContactWindowController;

// A picked person as the picker holds it.
orb::SelectedContactDataPtr CreatePortsUiEntry(const std::string& n) {
  auto contact = std::make_shared<orb::ContactData>();
  contact->niid = "niid-" + n;
  contact->jid = n + "@orb.test";
  contact->name = "User " + n;
  contact->sort = "User " + n;
  // The number ends in the same n as the other fields, so entry "2" has "051212", which is the
  // account looked for later in the invitation.
  contact->e164 = "05121" + n;
  contact->state = 2;
  auto entry = std::make_shared<orb::SelectedContactData>();
  entry->contactData = contact;
  entry->selected = true;
  return entry;
}

// The forms are shared instances that outlive a test, while the picker and its window are
// requested anew. SetUp therefore puts the forms back on their own models and empties the
// meeting's members, so that nothing picked in one test is counted in the next.
class CreatePortsUiTest : public orbuitest::ChatGuiTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(orbuitest::ChatGuiTest::SetUp());
    // The user's record with its account id, as the platform's user record gives it.
    auto self = std::make_shared<orb::ContactData>(*orb::OrbModel::getLoginUserContactData());
    // The id is set on a copy of the login record, which then replaces it. The tests rely on it:
    // the user must appear as "niid-alice" among the participants.
    self->niid = orb::OrbModel::getLoginUserNiid();
    orb::OrbModel::setLoginUserContactData(self);
    picker = orbui::OrbViewController::newInstance<SelectContactViewController>();
    window = orbui::OrbMacWindowController::newInstance<SelectContactWindowController>();
    meetingForm = orbui::OrbViewController::shareInstance<orbui::CreateMeetingViewController>();
    agendaForm = orbui::OrbViewController::shareInstance<orbui::CreateAgendaViewController>();
    meetingForm->setCreateMeetingModel(nullptr);  // the form's own model
    agendaForm->setCreateAgendaModel(nullptr);
    meetingForm->ownCreateMeetingModel()->clearMeetingMember();
    drain();
    // What the setup posted is dropped, so a request found later comes from the test's own steps.
    ClearPosted();
  }
  void TearDown() override {
    if (window->isVisible()) window->close();
    // The picker lets go of the form it reported to before the base fixture is taken down.
    picker->setDelegate(nullptr);
    orb::OrbModel::setIsInMeeting(false);
    drain();
    orbuitest::ChatGuiTest::TearDown();
  }
  size_t SelectedCount() const {
    const auto shown = picker->shownSnapshot();
    // No snapshot counts as nothing selected, so a picker that has not been filled fails on the
    // number and does not crash the test.
    return shown ? shown->selectedContactArray.size() : 0;
  }

  SelectContactViewController* picker = nullptr;
  SelectContactWindowController* window = nullptr;
  orbui::CreateMeetingViewController* meetingForm = nullptr;
  orbui::CreateAgendaViewController* agendaForm = nullptr;
};

TEST_F(CreatePortsUiTest, TheFormsHandTheirOwnModelsToThePicker) {
  const std::shared_ptr<orb::CreateMeetingModel> meeting = meetingForm->ownCreateMeetingModel();
  ASSERT_NE(meeting, nullptr);
  // The form's getter returns the port and the test holds the model, so the model is cast to the
  // port and the addresses are compared: the picker's side and the form's side must be one object.
  EXPECT_EQ(meetingForm->createMeetingModel().get(), static_cast<orb::CreateMeetingPort*>(meeting.get()));
  const std::shared_ptr<orb::CreateAgendaModel> agenda = agendaForm->ownCreateAgendaModel();
  ASSERT_NE(agenda, nullptr);
  EXPECT_EQ(agendaForm->createAgendaModel().get(), static_cast<orb::CreateAgendaPort*>(agenda.get()));
  // Every new booking opens on a new model with the user as its participant.
  agendaForm->initWithType(1);
  const std::shared_ptr<orb::CreateAgendaModel> opened = agendaForm->ownCreateAgendaModel();
  // The old model is still held by the local pointer, so its address cannot be reused and a
  // different address does prove a new object.
  EXPECT_NE(opened, agenda);
  EXPECT_EQ(agendaForm->createAgendaModel().get(), static_cast<orb::CreateAgendaPort*>(opened.get()));
  ASSERT_EQ(opened->participantArray().size(), 1u);
  EXPECT_EQ(opened->participantArray()[0]->niid(), "niid-alice");
  EXPECT_EQ(opened->selectHour(), 4u);
}

TEST_F(CreatePortsUiTest, MeetingMembersConfirmedInThePickerReachTheModel) {
  const std::shared_ptr<orb::CreateMeetingModel> model = meetingForm->ownCreateMeetingModel();
  // The members go straight into the model, as if picked earlier; opening the picker must then
  // bring them back as selected.
  model->addMeetingMembers({CreatePortsUiEntry("1"), CreatePortsUiEntry("2")});
  meetingForm->addMeetingMemberButtonClicked();
  drain();
  ASSERT_TRUE(window->isVisible());
  ASSERT_EQ(SelectedCount(), 3u);  // the user, then the two earlier members
  // Index 0 is the user, so index 1 removes entry "1" and leaves the user with entry "2".
  picker->deleteSelectedContactButtonClicked(1);
  drain();
  ASSERT_EQ(SelectedCount(), 2u);
  ASSERT_TRUE(click(QStringLiteral("leftConfirmButton")));
  EXPECT_FALSE(window->isVisible());
  // The button counts the user as well, hence 2, while the model's member array below holds the
  // one other person.
  EXPECT_EQ(meetingForm->addMeetingMemberButton->text(), QStringLiteral("添加（2）"));
  const std::vector<orb::ContactDataPtr> members = model->meetingMemberArray();
  ASSERT_EQ(members.size(), 1u);
  EXPECT_EQ(members[0]->niid, "niid-2");
  ASSERT_EQ(model->createMeetingSelectedMemberArray().size(), 1u);
  // The next creation invites them and the user.
  model->createRtcMeetingWithName(std::string("Weekly"));
  drain();
  mtbustest::Expectation got = access_.Prepone(ev::Ev_MT_BLL_RestCreateConference_Req);
  // The request has already been taken into got. Clearing the rest before the assertions means
  // that a failing one cannot leave messages behind.
  ClearPosted();
  ASSERT_TRUE(got.Found());
  const auto* request = got.Msg().GetBody<mt::TMTInstantConference>(0);
  ASSERT_NE(request, nullptr);
  ASSERT_EQ(request->invitemembers_size(), 2);
  // The picked member comes first and the user last, so the order of the two entries matters to
  // these checks.
  EXPECT_EQ(request->invitemembers(0).account(), "051212");
  EXPECT_EQ(request->invitemembers(1).name(), "Alice");
}

TEST_F(CreatePortsUiTest, GroupMeetingConfirmNamesTheModelAndChecksTheName) {
  const std::shared_ptr<orb::CreateMeetingModel> model = meetingForm->ownCreateMeetingModel();
  picker->initSelectContactDataWithType(3);
  picker->openModalWindowWithFrame(SelectContactViewController::modalFrameOnMainScreen());
  drain();
  // Messages posted by opening the picker are removed, leaving the confirm as the source of the
  // name check below.
  ClearPosted();
  picker->meetingNameTextField->setText(QStringLiteral("周会"));
  ASSERT_TRUE(click(QStringLiteral("leftConfirmButton")));
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(meetingForm->meetingName(), QStringLiteral("周会"));
  // The form's text and the model's name are checked separately, because the confirm has to reach
  // both.
  EXPECT_EQ(model->meetingName(), std::optional<std::string>("周会"));
  EXPECT_EQ(model->createMeetingSelectedMemberArray().size(), 1u);  // the user's entry
  drain();
  mtbustest::Expectation got = access_.Prepone(ev::Ev_MT_BLL_RestGetConfNameVerify_Req);
  ClearPosted();
  ASSERT_TRUE(got.Found());
  const auto* verify = got.Msg().GetBody<mt::TConfNameVerify>(0);
  ASSERT_NE(verify, nullptr);
  EXPECT_EQ(verify->conf_name(), "周会");
}

TEST_F(CreatePortsUiTest, ScheduleConfirmReplacesTheModelsParticipants) {
  agendaForm->initWithType(1);
  // The model is fetched after initWithType, which opens each booking on a new one; a pointer
  // taken earlier would belong to the previous booking and see none of the changes.
  const std::shared_ptr<orb::CreateAgendaModel> model = agendaForm->ownCreateAgendaModel();
  int redraws = 0;
  model->setCreateAgendaUpdateBlock([&redraws] { ++redraws; });
  auto seven = std::make_shared<orb::ParticipantData>();
  seven->setNiid(std::string("niid-7"));
  seven->setName(std::string("User 7"));
  // The list starts from the model's current participants, so the user stays first when User 7 is
  // added.
  std::vector<orb::ParticipantDataPtr> participants = model->participantArray();
  participants.push_back(seven);
  model->setParticipantArray(participants);
  agendaForm->addMeetingMemberButtonClicked();
  drain();
  ASSERT_TRUE(window->isVisible());
  ASSERT_EQ(SelectedCount(), 2u);  // the user, then User 7
  ASSERT_TRUE(click(QStringLiteral("leftConfirmButton")));
  EXPECT_FALSE(window->isVisible());
  // This form writes its count with a space and plain brackets, unlike the meeting form's
  // full-width ones, so the two expected texts are not interchangeable.
  EXPECT_EQ(agendaForm->addMeetingMemberButton->text(), QStringLiteral("添加 (2)"));
  const std::vector<orb::ParticipantDataPtr> now = model->participantArray();
  ASSERT_EQ(now.size(), 2u);
  EXPECT_EQ(now[0]->niid(), "niid-alice");
  EXPECT_EQ(now[1]->niid(), "niid-7");
  EXPECT_NE(now[1], seven);  // made anew from the picker's contacts
  // The counter was installed before setParticipantArray, so that call and the confirm together
  // may cause just one redraw.
  EXPECT_EQ(redraws, 1);
}

}  // namespace createportsui_test
