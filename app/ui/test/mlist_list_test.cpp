// The meetings tab's list on the real MeetingListModel: the rows of each
// kind, the first row highlighted on every reload, the refresh cycle with
// its 60 s time-out and 600 s auto-refresh, the refusals of a refresh, the
// banner and the two server notifications, and the double-click join.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QRect>
#include <QTest>

#include <string>
#include <thread>

#include "golden.h"
#include "mlist_fixture.h"
#include "mtc/platform/notification.h"
#include "orb/versionutil.h"

namespace mlisttest {
namespace {

class MlistListTest : public MlistTest {};

TEST_F(MlistListTest, RowsOfEachKind) {
  OpenTab();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestGetConferenceList_Req));
  // Refreshing: the strip shows, the button waits, the details are hidden.
  EXPECT_TRUE(list->getIsRefreshingMeetingArray());
  EXPECT_TRUE(list->refreshView->isVisible());
  EXPECT_EQ(list->refreshLabel->text(), QStringLiteral("正在为您刷新会议列表，请稍候..."));
  EXPECT_FALSE(list->refreshButton->isEnabled());
  EXPECT_FALSE(InfoShown());
  AnswerList({{"周会A", "1239990001"}, {"发布会", "1239990002", true}},
             {{"会议室甲", "0519001", 3}, {"会议室乙", "0519002", 7}},
             {{"评审", "5001", "09:00:00", "10:30:00", 90}, {"例会", "5002", "13:00:00", "13:00:00", 0}});
  EXPECT_FALSE(list->getIsRefreshingMeetingArray());
  EXPECT_TRUE(list->refreshButton->isEnabled());
  EXPECT_FALSE(list->meetingListIdleView->isVisible());
  ASSERT_EQ(list->meetingListTableView->numberOfRows(), 6);
  struct Want {
    const char* name;
    const char* detail;
    const char* image;
  };
  const Want wants[] = {
      {"[超大方]发布会", "1239990002", "正在召开会议"},
      {"周会A", "1239990001", "正在召开会议"},
      {"评审", "5001  09:00-10:30", "预约会议"},
      {"例会", "5002  13:00-手动结束", "预约会议"},
      {"会议室甲", "0519001   192方", "空闲会议"},
      {"会议室乙", "0519002   0方", "空闲会议"},
  };
  for (const Want& w : wants) {
    SCOPED_TRACE(w.name);
    const int row = RowNamed(QString::fromUtf8(w.name));
    ASSERT_GE(row, 0);
    EXPECT_EQ(RowDetail(row), QString::fromUtf8(w.detail));
    EXPECT_EQ(Row(row)->portraitImageView->property("imageName").toString(), QString::fromUtf8(w.image));
    EXPECT_EQ(Row(row)->portraitImageView->accessibleName(), QString::fromUtf8(w.image));
    EXPECT_EQ(Row(row)->accessibleName(), QString::fromUtf8(w.name));
    EXPECT_EQ(Row(row)->height(), 56);
  }
  // Ongoing meetings first, then booked ones, then the rooms.
  EXPECT_LT(RowNamed(QStringLiteral("周会A")), RowNamed(QStringLiteral("评审")));
  EXPECT_LT(RowNamed(QStringLiteral("例会")), RowNamed(QStringLiteral("会议室甲")));
  // The first row is highlighted and shown by the information view.
  EXPECT_TRUE(Highlighted(0));
  EXPECT_EQ(list->selectRow(), 0);
  EXPECT_TRUE(InfoShown());
  EXPECT_EQ(SelectedName(), list->meetingListModel()->selectMeetingDataByIndex(0)->nameText());
}

TEST_F(MlistListTest, ListGolden) {
  OpenTab();
  ThreeKinds();
  // The search row and the rows (the column's height follows the main
  // window's; the strip above is the join side's).
  const QRect shot(0, list->searchImageView->y(), 280, 260);
  orbuitest::expectMatchesGolden(list->grab(shot).toImage(), "mlist_three_kinds");
}

