#include "meetingpanels/gallerystyleviewcontroller.h"

namespace orbui {

GalleryStyleViewController::GalleryStyleViewController() : StandInPanel() {}
void GalleryStyleViewController::reloadGalleryViewControllerWithCurrentPage(int32_t page) {
  logCall("reloadGalleryViewControllerWithCurrentPage", QString::number(page));
}
void GalleryStyleViewController::reloadGalleryViewMicrophoneState() { logCall("reloadGalleryViewMicrophoneState"); }
void GalleryStyleViewController::getCurrentMeetingIs64BitRate(bool is64) {
  logCall("getCurrentMeetingIs64BitRate", QString::number(is64));
}

}  // namespace orbui
