// The participant panel's commands on the real meeting window and model:
// the chair's microphone on a row, the menu's geometry and items (hand-over
// with the recording alert, removal, select-to-view, collaboration), mute
// all, watermark, the chair request, calling invitees one by one and all
// together, the invitees' status step, and a participant's row click. The
// requests are read as the bus messages sent.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "mtmsg/msgnames.h"
#include "panel_member_fixture.h"

namespace orbuitest {

// Helpers shared by the command tests: build a chair's meeting, reach a row's buttons the way the
// pointer does, and search the bus messages posted since the last ClearPosted(). A command is
// checked by what it sends; the conference's answer is then played by changing the model and
// refreshing.
class PanelMemberCommandsTest : public PanelMemberFixture {
 protected:
  // The chair's panel with terminals 3, 4 and 5.
  void ShowChairPanel(int recordType = 0) {
    // Role and record type are set before the panel is shown, so it comes up as the chair's. The
    // own terminal takes row 0, which puts terminals 3, 4 and 5 on rows 1, 2 and 3.
    Detail().setIsManager(true);
    Detail().setRecordType(recordType);
    PutMembers({{3, "terminal 3", "terminal3", "t3"},
                {4, "terminal 4", "terminal4", "t4"},
                {5, "terminal 5", "terminal5", "t5"}});
    ShowPanel();
    Refresh();
    // Comes last, so that messages posted while the panel was being built are not mistaken for
    // those of the command under test.
    ClearPosted();
  }
  // The pointer over the row: the chair's highlight and row buttons.
  void Hover(int row, int x = 60) { Panel()->mouseMovedAt(RowPoint(row, x)); }
  // The row's 更多 button appears with the pointer on the row, so the hover must come first. The
  // ASSERTs end this helper alone, and a calling test goes on after a failure here.
  void OpenMenuOn(int row) {
    Hover(row);
    ASSERT_EQ(Panel()->selectRow, row);
    ASSERT_NE(Cell(row), nullptr);
    ASSERT_FALSE(Cell(row)->moreButton->isHidden());
    Cell(row)->moreButton->click();
    ASSERT_FALSE(Panel()->moreView->isHidden());
  }
  // Matches a part of the message name, so a short word such as "StopRecord" is enough. It looks
  // at the messages since the last ClearPosted(); clear first when an earlier command could have
  // posted the same name.
  bool Posted(std::string_view part) {
    const std::vector<std::string> names = PostedNames();
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string& n) { return n.find(part) != std::string::npos; });
  }
  // Returns the first row with that name, or -1 when there is none. Tests look rows up by name so
  // that they do not depend on the order of the list.
  int RowOf(const QString& name) {
    for (int row = 0; row < Rows(); ++row) {
      if (NameAt(row) == name) return row;
    }
    return -1;
  }
};

TEST_F(PanelMemberCommandsTest, TheRowsMicrophoneMutesTheTerminal) {
  ShowChairPanel();
  const int row = RowOf(QStringLiteral("terminal 3"));
  ASSERT_GE(row, 0);
  Hover(row);
  ASSERT_FALSE(Cell(row)->microphoneButton->isHidden());
  EXPECT_EQ(Cell(row)->microphoneButton->accessibleName(), QStringLiteral("静音"));
  EXPECT_EQ(Cell(row)->moreButton->accessibleName(), QStringLiteral("更多"));
  Cell(row)->microphoneButton->click();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_MakeTerMute_Cmd,
                           {{"mt.TMtId", "mcu_id: 192 ter_id: 3"}, {"mt.TBOOL32", "value: true"}}));
  // The row shows muted after the conference's report (the next refresh).
  {
    // The member array is shared under this mutex, so the change is made with the lock held. The
    // braces release it before Refresh(), which must be able to read the same array.
    std::lock_guard<std::mutex> guard(model->meetingMemberCondition_);
    model->meetingMemberArray_[static_cast<size_t>(row)]->setIsMute(true);
  }
  Refresh();
  EXPECT_EQ(ImageOf(Cell(row)->microphoneImageView), QStringLiteral("深色-麦克风关闭-与会方列表"));
  // An unchecked microphone button means muted. The same button therefore asks for the opposite
  // now: the first click sent true (mute), this one sends false.
  EXPECT_FALSE(Cell(row)->microphoneButton->isChecked());
  Cell(row)->microphoneButton->click();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_MakeTerMute_Cmd,
                           {{"mt.TMtId", "mcu_id: 192 ter_id: 3"}, {"mt.TBOOL32", "value: false"}}));
}

