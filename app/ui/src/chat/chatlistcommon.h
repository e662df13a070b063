#pragma once
// What the chat screens' lists share: the mouse on the rows of a list (the
// room list, the members panel), the search controls of the record screens
// (the record browser, the message manager).
//
//   if (watched == table->viewport()) {
//     if (handleChatListMouse(table, event, {...})) return true;
//   }
//   takeChatListKeys(table, {...});   // once, where the table is made

#include <functional>
#include <memory>

class QAbstractItemView;
class QEvent;
class QLabel;
class QModelIndex;
class QPainter;
class QPixmap;
class QPoint;
class QPushButton;
class QRect;
class QWidget;

namespace orb {
struct ContactData;
}  // namespace orb

namespace orbui {

class NDCustomTextField;

// ---- the rows' mouse

// What a list does with the mouse on its rows; `moved` may be empty.
struct ChatListMouse {
  std::function<void(const QPoint&)> moved;
  std::function<void(const QPoint&)> rightDown;
  std::function<void(int)> selectRow;
  std::function<void(const QModelIndex&)> doubleClicked;
};

// An event of the list's viewport: a move is told; a right press opens the
// menu; a left press selects the row under it (none: nothing); a left double
// click opens the row under it; the context-menu event is eaten. True when
// the event was taken.
bool handleChatListMouse(QAbstractItemView* table, QEvent* event, const ChatListMouse& on);

// The same list by the keyboard: Tab reaches it, the arrows move its row,
// Return on the row is a double click there (it selects the row and opens
// it), the menu key is a right press on it. Set once, after the mouse's.
void takeChatListKeys(QAbstractItemView* table, const ChatListMouse& on);

// ---- portraits

// The portrait scaled to side x side, its corners rounded by radius (half
// the side: a circle); a null one stays null.
QPixmap roundedPortraitPixmap(const QPixmap& source, int side, double radius);
// A portrait view of a list's row: a label that draws its picture through
// roundedPortraitPixmap(picture, side, radius) (a null one: nothing).
QLabel* newRoundedPortraitLabel(QWidget* parent, int side, double radius);
// Draws the portrait into rect, clipped to a circle (a null one: nothing).
void drawCircularPortrait(QPainter* painter, const QRect& rect, const QPixmap& portrait);

// ---- opening a one-to-one chat

// Shows the chat screen with the contact's chat and puts the conversation
// first in the history list.
void openP2pChatWithContact(const std::shared_ptr<const orb::ContactData>& contact);

// ---- the record screens' search

// The search field ("搜索"), its clear button ("×", hidden) and the "无搜索结果"
// label (hidden) of a record screen, children of page.
struct RecordSearchControls {
  NDCustomTextField* searchTextField = nullptr;
  QPushButton* clearSearchButton = nullptr;
  QLabel* noSearchResultLabel = nullptr;
};
RecordSearchControls makeRecordSearchControls(QWidget* page);

}  // namespace orbui
