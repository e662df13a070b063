#pragma once
// What the chat screens' lists share: the mouse on the rows of a list (the
// room list, the members panel), the search controls of the record screens
// (the record browser, the message manager).
//
//   if (watched == table->viewport()) {
//     if (handleChatListMouse(table, event, {...})) return true;
//   }

#include <functional>

class QAbstractItemView;
class QEvent;
class QLabel;
class QModelIndex;
class QPoint;
class QPushButton;
class QWidget;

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
