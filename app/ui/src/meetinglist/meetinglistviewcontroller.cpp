#include "meetinglist/meetinglistviewcontroller.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QWidget>

#include <mutex>
#include <string>
#include <utility>

#include "calling/meetingcalledviewcontroller.h"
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
#include "meetinglist/meetingpasswordviewcontroller.h"
#include "meetingpanels/qualitymonitorviewcontroller.h"
#include "mtc/platform/dispatch.h"
#include "mtrtcmphost/rtchelper.h"
#include "orb/configfile.h"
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

constexpr int kStripHeight = 56;
constexpr int kBannerHeight = 32;

void log(const std::string& text) { orb::ConsoleLog(text); }

struct Seams {
  std::mutex lock;
  MeetingListViewController::RtcConfigSink rtcConfig;
  std::function<void()> stopCamera;
};

Seams& seams() {
  static Seams s;
  return s;
}

void sendRtcConfig(const mtrtcmphost::RtcConfigData& config) {
  MeetingListViewController::RtcConfigSink sink;
  {
    std::lock_guard<std::mutex> guard(seams().lock);
    sink = seams().rtcConfig;
  }
  if (sink) {
    sink(config);
  } else {
    mtrtcmphost::RtcHelper::sharedInstance().initWithConfig(config);
  }
}

void stopCamera() {
  std::function<void()> stop;
  {
    std::lock_guard<std::mutex> guard(seams().lock);
    stop = seams().stopCamera;
  }
  if (stop) {
    stop();
  } else {
    mtrtcmphost::RtcHelper::sharedInstance().stopCameraCapturerDevice();
  }
}

bool storedFlag(const char* key) {
  const auto v = orb::ConfigFileController::getSystemSettingPathValueWithKey(key);
  return v && v->boolValue();
}

// The text of the "MeetingError" list for the code (its fall-back entry for
// a code it lacks).
QString meetingErrorText(int64_t code) {
  const std::optional<std::string> text = orb::ErrorPlistUtil::meetingErrorID(static_cast<uint64_t>(code));
  return text ? QString::fromStdString(*text) : QString();
}

// Runs the block on the main queue while the page lives.
void onMain(const std::shared_ptr<bool>& alive, QPointer<MeetingListViewController> page,
            std::function<void(MeetingListViewController*)> block) {
  std::weak_ptr<bool> weak = alive;
  mtc::platform::MainQueue::async([weak, page, block = std::move(block)] {
    if (weak.expired() || !page) return;
    block(page.data());
  });
}

}  // namespace meetinglistvc

MeetingListViewController::MeetingListViewController(QWidget* parent) : OrbMacViewController(parent) {
  setObjectName(QStringLiteral("MeetingListViewController"));
  // The model, armed with the meeting window's model and the login model.
  meetingListModel_ = orb::MeetingListModel::create();
  meetingListModel_->initMeetingModel(shareInstance<MeetingViewController>()->meetingModel(),
                                      shareInstance<LoginViewController>()->loginModel());
}

void MeetingListViewController::loadView() {
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, QColor(242, 244, 245));
  setPalette(p);

  disconnectServerView = new QWidget(this);
  disconnectServerView->setObjectName(QStringLiteral("disconnectServerView"));
  disconnectServerView->setAutoFillBackground(true);
  disconnectLabel = new QLabel(QStringLiteral("网络异常，请检查网络设置。"), disconnectServerView);
  disconnectLabel->setObjectName(QStringLiteral("disconnectLabel"));
  connectingView = new QWidget(disconnectServerView);
  connectingView->setObjectName(QStringLiteral("connectingView"));
  connectingLabel = new QLabel(QStringLiteral("正在连接服务器..."), connectingView);
  connectingLabel->setObjectName(QStringLiteral("connectingLabel"));
  loginFailView = new QWidget(disconnectServerView);
  loginFailView->setObjectName(QStringLiteral("loginFailView"));
  loginFailLabel = new QLabel(QStringLiteral("连接失败"), loginFailView);
  loginFailLabel->setObjectName(QStringLiteral("loginFailLabel"));
  connectingView->hide();
  loginFailView->hide();
  disconnectServerView->hide();

  joinMeetingTitleView = new QWidget(this);
  joinMeetingTitleView->setObjectName(QStringLiteral("joinMeetingTitleView"));
  groupMeetingButton = new QPushButton(joinMeetingTitleView);
  groupMeetingButton->setObjectName(QStringLiteral("groupMeetingButton"));
  groupMeetingButton->hide();  // starting a meeting comes with the start-meeting form
  meetingNumberButton = new QPushButton(joinMeetingTitleView);
  meetingNumberButton->setObjectName(QStringLiteral("meetingNumberButton"));
  meetingNumberButton->setStyleSheet(QStringLiteral(
      "QPushButton{background:rgb(30,148,218);color:white;border:none;border-radius:4px;font-size:13px;}"));
  connect(meetingNumberButton, &QPushButton::clicked, this, [this] { meetingNumberButtonClicked(); });
  connect(groupMeetingButton, &QPushButton::clicked, this, [this] { groupMeetingButtonClicked(); });

  meetingListTableView = new QWidget(this);
  meetingListTableView->setObjectName(QStringLiteral("meetingListTableView"));

  layoutRegions();
}

