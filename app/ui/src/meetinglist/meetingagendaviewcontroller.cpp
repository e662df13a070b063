/*
 * Runs the page of booked meetings, from the model's answer to the actions on a row. An answer is
 * carried to the main queue, where updateMeetingAgendaList takes the model's records, sizes the
 * list, rebuilds the cells and arms a timer for the next moment a join button may change. Pointer
 * and keyboard share selectRow_, the one marked row, whose buttons showHoverButtons sets up. Row
 * actions look up their record, test the network and hand over to the detail page, the alert, the
 * clipboard or the calling view. An empty answer leaves old records in listArray_, so listEmpty_
 * has to be consulted first.
 */
#include "meetinglist/meetingagendaviewcontroller.h"

#include <QClipboard>
#include <QEnterEvent>
#include <QAccessible>
#include <QEvent>
#include <QFont>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "base/keyboardaccess.h"
#include "base/ndalertviewcontroller.h"
#include "base/ndshowmessagewindowcontroller.h"
#include "base/orbmacwindowcontroller.h"
#include "base/textlabel.h"
#include "base/uitimer.h"
#include "master/masterviewcontroller.h"
#include "meeting/meetingwindowcontroller.h"
#include "meetinglist/agendadetailviewcontroller.h"
#include "meetinglist/meetingagendacell.h"
#include "meetinglist/meetinglistviewcontroller.h"
#include "meetinglist/meetingpalette.h"
#include "meetingpanels/meetingsharingviewcontroller.h"
#include "meetingpresenters/agendalistpresenter.h"
#include "meetingpresenters/agendatimes.h"
#include "mtc/platform/dispatch.h"
#include "mtc/platform/notification.h"
#include "orb/agenda/agendadetailmodel.h"
#include "orb/agenda/agendarecords.h"
#include "orb/agenda/meetingagendamodel.h"
#include "orb/meeting/meetinglistmodel.h"
#include "orb/meeting/meetinglistrecords.h"
#include "orb/modeldata.h"
#include "orb/netutil.h"
#include "orb/orbmodel.h"
#include "orb/timeutil.h"

namespace orbui {

namespace meetingagendavc {

namespace mp = meetingpresenters;

constexpr int kContainerMargin = 20;
constexpr const char* kRestPlatformApiLoginSuccess = "RestPlatformApiLoginSuccess";
const QColor kWarningRed(207, 10, 10);
const QColor kTimeGrey(102, 102, 102);

// The empty-list and list pictures, drawn in code: a calendar sheet.
QPixmap agendaPicture(int w, int h, bool empty) {
  QPixmap pm(w, h);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor accent = empty ? QColor(200, 206, 212) : QColor(30, 148, 218);
  // All measures are fractions of the picture. At 160 × 130 the sheet is 96 wide and 91 high,
  // starting at (32, 23.4). A cell is 96 / 5 = 19.2 wide, so the four marks of a row start 0.6,
  // 1.6, 2.6 and 3.6 cells in, and the last ends at 4.2 of 5. The third row ends at 0.88 of the
  // height, inside the sheet.
  const QRectF sheet(w * 0.2, h * 0.18, w * 0.6, h * 0.7);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255));
  p.drawRoundedRect(sheet, 8, 8);
  p.setBrush(accent);
  p.drawRoundedRect(QRectF(sheet.x(), sheet.y(), sheet.width(), sheet.height() * 0.24), 8, 8);
  p.setBrush(accent.lighter(empty ? 105 : 160));
  const double cell = sheet.width() / 5;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) {
      p.drawRoundedRect(QRectF(sheet.x() + cell * (c + 0.6), sheet.y() + sheet.height() * (0.36 + r * 0.2), cell * 0.6,
                               sheet.height() * 0.12),
                        2, 2);
    }
  }
  return pm;
}

// A platform time ("yyyy-MM-dd'T'HH:mm:ssXXX") in whole seconds; nullopt
// when it does not read.
std::optional<int64_t> agendaSeconds(const std::string& text) {
  if (text.empty()) return std::nullopt;
  const uint32_t seconds = orb::TimeUtil::timeStampWithString(text, 6);
  // The parser's 0 is taken as unreadable, so callers get nullopt and not a start in 1970, which
  // would look long past to the join rules.
  if (seconds == 0) return std::nullopt;
  return int64_t(seconds);
}

}  // namespace meetingagendavc

MeetingAgendaViewController::MeetingAgendaViewController(QWidget* parent)
    : OrbMacViewController(parent),
      meetingAgendaModel_(orb::MeetingAgendaModel::create()),
      startRecheckTimer_(std::make_unique<UiTimer>()) {
  setObjectName(QStringLiteral("MeetingAgendaViewController"));
}

MeetingAgendaViewController::~MeetingAgendaViewController() {
  // The model may outlive the page if something else holds it, so its block is removed here. A
  // block already queued on the main queue finds its QPointer null and does nothing.
  if (meetingAgendaModel_) meetingAgendaModel_->setMeetingAgendaListBlock(nullptr);
}

// Returns without a list: the answer comes through the block installed by setModelCallback, which
// then refreshes the page.
void MeetingAgendaViewController::queryMeetingAgendaList() { meetingAgendaModel_->queryMeetingAgendaList(); }

MasterViewController* MeetingAgendaViewController::masterViewController() const {
  // The stored pointer is filled in viewDidLoad; until then the shared instance is fetched on
  // demand. Callers use the result without a null test.
  if (masterViewController_) return masterViewController_.data();
  return shareInstance<MasterViewController>();
}

// ---------------------------------------------------------------- the view

