/*
 * Draws a date and time picker: a month grid on the left, an hour and a minute list on the right,
 * a deadline text below. The date rules come from the meetingpresenters functions; this code
 * passes them today, the chosen date and the deadline and paints the result. A click on a cell or
 * row reaches the controller as a signal, which updates selectedDateString, selectHourRow or
 * selectMinuteRow and repaints. getFinalTimeString reads those three. The month on show lives
 * apart in currentDate, so paging through months leaves the choice alone.
 */
#include "meetinglist/meetingagendacalendarviewcontroller.h"

#include <QDateTime>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

#include "base/textlabel.h"
#include "meetinglist/creatagendameetingtimecell.h"
#include "meetinglist/meetingpalette.h"
#include "meetingpresenters/agendacalendarpresenter.h"
#include "meetingpresenters/agendatimes.h"
#include "meetingpresenters/createagendapresenter.h"
#include "orb/orbmodel.h"
#include "orb/timeutil.h"

namespace orbui {

namespace agendacalendar_view_local {

namespace mp = meetingpresenters;

// The grid, the circle pictures and the height of the time lists all derive from this one cell
// size, so they change together.
constexpr int kAgendaCalendarCell = MeetingAgendaCalendarCollectionViewItem::kSize;
constexpr int kAgendaCalendarGridLeft = 15;
constexpr int kAgendaCalendarGridTop = 46;
// The x of the vertical line between the date half and the time half. With lists 50 wide, the hour
// list covers 241 to 290, the line between the lists sits at 291 and the minute list starts at
// 292.
constexpr int kAgendaCalendarSplitX = 240;
constexpr int kAgendaCalendarListWidth = 50;

QColor agendaCalendarBlue() { return QColor(30, 148, 218); }
QColor agendaCalendarDark() { return QColor(26, 26, 26); }
QColor agendaCalendarGreyText() { return QColor(204, 204, 204); }
QColor agendaCalendarLine() { return QColor(230, 230, 230); }

// The presenters use plain year, month and day values; these two helpers convert at the border
// between them and Qt.
mp::AgendaCalendarDay agendaCalendarDayOf(const QDate& date) { return {date.year(), date.month(), date.day()}; }

// Numbers that form no real date give an invalid QDate, which updateCalenderView replaces with
// today.
QDate agendaCalendarQDateOf(const mp::AgendaCalendarDay& day) { return QDate(day.year, day.month, day.day); }

// The cell's two pictures: the chosen day's disc and today's ring.
QPixmap agendaCalendarCirclePixmap(bool filled) {
  QPixmap pixmap(kAgendaCalendarCell, kAgendaCalendarCell);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  // A margin of 2.5 on each side. The half pixel centres the 1 pixel pen of the ring on a pixel
  // row, which keeps the line crisp.
  const QRectF box(2.5, 2.5, kAgendaCalendarCell - 5, kAgendaCalendarCell - 5);
  if (filled) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(agendaCalendarBlue());
  } else {
    painter.setPen(QPen(agendaCalendarBlue(), 1));
    painter.setBrush(Qt::NoBrush);
  }
  painter.drawEllipse(box);
  return pixmap;
}

// The month buttons' chevrons (pointing left for the previous month).
QIcon agendaCalendarChevron(bool left) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(102, 102, 102), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  QPainterPath path;
  // The two arrows mirror each other in the 16 pixel square: x becomes 16 - x, so 10 and 5 turn
  // into 6 and 11.
  if (left) {
    path.moveTo(10, 3);
    path.lineTo(5, 8);
    path.lineTo(10, 13);
  } else {
    path.moveTo(6, 3);
    path.lineTo(11, 8);
    path.lineTo(6, 13);
  }
  painter.drawPath(path);
  return QIcon(pixmap);
}

QLabel* agendaCalendarImageView(QWidget* parent, const char* name, bool filled) {
  auto* view = makeTextLabel(parent);
  view->setObjectName(QString::fromLatin1(name));
  view->setGeometry(0, 0, kAgendaCalendarCell, kAgendaCalendarCell);
  view->setPixmap(agendaCalendarCirclePixmap(filled));
  // Clicks pass through the picture to the cell underneath, which handles the mouse. It starts
  // hidden; setIsCurrentDate decides whether it shows.
  view->setAttribute(Qt::WA_TransparentForMouseEvents);
  view->hide();
  return view;
}

