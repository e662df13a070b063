#pragma once
// HistoryViewController: the messages tab's list of recent conversations
// (one row per peer, the most recently active first), its server-state
// banner, its search box with the results panel and its row menu. It owns
// the one HistoryModel; the rows, their order and the unread counts are the
// model's, and the list shows the snapshot each model report brings.
//
// The unread total the main window's badge shows is the model's
// unreadHistoryNumber: a change of it tells the observers, on the thread of
// the change (the model's reports reach the list on the main queue; a
// setUnreadHistoryNumber may come from any thread), so a handler hops to
// the main queue itself.
//
//   auto* list = OrbViewController::shareInstance<HistoryViewController>();
//   list->historyModel()->selectAllHistory();
//   list->updateHistoryWhenSendMessage(data);  // opens it at the top

#include <QColor>
#include <QPointer>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/orbviewcontroller.h"
#include "orb/chat/chatrecords.h"

class QEvent;
class QGridLayout;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QMouseEvent;
class QPushButton;
class QScrollArea;
class QWidget;

namespace orb {
class ChatroomData;
class ChatroomsModel;
class HistoryModel;
}  // namespace orb

namespace orbui {

class MasterViewController;
class HistorySearchViewController;
class HistoryListModel;
class HistoryTableCellView;
class NDCustomTextField;

class HistoryViewController : public OrbMacViewController {
  Q_OBJECT

 public:
  // Row height of the conversation table.
  static constexpr int kRowHeight = 56;
  // Longest text of the search box.
  static constexpr int kSearchMaxLength = 50;

  explicit HistoryViewController(QWidget* parent = nullptr);
  ~HistoryViewController() override;

  // ---- the model and the unread total
  std::shared_ptr<orb::HistoryModel> historyModel() const { return historyModel_; }
  // The observer hears every change of the model's unread total.
  // getUnreadHistoryNumber is the total last told.
  void addObserverForUnreadHistoryNumber(MasterViewController* observer);
  void addObserverForUnreadHistoryNumber(std::function<void()> observer);
  uint64_t getUnreadHistoryNumber() const;
  // Sets the model's total and tells the observers.
  void setUnreadHistoryNumber(uint64_t count);

  // ---- opening conversations
  // Opens the conversation of the row (past the end: closes the chat view).
  void showChatViewWithSelectRow(uint64_t row);
  // Another screen opened a conversation: it goes to the top, marked open.
  void updateHistoryWhenSendMessage(orb::HistoryData data);

  // ---- the server-state banner
  void showDisconnectServerView(bool disconnected, bool isLoginFail);
  void showConnectingView();

  // ---- the left-mouse-up monitor (an event filter on the application)
  void leftMouseUpMonitor(bool on);
  bool isLeftMouseUpMonitorInstalled() const { return leftMouseUpMonitorInstalled_; }

  // ---- the search box and its results
  void clearSearchView();
  void showSearchView();
  void removeSearchView();
  void clearSearchButtonClicked();

  // ---- the row menu (the actions act on the conversation the menu was
  // opened on, found again by its key)
  void removeHandleHistory();
  void clearHandleHistory();
  void destoryChatroomsHandleHistory();
  void quitChatroomHandleHistory();
  // Opens the menu of the row at the point (in the table's viewport).
  void rightMouseDownAtViewportPoint(const QPoint& point, const QPoint& globalPoint);

  // ---- the new-message popup
  void showChatMessageAlertView();

  // ---- state (main thread)
  int64_t leftSelectTableRow() const { return leftSelectTableRow_; }
  int64_t dragSelectTableRow() const { return dragSelectTableRow_; }
  int64_t rightSelectTableRow() const { return rightSelectTableRow_; }
  std::shared_ptr<const orb::ChatroomData> selectChatroomData() const { return selectChatroomData_; }
  // The rows on screen (the snapshot of the last model report).
  const std::vector<orb::HistoryDetailData>& rows() const { return rows_; }
  // The background the row shows (the list background unless marked).
  QColor rowBackgroundColor(int64_t row) const;
  // The open conversation's peer ("" while none is open).
  std::string openPeerString() const;

