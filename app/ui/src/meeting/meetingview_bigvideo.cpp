// The big video: a stream bound to it (its tile laid out in the big view or
// zoomed in the scroll view), the pictures shown instead of video, the name
// logo with its microphone, and the small reloads of the model's reports.
//
// Geometry is the window's (origin top left, device-independent pixels);
// the tiles are raster views whose sizes are taken in device-independent
// pixels (the frame's pixels divided by the screen's scale), as the faster
// renderer's views are. There is no second (OpenGL) renderer.
#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <memory>

#include "chat/chatimages.h"
#include "meeting/meetinglog.h"
#include "mtc/platform/dispatch.h"
#include "meeting/meetingtabbarviewcontroller.h"
#include "meeting/meetingviewcontroller.h"
#include "meetingpanels/gallerystyleviewcontroller.h"
#include "meetingpanels/gallerystylevideoview.h"
#include "meetingpanels/meetingsharingviewcontroller.h"
#include "meetingpanels/meetingsharingwindows.h"
#include "meetingpanels/meetingspeakerviewcontroller.h"
#include "meetingpanels/recstatusviewcontroller.h"
#include "meetingpanels/smallvideolistcell.h"
#include "meetingpanels/smallvideolistviewcontroller.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/meeting/rtcstreamrecords.h"
#include "orb/modeldata.h"
#include "orb/modelqueue.h"
#include "orb/orbmodel.h"
#include "video/staticpicture.h"
#include "video/videotile.h"

namespace orbui {

namespace meetingview_bigvideo_detail {

// The logo's texts: the font of the name and the room beside it.
constexpr double kLogoFontSize = 14.0;
// Added to the measured name to get the logo's width: a name 100 wide gives a logo of 135. The
// label then starts at 26 beside the microphone, leaving it 109, or at 7 for a share, leaving 128.
constexpr int kLogoExtraWidth = 35;

// The width of the text in the system font of size 14 (one line).
int textWidth(const QString& text) {
  if (text.isEmpty()) return 0;
  QFont font = QApplication::font();
  font.setPointSizeF(kLogoFontSize);
  // The rectangle only bounds the measurement; at 9999 wide it leaves the text its natural width,
  // and the single-line flag keeps a line break in a name from adding a second row.
  return QFontMetrics(font).boundingRect(QRect(0, 0, 9999, 20), Qt::TextSingleLine, text).width();
}

// The screen's scale: 2 on a doubled screen, else 1.
double backingScale() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen != nullptr && screen->devicePixelRatio() == 2.0 ? 2.0 : 1.0;
}

// Without a screen the size is invalid and its width is -1, so the full-screen comparison in the
// zoomed layout fails and the ordinary inset is kept.
QSize mainScreenSize() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->geometry().size() : QSize();
}

// A picture by its name, shown whole in the middle of the view, or the
// user's own still picture (`own`) filling it; the name is kept on the view.
void showImageNamed(QLabel* view, const QString& name, const QPixmap& own = QPixmap()) {
  if (view == nullptr) return;
  // The same label serves both kinds of picture, so each branch sets the scaling again; otherwise
  // a small drawn icon shown after the user's picture would be stretched over the view.
  if (!own.isNull()) {
    view->setScaledContents(true);
    view->setPixmap(own);
  } else {
    view->setScaledContents(false);
    view->setAlignment(Qt::AlignCenter);
    view->setPixmap(MeetingViewController::bigVideoImage(name));
  }
  // The name is recorded even when the user's own picture is what is drawn, so the property tells
  // which kind of picture is up, not where its pixels came from.
  view->setProperty("imageName", name);
  view->setAccessibleName(pictureAccessibleName(name));
  view->show();
  // The tiles in the big view are lowered when they are placed, and the picture is raised here, so
  // it covers a tile that is still a sibling beneath it.
  view->raise();
}

QString streamName(const orb::RtcStreamData& stream) { return QString::fromStdString(stream.nameText()); }

}  // namespace meetingview_bigvideo_detail

using meetingview_bigvideo_detail::backingScale;
using meetingview_bigvideo_detail::mainScreenSize;
using meetingview_bigvideo_detail::showImageNamed;
using meetingview_bigvideo_detail::streamName;
using meetingview_bigvideo_detail::textWidth;

