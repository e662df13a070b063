#pragma once
// Pictures of the board: BoardImages decodes a picture file once and keeps
// it for the painter (the Qt backend's decoder, wbqt's QtBoardImages, in the
// program; a test may give a stand-in). The checks that decide whether a
// file is shown at all are here, before any decoder sees it: at most
// kMaxFileBytes, PNG, JPEG or BMP by its first bytes; decoding is capped at
// kMaxDecodedBytes and kMaxSide pixels a side.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace wb {

// A decoded picture; the backend's own object behind it.
class BoardImage {
 public:
  virtual ~BoardImage() = default;
  [[nodiscard]] virtual int width() const = 0;
  [[nodiscard]] virtual int height() const = 0;
};
using BoardImagePtr = std::shared_ptr<const BoardImage>;

class BoardImages {
 public:
  static constexpr uint64_t kMaxFileBytes = 32ull << 20;
  static constexpr uint64_t kMaxDecodedBytes = 128ull << 20;
  static constexpr int kMaxSide = 8192;

  enum class Format { Unknown, Png, Jpeg, Bmp };
  // The format by the first bytes.
  [[nodiscard]] static Format sniff(std::span<const uint8_t> head);
  [[nodiscard]] static const char* formatName(Format format);

  // ---- the checks before decoding (the decoder calls them)
  struct FileCheck {
    bool ok = false;
    Format format = Format::Unknown;
    uint64_t size = 0;
    std::string refusal;  // why the file is not shown (empty when ok)
  };
  // Opens the file without following a symbolic link, and checks a regular
  // file of at most kMaxFileBytes whose first bytes are PNG, JPEG or BMP.
  // A refusal is logged.
  [[nodiscard]] static FileCheck CheckPictureFile(const std::string& path);
  // The same check, and the file read whole into bytes (from the descriptor
  // checked, so the decoder sees what was checked). bytes is empty unless ok.
  [[nodiscard]] static FileCheck ReadPictureFile(const std::string& path, std::vector<uint8_t>& bytes);
  // Whether a picture of that many pixels may be decoded: each side 1 to
  // kMaxSide and width x height x 4 bytes at most kMaxDecodedBytes.
  [[nodiscard]] static bool DecodedSizeAllowed(int64_t width, int64_t height);

  virtual ~BoardImages() = default;
  // The picture of the file, or null when it is missing, too big, of
  // another format or undecodable (each refusal logged once per path).
  [[nodiscard]] virtual BoardImagePtr image(const std::string& path) = 0;
  // Forget a path (its file was replaced or removed).
  virtual void forget(const std::string& path) = 0;
};

}  // namespace wb
