// The main window on the real models over the fake adapters: the unread
// badge (its count changed on another thread, shown after the hop to the
// main queue), the clock on the manual clock (the first update on the next
// minute boundary, then every minute; none while hidden), the home page's
// join (busy and overlay cases), the forced password prompt, logout refused
// during a meeting, and the golden picture of the home page.
#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "geometry_faults.h"
#include "base/ndalertviewcontroller.h"
#include "base/ndshowmessagewindowcontroller.h"
#include "golden.h"
#include "gui_fixture.h"
#include "contacts/contactinfoviewcontroller.h"
#include "contacts/organizationviewcontroller.h"
#include "master/masterstandins.h"
#include "chat/chatimages.h"
#include "chat/chatmessagealertviewcontroller.h"
#include "chat/chatviewcontroller.h"
#include "chat/historyviewcontroller.h"
#include "master/masterviewcontroller.h"
#include "master/masterwindowcontroller.h"
#include "meetinglist/meetinglistviewcontroller.h"
#include "mtapi/mtapi_structs.h"
#include "orb/modeldata.h"
#include "orb/modelqueue.h"
#include "orb/orbmodel.h"

namespace orbuitest {
namespace {

using orbui::MasterViewController;
using orbui::MasterWindowController;
using orbui::OrbMacWindowController;
using orbui::OrbViewController;

// The logged-in user's number (the tabs load their pages only for a known
// user).
void SetLoginUserE164(const std::string& e164) {
  auto aps = std::make_unique<TMTUserInfoFromAps_Api>();
  std::memset(static_cast<void*>(aps.get()), 0, sizeof *aps);
  std::strncpy(aps->achE164, e164.c_str(), sizeof aps->achE164 - 1);
  orb::OrbModel::setLoginUserInfoFromAps(*aps);
}

class MasterWindowTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (HasFatalFailure()) return;
    SetLoginUserE164("1110001");
    SetWallTime(QDateTime(QDate(2026, 12, 30), QTime(10, 20, 45)));
    window = OrbMacWindowController::shareInstance<MasterWindowController>();
    page = OrbViewController::shareInstance<MasterViewController>();
    ASSERT_EQ(window->contentViewController(), page);
    // The window is the run's one: other tests leave it shown (its clock then
    // started on their clock) or at another size. Every test here opens it
    // from hidden at its own size.
    window->hide();
    window->resize(MasterViewController::kWidth, MasterViewController::kHeight);
    ResetPage();
    drain();
  }
  void TearDown() override {
    if (window) window->hide();
    if (page) ResetPage();
    OrbViewController::shareInstance<orbui::HistoryViewController>()->setUnreadHistoryNumber(0);
    OrbMacWindowController::shareInstance<orbui::NDShowMessageWindowController>()->dismissNow();
    drain();
    MasterViewController::setCurrentDateTimeSource(nullptr);
    GuiTest::TearDown();
  }

  // The page as it starts: no prompt or connection banner, the home tab.
  void ResetPage() {
    page->showModifyLoginPasswordResult(true);
    page->showDisconnectServerView(false, false);
    page->connectingView->hide();
    page->homepageButtonClicked();
  }

  // The wall time the clock shows: `at` now, moving with the manual clock.
  void SetWallTime(const QDateTime& at) {
    const int64_t start = clock().nowMs();
    orb::ManualClock* c = &clock();
    MasterViewController::setCurrentDateTimeSource([at, start, c] { return at.addMSecs(c->nowMs() - start); });
  }

  void Open() {
    window->showCentredAndActivate();
    drain();
    ASSERT_TRUE(page->isVisible());
  }

  QString ToastText() {
    auto* toast = OrbMacWindowController::shareInstance<orbui::NDShowMessageWindowController>();
    return toast->isShowMessage() ? toast->messageText() : QString();
  }

  MasterWindowController* window = nullptr;
  MasterViewController* page = nullptr;
};