// Binds a stream to the big view. It records the stream, sets up the logo and microphone, takes
// out a tile that no longer belongs, then places the new one. A local stream finishes in its own
// branch, before the shared logo layout and the frame watch at the end. A null stream is accepted:
// its logo ends up hidden. Nothing is bound in the gallery style.
void MeetingViewController::setRtcBigEaglVideoViewByStreamData(const std::shared_ptr<orb::RtcStreamData>& stream,
                                                               bool isLocal) {
  const std::shared_ptr<orb::MeetingDetailData> detail = meetingModel_->meetingDetailData();
  const bool isAssistant = stream != nullptr && stream->isAssistant();
  // 1.
  meetingLog(QStringLiteral("setRtcBigEaglVideoViewByStreamData name = %1 isLocalStream:%2 isAss = %3 ")
                 .arg(stream ? streamName(*stream) : QStringLiteral("(null)"))
                 .arg(isLocal ? 1 : 0)
                 .arg(isAssistant ? 1 : 0));
  if (videoView == nullptr) return;
  // 2.
  if (!detail->isSpeakerViewStyle()) {
    meetingLog(QStringLiteral("setRtcBigEaglVideoViewByStreamData 画廊模式"));
    return;
  }
  // 3.-4.
  if (videoLoadingView != nullptr && videoLoadingView->isVisible()) showBigVideoLoadingView(false);
  // The watch still listens to the previous stream's tile. Left connected, a late frame from that
  // tile would hide the loading view belonging to the new stream.
  QObject::disconnect(bigVideoFrameWatch_);
  isBigVideoShowLocalStream = isLocal;
  // Both pointers may be null, and the branches below rely on one link between them: a non-null
  // video means the stream is non-null too.
  const std::shared_ptr<orb::RtcStreamVideoData> video = stream ? stream->videoData() : nullptr;
  const orb::VideoViewPtr view = video ? video->rtcGLVideoView() : nullptr;
  // 5. The same share after the first seconds is not laid out again.
  if (meetingTimeCount > 10 && !isNeedRefreshAssistantStream && stream && bigVideoViewData &&
      stream->terminalId() == bigVideoViewData->terminalId() && stream->mcuId() == bigVideoViewData->mcuId() &&
      stream->isAssistant() && bigVideoViewData->isAssistant() && view) {
    // Leaving here keeps the share's present zoom and scroll position, which a new layout would
    // reset to the middle. Terminal and bridge ids must both match and both streams must be
    // shares; setting isNeedRefreshAssistantStream beforehand forces the layout for one call.
    return;
  }
  // 6.
  bigVideoViewData = stream;
  isNeedRefreshAssistantStream = false;

  // 7. The name and the logo's header.
  QString name;
  if (isAssistant) {
    // An absent name becomes an empty one, so the title is then the bare suffix. The bubble code
    // near the end recognises exactly that text as a share without a name.
    if (!stream->name()) stream->setName(std::string());
    name = QStringLiteral("%1的共享").arg(streamName(*stream));
    bigVideoLogoImage->hide();
    // The microphone is hidden for a share, so the text moves left into its place; the other
    // branch restores 26 when the microphone returns.
    logoNameLabelLeadingConstraint.constant = 7;
    showAssitantScaleButton->show();
    detail->setIsDisplayAssistantStream(true);
    if (!detail->isWaterMarkOn() && displayWaterMarkBackgroundView->isHidden()) showWaterMarkViewWithName(false);
  } else {
    if (isLocal) {
      const std::shared_ptr<const orb::ContactData> user = orb::OrbModel::getLoginUserContactData();
      name = user && user->name ? QString::fromStdString(*user->name) : QString();
    } else if (stream) {
      name = streamName(*stream);
    }
    bigVideoLogoImage->show();
    logoNameLabelLeadingConstraint.constant = 26;
    showAssitantScaleButton->hide();
    assistantScaleView->hide();
    if (meetingModel_->isRtcPlayAssistantStream()) detail->setIsDisplayAssistantStream(false);
  }
  // Reached when the user or the stream has no name. A share does not get here, since its title
  // holds at least the suffix.
  if (name.isEmpty() && stream) {
    name = QString::fromStdString(meetingModel_->getMeetingMemberNameByMcuId(stream->mcuId(), stream->terminalId()));
  }
  // 8.
  bigVideoLogoView->setVisible(!(video && video->isConfVmp()));
  // 9. The microphone of the logo.
  bool micDone = false;
  // Without a microphone the local logo shows the closed one whatever the meeting's mute state
  // says, and micDone keeps the next block from replacing it.
  if (isLocal && !isExistMicrophoneDevice) {
    setBigVideoViewIsMute(true);
    micDone = true;
  }
  if (!micDone) {
    const bool mute = isLocal ? detail->isMute()
                              : (stream ? meetingModel_->getMemberIsMuteByMcuId(stream->mcuId(), stream->terminalId())
                                        : false);
    // The order matters: both setters post to the main queue, the mute picture first and the
    // speaking state after it. The second is posted only for an unmuted stream, because its "not
    // heard" picture is the open microphone and would overwrite the closed one.
    setBigVideoViewIsMute(mute);
    if (!mute) {
      const std::shared_ptr<orb::RtcStreamAudioData> audio = stream ? stream->audioData() : nullptr;
      setBigVideoViewCanBeHeared(audio != nullptr && audio->canBeHeard());
    }
  }
  // 10.
  const int nameWidth = textWidth(name);

  // 11. What the big view shows now.
  VideoTile* tile = QtVideoViewFactory::tileOf(view);
  bool isNull = false;
  bool isChange = false;
  VideoTile* shown = nullptr;
  // Only the first direct child that is a tile counts. A share placed in the scroll view's
  // document is not a direct child, so it is not found here and isNull becomes true.
  for (QObject* child : bigVideoView->children()) {
    if (auto* t = qobject_cast<VideoTile*>(child)) {
      shown = t;
      break;
    }
  }
  std::shared_ptr<QtVideoViewFactory> factory = QtVideoViewFactory::installed();
  VideoTile* preview = factory ? factory->cameraCapturerPreviewLayer() : nullptr;
  // The camera preview must leave when a remote stream arrives, even if it is also that stream's
  // tile. Any other tile stays only if it is the very one about to be shown.
  if (shown == nullptr || (shown == preview && !isLocal)) {
    isNull = shown == nullptr;
    if (shown != nullptr) {
      shown->hide();
      shown->setParent(nullptr);
      isChange = true;
    }
  } else if (shown != tile) {
    // The tile is detached, not deleted: the big view no longer owns it, so it can be given
    // another parent later. isChange makes the layout below add its constraints again.
    shown->hide();
    shown->setParent(nullptr);
    isChange = true;
  }
  const auto putTileInBigView = [this](VideoTile* t) {
    // Changing a widget's parent hides it in Qt, so a tile already in place is not reparented, and
    // show() follows for one that was. Lowering it keeps it under the pictures and other siblings.
    if (t->parentWidget() != bigVideoView) t->setParent(bigVideoView);
    t->setGeometry(bigVideoView->rect());
    t->show();
    t->lower();
  };

  // 13. The local stream: the camera's picture, or a still one.
  if (isLocal) {
    bigVideoScrollView->hide();
    // Either condition replaces the camera with a picture. The audio-only meeting is tested first,
    // so its audio picture wins even when the user has a still picture.
    if (is64BitRateMeeting || detail->isStaticPicture()) {
      bigVideoStaticImageView->hide();
      if (is64BitRateMeeting) {
        showImageNamed(localStaticImageView, getImageByImageNamed(QStringLiteral("RTC音频图片")));
      } else {
        showImageNamed(localStaticImageView, QStringLiteral("staticPicture"), staticPicturePixmap());
      }
      // The preview is only hidden and remains a child of the big view, so the search for a shown
      // tile finds it on the next call.
      if (preview != nullptr && preview->parentWidget() == bigVideoView) preview->hide();
      // The size is read again after the delay, so the picture follows a big view whose own layout
      // settles after this call.
      afterDelay(100, [this] { localStaticImageView->setGeometry(bigVideoView->rect()); });
    } else {
      localStaticImageView->hide();
      if (preview != nullptr) {
        putTileInBigView(preview);
        // During the delay the tile may be destroyed or moved to another view. The guarded pointer
        // covers the first case and the parent check the second; in both the geometry is left
        // alone and only a log line is written.
        afterDelay(100, [this, previewTile = QPointer<VideoTile>(preview)] {
          if (previewTile != nullptr && previewTile->parentWidget() == bigVideoView) {
            previewTile->setGeometry(bigVideoView->rect());
          } else {
            meetingLog(QStringLiteral("captureVideoPreviewLayer.superlayer != bigVideoView.layer"));
          }
        });
      }
    }
    bigVideoLogoNameLabel->setText(name);
    // Only the logo's size changes here; its position and the label's rectangle stay as they were,
    // since the method returns before the code that sets them.
    bigvideoLogoViewWidthConstraint.constant = nameWidth + meetingview_bigvideo_detail::kLogoExtraWidth;
    bigVideoLogoView->resize(static_cast<int>(bigvideoLogoViewWidthConstraint.constant), bigVideoLogoView->height());
    return;
  }

  // 14. A remote stream.
  bigVideoStaticImageView->hide();
  if (is64BitRateMeeting) {
    meetingLog(QStringLiteral("setRtcBigEaglVideoViewByStreamData is64BitRate"));
    showImageNamed(localStaticImageView, getImageByImageNamed(QStringLiteral("RTC音频图片")));
  } else {
    if (localStaticImageView->isVisible()) localStaticImageView->hide();
    // The check above looked at one tile only. This removes a preview that sits in the big view
    // behind another tile, so the camera does not show through under a remote stream.
    if (preview != nullptr && preview->parentWidget() == bigVideoView) {
      preview->hide();
      preview->setParent(nullptr);
    }
  }
  bool laidOut = true;
  // A stream without video has nothing to place, but its logo is still laid out at the end;
  // laidOut skips just the tile's geometry and the lock button.
  if (!video) {
    meetingLog(QStringLiteral("setRtcBigEaglVideoViewByStreamData data.videoData==nil"));
    bigVideoLogoView->setParent(videoView);
    bigVideoLogoView->show();
    bigVideoLogoView->raise();
    bigVideoLogoNameLabel->setText(stream ? streamName(*stream) : QString());
    laidOut = false;
  } else if (stream->size().width <= 0 || stream->size().height <= 0) {
    // A stream without a size cannot be fitted. The method ends with bigVideoViewData already set
    // but the tile not placed, and the logo's layout and the frame watch are skipped too.
    return;
  }
  if (laidOut) {
    // Geometry of the fitted picture.
    const QRect b = bigVideoView->rect();
    const double k = backingScale();
    const orb::SizeD v = video->videoSize();
    const double a = assistantScaleValue;
    const bool videoIsAssistant = video->isAssistant();
    // One side exceeding the view is enough. A share of 3840 by 2160 on a doubled screen at zoom 1
    // measures 1920 by 1080, larger than a view of 1280 by 720, so it scrolls. Zoom 0 makes both
    // products 0 and leads to the fitted branch.
    const bool zoomed = videoIsAssistant && v.width > 0 && v.height > 0 &&
                        (a * v.width / k > b.width() || a * v.height / k > b.height());
    // Each bar is decided on its own axis: a share measuring 1000 by 900 in a view of 1280 by 720
    // may have a vertical bar but no horizontal one. Video that is not a share has both off.
    bigVideoScrollView->setHorizontalScrollBarPolicy(videoIsAssistant && a * v.width / k > b.width()
                                                          ? Qt::ScrollBarAsNeeded
                                                          : Qt::ScrollBarAlwaysOff);
    bigVideoScrollView->setVerticalScrollBarPolicy(videoIsAssistant && a * v.height / k > b.height()
                                                        ? Qt::ScrollBarAsNeeded
                                                        : Qt::ScrollBarAlwaysOff);
    if (tile == nullptr) {
      meetingLog(QStringLiteral("setRtcBigEaglVideoViewByStreamData data.videoData.rtcEaglVideoView==nil"));
      bigVideoLogoNameLabel->setText(name);
    } else {
      meetingLog(QStringLiteral("setRtcBigEaglVideoViewByStreamData RTCMTLNSVideoView"));
      tile->setMemberName(name);
      const double dw = v.width / k;
      const double dh = v.height / k;
      if (!isAssistant) {
        // The tile fills the big view and fits its frames itself.
        meetingLog(QStringLiteral("setRtcBigEaglVideoViewByStreamData isChange = %1 isNull = %2")
                       .arg(isChange ? 1 : 0)
                       .arg(isNull ? 1 : 0));
        bigVideoScrollView->hide();
        // Must be read before the tile is placed, because putTileInBigView changes the parent and
        // the answer would then be false every time.
        const bool added = tile->parentWidget() != bigVideoView;
        putTileInBigView(tile);
        if (added || isChange || isNull) {
          meetingLog(QStringLiteral("setRtcBigEaglVideoViewByStreamData frame = {{%1, %2}, {%3, %4}}")
                         .arg(tile->x())
                         .arg(tile->y())
                         .arg(tile->width())
                         .arg(tile->height()));
          addConstraintWithItem(tile, bigVideoView);
        }
      } else if (zoomed) {
        // A share larger than the big view: scrolled, its middle shown.
        const QSize zoomedSize(static_cast<int>(std::lround(a * dw)), static_cast<int>(std::lround(a * dh)));
        QWidget* document = bigVideoScrollView->widget();
        // The tile moves out of the big view into the scrolled document. Reparenting hides it,
        // which is why show() is called after the geometry is set.
        tile->setParent(document);
        tile->setGeometry(0, 0, zoomedSize.width(), zoomedSize.height());
        tile->show();
        // The inset that centres a picture narrower than the view.
        int left = 0;
        // With a view 1280 wide and a share 800 wide the inset is 480 / 2 - 5 = 235. A difference
        // under 10 would give a negative inset, so it is held at 0.
        if (b.width() > zoomedSize.width()) left = std::max(0, (b.width() - zoomedSize.width()) / 2 - 5);
        // In full screen the screen's width replaces the view's: 1920 against 800 gives 560. This
        // overrides the inset computed just above.
        if (isFullScreen && mainScreenSize().width() > zoomedSize.width()) {
          left = (mainScreenSize().width() - zoomedSize.width()) / 2;
        }
        tile->move(left, 0);
        // The document includes the inset, otherwise the tile's right edge would be cut off: 235 +
        // 800 makes it 1035 wide.
        document->resize(zoomedSize.width() + left, zoomedSize.height());
        bigVideoScrollView->setGeometry(b);
        bigVideoScrollView->show();
        bigVideoScrollView->raise();
        // A share 1920 wide in a view of 1280 starts at 320, half of the excess. The document and
        // the view get their sizes first, since they determine the bar's range; a negative value
        // for a narrower share is clamped to the start.
        bigVideoScrollView->horizontalScrollBar()->setValue((zoomedSize.width() - b.width()) / 2);
        bigVideoScrollView->verticalScrollBar()->setValue((zoomedSize.height() - b.height()) / 2);
      } else {
        // A share within the big view: at its zoom, or fitted.
        QRect frame = b;
        // Zoom 0 means none has been chosen. Otherwise the share is centred at its zoom: 1920 by
        // 1080 at 0.5 on a plain screen gives 960 by 540, placed at 160, 90 in a view of 1280 by
        // 720.
        if (a != 0.0f) {
          const int gw = static_cast<int>(std::lround(a * dw));
          const int gh = static_cast<int>(std::lround(a * dh));
          if (gw > 0 && gh > 0) frame = QRect((b.width() - gw) / 2, (b.height() - gh) / 2, gw, gh);
        } else if (dw > 0 && dh > 0) {
          // The tile keeps the whole view here and the scale is only recorded. A landscape share
          // is measured by width, 1280 / 1920 = 0.67; a portrait or square one by height, 720 /
          // 1920 = 0.375 for a share 1920 high.
          adjustStreamScale = static_cast<float>(v.width > v.height ? b.width() / dw : b.height() / dh);
        }
        meetingLog(QStringLiteral("setRtcBigEaglVideoViewByStreamData isChange = %1 isNull = %2")
                       .arg(isChange ? 1 : 0)
                       .arg(isNull ? 1 : 0));
        bigVideoScrollView->hide();
        // A share that was scrolled before still belongs to the scroll view's document, so it has
        // to be brought back before its frame, given in the big view's coordinates, applies.
        if (tile->parentWidget() != bigVideoView) tile->setParent(bigVideoView);
        tile->setGeometry(frame);
        tile->show();
        tile->lower();
      }
      bigVideoLogoNameLabel->setText(name);
      // The lock button.
      const size_t members = meetingModel_->meetingMemberArray().size();
      if (members != 1 && !detail->isViewMt()) {
        if (isAssistant) {
          focusView->hide();
        } else {
          // Local locking is not offered while a broadcast is forced or a composed layout with a
          // real mode is published. A member the model does not find shows the button as
          // unselected.
          focusView->setVisible(!(detail->isForceBroadcast() || (detail->isVmpPublish() && !detail->isVmpModeNone())));
          const orb::MeetingMemberDataPtr member =
              meetingModel_->selectMeetingMemberByMcuId(stream->mcuId(), stream->terminalId());
          showFoucsViewIsSelected(member != nullptr && meetingModel_->getMeetingMemberIsLocalFoucs(*member));
        }
      } else if (detail->isbEnableAudience()) {
        // With an audience enabled only a share hides the button; for other streams its visibility
        // is left as it was.
        if (isAssistant) focusView->hide();
      } else {
        focusView->hide();
      }
    }
  }

  // 15. The logo on top of the video area.
  bigvideoLogoViewWidthConstraint.constant = nameWidth + meetingview_bigvideo_detail::kLogoExtraWidth;
  bigVideoLogoView->setParent(videoView);
  const int logoHeight = std::max(1, bigVideoLogoView->height());
  // In full screen a visible toolbar takes the bottom strip of the video area, so the logo is
  // moved up by the toolbar's height; otherwise it sits on the bottom edge.
  const bool aboveToolbar = isFullScreen && meetingTabbarViewController != nullptr &&
                            meetingTabbarViewController->isVisible();
  bigVideoLogoView->setGeometry(0, videoView->height() - logoHeight - (aboveToolbar ? kMeetingToolbarHeight : 0),
                                static_cast<int>(bigvideoLogoViewWidthConstraint.constant), logoHeight);
  bigVideoLogoNameLabel->setGeometry(static_cast<int>(logoNameLabelLeadingConstraint.constant), 4,
                                     std::max(0, bigVideoLogoView->width() - 
                                                     static_cast<int>(logoNameLabelLeadingConstraint.constant)),
                                     20);
  // Overrides the show() of the branch without video: a null stream hides the logo, while a stream
  // that merely lacks video keeps it.
  bigVideoLogoView->setVisible(stream != nullptr && !(video && video->isConfVmp()));
  bigVideoLogoView->raise();
  // The sharing bubble, the first named share of the meeting.
  if (!isAssistant || name == QStringLiteral("的共享")) {
    sharingBubbleView->hide();
  } else if (!isFirstReceiveSharing) {
    // Set only when a named share arrives, so an unnamed one does not use up the single showing.
    // The bubble starts 30 short of the name's width: 70 for a name of 100.
    isFirstReceiveSharing = true;
    sharingBubbleViewLeadingConstraint.constant = nameWidth - 30;
    showSharingBubbleView();
  }
  // The recording status beside the lock button.
  if (recStatusViewController != nullptr && recStatusViewController->parentWidget() != nullptr) {
    int x = 0;
    if (!focusView->isHidden()) {
      const QVariant state = focusButton->property("state");
      // The status starts where the lock button ends: 65 for state 1 or when no state has been
      // set, 89 for state 0, and 0 for other values or a hidden button.
      x = state.isValid() ? (state.toInt() == 1 ? 65 : (state.toInt() == 0 ? 89 : 0)) : 65;
    }
    recStatusViewController->move(x, recStatusViewController->y());
  }
  // A remote video the bridge sees no frames of: the loading look over it.
  reloadBigVideoFrameState();
}

