// The video area and its two layouts: the speaker layout (the big video and
// the small-video list beside it, 5 streams a page) and the gallery (9
// members a page); the page counts, the paging arrows, the list's place, the
// layout menu and switch, and the lock button's look.
//
// Frames are the window's (origin top left). A place given from the bottom
// of the video area (the list's vertical centring, the recording status)
// is turned over here. "The window's video height" is the video area's
// height (the window less its title bar and toolbar).
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <memory>

#include "base/ndshowmessagewindowcontroller.h"
#include "chat/chatimages.h"
#include "meeting/meetinglog.h"
#include "meeting/meetingviewcontroller.h"
#include "meetingpanels/gallerystyleviewcontroller.h"
#include "meetingpanels/invitememberviewcontroler.h"
#include "meetingpanels/meetingmemberviewcontroller.h"
#include "meetinglist/meetingpasswordviewcontroller.h"
#include "meetingpanels/meetingsharingviewcontroller.h"
#include "meetingpanels/meetingsharingwindows.h"
#include "meetingpanels/qualitymonitorviewcontroller.h"
#include "meetingpanels/recstatusviewcontroller.h"
#include "meetingpanels/smallvideolistviewcontroller.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/meeting/rtcstreamrecords.h"
#include "orb/modeldata.h"
#include "orb/orbmodel.h"
#include "video/videotile.h"

namespace orbui {

namespace meetingview_video_detail {

constexpr int kSpeakerPageSize = 5;
constexpr int kGalleryPageSize = 9;
constexpr int kFullScreenListRight = 202;  // 186 + 16
constexpr int kFullScreenListRaise = 50;
constexpr int kListDefaultHeight = 104;
constexpr int kListWidth = 180;
constexpr int kListMaxHeight = 520;

int pagesOf(int64_t tiles, int perPage) {
  if (tiles <= 0) return 0;
  return static_cast<int>((tiles + perPage - 1) / perPage);
}

// The lock button: its title in the colour of its state on the focus
// view's own background.
QString focusButtonCss(const QString& colour) {
  return QStringLiteral("QPushButton#focusButton { color: %1; background: transparent; border: none; "
                        "text-align: left; padding-left: 6px; }")
      .arg(colour);
}

QRect screenFrame() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->geometry() : QRect();
}

}  // namespace meetingview_video_detail

using meetingview_video_detail::kFullScreenListRaise;
using meetingview_video_detail::kFullScreenListRight;
using meetingview_video_detail::pagesOf;
using meetingview_video_detail::focusButtonCss;
using meetingview_video_detail::screenFrame;

// ---------------------------------------------------------------- helpers

namespace meetingview_video_detail {

bool memberPanelOpen(const MeetingViewController& view) {
  return view.meetingMemberViewController != nullptr && view.meetingMemberViewController->isViewInSuperview();
}

// The list's size: its own once it has one, else a column of five tiles.
void giveListASize(SmallVideoListViewController* list, int videoHeight) {
  if (list == nullptr || list->testAttribute(Qt::WA_Resized)) return;
  list->resize(kListWidth, std::max(kListDefaultHeight, std::min(kListMaxHeight, videoHeight)));
}

void applyBigVideoWidth(MeetingViewController& view) {
  if (view.bigVideoView == nullptr || view.videoView == nullptr) return;
  const int width = std::max(0, static_cast<int>(view.bigVideoViewWidthConstraint.constant));
  view.bigVideoView->setGeometry(0, 0, width, view.videoView->height());
}

// Keeps the big video as high as the video area when the area is resized
// (its width is the reload's).
class BigVideoHeightFollower : public QObject {
 public:
  explicit BigVideoHeightFollower(MeetingViewController* view) : QObject(view->videoView), view_(view) {
    view->videoView->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize && view_ != nullptr && watched == view_->videoView &&
        view_->bigVideoViewWidthConstraint.constant > 0) {
      applyBigVideoWidth(*view_);
    }
    return false;
  }

 private:
  QPointer<MeetingViewController> view_;
};

// In the speaker view the big video takes the width that the small-video
// column (listColumn wide, 0 when none) and an open member panel leave;
// in any other view the list is hidden and the answer is false.
bool fitBigVideoBesideList(MeetingViewController& view, int listColumn) {
  if (!view.meetingModel()->meetingDetailData()->isSpeakerViewStyle()) {
    if (view.smallVideoListViewController != nullptr) view.smallVideoListViewController->hide();
    return false;
  }
  const int panel = memberPanelOpen(view) ? kParticipantsColumnWidth : 0;
  view.bigVideoViewWidthConstraint.constant = view.width() - listColumn - panel;
  applyBigVideoWidth(view);
  return true;
}