TEST_F(MasterWindowTest, UnreadBadge) {
  struct Row {
    uint64_t count;
    bool shown;
    const char* title;
    const char* image;
  };
  const Row rows[] = {
      {1, true, "1", "消息提示"},       {99, true, "99", "消息提示"},    {100, true, "99+", "消息提示99+"},
      {0, false, nullptr, nullptr},     {12345, true, "99+", "消息提示99+"}, {0, false, nullptr, nullptr},
  };
  Open();
  auto* history = OrbViewController::shareInstance<orbui::HistoryViewController>();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.count);
    const bool shownBefore = page->unReadMessageButton->isVisible();
    // The history model changes its count on a thread of its own.
    std::thread([history, count = row.count] { history->setUnreadHistoryNumber(count); }).join();
    EXPECT_EQ(page->unReadMessageButton->isVisible(), shownBefore) << "changed before the main queue ran";
    drain();
    EXPECT_EQ(page->unReadMessageButton->isVisible(), row.shown);
    if (row.shown) {
      EXPECT_EQ(page->unReadMessageButton->text(), QString::fromUtf8(row.title));
      EXPECT_EQ(page->unReadMessageButton->property("imageName").toString(), QString::fromUtf8(row.image));
      // The badge paints its picture: the picture's colour at its round
      // left end and in its middle, and the white count.
      const QImage shot = page->unReadMessageButton->grab().toImage().convertToFormat(QImage::Format_ARGB32);
      const QImage picture =
          orbui::namedPicture(QString::fromUtf8(row.image)).toImage().convertToFormat(QImage::Format_ARGB32);
      ASSERT_FALSE(picture.isNull());
      const QColor ink = picture.pixelColor(2, picture.height() / 2);
      EXPECT_GT(ink.alpha(), 200);
      for (const QPoint at : {QPoint(2, shot.height() / 2), QPoint(shot.width() / 2, 2)}) {
        const QColor seen = shot.pixelColor(at);
        EXPECT_LE(std::abs(seen.red() - ink.red()) + std::abs(seen.green() - ink.green()) +
                      std::abs(seen.blue() - ink.blue()),
                  24)
            << at.x() << "," << at.y();
      }
      bool white = false;
      for (int x = 0; x < shot.width() && !white; ++x) {
        for (int y = 0; y < shot.height() && !white; ++y) white = qGray(shot.pixel(x, y)) > 170;
      }
      EXPECT_TRUE(white) << "no count on the badge";
    }
  }
}

// The main window's notices ("预约会议成功", the media bridge's end) show
// in the middle of the window, wholly over it: not on its top-left corner,
// half outside it (and off a screen whose edge the window touches).
TEST_F(MasterWindowTest, NoticesShowInTheMiddleOfTheWindow) {
  window->move(0, 0);
  window->showWindow();
  drain();
  auto* toast = OrbMacWindowController::shareInstance<orbui::NDShowMessageWindowController>();
  for (const char* text : {"预约会议成功", "媒体服务已停止，正在重新启动，请稍后再试"}) {
    SCOPED_TRACE(text);
    page->showMessageWithString(QString::fromUtf8(text));
    drain();
    ASSERT_TRUE(toast->isShowMessage());
    const QRect shown = toast->geometry();
    const QRect frame = window->geometry();
    EXPECT_TRUE(frame.contains(shown)) << "toast " << shown.x() << "," << shown.y() << " " << shown.width() << "x"
                                       << shown.height();
    EXPECT_NEAR(shown.center().x(), frame.center().x(), 1);
    EXPECT_NEAR(shown.center().y(), frame.center().y(), 1);
    toast->dismissNow();
  }
}

