// The named images: PNGs in the resource "chatimages" (app/ui/resources/
// chatimages, made by tools/gen/gen_chat_images.py), each under its name.
#include "chat/chatimages.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QPixmapCache>
#include <QStyle>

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

QString pictureAccessibleName(const QString& name) {
  static const std::pair<const char*, const char*> kSaid[] = {
      {"麦克风-开-台标", "麦克风已开启"},    {"麦克风-关-台标", "麦克风已关闭"},
      {"台标动态麦克风", "正在讲话"},        {"RTC音频静态图片", "语音入会"},
      {"RTC电话静态图片", "电话入会"},       {"staticPicture", "摄像头已关闭"},
  };
  for (const auto& [picture, said] : kSaid) {
    if (name == QString::fromUtf8(picture)) return QString::fromUtf8(said);
  }
  return QString();
}

void setNamedImage(QWidget* control, const QString& name) {
  if (control == nullptr) return;
  control->setProperty("imageName", name);
  QPixmap pixmap = namedPicture(name);
  if (pixmap.isNull()) pixmap = chatImage(name);  // tells the lack once
  if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    // The name carries the state ("-disable", ...): its picture shows as
    // drawn whether the button is enabled or not.
    QIcon icon(pixmap);
    if (!pixmap.isNull()) icon.addPixmap(pixmap, QIcon::Disabled);
    button->setIcon(icon);
    if (!pixmap.isNull()) button->setIconSize(pixmap.size());
  } else if (auto* label = qobject_cast<QLabel*>(control)) {
    label->setPixmap(pixmap);
  }
}

void setNamedFrame(QWidget* control, const QString& name, const QString& rules) {
  if (control == nullptr) return;
  if (control->property("imageName").toString() == name && !control->styleSheet().isEmpty()) return;
  control->setProperty("imageName", name);
  if (!hasChatImage(name)) {
    (void)chatImage(name);  // tells the lack once
    control->setStyleSheet(QString(rules).replace(QStringLiteral("$self"), control->objectName().isEmpty()
                                                                     ? QString::fromLatin1(control->metaObject()->className())
                                                                     : QStringLiteral("#") + control->objectName()));
    return;
  }
  // The frame's corners and edges stay as drawn; its middle stretches. The
  // rule is the control's own (its children keep their looks).
  const QString selector = control->objectName().isEmpty()
                               ? QString::fromLatin1(control->metaObject()->className())
                               : QStringLiteral("#") + control->objectName();
  control->setAttribute(Qt::WA_StyledBackground, true);
  control->setStyleSheet(QStringLiteral("%1{border-image:url(%2) %3 %3 %3 %3 stretch stretch;border-width:%3px;}")
                             .arg(selector, chatimages_local::resourcePath(name))
                             .arg(kNamedFrameEdge) +
                         QString(rules).replace(QStringLiteral("$self"), selector));
}

void setCheckBoxImages(QCheckBox* box, const QString& ticked, const QString& unticked) {
  if (box == nullptr) return;
  const QPixmap picture = chatImage(ticked);
  const QSize size = picture.isNull() ? QSize(14, 14) : picture.size();
  box->setProperty("tickedImageName", ticked);
  box->setProperty("untickedImageName", unticked);
  box->setStyleSheet(QStringLiteral("QCheckBox::indicator{width:%1px;height:%2px;image:url(%4);}"
                                    "QCheckBox[ticked=\"true\"]::indicator{image:url(%3);}")
                         .arg(size.width())
                         .arg(size.height())
                         .arg(chatimages_local::resourcePath(ticked), chatimages_local::resourcePath(unticked)));
  showCheckBoxImage(box, false);
}

void showCheckBoxImage(QCheckBox* box, bool ticked) {
  if (box == nullptr) return;
  box->setProperty("imageName", box->property(ticked ? "tickedImageName" : "untickedImageName"));
  box->setProperty("ticked", ticked);
  box->style()->unpolish(box);
  box->style()->polish(box);
  box->update();
}

}  // namespace orbui
