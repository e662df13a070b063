// The contact picker's frame over its real model: the modes and their
// layouts, the selected list, confirm, cancel and close, the window and its
// modality, the message box and the meeting-name field.

#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/ndcustomtextfield.h"
#include "base/ndshowmessagewindowcontroller.h"
#include "chat/chatroomsviewcontroller.h"
#include "chat/chatimages.h"
#include "chat/chatroommembersviewcontroller.h"
#include "chat/selectcontactentry.h"
#include "chatui_fixture.h"
#include "contacts/selectcontactviewcontroller.h"
#include "contacts/selectedcontacttablecellview.h"
#include "master/masterstandins.h"
#include "master/masterwindowcontroller.h"
#include "meeting/meetingviewcontroller.h"
#include "orb/chat/chatroominfomodel.h"
#include "orb/chat/chatroomsmodel.h"
#include "orb/contacts/pickerports.h"
#include "orb/contacts/selectcontactmodel.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/meeting/meetingrecords.h"
#include "orb/orbmodel.h"

namespace pickeruiwindow_test {

using orbui::SelectContactViewController;
using orbui::SelectContactWindowController;

// The value both "row under the pointer" checks expect when the pointer is over no selected entry.
constexpr int64_t kNoPickerRowForTest = 999999;

// ---- fakes of the forms' models

class PickerUiMeetingPort : public orb::CreateMeetingPort {
 public:
  // Gives out a copy made under the lock. The picker reads it when it opens, so a test fills the
  // earlier list before it opens the picker.
  std::vector<orb::SelectedContactDataPtr> createMeetingSelectedMemberArray() const override {
    std::lock_guard<std::mutex> guard(lock);
    return earlier;
  }
  void addMeetingMembers(std::vector<orb::SelectedContactDataPtr> entries) override {
    std::lock_guard<std::mutex> guard(lock);
    // The list is copied into the record first and moved second; the other way round would record
    // an empty list. A confirmed list also becomes the earlier list, so the next opening would
    // start from it.
    added.push_back(entries);
    earlier = std::move(entries);
  }
  void createMulitMeeting(std::vector<orb::SelectedContactDataPtr> entries) override {
    {
      // The inner block gives the lock back before addMeetingMembers() takes it again. std::mutex
      // is not recursive, so holding it across that call could deadlock. One created meeting
      // therefore leaves one record in created and one in added.
      std::lock_guard<std::mutex> guard(lock);
      created.push_back(entries);
    }
    addMeetingMembers(std::move(entries));
  }
  // Mutable, because the const reader has to lock it as well.
  mutable std::mutex lock;
  std::vector<orb::SelectedContactDataPtr> earlier;
  std::vector<std::vector<orb::SelectedContactDataPtr>> added;
  std::vector<std::vector<orb::SelectedContactDataPtr>> created;
};

// The scheduling counterpart of the meeting port. It only records what is confirmed: unlike there,
// the added contacts do not become the participants of the next opening, so a test sets those
// itself.
class PickerUiAgendaPort : public orb::CreateAgendaPort {
 public:
  std::vector<orb::ParticipantDataPtr> participantArray() const override {
    std::lock_guard<std::mutex> guard(lock);
    return participants;
  }
  void addMembers(std::vector<orb::ContactDataPtr> contacts) override {
    std::lock_guard<std::mutex> guard(lock);
    added.push_back(std::move(contacts));
  }
  mutable std::mutex lock;
  std::vector<orb::ParticipantDataPtr> participants;
  std::vector<std::vector<orb::ContactDataPtr>> added;
};

// A meeting in progress with the given members.
class PickerUiMeetingModel : public orb::MeetingModel {
 public:
  void setMembers(const std::vector<std::string>& e164s) {
    std::vector<orb::MeetingMemberDataPtr> members;
    // Terminal ids count up from 1 under the one MCU id, so five numbers give five distinct
    // members with the ids 1 to 5.
    uint32_t ter = 1;
    for (const std::string& e164 : e164s) {
      auto member = std::make_shared<orb::MeetingMemberData>();
      member->setMcuId(1);
      member->setTerminalId(ter++);
      member->setE164(e164);
      member->setName("member " + e164);
      members.push_back(member);
    }
    // The list is built outside the lock and only assigned under it, so a reader sees either the
    // old members or the complete new ones.
    std::lock_guard<std::mutex> guard(meetingMemberCondition_);
    meetingMemberArray_ = members;
  }
};

// The picker's delegate, recording what it is told.
class PickerUiDelegate : public orbui::SelectContactViewControllerDelegate {
 public:
  // Each call is kept in order, so a test can check the values and also that there was exactly one
  // report.
  bool closeAddMeetingViewWithConfirm(bool confirmed, int64_t memberCount) override {
    reports.emplace_back(confirmed, memberCount);
    return true;
  }
  bool closeSelectContactView() override {
    ++closeCalls;
    return true;
  }
  std::vector<std::pair<bool, int64_t>> reports;
  int closeCalls = 0;
};

// A selected entry of an organization user.
orb::SelectedContactDataPtr PickerUiEntry(const std::string& n, int64_t state = 2) {
  auto contact = std::make_shared<orb::ContactData>();
  contact->niid = "niid-" + n;
  contact->jid = n + "@orb.test";
  contact->name = "User " + n;
  contact->e164 = "05121" + n;
  contact->sort = "User " + n;
  contact->state = state;
  auto user = std::make_shared<orb::OrganizationUserData>();
  user->niid = contact->niid;
  user->jid = contact->jid;
  user->name = contact->name;
  user->e164 = contact->e164;
  user->state = static_cast<uint64_t>(state);
  auto entry = std::make_shared<orb::SelectedContactData>();
  entry->contactData = contact;
  entry->organizationUserData = user;
  entry->selected = true;
  return entry;
}

class PickerUiTest : public orbuitest::ChatGuiTest {
 protected:
  void SetUp() override {
    // A fatal failure in the base set-up would only return from that function. The macro makes it
    // end this one too, before anything is built on a half-ready fixture.
    ASSERT_NO_FATAL_FAILURE(orbuitest::ChatGuiTest::SetUp());
    // The picker and its window are made anew for each test, while the two forms are shared
    // instances. Whatever is set on the forms has to be taken back in TearDown().
    picker = orbui::OrbViewController::newInstance<SelectContactViewController>();
    window = orbui::OrbMacWindowController::newInstance<SelectContactWindowController>();
    meetingForm = orbui::OrbViewController::shareInstance<orbui::CreateMeetingViewController>();
    agendaForm = orbui::OrbViewController::shareInstance<orbui::CreateAgendaViewController>();
    meetingForm->setCreateMeetingModel(meetingPort);
    agendaForm->setCreateAgendaModel(agendaPort);
    drain();
  }
  void TearDown() override {
    // The window goes first, while the picker, its delegate and the ports are still in place. A
    // test that stopped at a failed assertion may have left it open.
    if (window->isVisible()) window->close();
    // The delegate is held by plain pointer and may be a member of this fixture, so it is detached
    // before the fixture goes.
    picker->setDelegate(nullptr);
    meetingForm->setCreateMeetingModel(nullptr);
    agendaForm->setCreateAgendaModel(nullptr);
    // These flags are global. Resetting them here, and not only in the test that sets them, also
    // covers a test that ended early.
    orb::OrbModel::setIsInMeeting(false);
    orb::OrbModel::setIsMeetingInComing(false);
    drain();
    // The base comes last, after drain() has run what the steps above queued, since that work may
    // still need what the base set up.
    orbuitest::ChatGuiTest::TearDown();
  }

