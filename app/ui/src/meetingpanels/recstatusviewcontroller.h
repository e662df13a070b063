#pragma once
// Stand-in of the recording status badge (155 x 24): "录像开启中..." while a
// recording starts, the running time while it records, "录像暂停" while
// paused. The meeting view places and moves its view; the recording reports
// of the model drive it.

#include <QString>
#include <cstdint>

#include "meetingpanels/meetingpanel.h"

class QLabel;

namespace orbui {

class RecStatusViewController : public MeetingPanel {
  Q_OBJECT
  ORBUI_MEETING_PANEL_SHARED(RecStatusViewController)

 public:
  RecStatusViewController();
  // Shows the badge with "录像开启中...".
  void prepareToRec();
  void startRecordWithResult(bool success);
  // YES: hidden, the time back at "00:00:00", the notice that the file is
  // made ("录像文件已生成，请联系企业管理员获取").
  void stopRecordWithResult(bool success);
  // YES: "录像暂停".
  void pauseRecordWithResult(bool success);
  void continueRecordWithResult(bool success);
  void startRecordFailedWithErrorId(int64_t errorId);
  // Hides the badge, no recording runs.
  void hideRecStatusView();
  void setRecordIsWorking(bool working);
  bool recordIsWorking() const { return recordIsWorking_; }
  void setRecTimeCount(int64_t count);
  int64_t recTimeCount() const { return recTimeCount_; }
  void recordInfomationChange();

  // What the badge shows, and the last notice it gave.
  QString statusText() const;
  QString lastNotice() const { return lastNotice_; }
  bool isPaused() const { return isPaused_; }

  QLabel* recStatusLabel = nullptr;

 private:
  void showStatus(const QString& text);
  // Hidden, no recording runs (the log line is the caller's).
  void hideBadge();

  bool recordIsWorking_ = false;
  bool isPaused_ = false;
  int64_t recTimeCount_ = 0;
  QString lastNotice_;
};

}  // namespace orbui
