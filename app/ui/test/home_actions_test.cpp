// The home page's actions on the main window: the start and booking forms
// laid over the whole page (and the overlay rule they bring), the busy and
// offline refusals, logout refused during a meeting, the personal
// information panel's outside-click monitor, the password-change overlay
// and the camera-off pictures (their pixels, the file's mode, the path the
// media bridge got).
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QPushButton>
#include <QTest>

#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "base/ndalertviewcontroller.h"
#include "base/ndshowmessagewindowcontroller.h"
#include "gui_fixture.h"
#include "master/masterstandins.h"
#include "master/masterviewcontroller.h"
#include "master/masterwindowcontroller.h"
#include "meetinglist/createagendaviewcontroller.h"
#include "meetinglist/createmeetingviewcontroller.h"
#include "meetinglist/meetingagendaviewcontroller.h"
#include "meetinglist/meetinglistviewcontroller.h"
#include "mtapi/mtapi_structs.h"
#include "orb/configfile.h"
#include "orb/modeldata.h"
#include "orb/netutil.h"
#include "orb/versionutil.h"
#include "orb/orbmodel.h"
#include "rtcdevices_double.h"
#include "toast_fixture.h"
#include "video/staticpicture.h"

namespace orbuitest {
namespace homeactions_local {

using orbui::MasterViewController;
using orbui::MasterWindowController;
using orbui::OrbMacWindowController;
using orbui::OrbViewController;

// Drives the main window's home page by simulated clicks or direct calls of its handlers, then
// reads back the result: a form laid over the page, a toast, a panel, a stored setting or a
// picture file. The window, the page and the forms are shared instances, and the user, the rights
// and the meeting flags are static model state, so the fixture sets a known start in SetUp and
// undoes it in TearDown. Several tests walk a table of rows and clear what the last row left
// before the next. Actions are followed by drain, because part of their effect arrives through
// queued work.
void SetHomeLoginUser(const std::string& e164) {
  auto aps = std::make_unique<TMTUserInfoFromAps_Api>();
  std::memset(static_cast<void*>(aps.get()), 0, sizeof *aps);
  std::strncpy(aps->achE164, e164.c_str(), sizeof aps->achE164 - 1);
  orb::OrbModel::setLoginUserInfoFromAps(*aps);
}

// The booking right of the logged-in user (the privilege's meeting flag).
void SetBookingRight(bool enabled) {
  TMtUserPrevilege_Api previlege;
  // The API type is a plain structure, so it is zeroed first; the flags not set here then read as
  // not granted and not as leftover memory.
  std::memset(static_cast<void*>(&previlege), 0, sizeof previlege);
  previlege.bEnableMeeting = enabled ? 1 : 0;
  orb::OrbModel::setLoginUserPrevilege(previlege);
}

// Gives the permission bits alone, without the file type, so the result compares directly with
// 0600 or 0700. A path that cannot be examined gives 0, which fails such a comparison.
mode_t ModeOf(const QString& path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
  return st.st_mode & 0777;
}

class HomeActionsTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (HasFatalFailure()) return;
    // A reachable network is the baseline. Without it the refusal for being offline would hide
    // what the other tests look for; the rows that need to be offline replace this monitor.
    orb::NetworkStatesUtil::setReachabilityMonitor([] { return orb::Reachability::kReachableViaWiFi; });
    SetHomeLoginUser("1110001");
    window = OrbMacWindowController::shareInstance<MasterWindowController>();
    page = OrbViewController::shareInstance<MasterViewController>();
    window->hide();
    window->resize(MasterViewController::kWidth, MasterViewController::kHeight);
    window->showCentredAndActivate();
    drain();
    ASSERT_TRUE(page->isVisible());
    // The page is shared and may still show another section from an earlier test, so each test
    // starts by going back to the home page.
    page->homepageButtonClicked();
    drain();
  }
  void TearDown() override {
    // The forms come down first, while the rest of the state is still in place. The reachability
    // monitor is cleared last, after the drain, so work still queued from the test runs with the
    // monitor present.
    TakeFormsDown();
    orb::OrbModel::setIsInMeeting(false);
    orb::OrbModel::setIsMeetingInComing(false);
    orb::OrbModel::setRegisterProtocol(0);
    SetBookingRight(false);
    MasterViewController::setStaticImageSource(nullptr);
    if (page) {
      page->showModifyLoginPasswordResult(true);
      page->homepageButtonClicked();
      OrbViewController::shareInstance<orbui::PersonalInfoViewController>()->hide();
    }
    if (window) window->hide();
    OrbMacWindowController::shareInstance<orbui::NDShowMessageWindowController>()->dismissNow();
    drain();
    orb::NetworkStatesUtil::setReachabilityMonitor({});
    GuiTest::TearDown();
  }