TEST_F(MlistListTest, EveryReloadHighlightsTheFirstRow) {
  OpenTab();
  ThreeKinds();
  ASSERT_EQ(list->meetingListTableView->numberOfRows(), 4);
  // The user picks the third row.
  ASSERT_TRUE(clickWidget(Row(2)));
  drain();
  EXPECT_TRUE(Highlighted(2));
  EXPECT_FALSE(Highlighted(0));
  EXPECT_EQ(Row(0)->rowBackgroundColor(), QColor(242, 244, 245));
  EXPECT_EQ(SelectedName(), RowName(2).toStdString());
  // A refresh answered: row 0 again, the third row plain.
  ASSERT_TRUE(clickWidget(list->refreshButton));
  drain();
  EXPECT_EQ(list->selectRow(), orbui::MeetingListViewController::kNoRow);
  ThreeKinds();
  EXPECT_TRUE(Highlighted(0));
  EXPECT_FALSE(Highlighted(2));
  EXPECT_EQ(list->selectRow(), 0);
  EXPECT_EQ(SelectedName(), RowName(0).toStdString());
  EXPECT_TRUE(InfoShown());
  // A second list update of the same refresh reloads and highlights row 0
  // too.
  ASSERT_TRUE(clickWidget(Row(3)));
  FeedEmpty(4152);
  drain();
  EXPECT_TRUE(Highlighted(0));
  EXPECT_FALSE(Highlighted(3));
}

TEST_F(MlistListTest, EmptyList) {
  OpenTab();
  AnswerList({}, {});
  EXPECT_TRUE(list->meetingListIdleView->isVisible());
  EXPECT_EQ(list->meetingListIdleLabel->text(), QStringLiteral("暂无会议"));
  EXPECT_FALSE(InfoShown());
  EXPECT_FALSE(list->getIsRefreshingMeetingArray());
  EXPECT_TRUE(list->refreshButton->isEnabled());
}

TEST_F(MlistListTest, TimeoutThenALateAnswer) {
  struct Row {
    const char* what;
    bool empty;
    bool idleShown;
  };
  const Row rows[] = {{"a late empty list", true, true}, {"a late list with entries", false, false}};
  OpenTab();
  ThreeKinds();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ASSERT_TRUE(clickWidget(list->refreshButton));
    drain();
    ASSERT_TRUE(list->isRefreshTimeoutTimerActive());
    advance(59'999);
    EXPECT_NE(list->meetingListIdleLabel->text(), QStringLiteral("获取列表失败，请刷新重试"));
    advance(1);
    EXPECT_TRUE(list->meetingListIdleView->isVisible());
    EXPECT_EQ(list->meetingListIdleLabel->text(), QStringLiteral("获取列表失败，请刷新重试"));
    EXPECT_FALSE(list->getIsRefreshingMeetingArray());
    EXPECT_TRUE(list->refreshButton->isEnabled());
    EXPECT_FALSE(InfoShown());
    EXPECT_FALSE(list->isRefreshTimeoutTimerActive());
    if (row.empty) {
      AnswerList({}, {});
      EXPECT_EQ(list->meetingListIdleLabel->text(), QStringLiteral("暂无会议"));
    } else {
      ThreeKinds();
      EXPECT_TRUE(Highlighted(0));
    }
    EXPECT_EQ(list->meetingListIdleView->isVisible(), row.idleShown);
  }
}

