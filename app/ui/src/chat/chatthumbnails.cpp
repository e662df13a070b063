#include "chat/chatthumbnails.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPointer>
#include <QUrl>

#include "mtc/platform/dispatch.h"
#include "orb/configfile.h"
#include "orb/orbmodel.h"
#include "orb/safename.h"
#include "orb/timeutil.h"

namespace orbui {

namespace chatthumbnails_local {

// The cache's budget in bytes of decoded pixels.
inline constexpr int64_t kThumbnailBudgetBytes = 64LL * 1024 * 1024;
// A picture file larger than this is not read.
inline constexpr qint64 kThumbnailMaxFileBytes = 64LL * 1024 * 1024;

std::string accountOfLogin() { return orb::OrbModel::getLoginUserNiid(); }

std::string monthOf(const orb::ChatData& chat) {
  return orb::TimeUtil::getYYYYMMDateTypeWithChatTime(chat.strLocalTime.value_or(std::string()));
}

void setWhy(QString* why, const QString& text) {
  if (why != nullptr) *why = text;
}

void installAllocationLimit() {
  static const bool once = [] {
    QImageReader::setAllocationLimit(kChatPictureAllocationLimitMiB);
    return true;
  }();
  (void)once;
}

}  // namespace chatthumbnails_local

QString chatPictureFilePath(int32_t chatType, const orb::ChatData& chat) {
  using namespace chatthumbnails_local;
  const std::string account = accountOfLogin();
  const std::string month = monthOf(chat);
  const std::string name = chat.strMsgInfo.value_or(std::string());
  if (!orb::IsSafeName(account) || !orb::IsSafeName(month) || !orb::IsSafeName(name)) return QString();
  const std::string folder = chatType == 1 ? orb::ConfigFileController::getP2pChatPicturesPathByAccountChar(account.c_str())
                                           : orb::ConfigFileController::getChatroomPicturesPathByAccountChar(account.c_str());
  if (folder.empty()) return QString();
  const std::string monthFolder = orb::JoinSafeName(folder, month);
  if (monthFolder.empty()) return QString();
  return QString::fromStdString(orb::JoinSafeName(monthFolder, name));
}

QByteArray readChatPictureBytes(int32_t chatType, const orb::ChatData& chat) {
  using namespace chatthumbnails_local;
  const std::string account = accountOfLogin();
  const std::string month = monthOf(chat);
  const std::string name = chat.strMsgInfo.value_or(std::string());
  if (!orb::IsSafeName(account) || !orb::IsSafeName(month) || !orb::IsSafeName(name)) return QByteArray();
  std::optional<orb::ImageBytes> bytes =
      chatType == 1 ? orb::ConfigFileController::readP2pChatPictureByName(name, account.c_str(), month)
                    : orb::ConfigFileController::readChatroomPictureByName(name, account.c_str(), month);
  if (!bytes || bytes->empty()) return QByteArray();
  return QByteArray(reinterpret_cast<const char*>(bytes->data()), static_cast<qsizetype>(bytes->size()));
}

QSize checkedPictureSize(QIODevice* device) {
  chatthumbnails_local::installAllocationLimit();
  if (device == nullptr) return QSize();
  QImageReader reader(device);
  reader.setDecideFormatFromContent(true);
  reader.setAutoDetectImageFormat(true);
  if (reader.format().isEmpty()) return QSize();
  const QSize size = reader.size();
  if (!size.isValid() || size.isEmpty()) return QSize();
  if (size.width() > kChatPictureMaxSide || size.height() > kChatPictureMaxSide) return QSize();
  return size;
}

QImage readCheckedPicture(QIODevice* device, QString* why) {
  using namespace chatthumbnails_local;
  installAllocationLimit();
  if (device == nullptr) {
    setWhy(why, QStringLiteral("no data"));
    return QImage();
  }
  QImageReader reader(device);
  reader.setDecideFormatFromContent(true);
  reader.setAutoDetectImageFormat(true);
  if (reader.format().isEmpty()) {
    setWhy(why, QStringLiteral("not a picture"));
    return QImage();
  }
  const QSize size = reader.size();
  if (size.isValid() && (size.width() > kChatPictureMaxSide || size.height() > kChatPictureMaxSide)) {
    setWhy(why, QStringLiteral("picture too large"));
    return QImage();
  }
  QImage image;
  if (!reader.read(&image) || image.isNull()) {
    setWhy(why, reader.errorString());
    return QImage();
  }
  if (image.width() > kChatPictureMaxSide || image.height() > kChatPictureMaxSide) {
    setWhy(why, QStringLiteral("picture too large"));
    return QImage();
  }
  return image;
}

QImage readCheckedPictureData(const QByteArray& data, QString* why) {
  QBuffer buffer;
  buffer.setData(data);
  if (!buffer.open(QIODevice::ReadOnly)) {
    chatthumbnails_local::setWhy(why, QStringLiteral("no data"));
    return QImage();
  }
  return readCheckedPicture(&buffer, why);
}

QImage readCheckedPictureFile(const QString& path, QString* why) {
  QString local = path;
  if (local.startsWith(QStringLiteral("file://"))) local = QUrl(local).toLocalFile();
  if (local.isEmpty()) {
    chatthumbnails_local::setWhy(why, QStringLiteral("no file"));
    return QImage();
  }
  QFile file(local);
  if (!file.open(QIODevice::ReadOnly)) {
    chatthumbnails_local::setWhy(why, QStringLiteral("cannot open the file"));
    return QImage();
  }
  if (file.size() > chatthumbnails_local::kThumbnailMaxFileBytes) {
    chatthumbnails_local::setWhy(why, QStringLiteral("file too large"));
    return QImage();
  }
  return readCheckedPicture(&file, why);
}

// ---- the cache

bool ChatThumbnails::Key::operator<(const Key& o) const {
  if (path != o.path) return path < o.path;
  if (width != o.width) return width < o.width;
  return height < o.height;
}

ChatThumbnails::ChatThumbnails(QObject* parent) : QObject(parent), alive_(std::make_shared<bool>(true)) {
  setObjectName(QStringLiteral("ChatThumbnails"));
}

ChatThumbnails::~ChatThumbnails() = default;

QImage ChatThumbnails::picture(const QString& path, QSize size) {
  if (path.isEmpty() || size.width() <= 0 || size.height() <= 0) return QImage();
  const Key key{path, size.width(), size.height()};
  auto it = images_.find(key);
  if (it != images_.end()) {
    ages_[key] = ++nextAge_;
    return it->second;
  }
  if (missing_.count(key) != 0 || pending_.count(key) != 0) return QImage();
  pending_.insert(key);
  std::weak_ptr<bool> alive = alive_;
  QPointer<ChatThumbnails> self(this);
  mtc::platform::DispatchQueue::concurrent("orbui.chat.thumbnails")->async([alive, self, key] {
    QImage image = readCheckedPictureFile(key.path);
    if (!image.isNull() && (image.width() > key.width || image.height() > key.height)) {
      image = image.scaled(key.width, key.height, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    mtc::platform::MainQueue::async([alive, self, key, image] {
      if (alive.expired() || !self) return;
      self->finished(key, image);
    });
  });
  return QImage();
}

bool ChatThumbnails::isMissing(const QString& path, QSize size) const {
  return missing_.count(Key{path, size.width(), size.height()}) != 0;
}

void ChatThumbnails::forgetMissing() { missing_.clear(); }

void ChatThumbnails::clear() {
  images_.clear();
  ages_.clear();
  missing_.clear();
  bytes_ = 0;
  // Reads still running report into the new state; their keys are pending no more.
  pending_.clear();
  alive_ = std::make_shared<bool>(true);
}

void ChatThumbnails::finished(const Key& key, const QImage& image) {
  if (pending_.erase(key) == 0) return;
  if (image.isNull()) {
    missing_.insert(key);
    return;
  }
  images_[key] = image;
  ages_[key] = ++nextAge_;
  bytes_ += image.sizeInBytes();
  trim();
  emit pictureLoaded(key.path);
}

void ChatThumbnails::trim() {
  while (bytes_ > chatthumbnails_local::kThumbnailBudgetBytes && images_.size() > 1) {
    auto oldest = ages_.begin();
    for (auto it = ages_.begin(); it != ages_.end(); ++it) {
      if (it->second < oldest->second) oldest = it;
    }
    auto image = images_.find(oldest->first);
    if (image != images_.end()) {
      bytes_ -= image->second.sizeInBytes();
      images_.erase(image);
    }
    ages_.erase(oldest);
  }
}

}  // namespace orbui
