#pragma once
// HistorySearchViewController: the result popup of the messages tab's
// search field (296 wide, at x 84 and 70 below the top of the main window's
// content view). Two groups, matching contacts (organization users) and
// matching chat rooms, each cut to a few rows; a show-more button shows one
// group whole and the collapse button brings the groups back. The room group
// ends with the entry row "查看相关聊天记录", which opens the message manager
// with the same text. Choosing a contact or a room opens its chat and moves
// the conversation to the top of the list. A left-button release outside the
// popup closes it. One instance (shareInstance).
//
//   auto* popup = OrbViewController::shareInstance<HistorySearchViewController>();
//   popup->setSearchString(text);
//   QSize size = popup->setSearchDataWithContactsArray(contacts, rooms);
//   popup->setParent(masterView);
//   popup->setGeometry(84, 70, size.width(), size.height());
//   popup->show();

#include <QColor>
#include <QSize>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

#include "base/orbviewcontroller.h"
#include "chat/chatrecordtablecellview.h"

class QAbstractButton;
class QEvent;
class QLabel;
class QMouseEvent;
class QPushButton;

#include <map>

#include "orb/modeldata.h"
#include "orb/store/records.h"

namespace orb {
struct GlobalSearchData;
}  // namespace orb

namespace orbui {

class CustomTableScrollView;

// The row of the popup's three tables: a contact (avatar, name, department)
// or a chat room / the entry row (avatar, name).
class HistorySearchTableCellView : public QWidget {
  Q_OBJECT

 public:
  explicit HistorySearchTableCellView(QWidget* parent = nullptr);
  void showContact(bool contact);

  QLabel* searchImageView = nullptr;
  QWidget* contactInfoView = nullptr;
  QLabel* contactName = nullptr;
  QLabel* departmentName = nullptr;
  QWidget* chatroomInfoView = nullptr;
  QLabel* chatroomNameLabel = nullptr;
  // The avatar's image name (empty: an image from data, or none).
  QString imageName;
  // Back to an empty row.
  void clear();

 protected:
  void resizeEvent(QResizeEvent* event) override;
};

class HistorySearchViewController : public OrbMacViewController, public RecordTableSource {
  Q_OBJECT

 public:
  using Items = std::vector<std::shared_ptr<orb::GlobalSearchData>>;
  static constexpr int kContactsTableTag = 101;
  static constexpr int kChatroomsTableTag = 102;
  static constexpr int kShowMoreTableTag = 103;
  static constexpr int kContactShowMoreTag = 201;
  static constexpr int kChatroomShowMoreTag = 202;

  explicit HistorySearchViewController(QWidget* parent = nullptr);
  ~HistorySearchViewController() override;

  // ---- called by the conversation list, in this order after each search
  void setSearchString(const QString& text);
  // Stores both lists; the size the grouped view needs (laid out again at
  // once when the popup is already in a view).
  QSize setSearchDataWithContactsArray(Items contacts, Items chatrooms);
  // Closes the popup (results emptied, monitor removed, view taken out, the
  // list's mouse-up handling given back).
  void clearViewController() override;

  // ---- own operations
  void updateHistorySearchView();
  void showMoreButtonClicked(QAbstractButton* sender);
  void packupButtonClicked();
  void leftMouseMonitor(bool install);
  bool hasLeftMouseMonitor() const { return leftMouseMonitor_ != nullptr; }
  // The number of rows chosen so far (a chat opened, the manager opened).
  uint64_t activationCount() const { return activations_; }
  // The point in the controller view's coordinates: the table's row there.
  bool tableViewShouldSelectWithPoint(RecordTableView* table, const QPoint& point);
  void setTableCellViewState(RecordTableView* table, bool selected, int row);
  void mouseMovedInView(const QPoint& point);
  void mouseExitedView();

  // ---- table source
  int numberOfRowsInTableView(RecordTableView* table) override;
  QWidget* tableViewViewForRow(RecordTableView* table, int row) override;
  int tableViewHeightOfRow(RecordTableView* table, int row) override { return 56; }
  bool tableViewShouldSelectRow(RecordTableView* table, int row) override;
  QString tableViewAccessibleTextOfRow(RecordTableView* table, int row) override;

  void freshUIByLanguage() override;

  // ---- state
  QString searchString;
  Items searchContactsArray;
  Items searchChatroomsArray;
  uint64_t showMoreTag = 0;
  uint64_t selectTableTag = 0;
  int64_t selectTableCellRow = -1;

  // ---- outlets
  QWidget* searchResultView = nullptr;
  QLabel* contactTitleLabel = nullptr;
  QPushButton* contactShowMoreButton = nullptr;
  CustomTableScrollView* contactsScrollView = nullptr;
  RecordTableView* contactsTableView = nullptr;
  int contactsTableViewHeightConstraint = 0;
  QLabel* chatroomTitleLabel = nullptr;
  QPushButton* chatroomShowMoreButton = nullptr;
  CustomTableScrollView* chatroomsScrollView = nullptr;
  RecordTableView* chatroomsTableView = nullptr;
  int chatroomsTableViewTopConstraint = 0;
  int chatroomsTableViewHeightConstraint = 0;
  QWidget* showMoreView = nullptr;
  QLabel* showMoreTitleLabel = nullptr;
  QPushButton* packupButton = nullptr;
  QWidget* showMoreScrollView = nullptr;
  RecordTableView* showMoreTableView = nullptr;

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void showEvent(QShowEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class LeftMouseMonitor;
  friend class LeftMouseMonitor;
  // The monitor's decision for one event (true: swallowed).
  bool handleMonitoredEvent(QObject* target, QEvent* event);
  RecordTableView* tableUnderPoint(const QPoint& point) const;
  RecordTableView* tableWithTag(uint64_t tag) const;
  void placePopup(int height);
  void activateContact(const orb::OrganizationUserData& user);
  void activateChatroom(const orb::ChatroomData& room);
  void openHistoryManage();
  void layoutParts();
  void forgetHover();
  bool showsContacts(RecordTableView* table) const;
  // The second line of a contact row: defaultField, else the department's
  // name (looked up in the background; empty meanwhile).
  QString departmentNameOf(const orb::OrganizationUserData& user);
  std::map<QString, QString> departmentNames_;
  bool acted_ = false;
  uint64_t activations_ = 0;

  LeftMouseMonitor* leftMouseMonitor_ = nullptr;
  HistorySearchTableCellView* cell_ = nullptr;
};

}  // namespace orbui