  // Detaches both forms from the page, whichever is up. The forms are shared and live on without a
  // parent, so a null parent is how the tests recognise a form that is not laid over.
  void TakeFormsDown() {
    OrbViewController::shareInstance<orbui::CreateMeetingViewController>()->removeFromSuperview();
    OrbViewController::shareInstance<orbui::CreateAgendaViewController>()->removeFromSuperview();
    drain();
  }

  // A press and release as the window system delivers them, at a point of
  // the page.
  void ClickPageAt(const QPoint& at, Qt::MouseButton button = Qt::LeftButton) {
    QWidget* top = page->window();
    // The click goes to the native window and not to a widget, so Qt itself finds the widget under
    // the point and the page's monitors get to see the event. That needs window coordinates, hence
    // the mapping from the page.
    QTest::mouseClick(top->windowHandle(), button, Qt::NoModifier, page->mapTo(top, at));
    drain();
  }

  // The widget on top at the middle of the page.
  QWidget* TopAtMiddle() {
    QWidget* top = page->window();
    // childAt returns the deepest child at the point, usually something inside the form and not
    // the form itself. Callers therefore accept either the form or a descendant of it.
    return top->childAt(page->mapTo(top, page->rect().center()));
  }

  MasterWindowController* window = nullptr;
  MasterViewController* page = nullptr;
};

// ---- the start and booking forms

TEST_F(HomeActionsTest, CreateMeetingRefusalsAndTheOverlay) {
  struct Row {
    const char* what;
    bool offline;
    bool inMeeting;
    bool incoming;
    const char* message;  // null: the form is laid over the page
  };
  // The rows fix the order of the refusals. Being offline wins over being in a meeting, as the
  // second row has both and expects the network text; a ringing invitation then changes the text
  // given during a meeting.
  const Row rows[] = {
      {"offline", true, false, false, "网络异常，请检查网络设置。"},
      {"offline during a meeting", true, true, false, "网络异常，请检查网络设置。"},
      {"in a meeting", false, true, false, "当前正在会议中"},
      {"in a meeting, an invitation ringing", false, true, true, "当前已有一路通话"},
      {"idle", false, false, false, nullptr},
  };
  auto* form = OrbViewController::shareInstance<orbui::CreateMeetingViewController>();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TakeFormsDown();
    // The toast is shared too. Without dismissing it, the idle row, which expects an empty text,
    // could read the message of the row before.
    OrbMacWindowController::shareInstance<orbui::NDShowMessageWindowController>()->dismissNow();
    // The flag is copied into the lambda because the monitor stays installed until TearDown
    // replaces it, by which time the table of rows is gone.
    orb::NetworkStatesUtil::setReachabilityMonitor(
        [offline = row.offline] { return offline ? orb::Reachability::kNotReachable : orb::Reachability::kReachableViaWiFi; });
    orb::OrbModel::setIsInMeeting(row.inMeeting);
    orb::OrbModel::setIsMeetingInComing(row.incoming);
    ASSERT_TRUE(clickWidgetAsUser(page->createMeetingButton));
    drain();
    orb::OrbModel::setIsInMeeting(false);
    orb::OrbModel::setIsMeetingInComing(false);
    if (row.message) {
      EXPECT_EQ(ToastText(), QString::fromUtf8(row.message));
      EXPECT_FALSE(form->isViewInSuperview());
      EXPECT_FALSE(page->isOverlayUp());
      continue;
    }
    EXPECT_EQ(ToastText(), QString());
    // A geometry is relative to the parent, so comparing it with the page's rect means "covers the
    // whole page" only once the parent is known to be the page. That is why this check is the
    // fatal one.
    ASSERT_EQ(form->parentWidget(), page);
    EXPECT_EQ(form->geometry(), page->rect());
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form == TopAtMiddle() || form->isAncestorOf(TopAtMiddle()));
    EXPECT_TRUE(page->isOverlayUp());
    EXPECT_TRUE(page->getCreateMeetingViewIsShow());
  }
}