void followVideoAreaHeight(MeetingViewController& view) {
  if (view.videoView == nullptr || view.videoView->property("bigVideoHeightFollowed").toBool()) return;
  view.videoView->setProperty("bigVideoHeightFollowed", true);
  new BigVideoHeightFollower(&view);
}

}  // namespace meetingview_video_detail

using meetingview_video_detail::applyBigVideoWidth;
using meetingview_video_detail::fitBigVideoBesideList;
using meetingview_video_detail::followVideoAreaHeight;
using meetingview_video_detail::giveListASize;
using meetingview_video_detail::memberPanelOpen;

// ---------------------------------------------------------------- the reload

void MeetingViewController::reloadRtcVideoView() {
  if (videoView == nullptr) return;
  followVideoAreaHeight(*this);
  const std::shared_ptr<orb::MeetingDetailData> detail = meetingModel_->meetingDetailData();
  SmallVideoListViewController* list = smallVideoListViewController;
  giveListASize(list, videoView->height());
  const auto listReload = [this, list] {
    if (list == nullptr) return;
    list->changeTableViewHeight();
    list->reloadVideoListWithCurrentPage(speakerViewCurrentPage);
  };
  const auto sharingRefresh = [this, list] {
    if (list != nullptr) list->changeTableViewHeight();
    if (meetingSharingViewController != nullptr) meetingSharingViewController->reloadSharingViewVideoListTableView();
    if (list != nullptr) list->reloadVideoListWithCurrentPage(speakerViewCurrentPage);
  };
  const auto severalStreams = [this] {
    if (isFullScreen) {
      fullScreenShowMoreOneMemberWithNeedRecoverOrgin(false);
    } else {
      normalScreenShowMoreOneMember();
    }
  };
  const auto oneStream = [this, list] {
    if (isFullScreen) {
      if (list != nullptr) list->hide();
    } else {
      normalScreenShowOnlyOneMember();
    }
  };

  // 1.1
  showTabbarMeetingMemberViewState();
  const std::vector<orb::RtcStreamDataPtr> played = meetingModel_->playedRtcStreamsArray();
  const int64_t c = static_cast<int64_t>(meetingModel_->meetingMemberArray().size());
  const int64_t n = static_cast<int64_t>(played.size());

  // 1.2 The composite picture.
  if (detail->isVmpPublish() && !detail->isVmpModeNone()) {
    orb::RtcStreamDataPtr s;
    viewStyleChangeButton->setEnabled(false);
    selectViewStyleView->hide();
    setPageUpViewShow(false, false);
    if (detail->isAudience()) {
      severalStreams();
      s = meetingModel_->selectPlayedRtcStreamData(0);
      if (s) {
        meetingLog(QStringLiteral("reloadRtcVideoView aaa setRtcBigEaglVideoViewByStreamData:"));
        setRtcBigEaglVideoViewByStreamData(s, false);
      }
      listReload();
      return;
    }
    getIsNeedKeepCameraInFront();
    if (detail->isForceBroadcast()) {
      if (meetingModel_->isRtcPlayAssistantStream()) {
        severalStreams();
        s = meetingModel_->selectForceBroadCastStreamData(0);
        listReload();
      } else if (detail->isSharing()) {
        sharingRefresh();
        return;
      } else {
        s = meetingModel_->selectForceBroadCastStreamData(0);
        oneStream();
      }
    } else {
      meetingModel_->rtcPlayCurrentPage(speakerViewCurrentPage);
      if (meetingModel_->isRtcPlayAssistantStream()) {
        severalStreams();
        s = meetingModel_->selectPlayedRtcStreamData(0);
        listReload();
      } else if (detail->isSharing()) {
        sharingRefresh();
        return;
      } else {
        const int64_t index = meetingModel_->getIndexByConfVmpData();
        s = index >= 0 ? meetingModel_->selectPlayedRtcStreamData(static_cast<uint64_t>(index)) : nullptr;
        oneStream();
      }
    }
    if (s) {
      meetingLog(QStringLiteral("reloadRtcVideoView bbb setRtcBigEaglVideoViewByStreamData:"));
      setRtcBigEaglVideoViewByStreamData(s, false);
    }
    return;
  }

  // 1.3
  meetingLog(QStringLiteral("reloadRtcVideoView count:%1").arg(n));

  if (!detail->isSpeakerViewStyle()) {
    // 4. The gallery.
    meetingLog(QStringLiteral("reloadRtcVideoView 画廊模式"));
    galleryViewTotalPage = (detail->isAudience() && !detail->isPureSfuType())
                               ? 1
                               : pagesOf(c, meetingview_video_detail::kGalleryPageSize);
    if (galleryViewCurrentPage == galleryViewTotalPage) galleryViewCurrentPage = std::max(0, galleryViewCurrentPage - 1);
    if (galleryViewTotalPage == 1) {
      setPageLeftViewIsEnable(false, false);
      setPageLeftViewShow(false, false);
    } else {
      if (isMouseInGalleryView) setPageLeftViewShow(true, true);
      if (galleryViewCurrentPage == 0) {
        setPageLeftViewIsEnable(false, true);
      } else {
        setPageLeftViewIsEnable(true, galleryViewCurrentPage != galleryViewTotalPage - 1);
      }
    }
    meetingModel_->rtcPlayCurrentPage(galleryViewCurrentPage);
    if (galleryStyleViewController != nullptr) {
      galleryStyleViewController->reloadGalleryViewControllerWithCurrentPage(galleryViewCurrentPage);
      galleryStyleViewController->reloadGalleryViewMicrophoneState();
    }
    if (detail->isSharing()) sharingRefresh();
    return;
  }

  // 3. The speaker layout. 3.1 Pages.
  const bool audience = detail->isAudience();
  const bool assistant = meetingModel_->isRtcPlayAssistantStream();
  constexpr int kPage = meetingview_video_detail::kSpeakerPageSize;
  if (audience && !detail->isPureSfuType()) {
    speakerViewTotalPage = 1;
  } else if (assistant && audience) {
    speakerViewTotalPage = pagesOf(c + 1, kPage);
  } else if (assistant || detail->isSharing() || audience) {
    speakerViewTotalPage = pagesOf(c, kPage);
  } else {
    speakerViewTotalPage = c == 0 ? 0 : pagesOf(c - 1, kPage);
  }
  // 3.2
  if (speakerViewCurrentPage == speakerViewTotalPage) speakerViewCurrentPage = std::max(0, speakerViewTotalPage - 1);
  // 3.3
  if (speakerViewTotalPage <= 1) {
    setPageUpButtonEnable(false, false);
    setPageUpViewShow(false, false);
  } else {
    if (isMouseInSmallListView) setPageUpViewShow(true, true);
    if (speakerViewCurrentPage == 0) {
      setPageUpButtonEnable(false, true);
    } else {
      setPageUpButtonEnable(true, speakerViewCurrentPage != speakerViewTotalPage - 1);
    }
  }

  const int windowWidth = width();
  const int panel = memberPanelOpen(*this) ? kParticipantsColumnWidth : 0;
  const auto layoutBigVideo = [this](const char* start, const char* end) {
    applyBigVideoWidth(*this);
    meetingLog(QString::fromUtf8(start));
    bigVideoView->updateGeometry();
    meetingLog(QString::fromUtf8(end));
  };

  if (n == 0) {
    // The no-streams steps.
    bigVideoStaticImageView->hide();
    showVideoListView->hide();
    if (detail->isSharing()) {
      if (list != nullptr) {
        list->show();
        list->changeTableViewHeight();
      }
      if (meetingSharingViewController != nullptr) meetingSharingViewController->reloadSharingViewVideoListTableView();
    } else if (list != nullptr) {
      list->hide();
    }
    focusView->hide();
    if (!isFullScreen) {
      bigVideoViewWidthConstraint.constant = windowWidth - panel;
      layoutBigVideo("reloadRtcVideoView count == 0 start layoutIfNeeded", "reloadRtcVideoView count == 0 end layoutIfNeeded");
    }
    if (!detail->isSharing()) setRtcBigEaglVideoViewByStreamData(meetingModel_->localRtcStreamData(), true);
    if (list != nullptr) list->reloadVideoListWithCurrentPage(speakerViewCurrentPage);
  } else {
    // 3.5
    if (detail->isViewMt() && detail->isReceivingAssistantStream() && isChangeViewIndex) {
      meetingModel_->changeForceAssistantStreamToLastIndex();
    }
    // 3.6 The list's visibility.
    if (list != nullptr) {
      if (isFullScreen && list->isHidden()) {
        if (showVideoListView->isHidden()) list->show();
      } else if (detail->isSharing() && list->isHidden()) {
        // stays hidden
      } else {
        list->show();
      }
      list->changeTableViewHeight();
    }
    // 3.7 Placement.
    if (isFullScreen) {
      const QRect screen = screenFrame();
      bigVideoViewWidthConstraint.constant = screen.width();
      applyBigVideoWidth(*this);
      if (list != nullptr) {
        list->topView->show();
        list->speakerView->show();
        if (list->parentWidget() != videoView) list->setParent(videoView);
        const int defaultX = screen.width() - kFullScreenListRight - panel;
        const int defaultY = (screen.height() - list->height()) / 2 + kFullScreenListRaise;  // from the bottom
        if (list->x() == defaultX) {
          list->move(defaultX, screen.height() - defaultY - list->height());
        }
        showVideoListViewTopConstraint.constant = list->y();
        if (!list->isHidden()) list->raise();
      }
    } else if (detail->isSharing()) {
      if (meetingSharingViewController != nullptr) meetingSharingViewController->reloadSharingViewVideoListTableView();
    } else {
      if (list != nullptr) {
        list->topView->hide();
        list->speakerView->hide();
        if (list->parentWidget() != videoView) {
          list->setParent(videoView);
          list->show();
        }
      }
      refreshSmallVideoListViewFrame();
      bigVideoViewWidthConstraint.constant = windowWidth - kSmallVideoColumnWidth - panel;
      layoutBigVideo("reloadRtcVideoView start layoutIfNeeded", "reloadRtcVideoView end layoutIfNeeded");
    }

    // 3.8 The big stream.
    orb::RtcStreamDataPtr s;
    if (detail->isForceBroadcast()) {
      focusView->hide();
      const std::vector<orb::RtcStreamDataPtr> forced = meetingModel_->forceBroadcastRtcStreamsArray();
      if (!forced.empty()) {
        getIsNeedKeepCameraInFront();
        s = meetingModel_->selectForceBroadCastStreamData(0);
        if (!assistant && !detail->isSharing() && forced.size() == 1) {
          showVideoListView->hide();
          if (list != nullptr) list->hide();
          focusView->hide();
          if (!isFullScreen) {
            bigVideoViewWidthConstraint.constant = windowWidth - panel;
            layoutBigVideo("reloadRtcVideoView isForceBroadcast start layoutIfNeeded",
                           "reloadRtcVideoView isForceBroadcast end layoutIfNeeded");
          }
        }
        if (s) {
          meetingLog(QStringLiteral("reloadRtcVideoView data!=nil  setRtcBigEaglVideoViewByStreamData"));
          setRtcBigEaglVideoViewByStreamData(s, meetingModel_->isLocalTerMinalByMcuId(s->mcuId(), s->terminalId()));
        }
      }
    } else {
      if (speakerViewTotalPage == 1) speakerViewCurrentPage = 0;
      meetingModel_->rtcPlayCurrentPage(speakerViewCurrentPage);
      meetingLog(QStringLiteral("reloadRtcVideoView aaa setRtcBigEaglVideoViewByStreamData"));
      if (isChangeLocalStreamToLeftBigVideo) {
        s = meetingModel_->localRtcStreamData();
        if (s) setRtcBigEaglVideoViewByStreamData(s, true);
      } else {
        s = meetingModel_->selectPlayedRtcStreamData(0);
        if (s) setRtcBigEaglVideoViewByStreamData(s, false);
      }
    }
    // 3.9 The lock button.
    if (s && s->isAssistant()) {
      focusView->hide();
      meetingLog(QStringLiteral("reloadRtcVideoView data.isAssistant = YES setRtcBigEaglVideoViewByStreamData"));
      setRtcBigEaglVideoViewByStreamData(s, false);
      isChangeLocalStreamToLeftBigVideo = false;
      if (list != nullptr) list->changeLocaStreamToLeftBigVideo(false);
    } else {
      focusView->setVisible(!detail->isForceBroadcast());
    }
    // 3.10 The big video's still picture.
    if (s && s->isAssistant()) {
      bigVideoStaticImageView->hide();
    } else if (s && meetingModel_->isPhoneTypeByRtcData(*s)) {
      changeRemoteStaticImageToBigViewByIsAudioMeeting(false, true);
    } else if (is64BitRateMeeting) {
      changeRemoteStaticImageToBigViewByIsAudioMeeting(true, false);
    } else if (s && s->videoData()) {
      bigVideoStaticImageView->hide();
    } else if (s && s->audioData()) {
      changeRemoteStaticImageToBigViewByIsAudioMeeting(true, false);
    } else {
      bigVideoStaticImageView->hide();
    }
    // 3.11
    if (list != nullptr && detail->isSharing() &&
        (detail->isForceBroadcast() || detail->isViewMt() || (detail->isVmpPublish() && !detail->isVmpModeNone()))) {
      list->topPageControlView->hide();
      list->bottomPageControlView->hide();
    }
    // 3.12
    if (list != nullptr) list->reloadVideoListWithCurrentPage(speakerViewCurrentPage);
  }

  // The recording status beside the lock button.
  if (recStatusViewController != nullptr && recStatusViewController->parentWidget() != nullptr) {
    int x = 0;
    if (!focusView->isHidden()) x = focusButton->property("state").toInt() == 0 ? 89 : 65;
    recStatusViewController->move(x, recStatusViewController->y());
  }
}