QWidget* agendaCalendarLineView(QWidget* parent, const char* name, const QRect& frame) {
  auto* view = new QWidget(parent);
  view->setObjectName(QString::fromLatin1(name));
  view->setGeometry(frame);
  return view;
}

// Puts a time list into a frameless scroll area without visible bars, as tall as seven grid cells.
// The scroll area becomes the owner of the table.
QScrollArea* agendaCalendarListScrollView(QWidget* parent, const char* name, MeetingAgendaCalendarTimeTableView* table,
                                          int x) {
  auto* scroll = new QScrollArea(parent);
  scroll->setObjectName(QString::fromLatin1(name));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The table sets its own fixed size from its row count; the scroll area must not stretch it to
  // the viewport.
  scroll->setWidgetResizable(false);
  scroll->setGeometry(x, kAgendaCalendarGridTop, kAgendaCalendarListWidth, 7 * kAgendaCalendarCell);
  fillMeetingBackground(scroll->viewport(), Qt::white);
  scroll->setWidget(table);
  return scroll;
}

}  // namespace agendacalendar_view_local

// ---- the grid's cell

MeetingAgendaCalendarCollectionViewItem::MeetingAgendaCalendarCollectionViewItem(QWidget* parent) : QWidget(parent) {
  using namespace agendacalendar_view_local;
  setObjectName(QStringLiteral("MeetingAgendaCalendarCollectionViewItem"));
  setFixedSize(kSize, kSize);
  selectedImageView = agendaCalendarImageView(this, "selectedImageView", true);
  currentDayImageView = agendaCalendarImageView(this, "currentDayImageView", false);
  // Created after the two pictures, so the day number is drawn on top of them.
  dayLabel = makeTextLabel(this);
  dayLabel->setObjectName(QStringLiteral("dayLabel"));
  dayLabel->setAlignment(Qt::AlignCenter);
  dayLabel->setGeometry(0, 0, kSize, kSize);
  dayLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
  QFont font = dayLabel->font();
  font.setPixelSize(12);
  dayLabel->setFont(font);
  // Gives a new cell a defined look before the first grid reload: no picture and grey text.
  setIsCurrentDate(false, false, false);
}

// Sets the look of a cell from its three states. Chosen wins over today, and today wins over
// selectable: if today is chosen, it gets the disc and white text but no ring. A day that is today
// but not selectable still gets the ring and blue text.
void MeetingAgendaCalendarCollectionViewItem::setIsCurrentDate(bool currentDate, bool selectedDate, bool selectable) {
  using namespace agendacalendar_view_local;
  // Both pictures are hidden first because cells are reused for every month and may still show the
  // state of an earlier day.
  selectedImageView->hide();
  currentDayImageView->hide();
  isCurrentDate = currentDate;
  isSelected = selectedDate;
  isSelectable = selectable;
  QColor text = selectable ? agendaCalendarDark() : agendaCalendarGreyText();
  if (selectedDate) {
    selectedImageView->show();
    text = Qt::white;
  } else if (currentDate) {
    currentDayImageView->show();
    text = agendaCalendarBlue();
  }
  setMeetingTextColour(dayLabel, text);
}

QColor MeetingAgendaCalendarCollectionViewItem::dayTextColor() const {
  return dayLabel->palette().color(QPalette::WindowText);
}

void MeetingAgendaCalendarCollectionViewItem::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  // Accepting the press makes this cell the receiver of the matching release. QWidget would ignore
  // it and let it go to the parent.
  event->accept();
}

void MeetingAgendaCalendarCollectionViewItem::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  event->accept();
  // Releasing outside the cell cancels the click, as with an ordinary button.
  if (rect().contains(event->position().toPoint())) emit clicked();
}

// ---- the grid

