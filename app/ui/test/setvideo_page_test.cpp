// The video settings page over a stand-in of the media bridge's devices (the
// calls recorded in order) and the real frame channel (video_ring_fixture):
// the camera list and its two looks, the preview of the chosen camera, the
// choice of another, the 1-s device watch on the manual clock, mirroring
// (stored, and shown on the preview and on a meeting's local preview) and the
// page's emptying.

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "gui_fixture.h"
#include "orb/configfile.h"
#include "rtcdevices_double.h"
#include "settings/videosettingviewcontroller.h"
#include "video/videotile.h"
#include "video_ring_fixture.h"

namespace setvideopagetest {

using orbui::VideoSettingViewController;

// The text is UTF-8, so comparisons go through QString::fromUtf8().
constexpr const char* kSetVideoNoDevice = "未检测到设备";

// The devices' stand-in with the settings camera: it runs while started,
// its preview's handle is there while it runs.
class SetVideoDevices : public orbuitest::RtcDevicesDouble {
 public:
  bool startFails = false;
  bool running = false;
  // One track for the whole life of the object. Tests compare it by pointer with the preview's
  // track to see that the page shows this camera.
  mtrtcmphost::RtcTrackPtr track = videotest::RingBridge::videoTrack("setting-camera-preview");

  // The call is recorded even when the start fails, so a test sees the attempt as well as the
  // result. With an empty camera list the start fails too.
  bool startSettingCameraCapturerDevice() override {
    calls.push_back("startSettingCameraCapturerDevice");
    running = !startFails && !cameras.empty();
    return running;
  }
  // A stop is recorded even when nothing runs, which is how a needless second stop would show up
  // in a test.
  void stopSettingCameraCapturerDevice() override {
    calls.push_back("stopSettingCameraCapturerDevice");
    running = false;
  }
  // The two queries record nothing, so the page may ask as often as it likes without disturbing
  // the expected call lists.
  bool isSettingCameraCapturerRunning() override { return running; }
  mtrtcmphost::RtcTrackPtr settingCameraCapturerPreviewTrack() override { return running ? track : nullptr; }
};

// The fixture lends the shared page to a host window and a frame source that live for one test
// only. Tests set up devices_, fill the page with initVideoSettingViewController(), then act
// through the widgets or the manual clock and compare what NewCalls() returns. The page outlives
// the fixture, so TearDown has to cut its ties to both.
class SetVideoPageTest : public orbuitest::PlainGuiTest {
 protected:
  void SetUp() override {
    orbuitest::PlainGuiTest::SetUp();
    if (HasFatalFailure()) return;
    // Positions in this list are the camera numbers the bridge calls use, so 0 and 1 are the valid
    // ones unless a test replaces the list.
    devices_.cameras = {{"cam0", "Front Camera"}, {"cam1", "Back Camera"}};
    host_ = std::make_unique<QWidget>();
    host_->resize(560, 440);
    // The shared page (the settings window holds it too), emptied and put
    // into this test's host; given back at the end.
    page_ = orbui::OrbViewController::shareInstance<VideoSettingViewController>();
    page_->clearViewController();
    page_->setPreviewFrameSource(bridge_.source());
    page_->setParent(host_.get());
    page_->move(0, 0);
    // setParent() hides a widget, so the page needs its own show() besides the host's.
    page_->show();
    host_->show();
    drain();
  }

  void TearDown() override {
    // The pointer is still null when SetUp stopped early.
    if (page_ != nullptr) {
      // The page is emptied while its frame source is still set, and only then is the source taken
      // away.
      page_->clearViewController();
      page_->setPreviewFrameSource(nullptr);
      page_->hide();
      // This must come before host_.reset(): a QWidget deletes its children, and the shared page
      // would go with the host.
      page_->setParent(nullptr);
    }
    host_.reset();
    drain();
    orbuitest::PlainGuiTest::TearDown();
  }