// ---------------------------------------------------------------- small entries

void MeetingViewController::reloadRtcVideoViewWithAudioHeardChanged() {
  if (isChangeLocalStreamToLeftBigVideo) {
    isChangeLocalStreamToLeftBigVideo = false;
    if (smallVideoListViewController != nullptr) smallVideoListViewController->changeLocaStreamToLeftBigVideo(false);
  }
  const orb::RtcStreamDataPtr s = meetingModel_->selectPlayedRtcStreamData(0);
  meetingLog(QStringLiteral("reloadRtcVideoViewWithAudioHeardChanged setRtcBigEaglVideoViewByStreamData:"));
  setRtcBigEaglVideoViewByStreamData(s, false);
  if (s && !meetingModel_->getMemberIsMuteByMcuId(s->mcuId(), s->terminalId())) {
    const std::shared_ptr<orb::RtcStreamAudioData> audio = s->audioData();
    setBigVideoViewCanBeHeared(audio != nullptr && audio->canBeHeard());
  }
  if (smallVideoListViewController != nullptr) {
    smallVideoListViewController->reloadVideoListWithCurrentPage(speakerViewCurrentPage);
  }
}

void MeetingViewController::adjustAssistantViewWithScale() {
  isNeedRefreshAssistantStream = true;
  meetingLog(QStringLiteral("adjustAssistantViewWithScale setRtcBigEaglVideoViewByStreamData"));
  setRtcBigEaglVideoViewByStreamData(bigVideoViewData, false);
}