  // What the picker currently shows, which can differ from what its model holds. It may be null,
  // and SelectedCount() then answers 0, so a count of 0 means either no snapshot or an empty list.
  std::shared_ptr<const orb::SelectContactSnapshot> Shown() const { return picker->shownSnapshot(); }
  size_t SelectedCount() const { return Shown() ? Shown()->selectedContactArray.size() : 0; }
  // Empty for a row beyond the list, an entry without a contact and a contact without a name
  // alike, so a wrong row shows up as a failed comparison and not as a crash.
  QString EntryName(size_t row) const {
    const auto entry = picker->selectedEntryAtRow(static_cast<int64_t>(row));
    return entry && entry->contactData ? QString::fromStdString(entry->contactData->name.value_or("")) : QString();
  }
  orbui::SelectContactTableCellView* Cell(int row) const {
    // Null when the row has no cell widget or the widget is of another type.
    return qobject_cast<orbui::SelectContactTableCellView*>(picker->selectedContactTableView->indexWidget(
        picker->selectedContactTableView->model()->index(row, 0)));
  }
  // The middle of a selected row, in the picker's coordinates.
  QPoint SelectedRowCenter(int row) const {
    // The rectangle is relative to the list's viewport and is mapped to the picker, because that
    // is what mouseMoved() and QTest::mouseMove() on the picker expect.
    const QRect rect =
        picker->selectedContactTableView->visualRect(picker->selectedContactTableView->model()->index(row, 0));
    return picker->selectedContactTableView->viewport()->mapTo(picker, rect.center());
  }
  // The IM service's answer to a room creation.
  void PostRoomCreated(uint32_t error, const std::string& name, const std::string& roomId) {
    // Error 0 with a room id stands for a created room; the failure test passes a non-zero error
    // and an empty id. The drain lets the model handle the answer before the caller checks it.
    const auto answer = orbcontactstest::MakeRoomCreateAnswer(error, name, roomId, kLoginJid, 17, 1);
    PostEvent(5063, answer.comm, answer.info);
    drain();
  }
  void OpenModal() {
    // Comes back with the window open instead of waiting for it to close, so the test can go on
    // and click in it. The mode has to be set by one of the init calls first.
    picker->openModalWindowWithFrame(SelectContactViewController::modalFrameOnMainScreen());
    drain();
  }

