#pragma once
// What the chat models need of the desktop's toolkit: text measurement and
// picture decoding and encoding. The window installs the toolkit's
// implementations; without them the defaults below serve (no toolkit):
// - ChatTextMeasure::defaultMeasure(): a fixed-advance estimate;
// - ChatPictureCodec::defaultCodec(): sizes read from the file header
//   (JPEG SOF, PNG IHDR), and no encoder (the picture send fails and logs).
// Implementations are thread-safe (the models call them on their queues).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "orb/chat/chatrecords.h"

namespace orb {

class ChatTextMeasure {
 public:
  virtual ~ChatTextMeasure() = default;
  // The bounding size of the text in the system font of the given size,
  // lines at most maxWidth points wide (wrapped), height unlimited; each
  // side rounded up to a whole point.
  virtual ChatSize measure(const std::string& utf8, double fontSize, double maxWidth) const = 0;
  // The estimate: every character fontSize * 0.6 points wide (a CJK or
  // other wide character fontSize), lines of fontSize * 1.2 points,
  // wrapped at maxWidth, "\n" a new line.
  static std::shared_ptr<ChatTextMeasure> defaultMeasure();
};

class ChatPictureCodec {
 public:
  virtual ~ChatPictureCodec() = default;
  // The pixel size of picture data / a picture file (nullopt: not a picture
  // it can read).
  virtual std::optional<ChatSize> pictureSize(const std::vector<uint8_t>& data) const = 0;
  virtual std::optional<ChatSize> pictureSizeOfFile(const std::string& path) const = 0;
  // The picture file re-encoded as JPEG (nullopt: cannot read or encode).
  virtual std::optional<std::vector<uint8_t>> jpegDataOfFile(const std::string& path) const = 0;
  // Header reading only; no encoder.
  static std::shared_ptr<ChatPictureCodec> defaultCodec();
};

// The header readers of the default codec: the pixel size of JPEG (first
// SOF marker) or PNG (IHDR) data; nullopt for anything else or a cut
// header.
std::optional<ChatSize> chatPictureHeaderSize(const uint8_t* data, size_t size);

}  // namespace orb
