#pragma once
// A row of the small-video list (104 points high): one stream's video (the
// stream's own VideoTile moved into videoBackgroundView, fitted with its
// ratio kept; the tile paints the frame ring's slot itself, once per new
// frame), or the local camera's preview tile in localPreView, or a picture
// in place of video; a caption bar along the lower edge with the microphone
// mark and the name (plain text). Rows are reused from page to page: a row
// keeps its tiles, pictures and marks until the list fills it again.

#include <QColor>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>

#include "base/uitimer.h"

class QLabel;
class QProgressBar;
class QPixmap;

namespace orb {
class RtcStreamData;
}

namespace orbui {

class VideoTile;

// The camera capturer as the row reaches it: the media bridge unless a
// test put its own in place.
class SmallVideoCameraPort {
 public:
  virtual ~SmallVideoCameraPort() = default;
  virtual bool isCameraCapturerRunning() = 0;
  virtual void startCameraCapturerDevice() = 0;
  // The capturer's preview tile (null while there is none).
  virtual VideoTile* cameraCapturerPreviewLayer() = 0;
  static SmallVideoCameraPort& current();
  // A stand-in (null: the bridge again). Not owned.
  static void setForTesting(SmallVideoCameraPort* port);
};

class SmallVideoTableCell : public QWidget {
  Q_OBJECT

 public:
  explicit SmallVideoTableCell(QWidget* parent = nullptr);
  ~SmallVideoTableCell() override;

  // Attaches the stream's video, or the local camera's preview.
  void setEaglVideoView(const std::shared_ptr<orb::RtcStreamData>& stream, bool isLocalStream, bool isStaticPic,
                        bool is64BitMeeting);
  // The caption's widths for this text (nothing when it is the one shown).
  void changeLogoWidth(const QString& text, bool isAssistant);
  // The microphone mark, applied on the main queue.
  void setCellCanBeHeard(bool canBeHeard, bool isMute, bool isLocal);
  // At once: the off or the on mark.
  void setMeetingMemberIsMute(bool isMute);
  // The picture of a remote stream (shared content, a phone, audio only).
  void showStaticImageByIsAudio(bool isAudio, bool isPhoneType, bool isAssStream);
  // The picture of the local stream (64 kbit/s, or the camera off: image).
  void showStaticImageByisCameraOff(bool isCameraOff, bool is64BitMeeting, const QPixmap& staticImage);
  // The loading overlay while a stream's video has no frame: none came yet,
  // or its frames stopped (over the last picture); it goes at the next frame
  // the row's tile shows.
  void showIsLoadingVideoView(bool show);
  // The mark stops animating and loses its image.
  void deallocGifView();
  // The application image of that name: the table's, else the row's
  // drawing (drawnImage); null for a name of neither.
  static QPixmap getImageByImageNamed(const QString& name);
  // The pictures the row draws: the microphone marks and the pictures in
  // place of a video (audio, telephone, sharing, the camera off).
  static QStringList drawnImageNames();
  static QPixmap drawnImage(const QString& name);
  // The animated "台标动态麦克风": its frames (0 to kSpeakingFrames - 1),
  // each shown kSpeakingFrameMs, as the rows and the big video play it.
  static constexpr int kSpeakingFrames = 3;
  static constexpr int kSpeakingFrameMs = 300;
  static QPixmap speakingFrame(int frame);

  // The row shows the local stream.
  bool isShowLocalData = false;

  // ---- outlets
  QWidget* videoBackgroundView = nullptr;
  QWidget* localPreView = nullptr;
  QWidget* localView = nullptr;
  QWidget* logoView = nullptr;
  QLabel* logoImageView = nullptr;
  QLabel* logoNameLabel = nullptr;
  QLabel* noStreamImageView = nullptr;
  QWidget* videoLoadingView = nullptr;
  QProgressBar* loadingIndicator = nullptr;
  // The two widths (logoImageViewWidthConstraint, logoViewWidthConstraint).
  int logoImageViewWidthConstraint = 24;
  int logoViewWidthConstraint = 35;

  // What the row shows, for the list and its tests.
  // The border colour of localView's layer (cleared with each mark).
  QColor localViewBorderColor() const { return localViewBorder_; }
  // The tile in videoBackgroundView (null when none).
  VideoTile* videoTile() const;
  // The preview tile in localPreView (null when none).
  VideoTile* previewTile() const;
  // The name of the picture and of the mark shown ("" when none).
  QString noStreamImageName() const { return noStreamImageName_; }
  QString micImageName() const { return micImageName_; }
  bool isMicAnimating() const { return micAnimating_; }

  // The border of localView back to clear.
  void clearLocalViewBorder();

  static constexpr int kLogoHeight = 20;

 Q_SIGNALS:
  // A left-button press on the row (not the second press of a double
  // click).
  void pressed();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void layoutHolders();
  void layoutLogo();
  void showMicImage(const QString& name);
  void startMicAnimation();
  void stopMicAnimation();
  void showNoStreamImage(const QString& name, const QPixmap& image);
  void hideNoStreamImage();

  QColor localViewBorder_ = Qt::transparent;
  QString noStreamImageName_;
  QString micImageName_;
  bool micAnimating_ = false;
  int micFrame_ = 0;
  UiTimer micTimer_;
  QMetaObject::Connection frameShownConnection_;
};

}  // namespace orbui