TEST_F(PanelMemberCommandsTest, WithoutMicrophoneTheOwnRowStaysMuted) {
  // The device list is emptied before the panel is built, so the own row starts out as one without
  // a microphone.
  rtcDevices.inputs.clear();
  ShowChairPanel();
  Hover(0);
  ASSERT_NE(Cell(0), nullptr);
  EXPECT_TRUE(Cell(0)->moreButton->isHidden());  // no menu on the own row
  EXPECT_FALSE(Cell(0)->microphoneButton->isChecked());
  Cell(0)->microphoneButton->click();
  // The click must not leave the button checked: with no input device the row would claim an open
  // microphone. Nothing is posted either, since the request would have no effect to wait for.
  EXPECT_FALSE(Cell(0)->microphoneButton->isChecked());
  EXPECT_EQ(ImageOf(Cell(0)->microphoneImageView), QStringLiteral("深色-麦克风关闭-与会方列表"));
  EXPECT_TRUE(PostedNames().empty());
}

TEST_F(PanelMemberCommandsTest, TheMenusGeometry) {
  ShowChairPanel();
  // Rows near the panel's bottom open the menu upwards (reversed).
  Panel()->resize(300, 360);
  // The new size has to reach the table before any row position is read. At a height of 360, row 3
  // lies close enough to the bottom to make the menu turn over.
  drain();
  struct Case {
    int row;
    bool dataMeeting;
  };
  for (const Case c : {Case{1, false}, Case{3, false}, Case{1, true}, Case{3, true}}) {
    SCOPED_TRACE(testing::Message() << "row " << c.row << " dcs " << c.dataMeeting);
    Detail().setIsDataMeetingJoined(c.dataMeeting);
    OpenMenuOn(c.row);
    const QRect r = Panel()->meetingMemberTableview->rectOfRow(c.row);
    // y is the space between the row's lower edge and the panel's bottom. QRect's bottom is the
    // last pixel inside the row, hence the extra 1: in a panel 360 high, a row ending at pixel 239
    // has 360 - 239 - 1 = 120 below it.
    const int y =
        Panel()->height() - Panel()->meetingMemberTableview->viewport()->mapTo(Panel(), r.bottomLeft()).y() - 1;
    if (c.dataMeeting) {
      // The collaboration item makes the menu 168 high instead of 133. With its bottom at y - 152
      // its top is at y + 16, slightly above the row's lower edge, so the menu still hangs from
      // the button.
      EXPECT_EQ(Panel()->moreViewHeightConstraint, 168);
      EXPECT_EQ(Panel()->moreViewBottomConstraint, y - 152);
      EXPECT_EQ(Panel()->dcsOperationBackgroundViewHeightConstraint, 30);
      EXPECT_FALSE(Panel()->dcsOperationButton->isHidden());
      EXPECT_EQ(Panel()->dcsOperationButton->text(), QStringLiteral("开启协作"));
      EXPECT_EQ(ImageOf(Panel()->moreViewBackgroundImageView), QStringLiteral("下拉框-更多-与会方列表"));
    } else if (y < 119) {
      EXPECT_EQ(Panel()->moreViewHeightConstraint, 133);
      // Below 119 a hanging menu would need a negative bottom. It is placed above instead: with y
      // = 60 its bottom is at 93 and its top at 93 + 133 = 226, and the background image is the
      // reversed one.
      EXPECT_EQ(Panel()->moreViewBottomConstraint, y + 33);
      EXPECT_EQ(ImageOf(Panel()->moreViewBackgroundImageView), QStringLiteral("下拉框反方向-更多-与会方列表"));
      EXPECT_TRUE(Panel()->dcsOperationButton->isHidden());
    } else {
      EXPECT_EQ(Panel()->moreViewHeightConstraint, 133);
      // The usual case, hanging from the row: with y = 150 the bottom is at 31 and the top at 31 +
      // 133 = 164. At exactly y = 119 the bottom is 0, so the menu just fits.
      EXPECT_EQ(Panel()->moreViewBottomConstraint, y - 119);
      EXPECT_EQ(ImageOf(Panel()->moreViewBackgroundImageView), QStringLiteral("下拉框-更多-与会方列表"));
    }
    // The menu's frame follows the constraints.
    EXPECT_EQ(Panel()->moreView->geometry().bottom() + 1, Panel()->height() - Panel()->moreViewBottomConstraint);
    // A second press closes it.
    Cell(c.row)->moreButton->click();
    EXPECT_TRUE(Panel()->moreView->isHidden());
  }
  // Both sides of the boundary were seen.
  const auto yOf = [&](int row) {
    const QRect r = Panel()->meetingMemberTableview->rectOfRow(row);
    return Panel()->height() - Panel()->meetingMemberTableview->viewport()->mapTo(Panel(), r.bottomLeft()).y() - 1;
  };
  // Guards the test itself: if the row height changed so that rows 1 and 3 fell on the same side
  // of 119, one branch above would no longer be exercised and the loop would still pass.
  EXPECT_GE(yOf(1), 119);
  EXPECT_LT(yOf(3), 119);
}