  SelectContactViewController* picker = nullptr;
  SelectContactWindowController* window = nullptr;
  orbui::CreateMeetingViewController* meetingForm = nullptr;
  orbui::CreateAgendaViewController* agendaForm = nullptr;
  // The ports exist before SetUp() runs, so it can hand them to the forms. The fixture shares
  // their ownership, so a test can still read the records after a form has dropped its port.
  std::shared_ptr<PickerUiMeetingPort> meetingPort = std::make_shared<PickerUiMeetingPort>();
  std::shared_ptr<PickerUiAgendaPort> agendaPort = std::make_shared<PickerUiAgendaPort>();
  PickerUiDelegate delegate;
};

// ---- layouts per mode

TEST_F(PickerUiTest, EachModeHasItsTitleLayoutAndConfirmTitle) {
  // One row per mode. The numbers belong together: the title takes 36 and the content 490, which
  // makes the window's height of 526. In mode 3 the meeting-name row pushes the counter down by
  // 32, from 8 to 40.
  struct Case {
    int32_t mode;
    bool title;
    const char* titleText;
    int contentTop;
    int directoryTop;
    bool meetingName;
    int counterTop;
    const char* confirm;
  };
  const Case cases[] = {
      {0, true, "创建群组", 36, 24, false, 8, "确定"},     {1, true, "添加与会成员", 36, 24, false, 8, "确定"},
      {7, true, "添加与会成员", 36, 24, false, 8, "确定"}, {4, true, "添加群组成员", 36, 24, false, 8, "确定"},
      {3, true, "群组会议", 36, 24, true, 40, "呼叫"},
  };
  picker->resize(SelectContactViewController::kPickerWidth, SelectContactViewController::kPickerHeight);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // Modes 0 and 4 are opened with a room name and starting contacts, the others with the mode
    // alone, so each case has to go through its own init call.
    if (c.mode == 0 || c.mode == 4) {
      picker->initSelectContactViewWithType(c.mode, QStringLiteral("Alice的讨论组"), {}, false);
    } else {
      picker->initSelectContactDataWithType(c.mode);
    }
    drain();
    EXPECT_EQ(!picker->titleView->isHidden(), c.title);
    EXPECT_EQ(picker->titleLabel->text(), QString::fromUtf8(c.titleText));
    EXPECT_EQ(picker->contentViewTopConstraint, c.contentTop);
    EXPECT_EQ(picker->contentViewHeightConstraint, 490);
    EXPECT_EQ(picker->contentView->geometry().top(), c.contentTop);
    EXPECT_EQ(picker->organizationViewTopConstraint, c.directoryTop);
    EXPECT_EQ(!picker->meetingNameView->isHidden(), c.meetingName);
    EXPECT_EQ(picker->selectedNumberLabelTopConstraint, c.counterTop);
    EXPECT_EQ(picker->leftConfirmButton->text(), QString::fromUtf8(c.confirm));
    EXPECT_FALSE(picker->isSearch);
    // Emptied after each case, so that the next mode does not start with entries of the previous
    // one.
    picker->clearSelectContactData();
    drain();
  }
  // An unknown mode leaves the layout alone.
  picker->initSelectContactDataWithType(3);
  drain();
  picker->initSelectContactDataWithType(5);
  drain();
  EXPECT_EQ(picker->titleLabel->text(), QStringLiteral("群组会议"));
  EXPECT_EQ(picker->leftConfirmButton->text(), QStringLiteral("呼叫"));
}

// ---- mode 1: the meeting being created

TEST_F(PickerUiTest, MeetingCreateWithThreeEarlierParticipants) {
  // Set before the button is clicked, since the click opens the picker from this list. The three
  // earlier participants and the user in row 0 make the 4 of 4/192, while orgSelectedCount leaves
  // the user out and is 3.
  meetingPort->earlier = {PickerUiEntry("1"), PickerUiEntry("2"), PickerUiEntry("3")};
  picker->setDelegate(meetingForm);
  meetingForm->addMeetingMemberButtonClicked();
  drain();
  ASSERT_TRUE(window->isVisible());
  EXPECT_TRUE(picker->isWindowShowing());
  EXPECT_EQ(picker->orgSelectedCount, 3u);
  ASSERT_EQ(SelectedCount(), 4u);
  EXPECT_EQ(EntryName(0), QStringLiteral("Alice"));
  EXPECT_EQ(picker->selectedNumberLabel->text(), QStringLiteral("已选择（4/192）"));
  EXPECT_TRUE(picker->leftConfirmButton->isEnabled());
  // All three removed: confirm stays enabled (three were chosen earlier).
  for (int i = 0; i < 3; ++i) {
    // Row 1 each time: the rows below move up after a removal, and row 0 is the user, who cannot
    // be removed. The count goes 4, 3, 2, 1.
    picker->deleteSelectedContactButtonClicked(1);
    drain();
  }
  EXPECT_EQ(SelectedCount(), 1u);
  EXPECT_EQ(picker->selectedNumberLabel->text(), QStringLiteral("已选择（1/192）"));
  EXPECT_TRUE(picker->leftConfirmButton->isEnabled());
  picker->clearSelectContactData();
  window->close();
  drain();

  // Opened again with two of them: confirming drops the user's entry and
  // reports the rest, without the user.
  meetingPort->earlier = {PickerUiEntry("1"), PickerUiEntry("2")};
  // Emptied so that the single record expected below can only come from the confirm of this second
  // opening.
  meetingPort->added.clear();
  meetingForm->addMeetingMemberButtonClicked();
  drain();
  ASSERT_EQ(SelectedCount(), 3u);
  ASSERT_TRUE(click(QStringLiteral("leftConfirmButton")));
  EXPECT_FALSE(window->isVisible());
  EXPECT_FALSE(picker->isWindowShowing());
  EXPECT_FALSE(meetingForm->isAddingMember);
  // The button counts the user and says 3, while the port gets only the two others. Both numbers
  // come from the same confirm.
  EXPECT_EQ(meetingForm->addMeetingMemberButton->text(), QStringLiteral("添加（3）"));
  ASSERT_EQ(meetingPort->added.size(), 1u);
  ASSERT_EQ(meetingPort->added[0].size(), 2u);
  EXPECT_EQ(meetingPort->added[0][0]->contactData->name.value_or(""), "User 1");
  // The picker is cleared.
  EXPECT_EQ(SelectedCount(), 0u);
}

