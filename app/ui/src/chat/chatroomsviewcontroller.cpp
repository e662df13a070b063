/*
 * Runs the room list: it shows the model's rooms, opens their chats, and renames, dissolves or
 * leaves them. reloadChatroomsTable copies the model's rooms into rooms_ and builds a cell for
 * each row, so a row number holds just until the next reload, and room ids carry the selection,
 * the menu and a running rename across it. User actions find their room again by id and go to the
 * model. Its answers come back through the blocks set in setModelCallback, which move to the main
 * queue before they touch the page.
 */
#include "chat/chatroomsviewcontroller.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPalette>
#include <QPixmap>
#include <QScreen>
#include <QVBoxLayout>

#include "base/ndalertviewcontroller.h"
#include "base/ndcontrols.h"
#include "base/ndshowmessagewindowcontroller.h"
#include "chat/chatimages.h"
#include "chat/chatlistcommon.h"
#include "chat/chatroommembersviewcontroller.h"
#include "chat/chatroomstablecellview.h"
#include "chat/chatui.h"
#include "chat/chatviewcontroller.h"
#include "chat/historyviewcontroller.h"
#include "chat/selectcontactentry.h"
#include "contacts/contactinfoviewcontroller.h"
#include "contacts/organizationviewcontroller.h"
#include "master/masterstandins.h"
#include "master/masterviewcontroller.h"
#include "meeting/meetingviewcontroller.h"
#include "mtc/platform/dispatch.h"
#include "orb/chat/chatmodel.h"
#include "orb/chat/chatroominfomodel.h"
#include "orb/chat/chatroomsmodel.h"
#include "orb/chat/historymodel.h"
#include "orb/orbmodel.h"
#include "orb/store/orgstore.h"
#include "orb/store/storehub.h"
#include "orb/verifyutil.h"

namespace orbui {

namespace chatroomslist_local {

// The one unit of a name being typed that the name pattern allows on its
// own (a lone surrogate never does).
bool isChatroomNameUnit(QChar unit) {
  // Half of a surrogate pair has no UTF-8 form of its own, so it is refused before the conversion.
  if (unit.isSurrogate()) return false;
  return orb::NDVerifyUtil::isMeetingNameString(QString(unit).toStdString());
}

// The typed text before the caret without what a room name may not hold.
QString filterChatroomNameText(const QString& typed) {
  QString text = typed;
  if (orb::NDVerifyUtil::stringContainsEmoji(text.toStdString())) {
    text = QString::fromStdString(orb::NDVerifyUtil::filterEmoji(text.toStdString()));
  }
  // A text that passes as a whole is kept as it is; the slower unit-by-unit pass runs just for one
  // that fails.
  if (!orb::NDVerifyUtil::isMeetingNameString(text.toStdString())) {
    QString kept;
    // The pass starts again from the typed text, not from the emoji-free copy. A character stored
    // as a surrogate pair loses both units here, so it can't come back in.
    for (QChar unit : typed) {
      if (isChatroomNameUnit(unit)) kept.append(unit);
    }
    text = kept;
  }
  return text;
}

// A missing text becomes an empty one, so the comparisons below treat the two alike.
QString roomsText(const orb::OptText& text) { return QString::fromStdString(text.value_or(std::string())); }

MasterViewController* masterPage() { return OrbViewController::registeredInstance<MasterViewController>(); }

ContactInfoViewController* contactInfoPane() { return OrbViewController::shareInstance<ContactInfoViewController>(); }

}  // namespace chatroomslist_local

using chatroomslist_local::roomsText;

ChatroomsViewController::ChatroomsViewController(QWidget* parent) : OrbMacViewController(parent) {
  setObjectName(QStringLiteral("ChatroomsViewController"));
  // The partners are wired in viewDidLoad: this page is registered by then,
  // so a partner that asks for it back finds this one.
  chatroomsModel_ = orb::ChatroomsModel::create();
}

// The page may go while a rename runs, so the filter on the application is taken off here too.
ChatroomsViewController::~ChatroomsViewController() { removeModifyMonitor(); }

std::shared_ptr<orb::ChatroomsModel> ChatroomsViewController::chatroomsModel() const { return chatroomsModel_; }

// ---- the view

void ChatroomsViewController::loadView() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  chatroomTableScrollView = named(new NDBanTableScrollView(this), "chatroomTableScrollView");
  chatroomTableScrollView->setWidgetResizable(true);
  chatroomTableScrollView->setFrameShape(QFrame::NoFrame);
  chatroomTableScrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  chatroomsTableView = named(new QListView(), "chatroomsTableView");
  chatroomsTableView->setFrameShape(QFrame::NoFrame);
  // The view may measure one row and use that height for all; this holds because the model gives
  // each row the same size hint.
  chatroomsTableView->setUniformItemSizes(true);
  // Qt's own selection is off. The selected row is leftSelectRow, shown through the cells'
  // background colours.
  chatroomsTableView->setSelectionMode(QAbstractItemView::NoSelection);
  chatroomsTableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  chatroomsTableView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  chatroomsTableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Tab reaches it (a click leaves the keyboard in the search; typing never selects a row).
  takeChatListKeys(chatroomsTableView, rowsMouse());
  QPalette palette = chatroomsTableView->palette();
  palette.setColor(QPalette::Base, chatcolors::listBackground());
  chatroomsTableView->setPalette(palette);
  // The model reads rooms_ through this page, so at this point it reports one row, the create row.
  tableModel_ = new ChatroomsTableModel(this);
  chatroomsTableView->setModel(tableModel_);
  // A list view gets its mouse events on the viewport, so the filter sits there and not on the
  // list itself.
  chatroomsTableView->viewport()->installEventFilter(this);
  chatroomTableScrollView->setWidget(chatroomsTableView);
  layout->addWidget(chatroomTableScrollView);
}

