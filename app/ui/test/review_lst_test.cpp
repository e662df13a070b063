// The meetings tab with the password prompt over the real MeetingListModel:
// the conference's password request shows the prompt over the main window,
// a repeated one (a wrong password) only its error line, the meeting entered
// takes it away and brings the meeting window back. And leaving search
// empties the model's search result.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <string>
#include <vector>

#include "base/ndcustomtextfield.h"
#include "mlist_fixture.h"

namespace mlisttest {
namespace reviewlst {

class ReviewLstPasswordTest : public MlistTest {
 protected:
  void SetUp() override {
    MlistTest::SetUp();
    if (HasFatalFailure()) return;
    // Only the shared list page answers the conference (no page an earlier
    // suite released lives on).
    for (QWidget* w : QApplication::allWidgets()) {
      auto* page = qobject_cast<orbui::MeetingListViewController*>(w);
      EXPECT_TRUE(page == nullptr || page == list) << "a released list page lives on";
    }
    meetingWindow = orbui::OrbMacWindowController::shareInstance<orbui::MeetingWindowController>();
    prompt = orbui::MeetingPasswordViewController::shareInstance();
    prompt->removeFromSuperview();
    QGuiApplication::clipboard()->clear();
    // The meeting being entered: its window up, the main window not.
    main->hide();
    meetingWindow->showWindow();
    drain();
    ClearPosted();
  }
  void TearDown() override {
    meetingWindow->hide();
    orb::OrbModel::setPasswordMeeting(false);
    QGuiApplication::clipboard()->clear();
    MlistTest::TearDown();
  }
  // The conference asks for the meeting's password.
  std::string PasswordRequest() {
    testing::internal::CaptureStderr();
    FeedEmpty(2061);
    drain();
    return testing::internal::GetCapturedStderr();
  }

  orbui::MeetingWindowController* meetingWindow = nullptr;
  orbui::MeetingPasswordViewController* prompt = nullptr;
};

TEST_F(ReviewLstPasswordTest, RequestRepeatAndSuccess) {
  // The first request: the prompt over the main window, the call kept.
  const std::string first = PasswordRequest();
  EXPECT_NE(first.find("displayMeetingPasswordView"), std::string::npos) << first;
  ASSERT_TRUE(prompt->isViewInSuperview());
  EXPECT_EQ(prompt->parentWidget(), master);
  EXPECT_EQ(prompt->geometry(), master->rect());
  EXPECT_TRUE(prompt->isVisible());
  EXPECT_TRUE(main->isVisible());
  EXPECT_FALSE(meetingWindow->isVisible());
  EXPECT_FALSE(prompt->passwordErrorLabel->isVisible()) << first;
  EXPECT_EQ(CountPosted(ev::Ev_MT_BLL_Conf_HangupCall_Cmd), 0u);

  // The password goes to the conference through the tab's model.
  QTest::keyClicks(prompt->passwrodTextField, QStringLiteral("abc123"));
  drain();
  ASSERT_TRUE(clickWidget(prompt->confirmButton));
  drain();
  EXPECT_EQ(CountPosted(ev::Ev_MT_BLL_Conf_MtRspPassword_Cmd), 1u);

  // A second request (the password was wrong): the error line, nothing moves.
  const QRect before = main->geometry();
  PasswordRequest();
  EXPECT_TRUE(prompt->isViewInSuperview());
  EXPECT_TRUE(prompt->passwordErrorLabel->isVisible());
  EXPECT_EQ(main->geometry(), before);
  EXPECT_TRUE(main->isVisible());
  EXPECT_FALSE(meetingWindow->isVisible());
  EXPECT_EQ(CountPosted(ev::Ev_MT_BLL_Conf_HangupCall_Cmd), 0u);

  // The meeting entered: the prompt gone, the meeting window back.
  list->joinPasswordMeetingSuccess();
  drain();
  EXPECT_FALSE(prompt->isViewInSuperview());
  EXPECT_FALSE(main->isVisible());
  EXPECT_TRUE(meetingWindow->isVisible());

  // The next request of another meeting lays it over the window anew.
  PasswordRequest();
  EXPECT_TRUE(prompt->isViewInSuperview());
  EXPECT_FALSE(prompt->passwordErrorLabel->isVisible());
  EXPECT_TRUE(prompt->passwrodTextField->text().isEmpty());
  EXPECT_FALSE(meetingWindow->isVisible());
}

TEST_F(ReviewLstPasswordTest, CancelHangsUpWithTheNoPasswordReason) {
  PasswordRequest();
  ASSERT_TRUE(prompt->isViewInSuperview());
  ASSERT_TRUE(clickWidget(prompt->cancelButton));
  drain();
  EXPECT_FALSE(prompt->isViewInSuperview());
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_HangupCall_Cmd, {{"mt.TU32", "value: 57"}}));
}

