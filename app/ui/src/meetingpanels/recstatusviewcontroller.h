#pragma once
// The recording strip over the meeting's video (155 x 24): "录像开启中..."
// while a start is pending, the elapsed time while it records, "录像暂停"
// while paused, with a pause / resume and a stop button. The meeting window
// places and moves its view and passes it the model's recording results and
// reports; the strip asks the model to pause, resume and stop, and keeps the
// record button of the toolbar (or of the sharing toolbar) in step.

#include <QPointer>
#include <QString>
#include <cstdint>
#include <memory>

#include "base/uitimer.h"
#include "meetingpanels/meetingpanel.h"

class QLabel;
class QPushButton;

namespace meetingpresenters {
class RecordStrip;
struct RecordStripSteps;
}  // namespace meetingpresenters

namespace orbui {

class MeetingViewController;

class RecStatusViewController : public MeetingPanel {
  Q_OBJECT
  ORBUI_MEETING_PANEL_SHARED(RecStatusViewController)

 public:
  RecStatusViewController();
  ~RecStatusViewController() override;

  // ---- what the meeting window calls
  // A start was asked: the strip with "录像开启中...".
  void prepareToRec();
  void startRecordWithResult(bool success);
  // YES: hidden, the time back at "00:00:00", the notice that the file is
  // made ("录像文件已生成，请联系企业管理员获取").
  void stopRecordWithResult(bool success);
  void pauseRecordWithResult(bool success);
  void continueRecordWithResult(bool success);
  void startRecordFailedWithErrorId(int64_t errorId);
  // Hides the strip and stops counting.
  void hideRecStatusView();
  void setRecordIsWorking(bool working);
  bool recordIsWorking() const;
  void setRecTimeCount(int64_t count);
  int64_t recTimeCount() const;
  // The meeting's recordType changed.
  void recordInfomationChange();
  // A meeting opened in the meeting window: what the strip kept of the
  // meeting before goes.
  void meetingOpened();

  // ---- the buttons
  void recPauseButtonClicked();
  void recStopButtonClicked();

  // ---- what the strip shows
  // The visible label's text: the status while it shows, else the time.
  QString statusText() const;
  QString lastNotice() const { return lastNotice_; }
  bool isPaused() const;
  bool recordIsPause() const { return isPaused(); }
  // The one-second tick runs.
  bool isTicking() const { return recTimer_.isActive(); }
  QString pauseButtonImageName() const;

  // ---- outlets
  QWidget* recStatusView = nullptr;
  QLabel* recTimeLabel = nullptr;
  QLabel* recStatusLabel = nullptr;
  QPushButton* recPauseButton = nullptr;
  QPushButton* recStopButton = nullptr;

 protected:
  void loadView() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The meeting window of the moment (none between meetings).
  MeetingViewController* meetingView() const;
  int32_t meetingRecordType() const;
  void startRecTimer();
  void recTimeUpdate();
  void startCheck();
  // Shows the strip's view and carries out the steps.
  void apply(const meetingpresenters::RecordStripSteps& steps);
  void refreshWidgets();
  void layoutStrip();
  // The strip's state belongs to the meeting window it was set for: a new
  // window (a new meeting) finds it idle.
  void adoptMeeting();
  void refreshRecordButton(bool recording);

  std::unique_ptr<meetingpresenters::RecordStrip> strip_;
  UiTimer recTimer_;
  QPointer<MeetingViewController> tickView_;
  QPointer<MeetingViewController> stateView_;
  uint64_t stateGeneration_ = 0;
  QString lastNotice_;
};

}  // namespace orbui
