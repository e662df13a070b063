/*
 * Shows a chat room's members as a list of cell widgets and turns mouse actions on the rows into a
 * highlight, the member card, a context menu or a one-to-one chat. Data comes in through the
 * model's block, which queues reloadMembersTable on the main queue; that copies the room and the
 * rows into room_ and members_ and rebuilds the cells from them. Row numbers hold only until the
 * next reload, so the highlight and the menu actions remember a JID in selectMemberJid_ and look
 * the row up again.
 */
#include "chat/chatroommembersviewcontroller.h"

#include <QAction>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QVBoxLayout>

#include "base/ndalertviewcontroller.h"
#include "base/ndcontrols.h"
#include "base/textlabel.h"
#include "chat/chatimages.h"
#include "chat/chatlistcommon.h"
#include "chat/chatroommemberinfoviewcontroller.h"
#include "chat/chatroommembertablecellview.h"
#include "chat/chatui.h"
#include "chat/chatviewcontroller.h"
#include "chat/historysuspendwindowcontroller.h"
#include "chat/historyviewcontroller.h"
#include "master/masterviewcontroller.h"
#include "mtc/platform/dispatch.h"
#include "orb/chat/chatroominfomodel.h"
#include "orb/orbmodel.h"

namespace orbui {

namespace chatroommembers_local {

constexpr int kTitleHeight = 30;

QString membersText(const orb::OptText& text) { return QString::fromStdString(text.value_or(std::string())); }

// A missing or empty name falls back to e164. ChatroomMembersTableModel::data follows the same
// rule, so change both together or the accessible text and the label will differ.
QString memberDisplayName(const orb::ContactData* contact) {
  if (contact == nullptr) return QString();
  const QString name = membersText(contact->name);
  return name.isEmpty() ? membersText(contact->e164) : name;
}

// Member data wins even when its own JID is missing: the contact is asked only when there is no
// member data. Such a row yields an empty string, which rowOfJid never matches.
QString memberJidOf(const orb::MemberDetailData& detail) {
  if (const auto member = detail.memberData()) return membersText(member->jid);
  if (const auto contact = detail.contactData()) return membersText(contact->jid);
  return QString();
}

QString loginJid() { return QString::fromStdString(orb::OrbModel::getLoginUserJid()); }

}  // namespace chatroommembers_local

using chatroommembers_local::membersText;

ChatroomMembersViewController::ChatroomMembersViewController(QWidget* parent) : OrbMacViewController(parent) {
  setObjectName(QStringLiteral("ChatroomMembersViewController"));
  // Made before the view exists, because reloadMembersTable, setModelCallback and initWithChatroom
  // use it without a null check.
  chatroomInfoModel_ = orb::ChatroomInfoModel::create();
}

ChatroomMembersViewController::~ChatroomMembersViewController() = default;

std::shared_ptr<orb::ChatroomInfoModel> ChatroomMembersViewController::chatroomInfoModel() const {
  return chatroomInfoModel_;
}

// ---- the view

void ChatroomMembersViewController::loadView() {
  setFixedWidth(kWidth);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  memberTitleView = named(new QWidget(this), "memberTitleView");
  memberTitleView->setFixedHeight(chatroommembers_local::kTitleHeight);
  auto* titleLayout = new QVBoxLayout(memberTitleView);
  titleLayout->setContentsMargins(12, 0, 8, 0);
  memberTitleLabel = named(makeTextLabel(memberTitleView), "memberTitleLabel");
  QFont font = memberTitleLabel->font();
  font.setPixelSize(12);
  memberTitleLabel->setFont(font);
  titleLayout->addWidget(memberTitleLabel);
  layout->addWidget(memberTitleView);

  memberTableView = named(new QListView(this), "memberTableView");
  memberTableView->setFrameShape(QFrame::NoFrame);
  memberTableView->setUniformItemSizes(true);
  // Qt's own selection stays off; the highlight is a background colour painted on the cell and
  // tracked in selectRow.
  memberTableView->setSelectionMode(QAbstractItemView::NoSelection);
  memberTableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  memberTableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Tab reaches it (a click leaves the keyboard in the search; typing never selects a row).
  takeChatListKeys(memberTableView, rowsMouse());
  // Without tracking, Qt reports moves only while a button is held, and hovering would go
  // unnoticed.
  memberTableView->setMouseTracking(true);
  memberTableView->viewport()->setMouseTracking(true);
  tableModel_ = new ChatroomMembersTableModel(this);
  memberTableView->setModel(tableModel_);
  // An item view receives its mouse events on the viewport, so the row handling is filtered there;
  // the filter on the panel itself, below, is for Leave.
  memberTableView->viewport()->installEventFilter(this);
  layout->addWidget(memberTableView, 1);
  setMouseTracking(true);
  installEventFilter(this);
}

void ChatroomMembersViewController::viewDidLoad() {
  OrbMacViewController::viewDidLoad();
  selectRow = kNoRow;
  mouseHoverRow = -1;
  reloadMembersTable();
}

// Also runs at the end of each reload, because the title carries the member count. The null check
// covers a call before the view is loaded.
void ChatroomMembersViewController::freshUIByLanguage() {
  if (memberTitleLabel != nullptr) {
    memberTitleLabel->setText(QStringLiteral("群组成员 (%1)").arg(members_.size()));
  }
}

// Drops the highlight, the hover row and the remembered JID, while room_ and members_ keep the
// last snapshot until the next reload.
void ChatroomMembersViewController::clearViewController() {
  cancelShowMemberInfoTimer();
  initChatroomMemberView();
}

// The old highlight goes before the model gets the new room: reloadMembersTable looks
// selectMemberJid_ up in whatever list it finds, so a person who is in both rooms would otherwise
// come up highlighted in the new one.
void ChatroomMembersViewController::initWithChatroom(std::shared_ptr<const orb::ChatroomData> room,
                                                     orb::ChatMembers members) {
  loadViewIfNeeded();
  initChatroomMemberView();
  chatroomInfoModel_->initWithChatroom(std::move(room), std::move(members));
}

// The cell is painted white before selectRow is reset, because selectRow is what leads back to it.
void ChatroomMembersViewController::initChatroomMemberView() {
  if (selectRow != kNoRow && selectRow >= 0 && static_cast<uint64_t>(selectRow) < members_.size()) {
    if (auto* cell = qobject_cast<ChatroomMembersTableCellView*>(
            memberTableView->indexWidget(tableModel_->index(static_cast<int>(selectRow))))) {
      cell->setBackgroundColor(Qt::white);
    }
  }
  selectRow = kNoRow;
  mouseHoverRow = -1;
  selectMemberJid_.clear();
}

// ---- the table

int ChatroomMembersViewController::numberOfRowsInTableView() const { return static_cast<int>(members_.size()); }

// Null for a row out of range as well as for an empty entry, so callers need one test and may pass
// the -1 that rowOfJid or an invalid index gives them.
std::shared_ptr<orb::MemberDetailData> ChatroomMembersViewController::memberAtRow(int64_t row) const {
  if (row < 0 || static_cast<uint64_t>(row) >= members_.size()) return nullptr;
  return members_[static_cast<size_t>(row)];
}

int64_t ChatroomMembersViewController::rowOfJid(const QString& jid) const {
  // Rows without a JID also yield an empty string, so an empty search would match the first of
  // them.
  if (jid.isEmpty()) return -1;
  for (size_t i = 0; i < members_.size(); ++i) {
    if (members_[i] && chatroommembers_local::memberJidOf(*members_[i]) == jid) return static_cast<int64_t>(i);
  }
  return -1;
}

// members_ is replaced before the model is reset, since rowCount counts members_. The reset makes
// the view discard its cell widgets, so a new one is built for each row and no cell pointer may be
// kept across a reload.
void ChatroomMembersViewController::reloadMembersTable() {
  if (tableModel_ == nullptr) return;
  // One consistent view: the room and the rows copied under the model's lock.
  room_ = chatroomInfoModel_->chatroomData();
  members_ = chatroomInfoModel_->membersInformationArray();
  // Taken before the rebuild, because the JID survives a change of order and the row number does
  // not. If the member highlighted at row 4 is at row 2 in the new list, selectRow becomes 2
  // below; if the member has left, it becomes kNoRow.
  const QString highlighted = selectRow != kNoRow && selectRow >= 0 ? selectMemberJid_ : QString();
  tableModel_->reload();
  const bool meetingRoom = room_ && room_->chatroomType == 2;
  for (int row = 0; row < numberOfRowsInTableView(); ++row) {
    const auto& detail = members_[static_cast<size_t>(row)];
    auto* cell = new ChatroomMembersTableCellView();
    if (detail) {
      const auto contact = detail->contactData();
      const auto member = detail->memberData();
      const QString name = chatroommembers_local::memberDisplayName(contact.get());
      // A room of type 2 shows no owner tag, nor does a row without member data. The name is
      // passed along because the tag sits right behind it.
      cell->setCellStyleByIsCreator(!meetingRoom && member && member->isCreator, name);
      cell->memberNameLabel->setText(name);
      const int32_t state = contact ? static_cast<int32_t>(contact->state.value_or(0)) : 0;
      // The image stays null when the bytes are missing, empty or cannot be decoded, so all three
      // cases end in the default picture.
      QImage portrait;
      if (contact && contact->portrait64 && !contact->portrait64->empty()) {
        portrait.loadFromData(contact->portrait64->data(), static_cast<int>(contact->portrait64->size()));
      }
      // States above 5 get the grey portrait or the offline default. A contact without a state, or
      // a row without a contact, counts as 0 and keeps the colours.
      if (state > 5) {
        cell->memberImageView->setPixmap(portrait.isNull() ? chatImage(QStringLiteral("默认头像20-离线"))
                                                           : QPixmap::fromImage(NDImageUtil::getGrayImage(portrait)));
      } else {
        cell->memberImageView->setPixmap(portrait.isNull() ? chatImage(QStringLiteral("默认头像20-在线"))
                                                           : QPixmap::fromImage(portrait));
      }
    }
    // The view takes ownership of the cell and makes it a child of its viewport, so it is not
    // deleted here.
    memberTableView->setIndexWidget(tableModel_->index(row), cell);
  }
  // The highlight follows its member (it may have moved or left).
  if (!highlighted.isEmpty()) {
    const int64_t row = rowOfJid(highlighted);
    selectRow = row >= 0 ? row : kNoRow;
    if (row >= 0) {
      if (auto* cell = qobject_cast<ChatroomMembersTableCellView*>(
              memberTableView->indexWidget(tableModel_->index(static_cast<int>(row))))) {
        cell->setBackgroundColor(chatcolors::selectedRow());
      }
    }
  } else if (selectRow != kNoRow) {
    selectRow = kNoRow;
  }
  freshUIByLanguage();
}

// Moves the highlight: the old cell goes white while selectRow still points at it, then selectRow,
// the remembered JID and the new cell follow. A row out of range leaves the present highlight
// alone.
bool ChatroomMembersViewController::tableViewShouldSelectRow(int row) {
  if (row >= 0 && static_cast<uint64_t>(row) < members_.size()) {
    if (selectRow != kNoRow && selectRow >= 0 && static_cast<uint64_t>(selectRow) < members_.size()) {
      if (auto* cell = qobject_cast<ChatroomMembersTableCellView*>(
              memberTableView->indexWidget(tableModel_->index(static_cast<int>(selectRow))))) {
        cell->setBackgroundColor(Qt::white);
      }
    }
    selectRow = row;
    if (const auto detail = memberAtRow(row)) selectMemberJid_ = chatroommembers_local::memberJidOf(*detail);
    if (auto* cell =
            qobject_cast<ChatroomMembersTableCellView*>(memberTableView->indexWidget(tableModel_->index(row)))) {
      cell->setBackgroundColor(chatcolors::selectedRow());
    }
  }
  return true;
}

// ---- hover and the member card

bool ChatroomMembersViewController::popupIsShown() const {
  // A card that is not registered yet counts as not shown.
  ChatroomMemberInfoViewController* card = registeredInstance<ChatroomMemberInfoViewController>();
  return card != nullptr && card->isShown();
}

void ChatroomMembersViewController::cancelShowMemberInfoTimer() { showMemberInfoTimer_.stop(); }

// Moves within one row return early, so they do not restart the delay. Entering row 2 and then row
// 3 after 400 ms opens the card for row 3 at 1400 ms. While a card is open there is no delay and
// it follows the pointer at once.
void ChatroomMembersViewController::mouseMoved(const QPoint& viewportPos) {
  const QModelIndex index = memberTableView->indexAt(viewportPos);
  const int64_t row = index.isValid() ? index.row() : -1;
  if (row < 0 || row >= numberOfRowsInTableView() || row == mouseHoverRow) return;
  mouseHoverRow = row;
  if (popupIsShown()) {
    showMemberInfoViewWithTableRow(mouseHoverRow);
    return;
  }
  cancelShowMemberInfoTimer();
  // The row is read when the timer fires, not when it starts, so mouseExited can void a pending
  // card by setting mouseHoverRow to -1.
  showMemberInfoTimer_.startOnce(kHoverDelayMs, this, [this] { showMemberInfoViewWithTableRow(mouseHoverRow); });
}

// With no card open the timer may keep running: it then asks for row -1, for which memberAtRow
// returns null and nothing opens. Forgetting the row also lets the same row start a new delay when
// the pointer comes back.
void ChatroomMembersViewController::mouseExited() {
  mouseHoverRow = -1;
  if (popupIsShown()) cancelShowMemberInfoTimer();
}

void ChatroomMembersViewController::showMemberInfoViewWithTableRow(int64_t row) {
  const auto detail = memberAtRow(row);
  if (!detail) return;
  QWidget* cell = memberTableView->indexWidget(tableModel_->index(static_cast<int>(row)));
  // A row without a cell gives an empty rectangle whose top is 0, which puts the card level with
  // the panel's top edge.
  const QRect cellRect = cell != nullptr ? QRect(cell->mapTo(this, QPoint(0, 0)), cell->size()) : QRect();
  // The row's top edge beside the panel's right and left edges, on screen.
  const QPoint right = mapToGlobal(QPoint(width(), cellRect.top()));
  const QPoint left = mapToGlobal(QPoint(0, cellRect.top()));
  QRect screen(0, 0, 1920, 1080);
  if (QScreen* primary = QGuiApplication::primaryScreen()) screen = primary->geometry();
  QPoint origin(right.x() + 5, right.y());
  // On a screen 1920 wide, a right edge at 1000 puts the card at 1005. A right edge at 1700 would
  // need 1955, so the card goes to the left: the panel starts at 1550 and the card at 1550 - 250 -
  // 5 = 1295.
  if (right.x() + kPopupWidth + 5 > screen.width()) origin = QPoint(left.x() - kPopupWidth - 5, left.y());
  // Never below the bottom of the screen.
  if (origin.y() + kPopupHeight > screen.bottom() + 1) origin.setY(screen.bottom() + 1 - kPopupHeight);
  // QRect::bottom() is top + height - 1, hence the + 1 above. On a screen 1080 high that starts at
  // 0, the lowest top edge is 1080 - 324 = 756, so a row at 900 gets a card at 756.
  lastPopupFrame_ = QRect(origin, QSize(kPopupWidth, kPopupHeight));

  auto* card = shareInstance<ChatroomMemberInfoViewController>();
  card->initChatroomMemberInfoViewWithContactData(detail->contactData());
  auto* window = OrbMacWindowController::shareInstance<HistorySuspendWindowController>();
  window->setGeometry(lastPopupFrame_);
  if (card->isShown()) {
    // Sized to the card again, keeping the frame's lower-left corner.
    card->updateChatroomMemberInfoView();
    return;
  }
  window->setContentViewController(card);
  window->show();
  window->raise();
  window->activateWindow();
}

// ---- the context menu and its actions

void ChatroomMembersViewController::rightMouseDown(const QPoint& viewportPos, bool popUp) {
  // The timer and an open card go first, even when the click hits no row; a timer left running
  // could bring up a card over the menu.
  cancelShowMemberInfoTimer();
  if (popupIsShown()) shareInstance<ChatroomMemberInfoViewController>()->closeChatroomMemberInfoView();
  const QModelIndex index = memberTableView->indexAt(viewportPos);
  const int row = index.isValid() ? index.row() : -1;
  const auto detail = memberAtRow(row);
  if (!detail) return;
  tableViewShouldSelectRow(row);
  const QString jid = chatroommembers_local::memberJidOf(*detail);
  selectMemberJid_ = jid;
  const auto member = detail->memberData();

  // deleteLater leaves the old menu alive until control returns to the event loop. Clearing the
  // names keeps a lookup by object name from finding its actions instead of the new ones.
  if (contextMenu_) {
    for (QAction* action : contextMenu_->actions()) action->setObjectName(QString());
    contextMenu_->hide();
    contextMenu_->deleteLater();
  }
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("chatroomMembersContextMenu"));
  menu->setMinimumWidth(kMenuMinimumWidth);
  // The action methods take no argument and read selectMemberJid_, which another selection or a
  // change of room may have altered while the menu was open. The captured copy restores it first.
  auto add = [this, menu, jid](const QString& text, const char* name, void (ChatroomMembersViewController::*fn)()) {
    QAction* action = menu->addAction(text);
    action->setObjectName(QString::fromLatin1(name));
    connect(action, &QAction::triggered, this, [this, jid, fn] {
      // The action is for the member the menu was opened on.
      selectMemberJid_ = jid;
      (this->*fn)();
    });
  };
  // A row without member data counts as somebody else here; openP2pChatWithRow still turns down
  // the login user's own JID.
  if (!(member && member->isSelf)) {
    add(QStringLiteral("发消息"), "sendMessage", &ChatroomMembersViewController::sendMessage);
  }
  add(QStringLiteral("查看资料"), "checkPersonalInformation", &ChatroomMembersViewController::checkPersonalInformation);
  // Removal needs the room's creator as login user, a target other than that user and a room type
  // other than 2. Before the first snapshot room_ is null and the entry is left out.
  if (room_ && room_->chatroomType != 2 && room_->isCreator && jid != chatroommembers_local::loginJid()) {
    add(QStringLiteral("移出群组"), "deleteMember", &ChatroomMembersViewController::deleteMember);
  }
  contextMenu_ = menu;
  if (popUp) menu->popup(memberTableView->viewport()->mapToGlobal(viewportPos));
}

