// The gallery layout: the space, the grid, the stream of each tile, the
// tiles' captions and pictures, the microphone marks and the local picture.
#include "meetingpanels/gallerystyleviewcontroller.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cmath>

#include "meeting/meetinglog.h"
#include "meeting/meetingviewcontroller.h"
#include "meeting/meetingwindowcontroller.h"
#include "meeting/rtcdevices.h"
#include "meetingpanels/gallerystylevideoview.h"
#include "meetingpresenters/gallerypresenter.h"
#include "orb/logindata.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/modeldata.h"
#include "orb/orbmodel.h"
#include "video/videotile.h"

namespace orbui {

namespace gallerystyle_local {

namespace gp = meetingpresenters;

QString galleryStreamName(const orb::RtcStreamData& stream) { return QString::fromStdString(stream.nameText()); }

// Answers for one remote stream: a null stream is neither heard nor muted, and a stream without an
// audio record counts as not heard. Being heard comes from the stream's own record, while being
// muted is asked of the model by the member's two ids.
gp::GalleryMicState galleryRemoteMic(const orb::MeetingModel& model, const orb::RtcStreamDataPtr& stream) {
  if (!stream) return {false, false};
  const orb::RtcStreamAudioDataPtr audio = stream->audioData();
  return {audio != nullptr && audio->canBeHeard(), model.getMemberIsMuteByMcuId(stream->mcuId(), stream->terminalId())};
}

// The local mark differs from a remote one: it weighs the audio device count and the meeting's own
// mute flag, not the per-member mute lookup. A missing local stream or audio record only means not
// heard; the other two inputs still count.
gp::GalleryMicState galleryLocalMicOf(const orb::MeetingModel& model) {
  const orb::RtcStreamDataPtr local = model.localRtcStreamData();
  const orb::RtcStreamAudioDataPtr audio = local ? local->audioData() : nullptr;
  return gp::galleryLocalMic(rtcDevices().audioDevicesNumber(0), model.meetingDetailData()->isMute(),
                             audio != nullptr && audio->canBeHeard());
}

}  // namespace gallerystyle_local

namespace galleryp = meetingpresenters;

GalleryStyleViewController::GalleryStyleViewController() : MeetingPanel() {
  setObjectName(QStringLiteral("GalleryStyleViewController"));
}

void GalleryStyleViewController::loadView() {
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, QColor(36, 36, 36));
  setPalette(palette);
  // The palette's window colour is painted only with this switched on.
  setAutoFillBackground(true);
  meetingViewController_ = OrbViewController::registeredInstance<MeetingViewController>();
  // Old tiles are deleted before new ones are made, so a second load leaves neither doubled
  // children nor stale pointers in the array. The new tiles are children of this widget, which
  // deletes them with itself.
  for (GallerySmallVideoViewController* tile : viewControllerArray_) delete tile;
  viewControllerArray_.clear();
  for (int k = 0; k < galleryp::kGalleryTileCount; ++k) {
    auto* tile = new GallerySmallVideoViewController(this);
    tile->setProperty("tileIndex", k);
    tile->hide();
    viewControllerArray_.push_back(tile);
  }
}

MeetingViewController* GalleryStyleViewController::meetingViewController() const {
  // The stored pointer is a QPointer, so it reads null once the controller is destroyed, and the
  // lookup then falls to the registered one. The result can still be null.
  if (meetingViewController_ != nullptr) return meetingViewController_;
  return OrbViewController::registeredInstance<MeetingViewController>();
}

void GalleryStyleViewController::setMeetingViewController(MeetingViewController* controller) {
  meetingViewController_ = controller;
}

std::shared_ptr<orb::MeetingModel> GalleryStyleViewController::meetingModel() const {
  MeetingViewController* view = meetingViewController();
  // The own model counts only while there is no controller. A controller whose model is null
  // yields null, with no fall back to the own model, which is why the callers test the result.
  return view != nullptr ? view->meetingModel() : ownModel_;
}