TEST_F(PanelMemberCommandsTest, HandOverWithTheRecordingAlert) {
  struct Case {
    int recordType;
    bool stop;
  };
  ShowChairPanel();
  // Without a recording (0) the confirmation comes at once. With type 1 or 2 the recording
  // question comes first, and either answer leads on to the same confirmation; the answer decides
  // just whether a stop request is sent.
  for (const Case c : {Case{0, false}, Case{1, true}, Case{1, false}, Case{2, true}, Case{2, false}}) {
    SCOPED_TRACE(testing::Message() << "record " << c.recordType << " stop " << c.stop);
    Detail().setRecordType(c.recordType);
    const int row = RowOf(QStringLiteral("terminal 4"));
    OpenMenuOn(row);
    Panel()->setManagerButton->click();
    EXPECT_TRUE(Panel()->moreView->isHidden());
    if (c.recordType != 0) {
      ASSERT_FALSE(Panel()->stopRecordAlertView->isHidden());
      // The two alerts follow one another. The confirmation must stay hidden until the recording
      // question has been answered.
      EXPECT_TRUE(Panel()->mangerMemberAlertView->isHidden());
      (c.stop ? Panel()->stopRecordButton : Panel()->dontStopRecordButton)->click();
      EXPECT_TRUE(Panel()->stopRecordAlertView->isHidden());
    }
    EXPECT_EQ(Posted("StopRecord"), c.stop);
    // Clears the stop request, so that what is found below was posted by the confirmation.
    ClearPosted();
    ASSERT_FALSE(Panel()->mangerMemberAlertView->isHidden());
    EXPECT_EQ(Panel()->confirmDeleteMemberLabel->text(),
              QStringLiteral("您将[terminal 4]指定管理方后，将无法再进行会议管理"));
    EXPECT_GT(Panel()->mangerMemberAlertViewHeightContraint, 120);
    Panel()->confirmButton->click();
    EXPECT_TRUE(Panel()->mangerMemberAlertView->isHidden());
    // Confirming posts two messages, the applicants' list setting and the transfer itself. The
    // success toast is expected right after them; no answer from the conference is played here.
    EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_SyncApplyerList_Cmd, {{"mt.TU32", "value: 1"}}));
    EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_ChairTransfer_Cmd, {{"mt.TMtId", "mcu_id: 192 ter_id: 4"}}));
    EXPECT_EQ(ToastText(), QStringLiteral("移交成功"));
  }
}

