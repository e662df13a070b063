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

#include "base/orbviewcontroller.h"

namespace orb {
class OrganizationModel;
struct OrganizationData;
}  // namespace orb

class QPushButton;

namespace orbui {

class NDCustomTextField;
class RecordTableSource;
class RecordTableView;

class OrganizationViewController : public OrbMacViewController {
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

  // The rows of the result list (the model's first group) and one of them
  // (null beyond the end).
  int64_t searchResultCount() const;
  std::shared_ptr<orb::OrganizationData> searchResultAtRow(int64_t row) const;
  // The search-mode half of the two tables' selection and double click:
  // refused while the no-result view shows or on a separator; else the
  // details pane, the highlight, searchRow, the chosen user to the model.
  // A double click on the result list reaches searchTableDoubleClicked
  // through the section's own filter on the list (logged there); a caller
  // of it logs for itself.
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
