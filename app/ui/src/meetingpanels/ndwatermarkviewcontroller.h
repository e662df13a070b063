#pragma once
// The meeting watermark: a clear layer over the video area on which the
// signed-in user's name is repeated in faint rows (180 high), turned by 30
// degrees about the layer's centre. The layer never scrolls: a wheel turn
// over it goes on to the meeting window, which handles it as a turn over
// that point. And the small popup whose one button switches the watermark.

#include <QFont>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>

#include "meetingpanels/meetingpanel.h"

class QPushButton;
class QShowEvent;
class QWheelEvent;

namespace orbui {

class MeetingViewController;
class NDWaterMarkCellView;

class WaterMarkCellViewDelegate {
 public:
  virtual ~WaterMarkCellViewDelegate() = default;
  // A cell draws.
  virtual void waterMarkCellDrawingRect() = 0;
};

class NDWaterMarkScrollViewDelegate {
 public:
  virtual ~NDWaterMarkScrollViewDelegate() = default;
  // A wheel turn over the layer (the event's position in the source's
  // coordinates).
  virtual void waterMarkScrollWheel(QWidget* source, QWheelEvent* event) = 0;
};

// One row of the layer: its line drawn in "PingFangSC-Regular" 22 (the
// pinned CJK font standing in), white at 0.2 with a black outline at 0.15.
class NDWaterMarkCellView : public QObject {
  Q_OBJECT

 public:
  static constexpr const char* kIdentifier = "WaterMarkCellView";

  explicit NDWaterMarkCellView(QObject* parent = nullptr);
  void setWaterMarkNameLabel(const QString& line);
  QString nameLabel() const { return nameLabel_; }
  void setDelegate(WaterMarkCellViewDelegate* delegate) { delegate_ = delegate; }
  // Draws the row into rect (the row's rectangle in the painter's
  // coordinates) and tells the delegate.
  void draw(QPainter& painter, const QRectF& rect);

 private:
  QString nameLabel_;
  WaterMarkCellViewDelegate* delegate_ = nullptr;
};

// The rows' table: draws the cells one under another, turned by its scroll
// view's rotation.
class WaterMarkTableView : public QWidget {
  Q_OBJECT

 public:
  explicit WaterMarkTableView(QWidget* parent = nullptr);
  void setCells(QList<NDWaterMarkCellView*> cells);
  int rowCount() const { return static_cast<int>(cells_.size()); }
  void setRotation(double degrees);
  // The painting is kept for the part of the layer in view.
  void invalidatePaintCache();
  int paintedFrames() const { return paintedFrames_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void renderRows(QPainter& painter);

  QList<NDWaterMarkCellView*> cells_;
  double rotation_ = 0;
  QImage cache_;
  QRect cacheRect_;
  int paintedFrames_ = 0;
};

// Holds the table; passes every wheel turn to its delegate and never
// scrolls.
class WaterMarkScrollView : public QWidget {
  Q_OBJECT

 public:
  explicit WaterMarkScrollView(QWidget* parent = nullptr);
  void setDelegate(NDWaterMarkScrollViewDelegate* delegate) { delegate_ = delegate; }
  NDWaterMarkScrollViewDelegate* delegate() const { return delegate_; }
  // The turn about the centre, in degrees (counter-clockwise on screen).
  double frameCenterRotation() const { return rotation_; }
  void setFrameCenterRotation(double degrees);
  WaterMarkTableView* tableView() const { return table_; }

 protected:
  void wheelEvent(QWheelEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  NDWaterMarkScrollViewDelegate* delegate_ = nullptr;
  WaterMarkTableView* table_ = nullptr;
  double rotation_ = 0;
};

class NDWaterMarkViewController : public MeetingPanel, public WaterMarkCellViewDelegate {
  Q_OBJECT
  ORBUI_MEETING_PANEL_SHARED(NDWaterMarkViewController)

 public:
  NDWaterMarkViewController();
  ~NDWaterMarkViewController() override;
  void setDelegate(MeetingViewController* delegate);
  MeetingViewController* delegate() const { return delegate_.data(); }
  // Stores the text, builds the rows anew and reloads the table (the name;
  // empty allowed).
  void createWaterMarkView(const QString& name);
  QString waterMarkText() const { return nameString; }

  // ---- the table
  int numberOfRowsInTableView() const { return static_cast<int>(dataSource.size()); }
  int tableViewHeightOfRow(int row) const;
  NDWaterMarkCellView* cellAtRow(int row) const;

  // ---- WaterMarkCellViewDelegate
  void waterMarkCellDrawingRect() override;

  // The watermark's font: "PingFangSC-Regular" 22, the pinned CJK font where
  // that one is missing.
  static QFont waterMarkFont();
  // The main screen the rows are counted for (tests set it; else the
  // primary screen).
  static void setMainScreenSizeForTesting(const QSize& size);

  QString nameString;
  QStringList dataSource;
  WaterMarkScrollView* waterMarkScrollView = nullptr;
  WaterMarkTableView* waterMarkTableView = nullptr;
  QWidget* backgroundView = nullptr;

 protected:
  void loadView() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  class WheelRelay;
  void reloadTable();

  QPointer<MeetingViewController> delegate_;
  std::unique_ptr<WheelRelay> wheelRelay_;
  QList<NDWaterMarkCellView*> cells_;
};

// The popup's one button: switches the watermark to the opposite of the
// meeting's state.
class WaterMarkExtendViewController : public MeetingPanel {
  Q_OBJECT
  ORBUI_MEETING_PANEL_SHARED(WaterMarkExtendViewController)

 public:
  WaterMarkExtendViewController();
  // "关闭视频水印" while the watermark is on, "开启视频水印" while off.
  void isShowingWaterMark(bool showing);
  void showWaterMarkButtonClicked();
  QPushButton* displayWaterMarkButton = nullptr;

 protected:
  void loadView() override;
};

class WaterMarkExtendWindowController : public MeetingPanelWindow {
  Q_OBJECT
  ORBUI_MEETING_WINDOW_SHARED(WaterMarkExtendWindowController)

 public:
  WaterMarkExtendWindowController();
  WaterMarkExtendViewController* extendViewController() const { return extendViewController_.data(); }

 protected:
  void windowDidLoad() override;
  // Hands the popup's view to the participant panel, whose outside clicks
  // keep the chair's menu open inside it and close the popup elsewhere.
  void showEvent(QShowEvent* event) override;

 private:
  QPointer<WaterMarkExtendViewController> extendViewController_;
};

}  // namespace orbui
