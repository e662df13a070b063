#include "chat/chatthumbnails.h"

#include <QPointer>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "mtc/platform/dispatch.h"

namespace orbui {

namespace chatthumbnails_local {

// The cache's budget in bytes of decoded pixels.
inline constexpr int64_t kThumbnailBudgetBytes = ChatThumbnails::kBudgetBytes;

std::atomic<int> decodesRunning{0};
std::atomic<int> decodesMostAtOnce{0};
std::atomic<uint64_t> decodesFinished{0};

// Counts a decode while it runs.
struct DecodeGauge {
  DecodeGauge() {
    const int now = ++decodesRunning;
    int most = decodesMostAtOnce.load();
    while (now > most && !decodesMostAtOnce.compare_exchange_weak(most, now)) {
    }
  }
  ~DecodeGauge() {
    --decodesRunning;
    ++decodesFinished;
  }
  DecodeGauge(const DecodeGauge&) = delete;
  DecodeGauge& operator=(const DecodeGauge&) = delete;
};

// The one queue of the decodes (made once, never released: blocks may
// still be queued at exit).
const std::shared_ptr<mtc::platform::DispatchQueue>& decodeQueue() {
  static const auto* queue =
      new std::shared_ptr<mtc::platform::DispatchQueue>(mtc::platform::DispatchQueue::serial("orbui.chat.pictures"));
  return *queue;
}

// The box a picture asked for within `box` is decoded at: the same box, or
// one of its shape scaled down until its pixels fit the budget (32 bits
// each).
QSize boxWithinBudget(QSize box) {
  const double bytes = double(box.width()) * double(box.height()) * 4;
  if (bytes <= double(kThumbnailBudgetBytes)) return box;
  const double factor = std::sqrt(double(kThumbnailBudgetBytes) / bytes);
  return QSize(std::max(1, int(std::floor(box.width() * factor))), std::max(1, int(std::floor(box.height() * factor))));
}

// The image within the budget on its own (a pixel format wider than 32 bits): scaled down by the square root of
// what it is over (its aspect ratio kept).
QImage withinBudget(const QImage& image) {
  if (image.sizeInBytes() <= kThumbnailBudgetBytes) return image;
  const double factor = std::sqrt(double(kThumbnailBudgetBytes) / double(image.sizeInBytes()));
  const QSize size(std::max(1, int(std::floor(image.width() * factor))),
                   std::max(1, int(std::floor(image.height() * factor))));
  return image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

}  // namespace chatthumbnails_local

void queueChatPictureDecode(std::function<void()> decode) {
  if (!decode) return;
  chatthumbnails_local::decodeQueue()->async([decode = std::move(decode)] {
    chatthumbnails_local::DecodeGauge gauge;
    decode();
  });
}

ChatPictureDecodeCount chatPictureDecodeCount() {
  using namespace chatthumbnails_local;
  return ChatPictureDecodeCount{decodesRunning.load(), decodesMostAtOnce.load(), decodesFinished.load()};
}

void resetChatPictureDecodeCount() {
  chatthumbnails_local::decodesMostAtOnce = 0;
  chatthumbnails_local::decodesFinished = 0;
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
  const QSize box = chatthumbnails_local::boxWithinBudget(size);
  queueChatPictureDecode([alive, self, key, box] {
    // Cleared or gone while it waited: nobody wants it.
    if (alive.expired()) return;
    QImage image = readCheckedPictureFile(key.path, box);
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

std::vector<std::pair<QSize, QSize>> ChatThumbnails::keptSizes() const {
  std::vector<std::pair<QSize, QSize>> sizes;
  for (const auto& [key, image] : images_) sizes.emplace_back(QSize(key.width, key.height), image.size());
  return sizes;
}

void ChatThumbnails::forgetMissing() { missing_.clear(); }

void ChatThumbnails::clear() {
  images_.clear();
  ages_.clear();
  missing_.clear();
  bytes_ = 0;
  // Reads still queued or running report into the new state no more; their
  // keys are pending no more.
  pending_.clear();
  alive_ = std::make_shared<bool>(true);
}

void ChatThumbnails::finished(const Key& key, const QImage& decoded) {
  if (pending_.erase(key) == 0) return;
  if (decoded.isNull()) {
    missing_.insert(key);
    return;
  }
  const QImage image = chatthumbnails_local::withinBudget(decoded);
  auto old = images_.find(key);
  if (old != images_.end()) bytes_ -= old->second.sizeInBytes();
  images_[key] = image;
  ages_[key] = ++nextAge_;
  bytes_ += image.sizeInBytes();
  trim();
  emit pictureLoaded(key.path);
}

void ChatThumbnails::trim() {
  // The newest is within the budget on its own: the oldest go until all are.
  while (bytes_ > chatthumbnails_local::kThumbnailBudgetBytes && !ages_.empty()) {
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
