#pragma once
// ChatroomMembersViewController: the members panel of a group chat (150
// wide, in the chat view's right-hand area): the title "群组成员 (n)" and
// one row per member (portrait, name, the owner tag). Resting on a row for
// a second opens the member card (ChatroomMemberInfoViewController) beside
// it; a double-click opens a one-to-one chat; the context menu sends a
// message, shows the card or, for the owner of an ordinary room, removes
// the member.
//
// The panel owns the application's one ChatroomInfoModel. Its block holds
// the panel through a QPointer and hops to the main queue, where the panel
// takes a snapshot of the member list (a copy made under the model's lock)
// and shows it. Menu actions and the removal confirmation act on the JID
// taken when the menu opened.

#include <QPointer>
#include <QRect>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/orbviewcontroller.h"
#include "base/uitimer.h"
#include "orb/chat/chatlookups.h"

class QLabel;
class QListView;
class QMenu;
class QModelIndex;
class QPoint;

namespace orb {
class ChatroomInfoModel;
struct ChatroomData;
class MemberDetailData;
}  // namespace orb

namespace orbui {

struct ChatListMouse;

class ChatroomMembersTableModel;

class ChatroomMembersViewController : public OrbMacViewController {
  Q_OBJECT

 public:
  static constexpr int kWidth = 150;
  static constexpr int kRowHeight = 32;
  static constexpr int kMenuMinimumWidth = 124;
  static constexpr int kPopupWidth = 250;
  static constexpr int kPopupHeight = 324;
  static constexpr int kHoverDelayMs = 1000;

  explicit ChatroomMembersViewController(QWidget* parent = nullptr);
  ~ChatroomMembersViewController() override;

  // ---- what the other screens call
  // The application's members model (made with the panel, never replaced).
  std::shared_ptr<orb::ChatroomInfoModel> chatroomInfoModel() const;
  void initWithChatroom(std::shared_ptr<const orb::ChatroomData> room, orb::ChatMembers members);
  void initChatroomMemberView();
  // Opens or moves the member card for the row.
  void showMemberInfoViewWithTableRow(int64_t row);
  void setModelCallback() override;
  void freshUIByLanguage() override;
  void clearViewController() override;

  // ---- the table
  int numberOfRowsInTableView() const;
  bool tableViewShouldSelectRow(int row);
  // The rows the panel shows (the last snapshot).
  const std::vector<std::shared_ptr<orb::MemberDetailData>>& membersSnapshot() const { return members_; }
  // Takes a fresh snapshot of the model's list and reloads the table.
  void reloadMembersTable();

  // ---- mouse (table viewport coordinates)
  void mouseMoved(const QPoint& viewportPos);
  void mouseExited();
  void rightMouseDown(const QPoint& viewportPos, bool popUp = true);
  QMenu* lastContextMenu() const { return contextMenu_; }

  // ---- actions
  void memberDoubleClicked(const QModelIndex& index);
  void sendMessage();
  void checkPersonalInformation();
  void deleteMember();

  // ---- outlets and state
  QWidget* memberTitleView = nullptr;
  QLabel* memberTitleLabel = nullptr;
  QListView* memberTableView = nullptr;
  int64_t selectRow = 999;
  int64_t mouseHoverRow = -1;
  bool isShowMemberInfoTimerPending() const { return showMemberInfoTimer_.isActive(); }
  // The member the last context menu was opened on.
  QString selectMemberJid() const { return selectMemberJid_; }
  // The popup's frame that the last placement computed (screen coordinates,
  // y downwards).
  QRect lastPopupFrame() const { return lastPopupFrame_; }

 protected:
  void loadView() override;
  void viewDidLoad() override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // What the rows do with the mouse, and with the keys.
  ChatListMouse rowsMouse();

 private:
  friend class ChatroomMembersTableModel;
  std::shared_ptr<orb::MemberDetailData> memberAtRow(int64_t row) const;
  int64_t rowOfJid(const QString& jid) const;
  bool popupIsShown() const;
  void openP2pChatWithRow(int64_t row);
  void cancelShowMemberInfoTimer();

  std::shared_ptr<orb::ChatroomInfoModel> chatroomInfoModel_;
  std::shared_ptr<const orb::ChatroomData> room_;
  std::vector<std::shared_ptr<orb::MemberDetailData>> members_;
  ChatroomMembersTableModel* tableModel_ = nullptr;
  QPointer<QMenu> contextMenu_;
  QString selectMemberJid_;
  UiTimer showMemberInfoTimer_;
  QRect lastPopupFrame_;
};

}  // namespace orbui