TEST_F(MlistListTest, AnAnswerInTimeStopsTheTimeout) {
  OpenTab();
  ThreeKinds();
  EXPECT_FALSE(list->isRefreshTimeoutTimerActive());
  advance(60'000);
  EXPECT_FALSE(list->meetingListIdleView->isVisible());
  EXPECT_EQ(list->meetingListTableView->numberOfRows(), 4);
}

TEST_F(MlistListTest, AutoRefreshWhileTheTabShows) {
  OpenTab();
  ThreeKinds();
  ClearPosted();
  EXPECT_TRUE(list->isAutoRefreshTimerActive());
  advance(599'999);
  EXPECT_EQ(CountPosted(ev::Ev_MT_BLL_RestGetConferenceList_Req), 0u);
  advance(1);
  EXPECT_EQ(CountPosted(ev::Ev_MT_BLL_RestGetConferenceList_Req), 1u);
  ThreeKinds();
  ClearPosted();
  // Another tab: no more refreshes.
  master->historyButtonClicked();
  drain();
  EXPECT_FALSE(list->isVisible());
  EXPECT_FALSE(list->isAutoRefreshTimerActive());
  advance(600'000);
  EXPECT_EQ(CountPosted(ev::Ev_MT_BLL_RestGetConferenceList_Req), 0u);
  // Back on the tab: the timer again.
  OpenTab();
  EXPECT_TRUE(list->isAutoRefreshTimerActive());
  ThreeKinds();
}

TEST_F(MlistListTest, RefreshRefusals) {
  struct Row {
    const char* what;
    bool network, known, registered, platform;
    const char* log;
  };
  const Row rows[] = {
      {"network down", false, true, true, true, nullptr},
      {"no number", true, false, true, true, nullptr},
      {"not registered", true, true, false, true, "MeetingListViewController:RegisterMeetingServer false"},
      {"platform API not logged in", true, true, true, false, "MeetingListViewController:LoginPlatformApi false"},
  };
  OpenTab();
  ThreeKinds();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ClearPosted();
    SetNetwork(row.network);
    if (!row.known) {
      auto aps = std::make_unique<TMTUserInfoFromAps_Api>();
      std::memset(static_cast<void*>(aps.get()), 0, sizeof *aps);
      orb::OrbModel::setLoginUserInfoFromAps(*aps);
    }
    orb::OrbModel::setRegisterMeetingServerSuccess(row.registered);
    orb::OrbModel::setLoginPlatformApiSuccess(row.platform);
    testing::internal::CaptureStderr();
    list->queryMeetingList();
    drain();
    const std::string console = testing::internal::GetCapturedStderr();
    if (row.log) {
      EXPECT_NE(console.find(row.log), std::string::npos) << console;
    }
    EXPECT_EQ(CountPosted(ev::Ev_MT_BLL_RestGetConferenceList_Req), 0u);
    EXPECT_FALSE(list->getIsRefreshingMeetingArray());
    // The list stays as it was, row 0 highlighted, its details shown.
    EXPECT_EQ(list->meetingListTableView->numberOfRows(), 4);
    EXPECT_TRUE(InfoShown());
    RestoreLogin();
  }
  // Network down with no row highlighted: the details are hidden.
  ASSERT_TRUE(clickWidget(list->refreshButton));
  drain();
  SetNetwork(false);
  list->queryMeetingList();
  drain();
  EXPECT_FALSE(InfoShown());
  // The refresh button does nothing without the network.
  ClearPosted();
  list->refreshButtonClicked();
  drain();
  EXPECT_EQ(CountPosted(ev::Ev_MT_BLL_RestGetConferenceList_Req), 0u);
  SetNetwork(true);
}

TEST_F(MlistListTest, TheCurrentMeetingGoesToTheTop) {
  OpenTab();
  AnswerList({{"Alpha", "1001"}, {"Beta", "1002"}, {"Gamma", "1003"}}, {});
  ASSERT_EQ(RowName(2), QStringLiteral("Gamma"));
  ASSERT_TRUE(clickWidget(Row(1)));
  auto detail = orb::OrbModel::getOngoingMeetingDetailData();
  detail->setE164(std::string("1003"));
  orb::OrbModel::setIsInMeeting(true);
  list->updateMeetingListByMeetingStart();
  drain();
  EXPECT_EQ(RowName(0), QStringLiteral("Gamma"));
  EXPECT_EQ(RowName(1), QStringLiteral("Alpha"));
  EXPECT_EQ(RowName(2), QStringLiteral("Beta"));
  EXPECT_TRUE(Highlighted(0));
  EXPECT_FALSE(Highlighted(1));
  EXPECT_EQ(SelectedName(), "Gamma");
  orb::OrbModel::setIsInMeeting(false);
  detail->setE164(std::string());
}

// A meeting started after the last query: the list is asked again and shows
// it first, instead of staying empty while the user is in it.
TEST_F(MlistListTest, TheCurrentMeetingIsListedWhenTheListLacksIt) {
  OpenTab();
  AnswerList({}, {});
  ASSERT_TRUE(list->meetingListIdleView->isVisible());
  auto detail = orb::OrbModel::getOngoingMeetingDetailData();
  detail->setE164(std::string("1003"));
  orb::OrbModel::setIsInMeeting(true);
  ClearPosted();
  list->updateMeetingListByMeetingStart();
  drain();
  EXPECT_EQ(CountPosted(ev::Ev_MT_BLL_RestGetConferenceList_Req), 1u);
  // While that load runs, another start asks nothing more.
  list->updateMeetingListByMeetingStart();
  drain();
  EXPECT_EQ(CountPosted(ev::Ev_MT_BLL_RestGetConferenceList_Req), 1u);
  AnswerList({{"Alpha", "1001"}, {"Gamma", "1003"}}, {});
  EXPECT_FALSE(list->meetingListIdleView->isVisible());
  EXPECT_EQ(RowName(0), QStringLiteral("Gamma"));
  EXPECT_EQ(RowName(1), QStringLiteral("Alpha"));
  orb::OrbModel::setIsInMeeting(false);
  detail->setE164(std::string());
}

TEST_F(MlistListTest, EditionLayout) {
  struct Row {
    int32_t customer;
    int searchWidth, leading;
  };
  const Row rows[] = {{2, 192, 46}, {-1, 226, 8}, {1, 226, 8}};
  OpenTab();
  const int32_t was = orb::NDVersionUtil::readNovadeskCustomer();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.customer);
    orb::NDVersionUtil::setNovadeskCustomer(row.customer);
    list->applyEditionLayout();
    EXPECT_EQ(list->searchImageViewWidthConstraint, row.searchWidth);
    EXPECT_EQ(list->searchImageView->width(), row.searchWidth);
    EXPECT_EQ(list->groupMeetingButtonLeadingConstraint, row.leading);
    EXPECT_EQ(list->groupMeetingButton->x(), row.leading);
    EXPECT_TRUE(list->meetingNumberButton->isVisible());
  }
  orb::NDVersionUtil::setNovadeskCustomer(was);
  list->applyEditionLayout();
}

