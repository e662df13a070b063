// The scheduling form in create mode: the defaults and the near-now start,
// the duration drop-down, the calendar's checks, the brief, the password,
// the confirm checks and the booking with its answers (one booking per
// press).
#include <QApplication>
#include <QClipboard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>

#include "named_picture_checks.h"
#include "magform_fixture.h"
#include "meetinglist/creatagendameetingtimecell.h"
#include "meetinglist/creatagendameetingtimecontroller.h"
#include "meetinglist/meetingagendacalendarviewcontroller.h"

namespace magformtest {

using orbui::CreatAgendaMeetingTimeController;

// Adds two helpers that work the drop-downs through the form's own buttons, so a choice takes the
// path a user's clicks take. Both check that the mouse-down monitor exists while the drop-down is
// open and is gone once it has closed.
class MagFormCreateTest : public MagFormTest {
 protected:
  // The picker is one shared object that outlives an opening. Its parent widget tells the state:
  // createAgendaView while the drop-down is open, null once it is closed.
  CreatAgendaMeetingTimeController* Picker() {
    return OrbViewController::shareInstance<CreatAgendaMeetingTimeController>();
  }
  // The duration drop-down opened, the rows clicked, closed again by its
  // button.
  void ChooseDuration(int hourRow, int minuteRow) {
    // A failed ASSERT here leaves the helper but not the test that called it, so callers wrap the
    // call in ASSERT_NO_FATAL_FAILURE to stop there too.
    ASSERT_TRUE(click("chooseMeetingHourButton"));
    CreatAgendaMeetingTimeController* picker = Picker();
    ASSERT_EQ(picker->parentWidget(), form->createAgendaView);
    ASSERT_NE(form->mouseDownMonitor(), nullptr);
    // The hour is clicked before the minute, so a choice such as {0, 3} passes through 0:00 on its
    // way to 0:45 when the minute row stood at 0.
    for (auto [table, row] :
         {std::pair{picker->meetingHourTableView, hourRow}, std::pair{picker->meetingMinuteTableView, minuteRow}}) {
      // The row is scrolled into view first: visualItemRect gives viewport coordinates, and for a
      // row scrolled out of sight the click would land outside the viewport.
      table->scrollToItem(table->item(row, 0));
      drain();
      const QRect cell = table->visualItemRect(table->item(row, 0));
      QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
      drain();
    }
    ASSERT_TRUE(click("chooseMeetingHourButton"));
    EXPECT_EQ(picker->parentWidget(), nullptr);
    EXPECT_EQ(form->mouseDownMonitor(), nullptr);
  }
  // The calendar opened, a start chosen in it, closed by its button.
  void ChooseStart(const QString& start) {
    ASSERT_TRUE(click("chooseDateButton"));
    ASSERT_TRUE(form->chooseMeetingDateView->isVisible());
    ASSERT_NE(form->mouseDownMonitor(), nullptr);
    // The start is set straight on the shared calendar, so no day or time cell has to be found and
    // clicked. The button press that follows closes the drop-down, and callers look at the form's
    // verdict after that.
    OrbViewController::shareInstance<orbui::MeetingAgendaCalendarViewController>()->setCalendarViewWithTimeString(
        start, QString::fromLatin1(kMagFormDeadline));
    ASSERT_TRUE(click("chooseDateButton"));
    EXPECT_FALSE(form->chooseMeetingDateView->isVisible());
    EXPECT_EQ(form->mouseDownMonitor(), nullptr);
  }
};

TEST_F(MagFormCreateTest, OpensWithTheDefaults) {
  OpenCreate("2027-01-05 10:10:00");
  ASSERT_TRUE(FormUp());
  EXPECT_TRUE(master->getCreateMeetingViewIsShow());
  EXPECT_EQ(form->agendaTitleLabel->text(), QStringLiteral("预约会议"));
  EXPECT_EQ(form->confirmButton->text(), QStringLiteral("预约"));
  EXPECT_TRUE(form->confirmButton->isEnabled());
  EXPECT_EQ(form->meetingNameTextField->text(), QStringLiteral("Alice的会议"));
  EXPECT_EQ(Form()->subjectText(), "Alice的会议");
  // The clock reads 10:10, so the next quarter, 10:15, is five minutes ahead and is taken as it
  // is.
  EXPECT_EQ(Form()->startShortTimeText(), "2027-01-05 10:15:00");
  EXPECT_EQ(Form()->dayText(), "2027-01-05 10:15:00");
  // The label drops the leading zeros of month and day, which the model's text keeps, and puts two
  // spaces around the weekday.
  EXPECT_EQ(form->chooseMeetingDateLabel->text(), QStringLiteral("2027-1-5  星期二  10:15"));
  EXPECT_EQ(form->chooseMeetingHourLabel->text(), QStringLiteral("4小时"));
  EXPECT_EQ(form->addMeetingMemberButton->text(), QStringLiteral("添加 (1)"));
  EXPECT_FALSE(form->passwordSwitchButton->isChecked());
  EXPECT_FALSE(form->passwordInputView->isVisible());
  EXPECT_FALSE(form->meetingRoomAddressView->isVisible());
  EXPECT_FALSE(form->briefNumberCountLabel->isVisible());
  // These three are the resting heights for an empty brief. The brief test expects the same values
  // again after the text is cleared, so a change here has to be made there as well.
  EXPECT_EQ(form->meetingBriefViewHeightConstraint, 28);
  EXPECT_EQ(form->agendaScrollViewContentHeightConstraint, 370);
  EXPECT_EQ(form->briefScrollViewContentHeightConstraint, 20);
  EXPECT_EQ(form->closeViewButton->accessibleName(), QStringLiteral("关闭"));
  // The secure field shows no text to assistive technology.
  EXPECT_EQ(form->passwordSecureTextField->echoMode(), QLineEdit::Password);
  EXPECT_EQ(form->meetingRoomAddressTextField->text(), QString());
}

// The start is rounded up to a quarter of an hour, and moves one quarter further when that quarter
// is too close to now.
TEST_F(MagFormCreateTest, TheStartIsTheNextQuarterMovedOnNearNow) {
  struct Case {
    const char* now;
    const char* start;
    const char* label;
  };
  // The cases fence in the limit: at 10:11:59 the quarter is 3 min 1 s away and 10:15 stays, at
  // 10:12:30 it is 2 min 30 s away and the start becomes 10:30. At 23:44 the quarter 23:45 is a
  // minute away, so the start moves on to midnight and the date and weekday change with it.
  const Case cases[] = {
      {"2027-01-05 10:10:00", "2027-01-05 10:15:00", "2027-1-5  星期二  10:15"},
      {"2027-01-05 10:12:30", "2027-01-05 10:30:00", "2027-1-5  星期二  10:30"},
      {"2027-01-05 10:00:20", "2027-01-05 10:15:00", "2027-1-5  星期二  10:15"},
      {"2027-01-05 10:11:59", "2027-01-05 10:15:00", "2027-1-5  星期二  10:15"},
      {"2027-01-05 23:44:00", "2027-01-06 00:00:00", "2027-1-6  星期三  0:00"},
      {"2027-01-05 23:50:00", "2027-01-06 00:00:00", "2027-1-6  星期三  0:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.now);
    OpenCreate(c.now);
    EXPECT_EQ(Form()->startShortTimeText(), c.start);
    EXPECT_EQ(Form()->dayText(), c.start);
    EXPECT_EQ(form->chooseMeetingDateLabel->text(), QString::fromUtf8(c.label));
    // Closing drops this opening's model, so the next case computes its start from its own clock.
    form->closeViewButtonClicked();
    drain();
  }
  // The next day's start is accepted: the booking goes out.
  OpenCreate("2027-01-05 23:44:00");
  ASSERT_TRUE(click("confirmButton"));
  const std::optional<mt::TMTBookConference> booking = TakeBooking();
  ASSERT_TRUE(booking.has_value());
  // Only the first 19 characters, date and time to the second, are compared; whatever follows them
  // in the field is left open.
  EXPECT_EQ(booking->starttime().substr(0, 19), "2027-01-06T00:00:00");
  EXPECT_EQ(booking->name(), "Alice的会议");
  // The duration is sent in minutes: the default of 4 hours gives 4 * 60 = 240.
  EXPECT_EQ(booking->duration(), 240u);
  EXPECT_EQ(TakeToast(), QString());
}

TEST_F(MagFormCreateTest, WithoutTheBookingRightTheFormStaysUninitialised) {
  SetBookingAllowed(false);
  // Holding the pointer keeps the old model alive, so a new model could not turn up at the same
  // address and pass for the old one.
  const std::shared_ptr<orb::CreateAgendaModel> before = form->ownCreateAgendaModel();
  OpenCreate("2027-01-05 10:10:00");
  EXPECT_EQ(form->ownCreateAgendaModel(), before);
  // Type 0 is also what the form shows after a successful booking has dropped its model, so it
  // stands for a form with no opening in it.
  EXPECT_EQ(form->ownCreateAgendaModel()->createAgendaType(), 0);
  EXPECT_EQ(Form()->subjectText(), "");
}

TEST_F(MagFormCreateTest, TheDurationDropDown) {
  OpenCreate("2027-01-05 10:10:00");
  // Opened on the model's duration: 04 and 00.
  ASSERT_TRUE(click("chooseMeetingHourButton"));
  CreatAgendaMeetingTimeController* picker = Picker();
  // The hour row's index is the hour itself. Minute rows go in quarters, so row 2 is 30 minutes
  // and row 3 is 45.
  EXPECT_EQ(picker->selectHourRow, 4);
  EXPECT_EQ(picker->selectMinuteRow, 0);
  EXPECT_EQ(form->chooseMeetingHourButton->property("imageName").toString(), QStringLiteral("会议日程-添加成员-down"));
  EXPECT_EQ(form->chooseMeetingHourArrowImageView->property("imageName").toString(),
            QStringLiteral("会议日程-会议时长-down"));
  // A click outside closes it before the click lands.
  ASSERT_TRUE(click("meetingNameTextField"));
  EXPECT_EQ(picker->parentWidget(), nullptr);
  EXPECT_EQ(form->mouseDownMonitor(), nullptr);
  EXPECT_EQ(form->chooseMeetingHourButton->property("imageName").toString(),
            QStringLiteral("会议日程-添加成员-normal"));
  // Opening and closing without a choice leaves the duration as it was.
  EXPECT_EQ(form->chooseMeetingHourLabel->text(), QStringLiteral("4小时"));

  struct Case {
    int hourRow, minuteRow;
    const char* label;
    uint32_t hours, minutes;
    const char* toast;
  };
  // The order matters, as each case starts from the duration the one before it left. The refused
  // 0:00 comes first and so shows the default 4 hours kept; the last, 1:30, is the one booked at
  // the end of the test.
  const Case cases[] = {
      {0, 0, "4小时", 4, 0, "会议时长最小15分钟"},  // refused: the duration stays
      {0, 3, "45分钟", 0, 45, ""},
      {2, 0, "2小时", 2, 0, ""},
      {1, 2, "1小时 30分钟", 1, 30, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_NO_FATAL_FAILURE(ChooseDuration(c.hourRow, c.minuteRow));
    // For {0, 3} no toast may be left over, although the hour click alone made the choice 0:00,
    // which is refused when it is the final one.
    EXPECT_EQ(TakeToast(), QString::fromUtf8(c.toast));
    EXPECT_EQ(form->chooseMeetingHourLabel->text(), QString::fromUtf8(c.label));
    EXPECT_EQ(form->ownCreateAgendaModel()->selectHour(), c.hours);
    EXPECT_EQ(form->ownCreateAgendaModel()->selectMinute(), c.minutes);
  }
  // The arrow opens and closes it too.
  ASSERT_TRUE(click("chooseMeetingHourArrowImageView"));
  EXPECT_EQ(picker->parentWidget(), form->createAgendaView);
  ASSERT_TRUE(click("chooseMeetingHourArrowImageView"));
  EXPECT_EQ(picker->parentWidget(), nullptr);
  ASSERT_TRUE(click("confirmButton"));
  const std::optional<mt::TMTBookConference> booking = TakeBooking();
  ASSERT_TRUE(booking.has_value());
  // 1 hour 30 minutes goes out as 60 + 30 = 90.
  EXPECT_EQ(booking->duration(), 90u);
}

TEST_F(MagFormCreateTest, TheCalendarsChoiceIsCheckedWhenItCloses) {
  OpenCreate("2027-01-05 10:10:00");
  ASSERT_TRUE(click("chooseDateButton"));
  EXPECT_EQ(form->chooseDateButton->property("imageName").toString(), QStringLiteral("弹框面板输入框-中-hover"));
  EXPECT_TRUE(::orbuitest::named_picture_checks::DrawsItsNamedFrame(form->chooseDateButton));
  auto* calendar = OrbViewController::shareInstance<orbui::MeetingAgendaCalendarViewController>();
  EXPECT_EQ(calendar->parentWidget(), form->chooseMeetingDateView);
  EXPECT_EQ(calendar->geometry(), QRect(0, 0, 342, 292));
  EXPECT_TRUE(calendar->isVisible());
  // A click outside the drop-down closes it.
  ASSERT_TRUE(click("meetingNameTextField"));
  EXPECT_FALSE(form->chooseMeetingDateView->isVisible());
  EXPECT_EQ(form->mouseDownMonitor(), nullptr);
  EXPECT_EQ(form->chooseDateButton->property("imageName").toString(), QStringLiteral("弹框面板输入框-中-normal"));
  EXPECT_TRUE(::orbuitest::named_picture_checks::DrawsItsNamedFrame(form->chooseDateButton));
  // The calendar is shared, so closing has to take it out of this form's view and not just hide
  // the view around it.
  EXPECT_NE(calendar->parentWidget(), form->chooseMeetingDateView);
  // Throws away whatever toast the opening and closing above may have left, so the first case sees
  // only its own.
  TakeToast();

  struct Case {
    const char* chosen;
    const char* toast;
    const char* start;  // the start after the close
  };
  // The cases build on each other. Two refusals leave the default 10:15: 09:45 lies before the
  // clock's 10:10, and 1 February lies past the last bookable day. 31 January at 23:45 shows that
  // the last day itself is still allowed. The empty choice keeps 8 January from the case before
  // it.
  const Case cases[] = {
      {"2027-01-05 09:45:00", "开始时间早于当前时间，请重新选择", "2027-01-05 10:15:00"},
      {"2027-02-01 09:00:00", "当前可预约2027-01-31及之前的会议", "2027-01-05 10:15:00"},
      {"2027-01-31 23:45:00", "", "2027-01-31 23:45:00"},
      {"2027-01-08 14:30:00", "", "2027-01-08 14:30:00"},
      {"", "", "2027-01-08 14:30:00"},  // nothing readable chosen: the start stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    ASSERT_NO_FATAL_FAILURE(ChooseStart(QString::fromLatin1(c.chosen)));
    EXPECT_EQ(TakeToast(), QString::fromUtf8(c.toast));
    EXPECT_EQ(Form()->startShortTimeText(), c.start);
    EXPECT_EQ(Form()->dayText(), c.start);
  }
  EXPECT_EQ(form->chooseMeetingDateLabel->text(), QStringLiteral("2027-1-8  星期五  14:30"));
}

TEST_F(MagFormCreateTest, TheBriefKeeps500WithoutEmojiAndGrows) {
  OpenCreate("2027-01-05 10:10:00");
  QPlainTextEdit* brief = form->meetingBriefTextField;
  brief->setFocus();
  // Pasting brings 600 characters in one step. The text must be cut to the first 500, not refused
  // as a whole.
  QApplication::clipboard()->setText(QString(600, QLatin1Char('b')));
  brief->paste();
  drain();
  EXPECT_EQ(brief->toPlainText().size(), 500);
  // The letters are plain ASCII, so 500 characters are also 500 bytes and the two sizes can be
  // compared directly.
  EXPECT_EQ(Form()->briefText().size(), 500u);
  EXPECT_TRUE(form->briefNumberCountLabel->isVisible());
  EXPECT_EQ(form->briefNumberCountLabel->text(), QStringLiteral("500/500"));
  // A 501st typed character is refused too.
  QTest::keyClicks(brief, QStringLiteral("c"));
  drain();
  EXPECT_EQ(brief->toPlainText().size(), 500);

  // Emptied: the counter hides, the heights rest.
  brief->clear();
  drain();
  EXPECT_FALSE(form->briefNumberCountLabel->isVisible());
  EXPECT_EQ(Form()->briefText(), "");
  EXPECT_EQ(form->meetingBriefViewHeightConstraint, 28);
  EXPECT_EQ(form->agendaScrollViewContentHeightConstraint, 370);
  EXPECT_EQ(form->briefScrollViewContentHeightConstraint, 20);

  // Typed with an emoji: the emoji goes.
  brief->insertPlainText(QStringLiteral("议程"));
  // The emoji takes two UTF-16 units. Were it kept, the counter below would read 5/500 instead of
  // 3/500.
  brief->insertPlainText(QStringLiteral("😀"));
  QTest::keyClicks(brief, QStringLiteral("A"));
  drain();
  EXPECT_EQ(brief->toPlainText(), QStringLiteral("议程A"));
  EXPECT_EQ(Form()->briefText(), "议程A");
  EXPECT_EQ(form->briefNumberCountLabel->text(), QStringLiteral("3/500"));

  // Lines make it grow: below 160 the box follows, from 160 on it scrolls.
  QString text;
  // Line heights depend on the font, so the test adds lines until the form's own measure reaches
  // the height it wants instead of relying on a fixed number of lines.
  int lines = 0;
  while (form->briefTextHeight(text) < 65) text += QStringLiteral("第%1行\n").arg(++lines);
  text += QStringLiteral("末行");
  brief->setPlainText(text);
  drain();
  const int mid = form->briefTextHeight(text);
  // The two asserts make sure the text landed in the growing range. With a very tall font one line
  // could jump past it, and the sums below would not apply.
  ASSERT_GE(mid, 65);
  ASSERT_LT(mid, 160);
  // The box is the text height plus 8, as at rest, where 20 + 8 = 28. The page is the text height
  // plus 305, which at 65 gives 370, the resting height, so the page starts to grow from there
  // without a jump.
  EXPECT_EQ(form->meetingBriefViewHeightConstraint, mid + 8);
  EXPECT_EQ(form->agendaScrollViewContentHeightConstraint, mid + 305);
  EXPECT_EQ(form->briefScrollViewContentHeightConstraint, mid);
  while (form->briefTextHeight(text) < 200) text += QStringLiteral("\n更多");
  brief->setPlainText(text);
  // textCursor returns a copy, so the moved cursor has to be set back. After setPlainText the
  // cursor stands at the start, and the typed character would go there and not at the end.
  QTextCursor end = brief->textCursor();
  end.movePosition(QTextCursor::End);
  brief->setTextCursor(end);
  QTest::keyClicks(brief, QStringLiteral("!"));
  drain();
  // Measured again from the editor's text, because the typed character is now part of it.
  const int big = form->briefTextHeight(brief->toPlainText());
  // Past 160 the outer heights stop: 160 + 8 = 168 for the box and 160 + 305 = 465 for the page.
  // Only the inner content keeps the full text height.
  EXPECT_EQ(form->meetingBriefViewHeightConstraint, 168);
  EXPECT_EQ(form->agendaScrollViewContentHeightConstraint, 465);
  EXPECT_EQ(form->briefScrollViewContentHeightConstraint, big);
  const int visible = form->briefScrollView->viewport()->height();
  ASSERT_GT(big, visible);
  // Content height less visible height is the bottom scroll position, so the line being typed
  // stays in view.
  EXPECT_EQ(form->briefScrollView->verticalScrollBar()->value(), big - visible);
}

TEST_F(MagFormCreateTest, SubjectAndPasswordFilters) {
  OpenCreate("2027-01-05 10:10:00");
  // The default name is cleared first, since typing adds to what is already in the field.
  form->meetingNameTextField->clear();
  drain();
  ASSERT_TRUE(Type("meetingNameTextField", QStringLiteral("周会 A")));
  EXPECT_EQ(form->meetingNameTextField->text(), QStringLiteral("周会A"));
  EXPECT_EQ(Form()->subjectText(), "周会A");
  // 3 units are already there, so 29 of the 40 letters fit and the other 11 are dropped.
  ASSERT_TRUE(Type("meetingNameTextField", QString(40, QLatin1Char('x'))));
  EXPECT_EQ(form->meetingNameTextField->text().size(), 32);

  ASSERT_TRUE(click("passwordSwitchButton"));
  EXPECT_TRUE(form->passwordInputView->isVisible());
  EXPECT_TRUE(Form()->hasPassword());
  ASSERT_TRUE(Type("passwordSecureTextField", QStringLiteral("12ab34")));
  EXPECT_EQ(form->passwordSecureTextField->text(), QStringLiteral("1234"));
  // 4 digits and 13 more make 17; the limit of 16 drops the final 7.
  ASSERT_TRUE(Type("passwordSecureTextField", QStringLiteral("5678901234567")));
  EXPECT_EQ(form->passwordSecureTextField->text(), QStringLiteral("1234567890123456"));  // the 17th dropped
  EXPECT_EQ(Form()->password().reveal(), "1234567890123456");
  // Shown in plain text: the text carries over.
  ASSERT_TRUE(click("passwordSecureTextButton"));
  EXPECT_TRUE(form->passwordTextField->isVisible());
  EXPECT_FALSE(form->passwordSecureTextField->isVisible());
  EXPECT_EQ(form->passwordTextField->text(), QStringLiteral("1234567890123456"));
  EXPECT_EQ(form->passwordSecureTextField->text(), QString());
  ASSERT_TRUE(click("passwordSecureTextButton"));
  EXPECT_TRUE(form->passwordSecureTextField->isVisible());
  EXPECT_EQ(form->passwordSecureTextField->text(), QStringLiteral("1234567890123456"));
  EXPECT_EQ(form->passwordTextField->text(), QString());  // the hidden field holds none
  ASSERT_TRUE(click("muteButton"));
  EXPECT_TRUE(Form()->isInitMute());
  ASSERT_TRUE(click("confirmButton"));
  std::optional<mt::TMTBookConference> booking = TakeBooking();
  ASSERT_TRUE(booking.has_value());
  // The limit counts UTF-16 units, not bytes: 3 + 29 = 32 units, though the name in UTF-8 is 7 +
  // 29 = 36 bytes.
  EXPECT_EQ(booking->name(), "周会A" + std::string(29, 'x'));  // 32 units
  EXPECT_EQ(booking->password(), "1234567890123456");
  EXPECT_TRUE(booking->initmute());
  // A failed answer ends the wait and leaves the form open, so the same opening can be booked a
  // second time below.
  AnswerBooking(24004);
  TakeToast();
  // Switched off: no password goes.
  ASSERT_TRUE(click("passwordSwitchButton"));
  EXPECT_FALSE(form->passwordInputView->isVisible());
  EXPECT_FALSE(Form()->hasPassword());
  // Switching off also empties the field, so the old password does not come back when the switch
  // is turned on again.
  EXPECT_EQ(form->passwordSecureTextField->text(), QString());
  ASSERT_TRUE(click("confirmButton"));
  booking = TakeBooking();
  ASSERT_TRUE(booking.has_value());
  EXPECT_EQ(booking->password(), "");
}

// In Qt, toggle() emits toggled but not clicked. A handler tied to clicked alone would change the
// switch's look and leave the form and its model behind.
TEST_F(MagFormCreateTest, SwitchesToggledByAssistiveTechnologyAct) {
  OpenCreate("2027-01-05 10:10:00");
  // The accessible toggle action toggles without a click.
  form->passwordSwitchButton->toggle();
  drain();
  EXPECT_TRUE(form->passwordInputView->isVisible());
  EXPECT_TRUE(Form()->hasPassword());
  form->muteButton->toggle();
  drain();
  EXPECT_TRUE(Form()->isInitMute());
  ASSERT_TRUE(Type("passwordSecureTextField", QStringLiteral("42")));
  form->passwordSecureTextButton->toggle();
  drain();
  EXPECT_TRUE(form->passwordTextField->isVisible());
  EXPECT_EQ(form->passwordTextField->text(), QStringLiteral("42"));
  form->passwordSwitchButton->toggle();
  form->muteButton->toggle();
  drain();
  EXPECT_FALSE(form->passwordInputView->isVisible());
  EXPECT_FALSE(Form()->hasPassword());
  EXPECT_FALSE(Form()->isInitMute());
}

// One opening goes through the refusals in turn. Each cause is put right before the next is set
// up, so that the toast can be traced to a single check.
TEST_F(MagFormCreateTest, ConfirmChecksSendNothing) {
  OpenCreate("2027-01-05 10:10:00");
  // The subject emptied.
  form->meetingNameTextField->clear();
  drain();
  ASSERT_TRUE(click("confirmButton"));
  EXPECT_EQ(TakeToast(), QStringLiteral("请输入会议名称"));
  EXPECT_EQ(CountPosted(ev::Ev_MT_BLL_RestCreateBookConference_Req), 0u);
  ASSERT_TRUE(Type("meetingNameTextField", QStringLiteral("周会")));
  // No network comes first.
  orb::NetworkStatesUtil::setReachabilityMonitor([] { return orb::Reachability::kNotReachable; });
  ASSERT_TRUE(click("confirmButton"));
  EXPECT_EQ(TakeToast(), QStringLiteral("网络异常，请检查网络设置。"));
  // The network is restored because its check comes ahead of the others and would hide them.
  orb::NetworkStatesUtil::setReachabilityMonitor([] { return orb::Reachability::kReachableViaWiFi; });
  // The main window's connecting banner.
  master->showConnectingView();
  drain();
  ASSERT_TRUE(click("confirmButton"));
  // The trailing space is part of the expected text.
  EXPECT_EQ(TakeToast(), QStringLiteral("正在连接服务器，请稍候再试 "));
  master->showDisconnectServerView(false, false);
  // The start passed while the form was open.
  LoginPlatform(MagFormStamp("2027-01-05 10:16:00"));
  ASSERT_TRUE(click("confirmButton"));
  EXPECT_EQ(TakeToast(), QStringLiteral("开始时间早于当前时间，请重新选择"));
  // The count covers the whole test: none of the refused presses posted a request.
  EXPECT_EQ(CountPosted(ev::Ev_MT_BLL_RestCreateBookConference_Req), 0u);
  EXPECT_TRUE(FormUp());
}

TEST_F(MagFormCreateTest, ADoublePressBooksOnceAndAFailureKeepsTheForm) {
  OpenCreate("2027-01-05 10:10:00");
  // The letter is added to the default name. Finding it again after a failure shows that the
  // user's input was kept.
  ASSERT_TRUE(Type("meetingNameTextField", QStringLiteral("B")));
  ASSERT_TRUE(click("confirmButton"));
  EXPECT_TRUE(form->isAwaitingAnswer());
  EXPECT_FALSE(form->confirmButton->isEnabled());
  // Neither a second press nor a change books again while the answer is out.
  form->confirmButtonClicked();
  // Changing a switch must not bring the confirm button back while the answer is still out.
  ASSERT_TRUE(click("muteButton"));
  EXPECT_FALSE(form->confirmButton->isEnabled());
  EXPECT_EQ(CountPosted(ev::Ev_MT_BLL_RestCreateBookConference_Req), 1u);
  struct Case {
    uint32_t errorId;
    const char* toast;
  };
  // Each round answers the booking that is out and then presses again, so a booking is always
  // waiting: the first round answers the press above the loop, and the last round's press is
  // answered after it.
  for (const Case& c : {Case{24004, "会议室已被占用"}, Case{21758, "预约失败，请稍候再试"}}) {
    SCOPED_TRACE(c.errorId);
    AnswerBooking(c.errorId);
    EXPECT_EQ(TakeToast(), QString::fromUtf8(c.toast));
    EXPECT_TRUE(FormUp());
    EXPECT_FALSE(form->isAwaitingAnswer());
    EXPECT_TRUE(form->confirmButton->isEnabled());
    EXPECT_EQ(form->meetingNameTextField->text(), QStringLiteral("Alice的会议B"));
    // Clears the earlier requests, so the count of 1 belongs to the next press alone.
    ClearPosted();
    ASSERT_TRUE(click("confirmButton"));
    EXPECT_EQ(CountPosted(ev::Ev_MT_BLL_RestCreateBookConference_Req), 1u);
  }
  // A failure without network says so.
  orb::NetworkStatesUtil::setReachabilityMonitor([] { return orb::Reachability::kNotReachable; });
  // The same error id gave another toast in the loop; without a network the network message takes
  // its place.
  AnswerBooking(24004);
  EXPECT_EQ(TakeToast(), QStringLiteral("网络异常，请检查网络设置。"));
  EXPECT_TRUE(FormUp());
}

TEST_F(MagFormCreateTest, ASuccessClosesTheFormAndReloadsTheList) {
  OpenCreate("2027-01-05 10:10:00");
  // Kept alive for the comparison below, so the form's new model cannot share its address.
  const std::shared_ptr<orb::CreateAgendaModel> opened = form->ownCreateAgendaModel();
  ASSERT_TRUE(click("confirmButton"));
  ASSERT_TRUE(TakeBooking().has_value());
  AnswerBooking(orbagendatest::kRestOk);
  EXPECT_EQ(TakeToast(), QStringLiteral("预约会议成功"));
  EXPECT_FALSE(FormUp());
  EXPECT_FALSE(master->getCreateMeetingViewIsShow());
  EXPECT_NE(form->ownCreateAgendaModel(), opened);  // dropped
  EXPECT_EQ(form->ownCreateAgendaModel()->createAgendaType(), 0);
  // The scheduled list asks anew (its deadline known: the list itself).
  EXPECT_GE(CountPosted(ev::Ev_MT_BLL_RestGetMeetingsList_Req), 1u);
}

TEST_F(MagFormCreateTest, CloseAndCancelDropTheOpening) {
  // Both buttons must end an opening alike, and the second round also shows that the form opens
  // again after the first.
  for (const char* button : {"closeViewButton", "cancelButton"}) {
    SCOPED_TRACE(button);
    OpenCreate("2027-01-05 10:10:00");
    const std::shared_ptr<orb::CreateAgendaModel> opened = form->ownCreateAgendaModel();
    ASSERT_TRUE(click(QString::fromLatin1(button)));
    EXPECT_FALSE(FormUp());
    EXPECT_NE(form->ownCreateAgendaModel(), opened);
  }
  EXPECT_EQ(CountPosted(ev::Ev_MT_BLL_RestCreateBookConference_Req), 0u);
}

TEST_F(MagFormCreateTest, TheCloseButtonFollowsThePointer) {
  OpenCreate("2027-01-05 10:10:00");
  // mouseMoved takes a point in createAgendaView's coordinates, so the button's centre is mapped
  // there. Calling it directly keeps the test free of the real pointer.
  const QPoint over = form->closeViewButton->mapTo(form->createAgendaView, form->closeViewButton->rect().center());
  form->mouseMoved(over);
  EXPECT_EQ(form->closeViewButton->property("imageName").toString(), QStringLiteral("弹框面板-关闭-hover"));
  // A point away from the button has to bring the normal picture back.
  form->mouseMoved(QPoint(5, 100));
  EXPECT_EQ(form->closeViewButton->property("imageName").toString(), QStringLiteral("弹框面板-关闭"));
}

}  // namespace magformtest
