/*
 * Provides the fallback text measure and picture codec that work without a GUI toolkit, each as
 * one shared instance created on first use. The measure estimates a wrapped size from character
 * counts and the font size. The codec finds a picture's width and height in its leading bytes, and
 * both of its size methods, for data in memory and for a file, end in the same PNG and JPEG header
 * parser. Its JPEG conversion gives no result, so callers must cope with an empty optional.
 */
#include "orb/chat/chatports.h"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace orb {
namespace {

// The estimate without a toolkit: ASCII 0.6 em, anything else 1 em.
class EstimateMeasure : public ChatTextMeasure {
 public:
  // Wraps at characters, not words. With size 10, "ab" is 12 wide on one line of height 12; with
  // maxWidth 10 the "b" no longer fits (6 + 6 > 10), giving 6 wide and 24 high. A maxWidth of 0 or
  // less turns wrapping off.
  ChatSize measure(const std::string& utf8, double fontSize, double maxWidth) const override {
    if (utf8.empty()) return {};
    const double line = fontSize * 1.2;
    double x = 0, widest = 0;
    int lines = 1;
    for (size_t i = 0; i < utf8.size();) {
      const unsigned char c = static_cast<unsigned char>(utf8[i]);
      // The lead byte gives the length of the UTF-8 sequence, so a three-byte character counts
      // once. A stray continuation byte (0x80 to 0xBF) is taken as a two-byte lead.
      size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      // A sequence cut off at the end is shortened to the bytes left.
      if (i + n > utf8.size()) n = utf8.size() - i;
      i += n;
      if (c == '\n') {
        widest = std::max(widest, x);
        x = 0;
        ++lines;
        continue;
      }
      const double w = c < 0x80 ? fontSize * 0.6 : fontSize;
      // The x > 0 test lets a character wider than maxWidth stand alone on its line instead of
      // leaving an empty line before it.
      if (maxWidth > 0 && x + w > maxWidth && x > 0) {
        widest = std::max(widest, x);
        x = 0;
        ++lines;
      }
      x += w;
    }
    widest = std::max(widest, x);
    return {std::ceil(widest), std::ceil(lines * line)};
  }
};

uint32_t be32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }
uint32_t be16(const uint8_t* p) { return (uint32_t(p[0]) << 8) | p[1]; }

// Header reading only: no encoder.
class HeaderCodec : public ChatPictureCodec {
 public:
  std::optional<ChatSize> pictureSize(const std::vector<uint8_t>& data) const override {
    return chatPictureHeaderSize(data.data(), data.size());
  }
  std::optional<ChatSize> pictureSizeOfFile(const std::string& path) const override {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // A JPEG's SOF lies behind its other segments: read at most 1 MiB.
    std::vector<uint8_t> head(1 << 20);
    in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    // A file shorter than the buffer sets the fail state but gcount() still tells the bytes read;
    // the cut keeps the parser from taking the zero filling for file data.
    head.resize(static_cast<size_t>(in.gcount()));
    return chatPictureHeaderSize(head.data(), head.size());
  }
  std::optional<std::vector<uint8_t>> jpegDataOfFile(const std::string&) const override { return std::nullopt; }
};

}  // namespace

std::shared_ptr<ChatTextMeasure> ChatTextMeasure::defaultMeasure() {
  static const auto measure = std::make_shared<EstimateMeasure>();
  return measure;
}

std::shared_ptr<ChatPictureCodec> ChatPictureCodec::defaultCodec() {
  static const auto codec = std::make_shared<HeaderCodec>();
  return codec;
}

std::optional<ChatSize> chatPictureHeaderSize(const uint8_t* data, size_t size) {
  if (data == nullptr) return std::nullopt;
  static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // The 24 bytes are the 8-byte signature, the chunk length and type at 8 and 12, and the
  // big-endian width and height at 16 and 20.
  if (size >= 24 && std::equal(kPng, kPng + 8, data) && std::equal(data + 12, data + 16, "IHDR")) {
    const uint32_t w = be32(data + 16), h = be32(data + 20);
    if (w == 0 || h == 0) return std::nullopt;
    return ChatSize{double(w), double(h)};
  }
  if (size >= 4 && data[0] == 0xFF && data[1] == 0xD8) {
    size_t i = 2;
    // Four bytes hold a marker and its length, so both can be read without a further check.
    while (i + 4 <= size) {
      if (data[i] != 0xFF) return std::nullopt;
      const uint8_t marker = data[i + 1];
      if (marker == 0xFF) {  // fill byte
        ++i;
        continue;
      }
      if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length
        i += 2;
        continue;
      }
      const uint32_t len = be16(data + i + 2);
      // The length counts its own two bytes, so anything below 2 is malformed.
      if (len < 2) return std::nullopt;
      // The range 0xC0 to 0xCF also holds three markers that are no frame headers: 0xC4 (Huffman
      // tables), 0xC8 (reserved) and 0xCC (arithmetic coding).
      const bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
      if (sof) {
        if (len < 7 || i + 2 + 7 > size) return std::nullopt;
        // Behind marker, length and one precision byte the height comes first, then the width.
        const uint32_t h = be16(data + i + 5), w = be16(data + i + 7);
        if (w == 0 || h == 0) return std::nullopt;
        return ChatSize{double(w), double(h)};
      }
      if (marker == 0xD9 || marker == 0xDA) return std::nullopt;  // end, or scan data before any SOF
      // Skips the marker and its segment: at i = 2 with length 16 the next marker is expected at
      // 20. A jump past the end finishes the loop.
      i += 2 + len;
    }
  }
  return std::nullopt;
}

}  // namespace orb