void ChatroomsViewController::viewDidLoad() {
  OrbMacViewController::viewDidLoad();
  leftSelectRow = kNoRow;
  rightSelectRow = kNoRow;
  // The model gets its history and room info partners before the first reload, which already reads
  // its rooms.
  chatroomsModel_->initWithHistoryModel(shareInstance<HistoryViewController>()->historyModel(),
                                        shareInstance<ChatroomMembersViewController>()->chatroomInfoModel());
  reloadChatroomsTable();
}

void ChatroomsViewController::freshUIByLanguage() {
  if (tableModel_ != nullptr) reloadChatroomsTable();
}

void ChatroomsViewController::clearViewController() {
  // A running rename is finished, not dropped, so a changed name still goes to the model. It has
  // to come before the reload below, which would otherwise carry the edit over to a new cell.
  if (isModifyingChatroomName()) commitModifyChatroomName();
  removeModifyMonitor();
  leftSelectRow = kNoRow;
  rightSelectRow = kNoRow;
  rightSelectRoomId_.clear();
  reloadChatroomsTable();
}

void ChatroomsViewController::initWithBaseScrollViewDelegate(NDBaseScrollViewDelegate* delegate) {
  // The scroll view exists once loadView has run, and a delegate may be handed over before the
  // page was ever shown.
  loadViewIfNeeded();
  chatroomTableScrollView->setDelegate(delegate);
}

void ChatroomsViewController::refreshChatroomList() { chatroomsModel_->refreshChatroomList(); }

uint64_t ChatroomsViewController::selectChatroomMemberCountByRoomId(const std::string& roomId) const {
  return chatroomsModel_->selectChatroomMemberCountByRoomId(roomId);
}

// ---- the table

int ChatroomsViewController::numberOfRowsInTableView() const { return static_cast<int>(rooms_.size()) + 1; }

std::shared_ptr<const orb::ChatroomData> ChatroomsViewController::roomAtRow(int64_t row) const {
  // Row 0 is the create row, so with 3 rooms the rows 1 to 3 give rooms_[0] to rooms_[2]. Row 0,
  // -1 or 4 gives null, which callers use as their test for "no room here".
  if (row < 1 || static_cast<uint64_t>(row - 1) >= rooms_.size()) return nullptr;
  return rooms_[static_cast<size_t>(row - 1)];
}

int64_t ChatroomsViewController::rowOfRoomId(const QString& roomId) const {
  // Without this, an empty id would match a room that has no id, since a missing id is compared as
  // an empty string below.
  if (roomId.isEmpty()) return -1;
  const std::string id = roomId.toStdString();
  for (size_t i = 0; i < rooms_.size(); ++i) {
    if (rooms_[i] && rooms_[i]->roomId.value_or(std::string()) == id) return static_cast<int64_t>(i) + 1;
  }
  return -1;
}

std::shared_ptr<const orb::ChatroomData> ChatroomsViewController::roomById(const QString& roomId) const {
  // An unknown id becomes row -1, which roomAtRow turns into null.
  return roomAtRow(rowOfRoomId(roomId));
}

ChatroomsTableCellView* ChatroomsViewController::cellAtRow(int64_t row) const {
  if (chatroomsTableView == nullptr || row < 0 || row >= numberOfRowsInTableView()) return nullptr;
  // The result is null for a row whose cell has not been set yet, as happens between the model's
  // reset and setIndexWidget.
  return qobject_cast<ChatroomsTableCellView*>(chatroomsTableView->indexWidget(tableModel_->index(int(row))));
}

