#pragma once
// The video settings page: the cameras the media bridge lists, a live
// preview of the chosen one (the bridge's settings camera, shown in a
// VideoTile on its frames), the choice of another camera (the bridge keeps
// one for the whole application: the next and the running meeting's), and
// the mirroring of the local picture ("videoIsMirrored" of the system
// settings file).
//
// The page fills itself when the settings window selects it, watches the
// cameras every second while it is filled (a camera plugged in is listed
// and previewed, the last one unplugged empties the list), and empties
// itself (the settings camera stopped, the watch ended) when it is left or
// the window closes. The meeting camera is never stopped here.
//
// The pictures of the local camera (this preview and a meeting's) are shown
// mirrored left to right exactly while "videoIsMirrored" is YES.

#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

#include "base/orbviewcontroller.h"

class QComboBox;
class QLabel;
class QPushButton;
class QShowEvent;
class QHideEvent;

namespace orbui {

class TileFrameSource;
class UiTimer;
class VideoTile;

class VideoSettingViewController : public OrbMacViewController {
  Q_OBJECT

 public:
  explicit VideoSettingViewController(QWidget* parent = nullptr);
  ~VideoSettingViewController() override;

  // ---- the page's life
  // Fills the page (nothing while it is filled).
  void initVideoSettingViewController();
  // Empties the page and stops the settings camera and the device watch.
  void clearViewController() override;
  void freshUIByLanguage() override;

  // Shows camera `index`'s preview (changing the bridge's camera first when
  // isChange). The bridge's calls run off the main thread: false at once
  // when the page is in no window (nothing is asked); done(false) on the
  // main thread when the bridge refused the camera or no preview came.
  bool showCameraPreview(int index, bool isChange, std::function<void(bool)> done = {});
  // The two looks of the camera chooser.
  void existCameraDevice();
  void noCameraDevice();
  // The device watch's tick.
  void checkDeviceAction();

  // ---- actions
  void cameraPopUpButtonClicked(int index);
  void mirrorButtonClicked();

  // ---- state (read by the window and the tests)
  const QStringList& devicesArray() const { return devicesArray_; }
  int selectedItemIndex() const { return selectedItemIndex_; }
  bool isInitVideoSetting() const { return isInitVideoSetting_; }
  bool isMirrored() const { return isMirrored_; }
  bool isDeviceWatchRunning() const;
  // The preview shown now (null while none).
  VideoTile* previewLayer() const { return previewLayer_; }
  QWidget* videoView() const { return videoView_; }

  // Where the preview's frames come from (null: the media bridge's facade).
  void setPreviewFrameSource(std::shared_ptr<TileFrameSource> source);

  // ---- mirroring of a view's picture, left to right
  static void setViewMirrored(QWidget* view, bool mirrored);
  static bool isViewMirrored(const QWidget* view);
  // The meeting camera's preview tiles made so far (the application has one).
  static std::vector<VideoTile*> meetingCameraPreviews();
  // The meeting window's start: the meeting camera's preview mirrored as the
  // stored "videoIsMirrored" says (the tile made when needed).
  static void applyStoredMirrorToMeetingPreview();
  // The stored "videoIsMirrored" (a missing key reads as NO).
  static bool storedVideoIsMirrored();

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void showEvent(QShowEvent* event) override;  // viewDidAppear
  void hideEvent(QHideEvent* event) override;  // viewWillDisappear
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Stops the settings camera (on the device thread, after any start).
  void stopSettingCamera();
  void viewDidAppear();
  void applyMirrorImage();
  void dropPreviewLayer();
  void layoutPreview();
  void setPopUpItems(const QStringList& items);

  // ---- outlets
  QComboBox* cameraPopUpButton_ = nullptr;
  QWidget* cameraPopUpButtonBottomView_ = nullptr;
  QLabel* arrowImageView_ = nullptr;
  QWidget* videoView_ = nullptr;
  QLabel* noCameraDeviceImageView_ = nullptr;
  QPushButton* mirrorButton_ = nullptr;
  QLabel* titleLabel_ = nullptr;

  QStringList devicesArray_;
  // The bridge's index of each camera listed (in the list's order).
  std::vector<int> cameraIndexes_;
  VideoTile* previewLayer_ = nullptr;
  std::shared_ptr<TileFrameSource> frameSource_;
  int selectedItemIndex_ = -1;
  bool isInitVideoSetting_ = false;
  // Counts the previews asked for and the stops: an answer of an older one
  // shows nothing.
  uint64_t previewGeneration_ = 0;
  bool isMirrored_ = false;
  std::unique_ptr<UiTimer> checkDeviceTimer_;
};

}  // namespace orbui