// Brings the big view in line with the camera being on or off. The remote picture is hidden in
// either case; the rest applies only while the local stream is in the big view.
void MeetingViewController::changeLocalStaticImageToBigView() {
  bigVideoStaticImageView->hide();
  if (!isBigVideoShowLocalStream) return;
  const std::shared_ptr<orb::MeetingDetailData> detail = meetingModel_->meetingDetailData();
  if (detail->isStaticPicture()) {
    localStaticImageView->setGeometry(bigVideoView->rect());
    showImageNamed(localStaticImageView, QStringLiteral("staticPicture"), staticPicturePixmap());
    return;
  }
  localStaticImageView->hide();
  // The old picture is dropped before the stream is bound again, and binding puts the camera's
  // preview back or chooses the audio picture for an audio-only meeting.
  localStaticImageView->setPixmap(QPixmap());
  meetingLog(QStringLiteral("changeLocalStaticImageToBigView setRtcBigEaglVideoViewByStreamData"));
  setRtcBigEaglVideoViewByStreamData(bigVideoViewData, true);
}

// The telephone test comes first, so a telephone in an audio-only meeting shows the telephone
// picture. With neither, video is expected and the loading view stands in for it.
void MeetingViewController::changeRemoteStaticImageToBigViewByIsAudioMeeting(bool isAudioMeeting, bool isPhoneType) {
  if (isPhoneType) {
    bigVideoStaticImageView->setGeometry(bigVideoView->rect());
    showImageNamed(bigVideoStaticImageView, getImageByImageNamed(QStringLiteral("RTC电话图片")));
  } else if (isAudioMeeting) {
    bigVideoStaticImageView->setGeometry(bigVideoView->rect());
    showImageNamed(bigVideoStaticImageView, getImageByImageNamed(QStringLiteral("RTC音频图片")));
  } else {
    bigVideoStaticImageView->hide();
    showBigVideoLoadingView(true);
  }
  rtcBigViewShowNameLabel();
}