TEST_F(PickerUiTest, PortraitsFollowThePresenceButTheUsersOwnNeverGreys) {
  // State 6 has to give the offline portrait and state 2 the online one. The offline entry comes
  // first, so the rows are the user, offline, online.
  auto offline = PickerUiEntry("8", 6);
  auto online = PickerUiEntry("9", 2);
  meetingPort->earlier = {offline, online};
  // The user offline too: the own portrait stays the online default.
  auto self = std::make_shared<orb::ContactData>(*orb::OrbModel::getLoginUserContactData());
  self->state = 7;
  orb::OrbModel::setLoginUserContactData(self);
  picker->initSelectContactDataWithType(1);
  OpenModal();
  ASSERT_EQ(SelectedCount(), 3u);
  // Compared as QImage, whose comparison goes by size and pixels; QPixmap offers no such
  // comparison.
  const auto picture = [this](int row) { return Cell(row)->portraitImageView->pixmap().toImage(); };
  EXPECT_EQ(picture(0), orbui::chatImage(QStringLiteral("默认头像20-在线")).toImage());
  EXPECT_EQ(picture(1), orbui::chatImage(QStringLiteral("默认头像20-离线")).toImage());
  EXPECT_EQ(picture(2), orbui::chatImage(QStringLiteral("默认头像20-在线")).toImage());
  EXPECT_EQ(Cell(1)->nameLabel->text(), QStringLiteral("User 8"));
  // A row without a name shows its number.
  auto unnamed = PickerUiEntry("7");
  // Present but empty, not absent, so the fallback has to look at the text itself. The
  // organization record still says "User 7", yet the row shows the number, 05121 followed by 7.
  unnamed->contactData->name = std::string();
  picker->clearSelectContactData();
  window->close();
  drain();
  meetingPort->earlier = {unnamed};
  picker->initSelectContactDataWithType(1);
  OpenModal();
  ASSERT_EQ(SelectedCount(), 2u);
  EXPECT_EQ(Cell(1)->nameLabel->text(), QStringLiteral("051217"));
  // The model's text for screen readers has to follow the same fallback as the visible label.
  EXPECT_EQ(picker->selectedContactTableView->model()->index(1, 0).data(Qt::AccessibleTextRole).toString(),
            QStringLiteral("051217"));
}

TEST_F(PickerUiTest, MeetingCreateCancelAndCloseReportNoAndZero) {
  const char* buttons[] = {"rightCancelButton", "closeViewButton"};
  for (const char* button : buttons) {
    SCOPED_TRACE(button);
    // A new recorder for each button, so exactly one report means one from this click. The click
    // also closes the window, and that must not add a second report.
    PickerUiDelegate recorder;
    picker->setDelegate(&recorder);
    picker->initSelectContactDataWithType(1);
    OpenModal();
    ASSERT_TRUE(window->isVisible());
    ASSERT_TRUE(click(QString::fromLatin1(button)));
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(picker->isWindowShowing());
    ASSERT_EQ(recorder.reports.size(), 1u);
    EXPECT_EQ(recorder.reports[0], std::make_pair(false, int64_t{0}));
    EXPECT_TRUE(meetingPort->added.empty());
    EXPECT_EQ(SelectedCount(), 0u);
    // The recorder ends with this pass of the loop and the picker holds only a pointer to it, so
    // it is detached here.
    picker->setDelegate(nullptr);
  }
}

// ---- mode 7: the meeting being scheduled

TEST_F(PickerUiTest, ScheduleConfirmReportsTheCountWithTheUser) {
  auto participant = std::make_shared<orb::ParticipantData>();
  // Only an id and a name are set, without address or number; that is enough for the participant
  // to become a selected entry.
  participant->setNiid("niid-7");
  participant->setName("User 7");
  agendaPort->participants = {participant};
  agendaForm->addMeetingMemberButtonClicked();
  drain();
  ASSERT_TRUE(window->isVisible());
  ASSERT_EQ(SelectedCount(), 2u);
  EXPECT_EQ(EntryName(0), QStringLiteral("Alice"));
  EXPECT_TRUE(picker->leftConfirmButton->isEnabled());
  ASSERT_TRUE(click(QStringLiteral("leftConfirmButton")));
  EXPECT_FALSE(window->isVisible());
  // Here the user counts on both sides: the button says 2 and the port gets two contacts. The
  // meeting form in mode 1 differs, as its port gets the list without the user.
  EXPECT_EQ(agendaForm->addMeetingMemberButton->text(), QStringLiteral("添加 (2)"));
  ASSERT_EQ(agendaPort->added.size(), 1u);
  EXPECT_EQ(agendaPort->added[0].size(), 2u);
}

// ---- mode 0: a room from a chat

TEST_F(PickerUiTest, ChatroomFromAChatStartsWithTheUserAndThePeer) {
  auto bob = Peer("bob@orb.test", "Bob", "0512200");
  picker->initSelectContactViewWithType(0, QStringLiteral("Alice的讨论组"), {bob}, false);
  OpenModal();
  ASSERT_TRUE(window->isVisible());
  // The same size as the frame the window was opened with: the 490 of content plus the 36 of the
  // title give 526.
  EXPECT_EQ(window->size(), QSize(652, 526));
  EXPECT_EQ(QApplication::activeModalWidget(), window);
  ASSERT_EQ(SelectedCount(), 2u);
  EXPECT_EQ(EntryName(0), QStringLiteral("Alice"));
  EXPECT_EQ(EntryName(1), QStringLiteral("Bob"));
  EXPECT_TRUE(picker->leftConfirmButton->isEnabled());
  EXPECT_EQ(Shown()->addChatroomName, "Alice的讨论组");
  // Only the user left: nothing to confirm.
  picker->deleteSelectedContactButtonClicked(1);
  drain();
  ASSERT_EQ(SelectedCount(), 1u);
  EXPECT_FALSE(picker->leftConfirmButton->isEnabled());
  EXPECT_TRUE(picker->selectedScrollView->isVisible());
}

