/*
 * Implements the chat core's text measuring and picture reading with Qt, behind two shared objects
 * made on first use. Callers pass UTF-8 text, bytes or a path and get plain sizes and bytes back,
 * so no Qt type crosses the interface. Picture content goes through the checked readers of the
 * thumbnails code, and a failure is reported as nullopt.
 */
#include "chat/chatportsqt.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QTextLayout>
#include <QUrl>

#include <mutex>

#include "chat/chattablecellview.h"
#include "chat/chatthumbnails.h"
#include "orb/chat/chatports.h"

namespace orbui {

namespace chatportsqt_local {

// The quality of the JPEG copy a picture is sent as.
inline constexpr int kChatJpegQuality = 90;
// A picture file larger than this is not re-encoded.
inline constexpr qint64 kChatPictureMaxFileBytes = 64LL * 1024 * 1024;

class QtChatTextMeasure final : public orb::ChatTextMeasure {
 public:
  QtChatTextMeasure() : font_(chatBubbleFont()) {}

  orb::ChatSize measure(const std::string& utf8, double fontSize, double maxWidth) const override {
    std::lock_guard<std::mutex> guard(lock_);
    // A copy, so the size set for this text does not carry over to the next one.
    QFont font = font_;
    // Rounds to whole pixels, 13.5 to 14; a size of 0 or less keeps the bubble font's own.
    if (fontSize > 0) font.setPixelSize(static_cast<int>(fontSize + 0.5));
    QTextLayout layout;
    const QSizeF size = chatBubbleTextLayout(
        layout, QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())), font, maxWidth);
    return orb::ChatSize{size.width(), size.height()};
  }

 private:
  // Fonts and their engines are shared state of the toolkit: one measure at a time.
  mutable std::mutex lock_;
  QFont font_;
};

QString localPath(const std::string& path) {
  const QString text = QString::fromStdString(path);
  if (text.startsWith(QStringLiteral("file://"))) return QUrl(text).toLocalFile();
  return text;
}

class QtChatPictureCodec final : public orb::ChatPictureCodec {
 public:
  std::optional<orb::ChatSize> pictureSize(const std::vector<uint8_t>& data) const override {
    QBuffer buffer;
    buffer.setData(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()));
    if (!buffer.open(QIODevice::ReadOnly)) return std::nullopt;
    // An invalid size means the check did not accept the bytes as a picture.
    const QSize size = checkedPictureSize(&buffer);
    if (!size.isValid()) return std::nullopt;
    return orb::ChatSize{double(size.width()), double(size.height())};
  }

  std::optional<orb::ChatSize> pictureSizeOfFile(const std::string& path) const override {
    const QString local = localPath(path);
    if (local.isEmpty()) return std::nullopt;
    QFile file(local);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QSize size = checkedPictureSize(&file);
    if (!size.isValid()) return std::nullopt;
    return orb::ChatSize{double(size.width()), double(size.height())};
  }

  std::optional<std::vector<uint8_t>> jpegDataOfFile(const std::string& path) const override {
    const QString local = localPath(path);
    if (local.isEmpty()) return std::nullopt;
    QFile file(local);
    // The size is checked before decoding, so a huge file costs no memory; exactly 64 MiB still
    // passes.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kChatPictureMaxFileBytes) return std::nullopt;
    QImage image = readCheckedPicture(&file);
    if (image.isNull()) return std::nullopt;
    if (image.hasAlphaChannel()) {
      // JPEG has no alpha: transparent parts become white, not black.
      QImage flat(image.size(), QImage::Format_RGB32);
      flat.fill(Qt::white);
      QPainter painter(&flat);
      painter.drawImage(0, 0, image);
      // Ends painting before image shares flat's pixels.
      painter.end();
      image = flat;
    }
    // Declared before the buffer that writes into it, so it outlives that buffer.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly)) return std::nullopt;
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(kChatJpegQuality);
    if (!writer.write(image)) return std::nullopt;
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
  }
};

}  // namespace chatportsqt_local

// The local static is made once even when several threads call first, and callers then share one
// lock and one font.
std::shared_ptr<orb::ChatTextMeasure> qtChatTextMeasure() {
  static const std::shared_ptr<orb::ChatTextMeasure> measure = std::make_shared<chatportsqt_local::QtChatTextMeasure>();
  return measure;
}

std::shared_ptr<orb::ChatPictureCodec> qtChatPictureCodec() {
  static const std::shared_ptr<orb::ChatPictureCodec> codec = std::make_shared<chatportsqt_local::QtChatPictureCodec>();
  return codec;
}

}  // namespace orbui
