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

#include <QAbstractListModel>
#include <QColor>
#include <QHash>
#include <QListView>
#include <QString>
#include <QWidget>

class QLabel;

namespace orbui {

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

  // ---- outlets
  QLabel* chatRecordNameLabel = nullptr;
  int chatRecordNameLableWidthConstraint = 0;
  QLabel* chatRecordTimeLabel = nullptr;
  int chatRecordTimeLableWidthConstraint = 0;
  QLabel* chatRecordContentLabel = nullptr;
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
  QHash<int, QColor> backgrounds_;
};

}  // namespace orbui