TEST_F(PanelMemberCommandsTest, HandOverToAMemberWhoLeftFails) {
  ShowChairPanel();
  const int row = RowOf(QStringLiteral("terminal 4"));
  OpenMenuOn(row);
  Panel()->setManagerButton->click();
  ASSERT_FALSE(Panel()->mangerMemberAlertView->isHidden());
  // Terminal 4 leaves meanwhile.
  PutMembers({{3, "terminal 3", "terminal3", "t3"}, {5, "terminal 5", "terminal5", "t5"}});
  // The list has changed in the model while the alert was open, and no Refresh() was made. The
  // member must be looked up again at the moment of confirming, because the one chosen earlier may
  // be gone.
  Panel()->confirmButton->click();
  EXPECT_EQ(ToastText(), QStringLiteral("terminal 4已退出会议，指定为管理方失败"));
  EXPECT_FALSE(Posted("ChairTransfer"));
}

TEST_F(PanelMemberCommandsTest, RemovalAskedThenSentOrCancelled) {
  ShowChairPanel();
  const int row = RowOf(QStringLiteral("terminal 5"));
  OpenMenuOn(row);
  Panel()->deleteTerminalButton->click();
  ASSERT_FALSE(Panel()->mangerMemberAlertView->isHidden());
  // Hand-over and removal share one alert and one confirm button. This flag tells which of the two
  // the button will carry out, so it has to be right before the click.
  EXPECT_TRUE(Panel()->isDeleteMember);
  EXPECT_EQ(Panel()->confirmDeleteMemberLabel->text(), QStringLiteral("您确定把[terminal 5]请出会议吗？"));
  Panel()->cancelButton->click();
  EXPECT_TRUE(Panel()->mangerMemberAlertView->isHidden());
  // Cancelling also forgets the chosen member, so a later confirmation cannot act on a stale
  // choice.
  EXPECT_EQ(Panel()->selectedMemberData, nullptr);
  EXPECT_TRUE(PostedNames().empty());
  OpenMenuOn(row);
  Panel()->deleteTerminalButton->click();
  Panel()->confirmButton->click();
  EXPECT_TRUE(Posted("DropConfTer") || Posted("DropTer"));
}

TEST_F(PanelMemberCommandsTest, AMenuCommandForARowBeyondTheListDoesNothing) {
  // The count passed stays (an audience meeting's total), so the menu stays
  // open while the list gets shorter.
  Detail().setIsbEnableAudience(true);
  // The total of 20 is the count passed to the list in this kind of meeting. It stays the same
  // when members leave, so the refresh sees no change in it and does not close the menu.
  Detail().setTotalMemberNum(20);
  ShowChairPanel();
  const int row = RowOf(QStringLiteral("terminal 5"));
  ASSERT_EQ(row, 3);
  OpenMenuOn(row);
  PutMembers({{3, "terminal 3", "terminal3", "t3"}});
  Refresh();
  ASSERT_FALSE(Panel()->moreView->isHidden());
  // The list now holds the own row and terminal 3, so the valid rows are 0 and 1 while selectRow
  // is still 3. The commands below must compare the row with the list before they use it.
  ASSERT_EQ(Panel()->selectRow, 3);
  Panel()->deleteTerminalButton->click();
  EXPECT_TRUE(Panel()->mangerMemberAlertView->isHidden());
  Panel()->setManagerButton->click();
  EXPECT_TRUE(Panel()->mangerMemberAlertView->isHidden());
  EXPECT_TRUE(Panel()->stopRecordAlertView->isHidden());
  // The handlers are called directly here, so the row check is exercised in the handler and does
  // not depend on which menu items are showing.
  Panel()->selectViewButtonClicked();
  EXPECT_EQ(ToastText(), QString());
  Detail().setIsDataMeetingJoined(true);
  Panel()->dcsOperationButtonClicked();
  Panel()->tableViewMicrophoneButtonClick(3, true);
  EXPECT_TRUE(PostedNames().empty());
}