void ChatroomMembersViewController::memberDoubleClicked(const QModelIndex& index) {
  chatLog(QStringLiteral("memberDoubleClicked"));
  // The first click leaves the pointer resting on the row, so a pending timer would open the card
  // after the chat.
  cancelShowMemberInfoTimer();
  if (popupIsShown()) shareInstance<ChatroomMemberInfoViewController>()->closeChatroomMemberInfoView();
  openP2pChatWithRow(index.isValid() ? index.row() : -1);
}

void ChatroomMembersViewController::sendMessage() {
  chatLog(QStringLiteral("sendMessage"));
  openP2pChatWithRow(rowOfJid(selectMemberJid_));
}

void ChatroomMembersViewController::openP2pChatWithRow(int64_t row) {
  const auto detail = memberAtRow(row);
  if (!detail) return;
  const std::shared_ptr<orb::ContactData> contact = detail->contactData();
  if (!contact || membersText(contact->jid) == chatroommembers_local::loginJid()) return;
  openP2pChatWithContact(contact);
}

void ChatroomMembersViewController::checkPersonalInformation() {
  chatLog(QStringLiteral("checkPersonalInformation"));
  // The list may have been reloaded since the menu opened, so the row is looked up now; a member
  // who has left gives -1 and no card.
  showMemberInfoViewWithTableRow(rowOfJid(selectMemberJid_));
}

