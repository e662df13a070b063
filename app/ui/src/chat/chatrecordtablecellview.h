#pragma once
// The record row of the chat-record browser and of the message manager
// (ChatRecordTableCellView: sender, time, text or picture, or a day header),
// and RecordTableView, the list the record screens show their rows in.
//
// RecordTableView is a QListView over a row count its source gives; each row
// is drawn from the cell widget the source fills for it (the cell is laid out
// at the row's size and rendered), its height is the source's, and its text
// (Qt::AccessibleTextRole) is the source's. A row's background is the colour
// the screen last gave it (white by default). A click on a row asks the
// source whether to select it; the tables keep no selection of their own
// unless the source says so.

#include <QColor>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QString>
#include <QWidget>

#include <deque>
#include <vector>
#include <map>
#include <set>
#include <string>

namespace orbui {

// A label that wraps its text between characters (or, single-line, cuts it
// at the tail) and marks the first literal occurrence of a text in it,
// either on a background colour or in a text colour.
class RecordTextLabel : public QLabel {
  Q_OBJECT

 public:
  enum class MarkKind { kBackground, kForeground };
  explicit RecordTextLabel(QWidget* parent = nullptr);
  void setRecordText(const QString& text, const QString& mark, MarkKind kind, const QColor& color, bool singleLine);
  // The marked range (-1: none) and its colour.
  int markStart() const { return markStart_; }
  int markLength() const { return markLength_; }
  QColor markColor() const { return markColor_; }
  MarkKind markKind() const { return markKind_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int markStart_ = -1;
  int markLength_ = 0;
  QColor markColor_;
  MarkKind markKind_ = MarkKind::kBackground;
  bool singleLine_ = false;
};

class ChatThumbnails;

// The pictures of the record rows: the file the chat's checked path builder
// names in the account's picture store, through the chat pictures' cache
// (read and checked off the main thread). A row asks; while the picture
// loads it has none, and pictureLoaded() tells the tables to ask again.
class RecordPictureCache : public QObject {
  Q_OBJECT

 public:
  static RecordPictureCache* instance();
  // The largest a record row shows a picture (the widest record table's
  // text width; a tall picture at most this high): the size it is decoded at.
  static constexpr int kPictureWidth = 400;
  static constexpr int kPictureHeight = 1600;
  // The picture of a record: one-to-one (p2p) or room pictures, the file
  // name and the record's local time (its month). A null image while it
  // loads (pending true) or when there is none.
  QImage picture(bool p2p, const QString& name, const QString& localTime, bool* pending = nullptr);
  // Forgets every picture (tests; an account switch).
  void clear();
  // The cache the pictures are kept in.
  ChatThumbnails* thumbnails() const { return thumbnails_; }

 signals:
  void pictureLoaded();

 private:
  explicit RecordPictureCache(QObject* parent = nullptr);
  ChatThumbnails* thumbnails_ = nullptr;
};

class ChatRecordTableCellView : public QWidget {
  Q_OBJECT

 public:
  explicit ChatRecordTableCellView(QWidget* parent = nullptr);

  // The height of the text in the 14-point system font, broken between
  // characters, within the width (0 for an empty text).
  static double getChatRecordContentHeight(const QString& text, double maxWidth);
  // Name and time on one line (12-point system font): the time label is
  // the time's width + 1 wide; the name label the name's width + 1, cut to
  // cell width − (time label width + 50) when both do not fit.
  void setChatRecordSendName(const QString& name, const QString& time, double cellWidth);

  // Shows the text with the first literal occurrence of `mark` on a yellow
  // background (plain text when it does not occur or mark is empty).
  void setContentText(const QString& text, const QString& mark);
  // The row's picture (null: an empty image area) at its shown size.
  void setPicture(const QImage& image, double maxWidth);
  // Which parts show: a record (text or picture) or a day header.
  void showParts(bool nameAndTime, bool text, bool picture, bool dateHeader);
  // The picture's height in a row of text width maxWidth (scaled down to
  // fit), 0 for none.
  static int pictureHeight(const QImage& image, double maxWidth);

  // ---- outlets
  QLabel* chatRecordNameLabel = nullptr;
  int chatRecordNameLableWidthConstraint = 0;
  QLabel* chatRecordTimeLabel = nullptr;
  int chatRecordTimeLableWidthConstraint = 0;
  RecordTextLabel* chatRecordContentLabel = nullptr;
  int chatRecordContentHeightConstraint = 0;
  QLabel* chatRecordImageView = nullptr;
  QWidget* chatDateView = nullptr;
  QLabel* chatDateLabel = nullptr;

  // Places the parts after the constraints changed.
  void layoutParts();

 protected:
  void resizeEvent(QResizeEvent* event) override;
};

class RecordTableView;

class RecordTableSource {
 public:
  virtual ~RecordTableSource() = default;
  virtual int numberOfRowsInTableView(RecordTableView* table) = 0;
  // The filled cell of the row (owned by the source; drawn at once).
  virtual QWidget* tableViewViewForRow(RecordTableView* table, int row) = 0;
  virtual int tableViewHeightOfRow(RecordTableView* table, int row) = 0;
  // A click on the row (row −1: below the last). True keeps it selected.
  virtual bool tableViewShouldSelectRow(RecordTableView* table, int row) = 0;
  // The row's text for the accessibility tree.
  virtual QString tableViewAccessibleTextOfRow(RecordTableView* table, int row) = 0;
};

class RecordTableView : public QListView {
  Q_OBJECT

 public:
  explicit RecordTableView(RecordTableSource* source, QWidget* parent = nullptr);
  ~RecordTableView() override;

  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }
  // Number of rows as last reloaded.
  int numberOfRows() const;
  // Asks the source again for the rows.
  void reloadData();
  // The row at a point of the table's viewport (−1: none).
  int rowAtPoint(const QPoint& point) const;
  // The row's rectangle in document coordinates (y from the top of row 0).
  QRect rectOfRow(int row) const;
  // The source's height of the row, kept until the next reload, resize or
  // picture arrival.
  int heightOfRow(int row) const;
  // Sum of all row heights.
  int documentHeight() const;
  // The visible part of the document.
  QRect visibleDocumentRect() const;
  // Scrolls the document so that its point y is the top of the view.
  void scrollToDocumentY(int y);
  void scrollRowToVisible(int row);
  // The background of a row's cell (white unless given); a row at or beyond
  // the row count is ignored.
  void setRowBackground(int row, const QColor& color);
  QColor rowBackground(int row) const;
  void clearRowBackgrounds();
  // The source's selection answer for a click (also the monitor's path).
  bool selectRowByClick(int row);

 signals:
  void visibleRectChanged(QRect visible);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyboardSearch(const QString& search) override;

 private:
  class RowsModel;
  class CellDelegate;
  friend class CellDelegate;
  RecordTableSource* source_;
  RowsModel* model_ = nullptr;
  int tag_ = 0;
  int pressedRow_ = -2;
  bool reloading_ = false;
  QHash<int, QColor> backgrounds_;
  mutable std::vector<int> heights_;  // -1: not asked yet
  void forgetHeights();
};

}  // namespace orbui