void MeetingViewController::getIsNeedKeepCameraInFront() {
  if (!orb::OrbModel::getNeedKeepCameraCaptureWhenMiniaturize()) return;
  const std::shared_ptr<QtVideoViewFactory> factory = QtVideoViewFactory::installed();
  VideoTile* preview = factory ? factory->cameraCapturerPreviewLayer() : nullptr;
  if (preview == nullptr || temporaryLocalView == nullptr) return;
  preview->setParent(temporaryLocalView);
  preview->setGeometry(temporaryLocalView->rect());
  preview->hide();
}

// ---------------------------------------------------------------- the list's place

void MeetingViewController::fullScreenShowMoreOneMemberWithNeedRecoverOrgin(bool recover) {
  SmallVideoListViewController* list = smallVideoListViewController;
  if (list == nullptr) return;
  const std::shared_ptr<orb::MeetingDetailData> detail = meetingModel_->meetingDetailData();
  if (!detail->isSpeakerViewStyle()) {
    list->hide();
    return;
  }
  const QRect screen = screenFrame();
  giveListASize(list, screen.height());
  // The origin from the bottom of the screen, as the list keeps it.
  int x = 0;
  int fromBottom = 0;
  const int listFromBottom = screen.height() - list->y() - list->height();
  if (recover) {
    x = screen.width() - kFullScreenListRight;
    fromBottom = (screen.height() - list->height()) / 2 + kFullScreenListRaise;
  } else {
    x = list->x();
    if (listFromBottom == 0) {
      fromBottom = 0;
    } else if (listFromBottom + list->height() > screen.height()) {
      fromBottom = screen.height() - list->height();
    } else {
      fromBottom = listFromBottom;
    }
  }
  list->topView->show();
  list->speakerView->show();
  QPointer<SmallVideoListViewController> weakList(list);
  afterDelay(0, [this, weakList, x, fromBottom, screen] {
    if (weakList == nullptr) return;
    const int y = screen.height() - fromBottom - weakList->height();
    weakList->move(x, y);
    weakList->show();
    showVideoListViewTopConstraint.constant = y;
    showVideoListViewTrailingConstraint.constant = 16;
    showVideoViewOriginalTopValue = showVideoListViewTopConstraint.constant;
    showVideoViewOriginalTrailingValue = 16;
    if (weakList->parentWidget() == nullptr) weakList->setParent(videoView);
    weakList->show();
    weakList->raise();
  });
}

