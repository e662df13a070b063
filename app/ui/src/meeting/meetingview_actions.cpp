// What the meeting view does when the toolbar reports a click or a panel
// calls back: the tag table, microphone, loudspeaker and camera, the device
// menus, the manage menu and the chair request, the floor request, the
// data-meeting button, the end-meeting prompts and the tear-down.
#include <QLabel>
#include <QPushButton>

#include "base/ndshowmessagewindowcontroller.h"
#include "master/masterstandins.h"
#include "meeting/meetinglog.h"
#include "meeting/meetingtabbarviewcontroller.h"
#include "meeting/meetingviewcontroller.h"
#include "meetingpanels/invitememberviewcontroler.h"
#include "meetingpanels/meetingmemberviewcontroller.h"
#include "meetinglist/meetingpasswordviewcontroller.h"
#include "meetingpanels/meetingsharingviewcontroller.h"
#include "meetingpanels/meetingsharingwindows.h"
#include "meetingpanels/meetingspeakerviewcontroller.h"
#include "meetingpanels/menuextendviewcontroller.h"
#include "meetingpanels/qualitymonitorviewcontroller.h"
#include "meetingpanels/recstatusviewcontroller.h"
#include "meetingpanels/smallvideolistviewcontroller.h"
#include "meetingpresenters/framepresenter.h"
#include "meeting/devicecalls.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/modelqueue.h"
#include "orb/netutil.h"
#include "orb/orbmodel.h"
#include "orb/timeutil.h"
#include "settings/loginsettingwindowcontroller.h"

