/*
 * Shows a list of pending requests as rows with agree and reject buttons, shared by three kinds of
 * request that differ in title, table name and the delegate calls they make. fill stores a row
 * source, and reloadTable asks it for the current names and builds one cell per name. A click
 * travels from the cell through answerCell to the kind's answer, which passes the row index to the
 * meeting view controller, and the table is then read again. Because the index is the sole link to
 * a request, the cells must stay in the source's order. close empties the table and hides the
 * panel's own window.
 */
#include "meetingpanels/approvespeakerviewcontroller.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>

#include "base/orbmacwindowcontroller.h"
#include "base/textlabel.h"
#include "meeting/meetingmessageviewcontroller.h"
#include "meeting/meetingviewcontroller.h"

namespace orbui {

// ---- the family

namespace approvalpanels_local {

// The table takes what these two bands leave; the foot holds the reject-all button.
constexpr int kApprovalPanelTitleHeight = 40;
constexpr int kApprovalPanelFootHeight = 52;

}  // namespace approvalpanels_local

ApprovalPanelViewController::ApprovalPanelViewController(const QString& title, const char* tableName)
    : MeetingPanel(), title_(title), tableName_(tableName) {
  resize(462, 300);
}

void ApprovalPanelViewController::setDelegate(MeetingViewController* delegate) {
  delegate_ = delegate;
  logCall("setDelegate");
}

MeetingViewController* ApprovalPanelViewController::delegate() const { return delegate_.data(); }

void ApprovalPanelViewController::loadView() {
  setAttribute(Qt::WA_StyledBackground, true);
  // The selector is built from the object name, which the kinds set in their constructors, so the
  // view has to be loaded after construction. A later rename would leave the rule without a match.
  setStyleSheet(QStringLiteral("#%1 { background-color: white; }").arg(objectName()));
  titleView = named(new QWidget(this), "titleView");
  titleView->setAttribute(Qt::WA_StyledBackground, true);
  // Grey 0.9 at alpha 0.5.
  titleView->setStyleSheet(QStringLiteral("#titleView { background-color: rgba(230, 230, 230, 128); }"));
  titleView->setMouseTracking(true);
  titleView->installEventFilter(this);
  titleLabel = named(makeTextLabel(title_, titleView), "titleLabel");
  // Moves and presses over the text go through to titleView, whose event filter follows the
  // pointer for the close button.
  titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents, true);
  closeViewButton = panelclose::makeButton(titleView, this);
  connect(closeViewButton, &QPushButton::clicked, this, [this] { closeButtonClicked(); });
  tableView = named(new QScrollArea(this), tableName_);
  tableView->setFrameShape(QFrame::NoFrame);
  tableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // layoutRows sizes the content itself; a resizable widget would have its size set by the scroll
  // area.
  tableView->setWidgetResizable(false);
  tableView->viewport()->setAutoFillBackground(true);
  QPalette white = tableView->viewport()->palette();
  white.setColor(QPalette::Window, Qt::white);
  tableView->viewport()->setPalette(white);
  // Made without a parent because setWidget below hands it to the scroll area, which then owns it.
  tableContent_ = new QWidget();
  tableContent_->setObjectName(QStringLiteral("approvalTableContent"));
  tableContent_->setAutoFillBackground(true);
  tableContent_->setPalette(white);
  tableView->setWidget(tableContent_);
  rejectAllButton = named(new QPushButton(QStringLiteral("全部拒绝"), this), "rejectAllButton");
  // Border 1, corner 1, RGB (193, 193, 193).
  rejectAllButton->setStyleSheet(QStringLiteral(
      "QPushButton { color: rgb(51, 51, 51); background-color: white; border: 1px solid rgb(193, 193, 193); "
      "border-radius: 1px; }"));
  connect(rejectAllButton, &QPushButton::clicked, this, [this] { rejectAllButtonClicked(); });
}

void ApprovalPanelViewController::resizeEvent(QResizeEvent* event) {
  MeetingPanel::resizeEvent(event);
  layoutRows();
}

void ApprovalPanelViewController::layoutRows() {
  using namespace approvalpanels_local;
  // A resize can arrive before loadView has made the widgets; reloadTable lays them out later.
  if (titleView == nullptr) return;
  const int w = width();
  const int h = height();
  titleView->setGeometry(0, 0, w, kApprovalPanelTitleHeight);
  titleLabel->setGeometry(16, 10, qMax(0, w - 64), 20);
  closeViewButton->setGeometry(qMax(0, w - 36), 8, 24, 24);
  // At the initial 462 by 300 the table is 300 - 40 - 52 = 208 high, which is exactly four rows; a
  // fifth makes the content 260 high and the table scrolls.
  tableView->setGeometry(0, kApprovalPanelTitleHeight, w,
                         qMax(0, h - kApprovalPanelTitleHeight - kApprovalPanelFootHeight));
  rejectAllButton->setGeometry(qMax(0, w - 116), qMax(0, h - 42), 100, 30);
  const int rowWidth = qMax(0, tableView->viewport()->width());
  // The rows' white reaches the table's foot however few rows there are.
  tableContent_->resize(rowWidth, qMax(tableView->viewport()->height(), static_cast<int>(cells_.size()) * kRowHeight));
  for (int i = 0; i < cells_.size(); ++i) {
    // Multiplying by the index holds because the rows share one height: row 2 starts at 104.
    if (cells_[i] != nullptr) cells_[i]->setGeometry(0, i * tableViewHeightOfRow(i), rowWidth, kRowHeight);
  }
}