void MeetingViewController::normalScreenShowMoreOneMember() {
  if (!fitBigVideoBesideList(*this, kSmallVideoColumnWidth)) return;
  SmallVideoListViewController* list = smallVideoListViewController;
  QPointer<SmallVideoListViewController> weakList(list);
  afterDelay(0, [this, weakList] {
    if (weakList == nullptr) return;
    weakList->show();
    weakList->topView->hide();
    weakList->speakerView->hide();
    refreshSmallVideoListViewFrame();
    if (weakList->parentWidget() == nullptr) weakList->setParent(videoView);
    weakList->show();
    weakList->raise();
  });
}

void MeetingViewController::normalScreenShowOnlyOneMember() {
  if (!fitBigVideoBesideList(*this, 0)) return;
  SmallVideoListViewController* list = smallVideoListViewController;
  if (list != nullptr) list->hide();
}

void MeetingViewController::refreshSmallVideoListViewFrame() {
  SmallVideoListViewController* list = smallVideoListViewController;
  if (list == nullptr || videoView == nullptr) return;
  giveListASize(list, videoView->height());
  const int panel = memberPanelOpen(*this) ? kParticipantsColumnWidth : 0;
  const int videoHeight = videoView->height();
  // Centred on the video area, 27 above its middle.
  const int fromBottom = static_cast<int>((videoHeight - list->height()) * 0.5 + 27);
  list->move(width() - list->width() - panel, videoHeight - fromBottom - list->height());
}