TEST_F(MlistListTest, BannerGoesToEveryColumn) {
  OpenTab();
  ThreeKinds();
  list->showDisconnectServerView(true, true);
  drain();
  EXPECT_EQ(list->disconnectHeightConstraint, 32);
  EXPECT_EQ(list->joinMeetingTitleViewTopConstraint, 0);
  EXPECT_TRUE(list->loginFailView->isVisible());
  EXPECT_EQ(list->loginFailLabel->text(), QStringLiteral("连接失败"));
  EXPECT_EQ(master->disconnectServerViewHeight(), 32);
  list->showConnectingView();
  drain();
  EXPECT_TRUE(list->connectingView->isVisible());
  EXPECT_FALSE(list->loginFailView->isVisible());
  EXPECT_EQ(list->connectingLabel->text(), QStringLiteral("正在连接服务器..."));
  list->showDisconnectServerView(false, false);
  drain();
  EXPECT_EQ(list->disconnectHeightConstraint, 0);
  EXPECT_EQ(list->joinMeetingTitleViewTopConstraint, 12);
  EXPECT_FALSE(list->disconnectServerView->isVisible());
  EXPECT_EQ(master->disconnectServerViewHeight(), 0);
  list->connectingView->hide();
}

TEST_F(MlistListTest, ServerNotifications) {
  OpenTab();
  ThreeKinds();
  auto post = [](const char* name) {
    std::thread([name] { mtc::platform::NotificationCenter::defaultCenter().post(name); }).join();
  };
  // Registration pending: connecting.
  orb::OrbModel::setRegisterMeetingServerSuccess(false);
  ClearPosted();
  post("RegisterMeetingServerResult");
  drain();
  EXPECT_TRUE(list->connectingView->isVisible());
  EXPECT_EQ(CountPosted(ev::Ev_MT_BLL_RestGetConferenceList_Req), 0u);
  // Registered: the banner goes, the list is refreshed.
  orb::OrbModel::setRegisterMeetingServerSuccess(true);
  post("RegisterMeetingServerResult");
  drain();
  EXPECT_FALSE(list->disconnectServerView->isVisible());
  // (Other observers of the run may ask for the list too.)
  EXPECT_GE(CountPosted(ev::Ev_MT_BLL_RestGetConferenceList_Req), 1u);
  EXPECT_TRUE(list->getIsRefreshingMeetingArray());
  ThreeKinds();
  // Without the network nothing changes.
  SetNetwork(false);
  orb::OrbModel::setRegisterMeetingServerSuccess(false);
  ClearPosted();
  post("RegisterMeetingServerResult");
  drain();
  EXPECT_FALSE(list->disconnectServerView->isVisible());
  SetNetwork(true);
  // The platform login refreshes in any case.
  list->showDisconnectServerView(true, false);
  post("RestPlatformApiLoginSuccess");
  drain();
  EXPECT_TRUE(list->disconnectServerView->isVisible());  // registration still pending
  EXPECT_EQ(CountPosted(ev::Ev_MT_BLL_RestGetConferenceList_Req), 0u);  // not registered: logged only
  orb::OrbModel::setRegisterMeetingServerSuccess(true);
  post("RestPlatformApiLoginSuccess");
  drain();
  EXPECT_FALSE(list->disconnectServerView->isVisible());
  EXPECT_GE(CountPosted(ev::Ev_MT_BLL_RestGetConferenceList_Req), 1u);
  EXPECT_TRUE(list->getIsRefreshingMeetingArray());
  ThreeKinds();
}