void MeetingAgendaViewController::loadView() {
  using namespace meetingagendavc;
  setMouseTracking(true);
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, QColor(242, 244, 245));
  setPalette(p);

  meetingAgendaNullImageView = named(makeTextLabel(this), "meetingAgendaNullImageView");
  meetingAgendaNullImageView->setPixmap(agendaPicture(160, 130, true));
  meetingAgendaNullImageView->setAlignment(Qt::AlignCenter);
  meetingAgendaNullLabel = named(makeTextLabel(QStringLiteral("暂无预约会议"), this), "meetingAgendaNullLabel");
  meetingAgendaNullLabel->setAlignment(Qt::AlignCenter);
  setMeetingTextColour(meetingAgendaNullLabel, QColor(153, 153, 153));
  QFont nullFont = meetingAgendaNullLabel->font();
  nullFont.setPixelSize(14);
  meetingAgendaNullLabel->setFont(nullFont);
  meetingAgendaNotNullImageView = named(makeTextLabel(this), "meetingAgendaNotNullImageView");
  meetingAgendaNotNullImageView->setPixmap(agendaPicture(160, 130, false));
  meetingAgendaNotNullImageView->setAlignment(Qt::AlignCenter);

  meetingAgendaView = named(new QWidget(this), "meetingAgendaView");
  meetingAgendaView->setAutoFillBackground(true);
  QPalette white = meetingAgendaView->palette();
  white.setColor(QPalette::Window, Qt::white);
  meetingAgendaView->setPalette(white);
  meetingAgendaScrollView = named(new QScrollArea(meetingAgendaView), "meetingAgendaScrollView");
  meetingAgendaScrollView->setFrameShape(QFrame::NoFrame);
  meetingAgendaScrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // layoutViews sizes the table itself. A resizable scroll area would stretch the table to the
  // viewport and undo that height.
  meetingAgendaScrollView->setWidgetResizable(false);
  meetingAgendaScrollView->viewport()->setAutoFillBackground(true);
  meetingAgendaScrollView->viewport()->setPalette(white);
  // Made without a parent because setWidget below hands its ownership to the scroll area. The row
  // cells become children of this widget.
  meetingAgendaTableView = named(new QWidget, "meetingAgendaTableView");
  meetingAgendaTableView->setAutoFillBackground(true);
  meetingAgendaTableView->setPalette(white);
  meetingAgendaScrollView->setWidget(meetingAgendaTableView);
  // The keyboard reaches the list as a whole; its rows move by Up and Down.
  // The scroll area around it is no stop of its own (a blank one).
  meetingAgendaScrollView->setFocusPolicy(Qt::NoFocus);
  meetingAgendaTableView->setFocusPolicy(Qt::TabFocus);
  // Read as the list it is, by the booking the keyboard is on.
  meetingAgendaTableView->setProperty("orbAccessibleRole", int(QAccessible::List));
  trackPointer(meetingAgendaView);
  trackPointer(meetingAgendaScrollView);
  trackPointer(meetingAgendaScrollView->viewport());
  trackPointer(meetingAgendaTableView);
}

void MeetingAgendaViewController::viewDidLoad() {
  OrbMacViewController::viewDidLoad();
  // The empty state until the first answer.
  meetingAgendaNullImageView->show();
  meetingAgendaNullLabel->show();
  meetingAgendaNotNullImageView->hide();
  meetingAgendaView->hide();
  masterViewController_ = shareInstance<MasterViewController>();
  QPointer<MeetingAgendaViewController> page(this);
  // A successful login asks for the list again. The query is posted to the main queue instead of
  // running inside the notification's delivery, and page is tested there because the page may have
  // been destroyed in between.
  mtc::platform::NotificationCenter::defaultCenter().addObserver(this, meetingagendavc::kRestPlatformApiLoginSuccess,
                                                                 [page](const mtc::platform::Notification&) {
                                                                   mtc::platform::MainQueue::async([page] {
                                                                     if (page) page->queryMeetingAgendaList();
                                                                   });
                                                                 });
  selectRow_ = -1;
  // The details page (and its model's blocks) before any start, edit or
  // cancel is sent from here.
  (void)shareInstance<AgendaDetailViewController>();
  layoutViews();
}

void MeetingAgendaViewController::freshUIByLanguage() {
  meetingAgendaNullLabel->setText(QStringLiteral("暂无预约会议"));
}

void MeetingAgendaViewController::clearViewController() {}

void MeetingAgendaViewController::trackPointer(QWidget* widget) {
  // Qt sends moves without a pressed button just to widgets that have tracking on, and children do
  // not inherit the setting. The filter brings the moves of the innermost widget to this page, so
  // a widget left out would be a blind spot for the row marking.
  widget->setMouseTracking(true);
  widget->installEventFilter(this);
}

void MeetingAgendaViewController::layoutViews() {
  using namespace meetingagendavc;
  // A resize can arrive before loadView has made the views. meetingAgendaView stands for them all
  // here, as loadView creates them together.
  if (!meetingAgendaView) return;
  const int w = width();
  const int listWidth = std::max(0, w - 2 * kContainerMargin);
  // The empty state sits where the list's middle would be.
  meetingAgendaNullImageView->setGeometry((w - 160) / 2, 187, 160, 130);
  meetingAgendaNullLabel->setGeometry(0, 187 + 140, w, 24);
  // The picture is 130 high and starts 140 above the list, which leaves a gap of 10. With a list
  // top below 140 it is held at 0 and the list may cover part of it.
  meetingAgendaNotNullImageView->setGeometry((w - 160) / 2, std::max(0, meetingAgendaViewTop_ - 140), 160, 130);
  meetingAgendaView->setGeometry(kContainerMargin, meetingAgendaViewTop_, listWidth, meetingAgendaViewHeight_);
  meetingAgendaScrollView->setGeometry(0, 0, listWidth, meetingAgendaViewHeight_);
  const int total = int(std::lround(getMeetingAgendaListViewHeight()));
  // When the rows need more than the visible height, the table gives up the scroll bar's width.
  // Otherwise the bar would cover the right end of the rows, where the buttons are. For rows
  // totalling 420 in a list 300 high, the table is 420 high and narrower by the bar.
  const bool scrolls = total > meetingAgendaViewHeight_;
  const int tableWidth = listWidth - (scrolls ? meetingAgendaScrollView->verticalScrollBar()->sizeHint().width() : 0);
  meetingAgendaTableView->resize(std::max(0, tableWidth), total);
  int y = 0;
  for (size_t i = 0; i < cells_.size(); ++i) {
    // Each height is cut to a whole number before it is added. rowAtPoint adds them up in the same
    // way, and the two must stay alike or the pointer would mark a neighbouring row.
    const int h = int(tableViewHeightOfRow(int(i)));
    cells_[i]->setGeometry(0, y, meetingAgendaTableView->width(), h);
    y += h;
  }
}

