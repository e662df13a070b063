/*
 * Shows one month as a grid of day cells, tells a delegate which month is shown and which day is
 * clicked, and asks it which days may be chosen. updateCalenderView derives the header and the
 * month's layout from currentDate and refills the cells; the month buttons and each
 * non-spontaneous show lead there. The grid view turns pointer events into signals, which the
 * calendar handles by cell index, the first seven cells being the weekday titles. Only days of the
 * shown month get a dateString, and clicks depend on that.
 */
#include "base/ndcalendarviewcontroller.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShowEvent>

#include <mutex>

#include "base/textlabel.h"
#include "orb/modelhelpers.h"

namespace orbui {

namespace ndcalendar_local {

constexpr int kCell = NDDayCollectionViewItem::kSize;
constexpr int kGridLeft = 15;
constexpr int kGridTop = 44;

QColor calendarAccent() { return QColor(30, 148, 218); }
QColor calendarGrey(int level) { return QColor(level, level, level); }

std::mutex& todayLock() {
  static std::mutex lock;
  return lock;
}
std::function<QDate()>& todaySource() {
  static std::function<QDate()> source;
  return source;
}

// 1 Sunday .. 7 Saturday.
uint64_t sundayFirstWeekday(const QDate& day) { return static_cast<uint64_t>(day.dayOfWeek() % 7 + 1); }

}  // namespace ndcalendar_local

// ---- the day cell

NDDayCollectionViewItem::NDDayCollectionViewItem(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("NDDayCollectionViewItem"));
  setFixedSize(kSize, kSize);
  backgroundView = new QWidget(this);
  backgroundView->setObjectName(QStringLiteral("backgroundView"));
  backgroundView->setGeometry(0, 0, kSize, kSize);
  backgroundView->setAttribute(Qt::WA_TransparentForMouseEvents);
  backgroundView->setAttribute(Qt::WA_NoSystemBackground);
  dayLabel = makeTextLabel(this);
  dayLabel->setObjectName(QStringLiteral("dayLabel"));
  dayLabel->setGeometry(0, 0, kSize, kSize);
  dayLabel->setAlignment(Qt::AlignCenter);
  dayLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
  QFont font = dayLabel->font();
  font.setPixelSize(12);
  dayLabel->setFont(font);
  // Cell and children let the mouse through, so the grid beneath gets the moves and clicks and
  // works out the cell itself.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setIsCurrentDate(false, false, false);
}

void NDDayCollectionViewItem::setIsCurrentDate(bool currentDate, bool selectedDate, bool selectable) {
  using namespace ndcalendar_local;
  // Both are kept so that the hover code can pass them back unchanged when it only switches the
  // frame.
  isSelectable = selectable;
  isCurrentDate = currentDate;
  hovered_ = !currentDate && selectedDate;
  QColor label = selectable ? calendarGrey(51) : calendarGrey(166);
  // Today wins over the hover: it keeps its accent circle and white number, whatever the other two
  // flags say.
  if (currentDate) {
    fill_ = calendarAccent();
    border_ = QColor();
    radius_ = kSize / 2;
    label = Qt::white;
  } else if (selectedDate) {
    fill_ = Qt::white;
    border_ = calendarAccent();
    radius_ = kSize / 2;
    label = calendarGrey(51);
  } else {
    fill_ = Qt::white;
    border_ = QColor();
    radius_ = 0;
  }
  QPalette palette = dayLabel->palette();
  palette.setColor(QPalette::WindowText, label);
  dayLabel->setPalette(palette);
  update();
}

QColor NDDayCollectionViewItem::labelColor() const { return dayLabel->palette().color(QPalette::WindowText); }
QColor NDDayCollectionViewItem::fillColor() const { return fill_; }
QColor NDDayCollectionViewItem::borderColor() const { return border_; }
int NDDayCollectionViewItem::cornerRadius() const { return radius_; }

void NDDayCollectionViewItem::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QRectF box(0.5, 0.5, kSize - 1, kSize - 1);
  painter.fillRect(rect(), Qt::white);
  if (radius_ > 0) {
    painter.setBrush(fill_);
    painter.setPen(border_.isValid() ? QPen(border_, 1) : QPen(Qt::NoPen));
    painter.drawRoundedRect(box, radius_, radius_);
  }
}

// ---- the grid

