#pragma once
// Stand-ins of the three request-approval panels and of the watermark layer.

#include "meetingpanels/standinpanel.h"

namespace orbui {

class MeetingViewController;

class ApproveSpeakerViewController : public StandInPanel {
  Q_OBJECT
  ORBUI_STANDIN_PANEL_SHARED(ApproveSpeakerViewController)

 public:
  ApproveSpeakerViewController();
  void setDelegate(MeetingViewController* delegate);
  void closeApproveSpeakerView();
};

class ApproveManagerViewController : public StandInPanel {
  Q_OBJECT
  ORBUI_STANDIN_PANEL_SHARED(ApproveManagerViewController)

 public:
  ApproveManagerViewController();
  void setDelegate(MeetingViewController* delegate);
  void closeApproveManagerView();
};

class ApproveOperaterViewController : public StandInPanel {
  Q_OBJECT
  ORBUI_STANDIN_PANEL_SHARED(ApproveOperaterViewController)

 public:
  ApproveOperaterViewController();
  void setDelegate(MeetingViewController* delegate);
  void closeApproveOperaterView();
};

class NDWaterMarkViewController : public StandInPanel {
  Q_OBJECT
  ORBUI_STANDIN_PANEL_SHARED(NDWaterMarkViewController)

 public:
  NDWaterMarkViewController();
  void setDelegate(MeetingViewController* delegate);
  // Builds the tiled text of the layer (the name; empty allowed).
  void createWaterMarkView(const QString& name);
  QString waterMarkText() const { return waterMarkText_; }

 private:
  QString waterMarkText_;
};

}  // namespace orbui