TEST_F(HomeActionsTest, BookingFormLaidOverWithTheListsModel) {
  SetBookingRight(true);
  auto* form = OrbViewController::shareInstance<orbui::CreateAgendaViewController>();
  auto* agenda = OrbViewController::shareInstance<orbui::MeetingAgendaViewController>();
  ASSERT_TRUE(clickWidgetAsUser(page->agendaMeetingButton));
  drain();
  ASSERT_EQ(form->parentWidget(), page);
  EXPECT_EQ(form->geometry(), page->rect());
  EXPECT_TRUE(form->isVisible());
  EXPECT_TRUE(form == TopAtMiddle() || form->isAncestorOf(TopAtMiddle()));
  EXPECT_EQ(form->meetingAgendaModel(), agenda->meetingAgendaModel());
  EXPECT_TRUE(page->isOverlayUp());
  // The form follows the page's size.
  window->resize(MasterViewController::kWidth + 40, MasterViewController::kHeight + 20);
  drain();
  EXPECT_EQ(form->geometry(), page->rect());
  window->resize(MasterViewController::kWidth, MasterViewController::kHeight);
  drain();
  // Without the booking right nothing is laid over.
  TakeFormsDown();
  SetBookingRight(false);
  // The handler is called directly, so the refusal is checked in the handler itself, whatever
  // state the button is in without the right.
  page->agendaMeetingButtonClicked();
  drain();
  EXPECT_EQ(form->parentWidget(), nullptr);
  EXPECT_FALSE(page->isOverlayUp());
}

TEST_F(HomeActionsTest, OverlayBlocksTheOtherActions) {
  struct Row {
    const char* what;
    void (*raise)(MasterViewController*);
  };
  const Row rows[] = {
      {"start form", [](MasterViewController* p) { p->createMeetingButtonClicked(); }},
      {"booking form",
       [](MasterViewController* p) {
         // The right has to be granted before the handler runs; without it no form is laid over
         // and the check that an overlay is up would stop the test.
         SetBookingRight(true);
         p->agendaMeetingButtonClicked();
       }},
      {"password change", [](MasterViewController* p) { p->showModifyPasswordView(true); }},
  };
  auto* create = OrbViewController::shareInstance<orbui::CreateMeetingViewController>();
  auto* booking = OrbViewController::shareInstance<orbui::CreateAgendaViewController>();
  auto* list = OrbViewController::shareInstance<orbui::MeetingListViewController>();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    row.raise(page);
    drain();
    ASSERT_TRUE(page->isOverlayUp());
    // Remembers which form this row raised. For the start form that is true and false, and after
    // the four calls below both must be unchanged: the form up stays, and no second one joins it.
    const bool createUp = create->isViewInSuperview();
    const bool bookingUp = booking->parentWidget() != nullptr;
    page->createMeetingButtonClicked();
    page->agendaMeetingButtonClicked();
    page->joinMeetingButtonClicked();
    page->portraitButtonClicked();
    drain();
    EXPECT_EQ(create->isViewInSuperview(), createUp);
    EXPECT_EQ(booking->parentWidget() != nullptr, bookingUp);
    // Each refused action has its own trace: a refused join leaves the list hidden and the home
    // page visible, and a refused portrait click leaves the panel closed and no event monitor
    // installed.
    EXPECT_FALSE(list->isVisible());
    EXPECT_TRUE(page->homepageView->isVisible());
    EXPECT_FALSE(OrbViewController::shareInstance<orbui::PersonalInfoViewController>()->isVisible());
    EXPECT_FALSE(page->hasEventMonitor());
    // Both ways of clearing run for every row, whichever overlay it raised, so that the next row
    // starts with none.
    page->showModifyPasswordView(false);
    TakeFormsDown();
    EXPECT_FALSE(page->isOverlayUp());
  }
}