// layoutRows uses this for a row's top but kRowHeight for the cell and content heights, so a
// height that varies by row would need changes there too.
int ApprovalPanelViewController::tableViewHeightOfRow(int /*row*/) const { return kRowHeight; }

void ApprovalPanelViewController::reloadTable() {
  loadViewIfNeeded();
  // The source is asked each time, so the table follows the list behind it. Without a source the
  // list is empty, which is how close clears the table.
  rows_ = source_ ? source_() : QStringList();
  // This often runs inside the click of a button in one of these cells, so deletion waits for the
  // event loop instead of destroying the sender in mid-signal. Until then the cell is hidden, has
  // no delegate to report to, and is out of the content widget.
  for (const QPointer<ApproveSpeakerCell>& old : cells_) {
    if (old == nullptr) continue;
    old->hide();
    old->setDelegate(nullptr);
    old->setParent(nullptr);
    old->deleteLater();
  }
  cells_.clear();
  // Cell i stands for name i; rowForView and the answers count on that order.
  for (int i = 0; i < rows_.size(); ++i) {
    auto* cell = new ApproveSpeakerCell(tableContent_);
    cell->meetingMemberNameLabel->setText(rows_[i]);
    cell->setDelegate(this);
    // A child added to a parent that is already visible stays hidden until it is shown explicitly.
    cell->show();
    cells_.append(cell);
  }
  layoutRows();
}

ApproveSpeakerCell* ApprovalPanelViewController::cellAtRow(int row) const {
  if (row < 0 || row >= cells_.size()) return nullptr;
  // Can be null for a valid row too, if the cell was deleted elsewhere.
  return cells_[row].data();
}

int ApprovalPanelViewController::rowForView(const ApproveSpeakerCell* cell) const {
  for (int i = 0; i < cells_.size(); ++i) {
    if (cells_[i].data() == cell) return i;
  }
  return -1;
}

void ApprovalPanelViewController::answerCell(ApproveSpeakerCell* cell, bool agree) {
  // A cell that is no longer in the table gives -1: nothing is answered, and the table is just
  // refreshed.
  const int row = rowForView(cell);
  // The answer goes with the row the table knows the cell at; after it the
  // table shows the list as the window left it.
  if (row >= 0) answer(row, agree);
  // Indexes shift once a request is gone. With A, B and C listed, answering B sends row 1; if the
  // list then holds A and C, the reload makes C row 1, and the next click answers the right
  // request.
  reloadTable();
}

void ApprovalPanelViewController::approveSpeakerCellAgreeButtonClick(ApproveSpeakerCell* cell) {
  answerCell(cell, true);
}

void ApprovalPanelViewController::approveSpeakerCellRejectButtonClick(ApproveSpeakerCell* cell) {
  answerCell(cell, false);
}

void ApprovalPanelViewController::agreeButtonClickedAtRow(int row) {
  // A negative row must stop here, because answer casts it to uint64_t, where -1 would become the
  // largest index.
  if (row < 0) return;
  // A row with a cell takes the same path as a real click, including the reload in answerCell.
  if (ApproveSpeakerCell* cell = cellAtRow(row)) {
    cell->applySpeakerAgreeButtonClick();
    return;
  }
  // The table has no such row, but the list behind it may have grown since the last reload, so the
  // index still goes to the delegate.
  answer(row, true);
  reloadTable();
}

void ApprovalPanelViewController::rejectButtonClickedAtRow(int row) {
  if (row < 0) return;
  if (ApproveSpeakerCell* cell = cellAtRow(row)) {
    cell->applySpeakerRejectButtonClick();
    return;
  }
  answer(row, false);
  reloadTable();
}

void ApprovalPanelViewController::rejectAllButtonClicked() { rejectAll(); }

void ApprovalPanelViewController::closeButtonClicked() {
  logCall("closeButtonClicked");
  // The panel goes with its window; the requests stay with the model, and
  // the next request shows them again.
  closeKind();
}

void ApprovalPanelViewController::setCloseImage(const QString& name) { panelclose::setImage(closeViewButton, name); }

QString ApprovalPanelViewController::closeButtonImageName() const { return panelclose::imageName(closeViewButton); }

