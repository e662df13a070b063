#include "meetingpanels/gallerystyleviewcontroller.h"

namespace orbui {

GalleryStyleViewController::GalleryStyleViewController() : MeetingPanel() {}

void GalleryStyleViewController::reloadGalleryViewControllerWithCurrentPage(int32_t page) {
  currentPage_ = page;
  logCall("reloadGalleryViewControllerWithCurrentPage", QString::number(page));
}

void GalleryStyleViewController::setIsFullScreenState(bool fullScreen, bool showMeetingMemberView) {
  fullScreen_ = fullScreen;
  memberView_ = showMeetingMemberView;
  logCall("setIsFullScreenState",
          QStringLiteral("%1 %2").arg(QString::number(fullScreen), QString::number(showMeetingMemberView)));
}

void GalleryStyleViewController::reloadGalleryViewMicrophoneState() { logCall("reloadGalleryViewMicrophoneState"); }

void GalleryStyleViewController::setLocalViewStaticImageState() { logCall("setLocalViewStaticImageState"); }

void GalleryStyleViewController::getCurrentMeetingIs64BitRate(bool is64) {
  is64BitRate_ = is64;
  logCall("getCurrentMeetingIs64BitRate", QString::number(is64));
}

}  // namespace orbui
