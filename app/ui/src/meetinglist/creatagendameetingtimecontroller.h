#pragma once
// CreatAgendaMeetingTimeController: the scheduling form's duration drop-down:
// a column of hours "00" to "23" beside a column of minutes "00", "15",
// "30", "45", one row of each selected (blue). The form hands it the current
// duration when it opens and reads the choice back when it closes; the
// shared instance keeps the last choice between openings.
//
// By the keyboard: while it shows the hours have the focus, Tab goes to the
// minutes and back, Up and Down select the row above or below, Return and
// Escape close it as a click beside it does (keyboardClose).

#include <cstdint>
#include <functional>

#include "base/orbviewcontroller.h"

class QEvent;
class QTableWidget;
class QWidget;

namespace orbui {

class CreatAgendaMeetingTimeTableCellView;

class CreatAgendaMeetingTimeController : public OrbMacViewController {
  Q_OBJECT

 public:
  // The drop-down's size as the form places it.
  static constexpr int kViewWidth = 128;
  static constexpr int kViewHeight = 250;

  explicit CreatAgendaMeetingTimeController(QWidget* parent = nullptr);

  // Selects the hour row `hour` and the minute row of 0, 15, 30 or 45 (any
  // other minute keeps the previous minute row), reloads both lists and
  // scrolls the hour row into view.
  void initCreatAgendaMeetingTimeViewWithHour(int64_t hour, int64_t minute);
  int64_t getSelectedMeetingHour() const { return selectHourRow; }
  // 15 times the minute row for rows 1 to 3; 0 otherwise.
  int64_t getSelectedMeetingMinute() const;

  int64_t selectHourRow = 0;
  int64_t selectMinuteRow = 0;

  QTableWidget* meetingHourTableView = nullptr;
  QTableWidget* meetingMinuteTableView = nullptr;
  QWidget* timeLineView = nullptr;

  // The row's cell as it is now (nullptr when there is none).
  CreatAgendaMeetingTimeTableCellView* cellAt(QTableWidget* table, int row) const;
  // A click on a row: the stored row turns white, the clicked one blue and
  // becomes the stored selection (always true).
  bool shouldSelectRow(QTableWidget* table, int row);

  // What Return and Escape on the lists do (the form closes the drop-down).
  std::function<void()> keyboardClose;

  void freshUIByLanguage() override {}
  void clearViewController() override {}

 protected:
  void loadView() override;
  void viewDidLoad() override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Tab and Shift+Tab go between the two lists while it shows.
  bool focusNextPrevChild(bool next) override;

 private:
  void reloadTable(QTableWidget* table);
};

}  // namespace orbui
