// Picture files of the media bridge: JPEG (libjpeg-turbo) and PNG (libpng)
// decoded into and encoded from the layer's 32-bit pictures (B, G, R, A in
// memory, rtcf::DesktopFrame). Used for the still image sent while the camera
// is off and for the capturers' snapshots; the private files of the
// capturers' dumps and the diagnostics are made here too.
//
// Files are written without following links: the directory is opened as a
// directory (not a link), the picture goes into a new file of mode 0600
// created exclusively beside the name, and is then renamed over the name.

#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "rtcframework/rtcframework.h"

namespace mtrtcmp {

// A picture: width x height pixels, `stride` bytes a row, B, G, R, A.
using RtcPicture = rtcf::DesktopFrame;

enum class ImageFileType { kUnknown = 0, kJpeg, kPng };

// Limits of what is decoded: larger files or pictures are refused.
inline constexpr size_t kMaxImageFileBytes = 64u * 1024u * 1024u;
inline constexpr int kMaxImageSide = 16384;
// Decoded pixels at most (3840 x 2160): a small file of large sides would
// otherwise decode to gigabytes.
inline constexpr uint64_t kMaxImagePixels = 8294400;

// The type from the first bytes (JPEG FF D8 FF, PNG's signature).
ImageFileType ImageFileTypeOf(const uint8_t* data, size_t size);

// Decodes a JPEG or PNG image (by its first bytes) into an opaque picture
// (alpha 255 where the file has none). Null with *error set when the bytes
// are neither, are damaged, or exceed the limits.
std::shared_ptr<RtcPicture> DecodeImage(const uint8_t* data, size_t size, std::string* error);
// Reads a regular file (not through a link) of at most kMaxImageFileBytes.
std::shared_ptr<RtcPicture> DecodeImageFile(const std::string& path, std::string* error);

// Encodes the picture (alpha dropped for JPEG, kept for PNG).
bool EncodeJpeg(const RtcPicture& picture, int quality, std::vector<uint8_t>* out, std::string* error);
bool EncodePng(const RtcPicture& picture, std::vector<uint8_t>* out, std::string* error);

// Whether the picture's pixels cover its size at its stride.
bool PictureHolds(const RtcPicture& picture);
// Writes all bytes to the descriptor (interrupted writes go on); false on an
// error.
bool WriteAll(int fd, const uint8_t* data, size_t size);

// Writes bytes as `name` in `directory` (see the top of this file). The name
// must be a plain file name (no '/', not "." or "..").
bool WriteFileInDirectory(const std::string& directory, const std::string& name, const uint8_t* data, size_t size,
                          std::string* error);
// How CreatePrivateFile treats what is already at the name.
enum class PrivateFileOpen {
  kTruncate,  // an existing file is emptied
  kAppend,    // an existing file is written on at its end
  kReplace,   // whatever is there (a file or a link) goes; a new file is made
};
// A file of ours as `name` in the open directory `dir`: mode 0600 (an
// existing one loses group and other access), never opened through a link,
// a regular file only. The descriptor for writing, or -1.
int CreatePrivateFile(int dir, const char* name, PrivateFileOpen how);

// Encodes and writes the picture as `name` in `directory`.
bool WriteImageFile(const std::string& directory, const std::string& name, const RtcPicture& picture,
                    ImageFileType type, std::string* error);

}  // namespace mtrtcmp