TEST_F(PickerUiTest, TheChatEntryOpensTheRoomPickerCentred) {
  // No room and no peers, so the list has just the user and confirm starts disabled. The room name
  // is not passed in, yet the snapshot has one, so the entry function supplies it.
  orbui::showSelectContactForChatroom(0, nullptr, {});
  drain();
  ASSERT_TRUE(window->isVisible());
  EXPECT_TRUE(picker->isWindowShowing());
  EXPECT_EQ(picker->selectContactType, 0);
  EXPECT_EQ(picker->titleLabel->text(), QStringLiteral("创建群组"));
  EXPECT_EQ(window->windowTitle(), QStringLiteral("创建群组"));
  EXPECT_EQ(window->size(), QSize(652, 526));
  ASSERT_EQ(SelectedCount(), 1u);
  EXPECT_FALSE(picker->leftConfirmButton->isEnabled());
  EXPECT_FALSE(Shown()->addChatroomName.empty());
  // No directory downloaded on this account yet: the failure view, refreshing.
  EXPECT_TRUE(picker->isShowGetDataFailView);
  EXPECT_TRUE(picker->isRefreshing);
  const QRect frame = SelectContactViewController::modalFrameOnMainScreen();
  EXPECT_EQ(frame.size(), QSize(652, 526));
  ASSERT_TRUE(click(QStringLiteral("rightCancelButton")));
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  // Cancel resets more than the list: the failure view and the refreshing flag are cleared too, so
  // neither is left for the next opening.
  EXPECT_EQ(SelectedCount(), 0u);
  EXPECT_FALSE(picker->isShowGetDataFailView);
  EXPECT_FALSE(picker->isRefreshing);
}

// ---- mode 4: members of a room

TEST_F(PickerUiTest, RoomWithTenMembersLeavesRoomFor182) {
  auto* members = orbui::OrbViewController::shareInstance<orbui::ChatroomMembersViewController>();
  auto room = Room("team@conference.orb.test", "Team", 9);
  orb::ChatMembers list;
  for (int i = 0; i < 10; ++i) {
    auto member = std::make_shared<orb::MemberData>();
    // Member 0 is the user, with the login jid and isSelf set; the others are m1 to m9. The jid is
    // assigned first because it is dereferenced as the map key below.
    member->jid = i == 0 ? std::string(kLoginJid) : "m" + std::to_string(i) + "@orb.test";
    member->roomId = room->roomId;
    member->isSelf = i == 0;
    member->state = 2;
    list[*member->jid] = member;
  }
  members->initWithChatroom(room, list);
  // The members reach the info model some time after the call. All ten have to be there before the
  // picker opens, as the limit checked below is 192 less 10, which is 182.
  ASSERT_TRUE(waitFor([&] { return members->chatroomInfoModel()->membersInformationArray().size() == 10; }));
  orbui::showSelectContactForChatroom(4, room, {});
  drain();
  ASSERT_TRUE(window->isVisible());
  EXPECT_EQ(picker->titleLabel->text(), QStringLiteral("添加群组成员"));
  // Mode 4 does not start with the user, who already is a member, so the list is empty and its
  // scroll view hidden.
  EXPECT_EQ(SelectedCount(), 0u);
  EXPECT_EQ(picker->selectedNumberLabel->text(), QStringLiteral("已选择（0/182）"));
  EXPECT_TRUE(picker->selectedScrollView->isHidden());
  EXPECT_FALSE(picker->leftConfirmButton->isEnabled());
  // A room the user is not in (nor the meeting's): refused, cleared, closed.
  picker->leftConfirmButtonClicked();
  drain();
  EXPECT_FALSE(window->isVisible());
  EXPECT_FALSE(picker->isWindowShowing());
  EXPECT_EQ(SelectedCount(), 0u);
  members->clearViewController();
}

// ---- mode 2: embedded in the invite panel