void MeetingAgendaViewController::resizeEvent(QResizeEvent* event) {
  OrbMacViewController::resizeEvent(event);
  layoutViews();
}

// ---------------------------------------------------------------- the model's block

void MeetingAgendaViewController::setModelCallback() {
  OrbMacViewController::setModelCallback();
  QPointer<MeetingAgendaViewController> page(this);
  // The block's arguments are ignored, so any answer, whatever it reports, makes the page read the
  // model's current arrays afresh. The reading is done on the main queue, where widgets may be
  // touched.
  meetingAgendaModel_->setMeetingAgendaListBlock([page](bool, bool, uint64_t, uint64_t, uint64_t) {
    mtc::platform::MainQueue::async([page] {
      if (page) page->updateMeetingAgendaList();
    });
  });
}

void MeetingAgendaViewController::updateMeetingAgendaList() {
  loadViewIfNeeded();
  // Emptiness is judged by participantMeetingArray, while the rows come from
  // meetingAgendaListArray, which also holds the day headers. The flag must be set first, because
  // getMeetingAgendaListViewHeight below answers 0 while listEmpty_ is true. In the empty case
  // listArray_ and cells_ keep their previous content, which is why the row methods test the flag.
  listEmpty_ = meetingAgendaModel_->participantMeetingArray().empty();
  if (!listEmpty_) {
    listArray_ = meetingAgendaModel_->meetingAgendaListArray();
    meetingAgendaNullImageView->hide();
    meetingAgendaNullLabel->hide();
    meetingAgendaNotNullImageView->show();
    meetingAgendaView->show();
    const meetingpresenters::AgendaListGeometry g =
        meetingpresenters::agendaListGeometry(false, getMeetingAgendaListViewHeight());
    // Height and top have to be stored before reloadTable, whose layoutViews call places the list
    // by them. The top is an optional read without a test, so the geometry of a list with rows
    // must come with one.
    meetingAgendaViewHeight_ = int(std::lround(g.height));
    meetingAgendaViewTop_ = int(std::lround(*g.top));
    reloadTable();
    armStartRecheck();
  } else {
    // With no bookings there is no start to wait for. The raised clock floor is dropped as well,
    // so a later list begins from the platform's time again.
    startRecheckTimer_->stop();
    nowFloor_ = 0;
    // The list is out of sight: no row is under the pointer.
    selectRow_ = -1;
    meetingAgendaNullImageView->show();
    meetingAgendaNullLabel->show();
    meetingAgendaNotNullImageView->hide();
    meetingAgendaView->hide();
    meetingAgendaViewHeight_ = int(meetingpresenters::kAgendaEmptyHeight);
    layoutViews();
  }
}

// ---------------------------------------------------------------- rows

std::vector<std::string> MeetingAgendaViewController::listedMeetingNames() const {
  std::vector<std::string> names;
  if (listEmpty_) return names;
  for (const std::shared_ptr<orb::MeetingAgendaData>& agenda : listArray_) {
    if (agenda && !agenda->isMeetingTimeGroupHeader()) names.push_back(agenda->subjectText());
  }
  return names;
}

int MeetingAgendaViewController::numberOfRowsInTableView() const { return listEmpty_ ? 0 : int(listArray_.size()); }

double MeetingAgendaViewController::tableViewHeightOfRow(int row) const {
  // A row outside the records has height 0. The index is passed on because the height may depend
  // on the position as well as on the kind of row.
  if (row < 0 || size_t(row) >= listArray_.size()) return 0;
  return meetingpresenters::agendaRowHeight(listArray_[size_t(row)]->isMeetingTimeGroupHeader(), size_t(row));
}

double MeetingAgendaViewController::getMeetingAgendaListViewHeight() const {
  if (listEmpty_) return 0;
  std::vector<bool> headers;
  headers.reserve(listArray_.size());
  for (const auto& a : listArray_) headers.push_back(a->isMeetingTimeGroupHeader());
  // This total has to agree with the heights tableViewHeightOfRow gives one by one, because
  // layoutViews stacks the cells into a table of exactly this height.
  return meetingpresenters::agendaListHeight(headers);
}

MeetingAgendaTableCellView* MeetingAgendaViewController::cellAtRow(int row) const {
  if (row < 0 || size_t(row) >= cells_.size()) return nullptr;
  return cells_[size_t(row)];
}

int MeetingAgendaViewController::rowAtPoint(const QPoint& tablePoint) const {
  // The test on x also rejects the (-1, -1) that tablePointFromPage returns for a point outside
  // the list.
  if (!meetingAgendaTableView || tablePoint.x() < 0 || tablePoint.x() >= meetingAgendaTableView->width()) return -1;
  int y = 0;
  for (int row = 0; row < numberOfRowsInTableView(); ++row) {
    const int h = int(tableViewHeightOfRow(row));
    // The upper edge belongs to the row and the lower edge to the next one. With heights of 40 and
    // 50, y = 39 is row 0, y = 40 is row 1 and y = 90 is no row.
    if (tablePoint.y() >= y && tablePoint.y() < y + h) return row;
    y += h;
  }
  return -1;
}

void MeetingAgendaViewController::reloadTable() {
  // deleteLater keeps a cell alive while one of its own event handlers is still running. Until the
  // deletion the old cells remain children of the table, so they are hidden at once to keep them
  // from showing among the new ones.
  for (MeetingAgendaTableCellView* c : cells_) c->deleteLater();
  for (MeetingAgendaTableCellView* c : cells_) c->hide();
  cells_.clear();
  // The new cells show no buttons: nothing is under the pointer until it
  // moves again.
  selectRow_ = -1;
  const int rows = numberOfRowsInTableView();
  for (int row = 0; row < rows; ++row) cells_.push_back(makeCellForRow(row));
  layoutViews();
  // Children added to a parent that is already visible stay hidden until shown. Doing it after
  // layoutViews means that no cell appears at a provisional place.
  for (MeetingAgendaTableCellView* c : cells_) c->show();
}