MeetingAgendaCalendarCollectionView::MeetingAgendaCalendarCollectionView(QWidget* parent) : QWidget(parent) {
  using namespace agendacalendar_view_local;
  setObjectName(QStringLiteral("calendarCollectionView"));
  fillMeetingBackground(this, Qt::white);
  // The cells are created once and stay for the lifetime of the grid; a change of month only
  // changes their contents.
  for (int i = 0; i < mp::kAgendaCalendarItems; ++i) {
    auto* item = new MeetingAgendaCalendarCollectionViewItem(this);
    // Row by row, seven to a row: index 9 goes to column 2 (9 % 7) of row 1 (9 / 7), both counted
    // from 0.
    item->move((i % 7) * kAgendaCalendarCell, (i / 7) * kAgendaCalendarCell);
    // The index is captured per cell, so a cell need not know its own position.
    connect(item, &MeetingAgendaCalendarCollectionViewItem::clicked, this, [this, i] { emit itemClicked(i); });
    items_.push_back(item);
  }
  setFixedSize(7 * kAgendaCalendarCell, (mp::kAgendaCalendarItems / 7) * kAgendaCalendarCell);
}

// Gives null for an index outside the grid, so callers with an unchecked index have to test the
// result.
MeetingAgendaCalendarCollectionViewItem* MeetingAgendaCalendarCollectionView::itemAtIndex(int index) const {
  if (index < 0 || index >= numberOfItems()) return nullptr;
  return items_[static_cast<size_t>(index)];
}

// ---- the lists

MeetingAgendaCalendarTimeTableView::MeetingAgendaCalendarTimeTableView(QWidget* parent) : QWidget(parent) {
  fillMeetingBackground(this, Qt::white);
}

CreatAgendaMeetingTimeTableCellView* MeetingAgendaCalendarTimeTableView::cellAtRow(int row) const {
  if (row < 0 || row >= numberOfRows()) return nullptr;
  return rows_[static_cast<size_t>(row)];
}

// Grows or shrinks the list at its end and keeps the cells that remain. Texts and colours of new
// cells are not set here; reloadTimeTables does that afterwards.
void MeetingAgendaCalendarTimeTableView::setNumberOfRows(int rows) {
  using Cell = CreatAgendaMeetingTimeTableCellView;
  while (numberOfRows() > rows) {
    // Deleting the widget also removes it from its parent; the pointer must leave rows_ right
    // after so that no dangling entry stays.
    delete rows_.back();
    rows_.pop_back();
  }
  while (numberOfRows() < rows) {
    auto* cell = new Cell(this);
    // The current count is the index of the new row, because the cell joins rows_ only further
    // down.
    cell->setGeometry(0, numberOfRows() * Cell::kRowHeight, agendacalendar_view_local::kAgendaCalendarListWidth,
                      Cell::kRowHeight);
    // A child added to a parent that is already visible stays hidden until it is shown explicitly.
    cell->show();
    rows_.push_back(cell);
  }
  // The scroll range depends on this height, so it has to follow every change of the row count.
  setFixedSize(agendacalendar_view_local::kAgendaCalendarListWidth, rows * Cell::kRowHeight);
}

void MeetingAgendaCalendarTimeTableView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  event->accept();
}

void MeetingAgendaCalendarTimeTableView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  event->accept();
  const QPoint at = event->position().toPoint();
  // The row comes from where the button is released, not from where it was pressed. With rows 30
  // high, for example, y = 95 gives row 3. The bounds check keeps negative positions out of the
  // division.
  if (rect().contains(at)) emit rowClicked(at.y() / CreatAgendaMeetingTimeTableCellView::kRowHeight);
}

// ---- the picker

MeetingAgendaCalendarViewController::MeetingAgendaCalendarViewController(QWidget* parent)
    : OrbMacViewController(parent), calendar(QCalendar::System::Gregorian) {
  setObjectName(QStringLiteral("MeetingAgendaCalendarViewController"));
}

MeetingAgendaCalendarViewController::~MeetingAgendaCalendarViewController() = default;

