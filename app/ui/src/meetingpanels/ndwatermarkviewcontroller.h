#pragma once
// The meeting watermark: the user's name in rotated rows over the video.

#include <memory>
#include <vector>

#include "meetingpanels/meetingpanel.h"

namespace orbui {

class MeetingViewController;

class NDWaterMarkViewController : public MeetingPanel {
  Q_OBJECT
  ORBUI_MEETING_PANEL_SHARED(NDWaterMarkViewController)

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