namespace orbui {

// ---------------------------------------------------------------- 1. the tag table

void MeetingViewController::meetingTabBarViewController(MeetingTabbarViewController* /*tabbar*/, double originX,
                                                        int64_t buttonTag) {
  // The tags 103 and 107 to 109 also pass on originX, from which the menu or panel they open takes
  // its horizontal place; the other handlers need no position. 110 has no case, so it falls to the
  // default like an unknown tag and the click does nothing.
  switch (buttonTag) {
    case 100:
      microphoneButtonClicked();
      break;
    case 101:
      speakerButtonClicked();
      break;
    case 102:
      cameraButtonClicked();
      break;
    case 103:
      meetingManageButtonClickedWithOriginX(originX);
      break;
    case 104:
      inviteButtonClicked();
      break;
    case 105:
      shareButtonClicked();
      break;
    case 106:
      endMeetingButtonClicked();
      break;
    case 107:
      microphoneExtendButtonClickedWithOriginX(originX);
      break;
    case 108:
      speakerExtendButtonClickedWithOriginX(originX);
      break;
    case 109:
      cameraExtendButtonClickedWithOriginX(originX);
      break;
    case 111:
      applySpeakerButtonClicked();
      break;
    case 112:
      // One button starts and stops the recording, and the record status panel tells which is due.
      // Without that panel the recording counts as not running, so the click starts it.
      if (recStatusViewController != nullptr && recStatusViewController->recordIsWorking()) {
        stopToRecord();
      } else {
        startToRecord();
      }
      break;
    case 113:
      dataMeetingButtonClicked();
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------- 2. microphone and loudspeaker

void MeetingViewController::microphoneButtonClicked() {
  // The tests go from the role to the floor to the system's permission, and the first that fails
  // gives its notice and ends the click. The mute flag is touched only after they have passed, so
  // a refused click leaves the toolbar, the detail data and the model in agreement.
  meetingLog(QStringLiteral("microphoneButtonClicked"));
  if (!needExecuteButtonAction()) return;
  const std::shared_ptr<orb::MeetingDetailData> detail = meetingModel_->meetingDetailData();
  if (detail->isAudience()) {
    showAlertView(QStringLiteral("您当前是观看方，暂无权限。"));
    return;
  }
  if (!isCanShowTemporaryMicrophoneWindow()) {
    showAlertView(QStringLiteral("请申请发言"));
    return;
  }
  if (!orb::PrivacyUtil::microphonePermissionCheck()) {
    showMicrophoneAuthorityAlert();
    return;
  }
  // The new state is the opposite of the stored one: isMute true gives mute false, which opens the
  // microphone. The flag is stored as well as sent to the model, because the next click and the
  // sharing bar read it from the detail data.
  const bool mute = !detail->isMute();
  detail->setIsMute(mute);
  meetingModel_->changeLocalMute(mute);
  if (!mute) {
    // An open microphone must not stand at level 0, so a zero level becomes 128 before the slider
    // is told. A level the user chose, say 60, is kept as it is.
    if (volumeValue == 0) volumeValue = 128;
    if (menuExtendViewController != nullptr) {
      menuExtendViewController->setMicrophoneSliderValueIsZero(false, volumeValue);
    }
  } else {
    isShowMicMuteMessage = true;
    // The space bar hint comes up once for this view. The flag is shared with
    // setMicrophoneStateIsMute, so muting by the slider uses up the same hint.
    if (isFirstTimeToMute) {
      isFirstTimeToMute = false;
      showAlertView(QStringLiteral("按住空格键暂时开启麦克风"));
    }
  }
}

void MeetingViewController::speakerButtonClicked() {
  meetingLog(QStringLiteral("speakerButtonClicked"));
  if (!needExecuteButtonAction()) return;
  // Unlike the microphone, the loudspeaker asks for neither a role nor a permission: an audience
  // member may silence it too. The flag is stored first and then sent to the model, the same
  // pairing as for the mute state.
  const std::shared_ptr<orb::MeetingDetailData> detail = meetingModel_->meetingDetailData();
  const bool quiet = !detail->isQuiet();
  detail->setIsQuiet(quiet);
  meetingModel_->changeLocalQuiet(quiet);
}

// ---------------------------------------------------------------- 3. the camera

void MeetingViewController::cameraButtonClicked() {
  meetingLog(QStringLiteral("cameraButtonClicked"));
  if (!needExecuteButtonAction()) return;
  // The permission is tested before the flag is flipped. In the other order a refused click would
  // leave isCameraOff saying the opposite of what the camera does, and the next click would go the
  // wrong way.
  if (!orb::PrivacyUtil::cameraPermissionCheck()) {
    showCameraAuthorityAlert();
    return;
  }
  // The model is told whether the camera is off, not whether it is on: from isCameraOff true a
  // click gives false, and turnOnOrOffCamera(false) starts it. Keep this sense when adding a call.
  isCameraOff = !isCameraOff;
  meetingModel_->turnOnOrOffCamera(isCameraOff);
  const std::shared_ptr<orb::MeetingDetailData> detail = meetingModel_->meetingDetailData();
  // For an audience member switching off goes one step further and stops the capturer itself. The
  // running state is asked first, so a capturer already at rest gets no second stop.
  if (detail->isAudience() && isCameraOff) {
    DeviceCalls& calls = DeviceCalls::shared();
    if (calls.cameraCapturerRunning()) calls.setCameraCapturerRunning(false);
  }
  if (isCameraOff) return;
  // The two view styles keep separate page numbers, so the page is taken from the style now on
  // screen. On page 0 the method ends here; on a later page the local preview needs the extra step
  // below, which differs for full screen.
  const int32_t page = detail->isSpeakerViewStyle() ? speakerViewCurrentPage : galleryViewCurrentPage;
  if (page == 0) return;
  if (isFullScreen) {
    getIsNeedKeepCameraInFront();
  } else if (meetingSpeakerViewController != nullptr) {
    meetingSpeakerViewController->disPlayLocalPreview();
  }
}

// ---------------------------------------------------------------- 4. the device menus

namespace meetingview_actions_detail {

// Opens, switches or closes the one menu that the three device arrows share; type is 0 for the
// microphone, 1 for the loudspeaker and 2 for the camera. A second click on the same arrow closes
// it, a click on another arrow closes it and opens it again with the new type.
void openDeviceMenu(MeetingViewController& view, int32_t type, double originX) {
  MenuExtendViewController* menu = view.menuExtendViewController;
  if (menu == nullptr) return;
  // This hides the manage panel and the two style views but not the device menu, so the test for
  // an open menu further down still sees the state from before the click.
  view.hideAllExtendView();
  float x = 0;
  if (type != 2) {
    // The menu is centred on originX and kept from running out at the left. With a width of 200,
    // originX 40 gives 40 - 100 = -60, which becomes 0, while originX 300 gives 200.
    x = static_cast<float>(originX) - static_cast<float>(menu->width()) / 2.0f;
    if (x < 0) x = 0;
  }
  if (menu->isViewInSuperview()) {
    menu->closeMenuExtendView();
    // menuType still names the menu that was open, since the new type is not set until the init
    // call below. Moving that init above this test would make the types always equal, and a click
    // on another arrow would close the menu instead of switching it.
    if (menu->menuType() == type) return;
  }
  menu->initMenuExtendViewWithMenuExtendType(type);
  menu->addToView(&view);
  // For type 2 the width is read after the menu has been set up for that type, as the centring has
  // to use the width the menu will be shown with.
  if (type == 2) x = static_cast<float>(originX) - static_cast<float>(menu->width()) / 2.0f;
  // On top of the toolbar: its bottom edge 77 above the view's.
  menu->setGeometry(static_cast<int>(x), view.height() - kMeetingToolbarHeight - menu->height(), menu->width(),
                    menu->height());
}

}  // namespace meetingview_actions_detail

void MeetingViewController::microphoneExtendButtonClickedWithOriginX(double originX) {
  meetingLog(QStringLiteral("microphoneExtendButtonClicked"));
  if (!needExecuteButtonAction()) return;
  meetingview_actions_detail::openDeviceMenu(*this, 0, originX);
}

void MeetingViewController::speakerExtendButtonClickedWithOriginX(double originX) {
  meetingLog(QStringLiteral("speakerExtendButtonClicked"));
  if (!needExecuteButtonAction()) return;
  meetingview_actions_detail::openDeviceMenu(*this, 1, originX);
}

void MeetingViewController::cameraExtendButtonClickedWithOriginX(double originX) {
  meetingLog(QStringLiteral("cameraExtendButtonClicked"));
  if (!needExecuteButtonAction()) return;
  meetingview_actions_detail::openDeviceMenu(*this, 2, originX);
}

// ---------------------------------------------------------------- 5., 6. device menu delegates

void MeetingViewController::setMicrophoneStateIsMute(bool mute, int64_t sliderValue) {
  // Answers the microphone slider. It can mute but never unmutes: with mute false the stored state
  // stays as it was. The test on isMute keeps a slider resting at its end from sending the model
  // the same mute again and again.
  const std::shared_ptr<orb::MeetingDetailData> detail = meetingModel_->meetingDetailData();
  if (orb::PrivacyUtil::microphonePermissionCheck()) {
    if (mute && !detail->isMute()) {
      detail->setIsMute(true);
      meetingModel_->changeLocalMute(true);
    }
  } else {
    showMicrophoneAuthorityAlert();
  }
  // The level is kept whatever the permission says, and microphoneButtonClicked reads it later: a
  // 0 stored here is what makes the next unmuting start from 128.
  volumeValue = sliderValue;
  if (sliderValue == 0) {
    isShowMicMuteMessage = true;
    if (isFirstTimeToMute) {
      isFirstTimeToMute = false;
      showAlertView(QStringLiteral("按住空格键暂时开启麦克风"));
    }
  }
}

void MeetingViewController::videoSetingMethodWithMenuExtendViewController(MenuExtendViewController* /*menu*/,
                                                                          bool showAudio) {
  meetingLog(QStringLiteral("videoSetingMethodWithMenuExtendViewController showAudio=%1")
                 .arg(showAudio ? QStringLiteral("YES") : QStringLiteral("NO")));
  auto* settings = OrbViewController::shareInstance<LoginSettingViewController>();
  // Read before the page is put into a window, because showing it may change the answer. The value
  // decides at the end whether the page is set up afresh or left on the tab the user had open.
  const bool wasDisplayed = settings->getSettingViewIsDisplayed();
  const QRect screen = mainScreenFrame();
  if (orb::OrbModel::getIsInFocusMode()) {
    // The share's border window cannot be seen: the page goes into a panel
    // of its own over the share.
    if (meetingSharingExtendPanel == nullptr) {
      meetingSharingExtendPanel = MeetingSharingExtendNsPanel::shareInstance();
      // The panel is centred when this view first takes hold of it: on a screen of 1920 by 1080
      // its corner is at (1920 - 664) / 2 = 628 and (1080 - 430) / 2 = 325. Later openings skip
      // this, so the panel stays where it was moved.
      meetingSharingExtendPanel->setGeometry(static_cast<int>((screen.width() - 664) * 0.5),
                                             static_cast<int>((screen.height() - 430) * 0.5), 664, 430);
    }
    meetingSharingExtendPanel->setWindowTitle(QStringLiteral("设置"));
    meetingSharingExtendPanel->setContentViewController(settings);
    meetingSharingExtendPanel->orderFront();
  } else {
    // The settings window, centred on the main screen (the page taken back
    // from the share's panel).
    if (meetingSharingExtendPanel != nullptr && meetingSharingExtendPanel->contentViewController() == settings) {
      // There is one settings page for the whole program and it can stand in one window at a time.
      // The share's panel has to let go of it before the settings window is brought forward, and
      // the panel is closed as it would be left empty.
      meetingSharingExtendPanel->setContentViewController(nullptr);
      meetingSharingExtendPanel->orderOut();
    }
    LoginSettingWindowController::frontSettingWindow();
  }
  if (meetingModel_->meetingDetailData()->isSharing() && meetingSharingViewController != nullptr) {
    meetingSharingViewController->revertAllSettingHoverButton();
  }
  if (!wasDisplayed) {
    // The audio entry opens on the audio page, the video entry on the video page.
    settings->initLoginSettingViewWithLoginSuccess(true, !showAudio);
    if (showAudio) settings->showAudioView();
  }
}

// ---------------------------------------------------------------- 7. manage menu, chair request

void MeetingViewController::meetingManageButtonClickedWithOriginX(double originX) {
  if (!needExecuteButtonAction()) return;
  // hideAllExtendView does not cover the device menu, so it is closed here by hand; otherwise the
  // two could lie over each other above the toolbar.
  if (menuExtendViewController != nullptr && menuExtendViewController->isViewInSuperview()) {
    menuExtendViewController->closeMenuExtendView();
  }
  meetingManageViewLeadingConstraint.constant = originX - 12 - 5;
  meetingManageViewBottomConstraint.constant = isFullScreen ? -75 : 2;
  const std::shared_ptr<orb::MeetingDetailData> detail = meetingModel_->meetingDetailData();
  // The chair needs no request for the chair and an audience member is not offered one, so the
  // panel shrinks to the member list button. For others it has room for both, and the request
  // button stays grey while isApplyingManager is set.
  if (detail->isAudience() || detail->isManager()) {
    meetingManageViewHeightConstraint.constant = 50;
    applyManagerButton->hide();
  } else {
    meetingManageViewHeightConstraint.constant = 80;
    applyManagerButton->show();
    applyManagerButton->setEnabled(!isApplyingManager);
  }
  const int h = static_cast<int>(meetingManageViewHeightConstraint.constant);
  // A positive constant lifts the panel above the toolbar. In a window of height 700, with the
  // toolbar's 77 and the constant 2, the lower edge is at 621; the panel of height 80 then begins
  // at 541, the one of height 50 at 571.
  const int bottom = height() - kMeetingToolbarHeight - static_cast<int>(meetingManageViewBottomConstraint.constant);
  meetingManageView->setGeometry(static_cast<int>(meetingManageViewLeadingConstraint.constant), bottom - h, 120, h);
  meetingMemberButton->setGeometry(0, 8, 120, 32);
  applyManagerButton->setGeometry(0, 42, 120, 32);
  // The click toggles the panel. Its place, size and buttons have been set just before, so they
  // are fresh each time it opens and cannot show an old role or an old request.
  meetingManageView->setVisible(meetingManageView->isHidden());
  if (!meetingManageView->isHidden()) meetingManageView->raise();
}

void MeetingViewController::meetingMemberListButtonClicked() {
  meetingLog(QStringLiteral("meetingMemberListButtonClicked"));
  if (!needExecuteButtonAction()) return;
  hideAllExtendView();
  meetingMemberButtonClicked();
}

void MeetingViewController::applyManagerButtonClicked() {
  meetingLog(QStringLiteral("applyManagerButtonClicked"));
  if (!needExecuteButtonAction()) return;
  hideAllExtendView();
  applyManagerAction();
}

// Sends the request for the chair and holds isApplyingManager until showApplyManagerResutMessage
// clears it a minute later. The manage panel is hidden first, as its button still looks enabled
// from the time it was opened.
void MeetingViewController::applyManagerAction() {
  hideAllExtendView();
  meetingModel_->applyChairman();
  isApplyingManager = true;
  showAlertView(QStringLiteral("您正在申请管理权"));
  // A second request within the minute only moves the time-out.
  std::weak_ptr<int> alive = alive_;
  QPointer<MeetingViewController> self(this);
  applyManagerTimer = orb::MainTimer::once(std::chrono::milliseconds(60000), [alive, self] {
    // The callback may come when the view is being destroyed or is gone, so both guards are asked
    // before the pointer is used. Capturing this directly would leave the timer with a dangling
    // pointer.
    if (!alive.expired() && self != nullptr) self->showApplyManagerResutMessage();
  });
}

// ---------------------------------------------------------------- 8. floor request

void MeetingViewController::applySpeakerButtonClicked() {
  if (!needExecuteButtonAction()) return;
  meetingLog(QStringLiteral("applySpeakerButtonClicked"));
  // An audience member cannot ask for the floor directly and asks for a change of role instead.
  // Both requests share the notice, the toolbar state and the time-out that follow, so one timer
  // serves either of them.
  if (meetingModel_->meetingDetailData()->isAudience()) {
    meetingModel_->applyChangeMeeting();
  } else {
    meetingModel_->applySpeaker();
    if (meetingSharingViewController != nullptr) {
      meetingSharingViewController->meetingSharingViewSetApplyButtonStateIsApplying();
    }
  }
  showAlertView(QStringLiteral("正在申请发言"));
  if (meetingTabbarViewController != nullptr) meetingTabbarViewController->setApplyButtonStateIsApplying();
  // A pending request only moves its time-out; a timer that already fired
  // counts as none.
  if (!applySpeakerTimer || !applySpeakerTimer->active()) isApplyingSpeaker = true;
  std::weak_ptr<int> alive = alive_;
  QPointer<MeetingViewController> self(this);
  // The timer also marks the request as pending: displayApplySpeakerViewState takes a non-null
  // applySpeakerTimer for an own request still open. It must therefore be reset, not just
  // cancelled, once the request has ended.
  applySpeakerTimer = orb::MainTimer::once(std::chrono::milliseconds(60000), [alive, self] {
    if (!alive.expired() && self != nullptr) self->applySpeakerTimeout();
  });
}

// ---------------------------------------------------------------- 9. device counts

void MeetingViewController::cameraDeviceCountChange(bool exists) {
  // The camera state follows the device: one that is present is switched on, and with none left
  // the camera goes off with a notice. isCameraOff and the model are set together here, so the
  // next click on the camera button starts from the true state.
  if (exists) {
    isCameraOff = false;
    meetingModel_->turnOnOrOffCamera(false);
  } else {
    showAlertView(QStringLiteral("未检测到可用摄像头，请插入设备后重试"));
    isCameraOff = true;
    meetingModel_->turnOnOrOffCamera(true);
  }
  if (meetingSharingViewController != nullptr) meetingSharingViewController->setExistCamera(exists);
  const std::shared_ptr<orb::MeetingDetailData> detail = meetingModel_->meetingDetailData();
  if (detail->isSharing() && meetingSharingViewController != nullptr) {
    // While sharing, the floating bar has its own buttons and is set again as a whole. This comes
    // after isCameraOff was changed, since the bar takes the value passed here.
    meetingSharingViewController->initTabbarWithIsMute(detail->isMute(), detail->isQuiet(), isCameraOff);
  }
}

void MeetingViewController::microphoneDeviceCountChange(bool exists) {
  isExistMicrophoneDevice = exists;
  // A microphone that appears just sets the flag: the mute state stays, and the user opens the
  // microphone by hand. Losing the device mutes at once, and the bar and the member list are told
  // after the flag is stored, because the bar is given the stored value.
  if (exists) return;
  const std::shared_ptr<orb::MeetingDetailData> detail = meetingModel_->meetingDetailData();
  detail->setIsMute(true);
  meetingModel_->changeLocalMute(true);
  if (detail->isSharing() && meetingSharingViewController != nullptr) {
    meetingSharingViewController->initTabbarWithIsMute(detail->isMute(), detail->isQuiet(), isCameraOff);
  }
  reloadMeetingMemberState(false);
}

// ---------------------------------------------------------------- 10. the microphone tip

void MeetingViewController::showMicrophoneMuteTipView(bool show, double originX) {
  // Each call replaces the tip window, also the one that hides it. deleteLater lets events still
  // queued for the old window run out before it goes.
  if (microphoneHoverTipWindow != nullptr) {
    microphoneHoverTipWindow->hide();
    microphoneHoverTipWindow->deleteLater();
  }
  microphoneHoverTipWindow = new NDShowButtonTipWindowController();
  // The window is created without a parent, so nothing would delete it with this view. This
  // connection does, and it does nothing more once the window has been deleted earlier.
  connect(this, &QObject::destroyed, microphoneHoverTipWindow.data(), &QObject::deleteLater);
  microphoneHoverTipWindow->loadWindowIfNeeded();
  if (!show) {
    microphoneHoverTipWindow->hide();
    return;
  }
  QWidget* win = meetingWindow();
  const QRect frame = win != nullptr ? win->geometry() : QRect();
  // 75 above the window's bottom edge.
  microphoneHoverTipWindow->setGeometry(frame.x() + static_cast<int>(originX), frame.y() + frame.height() - 75 - 20,
                                        150, 20);
  microphoneHoverTipWindow->showButtonTipWithString(QStringLiteral("按住空格键暂时解除静音"));
  microphoneHoverTipWindow->show();
  microphoneHoverTipWindow->raise();
}

// ---------------------------------------------------------------- 11. leaving and ending

void MeetingViewController::endMeetingButtonClicked() {
  if (!needExecuteButtonAction()) return;
  meetingLog(QStringLiteral("endMeetingButtonClicked"));
  // The open panels are closed before the prompt is shown, so none of them stays over it or is
  // left behind when the meeting ends. Passing false asks for the end of the meeting without
  // quitting the program.
  hideAllExtendView();
  if (!meetingHistoryView->isHidden()) meetingHistoryView->hide();
  if (isQualityMonitorViewShow) closeQualityMonitorView();
  if (isInviteMemberViewShow) closeInviteMemberView();
  showEndMeetingAlertViewWithTerminateAPP(false);
}

void MeetingViewController::confirmEndMeeting() {
  meetingLog(QStringLiteral("confirmEndMeeting buttonClicked"));
  confirmEndMeetingAlertView->hide();
  // The window is enabled again before the view is left, since the prompt had it locked; it would
  // otherwise come back locked. The data meeting is left before the meeting it belongs to, and the
  // view goes last because the calls above still use its model.
  setMeetingViewWindowIsEnable(true);
  meetingModel_->quitDataMeetingWithQuitConf(true);
  meetingModel_->quitMeeting();
  forceQuitMeetingView();
}

void MeetingViewController::cancelEndMeeting() {
  meetingLog(QStringLiteral("cancelEndMeeting buttonClicked"));
  // The wish to quit the program ends with the cancelled prompt. If it stayed set, a later end of
  // the meeting could still take the program down with it.
  needTerminate = false;
  confirmEndMeetingAlertView->hide();
  setMeetingViewWindowIsEnable(true);
}

void MeetingViewController::managerConfirmEndMeetingButtonClicked() {
  meetingLog(QStringLiteral("managerConfirmEndMeetingButtonClicked"));
  managerEndMeetingAlertView->hide();
  setMeetingViewWindowIsEnable(true);
  // The chair's way of ending differs from leaving: releaseDataMeeting and endMeeting stand here
  // in place of the two quit calls that managerQuitMeetingButtonClicked shares with an ordinary
  // member. The member list's mute state is reset while its panel still exists.
  if (meetingMemberViewController != nullptr) meetingMemberViewController->resetAllMuteState();
  meetingModel_->releaseDataMeeting();
  meetingModel_->endMeeting();
  forceQuitMeetingView();
}

void MeetingViewController::managerQuitMeetingButtonClicked() {
  meetingLog(QStringLiteral("managerQuitMeetingButtonClicked"));
  managerEndMeetingAlertView->hide();
  setMeetingViewWindowIsEnable(true);
  meetingModel_->quitDataMeetingWithQuitConf(true);
  meetingModel_->quitMeeting();
  forceQuitMeetingView();
}

void MeetingViewController::managerCancelEndMeetingButtonClicked() {
  meetingLog(QStringLiteral("managerCancelEndMeetingButtonClicked"));
  needTerminate = false;
  managerEndMeetingAlertView->hide();
  setMeetingViewWindowIsEnable(true);
}

// ---------------------------------------------------------------- 12. prolonging

void MeetingViewController::delayMeetingWithTimeValue(int32_t minutes) {
  // The model takes 16 bits while the end time below is worked out from the full value, so minutes
  // has to lie between 0 and 65535 for the two to agree. The new end counts from the stored end,
  // not from the present time.
  meetingModel_->delayMeeting(static_cast<uint16_t>(minutes));
  const std::shared_ptr<orb::MeetingDetailData> detail = meetingModel_->meetingDetailData();
  detail->setMeetingEndTime(orb::TimeUtil::getMeetingEndTimeFrom(detail->meetingEndTimeText(), minutes));
}

// ---------------------------------------------------------------- 13. data meeting

void MeetingViewController::dataMeetingButtonClicked() {
  if (!needExecuteButtonAction()) return;
  const std::shared_ptr<orb::MeetingDetailData> detail = meetingModel_->meetingDetailData();
  // A click means leave when the data meeting is joined and create when it is not. Among those who
  // joined, the chair ends it and the others just step out, so the role is asked only inside the
  // first branch.
  if (detail->isDataMeetingJoined()) {
    if (detail->isManager()) {
      endDataMeeting();
    } else {
      exitDataMeeting();
    }
  } else {
    createDataMeeting();
  }
}

void MeetingViewController::waterMarkScrollWheel(QWidget* source, int x, int y) {
  // This form carries a position without a wheel movement, so the delta goes on as 0.
  waterMarkScrollWheel(source, QPointF(x, y), 0);
}

void MeetingViewController::waterMarkScrollWheel(QWidget* source, QPointF position, double deltaY) {
  QPointF point = position;
  // The point must be in this view's coordinates. Another widget's point goes through the screen:
  // for a source at (200, 100) in the view, (10, 5) becomes (210, 105). Without a source the point
  // is taken as the top window's, and a point from the view itself is used as it is.
  if (source != nullptr && source != this) {
    point = mapFromGlobal(source->mapToGlobal(position));
  } else if (source == nullptr && window() != this) {
    point = mapFrom(window(), position);
  }
  scrollWheelActionWithPoint(point, deltaY);
}

// ---------------------------------------------------------------- 14. tear-down

void MeetingViewController::clearViewController() {
  // The timers are stopped before any state is cleared, so none can fire into a half-cleared view.
  // The list holds the addresses of the members, so that reset empties the members themselves and
  // not copies. deallocMeetingView comes last because it clears the model the steps before may
  // still need.
  closeMouseOverflowEvent();
  for (std::shared_ptr<orb::MainTimer>* timer :
       {&tabbarStatusTimer, &meetingContinueTimer, &showSpeakerViewTimer, &closeMeetingTimer, &applySpeakerTimer,
        &approveSpeakerTimer, &approveManagerTimer, &applyManagerTimer}) {
    if (*timer) {
      (*timer)->cancel();
      timer->reset();
    }
  }
  clearNoticesState();
  clearSetupState();
  clearActionsState();
  clearSharingState();
  clearFrameState();
  deallocMeetingView();
}

void MeetingViewController::deallocMeetingView() {
  stopBigVideoMicAnimation();
  bigVideoLogoImage->setMovie(nullptr);
  bigVideoLogoImage->clear();
  bigVideoLogoImage->setProperty("imageName", QString());
  bigVideoLogoImage->setProperty("animates", false);
  if (meetingTabbarViewController != nullptr) meetingTabbarViewController->deallocMicrophoneImageView();
  if (smallVideoListViewController != nullptr) smallVideoListViewController->clearViewController();
  // The camera is shared by the whole program, so it is stopped only if no meeting is running by
  // now. The capturer is asked first and left alone when it is already at rest.
  if (!orb::OrbModel::getIsInMeeting()) {
    meetingLog(QStringLiteral("deallocMeetingView checkCameraState"));
    DeviceCalls& calls = DeviceCalls::shared();
    if (calls.cameraCapturerRunning()) {
      meetingLog(QStringLiteral("deallocMeetingView isCameraCapturerRunning"));
      calls.setCameraCapturerRunning(false);
    }
  }
  if (orb::OrbModel::getRegisterProtocol() == 2) meetingModel_->clearAllVideoTrack();
  meetingModel_->clearMeetingModel();
  orb::MacSystemUtil::setIsSystemAtuoSleep(true);
}

// The device menu is not among these views; openDeviceMenu and the manage button close it
// themselves. A new pop-up over the toolbar needs its own line here, or it will stay open when
// another button is clicked.
void MeetingViewController::hideAllExtendView() {
  meetingManageView->hide();
  selectViewStyleView->hide();
  assistantScaleView->hide();
}

// ---------------------------------------------------------------- the area's views and state

void MeetingViewController::loadActionsViews() {
  // To be run once for a view: a second run would connect the button twice, and one click would
  // then call the handler two times. With this as the context the connection ends when the view is
  // destroyed.
  connect(qualityMonitorButton, &QPushButton::clicked, this, [this] { qualityMonitorButtonClicked(); });
}

void MeetingViewController::resetActionsState() {
  // No column at a meeting's start.
  meetingTopViewTrailingConstraint.constant = 0;
  galleryRightPageTrailingConstraint.constant = 8;
  systemMessageCenterXConstraint.constant = 0;
}

void MeetingViewController::layoutActionsViews() {
  MeetingMemberViewController* column = meetingMemberViewController;
  // Without a member column inside this view there is nothing to make room for, and the widths set
  // by the rest of the layout stand. A column that has another parent counts as none.
  if (column == nullptr || column->parentWidget() != this) return;
  // The column stands at the right edge over the full height; the toolbar
  // and, in full screen, the title bar end where it begins.
  addConstraintToMeetingMemberView();
  column->raise();
  const meetingpresenters::WindowColumnLayout layout = meetingpresenters::windowColumnLayout({width(), height()}, true);
  if (meetingTabbarViewController != nullptr && meetingTabbarViewController->parentWidget() == this) {
    meetingTabbarViewController->setGeometry(layout.toolbar.x, layout.toolbar.y, layout.toolbar.width,
                                             layout.toolbar.height);
  }
  const int trailing = static_cast<int>(meetingTopViewTrailingConstraint.constant);
  if (isFullScreen && trailing > 0) {
    meetingTopView->resize(qMax(0, width() - trailing), meetingTopView->height());
    meetingTopSeparateView->resize(meetingTopView->width(), meetingTopSeparateView->height());
    meetingTopCaptureView->resize(meetingTopView->width(), meetingTopCaptureView->height());
    for (QWidget* button :
         {static_cast<QWidget*>(historyButton), static_cast<QWidget*>(topMeetingMemberButton),
          static_cast<QWidget*>(qualityMonitorButton), static_cast<QWidget*>(viewStyleChangeButton)}) {
      // The shift is relative, so the buttons must have been put at their full-width places before
      // each run. With trailing 240 a button at 900 goes to 660; a second run without that would
      // take it on to 420.
      button->move(button->x() - trailing, button->y());
    }
  }
}

// Nothing to drop here: the timers of the requests are already cancelled in clearViewController
// before it calls this.
void MeetingViewController::clearActionsState() {}

}  // namespace orbui