void MeetingViewController::rtcBigViewShowNameLabel() {
  if (bigVideoLogoView->parentWidget() != videoView) bigVideoLogoView->setParent(videoView);
  bigVideoLogoView->raise();
}

// The cases are tested from the most specific layout down: gallery, forced broadcast, nothing
// played, then the ordinary speaker view. Each of the first three returns, so the big view's
// picture changes at most once, and only where the local stream may occupy it.
void MeetingViewController::reloadRtcVideoViewBaseLocalCameraState() {
  const std::shared_ptr<orb::MeetingDetailData> detail = meetingModel_->meetingDetailData();
  if (!detail->isSpeakerViewStyle()) {
    meetingLog(QStringLiteral("关闭摄像头修改界面显示 画廊视图"));
    if (galleryStyleViewController != nullptr) {
      galleryStyleViewController->reloadGalleryViewControllerWithCurrentPage(galleryViewCurrentPage);
      // (the gallery's own screen comes later: its local tile's picture)
      if (galleryViewCurrentPage == 0) meetingLog(QStringLiteral("GalleryStyleViewController setLocalViewStaticImageState"));
    }
    return;
  }
  if (detail->isForceBroadcast()) {
    const orb::RtcStreamDataPtr first = meetingModel_->selectForceBroadCastStreamData(0);
    // The local picture matters here only if the first broadcast stream is this terminal's own;
    // the small list is reloaded in both cases.
    if (first && meetingModel_->isLocalTerMinalByMcuId(first->mcuId(), first->terminalId())) {
      changeLocalStaticImageToBigView();
    }
    if (smallVideoListViewController != nullptr) {
      smallVideoListViewController->reloadVideoListWithCurrentPage(speakerViewCurrentPage);
    }
    return;
  }
  if (meetingModel_->playedRtcStreamsArray().empty()) {
    // With no remote stream played, the local one has the big view unless the user is sharing, in
    // which case only the small list is reloaded.
    if (detail->isSharing()) {
      if (smallVideoListViewController != nullptr) {
        smallVideoListViewController->reloadVideoListWithCurrentPage(speakerViewCurrentPage);
      }
    } else {
      changeLocalStaticImageToBigView();
    }
    return;
  }
  if (isChangeLocalStreamToFullScreen) changeLocalStaticImageToBigView();
  if (smallVideoListViewController != nullptr) {
    smallVideoListViewController->reloadVideoListWithCurrentPage(speakerViewCurrentPage);
  }
}