NDDayCollectionView::NDDayCollectionView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("dayCollectionView"));
  setMouseTracking(true);
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::white);
  setPalette(palette);
}

NDDayCollectionViewItem* NDDayCollectionView::itemAtIndex(int index) const {
  if (index < 0 || index >= numberOfItems()) return nullptr;
  return items_[static_cast<size_t>(index)];
}

void NDDayCollectionView::setItemCount(int count) {
  // Cells are reused from month to month and only the difference is made or deleted, from the end,
  // so an index keeps its place. Whoever changes the count must fill every cell anew.
  while (numberOfItems() > count) {
    delete items_.back();
    items_.pop_back();
  }
  while (numberOfItems() < count) {
    auto* item = new NDDayCollectionViewItem(this);
    const int index = numberOfItems();
    item->move((index % 7) * ndcalendar_local::kCell, (index / 7) * ndcalendar_local::kCell);
    item->show();
    items_.push_back(item);
  }
  setFixedSize(7 * ndcalendar_local::kCell, (count + 6) / 7 * ndcalendar_local::kCell);
}

void NDDayCollectionView::mouseMoveEvent(QMouseEvent* event) { emit pointerMoved(event->position().toPoint()); }

void NDDayCollectionView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint p = event->position().toPoint();
  // A widget pressed on gets the release even when the pointer has left it; such a release chooses
  // nothing.
  if (!rect().contains(p)) return;
  emit itemClicked(p.x() / ndcalendar_local::kCell + (p.y() / ndcalendar_local::kCell) * 7);
}

void NDDayCollectionView::leaveEvent(QEvent*) { emit pointerLeft(); }

// ---- the calendar

NDCalendarViewController::NDCalendarViewController(QWidget* parent) : QWidget(parent) {
  using namespace ndcalendar_local;
  setObjectName(QStringLiteral("NDCalendarViewController"));
  resize(240, 260);
  setAttribute(Qt::WA_StyledBackground);
  auto* shadow = new QGraphicsDropShadowEffect(this);
  shadow->setBlurRadius(5);
  shadow->setOffset(0, 0);
  setGraphicsEffect(shadow);
  weekTitles = {QStringLiteral("日"), QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"),
                QStringLiteral("四"), QStringLiteral("五"), QStringLiteral("六")};

  dateHeaderLabel = makeTextLabel(this);
  dateHeaderLabel->setObjectName(QStringLiteral("dateHeaderLabel"));
  dateHeaderLabel->setAlignment(Qt::AlignCenter);
  dateHeaderLabel->setGeometry(50, 8, 140, 28);
  lastMonthButton = new QPushButton(QStringLiteral("<"), this);
  lastMonthButton->setObjectName(QStringLiteral("lastMonthButton"));
  lastMonthButton->setFlat(true);
  lastMonthButton->setGeometry(kGridLeft, 8, 30, 28);
  nextMonthButton = new QPushButton(QStringLiteral(">"), this);
  nextMonthButton->setObjectName(QStringLiteral("nextMonthButton"));
  nextMonthButton->setFlat(true);
  nextMonthButton->setGeometry(kGridLeft + 7 * kCell - 30, 8, 30, 28);
  connect(lastMonthButton, &QPushButton::clicked, this, [this] { lastMonthButtonClicked(); });
  connect(nextMonthButton, &QPushButton::clicked, this, [this] { nextMonthButtonClicked(); });

  dayCollectionView = new NDDayCollectionView(this);
  dayCollectionView->move(kGridLeft, kGridTop);
  connect(dayCollectionView, &NDDayCollectionView::pointerMoved, this,
          [this](QPoint p) { mouseMovedInGrid(p); });
  connect(dayCollectionView, &NDDayCollectionView::pointerLeft, this, [this] { mouseExitedGrid(); });
  connect(dayCollectionView, &NDDayCollectionView::itemClicked, this,
          [this](int index) { collectionViewDidSelectItem(index); });

  // No delegate can be set yet; the first show fills the grid again and can ask it.
  currentDate = today();
  updateCalenderView();
}

NDCalendarViewController::~NDCalendarViewController() = default;

