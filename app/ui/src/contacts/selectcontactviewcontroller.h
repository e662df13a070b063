#pragma once
// The contact picker: SelectContactViewController (the directory and search
// pane, the selected list, the confirm and cancel buttons, the meeting-name
// field) in its window SelectContactWindowController, or embedded in the
// meeting's invite panel (mode 2). It keeps the one SelectContactModel and
// sets it up anew for each use. The window runs window-modal through
// QDialog::open(): openModalWindowWithFrame returns at once and the caller
// goes on from the window's end (finished).

#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/orbmacwindowcontroller.h"
#include "base/orbviewcontroller.h"

class QAbstractButton;
class QColor;
class QDialog;
class QLabel;
class QListView;
class QMovie;
class QPoint;
class QPushButton;

namespace orb {
class SelectContactModel;
struct ContactData;
struct OrganizationData;
struct PickerSearchItem;
}  // namespace orb

namespace orbui {

class NDCustomTextField;
class SearchOrganizationTableCellView;
class SelectOrganizationTableCellView;
class SelectOrganizationTableModel;

// What the picker tells whoever opened it. Each returns false when the
// delegate does not take that call (the picker then goes on without it).
class SelectContactViewControllerDelegate {
 public:
  virtual ~SelectContactViewControllerDelegate() = default;
  // The scheduling pages: the picker closed (confirmed or not) with a count.
  virtual bool closeAddMeetingViewWithConfirm(bool confirmed, int64_t memberCount) {
    (void)confirmed;
    (void)memberCount;
    return false;
  }
  // The invite panel (mode 2): close the panel.
  virtual bool closeSelectContactView() { return false; }
};

class SelectContactViewController : public OrbMacViewController {
  Q_OBJECT

 public:
  explicit SelectContactViewController(QWidget* parent = nullptr);
  ~SelectContactViewController() override;

  // The one picker model (made in the constructor, never replaced).
  std::shared_ptr<orb::SelectContactModel> selectContactModel() const { return model_; }

  // ---- what the other screens call (main thread)
  void setDelegate(SelectContactViewControllerDelegate* delegate) { delegate_ = delegate; }
  SelectContactViewControllerDelegate* delegate() const { return delegate_; }
  // Meeting modes 1, 2, 3 and 7.
  void initSelectContactDataWithType(int32_t type);
  // Chat-room modes 0 and 4.
  void initSelectContactViewWithType(int32_t type, const QString& newChatroomName,
                                     std::vector<std::shared_ptr<orb::ContactData>> selectedContacts,
                                     bool isCreateAtChatroomView);
  // Shows the picker window at the frame, window-modal (returns at once).
  void openModalWindowWithFrame(const QRect& frame);
  void clearSelectContactData();
  void cancelSearchView();
  void closeViewController();
  bool isWindowShowing() const;

  void setModelCallback() override;
  void freshUIByLanguage() override;
  void clearViewController() override;

  // ---- window, modes and selected list [owner: ui-picker]
  // ---- end window, modes and selected list

  // ---- directory and search pane [owner: ui-dir]
 public:
  // The tree's and the search list's row heights.
  static constexpr int kOrganizationRowHeight = 32;
  static constexpr int kSearchRowHeight = 56;
  // The search field's cap (UTF-16 units, emoji removed).
  static constexpr int kSearchMaxLength = 50;

  // Builds the pane's widgets into host (organizationView): the search
  // field, its clear button, the idle label, the table and the failure view.
  // The window's loadView calls it once (later calls do nothing).
  void loadDirectoryPane(QWidget* host);
  // From viewDidLoad: the "GetAllOrganizationUserFinish" observer (removed
  // with the controller), the refreshing image, the row markers 999999.
  void directoryPaneDidLoad();
  // From setModelCallback: the three blocks that drive the pane
  // (contactsUpdateBlock, getOrganizationDataFailBlock, searchUsersBlock);
  // each holds the picker through a QPointer and hops to the main queue.
  void installDirectoryPaneCallbacks();
  // What initSelectContactView and clearSelectContactData do to the pane:
  // isSearch NO, searchString empty, the field emptied, the clear button
  // hidden; with clearing also the failure state and the three markers.
  void resetDirectoryPane(bool clearing);

