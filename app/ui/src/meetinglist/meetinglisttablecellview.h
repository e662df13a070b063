#pragma once
// The meetings tab's list: MeetingListTableView, a scrolling column of rows
// of 56 built by its data source (the meetings tab) on every reload, and
// MeetingListTableCellView, one row (portrait, name, detail line). A press
// on a row asks the data source to select it; a double-click reports the
// row (-1 below the last one).

#include <QColor>
#include <QScrollArea>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <vector>

class QLabel;
class QMouseEvent;
class QVBoxLayout;

namespace orbui {

class MeetingListTableView;

class MeetingListTableCellView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kRowHeight = 56;
  // The rows' pictures by the list type ("正在召开会议", "预约会议",
  // "空闲会议") and the meeting information's ("正在召开会议-详情", ...),
  // drawn here; null for another name.
  static QStringList drawnImageNames();
  static QPixmap drawnImage(const QString& name);

  explicit MeetingListTableCellView(QWidget* parent = nullptr);

  // The row's index in the table.
  int row() const { return row_; }
  void setRow(int row) { row_ = row; }
  // The picture of the row by its image name ("" clears it).
  void setPortraitImageName(const QString& name);
  // The background of the row's view.
  void setRowBackgroundColor(const QColor& color);
  QColor rowBackgroundColor() const { return background_; }

  // ---- outlets (objectName = the outlet's name)
  QLabel* portraitImageView = nullptr;
  QLabel* nameLabel = nullptr;
  QLabel* detailLabel = nullptr;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  MeetingListTableView* table() const;

  int row_ = -1;
  QColor background_;
};

// What the table asks its data source.
class MeetingListTableDataSource {
 public:
  virtual ~MeetingListTableDataSource() = default;
  virtual int numberOfRowsInTableView(MeetingListTableView* table) = 0;
  virtual void tableViewFillCell(MeetingListTableView* table, MeetingListTableCellView* cell, int row) = 0;
  virtual bool tableViewShouldSelectRow(MeetingListTableView* table, int row) = 0;
  virtual void tableViewDoubleClicked(MeetingListTableView* table, int row) = 0;
};

class MeetingListTableView : public QScrollArea {
  Q_OBJECT

 public:
  explicit MeetingListTableView(QWidget* parent = nullptr);

  void setDataSource(MeetingListTableDataSource* source) { dataSource_ = source; }
  // Asks the data source for the rows anew (row views are reused).
  void reloadData();
  int numberOfRows() const { return rows_; }
  // The row's view; nullptr past the rows shown.
  MeetingListTableCellView* rowView(int row) const;
  void scrollRowToVisible(int row);
  // The row of the last double-click (-1: below the rows).
  int clickedRow() const { return clickedRow_; }

  // From the rows and the empty part below them.
  void rowPressed(int row);
  void rowDoubleClicked(int row);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  MeetingListTableDataSource* dataSource_ = nullptr;
  QWidget* document_ = nullptr;
  QVBoxLayout* layout_ = nullptr;
  std::vector<MeetingListTableCellView*> cells_;
  int rows_ = 0;
  int clickedRow_ = -1;
};

}  // namespace orbui