void ChatroomMembersViewController::deleteMember() {
  chatLog(QStringLiteral("deleteMember"));
  const QString jid = selectMemberJid_;
  const auto detail = memberAtRow(rowOfJid(jid));
  if (!detail) return;
  const auto contact = detail->contactData();
  auto* alert = shareInstance<NDAlertViewController>();
  QWidget* host = registeredInstance<MasterViewController>();
  if (host == nullptr) host = window();
  alert->showInView(host, true);
  QPointer<ChatroomMembersViewController> self(this);
  alert->initWithAlertTitleString(
      QStringLiteral("移出后，%1将无法收到群组消息").arg(contact ? membersText(contact->name) : jid),
      QStringLiteral("确定"), QStringLiteral("取消"), [self, jid] {
        // The answer can come after the panel is gone, so the block holds only a QPointer and the
        // JID.
        if (!self) return;
        // The member chosen, wherever the model lists it now.
        const auto rows = self->chatroomInfoModel_->membersInformationArray();
        // removeMemberByIndex needs a position in the model's present list, which may be ahead of
        // members_: if someone above row 5 has left, the member is now at 4. Without a match
        // nothing is removed.
        for (size_t i = 0; i < rows.size(); ++i) {
          if (rows[i] && chatroommembers_local::memberJidOf(*rows[i]) == jid) {
            self->chatroomInfoModel_->removeMemberByIndex(i);
            return;
          }
        }
      });
}

