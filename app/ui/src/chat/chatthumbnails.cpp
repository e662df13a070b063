#include "chat/chatthumbnails.h"

#include <QPointer>

#include "mtc/platform/dispatch.h"

namespace orbui {

namespace chatthumbnails_local {

// The cache's budget in bytes of decoded pixels.
inline constexpr int64_t kThumbnailBudgetBytes = 64LL * 1024 * 1024;

}  // namespace chatthumbnails_local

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