void NDCalendarViewController::setDelegate(NDCalenderViewControllerDelegate* delegate) {
  delegate_ = delegate;
  // A delegate that is a QObject is noted as such, apart from its pointer, so that delegate() can
  // tell one that has gone (flag set, pointer empty) from one that never was a QObject. The latter
  // must be taken back with setDelegate(nullptr) before it is destroyed.
  QObject* object = dynamic_cast<QObject*>(delegate);
  delegateObject_ = object;
  delegateIsObject_ = object != nullptr;
}

NDCalenderViewControllerDelegate* NDCalendarViewController::delegate() const {
  if (delegateIsObject_ && !delegateObject_) return nullptr;
  return delegate_;
}

bool NDCalendarViewController::delegateImplements(NDCalenderViewControllerDelegate::Method method) const {
  NDCalenderViewControllerDelegate* page = delegate();
  return page && page->calendarDelegateImplements(method);
}

void NDCalendarViewController::setTodayForTest(std::function<QDate()> today) {
  std::lock_guard<std::mutex> lock(ndcalendar_local::todayLock());
  ndcalendar_local::todaySource() = std::move(today);
}

QDate NDCalendarViewController::today() {
  std::lock_guard<std::mutex> lock(ndcalendar_local::todayLock());
  // The source runs with the lock held, so it must not call today() or setTodayForTest() itself.
  if (ndcalendar_local::todaySource()) return ndcalendar_local::todaySource()();
  return QDate::currentDate();
}

QString NDCalendarViewController::headerTextOf(const QDate& day) {
  // March 2024 gives "2024 年 03 月", zero-padded; dayKeyOf and the cells' dateString build on this
  // text, so its form reaches the delegate and the comparison with today.
  return QStringLiteral("%1 年 %2 月").arg(day.year(), 4, 10, QLatin1Char('0')).arg(day.month(), 2, 10, QLatin1Char('0'));
}

QString NDCalendarViewController::dayKeyOf(const QDate& day) {
  return QStringLiteral("%1 %2 日").arg(headerTextOf(day)).arg(day.day(), 2, 10, QLatin1Char('0'));
}

QString NDCalendarViewController::monthKeyOf(const QDate& day) {
  return QStringLiteral("%1-%2").arg(day.year(), 4, 10, QLatin1Char('0')).arg(day.month(), 2, 10, QLatin1Char('0'));
}

void NDCalendarViewController::showEvent(QShowEvent* event) {
  // Spontaneous shows come from the window system, such as a restored window, and keep the month
  // the user has turned to.
  if (!event->spontaneous()) viewWillAppear();
  QWidget::showEvent(event);
}

void NDCalendarViewController::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
}

void NDCalendarViewController::viewWillAppear() {
  currentDate = today();
  // Index 0 is a weekday title, which is never selectable, so it stands for no hovered day.
  selectIndex = 0;
  updateCalenderView();
}

void NDCalendarViewController::lastMonthButtonClicked() {
  orb::ConsoleLog(QStringLiteral("NDCalendarViewController lastMonthButtonClicked").toStdString());
  // addMonths clips the day to a shorter month, 31 March 2024 going to 29 February; the header and
  // the grid use only the year and month.
  currentDate = currentDate.addMonths(-1);
  updateCalenderView();
}

void NDCalendarViewController::nextMonthButtonClicked() {
  orb::ConsoleLog(QStringLiteral("NDCalendarViewController nextMonthButtonClicked").toStdString());
  currentDate = currentDate.addMonths(1);
  updateCalenderView();
}

void NDCalendarViewController::updateCalenderView() {
  const QDate first(currentDate.year(), currentDate.month(), 1);
  dateHeaderLabel->setText(headerTextOf(currentDate));
  // These must be set before the grid is filled, as fillItem reads the first two and the cell
  // count comes from the third. A 30-day month beginning on Wednesday has firstWeekDay 4 and (3 +
  // 30 + 6) / 7 = 5 weeks.
  firstWeekDay = ndcalendar_local::sundayFirstWeekday(first);
  daysInMonth = static_cast<uint64_t>(first.daysInMonth());
  weeksInMonth = (firstWeekDay - 1 + daysInMonth + 6) / 7;
  updateDayCollectionView();
  if (delegateImplements(NDCalenderViewControllerDelegate::Method::updateCalendarWithMonth))
    delegate()->updateCalendarWithMonth(monthKeyOf(currentDate));
}

void NDCalendarViewController::updateDayCollectionView() {
  const int count = static_cast<int>(weeksInMonth * 7 + 7);
  dayCollectionView->setItemCount(count);
  for (int i = 0; i < count; ++i) fillItem(i);
}

