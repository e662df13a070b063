// The named images: PNGs in the resource "chatimages" (app/ui/resources/
// chatimages, made by tools/gen/gen_chat_images.py), each under its name.
#include "chat/chatimages.h"

#include <QAbstractButton>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QPixmapCache>

#include <mutex>
#include <set>
#include <string>

#include "chat/chatui.h"

// The resource is compiled into the static library: registered on first use
// (outside any namespace, as Qt asks).
void orbuiChatImagesRegisterResource() { Q_INIT_RESOURCE(chatimages); }

namespace orbui {

namespace chatimages_local {

void registerOnce() {
  static std::once_flag once;
  std::call_once(once, [] { orbuiChatImagesRegisterResource(); });
}

// A name is one component: no folder of the resource is reached by it.
bool isImageName(const QString& name) { return !name.isEmpty() && !name.contains(QLatin1Char('/')); }

QString resourcePath(const QString& name) { return QStringLiteral(":/chatimages/") + name + QStringLiteral(".png"); }

// A missing name is told once.
void logMissingOnce(const QString& name) {
  static std::mutex lock;
  static std::set<std::string> told;
  const std::string key = name.toStdString();
  {
    std::lock_guard<std::mutex> guard(lock);
    if (!told.insert(key).second) return;
  }
  chatLog(QStringLiteral("chatImage: no image named \"%1\"").arg(name));
}

}  // namespace chatimages_local

QPixmap chatImage(const QString& name) {
  chatimages_local::registerOnce();
  QPixmap pixmap;
  const QString path = chatimages_local::resourcePath(name);
  if (chatimages_local::isImageName(name)) {
    if (QPixmapCache::find(path, &pixmap)) return pixmap;
    if (pixmap.load(path, "PNG")) {
      QPixmapCache::insert(path, pixmap);
      return pixmap;
    }
  }
  chatimages_local::logMissingOnce(name);
  return QPixmap();
}

bool hasChatImage(const QString& name) {
  chatimages_local::registerOnce();
  return chatimages_local::isImageName(name) && QFile::exists(chatimages_local::resourcePath(name));
}

void setNamedImage(QWidget* control, const QString& name) {
  if (control == nullptr) return;
  control->setProperty("imageName", name);
  const QPixmap pixmap = chatImage(name);
  if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    button->setIcon(QIcon(pixmap));
    if (!pixmap.isNull()) button->setIconSize(pixmap.size());
  } else if (auto* label = qobject_cast<QLabel*>(control)) {
    label->setPixmap(pixmap);
  }
}

}  // namespace orbui
