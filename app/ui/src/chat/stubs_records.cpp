// Placeholders of the record screens until they land.
#include <QLabel>
#include <QListView>

#include "chat/chatrecordtablecellview.h"
#include "chat/historysearchviewcontroller.h"

namespace orbui {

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

}  // namespace orbui