// Creates and places all widgets but fills in no dates or times; viewDidLoad does that once
// everything exists.
void MeetingAgendaCalendarViewController::loadView() {
  using namespace agendacalendar_view_local;
  setFixedSize(kViewWidth, kViewHeight);
  fillMeetingBackground(this, Qt::white);

  dateTitleLabel = named(makeTextLabel(this), "dateTitleLabel");
  dateTitleLabel->setAlignment(Qt::AlignCenter);
  dateTitleLabel->setGeometry(45, 8, 150, 28);
  QFont titleFont = dateTitleLabel->font();
  titleFont.setPixelSize(14);
  dateTitleLabel->setFont(titleFont);
  setMeetingTextColour(dateTitleLabel, agendaCalendarDark());

  lastMonthButton = named(new QPushButton(this), "lastMonthButton");
  nextMonthButton = named(new QPushButton(this), "nextMonthButton");
  const struct {
    QPushButton* button;
    bool left;
    int x;
    const char* name;
  } buttons[] = {{lastMonthButton, true, kAgendaCalendarGridLeft, "上个月"},
                 {nextMonthButton, false, kAgendaCalendarGridLeft + 7 * kAgendaCalendarCell - 24, "下个月"}};
  for (const auto& b : buttons) {
    b.button->setFlat(true);
    b.button->setIcon(agendaCalendarChevron(b.left));
    b.button->setIconSize(QSize(16, 16));
    b.button->setGeometry(b.x, 10, 24, 24);
    b.button->setAccessibleName(QString::fromUtf8(b.name));
    b.button->setToolTip(QString::fromUtf8(b.name));
    // Clicking an arrow does not take the keyboard focus; the Tab key still reaches it.
    b.button->setFocusPolicy(Qt::TabFocus);
  }
  connect(lastMonthButton, &QPushButton::clicked, this, [this] { lastMonthButtonClicked(); });
  connect(nextMonthButton, &QPushButton::clicked, this, [this] { nextMonthButtonClicked(); });

  timeTitleLabel = named(makeTextLabel(this), "timeTitleLabel");
  timeTitleLabel->setAlignment(Qt::AlignCenter);
  timeTitleLabel->setGeometry(kAgendaCalendarSplitX + 1, 8, kViewWidth - kAgendaCalendarSplitX - 1, 28);
  timeTitleLabel->setFont(titleFont);
  setMeetingTextColour(timeTitleLabel, agendaCalendarDark());

  calendarCollectionView = new MeetingAgendaCalendarCollectionView(this);
  calendarCollectionView->move(kAgendaCalendarGridLeft, kAgendaCalendarGridTop);
  connect(calendarCollectionView, &MeetingAgendaCalendarCollectionView::itemClicked, this,
          [this](int index) { collectionViewDidSelectItem(index); });

  // Created without a parent, since the scroll areas take them over just below.
  meetingHourTableView = named(new MeetingAgendaCalendarTimeTableView, "meetingHourTableView");
  meetingMinuteTableView = named(new MeetingAgendaCalendarTimeTableView, "meetingMinuteTableView");
  meetingHourScrollView =
      agendaCalendarListScrollView(this, "meetingHourScrollView", meetingHourTableView, kAgendaCalendarSplitX + 1);
  meetingMinuteScrollView = agendaCalendarListScrollView(this, "meetingMinuteScrollView", meetingMinuteTableView,
                                                         kAgendaCalendarSplitX + 2 + kAgendaCalendarListWidth);
  connect(meetingHourTableView, &MeetingAgendaCalendarTimeTableView::rowClicked, this,
          [this](int row) { tableViewShouldSelectRow(meetingHourTableView, row); });
  connect(meetingMinuteTableView, &MeetingAgendaCalendarTimeTableView::rowClicked, this,
          [this](int row) { tableViewShouldSelectRow(meetingMinuteTableView, row); });

  // Just below the grid and the lists, with a gap of 4. The lines and the deadline text are all
  // measured from here.
  const int bottomY = kAgendaCalendarGridTop + 7 * kAgendaCalendarCell + 4;
  topLineView = agendaCalendarLineView(this, "topLineView", QRect(0, 40, kViewWidth, 1));
  bottomLineView = agendaCalendarLineView(this, "bottomLineView", QRect(0, bottomY, kViewWidth, 1));
  dateLineView = agendaCalendarLineView(this, "dateLineView", QRect(kAgendaCalendarSplitX, 0, 1, bottomY));
  timeLineView = agendaCalendarLineView(
      this, "timeLineView", QRect(kAgendaCalendarSplitX + 1 + kAgendaCalendarListWidth, 41, 1, bottomY - 41));

  deadlineLabel = named(makeTextLabel(this), "deadlineLabel");
  deadlineLabel->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
  deadlineLabel->setGeometry(kAgendaCalendarGridLeft, bottomY + 1, kViewWidth - 2 * kAgendaCalendarGridLeft,
                             kViewHeight - bottomY - 1);
  QFont smallFont = deadlineLabel->font();
  smallFont.setPixelSize(12);
  deadlineLabel->setFont(smallFont);
  setMeetingTextColour(deadlineLabel, QColor(153, 153, 153));
}

