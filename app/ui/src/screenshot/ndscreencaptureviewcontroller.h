#pragma once
// NDScreenCaptureViewController: the screenshot tool (one entry, used by the
// chat view's screenshot button and by the hot key).
//
// One instance per process (shareInstance). A capture freezes the primary
// screen, lists its windows (the excluded one left out) and lays the overlay
// (ScreenCaptureWindowController) over the screen with this page as its
// content. The user highlights a window under the pointer or the whole
// screen, clicks to take it or drags out a region (with eight handles to
// resize it and a press inside to move it), marks it up with the tool bar
// (rectangle, ellipse, arrow, pen, text, undo) and ends with save (a PNG
// file of the user's choice), close, or done (a JPEG under 4 MiB stored in
// the screenshot folder, put on the clipboard and handed to the caller's
// completion). Escape and a right click cancel. While the region is being
// chosen a magnifier follows the pointer.
//
// Positions the tool works with (region frames, pointer positions of the
// mouse operations) are points with the origin at the bottom-left corner of
// the primary screen, y growing upwards; the widget events are turned into
// them.
//
//   auto* tool = OrbViewController::shareInstance<NDScreenCaptureViewController>();
//   tool->startScreenCaptureWithExcludeWindow(exclude ? &windowId : nullptr,
//       [](const QImage& image, const QString& path) { ... });

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base/orbviewcontroller.h"

class QAbstractButton;
class QLabel;
class QPushButton;

namespace orbui {

class ScreenCaptureSource;
class ShotDragDot;
class ShotTextField;

// A window that can be highlighted: its number and its frame (points,
// bottom-left origin).
struct OnScreenWindowInfo {
  uint32_t windowNumber = 0;
  QRectF frame;
};

class NDScreenCaptureViewController : public OrbMacViewController {
  Q_OBJECT

 public:
  // The finished picture and the path of its file.
  using CompleteCallback = std::function<void(const QImage& image, const QString& imagePath)>;

  // curMouseWindowIndex: nothing highlighted yet / the whole screen.
  static constexpr int64_t kNoWindowIndex = -999;
  static constexpr int64_t kWholeScreenIndex = -1;
  // curDragDirection.
  enum DragDirection : int32_t {
    kDragUp = 0,
    kDragDown = 1,
    kDragLeft = 2,
    kDragRight = 3,
    kDragUpLeft = 4,
    kDragDownLeft = 5,
    kDragUpRight = 6,
    kDragDownRight = 7,
    kDragMove = 8,
    kDragNone = 9,
  };
  // drawShape: the tool-bar buttons' tags.
  enum ToolTag : int32_t {
    kToolRectangle = 101,
    kToolCircle = 102,
    kToolArrow = 103,
    kToolPen = 104,
    kToolText = 105,
    kToolRepeal = 106,
    kToolSave = 107,
    kToolCancel = 108,
    kToolConfirm = 109,
  };

  explicit NDScreenCaptureViewController(QWidget* parent = nullptr);
  ~NDScreenCaptureViewController() override;

  // ---- start and stop
  // Starts a capture, leaving the window with that number (an X11 window id)
  // out when given (null: none). Ignored (the callback dropped) while a
  // capture runs.
  void startScreenCaptureWithExcludeWindow(const uint32_t* excludeWindow, CompleteCallback complete);
  // Ends the capture without calling the completion.
  void stopScreenCapture();
  bool isScreenCapturing() const { return isScreenCapturing_; }

  // ---- the mouse and the keyboard (positions: points, bottom-left origin)
  void mouseMoved(const QPointF& point);
  // clickCount 2 is a double click.
  void mouseDown(const QPointF& point, int clickCount = 1);
  void mouseDragged(const QPointF& point);
  void mouseUp(const QPointF& point);
  void rightMouseDown();

  // ---- the region
  void shotWindowOnScreenWithMousePosition(const QPointF& point);
  void setShotContentViewFrame(const QRectF& frame);
  void setDragDirectionWithMousePosition(const QPointF& point);
  void dragShotContentViewToPoint(const QPointF& point);