void MeetingViewController::setSmallVideoListViewDefaultOrgin() {
  SmallVideoListViewController* list = smallVideoListViewController;
  if (list == nullptr) return;
  const QRect screen = screenFrame();
  const int fromBottom = static_cast<int>((screen.height() - meetingview_video_detail::kListDefaultHeight) * 0.5 +
                                          kFullScreenListRaise);
  list->move(screen.width() - kFullScreenListRight, screen.height() - fromBottom - list->height());
}

// ---------------------------------------------------------------- paging arrows

void MeetingViewController::setPageLeftViewShow(bool left, bool right) {
  galleryLeftPageControlView->setVisible(left);
  galleryRightPageControlView->setVisible(right);
}

void MeetingViewController::setPageLeftViewIsEnable(bool left, bool right) {
  const auto look = [this](QPushButton* button, bool enabled, bool hover, const QString& base) {
    const QString state = !enabled ? QStringLiteral("-disable") : (hover ? QStringLiteral("-hover") : QStringLiteral("-normal"));
    setNamedImage(button, getImageByImageNamed(base + state));
    button->setEnabled(enabled);
  };
  look(galleryLeftPageControlButton, left, isMouseInLeftPageButton, QStringLiteral("向左翻页"));
  look(galleryRightPageControlButton, right, isMouseInRightPageButton, QStringLiteral("向右翻页"));
}

void MeetingViewController::setPageUpViewShow(bool up, bool down) {
  SmallVideoListViewController* list = smallVideoListViewController;
  if (list == nullptr) return;
  const std::shared_ptr<orb::MeetingDetailData> detail = meetingModel_->meetingDetailData();
  if (detail->isForceBroadcast() || detail->isViewMt() || (detail->isVmpPublish() && !detail->isVmpModeNone())) {
    list->topPageControlView->hide();
    list->bottomPageControlView->hide();
    return;
  }
  list->topPageControlView->setVisible(up);
  list->bottomPageControlView->setVisible(down);
}

void MeetingViewController::setPageUpButtonEnable(bool up, bool down) {
  SmallVideoListViewController* list = smallVideoListViewController;
  if (list == nullptr) return;
  const auto look = [this](QPushButton* button, bool enabled, bool hover, const QString& base) {
    const QString state = !enabled ? QStringLiteral("-disable") : (hover ? QStringLiteral("-hover") : QStringLiteral("-normal"));
    setNamedImage(button, getImageByImageNamed(base + state));
    button->setEnabled(enabled);
  };
  look(list->topPageControlButton, up, isMouseInTopPageButton, QStringLiteral("向上翻页"));
  look(list->bottomPageControlButton, down, isMouseInBottomPageButton, QStringLiteral("向下翻页"));
}