void MeetingViewController::reloadRtcVideoViewHasFrame() {
  if (!meetingModel_->meetingDetailData()->isSpeakerViewStyle()) {
    if (galleryStyleViewController != nullptr) galleryStyleViewController->reloadGalleryViewFrameState();
    return;
  }
  if (smallVideoListViewController != nullptr) {
    smallVideoListViewController->reloadVideoListWithCurrentPage(speakerViewCurrentPage);
  }
  reloadBigVideoFrameState();
}

// Shows the loading view until the bound stream has a frame. Each call first drops the earlier
// watch, so at most one connection exists however often the model reports.
void MeetingViewController::reloadBigVideoFrameState() {
  QObject::disconnect(bigVideoFrameWatch_);
  const std::shared_ptr<orb::RtcStreamData> stream = bigVideoViewData;
  // Shares, phones, audio-only meetings and the own camera have pictures of
  // their own.
  if (stream == nullptr || isBigVideoShowLocalStream || stream->isAssistant() || is64BitRateMeeting ||
      meetingModel_->isPhoneTypeByRtcData(*stream)) {
    return;
  }
  const std::shared_ptr<orb::RtcStreamVideoData> video = stream->videoData();
  if (video == nullptr) return;
  if (video->hasFrame()) {
    showBigVideoLoadingView(false);
    return;
  }
  showBigVideoLoadingView(true);
  VideoTile* tile = QtVideoViewFactory::tileOf(video->rtcGLVideoView());
  // Without a tile there is no signal to wait for, so the loading view stays until a later reload
  // finds a frame.
  if (tile == nullptr) return;
  bigVideoFrameWatch_ = connect(tile, &VideoTile::frameWaiting, this, [this] {
    // The first frame is enough; disconnecting here keeps every following frame from running the
    // handler again.
    QObject::disconnect(bigVideoFrameWatch_);
    showBigVideoLoadingView(false);
  });
}

