#pragma once
// The gallery layout: the meeting's video as a grid of up to nine equal
// tiles (GallerySmallVideoViewController) in the meeting window's video
// area. A reload measures the space, picks the grid by the number of remote
// streams, gives each tile its stream (the local user on tile 0 except on a
// later page of nine), its frame, caption and picture; the microphone
// refresh sets every tile's mark; the local picture follows the camera and
// the meeting's rate. The nine tiles are made once and only hidden when the
// grid does not use them.
//
// Every operation the meeting window calls is written to the application log
// before it runs.

#include <QPointer>
#include <QSize>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "meetingpanels/meetingpanel.h"
#include "orb/meeting/rtcstreamrecords.h"

namespace orb {
class MeetingModel;
}

namespace orbui {

class GallerySmallVideoViewController;
class MeetingViewController;

class GalleryStyleViewController : public MeetingPanel {
  Q_OBJECT
  ORBUI_MEETING_PANEL_SHARED(GalleryStyleViewController)

 public:
  GalleryStyleViewController();

  // ---- what the meeting window calls
  // Stores the page (zero-based), lays the tiles out and configures them.
  void reloadGalleryViewControllerWithCurrentPage(int32_t page);
  // Stored; the next reload uses them.
  void setIsFullScreenState(bool fullScreen, bool showMeetingMemberView);
  // Every tile's microphone mark.
  void reloadGalleryViewMicrophoneState();
  // Every shown remote tile's picture again: a video whose frames stopped
  // shows the waiting look over its last picture, one whose frames came
  // back its video.
  void reloadGalleryViewFrameState();
  // The camera-off or 64 kbit/s picture of the local user's tile again.
  void setLocalViewStaticImageState();
  // Stores whether the meeting runs at 64 kbit/s.
  void getCurrentMeetingIs64BitRate(bool is64);

  // ---- the steps of a reload
  void setViewStateWith(GallerySmallVideoViewController* tile, const orb::RtcStreamDataPtr& stream, bool isLocal,
                        const QSize& size);
  void changeLogoViewWithViewController(GallerySmallVideoViewController* tile, const orb::RtcStreamDataPtr& stream,
                                        bool isLocalStream);
  void changeViewStaticImageWithViewController(GallerySmallVideoViewController* tile,
                                               const orb::RtcStreamDataPtr& stream, bool isLocalStream);

  // ---- the fields
  // The meeting window's controller (the registered one unless set).
  MeetingViewController* meetingViewController() const;
  void setMeetingViewController(MeetingViewController* controller);
  // The model read while there is no meeting window controller (a bench
  // drives the gallery alone); the window's model otherwise.
  void setMeetingModel(std::shared_ptr<orb::MeetingModel> model) { ownModel_ = std::move(model); }
  // The nine tiles, 0 to 8.
  const std::vector<GallerySmallVideoViewController*>& viewControllerArray() const { return viewControllerArray_; }
  // (isFullScreen: read through isFullScreenState, the widget's own name
  // stays the widget's.)
  void setIsFullScreen(bool value) { isFullScreen_ = value; }
  bool isShowMeetingMember() const { return isShowMeetingMember_; }
  void setIsShowMeetingMember(bool value) { isShowMeetingMember_ = value; }
  int32_t currentShowPage() const { return currentShowPage_; }
  void setCurrentShowPage(int32_t page) { currentShowPage_ = page; }
  bool is64BitRateMeeting() const { return is64BitRateMeeting_; }
  void setIs64BitRateMeeting(bool value) { is64BitRateMeeting_ = value; }

  // Earlier names of the same fields.
  int32_t currentPage() const { return currentShowPage_; }
  bool isFullScreenState() const { return isFullScreen_; }
  bool isShowMeetingMemberView() const { return isShowMeetingMember_; }

  // The tiles the last reload showed (the grid's count).
  int shownTileCount() const { return shownTiles_; }

 protected:
  void loadView() override;

 private:
  std::shared_ptr<orb::MeetingModel> meetingModel() const;
  // The grid's rule for the model's streams now (single, pair, A, B, C).
  int currentRule() const;

  QPointer<MeetingViewController> meetingViewController_;
  std::shared_ptr<orb::MeetingModel> ownModel_;
  std::vector<GallerySmallVideoViewController*> viewControllerArray_;
  bool isFullScreen_ = false;
  bool isShowMeetingMember_ = false;
  int32_t currentShowPage_ = 0;
  bool is64BitRateMeeting_ = false;
  int shownTiles_ = 0;
};

}  // namespace orbui