// ---------------------------------------------------------------- the layout menu and switch

void MeetingViewController::viewStyleChangeButtonClicked() {
  if (isAlertShowing() || confirmEndMeetingAlertView->isVisible() || managerEndMeetingAlertView->isVisible()) return;
  selectViewStyleView->setVisible(selectViewStyleView->isHidden());
  // The button's tip goes while its chooser is open (it stood over the first item).
  if (!selectViewStyleView->isHidden() && hoverButtonTipWindowController != nullptr) {
    hoverButtonTipWindowController->hide();
  }
  const bool panel = memberPanelOpen(*this);
  if (isFullScreen && panel) {
    selectStyleViewTrailingConstraint.constant = 358;
  } else if (!isFullScreen && panel) {
    // Put back on top of the participant column, open or closed as the
    // click left it (a second click on the button closes it).
    const bool open = !selectViewStyleView->isHidden();
    selectViewStyleView->setParent(nullptr);
    selectViewStyleView->setParent(this);
    selectViewStyleView->setVisible(open);
  } else {
    selectStyleViewTrailingConstraint.constant = 58;
  }
  // Below the layout button, 37 to its left, but whole in the window (the
  // button stands near its right edge).
  const QPoint button = viewStyleChangeButton->mapTo(this, QPoint(0, 0));
  constexpr int kChooserWidth = 148;
  selectViewStyleView->setGeometry(std::max(0, std::min(button.x() - 37, width() - kChooserWidth)),
                                   meetingTopView->geometry().bottom() + 1, kChooserWidth, 74);
  // Its two entries one above the other, each with its mark at the right,
  // on a background of its own.
  const int row = selectViewStyleView->height() / 2;
  const int width = selectViewStyleView->width();
  galleryViewButton->setGeometry(0, 0, width, row);
  speakerViewButton->setGeometry(0, row, width, row);
  if (selectGalleryImage->parentWidget() != galleryViewButton) selectGalleryImage->setParent(galleryViewButton);
  if (selectSpeakerImage->parentWidget() != speakerViewButton) selectSpeakerImage->setParent(speakerViewButton);
  selectGalleryImage->setGeometry(width - 24, (row - 12) / 2, 12, 12);
  selectSpeakerImage->setGeometry(width - 24, (row - 12) / 2, 12, 12);
  selectGalleryImage->setText(QStringLiteral("✓"));
  selectSpeakerImage->setText(QStringLiteral("✓"));
  selectViewStyleView->setAutoFillBackground(true);
  selectViewStyleView->raise();
  const bool speaker = meetingModel_->meetingDetailData()->isSpeakerViewStyle();
  selectSpeakerImage->setVisible(speaker);
  selectGalleryImage->setVisible(!speaker);
}

void MeetingViewController::changeGalleryStyleButtonClicked() {
  const std::shared_ptr<orb::MeetingDetailData> detail = meetingModel_->meetingDetailData();
  selectViewStyleView->hide();
  if (!detail->isSpeakerViewStyle()) return;
  meetingModel_->removeAssistantaStreamDataFromStreamArray();
  detail->setIsDisplayAssistantStream(false);
  selectGalleryImage->show();
  selectSpeakerImage->hide();
  setNamedImage(viewStyleChangeButton, getImageByImageNamed(QStringLiteral("画面切换_画廊_normal")));
  detail->setIsSpeakerViewStyle(false);
  meetingLog(QStringLiteral("changeGalleryStyleButtonClicked 画廊按钮点击"));
  galleryViewCurrentPage = 0;
  meetingModel_->rtcPlayCurrentPage(0);
  bigVideoView->hide();
  if (smallVideoListViewController != nullptr) smallVideoListViewController->hide();
  focusView->hide();
  bigVideoLogoView->hide();
  galleryVideoView->show();
  galleryBackgroundView->show();
  GalleryStyleViewController* gallery = galleryStyleViewController;
  if (gallery != nullptr) gallery->addToView(galleryBackgroundView);
  if (recStatusViewController != nullptr && recStatusViewController->parentWidget() != nullptr) {
    recStatusViewController->setParent(galleryBackgroundView);
    recStatusViewController->move(0, 0);
    recStatusViewController->show();
  }
  const bool panel = memberPanelOpen(*this);
  if (gallery != nullptr) {
    gallery->show();
    meetingLog(QStringLiteral("GalleryStyleViewController setIsFullScreenState:%1 andIsShowMeetingMemberView:%2")
                   .arg(isFullScreen ? 1 : 0)
                   .arg(panel ? 1 : 0));
    gallery->setIsFullScreenState(isFullScreen, panel);
    const QRect screen = screenFrame();
    gallery->setGeometry(isFullScreen && panel ? QRect(0, 0, screen.width() - kParticipantsColumnWidth, screen.height())
                                               : galleryBackgroundView->rect());
  }
  galleryViewTotalPage = (detail->isAudience() && !detail->isPureSfuType())
                             ? 1
                             : pagesOf(static_cast<int64_t>(meetingModel_->meetingMemberArray().size()),
                                       meetingview_video_detail::kGalleryPageSize);
  meetingModel_->rtcPlayCurrentPage(0);
  if (gallery != nullptr) {
    gallery->reloadGalleryViewControllerWithCurrentPage(galleryViewCurrentPage);
    gallery->reloadGalleryViewMicrophoneState();
  }
  setPageLeftViewIsEnable(false, true);
  galleryRightPageTrailingConstraint.constant = panel ? 310 : 8;
}