// Works the rule out afresh from the stream counts, so the microphone and local picture refreshes
// follow the model's present streams and not the grid of the last reload. No model counts as the
// single layout.
int GalleryStyleViewController::currentRule() const {
  const std::shared_ptr<orb::MeetingModel> model = meetingModel();
  if (!model) return static_cast<int>(galleryp::GalleryRule::kSingle);
  const bool forced = model->meetingDetailData()->isForceBroadcast();
  const int n = galleryp::galleryRemoteCount(forced, model->playedRtcStreamsArray().size(),
                                             model->forceBroadcastRtcStreamsArray().size());
  // Only the rule of this grid is read and no tile sizes, so a 1 by 1 space is enough.
  return static_cast<int>(galleryp::galleryGrid(n, galleryp::GallerySize{1, 1}).rule);
}

// ---------------------------------------------------------------- the reload

void GalleryStyleViewController::reloadGalleryViewControllerWithCurrentPage(int32_t page) {
  logCall("reloadGalleryViewControllerWithCurrentPage", QString::number(page));
  loadViewIfNeeded();
  currentShowPage_ = page;
  // Every tile is hidden and the count zeroed before the model is asked for. Without a model the
  // gallery therefore ends up empty, and with one the tiles beyond the new grid stay hidden.
  for (GallerySmallVideoViewController* tile : viewControllerArray_) tile->hide();
  shownTiles_ = 0;
  const std::shared_ptr<orb::MeetingModel> model = meetingModel();
  if (!model) return;
  const std::shared_ptr<orb::MeetingDetailData> detail = model->meetingDetailData();
  const bool forced = detail->isForceBroadcast();

  // 1. The space.
  MeetingViewController* view = meetingViewController();
  galleryp::GallerySize screen;
  // Starting value for a gallery without a meeting window: the panel's own size, with the window
  // inset added to its height. The branch below replaces it with the real window's size.
  galleryp::GallerySize window{static_cast<float>(width()),
                               static_cast<float>(height()) + galleryp::kGalleryWindowInset};
  // The cast gives null when the view sits in some other kind of window. The primary screen is
  // then used for the screen size, and the window size keeps the value set above.
  auto* meetingWindow = view != nullptr ? qobject_cast<MeetingWindowController*>(view->window()) : nullptr;
  if (meetingWindow != nullptr) {
    const QRect frame = meetingWindow->mainScreenFrame();
    screen = {static_cast<float>(frame.width()), static_cast<float>(frame.height())};
    window = {static_cast<float>(meetingWindow->width()), static_cast<float>(meetingWindow->height())};
  } else if (QScreen* primary = QGuiApplication::primaryScreen()) {
    screen = {static_cast<float>(primary->geometry().width()), static_cast<float>(primary->geometry().height())};
  }
  const galleryp::GallerySize space = galleryp::gallerySpace(isFullScreen_, screen, window, isShowMeetingMember_);

  // 2. The grid.
  const int n = galleryp::galleryRemoteCount(forced, model->playedRtcStreamsArray().size(),
                                             model->forceBroadcastRtcStreamsArray().size());
  const galleryp::GalleryGrid grid = galleryp::galleryGrid(n, space);
  const std::vector<galleryp::GalleryTileSource> sources = galleryp::galleryTileSources(grid, forced, page);
  // A panel that has no height yet uses the height of the computed space, so the frames are not
  // laid out against zero. With a height of 0 and a space 600 high, 600 is passed on.
  const float viewHeight = height() > 0 ? static_cast<float>(height()) : space.height;
  // Whole pixels: equal tiles exactly one apart.
  const std::vector<galleryp::GalleryPixelRect> frames = galleryp::galleryPixelFrames(grid, viewHeight);

  // 3. The stream of each tile.
  for (int k = 0; k < grid.tiles && k < static_cast<int>(viewControllerArray_.size()); ++k) {
    GallerySmallVideoViewController* tile = viewControllerArray_[static_cast<size_t>(k)];
    orb::RtcStreamDataPtr stream;
    bool local = false;
    const galleryp::GalleryTileSource& source = sources[static_cast<size_t>(k)];
    switch (source.kind) {
      case galleryp::GallerySourceKind::kLocal:
        stream = model->localRtcStreamData();
        // The flag is set even if the model has no local stream yet: the tile is then still
        // treated as the local user's, with a visible caption and the local picture.
        local = true;
        break;
      case galleryp::GallerySourceKind::kPage:
        stream = model->selectPlayedRtcStreamData(static_cast<uint64_t>(source.index));
        break;
      case galleryp::GallerySourceKind::kForced:
        stream = model->selectForceBroadCastStreamData(static_cast<uint64_t>(source.index));
        // In a forced broadcast the local user can be any entry of the list, so each entry is
        // compared by its ids and no fixed tile is assumed.
        local = stream != nullptr && model->isLocalTerMinalByMcuId(stream->mcuId(), stream->terminalId());
        break;
    }
    tile->show();
    const galleryp::GalleryPixelRect& pixels = frames[static_cast<size_t>(k)];
    const QRect frame(pixels.x, pixels.y, pixels.width, pixels.height);
    // The frame comes first, because the next call fits the video into a tile of that same size.
    tile->setFrame(frame);
    setViewStateWith(tile, stream, local, frame.size());
    // The frame refresh stops at this count, so it leaves hidden tiles alone.
    ++shownTiles_;
  }
}

