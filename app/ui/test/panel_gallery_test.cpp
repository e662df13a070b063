// The gallery layout and its tiles on the real meeting model and the real
// meeting window: the grids by the number of remote streams, the stream of
// each tile and the pages of nine, forced broadcast, captions, microphone
// marks, pictures in place of video, the loading overlay, the video fitted
// into its tile, the local camera's preview, frames of real rings painted
// once each, the golden pictures of 3, 5 and 9 tiles, and the mark over a
// video whose frames stopped (the gallery's and the speaker layout's).
#include <gtest/gtest.h>

#include <QLabel>
#include <memory>
#include <string>
#include <vector>

#include "named_picture_checks.h"
#include "gallery_frame_steps.h"
#include "golden.h"
#include "gui_fixture.h"
#include "meeting/meetingviewcontroller.h"
#include "meeting/meetingwindowcontroller.h"
#include "meeting_window_fixture.h"
#include "meetingpanels/gallerystylevideoview.h"
#include "meetingpanels/gallerystyleviewcontroller.h"
#include "meetingpanels/meetingpanel.h"
#include "meetingpanels/smallvideolistcell.h"
#include "meetingpanels/smallvideolistviewcontroller.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/meeting/meetingrecords.h"
#include "orb/meeting/rtcstreamrecords.h"
#include "mtrtcmphost/rtchelper.h"
#include "orb/orbmodel.h"
#include "video/videotile.h"
#include "video_ring_fixture.h"

namespace orbuitest {
namespace {

using galleryframes::TileOf;
using orbui::GallerySmallVideoViewController;
using orbui::GalleryStyleViewController;

constexpr uint32_t kPanelGalleryLocalMcu = 1;
constexpr uint32_t kPanelGalleryLocalTer = 1;
constexpr uint32_t kPanelGalleryRoomMcu = 192;

// The local camera for the tiles: a preview tile over the test's rings, the
// capturer's state and its starts.
class PanelGalleryCamera : public orbui::GalleryCameraPorts {
 public:
  explicit PanelGalleryCamera(std::shared_ptr<orbui::TileFrameSource> source)
      : preview(std::make_unique<orbui::VideoTile>(std::move(source))) {
    preview->setObjectName(QStringLiteral("cameraCapturerPreviewLayer"));
  }
  bool isCameraCapturerRunning() override { return running; }
  void startCameraCapturerDevice() override { ++starts; }
  orbui::VideoTile* cameraCapturerPreviewLayer() override { return preview.get(); }
  bool isInMeeting() override { return orb::OrbModel::getIsInMeeting(); }

