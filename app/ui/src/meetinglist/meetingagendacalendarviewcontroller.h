#pragma once
// MeetingAgendaCalendarViewController: the scheduling form's drop-down that
// picks the start of a booked meeting: a month calendar of the days that may
// be booked (today up to the platform's deadline) and the hour and
// quarter-hour lists. It shows no meetings. One instance (shareInstance); the
// form embeds its view, 342 × 292, and prepares it at every opening.
//
//   auto* picker = OrbViewController::shareInstance<MeetingAgendaCalendarViewController>();
//   picker->setCalendarViewWithTimeString("2024-05-31 09:15:00", "2024-06-30");
//   picker->getFinalTimeString();  // "2024-05-31 09:15:00" until the user changes something
//
// Main thread only.

#include <QCalendar>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <vector>

#include "base/orbviewcontroller.h"

class QColor;
class QLabel;
class QMouseEvent;
class QPaintEvent;
class QPushButton;
class QScrollArea;

namespace meetingpresenters {
enum class AgendaCalendarArea;
}

namespace orbui {

class CreatAgendaMeetingTimeTableCellView;

// ---- one cell of the calendar grid

class MeetingAgendaCalendarCollectionViewItem : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kSize = 30;
  explicit MeetingAgendaCalendarCollectionViewItem(QWidget* parent = nullptr);

  // ---- outlets
  QLabel* dayLabel = nullptr;
  QLabel* selectedImageView = nullptr;
  QLabel* currentDayImageView = nullptr;

  // The day it stands for, "yyyy 年 MM 月 dd 日" (empty for a weekday title).
  QString dateString;
  // The part of the grid it lies in (the titles, the previous, shown or next month).
  meetingpresenters::AgendaCalendarArea area{};
  bool isSelectable = false;
  bool isCurrentDate = false;
  bool isSelected = false;

  // Stores the flags and restyles: day text dark when choosable, grey
  // otherwise; a current cell not chosen shows the current-day ring and blue
  // text; a chosen cell shows the chosen disc and white text.
  void setIsCurrentDate(bool currentDate, bool selectedDate, bool selectable);
  QColor dayTextColor() const;

 signals:
  void clicked();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
};

// The grid: 49 items of 30 × 30, seven to a row.
class MeetingAgendaCalendarCollectionView : public QWidget {
  Q_OBJECT

 public:
  explicit MeetingAgendaCalendarCollectionView(QWidget* parent = nullptr);
  int numberOfItems() const { return static_cast<int>(items_.size()); }
  MeetingAgendaCalendarCollectionViewItem* itemAtIndex(int index) const;

 signals:
  void itemClicked(int index);

 private:
  std::vector<MeetingAgendaCalendarCollectionViewItem*> items_;
};

// ---- the hour and minute lists

// A list of the scheduling form's time cells, 30 high (the content of a
// scroll view); a click on a row asks the data source to choose it.
class MeetingAgendaCalendarTimeTableView : public QWidget {
  Q_OBJECT

 public:
  explicit MeetingAgendaCalendarTimeTableView(QWidget* parent = nullptr);
  int numberOfRows() const { return static_cast<int>(rows_.size()); }
  // The row's cell (null outside the list).
  CreatAgendaMeetingTimeTableCellView* cellAtRow(int row) const;
  void setNumberOfRows(int rows);

 signals:
  void rowClicked(int row);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  std::vector<CreatAgendaMeetingTimeTableCellView*> rows_;
};

// ---- the picker

class MeetingAgendaCalendarViewController : public OrbMacViewController {
  Q_OBJECT

 public:
  static constexpr int kViewWidth = 342;
  static constexpr int kViewHeight = 292;

  explicit MeetingAgendaCalendarViewController(QWidget* parent = nullptr);
  ~MeetingAgendaCalendarViewController() override;

  // The form's current start ("yyyy-MM-dd HH:mm:ss") and the booking
  // deadline ("yyyy-MM-dd"): the month of the start shown, its day and time
  // chosen. A start that cannot be read keeps the previous choice.
  void setCalendarViewWithTimeString(const QString& timeString, const QString& deadline);
  // The chosen start, "yyyy-MM-dd HH:mm:00"; empty while no day is chosen.
  QString getFinalTimeString() const;

  // ---- outlets
  QLabel* dateTitleLabel = nullptr;
  QLabel* timeTitleLabel = nullptr;
  QLabel* deadlineLabel = nullptr;
  MeetingAgendaCalendarCollectionView* calendarCollectionView = nullptr;
  QScrollArea* meetingHourScrollView = nullptr;
  MeetingAgendaCalendarTimeTableView* meetingHourTableView = nullptr;
  QScrollArea* meetingMinuteScrollView = nullptr;
  MeetingAgendaCalendarTimeTableView* meetingMinuteTableView = nullptr;
  QWidget* topLineView = nullptr;
  QWidget* bottomLineView = nullptr;
  QWidget* dateLineView = nullptr;
  QWidget* timeLineView = nullptr;
  QPushButton* lastMonthButton = nullptr;
  QPushButton* nextMonthButton = nullptr;

  // ---- state
  QCalendar calendar;  // Gregorian
  QDate currentDate;   // a day of the month on display
  unsigned firstWeekDay = 1;  // 1 Sunday .. 7 Saturday
  unsigned daysInMonth = 0;
  QStringList weekTitles;
  QString selectedDateString;  // "yyyy 年 MM 月 dd 日"
  QString deadlineString;      // "yyyy-MM-dd"
  QStringList hoursArray;
  QStringList minutesArray;
  int selectHourRow = 0;
  int selectMinuteRow = 0;

  // ---- actions
  void lastMonthButtonClicked();
  void nextMonthButtonClicked();
  // Redraws the grid for currentDate's month.
  void updateCalenderView();
  // The grid's item at the index was chosen (nothing for one that is not choosable).
  void collectionViewDidSelectItem(int index);
  // Stores the day ("yyyy 年 MM 月 dd 日") as chosen and reloads the grid.
  void selectCalendarWithDateString(const QString& dateString);
  // Whether the day (at its start) may be chosen: after now, not after the deadline day.
  bool setSelectableWithCalendarDate(const QDate& day) const;
  // The lists' data source: 24 hours or 4 minutes; a row is always chosen.
  int numberOfRowsInTableView(const MeetingAgendaCalendarTimeTableView* tableView) const;
  bool tableViewShouldSelectRow(MeetingAgendaCalendarTimeTableView* tableView, int row);

  // Today in the user's time zone, "now" being the platform's time (the
  // machine's while the platform has given none).
  static QDate today();

  void freshUIByLanguage() override;
  void clearViewController() override;

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void reloadTimeTables();
  // Refills the 49 items (the grid's reload).
  void reloadCalendarGrid();
  void updateTimeTitle();
  void scrollChosenHourIntoView();
};

}  // namespace orbui