void MeetingViewController::reloadRtcViewByIsAssisantStream(bool isReceiving) {
  const std::shared_ptr<orb::MeetingDetailData> detail = meetingModel_->meetingDetailData();
  if (isReceiving) {
    // The user's own sharing is ended before the received share is shown, and the style is
    // switched afterwards because a share is bound only in the speaker style.
    if (detail->isSharing()) {
      if (meetingSharingPanel != nullptr) meetingSharingPanel->orderOut();
      if (meetingSharingViewController != nullptr) meetingSharingViewController->stopSharingAction();
    }
    if (!detail->isSpeakerViewStyle()) changeSpeakerStyleButtonClicked();
    afterDelay(1000, [this] {
      // The stream is looked up after the delay instead of being captured, so no notice appears if
      // the share has ended or been replaced meanwhile.
      const orb::RtcStreamDataPtr first = meetingModel_->selectPlayedRtcStreamData(0);
      if (first && first->isAssistant() && first->name()) {
        showAlertView(QStringLiteral("正在观看%1的屏幕共享").arg(streamName(*first)));
      }
    });
  }
  if (confirmShareScreenAlertView != nullptr && confirmShareScreenAlertView->isVisible()) {
    confirmShareScreenAlertView->hide();
  }
}

void MeetingViewController::reloadRtcVideoViewBeHeard() {
  const std::vector<orb::RtcStreamDataPtr> played = meetingModel_->playedRtcStreamsArray();
  meetingLog(QStringLiteral("reloadRtcVideoViewBeHeard count:%1").arg(played.size()));
  const std::shared_ptr<orb::MeetingDetailData> detail = meetingModel_->meetingDetailData();
  if (!detail->isSpeakerViewStyle()) {
    if (galleryStyleViewController != nullptr) galleryStyleViewController->reloadGalleryViewMicrophoneState();
    return;
  }
  if (!played.empty()) {
    const orb::RtcStreamDataPtr heard =
        isChangeLocalStreamToLeftBigVideo ? meetingModel_->localRtcStreamData() : meetingModel_->selectPlayedRtcStreamData(0);
    // A muted stream is passed over: reporting it as not heard would draw the open microphone over
    // the closed one.
    if (heard && !meetingModel_->getMemberIsMuteByMcuId(heard->mcuId(), heard->terminalId())) {
      const std::shared_ptr<orb::RtcStreamAudioData> audio = heard->audioData();
      setBigVideoViewCanBeHeared(audio != nullptr && audio->canBeHeard());
    }
  } else {
    const orb::RtcStreamDataPtr local = meetingModel_->localRtcStreamData();
    const std::shared_ptr<orb::RtcStreamAudioData> audio = local ? local->audioData() : nullptr;
    setBigVideoViewCanBeHeared(isExistMicrophoneDevice && audio != nullptr && audio->canBeHeard());
  }
  if (smallVideoListViewController != nullptr) {
    smallVideoListViewController->reloadVideoListWithCurrentPage(speakerViewCurrentPage);
  }
}