void ChatroomsViewController::reloadChatroomsTable() {
  // There is nothing to fill before loadView has made the model.
  if (tableModel_ == nullptr) return;
  // An edit that is running moves to the room's new row (or ends when the
  // room is gone).
  const bool wasEditing = isModifyingChatroomName();
  const QString editedText = wasEditing ? editingLabel_->text() : QString();
  const int editedCursor = wasEditing ? editingLabel_->cursorPosition() : 0;
  const bool editHadFocus = wasEditing && editingLabel_->hasFocus();
  // The reset below discards the old cells and this label with them, so the pointer is cleared
  // first. editingRoomId_ stays: it is the key by which the edit finds its new row.
  editingLabel_ = nullptr;

  // The new snapshot has to be in place before the model's reset, because the row count is read
  // from rooms_.
  rooms_ = chatroomsModel_->chatroomsArray();
  tableModel_->reload();
  const int rows = numberOfRowsInTableView();
  for (int row = 0; row < rows; ++row) {
    // The cell has no parent here; setIndexWidget hands it to the view, which deletes it at the
    // next reset.
    auto* cell = new ChatroomsTableCellView();
    NDCustomTextField* label = cell->chatroomNameLabel;
    // textEdited fires for the user's typing and not for setText, so filling or restoring a label
    // does not run the name filter.
    connect(label, &QLineEdit::textEdited, this, [this, label] { controlTextDidChange(label); });
    QPalette palette = label->palette();
    if (row == 0) {
      label->setText(QStringLiteral("创建群组"));
      cell->chatroomImageView->setPixmap(chatImage(QStringLiteral("创建群组")));
      palette.setColor(QPalette::Text, chatcolors::accentBlue());
    } else {
      palette.setColor(QPalette::Text, chatcolors::bodyText());
      if (const auto room = roomAtRow(row)) {
        label->setText(roomsText(room->chatName));
        cell->chatroomImageView->setPixmap(chatImage(QStringLiteral("讨论组头像20")));
        // The selection follows the room's id, not its old position: when a room is added above a
        // selected row 2, the same room is found again at row 3.
        if (!selectedChatroomId.isEmpty() && roomsText(room->roomId) == selectedChatroomId) leftSelectRow = row;
      }
    }
    label->setPalette(palette);
    // A line edit scrolls to its cursor, so position 0 makes a long name show its beginning.
    label->setCursorPosition(0);
    chatroomsTableView->setIndexWidget(tableModel_->index(row), cell);
  }
  // The cells are found through the view's index widgets, so the colours come after the loop has
  // set them.
  updateRowBackgrounds();

  if (wasEditing) {
    const int64_t row = rowOfRoomId(editingRoomId_);
    ChatroomsTableCellView* cell = cellAtRow(row);
    // The room has left the list: the filter goes, the typed text is dropped and nothing is sent
    // to the model.
    if (cell == nullptr) {
      removeModifyMonitor();
      editingRoomId_.clear();
    } else {
      editingLabel_ = cell->chatroomNameLabel;
      // The unsent text replaces the stored name just put into the new cell. setText moves the
      // cursor to the end, so the saved position is set after it.
      editingLabel_->setText(editedText);
      editingLabel_->setReadOnly(false);
      editingLabel_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
      editingLabel_->setCursorPosition(editedCursor);
      // The focus is taken back just when the old label had it, so a reload does not pull the
      // keyboard away from another field.
      if (editHadFocus) editingLabel_->setFocus(Qt::OtherFocusReason);
    }
  }
}

void ChatroomsViewController::updateRowBackgrounds() {
  const int rows = numberOfRowsInTableView();
  for (int row = 0; row < rows; ++row) {
    if (ChatroomsTableCellView* cell = cellAtRow(row)) {
      // Every row is given a colour, which also clears a mark left on a former row; a cell whose
      // colour stays the same skips its repaint.
      cell->setBackgroundColor(row == leftSelectRow ? chatcolors::selectedRow() : chatcolors::listBackground());
    }
  }
}

