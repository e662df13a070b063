// Placeholder definitions of the conversation list and the new-message popup.
#include <QListView>

#include "chat/chatmessagealertviewcontroller.h"
#include "chat/chatui.h"
#include "chat/historytablecellview.h"
#include "chat/historyviewcontroller.h"
#include "master/masterviewcontroller.h"
#include "orb/chat/historymodel.h"
#include "orb/contacts/contactswiring.h"

namespace orbui {

// ---- the conversation list
HistoryViewController::HistoryViewController(QWidget* parent)
    : OrbMacViewController(parent), alive_(std::make_shared<bool>(true)) {
  setObjectName(QStringLiteral("HistoryViewController"));
  historyModel_ = orb::HistoryModel::create(orb::historyModelDepsWithContacts({}));
}
HistoryViewController::~HistoryViewController() = default;
void HistoryViewController::addObserverForUnreadHistoryNumber(MasterViewController* observer) {
  addObserverForUnreadHistoryNumber(observer->unreadHistoryNumberObserver());
}
void HistoryViewController::addObserverForUnreadHistoryNumber(std::function<void()> observer) {
  std::lock_guard<std::mutex> guard(observersLock_);
  observers_.push_back(std::move(observer));
}
uint64_t HistoryViewController::getUnreadHistoryNumber() const { return announcedUnread_.load(); }
void HistoryViewController::setUnreadHistoryNumber(uint64_t count) {
  announcedUnread_.store(count);
  std::vector<std::function<void()>> observers;
  {
    std::lock_guard<std::mutex> guard(observersLock_);
    observers = observers_;
  }
  for (const std::function<void()>& o : observers) o();
}
void HistoryViewController::showChatViewWithSelectRow(uint64_t) {}
void HistoryViewController::updateHistoryWhenSendMessage(orb::HistoryData) {}
void HistoryViewController::showDisconnectServerView(bool, bool) {}
void HistoryViewController::showConnectingView() {}
void HistoryViewController::applyBannerLook() {}
void HistoryViewController::leftMouseUpMonitor(bool) {}
void HistoryViewController::clearSearchView() {}
void HistoryViewController::showSearchView() {}
void HistoryViewController::removeSearchView() {}
void HistoryViewController::clearSearchButtonClicked() {}
void HistoryViewController::removeHandleHistory() {}
void HistoryViewController::clearHandleHistory() {}
void HistoryViewController::destoryChatroomsHandleHistory() {}
void HistoryViewController::quitChatroomHandleHistory() {}
void HistoryViewController::rightMouseDownAtViewportPoint(const QPoint&, const QPoint&) {}
void HistoryViewController::showChatMessageAlertView() {}
QColor HistoryViewController::rowBackgroundColor(int64_t) const { return chatcolors::listBackground(); }
std::string HistoryViewController::openPeerString() const { return {}; }
HistorySearchViewController* HistoryViewController::searchViewController() const { return nullptr; }
void HistoryViewController::loadView() {}
void HistoryViewController::viewDidLoad() { OrbMacViewController::viewDidLoad(); }
void HistoryViewController::setModelCallback() { OrbMacViewController::setModelCallback(); }
void HistoryViewController::freshUIByLanguage() {}
void HistoryViewController::clearViewController() {}
void HistoryViewController::showEvent(QShowEvent* event) { OrbMacViewController::showEvent(event); }
void HistoryViewController::hideEvent(QHideEvent* event) { OrbMacViewController::hideEvent(event); }
bool HistoryViewController::eventFilter(QObject* watched, QEvent* event) {
  return OrbMacViewController::eventFilter(watched, event);
}

// ---- the rows
QString historyLastMessageText(const orb::HistoryData&) { return {}; }
HistoryTableCellView::HistoryTableCellView(QObject* parent) : QStyledItemDelegate(parent) {}
HistoryTableCellView::~HistoryTableCellView() = default;
HistoryTableCellView::Content HistoryTableCellView::contentOf(const orb::HistoryDetailData&) { return {}; }
void HistoryTableCellView::paint(QPainter*, const QStyleOptionViewItem&, const QModelIndex&) const {}
QSize HistoryTableCellView::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const { return {}; }
HistoryListModel::HistoryListModel(QObject* parent) : QAbstractListModel(parent) {}
HistoryListModel::~HistoryListModel() = default;
void HistoryListModel::setRows(const std::vector<orb::HistoryDetailData>&) {}
const orb::HistoryDetailData* HistoryListModel::rowAt(int64_t) const { return nullptr; }
void HistoryListModel::setRowBackground(int64_t, const QColor&) {}
QColor HistoryListModel::rowBackground(int64_t) const { return {}; }
void HistoryListModel::setRowBordered(int64_t, bool) {}
bool HistoryListModel::rowBordered(int64_t) const { return false; }
QPixmap HistoryListModel::portraitOf(int64_t) const { return {}; }
int HistoryListModel::rowCount(const QModelIndex&) const { return 0; }
QVariant HistoryListModel::data(const QModelIndex&, int) const { return {}; }

// ---- the new-message popup
ChatMessageAlertTableCellView::ChatMessageAlertTableCellView(QObject* parent) : QStyledItemDelegate(parent) {}
ChatMessageAlertTableCellView::~ChatMessageAlertTableCellView() = default;
ChatMessageAlertTableCellView::Content ChatMessageAlertTableCellView::contentOf(const orb::HistoryDetailData&) {
  return {};
}
void ChatMessageAlertTableCellView::paint(QPainter*, const QStyleOptionViewItem&, const QModelIndex&) const {}
QSize ChatMessageAlertTableCellView::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const { return {}; }
ChatMessageAlertViewController::ChatMessageAlertViewController(QWidget* parent) : OrbMacViewController(parent) {
  setObjectName(QStringLiteral("ChatMessageAlertViewController"));
}
ChatMessageAlertViewController::~ChatMessageAlertViewController() = default;
void ChatMessageAlertViewController::appendMessageAlertRow(const orb::HistoryDetailData&) {}
void ChatMessageAlertViewController::initChatMessageAlertView() {}
void ChatMessageAlertViewController::closeChatMessageAlertView() {}
void ChatMessageAlertViewController::cancelButtonClicked() {}
bool ChatMessageAlertViewController::shouldSelectRow(int64_t) { return true; }
QColor ChatMessageAlertViewController::rowBackgroundColor(int64_t) const { return Qt::white; }
int ChatMessageAlertViewController::tableHeightForRowCount(size_t rows) { return rows > 5 ? 356 : int(rows) * 56; }
void ChatMessageAlertViewController::loadView() {}
void ChatMessageAlertViewController::viewDidLoad() { OrbMacViewController::viewDidLoad(); }
void ChatMessageAlertViewController::freshUIByLanguage() {}
void ChatMessageAlertViewController::clearViewController() {}
void ChatMessageAlertViewController::closeAndForget() {}
ChatMessageAlertWindowController::ChatMessageAlertWindowController(QWidget* parent) : OrbMacWindowController(parent) {
  setObjectName(QStringLiteral("ChatMessageAlertWindowController"));
}
ChatMessageAlertWindowController::~ChatMessageAlertWindowController() = default;
void ChatMessageAlertWindowController::loadWindow() {}
void ChatMessageAlertWindowController::windowDidLoad() {}

}  // namespace orbui