// ---- events

ChatListMouse ChatroomMembersViewController::rowsMouse() {
  // The same handlers serve takeChatListKeys in loadView and the mouse in eventFilter, so a change
  // here reaches both.
  return {[this](const QPoint& pos) { mouseMoved(pos); },
          [this](const QPoint& pos) { rightMouseDown(pos); },
          [this](int row) { tableViewShouldSelectRow(row); },
          [this](const QModelIndex& index) { memberDoubleClicked(index); }};
}

bool ChatroomMembersViewController::eventFilter(QObject* watched, QEvent* event) {
  // The pointer left the panel (not only one of its parts).
  if (watched == this && event->type() == QEvent::Leave) mouseExited();
  if (memberTableView != nullptr && watched == memberTableView->viewport()) {
    if (handleChatListMouse(memberTableView, event, rowsMouse())) return true;
  }
  return OrbMacViewController::eventFilter(watched, event);
}

// ---- the model's block

void ChatroomMembersViewController::setModelCallback() {
  OrbMacViewController::setModelCallback();
  QPointer<ChatroomMembersViewController> self(this);
  // The panel is tested inside the queued part, because it may be destroyed between the update and
  // its turn on the main queue.
  chatroomInfoModel_->setChatroomInfoUpdateBlock([self] {
    mtc::platform::MainQueue::async([self] {
      if (!self) return;
      self->reloadMembersTable();
      // Each update scrolls back to the first row; an empty list has no row 0 to scroll to.
      if (self->memberTableView != nullptr && self->numberOfRowsInTableView() > 0) {
        self->memberTableView->scrollTo(self->tableModel_->index(0), QAbstractItemView::PositionAtTop);
      }
    });
  });
}

}  // namespace orbui

#include "moc_chatroommembersviewcontroller.cpp"
