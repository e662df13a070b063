// Placeholder until the images' resource lands.
#include "chat/chatimages.h"

namespace orbui {

QPixmap chatImage(const QString&) { return QPixmap(); }
bool hasChatImage(const QString&) { return false; }

}  // namespace orbui
