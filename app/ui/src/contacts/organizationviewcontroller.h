#pragma once
// OrganizationViewController: the contacts tab's column. It creates the one
// OrganizationModel of the application (handed the chat-room list's model;
// the login page hands it the login model) and shows the directory tree
// with the my-groups section (the chat-room list embedded), the connection
// banner, the loading overlay, the failure view and the organization search.

#include <QPointer>
#include <QString>
#include <cstdint>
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

class NDCustomTextField;
class OrganizationTableCellView;
class OrganizationTableModel;
class OrganizationTreeTableView;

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
  // The cell shown for the row (nullptr out of range).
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

  // ---- state
  int64_t selectRow = 999;
  // Shared with the search section: the selected search row (999: none)
  // and search mode (the result list covers the tree).
  int64_t searchRow = 999;
  bool isSearch = false;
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
  QLabel* chatroomTitleLabel = nullptr;
  QWidget* chatroomListView = nullptr;
  QWidget* chatroomViewBottomLine = nullptr;
  QPushButton* refreshChatroomButton = nullptr;
  QPushButton* chatroomButton = nullptr;
  // connection banner
  QWidget* disconnectServerView = nullptr;
  QWidget* connectingView = nullptr;
  QWidget* connectFailView = nullptr;
  QWidget* organizationScrollViewTopSpace = nullptr;
  // search (its behaviour: the search section)
  NDCustomTextField* searchTextField = nullptr;
  QPushButton* clearSearchButton = nullptr;
  QWidget* searchScrollView = nullptr;
  QListView* searchTableView = nullptr;
  QWidget* searchIdleView = nullptr;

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
  void updateTreeRowBackgrounds();
  // The overlays cover the column.
  void layoutOverlays();
  void setRefreshButtonImage(bool hover);
  std::shared_ptr<orb::OrganizationData> rowRecord(int64_t row) const;

  std::vector<std::shared_ptr<orb::OrganizationData>> rows_;
  OrganizationTableModel* tableModel_ = nullptr;
  QWidget* columnArea_ = nullptr;
  int columnContentHeight_ = 0;
  bool hoverInstalled_ = false;
  // ---- end the tree

  // ---- organization search [owner: ui-info]
  // ---- end organization search

 private:
  std::shared_ptr<orb::OrganizationModel> organizationModel_;
};

}  // namespace orbui
