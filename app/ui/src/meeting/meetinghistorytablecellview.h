#pragma once
// One row of the meeting view's history table: the time of a line and its
// text (a notice, a short message of a participant: shown as plain text,
// wrapped). The rows are the meeting model's history records; the table
// makes one cell per row under the identifier "MeetingHistoryCell" and
// gives it the record's height.

#include <QString>
#include <QWidget>

class QLabel;
class QResizeEvent;

namespace orbui {

class MeetingHistoryTableCellView : public QWidget {
  Q_OBJECT
 public:
  // The identifier the history table registers the cell under.
  static constexpr const char* kIdentifier = "MeetingHistoryCell";
  static constexpr int kTimeHeight = 18;

  explicit MeetingHistoryTableCellView(QWidget* parent = nullptr);
  ~MeetingHistoryTableCellView() override;

  // Fills the row: the time, the text and the row's height (at least the
  // time's line and one line of text).
  void setHistory(const QString& historyTime, const QString& historyMessage, double messageHeight);

  // ---- outlets
  QLabel* historyTimeLabel = nullptr;
  QLabel* historyMessageLabel = nullptr;

  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutViews();
  int rowHeight_ = 0;
};

}  // namespace orbui