class ReviewLstSearchTest : public MlistTest {};

TEST_F(ReviewLstSearchTest, LeavingSearchEmptiesTheModelsResult) {
  OpenTab();
  AnswerList({{"周会A", "1239990001"}, {"项目例会", "0512110088"}}, {{"会议室甲", "0519001", 3}});
  QGuiApplication::clipboard()->clear();
  list->searchTextField->setFocus(Qt::OtherFocusReason);
  QTest::keyClicks(list->searchTextField, QStringLiteral("zh"));
  drain();
  ASSERT_TRUE(list->isSearch());
  auto model = list->meetingListModel();
  ASSERT_TRUE(model->searchResultArray());
  ASSERT_EQ(model->searchResultArray()->size(), 1u);

  list->clearSearchResultArray();
  drain();
  EXPECT_FALSE(list->isSearch());
  EXPECT_TRUE(list->searchTextField->text().isEmpty());
  ASSERT_TRUE(model->searchResultArray());
  EXPECT_TRUE(model->searchResultArray()->empty());
  EXPECT_EQ(model->meetingListArray().size(), 3u);
  EXPECT_EQ(list->meetingListTableView->numberOfRows(), 3);
}

// Search left with no refresh after it (a join from the information view):
// the rows shown are the list's, so a row selects the meeting it shows.
TEST_F(ReviewLstSearchTest, RowsFollowWhenSearchIsLeftWithoutARefresh) {
  OpenTab();
  AnswerList({{"周会A", "1239990001"}, {"项目例会", "0512110088"}}, {{"会议室甲", "0519001", 3}});
  QGuiApplication::clipboard()->clear();
  list->searchTextField->setFocus(Qt::OtherFocusReason);
  QTest::keyClicks(list->searchTextField, QStringLiteral("0519"));
  drain();
  ASSERT_EQ(list->meetingListTableView->numberOfRows(), 1);
  ASSERT_EQ(RowName(0), QStringLiteral("会议室甲"));
  ASSERT_EQ(SelectedName(), "会议室甲");

  list->clearSearchResultArray();
  drain();
  ASSERT_EQ(list->meetingListTableView->numberOfRows(), 3);
  for (int row : {2, 0, 1}) {
    SCOPED_TRACE(row);
    list->meetingListTableView->rowPressed(row);
    drain();
    EXPECT_TRUE(Highlighted(row));
    EXPECT_EQ(QString::fromStdString(SelectedName()), RowName(row));
  }
}

// A refused edit after a refresh left search restores the emptied field,
// not the search text of before the refresh.
TEST_F(ReviewLstSearchTest, ARefusedEditAfterLeavingSearchKeepsTheFieldEmpty) {
  OpenTab();
  AnswerList({{"周会A", "1239990001"}, {"项目例会", "0512110088"}}, {{"会议室甲", "0519001", 3}});
  QGuiApplication::clipboard()->clear();
  orbui::NDCustomTextField* field = list->searchTextField;
  field->setFocus(Qt::OtherFocusReason);
  QTest::keyClicks(field, QStringLiteral("zh"));
  drain();
  ASSERT_TRUE(list->isSearch());
  ASSERT_TRUE(clickWidget(list->refreshButton));
  drain();
  AnswerList({{"周会A", "1239990001"}, {"项目例会", "0512110088"}}, {{"会议室甲", "0519001", 3}});
  ASSERT_TRUE(field->text().isEmpty());
  ASSERT_EQ(list->meetingListTableView->numberOfRows(), 3);

  struct Row {
    const char* what;
    QString typed;
  };
  const Row rows[] = {
      {"an emoji typed", QString::fromUtf8("\xF0\x9F\x98\x80")},
      {"a 101st character", QString(101, QLatin1Char('q'))},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    field->setFocus(Qt::OtherFocusReason);
    QInputMethodEvent event;
    event.setCommitString(row.typed);
    QCoreApplication::sendEvent(field, &event);
    drain();
    EXPECT_TRUE(field->text().isEmpty()) << field->text().toStdString();
    EXPECT_FALSE(list->isSearch());
    EXPECT_EQ(list->meetingListTableView->numberOfRows(), 3);
    EXPECT_FALSE(list->clearSearchButton->isVisible());
  }
}

}  // namespace reviewlst
}  // namespace mlisttest