TEST_F(PanelMemberCommandsTest, SelectToViewRefusals) {
  struct Case {
    bool force, publish, modeNone;
    QString chairMessage;
    QString participantMessage;
  };
  const QString kUnified = QStringLiteral("正在接受统一会控，您将无法选看画面");
  const QString kForced = QStringLiteral("会议开启强制广播，您将无法选看画面");
  const QString kViewed = QStringLiteral("已选看terminal 4");
  // The roles test the same conditions in a different order. For the chair a published layout with
  // a mode gives the unified message first, then forced broadcast. For a participant forced
  // broadcast comes first. So true, true, false gives kUnified to the chair and kForced to the
  // participant. A published layout whose mode is none does not count, so false, true, true lets
  // both view.
  const Case cases[] = {
      {true, true, false, kUnified, kForced}, {true, false, false, kForced, kForced},
      {true, true, true, kForced, kForced},   {false, true, false, kUnified, kUnified},
      {false, true, true, kViewed, kViewed},  {false, false, false, kViewed, kViewed},
  };
  ShowChairPanel();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chairMessage.toStdString() + " / " + c.participantMessage.toStdString());
    Detail().setIsForceBroadcast(c.force);
    Detail().setIsVmpPublish(c.publish);
    Detail().setIsVmpModeNone(c.modeNone);
    // The chair's menu item.
    Detail().setIsManager(true);
    Panel()->refreshMemberListWithIsManager(true);
    // Hides the toast of the previous step. Several cases expect the same text, and one left
    // showing would pass for a new one.
    Toast()->hide();
    const int row = RowOf(QStringLiteral("terminal 4"));
    OpenMenuOn(row);
    Panel()->selectViewButton->click();
    EXPECT_EQ(ToastText(), c.chairMessage);
    EXPECT_FALSE(Panel()->moreView->isHidden());  // the menu stays open
    // The chosen member is remembered even when the request is refused, so this value alone does
    // not mean that the picture was selected.
    EXPECT_EQ(Panel()->selectToViewMemberData->terminalId(), 4u);
    // A participant's click on the row.
    Toast()->hide();
    Detail().setIsManager(false);
    Panel()->refreshMemberListWithIsManager(false);
    // The row is accepted in the refused cases too; the refusal shows in the toast and not in the
    // return value.
    EXPECT_TRUE(Panel()->tableViewShouldSelectRow(row));
    EXPECT_EQ(ToastText(), c.participantMessage);
  }
}

