#pragma once
// The outgoing-call window's content: whom or what is being called
// ("正在呼叫“<name>”"), the ring, the local camera's preview on a dark
// background, and the cancel button. One instance for the whole run
// (shareInstance); the meeting list side closes it when the meeting starts,
// when the call ends and when a create or join request fails.
//
// States: idle (hidden, no model or one holding a link join, no ticker) →
// calling (shown, the 1 s ticker runs, ring and preview by the settings) →
// hanging up (a hang-up sent, the window still up) → idle again through
// closeMeetingCallingView. The ticker hangs up on its 61st tick.
//
// What it needs of its surroundings goes through MeetingCallingPorts (the
// camera of the media bridge, its preview view, the main window); the
// defaults are the shared RtcHelper, the video tiles' local preview and the
// main window. Tests give their own. The ring is the application's one
// sound player (NDAudioUtil). The timer runs on orb::MainTimer (the
// injected clock).
//
// Main thread only.

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "base/orbviewcontroller.h"

namespace orb {
class MainTimer;
class MeetingCallingModel;
class MeetingNotifyData;
}  // namespace orb

namespace orbui {

class MeetingCallingPorts {
 public:
  virtual ~MeetingCallingPorts() = default;
  // ---- the camera (RtcCapturer / RtcHelper)
  virtual bool isCameraCapturerRunning() = 0;
  virtual void startCameraCapturerDevice() = 0;
  virtual void stopCameraCapturerDevice() = 0;
  // The capturer's one preview view (shared with the meeting window, which
  // moves it into its own views); null while there is no preview (no
  // camera track yet). The window shows it aspect-filled.
  virtual QWidget* cameraCapturerPreviewLayer() = 0;
  // ---- the main window: to the front, key and centred
  virtual void bringMainWindowToFront() = 0;
};

class MeetingCallingViewController : public OrbMacViewController {
  Q_OBJECT
 public:
  explicit MeetingCallingViewController(QWidget* parent = nullptr);
  ~MeetingCallingViewController() override;

  static constexpr int kWidth = 480;
  static constexpr int kHeight = 320;
  // The ticker's period and the tick count after which it hangs up.
  static constexpr int64_t kCallingTickMs = 1000;
  static constexpr int kCallingMaxCount = 60;

  // Null puts the default back.
  void setPorts(std::shared_ptr<MeetingCallingPorts> ports);
  MeetingCallingPorts& ports();

  // Starts the content for one call (the caller has shown the window).
  void initMeetingCallingViewWithMeetingName(const std::string& name, bool isEnableAudience);
  // Records a meeting to join that came from a link; shows nothing.
  void initMeetingCallingViewWithNotifyData(std::shared_ptr<orb::MeetingNotifyData> data);
  // Starts the camera if needed and shows its preview (replacing one shown).
  void startLocalCameraCapturer();
  // Ends the call state and hides the window; harmless when nothing shows.
  void closeMeetingCallingView();
  // The cancel button's action.
  void cancelButtonClicked();
  // The ticker's action.
  void timeCalling();

  // ---- state
  std::shared_ptr<orb::MeetingCallingModel> meetingCallingModel;
  int callingCount = 0;
  bool isMeetingJoined = false;
  bool isCallingTimerRunning() const { return callingTimer != nullptr; }
  // The capturer's preview view while it is shown here.
  QPointer<QWidget> previewLayer;

  // ---- outlets
  QLabel* meetingNameLabel = nullptr;
  QWidget* meetingInfomationView = nullptr;
  QWidget* localVideoView = nullptr;
  QPushButton* cancelButton = nullptr;

  // The label's text for a name and the enable-audience flag.
  static QString callingText(const std::string& name, bool isEnableAudience);

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void freshUIByLanguage() override {}
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutViews();
  // Steps 2 to 6 of the preview: take the capturer's preview and show it.
  void attachPreview();
  void removePreviewLayer();
  void log(const std::string& text);

  std::shared_ptr<orb::MainTimer> callingTimer;
  std::shared_ptr<MeetingCallingPorts> ports_;
  // The camera setting was on at the start of this call, and no preview was
  // there yet: the ticker asks again.
  bool previewWanted_ = false;
};

}  // namespace orbui
