#pragma once
// The contact picker: SelectContactViewController (the directory and search
// pane, the selected list, the confirm and cancel buttons, the meeting-name
// field) in its window SelectContactWindowController, or embedded in the
// meeting's invite panel (mode 2). It keeps the one SelectContactModel and
// sets it up anew for each use. The window runs window-modal through
// QDialog::open(): openModalWindowWithFrame returns at once and the caller
// goes on from the window's end (finished).

#include <QColor>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/orbmacwindowcontroller.h"
#include "base/orbviewcontroller.h"

class QAbstractButton;
class QAbstractItemView;
class QCloseEvent;
class QDialog;
class QEvent;
class QHideEvent;
class QPixmap;
class QResizeEvent;
class QShowEvent;
class QLabel;
class QLineEdit;
class QListView;
class QMovie;
class QPushButton;

namespace orb {
class SelectContactModel;
struct ContactData;
struct SelectedContactData;
struct SelectContactSnapshot;
struct OrganizationData;
struct PickerSearchItem;
}  // namespace orb

namespace orbui {

class NDCustomTextField;
class SelectedContactTableModel;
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
  // The picker's frame (the modal window's size) and its rows.
  static constexpr int kPickerWidth = 652;
  static constexpr int kPickerHeight = 526;
  static constexpr int kSelectedRowHeight = 32;
  static constexpr int kMessageShowMs = 2000;
  static constexpr int64_t kNoPickerRowMark = 999999;

  // The frame the modal callers give: 652 x 526 centred on the main screen,
  // or at (-326, -263) without one.
  static QRect modalFrameOnMainScreen();

  // The incoming-call window's hooks: while a call is offered the open
  // picker window stops blocking (it stays shown); when the call window
  // closes without the call taken it blocks again. Accepting the call calls
  // closeViewController(). Both do nothing while no picker window is open.
  void suspendModalForIncomingCall();
  void resumeModalAfterIncomingCall();
  bool isModalSuspended() const { return modalSuspended_; }

  // The window's end (SelectContactWindowController calls it when its
  // window closes): isWindowShowing goes false.
  void windowDidClose();

  // ---- state
  int32_t selectContactType = 0;
  bool isSearch = false;
  QString searchString;
  uint64_t orgSelectedCount = 0;
  int64_t selectedOrganitionTableCellRow = kNoPickerRowMark;
  int64_t selectedContactTableCellRow = kNoPickerRowMark;
  int64_t selectedSearchTableCellRow = kNoPickerRowMark;
  // The last pointer position (the picker's coordinates) and whether one
  // was seen (the mouse event the selected list replays after a reload).
  QPoint mouseEventPosition;
  bool hasMouseEvent = false;
  bool isShowGetDataFailView = false;
  bool isRefreshing = false;

  // ---- outlets (the layout is made in loadView; the left pane's widgets,
  // from searchTextField to loadLocalDataFailView, by the pane's
  // loadDirectoryPane inside organizationView)
  QWidget* titleView = nullptr;
  QLabel* titleLabel = nullptr;
  QPushButton* closeViewButton = nullptr;
  QWidget* contentView = nullptr;
  int contentViewTopConstraint = 36;
  int contentViewHeightConstraint = 490;
  QWidget* organizationView = nullptr;
  int organizationViewTopConstraint = 24;
  NDCustomTextField* searchTextField = nullptr;
  QPushButton* clearSearchButton = nullptr;
  QLabel* searchIdleLabel = nullptr;
  QListView* selectOrganizationTableView = nullptr;
  QWidget* getOrganizationDataFailView = nullptr;
  QWidget* organizationRefreshingView = nullptr;
  QLabel* refreshImageView = nullptr;
  QWidget* loadLocalDataFailView = nullptr;
  QLabel* selectedNumberLabel = nullptr;
  int selectedNumberLabelTopConstraint = 8;
  QWidget* selectedScrollView = nullptr;
  QListView* selectedContactTableView = nullptr;
  QLabel* noSelectedImageView = nullptr;
  QPushButton* leftConfirmButton = nullptr;
  QPushButton* rightCancelButton = nullptr;
  QWidget* meetingNameView = nullptr;
  NDCustomTextField* meetingNameTextField = nullptr;
  QWidget* messageView = nullptr;
  QLabel* messageLabel = nullptr;
  int messageViewWidthConstraint = 0;

