#pragma once
// Our picture viewer: the one window that opens a chat picture (a received
// or sent message's picture, a picture of the input). The file is read off
// the main thread (on the chat pictures' decode queue, at most at the
// screen's size) and shown only when its content is a picture
// (readCheckedPicture: the format from the bytes, the size limits); a file
// that is not one opens nothing and is logged. Nothing is handed to another
// program.
//
//   ChatPictureViewer::shareViewer()->openPictureFile(path);

#include <QImage>
#include <QString>
#include <QWidget>

class QLabel;
class QScrollArea;

namespace orbui {

class ChatPictureViewer : public QWidget {
  Q_OBJECT

 public:
  // The application's one viewer (made on first use, main thread).
  static ChatPictureViewer* shareViewer();

  explicit ChatPictureViewer(QWidget* parent = nullptr);
  ~ChatPictureViewer() override;

  // Reads the file (a path, or a "file://" URL text) and shows it when it is
  // a picture; returns at once. A later call replaces an earlier one still
  // reading.
  void openPictureFile(const QString& pathOrUrl);
  // The picture shown (null: none yet) and its file.
  const QImage& picture() const { return picture_; }
  const QString& picturePath() const { return path_; }

 signals:
  void pictureShown(const QString& path);
  void pictureRefused(const QString& path);

 private:
  void showPicture(uint64_t ticket, const QString& path, const QImage& image, const QString& why);

  QScrollArea* scrollArea_ = nullptr;
  QLabel* imageLabel_ = nullptr;
  QImage picture_;
  QString path_;
  uint64_t ticket_ = 0;
};

}  // namespace orbui
