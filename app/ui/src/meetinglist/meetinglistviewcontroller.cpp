/*
 * Turns the meeting model's reports into windows, rows and messages, and the user's clicks into
 * calls on that model. A join first swaps the main window for the calling window and then asks the
 * model, whose state and result blocks decide what is shown next. A list query raises the refresh
 * strip and arms a time-out; the model's update or that time-out ends the wait. While isSearch_ is
 * set, row numbers count within the search result instead of the whole list, so rows are resolved
 * through recordAtRow. Model blocks and server notifications reach the page through
 * runOnMainForPage.
 */
#include "meetinglist/meetinglistviewcontroller.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <mutex>
#include <vector>
#include <string>
#include <utility>

#include "chat/chatimages.h"
#include "base/ndcustomtextfield.h"
#include "base/textlabel.h"
#include "calling/meetingcalledviewcontroller.h"
#include "chat/chatroomsviewcontroller.h"
#include "chat/historyviewcontroller.h"
#include "contacts/organizationviewcontroller.h"
#include "contacts/selectcontactviewcontroller.h"
#include "calling/meetingcallingviewcontroller.h"
#include "calling/meetingcallingwidonwcontroller.h"
#include "login/loginviewcontroller.h"
#include "master/masterstandins.h"
#include "master/masterviewcontroller.h"
#include "master/masterwindowcontroller.h"
#include "meeting/meetingviewcontroller.h"
#include "meeting/meetingwindowcontroller.h"
#include "meetingpanels/invitememberviewcontroler.h"
#include "meetingpanels/meetingmemberviewcontroller.h"
#include "meetinglist/meetinginformationviewcontroller.h"
#include "meetinglist/meetingpasswordviewcontroller.h"
#include "meetinglist/meetingmediasetting.h"
#include "settings/loginsettingviewcontroller.h"
#include "meetinglist/meetingpalette.h"
#include "meetinglist/pageonmain.h"
#include "meetingpresenters/meetinglistpresenter.h"
#include "meetingpanels/qualitymonitorviewcontroller.h"
#include "mtc/platform/dispatch.h"
#include "mtc/platform/notification.h"
#include "orb/chat/chatroomsmodel.h"
#include "shell/composition.h"
#include "meeting/devicecalls.h"
#include "mtrtcmphost/rtchelper.h"
#include "orb/errorplist.h"
#include "orb/meeting/meetingcallingmodel.h"
#include "orb/meeting/meetinglistmodel.h"
#include "orb/modeldata.h"
#include "orb/modelhelpers.h"
#include "orb/netutil.h"
#include "orb/orbmodel.h"
#include "orb/plist.h"
#include "orb/versionutil.h"

