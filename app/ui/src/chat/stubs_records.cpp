// Placeholders of the record screens until they land.
#include <QLabel>
#include <QListView>

#include "base/ndcalendarviewcontroller.h"
#include "chat/chathistoryviewcontroller.h"
#include "chat/chatrecordtablecellview.h"
#include "chat/historymanageviewcontroller.h"
#include "chat/historysearchviewcontroller.h"

namespace orbui {

// ---- the calendar
NDDayCollectionViewItem::NDDayCollectionViewItem(QWidget* parent) : QWidget(parent) {}
void NDDayCollectionViewItem::setIsCurrentDate(bool, bool, bool) {}
QColor NDDayCollectionViewItem::labelColor() const { return {}; }
QColor NDDayCollectionViewItem::fillColor() const { return {}; }
QColor NDDayCollectionViewItem::borderColor() const { return {}; }
int NDDayCollectionViewItem::cornerRadius() const { return 0; }
void NDDayCollectionViewItem::paintEvent(QPaintEvent*) {}
NDDayCollectionView::NDDayCollectionView(QWidget* parent) : QWidget(parent) {}
NDDayCollectionViewItem* NDDayCollectionView::itemAtIndex(int) const { return nullptr; }
void NDDayCollectionView::mouseMoveEvent(QMouseEvent*) {}
void NDDayCollectionView::mouseReleaseEvent(QMouseEvent*) {}
void NDDayCollectionView::leaveEvent(QEvent*) {}
void NDDayCollectionView::setItemCount(int) {}
NDCalendarViewController::NDCalendarViewController(QWidget* parent) : QWidget(parent) {}
NDCalendarViewController::~NDCalendarViewController() = default;
void NDCalendarViewController::setDelegate(NDCalenderViewControllerDelegate* delegate) { delegate_ = delegate; }
NDCalenderViewControllerDelegate* NDCalendarViewController::delegate() const { return delegate_; }
void NDCalendarViewController::viewWillAppear() {}
void NDCalendarViewController::lastMonthButtonClicked() {}
void NDCalendarViewController::nextMonthButtonClicked() {}
void NDCalendarViewController::updateCalenderView() {}
void NDCalendarViewController::updateDayCollectionView() {}
void NDCalendarViewController::mouseMovedInGrid(QPoint) {}
void NDCalendarViewController::mouseExitedGrid() {}
void NDCalendarViewController::collectionViewDidSelectItem(int) {}
QString NDCalendarViewController::dayKeyOf(const QDate&) { return {}; }
QString NDCalendarViewController::monthKeyOf(const QDate&) { return {}; }
QString NDCalendarViewController::headerTextOf(const QDate&) { return {}; }
void NDCalendarViewController::setTodayForTest(std::function<QDate()>) {}
QDate NDCalendarViewController::today() { return QDate::currentDate(); }
void NDCalendarViewController::showEvent(QShowEvent*) {}
void NDCalendarViewController::paintEvent(QPaintEvent*) {}
void NDCalendarViewController::fillItem(int) {}
bool NDCalendarViewController::delegateImplements(NDCalenderViewControllerDelegate::Method) const { return false; }

// ---- the record row and table
ChatRecordTableCellView::ChatRecordTableCellView(QWidget* parent) : QWidget(parent) {}
double ChatRecordTableCellView::getChatRecordContentHeight(const QString&, double) { return 0; }
void ChatRecordTableCellView::setChatRecordSendName(const QString&, const QString&, double) {}
void ChatRecordTableCellView::setContentText(const QString&, const QString&) {}
void ChatRecordTableCellView::layoutParts() {}
void ChatRecordTableCellView::resizeEvent(QResizeEvent*) {}
RecordTableView::RecordTableView(RecordTableSource* source, QWidget* parent) : QListView(parent), source_(source) {}
RecordTableView::~RecordTableView() = default;
int RecordTableView::numberOfRows() const { return 0; }
void RecordTableView::reloadData() {}
int RecordTableView::rowAtPoint(const QPoint&) const { return -1; }
QRect RecordTableView::rectOfRow(int) const { return {}; }
int RecordTableView::documentHeight() const { return 0; }
QRect RecordTableView::visibleDocumentRect() const { return {}; }
void RecordTableView::scrollToDocumentY(int) {}
void RecordTableView::scrollRowToVisible(int) {}
void RecordTableView::setRowBackground(int, const QColor&) {}
QColor RecordTableView::rowBackground(int) const { return Qt::white; }
bool RecordTableView::selectRowByClick(int) { return false; }
void RecordTableView::mousePressEvent(QMouseEvent*) {}
void RecordTableView::mouseReleaseEvent(QMouseEvent*) {}
void RecordTableView::mouseMoveEvent(QMouseEvent*) {}
void RecordTableView::mouseDoubleClickEvent(QMouseEvent*) {}
void RecordTableView::resizeEvent(QResizeEvent* event) { QListView::resizeEvent(event); }
void RecordTableView::keyboardSearch(const QString&) {}

// ---- the record browser
ChatHistoryViewController::ChatHistoryViewController(QWidget* parent) : OrbMacViewController(parent) {}
ChatHistoryViewController::~ChatHistoryViewController() = default;
void ChatHistoryViewController::initChatHistoryViewWithChatModel(std::shared_ptr<orb::ChatModel>) {}
void ChatHistoryViewController::updateChatHistoryTableViewWithNewMessage(std::shared_ptr<const orb::ChatData>) {}
bool ChatHistoryViewController::setSelectableWithCalendarDate(const QString&) { return false; }
void ChatHistoryViewController::selectCalendarWithDate(const QString&) {}
void ChatHistoryViewController::updateCalendarWithMonth(const QString&) {}
void ChatHistoryViewController::closeCalendarView() {}
void ChatHistoryViewController::showChatHistorySearchResult(bool) {}
void ChatHistoryViewController::calendarButtonClicked() {}
void ChatHistoryViewController::clearSearchButtonClicked() {}
void ChatHistoryViewController::showNewestHistoryButtonClicked() {}
void ChatHistoryViewController::controlTextDidChange() {}
void ChatHistoryViewController::searchFieldReturnPressed() {}
void ChatHistoryViewController::baseScrollViewDidContentOffsetChange(const QRect&) {}
int ChatHistoryViewController::numberOfRowsInTableView(RecordTableView*) { return 0; }
QWidget* ChatHistoryViewController::tableViewViewForRow(RecordTableView*, int) { return nullptr; }
int ChatHistoryViewController::tableViewHeightOfRow(RecordTableView*, int) { return 65; }
bool ChatHistoryViewController::tableViewShouldSelectRow(RecordTableView*, int) { return false; }
QString ChatHistoryViewController::tableViewAccessibleTextOfRow(RecordTableView*, int) { return {}; }
void ChatHistoryViewController::setModelCallback() { OrbMacViewController::setModelCallback(); }
void ChatHistoryViewController::clearViewController() {}
void ChatHistoryViewController::freshUIByLanguage() {}
void ChatHistoryViewController::loadView() {}
void ChatHistoryViewController::viewDidLoad() { OrbMacViewController::viewDidLoad(); }
void ChatHistoryViewController::browseListChanged(bool, bool, bool) {}

// ---- the search popup
HistorySearchTableCellView::HistorySearchTableCellView(QWidget* parent) : QWidget(parent) {}
void HistorySearchTableCellView::showContact(bool) {}
void HistorySearchTableCellView::clear() {}
void HistorySearchTableCellView::resizeEvent(QResizeEvent*) {}
HistorySearchViewController::HistorySearchViewController(QWidget* parent) : OrbMacViewController(parent) {}
HistorySearchViewController::~HistorySearchViewController() = default;
void HistorySearchViewController::setSearchString(const QString& text) { searchString = text; }
QSize HistorySearchViewController::setSearchDataWithContactsArray(Items, Items) { return {296, 64}; }
void HistorySearchViewController::clearViewController() {}
void HistorySearchViewController::updateHistorySearchView() {}
void HistorySearchViewController::showMoreButtonClicked(QAbstractButton*) {}
void HistorySearchViewController::packupButtonClicked() {}
void HistorySearchViewController::leftMouseMonitor(bool) {}
bool HistorySearchViewController::tableViewShouldSelectWithPoint(RecordTableView*, const QPoint&) { return false; }
void HistorySearchViewController::setTableCellViewState(RecordTableView*, bool, int) {}
void HistorySearchViewController::mouseMovedInView(const QPoint&) {}
void HistorySearchViewController::mouseExitedView() {}
int HistorySearchViewController::numberOfRowsInTableView(RecordTableView*) { return 0; }
QWidget* HistorySearchViewController::tableViewViewForRow(RecordTableView*, int) { return nullptr; }
bool HistorySearchViewController::tableViewShouldSelectRow(RecordTableView*, int) { return false; }
QString HistorySearchViewController::tableViewAccessibleTextOfRow(RecordTableView*, int) { return {}; }
void HistorySearchViewController::freshUIByLanguage() {}
void HistorySearchViewController::loadView() {}
void HistorySearchViewController::viewDidLoad() { OrbMacViewController::viewDidLoad(); }
void HistorySearchViewController::showEvent(QShowEvent*) {}
void HistorySearchViewController::mouseMoveEvent(QMouseEvent*) {}
void HistorySearchViewController::leaveEvent(QEvent*) {}
void HistorySearchViewController::paintEvent(QPaintEvent*) {}

// ---- the message manager
HistoryManageTableCellView::HistoryManageTableCellView(QWidget* parent) : QWidget(parent) {}
void HistoryManageTableCellView::layoutParts() {}
void HistoryManageTableCellView::resizeEvent(QResizeEvent*) {}
HistoryManageViewController::HistoryManageViewController(QWidget* parent) : OrbMacViewController(parent) {}
HistoryManageViewController::~HistoryManageViewController() = default;
void HistoryManageViewController::initHistoryManageViewWithSearchString(const QString&) {}
void HistoryManageViewController::clearButtonClicked() {}
void HistoryManageViewController::controlTextDidChange() {}
bool HistoryManageViewController::searchFieldReturnPressed() { return false; }
int HistoryManageViewController::numberOfRowsInTableView(RecordTableView*) { return 0; }
QWidget* HistoryManageViewController::tableViewViewForRow(RecordTableView*, int) { return nullptr; }
int HistoryManageViewController::tableViewHeightOfRow(RecordTableView*, int) { return 32; }
bool HistoryManageViewController::tableViewShouldSelectRow(RecordTableView*, int) { return false; }
QString HistoryManageViewController::tableViewAccessibleTextOfRow(RecordTableView*, int) { return {}; }
void HistoryManageViewController::setModelCallback() { OrbMacViewController::setModelCallback(); }
void HistoryManageViewController::freshUIByLanguage() {}
void HistoryManageViewController::clearViewController() {}
void HistoryManageViewController::loadView() {}
void HistoryManageViewController::viewDidLoad() { OrbMacViewController::viewDidLoad(); }
HistoryManageWindowController::HistoryManageWindowController(QWidget* parent) : OrbMacWindowController(parent) {}
HistoryManageWindowController::~HistoryManageWindowController() = default;
void HistoryManageWindowController::loadWindow() {}
void HistoryManageWindowController::windowDidLoad() {}

}  // namespace orbui
