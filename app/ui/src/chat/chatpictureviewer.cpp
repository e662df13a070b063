/*
 * Each request takes a new ticket, decodes on the chat pictures' queue and comes back to the main
 * queue, where showPicture checks the ticket and fills the window. The widget's members are
 * touched on the main thread alone; the decode job carries copies and a QPointer. A request ends
 * in pictureShown or pictureRefused unless a newer one has overtaken it or the viewer is gone.
 */
#include "chat/chatpictureviewer.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

#include "base/textlabel.h"
#include "chat/chatthumbnails.h"
#include "chat/chatui.h"
#include "mtc/platform/dispatch.h"

namespace orbui {

namespace chatpictureviewer_local {

// The QPointer turns null when the viewer is destroyed, so shareViewer makes a new one instead of
// returning a dangling pointer.
QPointer<ChatPictureViewer>& sharedViewerSlot() {
  static QPointer<ChatPictureViewer> viewer;
  return viewer;
}

}  // namespace chatpictureviewer_local

ChatPictureViewer* ChatPictureViewer::shareViewer() {
  QPointer<ChatPictureViewer>& slot = chatpictureviewer_local::sharedViewerSlot();
  if (!slot) slot = new ChatPictureViewer();
  return slot;
}

ChatPictureViewer::ChatPictureViewer(QWidget* parent)
    : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("ChatPictureViewer"));
  setWindowTitle(QStringLiteral("图片"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  scrollArea_ = new QScrollArea(this);
  scrollArea_->setObjectName(QStringLiteral("pictureScrollView"));
  scrollArea_->setAlignment(Qt::AlignCenter);
  scrollArea_->setBackgroundRole(QPalette::Dark);
  imageLabel_ = makeTextLabel(scrollArea_);
  imageLabel_->setObjectName(QStringLiteral("pictureImageView"));
  imageLabel_->setAlignment(Qt::AlignCenter);
  scrollArea_->setWidget(imageLabel_);
  // The label fills the viewport, so a small picture stays centred; one larger than the viewport
  // scrolls.
  scrollArea_->setWidgetResizable(true);
  layout->addWidget(scrollArea_);
  resize(640, 480);
}

ChatPictureViewer::~ChatPictureViewer() = default;

void ChatPictureViewer::openPictureFile(const QString& pathOrUrl) {
  QString path = pathOrUrl;
  if (path.startsWith(QStringLiteral("file://"))) path = QUrl(path).toLocalFile();
  // Taken before the path check, so a refused path also cancels a read under way. With calls 1 and
  // 2 pending, result 1 finds ticket_ at 2 and is dropped without a signal.
  const uint64_t ticket = ++ticket_;
  if (path.isEmpty() || !QFileInfo(path).isAbsolute()) {
    showPicture(ticket, pathOrUrl, QImage(), QStringLiteral("not a local file"));
    return;
  }
  // Decoded at most at the screen's size, after the other chat pictures.
  QSize room(kChatPictureMaxSide, kChatPictureMaxSide);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) room = screen->availableGeometry().size();
  QPointer<ChatPictureViewer> self(this);
  queueChatPictureDecode([self, ticket, path, room] {
    QString why;
    QImage image = readCheckedPictureFile(path, room, &why);
    mtc::platform::MainQueue::async([self, ticket, path, image, why] {
      if (!self) return;
      self->showPicture(ticket, path, image, why);
    });
  });
}

void ChatPictureViewer::showPicture(uint64_t ticket, const QString& path, const QImage& image, const QString& why) {
  if (ticket != ticket_) return;
  // A refusal leaves the window and the earlier picture as they were.
  if (image.isNull()) {
    chatLog(QStringLiteral("ChatPictureViewer openPictureFile: not shown (%1)").arg(why));
    emit pictureRefused(path);
    return;
  }
  picture_ = image;
  path_ = path;
  imageLabel_->setPixmap(QPixmap::fromImage(image));
  setWindowTitle(QFileInfo(path).fileName());
  // With 1920 x 1080 available, a 1600 x 1000 picture asks for 1604 x 1004 and gets 1536 x 864; a
  // 50 x 40 one gets the minimum, 200 x 150.
  QSize size = image.size() + QSize(4, 4);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QSize room = screen->availableGeometry().size() * 0.8;
    size = size.boundedTo(room);
  }
  resize(size.expandedTo(QSize(200, 150)));
  show();
  raise();
  activateWindow();
  chatLog(QStringLiteral("ChatPictureViewer openPictureFile: shown"));
  emit pictureShown(path);
}

}  // namespace orbui
