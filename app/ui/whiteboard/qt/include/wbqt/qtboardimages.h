#pragma once
// QtBoardImages: the board's pictures decoded with QImageReader.
//
// A file is shown only when it is a regular file (opened with O_NOFOLLOW) of
// at most BoardImages::kMaxFileBytes whose first bytes are PNG, JPEG or BMP;
// decoding is refused above kMaxSide pixels a side or kMaxDecodedBytes of
// pixels (QImageReader's allocation limit as well). Each refusal is logged
// once per path and file state; a decoded picture is kept per path until
// forget(path) or clear().

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>

#include "wb/boardimages.h"

class QImage;

namespace wb {

// A decoded picture: a premultiplied ARGB32 QImage.
class QtBoardImage final : public BoardImage {
 public:
  explicit QtBoardImage(const QImage& image);
  ~QtBoardImage() override;
  [[nodiscard]] int width() const override;
  [[nodiscard]] int height() const override;
  [[nodiscard]] const QImage& image() const { return *image_; }

 private:
  std::unique_ptr<QImage> image_;
};

class QtBoardImages final : public BoardImages {
 public:
  QtBoardImages();
  ~QtBoardImages() override;

  [[nodiscard]] BoardImagePtr image(const std::string& path) override;
  void forget(const std::string& path) override;
  void clear();

  // Decodes bytes already read (the same checks but the file's); null when refused.
  [[nodiscard]] static BoardImagePtr Decode(std::span<const uint8_t> bytes, std::string* why = nullptr);

  // Counters (for tests): files read and refusals logged.
  [[nodiscard]] uint64_t filesRead() const;
  [[nodiscard]] uint64_t refusalsLogged() const;

 private:
  struct Refusal {
    uint64_t device = 0, inode = 0, size = 0;
    int64_t mtimeNs = 0;
    bool exists = false;
  };
  mutable std::mutex mutex_;
  std::map<std::string, BoardImagePtr> images_;
  std::map<std::string, Refusal> refused_;
  uint64_t filesRead_ = 0;
  uint64_t refusalsLogged_ = 0;
};

}  // namespace wb