TEST_F(MasterWindowTest, ClockTicksOnTheMinute) {
  struct Row {
    QDateTime opened;
    int64_t firstUpdateMs;  // from the opening
    const char* before;     // time, date and weekday shown until then
    const char* date;
    const char* weekday;
    const char* after;  // the time after the first and the second update
    const char* afterNext;
  };
  const Row rows[] = {
      {QDateTime(QDate(2026, 12, 30), QTime(10, 20, 45)), 15'000, "10:20", "12月30日", "星期三", "10:21", "10:22"},
      {QDateTime(QDate(2026, 12, 30), QTime(10, 21, 0)), 60'000, "10:21", "12月30日", "星期三", "10:22", "10:23"},
      {QDateTime(QDate(2027, 1, 3), QTime(8, 5, 59)), 1'000, "08:05", "1月3日", "星期日", "08:06", "08:07"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.opened.toString().toStdString());
    SetWallTime(row.opened);
    Open();
    EXPECT_EQ(page->showTimeLabel->text(), QString::fromUtf8(row.before));
    EXPECT_EQ(page->showDateLabel->text(), QString::fromUtf8(row.date));
    EXPECT_EQ(page->showWeekLabel->text(), QString::fromUtf8(row.weekday));
    EXPECT_EQ(page->showTimerInterval(), static_cast<uint32_t>(row.firstUpdateMs / 1000));
    EXPECT_TRUE(page->isClockTimerRunning());
    advance(row.firstUpdateMs - 1);
    EXPECT_EQ(page->showTimeLabel->text(), QString::fromUtf8(row.before));
    advance(1);
    EXPECT_EQ(page->showTimeLabel->text(), QString::fromUtf8(row.after));
    EXPECT_EQ(page->showTimerInterval(), 60u);
    advance(59'999);
    EXPECT_EQ(page->showTimeLabel->text(), QString::fromUtf8(row.after));
    advance(1);
    EXPECT_EQ(page->showTimeLabel->text(), QString::fromUtf8(row.afterNext));
    // Hidden, the clock stops.
    window->hide();
    drain();
    EXPECT_FALSE(page->isClockTimerRunning());
    advance(120'000);
    EXPECT_EQ(page->showTimeLabel->text(), QString::fromUtf8(row.afterNext));
  }
}

TEST_F(MasterWindowTest, JoinFromTheHomePage) {
  struct Row {
    const char* what;
    bool incoming;
    bool contactsFirst;  // the contact information view is showing
    bool byLabel;        // a click on the label, not the button
    bool toMeetings;     // the meetings tab is current afterwards
    const char* message;
  };
  const Row rows[] = {
      {"button", false, false, false, true, nullptr},
      {"label", false, false, true, true, nullptr},
      {"invitation ringing", true, false, false, false, "当前已有一路通话"},
      {"contact information showing", false, true, false, false, nullptr},
  };
  Open();
  auto* list = OrbViewController::shareInstance<orbui::MeetingListViewController>();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    page->homepageButtonClicked();
    OrbMacWindowController::shareInstance<orbui::NDShowMessageWindowController>()->dismissNow();
    drain();
    if (row.contactsFirst) {
      ASSERT_TRUE(click("contactsButton"));
      ASSERT_TRUE(OrbViewController::shareInstance<orbui::ContactInfoViewController>()->isVisible());
      // The join label is on the home page; the button is reached directly.
      page->joinMeetingButtonClicked();
    } else {
      orb::OrbModel::setIsMeetingInComing(row.incoming);
      ASSERT_TRUE(clickWidget(row.byLabel ? static_cast<QWidget*>(page->joinMeetingLabel)
                                          : static_cast<QWidget*>(page->joinMeetingButton)));
      drain();
      orb::OrbModel::setIsMeetingInComing(false);
    }
    EXPECT_EQ(list->isVisible(), row.toMeetings);
    EXPECT_EQ(page->homepageView->isVisible(), !row.toMeetings && !row.contactsFirst);
    EXPECT_EQ(page->isHomepageButtonClicked(), !row.toMeetings && !row.contactsFirst);
    EXPECT_EQ(ToastText(), row.message ? QString::fromUtf8(row.message) : QString());
    if (row.toMeetings) {
      EXPECT_EQ(page->meetingButton->property("imageName").toString(), QStringLiteral("主界面-会议-down"));
      EXPECT_EQ(page->homepageButton->property("imageName").toString(), QStringLiteral("主界面-首页-normal"));
    }
  }
}

TEST_F(MasterWindowTest, ForcedPasswordPromptBlocksTheTabs) {
  Open();
  auto* change = OrbViewController::shareInstance<orbui::ModifyPasswordViewController>();
  page->showModifyLoginPasswordAlertView();
  drain();
  // The change-password page over the whole main page, with its prompt.
  EXPECT_TRUE(page->isModifyingPassword());
  ASSERT_EQ(change->parentWidget(), page);
  EXPECT_EQ(change->geometry(), page->rect());
  EXPECT_TRUE(change->isVisible());
  ASSERT_TRUE(change->passwordAlertView->isVisible());
  EXPECT_EQ(change->passwordAlertLabel->text(), QStringLiteral("您的密码需要修改，请修改密码后重新登录。"));
  EXPECT_FALSE(change->modifyPasswordView->isVisible());
  EXPECT_TRUE(change->goSettingButton->isVisible());
  EXPECT_TRUE(change->logoutButton->isVisible());
  // The tabs and the home page's join refuse while it is up.
  page->joinMeetingButtonClicked();
  page->meetingButtonClicked();
  page->contactsButtonClicked();
  drain();
  EXPECT_TRUE(page->homepageView->isVisible());
  EXPECT_FALSE(OrbViewController::shareInstance<orbui::MeetingListViewController>()->isVisible());
  page->showModifyLoginPasswordResult(true);
  drain();
  EXPECT_FALSE(page->isModifyingPassword());
  EXPECT_FALSE(change->isVisible());
  EXPECT_EQ(ToastText(), QStringLiteral("密码修改成功"));
  // Its "前往设置" opens the form in place of the prompt: the change is still
  // owed, the tabs still refuse, until the change's result frees them.
  page->showModifyLoginPasswordAlertView();
  drain();
  ASSERT_TRUE(click("goSettingButton"));
  drain();
  EXPECT_TRUE(page->isModifyingPassword());
  EXPECT_FALSE(change->passwordAlertView->isVisible());
  EXPECT_TRUE(change->modifyPasswordView->isVisible());
  page->meetingButtonClicked();
  drain();
  EXPECT_FALSE(OrbViewController::shareInstance<orbui::MeetingListViewController>()->isVisible());
  page->showModifyLoginPasswordResult(true);
  drain();
  EXPECT_FALSE(page->isModifyingPassword());
  EXPECT_FALSE(change->isVisible());
  page->meetingButtonClicked();
  drain();
  EXPECT_TRUE(OrbViewController::shareInstance<orbui::MeetingListViewController>()->isVisible());
}

TEST_F(MasterWindowTest, LogoutDuringAMeetingIsRefused) {
  Open();
  orb::OrbModel::setIsInMeeting(true);
  orbui::NDAlertViewController::setNextAnswer(orbui::NDAlertViewController::kConfirm);
  ASSERT_TRUE(click("logoutButton"));
  drain();
  orb::OrbModel::setIsInMeeting(false);
  EXPECT_EQ(orbui::NDAlertViewController::lastShownText(), QStringLiteral("退出登录"));
  EXPECT_EQ(orbui::NDAlertViewController::pendingAnswers(), 0);
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(page->homepageView->isVisible());
}

TEST_F(MasterWindowTest, ConnectionBanner) {
  struct Row {
    const char* what;
    void (*apply)(MasterViewController*);
    int height;
    bool connecting;
    bool failed;
  };
  const Row rows[] = {
      {"disconnected", [](MasterViewController* p) { p->showDisconnectServerView(true, false); }, 32, false, false},
      {"login failed", [](MasterViewController* p) { p->showDisconnectServerView(true, true); }, 32, false, true},
      {"connecting", [](MasterViewController* p) { p->showConnectingView(); }, 32, true, false},
      {"connected again", [](MasterViewController* p) { p->showDisconnectServerView(false, true); }, 0, true, false},
  };
  Open();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    row.apply(page);
    drain();
    EXPECT_EQ(page->disconnectServerViewHeight(), row.height);
    EXPECT_EQ(page->disconnectServerView->isVisible(), row.height > 0);
    EXPECT_EQ(page->connectingView->isHidden(), !row.connecting);
    EXPECT_EQ(page->connectFailView->isHidden(), !row.failed);
    EXPECT_EQ(page->getIsShowConnectingView(), row.connecting && row.height > 0);
    // The columns start below the banner.
    EXPECT_EQ(page->middleView->y(), row.height);
  }
}

TEST_F(MasterWindowTest, HoverImagesKeepTheCurrentTab) {
  struct Row {
    const char* key;
    QPushButton* MasterViewController::*button;
    const char* entered;
    const char* exited;
  };
  // On the home tab.
  const Row rows[] = {
      {"HomepageButton", &MasterViewController::homepageButton, "主界面-首页-down", "主界面-首页-down"},
      {"MeetingButton", &MasterViewController::meetingButton, "主界面-会议-hover", "主界面-会议-normal"},
      {"SettingButton", &MasterViewController::settingButton, "主界面-设置-hover", "主界面-设置-normal"},
      {"JoinMeetingButton", &MasterViewController::joinMeetingButton, "主界面-加入会议-hover",
       "主界面-加入会议-normal"},
  };
  Open();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.key);
    QPushButton* button = page->*row.button;
    page->mouseEntered(QString::fromLatin1(row.key));
    EXPECT_EQ(button->property("imageName").toString(), QString::fromUtf8(row.entered));
    page->mouseEntered(QStringLiteral("NoSuchButton"));
    EXPECT_EQ(button->property("imageName").toString(), QString::fromUtf8(row.entered));
    page->mouseExited(QString::fromLatin1(row.key));
    EXPECT_EQ(button->property("imageName").toString(), QString::fromUtf8(row.exited));
  }
}

TEST_F(MasterWindowTest, TabsShowTheirPages) {
  struct Row {
    const char* button;
    // Shown: meeting list, message list, organisation, meeting information,
    // contact information, chat.
    bool shown[6];
    bool home;
  };
  const Row rows[] = {
      {"meetingButton", {true, false, false, true, false, false}, false},
      {"historyButton", {false, true, false, false, false, true}, false},
      {"contactsButton", {false, false, true, false, true, false}, false},
      {"homepageButton", {false, false, false, false, false, false}, true},
      // The current tab again changes nothing.
      {"homepageButton", {false, false, false, false, false, false}, true},
  };
  Open();
  QWidget* pages[] = {
      OrbViewController::shareInstance<orbui::MeetingListViewController>(),
      OrbViewController::shareInstance<orbui::HistoryViewController>(),
      OrbViewController::shareInstance<orbui::OrganizationViewController>(),
      OrbViewController::shareInstance<orbui::MeetingInformationViewController>(),
      OrbViewController::shareInstance<orbui::ContactInfoViewController>(),
      OrbViewController::shareInstance<orbui::ChatViewController>(),
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.button);
    ASSERT_TRUE(click(QString::fromLatin1(row.button)));
    for (int i = 0; i < 6; ++i) EXPECT_EQ(pages[i]->isVisible(), row.shown[i]) << "page " << i;
    EXPECT_EQ(page->homepageView->isVisible(), row.home);
    EXPECT_EQ(page->isHomepageButtonClicked(), row.home);
    // The current tab's button has its first image, the others the second.
    for (QPushButton* b : {page->homepageButton, page->meetingButton, page->historyButton, page->contactsButton}) {
      const bool current = b->objectName() == QLatin1String(row.button);
      EXPECT_EQ(b->property("imageName").toString().endsWith(QStringLiteral("-down")), current)
          << b->objectName().toStdString();
    }
  }
  // The meeting information view shows without its inner view.
  page->meetingButtonClicked();
  drain();
  EXPECT_FALSE(OrbViewController::shareInstance<orbui::MeetingInformationViewController>()->meetingInfoView->isVisible());
}