MeetingAgendaTableCellView* MeetingAgendaViewController::makeCellForRow(int row) {
  namespace mp = meetingpresenters;
  auto* cell = new MeetingAgendaTableCellView(meetingAgendaTableView);
  trackPointer(cell);
  // The cell's constructor has already made its labels and buttons, so this recursive search finds
  // them. A move over a label goes to the label first, hence the tracking on all of them and not
  // on the cell alone.
  for (QWidget* w : cell->findChildren<QWidget*>()) trackPointer(w);
  if (row < 0 || size_t(row) >= listArray_.size() || listEmpty_) return cell;
  const orb::MeetingAgendaData& agenda = *listArray_[size_t(row)];
  if (agenda.isMeetingTimeGroupHeader()) {
    cell->showHeaderPart(true);
    const std::string start = agenda.startTimeText();
    const double now = double(agendaNowSeconds());
    cell->agendaHeaderLabel->setText(
        QString::fromStdString(orb::TimeUtil::getMeetingAgendaListHeaderTimeFormatWithTimeString(start, now)));
    // The constraint is a plain field, so the layoutParts call after it is what moves the label.
    // The first row has its own value, as no rows lie above it.
    cell->agendaHeaderLabelTopConstraint = row == 0 ? mp::kAgendaFirstHeaderLabelTop : mp::kAgendaHeaderLabelTop;
    cell->layoutParts();
    return cell;
  }
  cell->showHeaderPart(false);
  const std::string startHm = orb::TimeUtil::getHourAndMinuteFormatWithMeetingAgenda(agenda.startTimeText());
  const std::string endHm = orb::TimeUtil::getHourAndMinuteFormatWithMeetingAgenda(agenda.endTimeText());
  // The presenter returns the text together with the label width it needs, so the two must be
  // applied as a pair. The days between start and end are passed in too, because hour and minute
  // alone cannot show that a meeting ends on a later day.
  const mp::AgendaTimeText time =
      mp::agendaRowTimeText(startHm, endHm, mp::agendaEndDaysLater(agenda.startTimeText(), agenda.endTimeText()));
  cell->meetingAgendaTimeLabel->setText(QString::fromStdString(time.text));
  cell->meetingAgendaTimeLabelWidthConstraint = time.width;
  setMeetingTextColour(cell->meetingAgendaTimeLabel,
                       agenda.isMeetingTimeConflict() ? meetingagendavc::kWarningRed : meetingagendavc::kTimeGrey);
  const mp::AgendaRowStatus status = mp::agendaRowStatus(agenda.status());
  cell->meetingAgendaStatusLabel->setVisible(status.showStatus);
  cell->meetingAgendaNameLabelLeadingConstraint = status.nameLeading;
  cell->meetingAgendaNameLabel->setText(QString::fromStdString(agenda.subjectText()));
  // The tag is the row index and holds until the next reloadTable, which replaces the cells. The
  // actions go through actionRecord, which checks the index again.
  cell->setButtonTag(row);
  QPointer<MeetingAgendaViewController> page(this);
  cell->setMoreButtonWithTarget(this, [page](int tag) {
    if (page) page->moreButtonClickedByIndex(tag);
  });
  cell->setJoinMeetingButtonWithTarget(this, [page](int tag) {
    if (page) page->joinMeetingButtonClickedByIndex(tag);
  });
  cell->layoutParts();
  return cell;
}

// ---------------------------------------------------------------- the pointer

void MeetingAgendaViewController::restoreRow(int64_t row) {
  // Brings a row back to its unmarked look, including the enabled state and the texts that
  // showHoverButtons may have set. selectRow_ is left alone, so the caller has to update it.
  if (row < 0 || row >= numberOfRowsInTableView()) return;
  MeetingAgendaTableCellView* cell = cellAtRow(int(row));
  if (cell == nullptr) return;
  cell->setHoverBackground(false);
  cell->joinMeetingButton->hide();
  cell->moreButton->hide();
  cell->joinMeetingButton->setEnabled(true);
  cell->joinMeetingButton->setToolTip(QString());
  cell->joinMeetingButton->setAccessibleDescription(QString());
}

void MeetingAgendaViewController::mouseMovedAt(const QPoint& tablePoint) {
  if (listEmpty_) return;
  // While the form for a new meeting is shown, moves are ignored and the present marking stays as
  // it is.
  if (masterViewController()->getCreateMeetingViewIsShow()) return;
  const int r = rowAtPoint(tablePoint);
  if (r < 0) {
    if (selectRow_ >= 0) restoreRow(selectRow_);
    selectRow_ = -1;
    return;
  }
  // Moves within the marked row end here, so its buttons are not set up again for each pixel.
  // Moving from meeting row 2 to a header in row 3 passes this test, restores row 2 and leaves
  // selectRow_ at -1, since headers are not marked.
  if (r == selectRow_) return;
  if (selectRow_ >= 0) restoreRow(selectRow_);
  MeetingAgendaTableCellView* cell = cellAtRow(r);
  if (cell == nullptr || cell->isHeaderPartShown()) {
    selectRow_ = -1;
    return;
  }
  cell->setHoverBackground(true);
  if (size_t(r) >= listArray_.size() || listArray_[size_t(r)]->isMeetingTimeGroupHeader()) {
    selectRow_ = -1;
    return;
  }
  showHoverButtons(cell, *listArray_[size_t(r)]);
  selectRow_ = r;
}