MeetingListViewController::~MeetingListViewController() {
  *alive_ = false;
  if (meetingListModel_) {
#define ORB_MEETINGLISTVC_CLEAR(name, Name, Sig) meetingListModel_->set##Name(nullptr);
    ORB_MEETING_LIST_BLOCKS(ORB_MEETINGLISTVC_CLEAR)
#undef ORB_MEETINGLISTVC_CLEAR
  }
}

void MeetingListViewController::freshUIByLanguage() {
  meetingNumberButton->setText(QStringLiteral("会议号入会"));
  groupMeetingButton->setText(QStringLiteral("发起会议"));
}

void MeetingListViewController::clearViewController() {}

void MeetingListViewController::layoutRegions() {
  const int w = width();
  disconnectServerView->setGeometry(0, 0, w, disconnectHeight_);
  connectingView->setGeometry(0, 0, w, disconnectHeight_);
  loginFailView->setGeometry(0, 0, w, disconnectHeight_);
  for (QLabel* l : {disconnectLabel, connectingLabel, loginFailLabel}) l->setGeometry(12, 0, w - 24, disconnectHeight_);
  joinMeetingTitleView->setGeometry(0, disconnectHeight_, w, meetinglistvc::kStripHeight);
  meetingNumberButton->setGeometry(w - 112, 12, 100, 32);
  groupMeetingButton->setGeometry(12, 12, 100, 32);
  const int top = disconnectHeight_ + meetinglistvc::kStripHeight;
  meetingListTableView->setGeometry(0, top, w, height() - top);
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
  const std::shared_ptr<bool> alive = alive_;
  QPointer<MeetingListViewController> page(this);
  orb::MeetingListModel& model = *meetingListModel_;
  // The list itself comes later: its updates change nothing here yet.
  model.setMeetingListUpdateBlock([](int32_t, bool) {});
  model.setMeetingStateChangeBlock([alive, page](int32_t state, int32_t meetingType, int32_t numberType,
                                                 std::optional<std::string> text,
                                                 std::shared_ptr<const orb::Bytes>) {
    meetinglistvc::onMain(alive, page, [state, meetingType, numberType, text](MeetingListViewController* p) {
      p->meetingStateChange(state, meetingType, numberType, text);
    });
  });
  model.setCreateMeetingResultBlock([alive, page](bool ok, int32_t code) {
    meetinglistvc::onMain(alive, page, [ok, code](MeetingListViewController* p) { p->createMeetingResult(ok, code); });
  });
  model.setJoinMeetingResultBlock([alive, page](bool ok, int32_t code) {
    meetinglistvc::onMain(alive, page, [ok, code](MeetingListViewController* p) { p->joinMeetingResult(ok, code); });
  });
  model.setHangupWhenNetDisconnectBlock([alive, page] {
    meetinglistvc::onMain(alive, page, [](MeetingListViewController* p) { p->hangupWhenNetDisconnect(); });
  });
}

// ---------------------------------------------------------------- joining

bool MeetingListViewController::refuseWhenInMeeting() {
  if (!orb::OrbModel::getIsInMeeting()) return false;
  masterViewController()->showMessageWithString(orb::OrbModel::getIsMeetingInComing()
                                                    ? QStringLiteral("当前已有一路通话")
                                                    : QStringLiteral("当前正在会议中"));
  return true;
}

