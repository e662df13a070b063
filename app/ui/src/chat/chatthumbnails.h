#pragma once
// The chat pictures on disk: where a message's picture lies, reading it as
// a picture only when its content is one (the format from the bytes, never
// from the name; an allocation limit of 256 MiB; at most 16384 x 16384),
// decoded at the size it is shown at, and the small caches of the picture
// cells, filled off the main thread.
//
// Every picture the chat screens show (the conversation's bubbles, the
// record rows, the viewer) is decoded on the one serial queue of
// queueChatPictureDecode: one decode at a time, never a whole huge picture
// beside another.
//
//   QImage image = thumbnails->picture(path, QSize(120, 90));  // null: not yet
//   connect(thumbnails, &ChatThumbnails::pictureLoaded, ...);  // then again

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "orb/store/records.h"

class QIODevice;

namespace orbui {

// The largest side of a picture we decode, and the decoder's allocation
// limit in MiB.
inline constexpr int kChatPictureMaxSide = 16384;
inline constexpr int kChatPictureAllocationLimitMiB = 256;

// The local file of a picture message of the signed-in account: the
// pictures folder of the chat kind (1 one-to-one, else chat room), the month
// "yyyy-MM" of strLocalTime, the name strMsgInfo. Empty when the account,
// the month or the name is not one safe path component.
QString chatPictureFilePath(int32_t chatType, const orb::ChatData& chat);
// The picture's bytes read from that folder (ConfigFileController's read by
// the chat kind); empty when there is no such file.
QByteArray readChatPictureBytes(int32_t chatType, const orb::ChatData& chat);

// The size a picture of size `own` is shown at within `box`: its own size
// when it fits, else scaled down to fit, its aspect ratio kept (each side at
// least 1). An invalid or empty box: its own size.
QSize fittedPictureSize(QSize own, QSize box);

// Decodes a picture from the device / the bytes / the file, only when the
// content is a picture format we read and its size is within the limits;
// a null image otherwise (*why, when given, says what failed).
// Thread-safe.
QImage readCheckedPicture(QIODevice* device, QString* why = nullptr);
QImage readCheckedPictureData(const QByteArray& data, QString* why = nullptr);
QImage readCheckedPictureFile(const QString& path, QString* why = nullptr);
// The same, decoded at most at `box` (fittedPictureSize of its own size, as
// QImageReader's scaled size: a format that can decodes at that size only).
// The limits are those of the whole picture: what a whole decode refuses is
// refused scaled too.
QImage readCheckedPicture(QIODevice* device, QSize box, QString* why = nullptr);
QImage readCheckedPictureFile(const QString& path, QSize box, QString* why = nullptr);
// The pixel size of such a picture without decoding it (invalid: not one).
QSize checkedPictureSize(QIODevice* device);

// Runs a decode of a picture to show on the chat pictures' one serial queue
// (after those queued before it; none beside another).
void queueChatPictureDecode(std::function<void()> decode);

// The decodes of that queue, counted: those running now, the most that ever
// ran at once, and those finished.
struct ChatPictureDecodeCount {
  int running = 0;
  int mostAtOnce = 0;
  uint64_t finished = 0;
};
ChatPictureDecodeCount chatPictureDecodeCount();
// Starts the most-at-once and finished counts again (running stays).
void resetChatPictureDecodeCount();

// The picture cells' cache (main thread): a picture asked for and not there
// yet is decoded at the size asked for (queueChatPictureDecode), then kept
// and announced with pictureLoaded. What it keeps is at most kBudgetBytes of
// decoded pixels: the least recently asked for go first, and a picture
// that would be larger than the bound on its own is decoded (and kept)
// scaled down to it. A file that is missing or no picture is remembered as
// such until forgetMissing().
class ChatThumbnails : public QObject {
  Q_OBJECT

 public:
  explicit ChatThumbnails(QObject* parent = nullptr);
  ~ChatThumbnails() override;

  // The picture of the file decoded to fit size (at most at its own size);
  // null while it loads or when the file has none.
  QImage picture(const QString& path, QSize size);
  // True when the file was read and held no picture (or was missing).
  bool isMissing(const QString& path, QSize size) const;
  // Reads missing files again when next asked (a transfer may have put
  // them there since).
  void forgetMissing();
  // Drops everything.
  void clear();
  // Reads started and not finished.
  size_t pendingCount() const { return pending_.size(); }
  // The bound of the pictures kept, in bytes of decoded pixels.
  static constexpr int64_t kBudgetBytes = 64LL * 1024 * 1024;
  // The bytes of the pictures kept now.
  int64_t byteCount() const { return bytes_; }
  // The pictures kept: the size each was asked for and its decoded size.
  std::vector<std::pair<QSize, QSize>> keptSizes() const;

 signals:
  void pictureLoaded(const QString& path);

 private:
  struct Key {
    QString path;
    int width = 0;
    int height = 0;
    bool operator<(const Key& o) const;
  };
  void finished(const Key& key, const QImage& image);
  void trim();

  std::map<Key, QImage> images_;
  std::map<Key, uint64_t> ages_;
  std::set<Key> missing_;
  std::set<Key> pending_;
  uint64_t nextAge_ = 0;
  int64_t bytes_ = 0;
  // Reads still running hold it weakly: none reports after the cache ends.
  std::shared_ptr<bool> alive_;
};

}  // namespace orbui
