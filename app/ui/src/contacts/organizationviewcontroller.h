#pragma once
// OrganizationViewController: the contacts tab's column. It creates the one
// OrganizationModel of the application (handed the chat-room list's model;
// the login page hands it the login model) and shows the directory tree
// with the my-groups section (the chat-room list embedded), the connection
// banner, the loading overlay, the failure view and the organization search.

#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/ndcontrols.h"
#include "base/orbviewcontroller.h"

class QAbstractItemView;
class QEvent;
class QLabel;
class QListView;
class QMovie;
class QPushButton;
class QResizeEvent;
class QWheelEvent;

namespace orb {
class OrganizationModel;
struct OrganizationData;
}  // namespace orb

namespace orbui {

class ChatroomsViewController;
class NDCustomTextField;
class OrganizationTableCellView;
class OrganizationTableModel;
class OrganizationTreeTableView;

class RecordTableSource;
class RecordTableView;

class OrganizationViewController : public OrbMacViewController, public NDBaseScrollViewDelegate {
  Q_OBJECT

 public:
  explicit OrganizationViewController(QWidget* parent = nullptr);
  ~OrganizationViewController() override;

  // The directory model (made in the constructor, never replaced).
  std::shared_ptr<orb::OrganizationModel> organizationModel() const { return organizationModel_; }

  // ---- what the main window and the other screens call
  bool getOrganizationCacheByLoginAccount();
  void queryOrganizationInfo();
  // The refresh button's action without a sender (the picker's refresh too).
  void refreshOrganizationData();
  // The connection banner (the meeting list relays the login state).
  void showDisconnectServerView(bool show, bool isLoginFail);
  void showConnectingView();
  // Lays the column out again (the chat-room list's rows changed).
  void updateScrollViewFrame();
  // The main window's logout.
  void clearSearchResultWhenLogout();

  void setModelCallback() override;
  void freshUIByLanguage() override;
  void clearViewController() override;

  // ---- the tree [owner: ui-org]
  static constexpr int kRowHeight = 32;
  static constexpr int kColumnWidth = 304;
  static constexpr int kColumnMinimumHeight = 593;
  static constexpr int kFixedPartHeight = 49;
  static constexpr int kChatroomTitleHeight = 32;

  // The tree's data source and delegate (rows of the last snapshot).
  int numberOfRowsInTableView() const;
  int tableViewHeightOfRow(int row) const;
  // A new cell for the row, filled as the row's record says.
  OrganizationTableCellView* tableViewViewForRow(int row) const;
  // A press on row r of the tree (table: organizationTableView) or of the
  // search results (searchTableView); true when the row may be selected.
  bool tableViewShouldSelectRow(QAbstractItemView* table, int64_t row);
  // The double action of both tables (the table's clicked row).
  void organizationDoubleClicked();
  // The tree rows shown (the model's currentDataArray as last reported).
  const std::vector<std::shared_ptr<orb::OrganizationData>>& organizationRows() const { return rows_; }
  // The cell shown for the row (nullptr out of range or while the row is far
  // from the visible part).
  OrganizationTableCellView* cellAtRow(int64_t row) const;
  // The last reckoned height of the column's content (the fixed part, the
  // my-groups section and the tree rows).
  int columnContentHeight() const { return columnContentHeight_; }

  // ---- actions
  void refreshOrganizationButtonClicked(QPushButton* sender);
  void reDownloadButtonClicked();
  void chatroomButtonClicked();
  void refreshChatroomButtonClicked();
  void setRefreshingImage();
  void updateOrganizationTitleLabel();
  void initMouseHoverEvent();
  void mouseEntered(QEvent* event);
  void mouseExited(QEvent* event);

  // ---- scroll routing: only the outer column scrolls
  bool baseScrollViewWheel(NDBaseScrollView* view, QWheelEvent* event) override;
  // The column moved: the rows coming into view get their cells.
  void baseScrollViewDidContentOffsetChange(NDBaseScrollView* view, const QRect& visible) override;

  // ---- state
  int64_t selectRow = 999;
  // The row of the last press or double click per table (-1: none).
  int64_t organizationClickedRow = -1;
  int64_t searchClickedRow = -1;
  // Layout values (points) the column was laid out with.
  int chatroomViewHeightConstraint = kChatroomTitleHeight;
  int chatroomListViewHeightConstraint = 0;
  int disconnectServerViewHeightConstraint = 0;
  int organizationScrollViewTopConstraint = 12;