void MeetingAgendaViewController::showHoverButtons(MeetingAgendaTableCellView* cell,
                                                   const orb::MeetingAgendaData& agenda) {
  // Pointer, keyboard and recheck timer all set the buttons through this one method, so they
  // follow the same rule. The rule takes the current time, so the same booking can give another
  // result later.
  const meetingpresenters::AgendaHoverButtons b =
      meetingpresenters::agendaHoverButtons(agenda.isVideoMeeting(), agenda.status(), isOrganizer(agenda),
                                            meetingagendavc::agendaSeconds(agenda.startTimeText()), agendaNowSeconds());
  cell->joinMeetingButton->setVisible(b.showJoin);
  cell->moreButton->setVisible(b.showMore);
  cell->joinMeetingButton->setEnabled(b.joinEnabled);
  const QString tip = QString::fromStdString(b.joinToolTip);
  cell->joinMeetingButton->setToolTip(tip);
  // The tooltip text is repeated as the description so that a screen reader can give it without
  // the pointer resting on the button.
  cell->joinMeetingButton->setAccessibleDescription(tip);
}

bool MeetingAgendaViewController::isStartRecheckPending() const { return startRecheckTimer_->isActive(); }

void MeetingAgendaViewController::armStartRecheck() {
  startRecheckTimer_->stop();
  if (listEmpty_) return;
  const int64_t now = agendaNowSeconds();
  // Finds the earliest moment at which the button rule of some meeting asks to be looked at again.
  // With now = 1000 and rechecks at 1600 and 1300, the timer waits (1300 - 1000) * 1000 = 300000
  // ms. If no meeting asks for one, the timer stays stopped.
  std::optional<int64_t> next;
  for (const std::shared_ptr<orb::MeetingAgendaData>& agenda : listArray_) {
    if (!agenda || agenda->isMeetingTimeGroupHeader()) continue;
    const std::optional<int64_t> at =
        meetingpresenters::agendaHoverButtons(agenda->isVideoMeeting(), agenda->status(), isOrganizer(*agenda),
                                              meetingagendavc::agendaSeconds(agenda->startTimeText()), now)
            .recheckAt;
    if (at && (!next || *at < *next)) next = at;
  }
  if (!next) return;
  // The platform's time stands still between two list queries: the timer
  // stands for it moving on. (Beyond the timer's range a list query comes
  // first.)
  const int64_t waitMs = (*next - now) * 1000;
  // The timer takes an int of milliseconds, and INT32_MAX of them is about 24.8 days. A longer
  // wait would overflow in the cast below, so no timer is started.
  if (waitMs > INT32_MAX) return;
  const int64_t at = *next;
  startRecheckTimer_->startOnce(int(waitMs), this, [this, at] {
    // Raises the page's clock to the awaited moment. Without it agendaNowSeconds could still
    // return the old platform time, and the same recheck would be found and waited for again. The
    // maximum keeps the floor from moving back.
    nowFloor_ = std::max(nowFloor_, at);
    // The row already marked gets its buttons anew, since a resting pointer sends no move that
    // would refresh them.
    if (selectRow_ >= 0 && size_t(selectRow_) < listArray_.size()) {
      MeetingAgendaTableCellView* cell = cellAtRow(int(selectRow_));
      const std::shared_ptr<orb::MeetingAgendaData>& agenda = listArray_[size_t(selectRow_)];
      if (cell != nullptr && agenda && !agenda->isMeetingTimeGroupHeader()) showHoverButtons(cell, *agenda);
    }
    // Arms the timer for the next moment: in the example above, 1300 has been reached and the
    // recheck at 1600 comes next.
    armStartRecheck();
  });
}

void MeetingAgendaViewController::mouseExitedList() {
  // Leaving the page clears the marking whether the pointer or the keyboard set it, as both use
  // selectRow_. The range test covers a list that has become empty since.
  if (selectRow_ >= 0 && selectRow_ < numberOfRowsInTableView()) restoreRow(selectRow_);
  selectRow_ = -1;
}

QPoint MeetingAgendaViewController::tablePointFromPage(const QPoint& pagePoint) const {
  const QRect viewport(meetingAgendaScrollView->viewport()->mapTo(this, QPoint(0, 0)),
                       meetingAgendaScrollView->viewport()->size());
  // A point of the table scrolled out of the viewport (or outside the list)
  // is no row.
  if (meetingAgendaView->isHidden() || !viewport.contains(pagePoint)) return QPoint(-1, -1);
  // mapFrom includes the scroll offset, because scrolling moves the table inside the viewport.
  // With the viewport's top at 200 and the list scrolled by 100, a page point at y = 250 becomes y
  // = 150 in the table.
  return meetingAgendaTableView->mapFrom(this, pagePoint);
}

void MeetingAgendaViewController::mouseMoveEvent(QMouseEvent* event) {
  if (meetingAgendaTableView) mouseMovedAt(tablePointFromPage(event->position().toPoint()));
  OrbMacViewController::mouseMoveEvent(event);
}

void MeetingAgendaViewController::leaveEvent(QEvent* event) {
  mouseExitedList();
  OrbMacViewController::leaveEvent(event);
}

int MeetingAgendaViewController::meetingRowFrom(int64_t from, int step) const {
  const int rows = numberOfRowsInTableView();
  // The search begins one step past from, so from itself is not examined. With rows header,
  // meeting, meeting, header, meeting, going down from 2 gives 4 and going up from 1 gives -1.
  // Callers pass -1 and step 1 for the first meeting. The step must not be 0, or a header row
  // would be looked at endlessly.
  for (int64_t r = from + step; r >= 0 && r < rows; r += step) {
    MeetingAgendaTableCellView* cell = cellAtRow(int(r));
    if (cell == nullptr || cell->isHeaderPartShown()) continue;
    if (size_t(r) < listArray_.size() && !listArray_[size_t(r)]->isMeetingTimeGroupHeader()) return int(r);
  }
  return -1;
}