TEST_F(PanelMemberCommandsTest, AParticipantClickingTheOwnRowGetsNothing) {
  PutMembers({{3, "terminal 3", "terminal3", "t3"}});
  ShowPanel();
  Toast()->hide();
  ASSERT_EQ(NameAt(0), QStringLiteral("me"));
  const QPoint p = Panel()->meetingMemberTableview->rectOfRow(0).center();
  QMouseEvent press(QEvent::MouseButtonPress, p, Panel()->meetingMemberTableview->viewport()->mapToGlobal(p),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, p, Panel()->meetingMemberTableview->viewport()->mapToGlobal(p),
                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  // Sends a real press and release to the viewport, the widget that receives a table's mouse
  // events, so the way from the click to the panel's row handler is covered as well.
  QApplication::sendEvent(Panel()->meetingMemberTableview->viewport(), &press);
  QApplication::sendEvent(Panel()->meetingMemberTableview->viewport(), &release);
  EXPECT_EQ(ToastText(), QString());
  // A viewer's and the chair's clicks do nothing either.
  Panel()->tableViewShouldSelectRow(1);
  // Row 1 is another terminal and does give a message. This shows that the silence above came from
  // the own row and not from a panel that ignores rows.
  EXPECT_EQ(ToastText(), QStringLiteral("已选看terminal 3"));
}

TEST_F(PanelMemberCommandsTest, CollaborationOnAndOff) {
  Detail().setIsDataMeetingJoined(true);
  ShowChairPanel();
  const int row = RowOf(QStringLiteral("terminal 3"));
  OpenMenuOn(row);
  EXPECT_EQ(Panel()->dcsOperationButton->text(), QStringLiteral("开启协作"));
  Panel()->dcsOperationButton->click();
  EXPECT_TRUE(Panel()->moreView->isHidden());
  EXPECT_FALSE(PostedNames().empty());
  ClearPosted();
  {
    // Plays the conference's report that terminal 3 now collaborates. The menu reads this when it
    // opens, so opening it again is enough to change the item's text, without a Refresh().
    std::lock_guard<std::mutex> guard(model->meetingMemberCondition_);
    model->meetingMemberArray_[static_cast<size_t>(row)]->setIsDcsOper(true);
  }
  OpenMenuOn(row);
  EXPECT_EQ(Panel()->dcsOperationButton->text(), QStringLiteral("关闭协作"));
  Panel()->dcsOperationButton->click();
  EXPECT_FALSE(PostedNames().empty());
}

TEST_F(PanelMemberCommandsTest, MuteAllWatermarkAndTheChairRequest) {
  ShowChairPanel();
  Panel()->setAllMuteButton->click();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_SetConfDumb_Cmd, {{"mt.TBOOL32", "value: true"}}));
  Detail().setIsAllMute(true);
  // The click just posts the request. The text and the toast change when the new state is
  // reported, which is played here by setting the model and calling the method that shows it.
  Panel()->showIsAllMuteState(true);
  EXPECT_EQ(Panel()->setAllMuteButton->text(), QStringLiteral("取消全场静音"));
  EXPECT_EQ(ToastText(), QStringLiteral("全场静音已开启"));
  Panel()->setAllMuteButton->click();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_SetConfDumb_Cmd, {{"mt.TBOOL32", "value: false"}}));
  Panel()->showIsAllMuteState(false);
  EXPECT_EQ(Panel()->setAllMuteButton->text(), QStringLiteral("全场静音"));
  EXPECT_EQ(ToastText(), QStringLiteral("全场静音已关闭"));
  // Checked is the button's resting state, with mute-all off. It is unchecked by hand first, so
  // that resetAllMuteState() has something to put right.
  Panel()->setAllMuteButton->setChecked(false);
  Panel()->resetAllMuteState();
  EXPECT_TRUE(Panel()->setAllMuteButton->isChecked());
  EXPECT_EQ(Panel()->setAllMuteButton->text(), QStringLiteral("全场静音"));

  EXPECT_EQ(Panel()->waterMarkButton->text(), QStringLiteral("开启视频水印"));
  ClearPosted();
  Panel()->waterMarkButton->click();
  EXPECT_TRUE(Panel()->isShowWaterMarkButton);
  EXPECT_FALSE(PostedNames().empty());
  Detail().setIsWaterMarkOn(true);
  // The button's text follows the model's record when this is called. The click before it sent a
  // request and did not change the text by itself.
  Panel()->isShowingWaterMark();
  EXPECT_EQ(Panel()->waterMarkButton->text(), QStringLiteral("关闭视频水印"));

  // A participant asks for the chair: the button waits for the window.
  Detail().setIsManager(false);
  Panel()->refreshMemberListWithIsManager(false);
  ASSERT_FALSE(Panel()->applyManagerButton->isHidden());
  // Losing the chair also resets the watermark flag, so it is not carried over to a participant
  // who has no such command.
  EXPECT_FALSE(Panel()->isShowWaterMarkButton);
  ClearPosted();
  Panel()->applyManagerButton->click();
  // The button is disabled with the request, so repeated clicks cannot send it again. It does not
  // come back by itself: setApplyManagerButtonIsEnable(true) has to be called.
  EXPECT_FALSE(Panel()->applyManagerButton->isEnabled());
  EXPECT_TRUE(Posted("ApplyChair"));
  EXPECT_EQ(ToastText(), QStringLiteral("您正在申请管理权"));
  Panel()->setApplyManagerButtonIsEnable(true);
  EXPECT_TRUE(Panel()->applyManagerButton->isEnabled());
}