// Fills the text lists before the tables and the time title, which read them. Each list is cleared
// first, so a second run would not double its entries.
void MeetingAgendaCalendarViewController::viewDidLoad() {
  using namespace agendacalendar_view_local;
  OrbMacViewController::viewDidLoad();
  for (QWidget* line : {topLineView, bottomLineView, dateLineView, timeLineView})
    fillMeetingBackground(line, agendaCalendarLine());
  weekTitles.clear();
  for (const std::string& title : mp::agendaCalendarWeekTitles()) weekTitles << QString::fromStdString(title);
  hoursArray.clear();
  for (const std::string& hour : mp::createAgendaPickerHours()) hoursArray << QString::fromStdString(hour);
  minutesArray.clear();
  for (const std::string& minute : mp::createAgendaPickerMinutes()) minutesArray << QString::fromStdString(minute);
  currentDate = today();
  reloadTimeTables();
  updateTimeTitle();
  updateCalenderView();
}

void MeetingAgendaCalendarViewController::freshUIByLanguage() {}

// The picker keeps its state between openings (each opening resets it).
void MeetingAgendaCalendarViewController::clearViewController() {}

void MeetingAgendaCalendarViewController::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
}

// Today in the local time zone, from a time that agendaNow picks out of server and system clock.
// It is worked out anew on every call, so a picker left open past midnight gets the new day at its
// next reload.
QDate MeetingAgendaCalendarViewController::today() {
  const int64_t now = meetingpresenters::agendaNow(static_cast<int64_t>(orb::OrbModel::getServerTime()),
                                                   static_cast<int64_t>(orb::TimeUtil::systemNow()));
  return QDateTime::fromSecsSinceEpoch(now).date();
}

// ---- preparing

void MeetingAgendaCalendarViewController::setCalendarViewWithTimeString(const QString& timeString,
                                                                        const QString& deadline) {
  using namespace agendacalendar_view_local;
  // The labels and tables used below exist only after loading. Loading also sets default values,
  // so it must come before the caller's values are applied.
  loadViewIfNeeded();
  // Stored before the grid is rebuilt, because reloadCalendarGrid works out the last selectable
  // day from it.
  deadlineString = deadline;
  // Without a readable deadline the label names the last day offered instead.
  const std::string shownDeadline =
      mp::agendaCalendarDeadlineText(agendaCalendarDayOf(today()), deadline.toStdString());
  deadlineLabel->setText(QStringLiteral("最晚可预定到%1").arg(QString::fromStdString(shownDeadline)));
  deadlineLabel->setAccessibleName(deadlineLabel->text());

  // If the start time cannot be read, the earlier date, hour and minute stay chosen and only the
  // deadline changes.
  if (const auto start = mp::agendaCalendarParseStart(timeString.toStdString())) {
    selectedDateString = QString::fromStdString(mp::agendaCalendarDateString(start->day));
    currentDate = agendaCalendarQDateOf(start->day);
    selectHourRow = start->hour;
    // The current row is passed along as well, since a minute need not have a row of its own in
    // the list.
    selectMinuteRow = mp::agendaCalendarMinuteRow(start->minute, selectMinuteRow);
    // Cut straight from the given text: in "2024-05-06 09:30" the two characters at 11 are "09"
    // and those at 14 are "30". The title thus shows the given minute even when the list has no
    // such row.
    timeTitleLabel->setText(QStringLiteral("%1:%2").arg(timeString.mid(11, 2), timeString.mid(14, 2)));
  }
  reloadTimeTables();
  // Has to follow reloadTimeTables, which gives the hour table the height this calculation needs.
  scrollChosenHourIntoView();
  updateCalenderView();
}

