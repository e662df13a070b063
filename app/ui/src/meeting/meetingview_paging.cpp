// The small-video list of the speaker layout (opening, closing, a clicked
// small video into the big video), the lock of the big video, the pages of
// the list and of the gallery, and the wheel over the meeting view.
#include <QPushButton>
#include <QWheelEvent>

#include "meeting/meetinglog.h"
#include "meeting/meetingviewcontroller.h"
#include "meeting/meetingwindowcontroller.h"
#include "meetingpanels/gallerystyleviewcontroller.h"
#include "meetingpanels/meetingsharingviewcontroller.h"
#include "meetingpanels/meetingsharingwindows.h"
#include "meetingpanels/meetingspeakerviewcontroller.h"
#include "meetingpanels/smallvideolistviewcontroller.h"
#include "meetingpresenters/pagingpresenter.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/meeting/rtcstreamrecords.h"
#include "orb/modeldata.h"
#include "orb/modelqueue.h"
#include "orb/orbmodel.h"
#include "video/videotile.h"

namespace orbui {

namespace meetingview_paging_local {

constexpr char kLockedNotice[] = "画面已锁定，点击左上角取消锁定";
constexpr char kUnlockedNotice[] = "画面已取消锁定";

// The "state" property tells the lock methods which state to apply: 0 locks the big video, 1
// unlocks it. A button without the property counts as 1, so a view that was never locked reads as
// unlocked. Callers that want a change write the property first and then call focusButtonAction or
// focusButtonClicked, which only read it.
int focusStateOf(const QPushButton* button) {
  const QVariant state = button->property("state");
  return state.isValid() ? state.toInt() : 1;
}

}  // namespace meetingview_paging_local

// ---------------------------------------------------------------- opening and closing the list

void MeetingViewController::showVideoListButtonClicked() {
  SmallVideoListViewController* list = smallVideoListViewController;
  if (list == nullptr) return;
  QRect button = showVideoListView->geometry();
  if (list->parentWidget() != nullptr && list->parentWidget() != showVideoListView->parentWidget()) {
    // geometry() is in the coordinates of the button's own parent. When the list has another
    // parent, the corner goes through global coordinates into that parent's, or the list would
    // open at an offset. The size needs no mapping.
    button.moveTopLeft(
        list->parentWidget()->mapFromGlobal(showVideoListView->parentWidget()->mapToGlobal(button.topLeft())));
  }
  const meetingpresenters::PagingRect frame = meetingpresenters::listFrameAtRevealButton(
      meetingpresenters::PagingRect{button.x(), button.y(), button.width(), button.height()}, list->width(),
      list->height());
  list->setGeometry(frame.x, frame.y, frame.width, frame.height);
  list->topView->show();
  list->speakerView->show();
  list->show();
  list->raise();
  // The reveal button goes last, after its geometry has served to place the list.
  // hideSmallVideoListTableView brings it back.
  showVideoListView->hide();
}

void MeetingViewController::hideSmallVideoListTableView() {
  if (meetingModel_->meetingDetailData()->isSharing()) {
    // During a share the list is the sharing toolbar's.
    if (meetingSharingViewController != nullptr) meetingSharingViewController->hideVideoListTableView();
    // In a share, neither this view's own list nor the reveal button is touched.
    return;
  }
  SmallVideoListViewController* list = smallVideoListViewController;
  if (list != nullptr) {
    list->hide();
    list->topView->hide();
    list->speakerView->hide();
  }
  showVideoListView->show();
  showVideoListView->raise();
}

// ---------------------------------------------------------------- a small video into the big video

void MeetingViewController::setStreamIsFocus(const std::shared_ptr<orb::RtcStreamData>& stream, bool focus,
                                             bool needSort) {
  // The focus flag belongs to the meeting member, not to the stream, so the member is looked up by
  // the stream's two ids. A null stream does nothing at all, not even the sort.
  if (!stream) return;
  const orb::MeetingMemberDataPtr member =
      meetingModel_->selectMeetingMemberByMcuId(stream->mcuId(), stream->terminalId());
  if (member) {
    meetingModel_->setMeetingMemberIsFocus(*member, focus, needSort);
  } else if (needSort) {
    // Without a member there is no flag to set, but the caller still counts on the new order, so
    // the sort is asked for directly.
    meetingModel_->sortPlayStreamArrayByLevel();
  }
}

// Four cases are tried in order: a forced broadcast, the local stream already in the big video, a
// row that stands for the local stream, and a remote stream. In the paths that reorder streams and
// go on to fill the big video, the sequence matters: move the stream to the front, call
// rtcPlayCurrentPage, then read index 0. Read earlier, index 0 would still be the previous stream.
void MeetingViewController::changeSmallVideoToBigVideoWithRow(int64_t row) {
  meetingLog(QStringLiteral("changeSmallVideoToBigVideo"));
  const std::shared_ptr<orb::MeetingDetailData> detail = meetingModel_->meetingDetailData();
  SmallVideoListViewController* list = smallVideoListViewController;
  const bool vmpPublished = detail->isVmpPublish() && !detail->isVmpModeNone();

  // A forced broadcast: the row does not count.
  if (detail->isForceBroadcast()) {
    // isViewMt is tested before the published layout, so when both hold, only the first branch
    // runs. Either way the method returns without setting the big video or reloading the list
    // itself.
    if (detail->isViewMt()) {
      meetingModel_->changeLastDataToFirstIndex();
      const orb::RtcStreamDataPtr first = meetingModel_->selectForceBroadCastStreamData(0);
      if (detail->isReceivingAssistantStream() && first) isChangeViewIndex = !first->isAssistant();
    } else if (vmpPublished) {
      meetingModel_->changeLastDataToFirstIndex();
    }
    return;
  }

  // The local stream is in the big video: the click gives it back to the
  // clicked row's remote stream, not locked.
  if (isChangeLocalStreamToLeftBigVideo) {
    isChangeLocalStreamToLeftBigVideo = false;
    if (list != nullptr) list->changeLocaStreamToLeftBigVideo(false);
    // The row serves directly as the index here, without rowChoice. A negative row is taken as 0,
    // since casting -1 to uint64_t would give a huge index.
    meetingModel_->changePlayedRtcStreamDataToFirst(static_cast<uint64_t>(row < 0 ? 0 : row));
    // The page's display list again, so that its first stream is the one
    // just moved to the front (the list read below is the display list).
    meetingModel_->rtcPlayCurrentPage(speakerViewCurrentPage);
    const orb::RtcStreamDataPtr first = meetingModel_->selectPlayedRtcStreamData(0);
    meetingLog(
        QStringLiteral("changeSmallVideoToBigVideoWithRow _isChangeLocalStreamToLeftBigVideo = YES  "
                       "setRtcBigEaglVideoViewByStreamData"));
    setRtcBigEaglVideoViewByStreamData(first, false);
    if (first) {
      // A stream with audio but no video gets the audio picture. Otherwise a non-assistant stream
      // without a frame yet gets the other still picture; this includes a stream with neither
      // audio nor video. An assistant stream that has a video object but no frame gets no still
      // picture.
      const orb::RtcStreamVideoDataPtr video = first->videoData();
      if (!video && first->audioData()) {
        changeRemoteStaticImageToBigViewByIsAudioMeeting(true, false);
      } else if (!first->isAssistant() && !(video && video->hasFrame())) {
        changeRemoteStaticImageToBigViewByIsAudioMeeting(false, false);
      }
    }
    if (list != nullptr) list->reloadVideoListWithCurrentPage(speakerViewCurrentPage);
    return;
  }

  const meetingpresenters::RowChoice choice =
      meetingpresenters::rowChoice(row, speakerViewCurrentPage, vmpPublished, detail->isAudience());
  if (choice.isLocal) {
    // The flag makes the next click take the branch above, whichever row it hits, unless a forced
    // broadcast is on. The lock and the order of the played streams stay as they are on this path.
    isChangeLocalStreamToLeftBigVideo = true;
    if (list != nullptr) list->changeLocaStreamToLeftBigVideo(true);
    meetingLog(
        QStringLiteral("changeSmallVideoToBigVideoWithRow _isChangeLocalStreamToLeftBigVideo = NO 111  "
                       "setRtcBigEaglVideoViewByStreamData"));
    setRtcBigEaglVideoViewByStreamData(meetingModel_->localRtcStreamData(), true);
    changeLocalStaticImageToBigView();
    if (list != nullptr) list->reloadVideoListWithCurrentPage(speakerViewCurrentPage);
    return;
  }

  const uint64_t j = static_cast<uint64_t>(choice.displayIndex < 0 ? 0 : choice.displayIndex);
  const orb::RtcStreamDataPtr chosen = meetingModel_->selectPlayedRtcStreamData(j);
  if (!chosen) {
    // A row past the page's streams (the list moved on meanwhile).
    meetingLog(QStringLiteral("changeSmallVideoToBigVideoWithRow no stream at %1").arg(QString::number(j)));
    return;
  }
  if (chosen->isAssistant()) {
    // The flag has to leave the current first stream before the reorder, because afterwards index
    // 0 is the assistant stream. No sort is asked for, as it could move the streams while j still
    // has to point at the chosen one.
    setStreamIsFocus(meetingModel_->selectPlayedRtcStreamData(0), false, false);
    meetingModel_->changePlayedRtcStreamDataToFirst(j);
    meetingModel_->rtcPlayCurrentPage(speakerViewCurrentPage);
    isChangeViewIndex = false;
  } else if (vmpPublished) {
    // The index is looked up from the stream itself instead of reusing j, which counts within the
    // page's display list. The lock is not changed in this branch.
    meetingModel_->changePlayedRtcStreamDataToFirst(meetingModel_->getIndexByPlayedRtcStreamData(*chosen));
    meetingModel_->rtcPlayCurrentPage(speakerViewCurrentPage);
    isChangeViewIndex = true;
  } else {
    // The chosen stream becomes the big video, locked.
    if (meetingview_paging_local::focusStateOf(focusButton) == 0) {
      // An existing lock is released first, while index 0 is still the stream that holds it. Done
      // after the move, the release would hit the new stream and leave the old member in focus.
      // The release also sorts the streams, which is why the index below is looked up only
      // afterwards.
      focusButton->setProperty("state", 1);
      focusButtonAction();
    }
    if (list != nullptr) list->changeLocaStreamToLeftBigVideo(false);
    meetingModel_->changePlayedRtcStreamDataToFirst(meetingModel_->getIndexByPlayedRtcStreamData(*chosen));
    // State 0 asks for the lock, but focusButtonAction locks whatever is at index 0. It therefore
    // runs only after rtcPlayCurrentPage has put the chosen stream there.
    focusButton->setProperty("state", 0);
    meetingModel_->rtcPlayCurrentPage(speakerViewCurrentPage);
    focusButtonAction();
    isChangeViewIndex = true;
  }
  const orb::RtcStreamDataPtr first = meetingModel_->selectPlayedRtcStreamData(0);
  meetingLog(
      QStringLiteral("changeSmallVideoToBigVideoWithRow _isChangeLocalStreamToLeftBigVideo = NO 222  "
                     "setRtcBigEaglVideoViewByStreamData"));
  setRtcBigEaglVideoViewByStreamData(first, false);
  if (list != nullptr) list->reloadVideoListWithCurrentPage(speakerViewCurrentPage);
}

void MeetingViewController::changeVideoToFullScreenWithRow(int64_t row) {
  if (!needExecuteButtonAction()) return;
  // The click is dropped during a share and when the view is already in full screen, so
  // toggleFullScreen is used here only to enter it, never to leave.
  if (meetingModel_->meetingDetailData()->isSharing() || isFullScreen) return;
  changeSmallVideoToBigVideoWithRow(row);
  // The window first goes back to its standard size, then to full screen
  // through the window's own change (its state and frame notices).
  setWindowToOriginalSize();
  if (auto* win = qobject_cast<MeetingWindowController*>(meetingWindow())) win->toggleFullScreen();
}

// ---------------------------------------------------------------- the lock

void MeetingViewController::focusButtonClicked() {
  // The stream is fetched before anything is sorted, so unlocking takes the flag from the stream
  // that was locked even if the sort then moves it.
  const orb::RtcStreamDataPtr first = meetingModel_->selectPlayedRtcStreamData(0);
  const int state = meetingview_paging_local::focusStateOf(focusButton);
  if (state == 0) {
    showFoucsViewIsSelected(true);
    setStreamIsFocus(first, true, false);
    showAlertView(QString::fromUtf8(meetingview_paging_local::kLockedNotice));
    // The notice has been shown, so focusButtonAction will not repeat it. Only the unlock below
    // arms it again; focusButtonAction's own unlock does not. Moving a lock from one small video
    // to another therefore stays silent.
    isFirstTimeShowFocusString = false;
  } else if (state == 1) {
    showFoucsViewIsSelected(false);
    setStreamIsFocus(first, false, true);
    showAlertView(QString::fromUtf8(meetingview_paging_local::kUnlockedNotice));
    isFirstTimeShowFocusString = true;
    // Unlocking sorted the streams, so another one may now be first. The display list is rebuilt
    // before index 0 is read for the big video and before the small list reloads.
    meetingModel_->rtcPlayCurrentPage(speakerViewCurrentPage);
    meetingLog(QStringLiteral("focusButtonClicked setRtcBigEaglVideoViewByStreamData:"));
    setRtcBigEaglVideoViewByStreamData(meetingModel_->selectPlayedRtcStreamData(0), false);
    if (smallVideoListViewController != nullptr) {
      smallVideoListViewController->reloadVideoListWithCurrentPage(speakerViewCurrentPage);
    }
  }
}

// Unlike focusButtonClicked, this neither rebuilds the page nor resets the big video.
// changeSmallVideoToBigVideoWithRow does both itself around its calls.
void MeetingViewController::focusButtonAction() {
  const orb::RtcStreamDataPtr first = meetingModel_->selectPlayedRtcStreamData(0);
  const int state = meetingview_paging_local::focusStateOf(focusButton);
  if (state == 0) {
    showFoucsViewIsSelected(true);
    setStreamIsFocus(first, true, false);
    if (isFirstTimeShowFocusString) {
      isFirstTimeShowFocusString = false;
      showAlertView(QString::fromUtf8(meetingview_paging_local::kLockedNotice));
    }
  } else if (state == 1) {
    showFoucsViewIsSelected(false);
    setStreamIsFocus(first, false, true);
  }
}

// ---------------------------------------------------------------- pages of the list

void MeetingViewController::takeLocalPreviewBackFromSpeakerWindow() {
  if (meetingModel_->meetingDetailData()->isStaticPicture()) return;
  if (!orb::OrbModel::getNeedKeepCameraCaptureWhenMiniaturize()) return;
  const std::shared_ptr<QtVideoViewFactory> factory = QtVideoViewFactory::installed();
  VideoTile* preview = factory ? factory->cameraCapturerPreviewLayer() : nullptr;
  if (preview == nullptr) return;
  if (meetingSpeakerViewController != nullptr && preview->parentWidget() == meetingSpeakerViewController.data()) {
    // Only a preview that sits in the speaker window is moved. Its geometry is relative to the new
    // parent, so rect() fills temporaryLocalView. QWidget::setParent hides the widget, so the
    // show() below is needed.
    preview->setParent(temporaryLocalView);
    preview->setGeometry(temporaryLocalView->rect());
  }
  preview->show();
}

void MeetingViewController::topPageUpButtonClickAction() {
  // Pages count from 0. Going from page 2 to 1 enables both arrows, since pages remain on either
  // side. Going from 1 to 0 also takes the local preview back and lets the presenter decide the
  // arrows.
  if (speakerViewCurrentPage <= 0) {
    meetingLog(QStringLiteral("topPageUpButtonClickAction on the first page"));
    return;
  }
  --speakerViewCurrentPage;
  meetingLog(QStringLiteral("topPageUpButtonClickAction  _speakerViewCurrentPage = %1 , _speakerViewTotalPage = %2")
                 .arg(QString::number(speakerViewCurrentPage), QString::number(speakerViewTotalPage)));
  if (speakerViewCurrentPage != 0) {
    setPageUpButtonEnable(true, true);
  } else {
    takeLocalPreviewBackFromSpeakerWindow();
    const meetingpresenters::PageArrows arrows = meetingpresenters::arrowsAfterPreviousPage(speakerViewCurrentPage);
    setPageUpButtonEnable(arrows.previous, arrows.next);
  }
  // The model picks the page's streams first, because the list reload reads them.
  meetingModel_->rtcPlayCurrentPage(speakerViewCurrentPage);
  if (smallVideoListViewController != nullptr) {
    smallVideoListViewController->changeTableViewHeight();
    smallVideoListViewController->reloadVideoListWithCurrentPage(speakerViewCurrentPage);
  }
}

void MeetingViewController::bottomPageDownButtonClickAction() {
  // With 3 pages the last index is 2, so a click on page 2 changes nothing. With a single page, 0
  // >= 0 returns at once.
  if (speakerViewCurrentPage >= speakerViewTotalPage - 1) {
    meetingLog(QStringLiteral("bottomPageDownButtonClickAction on the last page"));
    return;
  }
  ++speakerViewCurrentPage;
  meetingLog(QStringLiteral("bottomPageDownButtonClickAction _speakerViewCurrentPage = %1, _speakerViewTotalPage = %2")
                 .arg(QString::number(speakerViewCurrentPage), QString::number(speakerViewTotalPage)));
  const meetingpresenters::PageArrows arrows =
      meetingpresenters::arrowsAfterNextPage(speakerViewCurrentPage, speakerViewTotalPage);
  setPageUpButtonEnable(arrows.previous, arrows.next);
  // Leaving the page moves the local preview as well: in full screen through
  // getIsNeedKeepCameraInFront, unless a static picture is in use, and otherwise into the speaker
  // window. takeLocalPreviewBackFromSpeakerWindow is the way back on page 0.
  if (isFullScreen) {
    if (!meetingModel_->meetingDetailData()->isStaticPicture()) getIsNeedKeepCameraInFront();
  } else if (meetingSpeakerViewController != nullptr) {
    meetingSpeakerViewController->disPlayLocalPreview();
  }
  meetingModel_->rtcPlayCurrentPage(speakerViewCurrentPage);
  if (smallVideoListViewController != nullptr) {
    smallVideoListViewController->changeTableViewHeight();
    smallVideoListViewController->reloadVideoListWithCurrentPage(speakerViewCurrentPage);
  }
}

// ---------------------------------------------------------------- pages of the gallery

void MeetingViewController::galleryLeftButtonClicked() {
  if (galleryViewCurrentPage <= 0) return;
  --galleryViewCurrentPage;
  // As in the small list, the preview returns only on reaching page 0. The gallery keeps its own
  // page number, separate from speakerViewCurrentPage.
  if (galleryViewCurrentPage == 0) takeLocalPreviewBackFromSpeakerWindow();
  const meetingpresenters::PageArrows arrows = meetingpresenters::arrowsAfterPreviousPage(galleryViewCurrentPage);
  setPageLeftViewIsEnable(arrows.previous, arrows.next);
  meetingModel_->rtcPlayCurrentPage(galleryViewCurrentPage);
  if (galleryStyleViewController != nullptr) {
    galleryStyleViewController->reloadGalleryViewControllerWithCurrentPage(galleryViewCurrentPage);
    galleryStyleViewController->reloadGalleryViewMicrophoneState();
  }
}

void MeetingViewController::galleryRightButtonClicked() {
  if (galleryViewCurrentPage >= galleryViewTotalPage - 1) return;
  ++galleryViewCurrentPage;
  const meetingpresenters::PageArrows arrows =
      meetingpresenters::arrowsAfterNextPage(galleryViewCurrentPage, galleryViewTotalPage);
  setPageLeftViewIsEnable(arrows.previous, arrows.next);
  if (isFullScreen) {
    if (!meetingModel_->meetingDetailData()->isStaticPicture()) getIsNeedKeepCameraInFront();
  } else if (meetingSpeakerViewController != nullptr) {
    meetingSpeakerViewController->disPlayLocalPreview();
  }
  // The gallery reloads from the streams the model has just selected, and the microphone marks are
  // refreshed after the tiles.
  meetingModel_->rtcPlayCurrentPage(galleryViewCurrentPage);
  if (galleryStyleViewController != nullptr) {
    galleryStyleViewController->reloadGalleryViewControllerWithCurrentPage(galleryViewCurrentPage);
    galleryStyleViewController->reloadGalleryViewMicrophoneState();
  }
}

// ---------------------------------------------------------------- the wheel

bool MeetingViewController::isWheelLocked() const {
  // Both the flag and the timed lock must hold. Clearing the flag unlocks at once, and the timed
  // lock is checked against the current time instead of relying on the delayed release alone.
  return isScrollWheel && wheelLock_.isHeld(orb::Clock::instance().nowMs());
}

void MeetingViewController::setIsScrollWheel(bool locked) {
  // Passing true sets only the flag and does not take wheelLock_. takeWheelLock is what starts a
  // full lock.
  isScrollWheel = locked;
  if (!locked) wheelLock_.release();
}

void MeetingViewController::takeWheelLock() {
  // Releasing first lets tryTake start a new hold from now, even if an earlier one is still
  // running.
  wheelLock_.release();
  wheelLock_.tryTake(orb::Clock::instance().nowMs());
  isScrollWheel = true;
  // Each take gets a number so that an old timer cannot end a newer lock. If take 5 is followed by
  // take 6 before its timer fires, timer 5 finds 6 and does nothing; timer 6 unlocks.
  const uint64_t take = ++wheelLockTakes_;
  afterDelay(meetingpresenters::kWheelLockMs, [this, take] {
    if (take == wheelLockTakes_) setIsScrollWheel(false);
  });
}

void MeetingViewController::isScrollWheelPageUp(bool pageUp) {
  const meetingpresenters::WheelStep step =
      meetingpresenters::listWheelStep(speakerViewTotalPage, speakerViewCurrentPage, pageUp, isWheelLocked());
  // Despite its name this acts rather than asks. A step that takes no lock is dropped; otherwise
  // the lock is taken before the page turns, so further wheel events of the same gesture find it
  // held.
  if (!step.takesLock) return;
  takeWheelLock();
  if (step.turn == meetingpresenters::PageTurn::kPrevious) topPageUpButtonClickAction();
  if (step.turn == meetingpresenters::PageTurn::kNext) bottomPageDownButtonClickAction();
}

void MeetingViewController::scrollWheelActionWithPoint(QPointF point, double deltaY) {
  const std::shared_ptr<orb::MeetingDetailData> detail = meetingModel_->meetingDetailData();
  if (detail->isSpeakerViewStyle()) {
    SmallVideoListViewController* list = smallVideoListViewController;
    // isHidden() tells whether the arrow itself was hidden, not whether it is on screen, so an
    // arrow inside a hidden list can still count as shown.
    const bool arrowsShown =
        list != nullptr && (!list->topPageControlView->isHidden() || !list->bottomPageControlView->isHidden());
    if (arrowsShown && (meetingModel_->isRtcPlayAssistantStream() || detail->isWaterMarkOn())) {
      const meetingpresenters::WheelDirection direction = meetingpresenters::wheelDirectionOfDelta(deltaY);
      if (direction == meetingpresenters::WheelDirection::kNext) isScrollWheelPageUp(false);
      if (direction == meetingpresenters::WheelDirection::kPrevious) isScrollWheelPageUp(true);
    }
    // In the speaker layout the zoom step follows in every case, including after a page turn.
    wheelZoomStep(point, deltaY);
    return;
  }
  if (isMouseInGalleryView) {
    const meetingpresenters::WheelStep step =
        meetingpresenters::galleryWheelStep(galleryViewTotalPage, galleryViewCurrentPage, deltaY, isWheelLocked());
    // Over the gallery the wheel never zooms: a step refused by the lock ends here too.
    if (!step.takesLock) return;
    takeWheelLock();
    if (step.turn == meetingpresenters::PageTurn::kNext) galleryRightButtonClicked();
    if (step.turn == meetingpresenters::PageTurn::kPrevious) galleryLeftButtonClicked();
    return;
  }
  wheelZoomStep(point, deltaY);
}

void MeetingViewController::wheelEvent(QWheelEvent* event) {
  // Accepted before the checks below, so the event does not pass on to the parent widget even when
  // this view ignores it.
  event->accept();
  // The history and the scale list are panels of their own over the video:
  // a wheel over them is theirs.
  const QPoint at = event->position().toPoint();
  for (QWidget* panel : {meetingHistoryView, assistantScaleView}) {
    if (panel->isHidden()) continue;
    // The panel's position is relative to its parent, so it is mapped into this view's
    // coordinates, in which the wheel point is given.
    const QRect frame(panel->parentWidget()->mapTo(this, panel->pos()), panel->size());
    if (frame.contains(at)) return;
  }
  // A wheel with a vertical delta of pixels (touchpads) counts the same
  // way as one of angles.
  const QPoint angle = event->angleDelta();
  // The angle wins when it is not 0. For example, an angle of 120 gives 120, and an angle of 0
  // with -8 pixels gives -8. A purely horizontal wheel gives 0 and is still passed on.
  const double deltaY = angle.y() != 0 ? angle.y() : event->pixelDelta().y();
  scrollWheelActionWithPoint(event->position(), deltaY);
}

}  // namespace orbui