// Configures one tile in a fixed order: stream, video, caption, picture. The video has to be
// attached before the caption step, which looks up the tile's video to give it the member's name.
void GalleryStyleViewController::setViewStateWith(GallerySmallVideoViewController* tile,
                                                  const orb::RtcStreamDataPtr& stream, bool isLocal,
                                                  const QSize& size) {
  if (tile == nullptr) return;
  // 1. On top of the gallery.
  if (tile->parentWidget() != this) tile->setParent(this);
  // Qt hides a widget when its parent changes, so the tile is shown again after a possible move.
  tile->show();
  tile->raise();
  // 2.-4.
  if (stream) {
    meetingLog(QStringLiteral("GallerySmallVideoViewController Setdata  name = %1")
                   .arg(gallerystyle_local::galleryStreamName(*stream)));
  }
  tile->setData(stream);
  const std::shared_ptr<orb::MeetingModel> model = meetingModel();
  const bool staticPicture = model && model->meetingDetailData()->isStaticPicture();
  tile->setEaglVideoView(stream, isLocal, staticPicture, is64BitRateMeeting_, size);
  // 5. The caption; 6. the picture.
  changeLogoViewWithViewController(tile, stream, isLocal);
  changeViewStaticImageWithViewController(tile, stream, isLocal);
}

void GalleryStyleViewController::changeLogoViewWithViewController(GallerySmallVideoViewController* tile,
                                                                  const orb::RtcStreamDataPtr& stream,
                                                                  bool isLocalStream) {
  if (tile == nullptr) return;
  // The caption is hidden only for an empty remote tile. A local tile keeps it without a stream,
  // since the name can come from the login records.
  tile->logoView->setVisible(!(stream == nullptr && !isLocalStream));
  // A shared stream is captioned with its owner's name and a suffix: a stream named Demo reads
  // Demo的共享. This test precedes the local one and returns early, so none of the name fallbacks
  // below apply and the video's member name is not touched.
  if (stream != nullptr && stream->isAssistant()) {
    tile->changeLogoWidth(QStringLiteral("%1的共享").arg(gallerystyle_local::galleryStreamName(*stream)), true);
    return;
  }
  QString name = stream ? gallerystyle_local::galleryStreamName(*stream) : QString();
  if (isLocalStream) {
    // The local name is taken from the first source that is not empty: the stream, then the user's
    // contact record, then the login's user name. With none of them the caption stays empty.
    if (name.isEmpty()) {
      const std::shared_ptr<const orb::ContactData> user = orb::OrbModel::getLoginUserContactData();
      const QString contactName = user && user->name ? QString::fromStdString(*user->name) : QString();
      if (!contactName.isEmpty()) {
        name = contactName;
      } else if (const std::shared_ptr<const orb::LoginData> login = orb::OrbModel::getLoginData()) {
        name = QString::fromStdString(login->userName());
      }
    }
  } else if (name.isEmpty() && stream) {
    // A remote stream without a name is looked up in the model by its ids. A tile without a stream
    // never gets here and keeps an empty name.
    const std::shared_ptr<orb::MeetingModel> model = meetingModel();
    if (model) name = QString::fromStdString(model->getMeetingMemberNameByMcuId(stream->mcuId(), stream->terminalId()));
  }
  tile->changeLogoWidth(name, false);
  // A remote stream's video is named after its member (the camera's
  // preview keeps its own name).
  if (!isLocalStream && stream) {
    if (VideoTile* video = tile->videoTile()) video->setMemberName(name);
  }
}