// Combines the chosen date with row numbers, not with the texts of the lists. The month on show
// plays no part.
QString MeetingAgendaCalendarViewController::getFinalTimeString() const {
  return QString::fromStdString(
      meetingpresenters::agendaCalendarFinalString(selectedDateString.toStdString(), selectHourRow, selectMinuteRow));
}

// ---- the grid

void MeetingAgendaCalendarViewController::lastMonthButtonClicked() {
  // QDate shortens the day if the new month lacks it: 31 March becomes 28 or 29 February. Title
  // and grid use only year and month, so this does not disturb them.
  currentDate = currentDate.addMonths(-1);
  updateCalenderView();
}

void MeetingAgendaCalendarViewController::nextMonthButtonClicked() {
  currentDate = currentDate.addMonths(1);
  updateCalenderView();
}

// Refreshes everything that depends on the month in currentDate: the title, the two month figures
// and the grid. Call it after changing currentDate; if only the choice has changed,
// reloadCalendarGrid is enough.
void MeetingAgendaCalendarViewController::updateCalenderView() {
  using namespace agendacalendar_view_local;
  if (!currentDate.isValid()) currentDate = today();
  const QString title =
      QString::fromStdString(mp::agendaCalendarMonthTitle(currentDate.year(calendar), currentDate.month(calendar)));
  dateTitleLabel->setText(title);
  // The weekday of the first of the month is the column basis kept in firstWeekDay. The grid
  // itself is computed by the presenter from year and month.
  const QDate first(currentDate.year(calendar), currentDate.month(calendar), 1, calendar);
  firstWeekDay = static_cast<unsigned>(mp::agendaCalendarWeekday(agendaCalendarDayOf(first)));
  daysInMonth = static_cast<unsigned>(calendar.daysInMonth(currentDate.month(calendar), currentDate.year(calendar)));
  reloadCalendarGrid();
}

void MeetingAgendaCalendarViewController::reloadCalendarGrid() {
  using namespace agendacalendar_view_local;
  const mp::AgendaCalendarDay todayDay = agendaCalendarDayOf(today());
  const auto grid =
      mp::agendaCalendarGrid(currentDate.year(), currentDate.month(), todayDay, selectedDateString.toStdString(),
                             mp::agendaCalendarLastDay(todayDay, deadlineString.toStdString()));
  // Entry i of the computed grid fills cell i, so both must have the same order and length.
  for (int i = 0; i < calendarCollectionView->numberOfItems(); ++i) {
    MeetingAgendaCalendarCollectionViewItem* cell = calendarCollectionView->itemAtIndex(i);
    const mp::AgendaCalendarItem& item = grid[static_cast<size_t>(i)];
    cell->dayLabel->clear();
    cell->dayLabel->setText(QString::fromStdString(item.dayText));
    cell->dateString = QString::fromStdString(item.dateString);
    cell->area = item.area;
    // Cells without a date are announced by their text, the others by the full date, which stays
    // clear when the same day number appears twice.
    cell->setAccessibleName(item.dateString.empty() ? cell->dayLabel->text() : cell->dateString);
    cell->setIsCurrentDate(item.isCurrentDate, item.isSelected, item.isSelectable);
  }
}

void MeetingAgendaCalendarViewController::collectionViewDidSelectItem(int index) {
  using namespace agendacalendar_view_local;
  MeetingAgendaCalendarCollectionViewItem* cell = calendarCollectionView->itemAtIndex(index);
  // Cells without a date and days outside the allowed range ignore the click.
  if (cell == nullptr || !cell->isSelectable || cell->dateString.isEmpty()) return;
  // Copied before the refresh below, which rewrites the date string of every cell.
  selectedDateString = cell->dateString;
  // The cell's area says which part of the grid was clicked, and the month to show next follows
  // from it.
  currentDate =
      agendaCalendarQDateOf(mp::agendaCalendarMonthAfterChoosing(agendaCalendarDayOf(currentDate), cell->area));
  updateCalenderView();
}

// Changes the mark only: the month on show stays, and the date is not checked against the allowed
// range.
void MeetingAgendaCalendarViewController::selectCalendarWithDateString(const QString& dateString) {
  selectedDateString = dateString;
  reloadCalendarGrid();
}

