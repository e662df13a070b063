// The details pane: what a user, a department, a domain, a group, a chat
// room and the my-groups summary show, the presence table, the department
// name read from the store, the rows that collapse, the hover images.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPushButton>
#include <QTest>

#include <string>
#include <vector>

#include "geometry_faults.h"
#include "contactinfo_fixture.h"

namespace contactinfo_view_test {

using orbui::ContactInfoViewController;

// Each test hands a record to the pane through its public entry points and then reads the pane's
// own widgets and fields, mostly without showing it on screen. The base fixture gives every test a
// fresh pane, but the meeting flag and the room model are shared by the whole process, so a test
// sets what it needs and the base's TearDown sets it back.
class ContactInfoViewTest : public contactinfotest::ContactInfoGuiTest {
 protected:
  void ShowUser(const orb::OrganizationUserData& user) {
    pane->initContactInfoViewWithOrganizationData(UserEntry(user));
    // Queued work runs before the caller reads the labels. A test that needs a look-up still
    // pending must call the pane directly instead of going through this helper.
    drain();
  }
  // Which of the four views shows ("" none).
  std::string ShownView() const {
    std::vector<std::string> shown;
    // isHidden() reads the view's own hide flag. isVisible() would also be false for a child of a
    // pane that is not on screen, and would report no view at all.
    for (QWidget* view :
         {pane->userDomainView, pane->departmentInfoView, pane->contactInfoView, pane->chatroomInfoView}) {
      if (!view->isHidden()) shown.push_back(view->objectName().toStdString());
    }
    // Two views at once become a word that matches no object name, so a view left over from an
    // earlier entry fails the comparison instead of passing as the first one found.
    if (shown.size() > 1) return "several";
    return shown.empty() ? std::string() : shown[0];
  }
};

TEST_F(ContactInfoViewTest, TheOwnEntryHasNoButtonsAndOthersShowTheMeetingImage) {
  // The jid is the logged-in user's, which is what makes this the own entry. Its chat type is
  // still set to 1 although both buttons are hidden.
  ShowUser(Person(kLoginJid, "Alice"));
  EXPECT_EQ(ShownView(), "contactInfoView");
  EXPECT_TRUE(pane->callButton->isHidden());
  EXPECT_TRUE(pane->messageButton->isHidden());
  EXPECT_EQ(pane->chatType, 1);

  // The pane is the same one, so the buttons hidden for Alice have to come back.
  ShowUser(Person("bob@orb.test", "Bob"));
  EXPECT_FALSE(pane->callButton->isHidden());
  EXPECT_FALSE(pane->messageButton->isHidden());
  EXPECT_EQ(ContactInfoViewController::imageNameOf(pane->callButton), QStringLiteral("通讯录呼叫-normal"));

  // The flag is set before the next entry is shown, since the test checks the image as it stands
  // once that entry is displayed.
  orb::OrbModel::setIsInMeeting(true);
  ShowUser(Person("carol@orb.test", "Carol"));
  EXPECT_EQ(ContactInfoViewController::imageNameOf(pane->callButton), QStringLiteral("通讯录呼叫-disable"));
}

// The contact's page at the size the main window gives it (with and
// without the server banner): the user's own entry and another's, with a
// long name, nothing cut by an edge, nothing over a sibling.
TEST_F(ContactInfoViewTest, AtTheMainWindowsSizeThePageFitsWithNothingOverlapping) {
  // The pane has to be shown for its layout to give the children the positions that are measured
  // below.
  pane->show();
  int entry = 0;
  for (const auto& user : {Person(kLoginJid, "Alice"), Person("bob@orb.test", "Bob"),
                           Person("carol@orb.test", std::string(40, 'C'))}) {
    ShowUser(user);
    ++entry;
    // The two heights differ by 32. Both are tried for every entry, so a layout that fits just at
    // the taller size is caught.
    for (const QSize size : {QSize(650, 640), QSize(650, 608)}) {
      SCOPED_TRACE("entry " + std::to_string(entry) + " " + std::to_string(size.width()) + "x" +
                   std::to_string(size.height()));
      pane->resize(size);
      drain();
      // The faults are compared as text, so a failure prints what was found and not merely that
      // something was.
      EXPECT_EQ(geometryfaults::Lines(geometryfaults::Faults(pane)), "");
    }
  }
}

TEST_F(ContactInfoViewTest, ALongNameGetsTwoLinesAndAnEmptyNameShowsTheNumber) {
  // The limit is 248: up to and including it a name gets one line of 24, above it two lines, 48.
  // The width 248.5 guards the comparison itself, because cutting it to a whole number first would
  // give 248 and a height of 24.
  struct Case {
    double width;
    int height;
  } cases[] = {{249, 48}, {248.5, 48}, {248, 24}, {0, 24}};
  for (const Case& c : cases) {
    EXPECT_EQ(ContactInfoViewController::nameLabelHeightForWidth(c.width), c.height) << c.width;
  }
  // A name measured wider than 248 at 20 points, and a short one.
  QString longName;
  while (ContactInfoViewController::nameTextWidth(longName) <= 248) longName += QStringLiteral("长");
  // The loop above stops at the first length that measures over 248, so this is the shortest name
  // of its kind that needs the second line.
  ShowUser(Person("bob@orb.test", longName.toStdString()));
  EXPECT_EQ(pane->nameLabelHeightConstraint, 48);
  // The stored constraint and the real label height are checked separately: the first could change
  // without the layout following it.
  EXPECT_EQ(pane->nameLabel->height(), 48);
  // A short name after a long one on the same pane must bring the height back from 48 to 24.
  ShowUser(Person("bob@orb.test", "Bob"));
  EXPECT_EQ(pane->nameLabelHeightConstraint, 24);
  EXPECT_EQ(pane->nameLabel->text(), QStringLiteral("Bob"));

  auto noName = Person("dan@orb.test", "");
  noName.e164 = "05129999";
  ShowUser(noName);
  EXPECT_EQ(pane->nameLabel->text(), QStringLiteral("05129999"));
}

TEST_F(ContactInfoViewTest, EmptyRowsCollapseAndFilledRowsKeepTheirHeights) {
  auto full = Person("bob@orb.test", "Bob");
  full.extNum = "8001";
  full.phoneNo = "13800000000";
  full.email = "bob@orb.test";
  full.defaultField = "研发部";
  ShowUser(full);
  EXPECT_EQ(pane->telephoneViewHeightConstraint, 16);
  // The telephone row has a top margin of its own, checked beside its height because both have to
  // go when the row is empty.
  EXPECT_EQ(pane->telephoneViewTopConstraint, 20);
  EXPECT_EQ(pane->mobilephoneViewHeightConstraint, 32);
  EXPECT_EQ(pane->emailViewHeightConstraint, 32);
  EXPECT_EQ(pane->telephoneNumberLabel->text(), QStringLiteral("8001"));
  EXPECT_EQ(pane->mobilephoneNumberLabel->text(), QStringLiteral("13800000000"));
  EXPECT_EQ(pane->emailAddressLabel->text(), QStringLiteral("bob@orb.test"));
  EXPECT_EQ(pane->departmentNameLabel->text(), QStringLiteral("研发部"));
  EXPECT_FALSE(pane->telephoneView->isHidden());

  auto bare = Person("carol@orb.test", "Carol");
  bare.defaultField = "财务部";
  // Shown on the pane that still holds Bob's rows, so this also proves that old heights and texts
  // are taken away.
  ShowUser(bare);
  EXPECT_EQ(pane->telephoneViewHeightConstraint, 0);
  // With the height alone at 0, the margin of 20 would stay behind as a gap above the next row.
  EXPECT_EQ(pane->telephoneViewTopConstraint, 0);
  EXPECT_EQ(pane->mobilephoneViewHeightConstraint, 0);
  EXPECT_EQ(pane->emailViewHeightConstraint, 0);
  EXPECT_TRUE(pane->telephoneView->isHidden());
  EXPECT_TRUE(pane->mobilephoneView->isHidden());
  EXPECT_TRUE(pane->emailView->isHidden());
  // The label is emptied as well as hidden; otherwise "8001" would remain in it under Carol's
  // entry.
  EXPECT_EQ(pane->telephoneNumberLabel->text(), QString());
}

TEST_F(ContactInfoViewTest, AnEmptyDepartmentFieldIsReadFromTheStore) {
  // The stored record and the user below agree on both domain "d1" and department id 7, which is
  // how the name is found.
  StoreDepartments({Department("d1", 7, 0, "市场部", 1, 3)});
  auto user = Person("bob@orb.test", "Bob");
  user.departmentId = 7;
  user.userDomainNiid = "d1";
  ShowUser(user);
  // The name comes from a store read that answers later, so the test waits for the label to change
  // and does not rely on a single drain.
  EXPECT_TRUE(waitFor([this] { return pane->departmentNameLabel->text() == QStringLiteral("市场部"); }));

  // Nothing stored under that department: the label stays empty.
  auto unknown = Person("carol@orb.test", "Carol");
  // Id 99 has no stored record. The label still reads 市场部 from Bob, so it must be cleared even
  // though no answer brings a new name.
  unknown.departmentId = 99;
  ShowUser(unknown);
  drain();
  EXPECT_EQ(pane->departmentNameLabel->text(), QString());

  // A look-up answered after another user is shown does not overwrite it.
  pane->initContactInfoViewWithOrganizationData(UserEntry(user));
  // No drain runs between the two direct calls, so Bob's look-up is still open when Dan is shown.
  // Using ShowUser here would let it finish first, and the late answer would no longer be tested.
  auto named = Person("dan@orb.test", "Dan");
  named.defaultField = "法务部";
  pane->initContactInfoViewWithOrganizationData(UserEntry(named));
  drain();
  EXPECT_EQ(pane->departmentNameLabel->text(), QStringLiteral("法务部"));
}

TEST_F(ContactInfoViewTest, PresenceSetsTextColourButtonAndPortrait) {
  // Each row lists what the pane must show after the update to that state. The order of the rows
  // matters: state 1 keeps the text, colour and button left by 3, and state 7 keeps the text and
  // button left by 6. Moving either row changes its expected values.
  struct Case {
    uint64_t state;
    const char* text;
    QColor colour;
    bool callEnabled;
    const char* portrait;
  } cases[] = {
      {3, "会议中", QColor(30, 148, 218), false, "默认头像64-在线"},
      // 1 leaves text, colour and button as they were.
      {1, "会议中", QColor(30, 148, 218), false, "默认头像64-在线"},
      {2, "在线", QColor(45, 149, 25), true, "默认头像64-在线"},
      {4, "会议中", QColor(30, 148, 218), false, "默认头像64-在线"},
      {5, "在线", QColor(45, 149, 25), true, "默认头像64-在线"},
      {6, "离线", QColor(166, 166, 166), true, "默认头像64-离线"},
      // Above 6: grey, the rest unchanged.
      {7, "离线", QColor(166, 166, 166), true, "默认头像64-离线"},
  };
  // Starting from state 3 gives the rows below a known text, colour and disabled button to begin
  // from.
  ShowUser(Person("bob@orb.test", "Bob", 3));
  for (const Case& c : cases) {
    auto user = std::make_shared<orb::OrganizationUserData>(Person("bob@orb.test", "Bob", c.state));
    pane->updateOrganizationUserState(user);
    EXPECT_EQ(pane->stateLabel->text(), QString::fromUtf8(c.text)) << c.state;
    EXPECT_EQ(textColour(pane->stateLabel), c.colour) << c.state;
    EXPECT_EQ(pane->callButton->isEnabled(), c.callEnabled) << c.state;
    EXPECT_EQ(ContactInfoViewController::imageNameOf(pane->contactImageView), QString::fromUtf8(c.portrait)) << c.state;
    // The same pointer is expected, not an equal copy, and also for states 1 and 7, which leave
    // most of the display alone.
    EXPECT_EQ(pane->selectUserData, user);
  }
  // An own portrait: grey above 5, as it is otherwise.
  auto pictured = Person("bob@orb.test", "Bob", 6);
  // The portrait has to be real encoded image data for the pane to decode, so a small picture is
  // written as PNG into memory.
  const QByteArray png = [] {
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(QColor(200, 0, 0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return bytes;
  }();
  pictured.portrait64 = orb::Bytes(png.begin(), png.end());
  pane->updateOrganizationUserState(std::make_shared<orb::OrganizationUserData>(pictured));
  // A default portrait is told apart by its resource name. An own picture has none, so the pane
  // reports "grey" while it is greyed and an empty name once state 2 brings the colours back.
  EXPECT_EQ(ContactInfoViewController::imageNameOf(pane->contactImageView), QStringLiteral("grey"));
  pictured.state = 2;
  pane->updateOrganizationUserState(std::make_shared<orb::OrganizationUserData>(pictured));
  EXPECT_EQ(ContactInfoViewController::imageNameOf(pane->contactImageView), QString());
}

TEST_F(ContactInfoViewTest, NodesShowTheirCountsAndLeaveTheButtonsTarget) {
  // A user is shown first to set the chat type to 1; the check after the department proves that
  // showing a node leaves it alone.
  ShowUser(Person("bob@orb.test", "Bob"));
  auto department = Department("d1", 7, 0, "研发部", 1, 12);
  department.parentName = "总部/技术中心";
  pane->initContactInfoViewWithOrganizationData(DepartmentRow(department));
  EXPECT_EQ(ShownView(), "departmentInfoView");
  EXPECT_EQ(pane->departmentInfoTopLabel->text(), QStringLiteral("总部/技术中心"));
  EXPECT_EQ(pane->departmentInfoBottomLabel->text(), QStringLiteral("研发部"));
  EXPECT_EQ(pane->departmentUserCountLabel->text(), QStringLiteral("- 12人 -"));
  EXPECT_EQ(pane->chatType, 1);

  pane->initContactInfoViewWithOrganizationData(DomainRow(Domain("d1", "华东区", "", 1, 40)));
  EXPECT_EQ(ShownView(), "userDomainView");
  EXPECT_EQ(pane->userDomainNameLabel->text(), QStringLiteral("华东区"));
  EXPECT_EQ(pane->userDomainUserCountLabel->text(), QStringLiteral("- 40人 -"));

  // Domains and groups share one view, so the view's name cannot tell them apart. The changed name
  // and count, 40 to 5, show that the group replaced the domain.
  pane->initContactInfoViewWithOrganizationData(GroupRow(Group("g1", "项目组", "", 1, 5)));
  EXPECT_EQ(ShownView(), "userDomainView");
  EXPECT_EQ(pane->userDomainNameLabel->text(), QStringLiteral("项目组"));
  EXPECT_EQ(pane->userDomainUserCountLabel->text(), QStringLiteral("- 5人 -"));

  // Rooms and separators through this entry change nothing.
  pane->initContactInfoViewWithOrganizationData(orb::OrganizationData::marker());
  // The view is still the group's from the step before, not an empty pane.
  EXPECT_EQ(ShownView(), "userDomainView");
  pane->displayContactInfoIdleView();
  EXPECT_EQ(ShownView(), "");
}

TEST_F(ContactInfoViewTest, ARoomShowsItsMembersAndTheSummaryKeepsWhatTheButtonsActOn) {
  auto team = ChatRoom("team@conference.orb.test", "Team");
  auto other = ChatRoom("other@conference.orb.test", "Other");
  chatrooms()->setChatroomsArray({team, other});
  orb::ChatroomMembersDictionary members;
  // Members are keyed by room id and then by jid, so a room's count is the number of entries under
  // its id: two for this one.
  members[*team->roomId]["bob@orb.test"] = Member("bob@orb.test", *team->roomId);
  members[*team->roomId]["carol@orb.test"] = Member("carol@orb.test", *team->roomId);
  chatrooms()->setChatroomMembersDictionary(members);
  drain();

  pane->initContactInfoViewWithChatroomData(team, false);
  EXPECT_EQ(ShownView(), "chatroomInfoView");
  EXPECT_EQ(pane->chatType, 2);
  EXPECT_EQ(pane->chatroomNameLabel->text(), QStringLiteral("Team"));
  EXPECT_EQ(pane->chatroomUserCountLabel->text(), QStringLiteral("- 2人 -"));
  EXPECT_EQ(ContactInfoViewController::imageNameOf(pane->chatroomCallButton), QStringLiteral("通讯录呼叫-normal"));

  orb::OrbModel::setIsInMeeting(true);
  // A null room with the second argument true asks for the summary. Its count is of rooms (个),
  // here two, where a room's own count is of members (人).
  pane->initContactInfoViewWithChatroomData(nullptr, true);
  EXPECT_EQ(ShownView(), "userDomainView");
  EXPECT_EQ(pane->userDomainNameLabel->text(), QStringLiteral("我的群组"));
  EXPECT_EQ(pane->userDomainUserCountLabel->text(), QStringLiteral("- 2个 -"));
  EXPECT_EQ(pane->chatType, 2);
  // The summary passes no room, yet the previous one stays as the target of the buttons.
  EXPECT_EQ(pane->chatroomData, team);
  EXPECT_EQ(ContactInfoViewController::imageNameOf(pane->chatroomCallButton), QStringLiteral("通讯录呼叫-disable"));

  // A change of another room leaves the labels; of this one, they follow.
  pane->chatroomNameLabel->setText(QStringLiteral("unchanged"));
  pane->updateViewWhenChatroomInfoChange(*other->roomId);
  EXPECT_EQ(pane->chatroomNameLabel->text(), QStringLiteral("unchanged"));
  // The renamed room is a new object under the same id, and the pane is given just that id. To
  // show "Team 2" it has to take the room from the model and not from the object it was first
  // handed.
  auto renamed = ChatRoom(*team->roomId, "Team 2");
  chatrooms()->setChatroomsArray({renamed, other});
  // The local dictionary still holds Bob and Carol, so adding Dan and setting it again makes three
  // members.
  members[*team->roomId]["dan@orb.test"] = Member("dan@orb.test", *team->roomId);
  chatrooms()->setChatroomMembersDictionary(members);
  drain();
  pane->updateViewWhenChatroomInfoChange(*team->roomId);
  EXPECT_EQ(pane->chatroomNameLabel->text(), QStringLiteral("Team 2"));
  EXPECT_EQ(pane->chatroomUserCountLabel->text(), QStringLiteral("- 3人 -"));

  pane->clearContactInfoWhenLogout();
  EXPECT_EQ(ShownView(), "");
}

TEST_F(ContactInfoViewTest, HoverImagesFollowThePointerWhileNoMeetingRuns) {
  pane->resize(480, 600);
  pane->show();
  ShowUser(Person("bob@orb.test", "Bob"));
  // The button centres are mapped into pane coordinates next, which needs the buttons on screen
  // and laid out first.
  ASSERT_TRUE(waitFor([this] { return pane->callButton->isVisible(); }));
  const QPoint overCall = pane->callButton->mapTo(pane, pane->callButton->rect().center());
  const QPoint overMessage = pane->messageButton->mapTo(pane, pane->messageButton->rect().center());
  // The position is passed in directly, so the result does not depend on where the real pointer
  // is.
  pane->mouseMoved(overCall);
  EXPECT_EQ(ContactInfoViewController::imageNameOf(pane->callButton), QStringLiteral("通讯录呼叫-hover"));
  EXPECT_EQ(ContactInfoViewController::imageNameOf(pane->messageButton), QStringLiteral("通讯录发消息-normal"));
  // One move has to do two things: give the button that was left its normal image and the one
  // entered its hover image.
  pane->mouseMoved(overMessage);
  EXPECT_EQ(ContactInfoViewController::imageNameOf(pane->callButton), QStringLiteral("通讯录呼叫-normal"));
  EXPECT_EQ(ContactInfoViewController::imageNameOf(pane->messageButton), QStringLiteral("通讯录发消息-hover"));
  // In a meeting the call button keeps its image.
  orb::OrbModel::setIsInMeeting(true);
  // The entry is shown again so that the call button takes the meeting image before the pointer
  // reaches it.
  ShowUser(Person("bob@orb.test", "Bob"));
  pane->mouseMoved(overCall);
  EXPECT_EQ(ContactInfoViewController::imageNameOf(pane->callButton), QStringLiteral("通讯录呼叫-disable"));
  // A user in a meeting: the disabled button keeps its image too.
  orb::OrbModel::setIsInMeeting(false);
  ShowUser(Person("bob@orb.test", "Bob", 3));
  pane->mouseMoved(overCall);
  // The button is disabled by Bob's state 3, but its image stays "-normal": the "-disable" image
  // goes with the logged-in user's own meeting, not with the contact's.
  EXPECT_EQ(ContactInfoViewController::imageNameOf(pane->callButton), QStringLiteral("通讯录呼叫-normal"));
}

}  // namespace contactinfo_view_test