void MeetingViewController::changeSpeakerStyleButtonClicked() {
  const std::shared_ptr<orb::MeetingDetailData> detail = meetingModel_->meetingDetailData();
  selectViewStyleView->hide();
  if (detail->isSpeakerViewStyle()) return;
  setPageLeftViewIsEnable(false, false);
  meetingModel_->reAddAssistantaStreamDataFromStreamArray();
  detail->setIsDisplayAssistantStream(true);
  selectGalleryImage->hide();
  selectSpeakerImage->show();
  setNamedImage(viewStyleChangeButton, getImageByImageNamed(QStringLiteral("画面切换_演讲者_normal")));
  detail->setIsSpeakerViewStyle(true);
  speakerViewCurrentPage = 0;
  meetingModel_->rtcPlayCurrentPage(0);
  bigVideoView->show();
  if (smallVideoListViewController != nullptr) smallVideoListViewController->show();
  focusView->show();
  bigVideoLogoView->show();
  galleryVideoView->hide();
  galleryBackgroundView->hide();
  meetingLog(QStringLiteral("changeSpeakerStyleButtonClicked 演讲者按钮点击"));
  if (recStatusViewController != nullptr && recStatusViewController->parentWidget() != nullptr) {
    recStatusViewController->setParent(videoView);
    recStatusViewController->move(focusView->width() + 2, 0);
    recStatusViewController->show();
  }
  meetingLog(QStringLiteral("changeSpeakerStyleButtonClicked [self reloadRtcVideoView]"));
  if (isFullScreen && smallVideoListViewController != nullptr) {
    SmallVideoListViewController* list = smallVideoListViewController;
    const QRect screen = screenFrame();
    if (memberPanelOpen(*this)) {
      bigVideoViewWidthConstraint.constant = screen.width() - kParticipantsColumnWidth;
      list->move(screen.width() - 502, list->y());
    } else {
      const int fromBottom = (screen.height() - list->height()) / 2 + kFullScreenListRaise;
      list->move(screen.width() - kFullScreenListRight, screen.height() - fromBottom - list->height());
    }
  }
  reloadRtcVideoView();
}

// ---------------------------------------------------------------- the lock button

void MeetingViewController::showFoucsViewIsSelected(bool selected) {
  if (selected) {
    focusButton->setProperty("state", 0);
    focusButton->setText(QStringLiteral(" 取消锁定"));
    setNamedImage(focusButton, getImageByImageNamed(QStringLiteral("已关注-hover")));
    focusButton->setStyleSheet(focusButtonCss(QStringLiteral("rgb(30, 148, 218)")));
    focusViewWidthConstraint.constant = 87;
  } else {
    focusButton->setProperty("state", 1);
    focusButton->setText(QStringLiteral(" 锁定"));
    setNamedImage(focusButton, getImageByImageNamed(QStringLiteral("未关注-normal")));
    focusButton->setStyleSheet(focusButtonCss(QStringLiteral("rgb(229, 229, 229)")));
    focusViewWidthConstraint.constant = 63;
    isChangeViewIndex = false;
  }
  focusView->resize(static_cast<int>(focusViewWidthConstraint.constant), focusView->height());
  focusButton->resize(focusView->size());
  if (recStatusViewController != nullptr && recStatusViewController->parentWidget() != nullptr) {
    recStatusViewController->move(selected ? 89 : 65, recStatusViewController->y());
  }
}

}  // namespace orbui
