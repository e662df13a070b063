// The chat pictures' files: where a message's picture lies, and reading a
// picture by its content within the limits, whole or at the size shown.
#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QUrl>

#include <map>
#include <mutex>
#include <string>
#include <tuple>

#include "chat/chatthumbnails.h"
#include "orb/configfile.h"
#include "orb/orbmodel.h"
#include "orb/safename.h"
#include "orb/timeutil.h"

namespace orbui {

namespace chatthumbnailsread_local {

// A picture file larger than this is not read.
inline constexpr qint64 kThumbnailMaxFileBytes = 64LL * 1024 * 1024;

// Asked for anew at each call and never kept, so a path built after a change of account follows
// the new one.
std::string accountOfLogin() { return orb::OrbModel::getLoginUserNiid(); }

std::string monthOf(const orb::ChatData& chat) {
  // A record without a time passes an empty string on; both callers put the result through
  // IsSafeName before it becomes part of a path.
  return orb::TimeUtil::getYYYYMMDateTypeWithChatTime(chat.strLocalTime.value_or(std::string()));
}

// The account's pictures folder of the chat kind, made once and then kept
// (the rows ask for it at every paint).
std::string picturesFolder(bool p2p, const std::string& account) {
  // One map serves all callers, so the lock is held from the lookup to the insertion: two threads
  // asking for the same folder at once cannot both work it out.
  static std::mutex lock;
  static std::map<std::tuple<bool, std::string, std::string>, std::string> folders;
  // Under the data folder of now (a new home is a new folder).
  const auto key = std::make_tuple(p2p, account, orb::ConfigFileController::configFilePathInApplicationSupport());
  std::lock_guard<std::mutex> guard(lock);
  auto it = folders.find(key);
  if (it != folders.end()) return it->second;
  std::string folder = p2p ? orb::ConfigFileController::getP2pChatPicturesPathByAccountChar(account.c_str())
                           : orb::ConfigFileController::getChatroomPicturesPathByAccountChar(account.c_str());
  // An empty result is not kept, so the folder is asked for again next time instead of staying
  // unavailable for the life of the process.
  if (!folder.empty()) folders.emplace(key, folder);
  return folder;
}

void setWhy(QString* why, const QString& text) {
  if (why != nullptr) *why = text;
}

// What the reader's allocation limit refuses of a whole decode of the
// picture (in the pixel format it decodes to; 32 bits when it does not say).
bool overAllocationLimit(QSize size, QImage::Format format) {
  const qint64 depth = format == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(format).bitsPerPixel();
  // A line is rounded up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, so 4 words or 16
  // bytes. The arithmetic is 64-bit because 16384 x 16384 pixels of 64 bits come to 2^31 bytes,
  // one more than an int holds.
  const qint64 bytesPerLine = (qint64(size.width()) * depth + 31) / 32 * 4;
  // Exactly 256 MiB still passes, such as 8192 x 8192 at 32 bits.
  return bytesPerLine * size.height() > qint64(kChatPictureAllocationLimitMiB) * 1024 * 1024;
}

void installAllocationLimit() {
  // The limit is a static setting of QImageReader, shared by every reader in the process. The
  // static initialiser sets it once, even when several threads arrive together.
  static const bool once = [] {
    QImageReader::setAllocationLimit(kChatPictureAllocationLimitMiB);
    return true;
  }();
  (void)once;
}

}  // namespace chatthumbnailsread_local

QString chatPictureFilePath(int32_t chatType, const orb::ChatData& chat) {
  using namespace chatthumbnailsread_local;
  const std::string account = accountOfLogin();
  const std::string month = monthOf(chat);
  const std::string name = chat.strMsgInfo.value_or(std::string());
  // Checked before picturesFolder is called, so an unsafe account name neither reaches the folder
  // lookup nor becomes a key in its map.
  if (!orb::IsSafeName(account) || !orb::IsSafeName(month) || !orb::IsSafeName(name)) return QString();
  const std::string folder = picturesFolder(chatType == 1, account);
  if (folder.empty()) return QString();
  const std::string monthFolder = orb::JoinSafeName(folder, month);
  // Stops here because the name would otherwise be joined to an empty folder.
  if (monthFolder.empty()) return QString();
  return QString::fromStdString(orb::JoinSafeName(monthFolder, name));
}

QByteArray readChatPictureBytes(int32_t chatType, const orb::ChatData& chat) {
  using namespace chatthumbnailsread_local;
  const std::string account = accountOfLogin();
  const std::string month = monthOf(chat);
  const std::string name = chat.strMsgInfo.value_or(std::string());
  if (!orb::IsSafeName(account) || !orb::IsSafeName(month) || !orb::IsSafeName(name)) return QByteArray();
  std::optional<orb::ImageBytes> bytes =
      chatType == 1 ? orb::ConfigFileController::readP2pChatPictureByName(name, account.c_str(), month)
                    : orb::ConfigFileController::readChatroomPictureByName(name, account.c_str(), month);
  // A missing file and an empty one look the same to the caller.
  if (!bytes || bytes->empty()) return QByteArray();
  // This constructor copies the bytes, so the result outlives the local buffer.
  return QByteArray(reinterpret_cast<const char*>(bytes->data()), static_cast<qsizetype>(bytes->size()));
}

QSize checkedPictureSize(QIODevice* device) {
  chatthumbnailsread_local::installAllocationLimit();
  if (device == nullptr) return QSize();
  QImageReader reader(device);
  reader.setDecideFormatFromContent(true);
  reader.setAutoDetectImageFormat(true);
  if (reader.format().isEmpty()) return QSize();
  // A format that cannot tell its size in advance yields an invalid size here, although
  // readCheckedPicture may still decode it.
  const QSize size = reader.size();
  if (!size.isValid() || size.isEmpty()) return QSize();
  if (size.width() > kChatPictureMaxSide || size.height() > kChatPictureMaxSide) return QSize();
  return size;
}

QSize fittedPictureSize(QSize own, QSize box) {
  if (!own.isValid() || own.isEmpty()) return own;
  if (!box.isValid() || box.isEmpty()) return own;
  // Small pictures are never enlarged: 100 x 50 in a box of 120 x 90 stays 100 x 50.
  if (own.width() <= box.width() && own.height() <= box.height()) return own;
  QSize fitted = own.scaled(box, Qt::KeepAspectRatio);
  // A very flat picture can lose a side to rounding: 5000 x 10 in 100 x 100 scales to 100 x 0 and
  // becomes 100 x 1. The box has no empty side, so raising to 1 cannot leave it.
  fitted = fitted.boundedTo(box).expandedTo(QSize(1, 1));
  return fitted;
}

// The invalid QSize stands for no box, which means a whole decode.
QImage readCheckedPicture(QIODevice* device, QString* why) { return readCheckedPicture(device, QSize(), why); }

QImage readCheckedPicture(QIODevice* device, QSize box, QString* why) {
  using namespace chatthumbnailsread_local;
  installAllocationLimit();
  if (device == nullptr) {
    setWhy(why, QStringLiteral("no data"));
    return QImage();
  }
  QImageReader reader(device);
  // The device may be a QFile, whose suffix could otherwise sway the choice of format.
  reader.setDecideFormatFromContent(true);
  reader.setAutoDetectImageFormat(true);
  if (reader.format().isEmpty()) {
    setWhy(why, QStringLiteral("not a picture"));
    return QImage();
  }
  const QSize size = reader.size();
  // Refused before any pixels are decoded. An unknown size passes here and is tested on the
  // decoded image below.
  if (size.isValid() && (size.width() > kChatPictureMaxSide || size.height() > kChatPictureMaxSide)) {
    setWhy(why, QStringLiteral("picture too large"));
    return QImage();
  }
  const bool scaled = box.isValid() && !box.isEmpty();
  if (scaled && size.isValid() && !size.isEmpty()) {
    const QSize shown = fittedPictureSize(size, box);
    // A picture that already fits is decoded whole, where the reader applies its allocation limit
    // itself; only the scaled path needs the explicit test.
    if (shown != size) {
      // A whole decode the limit refuses is refused here as well, though a
      // scaled one might allocate less.
      if (overAllocationLimit(size, reader.imageFormat())) {
        setWhy(why, QStringLiteral("picture too large"));
        return QImage();
      }
      // Has to be set before read(). For example, 4000 x 3000 in a box of 120 x 90 is decoded to
      // 120 x 90.
      reader.setScaledSize(shown);
    }
  }
  QImage image;
  if (!reader.read(&image) || image.isNull()) {
    setWhy(why, reader.errorString());
    return QImage();
  }
  // Catches the pictures whose size was unknown before decoding.
  if (image.width() > kChatPictureMaxSide || image.height() > kChatPictureMaxSide) {
    setWhy(why, QStringLiteral("picture too large"));
    return QImage();
  }
  // A reader that did not tell the size beforehand: scaled now.
  if (scaled && (image.width() > box.width() || image.height() > box.height()))
    image = image.scaled(fittedPictureSize(image.size(), box), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return image;
}

QImage readCheckedPictureData(const QByteArray& data, QString* why) {
  QBuffer buffer;
  buffer.setData(data);
  if (!buffer.open(QIODevice::ReadOnly)) {
    chatthumbnailsread_local::setWhy(why, QStringLiteral("no data"));
    return QImage();
  }
  // The image is fully decoded before the buffer goes out of scope.
  return readCheckedPicture(&buffer, why);
}

QImage readCheckedPictureFile(const QString& path, QString* why) { return readCheckedPictureFile(path, QSize(), why); }

QImage readCheckedPictureFile(const QString& path, QSize box, QString* why) {
  QString local = path;
  if (local.startsWith(QStringLiteral("file://"))) local = QUrl(local).toLocalFile();
  if (local.isEmpty()) {
    chatthumbnailsread_local::setWhy(why, QStringLiteral("no file"));
    return QImage();
  }
  QFile file(local);
  if (!file.open(QIODevice::ReadOnly)) {
    chatthumbnailsread_local::setWhy(why, QStringLiteral("cannot open the file"));
    return QImage();
  }
  // Judged by the size on disk, before the reader looks at the content; a file of exactly 64 MiB
  // is still read.
  if (file.size() > chatthumbnailsread_local::kThumbnailMaxFileBytes) {
    chatthumbnailsread_local::setWhy(why, QStringLiteral("file too large"));
    return QImage();
  }
  return readCheckedPicture(&file, box, why);
}

}  // namespace orbui