void GalleryStyleViewController::changeViewStaticImageWithViewController(GallerySmallVideoViewController* tile,
                                                                         const orb::RtcStreamDataPtr& stream,
                                                                         bool isLocalStream) {
  if (tile == nullptr) return;
  const std::shared_ptr<orb::MeetingModel> model = meetingModel();
  if (isLocalStream) {
    // Both layers are cleared first, because the tile may have shown a remote stream before. The
    // next call then decides whether the local picture is needed.
    tile->videoLoadingView->hide();
    tile->noStreamImageView->hide();
    tile->showStaticImageByisCameraOff(model && model->meetingDetailData()->isStaticPicture(), is64BitRateMeeting_);
    return;
  }
  const orb::RtcStreamVideoDataPtr video = stream ? stream->videoData() : nullptr;
  const bool phone = stream != nullptr && model && model->isPhoneTypeByRtcData(*stream);
  // The choice rests on five facts: phone, low rate, a video record, an audio record, and whether
  // the video has a frame. A null stream turns all but the rate into false.
  const galleryp::GalleryRemotePicture picture =
      galleryp::galleryRemotePicture(phone, is64BitRateMeeting_, video != nullptr,
                                     stream && stream->audioData() != nullptr, video != nullptr && video->hasFrame());
  switch (picture.picture) {
    case galleryp::GalleryPicture::kPhone:
      tile->showStaticImageByIsAudio(false, true);
      break;
    case galleryp::GalleryPicture::kAudio:
      tile->showStaticImageByIsAudio(true, false);
      break;
    default:
      tile->showStaticImageByIsAudio(false, false);
      // An empty tile (past the page's end) waits for nothing.
      tile->showIsLoadingVideoView(stream != nullptr && picture.loading);
      break;
  }
}

// ---------------------------------------------------------------- the stored state

void GalleryStyleViewController::setIsFullScreenState(bool fullScreen, bool showMeetingMemberView) {
  isFullScreen_ = fullScreen;
  isShowMeetingMember_ = showMeetingMemberView;
  logCall("setIsFullScreenState",
          QStringLiteral("%1 %2").arg(QString::number(fullScreen), QString::number(showMeetingMemberView)));
}

void GalleryStyleViewController::getCurrentMeetingIs64BitRate(bool is64) {
  is64BitRateMeeting_ = is64;
  logCall("getCurrentMeetingIs64BitRate", QString::number(is64));
}

// ---------------------------------------------------------------- the microphone marks

void GalleryStyleViewController::reloadGalleryViewMicrophoneState() {
  logCall("reloadGalleryViewMicrophoneState");
  loadViewIfNeeded();
  const std::shared_ptr<orb::MeetingModel> model = meetingModel();
  if (!model) return;
  const std::shared_ptr<orb::MeetingDetailData> detail = model->meetingDetailData();
  if (detail->isForceBroadcast()) {
    // The smaller count keeps both the entry and the tile within range: 12 entries and 9 tiles
    // give 9 marks. Tiles past the count keep the mark they had.
    const size_t count = std::min(model->forceBroadcastRtcStreamsArray().size(), viewControllerArray_.size());
    for (size_t k = 0; k < count; ++k) {
      const orb::RtcStreamDataPtr entry = model->selectForceBroadCastStreamData(k);
      const bool local = entry != nullptr && model->isLocalTerMinalByMcuId(entry->mcuId(), entry->terminalId());
      const galleryp::GalleryMicState mic =
          local ? gallerystyle_local::galleryLocalMicOf(*model) : gallerystyle_local::galleryRemoteMic(*model, entry);
      viewControllerArray_[k]->setMemberCanBeHeard(mic.heard, mic.muted, local);
    }
    return;
  }
  const bool showsLocal =
      galleryp::galleryShowsLocalTile(static_cast<galleryp::GalleryRule>(currentRule()), false, currentShowPage_);
  // Unlike the frame refresh, this loop also visits hidden tiles and marks each from the stream it
  // holds.
  for (size_t k = 0; k < viewControllerArray_.size(); ++k) {
    GallerySmallVideoViewController* tile = viewControllerArray_[k];
    const orb::RtcStreamDataPtr& data = tile->data();
    galleryp::GalleryMicState mic;
    bool local = false;
    if (showsLocal && k == 0) {
      mic = gallerystyle_local::galleryLocalMicOf(*model);
      // Tile 0 is judged by local state, whatever stream it holds.
      local = true;
    } else if (showsLocal && k == 1 && detail->isReceivingAssistantStream()) {
      // While an assistant stream is received, tile 1 beside the local user is marked neither
      // heard nor muted, and the mute lookup is skipped for it. On a page without the local tile
      // this exception does not apply.
      mic = {false, false};
    } else {
      mic = gallerystyle_local::galleryRemoteMic(*model, data);
    }
    if (data && !data->nameText().empty()) {
      meetingLog(QStringLiteral("reloadGalleryViewMicrophoneState data.name = %1 isMute = %2 canBeHeard = %3")
                     .arg(gallerystyle_local::galleryStreamName(*data), QString::number(mic.muted ? 1 : 0),
                          QString::number(mic.heard ? 1 : 0)));
    }
    tile->setMemberCanBeHeard(mic.heard, mic.muted, local);
  }
}

