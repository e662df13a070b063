#pragma once
// The chat pictures on disk: where a message's picture lies, reading it as
// a picture only when its content is one (the format from the bytes, never
// from the name; an allocation limit of 256 MiB; at most 16384 x 16384),
// and the small cache of the table's picture cells, filled off the main
// thread.
//
//   QImage image = thumbnails->picture(path, QSize(120, 90));  // null: not yet
//   connect(thumbnails, &ChatThumbnails::pictureLoaded, ...);  // then again

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <set>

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

// Decodes a picture from the device / the bytes / the file, only when the
// content is a picture format we read and its size is within the limits;
// a null image otherwise (*why, when given, says what failed).
// Thread-safe.
QImage readCheckedPicture(QIODevice* device, QString* why = nullptr);
QImage readCheckedPictureData(const QByteArray& data, QString* why = nullptr);
QImage readCheckedPictureFile(const QString& path, QString* why = nullptr);
// The pixel size of such a picture without decoding it (invalid: not one).
QSize checkedPictureSize(QIODevice* device);

// The picture cells' cache (main thread): a picture asked for and not there
// yet is read and scaled on a worker queue, then kept (64 MiB at most, the
// oldest dropped first) and announced with pictureLoaded. A file that is
// missing or no picture is remembered as such until forgetMissing().
class ChatThumbnails : public QObject {
  Q_OBJECT

 public:
  explicit ChatThumbnails(QObject* parent = nullptr);
  ~ChatThumbnails() override;

  // The picture of the file scaled to fit size (kept at most at its own
  // size); null while it loads or when the file has none.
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