TEST_F(PickerUiTest, EmbeddedInTheInvitePanelWithoutTitleOrWindow) {
  auto meeting = std::make_shared<PickerUiMeetingModel>();
  // Five members in the meeting leave 192 less 5, the 187 in the counter below.
  meeting->setMembers({"0512100", "0512201", "0512202", "0512203", "0512204"});
  // The factory has to be in place while newInstance() builds the controller, which takes its
  // model from it. It is removed right after, so controllers made later do not get this meeting.
  orbui::MeetingViewController::setModelFactory([meeting] { return meeting; });
  orbui::OrbViewController::newInstance<orbui::MeetingViewController>();
  orbui::MeetingViewController::setModelFactory(nullptr);

  QWidget host;
  host.setObjectName(QStringLiteral("pickerUiInviteTab"));
  host.resize(500, 400);
  // From here the host owns the picker as a child widget and would delete it when it goes out of
  // scope. The test has to take it out again before it returns.
  picker->setParent(&host);
  picker->setGeometry(host.rect());
  picker->setDelegate(&delegate);
  picker->initSelectContactDataWithType(2);
  host.show();
  drain();
  EXPECT_FALSE(window->isVisible());
  EXPECT_FALSE(picker->isWindowShowing());
  EXPECT_TRUE(picker->titleView->isHidden());
  EXPECT_EQ(picker->contentViewTopConstraint, 0);
  // Embedded, the content takes the full height of the host, 400, in place of the 490 of the
  // windowed modes, and starts at 0 since there is no title above it.
  EXPECT_EQ(picker->contentViewHeightConstraint, 400);
  EXPECT_EQ(picker->organizationViewTopConstraint, 0);
  EXPECT_EQ(picker->leftConfirmButton->text(), QStringLiteral("呼叫"));
  EXPECT_EQ(picker->selectedNumberLabel->text(), QStringLiteral("已选择（0/187）"));
  // Cancel and close only tell the panel; the host stays.
  ASSERT_TRUE(click(QStringLiteral("rightCancelButton")));
  EXPECT_EQ(delegate.closeCalls, 1);
  // The second route to the delegate: the cancel click made it one call, this makes it two.
  // Neither may hide the host, which belongs to the panel.
  picker->closeViewController();
  drain();
  EXPECT_EQ(delegate.closeCalls, 2);
  EXPECT_TRUE(host.isVisible());
  // The panel clears the picker and takes its view out.
  picker->clearSelectContactData();
  // Without a parent the picker survives the end of the host, and the fixture's TearDown() can
  // still use it.
  picker->setParent(nullptr);
  drain();
  // Released so that the meeting controller with the fake members is not found by later tests.
  orbui::OrbViewController::releaseInstance<orbui::MeetingViewController>();
}

// ---- the selected list

TEST_F(PickerUiTest, TheOwnRowNeverShowsItsDeleteButton) {
  picker->initSelectContactViewWithType(0, QStringLiteral("Alice的讨论组"),
                                        {Peer("bob@orb.test", "Bob", "0512200")}, false);
  OpenModal();
  ASSERT_EQ(SelectedCount(), 2u);
  ASSERT_NE(Cell(0), nullptr);
  ASSERT_NE(Cell(1), nullptr);
  // Under the pointer: the peer's row shows its button, the user's never.
  picker->mouseMoved(SelectedRowCenter(1));
  EXPECT_EQ(picker->selectedContactTableCellRow, 1);
  EXPECT_TRUE(Cell(1)->deleteButton->isVisible());
  EXPECT_EQ(Cell(1)->backgroundColor(), QColor(229, 229, 229));
  picker->mouseMoved(SelectedRowCenter(0));
  // The user's row is still marked as the one under the pointer; only its button stays hidden.
  // Leaving row 1 has to hide that row's button and turn it white again.
  EXPECT_EQ(picker->selectedContactTableCellRow, 0);
  EXPECT_FALSE(Cell(0)->deleteButton->isVisible());
  EXPECT_FALSE(Cell(1)->deleteButton->isVisible());
  EXPECT_EQ(Cell(1)->backgroundColor(), QColor(Qt::white));
  // A real pointer move over the row, through the window.
  QTest::mouseMove(picker, SelectedRowCenter(1));
  drain();
  EXPECT_EQ(picker->selectedContactTableCellRow, 1);
  // The user's entry cannot be removed even by its tag.
  picker->deleteSelectedContactButtonClicked(0);
  drain();
  ASSERT_EQ(SelectedCount(), 2u);
  EXPECT_EQ(EntryName(0), QStringLiteral("Alice"));
  // The peer's can; the list reloads and the row under the pointer is marked again.
  ASSERT_TRUE(Cell(1)->deleteButton->isVisible());
  // After the removal one row is left and the pointer still rests where row 1 was. The list looks
  // again at what is below it, finds no row, and the marker becomes "no row".
  QTest::mouseClick(Cell(1)->deleteButton, Qt::LeftButton);
  drain();
  ASSERT_EQ(SelectedCount(), 1u);
  EXPECT_EQ(picker->selectedContactTableCellRow, kNoPickerRowForTest);
  // Outside the list: nothing marked; the close button follows the pointer.
  picker->mouseMoved(picker->closeViewButton->geometry().center());
  EXPECT_EQ(picker->selectedContactTableCellRow, kNoPickerRowForTest);
  picker->mouseExited();
}

// ---- the window and an incoming call

TEST_F(PickerUiTest, AnIncomingCallSuspendsTheModality) {
  picker->initSelectContactViewWithType(0, QStringLiteral("Alice的讨论组"), {}, false);
  OpenModal();
  ASSERT_TRUE(window->isVisible());
  ASSERT_EQ(QApplication::activeModalWidget(), window);
  ASSERT_TRUE(window->isModalBlocking());
  // Offered: the picker stays shown and stops blocking.
  picker->suspendModalForIncomingCall();
  drain();
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(picker->isWindowShowing());
  EXPECT_TRUE(picker->isModalSuspended());
  EXPECT_FALSE(window->isModalBlocking());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  // Rejected: modal again, its list untouched.
  picker->resumeModalAfterIncomingCall();
  drain();
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(QApplication::activeModalWidget(), window);
  // The one entry is the user, as the picker was opened without peers.
  EXPECT_EQ(SelectedCount(), 1u);
  // Offered again and accepted: closed and cleared.
  picker->suspendModalForIncomingCall();
  // Closed straight from the suspended state, with no resume in between, so closing must not rely
  // on the window being modal.
  picker->closeViewController();
  drain();
  EXPECT_FALSE(window->isVisible());
  EXPECT_FALSE(picker->isWindowShowing());
  EXPECT_EQ(SelectedCount(), 0u);
  // Nothing open: the hooks do nothing.
  picker->suspendModalForIncomingCall();
  picker->resumeModalAfterIncomingCall();
  drain();
  EXPECT_FALSE(window->isVisible());
}

