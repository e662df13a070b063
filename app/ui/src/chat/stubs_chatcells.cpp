// Placeholders until the message table's side lands.
#include "chat/chatportsqt.h"

#include "orb/chat/chatports.h"

namespace orbui {

std::shared_ptr<orb::ChatTextMeasure> qtChatTextMeasure() { return orb::ChatTextMeasure::defaultMeasure(); }
std::shared_ptr<orb::ChatPictureCodec> qtChatPictureCodec() { return orb::ChatPictureCodec::defaultCodec(); }

}  // namespace orbui
