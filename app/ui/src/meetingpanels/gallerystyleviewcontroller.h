#pragma once
// Stand-in of the gallery layout view (its screen comes later): the
// operations the meeting window calls; each logs its call and keeps what
// the window reads back.

#include "meetingpanels/meetingpanel.h"

namespace orbui {

class GalleryStyleViewController : public MeetingPanel {
  Q_OBJECT
  ORBUI_MEETING_PANEL_SHARED(GalleryStyleViewController)

 public:
  GalleryStyleViewController();
  // Stores the page and lays that page's tiles out.
  void reloadGalleryViewControllerWithCurrentPage(int32_t page);
  // Stored for the next layout.
  void setIsFullScreenState(bool fullScreen, bool showMeetingMemberView);
  void reloadGalleryViewMicrophoneState();
  void setLocalViewStaticImageState();
  // The meeting is audio only (64 kbit/s).
  void getCurrentMeetingIs64BitRate(bool is64);

  int32_t currentPage() const { return currentPage_; }
  bool isFullScreenState() const { return fullScreen_; }
  bool isShowMeetingMemberView() const { return memberView_; }
  bool is64BitRateMeeting() const { return is64BitRate_; }

 private:
  int32_t currentPage_ = 0;
  bool fullScreen_ = false;
  bool memberView_ = false;
  bool is64BitRate_ = false;
};

}  // namespace orbui