TEST_F(PickerUiTest, OverTheMainWindowThePickerIsWindowModal) {
  auto* master = orbui::OrbMacWindowController::shareInstance<orbui::MasterWindowController>();
  // Shown before the picker opens, because the picker's window attaches to it: a window-modal
  // window blocks its parent windows, and the transient parent is what tells the platform which
  // one that is.
  master->show();
  drain();
  picker->initSelectContactViewWithType(0, QStringLiteral("Alice的讨论组"), {}, false);
  OpenModal();
  ASSERT_TRUE(window->isVisible());
  EXPECT_EQ(window->windowModality(), Qt::WindowModal);
  ASSERT_NE(window->windowHandle(), nullptr);
  EXPECT_EQ(window->windowHandle()->transientParent(), master->windowHandle());
  EXPECT_EQ(QApplication::activeModalWidget(), window);
  // Closed before the main window is hidden, so the child does not outlive the window it blocks on
  // the screen.
  window->close();
  master->hide();
  drain();
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(PickerUiTest, EveryCloseEndsTheModalRun) {
  int finished = 0;
  // Counts instead of setting a flag, so both a missing signal and a doubled one are noticed.
  QObject::connect(window, &SelectContactWindowController::finished, window, [&finished] { ++finished; });
  picker->initSelectContactViewWithType(0, QStringLiteral("Alice的讨论组"), {}, false);
  OpenModal();
  ASSERT_TRUE(picker->isWindowShowing());
  // Closed through the window itself and not by one of the picker's buttons, so the clean-up has
  // to hang on the close and not on a button handler.
  window->close();
  drain();
  EXPECT_EQ(finished, 1);
  EXPECT_FALSE(picker->isWindowShowing());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// ---- the message box

TEST_F(PickerUiTest, TheMessageBoxHidesTwoSecondsAfterItsText) {
  picker->initSelectContactViewWithType(0, QStringLiteral("Alice的讨论组"), {}, false);
  OpenModal();
  picker->showMessageViewWithString(QStringLiteral("群组成员已达上限"));
  EXPECT_TRUE(picker->messageView->isVisible());
  EXPECT_EQ(picker->messageLabel->text(), QStringLiteral("群组成员已达上限"));
  // The width is worked out from the text and applied at once, without a drain.
  const int width = picker->messageViewWidthConstraint;
  EXPECT_GT(width, 40);
  EXPECT_EQ(picker->messageView->width(), width);
  advance(1'500);
  // A second text within the 2 s: the first timer hides it early.
  picker->showMessageViewWithString(QStringLiteral("与会方成员已达上限"));
  EXPECT_TRUE(picker->messageView->isVisible());
  // The first text came at 0 ms and the second at 1,500. The box goes at 2,000, so the second text
  // is seen for only 500 ms.
  advance(500);
  EXPECT_FALSE(picker->messageView->isVisible());
  // The second text's own timer is due at 3,500 ms. This moves the clock to 4,000, so that timer
  // has passed and cannot hide the next text too soon.
  advance(2'000);
  picker->showMessageViewWithString(QStringLiteral("x"));
  // One millisecond short of the two seconds the box still shows; the single step after it reaches
  // 2,000 and hides it.
  advance(1'999);
  EXPECT_TRUE(picker->messageView->isVisible());
  advance(1);
  EXPECT_FALSE(picker->messageView->isVisible());
}

TEST_F(PickerUiTest, TheLimitTextFollowsTheMode) {
  struct Case {
    int32_t mode;
    const char* text;
  };
  const Case cases[] = {{1, "与会方成员已达上限"}, {3, "与会方成员已达上限"}, {7, "与会方成员已达上限"},
                        {0, "群组成员已达上限"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    if (c.mode == 0) {
      picker->initSelectContactViewWithType(0, QStringLiteral("Alice的讨论组"), {}, false);
    } else {
      picker->initSelectContactDataWithType(c.mode);
    }
    drain();
    ASSERT_EQ(Shown()->selectContactType, c.mode);
    // Called directly, so the limit message appears without filling the list up to its limit.
    picker->updateSelectedContactView(false, true);
    // The test opens no window, and a child of a hidden widget is not visible in Qt's sense. The
    // second half accepts that case; the label's text below is the real check.
    EXPECT_TRUE(picker->messageView->isVisible() || !picker->isVisible());
    EXPECT_EQ(picker->messageLabel->text(), QString::fromUtf8(c.text));
    // Lets this message's two seconds run out, so that its timer does not reach into the next
    // case.
    advance(2'000);
    picker->clearSelectContactData();
    drain();
  }
}

// ---- mode 3: the meeting name

TEST_F(PickerUiTest, GroupMeetingNameIsFilteredAndCut) {
  picker->initSelectContactDataWithType(3);
  OpenModal();
  ASSERT_FALSE(picker->meetingNameView->isHidden());
  EXPECT_EQ(picker->meetingNameTextField->text(), QStringLiteral("Alice的会议"));
  EXPECT_EQ(picker->selectedNumberLabelTopConstraint, 40);
  // Refused characters leave; the name stops at 32 characters.
  picker->meetingNameTextField->setText(QStringLiteral("周会 #1!"));
  // The space and the exclamation mark are dropped while the number sign and the digit stay. The
  // filter works within setText(), so the result can be read at once.
  EXPECT_EQ(picker->meetingNameTextField->text(), QStringLiteral("周会#1"));
  picker->meetingNameTextField->setText(QString(40, QChar(u'会')));
  // Of the 40 characters the first 32 stay and 8 are cut.
  EXPECT_EQ(picker->meetingNameTextField->text(), QString(32, QChar(u'会')));
  // In a meeting: refused with the main window's message, the picker stays.
  orb::OrbModel::setIsInMeeting(true);
  picker->leftConfirmButtonClicked();
  drain();
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(meetingPort->created.empty());
  orb::OrbModel::setIsInMeeting(false);
  // Otherwise the name goes to the form and the list to the meeting.
  picker->meetingNameTextField->setText(QStringLiteral("周会"));
  ASSERT_TRUE(click(QStringLiteral("leftConfirmButton")));
  EXPECT_EQ(meetingForm->meetingName(), QStringLiteral("周会"));
  EXPECT_FALSE(window->isVisible());
  ASSERT_EQ(meetingPort->created.size(), 1u);
  // The created list has one entry although nobody was picked, so a group meeting does not need a
  // second person to be confirmed.
  EXPECT_EQ(meetingPort->created[0].size(), 1u);
}

// ---- mode 0: the room's creation

TEST_F(PickerUiTest, TheSelectionStaysUntilTheRoomExists) {
  picker->initSelectContactViewWithType(0, QStringLiteral("Alice的讨论组"),
                                        {Peer("bob@orb.test", "Bob", "0512200")}, false);
  OpenModal();
  ClearPosted();
  ASSERT_TRUE(click(QStringLiteral("leftConfirmButton")));
  // The window closes; the model keeps the two until the room is there.
  EXPECT_FALSE(window->isVisible());
  // Asked from the model and not from the shown snapshot, since the window is already closed and
  // the point is what the model keeps.
  EXPECT_EQ(picker->selectContactModel()->selectedContactArray().size(), 2u);
  // Another client's room changes nothing.
  PostRoomCreated(0, "Other room", "other@conference.orb.test");
  EXPECT_EQ(picker->selectContactModel()->selectedContactArray().size(), 2u);
  PostRoomCreated(0, "Alice的讨论组", "team@conference.orb.test");
  EXPECT_EQ(picker->selectContactModel()->selectedContactArray().size(), 0u);
  EXPECT_EQ(picker->selectedNumberLabel->text(), QStringLiteral("已选择（0/192）"));
  EXPECT_FALSE(picker->isWindowShowing());
}

TEST_F(PickerUiTest, AFailedRoomLeavesNothingForTheNextOpening) {
  picker->initSelectContactViewWithType(0, QStringLiteral("Alice的讨论组"),
                                        {Peer("bob@orb.test", "Bob", "0512200")}, false);
  OpenModal();
  ASSERT_TRUE(click(QStringLiteral("leftConfirmButton")));
  ASSERT_EQ(picker->selectContactModel()->selectedContactArray().size(), 2u);
  // The name matches the pending room but the error is not 0 and there is no room id. A failure
  // has to drop the selection just as a success does.
  PostRoomCreated(7, "Alice的讨论组", "");
  EXPECT_EQ(picker->selectContactModel()->selectedContactArray().size(), 0u);
  // The next opening starts from the user alone.
  orbui::showSelectContactForChatroom(0, nullptr, {});
  drain();
  ASSERT_TRUE(window->isVisible());
  // Had the failed attempt left its list behind, Bob would still be here and the count would be 2.
  ASSERT_EQ(SelectedCount(), 1u);
  EXPECT_EQ(EntryName(0), QStringLiteral("Alice"));
}

TEST_F(PickerUiTest, NoRoomBeyondTheRoomLimit) {
  const auto rooms = orbui::OrbViewController::shareInstance<orbui::ChatroomsViewController>()->chatroomsModel();
  ASSERT_TRUE(rooms);
  orb::ChatroomList many;
  // With 127 rooms in the shared rooms model a further one is refused at confirm, not when the
  // picker opens.
  for (int i = 0; i < 127; ++i) many.push_back(Room("r" + std::to_string(i) + "@conference.orb.test", "R"));
  rooms->setChatroomsArray(many);
  drain();
  picker->initSelectContactViewWithType(0, QStringLiteral("Alice的讨论组"),
                                        {Peer("bob@orb.test", "Bob", "0512200")}, false);
  OpenModal();
  ClearPosted();
  ASSERT_TRUE(click(QStringLiteral("leftConfirmButton")));
  EXPECT_TRUE(window->isVisible());
  // Nothing is lost by the refusal: the window and both entries stay, so the user can go on from
  // there.
  EXPECT_EQ(SelectedCount(), 2u);
  // This message goes to the separate message window and not to the picker's own box.
  EXPECT_EQ(orbui::OrbMacWindowController::shareInstance<orbui::NDShowMessageWindowController>()->messageText(),
            QStringLiteral("讨论组数量已达上限"));
  // The rooms model belongs to a shared controller, so the list is emptied to keep later tests
  // from meeting the limit.
  rooms->setChatroomsArray({});
  drain();
}

}  // namespace pickeruiwindow_test