  // The widgets are found by object name, and findChild() returns null for an unknown one, so
  // renaming a control in the page breaks these helpers.
  QComboBox* PopUp() { return page_->findChild<QComboBox*>("cameraPopUpButton"); }
  QLabel* NoCamera() { return page_->findChild<QLabel*>("noCameraDeviceImageView"); }
  QPushButton* Mirror() { return page_->findChild<QPushButton*>("mirrorButton"); }
  QStringList Items() {
    QStringList items;
    for (int i = 0; i < PopUp()->count(); ++i) items << PopUp()->itemText(i);
    return items;
  }
  // The calls made since the last look.
  std::vector<std::string> NewCalls() {
    // seen_ is the position of the first call not yet returned. With three calls recorded and
    // seen_ at 1, the last two come back and seen_ becomes 3. A test that only wants to skip what
    // happened so far calls this and drops the result.
    std::vector<std::string> made(devices_.calls.begin() + static_cast<long>(seen_), devices_.calls.end());
    seen_ = devices_.calls.size();
    return made;
  }
  void Choose(int index) {
    PopUp()->setCurrentIndex(index);
    // Qt emits activated() only for a user's choice, not for setCurrentIndex(), so it is sent by
    // hand. This also lets a test choose the current item again.
    Q_EMIT PopUp()->activated(index);
    drain();
  }
  // A frame of the quadrants in the preview's ring, shown.
  void ShowFrame(uint64_t counter) {
    // The steps depend on each other: the bridge must serve before the reader goes live, and the
    // ring is written only after that. A failed ASSERT leaves only this helper, so callers wrap it
    // in ASSERT_NO_FATAL_FAILURE.
    orbui::VideoTile* tile = page_->previewLayer();
    ASSERT_NE(tile, nullptr);
    ASSERT_TRUE(tile->reader());
    ASSERT_TRUE(bridge_.serve());
    ASSERT_TRUE(waitFor([&] { return tile->reader()->live(); }));
    // The frame gets the size of the area, so nothing is cut off and all four quadrants can be
    // looked for over the whole area.
    const QSize area = page_->videoView()->size();
    ASSERT_TRUE(bridge_.writeQuadrants(tile->reader()->ring(), counter, {}, 0, 0, area.width(), area.height()));
    // Each poll repaints the tile first and then compares the counter, so the wait does not depend
    // on a paint event arriving.
    ASSERT_TRUE(waitFor([&] { return tile->repaint(), tile->shownCounter() == counter; }));
  }
  // The preview area as the page paints it.
  QImage AreaShot() {
    // The whole page is grabbed and then cut, so mirroring done while drawing is in the picture.
    // The cut counts image pixels in the page's coordinates, so it needs the area to be a direct
    // child of the page and a scale of 1.
    const QImage shot = page_->grab().toImage();
    return shot.copy(page_->videoView()->geometry());
  }
  // Left and right change places while top and bottom stay, as in a mirror.
  static videotest::Quadrants Flipped() {
    videotest::Quadrants plain;
    videotest::Quadrants flipped;
    flipped.topLeft = plain.topRight;
    flipped.topRight = plain.topLeft;
    flipped.bottomLeft = plain.bottomRight;
    flipped.bottomRight = plain.bottomLeft;
    return flipped;
  }
  // A missing key gives nullopt and stays distinct from a stored false; the mirroring test checks
  // for both.
  static std::optional<bool> StoredMirror() {
    const std::optional<orb::PlistValue> v =
        orb::ConfigFileController::getSystemSettingPathValueWithKey("videoIsMirrored");
    if (!v) return std::nullopt;
    return v->boolValue();
  }