  // ---- inside the picker
  void initSelectContactView();
  void setConfirmButtonStateWithString(const QString& title);
  void showMessageViewWithString(const QString& text);
  // Marks (hover colour, the delete button) or unmarks a row of the selected
  // list or of the search results; a row outside the list does nothing.
  void setTableCellViewState(QAbstractItemView* table, bool selectState, uint64_t row);
  static QPixmap getImageByImageNamed(const QString& name);
  // The message box's text when the selected list is full: the participant
  // limit in the meeting modes (1, 2, 3, 7), the group member limit else.
  static QString limitReachedMessage(int32_t modelType);
  // The pointer moved to pos (the picker's coordinates) / left the picker.
  void mouseMoved(const QPoint& pos);
  void mouseExited();
  void leftConfirmButtonClicked();
  void rightCancelButtonClicked();
  void closeWindowButtonClicked();
  void deleteSelectedContactButtonClicked(int64_t tag);
  // The right pane after selectedContactUpdateBlock (rowsChanged, limitReached).
  void updateSelectedContactView(bool rowsChanged, bool limitReached);
  // The meeting-name field's change (mode 3).
  void meetingNameTextDidChange();
  // The selected list's rows (the last snapshot's entries).
  int numberOfSelectedRows() const;
  std::shared_ptr<orb::SelectedContactData> selectedEntryAtRow(int64_t row) const;
  // The snapshot the views show (taken on the main queue in the block handlers).
  void refreshSnapshot();
  const std::shared_ptr<const orb::SelectContactSnapshot>& shownSnapshot() const { return shown_; }

  // ---- the pane's operations the frame calls (defined with the pane in
  // selectcontact_directory.cpp, which declares the rest of its operations
  // below).
  // In loadView: the left pane's widgets inside organizationView (the
  // outlets above from searchTextField to loadLocalDataFailView).
  void loadDirectoryPane();
  // In viewDidLoad: the pane's observers and its refreshing image.
  void directoryPaneDidLoad();
  void updateOrganizationTableView();
  void organizationGetFailViewIsShow(bool show, bool refreshing);
  void clearSearchButtonClicked();
  // ---- end window, modes and selected list

  // ---- directory and search pane [owner: ui-dir]
 public:
  // The tree's and the search list's row heights.
  static constexpr int kOrganizationRowHeight = 32;
  static constexpr int kSearchRowHeight = 56;
  // The search field's cap (UTF-16 units, emoji removed).
  static constexpr int kSearchMaxLength = 50;

  // ---- the table (selectOrganizationTableView)
  int numberOfRowsInOrganizationTableView() const;
  int organizationTableViewHeightOfRow(int row) const;
  // A click on a row: opens, closes or highlights (always true).
  bool organizationTableViewShouldSelectRow(int row);
  // A click on a directory row (or Return on it): a person's row chooses or
  // lets go of the person, any other row as organizationTableViewShouldSelectRow.
  void organizationRowClicked(int row);
  bool organizationTableViewShouldTypeSelect() const { return false; }
  // The select button of a row (its row is the button's tag), its state
  // already the one after the click.
  void selectOrganizationButtonClicked(QAbstractButton* button);
  // The existing cells of a row (none is created): null for another look.
  SelectOrganizationTableCellView* organizationCellAtRow(int row) const;
  SearchOrganizationTableCellView* searchCellAtRow(int row) const;
  // The directory row's own choose button as it shows (a domain's row, a
  // banned user: none).
  QAbstractButton* organizationRowButton(int row) const;
  // The row of the table under a point of the picker's view (-1: none).
  int64_t organizationTableRowAtPoint(const QPoint& viewPoint) const;
  // Marks (229, 229, 229) or unmarks a search row (a row outside the list:
  // nothing).
  void setSearchRowMarked(int64_t row, bool marked);
  // The rows the table shows (the snapshot of its last reload).
  const std::vector<std::shared_ptr<orb::OrganizationData>>& organizationRows() const { return paneRows_; }
  // Whether the table shows the search rows (its last reload's look).
  bool tableShowsSearch() const { return tableShowsSearch_; }

