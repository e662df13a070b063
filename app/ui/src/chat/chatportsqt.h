#pragma once
// The toolkit's side of the chat models' ports: the text measure of the
// chat bubbles (QFontMetrics of the bubble font, so a text the model sized
// fits its bubble when painted) and the picture codec (QImageReader, the
// format taken from the bytes, with an allocation limit). Both are
// thread-safe: the models call them on their queues.
//
//   orb::ChatModel::Deps deps;
//   deps.textMeasure = orbui::qtChatTextMeasure();
//   deps.pictureCodec = orbui::qtChatPictureCodec();

#include <memory>

namespace orb {
class ChatPictureCodec;
class ChatTextMeasure;
}  // namespace orb

namespace orbui {

// The application's instances (made once).
std::shared_ptr<orb::ChatTextMeasure> qtChatTextMeasure();
std::shared_ptr<orb::ChatPictureCodec> qtChatPictureCodec();

}  // namespace orbui