TEST_F(MasterWindowTest, AtItsSmallestSizeEveryTabFitsWithNothingOverlapping) {
  Open();
  // Asked for less, the window keeps the size its views are laid out for.
  window->resize(480, 300);
  drain();
  EXPECT_EQ(window->minimumSize(), QSize(MasterViewController::kWidth, MasterViewController::kHeight));
  EXPECT_EQ(window->size(), QSize(MasterViewController::kWidth, MasterViewController::kHeight));
  for (const char* tab : {"homepageButton", "meetingButton", "historyButton", "contactsButton"}) {
    SCOPED_TRACE(tab);
    ASSERT_TRUE(click(QString::fromLatin1(tab)));
    EXPECT_EQ(geometryfaults::Lines(geometryfaults::Faults(page)), "");
  }
  // The messages tab's server banner in each of its states: one text at a time.
  auto* history = OrbViewController::shareInstance<orbui::HistoryViewController>();
  ASSERT_TRUE(click(QStringLiteral("historyButton")));
  const std::function<void()> states[] = {[history] { history->showDisconnectServerView(true, false); },
                                          [history] { history->showConnectingView(); },
                                          [history] { history->showDisconnectServerView(true, true); }};
  for (const auto& state : states) {
    state();
    drain();
    EXPECT_EQ(geometryfaults::Lines(geometryfaults::Faults(page)), "");
  }
  history->showDisconnectServerView(false, false);
  drain();
}