void NDCalendarViewController::fillItem(int index) {
  NDDayCollectionViewItem* item = dayCollectionView->itemAtIndex(index);
  if (!item) return;
  // A reused cell may still carry another month's day; an empty dateString is what marks titles
  // and neighbouring days as not to be clicked.
  item->dayLabel->setText(QString());
  item->dateString.clear();
  const int64_t f = static_cast<int64_t>(firstWeekDay);
  const int64_t days = static_cast<int64_t>(daysInMonth);
  const int64_t previousDays = QDate(currentDate.year(), currentDate.month(), 1).addMonths(-1).daysInMonth();
  const int64_t k = index - 7;
  if (index < 7) {
    item->dayLabel->setText(weekTitles.value(index));
    item->setIsCurrentDate(false, false, false);
  } else if (k < f - 1) {
    // The end of the previous month: with f = 4 and 31 days there, k = 0 to 2 show 29, 30 and 31.
    item->dayLabel->setText(QString::number(previousDays - f + 2 + k));
    item->setIsCurrentDate(false, false, false);
  } else if (k < f - 1 + days) {
    // With f = 4, k = 3 is day 1 and, in a 30-day month, k = 32 is day 30.
    const int64_t d = k - f + 2;
    item->dayLabel->setText(QString::number(d));
    item->dateString = QStringLiteral("%1 %2 日").arg(headerTextOf(currentDate)).arg(d, 2, 10, QLatin1Char('0'));
    // When the delegate does not implement the question, each day of the month can be chosen.
    bool selectable = true;
    if (delegateImplements(NDCalenderViewControllerDelegate::Method::setSelectableWithCalendarDate))
      selectable = delegate()->setSelectableWithCalendarDate(item->dateString);
    const bool isToday = item->dateString == dayKeyOf(today());
    item->setIsCurrentDate(isToday, false, selectable);
  } else {
    // The next month's first days: with f = 4 and 30 days, k = 33 shows 33 - 33 + 1 = 1.
    item->dayLabel->setText(QString::number(k - (f - 1 + days) + 1));
    item->setIsCurrentDate(false, false, false);
  }
}

void NDCalendarViewController::mouseMovedInGrid(QPoint position) {
  // Integer division rounds toward zero, so a slightly negative position would count as the first
  // column or row.
  if (position.x() < 0 || position.y() < 0) return mouseExitedGrid();
  const uint64_t h = static_cast<uint64_t>(position.x() / ndcalendar_local::kCell) +
                     static_cast<uint64_t>(position.y() / ndcalendar_local::kCell) * 7;
  if (h == selectIndex) return;
  // Null for an index past the grid, which selectIndex may hold since h is stored unchecked below.
  if (NDDayCollectionViewItem* old = dayCollectionView->itemAtIndex(static_cast<int>(selectIndex)))
    old->setIsCurrentDate(old->isCurrentDate, false, old->isSelectable);
  NDDayCollectionViewItem* hovered =
      h < static_cast<uint64_t>(dayCollectionView->numberOfItems()) ? dayCollectionView->itemAtIndex(static_cast<int>(h))
                                                                     : nullptr;
  if (hovered && hovered->isSelectable) hovered->setIsCurrentDate(hovered->isCurrentDate, true, true);
  selectIndex = h;
}

void NDCalendarViewController::mouseExitedGrid() {
  if (selectIndex < static_cast<uint64_t>(dayCollectionView->numberOfItems())) {
    NDDayCollectionViewItem* old = dayCollectionView->itemAtIndex(static_cast<int>(selectIndex));
    old->setIsCurrentDate(old->isCurrentDate, false, old->isSelectable);
  }
  selectIndex = 0;
}

void NDCalendarViewController::collectionViewDidSelectItem(int index) {
  NDDayCollectionViewItem* item = dayCollectionView->itemAtIndex(index);
  // Titles and days of other months have no dateString and are not selectable; days the delegate
  // refused have one but are stopped by isSelectable.
  if (!item || !item->isSelectable || item->dateString.isEmpty()) return;
  if (delegateImplements(NDCalenderViewControllerDelegate::Method::selectCalendarWithDate))
    delegate()->selectCalendarWithDate(item->dateString);
}

}  // namespace orbui