  // ---- the table (selectOrganizationTableView)
  int numberOfRowsInOrganizationTableView() const;
  int organizationTableViewHeightOfRow(int row) const;
  // A click on a row: opens, closes or highlights (always true).
  bool organizationTableViewShouldSelectRow(int row);
  bool organizationTableViewShouldTypeSelect() const { return false; }
  // The select button of a row (its row is the "tag" property), its state
  // already the one after the click.
  void selectOrganizationButtonClicked(QAbstractButton* button);
  // Recomputes the shown list's selected states and reloads the table.
  void updateOrganizationTableView();
  // The existing cells of a row (none is created): null for another look.
  SelectOrganizationTableCellView* organizationCellAtRow(int row) const;
  SearchOrganizationTableCellView* searchCellAtRow(int row) const;
  // The row of the table under a point of the picker's view (-1: none).
  int64_t organizationTableRowAtPoint(const QPoint& viewPoint) const;
  // Marks (229, 229, 229) or unmarks a search row (a row outside the list:
  // nothing).
  void setSearchRowMarked(int64_t row, bool marked);
  // The rows the table shows (the last snapshot taken).
  const std::vector<std::shared_ptr<orb::OrganizationData>>& organizationRows() const { return paneRows_; }
  const std::vector<orb::PickerSearchItem>& searchRows() const { return paneSearchRows_; }

  // ---- the search field
  void textFieldTextBeginEditChange();
  void textFieldTextDidChange();
  // Return (key code 36) or keypad Enter (76) released in the search field.
  void searchFieldKeyUp(int qtKey);
  void clearSearchButtonClicked();

  // ---- the failure view
  void organizationGetFailViewIsShow(bool show, bool refreshing);
  void setRefreshingImage();
  void refreshOrganizationButtonClicked();
  void organizationRefreshEnd();
  // The limit message of a select button (the picker's message box).
  void showPaneLimitMessage(const QString& text);
  QString lastPaneMessage() const { return lastPaneMessage_; }
  // Lays the pane out in its host / builds the cells of the rows in view.
  void layoutDirectoryPaneForHost();
  void layoutVisibleCellsForPane();

  // The model's answers (on the main queue).
  void contactsUpdated(bool empty);
  void organizationDataFailed(bool cacheFlagSet);
  void searchUsersFinished();

  // ---- outlets
  QWidget* organizationView = nullptr;
  NDCustomTextField* searchTextField = nullptr;
  QPushButton* clearSearchButton = nullptr;
  QLabel* searchIdleLabel = nullptr;
  QListView* selectOrganizationTableView = nullptr;
  QWidget* getOrganizationDataFailView = nullptr;
  QWidget* organizationRefreshingView = nullptr;
  QLabel* refreshImageView = nullptr;
  QWidget* loadLocalDataFailView = nullptr;
  QPushButton* refreshOrganizationButton = nullptr;

  // ---- state
  bool isSearch = false;
  QString searchString;
  int64_t selectedOrganitionTableCellRow = 999999;
  int64_t selectedSearchTableCellRow = 999999;
  bool isShowGetDataFailView = false;
  bool isRefreshing = false;

 private:
  friend class SelectOrganizationTableModel;
  // Takes the model's snapshot of the shown list and rebuilds the table.
  void reloadOrganizationTableFromSnapshot();
  void fillOrganizationCell(SelectOrganizationTableCellView* cell, int row);
  void fillSearchCell(SearchOrganizationTableCellView* cell, int row);
  // Makes the cells of the rows in view (rows are built as they scroll in).
  void layoutVisibleOrganizationCells();
  void setOrganizationRowBackground(int64_t row, const QColor& color);
  QString organizationRowAccessibleText(int row) const;

  SelectOrganizationTableModel* organizationTableModel_ = nullptr;
  QObject* paneEventFilter_ = nullptr;
  QMovie* refreshingMovie_ = nullptr;
  std::vector<std::shared_ptr<orb::OrganizationData>> paneRows_;
  std::vector<orb::PickerSearchItem> paneSearchRows_;
  // Whether paneSearchRows_ is what the table shows (the look of its rows).
  bool tableShowsSearch_ = false;
  bool directoryPaneLoaded_ = false;
  bool directoryPaneObserving_ = false;
  QString lastPaneMessage_;

 public:
  // ---- end directory and search pane

 private:
  std::shared_ptr<orb::SelectContactModel> model_;
  SelectContactViewControllerDelegate* delegate_ = nullptr;
};

// The picker's window: hosts the shared SelectContactViewController.
class SelectContactWindowController : public OrbMacWindowController {
  Q_OBJECT

 public:
  explicit SelectContactWindowController(QWidget* parent = nullptr);
  ~SelectContactWindowController() override;

  // ---- [owner: ui-picker]
  // ---- end
};

}  // namespace orbui
