#pragma once
// Stand-in of the recording status badge.

#include "meetingpanels/standinpanel.h"

namespace orbui {

class RecStatusViewController : public StandInPanel {
  Q_OBJECT
  ORBUI_STANDIN_PANEL_SHARED(RecStatusViewController)

 public:
  RecStatusViewController();
  void startRecordWithResult(bool success);
  void stopRecordWithResult(bool success);
  void pauseRecordWithResult(bool success);
  void continueRecordWithResult(bool success);
  void startRecordFailedWithErrorId(int64_t errorId);
  void setRecordIsWorking(bool working);
  bool recordIsWorking() const { return recordIsWorking_; }
  void setRecTimeCount(int64_t count);
  void recordInfomationChange();

 private:
  bool recordIsWorking_ = false;
};

}  // namespace orbui