bool ChatroomsViewController::tableViewShouldSelectRow(int row) {
  if (row == 0) {
    // The create row: the picker opens; no row stays selected.
    if (orb::OrbModel::getIsInMeeting()) {
      // During a meeting its invite view is removed before the picker opens.
      if (MeetingViewController* meeting = registeredInstance<MeetingViewController>()) {
        meeting->removeInviteMemberView();
      }
    }
    const QString name = QString::fromStdString(chatroomsModel_->getNewChatChatroomName());
    // The origin goes into the log line below. It centres the picker on the primary screen, or
    // around 0,0 when there is no screen.
    QPoint origin(-kPickerWidth / 2, -kPickerHeight / 2);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
      const QRect frame = screen->geometry();
      origin = QPoint((frame.width() - kPickerWidth) / 2, (frame.height() - kPickerHeight) / 2);
    }
    chatLog(QStringLiteral("%1 initSelectContactViewWithType:0 withNewChatroomName:%2 at %3,%4")
                .arg(className(), name)
                .arg(origin.x())
                .arg(origin.y()));
    showSelectContactForChatroom(0, nullptr, {});
    if (leftSelectRow != kNoRow && leftSelectRow < numberOfRowsInTableView()) {
      if (ChatroomsTableCellView* cell = cellAtRow(leftSelectRow)) {
        cell->setBackgroundColor(chatcolors::listBackground());
      }
      leftSelectRow = kNoRow;
    }
    chatroomslist_local::contactInfoPane()->displayContactInfoIdleView();
    // The create row acts like a button: the contact pane goes idle and the row itself takes no
    // selection.
    return false;
  }
  if (const auto room = roomAtRow(row)) {
    chatroomslist_local::contactInfoPane()->initContactInfoViewWithChatroomData(room, false);
    // The old row loses its mark while leftSelectRow still names it. A second click on the same
    // row clears the colour and sets it again below.
    if (leftSelectRow != kNoRow && leftSelectRow < numberOfRowsInTableView()) {
      if (ChatroomsTableCellView* cell = cellAtRow(leftSelectRow)) {
        cell->setBackgroundColor(chatcolors::listBackground());
      }
    }
    leftSelectRow = row;
    // The id is kept beside the row number so that a reload can find the room after it has moved.
    selectedChatroomId = roomsText(room->roomId);
    if (ChatroomsTableCellView* cell = cellAtRow(row)) cell->setBackgroundColor(chatcolors::selectedRow());
  }
  // A row without a room also ends here, with the selection and the pane unchanged.
  return true;
}

// ---- opening a room's chat

void ChatroomsViewController::chatroomsTableDoubleClicked(const QModelIndex& index) {
  chatLog(QStringLiteral("chatroomsTableDoubleClicked"));
  const int row = index.isValid() ? index.row() : -1;
  const auto room = roomAtRow(row);
  // A double click on the create row or on the empty space below the rows opens nothing.
  if (row <= 0 || !room) return;
  openChatroom(room, nullptr);
}

void ChatroomsViewController::openChatroom(std::shared_ptr<const orb::ChatroomData> room,
                                           const orb::ChatMembers* members) {
  if (!room) return;
  if (MasterViewController* master = chatroomslist_local::masterPage()) master->showChatView();
  // Members handed in come with a newly made room; a double click passes null, and the model is
  // asked for them. They are copied, so the caller's list need not outlive this call.
  const orb::ChatMembers roomMembers =
      members != nullptr ? *members : chatroomsModel_->selectMembersByChatroomId(room->roomId.value_or(""));
  shareInstance<ChatViewController>()->initMultiChat(room, roomMembers, true);
  // Opening a room also enters it in the history, keyed by the room's id as the peer and shown
  // under its name.
  orb::HistoryData history;
  history.strType = std::string("IsPersistent");
  history.strPeerString = room->roomId;
  history.strName = room->chatName;
  shareInstance<HistoryViewController>()->updateHistoryWhenSendMessage(std::move(history));
}

// ---- the context menu

void ChatroomsViewController::rightMouseDown(const QPoint& viewportPos, bool popUp) {
  if (chatroomsTableView == nullptr) return;
  const QModelIndex index = chatroomsTableView->indexAt(viewportPos);
  const int row = index.isValid() ? index.row() : -1;
  const auto room = roomAtRow(row);
  // Just rows that hold a room get a menu; the create row and empty space keep the earlier right
  // selection.
  if (row < 1 || !room) return;
  rightSelectRow = row;
  rightSelectRoomId_ = roomsText(room->roomId);

  if (contextMenu_) {
    // The old menu lives until the event loop deletes it. Its actions lose their names at once, so
    // a search by name finds those of the new menu.
    for (QAction* action : contextMenu_->actions()) action->setObjectName(QString());
    contextMenu_->hide();
    contextMenu_->deleteLater();
  }
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("chatroomsContextMenu"));
  menu->setMinimumWidth(kMenuMinimumWidth);
  // Each action keeps its own copy of the id, because rightSelectRoomId_ may change before the
  // action is triggered.
  const QString roomId = rightSelectRoomId_;
  auto add = [this, menu, roomId](const QString& text, const char* name, void (ChatroomsViewController::*fn)()) {
    QAction* action = menu->addAction(text);
    action->setObjectName(QString::fromLatin1(name));
    connect(action, &QAction::triggered, this, [this, roomId, fn] {
      // The action is for the room the menu was opened on.
      rightSelectRoomId_ = roomId;
      (this->*fn)();
    });
  };
  // The creator may rename or dissolve the room; any other member may just leave it.
  if (room->isCreator) {
    add(QStringLiteral("群改名"), "modifyChatroomName", &ChatroomsViewController::modifyChatroomName);
    add(QStringLiteral("解散群组"), "destroyChatroom", &ChatroomsViewController::destroyChatroom);
  } else {
    add(QStringLiteral("退出群组"), "quitChatroom", &ChatroomsViewController::quitChatroom);
  }
  contextMenu_ = menu;
  // popup returns at once and the choice arrives later through triggered. With popUp false the
  // menu is built but not shown.
  if (popUp) menu->popup(chatroomsTableView->viewport()->mapToGlobal(viewportPos));
}