TEST_F(MasterWindowTest, ThePersonalInformationPopoverDrawsItsOwnBackground) {
  Open();
  page->portraitButtonClicked();
  drain();
  QWidget* popover = page->findChild<QWidget*>(QStringLiteral("PersonalInfoViewController"));
  ASSERT_NE(popover, nullptr);
  ASSERT_TRUE(popover->isVisible());
  // The page drawn whole: nothing of the home page beneath (its blue
  // action tiles) shows through the popover.
  const QImage shot = grabWidget(page);
  const QRect box = popover->geometry();
  int through = 0;
  for (int y = box.top(); y <= box.bottom(); ++y) {
    for (int x = box.left(); x <= box.right(); ++x) {
      const QRgb p = shot.pixel(x, y);
      if (qBlue(p) > 180 && qRed(p) < 80 && qGreen(p) > 110 && qGreen(p) < 180) ++through;
    }
  }
  EXPECT_EQ(through, 0) << "pixels of the page's tiles inside the popover " << box.x() << "," << box.y();
  EXPECT_EQ(geometryfaults::Lines(geometryfaults::Faults(popover)), "");
  page->portraitButtonClicked();
  drain();
}

TEST_F(MasterWindowTest, CurrentMeetingCard) {
  struct Row {
    const char* what;
    const char* e164;
    int64_t hour, minute;
    const char* end;
    bool manager;
    const char* info;
    const char* quitTitle;
  };
  const Row rows[] = {
      {"seven digits, manual end", "1234567", 9, 5, "09:05", false, "会议号 123 4567   会议时间 09:05-手动结束",
       "离开会议"},
      {"four digits, planned end", "1234", 14, 30, "15:30", true, "会议号 1234   会议时间 14:30-15:30", "结束会议"},
      {"ten digits", "1239990001", 10, 0, "11:00", false, "会议号 123 9990001   会议时间 10:00-11:00", "离开会议"},
  };
  auto detail = orb::OrbModel::getOngoingMeetingDetailData();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    detail->setName(std::string("周会"));
    detail->setE164(std::string(row.e164));
    detail->setStartTimeHour(row.hour);
    detail->setStartTimeMinute(row.minute);
    detail->setMeetingEndTime(std::string(row.end));
    detail->setIsManager(row.manager);
    page->setHomeMeetingViewInfo();
    EXPECT_EQ(page->meetingNameLabel->text(), QStringLiteral("周会"));
    EXPECT_EQ(page->meetingInfoLabel->text(), QString::fromUtf8(row.info));
    EXPECT_EQ(page->quitMeetingButton->text(), QString::fromUtf8(row.quitTitle));
  }
  detail->resetForTest();
}

