#pragma once
// ChatroomsViewController: the contacts tab's list of the user's chat rooms
// (groups). Row 0 is the fixed "创建群组" row that opens the contact picker;
// every further row is one room of the model's list, in the model's order.
// A click selects a room for the contact-details pane, a double-click opens
// its chat, the context menu renames or dissolves an owned room or leaves
// somebody else's.
//
// The controller owns the application's one ChatroomsModel: every other
// screen reaches it through chatroomsModel(). The model's blocks hold the
// controller through a QPointer and hop to the main queue; the list shows
// the snapshot the last block brought (a copy of the model's array), never
// the live array.
//
// Menu actions, confirmations and the rename commit act on the room id taken
// when the menu opened, never on a row index that may have moved since.

#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/ndcustomtextfield.h"
#include "base/orbviewcontroller.h"
#include "orb/chat/chatlookups.h"

class QEvent;
class QListView;
class QMenu;
class QModelIndex;
class QMouseEvent;
class QPoint;

namespace orb {
class ChatroomsModel;
struct ChatroomData;
}  // namespace orb

namespace orbui {

struct ChatListMouse;

class ChatroomsTableCellView;
class ChatroomsTableModel;
class NDBanTableScrollView;
class NDBaseScrollViewDelegate;

class ChatroomsViewController : public OrbMacViewController {
  Q_OBJECT

 public:
  static constexpr int kRowHeight = 32;
  static constexpr int kMenuMinimumWidth = 124;
  static constexpr int kNameMaxLength = 42;
  static constexpr int kPickerWidth = 652;
  static constexpr int kPickerHeight = 526;

  explicit ChatroomsViewController(QWidget* parent = nullptr);
  ~ChatroomsViewController() override;

  // ---- what the other screens call
  // The application's room model (made with the controller, never replaced).
  std::shared_ptr<orb::ChatroomsModel> chatroomsModel() const;
  // Installs the model's blocks anew (also after each login).
  void setModelCallback() override;
  void freshUIByLanguage() override;
  void clearViewController() override;
  // The contacts tab makes itself the delegate of the list's scroll view.
  void initWithBaseScrollViewDelegate(NDBaseScrollViewDelegate* delegate);
  void refreshChatroomList();
  uint64_t selectChatroomMemberCountByRoomId(const std::string& roomId) const;
  // The display name of a member for a prompt line: the organization user's
  // name (or number), else the JID. The store is read off the main thread;
  // done(name) runs on the main queue, after the chat view was told about
  // the member.
  void chatroomPromptMessageWithMembersJid(const QString& memberJid, std::function<void(QString)> done);

  // ---- the table
  int numberOfRowsInTableView() const;
  bool tableViewShouldSelectRow(int row);
  // The rooms the list shows (the last snapshot).
  const std::vector<std::shared_ptr<const orb::ChatroomData>>& chatroomsSnapshot() const { return rooms_; }
  // Takes a fresh snapshot of the model's list and reloads the table.
  void reloadChatroomsTable();
  // The context menu for the row under the point (in the table's viewport);
  // nothing for the create row or the empty area. Tests read the menu built
  // (also when not popped up).
  void rightMouseDown(const QPoint& viewportPos, bool popUp = true);
  QMenu* lastContextMenu() const { return contextMenu_; }

  // ---- actions (the menu's and the table's)
  void chatroomsTableDoubleClicked(const QModelIndex& index);
  void modifyChatroomName();
  void destroyChatroom();
  void quitChatroom();
  // The name label being edited changed its text (the name rules).
  void controlTextDidChange(NDCustomTextField* label);
  // Ends an in-place rename (Return, keypad Enter, a click elsewhere).
  void commitModifyChatroomName();
  bool isModifyingChatroomName() const { return editingLabel_ != nullptr; }
  NDCustomTextField* editingNameLabel() const { return editingLabel_; }

  // ---- outlets and state
  QListView* chatroomsTableView = nullptr;
  NDBanTableScrollView* chatroomTableScrollView = nullptr;
  QString selectedChatroomId;
  int64_t leftSelectRow = 999;
  int64_t rightSelectRow = 999;
  // The room the last context menu was opened on.
  QString rightSelectRoomId() const { return rightSelectRoomId_; }

 protected:
  void loadView() override;
  void viewDidLoad() override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // What the rows do with the mouse, and with the keys.
  ChatListMouse rowsMouse();

 private:
  friend class ChatroomsTableModel;
  std::shared_ptr<const orb::ChatroomData> roomAtRow(int64_t row) const;
  std::shared_ptr<const orb::ChatroomData> roomById(const QString& roomId) const;
  int64_t rowOfRoomId(const QString& roomId) const;
  void openChatroom(std::shared_ptr<const orb::ChatroomData> room, const orb::ChatMembers* members);
  void confirmRoomAction(bool dissolve);
  void updateRowBackgrounds();
  void removeModifyMonitor();
  ChatroomsTableCellView* cellAtRow(int64_t row) const;

  // ---- the model's blocks (on the main queue)
  void chatroomsUpdated();
  void chatroomInfoChanged(const QString& roomId, bool removed);
  void chatroomHintString(const QString& roomId, const QString& memberJid, bool joined, bool quit, bool isNew);
  void chatroomNotCreator(std::shared_ptr<const orb::ChatroomData> room, bool dissolved, int32_t type, bool isNew);
  void chatroomAddMemberFail(const QString& jid);

  std::shared_ptr<orb::ChatroomsModel> chatroomsModel_;
  std::vector<std::shared_ptr<const orb::ChatroomData>> rooms_;
  ChatroomsTableModel* tableModel_ = nullptr;
  QPointer<QMenu> contextMenu_;
  QString rightSelectRoomId_;
  // The in-place rename: the label, the room it renames, the event filter
  // on qApp (the monitor).
  QPointer<NDCustomTextField> editingLabel_;
  QString editingRoomId_;
  bool modifyChatroomNameMonitor_ = false;
};

}  // namespace orbui