  // ---- outlets
  // title strip
  QWidget* organizationTitleView = nullptr;
  QLabel* organizationTitleLabel = nullptr;
  QPushButton* refreshOrganizationButton = nullptr;
  // column and tree
  NDBanTableScrollView* organizationScrollView = nullptr;
  QWidget* organizationDocumentView = nullptr;
  NDBanTableScrollView* organizationTableScrollView = nullptr;
  OrganizationTreeTableView* organizationTableView = nullptr;
  // loading overlay and failure view
  QWidget* refreshView = nullptr;
  QLabel* refreshImageView = nullptr;
  QLabel* loadProgressLabel = nullptr;
  QLabel* loadPromptLabel = nullptr;
  QWidget* loadFailedView = nullptr;
  QLabel* loadFailedLabel = nullptr;
  QPushButton* reDownloadButton = nullptr;
  QMovie* refreshingMovie = nullptr;
  // my groups
  QWidget* chatroomView = nullptr;
  QWidget* chatroomTitleView = nullptr;
  QWidget* chatroomListView = nullptr;
  QWidget* chatroomViewBottomLine = nullptr;
  QPushButton* refreshChatroomButton = nullptr;
  QPushButton* chatroomButton = nullptr;
  // connection banner
  QWidget* disconnectServerView = nullptr;
  QWidget* connectingView = nullptr;
  QWidget* connectFailView = nullptr;
  QWidget* organizationScrollViewTopSpace = nullptr;

 protected:
  void loadView() override;
  void viewDidLoad() override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  friend class OrganizationTableModel;
  // ---- the model's blocks (on the main queue)
  void organizationUpdated();
  void downloadProgress(int32_t percent);
  void downloadResult(bool success);
  // Shows the loading overlay at 5 % (selectRow back to none).
  void startLoadingOverlay();
  // Takes the model's rows and rebuilds the tree's cells.
  void reloadOrganizationTable();
  // Makes the missing cells of the rows in (and near) the visible part.
  void ensureVisibleCells();
  void updateTreeRowBackgrounds();
  // The overlays cover the column.
  void layoutOverlays();
  // The tables' mouse: a press selects, a double click opens.
  bool organizationTableMouse(QAbstractItemView* table, QEvent* event);
  // A wheel over the embedded room list's rows (true: taken).
  bool roomListWheel(QObject* watched, QEvent* event);
  // A notice through the main window (the transient message window).
  void showOrganizationMessage(const QString& text);
  void setRefreshButtonImage(bool hover);
  std::shared_ptr<orb::OrganizationData> rowRecord(int64_t row) const;

  std::vector<std::shared_ptr<orb::OrganizationData>> rows_;
  OrganizationTableModel* tableModel_ = nullptr;
  QWidget* columnArea_ = nullptr;
  int columnContentHeight_ = 0;
  bool hoverInstalled_ = false;
  // The room list while its view is embedded in my groups.
  QPointer<ChatroomsViewController> embeddedRooms_;

 public:
  // ---- end the tree

  // ---- organization search [owner: ui-info]
  // The search field, its clear button, the result list over the tree and
  // the no-result view. loadView may make these outlets and place them in
  // the column (the result list: RecordTableView over searchTableSource());
  // installSearchSection() then wires them (focus, edits, Return / keypad
  // Enter on release, the clear button, the result list) and makes, hidden
  // under the column, any that loadView left null. viewDidLoad calls it once
  // (a second call does nothing); setModelCallback calls
  // setSearchModelCallback() (the model's search block).
  NDCustomTextField* searchTextField = nullptr;
  QPushButton* clearSearchButton = nullptr;
  QWidget* searchScrollView = nullptr;  // holds searchTableView (or is it)
  RecordTableView* searchTableView = nullptr;
  QWidget* searchIdleView = nullptr;

  // State: search mode, the last accepted text of the field, the selected
  // result row (kNoRow: none).
  bool isSearch = false;
  QString searchString;
  int64_t searchRow = 999;

  void installSearchSection();
  void setSearchModelCallback();
  RecordTableSource* searchTableSource();

  // The field's handlers (they act only when sender is searchTextField).
  void textFieldTextBeginEditChange(QObject* sender);
  void textFieldTextDidChange(QObject* sender);
  // A key released in the field: Return (Qt::Key_Return) or keypad Enter
  // (Qt::Key_Enter) on a non-empty field searches. True when it searched.
  bool searchKeyUp(int qtKey);
  void clearSearchButtonClicked();

  // The rows of the result list (the model's first group as its last
  // answer gave it; empty out of search mode) and one of them (null beyond
  // the end).
  int64_t searchResultCount() const;
  std::shared_ptr<orb::OrganizationData> searchResultAtRow(int64_t row) const;
  // The search-mode half of the two tables' selection and double click:
  // refused while the no-result view shows or on a separator; else the
  // details pane, the highlight, searchRow, the chosen user to the model.
  // A double click on the result list sets searchClickedRow and goes
  // through organizationDoubleClicked (which logs) to
  // searchTableDoubleClicked.
  bool searchTableShouldSelectRow(int64_t row);
  void searchTableDoubleClicked(int64_t row);

  // What the search needs of the tree (set by the tree's viewDidLoad):
  // reload the tree table; the selected tree row (kNoRow: none).
  std::function<void()> reloadOrganizationTableHook;
  std::function<int64_t()> organizationSelectRowHook;

 private:
  class SearchSection;
  std::shared_ptr<SearchSection> searchSection_;  // made by installSearchSection

 public:
  // ---- end organization search

 private:
  std::shared_ptr<orb::OrganizationModel> organizationModel_;
};

}  // namespace orbui