  // ---- the tool bar
  void drawGraphButtonClicked(QAbstractButton* sender);
  void repealButtonClicked();
  void saveButtonClicked();
  void cancelButtonClicked();
  void confirmButtonClicked();
  void setToolButtonWithMousePosition(const QPointF& point);
  // A copy of the picture with the mark in progress drawn on it.
  QImage drawGraphOnImage(const QImage& image);
  // A text field at that frame (shotImageView's points, bottom-left origin).
  void addTextFieldOnShotImageView(const QRectF& frame);
  // The text field's delegate: its frame follows its text.
  void controlTextDidChange();

  // ---- the magnifier
  void setPreviewWithMousePosition(const QPointF& point);

  // ---- the pictures
  QImage shotScreenImageWithFrame(const QRectF& frame);
  QImage shotImageForWindowId(uint32_t windowId, const QRectF& frame);
  QImage shotImageFromCGImageRef(const QImage& image, const QRectF& frame) const;
  static QImage createARGBBitmapContextFromImageRef(const QImage& image);

  // ---- state (read by the callers and the tests)
  int64_t curMouseWindowIndex() const { return curMouseWindowIndex_; }
  int32_t curDragDirection() const { return curDragDirection_; }
  bool isShotDraging() const { return isShotDraging_; }
  bool isDrawing() const { return isDrawing_; }
  int32_t drawShape() const { return drawShape_; }
  // The tool-bar button showing its hover image (0: none).
  int32_t hoverToolTag() const { return hoverToolTag_; }
  const std::vector<QImage>& shotImageArray() const { return shotImageArray_; }
  const std::vector<OnScreenWindowInfo>& allWindowInfoArray() const { return allWindowInfoArray_; }
  const std::vector<uint32_t>& allWindowIdArray() const { return allWindowIdArray_; }
  int64_t windowCount() const { return static_cast<int64_t>(allWindowInfoArray_.size()); }
  const QImage& totalScreenImage() const { return totalScreenImage_; }
  const QImage& totalScreenBitmapContext() const { return totalScreenBitmapContext_; }
  // The region: contentView's frame (points, bottom-left origin).
  QRectF shotContentViewFrame() const;
  double shotSizeViewBottomConstraint() const { return shotSizeViewBottomConstant_; }
  double toolViewTopConstraint() const { return toolViewTopConstant_; }
  // The magnifier's image view: left, bottom, width, height inside the 120 x 100 area.
  QRectF previewImageViewFrame() const;
  // The box: left edge from the screen's left, top edge from the screen's top.
  QPointF previewBoxOrigin() const { return QPointF(previewLeftConstant_, previewTopConstant_); }
  // The picture the magnifier shows (the crop of the frozen picture).
  const QImage& previewImage() const { return previewImage_; }
  ShotTextField* shotTextField() const;
  // The name the last save panel suggested ("OrbPic_yyyyMMddHHmmss").
  const QString& lastSuggestedSaveName() const { return lastSuggestedSaveName_; }
  bool isShotTextFieldOpen() const;

  // ---- outlets
  QLabel* backgroundImageView() const { return backgroundImageView_; }
  QWidget* contentView() const { return contentView_; }
  QWidget* shotSizeView() const { return shotSizeView_; }
  QLabel* shotSizeLabel() const { return shotSizeLabel_; }
  QLabel* shotImageView() const { return shotImageView_; }
  QWidget* shotDragView() const { return shotDragView_; }
  QWidget* toolView() const { return toolView_; }
  QWidget* previewView() const { return previewView_; }
  QLabel* previewImageView() const { return previewImageView_; }
  QLabel* previewPositionLabel() const { return previewPositionLabel_; }
  QLabel* previewColorLabel() const { return previewColorLabel_; }
  // The tool-bar button of that tag (101-109).
  QPushButton* toolButton(int tag) const;