// ---- renaming in place

void ChatroomsViewController::modifyChatroomName() {
  chatLog(QStringLiteral("modifyChatroomName"));
  // The row is looked up by id again, since the list may have been reloaded while the menu was
  // open.
  const int64_t row = rowOfRoomId(rightSelectRoomId_);
  ChatroomsTableCellView* cell = cellAtRow(row);
  if (row < 1 || cell == nullptr) return;
  // An edit still running is committed first. The commit clears the editing fields and removes the
  // filter, so both are set up after it.
  if (isModifyingChatroomName()) commitModifyChatroomName();
  editingRoomId_ = rightSelectRoomId_;
  editingLabel_ = cell->chatroomNameLabel;
  editingLabel_->setReadOnly(false);
  // The label normally lets the mouse through to the row; during the edit it has to take clicks
  // itself, to place the cursor and select text.
  editingLabel_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
  editingLabel_->setFocus(Qt::OtherFocusReason);
  editingLabel_->setCursorPosition(editingLabel_->text().size());
  // The filter goes on the application, so a press in any of its widgets can end the edit. The
  // flag keeps it from being installed twice.
  if (!modifyChatroomNameMonitor_) {
    qApp->installEventFilter(this);
    modifyChatroomNameMonitor_ = true;
  }
}

void ChatroomsViewController::controlTextDidChange(NDCustomTextField* label) {
  if (label == nullptr) return;
  // The filter removes what a name may not hold, and kNameMaxLength limits its length.
  NDCustomTextField::verifyTextWithMaxLength(label, kNameMaxLength, &chatroomslist_local::filterChatroomNameText);
}

void ChatroomsViewController::commitModifyChatroomName() {
  // The label and the id are taken into locals and the editing state is cleared before anything
  // else. Hiding the label and showing the toast can cause further events, and a call made from
  // those finds no edit and returns below.
  QPointer<NDCustomTextField> label = editingLabel_;
  const QString roomId = editingRoomId_;
  editingLabel_ = nullptr;
  editingRoomId_.clear();
  removeModifyMonitor();
  if (!label) return;
  // The label stays hidden while its text and flags change, and is shown again at the end in its
  // resting state.
  label->hide();
  const QString text = label->text();
  // The room and the other names as the model holds them now.
  const auto room = chatroomsModel_->selectChatroomByRoomId(roomId.toStdString());
  if (!room) {
    // The room left the list meanwhile: nothing is sent, the old text comes back.
    if (const auto shown = roomById(roomId)) label->setText(roomsText(shown->chatName));
  } else {
    bool taken = false;
    for (const auto& other : chatroomsModel_->chatroomsArray()) {
      // The room itself is left out by its id, so keeping the old name does not count as taken.
      // The match is exact: with another room called "Team", "Team" is refused and "team" is not.
      if (other && other->roomId != room->roomId && roomsText(other->chatName) == text) taken = true;
    }
    if (taken) {
      auto* toast = OrbMacWindowController::shareInstance<NDShowMessageWindowController>();
      toast->centerOver(window());
      toast->showMessageWithString(QStringLiteral("该讨论组名称已存在，请重新输入"));
      label->setText(roomsText(room->chatName));
    } else if (!text.isEmpty() && text != roomsText(room->chatName)) {
      // The label keeps the typed text for now; the next reload shows the name the model then
      // holds.
      chatroomsModel_->modifyChatroomName(text.toStdString(), *room);
    } else {
      // An empty or unchanged name sends nothing, and the stored name comes back.
      label->setText(roomsText(room->chatName));
    }
  }
  // This restores the state the cell was built with, so presses reach the row again.
  label->setReadOnly(true);
  label->setAttribute(Qt::WA_TransparentForMouseEvents, true);
  label->setCursorPosition(0);
  label->show();
}

void ChatroomsViewController::removeModifyMonitor() {
  // The commit, a reload, clearing the page and the destructor all end here; the flag turns a
  // repeated call into nothing.
  if (!modifyChatroomNameMonitor_) return;
  modifyChatroomNameMonitor_ = false;
  // The application object may already be gone when the page is destroyed at exit.
  if (qApp != nullptr) qApp->removeEventFilter(this);
}

ChatListMouse ChatroomsViewController::rowsMouse() {
  // The same handlers serve the list's keys in loadView and the viewport's mouse in eventFilter,
  // so both ways act on a row alike. The first entry is left empty.
  return {{},
          [this](const QPoint& pos) { rightMouseDown(pos); },
          [this](int row) { tableViewShouldSelectRow(row); },
          [this](const QModelIndex& index) { chatroomsTableDoubleClicked(index); }};
}