  SetVideoDevices devices_;
  videotest::RingBridge bridge_;
  std::unique_ptr<QWidget> host_;
  // Not owned by the fixture: this is the shared instance, and host_ is its parent only during the
  // test.
  VideoSettingViewController* page_ = nullptr;
  size_t seen_ = 0;
};

// ---- the list and the preview

TEST_F(SetVideoPageTest, NoCameraListsThePlaceholderDisabledAndAPluggedCameraIsPreviewedWithinASecond) {
  devices_.cameras.clear();
  page_->initVideoSettingViewController();
  drain();
  EXPECT_EQ(Items(), QStringList{QString::fromUtf8(kSetVideoNoDevice)});
  EXPECT_EQ(page_->devicesArray(), QStringList{QString::fromUtf8(kSetVideoNoDevice)});
  EXPECT_FALSE(PopUp()->isEnabled());
  EXPECT_TRUE(NoCamera()->isVisible());
  EXPECT_EQ(page_->findChild<QLabel*>("arrowImageView")->property("imageName").toString(),
            QStringLiteral("下拉小三角白底-disabled"));
  EXPECT_EQ(page_->previewLayer(), nullptr);
  EXPECT_TRUE(page_->isInitVideoSetting());
  // The watch has to run even with an empty list, since it is what notices the camera plugged in
  // below.
  EXPECT_TRUE(page_->isDeviceWatchRunning());
  EXPECT_EQ(devices_.countOf("startSettingCameraCapturerDevice"), 0);

  devices_.cameras = {{"cam0", "USB Camera"}};
  // 999 ms and then 1 ms bring the manual clock to exactly 1000, which pins the tick to the full
  // second.
  advance(999);
  EXPECT_FALSE(PopUp()->isEnabled()) << "not before the watch's second";
  advance(1);
  EXPECT_EQ(Items(), QStringList{QStringLiteral("USB Camera")});
  EXPECT_TRUE(PopUp()->isEnabled());
  EXPECT_FALSE(NoCamera()->isVisible());
  EXPECT_EQ(page_->findChild<QLabel*>("arrowImageView")->property("imageName").toString(),
            QStringLiteral("下拉小三角-normal"));
  EXPECT_EQ(devices_.countOf("startSettingCameraCapturerDevice"), 1);
  ASSERT_NE(page_->previewLayer(), nullptr);
  EXPECT_EQ(page_->previewLayer()->track(), devices_.track);
  EXPECT_EQ(page_->selectedItemIndex(), 0);
  ASSERT_NO_FATAL_FAILURE(ShowFrame(1));
  EXPECT_TRUE(videotest::HasQuadrants(AreaShot(), QRect(QPoint(), page_->videoView()->size())));
}

TEST_F(SetVideoPageTest, TheStoredCameraIsPreviewedAndOneOutsideTheListMakesThePageChooseCameraZero) {
  struct Case {
    int16_t stored;
    std::vector<std::string> calls;
    int selected;
  };
  // With two cameras, 0 and 1 are in the list and need only the preview's start. 2 and -1 lie just
  // outside it at either end, so the page first sets camera 0 and restarts the capture, then
  // starts the preview.
  const Case cases[] = {
      {0, {"startSettingCameraCapturerDevice"}, 0},
      {1, {"startSettingCameraCapturerDevice"}, 1},
      {2, {"setCameraCapturerDevice 0", "restartCameraCapturerDevice", "startSettingCameraCapturerDevice"}, 0},
      {-1, {"setCameraCapturerDevice 0", "restartCameraCapturerDevice", "startSettingCameraCapturerDevice"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    // A filled page ignores another filling, as the end of this loop checks, so each case has to
    // empty it first.
    page_->clearViewController();
    drain();
    (void)NewCalls();
    devices_.cameraIndex = c.stored;
    page_->initVideoSettingViewController();
    drain();
    EXPECT_EQ(NewCalls(), c.calls);
    EXPECT_EQ(page_->selectedItemIndex(), c.selected);
    EXPECT_EQ(PopUp()->currentIndex(), c.selected);
    EXPECT_EQ(Items(), (QStringList{QStringLiteral("Front Camera"), QStringLiteral("Back Camera")}));
    EXPECT_TRUE(PopUp()->isEnabled());
    EXPECT_NE(page_->previewLayer(), nullptr);
    // Filled: a second filling does nothing.
    page_->initVideoSettingViewController();
    EXPECT_TRUE(NewCalls().empty());
  }
}

TEST_F(SetVideoPageTest, ACameraWithoutANameIsNotListedAndAPageInNoWindowShowsNoPreview) {
  // The bridge's camera 0 has no name: the list's first item is its camera
  // 1, which the page chooses since the bridge's is not listed.
  devices_.cameras = {{"cam0", ""}, {"cam1", "Back Camera"}, {"cam2", "USB Camera"}};
  devices_.cameraIndex = 0;
  page_->initVideoSettingViewController();
  drain();
  EXPECT_EQ(Items(), (QStringList{QStringLiteral("Back Camera"), QStringLiteral("USB Camera")}));
  // The number passed on is the bridge's, not the list's: item 0 stands for camera 1 and item 1
  // for camera 2.
  EXPECT_EQ(devices_.countOf("setCameraCapturerDevice 1"), 1);
  EXPECT_EQ(page_->selectedItemIndex(), 0);
  Choose(1);
  EXPECT_EQ(devices_.cameraIndex, 2) << "the item's own camera";
  page_->clearViewController();
  // The bridge's camera 2 is the list's item 1.
  page_->initVideoSettingViewController();
  drain();
  EXPECT_EQ(page_->selectedItemIndex(), 1);
  page_->clearViewController();
  drain();

  page_->setParent(nullptr);
  (void)NewCalls();
  // The page now has no parent and is hidden, so the preview is refused before a device is
  // touched.
  EXPECT_FALSE(page_->showCameraPreview(0, true));
  EXPECT_TRUE(NewCalls().empty()) << "nothing asked of the bridge";
  page_->setParent(host_.get());
}

TEST_F(SetVideoPageTest, ThePreviewFillsTheAreaWithTheCamerasAspectKept) {
  page_->initVideoSettingViewController();
  drain();
  orbui::VideoTile* tile = page_->previewLayer();
  ASSERT_NE(tile, nullptr);
  const QSize area = page_->videoView()->size();
  // Without a frame there is no aspect to keep yet.
  EXPECT_EQ(tile->geometry(), QRect(QPoint(), area)) << "the area before any frame";
  ASSERT_TRUE(bridge_.serve());
  ASSERT_TRUE(waitFor([&] { return tile->reader()->live(); }));
  // A 4:3 camera in the 16:9 area: as wide as the area, cut above and below.
  ASSERT_TRUE(bridge_.writeQuadrants(tile->reader()->ring(), 1, {}, 0, 0, 640, 480));
  ASSERT_TRUE(waitFor([&] { return tile->repaint(), tile->shownCounter() == 1; }));
  // For an area of 480 by 270 the tile would be 360 high and start at (270 - 360) / 2 = -45,
  // losing 45 pixels at the top and 45 at the bottom.
  const int height = area.width() * 3 / 4;
  EXPECT_EQ(tile->geometry(), QRect(0, (area.height() - height) / 2, area.width(), height));
}

// ---- choosing a camera

TEST_F(SetVideoPageTest, AChoiceChangesTheBridgesCameraAndRestartsItsCapture) {
  page_->initVideoSettingViewController();
  drain();
  ASSERT_EQ(page_->selectedItemIndex(), 0);
  (void)NewCalls();

  Choose(1);
  // The settings camera already runs, so a change needs neither a stop nor another start of it.
  EXPECT_EQ(NewCalls(), (std::vector<std::string>{"setCameraCapturerDevice 1", "restartCameraCapturerDevice"}));
  EXPECT_EQ(devices_.cameraIndex, 1);
  EXPECT_EQ(page_->selectedItemIndex(), 1);
  ASSERT_NE(page_->previewLayer(), nullptr);
  EXPECT_EQ(page_->previewLayer()->track(), devices_.track);

  // The camera already previewed: nothing.
  Choose(1);
  EXPECT_TRUE(NewCalls().empty());

  // Refused: the old index kept, the area left empty.
  devices_.changeSucceeds = false;
  Choose(0);
  // After a refused change no restart follows.
  EXPECT_EQ(NewCalls(), std::vector<std::string>{"setCameraCapturerDevice 0"});
  EXPECT_EQ(devices_.cameraIndex, 1);
  EXPECT_EQ(page_->selectedItemIndex(), 1);
  // From here the pop-up and selectedItemIndex() disagree: one shows the item picked, the other
  // the camera still in use.
  EXPECT_EQ(PopUp()->currentIndex(), 0) << "the pop-up keeps the new item";
  EXPECT_EQ(page_->previewLayer(), nullptr);
}

// ---- the device watch

TEST_F(SetVideoPageTest, TheWatchEmptiesThePageWhenTheLastCameraGoesAndFillsItWhenOneComesBack) {
  page_->initVideoSettingViewController();
  drain();
  ASSERT_TRUE(devices_.running);
  (void)NewCalls();

  // Cameras still there: the watch's filling does nothing.
  advance(3000);
  EXPECT_TRUE(NewCalls().empty());

  devices_.cameras.clear();
  advance(1000);
  EXPECT_EQ(NewCalls(), std::vector<std::string>{"stopSettingCameraCapturerDevice"});
  EXPECT_FALSE(devices_.running);
  EXPECT_EQ(Items(), QStringList{QString::fromUtf8(kSetVideoNoDevice)});
  EXPECT_FALSE(PopUp()->isEnabled());
  EXPECT_TRUE(NoCamera()->isVisible());
  // Being marked as not filled is what lets a later tick fill the page again. It differs from a
  // page filled by hand without a camera, which counts as filled.
  EXPECT_FALSE(page_->isInitVideoSetting());
  EXPECT_TRUE(page_->isDeviceWatchRunning()) << "the watch keeps running";
  advance(2000);
  EXPECT_TRUE(NewCalls().empty()) << "an emptied page stops nothing more";

  devices_.cameras = {{"cam1", "Back Camera"}};
  // Number 0 fits the new list of one, so the page starts the preview without choosing a camera
  // first.
  devices_.cameraIndex = 0;
  advance(1000);
  EXPECT_EQ(NewCalls(), std::vector<std::string>{"startSettingCameraCapturerDevice"});
  EXPECT_TRUE(page_->isInitVideoSetting());
  EXPECT_EQ(Items(), QStringList{QStringLiteral("Back Camera")});
  EXPECT_NE(page_->previewLayer(), nullptr);
}

// ---- mirroring

TEST_F(SetVideoPageTest, MirroringIsStoredAndTurnsThePreviewAroundExactlyWhileItIsOn) {
  page_->initVideoSettingViewController();
  drain();
  ASSERT_NO_FATAL_FAILURE(ShowFrame(1));
  const QRect area(QPoint(), page_->videoView()->size());
  // No settings file yet: a missing key reads as NO, the picture as the
  // camera took it.
  EXPECT_FALSE(StoredMirror().has_value());
  EXPECT_FALSE(page_->isMirrored());
  EXPECT_EQ(Mirror()->property("imageName").toString(), QStringLiteral("勾选框_未勾选"));
  EXPECT_FALSE(VideoSettingViewController::isViewMirrored(page_->videoView()));
  EXPECT_TRUE(videotest::HasQuadrants(AreaShot(), area));

  ASSERT_TRUE(click("mirrorButton"));
  EXPECT_EQ(StoredMirror(), std::optional<bool>(true));
  EXPECT_TRUE(page_->isMirrored());
  EXPECT_EQ(Mirror()->property("imageName").toString(), QStringLiteral("勾选框_已勾选"));
  EXPECT_TRUE(VideoSettingViewController::isViewMirrored(page_->videoView()));
  // The frame itself is unchanged and only its drawing is turned, so the same picture is now
  // expected with its sides swapped.
  EXPECT_TRUE(videotest::HasQuadrants(AreaShot(), area, Flipped()));

  ASSERT_TRUE(click("mirrorButton"));
  // Switching off stores false; it does not remove the key.
  EXPECT_EQ(StoredMirror(), std::optional<bool>(false));
  EXPECT_EQ(Mirror()->property("imageName").toString(), QStringLiteral("勾选框_未勾选"));
  EXPECT_TRUE(videotest::HasQuadrants(AreaShot(), area));

  // The page shown again takes the stored value.
  ASSERT_TRUE(click("mirrorButton"));
  ASSERT_EQ(StoredMirror(), std::optional<bool>(true));
  page_->clearViewController();
  // Emptying resets the page's own flag but not the stored value, which the next showing reads
  // back.
  EXPECT_FALSE(page_->isMirrored());
  host_->hide();
  host_->show();
  drain();
  EXPECT_TRUE(page_->isMirrored());
  EXPECT_TRUE(VideoSettingViewController::isViewMirrored(page_->videoView()));
}

TEST_F(SetVideoPageTest, TogglingWhileAMeetingsLocalPreviewIsOnScreenTurnsThatPreviewToo) {
  // The cell is never shown. What sets the two tiles apart is that this one has a parent, as both
  // carry the same object name. The cell also deletes its tile at the end of the test.
  QWidget cell;
  auto* meeting = new orbui::VideoTile(bridge_.source(), &cell);
  meeting->setObjectName(QStringLiteral("cameraCapturerPreviewLayer"));
  const std::vector<orbui::VideoTile*> previews = VideoSettingViewController::meetingCameraPreviews();
  ASSERT_NE(std::find(previews.begin(), previews.end(), meeting), previews.end());
  // One that is on no screen is left as it is.
  orbui::VideoTile unshown(bridge_.source());
  unshown.setObjectName(QStringLiteral("cameraCapturerPreviewLayer"));

  page_->initVideoSettingViewController();
  drain();
  ASSERT_TRUE(click("mirrorButton"));
  EXPECT_TRUE(VideoSettingViewController::isViewMirrored(meeting));
  EXPECT_FALSE(VideoSettingViewController::isViewMirrored(&unshown));
  ASSERT_TRUE(click("mirrorButton"));
  EXPECT_FALSE(VideoSettingViewController::isViewMirrored(meeting));

  // A meeting's start applies the stored value.
  orb::ConfigFileController::modifySystemSettingPathValueOnKey("videoIsMirrored", orb::PlistValue(true));
  // Changing the setting alone does not reach the tile; this call carries the stored value over,
  // in both directions.
  VideoSettingViewController::applyStoredMirrorToMeetingPreview();
  EXPECT_TRUE(VideoSettingViewController::isViewMirrored(meeting));
  orb::ConfigFileController::modifySystemSettingPathValueOnKey("videoIsMirrored", orb::PlistValue(false));
  VideoSettingViewController::applyStoredMirrorToMeetingPreview();
  EXPECT_FALSE(VideoSettingViewController::isViewMirrored(meeting));
}

// ---- emptying

TEST_F(SetVideoPageTest, ClearingStopsTheSettingsCameraAndTheWatchButNotTheMeetingCamera) {
  page_->initVideoSettingViewController();
  drain();
  ASSERT_TRUE(devices_.running);
  (void)NewCalls();

  page_->clearViewController();
  drain();
  EXPECT_EQ(NewCalls(), std::vector<std::string>{"stopSettingCameraCapturerDevice"});
  EXPECT_FALSE(devices_.running);
  EXPECT_FALSE(page_->isDeviceWatchRunning());
  EXPECT_EQ(page_->previewLayer(), nullptr);
  EXPECT_TRUE(page_->devicesArray().isEmpty());
  EXPECT_EQ(PopUp()->count(), 0);
  // -1 stands for no item selected.
  EXPECT_EQ(page_->selectedItemIndex(), -1);
  EXPECT_FALSE(page_->isInitVideoSetting());
  advance(3000);
  EXPECT_TRUE(NewCalls().empty()) << "no watch after the emptying";

  // Leaving the page (the settings window hides it) empties it the same way;
  // the window hidden and shown again keeps it.
  page_->initVideoSettingViewController();
  drain();
  (void)NewCalls();
  // Hiding the host also takes the page off the screen, but the page's own isHidden() stays false.
  // That tells this case from leaving the page, where hide() is called on the page itself.
  host_->hide();
  host_->show();
  drain();
  EXPECT_TRUE(NewCalls().empty());
  EXPECT_TRUE(page_->isInitVideoSetting());
  EXPECT_TRUE(page_->isDeviceWatchRunning());
  // Emptying and filling again gives the second case a fresh start with the camera running.
  page_->clearViewController();
  page_->initVideoSettingViewController();
  drain();
  ASSERT_TRUE(devices_.running);
  (void)NewCalls();
  page_->hide();
  drain();
  EXPECT_EQ(NewCalls(), std::vector<std::string>{"stopSettingCameraCapturerDevice"});
  EXPECT_FALSE(page_->isInitVideoSetting());
  // This looks at the calls of the whole test, not just the new ones. The settings camera's own
  // stop does not match, because "Setting" stands between "stop" and "CameraCapturer" in its name.
  for (const std::string& call : devices_.calls) {
    EXPECT_EQ(call.find("stopCameraCapturer"), std::string::npos) << call;
  }
}

}  // namespace setvideopagetest