void GalleryStyleViewController::reloadGalleryViewFrameState() {
  logCall("reloadGalleryViewFrameState");
  loadViewIfNeeded();
  const std::shared_ptr<orb::MeetingModel> model = meetingModel();
  if (!model) return;
  for (size_t k = 0; k < viewControllerArray_.size() && k < static_cast<size_t>(shownTiles_); ++k) {
    GallerySmallVideoViewController* tile = viewControllerArray_[k];
    // Copied, not referenced, so the record stays alive through the calls below even if the tile
    // is given another stream.
    const orb::RtcStreamDataPtr data = tile->data();
    // Empty tiles have nothing to refresh, and the local tile's picture depends on the camera and
    // the rate, not on arriving frames.
    if (!data || model->isLocalTerMinalByMcuId(data->mcuId(), data->terminalId())) continue;
    changeViewStaticImageWithViewController(tile, data, false);
    // The bridge sees no more frames of a video that showed some: the
    // waiting look goes over its last picture.
    const orb::RtcStreamVideoDataPtr video = data->videoData();
    const galleryp::GalleryRemotePicture picture = galleryp::galleryRemotePicture(
        model->isPhoneTypeByRtcData(*data), is64BitRateMeeting_, video != nullptr, data->audioData() != nullptr,
        video != nullptr && video->hasFrame());
    // Phone and audio pictures are left out because no video is awaited behind them.
    if (picture.picture != galleryp::GalleryPicture::kPhone && picture.picture != galleryp::GalleryPicture::kAudio &&
        picture.loading) {
      tile->showIsLoadingVideoView(true);
    }
  }
}

// ---------------------------------------------------------------- the local picture

void GalleryStyleViewController::setLocalViewStaticImageState() {
  logCall("setLocalViewStaticImageState");
  loadViewIfNeeded();
  const std::shared_ptr<orb::MeetingModel> model = meetingModel();
  if (!model) return;
  const std::shared_ptr<orb::MeetingDetailData> detail = model->meetingDetailData();
  GallerySmallVideoViewController* tile = nullptr;
  if (detail->isForceBroadcast()) {
    const size_t count = model->forceBroadcastRtcStreamsArray().size();
    for (size_t k = 0; k < count; ++k) {
      const orb::RtcStreamDataPtr entry = model->selectForceBroadCastStreamData(k);
      if (entry == nullptr || !model->isLocalTerMinalByMcuId(entry->mcuId(), entry->terminalId())) continue;
      // An entry can lie beyond the tiles: the local user at index 10 of 12 has no tile, the
      // pointer stays null and nothing is drawn. The search ends at the first local entry either
      // way.
      if (k < viewControllerArray_.size()) tile = viewControllerArray_[k];
      break;
    }
  } else if (galleryp::galleryShowsLocalTile(static_cast<galleryp::GalleryRule>(currentRule()), false,
                                             currentShowPage_)) {
    // Outside a forced broadcast the local user is on tile 0 or not on this page at all.
    tile = viewControllerArray_.empty() ? nullptr : viewControllerArray_.front();
  }
  if (tile == nullptr) return;
  // Only the picture is redone here; frame, video and caption stay as the last reload left them.
  tile->showStaticImageByisCameraOff(detail->isStaticPicture(), is64BitRateMeeting_);
}

}  // namespace orbui