TEST_F(PanelMemberCommandsTest, CallOneThenTheStatusSteps) {
  PutInvitees({{"王五", "1110090"}, {"赵六", "1110091"}});
  ShowChairPanel();
  Panel()->notMeetingMemberButton->click();
  // The second tab lists the invitees and not the terminals, so Rows() and Cell() now speak of
  // those two, in the order they were put in.
  ASSERT_EQ(Rows(), 2);
  Cell(1)->callMemberButton->click();
  EXPECT_TRUE(Posted("InviteTer") || Posted("Invite"));
  ASSERT_NE(Cell(1), nullptr);
  EXPECT_EQ(Cell(1)->callMemberStatusLabel->text(), QStringLiteral("呼叫中"));
  EXPECT_TRUE(Invitees()[1]->isCallingTimer());
  // The window's status step after a failure without an address.
  Panel()->updateNotMeetingMemberStatus();
  // The steps are checked on either side of their limits. At 4999 ms the row still says 呼叫中, at
  // 5000 it turns to 已拒绝, and another 5000 ms later the label goes and the call button is back for
  // a new try.
  advance(4999);
  drain();
  EXPECT_EQ(Cell(1)->callMemberStatusLabel->text(), QStringLiteral("呼叫中"));
  advance(1);
  drain();
  EXPECT_EQ(Cell(1)->callMemberStatusLabel->text(), QStringLiteral("已拒绝"));
  advance(5000);
  drain();
  EXPECT_TRUE(Cell(1)->callMemberStatusLabel->isHidden());
  EXPECT_FALSE(Cell(1)->callMemberButton->isHidden());
}

TEST_F(PanelMemberCommandsTest, CallAllPausesThreeSeconds) {
  PutInvitees({{"王五", "1110090"}, {"赵六", "1110091"}});
  ShowChairPanel();
  Panel()->notMeetingMemberButton->click();
  ASSERT_FALSE(Panel()->callAllMemberButton->isHidden());
  Panel()->callAllMemberButton->click();
  EXPECT_FALSE(Panel()->callAllMemberButton->isEnabled());
  const size_t firstRound = PostedNames().size();
  // At least one request for each of the two invitees. The exact number is left open.
  EXPECT_GE(firstRound, 2u);
  ClearPosted();
  // A second press within the 3 seconds does nothing.
  Panel()->callAllMemberButton->click();
  // Qt ignores click() on a disabled button, so the click alone would not reach the handler.
  // Calling it directly shows that the handler has a guard of its own for the pause.
  Panel()->callAllMemberButtonClicked();
  EXPECT_TRUE(PostedNames().empty());
  advance(2999);
  drain();
  EXPECT_FALSE(Panel()->callAllMemberButton->isEnabled());
  advance(1);
  drain();
  EXPECT_TRUE(Panel()->callAllMemberButton->isEnabled());
  // The end of the pause frees the button and nothing else: the row called three seconds ago still
  // shows 呼叫中.
  EXPECT_EQ(Cell(0)->callMemberStatusLabel->text(), QStringLiteral("呼叫中"));
}

TEST_F(PanelMemberCommandsTest, InviteAsksTheWindow) {
  ShowChairPanel();
  Panel()->inviteButton->click();
  drain();
  // The flag belongs to the window and not to this panel: the panel passes the wish on, and the
  // window opens the invitation view. The drain comes first so that queued work is done before the
  // check.
  EXPECT_TRUE(view->isInviteMemberViewShow);
}

}  // namespace orbuitest
