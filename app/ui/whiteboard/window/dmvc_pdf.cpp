#include "whiteboard/window/datameetingviewcontroller.h"

namespace orbui {

std::vector<QImage> DataMeetingViewController::getPdfImageWithPath(const QString& path, int maxPages, double ratio) { return {}; }
std::optional<QImage> DataMeetingViewController::pdfImageWithPath(const QString& path, int pageNumber, double ratio) { return {}; }

}  // namespace orbui
