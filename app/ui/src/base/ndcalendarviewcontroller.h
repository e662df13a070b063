#pragma once
// NDCalendarViewController: a small month calendar a page shows as a pop-up
// to pick a day. A header with the shown month ("yyyy 年 MM 月"), buttons for
// the previous and the next month, and a grid of 30 × 30 cells seven columns
// wide: the weekday titles (Sunday first), then the weeks of the month, the
// days of the neighbouring months greyed before the 1st and after the last.
//
// The page is the delegate: it tells which days can be picked, hears the
// picked day ("yyyy 年 MM 月 dd 日") and each month shown ("yyyy-MM"), and
// asks for a redraw (updateDayCollectionView) once its data for the month has
// arrived. The calendar never closes itself. Main thread only.
//
//   auto* calendar = new NDCalendarViewController(parentView);
//   calendar->setDelegate(this);
//   calendar->setGeometry(10, 60, 240, 260);
//   calendar->show();   // shows the present month

#include <QDate>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

class QLabel;
class QPushButton;

namespace orbui {

class NDCalenderViewControllerDelegate {
 public:
  enum class Method { setSelectableWithCalendarDate, selectCalendarWithDate, updateCalendarWithMonth };
  virtual ~NDCalenderViewControllerDelegate() = default;
  // Whether the page implements the method; the calendar goes on without
  // one it lacks (every day of the month pickable without the first).
  virtual bool calendarDelegateImplements(Method method) const { return true; }
  // The day ("yyyy 年 MM 月 dd 日") can be picked.
  virtual bool setSelectableWithCalendarDate(const QString& dayKey) { return true; }
  // The user clicked a selectable day.
  virtual void selectCalendarWithDate(const QString& dayKey) {}
  // A month ("yyyy-MM") is shown, the first one included.
  virtual void updateCalendarWithMonth(const QString& monthKey) {}
};

// One cell of the grid: a day number or a weekday title over a background
// (a circle for today and for the hovered day).
class NDDayCollectionViewItem : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kSize = 30;
  explicit NDDayCollectionViewItem(QWidget* parent = nullptr);

  QLabel* dayLabel = nullptr;
  QWidget* backgroundView = nullptr;
  // Days of the shown month only: the day as "yyyy 年 MM 月 dd 日".
  QString dateString;
  bool isSelectable = false;
  bool isCurrentDate = false;
  bool isHovered() const { return hovered_; }

  // The look for (today, hovered, selectable); stores today and selectable.
  void setIsCurrentDate(bool currentDate, bool selectedDate, bool selectable);
  // The look's colours, as set (tests and the painting).
  QColor labelColor() const;
  QColor fillColor() const;
  QColor borderColor() const;  // invalid: no border
  int cornerRadius() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool hovered_ = false;
  QColor fill_;
  QColor border_;
  int radius_ = 0;
};

// The grid: the items at 30-point steps, seven to a row.
class NDDayCollectionView : public QWidget {
  Q_OBJECT

 public:
  explicit NDDayCollectionView(QWidget* parent = nullptr);
  int numberOfItems() const { return static_cast<int>(items_.size()); }
  // The item at the index (null beyond the grid).
  NDDayCollectionViewItem* itemAtIndex(int index) const;

 signals:
  void itemClicked(int index);
  void pointerMoved(QPoint positionInGrid);
  void pointerLeft();

 protected:
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  friend class NDCalendarViewController;
  void setItemCount(int count);
  std::vector<NDDayCollectionViewItem*> items_;
};

class NDCalendarViewController : public QWidget {
  Q_OBJECT

 public:
  explicit NDCalendarViewController(QWidget* parent = nullptr);
  ~NDCalendarViewController() override;

  // The page; non-owning (a QObject page is watched: once it is gone the
  // calendar has no delegate).
  void setDelegate(NDCalenderViewControllerDelegate* delegate);
  NDCalenderViewControllerDelegate* delegate() const;

  // ---- outlets
  QLabel* dateHeaderLabel = nullptr;
  NDDayCollectionView* dayCollectionView = nullptr;
  QPushButton* lastMonthButton = nullptr;
  QPushButton* nextMonthButton = nullptr;

  // ---- state
  QDate currentDate;  // a day inside the shown month
  uint64_t firstWeekDay = 1;  // 1 Sunday .. 7 Saturday
  uint64_t weeksInMonth = 0;
  uint64_t daysInMonth = 0;
  QStringList weekTitles;
  uint64_t selectIndex = 0;

  // ---- operations
  // Back to the present month (run when the view is about to be shown).
  void viewWillAppear();
  void lastMonthButtonClicked();
  void nextMonthButtonClicked();
  // Recomputes the shown month, refills the grid, tells the delegate.
  void updateCalenderView();
  // Refills the grid only (the delegate is asked again).
  void updateDayCollectionView();
  // The mouse over the grid (grid coordinates, origin top left) and out.
  void mouseMovedInGrid(QPoint position);
  void mouseExitedGrid();
  // The grid's cell at the index was clicked.
  void collectionViewDidSelectItem(int index);
  // The shown month's day as the delegate hears it.
  static QString dayKeyOf(const QDate& day);
  static QString monthKeyOf(const QDate& day);
  static QString headerTextOf(const QDate& day);

  // The present day (tests set another).
  static void setTodayForTest(std::function<QDate()> today);
  static QDate today();

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void fillItem(int index);
  bool delegateImplements(NDCalenderViewControllerDelegate::Method method) const;

  NDCalenderViewControllerDelegate* delegate_ = nullptr;
  QPointer<QObject> delegateObject_;
  bool delegateIsObject_ = false;
};

}  // namespace orbui