void MeetingViewController::reloadLoaclCanBeHeard() {
  const std::shared_ptr<orb::MeetingDetailData> detail = meetingModel_->meetingDetailData();
  if (detail->isMute()) {
    // The notice appears once, until the flag is set again elsewhere. While muted, none of the
    // speaking indicators below are updated.
    if (isShowMicMuteMessage) {
      isShowMicMuteMessage = false;
      showAlertView(QStringLiteral("您已静音，请按住空格键暂时开启麦克风"));
    }
    return;
  }
  const orb::RtcStreamDataPtr local = meetingModel_->localRtcStreamData();
  const std::shared_ptr<orb::RtcStreamAudioData> audio = local ? local->audioData() : nullptr;
  const bool heard = audio != nullptr && audio->canBeHeard();
  if (meetingTabbarViewController != nullptr) meetingTabbarViewController->setLoaclStreamCanBeHeard(heard);
  // (the speaker window's own screen comes later)
  if (detail->isSharing() && meetingSharingViewController != nullptr) {
    meetingSharingViewController->setSharingViewLoaclStreamCanBeHeard(heard);
  }
  // One argument fills both places, since arg() replaces each occurrence of the lowest-numbered
  // marker.
  meetingLog(QStringLiteral("setSpeakerMicrophoneCanBeHeard:%1 setSharingViewLoaclStreamCanBeHeard:%1").arg(heard ? 1 : 0));
  if (!detail->isForceBroadcast() && detail->isVmpModeNone()) {
    reloadMeetingMemberState(false);
  } else {
    meetingLog(QStringLiteral("reloadLoaclCanBeHeard isShowVmpData"));
  }
}