// The name's line is 30 high while the name, in the 26-point system font,
// is at most 360 wide, else 65 (two lines), whatever the label's own font.
TEST_F(MasterWindowTest, TheMeetingNameHeightFollowsItsWidthInThe26PointFont) {
  QFont measure = QApplication::font();
  measure.setPixelSize(26);
  const QFontMetrics metrics(measure);
  const auto widthOf = [&](const QString& name) {
    return metrics.boundingRect(QRect(0, 0, 9999, 30), Qt::AlignLeft | Qt::AlignTop, name).width();
  };
  // Twelve and fifteen ideographs: either side of 360 at 26 points.
  const QString twelve = QString(12, QChar(0x4F1A));
  const QString fifteen = QString(15, QChar(0x4F1A));
  ASSERT_LE(widthOf(twelve), 360);
  ASSERT_GT(widthOf(fifteen), 360);
  ASSERT_LE(QFontMetrics(page->meetingNameLabel->font()).horizontalAdvance(fifteen), 360)
      << "the label's own font is smaller: the row would not tell the fonts apart";
  struct Row {
    QString name;
    int height;
  };
  const Row rows[] = {{QStringLiteral("周会"), 30}, {twelve, 30}, {fifteen, 65}, {QString(30, QChar(0x4F1A)), 65},
                      {QString(), 30}};
  auto detail = orb::OrbModel::getOngoingMeetingDetailData();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name.toStdString());
    detail->setName(row.name.toStdString());
    page->setHomeMeetingViewInfo();
    EXPECT_EQ(page->meetingNameLabel->text(), row.name);
    EXPECT_EQ(page->meetingNameLabel->height(), row.height);
  }
  detail->resetForTest();
}