void MeetingAgendaViewController::selectRowByKeyboard(int r) {
  // A negative row, as meetingRowFrom returns when it finds none, leaves the marking as it is.
  MeetingAgendaTableCellView* cell = r >= 0 ? cellAtRow(r) : nullptr;
  if (cell == nullptr || size_t(r) >= listArray_.size()) return;
  // The row marked before, by pointer or keyboard, is restored first, so that no two rows show
  // their buttons together.
  if (selectRow_ >= 0 && selectRow_ != r) restoreRow(selectRow_);
  cell->setHoverBackground(true);
  showHoverButtons(cell, *listArray_[size_t(r)]);
  selectRow_ = r;
  // The list reads as the booking the keyboard is on (its time and name).
  meetingAgendaTableView->setAccessibleName(
      QStringLiteral("%1 %2").arg(cell->meetingAgendaTimeLabel->text(), cell->meetingAgendaNameLabel->text()));
  // The buttons belong to the cell, so the Tab order is set again for each newly marked row: from
  // the list to its join button and then to its more button.
  keyboardaccess::chainTabOrder({meetingAgendaTableView, cell->joinMeetingButton, cell->moreButton});
  meetingAgendaScrollView->ensureWidgetVisible(cell, 0, 0);
}

bool MeetingAgendaViewController::listKey(const QKeyEvent* key) {
  if (listEmpty_ || masterViewController()->getCreateMeetingViewIsShow()) return false;
  // Starting one row earlier makes the search examine selectRow_ itself. The result equals
  // selectRow_ just when that row exists and is a meeting.
  const bool onRow = selectRow_ >= 0 && meetingRowFrom(selectRow_ - 1, 1) == selectRow_;
  if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) {
    const int step = key->key() == Qt::Key_Down ? 1 : -1;
    // From a marked row the arrows go to the next meeting in their direction and skip headers.
    // Without one, both Up and Down begin at the first meeting.
    const int next = onRow ? meetingRowFrom(selectRow_, step) : meetingRowFrom(-1, 1);
    if (next >= 0) selectRowByKeyboard(next);
    // The key counts as handled even at the end of the list, so the arrow does not travel on to
    // the scroll area or the page.
    return true;
  }
  if (keyboardaccess::isReturnKey(key) && onRow) {
    checkAgendaInformation(int(selectRow_));
    return true;
  }
  return false;
}

void MeetingAgendaViewController::keyPressEvent(QKeyEvent* event) {
  // A Return that the focused button leaves unhandled travels up to the page. It is turned into a
  // press of that button here, and goes to the base class if no button within the table has the
  // focus.
  if (keyboardaccess::isReturnKey(event) && meetingAgendaTableView != nullptr &&
      keyboardaccess::pressFocusedButtonWithin(meetingAgendaTableView)) {
    event->accept();
    return;
  }
  OrbMacViewController::keyPressEvent(event);
}

bool MeetingAgendaViewController::eventFilter(QObject* watched, QEvent* event) {
  // Keys are taken from the table itself, before its own handling, and swallowed when listKey used
  // them. Keys aimed at a row's button have another watched object and pass by.
  if (watched == meetingAgendaTableView && event->type() == QEvent::KeyPress &&
      listKey(static_cast<QKeyEvent*>(event))) {
    return true;
  }
  if (watched == meetingAgendaTableView && event->type() == QEvent::FocusIn && !listEmpty_) {
    // Tab onto the list: its first meeting row is the keyboard's, unless
    // one is marked already.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    const bool onRow = selectRow_ >= 0 && meetingRowFrom(selectRow_ - 1, 1) == selectRow_;
    // Other ways of gaining focus, such as the window becoming active again, mark no row.
    if ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) && !onRow) {
      selectRowByKeyboard(meetingRowFrom(-1, 1));
    }
  }
  auto* widget = qobject_cast<QWidget*>(watched);
  if (widget != nullptr && meetingAgendaTableView != nullptr) {
    std::optional<QPoint> at;
    if (event->type() == QEvent::MouseMove) {
      at = static_cast<QMouseEvent*>(event)->position().toPoint();
    } else if (event->type() == QEvent::Enter) {
      at = static_cast<QEnterEvent*>(event)->position().toPoint();
    }
    // The position is relative to the watched widget. It is mapped to the page first and then to
    // the table, so labels, buttons and viewport all give the same kind of point. mapTo requires
    // the widget to lie inside this page, as the tracked ones do.
    if (at) mouseMovedAt(tablePointFromPage(widget->mapTo(this, *at)));
  }
  return OrbMacViewController::eventFilter(watched, event);
}

// ---------------------------------------------------------------- helpers

std::shared_ptr<orb::MeetingAgendaData> MeetingAgendaViewController::actionRecord(int index) const {
  // Gives null for an empty list, a stale index or a header, and the callers treat null as nothing
  // to do. The shared pointer is returned by value, so the record lives on if the list is replaced
  // during the action.
  if (listEmpty_ || listArray_.empty()) return nullptr;
  if (index < 0 || size_t(index) >= listArray_.size()) return nullptr;
  const std::shared_ptr<orb::MeetingAgendaData>& agenda = listArray_[size_t(index)];
  if (!agenda || agenda->isMeetingTimeGroupHeader()) return nullptr;
  return agenda;
}

bool MeetingAgendaViewController::refuseWithoutNetwork() {
  // True means refused, with the message already shown, so callers just return.
  if (orb::NetworkStatesUtil::isEnableNetwork()) return false;
  masterViewController()->showMessageWithString(QStringLiteral("网络异常，请检查网络设置。"));
  return true;
}

bool MeetingAgendaViewController::isOrganizer(const orb::MeetingAgendaData& agenda) const {
  const std::string organizer = agenda.organizerNiidText();
  // An empty organizer is ruled out first. Otherwise it would equal an empty login id and make the
  // user the organizer of a booking that names none.
  return !organizer.empty() && organizer == orb::OrbModel::getLoginUserNiid();
}

int64_t MeetingAgendaViewController::agendaNowSeconds() const {
  // The floor set by the recheck timer wins while the presenter's time is behind it. With a floor
  // of 1300, a presenter time of 1000 gives 1300 and one of 1350 gives 1350.
  return std::max(nowFloor_, meetingpresenters::agendaNow(int64_t(orb::OrbModel::getServerTime()),
                                                          int64_t(std::floor(orb::TimeUtil::systemNow()))));
}

