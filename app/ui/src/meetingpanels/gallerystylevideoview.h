#pragma once
// A gallery tile: one stream of the meeting, its video (the stream's
// VideoTile, painting the bridge's frame ring in place) fitted into the
// tile with its ratio kept, or a picture in place of video (audio only, a
// phone, the camera off, a 64 kbit/s meeting), the loading overlay while a
// remote video has no frame yet, and a caption bar in the lower left corner
// with the microphone mark (off, on, speaking) and the owner's name.
//
// The tile's own view:
//   videoBackgroundView  the video (or the camera preview), grey 20
//     logoView           the caption bar (here, or in noStreamImageView)
//       logoImageView    the microphone mark
//       logoNameLabel    the name (plain text)
//   noStreamImageView    the picture in place of video, grey 20
//   videoLoadingView     the loading overlay, black at 0.5
//     loadingIndicator
// Caption widths and microphone marks are applied on the main queue after
// the call (the last one queued wins).
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>

#include "orb/meeting/rtcstreamrecords.h"

class QLabel;
class QPixmap;

namespace orbui {

class UiTimer;
class VideoTile;

// The width of one layout rule (what the tile's interface file holds).
struct GalleryWidthConstraint {
  double constant = 0.0;
};

// What the tile needs of the local camera: the media bridge's capturer and
// the view factory's preview tile (a test puts its own in place).
class GalleryCameraPorts {
 public:
  virtual ~GalleryCameraPorts() = default;
  virtual bool isCameraCapturerRunning() = 0;
  virtual void startCameraCapturerDevice() = 0;
  // The camera's preview tile; null when there is none.
  virtual VideoTile* cameraCapturerPreviewLayer() = 0;
  virtual bool isInMeeting() = 0;

  // The ports in use (the bridge's and the installed factory's unless a
  // test set others; null: those again). Not owned.
  static GalleryCameraPorts& current();
  static void setCurrent(GalleryCameraPorts* ports);
};

class GallerySmallVideoViewController : public QWidget {
  Q_OBJECT

 public:
  explicit GallerySmallVideoViewController(QWidget* parent = nullptr);
  ~GallerySmallVideoViewController() override;

  // ---- the outlets
  QWidget* videoBackgroundView = nullptr;
  QWidget* logoView = nullptr;
  QLabel* logoImageView = nullptr;
  QLabel* logoNameLabel = nullptr;
  GalleryWidthConstraint logoImageViewWidthConstraint;
  GalleryWidthConstraint logoViewWidthConstraint;
  QLabel* noStreamImageView = nullptr;
  QWidget* videoLoadingView = nullptr;
  QWidget* loadingIndicator = nullptr;

  // ---- the stream shown
  const orb::RtcStreamDataPtr& data() const { return data_; }
  void setData(orb::RtcStreamDataPtr data);

  // Sets the tile's frame and lays its views out over it at once.
  void setFrame(const QRect& frame);

  // Attaches the stream's video (stream may be null) fitted into a tile of
  // `size`, or the local camera's preview.
  void setEaglVideoView(const orb::RtcStreamDataPtr& stream, bool isLocalStream, bool isStaticPic, bool is64BitMeeting,
                        const QSize& size);
  // The caption's name (null text: empty) and, on the main queue, its widths.
  void changeLogoWidth(const QString& name, bool isAssistant);
  // The picture of a remote stream.
  void showStaticImageByIsAudio(bool isAudio, bool isPhoneType);
  // The picture of the local stream.
  void showStaticImageByisCameraOff(bool isCameraOff, bool is64BitMeeting);
  // The waiting look (the dimmed overlay with its indicator): over a video
  // that has not shown a frame yet and over the last picture of a video
  // whose frames stopped alike. The next frame takes it away.
  void showIsLoadingVideoView(bool show);
  // The microphone mark, on the main queue: muted wins over heard.
  void setMemberCanBeHeard(bool canBeHeard, bool isMute, bool isLocal);
  void setMeetingMemberIsMute(bool isMute);
  // The application's picture of that name (a picture drawn here); null
  // for a name the tile does not draw.
  static QPixmap getImageByImageNamed(const QString& name);
  // The names of the pictures the tile draws.
  static QStringList drawnImageNames();

  // ---- read back
  // The name of the picture in noStreamImageView / the microphone mark.
  QString noStreamImageName() const;
  QString microphoneImageName() const;
  bool microphoneAnimates() const;
  // The stream's video tile now in videoBackgroundView (null: none).
  VideoTile* videoTile() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutViews();
  void placeLogoIn(QWidget* holder);
  void setMicrophoneImage(const QString& name, bool animates);
  void watchFirstFrame(VideoTile* tile);

  orb::RtcStreamDataPtr data_;
  std::unique_ptr<UiTimer> micAnimation_;
  int micFrame_ = 0;
  QPointer<VideoTile> watchedTile_;
  QMetaObject::Connection frameWatch_;
};

}  // namespace orbui