// Changes nothing despite its name. It answers whether a day may be chosen, using the same today
// and last day as the grid.
bool MeetingAgendaCalendarViewController::setSelectableWithCalendarDate(const QDate& day) const {
  using namespace agendacalendar_view_local;
  const mp::AgendaCalendarDay todayDay = agendaCalendarDayOf(today());
  return mp::agendaCalendarSelectable(agendaCalendarDayOf(day), todayDay,
                                      mp::agendaCalendarLastDay(todayDay, deadlineString.toStdString()));
}

// ---- the lists

int MeetingAgendaCalendarViewController::numberOfRowsInTableView(
    const MeetingAgendaCalendarTimeTableView* tableView) const {
  if (tableView == meetingHourTableView) return static_cast<int>(hoursArray.size());
  if (tableView == meetingMinuteTableView) return static_cast<int>(minutesArray.size());
  // Zero rows for an unknown table; tableViewShouldSelectRow relies on this to turn such a table
  // away.
  return 0;
}

// Brings both tables in line with their text lists and marks the chosen row in each. As every cell
// is set again, an old mark cannot survive.
void MeetingAgendaCalendarViewController::reloadTimeTables() {
  const struct {
    MeetingAgendaCalendarTimeTableView* table;
    const QStringList* texts;
    int chosen;
  } lists[] = {{meetingHourTableView, &hoursArray, selectHourRow},
               {meetingMinuteTableView, &minutesArray, selectMinuteRow}};
  for (const auto& list : lists) {
    list.table->setNumberOfRows(numberOfRowsInTableView(list.table));
    for (int row = 0; row < list.table->numberOfRows(); ++row) {
      CreatAgendaMeetingTimeTableCellView* cell = list.table->cellAtRow(row);
      cell->setTimeText(list.texts->value(row));
      cell->setSelectedColors(row == list.chosen);
    }
  }
}

bool MeetingAgendaCalendarViewController::tableViewShouldSelectRow(MeetingAgendaCalendarTimeTableView* tableView,
                                                                   int row) {
  if (tableView == nullptr || row < 0 || row >= numberOfRowsInTableView(tableView)) return true;
  // A reference to the member itself, so the assignment below changes selectHourRow or
  // selectMinuteRow. Only these two tables get past the check above.
  int& chosen = tableView == meetingHourTableView ? selectHourRow : selectMinuteRow;
  // The old row loses its mark before the new one gets it. In the other order, a second click on
  // the chosen row would leave it unmarked.
  if (CreatAgendaMeetingTimeTableCellView* previous = tableView->cellAtRow(chosen)) previous->setSelectedColors(false);
  if (CreatAgendaMeetingTimeTableCellView* cell = tableView->cellAtRow(row)) cell->setSelectedColors(true);
  chosen = row;
  // Comes after the assignment, because the title is read from the chosen rows.
  updateTimeTitle();
  return true;
}

// The chosen hour in the middle of the list where it can be (the same place
// at every opening, whatever was scrolled before).
void MeetingAgendaCalendarViewController::scrollChosenHourIntoView() {
  const int rowHeight = CreatAgendaMeetingTimeTableCellView::kRowHeight;
  // The size the viewport has without scroll bars, taken from the area's fixed geometry, so it is
  // right even before the first showing.
  const int viewport = meetingHourScrollView->maximumViewportSize().height();
  const int maximum = std::max(0, meetingHourTableView->height() - viewport);
  QScrollBar* bar = meetingHourScrollView->verticalScrollBar();
  // The range is set by hand because setValue clamps to the current range, which may be out of
  // date before Qt has laid out the area.
  bar->setRange(0, maximum);
  // Half of the free space goes above the row. With rows of 30 and a viewport of 210, for example,
  // row 12 gives 360 - 90 = 270. Row 1 gives 30 - 90 = -60, which becomes 0, so the first rows
  // stay at the top.
  bar->setValue(std::clamp(selectHourRow * rowHeight - (viewport - rowHeight) / 2, 0, maximum));
}

void MeetingAgendaCalendarViewController::updateTimeTitle() {
  // value() gives an empty string for a row outside the list, so a bad index leaves a gap in the
  // title instead of failing.
  timeTitleLabel->setText(
      QStringLiteral("%1:%2").arg(hoursArray.value(selectHourRow), minutesArray.value(selectMinuteRow)));
}

}  // namespace orbui