void MeetingAgendaViewController::showMessageAtWindowOrigin(const QString& text) {
  NDShowMessageWindowController* toast = OrbMacWindowController::shareInstance<NDShowMessageWindowController>();
  // In spite of the method's name, the message is centred over the page's window. The position is
  // set before the message is shown.
  toast->centerOver(window());
  toast->showMessageWithString(text);
}

QString MeetingAgendaViewController::getShareMeetingAgendaTime(const orb::MeetingAgendaData& agenda) const {
  auto monthDayTime = [](const std::string& text) -> std::string {
    // An absent time stays an empty string for agendaShareTimeText, instead of being formatted
    // from a stamp as if it were a real date.
    if (text.empty()) return {};
    return orb::TimeUtil::timeStringWithStamp(double(orb::TimeUtil::timeStampWithString(text, 6)), 9);
  };
  const std::string end = agenda.endTimeText();
  return QString::fromStdString(
      meetingpresenters::agendaShareTimeText(monthDayTime(agenda.startTimeText()), monthDayTime(end)));
}

// ---------------------------------------------------------------- the more menu

void MeetingAgendaViewController::moreButtonClickedByIndex(int index) {
  std::shared_ptr<orb::MeetingAgendaData> agenda = actionRecord(index);
  if (!agenda) return;
  if (masterViewController()->getCreateMeetingViewIsShow()) return;
  // Asked for as the menu opens, ahead of the share entry: shareMeetingOf later reads the link
  // text from the record.
  if (agenda->isVideoMeeting()) meetingAgendaModel_->getShareConfLinkStringBySelectAgenda(agenda);
  if (moreMenu_) moreMenu_->deleteLater();
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("moreMenu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  moreMenu_ = menu;
  const auto entries = meetingpresenters::agendaMenuEntries(agenda->isVideoMeeting(), isOrganizer(*agenda),
                                                            agenda->status(), orb::OrbModel::getPlatformVersion());
  QPointer<MeetingAgendaViewController> page(this);
  // The entries act on this booking, whatever row it has when one fires.
  const std::string meetingId = agenda->meetingIDText();
  const std::string startTime = agenda->startTimeText();
  for (const meetingpresenters::AgendaMenuEntry& entry : entries) {
    QAction* action = menu->addAction(QString::fromUtf8(entry.title));
    action->setObjectName(QString::fromLatin1(entry.objectName));
    action->setData(QString::fromStdString(meetingId));
    const meetingpresenters::AgendaMenuAction which = entry.action;
    connect(action, &QAction::triggered, this, [page, menu, which, meetingId, startTime] {
      if (menu) menu->close();
      if (!page) return;
      // The list may have been reloaded while the menu was open, so the record is looked up again
      // when the entry fires. The action then works on the record now listed, not on one kept from
      // the opening.
      std::shared_ptr<orb::MeetingAgendaData> record = page->recordWithKey(meetingId, startTime);
      if (!record) return;  // the booking left the list under the open menu
      switch (which) {
        case meetingpresenters::AgendaMenuAction::kCheckAgendaInformation:
          page->checkAgendaInformationOf(std::move(record));
          break;
        case meetingpresenters::AgendaMenuAction::kShareMeeting:
          page->shareMeetingOf(std::move(record));
          break;
        case meetingpresenters::AgendaMenuAction::kEditMeeting:
          page->editMeetingOf(std::move(record));
          break;
        case meetingpresenters::AgendaMenuAction::kCancelMeeting:
          page->cancelMeetingOf(std::move(record));
          break;
      }
    });
  }
  MeetingAgendaTableCellView* cell = cellAtRow(index);
  // The button's position is relative to agendaBackgroundView, which layoutParts puts at (0, 0) of
  // the cell, so it can be mapped as a point of the cell. The menu opens 12 above the button's top
  // edge. popup returns at once, and the choice comes later through the actions.
  const QPoint at = cell != nullptr ? cell->mapToGlobal(QPoint(cell->moreButton->x(), cell->moreButton->y() - 12))
                                    : mapToGlobal(QPoint(0, 0));
  menu->popup(at);
}

std::shared_ptr<orb::MeetingAgendaData> MeetingAgendaViewController::recordWithKey(
    const std::string& meetingId, const std::string& startTime) const {
  // An empty id matches nothing, so bookings without one cannot be mixed up. Both texts must be
  // equal, and the first match is taken.
  if (listEmpty_ || meetingId.empty()) return nullptr;
  for (const std::shared_ptr<orb::MeetingAgendaData>& agenda : listArray_) {
    if (!agenda || agenda->isMeetingTimeGroupHeader()) continue;
    if (agenda->meetingIDText() == meetingId && agenda->startTimeText() == startTime) return agenda;
  }
  return nullptr;
}

void MeetingAgendaViewController::checkAgendaInformation(int index) { checkAgendaInformationOf(actionRecord(index)); }
void MeetingAgendaViewController::shareMeeting(int index) { shareMeetingOf(actionRecord(index)); }
void MeetingAgendaViewController::editMeeting(int index) { editMeetingOf(actionRecord(index)); }
void MeetingAgendaViewController::cancelMeeting(int index) { cancelMeetingOf(actionRecord(index)); }

void MeetingAgendaViewController::checkAgendaInformationOf(std::shared_ptr<orb::MeetingAgendaData> agenda) {
  if (!agenda || refuseWithoutNetwork()) return;
  shareInstance<AgendaDetailViewController>()->initWithAgendaMeetingIdByNewInterface(*agenda);
}

void MeetingAgendaViewController::shareMeetingOf(std::shared_ptr<orb::MeetingAgendaData> agenda) {
  if (!agenda || refuseWithoutNetwork()) return;
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->clear(QClipboard::Clipboard);
  // The text is built from the record as it is at this moment, including whatever link it holds by
  // then.
  const std::string text =
      meetingpresenters::agendaShareText(agenda->subjectText(), getShareMeetingAgendaTime(*agenda).toStdString(),
                                         agenda->confIDText(), agenda->shareConfLinkStringText());
  clipboard->setText(QString::fromStdString(text), QClipboard::Clipboard);
  showMessageAtWindowOrigin(QStringLiteral("会议信息已复制成功"));
}

void MeetingAgendaViewController::editMeetingOf(std::shared_ptr<orb::MeetingAgendaData> agenda) {
  if (!agenda || refuseWithoutNetwork()) return;
  // When the details arrive and the user organizes the meeting, the details
  // page opens the scheduling form at once.
  AgendaDetailViewController* detail = shareInstance<AgendaDetailViewController>();
  // The flag is set before the details are requested, so it is already in place when they arrive.
  detail->setIsMeetingAgendaEditButton(true);
  detail->initWithAgendaMeetingIdByNewInterface(*agenda);
}

void MeetingAgendaViewController::cancelMeetingOf(std::shared_ptr<orb::MeetingAgendaData> agenda) {
  if (!agenda || refuseWithoutNetwork()) return;
  NDAlertViewController* alert = shareInstance<NDAlertViewController>();
  alert->showInView(masterViewController(), true);
  QPointer<MeetingAgendaViewController> page(this);
  // The id alone is copied for the callback, so a list reloaded while the alert is open does not
  // matter. The deletion is sent from the callback and not when the alert opens.
  const std::string meetingId = agenda->meetingIDText();
  alert->initWithAlertTitleString(QStringLiteral("确定要取消预约会议吗？"), QStringLiteral("取消会议"),
                                  QStringLiteral("再想想"), [page, meetingId] {
                                    if (page) page->meetingAgendaModel_->deleteMeetingAgendaWithAgendaId(meetingId);
                                  });
}

// ---------------------------------------------------------------- joining and starting

void MeetingAgendaViewController::joinMeetingButtonClickedByIndex(int index) {
  if (refuseWithoutNetwork()) return;
  if (masterViewController()->getCreateMeetingViewIsShow()) return;
  std::shared_ptr<orb::MeetingAgendaData> agenda = actionRecord(index);
  if (!agenda) return;
  const std::string confId = agenda->confIDText();
  if (orb::OrbModel::getIsInMeeting()) {
    std::shared_ptr<orb::MeetingDetailData> ongoing = orb::OrbModel::getOngoingMeetingDetailData();
    // The booking may be the meeting the user is already in. Then nothing is joined and the
    // meeting is brought forward: its title view while sharing, otherwise its window. The test for
    // an empty id keeps a booking without a number from matching a meeting without one.
    if (ongoing && !confId.empty() && ongoing->e164Text() == confId) {
      if (ongoing->isSharing()) {
        if (QWidget* w = window()) w->hide();
        MeetingSharingViewController::shareInstance()->showTopTitleView();
      } else if (QWidget* meetingWindow = MeetingWindowController::shareInstance()->window()) {
        meetingWindow->show();
        meetingWindow->raise();
      }
      return;
    }
    // In a different meeting the join is refused, and the wording depends on whether a call is
    // coming in or a meeting is running.
    showMessageAtWindowOrigin(orb::OrbModel::getIsMeetingInComing()
                                  ? QStringLiteral("当前已有一路通话")
                                  : QStringLiteral("当前正在会议中，请退出会议后再试"));
    return;
  }
  // The button may be reached while the start is not yet allowed (a stale
  // state, a screen reader): the rule is looked at again here.
  const meetingpresenters::AgendaJoinAction action =
      meetingpresenters::agendaJoinAction(agenda->status(), agenda->isVideoMeeting(), isOrganizer(*agenda),
                                          meetingagendavc::agendaSeconds(agenda->startTimeText()), agendaNowSeconds());
  if (action == meetingpresenters::AgendaJoinAction::kJoin) {
    displayMeetingCallingViewWithIsJoinMeeing(true, *agenda);
    return;
  }
  // An action other than joining or confirming an early start ends here without a message.
  if (action != meetingpresenters::AgendaJoinAction::kConfirmStart) return;
  NDAlertViewController* alert = shareInstance<NDAlertViewController>();
  alert->showInView(masterViewController(), true);
  QPointer<MeetingAgendaViewController> page(this);
  alert->initWithAlertTitleString(
      QStringLiteral("是否提前召开预约会议"), QStringLiteral("确定"), QStringLiteral("取消"), [page, agenda] {
        if (!page) return;
        // The alert may have stood open for some time, so an incoming call is looked for again
        // before anything is sent. The captured shared pointer keeps the booking alive even if the
        // list has been replaced.
        if (orb::OrbModel::getIsMeetingInComing()) {
          page->showMessageAtWindowOrigin(QStringLiteral("当前已有一路通话"));
          return;
        }
        shareInstance<AgendaDetailViewController>()->agendaDetailModel()->startNowMeetingAgenda(
            agenda->meetingIDText());
        // The start request has just been sent by meeting id, so false makes the call below show
        // the calling view without sending a join as well.
        page->displayMeetingCallingViewWithIsJoinMeeing(false, *agenda);
      });
}

void MeetingAgendaViewController::displayMeetingCallingViewWithIsJoinMeeing(bool isJoinMeeting,
                                                                            const orb::MeetingAgendaData& agenda) {
  // The calling hand-over: the calling window with the subject, the media
  // bridge and the meeting view told the stored camera and microphone
  // settings, the main window ordered out.
  MeetingListViewController* list = shareInstance<MeetingListViewController>();
  list->showMeetingCallingViewWithMeetingName(QString::fromStdString(agenda.subjectText()), false);
  // Joining needs a request of its own, made from a fresh record that is given just the booking's
  // conference number. For a start, the caller has already sent the request and the calling view
  // is enough.
  if (isJoinMeeting) {
    auto data = std::make_shared<orb::MeetingData>();
    data->setE164(agenda.confIDText());
    list->meetingListModel()->joinMeeting(data, 0, true);
  }
}

}  // namespace orbui