  std::unique_ptr<orbui::VideoTile> preview;
  bool running = true;
  int starts = 0;
};

// One bridge for the program's gallery tests: its channel stays open, so the
// tiles' channel reader never watches a closed socket between tests.
videotest::RingBridge& PanelGalleryBridge() {
  static videotest::RingBridge* bridge = new videotest::RingBridge();
  return *bridge;
}

class PanelGalleryTest : public MeetingWindowFixture {
 protected:
  void SetUp() override {
    SetUpMeetingWindow();
    if (HasFatalFailure()) return;
    window->setMainScreenFrameForTesting(QRect(0, 0, 1920, 1080));
    model->setMyMeetingMemberId(TMtId_Api{kPanelGalleryLocalMcu, kPanelGalleryLocalTer});
    orb::OrbModel::setIsInMeeting(true);
    window->setGeometry(488, 167, orbui::kMeetingWindowWidth, orbui::kMeetingWindowHeight);
    window->showWindow();
    view->initMeetingViewWithType(0);
    advance(3'000);
    orbui::GalleryCameraPorts::setCurrent(&camera_);
    // The gallery lives on between meetings: what an earlier one left goes.
    view->galleryStyleViewController->setIsFullScreenState(false, false);
    view->galleryStyleViewController->getCurrentMeetingIs64BitRate(false);
    local_ = Stream(kPanelGalleryLocalMcu, kPanelGalleryLocalTer, "");
    model->setLocalRtcStreamData(local_);
    // The camera runs (the meeting was joined with it off).
    model->meetingDetailData()->setIsStaticPicture(false);
    auto contact = std::make_shared<orb::ContactData>();
    contact->name = std::string("me");
    orb::OrbModel::setLoginUserContactData(contact);
  }
  void TearDown() override {
    orbui::GalleryCameraPorts::setCurrent(nullptr);
    orb::OrbModel::setLoginUserContactData(nullptr);
    model->setLocalRtcStreamData(nullptr);
    local_.reset();
    SetPlayed({});
    SetForced({});
    TearDownMeetingPage();
  }

  // c members: the local terminal first ("me"), then 192,2 "terminal 2", ...
  void SetMembers(int c) { SetMeetingMembers(c, kPanelGalleryLocalMcu, kPanelGalleryLocalTer, kPanelGalleryRoomMcu); }
  orb::MeetingMemberDataPtr Member(uint32_t ter) {
    std::lock_guard<std::mutex> guard(model->meetingMemberCondition_);
    for (const orb::MeetingMemberDataPtr& m : model->meetingMemberArray_) {
      if (m->terminalId() == ter && m->mcuId() == kPanelGalleryRoomMcu) return m;
    }
    return nullptr;
  }
  // A stream with video (a tile over the test's rings) and audio.
  orb::RtcStreamDataPtr Stream(uint32_t mcu, uint32_t ter, const std::string& name, bool video = true,
                               bool audio = true, orb::SizeD pixels = {1280, 720}) {
    auto stream = std::make_shared<orb::RtcStreamData>();
    stream->setMcuId(mcu);
    stream->setTerminalId(ter);
    if (!name.empty()) stream->setName(name);
    stream->setSize(pixels);
    if (video) {
      auto data = std::make_shared<orb::RtcStreamVideoData>();
      data->setVideoSize(pixels);
      data->setRtcGLVideoView(factory_.makeVideoView(orb::VideoViewFactory::Renderer::kMetal));
      stream->setVideoData(data);
    }
    if (audio) stream->setAudioData(std::make_shared<orb::RtcStreamAudioData>());
    return stream;
  }
  orb::RtcStreamDataPtr Remote(uint32_t ter, const std::string& name = "") {
    return Stream(kPanelGalleryRoomMcu, ter, name);
  }
  // n remote streams, terminals 2.. n+1, named "terminal k".
  std::vector<orb::RtcStreamDataPtr> Remotes(int n) {
    std::vector<orb::RtcStreamDataPtr> streams;
    for (int i = 0; i < n; ++i) {
      const uint32_t ter = static_cast<uint32_t>(i + 2);
      streams.push_back(Remote(ter, "terminal " + std::to_string(ter)));
    }
    return streams;
  }
  void SetPlayed(std::vector<orb::RtcStreamDataPtr> played) {
    std::lock_guard<std::mutex> guard(model->meetingMemberCondition_);
    model->playedRtcStreamsArray_ = std::move(played);
  }
  void SetForced(std::vector<orb::RtcStreamDataPtr> forced) {
    std::lock_guard<std::mutex> guard(model->meetingMemberCondition_);
    model->forceBroadcastRtcStreamsArray_ = std::move(forced);
  }
  // The gallery layout shown (through the layout menu), then reloaded by
  // the window.
  void ToGallery() {
    view->changeGalleryStyleButtonClicked();
    drain();
    ASSERT_FALSE(model->meetingDetailData()->isSpeakerViewStyle());
  }
  void Reload() {
    view->reloadRtcVideoView();
    drain();
  }
  GalleryStyleViewController* Gallery() { return view->galleryStyleViewController; }
  GallerySmallVideoViewController* Tile(int k) { return Gallery()->viewControllerArray()[static_cast<size_t>(k)]; }
  int VisibleTiles() {
    int n = 0;
    for (GallerySmallVideoViewController* tile : Gallery()->viewControllerArray()) n += tile->isHidden() ? 0 : 1;
    return n;
  }
  // The video tile attached to a ring of its own and given frame `counter`
  // of the pattern (fitted by the "bridge" into its ring, 1280 x 720 decoded).
  bool ShowFrames(orbui::VideoTile* tile, const std::string& track, uint64_t counter,
                  const videotest::Quadrants& colours = {}) {
    return galleryframes::ShowTileFrame(bridge_, tile, track, counter, colours,
                                        [this](const std::function<bool()>& cond) { return waitFor(cond); });
  }

  videotest::RingBridge& bridge_ = PanelGalleryBridge();
  orbui::QtVideoViewFactory factory_{bridge_.source()};
  PanelGalleryCamera camera_{bridge_.source()};
  orb::RtcStreamDataPtr local_;
};

// ---------------------------------------------------------------- the grids

TEST_F(PanelGalleryTest, WithoutRemoteStreamsOneTileFillsTheAreaWithTheLocalUser) {
  SetMembers(1);
  ToGallery();
  EXPECT_EQ(Gallery()->parentWidget(), view->galleryBackgroundView);
  EXPECT_EQ(Gallery()->shownTileCount(), 1);
  EXPECT_EQ(VisibleTiles(), 1);
  // The window's width and its height less 110, from the gallery's bottom.
  const int h = orbui::kMeetingWindowHeight - 110;
  EXPECT_EQ(Tile(0)->geometry(), QRect(0, Gallery()->height() - h, orbui::kMeetingWindowWidth, h));
  EXPECT_EQ(Tile(0)->data(), local_);
  EXPECT_EQ(Tile(0)->logoNameLabel->text(), QStringLiteral("me")) << "the login user's contact name";
  EXPECT_FALSE(Tile(0)->logoView->isHidden());
  EXPECT_EQ(camera_.preview->parentWidget(), Tile(0)->videoBackgroundView) << "the camera's preview";
  EXPECT_EQ(camera_.preview->geometry(), QRect(QPoint(0, 0), Tile(0)->size()));
  EXPECT_EQ(Gallery()->currentShowPage(), 0);
}

struct PanelGalleryGridCase {
  const char* name;
  int remotes;
  int tiles;
};

class PanelGalleryGridTest : public PanelGalleryTest, public ::testing::WithParamInterface<PanelGalleryGridCase> {};

TEST_P(PanelGalleryGridTest, TilesOnePointApartInsideTheArea) {
  const PanelGalleryGridCase& c = GetParam();
  SetMembers(c.remotes + 1);
  SetPlayed(Remotes(c.remotes));
  ToGallery();
  ASSERT_EQ(Gallery()->shownTileCount(), c.tiles);
  EXPECT_EQ(VisibleTiles(), c.tiles);
  const QRect area = Gallery()->rect();
  for (int k = 0; k < c.tiles; ++k) {
    const QRect a = Tile(k)->geometry();
    EXPECT_TRUE(area.contains(a)) << "tile " << k << " at " << a.x() << "," << a.y();
    EXPECT_EQ(a.size(), Tile(0)->size()) << "equal tiles";
    for (int j = k + 1; j < c.tiles; ++j) EXPECT_FALSE(a.intersects(Tile(j)->geometry())) << k << " and " << j;
    // Row neighbours stand one point apart.
    if (k + 1 < c.tiles && Tile(k + 1)->y() == a.y()) {
      EXPECT_EQ(Tile(k + 1)->x(), a.right() + 2) << k;
    }
  }
  EXPECT_EQ(Tile(0)->data(), local_) << "the local user first";
  for (int k = 1; k < c.tiles; ++k) {
    ASSERT_NE(Tile(k)->data(), nullptr);
    EXPECT_EQ(Tile(k)->logoNameLabel->text(), QStringLiteral("terminal %1").arg(k + 1));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, PanelGalleryGridTest,
                         ::testing::Values(PanelGalleryGridCase{"one", 1, 2}, PanelGalleryGridCase{"two", 2, 3},
                                           PanelGalleryGridCase{"three", 3, 4}, PanelGalleryGridCase{"four", 4, 5},
                                           PanelGalleryGridCase{"five", 5, 6}, PanelGalleryGridCase{"six", 6, 7},
                                           PanelGalleryGridCase{"eight", 8, 9}, PanelGalleryGridCase{"twelve", 12, 9}),
                         [](const ::testing::TestParamInfo<PanelGalleryGridCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(PanelGalleryTest, OneRemoteAPairAndTwoRemotesTheLocalTileAloneOnTop) {
  SetMembers(2);
  SetPlayed(Remotes(1));
  ToGallery();
  ASSERT_EQ(Gallery()->shownTileCount(), 2);
  // (944 - 1) / 2 wide, side by side, centred vertically.
  EXPECT_NEAR(Tile(0)->width(), 471.5, 1);
  EXPECT_EQ(Tile(0)->y(), Tile(1)->y());
  const int h = orbui::kMeetingWindowHeight - 110;
  const int fromBottom = Gallery()->height() - Tile(0)->geometry().bottom() - 1;
  EXPECT_NEAR(fromBottom, (h - Tile(0)->height()) / 2.0, 1);

  SetMembers(3);
  SetPlayed(Remotes(2));
  Reload();
  ASSERT_EQ(Gallery()->shownTileCount(), 3);
  EXPECT_LT(Tile(0)->y(), Tile(1)->y()) << "the local tile in the upper row";
  EXPECT_EQ(Tile(1)->y(), Tile(2)->y());
  EXPECT_NEAR(Tile(0)->geometry().center().x(), orbui::kMeetingWindowWidth / 2.0, 1) << "centred";
  EXPECT_EQ(Tile(0)->data(), local_);
}

TEST_F(PanelGalleryTest, TheParticipantPanelNarrowsTheAreaAtTheNextReload) {
  SetMembers(1);
  ToGallery();
  EXPECT_EQ(Tile(0)->width(), orbui::kMeetingWindowWidth);
  Gallery()->setIsFullScreenState(false, true);
  EXPECT_EQ(Tile(0)->width(), orbui::kMeetingWindowWidth) << "not before the reload";
  Gallery()->reloadGalleryViewControllerWithCurrentPage(0);
  EXPECT_EQ(Tile(0)->width(), orbui::kMeetingWindowWidth - 300);
  // Full screen: the main screen's frame.
  Gallery()->setIsFullScreenState(true, false);
  Gallery()->reloadGalleryViewControllerWithCurrentPage(0);
  EXPECT_EQ(Tile(0)->size(), QSize(1920, 1080));
  Gallery()->setIsFullScreenState(false, false);
}

// ---------------------------------------------------------------- pages of nine

TEST_F(PanelGalleryTest, PagesOfNineTheLocalTileOnlyOnPageZeroAndEmptyTilesAtTheEnd) {
  SetMembers(20);
  const std::vector<orb::RtcStreamDataPtr> remotes = Remotes(19);
  SetPlayed(remotes);
  ToGallery();
  ASSERT_EQ(view->galleryViewTotalPage, 3);
  ASSERT_EQ(Gallery()->shownTileCount(), 9);
  EXPECT_EQ(Tile(0)->data(), local_);
  for (int k = 1; k < 9; ++k) EXPECT_EQ(Tile(k)->data(), remotes[static_cast<size_t>(k - 1)]) << k;

  // Page 1: entries 8-16 on all nine tiles.
  view->galleryRightButtonClicked();
  drain();
  ASSERT_EQ(view->galleryViewCurrentPage, 1);
  EXPECT_EQ(Gallery()->currentShowPage(), 1);
  for (int k = 0; k < 9; ++k) EXPECT_EQ(Tile(k)->data(), remotes[static_cast<size_t>(8 + k)]) << k;
  EXPECT_EQ(camera_.preview->parentWidget() == Tile(0)->videoBackgroundView && camera_.preview->isVisible(), false)
      << "the local user is not shown on a later page";

  // The last page: two entries, seven empty tiles shown without a caption.
  view->galleryRightButtonClicked();
  drain();
  ASSERT_EQ(view->galleryViewCurrentPage, 2);
  EXPECT_EQ(Gallery()->shownTileCount(), 9);
  EXPECT_EQ(Tile(0)->data(), remotes[17]);
  EXPECT_EQ(Tile(1)->data(), remotes[18]);
  for (int k = 2; k < 9; ++k) {
    EXPECT_FALSE(Tile(k)->isHidden()) << k;
    EXPECT_EQ(Tile(k)->data(), nullptr) << k;
    EXPECT_TRUE(Tile(k)->logoView->isHidden()) << k;
    EXPECT_TRUE(Tile(k)->videoLoadingView->isHidden()) << "an empty tile waits for nothing";
    EXPECT_EQ(Tile(k)->videoTile(), nullptr) << "no video left over from an earlier page";
  }

  // Back to page 0: the local user again.
  view->galleryLeftButtonClicked();
  view->galleryLeftButtonClicked();
  drain();
  EXPECT_EQ(Tile(0)->data(), local_);
}

// ---------------------------------------------------------------- forced broadcast

TEST_F(PanelGalleryTest, ForcedBroadcastTilesFollowTheForcedListWithTheLocalEntryMarked) {
  SetMembers(4);
  SetPlayed(Remotes(3));
  model->meetingDetailData()->setIsForceBroadcast(true);
  const orb::RtcStreamDataPtr forcedRemote = Remote(3, "terminal 3");
  const orb::RtcStreamDataPtr forcedLocal = Stream(kPanelGalleryLocalMcu, kPanelGalleryLocalTer, "");
  SetForced({forcedRemote});
  ToGallery();
  EXPECT_EQ(Gallery()->shownTileCount(), 1) << "a single forced entry fills the area";
  EXPECT_EQ(Tile(0)->data(), forcedRemote);
  EXPECT_EQ(Tile(0)->width(), orbui::kMeetingWindowWidth);

  // The local terminal's entry second: marked local where it stands.
  SetForced({forcedRemote, forcedLocal});
  Reload();
  ASSERT_EQ(Gallery()->shownTileCount(), 2);
  EXPECT_EQ(Tile(1)->data(), forcedLocal);
  EXPECT_EQ(Tile(1)->logoNameLabel->text(), QStringLiteral("me"));
  EXPECT_EQ(camera_.preview->parentWidget(), Tile(1)->videoBackgroundView);
  EXPECT_EQ(TileOf(forcedRemote)->parentWidget(), Tile(0)->videoBackgroundView);
}

TEST_F(PanelGalleryTest, AnEmptyForcedListCountsNoRemoteStreamAndShowsOneTile) {
  SetMembers(4);
  SetPlayed(Remotes(3));
  model->meetingDetailData()->setIsForceBroadcast(true);
  SetForced({});
  ToGallery();
  EXPECT_EQ(Gallery()->shownTileCount(), 1);
  EXPECT_EQ(VisibleTiles(), 1);
  EXPECT_EQ(Tile(0)->geometry().size(), QSize(orbui::kMeetingWindowWidth, orbui::kMeetingWindowHeight - 110));
  EXPECT_EQ(Tile(0)->data(), nullptr);
  EXPECT_TRUE(Tile(0)->logoView->isHidden());
}

TEST_F(PanelGalleryTest, MoreThanNineForcedEntriesNineTilesAndTheMarksStopAtTheNinth) {
  SetMembers(13);
  model->meetingDetailData()->setIsForceBroadcast(true);
  std::vector<orb::RtcStreamDataPtr> forced = Remotes(12);
  SetForced(forced);
  for (uint32_t ter = 2; ter <= 13; ++ter) Member(ter)->setIsMute(true);
  ToGallery();
  EXPECT_EQ(Gallery()->shownTileCount(), 9);
  for (int k = 0; k < 9; ++k) {
    EXPECT_EQ(Tile(k)->data(), forced[static_cast<size_t>(k)]) << k;
    EXPECT_EQ(Tile(k)->microphoneImageName(), QStringLiteral("麦克风-关-台标")) << k;
  }
}

// ---------------------------------------------------------------- captions

TEST_F(PanelGalleryTest, CaptionsTheMembersNameForANamelessStreamAndTheSharesOwn) {
  SetMembers(3);
  const orb::RtcStreamDataPtr nameless = Remote(3);
  const orb::RtcStreamDataPtr share = Remote(2, "terminal 2");
  share->setIsAssistant(true);
  share->videoData()->setIsAssistant(true);
  SetPlayed({nameless, share});
  ToGallery();
  ASSERT_EQ(Gallery()->shownTileCount(), 3);
  GallerySmallVideoViewController* named = Tile(1);
  EXPECT_EQ(named->logoNameLabel->text(), QStringLiteral("terminal 3")) << "from the member list";
  EXPECT_EQ(named->logoImageViewWidthConstraint.constant, 24);
  EXPECT_EQ(named->logoView->width(),
            named->logoNameLabel->fontMetrics()
                    .boundingRect(QRect(0, 0, 9999, 20), Qt::TextSingleLine, named->logoNameLabel->text())
                    .width() +
                35);
  GallerySmallVideoViewController* shared = Tile(2);
  EXPECT_EQ(shared->logoNameLabel->text(), QStringLiteral("terminal 2的共享"));
  EXPECT_EQ(shared->logoImageViewWidthConstraint.constant, 0) << "no microphone mark on a share";
  EXPECT_TRUE(shared->logoImageView->isHidden());
  EXPECT_EQ(shared->logoView->width(),
            shared->logoNameLabel->fontMetrics()
                    .boundingRect(QRect(0, 0, 9999, 20), Qt::TextSingleLine, shared->logoNameLabel->text())
                    .width() +
                10);
  // The caption is plain text, in the lower left corner of the video.
  EXPECT_EQ(named->logoNameLabel->textFormat(), Qt::PlainText);
  EXPECT_EQ(named->logoView->parentWidget(), named->videoBackgroundView);
  EXPECT_EQ(named->logoView->geometry().bottomLeft(), QPoint(0, named->height() - 1));
}

TEST_F(PanelGalleryTest, TheLocalCaptionFallsBackToTheLoginName) {
  SetMembers(1);
  auto contact = std::make_shared<orb::ContactData>();
  contact->name = std::string("李雷");
  orb::OrbModel::setLoginUserContactData(contact);
  ToGallery();
  EXPECT_EQ(Tile(0)->logoNameLabel->text(), QStringLiteral("李雷"));
  local_->setName(std::string("本地"));
  Reload();
  EXPECT_EQ(Tile(0)->logoNameLabel->text(), QStringLiteral("本地")) << "the stream's own name first";
  // Without a contact name: the login's user name.
  local_->setName(std::string());
  orb::OrbModel::setLoginUserContactData(nullptr);
  auto login = std::make_shared<orb::LoginData>();
  login->setUserName("lilei");
  const std::shared_ptr<const orb::LoginData> before = orb::OrbModel::getLoginData();
  orb::OrbModel::setLoginData(login);
  Reload();
  EXPECT_EQ(Tile(0)->logoNameLabel->text(), QStringLiteral("lilei"));
  orb::OrbModel::setLoginData(before);
}

// ---------------------------------------------------------------- microphone marks

TEST_F(PanelGalleryTest, MicrophoneMarksMutedWinsOverHeard) {
  SetMembers(4);
  std::vector<orb::RtcStreamDataPtr> remotes = Remotes(3);
  SetPlayed(remotes);
  remotes[0]->audioData()->setCanBeHeard(true);
  Member(2)->setIsMute(true);                    // heard and muted
  remotes[1]->audioData()->setCanBeHeard(true);  // speaking
  ToGallery();
  EXPECT_EQ(Tile(1)->microphoneImageName(), QStringLiteral("麦克风-关-台标"));
  EXPECT_FALSE(Tile(1)->microphoneAnimates());
  EXPECT_EQ(Tile(2)->microphoneImageName(), QStringLiteral("台标动态麦克风"));
  EXPECT_TRUE(Tile(2)->microphoneAnimates());
  EXPECT_EQ(Tile(3)->microphoneImageName(), QStringLiteral("麦克风-开-台标"));
  // The mute alone, on the main queue: the last one queued is shown.
  Tile(3)->setMeetingMemberIsMute(true);
  EXPECT_EQ(Tile(3)->microphoneImageName(), QStringLiteral("麦克风-开-台标")) << "not before the main queue runs";
  Tile(3)->setMeetingMemberIsMute(false);
  Tile(3)->setMeetingMemberIsMute(true);
  drain();
  EXPECT_EQ(Tile(3)->microphoneImageName(), QStringLiteral("麦克风-关-台标"));
  Tile(3)->setMeetingMemberIsMute(false);
  drain();
  // The speaking mark animates on the clock.
  const qint64 before = Tile(2)->logoImageView->pixmap().cacheKey();
  advance(300);
  drain();
  EXPECT_NE(Tile(2)->logoImageView->pixmap().cacheKey(), before);

  // Local: the meeting's mute, and no microphone at all.
  local_->audioData()->setCanBeHeard(true);
  Gallery()->reloadGalleryViewMicrophoneState();
  drain();
  EXPECT_EQ(Tile(0)->microphoneImageName(), QStringLiteral("台标动态麦克风"));
  model->meetingDetailData()->setIsMute(true);
  Gallery()->reloadGalleryViewMicrophoneState();
  drain();
  EXPECT_EQ(Tile(0)->microphoneImageName(), QStringLiteral("麦克风-关-台标"));
  model->meetingDetailData()->setIsMute(false);
  rtcDevices.inputs.clear();
  Gallery()->reloadGalleryViewMicrophoneState();
  drain();
  EXPECT_EQ(Tile(0)->microphoneImageName(), QStringLiteral("麦克风-关-台标")) << "no microphone device";

  // While a share is received, tile 1 is neither heard nor muted.
  model->meetingDetailData()->setIsReceivingAssistantStream(true);
  Gallery()->reloadGalleryViewMicrophoneState();
  drain();
  EXPECT_EQ(Tile(1)->microphoneImageName(), QStringLiteral("麦克风-开-台标"));
  model->meetingDetailData()->setIsReceivingAssistantStream(false);
}

// ---------------------------------------------------------------- pictures

TEST_F(PanelGalleryTest, PicturesInPlaceOfVideo) {
  SetMembers(4);
  const orb::RtcStreamDataPtr phone = Remote(2, "terminal 2");
  const orb::RtcStreamDataPtr audioOnly = Stream(kPanelGalleryRoomMcu, 3, "terminal 3", false, true);
  const orb::RtcStreamDataPtr video = Remote(4, "terminal 4");
  Member(2)->setMemberType(1);
  SetPlayed({phone, audioOnly, video});
  ToGallery();
  EXPECT_EQ(Tile(1)->noStreamImageName(), QStringLiteral("RTC电话静态图片"));
  EXPECT_EQ(Tile(1)->logoView->parentWidget(), Tile(1)->noStreamImageView) << "the caption over the picture";
  EXPECT_EQ(Tile(2)->noStreamImageName(), QStringLiteral("RTC音频静态图片"));
  EXPECT_EQ(Tile(3)->noStreamImageName(), QString());
  EXPECT_EQ(Tile(3)->logoView->parentWidget(), Tile(3)->videoBackgroundView);
  EXPECT_EQ(Tile(0)->noStreamImageName(), QString()) << "the local camera runs";

  // The local camera off: the user's own picture.
  model->meetingDetailData()->setIsStaticPicture(true);
  Gallery()->setLocalViewStaticImageState();
  EXPECT_EQ(Tile(0)->noStreamImageName(), QStringLiteral("staticPicture"));
  // Without a still picture of the user's own: the camera off, drawn.
  EXPECT_TRUE(::orbuitest::named_picture_checks::ShowsItsNamedPicture(Tile(0)->noStreamImageView));
  model->meetingDetailData()->setIsStaticPicture(false);
  Gallery()->setLocalViewStaticImageState();
  EXPECT_EQ(Tile(0)->noStreamImageName(), QString());

  // 64 kbit/s: the audio picture on every tile but the phone's.
  Gallery()->getCurrentMeetingIs64BitRate(true);
  Reload();
  EXPECT_EQ(Tile(0)->noStreamImageName(), QStringLiteral("RTC音频静态图片"));
  EXPECT_EQ(Tile(1)->noStreamImageName(), QStringLiteral("RTC电话静态图片"));
  EXPECT_EQ(Tile(3)->noStreamImageName(), QStringLiteral("RTC音频静态图片"));
  Gallery()->getCurrentMeetingIs64BitRate(false);
  Reload();
  EXPECT_EQ(Tile(3)->noStreamImageName(), QString());
}

// ---------------------------------------------------------------- the video

TEST_F(PanelGalleryTest, TheLoadingOverlayShowsUntilTheRemoteVideosFirstFrame) {
  SetMembers(2);
  const orb::RtcStreamDataPtr remote = Remote(2, "terminal 2");
  SetPlayed({remote});
  ToGallery();
  GallerySmallVideoViewController* tile = Tile(1);
  ASSERT_EQ(tile->videoTile(), TileOf(remote));
  EXPECT_FALSE(tile->videoLoadingView->isHidden()) << "no frame yet";
  EXPECT_TRUE(Tile(0)->videoLoadingView->isHidden()) << "never over the local tile";
  ASSERT_TRUE(ShowFrames(TileOf(remote), "peer-2", 1));
  EXPECT_TRUE(waitFor([&] { return tile->videoLoadingView->isHidden(); }));
  // A reload once frames come shows no overlay again.
  remote->videoData()->setHasFrame(true);
  Reload();
  EXPECT_TRUE(tile->videoLoadingView->isHidden());
}

// The bridge sees a remote video's frames stop (the peer's media ended):
// its tile shows the waiting look over the last picture and the speaker
// line stops naming it; frames again take both back.
TEST_F(PanelGalleryTest, AVideoWhoseFramesStopShowsTheWaitingLookAndLeavesTheSpeakerLine) {
  SetMembers(2);
  const orb::RtcStreamDataPtr remote = Remote(2, "terminal 2");
  auto track = std::make_shared<mtrtcmphost::RtcTrack>();
  track->trackId = "peer-2-video";
  track->streamId = "remote-video-2";
  remote->videoData()->setVideoTrack(track);
  remote->videoData()->setHasFrame(true);  // as the model takes a track the bridge gives
  SetPlayed({remote});
  ToGallery();
  {
    // The streams the bridge plays now (the tile's).
    std::lock_guard<std::mutex> guard(model->meetingMemberCondition_);
    model->setRtcPlayStreamsArray_ = {remote};
  }
  GallerySmallVideoViewController* tile = Tile(1);
  ASSERT_EQ(tile->videoTile(), TileOf(remote));
  ASSERT_TRUE(ShowFrames(TileOf(remote), "peer-2", 1));
  ASSERT_TRUE(waitFor([&] { return tile->videoLoadingView->isHidden(); }));
  view->updateSpeakerLabelName();
  ASSERT_TRUE(waitFor([&] { return view->speakerLabel->text() == QStringLiteral("当前发言: terminal 2"); }))
      << view->speakerLabel->text().toStdString();

  mtrtcmphost::RtcHelper& helper = mtrtcmphost::RtcHelper::sharedInstance();
  model->videoTrackHasFrame(helper, {{"peer-2-video", false}}, false);
  EXPECT_TRUE(waitFor([&] { return !tile->videoLoadingView->isHidden(); })) << "the frozen picture has no mark";
  EXPECT_TRUE(waitFor([&] { return view->speakerLabel->text() == QStringLiteral("当前发言: "); }))
      << view->speakerLabel->text().toStdString();
  EXPECT_TRUE(Tile(0)->videoLoadingView->isHidden()) << "never over the local tile";
  // The gallery drawn again (a member's change) keeps the mark.
  Reload();
  EXPECT_FALSE(tile->videoLoadingView->isHidden()) << "a reload took the mark off the frozen picture";
  {
    // The reload played the page again: the bridge plays the tile's stream.
    std::lock_guard<std::mutex> guard(model->meetingMemberCondition_);
    model->setRtcPlayStreamsArray_ = {remote};
  }

  model->videoTrackHasFrame(helper, {{"peer-2-video", true}}, false);
  EXPECT_TRUE(waitFor([&] { return tile->videoLoadingView->isHidden(); }));
  EXPECT_TRUE(waitFor([&] { return view->speakerLabel->text() == QStringLiteral("当前发言: terminal 2"); }))
      << view->speakerLabel->text().toStdString();
}

// The speaker layout: the bridge sees the frames of the video in the big
// view and of one in the small-video list stop; both show the waiting look
// over their last pictures (also after the window draws them again), and
// both lose it when frames come back: the model says so, or the next frame
// reaches the tile.
TEST_F(PanelGalleryTest, InTheSpeakerLayoutStoppedVideosShowTheWaitingLookInTheBigAndTheSmallVideo) {
  SetMembers(3);
  std::vector<orb::RtcStreamDataPtr> remotes = Remotes(2);
  for (const orb::RtcStreamDataPtr& remote : remotes) {
    auto track = std::make_shared<mtrtcmphost::RtcTrack>();
    track->trackId = "peer-" + std::to_string(remote->terminalId()) + "-video";
    track->streamId = "remote-video-" + std::to_string(remote->terminalId());
    remote->videoData()->setVideoTrack(track);
    remote->videoData()->setHasFrame(true);
  }
  SetPlayed(remotes);
  // The streams the bridge plays (after the window asked for the page).
  const auto bridgePlays = [&] {
    std::lock_guard<std::mutex> guard(model->meetingMemberCondition_);
    model->setRtcPlayStreamsArray_ = remotes;
  };
  ASSERT_TRUE(model->meetingDetailData()->isSpeakerViewStyle());
  Reload();
  bridgePlays();
  const orb::RtcStreamDataPtr& big = remotes[0];
  const orb::RtcStreamDataPtr& small = remotes[1];
  ASSERT_EQ(view->bigVideoViewData, big);
  ASSERT_NE(view->smallVideoListViewController, nullptr);
  orbui::SmallVideoListViewController* list = view->smallVideoListViewController;
  const auto rowOf = [&](const orb::RtcStreamDataPtr& stream) -> orbui::SmallVideoTableCell* {
    for (int64_t r = 0; r < list->shownRowCount(); ++r) {
      orbui::SmallVideoTableCell* row = list->existingRow(r);
      if (row != nullptr && row->videoTile() == TileOf(stream)) return row;
    }
    return nullptr;
  };
  orbui::SmallVideoTableCell* row = rowOf(small);
  ASSERT_NE(row, nullptr) << "terminal 3 has no row of the small-video list";
  ASSERT_TRUE(ShowFrames(TileOf(big), "peer-2", 1));
  ASSERT_TRUE(ShowFrames(TileOf(small), "peer-3", 1));
  drain();
  ASSERT_TRUE(view->videoLoadingView->isHidden());
  ASSERT_TRUE(row->videoLoadingView->isHidden());

  mtrtcmphost::RtcHelper& helper = mtrtcmphost::RtcHelper::sharedInstance();
  model->videoTrackHasFrame(helper, {{"peer-2-video", false}, {"peer-3-video", false}}, false);
  EXPECT_TRUE(waitFor([&] { return !view->videoLoadingView->isHidden(); })) << "the big video's frozen picture";
  EXPECT_TRUE(waitFor([&] { return !row->videoLoadingView->isHidden(); })) << "the small video's frozen picture";
  // Drawn again (the window reloads its videos on many changes).
  Reload();
  bridgePlays();
  row = rowOf(small);
  ASSERT_NE(row, nullptr);
  EXPECT_FALSE(view->videoLoadingView->isHidden()) << "a reload took the mark off the big video";
  EXPECT_FALSE(row->videoLoadingView->isHidden()) << "a reload took the mark off the small video";
  EXPECT_TRUE(list->existingRow(0)->videoLoadingView->isHidden()) << "never over the own row";

  // Frames again: the small video's next frame takes its mark, the model's
  // word the big one's.
  ASSERT_TRUE(ShowFrames(TileOf(small), "peer-3", 2));
  EXPECT_TRUE(waitFor([&] { return row->videoLoadingView->isHidden(); }));
  EXPECT_FALSE(view->videoLoadingView->isHidden()) << "no frame of the big video came yet";
  model->videoTrackHasFrame(helper, {{"peer-2-video", true}, {"peer-3-video", true}}, false);
  EXPECT_TRUE(waitFor([&] { return view->videoLoadingView->isHidden(); }));
  EXPECT_TRUE(row->videoLoadingView->isHidden());

  // Stopped once more, the big video's next frame takes its mark too.
  model->videoTrackHasFrame(helper, {{"peer-2-video", false}}, false);
  ASSERT_TRUE(waitFor([&] { return !view->videoLoadingView->isHidden(); }));
  ASSERT_TRUE(ShowFrames(TileOf(big), "peer-2", 2));
  EXPECT_TRUE(waitFor([&] { return view->videoLoadingView->isHidden(); }));
}

TEST_F(PanelGalleryTest, TheVideoIsFittedIntoItsTileKeepingItsRatio) {
  GallerySmallVideoViewController tile;
  tile.setFrame(QRect(0, 0, 320, 180));
  const orb::RtcStreamDataPtr camera = Stream(kPanelGalleryRoomMcu, 2, "terminal 2", true, true, {640, 480});
  tile.setEaglVideoView(camera, false, false, false, QSize(320, 180));
  ASSERT_EQ(tile.videoTile(), TileOf(camera));
  EXPECT_EQ(TileOf(camera)->geometry(), QRect(40, 0, 240, 180));
  EXPECT_EQ(tile.logoView->parentWidget(), tile.videoBackgroundView);

  // A zero height falls back to the stream's own size.
  const orb::RtcStreamDataPtr flat = Stream(kPanelGalleryRoomMcu, 3, "terminal 3", true, true, {1280, 720});
  flat->videoData()->setVideoSize({640, 0});
  tile.setEaglVideoView(flat, false, false, false, QSize(320, 180));
  EXPECT_EQ(TileOf(flat)->geometry(), QRect(0, 0, 320, 180));
  EXPECT_EQ(tile.videoTile(), TileOf(flat)) << "the earlier stream's video left the tile";
  EXPECT_EQ(TileOf(camera)->parentWidget(), nullptr);

  // A video view that already fills the holder keeps its frame.
  TileOf(camera)->setParent(tile.videoBackgroundView);
  TileOf(camera)->setGeometry(tile.videoBackgroundView->rect());
  tile.setEaglVideoView(camera, false, false, false, QSize(320, 180));
  EXPECT_EQ(TileOf(camera)->geometry(), QRect(0, 0, 320, 180));

  // A nil stream: no video, the caption back at the origin of the holder.
  tile.showStaticImageByIsAudio(true, false);
  ASSERT_EQ(tile.logoView->parentWidget(), tile.noStreamImageView);
  TileOf(flat)->setParent(tile.videoBackgroundView);  // two videos left in the holder
  tile.setEaglVideoView(nullptr, false, false, false, QSize(320, 180));
  EXPECT_EQ(tile.videoTile(), nullptr);
  EXPECT_EQ(TileOf(camera)->parentWidget(), nullptr);
  EXPECT_EQ(TileOf(flat)->parentWidget(), nullptr);
  EXPECT_EQ(tile.logoView->parentWidget(), tile.videoBackgroundView);
  EXPECT_EQ(tile.logoView->x(), 0);
}

TEST_F(PanelGalleryTest, TheLocalTileStartsTheCameraOnlyInAMeeting) {
  GallerySmallVideoViewController tile;
  tile.setFrame(QRect(0, 0, 320, 180));
  camera_.running = false;
  orb::OrbModel::setIsInMeeting(false);
  tile.setEaglVideoView(local_, true, false, false, QSize(320, 180));
  EXPECT_EQ(camera_.starts, 0);
  EXPECT_EQ(camera_.preview->parentWidget(), tile.videoBackgroundView) << "attached either way";
  EXPECT_EQ(camera_.preview->geometry(), QRect(0, 0, 320, 180));
  orb::OrbModel::setIsInMeeting(true);
  tile.setEaglVideoView(local_, true, false, false, QSize(320, 180));
  EXPECT_EQ(camera_.starts, 1);
  camera_.running = true;
  tile.setEaglVideoView(local_, true, false, false, QSize(320, 180));
  EXPECT_EQ(camera_.starts, 1);
  // The static picture takes the stream path: the preview goes.
  tile.setEaglVideoView(local_, true, true, false, QSize(320, 180));
  EXPECT_NE(camera_.preview->parentWidget(), tile.videoBackgroundView);
  camera_.preview->setParent(nullptr);
}

TEST_F(PanelGalleryTest, TilesPaintTheirRingsFramesOncePerNewFrame) {
  SetMembers(3);
  const std::vector<orb::RtcStreamDataPtr> remotes = Remotes(2);
  SetPlayed(remotes);
  ToGallery();
  const videotest::Quadrants second{QColor(255, 255, 0), QColor(0, 255, 255), QColor(255, 0, 255), QColor(0, 0, 0)};
  ASSERT_TRUE(ShowFrames(TileOf(remotes[0]), "peer-2", 1));
  ASSERT_TRUE(ShowFrames(TileOf(remotes[1]), "peer-3", 1, second));
  const QImage shot = grabWidget(Gallery());
  for (int k = 1; k <= 2; ++k) {
    orbui::VideoTile* video = Tile(k)->videoTile();
    ASSERT_NE(video, nullptr);
    const QRect picture =
        orbui::VideoTile::fittedRect(QSize(1280, 720), video->size()).translated(video->mapTo(Gallery(), QPoint(0, 0)));
    EXPECT_TRUE(videotest::HasQuadrants(shot, picture, k == 1 ? videotest::Quadrants{} : second)) << k;
  }
  // Each new frame is painted once: the doorbell moves one tile's counter.
  orbui::VideoTile* first = TileOf(remotes[0]);
  const uint64_t painted = first->paintedFrames();
  const uint64_t otherPainted = TileOf(remotes[1])->paintedFrames();
  for (uint64_t counter = 2; counter <= 4; ++counter) ASSERT_TRUE(ShowFrames(first, "peer-2", counter));
  EXPECT_EQ(first->paintedFrames(), painted + 3);
  EXPECT_EQ(TileOf(remotes[1])->paintedFrames(), otherPainted);
  // A doorbell without a new frame paints nothing.
  const uint64_t repaints = first->doorbellRepaints();
  bridge_.ringDoorbell();
  ASSERT_TRUE(waitFor([&] { return !bridge_.doorbellPending(); }));
  drain();
  EXPECT_EQ(first->doorbellRepaints(), repaints);
  EXPECT_EQ(first->paintedFrames(), painted + 3);
}

// ---------------------------------------------------------------- golden pictures

class PanelGalleryGoldenTest : public PanelGalleryTest {
 protected:
  // n remote peers with frames and marks; the local tile's camera with its
  // own colours.
  void ShowGallery(int remotes) {
    SetMembers(remotes + 1);
    const std::vector<orb::RtcStreamDataPtr> streams = Remotes(remotes);
    SetPlayed(streams);
    if (remotes >= 1) Member(2)->setIsMute(true);
    if (remotes >= 2) streams[1]->audioData()->setCanBeHeard(true);
    if (remotes >= 3) Member(4)->setMemberType(1);  // a phone
    auto contact = std::make_shared<orb::ContactData>();
    contact->name = std::string("我的终端");
    orb::OrbModel::setLoginUserContactData(contact);
    ToGallery();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(ShowFrames(
        camera_.preview.get(), "local-camera", 1,
        videotest::Quadrants{QColor(240, 160, 40), QColor(40, 160, 240), QColor(90, 200, 90), QColor(200, 90, 200)}));
    for (int i = 0; i < remotes; ++i) {
      if (i == 2) continue;  // the phone shows its picture
      ASSERT_TRUE(ShowFrames(TileOf(streams[static_cast<size_t>(i)]), "peer-" + std::to_string(i + 2), 1));
    }
    drain();
  }
};

TEST_F(PanelGalleryGoldenTest, GoldenThreeTiles) {
  ShowGallery(2);
  if (HasFatalFailure()) return;
  ASSERT_EQ(Gallery()->shownTileCount(), 3);
  expectMatchesGolden(grabWidget(Gallery()), "gallery_3");
}

TEST_F(PanelGalleryGoldenTest, GoldenFiveTiles) {
  ShowGallery(4);
  if (HasFatalFailure()) return;
  ASSERT_EQ(Gallery()->shownTileCount(), 5);
  expectMatchesGolden(grabWidget(Gallery()), "gallery_5");
}

TEST_F(PanelGalleryGoldenTest, GoldenNineTiles) {
  ShowGallery(8);
  if (HasFatalFailure()) return;
  ASSERT_EQ(Gallery()->shownTileCount(), 9);
  expectMatchesGolden(grabWidget(Gallery()), "gallery_9");
}

}  // namespace
}  // namespace orbuitest
