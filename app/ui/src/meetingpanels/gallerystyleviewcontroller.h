#pragma once
// Stand-in of the gallery layout view (its screen comes later).

#include "meetingpanels/standinpanel.h"

namespace orbui {

class GalleryStyleViewController : public StandInPanel {
  Q_OBJECT
  ORBUI_STANDIN_PANEL_SHARED(GalleryStyleViewController)

 public:
  GalleryStyleViewController();
  void reloadGalleryViewControllerWithCurrentPage(int32_t page);
  void reloadGalleryViewMicrophoneState();
  void getCurrentMeetingIs64BitRate(bool is64);
};

}  // namespace orbui