void MeetingListViewController::showMeetingCallingViewWithMeetingName(const QString& name, bool isEnableAudience) {
  // The main window goes; the calling window comes.
  if (QWidget* main = OrbMacWindowController::shareInstance<MasterWindowController>()->window()) main->hide();
  OrbMacWindowController::shareInstance<MeetingCallingWidonwController>()->showCentred();
  shareInstance<MeetingCallingViewController>()->initMeetingCallingViewWithMeetingName(name.toStdString(),
                                                                                   isEnableAudience);
  // The media bridge's start configuration from the stored settings.
  const bool camera = meetinglistvc::storedFlag("LocalCameraState");
  const bool microphone = meetinglistvc::storedFlag("MicrophoneState");
  mtrtcmphost::RtcConfigData config;
  config.isCameraOn = camera && orb::PrivacyUtil::cameraPermissionCheck();
  config.isMicrophoneOn = microphone && orb::PrivacyUtil::microphonePermissionCheck();
  config.staticImagePath = orb::OrbModel::getStaticPicturePath();
  config.staticImageWidth = kStaticImageWidth;
  config.staticImageHeight = kStaticImageHeight;
  meetinglistvc::sendRtcConfig(config);
  // The meeting window applies the permissions itself.
  shareInstance<MeetingViewController>()->joinMeetingWithCameraState(camera ? 1 : 0, microphone ? 1 : 0);
}