namespace orbui {

namespace meetinglistvc {

constexpr int kStripHeight = 44;
constexpr int kBannerHeight = 32;
constexpr int kSearchHeight = 32;
constexpr int kRefreshHeight = 40;
constexpr int kRefreshFrameMs = 100;
constexpr int kVirtualMeetingDelayMs = 2000;
const QColor kListGrey(242, 244, 245);
const QColor kBannerRed(237, 209, 210);
const QColor kConnectingBlue(220, 233, 253);
const QColor kHighlight(215, 217, 218);

// A console line and the application log.
void log(const std::string& text) { orb::ConsoleLog(text); }

template <class W>
W* named(W* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

QLabel* label(QWidget* parent, const char* name, const QString& text) {
  auto* l = named(makeTextLabel(text, parent), name);
  return l;
}

// The spinning refresh picture at the angle.
QPixmap refreshPicture(int angle) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  // The origin moves to the middle of the 16 by 16 picture before the rotation, so the arc turns
  // about its own centre and not about the corner.
  painter.translate(8, 8);
  painter.rotate(angle);
  QPen pen(QColor(30, 148, 218), 2);
  pen.setCapStyle(Qt::RoundCap);
  painter.setPen(pen);
  // Qt counts arc angles in sixteenths of a degree: 270 * 16 is three quarters of a circle, and
  // the open quarter is what makes the turning visible.
  painter.drawArc(QRectF(-6, -6, 12, 12), 0, 270 * 16);
  return pixmap;
}

// Replacements for two calls that leave this page, shared by the whole process. An empty function
// means the real call is made; the lock guards both functions.
struct Seams {
  std::mutex lock;
  MeetingListViewController::RtcConfigSink rtcConfig;
  std::function<void()> stopCamera;
};

Seams& seams() {
  static Seams s;
  return s;
}

// Calls the test's replacement in `slot` when one is set (false: none is).
template <class Sink, class... Args>
bool callSeam(Sink Seams::*slot, const Args&... args) {
  // The function is copied under the lock and called after its release. A replacement may
  // therefore set or clear a seam itself without locking the mutex twice, and a change from
  // another thread cannot destroy it in the middle of the call.
  Sink sink;
  {
    std::lock_guard<std::mutex> guard(seams().lock);
    sink = seams().*slot;
  }
  if (!sink) return false;
  sink(args...);
  return true;
}

void sendRtcConfig(const mtrtcmphost::RtcConfigData& config) {
  if (!callSeam(&Seams::rtcConfig, config)) mtrtcmphost::RtcHelper::sharedInstance().initWithConfig(config);
}

void stopCamera() {
  if (!callSeam(&Seams::stopCamera)) DeviceCalls::shared().setCameraCapturerRunning(false);
}

// The text of the "MeetingError" list for the code (its fall-back entry for
// a code it lacks).
QString meetingErrorText(int64_t code) {
  const std::optional<std::string> text = orb::ErrorPlistUtil::meetingErrorID(static_cast<uint64_t>(code));
  return text ? QString::fromStdString(*text) : QString();
}

// The window of the settings page when it is on screen (the page hosted by
// a window of its own, not by the in-meeting panel); nullptr otherwise.
QWidget* visibleSettingsWindow() {
  auto* page = OrbViewController::registeredInstance<LoginSettingViewController>();
  if (page == nullptr) return nullptr;
  QWidget* window = page->window();
  // A widget without a host is its own window(), so the first test sorts out a page that exists
  // but has not been put into a window.
  if (window == page || window == nullptr || !window->isVisible()) return nullptr;
  if (window == OrbMacWindowController::shareInstance<MeetingWindowController>()->window()) return nullptr;
  return window;
}

}  // namespace meetinglistvc

MeetingListViewController::MeetingListViewController(QWidget* parent) : OrbMacViewController(parent) {
  setObjectName(QStringLiteral("MeetingListViewController"));
  // The model, armed with the meeting window's model and the login model.
  meetingListModel_ = orb::MeetingListModel::create();
  meetingListModel_->initMeetingModel(shareInstance<MeetingViewController>()->meetingModel(),
                                      shareInstance<LoginViewController>()->loginModel());
}

// Builds the widgets in stacking order: among siblings, one created later lies above the earlier
// ones, so the two idle panels cover the table and the refresh strip covers them. The edition
// layout comes last because it positions all of these widgets. The two meeting buttons and the
// refresh label get no text here; freshUIByLanguage supplies it.
void MeetingListViewController::loadView() {
  namespace local = meetinglistvc;
  fillMeetingBackground(this, local::kListGrey);

  // The banner.
  disconnectServerView = local::named(new QWidget(this), "disconnectServerView");
  fillMeetingBackground(disconnectServerView, local::kBannerRed);
  disconnectLabel = local::label(disconnectServerView, "disconnectLabel", QStringLiteral("网络异常，请检查网络设置。"));
  // This view and loginFailView are children of the banner and as large as it is. Showing one
  // covers the network message behind it, and hiding the banner hides them too.
  connectingView = local::named(new QWidget(disconnectServerView), "connectingView");
  fillMeetingBackground(connectingView, local::kConnectingBlue);
  connectingLabel = local::label(connectingView, "connectingLabel", QStringLiteral("正在连接服务器..."));
  loginFailView = local::named(new QWidget(disconnectServerView), "loginFailView");
  fillMeetingBackground(loginFailView, local::kBannerRed);
  loginFailLabel = local::label(loginFailView, "loginFailLabel", QStringLiteral("连接失败"));
  connectingView->hide();
  loginFailView->hide();
  disconnectServerView->hide();

  // The join strip.
  joinMeetingTitleView = local::named(new QWidget(this), "joinMeetingTitleView");
  fillMeetingBackground(joinMeetingTitleView, local::kListGrey);
  groupMeetingButton = local::named(new QPushButton(joinMeetingTitleView), "groupMeetingButton");
  groupMeetingButton->setStyleSheet(QStringLiteral(
      "QPushButton{background:rgb(30,148,218);color:white;border:none;border-radius:4px;font-size:13px;}"));
  meetingNumberButton = local::named(new QPushButton(joinMeetingTitleView), "meetingNumberButton");
  meetingNumberButton->setStyleSheet(QStringLiteral(
      "QPushButton{background:rgb(30,148,218);color:white;border:none;border-radius:4px;font-size:13px;}"));
  connect(meetingNumberButton, &QPushButton::clicked, this, [this] { meetingNumberButtonClicked(); });
  connect(groupMeetingButton, &QPushButton::clicked, this, [this] { groupMeetingButtonClicked(); });

  // The search field and the refresh button.
  searchImageView = local::named(new QWidget(this), "searchImageView");
  searchImageView->setStyleSheet(
      QStringLiteral("#searchImageView{background:white;border:1px solid rgb(221,223,224);border-radius:4px;}"));
  searchTextField = local::named(new NDCustomTextField(searchImageView), "searchTextField");
  searchTextField->setPlaceholderText(QStringLiteral("搜索"));
  searchTextField->setFrame(false);
  searchTextField->setStyleSheet(QStringLiteral("background:transparent;font-size:12px;color:rgb(51,51,51);"));
  searchTextField->installEventFilter(this);
  // textEdited reports the user's edits but not setText or clear, so the handlers can write a
  // corrected text back into the field without being called again.
  connect(searchTextField, &QLineEdit::textEdited, this, [this] {
    if (!searchEditing_) {
      searchEditing_ = true;
      textFieldTextBeginEditChange();
    }
    textFieldTextDidChange();
  });
  // Return ends an edit session as the loss of focus does; the next keystroke then counts as a
  // first edit again and goes through textFieldTextBeginEditChange.
  connect(searchTextField, &QLineEdit::editingFinished, this, [this] { searchEditing_ = false; });
  clearSearchButton = local::named(new QPushButton(searchImageView), "clearSearchButton");
  clearSearchButton->setAccessibleName(QStringLiteral("清除搜索"));
  setNamedImage(clearSearchButton, QStringLiteral("清除搜索"));
  clearSearchButton->setFlat(true);
  clearSearchButton->setCursor(Qt::PointingHandCursor);
  clearSearchButton->hide();
  connect(clearSearchButton, &QPushButton::clicked, this, [this] { clearSearchButtonClicked(); });
  refreshButton = local::named(new QPushButton(this), "refreshButton");
  refreshButton->setAccessibleName(QStringLiteral("刷新"));
  setNamedImage(refreshButton, QStringLiteral("刷新"));
  refreshButton->setFlat(true);
  refreshButton->setCursor(Qt::PointingHandCursor);
  connect(refreshButton, &QPushButton::clicked, this, [this] { refreshButtonClicked(); });

  // The list and the panels over it.
  meetingListTableView = local::named(new MeetingListTableView(this), "meetingListTableView");
  meetingListTableView->setDataSource(this);
  searchIdleView = local::named(new QWidget(this), "searchIdleView");
  fillMeetingBackground(searchIdleView, local::kListGrey);
  auto* searchIdleLabel = local::label(searchIdleView, "searchIdleLabel", QStringLiteral("无搜索结果"));
  searchIdleLabel->setAlignment(Qt::AlignCenter);
  searchIdleLabel->setStyleSheet(QStringLiteral("color:rgb(153,153,153);font-size:13px;"));
  searchIdleView->hide();
  meetingListIdleView = local::named(new QWidget(this), "meetingListIdleView");
  fillMeetingBackground(meetingListIdleView, local::kListGrey);
  meetingListIdleLabel = local::label(meetingListIdleView, "meetingListIdleLabel", QStringLiteral("暂无会议"));
  meetingListIdleLabel->setAlignment(Qt::AlignCenter);
  meetingListIdleLabel->setStyleSheet(QStringLiteral("color:rgb(153,153,153);font-size:13px;"));
  meetingListIdleView->hide();
  refreshView = local::named(new QWidget(this), "refreshView");
  fillMeetingBackground(refreshView, local::kListGrey);
  refreshingImageView = local::label(refreshView, "refreshingImageView", QString());
  setNamedImage(refreshingImageView, QStringLiteral("登录中"));
  refreshingImageView->setAccessibleName(QStringLiteral("登录中"));
  refreshLabel = local::label(refreshView, "refreshLabel", QString());
  refreshLabel->setAlignment(Qt::AlignCenter);
  refreshLabel->setStyleSheet(QStringLiteral("color:rgb(102,102,102);font-size:12px;"));
  refreshView->hide();

  searchString_.clear();
  selectRow_ = kNoRow;
  applyEditionLayout();
}

// The choice sets the width of the search field and the left edge of the group button. The refresh
// button follows the field: it stands at x = 12 + 192 + 6 = 210 in the narrow layout and at 12 +
// 226 + 6 = 244 in the other.
void MeetingListViewController::applyEditionLayout() {
  // The join-by-number button stays in every edition: it is the tab's only
  // way to the join panel.
  if (orb::NDVersionUtil::readNovadeskCustomer() == 2) {
    searchImageViewWidthConstraint = 192;
    groupMeetingButtonLeadingConstraint = 46;
  } else {
    searchImageViewWidthConstraint = 226;
    groupMeetingButtonLeadingConstraint = 8;
  }
  layoutRegions();
}

void MeetingListViewController::viewDidLoad() {
  OrbMacViewController::viewDidLoad();
  observeServerNotifications();
  // Leaving a meeting's chat room takes it off the room list.
  if (std::shared_ptr<orb::ChatroomsModel> rooms = shareInstance<ChatroomsViewController>()->chatroomsModel()) {
    // The page keeps the adapter in a member and also hands it to the model. Without a rooms model
    // this step is left out and the meeting list works without one.
    meetingChatrooms_ = OrbComposition::makeMeetingChatrooms(rooms);
    meetingListModel_->initWithChatroomsModel(meetingChatrooms_);
  }
}

MeetingListViewController::~MeetingListViewController() {
  *alive_ = false;
  if (meetingListModel_) {
// ORB_MEETING_LIST_BLOCKS applies this macro to each block it lists, so a block added to that list
// is cleared here as well. The alive flag goes down first, because calls already queued hold a
// copy of the pointer to it and clearing the blocks cannot take them back.
#define ORB_MEETINGLISTVC_CLEAR(name, Name, Sig) meetingListModel_->set##Name(nullptr);
    ORB_MEETING_LIST_BLOCKS(ORB_MEETINGLISTVC_CLEAR)
#undef ORB_MEETINGLISTVC_CLEAR
  }
}

// Uses the widgets without creating them, so it has to come after loadView. The refresh label's
// wording is set here alone, and setRefreshing just shows or hides the strip around it.
void MeetingListViewController::freshUIByLanguage() {
  meetingNumberButton->setText(QStringLiteral("会议号入会"));
  groupMeetingButton->setText(QStringLiteral("发起会议"));
  disconnectLabel->setText(QStringLiteral("网络异常，请检查网络设置。"));
  connectingLabel->setText(QStringLiteral("正在连接服务器..."));
  loginFailLabel->setText(QStringLiteral("连接失败"));
  refreshLabel->setText(QStringLiteral("正在为您刷新会议列表，请稍候..."));
}

void MeetingListViewController::clearViewController() {}

// Places the regions from top to bottom out of the banner height and the top gap. With no banner
// and a gap of 12 the search field starts at 12 + 44 = 56 and the list at 56 + 32 + 8 = 96. With
// the banner of 32 and a gap of 0 they start at 76 and 116. Code that changes one of the
// constraint members has to call this afterwards, and loadView must have run before.
void MeetingListViewController::layoutRegions() {
  namespace local = meetinglistvc;
  const int w = width();
  const int banner = disconnectHeightConstraint;
  disconnectServerView->setGeometry(0, 0, w, banner);
  connectingView->setGeometry(0, 0, w, banner);
  loginFailView->setGeometry(0, 0, w, banner);
  for (QLabel* l : {disconnectLabel, connectingLabel, loginFailLabel}) l->setGeometry(12, 0, w - 24, banner);
  // The strip sits under the banner; its buttons keep the top gap.
  const int gap = joinMeetingTitleViewTopConstraint;
  joinMeetingTitleView->setGeometry(0, banner, w, gap + local::kStripHeight);
  groupMeetingButton->setGeometry(groupMeetingButtonLeadingConstraint, gap, 100, 32);
  meetingNumberButton->setGeometry(w - 112, gap, 100, 32);
  const int searchTop = banner + gap + local::kStripHeight;
  const int sw = searchImageViewWidthConstraint;
  searchImageView->setGeometry(12, searchTop, sw, local::kSearchHeight);
  searchTextField->setGeometry(10, 2, sw - 36, local::kSearchHeight - 4);
  clearSearchButton->setGeometry(sw - 24, (local::kSearchHeight - 16) / 2, 16, 16);
  refreshButton->setGeometry(12 + sw + 6, searchTop + 2, 24, 24);
  const int top = searchTop + local::kSearchHeight + 8;
  // A page lower than its fixed parts gives the list height 0 instead of a negative one.
  const QRect list(0, top, w, std::max(0, height() - top));
  meetingListTableView->setGeometry(list);
  searchIdleView->setGeometry(list);
  meetingListIdleView->setGeometry(list);
  // loadView keeps no member for the label of this panel, so it is found among the panel's
  // children.
  for (QObject* o : searchIdleView->children()) {
    if (auto* l = qobject_cast<QLabel*>(o)) l->setGeometry(0, 60, w, 24);
  }
  meetingListIdleLabel->setGeometry(0, 60, w, 24);
  refreshView->setGeometry(0, top, w, local::kRefreshHeight);
  refreshingImageView->setGeometry(16, (local::kRefreshHeight - 16) / 2, 16, 16);
  refreshLabel->setGeometry(36, 0, std::max(0, w - 48), local::kRefreshHeight);
  // The strip shares its top edge with the list and the idle panels, so it has to be in front to
  // be seen.
  refreshView->raise();
}

void MeetingListViewController::resizeEvent(QResizeEvent* event) {
  OrbMacViewController::resizeEvent(event);
  layoutRegions();
}

MasterViewController* MeetingListViewController::masterViewController() const {
  return shareInstance<MasterViewController>();
}

// ---------------------------------------------------------------- the model's blocks

void MeetingListViewController::setModelCallback() {
  OrbMacViewController::setModelCallback();
  // The blocks capture the alive flag and a QPointer instead of a bare this, since the model can
  // hold or run a block when the page is already gone. Both go to runOnMainForPage, which hands
  // the page to the inner function.
  const std::shared_ptr<bool> alive = alive_;
  QPointer<MeetingListViewController> page(this);
  orb::MeetingListModel& model = *meetingListModel_;
  model.setMeetingListUpdateBlock([alive, page](int32_t finished, bool isEmpty) {
    runOnMainForPage(alive, page, [finished, isEmpty](MeetingListViewController* p) {
      p->meetingListUpdate(finished != 0, isEmpty);
    });
  });
  model.setMeetingStateChangeBlock([alive, page](int32_t state, int32_t meetingType, int32_t numberType,
                                                 std::optional<std::string> text,
                                                 std::shared_ptr<const orb::Bytes>) {
    // The text is captured by value because the inner call may run after the block has returned.
    // The trailing bytes argument of the block is not passed on.
    runOnMainForPage(alive, page, [state, meetingType, numberType, text](MeetingListViewController* p) {
      p->meetingStateChange(state, meetingType, numberType, text);
    });
  });
  model.setCreateMeetingResultBlock([alive, page](bool ok, int32_t code) {
    runOnMainForPage(alive, page, [ok, code](MeetingListViewController* p) { p->createMeetingResult(ok, code); });
  });
  model.setJoinMeetingResultBlock([alive, page](bool ok, int32_t code) {
    runOnMainForPage(alive, page, [ok, code](MeetingListViewController* p) { p->joinMeetingResult(ok, code); });
  });
  model.setHangupWhenNetDisconnectBlock([alive, page] {
    runOnMainForPage(alive, page, [](MeetingListViewController* p) { p->hangupWhenNetDisconnect(); });
  });
}

// ---------------------------------------------------------------- joining

bool MeetingListViewController::refuseWhenInMeeting() {
  // True means that the click is refused and the message has been given, so callers simply return.
  // The message tells an incoming call from a meeting already running.
  if (!orb::OrbModel::getIsInMeeting()) return false;
  masterViewController()->showMessageWithString(orb::OrbModel::getIsMeetingInComing()
                                                    ? QStringLiteral("当前已有一路通话")
                                                    : QStringLiteral("当前正在会议中"));
  return true;
}

// Takes the row from the table's clickedRow(), which is stored before the data source is called. A
// double-click below the rows leaves -1 there, recordAtRow answers null and nothing is joined. The
// checks run before any window changes, so a refused join leaves the main window on screen.
void MeetingListViewController::doubleClicked() {
  meetinglistvc::log("doubleClickedJoinMeeting");
  if (!orb::NetworkStatesUtil::isEnableNetwork()) {
    masterViewController()->showMessageWithString(QStringLiteral("网络异常，请检查网络设置。"));
    return;
  }
  if (!orb::OrbModel::getRegisterMeetingServerSuccess()) return;
  if (refuseWhenInMeeting()) return;
  const std::shared_ptr<orb::MeetingData> data = recordAtRow(meetingListTableView->clickedRow());
  if (!data) return;
  std::shared_ptr<orb::MeetingDetailData> ongoing = orb::OrbModel::getOngoingMeetingDetailData();
  ongoing->setIsbEnableAudience(data->isEnableAudience());
  // The ongoing record can hold a number although the in-meeting flag is down; a number there
  // counts as a running meeting too.
  if (!ongoing->e164Text().empty()) {
    masterViewController()->showMessageWithString(QStringLiteral("当前正在会议中"));
    return;
  }
  showMeetingCallingViewWithMeetingName(QString::fromStdString(data->nameText()), data->isEnableAudience());
  // Gives this attempt a number that the delayed request below compares. If the first double-click
  // gets 1 and a second one raises the counter to 2 within the two seconds, the first request
  // finds 1 != 2 and is dropped.
  const uint64_t join = ++joinCount_;
  switch (data->meetingListType()) {
    case orb::kMeetingListOngoing:
      meetingListModel_->joinMeeting(data, 0, true);
      return;
    case orb::kMeetingListVirtual: {
      // The room's meeting is asked for two seconds later: not when the
      // calling window was cancelled meanwhile (no call was placed yet, its
      // hang-up stops nothing) nor when another join came since.
      const std::string roomId = data->virtualConfIdText();
      // A weak pointer keeps the pending timer from prolonging the model's life; if the model is
      // gone when the timer fires, no meeting is asked for.
      std::weak_ptr<orb::MeetingListModel> model = meetingListModel_;
      uitimer::after(meetinglistvc::kVirtualMeetingDelayMs, this, [this, model, roomId, join] {
        if (join != joinCount_ || orb::OrbModel::getCallingViewClosed()) return;
        if (std::shared_ptr<orb::MeetingListModel> m = model.lock()) m->createVirtualMeeting(roomId);
      });
      return;
    }
    default:
      // A booked meeting places no call from here: the calling window ends
      // by its own time-out or by the user.
      return;
  }
}

void MeetingListViewController::showMeetingCallingViewWithMeetingName(const QString& name, bool isEnableAudience,
                                                                       MediaStart media) {
  // The main window goes; the calling window comes.
  if (QWidget* main = OrbMacWindowController::shareInstance<MasterWindowController>()->window()) main->hide();
  OrbMacWindowController::shareInstance<MeetingCallingWidonwController>()->showCentred();
  shareInstance<MeetingCallingViewController>()->initMeetingCallingViewWithMeetingName(name.toStdString(),
                                                                                   isEnableAudience);
  // The media bridge's start configuration from the stored settings.
  const bool fromSettings = media == MediaStart::kFromSettings;
  // With MediaStart::kOff the && stops early: the stored settings are not read and both devices
  // start switched off.
  const bool camera = fromSettings && meetingMediaSettingOn(kMeetingCameraSettingKey);
  const bool microphone = fromSettings && meetingMediaSettingOn(kMeetingMicrophoneSettingKey);
  mtrtcmphost::RtcConfigData config;
  // The configuration needs both the setting and the system permission, and the permission is
  // asked for just when the setting is on. The call at the end of the method passes the bare
  // settings: with the camera set on but not permitted, the configuration says false while the
  // meeting view is told 1.
  config.isCameraOn = camera && orb::PrivacyUtil::cameraPermissionCheck();
  config.isMicrophoneOn = microphone && orb::PrivacyUtil::microphonePermissionCheck();
  config.staticImagePath = orb::OrbModel::getStaticPicturePath();
  config.staticImageWidth = kStaticImageWidth;
  config.staticImageHeight = kStaticImageHeight;
  meetinglistvc::sendRtcConfig(config);
  // The meeting window applies the permissions itself.
  shareInstance<MeetingViewController>()->joinMeetingWithCameraState(camera ? 1 : 0, microphone ? 1 : 0);
}

// Receives the number typed into the join panel; the two flags that come with it are not used.
// During a meeting the number is compared with the current one, which decides between "already in
// this meeting" and "in a meeting".
void MeetingListViewController::joinMeetingViewController(JoinMeetingViewController*, const QString& e164, bool, bool) {
  const std::string number = e164.toStdString();
  if (orb::OrbModel::getIsInMeeting()) {
    const std::string current = orb::OrbModel::getOngoingMeetingDetailData()->e164Text();
    masterViewController()->showMessageWithString(number == current ? QStringLiteral("您已在此会中")
                                                                    : QStringLiteral("当前正在会议中"));
    return;
  }
  // Marks the coming result as one for a typed number, so that joinMeetingResult can translate its
  // error code. It has to be set before the model is asked.
  isJoinMeetingByInputE164_ = true;
  QString name = e164;
  bool enableAudience = false;
  if (orb::NDVersionUtil::readNovadeskCustomer() == 2) {
    // A listed meeting lends its name and audience flag to the calling window. Without a match, or
    // with an empty name, the typed number stays as the title. The join itself goes by the number
    // in either case.
    if (orb::MeetingDataPtr data = meetingListModel_->selectMeetingDataByE164(number)) {
      const std::string listed = data->nameText();
      if (!listed.empty()) {
        name = QString::fromStdString(listed);
        enableAudience = data->isEnableAudience();
      }
    }
  }
  showMeetingCallingViewWithMeetingName(name, enableAudience);
  meetingListModel_->joinMeetingByE164(number, kJoinCallRate, 0, true);
}

void MeetingListViewController::meetingNumberButtonClicked() {
  if (refuseWhenInMeeting()) return;
  MasterViewController* master = masterViewController();
  JoinMeetingViewController* panel = shareInstance<JoinMeetingViewController>();
  // Qt hides a widget when its parent changes, hence the explicit show() below. The panel takes
  // the size the main page has at this moment and is raised above that page's other children.
  panel->setParent(master);
  panel->setGeometry(master->rect());
  panel->initJoinMeetingViewControllerWithDelegate(this);
  panel->show();
  panel->raise();
}

void MeetingListViewController::groupMeetingButtonClicked() {
  if (refuseWhenInMeeting()) return;
  meetinglistvc::log("groupMeetingButtonClicked");
  // The picker for a new meeting (it empties the members picked before),
  // window-modal over the main window; its confirm starts the meeting.
  SelectContactViewController* picker = shareInstance<SelectContactViewController>();
  picker->initSelectContactDataWithType(3);
  picker->openModalWindowWithFrame(SelectContactViewController::modalFrameOnMainScreen());
}

// Carries on a join that was requested by URL and had to wait for the registration;
// freshRegisterMeetingServerResult calls it after a success. Without such a request it does
// nothing. Camera and microphone start off, whatever the stored settings say, and a missing
// notification record leaves the title empty.
void MeetingListViewController::joinURLNotifyMeeting() {
  std::shared_ptr<orb::MeetingCallingModel> calling = shareInstance<MeetingCallingViewController>()->meetingCallingModel;
  if (!calling || !calling->isMeetingJoinByURL()) return;
  std::shared_ptr<orb::MeetingNotifyData> notify = calling->meetingNotifyData();
  const QString name = notify ? QString::fromStdString(notify->sourceNameText()) : QString();
  showMeetingCallingViewWithMeetingName(name, false, MediaStart::kOff);
  calling->joinURLNotifyMeeting(0);
}

// ---------------------------------------------------------------- the call's states

void MeetingListViewController::meetingStateChange(int32_t state, int32_t meetingType, int32_t numberType,
                                                   const std::optional<std::string>& text) {
  switch (state) {
    // The calling and called windows close in any case. The meeting window comes up just when the
    // in-meeting flag is set, and it is placed and shown before its content is initialised.
    case orb::MeetingListModel::kStateStarted: {
      meetinglistvc::log("meetingStateChangeBlock MeetingStart");
      shareInstance<MeetingCallingViewController>()->closeMeetingCallingView();
      shareInstance<MeetingCalledViewController>()->closeMeetingCalledView();
      if (orb::OrbModel::getIsInMeeting()) {
        meetinglistvc::log("meetingStateChangeBlock MeetingStart IsInMeeting");
        QWidget* meetingWindow = OrbMacWindowController::shareInstance<MeetingWindowController>()->window();
        // Used when Qt reports no primary screen, so that the centring below still has a rectangle
        // to work with.
        QRect screen(0, 0, 1920, 1080);
        if (QScreen* s = QGuiApplication::primaryScreen()) screen = s->geometry();
        // Centred, 50 above the middle (top-left origin); the position is
        // the frame's, as the window's frame is what gets placed.
        const int x = screen.x() + (screen.width() - kMeetingWindowWidth) / 2;
        const int y = screen.y() + (screen.height() - kMeetingWindowHeight) / 2 - 50;
        meetingWindow->resize(kMeetingWindowWidth, kMeetingWindowHeight);
        meetingWindow->move(x, y);
        meetingWindow->show();
        meetingWindow->raise();
        meetingWindow->activateWindow();
        shareInstance<MeetingViewController>()->initMeetingViewWithType(meetingType);
        updateMeetingListByMeetingStart();
      }
      shareInstance<MeetingAgendaViewController>()->queryMeetingAgendaList();
      return;
    }
    case orb::MeetingListModel::kStateCancelled: {
      // While a meeting is being created, a cancel that carries "CalledReject" changes nothing:
      // the camera and the windows stay as they are. Another text, or none, goes on to the
      // clean-up.
      if (orb::OrbModel::getIsCreatingMeeting() && text && *text == "CalledReject") return;
      meetinglistvc::stopCamera();
      shareInstance<MeetingCallingViewController>()->closeMeetingCallingView();
      shareInstance<MeetingCalledViewController>()->closeMeetingCalledView();
      shareInstance<MeetingViewController>()->closeMeetingView();
      if (QWidget* settings = meetinglistvc::visibleSettingsWindow()) {
        // The user is in the settings window: the main window comes back
        // behind it, the settings window keeps the front and the focus.
        OrbMacWindowController::shareInstance<MasterWindowController>()->show();
        settings->raise();
        settings->activateWindow();
      } else {
        OrbMacWindowController::shareInstance<MasterWindowController>()->showWindow();
      }
      shareInstance<MeetingAgendaViewController>()->queryMeetingAgendaList();
      return;
    }
    case orb::MeetingListModel::kStateIncoming:
      if (numberType == 1) return;
      meetinglistvc::log("meetingCalledViewController = MeetingCalledViewController");
      shareInstance<MeetingCalledViewController>()->initMeetingCalledViewWithName(
          text ? QString::fromStdString(*text) : QString());
      return;
    case orb::MeetingListModel::kStateEnded:
      // With protocol 2 the end is just announced; with other values the meeting view is closed
      // here.
      if (orb::OrbModel::getRegisterProtocol() == 2) {
        masterViewController()->showMessageWithString(QStringLiteral("会议结束"));
      } else {
        shareInstance<MeetingViewController>()->closeMeetingView();
      }
      return;
    case orb::MeetingListModel::kStatePassword:
      displayMeetingPasswordView();
      return;
    default:
      return;
  }
}

// A success shows nothing here, since the windows follow from meetingStateChange. A failure picks
// its message by edition and by the way the meeting was joined.
void MeetingListViewController::joinMeetingResult(bool success, int32_t errorCode) {
  if (!success) {
    if (orb::NDVersionUtil::readNovadeskCustomer() == 2) {
      int64_t shown = errorCode;
      // Codes are translated for typed numbers alone. A typed number failing with 1039 shows the
      // text of 2039, 1061 shows that of 2032, and an unlisted code such as 1040 shows that of
      // 2005. A join from a row keeps the code it came with.
      if (isJoinMeetingByInputE164_) {
        switch (errorCode) {
          case 1032: case 1039: case 1056: case 1062: case 1065: case 1068: shown = errorCode + 1000; break;
          case 1061: shown = 2032; break;
          default: shown = 2005; break;
        }
      }
      masterViewController()->showMessageWithString(meetinglistvc::meetingErrorText(shown));
    } else {
      OrbMacWindowController::shareInstance<MasterWindowController>()->showCentredAndActivate();
      shareInstance<MeetingCallingViewController>()->closeMeetingCallingView();
      masterViewController()->showMessageWithString(meetinglistvc::meetingErrorText(errorCode));
      // These three codes also renew the list. Going through the button's handler keeps its
      // conditions: nothing happens under the password prompt or without a network, and a search
      // is left first.
      if (errorCode == 1009 || errorCode == 1026 || errorCode == 1062) refreshButtonClicked();
    }
  }
  // Cleared after success and failure alike; otherwise the next failed join from a row would have
  // its code translated as if the number had been typed.
  isJoinMeetingByInputE164_ = false;
}

void MeetingListViewController::createMeetingResult(bool success, int32_t errorCode) {
  if (success) return;
  meetinglistvc::stopCamera();
  OrbMacWindowController::shareInstance<MasterWindowController>()->showCentredAndActivate();
  shareInstance<MeetingCallingViewController>()->closeMeetingCallingView();
  // A non-empty agenda id means that the failed meeting was started from the agenda, so the
  // agenda's error texts are tried first. If they have no text or an empty one, the "MeetingError"
  // entry for 99999 is shown.
  const std::string agendaId = orb::OrbModel::getMeetingAgendaId();
  QString text;
  if (!agendaId.empty()) {
    const auto agendaText = orb::ErrorPlistUtil::meetingAgendaErrorID(static_cast<uint64_t>(errorCode));
    text = agendaText && !agendaText->empty() ? QString::fromStdString(*agendaText)
                                              : meetinglistvc::meetingErrorText(99999);
  } else {
    const auto listed = orb::ErrorPlistUtil::plistData("MeetingError");
    // The list is keyed by the code in decimal text. Code 0 and codes without an entry are shown
    // with the text of 99999.
    const bool hasText = errorCode != 0 && listed && listed->count(std::to_string(errorCode)) > 0;
    text = meetinglistvc::meetingErrorText(hasText ? errorCode : 99999);
  }
  masterViewController()->showMessageWithString(text);
  if (!agendaId.empty()) {
    // The id is emptied once it has chosen the text; left in place, it would send the next failure
    // down the agenda branch too. The local copy still steers this block.
    orb::OrbModel::setMeetingAgendaId("");
    shareInstance<MeetingAgendaViewController>()->queryMeetingAgendaList();
  }
}

void MeetingListViewController::hangupWhenNetDisconnect() {
  shareInstance<MeetingViewController>()->closeMeetingView();
}

void MeetingListViewController::displayMeetingPasswordView() {
  meetinglistvc::log("displayMeetingPasswordView");
  // The prompt over the main window (the meeting window hidden); a request
  // while it shows (a wrong password) shows its error line only.
  MeetingPasswordViewController::shareInstance()->displayOverMainWindow();
}

void MeetingListViewController::joinPasswordMeetingSuccess() {
  // Takes the same route as the model's blocks, so the prompt and the windows are changed inside
  // runOnMainForPage and not directly in the caller's context.
  QPointer<MeetingListViewController> page(this);
  runOnMainForPage(alive_, page, [](MeetingListViewController*) {
    MeetingPasswordViewController::shareInstance()->removeFromSuperview();
    if (QWidget* main = OrbMacWindowController::shareInstance<MasterWindowController>()->window()) main->hide();
    OrbMacWindowController::shareInstance<MeetingWindowController>()->showWindow();
  });
}

void MeetingListViewController::updateMeetingListByMeetingStart() {
  if (!orb::OrbModel::getIsInMeeting()) return;
  const std::string current = meetingListModel_->meetingDetailData()->e164Text();
  // The move happens inside the model, under its list lock: a page of the
  // list landing meanwhile is neither lost nor listed twice.
  const int64_t was = current.empty() ? -1 : meetingListModel_->moveMeetingDataToTop(current);
  // The value is the row where the meeting stood. With 3 it has moved from row 3 to the top and
  // the rows are stale, so they are reloaded. With 0 it was first already and no row changes.
  if (was > 0) {
    meetingListTableView->reloadData();
    meetingListTableView->scrollRowToVisible(0);
    return;
  }
  if (was < 0 && !current.empty() && !getIsRefreshingMeetingArray()) {
    // A meeting the list does not hold yet (started after the last query):
    // the list is asked again, and the ordered insert puts it first. A load
    // under way does the same by itself.
    queryMeetingList();
  }
  shareInstance<MeetingInformationViewController>()->updateBackToMeetingButton();
}

// ---------------------------------------------------------------- the refresh cycle

bool MeetingListViewController::isPasswordPromptShowing() const {
  // Selection, the refresh button and the search handlers ask this first and refuse while the
  // prompt is up. queryMeetingList does not ask, so the automatic refresh goes on behind the
  // prompt.
  return MeetingPasswordViewController::shareInstance()->isViewInSuperview();
}

void MeetingListViewController::setMeetingInfoViewHidden(bool hidden) {
  // The information page may have no view yet, in which case there is nothing to hide or show.
  if (QWidget* info = shareInstance<MeetingInformationViewController>()->meetingInfoView) info->setHidden(hidden);
}

// Starts one load of the list. The early returns come before the strip, the button and the timers
// are touched, so a refused query leaves a load already under way as it is.
void MeetingListViewController::queryMeetingList() {
  if (!orb::NetworkStatesUtil::isEnableNetwork()) {
    // Offline the old rows stay, and the information column stays with them as long as a row is
    // selected.
    setMeetingInfoViewHidden(selectRow_ == kNoRow);
    return;
  }
  if (orb::OrbModel::getLoginUserE164().empty()) return;
  if (!orb::OrbModel::getRegisterMeetingServerSuccess()) {
    meetinglistvc::log("MeetingListViewController:RegisterMeetingServer false");
    return;
  }
  if (!orb::OrbModel::getLoginPlatformApiSuccess()) {
    meetinglistvc::log("MeetingListViewController:LoginPlatformApi false");
    return;
  }
  // The details belong to rows that are about to be replaced; selectRowAt brings the column back
  // when new rows are filled. The strip is up and the button disabled before the model is asked,
  // so that even a quick answer finds them in the state it has to end.
  setMeetingInfoViewHidden(true);
  setRefreshing(true);
  refreshButton->setEnabled(false);
  meetingListModel_->queryMeetingList();
  // The old row number may point at another meeting after the load, so it must not be used to take
  // back a highlight.
  selectRow_ = kNoRow;
  createAutoRefreshTimer();
  // createRefreshTimeoutTimer leaves a running timer alone. Without this stop, a second query
  // would inherit what is left of the first one's time and could be declared failed too early.
  stopRefreshTimeoutTimer();
  createRefreshTimeoutTimer();
}

void MeetingListViewController::setRefreshing(bool refreshing) {
  // The strip's visibility is itself the record that a load is running:
  // getIsRefreshingMeetingArray reads it, and there is no separate flag to keep in step.
  refreshView->setVisible(refreshing);
  if (!refreshing) {
    refreshAnimation_.stop();
    return;
  }
  refreshView->raise();
  refreshAngle_ = 0;
  refreshingImageView->setPixmap(meetinglistvc::refreshPicture(refreshAngle_));
  refreshAnimation_.startRepeating(meetinglistvc::kRefreshFrameMs, this, [this] {
    // A step of 30 degrees every 100 ms makes twelve pictures and 1.2 seconds a turn; 330 + 30
    // wraps round to 0.
    refreshAngle_ = (refreshAngle_ + 30) % 360;
    refreshingImageView->setPixmap(meetinglistvc::refreshPicture(refreshAngle_));
  });
}

// The model may report several times in one load. An unfinished report with rows shows them and
// leaves the strip turning; an unfinished empty one puts up the idle panel under the strip. A
// finished report sets the idle panel either way and takes the strip down.
void MeetingListViewController::meetingListUpdate(bool finished, bool isEmpty) {
  if (finished) {
    updateMeetingListViewByMeetingListArrayIsEmpty(isEmpty);
    setRefreshing(false);
  } else if (isEmpty) {
    updateMeetingListViewByMeetingListArrayIsEmpty(true);
  }
  // The first report of a load, finished or not, already frees the button and stops the time-out,
  // since the server has evidently answered.
  if (!refreshButton->isEnabled()) refreshButton->setEnabled(true);
  stopRefreshTimeoutTimer();
  // An empty list needs no reload, as the idle panel then lies over the table.
  if (!meetingListModel_->meetingListArray().empty()) {
    meetingListTableView->reloadData();
    meetingListTableView->scrollRowToVisible(0);
  }
}

void MeetingListViewController::updateMeetingListViewByMeetingListArrayIsEmpty(bool isEmpty) {
  if (isEmpty) {
    // The text is set each time because the time-out puts its own message into the same label.
    meetingListIdleLabel->setText(QStringLiteral("暂无会议"));
    meetingListIdleView->show();
    meetingListIdleView->raise();
    // Raising the idle panel has just put it above the strip, which must stay in front while
    // further reports are expected.
    refreshView->raise();
    setMeetingInfoViewHidden(true);
  } else {
    meetingListIdleView->hide();
  }
}

// Ends the wait by the means a finished report would use, but with the failure text in the idle
// panel. The enabled button lets the user try again.
void MeetingListViewController::updateViewByMeetingListRefreshTimeout() {
  meetingListIdleLabel->setText(QStringLiteral("获取列表失败，请刷新重试"));
  meetingListIdleView->show();
  meetingListIdleView->raise();
  setMeetingInfoViewHidden(true);
  setRefreshing(false);
  refreshButton->setEnabled(true);
}

void MeetingListViewController::createAutoRefreshTimer() {
  // Showing the tab and starting a query both come here; the test lets a running timer keep its
  // rhythm instead of starting its interval over.
  if (autoRefreshTimer_.isActive()) return;
  autoRefreshTimer_.startRepeating(kAutoRefreshMs, this, [this] { queryMeetingList(); });
}

void MeetingListViewController::stopAutoRefreshTimer() { autoRefreshTimer_.stop(); }

void MeetingListViewController::createRefreshTimeoutTimer() {
  if (refreshTimeoutTimer_.isActive()) return;
  refreshTimeoutTimer_.startOnce(kRefreshTimeoutMs, this, [this] { refreshTimeout(); });
}

void MeetingListViewController::refreshTimeout() {
  // The one-shot timer has fired: it is no longer active, but it was set.
  updateViewByMeetingListRefreshTimeout();
  stopRefreshTimeoutTimer();
}

void MeetingListViewController::stopRefreshTimeoutTimer() { refreshTimeoutTimer_.stop(); }

void MeetingListViewController::showEvent(QShowEvent* event) {
  OrbMacViewController::showEvent(event);
  createAutoRefreshTimer();
  // hideEvent stops the animation but leaves the strip up. If the load is still running when the
  // tab returns, the picture has to be set turning again.
  if (getIsRefreshingMeetingArray() && !refreshAnimation_.isActive()) setRefreshing(true);
}

void MeetingListViewController::hideEvent(QHideEvent* event) {
  OrbMacViewController::hideEvent(event);
  // The time-out is not stopped here, so a query left without an answer still ends while the tab
  // is hidden.
  stopAutoRefreshTimer();
  refreshAnimation_.stop();  // the strip stays; its picture turns while shown
}

void MeetingListViewController::refreshButtonClicked() {
  if (isPasswordPromptShowing()) return;
  if (!orb::NetworkStatesUtil::isEnableNetwork()) return;
  // Search is left before the query on purpose: leaving it reloads the table, which selects row 0
  // and shows its details. The query then hides the details and drops the selection; in the
  // reverse order they would stay up during the load.
  clearSearchResultArray();
  queryMeetingList();
}

bool MeetingListViewController::getIsRefreshingMeetingArray() const {
  // isHidden() tells the strip's own state. isVisible() would also be false while the whole tab is
  // hidden, and a running load would then look finished.
  return refreshView != nullptr && !refreshView->isHidden();
}

// ---------------------------------------------------------------- the table

std::vector<std::string> MeetingListViewController::listedMeetingNames() const {
  std::vector<std::string> names;
  for (const std::shared_ptr<orb::MeetingData>& data : meetingListModel_->meetingListArray()) {
    // Null records are skipped, so a position in the returned names need not match a row number.
    if (data) names.push_back(data->nameText());
  }
  return names;
}

// Translates a table row into its record. Row 2 is the third hit during a search and the third
// meeting of the list otherwise. Negative rows and rows past the result give null, which callers
// take as "nothing there".
std::shared_ptr<orb::MeetingData> MeetingListViewController::recordAtRow(int row) const {
  if (row < 0) return nullptr;
  if (isSearch_) {
    const auto result = meetingListModel_->searchResultArray();
    if (!result || size_t(row) >= result->size()) return nullptr;
    return (*result)[size_t(row)];
  }
  return meetingListModel_->selectMeetingDataByIndex(uint64_t(row));
}

int MeetingListViewController::numberOfRowsInTableView(MeetingListTableView*) {
  // Has to choose its source as recordAtRow does, or the table would ask for rows that resolve to
  // other meetings or to none.
  if (isSearch_) {
    const auto result = meetingListModel_->searchResultArray();
    return result ? int(result->size()) : 0;
  }
  return int(meetingListModel_->meetingListArray().size());
}

void MeetingListViewController::tableViewFillCell(MeetingListTableView*, MeetingListTableCellView* cell, int row) {
  if (row < 0 || size_t(row) >= meetingListModel_->meetingListArray().size()) return;
  const std::shared_ptr<orb::MeetingData> data = recordAtRow(row);
  if (!data) return;
  // Plain values are copied out of the record, so the wording and the choice of picture lie in
  // meetingListRowOf and can be changed without touching the row view.
  meetingpresenters::MeetingListRowInput in;
  in.name = data->nameText();
  in.e164 = data->e164Text();
  in.startTime = data->startTimeText();
  in.endTime = data->endTimeText();
  in.isEnableAudience = data->isEnableAudience();
  in.isAutoEnd = data->isAutoEnd();
  in.meetingListType = data->meetingListType();
  in.maxJoinMt = data->maxJoinMt();
  const meetingpresenters::MeetingListRow shown = meetingpresenters::meetingListRowOf(in);
  const QString name = QString::fromStdString(shown.name);
  cell->nameLabel->setText(name);
  cell->setAccessibleName(name);
  if (shown.imageName) cell->setPortraitImageName(QString::fromStdString(*shown.imageName));
  if (shown.detail) {
    const QString detail = QString::fromStdString(*shown.detail);
    cell->detailLabel->setText(detail);
    cell->setAccessibleDescription(detail);
  }
  // A reload that fills a first row thereby puts the selection on it and shows its details, unless
  // the password prompt refuses. The table has set its row count by then, so rowView finds the row
  // to highlight.
  if (row == 0) selectRowAt(0);
}

bool MeetingListViewController::tableViewShouldSelectRow(MeetingListTableView*, int row) { return selectRowAt(row); }

// Selects a row for a press and for the first fill after a reload. The information page receives
// the record before its view is shown, so it does not appear with the details of the former
// meeting. False means that nothing was changed.
bool MeetingListViewController::selectRowAt(int row) {
  if (isPasswordPromptShowing()) return false;
  if (row < 0 || size_t(row) >= meetingListModel_->meetingListArray().size()) return false;
  const std::shared_ptr<orb::MeetingData> data = recordAtRow(row);
  if (!data) return false;
  MeetingInformationViewController* info = shareInstance<MeetingInformationViewController>();
  selectedMeetingData_ = data;
  info->updateMeetingInformationViewWithMeetingData(data);
  if (info->meetingInfoView && info->meetingInfoView->isHidden()) info->meetingInfoView->show();
  // The old highlight goes before the new one comes: when the selected row is pressed again both
  // are the same view, and the reverse order would leave it grey. rowView gives nullptr for a
  // former row that the list no longer has.
  if (selectRow_ != kNoRow) {
    if (MeetingListTableCellView* old = meetingListTableView->rowView(selectRow_)) {
      old->setRowBackgroundColor(meetinglistvc::kListGrey);
    }
  }
  if (MeetingListTableCellView* now = meetingListTableView->rowView(row)) {
    now->setRowBackgroundColor(meetinglistvc::kHighlight);
  }
  selectRow_ = row;
  return true;
}

void MeetingListViewController::tableViewDoubleClicked(MeetingListTableView*, int) { doubleClicked(); }

// ---------------------------------------------------------------- search

bool MeetingListViewController::eventFilter(QObject* watched, QEvent* event) {
  // QLineEdit sends no editingFinished when a popup opens or the window loses activation, so the
  // focus change is watched as well. The event itself goes on to the base class.
  if (watched == searchTextField && event->type() == QEvent::FocusOut) searchEditing_ = false;
  return OrbMacViewController::eventFilter(watched, event);
}

void MeetingListViewController::textFieldTextBeginEditChange() {
  if (isPasswordPromptShowing()) return;
  // The text before this first edit (the field changes only through the
  // handlers below).
  isSearch_ = true;
}

void MeetingListViewController::textFieldTextDidChange() {
  if (isPasswordPromptShowing()) {
    // A refused edit is taken back by restoring the last accepted text. That is why searchString_
    // is updated at the very end of this method.
    searchTextField->setText(searchString_);
    return;
  }
  // The paste and typing rule.
  const QString clip = NDCustomTextField::clipboardText();
  meetingpresenters::MeetingListEmoji emoji;
  emoji.contains = [](std::u16string_view t) {
    // A string view need not end in a null character, so the length is passed along.
    return NDCustomTextField::containsEmoji(QString::fromUtf16(t.data(), qsizetype(t.size())));
  };
  emoji.filter = [](std::u16string_view t) {
    return NDCustomTextField::filterEmoji(QString::fromUtf16(t.data(), qsizetype(t.size()))).toStdU16String();
  };
  // With a selection the caret is taken as its start, so the editing rule gets one position in
  // both cases.
  const int caret = searchTextField->hasSelectedText() ? searchTextField->selectionStart()
                                                       : searchTextField->cursorPosition();
  const meetingpresenters::MeetingListSearchEdit edit = meetingpresenters::meetingListSearchEdit(
      searchString_.toStdU16String(), searchTextField->text().toStdU16String(), caret,
      clip.isEmpty() ? std::nullopt : std::optional<std::u16string>(clip.toStdU16String()), emoji);
  const QString kept = QString::fromStdU16String(edit.text);
  // setText moves the cursor to the end and drops the undo history, so it is called just when the
  // rule has changed the text. The cursor is then put where the rule wants it.
  if (kept != searchTextField->text()) searchTextField->setText(kept);
  searchTextField->setCursorPosition(edit.caret);

  const QString text = searchTextField->text();
  bool foundNothing = false;
  if (!text.isEmpty()) {
    isSearch_ = true;
    clearSearchButton->show();
    meetingListModel_->getListResultFromSearchString(text.toStdString());
    const auto result = meetingListModel_->searchResultArray();
    if (result && !result->empty()) {
      searchIdleView->hide();
      // The old number counted rows of the former content. It is dropped before the reload, which
      // then selects the first hit.
      selectRow_ = kNoRow;
      meetingListTableView->reloadData();
    } else {
      // With no hits the table is not reloaded; the idle panel covers the rows of the former
      // content.
      searchIdleView->show();
      searchIdleView->raise();
      foundNothing = true;
    }
  } else {
    isSearch_ = false;
    searchIdleView->hide();
    clearSearchButton->hide();
    meetingListTableView->reloadData();
  }
  // The information column is hidden just for a text without hits. Emptying the field or finding a
  // meeting brings it back.
  setMeetingInfoViewHidden(!text.isEmpty() && foundNothing);
  searchString_ = text;
}

void MeetingListViewController::clearSearchButtonClicked() {
  if (isPasswordPromptShowing()) return;
  // clear() does not send textEdited, so textFieldTextDidChange does not run. The search state,
  // the button and the panel have to be reset by hand here, before the reload brings back the
  // whole list.
  searchTextField->clear();
  searchString_.clear();
  isSearch_ = false;
  clearSearchButton->hide();
  searchIdleView->hide();
  meetingListTableView->reloadData();
  setMeetingInfoViewHidden(false);
}

void MeetingListViewController::clearSearchResultArray() {
  if (!isSearch_) return;
  // The flag goes down before the reload at the end; otherwise the table would count its rows from
  // the search result that has just been cleared.
  isSearch_ = false;
  searchTextField->clear();
  // The emptied field is the text the next edit starts from (a refused
  // edit must not bring the old search back).
  searchString_.clear();
  clearSearchButton->hide();
  searchIdleView->hide();
  // The information column comes back with the tab (not over another
  // tab's column when search is left from elsewhere, as at logout).
  if (!isHidden()) shareInstance<MeetingInformationViewController>()->show();
  meetingListModel_->clearSearchResultArray();
  // The rows follow at once: a join from the information view leaves search
  // with no refresh after it, and rows of the old result would select and
  // join other meetings of the list.
  meetingListTableView->reloadData();
}

// ---------------------------------------------------------------- the banner

void MeetingListViewController::showDisconnectServerView(bool show, bool isLoginFail) {
  // The banner has three faces. (true, false) leaves the network message uncovered, (true, true)
  // puts the login failure over it, and false closes the banner and gives the strip its top gap of
  // 12 back. The connecting view needs no hiding in the last case, as it disappears with its
  // parent.
  if (show) {
    disconnectHeightConstraint = meetinglistvc::kBannerHeight;
    joinMeetingTitleViewTopConstraint = 0;
    connectingView->hide();
    loginFailView->setVisible(isLoginFail);
  } else {
    loginFailView->hide();
    disconnectHeightConstraint = 0;
    joinMeetingTitleViewTopConstraint = 12;
  }
  disconnectServerView->setVisible(disconnectHeightConstraint > 0);
  layoutRegions();
  // This page passes the state on to the main, history and organization pages, so callers need to
  // tell this one alone.
  masterViewController()->showDisconnectServerView(show, isLoginFail);
  shareInstance<HistoryViewController>()->showDisconnectServerView(show, isLoginFail);
  shareInstance<OrganizationViewController>()->showDisconnectServerView(show, isLoginFail);
}

void MeetingListViewController::showConnectingView() {
  disconnectHeightConstraint = meetinglistvc::kBannerHeight;
  joinMeetingTitleViewTopConstraint = 0;
  connectingView->show();
  // The failure view was created after the connecting view and lies above it, so it has to be
  // hidden for the connecting text to be seen.
  loginFailView->hide();
  disconnectServerView->show();
  layoutRegions();
  masterViewController()->showConnectingView();
  shareInstance<HistoryViewController>()->showConnectingView();
  shareInstance<OrganizationViewController>()->showConnectingView();
}

// ---------------------------------------------------------------- server notifications

void MeetingListViewController::observeServerNotifications() {
  auto& center = mtc::platform::NotificationCenter::defaultCenter();
  const std::shared_ptr<bool> alive = alive_;
  QPointer<MeetingListViewController> page(this);
  center.addObserver(this, "RegisterMeetingServerResult", [alive, page](const mtc::platform::Notification& note) {
    // The one fact needed is read from the notification at once. The inner call may run later,
    // when the reference passed to this handler need not be valid any more.
    const bool withoutObject = note.userInfo == nullptr;
    runOnMainForPage(alive, page, [withoutObject](MeetingListViewController* p) {
      p->freshRegisterMeetingServerResult(withoutObject);
    });
  });
  center.addObserver(this, "RestPlatformApiLoginSuccess", [alive, page](const mtc::platform::Notification&) {
    runOnMainForPage(alive, page, [](MeetingListViewController* p) { p->platformApiLoginSuccess(); });
  });
}

void MeetingListViewController::freshRegisterMeetingServerResult(bool withoutObject) {
  // Without a network the result is ignored, so a network message in the banner is not replaced by
  // the connecting one.
  if (!orb::NetworkStatesUtil::isEnableNetwork()) return;
  if (orb::OrbModel::getRegisterMeetingServerSuccess()) {
    showDisconnectServerView(false, false);
    // A result that carries user info updates the banner but starts no query. If the platform
    // login is still open, platformApiLoginSuccess asks for the list when it arrives.
    if (withoutObject && orb::OrbModel::getLoginPlatformApiSuccess()) queryMeetingList();
    joinURLNotifyMeeting();
  } else {
    showConnectingView();
  }
}

// Registration and platform login may finish in either order. queryMeetingList checks both flags
// itself, so this call does nothing while the registration is missing, and the registration's own
// handler starts the load later.
void MeetingListViewController::platformApiLoginSuccess() {
  if (orb::OrbModel::getRegisterMeetingServerSuccess()) showDisconnectServerView(false, false);
  queryMeetingList();
}

void MeetingListViewController::setRtcConfigSinkForTest(RtcConfigSink sink) {
  std::lock_guard<std::mutex> guard(meetinglistvc::seams().lock);
  // An empty function set here gives the real call back, since callSeam then reports that there is
  // no replacement.
  meetinglistvc::seams().rtcConfig = std::move(sink);
}

void MeetingListViewController::setStopCameraForTest(std::function<void()> stop) {
  std::lock_guard<std::mutex> guard(meetinglistvc::seams().lock);
  meetinglistvc::seams().stopCamera = std::move(stop);
}


}  // namespace orbui