bool ChatroomsViewController::eventFilter(QObject* watched, QEvent* event) {
  // Two filters meet in this method: the application's, which sees events for every object while a
  // rename runs, and the viewport's. Qt delivers input to the window object as well as to the
  // widget, and the test for widgets leaves the former out.
  if (modifyChatroomNameMonitor_ && watched->isWidgetType()) {
    // The rename monitor: it only looks; every event goes on unchanged.
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      // Both the main Return key and the keypad's Enter commit, whichever widget has the focus.
      if (key == Qt::Key_Return || key == Qt::Key_Enter) commitModifyChatroomName();
    } else if (event->type() == QEvent::MouseButtonPress &&
               static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      const QPoint global = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
      // The press may belong to any widget, so its global position is mapped into the label. A
      // press inside leaves the edit running; with no label left, the commit just clears the state
      // and removes the filter.
      if (!editingLabel_ || !editingLabel_->rect().contains(editingLabel_->mapFromGlobal(global))) {
        commitModifyChatroomName();
      }
    }
  }
  if (chatroomsTableView != nullptr && watched == chatroomsTableView->viewport()) {
    // This runs after the rename check, so a press on another row commits the name before the
    // row's own handler acts.
    if (handleChatListMouse(chatroomsTableView, event, rowsMouse())) return true;
  }
  return OrbMacViewController::eventFilter(watched, event);
}

// ---- dissolving and leaving

void ChatroomsViewController::destroyChatroom() {
  chatLog(QStringLiteral("destroyChatroom"));
  confirmRoomAction(true);
}

void ChatroomsViewController::quitChatroom() {
  chatLog(QStringLiteral("quitChatroom"));
  confirmRoomAction(false);
}

void ChatroomsViewController::confirmRoomAction(bool dissolve) {
  const QString roomId = rightSelectRoomId_;
  // The room has to be in the shown list when the question is asked; it is looked up once more
  // when the answer comes.
  if (!roomById(roomId)) return;
  auto* alert = shareInstance<NDAlertViewController>();
  QWidget* host = chatroomslist_local::masterPage();
  if (host == nullptr) host = window();
  alert->showInView(host, true);
  // The alert may be answered after this page has gone, so the handler holds a guarded pointer and
  // the id, not the page or the room.
  QPointer<ChatroomsViewController> self(this);
  alert->initWithAlertTitleString(dissolve ? QStringLiteral("解散群组后，所有的群组成员都将被移出群组")
                                           : QStringLiteral("退出群组后，您将不再接收此群组消息"),
                                  QStringLiteral("确定"), QStringLiteral("取消"), [self, roomId, dissolve] {
                                    if (!self) return;
                                    // The room the menu was opened on, as the model holds it now.
                                    const auto room =
                                        self->chatroomsModel_->selectChatroomByRoomId(roomId.toStdString());
                                    // A room that disappeared while the alert was open is left
                                    // alone, and nothing is sent.
                                    if (!room) return;
                                    if (dissolve) {
                                      self->chatroomsModel_->destroyChatroomWithChatroomData(*room);
                                    } else {
                                      self->chatroomsModel_->quitChatroomWithChatroomData(*room);
                                    }
                                  });
}

// ---- member names

void ChatroomsViewController::chatroomPromptMessageWithMembersJid(const QString& memberJid,
                                                                  std::function<void(QString)> done) {
  const std::string jid = memberJid.toStdString();
  QPointer<ChatroomsViewController> self(this);
  // The read runs later and off the main thread, so it works on its own copy of the jid and not on
  // the caller's reference.
  orb::store::StoreHub::shared().readAsync<std::optional<orb::OrganizationUserData>>(
      [jid](orb::store::Context* context) -> std::optional<orb::OrganizationUserData> {
        // Without a store context the member counts as unknown and the jid stands in for the name
        // below.
        if (context == nullptr) return std::nullopt;
        return orb::OrganizationUserEntityController::selectOrganizationUserByJid(jid, context);
      },
      [self, memberJid, done = std::move(done)](std::optional<orb::OrganizationUserData> user) {
        auto contact = std::make_shared<orb::ContactData>();
        QString name;
        if (user) {
          name = roomsText(user->name);
          // The name falls back step by step: the stored name, then e164 when that is empty, and
          // the jid itself when no user was found.
          if (name.isEmpty()) name = roomsText(user->e164);
          contact->jid = user->jid;
          contact->name = user->name;
          contact->sort = user->sort;
          contact->e164 = user->e164;
        } else {
          name = memberJid;
          contact->jid = memberJid.toStdString();
          contact->name = memberJid.toStdString();
        }
        // The page's end stops just this update of the chat's member data; done still gets the
        // name.
        if (self) shareInstance<ChatViewController>()->updateChatroomMembersInformationArray(true, contact);
        if (done) done(name);
      });
}