  // ---- seams
  // The source of pictures and windows (the default one at the first start
  // when none was set).
  void setScreenCaptureSource(std::unique_ptr<ScreenCaptureSource> source);
  // Answers the next save panel with that path (an empty text: cancelled)
  // instead of asking the user.
  static void setNextSavePath(const QString& path);

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void freshUIByLanguage() override;
  // Every capture: the flags reset, the key monitor installed.
  void viewWillAppear();
  void viewDidAppear();
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void getOnScreenAllWindowInfo();
  void clearViewData();
  void initBackgroundView();
  void initToolView();
  void layoutShotViews();
  void layoutTextField();
  void showShotImage(const QImage& image);
  void commitTextField();
  void removeTextField();
  bool pointInRegion(const QPointF& point) const;
  void drawingMouseDown(const QPointF& point);
  void drawingMouseDragged(const QPointF& point);
  void drawingMouseUp(const QPointF& point);
  void writeSavedPicture(const QImage& picture, const QString& path);
  QPointF toViewPoint(const QPointF& widgetPos) const;
  QPointF toShotImagePoint(const QPointF& point) const;
  QSizeF screenSize() const;
  ScreenCaptureSource* source();

  // ---- state
  CompleteCallback captureCompleteCallback_;
  bool isScreenCapturing_ = false;
  bool isShowAlert_ = false;
  // A copy of the caller's window number (the caller's storage may go away).
  std::optional<uint32_t> excludeWindowId_;
  std::vector<uint32_t> allWindowIdArray_;
  std::vector<OnScreenWindowInfo> allWindowInfoArray_;
  QImage totalScreenImage_;
  QImage totalScreenBitmapContext_;
  float sx_ = 1, sy_ = 1;
  QSizeF captureScreenSize_;
  int64_t curMouseWindowIndex_ = kNoWindowIndex;
  QPointF startShotPoint_;
  bool isShotDraging_ = false;
  int32_t curDragDirection_ = kDragNone;
  QPointF changeShotStartPoint_;
  QRectF changeshotStartFrame_;
  // The region when the current adjustment began.
  QRectF adjustStartFrame_;
  std::vector<QImage> shotImageArray_;
  bool keyDownMonitor_ = false;
  // The key press the monitor saw last (seen once on its way up the widgets).
  const QEvent* handledKeyEvent_ = nullptr;
  // The annotation (the marks of the tool bar).
  bool isDrawing_ = false;
  int32_t drawShape_ = 0;
  int32_t hoverToolTag_ = 0;
  QColor drawColor_;
  double drawWidth_ = 2;
  QPointF pointArray_[6];
  int32_t pointCount_ = 0;
  // The picture shotImageView shows.
  QImage shownImage_;
  QPointer<ShotTextField> shotTextField_;
  QRectF shotTextFieldFrame_;
  std::vector<QPixmap> toolButtonNormalImageArray_;
  std::vector<QPixmap> toolButtonDownImageArray_;
  std::unique_ptr<ScreenCaptureSource> source_;

  // ---- the layout's constants
  QRectF contentFrame_;
  double shotSizeViewBottomConstant_ = -2;
  double toolViewTopConstant_ = 8;
  double previewLeftConstant_ = 0, previewTopConstant_ = 0;
  QRectF previewImageViewFrame_{0, 0, 120, 100};
  QImage previewImage_;
  QString lastSuggestedSaveName_;

  // ---- outlets
  QLabel* backgroundImageView_ = nullptr;
  QWidget* topBackgroundView_ = nullptr;
  QWidget* bottomBackgroundView_ = nullptr;
  QWidget* leftBackgroundView_ = nullptr;
  QWidget* rightBackgroundView_ = nullptr;
  QWidget* contentView_ = nullptr;
  QWidget* shotSizeView_ = nullptr;
  QLabel* shotSizeLabel_ = nullptr;
  QLabel* shotImageView_ = nullptr;
  QWidget* shotDragView_ = nullptr;
  ShotDragDot* dragDots_[8] = {};
  QWidget* toolView_ = nullptr;
  QPushButton* toolButtons_[9] = {};
  QWidget* previewView_ = nullptr;
  QLabel* previewImageView_ = nullptr;
  QWidget* previewInfoView_ = nullptr;
  QLabel* previewPositionLabel_ = nullptr;
  QLabel* previewColorLabel_ = nullptr;
};

}  // namespace orbui