  // ---- outlets
  NDCustomTextField* searchTextField = nullptr;
  QPushButton* clearSearchButton = nullptr;
  QWidget* historyScrollerView = nullptr;  // around the table: its frame decides "inside the list"
  QListView* historyTableView = nullptr;
  QLabel* noHistoryLabel = nullptr;
  QWidget* disconnectServerView = nullptr;
  QWidget* connectingView = nullptr;
  QWidget* connectFailView = nullptr;
  // The banner's height (32 shown, 0 hidden) and the gap above the table
  // (0 under a banner, 12 without one).
  int disconnectServerViewHeight() const { return disconnectServerViewHeight_; }
  int historyTableViewTop() const { return historyTableViewTop_; }
  QMenu* historyMenu() const { return historyMenu_; }
  // The results panel (null until the first search showed it).
  HistorySearchViewController* searchViewController() const;

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void setModelCallback() override;
  void freshUIByLanguage() override;
  void clearViewController() override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Empties the search field and leaves the search (the clear button hidden).
  void resetSearchText();
  // The selected room's dissolve or leave, after the warning is confirmed.
  using ChatroomAction = void (orb::ChatroomsModel::*)(const orb::ChatroomData&);
  void confirmChatroomAction(const QString& warning, ChatroomAction action);
  // ---- model reports, on the main queue
  void historyUpdated(bool flag, uint64_t number);
  void globalSearchFinished();
  void historySaved();
  // Takes a new snapshot of the model's rows and shows it; marks the open
  // conversation's row.
  void reloadRows();
  // Tells the observers when the model's total moved.
  void announceUnreadHistoryNumber();
  void applyBannerLook();
  // ---- mouse
  void mouseDownInList(QMouseEvent* event);
  void mouseDraggedInList(QMouseEvent* event);
  // The monitor: true consumes the release.
  bool leftMouseUp(QObject* receiver, QMouseEvent* event);
  // A click's or Return's choice of a row: opened (read when it is open already).
  void chooseRow(int64_t row);
  bool globalPointIsInsideList(const QPoint& globalPoint) const;
  int64_t rowAtGlobalPoint(const QPoint& globalPoint) const;
  void setRowBackgroundColor(int64_t row, const QColor& colour);
  // ---- search box
  void searchTextDidBeginEditing();
  void searchTextDidChange();
  void searchReturnPressed();
  // ---- row menu helpers
  // The current row of a conversation key (nothing: it left the list).
  std::optional<uint64_t> rowOfPeer(const std::string& peer) const;

  std::shared_ptr<orb::HistoryModel> historyModel_;
  std::vector<orb::HistoryDetailData> rows_;
  HistoryListModel* listModel_ = nullptr;
  HistoryTableCellView* cellDelegate_ = nullptr;
  QPointer<OrbViewController> searchViewController_;  // a HistorySearchViewController
  QMenu* historyMenu_ = nullptr;
  QGridLayout* tableLayout_ = nullptr;
  QMetaObject::Connection menuHideConnection_;

  int64_t leftSelectTableRow_ = -1;
  int64_t dragSelectTableRow_ = -1;
  int64_t rightSelectTableRow_ = -1;
  // The conversation key of the right-clicked row, taken when the menu opened.
  std::string rightSelectPeerString_;
  std::shared_ptr<const orb::ChatroomData> selectChatroomData_;
  bool leftMouseUpMonitorInstalled_ = false;
  bool pressInList_ = false;
  bool searchEditing_ = false;
  bool applyingSearchText_ = false;
  // The last text the box accepted (the cap keeps it when it cannot cut).
  QString lastSearchText_;
  // Counts the openings: a store look-up answering after another opening
  // opens nothing.
  uint64_t openRequest_ = 0;
  // The conversation this list asked the chat view to open, until the chat
  // model shows it (the model takes its new state on its own queue).
  mutable std::string pendingOpenPeer_;
  // The monitor saw the release of the current click (the application's
  // filter sees it at the window and at every widget it travels through).
  bool releaseSeen_ = false;
  int disconnectServerViewHeight_ = 0;
  int historyTableViewTop_ = 12;

  std::shared_ptr<bool> alive_;
  std::atomic<uint64_t> announcedUnread_{0};
  mutable std::mutex observersLock_;
  std::vector<std::function<void()>> observers_;
};

}  // namespace orbui