// ---- the model's blocks

void ChatroomsViewController::setModelCallback() {
  OrbMacViewController::setModelCallback();
  QPointer<ChatroomsViewController> self(this);
  // The blocks may be called from another thread and after the page has gone. They hold a guarded
  // pointer, which is tested on the main queue right before use, so a late call does nothing.
  auto onMain = [self](std::function<void(ChatroomsViewController&)> fn) {
    mtc::platform::MainQueue::async([self, fn = std::move(fn)] {
      if (self) fn(*self);
    });
  };
  orb::ChatroomsModel& m = *chatroomsModel_;
  m.setChatroomsUpdateBlock([onMain] { onMain([](ChatroomsViewController& c) { c.chatroomsUpdated(); }); });
  m.setNewChatroomBlock([onMain](std::shared_ptr<const orb::ChatroomData> room, std::string, orb::ChatMembers members) {
    // The queued function owns the member list, and the pointer to it is good for the length of
    // the call; openChatroom makes its own copy.
    onMain([room, members = std::move(members)](ChatroomsViewController& c) { c.openChatroom(room, &members); });
  });
  m.setChatroomInfoChangeBlock([onMain](std::string roomId, bool removed) {
    onMain([roomId = QString::fromStdString(roomId), removed](ChatroomsViewController& c) {
      c.chatroomInfoChanged(roomId, removed);
    });
  });
  m.setChatroomHintStringBlock([onMain](std::string roomId, std::string jid, bool joined, bool quit, bool isNew) {
    // The strings are converted and stored by value, since the block's arguments are gone by the
    // time the queue runs this.
    onMain([roomId = QString::fromStdString(roomId), jid = QString::fromStdString(jid), joined, quit,
            isNew](ChatroomsViewController& c) { c.chatroomHintString(roomId, jid, joined, quit, isNew); });
  });
  m.setChatroomNotCreatorBlock(
      [onMain](std::shared_ptr<const orb::ChatroomData> room, bool, bool dissolved, int32_t type, bool isNew) {
        onMain([room, dissolved, type, isNew](ChatroomsViewController& c) {
          c.chatroomNotCreator(room, dissolved, type, isNew);
        });
      });
  m.setChatroomAddMemberFailBlock([onMain](std::string jid) {
    onMain([jid = QString::fromStdString(jid)](ChatroomsViewController& c) { c.chatroomAddMemberFail(jid); });
  });
  m.setCreateChatroomFailBlock([onMain](uint32_t) {
    onMain([](ChatroomsViewController&) {
      if (MasterViewController* master = chatroomslist_local::masterPage()) {
        // The message goes through the main page when one is registered, otherwise to the message
        // window directly.
        master->showMessageWithString(QStringLiteral("创建讨论组失败"));
      } else {
        OrbMacWindowController::shareInstance<NDShowMessageWindowController>()->showMessageWithString(
            QStringLiteral("创建讨论组失败"));
      }
    });
  });
}

void ChatroomsViewController::chatroomsUpdated() {
  reloadChatroomsTable();
  // The organization page adjusts its frame after the reload, when the list already has its new
  // number of rows.
  if (OrganizationViewController* tab = registeredInstance<OrganizationViewController>()) tab->updateScrollViewFrame();
}

void ChatroomsViewController::chatroomInfoChanged(const QString& roomId, bool removed) {
  // The list shows what the model holds now (a renamed or a removed room).
  reloadChatroomsTable();
  ContactInfoViewController* pane = chatroomslist_local::contactInfoPane();
  // A selected row past the end has lost its room: with 3 rooms, row 4 gives 3 >= 3. A row below 1
  // becomes a huge unsigned value and fails the same way, so one test covers both and the pane
  // goes idle.
  if (static_cast<uint64_t>(leftSelectRow - 1) >= rooms_.size()) {
    pane->displayContactInfoIdleView();
    leftSelectRow = kNoRow;
    updateRowBackgrounds();
  } else if (removed) {
    // After a removal the rooms below move up, so the pane is filled from the room that now sits
    // on the selected row.
    pane->initContactInfoViewWithChatroomData(roomAtRow(leftSelectRow), false);
  } else {
    pane->updateViewWhenChatroomInfoChange(roomId.toStdString());
  }
  if (!removed) {
    if (ChatViewController* chat = registeredInstance<ChatViewController>()) {
      const std::shared_ptr<orb::ChatModel> model = chat->chatModel();
      const auto shown = model ? model->chatroomData() : nullptr;
      // The open chat is told just when it shows this very room; a chat with another room or of
      // another type keeps its title.
      if (model && model->chatType() == 2 && shown && roomsText(shown->roomId) == roomId) {
        chat->updateChatViewWhenChatroomNameChanged();
      }
    }
  }
}