// The work is posted to the main queue, so the picture changes after the caller has gone on. By
// then the controller may be gone, hence the guarded pointer and the alive token checked before
// any member is touched.
void MeetingViewController::setBigVideoViewCanBeHeared(bool heard) {
  QPointer<MeetingViewController> self(this);
  std::weak_ptr<int> alive = alive_;
  mtc::platform::MainQueue::async([self, alive, heard] {
        if (self == nullptr || alive.expired() || self->bigVideoLogoImage == nullptr) return;
        QLabel* image = self->bigVideoLogoImage;
        image->setProperty("animates", heard);
        if (heard) {
          // Repeated reports of speech leave a running animation alone; starting it again each
          // time would hold it near its first frame.
          if (image->property("imageName").toString() == QStringLiteral("台标动态麦克风")) return;
          image->setProperty("imageName", QStringLiteral("台标动态麦克风"));
          image->setAccessibleName(pictureAccessibleName(QStringLiteral("台标动态麦克风")));
          self->startBigVideoMicAnimation();
        } else {
          // The timer must stop before the still picture is set, or its next tick would draw a
          // speaking frame over it.
          self->stopBigVideoMicAnimation();
          const QString open = self->getImageByImageNamed(QStringLiteral("麦克风-开-台标"));
          image->setProperty("imageName", open);
          image->setAccessibleName(pictureAccessibleName(open));
          image->setPixmap(bigVideoImage(open));
        }
  });
}

void MeetingViewController::setBigVideoViewIsMute(bool mute) {
  QPointer<MeetingViewController> self(this);
  std::weak_ptr<int> alive = alive_;
  mtc::platform::MainQueue::async([self, alive, mute] {
        if (self == nullptr || alive.expired() || self->bigVideoLogoImage == nullptr) return;
        const QString name =
            self->getImageByImageNamed(mute ? QStringLiteral("麦克风-关-台标") : QStringLiteral("麦克风-开-台标"));
        // A still picture takes the animated one's place.
        self->stopBigVideoMicAnimation();
        // Replacing the recorded name also lets the next report of speech start the animation,
        // because the check there compares against this property.
        self->bigVideoLogoImage->setProperty("imageName", name);
        self->bigVideoLogoImage->setAccessibleName(pictureAccessibleName(name));
        self->bigVideoLogoImage->setPixmap(bigVideoImage(name));
  });
}

// The speaking microphone plays its frames on the clock while it shows.
void MeetingViewController::startBigVideoMicAnimation() {
  bigVideoMicFrame_ = 0;
  // The first frame is drawn at once, as the timer brings the next one only after a full interval.
  bigVideoLogoImage->setPixmap(SmallVideoTableCell::speakingFrame(bigVideoMicFrame_));
  QPointer<MeetingViewController> self(this);
  bigVideoMicTimer_ = orb::MainTimer::repeating(orb::Clock::Ms(SmallVideoTableCell::kSpeakingFrameMs), [self] {
    if (self == nullptr || self->bigVideoLogoImage == nullptr) return;
    // The remainder wraps the index from the last frame to 0, keeping it within the frames
    // available.
    self->bigVideoMicFrame_ = (self->bigVideoMicFrame_ + 1) % SmallVideoTableCell::kSpeakingFrames;
    self->bigVideoLogoImage->setPixmap(SmallVideoTableCell::speakingFrame(self->bigVideoMicFrame_));
  });
}

void MeetingViewController::stopBigVideoMicAnimation() {
  // May be called with no animation running, as both setters do; resetting the pointer also makes
  // isBigVideoMicAnimating report false.
  if (bigVideoMicTimer_) bigVideoMicTimer_->cancel();
  bigVideoMicTimer_.reset();
}

bool MeetingViewController::isBigVideoMicAnimating() const {
  return bigVideoMicTimer_ != nullptr && bigVideoMicTimer_->active();
}

// These are also the names bigVideoImage accepts: a picture missing from this list comes back
// empty even if the cell can draw it.
QStringList MeetingViewController::bigVideoImageNames() {
  return {QStringLiteral("RTC音频图片"),  QStringLiteral("RTC电话图片"),    QStringLiteral("麦克风-开-台标"),
          QStringLiteral("麦克风-关-台标"), QStringLiteral("台标动态麦克风"), QStringLiteral("staticPicture")};
}

QPixmap MeetingViewController::bigVideoImage(const QString& name) {
  // The big video's pictures are the tiles' drawn large: the audio and
  // telephone pictures at 160 points, the marks and the camera off as drawn.
  constexpr int kPictureSide = 160;
  if (name == QStringLiteral("RTC音频图片") || name == QStringLiteral("RTC电话图片")) {
    // The gallery knows these two pictures under other names, so they are translated first.
    // Scaling keeps the proportions within the square: a picture of 80 by 40 becomes 160 by 80.
    const QPixmap tile = GallerySmallVideoViewController::getImageByImageNamed(
        name == QStringLiteral("RTC电话图片") ? QStringLiteral("RTC电话静态图片") : QStringLiteral("RTC音频静态图片"));
    return tile.scaled(kPictureSide, kPictureSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }
  // An unknown name gives a null picture, which leaves the label blank instead of keeping the
  // picture it had before.
  if (!bigVideoImageNames().contains(name)) return QPixmap();
  return SmallVideoTableCell::drawnImage(name);
}

}  // namespace orbui
