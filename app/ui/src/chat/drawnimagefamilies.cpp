// The families of named pictures drawn in code, listed in one place beside
// the named images' table.
#include "chat/chatimages.h"
#include "master/masterviewcontroller.h"
#include "meeting/meetingtabbarviewcontroller.h"
#include "meeting/meetingviewcontroller.h"
#include "meetinglist/meetingagendacell.h"
#include "meetinglist/meetinglisttablecellview.h"
#include "meetingpanels/gallerystylevideoview.h"
#include "meetingpanels/meetingmembercell.h"
#include "meetingpanels/meetingsharingviewcontroller.h"
#include "meetingpanels/smallvideolistcell.h"
#include "meetingpanels/temporarymicrophoneviewcontroller.h"

namespace orbui {

// Ties each family's label and list of names to the function that draws them, so that namedPicture
// can find a picture without knowing which class paints it. The list is built anew on every call,
// asking each class for its names again.
std::vector<DrawnImageFamily> drawnImageFamilies() {
  // Order decides between duplicates: a name listed by both the meeting toolbar and the sharing
  // bar is drawn by the toolbar. Names and function in an entry must match, since namedPicture
  // hands the function only names from that entry.
  return {
      {QStringLiteral("the meeting toolbar"), MeetingTabbarViewController::drawnImageNames(),
       &MeetingTabbarViewController::getImageByImageName},
      {QStringLiteral("the participants panel"), MeetingMemberCell::drawnImageNames(), &MeetingMemberCell::getImageByName},
      {QStringLiteral("the home page's tiles"), MasterViewController::homeTileImageNames(),
       &MasterViewController::homeTileImage},
      {QStringLiteral("the small video tile"), SmallVideoTableCell::drawnImageNames(), &SmallVideoTableCell::drawnImage},
      {QStringLiteral("the gallery's tiles"), GallerySmallVideoViewController::drawnImageNames(),
       &GallerySmallVideoViewController::getImageByImageNamed},
      {QStringLiteral("the big video"), MeetingViewController::bigVideoImageNames(),
       &MeetingViewController::bigVideoImage},
      {QStringLiteral("the sharing bar"), MeetingSharingViewController::drawnImageNames(),
       &MeetingSharingViewController::sharingImage},
      {QStringLiteral("the meeting list's rows"), MeetingListTableCellView::drawnImageNames(),
       &MeetingListTableCellView::drawnImage},
      {QStringLiteral("the booking list's rows"), MeetingAgendaTableCellView::drawnImageNames(),
       &MeetingAgendaTableCellView::drawnImage},
      {QStringLiteral("the temporary microphone"), TemporaryMicrophoneViewController::drawnImageNames(),
       &TemporaryMicrophoneViewController::drawnImage},
  };
}

QPixmap namedPicture(const QString& name) {
  // The image table wins over a drawn family with the same name, and a hit here avoids building
  // the list.
  if (hasChatImage(name)) return chatImage(name);
  for (const DrawnImageFamily& family : drawnImageFamilies()) {
    // The first family holding the name ends the search, whatever its function returns.
    if (family.names.contains(name)) return family.draw(name);
  }
  // An unknown name gives a null pixmap, which isNull() detects.
  return {};
}

}  // namespace orbui