TEST_F(MasterWindowTest, PortraitOrTheDefaultImage) {
  // A small picture as the platform hands it over (PNG bytes).
  QImage picture(128, 128, QImage::Format_ARGB32);
  picture.fill(QColor(30, 148, 218));
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(picture.save(&buffer, "PNG"));
  struct Row {
    const char* what;
    std::optional<orb::Bytes> portrait;
    bool hasIcon;  // the portrait, or the default picture of the table
    const char* image;
    std::optional<orb::Bytes> portrait64 = std::nullopt;  // the personal panel's
  };
  const Row rows[] = {
      {"a portrait", orb::Bytes(png.begin(), png.end()), true, "portrait128"},
      {"no portrait", std::nullopt, true, "主界面-默认头像"},
      {"bytes that are no picture", orb::Bytes{0x89, 'P', 'N', 'G', 0, 1, 2}, true, "主界面-默认头像"},
      // The platform gave the 64-pixel one only: the side bar shows it, as
      // the personal panel does.
      {"the 64-pixel portrait only", std::nullopt, true, "portrait64", orb::Bytes(png.begin(), png.end())},
      {"both", orb::Bytes(png.begin(), png.end()), true, "portrait128", orb::Bytes(png.begin(), png.end())},
  };
  Open();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    auto contact = std::make_shared<orb::ContactData>();
    contact->portrait128 = row.portrait;
    contact->portrait64 = row.portrait64;
    orb::OrbModel::setLoginUserContactData(contact);
    page->updateLoginUserInfo();
    EXPECT_EQ(!page->protraitButton->icon().isNull(), row.hasIcon);
    EXPECT_EQ(page->protraitButton->property("imageName").toString(), QString::fromUtf8(row.image));
  }
  orb::OrbModel::setLoginUserContactData(nullptr);
  page->updateLoginUserInfo();
}

TEST_F(MasterWindowTest, GoldenHome) {
  SetWallTime(QDateTime(QDate(2026, 12, 30), QTime(10, 20, 45)));
  Open();
  // No pointer over a tile (an earlier test may have left one there).
  for (const char* key : {"CreateMeetingButton", "JoinMeetingButton", "AgendaMeetingButton"}) {
    page->mouseExited(QString::fromLatin1(key));
  }
  drain();
  expectMatchesGolden(page, "home");
}

}  // namespace
}  // namespace orbuitest