void MeetingListViewController::joinMeetingViewController(JoinMeetingViewController*, const QString& e164, bool, bool) {
  const std::string number = e164.toStdString();
  if (orb::OrbModel::getIsInMeeting()) {
    const std::string current = orb::OrbModel::getOngoingMeetingDetailData()->e164Text();
    masterViewController()->showMessageWithString(number == current ? QStringLiteral("您已在此会中")
                                                                    : QStringLiteral("当前正在会议中"));
    return;
  }
  isJoinMeetingByInputE164_ = true;
  QString name = e164;
  bool enableAudience = false;
  if (orb::NDVersionUtil::readNovadeskCustomer() == 2) {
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
  panel->setParent(master);
  panel->setGeometry(master->rect());
  panel->initJoinMeetingViewControllerWithDelegate(this);
  panel->show();
  panel->raise();
}

void MeetingListViewController::groupMeetingButtonClicked() {
  if (refuseWhenInMeeting()) return;
  meetinglistvc::log("groupMeetingButtonClicked: the contact picker comes with the contacts pages");
}

void MeetingListViewController::joinURLNotifyMeeting() {
  std::shared_ptr<orb::MeetingCallingModel> calling = shareInstance<MeetingCallingViewController>()->meetingCallingModel;
  if (!calling || !calling->isMeetingJoinByURL()) return;
  std::shared_ptr<orb::MeetingNotifyData> notify = calling->meetingNotifyData();
  const QString name = notify ? QString::fromStdString(notify->sourceNameText()) : QString();
  showMeetingCallingViewWithMeetingName(name, false);
  calling->joinURLNotifyMeeting(0);
}

// ---------------------------------------------------------------- the call's states

void MeetingListViewController::meetingStateChange(int32_t state, int32_t meetingType, int32_t numberType,
                                                   const std::optional<std::string>& text) {
  switch (state) {
    case orb::MeetingListModel::kStateStarted: {
      meetinglistvc::log("meetingStateChangeBlock MeetingStart");
      shareInstance<MeetingCallingViewController>()->closeMeetingCallingView();
      shareInstance<MeetingCalledViewController>()->closeMeetingCalledView();
      if (orb::OrbModel::getIsInMeeting()) {
        meetinglistvc::log("meetingStateChangeBlock MeetingStart IsInMeeting");
        QWidget* meetingWindow = OrbMacWindowController::shareInstance<MeetingWindowController>()->window();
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
      if (orb::OrbModel::getIsCreatingMeeting() && text && *text == "CalledReject") return;
      meetinglistvc::stopCamera();
      shareInstance<MeetingCallingViewController>()->closeMeetingCallingView();
      shareInstance<MeetingCalledViewController>()->closeMeetingCalledView();
      shareInstance<MeetingViewController>()->closeMeetingView();
      OrbMacWindowController::shareInstance<MasterWindowController>()->showWindow();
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

void MeetingListViewController::joinMeetingResult(bool success, int32_t errorCode) {
  if (!success) {
    if (orb::NDVersionUtil::readNovadeskCustomer() == 2) {
      int64_t shown = errorCode;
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
      if (errorCode == 1009 || errorCode == 1026 || errorCode == 1062) refreshButtonClicked();
    }
  }
  isJoinMeetingByInputE164_ = false;
}

void MeetingListViewController::createMeetingResult(bool success, int32_t errorCode) {
  if (success) return;
  meetinglistvc::stopCamera();
  OrbMacWindowController::shareInstance<MasterWindowController>()->showCentredAndActivate();
  shareInstance<MeetingCallingViewController>()->closeMeetingCallingView();
  const std::string agendaId = orb::OrbModel::getMeetingAgendaId();
  QString text;
  if (!agendaId.empty()) {
    const auto agendaText = orb::ErrorPlistUtil::meetingAgendaErrorID(static_cast<uint64_t>(errorCode));
    text = agendaText && !agendaText->empty() ? QString::fromStdString(*agendaText)
                                              : meetinglistvc::meetingErrorText(99999);
  } else {
    const auto listed = orb::ErrorPlistUtil::plistData("MeetingError");
    const bool hasText = errorCode != 0 && listed && listed->count(std::to_string(errorCode)) > 0;
    text = meetinglistvc::meetingErrorText(hasText ? errorCode : 99999);
  }
  masterViewController()->showMessageWithString(text);
  if (!agendaId.empty()) {
    orb::OrbModel::setMeetingAgendaId("");
    shareInstance<MeetingAgendaViewController>()->queryMeetingAgendaList();
  }
}

void MeetingListViewController::hangupWhenNetDisconnect() {
  shareInstance<MeetingViewController>()->closeMeetingView();
}

void MeetingListViewController::displayMeetingPasswordView() {
  meetinglistvc::log("displayMeetingPasswordView");
  // The password prompt comes later: until then the meeting
  // cannot be entered, and the call is given up as the prompt's cancel does.
  meetingListModel_->quitMeetingWithNoPassword();
}

void MeetingListViewController::joinPasswordMeetingSuccess() {
  QPointer<MeetingListViewController> page(this);
  meetinglistvc::onMain(alive_, page, [](MeetingListViewController*) {
    if (QWidget* main = OrbMacWindowController::shareInstance<MasterWindowController>()->window()) main->hide();
    OrbMacWindowController::shareInstance<MeetingWindowController>()->showWindow();
  });
}

void MeetingListViewController::updateMeetingListByMeetingStart() {
  if (!orb::OrbModel::getIsInMeeting()) return;
  // The list itself comes later: the current meeting
  // is never above the top, so only the information view is told.
  shareInstance<MeetingInformationViewController>()->updateBackToMeetingButton();
}

// ---------------------------------------------------------------- asked by the main window

void MeetingListViewController::queryMeetingList() { meetingListModel_->queryMeetingList(); }

void MeetingListViewController::refreshButtonClicked() {
  if (MeetingPasswordViewController::shareInstance()->isViewInSuperview()) return;
  if (!orb::NetworkStatesUtil::isEnableNetwork()) return;
  clearSearchResultArray();
  queryMeetingList();
}

void MeetingListViewController::clearSearchResultArray() {}

void MeetingListViewController::stopRefreshTimeoutTimer() {}

void MeetingListViewController::showDisconnectServerView(bool show, bool isLoginFail) {
  if (show) {
    connectingView->hide();
    loginFailView->setVisible(isLoginFail);
    disconnectHeight_ = meetinglistvc::kBannerHeight;
  } else {
    loginFailView->hide();
    disconnectHeight_ = 0;
  }
  disconnectServerView->setVisible(disconnectHeight_ > 0);
  layoutRegions();
  masterViewController()->showDisconnectServerView(show, isLoginFail);
}

void MeetingListViewController::showConnectingView() {
  connectingView->show();
  loginFailView->hide();
  disconnectHeight_ = meetinglistvc::kBannerHeight;
  disconnectServerView->show();
  layoutRegions();
  masterViewController()->showConnectingView();
}

void MeetingListViewController::setRtcConfigSinkForTest(RtcConfigSink sink) {
  std::lock_guard<std::mutex> guard(meetinglistvc::seams().lock);
  meetinglistvc::seams().rtcConfig = std::move(sink);
}

void MeetingListViewController::setStopCameraForTest(std::function<void()> stop) {
  std::lock_guard<std::mutex> guard(meetinglistvc::seams().lock);
  meetinglistvc::seams().stopCamera = std::move(stop);
}

bool MeetingListViewController::getIsRefreshingMeetingArray() const { return false; }

}  // namespace orbui
