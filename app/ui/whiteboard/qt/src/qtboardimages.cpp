/*
 * Turns picture files named by path into decoded pictures ready to paint, and keeps the outcome
 * for each path under one mutex. A lookup tries the decoded pictures first, then compares the
 * file's present state with the last refusal, and only then reads and decodes. A decoded picture
 * stays until its path is forgotten or all is cleared, while a refusal holds only as long as the
 * file's state is unchanged. Decoding itself touches none of this shared state.
 */
#include "wbqt/qtboardimages.h"

#include <sys/stat.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <vector>

#include "mtlog/mtlog.h"

namespace wb {

namespace qtboardimages_local {

constexpr const char* kLogModule = "WB_IMAGES";

}  // namespace qtboardimages_local

namespace qil = qtboardimages_local;

// ---- the decoded picture

QtBoardImage::QtBoardImage(const QImage& image) : image_(std::make_unique<QImage>(image)) {}
QtBoardImage::~QtBoardImage() = default;
int QtBoardImage::width() const { return image_->width(); }
int QtBoardImage::height() const { return image_->height(); }

// ---- decoding

BoardImagePtr QtBoardImages::Decode(std::span<const uint8_t> bytes, std::string* why) {
  std::string reason;
  BoardImagePtr out;
  const Format format = sniff(bytes);
  if (bytes.size() > kMaxFileBytes) {
    reason = "file too big";
  } else if (format == Format::Unknown) {
    reason = "not a PNG, JPEG or BMP file";
  } else {
    // fromRawData copies nothing: the caller's bytes must outlive the reader, which ends with this
    // block.
    QByteArray data =
        QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, formatName(format));
    reader.setDecideFormatFromContent(false);
    // Qt counts this limit in MiB: a cap of 67108864 bytes would become 64, and one below 1 MiB
    // would become 0, which Qt takes as no limit.
    reader.setAllocationLimit(static_cast<int>(kMaxDecodedBytes >> 20));
    reader.setAutoTransform(false);
    // The size comes from the header, so an oversized picture is refused before its pixels are
    // decoded.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) {
      reason = "undecodable";
    } else if (!DecodedSizeAllowed(size.width(), size.height())) {
      reason = "picture too large";
    } else {
      QImage image = reader.read();
      if (image.isNull()) {
        reason = "undecodable";
      } else if (!DecodedSizeAllowed(image.width(), image.height())) {
        reason = "picture too large";
      } else {
        out = std::make_shared<QtBoardImage>(image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
      }
    }
  }
  // Also written on success, as an empty string, so no earlier reason is left behind.
  if (why != nullptr) *why = reason;
  return out;
}

// ---- the cache

QtBoardImages::QtBoardImages() = default;
QtBoardImages::~QtBoardImages() = default;

BoardImagePtr QtBoardImages::image(const std::string& path) {
  // Held through reading and decoding, so two threads asking for one path load it once.
  std::lock_guard lock(mutex_);
  if (auto it = images_.find(path); it != images_.end()) return it->second;
  if (path.empty()) return nullptr;

  // Taken before the read: if the file changes in between, the older state is recorded and the
  // next call tries again.
  Refusal state;
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) {
    state.exists = true;
    state.device = st.st_dev;
    state.inode = st.st_ino;
    state.size = static_cast<uint64_t>(st.st_size);
    state.mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  }
  auto refused = refused_.find(path);
  if (refused != refused_.end()) {
    const Refusal& r = refused->second;
    if (r.exists == state.exists && r.device == state.device && r.inode == state.inode && r.size == state.size &&
        r.mtimeNs == state.mtimeNs)
      return nullptr;  // the same file refused before
  }
  // The file checks (a link, not a file, over 32 MiB, another format) log their refusal themselves.
  std::vector<uint8_t> bytes;
  const FileCheck check = ReadPictureFile(path, bytes);
  std::string why = check.refusal;
  BoardImagePtr out;
  if (check.ok) {
    ++filesRead_;
    out = Decode(bytes, &why);
  }
  if (out) {
    refused_.erase(path);
    images_[path] = out;
    return out;
  }
  refused_[path] = state;
  // Counts refusals by the file checks too; the line below logs just the failed decodes.
  ++refusalsLogged_;
  if (check.ok) MT_LOG_WARN(qil::kLogModule, "board picture not shown: %s (%s)\n", path.c_str(), why.c_str());
  return nullptr;
}

void QtBoardImages::forget(const std::string& path) {
  std::lock_guard lock(mutex_);
  images_.erase(path);
  refused_.erase(path);
}

void QtBoardImages::clear() {
  std::lock_guard lock(mutex_);
  images_.clear();
  refused_.clear();
}

uint64_t QtBoardImages::filesRead() const {
  std::lock_guard lock(mutex_);
  return filesRead_;
}

uint64_t QtBoardImages::refusalsLogged() const {
  std::lock_guard lock(mutex_);
  return refusalsLogged_;
}

}  // namespace wb