void ApprovalPanelViewController::mouseMoved(const QPoint& titleViewPoint) {
  panelclose::pointerMoved(closeViewButton, titleViewPoint);
}

bool ApprovalPanelViewController::eventFilter(QObject* watched, QEvent* event) {
  panelclose::titleEvent(watched, event, titleView, closeViewButton);
  // Presses go on to the hosting window, which moves by its background.
  return MeetingPanel::eventFilter(watched, event);
}

void ApprovalPanelViewController::setApproveViewWindow() {
  // The meeting window makes the hosting window frameless and at the top of
  // the others; the panel makes it movable by its background.
  QWidget* host = parentWidget() != nullptr ? window() : nullptr;
  if (host == nullptr || host == this) return;
  if (auto* movable = qobject_cast<OrbMacWindowController*>(host)) movable->setMovableByWindowBackground(true);
}

void ApprovalPanelViewController::fill(const char* method, RowSource source) {
  // Has to come first, since the close button and the table used below are made by loadView.
  loadViewIfNeeded();
  // Undoes a hover image left from an earlier showing.
  setCloseImage(QString::fromUtf8(panelclose::kImage));
  setApproveViewWindow();
  source_ = std::move(source);
  reloadTable();
  // Logged after the reload, so the number is that of the new rows; the requesters' names are not
  // written.
  logCall(method, QString::number(rows_.size()));
}

void ApprovalPanelViewController::close(const char* method) {
  logCall(method);
  // Dropped before the reload, so the table comes out empty and whatever the source captured is
  // released.
  source_ = nullptr;
  rows_.clear();
  reloadTable();
  // The panel's own window closes (the meeting window makes a new one at the
  // next showing); a view the panel was put in otherwise stays.
  auto* w = qobject_cast<MeetingExtendWindowController*>(parentWidget());
  removeFromSuperview();
  if (w != nullptr) w->hide();
}

// ---- the three kinds

ApproveSpeakerViewController::ApproveSpeakerViewController()
    : ApprovalPanelViewController(QStringLiteral("发言申请"), "applySpeakerTableView") {
  setObjectName(QStringLiteral("ApproveSpeakerViewController"));
}
// The rows come as a function, not a finished list, so that a reload after an answer sees the
// current requests.
void ApproveSpeakerViewController::initViewWithApplySpeakerArray(RowSource rows) {
  fill("initViewWithApplySpeakerArray", std::move(rows));
}
void ApproveSpeakerViewController::closeApproveSpeakerView() { close("closeApproveSpeakerView"); }
void ApproveSpeakerViewController::answer(int row, bool agree) {
  // Without a delegate the answer is dropped and the request stays listed at the next reload. The
  // cast relies on the callers having ruled out negative rows.
  if (delegate() != nullptr) delegate()->applySpeakerApproveAtIndex(static_cast<uint64_t>(row), agree);
}
void ApproveSpeakerViewController::rejectAll() {
  if (delegate() != nullptr) delegate()->rejectAllApplySpeaker();
}

ApproveManagerViewController::ApproveManagerViewController()
    : ApprovalPanelViewController(QStringLiteral("管理权申请"), "applyManagerTableview") {
  setObjectName(QStringLiteral("ApproveManagerViewController"));
}
void ApproveManagerViewController::initViewWithApplyManagerArray(RowSource rows) {
  fill("initViewWithApplyManagerArray", std::move(rows));
}
void ApproveManagerViewController::closeApproveManagerView() { close("closeApproveManagerView"); }
void ApproveManagerViewController::answer(int row, bool agree) {
  // The index counts within the manager requests, a separate list from the speakers', so it must
  // go to this call and no other.
  if (delegate() != nullptr) delegate()->applyManagerApproveAtIndex(static_cast<uint64_t>(row), agree);
}
void ApproveManagerViewController::rejectAll() {
  if (delegate() != nullptr) delegate()->rejectAllApplyManager();
}

ApproveOperaterViewController::ApproveOperaterViewController()
    : ApprovalPanelViewController(QStringLiteral("协作申请"), "applyOperaterTableView") {
  setObjectName(QStringLiteral("ApproveOperaterViewController"));
}
void ApproveOperaterViewController::initViewWithApplyOperaterArray(RowSource rows) {
  fill("initViewWithApplyOperaterArray", std::move(rows));
}
void ApproveOperaterViewController::closeApproveOperaterView() { close("closeApproveOperaterView"); }
void ApproveOperaterViewController::answer(int row, bool agree) {
  // As in the other kinds, the row is the position in this panel's own source at the last reload.
  if (delegate() != nullptr) delegate()->applyOperaterApproveAtIndex(static_cast<uint64_t>(row), agree);
}
void ApproveOperaterViewController::rejectAll() {
  if (delegate() != nullptr) delegate()->rejectAllApplyOperater();
}

}  // namespace orbui