TEST_F(MlistListTest, DoubleClickJoins) {
  OpenTab();
  ThreeKinds();
  auto* calling = orbui::OrbMacWindowController::shareInstance<orbui::MeetingCallingWidonwController>();
  auto* callingPage = orbui::OrbViewController::shareInstance<orbui::MeetingCallingViewController>();
  // Without the network only the message.
  SetNetwork(false);
  QTest::mouseDClick(Row(0)->nameLabel, Qt::LeftButton);
  drain();
  EXPECT_EQ(ToastText(), QStringLiteral("网络异常，请检查网络设置。"));
  EXPECT_FALSE(calling->isVisible());
  SetNetwork(true);
  orbui::OrbMacWindowController::shareInstance<orbui::NDShowMessageWindowController>()->dismissNow();
  // Below the last row: nothing.
  list->meetingListTableView->rowDoubleClicked(-1);
  drain();
  EXPECT_FALSE(calling->isVisible());
  // An idle room: the calling window at once, the room's meeting 2 s later.
  const int room = RowNamed(QStringLiteral("会议室甲"));
  ASSERT_GE(room, 0);
  ClearPosted();
  QTest::mouseDClick(Row(room), Qt::LeftButton);
  drain();
  EXPECT_TRUE(calling->isVisible());
  EXPECT_EQ(callingPage->meetingNameLabel->text(), QStringLiteral("正在呼叫“会议室甲”"));
  EXPECT_EQ(CountPosted(ev::Ev_MT_BLL_RestCreateConference_Req), 0u);
  advance(1999);
  EXPECT_EQ(CountPosted(ev::Ev_MT_BLL_RestCreateConference_Req), 0u);
  advance(1);
  EXPECT_EQ(CountPosted(ev::Ev_MT_BLL_RestCreateConference_Req), 1u);
  callingPage->closeMeetingCallingView();
  main->showCentredAndActivate();
  drain();
  // An ongoing meeting: the call placed.
  ClearPosted();
  QTest::mouseDClick(Row(RowNamed(QStringLiteral("周会A"))), Qt::LeftButton);
  drain();
  EXPECT_TRUE(calling->isVisible());
  EXPECT_EQ(callingPage->meetingNameLabel->text(), QStringLiteral("正在呼叫“周会A”"));
  EXPECT_EQ(list->meetingListModel()->realMeetingE164(), "1239990001");
}

// The calling window cancelled before the idle room's meeting is asked for:
// the room is not opened, and of two joins only the latest opens its room.
TEST_F(MlistListTest, ACancelledDoubleClickOpensNoRoom) {
  OpenTab();
  ThreeKinds();
  auto* calling = orbui::OrbMacWindowController::shareInstance<orbui::MeetingCallingWidonwController>();
  auto* callingPage = orbui::OrbViewController::shareInstance<orbui::MeetingCallingViewController>();
  ClearPosted();
  QTest::mouseDClick(Row(RowNamed(QStringLiteral("会议室甲"))), Qt::LeftButton);
  drain();
  ASSERT_TRUE(calling->isVisible());
  advance(1000);
  callingPage->cancelButtonClicked();
  drain();
  EXPECT_FALSE(calling->isVisible());
  advance(5000);
  EXPECT_EQ(CountPosted(ev::Ev_MT_BLL_RestCreateConference_Req), 0u);
  // Cancelled again, then another room at once: only that one opens.
  main->showCentredAndActivate();
  drain();
  QTest::mouseDClick(Row(RowNamed(QStringLiteral("会议室甲"))), Qt::LeftButton);
  drain();
  advance(1000);
  callingPage->cancelButtonClicked();
  main->showCentredAndActivate();
  drain();
  QTest::mouseDClick(Row(RowNamed(QStringLiteral("会议室乙"))), Qt::LeftButton);
  drain();
  ASSERT_TRUE(calling->isVisible());
  advance(1000);
  EXPECT_EQ(CountPosted(ev::Ev_MT_BLL_RestCreateConference_Req), 0u);
  advance(1000);
  EXPECT_EQ(CountPosted(ev::Ev_MT_BLL_RestCreateConference_Req), 1u);
  advance(5000);
  EXPECT_EQ(CountPosted(ev::Ev_MT_BLL_RestCreateConference_Req), 1u);
  callingPage->closeMeetingCallingView();
  main->showCentredAndActivate();
  drain();
}

}  // namespace
}  // namespace mlisttest