TEST_F(HomeActionsTest, PasswordChangeOverlay) {
  auto* change = OrbViewController::shareInstance<orbui::ModifyPasswordViewController>();
  struct Row {
    const char* what;
    bool forced;
  };
  const Row rows[] = {{"the user's own request", false}, {"the server's demand", true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The two ways in, on request and on demand, must end in the same overlay: same parent, same
    // geometry, same flag. One set of checks therefore serves both.
    if (row.forced) {
      page->showModifyLoginPasswordAlertView();
    } else {
      page->showModifyPasswordView(true);
    }
    drain();
    EXPECT_TRUE(page->isModifyingPassword());
    ASSERT_EQ(change->parentWidget(), page);
    EXPECT_EQ(change->geometry(), page->rect());
    EXPECT_TRUE(change->isVisible());
    page->showModifyPasswordView(false);
    drain();
    EXPECT_FALSE(page->isModifyingPassword());
    EXPECT_FALSE(change->isVisible());
    page->showModifyLoginPasswordResult(true);
    drain();
  }
}

// ---- logout

TEST_F(HomeActionsTest, LogoutInAMeetingKeepsTheUser) {
  orb::OrbModel::setIsInMeeting(true);
  // The answer has to be set before the click, since the click is what raises the alert. It
  // confirms, so the user stays logged in because of the meeting and not because the question was
  // declined.
  orbui::NDAlertViewController::setNextAnswer(orbui::NDAlertViewController::kConfirm);
  ASSERT_TRUE(clickWidgetAsUser(page->logoutButton));
  drain();
  orb::OrbModel::setIsInMeeting(false);
  EXPECT_EQ(orbui::NDAlertViewController::lastShownText(), QStringLiteral("退出登录"));
  EXPECT_EQ(orb::OrbModel::getLoginUserE164(), "1110001");
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(page->homepageView->isVisible());
}

// ---- the personal information panel

TEST_F(HomeActionsTest, PanelClosesOnAnOutsideClickAndOnThePortraitOnce) {
  auto* panel = OrbViewController::shareInstance<orbui::PersonalInfoViewController>();
  struct Row {
    const char* what;
    bool onPortrait;
    bool insidePanel;
    Qt::MouseButton button;
    bool openAfter;
    bool monitorAfter;
  };
  const Row rows[] = {
      {"left click outside", false, false, Qt::LeftButton, false, false},
      {"right click outside", false, false, Qt::RightButton, false, false},
      {"click inside the panel", false, true, Qt::LeftButton, true, true},
      {"click on the portrait button", true, false, Qt::LeftButton, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The portrait button both opens and closes the panel, so the panel is hidden first to make
    // the next click an opening one.
    panel->hide();
    ASSERT_TRUE(clickWidgetAsUser(page->protraitButton));
    drain();
    ASSERT_TRUE(panel->isVisible());
    ASSERT_TRUE(page->hasEventMonitor());
    QPoint at(page->width() - 60, page->height() - 8);  // the home page's empty bottom corner
    if (row.insidePanel) at = panel->geometry().center();
    // This click concerns the monitor, as one outside the panel, and the button, as a toggle. The
    // row expects a closed panel, so a close by one followed by a reopening by the other would
    // fail here.
    if (row.onPortrait) at = page->protraitButton->mapTo(page, page->protraitButton->rect().center());
    ClickPageAt(at, row.button);
    EXPECT_EQ(panel->isVisible(), row.openAfter);
    EXPECT_EQ(page->hasEventMonitor(), row.monitorAfter);
    // A later click elsewhere changes nothing when the panel is closed.
    ClickPageAt(QPoint(page->width() - 60, page->height() - 8));
    // For the rows that closed the panel, this later click must not bring it back. For the row
    // that clicked inside, it is the first click outside, and the monitor being gone afterwards
    // shows that it was handled.
    EXPECT_FALSE(panel->isVisible() && !row.openAfter);
    EXPECT_FALSE(page->hasEventMonitor());
  }
}

// ---- the personal meeting room popup (edition 2)

TEST_F(HomeActionsTest, PersonalRoomPopupAndItsSwitch) {
  // The edition is global to the process, so it is kept here and restored at the end of the test.
  const int32_t edition = orb::NDVersionUtil::readNovadeskCustomer();
  orb::NDVersionUtil::setNovadeskCustomer(2);
  orb::ConfigFileController::createSystemSettingConfigFile();
  orb::OrbModel::setPersonalMeetingRoom(std::make_shared<orb::PersonalMeetingRoomData>());
  page->updatePersonalMeetingRoomView();
  drain();
  ASSERT_TRUE(page->personalMeetingRoomSetButton->isVisible());
  struct Row {
    const char* what;
    bool stored;       // "PersonalMeetingRoomState" before the popup opens
    bool flip;         // the switch clicked while open
    const char* close; // "outside", "inside", "button"
    bool openAfter;
  };
  const Row rows[] = {
      {"on, closed outside", true, false, "outside", false},
      {"off, switched on, closed by the button", false, true, "button", false},
      {"on, switched off, a click inside keeps it", true, true, "inside", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Also closes the popup if the row before left it open, so the click below opens it. The call
    // after the loop does the same for the last row, which ends with the popup still open.
    page->updatePersonalMeetingRoomView();
    // Stored before the click because the switch is expected to show the stored value once the
    // popup opens. In the second row false is stored, the switch opens unchecked, and flipping it
    // must write true.
    orb::ConfigFileController::modifySystemSettingPathValueOnKey("PersonalMeetingRoomState", orb::PlistValue(row.stored));
    ASSERT_TRUE(clickWidgetAsUser(page->personalMeetingRoomSetButton));
    drain();
    ASSERT_TRUE(page->personalMeetingRoomSetButtonView->isVisible());
    EXPECT_TRUE(page->hasPersonalMeetingRoomMonitor());
    EXPECT_EQ(page->personalMeetingRoomSwitchButton->isChecked(), row.stored);
    if (row.flip) {
      ASSERT_TRUE(clickWidgetAsUser(page->personalMeetingRoomSwitchButton));
      drain();
      const std::optional<orb::PlistValue> written =
          orb::ConfigFileController::getSystemSettingPathValueWithKey("PersonalMeetingRoomState");
      ASSERT_TRUE(written.has_value());
      EXPECT_EQ(written->boolValue(), !row.stored);
      EXPECT_TRUE(page->personalMeetingRoomSetButtonView->isVisible()) << "a click on the switch keeps it open";
    }
    // Made a std::string so that the comparisons below look at the characters; comparing the
    // table's const char pointers would compare addresses.
    const std::string close = row.close;
    if (close == "outside") ClickPageAt(QPoint(page->width() - 60, page->height() - 8));
    if (close == "inside") {
      ClickPageAt(page->personalMeetingRoomSetButtonView->geometry().topLeft() + QPoint(4, 4));
    }
    if (close == "button") {
      ASSERT_TRUE(clickWidgetAsUser(page->personalMeetingRoomSetButton));
      drain();
    }
    // The popup, the button's checked state and the monitor have to change together. A monitor
    // outliving the popup would go on reacting to clicks with nothing left to close.
    EXPECT_EQ(page->personalMeetingRoomSetButtonView->isVisible(), row.openAfter);
    EXPECT_EQ(page->personalMeetingRoomSetButton->isChecked(), row.openAfter);
    EXPECT_EQ(page->hasPersonalMeetingRoomMonitor(), row.openAfter);
  }
  page->updatePersonalMeetingRoomView();
  EXPECT_FALSE(page->hasPersonalMeetingRoomMonitor());
  orb::OrbModel::setPersonalMeetingRoom(nullptr);
  orb::NDVersionUtil::setNovadeskCustomer(edition);
  page->personalMeetingRoomSetButton->hide();
}

// ---- camera-off pictures

class HomeStaticPictureTest : public HomeActionsTest {
 protected:
  static QImage Solid(int w, int h, const QColor& colour) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
  }
  // Masks: transparent but for their top-left pixel.
  static QImage Mask(const QColor& corner) {
    QImage image(282, 282, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // The one opaque pixel marks the square's exact corner in the composed picture, while the
    // transparent rest lets the portrait below show through.
    image.setPixelColor(0, 0, corner);
    return image;
  }
  void UseArtwork(bool withStream, bool withLocal) {
    // Each part has a colour of its own, blue and yellow for the stream picture, green and magenta
    // for the local one, so a single pixel tells which background or mask was used. A null image
    // plays the part of missing artwork. The flags are captured by value because the source is
    // kept after this method returns.
    MasterViewController::setStaticImageSource([withStream, withLocal](const QString& name) -> QImage {
      if (name == QStringLiteral("RTC关闭摄像头背景图")) return withStream ? Solid(1280, 720, Qt::blue) : QImage();
      if (name == QStringLiteral("关闭摄像头背景图")) return withLocal ? Solid(1280, 720, Qt::green) : QImage();
      if (name == QStringLiteral("RTC头像遮罩")) return Mask(Qt::yellow);
      if (name == QStringLiteral("头像遮罩")) return Mask(Qt::magenta);
      return {};
    });
    page->protraitButton->setIcon(QIcon(QPixmap::fromImage(Solid(282, 282, Qt::red))));
  }
  static std::string PathOfCall(const RtcDevicesDouble& devices) {
    // Returns the argument of the first recorded call that begins with the name and a space, or an
    // empty string if there was none, which the tests read as "the bridge was not told".
    for (const std::string& call : devices.calls) {
      if (call.rfind("setStaticImage ", 0) == 0) return call.substr(std::strlen("setStaticImage "));
    }
    return {};
  }
};

TEST_F(HomeStaticPictureTest, SquarePlacedFromTheBottomLeft) {
  RtcDevicesDouble devices;
  // Emptied first, so that a picture found in the model afterwards can only come from the call
  // under test.
  orb::OrbModel::setStaticPicture(nullptr);
  orb::OrbModel::setRegisterProtocol(2);
  UseArtwork(true, true);
  page->saveStaticImageView();
  // The bridge is told on the device thread.
  drain();

  // The stream picture: written 0600 into a 0700 folder, its path given to
  // the bridge.
  const QString path = QString::fromStdString(PathOfCall(devices));
  ASSERT_FALSE(path.isEmpty());
  EXPECT_EQ(ModeOf(path), 0600u);
  EXPECT_EQ(ModeOf(QFileInfo(path).absolutePath()), 0700u);
  QImage stream(path);
  ASSERT_EQ(stream.size(), QSize(1280, 720));
  // Bottom 211 → top 720 − 211 − 282 = 227.
  struct Pixel {
    int x, y;
    QColor colour;
  };
  // The 282 square is centred across the width: (1280 − 282) / 2 = 499, so it covers columns 499
  // to 780 and, from the top at 227, rows 227 to 508. The points sit on both sides of these edges,
  // so a shift by one pixel shows: 780 is still red, 781 is blue again.
  const Pixel streamPixels[] = {
      {640, 226, Qt::blue}, {640, 227 + 1, Qt::red}, {499, 227, Qt::yellow}, {498, 300, Qt::blue},
      {780, 300, Qt::red},  {781, 300, Qt::blue},   {640, 508, Qt::red},    {640, 509, Qt::blue},
  };
  for (const Pixel& p : streamPixels) {
    SCOPED_TRACE(testing::Message() << "stream " << p.x << "," << p.y);
    EXPECT_EQ(stream.pixelColor(p.x, p.y).rgb(), p.colour.rgb());
  }

  // The local picture: kept in the model, the square 8 higher (top 219).
  std::shared_ptr<const orb::Bytes> kept = orb::OrbModel::getStaticPicture();
  ASSERT_TRUE(kept);
  QImage local;
  ASSERT_TRUE(local.loadFromData(kept->data(), static_cast<int>(kept->size()), "PNG"));
  // From 219 the square reaches row 219 + 282 − 1 = 500, so 500 is still portrait and 501 is
  // background.
  const Pixel localPixels[] = {
      {640, 218, Qt::green}, {640, 220, Qt::red}, {499, 219, Qt::magenta}, {640, 500, Qt::red}, {640, 501, Qt::green},
  };
  // The tiles' pixmap of it (made from the composed picture, not decoded
  // back) shows the same.
  const QImage tiles = orbui::staticPicturePixmap().toImage();
  ASSERT_EQ(tiles.size(), local.size());
  for (const Pixel& p : localPixels) {
    SCOPED_TRACE(testing::Message() << "local " << p.x << "," << p.y);
    // rgb() compares the colour channels alone and leaves the alpha out.
    EXPECT_EQ(local.pixelColor(p.x, p.y).rgb(), p.colour.rgb());
    EXPECT_EQ(tiles.pixelColor(p.x, p.y).rgb(), p.colour.rgb());
  }
}

TEST_F(HomeStaticPictureTest, SkippedWithoutArtworkOrOtherProtocol) {
  struct Row {
    const char* what;
    int32_t protocol;
    bool stream;
    bool local;
    bool bridgeCalled;
    bool kept;
  };
  // The rows show the order of the work. Without the stream background nothing is made, not even
  // the local picture whose artwork is there; without the local one the stream picture has already
  // gone to the bridge and just the model stays empty.
  const Row rows[] = {
      {"protocol 1", 1, true, true, false, false},
      {"no stream background", 2, false, true, false, false},
      {"no local background", 2, true, false, true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // A new double for each row, so a call recorded in one row cannot count for the next.
    RtcDevicesDouble devices;
    orb::OrbModel::setStaticPicture(nullptr);
    orb::OrbModel::setRegisterProtocol(row.protocol);
    UseArtwork(row.stream, row.local);
    page->saveStaticImageView();
    drain();
    EXPECT_EQ(!PathOfCall(devices).empty(), row.bridgeCalled);
    EXPECT_EQ(orb::OrbModel::getStaticPicture() != nullptr, row.kept);
  }
}

TEST_F(HomeStaticPictureTest, SaveImageWritesThePrivateFile) {
  QWidget view;
  view.resize(1280, 720);
  view.setAutoFillBackground(true);
  QPalette palette = view.palette();
  // One colour fills the whole view, so the pixel at the centre is enough to tell that the view's
  // own content was saved.
  palette.setColor(QPalette::Window, Qt::darkCyan);
  view.setPalette(palette);
  ASSERT_TRUE(page->saveImage(&view));
  const QString path = QString::fromStdString(orb::OrbModel::getStaticPicturePath());
  EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("CustomStaticPicture.png"));
  EXPECT_EQ(QFileInfo(path).absolutePath(), QDir(MasterViewController::staticPictureFolder()).absolutePath());
  EXPECT_EQ(ModeOf(path), 0600u);
  QImage saved(path);
  ASSERT_EQ(saved.size(), QSize(1280, 720));
  EXPECT_EQ(saved.pixelColor(640, 360).rgb(), QColor(Qt::darkCyan).rgb());
  // A null view is refused with false and is not an error for the caller to prevent.
  EXPECT_FALSE(page->saveImage(nullptr));
}

}  // namespace homeactions_local
}  // namespace orbuitest