  // ---- the search field
  void textFieldTextBeginEditChange();
  void textFieldTextDidChange();
  // Return or keypad Enter released in the search field.
  void searchFieldKeyUp(int qtKey);

  // ---- the failure view
  void setRefreshingImage();
  void refreshOrganizationButtonClicked();
  void organizationRefreshEnd();
  // A failed download while the refreshing view shows: the load-failed view.
  void organizationRefreshFailed();
  QPushButton* refreshOrganizationButton = nullptr;
  QMovie* refreshingMovie() const { return refreshingMovie_; }

  // Lays the pane out in organizationView / builds the cells of the rows in
  // view (rows get their cells as they scroll in).
  void layoutDirectoryPaneForHost();
  void layoutVisibleOrganizationCells();

 private:
  friend class SelectOrganizationTableModel;
  // Takes the model's snapshot of the shown list and rebuilds the table.
  void reloadOrganizationTableFromSnapshot();
  void fillOrganizationCell(SelectOrganizationTableCellView* cell, int row);
  void fillSearchCell(SearchOrganizationTableCellView* cell, int row);
  void setOrganizationRowBackground(int64_t row, const QColor& color);
  QString organizationRowAccessibleText(int row) const;

  SelectOrganizationTableModel* organizationTableModel_ = nullptr;
  // The pane's event filter: a member, so it is gone before the widgets it
  // watches are destroyed.
  std::unique_ptr<QObject> paneEventFilter_;
  QMovie* refreshingMovie_ = nullptr;
  std::vector<std::shared_ptr<orb::OrganizationData>> paneRows_;
  std::vector<orb::PickerSearchItem> paneSearchRows_;
  bool tableShowsSearch_ = false;
  bool directoryPaneLoaded_ = false;
  bool directoryPaneObserving_ = false;

 public:
  // ---- end directory and search pane

 protected:
  void loadView() override;
  void viewDidLoad() override;
  // In its own window Escape is the close button; Return, off a text
  // field, the confirm button.
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  friend class SelectedContactTableModel;
  void layoutPicker();
  void reloadSelectedContactTable();
  void unmarkRow(QAbstractItemView* table, int64_t row);
  void closePickerWindow();
  // The close button's image by name (its "imageName"); set only when it changes.
  void setCloseButtonImage(const QString& name);
  void setPointerTracking(bool on);
  bool isOwnEntry(const orb::SelectedContactData& entry) const;

  std::shared_ptr<orb::SelectContactModel> model_;
  SelectContactViewControllerDelegate* delegate_ = nullptr;
  std::shared_ptr<const orb::SelectContactSnapshot> shown_;
  SelectedContactTableModel* selectedTableModel_ = nullptr;
  bool windowShowing_ = false;
  bool modalSuspended_ = false;
  // The window is hidden and shown again to change its modality: not an appearance.
  bool changingModality_ = false;
  bool pointerTracking_ = false;
};

// The picker's window: hosts the shared SelectContactViewController.
class SelectContactWindowController : public OrbMacWindowController {
  Q_OBJECT

 public:
  explicit SelectContactWindowController(QWidget* parent = nullptr);
  ~SelectContactWindowController() override;

  // ---- [owner: ui-picker]
  // Puts the picker into the window at the frame and shows it window-modal
  // (over the main window, application-modal without one).
  void openModalWithFrame(const QRect& frame);
  // The modality of the open window, off while an incoming call is offered.
  void setModalBlocking(bool blocking);
  bool isModalBlocking() const;

 signals:
  // The window closed (every close ends the modal run).
  void finished();

 protected:
  void windowDidLoad() override;
  void closeEvent(QCloseEvent* event) override;
  // ---- end
};

}  // namespace orbui