void ChatroomsViewController::chatroomHintString(const QString& roomId, const QString& memberJid, bool joined,
                                                 bool quit, bool isNew) {
  if (memberJid.isEmpty()) return;
  if (memberJid == QString::fromStdString(orb::OrbModel::getLoginUserJid())) {
    // joined is looked at first, then quit; with both false the member was removed. The same order
    // picks the kind below, so text and kind stay in step.
    const QString text = joined ? QStringLiteral("您加入了群组")
                         : quit ? QStringLiteral("您退出了群组")
                                : QStringLiteral("您已被群主移除群组");
    const QString kind = joined ? QStringLiteral("MultiHint")
                         : quit ? QStringLiteral("MultiQuit")
                                : QStringLiteral("MultiRemove");
    // The user's own line is created whether or not the room's chat is on screen, unlike the lines
    // about others below.
    shareInstance<ChatViewController>()->createChatroomPromptMessage(text, kind, roomId, memberJid, isNew);
    return;
  }
  // Another member's line only goes to the room's chat while it is on screen.
  auto showsRoom = [roomId] {
    // This asks for the chat page and its model afresh on each call and captures just the room id,
    // so it can run again after the look-up.
    ChatViewController* chat = registeredInstance<ChatViewController>();
    if (chat == nullptr) return false;
    const std::shared_ptr<orb::ChatModel> model = chat->chatModel();
    const auto shown = model ? model->chatroomData() : nullptr;
    return model && model->viewControllerIsFirstResponse() && model->chatType() == 2 && shown &&
           roomsText(shown->roomId) == roomId;
  };
  // The first test saves a store read for a room that nobody is looking at.
  if (!showsRoom()) return;
  chatroomPromptMessageWithMembersJid(memberJid, [showsRoom, roomId, memberJid, joined, quit, isNew](QString name) {
    // The look-up ran off the main thread: the room must still be on screen.
    if (!showsRoom()) return;
    const QString text = joined ? QStringLiteral("%1加入了群组").arg(name)
                         : quit ? QStringLiteral("%1退出了群组").arg(name)
                                : QStringLiteral("%1被移出群组").arg(name);
    const QString kind = joined ? QStringLiteral("MultiHint")
                         : quit ? QStringLiteral("MultiQuit")
                                : QStringLiteral("MultiRemove");
    shareInstance<ChatViewController>()->createChatroomPromptMessage(text, kind, roomId, memberJid, isNew);
  });
}

void ChatroomsViewController::chatroomNotCreator(std::shared_ptr<const orb::ChatroomData> room, bool dissolved,
                                                 int32_t type, bool isNew) {
  if (!room) return;
  const QString roomId = roomsText(room->roomId);
  // dissolved comes before type: a dissolved room gets the creator's or the members' text whatever
  // its type. Otherwise type 2 gets the line about the ended meeting, and other types get none.
  if (dissolved) {
    const QString text = room->isCreator ? QStringLiteral("您已解散该群组") : QStringLiteral("群主已经解散该群组");
    // The line concerns the room and no single member, so the member jid is empty.
    shareInstance<ChatViewController>()->createChatroomPromptMessage(text, QStringLiteral("MultiDestory"), roomId,
                                                                     QString(), isNew);
  } else if (type == 2) {
    shareInstance<ChatViewController>()->createChatroomPromptMessage(
        QStringLiteral("会议已结束，该群组解散"), QStringLiteral("MultiMeetingDestory"), roomId, QString(), isNew);
  }
}

void ChatroomsViewController::chatroomAddMemberFail(const QString& jid) {
  // A failure that names the logged-in user is not reported.
  if (jid == QString::fromStdString(orb::OrbModel::getLoginUserJid())) return;
  const std::string id = jid.toStdString();
  orb::store::StoreHub::shared().readAsync<std::optional<orb::OrganizationUserData>>(
      [id](orb::store::Context* context) -> std::optional<orb::OrganizationUserData> {
        if (context == nullptr) return std::nullopt;
        return orb::OrganizationUserEntityController::selectOrganizationUserByJid(id, context);
      },
      [jid](std::optional<orb::OrganizationUserData> user) {
        const QString name = user ? roomsText(user->name) : jid;
        // Both texts go in with one arg call, which replaces the places in a single pass; a name
        // that itself contains "%2" stays as it is.
        const QString text = QStringLiteral("%1%2").arg(name, QStringLiteral("讨论组已达上限,邀请失败"));
        if (MasterViewController* master = chatroomslist_local::masterPage()) {
          master->showMessageWithString(text);
        } else {
          OrbMacWindowController::shareInstance<NDShowMessageWindowController>()->showMessageWithString(text);
        }
      });
}

}  // namespace orbui

#include "moc_chatroomsviewcontroller.cpp"
